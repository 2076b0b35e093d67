#include "contact/conversion_report.h"

#include "format/number_mask.h"
#include "format/text.h"

namespace tabvert::contact {

std::string GroupedCount(std::int32_t value) {
  return std::string(
      format::TrimBlanks(format::FormatNumber(format::NumberToText(value), "#######,")));
}

std::string ShortTableNote(const Conversion& conversion) {
  if (conversion.records_held >= conversion.records_announced) return {};
  return "The header announced " + GroupedCount(conversion.records_announced) +
         " records; the file held " + GroupedCount(conversion.records_held) + ".";
}

std::string TooLargeText(std::string_view table_name, const Conversion& conversion) {
  return std::string(table_name) + " holds " + GroupedCount(conversion.live_records) +
         " live records";
}

}  // namespace tabvert::contact
