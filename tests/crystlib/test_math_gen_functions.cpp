// Bessel functions, factorial, greatest common divisor, least common multiple
// and hypotenuse of the general-maths module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crystlib/otl_math_gen.h"

using namespace crystlib::math_gen;

namespace {
// Jn(x) of the standard library, extended to negative arguments.
double ref_jn(int n, float x) {
  const double v = std::cyl_bessel_j(static_cast<double>(n), std::fabs(static_cast<double>(x)));
  return (x < 0.0f && n % 2 != 0) ? -v : v;
}
}  // namespace

TEST(Bessel, AgreeWithTheStandardLibraryOverBothBranches) {
  // Steps of 0.01 over [-40, 40] cross the break at |x| = 8 and both
  // recurrences of bessj (|x| > n and |x| <= n).
  for (int i = -4000; i <= 4000; ++i) {
    const float x = static_cast<float>(i) * 0.01f;
    EXPECT_NEAR(bessj0(x), ref_jn(0, x), 3.0E-7) << "x=" << x;
    EXPECT_NEAR(bessj1(x), ref_jn(1, x), 3.0E-7) << "x=" << x;
    for (int n = 2; n <= 6; ++n) EXPECT_NEAR(bessj(n, x), ref_jn(n, x), 3.0E-7) << "n=" << n << " x=" << x;
  }
  // Small values far below the order keep their relative precision.
  EXPECT_NEAR(bessj(20, 5.0f) / std::cyl_bessel_j(20.0, 5.0), 1.0, 1.0E-5);
  EXPECT_NEAR(bessj(30, 10.0f) / std::cyl_bessel_j(30.0, 10.0), 1.0, 1.0E-5);
}

TEST(Bessel, SmallArgumentsBreakPointsAndSymmetry) {
  EXPECT_EQ(bessj0(0.0f), 1.0f);
  EXPECT_EQ(bessj0(1.0E-6f), 1.0f);
  EXPECT_EQ(bessj1(0.0f), 0.0f);
  EXPECT_EQ(bessj1(5.0E-6f), 0.0f);
  // 1.0E-5 itself takes the rational form: J1 is then about x/2.
  EXPECT_NEAR(bessj1(1.0E-5f), 5.0E-6f, 1.0E-12f);
  EXPECT_EQ(bessj1(-3.0f), -bessj1(3.0f));
  EXPECT_EQ(bessj0(-3.0f), bessj0(3.0f));
  // Both sides of the break at 8 are close to the true values, so neither
  // branch is taken on the wrong side.
  for (float x : {7.99f, 8.0f, -8.0f, 8.01f}) {
    EXPECT_NEAR(bessj0(x), ref_jn(0, x), 2.0E-7) << x;
    EXPECT_NEAR(bessj1(x), ref_jn(1, x), 2.0E-7) << x;
  }
}

TEST(Bessel, IntegerOrderSpecialCasesAndSigns) {
  for (float x : {-12.5f, -3.0f, 0.0f, 0.7f, 8.0f, 30.0f}) {
    EXPECT_EQ(bessj(0, x), bessj0(x)) << x;
    EXPECT_EQ(bessj(1, x), bessj1(x)) << x;
  }
  EXPECT_EQ(bessj(2, 0.0f), 0.0f);
  EXPECT_EQ(bessj(3, -5.0f), -bessj(3, 5.0f));  // upward recurrence
  EXPECT_EQ(bessj(3, -2.0f), -bessj(3, 2.0f));  // downward recurrence
  EXPECT_EQ(bessj(2, -2.0f), bessj(2, 2.0f));
  EXPECT_NEAR(bessj(2, 2.0f), std::cyl_bessel_j(2.0, 2.0), 2.0E-7);  // |x| = n: downward
  EXPECT_NEAR(bessj(2, 2.5f), std::cyl_bessel_j(2.0, 2.5), 2.0E-7);  // |x| > n: upward
  // A negative order follows J-n = (-1)^n Jn.
  EXPECT_EQ(bessj(-3, 2.0f), -bessj(3, 2.0f));
  EXPECT_EQ(bessj(-2, 2.0f), bessj(2, 2.0f));
}

TEST(IntegerArithmetic, FactorialWithinAndBeyondTheIntegerRange) {
  init_err_mathgen();
  const struct {
    int n, f;
  } cases[] = {{0, 1}, {1, 1}, {-1, 1}, {5, 120}, {-4, 24}, {12, 479001600}, {-12, 479001600}};
  for (const auto& c : cases) EXPECT_EQ(factorial(c.n), c.f) << c.n;
  EXPECT_FALSE(err_math_gen);
  // 13! does not fit in 32 bits: reported, never wrapped.
  for (int n : {13, -13, 100, std::numeric_limits<int>::min()}) {
    init_err_mathgen();
    EXPECT_EQ(factorial(n), 0) << n;
    EXPECT_TRUE(err_math_gen) << n;
    EXPECT_NE(err_mess_math_gen.find("Factorial"), std::string::npos);
  }
  init_err_mathgen();
}

TEST(IntegerArithmetic, GreatestCommonDivisor) {
  init_err_mathgen();
  const struct {
    int a, b, g;
  } cases[] = {{12, 18, 6}, {18, 12, 6}, {7, 5, 1}, {6, 6, 6}, {0, 5, 5}, {5, 0, 5}, {0, 0, 0},
               {-4, 6, 2}, {-4, -6, 2}, {std::numeric_limits<int>::min(), -1, 1},
               {std::numeric_limits<int>::min(), 6, 2}, {2147483647, 2147483629, 1}};
  for (const auto& c : cases) EXPECT_EQ(pgcd(c.a, c.b), c.g) << c.a << "," << c.b;
  EXPECT_FALSE(err_math_gen);
  EXPECT_EQ(pgcd(std::numeric_limits<int>::min(), 0), 0);  // 2^31
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
}

TEST(IntegerArithmetic, LeastCommonMultiple) {
  init_err_mathgen();
  const struct {
    int a, b, l;
  } cases[] = {{4, 6, 12}, {2, 3, 6}, {5, 2, 10}, {6, 4, 12}, {1, 7, 7}, {0, 5, 5}, {-3, 4, 4},
               {12, 12, 12}, {46340, 46341, 2147441940}, {65536, 32768, 65536}};
  for (const auto& c : cases) EXPECT_EQ(ppcm(c.a, c.b), c.l) << c.a << "," << c.b;
  EXPECT_FALSE(err_math_gen);
  // Multiples beyond 2^31 - 1 are reported and the error is not cleared by a
  // later successful call, so a fold of ppcm over several values keeps it.
  EXPECT_EQ(ppcm(65536, 65537), 0);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(ppcm(2147483647, 2147483629), 0);
  EXPECT_EQ(ppcm(3, 4), 12);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
}

TEST(Hypotenuse, ScalingAndTinyValues) {
  EXPECT_EQ(pythag_sp(3.0f, -4.0f), 5.0f);
  EXPECT_EQ(pythag_sp(-4.0f, 3.0f), 5.0f);
  EXPECT_EQ(pythag_sp(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(pythag_dp(0.0, 0.0), 0.0);
  EXPECT_NEAR(pythag_dp(1.0E200, 1.0E200) / 1.0E200, std::sqrt(2.0), 1.0E-15);
  EXPECT_NEAR(pythag_sp(3.0E30f, 4.0E30f) / 1.0E30f, 5.0f, 1.0E-6f);
  EXPECT_NEAR(pythag_sp(3.0E-30f, 4.0E-30f) / 1.0E-30f, 5.0f, 1.0E-6f);
  // Only the branch |a| <= |b| treats a subnormal |b| as zero.
  EXPECT_EQ(pythag_dp(0.0, 1.0E-310), 0.0);
  EXPECT_EQ(pythag_dp(1.0E-310, 0.0), 1.0E-310);
  EXPECT_EQ(pythag_sp(0.0f, 1.0E-40f), 0.0f);
  EXPECT_EQ(pythag_sp(1.0E-40f, 0.0f), 1.0E-40f);
}
