// Fuzz target: a memo file. The first byte chooses the layout (.DBT of dBASE III, of dBASE IV,
// or .FPT) and the next four a block number; the rest is the file. Every block the file could
// hold is read, and the chosen one: a value is never longer than the limit, a damaged one is
// empty, no line break is left, and reading again gives the same text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/memo_file.h"
#include "fuzz_check.h"
#include "support/memory_files.h"

namespace {

using tabvert::dbf::MemoFile;
using tabvert::dbf::MemoLayout;
using tabvert::fuzz::Require;

void CheckRead(MemoFile& memo, std::uint32_t block) {
  std::string text;
  const tabvert::platform::Result<MemoFile::Outcome> read = memo.Read(block, text);
  Require(read.has_value(), "a file in memory never fails to read");
  const MemoFile::Outcome outcome = *read;
  Require(text.size() <= tabvert::dbf::kMemoValueLimit, "a memo value stays within the limit");
  Require(outcome == MemoFile::Outcome::kRead || text.empty(), "a damaged memo value is empty");
  Require(text.find_first_of("\r\n") == std::string::npos, "no line break is left in a memo");
  std::string again;
  Require(memo.Read(block, again) == outcome && again == text, "reading a block again is the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  constexpr std::array kLayouts = {MemoLayout::kDbaseThree, MemoLayout::kDbaseFour,
                                   MemoLayout::kFoxPro};
  const MemoLayout layout = kLayouts[data[0] % kLayouts.size()];
  const std::uint32_t chosen =
      static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
      static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24;
  const std::vector<std::uint8_t> bytes(data + 5, data + size);

  MemoFile memo(std::make_unique<tabvert::testing::MemoryInputFile>(bytes), layout);
  CheckRead(memo, chosen);
  for (std::uint32_t block = 0; block < 64 && block * 8 <= bytes.size(); ++block) {
    CheckRead(memo, block);
  }

  const std::string_view field(reinterpret_cast<const char*>(data + 1),
                               std::min<std::size_t>(size - 1, 10));
  for (const auto dialect : {tabvert::dbf::Dialect::kDbase, tabvert::dbf::Dialect::kVisualFoxPro}) {
    (void)tabvert::dbf::MemoBlockNumber(field, dialect);
  }
  return 0;
}
