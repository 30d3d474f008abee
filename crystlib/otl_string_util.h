// Module string_utilities: text case, words and lines, numbers and fractions
// in text, the free-format field scanner, keyword-line readers. The module
// state lives here; the procedures are declared in the headers included below.
#pragma once

#include <string>

namespace crystlib::string_utilities {

// Error state of the module.
inline bool err_string = false;
inline std::string err_mess_string;

inline void init_err_string() {
  err_string = false;
  err_mess_string.clear();
}

}  // namespace crystlib::string_utilities

#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_keys.h"
