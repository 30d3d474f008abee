// Module math_3d: inverses, rotations, coordinate conversions and the
// symmetric 3x3 Jacobi eigen solver.
#include <cmath>
#include <limits>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::math_3d {

namespace {

// These stay in double for both precisions: a float angle is multiplied in double and rounded
// once, by the cast back to T.
constexpr double to_rad = 0.017453292519943295;
constexpr double to_deg = 57.295779513082323;
constexpr double pi = 3.1415926535897931;

// Angles of the coordinate conversions are degrees when the mode text begins
// with "D" or "d"; only its first character counts.
bool degrees(const std::optional<std::string_view>& mode) {
  // The order of the tests matters: an absent or empty mode ends the expression as false (radians)
  // before character 0 is read.
  return mode && !mode->empty() && ((*mode)[0] == 'D' || (*mode)[0] == 'd');
}

}  // namespace

// ---------------------------------------------------------------- inverses

template <class T>
fmat<T, 3, 3> invert(const fmat<T, 3, 3>& a) {
  T d;
  // The call also sets d, which the test below depends on.
  fmat<T, 3, 3> b = adjugate(a, d);
  // The negated comparison sends a NaN determinant here too. Beyond this limit 1/d cannot
  // overflow.
  if (!(std::abs(d) > std::numeric_limits<T>::min())) return fmat<T, 3, 3>{};
  const T r = T(1) / d;
  b *= r;
  return b;
}
// The template body is visible only in this source, and the header declares these two
// instantiations extern; another element type needs its own line here and there.
template fmat<float, 3, 3> invert(const fmat<float, 3, 3>&);
template fmat<double, 3, 3> invert(const fmat<double, 3, 3>&);

// The limit is absolute and far coarser than that of invert: diag(1e-8, 1e-8, 1e-8) has
// determinant 1e-24, so it is refused here while invert still inverts it.
void matrix_inverse(const mat3f& a, mat3f& b, int& ifail) {
  ifail = 0;
  init_err_math3d();
  float d;
  // The adjugate is built in a local matrix and a is not read afterwards, so a and b may be the
  // same object.
  b = adjugate(a, d);
  // A NaN determinant counts as singular as well.
  if (!(std::abs(d) >= 1.0E-20f)) {
    ifail = 1;
    err_math_3d = true;
    err_mess_math_3d = "Singular Matrix: inversion impossible";
    return;
  }
  b *= 1.0f / d;
}

// ---------------------------------------------------------------- rotations

vec3f rotate_ox(const vec3f& x, float angle) {
  const float c = math_gen::cosd_sp(angle), s = math_gen::sind_sp(angle);
  return {x(1), c * x(2) - s * x(3), s * x(2) + c * x(3)};
}

vec3f rotate_oy(const vec3f& x, float angle) {
  const float c = math_gen::cosd_sp(angle), s = math_gen::sind_sp(angle);
  // The signs of s are swapped relative to the other two axes because the cyclic order is z to x:
  // at 90 degrees (0, 0, 1) becomes (1, 0, 0).
  return {c * x(1) + s * x(3), x(2), -s * x(1) + c * x(3)};
}

vec3f rotate_oz(const vec3f& x, float angle) {
  const float c = math_gen::cosd_sp(angle), s = math_gen::sind_sp(angle);
  return {c * x(1) - s * x(2), s * x(1) + c * x(2), x(3)};
}

// ---------------------------------------------------------------- coordinates

namespace {

template <class T>
void cart_from_cylin(T rho, T phi, T zeta, fvec<T, 3>& xo, const std::optional<std::string_view>& mode) {
  if (degrees(mode)) phi = static_cast<T>(phi * to_rad);
  xo = {rho * std::cos(phi), rho * std::sin(phi), zeta};
}

template <class T>
void cylindr_coord(const fvec<T, 3>& xo, T& rho, T& phi, T& zeta, const std::optional<std::string_view>& mode) {
  const T eps = static_cast<T>(eps_math_3d);
  zeta = xo(3);
  // The tolerance applies to each component as a length and affects phi alone: with the default,
  // (5e-6, 0, 2) gives phi 0 but keeps rho 5e-6.
  if (std::abs(xo(1)) <= eps && std::abs(xo(2)) <= eps)
    phi = T(0);
  else
    phi = std::atan2(xo(2), xo(1));
  rho = std::sqrt(xo(1) * xo(1) + xo(2) * xo(2));
  if (degrees(mode)) phi = static_cast<T>(phi * to_deg);
}

template <class T>
void cart_from_spher(T r, T theta, T phi, fvec<T, 3>& xo, const std::optional<std::string_view>& mode) {
  if (degrees(mode)) {
    theta = static_cast<T>(theta * to_rad);
    phi = static_cast<T>(phi * to_rad);
  }
  const T st = std::sin(theta);
  xo = {r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)};
}

template <class T>
void spheric_coord(const fvec<T, 3>& xo, T& r, T& theta, T& phi, const std::optional<std::string_view>& mode) {
  const double eps = eps_math_3d;
  r = std::sqrt(xo(1) * xo(1) + xo(2) * xo(2) + xo(3) * xo(3));
  // Catches the origin, where the division below would be 0/0, and a NaN length, which stays in r
  // while both angles become 0.
  if (!(r > T(0))) {
    theta = T(0);
    phi = T(0);
  } else {
    T q = xo(3) / r;
    // Rounding can push the quotient just past 1 in magnitude, where acos returns NaN.
    if (std::abs(q) > T(1)) q = q > T(0) ? T(1) : T(-1);
    // The axis test that follows compares this angle in radians, so the change to degrees has to
    // come last. For (0, 0, -2), q is -1, theta is pi and phi 0; mode "D" then gives 180 and 0.
    theta = std::acos(q);
    // On the z axis the azimuth is undefined: take it as 0.
    if (std::abs(theta) < eps || std::abs(theta - pi) < eps)
      phi = T(0);
    else
      phi = std::atan2(xo(2), xo(1));
  }
  if (degrees(mode)) {
    theta = static_cast<T>(theta * to_deg);
    phi = static_cast<T>(phi * to_deg);
  }
}

}  // namespace

void get_cart_from_cylin_sp(float rho, float phi, float zeta, vec3f& xo, std::optional<std::string_view> mode) {
  cart_from_cylin(rho, phi, zeta, xo, mode);
}
void get_cart_from_cylin_dp(double rho, double phi, double zeta, vec3d& xo, std::optional<std::string_view> mode) {
  cart_from_cylin(rho, phi, zeta, xo, mode);
}
void get_cylindr_coord_sp(const vec3f& xo, float& rho, float& phi, float& zeta, std::optional<std::string_view> mode) {
  cylindr_coord(xo, rho, phi, zeta, mode);
}
void get_cylindr_coord_dp(const vec3d& xo, double& rho, double& phi, double& zeta,
                          std::optional<std::string_view> mode) {
  cylindr_coord(xo, rho, phi, zeta, mode);
}
void get_cart_from_spher_sp(float r, float theta, float phi, vec3f& xo, std::optional<std::string_view> mode) {
  cart_from_spher(r, theta, phi, xo, mode);
}
void get_cart_from_spher_dp(double r, double theta, double phi, vec3d& xo, std::optional<std::string_view> mode) {
  cart_from_spher(r, theta, phi, xo, mode);
}
void get_spheric_coord_sp(const vec3f& xo, float& r, float& theta, float& phi, std::optional<std::string_view> mode) {
  spheric_coord(xo, r, theta, phi, mode);
}
void get_spheric_coord_dp(const vec3d& xo, double& r, double& theta, double& phi,
                          std::optional<std::string_view> mode) {
  spheric_coord(xo, r, theta, phi, mode);
}

void get_plane_from_points(const vec3f& p1, const vec3f& p2, const vec3f& p3, float& a, float& b, float& c,
                           float& d) {
  // For (1,0,0), (0,1,0), (0,0,1) the differences are (-1,1,0) and (-1,0,1), the normal is (1,1,1)
  // and d is -1. Swapping two of the points reverses all four signs.
  const vec3f n = cross_product(p2 - p1, p3 - p1);
  a = n(1);
  b = n(2);
  c = n(3);
  d = -(a * p2(1) + b * p2(2) + c * p2(3));
}

// ---------------------------------------------------------------- eigenproblem

void matrix_diageigen(const mat3f& a, vec3f& e, mat3f& v) {
  // Serves as an absolute limit on diagonal differences and off-diagonal elements, and as a
  // relative limit on the growth that decides convergence.
  constexpr float tiny = 1.0E-7f;
  constexpr int max_sweeps = 50;
  static const float rsq2 = 1.0f / std::sqrt(2.0f);

  init_err_math3d();
  // Work on a symmetric copy of the upper triangle; the lower triangle of the
  // argument is not read.
  mat3f w;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= j; ++i) w(i, j) = w(j, i) = a(i, j);
  v = mat3f::identity();

  // The starting sum counts each off-diagonal element once, while later sums hold the diagonal
  // only. With diagonal (2, 2, 0) and w(1,2) = 1 it is 9; the first sweep gives about (3, 1, 0)
  // with sum 10, growth 0.1, so a second sweep runs and finds no growth.
  float s_prev = 0.0f;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= j; ++i) s_prev += w(i, j) * w(i, j);

  static constexpr int pair_i[3] = {1, 1, 2};
  static constexpr int pair_j[3] = {2, 3, 3};
  for (int sweep = 1; sweep <= max_sweeps; ++sweep) {
    // Treating one pair mixes the elements that couple it to the third index, so a zero made
    // earlier can fill in again; hence the repeated sweeps.
    for (int p = 0; p < 3; ++p) {
      const int i = pair_i[p], j = pair_j[p];
      const int k = 6 - i - j;  // the third index
      const float d = w(i, i) - w(j, j);
      const float x = w(i, j);
      float c, s;
      if (std::abs(d) <= tiny) {
        // Nearly equal diagonal elements call for a 45 degree reflection, whatever the sign of x;
        // this also avoids dividing by d below.
        c = s = rsq2;
      } else {
        if (std::abs(x) <= tiny) {
          w(i, j) = w(j, i) = 0.0f;
          continue;
        }
        // Picks the angle with tan(2 angle) = 2x/d that keeps c at or above sqrt(1/2), so the
        // division for s is well defined. With diagonal 4 and 1 and x = 2: d = 3, t = 4, r = 5,
        // c*c = 0.8, s*s = 0.2, and the new diagonal is 5 and 0.
        const float t = 2.0f * x * std::abs(d) / d;
        const float r = std::sqrt(t * t + d * d);
        c = std::sqrt((1.0f + std::abs(d) / r) * 0.5f);
        s = t / (2.0f * c * r);
      }
      // w <- R w R with the reflection R = (c s; s -c) in the plane (i, j).
      const float aii = w(i, i), ajj = w(j, j), aki = w(k, i), akj = w(k, j);
      // The updates use the old values saved in aii, ajj, aki, akj and x, since w is overwritten
      // as they proceed.
      w(i, i) = c * c * aii + 2.0f * c * s * x + s * s * ajj;
      w(j, j) = s * s * aii - 2.0f * c * s * x + c * c * ajj;
      w(i, j) = w(j, i) = 0.0f;
      w(k, i) = w(i, k) = c * aki + s * akj;
      w(k, j) = w(j, k) = s * aki - c * akj;
      // v <- v R
      for (int m = 1; m <= 3; ++m) {
        // Applying the same reflection to the columns of v keeps column m paired with e(m).
        const float vi = v(m, i), vj = v(m, j);
        v(m, i) = c * vi + s * vj;
        v(m, j) = s * vi - c * vj;
      }
    }
    for (int m = 1; m <= 3; ++m) e(m) = w(m, m);
    const float s_now = e(1) * e(1) + e(2) * e(2) + e(3) * e(3);
    // A zero matrix stays zero: nothing is left to diagonalise.
    if (s_now == 0.0f && s_prev == 0.0f) return;
    // Each reflection moves off-diagonal weight onto the diagonal, so the sum of squares grows
    // until nothing is left to move. A NaN makes this test false in every sweep and ends in the
    // error below.
    if (1.0f - s_prev / s_now <= tiny) return;
    s_prev = s_now;
  }
  err_math_3d = true;
  err_mess_math_3d = " Convergence not reached in diagonalization";
}

}  // namespace crystlib::math_3d
