#include "dbf/memo_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "platform/dos_names.h"

namespace tabvert::dbf {
namespace {

constexpr std::uint32_t kDbaseThreeBlock = 512;
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint8_t kSoftBreak = 0x8D;
constexpr std::size_t kChunk = 512;
constexpr std::uint32_t kFoxProText = 1;

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

// Line breaks become blanks, as in a character field's text shown on one line: CR, LF and the
// soft break 0x8D that word-wrapping editors put before a LF.
void BlankLineBreaks(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    const bool soft = c == kSoftBreak && i + 1 < text.size() && text[i + 1] == '\n';
    if (c == '\r' || c == '\n' || soft) text[i] = ' ';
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

platform::Result<MemoFile::Outcome> MemoFile::Read(std::uint32_t block, std::string& text) {
  text.clear();
  if (block == 0) return Outcome::kRead;
  if (header_error_) return *header_error_;
  // A block size of 0 would put every block at the header; the file cannot be read.
  if (block_size_ == 0) return Outcome::kDamaged;
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * block_size_;
  if (offset >= file_->Size()) return Outcome::kDamaged;
  platform::Result<Outcome> outcome = Outcome::kDamaged;
  std::array<std::uint8_t, 8> entry{};
  const platform::Result<std::size_t> got = file_->ReadAt(offset, entry);
  if (!got) return got.error();
  const bool whole_entry = *got == entry.size();
  switch (layout_) {
    case MemoLayout::kDbaseThree:
      outcome = ReadUntilMarker(offset, text);
      break;
    case MemoLayout::kDbaseFour:
      // Each entry starts FF FF 08 00 and its length, which counts these 8 bytes.
      if (whole_entry && entry[0] == 0xFF && entry[1] == 0xFF && entry[2] == 0x08 &&
          entry[3] == 0x00) {
        const std::uint32_t length = LittleEndian32(std::span(entry).subspan(4));
        if (length >= entry.size()) outcome = ReadCounted(offset + 8, length - 8, text);
      }
      break;
    case MemoLayout::kFoxPro:
      if (whole_entry) {
        const std::uint32_t type = BigEndian32(entry);
        const std::uint32_t length = BigEndian32(std::span(entry).subspan(4));
        outcome = ReadCounted(offset + 8, length, text);
        if (type != kFoxProText) text.clear();  // a picture or an object: nothing to show
      }
      break;
    case MemoLayout::kNone:
      break;
  }
  if (!outcome || *outcome == Outcome::kDamaged) {
    text.clear();
    return outcome;
  }
  BlankLineBreaks(text);
  return outcome;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadUntilMarker(std::uint64_t offset,
                                                              std::string& text) {
  std::array<std::uint8_t, kChunk> chunk{};
  while (text.size() < kMemoValueLimit) {
    const platform::Result<std::size_t> got = file_->ReadAt(offset, chunk);
    if (!got) return got.error();
    const auto read = std::span(chunk).first(*got);
    const auto end = std::find(read.begin(), read.end(), kEndOfText);
    text.append(read.begin(), end);
    // The end of the file ends the text as the marker would.
    if (end != read.end() || *got < chunk.size()) break;
    offset += *got;
  }
  if (text.size() > kMemoValueLimit) text.resize(kMemoValueLimit);
  return Outcome::kRead;
}

platform::Result<MemoFile::Outcome> MemoFile::ReadCounted(std::uint64_t offset,
                                                          std::uint64_t length, std::string& text) {
  const std::uint64_t size = file_->Size();
  if (offset > size || length > size - offset) return Outcome::kDamaged;
  text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMemoValueLimit)));
  if (text.empty()) return Outcome::kRead;
  const platform::Result<std::size_t> got =
      file_->ReadAt(offset, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  if (!got) return got.error();
  // The file ended before the length its size promised: it was cut while it was read.
  if (*got != text.size()) return Outcome::kDamaged;
  return Outcome::kRead;
}

std::string MemoFileName(const std::string& table_file, MemoLayout layout) {
  const std::string extension = layout == MemoLayout::kFoxPro ? ".FPT" : ".DBT";
  return std::string(platform::WithoutExtension(table_file)) + extension;
}

}  // namespace tabvert::dbf
