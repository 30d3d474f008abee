// The centring vectors a lattice letter stands for and the test of a vector
// against them (module crystallographic_symmetry): a loop that tests many
// vectors against one letter forms the set once.
#pragma once

#include <array>
#include <string_view>

#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

// The centring vectors of a lattice letter (A, B, C, I, R, F in either case;
// Z: the current lattice), the null vector not counted.
struct centring_set {
  std::array<vec3f, Max_Lat_Trans> v{};
  int n = 0;
};
centring_set centring_of(std::string_view lat);

// True when v is a whole-cell translation, or one plus a vector of s.
bool is_lattice_vector(const vec3f& v, const centring_set& s);

}  // namespace crystlib::crystallographic_symmetry
