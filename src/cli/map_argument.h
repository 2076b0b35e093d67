// The --map argument of the convert command: a list of contact-field numbers, one per table
// field, or NAME=NUMBER pairs, given on the command line or as the lines of a file. Parsing
// and fitting it to a table are plain functions, so that every form and mistake is a row of
// a test table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contact/field_map.h"
#include "dbf/dbf_table.h"
#include "platform/result.h"

namespace tabvert::cli {

struct NamedTarget {
  std::string name;
  std::int16_t target = 0;
};

// What the user asked for, before it meets a table: either numbers for the fields in their
// order, or targets for the fields named (the others get 0).
struct MapRequest {
  bool by_position = true;
  std::vector<std::int16_t> targets;  // by position
  std::vector<NamedTarget> named;     // by name
};

// The request, or a mistake in the argument: the error's reason names it in words, without a
// newline.
using ParsedMap = platform::Result<MapRequest>;

// A comma list: "3,4,0,5" or "ACCOUNT=3,COMPANY=4"; an empty text is the map of a table without
// fields. An "@FILE" argument is read by the caller and given to ParseMapLines.
ParsedMap ParseMapText(std::string_view text);

// The lines of a map file: NAME=NUMBER each, blank lines and lines starting with "#" skipped,
// and a UTF-8 byte-order mark before the first line. A "#" after the number starts a comment
// that runs to the end of the line. The file's name goes into the messages.
ParsedMap ParseMapLines(std::string_view contents, std::string_view file_name);

// The field map for this table (table.FieldCount + 1 entries, element 0 unused), or what does
// not fit: a list of another length, or a name the table does not have. A name matches a field
// whose stored name it equals, or the stored name as shown (code page 437 in UTF-8), letter
// case of ASCII ignored either way.
platform::Result<contact::FieldMap> FitMap(const MapRequest& request, const dbf::Table& table);

// The map file the show command writes for a table, which ParseMapLines and FitMap read back:
// a few comment lines on filling it in, with the numbers of the contact fields, then NAME=0 for
// each field with its type and width in a trailing comment. A field the file cannot name (no
// name, a "=" in it, a name given to an earlier field) is told in a comment line instead.
std::string MapTemplate(const dbf::Table& table, std::string_view table_name);

}  // namespace tabvert::cli
