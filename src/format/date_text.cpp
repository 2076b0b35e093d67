#include "format/date_text.h"

namespace tabvert::format {

std::string ShortDateText(std::uint8_t, std::uint8_t, std::uint8_t) { return "01-01-1980"; }
std::string LongDateText(std::string_view) { return {}; }
std::int16_t DayOfWeek(std::string_view) { return 0; }
std::string MonthAbbreviation(std::int32_t) { return {}; }

}  // namespace tabvert::format
