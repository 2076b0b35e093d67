// Fuzz target: the input is the text of a .CPG file and, the same bytes, an --encoding value.
// Each is taken only as the name of a code page that can be read (or "none" for --encoding),
// and the name taken is the same when it is given again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "dbf/code_page.h"
#include "fuzz_check.h"
#include "platform/text_recoder.h"

namespace {

using tabvert::fuzz::Require;
namespace dbf = tabvert::dbf;
namespace platform = tabvert::platform;

bool IsName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
  });
}

bool IsNone(std::string_view name) {
  return name.size() == 4 && (name[0] | 0x20) == 'n' && (name[1] | 0x20) == 'o' &&
         (name[2] | 0x20) == 'n' && (name[3] | 0x20) == 'e';
}

// A refusal says why: the text that is no name, or the system's reason.
bool Says(const dbf::CodePageRefusal& refusal) {
  if (std::holds_alternative<dbf::NotAName>(refusal)) return true;
  return !std::get<platform::Error>(refusal).reason.empty();
}

// A code page that was taken is a name, is taken again as itself, and its text can be read.
void CheckTaken(const std::string& page) {
  Require(IsName(page), "a code page taken is a name");
  const platform::Result<std::string, dbf::CodePageRefusal> again = dbf::CodePageNamed(page);
  Require(again.has_value() && *again == page, "a code page taken is taken again as itself");
  const std::string from =
      dbf::RecodingFrom({page, dbf::DeclaredCodePage::Source::kCpgFile, {}}, {});
  Require(from.empty() || platform::TextRecoder::Open(from).has_value(),
          "the text of a code page taken can be recoded");
}

void Run(std::string_view input) {
  const platform::Result<dbf::Encoding, dbf::CodePageRefusal> encoding = dbf::EncodingNamed(input);
  if (encoding) {
    Require(encoding->name.has_value(), "an --encoding taken names something");
    const std::string& name = *encoding->name;
    if (IsNone(name)) {
      Require(dbf::RecodingFrom({"UTF-8", dbf::DeclaredCodePage::Source::kCpgFile, {}}, *encoding)
                  .empty(),
              "--encoding none keeps the bytes");
    } else {
      CheckTaken(name);
    }
    const platform::Result<dbf::Encoding, dbf::CodePageRefusal> again = dbf::EncodingNamed(name);
    Require(again.has_value() && again->name == encoding->name,
            "an --encoding taken is taken again as itself");
  } else {
    Require(Says(encoding.error()), "a refused --encoding says why");
  }

  const std::optional<std::string> named = dbf::CodePageOfCpgText(input);
  if (!named) return;
  const platform::Result<std::string, dbf::CodePageRefusal> page = dbf::CodePageNamed(*named);
  if (page) {
    CheckTaken(*page);
  } else {
    Require(Says(page.error()), "a refused .CPG text says why");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Run(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    Require(false, "taking a code page name throws nothing");
  }
  return 0;
}
