#include <gtest/gtest.h>

#include "contact/conversion_report.h"

namespace tabvert::contact {
namespace {

TEST(ShortTableNoteTest, CountsWithTheRightNounAndSaysNothingForAWholeTable) {
  struct Case {
    std::int32_t announced;
    std::int32_t held;
    const char* note;
  };
  // The noun follows the announced count, not the held one, so 40,000 announced and 1 held still
  // reads "records"; equal counts give an empty note.
  for (const Case& c :
       {Case{1, 0, "The header announced 1 record; the file held 0."},
        Case{5, 2, "The header announced 5 records; the file held 2."},
        Case{40'000, 1, "The header announced 40,000 records; the file held 1."}, Case{3, 3, ""}}) {
    Conversion conversion;
    conversion.records_announced = c.announced;
    conversion.records_held = c.held;
    EXPECT_EQ(ShortTableNote(conversion), c.note) << c.announced << " announced";
  }
}

TEST(LeftOverNoteTest, CountsTheBytesOfARecordCutShort) {
  struct Case {
    std::int64_t bytes;
    const char* note;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "1 byte after the last whole record was left out"},
                        Case{1'234, "1,234 bytes after the last whole record were left out"}}) {
    EXPECT_EQ(LeftOverNote(c.bytes), c.note) << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace tabvert::contact
