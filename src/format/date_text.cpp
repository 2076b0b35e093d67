#include "format/date_text.h"

#include <array>
#include <charconv>

#include "format/text.h"

namespace tabvert::format {
namespace {

constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::array<std::string_view, 8> kWeekdayStems = {"",       "Sun",   "Mon", "Tues",
                                                           "Wednes", "Thurs", "Fri", "Satur"};

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

// Month and day: at most the first two digits of the number, with a leading zero below 10.
std::string TwoDigits(std::uint8_t value) {
  char text[4];
  const auto result = std::to_chars(text, text + sizeof text, value);
  const std::string_view digits(text, static_cast<std::size_t>(result.ptr - text));
  if (digits.size() == 1) return std::string("0").append(digits);
  return std::string(digits.substr(0, 2));
}

// The next two-digit group of a date text after any "-" or "/"; -1 when there is none.
int ReadGroup(std::string_view text, std::size_t& position) {
  while (position < text.size() && (text[position] == '-' || text[position] == '/')) {
    ++position;
  }
  if (position + 2 > text.size()) return -1;
  const char tens = text[position];
  const char units = text[position + 1];
  if (!IsAsciiDigit(tens) || !IsAsciiDigit(units)) return -1;
  position += 2;
  return (tens - '0') * 10 + (units - '0');
}

// 0 for Sunday; the Gregorian calendar, counted from March so that leap days fall last.
int Weekday(int year, int month, int day) {
  constexpr std::array<int, 12> kMonthOffsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 +
          kMonthOffsets[static_cast<std::size_t>(month - 1)] + day) %
         7;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::string ShortDateText(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  std::string text = TwoDigits(month);
  text += '-';
  text += TwoDigits(day);
  text += '-';
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, 1900 + year);
  text.append(digits, result.ptr);
  return text;
}

std::int16_t DayOfWeek(std::string_view date_text) {
  if (date_text.size() < 6) return 0;
  std::size_t position = 0;
  const int month = ReadGroup(date_text, position);
  const int day = ReadGroup(date_text, position);
  const int century = ReadGroup(date_text, position);
  const int year_digits = ReadGroup(date_text, position);
  if (month < 0 || day < 0 || year_digits < 0) return 0;
  // Only the centuries of the supported years; 21 is not read as 20, which would give the
  // weekday of the year a century earlier.
  if (century != 19 && century != 20) return 0;
  const int year = century * 100 + year_digits;
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return 0;
  }
  return static_cast<std::int16_t>(Weekday(year, month, day) + 1);
}

std::string MonthAbbreviation(std::int32_t month) {
  if (month < 1 || month > 12) return {};
  return std::string(kMonthNames.substr(static_cast<std::size_t>(month - 1) * 3, 3));
}

std::string LongDateText(std::string_view short_date) {
  const auto characters = [short_date](std::size_t first, std::size_t count) {
    return first < short_date.size() ? short_date.substr(first, count) : std::string_view();
  };
  const std::string_view day_digits = characters(3, 2);
  const std::string_view day = ReadWholeNumber(day_digits) < 10 ? characters(4, 1) : day_digits;
  const std::string month = MonthAbbreviation(ReadWholeNumber(characters(0, 2)));
  const std::string_view year =
      short_date.size() > 4 ? short_date.substr(short_date.size() - 4) : short_date;

  // A date without a weekday (out of range, or no calendar date) starts with what it has
  // instead of a stem-less "day, ".
  std::string text;
  const std::int16_t weekday = DayOfWeek(short_date);
  if (weekday != 0) {
    text.append(kWeekdayStems[static_cast<std::size_t>(weekday)]).append("day, ");
  }
  if (!month.empty()) text.append(month).append(" ");
  text.append(day).append(", ").append(year);
  return text;
}

}  // namespace tabvert::format
