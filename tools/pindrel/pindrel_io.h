// Screen helpers shared by the steps of the space-group candidate search.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"

namespace pindrel {

// A line on the screen as written, and one in free format (list-directed:
// one extra blank in front, items separated by blanks).
void say(std::string_view text);
void say_free(crystlib::fortran_format::out_list items);
// The next answer line from the keyboard ("" at its end).
std::string answer_line();

}  // namespace pindrel
