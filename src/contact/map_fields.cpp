/*
 * Sizes the map to FieldCount plus one and leaves every field unmapped.
 */
#include "contact/map_fields.h"

namespace tabvert::contact {

MapOutcome MapFields(console::Console&, const dbf::Table& table, FieldMap& map) {
  map.assign(static_cast<std::size_t>(table.FieldCount) + 1, 0);
  return MapOutcome::kMapped;
}

}  // namespace tabvert::contact
