// A folder's listing as the file system's lookups use it: the names in byte order and by their
// case keys, through additions and removals, over folders large and small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/folder_listings.h"
#include "platform/locale_names.h"

namespace tabvert::platform {
namespace {

std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string Numbered(const char* form, int number) {
  char name[64];
  std::snprintf(name, sizeof name, form, number);
  return name;
}

// Names of one key, tables and others, come back together in byte order, and apart as they
// are added and removed, before and after the lookups.
TEST(FolderListingTest, NamesOfOneKeyAreFoundTogetherInByteOrder) {
  const LocaleNames names(true);
  FolderListing listing(names);
  for (const char* name : {"a.dbf", "A.DBF", "A.dbf", "A.DBT", "AB.DBF", "\u00E9.dbf"}) {
    listing.Add(name);
  }
  EXPECT_EQ(listing.Alike("a.DbF"), (std::vector<std::string>{"A.DBF", "A.dbf", "a.dbf"}));
  EXPECT_EQ(listing.TablesAlike("a"), (std::vector<std::string>{"A.DBF", "A.dbf", "a.dbf"}));
  EXPECT_EQ(listing.TablesAlike("\x90"), std::vector<std::string>{"\u00E9.dbf"});  // E acute
  EXPECT_EQ(listing.Alike("b.dbf"), std::vector<std::string>{});

  listing.Remove("A.dbf");
  listing.Remove("A.dbf");
  listing.Remove("nothing.dbf");
  EXPECT_EQ(listing.Alike("A.DBF"), (std::vector<std::string>{"A.DBF", "a.dbf"}));
  listing.Add("a.DBF");
  listing.Add("a.DBF");
  EXPECT_EQ(listing.TablesAlike("A"), (std::vector<std::string>{"A.DBF", "a.DBF", "a.dbf"}));
  EXPECT_EQ(listing.StartingWith("A"), (std::vector<std::string>{"A.DBF", "A.DBT", "AB.DBF"}));
  for (const char* name : {"A.DBF", "a.DBF", "a.dbf"}) listing.Remove(name);
  EXPECT_EQ(listing.TablesAlike("a"), std::vector<std::string>{});
  EXPECT_EQ(listing.Alike("a.dbt"), std::vector<std::string>{"A.DBT"});
}

// Thousands of names, added in no order and changed at random as a command changes a folder,
// give what a plain sorted set of them gives.
TEST(FolderListingTest, AFolderOfManyNamesStaysInOrderThroughItsChanges) {
  const LocaleNames names(true);
  FolderListing listing(names);
  std::set<std::string> model;
  std::mt19937 random(20270104);
  std::vector<std::string> tables;
  for (int number = 0; number < 6000; ++number) {
    tables.push_back(Numbered(number % 7 == 0 ? "n%05d.dbf" : "N%05d.DBF", number));
    if (number % 7 == 0) tables.push_back(Numbered("N%05d.dbf", number));
  }
  std::shuffle(tables.begin(), tables.end(), random);
  for (const std::string& table : tables) {
    listing.Add(table);
    model.insert(table);
  }
  // Each table gets a contact file by way of a long temporary name, some not at once, so
  // that many bytes of removed names pile up.
  std::vector<std::string> temporary;
  for (int number = 0; number < 6000; ++number) {
    temporary.push_back(Numbered(".N%05d.KRV-XXXXXX-and-some-forty-more-bytes-of-name", number));
    listing.Add(temporary.back());
    model.insert(temporary.back());
    if (random() % 3 == 0) continue;
    const std::size_t gone = random() % temporary.size();
    listing.Remove(temporary[gone]);
    model.erase(temporary[gone]);
    listing.Add(Numbered("N%05d.KRV", number));
    model.insert(Numbered("N%05d.KRV", number));
  }
  for (const std::string& name : temporary) {
    listing.Remove(name);
    model.erase(name);
  }

  EXPECT_EQ(listing.StartingWith(""), std::vector<std::string>(model.begin(), model.end()));
  for (const char* prefix : {"N0", "N0300", "N05999", "n", "n0000", "N6", "."}) {
    std::vector<std::string> expected;
    std::copy_if(model.begin(), model.end(), std::back_inserter(expected),
                 [&](const std::string& name) { return name.starts_with(prefix); });
    EXPECT_EQ(listing.StartingWith(prefix), expected) << prefix;
  }
  for (int number = 0; number < 6000; number += 97) {
    const std::string table = Numbered("n%05d.Dbf", number);
    std::vector<std::string> expected;
    std::copy_if(model.begin(), model.end(), std::back_inserter(expected),
                 [&](const std::string& name) { return Upper(name) == Upper(table); });
    EXPECT_EQ(listing.Alike(table), expected) << table;
    EXPECT_EQ(listing.TablesAlike(Numbered("n%05d", number)), expected) << table;
  }
}

}  // namespace
}  // namespace tabvert::platform
