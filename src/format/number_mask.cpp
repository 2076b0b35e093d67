#include "format/number_mask.h"

namespace tabvert::format {

std::string NumberToText(std::int32_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value);
}

std::string NumberToText(double value) { return NumberToText(static_cast<std::int32_t>(value)); }

std::string FormatNumber(std::string_view number_text, std::string_view mask) {
  std::string digits(number_text.size() > 0 && number_text[0] == ' ' ? number_text.substr(1)
                                                                      : number_text);
  if (digits.size() >= mask.size()) return digits.substr(digits.size() - mask.size());
  return std::string(mask.size() - digits.size(), ' ') + digits;
}

}  // namespace tabvert::format
