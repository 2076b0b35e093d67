// A table's memo file (.DBT or .FPT): the texts of its memo fields, read by bounded, checked
// block reads so that no damage in the file can make a read run away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace tabvert::dbf {

// No memo value is read beyond this many bytes: a contact field holds far less anyway.
inline constexpr std::size_t kMemoValueLimit = std::size_t{64} * 1024;

// The block number a memo field holds: ASCII digits (blanks around them) in dBASE and FoxPro 2
// tables, a 4-byte little-endian number in Visual FoxPro ones. 0 is no memo; nullopt a field
// that holds no block number at all.
std::optional<std::uint32_t> MemoBlockNumber(std::string_view field, Dialect dialect);

class MemoFile {
 public:
  MemoFile(std::unique_ptr<platform::InputFile> file, MemoLayout layout);

  enum class Outcome {
    kRead,     // text holds the value (empty for block 0, or for an entry that is not text)
    kDamaged,  // the block or its length lies outside the file, or the file says nothing
               // readable there: text is empty
  };
  // The memo text at the block, line breaks made blanks, at most kMemoValueLimit bytes. The
  // error is the file's, when a read failed: that is no damage of the file but a failure to
  // read it (text is empty then too). A reader that takes no more than `wanted` bytes of the
  // text once trimmed gets a part of it that trims to the same first bytes, and to more than
  // `wanted` exactly when the whole would: a value is read, copied and looked at no further
  // than that needs.
  platform::Result<Outcome> Read(std::uint32_t block, std::string& text,
                                 std::size_t wanted = kMemoValueLimit);

 private:
  // What Read gives, but text may keep earlier bytes when the value is damaged or a read
  // failed: Read empties it then. Text is not emptied first, so that a buffer given a value
  // about as long as its last one is not filled twice.
  platform::Result<Outcome> ReadEntry(std::uint32_t block, std::size_t wanted, std::string& text);
  // Whether the file holds length bytes from offset on.
  bool Holds(std::uint64_t offset, std::uint64_t length) const;
  // Up to length bytes of the file at offset (fewer at its end), valid until the next read.
  platform::Result<std::span<const std::uint8_t>> View(std::uint64_t offset, std::size_t length);
  // Appends up to length bytes read at offset to text; how many the file had.
  platform::Result<std::size_t> ReadPiece(std::uint64_t offset, std::size_t length,
                                          std::string& text);
  // The text that starts at offset, ended by its marker or the file's end, or of length bytes;
  // first is the view of its first piece.
  platform::Result<Outcome> ReadUntilMarker(std::uint64_t offset,
                                            std::span<const std::uint8_t> first, std::size_t wanted,
                                            std::string& text);
  platform::Result<Outcome> ReadCounted(std::uint64_t offset, std::uint64_t length,
                                        std::span<const std::uint8_t> first, std::size_t wanted,
                                        std::string& text);

  std::unique_ptr<platform::InputFile> file_;
  // The bytes of the file from window_at_ on, as last read.
  std::vector<std::uint8_t> window_;
  std::uint64_t window_at_ = 0;
  MemoLayout layout_;
  std::uint32_t block_size_ = 0;  // 0 when the header gives none that can be used
  // Why the header could not be read, told by every read that needs its block size.
  std::optional<platform::Error> header_error_;
};

// The memo file's name beside the table: the table's name with the memo layout's extension in
// place of its own (the file system finds it in any letter case).
std::string MemoFileName(const std::string& table_file, MemoLayout layout);

}  // namespace tabvert::dbf
