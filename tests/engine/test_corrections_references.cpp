// The time-of-flight extinction factor against independent computations of
// the primary-extinction formulas of a mosaic block: the Bragg part
// 1/sqrt(1 + x), the Laue part exp(-x) (I0(x) + I1(x)) from the modified
// Bessel functions, and the published forms of the Laue part (its series
// below x = 1, its asymptotic expansion from 1), mixed by sin^2 of the bank's
// Bragg angle; and the derivatives that the time-of-flight correction gives
// for the extinction parameter and for the squared structure factor, against
// central differences of the corrected intensity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "engine/afpd_par.h"
#include "engine/fstrfac_corr.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;

namespace {

// The Laue part of a mosaic block without absorption.
double laue_exact(double x) { return std::exp(-x) * (std::cyl_bessel_i(0.0, x) + std::cyl_bessel_i(1.0, x)); }

// Its published forms: the series to x^4 below 1, the asymptotic expansion to
// x^-3 from 1.
double laue_published(double x) {
  if (x < 1.0) return 1 - x / 2 + x * x / 4 - 5 * x * x * x / 48 + 7 * x * x * x * x / 192;
  return std::sqrt(2 / (M_PI * x)) * (1 - 1 / (8 * x) - 3 / (128 * x * x) - 15 / (1024 * x * x * x));
}

// The factor for x = (lh/V)^2 F^2 e, formed from e for a fixed reflection.
struct reflection {
  float lh = 1.5f, V = 300.0f, F2 = 1.0e4f;
  double w() const { return (double(lh) / V) * (double(lh) / V) * F2; }
  float e_for(double x) const { return float(x / w()); }
};

// Value against the published forms (to the rounding of single precision)
// and against the exact Laue function, within the truncation error of the
// published forms at that x: they differ from the function by up to 0.009
// just below the switch and 0.006 just above it.
TEST(TofExtinctionReference, FactorAgainstThePublishedFormsAndTheBesselFunctions) {
  const reflection r;
  const struct {
    double x, laue_tol;  // |published - exact| at x, with a margin
  } cases[] = {{1e-3, 1e-12}, {0.05, 5e-9}, {0.2, 5e-6}, {0.5, 4e-4}, {0.8, 3.5e-3}, {0.97, 8.5e-3}, {0.999, 9.5e-3},
               {1.0, 6.5e-3}, {1.2, 8e-4},  {2.0, 1e-3}, {5.0, 2e-5}, {30.0, 5e-9},  {400.0, 1e-12}};
  for (const auto& c : cases) {
    const double lex = laue_exact(c.x), lpub = laue_published(c.x);
    EXPECT_NEAR(lpub, lex, c.laue_tol) << "published forms at x " << c.x;
    for (double s2b : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      float E = 0, ge = 0;
      rm::tof_extinction(r.e_for(c.x), r.lh, r.V, r.F2, float(s2b), E, ge);
      const double x = r.e_for(c.x) * r.w();  // x as the float e gives it
      const double EB = 1 / std::sqrt(1 + x);
      const double pub = (1 - s2b) * laue_published(x) + s2b * EB;
      const double exact = (1 - s2b) * laue_exact(x) + s2b * EB;
      EXPECT_NEAR(E, pub, 2e-6 * pub) << "x " << c.x << " sin2 " << s2b;
      EXPECT_NEAR(E, exact, (1 - s2b) * c.laue_tol + 2e-6) << "x " << c.x << " sin2 " << s2b;
    }
  }
}

// ge = d ln E / d e against the central difference of ln E, and against the
// derivative of the exact function (-exp(-x) I1(x)/x for the Laue part)
// within the truncation of the published forms.
TEST(TofExtinctionReference, RelativeDerivativeAgainstDifferencesAndTheBesselFunctions) {
  const reflection r;
  const struct {
    double x, dlaue_tol;  // |d(published)/dx - d(exact)/dx| with a margin
  } cases[] = {{0.02, 1e-6}, {0.3, 5e-4}, {0.7, 1.3e-2}, {0.95, 4.5e-2}, {1.0, 5.5e-2},
               {1.3, 8e-3},  {3.0, 4e-4}, {12.0, 1e-6},  {150.0, 1e-9}};
  for (const auto& c : cases)
    for (double s2b : {0.0, 0.5, 1.0}) {
      const float e = r.e_for(c.x);
      float E = 0, ge = 0;
      rm::tof_extinction(e, r.lh, r.V, r.F2, float(s2b), E, ge);
      // The two Laue forms meet at x = 1 with a step: there the difference is
      // taken on the side of the asymptotic form.
      const float de = e * 1e-3f;
      float Eu, Ed, g;
      rm::tof_extinction(e + de, r.lh, r.V, r.F2, float(s2b), Eu, g);
      rm::tof_extinction(c.x == 1.0 ? e : e - de, r.lh, r.V, r.F2, float(s2b), Ed, g);
      const double num = (std::log(Eu) - std::log(Ed)) / (c.x == 1.0 ? de : 2 * de);
      EXPECT_NEAR(ge, num, 3e-3 * std::fabs(num) + 1e-4 * r.w()) << "x " << c.x << " sin2 " << s2b;
      const double x = double(e) * r.w(), EB = 1 / std::sqrt(1 + x);
      const double dexact = (1 - s2b) * (-std::exp(-x) * std::cyl_bessel_i(1.0, x) / x) - s2b * 0.5 * EB * EB * EB;
      EXPECT_NEAR(double(ge) * E / r.w(), dexact, (1 - s2b) * c.dlaue_tol + 1e-5) << "x " << c.x << " sin2 " << s2b;
    }
}

// The time-of-flight correction of one reflection of phase 1 in pattern 1:
// bank at 2theta 90 or 150 degrees, extinction only.
class TofCorrection : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_tuple(tp::PAR, tp::LPAR, tp::APAR, tp::GLB, tp::NORI(1), tp::IABSCOR(1),
                             tp::cellp(1).CellVol, tp::FF(3, 1), tp::REFS(3, 4, 1));
    for (int k = 1; k <= tp::MPAR; ++k) tp::PAR(1, k, 1) = 0, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 1;
    tp::NORI(1) = 0, tp::IABSCOR(1) = 0;
    tp::cellp(1).CellVol = 160.0f;
    tp::REFS(3, 4, 1) = 1.8f;
    for (int i = 0; i < 9; ++i) M[i] = 0.0f;
    M[0] = M[4] = M[8] = 1.0f / 29.16f;
  }
  void TearDown() override {
    std::tie(tp::PAR, tp::LPAR, tp::APAR, tp::GLB, tp::NORI(1), tp::IABSCOR(1), tp::cellp(1).CellVol, tp::FF(3, 1),
             tp::REFS(3, 4, 1)) = saved_;
  }
  // The corrected intensity of F^2 = f2 with extinction e; with deriv,
  // DERIV(1) enters as dF^2/dp = 1 and DERIV(2) is the number of e.
  double intensity(float f2, float e, bool deriv) {
    tp::FF(3, 1) = f2;
    tp::PAR(1, rm::item_ExtTOF, 1) = e;
    tp::DERIV(1) = 1.0f, tp::DERIV(2) = 0.0f;
    float I = f2;
    const float h[3] = {1, 2, 2};
    rm::correctof(1, 3, 1, 9.0f / 29.16f, 9.0f / (4 * 29.16f), h, M, I, deriv ? 1 : 0);
    return I;
  }
  rm::qform M;
  strfac_test::model_guard guard_;
  std::tuple<tp::rarray<3>, tp::iarray<3>, tp::rarray<3>, tp::rarray<2>, int, int, float, float, float> saved_;
};

// The corrected intensity F^2 E(F^2) moves with a structure parameter
// through F^2 and through E: the derivative it leaves for dF^2/dp = 1 is
// d(F^2 E)/dF^2, and that of e is dI/de, on both sides of the switch.
TEST_F(TofCorrection, DerivativesOfTheExtinguishedIntensity) {
  tp::MAXS = 2;
  tp::LPAR(1, rm::item_ExtTOF, 1) = 2;
  for (float bank : {90.0f, 150.0f}) {
    tp::GLB(9, 1) = 2.0f * std::sin(0.5f * bank * float(M_PI) / 180.0f);
    const double lh = 1.8 * tp::GLB(9, 1), V = 160.0;
    for (double x : {0.1, 0.6, 0.9, 1.5, 4.0, 20.0}) {
      const float F2 = 5.0e3f;
      const float e = float(x / ((lh / V) * (lh / V) * F2));
      const double I = intensity(F2, e, true);
      const double dF = tp::DERIV(1), dE = tp::DERIV(2);
      ASSERT_LT(I, 0.99 * F2) << x;  // extinction at work
      const float hF = F2 * 1e-3f, he = e * 1e-3f;
      const double nF = (intensity(F2 + hF, e, false) - intensity(F2 - hF, e, false)) / (2.0 * hF);
      const double ne = (intensity(F2, e + he, false) - intensity(F2, e - he, false)) / (2.0 * he);
      EXPECT_NEAR(dF, nF, 2e-3 * std::fabs(nF)) << "bank " << bank << " x " << x;
      EXPECT_NEAR(dE, ne, 2e-3 * std::fabs(ne) + 1e-6 * I / e) << "bank " << bank << " x " << x;
    }
  }
  tp::MAXS = 0;
}

}  // namespace
