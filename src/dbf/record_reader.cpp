#include "dbf/record_reader.h"

#include <algorithm>
#include <utility>

#include "dbf/memo_file.h"
#include "format/text.h"

namespace tabvert::dbf {
namespace {

// Where a bit of the null flags lies in a record of this length: no bit when the field has
// none, or when it lies past the record.
FlagBit PlaceBit(const Table& table, std::int16_t bit, std::size_t record_length) {
  if (bit < 0) return {};
  const std::size_t byte = table.null_flags_offset + static_cast<std::size_t>(bit) / 8;
  if (byte >= record_length) return {};
  return {byte, static_cast<std::uint8_t>(1U << (static_cast<unsigned>(bit) % 8))};
}

Reading ReadingOf(const PlannedField& field, Wanted wanted) {
  const bool plain = field.null.mask == 0 && field.varlength.mask == 0;
  if (field.kind->decoder == Decoder::kBytes && !field.memo && plain) {
    return field.recoded ? Reading::kRecodedText : Reading::kAsStored;
  }
  if (field.kind->decoder == Decoder::kDecimal && wanted == Wanted::kNumber) {
    return Reading::kWholeNumber;
  }
  return Reading::kDecoded;
}

}  // namespace

std::vector<PlannedField> PlanFields(const Table& table, std::span<const Wanted> wanted,
                                     bool recoding) {
  const std::size_t record_length = table.header.record_length;
  std::vector<PlannedField> fields;
  std::size_t position = 1;  // after the deletion flag
  for (int f = 1; f <= table.FieldCount; ++f) {
    const DbfFieldDescriptor& descriptor = table.FieldDescriptors[static_cast<std::size_t>(f)];
    const auto index = static_cast<std::size_t>(f);
    const Wanted want = index < wanted.size() ? wanted[index] : Wanted::kNot;
    PlannedField field;
    field.number = f;
    field.offset = std::min(position, record_length);
    field.length = std::min<std::size_t>(descriptor.length, record_length - field.offset);
    field.type = descriptor.type;
    field.kind = &TypeOf(descriptor.type, table.dialect);
    field.null = PlaceBit(table, descriptor.null_bit, record_length);
    field.varlength = PlaceBit(table, descriptor.varlength_bit, record_length);
    // A memo of bytes holds no text.
    const bool bytes = (descriptor.flags & kBinaryField) != 0;
    field.memo = field.kind->memo && !bytes;
    field.recoded = recoding && field.kind->text && !(field.kind->memo && bytes);
    field.reading = ReadingOf(field, want);
    if (want != Wanted::kNot) fields.push_back(field);
    position += descriptor.length;
  }
  return fields;
}

RecordReader::RecordReader(const Table& table, std::span<const Wanted> wanted,
                           std::optional<platform::TextRecoder> recoder)
    : table_(table),
      dialect_(table.dialect),
      recoder_(std::move(recoder)),
      fields_(PlanFields(table, wanted, recoder_.has_value())),
      buffers_(fields_.size()) {}

void RecordReader::TakeNoMoreThan(std::size_t i, std::size_t bytes) {
  PlannedField& field = fields_[i];
  if (!field.recoded) field.memo_limit = std::min(bytes, kMemoValueLimit);
}

platform::Result<std::string_view> RecordReader::MemoText(std::string_view field, std::size_t limit,
                                                          std::string& text) {
  // Without its memo file a table's memo values are empty; that the file is missing is told
  // once, not for each value.
  if (!table_.memo_file) return std::string_view();
  const std::optional<std::uint32_t> block = MemoBlockNumber(field, table_.dialect);
  if (!block) {
    ++losses_.memo_values_lost;
    return std::string_view();
  }
  TABVERT_TRY(const MemoFile::Outcome outcome, table_.memo_file->Read(*block, text, limit));
  if (outcome == MemoFile::Outcome::kDamaged) ++losses_.memo_values_lost;
  return std::string_view(text);
}

std::string_view RecordReader::Recoded(std::string_view text, std::string& recoded) {
  recoded.clear();
  losses_.characters_replaced += static_cast<std::int64_t>(recoder_->Recode(text, recoded));
  return recoded;
}

}  // namespace tabvert::dbf
