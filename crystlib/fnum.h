// Integer rounding and remainders with the semantics every numbered result of
// the suite relies on: nearest integer with halves away from zero, integer part
// toward zero, mod with the sign of the dividend, modulo with the sign of the
// divisor, sign transfer.
#pragma once

#include <cmath>
#include <type_traits>

namespace crystlib {

// Nearest integer, halves away from zero: nint(2.5) == 3, nint(-2.5) == -3.
inline int nint(float x) { return static_cast<int>(std::lround(x)); }
inline int nint(double x) { return static_cast<int>(std::lround(x)); }
// Nearest whole number as a real (anint).
inline float anint(float x) { return std::round(x); }
inline double anint(double x) { return std::round(x); }
// Integer part toward zero (aint) and as an integer (int).
inline float aint(float x) { return std::trunc(x); }
inline double aint(double x) { return std::trunc(x); }
inline int int_part(float x) { return static_cast<int>(x); }
inline int int_part(double x) { return static_cast<int>(x); }
// The integer part of a number read from a file, or fallback when no int
// holds it (beyond the int range, Inf or NaN): the conversion is never
// undefined whatever the file gives.
inline int int_part_or(double x, int fallback) {
  if (!(std::fabs(x) < 2147483648.0)) return fallback;
  return static_cast<int>(x);
}
// The integer part of x held within -1e9 to 1e9 (NaN gives 0): the index of
// a point computed from a width or a position far beyond any pattern (a
// peak window of a width read from a file) stays an integer that sums and
// differences of indices still hold.
inline int int_part_held(double x) {
  if (!(x == x)) return 0;
  if (x > 1.0e9) return 1000000000;
  if (x < -1.0e9) return -1000000000;
  return static_cast<int>(x);
}
// exp(x), 0 without the library's call where the result rounds to 0 (the
// same value): far from a peak a Gaussian's exponent runs to -5000 and
// beyond, where the library takes the slow path of an underflow each call.
// Below ln 2^-1075 (-745.13) a double's exp is 0, below ln 2^-150 (-103.97)
// a float's.
template <class T>
[[gnu::always_inline]] inline T exp_or_zero(T x) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  constexpr T below = std::is_same_v<T, double> ? T(-746) : T(-104);
  return x < below ? T(0) : std::exp(x);
}
// Largest integer not above x (floor) and smallest not below (ceiling).
inline int ifloor(double x) { return static_cast<int>(std::floor(x)); }
inline int iceiling(double x) { return static_cast<int>(std::ceil(x)); }

// mod(a, p) = a - int(a/p)*p: the sign of a.
inline int mod(int a, int p) { return a % p; }
inline float mod(float a, float p) { return std::fmod(a, p); }
inline double mod(double a, double p) { return std::fmod(a, p); }

// modulo(a, p) = a - floor(a/p)*p: the sign of p.
inline int modulo(int a, int p) {
  int r = a % p;
  if (r != 0 && ((r < 0) != (p < 0))) r += p;
  return r;
}
inline float modulo(float a, float p) {
  float r = std::fmod(a, p);
  if (r != 0.0f && ((r < 0.0f) != (p < 0.0f))) r += p;
  return r;
}
inline double modulo(double a, double p) {
  double r = std::fmod(a, p);
  if (r != 0.0 && ((r < 0.0) != (p < 0.0))) r += p;
  return r;
}

// sign(a, b): |a| with the sign of b (b = -0.0 counts as negative for reals).
inline int sign(int a, int b) { return b >= 0 ? (a < 0 ? -a : a) : (a < 0 ? a : -a); }
inline float sign(float a, float b) { return std::copysign(std::fabs(a), b); }
inline double sign(double a, double b) { return std::copysign(std::fabs(a), b); }

}  // namespace crystlib
