// The program's name and version, as its screens and printed pages show them.
#pragma once

#include <string_view>

namespace tabvert::console {

inline constexpr std::string_view kProgramTitle = "Tabvert Program v 1.01";

}  // namespace tabvert::console
