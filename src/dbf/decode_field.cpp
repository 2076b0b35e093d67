#include "dbf/decode_field.h"

namespace tabvert::dbf {

std::string_view DecodeField(std::string_view field, std::uint8_t, std::string&) { return field; }

}  // namespace tabvert::dbf
