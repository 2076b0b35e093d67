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
  const char* name;  // as the wide header of dBASE 7 names the driver; none where it has none
  const char* code_page;
};

// The language drivers that dBASE, FoxPro and the programs after them write, by id and name.
constexpr std::array kDrivers = {
    Driver{0x01, "DB437US0", "CP437"},
    Driver{0x02, "DB850US0", "CP850"},
    Driver{0x03, "DBWINUS0", "CP1252"},
    Driver{0x04, nullptr, "MACINTOSH"},
    Driver{0x08, "DB865DA0", "CP865"},
    Driver{0x09, "DB437NL0", "CP437"},
    Driver{0x0A, "DB850NL0", "CP850"},
    Driver{0x0B, "DB437FI0", "CP437"},
    Driver{0x0D, "DB437FR0", "CP437"},
    Driver{0x0E, "DB850FR0", "CP850"},
    Driver{0x0F, "DB437DE0", "CP437"},
    Driver{0x10, "DB850DE0", "CP850"},
    Driver{0x11, "DB437IT0", "CP437"},
    Driver{0x12, "DB850IT1", "CP850"},
    Driver{0x13, nullptr, "CP932"},
    Driver{0x14, "DB850ES0", "CP850"},
    Driver{0x15, "DB437SV0", "CP437"},
    Driver{0x16, "DB850SV1", "CP850"},
    Driver{0x17, "DB865NO0", "CP865"},
    Driver{0x18, "DB437ES1", "CP437"},
    Driver{0x19, "DB437UK0", "CP437"},
    Driver{0x1A, "DB850UK0", "CP850"},
    Driver{0x1B, nullptr, "CP437"},
    Driver{0x1C, "DB863CF1", "CP863"},
    Driver{0x1D, "DB850CF0", "CP850"},
    Driver{0x1F, "DB852CZ0", "CP852"},
    Driver{0x22, "DB852HDC", "CP852"},
    Driver{0x23, "DB852PO0", "CP852"},
    Driver{0x24, "DB860PT0", "CP860"},
    Driver{0x25, "DB850PT0", "CP850"},
    Driver{0x26, "DB866RU0", "CP866"},
    Driver{0x37, nullptr, "CP850"},
    Driver{0x40, nullptr, "CP852"},
    Driver{0x4D, nullptr, "CP936"},
    Driver{0x4E, nullptr, "CP949"},
    Driver{0x4F, nullptr, "CP950"},
    Driver{0x50, nullptr, "CP874"},
    Driver{0x57, "DBWINWE0", "CP1252"},
    Driver{0x58, nullptr, "CP1252"},
    Driver{0x59, "DBWINES0", "CP1252"},
    Driver{0x64, nullptr, "CP852"},
    Driver{0x65, nullptr, "CP866"},
    Driver{0x66, nullptr, "CP865"},
    Driver{0x67, "DB861IS0", "CP861"},
    Driver{0x68, nullptr, "CP895"},
    Driver{0x69, nullptr, "CP620"},
    Driver{0x6A, "DB737GR0", "CP737"},
    Driver{0x6B, "DB857TR0", "CP857"},
    Driver{0x6C, nullptr, "CP863"},
    Driver{0x78, nullptr, "CP950"},
    Driver{0x79, nullptr, "CP949"},
    Driver{0x7A, nullptr, "CP936"},
    Driver{0x7B, nullptr, "CP932"},
    Driver{0x7C, nullptr, "CP874"},
    Driver{0x7D, nullptr, "CP1255"},
    Driver{0x7E, nullptr, "CP1256"},
    Driver{0x86, nullptr, "CP737"},
    Driver{0x87, nullptr, "CP852"},
    Driver{0x88, nullptr, "CP857"},
    Driver{0x96, nullptr, "MAC-CYRILLIC"},
    Driver{0x97, nullptr, "MAC-CENTRALEUROPE"},
    Driver{0x98, nullptr, "MACGREEK"},
    Driver{0xC8, "DBWINEE0", "CP1250"},
    Driver{0xC9, "DBWINRU0", "CP1251"},
    Driver{0xCA, "DBWINTR0", "CP1254"},
    Driver{0xCB, "DBWINGR0", "CP1253"},
    Driver{0xCC, nullptr, "CP1257"},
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
  // A prefix goes only when digits alone follow it, so "CP-850" passes over "CP" and is cut by
  // "CP-" to "850". After a cut no other prefix can match.
  for (const std::string_view prefix : {"CP", "IBM", "DOS", "CP-", "IBM-", "DOS-"}) {
    if (digits.starts_with(prefix) && AllDigits(digits.substr(prefix.size()))) {
      digits.remove_prefix(prefix.size());
    }
  }
  // Five digits at most keep stoi within an int.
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

platform::Result<std::string, CodePageRefusal> CodePageNamed(std::string_view text) {
  const std::string_view name = Trimmed(text);
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
    return CodePageRefusal(NotAName{std::string(text)});
  }
  std::string page(name);
  if (IsDosCodePage(page)) return page;
  if (const platform::Result<platform::TextRecoder> opened = platform::TextRecoder::Open(page);
      !opened) {
    return CodePageRefusal(opened.error());
  }
  return page;
}

std::optional<std::string> CodePageOfDriver(std::uint8_t driver) {
  for (const Driver& entry : kDrivers) {
    if (entry.id == driver) return entry.code_page;
  }
  // Reached for 0 and any other id without a row.
  return std::nullopt;
}

std::vector<std::string> DriverCodePages() {
  std::vector<std::string> pages;
  for (const Driver& entry : kDrivers) {
    if (std::find(pages.begin(), pages.end(), entry.code_page) == pages.end()) {
      pages.emplace_back(entry.code_page);
    }
  }
  return pages;
}

std::optional<std::string> CodePageOfDriverName(std::string_view name) {
  const std::string upper = Upper(name);
  for (const Driver& entry : kDrivers) {
    if (entry.name != nullptr && upper == entry.name) return entry.code_page;
  }
  // The regional drivers this table does not list carry their code page's number after "DB"
  // (DB850BE0, DB437CH0); a number the table has for no driver names none.
  std::size_t digits = 2;
  while (digits < upper.size() && format::IsAsciiDigit(upper[digits])) ++digits;
  if (!upper.starts_with("DB") || digits < 5 || digits > 6) return std::nullopt;
  const std::string code_page = "CP" + upper.substr(2, digits - 2);
  for (const Driver& entry : kDrivers) {
    if (code_page == entry.code_page) return code_page;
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
  // "1252" parses as a number but is not listed, so it is no DOS page.
  return number &&
         std::find(kDosCodePages.begin(), kDosCodePages.end(), *number) != kDosCodePages.end();
}

bool IsCodePage437(std::string_view name) {
  return CodePageNumber(name) == 437;
}

std::string CodePageFileName(std::string_view table_file) {
  return std::string(platform::WithoutExtension(table_file)) + ".CPG";
}

DeclaredCodePage DeclareCodePage(platform::FileSystem& files, std::string_view table_file,
                                 const DbfHeader& header) {
  // A .CPG file holds a name and a line end; anything much longer is no such file.
  constexpr std::size_t kLongestCpg = 256;
  const std::string cpg = CodePageFileName(table_file);
  DeclaredCodePage declared;
  // A .CPG file that is not taken is as good as none, and the header may still tell; but a
  // file that is there and not taken is said, as it may be why the text reads wrong.
  if (const platform::Result<std::string> text = files.ReadSmallFile(cpg, kLongestCpg); !text) {
    if (text.error().code != ENOENT) {
      declared.cpg_refused = DeclaredCodePage::Refused{text.error().name, text.error()};
    }
  } else if (const std::optional<std::string> named = CodePageOfCpgText(*text)) {
    platform::Result<std::string, CodePageRefusal> page = CodePageNamed(*named);
    if (page) return {std::move(page).value(), DeclaredCodePage::Source::kCpgFile, {}};
    declared.cpg_refused = DeclaredCodePage::Refused{cpg, page.error()};
  }
  if (std::optional<std::string> named = CodePageOfDriverName(header.language_driver_name)) {
    declared.name = std::move(*named);
    declared.source = DeclaredCodePage::Source::kDriverName;
  } else if (std::optional<std::string> by_id = CodePageOfDriver(header.language_driver)) {
    declared.name = std::move(*by_id);
    declared.source = DeclaredCodePage::Source::kDriverByte;
  }
  return declared;
}

bool IsAutomatic(const Encoding& encoding) {
  return encoding.name && Upper(*encoding.name) == "AUTO";
}

std::string RecodingFrom(const DeclaredCodePage& declared, const Encoding& encoding) {
  const std::string& name =
      encoding.name && !IsAutomatic(encoding) ? *encoding.name : declared.name;
  if (name.empty() || Upper(name) == "NONE" || IsDosCodePage(name)) return {};
  return name;
}

platform::Result<Encoding, CodePageRefusal> EncodingNamed(std::string_view text) {
  if (Upper(Trimmed(text)) == "NONE" || Upper(Trimmed(text)) == "AUTO")
    return Encoding{std::string(Trimmed(text))};
  TABVERT_TRY(std::string page, CodePageNamed(text));
  return Encoding{std::move(page)};
}

}  // namespace tabvert::dbf
