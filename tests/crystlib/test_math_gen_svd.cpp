// Singular value decomposition, rank and linear dependence of the
// general-maths module, against numpy's singular values and ranks
// (tests/data/numerics/svd_reference.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>

#include "crystlib/otl_math_gen.h"
#include "numerics_reference.h"

using namespace crystlib;
using namespace crystlib::math_gen;
using numerics_test::mat;
using numerics_test::vec;

namespace {

// Builds the matrix of one reference case: head[1] is the row count, head[2] the column count, and
// the values stand under "a". They are copied straight into the storage of the array without any
// index conversion, so the data must list them in the order in which farray lays out its elements.
template <class T>
farray<T, 2> matrix_of(const numerics_test::reference_case& c) {
  const int m = std::stoi(c.head[1]), n = std::stoi(c.head[2]);
  farray<T, 2> a(m, n);
  const std::vector<double>& v = c.values.at("a");
  // For T = float the cast rounds the stored doubles, so the single precision run decomposes a
  // slightly different matrix from the one numpy saw; its tolerance has to cover that as well.
  for (int k = 0; k < m * n; ++k) a.data()[k] = static_cast<T>(v[k]);
  return a;
}

// Checks that u, w, v decompose a: reconstruction, orthonormality (U only
// when m >= n) and non-negative singular values, within tol relative to the
// largest singular value.
template <class T>
void expect_decomposition(const farray<T, 2>& a, const farray<T, 2>& u, const farray<T, 1>& w,
                          const farray<T, 2>& v, double tol, const std::string& name) {
  const int m = a.size(1), n = a.size(2);
  double wmax = 0;
  for (int k = 1; k <= n; ++k) {
    // This also catches a NaN, because a comparison with NaN is false.
    EXPECT_GE(w(k), T(0)) << name;
    wmax = std::max(wmax, static_cast<double>(w(k)));
  }
  // The lower bound of 1 keeps the reconstruction check usable for zero or tiny matrices. With
  // wmax = 0 the allowed deviation is tol, not 0, and with wmax = 5 it is 5 * tol.
  const double scale = std::max(wmax, 1.0);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      // The sums are formed in double for both element types, so that the check adds no single
      // precision rounding of its own. The index order v(j, k) means that v holds V itself and not
      // its transpose: a = U * diag(w) * V^T.
      double s = 0;
      for (int k = 1; k <= n; ++k) s += double(u(i, k)) * double(w(k)) * double(v(j, k));
      EXPECT_NEAR(s, a(i, j), tol * scale) << name << " element " << i << "," << j;
    }
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) {
      // Dot products of columns p and q: 1 is expected for p == q and 0 otherwise. These sums do
      // not grow with the matrix, so tol is used without the scale.
      double vv = 0, uu = 0;
      for (int k = 1; k <= n; ++k) vv += double(v(k, p)) * double(v(k, q));
      for (int k = 1; k <= m; ++k) uu += double(u(k, p)) * double(u(k, q));
      EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, tol) << name << " V columns " << p << "," << q;
      // With fewer rows than columns, the n columns of U have just m components and cannot all be
      // orthonormal. In a 2 x 4 case, for example, at most two of the four columns can be.
      if (m >= n) {
        EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, tol) << name << " U columns " << p << "," << q;
      }
    }
}

// Runs svdcmp on the reference cases for one element type and checks the result twice: by itself
// through expect_decomposition, and against numpy's singular values.
template <class T>
void check_against_reference(double tol) {
  const auto cases = numerics_test::read_reference("svd_reference.txt");
  // Without a fixed count, a data set that was read as empty or cut short would let the loop pass
  // without testing anything.
  ASSERT_EQ(cases.size(), 15u);
  for (const auto& c : cases) {
    const std::string& name = c.head[0];
    const farray<T, 2> a = matrix_of<T>(c);
    const int n = a.size(2);
    // svdcmp takes the matrix in its first argument and overwrites it with U, so it works on a
    // copy; a is still needed for the reconstruction.
    farray<T, 2> u = a;
    farray<T, 1> w(n);
    farray<T, 2> v(n, n);
    err_math_gen = true;  // a successful call clears a previous error
    svdcmp(u, w, v);
    // ASSERT returns from the function here, so after a failed call neither this case nor the ones
    // after it are compared.
    ASSERT_FALSE(err_math_gen) << name << ": " << err_mess_math_gen;
    expect_decomposition(a, u, w, v, tol, name);
    std::vector<double> sorted(w.begin(), w.end());
    // Sorting through reverse iterators gives descending order, for example {1, 3, 2} becomes {3,
    // 2, 1}. It is needed because svdcmp leaves the values unsorted, while the comparison below is
    // made position by position with ref[0] as the largest value.
    std::sort(sorted.rbegin(), sorted.rend());
    const std::vector<double>& ref = c.values.at("sv");
    // There must be one reference value per column, also when the matrix has fewer rows than
    // columns. The loop below runs to n and would read past the end of a shorter list.
    ASSERT_EQ(sorted.size(), ref.size()) << name;
    // The tolerance is relative to the largest reference value. If ref[0] is 0 it becomes 0, and
    // the computed values must then match exactly.
    for (int k = 0; k < n; ++k) EXPECT_NEAR(sorted[k], ref[k], tol * ref[0]) << name << " value " << k + 1;
  }
}

}  // namespace

// 1.0E-12 is roughly 4500 times the machine epsilon of double, which leaves room for rounding that
// builds up over the rotations.
TEST(Svd, DoubleMatchesNumpyAndDecomposes) { check_against_reference<double>(1.0E-12); }

// 2.0E-5 is roughly 170 times the machine epsilon of float, a much tighter margin in relative
// terms than the one for double.
TEST(Svd, SingleMatchesNumpyAndDecomposes) { check_against_reference<float>(2.0E-5); }

TEST(Svd, SmallCasesAndNoSorting) {
  // For a 1 x 1 matrix the sign must go somewhere, since a singular value is not negative. Here -3
  // = (-1) * 3 * 1, with the sign in U (returned in a) and not in V. The results are exact, hence
  // EXPECT_EQ.
  farray<double, 2> a = mat<double>({{-3.0}});
  farray<double, 1> w(1);
  farray<double, 2> v(1, 1);
  svdcmp_dp(a, w, v);
  EXPECT_EQ(w(1), 3.0);
  EXPECT_EQ(a(1, 1), -1.0);
  EXPECT_EQ(v(1, 1), 1.0);

  // Values stay in the position where they converged.
  for (const auto& d : {std::pair{1.0, 2.0}, std::pair{2.0, 1.0}}) {
    // Both orders of the diagonal are tried, because a routine that sorts would pass one of them
    // by chance and swap the other.
    farray<double, 2> b = mat<double>({{d.first, 0.0}, {0.0, d.second}});
    farray<double, 1> w2(2);
    farray<double, 2> v2(2, 2);
    svdcmp_dp(b, w2, v2);
    EXPECT_DOUBLE_EQ(w2(1), d.first);
    EXPECT_DOUBLE_EQ(w2(2), d.second);
  }

  // The second row is twice the first, so the rank is 1 and the singular values are 5 and 0. Their
  // positions are not part of what is checked, so they are compared as the larger and the smaller
  // one.
  farray<float, 2> r1 = mat<float>({{1, 2}, {2, 4}});
  farray<float, 1> wf(2);
  farray<float, 2> vf(2, 2);
  svdcmp_sp(r1, wf, vf);
  EXPECT_FALSE(err_math_gen);
  const float big = std::max(wf(1), wf(2)), small = std::min(wf(1), wf(2));
  EXPECT_NEAR(big, 5.0f, 2.0E-6f);
  EXPECT_NEAR(small, 0.0f, 2.0E-6f);
}

// A zero matrix has no preferred directions, so U and V could be any orthonormal sets; the test
// pins them to exact identities. Square, tall and wide shapes are covered.
TEST(Svd, ZeroMatrixGivesIdentities) {
  for (const auto& [m, n] : {std::pair{3, 3}, std::pair{4, 2}, std::pair{2, 4}}) {
    // The test relies on a new farray holding zeros; nothing is assigned to a before the call.
    farray<double, 2> a(m, n);
    farray<double, 1> w(n);
    farray<double, 2> v(n, n);
    svdcmp_dp(a, w, v);
    EXPECT_FALSE(err_math_gen);
    for (int k = 1; k <= n; ++k) EXPECT_EQ(w(k), 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) EXPECT_EQ(v(i, j), i == j ? 1.0 : 0.0);
    // The check covers the leading square block of U. For the 2 x 4 shape that is columns 1 and 2,
    // and columns 3 and 4 are not looked at.
    for (int i = 1; i <= std::min(m, n); ++i)
      for (int j = 1; j <= std::min(m, n); ++j) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
  }
}

// A 3 x 2 matrix needs w of length 2 and v of 2 x 2. The three shapes break one condition at a
// time: w too long, v with too many rows, v with too few columns.
TEST(Svd, ShapeMismatchLeavesArgumentsUnchanged) {
  const farray<double, 2> a0 = mat<double>({{1, 2}, {3, 4}, {5, 6}});
  struct shape {
    int nw, vr, vc;
  };
  for (const shape s : {shape{3, 2, 2}, shape{2, 3, 2}, shape{2, 2, 1}}) {
    farray<double, 2> a = a0;
    farray<double, 1> w(s.nw);
    farray<double, 2> v(s.vr, s.vc);
    // The marker 7 shows that the shapes are checked before anything is written: w(1) must still
    // hold it after the refused call.
    w.fill(7.0);
    svdcmp_dp(a, w, v);
    EXPECT_TRUE(err_math_gen);
    EXPECT_EQ(err_mess_math_gen, " => Physical dimensions of arguments in SVDcmp_dp are not compatible");
    EXPECT_TRUE(a == a0);
    EXPECT_EQ(w(1), 7.0);
  }
  farray<float, 2> af(2, 2);
  farray<float, 1> wf(3);
  farray<float, 2> vf(2, 2);
  svdcmp_sp(af, wf, vf);
  EXPECT_EQ(err_mess_math_gen, " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
  // The error flag and message belong to the module and outlive a test, so they are cleared before
  // other tests run.
  init_err_mathgen();
}

TEST(Svd, NonFiniteMatrixIsReportedNotDecomposed) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // For n = 1 the bad value replaces the sole element; for n = 3 it sits in the lower left
    // corner below an otherwise unit diagonal.
    for (int n : {1, 3}) {
      farray<double, 2> a(n, n);
      for (int i = 1; i <= n; ++i) a(i, i) = 1.0;
      a(n, 1) = bad;
      farray<double, 1> w(n);
      farray<double, 2> v(n, n);
      svdcmp_dp(a, w, v);
      EXPECT_TRUE(err_math_gen) << bad << " n=" << n;
      EXPECT_EQ(err_mess_math_gen, " => SVDcmp_dp: non-finite values in the matrix");
    }
  }
  // The rank of such a matrix is 0 with the decomposition's error.
  farray<float, 2> b = mat<float>({{1, 0}, {0, std::numeric_limits<float>::quiet_NaN()}});
  // -1 cannot be a rank, so reading 0 afterwards proves that the call wrote it.
  int r = -1;
  rank_sp(b, 1.0E-6f, r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(err_math_gen);
  // The message names SVDcmp_sp although rank_sp was called: the rank comes from a decomposition,
  // whose error is passed on unchanged.
  EXPECT_EQ(err_mess_math_gen, " => SVDcmp_sp: non-finite values in the matrix");
  init_err_mathgen();
}

TEST(Rank, MatchesNumpyAndCountsStrictlyAboveTolerance) {
  for (const auto& c : numerics_test::read_reference("svd_reference.txt")) {
    const farray<double, 2> a = matrix_of<double>(c);
    const farray<double, 2> copy = a;
    int r = -1;
    rank_dp(a, 1.0E-6, r);
    EXPECT_EQ(r, static_cast<int>(c.values.at("rank")[0])) << c.head[0];
    EXPECT_TRUE(a == copy);
    // The rank sees exactly the values of the full decomposition: with each
    // of them as the tolerance it counts those strictly greater.
    farray<double, 2> u = a;
    farray<double, 1> w(a.size(2));
    farray<double, 2> v(a.size(2), a.size(2));
    svdcmp_dp(u, w, v);
    // The comparison is exact, so it holds only if rank_dp gets bit for bit the values of
    // svdcmp_dp. For w = {3, 1}, the tolerance 3 must give 0 and the tolerance 1 must give 1; a
    // last-digit difference could change either count.
    for (const double t : w) {
      rank_dp(a, t, r);
      EXPECT_EQ(r, std::count_if(w.begin(), w.end(), [t](double x) { return x > t; })) << c.head[0];
    }
  }
  // Fixed cases with known singular values. The diagonal matrix with 1 and 0.5 brackets the
  // comparison: tolerance 0.5 leaves one value above it, 0.4999 leaves two.
  const struct {
    farray<double, 2> a;
    double tol;
    int r;
  } cases[] = {
      {farray<double, 2>(3, 3), 1.0E-6, 0},
      {mat<double>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1.0E-6, 3},
      {mat<double>({{1, 2}, {2, 4}}), 1.0E-6, 1},
      {mat<double>({{1, 0}, {0, 0.5}}), 0.5, 1},  // a value equal to tol is not counted
      {mat<double>({{1, 0}, {0, 0.5}}), 0.4999, 2},
  };
  for (const auto& c : cases) {
    int r = -1;
    rank_dp(c.a, c.tol, r);
    EXPECT_EQ(r, c.r);
  }
  int r = -1;
  // Row 2 is twice row 1 and row 3 is independent of them, so the rank is 2. The tolerance is
  // wider than in the double cases because the zero singular value comes out as single precision
  // noise.
  rank_sp(mat<float>({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}), 1.0E-4f, r);
  EXPECT_EQ(r, 2);
}

namespace {
// One question to the dependence tests: is the vector formed by the first na elements of a,
// together with the leading nb x mb block of b, linearly dependent? info is the expected answer.
struct dependence_case {
  farray<float, 1> a;
  int na;
  farray<float, 2> b;
  int nb, mb;
  bool info;
};
}  // namespace

TEST(LinearDependence, RealAndIntegerTestsAgree) {
  // The 5s and 9s in the last two cases are filler outside the counted part. If they took part,
  // (3, 0, 5) and (1, 0, 9) would be independent and the last answer would turn from true to
  // false.
  const dependence_case cases[] = {
      // Row test (na = mb).
      {vec<float>({1, 1, 0}), 3, mat<float>({{1, 0, 0}, {0, 1, 0}}), 2, 3, true},
      {vec<float>({0, 0, 1}), 3, mat<float>({{1, 0, 0}, {0, 1, 0}}), 2, 3, false},
      // Four vectors in three dimensions: dependent without a rank.
      {vec<float>({0, 0, 1}), 3, mat<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 3, 3, true},
      // The rows of b are themselves dependent.
      {vec<float>({0, 0, 1}), 3, mat<float>({{1, 2, 3}, {2, 4, 6}}), 2, 3, true},
      // Column test (na = nb, na != mb).
      {vec<float>({0, 1, 0}), 3, mat<float>({{1}, {0}, {0}}), 3, 1, false},
      {vec<float>({2, 0, 0}), 3, mat<float>({{1}, {0}, {0}}), 3, 1, true},
      // Only the leading nb x mb block and na elements take part.
      {vec<float>({0, 1, 5, 5}), 2, mat<float>({{1, 0, 9}, {0, 0, 9}, {9, 9, 9}}), 1, 2, false},
      {vec<float>({3, 0, 5, 5}), 2, mat<float>({{1, 0, 9}, {0, 0, 9}, {9, 9, 9}}), 1, 2, true},
  };
  for (const auto& c : cases) {
    // info starts as the opposite of the expected answer, so a call that leaves it alone fails.
    // The error flag is raised for the same reason: the call has to clear it.
    bool info = !c.info;
    err_math_gen = true;
    linear_dependentr(c.a, c.na, c.b, c.nb, c.mb, info);
    EXPECT_FALSE(err_math_gen) << err_mess_math_gen;
    EXPECT_EQ(info, c.info);

    // The integer arrays take the full extents, not na, nb and mb, so the filler elements are
    // passed on too. The values in the table are whole numbers, so the casts lose nothing.
    farray<int, 1> ai(c.a.size());
    farray<int, 2> bi(c.b.size(1), c.b.size(2));
    for (int k = 0; k < c.a.size(); ++k) ai.data()[k] = static_cast<int>(c.a.data()[k]);
    for (int k = 0; k < c.b.size(); ++k) bi.data()[k] = static_cast<int>(c.b.data()[k]);
    info = !c.info;
    linear_dependenti(ai, c.na, bi, c.nb, c.mb, info);
    EXPECT_FALSE(err_math_gen);
    EXPECT_EQ(info, c.info);
  }
}

TEST(LinearDependence, ErrorsLeaveInfoTrue) {
  const farray<float, 2> b(3, 4);
  const farray<float, 1> a(4);
  // Against a 3 x 4 matrix and a vector of 4, the first case has na = 2, which matches neither nb
  // nor mb. The case {4, 3, 5} matches neither as well, yet expects the other message, so the
  // bounds have to be tested before the compatibility.
  const struct {
    int na, nb, mb;
    const char* mess;
  } cases[] = {
      {2, 3, 4, " Linear_DependentR: input dimension of vector incompatible with matrix"},
      {4, 4, 4, " Linear_DependentR: Error in dimension of input matrix or vector"},
      {4, 3, 5, " Linear_DependentR: Error in dimension of input matrix or vector"},
      {5, 3, 5, " Linear_DependentR: Error in dimension of input matrix or vector"},
      // Negative counts are refused instead of building an empty test matrix.
      {-1, -1, -1, " Linear_DependentR: Error in dimension of input matrix or vector"},
      {0, -1, 0, " Linear_DependentR: Error in dimension of input matrix or vector"},
  };
  for (const auto& c : cases) {
    bool info = false;
    linear_dependentr(a, c.na, b, c.nb, c.mb, info);
    EXPECT_TRUE(info);
    EXPECT_TRUE(err_math_gen);
    EXPECT_EQ(err_mess_math_gen, c.mess) << c.na << " " << c.nb << " " << c.mb;
  }
  bool info = false;
  linear_dependenti(farray<int, 1>(2), 2, farray<int, 2>(3, 4), 3, 4, info);
  EXPECT_EQ(err_mess_math_gen, " Linear_DependentI: input dimension of vector incompatible with matrix");
  // na = 3 agrees with nb = 3 and the block fits into b, so the refusal comes from the vector,
  // which has just two elements.
  linear_dependentc(farray<std::complex<float>, 1>(2), 3, farray<std::complex<float>, 2>(3, 4), 3, 4, info);
  EXPECT_EQ(err_mess_math_gen, " Linear_DependentC: Error in dimension of input matrix or vector");
  EXPECT_TRUE(info);
  init_err_mathgen();
}

TEST(LinearDependence, FailedDecompositionIsReportedNotAnswered) {
  // A non-finite vector cannot be decided: the decomposition's error is set
  // and info (true) is no answer.
  bool info = false;
  // The expected message names SVDcmp_dp although the input is single precision: the real test
  // decomposes its matrix in double. A caller has to look at err_math_gen before using info.
  linear_dependentr(vec<float>({0, 0, std::numeric_limits<float>::infinity()}), 3,
                    mat<float>({{1, 0, 0}, {0, 1, 0}}), 2, 3, info);
  EXPECT_TRUE(info);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(err_mess_math_gen, " => SVDcmp_dp: non-finite values in the matrix");
  init_err_mathgen();
}

TEST(LinearDependence, ComplexVectors) {
  using cf = std::complex<float>;
  const cf i(0, 1);
  // For the row (1, 1, 0), the vector (i, i, 0) is i times it, but (i, -i, 0) would need the
  // factors i and -i at once. In the column test 2i * (1, i, 0) = (2i, -2, 0). The last case has
  // three vectors in two dimensions, so it is dependent whatever the values.
  const struct {
    farray<cf, 1> a;
    int na;
    farray<cf, 2> b;
    int nb, mb;
    bool info;
  } cases[] = {
      // Row (1, i): (i, -1) = i (1, i) depends on it, (1, 0) does not.
      {vec<cf>({i, -1.0f}), 2, mat<cf>({{1.0f, i}}), 1, 2, true},
      {vec<cf>({1.0f, 0.0f}), 2, mat<cf>({{1.0f, i}}), 1, 2, false},
      // Over the reals (1, 1) and (i, i) would be independent; over the
      // complex numbers they are not.
      {vec<cf>({i, i, 0.0f}), 3, mat<cf>({{1.0f, 1.0f, 0.0f}}), 1, 3, true},
      {vec<cf>({i, -i, 0.0f}), 3, mat<cf>({{1.0f, 1.0f, 0.0f}}), 1, 3, false},
      // Column test: the column (1, i, 0).
      {vec<cf>({2.0f * i, -2.0f, 0.0f}), 3, mat<cf>({{1.0f}, {i}, {0.0f}}), 3, 1, true},
      {vec<cf>({0.0f, 0.0f, i}), 3, mat<cf>({{1.0f}, {i}, {0.0f}}), 3, 1, false},
      {vec<cf>({1.0f, 1.0f}), 2, mat<cf>({{1.0f, 0.0f}, {0.0f, 1.0f}}), 2, 2, true},
  };
  for (const auto& c : cases) {
    bool info = !c.info;
    linear_dependentc(c.a, c.na, c.b, c.nb, c.mb, info);
    EXPECT_FALSE(err_math_gen) << err_mess_math_gen;
    EXPECT_EQ(info, c.info);
  }
}
