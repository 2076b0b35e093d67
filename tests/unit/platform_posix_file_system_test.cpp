// The POSIX file system: DOS-style names over real directories, the listing of tables, reading,
// and the contact file that appears only when committed; faults injected through the seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>

#include "format/text.h"
#include "platform/dos_names.h"
#include "platform/fatal_signals.h"
#include "platform/posix_file_system.h"
#include "support/results.h"
#include "support/temporary_directory.h"

namespace tabvert::platform {
namespace {

using testing::TemporaryDirectory;
using Start = DosName::Start;

// Tests the file system from the bottom up: first the splitting of DOS-style names as pure
// functions, then the whole object over a scratch directory. ScriptedCalls sits between that
// object and the kernel and passes each call on unless a test has set the matching function. The
// fixture shares one ScriptedCalls between the test and files_, so a fault set halfway through a
// test takes effect on files already open. Output is checked in its life cycle: create, write,
// then commit or destroy, with the directory inspected after each outcome. Tests that need a
// process limit or a fatal signal fork, and report back through the exit status.
TEST(DosNameTest, SplitsIntoStartAndComponents) {
  struct Case {
    std::string_view name;
    // Tells the splitter whether a home directory exists for a leading "~" to stand for.
    bool home_known;
    DosName expected;
  };
  // A drive letter leads to the root even without a slash, so "C:DB" gives root plus "DB", while
  // "1:" is no drive and stays a component. "~" means home only when it stands alone before a
  // separator or the end, and only if home is known. "." and ".." are kept as they are for the
  // later lookup. Trailing spaces go, inner ones stay.
  const Case cases[] = {
      {"", true, {Start::kCurrent, {}}},
      {"   ", true, {Start::kCurrent, {}}},
      {"A.DBF", true, {Start::kCurrent, {"A.DBF"}}},
      {"DIR\\A.DBF       ", true, {Start::kCurrent, {"DIR", "A.DBF"}}},
      {"MY DIR\\A B.DBF", true, {Start::kCurrent, {"MY DIR", "A B.DBF"}}},
      {"C:\\DB\\", true, {Start::kRoot, {"DB"}}},
      {"c:", true, {Start::kRoot, {}}},
      {"C:\\", true, {Start::kRoot, {}}},
      {"C:DB", true, {Start::kRoot, {"DB"}}},
      {"C:/DB/\\", true, {Start::kRoot, {"DB"}}},
      {"\\\\A//B\\", true, {Start::kRoot, {"A", "B"}}},
      {"/home/USER/OLD/DATA\\", true, {Start::kRoot, {"home", "USER", "OLD", "DATA"}}},
      {"..\\X\\.\\Y", true, {Start::kCurrent, {"..", "X", ".", "Y"}}},
      {"~", true, {Start::kHome, {}}},
      {"~\\OLD/DATA\\", true, {Start::kHome, {"OLD", "DATA"}}},
      {"~X\\", true, {Start::kCurrent, {"~X"}}},
      {"~\\A", false, {Start::kCurrent, {"~", "A"}}},
      {"1:\\A", true, {Start::kCurrent, {"1:", "A"}}},
  };
  for (const Case& c : cases) {
    // The name is streamed into the message because all rows share this one expectation.
    EXPECT_EQ(SplitDosName(c.name, c.home_known), c.expected) << c.name;
  }
}

TEST(DosNameTest, MatchesTableNamesInAnyCase) {
  EXPECT_TRUE(HasDbfExtension("a.dbf"));
  EXPECT_TRUE(HasDbfExtension("B.DBF"));
  EXPECT_TRUE(HasDbfExtension(".hidden.DbF"));
  EXPECT_FALSE(HasDbfExtension("a.dbf.bak"));
  // The dot is part of what is matched: "adbf" ends in the right letters but has no extension.
  EXPECT_FALSE(HasDbfExtension("adbf"));
  EXPECT_FALSE(HasDbfExtension("dbf"));
  EXPECT_TRUE(format::EqualIgnoringAsciiCase("People.DBF", "pEOPLE.dbf"));
  // The comparison does not trim, so the trailing spaces of a typed name have to be removed before
  // it is used.
  EXPECT_FALSE(format::EqualIgnoringAsciiCase("people.dbf", "people.dbf "));
  EXPECT_FALSE(format::EqualIgnoringAsciiCase("\xC9.DBF", "\xE9.DBF"));  // only ASCII letters fold
}

// System calls that behave as the real ones unless a test replaces one.
class ScriptedCalls : public SystemCalls {
 public:
  // An empty function means the real call. Replacements run in place of the override, so one that
  // wants the real behaviour must call SystemCalls:: by its qualified name, or it would come back
  // to itself without end.
  std::function<ssize_t(int, const void*, size_t)> write;
  std::function<ssize_t(int, void*, size_t, off_t)> read_at;
  std::function<int(int)> sync;
  std::function<int(int, char*)> make_temporary_at;
  std::function<int(const char*)> unlink;
  // Serves both rename calls below, so a test can fail a commit without knowing whether it
  // replaces an existing file.
  std::function<int(int, const char*, int, const char*)> rename_at;
  std::function<DIR*(const char*)> open_directory;
  std::function<struct dirent*(DIR*)> read_directory;

  ssize_t Write(int fd, const void* bytes, size_t count) override {
    return write ? write(fd, bytes, count) : SystemCalls::Write(fd, bytes, count);
  }
  ssize_t ReadAt(int fd, void* bytes, size_t count, off_t offset) override {
    return read_at ? read_at(fd, bytes, count, offset)
                   : SystemCalls::ReadAt(fd, bytes, count, offset);
  }
  int Sync(int fd) override { return sync ? sync(fd) : SystemCalls::Sync(fd); }
  int MakeTemporaryAt(int directory, char* name_template) override {
    return make_temporary_at ? make_temporary_at(directory, name_template)
                             : SystemCalls::MakeTemporaryAt(directory, name_template);
  }
  int Unlink(const char* path) override {
    return unlink ? unlink(path) : SystemCalls::Unlink(path);
  }
  int RenameAt(int from_directory, const char* from, int to_directory, const char* to) override {
    return rename_at ? rename_at(from_directory, from, to_directory, to)
                     : SystemCalls::RenameAt(from_directory, from, to_directory, to);
  }
  // Shares rename_at with RenameAt. When the function is set, it receives the same four arguments
  // and cannot tell which variant was asked for.
  int RenameAtNoReplace(int from_directory, const char* from, int to_directory,
                        const char* to) override {
    return rename_at ? rename_at(from_directory, from, to_directory, to)
                     : SystemCalls::RenameAtNoReplace(from_directory, from, to_directory, to);
  }
  DIR* OpenDirectory(const char* path) override {
    return open_directory ? open_directory(path) : SystemCalls::OpenDirectory(path);
  }
  struct dirent* ReadDirectory(DIR* directory) override {
    return read_directory ? read_directory(directory) : SystemCalls::ReadDirectory(directory);
  }
};

std::string Upper(std::string text) {
  for (char& c : text) {
    // Folds ASCII letters only, independent of the locale, so other bytes of a path pass through
    // unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Returns a view without copying. Passing a temporary, as in Bytes(Pattern(262)), works only
// because it lives until the end of the full call expression; the span must not be stored.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  // The i / 251 term keeps the text from repeating every 256 bytes: position 0 holds 0, but
  // position 256 holds (1792 + 1) & 0xFF = 1. Data read from an offset wrong by 256 therefore
  // shows up in a comparison.
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return text;
}

std::string ReadAll(InputFile& file) {
  std::string text(file.Size(), '\0');
  const Result<std::size_t> got =
      file.ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  // Cuts the text to what was really read. A failed read gives an empty string, which a caller
  // cannot tell from an empty file.
  text.resize(got ? *got : 0);
  return text;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // The scratch directory is passed as the home directory, which is why "~" in the tests leads
  // there. directory_ and calls_ must be declared before files_, since members are initialised in
  // declaration order and both are used here.
  PosixFileSystemTest() : files_(MakePosixFileSystem(calls_, directory_.path())) {}

  // Opens a name and gives its content, or "<error: why>".
  std::string Content(std::string_view name) {
    // Only a failure to open becomes error text; the reason is given without the name, unlike the
    // full text that Describe and ErrorText give.
    auto file = files_->OpenForReading(name);
    return file ? ReadAll(**file) : "<error: " + file.error().reason + ">";
  }

  // Hands out directory entries in the reverse of their byte order, whatever order the file
  // system keeps, so that a result that rests on sorting cannot come out right by luck.
  void ListInReverseByteOrder() {
    // Entries still to be handed out, kept per open listing so that nested or successive listings
    // do not mix.
    struct Pending {
      std::map<DIR*, std::vector<struct dirent>> entries;
      // Holds the entry last returned, since the caller gets a pointer that has to outlive its
      // removal from the vector. The next call overwrites it, as readdir is allowed to do.
      struct dirent current {};
    };
    // A std::function must be copyable, so the state sits behind a shared_ptr and copies of the
    // lambda continue the same listing.
    calls_->read_directory =
        [ this, pending = std::make_shared<Pending>() ](DIR * listing) -> struct dirent* {
      // first is true only when this DIR* has no entry in the map yet, that is, on the first call
      // of a listing, when all its entries are read at once.
      auto [place, first] = pending->entries.try_emplace(listing);
      std::vector<struct dirent>& left = place->second;
      if (first) {
        while (const struct dirent* entry = calls_->SystemCalls::ReadDirectory(listing)) {
          left.push_back(*entry);
        }
        // Sorted upwards and then taken from the back: DATA.DBF, Data.dbf, data.dbf are handed out
        // as data.dbf, Data.dbf, DATA.DBF.
        std::sort(left.begin(), left.end(), [](const struct dirent& a, const struct dirent& b) {
          return std::string_view(a.d_name) < std::string_view(b.d_name);
        });
      }
      if (left.empty()) {
        pending->entries.erase(place);  // the same DIR* may come back for the next listing
        return nullptr;
      }
      pending->current = left.back();
      left.pop_back();
      return &pending->current;
    };
  }

  // The names in the directory whose names start with a dot: temporary files.
  std::vector<std::string> Hidden(std::string_view relative = "") const {
    std::vector<std::string> hidden;
    // Names() has to report dot files for this to work; an empty relative path looks at the
    // scratch directory itself.
    for (const std::string& name : directory_.Names(relative)) {
      if (name.starts_with('.')) hidden.push_back(name);
    }
    return hidden;
  }

  TemporaryDirectory directory_;
  // Shared with files_, so a test can change the calls after the file system has been built.
  std::shared_ptr<ScriptedCalls> calls_ = std::make_shared<ScriptedCalls>();
  std::unique_ptr<FileSystem> files_;
};

TEST_F(PosixFileSystemTest, ResolvesNamesTypedInCapitalsComponentByComponent) {
  directory_.WriteFile("old/Data/people.dbf", "people");
  const std::string absolute = Upper(directory_.path());
  for (const std::string& name :
       {std::string("~/OLD/DATA\\PEOPLE.DBF"), std::string("~\\old\\data\\\\people.dbf       "),
        absolute + "\\OLD\\DATA\\PEOPLE.DBF", "C:" + absolute + "/OLD/DATA/\\PEOPLE.DBF   ",
        absolute + "/OLD/./DATA/../DATA/PEOPLE.DBF"}) {
    // Existence and opening are checked for each spelling, so the two cannot resolve a name
    // differently. The spellings cover mixed and doubled separators, trailing spaces, a drive
    // letter, and "." and ".." in the middle of the path.
    EXPECT_TRUE(files_->Exists(name)) << name;
    EXPECT_EQ(Content(name), "people") << name;
  }
  EXPECT_FALSE(files_->Exists("~/OLD/PEOPLE.DBF"));
  EXPECT_FALSE(files_->Exists("~/OLD/DATA/PEOPLE.DB"));
  // A missing directory on the way is reported with the same reason as a missing file.
  EXPECT_EQ(Content("~/MISSING/PEOPLE.DBF"), "<error: No such file or directory>");
}

TEST_F(PosixFileSystemTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
  directory_.WriteFile("Sub/T.dbf", "relative");
  char previous[4096];
  // The working directory belongs to the whole process, so it is remembered here and restored
  // before any EXPECT runs.
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(directory_.path().c_str()), 0);
  const bool exists = files_->Exists("SUB\\T.DBF ");
  const std::vector<std::string> listed = files_->ListMatches("*.DBF");
  const std::vector<std::string> listed_sub = files_->ListMatches("SUB\\*.DBF");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(listed.empty());
  // A listing gives bare names in their real spelling, without the "SUB\" that was typed.
  EXPECT_EQ(listed_sub, std::vector<std::string>{"T.dbf"});
}

TEST_F(PosixFileSystemTest, AnExactMatchWinsThenTheFirstInByteOrderOfTheRightKind) {
  // Puts the wrong candidate first: for "DATA.dbf" the listing starts with data.dbf, so taking the
  // first match seen would give "lower".
  ListInReverseByteOrder();
  directory_.WriteFile("data.dbf", "lower");
  directory_.WriteFile("Data.dbf", "mixed");
  directory_.WriteFile("DATA.DBF", "upper");
  EXPECT_EQ(Content("~/data.dbf"), "lower");
  EXPECT_EQ(Content("~/Data.dbf"), "mixed");
  EXPECT_EQ(Content("~/DATA.dbf"), "upper");  // no exact match: "DATA.DBF" sorts first

  // A file does not stand in for a directory, nor a directory for a file.
  directory_.WriteFile("SUB", "a file");
  directory_.WriteFile("sub/x.dbf", "in the folder");
  // An exact match of the wrong kind: T.DBF is a directory, so opening that name must fall through
  // to t.dbf.
  directory_.MakeDirectory("T.DBF");
  directory_.WriteFile("t.dbf", "the table");
  EXPECT_EQ(Content("~/SUB/X.DBF"), "in the folder");
  EXPECT_EQ(Content("~/T.DBF"), "the table");
}

TEST_F(PosixFileSystemTest, ListsRegularFilesAndLinksToThemInDirectoryOrder) {
  directory_.WriteFile("a.dbf", "");
  directory_.WriteFile("B.DBF", "");
  directory_.WriteFile("c.Dbf", "");
  directory_.WriteFile("verylongtablename.dbf", "");
  directory_.WriteFile(".hidden.dbf", "");
  directory_.WriteFile("notes.txt", "");
  directory_.WriteFile("x.dbf.bak", "");
  directory_.MakeDirectory("X.DBF");
  directory_.Link("a.dbf", "link.dbf");
  // Link targets decide: a link to nothing and a link to a directory are left out, while the link
  // to a.dbf counts as a file.
  directory_.Link("missing.dbf", "dead.dbf");
  directory_.Link("X.DBF", "folder.dbf");
  directory_.WriteFile("Tables/In.Sub.DBF", "");

  const std::vector<std::string> expected_set = {
      ".hidden.dbf", "B.DBF", "a.dbf", "c.Dbf", "link.dbf", "verylongtablename.dbf"};
  std::vector<std::string> in_directory_order;
  for (const std::string& name : directory_.Names()) {
    // Filters the real order down to the expected names. A name missing from the directory would
    // also be missing here, so the setup above has to create every one of them.
    if (std::find(expected_set.begin(), expected_set.end(), name) != expected_set.end()) {
      in_directory_order.push_back(name);
    }
  }
  EXPECT_EQ(files_->ListMatches("~\\*.DBF"), in_directory_order);
  EXPECT_EQ(files_->ListMatches(Upper(directory_.path()) + "\\*.dbf"), in_directory_order);
  // The doubled separator before the pattern must not count as an empty directory name.
  EXPECT_EQ(files_->ListMatches("~/TABLES/\\*.DBF"), std::vector<std::string>{"In.Sub.DBF"});

  EXPECT_FALSE(files_->Exists("~/X.DBF"));
  EXPECT_FALSE(files_->Exists("~/FOLDER.DBF"));
  // Existence follows links as the listing does, so both agree on what counts as a table.
  EXPECT_FALSE(files_->Exists("~/DEAD.DBF"));
  EXPECT_TRUE(files_->Exists("~/LINK.DBF"));
  EXPECT_TRUE(files_->Exists("~/VERYLONGTABLENAME.DBF"));
  EXPECT_EQ(Content("~/X.DBF"), "<error: Is a directory>");
}

TEST_F(PosixFileSystemTest, ListingErrorsGiveNoNames) {
  directory_.WriteFile("a.dbf", "");
  directory_.WriteFile("plain/b.dbf", "");
  EXPECT_TRUE(files_->ListMatches("~/MISSING/*.DBF").empty());
  EXPECT_TRUE(files_->ListMatches("~/A.DBF/*.DBF").empty());  // not a directory
  EXPECT_TRUE(files_->ListMatches("~/*.TXT").empty());
  // An empty name holds neither a directory nor a pattern, and still has to give an empty list
  // without failing.
  EXPECT_TRUE(files_->ListMatches("").empty());

  // Fails in the middle of a listing, at the entry a.dbf. The error must not be taken for a normal
  // end, which would return a shortened list as if it were complete.
  calls_->read_directory = [this](DIR * listing) -> struct dirent* {
    struct dirent* entry = calls_->SystemCalls::ReadDirectory(listing);
    if (entry != nullptr && std::string_view(entry->d_name) == "a.dbf") {
      errno = EIO;
      return nullptr;
    }
    return entry;
  };
  EXPECT_TRUE(files_->ListMatches("~/*.DBF").empty());
  // Clears the first fault so that the next check reaches only the failing open.
  calls_->read_directory = nullptr;
  calls_->open_directory = [](const char*) -> DIR* {
    errno = EACCES;
    return nullptr;
  };
  EXPECT_TRUE(files_->ListMatches("~/*.DBF").empty());
}

TEST_F(PosixFileSystemTest, DeletesFilesAndReportsTheSystemsReason) {
  directory_.WriteFile("Out/People.KRV", "old");
  directory_.MakeDirectory("Out/dir.krv");
  EXPECT_TRUE(files_->Delete("~/OUT/PEOPLE.KRV"));
  EXPECT_FALSE(directory_.Holds("Out/People.KRV"));
  // The message carries the name as typed, not the resolved "Out/People.KRV".
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/PEOPLE.KRV")),
            "~/OUT/PEOPLE.KRV: No such file or directory");
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/DIR.KRV")), "~/OUT/DIR.KRV: Is a directory");
  // Delete must not remove a directory, even an empty one.
  EXPECT_TRUE(directory_.Holds("Out/dir.krv"));

  directory_.WriteFile("Out/Locked.KRV", "kept");
  // The fault stands in for a file that the system refuses to remove; the file must still be there
  // afterwards.
  calls_->unlink = [](const char*) {
    errno = EPERM;
    return -1;
  };
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/LOCKED.KRV")),
            "~/OUT/LOCKED.KRV: Operation not permitted");
  EXPECT_TRUE(directory_.Holds("Out/Locked.KRV"));
}

TEST_F(PosixFileSystemTest, ReadsAtOffsetsAndSequentiallyAcrossTheBuffer) {
  const std::string content = Pattern(200'000);
  directory_.WriteFile("big.dbf", content);
  auto file = testing::Opened(files_->OpenForReading("~/BIG.DBF"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), content.size());

  std::uint8_t chunk[300];
  // The middle offsets make a 300-byte read straddle 65,536 and 131,072. The last one leaves
  // 200,000 - 199,900 = 100 bytes, so a short count is expected there and not an error.
  for (const std::uint64_t offset : {0ul, 65'530ul, 131'071ul, 199'900ul}) {
    const Result<std::size_t> got = file->ReadAt(offset, chunk);
    const std::size_t expected = std::min<std::size_t>(300, content.size() - offset);
    ASSERT_EQ(got, expected) << offset;
    EXPECT_EQ(std::memcmp(chunk, content.data() + offset, expected), 0) << offset;
  }

  // Records of an odd size read one after the other, a jump back, and one large read.
  file->Seek(1000);
  std::string sequential;
  for (int i = 0; i < 500; ++i) {
    // 263 does not divide a power of two, so records fall across block borders: 500 of them run
    // from 1,000 to 132,500.
    std::uint8_t record[263];
    ASSERT_EQ(file->Read(record), sizeof record);
    sequential.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  EXPECT_EQ(sequential, content.substr(1000, 500 * 263));
  file->Seek(10);
  // Ten bytes larger than what is left after the seek, so the read has to stop at the end and
  // return 199,990.
  std::vector<std::uint8_t> rest(content.size());
  ASSERT_EQ(file->Read(rest), content.size() - 10);
  EXPECT_EQ(std::memcmp(rest.data(), content.data() + 10, content.size() - 10), 0);
  // At the end of the file a read succeeds with zero bytes.
  EXPECT_EQ(file->Read(chunk), 0u);
}

TEST_F(PosixFileSystemTest, ReadingRetriesInterruptionsAndReportsErrors) {
  const std::string content = Pattern(5000);
  directory_.WriteFile("t.dbf", content);
  auto file = testing::Opened(files_->OpenForReading("~/T.DBF"));
  ASSERT_TRUE(file);
  int calls = 0;
  // Each odd call is interrupted and each even one yields at most 7 bytes. The reader has to
  // repeat after EINTR and go on after a short count, advancing the offset by what it really got.
  calls_->read_at = [&](int fd, void* bytes, size_t count, off_t offset) -> ssize_t {
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return calls_->SystemCalls::ReadAt(fd, bytes, std::min<size_t>(count, 7), offset);
  };
  std::vector<std::uint8_t> all(content.size());
  file->Seek(0);
  ASSERT_EQ(file->Read(all), content.size());
  EXPECT_EQ(std::memcmp(all.data(), content.data(), content.size()), 0);

  calls_->read_at = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  // A newly opened file cannot answer from data read earlier, so the failing call is reached.
  // Opening itself must succeed although every positioned read now fails.
  file = testing::Opened(files_->OpenForReading("~/T.DBF"));
  ASSERT_TRUE(file);
  file->Seek(4000);
  std::uint8_t chunk[10];
  // Both ways of reading fail, with the system's reason and the name the file was opened by.
  for (const Result<std::size_t>& got : {file->Read(chunk), file->ReadAt(0, chunk)}) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, EIO);
    EXPECT_EQ(Describe(got.error()), "~/T.DBF: Input/output error");
  }
}

TEST_F(PosixFileSystemTest, TheContactFileAppearsOnlyWhenCommitted) {
  directory_.WriteFile("old/Data/people.dbf", "table");
  const std::string content = Pattern(150'000);
  auto file = testing::Opened(files_->CreateContactFile("~/OLD/DATA\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(0, 100))));
  // Two writes of very different size, 100 and 149,900 bytes, must join without a gap.
  ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(100))));
  EXPECT_FALSE(directory_.Holds("old/Data/people.KRV"));
  EXPECT_FALSE(files_->Exists("~/OLD/DATA/PEOPLE.KRV"));
  // The data waits under a hidden name in the target's own directory. A rename is atomic only
  // within one file system, so the temporary file must not be placed elsewhere.
  EXPECT_EQ(Hidden("old/Data").size(), 1u);

  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("old/Data/people.KRV"), content);  // the name as formed
  EXPECT_TRUE(Hidden("old/Data").empty());
  struct stat status {};
  ASSERT_EQ(::stat((directory_ / "old/Data/people.KRV").c_str(), &status), 0);
  // The mask can be read only by setting it, so it is changed for a moment and put back at once.
  // With a mask of 022 the committed file must have mode 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  // Destroying the object after a commit must not clean up the file, which by now is the finished
  // result.
  file.reset();
  EXPECT_EQ(directory_.ReadFile("old/Data/people.KRV"), content);
  EXPECT_EQ(directory_.ReadFile("old/Data/people.dbf"), "table");
}

TEST_F(PosixFileSystemTest, AContactFileNotCommittedLeavesNothing) {
  directory_.WriteFile("people.KRV", "the previous run");
  auto file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes(Pattern(70'000))));
  // Destruction without a commit is how a run is abandoned: the temporary file goes and the
  // earlier contact file stays untouched.
  file.reset();
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"people.KRV"});
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "the previous run");

  // Committing replaces a file of that name when asked to, and only then.
  file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("new")));
  // Commit without an argument refuses an existing name. The clash shows only here, as creating
  // the file does not claim the final name.
  EXPECT_EQ(testing::ErrorText(file->Commit()), "~\\people.KRV: File exists");
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "the previous run");
  // The new file is created before the assignment destroys the refused one, so for a moment both
  // temporary files exist and their names must differ.
  file = testing::Opened(files_->CreateContactFile("~\\people.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("new")));
  ASSERT_TRUE(file->Commit(Replacing::kRegularFile));
  EXPECT_EQ(directory_.ReadFile("people.KRV"), "new");

  // A missing directory is reported at creation, before any record has been written.
  EXPECT_EQ(testing::ErrorText(files_->CreateContactFile("~/MISSING/people.KRV")),
            "~/MISSING/people.KRV: No such file or directory");
  // "~/" names a directory and leaves no final component for a file.
  EXPECT_EQ(testing::ErrorText(files_->CreateContactFile("~/")), "~/: Is a directory");
}

TEST_F(PosixFileSystemTest, AFinalNameTakenByADirectoryFailsTheCommitAndLeavesTheDirectory) {
  directory_.WriteFile("out.KRV/inside", "kept");
  EXPECT_FALSE(files_->Exists("~/OUT.KRV"));
  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(Bytes("record")));
  // Creation and writing succeed, and the taken name is found at the commit. It must not be
  // replaced or emptied.
  EXPECT_EQ(testing::ErrorText(file->Commit()), "~/out.KRV: Is a directory");
  file.reset();
  EXPECT_EQ(directory_.Names(), std::vector<std::string>{"out.KRV"});
  EXPECT_EQ(directory_.ReadFile("out.KRV/inside"), "kept");
}

TEST_F(PosixFileSystemTest, WritesSurviveInterruptionsAndShortWrites) {
  const std::string content = Pattern(300'000);
  int calls = 0;
  // Each third call is interrupted, and the others accept between 1,000 and 1,006 bytes. The
  // writer must resume at the first byte not yet accepted, or bytes would be lost or doubled.
  calls_->write = [&](int fd, const void* bytes, size_t count) -> ssize_t {
    if (++calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return calls_->SystemCalls::Write(fd, bytes, std::min<size_t>(count, 1000 + calls % 7));
  };
  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  // 262 does not divide 300,000: after 1,145 full pieces the last one has 10 bytes, which the
  // commit still has to bring to disk.
  for (std::size_t at = 0; at < content.size(); at += 262) {
    ASSERT_TRUE(file->Write(Bytes(std::string_view(content).substr(at, 262))));
  }
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("out.KRV"), content);
}

TEST_F(PosixFileSystemTest, AFailedWriteSyncOrRenameLeavesNoFileAndSaysWhy) {
  struct Case {
    std::string_view what;
    // Sets the fault on the shared calls; it runs after they have been reset, so rows do not
    // influence each other.
    std::function<void(ScriptedCalls&)> inject;
    std::string_view reason;
  };
  const Case cases[] = {
      {"full disk",
       [](ScriptedCalls& calls) {
         // The count must outlive this setup function, so the replacement holds it through a
         // shared_ptr.
         auto written = std::make_shared<std::size_t>(0);
         calls.write = [&calls, written](int fd, const void* bytes, size_t count) -> ssize_t {
           if (*written >= 100'000) {
             errno = ENOSPC;
             return -1;
           }
           const ssize_t n = calls.SystemCalls::Write(fd, bytes, count);
           // Counts only bytes really accepted, so the disk is "full" after at least 100,000
           // bytes, part of the way through the 262,000 the loop offers.
           if (n > 0) *written += static_cast<std::size_t>(n);
           return n;
         };
       },
       "No space left on device"},
      {"write without progress",
       [](ScriptedCalls& calls) {
         // A count of 0 sets no errno. It has to be treated as a full disk, as repeating the call
         // would never end.
         calls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
       },
       "No space left on device"},
      {"sync",
       [](ScriptedCalls& calls) {
         calls.sync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Input/output error"},
      {"rename",
       [](ScriptedCalls& calls) {
         calls.rename_at = [](int, const char*, int, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *calls_ = ScriptedCalls();
    c.inject(*calls_);
    auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
    ASSERT_TRUE(file);
    Result<void> written;
    // Stops at the first failure. With buffered output a fault can show in a later write than the
    // one that caused it.
    for (int i = 0; i < 1000 && written; ++i) written = file->Write(Bytes(Pattern(262)));
    // A write error is taken as the outcome; otherwise the commit is tried, which is where the
    // sync and rename faults appear.
    const Result<void> committed = written ? file->Commit() : written;
    EXPECT_EQ(testing::ErrorText(committed), "~/out.KRV: " + std::string(c.reason));
    // Every later call fails too, for the same reason.
    EXPECT_EQ(testing::ErrorText(file->Write(Bytes("more"))), testing::ErrorText(committed));
    EXPECT_EQ(testing::ErrorText(file->Commit()), testing::ErrorText(committed));
    file.reset();
    EXPECT_TRUE(directory_.Names().empty());
  }
}

// The directory is held open for the whole run: renamed meanwhile, it still receives the
// contact file, or, when the run fails, keeps nothing of it.
TEST_F(PosixFileSystemTest, ARenamedDirectoryStillGetsTheFileOrIsCleanedUp) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failed run" : "committed run");
    *calls_ = ScriptedCalls();
    // Clears the result of the first round, since renaming onto a directory that is not empty
    // would fail.
    std::filesystem::remove_all(directory_ / "moved");
    directory_.WriteFile("out/people.dbf", "table");
    auto file = testing::Opened(files_->CreateContactFile("~/OUT/out.KRV"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write(Bytes(Pattern(100'000))));
    std::filesystem::rename(directory_ / "out", directory_ / "moved");
    if (fail) {
      // Set only after the rename, so the cleanup has to work although the path used at creation
      // no longer exists.
      calls_->sync = [](int) {
        errno = EIO;
        return -1;
      };
    }
    EXPECT_EQ(testing::ErrorText(file->Commit()),
              fail ? "~/OUT/out.KRV: Input/output error" : "(no error)");
    file.reset();
    const std::vector<std::string> left = fail ? std::vector<std::string>{"people.dbf"}
                                               : std::vector<std::string>{"out.KRV", "people.dbf"};
    // The order of directory entries is not fixed, so the names are sorted to match the expected
    // list.
    std::vector<std::string> names = directory_.Names("moved");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, left);
    // The old path must not be created anew to hold the file.
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out"));
  }
}

// A run killed outright leaves its temporary file behind; the next run for the same contact
// file removes it, but never one that a living run holds, nor those of other names.
TEST_F(PosixFileSystemTest, TheNextRunRemovesTheTemporaryFilesOfKilledRuns) {
  // What a killed run leaves carries the mark every run puts on its temporary file.
  const auto left_by_a_run = [&](const std::string& name, const std::string& content) {
    directory_.WriteFile(name, content);
    // The test needs a file system that supports user attributes. ASSERT inside the lambda leaves
    // only the lambda, so the test itself goes on after a failure here.
    ASSERT_EQ(::setxattr((directory_ / name).c_str(), "user.tabvert.temporary", "1", 1, 0), 0)
        << std::strerror(errno);
  };
  left_by_a_run(".out.KRV-Ab3dE9", "killed at 35 %");
  left_by_a_run(".out.KRV-zzzzzz", "killed too");
  left_by_a_run(".out.KRV-living", "a run still writing");
  left_by_a_run(".other.KRV-Ab3dE9", "another contact file's");
  // Seven characters follow the dash where a temporary name has six, so neither the prefix nor the
  // mark is enough for removal.
  left_by_a_run(".out.KRV-longer1", "not one of ours");
  left_by_a_run("out.KRV-Ab3dE9", "not hidden");
  // Named like a temporary file, but the user's own: no mark.
  directory_.WriteFile(".out.KRV-backup", "the user's copy");
  const int living = ::open((directory_ / ".out.KRV-living").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(living, 0);
  // flock belongs to the open file description, not to the process. A second open of this file in
  // the same process is therefore refused the lock, and the test can play the living run itself.
  ASSERT_EQ(::flock(living, LOCK_EX), 0);

  auto file = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(file);
  std::vector<std::string> hidden = Hidden();
  EXPECT_EQ(hidden.size(), 5u);  // the living run's, the two others', the user's and this run's
  EXPECT_EQ(directory_.ReadFile(".out.KRV-backup"), "the user's copy");
  EXPECT_TRUE(directory_.Holds(".out.KRV-living"));
  EXPECT_TRUE(directory_.Holds(".other.KRV-Ab3dE9"));
  EXPECT_TRUE(directory_.Holds(".out.KRV-longer1"));
  EXPECT_FALSE(directory_.Holds(".out.KRV-Ab3dE9"));
  EXPECT_FALSE(directory_.Holds(".out.KRV-zzzzzz"));

  // This run's own file is locked against the next run while it lives.
  auto second = testing::Opened(files_->CreateContactFile("~/out.KRV"));
  ASSERT_TRUE(second);
  // One more than before: the second file is added, and the first one, unmarked by any commit yet,
  // is kept because it is locked.
  EXPECT_EQ(Hidden().size(), 6u);
  ASSERT_TRUE(file->Write(Bytes("first")));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(directory_.ReadFile("out.KRV"), "first");
  char mark[1];
  // getxattr returns a negative value when the attribute is absent. Had the mark survived the
  // commit, the call would return 1, the length of its value.
  EXPECT_LT(::getxattr((directory_ / "out.KRV").c_str(), "user.tabvert.temporary", mark, 1), 0)
      << "the contact file keeps no mark";
  ::close(living);
}

// The real limit on file size, in a child so the limit and the ignored signal stay there.
TEST_F(PosixFileSystemTest, AFileSizeLimitFailsTheWriteWithTheSystemsReason) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which is the
    // error under test.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10'000, 10'000};
    // Each step has its own exit code, so the status seen by the parent tells how far the child
    // came. Assertions are not used, because a failure recorded in the child would not reach the
    // parent.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    // Built on plain SystemCalls, so the limit is met by real writes and not by a replacement.
    auto files = MakePosixFileSystem(std::make_shared<SystemCalls>(), directory_.path());
    auto created = files->CreateContactFile("~/out.KRV");
    if (!created) ::_exit(11);
    std::unique_ptr<OutputFile> file = std::move(created).value();
    Result<void> ok;
    // Offers 262,000 bytes against a limit of 10,000, so a write or the commit has to fail.
    for (int i = 0; i < 1000 && ok; ++i) ok = file->Write(Bytes(Pattern(262)));
    if (ok) ok = file->Commit();
    if (ok) ::_exit(12);
    if (ok.error().code != EFBIG) ::_exit(13);
    // _exit runs no destructors, so the file is destroyed by hand to have its temporary file
    // removed. The same exit keeps the child from destroying the fixture and deleting the
    // directory the parent still checks.
    file.reset();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal would have no meaningful exit code, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(directory_.Names().empty());
}

// A run killed while it writes leaves neither the contact file nor its temporary file, even
// when its directory was renamed meanwhile.
TEST_F(PosixFileSystemTest, AKilledRunLeavesNoFile) {
  directory_.WriteFile("out/people.dbf", "table");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Installed in the child alone, and before the file is created, so that the signal finds the
    // handlers in place.
    InstallFatalSignalHandlers();
    auto file = files_->CreateContactFile("~/out/out.KRV");
    if (!file) ::_exit(11);
    for (int i = 0; i < 1000; ++i) (void)(*file)->Write(Bytes(Pattern(262)));
    // Expects people.dbf and the temporary file. Without this check the test could pass although
    // there was nothing to clean up.
    if (directory_.Names("out").size() != 2) ::_exit(12);
    // After this the path used at creation is gone, so removal by that path would miss the
    // temporary file.
    std::filesystem::rename(directory_ / "out", directory_ / "moved");
    ::raise(SIGTERM);
    ::_exit(13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // The process must still die from SIGTERM after the cleanup, so that its parent sees the true
  // cause.
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(directory_.Names("moved"), std::vector<std::string>{"people.dbf"});
}

// Killed the moment the temporary file exists, before anything is written to it.
TEST_F(PosixFileSystemTest, AKillJustAfterTheTemporaryFileIsMadeLeavesNoFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallFatalSignalHandlers();
    calls_->make_temporary_at = [this](int directory, char* name_template) {
      // The real call runs first, so the file exists when the signal comes, while the caller has
      // not yet received the descriptor. Whatever the cleanup needs must already be in order at
      // that point.
      const int fd = calls_->SystemCalls::MakeTemporaryAt(directory, name_template);
      ::raise(SIGTERM);
      return fd;
    };
    (void)files_->CreateContactFile("~/out.KRV");
    ::_exit(13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // An empty directory shows that neither the temporary file nor out.KRV remains.
  EXPECT_TRUE(directory_.Names().empty());
}

}  // namespace
}  // namespace tabvert::platform
