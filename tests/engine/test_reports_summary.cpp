// The analysis of a refined pattern: the statistics of its points and
// reflections on a small two-phase pattern worked out by hand (fractions,
// overlaps weighted by the phases' fractions, the second wavelength, an
// excluded region, a reflection without neighbours), the region sums, the
// repeatable counting-noise simulation, the corrections of the standard
// deviations, the refined-parameter records and the advice rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fout_analysis.h"
#include "engine/fout_cycle.h"
#include "engine/freflect_code.h"
#include "engine/frfact.h"
#include "engine/zv_init.h"
#include "test_reports_support.h"
#include "test_run_control_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace ra = engine::refinement_analysis;
namespace rm = engine::reflections_mod;
namespace rc = run_control_test;
using reports_test::lines_of;

struct refl {
  int phase, wave;
  float P, H;
};

// Pattern 1 from 10 to 29.9 degrees in steps of 0.1; phase 1 has three
// times the integrated intensity of phase 2.
const refl reflections[] = {
    {1, 1, 12.0f, 0.2f},   // alone
    {1, 1, 15.0f, 0.2f},   // overlaps the next two
    {1, 1, 15.06f, 0.2f},  //
    {1, 2, 15.03f, 0.2f},  // second wavelength: never counted nor a neighbour
    {2, 1, 15.15f, 0.1f},  //
    {2, 1, 20.0f, 0.3f},   // in the excluded region 19.5 .. 20.5
    {2, 1, 25.0f, 0.15f},  // its point lists no reflection
};

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tp::arrays_allocated || tp::N_PATT_allocated < 1) {
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    }
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("reports_summary_") + info->name());
    tp::N_PATT = 1;
    tp::NPHASE = 2;
    tp::AFFpat(1) = 1;
    tp::IXUNIT(1) = 0;
    tp::LAMDA(1, 1) = tp::LAMDA(2, 1) = 1.54056f;
    tp::ICONSTEP(1) = 1;
    tp::THMIN(1) = 10.0f;
    tp::STEP(1) = 0.1f;
    tp::NPTS(1) = 200;
    tp::WDT(1) = 2.0f;
    tp::NEXCRG(1) = 1;
    tp::ALOW(1, 1) = 19.5f;
    tp::AHIGH(1, 1) = 20.5f;
    for (int i = 1; i <= 200; ++i) {
      tp::TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      tp::Y(i, 1) = 0.0f;
      tp::VAR(i, 1) = 0.0f;
      tp::YC(i, 1) = 0.0f;
      tp::KR(i, 1) = 0;
    }
    const int M = tp::MaxREFLT;
    for (int i = 18; i <= 24; ++i) tp::KR(i, 1) = rm::kr_pack(1, 1, M);
    for (int i = 48; i <= 55; ++i) tp::KR(i, 1) = rm::kr_pack(2, 5, M);
    for (int j = 1; j <= 2; ++j) {
      tp::IRF(j, 1) = 0;
      tp::JCONTR(j, 1) = 1;
      tp::SUPPRESS(j) = false;
      tp::MLTG(j) = 4;
      tp::VOLUM(1, j, 1) = 100.0f;
    }
    tp::Num_refl(1, 1) = 4;
    tp::Num_refl(2, 1) = 3;
    int i = 0;
    for (const refl& r : reflections) {
      ++i;
      tp::IREFS(i, 1) = rm::irefs_pack(r.phase, r.wave, 1, 0, i);
      tp::REFS(i, 1, 1) = r.H;
      tp::REFS(i, 2, 1) = r.P;
      tp::REFS(i, 4, 1) = 1.54056f / (2.0f * std::sin(r.P * 3.14159265f / 360.0f));
    }
    engine::fcal1::BKDER(1) = 0;
    columns_ = {{0, 20.0f, 6.0f}, {0, 4.0f, 8.0f}, {0, 3.0f, 5.0f}, {0, 3.0e4f, 1.0e4f}};
  }
  void TearDown() override {
    crystlib::units::close_all();
    engine::tessival_init::init_val();
    engine::fcal1::BKDER(1) = 0;
    engine::rfactors_mod::rfac(1) = {};
    dir_.reset();
  }
  ra::phase_columns columns() {
    ra::phase_columns c;
    c.X4 = columns_[0];
    c.RB = columns_[1];
    c.RF = columns_[2];
    c.SI = columns_[3];
    return c;
  }
  std::vector<std::vector<float>> columns_;
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(Summary, FractionsAndEffectiveNumbersOfTheReflections) {
  auto c = columns();
  const auto st = ra::point_and_reflection_statistics(1, 2, c);
  EXPECT_FLOAT_EQ(c.SI[1], 0.75f);
  EXPECT_FLOAT_EQ(c.SI[2], 0.25f);
  EXPECT_FLOAT_EQ(st.RBw, 0.75f * 4.0f + 0.25f * 8.0f);
  EXPECT_FLOAT_EQ(st.RFw, 0.75f * 3.0f + 0.25f * 5.0f);
  // Counted: 1, 2, 3, 5, 7. Windows of the overlapping group, levels 1, 1/2,
  // 1/4: reflection 2 sees 3 and 5, 3 and nothing; reflection 3 sees 2 and
  // 5, 2 and 5, nothing; reflection 5 sees 3, nothing, nothing.
  EXPECT_EQ(st.Nind, 5);
  EXPECT_EQ(st.counted, 5);
  const float e1 = 0.75f + 0.75f / 1.75f + 0.75f / 1.75f + 0.25f + 0.25f;
  const float e2 = 0.75f + 0.75f / 1.5f + 0.75f / 1.75f + 0.25f + 0.25f;
  const float e3 = 0.75f * 3.0f + 0.25f + 0.25f;
  EXPECT_NEAR(st.Eff[0], e1, 1e-5);
  EXPECT_NEAR(st.Eff[1], e2, 1e-5);
  EXPECT_NEAR(st.Eff[2], e3, 1e-5);
  EXPECT_EQ(st.Nref[1], 3);
  EXPECT_EQ(st.Nref[2], 2);
  // Within its own phase reflection 2 and 3 share the windows of levels 1 and 1/2.
  EXPECT_NEAR(st.Enref[1][0], 0.75f + 0.5f + 0.5f, 1e-5);
  EXPECT_NEAR(st.Enref[1][1], 0.75f + 0.5f + 0.5f, 1e-5);
  EXPECT_NEAR(st.Enref[1][2], 2.25f, 1e-5);
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(st.Enref[2][static_cast<size_t>(l)], 0.5f, 1e-5);
  // Of equal widths the first stays the sharpest.
  EXPECT_FLOAT_EQ(st.Hmin[1], 0.2f);
  EXPECT_FLOAT_EQ(st.Psharp[1], 12.0f);
  EXPECT_FLOAT_EQ(st.Hmin[2], 0.1f);
  EXPECT_FLOAT_EQ(st.Psharp[2], 15.15f);
  EXPECT_EQ(st.ifirst, 1);
  EXPECT_EQ(st.ilast, 7);
  EXPECT_NEAR(st.Havg, 0.17f, 1e-6);
  EXPECT_NEAR(st.ratio_step, 1.7f, 1e-5);
}

TEST_F(Summary, ExcludedRegionWidenedByThePeakRangeWithDum3) {
  // The region now ends at 19.7: reflection 6 at 20.0 lies outside it, unless
  // the region is widened by Wdt x H = 0.6.
  tp::AHIGH(1, 1) = 19.7f;
  struct excl_case {
    int dum, nind;
  } cases[] = {{0, 6}, {3, 5}};
  for (const auto& e : cases) {
    SCOPED_TRACE(e.dum);
    tp::IDUM = e.dum;
    auto c = columns();
    EXPECT_EQ(ra::point_and_reflection_statistics(1, 2, c).Nind, e.nind);
  }
}

TEST_F(Summary, PhaseWithIntegratedIntensitiesIsNotAnalysed) {
  tp::IRF(2, 1) = 4;
  auto c = columns();
  const auto st = ra::point_and_reflection_statistics(1, 2, c);
  EXPECT_FLOAT_EQ(c.SI[1], 1.0f);
  EXPECT_FLOAT_EQ(c.SI[2], 1.0e4f);  // keeps its sum
  EXPECT_FLOAT_EQ(st.RBw, 4.0f);
}

TEST_F(Summary, RegionSumsOverThePointsThatEnterTheFit) {
  for (int i = 1; i <= 200; ++i) {
    tp::Y(i, 1) = 100.0f;
    tp::VAR(i, 1) = 0.0f;  // no counting noise: g = 1, mean 100
    tp::YC(i, 1) = 90.0f;
  }
  tp::KR(10, 1) = tp::MaxREFLT;  // excluded from the fit
  struct region_case {
    int background_points;
    float S[4];
  } cases[] = {
      // Points 96 .. 106 lie in the excluded region.
      {1, {490.0f, 450.0f, 440.0f, 500.0f}},
      // Only the points with reflections: 18 .. 24 and 48 .. 55.
      {0, {100.0f, 50.0f, 0.0f, 0.0f}},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.background_points);
    engine::fcal1::BKDER(1) = e.background_points;
    auto c = columns();
    const auto st = ra::point_and_reflection_statistics(1, 2, c);
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(st.S[r], e.S[r]) << r;
    EXPECT_FLOAT_EQ(st.Stot, e.S[0] + e.S[1] + e.S[2] + e.S[3]);
  }
}

TEST_F(Summary, CountingSimulationRepeatsAndSkipsUnusablePoints) {
  engine::fcal1::BKDER(1) = 1;
  engine::rfactors_mod::rfac(1).all.SumYobs = 2.0e4f;
  engine::rfactors_mod::rfac(1).all.SumYnet = 1.0e4f;
  for (int i = 1; i <= 200; ++i) {
    tp::Y(i, 1) = 100.0f;
    tp::VAR(i, 1) = 100.0f;
  }
  auto c = columns();
  const auto a = ra::point_and_reflection_statistics(1, 2, c);
  c = columns();
  const auto b = ra::point_and_reflection_statistics(1, 2, c);
  // Poisson counts of mean 100 deviate by about 8 per point.
  EXPECT_GT(a.Sdev, 189.0f * 5.0f);
  EXPECT_LT(a.Sdev, 189.0f * 11.0f);
  EXPECT_FLOAT_EQ(a.Sdev, b.Sdev);
  EXPECT_FLOAT_EQ(a.ExpRp, 100.0f * a.Sdev / 2.0e4f);
  EXPECT_FLOAT_EQ(a.ExpcRp, 2.0f * a.ExpRp);
  // Negative observations take g = 1 and their own value as the count.
  for (int i = 1; i <= 200; ++i) {
    tp::Y(i, 1) = -5.0f;
    tp::VAR(i, 1) = 25.0f;
  }
  c = columns();
  EXPECT_FLOAT_EQ(ra::point_and_reflection_statistics(1, 2, c).Sdev, 0.0f);
}

// The standard-deviation block and the refined-parameter records: phase 2
// does not contribute (no lines in its tables, three zeros in the modified
// formula), and a phase number of 10 or more takes two columns.
TEST_F(Summary, StandardDeviationBlockAndRecords) {
  tp::JCONTR(2, 1) = 0;
  tp::JCIL = 1;
  tp::CHI2(1) = 2.0f;
  tp::scor(1) = 1.25f;
  tp::R_patt(1) = 8.0f;
  tp::cR_patt(1) = 12.0f;
  auto& rf = engine::rfactors_mod::rfac(1);
  rf.all.SumYobs = 1.0e4f;
  rf.all.SumYnet = 5.0e3f;
  rf.bragg.Residual = 40.0f;
  rf.bragg.N = 30;
  // One intensity parameter through phase 1 (an atom) and one global.
  tp::NATOM(1) = 1;
  tp::LP(1, 1) = 1;
  tp::LGLB(1, 1) = 2;
  crystlib::units::open_unit(engine::cycle_report::summary_unit, "a.sum", "replace");
  crystlib::units::open_unit(engine::cycle_report::rpa_unit, "a.rpa", "replace");
  auto c = columns();
  EXPECT_EQ(ra::summarize(1, 2, 2, c), 0);
  crystlib::units::close_all();
  const auto s = lines_of("a.sum");
  auto find = [&](const std::string& head) {
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i].rfind(head, 0) == 0) return i;
    ADD_FAILURE() << head;
    return s.size() - 1;
  };
  // Enref of phase 1: 1.75, 1.75, 2.25 less one intensity parameter;
  // X4 = 20 over those degrees of freedom.
  const size_t d = find("    Phase:  1 Degrees of freedom");
  EXPECT_EQ(s[d], "    Phase:  1 Degrees of freedom for p=1, 1/2, 1/4:     1.00    1.00    1.25");
  EXPECT_EQ(s[d + 1], "              Chi2 based on integrated intensities:    20.00   20.00   16.00");
  // M = trunc(40 + 1 - 30) = 11 over Eff(p) - 1.
  EXPECT_EQ(s[d + 2], "              Calculated with Scott'S FORMULA     :    10.94   10.33    7.29");
  EXPECT_EQ(s[find(" -> SCOR = ")], " -> SCOR =   1.2500 {Correl.residuals}");
  const size_t m = find("    SCOR(p=1,1/2,1/4) = ");
  EXPECT_EQ(s[m], "    SCOR(p=1,1/2,1/4) =   3.1623  3.1623  2.8284");
  EXPECT_EQ(s[m + 1], "    SCOR(p=1,1/2,1/4) =   0.0000  0.0000  0.0000");
  EXPECT_EQ(s[m + 2], "    SCOR(expected Si) =   2.3383  2.2730  1.9086");
  // One listed phase in the tables.
  const size_t t = find("     Phase  2Theta/TOF");
  EXPECT_EQ(s[t + 1], "");
  EXPECT_EQ(s[t + 2].substr(0, 8), "       1");
  EXPECT_EQ(s[t + 3], "");
  const std::vector<std::string> rpa = lines_of("a.rpa");
  ASSERT_EQ(rpa.size(), 7u);
  EXPECT_EQ(rpa[0].substr(0, 5), "EXRP ");
  EXPECT_EQ(rpa[1], "REFL     5    2.11    2.18    2.75");
  EXPECT_EQ(rpa[2], "REFP     1    0    1");
  EXPECT_EQ(rpa[3], "SOLV     2.11    2.18    2.75");
  EXPECT_EQ(rpa[4], "SCOR     1.2500");
  EXPECT_EQ(rpa[5], "SCOR1      3.16    3.16    2.83");
  EXPECT_EQ(rpa[6], "SCOR2      0.00    0.00    0.00");
}

// A listed phase none of whose reflections is counted (here all of the
// second wavelength) has a line of zeros in the sharpest-reflection table.
TEST_F(Summary, SharpestReflectionOfAPhaseWithoutCountedReflections) {
  for (int i : {5, 6, 7}) tp::IREFS(i, 1) = rm::irefs_pack(2, 2, 1, 0, i);
  crystlib::units::open_unit(engine::cycle_report::summary_unit, "a.sum", "replace");
  auto c = columns();
  ra::summarize(1, 2, 0, c);
  crystlib::units::close_all();
  const auto s = lines_of("a.sum");
  size_t t = 0;
  while (t < s.size() && s[t] != "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)") ++t;
  ASSERT_LT(t + 3, s.size());
  // Q = 4 pi sin 6 / 1.54056, DQ = 0.1096622 x 0.2 cos 6 / 1.54056, Delta = 2 pi^2 4 / (Q^2 100).
  EXPECT_EQ(s[t + 2], "       1      12.00   0.2000   0.8526  0.01416  1.08607  1.661");
  EXPECT_EQ(s[t + 3], "       2       0.00   0.0000   0.0000  0.00000  0.00000  0.000");
}

TEST_F(Summary, NothingOnTheRefinedParameterFileWithoutRpa) {
  tp::JCIL = 0;
  crystlib::units::open_unit(engine::cycle_report::summary_unit, "a.sum", "replace");
  crystlib::units::open_unit(engine::cycle_report::rpa_unit, "a.rpa", "replace");
  auto c = columns();
  ra::summarize(1, 2, 0, c);
  crystlib::units::close_all();
  EXPECT_TRUE(lines_of("a.rpa").empty());
  EXPECT_FALSE(lines_of("a.sum").empty());
}

TEST_F(Summary, AdviceRules) {
  struct advice_case {
    const char* what;
    int nw;
    bool pref;
    float chi2, rbw, eclectic;
    int job;
    std::vector<std::string> lines;
  } cases[] = {
      {"very good", 0, false, 2.0f, 4.0f, 9.0f, 0, {" => Your refinement seems to be very good!"}},
      {"rather good", 0, false, 4.0f, 4.0f, 9.0f, 0, {" => Your refinement seems to be rather good!"}},
      {"chi2 exactly 3", 0, false, 3.0f, 4.0f, 9.0f, 0, {" => Your refinement could still be improved!"}},
      {"too high, try the peak shape",
       0,
       false,
       12.0f,
       6.0f,
       9.0f,
       0,
       {" => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
        "  the residuals are dominated by systematic errors in profile.", "  Try to improve the peak shape model!"}},
      {"both too high",
       0,
       false,
       12.0f,
       8.0f,
       9.0f,
       0,
       {" => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH", "  the model should be improved  "}},
      {"high R-Bragg, low chi2",
       0,
       false,
       2.0f,
       10.0f,
       9.0f,
       0,
       {" => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
        "    a bad structural model and/or a rather poor statistic"}},
      {"high R-Bragg",
       0,
       false,
       5.0f,
       15.0f,
       9.0f,
       0,
       {" => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!"}},
      {"one warning keeps the rather-good verdict, not the very-good one",
       0,
       true,
       2.0f,
       4.0f,
       9.0f,
       1,
       {" => WARNING!:", "  Are you really dealing with a preferred orientation problem?"}},
      {"preferred orientation of a neutron pattern",
       0,
       true,
       4.0f,
       4.0f,
       9.0f,
       1,
       {" => WARNING!:", "  Are you really dealing with a preferred orientation problem?",
        " => Your refinement seems to be rather good!"}},
      {"low chi2 and low ratio",
       0,
       false,
       0.5f,
       4.0f,
       3.0f,
       0,
       {" => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
        "  of the data are not correct and/or you are using an excessive", "  number of parameters", " => WARNING!:",
        "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
        "  your intensity-dependent parameters could be rather inaccurate !", ""}},
      {"a correlation of distinct kind", 4, false, 2.0f, 4.0f, 9.0f, 0,
       {" => Please, check carefully what are you doing!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    crystlib::units::open_unit(engine::cycle_report::summary_unit, "adv.sum", "replace");
    ra::write_advice(c.nw, c.pref, c.chi2, c.rbw, c.eclectic, c.job);
    crystlib::units::close_unit(engine::cycle_report::summary_unit);
    EXPECT_EQ(lines_of("adv.sum"), c.lines);
  }
}

}  // namespace
