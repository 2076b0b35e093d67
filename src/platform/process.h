// Process-wide settings the program makes once, before anything else runs.
#pragma once

#include <string>

#include "platform/result.h"

namespace tabvert::platform {

// Ignores SIGXFSZ and SIGPIPE: a file-size limit or a closed connection then makes the write
// fail with an error the program reports, instead of killing it with a file half written.
void PrepareProcess();

// Makes the directory the working directory, so that the program starts as if started there.
// The error names the directory.
Result<void> EnterDirectory(const std::string& directory);

}  // namespace tabvert::platform
