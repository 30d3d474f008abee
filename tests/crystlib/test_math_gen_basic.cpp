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
  void TearDown() override { set_epsg_default(); }
};
}  // namespace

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
  EXPECT_EQ(atand_sp(1.0f), static_cast<float>(static_cast<double>(std::atan(1.0f)) * to_deg));
}

TEST_F(MathGen, TwoArgumentArcTangentFollowsAtan2Conventions) {
  EXPECT_EQ(atan2d_sp(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(atan2d_sp(1.0f, 0.0f), 90.0f);
  EXPECT_EQ(atan2d_sp(0.0f, -1.0f), 180.0f);
  EXPECT_EQ(atan2d_sp(-0.0f, -1.0f), -180.0f);
  EXPECT_NEAR(atan2d_dp(-1.0, -1.0), -135.0, 1e-12);
}

TEST_F(MathGen, DirectDegreeFunctionsDoNotReduceTheAngle) {
  // The radian product is inexact: no special case at multiples of 90.
  EXPECT_GT(cosd_dp(90.0), 0.0);
  EXPECT_LT(cosd_dp(90.0), 1e-16);
  EXPECT_GT(cosd_sp(90.0f), 0.0f);
  EXPECT_LT(cosd_sp(90.0f), 1e-15f);
  EXPECT_NE(sind_dp(180.0), 0.0);
  EXPECT_TRUE(std::isfinite(tand_sp(90.0f)));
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
    float ang = -99.0f;
    if (c.deg)
      rtan_sp(c.y, c.x, ang, "d");
    else
      rtan_sp(c.y, c.x, ang);
    EXPECT_EQ(ang, c.expected) << "y=" << c.y << " x=" << c.x << " deg=" << c.deg;
  }
  double angd = 0.0;
  rtan_dp(2.0, 2.0, angd, "d");
  EXPECT_EQ(angd, 45.0);
  rtan_dp(-1.0, -1.0, angd);
  EXPECT_NEAR(angd, -0.75 * pi, 1e-15);
  rtan_dp(1.0, 9.999e-6, angd);
  EXPECT_EQ(angd, pi_half);
}

TEST_F(MathGen, NegligibleValuesUseTheModuleTolerance) {
  EXPECT_TRUE(negligibler(1.0e-5f));
  EXPECT_TRUE(negligibler(-1.0e-5f));
  EXPECT_FALSE(negligibler(1.1e-5f));
  EXPECT_TRUE(negligiblec({6.0e-6f, 8.0e-6f}));
  EXPECT_FALSE(negligiblec({6.0e-6f, 9.0e-6f}));
  set_epsg(1.0e-3f);
  EXPECT_TRUE(negligibler(5.0e-4f));
  set_epsg_default();
  EXPECT_EQ(epsg, 1.0e-5f);
}

TEST_F(MathGen, IntegralTests) {
  EXPECT_TRUE(zbelongn(2.000005f));
  EXPECT_FALSE(zbelongn(3.00002f));
  EXPECT_FALSE(zbelongn(-2.5f));
  EXPECT_TRUE(zbelongn(-7.0f));
  set_epsg(0.1f);
  EXPECT_TRUE(zbelongn(2.05f));
  set_epsg_default();
  EXPECT_FALSE(zbelongn(2.05f));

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
