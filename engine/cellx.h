// The current cell of a phase and pattern: a, b, c (angstrom), alpha, beta,
// gamma (degrees) and the matrix al whose upper triangle holds the
// coefficients of 1/d^2 = al(1,1) h^2 + al(2,2) k^2 + al(3,3) l^2
// + al(1,2) hk + al(1,3) hl + al(2,3) kl. Loaded by the control-file reader,
// completed by cell_const, read by the reflection generators.
#pragma once

#include "crystlib/fsmall.h"

namespace engine::cellx {

inline float aa = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
inline crystlib::mat3f al{};

}  // namespace engine::cellx
