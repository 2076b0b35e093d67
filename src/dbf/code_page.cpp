#include "dbf/code_page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "format/text.h"
#include "platform/dos_names.h"
#include "platform/text_recoder.h"

namespace tabvert::dbf {
namespace {

struct Driver {
  std::uint8_t id;
  const char* code_page;
};

// The language driver ids that dBASE, FoxPro and the programs after them write.
constexpr std::array kDrivers = {
    Driver{0x01, "CP437"},
    Driver{0x02, "CP850"},
    Driver{0x03, "CP1252"},
    Driver{0x04, "MACINTOSH"},
    Driver{0x08, "CP865"},
    Driver{0x09, "CP437"},
    Driver{0x0A, "CP850"},
    Driver{0x0B, "CP437"},
    Driver{0x0D, "CP437"},
    Driver{0x0E, "CP850"},
    Driver{0x0F, "CP437"},
    Driver{0x10, "CP850"},
    Driver{0x11, "CP437"},
    Driver{0x12, "CP850"},
    Driver{0x13, "CP932"},
    Driver{0x14, "CP850"},
    Driver{0x15, "CP437"},
    Driver{0x16, "CP850"},
    Driver{0x17, "CP865"},
    Driver{0x18, "CP437"},
    Driver{0x19, "CP437"},
    Driver{0x1A, "CP850"},
    Driver{0x1B, "CP437"},
    Driver{0x1C, "CP863"},
    Driver{0x1D, "CP850"},
    Driver{0x1F, "CP852"},
    Driver{0x22, "CP852"},
    Driver{0x23, "CP852"},
    Driver{0x24, "CP860"},
    Driver{0x25, "CP850"},
    Driver{0x26, "CP866"},
    Driver{0x37, "CP850"},
    Driver{0x40, "CP852"},
    Driver{0x4D, "CP936"},
    Driver{0x4E, "CP949"},
    Driver{0x4F, "CP950"},
    Driver{0x50, "CP874"},
    Driver{0x57, "CP1252"},
    Driver{0x58, "CP1252"},
    Driver{0x59, "CP1252"},
    Driver{0x64, "CP852"},
    Driver{0x65, "CP866"},
    Driver{0x66, "CP865"},
    Driver{0x67, "CP861"},
    Driver{0x68, "CP895"},
    Driver{0x69, "CP620"},
    Driver{0x6A, "CP737"},
    Driver{0x6B, "CP857"},
    Driver{0x6C, "CP863"},
    Driver{0x78, "CP950"},
    Driver{0x79, "CP949"},
    Driver{0x7A, "CP936"},
    Driver{0x7B, "CP932"},
    Driver{0x7C, "CP874"},
    Driver{0x7D, "CP1255"},
    Driver{0x7E, "CP1256"},
    Driver{0x86, "CP737"},
    Driver{0x87, "CP852"},
    Driver{0x88, "CP857"},
    Driver{0x96, "MAC-CYRILLIC"},
    Driver{0x97, "MAC-CENTRALEUROPE"},
    Driver{0x98, "MACGREEK"},
    Driver{0xC8, "CP1250"},
    Driver{0xC9, "CP1251"},
    Driver{0xCA, "CP1254"},
    Driver{0xCB, "CP1253"},
    Driver{0xCC, "CP1257"},
};

// The DOS code pages by number: Kamenicky (895) and Mazovia (620) among them.
constexpr std::array kDosCodePages = {437, 620, 737, 775, 850, 852, 855, 857, 858,
                                      860, 861, 862, 863, 864, 865, 866, 869, 895};

std::string Upper(std::string_view text) {
  return format::AsciiUppercase(text);
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return format::IsAsciiDigit(c); });
}

// The number of a code page named by its number alone, or CP, IBM or DOS and its number.
std::optional<int> CodePageNumber(std::string_view name) {
  const std::string upper = Upper(name);
  std::string_view digits = upper;
  for (const std::string_view prefix : {"CP", "IBM", "DOS", "CP-", "IBM-", "DOS-"}) {
    if (digits.starts_with(prefix) && AllDigits(digits.substr(prefix.size()))) {
      digits.remove_prefix(prefix.size());
    }
  }
  if (!AllDigits(digits) || digits.size() > 5) return std::nullopt;
  return std::stoi(std::string(digits));
}

}  // namespace

std::optional<std::string> CodePageOfDriver(std::uint8_t driver) {
  for (const Driver& entry : kDrivers) {
    if (entry.id == driver) return entry.code_page;
  }
  return std::nullopt;
}

std::optional<std::string> CodePageOfCpgText(std::string_view text) {
  std::string_view name = text.substr(0, text.find_first_of("\r\n"));
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  const std::string upper = Upper(name);
  if (upper == "UTF8") return "UTF-8";
  if (AllDigits(upper)) {
    const int number = std::stoi(upper.substr(0, 6));
    if (number == 65001) return "UTF-8";
    // The Windows numbers of the ISO pages, as some programs write them.
    if (number >= 28591 && number <= 28606) return "ISO-8859-" + std::to_string(number - 28590);
    return "CP" + std::to_string(number);
  }
  return upper;
}

bool IsDosCodePage(std::string_view name) {
  const std::optional<int> number = CodePageNumber(name);
  return number &&
         std::find(kDosCodePages.begin(), kDosCodePages.end(), *number) != kDosCodePages.end();
}

std::string CodePageFileName(std::string_view table_file) {
  return std::string(platform::WithoutExtension(table_file)) + ".CPG";
}

DeclaredCodePage DeclareCodePage(platform::FileSystem& files, std::string_view table_file,
                                 std::uint8_t driver) {
  // A .CPG file holds a name and a line end; anything much longer is no such file.
  constexpr std::size_t kLongestCpg = 256;
  const std::string cpg = CodePageFileName(table_file);
  if (const platform::Result<std::string> text = files.ReadSmallFile(cpg, kLongestCpg); text) {
    std::optional<std::string> named = CodePageOfCpgText(*text);
    // A name that is no code page at all is as good as none: the header may still tell.
    if (named && (IsDosCodePage(*named) || platform::TextRecoder::Open(*named))) {
      return {std::move(*named), DeclaredCodePage::Source::kCpgFile};
    }
  }
  if (std::optional<std::string> named = CodePageOfDriver(driver)) {
    return {std::move(*named), DeclaredCodePage::Source::kDriverByte};
  }
  return {};
}

std::string RecodingFrom(const DeclaredCodePage& declared, const Encoding& encoding) {
  const std::string& name = encoding.name ? *encoding.name : declared.name;
  if (name.empty() || Upper(name) == "NONE" || IsDosCodePage(name)) return {};
  return name;
}

bool IsKnownEncoding(const std::string& name) {
  return Upper(name) == "NONE" || IsDosCodePage(name) ||
         static_cast<bool>(platform::TextRecoder::Open(name));
}

}  // namespace tabvert::dbf
