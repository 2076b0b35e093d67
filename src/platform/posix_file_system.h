// The real file system, with DOS-style names resolved on POSIX.
#pragma once

#include <memory>

#include "platform/file_system.h"

namespace tabvert::platform {

std::unique_ptr<FileSystem> MakePosixFileSystem();

}  // namespace tabvert::platform
