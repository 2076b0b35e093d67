#include "contact/conversion_report.h"

#include "format/number_mask.h"

namespace tabvert::contact {

std::string ShortTableNote(const Conversion& conversion) {
  if (conversion.records_held >= conversion.records_announced) return {};
  // A header that announces one record and a file that holds none is the one singular case.
  return "The header announced " + format::GroupedCount(conversion.records_announced) +
         (conversion.records_announced == 1 ? " record" : " records") + "; the file held " +
         format::GroupedCount(conversion.records_held) + ".";
}

std::string LeftOverNote(std::int64_t bytes_left_over) {
  if (bytes_left_over <= 0) return {};
  const bool one = bytes_left_over == 1;
  return format::GroupedCount(bytes_left_over) + (one ? " byte" : " bytes") +
         " after the last whole record " + (one ? "was" : "were") + " left out";
}

std::string TooLargeText(std::string_view table_name) {
  return std::string(table_name) + " holds more than " + format::GroupedCount(kMostContacts) +
         " live records";
}

}  // namespace tabvert::contact
