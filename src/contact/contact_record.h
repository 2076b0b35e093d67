// The KRV contact record: 262 bytes of numbered fields, the one buffer every record of a
// conversion is built in, and the rules for storing a value by field number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/file_system.h"

namespace tabvert::contact {

inline constexpr std::size_t kContactRecordSize = 262;
inline constexpr std::size_t kContactFieldCount = 23;
// The most records a contact file holds: it numbers them with 16 bits.
inline constexpr std::int32_t kMostContacts = std::numeric_limits<std::int16_t>::max();

struct ContactRecord {
  std::array<std::uint8_t, kContactRecordSize> bytes{};
  // For each field, in record order: how far from its start storing may have changed it since
  // the record was cleared. Beyond that it is still blank, so storing need look no further.
  std::array<std::uint8_t, kContactFieldCount> written{};
};

enum class FieldKind { kInteger16, kInteger32, kAppendingText, kReplacingText };

struct ContactField {
  std::int16_t number;
  std::size_t offset;
  std::size_t width;
  FieldKind kind;
  std::string_view label;  // empty for the fields that are not offered
  // The names, in capitals and separated by blanks, that tables commonly give a field of this
  // kind, in English, German, French and Spanish.
  std::string_view usual_names = {};
};

// Fields 1 to 23 in record order.
const std::array<ContactField, kContactFieldCount>& ContactFields();

// The contact field that a table's field of this name commonly holds (letter case and
// trailing blanks ignored); 0 for a name that is none of the usual ones.
std::int16_t TargetOfUsualName(std::string_view field_name);

// The highest number a value can be given to; every number from 0 to it can be chosen, though
// only the offered fields store what they are given.
std::int16_t HighestTarget();

// Every text field blank, every number 0.
void ClearContactRecord(ContactRecord& record);

// Sets field 1, the record number.
void SetRecordNumber(ContactRecord& record, std::int16_t number);

enum class StoreResult {
  kStored,   // not the last field: the buffer holds the value
  kWritten,  // the last field: the record went to the file and the buffer is clear
};

// What storing could not carry over whole, counted as it happens.
struct StoreLosses {
  // Texts that did not fit whole into the room their field had left, so that their end is lost.
  std::int64_t values_cut = 0;
  // Numbers outside the range of their field (for the 16-bit fields, before the cut to 16
  // bits; beyond 32 bits for any), stored as 0 or as their low bits. A text without digits, or
  // 0, goes over as the 0 it is.
  std::int64_t numbers_out_of_range = 0;
};

// True for the fields a table's value can go to: the offered ones, which have a label.
bool IsStorable(std::int16_t target);

// Stores a trimmed value into the field numbered target (0 and unknown numbers store nothing).
// After the table's last field the record is completed and appended to the contact file; the
// error is the file's, when writing failed (the buffer is clear then too). What the value lost
// on the way is counted in losses.
platform::Result<StoreResult> StoreField(ContactRecord& record, std::string_view value,
                                         std::int16_t target, bool last_field,
                                         platform::OutputFile& contact_file, StoreLosses& losses);
platform::Result<StoreResult> StoreField(ContactRecord& record, std::string_view value,
                                         std::int16_t target, bool last_field,
                                         platform::OutputFile& contact_file);

// StoreField in its parts, for a run that works out once where each value goes: the field a
// target names when a value can go there (none otherwise), a value stored into it, and the
// completed record appended to the contact file and the buffer cleared, whether the write
// succeeded or not. The field is one of ContactFields().
const ContactField* StorableField(std::int16_t target);
void StoreValue(ContactRecord& record, std::string_view value, const ContactField& field,
                StoreLosses& losses);
platform::Result<void> WriteRecord(ContactRecord& record, platform::OutputFile& contact_file);

// Stores a whole number into a number field as StoreValue stores a value that reads as that
// number, for a caller that has the number without a text; a text field stores nothing.
void StoreNumber(ContactRecord& record, std::int32_t number, const ContactField& field,
                 StoreLosses& losses);

}  // namespace tabvert::contact
