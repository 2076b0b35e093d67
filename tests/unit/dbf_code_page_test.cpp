// What a table declares its text in, and what its text is then recoded from.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "dbf/code_page.h"
#include "platform/posix_file_system.h"
#include "support/temporary_directory.h"

namespace tabvert::dbf {
namespace {

// Only the first line counts: blanks and tabs around the name are skipped, but a line end before
// it leaves nothing. Letter case and the hyphen of utf8 don't matter, and a bare number gets a CP
// prefix, so " 1252\n" gives CP1252. 65001 and 28592 are exceptions and come back as UTF-8 and
// ISO-8859-2.
TEST(CodePageTest, CpgTextsNameTheirCodePage) {
  const struct {
    const char* text;
    std::optional<std::string> code_page;
  } cases[] = {
      {"UTF-8", "UTF-8"},
      {"utf8\r\n", "UTF-8"},
      {"65001", "UTF-8"},
      {"1252", "CP1252"},
      {" 1252\n", "CP1252"},
      {"\t1250 \n", "CP1250"},
      {"ISO-8859-1", "ISO-8859-1"},
      {"28592", "ISO-8859-2"},
      {"cp1250", "CP1250"},
      {"GBK\n", "GBK"},
      {"437", "CP437"},
      {"", std::nullopt},
      {" \r\n", std::nullopt},
      {"\nUTF-8", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CodePageOfCpgText(c.text), c.code_page);
  }
}

// Several bytes can share a code page: 0x03 and 0x57 both give CP1252, 0x26 and 0x65 both CP866. A
// byte without one, such as 0x00, gives no value rather than a default page.
TEST(CodePageTest, LanguageDriversNameTheirCodePage) {
  const struct {
    std::uint8_t driver;
    std::optional<std::string> code_page;
  } cases[] = {
      {0x01, "CP437"},  {0x02, "CP850"},      {0x03, "CP1252"},     {0x57, "CP1252"},
      {0x64, "CP852"},  {0x65, "CP866"},      {0x4D, "CP936"},      {0x7A, "CP936"},
      {0xC8, "CP1250"}, {0xC9, "CP1251"},     {0xCB, "CP1253"},     {0x26, "CP866"},
      {0x13, "CP932"},  {0x00, std::nullopt}, {0xFF, std::nullopt},
  };
  for (const auto& c : cases) {
    // As an integer, because a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.driver));
    EXPECT_EQ(CodePageOfDriver(c.driver), c.code_page);
  }
}

// The override replaces the declared page before the DOS rule applies: CP1252 with IBM850 keeps
// the bytes, while CP437 with CP1250 is recoded from CP1250.
TEST(CodePageTest, DosCodePagesAndNoneKeepTheBytesAndTheOthersAreRecoded) {
  const DeclaredCodePage none;
  const struct {
    DeclaredCodePage declared;
    // No value means that --encoding was not given, so the declared page decides.
    std::optional<std::string> encoding;
    // Empty means that the bytes are kept as they are.
    std::string recoded_from;
  } cases[] = {
      {none, std::nullopt, ""},
      {{"CP437", DeclaredCodePage::Source::kDriverByte}, std::nullopt, ""},
      {{"CP850", DeclaredCodePage::Source::kDriverByte}, std::nullopt, ""},
      {{"CP852", DeclaredCodePage::Source::kCpgFile}, std::nullopt, ""},
      {{"CP866", DeclaredCodePage::Source::kDriverByte}, std::nullopt, ""},
      {{"CP1252", DeclaredCodePage::Source::kDriverByte}, std::nullopt, "CP1252"},
      {{"UTF-8", DeclaredCodePage::Source::kCpgFile}, std::nullopt, "UTF-8"},
      // --encoding overrides what the table declares, both ways.
      {{"CP1252", DeclaredCodePage::Source::kDriverByte}, "none", ""},
      {{"CP1252", DeclaredCodePage::Source::kDriverByte}, "NONE", ""},
      {{"CP1252", DeclaredCodePage::Source::kDriverByte}, "IBM850", ""},
      {none, "ISO-8859-1", "ISO-8859-1"},
      {{"CP437", DeclaredCodePage::Source::kDriverByte}, "CP1250", "CP1250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared.name + " / " + c.encoding.value_or("-"));
    EXPECT_EQ(RecodingFrom(c.declared, Encoding{c.encoding}), c.recoded_from);
  }
}

// A bare number such as 437 passes, as does lower case. The empty string is refused, so it is no
// substitute for "none".
TEST(CodePageTest, EncodingNamesAreThoseIconvKnowsOrNone) {
  for (const char* known : {"none", "UTF-8", "CP1250", "iso-8859-1", "GBK", "437", "CP895"}) {
    EXPECT_TRUE(IsKnownEncoding(known)) << known;
  }
  for (const char* unknown : {"", "bogus", "CP99999", "UTF-9"}) {
    EXPECT_FALSE(IsKnownEncoding(unknown)) << unknown;
  }
}

// The .CPG file beside the table, in any case of its name, wins over the header's byte; one
// that names no code page is as if it were not there.
TEST(CodePageTest, TheCpgFileBesideTheTableWinsOverTheDriverByte) {
  using Source = DeclaredCodePage::Source;
  const struct {
    const char* cpg_name;  // nullptr: no such file
    // Goes into the trace even where no file is written, so it must not be null.
    const char* cpg_text;
    std::uint8_t driver;
    DeclaredCodePage declared;
  } cases[] = {
      {"T.CPG", "UTF-8\n", 0x57, {"UTF-8", Source::kCpgFile}},
      {"t.cpg", "1250", 0x00, {"CP1250", Source::kCpgFile}},
      {"T.cpg", "437", 0x57, {"CP437", Source::kCpgFile}},
      {"T.CPG", "NO-SUCH-PAGE", 0x57, {"CP1252", Source::kDriverByte}},
      {"T.CPG", "", 0x65, {"CP866", Source::kDriverByte}},
      {"OTHER.CPG", "UTF-8", 0x03, {"CP1252", Source::kDriverByte}},
      {nullptr, "", 0x00, {"", Source::kNone}},
      {nullptr, "", 0x7F, {"", Source::kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cpg_name != nullptr ? c.cpg_name : "-") + " " + c.cpg_text);
    // A new directory for each case, or the .CPG file of one case would still be found by the
    // next.
    const testing::TemporaryDirectory directory;
    // An empty table is enough, since the driver byte is passed to DeclareCodePage as an argument.
    directory.WriteFile("t.dbf", "");
    if (c.cpg_name != nullptr) directory.WriteFile(c.cpg_name, c.cpg_text);
    const auto files = platform::MakePosixFileSystem(false, platform::NameRule::kAsWrittenFirst);
    const DeclaredCodePage declared = DeclareCodePage(*files, directory / "t.dbf", c.driver);
    EXPECT_EQ(declared.name, c.declared.name);
    EXPECT_EQ(declared.source, c.declared.source);
  }
}

}  // namespace
}  // namespace tabvert::dbf
