#include "contact/contact_reader.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "format/text.h"

namespace tabvert::contact {

bool IsTextField(const ContactField& field) {
  switch (field.kind) {
    case FieldKind::kInteger16:
    case FieldKind::kInteger32:
      return false;
    case FieldKind::kAppendingText:
    case FieldKind::kReplacingText:
      return true;
  }
  return false;
}

ContactValues ReadContactRecord(std::span<const std::uint8_t, kContactRecordSize> record) {
  ContactValues values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ContactField& field = ContactFields()[i];
    const std::uint8_t* bytes = record.data() + field.offset;
    ContactValue& value = values[i];
    value.is_text = IsTextField(field);
    if (value.is_text) {
      const std::string_view raw(reinterpret_cast<const char*>(bytes), field.width);
      value.text = std::string(format::TrimEnd(raw, " "));
      continue;
    }
    std::uint32_t bits = 0;
    for (std::size_t at = 0; at < field.width; ++at) bits |= std::uint32_t{bytes[at]} << (8 * at);
    value.number = field.width == 2 ? std::int64_t{static_cast<std::int16_t>(bits)}
                                    : std::int64_t{static_cast<std::int32_t>(bits)};
  }
  return values;
}

std::uint64_t WholeRecords(const platform::InputFile& file) {
  return file.Size() / kContactRecordSize;
}

platform::Result<bool> ReadContactFile(
    platform::InputFile& file, std::uint64_t whole, std::size_t records_per_read,
    const std::function<bool(std::span<const ContactValues>)>& take) {
  constexpr std::size_t kSize = kContactRecordSize;
  records_per_read = std::max<std::size_t>(records_per_read, 1);
  const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(records_per_read, whole));
  std::vector<std::uint8_t> buffer(most * kSize);
  std::vector<ContactValues> values;
  values.reserve(most);
  const platform::Error shorter{0, "the file became shorter", {}};

  std::uint64_t first = 0;
  do {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(records_per_read, whole - first));
    const std::span<std::uint8_t> piece(buffer.data(), count * kSize);
    std::size_t read = count;  // whole records of the piece that were read
    std::optional<platform::Error> failure;
    if (count > 0) {
      const platform::Result<std::size_t> got = file.ReadAt(first * kSize, piece);
      if (got && *got != piece.size()) {
        read = *got / kSize;
        failure = shorter;
      } else if (!got) {
        // Read again a record at a time, so that the records before the fault are handed on.
        for (read = 0; read < count; ++read) {
          const platform::Result<std::size_t> one =
              file.ReadAt((first + read) * kSize, piece.subspan(read * kSize, kSize));
          if (!one || *one != kSize) {
            failure = one ? shorter : one.error();
            break;
          }
        }
      }
    }
    values.clear();
    for (std::size_t i = 0; i < read; ++i) {
      values.push_back(ReadContactRecord(piece.subspan(i * kSize).first<kSize>()));
    }
    if (failure) {
      take(values);
      return *failure;
    }
    if (!take(values)) return false;
    first += count;
  } while (first < whole);
  return true;
}

}  // namespace tabvert::contact
