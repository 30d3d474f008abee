// Strain and size broadening, hkl-dependent shifts and the harmonic basis:
// symmetry of every Laue-class model, the closed forms at chosen reflections,
// derivatives against central differences, and the basis against the
// library's spherical and cubic harmonics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_spher_harm.h"
#include "crystlib/program_stop.h"
#include "test_micro_support.h"

namespace {

using namespace micro_test;
using ms::harmonic_list;
using ms::vec3f;

// ---------------------------------------------------------------- harmonic basis

// (l, m, p) of each function of a list in the library's real harmonics; the
// cubic functions as (l, j) with p = 9.
struct basis_row {
  harmonic_list list;
  std::vector<std::array<int, 3>> lmp;
};

const std::vector<basis_row>& basis_rows() {
  static const std::vector<basis_row> rows = {
      {harmonic_list::tric, {{0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 1, -1}, {2, 2, 1}, {2, 2, -1}}},
      {harmonic_list::mono_c,
       {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {2, 2, -1}, {4, 0, 1}, {4, 2, 1}, {4, 2, -1}, {4, 4, 1}, {4, 4, -1}}},
      {harmonic_list::mono_b,
       {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {2, 2, -1}, {4, 0, 1}, {4, 2, 1}, {4, 2, -1}, {4, 4, 1}, {4, 4, -1}}},
      {harmonic_list::ortho, {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {4, 0, 1}, {4, 2, 1}, {4, 4, 1}}},
      {harmonic_list::tetra_4m,
       {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 4, 1}, {4, 4, -1}, {6, 0, 1}, {6, 4, 1}, {6, 4, -1}}},
      {harmonic_list::tetra_4mmm, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 4, 1}, {6, 0, 1}, {6, 4, 1}}},
      {harmonic_list::trig_3, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 3, 1}, {4, 3, -1}}},
      {harmonic_list::trig_3m, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 3, -1}, {6, 0, 1}, {6, 3, -1}, {6, 6, 1}}},
      {harmonic_list::hexa_6m, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {6, 0, 1}, {6, 6, 1}, {6, 6, -1}}},
      {harmonic_list::hexa_6mmm, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {6, 0, 1}, {6, 6, 1}}},
      {harmonic_list::cub_m3, {{0, 0, 9}, {4, 1, 9}, {6, 1, 9}, {6, 2, 9}, {8, 1, 9}}},
      {harmonic_list::cub_m3m, {{0, 0, 9}, {4, 1, 9}, {6, 1, 9}, {8, 1, 9}}},
  };
  return rows;
}

float library_value(const std::array<int, 3>& f, const vec3f& u) {
  namespace sh = crystlib::spherical_harmonics;
  if (f[0] == 0) return 1.0f;
  if (f[2] == 9) return sh::cubic_harm_ucvec(f[0], f[1], u);
  return sh::real_spher_harm_ucvec(f[0], f[1], f[2], u);
}

// Directions spread over the sphere, away from the axes.
std::vector<vec3f> directions() {
  std::vector<vec3f> d;
  for (int i = 0; i < 40; ++i) {
    const double z = -0.97 + 1.94 * (i + 0.5) / 40.0, r = std::sqrt(1.0 - z * z), ph = 2.39996323 * i + 0.1;
    d.push_back(vec3f{static_cast<float>(r * std::cos(ph)), static_cast<float>(r * std::sin(ph)),
                      static_cast<float>(z)});
  }
  return d;
}

TEST(MicroHarmonics, EachFunctionIsProportionalToTheLibraryHarmonicOfItsDegreeAndOrder) {
  for (const basis_row& row : basis_rows()) {
    SCOPED_TRACE(static_cast<int>(row.list));
    ASSERT_EQ(ms::harmonic_count(row.list), static_cast<int>(row.lmp.size()));
    for (std::size_t n = 0; n < row.lmp.size(); ++n) {
      SCOPED_TRACE(n);
      double ratio = 0.0;
      bool first = true;
      for (const vec3f& u : directions()) {
        float Y[9];
        ms::harmonic_values(row.list, u(1), u(2), u(3), Y);
        // The b-unique list has y as its polar axis: the library is asked at
        // the direction with the axes relabelled.
        const vec3f v = row.list == harmonic_list::mono_b ? vec3f{u(3), u(1), u(2)} : u;
        const float ref = library_value(row.lmp[n], v);
        if (std::fabs(ref) < 0.05f) continue;
        const double r = Y[n] / ref;
        if (first) {
          ratio = r;
          first = false;
        } else {
          EXPECT_NEAR(r, ratio, 2e-3 * std::fabs(ratio) + 1e-4);
        }
      }
      EXPECT_FALSE(first);
      EXPECT_GT(std::fabs(ratio), 1e-3);
    }
  }
}

TEST(MicroHarmonics, FunctionsOfEveryListAreOrthogonalOverTheSphere) {
  // Gauss-Legendre in cos(theta) (20 nodes) times 40 equal steps in phi:
  // exact for the products of degree up to 16.
  std::vector<double> x(20), w(20);
  for (int i = 0; i < 20; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / 20.5);
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= 20; ++k) {
        const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      const double dp = 20.0 * (z * p1 - p0) / (z * z - 1.0);
      z -= p1 / dp;
      w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
    x[i] = z;
  }
  for (const basis_row& row : basis_rows()) {
    SCOPED_TRACE(static_cast<int>(row.list));
    const int n = ms::harmonic_count(row.list);
    std::vector<double> gram(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < 20; ++i) {
      const double r = std::sqrt(1.0 - x[i] * x[i]);
      for (int j = 0; j < 40; ++j) {
        const double ph = 2.0 * M_PI * j / 40.0;
        float Y[9];
        ms::harmonic_values(row.list, static_cast<float>(r * std::cos(ph)), static_cast<float>(r * std::sin(ph)),
                            static_cast<float>(x[i]), Y);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) gram[static_cast<std::size_t>(a * n + b)] += w[i] * Y[a] * Y[b];
      }
    }
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        const double g = gram[static_cast<std::size_t>(a * n + b)];
        if (a == b) {
          EXPECT_GT(g, 1e-3);
        } else {
          const double scale = std::sqrt(gram[static_cast<std::size_t>(a * n + a)] * gram[static_cast<std::size_t>(b * n + b)]);
          EXPECT_NEAR(g / scale, 0.0, 1e-4) << a << " " << b;
        }
      }
  }
}

TEST(MicroHarmonics, ValuesAtThePolarAxisAndAtChosenDirections) {
  float Y[9];
  ms::harmonic_values(harmonic_list::tetra_4m, 0.0f, 0.0f, 1.0f, Y);
  const float polar[8] = {1, 1, 1, 0, 0, 1, 0, 0};  // Y00 Y20 Y40 Y44+ Y44- Y60 Y64+ Y64-
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(Y[i], polar[i], 1e-6) << i;
  ms::harmonic_values(harmonic_list::ortho, 0.70710678f, 0.70710678f, 0.0f, Y);
  EXPECT_NEAR(Y[5], -1.0f, 1e-5);  // Y44+
  ms::harmonic_values(harmonic_list::hexa_6mmm, 1.0f, 0.0f, 0.0f, Y);
  EXPECT_NEAR(Y[4], 1.0f, 1e-6);  // Y66+
  // K62 changes sign under an odd permutation of the cosines; K41, K61, K81 do not.
  float A[9], B[9];
  ms::harmonic_values(harmonic_list::cub_m3, 0.2f, 0.5f, std::sqrt(1.0f - 0.29f), A);
  ms::harmonic_values(harmonic_list::cub_m3, 0.5f, 0.2f, std::sqrt(1.0f - 0.29f), B);
  EXPECT_NEAR(A[1], B[1], 1e-5);
  EXPECT_NEAR(A[2], B[2], 1e-5);
  EXPECT_NEAR(A[3], -B[3], 1e-5);
  EXPECT_NEAR(A[4], B[4], 1e-5);
  EXPECT_GT(std::fabs(A[3]), 1e-2);
  // Model numbers without a list.
  EXPECT_EQ(ms::strain_harmonic_list(0), harmonic_list::none);
  EXPECT_EQ(ms::size_harmonic_list(14), harmonic_list::none);
  EXPECT_EQ(ms::harmonic_values(harmonic_list::none, 0, 0, 1, Y), 0);
}

// ---------------------------------------------------------------- symmetry of the Laue-class models

struct laue_row {
  const char* symbol;
  float a, b, c, al, be, ga;
  int strain_model;  // quartic (Str 1) and harmonic (Str 4) model
  int size_model;    // harmonic size model, 0 for none
  int shift_model;   // Laue-class shift model
};

const std::vector<laue_row>& laue_rows() {
  static const std::vector<laue_row> rows = {
      {"P -1", 5.1f, 6.3f, 7.2f, 81.0f, 97.0f, 103.0f, 1, 22, 101},
      {"P 1 2/m 1", 5.1f, 6.3f, 7.2f, 90.0f, 104.0f, 90.0f, 2, 15, 102},
      {"P 1 1 2/m", 5.1f, 6.3f, 7.2f, 90.0f, 90.0f, 112.0f, -2, 0, -102},
      {"P m m m", 5.1f, 6.3f, 7.2f, 90.0f, 90.0f, 90.0f, 3, 18, 103},
      {"P 4/m", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 90.0f, 4, 21, 104},
      {"P 4/m m m", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 90.0f, 5, 0, 105},
      {"R -3", 5.1f, 5.1f, 13.2f, 90.0f, 90.0f, 120.0f, 6, 20, 106},
      {"R -3 m", 5.1f, 5.1f, 13.2f, 90.0f, 90.0f, 120.0f, 7, 16, 107},
      {"P -3", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f, 8, 20, 108},
      {"P -3 m 1", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f, 9, 16, 109},
      {"P -3 1 m", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f, 10, 16, 110},
      {"P 6/m", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f, 11, 19, 111},
      {"P 6/m m m", 5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f, 12, 0, 112},
      {"P m -3", 5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f, 13, 17, 113},
      {"P m -3 m", 5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f, 14, 0, 114},
  };
  return rows;
}

// Every reflection of a small set and all its equivalents under the group
// give the same value of f.
template <class F>
void expect_invariant(F f) {
  const std::vector<crystlib::vec3i> hs = {{1, 0, 0}, {1, 2, 3}, {2, 1, 4}, {3, 1, 1}, {0, 2, 5}, {4, 3, 2}};
  for (const auto& h : hs) {
    int mul = 0;
    crystlib::farray<int, 2> kl;
    crystlib::reflections_utilities::hkl_equiv_list(h, tp::Spgr(1), true, mul, kl);
    ASSERT_GT(mul, 0);
    const float ref = f(vec3f{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))});
    for (int j = 1; j <= mul; ++j) {
      const vec3f e{static_cast<float>(kl(1, j)), static_cast<float>(kl(2, j)), static_cast<float>(kl(3, j))};
      EXPECT_NEAR(f(e), ref, 2e-4f * std::fabs(ref) + 1e-9f)
          << h(1) << h(2) << h(3) << " -> " << kl(1, j) << kl(2, j) << kl(3, j);
    }
  }
}

TEST_F(MicroModel, BroadeningAndShiftsOfSymmetryEquivalentReflectionsAreEqualInEveryLaueClass) {
  for (const laue_row& r : laue_rows()) {
    SCOPED_TRACE(r.symbol);
    set_phase(r.symbol, r.a, r.b, r.c, r.al, r.be, r.ga);
    // Quartic strain forms.
    tp::ISTR(1) = 1;
    tp::ISMO(1) = r.strain_model;
    set_coefficients(18, 15, 0.01f);
    expect_invariant([](const vec3f& h) { return strain_of(h); });
    // Harmonic strain.
    tp::ISTR(1) = 4;
    expect_invariant([](const vec3f& h) { return strain_of(h); });
    EXPECT_GT(strain_of(vec3f{1, 2, 3}), 0.0f);
    // Harmonic size.
    tp::ISTR(1) = 0;
    if (r.size_model != 0) {
      tp::ISI(1) = r.size_model;
      set_coefficients(51, 9, 0.1f);
      expect_invariant([](const vec3f& h) { return size_of(h); });
      EXPECT_NE(size_of(vec3f{1, 2, 3}), 0.0f);
    }
    // Shifts.
    tp::ISHIF(1) = r.shift_model;
    set_coefficients(64, 21, 0.001f);
    expect_invariant([](const vec3f& h) { return shift_of(h, 0.3f); });
    EXPECT_NE(shift_of(vec3f{1, 2, 3}, 0.3f), 0.0f);
  }
}

TEST_F(MicroModel, CellFluctuationModelIsInvariantAndChosenByLaueClass) {
  // Str = 1 with a model outside the quartic set uses the fluctuation of the
  // cell parameters; its hexagonal form for trigonal and hexagonal phases.
  for (const char* sym : {"P 6/m m m", "P 1 2/m 1"}) {
    SCOPED_TRACE(sym);
    const bool hex = std::string(sym) == "P 6/m m m";
    set_phase(sym, 5.1f, hex ? 5.1f : 6.3f, 7.2f, 90.0f, hex ? 90.0f : 104.0f, hex ? 120.0f : 90.0f);
    tp::ISTR(1) = 1;
    tp::ISMO(1) = 0;
    set_coefficients(18, 10, 0.01f);
    expect_invariant([](const vec3f& h) { return strain_of(h); });
    // Only a and c take part in the hexagonal form: S4 leaves it unchanged.
    const float v = strain_of(vec3f{1, 2, 3});
    tp::PAR(1, 21, 1) *= 3.0f;
    if (hex) EXPECT_FLOAT_EQ(strain_of(vec3f{1, 2, 3}), v);
    else EXPECT_NE(strain_of(vec3f{1, 2, 3}), v);
    const float v0 = strain_of(vec3f{1, 2, 3});
    tp::ISMO(1) = -1;
    EXPECT_FLOAT_EQ(strain_of(vec3f{1, 2, 3}), v0);
  }
}

// ---------------------------------------------------------------- values at chosen reflections

TEST_F(MicroModel, StrainClosedFormsAtChosenReflections) {
  set_phase("P 4/m m m", 4.0f, 4.0f, 6.0f, 90, 90, 90);
  const float K = 1.8203743e-4f;
  // No model, or all coefficients zero: no strain and no derivative.
  float der[15];
  tp::ISTR(1) = 0;
  tp::ISMO(1) = 0;
  set_coefficients(18, 15);
  EXPECT_EQ(strain_of(vec3f{1, 2, 3}, der), 0.0f);
  for (float d : der) EXPECT_EQ(d, 0.0f);
  // Table model 2 at h00: f = 2 h^2 / (a^2 s2) = 2.
  tp::ISMO(1) = 2;
  tp::PAR(1, 18, 1) = 0.5f;
  EXPECT_NEAR(strain_of(vec3f{2, 0, 0}), K * 1.0f, 1e-9f);
  // Model 9 gives S1 alone when the others are zero.
  tp::ISMO(1) = 9;
  for (int i = 19; i <= 21; ++i) tp::PAR(1, i, 1) = 0.0f;
  EXPECT_FLOAT_EQ(strain_of(vec3f{1, 2, 3}), 0.5f);
  EXPECT_FLOAT_EQ(strain_of(vec3f{0, 0, 0}), 0.5f);
  // Quartic forms: tetragonal models 4 and 5 agree, hexagonal 8 to 12 agree.
  tp::ISTR(1) = 1;
  set_coefficients(18, 15, 0.01f);
  tp::ISMO(1) = 4;
  const float v4 = strain_of(vec3f{1, 2, 3});
  tp::ISMO(1) = 5;
  EXPECT_FLOAT_EQ(strain_of(vec3f{1, 2, 3}), v4);
  set_phase("P 6/m m m", 4.0f, 4.0f, 6.0f, 90, 90, 120);
  tp::ISMO(1) = 8;
  const float v8 = strain_of(vec3f{1, 2, 3});
  for (int m = 9; m <= 12; ++m) {
    tp::ISMO(1) = m;
    EXPECT_FLOAT_EQ(strain_of(vec3f{1, 2, 3}), v8) << m;
  }
  // Harmonic model with S1 alone: K S1^2 for every reflection.
  tp::ISTR(1) = 4;
  tp::ISMO(1) = 12;
  for (int i = 18; i <= 32; ++i) tp::PAR(1, i, 1) = 0.0f;
  tp::PAR(1, 18, 1) = 3.0f;
  for (const vec3f& h : {vec3f{1, 0, 0}, vec3f{1, 2, 3}, vec3f{0, 0, 4}}) EXPECT_NEAR(strain_of(h), K * 9.0f, 1e-8f);
  // A harmonic model number without a list gives no strain.
  tp::ISMO(1) = 15;
  EXPECT_EQ(strain_of(vec3f{1, 2, 3}), 0.0f);
}

TEST_F(MicroModel, SizeClassesConditionsAndAxes) {
  set_phase("P 4/m m m", 4.0f, 4.0f, 6.0f, 90, 90, 90);
  const float K = 0.036475625f * 1.5406f;
  tp::PAR(1, 51, 1) = 2.0f;
  struct row {
    int model;
    vec3f h;
    bool broadened;
  };
  const row rows[] = {
      {2, {0, 0, 4}, true},  {2, {1, 0, 4}, false}, {2, {0, 0, 0}, false}, {11, {1, 2, 0}, true},
      {11, {2, 2, 0}, false}, {9, {1, 3, 0}, true}, {9, {-1, 2, 0}, false}, {-14, {0, 0, -3}, true},
      {14, {2, 2, 1}, false}, {14, {1, 2, 1}, true}, {10, {1, 0, 3}, true},  {10, {1, 0, 2}, false},
      {-12, {1, 2, 3}, true}, {25, {1, 2, 3}, true},  {0, {1, 2, 3}, false},
  };
  for (const row& r : rows) {
    tp::ISI(1) = r.model;
    EXPECT_NEAR(size_of(r.h), r.broadened ? 2.0f * K : 0.0f, 1e-7f) << r.model << " " << r.h(1) << r.h(2) << r.h(3);
  }
  // Str = 2 takes the quadratic form whatever the size model.
  tp::ISTR(1) = 2;
  tp::ISI(1) = 0;
  set_coefficients(51, 6);
  const vec3f h{1, 2, 3};
  const float q = 0.3f * 1 + 0.47f * 4 + 0.64f * 9 + 0.81f * 12 + 0.98f * 6 + 1.15f * 4;
  EXPECT_NEAR(size_of(h), K / s2_of(h) * q, 1e-5f);
  tp::ISTR(1) = 0;
  // Platelet along c*: K Z1 for 00l, 0 for hk0; the needle the reverse.
  tp::PAR(1, 51, 1) = 2.0f;
  tp::PSZ(1, 3) = 1.0f;
  tp::PSZ(1, 4) = tp::PAR(1, 8, 1);
  tp::ISI(1) = 1;
  EXPECT_NEAR(size_of(vec3f{0, 0, 3}), 2.0f * K, 1e-6f);
  EXPECT_NEAR(size_of(vec3f{1, 2, 0}), 0.0f, 1e-6f);
  tp::ISI(1) = -1;
  EXPECT_NEAR(size_of(vec3f{0, 0, 3}), 0.0f, 1e-3f);
  EXPECT_NEAR(size_of(vec3f{1, 2, 0}), 2.0f * K, 1e-6f);
  // The cell refines (c* longer by 2 %): 00l stays along the axis, whatever
  // length the control file's reading stored with it.
  const float c_star2 = tp::PAR(1, 8, 1);
  tp::PAR(1, 8, 1) = 1.0404f * c_star2;
  tp::ISI(1) = 1;
  EXPECT_NEAR(size_of(vec3f{0, 0, 3}), 2.0f * K, 1e-6f);
  tp::PAR(1, 8, 1) = c_star2;
  // Satellites: model 8 broadens rows whose propagation-vector number is set.
  tp::ISI(1) = 8;
  tp::IHKL(5, 1) = 1;
  EXPECT_NEAR(size_of(h, nullptr, 5), 2.0f * K, 1e-7f);
  EXPECT_EQ(size_of(h, nullptr, 6), 0.0f);
  // Harmonic size with Z1 alone: K Z1 everywhere (direct forms included).
  for (int m : {17, 19, 21}) {
    tp::ISI(1) = m;
    for (int i = 52; i <= 59; ++i) tp::PAR(1, i, 1) = 0.0f;
    EXPECT_NEAR(size_of(vec3f{1, 2, 3}), 2.0f * K, 1e-6f) << m;
  }
}

TEST_F(MicroModel, UserConditionsOfSizeAndShift) {
  set_phase("P m m m", 4.0f, 5.0f, 6.0f, 90, 90, 90);
  const float K = 0.036475625f * 1.5406f;
  // Condition n1 = 1, n2 = -1, n3 = 0, n4 = 3, n5 = 0 without restriction.
  tp::ISI(1) = -2;
  tp::NSIZT(1) = 0;
  const int c1[5] = {1, -1, 0, 3, 0}, c2[5] = {0, 0, 1, 2, 1};
  for (int j = 0; j < 5; ++j) {
    tp::SIZT(j + 1, 1, 1) = c1[j];
    tp::SIZT(j + 1, 2, 1) = c2[j];
  }
  tp::PAR(1, 51, 1) = 2.0f;
  tp::PAR(1, 52, 1) = 5.0f;
  EXPECT_NEAR(size_of(vec3f{3, 0, 0}), 2.0f * K, 1e-7f);  // mm = 3
  EXPECT_EQ(size_of(vec3f{1, 1, 0}), 0.0f);               // mm = 0 stops the scan
  EXPECT_NEAR(size_of(vec3f{2, 0, 3}), 5.0f * K, 1e-7f);  // the second: l - 1 even
  EXPECT_EQ(size_of(vec3f{2, 0, 0}), 0.0f);               // second: dd < 0 with n5 > 0
  // A restriction triple: the first condition only for k = 0.
  tp::cod_hkl(2, 1, 1) = 0;
  tp::cod_hkl(1, 1, 1) = -3;  // h a multiple of 3
  EXPECT_NEAR(size_of(vec3f{3, 0, 0}), 2.0f * K, 1e-7f);
  EXPECT_EQ(size_of(vec3f{4, 1, 0}), 0.0f);
  tp::cod_hkl(1, 1, 1) = 0;
  // Shifts: no sign requirement, the coefficient of condition i is item 63 + i.
  tp::ISHIF(1) = -2;
  tp::n_shift_general(1) = 0;
  for (int j = 0; j < 5; ++j) {
    tp::SHFT(j + 1, 1, 1) = c1[j];
    tp::SHFT(j + 1, 2, 1) = c2[j];
  }
  tp::PAR(1, 64, 1) = 1.0f;
  tp::PAR(1, 65, 1) = 4.0f;
  const float q = 0.4f;
  auto F = [&](const vec3f& h) { return 0.02f * q / s2_of(h); };
  float der[21];
  EXPECT_NEAR(shift_of(vec3f{3, 0, 0}, q, der), F(vec3f{3, 0, 0}), 1e-6f);
  EXPECT_NEAR(der[0], F(vec3f{3, 0, 0}), 1e-6f);
  EXPECT_EQ(shift_of(vec3f{1, 1, 0}, q), 0.0f);
  EXPECT_NEAR(shift_of(vec3f{2, 0, 0}, q, der), 0.0f, 1e-7f);  // mm = 2: neither matches
  EXPECT_NEAR(shift_of(vec3f{2, 0, -1}, q, der), 4.0f * F(vec3f{2, 0, -1}), 1e-6f);  // dd = -2
  EXPECT_NEAR(der[1], F(vec3f{2, 0, -1}), 1e-6f);
  // Conditions whose n1..n3 are all zero are not tested.
  tp::n_shift_general(1) = 1;
  EXPECT_EQ(shift_of(vec3f{2, 0, -1}, q), 0.0f);
}

TEST_F(MicroModel, ErrorsStopTheRun) {
  set_phase("P m m m", 4.0f, 5.0f, 6.0f, 90, 90, 90);
  // A condition with a zero period.
  tp::ISI(1) = -2;
  const int c[5] = {1, 0, 0, 0, 1};
  for (int j = 0; j < 5; ++j) tp::SIZT(j + 1, 1, 1) = c[j];
  EXPECT_THROW(size_of(vec3f{3, 0, 0}), crystlib::program_stop);
  tp::ISHIF(1) = -2;
  for (int j = 0; j < 5; ++j) tp::SHFT(j + 1, 1, 1) = c[j];
  EXPECT_THROW(shift_of(vec3f{3, 0, 0}, 0.3f), crystlib::program_stop);
  // Axes of zero length.
  tp::ISI(1) = 1;
  EXPECT_THROW(size_of(vec3f{1, 0, 0}), crystlib::program_stop);
  tp::ISHIF(1) = -1;
  EXPECT_THROW(shift_of(vec3f{1, 0, 0}, 0.3f), crystlib::program_stop);
  tp::ISTR(1) = 0;
  tp::ISMO(1) = 7;
  EXPECT_THROW(strain_of(vec3f{1, 0, 0}), crystlib::program_stop);
  // Too many reflections.
  tp::ISMO(1) = 0;
  float v = 0.0f;
  EXPECT_THROW(ms::strain(1, tp::MaxREFLT + 1, 1, 0, 0, 1, v, 0.1f, ms::packed_metric(1, 1)), crystlib::program_stop);
}

TEST_F(MicroModel, ShiftsAtChosenReflections) {
  set_phase("P 4/m m m", 4.0f, 4.0f, 6.0f, 90, 90, 90);
  float der[21];
  // Shift models without a form give 0 and an all-zero Der.
  set_coefficients(64, 21);
  tp::PAR(1, 38, 1) = 1.0f;
  for (int m : {0, 3, 100, -11, -101, -103, 115}) {
    tp::ISHIF(1) = m;
    EXPECT_EQ(shift_of(vec3f{1, 2, 3}, 0.5f, der), 0.0f) << m;
    for (float d : der) EXPECT_EQ(d, 0.0f);
  }
  // tan(theta) = 1, s2 = 0.25 and D2_200 = 1 alone with model 103: 0.08 h^2.
  for (int i = 64; i <= 84; ++i) tp::PAR(1, i, 1) = 0.0f;
  tp::PAR(1, 64, 1) = 1.0f;
  tp::ISHIF(1) = 103;
  float s = 0.0f;
  ms::shifhkl(1, 1, 1, 3, 1, 2, 1, 1.0f, s, 0.25f, ms::packed_metric(1, 1));
  EXPECT_NEAR(s, 0.08f * 9.0f, 1e-6f);
  // Model 104: hkl and khl shift alike.
  tp::ISHIF(1) = 104;
  set_coefficients(64, 21, 0.01f);
  EXPECT_FLOAT_EQ(shift_of(vec3f{1, 2, 3}, 0.5f), shift_of(vec3f{2, 1, 3}, 0.5f));
  // Axial models along c*: Shift1 for 00l and 0 for hk0; -1 the reverse.
  tp::PSH(1, 3) = 1.0f;
  tp::PSH(1, 4) = tp::PAR(1, 8, 1);
  tp::PAR(1, 38, 1) = 0.25f;
  tp::ISHIF(1) = 1;
  EXPECT_NEAR(shift_of(vec3f{0, 0, 2}, 0.5f), 0.25f, 1e-6f);
  EXPECT_NEAR(shift_of(vec3f{1, 1, 0}, 0.5f), 0.0f, 1e-6f);
  tp::ISHIF(1) = -1;
  EXPECT_NEAR(shift_of(vec3f{0, 0, 2}, 0.5f), 0.0f, 1e-3f);
  EXPECT_NEAR(shift_of(vec3f{1, 1, 0}, 0.5f), 0.25f, 1e-6f);
  // Model 2: the reflection's own factor times sqrt(tan^2 theta).
  tp::ISHIF(1) = 2;
  tp::PHASEN(7, 1) = 2.0f;
  const vec3f h{1, 1, 1};
  const float sin2 = 0.25f * s2_of(h) * 1.5406f * 1.5406f;
  EXPECT_NEAR(shift_of(h, 0.5f, nullptr, 7), 0.25f * 2.0f * std::sqrt(sin2 / (1.0f - sin2)), 1e-6f);
}

// ---------------------------------------------------------------- derivatives

struct der_row {
  const char* what;
  const char* symbol;
  float a, b, c, al, be, ga;
  int family;  // 0 strain, 1 size, 2 shift
  int str, model;
  int first, count;  // coefficient items
  int uni;
};

TEST_F(MicroModel, DerivativesAgreeWithCentralDifferences) {
  const der_row rows[] = {
      {"strain 1", "P 4/m m m", 4.1f, 4.1f, 6.3f, 90, 90, 90, 0, 0, 1, 18, 1, 0},
      {"strain 3", "P 1 1 2/m", 4.1f, 5.2f, 6.3f, 90, 90, 107, 0, 0, 3, 18, 1, 0},
      {"strain 4", "P 1 1 2/m", 4.1f, 5.2f, 6.3f, 90, 90, 107, 0, 0, 4, 18, 2, 0},
      {"strain 5", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 0, 0, 5, 18, 3, 0},
      {"strain 6", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 0, 0, 6, 18, 3, 0},
      {"strain 8", "P 6/m m m", 4.1f, 4.1f, 6.3f, 90, 90, 120, 0, 0, 8, 18, 3, 0},
      {"strain 9", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 0, 0, 9, 18, 4, 1},
      {"strain 10", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 0, 0, 10, 18, 6, 0},
      {"strain 11", "P 1 1 2/m", 4.1f, 5.2f, 6.3f, 90, 90, 107, 0, 0, 11, 18, 8, 2},
      {"quartic -1", "P -1", 4.1f, 5.2f, 6.3f, 81, 97, 103, 0, 1, 1, 18, 15, 0},
      {"quartic -3m R", "R -3 m", 4.1f, 4.1f, 12.3f, 90, 90, 120, 0, 1, 7, 18, 4, 1},
      {"harmonic 2/m", "P 1 2/m 1", 4.1f, 5.2f, 6.3f, 90, 104, 90, 0, 4, 2, 18, 9, 0},
      {"harmonic m-3", "P m -3", 4.1f, 4.1f, 4.1f, 90, 90, 90, 0, 4, 13, 18, 5, 0},
      {"cell hexagonal", "P 6/m m m", 4.1f, 4.1f, 6.3f, 90, 90, 120, 0, 1, 0, 18, 3, 0},
      {"cell monoclinic", "P 1 2/m 1", 4.1f, 5.2f, 6.3f, 90, 104, 90, 0, 3, 0, 18, 10, 0},
      {"size quadratic", "P 1 2/m 1", 4.1f, 5.2f, 6.3f, 90, 104, 90, 1, 2, 0, 51, 6, 0},
      {"size platelet", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 1, 0, 1, 51, 1, 1},
      {"size harmonic -3m", "P -3 m 1", 4.1f, 4.1f, 6.3f, 90, 90, 120, 1, 0, 16, 51, 7, 0},
      {"size harmonic 6/m", "P 6/m", 4.1f, 4.1f, 6.3f, 90, 90, 120, 1, 0, 19, 51, 6, 2},
      {"size harmonic 4/m", "P 4/m", 4.1f, 4.1f, 6.3f, 90, 90, 90, 1, 0, 21, 51, 8, 0},
      {"shift -1", "P -1", 4.1f, 5.2f, 6.3f, 81, 97, 103, 2, 0, 101, 64, 21, 0},
      {"shift 2/m", "P 1 1 2/m", 4.1f, 5.2f, 6.3f, 90, 90, 107, 2, 0, -102, 64, 15, 1},
      {"shift -3 R", "R -3", 4.1f, 4.1f, 12.3f, 90, 90, 120, 2, 0, 106, 64, 6, 2},
      {"shift axial", "P m m m", 4.1f, 5.2f, 6.3f, 90, 90, 90, 2, 0, -1, 38, 1, 0},
  };
  const vec3f h{1.0f, -2.0f, 3.0f};
  for (const der_row& r : rows) {
    SCOPED_TRACE(r.what);
    set_phase(r.symbol, r.a, r.b, r.c, r.al, r.be, r.ga);
    tp::IXUNIT(1) = r.uni;
    tp::DTT1(1) = 5000.0f;
    tp::GLB(2, 1) = 30.0f;
    tp::ISTR(1) = r.str;
    tp::ISMO(1) = tp::ISI(1) = tp::ISHIF(1) = 0;
    set_coefficients(r.first, r.count, r.family == 1 ? 1.0f : 0.05f);
    for (int j = 1; j <= 3; ++j) tp::PST(1, j) = tp::PSZ(1, j) = tp::PSH(1, j) = 1.0f;
    tp::PST(1, 4) = tp::PSZ(1, 4) = tp::PSH(1, 4) = s2_of(vec3f{1, 1, 1});
    float der[21];
    auto value = [&](float* d) {
      if (r.family == 0) return strain_of(h, d);
      if (r.family == 1) return size_of(h, d);
      return shift_of(h, 0.4f, d);
    };
    if (r.family == 0) tp::ISMO(1) = r.model;
    if (r.family == 1) tp::ISI(1) = r.model;
    if (r.family == 2) tp::ISHIF(1) = r.model;
    value(der);
    // The Laue-class shift forms keep their quartic terms from the seventh
    // derivative on, whatever the number of quadratic terms.
    const int nq = r.model == -102 ? 4 : r.model == 106 ? 2 : 0;
    for (int i = 0; i < r.count; ++i) {
      int item = r.first + i, slot = i;
      if (nq > 0 && i >= nq) {
        item = 70 + i - nq;
        slot = 6 + i - nq;
      }
      const float x0 = tp::PAR(1, item, 1);
      const float e = 1e-2f * std::max(0.1f, std::fabs(x0));
      tp::PAR(1, item, 1) = x0 + e;
      const double up = value(nullptr);
      tp::PAR(1, item, 1) = x0 - e;
      const double dn = value(nullptr);
      tp::PAR(1, item, 1) = x0;
      const double num = (up - dn) / (2.0 * e);
      EXPECT_NEAR(der[slot], num, 2e-3 * std::fabs(num) + 1e-3 * std::fabs(value(nullptr)) + 1e-12) << "item " << item;
    }
  }
}

}  // namespace
