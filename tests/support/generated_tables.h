// Tables written at test time by programs other than this one: the Python dbf module (through
// tests/write_dbf_table.py) and GDAL's ogr2ogr, both from the same CSV file with a .csvt that
// names the column types. What a contact record made from such a table must hold is worked out
// here from the values given to the writers, never from the table's bytes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

extern char** environ;

namespace tabvert::testing {

struct GivenColumn {
  std::string name;
  std::string csvt_type;  // as GDAL reads it: String(24), Date, Integer(Boolean), Real(10.2)
  std::int16_t target;    // the contact field the column is mapped to
};

// The values as the writers are given them: UTF-8 text, ISO dates, true or false, decimal
// numbers; an empty cell is a null. The writers store text in code page 437, so each row also
// carries its name as those bytes.
struct GivenRow {
  std::vector<std::string> cells;
  std::string name_cp437;
  bool deleted = false;
};

struct GivenTable {
  std::string base;  // the file name without .dbf, and GDAL's layer name
  std::vector<GivenColumn> columns;
  std::vector<GivenRow> rows;
};

// Character, date, logical and numeric fields; deleted records in the middle and at the end,
// a text with a comma and a quote, letters outside ASCII, nulls and numbers at their limits.
inline GivenTable PeopleTable() {
  return {"people",
          {{"NAME", "String(24)", 4},
           {"BORN", "Date", 8},
           {"MEMBER", "Integer(Boolean)", 9},
           {"BALANCE", "Real(10.2)", 10},
           {"VISITS", "Integer(5)", 21}},
          {{{"Ada Byrne", "1985-03-15", "true", "1234.5", "12"}, "Ada Byrne"},
           {{"O'Neil & Sons, \"Ltd\"", "2001-12-01", "false", "-7.25", "0"},
            "O'Neil & Sons, \"Ltd\"",
            true},
           {{"Caf\u00e9 \u00dcnal", "1999-07-04", "true", "0.5", "99999"}, "Caf\x82 \x9Anal"},
           {{"", "2024-02-29", "", "", ""}, ""},
           {{"Zed Last", "1900-01-01", "false", "9999999.99", "1"}, "Zed Last"},
           {{"Gone Too", "2038-01-19", "true", "-0.01", "7"}, "Gone Too", true}}};
}

// The same columns and no rows.
inline GivenTable EmptyTable() {
  GivenTable table = PeopleTable();
  table.base = "empty";
  table.rows.clear();
  return table;
}

enum class TableWriter { kPythonDbf, kOgr2ogr };

// The name of a writer in a parameterised test's name.
inline std::string WriterTestName(TableWriter writer) {
  return writer == TableWriter::kPythonDbf ? "PythonDbf" : "Ogr2ogr";
}

inline const char* WriterName(TableWriter writer) {
  return writer == TableWriter::kPythonDbf ? "python3-dbf" : "ogr2ogr";
}
inline void PrintTo(TableWriter writer, std::ostream* out) {
  *out << WriterName(writer);
}

// The field type each writer really gives a column: GDAL 3.6 writes a boolean column as a
// numeric field of width 1 holding 1 or 0, the dbf module as a logical field.
inline char WrittenType(TableWriter writer, const GivenColumn& column) {
  if (column.csvt_type.starts_with("String")) return 'C';
  if (column.csvt_type == "Date") return 'D';
  if (column.csvt_type == "Integer(Boolean)" && writer == TableWriter::kPythonDbf) return 'L';
  return 'N';
}

struct WrittenTable {
  std::string path;     // the .dbf file, when it was written
  std::string missing;  // the writer is not installed: the reason to skip
  std::string failure;  // the writer ran and failed: what it said
};

// Runs a program found on PATH with its output going to output_file; 127 when it cannot be
// started.
inline int RunProgram(const std::vector<std::string>& argv, const std::string& output_file) {
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return 127;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string CsvCell(const std::string& cell) {
  if (cell.find_first_of(",\"") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Writes BASE.csv and BASE.csvt into directory, then the table from them with the writer:
// directory/BASE.dbf for the dbf module, directory/gdal/BASE.dbf for ogr2ogr (which adds a
// .cpg file beside it).
inline WrittenTable WriteGivenTable(TableWriter writer, const GivenTable& table,
                                    const std::string& directory) {
  const std::string csv = directory + "/" + table.base + ".csv";
  {
    std::ofstream out(csv, std::ios::binary);
    std::ofstream types(directory + "/" + table.base + ".csvt", std::ios::binary);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      out << (c > 0 ? "," : "") << table.columns[c].name;
      types << (c > 0 ? "," : "") << '"' << table.columns[c].csvt_type << '"';
    }
    out << "\n";
    types << "\n";
    for (const GivenRow& row : table.rows) {
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        out << (c > 0 ? "," : "") << CsvCell(row.cells[c]);
      }
      out << "\n";
    }
  }
  std::string deleted;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (table.rows[r].deleted) deleted += (deleted.empty() ? "" : ",") + std::to_string(r);
  }

  const std::string log = directory + "/" + WriterName(writer) + ".log";
  const auto said = [&log] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  WrittenTable written;
  std::vector<std::vector<std::string>> steps;
  if (writer == TableWriter::kPythonDbf) {
    written.path = directory + "/" + table.base + ".dbf";
    std::vector<std::string> step = {TABVERT_DBF_WRITER, csv, written.path};
    if (!deleted.empty()) step.push_back("--delete");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      if (table.rows[r].deleted) step.push_back(std::to_string(r));
    }
    steps.push_back(step);
  } else {
    const std::string folder = directory + "/gdal";
    written.path = folder + "/" + table.base + ".dbf";
    steps.push_back({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=CP437", folder, csv});
    // Without AUTO_REPACK=NO the deleted records would be squeezed out when the file closes.
    if (!deleted.empty()) {
      steps.push_back({"ogrinfo", "-q", "-oo", "AUTO_REPACK=NO", "-dialect", "SQLite", written.path,
                       "-sql", "DELETE FROM " + table.base + " WHERE rowid IN (" + deleted + ")"});
    }
  }
  for (const std::vector<std::string>& step : steps) {
    const int status = RunProgram(step, log);
    if (status == 127 || status == 77) {
      written.missing = step[0] + " cannot run (Debian package " +
                        (writer == TableWriter::kPythonDbf ? "python3-dbf" : "gdal-bin") +
                        ", installed by scripts/install-deps.sh) " + said();
      written.path.clear();
      return written;
    }
    if (status != 0) {
      written.failure = step[0] + " ended with " + std::to_string(status) + ": " + said();
      written.path.clear();
      return written;
    }
  }
  return written;
}

// The 262 bytes of the contact record numbered number that a row must give when each column
// goes to its target and is of the type its writer gave it.
inline std::string ExpectedContact(TableWriter writer, const GivenTable& table, const GivenRow& row,
                                   int number) {
  std::string record(262, ' ');
  for (const auto& [offset, width] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {234, 6}, {252, 10}}) {
    record.replace(offset, width, width, '\0');
  }
  record[0] = static_cast<char>(number & 0xFF);
  record[1] = static_cast<char>(number >> 8);
  const auto put_text = [&record](std::size_t offset, std::size_t width, std::string text) {
    text.resize(std::min(text.size(), width));
    record.replace(offset, text.size(), text);
  };
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const GivenColumn& column = table.columns[c];
    const std::string& cell = row.cells[c];
    std::string text;
    double value = 0;
    switch (WrittenType(writer, column)) {
      case 'C':
        text = row.name_cp437;
        break;
      case 'D':  // YYYY-MM-DD as MM/DD/YY
        text = cell.substr(5, 2) + "/" + cell.substr(8, 2) + "/" + cell.substr(2, 2);
        break;
      case 'L':
        text = cell == "true" ? "-1" : "0";
        break;
      case 'N': {
        // A null is read as no digits, which is 0; numbers are stored with four decimals.
        value = cell == "true"                    ? 1
                : cell.empty() || cell == "false" ? 0
                                                  : std::strtod(cell.c_str(), nullptr);
        char formatted[32];
        std::snprintf(formatted, sizeof formatted, "%.4f", value);
        text = formatted;
        break;
      }
    }
    switch (column.target) {
      case 4:
        put_text(16, 30, text);
        break;
      case 8:
        put_text(106, 25, text);
        break;
      case 9:
        put_text(131, 25, text);
        break;
      case 10:
        put_text(156, 30, text);
        break;
      case 21: {  // a whole number from 1 to 999,999,999, else 0
        const auto whole = static_cast<std::int64_t>(value);
        const std::uint32_t stored =
            whole >= 1 && whole <= 999'999'999 ? static_cast<std::uint32_t>(whole) : 0;
        for (std::size_t i = 0; i < 4; ++i) record[254 + i] = static_cast<char>(stored >> (8 * i));
        break;
      }
    }
  }
  return record;
}

// Every live row's contact record, numbered from 1.
inline std::string ExpectedContacts(TableWriter writer, const GivenTable& table) {
  std::string contacts;
  int number = 0;
  for (const GivenRow& row : table.rows) {
    if (!row.deleted) contacts += ExpectedContact(writer, table, row, ++number);
  }
  return contacts;
}

}  // namespace tabvert::testing
