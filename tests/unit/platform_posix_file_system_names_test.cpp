// The POSIX file system's names: DOS-style names resolved over real directories in any case,
// the listing of tables, and deleting by name.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "support/posix_file_system_fixture.h"
#include "support/results.h"

namespace tabvert::platform::file_system_test {
namespace {

TEST_F(PosixFileSystemTest, ResolvesNamesTypedInCapitalsComponentByComponent) {
  directory_.WriteFile("old/Data/people.dbf", "people");
  const std::string absolute = Upper(directory_.path());
  for (const std::string& name :
       {std::string("~/OLD/DATA\\PEOPLE.DBF"), std::string("~\\old\\data\\\\people.dbf       "),
        absolute + "\\OLD\\DATA\\PEOPLE.DBF", "C:" + absolute + "/OLD/DATA/\\PEOPLE.DBF   ",
        absolute + "/OLD/./DATA/../DATA/PEOPLE.DBF"}) {
    EXPECT_EQ(files_->Exists(name), true) << name;
    EXPECT_EQ(Content(name), "people") << name;
  }
  EXPECT_EQ(files_->Exists("~/OLD/PEOPLE.DBF"), false);
  EXPECT_EQ(files_->Exists("~/OLD/DATA/PEOPLE.DB"), false);
  EXPECT_EQ(Content("~/MISSING/PEOPLE.DBF"), "<error: No such file or directory>");
}

TEST_F(PosixFileSystemTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
  directory_.WriteFile("Sub/T.dbf", "relative");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(directory_.path().c_str()), 0);
  const Result<bool> exists = files_->Exists("SUB\\T.DBF ");
  const Result<std::vector<std::string>> listed = files_->ListMatches("*.DBF");
  const Result<std::vector<std::string>> listed_sub = files_->ListMatches("SUB\\*.DBF");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(exists, true);
  EXPECT_EQ(listed, std::vector<std::string>());
  EXPECT_EQ(listed_sub, std::vector<std::string>{"T.dbf"});
}

TEST_F(PosixFileSystemTest, AnExactMatchWinsThenTheFirstInByteOrderOfTheRightKind) {
  // Without a forced order, the "first in byte order" result could come from the order in which
  // the file system happens to return its entries.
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
  directory_.MakeDirectory("T.DBF");
  directory_.WriteFile("t.dbf", "the table");
  // "SUB" matches the typed component exactly, yet it is a file where a directory is needed, so
  // "sub" has to be taken.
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
  directory_.Link("missing.dbf", "dead.dbf");
  directory_.Link("X.DBF", "folder.dbf");
  directory_.WriteFile("Tables/In.Sub.DBF", "");

  const std::vector<std::string> expected_set = {
      ".hidden.dbf", "B.DBF", "a.dbf", "c.Dbf", "link.dbf", "verylongtablename.dbf"};
  std::vector<std::string> in_directory_order;
  for (const std::string& name : directory_.Names()) {
    if (std::find(expected_set.begin(), expected_set.end(), name) != expected_set.end()) {
      in_directory_order.push_back(name);
    }
  }
  EXPECT_EQ(files_->ListMatches("~\\*.DBF"), in_directory_order);
  EXPECT_EQ(files_->ListMatches(Upper(directory_.path()) + "\\*.dbf"), in_directory_order);
  EXPECT_EQ(files_->ListMatches("~/TABLES/\\*.DBF"), std::vector<std::string>{"In.Sub.DBF"});

  EXPECT_EQ(files_->Exists("~/X.DBF"), false);
  EXPECT_EQ(files_->Exists("~/FOLDER.DBF"), false);
  EXPECT_EQ(files_->Exists("~/DEAD.DBF"), false);
  EXPECT_EQ(files_->Exists("~/LINK.DBF"), true);
  EXPECT_EQ(files_->Exists("~/VERYLONGTABLENAME.DBF"), true);
  EXPECT_EQ(Content("~/X.DBF"), "<error: Is a directory>");
}

// Only what is there and is no regular file is false; a name that cannot be looked up is an
// error that says why.
TEST_F(PosixFileSystemTest, ANameThatCannotBeLookedUpIsAnErrorNotAbsence) {
  directory_.Link("loop.dbf", "loop.dbf");
  const Result<bool> exists = files_->Exists("~/LOOP.DBF");
  ASSERT_FALSE(exists);
  EXPECT_EQ(Describe(exists.error()), "~/LOOP.DBF: Too many levels of symbolic links");
}

// A folder that cannot be found or read is an error that says why, naming the folder; a
// pattern the listing does not take matches nothing.
TEST_F(PosixFileSystemTest, ListingErrorsSayWhyAndOtherPatternsMatchNothing) {
  directory_.WriteFile("a.dbf", "");
  directory_.WriteFile("plain/b.dbf", "");
  const auto failure = [this](std::string_view pattern) {
    const Result<std::vector<std::string>> listed = files_->ListMatches(pattern);
    return listed ? std::string("listed") : Describe(listed.error());
  };
  EXPECT_EQ(failure("~/MISSING/*.DBF"), "~/MISSING/: No such file or directory");
  EXPECT_EQ(failure("~/A.DBF/*.DBF"), "~/A.DBF/: Not a directory");
  EXPECT_EQ(files_->ListMatches("~/*.TXT"), std::vector<std::string>());
  EXPECT_EQ(files_->ListMatches(""), std::vector<std::string>());

  calls_->read_directory = [this](DIR * listing) -> struct dirent* {
    struct dirent* entry = calls_->SystemCalls::ReadDirectory(listing);
    if (entry != nullptr && std::string_view(entry->d_name) == "a.dbf") {
      errno = EIO;
      return nullptr;
    }
    return entry;
  };
  EXPECT_EQ(failure("~/*.DBF"), "~/: Input/output error");
  calls_->read_directory = nullptr;
  calls_->open_directory = [](const char*) -> DIR* {
    errno = EACCES;
    return nullptr;
  };
  EXPECT_EQ(failure("~/*.DBF"), "~/: Permission denied");
}

TEST_F(PosixFileSystemTest, DeletesFilesAndReportsTheSystemsReason) {
  directory_.WriteFile("Out/People.KRV", "old");
  directory_.MakeDirectory("Out/dir.krv");
  EXPECT_TRUE(files_->Delete("~/OUT/PEOPLE.KRV"));
  EXPECT_FALSE(directory_.Holds("Out/People.KRV"));
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/PEOPLE.KRV")),
            "~/OUT/PEOPLE.KRV: No such file or directory");
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/DIR.KRV")), "~/OUT/DIR.KRV: Is a directory");
  EXPECT_TRUE(directory_.Holds("Out/dir.krv"));

  directory_.WriteFile("Out/Locked.KRV", "kept");
  // Only the deletion is replaced, so the name is still resolved on the real directory before
  // EPERM comes back.
  calls_->unlink = [](const char*) {
    errno = EPERM;
    return -1;
  };
  EXPECT_EQ(testing::ErrorText(files_->Delete("~/OUT/LOCKED.KRV")),
            "~/OUT/LOCKED.KRV: Operation not permitted");
  EXPECT_TRUE(directory_.Holds("Out/Locked.KRV"));
}

// What a companion's name finds, in both faces: an exact match of any kind, else the first in
// byte order that differs only in case, by the lookup every name goes through; a link that
// leads nowhere is there under its own name.
TEST_F(PosixFileSystemTest, FindsANameOfAnyKindAsTheLookupDoes) {
  ListInReverseByteOrder();
  directory_.WriteFile("out/ok.log", "lower");
  directory_.WriteFile("out/OK.log", "mixed");
  directory_.MakeDirectory("out/ok.NOT");
  directory_.Link("nowhere", "out/gone.LOG");
  const std::unique_ptr<FileSystem> commands =
      MakePosixFileSystem(calls_, directory_.path(), true, NameRule::kAsWrittenFirst);
  for (FileSystem* files : {files_.get(), commands.get()}) {
    const Result<FileSystem::Found> log = files->Find("~/OUT/OK.LOG");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->entry.kind, EntryKind::kRegularFile);
    EXPECT_EQ(log->path, directory_.path() + "/out/OK.log");
    auto opened = files->OpenForReading("~/OUT/OK.LOG");
    ASSERT_TRUE(opened);
    EXPECT_EQ(log->entry.identity, (*opened)->Identity());

    const Result<FileSystem::Found> notes = files->Find("~/out/OK.not");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->entry.kind, EntryKind::kDirectory);
    EXPECT_EQ(notes->path, directory_.path() + "/out/ok.NOT");

    const Result<FileSystem::Found> gone = files->Find("~/out/gone.LOG");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->entry.kind, EntryKind::kOther);
    EXPECT_EQ(gone->path, "~/out/gone.LOG");

    const Result<FileSystem::Found> none = files->Find("~/OUT/OK.KRV");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->entry.kind, EntryKind::kNone);
    EXPECT_EQ(none->path, "");
  }
}

// A command reads a folder once for all its lookups, and sees what it does there itself: the
// contact file it writes, the files it deletes, the temporary file it leaves behind.
TEST_F(PosixFileSystemTest, AKeptListingIsReadOnceAndSeesThePortsOwnChanges) {
  directory_.WriteFile("data/T1.dbf", "one");
  directory_.WriteFile("data/T2.dbf", "two");
  directory_.WriteFile("data/t1.log", "log");
  int listings = 0;
  calls_->open_directory = [this, &listings](const char* path) {
    ++listings;
    return calls_->SystemCalls::OpenDirectory(path);
  };
  const std::unique_ptr<FileSystem> files = MakePosixFileSystem(
      calls_, directory_.path(), true, NameRule::kAsWrittenFirst, Listings::kKeptForTheRun);
  EXPECT_EQ(files->Exists("~/data/T1.DBT"), false);
  EXPECT_EQ(files->Exists("~/data/T2.CPG"), false);
  EXPECT_EQ(files->Exists("~/data/T1.LOG"), true);
  EXPECT_EQ(listings, 1);

  // Written by the port: found in any case. Deleted by it: gone.
  auto contact = files->CreateContactFile("~/data/t2.krv");
  ASSERT_TRUE(contact);
  ASSERT_TRUE((*contact)->Commit());
  contact->reset();
  EXPECT_EQ(files->Exists("~/data/T2.KRV"), true);
  ASSERT_TRUE(files->Delete("~/data/T1.LOG"));
  EXPECT_EQ(files->Exists("~/data/T1.LOG"), false);
  // A contact file given up leaves no temporary file in the listing either.
  auto given_up = files->CreateContactFile("~/data/T3.KRV");
  ASSERT_TRUE(given_up);
  const std::vector<std::string> hidden = Hidden("data");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(files->Exists("~/data/" + Upper(hidden[0])), true);
  given_up->reset();
  EXPECT_EQ(files->Exists("~/data/" + Upper(hidden[0])), false);
  EXPECT_EQ(listings, 1);

  // What another program does meanwhile is seen by a new run, and by the screens at once.
  directory_.WriteFile("data/t2.not", "notes");
  EXPECT_EQ(files->Exists("~/data/T2.NOT"), false);
  EXPECT_EQ(files_->Exists("~/data/T2.NOT"), true);
  const int before = listings;
  EXPECT_EQ(files_->Exists("~/data/T2.NOT"), true);
  EXPECT_EQ(listings, before + 1);
}

}  // namespace
}  // namespace tabvert::platform::file_system_test
