// The reduced calculation paths of constant-wavelength patterns against the
// general one: the simulated silicon job with its real structure factor run
// through each path gives the same calculated pattern, normal matrix and
// shifts; each place where a reduced path leaves a term out shows as exactly
// that term; the calculation mode picks the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fwrite_out.h"
#include "engine/zvvoigt.h"
#include "test_cycle_model.h"
#include "test_silicon_job.h"
#include "test_strfac_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;
namespace sf = strfac_test;

// A job of the reduced paths: profile, radiation (0 X-rays, 1 neutrons) and
// whether the low-angle asymmetry and the axial divergence act.
struct path_job {
  const char* label;
  int npr;
  int jtyp;
  int mode;  // calculation mode of the reduced path
  bool asym;
  // The profile-7 width entries of the routine-task path carry dH/dHG and
  // dH/dHL: the same derivatives rounded differently in single precision
  // (some 1e-7), which the strongly correlated widths, cell and zero of the
  // job carry into the solved shifts a thousandfold. Every other path forms
  // the same products as the general one.
  double shift_tol = 1e-6;
  // Profile of a second, profile-matching phase of a larger cell (0: none),
  // with its own scale and cell and its W tied to the first phase's.
  int second_npr = 0;
};

// What one cycle leaves: the calculated pattern, the normal matrix (upper
// triangle) and vector, and the shifts.
struct cycle_result {
  std::vector<double> yc, rjac, vx, shift;
};

std::vector<double> captured_shift;

class CalcPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_arrays();
    guard_ = std::make_unique<sf::model_guard>();
    dir_ = open_cycle_scratch(rc::test_scratch_name("calc_paths_"));
  }
  void TearDown() override {
    restore_model();
    tp::CALC_MODE(1) = 0;
    fc::first_chi2 = fc::global_chi2 = 0.0f;
    guard_.reset();
    dir_.reset();
  }

  // The silicon pattern up to 75 degrees with the structure of the fixture
  // (the engine's own structure factor) and the parameters of the job
  // refined: scale, cell, U, V, W, Zero, SyCos, Biso of the atom, three
  // background terms, two shape items and, when asymmetric, the asymmetry
  // and axial-divergence items.
  int setup(const path_job& j) {
    silicon_job::set_model(j.npr, j.jtyp);
    if (j.asym) {
      if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
      tp::RLIM(1) = 50.0f;
      tp::PAR(1, 14, 1) = 0.05f;
      tp::PAR(1, 36, 1) = 0.02f;
      tp::PAR(1, 41, 1) = 0.03f;
      tp::PAR(1, 42, 1) = 0.02f;
    }
    int np = 0;
    refine_phase(1, ++np);
    ++np;
    for (int c = 6; c <= 8; ++c) refine_phase(c, np);
    refine_phase(3, ++np);
    refine_phase(4, ++np);
    refine_phase(5, ++np);
    refine_pattern(1, ++np);
    refine_pattern(2, ++np);
    tp::LP(1, 4) = ++np;
    tp::A(1, 4) = 1.0f;
    refine_pattern(13, ++np);
    refine_pattern(14, ++np);
    refine_pattern(15, ++np);
    refine_phase(j.npr == 7 ? 15 : 17, ++np);
    refine_phase(j.npr == 7 ? 16 : 15, ++np);
    if (j.asym) {
      refine_phase(14, ++np);
      refine_phase(36, ++np);
      if (j.npr != 5) {
        refine_phase(41, ++np);
        refine_phase(42, ++np);
      }
    }
    if (j.second_npr != 0) add_profile_matching_phase(j, np);
    tp::MAXS = np;
    fc::BKDER(1) = 1;
    fc::BKTRF(1) = 0;
    // Widths and positions before the first cycle, as the reflection
    // generator leaves them.
    tp::MAXS = 0;
    int hg = 0, hl = 0;
    for (int k = 1; k <= tp::Num_refl(1, 1) + tp::Num_refl(2, 1); ++k) fc::calcul(k, 1, hg, hl);
    tp::MAXS = np;
    fc::assignk(1, tp::NPTS(1));
    return np;
  }

  // Phase 2: the reflections of phase 1 again for a cell of 5.47 A, their
  // squared structure factors those of the pattern's fixture, merged with
  // phase 1's in the order of their positions.
  static void add_profile_matching_phase(const path_job& j, int& np) {
    tp::NPHASE = 2;
    tp::JCONTR(2, 1) = 1;
    tp::JBT(2) = 2;
    tp::NATOM(2) = 0;
    tp::NPRO(2, 1) = j.second_npr;
    tp::JTYP(2, 1) = j.jtyp;
    for (int m = 1; m <= tp::MPAR; ++m) tp::PAR(2, m, 1) = tp::PAR(1, m, 1), tp::LPAR(2, m, 1) = 0;
    const float a2 = 5.47f;
    for (int c = 6; c <= 8; ++c) tp::PAR(2, c, 1) = 1.0f / (a2 * a2);
    tp::PAR(2, 1, 1) = 1.0e-3f;
    tp::PAR(2, 15, 1) = j.second_npr == 7 ? 0.02f : 0.002f;
    tp::PAR(2, 16, 1) = 0.01f;
    tp::PAR(2, 17, 1) = 0.4f;
    auto refine2 = [](int item, int num) {
      tp::LPAR(2, item, 1) = num;
      tp::APAR(2, item, 1) = 1.0f;
    };
    refine2(1, ++np);
    ++np;
    for (int c = 6; c <= 8; ++c) refine2(c, np);
    refine2(5, tp::LPAR(1, 5, 1));
    struct refl {
      int code, m;
      float f2, tth;
    };
    std::vector<refl> all;
    const int n1 = tp::Num_refl(1, 1);
    for (int k = 1; k <= n1; ++k) {
      const auto p = engine::reflections_mod::irefs_unpack(tp::IREFS(k, 1));
      const float hh = static_cast<float>(p.h * p.h + p.k * p.k + p.l * p.l);
      for (int ph = 1; ph <= 2; ++ph) {
        const float a = ph == 1 ? 1.0f / std::sqrt(tp::PAR(1, 6, 1)) : a2;
        const float tth = 2.0f * std::asin(tp::LAMDA(1, 1) * std::sqrt(hh) / (2.0f * a));
        all.push_back({pack_code(ph, 1, p.h, p.k, p.l), tp::MLT(k, 1), table_f2[static_cast<size_t>(k)], tth});
      }
    }
    std::stable_sort(all.begin(), all.end(), [](const refl& x, const refl& y) { return x.tth < y.tth; });
    for (size_t r = 0; r < all.size(); ++r) {
      const int k = static_cast<int>(r) + 1;
      tp::IREFS(k, 1) = all[r].code;
      tp::MLT(k, 1) = all[r].m;
      tp::REFS(k, 3, 1) = static_cast<float>(all[r].m);
      tp::FF(k, 1) = all[r].f2;
      tp::IHKL(k, 1) = 0;
      tp::SPEC_REF(k, 1) = false;
    }
    tp::Num_refl(2, 1) = n1;
  }

  // One pass over the points in the calculation mode, then (with cycle) one
  // cycle of the loop for its shifts. The model is left as it was.
  static cycle_result run(int mode, bool cycle = true) {
    tp::CALC_MODE(1) = mode;
    const int np = tp::MAXS;
    for (int i = 1; i <= np; ++i) {
      tp::VX(i) = 0.0f;
      for (int j = 1; j <= np; ++j) tp::RJAC(i, j) = 0.0f;
    }
    fc::n_pts_used(1) = fc::n_pts_bragg(1) = fc::n_pts_zero_var(1) = 0;
    fc::calc_background(1);
    int hg = 0, hl = 0;
    fc::calc_patterns_2theta(1, hg, hl);
    cycle_result r;
    for (int i = 1; i <= tp::NPTS(1); ++i) r.yc.push_back(tp::YC(i, 1));
    for (int j = 1; j <= np; ++j) {
      r.vx.push_back(tp::VX(j));
      for (int m = j; m <= np; ++m) r.rjac.push_back(tp::RJAC(j, m));
    }
    if (!cycle) return r;
    lk::outptr = [](int, int) {
      captured_shift.assign(static_cast<size_t>(tp::MAXS), 0.0);
      for (int k = 1; k <= tp::MAXS; ++k) captured_shift[static_cast<size_t>(k - 1)] = tp::VX(k);
    };
    tp::MCYCLE = 1;
    int ier = 0;
    {
      rc::console_capture con;
      fc::iter(ier, np);
    }
    r.shift = captured_shift;
    return r;
  }

  std::unique_ptr<sf::model_guard> guard_;
  std::unique_ptr<rc::scratch_dir> dir_;
};

// |a - b| within tol of the larger magnitude of the vector.
void expect_close(const std::vector<double>& a, const std::vector<double>& b, double tol, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double big = 0.0;
  for (double v : a) big = std::max(big, std::fabs(v));
  ASSERT_GT(big, 0.0) << what;
  double worst = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = std::fabs(a[i] - b[i]) / std::max({std::fabs(a[i]), std::fabs(b[i]), 1e-3 * big});
    if (d > worst) worst = d, at = i;
  }
  EXPECT_LE(worst, tol) << what << ": element " << at << " " << a[at] << " against " << b[at];
}

// The normal matrix entry (j, m) of the packed upper triangle.
double entry(const cycle_result& r, int np, int j, int m) {
  if (m < j) std::swap(j, m);
  size_t off = 0;
  for (int q = 1; q < j; ++q) off += static_cast<size_t>(np - q + 1);
  return r.rjac[off + static_cast<size_t>(m - j)];
}

// The normal matrix compared in correlation form, entry (j, m) over
// sqrt(N(j,j) N(m,m)).
void expect_same_matrix(const cycle_result& a, const cycle_result& b, int np, double tol, const std::string& what) {
  double worst = 0.0;
  int wj = 0, wm = 0;
  for (int j = 1; j <= np; ++j)
    for (int m = j; m <= np; ++m) {
      const double s = std::sqrt(entry(a, np, j, j) * entry(a, np, m, m));
      const double d = std::fabs(entry(a, np, j, m) - entry(b, np, j, m)) / s;
      if (d > worst) worst = d, wj = j, wm = m;
    }
  EXPECT_LE(worst, tol) << what << ": RJAC(" << wj << "," << wm << ")";
}

// ---------------------------------------------------------------- the same numbers on every path

class SameNumbers : public CalcPaths, public ::testing::WithParamInterface<path_job> {};

TEST_P(SameNumbers, PatternNormalMatrixAndShiftsOfOneCycle) {
  const path_job& j = GetParam();
  const int np = setup(j);
  const cycle_result general = run(0);
  const cycle_result reduced = run(j.mode);
  ASSERT_EQ(general.shift.size(), static_cast<size_t>(np));
  expect_close(general.yc, reduced.yc, 1e-6, std::string(j.label) + " YC");
  expect_same_matrix(general, reduced, np, 1e-6, j.label);
  expect_close(general.vx, reduced.vx, 1e-6, std::string(j.label) + " VX");
  expect_close(general.shift, reduced.shift, j.shift_tol, std::string(j.label) + " shifts");
  for (int k = 1; k <= np; ++k) EXPECT_GT(entry(general, np, k, k), 0.0) << j.label << " parameter " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameNumbers,
    ::testing::Values(path_job{"routine_pv5_xrays", 5, 0, 5, false}, path_job{"routine_pv5_asym", 5, 0, 5, true},
                      path_job{"routine_tch7_xrays", 7, 0, 5, false, 1e-3},
                      path_job{"routine_tch7_asym", 7, 0, 5, true, 1e-3},
                      path_job{"routine_pv12_neutrons", 12, 1, 1, false},
                      path_job{"routine_pv12_asym", 12, 1, 1, true}, path_job{"pv_tch7", 7, 0, 10, true},
                      path_job{"pv_tch7_neutrons", 7, 1, 11, false}, path_job{"pv_tch7_xrays", 7, 0, 15, true},
                      path_job{"routine_two_phases_tch7_pv5", 7, 0, 5, true, 1e-3, 5},
                      path_job{"routine_two_phases_pv12_pv5", 12, 1, 1, false, 1e-6, 5},
                      path_job{"pv_two_phases", 7, 0, 10, true, 1e-6, 7}),
    [](const ::testing::TestParamInfo<path_job>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------- the terms a reduced path leaves out

// A model change that the reduced path ignores: with it the reduced path
// gives what the general path gives without it.
struct left_out {
  const char* label;
  int npr, jtyp, mode;
  void (*apply)(bool on);
};

class LeftOut : public CalcPaths, public ::testing::WithParamInterface<left_out> {};

TEST_P(LeftOut, ReducedPathEqualsGeneralPathWithoutTheTerm) {
  const left_out& c = GetParam();
  const int np = setup(path_job{c.label, c.npr, c.jtyp, c.mode, true});
  c.apply(true);
  const cycle_result reduced = run(c.mode, false);
  const cycle_result general_with = run(0, false);
  c.apply(false);
  const cycle_result general_without = run(0, false);
  expect_close(general_without.yc, reduced.yc, 1e-6, std::string(c.label) + " YC");
  expect_same_matrix(general_without, reduced, np, 1e-6, c.label);
  // The term does act on the general path.
  double worst = 0.0;
  for (size_t i = 0; i < reduced.yc.size(); ++i)
    worst = std::max(worst, std::fabs(general_with.yc[i] - reduced.yc[i]) / std::max(1.0, std::fabs(reduced.yc[i])));
  EXPECT_GT(worst, 1e-3) << c.label;
}

void resolution_gaussian(bool on) {
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) tp::GGI(k, 1) = on ? 2.0e-3f : 0.0f;
}
void phase_displacement(bool on) {
  tp::ph_shift(1, 1) = on ? 1 : 0;
  tp::PAR(1, 95, 1) = on ? 0.04f : 0.0f;
  tp::PAR(1, 96, 1) = on ? 0.02f : 0.0f;
  tp::PAR(1, 97, 1) = on ? -0.03f : 0.0f;
}
void eta_term_in_h(bool on) { tp::PAR(1, 33, 1) = on ? 2.0f : 0.0f; }
void special_reflection(bool on) {
  tp::SPEC_REF(2, 1) = on;
  tp::ICOD(2, 1) = 120;
  tp::PAR(1, 120, 1) = on ? 0.004f : 0.0f;
  tp::PAR(1, 121, 1) = on ? 0.02f : 0.0f;
  tp::PAR(1, 122, 1) = on ? 0.05f : 0.0f;
}
void axis_selective(bool on) {
  tp::LAYERT(1) = on ? 3 : 0;
  tp::cellp(1).rcell(3) = 1.0f / 5.4309f;
}

INSTANTIATE_TEST_SUITE_P(
    Terms, LeftOut,
    ::testing::Values(left_out{"routine_resolution_gaussian", 5, 0, 5, resolution_gaussian},
                      left_out{"routine_phase_displacement", 7, 0, 5, phase_displacement},
                      left_out{"routine_eta_term_in_h_pv5", 5, 0, 5, eta_term_in_h},
                      left_out{"routine_eta_term_in_h_pv12", 12, 1, 1, eta_term_in_h},
                      left_out{"routine_special_reflection", 12, 0, 5, special_reflection},
                      left_out{"pv_phase_displacement", 7, 0, 10, phase_displacement},
                      left_out{"pv_axis_selective_width", 7, 1, 11, axis_selective}),
    [](const ::testing::TestParamInfo<left_out>& i) { return std::string(i.param.label); });

// Parameters without effect on a reduced path get no derivative: the
// per-phase displacements on both reduced paths, the axial-divergence
// parameters of a profile-5 phase.
TEST_F(CalcPaths, ParametersWithoutEffectGetNoDerivative) {
  struct row {
    const char* label;
    int npr, mode;
    std::vector<int> items;
  };
  const row rows[] = {{"routine_displacement", 5, 5, {95, 96, 97}},
                      {"pv_displacement", 7, 10, {95, 96, 97}},
                      {"routine_pv5_axial_divergence", 5, 5, {41, 42}}};
  for (const row& r : rows) {
    int np = setup(path_job{r.label, r.npr, 0, r.mode, true});
    phase_displacement(true);
    for (int item : r.items) refine_phase(item, ++np);
    tp::MAXS = np;
    const cycle_result red = run(r.mode, false);
    for (int k = np - static_cast<int>(r.items.size()) + 1; k <= np; ++k) {
      EXPECT_EQ(entry(red, np, k, k), 0.0) << r.label << " parameter " << k;
      EXPECT_EQ(red.vx[static_cast<size_t>(k - 1)], 0.0) << r.label << " parameter " << k;
    }
    EXPECT_GT(entry(red, np, 1, 1), 0.0) << r.label;
  }
}

// The routine-task path stores for a profile-7 reflection its width entries
// already multiplied by dH/dHG (U, V, W, GSize: 2 HG F2 dH/dp) and dH/dHL
// (X, Y: 2 F2 dH/dp); every other entry is the general one.
TEST_F(CalcPaths, ProfileSevenWidthEntriesCarryTheDerivativesOfTheTotalWidth) {
  int np = setup(path_job{"tch7", 7, 0, 5, false});
  refine_phase(34, ++np);
  tp::PAR(1, 34, 1) = 1.0e-4f;
  tp::MAXS = np;
  const int k = 3, s = k % tp::MaxOVERL + 1;
  int hg = 0, hl = 0;
  fc::calcul(k, 1, hg, hl);
  std::vector<float> general(static_cast<size_t>(np) + 1);
  for (int j = 1; j <= np; ++j) general[static_cast<size_t>(j)] = tp::DERSTO(s, j);
  fc::calcul_a(k, 1, hg, hl);
  float H = 0.0f, q = 0.0f, dG = 0.0f, dL = 0.0f;
  engine::pseudo_voigt_mod::g_tch(0, tp::HALFG(k, 1), tp::HALFL(k, 1), H, q);
  engine::pseudo_voigt_mod::g_tch(1, tp::HALFG(k, 1), tp::HALFL(k, 1), H, q, nullptr, &dG, &dL);
  const float tanT = tp::TANN(s);
  // U 3, V 4, W 5, X 12, Y 13, GSize last; the others keep the general value.
  for (int j = 1; j <= np; ++j) {
    float factor = 1.0f;
    if (j == 3 || j == 4 || j == 5 || j == np) factor = dG;
    if (j == 12) factor = 2.0f * dL * tanT;
    if (j == 13) factor = 2.0f * dL;
    EXPECT_NEAR(tp::DERSTO(s, j), factor * general[static_cast<size_t>(j)], 2e-6f * std::fabs(tp::DERSTO(s, j)))
        << "parameter " << j;
  }
  EXPECT_NE(tp::DERSTO(s, 3), general[3]);
}

// The reflection quantities of the routine-task path at its edges: a
// reflection beyond 180 degrees leaves everything as it was; the second
// wavelength takes U, V, W unless the pattern gives it its own width terms;
// 2theta equal to the asymmetry limit is asymmetric; a profile-matching phase
// keeps its F^2; without refined parameters the ring slot is not written.
TEST_F(CalcPaths, ReflectionQuantitiesAtTheEdges) {
  int np = setup(path_job{"pv12", 12, 0, 5, false});
  for (int j = 43; j <= 45; ++j) refine_phase(j, ++np);
  refine_phase(41, ++np);
  tp::MAXS = np;
  const int k = 4, s = k % tp::MaxOVERL + 1;
  int hg = 0, hl = 0;
  const int first = tp::IREFS(k, 1);
  const auto p = engine::reflections_mod::irefs_unpack(first);

  // Beyond 180 degrees: the stored quantities and the slot keep their values.
  tp::REFS(k, 1, 1) = tp::REFS(k, 2, 1) = -7.0f;
  tp::DERSTO(s, 1) = -7.0f;
  tp::TANN(s) = -7.0f;
  const float lam = tp::LAMDA(1, 1);
  tp::LAMDA(1, 1) = 3.0f;
  fc::calcul_a(k, 1, hg, hl);
  EXPECT_EQ(tp::REFS(k, 1, 1), -7.0f);
  EXPECT_EQ(tp::REFS(k, 2, 1), -7.0f);
  EXPECT_EQ(tp::DERSTO(s, 1), -7.0f);
  EXPECT_EQ(tp::TANN(s), -7.0f);
  tp::LAMDA(1, 1) = lam;

  // The second component: U, V, W (3, 4, 5) or ULam2..WLam2 (np - 3 .. np - 1).
  tp::LAMDA(2, 1) = 1.54439f;
  tp::IREFS(k, 1) = pack_code(1, 2, p.h, p.k, p.l);
  for (int own = 0; own <= 1; ++own) {
    tp::IUVW(1) = own;
    fc::calcul_a(k, 1, hg, hl);
    for (int j = 3; j <= 5; ++j) {
      EXPECT_EQ(tp::DERSTO(s, j) != 0.0f, own == 0) << "own " << own << " parameter " << j;
      EXPECT_EQ(tp::DERSTO(s, np - 6 + j) != 0.0f, own == 1) << "own " << own << " parameter " << np - 6 + j;
    }
  }
  tp::IUVW(1) = 0;
  tp::IREFS(k, 1) = first;

  // The asymmetry limit counts as asymmetric.
  fc::calcul_a(k, 1, hg, hl);
  EXPECT_EQ(tp::DERSTO(s, np), 0.0f);
  tp::RLIM(1) = tp::REFS(k, 2, 1);
  fc::calcul_a(k, 1, hg, hl);
  EXPECT_NE(tp::DERSTO(s, np), 0.0f);

  // Profile matching keeps F^2; no refined parameters, no slot written.
  tp::JBT(1) = 2;
  tp::FF(k, 1) = 1234.5f;
  tp::MAXS = 0;
  tp::DERSTO(s, 1) = -7.0f;
  fc::calcul_a(k, 1, hg, hl);
  EXPECT_EQ(tp::FF(k, 1), 1234.5f);
  EXPECT_EQ(tp::DERSTO(s, 1), -7.0f);
  EXPECT_GT(tp::CORR(k, 1), 0.0f);
  tp::MAXS = np;
}

// The structure factor of the routine-task path: every operator for every
// atom, the phase angle for the Fourier option only, derivatives also in a
// job with |Cry| = 3.
TEST_F(CalcPaths, StructureFactorOfTheRoutineTaskPath) {
  sf::load_phase(silicon_job::structure());
  const int nsym = tp::MLTG(1);
  const lk::vec3f h{1.0f, 3.0f, 1.0f};
  const float stl2 = 11.0f / (4.0f * 5.4309f * 5.4309f);
  tp::LP(1, 4) = 1;
  tp::A(1, 4) = 1.0f;
  auto general = [&](float& f2) {
    for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
    lk::stfac_of_model(1, 1, 1, nsym, tp::NATOM(1), 0, tp::ICET(1), h, stl2, f2);
  };
  auto routine = [&](float& f2) {
    for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
    fc::stfac_a(1, 1, 1, nsym, tp::NATOM(1), 0, tp::ICET(1), h, stl2, f2);
  };
  float all = 0.0f, part = 0.0f, red = 0.0f;
  general(all);
  tp::ISAP(1, 1) = 3;
  tp::ISAP(1, 2) = 5;
  general(part);
  routine(red);
  EXPECT_FLOAT_EQ(red, all);
  EXPECT_GT(std::fabs(part - all), 1e-3f * all);
  tp::ISAP(1, 1) = tp::ISAP(1, 2) = 0;

  // Phase angle: with Rpa = -1 alone the general routine writes it.
  tp::JCIL = -1;
  tp::JFOU(1) = 0;
  tp::PHASEN(1, 1) = -99.0f;
  routine(red);
  EXPECT_EQ(tp::PHASEN(1, 1), -99.0f);
  general(all);
  EXPECT_NE(tp::PHASEN(1, 1), -99.0f);
  tp::JCIL = 0;

  // Derivatives by |Cry|: 0 both, 3 the routine-task path only, 2 neither.
  struct row {
    int cry;
    bool general, routine;
  };
  const row rows[] = {{0, true, true}, {3, false, true}, {-3, false, true}, {2, false, false}};
  tp::MAXS = 1;
  for (const row& r : rows) {
    tp::ICRYG = r.cry;
    general(all);
    EXPECT_EQ(tp::DERIV(1) != 0.0f, r.general) << "Cry " << r.cry;
    routine(red);
    EXPECT_EQ(tp::DERIV(1) != 0.0f, r.routine) << "Cry " << r.cry;
  }
  tp::ICRYG = 0;
  tp::MAXS = 0;
}

// ---------------------------------------------------------------- the calculation mode picks the path

// The first listing gives the pattern its mode from its phases; the driver
// takes the routine-task path for 1 and 5, the pseudo-Voigt path for 10 and
// above, the general pair otherwise. A per-phase displacement and a
// resolution-file Gaussian term tell the three paths apart: the general path
// has both, the pseudo-Voigt path the second only, the routine-task path
// neither.
TEST_F(CalcPaths, TheCalculationModePicksThePath) {
  struct row {
    const char* label;
    int npr, jtyp, ismo;
    bool optimize;
    int mode, path;  // path: mode of the forced run it matches
  };
  const row rows[] = {
      {"simple_xray_pv5", 5, 0, 0, true, 5, 5},      {"simple_neutron_pv12", 12, 1, 0, true, 1, 5},
      {"simple_neutron_tch7", 7, 1, 0, true, 11, 10}, {"strain_model_tch7", 7, 0, 9, true, 10, 10},
      {"strain_model_pv5", 5, 0, 9, true, 0, 0},      {"pearson_vii", 6, 0, 0, true, 0, 0},
      {"no_optimization", 5, 0, 0, false, 0, 0},
  };
  for (const row& r : rows) {
    setup(path_job{r.label, r.npr, r.jtyp, 0, false});
    tp::PAR(1, 17, 1) = r.npr == 6 ? 1.8f : tp::PAR(1, 17, 1);
    tp::ISMO(1) = r.ismo;
    resolution_gaussian(true);
    phase_displacement(true);
    tp::Optimize = r.optimize;
    engine::write_out_mod::set_calc_mode();
    tp::Optimize = false;
    EXPECT_EQ(tp::CALC_MODE(1), r.mode) << r.label;
    const int mode = tp::CALC_MODE(1);
    const cycle_result taken = run(mode, false);
    const cycle_result forced = run(r.path, false);
    expect_close(forced.yc, taken.yc, 0.0, r.label);
    for (int other : {0, 5, 10}) {
      if (other == r.path || r.npr == 6) continue;
      const cycle_result x = run(other, false);
      double worst = 0.0;
      for (size_t i = 0; i < x.yc.size(); ++i)
        worst = std::max(worst, std::fabs(x.yc[i] - taken.yc[i]) / std::max(1.0, std::fabs(taken.yc[i])));
      EXPECT_GT(worst, 1e-3) << r.label << " against mode " << other;
    }
    tp::ISMO(1) = 0;
  }
  // A simple phase with a propagation vector takes the general path (its
  // satellites are placed by the vector there).
  setup(path_job{"with_vector", 5, 0, 0, false});
  tp::NVK(1) = 1;
  tp::Optimize = true;
  engine::write_out_mod::set_calc_mode();
  tp::Optimize = false;
  EXPECT_EQ(tp::CALC_MODE(1), 0);
  tp::NVK(1) = 0;
}

// ---------------------------------------------------------------- rows of one reflection

// Rows of the same reflection in one pattern session (the two wavelength
// components of its indices) may share the structure-factor computation; a
// session must still leave every row as the row computed on its own: the
// squared structure factor, the derivatives, the stored parts and phase. The
// cases: X-rays with and without anomalous terms, the phase angle asked for,
// the routine-task path, neutrons, a nuclear phase of the magnetic type, rows
// with their own stored structure-factor parts, and a second row whose
// propagation vector differs from the first's.
TEST_F(CalcPaths, RowsOfOneReflectionInASessionAreEachTheRowComputedAlone) {
  struct row {
    const char* label;
    bool anomalous;
    int jtyp, jbt;
    bool routine;
    int irf, jfou;
    bool vector_on_second;
  };
  const row rows[] = {
      {"xray", false, 0, 0, false, 0, 0, false},
      {"xray_anomalous", true, 0, 0, false, 0, 0, false},
      {"xray_anomalous_phases", true, 0, 0, false, 0, 1, false},
      {"xray_anomalous_routine_task", true, 0, 0, true, 0, 1, false},
      {"neutron", false, 1, 0, false, 0, 0, false},
      {"nuclear_phase_of_magnetic_type", true, 0, 10, false, 0, 0, false},
      {"stored_parts_per_row", true, 0, 0, false, 3, 0, false},
      {"second_row_with_another_vector", true, 0, 0, false, 0, 0, true},
  };
  static const std::vector<sf::fixture_block> blocks = sf::read_fixture();
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  // Rows: (hkl index, component) in the order of the session's walk.
  const int hkl[3][3] = {{1, 1, 0}, {1, 0, 2}, {2, 1, 1}};
  const int order[6][2] = {{0, 1}, {1, 1}, {0, 2}, {2, 1}, {1, 2}, {2, 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const sf::fixture_block* b = nullptr;
    for (const sf::fixture_block& x : blocks)
      if (x.name == "p21c" && x.anomalous == r.anomalous && x.cen == 1) b = &x;
    ASSERT_NE(b, nullptr);
    pattern_data d;
    d.thmin = 10.0f;
    d.step = 0.02f;
    d.counts.assign(200, 100.0f);
    for (const auto& o : order) d.refl.push_back({hkl[o[0]][0], hkl[o[0]][1], hkl[o[0]][2], 4, 100.0f});
    cw_job job;
    job.a = 6.3f;
    set_model(job, d);
    sf::load_phase(*b);
    tp::JTYP(1, 1) = r.jtyp;
    tp::JBT(1) = r.jbt;
    tp::IRF(1, 1) = r.irf;
    tp::JFOU(1) = r.jfou;
    tp::LAMDA(2, 1) = 1.54439f;
    lk::stfac = lk::stfac_of_model;
    for (int k = 1; k <= 6; ++k) {
      tp::IREFS(k, 1) = pack_code(1, order[k - 1][1], hkl[order[k - 1][0]][0], hkl[order[k - 1][0]][1],
                                  hkl[order[k - 1][0]][2]);
      tp::IHKL(k, 1) = 0;
    }
    if (r.vector_on_second) {
      // (1 0 2) + (1 0 -1) = (2 0 1): the same length in the cubic metric,
      // so the same (sin theta/lambda)^2, yet not an equivalent reflection.
      tp::NVK(1) = 1;
      tp::PVK(1, 1, 1) = 1.0f;
      tp::PVK(1, 1, 3) = -1.0f;
      tp::IHKL(5, 1) = 1;
    }
    refine_phase(1, 1);
    for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
    const int atom_items[][2] = {{1, 1}, {1, 4}, {2, 5}, {1, 13}, {2, 3}};
    int np = 2;
    for (const auto& a : atom_items) {
      tp::LP(a[0], a[1]) = ++np;
      tp::A(a[0], a[1]) = 1.0f;
    }
    tp::MAXS = np;
    fc::prepare_routine_task(1);
    // Each row's results after a walk in a session or row by row alone.
    auto walk = [&](bool session) {
      std::vector<float> out;
      for (int k = 1; k <= 6; ++k) {
        // Stored parts of their own for Irf 3, else marks the routine overwrites.
        tp::ASFA(k, 1) = r.irf == 3 ? 10.0f + static_cast<float>(k) : -7.0f;
        tp::BSFA(k, 1) = r.irf == 3 ? 3.0f - static_cast<float>(k) : -7.0f;
        tp::PHASEN(k, 1) = -7.0f;
      }
      if (session) fc::detail::begin_pattern(1);
      int hg = 0, hl = 0;
      for (int k = 1; k <= 6; ++k) {
        if (r.routine)
          fc::calcul_a(k, 1, hg, hl);
        else
          fc::calcul(k, 1, hg, hl);
        for (float v : {tp::FF(k, 1), tp::ASFA(k, 1), tp::BSFA(k, 1), tp::PHASEN(k, 1)}) out.push_back(v);
        for (int j = 1; j <= tp::MAXS; ++j) out.push_back(tp::DERIV(j));
      }
      if (session) fc::detail::end_pattern(1);
      return out;
    };
    const std::vector<float> together = walk(true), alone = walk(false);
    ASSERT_EQ(together.size(), alone.size());
    for (size_t t = 0; t < together.size(); ++t)
      EXPECT_EQ(bits(together[t]), bits(alone[t]))
          << "row " << t / static_cast<size_t>(4 + tp::MAXS) + 1 << " entry " << t % static_cast<size_t>(4 + tp::MAXS)
          << ": " << together[t] << " against " << alone[t];
    // The rows carry structure factors and atom derivatives at all.
    EXPECT_GT(alone[0], 0.0f);
    EXPECT_NE(alone[4 + 3], 0.0f);
    tp::NVK(1) = 0;
    tp::PVK(1, 1, 1) = tp::PVK(1, 1, 3) = 0.0f;
    tp::IRF(1, 1) = 0;
    tp::JFOU(1) = 0;
    tp::JBT(1) = 0;
  }
}

// A profile number the routine-task path does not handle stops the run.
TEST_F(CalcPaths, AnotherProfileNumberStopsTheRun) {
  for (int npr : {0, 4, 6, 11}) {
    try {
      fc::profil_a(1, npr, 0.1f);
      ADD_FAILURE() << "profile " << npr << " went on";
    } catch (const crystlib::program_stop& e) {
      EXPECT_STREQ(e.what(), " Illegal profile function request") << npr;
    }
  }
}

}  // namespace
