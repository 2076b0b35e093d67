// The listing the dump command makes of a contact file: a line of headings, then one line for
// each whole record, as aligned text, as CSV or as JSON Lines. It works on any InputFile, so
// that it can be run over bytes in memory as well as over a file on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "contact/contact_reader.h"
#include "contact/contact_record.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace tabvert::cli {

// How dump writes records: columns for a person, CSV (RFC 4180) or JSON Lines for programs.
enum class ListingForm { kText, kCsv, kJson };

// The lines of the listing: CSV with CRLF line ends; one JSON object a record, keyed by the
// fields' names, numbers as numbers, without a line of headings; or columns two blanks apart,
// text to the left and numbers to the right, each as wide as the widest of its heading and the
// values measured. Each line is appended with its line end.
class ContactListing {
 public:
  explicit ContactListing(ListingForm form);

  // Widens the columns of aligned text to the record's values.
  void Measure(std::span<const std::uint8_t, contact::kContactRecordSize> record);
  void Measure(const contact::ContactValues& record);
  // Leaves out of aligned text the columns that no measured record filled (blank text, 0); the
  // record number always stays. Only for a listing that measured every record it lists.
  void LeaveOutEmptyColumns();

  void AppendHeadings(std::string& lines) const;
  void AppendRecord(std::span<const std::uint8_t, contact::kContactRecordSize> record,
                    std::string& lines) const;
  void AppendRecord(const contact::ContactValues& record, std::string& lines) const;

 private:
  ListingForm form_;
  std::array<std::size_t, contact::kContactFieldCount> widths_{};
  std::array<bool, contact::kContactFieldCount> filled_{};
  std::array<bool, contact::kContactFieldCount> shown_{};
};

// Appends a value as a CSV field: quoted, its quotes doubled, when it holds a comma, a quote or
// a line end; as it is otherwise.
void AppendCsvField(std::string_view text, std::string& lines);

// One value of a listing's line, in UTF-8, and the column it stands in: text to the left of
// it, numbers to the right.
struct ListedValue {
  std::string_view text;
  std::size_t characters = 0;  // the text's width
  std::size_t column_width = 0;
  bool right = false;
  std::string_view key;       // its name in a JSON object
  bool json_literal = false;  // the text is JSON already (a number, null), not a string
  bool shown = true;          // false: left out of aligned text
};

// Appends a line of count values, each as value_at gives it, with its line end: CSV fields and
// CRLF; one JSON object; or columns two blanks apart without the line's trailing blanks. The
// listings of a contact file and of a table are laid out alike.
void AppendListingLine(std::size_t count, ListingForm form, std::string& lines,
                       const std::function<ListedValue(std::size_t)>& value_at);

// Records read at a time.
inline constexpr std::size_t kListingRecordsPerRead = contact::kContactsPerRead;

// The listing of the file in that form. Aligned text is measured over the file's first
// contact::kMostContacts whole records (all that a contact file can number), read in pieces of
// records_per_read, and leaves out the empty columns when that was all of them; a read that fails
// ends the measuring there, and the listing then meets it.
ContactListing MeasureContactFile(platform::InputFile& file, ListingForm form,
                                  std::size_t records_per_read = kListingRecordsPerRead);

enum class ListingEnd {
  kListed,   // every whole record of the file
  kRefused,  // write took no more
};

// Hands the headings and then the lines of the file's whole records, as the contact file's
// reader gives them, to write, the lines of up to records_per_read records at a time, in order.
// Stops at the first piece write refuses by returning false. When a read fails, the lines of
// the records before the one that cannot be read are handed on first, then the reader's error
// is given.
platform::Result<ListingEnd> ListContactFile(
    platform::InputFile& file, const ContactListing& listing,
    const std::function<bool(std::string_view lines)>& write,
    std::size_t records_per_read = kListingRecordsPerRead);

}  // namespace tabvert::cli
