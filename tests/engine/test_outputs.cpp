// The end-of-run outputs: the profile file of a refined simulated pattern
// (golden file, and read back against the model), the choice between
// rewriting the control file and writing the ".new" file, the sequential
// summary over a series of runs, the weight fractions against the
// Hill-Howard relation, the background and difference files, and the
// observed integrated intensities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fwrite_out.h"
#include "engine/zv_pcr.h"
#include "test_cycle_model.h"
#include "test_prf_support.h"

namespace {

using namespace cycle_test;
namespace rc = run_control_test;
namespace fx = engine::fexpu;
namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace rp = engine::read_pcr_mod;
namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(TEST_DATA_DIR) / "engine" / "outputs"; }

using prf_test::prf_file;
using prf_test::read_prf;

// A scratch directory with the listing and the summary open, and the
// simulated silicon job in the model.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_arrays();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("outputs_") + info->name());
    crystlib::units::open_unit(7, "job.out", "replace");
    crystlib::units::open_unit(8, "job.sum", "replace");
    io::FILENAM = "job";
    io::FILEDAT(1) = "si_cuka1";
    io::L_CYCLIC = 0;
    io::reset_openfile();
  }
  void TearDown() override {
    restore_model();
    io::L_CYCLIC = 0;
    io::FILENAM.clear();
    io::FILEDAT.fill("");
    dir_.reset();
  }
  // The silicon pattern up to 60 degrees refined for its scale and
  // background; every output flag off.
  static void refined_silicon() {
    const cw_job truth;
    pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
    size_t keep = 0;
    while (keep < d.counts.size() && d.thmin + d.step * static_cast<float>(keep) <= 60.0f) ++keep;
    d.counts.resize(keep);
    cw_job start = truth;
    start.scale = 2.1e-3f;
    set_model(start, d);
    tp::TITLE = "Simulated silicon, Cu K-alpha1";
    refine_phase(1, 1);
    refine_pattern(13, 2);
    name(1, "Scale_ph1_pat1");
    name(2, "Bck_0_pat1");
    tp::MAXS = 2;
    tp::MCYCLE = 3;
    prepare_reflections();
    lk::outptr = [](int icyc, int mode) {
      apply_shifts(icyc, mode);
      for (int k = 1; k <= tp::MAXS; ++k) tp::VALX(k) = k == 1 ? tp::PAR(1, 1, 1) : tp::GLB(13, 1);
    };
    int ier = 0;
    {
      rc::console_capture con;
      fc::iter(ier, tp::MAXS);
    }
    ASSERT_EQ(ier, 0);
    tp::NXT = 0;
    tp::JCIL = 0;
    tp::MAT = 0;
    tp::PL_PRF(1) = 0;
    tp::IPC(1) = 0;
    tp::JVIEW(1) = 0;
    tp::JBT(1) = 2;  // no scene file
    tp::ATZ(1) = 8 * 28.0855f;
    tp::VOLUM(1, 1, 1) = truth.a * truth.a * truth.a;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

// ---------------------------------------------------------------- profile file

// The profile file of the refined pattern matches its golden copy, and read
// back it gives the model: observed and calculated profiles (background
// included), their difference, and the reflection ticks of the phase.
TEST_F(Outputs, ProfileFileOfARefinedPatternReadsBackAsTheModel) {
  refined_silicon();
  tp::PL_PRF(1) = 1;
  std::vector<float> y_before, yc_before, bg;
  for (int i = 1; i <= tp::NPTS(1); ++i) {
    y_before.push_back(tp::Y(i, 1));
    yc_before.push_back(tp::YC(i, 1));
    bg.push_back(fc::backa(i, 1));
  }
  {
    rc::console_capture con;
    fx::exput(16);
  }
  ASSERT_TRUE(fs::exists("job.prf"));
  const std::string got = rc::read_file("job.prf");
  if (const char* out = std::getenv("OUTPUTS_GOLDEN_DIR")) rc::write_file(fs::path(out) / "si_refined.prf", got);
  EXPECT_EQ(got, rc::read_file(golden_dir() / "si_refined.prf"));

  const prf_file f = read_prf("job.prf");
  EXPECT_EQ(crystlib::rtrim(f.title), "Simulated silicon, Cu K-alpha1");
  EXPECT_EQ(f.title.size(), 80u);
  ASSERT_EQ(f.npts, tp::NPTS(1));
  EXPECT_FLOAT_EQ(f.thmin, tp::THMIN(1));
  EXPECT_NEAR(f.step, tp::STEP(1), 1e-6);
  ASSERT_EQ(f.nref.size(), 1u);
  EXPECT_EQ(f.nref[0], tp::Num_refl(1, 1));
  EXPECT_EQ(f.nvk[0], 0);
  // A largest intensity between 10000 and 100000 keeps one decimal.
  const float tol = 0.051f;
  for (int i = 1; i <= f.npts; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    EXPECT_NEAR(f.yobs[k], y_before[k], tol) << i;
    EXPECT_NEAR(f.ycal[k], yc_before[k] + bg[k], tol) << i;
    EXPECT_NEAR(f.yobs[k] - f.ycal[k], y_before[k] - yc_before[k] - bg[k], 2 * tol) << i;
  }
  ASSERT_EQ(f.codes.size(), static_cast<size_t>(tp::Num_refl(1, 1)));
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    const size_t k = static_cast<size_t>(r - 1);
    EXPECT_EQ(f.codes[k], tp::IREFS(r, 1));
    EXPECT_EQ(engine::reflections_mod::irefs_phase(f.codes[k]), 1);
    EXPECT_NEAR(f.pos[k], tp::REFS(r, 2, 1), 0.0005f);
    EXPECT_EQ(f.ivk[k], 0);
  }
  // The model keeps its observed counts; the calculated profile now holds
  // the background.
  for (int i = 1; i <= tp::NPTS(1); ++i) EXPECT_EQ(tp::Y(i, 1), y_before[static_cast<size_t>(i - 1)]);
}

// Layout rules of the compact file: decimals chosen by the largest
// intensity, the counts of more than 8 phases on two lines, a title that
// begins with "COMM", excluded regions, nine points on two lines.
TEST_F(Outputs, ProfileFileLayoutRules) {
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;
  tp::NPTS(1) = 9;
  for (int i = 1; i <= 9; ++i) {
    tp::Y(i, 1) = 10.0f * static_cast<float>(i);
    tp::YC(i, 1) = 5.0f;
  }
  struct row {
    float ymax;
    const char* first_value;
  };
  tp::NPHASE = 1;
  tp::JCONTR(1, 1) = 1;
  for (const row& c : {row{99.99f, "10.0000 "}, row{100.0f, " 10.000 "}, row{99999.0f, "   10.0 "},
                       row{100000.0f, "    10. "}}) {
    fx::text_file f("x.prf");
    fx::write_prf(f, 1, 0, 0, 0.0f, c.ymax);
    EXPECT_EQ(f.lines().at(5).substr(0, 8), c.first_value) << c.ymax;
  }
  tp::TITLE = "COMM a comment title";
  tp::NPHASE = 10;
  for (int i = 1; i <= 10; ++i) {
    tp::JCONTR(i, 1) = 1;
    tp::Num_refl(i, 1) = 0;
    tp::NVK(i) = 0;
  }
  tp::Num_refl(10, 1) = 0;
  tp::NEXCRG(1) = 2;
  tp::ALOW(1, 1) = 10.0f;
  tp::AHIGH(1, 1) = 12.5f;
  tp::ALOW(2, 1) = 80.0f;
  tp::AHIGH(2, 1) = 90.0f;
  fx::text_file f("x.prf");
  fx::write_prf(f, 1, 0, 0, 0.0f, 95.0f);
  const auto& L = f.lines();
  EXPECT_EQ(L[0], std::string(" a comment title") + std::string(60, ' '));
  std::string zeros;
  for (int k = 0; k < 16; ++k) zeros += "    0";
  EXPECT_EQ(L[4], zeros);
  EXPECT_EQ(L[5], zeros.substr(0, 20));
  // Nine points: eight on a line, then one; the closing blank of a record
  // is not written.
  EXPECT_EQ(L[6].size(), 63u);
  EXPECT_EQ(L[7], "90.0000");
  EXPECT_EQ(L[12], "       2");
  EXPECT_EQ(L[13], "   10.00   12.50");
  EXPECT_EQ(L[14], "   80.00   90.00");
  EXPECT_EQ(L.size(), 16u);
  tp::NPHASE = 1;
  tp::NEXCRG(1) = 0;
  tp::TITLE.clear();
}

// Counts of a million and more (10^6 to 10^7 counts a point, and beyond)
// in the compact layout: every field keeps its seven columns and the
// plotters' F7.0 read gives the value back, to the unit below ten million
// and to five digits above (F7.0 had filled them with asterisks).
TEST_F(Outputs, ProfileFileCountsBeyondTheFieldReadBackByThePlotters) {
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;
  tp::NPHASE = 1;
  tp::JCONTR(1, 1) = 1;
  tp::Num_refl(1, 1) = 0;
  tp::NVK(1) = 0;
  tp::NEXCRG(1) = 0;
  const struct {
    float y, yc;
  } points[] = {
      {282.0f, 290.4f},          {999999.0f, 1000000.4f}, {1234567.0f, 1234566.6f},
      {9999999.0f, -1500000.0f}, {12345678.0f, 1.0e7f},   {3.25e7f, 4.0e9f},
      {5.0e5f, 0.0f},            {7654321.0f, 7654321.0f}, {2.0e6f, 2.5e6f},
  };
  const int np = static_cast<int>(std::size(points));
  tp::NPTS(1) = np;
  for (int i = 1; i <= np; ++i) {
    tp::Y(i, 1) = points[i - 1].y;
    tp::YC(i, 1) = points[i - 1].yc;
  }
  fx::text_file f("x.prf");
  fx::write_prf(f, 1, 0, 0, 0.0f, 4.0e9f);
  const auto& L = f.lines();
  ASSERT_GE(L.size(), 10u);
  // Two blocks of two records each (eight values, then one).
  for (const size_t first : {size_t{5}, size_t{7}}) {
    SCOPED_TRACE(first);
    EXPECT_EQ(L[first].find('*'), std::string::npos) << L[first];
    EXPECT_EQ(L[first].size(), 63u) << L[first];
    for (size_t c = 7; c < L[first].size(); c += 8) EXPECT_EQ(L[first][c], ' ') << L[first];
    EXPECT_EQ(L[first + 1].size(), 7u) << L[first + 1];
  }
  auto read_block = [&](size_t first) {
    std::vector<float> v(static_cast<size_t>(np));
    std::vector<ff::in_item> a(v.begin(), v.begin() + 8), b(v.begin() + 8, v.end());
    EXPECT_EQ(ff::read(L[first], "(8(F7.0,1X))", std::span<const ff::in_item>(a)).iostat, 0) << L[first];
    EXPECT_EQ(ff::read(L[first + 1], "(8(F7.0,1X))", std::span<const ff::in_item>(b)).iostat, 0) << L[first + 1];
    return v;
  };
  const std::vector<float> yobs = read_block(5), ycal = read_block(7);
  auto tolerance = [](float v) { return std::fabs(v) < 1.0e7f ? 0.5f : 5.0e-5f * std::fabs(v); };
  for (int i = 1; i <= np; ++i) {
    const auto& p = points[i - 1];
    EXPECT_NEAR(yobs[static_cast<size_t>(i - 1)], p.y, tolerance(p.y)) << i;
    EXPECT_NEAR(ycal[static_cast<size_t>(i - 1)], p.yc, tolerance(p.yc)) << i;
  }
  tp::NPTS(1) = 0;
}

// The background file of a constant-step pattern (Ppl 2) read back as the
// background of a later run (Nba 1): a pattern of counts keeps whole counts,
// a pattern of normalised intensities (largest below 100) its decimals, as
// does the difference file (Ppl 3). Whole numbers made the background of
// intensities below 1 a few steps of 0 and 1.
TEST_F(Outputs, BackgroundFileReadsBackAsTheBackgroundOfTheNextRun) {
  refined_silicon();
  tp::ICONSTEP(1) = 1;
  const struct {
    float scale;
    bool integers;
    float tolerance;  // of a value read back, relative to the largest one
  } cases[] = {{1.0f, true, 0.5f / 100.0f}, {1.0e-3f, false, 5.0e-4f}, {2.0e-5f, false, 5.0e-4f}};
  const int np = tp::NPTS(1);
  std::vector<float> y0(static_cast<size_t>(np)), yc0(y0.size());
  std::vector<float> glb0;
  for (int i = 1; i <= np; ++i) y0[static_cast<size_t>(i - 1)] = tp::Y(i, 1), yc0[static_cast<size_t>(i - 1)] = tp::YC(i, 1);
  for (int k = 13; k <= 24; ++k) glb0.push_back(tp::GLB(k, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    for (int i = 1; i <= np; ++i) {
      tp::Y(i, 1) = c.scale * y0[static_cast<size_t>(i - 1)];
      tp::YC(i, 1) = c.scale * yc0[static_cast<size_t>(i - 1)];
    }
    for (int k = 13; k <= 24; ++k) tp::GLB(k, 1) = c.scale * glb0[static_cast<size_t>(k - 13)];
    for (const int kind : {2, 3}) {
      SCOPED_TRACE(kind);
      std::vector<float> written(static_cast<size_t>(np));
      float largest = 0.0f;
      for (int i = 1; i <= np; ++i) {
        const float bg = fc::backa(i, 1);
        written[static_cast<size_t>(i - 1)] = kind == 2 ? bg : tp::Y(i, 1) - tp::YC(i, 1) - bg;
        largest = std::max(largest, std::fabs(written[static_cast<size_t>(i - 1)]));
      }
      ASSERT_GT(largest, 0.0f);
      fx::write_bac_file(1, kind, 0.0f);
      const std::vector<std::string> lines = rc::read_lines("job.bac");
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1].find('.') == std::string::npos, c.integers) << lines[1];
      for (size_t l = 1; l < lines.size(); ++l) EXPECT_EQ(lines[l].find('*'), std::string::npos) << lines[l];
      // The engine's reader of the background file.
      const int nb = tp::NBCKGD(1), sb = tp::ISBAC(1);
      tp::NBCKGD(1) = 1;
      tp::ISBAC(1) = 1;
      engine::write_out_mod::bkg_from_file(1) = true;
      engine::write_out_mod::initial_background();
      engine::write_out_mod::bkg_from_file(1) = false;
      tp::NBCKGD(1) = nb;
      tp::ISBAC(1) = sb;
      for (int i = 1; i <= np; ++i)
        EXPECT_NEAR(tp::BK(i, 1), written[static_cast<size_t>(i - 1)], c.tolerance * largest) << i;
    }
    // The difference pattern as a data file (Ppl 4): its intensities and
    // deviations to the same share of the largest.
    fx::write_bac_file(1, 4, 0.0f);
    const std::vector<std::string> lines = rc::read_lines("job.bac");
    ASSERT_EQ(lines.size(), static_cast<size_t>(np) + 6u);
    float ymax = 0.0f;
    for (int i = 1; i <= np; ++i) ymax = std::max(ymax, std::fabs(tp::Y(i, 1) - tp::YC(i, 1)));
    for (int i = 1; i <= np; ++i) {
      float x = 0, d = 0, sd = 0;
      ASSERT_TRUE(ff::read(lines[static_cast<size_t>(i) + 5], "*", {x, d, sd})) << lines[static_cast<size_t>(i) + 5];
      EXPECT_NEAR(d, tp::Y(i, 1) - tp::YC(i, 1), c.tolerance * ymax) << i;
      EXPECT_NEAR(sd, std::sqrt(tp::VAR(i, 1)), c.tolerance * ymax + 5e-6f) << i;
    }
  }
}

// ---------------------------------------------------------------- control file

// The end-of-run rewrite: the control file replaced in place, the ".new"
// file with the warnings, or nothing, by the chi-square and the job.
TEST_F(Outputs, ControlFileReplacedOrNew) {
  struct run_case {
    const char* what;
    int pcr;
    float chi2_ratio;
    std::function<void()> set;
    const char* expect;  // "replaced", "new" or "none"
  };
  const std::vector<run_case> cases = {
      {"below 1.2 times the first", 1, 1.19f, [] {}, "replaced"},
      {"exactly 1.2 times", 1, 1.2f, [] {}, "new"},
      {"1.3 times", 1, 1.3f, [] {}, "new"},
      {"1.3 times in a sequential series", 1, 1.3f, [] { io::L_CYCLIC = 1; }, "replaced"},
      {"1.3 times, a simulated pattern", 1, 1.3f, [] { tp::JOBTYP(1) = 2; }, "replaced"},
      {"Pcr 2 always writes the new file", 2, 0.5f, [] {}, "new"},
      {"Pcr 0 writes nothing", 0, 0.5f, [] {}, "none"},
  };
  const std::string original = rc::read_file(fs::path(TEST_DATA_DIR) / "engine" / "pcr" / "xray_cw_single.pcr");
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    io::L_CYCLIC = 0;
    rc::write_file("job.pcr", original);
    fs::remove("job.new");
    ASSERT_EQ(crystlib::units::open_unit(1, "job.pcr", "old", "asis", "read"), 0);
    rp::read_pcr();
    ASSERT_EQ(crystlib::string_utilities::iErr_fmt, 0);
    // Only the control file is asked for.
    tp::NPTS(1) = 0;
    for (int i = 1; i <= tp::NPHASE; ++i) {
      tp::JBT(i) = 2;
      tp::JVIEW(i) = 0;
      tp::JDIST(i) = 0;
      tp::ISYM(i) = 0;
      tp::Num_refl(i, 1) = 0;
    }
    tp::IOT(1) = tp::IPL(1) = tp::IPC(1) = tp::PL_PRF(1) = tp::JLKH(1) = tp::JFOU(1) = tp::IANALY(1) = 0;
    tp::ANM(1) = 0;
    tp::JCIL = 0;
    tp::IDUM = 0;
    tp::MAT = 0;
    tp::NXT = c.pcr;
    c.set();
    tp::T_CHI2_ini = 3.0f;
    tp::T_CHI2 = c.chi2_ratio * 3.0f;
    std::string console;
    {
      rc::console_capture con;
      fx::exput(16);
      console = con.text();
    }
    EXPECT_FALSE(crystlib::units::is_connected(1));
    const std::string now = rc::read_file("job.pcr");
    const std::string expect = c.expect;
    EXPECT_EQ(now != original, expect == "replaced");
    EXPECT_EQ(fs::exists("job.new"), expect == "new");
    EXPECT_EQ(console.find("W A R N I N G") != std::string::npos, expect == "new" && c.pcr == 1) << console;
    tp::JOBTYP(1) = 0;
  }
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// ---------------------------------------------------------------- sequential summary

// Three runs of a series leave three blocks, the earlier ones untouched; a
// deviation above twice the value shows 0 and 1.
TEST_F(Outputs, SequentialSummaryHoldsEveryRunOfTheSeries) {
  tp::N_PATT = 1;
  tp::NPHASE = 1;
  tp::MAXS = 3;
  tp::NAMPAR(1) = "Scale_ph1_pat1";
  tp::NAMPAR(2) = "Zero_pat1";
  tp::NAMPAR(3) = "Bck_0_pat1";
  fx::rfactor_tables t;
  std::vector<float> w{100.0f}, sw{0.0f};
  std::vector<bool> def{true};
  std::vector<std::string> first_block;
  for (int run = 0; run < 3; ++run) {
    tp::ICYCLE_C = run;
    tp::TSAMP(1) = 10.0f + static_cast<float>(run);
    tp::NUMOR(1) = 100 + run;
    tp::T_CHI2 = 1.5f + static_cast<float>(run);
    tp::VALX(1) = 0.002f;
    tp::SVALX(1) = 0.0001f;
    tp::VALX(2) = 0.01f;
    tp::SVALX(2) = run == 0 ? 0.03f : 0.02f;  // above twice the value, then exactly twice
    tp::VALX(3) = 250.0f + static_cast<float>(run);
    tp::SVALX(3) = 1.0f;
    io::FILEDAT(1) = "si_run" + std::to_string(run);
    fx::append_seq(t, w, sw, def);
    if (run == 0) first_block = rc::read_lines("job.seq");
  }
  const std::vector<std::string> lines = rc::read_lines("job.seq");
  ASSERT_EQ(lines.size(), 3 * first_block.size());
  for (size_t k = 0; k < first_block.size(); ++k) EXPECT_EQ(lines[k], first_block[k]);
  const size_t nb = first_block.size();
  for (int run = 0; run < 3; ++run) {
    const size_t at = static_cast<size_t>(run) * nb;
    // The control-file code names the block; PARVAL counts the patterns
    // before their temperature and run-number pairs.
    EXPECT_EQ(lines[at], "NEW_REFINEMENT       job");
    EXPECT_EQ(lines[at + 1], "NUMPAR     3");
    EXPECT_EQ(lines[at + 4].substr(0, 14), "PARVAL     1  ");
    EXPECT_NE(lines[at + 4].find("   " + std::to_string(100 + run)), std::string::npos);
  }
  // Names right-adjusted in 20 characters: the number and the name are
  // separate fields of every parameter line.
  EXPECT_EQ(lines[nb - 3].substr(0, 26), "     1      Scale_ph1_pat1");
  for (size_t k = nb - 3; k < nb; ++k) {
    std::istringstream w(lines[k]);
    std::string num, name, v, sd, extra;
    EXPECT_TRUE(w >> num >> name >> v >> sd) << lines[k];
    EXPECT_FALSE(w >> extra) << lines[k];
    EXPECT_EQ(num, std::to_string(k - (nb - 3) + 1));
  }
  // 0.01 +- 0.03 is shown as 0 +- 1; 0.01 +- 0.02 is kept.
  EXPECT_NE(lines[nb - 2].find("0.0000000"), std::string::npos) << lines[nb - 2];
  EXPECT_NE(lines[nb - 2].find("1.0000000"), std::string::npos) << lines[nb - 2];
  EXPECT_NE(lines[2 * nb - 2].find("0.99999998E-02"), std::string::npos) << lines[2 * nb - 2];
  EXPECT_NE(lines[2 * nb - 2].find("0.20000000E-01"), std::string::npos) << lines[2 * nb - 2];
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// ---------------------------------------------------------------- weight fractions

// Two phases against the Hill-Howard relation W_p = S_p Z_p V_p / sum
// computed by hand, with the deviations propagated from those of the scales
// and volumes (independent) through the Jacobian of the fractions taken by
// central differences: the two deviations of a pair are equal, as the
// fractions sum to 100. A phase of zero scale has no weight and an undefined
// fraction, and leaves the other phase at 100 % with no deviation.
TEST_F(Outputs, WeightFractionsFollowHillHoward) {
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;
  tp::NPHASE = 2;
  struct phase {
    float S, Z, V, varV, varS, brind;
  };
  const phase ph[2] = {{2.0e-3f, 224.68f, 160.2f, 0.04f, 1.0e-10f, 1.0f},
                       {5.0e-4f, 130.78f, 30.3f, 0.01f, 4.0e-10f, 0.0f}};
  for (int i = 1; i <= 2; ++i) {
    const phase& p = ph[i - 1];
    tp::JBT(i) = 0;
    tp::JCONTR(i, 1) = 1;
    tp::PAR(i, 1, 1) = p.S;
    tp::ATZ(i) = p.Z;
    tp::VOLUM(1, i, 1) = p.V;
    tp::VOLUM(2, i, 1) = p.varV;
    tp::VOLUM(3, i, 1) = p.varS;
    tp::BRINL(i, 1) = p.brind;
  }
  std::vector<float> w, sw;
  std::vector<bool> def;
  fx::weight_fractions(1, 16, w, sw, def);
  // The fractions of scales and volumes q = (S1, V1, S2, V2); a Brindley
  // factor of 0 is taken as 1.
  auto fractions = [&](const double q[4], double W[2]) {
    const double x0 = q[0] * ph[0].Z * q[1], x1 = q[2] * ph[1].Z * q[3];
    W[0] = 100.0 * x0 / (x0 + x1);
    W[1] = 100.0 * x1 / (x0 + x1);
  };
  const double q0[4] = {ph[0].S, ph[0].V, ph[1].S, ph[1].V};
  const double var[4] = {ph[0].varS, ph[0].varV, ph[1].varS, ph[1].varV};
  double W[2], var_w[2] = {0, 0};
  fractions(q0, W);
  for (int j = 0; j < 4; ++j) {
    double qp[4], qm[4], Wp[2], Wm[2];
    std::copy(q0, q0 + 4, qp);
    std::copy(q0, q0 + 4, qm);
    const double h = 1e-6 * q0[j];
    qp[j] += h;
    qm[j] -= h;
    fractions(qp, Wp);
    fractions(qm, Wm);
    for (int i = 0; i < 2; ++i) var_w[i] += std::pow((Wp[i] - Wm[i]) / (2 * h), 2) * var[j];
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(def[static_cast<size_t>(i)]);
    EXPECT_NEAR(w[static_cast<size_t>(i)], W[i], 1e-4 * W[i]);
    EXPECT_NEAR(sw[static_cast<size_t>(i)], std::sqrt(var_w[i]), 1e-3 * std::sqrt(var_w[i])) << i;
  }
  EXPECT_FLOAT_EQ(tp::BRINL(2, 1), 1.0f);

  // A phase without scale: no weight, its fraction undefined, never NaN.
  tp::PAR(2, 1, 1) = 0.0f;
  fx::weight_fractions(1, 16, w, sw, def);
  EXPECT_TRUE(def[0]);
  EXPECT_FALSE(def[1]);
  EXPECT_FLOAT_EQ(w[0], 100.0f);
  EXPECT_NEAR(sw[0], 0.0f, 1e-4f);
  EXPECT_EQ(w[1], 0.0f);
  fx::rfactor_tables t;
  fx::rfactor_block(1, t, w, sw, def);
  crystlib::units::close_unit(7);
  const std::string out = rc::read_file("job.out");
  EXPECT_NE(out.find("Fract(%):   undef(undef)"), std::string::npos) << out;
  EXPECT_NE(out.find("Fract(%):  100.00("), std::string::npos) << out;
  EXPECT_EQ(out.find("NaN"), std::string::npos) << out;
  tp::NPHASE = 1;
}

// ---------------------------------------------------------------- background and difference files

// The three kinds of file of a pattern, with constant and variable steps:
// the zero-corrected range, the background rounded to integers, the
// difference without and with the background, and the sigma of the point.
TEST_F(Outputs, BackgroundAndDifferenceFiles) {
  tp::N_PATT = 2;
  tp::allocate_arrays();  // the work arrays of two patterns
  tp::AFFpat(2) = 1;
  io::FILEDAT(2) = "data2";
  const int n = 2, np = 3;
  tp::NPTS(n) = np;
  tp::THMIN(n) = 10.0f;
  tp::STEP(n) = 0.5f;
  tp::THMAX(n) = 11.0f;
  tp::TSAMP(n) = 295.0f;
  tp::NBCKGD(n) = 0;
  tp::ISBAC(n) = 0;
  for (int i = 1; i <= np; ++i) {
    tp::TXV(i, n) = 10.0f + 0.5f * static_cast<float>(i - 1);
    tp::Y(i, n) = 100.0f + static_cast<float>(i);
    tp::YC(i, n) = 40.0f;
    tp::VAR(i, n) = 16.0f;
    tp::BK(i, n) = 20.4f + static_cast<float>(i);
  }
  std::vector<float> b;
  for (int i = 1; i <= np; ++i) b.push_back(fc::backa(i, n));
  const float zero = 0.1f;
  struct kind_case {
    int kind;
    bool constant;
    std::function<void(const std::vector<std::string>&)> check;
  };
  const std::string name = "job_2.bac";
  const std::vector<kind_case> cases = {
      {2, true,
       [&](const std::vector<std::string>& L) {
         EXPECT_EQ(L[0].substr(0, 48), "        9.900000        0.500000       10.900000");
         EXPECT_EQ(L[0].substr(48), "  Background of: data2");
         EXPECT_EQ(L[1].substr(0, 8), crystlib::fortran_format::write("(i8)", {crystlib::nint(b[0])}));
       }},
      {2, false,
       [&](const std::vector<std::string>& L) {
         EXPECT_EQ(L[0], "!  Background of: data2");
         EXPECT_EQ(L[2], crystlib::fortran_format::write("(2f14.4)", {10.5f - zero, b[1]}));
       }},
      {3, true,
       [&](const std::vector<std::string>& L) {
         EXPECT_EQ(L[0].substr(48), "  Difference of: job");
         EXPECT_EQ(L[1].substr(8, 8), crystlib::fortran_format::write("(i8)", {crystlib::nint(102.0f - 40.0f - b[1])}));
       }},
      {3, false,
       [&](const std::vector<std::string>& L) {
         EXPECT_EQ(L[0], "!  Difference pattern for : job");
         EXPECT_EQ(L[3], crystlib::fortran_format::write("(2f14.4)", {11.0f - zero, 103.0f - 40.0f - b[2]}));
       }},
      {4, true,
       [&](const std::vector<std::string>& L) {
         ASSERT_EQ(L.size(), 9u);
         EXPECT_EQ(L[0], "XYDATA");
         EXPECT_EQ(L[1], "Zero-corrected difference pattern + background of:job");
         EXPECT_EQ(L[2], "INTER   1.0  1.0  0      0.5000");
         EXPECT_EQ(L[3], "TEMP      295.0000");
         EXPECT_EQ(L[5], std::string(45, '-'));
         EXPECT_EQ(L[6], "           9.9000         61.00          4.00");
       }},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.constant);
    tp::ICONSTEP(n) = c.constant ? 1 : 0;
    fx::write_bac_file(n, c.kind, zero);
    c.check(rc::read_lines(name));
  }
  // Multi-pattern names carry the pattern number in full.
  tp::N_PATT = 12;
  EXPECT_EQ(fx::run_file(".bac", 12), "job_12.bac");
  EXPECT_EQ(fx::run_file(".hkl", 10, 11), "job11_10.hkl");
  tp::N_PATT = 1;
  EXPECT_EQ(fx::run_file(".prf", 1), "job.prf");
}

// Counts that fill the eight columns of the files of constant step (ten
// million, minus a million) or lie beyond a 32-bit integer, and intensities
// beyond F14.4 in the files of variable step, keep a blank before them and
// read back word for word (in I8 they ran into the count before, wrapped
// round or were asterisks).
TEST_F(Outputs, BackgroundAndDifferenceFilesOfLargeCounts) {
  const int n = 1;
  const std::vector<float> bk = {12345678.0f, 3.0e9f, 5.0f, 99999999.0f, 250.0f};
  const std::vector<float> diff = {-1234567.0f, 7.0f, 16000000.0f, -5.0e9f, 1234.0f};
  const int np = static_cast<int>(bk.size());
  tp::NPTS(n) = np;
  tp::THMIN(n) = 10.0f;
  tp::STEP(n) = 0.5f;
  tp::THMAX(n) = 12.0f;
  tp::NBCKGD(n) = 0;
  tp::ISBAC(n) = 0;
  for (int i = 1; i <= np; ++i) {
    tp::TXV(i, n) = 10.0f + 0.5f * static_cast<float>(i - 1);
    tp::BK(i, n) = bk[static_cast<size_t>(i - 1)];
    tp::YC(i, n) = 0.0f;
    tp::VAR(i, n) = 16.0f;
  }
  std::vector<float> b;
  for (int i = 1; i <= np; ++i) b.push_back(fc::backa(i, n));
  for (int i = 1; i <= np; ++i) tp::Y(i, n) = b[static_cast<size_t>(i - 1)] + diff[static_cast<size_t>(i - 1)];
  const struct {
    int kind;
    bool constant;
  } cases[] = {{2, true}, {3, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.constant);
    tp::ICONSTEP(n) = c.constant ? 1 : 0;
    fx::write_bac_file(n, c.kind, 0.0f);
    const std::vector<std::string> L = rc::read_lines("job.bac");
    std::vector<std::string> w;
    for (size_t l = 1; l < L.size(); ++l) {
      std::istringstream in(L[l]);
      for (std::string t; in >> t;) w.push_back(t);
    }
    ASSERT_EQ(w.size(), static_cast<size_t>(c.constant ? np : 2 * np)) << rc::read_file("job.bac");
    for (int i = 1; i <= np; ++i) {
      const float v = c.kind == 2 ? b[static_cast<size_t>(i - 1)]
                                  : tp::Y(i, n) - tp::YC(i, n) - b[static_cast<size_t>(i - 1)];
      const std::string& t = w[static_cast<size_t>(c.constant ? i - 1 : 2 * i - 1)];
      if (c.constant)
        EXPECT_EQ(std::stoll(t), std::llround(v)) << t;
      else
        EXPECT_EQ(std::stod(t), std::stod(crystlib::fortran_format::write("(f24.4)", {v}))) << t;
    }
  }
}

// ---------------------------------------------------------------- observed intensities

// The observed counts are shared in the ratio of the calculated
// contributions: a perfect fit gives Iobs = Icalc and a Bragg R-factor near
// 0; twice the Bragg counts give twice the intensities; the observed counts
// of an excluded region stay in the model as they were and its reflections
// are left out.
TEST_F(Outputs, ObservedIntensitiesSharedOnTheCalculatedProfile) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  auto sections = [] {
    fx::rfactor_tables t;
    rc::console_capture con;
    fx::phase_sections(1, t);
    return t;
  };
  struct scenario {
    const char* what;
    float bragg_factor;
  };
  for (const scenario& s : {scenario{"perfect fit", 1.0f}, scenario{"twice the Bragg counts", 2.0f}}) {
    SCOPED_TRACE(s.what);
    for (int i = 1; i <= tp::NPTS(1); ++i) {
      const float b = fc::backa(i, 1);
      tp::Y(i, 1) = b + s.bragg_factor * (tp::YC(i, 1) - b);
    }
    const fx::rfactor_tables t = sections();
    // The points of the pattern made once give every window the sums its
    // own points give, to the bit.
    const fx::pattern_points pts(1);
    for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
      float x, wl, wr;
      if (!fx::reflection_in_range(r, 1, 1, x, wl, wr)) continue;
      fx::reflection_values v, vp;
      fx::integrate_reflection(r, 1, 1, x, wl, wr, v);
      EXPECT_NEAR(v.Iobs, s.bragg_factor * v.Icalc, 2e-3 * v.Iobs) << r;
      EXPECT_GT(v.sigI, 0.0f);
      fx::integrate_reflection(r, 1, 1, x, wl, wr, vp, &pts);
      EXPECT_EQ(vp.Icalc, v.Icalc) << r;
      EXPECT_EQ(vp.Iobs, v.Iobs) << r;
      EXPECT_EQ(vp.sigI, v.sigI) << r;
      EXPECT_EQ(vp.rel, v.rel) << r;
    }
    if (s.bragg_factor == 1.0f) EXPECT_LT(t.rb(1, 1), 0.1f);
    else EXPECT_NEAR(t.rb(1, 1), 50.0f, 0.1f);
  }
  // An excluded region around the 111 reflection: its points hold zeros.
  tp::NEXCRG(1) = 1;
  tp::ALOW(1, 1) = 27.5f;
  tp::AHIGH(1, 1) = 29.5f;
  std::vector<float> y;
  for (int i = 1; i <= tp::NPTS(1); ++i) {
    if (tp::TXV(i, 1) >= 27.5f && tp::TXV(i, 1) <= 29.5f) {
      tp::Y(i, 1) = 0.0f;
      tp::KR(i, 1) = tp::MaxREFLT;
    }
    y.push_back(tp::Y(i, 1));
  }
  float x, wl, wr;
  EXPECT_FALSE(fx::reflection_in_range(1, 1, 1, x, wl, wr));
  tp::IPC(1) = 1;
  sections();
  for (int i = 1; i <= tp::NPTS(1); ++i) EXPECT_EQ(tp::Y(i, 1), y[static_cast<size_t>(i - 1)]);
  crystlib::units::close_unit(7);
  const std::string out = rc::read_file("job.out");
  EXPECT_EQ(out.find("   1      1   1   1"), std::string::npos) << "the excluded 111 is not listed";
  EXPECT_NE(out.find("\n    1   1      0   2   2"), std::string::npos) << out;
  tp::NEXCRG(1) = 0;
}

// The window sums Ic and Io of reflection r at x on pattern 1 point by point:
// every counted point of the whole pattern within the window
// ((X - x)^2 / H^2 at most WDT^2), one at a time, in order.
void window_sums_point_by_point(int r, float x, const fx::pattern_points& pts, double& Ic, double& Io) {
  const float H = tp::REFS(r, 1, 1), rc = tp::REFS(r, 3, 1) * tp::CORR(r, 1);
  const float wdt2 = tp::WDT(1) * tp::WDT(1);
  Ic = Io = 0.0;
  for (int j = 1; j <= tp::NPTS(1); ++j) {
    const int kr = tp::KR(j, 1);
    const float dj = tp::TXV(j, 1) - x;
    if (kr == 0 || kr == tp::MaxREFLT || (dj / H) * (dj / H) > wdt2) continue;
    float cj = 0.0f;
    fc::prof_contrib_cw_points(&j, 1, r, 1, &cj);
    const fx::window_point& w = pts.records()[static_cast<size_t>(j - 1)];
    const float om = (cj / rc) * w.dx;
    Ic += om;
    Io += om * w.yob / w.D;
  }
}

// integrate_reflection of every reflection of pattern 1 in range, with its
// range searched widen times as wide: its Icalc and Iobs those of
// window_sums_point_by_point, to the bit.
void expect_window_sums_point_by_point(const fx::pattern_points& pts, float widen) {
  int checked = 0;
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    float x, wl, wr;
    if (!fx::reflection_in_range(r, 1, 1, x, wl, wr)) continue;
    fx::reflection_values v;
    fx::integrate_reflection(r, 1, 1, x, widen * wl, widen * wr, v, &pts);
    double Ic, Io;
    window_sums_point_by_point(r, x, pts, Ic, Io);
    EXPECT_EQ(v.Icalc, std::max(static_cast<float>(Ic), 1.0e-8f) * v.K) << r;
    if (static_cast<float>(Io) > 1.0e-8f) {
      EXPECT_EQ(v.Iobs, static_cast<float>(Io) * v.K) << r;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The window sums of a reflection take, in the points' order, every point
// of the pattern that is counted (KR neither 0 nor the excluded mark) and
// lies within the window ((X - x)^2 / H^2 at most WDT^2): the same sums, to
// the bit, as those points taken one at a time, with points left out singly,
// in runs that cross the window's edges and everywhere but a few.
TEST_F(Outputs, WindowSumsTakeTheCountedPointsOfTheWindow) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  const int np = tp::NPTS(1);
  const std::vector<int> kr0(&tp::KR(1, 1), &tp::KR(1, 1) + np);
  struct mask_case {
    const char* what;
    std::function<int(int, int)> kr;  // KR of point i (its own kr given)
  };
  const int M = tp::MaxREFLT;
  const mask_case cases[] = {
      {"every point counted", [](int, int kr) { return kr; }},
      {"every third point uncounted", [](int i, int kr) { return i % 3 == 0 ? 0 : kr; }},
      {"runs of 13 excluded in every 29", [M](int i, int kr) { return i % 29 < 13 ? M : kr; }},
      {"only every seventh point counted", [](int i, int kr) { return i % 7 == 2 ? kr : 0; }},
  };
  for (const mask_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= np; ++i) tp::KR(i, 1) = c.kr(i, kr0[static_cast<size_t>(i - 1)]);
    const fx::pattern_points pts(1);
    expect_window_sums_point_by_point(pts, 1.0f);
  }
  for (int i = 1; i <= np; ++i) tp::KR(i, 1) = kr0[static_cast<size_t>(i - 1)];
}

// Where every point of a window is counted its points are one run, found by
// the window test at its two ends: with the range searched far wider than
// the window, and windows narrow enough to hold a few points or none, the
// sums are still those of the window's points taken one at a time, to the
// bit. A pattern whose angles fall somewhere has its windows' points tested
// one by one, with the same sums.
TEST_F(Outputs, WindowSumsOfACountedRunStopAtTheWindowsEdges) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  const int np = tp::NPTS(1);
  const float wdt0 = tp::WDT(1);
  const float x_mid = tp::TXV(np / 2, 1), x_next = tp::TXV(np / 2 + 1, 1);
  struct run_case {
    const char* what;
    float wdt;     // the pattern's Wdt
    float widen;   // the range searched, in windows
    bool falling;  // two angles of the pattern swapped
  };
  const run_case cases[] = {
      {"the pattern's own windows", wdt0, 1.0f, false},
      {"a range three windows wide", wdt0, 3.0f, false},
      {"windows of a few points in a range forty times as wide", 0.7f, 40.0f, false},
      {"windows narrower than a step", 0.01f, 200.0f, false},
      {"angles that fall at one point", wdt0, 3.0f, true},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    tp::WDT(1) = c.wdt;
    if (c.falling) {
      tp::TXV(np / 2, 1) = x_next;
      tp::TXV(np / 2 + 1, 1) = x_mid;
    }
    const fx::pattern_points pts(1);
    EXPECT_EQ(pts.ordered, !c.falling);
    expect_window_sums_point_by_point(pts, c.widen);
    tp::TXV(np / 2, 1) = x_mid;
    tp::TXV(np / 2 + 1, 1) = x_next;
  }
  tp::WDT(1) = wdt0;
}

// The points of a pattern made once hold, for every point, what a window
// takes of that point on its own: a reflection's sums and deviations with
// them are those of its points taken one at a time, to the bit, where the
// counts or the calculated excess fall to the floor of 1, and with the
// scaled and shifted background read by interpolation.
TEST_F(Outputs, PatternPointsMadeOnceMatchThePointsTakenOneAtATime) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  const int np = tp::NPTS(1);
  const std::vector<float> y0(&tp::Y(1, 1), &tp::Y(1, 1) + np), yc0(&tp::YC(1, 1), &tp::YC(1, 1) + np);
  const int nbk = tp::NBCKGD(1), sbk = tp::ISBAC(1);
  const float g13 = tp::GLB(13, 1), g14 = tp::GLB(14, 1), g15 = tp::GLB(15, 1), g16 = tp::GLB(16, 1);
  struct points_case {
    const char* what;
    std::function<void()> set;
  };
  const points_case cases[] = {
      {"the refined pattern", [] {}},
      {"counts at and below 1 at every fourth point",
       [np] {
         for (int i = 1; i <= np; i += 4) tp::Y(i, 1) = i % 8 == 1 ? 1.0f : 0.25f;
       }},
      {"calculated profile at the background, or 1 above it, at every third point",
       [np] {
         for (int i = 1; i <= np; i += 3) tp::YC(i, 1) = fc::backa(i, 1) + (i % 2 == 0 ? 1.0f : 0.0f);
       }},
      {"scaled and shifted background",
       [] {
         tp::NBCKGD(1) = 1;
         tp::ISBAC(1) = 1;
         tp::GLB(13, 1) = 1.1f;
         tp::GLB(14, 1) = 3.0f;
         tp::GLB(15, 1) = 1.0e-3f;
         tp::GLB(16, 1) = 0.02f;
       }},
  };
  for (const points_case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    const fx::pattern_points pts(1);
    ASSERT_EQ(pts.records().size(), static_cast<size_t>(np));
    int checked = 0;
    for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
      float x, wl, wr;
      if (!fx::reflection_in_range(r, 1, 1, x, wl, wr)) continue;
      fx::reflection_values v, vp;
      fx::integrate_reflection(r, 1, 1, x, wl, wr, v);
      fx::integrate_reflection(r, 1, 1, x, wl, wr, vp, &pts);
      EXPECT_EQ(vp.Icalc, v.Icalc) << r;
      EXPECT_EQ(vp.Iobs, v.Iobs) << r;
      EXPECT_EQ(vp.sigI, v.sigI) << r;
      EXPECT_EQ(vp.rel, v.rel) << r;
      ++checked;
    }
    EXPECT_GT(checked, 0);
    // The last point takes the width of the one before it.
    EXPECT_EQ(pts.records().back().dx, tp::TXV(np, 1) - tp::TXV(np - 1, 1));
    std::copy(y0.begin(), y0.end(), &tp::Y(1, 1));
    std::copy(yc0.begin(), yc0.end(), &tp::YC(1, 1));
    tp::NBCKGD(1) = nbk;
    tp::ISBAC(1) = sbk;
    tp::GLB(13, 1) = g13;
    tp::GLB(14, 1) = g14;
    tp::GLB(15, 1) = g15;
    tp::GLB(16, 1) = g16;
  }
}

}  // namespace

namespace {

// A pattern with a varying counting time is read again: monitors and counts
// from its data file, the calculated profile scaled by monitor over mean.
TEST_F(Outputs, CountingTimeRescaleReadsTheDataFileAgain) {
  tp::N_PATT = 1;
  tp::NPTS(1) = 3;
  for (int i = 1; i <= 3; ++i) tp::YC(i, 1) = 50.0f;
  io::FILEDAT(1) = "scan";
  rc::write_file("scan.dat", "h1\nh2\nh3\nh4\n  10.0 0.5 11.0\n  100.    1000.  200.    2000.  300.    3000.\n");
  fx::counting_time_rescale(1);
  const float mon[3] = {100, 200, 300};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(tp::VAR(i, 1), mon[i - 1]);
    EXPECT_FLOAT_EQ(tp::Y(i, 1), 10.0f * mon[i - 1]);
    EXPECT_FLOAT_EQ(tp::YC(i, 1), 50.0f * mon[i - 1] / 200.0f);
  }
  // A missing data file stops the run with its name.
  io::FILEDAT(1) = "absent";
  try {
    rc::console_capture con;
    fx::counting_time_rescale(1);
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("absent.dat"), std::string::npos) << e.what();
  }
}

// A data file that no longer gives the pattern's points as finite counts
// with positive counting times leaves the observed and calculated profiles
// as they were; the console and the listing name the line.
TEST_F(Outputs, CountingTimeRescaleRefusesAFileItCannotUse) {
  struct row {
    const char* data;
    const char* why;
  };
  const row rows[] = {
      {"h1\nh2\nh3\nh4\n  10.0 0.5 11.0\n  100.    1000.  200.       nan  300.    3000.\n",
       "line 6 of scan.dat holds a value that is not a finite number"},
      {"h1\nh2\nh3\nh4\n  10.0 0.5 11.0\n  100.    1000.    0.    2000.  300.    3000.\n",
       "line 6 of scan.dat holds a counting time that is not positive"},
      {"h1\nh2\nh3\nh4\n  10.0 0.5 11.0\n  100.    1000.  200.    2000.\n",
       "line 6 of scan.dat holds a counting time that is not positive"},  // a short line reads as blanks
      {"h1\nh2\nh3\nh4\n  10.0 0.5 10.5\n  100.    1000.  200.    2000.\n", "scan.dat gives 2 of the pattern's 3 points"},
      {"h1\nh2\nh3\nh4\n  10.0 0.5 inf\n", "line 5 of scan.dat gives a range that is not finite"},
      {"h1\nh2\nh3\nh4\n  10.0 1e-30 1e30\n", "scan.dat gives 0 of the pattern's 3 points"},
      {"h1\nh2\n", "line 5 of scan.dat does not give the start, step and end"},
  };
  io::FILEDAT(1) = "scan";
  tp::N_PATT = 1;
  tp::NPTS(1) = 3;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    for (int i = 1; i <= 3; ++i) {
      tp::Y(i, 1) = 7.0f;
      tp::VAR(i, 1) = 8.0f;
      tp::YC(i, 1) = 50.0f;
    }
    rc::write_file("scan.dat", r.data);
    std::string console;
    {
      rc::console_capture con;
      fx::counting_time_rescale(1);
      console = con.text();
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(tp::Y(i, 1), 7.0f);
      EXPECT_EQ(tp::VAR(i, 1), 8.0f);
      EXPECT_EQ(tp::YC(i, 1), 50.0f);
    }
    const std::string text = std::string(" => WARNING: the counting-time rescale of pattern 1 is not made: ") + r.why;
    EXPECT_NE(console.find(text), std::string::npos) << console;
    crystlib::units::flush_unit(7);
    EXPECT_NE(rc::read_file("job.out").find(text + "\n"), std::string::npos);
  }
}

// The closing blocks of the listing: the inverse matrix with its run-time
// layout, the correlations strictly above 50 % (negative ones left out),
// the final values with their names.
TEST_F(Outputs, CorrelationsAndFinalValues) {
  tp::MAXS = 3;
  tp::MAT = 3;
  const char* names[] = {"Scale_ph1_pat1", "Cell_A_ph1_pat1", "Zero_pat1"};
  for (int k = 1; k <= 3; ++k) {
    tp::NAMPAR(k) = names[k - 1];
    tp::RJAC(k, k) = 4.0f;
    tp::VALX(k) = static_cast<float>(k);
    tp::SVALX(k) = 0.1f * static_cast<float>(k);
    tp::VX(k) = 0.0f;
  }
  tp::RJAC(1, 2) = tp::RJAC(2, 1) = 0.51f * 4.0f;   // 51 %: listed
  tp::RJAC(1, 3) = tp::RJAC(3, 1) = 0.50f * 4.0f;   // 50 %: not listed
  tp::RJAC(2, 3) = tp::RJAC(3, 2) = -0.80f * 4.0f;  // -80 %: not listed
  fx::matrix_blocks();
  fx::final_values();
  crystlib::units::close_unit(7);
  const std::string out = rc::read_file("job.out");
  EXPECT_NE(out.find(" ==> Inverse of the LSQ matrix and final list of shifts:"), std::string::npos);
  EXPECT_NE(out.find("\n              1          2          3\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" -> Correlation of parameter: Scale_ph1_pat1      "
                     "      with: Cell_A_ph1_pat1       ->   51%"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("with: Zero_pat1"), std::string::npos) << out;
  EXPECT_NE(out.find("      ->  Parameter number    2 : Cell_A_ph1_pat1          2.0000000    ( +/-"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"), std::string::npos);
}

// A calculated-only pattern: analytic intensities, R-factors 0, moduli and
// their deviations, the reflection table headed again every 60 rows; the
// simulated file of its Poisson counts.
TEST_F(Outputs, CalculatedPatternTablesAndSimulatedFile) {
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;
  tp::NPHASE = 1;
  tp::JOBTYP(1) = 2;
  tp::JCONTR(1, 1) = 1;
  tp::JBT(1) = 0;
  tp::NPRO(1, 1) = 0;
  tp::NVK(1) = 0;
  tp::IPC(1) = 1;
  tp::PAR(1, 1, 1) = 2.0f;
  tp::THMIN(1) = 5.0f;
  tp::STEP(1) = 0.05f;
  tp::THMAX(1) = 150.0f;
  const int nr = 125;
  tp::Num_refl(1, 1) = nr;
  for (int r = 1; r <= nr; ++r) {
    tp::IREFS(r, 1) = pack_code(1, 1, r % 7, r % 5, r % 3);
    tp::REFS(r, 1, 1) = 0.1f;
    tp::REFS(r, 2, 1) = 10.0f + static_cast<float>(r);
    tp::REFS(r, 3, 1) = 3.0f;
    tp::REFS(r, 4, 1) = 2.0f;
    tp::FF(r, 1) = 10.0f;
    tp::CORR(r, 1) = 1.0f;
    tp::MLT(r, 1) = 4;
  }
  fx::rfactor_tables t;
  fx::phase_sections(1, t);
  EXPECT_EQ(t.rb(1, 1), 0.0f);
  EXPECT_EQ(t.rf(1, 1), 0.0f);
  fx::reflection_values v;
  fx::integrate_reflection(1, 1, 1, 11.0f, 0.1f, 0.1f, v);
  EXPECT_FLOAT_EQ(v.Icalc, 10.0f * 3.0f * 2.0f);
  EXPECT_FLOAT_EQ(v.Iobs, v.Icalc);
  // The moduli of the Fourier list are |F| = sqrt(F^2), and F + sigma(F)
  // is the modulus of F^2 raised by the counting deviation sqrt(I) carried
  // to F^2: sqrt(I) / (R S).
  EXPECT_FLOAT_EQ(v.Fcalc, std::sqrt(10.0f));
  EXPECT_FLOAT_EQ(v.Fobs, v.Fcalc);
  EXPECT_NEAR((v.Fcalc + v.sigF) * (v.Fcalc + v.sigF), 10.0 + std::sqrt(60.0) / 6.0, 1e-4);
  // The relative deviation of F (the other Fourier layouts): sigma(I) / 2I.
  EXPECT_FLOAT_EQ(v.rel, 0.5f / std::sqrt(60.0f));
  crystlib::units::close_unit(7);
  const std::string out = rc::read_file("job.out");
  size_t headings = 0;
  for (size_t at = out.find(" No.  Code"); at != std::string::npos; at = out.find(" No.  Code", at + 1)) ++headings;
  EXPECT_EQ(headings, 3u);
  EXPECT_NE(out.find("\n  125   1"), std::string::npos);

  // The simulated pattern: Poisson counts, a zero stays 0, eight a line.
  tp::NPTS(1) = 9;
  tp::TITLE = "COMM Simulated data";
  for (int i = 1; i <= 9; ++i) tp::Y(i, 1) = i == 3 ? 0.0f : 1000.0f;
  fx::write_sim(1);
  const auto L = rc::read_lines("job.sim");
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0], "        5.000000        0.050000      150.000000   Simulated data");
  EXPECT_EQ(L[1].size(), 80u);
  EXPECT_EQ(L[1].substr(20, 10), "         0");
  EXPECT_EQ(tp::Y(3, 1), 0.0f);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(tp::Y(i, 1), std::round(tp::Y(i, 1)));
    if (i != 3) {
      EXPECT_NEAR(tp::Y(i, 1), 1000.0f, 200.0f);
    }
  }
  // Counts of a billion and more fill the ten columns of I10: each keeps a
  // blank before it and reads back word for word (they ran together).
  for (int i = 1; i <= 9; ++i) tp::Y(i, 1) = i % 2 == 0 ? 1.5e9f : 1.0e3f;
  fx::write_sim(1);
  std::vector<double> words;
  for (const std::string& l : rc::read_lines("job.sim")) {
    if (words.empty() && l.find("Simulated") != std::string::npos) continue;
    std::istringstream in(l);
    for (double w; in >> w;) words.push_back(w);
  }
  ASSERT_EQ(words.size(), 9u);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(words[static_cast<size_t>(i - 1)], tp::Y(i, 1)) << i;
  EXPECT_GT(*std::max_element(words.begin(), words.end()), 1.0e9);
  tp::TITLE.clear();
  tp::JOBTYP(1) = 0;
}

}  // namespace

namespace {

// The observed values of reflection r of phase 1 in pattern 1.
fx::reflection_values integrated(int r) {
  float x, wl, wr;
  fx::reflection_in_range(r, 1, 1, x, wl, wr);
  fx::reflection_values v;
  fx::integrate_reflection(r, 1, 1, x, wl, wr, v);
  return v;
}

// The reflection files of the refined pattern: ".hkl" (Hkl 1) with a row
// for every reflection in range and its closing blank line, ".fou" (Fou 1)
// with sigma(F) from sigma(I),
// and the per-phase file of a profile-matching phase, whose values are the
// extracted intensities for Jbt 2 and the moduli for Jbt -2.
TEST_F(Outputs, ReflectionFilesOfTheRefinedPattern) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  tp::JLKH(1) = 1;
  tp::JFOU(1) = 1;
  tp::PHSNM(1) = "Si";
  std::vector<int> in_range;
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    float x, wl, wr;
    if (fx::reflection_in_range(r, 1, 1, x, wl, wr)) in_range.push_back(r);
  }
  ASSERT_EQ(in_range.size(), 3u);  // 111, 220 and 311 below 60 degrees
  for (int jbt : {2, -2}) {
    SCOPED_TRACE(jbt);
    tp::JBT(1) = jbt;
    fx::rfactor_tables t;
    {
      rc::console_capture con;
      fx::phase_sections(1, t);
    }
    const auto hkl = rc::read_lines("job.hkl");
    ASSERT_EQ(hkl.size(), 2 + in_range.size() + 1);
    // A short phase name starts its field (A15 in ".hkl", A30 in ".fou",
    // A20 in the per-phase file), blanks after it.
    EXPECT_EQ(hkl[0].substr(0, 32), ">Phase no.:   1 Si" + std::string(14, ' ')) << hkl[0];
    EXPECT_EQ(hkl[1], " Code h   k   l  Mult     D(A)      2T         HW       Iobs    Icalc   io-ic");
    EXPECT_EQ(hkl.back(), "        ");
    const auto fou = rc::read_lines("job.fou");
    ASSERT_EQ(fou.size(), 1 + in_range.size());
    EXPECT_EQ(fou[0], " Phase no.:   1 Si" + std::string(28, ' ')) << fou[0];
    const auto ph = rc::read_lines("job1.hkl");
    ASSERT_EQ(ph.size(), 2 + in_range.size());
    EXPECT_EQ(ph[0].substr(0, 55), " Pattern#  1 Phase No:   1 Si" + std::string(18, ' ') + " Lambda:") << ph[0];
    for (size_t k = 0; k < in_range.size(); ++k) {
      const int r = in_range[k];
      const fx::reflection_values v = integrated(r);
      const std::string row = hkl[2 + k];
      EXPECT_EQ(std::stoi(row.substr(0, 3)), 1);
      EXPECT_NEAR(std::stof(row.substr(51, 9)), v.Iobs, 0.06f) << row;
      EXPECT_NEAR(std::stof(row.substr(60, 9)), v.Icalc, 0.06f) << row;
      EXPECT_NEAR(std::stof(fou[1 + k].substr(35, 10)), v.Fobs, 1e-4f * v.Fobs + 6e-5f) << fou[1 + k];
      // sigma(F) carries sigma(I) over to F = sqrt(I / (R S)): to first
      // order sigma(I) / (2 F R S).
      const float sF = v.sigI / (tp::REFS(r, 3, 1) * tp::PAR(1, 1, 1)) / (2.0f * v.Fcalc);
      EXPECT_NEAR(std::stof(fou[1 + k].substr(45, 10)), sF, 0.02f * sF + 6e-5f) << fou[1 + k];
      const float expect = jbt == 2 ? std::max(v.K / v.ratio, 1e-4f) : std::sqrt(std::fabs(tp::FF(r, 1) / v.ratio));
      EXPECT_NEAR(std::stof(ph[2 + k].substr(17, 15)), expect, 6e-4f * expect + 6e-4f) << ph[2 + k];
    }
  }
}

// Squared structure factors and intensities too large for the fixed fields
// of the reflection file's layouts keep their columns (the exponent form)
// and read back under each layout's own format: Hkl 1 (Iobs, Icalc and their
// difference, F9.1), Hkl 2 (F2 F10.3, its sigma F10.4), Hkl 4 (two F12.4,
// the format the file declares for its readers).
TEST_F(Outputs, ReflectionFileValuesBeyondTheirFieldsReadBack) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  std::vector<int> in_range;
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    float x, wl, wr;
    if (fx::reflection_in_range(r, 1, 1, x, wl, wr)) in_range.push_back(r);
  }
  ASSERT_EQ(in_range.size(), 3u);
  std::vector<float> ff2;
  for (int r : in_range) ff2.push_back(tp::FF(r, 1));
  const struct {
    int hkl;
    const char* row_format;
    size_t ints, floats, first_value;  // first_value: the float where the checked values begin
  } layouts[] = {
      {1, "(i3,3i4,i6,f10.6,f10.3,f10.6,3f9.1)", 5, 6, 3},
      {2, "(3i4,i8,f10.5,f10.4,f10.5,f10.3,f10.4)", 4, 5, 3},
      {4, "(3i4,2f12.4)", 3, 2, 0},
  };
  for (const float f : {1.0e4f, 1.0e7f}) {
    for (size_t k = 0; k < in_range.size(); ++k) tp::FF(in_range[k], 1) = ff2[k] * f;
    for (const auto& l : layouts) {
      SCOPED_TRACE(std::to_string(l.hkl) + " x" + std::to_string(f));
      tp::JLKH(1) = l.hkl;
      fx::rfactor_tables t;
      {
        rc::console_capture con;
        fx::phase_sections(1, t);
      }
      const auto lines = rc::read_lines("job.hkl");
      ASSERT_GE(lines.size(), in_range.size());
      const size_t head = l.hkl == 4 ? lines.size() - in_range.size() : 2;
      size_t width = 0;
      float largest = 0.0f;
      for (size_t k = 0; k < in_range.size(); ++k) {
        const std::string& row = lines[head + k];
        EXPECT_EQ(row.find('*'), std::string::npos) << row;
        if (width == 0) width = row.size();
        EXPECT_EQ(row.size(), width) << row;
        std::vector<int> whole(l.ints, 0);
        std::vector<float> got(l.floats, 0.0f);
        std::vector<ff::in_item> items(whole.begin(), whole.end());
        items.insert(items.end(), got.begin(), got.end());
        ASSERT_EQ(ff::read(row, l.row_format, std::span<const ff::in_item>(items)).iostat, 0) << row;
        std::vector<float> want;
        if (l.hkl == 1) {
          const fx::reflection_values v = integrated(in_range[k]);
          want = {v.Iobs, v.Icalc, v.Iobs - v.Icalc};
        } else {
          want = {tp::FF(in_range[k], 1)};
        }
        for (size_t i = 0; i < want.size(); ++i)
          EXPECT_NEAR(got[l.first_value + i], want[i], 5e-3f * std::fabs(want[i]) + 1e-6f * std::fabs(want[0]) + 0.06f)
              << row;
        largest = std::max(largest, std::fabs(want[0]));
      }
      if (f > 1.0e6f) {
        EXPECT_GE(largest, 1.0e7f);
      }
    }
  }
}

// The SHELX reflection file (Fou 2) holds rows only, F and sigma(F) =
// sigma(F^2) / 2F from the reflection's propagated deviation with the digits
// a small sigma needs; Hkl -2 heads the phase's rows with its own heading.
TEST_F(Outputs, ShelxReflectionFileAndHklMinus2) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  tp::JLKH(1) = -2;
  tp::JFOU(1) = 2;
  tp::JBT(1) = 0;
  fx::rfactor_tables t;
  {
    rc::console_capture con;
    fx::phase_sections(1, t);
  }
  std::vector<int> in_range;
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    float x, wl, wr;
    if (fx::reflection_in_range(r, 1, 1, x, wl, wr)) in_range.push_back(r);
  }
  const auto fou = rc::read_lines("job.fou");
  ASSERT_EQ(fou.size(), in_range.size());
  for (size_t k = 0; k < in_range.size(); ++k) {
    const int r = in_range[k];
    const fx::reflection_values v = integrated(r);
    const float lsc = tp::REFS(r, 3, 1) * tp::PAR(1, 1, 1) * tp::CORR(r, 1);
    const float F = std::sqrt(v.Iobs / lsc), sF = v.sigI / lsc / (2.0f * F);
    ASSERT_EQ(fou[k].size(), 28u) << fou[k];
    EXPECT_EQ(std::stoi(fou[k].substr(0, 4)), v.h);
    EXPECT_NEAR(std::stof(fou[k].substr(12, 8)), F, 1e-4f * F) << fou[k];
    EXPECT_NEAR(std::stof(fou[k].substr(20, 8)), sF, 2e-3f * sF + 1e-5f) << fou[k];
    EXPECT_EQ(fou[k][12], ' ');
    EXPECT_EQ(fou[k][20], ' ');
  }
  const auto hkl = rc::read_lines("job.hkl");
  ASSERT_EQ(hkl.size(), 1 + in_range.size());
  EXPECT_EQ(hkl[0], ">  h   k   l          Fwhm         F2 ");
}

// A reflection without a deviation (a calculated pattern's reflection of
// zero intensity) would get infinite weight: it is left out of the SHELX
// file and counted in the listing; with two phases each writes its own file.
TEST_F(Outputs, ShelxFileLeavesOutReflectionsWithoutSigma) {
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;
  tp::NPHASE = 2;
  tp::JOBTYP(1) = 2;
  tp::JFOU(1) = 2;
  tp::THMIN(1) = 5.0f;
  tp::STEP(1) = 0.05f;
  tp::THMAX(1) = 150.0f;
  for (int p = 1; p <= 2; ++p) {
    tp::JCONTR(p, 1) = 1;
    tp::JBT(p) = 0;
    tp::NPRO(p, 1) = 0;
    tp::NVK(p) = 0;
    tp::PAR(p, 1, 1) = 2.0f;
    tp::Num_refl(p, 1) = 3;
  }
  for (int r = 1; r <= 6; ++r) {
    const int p = r <= 3 ? 1 : 2;
    tp::IREFS(r, 1) = pack_code(p, 1, r, 0, 0);
    tp::REFS(r, 1, 1) = 0.1f;
    tp::REFS(r, 2, 1) = 10.0f + static_cast<float>(r);
    tp::REFS(r, 3, 1) = 3.0f;
    tp::REFS(r, 4, 1) = 2.0f;
    tp::FF(r, 1) = r == 2 ? 0.0f : 10.0f;
    tp::CORR(r, 1) = 1.0f;
    tp::MLT(r, 1) = 4;
  }
  fx::rfactor_tables t;
  {
    rc::console_capture con;
    fx::phase_sections(1, t);
  }
  crystlib::units::close_unit(7);
  EXPECT_FALSE(fs::exists("job.fou"));
  const auto f1 = rc::read_lines("job1.fou"), f2 = rc::read_lines("job2.fou");
  ASSERT_EQ(f1.size(), 2u);
  ASSERT_EQ(f2.size(), 3u);
  EXPECT_EQ(f1[1].substr(0, 4), "   3");
  // F = sqrt(10); sigma(F^2) = sqrt(Icalc) / (R S CORR) = sqrt(60) / 6.
  EXPECT_NEAR(std::stof(f2[0].substr(12, 8)), std::sqrt(10.0f), 1e-5f);
  EXPECT_NEAR(std::stof(f2[0].substr(20, 8)), std::sqrt(60.0f) / 6.0f / (2.0f * std::sqrt(10.0f)), 1e-5f);
  const std::string out = rc::read_file("job.out");
  EXPECT_NE(out.find(" =>      1 reflections without a standard deviation left out of the SHELX reflection file"),
            std::string::npos)
      << out;
  tp::JOBTYP(1) = 0;
  tp::JFOU(1) = 0;
}

// A profile-matching phase with Jvi 11 hands its extracted intensities to the
// peak-cluster file; the entries the grouping borrows in FOBS, SIGM and
// PHASEN get their values back.
TEST_F(Outputs, PeakClustersOfAProfileMatchingPhase) {
  refined_silicon();
  for (int i = 1; i <= tp::NPTS(1); ++i) tp::YC(i, 1) += fc::backa(i, 1);
  tp::JBT(1) = 2;
  tp::JVIEW(1) = 11;
  std::vector<float> extracted;
  for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
    float x, wl, wr;
    if (!fx::reflection_in_range(r, 1, 1, x, wl, wr)) continue;
    fx::reflection_values v;
    fx::integrate_reflection(r, 1, 1, x, wl, wr, v);
    extracted.push_back(std::max(v.K / v.ratio, 1e-4f));
  }
  ASSERT_EQ(extracted.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    tp::FOBS(k, 1) = 100.0f + k;
    tp::SIGM(k, 1) = 200.0f + k;
    tp::PHASEN(k, 1) = 300.0f + k;
  }
  fx::rfactor_tables t;
  {
    rc::console_capture con;
    fx::phase_sections(1, t);
  }
  const auto lines = rc::read_lines("job1_cltr.int");
  // Title, format, wavelength line (and the Cthm line for X-rays), then one
  // line per reflection; the three peaks are well apart, so each is a
  // cluster of its own.
  const size_t head = tp::JTYP(1, 1) == 0 ? 4 : 3;
  ASSERT_EQ(lines.size(), head + extracted.size());
  EXPECT_EQ(lines[1], "(3i4,2f16.5,i4,3f14.4)        ");
  for (size_t k = 0; k < extracted.size(); ++k)
    EXPECT_NEAR(std::stof(lines[head + k].substr(12, 16)), extracted[k], 1e-4f * extracted[k] + 1e-5f)
        << lines[head + k];
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(tp::FOBS(k, 1), 100.0f + k);
    EXPECT_EQ(tp::SIGM(k, 1), 200.0f + k);
    EXPECT_EQ(tp::PHASEN(k, 1), 300.0f + k);
  }
  tp::JVIEW(1) = 0;
}

}  // namespace

namespace {

// The profile-file option of a pattern: no file, the compact layout, an
// empty file for a value without a layout, and an export for another
// plotting program in place of the profile file.
TEST_F(Outputs, ProfileFileOptionOfThePattern) {
  struct prf_case {
    int prf;
    const char* expect;  // "none", "compact", "empty" or "export"
  };
  for (const prf_case& c : {prf_case{0, "none"}, prf_case{1, "compact"}, prf_case{8, "empty"},
                            prf_case{-1, "empty"}, prf_case{4, "export"}}) {
    SCOPED_TRACE(c.prf);
    fs::remove("job.prf");
    refined_silicon();
    tp::PL_PRF(1) = c.prf;
    std::string stop;
    try {
      rc::console_capture con;
      fx::exput(16);
    } catch (const crystlib::program_stop& e) {
      stop = e.what();
    }
    const std::string expect = c.expect;
    if (expect == "none") {
      EXPECT_FALSE(fs::exists("job.prf"));
    } else if (expect == "compact") {
      EXPECT_EQ(rc::read_lines("job.prf").at(1).substr(0, 4), "3111");
    } else if (expect == "empty") {
      ASSERT_TRUE(fs::exists("job.prf"));
      EXPECT_EQ(fs::file_size("job.prf"), 0u);
    } else {
      EXPECT_TRUE(fs::exists("job.pl1"));
      EXPECT_TRUE(fs::exists("job.pl2"));
      EXPECT_FALSE(fs::exists("job.prf"));
    }
    EXPECT_TRUE(stop.empty()) << stop;
  }
}

}  // namespace

namespace {
// The files of the run's directory whose names end with ext.
std::vector<fs::path> files_ending(const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    if (e.path().string().size() > ext.size() &&
        e.path().string().compare(e.path().string().size() - ext.size(), ext.size(), ext) == 0)
      out.push_back(e.path());
  return out;
}
}  // namespace

// The end of the run writes the structure-drawing input file when the phase
// asks for it (Jvi 1), and the per-phase profile file when the pattern asks
// for it (Ipr above 1): both from the cycle's writers, not a stop.
TEST_F(Outputs, DrawingAndPerPhaseProfileFilesWhenAskedFor) {
  refined_silicon();
  tp::JVIEW(1) = 1;
  tp::IOT(1) = 2;
  {
    rc::console_capture con;
    fx::exput(16);
  }
  const auto sch = files_ending(".sch");
  ASSERT_EQ(sch.size(), 1u);
  EXPECT_FALSE(rc::read_file(sch[0]).empty());
  const auto sub = files_ending(".sub");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_FALSE(rc::read_file(sub[0]).empty());
}
