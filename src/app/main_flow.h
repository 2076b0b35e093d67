// The main flow: conversion cycles, one table each, then the closing stage, which starts another
// or ends at the exit banner. The flow only drives: every page it leads through is drawn in
// screens/.
#pragma once

#include "app/settings.h"
#include "console/console.h"
#include "contact/field_map.h"
#include "dbf/code_page.h"
#include "dbf/dbf_table.h"
#include "platform/file_system.h"
#include "platform/printer.h"
#include "screens/print_screen.h"
#include "screens/selection.h"

namespace tabvert::app {

// Everything the program keeps for its whole run.
struct Program {
  Program(terminal::Terminal& terminal, platform::FileSystem& file_system,
          platform::Printer& printer, const Settings& settings);

  console::Console console;
  platform::FileSystem& files;
  screens::PrintContext print;
  Settings settings;
  screens::Selection selection;
  dbf::Table table;
  contact::FieldMap field_map;
  dbf::Encoding encoding;  // the code page of every table's text, or as each declares
  // The versions of table the screens take: version 3 unless the program was started to take
  // them all.
  dbf::Versions versions = dbf::Versions::kDbaseThree;
};

enum class Ending {
  kBanner,          // the user left at the closing question; the exit banner is shown
  kQuitAtTheNotice  // the user quit at the terminal's notice that the window is too small
};

// Runs cycles until the user leaves, and says how the program ended.
Ending RunMainFlow(Program& program);

}  // namespace tabvert::app
