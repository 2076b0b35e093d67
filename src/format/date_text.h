// The modification date of a table as "MM-DD-YYYY" and as "Wednesday, Mar 3, 1993".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvert::format {

std::string ShortDateText(std::uint8_t year, std::uint8_t month, std::uint8_t day);
// "Wednesday, Mar 3, 1993"; a date without a weekday begins with its month: "Mar 5, 1975".
std::string LongDateText(std::string_view short_date);
// 1 for Sunday to 7 for Saturday, 0 when the text is no date from 1980 to 2099.
std::int16_t DayOfWeek(std::string_view date_text);
// The days of a month (1 to 12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);
// Three letters for 1 to 12, else empty.
std::string MonthAbbreviation(std::int32_t month);

}  // namespace tabvert::format
