#include "console/edit_field.h"

namespace tabvert::console {

void EditField(Console&, EditFieldArguments& field) { field.exit_code = 13; }

}  // namespace tabvert::console
