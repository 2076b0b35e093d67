#include "dbf/structure_screen.h"

namespace tabvert::dbf {

void ShowStructure(console::Console&, Table&, const std::string&, const std::function<void()>&) {}

}  // namespace tabvert::dbf
