// One atom as the viewer draws it: label, symbol, radius, colour, position
// and its distinct symmetry-equivalent positions in the cell.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace viewer::wotgl_glatom {

using crystlib::vec3f;

struct gl_atom {
  std::string label;   // at most 10 characters, no trailing blanks
  std::string symbol;  // at most 2 characters, no trailing blanks
  float radius = 0;
  std::array<float, 4> color{};
  vec3f xf{};
  int mult = 0;
  bool default_color = true;
  std::vector<vec3f> xf_eq;  // xf_eq[0] is xf
};

// A text cut to n characters, trailing blanks dropped.
std::string fixed_text(std::string_view s, std::size_t n);

void new_gl_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius,
                 const std::array<float, 4>& color, const crystlib::crystallographic_symmetry::group_symmetry_type& sg,
                 gl_atom& atom);
// Images of xf by every operator but the identity, reduced into the cell;
// one closer than 0.0002 (sum of the coordinate differences) to a kept one is dropped.
void calculate_eq_positions(gl_atom& atom, const crystlib::crystallographic_symmetry::group_symmetry_type& sg);

}  // namespace viewer::wotgl_glatom
