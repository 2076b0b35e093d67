// Fuzz target: the input is a table's field names on its first line, separated by commas (each
// cut to the 11 bytes a descriptor holds; an empty line is a table without fields), then a
// map. The rest of the input is parsed both as a --map argument and as the lines of a map file,
// and each map that parses is fitted to the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "cli/map_argument.h"
#include "contact/field_map.h"
#include "dbf/dbf_table.h"
#include "fuzz_check.h"

namespace {

using tabvert::fuzz::Require;
namespace cli = tabvert::cli;
namespace dbf = tabvert::dbf;

// A target of 0 also passes as in range; it stands for a table field that goes to no contact
// field.
constexpr int kHighestTarget = 21;
constexpr int kMostFields = 1022;  // what a header length of 16 bits can announce

// Every comma separates, so empty names stay as fields: "A,,B" gives three fields and "A," gives
// two.
dbf::Table TableOf(std::string_view names) {
  dbf::Table table;
  // Element 0 is a placeholder: fields count from 1, so the table holds one descriptor more than
  // it has fields.
  table.FieldDescriptors.emplace_back();
  for (std::size_t start = 0; !names.empty();) {
    const std::size_t comma = names.find(',', start);
    // For the last name comma is npos; npos - start still reaches past the text, and substr cuts
    // it to what is left.
    const std::string_view name = names.substr(start, comma - start);
    dbf::DbfFieldDescriptor descriptor;
    std::copy_n(name.begin(), std::min(name.size(), descriptor.name.size()),
                descriptor.name.begin());
    descriptor.type = 'C';
    descriptor.length = 10;
    table.FieldDescriptors.push_back(descriptor);
    // The size includes element 0, so the loop ends once 1022 fields are in, a count that
    // FieldCount's 16 bits can hold.
    if (comma == std::string_view::npos || table.FieldDescriptors.size() > kMostFields) break;
    start = comma + 1;
  }
  table.FieldCount = static_cast<std::int16_t>(table.FieldDescriptors.size() - 1);
  return table;
}

// Only the case of ASCII letters is ignored: 'a' (97) becomes 'A' (65), and other bytes must match
// exactly.
bool SameFolded(std::string_view a, std::string_view b) {
  auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  // The sizes are compared first because this form of std::equal reads as many characters of b as
  // a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return folded(x) == folded(y); });
}

bool InRange(std::int16_t target) {
  return target >= 0 && target <= kHighestTarget;
}

void CheckRequest(const cli::MapRequest& request) {
  Require(std::all_of(request.targets.begin(), request.targets.end(), InRange),
          "a parsed list holds contact field numbers only");
  for (std::size_t i = 0; i < request.named.size(); ++i) {
    const cli::NamedTarget& named = request.named[i];
    Require(!named.name.empty() && InRange(named.target),
            "a parsed pair has a name and a contact field number");
    // Comparing each name with those before it covers every pair once; "Name" and "NAME" count as
    // the same name.
    for (std::size_t j = 0; j < i; ++j) {
      Require(!SameFolded(request.named[j].name, named.name), "no name is accepted twice");
    }
  }
  // Only the part that belongs to the other form must be empty; the part in use may be empty too.
  Require(request.by_position ? request.named.empty() : request.targets.empty(),
          "a map is either a list or pairs");
}

void CheckFitted(const cli::MapRequest& request, const dbf::Table& table) {
  const auto fitted = cli::FitMap(request, table);
  const auto fields = static_cast<std::size_t>(table.FieldCount);
  // For a list the count alone decides: three numbers fit a table of three fields and no other.
  // For pairs either result is accepted here.
  if (request.by_position) {
    Require(fitted.has_value() == (request.targets.size() == fields),
            "a list fits exactly the tables of as many fields");
  }
  if (!fitted) {
    Require(!fitted.error().reason.empty(), "a map that does not fit says why");
    return;
  }
  const tabvert::contact::FieldMap* map = &*fitted;
  Require(map->size() == fields + 1, "a fitted map has an entry for every field and element 0");
  Require((*map)[0] == 0, "element 0 of a fitted map is unused");
  Require(std::all_of(map->begin(), map->end(), InRange),
          "a fitted map holds contact field numbers only");
  for (std::size_t i = 1; i <= fields; ++i) {
    const std::int16_t target = (*map)[i];
    if (request.by_position) {
      // Targets count from 0 and fields from 1: the list 5, 0, 7 must give the map 0, 5, 0, 7.
      Require(target == request.targets[i - 1], "a list gives the fields its numbers in order");
    } else {
      Require(target == 0 || std::any_of(request.named.begin(), request.named.end(),
                                         [&](const auto& named) { return named.target == target; }),
              "a field gets no number that no pair gave");
    }
  }
}

// Parses and, when it parsed, fits the map; the request when there is one.
const cli::MapRequest* Check(const cli::ParsedMap& parsed, const dbf::Table& table) {
  if (!parsed) {
    Require(!parsed.error().reason.empty(), "a map that does not parse says why");
    return nullptr;
  }
  // The returned pointer points into parsed, so the caller must keep its ParsedMap alive while
  // using it; Run holds each in a local variable.
  const cli::MapRequest& request = *parsed;
  CheckRequest(request);
  CheckFitted(request, table);
  return &request;
}

// Two failures are the same when their reasons match; two requests when form, numbers and pairs
// match in order, with names compared by exact case.
bool Same(const cli::ParsedMap& a, const cli::ParsedMap& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error().reason == b.error().reason;
  const auto& first = *a;
  const auto& second = *b;
  return first.by_position == second.by_position && first.targets == second.targets &&
         std::equal(
             first.named.begin(), first.named.end(), second.named.begin(), second.named.end(),
             [](const auto& x, const auto& y) { return x.name == y.name && x.target == y.target; });
}

void Run(std::string_view input) {
  // Without a line feed the whole input is field names and the map is empty. With "NAME,CITY" on
  // the first line and "NAME=3" after it, the table has two fields and the map one pair.
  const std::size_t end = input.find('\n');
  const dbf::Table table = TableOf(input.substr(0, end));
  const std::string_view map = end == std::string_view::npos ? "" : input.substr(end + 1);

  const cli::ParsedMap argument = cli::ParseMapText(map);
  if (const cli::MapRequest* request = Check(argument, table)) {
    Require(request->by_position == (map.find('=') == std::string_view::npos),
            "an argument is a list exactly when it has no \"=\"");
  }

  const cli::ParsedMap lines = cli::ParseMapLines(map, "FUZZ.MAP");
  if (const cli::MapRequest* request = Check(lines, table)) {
    Require(!request->by_position, "a map file holds pairs");
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // A map that already starts with the mark is passed over, since it would then carry two.
  if (!map.starts_with(kByteOrderMark)) {
    Require(
        Same(cli::ParseMapLines(std::string(kByteOrderMark) + std::string(map), "FUZZ.MAP"), lines),
        "a byte-order mark before a map file changes nothing");
  }
}

}  // namespace

// A refused map comes back as an error value with a reason, so an exception out of Run counts as a
// failure; its text is printed before the check fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    Require(false, "parsing and fitting a map throws nothing");
  }
  return 0;
}
