// Fuzz target: the bytes a terminal might send, fed to the key decoder whole and in chunks.
//
// The first byte chooses UTF-8 (bit 0) and whether lock bits are believed (bit 1); the next
// two seed the chunk lengths and the silences between chunks; the rest is the byte stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "terminal/key_decoder.h"

namespace {

using tabvert::fuzz::Require;
using tabvert::terminal::KeyDecoder;
using tabvert::terminal::KeyDecoderOptions;
using tabvert::terminal::KeyPair;
using tabvert::terminal::LockStates;
using tabvert::terminal::ParseKey;
using tabvert::terminal::ParseResult;
using tabvert::terminal::ParseStatus;

// Chunk lengths and silences from the input's seed, the same on every run.
class Steps {
 public:
  explicit Steps(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t Below(std::uint32_t bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ % bound;
  }

 private:
  std::uint32_t state_;
};

struct Decoded {
  std::vector<KeyPair> keys;
  std::optional<LockStates> locks;
  bool keyboard_flags_reply = false;
  bool device_attributes_reply = false;
};

bool SameLocks(const std::optional<LockStates>& a, const std::optional<LockStates>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->caps_lock == b->caps_lock && a->num_lock == b->num_lock);
}

// Takes every key the decoder has at this moment. Each key uses at least one byte, so more
// keys than bytes fed means the decoder makes keys from nothing. When it has no more, either
// nothing waits or the time it asks to wait is more than nothing: a caller that waits as told
// never spins.
void TakeKeys(KeyDecoder& decoder, int idle_ms, std::size_t bytes_fed, Decoded& decoded) {
  while (const std::optional<KeyPair> key = decoder.Next(idle_ms)) {
    decoded.keys.push_back(*key);
    Require(decoded.keys.size() <= bytes_fed, "every key uses at least one byte");
  }
  const int wait = decoder.MillisecondsToDecide(idle_ms);
  Require(wait == -1 || wait > 0, "bytes left waiting are waited for");
}

// After the last bytes, silence settles everything: waiting each time as long as the decoder
// asks ends with nothing waiting.
void Settle(KeyDecoder& decoder, int idle_ms, std::size_t bytes_fed, Decoded& decoded) {
  for (std::size_t round = 0; decoder.MillisecondsToDecide(idle_ms) != -1; ++round) {
    Require(round <= bytes_fed, "waiting as told settles the bytes left");
    idle_ms += decoder.MillisecondsToDecide(idle_ms);
    TakeKeys(decoder, idle_ms, bytes_fed, decoded);
  }
  decoded.locks = decoder.ReportedLocks();
  decoded.keyboard_flags_reply = decoder.TakeKeyboardFlagsReply();
  decoded.device_attributes_reply = decoder.TakeDeviceAttributesReply();
}

bool SameResult(const ParseResult& a, const ParseResult& b) {
  return a.status == b.status && a.used == b.used && a.key == b.key && a.reply == b.reply &&
         SameLocks(a.locks, b.locks);
}

// ParseKey over the stream from every point it stops at: a complete or invalid result takes
// bytes that are there, and once the bytes so far decide a complete result, more bytes do not
// change it (it may look past the bytes it takes before it decides). An invalid one stays
// invalid, though a longer run of noise may be dropped at once: the decoder then drops the rest
// of such a run itself.
void WalkParseKey(std::span<const unsigned char> stream, bool utf8) {
  constexpr std::size_t kLaterLengths = 4;
  while (!stream.empty()) {
    const ParseResult result = ParseKey(stream, utf8);
    if (result.status == ParseStatus::kPartial) {
      Require(result.used == 0 && !result.key, "a partial result takes nothing");
      return;
    }
    Require(result.used >= 1 && result.used <= stream.size(),
            "a complete or invalid result takes bytes that are there");
    std::size_t decided = 1;
    while (ParseKey(stream.first(decided), utf8).status == ParseStatus::kPartial) ++decided;
    for (std::size_t length = decided; length <= std::min(stream.size(), decided + kLaterLengths);
         ++length) {
      const ParseResult shorter = ParseKey(stream.first(length), utf8);
      if (result.status == ParseStatus::kComplete) {
        Require(SameResult(shorter, result),
                "a result once decided does not change with more bytes");
      } else {
        Require(shorter.status == ParseStatus::kInvalid, "bytes found invalid stay invalid");
      }
    }
    stream = stream.subspan(result.used);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  KeyDecoderOptions options;
  options.utf8 = (data[0] & 1) != 0;
  const bool believe_lock_bits = (data[0] & 2) != 0;
  const auto seed = static_cast<std::uint32_t>(data[1] | data[2] << 8);
  const std::string_view stream(reinterpret_cast<const char*>(data + 3), size - 3);
  const int shortest_delay = std::min(options.escape_delay_ms, options.sequence_delay_ms);

  WalkParseKey(std::span(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()),
               options.utf8);

  // All at once.
  Decoded whole;
  {
    KeyDecoder decoder(options);
    decoder.BelieveLockBits(believe_lock_bits);
    decoder.Feed(stream);
    TakeKeys(decoder, 0, stream.size(), whole);
    Settle(decoder, 0, stream.size(), whole);
  }

  // In chunks that follow each other faster than any delay: the same keys as all at once.
  Decoded quick;
  {
    Steps steps(seed);
    KeyDecoder decoder(options);
    decoder.BelieveLockBits(believe_lock_bits);
    std::size_t fed = 0;
    while (fed < stream.size()) {
      const std::size_t length = std::min<std::size_t>(1 + steps.Below(8), stream.size() - fed);
      decoder.Feed(stream.substr(fed, length));
      fed += length;
      TakeKeys(decoder, static_cast<int>(steps.Below(static_cast<std::uint32_t>(shortest_delay))),
               fed, quick);
    }
    Settle(decoder, 0, fed, quick);
  }
  Require(quick.keys == whole.keys, "bytes split across reads give the same keys");
  Require(SameLocks(quick.locks, whole.locks), "bytes split across reads give the same locks");
  Require(quick.keyboard_flags_reply == whole.keyboard_flags_reply &&
              quick.device_attributes_reply == whole.device_attributes_reply,
          "bytes split across reads give the same replies");

  // In chunks with any silence between them, a time-out here and there: only the promises that
  // hold whatever the timing.
  {
    Steps steps(seed ^ 0x5A5Au);
    KeyDecoder decoder(options);
    decoder.BelieveLockBits(believe_lock_bits);
    Decoded slow;
    std::size_t fed = 0;
    while (fed < stream.size()) {
      const std::size_t length = std::min<std::size_t>(1 + steps.Below(8), stream.size() - fed);
      // Silence before the chunk: the bytes waiting have been waited on that long.
      TakeKeys(decoder, static_cast<int>(steps.Below(2 * options.sequence_delay_ms)), fed, slow);
      decoder.Feed(stream.substr(fed, length));
      fed += length;
      TakeKeys(decoder, 0, fed, slow);
    }
    Settle(decoder, 0, fed, slow);
  }
  return 0;
}
