#include "contact/contact_record.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "format/text.h"

namespace tabvert::contact {
namespace {

using enum FieldKind;
constexpr std::array<ContactField, kContactFieldCount> kContactFields{{
    {1, 0, 2, kInteger16, ""},
    {2, 2, 2, kInteger16, "Category"},
    {3, 4, 12, kAppendingText, "ID Number",
     "ID IDNUMBER ID_NUMBER IDNO CUSTNO CUSTOMERID KUNDENNR KDNR NUMERO"},
    {4, 16, 30, kAppendingText, "Company Name",
     "COMPANY COMPANYNAM COMPANY_NA FIRM FIRMA FIRMENNAME ENTREPRISE SOCIETE EMPRESA COMPANIA "
     "ORGANIZATI"},
    {5, 46, 20, kAppendingText, "First Name",
     "FIRSTNAME FNAME FIRST_NAME FIRST GIVENNAME FORENAME VORNAME PRENOM NOMBRE"},
    {6, 66, 20, kAppendingText, "Last Name",
     "LASTNAME LNAME LAST_NAME LAST SURNAME FAMILYNAME NACHNAME FAMILIENNA NOM APELLIDO APELLIDOS"},
    {7, 86, 20, kAppendingText, "Title",
     "TITLE JOBTITLE JOB_TITLE POSITION TITEL TITRE FONCTION CARGO PUESTO"},
    {8, 106, 25, kAppendingText, "Street1",
     "ADDRESS ADDRESS1 ADDR ADDR1 STREET STREET1 STRASSE ADRESSE ADRESSE1 RUE DIRECCION CALLE "
     "DOMICILIO"},
    {9, 131, 25, kAppendingText, "Street2", "ADDRESS2 ADDR2 STREET2 ADRESSE2 DIRECCION2"},
    {10, 156, 30, kAppendingText, "City",
     "CITY TOWN ORT STADT WOHNORT VILLE CIUDAD LOCALIDAD POBLACION"},
    {11, 186, 2, kReplacingText, "State", "STATE PROVINCE REGION BUNDESLAND PROVINCIA"},
    {12, 188, 10, kReplacingText, "Zip Code",
     "ZIP ZIPCODE ZIP_CODE POSTCODE POSTALCODE POSTAL_COD PLZ CODEPOSTAL CODE_POSTA CP CODPOSTAL"},
    // "\?" keeps the question marks from reading as trigraphs.
    {13, 198, 12, kReplacingText, "Phone1 (\?\?\?-\?\?\?-\?\?\?\?)",
     "PHONE PHONE1 TEL TEL1 TELEPHONE TELEPHONE1 TELEFON TELEFON1 TELEFONO"},
    {14, 210, 12, kReplacingText, "Phone2 (\?\?\?-\?\?\?-\?\?\?\?)",
     "PHONE2 TEL2 MOBILE CELL CELLPHONE HANDY MOBIL PORTABLE MOVIL CELULAR TELEFON2"},
    {15, 222, 12, kReplacingText, "Fax No. (\?\?\?-\?\?\?-\?\?\?\?)",
     "FAX FAXNO FAX_NO FAXNUMBER TELEFAX TELECOPIE"},
    {16, 234, 2, kInteger16, "User1 (1 - 9999)"},
    {17, 236, 2, kInteger16, "User2 (1 - 9999)"},
    {18, 238, 2, kInteger16, ""},
    {19, 240, 12, kAppendingText, "LinkID"},
    {20, 252, 2, kInteger16, "User3 (1 - 9999)"},
    {21, 254, 4, kInteger32, "User4 (1 - 999999999)"},
    {22, 258, 2, kInteger16, ""},
    {23, 260, 2, kInteger16, ""},
}};

// The cleared record, worked out once.
constexpr std::array<std::uint8_t, kContactRecordSize> BlankRecord() {
  std::array<std::uint8_t, kContactRecordSize> bytes{};
  for (const ContactField& field : kContactFields) {
    switch (field.kind) {
      case kInteger16:
      case kInteger32:
        break;
      case kAppendingText:
      case kReplacingText:
        for (std::size_t i = 0; i < field.width; ++i) bytes[field.offset + i] = ' ';
        break;
    }
  }
  return bytes;
}
constexpr std::array<std::uint8_t, kContactRecordSize> kBlankRecord = BlankRecord();

constexpr std::int16_t kCategory = 2;

constexpr std::size_t WidestText() {
  std::size_t widest = 0;
  for (const ContactField& field : kContactFields) {
    if (field.kind == kAppendingText || field.kind == kReplacingText)
      widest = std::max(widest, field.width);
  }
  return widest;
}
constexpr std::size_t kWidestText = WidestText();

// The offered fields are the ones with a label; the last of them is the highest a value can go to.
constexpr std::int16_t LastOffered() {
  std::int16_t last = 0;
  for (const ContactField& field : kContactFields) {
    if (!field.label.empty()) last = field.number;
  }
  return last;
}
constexpr std::int16_t kHighestTarget = LastOffered();

void PutInteger(ContactRecord& record, const ContactField& field, std::uint32_t value) {
  // Little-endian, in the field's two or four bytes.
  std::uint8_t* const at = record.bytes.data() + field.offset;
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  if (field.width == 4) {
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
  }
}

// A field of the program's own, written as 0 whatever the buffer holds; its place is known
// when the program is built.
template <std::size_t kNumber>
void PutZero(ContactRecord& record) {
  constexpr ContactField kField = kContactFields[kNumber - 1];
  std::fill_n(record.bytes.begin() + kField.offset, kField.width, std::uint8_t{0});
}

const ContactField& FieldNumbered(int number) {
  return kContactFields[static_cast<std::size_t>(number - 1)];
}

// Copies count bytes, no more than a text field's widest, without a call: most values are
// short, and a call would cost more than the copy. Two copies that may overlap cover any count
// between a size and twice it.
void CopyShort(std::uint8_t* to, const char* from, std::size_t count) {
  static_assert(kWidestText <= 32);
  const auto copy = [&]<std::size_t kSize>(std::integral_constant<std::size_t, kSize>) {
    std::memcpy(to, from, kSize);
    std::memcpy(to + count - kSize, from + count - kSize, kSize);
  };
  if (count >= 16) {
    copy(std::integral_constant<std::size_t, 16>());
  } else if (count >= 8) {
    copy(std::integral_constant<std::size_t, 8>());
  } else if (count >= 4) {
    copy(std::integral_constant<std::size_t, 4>());
  } else if (count != 0) {
    to[0] = static_cast<std::uint8_t>(from[0]);
    to[count / 2] = static_cast<std::uint8_t>(from[count / 2]);
    to[count - 1] = static_cast<std::uint8_t>(from[count - 1]);
  }
}

std::span<std::uint8_t> TextOf(ContactRecord& record, const ContactField& field) {
  return std::span<std::uint8_t>(record.bytes).subspan(field.offset, field.width);
}

// Writes text into the cells from position `from` on, as far as it fits, and blanks what an
// earlier value left behind it; written is how far the cells held anything but blanks, and
// the result how far they do now.
std::size_t PutText(std::span<std::uint8_t> cells, std::size_t from, std::string_view text,
                    std::size_t written) {
  const std::size_t end = from + std::min(cells.size() - from, text.size());
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), end - from, cells.data() + from);
  if (written > end) {
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(end),
              cells.begin() + static_cast<std::ptrdiff_t>(written), std::uint8_t{' '});
  }
  return end;
}

// The length of the content without its trailing blanks and NULs; its leading blanks stay.
std::size_t PresentLength(std::span<const std::uint8_t> cells) {
  const std::string_view content(reinterpret_cast<const char*>(cells.data()), cells.size());
  const std::string_view trimmed = format::TrimBlanks(content);
  return trimmed.empty()
             ? 0
             : static_cast<std::size_t>(trimmed.data() - content.data()) + trimmed.size();
}

// True when the value does not fit whole into the cells from position from on.
bool IsCut(std::span<const std::uint8_t> cells, std::size_t from, std::string_view value) {
  return value.size() > cells.size() - from;
}

std::size_t Append(std::span<std::uint8_t> cells, std::string_view value, std::size_t written,
                   StoreLosses& losses) {
  // Content can only be where something was written.
  const std::size_t present = written == 0 ? 0 : PresentLength(cells.first(written));
  if (present == 0) {
    if (IsCut(cells, 0, value)) ++losses.values_cut;
    return PutText(cells, 0, value, written);
  }
  // The present content stays where it is; the blank and the value follow as far as they fit.
  if (present == cells.size()) {
    if (!value.empty()) ++losses.values_cut;
    return written;
  }
  cells[present] = ' ';
  if (IsCut(cells, present + 1, value)) ++losses.values_cut;
  return PutText(cells, present + 1, value, written);
}

std::int32_t InRange(std::int32_t value, std::int32_t highest) {
  return value >= 1 && value <= highest ? value : 0;
}

// A whole number into a number field: as its low 16 bits into a 16-bit one, and 0 for what
// lies outside the field's range; wrapped says that the value's number lay beyond 32 bits.
inline void StoreWholeNumber(ContactRecord& record, std::int32_t number, bool wrapped,
                             const ContactField& field, StoreLosses& losses) {
  std::int32_t stored = 0;
  if (field.kind == kInteger16) {
    const auto low_bits = static_cast<std::int16_t>(number);
    stored = InRange(low_bits, field.number == kCategory ? 99 : 9999);
    PutInteger(record, field, static_cast<std::uint16_t>(stored));
  } else {
    stored = InRange(number, 999'999'999);
    PutInteger(record, field, static_cast<std::uint32_t>(stored));
  }
  if (wrapped || stored != number) ++losses.numbers_out_of_range;
}

void StoreValueInto(ContactRecord& record, std::string_view value, const ContactField& field,
                    StoreLosses& losses) {
  if (field.kind == kInteger16 || field.kind == kInteger32) {
    const format::WholeNumber number = format::ReadWholeNumberWithWrap(value);
    StoreWholeNumber(record, number.value, number.wrapped, field, losses);
    return;
  }
  std::uint8_t& written = record.written[static_cast<std::size_t>(field.number - 1)];
  if (written == 0) [[likely]] {
    // The usual case: the field is still blank, and either kind puts the value at its start,
    // as far as it fits.
    const std::size_t count = std::min(value.size(), field.width);
    losses.values_cut += count < value.size() ? 1 : 0;
    CopyShort(record.bytes.data() + field.offset, value.data(), count);
    written = static_cast<std::uint8_t>(count);
    return;
  }
  const std::span<std::uint8_t> cells = TextOf(record, field);
  if (field.kind == kAppendingText) {
    written = static_cast<std::uint8_t>(Append(cells, value, written, losses));
  } else {
    if (IsCut(cells, 0, value)) ++losses.values_cut;
    written = static_cast<std::uint8_t>(PutText(cells, 0, value, written));
  }
}

}  // namespace

const std::array<ContactField, kContactFieldCount>& ContactFields() {
  return kContactFields;
}

std::int16_t HighestTarget() {
  return kHighestTarget;
}

void ClearContactRecord(ContactRecord& record) {
  record.bytes = kBlankRecord;
  record.written = {};
}

bool IsStorable(std::int16_t target) {
  // The fields without a label belong to the program, not the table.
  return target >= 1 && target <= kHighestTarget && !FieldNumbered(target).label.empty();
}

void SetRecordNumber(ContactRecord& record, std::int16_t number) {
  PutInteger(record, FieldNumbered(1), static_cast<std::uint16_t>(number));
}

std::int16_t TargetOfUsualName(std::string_view field_name) {
  const std::string name = format::AsciiUppercase(format::TrimBlanks(field_name));
  if (name.empty()) return 0;
  for (const ContactField& field : kContactFields) {
    for (std::string_view names = field.usual_names; !names.empty();) {
      const std::size_t blank = names.find(' ');
      if (names.substr(0, blank) == name) return field.number;
      names.remove_prefix(blank == std::string_view::npos ? names.size() : blank + 1);
    }
  }
  return 0;
}

const ContactField* StorableField(std::int16_t target) {
  return IsStorable(target) ? &FieldNumbered(target) : nullptr;
}

void StoreValue(ContactRecord& record, std::string_view value, const ContactField& field,
                StoreLosses& losses) {
  StoreValueInto(record, value, field, losses);
}

void StoreNumber(ContactRecord& record, std::int32_t number, const ContactField& field,
                 StoreLosses& losses) {
  if (field.kind == kInteger16 || field.kind == kInteger32) {
    StoreWholeNumber(record, number, false, field, losses);
  }
}

platform::Result<void> WriteRecord(ContactRecord& record, platform::OutputFile& contact_file) {
  PutZero<18>(record);
  PutZero<22>(record);
  PutZero<23>(record);
  platform::Result<void> written = contact_file.Write(record.bytes);
  ClearContactRecord(record);
  return written;
}

platform::Result<StoreResult> StoreField(ContactRecord& record, std::string_view value,
                                         std::int16_t target, bool last_field,
                                         platform::OutputFile& contact_file, StoreLosses& losses) {
  if (const ContactField* field = StorableField(target))
    StoreValueInto(record, value, *field, losses);
  if (!last_field) return StoreResult::kStored;
  if (const platform::Result<void> written = WriteRecord(record, contact_file); !written) {
    return written.error();
  }
  return StoreResult::kWritten;
}

platform::Result<StoreResult> StoreField(ContactRecord& record, std::string_view value,
                                         std::int16_t target, bool last_field,
                                         platform::OutputFile& contact_file) {
  StoreLosses losses;
  return StoreField(record, value, target, last_field, contact_file, losses);
}

}  // namespace tabvert::contact
