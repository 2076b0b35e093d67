#include "platform/text_recoder.h"

#include <iconv.h>
#include <locale.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "format/text.h"
#include "format/utf8.h"

namespace tabvert::platform {
namespace {

iconv_t Handle(void* descriptor) {
  return static_cast<iconv_t>(descriptor);
}

// The bit of each byte of a word that ASCII bytes lack.
constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080ULL;

// Whether no byte of the text is above 127: its bytes gathered a word at a time, the first and
// last words overlapping where its length is no multiple of theirs.
bool IsAscii(std::string_view text) {
  const char* const at = text.data();
  const std::size_t size = text.size();
  std::uint64_t bits = 0;
  if (size >= 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      std::memcpy(&word, at + i, sizeof word);
      bits |= word;
    }
    std::memcpy(&word, at + size - 8, sizeof word);
    bits |= word;
  } else if (size >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&last, at + size - 4, sizeof last);
    bits = first | last;
  } else if (size > 0) {
    bits = static_cast<std::uint8_t>(at[0]) | static_cast<std::uint8_t>(at[size / 2]) |
           static_cast<std::uint8_t>(at[size - 1]);
  }
  return (bits & kHighBits) == 0;
}

// Where the run of ASCII bytes from `at` ends, found eight bytes at a time: in the first word
// that holds a byte above 127, at that byte. The last bytes of a text, fewer than eight, are
// looked at in its last word, less the bytes of that word before the run; in a text shorter
// than a word they are not, and the run ends at `at`.
std::size_t AsciiRunEnd(std::string_view text, std::size_t at) {
  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  const auto high_bits = [&text](std::size_t from) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + from, sizeof word);
    return word & kHighBits;
  };
  const auto first_high = [](std::uint64_t bits) {
    return static_cast<std::size_t>(kLittleEndian ? std::countr_zero(bits)
                                                  : std::countl_zero(bits)) /
           8;
  };
  const std::size_t size = text.size();
  for (; at + 8 <= size; at += 8) {
    if (const std::uint64_t bits = high_bits(at); bits != 0) return at + first_high(bits);
  }
  if (at == size || size < 8) return at;
  const std::size_t before = 8 - (size - at);  // of the last word
  std::uint64_t bits = high_bits(size - 8);
  bits =
      kLittleEndian ? bits >> (8 * before) << (8 * before) : bits << (8 * before) >> (8 * before);
  return bits == 0 ? size : size - 8 + first_high(bits);
}

}  // namespace

void TextRecoder::Closer::operator()(void* descriptor) const {
  iconv_close(Handle(descriptor));
}

void TextRecoder::LocaleFreer::operator()(void* locale) const {
  freelocale(static_cast<locale_t>(locale));
}

Result<TextRecoder> TextRecoder::Open(const std::string& from, Target target) {
  // The C library's transliteration gives the plain forms, and '?' where there is none.
  // An empty name would be the locale's own code page to iconv: no name is no code page.
  if (from.empty()) return Error{0, "no code page named", {}};
  iconv_t descriptor =
      iconv_open(target == Target::kUtf8 ? "UTF-8" : "CP437//TRANSLIT", from.c_str());
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    const int code = errno;
    return Error{code, "unknown code page '" + from + "'", {}};
  }
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const bool from_utf8 =
      format::EqualIgnoringAsciiCase(from, "UTF-8") || format::EqualIgnoringAsciiCase(from, "UTF8");
  return TextRecoder(descriptor, locale, from_utf8);
}

std::size_t TextRecoder::RecountedInexact(char* text, std::size_t length) {
  if (length == 0) return 0;
  iconv_t descriptor = Handle(descriptor_.get());
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  // The part went over before into this room, so it does again; what it writes is not kept.
  std::string& room_for = recount_;
  if (room_for.size() < buffer_.size()) room_for.resize(buffer_.size());
  char* next = room_for.data();
  std::size_t room = room_for.size();
  const std::size_t done = iconv(descriptor, &text, &length, &next, &room);
  return done == static_cast<std::size_t>(-1) ? 0 : done;
}

// Learnt the first time it is asked, so that a recoder opened only to try a name costs no
// probes.
bool TextRecoder::AsciiGoesOverItself() {
  if (!ascii_known_) {
    ascii_itself_ = true;
    for (std::uint8_t byte = 0; byte < 0x80; ++byte) ascii_itself_ &= PieceOfByte(byte).itself;
    ascii_known_ = true;
  }
  return ascii_itself_;
}

// A byte that goes over as itself does so inside any text (see Probe).
bool TextRecoder::KeepsAsItStands(std::string_view text) {
  return AsciiGoesOverItself() && IsAscii(text);
}

std::size_t TextRecoder::Recode(std::string_view text, std::string& out) {
  const bool ascii_itself = AsciiGoesOverItself();
  std::size_t inexact = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // A run of bytes that go over as they are (ASCII, mostly) is copied, eight at a time where
    // every ASCII byte does.
    std::size_t end = at;
    if (ascii_itself) end = AsciiRunEnd(text, at);
    while (end < text.size() && bytes_[static_cast<std::uint8_t>(text[end])].itself) ++end;
    if (end > at) {
      out.append(text.data() + at, end - at);
      at = end;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(text[at]);
    const Piece* piece = nullptr;
    std::size_t length = 1;
    if (from_utf8_ && byte >= 0x80) {
      const format::Utf8Character next = format::DecodeUtf8(text.substr(at));
      if (next.status == format::Utf8Character::Status::kComplete) {
        length = next.length;
        piece = &PieceOfSequence(text.substr(at, length));
      }
    } else {
      piece = bytes_[byte].kind != Piece::Kind::kUnknown ? &bytes_[byte] : &PieceOfByte(byte);
    }
    if (piece == nullptr || piece->kind != Piece::Kind::kAlone) {
      return inexact + RecodeThroughIconv(text.substr(at), out);
    }
    out.append(piece->bytes.data(), piece->length);  // a byte that is itself included
    inexact += piece->inexact;
    at += length;
  }
  return inexact;
}

const TextRecoder::Piece& TextRecoder::PieceOfByte(std::uint8_t byte) {
  Piece& piece = bytes_[byte];
  if (piece.kind == Piece::Kind::kUnknown) {
    piece = Probe(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    // A byte that is no UTF-8 character is left to iconv with what follows it.
    if (from_utf8_ && byte >= 0x80) piece.kind = Piece::Kind::kInContext;
    piece.itself = piece.kind == Piece::Kind::kAlone && piece.inexact == 0 && piece.length == 1 &&
                   static_cast<std::uint8_t>(piece.bytes[0]) == byte;
  }
  return piece;
}

const TextRecoder::Piece& TextRecoder::PieceOfSequence(std::string_view character) {
  std::uint32_t key = 0;
  for (const char c : character) key = key << 8 | static_cast<std::uint8_t>(c);
  const auto [found, added] = sequences_.try_emplace(key);
  if (added) found->second = Probe(character);
  return found->second;
}

// The character from the initial shift state, alone: it stands alone when iconv takes the
// whole of it at once and gives something for it, or refuses its first byte (which becomes
// '?', and the rest starts afresh after it, as in any text); not when iconv waits for more
// (a byte that starts a longer character, a base waiting for its accent) or only shifts.
TextRecoder::Piece TextRecoder::Probe(std::string_view character) {
  Piece piece;
  piece.kind = Piece::Kind::kInContext;
  iconv_t descriptor = Handle(descriptor_.get());
  const locale_t previous = locale_ ? uselocale(static_cast<locale_t>(locale_.get())) : nullptr;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char input[4] = {};
  std::memcpy(input, character.data(), character.size());
  char* in = input;
  std::size_t in_left = character.size();
  char* next = piece.bytes.data();
  std::size_t room = piece.bytes.size();
  const std::size_t done = iconv(descriptor, &in, &in_left, &next, &room);
  const auto given = static_cast<std::size_t>(next - piece.bytes.data());
  if (done != static_cast<std::size_t>(-1) && in_left == 0 && given > 0) {
    piece.kind = Piece::Kind::kAlone;
    piece.length = static_cast<std::uint8_t>(given);
    piece.inexact = static_cast<std::uint8_t>(done);
  } else if (done == static_cast<std::size_t>(-1) && errno == EILSEQ && in == input &&
             character.size() == 1) {
    piece.kind = Piece::Kind::kAlone;
    piece.bytes[0] = '?';
    piece.length = 1;
    piece.inexact = 1;
  }
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  if (previous != nullptr) uselocale(previous);
  return piece;
}

std::size_t TextRecoder::RecodeThroughIconv(std::string_view text, std::string& out) {
  iconv_t descriptor = Handle(descriptor_.get());
  // Only this thread's locale changes, and only while the text is recoded.
  const locale_t previous = locale_ ? uselocale(static_cast<locale_t>(locale_.get())) : nullptr;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::size_t inexact = 0;
  // iconv's interface takes a non-const input pointer but never writes through it.
  char* in = const_cast<char*>(text.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  std::size_t in_left = text.size();
  // The room is ample: a plain form is at most a few characters for each input byte.
  std::string& chunk = buffer_;  // kept from value to value: recoding allocates once
  if (chunk.size() < text.size() * 4 + 16) chunk.resize(text.size() * 4 + 16);
  // Every call starts in the initial shift state, at the start of the text or just after a
  // byte that was no character, so that its part of the text can be recoded again alone.
  while (in_left > 0) {
    char* const start = in;
    char* next = chunk.data();
    std::size_t room = chunk.size();
    const std::size_t done = iconv(descriptor, &in, &in_left, &next, &room);
    if (done != static_cast<std::size_t>(-1)) {
      out.append(chunk.data(), static_cast<std::size_t>(next - chunk.data()));
      inexact += done;  // the characters given in a plain form or as '?'
      continue;
    }
    const int reason = errno;
    if (reason == E2BIG) {
      // Undone, and done again with more room, so that the count of this part is not lost.
      in_left += static_cast<std::size_t>(in - start);
      in = start;
      chunk.resize(chunk.size() * 2);
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    out.append(chunk.data(), static_cast<std::size_t>(next - chunk.data()));
    // A call that stops at a byte that is no character does not say how many characters
    // before it went over inexactly: the part before it, recoded again alone, does.
    inexact += RecountedInexact(start, static_cast<std::size_t>(in - start));
    inexact += GiveHeldCharacter(out);
    // A character cut short at the end of the value is one '?', as is each byte that is no
    // character of the code page.
    out.push_back('?');
    ++inexact;
    if (reason == EINVAL) break;
    ++in;
    --in_left;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  inexact += GiveHeldCharacter(out);
  if (previous != nullptr) uselocale(previous);
  return inexact;
}

// Some code pages (Hebrew, Vietnamese) hold a letter back until they see whether an accent
// follows to combine with it: at the end of the value, or before a byte that is no character,
// it goes out as it is.
std::size_t TextRecoder::GiveHeldCharacter(std::string& out) {
  std::array<char, 32> held{};
  char* next = held.data();
  std::size_t room = held.size();
  const std::size_t done = iconv(Handle(descriptor_.get()), nullptr, nullptr, &next, &room);
  out.append(held.data(), static_cast<std::size_t>(next - held.data()));
  return done == static_cast<std::size_t>(-1) ? 0 : done;
}

}  // namespace tabvert::platform
