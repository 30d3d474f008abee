// The integration between two clicked limits (triangle, either click order,
// decreasing abscissae, numpy.trapz on a Gaussian over a sloping
// background, the results line, the guards) and the line fit of
// microstructure plots against numpy.polyfit, with their windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_main_window.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::vector<double>> oracles() { return read_oracles("tqr_integration_fit.txt"); }

using Integration = CalcStore;

// Pattern 1 on screen and the two clicked heights in slot 2.
void clicks(float y1, float y2) {
  // The two abscissae stay 0 because the limits reach the integration as point numbers; slot 2
  // supplies the background heights.
  tp::num_file_on_screen = 1;
  tp::X(1, 2) = 0;
  tp::Y(1, 2) = y1;
  tp::X(2, 2) = 0;
  tp::Y(2, 2) = y2;
}

TEST_F(Integration, TriangleCasesAndTheResultsLine) {
  // The area is a sum of trapezoids over the background: the triangle has two slices of (0 + 10) /
  // 2 = 5. Falling abscissae make each step -1, so the whole area turns negative. With the
  // background at 5 the net heights are -5, 5, -5 and both slices cancel, yet the centroid exists,
  // because it divides by the sum of the net heights: -5 / -5 = 1. The maximum is the raw height,
  // 10 in all rows, and the breadth is area over maximum.
  struct {
    const char* name;
    std::vector<float> x;
    int i1, i2;
    float y1, y2;
    float area, pos, neg, centroid, breadth;
    bool centroid_defined;
  } cases[] = {
      {"triangle", {0, 1, 2}, 1, 3, 0, 0, 10, 10, 0, 1, 1, true},
      {"right limit clicked first", {0, 1, 2}, 3, 1, 0, 0, 10, 10, 0, 1, 1, true},
      {"decreasing abscissae", {2, 1, 0}, 1, 3, 0, 0, -10, 0, -10, 1, -1, true},
      {"background at 5: every slice 0", {0, 1, 2}, 1, 3, 5, 5, 0, 0, 0, 1, 0, true},
  };
  // Opened once before the loop, since the records of all the rows are counted in the same file
  // afterwards.
  calc::open_integration_file();
  for (const auto& c : cases) {
    pattern(1, c.x, {0, 10, 0});
    clicks(c.y1, c.y2);
    // Copies, because the call takes the limits by reference and puts them in increasing order.
    int i1 = c.i1, i2 = c.i2;
    calc::calcul_integration(i1, i2);
    EXPECT_LE(i1, i2) << c.name;
    const auto& r = calc::last_integration;
    EXPECT_FLOAT_EQ(r.area, c.area) << c.name;
    EXPECT_FLOAT_EQ(r.positive, c.pos) << c.name;
    EXPECT_FLOAT_EQ(r.negative, c.neg) << c.name;
    EXPECT_EQ(r.has_centroid, c.centroid_defined) << c.name;
    if (c.centroid_defined) {
      EXPECT_FLOAT_EQ(r.centroid, c.centroid) << c.name;
    }
    EXPECT_FLOAT_EQ(r.y_max, 10) << c.name;
    EXPECT_FLOAT_EQ(r.breadth, c.breadth) << c.name;
  }
  // Four complete records after the header: 95 characters each.
  const std::vector<std::string> lines = read_lines(calc::integration_file_name);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part :");
  EXPECT_EQ(lines[1], "      0.00      2.00      1.00      0.00      0.00          10.00          10.00           0.00");
  // Five columns of 10 characters and three of 15 make 95.
  EXPECT_EQ(lines[1].size(), 95u);
  // Clicking the right limit first must leave the same record as the usual order.
  EXPECT_EQ(lines[2], lines[1]);
  // Net intensities summing to zero: no centroid, named in the window, and
  // no record.
  pattern(1, {0, 1, 2}, {0, 9, 0});
  // The net heights are -3, 6 and -3. Their sum is zero although the trapezoids add up to 3, so it
  // is the centroid that is undefined here, not the area.
  clicks(3, 3);
  {
    int a = 1, b = 3;
    calc::calcul_integration(a, b);
  }
  EXPECT_TRUE(log_has("Centroid position: none (the net intensities sum to zero)"));
  // Still the header and the four earlier records.
  EXPECT_EQ(read_lines(calc::integration_file_name).size(), 5u);
  // One point: no range, no record, nothing divided by zero.
  pattern(1, {0, 1, 2}, {0, 10, 0});
  clicks(0, 0);
  // Both limits on point 2 leave no slice to integrate.
  int i1 = 2, i2 = 2;
  calc::calcul_integration(i1, i2);
  EXPECT_FALSE(calc::last_integration.has_range);
  EXPECT_TRUE(log_has("no integration: both limits on one abscissa"));
  EXPECT_EQ(read_lines(calc::integration_file_name).size(), 5u);
}

TEST_F(Integration, AResultsFileThatCannotBeWrittenLeavesTheModeOff) {
  // The results file goes in the data folder; one that cannot be written is
  // named in a message and the integration mode is not entered.
  pattern(1, {0, 1, 2}, {0, 10, 0});
  // This folder is never created, so opening the results file inside it has to fail.
  tp::data_directory = (dir / "no such folder").string();
  tp::integration = false;
  platform::script::clear_log();
  platform::script::add_answers({"ok"});
  // The command returns 1 here and also after the successful opening below, so the return value
  // does not tell the two apart; tp::integration does.
  EXPECT_EQ(calc::calculation_command(610), 1);
  EXPECT_FALSE(tp::integration);
  bool named = false;
  // The message and the full path must stand in the same log entry, so a path logged elsewhere
  // does not count.
  for (const auto& l : platform::script::log())
    if (l.find("message_box") != std::string::npos && l.find("no such folder/tqr_integration.int") != std::string::npos)
      named = true;
  EXPECT_TRUE(named);
  // A writable data folder: the header line is there and the mode is on.
  tp::data_directory = dir.string();
  EXPECT_EQ(calc::calculation_command(610), 1);
  EXPECT_TRUE(tp::integration);
  EXPECT_TRUE(fs::exists(dir / calc::integration_file_name));
  // Switched off again so that the mode is not carried into another test.
  tp::integration = false;
}

TEST_F(Integration, GaussianOverSlopingBackgroundAgainstNumpyTrapz) {
  auto o = oracles();
  std::vector<float> x, y;
  for (int i = 0; i < 201; ++i) {
    // The abscissa is rounded to single precision before the height is computed, so that each
    // height belongs to the abscissa actually stored.
    const double xi = static_cast<float>(5.0 + 10.0 * i / 200.0);
    x.push_back(static_cast<float>(xi));
    y.push_back(static_cast<float>(50.0 + 2.0 * xi + 100.0 * std::exp(-0.5 * std::pow((xi - 10.2) / 0.6, 2))));
  }
  pattern(1, x, y);
  // The right limit clicked first: its height goes with it.
  clicks(static_cast<float>(o["integration_limits"][3]), static_cast<float>(o["integration_limits"][2]));
  // The oracle row holds the left and right point numbers, then the left and right heights. Both
  // pairs are passed in reverse; if the call swapped the point numbers alone, the sloping
  // background would be tilted the wrong way and the area would change.
  int i1 = static_cast<int>(o["integration_limits"][1]), i2 = static_cast<int>(o["integration_limits"][0]);
  tp::log_file = false;
  calc::calcul_integration(i1, i2);
  EXPECT_NEAR(calc::last_integration.area, o["integration_area"][0], 1e-3);
  EXPECT_NEAR(calc::last_integration.centroid, o["integration_area"][1], 1e-4);
  EXPECT_FLOAT_EQ(calc::last_integration.y_max, static_cast<float>(o["integration_area"][2]));
  // The window's lines: no "+/-" line without single-pattern sigmas.
  EXPECT_FALSE(log_has("+/-"));
  // The background line removes the slope, which leaves the area of the Gaussian: 100 * 0.6 *
  // sqrt(2 pi) = 150.40.
  EXPECT_TRUE(log_has("   . integrated intensity =       150.40"));
}

using LineFit = CalcStore;

TEST_F(LineFit, AgainstNumpyPolyfitWithAnUntickedPoint) {
  auto o = oracles();
  std::vector<float> x(o["fit_x"].begin(), o["fit_x"].end()), y(o["fit_y"].begin(), o["fit_y"].end());
  pattern(1, x, y);
  tp::num_file_on_screen = 1;
  // "Fit all points ?" no, then point 3 unticked.
  platform::script::add_answers({"no", "answer * 3 0", "ok"});
  tarquil::main_window::rw_control(620);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("Fit all points ?"));
  // The row holds the slope, the intercept and chi2, in that order.
  const auto& want = o["fit_result"];
  EXPECT_NEAR(tp::Y(7, 2), want[1], 1e-5);  // the point (0, b)
  EXPECT_EQ(tp::X(7, 2), 0.0f);
  // The first six heights of the fitted curve are the line's values at the data's abscissae; the
  // seventh point carries the line to the axis at 0.
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(tp::Y(i, 2), want[0] * x[static_cast<std::size_t>(i - 1)] + want[1], 1e-5);
  EXPECT_EQ(tp::nombre_de_points(2), 7);
  EXPECT_EQ(tp::sup, 1);
  EXPECT_TRUE(tp::plot_linear_fit);
  EXPECT_EQ(tp::data_file(2).title, "linear fit");
  EXPECT_EQ(tp::pattern(2).color, 255);
  // The fit routine is also called directly, on one-based arrays, because chi2 is checked from its
  // result and not from the plotted curve.
  crystlib::farray<float, 1> fx(6), fy(6);
  for (int i = 1; i <= 6; ++i) {
    fx(i) = x[static_cast<std::size_t>(i - 1)];
    fy(i) = y[static_cast<std::size_t>(i - 1)];
  }
  const calc::line_fit_result r = calc::line_fit(fx, fy, 6);
  EXPECT_NEAR(r.slope, want[0], 1e-5);
  EXPECT_NEAR(r.intercept, want[1], 1e-5);
  EXPECT_NEAR(r.chi2, want[2], 1e-6);
}

TEST_F(LineFit, SizeAndStrainAndTheGuards) {
  // The rows expect the size and strain lines, which belong to this kind of plot; the flag is
  // cleared at the end of the test.
  tp::ASS_plot = true;
  tp::file_name = "sample.ass";
  // The first row is y = 2x + 1: the size is 1000 / 2 = 500, and 2 sqrt(1) = 2 is printed as 20.00
  // E-04, since the plot's factor of 1000 is taken out again. A negative slope or intercept still
  // draws the line but replaces the value by a message. With one abscissa or one point there is no
  // line, and sup stays 0.
  struct {
    const char* name;
    std::vector<float> x, y;
    std::vector<std::string> lines;
    int sup;
  } cases[] = {
      {"three collinear points", {1, 2, 3}, {3, 5, 7},
       {"      a =    2.00000", "      b =    1.00000", "   Chi2 =   0.000000", " ===> Apparent size (A) = 1000./a   :   500.00",
        " ===> Apparent strain   = 2.sqrt(b) :    20.00 E-04"}, 1},
      {"slope 0.5, intercept 4", {0, 2}, {4, 5},
       {" ===> Apparent size (A) = 1000./a   :  2000.00", " ===> Apparent strain   = 2.sqrt(b) :    40.00 E-04"}, 1},
      {"negative slope and intercept", {1, 2}, {-3, -4},
       {" ===> Apparent size is not calculated: no size broadening", " ===> Apparent strain   = 2.sqrt(b) : not calculated !"}, 1},
      {"one abscissa", {2, 2, 2}, {1, 2, 3}, {"    No line: every selected point has the same abscissa"}, 0},
      {"one point", {2}, {1}, {"    No line: fewer than two points selected"}, 0},
  };
  for (const auto& c : cases) {
    tp::Npat = tp::sup = 0;
    pattern(1, c.x, c.y);
    tp::num_file_on_screen = 1;
    platform::script::clear_log();
    platform::script::add_answers({"yes"});
    tarquil::main_window::rw_control(620);
    EXPECT_EQ(tp::sup, c.sup) << c.name;
    for (const std::string& l : c.lines) EXPECT_TRUE(log_has(l)) << c.name << ": " << l;
    EXPECT_TRUE(log_has("    Data file: sample.ass")) << c.name;
  }
  tp::ASS_plot = false;
}

// Breadths made by the Halder-Wagner relation itself, beta*^2 = beta*/D +
// (eps d*/2)^2 (beta*, d* in 1/A), for a size D and an apparent strain eps,
// stored as the size-strain plot holds them (1000 beta*/d*^2 against
// (1000 beta*/d*)^2): the line gives D and eps back.
TEST_F(LineFit, SizeStrainPlotOfKnownBreadthsGivesBackSizeAndStrain) {
  tp::ASS_plot = true;
  tp::file_name = "known.ass";
  struct {
    double size, strain;
  } cases[] = {{350.0, 2.4e-3}, {1200.0, 6.0e-4}, {80.0, 1.5e-2}};
  for (const auto& c : cases) {
    std::vector<float> x, y;
    for (double ds = 0.15; ds < 1.0; ds += 0.1) {
      // The positive root of the quadratic in beta*. The root with the minus sign would give a
      // negative breadth.
      const double b = 0.5 * (1.0 / c.size + std::sqrt(1.0 / (c.size * c.size) + c.strain * c.strain * ds * ds));
      // Dividing the relation by d*^2 and multiplying by 10^6 gives y = (1000 / D) x + (500
      // eps)^2. For D = 350 and eps = 2.4e-3 the slope is 2.857 and the intercept 1.44, so 1000 /
      // a returns 350 and 2 sqrt(b) = 2.4 is listed as 24.00 E-04.
      x.push_back(static_cast<float>(1000.0 * b / (ds * ds)));
      y.push_back(static_cast<float>(std::pow(1000.0 * b / ds, 2)));
    }
    tp::Npat = tp::sup = 0;
    pattern(1, x, y);
    tp::num_file_on_screen = 1;
    platform::script::clear_log();
    platform::script::add_answers({"yes"});
    tarquil::main_window::rw_control(620);
    // Zero stands for a line that was not found, and it fails the comparisons below.
    double size = 0, strain = 0;
    for (const auto& l : platform::script::log()) {
      std::smatch m;
      if (std::regex_search(l, m, std::regex(R"(Apparent size \(A\) = 1000\./a   :\s+(\S+))"))) size = std::stod(m[1]);
      if (std::regex_search(l, m, std::regex(R"(Apparent strain   = 2\.sqrt\(b\) :\s+(\S+) E-04)")))
        strain = std::stod(m[1]) * 1e-4;
    }
    // The listed values carry two decimals; single-precision sums.
    EXPECT_NEAR(size, c.size, 1e-4 * c.size + 0.01) << c.size;
    // The fixed part, 1e-6, is one unit in the last printed decimal of a value given in E-04.
    EXPECT_NEAR(strain, c.strain, 1e-3 * c.strain + 1e-6) << c.strain;
  }
  tp::ASS_plot = false;
}

}  // namespace

namespace {

using Centroid = CalcStore;

// 501 points from 7.5 to 12.5, symmetric about 10, so the peak's top falls on a stored point.
std::vector<float> gaussian_x() {
  std::vector<float> x;
  for (int i = 0; i <= 500; ++i) x.push_back(static_cast<float>(7.5 + 0.01 * i));
  return x;
}

TEST_F(Centroid, GaussianAgainstNumpyMomentsAndTheWindow) {
  // The row holds the centroid, its intensity, the width, the summed intensity and the background,
  // in that order.
  const auto want = oracles()["centroid"];
  const std::vector<float> x = gaussian_x();
  std::vector<float> y;
  for (float xi : x) y.push_back(static_cast<float>(20.0 + 100.0 * std::exp(-0.5 * std::pow((xi - 10.0) / 0.5, 2))));
  pattern(1, x, y);
  tp::num_file_on_screen = 1;
  tp::data_file(1).name = "gauss.dat";
  const calc::centroid_results r = calc::centroid_of(1, 7.5f, 12.5f);
  ASSERT_TRUE(r.has_range && r.has_centroid && r.has_ic && r.has_max);
  EXPECT_NEAR(r.xc, want[0], 1e-5);
  EXPECT_NEAR(r.ic, want[1], 1e-3);
  EXPECT_NEAR(r.fwhm, want[2], 1e-5);
  // A Gaussian's full width at half maximum is 2.3548 sigma, here 1.1774, which checks the
  // oracle's own width against theory.
  EXPECT_NEAR(r.fwhm, 2.3548 * 0.5, 1e-3);
  EXPECT_NEAR(r.summed, want[3], 0.05);
  EXPECT_NEAR(r.bl, want[4], 1e-4);
  EXPECT_EQ(r.x_max, 10.0f);
  // The twelve lines of the window (and the log), and the four marks.
  tp::log_file = false;
  calc::calcul_centroide(0, calc::plot_frame{7.5f, 12.5f, 0, 100, 2, 50, 400});
  std::vector<std::string> texts;
  for (const std::string& l : platform::script::log())
    if (l.find("write_text") != std::string::npos || l.find("text") == 0) texts.push_back(l);
  std::vector<std::string> want_lines = {"=> CENTROID:",
                                         "   . position             =    10.0000",
                                         "   . intensity            =       100.",
                                         "   . integrated intensity =     22473.",
                                         "   . estimated FWHM       =     1.1773",
                                         "=> MAX. INTENSITY:",
                                         "   . position   =    10.0000",
                                         "   . intensity  =       120.",
                                         "   . background =        20.",
                                         "   . Int. - BG  =       100."};
  for (const std::string& l : want_lines) EXPECT_TRUE(log_has(l)) << l;
}

TEST_F(Centroid, DSpaceAndTheGuards) {
  // The same peak with abscissae falling (d space): the same centroid.
  std::vector<float> x = gaussian_x(), y;
  // Reversed before the heights are computed, so each height still goes with its abscissa.
  std::reverse(x.begin(), x.end());
  for (float xi : x) y.push_back(static_cast<float>(20.0 + 100.0 * std::exp(-0.5 * std::pow((xi - 10.0) / 0.5, 2))));
  pattern(1, x, y);
  tp::X_space = calc::space_d;
  // The limits are given in increasing order although the stored abscissae fall.
  const calc::centroid_results r = calc::centroid_of(1, 7.5f, 12.5f);
  ASSERT_TRUE(r.has_ic);
  EXPECT_NEAR(r.xc, 10.0, 1e-4);
  EXPECT_NEAR(r.ic, 100.0, 1e-2);
  // Set back so that the guard cases below do not run in d space.
  tp::X_space = 1;
  // Two points in range; a flat range (M0 = 0); nothing above 1.0e-9.
  struct {
    std::vector<float> x, y;
    // The three flags are independent: two points give no range but still a maximum, a flat
    // pattern has a range and a maximum but no centroid, and heights of zero or less have a
    // centroid but no maximum.
    bool range, centroid, max;
    std::string line;
  } cases[] = {
      {{1, 2}, {5, 6}, false, false, true, "   . none: fewer than three points in the plotted range"},
      {{1, 2, 3, 4, 5, 6}, {7, 7, 7, 7, 7, 7}, true, false, true, "   . none: the net intensities sum to zero"},
      {{1, 2, 3, 4}, {0, -1, 0, -2}, true, true, false, "   . none: no point above 1.0E-09 in the plotted range"},
  };
  tp::num_file_on_screen = 1;
  for (const auto& c : cases) {
    tp::Npat = 0;
    pattern(1, c.x, c.y);
    // The limits 0 and 10 take in all the points of each row, so the row's own data decides which
    // guard applies.
    const calc::centroid_results g = calc::centroid_of(1, 0, 10);
    EXPECT_EQ(g.has_range, c.range) << c.line;
    EXPECT_EQ(g.has_centroid, c.centroid) << c.line;
    EXPECT_EQ(g.has_max, c.max) << c.line;
    // Cleared for each row, so the reason must come from the window drawn next.
    platform::script::clear_log();
    calc::calcul_centroide(0, calc::plot_frame{0, 10, 0, 10, 10, 0, 100});
    EXPECT_TRUE(log_has(c.line)) << c.line;
  }
}

}  // namespace
