// The refinement cycle against a constant-wavelength pattern: refinement of a
// simulated silicon pattern to convergence, the normal matrix against a
// finite-difference Jacobian of the calculated pattern, and the stops and
// messages of the cycle loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "test_cycle_model.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;

class Cycle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = open_cycle_scratch(rc::test_scratch_name("cycle_"));
  }
  void TearDown() override {
    restore_model();
    dir_.reset();
  }

  static pattern_data silicon(float tth_max = 200.0f) {
    pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
    size_t keep = 0;
    while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= tth_max) ++keep;
    d.counts.resize(keep);
    return d;
  }

  std::unique_ptr<rc::scratch_dir> dir_;
};

// ---------------------------------------------------------------- refinement of the simulated pattern

// The refined parameters of the silicon job and their true values.
struct refined {
  const char* name;
  double truth;
  std::function<double()> value;
};

// The corrections and agreement factors of the test model, or the engine's
// own (Lorentz-polarisation then in the intensity factor of the reflection,
// as the reflection list gives it).
class Recovery : public Cycle, public ::testing::WithParamInterface<bool> {};

TEST_P(Recovery, SimulatedSiliconRecoversItsParameters) {
  const bool engine_routines = GetParam();
  const cw_job truth;
  cw_job start = truth;
  start.scale = 2.2e-3f;
  start.a = 5.4324f;
  start.U = 0.0050f;
  start.V = -0.0025f;
  start.W = 0.0030f;
  start.zero = 0.0f;
  start.B = 0.6f;
  start.X = 0.025f;
  start.b0 = 240.0f;
  start.b1 = -55.0f;
  start.b2 = 35.0f;
  set_model(start, silicon());
  refine_silicon_eleven();
  tp::MCYCLE = 40;
  if (engine_routines) {
    lk::corrections = lk::corrections_of_model;
    lk::chisq1 = lk::chisq1_of_model;
    tp::RATIO(1, 1) = 1.0f;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
      const float s2 = truth.lambda * truth.lambda * table_hkl2(k) / (4.0f * truth.a * truth.a);  // sin^2
      const float c2t = 1.0f - 2.0f * s2;
      tp::REFS(k, 3, 1) *= (1.0f + c2t * c2t) / (s2 * std::sqrt(1.0f - s2));
    }
  }
  tp::EPS = 0.05f;
  prepare_reflections();
  static int final_reports;
  final_reports = 0;
  lk::outptr = [](int icyc, int mode) {
    apply_shifts(icyc, mode);
    if (mode == 123) ++final_reports;
  };
  int ier = 0;
  rc::console_capture con;
  fc::iter(ier, tp::MAXS);
  const std::string text = con.text();
  if (getenv("CYCLE_DEBUG")) printf("%s\n", text.c_str());
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(final_reports, 1) << text;
  EXPECT_NE(text.find(" Conv. not yet reached -> [Max] Shift("), std::string::npos);
  EXPECT_NE(text.find(" Normal end, final calculations and writing..."), std::string::npos);
  EXPECT_EQ(fc::ICYCLE, tp::MCYCLE);
  EXPECT_GT(fc::first_chi2, fc::global_chi2);
  // The fit reaches the noise: reduced chi-square near 1 over all points.
  EXPECT_NEAR(residual(1, 0, 0) / static_cast<float>(tp::NPTS(1) - tp::MAXS), 1.0f, 0.08f);

  float V[6][6], cell[6];
  fc::direct(1, V, cell, 1);
  auto sigma = [](int k) { return std::sqrt(std::fabs(static_cast<double>(tp::RJAC(k, k)))); };
  struct check {
    const char* name;
    double value, truth, sigma;
  };
  const check checks[] = {
      {"scale", tp::PAR(1, 1, 1), truth.scale, sigma(1)},
      {"a", cell[0], truth.a, V[0][0]},
      {"U", tp::PAR(1, 3, 1), truth.U, sigma(3)},
      {"V", tp::PAR(1, 4, 1), truth.V, sigma(4)},
      {"W", tp::PAR(1, 5, 1), truth.W, sigma(5)},
      {"zero", tp::GLB(1, 1), truth.zero, sigma(6)},
      {"B", tp::PAR(1, 2, 1), truth.B, sigma(7)},
  };
  for (const check& c : checks) {
    EXPECT_GT(c.sigma, 0.0) << c.name;
    EXPECT_LE(std::fabs(c.value - c.truth), 3.0 * c.sigma)
        << c.name << " = " << c.value << " +- " << c.sigma << ", true " << c.truth;
  }
  // The cell's deviation follows from that of its metric coefficient.
  EXPECT_NEAR(V[0][0], 0.5 * std::pow(cell[0], 3) * sigma(2), 1e-3 * V[0][0]);
}

INSTANTIATE_TEST_SUITE_P(Corrections, Recovery, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "engine_routines" : "test_routines");
                         });

// ---------------------------------------------------------------- normal matrix against finite differences

// points_close: the pattern starts before the first background point, two
// points lie within one step of the pattern and the last one before its end.
enum class bkg_kind { polynomial, points, points_close, cosine, file };

struct fd_case {
  const char* label;
  int npr;
  bkg_kind bkg;
  std::vector<int> shape_items;  // further phase items refined
  bool special = false;          // reflection 2 with its own width, Lorentzian and shift terms
  // U and W of the job when not zero: U 0.03 and W -0.0016 make the square of
  // the Gaussian width of the first reflection negative, so that it is held
  // (a Lorentzian Y of 0.08 keeps that peak wider than the steps).
  float U = 0.0f, W = 0.0f, Yl = 0.0f;
};

class NormalMatrix : public Cycle, public ::testing::WithParamInterface<fd_case> {};

// Adds delta times its multiplier to every item refined as parameter np.
void bump(int np, double delta) {
  for (int j = 1; j <= tp::MPAR; ++j)
    if (tp::LPAR(1, j, 1) == np) tp::PAR(1, j, 1) += static_cast<float>(delta * tp::APAR(1, j, 1));
  for (int j = 1; j <= tp::NGL; ++j)
    if (tp::LGLB(j, 1) == np) tp::GLB(j, 1) += static_cast<float>(delta * tp::AGLB(j, 1));
}

// The pattern and normal equations of one pass over the points.
void one_pass() {
  for (int i = 1; i <= tp::MAXS; ++i) {
    tp::VX(i) = 0.0f;
    for (int j = 1; j <= tp::MAXS; ++j) tp::RJAC(i, j) = 0.0f;
  }
  fc::n_pts_used(1) = fc::n_pts_bragg(1) = fc::n_pts_zero_var(1) = 0;
  if (fc::BKDER(1) != 0) fc::calc_background(1);
  int hg = 0, hl = 0;
  fc::calc_patterns_2theta(1, hg, hl);
}

TEST_P(NormalMatrix, MatchesFiniteDifferenceJacobian) {
  const fd_case& fc_ = GetParam();
  cw_job job;
  job.npr = fc_.npr;
  job.wdt = 3000.0f;  // no profile cut inside the pattern: the Jacobian has no steps
  if (fc_.U != 0.0f) job.U = fc_.U;
  if (fc_.W != 0.0f) job.W = fc_.W;
  if (fc_.Yl != 0.0f) job.Yl = fc_.Yl;
  set_model(job, silicon(75.0f));
  // Shapes of the other profiles: eta 0.4 for the pseudo-Voigt forms, an
  // exponent 1.8 for Pearson VII, and a high-angle half 20% wider for the
  // split pseudo-Voigt.
  tp::PAR(1, 17, 1) = fc_.npr == 6 ? 1.8f : 0.4f;
  tp::PAR(1, 15, 1) = fc_.npr == 7 ? job.X : 0.0f;
  if (fc_.npr == 11) {
    tp::PAR(1, 46, 1) = 1.44f * job.U;
    tp::PAR(1, 47, 1) = 1.44f * job.V;
    tp::PAR(1, 48, 1) = 1.44f * job.W;
    tp::PAR(1, 49, 1) = 0.6f;
  }
  int np = 0;
  std::vector<double> steps;
  auto add = [&](double step) {
    steps.push_back(step);
    return ++np;
  };
  int nshift = 0;  // the special reflection's shift: one peak moved by a step of 1e-3
  refine_phase(1, add(1e-3 * job.scale));
  const int ncell = add(2e-5 / (job.a * job.a));
  for (int c = 6; c <= 8; ++c) refine_phase(c, ncell);
  refine_phase(3, add(2e-5));
  refine_phase(4, add(2e-5));
  refine_phase(5, add(2e-5));
  refine_pattern(1, add(1e-3));
  refine_phase(2, add(1e-2));
  if (fc_.special) {
    tp::SPEC_REF(2, 1) = true;
    tp::ICOD(2, 1) = 120;
    tp::PAR(1, 120, 1) = 0.002f;
    tp::PAR(1, 121, 1) = 0.01f;
    tp::PAR(1, 122, 1) = 0.01f;
    refine_phase(120, add(1e-5));
    if (fc_.npr == 7) refine_phase(121, add(1e-4));
    nshift = add(1e-3);
    refine_phase(122, nshift);
  }
  for (int item : fc_.shape_items) refine_phase(item, add(5e-3 * std::fabs(tp::PAR(1, item, 1))));
  switch (fc_.bkg) {
    case bkg_kind::polynomial:
      refine_pattern(13, add(1.0));
      refine_pattern(14, add(1.0));
      refine_pattern(15, add(1.0));
      break;
    case bkg_kind::points:
    case bkg_kind::points_close: {
      const bool close = fc_.bkg == bkg_kind::points_close;
      const float xs[] = {15.0f, 40.0f, 55.0f, 70.0f}, xc[] = {25.0f, 40.005f, 40.013f, 62.0f};
      const float hs[] = {300.0f, 240.0f, 230.0f, 260.0f};
      tp::NBCKGD(1) = 4;
      tp::brefint(1) = true;
      for (int m = 1; m <= 4; ++m) {
        tp::POS(m, 1) = close ? xc[m - 1] : xs[m - 1];
        tp::GLB(12 + m, 1) = hs[m - 1];
        refine_pattern(12 + m, add(1.0));
      }
      break;
    }
    case bkg_kind::cosine:
      tp::NBCKGD(1) = 4;
      tp::ISBAC(1) = -1;
      tp::GLB(16, 1) = 5.0f;
      for (int j = 13; j <= 16; ++j) refine_pattern(j, add(1.0));
      break;
    case bkg_kind::file:
      tp::NBCKGD(1) = 1;
      tp::ISBAC(1) = 1;
      for (int i = 1; i <= tp::NPTS(1); ++i) tp::BK(i, 1) = 200.0f + 0.02f * (tp::TXV(i, 1) - 45.0f) * (tp::TXV(i, 1) - 45.0f);
      tp::GLB(13, 1) = 1.1f;
      tp::GLB(14, 1) = 10.0f;
      tp::GLB(15, 1) = 0.0f;
      tp::GLB(16, 1) = 0.05f;
      refine_pattern(13, add(1e-3));
      refine_pattern(14, add(1.0));
      refine_pattern(15, add(1e-5));
      refine_pattern(16, add(1e-3));
      break;
  }
  tp::MAXS = np;
  const int nbk = tp::NBCKGD(1), sgn = tp::ISBAC(1);
  fc::BKDER(1) = (tp::brefint(1) || nbk == 0 || (sgn == -1 && (nbk == 1 || nbk == 3 || nbk == 4))) ? 1 : 0;
  fc::BKTRF(1) = (sgn == 1 && nbk == 1) ? 1 : 0;
  prepare_reflections();
  fc::assignk(1, tp::NPTS(1));

  one_pass();
  const int npts = tp::NPTS(1);
  std::vector<double> N(static_cast<size_t>(np * np)), b(static_cast<size_t>(np)), r(static_cast<size_t>(npts) + 1),
      w(r.size());
  std::vector<double> A(static_cast<size_t>(np * np)), B(static_cast<size_t>(np));
  for (int j = 1; j <= np; ++j) {
    B[static_cast<size_t>(j - 1)] = tp::VX(j);
    for (int m = j; m <= np; ++m) A[static_cast<size_t>((j - 1) * np + m - 1)] = tp::RJAC(j, m);
  }
  for (int i = 1; i <= npts; ++i) {
    const bool used = tp::KR(i, 1) != tp::MaxREFLT && (fc::BKDER(1) != 0 || tp::KR(i, 1) % tp::MaxREFLT != 0);
    w[static_cast<size_t>(i)] = used ? 1.0 / tp::VAR(i, 1) : 0.0;
    r[static_cast<size_t>(i)] = tp::Y(i, 1) - fc::backa(i, 1) - tp::YC(i, 1);
  }
  const int keep = tp::MAXS;
  std::vector<std::vector<double>> J(static_cast<size_t>(np));
  for (int j = 1; j <= np; ++j) {
    const double h = steps[static_cast<size_t>(j - 1)];
    std::vector<double> yp(static_cast<size_t>(npts) + 1), ym(yp.size());
    for (int sgn2 = -1; sgn2 <= 1; sgn2 += 2) {
      bump(j, sgn2 * h);
      tp::MAXS = 0;
      one_pass();
      auto& y = sgn2 > 0 ? yp : ym;
      for (int i = 1; i <= npts; ++i) y[static_cast<size_t>(i)] = static_cast<double>(tp::YC(i, 1)) + fc::backa(i, 1);
      bump(j, -sgn2 * h);
    }
    J[static_cast<size_t>(j - 1)].resize(static_cast<size_t>(npts) + 1);
    for (int i = 1; i <= npts; ++i)
      J[static_cast<size_t>(j - 1)][static_cast<size_t>(i)] = (yp[static_cast<size_t>(i)] - ym[static_cast<size_t>(i)]) / (2 * h);
  }
  tp::MAXS = keep;
  double rr = 0.0;
  for (int i = 1; i <= npts; ++i) rr += w[static_cast<size_t>(i)] * r[static_cast<size_t>(i)] * r[static_cast<size_t>(i)];
  for (int j = 0; j < np; ++j) {
    for (int m = 0; m < np; ++m) {
      double s = 0.0;
      for (int i = 1; i <= npts; ++i) s += w[static_cast<size_t>(i)] * J[static_cast<size_t>(j)][static_cast<size_t>(i)] * J[static_cast<size_t>(m)][static_cast<size_t>(i)];
      N[static_cast<size_t>(j * np + m)] = s;
    }
    double s = 0.0;
    for (int i = 1; i <= npts; ++i) s += w[static_cast<size_t>(i)] * r[static_cast<size_t>(i)] * J[static_cast<size_t>(j)][static_cast<size_t>(i)];
    b[static_cast<size_t>(j)] = s;
  }
  for (int j = 0; j < np; ++j) {
    ASSERT_GT(N[static_cast<size_t>(j * np + j)], 0.0) << "parameter " << j + 1;
    for (int m = j; m < np; ++m) {
      const double scale = std::sqrt(N[static_cast<size_t>(j * np + j)] * N[static_cast<size_t>(m * np + m)]);
      // The cell acts through the peak positions only (its share in the
      // widths and corrections is left out), which is good to a percent.
      // One peak's position near 47 degrees is rounded to some 3e-6 in single
      // precision: its difference quotient is good to a few parts in 1e3.
      const double tol = (j + 1 == ncell || m + 1 == ncell) ? 1e-2 : (j + 1 == nshift || m + 1 == nshift) ? 5e-3 : 2e-3;
      EXPECT_NEAR(A[static_cast<size_t>(j * np + m)] / scale, N[static_cast<size_t>(j * np + m)] / scale, tol)
          << fc_.label << ": RJAC(" << j + 1 << "," << m + 1 << ")";
    }
    EXPECT_NEAR(B[static_cast<size_t>(j)] / std::sqrt(N[static_cast<size_t>(j * np + j)] * rr),
                b[static_cast<size_t>(j)] / std::sqrt(N[static_cast<size_t>(j * np + j)] * rr), 2e-3)
        << fc_.label << ": VX(" << j + 1 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, NormalMatrix,
    ::testing::Values(fd_case{"tch_polynomial", 7, bkg_kind::polynomial, {15, 16}},
                      fd_case{"tch_points", 7, bkg_kind::points, {15}},
                      fd_case{"tch_points_close", 7, bkg_kind::points_close, {15}},
                      fd_case{"pv_cosine", 5, bkg_kind::cosine, {17}},
                      fd_case{"pv_file", 5, bkg_kind::file, {17}},
                      fd_case{"pv12_polynomial", 12, bkg_kind::polynomial, {17}},
                      fd_case{"split_polynomial", 11, bkg_kind::polynomial, {17, 46, 48, 49}},
                      fd_case{"pearson_polynomial", 6, bkg_kind::polynomial, {17}},
                      fd_case{"gauss_polynomial", 0, bkg_kind::polynomial, {}},
                      fd_case{"tch_special_reflection", 7, bkg_kind::polynomial, {15}, true},
                      fd_case{"tch_gaussian_width_held", 7, bkg_kind::polynomial, {15, 16}, false, 0.03f, -0.0016f, 0.08f},
                      fd_case{"pv_special_reflection", 5, bkg_kind::polynomial, {17}, true}),
    [](const ::testing::TestParamInfo<fd_case>& i) { return std::string(i.param.label); });

}  // namespace
