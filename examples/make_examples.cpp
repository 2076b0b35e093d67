// Writes the sample tables a new user can convert at once: CONTACTS.DBF, a customer list with
// character, numeric, date and logical fields and a few deleted records, and MEMBERS.DBF, a
// small club list laid out differently. Every name and address is invented.
//
//   tabvert_make_examples [DIRECTORY]   (the current directory when none is given)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/dbf_builder.h"

namespace {

using tabvert::testing::DbfBuilder;

// The tables carry a fixed date of last change, so that every run writes the same bytes.
constexpr std::uint8_t kYear = 124;  // 2024, counted from 1900
constexpr std::uint8_t kMonth = 3;
constexpr std::uint8_t kDay = 15;

const std::vector<std::string> kCompanies = {
    "Example Widgets Inc.",   "Sample Supply Co.",      "Placeholder Bakery",
    "Demo Dairy Farm",        "Fictional Freight Ltd.", "Imaginary Instruments",
    "Test Pattern Printing",  "Mock Mill & Lumber",     "Specimen Seed Company",
    "Nowhere Hardware",       "Madeup Music Shop",      "Pretend Pet Supplies",
    "Invented Insurance Co.", "Hypothetical Hotels",    "Notreal Auto Repair",
};
// Contacts() steps through these 18 names by 5 and through the 12 last names by 7. Neither step
// shares a factor with its list's length, so each list is used up before it repeats, and a full
// name first recurs after 36 records.
const std::vector<std::string> kFirstNames = {
    "Ada",   "Ben",  "Clara", "Dov",  "Edna", "Felix", "Greta", "Hugo",  "Ines",
    "Jonas", "Kira", "Leon",  "Mina", "Nils", "Olga",  "Piet",  "Quinn", "Rosa",
};
const std::vector<std::string> kLastNames = {
    "Example", "Sample",  "Specimen", "Tester",    "Placeholder", "Demo",
    "Mockup",  "Fiction", "Dummy",    "Imaginary", "Madeup",      "Pretend",
};
// The empty last entry gives some contacts no title: index i * 3 first lands on it at i = 5, where
// 15 % 8 is 7.
const std::vector<std::string> kTitles = {"Owner",          "Buyer",      "Office Manager", "Clerk",
                                          "Sales Director", "Accountant", "Partner",        ""};
const std::vector<std::string> kStreets = {"Example Street", "Sample Avenue", "Placeholder Road",
                                           "Demo Lane",      "Test Court",    "Mock Boulevard"};
const std::vector<std::string> kCities = {"Exampleton", "Sampleville", "Testburg", "Mockford",
                                          "Demo Falls"};
const std::vector<std::string> kStates = {"ZZ", "XX", "XY"};

// The index wraps round, so callers can pass any multiple of a record number: Pick(kStates, 4)
// takes entry 1, "XX". The list must not be empty, as the remainder would then divide by zero.
std::string Pick(const std::vector<std::string>& choices, std::size_t i) {
  return choices[i % choices.size()];
}

// A phone number from the range kept for fiction: 555-555-01nn.
std::string Phone(std::size_t i) {
  // Starting at 10 keeps the ending at two digits, 10 to 99, so the number always fills the 12
  // characters of a phone field. Numbers repeat after 90 values of i.
  return "555-555-01" + std::to_string(10 + i % 90);
}

// YYYYMMDD, as a date field stores it.
std::string Date(std::size_t year, std::size_t month, std::size_t day) {
  // Eight digits and the closing null. The zero padding keeps the width fixed: 1985, 1, 1 becomes
  // "19850101".
  char text[9];
  std::snprintf(text, sizeof text, "%04zu%02zu%02zu", year, month, day);
  return text;
}

// Builds the customer list by arithmetic on the record index, without random numbers, so the
// content is the same on every run. The values given to Record stand in the order of the Field
// calls; a field added or moved here needs the same change there.
DbfBuilder Contacts() {
  DbfBuilder builder;
  builder.Date(kYear, kMonth, kDay)
      .Field("ACCOUNT", 'C', 8)
      .Field("COMPANY", 'C', 30)
      .Field("FIRSTNAME", 'C', 15)
      .Field("LASTNAME", 'C', 20)
      .Field("TITLE", 'C', 20)
      .Field("STREET", 'C', 25)
      .Field("CITY", 'C', 20)
      .Field("STATE", 'C', 2)
      .Field("ZIP", 'C', 10)
      .Field("PHONE", 'C', 12)
      .Field("FAX", 'C', 12)
      .Field("CATEGORY", 'N', 2)
      .Field("CUSTNO", 'N', 4)
      .Field("SINCE", 'D', 8)
      .Field("ACTIVE", 'L', 1)
      .Field("BALANCE", 'N', 10, 2);
  constexpr std::size_t kRecords = 40;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const bool deleted = i % 11 == 6;  // records 7, 18, 29 and 40
    // The whole part runs from 0 to 2499 and the cents from 10 to 99, so the cents never lose a
    // leading zero. For i = 1, 7919 / 100 gives 79 and 10 + 37 gives 47: "79.47".
    const std::string balance =
        std::to_string((i * 7919) % 250000 / 100) + "." + std::to_string(10 + (i * 37) % 90);
    // The formulas keep values within their fields for 40 records: CUSTNO ends at 997 and the ZIP
    // at "00374". Days stop at 28, so every month has them. Every third contact has a fax; the
    // offset of 45 puts its endings at 55 and above, clear of the phones' 10 to 49.
    builder.Record({"AC" + std::to_string(1001 + i), Pick(kCompanies, i),
                    Pick(kFirstNames, i * 5 + 1), Pick(kLastNames, i * 7 + 3), Pick(kTitles, i * 3),
                    std::to_string(10 + (i * 17) % 990) + " " + Pick(kStreets, i * 5),
                    Pick(kCities, i * 3 + 1), Pick(kStates, i), "00" + std::to_string(101 + i * 7),
                    Phone(i), i % 3 == 0 ? Phone(i + 45) : "", std::to_string(1 + (i * 13) % 20),
                    std::to_string(100 + i * 23), Date(1985 + i % 30, 1 + i % 12, 1 + (i * 3) % 28),
                    i % 4 == 3 ? "F" : "T", balance},
                   deleted);
  }
  return builder;
}

// Unlike the customer list, this one has the whole name in one field, two address lines, two phone
// fields and a numeric key in front, so it needs a different field map.
DbfBuilder Members() {
  DbfBuilder builder;
  // HOME_PHONE and WORK_PHONE use all ten characters that a dBASE III field name can have.
  builder.Date(kYear, kMonth, kDay)
      .Field("MEMBER_NO", 'N', 6)
      .Field("NAME", 'C', 24)
      .Field("ADDRESS1", 'C', 25)
      .Field("ADDRESS2", 'C', 25)
      .Field("TOWN", 'C', 20)
      .Field("HOME_PHONE", 'C', 12)
      .Field("WORK_PHONE", 'C', 12)
      .Field("JOINED", 'D', 8)
      .Field("PAID", 'L', 1);
  // The rows are written by hand to cover special cases: 504 is deleted, 507 has no phone and no
  // date, 508 joined on a leap day, and PAID appears as T, F, Y and N.
  builder
      .Record({"501", "Ada Example", "12 Example Street", "Flat 3", "Exampleton", "555-555-0141",
               "555-555-0142", "19920115", "T"})
      .Record({"502", "Ben Sample", "7 Sample Avenue", "", "Sampleville", "555-555-0143", "",
               "19920302", "T"})
      .Record({"503", "Clara Specimen", "40 Test Court", "", "Testburg", "", "555-555-0144",
               "19930611", "F"})
      .Record({"504", "Dov Tester", "3 Mock Boulevard", "Rear Entrance", "Mockford", "555-555-0145",
               "", "19931224", "T"},
              true)
      .Record({"505", "Edna Placeholder", "88 Demo Lane", "", "Demo Falls", "555-555-0146",
               "555-555-0147", "19940109", "Y"})
      .Record({"506", "Felix Mockup", "5 Placeholder Road", "Unit B", "Exampleton", "555-555-0148",
               "", "19950720", "N"})
      .Record({"507", "Greta Fiction", "19 Example Street", "", "Exampleton", "", "", "", "T"})
      .Record({"508", "Hugo Dummy", "2 Sample Avenue", "", "Sampleville", "555-555-0149",
               "555-555-0150", "19960229", "T"});
  return builder;
}

bool Write(const std::string& path, const DbfBuilder& builder) {
  const std::vector<std::uint8_t> bytes = builder.Bytes();
  // Binary mode keeps the bytes as built; a text stream on some platforms would expand each 0x0A
  // byte and shift the records. An existing file of this name is replaced.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffered bytes, so a disk that fills up at the end is noticed by the
  // test below. A failed open also shows there, as the stream stays in its failed state.
  out.close();
  if (!out) {
    std::fprintf(stderr, "tabvert_make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: tabvert_make_examples [DIRECTORY]\n");
    return 2;
  }
  const std::string directory = argc == 2 ? std::string(argv[1]) + "/" : std::string();
  // The second table is written only if the first succeeded; a failure there leaves CONTACTS.DBF
  // in place.
  const bool written =
      Write(directory + "CONTACTS.DBF", Contacts()) && Write(directory + "MEMBERS.DBF", Members());
  return written ? 0 : 1;
}
