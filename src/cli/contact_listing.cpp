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

// A field's value as text: a number in decimal, text in the characters the screen shows. The
// width is in characters; filled is false for blank text and 0.
struct Value {
  std::string text;
  std::size_t width = 0;
  bool filled = false;
};

Value FieldValue(const contact::ContactValue& value) {
  if (value.is_text) return {Cp437AsUtf8(value.text), value.text.size(), !value.text.empty()};
  std::string text = std::to_string(value.number);
  return {text, text.size(), value.number != 0};
}

void AppendValues(const std::array<Value, contact::kContactFieldCount>& values, ListingForm form,
                  const std::array<std::size_t, contact::kContactFieldCount>& widths,
                  const std::array<bool, contact::kContactFieldCount>& shown,
                  const std::array<std::string, contact::kContactFieldCount>& keys,
                  std::string& lines) {
  AppendListingLine(values.size(), form, lines, [&](std::size_t i) {
    const bool number = !contact::IsTextField(contact::ContactFields()[i]);
    return ListedValue{values[i].text, values[i].width, widths[i], number,
                       keys[i],        number,          shown[i]};
  });
}

// The fields' names, worked out once.
const std::array<std::string, contact::kContactFieldCount>& Names() {
  static const auto names = [] {
    std::array<std::string, contact::kContactFieldCount> all;
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = Name(contact::ContactFields()[i]);
    return all;
  }();
  return names;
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

void ContactListing::AppendHeadings(std::string& lines) const {
  if (form_ == ListingForm::kJson) return;
  std::array<Value, contact::kContactFieldCount> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const contact::ContactField& field = contact::ContactFields()[i];
    const std::string label = form_ == ListingForm::kCsv ? Label(field) : Name(field);
    labels[i] = {label, label.size(), true};
  }
  AppendValues(labels, form_, widths_, shown_, Names(), lines);
}

void ContactListing::AppendRecord(RecordBytes record, std::string& lines) const {
  AppendRecord(contact::ReadContactRecord(record), lines);
}

void ContactListing::AppendRecord(const contact::ContactValues& record, std::string& lines) const {
  AppendValues(RecordValues(record), form_, widths_, shown_, Names(), lines);
}

void AppendCsvField(std::string_view text, std::string& lines) {
  // One pass over the text: find_first_of would search it once for each of the four.
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
    lines += text;
    return;
  }
  lines.push_back('"');
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"')) {
    lines.append(text.substr(0, quote + 1)).push_back('"');
    text.remove_prefix(quote + 1);
  }
  lines.append(text).push_back('"');
}

void AppendListingLine(std::size_t count, ListingForm form, std::string& lines,
                       const std::function<ListedValue(std::size_t)>& value_at) {
  const std::size_t start = lines.size();
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    const ListedValue value = value_at(i);
    switch (form) {
      case ListingForm::kCsv:
        if (i > 0) lines.push_back(',');
        AppendCsvField(value.text, lines);
        continue;
      case ListingForm::kJson:
        lines += i > 0 ? "," : "{";
        lines += JsonString(value.key) + ":";
        lines += value.json_literal ? std::string(value.text) : JsonString(value.text);
        continue;
      case ListingForm::kText:
        break;
    }
    if (!value.shown) continue;
    if (!first) lines += "  ";
    first = false;
    const std::string padding(value.column_width - std::min(value.column_width, value.characters),
                              ' ');
    if (value.right) lines += padding;
    lines += value.text;
    if (!value.right) lines += padding;
  }
  switch (form) {
    case ListingForm::kCsv:
      lines += "\r\n";
      return;
    case ListingForm::kJson:
      lines += count == 0 ? "{}\n" : "}\n";
      return;
    case ListingForm::kText: {
      const std::size_t last = lines.find_last_not_of(' ');
      lines.erase(last == std::string::npos || last < start ? start : last + 1);
      lines += "\n";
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
  std::string lines;
  listing.AppendHeadings(lines);
  // The lines of the records read so far go out even when the next read fails.
  const platform::Result<bool> read =
      contact::ReadContactFile(file, contact::WholeRecords(file), records_per_read,
                               [&](std::span<const contact::ContactValues> records) {
                                 for (const contact::ContactValues& record : records)
                                   listing.AppendRecord(record, lines);
                                 const bool taken = write(lines);
                                 lines.clear();
                                 return taken;
                               });
  if (!read) return read.error();
  return *read ? ListingEnd::kListed : ListingEnd::kRefused;
}

}  // namespace tabvert::cli
