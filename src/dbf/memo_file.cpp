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

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

// Whether any byte of the word is this one: a zero byte of word ^ its pattern sets its high
// bit in the result, and none is set unless one is zero.
bool HasByte(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
  constexpr std::uint64_t kHighs = 0x8080'8080'8080'8080ULL;
  const std::uint64_t x = word ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// Line breaks become blanks, as in a character field's text shown on one line: CR, LF and the
// soft break 0x8D that word-wrapping editors put before a LF. The bytes from `from` to `to`
// are looked at, the one at `to` only as what follows; most texts hold few breaks, so eight
// bytes at a time are skipped when none of them is one.
void BlankLineBreaks(std::string& text, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    if (to - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!HasByte(word, '\r') && !HasByte(word, '\n') && !HasByte(word, kSoftBreak)) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t end = std::min(to, i + 8); i < end; ++i) {
      const auto c = static_cast<std::uint8_t>(text[i]);
      const bool soft = c == kSoftBreak && i + 1 < text.size() && text[i + 1] == '\n';
      if (c == '\r' || c == '\n' || soft) text[i] = ' ';
    }
  }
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
  std::uint64_t block = 0;
  bool digits = false;
  bool ended = false;
  for (const char c : field) {
    if (c == ' ' || c == '\0') {
      ended = digits;
      continue;
    }
    if (c < '0' || c > '9' || ended) return std::nullopt;
    digits = true;
    block = block * 10 + static_cast<std::uint64_t>(c - '0');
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
  text.clear();
  if (block == 0) return Outcome::kRead;
  if (header_error_) return *header_error_;
  // A block size of 0 would put every block at the header; the file cannot be read.
  if (block_size_ == 0) return Outcome::kDamaged;
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * block_size_;
  if (offset >= file_->Size()) return Outcome::kDamaged;
  // The first piece holds the entry's head and, for most values, all of its text: one read.
  const platform::Result<std::size_t> first = ReadPiece(offset, kChunk, text);
  if (!first) {
    text.clear();
    return first.error();
  }
  const std::size_t got = *first;
  platform::Result<Outcome> outcome = Outcome::kDamaged;
  const auto* entry = reinterpret_cast<const std::uint8_t*>(text.data());
  const bool whole_entry = got >= kEntryHead;
  switch (layout_) {
    case MemoLayout::kDbaseThree:
      outcome = ReadUntilMarker(offset + got, got < kChunk, wanted, text);
      break;
    case MemoLayout::kDbaseFour:
      // Each entry starts FF FF 08 00 and its length, which counts these 8 bytes.
      if (whole_entry && entry[0] == 0xFF && entry[1] == 0xFF && entry[2] == 0x08 &&
          entry[3] == 0x00) {
        const std::uint32_t length = LittleEndian32(std::span(entry + 4, 4));
        if (length >= kEntryHead) {
          outcome = ReadCounted(offset + kEntryHead, length - kEntryHead, wanted, text);
        }
      }
      break;
    case MemoLayout::kFoxPro:
      if (whole_entry) {
        const std::uint32_t type = BigEndian32(std::span(entry, 4));
        const std::uint32_t length = BigEndian32(std::span(entry + 4, 4));
        if (type == kFoxProText) {
          outcome = ReadCounted(offset + kEntryHead, length, wanted, text);
        } else {
          // A picture or an object has nothing to show: its length is checked, no more read.
          text.clear();
          outcome = Holds(offset + kEntryHead, length) ? Outcome::kRead : Outcome::kDamaged;
        }
      }
      break;
    case MemoLayout::kNone:
      break;
  }
  if (!outcome || *outcome == Outcome::kDamaged) text.clear();
  return outcome;
}

bool MemoFile::Holds(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t size = file_->Size();
  return offset <= size && length <= size - offset;
}

platform::Result<std::size_t> MemoFile::ReadPiece(std::uint64_t offset, std::size_t length,
                                                  std::string& text) {
  // Memo values mostly follow each other through the file as the records do, and most are
  // short: a window of the file read at once serves them without a read each.
  const auto covered = [this, offset, length] {
    return offset >= window_at_ && offset - window_at_ <= window_.size() &&
           window_.size() - (offset - window_at_) >= length;
  };
  if (length <= kWindow / 2 && !covered()) {
    window_.resize(kWindow);
    const platform::Result<std::size_t> got = file_->ReadAt(offset, window_);
    // A failure further on than the piece is not the piece's: it is read alone below.
    window_.resize(got ? *got : 0);
    window_at_ = offset;
  }
  // A window shorter than its length ends where the file does.
  const bool to_end = window_.size() < kWindow;
  if (covered() || (to_end && offset >= window_at_ && offset - window_at_ < window_.size())) {
    const auto into = static_cast<std::size_t>(offset - window_at_);
    const std::size_t held = std::min(length, window_.size() - into);
    text.append(reinterpret_cast<const char*>(window_.data() + into), held);
    return held;
  }
  const std::size_t had = text.size();
  text.resize(had + length);
  const platform::Result<std::size_t> got =
      file_->ReadAt(offset, std::span(reinterpret_cast<std::uint8_t*>(text.data() + had), length));
  if (!got) return got.error();
  text.resize(had + *got);
  return *got;
}

bool MemoFile::Enough(std::string& text, std::size_t& blanked, std::size_t wanted) {
  // The last byte's break depends on the byte after it, not yet read: it is looked at with
  // the next piece.
  BlankLineBreaks(text, blanked, text.size() - 1);
  blanked = text.size() - 1;
  if (wanted >= kMemoValueLimit) return false;
  // More than the wanted bytes once trimmed: what follows cannot change what is taken, nor
  // that it is cut.
  if (format::TrimBlanks(std::string_view(text).substr(0, blanked)).size() <= wanted) return false;
  text.resize(blanked);
  return true;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadUntilMarker(std::uint64_t offset, bool at_end,
                                                              std::size_t wanted,
                                                              std::string& text) {
  std::size_t searched = 0;
  std::size_t blanked = 0;
  for (;;) {
    // The end of the file ends the text as the marker would.
    // One search of the new bytes, by memchr.
    if (const std::size_t marker =
            std::string_view(text).find(static_cast<char>(kEndOfText), searched);
        marker != std::string_view::npos) {
      text.resize(marker);
      at_end = true;
    }
    if (text.size() >= kMemoValueLimit) {
      text.resize(kMemoValueLimit);
      at_end = true;
    }
    if (at_end || text.empty()) break;
    if (Enough(text, blanked, wanted)) return Outcome::kRead;
    searched = text.size();
    // Each piece as long as the text so far, so that a long value takes few reads.
    const std::size_t piece = std::min(std::max(kChunk, text.size()), kMemoValueLimit);
    TABVERT_TRY(const std::size_t got, ReadPiece(offset, piece, text));
    offset += got;
    at_end = got < piece;
  }
  BlankLineBreaks(text, blanked, text.size());
  return Outcome::kRead;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadCounted(std::uint64_t offset,
                                                          std::uint64_t length, std::size_t wanted,
                                                          std::string& text) {
  if (!Holds(offset, length)) return Outcome::kDamaged;
  // The first piece's text follows the entry's head.
  text.erase(0, std::min(text.size(), kEntryHead));
  const auto whole = static_cast<std::size_t>(std::min<std::uint64_t>(length, kMemoValueLimit));
  std::size_t blanked = 0;
  for (;;) {
    if (text.size() >= whole) {
      text.resize(whole);
      break;
    }
    if (!text.empty() && Enough(text, blanked, wanted)) return Outcome::kRead;
    const std::size_t missing = whole - text.size();
    // Without a limit the rest in one read; with one, pieces as long as the text so far.
    const std::size_t piece =
        wanted >= kMemoValueLimit ? missing : std::min(missing, std::max(kChunk, text.size()));
    TABVERT_TRY(const std::size_t got, ReadPiece(offset + text.size(), piece, text));
    // The file ended before the length its size promised: it was cut while it was read.
    if (got != piece) return Outcome::kDamaged;
  }
  BlankLineBreaks(text, blanked, text.size());
  return Outcome::kRead;
}

std::string MemoFileName(const std::string& table_file, MemoLayout layout) {
  const std::string extension = layout == MemoLayout::kFoxPro ? ".FPT" : ".DBT";
  return std::string(platform::WithoutExtension(table_file)) + extension;
}

}  // namespace tabvert::dbf
