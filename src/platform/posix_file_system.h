// The real file system, with DOS-style names resolved on POSIX.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/system_calls.h"

namespace tabvert::platform {

// The file system of this machine; "~" stands for $HOME.
std::unique_ptr<FileSystem> MakePosixFileSystem();

// The same over the given system calls, with "~" standing for home (no home when empty).
std::unique_ptr<FileSystem> MakePosixFileSystem(std::shared_ptr<SystemCalls> calls,
                                                std::string home);

}  // namespace tabvert::platform
