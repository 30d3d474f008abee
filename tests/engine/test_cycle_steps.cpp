// Steps of the refinement cycle: the oscillation damping, the reflection
// ranges of the points, the stops and messages of the cycle loop, the
// inversion of the normal matrix, the cell from its metric, the background
// of a pattern, the structure factor by phase type of each pattern kind, and
// the batch sums of the normal matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fcal1_sum.h"
#include "engine/fstrfac.h"
#include "engine/prfx.h"
#include "test_cycle_model.h"
#include "test_strfac_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;

class CycleSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = open_cycle_scratch(std::string("cycle_steps_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    engine::tessival_init::init_val();
  }
  void TearDown() override {
    restore_model();
    dir_.reset();
  }
  static std::string stop_text(const std::function<void()>& f) {
    try {
      f();
    } catch (const crystlib::program_stop& e) {
      return e.what();
    }
    return "";
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

// ---------------------------------------------------------------- damping

TEST(CycleDamping, HalvesReversalsThatDoNotShrink) {
  struct row {
    float prev, shift, used, recorded;
  };
  const row rows[] = {
      {0.2f, -0.1f, -0.1f, -0.1f},   // reversed but below three quarters: kept
      {0.2f, -0.2f, -0.1f, 0.2f},    // reversed and not shrinking: halved, record kept
      {0.0f, -0.3f, -0.15f, 0.0f},   // no record counts as positive
      {0.0f, 0.3f, 0.3f, 0.3f},      // same direction
      {-0.2f, -0.5f, -0.5f, -0.5f},  // same direction, growing
      {-0.2f, 0.0f, 0.0f, 0.0f},     // zero counts as positive and is small
      {-0.2f, 0.15f, 0.075f, -0.2f}, // exactly three quarters: halved
  };
  for (const row& r : rows) {
    float vx = r.shift, prev = r.prev;
    engine::fcal1::detail::damp_shifts(&vx, &prev, 1);
    EXPECT_FLOAT_EQ(vx, r.used) << r.prev << " " << r.shift;
    EXPECT_FLOAT_EQ(prev, r.recorded) << r.prev << " " << r.shift;
  }
}

// ---------------------------------------------------------------- reflection ranges

// A pattern of 40 points from 10 in steps of 0.25 with reflections of
// positions pos and FWHM H (window H on each side).
void small_pattern(const std::vector<std::pair<float, float>>& refl) {
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::NPTS(1) = 40;
  tp::THMIN(1) = 10.0f;
  tp::STEP(1) = 0.25f;
  tp::THMAX(1) = 19.75f;
  tp::ICONSTEP(1) = 1;
  tp::IXUNIT(1) = 0;
  tp::WDT(1) = 1.0f;
  tp::NPRO(1, 1) = 5;
  tp::RLIM(1) = 0.0f;
  for (int i = 1; i <= 40; ++i) tp::TXV(i, 1) = 10.0f + 0.25f * static_cast<float>(i - 1);
  tp::Num_refl(1, 1) = static_cast<int>(refl.size());
  for (size_t r = 0; r < refl.size(); ++r) {
    const int k = static_cast<int>(r) + 1;
    tp::IREFS(k, 1) = pack_code(1, 1, 1, 0, 0);
    tp::REFS(k, 2, 1) = refl[r].first;
    tp::REFS(k, 1, 1) = refl[r].second;
  }
}

TEST_F(CycleSteps, ReflectionRangesOfThePoints) {
  small_pattern({{10.5f, 0.125f}, {11.0f, 0.25f}, {13.0f, 0.25f}});
  tp::NEXCRG(1) = 1;
  tp::ALOW(1, 1) = 13.0f;
  tp::AHIGH(1, 1) = 13.25f;
  rc::console_capture con;
  fc::assignk(1, 40);
  const int M = tp::MaxREFLT;
  struct row {
    int point, first, last;
  };
  // Point 3 is the first reached (10.375 is half a step past point 2); 10.625
  // lies half a step past point 3 and reaches point 4. Point 5 is the first
  // whose range starts above reflection 1 and starts at 1; point 6 keeps 2.
  const row rows[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {4, 1, 2}, {5, 1, 2}, {6, 2, 2},
                      {7, 0, 0}, {11, 0, 0}, {12, 3, 3}, {15, 0, 0}};
  for (const row& r : rows) EXPECT_EQ(tp::KR(r.point, 1), r.first + r.last * M) << "point " << r.point;
  // The excluded region takes its points out, windows or not.
  EXPECT_EQ(tp::KR(13, 1), M);
  EXPECT_EQ(tp::KR(14, 1), M);
  EXPECT_NE(con.text().find(" Ordering reflections contributing to each point for pattern:"), std::string::npos);
}

// Wide windows overlapping out of the reflections' order (a later reflection
// reaching below an earlier one): each point's first and last reflections
// are the lowest and highest numbers whose windows hold it, at window edges
// that fall on every position within a run of four points.
TEST_F(CycleSteps, WideOverlappingWindowsGiveEachPointItsLowestAndHighestReflection) {
  // Positions and widths on the steps: the window of (pos, H) is the points
  // from pos - H to pos + H, both included.
  const std::vector<std::pair<float, float>> refl = {
      {11.0f, 0.5f}, {16.0f, 1.5f}, {12.0f, 1.0f}, {14.0f, 2.0f}, {18.0f, 0.25f}, {13.25f, 0.75f}};
  small_pattern(refl);
  tp::NEXCRG(1) = 0;
  rc::console_capture con;
  fc::assignk(1, 40);
  const int M = tp::MaxREFLT;
  bool reset = false;
  for (int i = 1; i <= 40; ++i) {
    const float x = 10.0f + 0.25f * static_cast<float>(i - 1);
    int f = 0, l = 0;
    for (size_t r = 0; r < refl.size(); ++r)
      if (x >= refl[r].first - refl[r].second && x <= refl[r].first + refl[r].second) {
        if (f == 0) f = static_cast<int>(r) + 1;
        l = static_cast<int>(r) + 1;
      }
    // The first point whose range starts above reflection 1 starts at 1.
    if (!reset && f > 1) {
      reset = true;
      f = 1;
    }
    EXPECT_EQ(tp::KR(i, 1), f + l * M) << "point " << i;
  }
}

// The limits of an excluded region on a constant step: the points from LowT
// to HighT, both included, leave the sums and no other (the nearest point of
// a limit can lie outside the region).
TEST_F(CycleSteps, ExcludedRegionTakesOutItsPointsOnly) {
  small_pattern({{15.0f, 10.0f}});  // the window covers every point
  const struct {
    float low, high;
    int first, last;  // the excluded points
  } cases[] = {{12.8f, 13.3f, 13, 14},    // nearest points 12.75 and 13.25
               {12.9f, 13.4f, 13, 14},    // nearest points 13.0 and 13.5
               {13.0f, 13.25f, 13, 14}};  // limits on points: both taken
  for (const auto& c : cases) {
    tp::NEXCRG(1) = 1;
    tp::ALOW(1, 1) = c.low;
    tp::AHIGH(1, 1) = c.high;
    rc::console_capture con;
    fc::assignk(1, 40);
    for (int i = 1; i <= 40; ++i)
      EXPECT_EQ(tp::KR(i, 1) == tp::MaxREFLT, i >= c.first && i <= c.last) << c.low << " " << c.high << " point " << i;
  }
}

TEST_F(CycleSteps, ReflectionRangeFailuresStopTheRun) {
  const int keep = tp::MaxOVERL;
  small_pattern({{10.5f, 0.125f}, {11.0f, 0.25f}, {13.0f, 0.25f}});
  tp::MaxOVERL = 2;  // point 4 holds two reflections: allowed
  EXPECT_EQ(stop_text([] { fc::assignk(1, 40); }), "");
  tp::MaxOVERL = 1;  // now too many, named by pattern and point
  const std::string text = stop_text([] { fc::assignk(1, 40); });
  tp::MaxOVERL = keep;
  EXPECT_EQ(text, " Excessive peak overlap in pattern 1 at point 4");

  small_pattern({{5.0f, 0.25f}});  // wholly below the first point
  EXPECT_EQ(stop_text([] { fc::assignk(1, 40); }), " NO REFLECTIONS FOUND -> Check your input data");
  small_pattern({{11.0f, 0.25f}});
  tp::RLIM(1) = 5.0f;
  refine_phase(14, 1);
  EXPECT_EQ(stop_text([] { fc::assignk(1, 40); }), " Asymmetry parameters usage invalid !!");
}

// ---------------------------------------------------------------- the cycle loop

class CycleLoop : public CycleSteps {
 protected:
  // The silicon job near its true values, with the scale and the cell refined.
  void silicon_job(float tth_max = 200.0f) {
    pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
    size_t keep = 0;
    while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= tth_max) ++keep;
    d.counts.resize(keep);
    cw_job j;
    j.scale = 2.1e-3f;
    set_model(j, d);
    refine_phase(1, 1);
    for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
    name(1, "Scale_ph1_pat1");
    name(2, "Cell_A_ph1_pat1");
    tp::MAXS = 2;
    prepare_reflections();
  }
  std::string run(int& ier) {
    rc::console_capture con;
    std::string stop = stop_text([&] { fc::iter(ier, tp::MAXS); });
    return con.text() + "|STOP|" + stop;
  }
  void bragg_r_of_a_phase_at_another_phases_angles(float axial);
};

TEST_F(CycleLoop, ASingularNormalMatrixStopsNamingTheParameter) {
  silicon_job();
  refine_phase(60, 3);  // a time-of-flight term: no effect on this pattern
  refine_phase(61, 4);
  name(3, "Alph0t_ph1_pat1");
  name(4, "Beta0t_ph1_pat1");
  tp::MAXS = 4;
  int ier = 0;
  const std::string out = run(ier);
  EXPECT_NE(out.find(" ==> Singular matrix!!, problem with Alph0t_ph1_pat1 no.:       3"), std::string::npos) << out;
  EXPECT_EQ(out.find("Beta0t_ph1_pat1 no."), std::string::npos);
  EXPECT_NE(out.find("|STOP| Singular Matrix!! "), std::string::npos);
  crystlib::units::close_unit(7);
  EXPECT_NE(rc::read_file("listing.out").find(" ==> Singular matrix!!, problem with parameter no.:    3 ->Alph0t_ph1_pat1"),
            std::string::npos);
}

TEST_F(CycleLoop, AChiSquareThatDoesNotDecreaseStopsOnDivergence) {
  silicon_job();
  tp::IDUM = 2;
  tp::MCYCLE = 5;
  tp::EPS = 1.0e-6f;  // no convergence in cycle 1
  lk::chisq1 = [](int, int, int) { return 12345.0f; };
  int ier = 0;
  const std::string out = run(ier);
  EXPECT_NE(out.find(" STOP at cycle       2"), std::string::npos) << out;
  EXPECT_NE(out.find(" because of divergence"), std::string::npos);
  EXPECT_NE(out.find("|STOP| STOP because of divergence"), std::string::npos);
}

TEST_F(CycleLoop, AChiSquareThatIsNoLongerANumberStopsOnDivergence) {
  for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    silicon_job();
    tp::MCYCLE = 5;
    static float value;
    value = bad;
    lk::chisq1 = [](int, int, int) { return value; };
    int ier = 0;
    const std::string out = run(ier);
    EXPECT_NE(out.find(" STOP at cycle       1"), std::string::npos) << out;
    EXPECT_NE(out.find("|STOP| STOP because of divergence"), std::string::npos);
    EXPECT_EQ(out.find("Convergence reached"), std::string::npos);
  }
}

TEST_F(CycleLoop, EndsWithoutCyclesAfterACalculationAndWithoutParameters) {
  silicon_job();
  int ier = 0;
  tp::MCYCLE = 0;
  std::string out = run(ier);
  EXPECT_NE(out.find(" Normal end, final calculations and writing..."), std::string::npos);
  EXPECT_EQ(out.find("CYCLE:"), std::string::npos);

  // A pattern calculation: one pass, no solution.
  tp::MCYCLE = 3;
  tp::JOBTYP(1) = 2;
  out = run(ier);
  EXPECT_NE(out.find("CYCLE:       1"), std::string::npos);
  EXPECT_EQ(out.find("CYCLE:       2"), std::string::npos);
  EXPECT_EQ(out.find(" Solving L.S. equations..."), std::string::npos);
  EXPECT_GT(tp::YC(425, 1), 1000.0f);

  // Nothing refined: the first cycle converges and makes the final cycle.
  tp::JOBTYP(1) = 0;
  tp::MAXS = 0;
  static std::vector<int> modes;
  modes.clear();
  lk::outptr = [](int, int mode) { modes.push_back(mode); };
  out = run(ier);
  EXPECT_EQ(modes, (std::vector<int>{0, 123}));
  EXPECT_EQ(fc::ICYCLE, 3);
}

// With Ls2 5 every cycle writes the scene file of each phase for the viewer,
// under a temporary name renamed when whole: the file is there after the
// cycle and no temporary file is left.
TEST_F(CycleLoop, ScenesOfTheCyclesAreReplacedWhole) {
  silicon_job(60.0f);
  tp::MCYCLE = 1;
  tp::LST2(1) = 5;
  static int calls = 0;
  calls = 0;
  lk::outptr = [](int, int) {};
  auto* const keep = lk::tessival_studio;
  lk::tessival_studio = [](int, int, int unit, int) {
    ++calls;
    crystlib::units::write_record(unit, "scene of the cycle");
  };
  const std::string code = engine::tessival_inout::FILENAM;
  engine::tessival_inout::FILENAM = "job";
  int ier = 0;
  run(ier);
  lk::tessival_studio = keep;
  engine::tessival_inout::FILENAM = code;
  tp::LST2(1) = 0;
  EXPECT_GE(calls, 1);
  EXPECT_EQ(rc::read_file("job1.tvs"), "scene of the cycle\n");
  EXPECT_FALSE(std::filesystem::exists("job1.tvs.tmp"));
}

TEST_F(CycleLoop, AChiSquareWithoutDegreesOfFreedomIsReported) {
  silicon_job(29.0f);
  tp::WDT(1) = 0.5f;  // a few points at the one peak: fewer than the parameters
  prepare_reflections();
  refine_pattern(13, 3);
  refine_pattern(14, 4);
  refine_pattern(15, 5);
  tp::MAXS = 5;
  tp::MCYCLE = 1;
  int ier = 0;
  const std::string out = run(ier);
  EXPECT_LE(fc::n_pts_bragg(1), 5);
  EXPECT_NE(out.find(" Chi2 not formed: points with reflections minus refined parameters <= 0 in pattern:"),
            std::string::npos)
      << out;
  EXPECT_EQ(fc::global_chi2, 0.0f);
}

TEST_F(CycleLoop, PointsWithoutVarianceAreLeftOutAndCounted) {
  silicon_job();
  tp::VAR(100, 1) = 0.0f;
  tp::VAR(425, 1) = 0.0f;
  tp::MCYCLE = 1;
  int ier = 0;
  const std::string out = run(ier);
  EXPECT_EQ(fc::n_pts_zero_var(1), 2);
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(std::isfinite(tp::RJAC(i, i)));
  crystlib::units::close_unit(7);
  EXPECT_NE(rc::read_file("listing.out").find(" => Points with zero variance or weight left out"), std::string::npos);
}

TEST_F(CycleLoop, BraggRFactorsAndStructureFactorsOfProfileMatching) {
  silicon_job();
  tp::PAR(1, 1, 1) = 2.0e-3f;
  tp::MAXS = 0;
  auto pass = [] {
    int hg = 0, hl = 0;
    fc::n_pts_used(1) = fc::n_pts_bragg(1) = 0;
    fc::BKDER(1) = 1;
    fc::calc_background(1);
    fc::calc_patterns_2theta(1, hg, hl);
  };
  fc::assignk(1, tp::NPTS(1));
  pass();
  {
    rc::console_capture con;
    fc::bragg(1);
    EXPECT_NE(con.text().find(" =>    Bragg R-factor:"), std::string::npos);
  }
  EXPECT_GT(fc::bragg_r(1, 1), 0.0f);
  EXPECT_LT(fc::bragg_r(1, 1), 3.0f);  // the noise of the counts
  // Profile matching with fixed scale: squared structure factors that are
  // twice too large come back to the observed ones.
  tp::JBT(1) = 2;
  std::vector<float> f2(static_cast<size_t>(tp::Num_refl(1, 1)) + 1);
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
    f2[static_cast<size_t>(k)] = tp::FF(k, 1);
    tp::FF(k, 1) *= 2.0f;
  }
  pass();
  rc::console_capture con;
  fc::bragg(0);
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k)
    EXPECT_NEAR(tp::FF(k, 1) / f2[static_cast<size_t>(k)], 1.0f, 0.05f) << "reflection " << k;
}

// Points that no reflection's range reaches (KR 0) are left out of the Bragg
// R-factor's sums even inside a reflection's window, where the walk takes
// the others as runs of consecutive points: with every fifth point left
// out, their observations change nothing, to the bit; counted, they change
// the R-factor.
TEST_F(CycleLoop, BraggRFactorLeavesOutPointsWithoutReflectionsInsideAWindow) {
  silicon_job();
  int hg = 0, hl = 0;
  fc::assignk(1, tp::NPTS(1));
  fc::BKDER(1) = 1;
  fc::calc_background(1);
  fc::calc_patterns_2theta(1, hg, hl);
  const int np = tp::NPTS(1);
  std::vector<int> kr(static_cast<size_t>(np) + 1);
  for (int i = 1; i <= np; ++i) kr[static_cast<size_t>(i)] = tp::KR(i, 1);
  rc::console_capture con;
  auto r_factor = [] {
    fc::bragg(0);
    return std::bit_cast<std::uint32_t>(fc::bragg_r(1, 1));
  };
  auto shift_left_out = [&](float by) {
    for (int i = 5; i <= np; i += 5) tp::Y(i, 1) += by;
  };
  for (int i = 5; i <= np; i += 5) tp::KR(i, 1) = 0;
  const std::uint32_t left_out = r_factor();
  shift_left_out(5000.0f);
  EXPECT_EQ(r_factor(), left_out);
  for (int i = 1; i <= np; ++i) tp::KR(i, 1) = kr[static_cast<size_t>(i)];
  const std::uint32_t counted = r_factor();
  shift_left_out(-5000.0f);
  EXPECT_NE(r_factor(), counted);
  EXPECT_NE(counted, left_out);
}

// The Bragg walk keeps a window's values, and its sums, for a later
// reflection with the same shape, position and axial lengths (a magnetic
// phase at a nuclear one's angles). A second phase at the first one's angles
// must have the R-factor it has walked alone, to the bit, whether its mixing,
// width, axial lengths and position are the first phase's or differ from
// them in one of these, and whether the walk keeps its values for the end of
// the run or not. axial: the first phase's S/L and D/L (0: the symmetric
// pseudo-Voigt walk; the case of other axial lengths then walks the second
// phase with the axial divergence).
void CycleLoop::bragg_r_of_a_phase_at_another_phases_angles(float axial) {
  silicon_job();
  int hg = 0, hl = 0;
  fc::assignk(1, tp::NPTS(1));
  fc::BKDER(1) = 1;
  fc::calc_background(1);
  fc::calc_patterns_2theta(1, hg, hl);
  crystlib::prof_finger::init_prof_val();
  tp::RLIM(1) = 180.0f;  // the axial divergence at every angle
  tp::PAR(1, 41, 1) = tp::PAR(1, 42, 1) = axial;
  const int nr = tp::Num_refl(1, 1);
  struct variant {
    const char* what;
    float eta, H, S_L, shift;  // factors of the mixing and width, the phase's S_L and shift of position
  };
  const variant cases[] = {{"the first phase's", 1.0f, 1.0f, axial, 0.0f},
                           {"another mixing", 1.1f, 1.0f, axial, 0.0f},
                           {"another width", 1.0f, 1.05f, axial, 0.0f},
                           {"other axial lengths", 1.0f, 1.0f, 0.02f, 0.0f},
                           {"another position", 1.0f, 1.0f, axial, 0.01f}};
  for (const variant& c : cases) {
    tp::NPHASE = 2;
    tp::NPRO(2, 1) = 7;
    tp::JBT(2) = 0;
    tp::Num_refl(2, 1) = nr;
    for (int j = 1; j <= 100; ++j) tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
    tp::PAR(2, 41, 1) = c.S_L;
    tp::PAR(2, 95, 1) = c.shift;
    for (int k = 1; k <= nr; ++k) {
      const int k2 = nr + k;
      const engine::reflections_mod::irefs_parts me = engine::reflections_mod::irefs_unpack(tp::IREFS(k, 1));
      tp::IREFS(k2, 1) = pack_code(2, 1, me.h, me.k, me.l);
      for (int col = 1; col <= 6; ++col) tp::REFS(k2, col, 1) = tp::REFS(k, col, 1);
      tp::REFS(k2, 1, 1) = c.H * tp::REFS(k, 1, 1);
      tp::GAM(k2, 1) = c.eta * tp::GAM(k, 1);
      tp::FF(k2, 1) = tp::FF(k, 1);
      tp::CORR(k2, 1) = tp::CORR(k, 1);
      tp::SL_I(k2, 1) = tp::SL_I(k, 1);
      tp::DL_I(k2, 1) = tp::DL_I(k, 1);
      tp::IHKL(k2, 1) = tp::IHKL(k, 1);
    }
    rc::console_capture con;
    // Each walk as a walk of the last cycle (its values kept for the end of
    // the run, the next walk taking them from there) and as one of an
    // earlier cycle (none kept).
    float kept_alone = 0.0f;  // the phase alone in the walk of the last cycle
    for (const bool last : {true, false}) {
      float alone = 0.0f, together = 0.0f;
      for (const int first : {0, 1}) {
        tp::JCONTR(1, 1) = first;
        tp::JCONTR(2, 1) = 1;
        fc::bragg(0, last);
        (first ? together : alone) = fc::bragg_r(2, 1);
      }
      EXPECT_GT(alone, 0.0f) << c.what;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(together), std::bit_cast<std::uint32_t>(alone))
          << c.what << (last ? " (last cycle)" : "") << ": " << together << " against " << alone;
      if (last) kept_alone = alone;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(kept_alone)) << c.what;
      if (c.eta == 1.0f && c.H == 1.0f && c.S_L == axial && c.shift == 0.0f) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fc::bragg_r(1, 1)), std::bit_cast<std::uint32_t>(together));
      }
    }
  }
}

TEST_F(CycleLoop, AxialDivergenceBraggRFactorOfAPhaseAtAnotherPhasesAnglesIsItsOwn) {
  bragg_r_of_a_phase_at_another_phases_angles(0.0264f);
}

TEST_F(CycleLoop, SymmetricBraggRFactorOfAPhaseAtAnotherPhasesAnglesIsItsOwn) {
  bragg_r_of_a_phase_at_another_phases_angles(0.0f);
}

// The report that the final cycle of statistics will follow keeps its
// axial-divergence values, and the report after it takes those formed for
// its own arguments: its R-factor is the one formed afresh, to the bit,
// where nothing moved in between and where the zero, the widths, the mixing
// or the axial lengths moved (the values kept then serve no reflection), for
// a report of an earlier cycle and for the last one.
TEST_F(CycleLoop, AxialDivergenceValuesOfAReportServeOnlyTheSameArgumentsAfterIt) {
  silicon_job(90.0f);
  tp::RLIM(1) = 180.0f;  // the axial divergence at every angle
  tp::PAR(1, 41, 1) = tp::PAR(1, 42, 1) = 0.0264f;
  int hg = 0, hl = 0;
  fc::assignk(1, tp::NPTS(1));
  fc::BKDER(1) = 1;
  fc::calc_background(1);
  fc::calc_patterns_2theta(1, hg, hl);
  const int nr = tp::Num_refl(1, 1);
  std::vector<float> H(static_cast<size_t>(nr) + 1), eta(H.size());
  for (int k = 1; k <= nr; ++k) {
    H[static_cast<size_t>(k)] = tp::REFS(k, 1, 1);
    eta[static_cast<size_t>(k)] = tp::GAM(k, 1);
  }
  const float zero = tp::GLB(1, 1), S_L = tp::PAR(1, 41, 1);
  struct moved {
    const char* what;
    float zero, H, eta, S_L;  // the zero's shift, factors of the widths and mixing, the S_L's shift
  };
  const moved cases[] = {{"nothing moved", 0.0f, 1.0f, 1.0f, 0.0f},
                         {"the zero moved", 0.003f, 1.0f, 1.0f, 0.0f},
                         {"the widths moved", 0.0f, 1.02f, 1.0f, 0.0f},
                         {"the mixing moved", 0.0f, 1.0f, 1.05f, 0.0f},
                         {"the axial lengths moved", 0.0f, 1.0f, 1.0f, 0.001f}};
  const auto set_arguments = [&](const moved& m) {
    tp::GLB(1, 1) = zero + m.zero;
    for (int k = 1; k <= nr; ++k) {
      tp::REFS(k, 1, 1) = m.H * H[static_cast<size_t>(k)];
      tp::GAM(k, 1) = m.eta * eta[static_cast<size_t>(k)];
    }
    tp::PAR(1, 41, 1) = S_L + m.S_L;
  };
  const auto r_factor = [](bool last, bool asked_again) {
    fc::bragg_values_asked_again = asked_again;
    fc::bragg(0, last);
    fc::bragg_values_asked_again = false;
    return std::bit_cast<std::uint32_t>(fc::bragg_r(1, 1));
  };
  rc::console_capture con;
  for (const moved& m : cases) {
    for (const bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << m.what << (last ? " (the last cycle)" : ""));
      // Afresh: a walk that keeps nothing, after walks that kept none.
      crystlib::prof_finger::init_prof_val();
      set_arguments(m);
      const std::uint32_t fresh = r_factor(false, false);
      set_arguments(cases[0]);
      const std::uint32_t before = r_factor(false, false);
      // The report the final cycle follows, then that cycle's.
      EXPECT_EQ(r_factor(false, true), before);
      set_arguments(m);
      EXPECT_EQ(r_factor(last, false), fresh);
      EXPECT_NE(fresh, 0u);
    }
  }
  set_arguments(cases[0]);
}

// The agreement walk after the cycle's sums takes the axial-divergence
// values the sums formed where their arguments are its own: with the cell
// refined (it moves no reflection before the walk) the R-factor is the one
// formed afresh, to the bit, where nothing moved since the sums, where the
// cell moved, and where the zero, the widths or the mixing moved (the sums'
// values then serve no reflection), for a walk of an earlier cycle and of the
// last one.
TEST_F(CycleLoop, AxialDivergenceValuesOfTheSumsServeTheWalkAfterThemOnlyForTheSameArguments) {
  silicon_job(90.0f);
  tp::RLIM(1) = 180.0f;  // the axial divergence at every angle
  tp::PAR(1, 41, 1) = tp::PAR(1, 42, 1) = 0.0264f;
  fc::assignk(1, tp::NPTS(1));
  const int nr = tp::Num_refl(1, 1);
  const float zero = tp::GLB(1, 1), a = tp::PAR(1, 6, 1);
  struct moved {
    const char* what;
    float zero, a, H, eta;  // the zero's and the cell's shifts, factors of the widths and mixing
  };
  const moved cases[] = {{"nothing moved", 0.0f, 0.0f, 1.0f, 1.0f},
                         {"the cell moved", 0.0f, 0.004f, 1.0f, 1.0f},
                         {"the zero moved", 0.003f, 0.0f, 1.0f, 1.0f},
                         {"the widths moved", 0.0f, 0.0f, 1.02f, 1.0f},
                         {"the mixing moved", 0.0f, 0.0f, 1.0f, 1.05f}};
  rc::console_capture con;
  for (const moved& m : cases) {
    for (const bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << m.what << (last ? " (the last cycle)" : ""));
      crystlib::prof_finger::init_prof_val();
      tp::GLB(1, 1) = zero;
      tp::PAR(1, 6, 1) = a;
      int hg = 0, hl = 0;
      fc::BKDER(1) = 1;
      fc::calc_background(1);
      fc::calc_patterns_2theta(1, hg, hl);
      tp::GLB(1, 1) = zero + m.zero;
      tp::PAR(1, 6, 1) = a + m.a;
      for (int k = 1; k <= nr; ++k) {
        tp::REFS(k, 1, 1) *= m.H;
        tp::GAM(k, 1) *= m.eta;
      }
      fc::bragg(0, last);
      const std::uint32_t after_sums = std::bit_cast<std::uint32_t>(fc::bragg_r(1, 1));
      // Afresh: nothing kept.
      crystlib::prof_finger::init_prof_val();
      fc::bragg(0, last);
      EXPECT_EQ(after_sums, std::bit_cast<std::uint32_t>(fc::bragg_r(1, 1)));
      EXPECT_NE(after_sums, 0u);
    }
  }
  tp::GLB(1, 1) = zero;
  tp::PAR(1, 6, 1) = a;
}

TEST_F(CycleLoop, NegativeWidthsAreFixedFlaggedAndReported) {
  silicon_job();
  tp::PAR(1, 5, 1) = -1.0f;  // W: a negative squared Gaussian width everywhere
  tp::PAR(1, 16, 1) = -1.0f; // Y: a negative Lorentzian width
  int hg = 0, hl = 0;
  fc::calcul(1, 1, hg, hl);
  EXPECT_EQ(hg, 1);
  EXPECT_EQ(hl, 1);
  EXPECT_FLOAT_EQ(tp::HALFG(1, 1), 1.0E-10f);
  EXPECT_FLOAT_EQ(tp::HALFL(1, 1), 1.0E-10f);
  crystlib::units::close_unit(7);
  const std::string listing = rc::read_file("listing.out");
  EXPECT_NE(listing.find(" => Square of FWHM(G) < 0 at 2theta:   28.442 for phase no.    1 -> Fixing to HG=1.0e-10"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" => Lorentzian FWHM < 0 at 2theta:   28.442 for phase no.    1 -> Fixing to HL=1.0e-10"),
            std::string::npos);
}

// ---------------------------------------------------------------- inversion

TEST_F(CycleSteps, InversionOfSmallMatrices) {
  float cond = -1.0f;
  {
    float a[1] = {4.0f}, b[1] = {2.0f};
    fc::dp_inv(a, 1, b, 1, cond);
    EXPECT_FLOAT_EQ(a[0], 0.25f);
    EXPECT_FLOAT_EQ(b[0], 0.5f);
    EXPECT_FLOAT_EQ(cond, 1.0f);
  }
  {
    float a[4] = {1.0f, 0.0f, 0.0f, 4.0f}, b[2] = {1.0f, 2.0f};
    fc::dp_inv(a, 2, b, 2, cond);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_FLOAT_EQ(a[3], 0.25f);
    EXPECT_FLOAT_EQ(a[1], 0.0f);
    EXPECT_FLOAT_EQ(b[1], 0.5f);
    EXPECT_FLOAT_EQ(cond, 4.0f);
  }
  {
    // Not symmetric: the true inverse, not its transpose (column major).
    const double m[3][3] = {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}};
    float a[9], b[3] = {3, 4, 5};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i + 3 * j] = static_cast<float>(m[i][j]);
    fc::dp_inv(a, 3, b, 3, cond);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += a[i + 3 * k] * m[k][j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
      }
      EXPECT_NEAR(b[i], 1.0, 1e-6);  // the system was built from x = (1, 1, 1)
    }
  }
  {
    float a[4] = {0.0f, 0.0f, 1.0f, 1.0f}, b[2] = {1.0f, 1.0f};
    rc::console_capture con;
    const std::string text = stop_text([&] { fc::dp_inv(a, 2, b, 2, cond); });
    EXPECT_EQ(text, " Singular Matrix!!");
    EXPECT_NE(con.text().find(" Singular matrix!!, fix some parameters!"), std::string::npos);
  }
}

TEST_F(CycleSteps, InversionOfAWellConditionedMatrixOfOrder500) {
  // A normal matrix of 500 parameters whose magnitudes span twelve orders:
  // A = D C D with C a well-conditioned correlation matrix.
  const int n = 500;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> C(static_cast<size_t>(n * n)), D(static_cast<size_t>(n)), X(static_cast<size_t>(n));
  std::vector<double> R(static_cast<size_t>(n * 8));
  for (double& r : R) r = u(gen);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = i == j ? 1.0 : 0.0;
      for (int k = 0; k < 8; ++k) s += 0.05 * R[static_cast<size_t>(i * 8 + k)] * R[static_cast<size_t>(j * 8 + k)];
      C[static_cast<size_t>(i * n + j)] = s;
    }
  for (int i = 0; i < n; ++i) {
    D[static_cast<size_t>(i)] = std::pow(10.0, -6.0 + 12.0 * i / (n - 1));
    X[static_cast<size_t>(i)] = u(gen);
  }
  std::vector<float> a(static_cast<size_t>(n * n)), b(static_cast<size_t>(n));
  std::vector<double> A(static_cast<size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float v = static_cast<float>(D[static_cast<size_t>(i)] * C[static_cast<size_t>(i * n + j)] * D[static_cast<size_t>(j)]);
      a[static_cast<size_t>(i + n * j)] = v;
      A[static_cast<size_t>(i * n + j)] = v;
    }
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += A[static_cast<size_t>(i * n + j)] * X[static_cast<size_t>(j)];
    b[static_cast<size_t>(i)] = static_cast<float>(s);
  }
  float cond = 0.0f;
  fc::dp_inv(a.data(), n, b.data(), n, cond);
  // The solution satisfies the system to the precision of its terms.
  double worst_x = 0, worst_i = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0, t = 0;
    for (int j = 0; j < n; ++j) {
      s += A[static_cast<size_t>(i * n + j)] * b[static_cast<size_t>(j)];
      t += std::fabs(A[static_cast<size_t>(i * n + j)] * b[static_cast<size_t>(j)]);
    }
    double bi = 0;
    for (int j = 0; j < n; ++j) bi += A[static_cast<size_t>(i * n + j)] * X[static_cast<size_t>(j)];
    worst_x = std::max(worst_x, std::fabs(s - static_cast<float>(bi)) / t);
  }
  // inverse times matrix, in the scaled frame D (A^-1 A) D^-1.
  for (int i = 0; i < n; i += 7)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += a[static_cast<size_t>(i + n * k)] * A[static_cast<size_t>(k * n + j)];
      s *= D[static_cast<size_t>(i)] / D[static_cast<size_t>(j)];
      worst_i = std::max(worst_i, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst_x, 1e-5);
  EXPECT_LT(worst_i, 1e-3);
  EXPECT_GT(cond, 1.0e10f);
}

// ---------------------------------------------------------------- cell

TEST(CycleCell, DirectCellFromTheReciprocalMetric) {
  float V[6][6] = {};
  float cell[6] = {0.04f, 0.04f, 0.04f, 0.0f, 0.0f, 0.0f};
  fc::esd(V, cell, 1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cell[i], 5.0f, 1e-5f);
  for (int i = 3; i < 6; ++i) {
    EXPECT_FLOAT_EQ(cell[i], 90.0f);
    EXPECT_FLOAT_EQ(V[i][i], 0.0f);
  }
  // A triclinic cell through its reciprocal metric and back.
  const double a = 5.1, b = 6.3, c = 7.7, al = 81, be = 97.5, ga = 112, d2r = M_PI / 180;
  const double G[3][3] = {{a * a, a * b * std::cos(ga * d2r), a * c * std::cos(be * d2r)},
                          {a * b * std::cos(ga * d2r), b * b, b * c * std::cos(al * d2r)},
                          {a * c * std::cos(be * d2r), b * c * std::cos(al * d2r), c * c}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  auto cof = [&](int i, int j) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    return (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
  };
  float p[6] = {static_cast<float>(cof(0, 0)), static_cast<float>(cof(1, 1)), static_cast<float>(cof(2, 2)),
                static_cast<float>(2 * cof(1, 2)), static_cast<float>(2 * cof(0, 2)), static_cast<float>(2 * cof(0, 1))};
  float W2[6][6] = {};
  fc::esd(W2, p, 1.0f);
  const float want[6] = {5.1f, 6.3f, 7.7f, 81.0f, 97.5f, 112.0f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p[i], want[i], 2e-4f * want[i]) << i;
}

// ---------------------------------------------------------------- background

TEST_F(CycleSteps, BackgroundOfThePatternPerCycle) {
  small_pattern({});
  // Interpolated points: the first at Thmin + 2.4 steps, two coincident
  // points, the last below Thmax.
  tp::brefint(1) = true;
  tp::NBCKGD(1) = 4;
  const float xs[] = {10.6f, 12.0f, 12.00005f, 15.0f};
  const float hs[] = {100.0f, 130.0f, 160.0f, 190.0f};
  for (int m = 1; m <= 4; ++m) {
    tp::POS(m, 1) = xs[m - 1];
    tp::GLB(12 + m, 1) = hs[m - 1];
  }
  fc::calc_background(1);
  EXPECT_FLOAT_EQ(tp::BK(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::BK(2, 1), 100.0f);
  EXPECT_NEAR(tp::BK(3, 1), 100.0f + (10.5f - 10.6f) * 30.0f / 1.4f, 1e-3f);  // extrapolated
  EXPECT_NEAR(tp::BK(9, 1), 130.0f, 1e-3f);                                  // 12.0: a step, not a slope
  EXPECT_NEAR(tp::BK(13, 1), 160.0f + 30.0f / 2.99995f, 1e-2f);              // 13.0
  EXPECT_FLOAT_EQ(tp::BK(25, 1), 190.0f);                                    // 16.0: flat to Thmax
  EXPECT_FLOAT_EQ(tp::BK(40, 1), 190.0f);
  EXPECT_EQ(tp::GLB(17, 1), 0.0f);  // the appended end point is kept apart

  // Polynomial at its origin; cosine series of time of flight.
  tp::brefint(1) = false;
  tp::NBCKGD(1) = 0;
  tp::BKPOS(1) = 12.0f;
  for (int j = 13; j <= 24; ++j) tp::GLB(j, 1) = 1.0f;
  fc::calc_background(1);
  EXPECT_NEAR(tp::BK(9, 1), 1.0f + 1.0f / 12.0f + 1.0f / 144.0f + 1.0f / 1728.0f, 1e-5f);
  tp::NBCKGD(1) = 4;
  tp::ISBAC(1) = -1;
  tp::IXUNIT(1) = 1;
  for (int j = 13; j <= 24; ++j) tp::GLB(j, 1) = 0.0f;
  tp::GLB(14, 1) = 2.0f;  // 2 cos(x')
  fc::calc_background(1);
  EXPECT_NEAR(tp::BK(40, 1), -2.0f, 1e-4f);  // Thmax maps onto 180 degrees

  // The file background transformed by a, b, c, d.
  tp::NBCKGD(1) = 1;
  tp::ISBAC(1) = 1;
  tp::IXUNIT(1) = 0;
  for (int i = 1; i <= 40; ++i) tp::BK(i, 1) = static_cast<float>(i * i);
  tp::GLB(13, 1) = 1.0f;
  tp::GLB(14, 1) = 0.0f;
  EXPECT_FLOAT_EQ(fc::backa(7, 1), 49.0f);
  tp::GLB(13, 1) = 2.0f;
  tp::GLB(14, 1) = 3.0f;
  tp::GLB(16, 1) = 0.5f;  // two steps on
  EXPECT_FLOAT_EQ(fc::backa(7, 1), 2.0f * 81.0f + 3.0f);
  EXPECT_FLOAT_EQ(fc::backa(40, 1), 2.0f * (1521.0f + 3.0f * 79.0f) + 3.0f);  // extrapolated
  tp::ICONSTEP(1) = 0;
  EXPECT_FLOAT_EQ(fc::backa(1, 1), 2.0f * 1.0f + 3.0f);  // the first point is not moved
}

// The polynomial background, four points at a time where the processor
// allows, is each point's sum alone to the bit: coefficients with and
// without inverse powers, points at and below zero, points whose cube
// underflows to zero, a NaN, and counts of points that leave 0 to 3 over.
TEST_F(CycleSteps, PolynomialBackgroundIsEachPointsSumToTheBit) {
  small_pattern({});
  tp::brefint(1) = false;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 0;
  tp::IGLMORE(1) = 0;
  tp::BKPOS(1) = 13.7f;
  const float xs[] = {10.0f, 12.3f, 0.0f, -0.0f, -3.5f, 1.0e-20f, -1.0e-20f, 3.0e-13f, 19.75f, 13.7f, 1.0e4f,
                      std::numeric_limits<float>::quiet_NaN(), 1.0e-45f, 7.25f, -19.0f, 0.5f, 33.0f};
  const int nx = static_cast<int>(std::size(xs));
  struct coefficients {
    const char* what;
    float c[12];
  };
  const coefficients sets[] = {
      {"powers only", {396.83f, -29.796f, 37.959f, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"all powers", {1.5f, -2.25f, 3.1f, -0.7f, 0.05f, 1.0e-3f, -2.0e-4f, 3.0e-5f, 7.0e-7f, 0, 0, 0}},
      {"inverse powers", {10.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 5.0f, -30.0f, 100.0f}},
      {"negative zeros", {-0.0f, -0.0f, 0, 0, 0, 0, 0, 0, 0, -0.0f, 0.0f, -0.0f}},
      {"one inverse power", {2.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0e-3f}},
  };
  for (const coefficients& set : sets)
    for (int np = 12; np <= 15; ++np) {
      SCOPED_TRACE(std::string(set.what) + ", points " + std::to_string(np));
      tp::NPTS(1) = np;
      for (int i = 1; i <= np; ++i) tp::TXV(i, 1) = xs[(i - 1 + np) % nx];
      for (int k = 1; k <= 12; ++k) tp::GLB(12 + k, 1) = set.c[k - 1];
      fc::calc_background(1);
      const float inv = 1.0f / tp::BKPOS(1);
      for (int i = 1; i <= np; ++i) {
        const float x = tp::TXV(i, 1);
        const float* c = set.c - 1;
        const float t = x * inv - 1.0f;
        float v = c[1], tk = 1.0f;
        for (int k = 2; k <= 9; ++k) {
          tk *= t;
          v += c[k] * tk;
        }
        v += c[10] / x + c[11] / (x * x) + c[12] / (x * x * x);
        // (Of a NaN only that it is one: which operand's NaN a sum passes
        // on is the compiler's choice.)
        if (std::isnan(v))
          EXPECT_TRUE(std::isnan(tp::BK(i, 1))) << "point " << i;
        else
          EXPECT_EQ(std::bit_cast<std::uint32_t>(tp::BK(i, 1)), std::bit_cast<std::uint32_t>(v))
              << "point " << i << " at " << x << ": " << tp::BK(i, 1) << " against " << v;
      }
    }
}

// The pattern of small_pattern without reflections, refined, with the
// derivatives of its own background only (no scaled or extra backgrounds).
void refined_background_pattern() {
  small_pattern({});
  tp::JOBTYP(1) = 0;
  fc::BKDER(1) = 1;
  fc::BKTRF(1) = 0;
  tp::IGLMORE(1) = 0;
}

// The derivatives of a polynomial background at a point for several sets of
// refined coefficients (the powers up to the highest refined one, the
// inverse powers each on its own) are the terms of the refined items, to the
// bit, whether the point is summed within a pattern session or outside one;
// a new session with other codes takes the new codes.
TEST_F(CycleSteps, PolynomialBackgroundDerivativesAreTheRefinedTerms) {
  namespace dt = engine::fcal1::detail;
  refined_background_pattern();
  tp::brefint(1) = false;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 0;
  tp::BKPOS(1) = 13.5f;
  // Items 13..24 refined as parameters (0: not refined).
  const std::vector<std::vector<int>> sets = {
      {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0},  // constant and three powers
      {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0},  // the eighth power and 1/x^2
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2},  // 1/x and 1/x^3 only
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int in_session = 0; in_session < 2; ++in_session) {
    for (size_t c = 0; c < sets.size(); ++c) {
      tp::MAXS = 12;
      for (int item = 13; item <= 24; ++item) tp::LGLB(item, 1) = sets[c][static_cast<size_t>(item - 13)];
      if (in_session) dt::begin_pattern(1);
      for (int i = 1; i <= 40; i += 13) {
        const float x = tp::TXV(i, 1);
        for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
        fc::tof_ed::background_derivatives(i, 1, x);
        std::vector<float> want(13, 0.0f);
        auto put = [&](int item, float v) {
          const int num = sets[c][static_cast<size_t>(item - 13)];
          if (num > 0) want[static_cast<size_t>(num)] += v;
        };
        put(13, 1.0f);
        const float t = x / tp::BKPOS(1) - 1.0f;
        float tm = 1.0f;
        for (int m = 1; m <= 8; ++m) {
          tm *= t;
          put(13 + m, tm);
        }
        put(22, 1.0f / x);
        put(23, 1.0f / (x * x));
        put(24, 1.0f / (x * x * x));
        for (int j = 1; j <= 12; ++j)
          EXPECT_EQ(bits(tp::DERIV(j)), bits(want[static_cast<size_t>(j)]))
              << "set " << c << ", point " << i << ", parameter " << j << (in_session ? ", in a session" : "");
      }
      if (in_session) dt::end_pattern(1);
    }
  }
  // A session's points go straight to its plan once the first was summed:
  // a change of the number of refined parameters within the session, a
  // point after the session and one in the session of a pattern of
  // another kind of background are still summed as outside a session.
  const std::vector<int> all = sets[3];
  for (int item = 13; item <= 24; ++item) tp::LGLB(item, 1) = all[static_cast<size_t>(item - 13)];
  auto derivs = [&](int i) {
    for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
    fc::tof_ed::background_derivatives(i, 1, tp::TXV(i, 1));
    std::vector<std::uint32_t> d;
    for (int j = 1; j <= 12; ++j) d.push_back(bits(tp::DERIV(j)));
    return d;
  };
  tp::MAXS = 5;
  const std::vector<int> points = {3, 17, 30};
  std::vector<std::vector<std::uint32_t>> five, twelve, points_of;
  for (int i : points) five.push_back(derivs(i));
  tp::MAXS = 12;
  for (int i : points) twelve.push_back(derivs(i));
  EXPECT_NE(five[0], twelve[0]);
  dt::begin_pattern(1);
  for (size_t k = 0; k < points.size(); ++k) EXPECT_EQ(derivs(points[k]), twelve[k]) << "point " << points[k];
  tp::MAXS = 5;
  for (size_t k = 0; k < points.size(); ++k)
    EXPECT_EQ(derivs(points[k]), five[k]) << "point " << points[k] << " after the change of MAXS";
  tp::MAXS = 12;
  dt::end_pattern(1);
  for (size_t k = 0; k < points.size(); ++k)
    EXPECT_EQ(derivs(points[k]), twelve[k]) << "point " << points[k] << " after the session";
  // The next session's background is interpolated: its points go to it.
  tp::brefint(1) = true;
  tp::NBCKGD(1) = 2;
  tp::POS(1, 1) = 10.0f;
  tp::POS(2, 1) = 30.0f;
  tp::LGLB(13, 1) = 1;
  tp::LGLB(14, 1) = 2;
  for (int i : points) points_of.push_back(derivs(i));
  dt::begin_pattern(1);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t k = 0; k < points.size(); ++k)
      EXPECT_EQ(derivs(points[k]), points_of[k]) << "point " << points[k] << " of the interpolated background";
  dt::end_pattern(1);
  tp::brefint(1) = false;
  tp::NBCKGD(1) = 0;
}

// The heights of a polynomial background are the sums of its terms at every
// abscissa, to the bit (NaN where a term is NaN), whether the coefficients of
// the inverse powers are zeros of either sign or not and at abscissae where
// the quotients are not their coefficients: below zero, zero, a cube that
// underflows, an infinite one.
TEST_F(CycleSteps, PolynomialBackgroundHeightsAreTheSumsOfTheTerms) {
  refined_background_pattern();
  tp::brefint(1) = false;
  tp::NBCKGD(1) = 0;
  tp::ISBAC(1) = 0;
  tp::BKPOS(1) = 13.5f;
  const float xs[] = {-2.5f, -0.0f, 0.0f, 1.0e-20f, 1.0e-13f, 3.0e-13f, 0.5f, 13.5f, 40.0f, 1.0e13f, 1.0e38f,
                      std::numeric_limits<float>::infinity()};
  const int np = static_cast<int>(std::size(xs));
  tp::NPTS(1) = np;
  for (int i = 1; i <= np; ++i) tp::TXV(i, 1) = xs[i - 1];
  const float inverse[][3] = {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f},
                              {0.0f, 0.0f, 1.5f}, {2.0f, -0.0f, 0.0f},  {0.0f, -3.0f, 0.0f}};
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  // Powers with coefficients, and all of them -0 (a sum of -0 keeps the sign
  // of the inverse terms' zeros).
  const float powers[][9] = {{40.0f, -1.5f, 0.25f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0e-3f},
                             {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f}};
  for (int set = 0; set < 12; ++set) {
    const float* inv = inverse[set % 6];
    const float* pw = powers[set / 6];
    float c[13] = {};
    for (int k = 1; k <= 9; ++k) c[k] = pw[k - 1];
    for (int k = 10; k <= 12; ++k) c[k] = inv[k - 10];
    for (int k = 1; k <= 12; ++k) tp::GLB(12 + k, 1) = c[k];
    fc::calc_background(1);
    for (int i = 1; i <= np; ++i) {
      const float x = xs[i - 1];
      const float t = x * (1.0f / tp::BKPOS(1)) - 1.0f;
      float v = c[1], tk = 1.0f;
      for (int k = 2; k <= 9; ++k) {
        tk *= t;
        v += c[k] * tk;
      }
      v += c[10] / x + c[11] / (x * x) + c[12] / (x * x * x);
      const float got = tp::BK(i, 1);
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(got)) << "x " << x << ", inverse " << inv[0] << " " << inv[1] << " " << inv[2];
      } else {
        EXPECT_EQ(bits(got), bits(v)) << "x " << x << ", inverse " << inv[0] << " " << inv[1] << " " << inv[2] << ": "
                                      << got << " against " << v;
      }
    }
  }
}

// The derivatives of an interpolated background at every point of a pattern
// within a session are those each point gets on its own outside one, for
// sets of background points in turn (a session after another takes the
// new points, their number and the end point appended or not; one set is
// out of order): in a first session, in a second one that finds what the
// first kept, and in a third walking the points backwards. The third session
// of a set is numbered 1, and the first of the next set is numbered 1 too
// when the session numbers come round: it takes nothing kept by the session
// of the same number before.
TEST_F(CycleSteps, InterpolatedBackgroundDerivativesOfASessionAreThoseOfEachPoint) {
  namespace dt = engine::fcal1::detail;
  refined_background_pattern();
  tp::brefint(1) = true;
  tp::MAXS = 6;
  struct points {
    std::vector<float> x;
  };
  const points sets[] = {{{10.6f, 12.0f, 12.00005f, 15.0f}},
                         {{9.0f, 11.1f, 13.3f, 14.0f, 17.5f, 21.0f}},
                         {{10.0f, 16.0f, 12.5f, 14.0f}}};
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const points& set : sets) {
    const int N = static_cast<int>(set.x.size());
    tp::NBCKGD(1) = N;
    for (int m = 1; m <= N; ++m) {
      tp::POS(m, 1) = set.x[static_cast<size_t>(m - 1)];
      tp::GLB(12 + m, 1) = 100.0f + 10.0f * static_cast<float>(m);
      tp::LGLB(12 + m, 1) = m;
    }
    fc::calc_background(1);
    std::vector<std::vector<float>> alone;
    for (int in_session = 0; in_session < 4; ++in_session) {
      if (in_session == 1) dt::store.session_id = std::numeric_limits<unsigned>::max();  // comes round to 1
      if (in_session == 3) dt::store.session_id = 0;                                     // numbered 1
      if (in_session) dt::begin_pattern(1);
      for (int step = 1; step <= 40; ++step) {
        const int i = in_session == 3 ? 41 - step : step;
        for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
        fc::tof_ed::background_derivatives(i, 1, tp::TXV(i, 1));
        std::vector<float> d(&tp::DERIV(1), &tp::DERIV(1) + 6);
        if (!in_session) {
          alone.push_back(d);
          continue;
        }
        for (int j = 0; j < 6; ++j)
          EXPECT_EQ(bits(d[static_cast<size_t>(j)]), bits(alone[static_cast<size_t>(i - 1)][static_cast<size_t>(j)]))
              << N << " points, session " << in_session << ", point " << i << ", parameter " << j + 1;
      }
      if (in_session) dt::end_pattern(1);
    }
  }
}

// Each call on the derivatives of an interpolated background within pattern
// sessions adds what the same call adds outside any session, to the bit, and
// leaves the same interval and last point in the model, for sets of
// background points (points of the pattern at, between, below and beyond
// them; equal positions; a step below 1.0E-4; the end point appended; a
// single point; positions out of order) with refined and unrefined heights,
// and for walks over the pattern's points: forward, backward, scattered,
// some points visited twice or at other abscissae than their own, and a walk
// whose session ends halfway to start another with other positions and
// codes.
TEST_F(CycleSteps, InterpolatedBackgroundCallsWithinSessionsAreThoseOutsideThem) {
  namespace dt = engine::fcal1::detail;
  refined_background_pattern();
  tp::brefint(1) = true;
  tp::MAXS = 8;
  struct set {
    const char* what;
    std::vector<float> pos;
    std::vector<int> code;  // of each height, 0 not refined
    float end_x;            // the end point appended there (0: none)
  };
  const set sets[] = {
      {"a step below 1.0E-4", {10.6f, 12.0f, 12.00005f, 15.0f}, {1, 2, 3, 4}, 0.0f},
      {"equal positions, end point appended", {11.0f, 13.0f, 13.0f, 16.5f}, {1, 0, 2, 3}, 18.0f},
      {"at the first and last points of the pattern", {10.0f, 12.5f, 17.25f, 19.75f}, {0, 1, 0, 2}, 0.0f},
      {"below and beyond the pattern", {9.0f, 11.1f, 21.0f}, {3, 1, 2}, 0.0f},
      {"a single point", {14.0f}, {1}, 0.0f},
      {"a single point and the end point", {14.0f}, {1}, 16.0f},
      {"out of order", {10.0f, 16.0f, 12.5f, 14.0f}, {1, 2, 3, 4}, 0.0f},
      {"none refined", {10.6f, 13.0f, 15.0f}, {0, 0, 0}, 0.0f},
  };
  struct call {
    int i;
    float dx;  // added to the point's abscissa
  };
  std::vector<std::pair<const char*, std::vector<call>>> walks;
  {
    std::vector<call> fwd, back, scattered, again;
    for (int i = 1; i <= 40; ++i) fwd.push_back({i, 0.0f});
    for (int i = 40; i >= 1; --i) back.push_back({i, 0.0f});
    for (int k = 0; k < 40; ++k) scattered.push_back({(7 * k) % 40 + 1, 0.0f});
    for (int i = 1; i <= 40; ++i) {
      again.push_back({i, 0.0f});
      if (i % 3 == 0) again.push_back({i, 0.1f});     // off its abscissa
      if (i % 5 == 0) again.push_back({i - 4, 0.0f});  // an earlier point again
      if (i % 7 == 0) again.push_back({i, 0.0f});      // the same point twice
    }
    walks = {{"forward", fwd}, {"backward", back}, {"scattered", scattered}, {"again and off", again}};
  }
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  auto use_set = [](const set& s, int shift) {
    const int N = static_cast<int>(s.pos.size());
    tp::NBCKGD(1) = N;
    for (int m = 1; m <= N; ++m) {
      tp::POS(m, 1) = s.pos[static_cast<size_t>(m - 1)] + 0.5f * static_cast<float>(shift);
      tp::GLB(12 + m, 1) = 100.0f + 10.0f * static_cast<float>(m);
      // The second session of a walk takes the codes turned round.
      tp::LGLB(12 + m, 1) = s.code[static_cast<size_t>(shift ? N - m : m - 1)];
    }
    fc::bkg_end_on(1) = s.end_x != 0.0f ? 1 : 0;
    fc::bkg_end_x(1) = s.end_x + 0.5f * static_cast<float>(shift);
    fc::bkg_end_h(1) = 150.0f;
  };
  struct state {
    std::vector<float> d;
    int interval, last_point;
  };
  for (const set& s : sets) {
    for (const auto& [walk_name, walk] : walks) {
      for (int split = 0; split < 2; ++split) {
        // The walk outside sessions, then within them, from the same model.
        std::vector<state> outside;
        for (int in_session = 0; in_session < 2; ++in_session) {
          use_set(s, 0);
          fc::bkg_interval(1) = 2;
          fc::bkg_last_point(1) = 1;
          if (in_session) dt::begin_pattern(1);
          for (size_t c = 0; c < walk.size(); ++c) {
            if (split && c == walk.size() / 2) {
              if (in_session) dt::end_pattern(1);
              use_set(s, 1);
              if (in_session) dt::begin_pattern(1);
            }
            const int i = walk[c].i;
            for (int j = 1; j <= tp::MaxPARAM; ++j) tp::DERIV(j) = 0.0f;
            fc::tof_ed::background_derivatives(i, 1, tp::TXV(i, 1) + walk[c].dx);
            state now{std::vector<float>(&tp::DERIV(1), &tp::DERIV(1) + 8), fc::bkg_interval(1),
                      fc::bkg_last_point(1)};
            if (!in_session) {
              outside.push_back(now);
              continue;
            }
            const state& want = outside[c];
            const std::string where = std::string(s.what) + ", " + walk_name + (split ? " split" : "") + ", call " +
                                      std::to_string(c) + " (point " + std::to_string(i) + ")";
            for (size_t j = 0; j < 8; ++j)
              EXPECT_EQ(bits(now.d[j]), bits(want.d[j])) << where << ", parameter " << j + 1;
            EXPECT_EQ(now.interval, want.interval) << where;
            EXPECT_EQ(now.last_point, want.last_point) << where;
          }
          if (in_session) dt::end_pattern(1);
        }
      }
    }
  }
  fc::bkg_end_on(1) = 0;
  fc::bkg_end_x(1) = 0.0f;
  fc::bkg_end_h(1) = 0.0f;
  fc::bkg_interval(1) = 1;
  fc::bkg_last_point(1) = 1;
}

// ---------------------------------------------------------------- structure factor by phase type

TEST_F(CycleSteps, StructureFactorByPhaseTypeForEachPatternKind) {
  // Stand-in nuclear and magnetic parts: 3 and 2.
  lk::stfac = [](int, int, int, int, int, int, int, const lk::vec3f&, float, float& f2) { f2 = 3.0f; };
  auto* const keep_mag = lk::calmag;
  lk::calmag = [](int, int, int, int, int, int, int, const lk::vec3f&, float, float& f2) { f2 = 2.0f; };
  using fc::pattern_kind;
  struct row {
    pattern_kind kind;
    int jbt;
    float f2;           // the squared structure factor returned
    float magnetic;     // the magnetic part kept for the listing
    const char* stop;   // the run stops with this text instead
  } rows[] = {
      {pattern_kind::cw, 0, 3, 0, ""},
      {pattern_kind::cw, 10, 5, 2, ""},
      {pattern_kind::tof, -10, 5, 2, ""},
      {pattern_kind::cw, 1, 2, 0, ""},
      {pattern_kind::cw, -4, 0, 0, ""},
      {pattern_kind::cw, 99, 0, 0, ""},
      {pattern_kind::tof, -4, 0, 0, " => Phase type (Jbt) not available for time-of-flight patterns, phase: 1"},
      {pattern_kind::tof, 15, 0, 0, " => Phase type (Jbt) not available for time-of-flight patterns, phase: 1"},
      {pattern_kind::ed, 0, 3, 0, ""},
      {pattern_kind::ed, 1, 0, 0, " => Phase type (Jbt) not available for energy-dispersive patterns, phase: 1"},
  };
  tp::NMAGR(1) = 1;
  tp::NVK(1) = 0;
  const int k = 7, n = 1, ihkl[3] = {1, 1, 0};
  for (const row& r : rows) {
    SCOPED_TRACE(r.jbt);
    tp::JBT(1) = r.jbt;
    fc::store_magnetic_f2(k, n, 0.0f);
    const float bk = tp::BK(tp::MaxPOINT - tp::MaxREFLT + k, n);
    float f2 = -1.0f;
    const std::string text = stop_text([&] { f2 = fc::phase_f2(r.kind, k, n, 1, 0, 0, {1, 1, 0}, 0.1f, ihkl); });
    EXPECT_EQ(text, r.stop);
    if (*r.stop) continue;
    EXPECT_EQ(f2, r.f2);
    EXPECT_EQ(fc::magnetic_part(k, n), r.magnetic);
    // The magnetic part is kept apart: the background of the points is not touched.
    EXPECT_EQ(tp::BK(tp::MaxPOINT - tp::MaxREFLT + k, n), bk);
  }
  lk::calmag = keep_mag;
}

// ---------------------------------------------------------------- normal matrix

// One refined pattern without phases, weighted by its variances, of weight
// 0.75: the points' shares of the normal equations are all the tests sum.
void normal_matrix_pattern() {
  tp::N_PATT = 1;
  tp::NPHASE = 0;
  tp::JOBTYP(1) = 0;
  tp::IWGT(1) = 0;
  tp::W_pat(1) = 0.75f;
  tp::NBCKGD(1) = 0;
}

// The normal matrix (acc, row j column m at j * (nref + 1) + m) and vector
// of points 1.. of pattern 1 with derivatives deriv[i - 1] and calculated
// values yc[i], summed point by point in double over each point's non-zero
// entries.
void point_by_point_sums(const std::vector<std::vector<float>>& deriv, const std::vector<float>& yc, int nref,
                         std::vector<double>& acc, std::vector<double>& vx) {
  acc.assign(static_cast<size_t>(nref + 1) * (nref + 1), 0.0);
  vx.assign(static_cast<size_t>(nref) + 1, 0.0);
  for (int i = 1; i <= static_cast<int>(deriv.size()); ++i) {
    const std::vector<float>& d = deriv[static_cast<size_t>(i - 1)];
    const float r = tp::Y(i, 1) - tp::BK(i, 1) - yc[static_cast<size_t>(i)];
    const float wv = tp::W_pat(1) * (1.0f / tp::VAR(i, 1));
    for (int j = 1; j <= nref; ++j) {
      if (d[static_cast<size_t>(j)] == 0.0f) continue;
      const double f = static_cast<double>(wv * d[static_cast<size_t>(j)]);
      vx[static_cast<size_t>(j)] += static_cast<double>(r) * f;
      for (int m = j; m <= nref; ++m)
        if (d[static_cast<size_t>(m)] != 0.0f)
          acc[static_cast<size_t>(j) * (nref + 1) + static_cast<size_t>(m)] += f * static_cast<double>(d[static_cast<size_t>(m)]);
    }
  }
}

// The same points given to the cycle's update within a session of pattern 1
// (left open).
void sums_of_the_session(const std::vector<std::vector<float>>& deriv, const std::vector<float>& yc, int nref) {
  engine::fcal1::detail::begin_pattern(1);
  for (int i = 1; i <= static_cast<int>(deriv.size()); ++i) {
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = deriv[static_cast<size_t>(i - 1)][static_cast<size_t>(j)];
    engine::fcal1::detail::point_normal_equations(i, 1, yc[static_cast<size_t>(i)]);
  }
}

// How many entries of the cycle's normal matrix and vector (flushed) differ
// in their bits from acc and vx (laid out as point_by_point_sums gives them).
int store_sums_differ(const std::vector<double>& acc, const std::vector<double>& vx, int nref) {
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const engine::fcal1::detail::cycle_store& st = engine::fcal1::detail::store;
  int differ = 0;
  for (int j = 1; j <= nref; ++j) {
    differ += bits(st.vx[static_cast<size_t>(j)]) != bits(vx[static_cast<size_t>(j)]);
    const double* row = st.acc.data() + st.row_off[static_cast<size_t>(j)] - j;
    for (int m = j; m <= nref; ++m)
      differ += bits(row[m]) != bits(acc[static_cast<size_t>(j) * (nref + 1) + static_cast<size_t>(m)]);
  }
  return differ;
}

// Points 1..np of pattern 1 with observations, backgrounds and variances
// drawn from val, and their calculated values (yc[i]).
std::vector<float> random_points(int np, std::mt19937& gen, std::uniform_real_distribution<float>& val) {
  tp::NPTS(1) = np;
  std::vector<float> yc(static_cast<size_t>(np) + 1);
  for (int i = 1; i <= np; ++i) {
    tp::Y(i, 1) = 100.0f + val(gen);
    tp::BK(i, 1) = 10.0f + val(gen);
    tp::VAR(i, 1) = 5.0f + val(gen);
    yc[static_cast<size_t>(i)] = 80.0f + val(gen);
  }
  return yc;
}

// The pattern's normal matrix summed in batches of points with the same
// non-zero derivatives (runs shorter and longer than a batch, a parameter
// count past one mask word, -0 derivatives that count as zero, one point
// whose derivative is not a number) equals, bit for bit, the sums point by
// point over each point's non-zero entries in the order of the points.
TEST_F(CycleSteps, NormalMatrixBatchesSumAsPointByPoint) {
  namespace dt = engine::fcal1::detail;
  const int nref = 70;
  normal_matrix_pattern();
  tp::MAXS = nref;
  std::mt19937 gen(20261219);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  // Runs of points with one pattern of non-zero entries each; the last two
  // have as many entries and differ only past the first 64 parameters.
  const int runs[] = {1, 3, 40, 2, dt::kBatch + 1, 1, 1, 2 * dt::kBatch, 20, 15, 6, 6};
  std::vector<std::vector<float>> deriv;
  std::vector<bool> on(static_cast<size_t>(nref) + 1);
  for (size_t run = 0; run < std::size(runs); ++run) {
    if (run == 3 || run == 9) {
      // Entries of consecutive parameters only: 6..68 (63 of them) and
      // 30..68 (39), the four-at-a-time path with entries left over.
      const int from = run == 3 ? 6 : 30;
      for (int j = 1; j <= nref; ++j) on[static_cast<size_t>(j)] = j >= from && j <= 68;
    } else if (run + 1 < std::size(runs)) {
      for (int j = 1; j <= nref; ++j) on[static_cast<size_t>(j)] = gen() % 3 != 0;
      on[66] = true;
      on[69] = false;
    } else {
      on[66] = false;
      on[69] = true;
    }
    for (int q = 0; q < runs[run]; ++q) {
      std::vector<float> d(static_cast<size_t>(nref) + 1, 0.0f);
      for (int j = 1; j <= nref; ++j)
        if (on[static_cast<size_t>(j)]) d[static_cast<size_t>(j)] = val(gen);
      d[5] = -0.0f;
      deriv.push_back(d);
    }
  }
  const int np = static_cast<int>(deriv.size());
  deriv[100][67] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> yc = random_points(np, gen, val);
  for (int j = 1; j <= nref; ++j) {
    tp::VX(j) = 0.0f;
    for (int m = 1; m <= nref; ++m) tp::RJAC(j, m) = 0.0f;
  }
  std::vector<double> acc, vx;
  point_by_point_sums(deriv, yc, nref, acc, vx);
  sums_of_the_session(deriv, yc, nref);
  dt::end_pattern(1);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int differ = 0;
  for (int j = 1; j <= nref; ++j) {
    differ += bits(tp::VX(j)) != bits(static_cast<float>(vx[static_cast<size_t>(j)]));
    for (int m = j; m <= nref; ++m)
      differ += bits(tp::RJAC(j, m)) != bits(static_cast<float>(acc[static_cast<size_t>(j) * (nref + 1) + static_cast<size_t>(m)]));
  }
  EXPECT_EQ(differ, 0);
  // The point with the NaN derivative reaches its own row and column only.
  EXPECT_TRUE(std::isnan(tp::RJAC(67, 67)));
  EXPECT_FALSE(std::isnan(tp::RJAC(1, 1)));
  for (int i = 1; i <= np; ++i) EXPECT_EQ(tp::YC(i, 1), yc[static_cast<size_t>(i)]);
}

// The batch sums of every shape the wide sums split a batch into (counts of
// entries 1 to 40: every remainder of the groups of three rows and of the
// chunks of 16, 12, 8 and 4 entries; entries of consecutive parameters and with
// gaps; batches of one point to more than a batch) equal in double, to the
// bit, the sums point by point over each point's non-zero entries; a point
// whose residual is not finite reaches the vector only at its own entries.
TEST_F(CycleSteps, NormalMatrixSumsOfEveryShapeAreThePointByPointSumsInDouble) {
  namespace dt = engine::fcal1::detail;
  normal_matrix_pattern();
  std::mt19937 gen(20261229);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  for (int nref = 1; nref <= 40; ++nref) {
    for (int gaps = 0; gaps < 2; ++gaps) {
      tp::MAXS = nref;
      // Three runs of points, each with its own non-zero entries.
      const int runs[] = {1, 5, dt::kBatch + 3};
      std::vector<std::vector<float>> deriv;
      for (int run : runs) {
        std::vector<bool> on(static_cast<size_t>(nref) + 1, true);
        if (gaps)
          for (int j = 2; j < nref; ++j) on[static_cast<size_t>(j)] = gen() % 3 != 0;
        for (int q = 0; q < run; ++q) {
          std::vector<float> d(static_cast<size_t>(nref) + 1, 0.0f);
          for (int j = 1; j <= nref; ++j)
            if (on[static_cast<size_t>(j)]) d[static_cast<size_t>(j)] = val(gen) * std::exp2(static_cast<float>(gen() % 40) - 20.0f);
          deriv.push_back(d);
        }
      }
      const int np = static_cast<int>(deriv.size());
      const std::vector<float> yc = random_points(np, gen, val);
      tp::Y(3, 1) = std::numeric_limits<float>::infinity();  // the second run's first point
      std::vector<double> acc, vx;
      point_by_point_sums(deriv, yc, nref, acc, vx);
      sums_of_the_session(deriv, yc, nref);
      dt::flush_batch();
      EXPECT_EQ(store_sums_differ(acc, vx, nref), 0) << nref << " parameters, gaps " << gaps;
      dt::end_pattern(1);
    }
  }
}

// The batch sums with weights in single precision over derivatives of every
// size a float holds (subnormal, near its largest, both signs), and with
// weights in double precision (time of flight, energy dispersive), whose
// weights times derivatives are not single-precision numbers: every entry
// equals, to the bit, the sum point by point of products rounded on their
// own (a fused multiply-add over the double weights would not round them).
TEST_F(CycleSteps, NormalMatrixSumsOfSingleAndDoubleWeightsRoundEachProduct) {
  namespace dt = engine::fcal1::detail;
  struct variant {
    const char* what;
    bool double_weight;
    int exp_lo, exp_span;  // derivatives of magnitude 2^exp_lo .. 2^(exp_lo + exp_span)
  };
  const variant variants[] = {{"single weights, moderate derivatives", false, -20, 40},
                              {"single weights, subnormal to large derivatives", false, -148, 250},
                              {"double weights, moderate derivatives", true, -20, 40},
                              {"double weights, subnormal to large derivatives", true, -148, 250}};
  for (const variant& v : variants) {
    normal_matrix_pattern();
    const int nref = 30;
    tp::MAXS = nref;
    std::mt19937 gen(20261231);
    std::uniform_real_distribution<float> val(-3.0f, 3.0f);
    std::vector<std::vector<float>> deriv;
    for (int run : {7, dt::kBatch + 9, 40}) {
      std::vector<bool> on(static_cast<size_t>(nref) + 1, true);
      for (int j = 2; j < nref; ++j) on[static_cast<size_t>(j)] = gen() % 4 != 0;
      for (int q = 0; q < run; ++q) {
        std::vector<float> d(static_cast<size_t>(nref) + 1, 0.0f);
        for (int j = 1; j <= nref; ++j)
          if (on[static_cast<size_t>(j)])
            d[static_cast<size_t>(j)] =
                std::ldexp(val(gen), v.exp_lo + static_cast<int>(gen() % static_cast<unsigned>(v.exp_span)));
        deriv.push_back(d);
      }
    }
    const int np = static_cast<int>(deriv.size());
    const std::vector<float> yc = random_points(np, gen, val);
    std::vector<double> acc, vx;
    if (v.double_weight) {
      acc.assign(static_cast<size_t>(nref + 1) * (nref + 1), 0.0);
      vx.assign(static_cast<size_t>(nref) + 1, 0.0);
      for (int i = 1; i <= np; ++i) {
        const std::vector<float>& d = deriv[static_cast<size_t>(i - 1)];
        const float r = tp::Y(i, 1) - tp::BK(i, 1) - yc[static_cast<size_t>(i)];
        const double wv = static_cast<double>(tp::W_pat(1)) / static_cast<double>(tp::VAR(i, 1));
        for (int j = 1; j <= nref; ++j) {
          if (d[static_cast<size_t>(j)] == 0.0f) continue;
          const double f = wv * static_cast<double>(d[static_cast<size_t>(j)]);
          vx[static_cast<size_t>(j)] += static_cast<double>(r) * f;
          for (int m = j; m <= nref; ++m)
            if (d[static_cast<size_t>(m)] != 0.0f) {
              const double p = f * static_cast<double>(d[static_cast<size_t>(m)]);
              acc[static_cast<size_t>(j) * (nref + 1) + static_cast<size_t>(m)] += p;
            }
        }
      }
      dt::begin_pattern(1);
      for (int i = 1; i <= np; ++i) {
        for (int j = 1; j <= nref; ++j) tp::DERIV(j) = deriv[static_cast<size_t>(i - 1)][static_cast<size_t>(j)];
        dt::normal_equations_at_point<dt::double_weight>(i, 1, yc[static_cast<size_t>(i)]);
      }
    } else {
      point_by_point_sums(deriv, yc, nref, acc, vx);
      sums_of_the_session(deriv, yc, nref);
    }
    dt::flush_batch();
    EXPECT_EQ(store_sums_differ(acc, vx, nref), 0) << v.what;
    dt::end_pattern(1);
  }
}

// A point's share within a session, with variances from the counts (cells
// of zero counts left out) or as read (zero, negative, NaN and infinite ones
// left out), with a pattern weight of zero, a job that only calculates and
// the scaled background, with the weight in single precision (constant
// wavelength) and in double (time of flight, energy dispersive): the
// calculated values, the variances, the count of points left out and the
// sums are those of the points taken one by one as the definitions say, to
// the bit.
TEST_F(CycleSteps, PointSharesOfASessionWeighAndLeaveOutPointsAsEachPointOnItsOwn) {
  namespace dt = engine::fcal1::detail;
  const int nref = 9;
  std::mt19937 gen(20261230);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct variant {
    const char* what;
    int iwgt, jobtyp, nbckgd, isbac;
    float weight;
  };
  const variant variants[] = {{"variances as read", 0, 0, 0, 0, 0.75f},
                              {"variances from the counts", 1, 0, 0, 0, 0.75f},
                              {"pattern weight zero", 0, 0, 0, 0, 0.0f},
                              {"a job that calculates only", 0, 2, 0, 0, 0.75f},
                              {"scaled background", 1, 0, 1, 1, 0.75f}};
  for (const bool dbl : {false, true})
  for (const variant& v : variants) {
    const std::string what = std::string(v.what) + (dbl ? ", double weights" : ", single weights");
    normal_matrix_pattern();
    tp::MAXS = nref;
    tp::IWGT(1) = v.iwgt, tp::JOBTYP(1) = v.jobtyp, tp::NBCKGD(1) = v.nbckgd, tp::ISBAC(1) = v.isbac;
    tp::W_pat(1) = v.weight;
    const int np = 50;
    tp::NPTS(1) = np;
    std::vector<std::vector<float>> deriv;
    std::vector<float> yc(np + 1), var0(np + 1);
    for (int i = 1; i <= np; ++i) {
      std::vector<float> d(nref + 1, 0.0f);
      const unsigned pattern = i < 20 ? 0x1f3u : 0x0cfu;
      for (int j = 1; j <= nref; ++j)
        if (pattern >> (j - 1) & 1) d[static_cast<size_t>(j)] = val(gen);
      deriv.push_back(d);
      tp::Y(i, 1) = 100.0f + val(gen);
      tp::BK(i, 1) = 10.0f + val(gen);
      tp::TXV(i, 1) = 10.0f + 0.25f * static_cast<float>(i);
      const float vs[] = {5.0f + val(gen), 0.0f, -2.0f, nan, inf};
      tp::VAR(i, 1) = var0[static_cast<size_t>(i)] = i % 7 == 3 ? vs[1 + i % 4] : vs[0];
      tp::IWW(i, 1) = i % 11 == 5 ? 0 : 1 + i % 3;
      yc[static_cast<size_t>(i)] = 80.0f + val(gen);
    }
    // The reference, point by point.
    std::vector<double> acc(static_cast<size_t>(nref + 1) * (nref + 1), 0.0), vx(nref + 1, 0.0);
    std::vector<float> want_var(np + 1);
    int left_out = 0;
    const bool refines = std::abs(v.jobtyp) <= 1;
    for (int i = 1; i <= np; ++i) {
      want_var[static_cast<size_t>(i)] = var0[static_cast<size_t>(i)];
      if (!refines) continue;
      const float bk = fc::backa(i, 1), y = yc[static_cast<size_t>(i)];
      const float r = tp::Y(i, 1) - bk - y;
      if (v.iwgt == 1) {
        if (tp::IWW(i, 1) == 0) {
          ++left_out;
          continue;
        }
        want_var[static_cast<size_t>(i)] = fc::var_scale(1) * std::fabs((y + bk) / static_cast<float>(tp::IWW(i, 1)));
      }
      const float var = want_var[static_cast<size_t>(i)];
      if (!(var > 0.0f) || !std::isfinite(var) || v.weight == 0.0f) {
        ++left_out;
        continue;
      }
      const float wv = v.weight * (1.0f / var);
      const double wvd = static_cast<double>(v.weight) / static_cast<double>(var);
      const std::vector<float>& d = deriv[static_cast<size_t>(i - 1)];
      for (int j = 1; j <= nref; ++j) {
        if (d[static_cast<size_t>(j)] == 0.0f) continue;
        const double f = dbl ? wvd * static_cast<double>(d[static_cast<size_t>(j)])
                             : static_cast<double>(wv * d[static_cast<size_t>(j)]);
        vx[static_cast<size_t>(j)] += static_cast<double>(r) * f;
        for (int m = j; m <= nref; ++m)
          if (d[static_cast<size_t>(m)] != 0.0f)
            acc[static_cast<size_t>(j) * (nref + 1) + static_cast<size_t>(m)] += f * static_cast<double>(d[static_cast<size_t>(m)]);
      }
    }
    fc::n_pts_zero_var(1) = 0;
    if (dbl) {
      dt::begin_pattern(1);
      for (int i = 1; i <= np; ++i) {
        for (int j = 1; j <= nref; ++j) tp::DERIV(j) = deriv[static_cast<size_t>(i - 1)][static_cast<size_t>(j)];
        dt::normal_equations_at_point<dt::double_weight>(i, 1, yc[static_cast<size_t>(i)]);
      }
    } else {
      sums_of_the_session(deriv, yc, nref);
    }
    dt::flush_batch();
    EXPECT_EQ(store_sums_differ(acc, vx, nref), 0) << what;
    EXPECT_EQ(fc::n_pts_zero_var(1), left_out) << what;
    for (int i = 1; i <= np; ++i) {
      EXPECT_EQ(tp::YC(i, 1), yc[static_cast<size_t>(i)]) << what << ", point " << i;
      const float got = tp::VAR(i, 1), want = want_var[static_cast<size_t>(i)];
      EXPECT_TRUE(std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want)) << what << ", point " << i;
    }
    dt::end_pattern(1);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- derivative chain

// The chain of a constant-wavelength slot over its entries, whether taken as
// one sweep over the span of the entries or entry by entry, adds to every
// DERIV(j) the product (factor of its family x slot value) x yk of each entry
// and leaves the rest alone, bit for bit: spans of 1 to 40 parameters (every
// tail of a vector of eight), -0 and tiny values in the slot, factors and yk
// that are not finite, sums that already hold values.
TEST_F(CycleSteps, SlotChainAddsEachEntrysProductAndNothingElse) {
  namespace dt = engine::fcal1::detail;
  const int nref = 45;
  tp::MAXS = nref;
  dt::prepare_cycle_store(nref);
  std::mt19937 gen(20261228);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  std::vector<std::uint8_t> fam(static_cast<size_t>(nref) + 1);
  std::vector<std::int32_t> fam32(fam.size());
  int differ = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int s = 1 + trial % 7;
    const int lo = 1 + static_cast<int>(gen() % 8);
    const int span = 1 + trial % 40;
    const int hi = std::min(nref, lo + span - 1);
    std::vector<float> d(static_cast<size_t>(nref) + 1, 0.0f);
    for (int j = lo; j <= hi; ++j) {
      const unsigned pick = gen() % 8;
      d[static_cast<size_t>(j)] = pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? 1.0e-41f : val(gen);
    }
    d[static_cast<size_t>(lo)] = val(gen) + 4.0f;
    d[static_cast<size_t>(hi)] = val(gen) - 4.0f;
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = d[static_cast<size_t>(j)];
    dt::store_slot(s, nref);
    for (int j = 0; j <= nref; ++j) {
      fam[static_cast<size_t>(j)] = static_cast<std::uint8_t>(gen() % 13);
      fam32[static_cast<size_t>(j)] = fam[static_cast<size_t>(j)];
    }
    dt::label_slot_families(s, fam.data());
    float fac[16] = {};
    for (int f = 0; f < 13; ++f) fac[f] = val(gen);
    fac[7] = 1.0e-30f;
    float yk = val(gen) * 1.0e3f;
    if (trial % 50 == 7) fac[gen() % 13] = std::numeric_limits<float>::infinity();
    if (trial % 50 == 19) fac[gen() % 13] = std::numeric_limits<float>::quiet_NaN();
    if (trial % 50 == 31) yk = -std::numeric_limits<float>::infinity();
    std::vector<float> ref(static_cast<size_t>(nref) + 1);
    for (int j = 1; j <= nref; ++j) {
      const float start = gen() % 4 == 0 ? 0.0f : val(gen);
      tp::DERIV(j) = start;
      ref[static_cast<size_t>(j)] = start;
      if (d[static_cast<size_t>(j)] != 0.0f)
        ref[static_cast<size_t>(j)] += fac[fam[static_cast<size_t>(j)]] * d[static_cast<size_t>(j)] * yk;
    }
    dt::chain_by_kind(fac, fam32.data(), s, yk);
    for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// The sweeps of several reflections in turn, each over the dense vector of
// its slot with its own factors and families, add to every DERIV(j) the
// products of the entries reflection after reflection, as their chains one
// after another do, bit for bit, and leave DERIV past the refined parameters
// alone (whatever the vectors' room past them holds): counts of parameters
// that are and are not a multiple of eight, spans of one parameter to all of
// them, ends inside and at the edges of a block of eight, -0 and tiny values
// in the vectors.
TEST_F(CycleSteps, SweepsOfSeveralReflectionsAddAsTheirChainsInTurn) {
  namespace dt = engine::fcal1::detail;
  if (!dt::dense_chain_cpu) GTEST_SKIP() << "the sweeps need AVX2";
  std::mt19937 gen(20261230);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int differ = 0, outside = 0;
  for (const int nref : {7, 21, 24, 45}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref, false);
    const dt::ring_type& rg = dt::ring;
    // Two family lists (two phases), eight family-0 entries past nref.
    std::vector<std::vector<std::int32_t>> fams(2, std::vector<std::int32_t>(static_cast<size_t>(nref) + 9, 0));
    for (auto& f : fams)
      for (int j = 1; j <= nref; ++j) f[static_cast<size_t>(j)] = static_cast<std::int32_t>(gen() % 13);
    for (int trial = 0; trial < 66; ++trial) {
      // Runs of 1 to 9 reflections, then longer runs (the blocks a run
      // reaches are found from eight spans at a time).
      const int count = trial < 60 ? 1 + trial % 9 : 17 + 3 * (trial - 60);
      std::vector<std::vector<float>> d(static_cast<size_t>(count));
      std::vector<std::vector<float>> fac(static_cast<size_t>(count), std::vector<float>(16, 0.0f));
      std::vector<const float*> fr, vec;
      std::vector<const std::int32_t*> fam;
      std::vector<int> lo, hi;
      std::vector<float> yk;
      for (int q = 0; q < count; ++q) {
        // Slots one apart, each written before the sweeps as the reflection
        // routine writes it.
        const int s = 1 + q;
        // (in the longer runs the one reaching the last parameter in the
        // second eight)
        const int a = 1 + static_cast<int>(gen() % static_cast<unsigned>(nref));
        const int widest = trial < 60 ? 0 : 9;
        const int b = q == widest && trial % 3 == 0
                          ? nref
                          : a + static_cast<int>(gen() % static_cast<unsigned>(nref - a + 1));
        std::vector<float>& v = d[static_cast<size_t>(q)];
        v.assign(static_cast<size_t>(nref) + 1, 0.0f);
        for (int j = a; j <= b; ++j) {
          const unsigned pick = gen() % 8;
          v[static_cast<size_t>(j)] = pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? 1.0e-41f : val(gen);
        }
        v[static_cast<size_t>(a)] = val(gen) + 4.0f;
        v[static_cast<size_t>(b)] = val(gen) - 4.0f;
        for (int j = 1; j <= nref; ++j) tp::DERIV(j) = v[static_cast<size_t>(j)];
        dt::store_slot(s, nref);
        // Values past nref in the vector's room: a sweep that stored past
        // nref would add them.
        float* row = dt::ring.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride);
        for (int j = nref + 1; j <= nref + 8; ++j) row[j] = 1.0f;
        for (int f = 0; f < 13; ++f) fac[static_cast<size_t>(q)][static_cast<size_t>(f)] = val(gen);
        fr.push_back(fac[static_cast<size_t>(q)].data());
        fam.push_back(fams[static_cast<size_t>(q % 2)].data());
        vec.push_back(rg.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride));
        lo.push_back(rg.lo[static_cast<size_t>(s)]);
        hi.push_back(rg.hi[static_cast<size_t>(s)]);
        yk.push_back(val(gen) * 1.0e3f);
      }
      std::vector<float> ref(static_cast<size_t>(nref) + 9);
      for (int j = 1; j <= nref + 8; ++j) {
        const float start = j > nref ? 7.0f : gen() % 4 == 0 ? 0.0f : val(gen);
        ref[static_cast<size_t>(j)] = start;
        if (j <= tp::DERIV.size()) tp::DERIV(j) = start;
      }
      for (int q = 0; q < count; ++q)
        for (int j = 1; j <= nref; ++j) {
          const float v = d[static_cast<size_t>(q)][static_cast<size_t>(j)];
          if (v != 0.0f)
            ref[static_cast<size_t>(j)] += fac[static_cast<size_t>(q)][static_cast<size_t>(fam[static_cast<size_t>(q)][j])] * v *
                                           yk[static_cast<size_t>(q)];
        }
      dt::chain_dense_run(fr.data(), fam.data(), vec.data(), lo.data(), hi.data(), yk.data(), count,
                          &tp::DERIV(1) - 1, nref);
      for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) outside += tp::DERIV(j) != 7.0f;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
}

// The sweeps of a run whose reflections share one family list (one phase)
// add what the sweeps with a list for each reflection add, bit for bit, and
// touch nothing outside 1..nref: lists whose blocks of eight take their
// factors from the first eight, the last eight, one or the other block by
// block, or both within a block; counts of parameters within one block to
// more than four blocks; the run's span as the least and greatest of its
// reflections' spans and as every parameter (the vectors are zero outside
// their spans); runs of one reflection to more than a flush holds. The same
// sweeps with the rows of factors one after the other and the vectors named
// by their ring slots (in another order than the reflections') add the same.
TEST_F(CycleSteps, SweepsOfOneFamilyListAddAsTheSweepsOfEachReflection) {
  namespace dt = engine::fcal1::detail;
  if (!dt::dense_chain_cpu) GTEST_SKIP() << "the sweeps need AVX2";
  std::mt19937 gen(20261229);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  enum kind { low, high, alternate, mixed };
  struct row {
    const char* label;
    kind k;
  };
  const row rows[] = {{"families 0..7", low},
                      {"families 8..12", high},
                      {"blocks of 0..7 and of 8..12 in turn", alternate},
                      {"families 0..12 within a block", mixed}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    int differ = 0, touched = 0;
    for (const int nref : {5, 21, 32, 45, 70}) {
      tp::MAXS = nref;
      dt::prepare_cycle_store(nref);
      dt::prepare_ring(nref, false);
      const dt::ring_type& rg = dt::ring;
      std::vector<std::int32_t> fam(static_cast<size_t>(nref) + 9, 0);
      for (int j = 1; j <= nref; ++j) {
        const int b = (j - 1) / 8;
        const bool up = r.k == high || (r.k == alternate && b % 2 == 1);
        fam[static_cast<size_t>(j)] = static_cast<std::int32_t>(r.k == mixed ? gen() % 13 : up ? 8 + gen() % 5 : gen() % 8);
      }
      std::vector<int> half;
      dt::family_halves(fam.data(), nref, half);
      ASSERT_EQ(half.size(), static_cast<size_t>((nref + 7) / 8));
      for (size_t b = 0; b < half.size() && r.k != mixed; ++b) {
        EXPECT_EQ(half[b], r.k == high || (r.k == alternate && b % 2 == 1) ? 8 : 0);
      }
      for (const int count : {1, 3, 8, 13, 32, 35, 64, 70})
        for (const bool whole_span : {false, true}) {
          std::vector<std::vector<float>> fac(static_cast<size_t>(count), std::vector<float>(16, 0.0f));
          std::vector<const float*> fr, vec;
          std::vector<const std::int32_t*> fm;
          std::vector<int> lo, hi, slot;
          std::vector<float> yk;
          for (int q = 0; q < count; ++q) {
            const int s = count - q;
            slot.push_back(s);
            const int a = 1 + static_cast<int>(gen() % static_cast<unsigned>(nref));
            const int b = a + static_cast<int>(gen() % static_cast<unsigned>(nref - a + 1));
            for (int j = 1; j <= nref; ++j) {
              const unsigned pick = gen() % 8;
              tp::DERIV(j) = j < a || j > b ? 0.0f : pick == 0 ? 0.0f : pick == 1 ? -0.0f : val(gen);
            }
            dt::store_slot(s, nref);
            for (int f = 0; f < 16; ++f) fac[static_cast<size_t>(q)][static_cast<size_t>(f)] = val(gen);
            fr.push_back(fac[static_cast<size_t>(q)].data());
            fm.push_back(fam.data());
            vec.push_back(rg.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride));
            lo.push_back(rg.lo[static_cast<size_t>(s)]);
            hi.push_back(rg.hi[static_cast<size_t>(s)]);
            yk.push_back(val(gen) * 1.0e3f);
          }
          int span_lo = whole_span ? 1 : *std::min_element(lo.begin(), lo.end());
          int span_hi = whole_span ? nref : *std::max_element(hi.begin(), hi.end());
          // The sums: eight -0 before parameter 1 and past nref.
          std::vector<float> sums(static_cast<size_t>(nref) + 17, -0.0f), ref;
          float* D = sums.data() + 8;
          for (int j = 1; j <= nref; ++j) D[j] = gen() % 4 == 0 ? 0.0f : val(gen);
          ref = sums;
          dt::chain_dense_run(fr.data(), fm.data(), vec.data(), lo.data(), hi.data(), yk.data(), count,
                              ref.data() + 8, nref);
          std::vector<float> by_slots = sums, rows(16 * static_cast<size_t>(count));
          for (int q = 0; q < count; ++q)
            std::copy(fr[static_cast<size_t>(q)], fr[static_cast<size_t>(q)] + 16, rows.begin() + 16 * q);
          dt::chain_dense_list(fr.data(), fam.data(), half.data(), vec.data(), span_lo, span_hi, yk.data(), count, D,
                               nref);
          dt::chain_dense_list_slots(rows.data(), fam.data(), half.data(), rg.dense.data(),
                                     static_cast<size_t>(rg.dstride), slot.data(), span_lo, span_hi, yk.data(), count,
                                     by_slots.data() + 8, nref);
          for (int j = 1; j <= nref; ++j) differ += bits(D[j]) != bits(ref[static_cast<size_t>(j) + 8]);
          for (int j = -7; j <= nref + 8; ++j)
            differ += bits(by_slots[static_cast<size_t>(j) + 8]) != bits(D[j]);
          for (int j = -7; j <= 0; ++j) touched += bits(D[j]) != bits(-0.0f);
          for (int j = nref + 1; j <= nref + 8; ++j) touched += bits(D[j]) != bits(-0.0f);
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(touched, 0);
  }
}

// A flush sweeps its reflections together only where every one of them has
// derivatives and goes with the sweeps: counts of one reflection to a full
// flush, each reflection in turn without derivatives (R at 1e-10, zero or not
// a number) or with a chain of its own, and what lies past the count (up to
// the multiple of eight: R above 1e-10, reflections with chains of their
// own) left out. Without the reflections' flags (none has a chain of its
// own) R alone decides.
TEST_F(CycleSteps, FlushSweepsTogetherOnlyWhereEveryReflectionGoesWithThem) {
  namespace dt = engine::fcal1::detail;
  int wrong = 0;
  for (int m = 1; m <= 64; ++m)
    for (int odd = -1; odd < m; ++odd)
      for (int kind = 0; kind < 4; ++kind) {
        std::vector<float> R(72, 1.0f);
        std::vector<std::uint8_t> dr(72, 0);
        for (int q = 0; q < m; ++q) {
          R[static_cast<size_t>(q)] = 0.25f * static_cast<float>(q + 1);
          dr[static_cast<size_t>(q)] = 1;
        }
        if (odd >= 0) {
          const size_t q = static_cast<size_t>(odd);
          if (kind == 0) R[q] = 1.0e-10f;
          if (kind == 1) R[q] = 0.0f;
          if (kind == 2) R[q] = std::numeric_limits<float>::quiet_NaN();
          if (kind == 3) dr[q] = 0;
        }
        wrong += dt::pending_all_dense(R.data(), dr.data(), m) != (odd < 0);
        wrong += dt::pending_all_dense(R.data(), nullptr, m) != (odd < 0 || kind == 3);
      }
  EXPECT_EQ(wrong, 0);
}

// A run of sweeps in which some reflections have no entries (a slot whose
// vector is all zero: first parameter 1, last 0) adds the products of the
// others in their order and touches nothing outside 1..nref: the sums
// before parameter 1 and past nref keep their bits (-0 there, which adding
// a zero would turn into +0). Runs of one to six reflections, the blocks of
// eight held together (at most four of them) and one by one.
TEST_F(CycleSteps, SweepsPassOverReflectionsWithoutEntries) {
  namespace dt = engine::fcal1::detail;
  if (!dt::dense_chain_cpu) GTEST_SKIP() << "the sweeps need AVX2";
  std::mt19937 gen(20261228);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int differ = 0, touched = 0;
  for (const int nref : {5, 21, 32, 45}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref, false);
    const dt::ring_type& rg = dt::ring;
    std::vector<std::int32_t> fam(static_cast<size_t>(nref) + 9, 0);
    for (int j = 1; j <= nref; ++j) fam[static_cast<size_t>(j)] = static_cast<std::int32_t>(gen() % 13);
    for (int count = 1; count <= 6; ++count)
      for (int empty_mask = 1; empty_mask < (1 << count); empty_mask += 1 + count / 2) {
        std::vector<std::vector<float>> d(static_cast<size_t>(count)), fac(static_cast<size_t>(count));
        std::vector<const float*> fr, vec;
        std::vector<const std::int32_t*> fm;
        std::vector<int> lo, hi;
        std::vector<float> yk;
        for (int q = 0; q < count; ++q) {
          const int s = 1 + q;
          std::vector<float>& v = d[static_cast<size_t>(q)];
          v.assign(static_cast<size_t>(nref) + 1, 0.0f);
          if (((empty_mask >> q) & 1) == 0)
            for (int j = 1 + q % 3; j <= nref; j += 1 + q % 2) v[static_cast<size_t>(j)] = val(gen);
          for (int j = 1; j <= nref; ++j) tp::DERIV(j) = v[static_cast<size_t>(j)];
          dt::store_slot(s, nref);
          fac[static_cast<size_t>(q)].assign(16, 0.0f);
          for (int f = 0; f < 13; ++f) fac[static_cast<size_t>(q)][static_cast<size_t>(f)] = val(gen);
          fr.push_back(fac[static_cast<size_t>(q)].data());
          fm.push_back(fam.data());
          vec.push_back(rg.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride));
          lo.push_back(rg.lo[static_cast<size_t>(s)]);
          hi.push_back(rg.hi[static_cast<size_t>(s)]);
          yk.push_back(val(gen) * 1.0e3f);
        }
        // The sums: eight -0 before parameter 1 and past nref.
        std::vector<float> sums(static_cast<size_t>(nref) + 17, -0.0f), ref;
        float* D = sums.data() + 8;
        for (int j = 1; j <= nref; ++j) D[j] = gen() % 4 == 0 ? 0.0f : val(gen);
        ref = sums;
        float* R = ref.data() + 8;
        for (int q = 0; q < count; ++q)
          for (int j = 1; j <= nref; ++j) {
            const float v = d[static_cast<size_t>(q)][static_cast<size_t>(j)];
            if (v != 0.0f) R[j] += fac[static_cast<size_t>(q)][static_cast<size_t>(fam[static_cast<size_t>(j)])] * v * yk[static_cast<size_t>(q)];
          }
        dt::chain_dense_run(fr.data(), fm.data(), vec.data(), lo.data(), hi.data(), yk.data(), count, D, nref);
        for (int j = 1; j <= nref; ++j) differ += bits(D[j]) != bits(R[j]);
        for (int j = -7; j <= 0; ++j) touched += bits(D[j]) != bits(-0.0f);
        for (int j = nref + 1; j <= nref + 8; ++j) touched += bits(D[j]) != bits(-0.0f);
      }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(touched, 0);
}

// The window test without its division claims a point inside the window
// only where the test with the division agrees: points at, just inside and
// just outside the edge, widths from tiny to huge, windows of every size
// (and not a number), distances and widths that are zero, infinite or not a
// number.
TEST(CycleSums, WindowTestWithoutDivisionKeepsToTheDivision) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20261231);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float windows[] = {0.0f, 1.0e-7f, 1.0e-6f, 0.25f, 4.0f, 400.0f, 1.0e30f, inf, nan};
  const float widths2[] = {0.0f, 1.0e-38f, 1.0e-30f, 1.0e-8f, 0.01f, 1.0f, 3.0e4f, 1.0e36f, inf, nan};
  int wrong = 0, inside = 0;
  for (float wdt2 : windows)
    for (float h2 : widths2) {
      const float near = dt::window_near(wdt2);
      std::vector<float> qs = {0.0f, inf, nan, std::numeric_limits<float>::max()};
      for (int t = 0; t < 200; ++t) {
        // Relative places around the edge, 1 - 1e-2 .. 1 + 1e-2, and below.
        const float rel = t < 100 ? 0.99f + 0.0002f * static_cast<float>(t) : u(gen);
        qs.push_back(rel * wdt2 * h2);
        qs.push_back(std::nextafter(rel * wdt2 * h2, inf));
      }
      for (float q : qs) {
        if (!dt::surely_within(q, h2, near)) continue;
        ++inside;
        wrong += !(q / h2 <= wdt2);
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inside, 0);
}

// The window's bounds on the abscissa claim a point outside only where the
// test with its margin (q > wdt2 * 1.001 * h2, h2 normal) says so, and
// inside only where surely_within does: positions from 0 to far above the
// widths, widths from tiny to huge (and zero, negative, infinite, not a
// number), the two sides of a split profile, windows of every size, points
// at, just inside and just outside both margins.
TEST(CycleSums, WindowBoundsKeepToTheTestsOfThePoint) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20261229);
  std::uniform_real_distribution<float> u(-1.2f, 1.2f);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float centres[] = {0.0f, 0.37f, 12.5f, 89.99f, 154.3f, 1.0e4f, -7.0f};
  const float widths[] = {0.0f, -0.1f, 1.0e-16f, 1.0e-15f, 1.0e-3f, 0.0417f, 1.3f, 1.0e10f, 1.0e18f, inf, nan};
  const float windows[] = {0.0f, 1.0e-7f, 1.0e-6f, 0.25f, 4.0f, 400.0f, 1.0e30f, inf, nan};
  int wrong_out = 0, wrong_in = 0, outside = 0, inside = 0;
  for (float T : centres)
    for (float hl : widths)
      for (float hr : {hl, 0.5f * hl, 3.0f * hl, 0.0417f})
        for (float wdt2 : windows) {
          const dt::window_bounds b = dt::window_bounds_of(T, hl, hr, wdt2);
          const float near = dt::window_near(wdt2);
          const float far = wdt2 >= 1.0e-6f ? wdt2 * 1.001f : inf;
          const double w = std::sqrt(static_cast<double>(wdt2));
          std::vector<float> xs = {T, std::nextafter(T, inf), std::nextafter(T, -inf)};
          for (const double side : {-w * hl, w * hr}) {
            if (!std::isfinite(side)) continue;
            // Around the two margins and the edge, finely, and anywhere.
            for (int t = 0; t <= 60; ++t) {
              const double rel = 0.97 + 0.001 * t;
              const float x = static_cast<float>(T + rel * side);
              xs.insert(xs.end(), {x, std::nextafter(x, inf), std::nextafter(x, -inf)});
            }
            for (int t = 0; t < 20; ++t) xs.push_back(static_cast<float>(T + u(gen) * side));
          }
          for (float x : xs) {
            const double xd = x;
            const float d = x - T;
            const float h2 = d > 0.0f ? hr * hr : hl * hl;
            const float q = d * d;
            if (xd < b.out_lo || xd > b.out_hi) {
              ++outside;
              wrong_out += dt::surely_within(q, h2, near) || !(h2 >= 1.0e-30f && q > far * h2);
            }
            if (xd >= b.in_lo && xd <= b.in_hi) {
              ++inside;
              wrong_in += !dt::surely_within(q, h2, near);
            }
          }
        }
  EXPECT_EQ(wrong_out, 0);
  EXPECT_EQ(wrong_in, 0);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(inside, 1000);
}

// The symmetric pseudo-Voigt of a window of points, taken together, is at
// every point the one-point value to the bit: widths from tiny to large,
// mixings in and out of 0..1, points at the centre, at and past the
// Gaussian's cut-off, windows of every length to a few vectors and around
// the 64 points whose exponentials are taken together.
TEST(CycleBragg, WindowPseudoVoigtIsTheOnePointValueToTheBit) {
  namespace pf = crystlib::prof_finger;
  std::mt19937 gen(20261228);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const float widths[] = {1.0e-4f, 0.05f, 1.3f, 250.0f};
  const float etas[] = {0.0f, 0.35f, 1.0f, 1.2f, -0.1f};
  int differ = 0;
  std::vector<int> counts;
  for (int n = 0; n <= 19; ++n) counts.push_back(n);
  for (int n : {63, 64, 65, 71, 72, 130}) counts.push_back(n);
  for (float H : widths)
    for (float eta : etas)
      for (int n : counts) {
        const float c = 40.0f + 10.0f * u(gen);
        std::vector<float> x(static_cast<size_t>(n)), d(x.size()), om(x.size());
        for (int q = 0; q < n; ++q) {
          const int pick = q % 5;
          const float off = pick == 0 ? 0.0f : pick == 1 ? 6.0f * H : pick == 2 ? -6.0001f * H : 9.0f * H * u(gen);
          x[static_cast<size_t>(q)] = c + off;
          d[static_cast<size_t>(q)] = x[static_cast<size_t>(q)] - c;
        }
        engine::fcal1::pseudo_voigt_values(eta, H, d.data(), om.data(), n);
        for (int q = 0; q < n; ++q)
          differ += bits(om[static_cast<size_t>(q)]) != bits(pf::prof_value_sym(eta, H, x[static_cast<size_t>(q)], c));
      }
  EXPECT_EQ(differ, 0);
}

// A window as the sums take it, its points in order of angle: stretches of
// eight and more points all beyond the Gaussian's cut-off (the Lorentzian's
// part alone) before, between and after points within it, and windows
// wholly beyond it, each point the one-point value to the bit.
TEST(CycleBragg, WindowPseudoVoigtBeyondTheCutOffIsTheOnePointValueToTheBit) {
  namespace pf = crystlib::prof_finger;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct layout {
    const char* what;
    float from, step;  // the first point's offset and the step, in widths
    int n;
  };
  const layout layouts[] = {
      {"a window of 30 widths each side, 0.1 width a step", -30.0f, 0.1f, 601},
      {"a window of 30 widths each side, 0.7 width a step", -30.0f, 0.7f, 86},
      {"the left tail alone", -30.0f, 0.25f, 96},
      {"the right tail alone, past the end of a block of 64", 6.5f, 0.3f, 77},
      {"a window of 6.2 widths each side, 0.05 width a step", -6.2f, 0.05f, 249},
      {"eight points just past the cut-off", 6.0001f, 1.0e-4f, 8},
  };
  const float widths[] = {1.0e-4f, 0.05f, 1.3f};
  const float etas[] = {0.0f, 0.35f, 1.0f, 1.2f, -0.1f};
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.what);
    for (float H : widths)
      for (float eta : etas) {
        const float c = 47.3f;
        std::vector<float> x(static_cast<size_t>(l.n)), d(x.size()), om(x.size());
        for (int q = 0; q < l.n; ++q) {
          x[static_cast<size_t>(q)] = c + (l.from + l.step * static_cast<float>(q)) * H;
          d[static_cast<size_t>(q)] = x[static_cast<size_t>(q)] - c;
        }
        engine::fcal1::pseudo_voigt_values(eta, H, d.data(), om.data(), l.n);
        for (int q = 0; q < l.n; ++q)
          ASSERT_EQ(bits(om[static_cast<size_t>(q)]), bits(pf::prof_value_sym(eta, H, x[static_cast<size_t>(q)], c)))
              << "H " << H << " eta " << eta << " point " << q;
      }
  }
}

}  // namespace

namespace {

// The pseudo-Voigts of the reflections at a point, taken together, are each
// the one-peak value and derivatives to the bit: widths from tiny to large,
// mixings in and out of 0..1, peaks at the point, at and past the Gaussian's
// cut-off, every count of peaks to a few vectors and counts around the 64
// peaks whose exponentials are taken together.
TEST(CycleSums, PeaksAtAPointTakenTogetherAreEachTheOnePeakValueToTheBit) {
  namespace pf = crystlib::prof_finger;
  std::mt19937 gen(20261229);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const float widths[] = {1.0e-4f, 0.05f, 1.3f, 250.0f};
  const float etas[] = {0.0f, 0.35f, 1.0f, 1.2f, -0.1f};
  int differ = 0;
  std::vector<int> counts;
  for (int n = 0; n <= 19; ++n) counts.push_back(n);
  for (int n : {63, 64, 65, 71, 72, 130}) counts.push_back(n);
  for (int n : counts) {
    const float x = 40.0f + 10.0f * u(gen);
    std::vector<float> x0(static_cast<size_t>(n)), eta(x0.size()), H(x0.size());
    std::vector<float> P(x0.size()), d0(x0.size()), dH(x0.size()), de(x0.size());
    for (int q = 0; q < n; ++q) {
      const float h = widths[gen() % 4];
      const int pick = q % 5;
      H[static_cast<size_t>(q)] = h;
      eta[static_cast<size_t>(q)] = etas[gen() % 5];
      x0[static_cast<size_t>(q)] = x - (pick == 0 ? 0.0f : pick == 1 ? 6.0f * h : pick == 2 ? -6.0001f * h : 9.0f * h * u(gen));
    }
    engine::fcal1::detail::pseudo_voigts(x, x0.data(), eta.data(), H.data(), n, P.data(), d0.data(), dH.data(),
                                         de.data());
    for (int q = 0; q < n; ++q) {
      const size_t k = static_cast<size_t>(q);
      float p, a, b, c;
      pf::psvoigtian(x, x0[k], eta[k], H[k], a, b, c, p);
      differ += (bits(P[k]) != bits(p)) + (bits(d0[k]) != bits(a)) + (bits(dH[k]) != bits(b)) + (bits(de[k]) != bits(c));
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- profile 7 with the axial divergence

// The value and derivatives of each point of pattern 1 as the pattern
// driver walks them: within the pattern's session (the reflections of a
// point formed together) or reflection by reflection outside it; the points
// first .. last (last 0: to the end).
std::vector<float> pattern_walk(bool session, int first = 1, int last = 0) {
  namespace dt = engine::fcal1::detail;
  namespace fc = engine::fcal1;
  namespace pf = crystlib::prof_finger;
  std::vector<float> out;
  if (session) dt::begin_pattern(1);
  pf::set_pattern_points(session ? &tp::TXV(1, 1) : nullptr, session ? tp::NPTS(1) : 0);
  const int M = tp::MaxREFLT;
  int next = 1, hg = 0, hl = 0;
  for (int i = first; i <= (last > 0 ? last : tp::NPTS(1)); ++i) {
    const int h = tp::KR(i, 1);
    if (h == M) continue;
    fc::IR1(1) = h % M;
    fc::IR2(1) = (h / M) % M;
    if (fc::IR1(1) == 0 || fc::IR2(1) == 0) continue;
    for (; next <= fc::IR2(1); ++next) fc::calcul(next, 1, hg, hl);
    fc::summat(i, 1, tp::TXV(i, 1));
    out.push_back(tp::YC(i, 1));
    for (int j = 1; j <= tp::MAXS; ++j) out.push_back(tp::DERIV(j));
  }
  if (session) dt::end_pattern(1);
  pf::set_pattern_points(nullptr, 0);
  return out;
}

// The sum at every point of a pattern of profile-7 reflections with the
// axial divergence, taken within the pattern's session (the reflections of
// a point formed together, their chains swept together), is the sum
// reflection by reflection outside it, to the bit: the value of the point
// and its derivative by each refined parameter (scale, cell, U, W, the
// mixing, zero, S_L, D_L and the first low-angle coefficient). Reflections
// overlap (two of them at every angle where two indices give one
// h^2+k^2+l^2) with a wide window; rows: large and small axial lengths,
// lengths below the switch (no divergence), a limit that leaves the
// reflections above it symmetric, the low-angle correction on. The first
// low-angle coefficient is refined, or (rows marked "no low-angle
// coefficient") the correction is exactly 1 and the reflections go with the
// symmetric ones' walk; the zero moved after the points' ranges of
// reflections were made (as a cycle moves it: reflections of a point's range
// then lie outside their windows there); S_L and D_L not refined (their
// derivatives then not formed; Y and the size term refined in their place);
// a larger cell with a wide window, where a point's window holds more
// reflections than are pending at once (they are swept in several lots, the
// lot of a point ending within a run of reflections).
TEST_F(CycleSteps, AxialDivergenceSumsTakenTogetherAreTheSumsReflectionByReflection) {
  namespace dt = engine::fcal1::detail;
  namespace fc = engine::fcal1;
  namespace pf = crystlib::prof_finger;
  namespace ct = cycle_test;
  struct row {
    const char* label;
    float s_l, d_l, rlim, p14, zero;
    bool low_angle_refined;
    bool lengths_refined = true;
    // The cell, the window (in widths) and the largest h^2+k^2+l^2 of the
    // reflections.
    float a = 10.0f, wdt = 40.0f;
    int q_max = 36;
  };
  const row rows[] = {
      {"S_L = D_L = 0.0264", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.0f, true},
      {"S_L 0.001, D_L 0.002", 0.001f, 0.002f, 180.0f, 0.0f, 0.0f, true},
      {"S_L + D_L below the switch", 3.0e-6f, 3.0e-6f, 180.0f, 0.0f, 0.0f, true},
      {"divergence below 40 degrees only", 0.02f, 0.015f, 40.0f, 0.0f, 0.0f, true},
      {"with the low-angle correction", 0.0264f, 0.01f, 180.0f, 0.05f, 0.0f, true},
      {"no low-angle coefficient", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.0f, false},
      {"no low-angle coefficient, zero moved after the ranges", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.35f, false},
      {"no low-angle coefficient, S_L 0.001, D_L 0.002, zero moved", 0.001f, 0.002f, 180.0f, 0.0f, -0.2f, false},
      {"no low-angle coefficient, divergence below 40 degrees only", 0.02f, 0.015f, 40.0f, 0.0f, 0.1f, false},
      {"S_L and D_L not refined", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.0f, true, false},
      {"S_L and D_L not refined, no low-angle coefficient", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.2f, false, false},
      // More reflections within a point's window than the pending ones
      // hold: the point's reflections are swept in several lots.
      {"more reflections at a point than are pending at once", 0.0264f, 0.0264f, 180.0f, 0.0f, 0.0f, false, true,
       14.0f, 400.0f, 72}};
  pf::init_prof_val();
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    ct::pattern_data d;
    for (int h = 0; h * h <= r.q_max; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l) {
          const int q = h * h + k * k + l * l;
          if (q >= 5 && q <= r.q_max)
            d.refl.push_back({h, k, l, 6 + (h + k + l) % 5, 900.0f + 97.0f * static_cast<float>(q % 13)});
        }
    std::sort(d.refl.begin(), d.refl.end(), [](const ct::reflection& a, const ct::reflection& b) {
      return a.h * a.h + a.k * a.k + a.l * a.l < b.h * b.h + b.k * b.k + b.l * b.l;
    });
    d.thmin = 18.0f;
    d.step = 0.02f;
    d.counts.assign(2200, 150.0f);
    ct::cw_job job;
    job.a = r.a;
    job.wdt = r.wdt;
    ct::set_model(job, d);
    tp::RLIM(1) = r.rlim;
    tp::PAR(1, 41, 1) = r.s_l;
    tp::PAR(1, 42, 1) = r.d_l;
    tp::PAR(1, 14, 1) = r.p14;
    ct::refine_phase(1, 1);
    for (int c = 6; c <= 8; ++c) ct::refine_phase(c, 2);
    ct::refine_phase(3, 3);
    ct::refine_phase(5, 4);
    ct::refine_phase(15, 5);
    ct::refine_pattern(1, 6);
    ct::refine_phase(r.lengths_refined ? 41 : 16, 7);
    ct::refine_phase(r.lengths_refined ? 42 : 34, 8);
    ct::refine_phase(r.low_angle_refined ? 14 : 4, 9);
    tp::MAXS = 9;
    ct::prepare_reflections();
    fc::assignk(1, tp::NPTS(1));
    tp::GLB(1, 1) = r.zero;
    const std::vector<float> together = pattern_walk(true), alone = pattern_walk(false);
    ASSERT_EQ(together.size(), alone.size());
    ASSERT_GT(together.size(), 1000u);
    int differ = 0, moved = 0;
    for (size_t t = 0; t < together.size(); ++t) {
      differ += bits(together[t]) != bits(alone[t]);
      // The derivatives by S_L and D_L are there where the divergence is.
      if (t % 10 == 7 && together[t] != 0.0f) ++moved;
    }
    EXPECT_EQ(differ, 0);
    if (r.lengths_refined) {
      EXPECT_EQ(moved > 0, r.s_l + r.d_l >= pf::detail::kAsymSwitch);
    }
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- symmetric profile 7, several phases

// The sum at every point of a pattern of symmetric profile-7 reflections
// taken within the pattern's session (queued, formed and swept together) is
// the sum reflection by reflection outside it, to the bit, and leaves the
// shared profile state as the full walk does: the value, every derivative,
// each phase's mixing and the position, width, phase and switches of the
// last reflection (the state is spoilt before each point). Two phases of one cell alternate reflection by
// reflection with different mixings and scales; rows: both contribute, the
// second does not (the queued reflections of a point are then not
// consecutive), a wide and a narrow window, a window wider than the
// pattern (points with more reflections than are formed together at once),
// the low-angle switch on with its coefficients zero, a pattern of weight
// zero and a job that calculates only (the session's share of a point then
// declines it, and the general one takes it).
TEST_F(CycleSteps, SymmetricSumsOfTwoPhasesTakenTogetherAreTheSumsReflectionByReflection) {
  namespace dt = engine::fcal1::detail;
  namespace fc = engine::fcal1;
  namespace pr = engine::prfx;
  namespace ct = cycle_test;
  struct row {
    const char* label;
    int contrib2;
    float wdt, rlim;
    bool come_round;  // the sessions' numbers come round after a session of another scale
    bool xi_refined = false;  // the strain mixing refined: a family past the first eight
    int jobtyp = 0;
    float weight = 1.0f;  // of the pattern
  };
  const row rows[] = {{"both phases", 1, 30.0f, 0.0f, false},
                      {"second phase not in the pattern", 0, 30.0f, 0.0f, false},
                      {"second phase not in the pattern, strain mixing refined", 0, 30.0f, 0.0f, false, true},
                      {"both phases, strain mixing refined", 1, 30.0f, 0.0f, false, true},
                      {"narrow window", 1, 4.0f, 0.0f, false},
                      {"a window wider than the pattern: more reflections at a point than a flush takes", 1, 400.0f, 0.0f, false},
                      {"low-angle switch on, coefficients zero", 1, 30.0f, 180.0f, false},
                      {"session numbers come round", 1, 30.0f, 0.0f, true},
                      {"pattern weight zero", 1, 30.0f, 0.0f, false, false, 0, 0.0f},
                      {"pattern weight zero, narrow window", 1, 4.0f, 0.0f, false, false, 0, 0.0f},
                      {"a job that calculates only", 1, 30.0f, 0.0f, false, false, 2}};
  ct::pattern_data d;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int q = h * h + k * k + l * l;
        if (q < 3 || q > 40) continue;
        // Each reflection twice, for the two phases in turn.
        for (int c = 0; c < 2; ++c)
          d.refl.push_back({h, k, l, 6 + (h + k + l + c) % 5, 700.0f + 53.0f * static_cast<float>((q + 5 * c) % 11)});
      }
  std::stable_sort(d.refl.begin(), d.refl.end(), [](const ct::reflection& a, const ct::reflection& b) {
    return a.h * a.h + a.k * a.k + a.l * a.l < b.h * b.h + b.k * b.k + b.l * b.l;
  });
  d.thmin = 15.0f;
  d.step = 0.02f;
  d.counts.assign(2600, 120.0f);
  ct::cw_job job;
  job.a = 9.0f;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    job.wdt = r.wdt;
    ct::set_model(job, d);
    tp::NPHASE = 2;
    for (int j = 1; j <= tp::MPAR; ++j) tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
    tp::PAR(2, 1, 1) = 0.6f * tp::PAR(1, 1, 1);
    tp::PAR(2, 15, 1) = 0.045f;
    tp::PAR(2, 16, 1) = 0.03f;
    tp::NPRO(2, 1) = 7;
    tp::JCONTR(2, 1) = r.contrib2;
    tp::JBT(2) = 0;
    tp::NATOM(2) = 1;
    tp::RLIM(1) = r.rlim;
    for (size_t t = 1; t < d.refl.size(); t += 2) {
      const ct::reflection& x = d.refl[t];
      tp::IREFS(static_cast<int>(t) + 1, 1) = ct::pack_code(2, 1, x.h, x.k, x.l);
    }
    ct::refine_phase(1, 1);
    for (int c = 6; c <= 8; ++c) ct::refine_phase(c, 2);
    ct::refine_phase(3, 3);
    ct::refine_phase(5, 4);
    ct::refine_phase(15, 5);
    ct::refine_pattern(1, 6);
    tp::LPAR(2, 1, 1) = 7;
    tp::APAR(2, 1, 1) = 1.0f;
    tp::LPAR(2, 15, 1) = 8;
    tp::APAR(2, 15, 1) = 1.0f;
    tp::MAXS = 8;
    if (r.xi_refined) {
      // (with a strain, whose root the derivative by the mixing takes)
      tp::ISMO(1) = 9;
      tp::PAR(1, 18, 1) = 0.004f;
      tp::PAR(1, 33, 1) = 0.3f;
      ct::refine_phase(33, 9);
      tp::MAXS = 9;
    }
    ct::prepare_reflections();
    fc::assignk(1, tp::NPTS(1));
    tp::JOBTYP(1) = r.jobtyp;
    tp::W_pat(1) = r.weight;
    auto walk = [&](bool session) {
      std::vector<float> out;
      if (session) dt::begin_pattern(1);
      const int M = tp::MaxREFLT;
      int next = 1, hg = 0, hl = 0;
      for (int i = 1; i <= tp::NPTS(1); ++i) {
        const int h = tp::KR(i, 1);
        if (h == M) continue;
        fc::IR1(1) = h % M;
        fc::IR2(1) = (h / M) % M;
        if (fc::IR1(1) == 0 || fc::IR2(1) == 0) continue;
        for (; next <= fc::IR2(1); ++next) fc::calcul(next, 1, hg, hl);
        // The state as no reflection leaves it: what the point's sum sets shows.
        fc::shape_eta(1, 1) = fc::shape_eta(2, 1) = pr::twoth0 = pr::tl1 = pr::delta = pr::s_l = pr::d_l = -7.0f;
        pr::iph = -7;
        pr::use_asym = true;
        fc::summat(i, 1, tp::TXV(i, 1));
        out.push_back(tp::YC(i, 1));
        for (int j = 1; j <= tp::MAXS; ++j) out.push_back(tp::DERIV(j));
        for (float v : {fc::shape_eta(1, 1), fc::shape_eta(2, 1), pr::twoth0, pr::tl1, pr::delta, pr::s_l, pr::d_l})
          out.push_back(v);
        out.push_back(static_cast<float>(pr::iph));
        out.push_back(pr::use_asym ? 1.0f : 0.0f);
      }
      if (session) dt::end_pattern(1);
      return out;
    };
    if (r.come_round) {
      // Session 1 with other scales, then the numbers come round to 1: none
      // of its records may be taken for the new session's.
      dt::store.session_id = 0;
      const float s1 = tp::PAR(1, 1, 1), s2 = tp::PAR(2, 1, 1);
      tp::PAR(1, 1, 1) = 1.5f * s1;
      tp::PAR(2, 1, 1) = 0.5f * s2;
      walk(true);
      tp::PAR(1, 1, 1) = s1;
      tp::PAR(2, 1, 1) = s2;
      dt::store.session_id = std::numeric_limits<unsigned>::max();
    }
    const std::vector<float> together = walk(true), alone = walk(false);
    if (r.come_round) {
      EXPECT_EQ(dt::store.session_id, 1u);
    }
    ASSERT_EQ(together.size(), alone.size());
    ASSERT_GT(together.size(), 10000u);
    int differ = 0;
    for (size_t t = 0; t < together.size(); ++t) differ += bits(together[t]) != bits(alone[t]);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace

namespace {

// A time-of-flight or energy-dispersive slot's entries added at a point
// (apply_slot, eight products at a time where the processor has AVX2) give
// every DERIV(j) the sums of the entries one by one in their order, bit for
// bit: slots shorter than eight, of a multiple of eight and with a tail, a
// parameter with several entries of different kinds, kinds of both halves of
// the sixteen and counts of kinds short of eight and sixteen, a zero factor.
TEST_F(CycleSteps, SlotEntriesAddAsTheEntriesOneByOne) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20261231);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int differ = 0, outside = 0;
  for (const int nref : {5, 27, 40}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    const dt::ring_type& rg = dt::ring;
    for (int trial = 0; trial < 40; ++trial) {
      const int slot = 1 + trial % 3;
      const int kinds = trial % 4 == 0 ? 3 : trial % 4 == 1 ? 10 : trial % 4 == 2 ? 8 : 16;
      for (int j = 1; j <= nref; ++j) tp::DERIV(j) = gen() % 3 == 0 ? 0.0f : val(gen);
      dt::slot_writer w = dt::open_slot(slot, nref);
      const int extra = static_cast<int>(gen() % 30);
      for (int e = 0; e < extra; ++e)
        w.add(1 + static_cast<int>(gen() % static_cast<unsigned>(nref)),
              static_cast<std::uint8_t>(gen() % static_cast<unsigned>(kinds)), val(gen));
      dt::close_slot(w);
      std::vector<float> f(static_cast<size_t>(kinds));
      for (float& v : f) v = gen() % 7 == 0 ? 0.0f : val(gen);
      std::vector<float> ref(static_cast<size_t>(nref) + 9, 7.0f);
      for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = val(gen);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) tp::DERIV(j) = 7.0f;
      const size_t off = static_cast<size_t>(slot) * static_cast<size_t>(rg.cap);
      for (int t = 0; t < rg.count[static_cast<size_t>(slot)]; ++t)
        ref[static_cast<size_t>(rg.idx[off + t])] += f[rg.kind[off + t]] * rg.val[off + t];
      dt::apply_slot(slot, f.data());
      for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) outside += tp::DERIV(j) != 7.0f;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
}

// A time-of-flight slot laid out by parameter adds at a point what its
// entries add one by one, bit for bit, and nothing past MAXS: random slots
// whose parameters have up to five entries of kinds in both halves of the
// sixteen (the sums' order matters), a slot reaching past the last full
// block of eight, a factor that is infinite or NaN for one kind (no other
// parameter may take it), a kind the layout does not hold (left to the
// entries), and a slot written again after its layout, or under a new
// stamp, or with MAXS changed: the layout made for the old contents must
// not serve.
TEST_F(CycleSteps, LaidOutSlotAddsAsTheEntriesOneByOne) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20261231);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct entry {
    int num;
    std::uint8_t kind;
    float value;
  };
  // Writes slot 2 with entries e (after the intensity entries of DERIV).
  auto write = [](int nref, const std::vector<entry>& e, const std::vector<float>& intensity) {
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = intensity[static_cast<size_t>(j)];
    dt::slot_writer w = dt::open_slot(2, nref);
    for (const entry& x : e) w.add(x.num, x.kind, x.value);
    dt::close_slot(w);
  };
  // What slot 2 adds to a random DERIV, laid out under stamp `made` and
  // applied under `asked`, against its entries one by one.
  int differ = 0, outside = 0;
  auto check = [&](int nref, const float* f16, unsigned made, unsigned asked, int maxs) {
    const dt::ring_type& rg = dt::ring;
    dt::lay_out_slot(2, nref, made);
    tp::MAXS = maxs;
    std::vector<float> ref(static_cast<size_t>(nref) + 9, 7.0f);
    for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = val(gen);
    for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) tp::DERIV(j) = 7.0f;
    const size_t off = 2 * static_cast<size_t>(rg.cap);
    for (int t = 0; t < rg.count[2]; ++t) ref[static_cast<size_t>(rg.idx[off + t])] += f16[rg.kind[off + t]] * rg.val[off + t];
    dt::apply_slot16_laid_out(2, asked, f16);
    tp::MAXS = nref;
    for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
    for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) outside += bits(tp::DERIV(j)) != bits(7.0f);
  };
  auto random_entries = [&](int nref, int kinds, int n) {
    std::vector<entry> e;
    for (int q = 0; q < n; ++q)
      e.push_back({1 + static_cast<int>(gen() % static_cast<unsigned>(nref)),
                   static_cast<std::uint8_t>(gen() % static_cast<unsigned>(kinds)), val(gen)});
    return e;
  };
  auto random_intensity = [&](int nref) {
    std::vector<float> d(static_cast<size_t>(nref) + 1, 0.0f);
    for (int j = 1; j <= nref; ++j) d[static_cast<size_t>(j)] = gen() % 3 == 0 ? 0.0f : val(gen);
    return d;
  };
  for (const int nref : {5, 8, 27, 40}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    for (int trial = 0; trial < 30; ++trial) {
      const int kinds = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 10 : 15;
      alignas(32) float f16[16] = {};
      for (int q = 0; q < kinds; ++q) f16[q] = gen() % 7 == 0 ? 0.0f : val(gen);
      if (trial % 5 == 4) f16[1] = trial % 10 == 4 ? std::numeric_limits<float>::infinity() : std::nanf("");
      write(nref, random_entries(nref, kinds, static_cast<int>(gen() % (5 * static_cast<unsigned>(nref)))),
            random_intensity(nref));
      const unsigned stamp = 100 + static_cast<unsigned>(trial);
      check(nref, f16, stamp, stamp, nref);
      // Written again after the layout (new entries, a new stamp).
      const std::vector<entry> again = random_entries(nref, kinds, 3 + static_cast<int>(gen() % 20));
      dt::lay_out_slot(2, nref, stamp);
      write(nref, again, random_intensity(nref));
      const dt::ring_type& rg = dt::ring;
      std::vector<float> ref(static_cast<size_t>(nref) + 1);
      for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = val(gen);
      const size_t off = 2 * static_cast<size_t>(rg.cap);
      for (int t = 0; t < rg.count[2]; ++t) ref[static_cast<size_t>(rg.idx[off + t])] += f16[rg.kind[off + t]] * rg.val[off + t];
      dt::apply_slot16_laid_out(2, stamp + 1000, f16);
      for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
      // Laid out under one stamp, asked under another; laid out for another MAXS.
      check(nref, f16, stamp, stamp + 1, nref);
      check(nref, f16, stamp, stamp, nref + 1);
    }
    // The sixteenth kind, which the layout keeps for the parameters a layer
    // does not reach: the slot is taken entry by entry.
    alignas(32) float f16[16] = {};
    for (float& v : f16) v = val(gen);
    write(nref, {{1, 15, 2.0f}, {nref, 3, 1.0f}, {1, 2, -1.0f}}, random_intensity(nref));
    check(nref, f16, 7, 7, nref);
  }
  // Sequences that come back (a layout made for an earlier slot serves a
  // later one with the same parameters and kinds): each laid out with new
  // values, against near neighbours that must not take its layout (one kind
  // changed, one parameter moved, two entries swapped, one entry fewer, a
  // kind the layout does not hold after one that it does), more sequences
  // than the layouts kept, and MAXS changed under the same sequence.
  for (const int nref : {9, 27}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    alignas(32) float f16[16] = {};
    for (float& v : f16) v = val(gen);
    std::vector<std::vector<entry>> family;
    const std::vector<entry> base = random_entries(nref, 15, 3 * nref);
    family.push_back(base);
    std::vector<entry> e = base;
    e[5].kind = static_cast<std::uint8_t>((e[5].kind + 1) % 15);
    family.push_back(e);
    e = base;
    e[7].num = e[7].num % nref + 1;
    family.push_back(e);
    e = base;
    std::swap(e[2], e[3]);
    e[2].num = e[3].num % nref + 1;
    family.push_back(e);
    e = base;
    e.pop_back();
    family.push_back(e);
    e = base;
    e[4].kind = 15;
    family.push_back(e);
    for (int q = 0; q < 10; ++q) family.push_back(random_entries(nref, 15, 2 * nref + q));
    // The intensity entries (DERIV before the slot is written): the same
    // parameters every time, new values.
    auto intensity = [&](int m, int upto) {
      std::vector<float> d(static_cast<size_t>(m) + 1, 0.0f);
      for (int j = 1; j <= upto; ++j) d[static_cast<size_t>(j)] = j % 3 == 0 ? 0.0f : val(gen);
      return d;
    };
    unsigned stamp = 5000;
    for (int round = 0; round < 3; ++round)
      for (size_t q = 0; q < family.size(); ++q) {
        std::vector<entry> x = family[(q * 7 + static_cast<size_t>(round)) % family.size()];
        for (entry& y : x) y.value = val(gen);
        write(nref, x, intensity(nref, nref));
        ++stamp;
        check(nref, f16, stamp, stamp, nref);
      }
    write(nref, base, intensity(nref, nref));
    ++stamp;
    check(nref, f16, stamp, stamp, nref);
    // One sequence for nref refined parameters, then for two fewer: its
    // last block moves back.
    std::vector<entry> x;
    for (const entry& y : base)
      if (y.num <= nref - 2) x.push_back(y);
    x.push_back({nref - 2, 3, 1.5f});
    for (const int m : {nref, nref - 2}) {
      tp::MAXS = m;
      dt::prepare_cycle_store(m);
      dt::prepare_ring(m);
      write(m, x, intensity(m, nref - 2));
      ++stamp;
      check(m, f16, stamp, stamp, m);
      // Past MAXS nothing is touched, not even by adding +0 (which would
      // turn -0 into +0).
      dt::lay_out_slot(2, m, stamp);
      for (int j = m + 1; j <= std::min(m + 8, tp::DERIV.size()); ++j) tp::DERIV(j) = -0.0f;
      dt::apply_slot16_laid_out(2, stamp, f16);
      for (int j = m + 1; j <= std::min(m + 8, tp::DERIV.size()); ++j) outside += bits(tp::DERIV(j)) != bits(-0.0f);
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
}

// A slot where a few parameters take many entries (as a cell parameter
// reached through several metric terms of each kind does): the layers past
// the first few hold one or two of them, taken as blocks of mostly pad
// lanes, or, for a parameter of some hundred entries, as columns after the
// blocks. Each case adds at a point what its entries add one by one, bit
// for bit, with fewer than eight extra entries, exactly eight, and running
// into a second and third block of eight, and with columns, kinds
// in both halves of the sixteen, a factor that is infinite or NaN for one
// kind, and intensity entries of every parameter or of few.
TEST_F(CycleSteps, SlotWithManyEntriesOfAFewParametersAddsAsTheEntriesOneByOne) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20270101);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct heavy {
    int num;      // the parameter
    int entries;  // its entries past its intensity entry
  };
  struct row {
    int nref;
    std::vector<heavy> many;
    bool every_intensity;  // an intensity entry for every parameter, else for every third
    int odd_factor;        // 0: none; 1: kind 1 infinite; 2: kind 8 NaN
  };
  const row rows[] = {
      {13, {{12, 11}, {13, 3}}, true, 0},  // one long column, one short
      {13, {{12, 8}}, true, 0},            // exactly one block of eight
      {13, {{12, 9}, {1, 17}}, false, 0},  // into a second and a third block
      {27, {{23, 3}, {25, 3}}, true, 0},   // a few single-entry layers
      {27, {{23, 20}, {24, 2}, {27, 12}}, true, 1},
      {40, {{1, 30}, {40, 6}, {20, 14}}, false, 2},
      {9, {{9, 25}}, true, 0},
      // So many entries that the layers past the first are taken as columns.
      {13, {{12, 110}}, true, 0},
      {40, {{1, 130}, {40, 9}}, false, 1},
  };
  int differ = 0, outside = 0, cases = 0;
  for (const row& r : rows) {
    const int nref = r.nref;
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    for (int trial = 0; trial < 6; ++trial, ++cases) {
      float f16[16] = {};
      for (int q = 0; q < 15; ++q) f16[q] = val(gen);
      if (r.odd_factor == 1) f16[1] = std::numeric_limits<float>::infinity();
      if (r.odd_factor == 2) f16[8] = std::nanf("");
      // The intensity entries (kind 0), then one entry of a random kind for
      // every other parameter, the heavy parameters' entries interleaved.
      for (int j = 1; j <= nref; ++j) tp::DERIV(j) = r.every_intensity || j % 3 == 1 ? val(gen) : 0.0f;
      dt::slot_writer w = dt::open_slot(2, nref);
      std::vector<int> left(static_cast<size_t>(nref) + 1, 0);
      for (const heavy& h : r.many) left[static_cast<size_t>(h.num)] = h.entries;
      for (int j = 1; j <= nref; ++j)
        if (left[static_cast<size_t>(j)] == 0 && gen() % 2 == 0)
          w.add(j, static_cast<std::uint8_t>(gen() % 15), val(gen));
      for (bool more = true; more;) {
        more = false;
        for (const heavy& h : r.many)
          if (left[static_cast<size_t>(h.num)] > 0) {
            w.add(h.num, static_cast<std::uint8_t>(gen() % 15), val(gen));
            more = --left[static_cast<size_t>(h.num)] > 0 || more;
          }
      }
      dt::close_slot(w);
      const unsigned stamp = 900 + static_cast<unsigned>(cases);
      dt::lay_out_slot(2, nref, stamp);
      const dt::ring_type& rg = dt::ring;
      std::vector<float> ref(static_cast<size_t>(nref) + 1);
      for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = trial % 2 == 0 ? 0.0f : val(gen);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) tp::DERIV(j) = -0.0f;
      const size_t off = 2 * static_cast<size_t>(rg.cap);
      for (int t = 0; t < rg.count[2]; ++t)
        ref[static_cast<size_t>(rg.idx[off + t])] += f16[rg.kind[off + t]] * rg.val[off + t];
      dt::apply_slot16_laid_out(2, stamp, f16);
      for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) outside += bits(tp::DERIV(j)) != bits(-0.0f);
    }
  }
  EXPECT_EQ(differ, 0) << "over " << cases << " slots";
  EXPECT_EQ(outside, 0);
}

// The slots of the reflections at a point, taken one after the other as the
// sums at the point take them (the sums of up to 64 parameters held in
// registers over the slots), add what their entries add one by one in the
// slots' order, bit for bit, and nothing past MAXS: for every count of
// refined parameters around the eights (a last chunk full or partial, the
// most held in registers and one more), slots laid out and slots whose
// layout does not serve (another stamp: taken entry by entry between laid-
// out ones), a slot with one parameter of very many entries (its columns
// taken in DERIV between the others), factors of both halves of the
// sixteen with one infinite or NaN.
TEST_F(CycleSteps, SlotsOfAPointAddAsTheirEntriesOneByOneInOrder) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20270103);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct row {
    int nref;
    int slots;      // the reflections at the point
    int stale;      // the slot (from 1) whose layout does not serve, 0 none
    int heavy;      // the slot (from 1) with a parameter of many entries, 0 none
    int odd_factor;  // 0: none; 1: kind 2 infinite; 2: kind 9 NaN
  };
  const row rows[] = {
      {8, 3, 0, 0, 0},  {9, 4, 2, 0, 0},   {13, 6, 0, 3, 1}, {16, 5, 5, 0, 0}, {17, 5, 1, 0, 2},
      {27, 8, 4, 6, 0}, {32, 4, 0, 0, 1},  {33, 6, 3, 0, 0}, {40, 7, 0, 2, 0}, {64, 5, 2, 0, 2},
      {65, 5, 0, 0, 0}, {70, 4, 4, 1, 1},
  };
  int differ = 0, outside = 0, cases = 0;
  unsigned stamp = 7000;
  for (const row& r : rows) {
    const int nref = r.nref;
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    const dt::ring_type& rg = dt::ring;
    ASSERT_GE(rg.nslot, r.slots);
    for (int trial = 0; trial < 4; ++trial, ++cases) {
      std::vector<int> slots;
      std::vector<unsigned> stamps;
      std::vector<std::vector<float>> f(static_cast<size_t>(r.slots), std::vector<float>(16, 0.0f));
      for (int q = 0; q < r.slots; ++q) {
        const int slot = q + 1;
        std::vector<float>& fq = f[static_cast<size_t>(q)];
        for (int k = 0; k < 15; ++k) fq[static_cast<size_t>(k)] = gen() % 6 == 0 ? 0.0f : val(gen);
        if (r.odd_factor == 1 && q == 0) fq[2] = std::numeric_limits<float>::infinity();
        if (r.odd_factor == 2 && q == r.slots - 1) fq[9] = std::nanf("");
        // The intensity entries, then entries of random parameters and kinds.
        for (int j = 1; j <= nref; ++j) tp::DERIV(j) = gen() % 4 == 0 ? 0.0f : val(gen);
        dt::slot_writer w = dt::open_slot(slot, nref);
        const int extra = static_cast<int>(gen() % (2 * static_cast<unsigned>(nref)));
        for (int e = 0; e < extra; ++e)
          w.add(1 + static_cast<int>(gen() % static_cast<unsigned>(nref)), static_cast<std::uint8_t>(gen() % 15),
                val(gen));
        if (r.heavy == slot)
          for (int e = 0; e < 120; ++e) w.add(nref - 1, static_cast<std::uint8_t>(gen() % 15), val(gen));
        dt::close_slot(w);
        ++stamp;
        dt::lay_out_slot(slot, nref, stamp);
        slots.push_back(slot);
        stamps.push_back(r.stale == slot ? stamp + 1 : stamp);
      }
      // The sums at the point so far, and -0 past MAXS (adding +0 there
      // would turn it into +0).
      std::vector<float> ref(static_cast<size_t>(nref) + 1);
      for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = trial % 2 == 0 ? 0.0f : val(gen);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) tp::DERIV(j) = -0.0f;
      for (int q = 0; q < r.slots; ++q) {
        const size_t off = static_cast<size_t>(slots[static_cast<size_t>(q)]) * static_cast<size_t>(rg.cap);
        const std::vector<float>& fq = f[static_cast<size_t>(q)];
        for (int t = 0; t < rg.count[static_cast<size_t>(slots[static_cast<size_t>(q)])]; ++t)
          ref[static_cast<size_t>(rg.idx[off + t])] += fq[rg.kind[off + t]] * rg.val[off + t];
      }
      std::vector<const float*> fp;
      for (const std::vector<float>& fq : f) fp.push_back(fq.data());
      dt::apply_slots16_laid_out(slots.data(), stamps.data(), fp.data(), r.slots);
      for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
      for (int j = nref + 1; j <= std::min(nref + 8, tp::DERIV.size()); ++j) outside += bits(tp::DERIV(j)) != bits(-0.0f);
    }
  }
  EXPECT_EQ(differ, 0) << "over " << cases << " points";
  EXPECT_EQ(outside, 0);
}

// A closed slot records one more than the greatest kind of the entries it
// holds (apply_slot hands that many factors to the eight-at-a-time sums):
// entries that add refuses (a zero value, a parameter outside 1..nref, past
// the slot's room) leave it as it was, and a slot with no entry records 0.
TEST_F(CycleSteps, ClosedSlotRecordsItsGreatestKind) {
  namespace dt = engine::fcal1::detail;
  struct entry {
    int num;
    std::uint8_t kind;
    float value;
  };
  struct row {
    const char* what;
    bool intensity;  // DERIV(2) non-zero as the slot opens (an entry of kind 0)
    std::vector<entry> added;
    int kinds;
  };
  const int nref = 6;
  const std::vector<row> rows = {
      {"nothing", false, {}, 0},
      {"intensity alone", true, {}, 1},
      {"a refused zero value", false, {{3, 9, 0.0f}}, 0},
      {"refused parameters", true, {{0, 12, 1.0f}, {nref + 1, 12, 1.0f}}, 1},
      {"kinds in any order", false, {{1, 4, 1.0f}, {2, 11, -2.0f}, {1, 7, 0.5f}}, 12},
      {"the sixteenth kind", true, {{5, 15, 1.0f}, {6, 2, 1.0f}}, 16},
  };
  tp::MAXS = nref;
  dt::prepare_cycle_store(nref);
  dt::prepare_ring(nref);
  for (const row& r : rows) {
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = 0.0f;
    if (r.intensity) tp::DERIV(2) = 1.5f;
    dt::slot_writer w = dt::open_slot(2, nref);
    for (const entry& e : r.added) w.add(e.num, e.kind, e.value);
    dt::close_slot(w);
    EXPECT_EQ(dt::ring.kinds[2], r.kinds) << r.what;
  }
  // Past the slot's room an entry is refused whatever its kind.
  for (int j = 1; j <= nref; ++j) tp::DERIV(j) = 0.0f;
  dt::slot_writer w = dt::open_slot(1, nref);
  while (w.cnt < w.cap) w.add(1, 3, 1.0f);
  w.add(1, 14, 1.0f);
  dt::close_slot(w);
  EXPECT_EQ(dt::ring.kinds[1], 4);
}


// The ring's rows begin one entry a parameter long and widen as a writer
// reaches past them: every slot keeps its entries, each once and in its
// order, against lists kept apart from the ring. A slot that outgrows the
// rows several times over, one rewritten past the rows with more entries
// than it held before (its count still the old one while it is written),
// the last slot of the ring, one filled to the limit (the entry after is
// refused), and a writer of more parameters than the ring was laid out for
// (its intensity entries alone fill more than a row, up to the next slot's). After each write
// every slot holds its list and adds at a point what its list adds, bit for
// bit, and DERIV has taken each added value once.
TEST_F(CycleSteps, SlotsKeepTheirEntriesAsTheRowsWiden) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20270102);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct entry {
    int num;
    std::uint8_t kind;
    float value;
  };
  struct write_step {
    const char* what;
    int slot;  // 0: the ring's last slot
    int intensity;  // parameters 1..intensity with a non-zero derivative
    int added;      // entries added after them (-1: up to the limit and one more)
    int nref_more;  // the writer's parameters past the ring's
  };
  const write_step steps[] = {
      {"intensity alone", 2, 5, 0, 0},
      {"more parameters than the ring's", 1, 99, 2, 6},
      {"a few past the row", 3, 4, 12, 0},
      {"several times the row", 4, 9, 150, 0},
      {"the last slot", 0, 7, 30, 0},
      {"rewritten past the rows", 3, 3, 200, 0},
      {"rewritten shorter", 4, 2, 1, 0},
      {"up to the limit", 5, 9, -1, 0},
      {"another after the rows reached the limit", 6, 8, 20, 0},
  };
  for (const int nref : {9, 13, 27}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(0);  // laid out afresh for nref below
    dt::prepare_ring(nref);
    const dt::ring_type& rg = dt::ring;
    ASSERT_EQ(rg.cap, nref);
    const int last = rg.nslot;
    std::vector<std::vector<entry>> want(static_cast<size_t>(last) + 1);
    std::vector<int> written;
    for (const write_step& st : steps) {
      SCOPED_TRACE(std::string(st.what) + " nref " + std::to_string(nref));
      const int slot = st.slot == 0 ? last : st.slot;
      const int wn = nref + st.nref_more;
      const int intensity = std::min(st.intensity, wn);
      std::vector<entry>& w_list = want[static_cast<size_t>(slot)];
      w_list.clear();
      for (int j = 1; j <= tp::MAXS + st.nref_more + 8; ++j) tp::DERIV(j) = 0.0f;
      for (int j = 1; j <= intensity; ++j) {
        tp::DERIV(j) = val(gen);
        if (tp::DERIV(j) == 0.0f) tp::DERIV(j) = 1.0f;
        w_list.push_back({j, 0, tp::DERIV(j)});
      }
      std::vector<float> deriv(static_cast<size_t>(wn) + 1, 0.0f);
      for (int j = 1; j <= wn; ++j) deriv[static_cast<size_t>(j)] = tp::DERIV(j);
      dt::slot_writer w = dt::open_slot(slot, wn);
      const int added = st.added < 0 ? w.cap - intensity + 1 : st.added;
      for (int e = 0; e < added; ++e) {
        const entry x{1 + static_cast<int>(gen() % static_cast<unsigned>(wn)),
                      static_cast<std::uint8_t>(1 + gen() % 15), e % 2 == 0 ? 0.5f + static_cast<float>(e) : val(gen)};
        const bool kept = x.value != 0.0f && static_cast<int>(w_list.size()) < w.cap;
        w.add(x.num, x.kind, x.value);
        if (kept) {
          w_list.push_back(x);
          deriv[static_cast<size_t>(x.num)] += x.value;
        }
      }
      dt::close_slot(w);
      if (st.added < 0) {
        EXPECT_EQ(rg.count[static_cast<size_t>(slot)], rg.limit);
      }
      for (int j = 1; j <= wn; ++j) EXPECT_EQ(bits(tp::DERIV(j)), bits(deriv[static_cast<size_t>(j)])) << j;
      if (std::find(written.begin(), written.end(), slot) == written.end()) written.push_back(slot);
      // Every slot written so far: its entries, and what it adds at a point.
      for (const int s : written) {
        const std::vector<entry>& l = want[static_cast<size_t>(s)];
        ASSERT_EQ(rg.count[static_cast<size_t>(s)], static_cast<int>(l.size())) << "slot " << s;
        const size_t off = static_cast<size_t>(s) * static_cast<size_t>(rg.cap);
        for (size_t t = 0; t < l.size(); ++t) {
          EXPECT_EQ(rg.idx[off + t], l[t].num) << "slot " << s << " entry " << t;
          EXPECT_EQ(rg.kind[off + t], l[t].kind) << "slot " << s << " entry " << t;
          EXPECT_EQ(bits(rg.val[off + t]), bits(l[t].value)) << "slot " << s << " entry " << t;
        }
        float f[16];
        for (float& v : f) v = val(gen);
        const int np = nref + 6;
        std::vector<float> ref(static_cast<size_t>(np) + 1);
        for (int j = 1; j <= np; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = val(gen);
        for (const entry& x : l) ref[static_cast<size_t>(x.num)] += f[x.kind] * x.value;
        dt::apply_slot(s, f);
        for (int j = 1; j <= np; ++j)
          EXPECT_EQ(bits(tp::DERIV(j)), bits(ref[static_cast<size_t>(j)])) << "slot " << s << " parameter " << j;
      }
    }
    // The rows widened, and no further than the limit.
    EXPECT_GT(rg.cap, nref);
    EXPECT_LE(rg.cap, rg.limit);
  }
}

// A laid-out slot whose blocks take at most eight kinds between them picks
// its factors once for the slot; one of more kinds picks them block by
// block. Both add at a point what the entries add one by one, bit for bit:
// eight kinds with the pad among them, eight filling every lane (no pad),
// nine, kinds of the upper half of the sixteen, the intensity alone, each
// with a factor that is infinite for a kind the slot does not hold (no lane
// may take it) and once with the pad's factor not zero.
TEST_F(CycleSteps, LaidOutSlotOfFewOrManyKindsAddsAsTheEntriesOneByOne) {
  namespace dt = engine::fcal1::detail;
  std::mt19937 gen(20270102);
  std::uniform_real_distribution<float> val(-3.0f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct entry {
    int num;
    std::uint8_t kind;
  };
  struct row {
    const char* what;
    int nref;
    int intensity_lo, intensity_hi;  // the parameters with an intensity entry (kind 0)
    std::vector<entry> added;
    int absent;  // a kind the slot does not hold
  };
  auto layer = [](int lo, int hi, std::initializer_list<int> kinds) {
    std::vector<entry> e;
    const std::vector<int> k(kinds);
    for (int j = lo; j <= hi; ++j) e.push_back({j, static_cast<std::uint8_t>(k[static_cast<size_t>(j - lo) % k.size()])});
    return e;
  };
  auto join = [](std::vector<entry> a, const std::vector<entry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<row> rows = {
      {"eight kinds with the pad", 27, 5, 18,
       join(join(layer(1, 1, {2}), layer(20, 27, {1, 3, 4, 7, 8})), layer(23, 25, {2, 0, 7, 8})), 5},
      {"eight kinds in every lane", 8, 1, 8, layer(1, 8, {1, 2, 3, 4, 5, 6, 7, 1}), 9},
      {"nine kinds", 27, 5, 18, join(layer(19, 27, {1, 2, 3, 4, 5, 6, 7, 8}), layer(23, 25, {2, 7})), 12},
      {"the upper half", 16, 1, 4, join(layer(5, 16, {9, 10, 11, 12, 13, 14}), layer(9, 11, {14, 9})), 8},
      {"the intensity alone", 12, 1, 12, {}, 3},
  };
  int cases = 0;
  for (const row& r : rows) {
    const int nref = r.nref;
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    dt::prepare_ring(nref);
    for (int trial = 0; trial < 4; ++trial, ++cases) {
      alignas(32) float f16[16] = {};
      for (int q = 0; q < 15; ++q) f16[q] = val(gen);
      f16[r.absent] = std::numeric_limits<float>::infinity();
      if (trial == 3) f16[15] = val(gen);
      for (int j = 1; j <= nref; ++j) tp::DERIV(j) = j >= r.intensity_lo && j <= r.intensity_hi ? val(gen) : 0.0f;
      dt::slot_writer w = dt::open_slot(2, nref);
      for (const entry& e : r.added) w.add(e.num, e.kind, val(gen));
      dt::close_slot(w);
      const unsigned stamp = 3000 + static_cast<unsigned>(cases);
      dt::lay_out_slot(2, nref, stamp);
      const dt::ring_type& rg = dt::ring;
      std::vector<float> ref(static_cast<size_t>(nref) + 1);
      for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = trial == 0 ? 0.0f : val(gen);
      const size_t off = 2 * static_cast<size_t>(rg.cap);
      for (int t = 0; t < rg.count[2]; ++t)
        ref[static_cast<size_t>(rg.idx[off + t])] += f16[rg.kind[off + t]] * rg.val[off + t];
      dt::apply_slot16_laid_out(2, stamp, f16);
      for (int j = 1; j <= nref; ++j)
        EXPECT_EQ(bits(tp::DERIV(j)), bits(ref[static_cast<size_t>(j)])) << r.what << ", trial " << trial << ", parameter " << j;
    }
  }
}

}  // namespace

// constant-wavelength sums

namespace {

// A cubic pattern of two phases of one cell, each reflection twice (for the
// two phases in turn) at the same angle, in order of angle.
cycle_test::pattern_data twin_phase_pattern() {
  namespace ct = cycle_test;
  ct::pattern_data d;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int q = h * h + k * k + l * l;
        if (q < 5 || q > 36) continue;
        for (int c = 0; c < 2; ++c)
          d.refl.push_back({h, k, l, 6 + (h + k + l + c) % 5, 900.0f + 97.0f * static_cast<float>((q + 5 * c) % 13)});
      }
  std::stable_sort(d.refl.begin(), d.refl.end(), [](const ct::reflection& a, const ct::reflection& b) {
    return a.h * a.h + a.k * a.k + a.l * a.l < b.h * b.h + b.k * b.k + b.l * b.l;
  });
  d.thmin = 18.0f;
  d.step = 0.02f;
  d.counts.assign(2200, 150.0f);
  return d;
}

// The model of that pattern: the second phase of the first one's shape at
// 0.6 of its scale, its parameter par (0: none) at factor times the first's,
// the axial divergence on, and nine codes refined (S_L and D_L among them
// when lengths_refined), the reflections prepared and assigned to points.
void set_twin_phase_model(const cycle_test::cw_job& job, cycle_test::pattern_data& d, int par, float factor,
                          bool lengths_refined) {
  namespace fc = engine::fcal1;
  namespace ct = cycle_test;
  ct::set_model(job, d);
  tp::NPHASE = 2;
  tp::RLIM(1) = 180.0f;
  tp::PAR(1, 41, 1) = 0.0264f;
  tp::PAR(1, 42, 1) = 0.0264f;
  tp::PAR(1, 14, 1) = 0.0f;
  for (int j = 1; j <= tp::MPAR; ++j) tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
  tp::PAR(2, 1, 1) = 0.6f * tp::PAR(1, 1, 1);
  if (par != 0) tp::PAR(2, par, 1) = factor * tp::PAR(1, par, 1);
  tp::NPRO(2, 1) = 7;
  tp::JCONTR(2, 1) = 1;
  tp::JBT(2) = 0;
  tp::NATOM(2) = 1;
  for (size_t t = 1; t < d.refl.size(); t += 2) {
    const ct::reflection& x = d.refl[t];
    tp::IREFS(static_cast<int>(t) + 1, 1) = ct::pack_code(2, 1, x.h, x.k, x.l);
  }
  ct::refine_phase(1, 1);
  for (int c = 6; c <= 8; ++c) ct::refine_phase(c, 2);
  ct::refine_phase(3, 3);
  ct::refine_phase(5, 4);
  ct::refine_phase(15, 5);
  ct::refine_pattern(1, 6);
  ct::refine_phase(lengths_refined ? 41 : 16, 7);
  ct::refine_phase(lengths_refined ? 42 : 34, 8);
  tp::LPAR(2, 1, 1) = 9;
  tp::APAR(2, 1, 1) = 1.0f;
  if (lengths_refined) {
    tp::LPAR(2, 41, 1) = 7;
    tp::APAR(2, 41, 1) = 1.0f;
    tp::LPAR(2, 42, 1) = 8;
    tp::APAR(2, 42, 1) = 1.0f;
  }
  tp::MAXS = 9;
  ct::prepare_reflections();
  fc::assignk(1, tp::NPTS(1));
}

// Two phases of one cell with the axial divergence and no low-angle
// coefficient, their reflections alternating at the same angles: within the
// pattern's session a reflection takes the values of the one before it at a
// point only where its position, width, mixing and axial lengths are that
// one's to the bit. The sums taken within the session are the sums
// reflection by reflection outside it, to the bit; rows: the second phase of
// the first one's shape, or of another Gaussian width, Lorentzian width, S_L
// or D_L, with S_L and D_L refined or not.
TEST_F(CycleSteps, AxialDivergenceSumsOfTwoPhasesAtOneAngleKeepEachPhasesShape) {
  namespace dt = engine::fcal1::detail;
  namespace fc = engine::fcal1;
  namespace pf = crystlib::prof_finger;
  namespace ct = cycle_test;
  struct row {
    const char* label;
    int par;       // the second phase's parameter that differs from the first's (0: none)
    float factor;  // its value, times the first's
    bool lengths_refined;
  };
  const row rows[] = {{"the same shape", 0, 1.0f, false},
                      {"another Gaussian width", 5, 1.6f, false},
                      {"another Lorentzian width", 16, 1.8f, false},
                      {"another S_L", 41, 0.7f, false},
                      {"another D_L", 42, 0.6f, false},
                      {"the same shape, S_L and D_L refined", 0, 1.0f, true},
                      {"another D_L, S_L and D_L refined", 42, 0.6f, true}};
  pf::init_prof_val();
  ct::pattern_data d = twin_phase_pattern();
  ct::cw_job job;
  job.a = 10.0f;
  job.wdt = 40.0f;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    set_twin_phase_model(job, d, r.par, r.factor, r.lengths_refined);
    const std::vector<float> together = pattern_walk(true), alone = pattern_walk(false);
    ASSERT_EQ(together.size(), alone.size());
    ASSERT_GT(together.size(), 10000u);
    int differ = 0;
    for (size_t t = 0; t < together.size(); ++t) differ += bits(together[t]) != bits(alone[t]);
    EXPECT_EQ(differ, 0);
  }
}

// The sums of a session with the axial divergence take only values formed
// for that session's reflections: two phases of one shape at the same angles
// (each reflection the twin of the one before), the first half of the
// points walked in one session and the rest in the next with the zero moved
// between them (the values the first formed for the points past its last
// lie where the second starts). Each session's sums are the sums reflection
// by reflection at its own parameters, to the bit; rows: the second session numbered after the
// first, or both numbered 1 (the numbers come round before each), with S_L
// and D_L refined or not, and with a window narrow enough that every
// reflection's values end within a point or two of a run.
TEST_F(CycleSteps, AxialDivergenceSumsOfASessionTakeNoValuesOfTheSessionBefore) {
  namespace dt = engine::fcal1::detail;
  namespace fc = engine::fcal1;
  namespace pf = crystlib::prof_finger;
  namespace ct = cycle_test;
  struct row {
    const char* label;
    bool come_round;
    bool lengths_refined;
    float wdt;
  };
  const row rows[] = {{"sessions numbered one after the other", false, false, 40.0f},
                      {"both sessions numbered 1", true, false, 40.0f},
                      {"both numbered 1, S_L and D_L refined", true, true, 40.0f},
                      {"one after the other, S_L and D_L refined, narrow window", false, true, 3.0f}};
  pf::init_prof_val();
  ct::pattern_data d = twin_phase_pattern();
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    ct::cw_job job;
    job.a = 10.0f;
    job.wdt = r.wdt;
    set_twin_phase_model(job, d, 0, 1.0f, r.lengths_refined);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "first session" : "second session");
      tp::GLB(1, 1) = pass == 0 ? 0.0f : 0.04f;
      if (r.come_round) dt::store.session_id = std::numeric_limits<unsigned>::max();
      const int mid = tp::NPTS(1) / 2, first = pass == 0 ? 1 : mid + 1, last = pass == 0 ? mid : 0;
      const std::vector<float> together = pattern_walk(true, first, last);
      if (r.come_round) {
        EXPECT_EQ(dt::store.session_id, 1u);
      }
      const std::vector<float> alone = pattern_walk(false, first, last);
      ASSERT_EQ(together.size(), alone.size());
      ASSERT_GT(together.size(), 1000u);
      int differ = 0;
      for (size_t t = 0; t < together.size(); ++t) differ += bits(together[t]) != bits(alone[t]);
      EXPECT_EQ(differ, 0);
    }
  }
}

// ---------------------------------------------------------------- structure factor lanes

namespace sf = engine::structure_factors_mod;

// Six atoms of one phase (two runs of four lanes, the last two lanes past
// the atoms) under the identity and a two-fold screw, acentric, of an X-ray
// species and of a neutron one (its Gaussian weights zero). The atoms sit
// on multiples of 1/8, so that with whole turns added to x (100000, past
// the 8192 turns from which a phase is reduced) every phase is still exact:
// the reduced phases give the values of the unshifted atoms. Both are
// checked against a direct sum in double precision, without and with the
// position derivatives (the two sums of the lanes).
TEST(CycleStructureFactorLanes, SixAtomsAgainstADirectSum) {
  strfac_test::model_guard guard;
  strfac_test::fixture_block b;
  b.name = "six";
  b.cen = 1;
  b.ops = {{crystlib::mat3i::identity(), {0.0f, 0.0f, 0.0f}},
           {crystlib::mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}), {0.5f, 0.0f, 0.5f}}};
  b.species = {{"XR", {6.0f, 3.0f, 4.0f, 20.0f, 2.0f, 0.5f, 1.0f, 60.0f, 0.8f}, 0.2f, 0.4f},
               {"NU", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.8f}, 0.0f, 0.0f}};
  const float at[6][5] = {{0.125f, 0.25f, 0.375f, 0.5f, 1.0f},  {0.625f, 0.125f, 0.75f, 0.8f, 0.5f},
                          {0.875f, 0.5f, 0.125f, 1.2f, 1.0f},   {0.25f, 0.875f, 0.625f, 0.3f, 0.7f},
                          {0.375f, 0.625f, 0.875f, 0.9f, 1.0f}, {0.5f, 0.375f, 0.25f, 0.6f, 0.25f}};
  for (int a = 0; a < 6; ++a) {
    strfac_test::fixture_block::atom_t t;
    t.label = "A" + std::to_string(a + 1);
    t.species = a % 2 == 0 ? "XR" : "NU";
    for (int m = 0; m < 11; ++m) t.v[m] = m < 5 ? at[a][m] : 0.0f;
    b.atoms.push_back(t);
  }
  const int hs[][3] = {{1, 0, 0}, {2, 1, 3}, {3, 5, 1}, {7, 2, 4}, {1, 6, 7}, {5, 3, 2}};
  auto direct = [&](const int* h, float stl2) {
    std::complex<double> Fp = 0.0, Fm = 0.0;
    double scale = 0.0;
    for (int a = 0; a < 6; ++a) {
      float f, fpp;
      sf::species_factor(1, 1, a % 2 == 0 ? 1 : 2, stl2, f, fpp);
      const double w = std::exp(-double(at[a][3]) * stl2) * at[a][4];
      for (const auto& o : b.ops) {
        double ph = 0.0;
        for (int j = 1; j <= 3; ++j) {
          double hp = 0.0;
          for (int i = 1; i <= 3; ++i) hp += h[i - 1] * o.R(i, j);
          ph += hp * at[a][j - 1] + h[j - 1] * o.t[j - 1];
        }
        Fp += std::complex<double>(f, fpp) * w * std::polar(1.0, 2.0 * std::numbers::pi * ph);
        Fm += std::complex<double>(f, fpp) * w * std::polar(1.0, -2.0 * std::numbers::pi * ph);
      }
      scale += std::abs(std::complex<double>(f, fpp)) * w * static_cast<double>(b.ops.size());
    }
    // (the Friedel mean, as the acentric sums give it)
    return std::pair{0.5 * (std::norm(Fp) + std::norm(Fm)), scale * scale};
  };
  for (float shift : {0.0f, 100000.0f})
    for (bool refined : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "shift " << shift << " refined " << refined);
      strfac_test::load_phase(b);
      for (int a = 1; a <= 6; ++a) tp::XL(a, 1) += shift;
      if (refined) {
        int n = 0;
        for (int a = 1; a <= 6; ++a)
          for (int k = 1; k <= 3; ++k) tp::LP(a, k) = ++n, tp::A(a, k) = 1.0f;
        tp::MAXS = n;
      }
      for (const auto& h : hs) {
        const float hf[3] = {float(h[0]), float(h[1]), float(h[2])};
        const float stl2 = 0.01f * float(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        for (int p = 1; p <= tp::MAXS; ++p) tp::DERIV(p) = 0.0f;
        float f2 = -1.0f;
        sf::stfac(1, 1, 1, tp::MLTG(1), 6, 0, tp::ICET(1), hf, stl2, f2);
        const auto [want, scale] = direct(h, stl2);
        EXPECT_NEAR(f2, want, 2.0e-6 * scale) << "h " << h[0] << " " << h[1] << " " << h[2];
      }
    }
}

// A Gaussian term of zero weight adds its signed zero where its exponential
// is finite and is not formed then; where the exponential overflows the
// term is the product's NaN, as it always was. Each f against the sum
// formed term by term.
TEST(CycleStructureFactorLanes, ZeroWeightTermsOfTheSpeciesFactor) {
  strfac_test::model_guard guard;
  struct row {
    const char* label;
    float coef[9];
    float stl2;
  };
  const row rows[] = {
      {"neutron", {0, 0, 0, 0, 0, 0, 0, 0, 5.8f}, 0.3f},
      {"negative zero weights", {-0.0f, 1.0f, -0.0f, 2.0f, 0, 0, 0, 0, -0.0f}, 0.25f},
      {"mixed", {6.0f, 3.0f, 0.0f, 20.0f, 2.0f, 0.5f, 0.0f, 60.0f, 0.8f}, 0.05f},
      {"overflowing zero weight", {0.0f, -1.0e30f, 1.0f, 1.0f, 0, 0, 0, 0, 1.0f}, 1.0f},
      {"argument at the bound", {0.0f, -88.0f, 1.0f, 1.0f, 0, 0, 0, 0, 1.0f}, 1.0f},
      {"argument past the bound", {0.0f, -88.5f, 1.0f, 1.0f, 0, 0, 0, 0, 1.0f}, 1.0f},
  };
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    strfac_test::fixture_block b;
    b.species = {{"S1", {}, 0.0f, 0.0f}};
    std::copy(std::begin(r.coef), std::end(r.coef), b.species[0].coef);
    strfac_test::load_phase(b);
    float f = 0.0f, fpp = 0.0f;
    sf::species_factor(1, 1, 1, r.stl2, f, fpp);
    float want = r.coef[8];
    for (int i = 0; i < 4; ++i) want += r.coef[2 * i] * std::exp(-r.coef[2 * i + 1] * r.stl2);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(f));
    } else {
      EXPECT_EQ(bits(f), bits(want));
    }
  }
}

// ---------------------------------------------------------------- slot laid out again

// A slot laid out again from the layout it was last laid out from keeps its
// blocks and takes the new values alone: the sums at a point are still
// those of the entries one by one, bit for bit. The slot goes from layout A
// to A with other values, to B and back to A, and to A once more after
// other slots have pushed A out of the kept layouts (it is made anew).
TEST_F(CycleSteps, SlotLaidOutAgainFromItsLayoutTakesTheNewValues) {
  namespace dt = engine::fcal1::detail;
  const int nref = 27;
  tp::MAXS = nref;
  dt::prepare_cycle_store(nref);
  dt::prepare_ring(nref);
  std::mt19937 gen(20270101);
  std::uniform_real_distribution<float> val(0.5f, 3.0f);
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  struct entry {
    int num;
    std::uint8_t kind;
  };
  const std::vector<entry> A = {{3, 0}, {3, 2}, {9, 1}, {20, 4}, {27, 3}, {11, 9}, {12, 1}};
  const std::vector<entry> B = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6},
                                {8, 7}, {9, 8}, {10, 9}, {3, 1}, {26, 2}};
  alignas(32) float f16[16] = {};
  for (int q = 0; q < 10; ++q) f16[q] = val(gen) * (q % 2 == 0 ? 1.0f : -1.0f);
  unsigned stamp = 500;
  int differ = 0;
  // Writes slot `slot` with entries e (random values, none zero) and lays it
  // out; for slot 2 checks what it adds against its entries one by one.
  auto lay = [&](int slot, const std::vector<entry>& e) {
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = gen() % 3 == 0 ? 0.0f : val(gen);
    dt::slot_writer w = dt::open_slot(slot, nref);
    for (const entry& x : e) w.add(x.num, x.kind, val(gen));
    dt::close_slot(w);
    ++stamp;
    dt::lay_out_slot(slot, nref, stamp);
    if (slot != 2) return;
    const dt::ring_type& rg = dt::ring;
    std::vector<float> ref(static_cast<size_t>(nref) + 1);
    for (int j = 1; j <= nref; ++j) ref[static_cast<size_t>(j)] = tp::DERIV(j) = val(gen) - 1.5f;
    const size_t off = 2 * static_cast<size_t>(rg.cap);
    for (int t = 0; t < rg.count[2]; ++t)
      ref[static_cast<size_t>(rg.idx[off + t])] += f16[rg.kind[off + t]] * rg.val[off + t];
    dt::apply_slot16_laid_out(2, stamp, f16);
    for (int j = 1; j <= nref; ++j) differ += bits(tp::DERIV(j)) != bits(ref[static_cast<size_t>(j)]);
  };
  lay(2, A);
  lay(2, A);
  lay(2, B);
  lay(2, A);
  lay(2, A);
  // Nine other sequences in slot 3: more than the layouts kept.
  for (int q = 0; q < 9; ++q) {
    std::vector<entry> other;
    for (int t = 0; t <= q + 3; ++t)
      other.push_back({1 + (7 * t + q) % nref, static_cast<std::uint8_t>((t + q) % 10)});
    lay(3, other);
  }
  lay(2, A);
  lay(2, A);
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// A constant-wavelength ring slot written from DERIV(1..nref) takes as its
// entries exactly the non-zero derivatives in the order of the parameters
// (a NaN is one, -0 is not), each of kind 0 with its value to the bit, and
// its vectors (the model's DERSTO(s, j), the ring's dense row) hold every
// DERIV(j) as it is: counts of parameters below, at and past a block of
// four, non-zero values at every place of a block.
TEST_F(CycleSteps, SlotFromTheDerivativesTakesTheNonZeroEntriesInOrder) {
  namespace dt = engine::fcal1::detail;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, -0.0f, 1.5f, nan, -2.0e-41f, 0.0f, 7.0f, -0.0f, 3.0f};
  for (int nref : {1, 2, 3, 4, 5, 7, 8, 9, 13, 45}) {
    tp::MAXS = nref;
    dt::prepare_cycle_store(nref);
    for (int shift = 0; shift < 9; ++shift) {
      const int s = 1 + (nref + shift) % 5;
      std::vector<int> want;
      for (int j = 1; j <= nref; ++j) {
        const float v = values[(j + shift) % 9];
        tp::DERIV(j) = v;
        if (!(v == 0.0f)) want.push_back(j);
      }
      dt::store_slot(s, nref);
      const dt::ring_type& rg = dt::ring;
      const size_t off = static_cast<size_t>(s) * static_cast<size_t>(rg.cap);
      ASSERT_EQ(rg.count[static_cast<size_t>(s)], static_cast<int>(want.size())) << nref << " " << shift;
      const float* row = rg.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride);
      for (size_t t = 0; t < want.size(); ++t) {
        EXPECT_EQ(rg.idx[off + t], want[t]) << nref << " " << shift << " entry " << t;
        EXPECT_EQ(rg.kind[off + t], 0) << nref << " " << shift << " entry " << t;
        EXPECT_EQ(bits(rg.val[off + t]), bits(tp::DERIV(want[t]))) << nref << " " << shift << " entry " << t;
      }
      for (int j = 1; j <= nref; ++j) {
        EXPECT_EQ(bits(tp::DERSTO(s, j)), bits(tp::DERIV(j))) << nref << " " << shift << " parameter " << j;
        EXPECT_EQ(bits(row[j]), bits(tp::DERIV(j))) << nref << " " << shift << " parameter " << j;
      }
      EXPECT_EQ(rg.lo[static_cast<size_t>(s)], want.empty() ? 1 : want.front());
      EXPECT_EQ(rg.hi[static_cast<size_t>(s)], want.empty() ? 0 : want.back());
    }
  }
}

}  // namespace
