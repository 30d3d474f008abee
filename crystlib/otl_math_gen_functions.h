// math_gen: Bessel functions of the first kind, factorial, greatest common
// divisor, least common multiple and the overflow-safe hypotenuse.
// The Bessel functions use rational approximations below |x| = 8 and the
// asymptotic form above; the hypotenuse is the one the singular value
// decomposition relies on.
#pragma once

namespace crystlib::math_gen {

// J0(x) and J1(x) of a 32-bit argument.
float bessj0(float x);
float bessj1(float x);
// Jn(x) of integer order: upward recurrence when |x| > n, Miller's downward
// recurrence otherwise. A negative order gives J-n(x) = (-1)^n Jn(x).
float bessj(int n, float x);

// |n|! in 32-bit integers. For |n| > 12 the product does not fit: the result
// is 0 with err_math_gen set.
int factorial(int n);
// Greatest common divisor of |a| and |b| (pgcd(a, 0) = |a|, pgcd(0, 0) = 0).
// A result of 2^31 (a divisor of -2^31 and 0 or -2^31) does not fit: 0 with
// err_math_gen set.
int pgcd(int a, int b);
// Least common multiple. When the smaller argument is 1 or less the result is
// the larger one (ppcm(1, 7) = 7, ppcm(0, 5) = 5). A multiple beyond the
// 32-bit range is 0 with err_math_gen set.
int ppcm(int a, int b);

// sqrt(a^2 + b^2) without overflow or underflow of the squares.
float pythag_sp(float a, float b);
double pythag_dp(double a, double b);
inline float pythag(float a, float b) { return pythag_sp(a, b); }
inline double pythag(double a, double b) { return pythag_dp(a, b); }

}  // namespace crystlib::math_gen

#include "crystlib/otl_math_gen_svd.h"
