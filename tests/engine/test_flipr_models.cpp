// Magnetic form-factor models: Gaunt coefficients of the real harmonics,
// the d and f orbitals against their closed forms, every model's derivatives
// against finite differences, the normalisation and phase rules, the
// multipole and MPOL special cases, and the dispatcher's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/otl_spher_harm.h"
#include "crystlib/program_stop.h"
#include "engine/flipr_internal.h"
#include "test_flipr_support.h"
#include "test_strfac_support.h"

namespace {

using namespace flipr_test;
constexpr double pi = 3.14159265358979323846;

TEST(MagneticModels, GauntCoefficientsOfTheRealHarmonics) {
  struct c {
    int L, M, l1, m1, l2, m2;
    double G;
  };
  // Orbitals named by degree and signed order (negative: sine type).
  const c cases[] = {
      {0, 0, 2, 1, 2, 1, 0.2820948},   {2, 2, 1, 1, 1, 1, 0.218509704},  {2, -2, 1, 1, 1, -1, 0.218509704},
      {2, 0, 1, 0, 1, 0, 0.252313286}, {2, 0, 2, 2, 2, 2, -0.1802238},   {2, 1, 2, 2, 2, 1, 0.1560784},
      {2, -1, 2, 2, 2, -1, -0.1560784}, {4, -1, 2, -2, 2, 1, -0.0637187}, {4, 4, 2, -2, 2, -2, -0.2384136},
      {2, -2, 3, 2, 3, -2, 0.0},       {2, -2, 3, -2, 3, 0, -0.1880632}, {4, -3, 3, -3, 3, 0, -0.2035507},
      {6, -1, 3, 2, 3, -1, 0.0858933},  {6, -1, 3, -2, 3, 1, -0.0858933}, {6, 6, 3, 3, 3, 3, 0.2548006},   {6, 0, 3, 0, 3, 0, 0.2370879},
      {2, 1, 1, 1, 1, 0, 0.218509704},
  };
  for (const c& t : cases)
    EXPECT_NEAR(fm::gaunt(t.L, t.M, t.l1, t.m1, t.l2, t.m2), t.G, 2e-7)
        << t.L << " " << t.M << " " << t.l1 << " " << t.m1 << " " << t.l2 << " " << t.m2;
}

TEST(MagneticModels, HarmonicPolynomialsAreTheLibrarysRealHarmonics) {
  for (const vec3f& u : {vec3f{0, 0, 1}, vec3f{0.48f, -0.6f, 0.64f}, vec3f{-0.8f, 0.0f, -0.6f}, vec3f{0.0f, 1.0f, 0.0f}}) {
    double Y[49];
    fm::real_harmonics(6, u(1), u(2), u(3), Y);
    for (int l = 0; l <= 6; ++l)
      for (int m = -l; m <= l; ++m)
        EXPECT_NEAR(Y[l * l + l + m], crystlib::spherical_harmonics::real_spher_harm_ucvec(l, std::abs(m), m >= 0 ? 1 : -1, u),
                    2e-6)
            << l << " " << m << " at " << u(1) << " " << u(2) << " " << u(3);
  }
}

// One orbital atom (record 1, Slater power 3, exponent 3.1).
void orbital_atom(const std::string& kind, int zslot) {
  set_atom(1, kind, {0, 0, 0}, 1, {-3, 2});
  tp::XL(1, 19) = 1.0f;
  tp::XL(1, zslot) = 3.1f;
}

TEST(MagneticModels, DAndFOrbitalsAlongTheirAxesMatchTheClosedForms) {
  model_guard g;
  const float s2 = 0.06f;
  const float k = float(4 * pi * std::sqrt(s2));
  float rj[4], drj[4];
  fm::irj_slater(3, 6, 3.1f, k, rj, drj, 4);
  float fr, fi;
  orbital_atom("QUAD", 29);
  tp::XL(1, 27) = 2.0f;  // only A(20+)
  fm::quad_ffactor(1, 1, s2, {0, 0, 1}, fr, fi, nullptr, nullptr);
  EXPECT_NEAR(fr, rj[0] - 10.0 / 7 * rj[1] + 18.0 / 7 * rj[2], 2e-6);
  EXPECT_EQ(fi, 0.0f);
  fm::quad_ffactor(1, 1, s2, {1, 0, 0}, fr, fi, nullptr, nullptr);
  EXPECT_NEAR(fr, rj[0] + 5.0 / 7 * rj[1] + 27.0 / 28 * rj[2], 2e-6);
  orbital_atom("HXAP", 33);
  tp::XL(1, 31) = 0.5f;  // only A(30+)
  fm::hxap_ffactor(1, 1, s2, {0, 0, 1}, fr, fi, nullptr, nullptr);
  EXPECT_NEAR(fr, rj[0] - 4.0 / 3 * rj[1] + 18.0 / 11 * rj[2] - 100.0 / 33 * rj[3], 2e-6);
  // QUAD with A(21+) = A(21-) and a phase of 90 degrees is axially
  // symmetric; without the phase it is not.
  orbital_atom("QUAD", 29);
  tp::XL(1, 23) = 1.0f, tp::XL(1, 25) = 1.0f, tp::XL(1, 26) = 90.0f;
  float a, b, d;
  const float st = std::sin(0.7f), ct = std::cos(0.7f);
  fm::quad_ffactor(1, 1, s2, {st, 0, ct}, a, fi, nullptr, nullptr);
  fm::quad_ffactor(1, 1, s2, {st * std::cos(1.1f), st * std::sin(1.1f), ct}, b, fi, nullptr, nullptr);
  EXPECT_NEAR(a, b, 1e-6);
  tp::XL(1, 26) = 0.0f;
  fm::quad_ffactor(1, 1, s2, {st * std::cos(1.1f), st * std::sin(1.1f), ct}, d, fi, nullptr, nullptr);
  EXPECT_GT(std::fabs(a - d), 1e-3);
}

// Every parameter slot of the model, with the value perturbed by finite
// differences through the dispatcher (factor 0.2696 included).
TEST(MagneticModels, DerivativesOfEveryModelMatchFiniteDifferences) {
  model_guard g;
  struct c {
    std::string kind;
    std::vector<int> nl;
    std::vector<std::pair<int, float>> slots;
  };
  const c cases[] = {
      {"DIPO", {4}, {{19, 0.8f}, {20, 0.3f}, {21, -0.5f}, {22, 40.0f}, {23, 0.7f}, {24, -75.0f}, {25, 2.2f}}},
      {"QUAD", {-2}, {{19, 1.2f}, {20, 0.3f}, {21, 0.4f}, {22, 20.0f}, {23, -0.6f}, {24, 130.0f}, {25, 0.2f}, {26, -50.0f}, {27, 0.9f}, {28, 10.0f}, {29, 3.3f}}},
      {"HXAP", {5}, {{19, 1.0f}, {20, 0.2f}, {21, 0.3f}, {22, 15.0f}, {23, 0.4f}, {24, -30.0f}, {25, 0.1f}, {26, 60.0f}, {27, 0.5f}, {28, 5.0f}, {29, -0.3f}, {30, 100.0f}, {31, 0.8f}, {32, -20.0f}, {33, 4.0f}}},
      {"DISP", {3, 2}, {{19, 0.9f}, {20, 0.5f}, {21, 0.2f}, {22, 30.0f}, {23, -0.4f}, {24, 70.0f}, {25, 0.6f}, {26, -40.0f}, {27, 2.5f}, {28, 1.8f}}},
      {"DISP", {-2, 1}, {{19, 0.9f}, {20, 0.5f}, {21, 0.2f}, {22, 30.0f}, {23, -0.4f}, {24, 70.0f}, {25, 0.6f}, {26, -40.0f}, {27, 2.5f}, {28, 1.8f}}},
      {"MULT", {2, 4, 3, 2, 4, 4}, {{19, 0.7f}, {20, 3.0f}, {21, 0.2f}, {22, 5.0f}, {23, 0.1f}, {24, -0.3f}, {25, 0.2f}, {26, 2.5f}, {27, 0.1f}, {29, 0.4f}, {31, -0.2f}, {32, 3.5f}, {33, 0.3f}, {36, 0.2f}, {39, -0.1f}, {40, 4.0f}, {41, 0.2f}, {45, 0.3f}, {49, -0.1f}, {50, 4.5f}}},
  };
  const vec3f u{0.48f, -0.6f, 0.64f};
  const float s2 = 0.04f;
  for (const c& t : cases) {
    set_atom(1, t.kind, {0, 0, 0}, 1, t.nl);
    for (auto [s, v] : t.slots) tp::XL(1, s) = v, tp::LP(1, s) = s;
    float fr, fi, dr[64], di[64];
    fm::mag_ffactor(1, 1, s2, u, fr, fi, dr, di);
    for (auto [s, v] : t.slots) {
      const bool angle = v > 9.0f && t.kind != "MULT";
      const float h = angle ? 0.05f : 1e-3f;
      float p[2], m[2], x;
      tp::XL(1, s) = v + h;
      fm::mag_ffactor(1, 1, s2, u, p[0], p[1], nullptr, nullptr);
      tp::XL(1, s) = v - h;
      fm::mag_ffactor(1, 1, s2, u, m[0], m[1], nullptr, nullptr);
      tp::XL(1, s) = v;
      x = (p[0] - m[0]) / (2 * h);
      EXPECT_NEAR(dr[s - 1], x, 2e-3 * (1 + std::fabs(x))) << t.kind << " slot " << s;
      x = (p[1] - m[1]) / (2 * h);
      EXPECT_NEAR(di[s - 1], x, 2e-3 * (1 + std::fabs(x))) << t.kind << " slot " << s << " (imaginary)";
    }
    if (t.kind != "MULT") {
      // Slot 19 times Occ is the form factor; a common scale of the
      // amplitudes changes nothing.
      EXPECT_NEAR(dr[18] * tp::XL(1, 19), fr, 1e-6) << t.kind;
      double sum = 0.0;
      for (int s : {20, 21, 23, 25, 27, 29, 31})
        if (s <= (t.kind == "DIPO" ? 23 : t.kind == "QUAD" ? 27 : t.kind == "DISP" ? 25 : 31)) sum += tp::XL(1, s) * dr[s - 1];
      EXPECT_NEAR(sum, 0.0, 1e-6) << t.kind;
    }
  }
}

TEST(MagneticModels, NormalisationPhasesAndTheZeroScatteringVector) {
  model_guard g;
  float fr, fi, dr[64], di[64];
  // A pure Y11c p orbital: at s2 = 0 the form factor is the population.
  set_atom(1, "DIPO", {0, 0, 0}, 1, {-2});
  tp::XL(1, 19) = 0.7f, tp::XL(1, 20) = 1.0f, tp::XL(1, 25) = 2.0f;
  fm::dipo_ffactor(1, 1, 0.0f, {0.6f, 0.0f, 0.8f}, fr, fi, nullptr, nullptr);
  EXPECT_NEAR(fr, 0.7f, 1e-6);
  // Scaled amplitudes give the same form factor; stored phases come back
  // reduced into (-360, 360) with their sign.
  tp::XL(1, 21) = 0.4f, tp::XL(1, 23) = -0.3f;
  const float phases[][2] = {{370.0f, 10.0f}, {-725.0f, -5.0f}, {720.0f, 0.0f}, {359.5f, 359.5f}};
  for (const auto& p : phases) {
    tp::XL(1, 20) = 1.0f, tp::XL(1, 21) = 0.4f, tp::XL(1, 23) = -0.3f, tp::XL(1, 22) = p[0], tp::XL(1, 24) = 33.0f;
    float f1, f2;
    fm::dipo_ffactor(1, 1, 0.05f, {0.6f, 0.0f, 0.8f}, f1, fi, nullptr, nullptr);
    EXPECT_NEAR(tp::XL(1, 22), p[1], 1e-4) << p[0];
    for (int s : {20, 21, 23}) tp::XL(1, s) *= 3.5f;
    fm::dipo_ffactor(1, 1, 0.05f, {0.6f, 0.0f, 0.8f}, f2, fi, nullptr, nullptr);
    EXPECT_NEAR(f1, f2, 1e-6) << p[0];
  }
  // DISP: without the s amplitude no imaginary part; the s function alone
  // gives Occ <j0> of the s function.
  set_atom(1, "DISP", {0, 0, 0}, 1, {-2, -1});
  tp::XL(1, 19) = 1.5f, tp::XL(1, 20) = 0.6f, tp::XL(1, 23) = 0.8f, tp::XL(1, 27) = 2.0f, tp::XL(1, 28) = 1.7f;
  fm::disp_ffactor(1, 0.05f, {0.6f, 0.0f, 0.8f}, fr, fi, dr, di);
  EXPECT_EQ(fi, 0.0f);
  tp::XL(1, 20) = tp::XL(1, 23) = 0.0f, tp::XL(1, 25) = 2.0f;
  fm::disp_ffactor(1, 0.05f, {0.6f, 0.0f, 0.8f}, fr, fi, dr, di);
  float rj[1], drj[1];
  fm::irj_slater(1, 0, 1.7f, float(4 * pi * std::sqrt(0.05)), rj, drj, 1);
  EXPECT_NEAR(fr, 1.5f * rj[0], 1e-6);
}

TEST(MagneticModels, MultipoleTermsSwitchAndStop) {
  model_guard g;
  float fr, fi, dr[64], di[64];
  const float s2 = 0.03f, k = float(4 * pi * std::sqrt(s2));
  set_atom(1, "MULT", {0, 0, 0}, 1, {2, 0, 1, 2, 3, 4});
  tp::XL(1, 19) = 0.9f, tp::XL(1, 20) = 3.0f;
  for (int s : {22, 26, 32, 40, 50}) tp::XL(1, s) = -1.0f;  // switched off
  fm::mult_ffactor(1, s2, {0, 0, 1}, fr, fi, dr, di);
  const double j0 = fm::mult_norm(2, 3.0) * fm::int_slater_bessel(2, 0, 3.0, k);
  EXPECT_NEAR(fr, std::sqrt(4 * pi) * 0.9 * j0, 1e-6);
  EXPECT_EQ(fi, 0.0f);
  // The l = 3 term switched off: its populations and exponent have no
  // derivatives and no imaginary part appears.
  tp::XL(1, 36) = 0.5f, tp::XL(1, 40) = -1.0f;
  fm::mult_ffactor(1, s2, {0.6f, 0, 0.8f}, fr, fi, dr, di);
  EXPECT_EQ(fi, 0.0f);
  for (int s = 33; s <= 40; ++s) EXPECT_EQ(di[s - 1], 0.0f) << s;
  tp::XL(1, 40) = 2.0f;
  fm::mult_ffactor(1, s2, {0.6f, 0, 0.8f}, fr, fi, dr, di);
  EXPECT_NE(fi, 0.0f);
  // An active term with a negative power is refused.
  tp::den_nlm(1).nl(5) = -1;
  EXPECT_THROW(fm::mult_ffactor(1, s2, {0.6f, 0, 0.8f}, fr, fi, dr, di), crystlib::program_stop);
}

TEST(MagneticModels, SphericalMixtureOfTabulatedIntegrals) {
  model_guard g;
  for (int m = 1; m <= 28; ++m) tp::AC(m, 3, 1) = 0.0f;
  const float c0[7] = {0.4f, 15.0f, 0.5f, 5.0f, 0.1f, 1.0f, 0.0f}, c2[7] = {1.2f, 12.0f, 0.8f, 4.0f, 0.1f, 1.0f, 0.0f};
  for (int m = 0; m < 7; ++m) tp::AC(1 + m, 3, 1) = c0[m], tp::AC(8 + m, 3, 1) = c2[m], tp::AC(15 + m, 3, 1) = c2[m];
  set_atom(1, "MPOL", {0, 0, 0});
  tp::XL(1, 19) = 1.0f;
  const float s2 = 0.1f;
  auto bracket = [&](const float* c) {
    return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
  };
  float fr, fi, dr[64], di[64];
  fm::mpol_ffactor(1, 3, 1, s2, fr, fi, dr, di);
  EXPECT_NEAR(fr, 0.2696 * bracket(c0), 1e-6);
  // Only refined slots get derivatives.
  tp::XL(1, 20) = 0.3f, tp::XL(1, 21) = 0.2f, tp::LP(1, 19) = 1, tp::LP(1, 21) = 2;
  fm::mpol_ffactor(1, 3, 1, s2, fr, fi, dr, di);
  EXPECT_NEAR(fr, 0.2696 * (bracket(c0) + 0.5 * s2 * bracket(c2)), 1e-6);
  EXPECT_NEAR(dr[18], 0.2696 * bracket(c0), 1e-6);
  EXPECT_EQ(dr[19], 0.0f);
  EXPECT_NEAR(dr[20], 0.2696 * s2 * bracket(c2), 1e-6);
  for (int j = 0; j < 64; ++j) EXPECT_EQ(di[j], 0.0f);
}

TEST(MagneticModels, DispatcherRules) {
  model_guard g;
  strfac_test::scratch_listing out("flipr_dispatch");
  float fr = 5.0f, fi = 5.0f, dr[64], di[64];
  // A kind without a magnetic model gives 0, not the caller's values.
  set_atom(1, "SPHS", {0, 0, 0});
  fm::mag_ffactor(1, 1, 0.02f, {0, 0, 1}, fr, fi, dr, di);
  EXPECT_EQ(fr, 0.0f);
  EXPECT_EQ(fi, 0.0f);
  // Unrefined slots have no derivative, beyond slot 32 too.
  set_atom(1, "MULT", {0, 0, 0}, 1, {2, 2, 2, 2, 2, 4});
  tp::XL(1, 19) = 1.0f, tp::XL(1, 20) = 3.0f, tp::XL(1, 41) = 0.4f, tp::XL(1, 50) = 4.0f;
  tp::LP(1, 50) = 7;
  fm::mag_ffactor(1, 1, 0.02f, {0.48f, -0.6f, 0.64f}, fr, fi, dr, di);
  EXPECT_EQ(dr[40], 0.0f);
  EXPECT_NE(dr[49], 0.0f);
  EXPECT_EQ(dr[18], 0.0f);
  // Without der_im no derivative is made at all.
  dr[49] = 9.0f;
  fm::mag_ffactor(1, 1, 0.02f, {0.6f, 0, 0.8f}, fr, fi, dr, nullptr);
  for (int j = 0; j < 64; ++j) EXPECT_EQ(dr[j], 0.0f) << j;
  // A zero norm: nothing computed, one message for the atom however often.
  set_atom(1, "QUAD", {0, 0, 0}, 1, {-2});
  tp::XL(1, 19) = 1.0f, tp::XL(1, 29) = 2.0f;
  for (int i = 0; i < 3; ++i) fm::mag_ffactor(1, 1, 0.02f, {0, 0, 1}, fr, fi, dr, di);
  EXPECT_EQ(fr, 0.0f);
  const std::string text = out.console();
  const auto first = text.find("Zero norm of an orbital");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(first, text.rfind("Zero norm of an orbital")) << text;
  // Kinds without a usable model are refused.
  set_atom(1, "OCTU", {0, 0, 0});
  EXPECT_THROW(fm::mag_ffactor(1, 1, 0.02f, {0, 0, 1}, fr, fi, dr, di), crystlib::program_stop);
  for (int np : {0, 1}) {
    set_atom(1, "DISP", {0, 0, 0}, 1, {np, 2});
    tp::XL(1, 19) = 1.0f, tp::XL(1, 20) = 1.0f, tp::XL(1, 27) = tp::XL(1, 28) = 2.0f;
    EXPECT_THROW(fm::mag_ffactor(1, 1, 0.02f, {0, 0, 1}, fr, fi, dr, di), crystlib::program_stop) << np;
  }
}

}  // namespace
