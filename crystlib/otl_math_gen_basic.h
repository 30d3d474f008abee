// Module math_gen, elementary layer: trigonometry in degrees, the quadrant arc
// tangent, and the tolerance tests built on the module tolerance epsg.
//
// Precision families: a name ending _sp takes and returns float, _dp double.
// Both members share one template; they differ only in where a value is
// rounded to float. The degree factors are always the double constants below.
#pragma once

#include <complex>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::math_gen {

inline constexpr double to_deg = 57.29577951308232;       // degrees per radian
inline constexpr double to_rad = 0.017453292519943295;    // radians per degree
inline constexpr double pi = 3.141592653589793;
inline constexpr double pi_half = 1.5707963267948966;
inline constexpr float pi_half_sp = 1.5707964f;           // pi/2 rounded to float
// Zero threshold of rtan_sp / rtan_dp: a constant of its own, not epsg.
inline constexpr float rtan_zero = 1.0E-5f;

namespace detail {

// cos/sin/tan of x degrees: the radian product is formed in double and not
// reduced, so cosd(90) is a tiny non-zero value and tand(90) is large but finite.
template <class T>
inline T cosd(T x) { return static_cast<T>(std::cos(static_cast<double>(x) * to_rad)); }
template <class T>
inline T sind(T x) { return static_cast<T>(std::sin(static_cast<double>(x) * to_rad)); }
template <class T>
inline T tand(T x) { return static_cast<T>(std::tan(static_cast<double>(x) * to_rad)); }

// Inverse functions: the arc is taken in the precision of T, then scaled by
// the double factor and rounded back to T. Arguments beyond [-1, 1] clamp to
// the end of the range.
template <class T>
inline T acosd(T x) {
  if (std::fabs(x) > T(1)) return x > T(0) ? T(0) : T(180);
  return static_cast<T>(static_cast<double>(std::acos(x)) * to_deg);
}
template <class T>
inline T asind(T x) {
  if (std::fabs(x) > T(1)) return x > T(0) ? T(90) : T(-90);
  return static_cast<T>(static_cast<double>(std::asin(x)) * to_deg);
}
template <class T>
inline T atand(T x) { return static_cast<T>(static_cast<double>(std::atan(x)) * to_deg); }
template <class T>
inline T atan2d(T y, T x) { return static_cast<T>(static_cast<double>(std::atan2(y, x)) * to_deg); }

// Polar angle of (x, y); see rtan_sp.
template <class T>
void rtan(T y, T x, T& ang, bool deg);

}  // namespace detail

// ---- Degree functions ------------------------------------------------------
inline float cosd_sp(float x) { return detail::cosd(x); }
inline double cosd_dp(double x) { return detail::cosd(x); }
inline float sind_sp(float x) { return detail::sind(x); }
inline double sind_dp(double x) { return detail::sind(x); }
inline float tand_sp(float x) { return detail::tand(x); }
inline double tand_dp(double x) { return detail::tand(x); }
inline float acosd_sp(float x) { return detail::acosd(x); }
inline double acosd_dp(double x) { return detail::acosd(x); }
inline float asind_sp(float x) { return detail::asind(x); }
inline double asind_dp(double x) { return detail::asind(x); }
inline float atand_sp(float x) { return detail::atand(x); }
inline double atand_dp(double x) { return detail::atand(x); }
// Arguments y, x in this order; result in (-180, 180], atan2d(0, 0) = 0.
inline float atan2d_sp(float y, float x) { return detail::atan2d(y, x); }
inline double atan2d_dp(double y, double x) { return detail::atan2d(y, x); }

// Quadrant arc tangent: ang receives the polar angle of the point (x, y), in
// (-pi, pi], or in degrees when deg is supplied (whatever its content). Both
// coordinates below 1.0E-5 in magnitude give 0; a coordinate below it alone
// counts as zero. The float member rounds every stored value to float, so
// rtan_sp(2, 2, ang, "d") gives 44.999996.
inline void rtan_sp(float y, float x, float& ang, std::optional<std::string_view> deg = std::nullopt) {
  detail::rtan(y, x, ang, deg.has_value());
}
inline void rtan_dp(double y, double x, double& ang, std::optional<std::string_view> deg = std::nullopt) {
  detail::rtan(y, x, ang, deg.has_value());
}

// ---- Tolerance tests on epsg -----------------------------------------------
// |v| <= epsg (a value equal to the tolerance is negligible).
bool negligibler(float v);
// Modulus of z, rounded to float, <= epsg.
bool negligiblec(std::complex<float> z);
// a lies within epsg of its nearest whole number (halves away from zero).
bool zbelongn(float a);
// Every element lies within epsg of a whole number; no elements gives true.
bool zbelongv(std::span<const float> v);
inline bool zbelongv(const farray<float, 1>& v) { return zbelongv(v.span()); }
template <int N>
inline bool zbelongv(const fvec<float, N>& v) { return zbelongv(v.span()); }
// The whole matrix, whatever its shape.
inline bool zbelongm(std::span<const float> a) { return zbelongv(a); }
inline bool zbelongm(const farray<float, 2>& a) { return zbelongv(a.span()); }
template <int R, int C>
inline bool zbelongm(const fmat<float, R, C>& a) { return zbelongv(a.span()); }

}  // namespace crystlib::math_gen
