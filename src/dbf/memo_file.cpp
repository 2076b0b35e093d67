#include "dbf/memo_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "format/text.h"
#include "platform/dos_names.h"

namespace tabvert::dbf {
namespace {

constexpr std::uint32_t kDbaseThreeBlock = 512;
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint8_t kSoftBreak = 0x8D;
constexpr std::size_t kChunk = 512;
constexpr std::size_t kWindow = std::size_t{64} * 1024;
constexpr std::uint32_t kFoxProText = 1;
// The head of a dBASE IV or FoxPro entry: its marks or type, and its length.
constexpr std::size_t kEntryHead = 8;

// Needs at least four bytes: 00 00 01 00 gives 256 here and 65536 in LittleEndian32.
std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;

// Whether any byte of the word is below limit (at most 128): taking limit from each byte sets
// the high bit of the lowest byte below it; without one, only bytes of 128 and more end with
// their high bit set, and those are masked out.
bool HasByteBelow(std::uint64_t word, std::uint8_t limit) {
  constexpr std::uint64_t kHighs = 0x8080'8080'8080'8080ULL;
  return ((word - kOnes * limit) & ~word & kHighs) != 0;
}

bool HasByte(std::uint64_t word, std::uint8_t byte) {
  return HasByteBelow(word ^ (kOnes * byte), 1);
}

// Text holds the bytes with their line breaks made blanks, as in a character field's text shown
// on one line: CR, LF and the soft break 0x8D that word-wrapping editors put before a LF. The
// bytes may be text's own, from its start. Most texts hold few breaks, so eight bytes at a time
// are copied as they are when none of them is a control byte or a soft break; the last eight
// overlap those before them, as a byte blanked twice stays a blank.
void AssignBlankingLineBreaks(std::string_view bytes, std::string& text) {
  const std::size_t size = bytes.size();
  text.resize(size);
  const char* const in = bytes.data();
  char* const out = text.data();
  const auto blank = [in, out, size](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const auto c = static_cast<std::uint8_t>(in[i]);
      const bool soft = c == kSoftBreak && i + 1 < size && in[i + 1] == '\n';
      out[i] = c == '\r' || c == '\n' || soft ? ' ' : in[i];
    }
  };
  if (size < 8) {
    blank(0, size);
    return;
  }
  for (std::size_t i = 0;; i += 8) {
    const std::size_t at = std::min(i, size - 8);
    std::uint64_t word = 0;
    std::memcpy(&word, in + at, sizeof word);
    if (HasByteBelow(word, '\r' + 1) || HasByte(word, kSoftBreak)) {
      blank(at, at + 8);
    } else {
      std::memcpy(out + at, &word, sizeof word);
    }
    if (at == size - 8) return;
  }
}

// A value's bytes as text.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a reader of a value takes of its bytes: those from..to.
struct Part {
  std::size_t from = 0;
  std::size_t to = 0;
};

// The part of a value's bytes read so far (all of them when whole) that a reader of `wanted`
// bytes of it, once trimmed, takes: all of a whole value when there is no limit; else from its
// first byte that is no blank to the first one past the wanted bytes that is no blank either,
// so that it trims to more than the wanted bytes exactly when the whole value does, and to the
// same ones. Nothing when more of the value must be read to tell.
std::optional<Part> Settled(std::string_view value, bool whole, std::size_t wanted) {
  const std::size_t size = value.size();
  if (wanted >= kMemoValueLimit) {
    if (whole) return Part{0, size};
    return std::nullopt;
  }
  // As the bytes become once line breaks are blanks, and as trimming sees them. A soft break
  // at the end of what was read depends on the byte after it: it is known only at the end of
  // the value.
  const auto blank = [value, size](std::size_t at) {
    const auto c = static_cast<std::uint8_t>(value[at]);
    return c == ' ' || c == '\0' || c == '\r' || c == '\n' ||
           (c == kSoftBreak && at + 1 < size && value[at + 1] == '\n');
  };
  std::size_t from = 0;
  while (from < size && blank(from)) ++from;
  // The first byte that is no blank beyond the wanted ones says that the value is cut, whatever
  // follows it.
  for (std::size_t at = from + wanted; at < size; ++at) {
    if (blank(at)) continue;
    if (!whole && at + 1 == size && static_cast<std::uint8_t>(value[at]) == kSoftBreak) break;
    return Part{from, at + 1};
  }
  if (whole) return Part{from, size};
  return std::nullopt;
}

// Makes text the part of the value that is taken, line breaks made blanks.
void Take(std::string_view value, Part part, std::string& text) {
  AssignBlankingLineBreaks(value.substr(part.from, part.to - part.from), text);
}

// The same for a value read into text itself.
void Keep(std::string& text, Part part) {
  text.resize(part.to);
  text.erase(0, part.from);
  AssignBlankingLineBreaks(text, text);
}

}  // namespace

std::optional<std::uint32_t> MemoBlockNumber(std::string_view field, Dialect dialect) {
  if (dialect == Dialect::kVisualFoxPro) {
    if (field.size() != 4) return std::nullopt;
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(field[0]), static_cast<std::uint8_t>(field[1]),
        static_cast<std::uint8_t>(field[2]), static_cast<std::uint8_t>(field[3])};
    return LittleEndian32(bytes);
  }
  // Blanks and NULs pad the digits; any inside them make it no number.
  std::uint64_t block = 0;
  for (const char c : format::TrimBlanks(field)) {
    // Any byte but a digit comes out above 9.
    const auto digit = static_cast<std::uint8_t>(c - '0');
    if (digit > 9) return std::nullopt;
    block = block * 10 + digit;
    if (block > 0xFFFF'FFFFU) return std::nullopt;
  }
  return static_cast<std::uint32_t>(block);
}

MemoFile::MemoFile(std::unique_ptr<platform::InputFile> file, MemoLayout layout)
    : file_(std::move(file)), layout_(layout) {
  if (layout_ == MemoLayout::kDbaseThree) {
    block_size_ = kDbaseThreeBlock;
    return;
  }
  std::array<std::uint8_t, 32> header{};
  const platform::Result<std::size_t> got = file_->ReadAt(0, header);
  if (!got) header_error_ = got.error();
  if (!got || *got < header.size()) return;
  if (layout_ == MemoLayout::kFoxPro) {
    block_size_ = static_cast<std::uint32_t>(header[6] << 8 | header[7]);
  } else {
    block_size_ = static_cast<std::uint32_t>(header[20] | header[21] << 8);
    if (block_size_ == 0) block_size_ = kDbaseThreeBlock;
  }
}

platform::Result<MemoFile::Outcome> MemoFile::Read(std::uint32_t block, std::string& text,
                                                   std::size_t wanted) {
  platform::Result<Outcome> outcome = ReadEntry(block, wanted, text);
  if (!outcome || *outcome == Outcome::kDamaged) text.clear();
  return outcome;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadEntry(std::uint32_t block, std::size_t wanted,
                                                        std::string& text) {
  if (block == 0) {
    text.clear();
    return Outcome::kRead;
  }
  if (header_error_) return *header_error_;
  // A block size of 0 would put every block at the header; the file cannot be read.
  if (block_size_ == 0) return Outcome::kDamaged;
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * block_size_;
  if (offset >= file_->Size()) return Outcome::kDamaged;
  // The first piece holds the entry's head and, for most values, all of its text: it is looked
  // at where it was read, and only what the reader takes of it is copied.
  TABVERT_TRY(const std::span<const std::uint8_t> first, View(offset, kChunk));
  // Each way returns its result as it is made: these are no small values to move.
  const bool whole_entry = first.size() >= kEntryHead;
  switch (layout_) {
    case MemoLayout::kDbaseThree:
      return ReadUntilMarker(offset, first, wanted, text);
    case MemoLayout::kDbaseFour:
      // Each entry starts FF FF 08 00 and its length, which counts these 8 bytes.
      if (whole_entry && first[0] == 0xFF && first[1] == 0xFF && first[2] == 0x08 &&
          first[3] == 0x00) {
        const std::uint32_t length = LittleEndian32(first.subspan(4, 4));
        if (length >= kEntryHead) {
          return ReadCounted(offset + kEntryHead, length - kEntryHead, first.subspan(kEntryHead),
                             wanted, text);
        }
      }
      break;
    case MemoLayout::kFoxPro:
      if (whole_entry) {
        const std::uint32_t type = BigEndian32(first.first(4));
        const std::uint32_t length = BigEndian32(first.subspan(4, 4));
        if (type == kFoxProText) {
          return ReadCounted(offset + kEntryHead, length, first.subspan(kEntryHead), wanted, text);
        }
        // A picture or an object has nothing to show: its length is checked, no more read.
        text.clear();
        return Holds(offset + kEntryHead, length) ? Outcome::kRead : Outcome::kDamaged;
      }
      break;
    case MemoLayout::kNone:
      break;
  }
  return Outcome::kDamaged;
}

bool MemoFile::Holds(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t size = file_->Size();
  return offset <= size && length <= size - offset;
}

platform::Result<std::span<const std::uint8_t>> MemoFile::View(std::uint64_t offset,
                                                               std::size_t length) {
  // Memo values mostly follow each other through the file as the records do, and most are
  // short: a window of the file read at once serves them without a read each. One that ends
  // where the file does holds all there is after the offset.
  if (offset >= window_at_ && offset - window_at_ < window_.size()) {
    const auto into = static_cast<std::size_t>(offset - window_at_);
    const std::size_t left = window_.size() - into;
    if (left >= length || window_at_ + window_.size() >= file_->Size()) {
      return std::span<const std::uint8_t>(window_).subspan(into, std::min(left, length));
    }
  }
  window_.resize(kWindow);
  window_at_ = offset;
  if (const platform::Result<std::size_t> got = file_->ReadAt(offset, window_)) {
    window_.resize(*got);
    return std::span<const std::uint8_t>(window_).first(std::min(*got, length));
  }
  // A failure further on than the piece is not the piece's: it is read alone.
  window_.resize(length);
  const platform::Result<std::size_t> alone = file_->ReadAt(offset, window_);
  window_.resize(alone ? *alone : 0);
  if (!alone) return alone.error();
  return std::span<const std::uint8_t>(window_);
}

platform::Result<std::size_t> MemoFile::ReadPiece(std::uint64_t offset, std::size_t length,
                                                  std::string& text) {
  if (length <= kWindow / 2) {
    TABVERT_TRY(const std::span<const std::uint8_t> piece, View(offset, length));
    text.append(AsText(piece));
    return piece.size();
  }
  const std::size_t had = text.size();
  text.resize(had + length);
  const platform::Result<std::size_t> got =
      file_->ReadAt(offset, std::span(reinterpret_cast<std::uint8_t*>(text.data() + had), length));
  if (!got) return got.error();
  text.resize(had + *got);
  return *got;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadUntilMarker(std::uint64_t offset,
                                                              std::span<const std::uint8_t> first,
                                                              std::size_t wanted,
                                                              std::string& text) {
  // The end of the file ends the text as the marker would. The marker matters only before the
  // end of what is taken: when it lies there, the value ends before and is whole.
  std::string_view value = AsText(first);
  std::optional<Part> part = Settled(value, first.size() < kChunk, wanted);
  if (const std::size_t at =
          value.substr(0, part ? part->to : value.size()).find(static_cast<char>(kEndOfText));
      at != std::string_view::npos) {
    value = value.substr(0, at);
    part = Settled(value, true, wanted);
  }
  if (part) {
    Take(value, *part, text);
    return Outcome::kRead;
  }
  text.assign(value);
  offset += text.size();
  for (;;) {
    const std::size_t searched = text.size();
    // Each piece as long as the text so far, so that a long value takes few reads.
    const std::size_t piece = std::min(std::max(kChunk, text.size()), kMemoValueLimit);
    TABVERT_TRY(const std::size_t got, ReadPiece(offset, piece, text));
    offset += got;
    bool whole = got < piece;
    if (const std::size_t at = std::string_view(text).find(static_cast<char>(kEndOfText), searched);
        at != std::string_view::npos) {
      text.resize(at);
      whole = true;
    }
    if (text.size() >= kMemoValueLimit) {
      text.resize(kMemoValueLimit);
      whole = true;
    }
    part = Settled(text, whole, wanted);
    if (part) {
      Keep(text, *part);
      return Outcome::kRead;
    }
  }
}

platform::Result<MemoFile::Outcome> MemoFile::ReadCounted(std::uint64_t offset,
                                                          std::uint64_t length,
                                                          std::span<const std::uint8_t> first,
                                                          std::size_t wanted, std::string& text) {
  if (!Holds(offset, length)) return Outcome::kDamaged;
  const auto whole = static_cast<std::size_t>(std::min<std::uint64_t>(length, kMemoValueLimit));
  const std::string_view value = AsText(first.first(std::min(first.size(), whole)));
  if (const std::optional<Part> part = Settled(value, value.size() == whole, wanted)) {
    Take(value, *part, text);
    return Outcome::kRead;
  }
  text.assign(value);
  for (;;) {
    const std::size_t missing = whole - text.size();
    // Without a limit the rest in one read; with one, pieces as long as the text so far.
    const std::size_t piece =
        wanted >= kMemoValueLimit ? missing : std::min(missing, std::max(kChunk, text.size()));
    TABVERT_TRY(const std::size_t got, ReadPiece(offset + text.size(), piece, text));
    // The file ended before the length its size promised: it was cut while it was read.
    if (got != piece) return Outcome::kDamaged;
    if (const std::optional<Part> part = Settled(text, text.size() == whole, wanted)) {
      Keep(text, *part);
      return Outcome::kRead;
    }
  }
}

std::string MemoFileName(const std::string& table_file, MemoLayout layout) {
  const std::string extension = layout == MemoLayout::kFoxPro ? ".FPT" : ".DBT";
  return std::string(platform::WithoutExtension(table_file)) + extension;
}

}  // namespace tabvert::dbf
