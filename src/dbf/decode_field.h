// Record decoding: one field's bytes, cut from a record, turned into the text stored in the
// contact record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvert::dbf {

// The decoded text of a field of this type letter. The result views either field itself or
// buffer, which the caller reuses from field to field so that decoding allocates nothing.
std::string_view DecodeField(std::string_view field, std::uint8_t type, std::string& buffer);

}  // namespace tabvert::dbf
