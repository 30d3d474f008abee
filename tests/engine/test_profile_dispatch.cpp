// Pseudo-Voigt helpers, the peak-shape dispatch by profile number, the
// Pearson VII coefficients and the contribution of a reflection at a point.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/peak_shapes.h"
#include "engine/prfx.h"
#include "engine/zvvoigt.h"

namespace tp = engine::tessival_params;
namespace pr = engine::prfx;
using namespace engine::pseudo_voigt_mod;
using namespace engine::fcal1;

namespace {

// Saves the parts of the model a test changes and puts them back afterwards.
class ProfileModel : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_memo_ = tp::memo;
    saved_npatt_ = tp::N_PATT;
    allocated_here_ = !tp::arrays_allocated || tp::N_PATT_allocated < 1;
    if (allocated_here_) {
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    }
    saved_par_ = tp::PAR;
    saved_glb_ = tp::GLB;
    saved_npro_ = tp::NPRO;
    saved_nprof_ = tp::NPROF;
    saved_rlim_ = tp::RLIM;
    saved_etm1_ = tp::ETM1;
    saved_etm2_ = tp::ETM2;
    saved_refs_ = tp::REFS;
    saved_txv_ = tp::TXV;
    saved_irefs_ = tp::IREFS;
    saved_r2_ = {tp::GAM, tp::HALFL, tp::SL_I, tp::DL_I, tp::CORR};
    saved_pvii_ = {tp::TF1, tp::TF2, tp::TF4, tp::TF6, tp::TF8, tp::TF9, tp::CC4};
    saved_num_ = {tp::NP8, tp::NUPR};
    saved_anpr_ = tp::ANPR;
    saved_x8_ = tp::X_8;
    saved_p8_ = tp::P_8;
    saved_tof_ = {tp::DTT2(1), tp::zero_i(1), tp::beta1_i(1)};
    pr::iph = 1;
  }
  void TearDown() override {
    tp::PAR = saved_par_;
    tp::GLB = saved_glb_;
    tp::NPRO = saved_npro_;
    tp::NPROF = saved_nprof_;
    tp::RLIM = saved_rlim_;
    tp::ETM1 = saved_etm1_;
    tp::ETM2 = saved_etm2_;
    tp::REFS = saved_refs_;
    tp::TXV = saved_txv_;
    tp::IREFS = saved_irefs_;
    tp::GAM = saved_r2_[0];
    tp::HALFL = saved_r2_[1];
    tp::SL_I = saved_r2_[2];
    tp::DL_I = saved_r2_[3];
    tp::CORR = saved_r2_[4];
    tp::TF1 = saved_pvii_[0];
    tp::TF2 = saved_pvii_[1];
    tp::TF4 = saved_pvii_[2];
    tp::TF6 = saved_pvii_[3];
    tp::TF8 = saved_pvii_[4];
    tp::TF9 = saved_pvii_[5];
    tp::CC4 = saved_pvii_[6];
    tp::NP8 = saved_num_[0];
    tp::NUPR = saved_num_[1];
    tp::ANPR = saved_anpr_;
    tp::X_8 = saved_x8_;
    tp::P_8 = saved_p8_;
    tp::DTT2(1) = saved_tof_[0];
    tp::zero_i(1) = saved_tof_[1];
    tp::beta1_i(1) = saved_tof_[2];
    crystlib::tof_profiles::lorentz_component_on = false;
    if (allocated_here_) tp::deallocate_all();
    tp::memo = saved_memo_;
    tp::N_PATT = saved_npatt_;
  }

  // Sets the current reflection of phase 1 in pattern 1 at offset delta, FWHM H.
  static void at(float delta, float H, float eta = 0.5f) {
    pr::iph = 1;
    pr::delta = delta;
    pr::tl1 = H;
    shape_eta(1, 1) = eta;
  }
  static float value(int npr, float delta, float H) {
    pr::delta = delta;
    pr::tl1 = H;
    return profil(1, npr, (delta / H) * (delta / H), 0.0f);
  }
  // Integral of a profile over delta by the trapezoidal rule.
  static double area(int npr, float H, double halfwidth, int n) {
    const double h = 2.0 * halfwidth / n;
    double s = 0.0;
    for (int i = 0; i <= n; ++i) {
      s += (i == 0 || i == n ? 0.5 : 1.0) * value(npr, static_cast<float>(-halfwidth + i * h), H);
    }
    return s * h;
  }

 private:
  long long saved_memo_ = 0;
  int saved_npatt_ = 0;
  bool allocated_here_ = false;
  tp::rarray<3> saved_par_, saved_refs_;
  tp::rarray<2> saved_glb_, saved_etm1_, saved_etm2_, saved_txv_, saved_p8_;
  tp::iarray<2> saved_npro_, saved_irefs_;
  tp::iarray<1> saved_nprof_;
  tp::rarray<1> saved_rlim_, saved_anpr_, saved_x8_;
  std::vector<tp::rarray<2>> saved_r2_, saved_pvii_;
  std::vector<int> saved_num_;
  std::vector<float> saved_tof_;
};

std::vector<std::vector<std::string>> fixture(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::vector<std::string> w;
    std::string x;
    while (is >> x) w.push_back(x);
    if (!w.empty()) rows.push_back(w);
  }
  return rows;
}

}  // namespace

// ------------------------------------------------------------ pseudo-Voigt helpers

TEST(TchWidths, TotalWidthAndMixingFraction) {
  struct Case {
    float hg, hl, h, q, eta;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.6346428f, 0.6117544f, 0.6825392f},
      {0.3f, 0.0f, 0.3f, 0.0f, 1.0E-6f},  // pure Gaussian: the floor, not 0
      {0.0f, 0.2f, 0.2f, 1.0f, 1.0f},     // pure Lorentzian
  };
  for (const Case& c : cases) {
    float h, eta, q, h2, eta2;
    tch(c.hg, c.hl, h, eta);
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_NEAR(eta, c.eta, 1.0E-6f);
    g_tch(0, c.hg, c.hl, h2, q, &eta2);
    EXPECT_EQ(h2, h);
    EXPECT_FLOAT_EQ(q, c.q);
    EXPECT_EQ(eta2, eta);
  }
  // Widths of zero or less never give a NaN, and eta stays in [1.0E-6, 1].
  for (float hg : {0.0f, -0.2f, 0.4f}) {
    for (float hl : {0.0f, -0.3f, 0.5f}) {
      float h, eta;
      tch(hg, hl, h, eta);
      EXPECT_FALSE(std::isnan(h)) << hg << " " << hl;
      EXPECT_GE(eta, 1.0E-6f);
      EXPECT_LE(eta, 1.0f);
    }
  }
}

TEST(TchWidths, DerivativesAgreeWithCentralDifferencesAndModesStoreOnlyWhatIsAsked) {
  for (float hg : {0.05f, 0.3f, 1.0f}) {
    for (float hl : {0.02f, 0.2f, 1.5f}) {
      float h, eta, dhg, dhl, deg, del;
      tch(hg, hl, h, eta);
      dtch(hg, hl, h, dhg, dhl, deg, del);
      const double e = 1.0E-3;
      auto H = [](double g, double l) {
        return std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * g * g * g * l * l +
                            4.47163 * g * g * l * l * l + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
                        0.2);
      };
      auto Eta = [&](double g, double l) {
        const double q = l / H(g, l);
        return 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
      };
      EXPECT_NEAR(dhg, (H(hg + e, hl) - H(hg - e, hl)) / (2 * e), 1.0E-4);
      EXPECT_NEAR(dhl, (H(hg, hl + e) - H(hg, hl - e)) / (2 * e), 1.0E-4);
      EXPECT_NEAR(deg, (Eta(hg + e, hl) - Eta(hg - e, hl)) / (2 * e), 2.0E-4 / h);
      EXPECT_NEAR(del, (Eta(hg, hl + e) - Eta(hg, hl - e)) / (2 * e), 2.0E-4 / h);
      float a = -7.0f, b = -7.0f, d = -7.0f, q = HUGE_VALF;
      g_tch(1, hg, hl, h, q, nullptr, &a, &b);
      EXPECT_EQ(a, dhg);
      EXPECT_EQ(b, dhl);
      q = hl / h;
      g_tch(2, hg, hl, h, q, nullptr, nullptr, nullptr, &d);
      EXPECT_FLOAT_EQ(d, 1.36603f - 0.95438f * q + 0.33348f * q * q);
    }
  }
  // Mode 1 with one width derivative omitted, and an unknown mode, store nothing.
  float h = 1.0f, q = 0.5f, a = -7.0f, eta = -7.0f;
  g_tch(1, 0.3f, 0.2f, h, q, &eta, &a, nullptr);
  g_tch(3, 0.3f, 0.2f, h, q, &eta, &a, &a, &a);
  EXPECT_EQ(a, -7.0f);
  EXPECT_EQ(eta, -7.0f);
  EXPECT_EQ(h, 1.0f);
  EXPECT_EQ(q, 0.5f);
}

TEST(PseudoVoigtKernels, ValuesHalfWidthPointAndDerivatives) {
  EXPECT_FLOAT_EQ(pv_w1(0.5f, 0.0f), 0.7880285f);
  for (float eta : {0.0f, 0.3f, 0.7f, 1.0f}) {
    EXPECT_NEAR(pv_w1(eta, 0.25f), 0.5f * pv_w1(eta, 0.0f), 1.0E-6f) << eta;
    EXPECT_NEAR(pv_nn(eta, 0.0f), 1.0f, 1.0E-7f);
    EXPECT_NEAR(pv_nn(eta, 0.25f), 0.5f, 1.0E-6f);
    for (float u : {0.1f, 0.4f, 0.9f, 2.0f}) {
      const double h = 1.0E-3;
      const double du = (pv_w1(eta, static_cast<float>((u + h) * (u + h))) -
                         pv_w1(eta, static_cast<float>((u - h) * (u - h)))) /
                        (2 * h);
      EXPECT_NEAR(-2.0 * u * dpv_x(eta, u * u), du, 2.0E-3) << eta << " " << u;
      const float x2 = u * u;
      EXPECT_NEAR(dpv_e(x2), (pv_w1(eta + 1.0E-2f, x2) - pv_w1(eta - 1.0E-2f, x2)) / 2.0E-2f, 1.0E-4);
      EXPECT_NEAR(dpv_enn(x2), (pv_nn(eta + 1.0E-2f, x2) - pv_nn(eta - 1.0E-2f, x2)) / 2.0E-2f, 1.0E-4);
    }
  }
}

TEST(PseudoVoigtKernels, HeightNormalisedShapeMatchesFityk) {
  // fityk's PseudoVoigt of height 1 and half width 0.5 is pv_nn at x2 = x^2.
  int n = 0;
  for (const auto& r : fixture("profile_fityk.txt")) {
    if (r[0] != "pv") continue;
    const float eta = std::stof(r[1]), x = std::stof(r[2]);
    EXPECT_NEAR(pv_nn(eta, x * x), std::stod(r[3]), 2.0E-7) << "eta=" << eta << " x=" << x;
    ++n;
  }
  EXPECT_GT(n, 10);
}

TEST(PseudoVoigtKernels, DeKeijserSplitsWidths) {
  float hg, hl;
  keijser(1.0f, 0.0f, hg, hl);
  EXPECT_NEAR(hg, 1.0027766f, 2.0E-6f);
  EXPECT_NEAR(hl, 0.0016576f, 2.0E-6f);
  keijser(1.0f, 1.0f, hg, hl);
  EXPECT_NEAR(hl, 0.9953079f, 2.0E-6f);
  EXPECT_NEAR(hg, -0.0046857f, 2.0E-6f);  // slightly negative, returned unchanged
  // eta > 1 with phi below 2/pi: a pure Gaussian width.
  keijser(1.0f, 1.2f, hg, hl);
  EXPECT_EQ(hl, 0.0f);
  EXPECT_GT(hg, 0.0f);
}

// ------------------------------------------------------------ dispatch

TEST_F(ProfileModel, SimpleShapesHaveUnitAreaAndTheirCentreValues) {
  at(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(value(0, 0.0f, 0.5f), 0.93943727f / 0.5f);
  EXPECT_FLOAT_EQ(value(1, 0.0f, 0.5f), 0.63661975f / 0.5f);
  for (float H : {0.05f, 0.4f, 3.0f}) {
    // The Lorentzian tails beyond 2000 widths miss H/(2000 H pi).
    EXPECT_NEAR(area(0, H, 10.0 * H, 20000), 1.0, 1.0E-5) << H;
    EXPECT_NEAR(area(1, H, 2000.0 * H, 2000000), 1.0 - 1.0 / (2000.0 * M_PI), 2.0E-5) << H;
    EXPECT_NEAR(area(2, H, 200.0 * H, 400000), 1.0, 2.0E-5) << H;
    EXPECT_NEAR(area(3, H, 2000.0 * H, 2000000), 1.0, 1.0E-4) << H;
    shape_eta(1, 1) = 0.0f;
    EXPECT_NEAR(area(5, H, 10.0 * H, 20000), 1.0, 1.0E-5) << H;
  }
}

TEST_F(ProfileModel, LogarithmicDerivativeOfEveryClosedFormShape) {
  // D = -d ln(shape)/dx at x = delta^2/H^2, for the shapes that form it.
  shape_eta(1, 1) = 0.35f;
  shape_eta_hi(1, 1) = 0.6f;
  pr::tl2 = 0.4f;
  pr::ci = 0.2f;
  pr::cd = 0.1f;
  pr::dd = 0.3f;
  for (int npr : {0, 1, 2, 3, 5, 6, 11}) {
    if (npr == 6) {
      shape_eta(1, 1) = 1.7f;
      prsvii(1);
    }
    for (float x : {0.05f, 0.3f, 1.2f, 4.0f}) {
      const float H = 0.3f;
      pr::tl1 = H;
      pr::delta = -H * std::sqrt(x);  // low-angle side
      const double h = 1.0E-3 * x;
      const double vp = profil(1, npr, static_cast<float>(x + h), 0.0f);
      const double vm = profil(1, npr, static_cast<float>(x - h), 0.0f);
      const float v = profil(1, npr, x, 0.0f);
      const double fd = -(std::log(vp) - std::log(vm)) / (2 * h);
      EXPECT_NEAR(pr::prfder, fd, 2.0E-3 * (std::fabs(fd) + 0.1)) << "profile " << npr << " x=" << x;
      EXPECT_GT(v, 0.0f);
    }
    if (npr == 6) shape_eta(1, 1) = 0.35f;
  }
}

TEST_F(ProfileModel, PearsonViiWithUnitExponentIsTheLorentzianAndMatchesFityk) {
  shape_eta(1, 1) = 1.0f;
  prsvii(1);
  EXPECT_NEAR(pvii_norm(1, 1), 2.0f / M_PI, 2.0E-7);
  EXPECT_NEAR(pvii_c(1, 1), 4.0f, 1.0E-6);
  for (float d : {0.0f, 0.1f, 0.37f, 1.5f}) {
    const float p6 = value(6, d, 0.4f);
    const float D6 = pr::prfder;
    const float p1 = value(1, d, 0.4f);
    EXPECT_NEAR(p6, p1, 2.0E-6f * p1) << d;
    EXPECT_NEAR(D6, pr::prfder, 1.0E-5f) << d;
  }
  // fityk's Pearson7 of height 1 and half width 0.5: the shape over its
  // normalisation, H = 1.
  int n = 0;
  for (const auto& r : fixture("profile_fityk.txt")) {
    if (r[0] != "p7") continue;
    const float m = std::stof(r[1]), x = std::stof(r[2]);
    shape_eta(1, 1) = m;
    prsvii(1);
    EXPECT_NEAR(value(6, x, 1.0f) / pvii_norm(1, 1), std::stod(r[3]), 3.0E-6) << "m=" << m << " x=" << x;
    ++n;
  }
  EXPECT_GT(n, 10);
}

TEST_F(ProfileModel, PearsonViiGammaRatiosAgreeWithScipyOverTheTableAndAfterRaising) {
  // pvii_norm = 2 g root / sqrt(pi) and pvii_e = g'/g - dlnroot/m^2 give g and
  // g' back; every node of the table, points between nodes, and m beyond it.
  const auto rows = fixture("profile_pearson7.txt");
  ASSERT_GT(rows.size(), 52u);
  for (const auto& r : rows) {
    const double m = std::stod(r[0]), g = std::stod(r[1]), dg = std::stod(r[2]);
    shape_eta(1, 1) = static_cast<float>(m);
    if (shape_eta(1, 1) < 0.6f) continue;
    prsvii(1);
    const double gm = pvii_norm(1, 1) * std::sqrt(3.1415925) / (2.0 * pvii_root(1, 1));
    const double dgm = (pvii_e(1, 1) + pvii_dlnroot(1, 1) / (m * m)) * gm;
    // Linear interpolation between nodes 0.02 apart: second-order error.
    EXPECT_NEAR(gm, g, 5.0E-5 * g) << "m=" << m;
    EXPECT_NEAR(dgm, dg, 2.0E-3 * std::fabs(dg) + 2.0E-4) << "m=" << m;
    const float p = std::pow(2.0f, 1.0f / static_cast<float>(m));
    EXPECT_FLOAT_EQ(pvii_c(1, 1), 4.0f * (p - 1.0f));
    EXPECT_FLOAT_EQ(pvii_mc(1, 1), static_cast<float>(m) * pvii_c(1, 1));
    EXPECT_FLOAT_EQ(pvii_b(1, 1), 2.7725887f * p / static_cast<float>(m));
  }
  // The two values the table is known by.
  shape_eta(1, 1) = 0.6f;
  prsvii(1);
  EXPECT_NEAR(pvii_norm(1, 1) * std::sqrt(3.1415925f) / (2.0f * pvii_root(1, 1)), 0.156535f, 2.0E-6f);
}

TEST_F(ProfileModel, UnacceptablePearsonExponentAndProfileNumberStopTheRun) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_" + std::to_string(::getpid()) + "_profile_stop");
  std::filesystem::create_directories(dir);
  const std::string lst = (dir / "run.out").string();
  ASSERT_EQ(crystlib::units::open_unit(7, lst, "replace"), 0);
  shape_eta(1, 1) = 0.55f;
  try {
    prsvii(1);
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Pearson VII M-value unacceptable!");
  }
  crystlib::units::close_unit(7);
  std::ifstream in(lst);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();
  const std::vector<std::string> want = {"", "", " => Unacceptable M value in calculating Pearson VII function  0.55",
                                         "", ""};
  EXPECT_EQ(lines, want);
  std::filesystem::remove_all(dir);
  for (int npr : {-1, 14}) {
    try {
      profil(1, npr, 0.0f, 0.0f);
      ADD_FAILURE() << "no stop for " << npr;
    } catch (const crystlib::program_stop& e) {
      EXPECT_EQ(std::string(e.what()), " Illegal profile function request");
    }
  }
}

TEST_F(ProfileModel, ThreePeaksSplitPseudoVoigtAndWidthsOfZero) {
  shape_eta(1, 1) = 0.4f;
  pr::ci = 0.0f;
  pr::cd = 0.0f;
  pr::dd = 0.2f;
  for (float d : {-0.3f, 0.0f, 0.15f}) {
    const float v4 = value(4, d, 0.3f), D4 = pr::prfder;
    EXPECT_FLOAT_EQ(v4, value(5, d, 0.3f));
    EXPECT_FLOAT_EQ(D4, pr::prfder);
  }
  // Three peaks: the side peaks sit at +-dd and the whole has unit area.
  pr::ci = 0.2f;
  pr::cd = 0.1f;
  shape_eta(1, 1) = 0.0f;
  EXPECT_NEAR(area(4, 0.1f, 2.0, 40000), 1.0, 1.0E-5);
  EXPECT_GT(value(4, -0.2f, 0.1f), value(4, -0.12f, 0.1f));
  // Split pseudo-Voigt: both halves give 1/S at the centre, and the two halves
  // together have unit area.
  shape_eta(1, 1) = 0.3f;
  shape_eta_hi(1, 1) = 0.6f;
  pr::tl1 = 0.2f;
  pr::tl2 = 0.35f;
  const float S = 0.25f * 0.35f * (1.0126586f * 0.6f + 2.128934f) + 0.25f * 0.2f * (1.0126586f * 0.3f + 2.128934f);
  pr::delta = 0.0f;
  EXPECT_FLOAT_EQ(profil(1, 11, 0.0f, 0.0f), 1.0f / S);
  double s = 0.0;
  const int n = 400000;
  const double lo = -200.0, step = 400.0 / n;
  for (int i = 0; i <= n; ++i) {
    const double d = lo + i * step;
    const double h = d <= 0.0 ? 0.2 : 0.35;
    pr::delta = static_cast<float>(d);
    s += (i == 0 || i == n ? 0.5 : 1.0) * profil(1, 11, static_cast<float>((d / h) * (d / h)), 0.0f);
  }
  // Lorentzian tails beyond 200 miss (0.3*0.2 + 0.6*0.35)/(4 pi 200) / (S*2/...):
  EXPECT_NEAR(s * step, 1.0, 2.0E-3);
  // A width of zero gives nothing, never a NaN.
  for (int npr : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12}) {
    pr::tl1 = 0.0f;
    pr::delta = 0.0f;
    pr::dprds = 1.0f;
    const float v = profil(1, npr, 0.0f, 10.0f);
    EXPECT_EQ(v, 0.0f) << npr;
    if (npr == 7 || npr == 12) {
      EXPECT_EQ(pr::dprds, 0.0f);
    }
  }
  pr::tof_gamma = 0.0f;
  EXPECT_EQ(profil(1, 10, 0.0f, 0.0f), 0.0f);
}

TEST_F(ProfileModel, AxialDivergenceAndTimeOfFlightProfilesCallTheirShapes) {
  if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
  shape_eta(1, 1) = 0.4f;
  pr::tl1 = 0.08f;
  pr::s_l = 0.03f;
  pr::d_l = 0.02f;
  pr::twotheta = 9.95f;
  pr::twoth0 = 10.0f;
  pr::delta = -0.05f;
  for (bool asym : {true, false}) {
    pr::use_asym = asym;
    for (int npr : {7, 12}) {
      const float v = profil(1, npr, 0.39f, 10.0f);
      float d0, dh, de, ds, dd, p;
      crystlib::prof_finger::prof_val(0.4f, 0.08f, 0.03f, 0.02f, 9.95f, 10.0f, d0, dh, de, ds, dd, p, asym);
      EXPECT_EQ(v, p);
      EXPECT_EQ(pr::dprdt, d0);
      EXPECT_EQ(pr::dprdg, dh);
      EXPECT_EQ(pr::dprde, de);
      EXPECT_EQ(pr::dprds, ds);
      EXPECT_EQ(pr::dprdd, dd);
      EXPECT_EQ(pr::prfder, 0.0f);
    }
  }
  pr::delta = 3.0f;
  pr::tof_alfa = 0.3f;
  pr::tof_beta = 0.03f;
  pr::tof_gamma = 8.0f;
  pr::tof_eta = 0.3f;
  pr::kappa = 30.0f;
  pr::dspacing = 1.5f;
  tp::GLB(9, 1) = 1.7f;
  crystlib::tof_profiles::lorentz_component_on = true;
  float want;
  crystlib::tof_profiles::tof_jorgensen_vondreele(3.0f, 0.3f, 0.03f, 8.0f, 0.3f, want);
  EXPECT_EQ(profil(1, 9, 0.0f, 0.0f), want);
  EXPECT_EQ(profil(1, 10, 0.0f, 0.0f), want);
  crystlib::tof_profiles::tof_carpenter(3.0f, 1.5f, 0.3f, 0.03f, 8.0f, 0.3f, 30.0f, 1.7f, want);
  EXPECT_EQ(profil(1, 13, 0.0f, 0.0f), want);
}

TEST_F(ProfileModel, EveryShapeOfTheTableIsAUnitPeakWithFiniteDerivatives) {
  // Each row of the shape table, set up from its traits, is computed by profil
  // as a peak of unit area: a row without its calculation stops the run or
  // integrates to something else. The integral runs over delta = s tan(phi),
  // which takes the Lorentzian tails whole.
  namespace ps = engine::peak_shapes;
  if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
  num_prof_nu = 5;
  num_prof_nt = 1;
  tp::ANPR(1) = 20.0f;
  const float u[5] = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
  const float tri[5] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f};  // unit area over u
  for (int j = 1; j <= 5; ++j) {
    tp::X_8(j) = u[j - 1];
    tp::P_8(j, 1) = tri[j - 1];
  }
  tp::GLB(9, 1) = 1.7f;
  crystlib::tof_profiles::lorentz_component_on = true;
  for (const ps::peak_shape& row : ps::shapes) {
    SCOPED_TRACE("profile " + std::to_string(row.npr));
    const float H = 0.2f, Hhi = row.split ? 0.3f : H;
    shape_eta(1, 1) = row.pearson_m ? 3.0f : 0.3f;
    shape_eta_hi(1, 1) = 0.5f;
    if (row.pearson_m) prsvii(1);
    pr::tl1 = H;
    pr::tl2 = Hhi;
    pr::ci = row.tripled ? 0.2f : 0.0f;
    pr::cd = row.tripled ? 0.1f : 0.0f;
    pr::dd = row.tripled ? 0.3f : 0.0f;
    pr::s_l = 0.02f;
    pr::d_l = 0.02f;
    pr::use_asym = row.axial_divergence;
    pr::twoth0 = 30.0f;
    pr::tof_alfa = 0.3f;
    pr::tof_beta = 0.05f;
    pr::tof_gamma = 6.0f;
    pr::tof_eta = 0.3f;
    pr::kappa = 0.5f;
    pr::dspacing = 1.5f;
    const double s = row.time_of_flight ? 6.0 : H;
    const int n = 200000;
    const double lo = -0.5 * M_PI, step = M_PI / n;
    double area = 0.0;
    bool finite = true;
    for (int i = 1; i < n; ++i) {
      const double phi = lo + i * step, c = std::cos(phi);
      const double delta = s * std::tan(phi);
      const float hw = delta > 0.0 ? Hhi : H;
      pr::delta = static_cast<float>(delta);
      pr::twotheta = static_cast<float>(30.0 + delta);
      const float v = profil(1, row.npr, static_cast<float>((delta / hw) * (delta / hw)), 20.0f);
      area += v * s / (c * c);
      finite = finite && std::isfinite(v) && std::isfinite(pr::prfder) &&
               (!row.axial_divergence || (std::isfinite(pr::dprdt) && std::isfinite(pr::dprdg) &&
                                          std::isfinite(pr::dprde) && std::isfinite(pr::dprds) &&
                                          std::isfinite(pr::dprdd)));
    }
    EXPECT_NEAR(area * step, 1.0, 1.0E-2);
    EXPECT_TRUE(finite);
  }
}

TEST_F(ProfileModel, NumericalProfileInterpolatesAndClampsItsAngleNode) {
  // Offsets -2..2 by 1, two angle nodes 20 and 60 degrees; values a triangle
  // that doubles from the first node to the second.
  num_prof_nu = 5;
  num_prof_nt = 2;
  const float u[5] = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
  const float v[5] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
  tp::ANPR(1) = 20.0f;
  tp::ANPR(2) = 60.0f;
  for (int j = 1; j <= 5; ++j) {
    tp::X_8(j) = u[j - 1];
    tp::P_8(j, 1) = v[j - 1];
    tp::P_8(j, 2) = 2.0f * v[j - 1];
  }
  struct Case {
    float T, delta, H, want;
  };
  const Case cases[] = {
      {20.0f, -0.5f, 1.0f, 0.75f},     // first node, halfway down
      {40.0f, 0.0f, 1.0f, 1.5f},       // between the nodes
      {60.0f, 0.5f, 0.5f, 1.0f / 0.5f},  // u = 1 at the last node, per unit abscissa
      {90.0f, -0.5f, 1.0f, 1.5f},      // beyond the last node: the last node
      {40.0f, -2.5f, 1.0f, 0.0f},      // offset outside the table
      {40.0f, 2.0f, 1.0f, 0.0f},       // at the last offset: outside
  };
  for (const Case& c : cases) {
    pr::delta = c.delta;
    pr::tl1 = c.H;
    EXPECT_FLOAT_EQ(profil(1, 8, 0.0f, c.T), c.want) << c.T << " " << c.delta;
  }
  // D = -(s/2u)/P: at u = -0.5 on the rising side, s = 0.5, P = 0.75.
  pr::delta = -0.5f;
  pr::tl1 = 1.0f;
  profil(1, 8, 0.25f, 20.0f);
  EXPECT_FLOAT_EQ(pr::prfder, -(0.5f * 0.5f / -0.5f) / 0.75f);
  pr::delta = 0.0f;
  profil(1, 8, 0.0f, 20.0f);
  EXPECT_EQ(pr::prfder, 0.0f);
}

TEST(AsymmetryFunctions, OddAndZeroAtTheCentre) {
  float fa, fb;
  fabzp(0.0f, fa, fb);
  EXPECT_EQ(fa, 0.0f);
  EXPECT_EQ(fb, 0.0f);
  for (float z : {0.3f, 1.0f, 2.2f}) {
    float ga, gb;
    fabzp(z, fa, fb);
    fabzp(-z, ga, gb);
    EXPECT_EQ(ga, -fa);
    EXPECT_EQ(gb, -fb);
    EXPECT_FLOAT_EQ(fa, 2.0f * z * std::exp(-z * z));
    EXPECT_FLOAT_EQ(fb, (4.0f * z * z - 3.0f) * fa);
  }
}

// ------------------------------------------------------------ contribution at a point

TEST_F(ProfileModel, ConstantWavelengthContributionWithAndWithoutAsymmetry) {
  // Phase 1, Gaussian, reflection 1 at 30 degrees with H = 0.2, intensity
  // factor 50, correction 1.2; point 1 at 29.9.
  tp::NPRO(1, 1) = 0;
  tp::IREFS(1, 1) = 1 * 134217728 + 65536 * 129 + 256 * 128 + 128;
  tp::REFS(1, 1, 1) = 0.2f;
  tp::REFS(1, 2, 1) = 30.0f;
  tp::REFS(1, 3, 1) = 50.0f;
  tp::CORR(1, 1) = 1.2f;
  tp::GAM(1, 1) = 0.0f;
  tp::TXV(1, 1) = 29.9f;
  for (int it : {1, 2, 3, 14, 35, 36, 37, 41, 42, 95, 96, 97}) tp::PAR(1, it, 1) = 0.0f;
  for (int it : {1, 2, 3}) tp::GLB(it, 1) = 0.0f;
  tp::PAR(1, 14, 1) = 0.05f;  // Asym1
  const double gauss = 0.93943727 * std::exp(-2.7725887 * 0.25) / 0.2 * 50.0 * 1.2;
  const double t1 = std::tan(15.0 * M_PI / 180.0);
  const double z = -0.5, fa = 2.0 * z * std::exp(-z * z);
  struct Case {
    float asylim;
    double factor;
  };
  const Case cases[] = {{29.0f, 1.0}, {30.0f, 1.0 - 0.05 * fa / t1}, {45.0f, 1.0 - 0.05 * fa / t1}};
  for (const Case& c : cases) {
    tp::RLIM(1) = c.asylim;
    float v;
    prof_contrib_cw(1, 1, 1, v);
    EXPECT_NEAR(v, gauss * c.factor, 2.0E-5 * gauss) << "AsyLim=" << c.asylim;
    EXPECT_EQ(pr::use_asym, c.asylim >= 30.0f);
  }
  // An asymmetry sum of 1 or more leaves a factor of 1.0E-4.
  tp::RLIM(1) = 40.0f;
  tp::PAR(1, 14, 1) = -50.0f;
  float v;
  prof_contrib_cw(1, 1, 1, v);
  EXPECT_NEAR(v, gauss * 1.0E-4, 1.0E-4 * gauss * 1.0E-4);
  // The zero and the displacement terms move the peak: a shifted point sees
  // the same value.
  tp::RLIM(1) = 0.0f;
  tp::GLB(1, 1) = 0.05f;
  tp::PAR(1, 95, 1) = 0.02f;
  tp::TXV(1, 1) = 29.97f;
  prof_contrib_cw(1, 1, 1, v);
  EXPECT_NEAR(v, gauss, 2.0E-4 * gauss);
  EXPECT_FLOAT_EQ(pr::twoth0, 30.07f);
  // Profiles whose shape terms belong to the phase get them as the summation
  // prepares them: the Pearson VII exponent from items 17, 15, 16, the
  // split pseudo-Voigt's low-angle mixing from items 17, 15, 33 (GAM holds
  // that of profile 7 alone) and its high-angle half from HALFL and items
  // 49, 50.
  tp::GLB(1, 1) = 0.0f;
  tp::PAR(1, 95, 1) = 0.0f;
  tp::PAR(1, 15, 1) = 0.3f;
  tp::PAR(1, 16, 1) = 9.0f;
  tp::PAR(1, 17, 1) = 1.1f;
  tp::PAR(1, 49, 1) = 0.1f;
  tp::PAR(1, 50, 1) = 0.01f;
  tp::HALFL(1, 1) = 0.3f;
  tp::GAM(1, 1) = 0.7f;
  for (int npr : {6, 11}) {
    tp::NPRO(1, 1) = npr;
    if (npr == 11) {
      // Low-angle mixing 0.05 + 0.005 * 30 + 0.25 * H (H = 0.2): 0.25.
      tp::PAR(1, 17, 1) = 0.05f;
      tp::PAR(1, 15, 1) = 0.005f;
      tp::PAR(1, 33, 1) = 0.25f;
    }
    for (float x : {29.9f, 30.1f}) {
      tp::TXV(1, 1) = x;
      prof_contrib_cw(1, 1, 1, v);
      const float d = x - 30.0f;
      float want;
      if (npr == 6) {
        const float m = 1.1f + 100.0f * 0.3f / 30.0f + 10000.0f * 9.0f / 900.0f;
        EXPECT_FLOAT_EQ(shape_eta(1, 1), m);
        const float u = 1.0f + pvii_c(1, 1) * (d / 0.2f) * (d / 0.2f);
        want = pvii_norm(1, 1) / (0.2f * std::pow(u, m));
      } else {
        const float h = d > 0.0f ? 0.3f : 0.2f, eta = d > 0.0f ? 0.4f : 0.25f;
        const float S = 0.25f * 0.3f * (1.0126586f * 0.4f + 2.128934f) + 0.25f * 0.2f * (1.0126586f * 0.25f + 2.128934f);
        const float y = (d / h) * (d / h);
        want = ((1.0f - eta) * std::exp(-2.7725887f * y) + eta / (1.0f + 4.0f * y)) / S;
      }
      EXPECT_NEAR(v, want * 50.0f * 1.2f, 1.0E-5f * want * 60.0f) << "profile " << npr << " at " << x;
    }
  }
  // Phase 9 and beyond are stored negated.
  EXPECT_EQ(phase_of_code(-(1 * 134217728 + 65536 * 129)), 9);
  EXPECT_EQ(phase_of_code(-(8 * 134217728)), 16);
}

// Contributions of reflections at other positions asked in turn, with the
// low-angle asymmetry on some, each follow their own position: the
// displacement terms (cos theta, sin 2theta) and the tangents of the
// asymmetry of each reflection, whatever reflection came before.
TEST_F(ProfileModel, ConstantWavelengthContributionsOfReflectionsAskedInTurn) {
  tp::NPRO(1, 1) = 0;
  for (int it : {1, 2, 3, 14, 35, 36, 37, 41, 42, 95, 96, 97}) tp::PAR(1, it, 1) = 0.0f;
  for (int it : {1, 2, 3}) tp::GLB(it, 1) = 0.0f;
  tp::PAR(1, 14, 1) = 0.2f;
  tp::PAR(1, 96, 1) = 2.0f;
  tp::PAR(1, 97, 1) = -1.0f;
  const double pos[] = {30.0, 30.5, 61.0};
  for (int k = 1; k <= 3; ++k) {
    tp::IREFS(k, 1) = 1 * 134217728 + 65536 * 129 + 256 * 128 + 128;
    tp::REFS(k, 1, 1) = 0.2f;
    tp::REFS(k, 2, 1) = static_cast<float>(pos[k - 1]);
    tp::REFS(k, 3, 1) = 50.0f;
    tp::CORR(k, 1) = 1.2f;
    tp::GAM(k, 1) = 0.0f;
  }
  tp::RLIM(1) = 45.0f;
  const double r = M_PI / 180.0;
  auto centre = [&](int k) { return pos[k - 1] + 2.0 * std::cos(0.5 * pos[k - 1] * r) - std::sin(pos[k - 1] * r); };
  auto want = [&](int k, double x) {
    const double p = pos[k - 1], T = centre(k);
    const double z = (x - T) / 0.2;
    double v = 0.93943727 * std::exp(-2.7725887 * z * z) / 0.2 * 50.0 * 1.2;
    if (p <= 45.0) v *= 1.0 - 0.2 * 2.0 * z * std::exp(-z * z) / std::tan(0.5 * p * r);
    return v;
  };
  for (int k : {1, 3, 2, 2, 1, 3, 1}) {
    const double x = centre(k) + 0.1 - 0.01 * k;
    tp::TXV(1, 1) = static_cast<float>(x);
    float v;
    prof_contrib_cw(1, k, 1, v);
    EXPECT_NEAR(v, want(k, x), 1.0E-3 * want(k, x)) << "reflection " << k;
  }
}

// The contributions of one reflection over a run of points asked for at once
// are those asked for point by point, to the last bit, for every profile of
// constant wavelength: with and without the low-angle correction (its terms
// zero or not), the axial divergence, the split and Pearson VII shapes, a
// width of zero, points far in the tails, runs longer than a block and runs
// of one to a few points. The profile state left is that of the last point.
TEST_F(ProfileModel, ContributionsOfARunOfPointsAreThoseOfEachPoint) {
  crystlib::prof_finger::init_prof_val();
  struct Case {
    int npr;
    float tthk, H, rlim;
    float p14, p36;  // low-angle correction terms
    float sl, dl;    // axial divergence (phase items 41, 42 and the reflection's own)
  };
  const Case cases[] = {
      {0, 30.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {0, 30.0f, 0.2f, 40.0f, 0.05f, -0.02f, 0.0f, 0.0f},
      {1, 30.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {2, 45.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {3, 45.0f, 0.3f, 50.0f, 0.1f, 0.0f, 0.0f, 0.0f},    {4, 25.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.002f, 0.001f},
      {5, 60.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},    {6, 30.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {7, 30.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {7, 30.0f, 0.2f, 40.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {7, 30.0f, 0.2f, 40.0f, 0.08f, 0.03f, 0.0f, 0.0f},  {7, 20.0f, 0.1f, 40.0f, 0.0f, 0.0f, 0.02f, 0.03f},
      {7, 20.0f, 0.1f, 40.0f, 0.05f, 0.0f, 0.02f, 0.03f}, {7, 20.0f, 0.1f, 10.0f, 0.0f, 0.0f, 0.02f, 0.03f},
      {7, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     {11, 40.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {12, 20.0f, 0.1f, 40.0f, 0.0f, 0.0f, 0.02f, 0.03f}, {12, 50.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  constexpr int kPoints = 200;
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct state {
    std::uint32_t twotheta, delta, twoth0, prfder, eta;
    bool operator==(const state&) const = default;
  };
  const auto now = [&] {
    return state{bits(pr::twotheta), bits(pr::delta), bits(pr::twoth0), bits(pr::prfder), bits(shape_eta(1, 1))};
  };
  for (const Case& c : cases) {
    tp::NPRO(1, 1) = c.npr;
    tp::RLIM(1) = c.rlim;
    for (int it : {1, 2, 3, 14, 35, 36, 37, 41, 42, 95, 96, 97}) tp::PAR(1, it, 1) = 0.0f;
    for (int it : {1, 2, 3}) tp::GLB(it, 1) = 0.0f;
    tp::GLB(1, 1) = 0.013f;
    tp::PAR(1, 96, 1) = 0.02f;
    tp::PAR(1, 97, 1) = -0.01f;
    tp::PAR(1, 14, 1) = c.p14;
    tp::PAR(1, 36, 1) = c.p36;
    tp::PAR(1, 41, 1) = c.sl;
    tp::PAR(1, 42, 1) = c.dl;
    tp::PAR(1, 15, 1) = 0.3f;
    tp::PAR(1, 16, 1) = 9.0f;
    tp::PAR(1, 17, 1) = 1.1f;
    tp::PAR(1, 49, 1) = 0.1f;
    tp::PAR(1, 50, 1) = 0.01f;
    tp::IREFS(1, 1) = 1 * 134217728 + 65536 * 129 + 256 * 128 + 128;
    tp::REFS(1, 1, 1) = c.H;
    tp::REFS(1, 2, 1) = c.tthk;
    tp::REFS(1, 3, 1) = 50.0f;
    tp::CORR(1, 1) = 1.2f;
    tp::GAM(1, 1) = 0.35f;
    tp::HALFL(1, 1) = 1.5f * c.H;
    tp::SL_I(1, 1) = 0.5f * c.sl;
    tp::DL_I(1, 1) = 0.5f * c.dl;
    // Points from 20 widths below the peak to 20 above, closer near it.
    for (int i = 1; i <= kPoints; ++i) {
      const double u = (i - 0.5 - 0.5 * kPoints) / (0.5 * kPoints);
      const double w = c.H > 0.0f ? c.H : 0.2;
      tp::TXV(i, 1) = static_cast<float>(c.tthk + 20.0 * w * u * std::fabs(u) + 0.001 * i);
    }
    std::vector<int> all(kPoints);
    for (int i = 0; i < kPoints; ++i) all[i] = i + 1;
    const std::vector<std::vector<int>> runs = {all, {100}, {99, 100, 101}, {1, 2, 3, 4, 5}, {3, 50, 51, 52, 53, 54, 198}};
    for (const std::vector<int>& run : runs) {
      const std::string what = "profile " + std::to_string(c.npr) + " at " + std::to_string(c.tthk) + ", H " +
                               std::to_string(c.H) + ", " + std::to_string(run.size()) + " points";
      std::vector<std::uint32_t> one;
      for (int i : run) {
        float v;
        prof_contrib_cw(i, 1, 1, v);
        one.push_back(bits(v));
      }
      const state after_one = now();
      pr::twotheta = pr::delta = pr::twoth0 = pr::prfder = -7.0f;
      shape_eta(1, 1) = -7.0f;
      std::vector<float> out(run.size(), -1.0f);
      prof_contrib_cw_points(run.data(), static_cast<int>(run.size()), 1, 1, out.data());
      for (std::size_t q = 0; q < run.size(); ++q)
        ASSERT_EQ(bits(out[q]), one[q]) << what << ", point " << run[q] << ": " << out[q];
      EXPECT_EQ(now(), after_one) << what;
    }
    // No point: nothing is formed, nothing set.
    pr::twotheta = -3.0f;
    float none = -1.0f;
    prof_contrib_cw_points(nullptr, 0, 1, 1, &none);
    EXPECT_EQ(pr::twotheta, -3.0f);
    EXPECT_EQ(none, -1.0f);
  }
}

TEST_F(ProfileModel, TimeOfFlightContributionAndItsLorentzianSwitch) {
  tp::IREFS(1, 1) = 2 * 134217728;
  tp::REFS(1, 1, 1) = 8.0f;   // Gamma
  tp::REFS(1, 2, 1) = 5000.0f;
  tp::REFS(1, 3, 1) = 10.0f;
  tp::REFS(1, 4, 1) = 1.5f;   // d
  tp::REFS(1, 5, 1) = 0.3f;   // alpha
  tp::REFS(1, 6, 1) = 0.03f;  // beta
  tp::GAM(1, 1) = 0.3f;
  tp::CORR(1, 1) = 0.5f;
  tp::TXV(1, 1) = 5003.0f;
  tp::GLB(1, 1) = 1.0f;
  tp::GLB(9, 1) = 1.7f;
  tp::DTT2(1) = 0.5f;
  tp::zero_i(1) = -1.125f;  // with Zero: -(1 + 0.5*2.25 - 1.125) = -1
  tp::beta1_i(1) = 25.0f;
  tp::PAR(2, 37, 1) = 5.0f;
  namespace tof = crystlib::tof_profiles;
  struct Case {
    int npr;
    float halfl;
  };
  const Case cases[] = {{10, 0.5f}, {10, 0.001f}, {9, 0.5f}, {13, 0.5f}, {13, 0.001f}};
  for (const Case& c : cases) {
    tp::NPROF(1) = c.npr;
    tp::HALFL(1, 1) = c.halfl;
    float v;
    prof_contrib_tof(1, 1, 1, v);
    const bool lor = c.halfl > 0.001f;
    EXPECT_EQ(tof::lorentz_component_on, lor);
    float want;
    if (c.npr == 10) {
      tof::tof_jorgensen_vondreele(3.0f, 0.3f, 0.03f, 8.0f, 0.3f, want);
    } else if (c.npr == 9) {
      tof::tof_jorgensen_vondreele(2.0f, 0.3f, 0.03f, 8.0f, 0.3f, want);
    } else {
      tof::tof_carpenter(2.0f, 1.5f, 0.3f, 0.03f, 8.0f, 0.3f, 30.0f, 1.7f, want);
    }
    EXPECT_FLOAT_EQ(v, want * 10.0f * 0.5f) << c.npr << " " << c.halfl;
  }
  tp::NPROF(1) = 7;
  float v;
  EXPECT_THROW(prof_contrib_tof(1, 1, 1, v), crystlib::program_stop);
}
