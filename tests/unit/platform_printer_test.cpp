// The first printer's job handling and the line-printer device, without a real printer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/job_printer.h"
#include "platform/lp_device_printer.h"

namespace tabvert::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first printer as the finder reports it, one status per look, and the jobs handed to it.
struct ScriptedFinder {
  // A call uses up one scripted status. Once the queue is empty, the status stays at the default
  // of PrinterFound.
  PrinterFound Find() {
    PrinterFound found;
    if (!statuses.empty()) {
      found.status = statuses.front();
      statuses.pop_front();
    }
    if (present) {
      // The callback holds a pointer to this finder, so the finder must stay in place for as long
      // as a callback may be called. Without a printer, deliver stays empty.
      found.deliver = [this](std::span<const std::uint8_t> job) {
        // The job is recorded before the scripted result is returned, so a job that fails is
        // listed as well.
        delivered.emplace_back(job.begin(), job.end());
        return failure;
      };
    }
    return found;
  }

  std::deque<std::uint8_t> statuses;
  bool present = true;
  std::vector<Bytes> delivered;
  // Default-constructed, this means success; a test assigns an Error to make deliveries fail.
  Result<void> failure;
};

class JobPrinterTest : public ::testing::Test {
 protected:
  void Page(std::initializer_list<std::uint8_t> bytes) {
    const Bytes page(bytes);
    printer_.Write(page);
  }

  ScriptedFinder finder_;
  // The printer calls back into finder_, which is therefore declared first: it is built before the
  // printer and destroyed after it.
  JobPrinter printer_{[this] { return finder_.Find(); }};
};

// The first space meets a printer that is not ready and is lost. The second space and the 8 are
// taken, so the job starts with ' ', 8 and the pages follow unchanged, zero byte included.
TEST_F(JobPrinterTest, OnePrintGoesOutAsOneJobWithoutTheBytesAnOffPrinterLost) {
  finder_.statuses = {kPrinterNotReadyStatus, kPrinterReadyStatus, 0xD0, kPrinterReadyStatus};
  EXPECT_EQ(printer_.SendByte(' '), kPrinterNotReadyStatus);
  EXPECT_EQ(printer_.SendByte(' '), kPrinterReadyStatus);
  EXPECT_EQ(printer_.SendByte(8), 0xD0);  // acknowledging: the byte is taken
  Page({'A', 0, 0xFE, '\r', '\n'});
  Page({12});
  EXPECT_TRUE(finder_.delivered.empty());  // nothing leaves before the print ends

  EXPECT_TRUE(printer_.EndJob());
  ASSERT_EQ(finder_.delivered.size(), 1u);
  EXPECT_EQ(finder_.delivered[0], (Bytes{' ', 8, 'A', 0, 0xFE, '\r', '\n', 12}));

  // The next print is a job of its own.
  EXPECT_EQ(printer_.SendByte(' '), kPrinterReadyStatus);
  Page({'B'});
  EXPECT_TRUE(printer_.EndJob());
  ASSERT_EQ(finder_.delivered.size(), 2u);
  EXPECT_EQ(finder_.delivered[1], (Bytes{' ', 'B'}));
}

// The first space is taken, the 8 and the second space are not. Without a page EndJob succeeds,
// delivers nothing and forgets the held space; otherwise the next job would begin with two spaces.
TEST_F(JobPrinterTest, APrintGivenUpAfterItsReadinessTestsLeavesNoJob) {
  finder_.statuses = {kPrinterReadyStatus, kPrinterNotReadyStatus, kPrinterNotReadyStatus};
  printer_.SendByte(' ');  // taken, but no page follows
  printer_.SendByte(8);
  printer_.SendByte(' ');
  EXPECT_TRUE(printer_.EndJob());
  EXPECT_TRUE(finder_.delivered.empty());

  finder_.statuses = {kPrinterReadyStatus};
  printer_.SendByte(' ');
  Page({'C'});
  EXPECT_TRUE(printer_.EndJob());
  ASSERT_EQ(finder_.delivered.size(), 1u);
  EXPECT_EQ(finder_.delivered[0], (Bytes{' ', 'C'}));  // nothing of the abandoned print
}

TEST_F(JobPrinterTest, TheReasonAPrinterGivesForAFailedJobIsPassedOn) {
  // Code 0 with an empty name leaves just the reason, so Describe must return the printer's
  // sentence without a prefix.
  finder_.failure = Error{0, "Destination \"desk\" is not accepting jobs.", {}};
  finder_.statuses = {kPrinterReadyStatus};
  printer_.SendByte(' ');
  Page({'D'});
  const Result<void> ended = printer_.EndJob();
  ASSERT_FALSE(ended);
  EXPECT_EQ(Describe(ended.error()), "Destination \"desk\" is not accepting jobs.");
}

TEST_F(JobPrinterTest, NoPrinterAtAllNeverTakesAByte) {
  finder_.present = false;
  EXPECT_EQ(printer_.SendByte(' '), kPrinterNotReadyStatus);
  // The page is written although no byte was taken before it. Write reports nothing here; the
  // missing printer comes out as the error of EndJob.
  Page({'E'});
  const Result<void> ended = printer_.EndJob();
  ASSERT_FALSE(ended);
  EXPECT_EQ(Describe(ended.error()), "no printer is ready");
  EXPECT_TRUE(finder_.delivered.empty());
}

TEST(TakesBytesTest, OnlySelectedWithoutErrorsCountsBusyAndAcknowledgeAside) {
  for (int status = 0; status < 256; ++status) {
    // The mask drops the two top bits, and of the rest 0x10 alone must be set. Four of the 256
    // values pass: 0x10, 0x50, 0x90 and 0xD0.
    const bool expected = (status & 0x3F) == 0x10;
    EXPECT_EQ(TakesBytes(static_cast<std::uint8_t>(status)), expected) << status;
  }
}

// The expected values follow one rule: keep the bits in 0xF8, then flip those in 0x48. So 0xDF
// becomes 0xD8 and then 0x90, while 0x00 becomes 0x48.
TEST(PcStatusFromLpStatusTest, MapsThePortStatusLinesToThePcLayout) {
  struct Case {
    int kernel;
    int pc;
    const char* what;
  };
  const Case cases[] = {
      {0xD8, 0x90, "parallel printer idle and ready"},
      {0x18, 0x50, "USB printer ready (the class reports no busy or acknowledge line)"},
      {0xDF, 0x90, "the low bits are never passed on"},
      {0x58, 0x10, "busy"},
      {0x98, 0xD0, "acknowledging"},
      {0xD0, 0x98, "error line low: I/O error"},
      {0xF8, 0xB0, "out of paper"},
      {0xC8, 0x80, "off line"},
      {0x00, 0x48, "all lines low"},
      {0x1FD8, 0x90, "bits above the status byte"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PcStatusFromLpStatus(test.kernel), test.pc) << test.what;
  }
}

class LpDeviceTest : public ::testing::Test {
 protected:
  LpDeviceTest() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tabvert-lp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      // ASSERT macros cannot be used in a constructor, as they return from the function, so a
      // failure is thrown.
      throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
  }
  ~LpDeviceTest() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(LpDeviceTest, AJobIsWrittenToTheDeviceByteForByte) {
  const std::string device = (dir_ / "lp0").string();
  // The file must exist beforehand: WriteToLpDevice does not create it, as the ENOENT for a
  // missing path in the next test shows.
  std::ofstream(device).close();
  Bytes job;
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    job.push_back(static_cast<std::uint8_t>(byte));
  }
  EXPECT_TRUE(WriteToLpDevice(device, job));
  std::ifstream in(device, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, job);
}

TEST_F(LpDeviceTest, ADeviceThatCannotBeOpenedOrAskedIsNotReadyAndSaysWhy) {
  const std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(ProbeLpDevice(missing).status, kPrinterNotReadyStatus);
  const Result<void> failure = WriteToLpDevice(missing, Bytes{'x'});
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().code, ENOENT);
  EXPECT_EQ(Describe(failure.error()), missing + ": No such file or directory");

  // A plain file can be opened but does not answer a printer status query, so this reaches the
  // second way to be not ready.
  const std::string not_a_printer = (dir_ / "plain").string();
  std::ofstream(not_a_printer).close();
  EXPECT_EQ(ProbeLpDevice(not_a_printer).status, kPrinterNotReadyStatus);
}

}  // namespace
}  // namespace tabvert::platform
