// The commands for scripts: convert, show and dump, on the same model as the screens. Each
// parses its own options; the exit status is 0 when everything was done, 1 when something
// failed, 2 for arguments that make no sense.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tabvert::cli {

// True when the first argument names one of the commands.
bool IsCommand(std::string_view first_argument);

// Runs the command that arguments[0] names with the arguments after it, writing results to
// out and every message to err.
int RunCommand(const std::vector<std::string>& arguments, platform::FileSystem& files,
               std::FILE* out, std::FILE* err);

// The synopsis of the commands, one line each, for the usage text.
std::string CommandsSynopsis();

// What the commands do, one line each after their names, for the usage text.
std::string CommandsSummary();

// "Try 'tabvert convert --help'." and a newline, after a usage error; "Try 'tabvert --help'."
// for an empty command.
std::string TryHelpLine(std::string_view command);

}  // namespace tabvert::cli
