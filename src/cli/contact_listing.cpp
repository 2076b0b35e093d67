#include "cli/contact_listing.h"

#include <algorithm>

#include "cli/command_support.h"

namespace tabvert::cli {
namespace {

using RecordBytes = std::span<const std::uint8_t, contact::kContactRecordSize>;

// The offered fields under their labels in the mapping list; the others under names of their
// own, so that every column has a heading.
std::string Label(const contact::ContactField& field) {
  if (!field.label.empty()) return std::string(field.label);
  if (field.number == 1) return "Record No.";
  return "Field " + std::to_string(field.number);
}

// The label without the hint at the range it takes ("Phone1", not "Phone1 (???-???-????)"):
// a column's heading and a JSON key.
std::string Name(const contact::ContactField& field) {
  const std::string label = Label(field);
  return label.substr(0, label.find(" ("));
}

// A field's value as text: a number in decimal, text in code page 437. The width is in
// characters; filled is false for blank text and 0.
struct Value {
  std::string text;
  std::size_t width = 0;
  bool filled = false;
  bool cp437 = false;
};

Value FieldValue(const contact::ContactValue& value) {
  if (value.is_text) return {value.text, value.text.size(), !value.text.empty(), true};
  std::string text = std::to_string(value.number);
  return {text, text.size(), value.number != 0};
}

// The fields' names as the JSON strings of their keys, worked out once.
const std::array<std::string, contact::kContactFieldCount>& JsonKeys() {
  static const auto keys = [] {
    std::array<std::string, contact::kContactFieldCount> all;
    for (std::size_t i = 0; i < all.size(); ++i)
      all[i] = JsonString(Name(contact::ContactFields()[i]));
    return all;
  }();
  return keys;
}

void AppendValues(const std::array<Value, contact::kContactFieldCount>& values, ListingForm form,
                  const std::array<std::size_t, contact::kContactFieldCount>& widths,
                  const std::array<bool, contact::kContactFieldCount>& shown, ListingText& lines) {
  ListingLine line(form, lines);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool number = !contact::IsTextField(contact::ContactFields()[i]);
    line.Add({values[i].text, values[i].width, widths[i], number, JsonKeys()[i], number, shown[i],
              values[i].cp437});
  }
  line.End();
}

std::array<Value, contact::kContactFieldCount> RecordValues(const contact::ContactValues& record) {
  std::array<Value, contact::kContactFieldCount> values;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = FieldValue(record[i]);
  return values;
}

}  // namespace

ContactListing::ContactListing(ListingForm form) : form_(form) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    widths_[i] = Name(contact::ContactFields()[i]).size();
    shown_[i] = true;
  }
  filled_[0] = true;  // the record number
}

void ContactListing::Measure(RecordBytes record) {
  Measure(contact::ReadContactRecord(record));
}

void ContactListing::Measure(const contact::ContactValues& record) {
  const std::array<Value, contact::kContactFieldCount> values = RecordValues(record);
  for (std::size_t i = 0; i < values.size(); ++i) {
    widths_[i] = std::max(widths_[i], values[i].width);
    filled_[i] = filled_[i] || values[i].filled;
  }
}

void ContactListing::LeaveOutEmptyColumns() {
  shown_ = filled_;
}

void ContactListing::AppendHeadings(ListingText& lines) const {
  if (form_ == ListingForm::kJson) return;
  std::array<Value, contact::kContactFieldCount> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const contact::ContactField& field = contact::ContactFields()[i];
    const std::string label = form_ == ListingForm::kCsv ? Label(field) : Name(field);
    labels[i] = {label, label.size(), true};
  }
  AppendValues(labels, form_, widths_, shown_, lines);
}

void ContactListing::AppendRecord(RecordBytes record, ListingText& lines) const {
  AppendRecord(contact::ReadContactRecord(record), lines);
}

void ContactListing::AppendRecord(const contact::ContactValues& record, ListingText& lines) const {
  AppendValues(RecordValues(record), form_, widths_, shown_, lines);
}

namespace {

constexpr bool NeedsCsvQuotes(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// The bytes a CSV field takes as they are, each a lookup; and the code page 437 bytes it takes
// as they are, those the same in UTF-8 as well.
constexpr auto kCsvAsItIs = [] {
  std::array<bool, 256> as_it_is{};
  for (std::size_t byte = 0; byte < as_it_is.size(); ++byte) {
    as_it_is[byte] = !NeedsCsvQuotes(static_cast<char>(byte));
  }
  return as_it_is;
}();
constexpr auto kCp437CsvAsItIs = [] {
  std::array<bool, 256> as_it_is{};
  for (std::size_t byte = 0; byte < as_it_is.size(); ++byte) {
    as_it_is[byte] = kCsvAsItIs[byte] && IsSameInUtf8(static_cast<char>(byte));
  }
  return as_it_is;
}();

bool AllIn(const std::array<bool, 256>& set, std::string_view text) {
  for (const char c : text) {
    if (!set[static_cast<std::uint8_t>(c)]) return false;
  }
  return true;
}

}  // namespace

char* WriteCsvField(std::string_view text, char* out) {
  if (AllIn(kCsvAsItIs, text)) return std::copy(text.begin(), text.end(), out);
  *out++ = '"';
  for (const char c : text) {
    *out++ = c;
    if (c == '"') *out++ = '"';
  }
  *out++ = '"';
  return out;
}

ListingLine::ListingLine(ListingForm form, ListingText& lines)
    : form_(form), lines_(lines), start_(lines.Size()) {}

char* ListingLine::CopyCp437CsvAsItIs(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!kCp437CsvAsItIs[static_cast<std::uint8_t>(text[i])]) return nullptr;
    out[i] = text[i];
  }
  return out + text.size();
}

void ListingLine::AddAny(const ListedValue& value) {
  const bool first = first_;
  first_ = false;
  const std::string_view text = value.cp437 ? Cp437AsUtf8(value.text, lines_.Utf8()) : value.text;
  switch (form_) {
    case ListingForm::kCsv: {
      char* out = lines_.Room(1 + 2 * text.size() + 2);
      if (!first) *out++ = ',';
      lines_.Wrote(WriteCsvField(text, out));
      return;
    }
    case ListingForm::kJson: {
      char* out = lines_.Room(1 + value.json_key.size() + 1 + kMostJsonBytes * text.size() + 2);
      *out++ = first ? '{' : ',';
      out = std::copy(value.json_key.begin(), value.json_key.end(), out);
      *out++ = ':';
      lines_.Wrote(value.json_literal ? std::copy(text.begin(), text.end(), out)
                                      : WriteJsonString(text, out));
      return;
    }
    case ListingForm::kText:
      break;
  }
  if (!value.shown) return;
  const std::size_t padding = value.column_width - std::min(value.column_width, value.characters);
  char* out = lines_.Room(2 + padding + text.size());
  if (!first_shown_) out = std::fill_n(out, 2, ' ');
  first_shown_ = false;
  if (value.right) out = std::fill_n(out, padding, ' ');
  out = std::copy(text.begin(), text.end(), out);
  if (!value.right) out = std::fill_n(out, padding, ' ');
  lines_.Wrote(out);
}

void ListingLine::End() {
  switch (form_) {
    case ListingForm::kCsv:
      lines_.Append("\r\n");
      return;
    case ListingForm::kJson:
      lines_.Append(first_ ? "{}\n" : "}\n");
      return;
    case ListingForm::kText: {
      const std::string_view line = lines_.View().substr(start_);
      const std::size_t last = line.find_last_not_of(' ');
      lines_.CutTo(start_ + (last == std::string_view::npos ? 0 : last + 1));
      lines_.Append("\n");
      return;
    }
  }
}

ContactListing MeasureContactFile(platform::InputFile& file, ListingForm form,
                                  std::size_t records_per_read) {
  ContactListing listing(form);
  if (form != ListingForm::kText) return listing;
  const std::uint64_t whole = contact::WholeRecords(file);
  const std::uint64_t measured = std::min<std::uint64_t>(whole, contact::kMostContacts);
  const platform::Result<bool> read = contact::ReadContactFile(
      file, measured, records_per_read, [&](std::span<const contact::ContactValues> records) {
        for (const contact::ContactValues& record : records) listing.Measure(record);
        return true;
      });
  if (read && measured == whole) listing.LeaveOutEmptyColumns();
  return listing;
}

platform::Result<ListingEnd> ListContactFile(
    platform::InputFile& file, const ContactListing& listing,
    const std::function<bool(std::string_view lines)>& write, std::size_t records_per_read) {
  ListingText lines;
  listing.AppendHeadings(lines);
  // The lines of the records read so far go out even when the next read fails.
  const platform::Result<bool> read =
      contact::ReadContactFile(file, contact::WholeRecords(file), records_per_read,
                               [&](std::span<const contact::ContactValues> records) {
                                 for (const contact::ContactValues& record : records)
                                   listing.AppendRecord(record, lines);
                                 const bool taken = write(lines.View());
                                 lines.CutTo(0);
                                 return taken;
                               });
  if (!read) return read.error();
  return *read ? ListingEnd::kListed : ListingEnd::kRefused;
}

}  // namespace tabvert::cli
