#include "dbf/dbf_table.h"

namespace tabvert::dbf {

HeaderCheck ReadHeader(Table&) { return HeaderCheck::kRefused; }

}  // namespace tabvert::dbf
