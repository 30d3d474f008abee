// The routine-task path's point sum against finite differences of itself:
// for every profile the path serves (5, 7, 12), with and without the
// low-angle asymmetry, the derivative of the calculated intensity at every
// point of the simulated silicon pattern with respect to each refined
// parameter equals the central difference of the intensity the same path
// sums, the parameter moved through its refined-parameter number. Among them
// the eta term in H (item 33), which this path leaves out of the shape: its
// derivative must be zero, as the difference is. The general point sum, on
// the same jobs with the asymmetry, against its own differences likewise
// (the eta term in H, which it has, included), and on profile 7 without the
// asymmetry and profiles 4 (with side peaks), 6 and 11 (halves of their own
// widths and mixings) with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "test_cycle_model.h"
#include "test_silicon_job.h"
#include "test_strfac_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;
namespace sf = strfac_test;

struct job {
  const char* label;
  int npr;
  bool asym;
  // The general point sum in place of the routine-task one.
  bool general = false;
};

// The Bragg intensity at every point of the pattern and, when wanted, its
// derivatives (point-major, MAXS per point), walking the points as the
// pattern driver does: every reflection prepared once before the first
// point that reaches it.
struct pass {
  std::vector<double> y, d;
};

class ReducedPath : public ::testing::TestWithParam<job> {
 protected:
  void SetUp() override {
    ensure_arrays();
    guard_ = std::make_unique<sf::model_guard>();
    dir_ = open_cycle_scratch(std::string("reduced_path_") + GetParam().label);
  }
  void TearDown() override {
    restore_model();
    tp::CALC_MODE(1) = 0;
    guard_.reset();
    dir_.reset();
  }

  // The numbers of the parameters the comparison treats apart.
  struct numbers {
    int np = 0;
    // The first of the axial lengths (0: none refined).
    int axial = 0;
  };

  numbers setup(const job& j) {
    silicon_job::set_model(j.npr, 0);
    // The engine's own corrections (the overall temperature factor), and the
    // Lorentz-polarisation factor in the intensity factor, where it follows
    // the cell.
    lk::corrections = lk::corrections_of_model;
    tp::RATIO(1, 1) = 1.0f;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) tp::REFS(k, 5, 1) = 1.0f;
    tp::GLB(3, 1) = -0.008f;
    tp::PAR(1, 34, 1) = 2.0e-4f;
    if (j.asym) {
      if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
      tp::RLIM(1) = 50.0f;
      tp::PAR(1, 14, 1) = 0.05f;
      tp::PAR(1, 35, 1) = 0.01f;
      tp::PAR(1, 36, 1) = 0.02f;
      tp::PAR(1, 37, 1) = -0.01f;
      tp::PAR(1, 41, 1) = 0.03f;
      tp::PAR(1, 42, 1) = 0.02f;
    }
    // The shape items of each profile, with values where they act.
    std::vector<int> shape{17, 15};
    if (j.npr == 7) {
      shape = {15, 16};
    } else if (j.npr == 4) {
      // Side peaks of weights 0.1 and about 0.06, 0.05 degrees from the
      // centre at 47 degrees.
      tp::PAR(1, 15, 1) = 0.1f;
      tp::PAR(1, 16, 1) = 0.05f;
      tp::PAR(1, 41, 1) = 2.0e-3f;
      tp::PAR(1, 42, 1) = 0.02f;
      shape = {17, 15, 16, 41, 42};
    } else if (j.npr == 6) {
      // The exponent m from 1.5 + 50/T + 2500/T^2.
      tp::PAR(1, 17, 1) = 1.5f;
      tp::PAR(1, 15, 1) = 0.5f;
      tp::PAR(1, 16, 1) = 0.25f;
      // The exponent is not refined here: the normalisation follows m
      // through a table interpolated linearly, whose slope is not the
      // analytic derivative the chain takes.
      shape = {};
    } else if (j.npr == 11) {
      // The upper half wider than the lower, with more Lorentzian, and the
      // lower one's width term below 90 degrees.
      tp::PAR(1, 46, 1) = 1.5f * tp::PAR(1, 3, 1);
      tp::PAR(1, 47, 1) = tp::PAR(1, 4, 1);
      tp::PAR(1, 48, 1) = 1.5f * tp::PAR(1, 5, 1);
      tp::PAR(1, 49, 1) = 0.6f;
      tp::PAR(1, 50, 1) = 0.001f;
      tp::PAR(1, 41, 1) = 5.0e-4f;
      tp::PAR(1, 42, 1) = 0.0f;
      shape = {17, 15, 49, 50, 46, 47, 48, 41};
    }
    numbers nb;
    int& np = nb.np;
    refine_phase(1, ++np);
    ++np;
    for (int c = 6; c <= 8; ++c) refine_phase(c, np);
    for (int item : {2, 3, 4, 5, 34, 33}) refine_phase(item, ++np);
    for (int g : {1, 2, 3}) refine_pattern(g, ++np);
    tp::LP(1, 4) = ++np;
    tp::A(1, 4) = 1.0f;
    for (int item : shape) refine_phase(item, ++np);
    if (j.asym) {
      for (int item : {14, 35, 36, 37}) refine_phase(item, ++np);
      if (j.npr == 7 || j.npr == 12) {
        nb.axial = np + 1;
        for (int item : {41, 42}) refine_phase(item, ++np);
      }
    }
    fc::BKDER(1) = 0;
    tp::MAXS = 0;
    int hg = 0, hl = 0;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) fc::calcul(k, 1, hg, hl);
    tp::MAXS = np;
    fc::assignk(1, tp::NPTS(1));
    tp::CALC_MODE(1) = j.general ? 0 : 5;
    return nb;
  }

  static pass walk(bool deriv) {
    pass p;
    const int np = tp::MAXS, M = tp::MaxREFLT;
    const bool general = GetParam().general;
    fc::detail::begin_pattern(1);
    if (!general) fc::prepare_routine_task(1);
    int next = 1, hg = 0, hl = 0;
    for (int i = 1; i <= tp::NPTS(1); ++i) {
      const int h = tp::KR(i, 1);
      int k1 = 0, k2 = 0;
      if (h != M) k1 = h % M, k2 = (h / M) % M;
      fc::IR1(1) = k1, fc::IR2(1) = k2;
      if (k1 == 0 || k2 == 0) {
        p.y.push_back(0.0);
        if (deriv) p.d.insert(p.d.end(), static_cast<size_t>(np), 0.0);
        continue;
      }
      for (; next <= k2; ++next) {
        if (general) {
          fc::calcul(next, 1, hg, hl);
        } else {
          fc::calcul_a(next, 1, hg, hl);
        }
      }
      if (general) {
        fc::summat(i, 1, tp::TXV(i, 1));
      } else {
        fc::summat_a(i, 1, tp::TXV(i, 1));
      }
      p.y.push_back(tp::YC(i, 1));
      if (deriv)
        for (int j = 1; j <= np; ++j) p.d.push_back(tp::DERIV(j));
    }
    fc::detail::end_pattern(1);
    return p;
  }

  // Moves every item refined as parameter j by its multiplier times t.
  static void move(int j, float t) {
    for (int m = 1; m <= tp::MPAR; ++m)
      if (tp::LPAR(1, m, 1) == j) tp::PAR(1, m, 1) += tp::APAR(1, m, 1) * t;
    for (int g = 1; g <= tp::NGL; ++g)
      if (tp::LGLB(g, 1) == j) tp::GLB(g, 1) += tp::AGLB(g, 1) * t;
    for (int m = 1; m <= tp::NAT_P; ++m)
      if (tp::LP(1, m) == j) tp::XL(1, m) += tp::A(1, m) * t;
  }
  // The value of the first item refined as parameter j.
  static float value(int j) {
    for (int m = 1; m <= tp::MPAR; ++m)
      if (tp::LPAR(1, m, 1) == j) return tp::PAR(1, m, 1);
    for (int g = 1; g <= tp::NGL; ++g)
      if (tp::LGLB(g, 1) == j) return tp::GLB(g, 1);
    for (int m = 1; m <= tp::NAT_P; ++m)
      if (tp::LP(1, m) == j) return tp::XL(1, m);
    return 0.0f;
  }

  std::unique_ptr<sf::model_guard> guard_;
  std::unique_ptr<rc::scratch_dir> dir_;
};

// Whether a reflection of the point's range lies near the edge of its
// window (Wdt widths from the peak), where its contribution is cut: the
// difference there sees the cut.
bool near_window_edge(int i) {
  const int h = tp::KR(i, 1), M = tp::MaxREFLT;
  if (h == M) return false;
  const float x = tp::TXV(i, 1);
  for (int k = h % M; k >= 1 && k <= (h / M) % M; ++k) {
    const float T = tp::REFS(k, 2, 1);
    const float pos = tp::GLB(1, 1) + T + tp::GLB(2, 1) * std::cos(T * float(M_PI) / 360.0f) +
                      tp::GLB(3, 1) * std::sin(T * float(M_PI) / 180.0f);
    // Profile 11's upper half has a width of its own.
    const float H = tp::NPRO(1, 1) == 11 && x > pos ? tp::HALFL(k, 1) : tp::REFS(k, 1, 1);
    if (std::fabs(std::fabs(x - pos) / H - tp::WDT(1)) < 0.1f) return true;
  }
  return false;
}

// The difference steps are small fractions of the parameter; the comparison
// allows 0.5 % of the largest derivative of the parameter over the pattern
// plus the rounding of the single-precision sums over the step, at every
// point away from the window edges.
//
// With the low-angle asymmetry on, every parameter is compared: those of
// the widths, positions and cell through the profile and through the
// asymmetry factor, which moves with the offset over the width. The axial
// lengths take a step of 1 % of their value: single-precision quadrature of
// that profile does not resolve smaller ones at every point.
TEST_P(ReducedPath, DerivativesAtEveryPointAgreeWithCentralDifferences) {
  const job& jb = GetParam();
  const numbers nb = setup(jb);
  const int np = nb.np;
  const pass base = walk(true);
  const size_t npts = base.y.size();
  double ymax = 0.0;
  for (double v : base.y) ymax = std::max(ymax, std::fabs(v));
  ASSERT_GT(ymax, 0.0);
  std::vector<bool> edge(npts);
  size_t nedge = 0;
  for (size_t i = 0; i < npts; ++i) nedge += (edge[i] = near_window_edge(static_cast<int>(i) + 1)) ? 1 : 0;
  EXPECT_LT(nedge, npts / 50) << jb.label;
  const int cell = 2, item33 = 8, zero = 9, sysin = 11;
  // The general sum takes the eta term in H into the shape of profiles 5,
  // 12 and the lower half of 11; profile 7 reads item 33 as the mixing of the
  // strain widths, which this model does not have, and profiles 4 and 6 have
  // no such term.
  const bool item33_acts = jb.general && (jb.npr == 5 || jb.npr == 11 || jb.npr == 12);
  for (int j = 1; j <= np; ++j) {
    const float v = value(j);
    // The position terms move the peaks by 0.002 degrees (a step that
    // single-precision positions near 75 degrees resolve to 0.2 %), the cell
    // by about as much.
    float t = v != 0.0f ? 2.0e-3f * std::fabs(v) : 1.0e-4f;
    if (j >= zero && j <= sysin) t = 2.0e-3f;
    if (j == cell) t = 1.0e-4f * std::fabs(v);
    if (nb.axial != 0 && j >= nb.axial) t = 1.0e-2f * std::fabs(v);
    // Central differences at t and t/2, extrapolated to a zero step.
    auto difference = [&](float step) {
      move(j, step);
      const pass up = walk(false);
      move(j, -2.0f * step);
      const pass dn = walk(false);
      move(j, step);
      std::vector<double> d(npts);
      for (size_t i = 0; i < npts; ++i) d[i] = (up.y[i] - dn.y[i]) / (2.0 * step);
      return d;
    };
    const std::vector<double> d1 = difference(t), d2 = difference(0.5f * t);
    double dmax = 0.0;
    for (size_t i = 0; i < npts; ++i) dmax = std::max(dmax, std::fabs(base.d[i * np + (j - 1)]));
    if (j == item33 && !item33_acts) {
      EXPECT_EQ(dmax, 0.0) << jb.label << ": the eta term in H has a derivative on a path that leaves it out";
    } else {
      EXPECT_GT(dmax, 0.0) << jb.label << " parameter " << j;
    }
    const double tol = 5e-3 * dmax + 12.0 * 6e-8 * ymax / t;
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < npts; ++i) {
      if (edge[i]) continue;
      const double fd = (4.0 * d2[i] - d1[i]) / 3.0;
      const double e = std::fabs(fd - base.d[i * np + (j - 1)]);
      if (e > worst) worst = e, at = i;
    }
    EXPECT_LE(worst, tol) << jb.label << " parameter " << j << " at point " << at + 1 << ": analytic "
                          << base.d[at * np + (j - 1)] << ", difference " << (4.0 * d2[at] - d1[at]) / 3.0;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReducedPath,
                         ::testing::Values(job{"pv5", 5, false}, job{"pv5_asym", 5, true}, job{"tch7", 7, false},
                                           job{"tch7_asym", 7, true}, job{"pv12", 12, false},
                                           job{"pv12_asym", 12, true}, job{"general_pv5_asym", 5, true, true},
                                           job{"general_tch7_asym", 7, true, true},
                                           job{"general_pv12_asym", 12, true, true},
                                           job{"general_tch7", 7, false, true}, job{"general_pv4", 4, false, true},
                                           job{"general_pv4_asym", 4, true, true},
                                           job{"general_pvii6", 6, false, true},
                                           job{"general_pvii6_asym", 6, true, true},
                                           job{"general_spv11", 11, false, true},
                                           job{"general_spv11_asym", 11, true, true}),
                         [](const ::testing::TestParamInfo<job>& i) { return std::string(i.param.label); });

}  // namespace
