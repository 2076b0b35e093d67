#include "dbf/code_page.h"

#include <algorithm>
#include <array>
#include <cerrno>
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

// Blanks and line ends around a name do not count.
std::string_view Trimmed(std::string_view text) {
  return format::Trim(text, " \t\n\v\f\r");
}

// iconv passes over the other characters of a name ("U T F - 8" opens UTF-8, " " the locale's
// own code page): a name of them would not be the name it reads as.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

}  // namespace

platform::Result<std::string> CodePageNamed(std::string_view text) {
  const std::string_view name = Trimmed(text);
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
    return platform::Error{0, "'" + std::string(text) + "' is not a code page name", {}};
  }
  std::string page(name);
  if (IsDosCodePage(page)) return page;
  TABVERT_TRY_VOID(platform::TextRecoder::Open(page));
  return page;
}

std::optional<std::string> CodePageOfDriver(std::uint8_t driver) {
  for (const Driver& entry : kDrivers) {
    if (entry.id == driver) return entry.code_page;
  }
  return std::nullopt;
}

std::optional<std::string> CodePageOfCpgText(std::string_view text) {
  const std::string_view name = Trimmed(text.substr(0, text.find_first_of("\r\n")));
  if (name.empty()) return std::nullopt;
  // What is no name stays as written, for the refusal to quote.
  if (!std::all_of(name.begin(), name.end(), IsNameCharacter)) return std::string(name);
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
  DeclaredCodePage declared;
  // A .CPG file that is not taken is as good as none, and the header may still tell; but a
  // file that is there and not taken is said, as it may be why the text reads wrong.
  if (const platform::Result<std::string> text = files.ReadSmallFile(cpg, kLongestCpg); !text) {
    if (text.error().code != ENOENT) declared.cpg_refused = text.error();
  } else if (const std::optional<std::string> named = CodePageOfCpgText(*text)) {
    platform::Result<std::string> page = CodePageNamed(*named);
    if (page) return {std::move(page).value(), DeclaredCodePage::Source::kCpgFile, {}};
    declared.cpg_refused = platform::Error{0, page.error().reason, cpg};
  }
  if (std::optional<std::string> named = CodePageOfDriver(driver)) {
    declared.name = std::move(*named);
    declared.source = DeclaredCodePage::Source::kDriverByte;
  }
  return declared;
}

std::string RecodingFrom(const DeclaredCodePage& declared, const Encoding& encoding) {
  const std::string& name = encoding.name ? *encoding.name : declared.name;
  if (name.empty() || Upper(name) == "NONE" || IsDosCodePage(name)) return {};
  return name;
}

platform::Result<Encoding> EncodingNamed(std::string_view text) {
  if (Upper(Trimmed(text)) == "NONE") return Encoding{std::string(Trimmed(text))};
  TABVERT_TRY(std::string page, CodePageNamed(text));
  return Encoding{std::move(page)};
}

}  // namespace tabvert::dbf
