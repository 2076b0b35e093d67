/*
 * Ends at once with entry 1 and code 27, Esc, drawing nothing and reading no key.
 */
#include "select/pick_list.h"

namespace tabvert::select {

std::int16_t PickFromList(console::Console&, std::span<const std::string>, std::int16_t& count,
                          PickAttributes) {
  count = 1;
  return 27;
}

}  // namespace tabvert::select
