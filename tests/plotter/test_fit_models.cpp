// The single-peak fit models: names and capacities, the shape against fityk,
// every derivative against central differences, the background rule, the
// sub-profiles, and a whole constant-wavelength fit against scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/units.h"
#include "lsq_cases.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "test_temp.h"

namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace lsq = crystlib::optimization_lsq;
using crystlib::farray;

namespace {

using model_fn = void (*)(int, float, float&, const farray<float, 1>&, farray<float, 1>*);

// Every parameter free: the packed values are the vector's values.
farray<float, 1> packed(const lsq::fit_parameter_vector& vs) {
  farray<float, 1> a(lsq::max_fit_params);
  int j = 0;
  for (int k = 1; k <= vs.np; ++k)
    if (vs.code(k) != 0) a(++j) = vs.pv(k);
  return a;
}

float value_at(model_fn model, lsq::fit_parameter_vector& vs, float x) {
  float y = 0.0f;
  const farray<float, 1> a = packed(vs);
  model(1, x, y, a, nullptr);
  return y;
}

// Compares the model's derivatives at x with central differences for every
// parameter whose code is set and that skip does not name: steps of 1e-3 of
// the value (1e-2 of the value, at least 1e-4, above the single-precision noise of the sums),
// and of step_pos for peak positions (positions[k]).
void check_derivatives(model_fn model, lsq::fit_parameter_vector& vs, float x, const std::string& what,
                       const std::vector<int>& positions, float step_pos, const std::vector<int>& skip = {},
                       double tolerance = 0.03) {
  farray<float, 1> der(lsq::max_fit_params);
  const farray<float, 1> a = packed(vs);
  float y = 0.0f;
  model(1, x, y, a, &der);
  int j = 0;
  for (int k = 1; k <= vs.np; ++k) {
    if (vs.code(k) == 0) continue;
    ++j;
    if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
    const float p = vs.pv(k);
    const bool is_pos = std::find(positions.begin(), positions.end(), k) != positions.end();
    const float h = is_pos ? step_pos : std::max(1e-2f * std::fabs(p), 1e-4f);
    vs.pv(k) = p + h;
    const double yp = value_at(model, vs, x);
    vs.pv(k) = p - h;
    const double ym = value_at(model, vs, x);
    vs.pv(k) = p;
    const double num = (yp - ym) / (double(p + h) - double(p - h));
    const double scale = std::max(std::fabs(num), 1e-3 * std::fabs(y) / std::max(std::fabs(p), 0.01f));
    EXPECT_NEAR(der(j), num, tolerance * scale + 1e-4) << what << " parameter " << k << " " << vs.nampar(k) << " at " << x;
  }
}

// A constant-wavelength job of two peaks on three background points.
void cw_job(int jobtyp, bool asym) {
  cw::jobtyp = jobtyp;
  cw::rla = 1.544390f / 1.540560f;
  cw::n_ba = 3;
  cw::bac_pos(1) = 33.0f;
  cw::bac_pos(2) = 36.5f;
  cw::bac_pos(3) = 40.0f;
  ASSERT_TRUE(cw::set_nampar(3, 2));
  cw::vs.np = 9 + 3 + 8;
  const float p[] = {0.5f, asym ? 0.02f : 0.0f, asym ? 0.015f : 0.0f, 0.01f, -0.005f, 0.004f, 0.002f, 0.35f,
                     0.004f, 150.0f, 135.0f, 120.0f, 35.6f, 400.0f, 0.003f, 0.02f, 38.2f, 250.0f, -0.002f, 0.05f};
  for (int i = 1; i <= cw::vs.np; ++i) {
    cw::vs.pv(i) = p[i - 1];
    cw::vs.code(i) = 1;
  }
  cw::asymmetry_switch = asym;
}

void tof_job(float eta0) {
  tof::n_ba = 2;
  tof::bac_pos(1) = 9000.0f;
  tof::bac_pos(2) = 11000.0f;
  tof::d_to_tof = 5000.0f;
  ASSERT_TRUE(tof::set_nampar(2, 2));
  tof::vs.np = 6 + 2 + 12;
  const float p[] = {0.05f, 0.02f, 40.0f, 30.0f, 20.0f, eta0, 80.0f, 60.0f,
                     9800.0f, 5000.0f, 4.0f, 0.002f, 0.001f, 0.0f,
                     10300.0f, 3000.0f, -3.0f, -0.001f, 0.002f, 0.0f};
  for (int i = 1; i <= tof::vs.np; ++i) {
    tof::vs.pv(i) = p[i - 1];
    tof::vs.code(i) = 1;
  }
}

}  // namespace

TEST(FitModels, NamesAndCapacities) {
  ASSERT_TRUE(cw::set_nampar(100, 2));
  EXPECT_EQ(cw::vs.nampar(1), "Ka2/Ka1-ratio");
  EXPECT_EQ(cw::vs.nampar(9), "X-PV");
  EXPECT_EQ(cw::vs.nampar(16), "background_7");
  EXPECT_EQ(cw::vs.nampar(109), "background_100");
  EXPECT_EQ(cw::vs.nampar(110), "Bragg_Pos_1");
  EXPECT_EQ(cw::vs.nampar(117), "Shf_EtaPV_2");
  EXPECT_TRUE(cw::vs.nampar(118).empty());
  EXPECT_FALSE(cw::set_nampar(101, 1)) << "more background points than the module holds";
  EXPECT_FALSE(cw::set_nampar(2, 123)) << "more parameters than 500";
  EXPECT_EQ(cw::vs.nampar(109), "background_100") << "a refused layout leaves the names";
  ASSERT_TRUE(cw::set_nampar(2, 122));
  EXPECT_EQ(cw::vs.nampar(497), "Intensity_122");
  EXPECT_EQ(cw::vs.nampar(499), "Shf_EtaPV_122");

  ASSERT_TRUE(tof::set_nampar(12, 1));
  EXPECT_EQ(tof::vs.nampar(3), "Global-Sig-2");
  EXPECT_EQ(tof::vs.nampar(18), "background_12");
  EXPECT_EQ(tof::vs.nampar(19), "Bragg_Pos_1");
  EXPECT_EQ(tof::vs.nampar(23), "Shf__Beta_1");
  EXPECT_TRUE(tof::vs.nampar(24).empty()) << "the eta shift has no name";
  EXPECT_FALSE(tof::set_nampar(2, 83));
  EXPECT_TRUE(tof::set_nampar(2, 82));
}

TEST(FitModels, ShapeAgreesWithFitykAndCentreValues) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fit/pv_fityk.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double H, eta, centre, x, v;
    s >> H >> eta >> centre >> x >> v;
    float d1, d2, d3, d4, d5, value;
    crystlib::prof_finger::prof_val(float(eta), float(H), 0.0f, 0.0f, float(x), float(centre), d1, d2, d3, d4, d5,
                                    value, false);
    EXPECT_NEAR(value, v, 2e-6 * v + 1e-6 / H) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 30);
  // One peak, one component: the height at the centre is I 2 sqrt(ln 2/pi)/H
  // (Gaussian) or I 2/(pi H) (Lorentzian; mixing 1).
  for (const float e : {0.0f, 1.0f}) {
    cw_job(2, false);
    for (int i = 1; i <= 9; ++i) cw::vs.pv(i) = 0.0f;
    cw::vs.pv(6) = 0.0036f;  // W: H = 0.06
    cw::vs.pv(8) = e;
    for (int k = 10; k <= 12; ++k) cw::vs.pv(k) = 0.0f;
    cw::vs.pv(14) = 1.0f;
    cw::vs.pv(15) = cw::vs.pv(16) = 0.0f;
    cw::vs.pv(18) = 0.0f;  // no second peak
    const double H = 0.06;
    const double expect = e == 0.0f ? 2.0 * std::sqrt(std::log(2.0) / M_PI) / H : 2.0 / (M_PI * H);
    EXPECT_NEAR(value_at(cw::sum_pv_peaks, cw::vs, 35.6f), expect, 1e-5 * expect) << e;
  }
}

TEST(FitModels, ConstantWavelengthDerivatives) {
  struct row {
    int jobtyp;
    bool asym;
  };
  for (const row r : {row{2, false}, row{1, false}, row{3, true}}) {
    // The position's derivative is the shape's alone (the slow change of the
    // width and the mixing with the angle is left out): checked below.
    cw_job(r.jobtyp, r.asym);
    std::vector<int> skip = {13, 17};
    if (r.jobtyp == 2) skip.push_back(1);
    // The asymmetric shape is a quadrature whose rule follows S_L, D_L and the
    // width, so its differences are rougher.
    for (const float x : {34.0f, 35.58f, 35.6f, 35.63f, 36.5f, 38.22f, 39.9f})
      check_derivatives(cw::sum_pv_peaks, cw::vs, x,
                        "jobtyp " + std::to_string(r.jobtyp) + (r.asym ? " asymmetric" : ""), {}, 0.0f, skip,
                        r.asym ? 0.2 : 0.03);
    // With a width and a mixing that do not change with the angle, the
    // position's derivative is complete.
    for (const int k : {4, 5, 7, 9}) cw::vs.pv(k) = 0.0f;
    const std::vector<int> others = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20};
    std::vector<int> not_first = others, not_second = others;
    not_first.push_back(13);
    not_second.push_back(17);
    for (const float x : {35.58f, 35.6f, 35.63f})
      check_derivatives(cw::sum_pv_peaks, cw::vs, x, "position 1, jobtyp " + std::to_string(r.jobtyp), {13}, 1e-3f,
                        not_second);
    for (const float x : {38.19f, 38.21f})
      check_derivatives(cw::sum_pv_peaks, cw::vs, x, "position 2, jobtyp " + std::to_string(r.jobtyp), {17}, 1e-3f,
                        not_first);
  }
  // One component: R has no derivative (it cannot be refined).
  cw_job(2, false);
  farray<float, 1> der(lsq::max_fit_params);
  float y = 0.0f;
  cw::sum_pv_peaks(1, 35.6f, y, packed(cw::vs), &der);
  EXPECT_EQ(der(1), 0.0f);
  EXPECT_EQ(cw::ka2_int(1), 0.0f);
  // Z at 0 has a zero derivative.
  cw::vs.pv(7) = 0.0f;
  cw::sum_pv_peaks(1, 35.6f, y, packed(cw::vs), &der);
  EXPECT_EQ(der(7), 0.0f);
}

TEST(FitModels, MixingFloorForTheFirstComponentOnly) {
  cw_job(1, false);
  cw::vs.pv(8) = -0.5f;  // eta0: mixing far below 0
  cw::vs.pv(9) = 0.0f;
  float y = 0.0f;
  cw::sum_pv_peaks(1, 35.6f, y, packed(cw::vs), nullptr);
  EXPECT_FLOAT_EQ(cw::eta1(1), -0.5f + 0.003f * 0.0f + 0.02f);
  // The first component used a mixing of 1.0e-6: its value is the Gaussian's.
  float d1, d2, d3, d4, d5, v_floor, v_raw;
  crystlib::prof_finger::prof_val(1.0e-6f, cw::fwhm1(1), 0, 0, 35.6f, 35.6f, d1, d2, d3, d4, d5, v_floor, false);
  crystlib::prof_finger::prof_val(cw::eta2(1), cw::fwhm2(1), 0, 0, 35.6f, cw::ka2_pos(1), d1, d2, d3, d4, d5, v_raw,
                                  false);
  const float expect = cw::ka1_int(1) * v_floor + cw::ka2_int(1) * v_raw + cw::backa_cwl(35.6f);
  // Peak 2 is 2.6 degrees away, more than 80 widths.
  EXPECT_NEAR(y, expect, 1e-5f * expect);
}

TEST(FitModels, BackgroundSegmentsAndTheirExtension) {
  cw_job(2, false);
  struct row {
    float x, expect;
  };
  // Points (33, 150), (36.5, 135), (40, 120): 15 down per 3.5 degrees.
  const float slope = -15.0f / 3.5f;
  for (const row r : {row{33.0f, 150.0f}, row{36.5f, 135.0f}, row{40.0f, 120.0f}, row{34.75f, 142.5f},
                      row{31.0f, 150.0f - 2.0f * slope}, row{42.0f, 120.0f + 2.0f * slope}})
    EXPECT_NEAR(cw::backa_cwl(r.x), r.expect, 1e-3f) << r.x;
  // One point: a constant; none: zero.
  cw::n_ba = 1;
  EXPECT_EQ(cw::backa_cwl(50.0f), 150.0f);
  cw::n_ba = 0;
  EXPECT_EQ(cw::backa_cwl(50.0f), 0.0f);
}

TEST(FitModels, SubProfilesAddUpToTheModel) {
  cw_job(1, true);
  farray<float, 1> x(3);
  x(1) = 35.6f;
  x(2) = 38.21f;
  x(3) = 34.0f;
  float y0 = 0.0f;
  cw::sum_pv_peaks(1, x(1), y0, packed(cw::vs), nullptr);
  farray<float, 2> sub(3, 2);
  cw::cwl_sub_profile(3, x, 5, sub);
  for (int i = 1; i <= 2; ++i) {
    float y = 0.0f;
    cw::sum_pv_peaks(1, x(i), y, packed(cw::vs), nullptr);
    const float bg = cw::backa_cwl(x(i));
    // A peak more than 25 widths away has a sub-profile of 0 there.
    float peaks = 0.0f;
    for (int j = 1; j <= 2; ++j) peaks += sub(i, j) != 0.0f ? sub(i, j) - bg : 0.0f;
    EXPECT_GT(peaks, 10.0f) << i;
    EXPECT_NEAR(peaks + bg, y, 1e-3f * y) << i;
  }
  EXPECT_EQ(sub(3, 2), 0.0f) << "outside 25 widths of every component";

  tof_job(0.3f);
  farray<float, 1> t(2);
  t(1) = 9800.0f;
  t(2) = 8000.0f;
  float yt = 0.0f;
  tof::sum_jorgensen_vondreele_peaks(1, t(1), yt, packed(tof::vs), nullptr);
  farray<float, 2> st(2, 2);
  tof::tof_sub_profile_jorgensen_vondreele(2, t, 2, st);
  const float bg = tof::backa_tof(t(1));
  EXPECT_NEAR((st(1, 1) - bg) + (st(1, 2) - bg) + bg, yt, 1e-3f * yt);
  EXPECT_EQ(st(2, 2), tof::backa_tof(8000.0f)) << "out of peak 2's range: the background";
}

TEST(FitModels, TimeOfFlightDerivativesAndTheLorentzianSwitch) {
  for (const float eta0 : {0.3f, 0.0f}) {
    tof_job(eta0);
    if (eta0 == 0.0f) {
      tof::vs.code(6) = 0;
      tof::vs.code(14) = 0;
      tof::vs.code(20) = 0;
    }
    // Positions apart: their derivative leaves out the change of the
    // variance with d, checked below with sigma1 = sigma2 = 0.
    for (const float x : {9700.0f, 9795.0f, 9800.0f, 9810.0f, 10300.0f, 10320.0f})
      check_derivatives(tof::sum_jorgensen_vondreele_peaks, tof::vs, x, "eta0 " + std::to_string(eta0), {}, 0.0f,
                        {9, 15});
    const float s2 = tof::vs.pv(3), s1 = tof::vs.pv(4);
    tof::vs.pv(3) = tof::vs.pv(4) = 0.0f;
    for (const float x : {9700.0f, 9795.0f, 9800.0f, 9810.0f, 10300.0f, 10320.0f})
      check_derivatives(tof::sum_jorgensen_vondreele_peaks, tof::vs, x, "positions, eta0 " + std::to_string(eta0),
                        {9, 15}, 0.05f, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20});
    tof::vs.pv(3) = s2;
    tof::vs.pv(4) = s1;
    EXPECT_EQ(crystlib::tof_profiles::lorentz_component_on, eta0 != 0.0f);
  }
  // A refine flag of 2 does not switch the Lorentzian part on; a flag of 1 does.
  tof_job(0.0f);
  tof::vs.code(14) = 0;
  tof::vs.code(20) = 0;
  tof::vs.code(6) = 2;
  value_at(tof::sum_jorgensen_vondreele_peaks, tof::vs, 9800.0f);
  EXPECT_FALSE(crystlib::tof_profiles::lorentz_component_on);
  tof::vs.code(6) = 1;
  value_at(tof::sum_jorgensen_vondreele_peaks, tof::vs, 9800.0f);
  EXPECT_TRUE(crystlib::tof_profiles::lorentz_component_on);
}

// The shape takes the magnitude of a peak's variance (the variance shift plus
// the global terms at the peak's d): the variance terms' derivatives are those
// of that magnitude on either side of zero, and where the global terms alone
// give nothing and the shift carries the variance.
TEST(FitModels, TimeOfFlightVarianceDerivativesOnBothSidesOfZero) {
  struct row {
    const char* what;
    float s2, s1, s0;
  };
  // With Sig-2 40 and Sig-1 30 the global terms are 705 at peak 1 (d = 1.96)
  // and 848 at peak 2 (d = 2.06); the shifts are 4 and -3.
  for (const row r : {row{"both variances negative", 40.0f, 30.0f, -1000.0f},
                      row{"peak 1 negative, peak 2 positive", 40.0f, 30.0f, -780.0f},
                      row{"global terms zero, the shifts carry the variance", 0.0f, 0.0f, 0.0f},
                      row{"global terms below zero, the shifts above", 0.0f, 0.0f, -1.0f}}) {
    for (const float eta0 : {0.3f, 0.0f}) {
      tof_job(eta0);
      tof::vs.pv(3) = r.s2;
      tof::vs.pv(4) = r.s1;
      tof::vs.pv(5) = r.s0;
      for (const float x : {9700.0f, 9795.0f, 9800.0f, 9810.0f, 10300.0f, 10320.0f})
        check_derivatives(tof::sum_jorgensen_vondreele_peaks, tof::vs, x,
                          std::string(r.what) + ", eta0 " + std::to_string(eta0), {}, 0.0f, {9, 15});
    }
  }
  // The sign is that of the variance: at peak 1's centre, with Sig-0 putting
  // its variance (4 + 20 + 705.5) at minus that value, the same value and
  // the Sig-0 derivative of the other sign (peak 2 is some 17 widths away).
  tof_job(0.0f);
  tof::vs.code(6) = tof::vs.code(14) = tof::vs.code(20) = 0;
  farray<float, 1> der(lsq::max_fit_params);
  float y_above = 0.0f, y_below = 0.0f;
  tof::sum_jorgensen_vondreele_peaks(1, 9800.0f, y_above, packed(tof::vs), &der);
  const float above = der(5);
  const double global_terms = 40.0 * std::pow(1.96, 4) + 30.0 * 1.96 * 1.96;
  tof::vs.pv(5) = float(-2.0 * (4.0 + global_terms) - 20.0);
  tof::sum_jorgensen_vondreele_peaks(1, 9800.0f, y_below, packed(tof::vs), &der);
  EXPECT_LT(above, 0.0f) << "a wider peak is lower at its centre";
  EXPECT_NEAR(y_below, y_above, 1e-4f * y_above);
  EXPECT_NEAR(der(5), -above, 1e-3f * std::fabs(above));
}

// The step limit of the time-of-flight fit: steps that keep every variance
// above zero, and variances already at or below zero, are left as they are;
// a step that would carry a variance from above zero to zero or below is
// shortened along its direction so that the variance falls to half its value.
TEST(FitModels, TimeOfFlightStepLimitKeepsVariancesPositive) {
  // Free: Sig-0, the two positions and the two variance shifts.
  tof_job(0.0f);
  for (int k = 1; k <= tof::vs.np; ++k) tof::vs.code(k) = 0;
  const int free_slots[5] = {5, 9, 11, 15, 17};
  for (const int k : free_slots) tof::vs.code(k) = 1;
  auto variance = [](const farray<float, 1>& a, int peak) {
    // a: Sig-0, position 1, shift 1, position 2, shift 2.
    const double d = a(peak == 1 ? 2 : 4) / 5000.0;
    return double(a(peak == 1 ? 3 : 5)) + a(1) + 30.0 * d * d + 40.0 * d * d * d * d;
  };
  struct row {
    const char* what;
    float start[5], step[5];
    bool shortened;
  };
  const row rows[] = {
      {"a step that stays positive", {20, 9800, 4, 10300, -3}, {-500, 3, -100, -2, 50}, false},
      {"Sig-0 through zero for both peaks", {20, 9800, 4, 10300, -3}, {-3000, 5, 0, 5, 0}, true},
      {"peak 2's shift through zero", {20, 9800, 4, 10300, -3}, {0, 0, 0, 0, -2000}, true},
      {"peak 1 already negative, peak 2 kept", {-800, 9800, 4, 10300, -3}, {-10, 0, -50, 0, 0}, false},
  };
  for (const row& r : rows) {
    farray<float, 1> a(5), trial(5);
    for (int j = 1; j <= 5; ++j) {
      a(j) = r.start[j - 1];
      trial(j) = r.start[j - 1] + r.step[j - 1];
    }
    tof::keep_variances_positive(a, trial, 5);
    if (!r.shortened) {
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(trial(j), r.start[j - 1] + r.step[j - 1]) << r.what << " " << j;
      continue;
    }
    // Along the step: every value moved by the same fraction of its shift.
    const int moved = r.step[0] != 0.0f ? 1 : 5;
    const float t = (trial(moved) - a(moved)) / r.step[moved - 1];
    EXPECT_GT(t, 0.0f) << r.what;
    EXPECT_LT(t, 1.0f) << r.what;
    for (int j = 1; j <= 5; ++j)
      EXPECT_NEAR(trial(j), a(j) + t * r.step[j - 1], 1e-3f * (std::fabs(a(j)) + std::fabs(r.step[j - 1])))
          << r.what << " " << j;
    bool near_half = false;
    for (int peak : {1, 2}) {
      const double before = variance(a, peak), after = variance(trial, peak);
      if (before <= 0.0) continue;
      EXPECT_GE(after, 0.5 * before * (1.0 - 1e-3)) << r.what << " peak " << peak;
      if (std::fabs(after - 0.5 * before) < 1e-3 * before) near_half = true;
    }
    EXPECT_TRUE(near_half) << r.what << ": shortened no more than it needs";
  }
}

TEST(FitModels, ConstantWavelengthFitAgreesWithScipy) {
  const lsq_case k = read_lsq_case("cwpv");
  ASSERT_EQ(k.start.size(), 8u);
  cw::jobtyp = 2;
  cw::rla = 1.0f;
  cw::asymmetry_switch = false;
  cw::n_ba = 2;
  cw::bac_pos(1) = 33.0f;
  cw::bac_pos(2) = 40.0f;
  ASSERT_TRUE(cw::set_nampar(2, 2));
  cw::vs.np = 9 + 2 + 8;
  for (int i = 1; i <= cw::vs.np; ++i) {
    cw::vs.pv(i) = 0.0f;
    cw::vs.code(i) = 0;
  }
  // U = V = 0 as in the fixture: a width that does not change with the angle.
  // Free: W, eta0, both background points, position and intensity of both peaks.
  const int free_slots[8] = {6, 8, 10, 11, 12, 13, 16, 17};
  for (int j = 0; j < 8; ++j) {
    cw::vs.pv(free_slots[j]) = float(k.start[j]);
    cw::vs.code(free_slots[j]) = 1;
  }
  cw::c = lsq::fit_conditions{};
  cw::c.icyc = 40;
  cw::c.corrmax = 50;
  farray<float, 1> x = k.fx(), y = k.fy(), w = k.fw(), yc(int(k.x.size()));
  const auto path = test_temp_path("cw_fit.out");
  ASSERT_EQ(crystlib::units::open_unit(42, path.string(), "replace"), 0);
  float chi2 = 0.0f;
  lsq::init_err_lsq();
  lsq::marquardt_fit(cw::sum_pv_peaks, x, y, w, yc, x.size(), cw::c, cw::vs, 42, chi2);
  crystlib::units::close_unit(42);
  EXPECT_TRUE(cw::c.reached);
  EXPECT_FALSE(lsq::err_lsq) << lsq::ERR_MESS_LSQ;
  for (int j = 0; j < 8; ++j) {
    const int i = free_slots[j];
    // The model in single precision moves the minimum of this flat window by
    // up to a tenth of a deviation (its chi-square at scipy's values is 1e-5
    // above its own minimum).
    EXPECT_NEAR(cw::vs.pv(i), k.solution[j], std::max(1e-4 * std::fabs(k.solution[j]), 0.1 * k.sigma[j]))
        << cw::vs.nampar(i);
    // The deviations come from the single-precision normal matrix.
    EXPECT_NEAR(cw::vs.spv(i), k.sigma[j], 5e-4 * k.sigma[j]) << cw::vs.nampar(i);
  }
  EXPECT_NEAR(chi2, k.chi2, 1e-4 * k.chi2);
  EXPECT_LT(chi2, k.chi2 * (1 + 1e-6)) << "not above scipy's minimum";
}
