// Vectors, determinants, inverses, rotations, coordinate conversions and the
// Jacobi eigen solver of module math_3d.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/otl_math_3D.h"

using namespace crystlib;
using namespace crystlib::math_3d;

namespace {

void expect_mat_near(const mat3f& got, const mat3f& want, float tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(got(i, j), want(i, j), tol) << "element (" << i << "," << j << ")";
}
void expect_vec_near(const vec3f& got, const vec3f& want, float tol) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(got(i), want(i), tol) << "element " << i;
}

}  // namespace

TEST(Math3DVec, CrossProductsAndDeterminants) {
  EXPECT_EQ(cross_product_sp(vec3f{1, 0, 0}, vec3f{0, 1, 0}), (vec3f{0, 0, 1}));
  EXPECT_EQ(cross_product_dp(vec3d{1, 2, 3}, vec3d{4, 5, 6}), (vec3d{-3, 6, -3}));

  const vec3i ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
  EXPECT_EQ(determ_v_i(ex, ey, ez), 1);
  EXPECT_EQ(determ_v_i(ey, ex, ez), -1);
  EXPECT_EQ(determ_v_i(ex, ez, ey), -1);
  EXPECT_FLOAT_EQ(determ_v_r(vec3f{2, 0, 0}, vec3f{1, 3, 0}, vec3f{5, 7, 4}), 24.0f);

  // Rows (2,1,0), (1,3,2), (1,1,1): determinant 2*1 - 1*(-1) + 0 = 3; the
  // six-term expansion must not depend on the matrix being symmetric.
  const mat3i m = mat3i::from_rows({2, 1, 0, 1, 3, 2, 1, 1, 1});
  EXPECT_EQ(determ_a_i(m), 3);
  EXPECT_EQ(determ_a_i(transpose(m)), 3);
  const mat3i r3 = mat3i::from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1});  // three-fold rotation
  EXPECT_EQ(determ_a_i(r3), 1);
  EXPECT_EQ(determ_a_i(-r3), -1);
  EXPECT_FLOAT_EQ(determ_a_r(fmat_cast<float>(m)), 3.0f);
  // Triple product equals the determinant of the matrix with those rows.
  EXPECT_EQ(determ_v_i(m.row(1), m.row(2), m.row(3)), determ_a_i(m));
}

TEST(Math3DVec, InversesOfRegularMatrices) {
  const mat3f a = mat3f::from_rows({4, 1, 0, 2, 5, 1, 0, 3, 6});
  const mat3f id = mat3f::identity();
  expect_mat_near(matmul(a, invert_sp(a)), id, 1e-6f);
  const mat3d ad = fmat_cast<double>(a);
  const mat3d pd = matmul(invert_dp(ad), ad);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(pd(i, j), i == j ? 1.0 : 0.0, 1e-14);

  err_math_3d = true;  // a success clears whatever a previous call left
  err_mess_math_3d = "stale";
  mat3f b = mat3f::filled(7.0f);
  int ifail = -1;
  matrix_inverse(id, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FALSE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "");
  EXPECT_EQ(b, id);
  matrix_inverse(a, b, ifail);
  EXPECT_EQ(ifail, 0);
  expect_mat_near(matmul(b, a), id, 1e-6f);
}

TEST(Math3DVec, SingularMatrices) {
  // Determinant 5.0E-21: below the threshold of matrix_inverse, still a
  // normal number for invert_sp.
  const mat3f tiny = mat3f::from_rows({5.0e-7f, 0, 0, 0, 1.0e-7f, 0, 0, 0, 1.0e-7f});
  float det;
  adjugate(tiny, det);
  ASSERT_NEAR(det, 5.0e-21f, 1e-26f);
  mat3f b;
  int ifail = 0;
  matrix_inverse(tiny, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_TRUE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "Singular Matrix: inversion impossible");
  // b holds the unscaled adjugate.
  EXPECT_FLOAT_EQ(b(1, 1), 1.0e-14f);
  EXPECT_FLOAT_EQ(b(2, 2), 5.0e-14f);
  EXPECT_FLOAT_EQ(b(1, 2), 0.0f);

  init_err_math3d();
  const mat3f inv = invert_sp(tiny);
  EXPECT_FLOAT_EQ(inv(1, 1), 2.0e6f);
  EXPECT_FLOAT_EQ(inv(2, 2), 1.0e7f);
  EXPECT_FLOAT_EQ(inv(3, 3), 1.0e7f);
  EXPECT_FALSE(err_math_3d);

  // Two equal rows: determinant exactly 0, the zero matrix, no error state.
  const mat3f twin = mat3f::from_rows({1, 2, 3, 1, 2, 3, 4, 5, 7});
  err_math_3d = true;
  EXPECT_EQ(invert_sp(twin), mat3f{});
  EXPECT_EQ(invert_dp(fmat_cast<double>(twin)), mat3d{});
  EXPECT_TRUE(err_math_3d);  // untouched
  init_err_math3d();
  matrix_inverse(twin, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_TRUE(err_math_3d);
  init_err_math3d();
}

TEST(Math3DVec, VectorLength) {
  EXPECT_FLOAT_EQ(veclength(mat3f::identity(), vec3f{3, 4, 12}), 13.0f);
  // Distance along the body diagonal of a cubic cell of edge 2.
  EXPECT_FLOAT_EQ(veclength(2.0f * mat3f::identity(), vec3f{1, 1, 1}), 2.0f * std::sqrt(3.0f));
}

TEST(Math3DVec, Tolerance) {
  set_eps(0.1f);
  EXPECT_FLOAT_EQ(eps_math_3d, 0.1f);
  set_eps_default();
  EXPECT_FLOAT_EQ(eps_math_3d, 1.0e-5f);
}

TEST(Math3DCoordinates, Cylindrical) {
  struct Case {
    vec3f x;
    const char* mode;
    float rho, phi, zeta;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {{0, 0, 5}, nullptr, 0, 0, 5},
      {{1.0e-6f, -1.0e-6f, 0}, nullptr, 1.41421e-6f, 0, 0},  // within the tolerance: phi 0
      {{0, 1, 0}, "D", 1, 90, 0},
      {{0, 1, 0}, "x", 1, pi / 2, 0},  // any other letter keeps radians
      {{-1, 0, 2}, "d", 1, 180, 2},
      {{1, -1, 0}, nullptr, std::sqrt(2.0f), -pi / 4, 0},
  };
  for (const Case& c : cases) {
    float rho, phi, zeta;
    if (c.mode)
      get_cylindr_coord_sp(c.x, rho, phi, zeta, c.mode);
    else
      get_cylindr_coord_sp(c.x, rho, phi, zeta);
    EXPECT_NEAR(rho, c.rho, 1e-6f * (1 + c.rho)) << c.x(1) << "," << c.x(2) << "," << c.x(3);
    EXPECT_NEAR(phi, c.phi, 1e-5f * (1 + std::abs(c.phi))) << c.x(1) << "," << c.x(2) << "," << c.x(3);
    EXPECT_EQ(zeta, c.zeta);
  }

  double rho, phi, zeta;
  get_cylindr_coord_dp(vec3d{-1, 0, 0}, rho, phi, zeta);
  EXPECT_DOUBLE_EQ(phi, 3.1415926535897931);
  get_cylindr_coord_dp(vec3d{-1, 0, 0}, rho, phi, zeta, "deg");
  EXPECT_DOUBLE_EQ(phi, 180.0);
  // Only x within the tolerance: the azimuth is not forced to 0.
  get_cylindr_coord_dp(vec3d{-1, -1.0e-9, 0}, rho, phi, zeta);
  EXPECT_NEAR(phi, -3.1415926535897931, 1e-8);
  EXPECT_LT(phi, 0.0);

  // Round trip.
  vec3d xo;
  get_cylindr_coord_dp(vec3d{1.5, -2.5, 0.7}, rho, phi, zeta, "D");
  get_cart_from_cylin_dp(rho, phi, zeta, xo, "D");
  EXPECT_NEAR(xo(1), 1.5, 1e-12);
  EXPECT_NEAR(xo(2), -2.5, 1e-12);
  EXPECT_EQ(xo(3), 0.7);
  vec3f xf;
  get_cart_from_cylin_sp(2.0f, 90.0f, -1.0f, xf, "d");
  expect_vec_near(xf, {0, 2, -1}, 1e-6f);
  get_cart_from_cylin_sp(2.0f, 90.0f, -1.0f, xf);  // 90 radians
  expect_vec_near(xf, {2 * std::cos(90.0f), 2 * std::sin(90.0f), -1}, 1e-6f);
}

TEST(Math3DCoordinates, Spherical) {
  float r, theta, phi;
  get_spheric_coord_sp(vec3f{0, 0, 0}, r, theta, phi, "D");
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_EQ(phi, 0.0f);
  get_spheric_coord_sp(vec3f{0, 0, -2}, r, theta, phi);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_FLOAT_EQ(theta, 3.14159265f);
  EXPECT_EQ(phi, 0.0f);
  get_spheric_coord_sp(vec3f{1.0e-7f, 1.0e-7f, -2}, r, theta, phi, "D");
  EXPECT_FLOAT_EQ(theta, 180.0f);
  EXPECT_EQ(phi, 0.0f);  // on the axis
  get_spheric_coord_sp(vec3f{1, 1, 0}, r, theta, phi, "d");
  EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(theta, 90.0f);
  EXPECT_FLOAT_EQ(phi, 45.0f);
  get_spheric_coord_sp(vec3f{1, 1, 0}, r, theta, phi, "rad");
  EXPECT_FLOAT_EQ(theta, 1.5707964f);
  EXPECT_FLOAT_EQ(phi, 0.78539819f);

  // Round trips in 64 bits; points on the z axis come back with phi 0.
  const vec3d pts[] = {{1, 2, 3}, {-1, 0.5, -4}, {0.3, -0.2, 0}, {0, 0, 7}, {0, 0, -1}};
  for (const vec3d& p : pts) {
    double rr, th, ph;
    vec3d back;
    get_spheric_coord_dp(p, rr, th, ph, "D");
    get_cart_from_spher_dp(rr, th, ph, back, "D");
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), p(i), 1e-12) << i;
    get_spheric_coord_dp(p, rr, th, ph);
    get_cart_from_spher_dp(rr, th, ph, back);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), p(i), 1e-12) << i;
  }
  vec3f xf;
  get_cart_from_spher_sp(2.0f, 90.0f, 180.0f, xf, "D");
  expect_vec_near(xf, {-2, 0, 0}, 1e-6f);
}

TEST(Math3DCoordinates, PlaneThroughThreePoints) {
  float a, b, c, d;
  get_plane_from_points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, 0.0f);
  // The plane x + y + z = 3 through (3,0,0), (0,3,0), (0,0,3): normal (9,9,9).
  get_plane_from_points({3, 0, 0}, {0, 3, 0}, {0, 0, 3}, a, b, c, d);
  EXPECT_EQ(a, 9.0f);
  EXPECT_EQ(b, 9.0f);
  EXPECT_EQ(c, 9.0f);
  EXPECT_EQ(d, -27.0f);
  get_plane_from_points({1, 1, 1}, {2, 2, 2}, {4, 4, 4}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(d, 0.0f);
}

namespace {

// The columns of v are orthonormal eigenvectors of the symmetric matrix s
// with eigenvalues e.
void expect_eigen_system(const mat3f& s, const vec3f& e, const mat3f& v, float tol) {
  expect_mat_near(matmul(transpose(v), v), mat3f::identity(), 1e-6f);
  for (int k = 1; k <= 3; ++k) {
    const vec3f col = v.col(k);
    expect_vec_near(matmul(s, col), e(k) * col, tol);
  }
}

}  // namespace

TEST(Math3DEigen, DiagonalAndIdentity) {
  vec3f e;
  mat3f v;
  err_math_3d = true;
  matrix_diageigen(mat3f::from_rows({3, 0, 0, 0, 2, 0, 0, 0, 1}), e, v);
  EXPECT_FALSE(err_math_3d);
  EXPECT_EQ(e, (vec3f{3, 2, 1}));
  EXPECT_EQ(v, mat3f::identity());

  // Equal diagonal elements are turned with c = s = 1/sqrt(2) even with zero
  // off-diagonal elements: the vectors come out mixed, the values unchanged.
  matrix_diageigen(mat3f::identity(), e, v);
  EXPECT_FALSE(err_math_3d);
  expect_vec_near(e, {1, 1, 1}, 1e-6f);
  expect_mat_near(v,
                  mat3f::from_rows({0.5f, 0.853553f, 0.146447f, 0.5f, -0.146447f, -0.853553f, 0.707107f, -0.5f, 0.5f}),
                  1e-6f);

  // The zero matrix is converged, not a failure.
  err_math_3d = true;
  matrix_diageigen(mat3f{}, e, v);
  EXPECT_FALSE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "");
  EXPECT_EQ(e, vec3f{});
  expect_mat_near(matmul(transpose(v), v), mat3f::identity(), 1e-6f);
}

TEST(Math3DEigen, CoupledMatrices) {
  vec3f e;
  mat3f v;
  const mat3f s = mat3f::from_rows({2, 1, 0, 1, 2, 0, 0, 0, 5});
  matrix_diageigen(s, e, v);
  EXPECT_FALSE(err_math_3d);
  expect_vec_near(e, {3, 1, 5}, 1e-6f);
  expect_mat_near(v, mat3f::from_rows({0.707107f, 0.707107f, 0, 0.707107f, -0.707107f, 0, 0, 0, 1}), 1e-6f);

  // Only the upper triangle is read.
  mat3f lower_junk = s;
  lower_junk(2, 1) = 40.0f;
  lower_junk(3, 1) = -7.0f;
  lower_junk(3, 2) = 1.0e6f;
  vec3f e2;
  mat3f v2;
  matrix_diageigen(lower_junk, e2, v2);
  EXPECT_EQ(e2, e);
  EXPECT_EQ(v2, v);

  // Eigenvalues are not sorted.
  const mat3f near_diag = mat3f::from_rows({1, 0.01f, 0.02f, 0.01f, 2, 0.03f, 0.02f, 0.03f, 3});
  matrix_diageigen(near_diag, e, v);
  EXPECT_FALSE(err_math_3d);
  EXPECT_NEAR(e(1), 1.0f, 0.01f);
  EXPECT_NEAR(e(2), 2.0f, 0.01f);
  EXPECT_NEAR(e(3), 3.0f, 0.01f);
  expect_eigen_system(near_diag, e, v, 2e-6f);

  // A displacement tensor with all couplings; the trace is kept.
  const mat3f u = mat3f::from_rows({0.021f, 0.004f, -0.003f, 0.004f, 0.015f, 0.006f, -0.003f, 0.006f, 0.032f});
  matrix_diageigen(u, e, v);
  EXPECT_FALSE(err_math_3d);
  EXPECT_NEAR(e(1) + e(2) + e(3), 0.068f, 1e-7f);
  expect_eigen_system(u, e, v, 1e-7f);
}

TEST(Math3DEigen, NonConvergenceReported) {
  // A NaN element never lets the sum of squares settle: the sweep limit is
  // reached and reported.
  vec3f e;
  mat3f v;
  mat3f s = mat3f::identity();
  s(1, 2) = std::nanf("");
  matrix_diageigen(s, e, v);
  EXPECT_TRUE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, " Convergence not reached in diagonalization");
  init_err_math3d();
}

TEST(Math3DVec, RotationsAboutCartesianAxes) {
  expect_vec_near(rotate_ox(vec3f{0, 1, 0}, 90.0f), {0, 0, 1}, 1e-7f);
  expect_vec_near(rotate_oy(vec3f{0, 0, 1}, 90.0f), {1, 0, 0}, 1e-7f);
  expect_vec_near(rotate_oz(vec3f{1, 0, 0}, 90.0f), {0, 1, 0}, 1e-7f);
  // The axis itself is fixed; lengths are kept; opposite angles undo each other.
  const vec3f x{0.3f, -1.2f, 2.5f};
  EXPECT_EQ(rotate_ox(vec3f{2, 0, 0}, 33.0f), (vec3f{2, 0, 0}));
  EXPECT_EQ(rotate_oz(vec3f{0, 0, 2}, 33.0f), (vec3f{0, 0, 2}));
  for (float ang : {30.0f, -75.0f, 200.0f}) {
    expect_vec_near(rotate_ox(rotate_ox(x, ang), -ang), x, 1e-6f);
    expect_vec_near(rotate_oy(rotate_oy(x, ang), -ang), x, 1e-6f);
    expect_vec_near(rotate_oz(rotate_oz(x, ang), -ang), x, 1e-6f);
    EXPECT_NEAR(veclength(mat3f::identity(), rotate_oy(x, ang)), veclength(mat3f::identity(), x), 1e-6f);
  }
  // 120 degrees about z takes (1,0,0) to (-1/2, sqrt(3)/2, 0).
  expect_vec_near(rotate_oz(vec3f{1, 0, 0}, 120.0f), {-0.5f, 0.8660254f, 0}, 1e-7f);
}
