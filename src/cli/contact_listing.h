// The listing the dump command makes of a contact file: a line of headings, then one line for
// each whole record, as aligned text, as CSV or as JSON Lines. It works on any InputFile, so
// that it can be run over bytes in memory as well as over a file on disk.
#pragma once

#include <algorithm>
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

// The text of a listing's lines as they are made, handed on in pieces. A value is written
// through a pointer into room made for it ahead, so that its bytes cost no check each.
class ListingText {
 public:
  std::string_view View() const { return {bytes_.data(), size_}; }
  std::size_t Size() const { return size_; }
  // Back to a size it had: what was written after it is gone.
  void CutTo(std::size_t size) { size_ = size; }

  // Where to write up to `bytes` more; Wrote(end) then keeps what was written before end.
  char* Room(std::size_t bytes) {
    if (bytes_.size() - size_ < bytes) bytes_.resize(std::max(2 * bytes_.size(), size_ + bytes));
    return bytes_.data() + size_;
  }
  void Wrote(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }

  void Append(std::string_view text) {
    char* out = Room(text.size());
    std::copy(text.begin(), text.end(), out);
    Wrote(out + text.size());
  }

  // Where a value is put into UTF-8 before it is written.
  std::string& Utf8() { return utf8_; }

 private:
  std::string bytes_;  // its size is the room; the text is the first size_ bytes
  std::size_t size_ = 0;
  std::string utf8_;
};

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

  void AppendHeadings(ListingText& lines) const;
  void AppendRecord(std::span<const std::uint8_t, contact::kContactRecordSize> record,
                    ListingText& lines) const;
  void AppendRecord(const contact::ContactValues& record, ListingText& lines) const;

 private:
  ListingForm form_;
  std::array<std::size_t, contact::kContactFieldCount> widths_{};
  std::array<bool, contact::kContactFieldCount> filled_{};
  std::array<bool, contact::kContactFieldCount> shown_{};
};

// Writes a value as a CSV field at out, where there is room for twice its bytes and two more:
// quoted, its quotes doubled, when it holds a comma, a quote or a line end; as it is otherwise.
// Returns the end of what it wrote.
char* WriteCsvField(std::string_view text, char* out);

// One value of a listing's line, in UTF-8, and the column it stands in: text to the left of
// it, numbers to the right.
struct ListedValue {
  std::string_view text;
  std::size_t characters = 0;  // the text's width
  std::size_t column_width = 0;
  bool right = false;
  std::string_view json_key;  // its name in a JSON object, as a JSON string
  bool json_literal = false;  // the text is JSON already (a number, null), not a string
  bool shown = true;          // false: left out of aligned text
  // The text is code page 437 bytes, listed as the characters the screen shows for them.
  bool cp437 = false;
};

// One line of a listing, appended to lines value by value and then ended with its line end:
// CSV fields and CRLF; one JSON object; or columns two blanks apart without the line's
// trailing blanks. The listings of a contact file and of a table are laid out alike.
class ListingLine {
 public:
  ListingLine(ListingForm form, ListingText& lines);

  // Inline for the value most lines are made of, code page 437 text that CSV takes as it is.
  void Add(const ListedValue& value) {
    if (form_ == ListingForm::kCsv && value.cp437) {
      char* out = lines_.Room(1 + value.text.size());
      if (!first_) *out++ = ',';
      if (const char* end = CopyCp437CsvAsItIs(value.text, out)) {
        first_ = false;
        lines_.Wrote(end);
        return;
      }
    }
    AddAny(value);
  }
  void End();

 private:
  // Copies code page 437 text to out where a CSV field takes it as it is, the same in UTF-8 and
  // unquoted, and returns the end of the copy; else none.
  static char* CopyCp437CsvAsItIs(std::string_view text, char* out);
  void AddAny(const ListedValue& value);

  ListingForm form_;
  ListingText& lines_;
  std::size_t start_;
  bool first_ = true;        // no value added yet
  bool first_shown_ = true;  // no value of aligned text shown yet
};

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
