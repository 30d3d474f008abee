// Intensity corrections of a reflection at a table of angles: preferred
// orientation of every model against the angle between the scattering vector
// and the axis formed from Cartesian vectors, microabsorption, the overall
// temperature factor and the component weight, their derivatives against
// central differences, the model stops, and the time-of-flight absorption and
// powder-cluster factors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/fstrfac_corr.h"
#include "engine/tof_absorption.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;

namespace {

// A tetragonal P 4/m m m phase, a = 4, c = 6 A, in pattern 1, refined items
// numbered 1.. as set by the tests.
class Corrections : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_par_ = tp::PAR, saved_lpar_ = tp::LPAR, saved_apar_ = tp::APAR, saved_pref_ = tp::PREF;
    saved_glb_ = tp::GLB, saved_lglb_ = tp::LGLB, saved_aglb_ = tp::AGLB, saved_ratio_ = tp::RATIO;
    saved_int_ = {tp::NORI(1), tp::JOBTYP(1), tp::ILOR(1), tp::IGLMORE(1), tp::IABSCOR(1), tp::Naxes(1, 1),
                  tp::NOrstp(1, 1), tp::ICRYG};
    saved_group_ = tp::Spgr(1);
    crystlib::crystallographic_symmetry::set_spacegroup("P 4/m m m", tp::Spgr(1));
    for (int i = 0; i < 9; ++i) M[i] = 0.0f;
    M[0] = 1.0f / 16, M[4] = 1.0f / 16, M[8] = 1.0f / 36;
    for (int k = 1; k <= tp::MPAR; ++k) tp::PAR(1, k, 1) = 0, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 1;
    for (int k = 1; k <= tp::NGL; ++k) tp::GLB(k, 1) = 0, tp::LGLB(k, 1) = 0, tp::AGLB(k, 1) = 1;
    tp::RATIO(1, 1) = 1.0f, tp::RATIO(2, 1) = 0.5f;
    tp::NORI(1) = 0, tp::JOBTYP(1) = 1, tp::ILOR(1) = 0, tp::IGLMORE(1) = 0, tp::IABSCOR(1) = 0;
    axis(1, 0, 0, 1);
    tp::MAXS = 0;
    // A refinement job, as the initial values leave it (a control-file test
    // may leave a calculation-only job).
    tp::ICRYG = 0;
  }
  void TearDown() override {
    tp::PAR = saved_par_, tp::LPAR = saved_lpar_, tp::APAR = saved_apar_, tp::PREF = saved_pref_;
    tp::GLB = saved_glb_, tp::LGLB = saved_lglb_, tp::AGLB = saved_aglb_, tp::RATIO = saved_ratio_;
    tp::NORI(1) = saved_int_[0], tp::JOBTYP(1) = saved_int_[1], tp::ILOR(1) = saved_int_[2];
    tp::IGLMORE(1) = saved_int_[3], tp::IABSCOR(1) = saved_int_[4], tp::Naxes(1, 1) = saved_int_[5];
    tp::NOrstp(1, 1) = saved_int_[6], tp::ICRYG = saved_int_[7];
    tp::Spgr(1) = saved_group_;
  }
  void axis(int n, float p1, float p2, float p3) {
    tp::PREF(1, 1, n, 1) = p1, tp::PREF(1, 2, n, 1) = p2, tp::PREF(1, 3, n, 1) = p3;
    tp::PREF(1, 4, n, 1) = p1 * p1 * M[0] + p2 * p2 * M[4] + p3 * p3 * M[8];
  }
  float Q(const float h[3]) const { return h[0] * h[0] * M[0] + h[1] * h[1] * M[4] + h[2] * h[2] * M[8]; }
  // Angle between the reciprocal vectors h and p, from Cartesian components.
  static double angle(const float h[3], const float p[3]) {
    const double a[3] = {h[0] / 4.0, h[1] / 4.0, h[2] / 6.0}, b[3] = {p[0] / 4.0, p[1] / 4.0, p[2] / 6.0};
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return std::acos(std::clamp(d / (na * nb), -1.0, 1.0));
  }
  float corr(const float h[3], float v, int comp = 1, int deriv = 0) {
    float I = 1.0f;
    const float q = Q(h);
    rm::corrections(1, comp, 3, 1, q, q / 4, h, M, v, I, deriv);
    EXPECT_FLOAT_EQ(tp::CORR(3, 1), I);
    return I;
  }
  rm::qform M;
  strfac_test::model_guard guard_;
  tp::rarray<3> saved_par_, saved_apar_;
  tp::iarray<3> saved_lpar_;
  tp::rarray<4> saved_pref_;
  tp::rarray<2> saved_glb_, saved_aglb_, saved_ratio_;
  tp::iarray<2> saved_lglb_;
  std::vector<int> saved_int_;
  crystlib::crystallographic_symmetry::group_symmetry_type saved_group_;
};

const float hkl_table[][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {2, 1, 3}, {3, 0, 1}, {1, 2, 0}};

// Exponential model: P = G2 + (1 - G2) exp(G1 alpha^2), alpha the angle to
// the axis; perpendicular reflections take alpha = pi/2.
TEST_F(Corrections, ExponentialModelAtATableOfAngles) {
  tp::PAR(1, rm::item_Pref1, 1) = -0.3f, tp::PAR(1, rm::item_Pref2, 1) = 0.2f;
  const float p[3] = {0, 0, 1};
  for (const auto& h : hkl_table) {
    const double a = angle(h, p);
    EXPECT_NEAR(corr(h, 0.2f), 0.2 + 0.8 * std::exp(-0.3 * a * a), 2e-6) << h[0] << h[1] << h[2];
  }
  // Both parameters zero and fixed: no preferred orientation.
  tp::PAR(1, rm::item_Pref1, 1) = tp::PAR(1, rm::item_Pref2, 1) = 0.0f;
  for (int nor : {0, 1})
    for (const auto& h : hkl_table) {
      tp::NORI(1) = nor;
      EXPECT_FLOAT_EQ(corr(h, 0.2f), 1.0f);
    }
}

// March-Dollase: the mean over the 16 operators of P 4/m m m of
// (G1^2 cos^2 + sin^2/G1)^(-3/2); G1 = 1 gives 1; several axes with the
// last fraction completing the others; the azimuthal form with r = 1 gives 1.
TEST_F(Corrections, MarchDollaseModelsAtATableOfAngles) {
  const auto& g = tp::Spgr(1);
  ASSERT_EQ(g.Centred == 1 ? g.NumOps : 2 * g.NumOps, 16);
  auto march_mean = [&](const float h[3], const float p[3], double G1) {
    double s = 0;
    for (int k = 1; k <= 16; ++k) {
      const auto& R = g.SymOp(k).Rot;
      float hp[3];
      for (int j = 1; j <= 3; ++j) hp[j - 1] = h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j);
      const double c = std::cos(angle(hp, p));
      s += std::pow(G1 * G1 * c * c + (1 - c * c) / G1, -1.5);
    }
    return s / 16;
  };
  const float p1[3] = {0, 0, 1}, p2[3] = {1, 1, 0};
  tp::NORI(1) = 1;
  tp::PAR(1, rm::item_Pref1, 1) = 0.8f, tp::PAR(1, rm::item_Pref2, 1) = 0.1f;
  for (const auto& h : hkl_table) EXPECT_NEAR(corr(h, 0.2f), 0.1 + 0.9 * march_mean(h, p1, 0.8), 1e-5);
  tp::PAR(1, rm::item_Pref1, 1) = 1.0f;
  for (const auto& h : hkl_table) EXPECT_NEAR(corr(h, 0.2f), 1.0, 1e-6);
  // Two axes: f1 = 0.3 stored, f2 = 0.7 whatever is stored.
  tp::NORI(1) = 2;
  tp::Naxes(1, 1) = 2;
  axis(2, 1, 1, 0);
  tp::PAR(1, rm::item_MDr1, 1) = 0.7f, tp::PAR(1, rm::item_MDr1 + 1, 1) = 0.3f;
  tp::PAR(1, rm::item_MDr1 + 2, 1) = 1.3f, tp::PAR(1, rm::item_MDr1 + 3, 1) = 5.0f;
  for (const auto& h : hkl_table)
    EXPECT_NEAR(corr(h, 0.2f), 0.3 * march_mean(h, p1, 0.7) + 0.7 * march_mean(h, p2, 1.3), 1e-5);
  // One axis: its fraction is 1.
  tp::Naxes(1, 1) = 1;
  for (const auto& h : hkl_table) EXPECT_NEAR(corr(h, 0.2f), march_mean(h, p1, 0.7), 1e-5);
  tp::NORI(1) = 3;
  tp::NOrstp(1, 1) = 20;
  tp::PAR(1, rm::item_MDr1, 1) = 1.0f;
  for (const auto& h : hkl_table) EXPECT_NEAR(corr(h, 0.3f), 1.0, 1e-6);
}

// Microabsorption of X-ray data at a table of angles; none for neutrons;
// the overall temperature factor and the weight of the second component.
TEST_F(Corrections, MicroabsorptionTemperatureAndComponentWeight) {
  tp::GLB(10, 1) = 0.05f, tp::GLB(11, 1) = 0.3f, tp::GLB(12, 1) = 0.2f;
  tp::IGLMORE(1) = 1;
  const float h[3] = {1, 1, 1};
  for (float tth : {20.0f, 45.0f, 90.0f, 130.0f, 160.0f}) {
    const double st = std::sin(tth * M_PI / 360.0);
    const double x = 0.2 / st;
    for (int job : {0, 2}) {
      tp::JOBTYP(1) = job;
      EXPECT_NEAR(corr(h, float(st * st)), 1 - 0.05 - 0.3 * x * (1 - x), 2e-6) << tth;
    }
    tp::JOBTYP(1) = 1;
    EXPECT_FLOAT_EQ(corr(h, float(st * st)), 1.0f);
    tp::JOBTYP(1) = 0;
    tp::ILOR(1) = 1;  // another geometry: no microabsorption
    EXPECT_FLOAT_EQ(corr(h, float(st * st)), 1.0f);
    tp::ILOR(1) = 0;
  }
  tp::JOBTYP(1) = 1;
  tp::PAR(1, rm::item_Bov, 1) = 0.7f;
  const float q = Q(h);
  EXPECT_NEAR(corr(h, 0.1f), std::exp(-2 * 0.7 * q / 4), 1e-6);
  EXPECT_NEAR(corr(h, 0.1f, 2), 0.5 * std::exp(-2 * 0.7 * q / 4), 1e-6);
}

// Derivatives of every correction parameter against central differences,
// and the derivative vector scaled by the factor.
TEST_F(Corrections, DerivativesAgreeWithCentralDifferences) {
  tp::JOBTYP(1) = 0, tp::IGLMORE(1) = 3;
  tp::GLB(10, 1) = 0.05f, tp::GLB(11, 1) = 0.3f, tp::GLB(12, 1) = 0.2f;
  tp::PAR(1, rm::item_Bov, 1) = 0.4f;
  struct item {
    float* value;
    int* number;
  };
  for (int nor : {0, 1, 2, 3}) {
    tp::NORI(1) = nor;
    tp::Naxes(1, 1) = 2, tp::NOrstp(1, 1) = 12;
    axis(2, 1, 0, 1);
    tp::PAR(1, rm::item_Pref1, 1) = nor == 0 ? -0.4f : 0.8f, tp::PAR(1, rm::item_Pref2, 1) = 0.15f;
    tp::PAR(1, rm::item_MDr1, 1) = 0.8f, tp::PAR(1, rm::item_MDr1 + 1, 1) = 0.4f;
    tp::PAR(1, rm::item_MDr1 + 2, 1) = 1.2f;
    std::vector<item> items = {{&tp::PAR(1, rm::item_Bov, 1), &tp::LPAR(1, rm::item_Bov, 1)},
                               {&tp::GLB(10, 1), &tp::LGLB(10, 1)},
                               {&tp::GLB(11, 1), &tp::LGLB(11, 1)},
                               {&tp::GLB(12, 1), &tp::LGLB(12, 1)}};
    if (nor <= 1) {
      items.push_back({&tp::PAR(1, rm::item_Pref1, 1), &tp::LPAR(1, rm::item_Pref1, 1)});
      items.push_back({&tp::PAR(1, rm::item_Pref2, 1), &tp::LPAR(1, rm::item_Pref2, 1)});
    } else {
      for (int k : {0, 1, 2})
        items.push_back({&tp::PAR(1, rm::item_MDr1 + k, 1), &tp::LPAR(1, rm::item_MDr1 + k, 1)});
    }
    for (size_t k = 0; k < items.size(); ++k) *items[k].number = static_cast<int>(k) + 1;
    tp::MAXS = static_cast<int>(items.size()) + 1;  // the last one stands for a structure parameter
    for (const auto& h : hkl_table) {
      for (int n = 1; n <= tp::MAXS; ++n) tp::DERIV(n) = 0.0f;
      tp::DERIV(tp::MAXS) = 2.0f;
      const float K = corr(h, 0.3f, 1, 1);
      EXPECT_FLOAT_EQ(tp::DERIV(tp::MAXS), 2.0f * K);
      for (size_t k = 0; k < items.size(); ++k) {
        const float keep = *items[k].value, d = 1e-3f;
        const int maxs = tp::MAXS;
        tp::MAXS = 0;
        *items[k].value = keep + d;
        const double up = corr(h, 0.3f);
        *items[k].value = keep - d;
        const double dn = corr(h, 0.3f);
        *items[k].value = keep;
        tp::MAXS = maxs;
        EXPECT_NEAR(tp::DERIV(static_cast<int>(k) + 1), (up - dn) / (2 * d), 2e-3 * std::fabs((up - dn) / (2 * d)) + 2e-4)
            << "model " << nor << " item " << k << " h " << h[0] << h[1] << h[2];
      }
      for (size_t k = 0; k < items.size(); ++k) *items[k].number = static_cast<int>(k) + 1;
    }
    for (const auto& it : items) *it.number = 0;
  }
}

// Unknown models stop the run; a zero March ratio off the axis takes the
// limit 0 of its term.
TEST_F(Corrections, ModelStopsAndZeroRatio) {
  const float h[3] = {1, 0, 1};
  tp::NORI(1) = 4;
  try {
    corr(h, 0.2f);
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Illegal value of NORI  ");
  }
  tp::NORI(1) = 1;
  tp::PAR(1, rm::item_Pref1, 1) = 0.0f, tp::PAR(1, rm::item_Pref2, 1) = 0.25f;
  tp::LPAR(1, rm::item_Pref1, 1) = 1;
  EXPECT_FLOAT_EQ(corr(h, 0.2f), 0.25f);
}

// Time-of-flight absorption, energy-dispersive models and the powder-cluster
// factor.
TEST_F(Corrections, TimeOfFlightEnergyDispersiveAndClusterFactors) {
  const float h[3] = {1, 1, 0};
  const float q = Q(h);
  tp::GLB(9, 1) = 2.0f * std::sin(45.0f * float(M_PI) / 180.0f);
  tp::REFS(3, 4, 1) = 2.5f;
  const float lh = 2.5f * tp::GLB(9, 1);
  tp::IABSCOR(1) = 1;
  tp::MAXS = 3;
  tp::LPAR(1, rm::item_TOF_Abs1, 1) = 1, tp::LPAR(1, rm::item_TOF_Abs2, 1) = 2;
  for (int n = 1; n <= 3; ++n) tp::DERIV(n) = 0;
  float I = 1.0f;
  rm::correctof(1, 3, 1, q, q / 4, h, M, I, 1);
  EXPECT_FLOAT_EQ(I, 1.0f);
  EXPECT_NEAR(tp::DERIV(1), -lh, 1e-5);
  EXPECT_NEAR(tp::DERIV(2), -1.0, 1e-6);
  tp::IABSCOR(1) = 3;
  tp::PAR(1, rm::item_TOF_Abs1, 1) = 1.0f / lh;
  I = 1.0f;
  rm::correctof(1, 3, 1, q, q / 4, h, M, I, 0);
  EXPECT_NEAR(I, std::exp(-1.0), 1e-6);
  tp::IABSCOR(1) = 1;
  for (float a1 : {0.01f, 0.2f, 1.5f}) {  // the closed form against its series switch
    tp::PAR(1, rm::item_TOF_Abs1, 1) = a1;
    const double y = a1 * lh;
    I = 1.0f;
    rm::correctof(1, 3, 1, q, q / 4, h, M, I, 0);
    EXPECT_NEAR(I, y > 0.001 ? (1 - std::exp(-2 * y)) / (2 * y) : 1 - y + 2 * y * y / 3, 1e-6);
  }
  tp::NORI(1) = 3;
  tp::PAR(1, rm::item_Pref1, 1) = 0.5f;
  EXPECT_THROW(rm::correctof(1, 3, 1, q, q / 4, h, M, I, 0), crystlib::program_stop);
  // Energy dispersive: model 2 without preferred orientation runs without
  // derivatives and stops with them.
  tp::NORI(1) = 2;
  tp::PAR(1, rm::item_Pref1, 1) = 0.0f;
  tp::LPAR(1, rm::item_TOF_Abs1, 1) = tp::LPAR(1, rm::item_TOF_Abs2, 1) = 0;
  I = 1.0f;
  tp::MAXS = 0;
  rm::correct_en(1, 3, 1, q, q / 4, h, M, I, 1);
  EXPECT_FLOAT_EQ(I, 1.0f);
  tp::MAXS = 3;
  try {
    rm::correct_en(1, 3, 1, q, q / 4, h, M, I, 1);
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " P.Orient. Model not available ");
  }
  // Powder cluster: no absorption, polarisation constant 0, cos^2(2theta_m) = 1.
  for (float tth : {15.0f, 40.0f, 90.0f, 140.0f}) {
    const double th = tth * M_PI / 360.0, s2t = std::sin(th) * std::sin(th);
    float lp = 0;
    rm::loren(0, 1.0f, 0.0f, 0.0f, float(s2t), float(std::cos(th)), lp);
    const double c2 = std::cos(2 * th) * std::cos(2 * th);
    EXPECT_NEAR(lp, (1 + c2) / (2 * s2t * std::cos(th)), 1e-5 * lp) << tth;
    rm::loren(-1, 1.0f, 0.0f, 0.0f, float(s2t), float(std::cos(th)), lp);
    EXPECT_NEAR(lp, 1 / (2 * s2t * std::cos(th)), 1e-5 * lp);
  }
}

}  // namespace

namespace {

// Integrated data: the cluster factor whatever the model, h = 0 0 0, the
// isotropic and anisotropic Shelx-like extinction and the warning of a
// reflection beyond the sphere.
TEST_F(Corrections, IntegratedIntensities) {
  const auto saved = std::make_tuple(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1));
  tp::JTYP(1, 1) = 1;
  tp::EFF_MOM(1) = 0;
  const float h[3] = {1, 2, 3}, q = Q(h), lam = 1.2f;
  tp::FF(3, 1) = 400.0f;
  tp::REFS(3, 1, 1) = 7.5f;
  tp::IPOW(1) = 2;
  tp::IEXTINC(1) = 1;
  rm::correct_int(1, 3, 1, h, q / 4, lam);
  EXPECT_EQ(tp::CORR(3, 1), 7.5f);
  tp::IPOW(1) = 0;
  const float zero[3] = {0, 0, 0};
  rm::correct_int(1, 3, 1, zero, 0.0f, lam);
  EXPECT_EQ(tp::CORR(3, 1), 1.0f);
  // Isotropic: 1/sqrt(1 + x Ext1), x = 0.001 lambda^3 F^2 / sin 2theta.
  tp::PAR(1, 13, 1) = 0.05f;
  tp::LPAR(1, 13, 1) = 1;
  tp::MAXS = 1;
  tp::DERIV(1) = 99.0f;
  rm::correct_int(1, 3, 1, h, q / 4, lam);
  const double sth = lam * std::sqrt(q / 4.0), s2t = std::sin(2 * std::asin(sth));
  const double x = 0.001 * lam * lam * lam * 400 / s2t, y = 1 + x * 0.05;
  EXPECT_NEAR(tp::CORR(3, 1), 1 / std::sqrt(y), 1e-6);
  EXPECT_NEAR(tp::DERIV(1), 400 * std::sqrt(y) * (-0.5 * std::pow(y, -1.5) * x), 1e-3);  // assigned
  tp::PAR(1, 13, 1) = -1.0f;
  rm::correct_int(1, 3, 1, h, q / 4, lam);
  EXPECT_FLOAT_EQ(tp::PAR(1, 13, 1), 1.0e-5f);
  // Anisotropic against the isotropic one with Ext1..Ext3 equal and no cross
  // terms: q = |h|^2 e.
  tp::IEXTINC(1) = 4;
  for (int i = 13; i <= 18; ++i) tp::PAR(1, i, 1) = i <= 15 ? 0.02f : 0.0f;
  rm::correct_int(1, 3, 1, h, q / 4, lam);
  const double xa = 1e-6 * lam * lam * lam * 400 / s2t * 0.25 / (q / 4);
  EXPECT_NEAR(tp::CORR(3, 1), 1 / std::sqrt(1 + xa * 14 * 0.02), 1e-6);
  // Beyond the sphere: warning, no extinction.
  tp::IEXTINC(1) = 1;
  rm::corr_warned(1) = false;
  rm::correct_int(1, 3, 1, h, 4.0f, lam);
  EXPECT_TRUE(rm::corr_warning);
  EXPECT_EQ(tp::CORR(3, 1), 1.0f);
  EXPECT_EQ(rm::corr_warning_mess.rfind(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     1.00", 0), 0u)
      << rm::corr_warning_mess;
  rm::corr_warned(1) = false;
  std::tie(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1)) = saved;
}

}  // namespace

namespace {

// Time-of-flight extinction: none for e = 0; the asymptotic Laue form from
// x = 1; the relative derivative against central differences on both sides.
TEST(TofExtinction, ValuesAndRelativeDerivative) {
  float E = 0, ge = 0;
  rm::tof_extinction(0.0f, 1.5f, 300.0f, 1e4f, 0.5f, E, ge);
  EXPECT_EQ(E, 1.0f);
  EXPECT_EQ(ge, 0.0f);
  const float lh = 1.5f, V = 300.0f, F2 = 1e4f;
  const double w = (lh / V) * (lh / V) * F2;  // x = w e
  for (double x : {0.05, 0.5, 0.95, 1.0, 1.5, 6.0, 40.0})
    for (float s2b : {0.0f, 0.3f, 1.0f}) {
      const float e = float(x / w);
      rm::tof_extinction(e, lh, V, F2, s2b, E, ge);
      const double EB = 1 / std::sqrt(1 + x);
      if (s2b == 1.0f) {
        EXPECT_NEAR(E, EB, 1e-6);
      }
      if (x >= 1 && s2b == 0.0f) {
        const double y = 1 / x, P = 1 - y * (0.125 + y * (0.0234375 + 0.0146484375 * y));
        EXPECT_NEAR(E, std::sqrt(2 / M_PI) * std::sqrt(y) * P, 1e-6) << x;
      }
      // The two Laue forms meet at x = 1 with a step: there the difference is
      // taken on the side of the asymptotic form.
      const float de = e * 1e-3f;
      float Eu, Ed, g;
      rm::tof_extinction(e + de, lh, V, F2, s2b, Eu, g);
      rm::tof_extinction(x == 1.0 ? e : e - de, lh, V, F2, s2b, Ed, g);
      const double num = (std::log(Eu) - std::log(Ed)) / (x == 1.0 ? de : 2 * de);
      EXPECT_NEAR(ge, num, 4e-3 * std::fabs(ge) + 1e-4) << x << " " << s2b;
    }
}

}  // namespace

namespace {

// Time-of-flight absorption of the cylinder forms of the bank: the value
// against the bank's coefficients, and the relative derivative against
// central differences in a1, on both sides of the switch at a1 lh = 3.
TEST_F(Corrections, TimeOfFlightCylinderAbsorption) {
  namespace ta = engine::tof_absorption;
  const auto saved = std::make_tuple(ta::a1, ta::a2, ta::a3, ta::a4, ta::p, ta::B, ta::n, ta::h, ta::c1, ta::c2);
  ta::set_coeff(std::sin(0.5f * 145.0f * float(M_PI) / 180.0f));
  const float h[3] = {1, 1, 0};
  const float q = Q(h);
  tp::GLB(9, 1) = 2.0f * std::sin(72.5f * float(M_PI) / 180.0f);
  tp::REFS(3, 4, 1) = 1.2f;
  const double lh = 1.2 * tp::GLB(9, 1);
  tp::MAXS = 1;
  tp::LPAR(1, rm::item_TOF_Abs1, 1) = 1;
  auto factor = [&](float a1, int deriv) {
    tp::PAR(1, rm::item_TOF_Abs1, 1) = a1;
    tp::DERIV(1) = 0.0f;
    float I = 1.0f;
    rm::correctof(1, 3, 1, q, q / 4, h, M, I, deriv);
    return double(I);
  };
  struct {
    int model;
    double y;  // a1 lh
  } cases[] = {{2, 0.05}, {2, 0.8}, {2, 2.5}, {4, 0.05}, {4, 1.2}, {4, 2.9}, {4, 3.5}, {4, 8.0}};
  for (const auto& c : cases) {
    tp::IABSCOR(1) = c.model;
    const float a1 = float(c.y / lh);
    const double y = double(a1) * lh;
    double want;
    if (c.model == 2)
      want = std::exp(-(ta::c1 * y + ta::c2 * y * y));
    else if (y < 3)
      want = std::exp(-(ta::a1 * y + ta::a2 * y * y + ta::a3 * y * y * y + ta::a4 * y * y * y * y));
    else
      want = ta::h + (ta::p - ta::h) / std::pow(1 + ta::B * (y - 3), double(ta::n));
    const double A = factor(a1, 1);
    EXPECT_NEAR(A, want, 2e-6 + 2e-5 * want) << c.model << " y " << c.y;
    const double g = tp::DERIV(1) / A;  // relative derivative times I
    const float d = a1 * 1e-3f;
    const double num = (std::log(factor(a1 + d, 0)) - std::log(factor(a1 - d, 0))) / (2.0 * d);
    EXPECT_NEAR(g, num, 2e-3 * std::fabs(num) + 1e-4) << c.model << " y " << c.y;
  }
  std::tie(ta::a1, ta::a2, ta::a3, ta::a4, ta::p, ta::B, ta::n, ta::h, ta::c1, ta::c2) = saved;
}

// Becker-Coppens extinction of integrated data: the factor of the Gaussian
// and Lorentzian models against the closed form, CORR DERIV against F^2 times
// central differences of the factor in Ext1 and Ext2, the time-of-flight
// angular divisor, and the warning of a reflection beyond the sphere given
// once per phase.
TEST_F(Corrections, BeckerCoppensExtinctionOfIntegratedData) {
  const auto saved = std::make_tuple(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1));
  tp::IPOW(1) = 0, tp::EFF_MOM(1) = 0;
  const float h[3] = {1, 2, 3}, q = Q(h), lam = 1.2f, F2 = 900.0f;
  tp::FF(3, 1) = F2;
  tp::REFS(3, 1, 1) = 0.04f, tp::REFS(3, 2, 1) = 0.9f, tp::REFS(3, 3, 1) = 0.01f, tp::REFS(3, 6, 1) = 0.0f;
  tp::MAXS = 2;
  tp::LPAR(1, 13, 1) = 1, tp::LPAR(1, 14, 1) = 2;
  const double s2 = q / 4.0, sth = lam * std::sqrt(s2), s2t = std::sin(2 * std::asin(sth));
  for (int jtyp : {1, -1})
    for (int model : {2, 3})
      for (float r : {0.3f, 2.0f}) {
        tp::JTYP(1, 1) = jtyp, tp::IEXTINC(1) = model;
        const float g = 0.7f;
        auto corr = [&](float rr, float gg) {
          tp::PAR(1, 13, 1) = rr, tp::PAR(1, 14, 1) = gg;
          tp::DERIV(1) = tp::DERIV(2) = 0.0f;
          rm::correct_int(1, 3, 1, h, float(s2), lam);
          return double(tp::CORR(3, 1));
        };
        const double E = corr(r, g);
        const double d1 = tp::DERIV(1), d2 = tp::DERIV(2);
        // The closed form.
        const double t2 = jtyp == -1 ? 1.0 / s2 : lam / s2t;
        const double a = 1.5 * r / t2;
        const double w = model == 2 ? 1 / std::sqrt(1 + a * a / (2.0 * g * g)) : 1 / (1 + a / (1.5 * g));
        const double x = 2.0 / 3.0 * F2 * 0.04 * a * w;
        const double want = 1 / std::sqrt(1 + 2 * x + 0.9 * x * x / (1 + 0.01 * x));
        EXPECT_NEAR(E, want, 1e-5) << jtyp << " " << model << " " << r;
        const float dr = r * 1e-2f, dg = g * 1e-2f;
        const double n1 = (corr(r + dr, g) - corr(r - dr, g)) / (2.0 * dr);
        const double n2 = (corr(r, g + dg) - corr(r, g - dg)) / (2.0 * dg);
        EXPECT_NEAR(E * d1, F2 * n1, 3e-3 * std::fabs(F2 * n1) + 1e-3) << jtyp << " " << model << " " << r;
        EXPECT_NEAR(E * d2, F2 * n2, 3e-3 * std::fabs(F2 * n2) + 1e-3) << jtyp << " " << model << " " << r;
      }
  // Fixed parameters: the factor alone, no extinction entries; the
  // derivatives of F^2 already in DERIV (5 for both) take one common factor.
  tp::JTYP(1, 1) = 1, tp::IEXTINC(1) = 2;
  tp::LPAR(1, 13, 1) = tp::LPAR(1, 14, 1) = 0;
  tp::DERIV(1) = tp::DERIV(2) = 5.0f;
  rm::correct_int(1, 3, 1, h, float(s2), lam);
  EXPECT_LT(tp::CORR(3, 1), 1.0f);
  EXPECT_EQ(tp::DERIV(1), tp::DERIV(2));
  EXPECT_LT(tp::DERIV(1), 5.0f);
  // Beyond the sphere: the first reflection of the phase warns, later ones
  // (of any model) do not; a new reading of the phase's file starts again.
  rm::corr_warned(1) = false;
  rm::correct_int(1, 3, 1, h, 4.0f, lam);
  EXPECT_TRUE(rm::corr_warning);
  EXPECT_EQ(tp::CORR(3, 1), 1.0f);
  rm::correct_int(1, 3, 1, h, float(s2), lam);
  EXPECT_FALSE(rm::corr_warning);
  tp::IEXTINC(1) = 1;
  rm::correct_int(1, 3, 1, h, 4.0f, lam);
  EXPECT_FALSE(rm::corr_warning);
  EXPECT_EQ(tp::CORR(3, 1), 1.0f);
  rm::corr_warned(1) = false;
  std::tie(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1)) = saved;
}

// The extinction factor y depends on F^2 itself: a structure parameter p
// whose dF^2/dp the structure factor left in DERIV must come out of the
// caller's CORR DERIV as d(F^2 y)/dp, for every model of integrated data.
TEST_F(Corrections, ExtinctionDerivativesFollowTheSquaredStructureFactor) {
  const auto saved = std::make_tuple(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1));
  const int cry = tp::ICRYG;
  tp::IPOW(1) = 0, tp::EFF_MOM(1) = 0, tp::JTYP(1, 1) = 1, tp::ICRYG = 1;
  const float h[3] = {1, 2, 3}, q = Q(h), lam = 1.2f;
  tp::REFS(3, 1, 1) = 0.04f, tp::REFS(3, 2, 1) = 0.9f, tp::REFS(3, 3, 1) = 0.01f, tp::REFS(3, 6, 1) = 0.0f;
  tp::MAXS = 1;
  for (int k = 13; k <= 19; ++k) tp::LPAR(1, k, 1) = 0;
  const struct {
    int model;
    float e1, e2;
  } cases[] = {{1, 0.05f, 0.0f}, {2, 0.3f, 0.7f}, {3, 2.0f, 0.7f}, {4, 5.0f, 1.0f}};
  for (const auto& c : cases)
    for (float F2 : {900.0f, 20000.0f}) {
      tp::IEXTINC(1) = c.model;
      for (int k = 13; k <= 18; ++k) tp::PAR(1, k, 1) = c.model == 4 ? (k <= 15 ? c.e1 : c.e2) : 0.0f;
      if (c.model != 4) tp::PAR(1, 13, 1) = c.e1, tp::PAR(1, 14, 1) = c.e2;
      auto intensity = [&](float f2) {
        tp::FF(3, 1) = f2;
        tp::DERIV(1) = 1.0f;  // dF^2/dp = 1
        rm::correct_int(1, 3, 1, h, q / 4, lam);
        return double(f2) * tp::CORR(3, 1);
      };
      const float d = 0.01f * F2;
      const double want = (intensity(F2 + d) - intensity(F2 - d)) / (2.0 * d);
      intensity(F2);
      ASSERT_LT(tp::CORR(3, 1), 0.99f) << c.model;  // extinction at work
      EXPECT_NEAR(double(tp::CORR(3, 1)) * tp::DERIV(1), want, 2e-3 * want) << c.model << " " << F2;
    }
  tp::ICRYG = cry;
  std::tie(tp::IPOW(1), tp::IEXTINC(1), tp::JTYP(1, 1), tp::EFF_MOM(1)) = saved;
}

// The cell refines after the axis length was stored (c longer by 1 %): a
// reflection along the axis keeps the cosine 1 (March-Dollase G1^-3), one
// across it the cosine 0 (G1^3/2).
TEST_F(Corrections, MarchDollaseAxisFollowsTheRefinedCell) {
  tp::NORI(1) = 1;
  tp::PAR(1, rm::item_Pref1, 1) = 0.8f, tp::PAR(1, rm::item_Pref2, 1) = 0.0f;
  M[8] = 1.0f / (6.06f * 6.06f);
  const float along[3] = {0, 0, 2}, across[3] = {1, 0, 0};
  EXPECT_NEAR(corr(along, 0.2f), std::pow(0.8, -3.0), 1e-5);
  EXPECT_NEAR(corr(across, 0.2f), std::pow(0.8, 1.5), 1e-5);
}

}  // namespace
