// tabvert dump [--csv] FILE.KRV: the contact records of a file, one a line, as aligned text or
// as CSV.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_support.h"
#include "cli/contact_listing.h"
#include "contact/contact_record.h"

namespace tabvert::cli {

int RunDump(const std::vector<std::string>& arguments, platform::FileSystem& files, std::FILE* out,
            std::FILE* err) {
  static const option kOptions[] = {
      {"csv", no_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  OptionParser parser(arguments, ":ch", kOptions);
  bool csv = false;
  for (int option = parser.Next(); option != -1; option = parser.Next()) {
    switch (option) {
      case 'c':
        csv = true;
        break;
      case 'h':
        return PrintUsage(out, err, kDumpSynopsis);
      default:
        return UsageError(err, parser.Problem(), kDumpSynopsis);
    }
  }
  const std::vector<std::string> operands = parser.Operands();
  if (operands.size() != 1) return UsageError(err, "name one contact file", kDumpSynopsis);
  const std::string& name = operands.front();
  if (name == "-") {
    return UsageError(err, "contact files are not read from standard input (\"-\")", kDumpSynopsis);
  }

  platform::Result<std::unique_ptr<platform::InputFile>> opened = files.OpenForReading(name);
  if (!opened) {
    Complain(err, "cannot open " + name, opened.error());
    return 1;
  }
  const std::unique_ptr<platform::InputFile> file = std::move(opened).value();
  const std::uint64_t size = file->Size();
  const std::uint64_t whole = size / contact::kContactRecordSize;
  int write_error = 0;
  const platform::Result<ListingEnd> listed =
      ListContactFile(*file, csv, [out, &write_error](std::string_view lines) {
        if (std::fwrite(lines.data(), 1, lines.size(), out) == lines.size()) return true;
        write_error = errno;
        return false;
      });
  if (!listed) {
    Flushed(out, err, Reader::kMayStopEarly);
    Complain(err, "cannot read " + name, listed.error());
    return 1;
  }
  // Nothing more is read once standard output takes no more: a reader that left (dump | head)
  // must not keep the command going through the rest of a large file.
  if (*listed == ListingEnd::kRefused) {
    WriteFailed(err, write_error, Reader::kMayStopEarly);
    return 1;
  }
  bool complete = Flushed(out, err, Reader::kMayStopEarly);
  if (const std::uint64_t left = size % contact::kContactRecordSize; left != 0) {
    Complain(err, name + " is not a whole number of 262-byte records: " + std::to_string(whole) +
                      " whole records, " + std::to_string(left) + " bytes left over");
    complete = false;
  }
  return complete ? 0 : 1;
}

}  // namespace tabvert::cli
