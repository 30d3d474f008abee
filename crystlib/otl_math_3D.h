// Module math_3d: three-dimensional vectors, determinants and rotations,
// cylindrical and spherical coordinates, the symmetric 3x3 eigenproblem and
// the small linear systems that locate symmetry elements. The module state
// lives here; the procedures are declared in the headers included below.
#pragma once

#include <string>

namespace crystlib::math_3d {

// Error state of the module.
inline bool err_math_3d = false;
inline std::string err_mess_math_3d;

// Tolerance of the comparisons of this module.
inline constexpr float eps_math_3d_default = 1.0E-5f;
inline float eps_math_3d = eps_math_3d_default;

inline void init_err_math3d() {
  err_math_3d = false;
  err_mess_math_3d.clear();
}
inline void set_eps(float eps) { eps_math_3d = eps; }
inline void set_eps_default() { eps_math_3d = eps_math_3d_default; }

}  // namespace crystlib::math_3d

#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_math_3D_systems.h"
