// The progress indicator of a conversion run: a 25-cell bar on row 8 and the percentage of
// records processed on row 10.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "contact/convert_records.h"

namespace tabvert::screens {

// Draws the indicator for read of total records (total above 0). The empty bar is drawn when
// read is 0; at 100 % the bar is removed and only the figure stays. The counts are 32-bit so
// that the figures stay right for tables with more records than a contact file can number.
void ShowProgress(console::Console& console, std::int32_t read, std::int32_t total);

// A conversion run on the screen: "Working..." while a large table is counted, then the
// heading "Field Name  Data" and the indicator, each state of which is presented at once. The
// user's quit at the terminal's size notice stops the run.
class ProgressScreen : public contact::ConversionObserver {
 public:
  explicit ProgressScreen(console::Console& console) : console_(console) {}
  void Counting() override;
  void Writing() override;
  void Progress(std::int32_t read, std::int32_t total) override;
  bool StopRequested() override { return flow_ == terminal::Flow::kQuit; }

 private:
  console::Console& console_;
  terminal::Flow flow_ = terminal::Flow::kGoOn;
};

// The size check before a table's screens: "Working..." while a large table is counted, as
// in a run. TakeBack() blanks row 24 again as the pick list left it, so that the screens that
// follow look as they would without the check.
class CountingScreen : public contact::ConversionObserver {
 public:
  explicit CountingScreen(console::Console& console) : console_(console), progress_(console) {}
  void Counting() override;
  bool StopRequested() override { return progress_.StopRequested(); }
  void TakeBack();

 private:
  console::Console& console_;
  ProgressScreen progress_;
  bool shown_ = false;
};

}  // namespace tabvert::screens
