// Three-dimensional vectors and 3x3 matrices of module math_3d: cross products,
// determinants, closed-form inverses, rotations about the Cartesian axes and
// the length of a transformed vector; cylindrical, spherical and plane
// coordinates; the symmetric 3x3 eigenproblem by cyclic Jacobi sweeps.
// Matrices are 1-based and column-major, a(i,j) being row i, column j.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

#include "crystlib/fsmall.h"
#include "crystlib/otl_math_3D.h"

namespace crystlib::math_3d {

// ---------------------------------------------------------------- products

// Cross product a x b. cross_product_sp: 32-bit reals, cross_product_dp:
// 64-bit reals.
template <class T>
constexpr fvec<T, 3> cross_product(const fvec<T, 3>& a, const fvec<T, 3>& b) {
  return {a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)};
}
constexpr vec3f cross_product_sp(const vec3f& a, const vec3f& b) { return cross_product(a, b); }
constexpr vec3d cross_product_dp(const vec3d& a, const vec3d& b) { return cross_product(a, b); }

// Determinant of a matrix by its six-term expansion, in the element type:
// determ_a_i exact integer arithmetic, determ_a_r 32-bit reals.
template <class T>
constexpr T determ_a(const fmat<T, 3, 3>& a) {
  return a(1, 1) * a(2, 2) * a(3, 3) + a(2, 1) * a(3, 2) * a(1, 3) + a(3, 1) * a(1, 2) * a(2, 3) -
         a(3, 1) * a(2, 2) * a(1, 3) - a(1, 1) * a(3, 2) * a(2, 3) - a(2, 1) * a(1, 2) * a(3, 3);
}
constexpr int determ_a_i(const mat3i& a) { return determ_a(a); }
constexpr float determ_a_r(const mat3f& a) { return determ_a(a); }

// Triple product a . (b x c), the determinant of the matrix with rows a, b, c:
// determ_v_i integers, determ_v_r 32-bit reals.
template <class T>
constexpr T determ_v(const fvec<T, 3>& a, const fvec<T, 3>& b, const fvec<T, 3>& c) {
  return a(1) * (b(2) * c(3) - b(3) * c(2)) + a(2) * (b(3) * c(1) - b(1) * c(3)) +
         a(3) * (b(1) * c(2) - b(2) * c(1));
}
constexpr int determ_v_i(const vec3i& a, const vec3i& b, const vec3i& c) { return determ_v(a, b, c); }
constexpr float determ_v_r(const vec3f& a, const vec3f& b, const vec3f& c) { return determ_v(a, b, c); }

// ---------------------------------------------------------------- inverses

// Adjugate of a (b(i,j) the cofactor of a(j,i)) and the determinant taken
// along the first row of a against the first column of the adjugate.
template <class T>
constexpr fmat<T, 3, 3> adjugate(const fmat<T, 3, 3>& a, T& det) {
  fmat<T, 3, 3> b;
  b(1, 1) = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
  b(2, 1) = -(a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1));
  b(3, 1) = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
  b(1, 2) = -(a(1, 2) * a(3, 3) - a(1, 3) * a(3, 2));
  b(2, 2) = a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1);
  b(3, 2) = -(a(1, 1) * a(3, 2) - a(1, 2) * a(3, 1));
  b(1, 3) = a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2);
  b(2, 3) = -(a(1, 1) * a(2, 3) - a(1, 3) * a(2, 1));
  b(3, 3) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  det = a(1, 1) * b(1, 1) + a(1, 2) * b(2, 1) + a(1, 3) * b(3, 1);
  return b;
}

// Closed-form inverse; the zero matrix when the determinant is not larger in
// magnitude than the smallest positive normal number of the precision.
// invert_sp: 32-bit reals, invert_dp: 64-bit reals. No error state is set.
template <class T>
fmat<T, 3, 3> invert(const fmat<T, 3, 3>& a);
extern template fmat<float, 3, 3> invert(const fmat<float, 3, 3>&);
extern template fmat<double, 3, 3> invert(const fmat<double, 3, 3>&);
inline mat3f invert_sp(const mat3f& a) { return invert(a); }
inline mat3d invert_dp(const mat3d& a) { return invert(a); }

// Inverse of a 32-bit real matrix into b. Clears the error state; when the
// determinant is below 1.0E-20 in magnitude, ifail = 1, err_math_3d is set
// with "Singular Matrix: inversion impossible" and b holds the unscaled
// adjugate. Otherwise ifail = 0.
void matrix_inverse(const mat3f& a, mat3f& b, int& ifail);

// ---------------------------------------------------------------- rotations

// The vector x turned by angle (degrees) about the Cartesian x, y or z axis,
// counter-clockwise seen from the tip of the axis.
vec3f rotate_ox(const vec3f& x, float angle);
vec3f rotate_oy(const vec3f& x, float angle);
vec3f rotate_oz(const vec3f& x, float angle);

// Length of the vector a b: with a the crystal-to-Cartesian matrix and b a
// difference of fractional coordinates, the distance in Cartesian units.
inline float veclength(const mat3f& a, const vec3f& b) {
  const vec3f c = matmul(a, b);
  return std::sqrt(c(1) * c(1) + c(2) * c(2) + c(3) * c(3));
}

// ---------------------------------------------------------------- coordinates

// Angles are radians unless mode is present and begins with "D" or "d".
// Each conversion has a 32-bit (_sp) and a 64-bit (_dp) member. Zero tests use
// the module tolerance eps_math_3d.

// (rho, phi, zeta) to Cartesian xo = (rho cos phi, rho sin phi, zeta).
void get_cart_from_cylin_sp(float rho, float phi, float zeta, vec3f& xo,
                            std::optional<std::string_view> mode = std::nullopt);
void get_cart_from_cylin_dp(double rho, double phi, double zeta, vec3d& xo,
                            std::optional<std::string_view> mode = std::nullopt);
// Cartesian xo to (rho, phi, zeta); phi in (-pi, pi], 0 on the z axis.
void get_cylindr_coord_sp(const vec3f& xo, float& rho, float& phi, float& zeta,
                          std::optional<std::string_view> mode = std::nullopt);
void get_cylindr_coord_dp(const vec3d& xo, double& rho, double& phi, double& zeta,
                          std::optional<std::string_view> mode = std::nullopt);
// (r, theta, phi) to Cartesian, theta the polar angle from +z.
void get_cart_from_spher_sp(float r, float theta, float phi, vec3f& xo,
                            std::optional<std::string_view> mode = std::nullopt);
void get_cart_from_spher_dp(double r, double theta, double phi, vec3d& xo,
                            std::optional<std::string_view> mode = std::nullopt);
// Cartesian xo to (r, theta, phi); the origin gives (0, 0, 0) and points on
// the z axis phi 0.
void get_spheric_coord_sp(const vec3f& xo, float& r, float& theta, float& phi,
                          std::optional<std::string_view> mode = std::nullopt);
void get_spheric_coord_dp(const vec3d& xo, double& r, double& theta, double& phi,
                          std::optional<std::string_view> mode = std::nullopt);

// Plane a x + b y + c z + d = 0 through three points: (a, b, c) the
// (unnormalised) normal (p2 - p1) x (p3 - p1), d taken at p2. Collinear
// points give all four zero.
void get_plane_from_points(const vec3f& p1, const vec3f& p2, const vec3f& p3, float& a, float& b, float& c,
                           float& d);

// ---------------------------------------------------------------- eigenproblem

// Eigenvalues e (unsorted) and orthonormal eigenvectors (columns of v) of the
// symmetric matrix given by the upper triangle of a, by cyclic Jacobi sweeps
// with plane reflections (det v may be -1). Clears the error state; after 50
// sweeps without convergence sets err_math_3d with " Convergence not reached
// in diagonalization" and returns the last sweep. The zero matrix is taken as
// converged after its first sweep, with e = 0.
void matrix_diageigen(const mat3f& a, vec3f& e, mat3f& v);

}  // namespace crystlib::math_3d
