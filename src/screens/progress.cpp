#include "screens/progress.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "console/text_screen.h"
#include "format/number_mask.h"

namespace tabvert::screens {
namespace {

constexpr int kBarRow = 8;
constexpr int kBarColumn = 27;
constexpr int kBarCells = 25;
constexpr int kFigureRow = 10;
constexpr int kFigureColumn = 29;
constexpr char kShade = '\xB2';
constexpr char kBlock = '\xDB';

void Put(console::Console& console, int row, int column, int colour) {
  console.print.row = static_cast<std::int16_t>(row);
  console.print.column = static_cast<std::int16_t>(column);
  console.print.colour = static_cast<std::uint16_t>(colour);
  console::PrintAt(console);
}

// Nearest whole number, a half going to the even neighbour.
std::int32_t RoundHalfEven(float value) {
  const float lower = std::floor(value);
  const float fraction = value - lower;
  auto whole = static_cast<std::int32_t>(lower);
  if (fraction > 0.5f || (fraction == 0.5f && whole % 2 != 0)) ++whole;
  return whole;
}

}  // namespace

void ShowProgress(console::Console& console, std::int32_t read, std::int32_t total) {
  if (read == 0) {
    console.print.text.assign(kBarCells, kShade);
    Put(console, kBarRow, kBarColumn, console::kYellowOnBlack);
  }
  // The quotient in double precision, then held in single precision as the screen keeps it, so
  // that a figure of exactly one half (1475 of 5000) is one and goes to the even neighbour.
  const auto percent =
      static_cast<float>(static_cast<double>(read) / static_cast<double>(total) * 100.0);
  const std::int32_t rounded = RoundHalfEven(percent);

  const std::int32_t full = std::clamp(rounded / 4, 0, kBarCells);
  console.print.text.assign(static_cast<std::size_t>(full), kBlock);
  Put(console, kBarRow, kBarColumn, console::kWhiteOnBlack);

  if (percent >= 100.0f) {
    console.print.text.assign(80, ' ');
    Put(console, kBarRow, 1, console::kWhiteOnBlack);
    Put(console, kFigureRow, 1, console::kWhiteOnBlack);
  }
  console.print.text = format::FormatNumber(format::NumberToText(rounded), "###");
  console.print.text += "% records processed";
  Put(console, kFigureRow, kFigureColumn, console::kWhiteOnBlack);
}

void ProgressScreen::Counting() {
  // Counting may read many records: the screen must not look frozen meanwhile.
  console_.print.text.assign(80, ' ');
  console_.print.row = 24;
  console_.print.column = 1;
  console_.print.colour = console::kGreyOnBlack;
  console::PrintAt(console_);
  console_.print.text = "Working...";
  console_.print.column = 5;
  console::PrintAt(console_);
  flow_ = console::Present(console_);
}

void CountingScreen::Counting() {
  progress_.Counting();
  shown_ = true;
}

void CountingScreen::TakeBack() {
  if (!std::exchange(shown_, false)) return;
  console_.print.text.assign(80, ' ');
  Put(console_, 24, 1, 0);
}

void ProgressScreen::Writing() {
  console_.print.row = 4;
  console::ClearFromRow(console_);
  console_.print.text = "Field Name  Data";
  console_.print.row = 4;
  console_.print.column = 1;
  console_.print.colour = console::kBlackOnGrey;
  console::PrintAt(console_);
}

void ProgressScreen::Progress(std::int32_t read, std::int32_t total) {
  ShowProgress(console_, read, total);
  flow_ = console::Present(console_);
}

}  // namespace tabvert::screens
