// What a table declares its text in, and what its text is then recoded from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "dbf/code_page.h"
#include "platform/posix_file_system.h"
#include "support/temporary_directory.h"

namespace tabvert::dbf {
namespace {

// A refusal as the tables below give it: "not a name: " and the text refused, or the system's
// reason.
std::string Said(const CodePageRefusal& refusal) {
  if (const auto* no_name = std::get_if<NotAName>(&refusal)) return "not a name: " + no_name->text;
  return std::get<platform::Error>(refusal).reason;
}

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

TEST(CodePageTest, DosCodePagesAndNoneKeepTheBytesAndTheOthersAreRecoded) {
  const DeclaredCodePage none;
  using Source = DeclaredCodePage::Source;
  const struct {
    DeclaredCodePage declared;
    std::optional<std::string> encoding;
    std::string recoded_from;
  } cases[] = {
      {none, std::nullopt, ""},
      {{"CP437", Source::kDriverByte, {}}, std::nullopt, ""},
      {{"CP850", Source::kDriverByte, {}}, std::nullopt, ""},
      {{"CP852", Source::kCpgFile, {}}, std::nullopt, ""},
      {{"CP866", Source::kDriverByte, {}}, std::nullopt, ""},
      {{"CP1252", Source::kDriverByte, {}}, std::nullopt, "CP1252"},
      {{"UTF-8", Source::kCpgFile, {}}, std::nullopt, "UTF-8"},
      // --encoding overrides what the table declares, both ways.
      {{"CP1252", Source::kDriverByte, {}}, "none", ""},
      {{"CP1252", Source::kDriverByte, {}}, "NONE", ""},
      {{"CP1252", Source::kDriverByte, {}}, "IBM850", ""},
      {none, "ISO-8859-1", "ISO-8859-1"},
      {{"CP437", Source::kDriverByte, {}}, "CP1250", "CP1250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared.name + " / " + c.encoding.value_or("-"));
    EXPECT_EQ(RecodingFrom(c.declared, Encoding{c.encoding}), c.recoded_from);
  }
}

// iconv opens many texts that are no name at all (" " as the locale's code page, "U T F - 8"
// as UTF-8): only a name is taken, and a refusal says whether it was no name or an unknown one.
TEST(CodePageTest, EncodingNamesAreNamesOfCodePagesIconvKnowsOrNone) {
  const struct {
    std::string text;
    std::optional<std::string> taken;  // none: refused with the reason below
    std::string reason;
  } cases[] = {
      {"none", "none", ""},
      {"NONE", "NONE", ""},
      {"UTF-8", "UTF-8", ""},
      {" UTF-8\n", "UTF-8", ""},
      {"CP1250", "CP1250", ""},
      {"iso-8859-1", "iso-8859-1", ""},
      {"ISO_8859-1:1987", "ISO_8859-1:1987", ""},
      {"GBK", "GBK", ""},
      {"437", "437", ""},
      {"CP895", "CP895", ""},
      {"", std::nullopt, "not a name: "},
      {" ", std::nullopt, "not a name:  "},
      {"\t", std::nullopt, "not a name: \t"},
      {"//", std::nullopt, "not a name: //"},
      {"//TRANSLIT", std::nullopt, "not a name: //TRANSLIT"},
      {"UTF-8//IGNORE", std::nullopt, "not a name: UTF-8//IGNORE"},
      {"U T F - 8", std::nullopt, "not a name: U T F - 8"},
      {"UTF(8)", std::nullopt, "not a name: UTF(8)"},
      {"\xEF\xBB\xBFUTF-8", std::nullopt, "not a name: \xEF\xBB\xBFUTF-8"},
      {std::string("UTF-8\0x", 7), std::nullopt, "not a name: " + std::string("UTF-8\0x", 7)},
      {"bogus", std::nullopt, "unknown code page 'bogus'"},
      {"CP99999", std::nullopt, "unknown code page 'CP99999'"},
      {"UTF-9", std::nullopt, "unknown code page 'UTF-9'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::Result<Encoding, CodePageRefusal> encoding = EncodingNamed(c.text);
    ASSERT_EQ(encoding.has_value(), c.taken.has_value());
    if (encoding) {
      EXPECT_EQ(encoding->name, c.taken);
    } else {
      EXPECT_EQ(Said(encoding.error()), c.reason);
    }
    // A code page is taken alike, but "none" is no code page.
    const platform::Result<std::string, CodePageRefusal> page = CodePageNamed(c.text);
    EXPECT_EQ(page.has_value(), c.taken.has_value() && *c.taken != "none" && *c.taken != "NONE");
  }
}

TEST(CodePageTest, LanguageDriverNamesNameTheirCodePage) {
  const struct {
    const char* name;
    std::optional<std::string> code_page;
  } cases[] = {
      {"DB866RU0", "CP866"},      {"DBWINUS0", "CP1252"},     {"dbwinwe0", "CP1252"},
      {"DB437US0", "CP437"},      {"DB852PO0", "CP852"},      {"DBWINRU0", "CP1251"},
      {"DB850BE0", "CP850"},      {"DB865XX9", "CP865"},      {"DB1250XX", "CP1250"},
      {"DB123XX0", std::nullopt}, {"DBWINXX0", std::nullopt}, {"", std::nullopt},
      {"DB", std::nullopt},       {"DB8", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageOfDriverName(c.name), c.code_page);
  }
}

// The .CPG file beside the table, in any case of its name, wins over the header's name and
// byte, and the name over the byte; one that names no code page, or is no regular file, is not
// taken, and why is kept.
TEST(CodePageTest, TheCpgFileBesideTheTableWinsOverTheDriverByte) {
  using Source = DeclaredCodePage::Source;
  enum class Kind { kNone, kFile, kFolder, kLoop };
  const struct {
    Kind kind;
    const char* cpg_name;
    std::string cpg_text;
    std::uint8_t driver;
    std::string name;
    Source source;
    std::string refused;  // why the .CPG file was not taken; empty when it was, or is not there
    const char* driver_name = "";
  } cases[] = {
      {Kind::kNone, "", "", 0x57, "CP866", Source::kDriverName, "", "DB866RU0"},
      {Kind::kNone, "", "", 0x00, "CP1252", Source::kDriverName, "", "DBWINUS0"},
      {Kind::kNone, "", "", 0x65, "CP866", Source::kDriverByte, "", "NOSUCHDR"},
      {Kind::kFile, "T.CPG", "UTF-8", 0x00, "UTF-8", Source::kCpgFile, "", "DB866RU0"},
      {Kind::kFile, "T.CPG", "UTF-8\n", 0x57, "UTF-8", Source::kCpgFile, ""},
      {Kind::kFile, "t.cpg", "1250", 0x00, "CP1250", Source::kCpgFile, ""},
      {Kind::kFile, "T.cpg", "437", 0x57, "CP437", Source::kCpgFile, ""},
      {Kind::kFile, "T.CPG", "", 0x65, "CP866", Source::kDriverByte, ""},
      {Kind::kFile, "OTHER.CPG", "UTF-8", 0x03, "CP1252", Source::kDriverByte, ""},
      {Kind::kNone, "", "", 0x00, "", Source::kNone, ""},
      {Kind::kNone, "", "", 0x7F, "", Source::kNone, ""},
      {Kind::kFile, "T.CPG", "NO-SUCH-PAGE", 0x57, "CP1252", Source::kDriverByte,
       "unknown code page 'NO-SUCH-PAGE'"},
      {Kind::kFile, "T.CPG", "\xEF\xBB\xBFUTF-8\r\n", 0x57, "CP1252", Source::kDriverByte,
       "not a name: \xEF\xBB\xBFUTF-8"},
      {Kind::kFile, "T.CPG", std::string("UTF-8\0junk\n", 11), 0x00, "", Source::kNone,
       "not a name: " + std::string("UTF-8\0junk", 10)},
      {Kind::kFile, "T.CPG", "U T F - 8", 0x03, "CP1252", Source::kDriverByte,
       "not a name: U T F - 8"},
      {Kind::kFile, "T.CPG", std::string(300, 'A'), 0x03, "CP1252", Source::kDriverByte,
       "Larger than 256 bytes"},
      {Kind::kFolder, "T.CPG", "", 0x03, "CP1252", Source::kDriverByte, "Is a directory"},
      {Kind::kLoop, "T.CPG", "", 0x03, "CP1252", Source::kDriverByte,
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cpg_name) + " " + c.cpg_text);
    const testing::TemporaryDirectory directory;
    directory.WriteFile("t.dbf", "");
    const std::string cpg = directory / c.cpg_name;
    switch (c.kind) {
      case Kind::kNone:
        break;
      case Kind::kFile:
        directory.WriteFile(c.cpg_name, c.cpg_text);
        break;
      case Kind::kFolder:
        ASSERT_EQ(::mkdir(cpg.c_str(), 0700), 0);
        break;
      case Kind::kLoop:
        ASSERT_EQ(::symlink(c.cpg_name, cpg.c_str()), 0);
        break;
    }
    const auto files = platform::MakePosixFileSystem(false, platform::NameRule::kAsWrittenFirst);
    DbfHeader header;
    header.language_driver = c.driver;
    header.language_driver_name = c.driver_name;
    const DeclaredCodePage declared = DeclareCodePage(*files, directory / "t.dbf", header);
    EXPECT_EQ(declared.name, c.name);
    EXPECT_EQ(declared.source, c.source);
    EXPECT_EQ(declared.cpg_refused.has_value(), !c.refused.empty());
    if (declared.cpg_refused) {
      EXPECT_EQ(Said(declared.cpg_refused->why), c.refused);
      EXPECT_EQ(declared.cpg_refused->file, directory / "t.CPG");
    }
  }
}

}  // namespace
}  // namespace tabvert::dbf
