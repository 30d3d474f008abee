// Screen helpers shared by the steps of the space-group candidate search.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_read_checks.h"

namespace pindrel {

// A line on the screen as written, and one in free format (list-directed:
// one extra blank in front, items separated by blanks).
void say(std::string_view text);
void say_free(crystlib::fortran_format::out_list items);
// The next answer line from the keyboard ("" at its end).
std::string answer_line();

// Refuses (true, the message on the screen and the error stream) the value of
// a setting that cannot be used: key ANGM, DFWH, THRE, LAMB or CELL, the
// value as it stands in the state, at the place it was read.
bool settings_unusable(const crystlib::read_checks::place& at, std::string_view key);

// The reflections the figure of merit may generate for one group (a test
// harness may lower it).
inline double max_generated = 5.0e6;

}  // namespace pindrel
