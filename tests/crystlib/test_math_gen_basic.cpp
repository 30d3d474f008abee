// Module math_gen, elementary layer: degree trigonometry, the quadrant arc
// tangent, the tolerance tests, array utilities and element swaps.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "crystlib/otl_math_gen.h"

using namespace crystlib;
using namespace crystlib::math_gen;

namespace {
// Restores the module tolerance whatever a test did with it.
struct MathGen : ::testing::Test {
  // GoogleTest calls this after every test body, even one that stopped at a failed assertion. The
  // tolerance is shared module state, so without it a value such as 1.0e-3 set in one test would
  // change the outcome of the next.
  void TearDown() override { set_epsg_default(); }
};
}  // namespace

// Outside [-1, 1] the library arc functions give NaN. These return the nearest end of the range
// instead: 1.5 counts as 1 and gives 0 degrees, -1.5 counts as -1 and gives 180.
TEST_F(MathGen, InverseDegreeFunctionsClampOutsideTheirDomain) {
  EXPECT_EQ(acosd_sp(1.5f), 0.0f);
  EXPECT_EQ(acosd_sp(-1.5f), 180.0f);
  EXPECT_EQ(acosd_sp(-1.0f), 180.0f);
  EXPECT_EQ(acosd_sp(0.5f), 60.0f);
  EXPECT_EQ(acosd_dp(2.0), 0.0);
  EXPECT_EQ(asind_dp(2.0), 90.0);
  EXPECT_EQ(asind_dp(-2.0), -90.0);
  EXPECT_EQ(asind_sp(-1.5f), -90.0f);
  EXPECT_NEAR(asind_dp(0.5), 30.0, 1e-13);
  EXPECT_NEAR(atand_dp(1.0), 45.0, 1e-13);
  // The expected value repeats the order of precision: arc tangent in float, product with to_deg
  // in double, then one rounding to float. A calculation wholly in one precision could differ in
  // the last bit.
  EXPECT_EQ(atand_sp(1.0f), static_cast<float>(static_cast<double>(std::atan(1.0f)) * to_deg));
}

TEST_F(MathGen, TwoArgumentArcTangentFollowsAtan2Conventions) {
  EXPECT_EQ(atan2d_sp(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(atan2d_sp(1.0f, 0.0f), 90.0f);
  EXPECT_EQ(atan2d_sp(0.0f, -1.0f), 180.0f);
  // The sign of a zero y picks the side of the cut along negative x, so +0 gives 180 and -0 gives
  // -180. rtan_sp below gives +pi for both.
  EXPECT_EQ(atan2d_sp(-0.0f, -1.0f), -180.0f);
  EXPECT_NEAR(atan2d_dp(-1.0, -1.0), -135.0, 1e-12);
}

TEST_F(MathGen, DirectDegreeFunctionsDoNotReduceTheAngle) {
  // The radian product is inexact: no special case at multiples of 90.
  EXPECT_GT(cosd_dp(90.0), 0.0);
  // The double nearest to pi/2 lies about 6.1e-17 below it, so the cosine is that small positive
  // number and not 0.
  EXPECT_LT(cosd_dp(90.0), 1e-16);
  // The radian product must be formed in double even here: pi/2 rounded to float lies above the
  // true value and would make the cosine negative, about -4.4e-8.
  EXPECT_GT(cosd_sp(90.0f), 0.0f);
  EXPECT_LT(cosd_sp(90.0f), 1e-15f);
  EXPECT_NE(sind_dp(180.0), 0.0);
  EXPECT_TRUE(std::isfinite(tand_sp(90.0f)));
  // The tangent is about 1 / 6.1e-17 = 1.6e16, large but finite.
  EXPECT_GT(tand_sp(90.0f), 1e16f);
  EXPECT_GT(tand_dp(90.0), 1e16);
  EXPECT_EQ(sind_sp(30.0f), 0.5f);
  EXPECT_EQ(cosd_sp(60.0f), 0.5f);
}

TEST_F(MathGen, QuadrantArcTangent) {
  struct Case {
    float y, x;
    bool deg;
    float expected;
  };
  // Results are compared exactly, so the table also fixes the route taken. For y = 1, x = 2 the
  // arc tangent of y/x = 0.5 is used directly, while the tie y = x = 2 goes through pi/2 minus an
  // arc tangent.
  const Case cases[] = {
      {1.0f, 0.0f, false, 1.5707964f},
      {1.0f, 0.0f, true, 90.0f},
      {0.0f, -1.0f, false, 3.1415927f},
      {-1.0f, -1.0f, true, -135.0f},
      {1.0f, -5.0e-6f, false, 1.5707964f},   // x below the threshold counts as zero
      {1.0e-6f, 1.0e-6f, false, 0.0f},
      {1.0e-6f, 1.0e-6f, true, 0.0f},
      {-0.0f, -1.0f, false, 3.1415927f},     // a negative zero is not negative
      {2.0f, 2.0f, true, 44.999996f},        // float arc tangent subtracted from pi/2
      {1.0f, 2.0f, true, static_cast<float>(static_cast<double>(std::atan(0.5f)) * to_deg)},
      // A coordinate of exactly the threshold is not zero: x is kept.
      {-1.0f, 1.0e-5f, false, -static_cast<float>(pi_half - static_cast<double>(std::atan(1.0e-5f)))},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a call that left its output unwritten would fail.
    float ang = -99.0f;
    if (c.deg)
      rtan_sp(c.y, c.x, ang, "d");
    else
      rtan_sp(c.y, c.x, ang);
    EXPECT_EQ(ang, c.expected) << "y=" << c.y << " x=" << c.x << " deg=" << c.deg;
  }
  double angd = 0.0;
  rtan_dp(2.0, 2.0, angd, "d");
  // In double the subtraction from pi/2 is exact enough to give 45, where the float version above
  // gives 44.999996.
  EXPECT_EQ(angd, 45.0);
  rtan_dp(-1.0, -1.0, angd);
  EXPECT_NEAR(angd, -0.75 * pi, 1e-15);
  rtan_dp(1.0, 9.999e-6, angd);
  EXPECT_EQ(angd, pi_half);
}

TEST_F(MathGen, NegligibleValuesUseTheModuleTolerance) {
  // The bound is inclusive: a value equal to the tolerance is still negligible, with either sign.
  EXPECT_TRUE(negligibler(1.0e-5f));
  EXPECT_TRUE(negligibler(-1.0e-5f));
  EXPECT_FALSE(negligibler(1.1e-5f));
  // The modulus is what counts: 6e-6 and 8e-6 combine to 1.0e-5, just accepted, while 6e-6 and
  // 9e-6 give about 1.08e-5, although each part alone is below the tolerance.
  EXPECT_TRUE(negligiblec({6.0e-6f, 8.0e-6f}));
  EXPECT_FALSE(negligiblec({6.0e-6f, 9.0e-6f}));
  set_epsg(1.0e-3f);
  EXPECT_TRUE(negligibler(5.0e-4f));
  set_epsg_default();
  EXPECT_EQ(epsg, 1.0e-5f);
}

TEST_F(MathGen, IntegralTests) {
  // The distance to the nearest whole number is compared with the tolerance: 5e-6 passes, about
  // 2e-5 does not.
  EXPECT_TRUE(zbelongn(2.000005f));
  EXPECT_FALSE(zbelongn(3.00002f));
  EXPECT_FALSE(zbelongn(-2.5f));
  EXPECT_TRUE(zbelongn(-7.0f));
  set_epsg(0.1f);
  EXPECT_TRUE(zbelongn(2.05f));
  set_epsg_default();
  EXPECT_FALSE(zbelongn(2.05f));

  // With no elements there is nothing to refute the claim, so the answer is true.
  EXPECT_TRUE(zbelongv(std::vector<float>{}));
  EXPECT_TRUE(zbelongv(vec3f{1.0f, -2.0f, 0.0f}));
  EXPECT_FALSE(zbelongv(vec3f{1.0f, -2.0f, 0.001f}));
  mat3f m = mat3f::identity();
  EXPECT_TRUE(zbelongm(m));
  m(2, 3) = 0.5f;
  EXPECT_FALSE(zbelongm(m));
  farray<float, 2> r(2, 4);
  r.fill(3.0f);
  EXPECT_TRUE(zbelongm(r));
  // The changed element is the last of a 2 by 4 array, so the scan has to use both extents and not
  // assume a square matrix.
  r(2, 4) = 2.9f;
  EXPECT_FALSE(zbelongm(r));
}

TEST_F(MathGen, ErrorStateResets) {
  err_math_gen = true;
  err_mess_math_gen = "failure";
  init_err_mathgen();
  EXPECT_FALSE(err_math_gen);
  EXPECT_TRUE(err_mess_math_gen.empty());
}

// ---- Array utilities ----------------------------------------------------------

TEST_F(MathGen, MatrixAndVectorEquality) {
  farray<float, 2> a(3, 3), b(3, 3);
  a.fill(1.0f);
  b.fill(1.0f);
  // A difference of 5e-6 lies between the two tolerances tried here, and column 3 lies outside the
  // block when n is 2.
  b(2, 3) = 1.000005f;
  EXPECT_TRUE(equal_matrix_r(a, b, 3));
  set_epsg(1.0e-6f);
  EXPECT_FALSE(equal_matrix_r(a, b, 3));
  EXPECT_TRUE(equal_matrix_r(a, b, 2));
  set_epsg_default();

  // Only the leading n by n block: 4 by 4 matrices differing in row 4 (and column 4).
  farray<int, 2> p(4, 4), q(4, 4);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) p(i, j) = q(i, j) = 10 * i + j;
  q(4, 1) = 0;
  q(2, 4) = 0;
  EXPECT_TRUE(equal_matrix_i(p, q, 3));
  EXPECT_FALSE(equal_matrix_i(p, q, 4));
  EXPECT_TRUE(equal_matrix_i(p, q, 0));
  // Counts beyond the matrices passed never read past them.
  EXPECT_FALSE(equal_matrix_i(p, q, 5));
  // Lower bounds other than 1 do not change the numbering of the block.
  farray<int, 2> z(fb{0, 2}, fb{-1, 1});
  mat3i r = mat3i::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9});
  int k = 1;
  for (int i = 0; i <= 2; ++i)
    for (int j = -1; j <= 1; ++j) z(i, j) = k++;
  EXPECT_TRUE(equal_matrix_i(z, r, 3));
  // The diagonal is taken by position, not by equal index values: z(0,-1) + z(1,0) + z(2,1) = 1 +
  // 5 + 9.
  EXPECT_EQ(traza_i(z), 15);

  const std::vector<int> u = {1, 2, 3}, v = {1, 2, 4};
  EXPECT_TRUE(equal_vector_i(u, v, 2));
  EXPECT_FALSE(equal_vector_i(u, v, 3));
  EXPECT_TRUE(equal_vector_i(u, v, 0));
  EXPECT_FALSE(equal_vector_i(u, v, 4));
  EXPECT_TRUE(equal_vector_r(vec3f{0.5f, 1.0f, 2.0f}, vec3f{0.500009f, 1.0f, 2.0f}, 3));
  EXPECT_FALSE(equal_vector_r(vec3f{0.5f, 1.0f, 2.0f}, vec3f{0.50002f, 1.0f, 2.0f}, 3));
}

TEST_F(MathGen, CoLinearity) {
  using vf = std::vector<float>;
  using vi = std::vector<int>;
  EXPECT_TRUE(co_linear_r(vf{1, 2, 3}, vf{-2, -4, -6}, 3));      // antiparallel counts
  EXPECT_FALSE(co_linear_r(vf{0, 1}, vf{1, 1}, 2));              // leading components apart
  // The factor has to come from the third components, 1/2 = 0.5. The second component then differs
  // from 0.5 * 0 by only 1e-6, within the tolerance.
  EXPECT_TRUE(co_linear_r(vf{0, 1.0e-6f, 1}, vf{0, 0, 2}, 3));   // 1e-6 is not large
  EXPECT_FALSE(co_linear_r(vf{1, 2, 3}, vf{1, 2, 3.1f}, 3));
  EXPECT_TRUE(co_linear_r(vf{1, 2, 3}, vf{1, 2, 3.1f}, 2));
  EXPECT_TRUE(co_linear_i(vi{2, 4, 6}, vi{1, 2, 3}, 3));
  EXPECT_TRUE(co_linear_i(vi{1, 2}, vi{2, 3}, 2));               // 0.5*3 = 1.5 rounds to 2
  EXPECT_FALSE(co_linear_i(vi{1, 3}, vi{2, 3}, 2));
  EXPECT_FALSE(co_linear_i(vi{-1, 0, 1}, vi{1, 0, 1}, 3));
  // A null vector is parallel to nothing, not even to another null vector.
  EXPECT_FALSE(co_linear_r(vf{0, 0, 0}, vf{0, 0, 0}, 3));
  EXPECT_FALSE(co_linear_i(vi{0, 0}, vi{1, 0}, 2));
  EXPECT_FALSE(co_linear_c(std::vector<std::complex<float>>{{0, 0}}, std::vector<std::complex<float>>{{0, 0}}, 1));
  // Counts beyond the vectors passed.
  EXPECT_FALSE(co_linear_r(vf{1, 2}, vf{1, 2}, 3));

  using cv = std::vector<std::complex<float>>;
  const std::complex<float> c(0.0f, 2.0f);  // factor 2i
  const cv b = {{1, 1}, {0, 0}, {2, -1}};
  cv a;
  for (auto x : b) a.push_back(c * x);
  EXPECT_TRUE(co_linear_c(a, b, 3));
  // Element 3 is 2i * (2 - i) = 2 + 4i. The added 1e-3 exceeds the tolerance, but the first two
  // elements still agree.
  a[2] += std::complex<float>(0.0f, 1.0e-3f);
  EXPECT_FALSE(co_linear_c(a, b, 3));
  EXPECT_TRUE(co_linear_c(a, b, 2));
}

TEST_F(MathGen, ExtremePositions) {
  // Positions count from 1 and the first of equal extremes wins. An empty vector gives 0, which is
  // no valid position.
  EXPECT_EQ(imaxloc_r(std::vector<float>{3, 7, 7, 1}), 2);
  EXPECT_EQ(iminloc_r(std::vector<float>{3, 7, 7, 1}), 4);
  EXPECT_EQ(iminloc_i(std::vector<int>{5, 1, 1}), 2);
  EXPECT_EQ(imaxloc_i(std::vector<int>{-5, -1, -1}), 2);
  EXPECT_EQ(imaxloc_i(std::vector<int>{}), 0);
  EXPECT_EQ(iminloc_r(std::vector<float>{}), 0);
}

TEST_F(MathGen, LocateInMonotonicTables) {
  const std::vector<float> asc = {1, 2, 3, 4}, desc = {4, 3, 2, 1};
  // In an ascending table the result j satisfies table(j) < x <= table(j+1), so x = 2 gives 1.
  // Results 0 and n mean before the first and beyond the last entry.
  const std::pair<float, int> asc_cases[] = {{0.5f, 0}, {1, 0}, {2, 1}, {2.5f, 2}, {4, 3}, {4.5f, 4}};
  for (auto [x, j] : asc_cases) EXPECT_EQ(locate_r(asc, 4, x), j) << x;
  // In a descending table the equality moves to the other side, table(j) >= x > table(j+1), so x =
  // 3 gives 2 and x = 1 gives 4.
  const std::pair<float, int> desc_cases[] = {{3, 2}, {5, 0}, {0.5f, 4}, {4, 1}, {1, 4}, {2.5f, 2}};
  for (auto [x, j] : desc_cases) EXPECT_EQ(locate_r(desc, 4, x), j) << x;
  // One entry: treated as descending.
  EXPECT_EQ(locate_r(asc, 1, 1.0f), 1);
  EXPECT_EQ(locate_r(asc, 1, 0.5f), 1);
  EXPECT_EQ(locate_r(asc, 1, 1.5f), 0);
  EXPECT_EQ(locate_r(asc, 0, 1.5f), 0);
  // Only the first n entries are used; n is never taken beyond the table.
  EXPECT_EQ(locate_r(asc, 3, 3.5f), 3);
  EXPECT_EQ(locate_r(asc, 9, 3.5f), 3);
  const std::vector<int> ti = {10, 20, 30};
  EXPECT_EQ(locate_i(ti, 3, 25), 2);
  EXPECT_EQ(locate_i(ti, 3, 10), 0);
  EXPECT_EQ(locate_i(ti, 3, 31), 3);
}

TEST_F(MathGen, LatticeModulo) {
  const std::vector<float> r = modulo_lat(std::vector<float>{-0.25f, 1.0f, 2.75f, -10.5f, -10.0f, -123.25f});
  EXPECT_EQ(r, (std::vector<float>{0.75f, 0.0f, 0.75f, 0.5f, 0.0f, 0.75f}));
  // The sum is rounded to float: a value just below a whole number gives 0,
  // never a tiny negative number or a negative zero.
  for (float u : {-1.0e-8f, 0.99999999f, -3.0f, -2.0000001f}) {
    const float f = modulo_lat(u);
    EXPECT_EQ(f, 0.0f) << u;
    EXPECT_FALSE(std::signbit(f)) << u;
  }
  // Adding a whole number such as 10 in float leaves steps of about 1e-6, so 0.3 comes back about
  // 1.9e-7 too large. Callers need a tolerance when comparing reduced coordinates.
  EXPECT_EQ(modulo_lat(0.3f), 0.30000019f);
  const vec3f t = modulo_lat(vec3f{-0.5f, 1.5f, 5.25f});
  EXPECT_EQ(t, (vec3f{0.5f, 0.5f, 0.25f}));
  // Sweeps both signs in steps unrelated to whole numbers. Only the half-open range [0, 1) is
  // checked, so rounding gathered in u does not matter.
  for (float u = -9.9f; u < 9.9f; u += 0.0137f) {
    const float f = modulo_lat(u);
    EXPECT_TRUE(f >= 0.0f && f < 1.0f && !std::signbit(f)) << u;
  }
}

TEST_F(MathGen, OuterProductAndTrace) {
  const farray<float, 2> r = outerprod_sp(std::vector<float>{1, 2}, std::vector<float>{3, 4, 5});
  ASSERT_EQ(r.size(1), 2);
  ASSERT_EQ(r.size(2), 3);
  const float rows[2][3] = {{3, 4, 5}, {6, 8, 10}};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(r(i, j), rows[i - 1][j - 1]);
  const farray<double, 2> d = outerprod_dp(std::vector<double>{0.1}, std::vector<double>{3.0});
  // Exact equality holds only if the product is formed in double throughout.
  EXPECT_EQ(d(1, 1), 0.1 * 3.0);
  EXPECT_EQ(outerprod_sp(std::vector<float>{}, std::vector<float>{1}).size(), 0);

  farray<int, 2> m(2, 3);
  int k = 1;
  // Filled column by column, so m(1,1) = 1 and m(2,2) = 4. The trace of a 2 by 3 array stops at
  // the shorter extent.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) m(i, j) = k++;
  EXPECT_EQ(traza_i(m), 1 + 4);
  farray<std::complex<float>, 2> c(2, 2);
  c(1, 1) = c(2, 2) = {1.0f, 0.0f};
  c(1, 2) = {5.0f, 5.0f};
  EXPECT_EQ(traza_c(c), std::complex<float>(2.0f, 0.0f));
  EXPECT_EQ(traza_r(mat3f::identity()), 3.0f);
  EXPECT_EQ(traza_r(farray<float, 2>(0, 0)), 0.0f);
}

// ---- Element swaps ------------------------------------------------------------

TEST_F(MathGen, Swaps) {
  std::complex<float> ca(1, 2), cb(3, 4);
  swap_c(ca, cb);
  EXPECT_EQ(ca, std::complex<float>(3, 4));
  EXPECT_EQ(cb, std::complex<float>(1, 2));
  int ia = 1, ib = 2;
  swap_i(ia, ib);
  EXPECT_EQ(ia, 2);
  float ra = 1, rb = 2;
  masked_swap_r(ra, rb, false);
  EXPECT_EQ(ra, 1.0f);
  masked_swap_r(ra, rb, true);
  EXPECT_EQ(ra, 2.0f);

  farray<float, 1> a(3), b(3);
  for (int i = 1; i <= 3; ++i) a(i) = static_cast<float>(i), b(i) = static_cast<float>(i + 3);
  swap_rv(a, a);  // with itself: unchanged
  EXPECT_EQ(a(2), 2.0f);
  swap_rv(a, b);
  EXPECT_EQ(a(1), 4.0f);
  EXPECT_EQ(b(3), 3.0f);
  // The second exchange restores a = 1, 2, 3 and b = 4, 5, 6, the state the masked cases start
  // from.
  swap_rv(a, b);
  farray<bool, 1> mask(3);
  masked_swap_rv(a, b, mask);  // all false
  EXPECT_EQ(a(1), 1.0f);
  EXPECT_EQ(b(1), 4.0f);
  mask(1) = mask(3) = true;
  masked_swap_rv(a, b, mask);
  EXPECT_EQ(std::vector<float>(a.begin(), a.end()), (std::vector<float>{4, 2, 6}));
  EXPECT_EQ(std::vector<float>(b.begin(), b.end()), (std::vector<float>{1, 5, 3}));
  swap_iv(std::span<int>(), std::span<int>());  // nothing to exchange

  mat3i m1 = mat3i::identity(), m2 = mat3i::filled(7);
  swap_im(m1.span(), m2.span());
  EXPECT_EQ(m1, mat3i::filled(7));
  EXPECT_EQ(m2, mat3i::identity());
  farray<float, 2> x(2, 2), y(2, 2);
  x.fill(1.0f);
  y.fill(2.0f);
  farray<bool, 2> mm(2, 2);
  mm(2, 1) = true;
  masked_swap_rm(x, y, mm);
  EXPECT_EQ(x(2, 1), 2.0f);
  EXPECT_EQ(x(1, 2), 1.0f);
  // After the masked exchange x holds a single 2 and y a single 1, both at (2,1). The full
  // exchange therefore leaves x with 2 everywhere except there.
  swap_rm(x, y);
  EXPECT_EQ(x(1, 1), 2.0f);
  EXPECT_EQ(x(2, 1), 1.0f);
  farray<std::complex<float>, 2> p(1, 2), q(1, 2);
  q(1, 2) = {0, 1};
  swap_cm(p, q);
  EXPECT_EQ(p(1, 2), std::complex<float>(0, 1));
  // Arrays of different sizes exchange their common leading elements only.
  std::vector<int> s3 = {1, 2, 3}, s2 = {8, 9};
  swap_iv(s3, s2);
  EXPECT_EQ(s3, (std::vector<int>{8, 9, 3}));
  EXPECT_EQ(s2, (std::vector<int>{1, 2}));
}
