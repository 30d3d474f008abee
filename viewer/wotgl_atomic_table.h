// Default colours (red, green, blue; alpha 1) and sphere radii (in the
// length unit of the cell) of the elements hydrogen to radon, by symbol.
#pragma once

#include <array>
#include <string_view>

namespace viewer::wotgl_atomic_table {

// The first two characters of the symbol, blank-padded, case kept: "Fe" and
// "FE" are iron, "O " oxygen; "fe", "O2", "D " and unknown symbols are grey
// (0.5, 0.5, 0.5, 1) of radius 1.
std::array<float, 4> get_color_from_symbol(std::string_view symbol);
float get_radius_from_symbol(std::string_view symbol);

}  // namespace viewer::wotgl_atomic_table
