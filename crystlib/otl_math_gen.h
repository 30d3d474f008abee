// Module math_gen: general numerics of the library (degree trigonometry and
// tolerance tests, special functions, array utilities, sorting and splines,
// dense linear algebra, eigen solvers, singular value decomposition, element
// swaps). The module state lives here; the procedures are declared in the
// headers included below, one per group.
#pragma once

#include <string>

namespace crystlib::math_gen {

// Error state of the module: set by a failing procedure, tested by the caller
// right after the call.
inline bool err_math_gen = false;
inline std::string err_mess_math_gen;

// Tolerance of the comparisons of this module.
inline constexpr float epsg_default = 1.0E-5f;
inline float epsg = epsg_default;

inline void init_err_mathgen() {
  err_math_gen = false;
  err_mess_math_gen.clear();
}
inline void set_epsg(float eps) { epsg = eps; }
inline void set_epsg_default() { epsg = epsg_default; }

}  // namespace crystlib::math_gen

#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_math_gen_functions.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_math_gen_linalg.h"
#include "crystlib/otl_math_gen_eigen.h"
