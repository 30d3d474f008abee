// The resolution width tables, the background interpolation and subtraction
// (against scipy's CubicSpline with chord-slope ends), the automatic peak and
// background search on synthetic Gaussians, and the constant-wavelength
// profile simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/calc/tqr_simulation.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace cw = tarquil::cw_diffraction_pv;
namespace fs = std::filesystem;

namespace {

// Fixture for tests that drive the calculations through global state. Patterns, thresholds, kept
// dialog items and background points outlive a call, so each test starts from the same known
// values, and a test that needs others sets them after SetUp.
class Search : public CalcStore {
 protected:
  void SetUp() override {
    // The base set-up comes first, so the values assigned below are the ones the test body sees.
    CalcStore::SetUp();
    tp::data_directory.clear();
    // Dialogs keep their last entries. With those and the two ranges reset, a test that answers
    // only some items gets the defaults for the rest, such as the 0 to 150 range of the
    // negative-square test.
    tarquil::dialogs::clear_kept_items();
    calc::fwhm_range = {};
    calc::irf_range = {};
    tarquil::tqr_file::pattern_index = 0;
    tarquil::tqr_file::active_pattern = 0;
    tp::Npat = 0;
    tp::peak_critere = 0.02f;
    tp::shoulder_critere = 2.0f;
    tp::background_critere = 0.05f;
    tp::nb_iter = 3;
    tp::peak_search_jobtyp = 1;
    tp::X_space = 1;
    tp::peak_search = tp::background_search = tp::auto_background_search = false;
    // Zero picked points is what sends the background subtraction to its automatic search. A count
    // left over from another test would change the path taken.
    tp::BG_num = 0;
  }
  void TearDown() override {
    // The background arrays are global and some paths leave them allocated, background mode of the
    // search among them, so they are released here before the base class cleans up.
    tp::background_X.deallocate();
    tp::background_Y.deallocate();
    CalcStore::TearDown();
  }
  // Reads the reference file anew on each call and returns a copy, so the result does not depend
  // on the temporary it was taken from.
  static std::vector<double> oracle(const char* key) { return read_oracles("tqr_search.txt")[key]; }
  // Pattern 1 displayed, its whole range on the screen.
  static void show(const std::vector<float>& x, const std::vector<float>& y) {
    pattern(1, x, y);
    tp::num_file_on_screen = 1;
    tp::nb_pattern_to_plot = 1;
    // The range is taken from both ends by min and max because x may run downwards, as it does in
    // the d-spacing test.
    tp::first_X = std::min(x.front(), x.back());
    tp::last_X = std::max(x.front(), x.back());
    tp::data_file(1).name = "pattern.dat";
    tp::data_file(1).title = "synthetic";
    tp::data_file(1).format = 1;
  }
  static void show_fixture_pattern() {
    const std::vector<double> x = oracle("pat_x"), y = oracle("pat_y");
    show(std::vector<float>(x.begin(), x.end()), std::vector<float>(y.begin(), y.end()));
  }
  // Stands in for points picked by hand. Both vectors must have the same length, since v is
  // indexed by the size of x; the program's arrays count from 1, hence the shift by one.
  static void set_background(const std::vector<float>& x, const std::vector<float>& v) {
    tp::background_X.allocate(int(x.size()));
    tp::background_Y.allocate(int(x.size()));
    for (std::size_t k = 0; k < x.size(); ++k) {
      tp::background_X(int(k) + 1) = x[k];
      tp::background_Y(int(k) + 1) = v[k];
    }
    // The count marks the points as present. The interpolation sets it back to 0, so a test that
    // interpolates twice must call this helper again.
    tp::BG_num = int(x.size());
  }
  // Gaussians of FWHM w on a sloping background, by step from a to b.
  struct line {
    float position, height;
  };
  // At half of w from the centre the exponent is -4 ln 2 / 4 = -ln 2, so the peak has dropped to
  // half its height, which makes w the full width at half maximum.
  static void gaussians(float a, float b, float step, float w, const std::vector<line>& peaks) {
    std::vector<float> x, y;
    // Each abscissa is computed from the index, so rounding does not build up along the pattern,
    // and the 1e-4 margin keeps the end point: 28 to 32 by 0.004 gives 1001 points.
    for (int i = 0; a + step * float(i) <= b + 1e-4f; ++i) {
      const float t = a + step * float(i);
      double v = 100.0 + 0.5 * (t - a);
      for (const line& l : peaks) v += l.height * std::exp(-4.0 * std::log(2.0) * std::pow((t - l.position) / w, 2));
      x.push_back(t);
      y.push_back(float(v));
    }
    show(x, y);
  }
  // The peak search stores its peaks as the last pattern, so that pattern's length is the number
  // found. It can differ from tp::npeak, which keeps its old value above 100 peaks.
  static int peaks_found() { return tp::nombre_de_points(tp::Npat); }
};

// Counts table rows, leaving out blank lines and the headings marked with '!'. The empty test must
// come before the look at the first character.
int count_rows(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] != '!') ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- width tables

TEST_F(Search, CagliotiTableWrittenAndLoaded) {
  // The dialog's range 10.7 - 20.2 gives the eleven angles 10 .. 20.
  platform::script::add_answers({"answer * 4 0", "answer * 6 0", "answer * 8 0.01", "answer * 10 0", "answer * 12 10.7",
                                 "answer * 14 20.2", "ok", "ok"});
  // Spare answers for the boxes that follow; the test does not fix how many are used.
  platform::script::add_answers(std::vector<std::string>(8, "ok"));
  calc::fwhm_calculation();
  const std::vector<std::string> lines = read_lines(dir / "caglioti.xy");
  // Three heading lines and eleven rows. The heading keeps the limits as typed, 10.7 and 20.2,
  // while the rows run over the whole degrees 10 to 20.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "! Instrumental resolution fonction: U =  0.0000 V =  0.0000 W =  0.0100 Z =  0.0000");
  EXPECT_EQ(lines[1], "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)");
  EXPECT_EQ(lines[2], "!   10.7   1.0  20.2");
  // With only W set, the width is sqrt(0.01) = 0.1 at every angle.
  EXPECT_EQ(lines[3], "  10.00   0.1000");
  EXPECT_EQ(lines[13], "  20.00   0.1000");
  EXPECT_TRUE(log_has("Resolution fonction FWHM = f(theta) is stored in the "));
  EXPECT_TRUE(tp::caglioti_IRF);
  ASSERT_TRUE(tp::Lecture_ok);
  ASSERT_EQ(tp::Npat, 1);
  EXPECT_EQ(tp::nombre_de_points(1), 11);
  EXPECT_FLOAT_EQ(tp::X(11, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(11, 1), 0.1f);
}

TEST_F(Search, CagliotiTableStopsAtANegativeSquareAndCancelWritesNothing) {
  // The cancelled run has to come first, because the second run does create the file whose absence
  // is checked here.
  platform::script::add_answers({"cancel"});
  calc::fwhm_calculation();
  EXPECT_FALSE(fs::exists(dir / "caglioti.xy"));
  // W negative: one message, three header lines and one "problem" line.
  platform::script::add_answers({"answer * 4 0", "answer * 6 0", "answer * 8 -0.01", "answer * 10 0", "ok", "ok", "ok"});
  platform::script::add_answers(std::vector<std::string>(8, "ok"));
  calc::fwhm_calculation();
  const std::vector<std::string> lines = read_lines(dir / "caglioti.xy");
  // At angle 0 the tangent vanishes and the square is W = -0.01, so the table ends at its very
  // first row.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "!    0.0   1.0 150.0");
  EXPECT_EQ(lines[3], "   0.00 problem");
  // Only a lower bound is set on the number of boxes.
  EXPECT_EQ(logged("message_box").size() >= 2, true);
}

TEST_F(Search, RecordedDiffractometerTabulatesTheFullRangeWithoutAsking) {
  // With this setting the parameters come from the stored profile values and not from dialog
  // items; pv(6) = 0.0004 gives a width of sqrt(0.0004) = 0.02 throughout.
  tp::my_diffracto(1) = 3;
  cw::vs.pv(4) = 0.0f, cw::vs.pv(5) = 0.0f, cw::vs.pv(6) = 0.0004f, cw::vs.pv(7) = 0.0f;
  platform::script::add_answers(std::vector<std::string>(10, "ok"));
  calc::fwhm_calculation();
  const std::vector<std::string> lines = read_lines(dir / "caglioti.xy");
  // Whole degrees from 0 to 150, both ends included, make 151 rows.
  EXPECT_EQ(count_rows(lines), 151);
  EXPECT_EQ(lines.back(), " 150.00   0.0200");
}

TEST_F(Search, ResolutionWidthTables) {
  tp::IRESO = 1;
  platform::script::add_answers({"answer * 5 0.01", "answer * 7 -0.005", "answer * 9 0.004", "answer * 11 0.02",
                                 "answer * 13 0.01", "answer * 15 0.001", "answer * 17 30", "answer * 19 40", "ok", "ok"});
  platform::script::add_answers(std::vector<std::string>(24, "ok"));
  calc::irf_calculation();
  const std::vector<std::string> hg = read_lines(dir / "IRF_HG.xy"), hl = read_lines(dir / "IRF_HL.xy"),
                                 h = read_lines(dir / "IRF_Hpv.xy");
  // Eleven rows stand for 30 to 40 degrees. The total-width file has one heading line more than
  // the other two, the one naming the T.C.H. relation.
  ASSERT_EQ(hg.size(), 7u + 11u);
  ASSERT_EQ(hl.size(), 7u + 11u);
  ASSERT_EQ(h.size(), 8u + 11u);
  EXPECT_EQ(hg[5], "!      U =  0.0100;  V = -0.0050;  W =  0.0040");
  EXPECT_EQ(hl[5], "!      X =  0.0200;  Y =  0.0100;  Z =  0.0010");
  EXPECT_EQ(h[6], "!   T.C.H.: H = f(HG; HL)");
  EXPECT_EQ(h[7], "!   30.0   1.0  40.0");
  // The row at 40 degrees: HG, HL of kind 1 and their TCH width.
  const double th = 20.0 * M_PI / 180.0, t = std::tan(th);
  // The formulas take theta, half the tabulated angle: for 40 degrees tan(20) = 0.364, so the
  // Gaussian width is about 0.0592 and the Lorentzian one about 0.0189.
  const double g = std::sqrt(0.01 * t * t - 0.005 * t + 0.004), l = 0.02 * t + 0.01 / std::cos(th) + 0.001;
  float x = 0, v = 0;
  std::istringstream(hg.back()) >> x >> v;
  EXPECT_FLOAT_EQ(x, 40.0f);
  // A value rounded to four decimals can be off by 5e-5, which the tolerance of 6e-5 just covers.
  EXPECT_NEAR(v, g, 6e-5);
  std::istringstream(hl.back()) >> x >> v;
  EXPECT_NEAR(v, l, 6e-5);
  std::istringstream(h.back()) >> x >> v;
  EXPECT_NEAR(v, calc::tch_width(float(g), float(l)), 6e-5);
  EXPECT_TRUE(tp::NPROF7_IRF);
  EXPECT_TRUE(tp::IRF_known);
  // Each of the three files is loaded as a pattern of its own.
  EXPECT_EQ(tp::Npat, 3);
  EXPECT_EQ(tp::nombre_de_points(3), 11);
}

TEST_F(Search, ResolutionWidthTablesRefuseOtherKindsAndUnwritableFolders) {
  // A kind without a width split is refused before any file is opened, which the missing IRF_HG.xy
  // confirms.
  tp::IRESO = 3;
  tp::my_diffracto(1) = 1;
  platform::script::add_answers({"ok"});
  calc::irf_calculation();
  EXPECT_TRUE(log_has("! Gaussian and Lorentzian widths are computed for IRESO = -2, -1 and 1 only !"));
  EXPECT_FALSE(fs::exists(dir / "IRF_HG.xy"));
  // A data folder that does not exist: reported, nothing loaded.
  tp::IRESO = -2;
  tp::data_directory = (dir / "none").string();
  platform::script::add_answers({"ok", "ok", "ok"});
  calc::irf_calculation();
  EXPECT_TRUE(log_has("Problem writing " + (dir / "none" / "IRF_HG.xy").string()));
  EXPECT_EQ(tp::Npat, 0);
  // The path is put together from the folder name alone, so it comes out the same whether or not
  // the folder exists.
  EXPECT_EQ(calc::data_directory_file("a.xy"), (dir / "none" / "a.xy").string());
}

// ---------------------------------------------------------------- background

TEST_F(Search, BackgroundInterpolationAgainstScipy) {
  const std::vector<double> ex = oracle("eval_x"), bx = oracle("bg_x"), bv = oracle("bg_v");
  const std::vector<double> lin = oracle("linear"), spl = oracle("spline");
  show(std::vector<float>(ex.begin(), ex.end()), std::vector<float>(ex.size(), 500.0f));
  for (int kind : {1, 2}) {
    // Slot 2 receives the interpolated background, evaluated at the abscissae of pattern 1. The
    // one-point placeholder is replaced, as the new point count shows.
    pattern(2, {0.0f}, {0.0f});
    // Set again in each pass, since the interpolation consumes the points and leaves BG_num at 0.
    set_background(std::vector<float>(bx.begin(), bx.end()), std::vector<float>(bv.begin(), bv.end()));
    ASSERT_TRUE(calc::interpolate_background_points(kind));
    EXPECT_EQ(tp::BG_num, 0);
    ASSERT_EQ(tp::nombre_de_points(2), int(ex.size()));
    const std::vector<double>& want = kind == 1 ? lin : spl;
    for (std::size_t i = 0; i < ex.size(); ++i) {
      EXPECT_FLOAT_EQ(tp::X(int(i) + 1, 2), float(ex[i]));
      // The tolerance is relative, 1e-4 of the reference value, so it follows the size of the
      // background.
      EXPECT_NEAR(tp::Y(int(i) + 1, 2), want[i], 1e-4 * std::fabs(want[i])) << kind << " at " << ex[i];
    }
    EXPECT_EQ(tp::data_file(2).title, kind == 1 ? "background (linear interpol.)" : "background (spline interpol.)");
    EXPECT_EQ(tp::set_pattern(2).color, 32768);
  }
  // The difference curve goes to the slot after the last pattern.
  ASSERT_TRUE(calc::data_moins_background());
  EXPECT_EQ(tp::sup, 1);
  EXPECT_EQ(tp::data_file(3).title, "data - background");
  EXPECT_EQ(tp::sup_comment, "! data - background");
  // The loop ended with kind 2, so the spline is what now lies in slot 2 and is subtracted from
  // the constant 500. Point 3 of the pattern is spl[2] in the vector, which counts from 0.
  EXPECT_NEAR(tp::Y(3, 3), 500.0 - spl[2], 1e-3);
}

TEST_F(Search, BackgroundFromFewOrUnorderedPoints) {
  show({0.0f, 1.0f, 2.0f, 5.0f}, {10, 10, 10, 10});
  struct row {
    std::vector<float> x, v;
    int kind;
    std::vector<float> want;
  };
  // The kinds differ outside the points. Kind 2 goes on along the line: (1, 2) and (3, 6) give 0
  // at x = 0 and 10 at x = 5. Kind 1 holds the end values: the last row gives 2 at x = 0 and 6 at
  // x = 5. Its two entries at x = 3 are averaged, (5 + 7) / 2 = 6.
  const row rows[] = {
      {{1.0f, 3.0f}, {2.0f, 6.0f}, 2, {0.0f, 2.0f, 4.0f, 10.0f}},             // two points: the line
      {{2.0f}, {7.0f}, 2, {7.0f, 7.0f, 7.0f, 7.0f}},                          // one point: a constant
      {{2.0f}, {7.0f}, 1, {7.0f, 7.0f, 7.0f, 7.0f}},
      {{3.0f, 1.0f, 3.0f}, {5.0f, 2.0f, 7.0f}, 1, {2.0f, 2.0f, 4.0f, 6.0f}},  // sorted, 3 merged to 6
  };
  for (const row& r : rows) {
    pattern(2, {0.0f}, {0.0f});
    set_background(r.x, r.v);
    ASSERT_TRUE(calc::interpolate_background_points(r.kind));
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(tp::Y(i, 2), r.want[std::size_t(i - 1)], 1e-5) << r.x.size() << " " << i;
  }
  // No room for the difference: refused before anything changes.
  tp::Npat = tp::MaxCourbes;
  platform::script::add_answers({"ok"});
  EXPECT_FALSE(calc::data_moins_background());
  EXPECT_EQ(tp::sup, 0);
}

TEST_F(Search, DataMinusPickedBackgroundPoints) {
  show({0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, {5, 6, 9, 8, 7});
  // Picked points live in pattern 2 in the order of the clicks. The subtraction has to sort them
  // before it interpolates, otherwise the expected values below could not come out.
  pattern(2, {3.0f, 0.0f, 4.0f}, {2.0f, 1.0f, 3.0f});  // clicked in this order
  tp::BG_num = 3;
  tp::auto_background_search = false;
  tp::create_Background = true;
  tp::zoom = true;
  tp::Xmini = -1, tp::Xmaxi = 9;
  // "&Background points" does nothing while points exist.
  calc::background_points_selection();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  platform::script::add_answers({"ok"});  // linear
  calc::remove_background_contribution();
  EXPECT_FALSE(tp::create_Background);
  EXPECT_FALSE(tp::zoom);
  // The command leaves the zoom but keeps the limits shown before it: Xmaxi = 9 becomes the upper
  // zoom limit.
  EXPECT_FLOAT_EQ(tp::zoom_Xmax, 9.0f);
  EXPECT_EQ(tp::BG_num, 0);
  // The sorted points (0, 1), (3, 2), (4, 3) give the background 1, 4/3, 5/3, 2, 3 at the five
  // abscissae, which is taken from 5, 6, 9, 8, 7.
  const std::vector<float> diff = ys(3), want = {4.0f, 6.0f - 4.0f / 3.0f, 9.0f - 5.0f / 3.0f, 6.0f, 4.0f};
  ASSERT_EQ(diff.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(diff[i], want[i], 1e-6) << i;
}

TEST_F(Search, DataMinusAutomaticBackground) {
  show_fixture_pattern();
  // No points were picked, so the background is searched for automatically. A plain "ok" would
  // choose the linear interpolation.
  platform::script::add_answers({"answer * 2 1", "ok"});  // spline
  calc::remove_background_contribution();
  // The difference curve is not counted in Npat: it lies in slot 3, after the last pattern, and is
  // announced by sup.
  ASSERT_EQ(tp::Npat, 2);
  EXPECT_EQ(tp::sup, 1);
  EXPECT_EQ(tp::nombre_de_points(3), tp::nombre_de_points(1));
  // Away from the peaks the difference is flat near 0, at the peaks the peak.
  const std::vector<float> x = xs(3), d = ys(3);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // One place without a peak and one at a peak of height 2500 are enough to show that the
    // background goes and the peak stays. The looser limit at the peak allows for the background
    // estimated beneath it.
    if (std::fabs(x[i] - 11.0f) < 0.01f) {
      EXPECT_NEAR(d[i], 0.0f, 4.0f);
    }
    if (std::fabs(x[i] - 18.75f) < 0.005f) {
      EXPECT_NEAR(d[i], 2500.0f, 10.0f);
    }
  }
  EXPECT_TRUE(fs::exists(dir / "background.xy"));
}

// ---------------------------------------------------------------- peak search

TEST_F(Search, PeaksOfSyntheticGaussiansOnASplineBackground) {
  show_fixture_pattern();
  tp::peak_search = true;
  platform::script::add_answers({"ok"});
  calc::automatic_search();
  const std::vector<double> truth = oracle("pat_peaks");
  const double step = oracle("pat_step")[0];
  ASSERT_EQ(tp::npeak, int(truth.size()));
  ASSERT_EQ(peaks_found(), int(truth.size()));
  // A peak may be placed up to one step of the pattern away from its true position.
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(tp::position_pic(int(k) + 1), truth[k], step) << k;
  EXPECT_TRUE(log_has("  6 peaks have been found"));
  EXPECT_TRUE(tp::peak_search);
  EXPECT_EQ(tp::data_file(2).title, "peaks.aps");
  EXPECT_EQ(tp::set_pattern(2).style, 4);
  // The file reads back to the peak list.
  const std::vector<std::string> lines = read_lines(dir / "peak.aps");
  // Two heading lines, then one row for each peak.
  ASSERT_EQ(lines.size(), 2u + truth.size());
  EXPECT_EQ(lines[0], "! synthetic");
  EXPECT_EQ(lines[1], "! peak_position   peak_intensity   background");
  for (std::size_t k = 0; k < truth.size(); ++k) {
    float p = 0, i = 0, b = 0;
    std::istringstream(lines[2 + k]) >> p >> i >> b;
    EXPECT_NEAR(p, tp::position_pic(int(k) + 1), 1e-5);
    EXPECT_NEAR(i, tp::intensite_pic(int(k) + 1), 1e-5 * i);
    EXPECT_NEAR(b, tp::background_pic(int(k) + 1), 1e-5 * b);
  }
  const std::vector<std::string> bg = read_lines(dir / "background.xy");
  ASSERT_GE(bg.size(), 5u);
  EXPECT_EQ(bg[0], "! Data file: pattern.dat");
  EXPECT_EQ(bg[1], "! Format:       1");
  EXPECT_EQ(bg[2], "! position      background_value");
  // The starting model: two background points, the heights refined.
  EXPECT_EQ(cw::jobtyp, 2);
  EXPECT_FLOAT_EQ(cw::rla, 1.0f);
  EXPECT_FLOAT_EQ(cw::ain, 10.0f);
  EXPECT_FLOAT_EQ(cw::afin, 40.0f);
  // The parameter vector holds 9 global values, then n_ba background values, then 4 for each peak.
  // The first peak's position is therefore at b + 1 and its height at b + 2; with n_ba = 2 these
  // are 12 and 13.
  const int b = 9 + cw::n_ba;
  EXPECT_FLOAT_EQ(cw::vs.pv(b + 1), tp::position_pic(1));
  // A code of 1 frees a parameter for the fit and 0 holds it, so the heights are refined while the
  // positions stay fixed.
  EXPECT_EQ(cw::vs.code(b + 2), 1);
  EXPECT_EQ(cw::vs.code(b + 1), 0);
  // The listed intensity includes the background, whereas the fit parameter is the height above
  // it.
  EXPECT_NEAR(cw::vs.pv(b + 2), tp::intensite_pic(1) - tp::background_pic(1), 1e-3);
  EXPECT_EQ(cw::vs.np, 9 + cw::n_ba + 4 * int(truth.size()));
  // A peak search releases its background points when done; background mode keeps them, as the
  // segment test relies on.
  EXPECT_FALSE(tp::background_X.allocated());
}

// The results window shows the list of the search just run from its
// heading: a second search replaces the first one's lines rather than
// appending to them, and the list is shown whole (from its top), not written
// line by line (which leaves a window at its last line).
TEST_F(Search, ResultsWindowOpensAtTheHeadingOfTheLastSearch) {
  show_fixture_pattern();
  const int shown = tp::nombre_de_points(1);
  for (int run = 1; run <= 2; ++run) {
    // Drops the peak pattern added by the run before, so that both runs start from the data alone.
    tp::Npat = 1;
    tp::nombre_de_points(1) = shown;
    tp::peak_search = true;
    // Without this, the show_lines entry of the first run would satisfy the check made in the
    // second.
    platform::script::clear_log();
    platform::script::add_answers({"ok"});
    calc::automatic_search();
    ASSERT_GT(tp::npeak, 0) << run;
    const platform::kit::window* w = platform::kit::find(tp::peaks_window);
    ASSERT_NE(w, nullptr) << run;
    // Two heading lines and one line per peak. Had the second search appended its lines, the
    // window would hold about twice as many.
    ASSERT_EQ(w->lines.size(), 2u + std::size_t(tp::npeak)) << run;
    EXPECT_EQ(w->lines[1], "! peak    peak_position   peak_intensity   background") << run;
    EXPECT_EQ(crystlib::trim(w->lines[2]).substr(0, 2), "1 ") << run;
    EXPECT_TRUE(log_has("show_lines " + std::to_string(tp::peaks_window))) << run;
    // Its frame (a window manager's borders, 8 pixels) stays inside an
    // 800-pixel screen.
    EXPECT_LE((w->left + w->width) * 800 + 8, 800) << run;
  }
}

TEST_F(Search, PeaksInDSpacingComeOutInIncreasingD) {
  std::vector<double> x = oracle("pat_x"), y = oracle("pat_y");
  // Both vectors are reversed together, so each intensity stays with its abscissa and only the
  // storage order runs downwards. The peaks must still match the reference list in increasing
  // order.
  std::reverse(x.begin(), x.end());
  std::reverse(y.begin(), y.end());
  show(std::vector<float>(x.begin(), x.end()), std::vector<float>(y.begin(), y.end()));
  tp::X_space = 3;
  tp::peak_search = true;
  platform::script::add_answers({"ok"});
  calc::automatic_search();
  const std::vector<double> truth = oracle("pat_peaks");
  ASSERT_EQ(tp::npeak, int(truth.size()));
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(tp::position_pic(int(k) + 1), truth[k], 0.02) << k;
}

TEST_F(Search, DoubletsDropTheKa2Line) {
  // Cu: sin(theta2) / sin(theta1) = 1.0025 and half the intensity.
  const float p1 = 30.0f;
  // The ratio applies to sines of theta, so the angle is halved and converted to radians and back.
  // The second line falls near 30.077 degrees, almost four peak widths from the first, so the two
  // are resolved.
  const float p2 = float(2.0 * std::asin(1.0025 * std::sin(p1 * M_PI / 360.0)) * 180.0 / M_PI);
  struct row {
    int job;
    float height2;
    int peaks;
  };
  // Every radiation's ratio is within 0.005 of 1.0025; a line at 0.9 of the
  // first fails the intensity test and stays.
  for (const row r : {row{1, 500.0f, 2}, row{2, 500.0f, 1}, row{3, 500.0f, 1}, row{2, 900.0f, 2}, row{4, 500.0f, 1}}) {
    tp::Npat = 0;
    gaussians(28.0f, 32.0f, 0.004f, 0.02f, {{p1, 1000.0f}, {p2, r.height2}});
    tp::peak_search_jobtyp = r.job;
    tp::peak_search = true;
    platform::script::add_answers({"ok"});
    calc::automatic_search();
    EXPECT_EQ(tp::npeak, r.peaks) << r.job << " " << r.height2;
    EXPECT_NEAR(tp::position_pic(1), p1, 0.004) << r.job;
  }
  // These values are left by the last row, job 4: the wavelength ratio of that radiation and an
  // intensity ratio of 0.5.
  EXPECT_FLOAT_EQ(cw::rla, 1.79285f / 1.78892f);
  EXPECT_EQ(cw::jobtyp, 1);
  EXPECT_FLOAT_EQ(cw::vs.pv(1), 0.5f);
}

TEST_F(Search, SegmentsAndTooFewPoints) {
  // Background mode: nseg = the integer part of the square root of the points.
  for (const int nd : {99, 100}) {
    std::vector<float> x, y;
    for (int i = 0; i < nd; ++i)
      x.push_back(float(i)), y.push_back(100.0f + 0.1f * float(i) + 500.0f * std::exp(-0.3f * (float(i) - 50.0f) *
                                                                                          (float(i) - 50.0f)));
    tp::Npat = 0;
    show(x, y);
    tp::background_search = true;
    calc::automatic_search();
    // The square root of 99 is 9.95, cut to 9 segments, while 100 gives exactly 10.
    EXPECT_EQ(tp::background_X.size(), nd == 99 ? 9 : 10);
    EXPECT_EQ(tp::BG_num, tp::nombre_de_points(2));
    EXPECT_EQ(tp::data_file(2).title, "background");
    // Positions must rise strictly; the comparison starts at 2 because the arrays count from 1.
    for (int k = 2; k <= tp::BG_num; ++k) EXPECT_GT(tp::background_X(k), tp::background_X(k - 1));
  }
  // Four points in range: the message, nothing added.
  tp::Npat = 0;
  show({1, 2, 3, 4}, {1, 1, 1, 1});
  tp::background_search = false;
  tp::peak_search = true;
  platform::script::add_answers({"ok"});
  calc::automatic_search();
  EXPECT_TRUE(log_has("Peak search procedure:"));
  EXPECT_EQ(tp::Npat, 1);
  // A refused search switches its own flag off, while a successful one leaves it on.
  EXPECT_FALSE(tp::peak_search);
}

TEST_F(Search, HundredPeaksSetUpTheFitAndMoreDisableIt) {
  // The patterns here need up to 2576 points (9.5 to 35.25 by 0.01), more than the usual 2048. The
  // size may change only between releasing the arrays and allocating them again, and it is put
  // back at the end for the tests that follow.
  tp::deallocate_arrays();
  tp::MaxPoints = 4096;
  tp::allocate_arrays();
  for (const int count : {100, 101}) {
    std::vector<line> ls;
    for (int k = 0; k < count; ++k) ls.push_back({10.0f + 0.25f * float(k), 800.0f});
    tp::Npat = 0;
    gaussians(9.5f, 10.0f + 0.25f * float(count), 0.01f, 0.05f, ls);
    tp::peak_search = true;
    // A marker value: with 101 peaks the search still stores them all as a pattern but leaves
    // npeak untouched, so 7 must survive.
    tp::npeak = 7;
    platform::script::add_answers({"ok", "ok"});
    calc::automatic_search();
    ASSERT_EQ(peaks_found(), count);
    EXPECT_EQ(tp::npeak, count == 100 ? 100 : 7);
    EXPECT_EQ(log_has("! Number of peaks is greater than 100: automatic fit will not be allowed !"), count == 101);
    if (count == 100) {
      // The largest model that is allowed, 100 peaks of 4 parameters each, must fit in the
      // parameter vector.
      EXPECT_LE(9 + cw::n_ba + 4 * 100, cw::max_parameters);
    }
  }
  tp::deallocate_arrays();
  tp::MaxPoints = 2048;
  tp::allocate_arrays();
}

// ---------------------------------------------------------------- simulation

namespace {
// One background level, and peaks k = 1 .. n at 20 + k with intensity 100 k.
void simulation_model(int n, float ain, float afin) {
  cw::n_ba = 2;
  // Two background points spanning 0 to 180, both at level 10, make the background 10 at every
  // angle.
  cw::bac_pos(1) = 0.0f, cw::bac_pos(2) = 180.0f;
  // The nine global values are cleared first, as the lines after this one set two of them again.
  for (int k = 1; k <= 9; ++k) cw::vs.pv(k) = 0.0f;
  cw::vs.pv(6) = 0.01f;  // W: FWHM 0.1 everywhere
  cw::vs.pv(8) = 0.5f;   // Eta0
  cw::vs.pv(10) = cw::vs.pv(11) = 10.0f;
  for (int k = 1; k <= n; ++k) {
    // Index of the position of peak k, after 9 global and 2 background values: 12 for the first
    // peak, 16 for the second.
    const int p = cw::n_ba + 10 + 4 * (k - 1);
    cw::vs.pv(p) = 20.0f + float(k);
    cw::vs.pv(p + 1) = 100.0f * float(k);
    cw::vs.pv(p + 2) = cw::vs.pv(p + 3) = 0.0f;
  }
  cw::npeakx = n;
  cw::ain = ain;
  cw::afin = afin;
}
}  // namespace

TEST_F(Search, SimulationOfOnePeak) {
  simulation_model(1, 20.0f, 22.0f);
  int n = 0;
  calc::determination_nombre_de_points(n);
  // A range of 2 degrees with a width of 0.1 gives 400 points, about 20 for each width.
  EXPECT_EQ(n, 400);
  ASSERT_TRUE(calc::cwl_profile_simulation());
  const std::vector<std::string> lines = read_lines(dir / "profile.som");
  ASSERT_EQ(lines.size(), 400u);
  // With a single peak the sum already is that peak's profile, and no file per peak is written.
  EXPECT_FALSE(fs::exists(dir / "profile_1.sim"));
  float x = 0, y = 0;
  std::istringstream(lines.front()) >> x >> y;
  EXPECT_FLOAT_EQ(x, 20.0f);
  std::istringstream(lines.back()) >> x >> y;
  EXPECT_NEAR(x, 22.0f, 1e-4);
  // The centre values of both components.
  const int p = cw::n_ba + 10;
  float v = 0;
  // Evaluated at the peak's own position. Mixing 1 is the pure Lorentzian of unit area, 2 / (pi *
  // 0.1) = 6.366 at its centre; mixing 0 is the Gaussian, about 9.394.
  calc::calcul_pv_function(21.0f, p, 0.1f, 1.0f, v);
  EXPECT_NEAR(v, 2.0 / (M_PI * 0.1), 1e-4);
  calc::calcul_pv_function(21.0f, p, 0.1f, 0.0f, v);
  EXPECT_NEAR(v, 2.0 * std::sqrt(std::log(2.0) / M_PI) / 0.1, 1e-4);
  // A range shorter than the width: files without lines.
  simulation_model(1, 20.0f, 20.05f);
  ASSERT_TRUE(calc::cwl_profile_simulation());
  EXPECT_TRUE(read_lines(dir / "profile.som").empty());
}

TEST_F(Search, SimulationWritesOneFilePerPeak) {
  simulation_model(10, 20.0f, 32.0f);
  ASSERT_TRUE(calc::cwl_profile_simulation());
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(fs::exists(dir / ("profile_" + std::to_string(k) + ".sim"))) << k;
  // The sum is the background plus every peak's part.
  const std::vector<std::string> sum = read_lines(dir / "profile.som");
  // A row a third of the way in, near 24 degrees, lies among the peaks, so the sum there has
  // contributions from neighbours as well.
  const std::size_t at = sum.size() / 3;
  float x = 0, total = 0, parts = 10.0f;
  std::istringstream(sum[at]) >> x >> total;
  for (int k = 1; k <= 10; ++k) {
    float xk = 0, yk = 0;
    std::istringstream(read_lines(dir / ("profile_" + std::to_string(k) + ".sim"))[at]) >> xk >> yk;
    EXPECT_FLOAT_EQ(xk, x);
    // Each peak's file carries the background of 10 too. It is taken off every part and counted
    // once, in the starting value of parts.
    parts += yk - 10.0f;
  }
  EXPECT_NEAR(total, parts, 1e-3);
  // A width that is not above zero is refused.
  cw::vs.pv(6) = -0.01f;
  platform::script::add_answers({"ok"});
  EXPECT_FALSE(calc::cwl_profile_simulation());
}
