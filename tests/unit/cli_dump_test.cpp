// The dump command over a file of many records: it reads the file in large pieces, lists every
// record once and in order, and stops at the first write that standard output refuses. And the
// lines of its listings, value by value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/contact_listing.h"
#include "contact/contact_record.h"
#include "platform/text_recoder.h"
#include "support/memory_files.h"

namespace tabvert::cli {
namespace {

// A table in code page 437 is listed by the screen's own characters, not recoded: they must
// be the characters the C library's recoding of 437 gives, for every byte that is no control
// code (those the listing shows as the screen's glyphs either way).
TEST(DumpCommandTest, TheScreensCodePage437IsTheLibrarysForEveryCharacter) {
  platform::Result<platform::TextRecoder> recoder =
      platform::TextRecoder::Open("CP437", platform::TextRecoder::Target::kUtf8);
  ASSERT_TRUE(recoder);
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    const std::string one(1, static_cast<char>(byte));
    std::string recoded;
    EXPECT_EQ(recoder->Recode(one, recoded), 0U) << byte;
    EXPECT_EQ(Cp437AsUtf8(one), recoded) << byte;
  }
}

// A line of two values in a form.
std::string LineOf(ListingForm form, const ListedValue& value) {
  ListingText lines;
  ListingLine line(form, lines);
  line.Add(value);
  line.Add(value);
  line.End();
  return std::string(lines.View());
}

// Most code page 437 text goes into CSV as it is, after one look at its bytes; every other
// byte, one that differs in UTF-8 or one that needs quotes, still comes out as the screen shows
// it, in a field quoted as RFC 4180 has it, alone or among other text.
TEST(ListingLineTest, EveryByteOfCodePage437TextInCsv) {
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::string around : {"", "Plain text"}) {
      const std::string bytes = around + static_cast<char>(byte) + around;
      ListedValue value;
      value.text = bytes;
      value.cp437 = true;
      const std::string utf8 = Cp437AsUtf8(bytes);
      std::string field = utf8;
      if (utf8.find_first_of(",\"\r\n") != std::string::npos) {
        field.clear();
        for (const char c : utf8) field += c == '"' ? std::string("\"\"") : std::string(1, c);
        field = "\"" + field + "\"";
      }
      EXPECT_EQ(LineOf(ListingForm::kCsv, value), field + "," + field + "\r\n") << byte;
    }
  }
}

TEST(ListingLineTest, ValuesInEachForm) {
  struct Case {
    const char* what;
    ListingForm form;
    std::string text;
    bool cp437;
    std::string line;
  };
  const std::string long_text(70000, 'x');
  const std::vector<Case> cases = {
      {"csv, text already UTF-8", ListingForm::kCsv, "caf\xC3\xA9", false,
       "caf\xC3\xA9,caf\xC3\xA9\r\n"},
      {"csv, a line break in UTF-8 text", ListingForm::kCsv, "a\r\nb", false,
       "\"a\r\nb\",\"a\r\nb\"\r\n"},
      // Longer than the room a listing starts with, quoted and doubled at its end.
      {"csv, a long value", ListingForm::kCsv, long_text + "\"", true,
       "\"" + long_text + "\"\"\",\"" + long_text + "\"\"\"\r\n"},
      {"json, code page 437", ListingForm::kJson, "\x82t\x82", true,
       "{\"K\":\"\xC3\xA9t\xC3\xA9\",\"K\":\"\xC3\xA9t\xC3\xA9\"}\n"},
      // The most a byte of text takes as JSON: a control character as \u00XX; and a byte that
      // starts no character as U+FFFD.
      {"json, controls and a stray byte", ListingForm::kJson, "\x01\x1F\xFF\"\\", false,
       "{\"K\":\"\\u0001\\u001F\xEF\xBF\xBD\\\"\\\\\",\"K\":\"\\u0001\\u001F\xEF\xBF\xBD\\\"\\\\\"}"
       "\n"},
      {"text, code page 437", ListingForm::kText, "\x82t\x82", true,
       "\xC3\xA9t\xC3\xA9     \xC3\xA9t\xC3\xA9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListedValue value;
    value.text = c.text;
    value.cp437 = c.cp437;
    value.characters = 3;
    value.column_width = 6;
    value.json_key = "\"K\"";
    EXPECT_EQ(LineOf(c.form, value), c.line);
  }
}

constexpr int kRecords = 2000;

// Records numbered 1 to kRecords, blank otherwise.
std::vector<std::uint8_t> NumberedRecords() {
  std::vector<std::uint8_t> bytes;
  contact::ContactRecord record;
  for (int i = 1; i <= kRecords; ++i) {
    contact::ClearContactRecord(record);
    contact::SetRecordNumber(record, static_cast<std::int16_t>(i));
    bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
  }
  return bytes;
}

// The one contact file, which stays with the test so that its reads can be counted after the
// command has let go of it.
class OneContactFile : public testing::MemoryContactFiles {
 public:
  OneContactFile() : contents(NumberedRecords()) {}

  platform::Result<std::unique_ptr<platform::InputFile>> OpenForReading(std::string_view) override {
    return std::unique_ptr<platform::InputFile>(std::make_unique<Forward>(contents));
  }

  testing::MemoryInputFile contents;

 private:
  class Forward : public platform::InputFile {
   public:
    explicit Forward(platform::InputFile& file) : file_(file) {}
    platform::Result<std::size_t> ReadAt(std::uint64_t offset,
                                         std::span<std::uint8_t> buffer) override {
      return file_.ReadAt(offset, buffer);
    }
    void Seek(std::uint64_t offset) override { file_.Seek(offset); }
    platform::Result<std::size_t> Read(std::span<std::uint8_t> buffer) override {
      return file_.Read(buffer);
    }
    std::uint64_t Size() const override { return file_.Size(); }
    platform::FileIdentity Identity() const override { return file_.Identity(); }

   private:
    platform::InputFile& file_;
  };
};

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  return text;
}

// A stream on a pipe whose reader has gone.
std::FILE* ClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  close(ends[0]);
  return fdopen(ends[1], "w");
}

TEST(DumpListingTest, EveryRecordOnceInOrderFromFewReads) {
  OneContactFile files;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_EQ(RunCommand({"dump", "T.KRV"}, files, out, err), 0);
  EXPECT_EQ(Contents(err), "");
  const std::string text = Contents(out);
  std::fclose(out);
  std::fclose(err);

  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), std::size_t{kRecords} + 1);
  for (int i = 1; i <= kRecords; ++i) {
    ASSERT_EQ(std::stoi(lines[static_cast<std::size_t>(i)]), i)
        << lines[static_cast<std::size_t>(i)];
  }
  EXPECT_LT(files.contents.reads, kRecords / 10);
}

TEST(DumpListingTest, AnOutputThatFailsEndsTheDumpAtTheFirstWrite) {
  // Without this the closed pipe would end the test program, as it ends a shell's commands.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* what;
    std::function<std::FILE*()> open;
    std::string errors;
  };
  const std::vector<Case> cases = {
      // A reader that left early (dump | head) is no failure worth a message.
      {"closed pipe", ClosedPipe, ""},
      {"full disk", [] { return std::fopen("/dev/full", "w"); },
       "tabvert: cannot write to standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneContactFile files;
    std::FILE* out = c.open();
    ASSERT_NE(out, nullptr);
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunCommand({"dump", "--csv", "T.KRV"}, files, out, err), 1);
    EXPECT_EQ(Contents(err), c.errors);
    // A piece or two at most: nothing is read once a write has failed.
    EXPECT_LE(files.contents.reads, 2);
    std::fclose(out);
    std::fclose(err);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace tabvert::cli
