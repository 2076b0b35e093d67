// Tabvert: converts dBASE III tables into KRV contact files, on a full-screen terminal.
#include <cstdio>
#include <exception>
#include <string>

#include "app/main_flow.h"
#include "platform/posix_file_system.h"
#include "platform/posix_printer.h"
#include "platform/process.h"
#include "terminal/posix_terminal.h"
#include "terminal/terminal_settings.h"

int main() {
  using namespace tabvert;
  platform::PrepareProcess();
  const platform::TerminalSettings settings = platform::ReadTerminalSettings();
  std::string error;
  auto terminal = platform::OpenPosixTerminal(0, 1, settings, error);
  if (!terminal) {
    std::fprintf(stderr, "tabvert: %s\n", error.c_str());
    return 1;
  }
  try {
    auto files = platform::MakePosixFileSystem();
    auto printer = platform::MakeFirstPrinter();
    app::Program program(*terminal, *files, *printer, app::DefaultSettings());
    return app::RunMainFlow(program);
  } catch (const std::exception& failure) {
    terminal.reset();  // gives the terminal back before the message
    std::fprintf(stderr, "tabvert: %s\n", failure.what());
    return 1;
  }
}
