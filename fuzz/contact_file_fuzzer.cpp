// Fuzz target: the input is a contact file. It is listed as the dump command lists it, as
// aligned text, as CSV and as JSON Lines: read in the command's pieces and in pieces of a few
// records, with reads failing from the middle of the file, and with output refused from the
// second piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/contact_listing.h"
#include "contact/contact_record.h"
#include "fuzz_check.h"
#include "platform/file_system.h"
#include "support/memory_files.h"

namespace {

using tabvert::fuzz::Require;
namespace cli = tabvert::cli;
namespace platform = tabvert::platform;
using tabvert::contact::kContactRecordSize;

constexpr std::size_t kFewRecords = 3;
constexpr std::size_t kFields = 23;

// The headings and the lines of the first `records` records, formatted one by one.
std::string LinesOf(const cli::ContactListing& listing, std::span<const std::uint8_t> input,
                    std::size_t records) {
  cli::ListingText lines;
  listing.AppendHeadings(lines);
  for (std::size_t i = 0; i < records; ++i) {
    listing.AppendRecord(input.subspan(i * kContactRecordSize).first<kContactRecordSize>(), lines);
  }
  return std::string(lines.View());
}

// Every line ends as its form wants, and no value breaks a line: a CSV line has a field for
// every contact field, a JSON line is one object, an aligned one has no blanks at its end.
void CheckShape(std::string_view lines, cli::ListingForm form, std::size_t records) {
  const bool csv = form == cli::ListingForm::kCsv;
  const std::string_view end = csv ? "\r\n" : "\n";
  std::size_t count = 0;
  while (!lines.empty()) {
    const std::size_t at = lines.find(end);
    Require(at != std::string_view::npos, "every line has its line end");
    const std::string_view line = lines.substr(0, at);
    Require(line.find_first_of("\r\n") == std::string_view::npos, "no value breaks its line");
    if (csv) {
      std::size_t fields = 1;
      bool quoted = false;
      for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++fields;
      }
      Require(!quoted && fields == kFields, "a CSV line has one field for every contact field");
    } else if (form == cli::ListingForm::kJson) {
      Require(line.starts_with("{\"Record No.\":") && line.ends_with("}"),
              "a JSON line is one object");
    } else {
      Require(!line.empty() && line.back() != ' ', "an aligned line has no blanks at its end");
    }
    lines.remove_prefix(at + end.size());
    ++count;
  }
  const std::size_t headings = form == cli::ListingForm::kJson ? 0 : 1;
  Require(count == records + headings,
          "the listing has the headings and a line for each whole record");
}

// The number of pieces a listing of the records hands on, the headings going with the first.
std::size_t Pieces(std::size_t records, std::size_t records_per_read) {
  return records == 0 ? 1 : (records + records_per_read - 1) / records_per_read;
}

void CheckListing(std::span<const std::uint8_t> input, cli::ListingForm form) {
  const std::vector<std::uint8_t> bytes(input.begin(), input.end());
  const std::size_t whole = input.size() / kContactRecordSize;
  tabvert::testing::MemoryInputFile measured(bytes);
  const cli::ContactListing listing = cli::MeasureContactFile(measured, form, kFewRecords);
  const std::string expected = LinesOf(listing, input, whole);
  CheckShape(expected, form, whole);

  for (const std::size_t records_per_read : {cli::kListingRecordsPerRead, kFewRecords}) {
    tabvert::testing::MemoryInputFile file(bytes);
    std::string lines;
    std::size_t pieces = 0;
    const platform::Result<cli::ListingEnd> listed = cli::ListContactFile(
        file, listing,
        [&](std::string_view piece) {
          lines += piece;
          ++pieces;
          return true;
        },
        records_per_read);
    Require(listed == cli::ListingEnd::kListed, "a file that can be read is listed to its end");
    Require(lines == expected, "the listing is the same however the file is read");
    Require(pieces == Pieces(whole, records_per_read) &&
                static_cast<std::size_t>(file.reads) ==
                    (whole + records_per_read - 1) / records_per_read,
            "each piece is read once and handed on once");
  }

  {
    // Reads fail from the middle of the file on: every record before the fault is listed.
    const std::size_t fault = input.size() / 2;
    const std::size_t readable = std::min(whole, fault / kContactRecordSize);
    tabvert::testing::MemoryInputFile file(bytes);
    file.FailReadsFrom(fault);
    const cli::ContactListing partly = cli::MeasureContactFile(file, form, kFewRecords);
    std::string lines;
    const platform::Result<cli::ListingEnd> listed = cli::ListContactFile(
        file, partly,
        [&](std::string_view piece) {
          lines += piece;
          return true;
        },
        kFewRecords);
    Require(listed.has_value() == (readable == whole),
            "a listing fails exactly when a record cannot be read");
    Require(lines == LinesOf(partly, input, readable),
            "a failed read ends the listing after the records before it");
  }

  {
    // Output is refused from the second piece on: nothing more is read or handed on.
    tabvert::testing::MemoryInputFile file(bytes);
    std::size_t pieces = 0;
    const platform::Result<cli::ListingEnd> listed = cli::ListContactFile(
        file, listing, [&](std::string_view) { return ++pieces < 2; }, kFewRecords);
    const bool several = Pieces(whole, kFewRecords) > 1;
    Require(listed == (several ? cli::ListingEnd::kRefused : cli::ListingEnd::kListed),
            "a listing ends when its output is refused");
    const std::size_t reads = whole == 0 ? 0 : std::min<std::size_t>(2, Pieces(whole, kFewRecords));
    Require(pieces == (several ? 2u : 1u) && static_cast<std::size_t>(file.reads) == reads,
            "nothing is read or handed on after the output refused a piece");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  for (const cli::ListingForm form :
       {cli::ListingForm::kText, cli::ListingForm::kCsv, cli::ListingForm::kJson}) {
    CheckListing(input, form);
  }
  return 0;
}
