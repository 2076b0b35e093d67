#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "format/date_text.h"

namespace tabvert::format {
namespace {

TEST(DateTextTest, HeaderBytesToShortAndLongText) {
  struct Case {
    int year;
    int month;
    int day;
    std::string short_text;
    std::string long_text;
  };
  // The year byte counts from 1900, so 199 is 2099. In the last row 255 is cut to 25 for month and
  // day; no month 25 exists, which leaves "25, 2155".
  const Case cases[] = {
      {93, 3, 3, "03-03-1993", "Wednesday, Mar 3, 1993"},
      {92, 12, 25, "12-25-1992", "Friday, Dec 25, 1992"},
      {80, 1, 1, "01-01-1980", "Tuesday, Jan 1, 1980"},
      {199, 12, 31, "12-31-2099", "Thursday, Dec 31, 2099"},
      {100, 1, 1, "01-01-2000", "Saturday, Jan 1, 2000"},
      {96, 2, 29, "02-29-1996", "Thursday, Feb 29, 1996"},
      {100, 2, 29, "02-29-2000", "Tuesday, Feb 29, 2000"},
      {89, 11, 10, "11-10-1989", "Friday, Nov 10, 1989"},
      // Numbers of three digits keep their first two.
      {123, 123, 255, "12-25-2023", "Monday, Dec 25, 2023"},
      // Dates without a weekday begin with what they have.
      {75, 3, 5, "03-05-1975", "Mar 5, 1975"},
      {79, 12, 31, "12-31-1979", "Dec 31, 1979"},
      {96, 2, 30, "02-30-1996", "Feb 30, 1996"},
      {99, 2, 29, "02-29-1999", "Feb 29, 1999"},
      {93, 3, 0, "03-00-1993", "Mar 0, 1993"},
      {93, 0, 5, "00-05-1993", "5, 1993"},
      {93, 13, 5, "13-05-1993", "5, 1993"},
      {0, 1, 1, "01-01-1900", "Jan 1, 1900"},
      // Years from 2100 are outside the calendar range, never a weekday of a century earlier.
      {200, 1, 1, "01-01-2100", "Jan 1, 2100"},
      {205, 6, 1, "06-01-2105", "Jun 1, 2105"},
      {255, 255, 255, "25-25-2155", "25, 2155"},
  };
  for (const Case& c : cases) {
    const std::string short_text =
        ShortDateText(static_cast<std::uint8_t>(c.year), static_cast<std::uint8_t>(c.month),
                      static_cast<std::uint8_t>(c.day));
    EXPECT_EQ(short_text, c.short_text);
    EXPECT_EQ(LongDateText(short_text), c.long_text) << short_text;
  }
}

TEST(DateTextTest, DayOfWeekReadsTwoDigitGroups) {
  struct Case {
    std::string text;
    int weekday;
  };
  // Sunday is 1, so Wednesday, 03-03-1993, gives 4, and 0 means no weekday. Real dates outside
  // 1980 to 2099 also give 0. Separators may differ or be missing, but each group needs its two
  // digits, and text after the year is ignored.
  const Case cases[] = {
      {"03-03-1993", 4},  {"03/03/1993", 4}, {"03031993", 4},
      {"01-01-1980", 3},  {"12-31-2099", 5}, {"12-31-1979", 0},
      {"01-01-2100", 0},  {"02-29-2000", 3}, {"02-29-2100", 0},
      {"02-29-1999", 0},  {"00-10-1990", 0}, {"04-31-1990", 0},
      {"0303199", 0},     {"03-03", 0},      {"", 0},
      {"ab-03-1993", 0},  {"03-03-18xx", 0}, {"3-3-1993", 0},
      {"03-03-1993x", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(DayOfWeek(c.text), c.weekday) << c.text;
}

TEST(DateTextTest, DaysInMonthKeepsTheGregorianLeapYears) {
  struct Case {
    int year;
    int month;
    int days;
  };
  for (const Case& c :
       {Case{2023, 2, 28}, Case{2024, 2, 29}, Case{1900, 2, 28}, Case{2000, 2, 29},
        Case{2100, 2, 28}, Case{2024, 1, 31}, Case{2024, 4, 30}, Case{2023, 12, 31}}) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

TEST(DateTextTest, MonthAbbreviation) {
  EXPECT_EQ(MonthAbbreviation(1), "Jan");
  EXPECT_EQ(MonthAbbreviation(6), "Jun");
  EXPECT_EQ(MonthAbbreviation(12), "Dec");
  // The smallest value matters because subtracting 1 from it to reach a table index would
  // overflow; the range has to be checked first.
  for (const std::int32_t month : {0, 13, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(MonthAbbreviation(month), "") << month;
  }
}

TEST(DateTextTest, LongTextOfShortOrOddTexts) {
  EXPECT_EQ(LongDateText(""), ", ");
  // The year is the last four characters whatever they are, here "3-93".
  EXPECT_EQ(LongDateText("03-03-93"), "Mar 3, 3-93");
}

}  // namespace
}  // namespace tabvert::format
