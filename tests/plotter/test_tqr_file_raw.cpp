// The older plotter's readers of multi-detector raw files (formats 51 to 55)
// and of the reflexion text file: the layouts' abscissae, the detector
// counts, the store's bounds and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_raw.h"
#include "test_pattern_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

namespace {

// Checks readers of numbered raw formats and of a reflexion list by writing small text files and
// comparing what ends up in the plotter's global store. A test builds its lines, passes the path
// and format number to load, then reads points, sigmas and legends from tp and the reading state
// from tf; refusals are looked up in boxes. Points and patterns are both counted from 1, as in
// X(point, pattern). Because the state is global, a test that needs a given store size calls dims
// first and then sets command_line_mode again.
class RawFormats : public pattern_file_test {
 protected:
  void SetUp() override {
    pattern_file_test::SetUp();
    tf::command_line_mode = true;
  }
  // These flags are namespace variables that outlive the fixture object, so a value left by one
  // test would be seen by the next one in the same process.
  void TearDown() override {
    pattern_file_test::TearDown();
    tf::multianalyser_set = tf::multicounter_set = tf::multicounter_70_set = false;
    tf::show_file_names = true;
    tf::reflexion_file_loaded = false;
    tf::reflexion_slot = 0;
  }
  fs::path file(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path p = dir / name;
    write_lines(p, lines);
    return p;
  }
  // The format must hold exactly one conversion for a double. Callers put the separating blank in
  // the format itself, so " %.2f" with 2.5 gives " 2.50". Output past 63 characters would be cut.
  static std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
  }
  // A counter-bank file: 12 header lines with n shifts on line 5, then the
  // records (angle of detector 1, n counts, one real).
  fs::path format52(int n, const std::vector<float>& angles) {
    std::vector<std::string> l = {"Counter bank", "lambda : 1.2251", "3", "efficiency"};
    std::string shifts;
    // Shift j is 1.25 j with j from 0, so counter 3 has 2.50 and counter 5 has 5.00. The tests
    // subtract these from the record's angle to get the expected X.
    for (int j = 0; j < n; ++j) shifts += fmt(" %.2f", j == 2 ? 2.5 : 1.25 * j);
    l.push_back(shifts);
    for (const char* t : {"div", "mon", "omega", "temp", "owner", "----", "2theta"}) l.emplace_back(t);
    for (float a : angles) {
      std::string r = fmt("%.3f", a);
      // The count encodes both its counter and its record: counter 3 at angle 10.0 holds 100 * 3 +
      // 10 = 310.
      for (int j = 1; j <= n; ++j) r += fmt(" %.0f", 100.0 * j + a);
      l.push_back(r + " 0.5");
    }
    return file("bank.dat", l);
  }
};

TEST_F(RawFormats, MultiAnalysersGiveOnePatternPerAnalyserAndSkipComments) {
  std::vector<std::string> lines = {"# scan of ten analysers"};
  for (int i = 0; i < 4; ++i) {
    // A row is the angle, three numbers that are not counts, ten counts and two trailing numbers.
    // Analyser a in row i (from 0) holds 10 a + i, so a reader that is one column off fails: point
    // 3 of analyser 4 must be 42 at angle 11.0.
    std::string l = fmt("%.2f", 10.0 + 0.5 * i) + " 1 2.5 3";
    for (int a = 1; a <= 10; ++a) l += fmt(" %.0f", 10.0 * a + i);
    lines.push_back(l + " 7 8");
    if (i == 1) lines.push_back("   # indented comment between data");
  }
  ASSERT_TRUE(load(file("multi.dat", lines), 51));
  EXPECT_EQ(tf::nb_patterns, 10);
  EXPECT_EQ(tf::pattern_index, 10);
  EXPECT_TRUE(tf::multianalyser_set);
  EXPECT_FALSE(tf::single_pattern_data);
  for (int a = 1; a <= 10; ++a) {
    ASSERT_EQ(tp::nombre_de_points(a), 4) << a;
    EXPECT_FLOAT_EQ(tp::X(3, a), 11.0f);
    EXPECT_FLOAT_EQ(tp::Y(3, a), 10.0f * a + 2);
    EXPECT_FALSE(tp::sigma(a));
  }
  EXPECT_EQ(tp::data_file(3).comment, "analyser_3");
  EXPECT_EQ(tp::data_file(10).comment, "analyser_10");
}

TEST_F(RawFormats, MoreAnalysersThanSlotsAreDroppedWithTheWarning) {
  // Four slots for six analysers: the load still succeeds, keeps the first four and reports the
  // loss in a message box.
  dims(4, 100);
  tf::command_line_mode = true;
  std::string l = "1.0 1 2.5 3";
  for (int a = 1; a <= 6; ++a) l += fmt(" %.0f", a);
  ASSERT_TRUE(load(file("six.dat", {l + " 7 8", "1.5 1 2.5 3 1 2 3 4 5 6 7 8"}), 51));
  EXPECT_EQ(tf::nb_patterns, 4);
  EXPECT_FLOAT_EQ(tp::Y(2, 4), 4.0f);
  bool warned = false;
  // All the boxes are searched, so the test does not depend on the warning being the last one
  // shown.
  for (const std::string& b : boxes()) warned |= b.find("Max_Patterns") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(RawFormats, CounterBankOfTwentyShiftsAndBackwardsEnd) {
  dims(25, 100);
  tf::command_line_mode = true;
  // Set to true beforehand so that the false expected below can only come from the load.
  tp::write_file_names = true;
  ASSERT_TRUE(load(format52(20, {10.0f, 10.5f, 11.0f, 9.0f, 12.0f}), 52));
  EXPECT_EQ(tf::nb_patterns, 20);
  EXPECT_TRUE(tf::multicounter_set);
  EXPECT_FALSE(tp::write_file_names);  // the plot writes no file names
  EXPECT_FLOAT_EQ(tp::alpha1, 1.2251f);
  EXPECT_FLOAT_EQ(tp::X(1, 3), 7.5f);   // 10.0 - 2.5
  EXPECT_FLOAT_EQ(tp::Y(1, 3), 310.0f);
  // The record at 9.0 goes back: it and what follows are not read.
  for (int j = 1; j <= 20; ++j) EXPECT_EQ(tp::nombre_de_points(j), 3);
  EXPECT_EQ(tp::data_file(20).comment, "counter_20");
}

TEST_F(RawFormats, CounterBankOfFiftyAndAnUnreadableRecord) {
  dims(55, 100);
  tf::command_line_mode = true;
  const fs::path p = format52(50, {20.0f, 20.1f});
  std::vector<std::string> l;
  {
    std::ifstream in(p);
    for (std::string s; std::getline(in, s);) l.push_back(s);
  }
  // The angle is readable but the counts are not. The load must still succeed, with the two
  // earlier records kept and no partial third point.
  l.push_back("20.2 x y");
  write_lines(p, l);
  ASSERT_TRUE(load(p, 52));
  EXPECT_EQ(tf::nb_patterns, 50);
  EXPECT_EQ(tp::nombre_de_points(50), 2);
  EXPECT_FLOAT_EQ(tp::X(2, 5), 20.1f - 5.0f);
  ASSERT_FALSE(boxes().empty());
  EXPECT_NE(boxes().back().find("Unreadable record"), std::string::npos);
}

TEST_F(RawFormats, CounterBanksWidenASmallStore) {
  struct widening {
    int format, patterns, points, wide_patterns, wide_points;
  };
  // Each row gives the format, the store before the load and the store expected after it. With
  // format 52, 40 slots would hold this file's 20 counters, yet the store grows to 80 by 5000,
  // while 60 slots stay as they are. With format 53, exactly 70 slots are enough and are left
  // alone, but 15 grow to 75 by 2500.
  for (const widening& w : {widening{52, 40, 100, 80, 5000}, widening{52, 60, 100, 60, 100},
                            widening{53, 15, 100, 75, 2500}, widening{53, 70, 100, 70, 100}}) {
    dims(w.patterns, w.points);
    tf::command_line_mode = true;
    fs::path p;
    if (w.format == 52) {
      p = format52(20, {10.0f, 10.5f});
    } else {
      std::vector<std::string> l(7, "head");
      std::string h = "1 2.0";
      for (int g = 0; g < 7; ++g) h += fmt(" %.1f", 20.0 * g + 20.0);
      l.push_back(h);
      std::string c;
      for (int k = 1; k <= 70; ++k) c += fmt(" %.0f", k);
      l.push_back(c);
      p = file("mpd.dat", l);
    }
    ASSERT_TRUE(load(p, w.format)) << w.format << " " << w.patterns;
    EXPECT_EQ(tp::Max_Patterns, w.wide_patterns) << w.format << " " << w.patterns;
    EXPECT_EQ(tp::MaxPoints, w.wide_points) << w.format << " " << w.patterns;
    EXPECT_EQ(tf::nb_patterns, w.format == 52 ? 20 : 70);
    // Name and legend are checked after the widening, because a store that is allocated anew could
    // lose what was set for a slot.
    EXPECT_EQ(tp::data_file(1).name, p.string());
    EXPECT_EQ(tp::data_file(1).comment, "counter_1");
    EXPECT_FLOAT_EQ(tp::X(1, 1), w.format == 52 ? 10.0f : 20.0f);
  }
}

TEST_F(RawFormats, SeventyCountersFromGroupAngles) {
  dims(75, 100);
  // Writes two steps of seven group angles and 70 counts. Only the first group's angle is
  // variable; the others are 40, 60 up to 140. Step 2 adds 1 to the angles and 1000 to the counts,
  // so counter 70 holds 70 and then 1070.
  auto write = [&](float first) {
    std::vector<std::string> l(7, "head");
    for (int s = 0; s < 2; ++s) {
      std::string h = "1 2.0";
      for (int g = 0; g < 7; ++g) h += fmt(" %.1f", (g == 0 ? first : 20.0 * g + 20.0) + s);
      l.push_back(h);
      std::string c;
      for (int k = 1; k <= 70; ++k) c += fmt(" %.0f", k + 1000.0 * s);
      l.push_back(c);
    }
    return file("mpd.dat", l);
  };
  tf::command_line_mode = true;
  ASSERT_TRUE(load(write(20.0f), 53));
  EXPECT_EQ(tf::nb_patterns, 70);
  EXPECT_TRUE(tf::multicounter_70_set);
  // The first ten counters belong to group 1 and lie 2 degrees apart, from 20 to 38. Counter 11
  // opens group 2 at 40, which becomes 41 in the second step.
  for (int m = 0; m <= 9; ++m) EXPECT_FLOAT_EQ(tp::X(1, m + 1), 20.0f + 2.0f * m);
  EXPECT_FLOAT_EQ(tp::X(2, 11), 41.0f);  // group 2 of step 2
  EXPECT_FLOAT_EQ(tp::Y(2, 70), 1070.0f);
  EXPECT_EQ(tp::nombre_de_points(70), 2);

  dims(75, 100);
  tf::command_line_mode = true;
  EXPECT_FALSE(load(write(361.0f), 53));
  EXPECT_NE(boxes().back().find("2THETA > 360."), std::string::npos);
  EXPECT_EQ(tf::nb_patterns, 0);
}

TEST_F(RawFormats, PositionSensitiveCellsFromTheHeaderStart) {
  auto write = [&](const std::string& seventh, int lines) {
    std::vector<std::string> l = {"PSD title of the run", "h2", "h3", "h4", "h5", "h6", seventh};
    for (int r = 0; r < lines; ++r) {
      // The layout is by column: a prefix of three characters, then eight fields of nine. Cell n
      // holds the count n, so 50 lines give 400 cells, the last count is 400 and the sigma of cell
      // 16 is the root of 16.
      std::string d = fmt("%3.0f", r % 100);
      for (int c = 0; c < 8; ++c) d += fmt("%9.1f", 8.0 * r + c + 1);
      l.push_back(d);
    }
    return file("psd.dat", l);
  };
  // With 18 blanks in front, the start field fills columns 19 to 25 of the seventh line. The later
  // refusal puts 25 blanks in front, which leaves those columns empty.
  ASSERT_TRUE(load(write(std::string(18, ' ') + "  22400", 50), 54));
  EXPECT_EQ(tp::nombre_de_points(1), 400);
  EXPECT_NEAR(tp::X(1, 1), 4.43f, 1e-5);
  EXPECT_NEAR(tp::X(400, 1), 4.43f + 399 * 0.2f, 1e-3);
  EXPECT_FLOAT_EQ(tp::Y(400, 1), 400.0f);
  EXPECT_FLOAT_EQ(tp::sigY(16, 1), 4.0f);
  EXPECT_TRUE(tp::sigma(1));
  EXPECT_EQ(tf::plot_title, "PSD title of the run");

  // 800 cells take their start after "DETEC. MOVE" on the sixth line.
  dims(15, 6000);
  tf::command_line_mode = true;
  {
    std::vector<std::string> l = {"t", "h2", "h3", "h4", "h5", "X DETEC. MOVE  1000.0 rest", "h7"};
    // Only the first of the eight fields holds a figure, the 5 in its ninth column. Since 100
    // lines must give 800 points, blank fields have to count as cells too.
    for (int r = 0; r < 100; ++r) l.push_back("  1" + std::string(72, ' ').replace(8, 1, "5"));
    ASSERT_TRUE(load(file("psd800.dat", l), 54));
  }
  EXPECT_EQ(tp::nombre_de_points(1), 800);
  EXPECT_NEAR(tp::X(2, 1), 10.1f, 1e-5);

  // Another count, or no start, is refused rather than reusing an old one.
  dims(15, 6000);
  tf::command_line_mode = true;
  // 49 lines make 392 cells, which is neither of the two accepted counts tried above.
  EXPECT_FALSE(load(write(std::string(18, ' ') + "  22400", 49), 54));
  dims(15, 6000);
  tf::command_line_mode = true;
  EXPECT_FALSE(load(write(std::string(18, ' ') + "  abcde", 50), 54));
  // A blank start field is no start, whatever follows it on the line; nor is
  // a start after "DETEC. MOVE" that is not a number.
  dims(15, 6000);
  tf::command_line_mode = true;
  EXPECT_FALSE(load(write(std::string(25, ' ') + "  22400", 50), 54));
  dims(15, 6000);
  tf::command_line_mode = true;
  {
    std::vector<std::string> l = {"t", "h2", "h3", "h4", "h5", "X DETEC. MOVE  nan    rest", "h7"};
    for (int r = 0; r < 100; ++r) l.push_back("  1" + std::string(72, ' ').replace(8, 1, "5"));
    EXPECT_FALSE(load(file("psd800.dat", l), 54));
  }
}

TEST_F(RawFormats, DiffractometerFileAfterItsFileLine) {
  // The line before FILE is passed over, and so are the six after it. Angles are in hundredths of
  // a degree, 1234 being 12.34, and the last number is the count: 100 gives sigma 10, and 0 gives
  // sigma 1 instead of 0.
  std::vector<std::string> l = {"run", "FILE 7", "1", "2", "3", "4", "5", "6", "1234 0 0 0 100", "1244 0 0 0 0"};
  ASSERT_TRUE(load(file("d55.dat", l), 55));
  EXPECT_FLOAT_EQ(tp::X(1, 1), 12.34f);
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 1.0f);
  EXPECT_NEAR(tf::THstep, 0.1f, 1e-5);

  // One point: no step, no division by zero.
  dims(15, 6000);
  tf::command_line_mode = true;
  l.pop_back();
  ASSERT_TRUE(load(file("one.dat", l), 55));
  EXPECT_EQ(tp::nombre_de_points(1), 1);
  EXPECT_EQ(tf::THstep, 0.0f);

  dims(15, 6000);
  tf::command_line_mode = true;
  EXPECT_FALSE(load(file("nofile.dat", {"run", "1234 0 0 0 100"}), 55));
  EXPECT_NE(boxes().back().find("=> Erroneous format !"), std::string::npos);
  dims(15, 6000);
  tf::command_line_mode = true;
  // The bad field is neither the angle nor the count, yet the record is still refused.
  EXPECT_FALSE(load(file("bad.dat", {"FILE", "1", "2", "3", "4", "5", "6", "1234 0 zz 0 100"}), 55));
  EXPECT_NE(boxes().back().find("! Problem !"), std::string::npos);
}

// ---- Reflexion text file ----

class ReflexionText : public RawFormats {
 protected:
  // Goes through the global file name, as the reader takes no argument, and returns the reader's
  // own success flag. The list lands in the slot after nb_patterns, so that count must be right
  // before the call.
  bool read(const std::vector<std::string>& lines) {
    tf::data_file_name = file("refl.txt", lines).string();
    tf::read_reflections_file();
    return tp::io_ok;
  }
};

TEST_F(ReflexionText, PositionsAndCommentsGoAfterTheLoadedPatterns) {
  ASSERT_TRUE(load(file("d55.dat", {"FILE", "1", "2", "3", "4", "5", "6", "1234 0 0 0 100"}), 55));
  const std::string long_comment(80, 'c');
  // The first word is the position and the rest of the line its label, which may be absent. The
  // label of 80 characters must come back cut to 64.
  ASSERT_TRUE(read({"! reflexions", "12.345 (1 1 0)", "  20.5", "30 " + long_comment}));
  const int s = tf::nb_patterns + 1;
  EXPECT_EQ(tf::reflexion_slot, s);
  EXPECT_EQ(tp::nombre_de_points(s), 3);
  EXPECT_FLOAT_EQ(tp::X(1, s), 12.345f);
  EXPECT_EQ(crystlib::rtrim(tp::hkl(1)), "(1 1 0)");
  EXPECT_FLOAT_EQ(tp::X(2, s), 20.5f);
  EXPECT_EQ(crystlib::rtrim(tp::hkl(2)), "");
  EXPECT_EQ(crystlib::rtrim(tp::hkl(3)), std::string(64, 'c'));
  EXPECT_TRUE(tf::reflexion_file_loaded);
  EXPECT_TRUE(tf::write_reflexion_comments);
  EXPECT_FALSE(tf::write_reflexion_positions);

  // A pattern read later into that slot drops the list.
  ASSERT_TRUE(load(file("d55b.dat", {"FILE", "1", "2", "3", "4", "5", "6", "1234 0 0 0 100"}), 55));
  EXPECT_FALSE(tf::reflexion_file_loaded);
}

TEST_F(ReflexionText, OnlyCommentsIsAnEmptyList) {
  ASSERT_TRUE(read({"! nothing", "# here"}));
  EXPECT_EQ(tp::nombre_de_points(1), 0);
  EXPECT_TRUE(tf::reflexion_file_loaded);
}

TEST_F(ReflexionText, RefusalsLeaveNoList) {
  struct refusal {
    std::vector<std::string> lines;
    int slots;
    const char* text;
    int line;  // the line the caption names (0: none)
  };
  // With the store of 4 points set below, the fifth position is the one refused. The last row
  // claims that all 15 slots are taken, a fault that belongs to no line, hence 0.
  for (const refusal& r : std::vector<refusal>{{{"12.5 (1 0 0)", "x12 (2 0 0)", "13"}, 0, "(line 2)", 2},
                                              {{"1", "2", "3", "4", "5"}, 0, "More than 4", 5},
                                              {{"12.5 (1 0 0)", "nan (2 0 0)"}, 0, "(line 2)", 2},
                                              {{"1 (1 0 0)"}, 15, "No free pattern slot", 0}}) {
    dims(15, 4);
    tf::command_line_mode = true;
    tf::nb_patterns = r.slots;
    EXPECT_FALSE(read(r.lines)) << r.text;
    EXPECT_FALSE(tf::reflexion_file_loaded);
    ASSERT_FALSE(boxes().empty());
    EXPECT_NE(boxes().back().find(r.text), std::string::npos) << boxes().back();
    EXPECT_EQ(line_named(), r.line) << boxes().back();
  }
  // The last row left this at 15, which would have the reader refuse for want of a slot and hide
  // the missing file. The reader is called directly because read would create the file.
  tf::nb_patterns = 0;
  tf::data_file_name = (dir / "missing.txt").string();
  tf::read_reflections_file();
  EXPECT_FALSE(tp::io_ok);
}

}  // namespace
