// Observed patterns whose x is given per point or whose counting time
// varies: the X-Y-sigma file (code 10) with its heading, interpolation and
// x window, the variable-time file (code 11), the multi-bank time-of-flight
// file (code 14), and the banks of a GSAS file (code 12).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_sort.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;
namespace ff = crystlib::fortran_format;

const char* const six_comments = "c1\nc2\nc3\nc4\nc5\nc6\n";

// ---------------------------------------------------------------- code 10

TEST(PatternXY, WithoutHeadingSixCommentLinesThenPointsAtTheirOwnX) {
  pattern_scratch s("xy_plain");
  auto r = read_text(std::string(six_comments) + "10.0 100 10\n10.5 400 20\n11.5 0 0\n13.0 900 30\n", 10);
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::NPTS(1), 4);
  EXPECT_EQ(tp::ICONSTEP(1), 0);
  EXPECT_FLOAT_EQ(tp::STEP(1), 1.0f);  // the mean step
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 13.0f);
  EXPECT_FLOAT_EQ(tp::VAR(2, 1), 400.0f);
  // A zero count becomes 1.0E-5 with variance 1.
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 1.0E-5f);
  EXPECT_FLOAT_EQ(tp::VAR(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::CNORM(1), (1.0f + 1.0f + 1.0f / 0.001f + 1.0f) / 4);
  EXPECT_FLOAT_EQ(tp::TXV(5, 1), 14.5f);
  auto l = s.listing();
  EXPECT_TRUE(has_line(l, " -> No recognizable heading in input data file X,Y,sigma"));
  EXPECT_TRUE(has_line(l, " -> COMMENT: c6"));
}

// The heading keeps its fixed six lines, but heading lines that read as
// points before the first data point are named on the console and in the
// listing, as they are not in the pattern.
TEST(PatternXY, HeadingLinesThatLookLikePointsAreNamed) {
  const std::string said = " => Data file pat.dat: 6 lines are taken as heading ";
  struct row {
    const char* what;
    std::string text;
    int npts;
    float first;
    std::string which;  // the second line said; empty: nothing said
  } rows[] = {
      {"a plain x y sigma file", "1 10 1\n2 20 1\n3 30 1\n4 40 1\n5 50 1\n6 60 1\n7 70 1\n8 80 1\n", 2, 7.0f,
       "    6 of them look like data points (lines 1, 2, 3, 4, 5, 6): they are not read as points"},
      {"a plain x y file", "1 10\n2 20\n3 30\n4 40\n5 50\n6 60\n7 70\n8 80\n", 2, 7.0f,
       "    6 of them look like data points (lines 1, 2, 3, 4, 5, 6): they are not read as points"},
      {"XYDATA with two heading lines", "XYDATA\ntitle\nTEMP 300\n1 10 1\n2 20 1\n3 30 1\n4 40 1\n5 50 1\n", 2,
       4.0f, "    3 of them look like data points (lines 4, 5, 6): they are not read as points"},
      {"one comment line short", "c1\nc2\nc3\nc4\nc5\n1 10 1\n2 20 1\n3 30 1\n", 2, 2.0f,
       "    1 of them looks like a data point (line 6): they are not read as points"},
      {"six text comments", std::string(six_comments) + "1 10 1\n2 20 1\n", 2, 1.0f, ""},
      {"numbers in the heading beyond the data's x", "XYDATA\n2000 1\nh2\nh3\nh4\n1.5406 1.5444 0.5 0.1\n"
       "10 1 1\n11 2 1\n", 2, 10.0f, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pattern_scratch s("xy_point_heading");
    auto out = read_text(r.text, 10);
    ASSERT_EQ(out.stop, "");
    EXPECT_EQ(tp::NPTS(1), r.npts);  // the layout is kept
    EXPECT_FLOAT_EQ(tp::THMIN(1), r.first);
    auto l = s.listing();
    for (const auto* lines : {&out.console, &l}) {
      EXPECT_EQ(has_line(*lines, said), !r.which.empty());
      if (!r.which.empty()) {
        EXPECT_TRUE(has_line(*lines, r.which));
      }
    }
  }
}

TEST(PatternXY, InterLineScalesAndInterpolatesOntoTheStep) {
  pattern_scratch s("xy_inter");
  std::string d = "XYDATA\nINTER 0.0 2.0 1 0.02\nTEMP 295.5\nh3\nh4\nh5\n";
  const float xs[] = {10.0f, 10.1f, 10.2f, 10.3f, 10.4f};
  const float ys[] = {100, 0.2f, 300, 400, 500};
  for (int i = 0; i < 5; ++i) d += ff::write("(f8.3,2f10.3)", {xs[i], ys[i], 3.0f}) + "\n";
  auto r = read_text(d, 10);
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::ICONSTEP(1), 1);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.02f);
  EXPECT_EQ(tp::NPTS(1), static_cast<int>((10.4f - 10.0f) / 0.02f + 1.05f));
  EXPECT_EQ(tp::NPTS(1), 21);
  // x, intensity and variance all on the new grid: the data points reappear
  // with their doubled intensities and variances (2*3)^2.
  for (int k = 1; k <= 21; ++k) EXPECT_FLOAT_EQ(tp::TXV(k, 1), 10.0f + static_cast<float>(k - 1) * 0.02f);
  EXPECT_NEAR(tp::Y(1, 1), 200.0f, 1e-3);
  EXPECT_NEAR(tp::Y(11, 1), 600.0f, 1e-2);
  EXPECT_NEAR(tp::Y(21, 1), 1000.0f, 1e-2);
  EXPECT_NEAR(tp::VAR(11, 1), 36.0f, 1e-3);
  EXPECT_FLOAT_EQ(tp::Y(6, 1), 1.0f);  // 0.4 after doubling, raised to 1
  for (int k = 1; k <= 21; ++k) EXPECT_GE(tp::Y(k, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 10.0f + 20 * 0.02f);
  EXPECT_FLOAT_EQ(tp::TSAMP(1), 295.5f);
  EXPECT_EQ(tp::NUMOR(1), 1);
  EXPECT_EQ(ri::bank_number, 1);
  auto l = s.listing();
  EXPECT_TRUE(has_line(l, " -> Input X-values multiplied internally by       1.0000"));
  EXPECT_TRUE(has_line(l, " -> Input Y & Sigma-values multiplied internally by       2.0000"));
  EXPECT_TRUE(has_line(l, " -> Internal interpolation for constant STEP =  0.02000"));
}

// The new grid, its intensities and its variances are those of the spline
// through each table alone evaluated point by point, bit for bit, for grids
// of every length modulo four (the grid is formed and its values raised to
// 1.0 four points at a time, the rest one by one), with values below 1.0
// among the first points and the last.
TEST(PatternXY, InterpolatedGridMatchesThePointwiseSplineBitForBit) {
  namespace mg = crystlib::math_gen;
  // x 10, 10.25, ...; intensities doubled by the INTER line; deviations of
  // 0.25 give variances of 0.25, raised to 1.0 where the spline stays below.
  const float ys[] = {100.5f, 0.25f, 300.0f, 0.125f, 50.0f, 400.0f, 0.375f, 120.0f};
  const float sig[] = {3.0f, 0.25f, 2.0f, 0.25f, 5.0f, 0.25f, 0.25f, 4.0f};
  for (int points : {4, 5, 6, 8}) {
    SCOPED_TRACE(points);
    pattern_scratch s("xy_grid");
    std::string d = "XYDATA\nINTER 0.0 2.0 1 0.1\nh2\nh3\nh4\nh5\n";
    crystlib::farray<float, 1> x(points), y(points), v(points), y2(points), v2(points);
    for (int i = 1; i <= points; ++i) {
      x(i) = 10.0f + 0.25f * static_cast<float>(i - 1);
      d += ff::write("(f8.3,2f10.3)", {x(i), ys[i - 1], sig[i - 1]}) + "\n";
      y(i) = 2.0f * ys[i - 1];
      v(i) = (2.0f * sig[i - 1]) * (2.0f * sig[i - 1]);
    }
    auto r = read_text(d, 10);
    ASSERT_EQ(r.stop, "");
    const int m = tp::NPTS(1);
    EXPECT_EQ(m, static_cast<int>((x(points) - 10.0f) / 0.1f + 1.05f));
    mg::spline(x, y, points, 9.9E32f, 9.9E32f, y2);
    mg::spline(x, v, points, 9.9E32f, 9.9E32f, v2);
    int raised = 0;
    for (int k = 1; k <= m; ++k) {
      const float at = 10.0f + static_cast<float>(k - 1) * 0.1f;
      float yk = 0.0f, vk = 0.0f;
      mg::splint(x, y, y2, points, at, yk);
      mg::splint(x, v, v2, points, at, vk);
      raised += yk < 1.0f || vk < 1.0f;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(tp::TXV(k, 1)), std::bit_cast<std::uint32_t>(at)) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(tp::Y(k, 1)), std::bit_cast<std::uint32_t>(std::max(yk, 1.0f))) << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(tp::VAR(k, 1)), std::bit_cast<std::uint32_t>(std::max(vk, 1.0f))) << k;
    }
    EXPECT_GT(raised, 0);
  }
}

TEST(PatternXY, EndOfDataNoDeviationsAndTheXWindow) {
  {
    pattern_scratch s("xy_zero");
    ASSERT_EQ(read_text(std::string(six_comments) + "1 10 0\n2 20 0\n0 0 0\n3 30 0\n", 10).stop, "");
    EXPECT_EQ(tp::NPTS(1), 2);  // three zeros end the data
    EXPECT_FLOAT_EQ(tp::VAR(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(tp::CNORM(1), 1.0f);
  }
  struct row {
    float low, high;
    int npts;
    float first, last;
  } rows[] = {{2000, 18000, 3, 2000, 18000}, {0.5f, 18000, 4, 1500, 18000}, {0, 0, 5, 1500, 19000}};
  for (const auto& rw : rows) {
    pattern_scratch s("xy_window");
    tp::LOW_Range(1) = rw.low;
    tp::HIGH_Range(1) = rw.high;
    ASSERT_EQ(read_text(std::string(six_comments) + "1500 1 1\n2000 1 1\n9000 1 1\n18000 1 1\n19000 1 1\n", 10).stop,
              "");
    EXPECT_EQ(tp::NPTS(1), rw.npts) << rw.low;
    EXPECT_FLOAT_EQ(tp::THMIN(1), rw.first);
    EXPECT_FLOAT_EQ(tp::THMAX(1), rw.last);
  }
}

TEST(PatternXY, Code10Refusals) {
  expect_refusals({
      {"a data line that is not three numbers", std::string(six_comments) + "1 2 3\n4 x 6\n", " Program interrupted",
       " Error reading a profile DATA file:"},
      {"a bad INTER line", "XYDATA\nINTER 1 x 1 0.1\n", " Program interrupted", "at line:    2 !"},
      {"interpolation mode 3", "XYDATA\nINTER 1 1 3 0.1\na\nb\nc\nd\n1 1 1\n2 2 2\n", " Program interrupted",
       "must be 0, 1 or 2"},
      {"end among the leading lines", "c1\nc2\n", " Error on Intensity file, check your instr parameter!", ""},
      {"a single point", std::string(six_comments) + "1 2 3\n", " No observed points in the intensity file", ""},
      {"a data line cut after x", std::string(six_comments) + "1 2 3\n2\n3 4 2\n",
       " A data line of the X,Y,sigma file holds x but no intensity", "pat.dat, line 8"},
      {"x not increasing", std::string(six_comments) + "1 2 3\n3 2 3\n2 2 2\n",
       " The x values of the intensity file do not increase", "line 9"},
      {"x not increasing after comment and empty lines among the data",
       std::string(six_comments) + "1 2 3\n! a note\n\n3 2 3\n# another\n2 2 2\n",
       " The x values of the intensity file do not increase", "line 12"},
      {"interpolation finer than the arrays", "XYDATA\nINTER 1 1 1 0.0001\na\nb\nc\nd\n1 1 1\n2 2 2\n",
       " Too many points", "10001 points were input"},
      {"more lines than the arrays", std::string(six_comments) + [] {
         std::string d;
         for (int i = 1; i <= 1200; ++i) d += std::to_string(i) + " 5 1\n";
         return d;
       }(),
       " Too many points", "the file holds more"},
  }, 10, ".dat", 1000);
}

// Lines of a data file of one layout: x from x0 by 0.05, counts and their
// square roots, each written as the fixed format writes them.
std::string layout_lines(int count, float x0) {
  std::string d;
  for (int k = 0; k < count; ++k) {
    const float y = static_cast<float>(400 + (k * 7) % 90);
    d += ff::write("(f9.3,f11.1,f11.4)", {x0 + 0.05f * static_cast<float>(k), y, std::sqrt(y)}) + "\n";
  }
  return d;
}

// Long runs of lines of one layout, read a run at a time: every point holds
// the values of its line bit for bit (the nearest floats of its decimals),
// a line of zeros or the end of the file ends the data within a run, and a
// refusal of a line within a run names that line.
TEST(PatternXY, Code10RunsOfLinesKeepTheirValuesAndLines) {
  const std::string head = "XYDATA\nh1\nh2\nh3\nh4\nh5\n";
  {
    pattern_scratch s("xy_runs");
    const std::string lines = layout_lines(300, 10.0f);
    ASSERT_EQ(read_text(head + lines + "    0.000        0.0     0.0000\n" + layout_lines(5, 30.0f), 10).stop, "");
    ASSERT_EQ(tp::NPTS(1), 300);
    std::istringstream in(lines);
    std::string l;
    for (int i = 1; std::getline(in, l); ++i) {
      char* e = nullptr;
      const float x = std::strtof(l.c_str(), &e), y = std::strtof(e, &e), sd = std::strtof(e, &e);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(tp::TXV(i, 1)), std::bit_cast<std::uint32_t>(x)) << "point " << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(tp::Y(i, 1)), std::bit_cast<std::uint32_t>(y)) << "point " << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(tp::VAR(i, 1)), std::bit_cast<std::uint32_t>(sd * sd)) << "point " << i;
    }
  }
  {
    pattern_scratch s("xy_runs_end");
    std::string text = head + layout_lines(120, 10.0f);
    text.pop_back();  // no line end after the last line
    ASSERT_EQ(read_text(text, 10).stop, "");
    EXPECT_EQ(tp::NPTS(1), 120);
    EXPECT_FLOAT_EQ(tp::THMAX(1), 10.0f + 0.05f * 119);
  }
  // Line 6 + 100 is the 100th data line.
  const std::string before = head + layout_lines(99, 10.0f), after = layout_lines(50, 20.0f);
  expect_refusals({
      {"a bad number within a run", before + "   15.000      4x0.0    20.0000\n" + after, " Program interrupted",
       " => Please check your input file at line:  106 !"},
      {"x not increasing within a run", before + "   11.000      400.0    20.0000\n" + after,
       " The x values of the intensity file do not increase", " => Data file pat.dat, line 106"},
      {"a line cut after x within a run", before + "   15.000\n" + after,
       " A data line of the X,Y,sigma file holds x but no intensity", " => Data file pat.dat, line 106"},
      {"x not increasing on a line a run took", head + layout_lines(99, 10.0f) + layout_lines(50, 12.0f),
       " The x values of the intensity file do not increase", " => Data file pat.dat, line 106"},
      {"more lines than the arrays in a run", head + layout_lines(1200, 10.0f), " Too many points",
       " => Data file pat.dat, line 1006"},
  }, 10, ".dat", 1000);
}

// ---------------------------------------------------------------- code 11

TEST(PatternXY, Code11NormalisesToTheMeanTimeWithThePoissonVariance) {
  pattern_scratch s("time");
  std::string d = "h1\nh2\nh3\nh4\n5.0 0.5 6.5\n" +
                  ff::write("(5(f6.1,f10.1))", {1.0f, 10.0f, 2.0f, 20.0f, 1.0f, 10.0f, 2.0f, 20.0f}) + "\n";
  ASSERT_EQ(read_text(d, 11).stop, "");
  ASSERT_EQ(tp::NPTS(1), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(tp::Y(i, 1), 15.0f);
  // (T/t)^2 * count: the counts' own variance, not the normalised count.
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 2.25f * 10.0f);
  EXPECT_FLOAT_EQ(tp::VAR(2, 1), 0.5625f * 20.0f);
  EXPECT_FLOAT_EQ(tp::CNORM(1), 1.0f);
  EXPECT_FLOAT_EQ(tp::TXV(4, 1), 6.5f);
  EXPECT_TRUE(has_line(s.listing(), " => Variable time data collection, Normalizing Time:     1.5000"));

  pattern_scratch s2("time_zero");
  std::string z = "h1\nh2\nh3\nh4\n5.0 0.5 9.5\n" + ff::write("(5(f6.1,f10.1))", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                                                 1.0f, 1.0f, 1.0f, 1.0f}) +
                  "\n" + ff::write("(5(f6.1,f10.1))", {1.0f, 1.0f, 0.0f, 1.0f}) + "\n";
  auto r = read_text(z, -11);
  EXPECT_EQ(r.stop, " Zero time in *.DAT");
  EXPECT_TRUE(has_line(r.console, "pat.dat, line 7"));
}

// ---------------------------------------------------------------- code 14

TEST(PatternXY, Code14BanksOfOneFileFeedConsecutivePatterns) {
  pattern_scratch s("tof", 2);
  std::string d =
      "multi-bank title\nInstrument: GEM\nRun number : GEM 12345\n fac_y 1.0\n TEMP2 10.5\nBANK 1 RALF\n"
      "! a comment\n1000 10 1\n1010 30 1\n1030 50 1\n1060 70 1\nBANK 2\n2000 500 15.8113883\n2100 600 20\n2200 0 0\n";
  write_file("banks.dat", d);
  name_pattern(1, "banks", ".dat", 14);
  name_pattern(2, "banks", ".dat", -14);
  ASSERT_EQ(read_pattern(1).stop, "");
  ASSERT_EQ(read_pattern(2).stop, "");
  EXPECT_EQ(tp::NUMOR(1), 12345);
  EXPECT_FLOAT_EQ(tp::TSAMP(1), 10.5f);
  // RALF: per unit of time of flight, the last point dropped.
  EXPECT_EQ(tp::NPTS(1), 3);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 1.5f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 30.0f);  // the sum still holds the step to the dropped point
  // The RALF state stays for the second bank, which starts at its own data.
  EXPECT_EQ(tp::NPTS(2), 2);
  EXPECT_FLOAT_EQ(tp::THMIN(2), 2000.0f);
  EXPECT_FLOAT_EQ(tp::Y(1, 2), 5.0f);
  EXPECT_EQ(tp::ICONSTEP(2), 0);
  EXPECT_FALSE(crystlib::units::is_connected(4));
}

TEST(PatternXY, Code14CellsFromTheVarianceAndMissingDeviations) {
  {
    pattern_scratch s("tof_cells");
    ASSERT_EQ(read_text("title\nfac_y 1.0\nBANK 1\n2000 500 15.8113883\n2100 600 20\n2200 8 0\n", 14).stop, "");
    EXPECT_EQ(tp::NPTS(1), 3);
    EXPECT_EQ(tp::IWW(1, 1), 2);
    EXPECT_EQ(tp::IWW(2, 1), 2);
    EXPECT_FLOAT_EQ(tp::VAR(3, 1), 1.0f);  // a zero deviation takes the factor (1 here)
    EXPECT_TRUE(has_line(s.listing(), "    Maximum R-expected: "));
  }
  {
    pattern_scratch s("tof_nosig");
    ASSERT_EQ(read_text("title\nBANK 1\n2000 0.5 0\n2100 0.6 0\n", 14).stop, "");
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 500.0f);  // the default factor 1000
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), 500.0f);
    EXPECT_FLOAT_EQ(tp::CNORM(1), 1.0f);
    EXPECT_TRUE(has_line(s.listing(),
                         "    Warning! Problem reading variances! => Variance assumed to be equal to Intensity "));
  }
  {
    pattern_scratch s("tof_bad");
    auto r = read_text("title\nBANK 1\n2000 1 1\n2100 one 1\n", 14);
    EXPECT_EQ(r.stop, " Program interrupted");
    EXPECT_TRUE(has_line(r.console, " Error reading a profile DATA file:"));
  }
  {
    pattern_scratch s("tof_header");
    EXPECT_EQ(read_text("title\nno bank line\n", 14).stop, " Error on Intensity file, check your instr parameter!");
  }
}

// Blank lines among the data of a bank, at the end of the file or before the
// next BANK line are passed over: no point is lost and the file is not
// refused.
TEST(PatternXY, Code14BlankLinesArePassedOver) {
  struct row {
    const char* what;
    std::string text;
  } rows[] = {
      {"an empty line among the points", "t\nfac_y 1\nBANK 1 2\n1000 10 1\n\n1010 20 2\nBANK 2\n2000 30 3\n2100 40 4\n"},
      {"blanks and tabs among the points", "t\nfac_y 1\nBANK 1\n1000 10 1\n  \t \n1010 20 2\nBANK 2\n2000 30 3\n2100 40 4\n"},
      {"empty lines before the next bank and at the end",
       "t\nfac_y 1\nBANK 1\n1000 10 1\n1010 20 2\n\n\nBANK 2\n2000 30 3\n2100 40 4\n\n   \n"},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.what);
    pattern_scratch s("tof_blank", 2);
    write_file("banks.dat", rw.text);
    name_pattern(1, "banks", ".dat", 14);
    name_pattern(2, "banks", ".dat", 14);
    ASSERT_EQ(read_pattern(1).stop, "");
    ASSERT_EQ(read_pattern(2).stop, "");
    for (int n : {1, 2}) {
      ASSERT_EQ(tp::NPTS(n), 2);
      EXPECT_FLOAT_EQ(tp::TXV(2, n), n == 1 ? 1010.0f : 2100.0f);
      EXPECT_FLOAT_EQ(tp::Y(2, n), n == 1 ? 20.0f : 40.0f);
      EXPECT_FLOAT_EQ(tp::VAR(2, n), n == 1 ? 4.0f : 16.0f);
    }
  }
}

// ---------------------------------------------------------------- GSAS (code 12)

std::string std_records(const std::vector<int>& cells, const std::vector<float>& y) {
  std::string d;
  for (std::size_t i = 0; i < y.size(); i += 10) {
    std::vector<ff::out_item> it;
    for (std::size_t j = i; j < std::min(i + 10, y.size()); ++j) {
      it.emplace_back(cells[j]);
      it.emplace_back(y[j]);
    }
    d += ff::write("(10(i2,f6.0))", it) + "\n";
  }
  return d;
}

std::string esd_records(int n, float first) {
  std::string d;
  for (int i = 0; i < n; i += 5) {
    std::vector<ff::out_item> it;
    for (int j = i; j < std::min(i + 5, n); ++j) {
      it.emplace_back(first + static_cast<float>(j));
      it.emplace_back(2.0f);
    }
    d += ff::write("(10f8.1)", it) + "\n";
  }
  return d;
}

std::string alt_records(const std::vector<float>& x, float y, float sg) {
  std::string d;
  for (std::size_t i = 0; i < x.size(); i += 4) {
    std::vector<ff::out_item> it;
    for (std::size_t j = i; j < std::min(i + 4, x.size()); ++j) {
      it.emplace_back(32.0f * x[j]);
      it.emplace_back(y);
      it.emplace_back(sg);
    }
    d += ff::write("(4(f8.0,f7.2,f5.2))", it) + "\n";
  }
  return d;
}

TEST(PatternGsas, StandardBankWithEightItemsAndItsCells) {
  pattern_scratch s("gsas_std");
  std::string d = "GSAS title\nBANK 1 12 2 CONST 1000.0 5.0 0 0\n" +
                  std_records({2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1}, {400, 0, 3, 4, 5, 6, 7, 8, 9, 10, 80, 12});
  ASSERT_EQ(read_text(d, 12, ".gsa").stop, "");
  EXPECT_EQ(tp::NPTS(1), 12);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.05f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 10.0f + 11 * 0.05f);
  EXPECT_EQ(tp::IWW(1, 1), 2);
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 200.0f);
  EXPECT_EQ(tp::IWW(2, 1), 1);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::VAR(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::VAR(11, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::CNORM(1), 1.0f);
  auto l = s.listing();
  EXPECT_TRUE(has_line(l, " => Number of items read in BANK line:  8"));
  EXPECT_TRUE(has_line(l, " -> DATTYP          : STD"));
}

TEST(PatternGsas, BankLineMustStandInTheFirstSevenLines) {
  for (int heading : {6, 7}) {
    pattern_scratch s("gsas_head");
    std::string d;
    for (int i = 0; i < heading; ++i) d += "heading " + std::to_string(i) + "\n";
    d += "BANK 1 2 1 CONST 100 10 0 0 STD\n" + std_records({1, 1}, {5, 6});
    auto r = read_text(d, 12, ".gsa");
    if (heading == 6) {
      EXPECT_EQ(r.stop, "");
    } else {
      EXPECT_EQ(r.stop, " => Error in the input GSAS-file: BANK not found!");
    }
  }
}

TEST(PatternGsas, EsdBanksAndTheTimeOfFlightWindow) {
  struct row {
    const char* type;
    float low, high;
    int npts;
    float first;
  } rows[] = {{"ESD", 1000, 20000, 39, 1000}, {"STD", 1000, 20000, 60, 500}, {"ESD", 1000, 0.5f, 60, 500}};
  for (const auto& rw : rows) {
    pattern_scratch s("gsas_esd");
    tp::LOW_Range(1) = rw.low;
    tp::HIGH_Range(1) = rw.high;
    std::string d = "t\nBANK 1 60 12 CONST 50000 50000 0 0 " + std::string(rw.type) + "\n";
    if (std::string(rw.type) == "ESD")
      d += esd_records(60, 100.0f);
    else
      d += std_records(std::vector<int>(60, 1), std::vector<float>(60, 100.0f));
    ASSERT_EQ(read_text(d, 12, ".gsa").stop, "") << rw.type;
    EXPECT_EQ(tp::NPTS(1), rw.npts) << rw.type << rw.high;
    EXPECT_FLOAT_EQ(tp::THMIN(1), rw.first);
    EXPECT_FLOAT_EQ(tp::TXV(1, 1), rw.first);
  }
  pattern_scratch s("gsas_esd_cnorm");
  ASSERT_EQ(read_text("t\nBANK 1 5 1 CONST 1000 100 0 0 ESD\n" + esd_records(5, 4.0f), 12, ".gsa").stop, "");
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(tp::CNORM(1), (1.0f + 0.8f + 4.0f / 6 + 4.0f / 7 + 0.5f) / 5);
}

TEST(PatternGsas, AltBanksInRalfAndConstantBinning) {
  const std::vector<float> x{1000, 1010, 1030, 1060, 1100};
  {
    pattern_scratch s("gsas_ralf");
    ASSERT_EQ(read_text("t\nBANK 1 5 2 RALF 32000 320 0 0 ALT\n" + alt_records(x, 20.0f, 2.0f), 12, ".gsa").stop, "");
    EXPECT_EQ(tp::NPTS(1), 4);
    EXPECT_EQ(tp::ICONSTEP(1), 0);
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 2000.0f);
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), 200.0f * 200.0f);
    EXPECT_FLOAT_EQ(tp::Y(2, 1), 1000.0f);
    EXPECT_FLOAT_EQ(tp::THMIN(1), 1000.0f);
    EXPECT_FLOAT_EQ(tp::STEP(1), 10.0f);
    EXPECT_FLOAT_EQ(tp::THMAX(1), 1060.0f);
    EXPECT_FLOAT_EQ(tp::TXV(5, 1), 1090.0f);
  }
  {
    pattern_scratch s("gsas_altconst");
    ASSERT_EQ(read_text("t\nBANK 1 5 2 CONST 32000 320 0 0 ALT\n" + alt_records(x, 20.0f, 2.0f), 12, ".gsa").stop,
              "");
    EXPECT_EQ(tp::NPTS(1), 5);
    EXPECT_EQ(tp::ICONSTEP(1), 1);
    EXPECT_FLOAT_EQ(tp::TXV(5, 1), 1100.0f);
    // The start and the step in the unit of the x values, as the x values.
    EXPECT_FLOAT_EQ(tp::THMIN(1), 1000.0f);
    EXPECT_FLOAT_EQ(tp::STEP(1), 10.0f);
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(tp::CNORM(1), 0.2f);
  }
}

TEST(PatternGsas, ConsecutiveBanksAndAShortBank) {
  {
    // The first bank says 12 points and holds 8 before the next BANK line:
    // the file is refused, with both counts.
    pattern_scratch s("gsas_short_bank", 2);
    write_file("two.gsa", "title\nBANK 1 12 2 CONST 1000 10 0 0 ESD\n" + esd_records(8, 50.0f) +
                              "BANK 2 6 1 CONST 2000 20\n" +
                              std_records({1, 2, 1, 1, 1, 1}, {70, 80, 90, 100, 110, 120}));
    name_pattern(1, "two", ".gsa", 12);
    const auto r = read_pattern(1);
    EXPECT_EQ(r.stop, " The data file ends before the points its BANK line declares");
    EXPECT_TRUE(has_line(r.console, "The BANK line declares 12 points, the data file holds 8 of them"));
  }
  pattern_scratch s("gsas_banks", 2);
  // Each bank holds its points: the second bank's BANK line is read by the
  // second pattern.
  std::string d = "title\nBANK 1 8 2 CONST 1000 10 0 0 ESD\n" + esd_records(8, 50.0f) +
                  "BANK 2 6 1 CONST 2000 20\n" + std_records({1, 2, 1, 1, 1, 1}, {70, 80, 90, 100, 110, 120});
  write_file("two.gsa", d);
  name_pattern(1, "two", ".gsa", 12);
  name_pattern(2, "two", ".gsa", 12);
  ASSERT_EQ(read_pattern(1).stop, "");
  ASSERT_EQ(read_pattern(2).stop, "");
  EXPECT_EQ(tp::NPTS(1), 8);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 10.0f + 7 * 0.1f);
  EXPECT_FLOAT_EQ(tp::Y(8, 1), 57.0f);
  // Six items: the data layout is STD again, the last coefficients stay.
  EXPECT_EQ(tp::NPTS(2), 6);
  EXPECT_FLOAT_EQ(tp::THMIN(2), 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(1, 2), 70.0f);
  EXPECT_FLOAT_EQ(tp::VAR(2, 2), 40.0f);
  EXPECT_TRUE(has_line(s.listing(), " -> COEFFS          :       2000.000        20.000         0.000         0.000"));
}

// Blank lines (empty or records of blanks) between two banks are passed
// over: the second pattern reads the second bank's BANK line and points.
TEST(PatternGsas, BlankLinesBetweenBanks) {
  const std::string gaps[] = {"\n", "\n\n", std::string(80, ' ') + "\n", " \t \n"};
  for (const std::string& between : gaps) {
    SCOPED_TRACE("[" + between + "]");
    pattern_scratch s("gsas_gap", 2);
    write_file("two.gsa", "title\nBANK 1 8 2 CONST 1000 10 0 0 ESD\n" + esd_records(8, 50.0f) + between +
                              "BANK 2 6 1 CONST 2000 20 0 0 ESD\n" + esd_records(6, 70.0f));
    name_pattern(1, "two", ".gsa", 12);
    name_pattern(2, "two", ".gsa", 12);
    ASSERT_EQ(read_pattern(1).stop, "");
    ASSERT_EQ(read_pattern(2).stop, "");
    EXPECT_EQ(tp::NPTS(1), 8);
    EXPECT_FLOAT_EQ(tp::Y(8, 1), 57.0f);
    ASSERT_EQ(tp::NPTS(2), 6);
    EXPECT_FLOAT_EQ(tp::THMIN(2), 20.0f);
    EXPECT_FLOAT_EQ(tp::Y(6, 2), 75.0f);
    EXPECT_FLOAT_EQ(tp::VAR(6, 2), 4.0f);
  }
}

TEST(PatternGsas, Refusals) {
  struct row {
    const char* bank;
    const char* stop;
  } rows[] = {
      {"BANK 1 5 1 RALF 1 1 0 0 STD", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 5 1 RALF 1 1 0 0 ESD", " => Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 5 1 LOG6 1 1 0 0 ALT", " => Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"BANK 1 5 1 CONST 1 1 0 0 FXYE", " => Error in the input GSAS-file: unknown DATTYP"},
      {"BANK 1 5 1 const 1 1 0 0 STD", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 five 1 CONST 1 1 0 0", " Error on Intensity file, check your instr parameter!"},
      {"BANK 1 5000 1 CONST 1 1 0 0", " Too many points"},
      {"BANK 1 5 1 CONST 100 0 0 0", " Error on Intensity file, check your instr parameter!"},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("gsas_err", 1, 1000);
    auto r = read_text("t\n" + std::string(rw.bank) + "\n" + esd_records(5, 1.0f), 12, ".gsa");
    EXPECT_EQ(r.stop, rw.stop) << rw.bank;
  }
}

}  // namespace
