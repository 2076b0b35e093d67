// The screen print against a scripted keyboard and a recording printer.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "format/text.h"
#include "screens/print_screen.h"
#include "support/recording_printer.h"
#include "support/scripted_terminal.h"

namespace tabvert::screens {
namespace {

using testing::CellAt;
using testing::RecordingPrinter;
using testing::RowText;
using testing::RowTrimmed;
using testing::ScriptedTerminal;

// Queued keys answer the question on row 24, and queued status bytes decide whether the printer
// counts as ready. After a Y the printer is tested with a blank and a backspace, then screen rows
// 1 to 24 go out between blank lines and a trailer, the job is ended, and rows 23 and 24 are left
// blank. The recording printer keeps the test bytes in sent and the page in written, and Stream()
// gives both in order. Keys and printer answers have to be queued before the call they are meant
// for.
constexpr std::string_view kQuestion = " Print screen (Y)? ";
// These 34 characters take columns 23 to 56 of row 24, which is where the 22 blanks before and 24
// after in the expected rows come from.
constexpr std::string_view kPrinterOff = " Turn Printer ON! \xFE Press <Enter> ";
constexpr std::uint8_t kOff = RecordingPrinter::kOff;
constexpr std::uint8_t kReady = RecordingPrinter::kReady;

std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

class PrintScreenTest : public ::testing::Test {
 protected:
  // Recognisable texts for the trailer: the notice ends the program line, and the three maker
  // lines are each centred on a line of their own.
  PrintScreenTest() {
    print_.NoticeLine = "Rights";
    print_.MakerLines = {"Maker", "Street 1", "Town"};
  }

  // PrintAt takes its text, place and colour from console_.print and not from arguments, so all
  // four are set before the call.
  void Put(int row, int column, std::string_view text, int colour = 7) {
    console_.print.text = text;
    console_.print.row = static_cast<std::int16_t>(row);
    console_.print.column = static_cast<std::int16_t>(column);
    console_.print.colour = static_cast<std::uint16_t>(colour);
    console::PrintAt(console_);
  }
  void PutCharacter(int row, int column, std::uint8_t character) {
    // Rows and columns count from 1: row 6, column 80 is cell 479. Only the character changes and
    // the attribute stays, which lets a test place a NUL in a cell directly.
    console_.screen.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)].character =
        character;
  }
  // A caller's texts on the rows the print takes away.
  void FillQuestionRows() {
    Put(23, 1, "a question of the caller", 112);
    Put(24, 1, "a prompt of the caller", 112);
  }

  // The console is built from the terminal and the print context from the printer, so each device
  // has to be declared before its user.
  ScriptedTerminal terminal_;
  console::Console console_{terminal_};
  RecordingPrinter printer_;
  PrintContext print_{printer_};
};

TEST_F(PrintScreenTest, EveryAnswerButYPrintsNothingAndClearsTheQuestionRows) {
  for (const char* key : {"N", "\r", "\x1b", "P", "Q", "n", "q"}) {
    SCOPED_TRACE(key);
    ScriptedTerminal terminal;
    console::Console console(terminal);
    RecordingPrinter printer;
    PrintContext print(printer);
    // Set beforehand so that the 0 expected later shows the flag was cleared, even when the answer
    // is no.
    print.PrintAbandoned = 1;
    console.print.text = "a question of the caller";
    console.print.row = 23;
    console.print.column = 1;
    console.print.colour = 112;
    console::PrintAt(console);
    terminal.Type(key);

    EXPECT_EQ(PrintScreen(console, print), terminal::Flow::kGoOn);

    EXPECT_EQ(print.PrintAbandoned, 0);
    EXPECT_TRUE(printer.stream.empty());
    EXPECT_EQ(printer.jobs_ended, 0);
    EXPECT_EQ(terminal.bells, 0);
    ASSERT_EQ(terminal.waits.size(), 1u);
    const auto& asked = terminal.waits[0].cells;
    // RowTrimmed drops the question's closing blank, so only 18 of its 19 characters are compared.
    // Its opening blank is in column 31 and already has the question's colour.
    EXPECT_EQ(RowTrimmed(asked, 24), Blanks(30) + std::string(kQuestion).substr(0, 18));
    EXPECT_EQ(CellAt(asked, 24, 31).attribute, 112);
    EXPECT_EQ(RowText(console.screen.cells, 23), Blanks(80));
    EXPECT_EQ(RowText(console.screen.cells, 24), Blanks(80));
    // Row 23 was in colour 112, so clearing has to reset the attribute as well as the characters.
    EXPECT_EQ(CellAt(console.screen.cells, 23, 1).attribute, 7);
  }
}

TEST_F(PrintScreenTest, SmallYAnswersLikeCapitalY) {
  terminal_.Type("y");
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  // The blank tests the printer and the backspace takes it back, so the page still starts at the
  // left edge.
  EXPECT_EQ(printer_.sent, (std::vector<std::uint8_t>{' ', 8}));
  EXPECT_FALSE(printer_.written.empty());
  EXPECT_EQ(printer_.jobs_ended, 1);
}

TEST_F(PrintScreenTest, ThePageIsTheScreenRowsFramedByBlankLinesAndTheTrailer) {
  Put(1, 1, "\xC9\xCD\xCD\xBB");      // frame characters
  Put(2, 4, "indented  ");            // leading blanks kept, trailing ones dropped
  Put(3, 1, std::string("A\0B", 3));  // a NUL inside a row is sent
  // NULs at the end of a row are dropped like blanks, while the one between A and B is kept: row 3
  // prints as three bytes.
  for (int column = 4; column <= 80; ++column) PutCharacter(3, column, 0);  // trailing NULs
  Put(5, 80, "\xFE");  // the last cell of a row
  Put(6, 1, std::string(78, 'x'));
  // Column 79 is blank and column 80 a NUL, so trimming has to take both kinds in one pass from
  // the end; dropping only the NULs would leave a blank on the line.
  PutCharacter(6, 80, 0);  // a blank and a NUL after the text
  Put(22, 1, "last page row");
  FillQuestionRows();
  terminal_.locks.caps_lock = terminal::LockState::kOn;  // row 25 shows " CAP "
  terminal_.Type("Y");

  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);

  // The stream starts with the two bytes of the printer test, which come before the page.
  std::string expected = " \b";
  // A centred line holding one blank: 41 blanks of indent and the blank itself.
  expected += Blanks(42) + "\r\n" + Blanks(42) + "\r\n";
  expected += "\xC9\xCD\xCD\xBB\r\n";
  expected += "   indented\r\n";
  expected += std::string("A\0B", 3) + "\r\n";
  expected += "\r\n";
  expected += Blanks(79) + "\xFE\r\n";
  expected += std::string(78, 'x') + "\r\n";
  // Fifteen empty rows, 7 to 21. An empty row still gives its line end, so the page keeps the
  // height of the screen.
  for (int row = 7; row <= 21; ++row) {
    expected += "\r\n";
  }
  expected += "last page row\r\n";
  expected += "a question of the caller\r\n";  // row 23 is read before it is blanked
  expected += "\r\n";                          // row 24: the question was cleared first
  expected += Blanks(42) + "\r\n" + Blanks(42) + "\r\n";
  // The program line has 31 characters: 41 less half of that, rounded down to 15, leaves 26
  // blanks.
  expected += Blanks(26) + "Tabvert Program v 1.01 - Rights\r\n";
  expected += Blanks(42) + "\r\n";
  expected += Blanks(39) + "Maker\r\n";
  expected += Blanks(37) + "Street 1\r\n";
  expected += Blanks(39) + "Town\r\n";
  // The form feed comes last, after the trailer, and ejects the page.
  expected += "\f";
  EXPECT_EQ(printer_.Stream(), expected);
  EXPECT_EQ(printer_.jobs_ended, 1);
  EXPECT_EQ(terminal_.bells, 0);
  EXPECT_EQ(terminal_.waits.size(), 1u);  // the question alone: no message

  EXPECT_EQ(RowTrimmed(console_.screen.cells, 1), "\xC9\xCD\xCD\xBB");  // the page stays
  EXPECT_EQ(RowTrimmed(console_.screen.cells, 22), "last page row");
  EXPECT_EQ(RowText(console_.screen.cells, 23), Blanks(80));
  EXPECT_EQ(RowText(console_.screen.cells, 24), Blanks(80));
  EXPECT_EQ(RowText(console_.screen.cells, 25).substr(68, 5), " CAP ");
}

TEST_F(PrintScreenTest, PrintScreenNowPrintsWithoutAskingAndKeepsTheAbandonedFlag) {
  FillQuestionRows();
  print_.PrintAbandoned = 1;
  EXPECT_EQ(PrintScreenNow(console_, print_), terminal::Flow::kGoOn);
  // Only the path with the question clears the flag; here the 1 set above must survive a print
  // that succeeds.
  EXPECT_EQ(print_.PrintAbandoned, 1);
  EXPECT_TRUE(terminal_.waits.empty());
  EXPECT_EQ(printer_.jobs_ended, 1);
  const std::string stream = printer_.Stream();
  EXPECT_EQ(stream.substr(0, 2), " \b");
  EXPECT_EQ(stream.back(), '\f');
  // The line end of row 23, the empty row 24 and the first blank line of the trailer, one after
  // the other.
  EXPECT_NE(stream.find("\r\n\r\n" + Blanks(42)), std::string::npos);  // row 24 printed empty
  EXPECT_EQ(RowText(console_.screen.cells, 23), Blanks(80));
  EXPECT_EQ(RowText(console_.screen.cells, 24), Blanks(80));
}

struct ReadinessCase {
  const char* name;
  std::vector<std::uint8_t> statuses;
  std::vector<std::uint8_t> sent;
  int messages;
  bool printed;
};

TEST_F(PrintScreenTest, ThePrinterIsTestedUpToThreeTimesWithAMessageAfterEachFailure) {
  // Each round sends the blank and, only if that finds the printer ready, the backspace. A refused
  // backspace starts a new round with the blank, so {ready, off, ready, ready} sends blank,
  // backspace, blank, backspace. The third failed round still shows its message, and then the
  // print is given up.
  const ReadinessCase cases[] = {
      {"ready at once", {kReady, kReady}, {' ', 8}, 0, true},
      {"ready at the second test", {kOff, kReady, kReady}, {' ', ' ', 8}, 1, true},
      {"backspace refused once", {kReady, kOff, kReady, kReady}, {' ', 8, ' ', 8}, 1, true},
      {"ready at the third test", {kOff, kOff, kReady, kReady}, {' ', ' ', ' ', 8}, 2, true},
      {"never ready", {kOff, kOff, kOff}, {' ', ' ', ' '}, 3, false},
  };
  for (const ReadinessCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal terminal;
    console::Console console(terminal);
    RecordingPrinter printer;
    for (std::uint8_t status : test.statuses) {
      printer.Answer({status});
    }
    PrintContext print(printer);
    // Any of the six keys goes on after the message; Esc does not cancel.
    terminal.Type("Y\x1bQN");

    EXPECT_EQ(PrintScreen(console, print), terminal::Flow::kGoOn);

    EXPECT_EQ(printer.sent, test.sent);
    EXPECT_EQ(terminal.bells, test.messages);
    // One wait for the question and one for each message; the loop below therefore starts at 1.
    EXPECT_EQ(terminal.waits.size(), static_cast<std::size_t>(1 + test.messages));
    for (std::size_t i = 1; i < terminal.waits.size(); ++i) {
      const auto& shown = terminal.waits[i].cells;
      EXPECT_EQ(RowText(shown, 24), Blanks(22) + std::string(kPrinterOff) + Blanks(24));
      EXPECT_EQ(CellAt(shown, 24, 23).attribute, 112);
      EXPECT_EQ(CellAt(shown, 24, 56).attribute, 112);
    }
    EXPECT_EQ(!printer.written.empty(), test.printed);
    // Only a print given up after the third failure sets the flag; one that succeeded after a
    // message does not.
    EXPECT_EQ(print.PrintAbandoned, test.printed ? 0 : 1);
    // The port ends the job either way; one without a page is dropped there.
    EXPECT_EQ(printer.jobs_ended, 1);
    EXPECT_EQ(RowText(console.screen.cells, 23), Blanks(80));
    EXPECT_EQ(RowText(console.screen.cells, 24), Blanks(80));
  }
}

// Keeps row 24 as the display showed it each time the bell sounded.
class BellTerminal : public ScriptedTerminal {
 public:
  void Bell() override {
    ScriptedTerminal::Bell();
    // Taken from the cells the terminal was last shown, so a message that was only in the
    // console's own buffer when the bell rang would be missing.
    rows_at_bell.push_back(RowText(shown.cells, 24));
  }
  std::vector<std::string> rows_at_bell;
};

TEST_F(PrintScreenTest, TheMessageIsOnTheDisplayWhenTheBellSounds) {
  BellTerminal terminal;
  console::Console console(terminal);
  printer_.Answer({kOff, kReady, kReady});
  terminal.Type("Y\r");
  EXPECT_EQ(PrintScreen(console, print_), terminal::Flow::kGoOn);
  EXPECT_EQ(terminal.rows_at_bell,
            std::vector<std::string>{Blanks(22) + std::string(kPrinterOff) + Blanks(24)});
}

TEST_F(PrintScreenTest, ANewQuestionClearsTheAbandonedFlagOfTheLastPrint) {
  printer_.Answer({kOff, kOff, kOff});
  // The first Y and three Enters use up the three failed rounds; the last Y answers the second
  // question, by which time the queued failures are gone.
  terminal_.Type(
      "Y\r\r\r"
      "Y");
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  EXPECT_EQ(print_.PrintAbandoned, 1);
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  EXPECT_EQ(print_.PrintAbandoned, 0);
  EXPECT_EQ(printer_.jobs_ended, 2);
  EXPECT_FALSE(printer_.written.empty());
}

TEST_F(PrintScreenTest, AJobThePrinterRefusesIsReportedWithTheSystemsReason) {
  // The result that ending the job will give. The page has been written by then, so the refusal
  // shows up only at this last step.
  printer_.end_job = platform::Error{0, "Destination \"desk\" is not accepting jobs.", {}};
  terminal_.Type("Y\r");
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  ASSERT_EQ(terminal_.waits.size(), 2u);
  const std::string message =
      " Printing failed: Destination \"desk\" is not accepting jobs. \xFE Press <Enter> ";
  const auto& shown = terminal_.waits[1].cells;
  // The message has 76 characters and starts in column 2, 40 less half its length. RowTrimmed
  // drops its closing blank, so the comparison leaves out the last character.
  const int start = 40 - static_cast<int>(message.size() / 2);
  EXPECT_EQ(RowTrimmed(shown, 24), Blanks(start - 1) + message.substr(0, message.size() - 1));
  EXPECT_EQ(CellAt(shown, 24, start).attribute, 112);
  EXPECT_EQ(RowText(console_.screen.cells, 24), Blanks(80));
  EXPECT_EQ(RowText(console_.screen.cells, 23), Blanks(80));
  // A refused job is not an abandoned one: the printer was ready and the page was sent.
  EXPECT_EQ(print_.PrintAbandoned, 0);
}

TEST_F(PrintScreenTest, ADeviceThatFailsIsNamedBeforeTheSystemsReason) {
  printer_.end_job = platform::SystemError(EACCES, "/dev/usb/lp0");
  terminal_.Type("Y\r");
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  ASSERT_EQ(terminal_.waits.size(), 2u);
  EXPECT_EQ(format::TrimBlanks(RowText(terminal_.waits[1].cells, 24)),
            "Printing failed: /dev/usb/lp0: Permission denied \xFE Press <Enter>");
}

TEST_F(PrintScreenTest, ALongOrForeignReasonIsFittedIntoRow24) {
  // The two bytes \xC3\xBC are one letter in UTF-8. Each byte becomes a question mark of its own,
  // so the row shows two.
  printer_.end_job = platform::Error{0, "Die Warteschlange \xC3\xBC" + std::string(100, 'z'), {}};
  terminal_.Type("Y\r");
  EXPECT_EQ(PrintScreen(console_, print_), terminal::Flow::kGoOn);
  ASSERT_EQ(terminal_.waits.size(), 2u);
  // The message starts in column 1 and leaves the last column free.
  const std::string row = RowText(terminal_.waits[1].cells, 24);
  EXPECT_EQ(row.substr(0, 38), " Printing failed: Die Warteschlange ??");
  // The reason is cut and ends in three dots, so that the request to press Enter always stays
  // whole. The message takes 79 columns, its closing blank in column 79 in its own colour and
  // column 80 untouched.
  EXPECT_TRUE(row.ends_with("zzz... \xFE Press <Enter>  ")) << row;
  EXPECT_EQ(CellAt(terminal_.waits[1].cells, 24, 79).attribute, 112);
  EXPECT_EQ(CellAt(terminal_.waits[1].cells, 24, 80).attribute, 7);
  EXPECT_EQ(RowText(terminal_.waits[1].cells, 23), Blanks(80));
}

TEST(PrinterReadyTest, BothTestBytesMustFindThePrinterSelectedAndFreeOfErrors) {
  struct Case {
    std::uint8_t blank_status;
    std::uint8_t backspace_status;
    bool ready;
    std::vector<std::uint8_t> sent;
  };
  const Case cases[] =
      {
          {0x90, 0x90, true, {' ', 8}},
          {0x10, 0xD0, true, {' ', 8}},  // busy and acknowledge are ignored
          {0xD0, 0x50, true, {' ', 8}},
          {0x08, 0x90, false, {' '}},  // I/O error: the backspace is not sent
          {0x80, 0x90, false, {' '}},  // not selected
          {0xB0, 0x90, false, {' '}},  // out of paper
          {0x91, 0x90, false, {' '}},  // time-out
          {0x92, 0x90, false, {' '}},  // reserved bits
          {0x94, 0x90, false, {' '}},
          {0x98, 0x90, false, {' '}},
          {0x90, 0x08, false, {' ', 8}},
          {0x90, 0xB0, false, {' ', 8}},
      };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << int{test.blank_status} << " " << int{test.backspace_status});
    RecordingPrinter printer;
    printer.Answer({test.blank_status, test.backspace_status});
    PrintContext print(printer);
    EXPECT_EQ(PrinterReady(print, 1), test.ready);
    EXPECT_EQ(printer.sent, test.sent);
  }
  RecordingPrinter printer;
  PrintContext print(printer);
  EXPECT_FALSE(PrinterReady(print, 2));  // there is no second printer
  EXPECT_TRUE(printer.sent.empty());
}

TEST(PrinterCentredLineTest, CentresOnEightyTwoColumnsAndNeverIndentsBelowZero) {
  struct Case {
    std::size_t length;
    std::size_t blanks;
  };
  // The indent is 41 less half the length, rounded down: 3 characters give 40 and 81 give 1. From
  // 82 on it is 0, and for 200, where the sum would be negative, it stays 0 and the text is sent
  // uncut.
  for (const Case test : {Case{0, 41}, Case{1, 41}, Case{3, 40}, Case{31, 26}, Case{81, 1},
                          Case{82, 0}, Case{83, 0}, Case{200, 0}}) {
    SCOPED_TRACE(test.length);
    RecordingPrinter printer;
    PrintContext print(printer);
    const std::string text(test.length, 'x');
    PrinterCentredLine(print, text);
    EXPECT_EQ(printer.Stream(), Blanks(test.blanks) + text + "\r\n");
  }
  RecordingPrinter printer;
  PrintContext print(printer);
  // A single blank is text like any other: it is indented by 41 and sent, which makes the 42
  // blanks of the page's blank lines.
  PrinterCentredLine(print, " ");
  EXPECT_EQ(printer.Stream(), Blanks(42) + "\r\n");
}

}  // namespace
}  // namespace tabvert::screens
