// The field map: for every dBASE field, the number of the contact-record field it fills.
#pragma once

#include <cstdint>
#include <vector>

namespace tabvert::contact {

// Indexed from 1 to FieldCount (element 0 is unused); 0 means not mapped.
using FieldMap = std::vector<std::int16_t>;

}  // namespace tabvert::contact
