// Tabvert: converts dBASE III tables into KRV contact files, on a full-screen terminal or by a
// command for scripts. main chooses the face; each reaches the host through the ports it wires.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_flow.h"
#include "arguments.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "platform/fatal_signals.h"
#include "platform/posix_file_system.h"
#include "platform/posix_printer.h"
#include "platform/process.h"
#include "terminal/posix_terminal.h"
#include "terminal/terminal_settings.h"

namespace {

using namespace tabvert;

void Complain(std::string_view message) {
  cli::Complain(stderr, message);
}

// Help, the version or a usage error: answered without the screen, the terminal untouched.
int AnswerWithoutScreen(const program::ParsedArguments& parsed) {
  if (!parsed) {
    Complain(parsed.error().reason);
    std::fputs(cli::TryHelpLine({}).c_str(), stderr);
    return 2;
  }
  const bool help = parsed->action == program::Action::kHelp;
  // A full disk or a closed pipe is a failure, not a silent success.
  if (std::fputs((help ? program::UsageText() : program::VersionText()).c_str(), stdout) >= 0 &&
      std::fflush(stdout) == 0) {
    return 0;
  }
  cli::WriteFailed(stderr, errno, cli::Reader::kWantsAll);
  return 1;
}

int RunScreens(const std::string& directory, const std::optional<std::string>& encoding,
               bool any_version) {
  platform::PrepareProcess();
  const terminal::TerminalSettings settings = terminal::ReadTerminalSettings();
  if (!directory.empty()) {
    if (const platform::Result<void> entered = platform::EnterDirectory(directory); !entered) {
      const platform::Error& error = entered.error();
      Complain("cannot enter '" + (error.name.empty() ? directory : error.name) +
               "': " + error.reason);
      return 1;
    }
  }
  auto opened = terminal::OpenPosixTerminal(0, 1, settings);
  if (!opened) {
    Complain(platform::Describe(opened.error()));
    return 1;
  }
  std::unique_ptr<terminal::Terminal> terminal = std::move(opened).value();
  try {
    auto files = platform::MakePosixFileSystem(settings.utf8);
    auto printer = platform::MakeFirstPrinter();
    app::Program program(*terminal, *files, *printer, app::DefaultSettings());
    program.encoding.name = encoding;
    if (any_version) program.versions = dbf::Versions::kAll;
    if (app::RunMainFlow(program) == app::Ending::kBanner) return 0;
    terminal.reset();  // gives the terminal back before the message
    // The notice's last line holds the cursor: the message, and the shell after it, go below.
    std::fputs("\n", stdout);
    std::fflush(stdout);
    Complain("the terminal is smaller than " + std::to_string(terminal::kScreenColumns) + " x " +
             std::to_string(terminal::kScreenRows));
    return 1;
  } catch (const std::exception& failure) {
    terminal.reset();  // gives the terminal back before the message
    Complain(failure.what());
    return 1;
  }
}

// A command for scripts: no screen, the terminal untouched.
int RunScriptCommand(const std::vector<std::string>& arguments) {
  platform::PrepareProcess();
  // A command killed half-way leaves no temporary contact file either.
  platform::InstallFatalSignalHandlers();
  // Names on a command line are the locale's own bytes, and go back out as they came; in a
  // UTF-8 locale their letters outside ASCII match in either case, as on the screens.
  auto files = platform::MakePosixFileSystem(terminal::ReadTerminalSettings().utf8,
                                             platform::NameRule::kAsWrittenFirst,
                                             platform::Listings::kKeptForTheRun);
  return cli::RunCommand(arguments, *files, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Running out of memory before the screen is up still ends with a message, not an abort.
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!arguments.empty() && cli::IsCommand(arguments.front())) {
      return RunScriptCommand(arguments);
    }
    const program::ParsedArguments parsed = program::ParseArguments(arguments);
    if (!parsed || parsed->action != program::Action::kRun) return AnswerWithoutScreen(parsed);
    return RunScreens(parsed->directory, parsed->encoding, parsed->any_version);
  } catch (const std::exception& failure) {
    Complain(failure.what());
    return 1;
  }
}
