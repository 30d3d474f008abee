// Flipping ratios: the collinear ferromagnet for every extinction model with
// unit factors, the scale selector, the stored structure factors, the
// symmetry images of an orbital atom, the derivatives of R against finite
// differences, and the extinction factors with their guards.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/otl_reflct_util.h"

#include "crystlib/program_stop.h"
#include "engine/flipr.h"
#include "engine/fxtal.h"
#include "test_flipr_support.h"

namespace {

using namespace flipr_test;

// Phase 1 (cubic 5 A, identity only) with one MPOL atom at the origin: F_N =
// b, F_M = 0.2696 P19 (<j0> = 1 at every s2); reflection 1 with q^2 = q2.
void ferromagnet(float b, float P19, float q2) {
  set_phase({5, 5, 5}, {90, 90, 90});
  set_operators({1}, {{0, 0, 0}});
  tp::IEXTINC(1) = 0, tp::R_LAMBDA(1) = 0.84f, tp::IPOW(1) = 0;
  for (int s = 1; s <= 18; ++s) tp::PAR(1, s, 1) = 0.0f, tp::LPAR(1, s, 1) = 0, tp::APAR(1, s, 1) = 1.0f;
  tp::PAR(1, 1, 1) = 1.0f, tp::PAR(1, 12, 1) = 1.0f;
  tp::polarp = tp::polarm = 1.0f;
  tp::flip_nuclear = 0, tp::MAXS = 0, tp::ICRYG = 0, tp::JFOU(1) = 0, tp::JCIL = 0;
  tp::DFP(1, 1) = b, tp::DFPP(1, 1) = 0.0f;
  for (int m = 1; m <= 28; ++m) tp::AC(m, 2, 1) = 0.0f;
  tp::AC(7, 2, 1) = 1.0f;
  set_atom(1, "MPOL", {0, 0, 0});
  tp::PTR(1, 1, 1) = -1, tp::PTR(1, 2, 1) = -2;
  tp::XL(1, 19) = P19;
  tp::ICOD(1, 1) = 1, tp::GAM(1, 1) = q2;
  tp::REFS(1, 1, 1) = 0.5f, tp::REFS(1, 2, 1) = 0.3f, tp::REFS(1, 3, 1) = 0.1f;
  tp::IREFS(1, 1) = ((1 + 128) * 256 + 128) * 256 + 128;
}

float ratio(const vec3f& h = {1, 0, 0}, float s2 = 0.01f, int nsym = 1, int natm = 1, int icent = 1) {
  float fr = 0;
  fm::flipr(1, 1, 1, nsym, natm, 0, icent, h, s2, fr);
  return fr;
}

TEST(FlippingRatios, CollinearFerromagnetForEveryExtinctionModelWithUnitFactors) {
  model_guard g;
  const float b = 0.954f, P19 = 1.3f;
  const double FN = b, FM = 0.2696 * P19;
  struct c {
    float q2, pp, pm;
  };
  for (const c& t : {c{1.0f, 1.0f, 1.0f}, c{0.6f, 0.9f, 0.8f}, c{0.25f, 0.95f, 0.95f}}) {
    // The textbook ratio: non-spin-flip |F_N +/- q^2 F_M|^2 mixed by the
    // polarisation, and the spin-flip q^2 (1 - q^2) F_M^2 once.
    const double q2 = t.q2;
    const double sf = q2 * (1 - q2) * FM * FM;
    const double up = (FN + q2 * FM) * (FN + q2 * FM), dn = (FN - q2 * FM) * (FN - q2 * FM);
    const double Rp = 0.5 * (1 + t.pp) * up + 0.5 * (1 - t.pp) * dn + sf;
    const double Rm = 0.5 * (1 - t.pm) * up + 0.5 * (1 + t.pm) * dn + sf;
    for (int model = 0; model <= 4; ++model) {
      ferromagnet(b, P19, t.q2);
      tp::polarp = t.pp, tp::polarm = t.pm;
      tp::IEXTINC(1) = model;
      tp::PAR(1, 14, 1) = model == 2 || model == 3 ? 0.2f : 0.0f;  // Ext1 = 0: factor 1
      EXPECT_NEAR(ratio(), Rp / Rm, 2e-5 * Rp / Rm) << "model " << model << " q2 " << t.q2;
    }
  }
  // Full polarisation along q: ((F_N + F_M)/(F_N - F_M))^2.
  ferromagnet(b, P19, 1.0f);
  EXPECT_NEAR(ratio(), std::pow((FN + FM) / (FN - FM), 2), 1e-4);
  EXPECT_NEAR(tp::GGI(1, 1), FN, 1e-6);
  EXPECT_NEAR(tp::ASFA(1, 1), FM, 1e-6);
  EXPECT_EQ(tp::CCI(1, 1), 0.0f);
  EXPECT_EQ(tp::BSFA(1, 1), 0.0f);
}

// The integrated-intensity calculation of a flipping-ratio phase takes the
// ratio as the calculated value of the reflection.
TEST(FlippingRatios, IntegratedIntensitiesOfAFlippingRatioPhaseAreTheRatios) {
  model_guard g;
  ferromagnet(0.954f, 1.3f, 1.0f);
  const int jbt = tp::JBT(1), itypd = tp::ITYPDATA(1);
  tp::JBT(1) = 10, tp::ITYPDATA(1) = 2;
  const int hkl[3] = {1, 0, 0};
  float f2 = 0.0f;
  engine::integrated_mod::integ_seljbt(1, 1, 1, 1, 1, 0, 1, hkl, {1, 0, 0}, 0.01f, f2);
  tp::JBT(1) = jbt, tp::ITYPDATA(1) = itypd;
  EXPECT_NEAR(f2, std::pow((0.954 + 0.2696 * 1.3) / (0.954 - 0.2696 * 1.3), 2), 1e-4);
}

TEST(FlippingRatios, ScaleSelectorAndNuclearFactorsFromTheFile) {
  model_guard g;
  ferromagnet(0.954f, 1.3f, 1.0f);
  const float bk = tp::BK(tp::MaxPOINT - tp::MaxREFLT + 1, 1) = 123.0f;
  tp::PAR(1, 12, 1) = 0.5f, tp::PAR(1, 6, 1) = 7.0f;
  tp::ICOD(1, 1) = -6;  // Scale6 is phase slot 12
  ratio();
  EXPECT_NEAR(tp::ASFA(1, 1), 0.5 * 0.2696 * 1.3, 1e-6);
  EXPECT_EQ(tp::BK(tp::MaxPOINT - tp::MaxREFLT + 1, 1), bk);  // the background is left alone
  for (int bad : {0, 7, -9}) {
    tp::ICOD(1, 1) = bad;
    EXPECT_THROW(ratio(), crystlib::program_stop) << bad;
  }
  // Nuclear structure factors given by the file.
  tp::ICOD(1, 1) = 1;
  tp::flip_nuclear = 1;
  tp::REFS(1, 5, 1) = 2.0f, tp::REFS(1, 6, 1) = 0.5f;
  ratio();
  EXPECT_EQ(tp::GGI(1, 1), 2.0f);
  EXPECT_EQ(tp::CCI(1, 1), 0.5f);
  EXPECT_NEAR(tp::ASFA(1, 1), 0.2696 * 1.3, 1e-6);
}

// The images of an orbital atom under a fourfold axis are the atoms placed
// by hand with their local frames turned by the inverse operator.
TEST(FlippingRatios, OrbitalAtomImagesFollowTheOperators) {
  model_guard g;
  ferromagnet(0.6f, 1.0f, 0.7f);
  set_phase({5, 5, 7}, {90, 90, 90});
  // x,y,z; -y,x,z; -x,-y,z; y,-x,z.
  const int rots[4] = {1, 16, 2, 15};
  set_operators({1, 16, 2, 15}, {{0, 0, 0}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0.5f}});
  const float c30 = std::cos(0.5236f), s30 = std::sin(0.5236f);
  const float M[3][3] = {{1, 0, 0}, {0, c30, -s30}, {0, s30, c30}};
  auto dipo = [&](int j, const vec3f& x, const float mat[3][3]) {
    set_atom(j, "DIPO", x, j, {-2});
    tp::PTR(j, 1, 1) = -1, tp::PTR(j, 2, 1) = -2;
    tp::XL(j, 19) = 1.0f, tp::XL(j, 20) = 0.3f, tp::XL(j, 21) = 0.5f, tp::XL(j, 22) = 40.0f, tp::XL(j, 23) = 0.8f;
    tp::XL(j, 24) = -20.0f, tp::XL(j, 25) = 2.5f;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) tp::den_nlm(j).mat(a + 1, b + 1) = mat[a][b];
  };
  const vec3f x{0.1f, 0.23f, 0.31f}, h{1, 2, 1};
  dipo(1, x, M);
  ratio(h, 0.06f, 4, 1);
  const float fr = tp::ASFA(1, 1), fi = tp::BSFA(1, 1);
  // By hand: image k at R_k x + t_k with the frame M R_k^-1.
  set_operators({1}, {{0, 0, 0}});
  for (int k = 0; k < 4; ++k) {
    const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(rots[k]);
    vec3f xk;
    for (int i = 1; i <= 3; ++i) xk(i) = R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3) + (k % 2 ? (i == 3 ? 0.5f : 0) : 0);
    float Mk[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        float s = 0;
        for (int c = 0; c < 3; ++c) s += M[a][c] * R(b + 1, c + 1);  // R^-1 = R^T
        Mk[a][b] = s;
      }
    dipo(k + 1, xk, Mk);
  }
  ratio(h, 0.06f, 1, 4);
  EXPECT_NEAR(tp::ASFA(1, 1), fr, 1e-6);
  EXPECT_NEAR(tp::BSFA(1, 1), fi, 1e-6);
  EXPECT_GT(std::fabs(fr) + std::fabs(fi), 1e-3);
}

TEST(FlippingRatiosDerivatives, ScaleExtinctionAndFormFactorSlotsMatchFiniteDifferences) {
  model_guard g;
  struct c {
    int model;
    std::vector<std::pair<int, float>> ext;  // phase slot, value
  };
  for (const c& t : {c{0, {}}, c{1, {{13, 300.0f}}}, c{4, {{13, 3e4f}, {14, 2e4f}, {15, 5e4f}, {16, 1e4f}, {17, -1e4f}, {18, 2e4f}}}}) {
    ferromagnet(0.7f, 1.0f, 0.8f);
    set_phase({5, 5, 7}, {90, 90, 90});
    set_operators({1, 2}, {{0, 0, 0}, {0, 0, 0.5f}});
    tp::polarp = 0.93f, tp::polarm = 0.9f;
    tp::IEXTINC(1) = t.model;
    tp::PAR(1, 1, 1) = 1.4f;  // the scale multiplies the form-factor derivatives
    tp::R_LAMBDA(1) = 0.9f;
    // An MPOL atom and a DIPO atom, both off the axis.
    set_atom(1, "MPOL", {0.13f, 0.21f, 0.07f});
    tp::PTR(1, 1, 1) = -1, tp::PTR(1, 2, 1) = -2, tp::XL(1, 19) = 1.1f;
    set_atom(2, "DIPO", {0.3f, 0.15f, 0.2f}, 1, {-2});
    tp::PTR(2, 1, 1) = -1, tp::PTR(2, 2, 1) = -2;
    tp::XL(2, 19) = 0.9f, tp::XL(2, 20) = 0.4f, tp::XL(2, 21) = 0.3f, tp::XL(2, 22) = 25.0f, tp::XL(2, 23) = 0.7f,
    tp::XL(2, 24) = -60.0f, tp::XL(2, 25) = 2.2f;
    // Parameters: 1 scale (multiplier 2), 2 MPOL P19, 3 DIPO A(11-), 4 DIPO
    // Zeff, 5 DIPO Phi(11-) (multiplier -1), 6.. extinction.
    std::vector<std::pair<float*, float>> p = {{&tp::PAR(1, 1, 1), 2.0f}, {&tp::XL(1, 19), 1.0f}, {&tp::XL(2, 21), 1.0f},
                                               {&tp::XL(2, 25), 1.0f}, {&tp::XL(2, 22), -1.0f}};
    tp::LPAR(1, 1, 1) = 1, tp::APAR(1, 1, 1) = 2.0f;
    tp::LP(1, 19) = 2, tp::LP(2, 21) = 3, tp::LP(2, 25) = 4, tp::LP(2, 22) = 5, tp::A(2, 22) = -1.0f;
    int code = 6;
    for (auto [s, v] : t.ext) {
      tp::PAR(1, s, 1) = v, tp::LPAR(1, s, 1) = code++;
      p.push_back({&tp::PAR(1, s, 1), 1.0f});
    }
    const int n = int(p.size());
    const vec3f h{1, 2, 3};
    const float s2 = 0.25f * (1.0f / 25 + 4.0f / 25 + 9.0f / 49);
    tp::MAXS = n;
    for (int i = 1; i <= n; ++i) tp::DERIV(i) = 0.0f;
    ratio(h, s2, 2, 2);
    std::vector<float> d(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) d[size_t(i)] = tp::DERIV(i);
    tp::MAXS = 0;
    for (int i = 1; i <= n; ++i) {
      float* q = p[size_t(i - 1)].first;
      const float v = *q, hstep = i == 5 ? 0.05f : 1e-3f * std::max(1.0f, std::fabs(v));
      *q = v + hstep;
      const float a = ratio(h, s2, 2, 2);
      *q = v - hstep;
      const float b = ratio(h, s2, 2, 2);
      *q = v;
      const double fd = p[size_t(i - 1)].second * (a - b) / (2 * hstep);
      // Compared per relative change of the parameter.
      const double w = std::max(1.0f, std::fabs(v));
      EXPECT_GT(std::fabs(fd) * w, 1e-4) << "model " << t.model << " parameter " << i;
      EXPECT_NEAR(d[size_t(i)] * w, fd * w, 3e-4 + 1e-3 * std::fabs(fd) * w) << "model " << t.model << " parameter " << i;
    }
  }
}

TEST(FlippingRatioExtinction, GuardsAndDerivatives) {
  model_guard g;
  ferromagnet(0.9f, 2.0f, 0.7f);
  float yp, ym, y3, dp[6], dm[6], d3[6], df[6];
  auto run = [&](const vec3f& h, float s2, float fn, float fm_) {
    fm::correct_fr(1, 1, 1, h, s2, fn, 0.1f, fm_, 0.05f, yp, ym, y3, dp, dm, d3, df);
  };
  tp::IEXTINC(1) = 1, tp::PAR(1, 13, 1) = 0.5f;
  // No correction: the 000 reflection, peak-cluster data, no Bragg angle.
  run({0, 0, 0}, 0.0f, 1.0f, 0.5f);
  EXPECT_EQ(yp, 1.0f);
  tp::IPOW(1) = 2;
  run({1, 0, 0}, 0.01f, 1.0f, 0.5f);
  EXPECT_EQ(ym, 1.0f);
  tp::IPOW(1) = 0;
  run({9, 9, 9}, 4.0f, 1.0f, 0.5f);  // lambda sqrt(s2) = 1.68
  EXPECT_EQ(yp, 1.0f);
  EXPECT_EQ(dp[0], 0.0f);
  // Model 1: y = (1 + 0.001 lambda^3 I / sin 2theta Ext1)^-1/2 for the
  // non-spin-flip intensity of the + state.
  const float s2 = 0.04f;
  run({1, 1, 0}, s2, 1.0f, 0.5f);
  {
    const double q2 = 0.7, fn = 1.0, fni = 0.1, fmr = 0.5, fmi = 0.05;
    const double I = fn * fn + fni * fni + q2 * q2 * (fmr * fmr + fmi * fmi) + 2 * q2 * (fn * fmr + fni * fmi);
    const double l = 0.84, th = std::asin(l * std::sqrt(s2));
    EXPECT_NEAR(yp, 1.0 / std::sqrt(1 + 0.001 * l * l * l * I / std::sin(2 * th) * 0.5), 1e-6);
  }
  // Derivatives with respect to the parameters and to F_M, models 1 and 4.
  for (int model : {1, 4}) {
    tp::IEXTINC(1) = model;
    for (int j = 13; j <= 18; ++j) tp::PAR(1, j, 1) = model == 1 ? (j == 13 ? 30.0f : 0.0f) : 1.0e4f + 2.0e3f * float(j - 13);
    const vec3f h{1, 2, 1};
    run(h, s2, 1.0f, 0.5f);
    const float base[3] = {yp, ym, y3};
    float D[3][6], F[6];
    for (int j = 0; j < 6; ++j) D[0][j] = dp[j], D[1][j] = dm[j], D[2][j] = d3[j], F[j] = df[j];
    for (int j = 0; j < (model == 1 ? 1 : 6); ++j) {
      float& e = tp::PAR(1, 13 + j, 1);
      const float v = e, step = 0.01f * std::max(1.0f, v);
      e = v + step;
      run(h, s2, 1.0f, 0.5f);
      const float up[3] = {yp, ym, y3};
      e = v - step;
      run(h, s2, 1.0f, 0.5f);
      const float dn[3] = {yp, ym, y3};
      e = v;
      // Per relative change of the parameter.
      EXPECT_GT(std::fabs(up[0] - dn[0]) / (2 * step) * v, 1e-3) << "model " << model << " Ext" << j + 1;
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(D[i][j] * v, (up[i] - dn[i]) / (2 * step) * v, 2e-4) << "model " << model << " Ext" << j + 1 << " y" << i;
    }
    const float step = 1e-3f;
    run(h, s2, 1.0f, 0.5f + step);
    const float up[3] = {yp, ym, y3};
    run(h, s2, 1.0f, 0.5f - step);
    for (int i = 0; i < 3; ++i) {
      const float fd = (up[i] - (i == 0 ? yp : i == 1 ? ym : y3)) / (2 * step);
      EXPECT_GT(std::fabs(fd), 1e-3) << "model " << model << " y" << i;
      EXPECT_NEAR(F[2 * i], fd, 2e-3 + 2e-3 * std::fabs(fd)) << "model " << model << " y" << i;
    }
    (void)base;
  }
}

// Model 1 is the isotropic Shelx-like correction: cctbx's factor for the
// same cell, wavelength, parameter, reflection and intensity (I+ = |F_N|^2
// with q^2 = 0).
TEST(FlippingRatioExtinction, IsotropicModelAgreesWithTheShelxCorrection) {
  model_guard g;
  ferromagnet(1.0f, 1.0f, 0.0f);
  tp::IEXTINC(1) = 1;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/flipr/shelx_extinction.txt");
  ASSERT_TRUE(in);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    float a, b, c, al, be, ga, lambda, x, I;
    int h, k, l;
    double y;
    ls >> a >> b >> c >> al >> be >> ga >> lambda >> x >> h >> k >> l >> I >> y;
    set_phase({a, b, c}, {al, be, ga});
    tp::R_LAMBDA(1) = lambda, tp::PAR(1, 13, 1) = x;
    const vec3f hv{float(h), float(k), float(l)};
    const float stl = crystlib::reflections_utilities::hs_r(hv, tp::cellp(1));
    float yp, ym, y3, dp[6], dm[6], d3[6], df[6];
    fm::correct_fr(1, 1, 1, hv, stl * stl, std::sqrt(I), 0.0f, 0.0f, 0.0f, yp, ym, y3, dp, dm, d3, df);
    EXPECT_NEAR(yp, y, 2e-6 * y) << line;
    ++n;
  }
  EXPECT_EQ(n, 5);
}

}  // namespace
