// TEMPORARY stand-ins until check_symbol_hm lands on main.
#pragma once
#include <string_view>
#include "crystlib/fsmall.h"
namespace crystlib::crystallographic_symmetry {
using hm_dir_table = fmat<char, 3, 4>;
void check_symbol_hm(const hm_dir_table& dir);
}
