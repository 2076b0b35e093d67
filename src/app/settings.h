// The program's settings: the texts of the exit banner and of every printed page's trailer.
#pragma once

#include <array>
#include <string>

namespace tabvert::app {

struct Settings {
  std::string NoticeLine;
  std::array<std::string, 3> MakerLines;  // name, street, town with postcode
};

// Neutral texts: the project, and an address that is plainly not a real one.
inline Settings DefaultSettings() {
  return {
      "Copyright (c) 2026 The Tabvert Authors - MIT licence",
      {"The Tabvert Project", "1 Example Street", "Exampletown EX1 0AA"},
  };
}

}  // namespace tabvert::app
