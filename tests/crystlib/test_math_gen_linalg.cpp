// LU decomposition, substitution, determinants and inversion of math_gen,
// against independent 64-bit references and the cases worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <limits>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "linalg_reference.h"

using namespace crystlib;
using namespace crystlib::math_gen;

namespace {

farray<float, 2> from_rows(const linalg_ref::rmat& m) {
  const int n = int(m.size());
  farray<float, 2> a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = float(m[i - 1][j - 1]);
  return a;
}

farray<float, 2> rows2(float a11, float a12, float a21, float a22) {
  farray<float, 2> a(2, 2);
  a(1, 1) = a11;
  a(1, 2) = a12;
  a(2, 1) = a21;
  a(2, 2) = a22;
  return a;
}

double max_abs(const linalg_ref::rmat& m) {
  double s = 0;
  for (const auto& r : m)
    for (double x : r) s = std::max(s, std::abs(x));
  return s;
}

// Error bound of a 32-bit solve: a few ulps times order times condition.
double tolerance(int n, double cond) { return 4.0 * n * cond * 1.2e-7; }

}  // namespace

// Every reference matrix: determinant and inverse within the rounding that the
// condition number allows, and the LU factors reproduce the row-permuted matrix.
TEST(LinAlg, ReferenceMatrices) {
  for (const auto& c : linalg_ref::get().general) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const int n = c.n;
    const farray<float, 2> a = from_rows(c.a);
    const double tol = tolerance(n, c.cond);

    float det = -99.0f;
    determinant_r(a, n, det);
    if (std::abs(c.det) < 0.5 * std::numeric_limits<float>::max())
      EXPECT_NEAR(det, c.det, tol * std::abs(c.det) + 1e-6 * std::abs(c.det));
    else  // beyond the range of a 32-bit result
      EXPECT_EQ(std::abs(det), std::numeric_limits<float>::infinity());

    farray<float, 2> b;
    bool singular = true;
    farray<int, 1> perm;
    invert_matrix(a, b, singular, &perm);
    ASSERT_FALSE(singular);
    const double scale = max_abs(c.inv);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) ASSERT_NEAR(b(i, j), c.inv[i - 1][j - 1], tol * scale) << i << "," << j;

    farray<float, 2> lu = a;
    float d = 0;
    farray<int, 1> indx(n);
    lu_decomp(lu, d, singular, &indx);
    ASSERT_FALSE(singular);
    // Apply the exchanges to A and compare with L U.
    farray<float, 2> pa = a;
    float parity = 1.0f;
    for (int j = 1; j <= n; ++j) {
      ASSERT_GE(indx(j), j);
      ASSERT_LE(indx(j), n);
      EXPECT_EQ(perm(j), indx(j));
      if (indx(j) != j) {
        parity = -parity;
        for (int k = 1; k <= n; ++k) std::swap(pa(j, k), pa(indx(j), k));
      }
    }
    EXPECT_EQ(d, parity);
    double amax = max_abs(c.a);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0;
        for (int k = 1; k <= std::min(i, j); ++k) s += (k == i ? 1.0 : double(lu(i, k))) * lu(k, j);
        ASSERT_NEAR(s, pa(i, j), 8.0 * n * 1.2e-7 * amax);
      }
  }
}

// The inverse is the one that lu_backsub gives column by column, bit for bit,
// also in place and on the leading block of a larger array.
TEST(LinAlg, InverseEqualsColumnSolvesExactly) {
  for (const auto& c : linalg_ref::get().general) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    const int n = c.n;
    const farray<float, 2> a = from_rows(c.a);
    farray<float, 2> lu = a;
    float d;
    bool singular;
    farray<int, 1> indx(n);
    lu_decomp(lu, d, singular, &indx);
    ASSERT_FALSE(singular);
    farray<float, 2> expect(n, n);
    for (int j = 1; j <= n; ++j) {
      farray<float, 1> col(n);
      col(j) = 1.0f;
      lu_backsub(lu, indx, col);
      for (int i = 1; i <= n; ++i) expect(i, j) = col(i);
    }
    farray<float, 2> b;
    invert_matrix(a, b, singular);
    EXPECT_EQ(b, expect);

    farray<float, 2> inplace = a;
    invert_matrix(inplace, inplace, singular);
    EXPECT_FALSE(singular);
    EXPECT_EQ(inplace, expect);

    // Leading n by n block of an (n+3) by (n+2) array; the rest is untouched.
    farray<float, 2> big(n + 3, n + 2);
    big.fill(7.5f);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) big(i, j) = a(i, j);
    invert_matrix(big.data(), n + 3, n, big.data(), n + 3, singular);
    EXPECT_FALSE(singular);
    for (int i = 1; i <= n + 3; ++i)
      for (int j = 1; j <= n + 2; ++j)
        ASSERT_EQ(big(i, j), (i <= n && j <= n) ? expect(i, j) : 7.5f) << i << "," << j;
  }
}

TEST(LinAlg, LuDecompEdgeCases) {
  struct Case {
    const char* name;
    farray<float, 2> a;
    bool singular;
    float d;
    std::vector<int> indx;   // expected permutation entries written
    farray<float, 2> after;  // expected a on return
  };
  const float t = lu_tiny;
  farray<float, 2> one(1, 1), zero(1, 1);
  one(1, 1) = 2.5f;
  const std::vector<Case> cases = {
      {"1x1", one, false, 1.0f, {1}, one},
      {"1x1 zero", zero, true, 1.0f, {}, zero},
      {"zero row", rows2(1, 2, 0, 0), true, 1.0f, {}, rows2(1, 2, 0, 0)},
      {"exchange", rows2(0, 1, 1, 0), false, -1.0f, {2, 2}, rows2(1, 0, 0, 1)},
      // Two equal rows: the second pivot vanishes and is replaced by the tiny value.
      {"equal rows", rows2(1, 2, 1, 2), true, 1.0f, {1, 2}, rows2(1, 2, 1, t)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    farray<float, 2> a = c.a;
    float d = 0;
    bool singular = !c.singular;
    farray<int, 1> indx(a.size(1));
    indx.fill(-1);
    lu_decomp(a, d, singular, &indx);
    EXPECT_EQ(singular, c.singular);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(a, c.after);
    for (int j = 1; j <= indx.size(); ++j)
      EXPECT_EQ(indx(j), j <= int(c.indx.size()) ? c.indx[j - 1] : -1) << j;
  }
}

TEST(LinAlg, DeterminantCases) {
  float det = 0;
  farray<float, 2> a3(3, 3);
  a3.fill(4.0f);
  determinant_r(a3, 0, det);
  EXPECT_EQ(det, 1.0f);
  determinant_r(rows2(0, 1, 1, 0), 2, det);
  EXPECT_FLOAT_EQ(det, -1.0f);
  determinant_r(rows2(1, 2, 1, 2), 2, det);
  EXPECT_EQ(det, 0.0f);
  // Only the leading block counts.
  a3(1, 1) = 3.0f;
  a3(1, 2) = 1.0f;
  a3(2, 1) = 1.0f;
  a3(2, 2) = 2.0f;
  determinant(a3, 2, det);
  EXPECT_FLOAT_EQ(det, 5.0f);

  farray<std::complex<float>, 2> z(1, 1);
  z(1, 1) = {3.0f, 4.0f};
  determinant_c(z, 1, det);
  EXPECT_NEAR(det, 25.0f, 25.0f * 1e-6f);
  // det [[1+i, 2], [3, 4-i]] = -1 + 3i, squared modulus 10.
  farray<std::complex<float>, 2> z2(2, 2);
  z2(1, 1) = {1, 1};
  z2(1, 2) = {2, 0};
  z2(2, 1) = {3, 0};
  z2(2, 2) = {4, -1};
  determinant(z2, 2, det);
  EXPECT_NEAR(det, 10.0f, 1e-5f);

  init_err_mathgen();
  determinant_r(a3, 4, det);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(det, 0.0f);
  init_err_mathgen();
}

TEST(LinAlg, InvertMatrixSingularCases) {
  // The identity inverts to itself.
  farray<float, 2> id(4, 4), b;
  for (int i = 1; i <= 4; ++i) id(i, i) = 1.0f;
  bool singular = true;
  invert_matrix(id, b, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, id);

  // A tiny but perfectly conditioned matrix (determinant 1e-32) inverts:
  // singularity is judged relative to the matrix, not by an absolute floor.
  farray<int, 1> perm(2);
  perm.fill(-1);
  invert_matrix(rows2(1e-16f, 0, 0, 1e-16f), b, singular, &perm);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, rows2(1e16f, 0, 0, 1e16f));
  EXPECT_EQ(perm(1), 1);
  EXPECT_EQ(perm(2), 2);

  // A zero row fails the scale test: b is the untouched copy, perm unwritten.
  const farray<float, 2> zr = rows2(3, 1, 0, 0);
  invert_matrix(zr, b, singular, &perm);
  EXPECT_TRUE(singular);
  EXPECT_EQ(b, zr);
  EXPECT_EQ(perm(1), 0);
  EXPECT_EQ(perm(2), 0);

  // A non-square matrix is an error, not a read past the end.
  init_err_mathgen();
  farray<float, 2> rect(2, 3);
  invert_matrix(rect, b, singular);
  EXPECT_TRUE(singular);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
}

TEST(LinAlg, MatinvGaussJordan) {
  // The first pivot is 4 (row 2, column 1).
  farray<float, 2> a = rows2(0, 2, 4, 0);
  matinv(a, 2);
  EXPECT_EQ(a, rows2(0, 0.25f, 0.5f, 0));

  // Only the leading block changes.
  farray<float, 2> a3(3, 3);
  a3.fill(9.0f);
  a3(1, 1) = 2.0f;
  a3(1, 2) = 1.0f;
  a3(2, 1) = 1.0f;
  a3(2, 2) = 1.0f;
  matinv(a3, 2);
  const float want[3][3] = {{1, -1, 9}, {-1, 2, 9}, {9, 9, 9}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(a3(i, j), want[i - 1][j - 1]) << i << "," << j;

  for (const auto& c : linalg_ref::get().general) {
    SCOPED_TRACE("order " + std::to_string(c.n));
    farray<float, 2> m = from_rows(c.a);
    init_err_mathgen();
    matinv(m, c.n);
    EXPECT_FALSE(err_math_gen);
    const double tol = tolerance(c.n, c.cond) * max_abs(c.inv);
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j) ASSERT_NEAR(m(i, j), c.inv[i - 1][j - 1], tol);
  }

  // A singular matrix is reported and left as it was; so is an order too large.
  for (int n : {2, 3}) {
    farray<float, 2> s = rows2(1, 2, 2, 4);
    const farray<float, 2> before = s;
    init_err_mathgen();
    matinv(s, n);
    EXPECT_TRUE(err_math_gen);
    EXPECT_FALSE(err_mess_math_gen.empty());
    EXPECT_EQ(s, before);
  }
  init_err_mathgen();
}

namespace {

struct ExactSingular {
  std::string name;
  farray<float, 2> a;
};

farray<float, 2> from_list(int n, std::initializer_list<float> v) {
  farray<float, 2> a(n, n);
  auto it = v.begin();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = *it++;
  return a;
}

// Exactly singular matrices of 32-bit integers (every value exact): a
// duplicate column, a row twice another, a row that is an integer
// combination of the others, drawn from a fixed seed at orders 2 to 10.
std::vector<ExactSingular> exact_singular_cases() {
  std::vector<ExactSingular> cases = {
      {"rows (1,2,3) (3,2,1) (4,4,4)", from_list(3, {1, 2, 3, 3, 2, 1, 4, 4, 4})},
      {"row twice another", from_list(3, {1, 2, 3, 2, 4, 6, 1, 0, 1})},
      {"scaled by 1e-25", from_list(2, {1e-25f, 2e-25f, 2e-25f, 4e-25f})},
  };
  std::mt19937 gen(4242);
  auto small = [&] { return float(int(gen() % 19) - 9); };
  for (int t = 0; t < 27; ++t) {
    const int n = 2 + t % 9;
    farray<float, 2> a(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = small();
    const int kind = t % 3;
    const int p = 1 + int(gen() % unsigned(n)), q = 1 + (p % n);
    if (kind == 0) {
      for (int i = 1; i <= n; ++i) a(i, q) = a(i, p);
    } else if (kind == 1) {
      for (int j = 1; j <= n; ++j) a(q, j) = 2.0f * a(p, j);
    } else {
      for (int j = 1; j <= n; ++j) {
        float s = 0;
        for (int i = 1; i < n; ++i) s += float(int(i % 3) - 1) * a(i, j);
        a(n, j) = s;
      }
    }
    static const char* kinds[] = {"duplicate column", "row twice another", "integer combination"};
    cases.push_back({std::string(kinds[kind]) + " order " + std::to_string(n), a});
  }
  return cases;
}

struct IllConditioned {
  int n;
  double cond;
  farray<float, 2> a;
};

std::vector<IllConditioned> ill_conditioned_cases() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/linalg_ill_conditioned.txt");
  std::vector<IllConditioned> out;
  IllConditioned c;
  while (in >> c.n >> c.cond) {
    c.a = farray<float, 2>(c.n, c.n);
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j) {
        double v;
        in >> v;
        c.a(i, j) = float(v);
      }
    out.push_back(c);
  }
  return out;
}

// Max |A B - I| in 64-bit arithmetic, over every fifth column of B.
double residual(const farray<float, 2>& a, const farray<float, 2>& b) {
  const int n = a.size(1);
  double r = 0;
  for (int j = 1; j <= n; j += 5)
    for (int i = 1; i <= n; ++i) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += double(a(i, k)) * b(k, j);
      r = std::max(r, std::abs(s - (i == j ? 1.0 : 0.0)));
    }
  return r;
}

}  // namespace

// A singular matrix is never returned inverted with success, whatever its
// scale: invert_matrix reports it with the LU factors in b, matinv reports it
// and leaves the matrix as it was, the determinant is 0.
TEST(LinAlg, ExactlySingularMatricesAreReported) {
  for (const auto& c : exact_singular_cases()) {
    SCOPED_TRACE(c.name);
    const int n = c.a.size(1);
    farray<float, 2> b;
    bool singular = false;
    invert_matrix(c.a, b, singular);
    EXPECT_TRUE(singular);

    farray<float, 2> lu = c.a;
    float d;
    lu_decomp(lu, d, singular);
    EXPECT_TRUE(singular);

    float det = -1.0f;
    determinant_r(c.a, n, det);
    EXPECT_EQ(det, 0.0f);

    farray<float, 2> m = c.a;
    init_err_mathgen();
    matinv(m, n);
    EXPECT_TRUE(err_math_gen);
    EXPECT_EQ(m, c.a);
  }
  init_err_mathgen();
}

// Matrices whose equilibrated condition exceeds 1e8 leave no correct digit
// in a 32-bit inverse: both inversions report them.
TEST(LinAlg, IllConditionedMatricesAreReported) {
  const auto cases = ill_conditioned_cases();
  ASSERT_EQ(cases.size(), 40u);
  for (const auto& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.n) + " condition " + std::to_string(c.cond));
    farray<float, 2> b;
    bool singular = false;
    invert_matrix(c.a, b, singular);
    EXPECT_TRUE(singular);
    farray<float, 2> m = c.a;
    init_err_mathgen();
    matinv(m, c.n);
    EXPECT_TRUE(err_math_gen);
    EXPECT_EQ(m, c.a);
  }
  init_err_mathgen();
}

// Well-conditioned matrices of order 500 invert with a small residual, also
// when the determinant underflows (0.1 times a near-identity) and when rows
// and columns differ in scale by many orders (the condition that counts is
// that of the equilibrated matrix).
TEST(LinAlg, LargeWellConditionedMatricesInvert) {
  const int n = 500;
  std::mt19937 gen(977);
  auto unit = [&] { return double(gen()) / 4294967296.0 * 2.0 - 1.0; };
  struct Case {
    const char* name;
    double diag, off, tol;
    bool scaled;
  };
  const Case cases[] = {
      {"unit diagonal and random elements", 1.0, 0.5 / std::sqrt(double(n)), 1e-5, false},
      {"determinant underflows", 0.1, 0.05 / std::sqrt(double(n)), 1e-5, false},
      {"rows and columns scaled", 1.0, 0.5 / std::sqrt(double(n)), 1e-4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    farray<float, 2> a(n, n);
    std::vector<double> sc(n + 1, 1.0);
    if (c.scaled)
      for (int i = 1; i <= n; ++i) sc[i] = std::pow(10.0, double(i % 9) - 4.0);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) a(i, j) = float(sc[i] * ((i == j ? c.diag : 0.0) + c.off * unit()) * sc[j]);
    farray<float, 2> b;
    bool singular = true;
    invert_matrix(a, b, singular);
    ASSERT_FALSE(singular);
    if (!c.scaled) {
      EXPECT_LT(residual(a, b), c.tol);
    } else {
      // Scaled residual: D^-1 (A B - I) D with A = D E D is E (D B D) - I.
      double r = 0;
      for (int j = 1; j <= n; j += 7)
        for (int i = 1; i <= n; ++i) {
          double s = 0;
          for (int k = 1; k <= n; ++k) s += double(a(i, k)) * b(k, j);
          r = std::max(r, std::abs(s - (i == j ? 1.0 : 0.0)) * sc[j] / sc[i]);
        }
      EXPECT_LT(r, c.tol);
    }
    farray<float, 2> m = a;
    init_err_mathgen();
    matinv(m, n);
    EXPECT_FALSE(err_math_gen);
    if (!c.scaled) {
      EXPECT_LT(residual(a, m), c.tol);
    }
    float d;
    farray<float, 2> lu = a;
    lu_decomp(lu, d, singular);
    EXPECT_FALSE(singular);
  }
}
