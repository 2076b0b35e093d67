#include "app/main_flow.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/messages.h"
#include "app/prepare_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/program_title.h"
#include "console/text_screen.h"
#include "contact/conversion_report.h"
#include "contact/convert_records.h"
#include "contact/map_fields.h"
#include "contact/progress.h"
#include "dbf/structure_screen.h"
#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::app {
namespace {

void ClearFrom(console::Console& console, int row) {
  console.print.row = static_cast<std::int16_t>(row);
  console::ClearFromRow(console);
}

// The continue prompt under the rejection screen. Whatever the key, the cycle then goes to
// the closing stage; P prints the screen first.
void ContinuePrompt(Program& program) {
  console::Console& console = program.console;
  console::PrintCentred(console, 24,
                        " Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ", 112);
  const std::int16_t key = console::WaitForKey(console);
  if (key == 'Q' || key == console::kKeyEscape) return;
  if (key == 'P') print::PrintScreenNow(console, program.print);
  ClearFrom(console, 5);
}

// "Sorry, <name> isn't a data base file that Tabvert recognizes", centred, the name in yellow.
void ShowRejection(Program& program, const std::string& table_name) {
  console::Console& console = program.console;
  console::ClearScreen(console);
  const std::string name =
      format::TrimBlanks(table_name).empty() ? std::string("there") : table_name;
  constexpr std::string_view kBefore = "Sorry, ";
  constexpr std::string_view kAfter = " isn't a data base file that Tabvert recognizes";
  const int column = console::CentredColumn(std::string(kBefore) + name + std::string(kAfter));
  console::PrintAt(console, 5, column, kBefore, 15);
  console::PrintAt(console, 5, column + static_cast<int>(kBefore.size()), name, 14);
  console::PrintAt(console, 5, column + static_cast<int>(kBefore.size() + name.size()), kAfter, 15);
  ContinuePrompt(program);
}

void ShowTotals(Program& program, const contact::Conversion& conversion) {
  console::Console& console = program.console;
  const std::string note = contact::ShortTableNote(conversion);
  if (!note.empty()) console::PrintCentred(console, 20, note, 15);
  console::PrintAt(console, 22, 1, std::string(80, ' '), 14);
  console::PrintCentred(
      console, 22,
      "Total records transfered: " +
          format::FormatNumber(format::NumberToText(conversion.RecordsTransferred), "#####,"),
      14);
  console::PrintCentred(console, 24, "Press <Enter> to Continue", 15);
  console::WaitForKey(console);
}

void ShowConversionProblem(Program& program, const contact::Conversion& conversion) {
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kConverted:
      return;
    case contact::Conversion::Outcome::kFailed:
      ShowProblem(program.console, conversion.failure, "No contact file was written.");
      return;
    case contact::Conversion::Outcome::kTooLarge:
      ShowProblem(program.console,
                  contact::TooLargeText(
                      FitWidth(std::string(format::TrimBlanks(program.selection.TableName)), 40)),
                  contact::kTooLargeConsequence);
      return;
  }
}

// One table, from the path prompt to the totals. Every way out leads to the closing stage.
void RunCycle(Program& program) {
  console::Console& console = program.console;
  select::Selection& selection = program.selection;

  console::ClearScreen(console);
  selection.SelectionState = select::kSelectionPending;
  if (select::SelectTable(console, program.files, selection) == select::SelectOutcome::kQuit) {
    return;
  }
  if (selection.SelectionState != select::kTableChosen) {
    ShowRejection(program, std::string());
    return;
  }
  if (PrepareOutput(console, program.files, selection) != PrepareOutcome::kGoOn) return;
  if (!program.files.Exists(selection.TableFile)) {
    ShowRejection(program, selection.TableName);
    return;
  }
  program.print.PrintAbandoned = 0;

  dbf::OpenedTable opened = dbf::OpenTable(program.files, selection.TableFile, selection.TableFile);
  dbf::Table& table = program.table;
  table = std::move(opened.table);
  switch (opened.outcome) {
    case dbf::OpenedTable::Outcome::kAccepted:
      break;
    case dbf::OpenedTable::Outcome::kCannotOpen:
      ShowProblem(console, "Cannot open " + selection.TableFile, opened.error);
      return;
    case dbf::OpenedTable::Outcome::kCannotRead:
      ShowProblem(console, "Cannot read " + selection.TableFile, opened.error);
      return;
    case dbf::OpenedTable::Outcome::kRefused:
      ShowRejection(program, selection.TableName);
      return;
  }
  dbf::ShowStructure(console, dbf::StructureOf(table), selection.TableName,
                     [&program] { print::PrintScreen(program.console, program.print); });
  ClearFrom(console, 4);
  if (contact::MapFields(console, table, program.field_map) == contact::MapOutcome::kQuit) return;
  contact::ProgressScreen progress(console);
  const contact::Conversion conversion =
      contact::ConvertRecords(table, program.field_map, program.files, selection.OutputName,
                              platform::Replacing::kNothing, progress);
  if (conversion.outcome != contact::Conversion::Outcome::kConverted) {
    ShowConversionProblem(program, conversion);
    return;
  }
  ShowTotals(program, conversion);
}

// The closing stage. True when the user wants to convert another table.
bool CloseDown(Program& program) {
  console::Console& console = program.console;
  program.table.file.reset();
  console::ClearScreen(console);
  if (program.print.PrintAbandoned != 0) return false;
  console.print.text = " Convert another dB file to KRV format (Y/N)? ";
  console.print.colour = 112;
  console::PrintCentredOnRow23(console);
  if (console::WaitForKey(console) == 'Y') return true;
  console::BlankRow23(console);
  return false;
}

void ShowExitBanner(Program& program) {
  console::Console& console = program.console;
  console::PrintCentred(console, 5, console::kProgramTitle, 14);
  console::PrintCentred(console, 7, program.settings.NoticeLine, 14);
  for (int i = 0; i < 3; ++i) {
    console::PrintCentred(console, 13 + i, program.settings.MakerLines[static_cast<std::size_t>(i)],
                          15);
  }
  console.print.row = 25;
  console::BlankRow(console);
  console::SetCursorPosition(console, 23, 1);
  console::ShowCursor(console);
  console::Present(console);
}

}  // namespace

Program::Program(terminal::Terminal& terminal, platform::FileSystem& file_system,
                 platform::Printer& printer, const Settings& program_settings)
    : console(terminal), files(file_system), print(printer), settings(program_settings) {
  print.NoticeLine = settings.NoticeLine;
  print.MakerLines = settings.MakerLines;
}

int RunMainFlow(Program& program) {
  do {
    RunCycle(program);
  } while (CloseDown(program));
  ShowExitBanner(program);
  return 0;
}

}  // namespace tabvert::app
