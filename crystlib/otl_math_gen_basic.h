// Module math_gen, elementary layer: trigonometry in degrees, the quadrant arc
// tangent, the tolerance tests built on the module tolerance epsg, small array
// utilities (comparisons, co-linearity, extreme positions, table location,
// lattice modulo, outer product, trace) and element swaps.
//
// Families by suffix share one template or overload set: _sp float and _dp
// double (the members differ only in where a value is rounded to float; the
// degree factors are always the double constants below); _i int, _r float,
// _c std::complex<float>; in the swaps a further v (vector) or m (matrix).
//
// Vectors are taken as spans (farray<T,1>, fvec, std::vector all convert),
// element 1 first; matrices as farray<T,2> or fmat, addressed a(i,j) from 1
// whatever the lower bounds. A count n restricts an operation to the leading
// n elements or the leading n by n block.
#pragma once

#include <complex>
#include <cmath>
#include <optional>
#include <algorithm>
#include <span>
#include <string_view>
#include <type_traits>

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

// ---- Array utilities ---------------------------------------------------------
namespace detail {

// Read-only 1-based view of a column-major matrix.
template <class T>
struct mview {
  const T* p;
  int rows;
  int cols;
  const T& operator()(int i, int j) const {
    return p[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i - 1)];
  }
};
template <class T>
mview<T> view(const farray<T, 2>& a) { return {a.data(), a.size(1), a.size(2)}; }
template <class T, int R, int C>
mview<T> view(const fmat<T, R, C>& a) { return {a.data(), R, C}; }
bool equal_matrix(mview<int> a, mview<int> b, int n);
bool equal_matrix(mview<float> a, mview<float> b, int n);
template <class T>
T traza(mview<T> a) {
  T s{};
  const int m = std::min(a.rows, a.cols);
  for (int i = 1; i <= m; ++i) s += a(i, i);
  return s;
}
template <class T>
int locate(std::span<const T> xx, int n, T x);

}  // namespace detail

// Exact (_i) or within epsg (_r) agreement of the leading n by n blocks; n <= 0
// gives true, n beyond the extents of either matrix false.
template <class MA, class MB>
bool equal_matrix_i(const MA& a, const MB& b, int n) {
  static_assert(std::is_same_v<decltype(detail::view(a)), detail::mview<int>> &&
                std::is_same_v<decltype(detail::view(b)), detail::mview<int>>, "integer matrices expected");
  return detail::equal_matrix(detail::view(a), detail::view(b), n);
}
template <class MA, class MB>
bool equal_matrix_r(const MA& a, const MB& b, int n) {
  static_assert(std::is_same_v<decltype(detail::view(a)), detail::mview<float>> &&
                std::is_same_v<decltype(detail::view(b)), detail::mview<float>>, "float matrices expected");
  return detail::equal_matrix(detail::view(a), detail::view(b), n);
}
// The same over the first n elements of two vectors.
bool equal_vector_i(std::span<const int> a, std::span<const int> b, int n);
bool equal_vector_r(std::span<const float> a, std::span<const float> b, int n);

// The first n components of a and b are parallel, either orientation: the
// first large components (above epsg; non-zero for _i) sit at the same index
// and every component of a matches c times that of b, c the quotient there.
// A null vector (no large component) is parallel to nothing; n beyond the
// size of either vector gives false.
bool co_linear_c(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n);
bool co_linear_i(std::span<const int> a, std::span<const int> b, int n);
bool co_linear_r(std::span<const float> a, std::span<const float> b, int n);

// Position (from 1) of the first largest / smallest element, 0 if empty.
int imaxloc_i(std::span<const int> arr);
int imaxloc_r(std::span<const float> arr);
int iminloc_i(std::span<const int> arr);
int iminloc_r(std::span<const float> arr);

// Bisection in the monotonic table xx(1..n): j with xx(j) < x <= xx(j+1) for
// an ascending table (xx(n) > xx(1)), xx(j) >= x > xx(j+1) otherwise; 0 <= j
// <= n. n is taken no larger than the size of xx.
inline int locate_i(std::span<const int> xx, int n, int x) { return detail::locate<int>(xx, n, x); }
inline int locate_r(std::span<const float> xx, int n, float x) { return detail::locate<float>(xx, n, x); }

// Fractional coordinates reduced into [0, 1): t = u + 10 rounded to float,
// then t - trunc(t), so a value just below a whole number gives 0, never a
// negative zero. An element of -10 or less is reduced by its floor.
float modulo_lat(float u);
template <class V>
V modulo_lat(V u) {
  for (auto& x : u) x = modulo_lat(static_cast<float>(x));
  return u;
}

// The m by k matrix r(i,j) = a(i)*b(j), in the precision of the member.
farray<float, 2> outerprod_sp(std::span<const float> a, std::span<const float> b);
farray<double, 2> outerprod_dp(std::span<const double> a, std::span<const double> b);

// Sum of a(i,i) for i up to the smaller extent (non-square matrices allowed).
template <class M>
std::complex<float> traza_c(const M& a) { return detail::traza<std::complex<float>>(detail::view(a)); }
template <class M>
int traza_i(const M& a) { return detail::traza<int>(detail::view(a)); }
template <class M>
float traza_r(const M& a) { return detail::traza<float>(detail::view(a)); }

// ---- Element swaps ----------------------------------------------------------
// Scalars exchange values; vectors and matrices exchange element by element
// over their storage (column-major for matrices: pass farray<T,2> or
// fmat::span()). Arrays of different sizes exchange only their common leading
// elements. The masked members exchange only where the mask is true.
namespace detail {
template <class T>
inline void swap_elems(std::span<T> a, std::span<T> b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (a.data() == b.data()) return;  // exchanging an array with itself
  for (std::size_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
}
inline void masked_swap(std::span<float> a, std::span<float> b, std::span<const bool> mask) {
  const std::size_t n = std::min({a.size(), b.size(), mask.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i]) std::swap(a[i], b[i]);
}
}  // namespace detail

inline void swap_c(std::complex<float>& a, std::complex<float>& b) { std::swap(a, b); }
inline void swap_i(int& a, int& b) { std::swap(a, b); }
inline void swap_r(float& a, float& b) { std::swap(a, b); }
inline void swap_cv(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { detail::swap_elems(a, b); }
inline void swap_iv(std::span<int> a, std::span<int> b) { detail::swap_elems(a, b); }
inline void swap_rv(std::span<float> a, std::span<float> b) { detail::swap_elems(a, b); }
inline void swap_cm(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { detail::swap_elems(a, b); }
inline void swap_im(std::span<int> a, std::span<int> b) { detail::swap_elems(a, b); }
inline void swap_rm(std::span<float> a, std::span<float> b) { detail::swap_elems(a, b); }
inline void masked_swap_r(float& a, float& b, bool mask) {
  if (mask) std::swap(a, b);
}
inline void masked_swap_rv(std::span<float> a, std::span<float> b, std::span<const bool> mask) {
  detail::masked_swap(a, b, mask);
}
inline void masked_swap_rm(std::span<float> a, std::span<float> b, std::span<const bool> mask) {
  detail::masked_swap(a, b, mask);
}

}  // namespace crystlib::math_gen
