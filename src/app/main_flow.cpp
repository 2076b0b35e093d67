#include "app/main_flow.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/prepare_output.h"
#include "console/keyboard.h"
#include "console/program_title.h"
#include "console/text_screen.h"
#include "contact/convert_records.h"
#include "screens/map_fields.h"
#include "screens/outcome_screens.h"
#include "screens/problem_screen.h"
#include "screens/progress.h"
#include "screens/select_table.h"
#include "screens/structure_screen.h"

namespace tabvert::app {
namespace {

void ClearFrom(console::Console& console, int row) {
  console.print.row = static_cast<std::int16_t>(row);
  console::ClearFromRow(console);
}

// One table, from the path prompt to the totals. Every way out leads to the closing stage.
void RunCycle(Program& program) {
  console::Console& console = program.console;
  dbf::Selection& selection = program.selection;

  console::ClearScreen(console);
  selection.SelectionState = dbf::kSelectionPending;
  if (screens::SelectTable(console, program.files, selection) == screens::SelectOutcome::kQuit) {
    return;
  }
  if (selection.SelectionState != dbf::kTableChosen) {
    screens::ShowRejection(console, program.print, std::string());
    return;
  }
  if (PrepareOutput(console, program.files, selection) != PrepareOutcome::kGoOn) return;
  if (!program.files.Exists(selection.TableFile)) {
    screens::ShowRejection(console, program.print, selection.TableName);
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
      screens::ShowProblem(console, "Cannot open " + selection.TableFile, opened.error);
      return;
    case dbf::OpenedTable::Outcome::kCannotRead:
      screens::ShowProblem(console, "Cannot read " + selection.TableFile, opened.error);
      return;
    case dbf::OpenedTable::Outcome::kRefused:
      screens::ShowRejection(console, program.print, selection.TableName);
      return;
  }
  screens::ShowStructure(console, dbf::StructureOf(table), selection.TableName,
                         [&program] { screens::PrintScreen(program.console, program.print); });
  ClearFrom(console, 4);
  if (screens::MapFields(console, table, program.field_map) == screens::MapOutcome::kQuit) return;
  screens::ProgressScreen progress(console);
  const contact::Conversion conversion =
      contact::ConvertRecords(table, program.field_map, program.files, selection.OutputName,
                              platform::Replacing::kNothing, progress);
  if (conversion.outcome != contact::Conversion::Outcome::kConverted) {
    screens::ShowConversionProblem(console, conversion, selection.TableName);
    return;
  }
  screens::ShowTotals(console, conversion);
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
