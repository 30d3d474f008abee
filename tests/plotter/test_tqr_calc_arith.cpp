// The corrections, shifts, offsets and Rietveld layout, and the pattern
// arithmetic and normalisation of the Calculations menu, each as a table of
// cases on a small store with scripted dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_write_files.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;

namespace {

using Corrections = CalcStore;

// The expected column is GLB1 + GLB8 cos(two_theta / 2) + GLB9 sin(two_theta), with the angle in
// degrees. GLB1 is the same at every angle, GLB8 has its full weight at 0 and none at 180, and
// GLB9 peaks at 90. The last row adds the three at 60 degrees, where cos 30 and sin 60 are both
// 0.8660254.
TEST_F(Corrections, AngularCorrection) {
  struct {
    float glb1, glb8, glb9, two_theta, shift;
  } cases[] = {{0.05f, 0, 0, 10, 0.05f},  {0.05f, 0, 0, 150, 0.05f}, {0, 0.1f, 0, 0, 0.1f},
               {0, 0.1f, 0, 180, 0.0f},   {0, 0, 0.2f, 90, 0.2f},    {0.01f, 0.1f, 0.2f, 60, 0.01f + 0.1f * 0.8660254f + 0.2f * 0.8660254f}};
  for (const auto& c : cases) {
    tp::GLB1 = c.glb1;
    tp::GLB8 = c.glb8;
    tp::GLB9 = c.glb9;
    // No row expects -1, so a call that leaves its output argument alone fails the comparison.
    float s = -1;
    calc::decalage_angulaire(c.two_theta, s);
    EXPECT_NEAR(s, c.shift, 1e-7) << c.two_theta;
  }
}

// A shift moves pattern j by (j - 1) steps along the named axis, so pattern 1 stays put. In the
// first row the hidden pattern 2 keeps its heights but still takes up a step: patterns 3 and 4 go
// to 1 + 2 * 10 = 21 and 1 + 3 * 10 = 31. An offset moves one chosen pattern by the whole amount,
// here 1 - 4 = -3.
TEST_F(Corrections, ShiftsOffsetsAndLayout) {
  struct {
    const char* name;
    std::function<void()> act;
    std::vector<float> y1, y2, y3, y4, x2;
  } cases[] = {
      {"shift Y over a hidden pattern", [] { tp::trace_pattern(2) = false; calc::shift_calc("Y", 10); },
       {1, 1}, {1, 1}, {21, 21}, {31, 31}, {1, 2}},
      {"shift X", [] { calc::shift_calc("X", 0.5f); }, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1.5f, 2.5f}},
      {"axis neither X nor Y", [] { calc::shift_calc("Z", 5); }, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}},
      {"offset of pattern 3", [] { calc::offset_calc("Y", -4, 3); }, {1, 1}, {1, 1}, {-3, -3}, {1, 1}, {1, 2}},
  };
  for (const auto& c : cases) {
    // The calls change the stored points in place, so the patterns are rebuilt for each row;
    // otherwise the moves would add up.
    for (int j = 1; j <= 4; ++j) pattern(j, {1, 2}, {1, 1});
    c.act();
    EXPECT_EQ(ys(1), c.y1) << c.name;
    EXPECT_EQ(ys(2), c.y2) << c.name;
    EXPECT_EQ(ys(3), c.y3) << c.name;
    EXPECT_EQ(ys(4), c.y4) << c.name;
    EXPECT_EQ(xs(2), c.x2) << c.name;
  }
  // One pattern: nothing moves.
  tp::Npat = 1;
  calc::shift_calc("Y", 10);
  EXPECT_EQ(ys(1), (std::vector<float>{1, 1}));
  // The Rietveld layout: observed 100 .. 1100 in the window, points at the
  // window's edges and inside an excluded region do not count.
  tp::Npat = 4;
  // The points at 1, 2 and 3 count. 5000 and 7000 lie on the window's edges, and -800 lies at 4,
  // the upper end of the excluded region. These values fall outside 100 .. 1100, so counting one
  // of them would change the extremes.
  pattern(1, {0, 1, 2, 3, 4, 5}, {5000, 100, 1100, 600, -800, 7000});
  pattern(2, {0, 1, 2, 3, 4, 5}, {5000, 300, 1000, 600, -800, 7000});
  pattern(3, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0});
  pattern(4, {1.5f, 2.5f}, {0, 0});
  tp::num_phase(1) = 1;
  tp::num_phase(2) = 2;
  tp::zoom_Xmin = 0;
  tp::zoom_Xmax = 5;
  tp::nombre_de_regions_exclues = 1;
  tp::ALOW(1) = 3.5f;
  tp::AHIGH(1) = 4;
  tp::NPHASE = 1;
  calc::position_y3y4();
  EXPECT_FLOAT_EQ(tp::decalage_difference, -137.5f);
  // Pattern 3 becomes observed minus calculated plus the offset, -337.5 at this point.
  EXPECT_FLOAT_EQ(tp::Y(2, 3), 100 - 300 - 137.5f);
  // The tick of phase 1 lies 50 below the lowest counted intensity of 100, and that of phase 2
  // another 50 down.
  EXPECT_FLOAT_EQ(tp::Y(1, 4), 50.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 4), 0.0f);
  // The GRA kind keeps its ticks.
  tp::Num_file_format = 104;
  // 7 differs from the 50 set by the first call, so a second placement would show.
  tp::Y(1, 4) = 7;
  calc::position_y3y4();
  EXPECT_EQ(tp::Y(1, 4), 7.0f);
}

using Arithmetic = CalcStore;

// One row of the table: setup fills the store, answers feed the dialogs that the command opens,
// and sup is the value expected in tp::sup afterwards. An empty y, title or box skips its check.
struct arith_case {
  const char* name;
  std::function<void()> setup;
  int command;
  std::vector<std::string> answers;
  int sup;
  std::vector<float> x, y;  // the computed curve (or pattern 1 for 604 / 607)
  std::string title, box;
};

TEST_F(Arithmetic, Table) {
  const std::vector<float> g = {1, 2, 3, 4};
  // The values grow tenfold from pattern to pattern, so a result shows what went into it: 111 at
  // the first point means that each was added once.
  auto three = [&] {
    pattern(1, g, {1, 2, 3, 4});
    pattern(2, g, {10, 20, 30, 40});
    pattern(3, g, {100, 200, 300, 400});
  };
  // Points are paired by abscissa. A pattern 0.01 away adds nothing, while 1.004 against 1 is
  // accepted and gives 1 + 5 = 6. The average divides by the number of displayed patterns even
  // where one has no matching point: with pattern 3 missing at point 2, (2 + 20) / 3 gives 22 / 3.
  // A blank, negative or unreadable factor leaves its axis unchanged. Normalising scales by target
  // over maximum, so 100 / 4 turns 1 into 25.
  const arith_case cases[] = {
      {"sum of three", three, 601, {}, 1, g, {111, 222, 333, 444}, "summed_curve", ""},
      {"sum, one displayed", [&] { three(); tp::trace_pattern(2) = tp::trace_pattern(3) = false; }, 601, {"ok"}, 0,
       {}, {}, "", "! X values are not identical !"},
      {"sum, other point counts", [&] { three(); tp::nombre_de_points(2) = tp::nombre_de_points(3) = 3; }, 601,
       {"ok"}, 0, {}, {}, "", "! X values are not identical !"},
      {"sum, abscissae 0.01 apart", [&] { pattern(1, g, {1, 2, 3, 4}); pattern(2, {1.01f, 2.01f, 3.01f, 4.01f}, {5, 5, 5, 5}); },
       601, {}, 1, g, {1, 2, 3, 4}, "summed_curve", ""},
      {"sum, within the 0.005 tolerance", [&] { pattern(1, g, {1, 2, 3, 4}); pattern(2, {1.004f, 2, 3, 4}, {5, 5, 5, 5}); },
       601, {}, 1, g, {6, 7, 8, 9}, "summed_curve", ""},
      {"average, one misses point 2", [&] { three(); tp::X(2, 3) = 2.5f; }, 603, {}, 1, g, {37, 22.0f / 3, 111, 148},
       "averaged_curve", ""},
      {"difference, first minus second", [&] { three(); tp::trace_pattern(3) = false; }, 602, {"ok"}, 1, g,
       {-9, -18, -27, -36}, "difference_curve", ""},
      {"difference, second minus first", [&] { three(); tp::trace_pattern(3) = false; }, 602, {"answer * 2 1", "ok"},
       1, g, {9, 18, 27, 36}, "difference_curve", ""},
      {"difference, shifted half a step", [&] { pattern(1, g, {1, 1, 1, 1}); pattern(2, {1.5f, 2.5f, 3.5f, 4.5f}); },
       602, {"ok", "ok"}, 0, {}, {}, "", "! X values are not identical !"},
      {"difference cancelled", [&] { three(); tp::trace_pattern(3) = false; tp::sup = 1; }, 602, {"cancel"}, 0, {}, {},
       "", ""},
      {"multiply: blank X, Y 2", [&] { pattern(1, g, {1, 2, 3, 4}); }, 604, {"answer * 2 ", "answer * 4 2", "ok"}, 0,
       g, {2, 4, 6, 8}, "", ""},
      {"multiply: negative counts as 1", [&] { pattern(1, g, {1, 2, 3, 4}); }, 604, {"answer * 2 -3", "answer * 4 3", "ok"},
       0, g, {3, 6, 9, 12}, "", ""},
      {"multiply: not a number", [&] { pattern(1, g, {1, 2, 3, 4}); }, 604, {"answer * 2 two", "ok"}, 0, g, {1, 2, 3, 4},
       "", ""},
      {"normalise to 100", [&] { pattern(1, g, {1, 2, 3, 4}); pattern(2, g, {0, 0, 0, 0}); }, 607, {"ok"}, 0, g,
       {25, 50, 75, 100}, "", "dialog \"Normalization:\""},
      {"normalise, empty field: to 1", [&] { pattern(1, g, {1, 2, 3, 4}); }, 607, {"answer * 2 ", "ok"}, 0, g,
       {0.25f, 0.5f, 0.75f, 1}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tp::Npat = tp::sup = 0;
    for (int j = 1; j <= tp::MaxCourbes; ++j) tp::trace_pattern(j) = true;
    tp::sup_file = true;
    // Setup runs after the resets because some rows hide patterns, and the cancelled difference
    // presets sup to 1 to show that the command clears it.
    c.setup();
    tp::nb_pattern_to_plot = 0;
    // Counted after setup, which decides how many patterns exist and which are hidden.
    for (int j = 1; j <= tp::Npat; ++j) tp::nb_pattern_to_plot += tp::trace_pattern(j) ? 1 : 0;
    platform::script::clear_log();
    platform::script::add_answers(c.answers);
    tarquil::main_window::rw_control(c.command);
    // No answer may be left over: this shows that each scripted dialog or message did open.
    EXPECT_EQ(platform::script::answers_left(), 0u);
    EXPECT_EQ(tp::sup, c.sup);
    // 604 and 607 rewrite pattern 1 in place; the other commands put their curve in the slot after
    // the last pattern.
    const int slot = c.command == 604 || c.command == 607 ? 1 : tp::Npat + 1;
    if (!c.y.empty()) {
      EXPECT_EQ(xs(slot), c.x);
      const std::vector<float> got = ys(slot);
      ASSERT_EQ(got.size(), c.y.size());
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.y[i]) << i;
    }
    if (!c.title.empty()) {
      EXPECT_EQ(tp::data_file(slot).title, c.title);
    }
    if (!c.box.empty()) {
      EXPECT_TRUE(log_has(c.box));
    }
  }
  // The difference's comment names the second legend first when chosen.
  tp::Npat = tp::sup = 0;
  pattern(1, g, {1, 1, 1, 1});
  pattern(2, g, {2, 2, 2, 2});
  tp::data_file(1).title = "first";
  tp::data_file(2).title = "second";
  tp::nb_pattern_to_plot = 2;
  platform::script::add_answers({"answer * 2 1", "ok"});
  tarquil::main_window::rw_control(602);
  EXPECT_EQ(tp::sup_comment, "! second - first");
  // With no displayed pattern nothing is computed.
  tp::trace_pattern(1) = tp::trace_pattern(2) = false;
  tp::sup = 0;
  platform::script::add_answers({"ok"});
  tarquil::main_window::rw_control(601);
  EXPECT_EQ(tp::sup, 0);
  EXPECT_TRUE(log_has("! No data on screen!"));
}

TEST_F(Arithmetic, EachCalculationTitlesItsOwnResult) {
  // Two files without titles: each calculation after a difference names its
  // own result, in the legend (the comment line) and the saved file's title.
  const std::vector<float> g = {1, 2, 3, 4, 5, 6};
  pattern(1, g, {1, 2, 3, 4, 5, 6});
  pattern(2, g, {10, 20, 30, 40, 50, 60});
  // With the titles emptied below, the comments fall back on the file name without its folder.
  tp::data_file(1).name = (dir / "seq_01.xy").string();
  tp::data_file(2).name = (dir / "seq_20.xy").string();
  tp::data_file(1).title = tp::data_file(2).title = "";
  tp::sup_file = true;
  tp::num_file_on_screen = 1;
  struct step {
    int command;
    std::vector<std::string> answers;
    const char* comment;
  } steps[] = {
      {602, {"ok"}, "! seq_01.xy - seq_20.xy"},
      {601, {}, "! Summed curve: seq_01.xy + seq_20.xy"},
      {603, {}, "! Average curve: seq_20.xy \\ "},
      {601, {}, "! Summed curve: seq_01.xy + seq_20.xy"},
  };
  // The steps share one store on purpose: a sum follows both a difference and an average, so a
  // comment kept from the step before would be caught.
  for (const step& st : steps) {
    SCOPED_TRACE(st.command);
    // Cleared so that the 1 asserted below comes from this step's command.
    tp::sup = 0;
    tp::nb_pattern_to_plot = 2;
    platform::script::add_answers(st.answers);
    tarquil::main_window::rw_control(st.command);
    ASSERT_EQ(tp::sup, 1);
    EXPECT_EQ(tp::sup_comment, st.comment);
  }
  // The derivative of the displayed pattern after them.
  tp::sup = 0;
  // The derivative takes a single displayed pattern, so the flag and the count are lowered
  // together.
  tp::trace_pattern(2) = false;
  tp::nb_pattern_to_plot = 1;
  tarquil::main_window::rw_control(605);
  ASSERT_EQ(tp::sup, 1);
  EXPECT_EQ(tp::sup_comment, "! seq_01.xy derivative_curve");
  // The computed curve saved after a summation carries the summation's title.
  tp::trace_pattern(2) = true;
  tp::nb_pattern_to_plot = 2;
  tp::sup = 0;
  platform::script::add_answers({"ok"});
  tarquil::main_window::rw_control(602);
  tp::sup = 0;
  tarquil::main_window::rw_control(601);
  platform::script::add_answers({"file " + (dir / "sum").string(), "ok"});
  tarquil::tqr_fout::save_as_sup_file(tp::Npat + 1);
  std::ifstream saved(dir / "sum.XY");
  std::string first;
  std::getline(saved, first);
  // The saved line is "! " followed by the comment, which itself begins with "! ".
  EXPECT_EQ(first, "! ! Summed curve: seq_01.xy + seq_20.xy");
}

TEST_F(Arithmetic, AverageCommentAndSigmas) {
  pattern(1, {1, 2}, {2, 4});
  pattern(2, {1, 2}, {4, 8});
  tp::data_file(1).title = "a";
  tp::data_file(2).title = "b";
  tp::sup_file = true;
  tarquil::main_window::rw_control(603);
  EXPECT_EQ(tp::sup_comment, "! Average curve: b \\ ");
  EXPECT_EQ(ys(3), (std::vector<float>{3, 6}));
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(tp::background_search);
  // Multiplication and normalisation carry the standard deviations.
  tp::deallocate_arrays();
  // Set between the release and the new allocation, so that the arrays are allocated with the flag
  // on.
  tp::sigma_arrays = true;
  tp::allocate_arrays();
  tp::Npat = tp::sup = 0;
  pattern(1, {1, 2}, {2, 4});
  tp::trace_pattern(2) = false;
  tp::sigma(1) = true;
  tp::sigY(1, 1) = 1;
  tp::sigY(2, 1) = 2;
  platform::script::add_answers({"answer * 4 2", "ok"});
  tarquil::main_window::rw_control(604);
  EXPECT_EQ(tp::sigY(2, 1), 4.0f);
  platform::script::add_answers({"answer * 2 10", "ok"});
  tarquil::main_window::rw_control(607);
  // The doubled heights are 4 and 8, so normalising to 10 multiplies by 1.25. The second sigma
  // goes from 2 to 4 and then to 5.
  EXPECT_EQ(ys(1), (std::vector<float>{5, 10}));
  EXPECT_EQ(tp::sigY(2, 1), 5.0f);
  tp::sigma_arrays = false;
}

}  // namespace
