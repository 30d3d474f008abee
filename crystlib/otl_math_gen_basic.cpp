// Module math_gen, elementary layer: quadrant arc tangent, tolerance tests and
// array utilities.
#include "crystlib/otl_math_gen_basic.h"

#include <cmath>
#include <type_traits>

#include "crystlib/fnum.h"

namespace crystlib::math_gen {

namespace detail {

// Works on the magnitudes and divides the smaller by the larger, so the arc tangent argument never
// exceeds 1; the sign of x then picks the half plane and the sign of y the final sign. For y = 1,
// x = -1: pi/2 - pi/4 = pi/4, mirrored to 3pi/4, that is 135 degrees.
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
  // Here |y| has reached the threshold, since the case of two small coordinates has already
  // returned. Testing x before the quotients also keeps a vanishing |x| out of them.
  if (ax < t) {
    // x counts as zero whatever its sign: no change of quadrant.
    ang = std::is_same_v<T, float> ? static_cast<T>(pi_half_sp) : static_cast<T>(pi_half);
  } else if (ay < ax) {
    // The arc tangent is taken in the precision of T before it is used.
    ang = std::atan(ay / ax);
    if (x < T(0)) ang = static_cast<T>(pi - static_cast<double>(ang));
  } else {
    // |x| is at most |y| here, so the complementary angle is taken from x/y and subtracted from
    // pi/2.
    const T a = std::atan(ax / ay);
    ang = static_cast<T>(pi_half - static_cast<double>(a));
    if (x < T(0)) ang = static_cast<T>(pi - static_cast<double>(ang));
  }
  if (y < T(0)) ang = -ang;  // a negative zero does not count
  // Scaling comes last because the quadrant steps above work in radians.
  if (deg) ang = static_cast<T>(static_cast<double>(ang) * to_deg);
}

// The header only declares the template; these instantiations supply the two versions that rtan_sp
// and rtan_dp link to.
template void rtan<float>(float, float, float&, bool);
template void rtan<double>(double, double, double&, bool);

namespace {

// Modulus of a complex value, rounded to float.
float modulus(std::complex<float> z) {
  // Widening before squaring keeps the squares in range: a component of 1e30 squares to 1e60,
  // which a float cannot hold.
  return static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() +
                                      static_cast<double>(z.imag()) * z.imag()));
}

}  // namespace

template <class T, class Same>
bool equal_matrix_impl(mview<T> a, mview<T> b, int n, Same same) {
  if (n <= 0) return true;
  // This test must precede the loop, because mview indexes raw storage without a bounds check.
  if (n > std::min(a.rows, a.cols) || n > std::min(b.rows, b.cols)) return false;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (!same(a(i, j), b(i, j))) return false;
  return true;
}

bool equal_matrix(mview<int> a, mview<int> b, int n) {
  return equal_matrix_impl(a, b, n, [](int x, int y) { return x == y; });
}
bool equal_matrix(mview<float> a, mview<float> b, int n) {
  // epsg is read at each comparison, so set_epsg changes the outcome of later calls. A NaN on
  // either side makes the comparison false and the matrices unequal.
  return equal_matrix_impl(a, b, n, [](float x, float y) { return std::fabs(x - y) <= epsg; });
}

template <class T>
int locate(std::span<const T> xx, int n, T x) {
  n = std::min(n, static_cast<int>(xx.size()));
  if (n <= 0) return 0;
  // A single element, or a table whose two ends are equal, is handled as descending.
  const bool ascending = xx[n - 1] > xx[0];
  // jl and ju bracket the answer from outside the table. The midpoint always falls in 1..n, so the
  // sentinels 0 and n + 1 are never used as an index.
  int jl = 0, ju = n + 1;
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    // One test serves both directions: jl advances on x > xx(jm) when ascending and on x <= xx(jm)
    // when descending. For the table 1, 3, 5, 7 and x = 4, jm = 2 gives jl = 2, jm = 3 gives ju =
    // 3, and the result is 2.
    if (ascending == (x > xx[jm - 1]))
      jl = jm;
    else
      ju = jm;
  }
  return jl;
}
template int locate<int>(std::span<const int>, int, int);
template int locate<float>(std::span<const float>, int, float);

}  // namespace detail

namespace {

template <class T, class Same>
bool equal_vector_impl(std::span<const T> a, std::span<const T> b, int n, Same same) {
  if (n <= 0) return true;
  // A count beyond either vector is a mismatch even if all the elements present agree.
  if (n > static_cast<int>(a.size()) || n > static_cast<int>(b.size())) return false;
  for (int i = 0; i < n; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

// Co-linearity with the element kind's notion of a large component, of the
// quotient c = a(ia)/b(ia) and of a component that fails to match c*b(i).
template <class T, class Large, class Quot, class Fails>
bool co_linear_impl(std::span<const T> a, std::span<const T> b, int n, Large large, Quot quot, Fails fails) {
  // A count of zero or less passes this test but finds no large component below, so the result is
  // false, whereas the equality tests return true for it.
  if (n > static_cast<int>(a.size()) || n > static_cast<int>(b.size())) return false;
  auto first_large = [&](std::span<const T> v) {
    for (int i = 0; i < n; ++i)
      if (large(v[i])) return i;
    return -1;
  };
  const int ia = first_large(a);
  const int ib = first_large(b);
  if (ia < 0 || ib < 0 || ia != ib) return false;  // a null vector is parallel to nothing
  // ia equals ib at this point, so the divisor has itself passed the large test.
  const auto c = quot(a[ia], b[ia]);
  // Starting from 0 also checks the small components ahead of ia. For a = (2, -4) and b = (-1, 2),
  // c is -2 and both components match, so opposite directions count as parallel.
  for (int i = 0; i < n; ++i)
    if (fails(a[i], b[i], c)) return false;
  return true;
}

// Only a strictly better element replaces the current one, so the first of several equal extremes
// wins: the largest of 3, 7, 7 is reported at position 2.
template <class T, class Better>
int extreme_loc(std::span<const T> arr, Better better) {
  if (arr.empty()) return 0;
  std::size_t k = 0;
  for (std::size_t i = 1; i < arr.size(); ++i)
    if (better(arr[i], arr[k])) k = i;
  return static_cast<int>(k) + 1;
}

template <class T>
farray<T, 2> outerprod(std::span<const T> a, std::span<const T> b) {
  const int m = static_cast<int>(a.size()), k = static_cast<int>(b.size());
  farray<T, 2> r(m, k);
  // The running pointer relies on column-major storage, hence rows in the inner loop; swapping the
  // loops would store the transpose order.
  T* p = r.data();
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < m; ++i) *p++ = a[i] * b[j];
  return r;
}

}  // namespace

bool negligibler(float v) { return std::fabs(v) <= epsg; }

bool negligiblec(std::complex<float> z) { return detail::modulus(z) <= epsg; }

bool zbelongn(float a) {
  const int n = nint(a);
  // With the default tolerance 2.999995 passes, being about 5e-6 from 3, while 2.9999 fails.
  return std::fabs(static_cast<float>(n) - a) <= epsg;
}

bool zbelongv(std::span<const float> v) {
  for (float a : v)
    if (!zbelongn(a)) return false;
  return true;
}

bool equal_vector_i(std::span<const int> a, std::span<const int> b, int n) {
  return equal_vector_impl(a, b, n, [](int x, int y) { return x == y; });
}
bool equal_vector_r(std::span<const float> a, std::span<const float> b, int n) {
  return equal_vector_impl(a, b, n, [](float x, float y) { return std::fabs(x - y) <= epsg; });
}

bool co_linear_r(std::span<const float> a, std::span<const float> b, int n) {
  // The mismatch tolerance is absolute: it does not grow with the length of the vectors.
  return co_linear_impl(
      a, b, n, [](float v) { return std::fabs(v) > epsg; }, [](float x, float y) { return x / y; },
      [](float x, float y, float c) { return std::fabs(x - c * y) > epsg; });
}

bool co_linear_i(std::span<const int> a, std::span<const int> b, int n) {
  return co_linear_impl(
      a, b, n, [](int v) { return v != 0; },
      [](int x, int y) { return static_cast<float>(x) / static_cast<float>(y); },
      [](int x, int y, float c) { return x != nint(c * static_cast<float>(y)); });
}

bool co_linear_c(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n) {
  using cf = std::complex<float>;
  return co_linear_impl(
      a, b, n, [](cf v) { return detail::modulus(v) > epsg; },
      [](cf x, cf y) {
        // a*conj(b)/|b|^2, formed without scaling.
        const float d = y.real() * y.real() + y.imag() * y.imag();
        // For x = 2i and y = 1 + i: d = 2, re = 2, im = 2, so the quotient is 1 + i.
        const float re = x.real() * y.real() + x.imag() * y.imag();
        const float im = x.imag() * y.real() - x.real() * y.imag();
        return cf(re / d, im / d);
      },
      [](cf x, cf y, cf c) {
        const cf p(c.real() * y.real() - c.imag() * y.imag(), c.real() * y.imag() + c.imag() * y.real());
        return detail::modulus(x - p) > epsg;
      });
}

int imaxloc_i(std::span<const int> arr) { return extreme_loc(arr, [](int x, int y) { return x > y; }); }
int imaxloc_r(std::span<const float> arr) { return extreme_loc(arr, [](float x, float y) { return x > y; }); }
int iminloc_i(std::span<const int> arr) { return extreme_loc(arr, [](int x, int y) { return x < y; }); }
int iminloc_r(std::span<const float> arr) { return extreme_loc(arr, [](float x, float y) { return x < y; }); }

float modulo_lat(float u) {
  if (u > -10.0f) {
    // The shifted value is not negative, so truncation acts as a floor: -0.25 becomes 9.75 and
    // then 0.75, and -1e-8 rounds to 10 and gives 0.
    const float t = u + 10.0f;  // rounded to float: stays in [0, 1) for u > -10
    return t - std::trunc(t);
  }
  // Further below zero the same shift would leave a negative part: reduce by
  // the floor instead, rounding a result of 1 to 0.
  const float r = u - std::floor(u);
  return r >= 1.0f ? 0.0f : r;
}

farray<float, 2> outerprod_sp(std::span<const float> a, std::span<const float> b) { return outerprod(a, b); }
farray<double, 2> outerprod_dp(std::span<const double> a, std::span<const double> b) { return outerprod(a, b); }

}  // namespace crystlib::math_gen
