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

// The correction of one reflection of phase 1 in pattern 1: for time of
// flight a bank at 2theta 90 or 150 degrees, extinction only.
class Correction : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_tuple(tp::PAR, tp::LPAR, tp::APAR, tp::GLB, tp::NORI(1), tp::IABSCOR(1),
                             tp::cellp(1).CellVol, tp::FF(3, 1), tp::REFS(3, 4, 1), tp::PREF);
    for (int k = 1; k <= tp::MPAR; ++k) tp::PAR(1, k, 1) = 0, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 1;
    tp::NORI(1) = 0, tp::IABSCOR(1) = 0;
    tp::cellp(1).CellVol = 160.0f;
    tp::REFS(3, 4, 1) = 1.8f;
    for (int i = 0; i < 9; ++i) M[i] = 0.0f;
    M[0] = M[4] = M[8] = 1.0f / 29.16f;
  }
  void TearDown() override {
    std::tie(tp::PAR, tp::LPAR, tp::APAR, tp::GLB, tp::NORI(1), tp::IABSCOR(1), tp::cellp(1).CellVol, tp::FF(3, 1),
             tp::REFS(3, 4, 1), tp::PREF) = saved_;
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
  std::tuple<tp::rarray<3>, tp::iarray<3>, tp::rarray<3>, tp::rarray<2>, int, int, float, float, float, tp::rarray<4>>
      saved_;
};

// The corrected intensity F^2 E(F^2) moves with a structure parameter
// through F^2 and through E: the derivative it leaves for dF^2/dp = 1 is
// d(F^2 E)/dF^2, and that of e is dI/de, on both sides of the switch.
TEST_F(Correction, TimeOfFlightDerivativesOfTheExtinguishedIntensity) {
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

// Energy-dispersive patterns: the preferred orientation of models 0 and 1
// against h itself (no symmetry average) for a tetragonal cell a = 4, c = 6 A
// and the axis [001], the angle taken from Cartesian vectors; a reflection
// whose squared cosine to the axis is below 1e-7 (5e-8 here) is taken as
// perpendicular. The derivatives of G1, G2 and Bov against central
// differences.
TEST_F(Correction, EnergyDispersivePreferredOrientation) {
  M[0] = M[4] = 1.0f / 16, M[8] = 1.0f / 36;
  tp::PREF(1, 1, 1, 1) = 0, tp::PREF(1, 2, 1, 1) = 0, tp::PREF(1, 3, 1, 1) = 1;
  const int g1 = rm::item_Pref1, g2 = rm::item_Pref2, bov = rm::item_Bov;
  tp::LPAR(1, g1, 1) = 1, tp::LPAR(1, g2, 1) = 2, tp::LPAR(1, bov, 1) = 3;
  const float hkl[][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {2, 1, 3}, {1, 0, 3.35e-4f}};
  const struct {
    int nor;
    float G1;
  } models[] = {{0, -0.5f}, {0, 0.3f}, {1, 0.7f}, {1, 1.3f}};
  for (const auto& m : models)
    for (const auto& h : hkl) {
      tp::NORI(1) = m.nor;
      tp::PAR(1, g1, 1) = m.G1, tp::PAR(1, g2, 1) = 0.2f, tp::PAR(1, bov, 1) = 0.3f;
      const float q = h[0] * h[0] / 16 + h[1] * h[1] / 16 + h[2] * h[2] / 36;
      auto factor = [&](int deriv) {
        tp::MAXS = deriv ? 3 : 0;
        for (int n = 1; n <= 3; ++n) tp::DERIV(n) = 0.0f;
        float I = 1.0f;
        rm::correct_en(1, 3, 1, q, q / 4, h, M, I, deriv);
        return double(I);
      };
      const double cx = h[0] / 4.0, cy = h[1] / 4.0, cz = h[2] / 6.0;
      const double c2 = cz * cz / (cx * cx + cy * cy + cz * cz);
      const double alpha = c2 < 1e-7 ? M_PI / 2 : std::acos(std::sqrt(c2));
      const double P = m.nor == 0 ? 0.2 + 0.8 * std::exp(m.G1 * alpha * alpha)
                                  : 0.2 + 0.8 * std::pow(m.G1 * m.G1 * c2 + (1 - c2) / m.G1, -1.5);
      const double want = P * std::exp(-2 * 0.3 * q / 4);
      const double K = factor(1);
      EXPECT_NEAR(K, want, 2e-6 * want) << "model " << m.nor << " G1 " << m.G1 << " h " << h[0] << h[1] << h[2];
      const double d[3] = {tp::DERIV(1), tp::DERIV(2), tp::DERIV(3)};
      const int items[3] = {g1, g2, bov};
      for (int k = 0; k < 3; ++k) {
        float& v = tp::PAR(1, items[k], 1);
        const float keep = v, dv = 1e-2f;
        v = keep + dv;
        const double up = factor(0);
        v = keep - dv;
        const double dn = factor(0);
        v = keep;
        const double num = (up - dn) / (2.0 * dv);
        EXPECT_NEAR(d[k], num, 2e-3 * std::fabs(num) + 2e-5)
            << "model " << m.nor << " G1 " << m.G1 << " item " << items[k] << " h " << h[0] << h[1] << h[2];
      }
    }
  tp::MAXS = 0;
}

}  // namespace
