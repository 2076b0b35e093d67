#include "contact/contact_record.h"

#include <algorithm>
#include <span>

#include "format/text.h"

namespace tabvert::contact {
namespace {

constexpr std::int16_t kCategory = 2;
constexpr std::int16_t kUserNumber4 = 21;

void PutInteger(ContactRecord& record, const ContactField& field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.width; ++i) {
    record.bytes[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

const ContactField& FieldNumbered(int number) {
  return ContactFields()[static_cast<std::size_t>(number - 1)];
}

std::span<std::uint8_t> TextOf(ContactRecord& record, const ContactField& field) {
  return std::span<std::uint8_t>(record.bytes).subspan(field.offset, field.width);
}

// The first width bytes of text, padded with blanks to width.
void PutText(std::span<std::uint8_t> cells, std::string_view text) {
  const std::size_t count = std::min(cells.size(), text.size());
  std::copy_n(text.begin(), count, cells.begin());
  std::fill(cells.begin() + static_cast<std::ptrdiff_t>(count), cells.end(), std::uint8_t{' '});
}

void Append(std::span<std::uint8_t> cells, std::string_view value) {
  std::size_t present = cells.size();
  while (present > 0 && (cells[present - 1] == ' ' || cells[present - 1] == 0))
    --present;
  if (present == 0) {
    PutText(cells, value);
    return;
  }
  // The present content stays where it is; the blank and the value follow as far as they fit.
  std::span<std::uint8_t> rest = cells.subspan(present);
  if (rest.empty())
    return;
  rest[0] = ' ';
  PutText(rest.subspan(1), value);
}

std::int32_t InRange(std::int32_t value, std::int32_t highest) {
  return value >= 1 && value <= highest ? value : 0;
}

}  // namespace

const std::array<ContactField, 23>& ContactFields() {
  using enum FieldKind;
  static const std::array<ContactField, 23> fields{{
      {1, 0, 2, kInteger16, ""},
      {2, 2, 2, kInteger16, "Category"},
      {3, 4, 12, kAppendingText, "ID Number"},
      {4, 16, 30, kAppendingText, "Company Name"},
      {5, 46, 20, kAppendingText, "First Name"},
      {6, 66, 20, kAppendingText, "Last Name"},
      {7, 86, 20, kAppendingText, "Title"},
      {8, 106, 25, kAppendingText, "Street1"},
      {9, 131, 25, kAppendingText, "Street2"},
      {10, 156, 30, kAppendingText, "City"},
      {11, 186, 2, kReplacingText, "State"},
      {12, 188, 10, kReplacingText, "Zip Code"},
      // "\?" keeps the question marks from reading as trigraphs.
      {13, 198, 12, kReplacingText, "Phone1 (\?\?\?-\?\?\?-\?\?\?\?)"},
      {14, 210, 12, kReplacingText, "Phone2 (\?\?\?-\?\?\?-\?\?\?\?)"},
      {15, 222, 12, kReplacingText, "Fax No. (\?\?\?-\?\?\?-\?\?\?\?)"},
      {16, 234, 2, kInteger16, "User1 (1 - 9999)"},
      {17, 236, 2, kInteger16, "User2 (1 - 9999)"},
      {18, 238, 2, kInteger16, ""},
      {19, 240, 12, kAppendingText, "LinkID"},
      {20, 252, 2, kInteger16, "User3 (1 - 9999)"},
      {21, 254, 4, kInteger32, "User4 (1 - 999999999)"},
      {22, 258, 2, kInteger16, ""},
      {23, 260, 2, kInteger16, ""},
  }};
  return fields;
}

void ClearContactRecord(ContactRecord& record) {
  for (const ContactField& field : ContactFields()) {
    switch (field.kind) {
      case FieldKind::kInteger16:
      case FieldKind::kInteger32:
        PutInteger(record, field, 0);
        break;
      case FieldKind::kAppendingText:
      case FieldKind::kReplacingText:
        PutText(TextOf(record, field), {});
        break;
    }
  }
}

void SetRecordNumber(ContactRecord& record, std::int16_t number) {
  PutInteger(record, FieldNumbered(1), static_cast<std::uint16_t>(number));
}

StoreResult StoreField(ContactRecord& record, std::string_view value, std::int16_t target,
                       bool last_field, platform::OutputFile& contact_file) {
  // Fields 1 and 18 (and 22, 23, which cannot be chosen) belong to the program, not the table.
  const bool storable = target >= 2 && target <= kUserNumber4 && target != 18;
  if (storable) {
    const ContactField& field = FieldNumbered(target);
    switch (field.kind) {
      case FieldKind::kInteger16: {
        const auto low_bits = static_cast<std::int16_t>(format::ReadWholeNumber(value));
        PutInteger(record, field,
                   static_cast<std::uint16_t>(InRange(low_bits, target == kCategory ? 99 : 9999)));
        break;
      }
      case FieldKind::kInteger32:
        PutInteger(
            record, field,
            static_cast<std::uint32_t>(InRange(format::ReadWholeNumber(value), 999'999'999)));
        break;
      case FieldKind::kAppendingText:
        Append(TextOf(record, field), value);
        break;
      case FieldKind::kReplacingText:
        PutText(TextOf(record, field), value);
        break;
    }
  }
  if (!last_field)
    return StoreResult::kStored;

  for (const int number : {18, 22, 23})
    PutInteger(record, FieldNumbered(number), 0);
  const bool written = contact_file.Write(record.bytes);
  ClearContactRecord(record);
  return written ? StoreResult::kWritten : StoreResult::kWriteFailed;
}

}  // namespace tabvert::contact
