// Working values of the form-factor routines (form_factor, form_1), cleared
// by the initial values before each control file is read.
#pragma once

#include "crystlib/farray.h"

namespace engine::form_fac_var {

inline constexpr int n_form_fac = 100;

inline int mycycleff = 0, ifflabel = 0;
inline crystlib::farray<int, 1> iform(n_form_fac);
inline crystlib::farray<float, 1> xthm(n_form_fac), xphm(n_form_fac), chim(n_form_fac), r_1(n_form_fac),
    r_2(n_form_fac), r_3(n_form_fac), r_4(n_form_fac), r_5(n_form_fac), r_6(n_form_fac), exc(n_form_fac),
    d12(n_form_fac), d23(n_form_fac), d30(n_form_fac);
inline crystlib::farray<float, 3> uvw(3, 3, n_form_fac);

}  // namespace engine::form_fac_var
