#include "cli/map_argument.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/command_support.h"
#include "contact/contact_record.h"
#include "dbf/structure.h"
#include "format/text.h"

namespace tabvert::cli {
namespace {

std::string_view TrimmedSpace(std::string_view text) {
  return format::Trim(text, " \t\r");
}

// A mistaken item as a message quotes it: whole when short, else its start and "...", so that
// a file of one huge line gives a message of one line.
std::string Excerpt(std::string_view text) {
  constexpr std::size_t kLongestExcerpt = 40;
  if (text.size() <= kLongestExcerpt) return std::string(text);
  // Reading text[end] is in range because the text is longer than 40 bytes here. With a two-byte
  // character at bytes 39 and 40, the cut moves back to 39 and leaves that character out whole.
  std::size_t end = kLongestExcerpt;
  // Not in the middle of a UTF-8 character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

// A contact-field number: decimal digits only, 0 (the field left unmapped) to the highest
// number the mapping dialog accepts.
platform::Result<std::int16_t> ReadTarget(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return Problem(Quoted(Excerpt(text)) + " is not a number");
  }
  int number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  if (result.ec != std::errc{} || number > contact::HighestTarget()) {
    return Problem(Quoted(Excerpt(text)) + " is not a KRV field number (0 to " +
                   std::to_string(contact::HighestTarget()) + ")");
  }
  return static_cast<std::int16_t>(number);
}

// Adds one NAME=NUMBER pair; where says where it came from, for the message. seen holds the
// names given so far in capitals, so that a map of many lines is checked in one pass.
platform::Result<void> AddPair(MapRequest& request, std::unordered_set<std::string>& seen,
                               std::string_view pair, const std::string& where) {
  const std::size_t equals = pair.find('=');
  const std::string_view name =
      TrimmedSpace(pair.substr(0, equals == std::string_view::npos ? pair.size() : equals));
  if (equals == std::string_view::npos || name.empty()) {
    return Problem(where + Quoted(Excerpt(pair)) + " is not a NAME=NUMBER pair");
  }
  const platform::Result<std::int16_t> target = ReadTarget(TrimmedSpace(pair.substr(equals + 1)));
  if (!target) return Problem(where + target.error().reason);
  if (!seen.insert(format::AsciiUppercase(name)).second) {
    return Problem(where + "the field " + Quoted(Excerpt(name)) + " is named twice");
  }
  request.named.push_back({std::string(name), *target});
  return {};
}

// A field's name as stored, without its padding.
std::string_view StoredName(const dbf::Table& table, int field) {
  // Fields count from 1 here, as in the loops of FitMap and MapTemplate.
  const auto& bytes = table.FieldDescriptors[static_cast<std::size_t>(field)].name;
  return format::TrimBlanks(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Characters, not bytes, for lining up UTF-8 text.
std::size_t Characters(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 character: the two bytes C3 A9 count as one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

ParsedMap ParseMapText(std::string_view text) {
  MapRequest request;
  // No numbers at all: the map of a table without fields.
  if (TrimmedSpace(text).empty()) return request;
  request.by_position = text.find('=') == std::string_view::npos;
  std::unordered_set<std::string> seen;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view item = TrimmedSpace(text.substr(0, comma));
    if (request.by_position) {
      TABVERT_TRY(const std::int16_t target, ReadTarget(item));
      request.targets.push_back(target);
    } else {
      TABVERT_TRY_VOID(AddPair(request, seen, item, ""));
    }
    if (comma == std::string_view::npos) return request;
    text.remove_prefix(comma + 1);
  }
}

ParsedMap ParseMapLines(std::string_view contents, std::string_view file_name) {
  MapRequest request;
  request.by_position = false;
  // Editors that save UTF-8 may start the file with a byte-order mark; it is no part of a name.
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
  int line_number = 0;
  std::unordered_set<std::string> seen;
  while (!contents.empty()) {
    const std::size_t end = contents.find('\n');
    std::string_view line = TrimmedSpace(contents.substr(0, end));
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    // The number is digits only, so a "#" after the "=" can only start a comment.
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      line = TrimmedSpace(line.substr(0, line.find('#', equals)));
    }
    const std::string where =
        std::string(file_name) + ", line " + std::to_string(line_number) + ": ";
    TABVERT_TRY_VOID(AddPair(request, seen, line, where));
  }
  return request;
}

platform::Result<contact::FieldMap> FitMap(const MapRequest& request, const dbf::Table& table) {
  const int field_count = table.FieldCount > 0 ? table.FieldCount : 0;
  contact::FieldMap map(static_cast<std::size_t>(field_count) + 1, 0);
  if (request.by_position) {
    if (request.targets.size() != static_cast<std::size_t>(field_count)) {
      const std::size_t listed = request.targets.size();
      return Problem("the map lists " +
                     (listed == 0
                          ? std::string("no numbers")
                          : std::to_string(listed) + (listed == 1 ? " number" : " numbers")) +
                     " for a table of " + std::to_string(field_count) +
                     (field_count == 1 ? " field" : " fields"));
    }
    for (int i = 1; i <= field_count; ++i) {
      map[static_cast<std::size_t>(i)] = request.targets[static_cast<std::size_t>(i - 1)];
    }
    return map;
  }
  // Each field under its name as stored and as shown, in capitals: one look-up a name.
  std::unordered_map<std::string, std::vector<std::size_t>> fields;
  for (int i = 1; i <= field_count; ++i) {
    const std::string_view name = StoredName(table, i);
    const std::string stored = format::AsciiUppercase(name);
    const std::string shown = format::AsciiUppercase(Cp437AsUtf8(name));
    fields[stored].push_back(static_cast<std::size_t>(i));
    if (shown != stored) fields[shown].push_back(static_cast<std::size_t>(i));
  }
  for (const NamedTarget& named : request.named) {
    const auto found = fields.find(format::AsciiUppercase(named.name));
    if (found == fields.end()) {
      return Problem("the table has no field " + Quoted(Excerpt(named.name)));
    }
    for (const std::size_t field : found->second) map[field] = named.target;
  }
  return map;
}

std::string MapTemplate(const dbf::Table& table, std::string_view table_name) {
  const std::string shown_table = format::EscapeControls(table_name);
  std::string text =
      "# The map of " + shown_table + " for: tabvert convert --map @FILE " + shown_table + "\n" +
      "# Give each field the number of the KRV field it goes to; 0 leaves it out.\n" +
      "# Fields of the usual names are given their KRV field already.\n";
  // The contact fields a value can go to, three to a line.
  constexpr std::size_t kColumn = 26;
  std::string line;
  int in_line = 0;
  for (const contact::ContactField& field : contact::ContactFields()) {
    if (!contact::IsStorable(field.number)) continue;
    std::string entry = (field.number < 10 ? " " : "") + std::to_string(field.number) + " " +
                        std::string(field.label);
    if (in_line == 3) {
      text.append("#  ").append(format::TrimEnd(line, " ")).append("\n");
      line.clear();
      in_line = 0;
    }
    entry.resize(std::max(kColumn, entry.size()), ' ');
    line += entry;
    ++in_line;
  }
  if (!line.empty()) text.append("#  ").append(format::TrimEnd(line, " ")).append("\n");

  const dbf::Structure structure = dbf::StructureOf(table);
  const int field_count = static_cast<int>(structure.fields.size());
  std::vector<std::string> names;
  std::unordered_set<std::int16_t> proposed;
  std::size_t widest = 0;
  for (int i = 1; i <= field_count; ++i) {
    names.push_back(Cp437AsUtf8(StoredName(table, i)));
    widest = std::max(widest, Characters(names.back()));
  }
  for (int i = 1; i <= field_count; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i - 1)];
    const dbf::DbfFieldDescriptor& descriptor = table.FieldDescriptors[static_cast<std::size_t>(i)];
    const dbf::StructureField& field = structure.fields[static_cast<std::size_t>(i - 1)];
    std::string kind = format::AsciiUppercase(field.type) + " " + std::to_string(descriptor.length);
    if (!field.decimals.empty() && descriptor.decimal_count > 0) {
      kind += "," + std::to_string(descriptor.decimal_count);
    }
    const auto before = names.begin() + static_cast<std::ptrdiff_t>(i - 1);
    const bool named_before = std::any_of(names.begin(), before, [&name](const std::string& e) {
      return format::EqualIgnoringAsciiCase(e, name);
    });
    const std::string number = std::to_string(i);
    if (name.empty() || name.front() == '#' || name.find('=') != std::string::npos) {
      text.append("# field ").append(number).append(" (").append(kind);
      text.append(") has no name a map file can give; it stays out\n");
    } else if (named_before) {
      text.append("# field ").append(number).append(" (").append(kind).append(") is named ");
      text.append(name).append(" too, and gets that name's number\n");
    } else {
      // The usual names propose their contact field, each to the first field that has one.
      std::int16_t target = contact::TargetOfUsualName(name);
      if (target != 0 && !proposed.insert(target).second) target = 0;
      const std::string assignment = "=" + std::to_string(target);
      const std::size_t width = Characters(name) + assignment.size();
      text.append(name).append(assignment).append(widest + 4 - std::min(width, widest + 3), ' ');
      text.append("# ").append(kind);
      if (target != 0) {
        text.append("; ").append(
            contact::ContactFields()[static_cast<std::size_t>(target - 1)].label);
        text.append(" (by its name)");
      }
      text.append("\n");
    }
  }
  return text;
}

}  // namespace tabvert::cli
