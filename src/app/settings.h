// The program's settings: the texts of the exit banner and of every printed page's trailer.
#pragma once

#include <array>
#include <string>

namespace tabvert::app {

struct Settings {
  std::string NoticeLine;
  std::array<std::string, 3> MakerLines;  // name, street, town with postcode
};

inline Settings DefaultSettings() {
  return {
      "Copyright (c) 2026 The Tabvert Authors - MIT licence",
      {"The Tabvert Project", "Free software for old contact tables", "https://tabvert.invalid"},
  };
}

}  // namespace tabvert::app
