// Householder reduction, QL iteration and the diagonalisation of symmetric
// and Hermitian matrices of math_gen, against independent 64-bit references
// and the cases worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "crystlib/otl_math_gen.h"
#include "linalg_reference.h"

using namespace crystlib;
using namespace crystlib::math_gen;

namespace {

using cfloat = std::complex<float>;

farray<float, 1> vec(std::initializer_list<float> v) {
  farray<float, 1> r(int(v.size()));
  int i = 1;
  for (float x : v) r(i++) = x;
  return r;
}

farray<float, 2> identity(int n) {
  farray<float, 2> z(n, n);
  for (int i = 1; i <= n; ++i) z(i, i) = 1.0f;
  return z;
}

double spread(const std::vector<double>& ev) {
  double s = 1e-30;
  for (double x : ev) s = std::max(s, std::abs(x));
  return s;
}

}  // namespace

// Eigenvalues and eigenvectors of every reference symmetric matrix; the
// eigenvalue-only path gives the very same eigenvalues.
TEST(Eigen, SymmetricReference) {
  for (const auto& c : linalg_ref::get().symm) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const int n = c.n;
    farray<float, 2> a(n + 1, n + 2);  // larger than the problem
    a.fill(1e6f);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = float(c.a[i - 1][j - 1]);
    const farray<float, 2> a_in = a;
    const double tol = 8.0 * n * 1.2e-7 * spread(c.eval);

    farray<float, 1> ev(n + 2);
    farray<float, 2> v;
    diagonalize_symm(a, n, ev, &v);
    EXPECT_FALSE(err_math_gen);
    EXPECT_EQ(a, a_in);
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(ev(j), c.eval[j - 1], tol) << j;
    EXPECT_EQ(ev(n + 1), 0.0f);
    EXPECT_EQ(ev(n + 2), 0.0f);
    for (int j = 1; j <= n; ++j) {
      if (j > 1) {
        ASSERT_GE(ev(j - 1), ev(j));
      }
      double ip = 0;
      for (int i = 1; i <= n; ++i) ip += v(i, j) * c.evec[i - 1][j - 1];
      // Eigenvalues of the references are well separated: vectors agree up to sign.
      EXPECT_NEAR(std::abs(ip), 1.0, 1e-4 * n) << j;
    }

    farray<float, 1> ev_only(n);
    diagonalize_symm(a, n, ev_only);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(ev_only(j), ev(j)) << j;
  }
}

TEST(Eigen, HermitianReference) {
  for (const auto& c : linalg_ref::get().herm) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const int n = c.n;
    farray<cfloat, 2> a(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const auto z = c.a[i - 1][j - 1];
        a(i, j) = {float(z.real()), float(z.imag())};
      }
    const double tol = 16.0 * n * 1.2e-7 * spread(c.eval);
    farray<float, 1> ev(n);
    farray<cfloat, 2> v(n, n);
    diagonalize_herm(a, n, ev, &v);
    EXPECT_FALSE(err_math_gen);
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(ev(j), c.eval[j - 1], tol) << j;
      std::complex<double> ip = 0;
      double norm = 0;
      for (int i = 1; i <= n; ++i) {
        ip += std::conj(c.evec[i - 1][j - 1]) * std::complex<double>(v(i, j));
        norm += std::norm(std::complex<double>(v(i, j)));
      }
      EXPECT_NEAR(norm, 1.0, 1e-4 * n) << j;
      EXPECT_NEAR(std::abs(ip), 1.0, 1e-4 * n) << j;
    }
    farray<float, 1> ev_only(n);
    diagonalize_herm(a, n, ev_only);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(ev_only(j), ev(j));
  }
}

TEST(Eigen, DiagonalisationCases) {
  // diag(1, 3, 2): e_val (3, 2, 1), vectors e2, e3, e1.
  farray<float, 2> a(3, 3);
  a(1, 1) = 1;
  a(2, 2) = 3;
  a(3, 3) = 2;
  farray<float, 1> ev(3);
  farray<float, 2> v(3, 3);
  diagonalize_symm(a, 3, ev, &v);
  EXPECT_EQ(ev, vec({3, 2, 1}));
  const int unit[3] = {2, 3, 1};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(std::abs(v(i, j)), i == unit[j - 1] ? 1.0f : 0.0f);

  // [[2, i], [-i, 2]]: eigenvalues 3 and 1.
  farray<cfloat, 2> h(2, 2);
  h(1, 1) = 2;
  h(1, 2) = {0, 1};
  h(2, 1) = {0, -1};
  h(2, 2) = 2;
  farray<float, 1> ev2(2);
  diagonalize_herm(h, 2, ev2);
  EXPECT_NEAR(ev2(1), 3.0f, 1e-6f);
  EXPECT_NEAR(ev2(2), 1.0f, 1e-6f);
  // A real diagonal matrix: each eigenvalue twice in the real form, once here.
  farray<cfloat, 2> hd(2, 2);
  hd(1, 1) = 1;
  hd(2, 2) = 2;
  farray<cfloat, 2> hv;
  diagonalize_herm(hd, 2, ev2, &hv);
  EXPECT_EQ(ev2, vec({2, 1}));
  EXPECT_EQ(std::abs(hv(2, 1)), 1.0f);
  EXPECT_EQ(std::abs(hv(1, 2)), 1.0f);

  // Order larger than the matrix: the message of the procedure, e_val zero.
  farray<float, 1> ev4 = vec({5, 5, 5, 5});
  diagonalize_symm(a, 4, ev4);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(err_mess_math_gen, " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(ev4, vec({0, 0, 0, 0}));
  ev4 = vec({5, 5, 5, 5});
  diagonalize_herm(h, 4, ev4);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(err_mess_math_gen, " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(ev4, vec({0, 0, 0, 0}));
  init_err_mathgen();
}

TEST(Eigen, Eigsrt) {
  // Equal largest values: the last one moves up, with its column.
  farray<float, 1> d = vec({1, 5, 5});
  farray<float, 2> v(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) v(i, j) = float(10 * j + i);
  eigsrt(d, v, 3, 1);
  EXPECT_EQ(d, vec({5, 5, 1}));
  const int from[3] = {3, 2, 1};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(v(i, j), float(10 * from[j - 1] + i));
  // io = 0 leaves v alone.
  farray<float, 2> v0 = v;
  d = vec({1, 2, 3});
  eigsrt(d, v, 3, 0);
  EXPECT_EQ(d, vec({3, 2, 1}));
  EXPECT_EQ(v, v0);
}

TEST(Eigen, ReductionAndQlCases) {
  // Order 1.
  farray<float, 2> a1(1, 1);
  a1(1, 1) = 4.0f;
  farray<float, 1> d(1), e(1);
  e(1) = 7.0f;
  tred2(a1, 1, d, e);
  EXPECT_EQ(d(1), 4.0f);
  EXPECT_EQ(e(1), 0.0f);
  EXPECT_EQ(a1(1, 1), 1.0f);
  err_math_gen = true;
  tqli2(d, e, 1, a1);
  EXPECT_EQ(d(1), 4.0f);
  EXPECT_FALSE(err_math_gen);  // cleared on entry

  // Already diagonal: no reflection, Q = identity, eigenvalues in input order.
  farray<float, 2> a3(3, 3);
  a3(1, 1) = 2;
  a3(2, 2) = -1;
  a3(3, 3) = 5;
  farray<float, 1> d3(3), e3(3);
  tred2(a3, 3, d3, e3);
  EXPECT_EQ(a3, identity(3));
  EXPECT_EQ(d3, vec({2, -1, 5}));
  EXPECT_EQ(e3, vec({0, 0, 0}));
  tqli2(d3, e3, 3, a3);
  EXPECT_EQ(d3, vec({2, -1, 5}));
  EXPECT_EQ(a3, identity(3));

  // [[2, 1], [1, 2]]: d = (2, 2), e = (0, 1), Q = identity; then 1 and 3.
  farray<float, 2> a2(2, 2);
  a2.fill(1.0f);
  a2(1, 1) = a2(2, 2) = 2.0f;
  farray<float, 2> b2 = a2;
  farray<float, 1> d2(2), e2(2);
  tred2(a2, 2, d2, e2);
  EXPECT_EQ(d2, vec({2, 2}));
  EXPECT_EQ(e2, vec({0, 1}));
  EXPECT_EQ(a2, identity(2));
  tqli2(d2, e2, 2, a2);
  EXPECT_FALSE(err_math_gen);
  const float r = 1.0f / std::sqrt(2.0f);
  const int k1 = d2(1) < d2(2) ? 1 : 2, k3 = 3 - k1;
  EXPECT_NEAR(d2(k1), 1.0f, 1e-6f);
  EXPECT_NEAR(d2(k3), 3.0f, 1e-6f);
  EXPECT_NEAR(a2(1, k1) * a2(2, k1), -0.5f, 1e-6f);
  EXPECT_NEAR(a2(1, k3), std::copysign(r, a2(1, k3)), 1e-6f);
  EXPECT_NEAR(a2(2, k3), a2(1, k3), 1e-6f);
  // tred1/tqli1 give the same eigenvalues.
  farray<float, 1> d1(2), e1(2);
  tred1(b2, 2, d1, e1);
  EXPECT_EQ(d1, vec({2, 2}));
  EXPECT_EQ(e1, vec({0, 1}));
  tqli1(d1, e1, 2);
  EXPECT_EQ(d1, d2);
}

TEST(Eigen, QlSplitTolerance) {
  // A sub-diagonal of 1e-13 splits the matrix: nothing rotates.
  farray<float, 1> d = vec({1, 1}), e = vec({0, 1e-13f});
  farray<float, 2> z = identity(2);
  tqli2(d, e, 2, z);
  EXPECT_EQ(d, vec({1, 1}));
  EXPECT_EQ(z, identity(2));
  // 1e-8 between diagonal elements near 1 is below their 32-bit resolution
  // but above the absolute tolerance: the iteration still diagonalises,
  // turning the eigenvectors to (1, +-1)/sqrt(2).
  d = vec({1, 1});
  e = vec({0, 1e-8f});
  tqli2(d, e, 2, z);
  EXPECT_FALSE(err_math_gen);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(std::abs(z(i, j)), 1.0f / std::sqrt(2.0f), 1e-6f);
}

TEST(Eigen, QlNonConvergence) {
  // A sub-diagonal that never becomes small (NaN) exhausts the 40 sweeps of
  // the second eigenvalue; the flag names the routine, the eigenvalue split
  // off before it is delivered, and the iteration goes on to the last one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int vecs = 0; vecs < 2; ++vecs) {
    farray<float, 1> d = vec({3, 1, 2}), e = vec({0, 0, nan});
    farray<float, 2> z = identity(3);
    if (vecs) {
      tqli2(d, e, 3, z);
    } else {
      tqli1(d, e, 3);
    }
    EXPECT_TRUE(err_math_gen);
    EXPECT_EQ(err_mess_math_gen, vecs ? " Too many iterations in TQLI2" : " Too many iterations in TQLI1");
    EXPECT_EQ(d(1), 3.0f);
    EXPECT_EQ(z(1, 1), 1.0f);
  }
  // Order 0 reads nothing and reports nothing.
  farray<float, 1> none;
  tqli1(none, none, 0);
  EXPECT_FALSE(err_math_gen);
  tqli1(nullptr, nullptr, 0);
  tqli2(nullptr, nullptr, 0, nullptr, 1);
  EXPECT_FALSE(err_math_gen);
}
