// The reduced calculation paths of constant-wavelength patterns against the
// general one: the simulated silicon job with its real structure factor run
// through each path gives the same calculated pattern, normal matrix and
// shifts; each place where a reduced path leaves a term out shows as exactly
// that term; the calculation mode picks the path.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "test_strfac_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;
namespace sf = strfac_test;

const sf::fixture_block& silicon_structure() {
  static const std::vector<sf::fixture_block> blocks = sf::read_fixture();
  for (const sf::fixture_block& b : blocks)
    if (b.name == "Si" && !b.anomalous) return b;
  throw std::runtime_error("no Si block in the structure-factor fixture");
}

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
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string nm = std::string("calc_paths_") + info->test_suite_name() + "_" + info->name();
    for (char& c : nm)
      if (c == '/') c = '_';
    dir_ = std::make_unique<rc::scratch_dir>(nm);
    crystlib::units::open_unit(7, "listing.out", "replace");
  }
  void TearDown() override {
    reset_links();
    engine::tessival_init::init_val();
    tp::MAXS = 0;
    tp::CALC_MODE(1) = 0;
    guard_.reset();
    dir_.reset();
  }

  // The silicon pattern up to 75 degrees with the structure of the fixture
  // (the engine's own structure factor) and the parameters of the job
  // refined: scale, cell, U, V, W, Zero, SyCos, Biso of the atom, three
  // background terms, two shape items and, when asymmetric, the asymmetry
  // and axial-divergence items.
  int setup(const path_job& j) {
    cw_job job;
    job.npr = j.npr;
    pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
    size_t keep = 0;
    while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= 75.0f) ++keep;
    d.counts.resize(keep);
    set_model(job, d);
    sf::load_phase(silicon_structure());
    tp::Spgr(1).NumOps = tp::MLTG(1);
    tp::JTYP(1, 1) = j.jtyp;
    tp::JBT(1) = 0;
    tp::XL(1, 4) = 0.5f;
    lk::stfac = lk::stfac_of_model;
    // The structure factor carries the lattice factor M: the scale brings the
    // peaks to the counts of the pattern.
    tp::PAR(1, 1, 1) = job.scale / 16.0f;
    tp::GLB(2, 1) = 0.01f;
    if (j.npr != 7) {
      tp::PAR(1, 17, 1) = 0.4f;
      tp::PAR(1, 15, 1) = 0.002f;
    }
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
    tp::MAXS = np;
    fc::BKDER(1) = 1;
    fc::BKTRF(1) = 0;
    prepare_reflections();
    fc::assignk(1, tp::NPTS(1));
    return np;
  }

  // One pass over the points in the calculation mode, then one cycle of the
  // loop for its shifts. The model is left as it was.
  static cycle_result run(int mode) {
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
                      path_job{"pv_tch7_neutrons", 7, 1, 11, false}, path_job{"pv_tch7_xrays", 7, 0, 15, true}),
    [](const ::testing::TestParamInfo<path_job>& i) { return std::string(i.param.label); });

}  // namespace
