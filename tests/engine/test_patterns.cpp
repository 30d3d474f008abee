// Observed patterns: the frame every instrument code shares (defaults, the
// end of a pattern, the file kept open for the next pattern, step reduction,
// refusals naming the file and the line) through the free format of code 0,
// and the fixed-column layouts of codes 1 to 8 and -4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "engine/read_intens_io.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;
namespace ff = crystlib::fortran_format;

// Each line gets a closing newline, so a search in the joined text cannot match across two lines
// by accident, and a failure message prints the console as it looked.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Free-format intensities, ten a line.
std::string free_values(const std::vector<float>& y) {
  // The default stream format keeps six significant digits, enough for the whole numbers that ramp
  // gives; a value needing more digits would reach the file rounded.
  std::ostringstream s;
  // The line is broken after each tenth value and after the last one, so 201 values give twenty
  // full lines and one line of a single value. An empty vector gives an empty string.
  for (std::size_t i = 0; i < y.size(); ++i) s << y[i] << ((i % 10 == 9 || i + 1 == y.size()) ? "\n" : " ");
  return s.str();
}

// Values rise by one from first, so each point has its own intensity and a value stored at the
// wrong index shows up at once: with the default start, point i of the file holds 99 + i.
std::vector<float> ramp(int n, float first = 100.0f) {
  std::vector<float> y;
  for (int i = 0; i < n; ++i) y.push_back(first + static_cast<float>(i));
  return y;
}

// The leading space is part of the text. The tests compare the whole stop message with it, so a
// change of wording or spacing in the reader must be matched here.
const char* const kErrorExit = " Error on Intensity file, check your instr parameter!";

// ---------------------------------------------------------------- code 0 and the frame

TEST(PatternFrame, RangeLineThenIntensitiesFillsEveryValueOfThePattern) {
  // Follows one plain pattern through every array it fills. The range gives (10.0 - 0.0) / 0.05 +
  // 1 = 201 points, which is why the ramp has 201 values; points 11 and 12 are then spoiled to
  // reach the rule for counts that are not positive.
  pattern_scratch s("frame_range");
  std::vector<float> y = ramp(201);
  y[10] = 0.0f;
  y[11] = -3.0f;
  auto r = read_text("0.0 0.05 10.0\n" + free_values(y), 0);
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::NPTS(1), 201);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 0.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.05f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::TXV(201, 1), 10.0f);
  // The abscissa goes one point past the pattern: entry 202 is the last x plus one step, 10.0 +
  // 0.05, although NPTS stays 201.
  EXPECT_FLOAT_EQ(tp::TXV(202, 1), 10.05f);
  EXPECT_EQ(tp::ICONSTEP(1), 1);
  EXPECT_FLOAT_EQ(tp::CNORM(1), 1.0f);
  for (int i = 1; i <= 201; ++i) {
    EXPECT_FLOAT_EQ(tp::TXV(i, 1), static_cast<float>(i - 1) * 0.05f);
    EXPECT_EQ(tp::IWW(i, 1), 1);
  }
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 100.0f);
  // With one counting cell a point and a normalisation of 1, the variance is the count itself:
  // point 201 holds 100 + 200 = 300.
  EXPECT_FLOAT_EQ(tp::VAR(201, 1), 300.0f);
  // A zero or negative count is kept as read; its variance is 1.0, never a
  // zero or negative weight.
  EXPECT_FLOAT_EQ(tp::Y(11, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::VAR(11, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::Y(12, 1), -3.0f);
  EXPECT_FLOAT_EQ(tp::VAR(12, 1), 1.0f);
  auto l = s.listing();
  // This must be an ASSERT: the next check indexes the listing, and a shorter listing would be
  // read out of bounds if the test went on.
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[1], " => Reading Intensity data  =>>");
}

// The search for the range line allows seven lines of text before it and gives up at the eighth.
// Comment lines starting with ! or # are passed over without using up that allowance, so the third
// head has ten lines and still reads.
TEST(PatternFrame, RangeLineIsLookedForPastCommentsAndUpToSevenTextLines) {
  struct row {
    std::string head;
    bool read;
  } rows[] = {
      {"a\nb\nc\nd\ne\nf\ng\n", true},                 // seven text lines
      {"a\nb\nc\nd\ne\nf\ng\nh\n", false},             // eight: the error exit
      {"!c\n#c\n!c\na\nb\nc\nd\ne\nf\ng\n", true},     // comment lines do not count
      {"1.0 2.0\nx\n", true},                          // two numbers are not a range line
  };
  for (const auto& rw : rows) {
    // Each row gets its own scratch object, so that the result of a row does not rest on what the
    // row before it left behind.
    pattern_scratch s("frame_head");
    // The line put after each head declares (14 - 10) / 1 + 1 = 5 points, matching the five values
    // that follow, so the head alone decides whether the read succeeds.
    auto r = read_text(rw.head + "10 1 14\n1 2 3 4 5\n", 0);
    if (rw.read) {
      EXPECT_EQ(r.stop, "") << rw.head;
      EXPECT_EQ(tp::NPTS(1), 5) << rw.head;
    } else {
      EXPECT_EQ(r.stop, kErrorExit) << rw.head;
    }
  }
}

// A BANK line takes the place of the range line: it gives the number of points directly, and the
// end of the pattern is worked out from it as 1000 + 1999 * 5 = 10995.
TEST(PatternFrame, BankLineGivesBankCountStartAndStep) {
  // The third argument makes room for 3000 points; the limit that applies without it, 1999 points
  // as the refusal tests quote it, is one short of the 2000 used here.
  pattern_scratch s("frame_bank", 1, 3000);
  // The edit descriptors put BANK in columns 1 to 4, the bank number and the count in two fields
  // of ten, and t47 jumps to column 47 for the start and the step.
  std::string bank = ff::write("(a4,2i10,t47,2f10.1)", {"BANK", 1, 2000, 1000.0f, 5.0f});
  auto r = read_text(bank + "\n" + free_values(ramp(2000)), 0);
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::NPTS(1), 2000);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 1000.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 5.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 10995.0f);
  EXPECT_EQ(ri::bank_number, 1);
  EXPECT_FLOAT_EQ(tp::TXV(2000, 1), 10995.0f);
}

// The count is the range over the step, rounded to the nearest whole number, plus one. For 0 to
// 1.0 by 0.3 that is 3.33, so 3 + 1 = 4 points; for 5 to 9.9 by 2 it is 2.45, so 2 + 1 = 3.
TEST(PatternFrame, NumberOfPointsOfARangeRoundsAtOneHalfStep) {
  struct row {
    const char* range;
    int npts;
  } rows[] = {{"0 0.3 1.0", 4}, {"0 0.25 1.0", 5}, {"10 0.02 10.1", 6}, {"5 2 9.9", 3}};
  for (const auto& rw : rows) {
    pattern_scratch s("frame_round");
    // Ten values are written for every row although at most six are needed: values left over after
    // the last point are no error.
    auto r = read_text(std::string(rw.range) + "\n" + free_values(ramp(10)), 0);
    EXPECT_EQ(r.stop, "") << rw.range;
    EXPECT_EQ(tp::NPTS(1), rw.npts) << rw.range;
  }
}

TEST(PatternFrame, StepReductionKeepsEveryKthPoint) {
  pattern_scratch s("frame_ste");
  // ISTEP is set before the read because the reduction is applied to the pattern as it is read.
  // The file holds 100 points and 100 / 3 leaves 33, so kept point k is point 3k - 2 of the file
  // and the last one kept is point 97.
  tp::ISTEP(1) = 3;
  auto r = read_text("1 0.5 50.5\n" + free_values(ramp(100)), 0);
  ASSERT_EQ(r.stop, "");
  EXPECT_EQ(tp::NPTS(1), 33);
  EXPECT_FLOAT_EQ(tp::STEP(1), 1.5f);
  // The end follows the kept points and not the range line: 1.0 + 1.5 * 32 = 49.0, where the file
  // runs to 50.5.
  EXPECT_FLOAT_EQ(tp::THMAX(1), 1.0f + 1.5f * 32);
  for (int k = 1; k <= 33; ++k) {
    EXPECT_FLOAT_EQ(tp::Y(k, 1), 100.0f + static_cast<float>(3 * k - 3));
    EXPECT_FLOAT_EQ(tp::TXV(k, 1), 1.0f + 0.5f * static_cast<float>(3 * k - 3));
  }
  // The entry past the end is extended with the reduced step: 2 * 49.0 - 47.5 = 50.5.
  EXPECT_FLOAT_EQ(tp::TXV(34, 1), 2 * tp::TXV(33, 1) - tp::TXV(32, 1));
}

TEST(PatternFrame, PatternsNamingOneFileReadItOnwardsOthersOpenTheirOwn) {
  pattern_scratch s("frame_shared", 3);
  // Two patterns follow one another in this file. The first range asks for three values, which
  // ends exactly before the line "10 1 13", so the second read finds its own range line there.
  write_file("two.dat", "0 1 2\n1 2 3\n10 1 13\n4 5 6 7\n");
  write_file("other.dat", "! own file\n5 1 6\n8 9\n");
  name_pattern(1, "two", ".dat", 0);
  name_pattern(2, "two", ".dat", 0);
  name_pattern(3, "other", ".dat", 0);
  // The order of the reads matters. Pattern 1 leaves the file open because pattern 2 names the
  // same one, and pattern 2 goes on from that position; the file is closed after it because
  // pattern 3 names another.
  ASSERT_EQ(read_pattern(1).stop, "");
  EXPECT_TRUE(ri::data_file_open);
  ASSERT_EQ(read_pattern(2).stop, "");
  EXPECT_FALSE(ri::data_file_open);
  ASSERT_EQ(read_pattern(3).stop, "");
  EXPECT_EQ(tp::NPTS(1), 3);
  EXPECT_EQ(tp::NPTS(2), 4);
  EXPECT_FLOAT_EQ(tp::THMIN(2), 10.0f);
  EXPECT_FLOAT_EQ(tp::Y(4, 2), 7.0f);
  EXPECT_EQ(tp::NPTS(3), 2);
  EXPECT_FLOAT_EQ(tp::Y(2, 3), 9.0f);
  // After the last pattern no data file may stay connected to unit 4, or a later open of that unit
  // would meet a leftover file.
  EXPECT_FALSE(crystlib::units::is_connected(4));
}

TEST(PatternFrame, RefusalsNameTheFileAndTheLine) {
  // A row gives a label, the file text, the exact stop message and a fragment of the explanation;
  // a number at the end is the instrument code. The range "0 0.001 10" asks for 10001 points and
  // is refused on the count alone, though its file has only one intensity. "5 1 5" gives one point
  // and "10 1 5" none, and a pattern needs at least two.
  expect_refusals({
      {"no range line", "! only\n! comments\n", " End of file *.DAT", "pat.dat, line 2"},
      {"intensities missing", "0 1 9\n1 2 3\n", " The data file ends before the 10 points its range declares",
       "pat.dat, line 2"},
      {"intensity not a number", "0 1 3\n1 x 3 4\n", kErrorExit, "pat.dat, line 2"},
      {"zero step", "0 0 9\n1 2\n", kErrorExit, "not positive"},
      {"negative step", "9 -1 0\n1 2\n", kErrorExit, "line 1"},
      {"more points than the arrays", "0 0.001 10\n1\n", " Too many points", "Program can handle 1999 points, 10001"},
      {"a single point", "5 1 5\n7\n", " No observed points in the intensity file", "at least two"},
      {"range going down", "10 1 5\n7\n", " No observed points in the intensity file", "0 point(s)"},
      {"BANK items not numbers", "BANK 1 x\n", kErrorExit, "line 1"},
      {"unknown code", "0 1 2\n1 2 3\n", " Invalid INSTR parameter", "", 15},
      {"code -12", "0 1 2\n1 2 3\n", " Invalid INSTR parameter", "", -12},
      {"code -13", "0 1 2\n1 2 3\n", " Invalid INSTR parameter", "", -13},
  }, 0, ".dat");
}

TEST(PatternFrame, IntensitiesBeyondTheirRangeAreRefusedWithTheirLine) {
  // One intensity (or standard deviation) beyond the range of an intensity,
  // in the layouts of several instrument codes: the refusal names the point
  // by the line it was read from and quotes that line.
  const std::string stop = " An intensity of the data file lies outside its range";
  // Fixed layouts of ten fields of 8 columns, one field holding 2.0E10.
  const std::string hundreds = "   100.0   100.0   100.0   100.0   100.0   100.0   100.0   100.0   100.0   100.0\n";
  // These lines serve as deviations. They have the same ten fields of eight columns as the
  // intensity lines, so either kind can stand wherever the layout expects one.
  const std::string twos = "     2.0     2.0     2.0     2.0     2.0     2.0     2.0     2.0     2.0     2.0\n";
  std::string huge = hundreds;
  // Offset 24 with length 8 is exactly the fourth field. The replacement is also eight characters
  // long, so the six fields after it keep their columns.
  huge.replace(24, 8, "  2.0E10");
  const std::string code4 = "! synchrotron\n2.0 0.01 2.18\n" + hundreds + twos + huge + twos;
  const std::string code8 = "title\nsecond\n10 1 39\n" + hundreds + hundreds + huge + twos + twos + twos;
  // The bounds are 1.0E+09 either way for an intensity and 0 to 1.0E+09 for a deviation. The last
  // row is refused at only 2e7 because the code 14 reader multiplies by 1000 first, giving 2e10.
  expect_refusals({
      {"free format (code 0)", "10.0 0.1 11.0\n1 2 3 4 5\n6 7 1e38 9 10\n11\n", stop,
       "pat.dat, line 3"},
      {"free format, the quoted line", "10.0 0.1 11.0\n1 2 3 4 5\n6 7 1e38 9 10\n11\n", stop, "'6 7 1e38 9 10'"},
      {"free format, a negative intensity", "10.0 0.1 11.0\n1 2 3 4 5\n6 7 -2e9 9 10\n11\n", stop,
       "The intensity -2.000000E+09 must lie between -1.0E+09 and 1.0E+09"},
      {"intensity and deviation lines (code 4)", code4, stop, "pat.dat, line 5", 4},
      {"blocks of intensities, then of deviations (code 8)", code8, stop, "pat.dat, line 6", 8},
      {"x y sigma (code 10)", "XYDATA\n\n\n\n\n\n10.0 100 10\n10.1 1e38 10\n10.2 100 10\n", stop,
       "pat.dat, line 8", 10},
      {"x y sigma, a sigma (code 10)", "XYDATA\n\n\n\n\n\n10.0 100 10\n10.1 100 10\n10.2 100 2e9\n", stop,
       "The standard deviation of an intensity 2.000000E+09 must lie between 0 and 1.0E+09", 10},
      {"a time-of-flight bank (code 14)", "title\nBANK 1 3 3 SLOG\n1000 0.1 0.01\n1010 2e7 0.01\n1020 0.1 0.01\n",
       stop, "pat.dat, line 4", 14},
  }, 0, ".dat");
}

TEST(PatternFrame, MultiBankRefusalShowsTheValueAsTheFileHoldsIt) {
  // The multi-bank time-of-flight file multiplies what it reads by fac_y
  // (1000 unless a fac_y line says otherwise) and, in a RALF bank, divides
  // it by the point's step: the refusal quotes the value of the line, the
  // range that value must lie in, and the factor, so that the number shown
  // is the one the user finds on the quoted line. (The console shows each
  // line of the refusal after " =>".) The other layouts that scale what
  // they read (the INTER y factor of the X,Y,sigma file, the normalisation
  // to the mean counting time, a GSAS RALF bank) do the same, and a finite
  // value whose product or square leaves single precision is refused as the
  // number the file holds, not as a value that is not a number.
  struct row {
    const char* what;
    std::string text;
    std::vector<std::string> lines;  // from the range line on, in order
    // Most rows are multi-bank files and leave this out; the rows for the X,Y,sigma, variable
    // counting time and GSAS layouts give their own code at the end.
    int code = 14;
  };
  const std::string points = "1000 0.1 0.01\n1010 2e7 0.01\n1020 0.1 0.01\n";
  // The range quoted is 1.0E+09 divided by the factor of the point. With fac_y 20 it is 5.0E+07;
  // in the RALF bank with step 0.5 it is 5.0E+08; with a mean time of 20 over a point's 10 the
  // factor is 2, again 5.0E+08; in the GSAS bank the step is 16 / 32 = 0.5, the factor 2000 and
  // the bound 500000. Three rows pass the single precision limit of about 3.4E+38: 5e35 * 1000,
  // the square of 3e16 * 1000, and the square of 2e19.
  const std::vector<row> rows = {
      {"the default factor",
       "title\nBANK 1 3 3 SLOG\n" + points,
       {" => The intensity 2.000000E+07 must lie between -1.0E+06 and 1.0E+06: file pat.dat, line 4",
        " =>    '1010 2e7 0.01'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 1000"}},
      {"a standard deviation, the default factor",
       "title\nBANK 1 3 3 SLOG\n1000 0.1 0.01\n1010 1 3.5e6\n1020 0.1 0.01\n",
       {" => The standard deviation of an intensity 3.500000E+06 must lie between 0 and 1.0E+06: file pat.dat, "
        "line 4",
        " =>    '1010 1 3.5e6'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 1000"}},
      {"a factor of the file",
       "title\n fac_y 20\nBANK 1 3 3 SLOG\n1000 0.1 0.01\n1010 6e7 0.01\n1020 0.1 0.01\n",
       {" => The intensity 6.000000E+07 must lie between -5.0E+07 and 5.0E+07: file pat.dat, line 5",
        " =>    '1010 6e7 0.01'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 20"}},
      {"a RALF bank: divided by the step",
       "title\nfac_y 1\nBANK 1 4 4 RALF\n1000 0.1 0.01\n1000.5 8e8 0.01\n1001 0.1 0.01\n1001.5 0.1 0.01\n",
       {" => The intensity 8.000000E+08 must lie between -5.0E+08 and 5.0E+08: file pat.dat, line 5",
        " =>    '1000.5 8e8 0.01'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 1 and divided by the "
        "step of their point (here 0.5)"}},
      // A factor of 1 keeps the refusal as every other layout words it.
      {"a factor of 1",
       "title\nfac_y 1\nBANK 1 3 3 SLOG\n1000 0.1 0.01\n1010 2e9 0.01\n1020 0.1 0.01\n",
       {" => The intensity 2.000000E+09 must lie between -1.0E+09 and 1.0E+09: file pat.dat, line 5",
        " =>    '1010 2e9 0.01'", " => Data file pat.dat, line 5"}},
      {"an intensity beyond single precision once multiplied by fac_y",
       "title\nBANK 1 3 3 SLOG\n" "1000 0.1 0.01\n1010 5e35 0.01\n1020 0.1 0.01\n",
       {" => The intensity 5.000000E+35 must lie between -1.0E+06 and 1.0E+06: file pat.dat, line 4",
        " =>    '1010 5e35 0.01'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 1000"}},
      {"a standard deviation whose variance leaves single precision",
       "title\nBANK 1 3 3 SLOG\n" "1000 0.1 0.01\n1010 1 3e16\n1020 0.1 0.01\n",
       {" => The standard deviation of an intensity 3.000000E+16 must lie between 0 and 1.0E+06: file pat.dat, "
        "line 4",
        " =>    '1010 1 3e16'",
        " => The intensities and standard deviations of this file are read multiplied by fac_y = 1000"}},
      {"X,Y,sigma: the y factor of the INTER line",
       "XYDATA\nINTER 1 10 0 0\n\n\n\n\n10.0 100 10\n10.1 2e8 10\n10.2 100 10\n",
       {" => The intensity 2.000000E+08 must lie between -1.0E+08 and 1.0E+08: file pat.dat, line 8",
        " =>    '10.1 2e8 10'",
        " => The intensities and standard deviations of this file are read multiplied by the y factor of the INTER "
        "line = 10"},
       10},
      {"X,Y,sigma: a factor of 1 and a sigma whose square leaves single precision",
       "XYDATA\n\n\n\n\n\n10.0 100 10\n10.1 100 2e19\n10.2 100 10\n",
       {" => The standard deviation of an intensity 2.000000E+19 must lie between 0 and 1.0E+09: file pat.dat, line 8",
        " =>    '10.1 100 2e19'", " => Data file pat.dat, line 8"},
       10},
      {"variable counting time: normalised to the mean time",
       "h1\nh2\nh3\nh4\n10 1 12\n  10.0     6.0E8  20.0     100.0  30.0     100.0\n",
       {" => The intensity 6.000000E+08 must lie between -5.0E+08 and 5.0E+08: file pat.dat, line 6",
        " =>    '10.0     6.0E8  20.0     100.0  30.0     100.0'",
        " => The intensities and standard deviations of this file are read multiplied by the mean counting time = 20 "
        "and divided by the counting time of their point (here 10)"},
       11},
      {"GSAS RALF bank: multiplied by 1000 over the step",
       "title\nBANK 1 4 1 RALF 32000 16 32000 0.001 ALT\n"
       "   32000600000..0100   32016 1.0000.0100   32032 1.0000.0100   32048 1.0000.0100\n",
       {" => The intensity 6.000000E+05 must lie between -500000 and 500000: file pat.dat, line 3",
        " =>    '32000600000..0100   32016 1.0000.0100   32032 1.0000.0100   32048 1.0000.0100'",
        " => The intensities and standard deviations of this file are read multiplied by 1000 and divided by the "
        "step of their point, the file's TOF step over 32 (here 0.5)"},
       12},
  };
  for (const row& rw : rows) {
    pattern_scratch s("bank_refusal");
    auto r = read_text(rw.text, rw.code);
    EXPECT_EQ(r.stop, " An intensity of the data file lies outside its range") << rw.what;
    // Looks for the first console line that starts with " => The "; rfind with position 0 can only
    // match at the beginning. What the console prints before the refusal is therefore not
    // compared.
    auto at = std::find_if(r.console.begin(), r.console.end(),
                           [](const std::string& l) { return l.rfind(" => The ", 0) == 0; });
    ASSERT_NE(at, r.console.end()) << rw.what << "\n" << join(r.console);
    // The copy takes as many lines as the row expects but no more than the console still has. A
    // refusal that is too short then gives a shorter vector and a failed comparison instead of a
    // read past the end.
    const std::vector<std::string> got(at, at + std::min<std::ptrdiff_t>(r.console.end() - at, rw.lines.size()));
    EXPECT_EQ(got, rw.lines) << rw.what << "\n" << join(r.console);
  }
}

// The name given to the pattern has no file behind it. Only a part of the stop message is searched
// for, so the rest of its text is free to differ.
TEST(PatternFrame, MissingDataFileStopsWithTheOpeningMessage) {
  pattern_scratch s("frame_missing");
  name_pattern(1, "absent", ".dat", 0);
  auto r = read_pattern(1);
  EXPECT_NE(r.stop.find("Error opening file CODEFIL.DAT"), std::string::npos) << r.stop;
}

TEST(PatternFrame, DattLineGoesToTheRpaFileWhenAsked) {
  pattern_scratch s("frame_datt");
  // JCIL set to 1 asks for the line. The run number and the sample value have to be in place
  // before the read, because the line is written during it.
  tp::JCIL = 1;
  tp::NUMOR(1) = 12;
  tp::TSAMP(1) = 1.5f;
  // Unit 2 must be open before the pattern is read, and closed before the file is read back so
  // that all its output has reached the disk.
  crystlib::units::open_unit(2, "job.rpa", "replace", "asis", "write");
  ASSERT_EQ(read_text("BANK    3   4                                 1.0  1.0\n1 2 3 4\n", 0).stop, "");
  crystlib::units::close_unit(2);
  auto l = read_lines("job.rpa");
  ASSERT_EQ(l.size(), 1u);
  // The fields are the run number 12, the bank number 3 from the BANK line (its 4 is the number of
  // points) and the sample value with two decimals.
  EXPECT_EQ(l[0], "DATT       12   3        1.50");
}

// ---------------------------------------------------------------- codes 1 to 8 and -4

// The counting cells of a pattern read again: each point has the cells of
// the file read last, 1 where it gives none, whatever an earlier file gave
// (longer or shorter, with cells or without, reduced in steps or not), in a
// column long enough to be cleared page by page.
TEST(PatternFixed, CountingCellsAreThoseOfTheFileReadLast) {
  pattern_scratch s("cells_again", 1, 30000);
  // Builds a code 1 file of n points, ten pairs of cells and count a line. The cells go round in a
  // cycle of seven from first_cells, so with 2 they run 2 to 8 and then start again, and a shift
  // by a few points is visible.
  auto code1 = [](int n, int first_cells) {
    std::string data = "10.0 0.5 " + ff::write("(f6.1)", {10.0f + 0.5f * static_cast<float>(n - 1)}) + "\n";
    for (int i = 0; i < n; i += 10) {
      std::vector<ff::out_item> items;
      for (int j = i; j < std::min(i + 10, n); ++j) {
        items.emplace_back(first_cells + j % 7);
        items.emplace_back(static_cast<float>(100 + j));
      }
      data += ff::write("(10(i2,f6.0))", items) + "\n";
    }
    return data;
  };
  // cells chooses the layout: true writes a code 1 file with counting cells, false a free-format
  // file without any. step is the value given to ISTEP.
  struct Read {
    bool cells;
    int n, step;
  };
  // The order is the test. The 2500 cells of the first file reach far beyond the two short files
  // after it, so when the fourth file brings 2600 points without cells, anything left uncleared
  // between points 301 and 2500 would show as a value other than 1.
  const Read reads[] = {{true, 2500, 0}, {false, 300, 0}, {true, 120, 0}, {false, 2600, 0},
                        {true, 900, 0},  {true, 800, 2},  {false, 700, 3}, {true, 40, 0}};
  for (const Read& rd : reads) {
    tp::ISTEP(1) = rd.step;
    const std::string range = "10.0 0.5 " + ff::write("(f7.1)", {10.0f + 0.5f * static_cast<float>(rd.n - 1)}) + "\n";
    // Both branches must declare the same range for the same n, since the count checked below is
    // taken from n and not from the file.
    const auto r = rd.cells ? read_text(code1(rd.n, 2), 1) : read_text(range + free_values(ramp(rd.n)), 0);
    ASSERT_EQ(r.stop, "") << rd.n;
    // A step of 0 means no reduction and counts as 1. With 700 points and step 3, the whole-number
    // division leaves 233 points.
    const int ste = std::max(rd.step, 1);
    ASSERT_EQ(tp::NPTS(1), rd.n / ste) << rd.n;
    for (int k = 1; k <= tp::NPTS(1); ++k) {
      const int j = 1 + (k - 1) * ste;  // the point of the file
      // The expected cells follow the point of the file, not the kept point. With step 2, kept
      // point 5 is point 9 of the file and has 2 + 8 % 7 = 3 cells.
      ASSERT_EQ(tp::IWW(k, 1), rd.cells ? 2 + (j - 1) % 7 : 1) << rd.n << " points, point " << k;
    }
  }
}

TEST(PatternFixed, Code1CellsAndIntensitiesTenPairsALine) {
  pattern_scratch s("code1");
  // The range gives (16.0 - 10.0) / 0.5 + 1 = 13 points, so the second data line holds only three
  // pairs.
  std::string data = "10.0 0.5 16.0\n";
  std::vector<int> cells{2, 0, 1, 4, 1, 1, 1, 1, 1, 1, 3, 1, 2};
  std::vector<float> y{400, 0, 50, 80, 1, 2, 3, 4, 5, 6, 90, 10, 20};
  for (std::size_t i = 0; i < cells.size(); i += 10) {
    std::vector<ff::out_item> items;
    for (std::size_t j = i; j < std::min(i + 10, cells.size()); ++j) {
      // Cells and count go in by turns because the format repeats the pair i2,f6.0; swapping the
      // two would put a count into a field two columns wide.
      items.emplace_back(cells[j]);
      items.emplace_back(y[j]);
    }
    data += ff::write("(10(i2,f6.0))", items) + "\n";
  }
  ASSERT_EQ(read_text(data, 1).stop, "");
  ASSERT_EQ(tp::NPTS(1), 13);
  EXPECT_EQ(tp::IWW(1, 1), 2);
  // The variance is the count divided by the cells that measured it: 400 / 2 = 200 here, and 80 /
  // 4 = 20 for point 4.
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 200.0f);
  // No cells and no counts: one cell, count 1, variance 1.
  EXPECT_EQ(tp::IWW(2, 1), 1);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::VAR(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::VAR(4, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(13, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::TXV(13, 1), 16.0f);
}

// Writes the detector layout: five header lines with the run number on the third, then forty lines
// of ten counts. The first data line starts with theta0 in seven columns, before its ten counts. y
// must hold at least 400 values, as its elements are taken without a range check.
std::string code2_file(float theta0, const std::vector<float>& y) {
  std::string d = "12-DEC-86\nPSD pattern\n   7  4711\nsecond title\nthird title\n";
  std::vector<ff::out_item> first{theta0};
  for (int j = 0; j < 10; ++j) first.emplace_back(y[static_cast<std::size_t>(j)]);
  d += ff::write("(f7.3,10f6.0)", first) + "\n";
  for (int l = 1; l < 40; ++l) {
    std::vector<ff::out_item> items;
    // From the second line on, the first count fills the seven columns that hold the angle on the
    // first line. It is formatted apart and added as text, so that the other nine can share one
    // repeated format.
    items.emplace_back(ff::write("(f7.1)", {y[static_cast<std::size_t>(10 * l)]}));
    for (int j = 1; j < 10; ++j) items.emplace_back(y[static_cast<std::size_t>(10 * l + j)]);
    d += ff::write("(a,9f6.0)", items) + "\n";
  }
  return d;
}

TEST(PatternFixed, Code2PositionSensitiveDetectorOf400Cells) {
  pattern_scratch s("code2");
  // The summary unit is opened before the read that writes to it and closed before the file is
  // read back; otherwise the line could be missing from job.sum.
  crystlib::units::open_unit(8, "job.sum", "replace", "asis", "write");
  std::vector<float> y = ramp(400, 10.0f);
  ASSERT_EQ(read_text(code2_file(2.5f, y), 2).stop, "");
  crystlib::units::close_unit(8);
  EXPECT_EQ(tp::NPTS(1), 400);
  // The angle in the file is doubled: 2.5 becomes a start of 5.0, and 400 cells 0.2 apart end at
  // 5.0 + 399 * 0.2 = 84.8.
  EXPECT_FLOAT_EQ(tp::THMIN(1), 5.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 84.8f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.2f);
  // The ramp in the file has different counts in these cells, 10 and 11 at the start and 408 and
  // 409 at the end, so equal values show that each outermost cell shares the value of its
  // neighbour.
  EXPECT_FLOAT_EQ(tp::Y(1, 1), tp::Y(2, 1));
  EXPECT_FLOAT_EQ(tp::Y(400, 1), tp::Y(399, 1));
  // Point 11 is the first count of the second data line, the one written in seven columns; a wrong
  // width there would spoil this value first.
  EXPECT_FLOAT_EQ(tp::Y(11, 1), 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(250, 1), 259.0f);
  EXPECT_FLOAT_EQ(tp::VAR(250, 1), 259.0f);
  EXPECT_EQ(tp::NUMOR(1), 4711);
  // The same number from the header serves both as the run number and as the sample value.
  EXPECT_FLOAT_EQ(tp::TSAMP(1), 4711.0f);
  EXPECT_EQ(ri::bank_number, 1);
  auto sum = read_lines("job.sum");
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_EQ(sum[0], " -> Numor & Tsample:   4711 4711.00");
}

// Writes a code 3 file whose declared number of points and number of data lines are set apart from
// each other, so that a test can choose which count of lines goes with which count of points.
std::string code3_file(int npts, int lines) {
  std::string d = "    2\n";
  d += " " + std::string("first text        ") + "second    the title\n";
  d += "  1  815\n";
  // Of these twelve numbers the test relies on three: the third is the start 4.5, the ninth the
  // step 0.1 and the twelfth the sample value 295.5. The others are fillers.
  d += ff::write("(f13.0,f9.0,1x,10(f8.3,1x))", {1.0f, 2.0f, 4.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.1f, 7.0f,
                                                  8.0f, 295.5f}) +
       "\n";
  d += ff::write("(i4,a)", {npts, " run title"}) + "\n";
  for (int l = 0; l < lines; ++l) {
    std::vector<ff::out_item> items;
    for (int j = 0; j < 10; ++j) {
      // The first pair of every line has 0 cells, to reach the rule that none counts as one; the
      // others have 2, so their variance is half the count.
      items.emplace_back(j == 0 ? 0 : 2);
      items.emplace_back(static_cast<float>(100 + 10 * l + j));
    }
    d += ff::write("(10(i2,f8.0))", items) + "\n";
  }
  // The bank number stands right after the data lines, so it is found only if the reader has taken
  // the right number of them.
  d += "         6\n";
  return d;
}

TEST(PatternFixed, Code3DataLinesAreTheRoundedTenthOfThePoints) {
  // A declared 95 is 9.5 lines, rounded up to 10, and all 95 points are kept. A declared 94 is
  // 9.4, rounded down to 9 lines, so only the 90 points on them are kept.
  struct row {
    int npts, lines, kept;
  } rows[] = {{95, 10, 95}, {94, 9, 90}, {100, 10, 100}};
  for (const auto& rw : rows) {
    pattern_scratch s("code3");
    auto r = read_text(code3_file(rw.npts, rw.lines), 3);
    ASSERT_EQ(r.stop, "") << rw.npts;
    EXPECT_EQ(tp::NPTS(1), rw.kept) << rw.npts;
    EXPECT_FLOAT_EQ(tp::THMIN(1), 4.5f);
    EXPECT_FLOAT_EQ(tp::STEP(1), 0.1f);
    EXPECT_FLOAT_EQ(tp::TSAMP(1), 295.5f);
    EXPECT_EQ(tp::NUMOR(1), 815);
    // This checks the number of lines read: one line too few or too many would take the bank
    // number from something other than the closing line.
    EXPECT_EQ(ri::bank_number, 6) << rw.npts;
    EXPECT_EQ(tp::IWW(1, 1), 1);  // cells 0 count as one
    EXPECT_EQ(tp::IWW(2, 1), 2);
    // Point 2 holds 101 counts from 2 cells, 101 / 2 = 50.5.
    EXPECT_FLOAT_EQ(tp::VAR(2, 1), 50.5f);
    EXPECT_FLOAT_EQ(tp::Y(rw.kept, 1), static_cast<float>(100 + rw.kept - 1));
  }
}

TEST(PatternFixed, Code4IntensityAndStandardDeviationLines) {
  pattern_scratch s("code4");
  std::string d = "! synchrotron\n   ! second comment\n2.0 0.01 2.99\n";
  // The range needs 100 points, ten pairs of lines; the eleventh pair is the extra one that the
  // reader may take after a count that fills its last pair.
  for (int p = 0; p < 11; ++p) {
    std::vector<ff::out_item> yi, si;
    for (int j = 0; j < 10; ++j) {
      const int i = 10 * p + j + 1;
      // Point 5 gets a zero intensity and point 7 a zero deviation, one each, so that the two
      // replacements can be checked apart from one another.
      yi.emplace_back(i == 5 ? 0.0f : static_cast<float>(100 * i));
      si.emplace_back(i == 7 ? 0.0f : 2.0f);
    }
    d += ff::write("(10f8.0)", yi) + "\n" + ff::write("(10f8.1)", si) + "\n";
  }
  ASSERT_EQ(read_text(d, 4).stop, "");
  ASSERT_EQ(tp::NPTS(1), 100);
  EXPECT_FLOAT_EQ(tp::Y(5, 1), 400.0f);  // zero intensity takes the point before
  // Replacing the intensity leaves the deviation alone: the variance is still 2.0 squared.
  EXPECT_FLOAT_EQ(tp::VAR(5, 1), 4.0f);
  EXPECT_FLOAT_EQ(tp::VAR(7, 1), 1.0f);  // zero deviation becomes 1
  float sum = 0;
  for (int i = 1; i <= 100; ++i) sum += tp::VAR(i, 1) / tp::Y(i, 1);
  // With deviations given in the file, the normalisation is the mean of variance over intensity
  // across the points, taken after both replacements.
  EXPECT_FLOAT_EQ(tp::CNORM(1), sum / 100.0f);
  EXPECT_FLOAT_EQ(tp::TXV(100, 1), 2.0f + 99 * 0.01f);
}

// The pairs of lines of code 4 that hold the points are all the file needs:
// a count that fills its last pair reads one more pair when the file has it
// and stands without it; a pair that holds points and is missing stops.
TEST(PatternFixed, Code4FileEndsAfterThePairsThatHoldItsPoints) {
  struct row {
    const char* what;
    const char* range;
    int points, pairs;  // points of the range, pairs of lines written
    int sigma_lines_cut;  // 1: the last pair lacks its deviations line
    const char* stop;
  } rows[] = {
      {"100 points, 10 pairs", "2.0 0.01 2.99", 100, 10, 0, ""},
      {"100 points, 10 pairs and the extra pair", "2.0 0.01 2.99", 100, 11, 0, ""},
      {"100 points, the extra pair without its deviations", "2.0 0.01 2.99", 100, 11, 1, ""},
      {"10 points, 1 pair", "2.0 0.01 2.09", 10, 1, 0, ""},
      {"95 points, 10 pairs", "2.0 0.01 2.94", 95, 10, 0, ""},
      {"100 points, 9 pairs", "2.0 0.01 2.99", 100, 9, 0, " Error on Intensity file, check your instr parameter!"},
      {"95 points, 9 pairs", "2.0 0.01 2.94", 95, 9, 0, " Error on Intensity file, check your instr parameter!"},
      {"100 points, the 10th pair without its deviations", "2.0 0.01 2.99", 100, 10, 1,
       " Error on Intensity file, check your instr parameter!"},
  };
  for (const row& rw : rows) {
    // The label goes into the message of any check that fails in this round, which matters because
    // the rows differ only in their counts of points and lines.
    SCOPED_TRACE(rw.what);
    pattern_scratch s("code4_pairs");
    std::string d = std::string(rw.range) + "\n";
    for (int p = 0; p < rw.pairs; ++p) {
      std::vector<ff::out_item> yi, si;
      for (int j = 0; j < 10; ++j) {
        const int i = 10 * p + j + 1;
        // Places after the last point of the range are filled with zeros. With 95 points, the last
        // five fields of the tenth pair are such filler and must not end up in the pattern.
        yi.emplace_back(i <= rw.points ? static_cast<float>(1000 + i) : 0.0f);
        si.emplace_back(3.0f);
      }
      d += ff::write("(10f8.0)", yi) + "\n";
      // Only the last pair can lose its deviations line. For 11 pairs that is the extra pair,
      // which may be incomplete; for 10 pairs it holds points 91 to 100, so the read has to stop.
      if (p + 1 < rw.pairs || rw.sigma_lines_cut == 0) d += ff::write("(10f8.1)", si) + "\n";
    }
    const outcome r = read_text(d, 4);
    ASSERT_EQ(r.stop, rw.stop);
    // A row that expects a refusal has no pattern to check, so the loop goes on to the next file.
    if (*rw.stop != '\0') continue;
    ASSERT_EQ(tp::NPTS(1), rw.points);
    // The first and the last point are enough to show that no pair was skipped or read twice; the
    // variance is the deviation 3.0 squared.
    for (int i : {1, rw.points}) {
      EXPECT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(1000 + i));
      EXPECT_FLOAT_EQ(tp::VAR(i, 1), 9.0f);
    }
  }
}

TEST(PatternFixed, CodeMinus4ScansWithDeadTimeBackgroundAndMonitor) {
  pattern_scratch s("code_m4");
  std::string d = ff::write("(a5,a56)", {"OCT85", "multi-scan title"}) + "\n";
  // The numbers are the count of scans, here 2, and the monitor value 1000 to which the
  // intensities are normalised.
  d += ff::write("(i8,f8.0,f10.0)", {2, 1000.0f, 0.0f}) + "\n";
  // Writes the line that opens a scan: start, step, end, the divisor 2.0 of the counts, the
  // monitor background 100 and the 1.0 taken off the corrected count.
  auto scan = [](float a, float st, float b, float t, float m0, float c) {
    return ff::write("(6f8.2)", {a, st, b, t, m0, c}) + "\n";
  };
  // For the key OCT85 the count and the monitor start after 24 blank columns; the AUG86 file
  // further down has its fields after 51.
  auto point = [](float count, float mon) { return ff::write("(24x,f7.0,1x,f7.0)", {count, mon}) + "\n"; };
  d += scan(10.0f, 0.5f, 11.0f, 2.0f, 100.0f, 1.0f);
  d += point(200, 1100) + point(400, 1100) + point(600, 2100);
  d += scan(11.0f, 0.5f, 12.0f, 2.0f, 100.0f, 1.0f);
  // The second scan starts at 11.0, where the first ended, with the same count 600 and monitor
  // 2100. The expected values are therefore the same whichever of the two readings is kept.
  d += point(600, 2100) + point(800, 1100) + point(1000, 1100);
  ASSERT_EQ(read_text(d, -4).stop, "");
  ASSERT_EQ(tp::NPTS(1), 5);  // the second scan's first point repeats the first scan's last
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 12.0f);
  const float counts[] = {200, 400, 600, 800, 1000}, mons[] = {1100, 1100, 2100, 1100, 1100};
  float sum = 0;
  for (int j = 1; j <= 5; ++j) {
    // For the first point y = 200 / 2 = 100, the dead-time factor f is about 0.99975 and the
    // monitor less its background is 1000. The intensity is then (100 / f - 1) * 1000 / 1000,
    // about 99.02, and the variance 200 / k squared with k about 1.9995, about 50.02.
    const float y = counts[j - 1] / 2.0f, f = 1.0f - 2.4621E-6f * y, dm = mons[j - 1] - 100.0f;
    const float k = dm * 2.0f * f / 1000.0f;
    EXPECT_FLOAT_EQ(tp::VAR(j, 1), 2.0f * y / (k * k)) << j;
    EXPECT_FLOAT_EQ(tp::Y(j, 1), (y / f - 1.0f) * 1000.0f / dm) << j;
    EXPECT_FLOAT_EQ(tp::TXV(j, 1), 10.0f + 0.5f * static_cast<float>(j - 1));
    sum += tp::VAR(j, 1) / tp::Y(j, 1);
  }
  EXPECT_FLOAT_EQ(tp::CNORM(1), sum / 5.0f);
}

TEST(PatternFixed, CodeMinus4RefusesAnUnknownDateKeyAndAZeroMonitor) {
  {
    pattern_scratch s("code_m4_key");
    // The first five characters of the title line are the date key, which decides the columns of
    // the points. MAY90 is none of the known keys, so the read has to stop before it needs any
    // point, and the file has none.
    std::string d = "MAY90title\n" + ff::write("(i8,f8.0,f10.0)", {1, 1000.0f, 0.0f}) + "\n" +
                    ff::write("(6f8.2)", {10.0f, 0.5f, 11.0f, 2.0f, 100.0f, 1.0f}) + "\n";
    auto r = read_text(d, -4);
    EXPECT_EQ(r.stop, kErrorExit);
    // The question that names the accepted keys goes to the listing, while the stop message is
    // only the general one, so both places are checked.
    EXPECT_NE(join(s.listing()).find("When was this data taken. OCT85,FEB86 or AUG86 ?"), std::string::npos);
  }
  {
    pattern_scratch s("code_m4_mon");
    std::string d = "AUG86title\n" + ff::write("(i8,f8.0,f10.0)", {1, 1000.0f, 0.0f}) + "\n" +
                    ff::write("(6f8.2)", {10.0f, 0.5f, 11.0f, 2.0f, 100.0f, 1.0f}) + "\n";
    // The 100 in the first field equals the monitor background on the scan line. Their difference
    // is zero, and the normalisation would divide by it.
    for (int i = 0; i < 3; ++i) d += ff::write("(51x,f10.0,1x,f10.0)", {100.0f, 500.0f}) + "\n";
    auto r = read_text(d, -4);
    EXPECT_EQ(r.stop, kErrorExit);
    EXPECT_TRUE(has_line(r.console, "divides by zero"));
  }
}

// Builds three header lines, a line with the count, the sample value 300.0, the deviation flag and
// two monitors, and the range 1.0 to 3.0 by 0.5. npts is written as given and not checked against
// that range, which lets another test declare 5000 points with no values behind them.
std::string code5_file(int sigflag, float m1, float m2, const std::string& values, int npts = 5) {
  return "head 1\nhead 2\nhead 3\n" +
         ff::write("(i6,1x,2f10.3,i5,2f10.1)", {npts, 300.0f, 299.5f, sigflag, m1, m2}) + "\n" +
         ff::write("(3f10.2)", {1.0f, 0.5f, 3.0f}) + "\n" + values;
}

TEST(PatternFixed, Code5VarianceFromMonitorsOrFromDeviations) {
  // With flag 0 the variance is the count times the ratio of the monitors: 2000 / 1000 = 2 turns
  // 10 into 20. In the second row one monitor is just 1, so the ratio stays 1. With flag 1 a line
  // of deviations follows: 3 gives 9, and 0 gives 1.
  struct row {
    int sigflag;
    float m1, m2, cnorm;
    const char* values;
    float var1, var2;
  } rows[] = {
      {0, 2000.0f, 1000.0f, 2.0f, "10 20 30 40 50\n", 20.0f, 40.0f},
      {0, 1.0f, 5000.0f, 1.0f, "10 20 30 40 50\n", 10.0f, 20.0f},  // both monitors must exceed 1
      {1, 0.0f, 0.0f, 0.0f, "10 20 30 40 50\n3 0 1 1 1\n", 9.0f, 1.0f},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("code5");
    ASSERT_EQ(read_text(code5_file(rw.sigflag, rw.m1, rw.m2, rw.values), 5).stop, "") << rw.sigflag;
    EXPECT_EQ(tp::NPTS(1), 5);
    EXPECT_FLOAT_EQ(tp::TSAMP(1), 300.0f);
    EXPECT_FLOAT_EQ(tp::VAR(1, 1), rw.var1);
    EXPECT_FLOAT_EQ(tp::VAR(2, 1), rw.var2);
    // For the row with deviations the cnorm field is not used: the expected value is the mean of
    // variance over intensity, with 9 for the first point and 1 for the other four.
    const float cnorm =
        rw.sigflag == 0 ? rw.cnorm : (9.0f / 10 + 1.0f / 20 + 1.0f / 30 + 1.0f / 40 + 1.0f / 50) / 5;
    EXPECT_FLOAT_EQ(tp::CNORM(1), cnorm);
  }
}

TEST(PatternFixed, Code6EndsAtTheMarkerAndDropsTheLastCompleteLine) {
  pattern_scratch s("code6");
  // The step 0.05 stands in columns 17 to 24 of the second line and the start 5.0 on the third.
  // The two monitors on the fourth give the normalisation 3000 / 1000 = 3.
  std::string d = "title\n" + std::string(16, ' ') + ff::write("(f8.3)", {0.05f}) + "\n" + ff::write("(f8.3)", {5.0f}) +
                  "\n" + ff::write("(2f8.0)", {3000.0f, 1000.0f}) + "\n";
  for (int l = 0; l < 20; ++l) {
    std::vector<ff::out_item> items;
    for (int j = 0; j < 10; ++j) {
      // In every line the fourth pair has no cells and the fifth no counts, to reach both
      // replacements by 1.
      items.emplace_back(j == 3 ? 0 : 1);
      items.emplace_back(static_cast<float>(j == 4 ? 0 : 10 * l + j + 1));
    }
    d += ff::write("(10(i2,f6.0))", items) + "\n";
  }
  // A count of -1000 marks the end of the data. This layout declares no number of points, so
  // without the marker the file would not say where its pattern stops.
  d += ff::write("(i2,f6.0)", {1, -1000.0f}) + "\n";
  ASSERT_EQ(read_text(d, 6).stop, "");
  // Twenty full lines hold 200 points; the last of them is dropped together with the marker line,
  // which leaves 190 and an end of 5.0 + 189 * 0.05 = 14.45.
  EXPECT_EQ(tp::NPTS(1), 190);
  EXPECT_FLOAT_EQ(tp::CNORM(1), 3.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 5.0f + 189 * 0.05f);
  EXPECT_FLOAT_EQ(tp::VAR(1, 1), 3.0f);
  EXPECT_EQ(tp::IWW(4, 1), 1);
  EXPECT_FLOAT_EQ(tp::Y(5, 1), 1.0f);
  // The count replaced by 1 is still multiplied by the normalisation, so the variance is 3 and not
  // 1.
  EXPECT_FLOAT_EQ(tp::VAR(5, 1), 3.0f);
}

TEST(PatternFixed, Code7TripletsHalfTheSquaredDeviation) {
  pattern_scratch s("code7");
  std::string d = ff::write("(i5,1x,f5.1,1x,a)", {7, 4.5f, "seven triplets"}) + "\n";
  std::vector<ff::out_item> items;
  for (int i = 0; i < 7; ++i) {
    // The x values are 20 + 0.25 * i * i, that is 20, 20.25, 21 and so on up to 29, so no two
    // steps are equal. That is why ICONSTEP is expected to be 0, with STEP holding only the first
    // difference, 0.25.
    items.emplace_back(20.0f + 0.25f * static_cast<float>(i * i));
    items.emplace_back(static_cast<float>(1000 + i));
    items.emplace_back(10.0f);
  }
  // The format holds five triplets, and output goes on to a new line when it is used up: seven
  // triplets make one line of five and one of two.
  d += ff::write("(5(f7.2,1x,f8.1,1x,f5.1))", items) + "\n";
  ASSERT_EQ(read_text(d, 7).stop, "");
  EXPECT_EQ(tp::NPTS(1), 7);
  EXPECT_EQ(tp::ICONSTEP(1), 0);
  // Half the squared deviation: 10 * 10 / 2 = 50.
  EXPECT_FLOAT_EQ(tp::VAR(3, 1), 50.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.25f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 29.0f);
  EXPECT_FLOAT_EQ(tp::TXV(7, 1), 29.0f);
  EXPECT_FLOAT_EQ(tp::TSAMP(1), 4.5f);

  pattern_scratch s2("code7_order");
  std::string bad = ff::write("(i5,1x,f5.1,1x,a)", {6, 4.5f, "x goes back"}) + "\n" +
                    ff::write("(5(f7.2,1x,f8.1,1x,f5.1))", {1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 3.0f, 1.0f, 1.0f,
                                                           4.0f, 1.0f, 1.0f, 5.0f, 1.0f, 1.0f, 4.5f, 1.0f, 1.0f}) +
                    "\n";
  auto r = read_text(bad, 7);
  EXPECT_EQ(r.stop, " The x values of the intensity file do not increase");
  EXPECT_TRUE(has_line(r.console, "pat.dat, line 3"));
}

TEST(PatternFixed, Code8NeedsTwentyPointsAndKeepsThoseWithDeviations) {
  // Builds a code 8 file with ny intensities followed by ns deviations. Each block starts on a new
  // line, and ns may be smaller than ny to leave the last points without a deviation.
  auto file = [](float thmax, int ny, int ns) {
    std::string d = "title\nsecond\n10 1 " + std::to_string(thmax) + "\n";
    std::vector<float> y(static_cast<std::size_t>(ny)), sg(static_cast<std::size_t>(ns));
    for (int i = 0; i < ny; ++i) y[static_cast<std::size_t>(i)] = static_cast<float>(100 + i);
    for (int i = 0; i < ns; ++i) sg[static_cast<std::size_t>(i)] = 3.0f;
    for (int i = 0; i < ny; i += 10) {
      std::vector<ff::out_item> it;
      for (int j = i; j < std::min(i + 10, ny); ++j) it.emplace_back(y[static_cast<std::size_t>(j)]);
      d += ff::write("(10f8.0)", it) + "\n";
    }
    for (int i = 0; i < ns; i += 10) {
      std::vector<ff::out_item> it;
      for (int j = i; j < std::min(i + 10, ns); ++j) it.emplace_back(sg[static_cast<std::size_t>(j)]);
      d += ff::write("(10f8.0)", it) + "\n";
    }
    return d;
  };
  {
    pattern_scratch s("code8_few");
    // The range from 10 to 28 gives 19 points, one below the least number this code accepts; the
    // file is complete otherwise.
    EXPECT_EQ(read_text(file(28.0f, 19, 19), 8).stop, kErrorExit);
  }
  {
    pattern_scratch s("code8");
    ASSERT_EQ(read_text(file(34.0f, 25, 25), 8).stop, "");
    EXPECT_EQ(tp::NPTS(1), 25);
    EXPECT_FLOAT_EQ(tp::VAR(25, 1), 9.0f);
    EXPECT_FLOAT_EQ(tp::THMAX(1), 34.0f);
    float sum = 0;
    // Every deviation is 3, so each variance is 9, and point i holds 99 + i counts.
    for (int i = 1; i <= 25; ++i) sum += 9.0f / static_cast<float>(99 + i);
    EXPECT_FLOAT_EQ(tp::CNORM(1), sum / 25);
  }
  {
    pattern_scratch s("code8_short");
    // Only 20 of the 25 points have a deviation. The pattern is cut to those and its end moves
    // from 34 to 10 + 19 = 29; the 20 left are still enough.
    ASSERT_EQ(read_text(file(34.0f, 25, 20), 8).stop, "");
    EXPECT_EQ(tp::NPTS(1), 20);
    EXPECT_FLOAT_EQ(tp::THMAX(1), 29.0f);
  }
}

TEST(PatternFixed, CountsBeyondTheArraysAreRefusedBeforeStoring) {
  const std::string many = " Too many points", limit = "Program can handle  999 points";
  // None of these files has any intensities. The refusal can only name the count if that is
  // checked before the values are read; otherwise the message would be about missing data. The
  // last argument, 1000, sets the size that gives the quoted limit of 999.
  expect_refusals({
      {"code 1", "0 0.01 100\n", many, limit, 1},
      {"code 4", "0 0.01 100\n", many, limit, 4},
      {"code 5", code5_file(0, 0, 0, "", 5000), many, limit, 5},
      {"code 7", ff::write("(i5,1x,f5.1,1x,a)", {90000, 1.0f, "many"}) + "\n", many, limit, 7},
      {"code 8", "a\nb\n0 0.001 100\n", many, limit, 8},
  }, 0, ".dat", 1000);
}

// The one-pass test of a pattern's points against the point-by-point rule
// (finite x, |y| within its bound, the root of |v| within its bound): where
// the pass says the points hold, each one holds by the rule, and it says so
// for every ordinary point. The variances run across the square of the
// standard deviation's bound, where the pass may leave a point to the rule.
TEST(PatternValues, OnePassAgreesWithThePointByPointRule) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The rule spelled out for a single point. The bounds are doubles, so y and the root of the
  // variance are compared with the bound as given and not with its rounding to single precision.
  auto by_rule = [](float x, float y, float v, double y_high, double sigma_high) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(v) && std::fabs(y) <= y_high &&
           std::sqrt(std::fabs(v)) <= sigma_high;
  };
  struct bounds {
    double y_high, sigma_high;
  };
  // The four pairs cover the usual bounds, a pair whose square is near 1.0E+09, a small unequal
  // pair that would expose swapped arguments, and a pair whose square does not fit in single
  // precision.
  for (const bounds b : {bounds{1.0e9, 1.0e9}, bounds{31622.7, 31622.7}, bounds{100.0, 3.0}, bounds{1.0e30, 1.0e30}}) {
    // The square is formed in double and cut to the largest float. For 1.0E+30 it is 1.0E+60,
    // which could not be converted to a float value otherwise.
    const float sq = static_cast<float>(
        std::min(b.sigma_high * b.sigma_high, static_cast<double>(std::numeric_limits<float>::max())));
    std::vector<float> variances = {0.0f, -0.0f, 1.0f, -4.0f, 1.0e-30f, inf, -inf, nan,
                                    std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    float up = sq, down = sq;
    // Walks through forty neighbouring floats on each side of the squared bound, starting with the
    // bound itself, since rounding in a square or a root can tip the answer only there.
    for (int k = 0; k < 40; ++k) {
      variances.push_back(up);
      variances.push_back(down);
      up = std::nextafter(up, inf);
      down = std::nextafter(down, 0.0f);
    }
    variances.push_back(sq * 0.999f);
    variances.push_back(-sq * 0.999f);
    // The conversion to float may round the bound up or down, so the values next to it on both
    // sides are tried too, in both signs.
    const float yb = static_cast<float>(b.y_high);
    const float ys[] = {0.0f,      1.0f, -yb, yb, std::nextafter(yb, inf), -std::nextafter(yb, inf), std::nextafter(yb, 0.0f),
                        -std::nextafter(yb, 0.0f), inf, nan};
    const float xs[] = {20.0f, -1.0f, inf, nan};
    for (float x : xs)
      for (float y : ys)
        for (float v : variances) {
          const bool rule = by_rule(x, y, v, b.y_high, b.sigma_high);
          const bool pass = engine::read_intens::detail::all_points_hold(&x, &y, &v, 1, b.y_high, b.sigma_high);
          // This holds in one direction only: the pass may turn down a point that the rule
          // accepts, but a point it accepts must satisfy the rule.
          EXPECT_TRUE(!pass || rule) << x << " " << y << " " << v << " bounds " << b.y_high << " " << b.sigma_high;
          // The same point among ordinary ones, where the pass takes several
          // points a step and where it takes the last ones one by one.
          for (const std::size_t at : {std::size_t{2}, std::size_t{8}}) {
            // Nine points leave one over after steps of two, four or eight. Index 2 lies inside
            // the stepped part and index 8 is the one left over, and both must give the same
            // answer as the point alone.
            std::vector<float> xr(9, 30.0f), yr(9, 5.0f), vr(9, 1.0f);
            xr[at] = x, yr[at] = y, vr[at] = v;
            EXPECT_EQ(engine::read_intens::detail::all_points_hold(xr.data(), yr.data(), vr.data(), 9, b.y_high,
                                                                   b.sigma_high),
                      pass)
                << x << " " << y << " " << v << " at " << at << " bounds " << b.y_high << " " << b.sigma_high;
          }
          // Up to 0.999 of the squared bound the pass has no excuse: it must accept what the rule
          // accepts. Without this check, a pass that always said no would satisfy the test above.
          if (rule && std::fabs(v) <= sq * 0.999f) {
            EXPECT_TRUE(pass) << x << " " << y << " " << v << " bounds " << b.y_high << " " << b.sigma_high;
          }
        }
    // A run of good points with one bad point anywhere: the pass says no.
    std::vector<float> x(7, 30.0f), y(7, 5.0f), v(7, 1.0f);
    EXPECT_TRUE(engine::read_intens::detail::all_points_hold(x.data(), y.data(), v.data(), 7, b.y_high, b.sigma_high));
    for (std::size_t k = 0; k < 7; ++k) {
      v[k] = nan;
      EXPECT_FALSE(engine::read_intens::detail::all_points_hold(x.data(), y.data(), v.data(), 7, b.y_high, b.sigma_high));
      // The variance is put back before the next round, so that exactly one point is bad each time
      // and its place alone is tested.
      v[k] = 1.0f;
    }
  }
}

}  // namespace
