#include "screens/outcome_screens.h"

#include <string_view>
#include <variant>

#include "console/keyboard.h"
#include "console/keys.h"
#include "console/text_screen.h"
#include "contact/contact_record.h"
#include "format/number_mask.h"
#include "format/text.h"
#include "screens/problem_screen.h"

namespace tabvert::screens {
namespace {

// The continue prompt under the rejection screen. Whatever the key, the cycle then goes to
// the closing stage; P prints the screen first.
terminal::Flow ContinuePrompt(console::Console& console, PrintContext& print) {
  console::PrintCentred(console, 24,
                        " Press <Enter> to continue \xFE <ESC> to Quit \xFE 'P' = Print ",
                        console::kBlackOnGrey);
  const console::Answer answer = console::WaitForKey(console);
  if (answer.quit) return terminal::Flow::kQuit;
  if (answer.key == 'Q' || answer.key == console::kKeyEscape) return terminal::Flow::kGoOn;
  if (answer.key == 'P' && PrintScreenNow(console, print) == terminal::Flow::kQuit) {
    return terminal::Flow::kQuit;
  }
  console.print.row = 5;
  console::ClearFromRow(console);
  return terminal::Flow::kGoOn;
}

}  // namespace

std::string ShortTableNote(const contact::Conversion& conversion) {
  if (conversion.records_held >= conversion.records_announced) return {};
  // A header that announces one record and a file that holds none is the one singular case.
  return "The header announced " + format::GroupedCount(conversion.records_announced) +
         (conversion.records_announced == 1 ? " record" : " records") + "; the file held " +
         format::GroupedCount(conversion.records_held) + ".";
}

std::string LeftOverNote(std::int64_t bytes_left_over) {
  if (bytes_left_over <= 0) return {};
  const bool one = bytes_left_over == 1;
  return format::GroupedCount(bytes_left_over) + (one ? " byte" : " bytes") +
         " after the last whole record " + (one ? "was" : "were") + " left out.";
}

// "Sorry, <name> isn't a data base file that Tabvert recognizes", centred, the name in yellow.
terminal::Flow ShowRejection(console::Console& console, PrintContext& print,
                             const std::string& table_name) {
  console::ClearScreen(console);
  const std::string name =
      format::TrimBlanks(table_name).empty() ? std::string("there") : table_name;
  constexpr std::string_view kBefore = "Sorry, ";
  constexpr std::string_view kAfter = " isn't a data base file that Tabvert recognizes";
  const int column = console::CentredColumn(std::string(kBefore) + name + std::string(kAfter));
  console::PrintAt(console, 5, column, kBefore, console::kWhiteOnBlack);
  console::PrintAt(console, 5, column + static_cast<int>(kBefore.size()), name,
                   console::kYellowOnBlack);
  console::PrintAt(console, 5, column + static_cast<int>(kBefore.size() + name.size()), kAfter,
                   console::kWhiteOnBlack);
  return ContinuePrompt(console, print);
}

terminal::Flow ShowNotOpened(console::Console& console, PrintContext& print,
                             const Selection& selection, const dbf::NotOpened& not_opened) {
  const auto& why = not_opened.why;
  if (const auto* failed = std::get_if<dbf::NotOpened::CannotOpen>(&why)) {
    return ShowFailure(console, Doing::kOpening, selection.TableFile, failed->error);
  }
  if (const auto* failed = std::get_if<dbf::NotOpened::CannotRead>(&why)) {
    return ShowFailure(console, Doing::kReading, selection.TableFile, failed->error);
  }
  // Whatever the reason, the screens say the one thing of a table they refuse.
  return ShowRejection(console, print, RefusedName(selection));
}

terminal::Flow ShowTotals(console::Console& console, const contact::Conversion& conversion) {
  const std::string note = ShortTableNote(conversion);
  if (!note.empty()) console::PrintCentred(console, 20, note, console::kWhiteOnBlack);
  const std::string left_over = LeftOverNote(conversion.bytes_left_over);
  if (!left_over.empty()) console::PrintCentred(console, 21, left_over, console::kWhiteOnBlack);
  console::PrintAt(console, 22, 1, std::string(80, ' '), console::kYellowOnBlack);
  console::PrintCentred(
      console, 22,
      "Total records transfered: " +
          format::FormatNumber(format::NumberToText(conversion.RecordsTransferred), "#####,"),
      console::kYellowOnBlack);
  console::PrintCentred(console, 24, "Press <Enter> to Continue", console::kWhiteOnBlack);
  return console::WaitForKey(console).quit ? terminal::Flow::kQuit : terminal::Flow::kGoOn;
}

terminal::Flow ShowConversionProblem(console::Console& console,
                                     const contact::Conversion& conversion,
                                     const std::string& TableName) {
  switch (conversion.outcome) {
    case contact::Conversion::Outcome::kStopped:
      return terminal::Flow::kQuit;
    case contact::Conversion::Outcome::kConverted:
      return terminal::Flow::kGoOn;
    case contact::Conversion::Outcome::kFailed:
      return ShowProblem(console, FailureText(conversion.failure), "No contact file was written.");
    case contact::Conversion::Outcome::kTooLarge: {
      // Counting stops at the first live record too many.
      const std::string most = format::GroupedCount(contact::kMostContacts);
      return ShowProblem(console,
                         FitWidth(std::string(format::TrimBlanks(TableName)), 40) +
                             " holds more than " + most + " live records",
                         "A contact file holds at most " + most + "; nothing was written.");
    }
  }
  return terminal::Flow::kGoOn;
}

}  // namespace tabvert::screens
