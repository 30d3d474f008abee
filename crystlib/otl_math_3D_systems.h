// Small linear systems W u = t with integer coefficients: one to three
// equations in two or three variables, as met when the fixed points of a
// symmetry operator are located (W = rotation part minus the identity, t from
// its translation). Part of module math_3d (otl_math_3D.h).
//
// The solution set (a point, a line, a plane or everything) is returned in
// parametric form, variable by variable: u(k) = ts(k) + cf(k) * parameter
// ip(k), where ip(k) = 0 marks a fixed variable (cf(k) = 0 then) and
// ip(k) = 1, 2, 3 names the free parameter standing for x, y, z. Every solver
// starts from ts = 0, cf = 1, ip = 0 and clears the module error state; an
// inconsistent system sets err_math_3d and err_mess_math_3d. Zero tests on
// right-hand sides use eps_math_3d; tests on coefficients are exact.
#pragma once

#include "crystlib/fsmall.h"

namespace crystlib::math_3d {

// w(1) u1 + w(2) u2 = t.
void resolv_sist_1x2(const fvec<int, 2>& w, float t, fvec<float, 2>& ts, fvec<float, 2>& cf, fvec<int, 2>& ip);
// w(1) u1 + w(2) u2 + w(3) u3 = t (at least one coefficient zero).
void resolv_sist_1x3(const fvec<int, 3>& w, float t, fvec<float, 3>& ts, fvec<float, 3>& cf, fvec<int, 3>& ip);
// Two equations, two variables: w(i, j) is equation i, variable j.
void resolv_sist_2x2(const fmat<int, 2, 2>& w, const fvec<float, 2>& t, fvec<float, 2>& ts, fvec<float, 2>& cf,
                     fvec<int, 2>& ip);
// Two equations, three variables.
void resolv_sist_2x3(const fmat<int, 2, 3>& w, const fvec<float, 2>& t, fvec<float, 3>& ts, fvec<float, 3>& cf,
                     fvec<int, 3>& ip);
// Three equations, three variables: the entry point.
void resolv_sist_3x3(const mat3i& w, const vec3f& t, vec3f& ts, vec3f& cf, vec3i& ip);

}  // namespace crystlib::math_3d
