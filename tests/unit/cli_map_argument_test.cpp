// A map file of many lines, read and fitted to a table of many fields: every name finds its
// field, and a name given twice is told by its line however far apart the two are.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/map_argument.h"
#include "dbf/dbf_table.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"

namespace tabvert::cli {
namespace {

constexpr int kFields = 300;
constexpr int kCommentsAField = 100;  // some 30,000 lines in all

std::int16_t TargetOf(int field) {
  return static_cast<std::int16_t>(field % 22);
}

// F1 to F300, each named in lower case after many comment and blank lines.
std::string ManyLines() {
  std::string contents;
  for (int field = 1; field <= kFields; ++field) {
    for (int i = 0; i < kCommentsAField; ++i) contents += i % 2 == 0 ? "# a comment\n" : "\n";
    contents += "f" + std::to_string(field) + " = " + std::to_string(TargetOf(field)) + "\n";
  }
  return contents;
}

TEST(MapFileTest, ManyLinesAreReadInFullAndFitTheirFields) {
  testing::DbfBuilder builder;
  builder.CharacterFields(kFields, 1);
  dbf::Table table;
  table.file = std::make_unique<testing::MemoryInputFile>(builder.Bytes());
  ASSERT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
  ASSERT_EQ(table.FieldCount, kFields);

  const ParsedMap parsed = ParseMapLines(ManyLines(), "m.map");
  ASSERT_TRUE(parsed) << parsed.error().reason;
  const platform::Result<contact::FieldMap> fitted = FitMap(*parsed, table);
  ASSERT_TRUE(fitted) << fitted.error().reason;
  ASSERT_EQ(fitted->size(), static_cast<std::size_t>(kFields) + 1);
  for (int field = 1; field <= kFields; ++field) {
    EXPECT_EQ((*fitted)[static_cast<std::size_t>(field)], TargetOf(field)) << "F" << field;
  }

  // The first name again, in other capitals, on the very last line.
  const std::string twice = ManyLines() + "F1=3\n";
  const int last_line = kFields * (kCommentsAField + 1) + 1;
  const ParsedMap refused = ParseMapLines(twice, "m.map");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason,
            "m.map, line " + std::to_string(last_line) + ": the field 'F1' is named twice");
}

// The usual names propose their KRV field, each KRV field to the first table field that has
// one of its names; an unedited template converts what it proposed.
TEST(MapTemplateTest, ProposesTheKrvFieldOfTheUsualNames) {
  testing::DbfBuilder builder;
  builder.Field("FIRSTNAME", 'C', 15)
      .Field("surname", 'C', 15)
      .Field("FNAME", 'C', 5)
      .Field("Firma", 'C', 20)
      .Field("PLZ", 'C', 5)
      .Field("EMAIL", 'C', 30)
      .Field("AMOUNT", 'N', 8)
      .Field("TELEFONO", 'C', 12);
  dbf::Table table;
  table.file = std::make_unique<testing::MemoryInputFile>(builder.Bytes());
  ASSERT_EQ(dbf::ReadHeader(table), dbf::HeaderCheck::kAccepted);
  const std::string text = MapTemplate(table, "T.DBF");
  for (const char* line :
       {"FIRSTNAME=5  # CHARACTER 15; First Name (by its name)\n",
        "surname=6    # CHARACTER 15; Last Name (by its name)\n", "FNAME=0      # CHARACTER 5\n",
        "Firma=4      # CHARACTER 20; Company Name (by its name)\n",
        "PLZ=12       # CHARACTER 5; Zip Code (by its name)\n", "EMAIL=0      # CHARACTER 30\n",
        "AMOUNT=0     # NUMERIC 8\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
  const ParsedMap parsed = ParseMapLines(text, "t.map");
  ASSERT_TRUE(parsed) << parsed.error().reason;
  const platform::Result<contact::FieldMap> fitted = FitMap(*parsed, table);
  ASSERT_TRUE(fitted) << fitted.error().reason;
  EXPECT_EQ(*fitted, (contact::FieldMap{0, 5, 6, 0, 4, 12, 0, 0, 13}));
}

}  // namespace
}  // namespace tabvert::cli
