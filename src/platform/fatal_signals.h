// What must happen even when the process is killed: a device given back (bytes written to it,
// its modes set) and the temporary contact file removed. The handlers do only
// async-signal-safe work, from what this registry holds; the terminal fills in its part.
#pragma once

#include <fcntl.h>
#include <termios.h>

#include <optional>
#include <string_view>

namespace tabvert::platform {

// Installs handlers for every signal whose default ends the process, the real-time ones
// included. Each handler writes the registered bytes, sets the registered modes, removes the
// registered temporary files, then lets the signal take its default course. A signal found
// ignored stays ignored, unless it is one a crash raises. Safe to call more than once.
void InstallFatalSignalHandlers();

// The bytes the handlers write to fd (a terminal's restore sequence); empty to forget them.
// At most 256 bytes are kept.
void SetFatalSignalWrite(int fd, std::string_view bytes);

// The modes the handlers set on fd (the ones a terminal had before the program began).
void SetFatalSignalModes(int fd, const termios& modes);

// Forgets the bytes and the modes, once the device has been given back.
void ForgetFatalSignalWriteAndModes();

// A file that the handlers remove, its path relative to the open directory (so that it is
// found even when the directory has been renamed). Returns a slot for ForgetTemporaryFile;
// none when all slots are taken or the path does not fit. The path is copied; the directory
// must stay open until then.
std::optional<int> RegisterTemporaryFile(std::string_view path, int directory = AT_FDCWD);
void ForgetTemporaryFile(int slot);

}  // namespace tabvert::platform
