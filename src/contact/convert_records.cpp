#include "contact/convert_records.h"

namespace tabvert::contact {

Conversion ConvertRecords(console::Console&, dbf::Table&, const FieldMap&, platform::FileSystem&,
                          const std::string&) {
  return {};
}

}  // namespace tabvert::contact
