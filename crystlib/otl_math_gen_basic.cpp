// Module math_gen, elementary layer: quadrant arc tangent and tolerance tests.
#include "crystlib/otl_math_gen_basic.h"

#include <cmath>
#include <type_traits>

#include "crystlib/fnum.h"

namespace crystlib::math_gen {

namespace detail {

template <class T>
void rtan(T y, T x, T& ang, bool deg) {
  // The threshold is the float constant; the double member compares with it widened.
  const T t = static_cast<T>(rtan_zero);
  const T ax = std::fabs(x);
  const T ay = std::fabs(y);
  if (ax < t && ay < t) {
    ang = T(0);
    return;
  }
  if (ax < t) {
    // x counts as zero whatever its sign: no change of quadrant.
    ang = std::is_same_v<T, float> ? static_cast<T>(pi_half_sp) : static_cast<T>(pi_half);
  } else if (ay < ax) {
    // The arc tangent is taken in the precision of T before it is used.
    ang = std::atan(ay / ax);
    if (x < T(0)) ang = static_cast<T>(pi - static_cast<double>(ang));
  } else {
    const T a = std::atan(ax / ay);
    ang = static_cast<T>(pi_half - static_cast<double>(a));
    if (x < T(0)) ang = static_cast<T>(pi - static_cast<double>(ang));
  }
  if (y < T(0)) ang = -ang;  // a negative zero does not count
  if (deg) ang = static_cast<T>(static_cast<double>(ang) * to_deg);
}

template void rtan<float>(float, float, float&, bool);
template void rtan<double>(double, double, double&, bool);

}  // namespace detail

bool negligibler(float v) { return std::fabs(v) <= epsg; }

bool negligiblec(std::complex<float> z) {
  const float m = static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() +
                                               static_cast<double>(z.imag()) * z.imag()));
  return m <= epsg;
}

bool zbelongn(float a) {
  const int n = nint(a);
  return std::fabs(static_cast<float>(n) - a) <= epsg;
}

bool zbelongv(std::span<const float> v) {
  for (float a : v)
    if (!zbelongn(a)) return false;
  return true;
}

}  // namespace crystlib::math_gen
