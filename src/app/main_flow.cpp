#include "app/main_flow.h"

#include <optional>
#include <string>
#include <utility>

#include "app/prepare_output.h"
#include "console/text_screen.h"
#include "contact/convert_records.h"
#include "screens/closing_screens.h"
#include "screens/map_fields.h"
#include "screens/outcome_screens.h"
#include "screens/progress.h"
#include "screens/select_table.h"
#include "screens/structure_screen.h"

namespace tabvert::app {
namespace {

// The row travels in console.print, because ClearFromRow takes no row of its own.
void ClearFrom(console::Console& console, int row) {
  console.print.row = static_cast<std::int16_t>(row);
  console::ClearFromRow(console);
}

// These are plain terminal::Flow values, so RunCycle can return a screen's result unchanged: kQuit
// leaves the program, kGoOn leads to the closing stage.
constexpr terminal::Flow kClosingStage = terminal::Flow::kGoOn;
constexpr terminal::Flow kLeave = terminal::Flow::kQuit;

// One table, from the path prompt to the totals. Every way out leads to the closing stage, but
// the user's quit at the terminal's size notice, which ends the program.
terminal::Flow RunCycle(Program& program) {
  console::Console& console = program.console;
  screens::Selection& selection = program.selection;

  console::ClearScreen(console);
  selection.SelectionState = screens::Choice::kSelectionPending;
  switch (screens::SelectTable(console, program.files, selection)) {
    case screens::SelectOutcome::kFinished:
      break;
    case screens::SelectOutcome::kQuit:
      return kClosingStage;
    case screens::SelectOutcome::kLeaveProgram:
      return kLeave;
  }
  if (selection.SelectionState != screens::Choice::kTableChosen) {
    return screens::ShowRejection(console, program.print, std::string());
  }
  // A table that will be refused is refused before its contact file and companions are
  // deleted: what makes it one (its version, its header, its size) is known first.
  // A name that cannot be looked up is refused as one that is not there: the screens have no
  // other words for it.
  if (const platform::Result<bool> exists = program.files.Exists(selection.TableFile);
      !exists || !*exists) {
    return screens::ShowRejection(console, program.print, screens::RefusedName(selection));
  }
  program.print.PrintAbandoned = 0;

  dbf::Table& table = program.table;
  table = {};
  platform::Result<dbf::Table, dbf::NotOpened> opened =
      dbf::OpenTable(program.files, selection.TableFile, selection.TableFile, program.versions);
  if (!opened) return screens::ShowNotOpened(console, program.print, selection, opened.error());
  table = std::move(opened).value();
  screens::CountingScreen counting(console);
  if (const std::optional<contact::Conversion> refused = contact::Unconvertible(table, counting)) {
    return screens::ShowConversionProblem(console, *refused, selection.TableName);
  }
  counting.TakeBack();
  switch (PrepareOutput(console, program.files, selection)) {
    case PrepareOutcome::kGoOn:
      break;
    case PrepareOutcome::kRefused:
    case PrepareOutcome::kFailed:
      return kClosingStage;
    case PrepareOutcome::kLeaveProgram:
      return kLeave;
  }
  table.code_page = dbf::RecodingFrom(
      dbf::DeclareCodePage(program.files, selection.TableFile, table.header), program.encoding);
  if (screens::ShowStructure(console, dbf::StructureOf(table), selection.TableName, [&program] {
        return screens::PrintScreen(program.console, program.print);
      }) == kLeave) {
    return kLeave;
  }
  ClearFrom(console, 4);
  switch (screens::MapFields(console, table, program.field_map)) {
    case screens::MapOutcome::kMapped:
      break;
    case screens::MapOutcome::kQuit:
      return kClosingStage;
    case screens::MapOutcome::kLeaveProgram:
      return kLeave;
  }
  screens::ProgressScreen progress(console);
  const contact::Conversion conversion =
      contact::ConvertRecords(table, program.field_map, program.files, selection.OutputName,
                              platform::Replacing::kNothing, progress);
  if (conversion.outcome != contact::Conversion::Outcome::kConverted) {
    return screens::ShowConversionProblem(console, conversion, selection.TableName);
  }
  return screens::ShowTotals(console, conversion);
}

enum class Closing { kAnotherTable, kBanner, kLeaveProgram };

// The closing stage: another table, or the way out.
Closing CloseDown(Program& program) {
  console::Console& console = program.console;
  program.table.file.reset();
  console::ClearScreen(console);
  if (program.print.PrintAbandoned != 0) return Closing::kBanner;
  switch (screens::AskForAnotherTable(console)) {
    case screens::ClosingAnswer::kAnotherTable:
      return Closing::kAnotherTable;
    case screens::ClosingAnswer::kNoMore:
      return Closing::kBanner;
    case screens::ClosingAnswer::kLeaveProgram:
      return Closing::kLeaveProgram;
  }
  return Closing::kLeaveProgram;
}

}  // namespace

// The file system is held by reference and must outlive the Program; the settings are copied.
Program::Program(terminal::Terminal& terminal, platform::FileSystem& file_system,
                 platform::Printer& printer, const Settings& program_settings)
    : console(terminal), files(file_system), print(printer), settings(program_settings) {
  // Taken from the member, not from the argument, which may be a temporary that ends before the
  // Program does.
  print.NoticeLine = settings.NoticeLine;
  print.MakerLines = settings.MakerLines;
}

Ending RunMainFlow(Program& program) {
  for (;;) {
    if (RunCycle(program) == kLeave) return Ending::kQuitAtTheNotice;
    switch (CloseDown(program)) {
      case Closing::kAnotherTable:
        continue;
      case Closing::kBanner:
        return screens::ShowExitBanner(program.console, program.settings.NoticeLine,
                                       program.settings.MakerLines) == kLeave
                   ? Ending::kQuitAtTheNotice
                   : Ending::kBanner;
      case Closing::kLeaveProgram:
        return Ending::kQuitAtTheNotice;
    }
  }
}

}  // namespace tabvert::app
