// Lorentz-polarisation-absorption factors of every geometry against their
// formulas, the time-of-flight and energy factors, the intensity-correction
// table, the extinction kernels and the time-of-flight absorption
// coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/extinction.h"
#include "engine/freflect.h"
#include "engine/tof_absorption.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
using reflections_test::ReflectionModel;

constexpr double deg = M_PI / 180.0;

// The instrument of one case.
struct geometry {
  // The table rows below fill these fields by position, so their order is part of every row: {0,
  // 1, 0, 0, 0, 10, 0, 0, 0.8f} means ilo 1, psd 10 and cthm 0.8.
  int job = 0, ilo = 0, ins = 0, iabscor = 0;
  float mur = 0, psd = 0, sent0 = 0, rkk = 0, cthm = 0;
};

// Every field is written each time, so nothing of the previous row stays behind. Units 0 and
// correction 0 also undo what the time-of-flight and energy cases set. The layer attenuations RMUA
// are not touched here; the tests set them on their own.
void apply(const geometry& g, int p) {
  tp::IXUNIT(p) = 0;
  tp::JOBTYP(p) = g.job;
  tp::ILOR(p) = g.ilo;
  tp::INSTR(p) = g.ins;
  tp::IABSCOR(p) = g.iabscor;
  tp::RMUT(p) = g.mur;
  tp::ALPSD(p) = g.psd;
  tp::SENT0(p) = g.sent0;
  tp::RKK(p) = g.rkk;
  tp::CTHM(p) = g.cthm;
  tp::ICORR(p) = 0;
}

float lp_at(int iph, double tth) {
  const float s = static_cast<float>(std::sin(tth / 2 * deg)), c = static_cast<float>(std::cos(tth / 2 * deg));
  float f = 0;
  rm::lpabs(iph, 1, s * s, s, c, static_cast<float>(tth), f);
  return f;
}

// Lobanov and Alte da Veiga cylinder transmission, its coefficients functions
// of s = sin^2(theta).
double lobanov(double m, double s) {
  // The two forms meet at muR 3, which belongs to the second. There m - 3 is 0, the denominator is
  // 1 and the result is p alone.
  if (m < 3) {
    const double a1 = 1.697653, a2 = 0.109561 * std::sqrt(s) + (25.99978 - 0.01911 * std::pow(s, 0.25)) *
                                                                    std::exp(-0.024514 * s) - 26.0456;
    const double a3 = -0.02489 - 0.39499 * s + 1.219077 * std::pow(s, 1.5) - 1.31268 * s * s +
                      0.871081 * std::pow(s, 2.5) - 0.2327 * s * s * s;
    const double a4 = 0.003045 + 0.018167 * s - 0.03305 * s * s;
    return std::exp(-(a1 * m + a2 * m * m + a3 * m * m * m + a4 * m * m * m * m));
  }
  const double p = 0.01433902 + 0.11075504 * s - 0.0877629 * s * s + 0.1002088 * s * s * s - 0.0336778 * std::pow(s, 4);
  const double h = 0.00044365 - 0.0004259 / std::pow(1 + 0.41051 * s, 148.4202);
  const double b = (0.013869 - 0.01249 * s) * std::exp(3.27094 * s) +
                   (0.337894 + 13.77317 * s) / std::pow(1 + 11.53544 * s, 1.555039);
  const double n = 1.163198 - 0.13576 * std::sqrt(s) + 1.933433 / std::pow(1 + 23.12967 * s, 1.686715);
  return h + (p - h) / std::pow(1 + b * (m - 3), n);
}

class Factors : public ReflectionModel {};

TEST_F(Factors, LorentzPolarisationOfEveryGeometry) {
  using expect_fn = std::function<double(double s, double c, double tth)>;
  auto lor = [](double s, double c) { return 1.0 / (2 * s * s * c); };
  // This is cos^2(2theta), as 1 - 2 sin^2(theta) = cos(2theta). It is 0 at 2theta 90, where only
  // the constant part of a polarisation term is left.
  auto k2 = [](double s) { return std::pow(1 - 2 * s * s, 2); };
  struct row {
    const char* name;
    geometry g;
    int iph;
    expect_fn f;
  };
  // Some rows carry values their formula must ignore: the neutron rows have cthm 0.8 without a
  // polarisation term, and the row without Lorentz-polarisation has muR 0.5 and rkk 0.3 and still
  // expects 1.
  const row table[] = {
      {"Bragg-Brentano, X-rays", {0, 0, 0, 0, 0, 0, 0, 0, 0.8f}, 1,
       [&](double s, double c, double) { return lor(s, c) * (1 + 0.8 * k2(s)); }},
      {"Bragg-Brentano, neutrons", {1, 0, 0, 0, 0, 0, 0, 0, 0.8f}, 1,
       [&](double s, double c, double) { return lor(s, c); }},
      {"instrument 4", {2, 0, 4, 0, 0, 0, 0, 0.5f, 0.8f}, 1,
       [&](double s, double c, double) { return lor(s, c) * (0.5 + 0.5 * k2(s)); }},
      {"flat plate with detector angle", {0, 1, 0, 0, 0, 10, 0, 0, 0.8f}, 1,
       [&](double s, double c, double t) {
         // At 2theta 10 the divisor is sin(0), so fd is infinite and the expected factor is 0. At
         // 30 fd is 1 + 0.1736 / 0.3420, about 1.508.
         const double fd = 1 + std::sin(10 * deg) / std::sin((t - 10) * deg);
         return lor(s, c) / fd * (1 + 0.8 * k2(s));
       }},
      {"transmission", {0, 2, 0, 0, 0.5f, 0, 0, 0.3f, 0.8f}, 1,
       [&](double s, double c, double) {
         // The polarisation is a mix weighted by rkk: 0.7 of the form with sqrt(cthm) and 0.3 of
         // the one with cthm, each divided by its own value at cos^2(2theta) = 1. At 2theta 90 the
         // mix is 0.7 / 1.894 + 0.3 / 1.8, about 0.536.
         const double rc = std::sqrt(0.8);
         return std::exp(-0.5 / c) / c * lor(s, c) *
                (0.7 * (1 + rc * k2(s)) / (1 + rc) + 0.3 * (1 + 0.8 * k2(s)) / 1.8);
       }},
      {"synchrotron", {0, 3, 0, 0, 0, 0, 0, 0.95f, 0.8f}, 1,
       [&](double s, double c, double) { return lor(s, c) * (0.05 + 0.95 * k2(s)); }},
      {"flat plate at incidence angle", {0, 4, 0, 0, 0.4f, 15, 0, 0.3f, 0.8f}, 1,
       [&](double s, double c, double t) {
         // With psd 15 the angle 150 of the list below meets the 0/0, as sin(165) equals sin(15).
         // Rounding can leave the two sines slightly apart, hence the threshold instead of a test
         // for equality.
         const double sx = std::sin((t + 15) * deg), sp = std::sin(15 * deg);
         // At 2theta = 180 - 2 psd the quotient is 0/0; its limit is taken there.
         const double a = std::fabs(1 - sp / sx) < 1e-6 ? 0.4 / sp * std::exp(-0.4 / sp)
                                                        : (std::exp(-0.4 / sx) - std::exp(-0.4 / sp)) / (1 - sp / sx);
         const double rc = std::sqrt(0.8);
         return a * lor(s, c) * (0.7 * (1 + rc * k2(s)) / (1 + rc) + 0.3 * (1 + 0.8 * k2(s)) / 1.8);
       }},
      {"stacked layers, second phase", {0, 5, 0, 0, 0, 0, 0, 0, 0.8f}, 2,
       [&](double s, double c, double) {
         // The first factor is the loss in the layer above (0.1), down and back; the rest is the
         // layer's own absorption, with 0.4 = 2 * 0.2. Phase 2 is used because phase 1 has no
         // layer over it.
         return std::exp(-2 * 0.1 / s) * (1 - std::exp(-2 * 0.2 / s)) / 0.4 * lor(s, c);
       }},
      {"no Lorentz-polarisation", {0, -1, 0, 0, 0.5f, 0, 0, 0.3f, 0.8f}, 1,
       [&](double, double, double) { return 1.0; }},
      {"cylinder, Hewat", {1, 0, 0, 2, 0.7f, 0, 0, 0, 0.8f}, 1,
       [&](double s, double c, double) {
         return std::exp(-(1.7133 - 0.0368 * s * s) * 0.7 + (0.0927 + 0.375 * s * s) * 0.49) * lor(s, c);
       }},
      {"cylinder, Lobanov, muR below 3", {1, 3, 0, 4, 0.7f, 0, 0, 0.95f, 0.8f}, 1,
       [&](double s, double c, double) { return lobanov(0.7, s * s) * lor(s, c); }},
      {"cylinder, Lobanov, muR 3", {1, 0, 0, 4, 3.0f, 0, 0, 0, 0.8f}, 1,
       [&](double s, double c, double) { return lobanov(3.0, s * s) * lor(s, c); }},
      {"footprint", {0, 0, 0, 0, 0, 0, 20, 0, 0.8f}, 1,
       [&](double s, double c, double) {
         // Below 2theta 20 the factor falls as s / s0: about 0.50 at 10 and 0.85 at 17. From 20
         // upwards it is 1.
         const double s0 = std::sin(10 * deg);
         return lor(s, c) * (s <= s0 ? s / s0 : 1.0) * (1 + 0.8 * k2(s));
       }},
  };
  tp::RMUA(1, 1) = 0.1f;
  tp::RMUA(2, 1) = 0.2f;
  for (const auto& r : table) {
    apply(r.g, 1);
    // The angles are chosen for the special cases: 10 is the detector angle of the flat plate, 10
    // and 17 lie below the footprint limit, 90 removes cos^2(2theta), and 150 is the 0/0 of the
    // incidence-angle geometry.
    for (double tth : {10.0, 17.0, 30.0, 90.0, 150.0}) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(tth));
      const double s = std::sin(tth / 2 * deg), c = std::cos(tth / 2 * deg);
      const double e = r.f(s, c, tth);
      // The relative part allows for single precision; the absolute part is needed where the
      // expected factor is 0.
      EXPECT_NEAR(lp_at(r.iph, tth), e, 2e-5 * std::fabs(e) + 1e-7);
    }
  }
}

TEST_F(Factors, LimitsOfTheFormulasInsteadOfDivisionsByZero) {
  // Detector angle equal to 2theta: the factor tends to 0.
  apply({0, 1, 0, 0, 0, 30, 0, 0, 0.8f}, 1);
  EXPECT_EQ(lp_at(1, 30.0), 0.0f);
  // Transmission at 2theta = 180 (cos(theta) = 0).
  apply({0, 2, 0, 0, 0.5f, 0, 0, 0.3f, 0.8f}, 1);
  float f = -1;
  // The sine and cosine are passed directly, because the cosine of 90 degrees computed from pi is
  // not exactly 0. The start value -1 shows whether the output was written.
  rm::lpabs(1, 1, 1.0f, 1.0f, 0.0f, 180.0f, f);
  EXPECT_EQ(f, 0.0f);
  // Incidence-angle geometry as 2theta tends to 0: muR/sin(psd) exp(-muR/sin(psd)).
  apply({1, 4, 0, 0, 0.4f, 15, 0, 0, 0.8f}, 1);
  const float x = 1.0e-7f, s = std::sin(x / 2 * static_cast<float>(deg));
  rm::lpabs(1, 1, s * s, s, 1.0f, x, f);
  const double sp = std::sin(15 * deg);
  EXPECT_TRUE(std::isfinite(f));
  // Multiplying by 2 s^2 takes the Lorentz factor out again, the cosine having been passed as 1.
  // What remains is the absorption, about 1.545 * exp(-1.545) = 0.33.
  EXPECT_NEAR(f * 2 * s * s, 0.4 / sp * std::exp(-0.4 / sp), 1e-4);
  // Stacked layers: a top layer of zero attenuation keeps only what lies above.
  apply({0, 5, 0, 0, 0, 0, 0, 0, 0.8f}, 1);
  tp::RMUA(1, 1) = 0.0f;
  const double s30 = std::sin(15 * deg), c30 = std::cos(15 * deg);
  EXPECT_NEAR(lp_at(1, 30.0), 1 / (2 * s30 * s30 * c30), 1e-3);
}

TEST_F(Factors, TimeOfFlightEnergyAndCorrectionTable) {
  float f = 0;
  // Energy: d^2 whatever the geometry.
  tp::IXUNIT(1) = 2;
  // A transmission geometry with muR 1 is set on purpose: neither may change the result. The third
  // argument is d here, not sin^2(theta), so 1.5 gives 2.25.
  tp::ILOR(1) = 2;
  tp::RMUT(1) = 1.0f;
  rm::lpabs(1, 1, 1.5f, 0.3f, 0.9f, 20.0f, f);
  EXPECT_FLOAT_EQ(f, 2.25f);
  // Time of flight: d^4 sin(theta_bank), times a table of points.
  tp::IXUNIT(1) = 1;
  // This item holds twice the sine of the bank's theta, so the factor takes half of it: 2^4 *
  // 0.7071, about 11.31.
  tp::GLB(9, 1) = 2.0f * std::sin(static_cast<float>(45 * deg));
  rm::lpabs(1, 1, 2.0f, 0, 0, 5000.0f, f);
  EXPECT_NEAR(f, 16 * std::sin(45 * deg), 1e-5);
  tp::ICORR(1) = 1;
  tp::NPCORR(1) = 3;
  const float xs[] = {1000, 4000, 6000}, ys[] = {1.0f, 1.3f, 2.3f};
  for (int i = 0; i < 3; ++i) {
    tp::CORRP(i + 1, 1) = xs[i];
    tp::CORRV(i + 1, 1) = ys[i];
  }
  // 5000 lies midway between the points at 4000 and 6000, so the table gives (1.3 + 2.3) / 2 =
  // 1.8.
  rm::lpabs(1, 1, 2.0f, 0, 0, 5000.0f, f);
  EXPECT_NEAR(f, 16 * std::sin(45 * deg) * 1.8, 1e-4);
  struct {
    // Outside the table the end segments are continued in a straight line: at 0 the value is 1 -
    // 1000 * 0.3 / 3000 = 0.9, at 7000 it is 2.3 + 1000 * 1.0 / 2000 = 2.8.
    float x, expected;
  } points[] = {{1000, 1.0f}, {2500, 1.15f}, {4000, 1.3f}, {5500, 2.05f}, {0, 0.9f}, {7000, 2.8f}};
  for (const auto& p : points) {
    rm::corr_int(1, p.x, f);
    EXPECT_NEAR(f, p.expected, 1e-5) << p.x;
  }
  // A polynomial table (kind 1 of a Cor 2 file).
  tp::ICORR(1) = 2;
  // The values are now coefficients and the number of points is their count: 1 + 0.5 * 3 = 2.5.
  tp::ITYCORR(1) = 1;
  tp::NPCORR(1) = 2;
  tp::CORRV(1, 1) = 1.0f;
  tp::CORRV(2, 1) = 0.5f;
  rm::corr_int(1, 3.0f, f);
  EXPECT_FLOAT_EQ(f, 2.5f);
  // Without a table nothing multiplies the factor, whatever the table kind.
  tp::IXUNIT(1) = 0;
  tp::ICORR(1) = 0;
  tp::ITYCORR(1) = 1;
  apply({1, -1, 0, 0, 0, 0, 0, 0, 0.8f}, 1);
  EXPECT_FLOAT_EQ(lp_at(1, 40.0), 1.0f);
}

TEST(ExtinctionKernels, AngularFunctionsAndFactor) {
  namespace ex = engine::extinction_correction;
  EXPECT_FLOAT_EQ(ex::bl_theta(0.0f), 0.0f);
  // Exactly 0 is a case of its own that returns 0, while a tiny positive argument already gives
  // about 0.0375.
  EXPECT_NEAR(ex::bl_theta(1.0e-7f), 0.0375f, 1e-6);
  EXPECT_FLOAT_EQ(ex::ag_theta(1.0f), 1.3f);
  EXPECT_FLOAT_EQ(ex::al_theta(1.0f), 0.31f);
  EXPECT_FLOAT_EQ(ex::bg_theta(1.0f), -0.005f);
  EXPECT_FLOAT_EQ(ex::ag_theta(-1.0f), 0.34f);
  const float p[4] = {1.2f, 0.8f, 0.3f, 0.0f};
  float y = 0, dr = -1, dg = -1;
  // Without a structure factor there is no extinction: y is 1 and both derivatives are 0. They
  // start at -1 so that an output left unwritten fails.
  ex::becker_coppens(0.0f, p, 0.5f, 0.7f, 1, y, &dr, &dg);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_FLOAT_EQ(dr, 0.0f);
  EXPECT_FLOAT_EQ(dg, 0.0f);
  // With P(4) = 0: y = 1/sqrt(1 + 2x + P(3) x^2); derivatives against
  // central differences, for both mosaic models.
  for (int model : {1, 2}) {
    SCOPED_TRACE(model);
    const double F = 40, r = 0.5, g = 0.7;
    // Here a = 1.5 * 0.5 / 0.8 = 0.9375. Model 1 then has w about 0.726 and x about 21.8, model 2
    // w about 0.528 and x about 15.8, so the two models are clearly told apart.
    const double a = 1.5 * r / p[1];
    const double w = model == 1 ? 1 / std::sqrt(1 + a * a / (2 * g * g)) : 1 / (1 + a / (1.5 * g));
    const double x = 2.0 / 3 * F * p[0] * a * w;
    ex::becker_coppens(40.0f, p, 0.5f, 0.7f, model, y, &dr, &dg);
    EXPECT_NEAR(y, 1 / std::sqrt(1 + 2 * x + p[2] * x * x), 1e-6);
    float yp = 0, ym = 0;
    const float h = 1e-3f;
    // The shifted calls pass no derivative outputs, so dr and dg keep the analytic values of the
    // centre point until both are compared.
    ex::becker_coppens(40.0f, p, 0.5f + h, 0.7f, model, yp);
    ex::becker_coppens(40.0f, p, 0.5f - h, 0.7f, model, ym);
    EXPECT_NEAR(dr, (yp - ym) / (2 * h), 2e-3 * std::fabs(dr) + 1e-4);
    ex::becker_coppens(40.0f, p, 0.5f, 0.7f + h, model, yp);
    ex::becker_coppens(40.0f, p, 0.5f, 0.7f - h, model, ym);
    EXPECT_NEAR(dg, (yp - ym) / (2 * h), 2e-3 * std::fabs(dg) + 1e-4);
  }
  const float u[3] = {0, 0, 1}, m[3][3] = {};
  EXPECT_FLOAT_EQ(ex::get_tbar(u, m), 2.0f);
}

// The cylinder factors against the transmission of a cylinder integrated
// over its cross-section (scripts/gen_cylinder_transmission.py): the
// Lobanov-Alte da Veiga forms within 1 % from muR 0.1 to 10 and 2theta 10 to
// 160 degrees, 1.5 % at 175 degrees; the Hewat form, a low-muR expansion,
// within 0.5 % up to muR 0.7. The constant-wavelength factor of a neutron
// pattern divided by its Lorentz factor is the transmission.
TEST_F(Factors, CylinderTransmissionAgainstIntegrationOverTheSection) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/absorption/cylinder_transmission.txt");
  ASSERT_TRUE(in.is_open());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double tth = 0, mur = 0, want = 0;
    ASSERT_TRUE(fields >> tth >> mur >> want) << line;
    ++rows;
    const double s = std::sin(tth / 2 * deg), c = std::cos(tth / 2 * deg), lor = 1.0 / (2 * s * s * c);
    struct {
      int iabscor;
      bool applies;
      double tol;
    } const models[] = {{4, true, tth > 160.0 ? 0.015 : 0.01}, {2, mur <= 0.7, 0.005}};
    for (const auto& m : models) {
      if (!m.applies) continue;
      SCOPED_TRACE("model " + std::to_string(m.iabscor) + ": " + line);
      geometry g;
      g.job = 1;
      g.iabscor = m.iabscor;
      g.mur = static_cast<float>(mur);
      apply(g, 1);
      EXPECT_NEAR(lp_at(1, tth) / lor, want, m.tol * want);
    }
  }
  // A file holding only comments would run no comparison at all and pass without this check.
  EXPECT_GT(rows, 0);
}

TEST(TofAbsorption, CoefficientsOfABank) {
  namespace ta = engine::tof_absorption;
  // The coefficients are kept in the namespace and read by the absorption functions, so this call
  // must come before them. Its argument is sin(theta), squared inside. At 0 only the constant
  // terms stay: B = 0.013869 + 0.337894 and n = 1.163198 + 1.933433.
  ta::set_coeff(0.0f);
  EXPECT_FLOAT_EQ(ta::c1, 1.7133f);
  EXPECT_FLOAT_EQ(ta::c2, -0.0927f);
  EXPECT_NEAR(ta::a2, -0.04582f, 1e-5);
  EXPECT_NEAR(ta::B, 0.351763f, 1e-6);
  EXPECT_NEAR(ta::n, 3.096631f, 1e-6);
  EXPECT_NEAR(ta::h, 0.00001775f, 1e-9);
  // The factors of the module agree with the constant-wavelength cylinder.
  const float s = 0.6f;
  ta::set_coeff(s);
  // The values of muR lie on both sides of the change of form at 3, and on it.
  for (float m : {0.2f, 1.5f, 3.0f, 5.0f}) EXPECT_NEAR(ta::absorption_cyl(m), lobanov(m, s * s), 2e-5 * lobanov(m, s * s)) << m;
  EXPECT_NEAR(ta::absorption_exp(0.7f), std::exp(-(1.7133 - 0.0368 * 0.36) * 0.7 + (0.0927 + 0.375 * 0.36) * 0.49),
              1e-6);
}

}  // namespace
