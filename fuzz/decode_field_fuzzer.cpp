// Fuzz target: one field's bytes decoded by type. The first byte is the type letter and the
// rest the field. The field is decoded as that type and as every type the table format knows,
// with one buffer reused from decoding to decoding as a conversion reuses it, and each result
// is checked against a decoding with a fresh buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dbf/decode_field.h"
#include "fuzz_check.h"

namespace {

using tabvert::dbf::DecodeField;
using tabvert::fuzz::Require;

// Whether the view lies inside the text.
bool Within(std::string_view view, std::string_view text) {
  const std::less_equal<const char*> at_most;
  return view.empty() || (at_most(text.data(), view.data()) &&
                          at_most(view.data() + view.size(), text.data() + text.size()));
}

void CheckDecoding(std::string_view field, std::uint8_t type, std::string& buffer) {
  const std::string_view decoded = DecodeField(field, type, buffer);
  Require(Within(decoded, field) || Within(decoded, buffer),
          "a decoded field views the field or the buffer");
  const std::string kept(decoded);

  std::string fresh;
  Require(DecodeField(field, type, fresh) == kept,
          "a decoding does not depend on what the buffer held");

  switch (type) {
    case 'C':
      Require(kept == field, "a character field is its bytes");
      break;
    case 'N':
    case 'F':
      Require(kept.size() == 13, "a numeric field decodes to 13 characters");
      Require(kept.find_first_not_of(" 0123456789.-%") == std::string::npos,
              "a numeric field decodes to a number");
      break;
    case 'L': {
      const bool yes = !field.empty() && (field[0] == 'T' || field[0] == 'Y');
      Require(kept == (yes ? "    -1" : "     0"), "a logical field decodes to -1 or 0");
      break;
    }
    case 'D':
      // YYYYMMDD becomes MM/DD/YY; a shorter field gives shorter pieces between the slashes.
      if (field.size() >= 8) {
        const std::string expected = std::string(field.substr(4, 2)) + "/" +
                                     std::string(field.substr(6, 2)) + "/" +
                                     std::string(field.substr(2, 2));
        Require(kept == expected, "a date field decodes to MM/DD/YY");
      } else {
        Require(kept.size() >= 2 && kept.size() <= 8, "a short date field decodes to its pieces");
      }
      break;
    case 'M':
      Require(kept.empty(), "a memo field decodes to nothing");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t type = data[0];
  const std::string_view field(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string buffer;
  CheckDecoding(field, type, buffer);
  for (const std::uint8_t known : std::array<std::uint8_t, 6>{'N', 'D', 'L', 'F', 'C', 'M'}) {
    CheckDecoding(field, known, buffer);
  }
  return 0;
}
