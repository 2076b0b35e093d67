// File names between the locale's encoding on disk and code page 437 in the program: the
// conversion itself, and the file system finding, opening and creating files by shown names.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/locale_names.h"
#include "platform/posix_file_system.h"
#include "support/temporary_directory.h"

namespace tabvert::platform {
namespace {

using testing::TemporaryDirectory;

constexpr std::string_view kStandIns3 = "\xFE\xFE\xFE";
constexpr std::string_view kEcole = "\x90\x43OLE";  // E acute, then "COLE"
constexpr std::string_view kSmallEcole = "\x82\x63ole";

TEST(LocaleNamesTest, Utf8NamesShowInCodePage437AndStandInsForTheRest) {
  struct Case {
    std::string_view on_disk;
    std::string_view shown;
    bool converts_back;
  };
  const Case cases[] = {
      {"caf\u00E9.dbf", "caf\x82.dbf", true},
      {"\u00C9COLE.DBF", "\x90\x43OLE.DBF", true},
      {"\u03A3\u03C3\u00DF\u00A0\u2591", "\xE4\xE5\xE1\xFF\xB0", true},
      {"\u0436\u0443\u043A.dbf", "\xFE\xFE\xFE.dbf", false},  // Cyrillic
      {"\u03B2", "\xFE", false},          // beta, not the sharp s that shares its byte
      {"\u25A0.dbf", "\xFE.dbf", false},  // the stand-in's own character
      {"a\x01z\x7F", "a\xFEz\xFE", false},
      {"\xC3(", "\xFE(", false},                                // a lead byte without its follower
      {"\xC0\xAF\xED\xA0\x80", "\xFE\xFE\xFE\xFE\xFE", false},  // overlong, surrogate
      {"x\xE2\x82", "x\xFE\xFE", false},                        // cut short at the end
      {"\xF0\x9F\x98\x80", "\xFE", false},                      // one character outside the plane
  };
  const LocaleNames names(true);
  for (const Case& c : cases) {
    EXPECT_EQ(names.Shown(c.on_disk), c.shown) << c.on_disk;
    const std::optional<std::string> back = names.OnDisk(c.shown);
    if (c.converts_back) {
      EXPECT_EQ(back, c.on_disk) << c.on_disk;
    } else {
      EXPECT_EQ(back, std::nullopt) << c.on_disk;
    }
  }
  // Every character of the code page other than the stand-in comes back as itself.
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127 || byte == 0xFE) continue;
    const std::string shown(1, static_cast<char>(byte));
    const std::optional<std::string> on_disk = names.OnDisk(shown);
    ASSERT_TRUE(on_disk) << byte;
    EXPECT_EQ(names.Shown(*on_disk), shown) << byte;
  }
}

TEST(LocaleNamesTest, OtherLocalesTakeTheBytesAsTheyAre) {
  const LocaleNames names(false);
  const std::string raw = "caf\xC3\xA9\xFE\x82.dbf";
  EXPECT_EQ(names.Shown(raw), raw);
  EXPECT_EQ(names.OnDisk(raw), raw);
}

TEST(LocaleNamesTest, LetterCaseOutsideAsciiCountsOnlyInUtf8) {
  const LocaleNames utf8(true);
  const LocaleNames bytes(false);
  EXPECT_TRUE(utf8.SameIgnoringCase("caf\x82.dbf", "CAF\x90.DBF"));    // e acute
  EXPECT_TRUE(utf8.SameIgnoringCase("\x87\xA4\xE5", "\x80\xA5\xE4"));  // c cedilla, n tilde, sigma
  EXPECT_FALSE(utf8.SameIgnoringCase("\x83", "A"));  // a circumflex has no capital here
  EXPECT_FALSE(utf8.SameIgnoringCase("\x82", "\x90\x90"));
  EXPECT_TRUE(bytes.SameIgnoringCase("abc", "ABC"));
  // In other locales these are parts of characters, not letters.
  EXPECT_FALSE(bytes.SameIgnoringCase("\xC3\x82", "\xC3\x90"));
  EXPECT_FALSE(bytes.SameIgnoringCase("caf\u00E9", "CAF\u00C9"));
}

// The commands spell names as they are on disk, and letter case counts by the same rule.
TEST(LocaleNamesTest, NamesSpelledAsOnDiskMatchByTheSameRule) {
  const LocaleNames names(true, Spelling::kAsOnDisk);
  EXPECT_EQ(names.Shown("\u0436\u0443\u043A.dbf"), "\u0436\u0443\u043A.dbf");
  EXPECT_EQ(names.OnDisk("caf\u00E9\xFE"), "caf\u00E9\xFE");
  EXPECT_TRUE(names.SameIgnoringCase("caf\u00E9.dbf", "CAF\u00C9.DBF"));
  EXPECT_TRUE(names.SameIgnoringCase("\u00E7\u00F1\u03C3", "\u00C7\u00D1\u03A3"));
  EXPECT_FALSE(names.SameIgnoringCase("\u00E2", "\u00C2"));  // a circumflex: no capital in 437
  EXPECT_FALSE(names.SameIgnoringCase("\u0436", "\u0416"));  // Cyrillic: none either
  EXPECT_FALSE(names.SameIgnoringCase("\u00E9", "\u00C9\u00C9"));
  // Bytes that are no UTF-8 match only themselves, never a character.
  EXPECT_TRUE(names.SameIgnoringCase("a\xE9", "A\xE9"));
  EXPECT_FALSE(names.SameIgnoringCase("\xC3", "\u00C3"));
}

class LocaleFileSystemTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileSystem> Files(bool utf8) const {
    return MakePosixFileSystem(std::make_shared<SystemCalls>(), directory_.path(), utf8);
  }

  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Content(FileSystem& files, std::string_view name) {
    auto opened = files.OpenForReading(name);
    if (!opened) return "<error: " + opened.error().reason + ">";
    const std::unique_ptr<InputFile> file = std::move(opened).value();
    std::string text(file->Size(), '\0');
    const Result<std::size_t> got =
        file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    if (!got) return "<error: " + Describe(got.error()) + ">";
    return text;
  }

  static bool Create(FileSystem& files, std::string_view name) {
    auto file = files.CreateContactFile(name);
    return file && (*file)->Commit();
  }

  TemporaryDirectory directory_;
};

TEST_F(LocaleFileSystemTest, Utf8NamesAreListedOpenedAndGiveTheirContactFilesTheRealBase) {
  directory_.WriteFile("caf\u00E9.dbf", "cafe");
  directory_.WriteFile("\u00C9COLE.DBF", "ecole");
  directory_.WriteFile("\u0436\u0443\u043A.dbf", "beetle");
  auto files = Files(true);
  const std::string zhuk = std::string(kStandIns3) + ".dbf";
  EXPECT_EQ(Sorted(files->ListMatches("~/*.DBF").value()),
            Sorted({"caf\x82.dbf", std::string(kEcole) + ".DBF", zhuk}));

  // As listed, and typed in other letter cases.
  EXPECT_EQ(Content(*files, "~/caf\x82.dbf"), "cafe");
  EXPECT_EQ(Content(*files, "~/CAF\x90.DBF"), "cafe");
  EXPECT_EQ(Content(*files, "~/" + std::string(kSmallEcole) + ".dbf"), "ecole");
  EXPECT_EQ(Content(*files, "~/" + zhuk), "beetle");
  EXPECT_EQ(files->Exists("~/" + zhuk), true);

  for (const std::string_view base : {std::string_view("caf\x82"), kEcole, kStandIns3}) {
    EXPECT_TRUE(Create(*files, "~/" + std::string(base) + ".KRV")) << base;
  }
  for (const char* name : {"caf\u00E9.KRV", "\u00C9COLE.KRV", "\u0436\u0443\u043A.KRV"}) {
    EXPECT_TRUE(directory_.Holds(name)) << name;
  }
  // The companions of a table with stand-ins are found by its real base too.
  directory_.WriteFile("\u0436\u0443\u043A.LOG", "log");
  EXPECT_EQ(files->Exists("~/" + std::string(kStandIns3) + ".LOG"), true);
  EXPECT_TRUE(files->Delete("~/" + std::string(kStandIns3) + ".LOG"));
  EXPECT_FALSE(directory_.Holds("\u0436\u0443\u043A.LOG"));
}

// Two tables shown alike: the name opens the first in byte order, and its companions are that
// table's, never the other one's.
TEST_F(LocaleFileSystemTest, AStandInNeverReachesAnotherTablesCompanion) {
  directory_.WriteFile("\u0436\u0430\u0440.dbf", "first");  // the second letter sorts first
  directory_.WriteFile("\u0436\u0443\u043A.dbf", "second");
  directory_.WriteFile("\u0436\u0443\u043A.LOG", "keep");
  directory_.WriteFile("\u0436\u0430\u0440.txt", "not a table");
  auto files = Files(true);
  EXPECT_EQ(Content(*files, "~/" + std::string(kStandIns3) + ".DBF"), "first");
  EXPECT_EQ(files->Exists("~/" + std::string(kStandIns3) + ".LOG"), false);
  EXPECT_FALSE(files->Delete("~/" + std::string(kStandIns3) + ".LOG"));
  EXPECT_TRUE(directory_.Holds("\u0436\u0443\u043A.LOG"));
  // A name with a stand-in and no table to take it from is not made up.
  EXPECT_FALSE(Create(*files, "~/\xFE.KRV"));
}

TEST_F(LocaleFileSystemTest, TypedLettersOutsideAsciiFindDirectoriesInEitherCase) {
  directory_.WriteFile("\u00E9/t.dbf", "accent");
  auto files = Files(true);
  EXPECT_EQ(Content(*files, "~/\x82/T.DBF"), "accent");
  EXPECT_EQ(Content(*files, "~/\x90/T.DBF"), "accent");
  EXPECT_EQ(files->ListMatches("~\\\x90\\*.DBF"), std::vector<std::string>{"t.dbf"});
  // A letter the code page has in one case only matches only itself.
  EXPECT_EQ(Content(*files, "~/\x83/T.DBF"), "<error: No such file or directory>");
}

TEST_F(LocaleFileSystemTest, OtherLocalesOpenAndCreateTheBytesUnchanged) {
  directory_.WriteFile("caf\xC3\xA9.dbf", "cafe");
  directory_.WriteFile("\xFE\x82.dbf", "raw");
  auto files = Files(false);
  EXPECT_EQ(Sorted(files->ListMatches("~/*.dbf   ").value()),
            Sorted({"caf\xC3\xA9.dbf", "\xFE\x82.dbf"}));
  EXPECT_EQ(Content(*files, "~/CAF\xC3\xA9.DBF"), "cafe");
  EXPECT_EQ(Content(*files, "~/\xFE\x82.DBF"), "raw");
  EXPECT_EQ(Content(*files, "~/\xFE\x90.DBF"), "<error: No such file or directory>");
  EXPECT_TRUE(Create(*files, "~/\xFE\x82.KRV"));
  EXPECT_TRUE(directory_.Holds("\xFE\x82.KRV"));
}

}  // namespace
}  // namespace tabvert::platform
