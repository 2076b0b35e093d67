// The first printer of a POSIX machine: the print scheduler's default destination, else the
// first line-printer device, else a printer that is never ready.
#pragma once

#include <memory>

#include "platform/printer.h"

namespace tabvert::platform {

std::unique_ptr<Printer> MakeFirstPrinter();

}  // namespace tabvert::platform
