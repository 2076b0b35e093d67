// The contact file read back: each whole record as its fields' values, in the order of
// ContactFields(). The writer's counterpart, for whatever shows a contact file's records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "contact/contact_record.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace tabvert::contact {

// One field's value as the record holds it: a number field's signed little-endian number, or a
// text field's bytes (code page 437) without their trailing blanks.
struct ContactValue {
  bool is_text = false;
  std::string text;
  std::int64_t number = 0;
};

// A record's values, field 1 (the record number) first.
using ContactValues = std::array<ContactValue, kContactFieldCount>;

ContactValues ReadContactRecord(std::span<const std::uint8_t, kContactRecordSize> record);

// True for the fields that hold text, false for the numbers.
bool IsTextField(const ContactField& field);

// Records read at a time: as many as fit in 64 KiB.
inline constexpr std::size_t kContactsPerRead = 65536 / kContactRecordSize;

// The whole records the file holds: a piece of one at its end is none.
std::uint64_t WholeRecords(const platform::InputFile& file);

// Reads the file's first `records` whole records in pieces of up to records_per_read and hands
// each piece's values to take, in order, until take returns false; no records are one empty
// piece. When a read fails, the records before the one that cannot be read are handed on
// first, then the error is given: the file's, or "the file became shorter" when it held less
// than its size. True when every piece was taken.
platform::Result<bool> ReadContactFile(
    platform::InputFile& file, std::uint64_t records, std::size_t records_per_read,
    const std::function<bool(std::span<const ContactValues>)>& take);

}  // namespace tabvert::contact
