// The mouse on the 2D plot through script events: read-out, zoom rectangle,
// reset, the reflection search with its highlight and the clipboard window,
// the drag mode, and the gestures (excluded-region band, offset, scaling).
#include <cmath>
#include <filesystem>

#include "crystlib/fortran_format.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl/tqn_win_root.h"
#include "plotter_gl_fixture.h"
#include "test_run_control_support.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace mb = tarquilgl::tqn_mousebehavior;
namespace gx = tarquilgl::tqn_graphics;
namespace td = tarquilgl::tqn_dialogs;

class Mouse : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    std::vector<platform::kit::form> d = td::tools_dialogs();
    for (auto& f : mb::mouse_dialogs()) d.push_back(f);
    wi::set_resources(d);
    mb::mouse_state_reset();
    pg::preferences.refl_live_mode = false;
    pg::refl_window_open = false;
    pg::hkl_window_open = false;
    pg::hklgen_list.clear();
    pg::hklgen_count = 0;
    pg::show_reflections = 1;
    pg::peak_count = pg::back_count = 0;
  }
  // One profile of 101 points, x 0 to 100, drawn in the single mode.
  static void one_profile() {
    add_profile(101, 0.0f, 1.0f, [](int i) { return 100.0 + i; });
    gx::plot_remake();
  }
  // The pointer at a graphics position: a script event handed to the router.
  static void event(float g_x, float g_y, const char* what, const std::vector<std::string>& answers = {}) {
    int w = 0, h = 0;
    platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
    const int px = static_cast<int>(std::lround(g_x * w / 1200.0)), py = static_cast<int>(std::lround(h - g_y * h / 800.0));
    sc::add_answers({"mouse main " + std::to_string(px) + " " + std::to_string(py) + " " + what});
    // The answers of the boxes this event shows.
    sc::add_answers(answers);
    wi::wmessage(pg::event_kind, pg::event_msg);
    mb::mouse_dispatch();
  }
  static void press(float g_x, float g_y) { event(g_x, g_y, "left"); }
  static void right(float g_x, float g_y) { event(g_x, g_y, "right"); }
  static void move(float g_x, float g_y) { event(g_x, g_y, "move"); }
  static void release(float g_x, float g_y) { event(g_x, g_y, "8192"); }
  static void release(float g_x, float g_y, const std::vector<std::string>& answers) { event(g_x, g_y, "8192", answers); }
  // The same at a data position of the last drawing.
  static void at(void (*f)(float, float), float x, float y) { f(mb::graph_x(x), mb::graph_y(y)); }
  // The data value the router sees for a graphics position (pixel rounding).
  static float seen_x(float g_x) {
    int w = 0, h = 0;
    platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
    return mb::data_x(static_cast<float>(std::lround(g_x * w / 1200.0) * 1200.0 / w));
  }
  static float seen_y(float g_y) {
    int w = 0, h = 0;
    platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
    return mb::data_y(static_cast<float>((h - std::lround(h - g_y * h / 800.0)) * 800.0 / h));
  }
  static std::string status(int part) { return platform::kit::find(pg::main_window)->status[static_cast<size_t>(part - 1)].text; }
  // The window's drawing in short: its length and the number of red
  // (highlight) operations.
  static std::pair<size_t, long> window_sig() {
    const auto l = window_list();
    return {l.size(), std::count_if(l.begin(), l.end(), [](const drawn& d) { return d.colour == 255; })};
  }
  static std::string clipboard() {
    std::string s;
    wi::wdialogselect(pg::refl_dialog);
    wi::wdialoggetstring(1264, s);
    return s;
  }
};

TEST_F(Mouse, ZoomRectangleClickAndReset) {
  one_profile();
  const float x0 = pg::xdrawn_min, x1 = pg::xdrawn_max, y0 = pg::ydrawn_min, y1 = pg::ydrawn_max;
  // Left to right, bottom to top, and the opposite: the same limits.
  float lim[2][4];
  const float e0 = seen_x(300), e1 = seen_x(700);
  for (int k = 0; k < 2; ++k) {
    gx::plot_remake();
    if (k == 0) {
      press(300, 200), move(500, 400), release(700, 600);
    } else {
      press(700, 600), move(500, 400), release(300, 200);
    }
    lim[k][0] = pg::xplot_min, lim[k][1] = pg::xplot_max, lim[k][2] = pg::yplot_min, lim[k][3] = pg::yplot_max;
    EXPECT_FLOAT_EQ(pg::xdrawn_min, pg::xplot_min);
    EXPECT_LT(pg::xplot_max - pg::xplot_min, x1 - x0);
  }
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(lim[0][i], lim[1][i]);
  EXPECT_NEAR(lim[0][0], e0, 1e-4);
  EXPECT_NEAR(lim[0][1], e1, 1e-4);

  // Right button in the single mode: everything recomputed.
  right(600, 400);
  EXPECT_FLOAT_EQ(pg::xplot_min, x0);
  EXPECT_FLOAT_EQ(pg::yplot_max, y1);

  // Press and release less than 0.02 apart in x after a long vertical move: a click.
  const float gx0 = 600, gx1 = 600 + 0.01f * 840 / (x1 - x0);
  press(gx0, 150), move(gx0, 650), release(gx1, 650);
  EXPECT_FLOAT_EQ(pg::xplot_min, x0);
  EXPECT_FLOAT_EQ(pg::xplot_max, x1);
  EXPECT_FLOAT_EQ(pg::yplot_min, y0);
  EXPECT_FLOAT_EQ(pg::yplot_max, y1);

  // A rectangle of no height is widened.
  press(300, 400), release(700, 400);
  EXPECT_GT(pg::yplot_max, pg::yplot_min);
  EXPECT_GT(pg::ydrawn_max, pg::ydrawn_min);

  // The calculation mode: the data range with 5 % margins in y.
  pg::plot_mode = "calculation";
  pg::calc_mode = 0;
  right(600, 400);
  EXPECT_FLOAT_EQ(pg::xplot_min, pg::xdata_min);
  EXPECT_FLOAT_EQ(pg::xplot_max, pg::xdata_max);
  const float R = pg::ydata_max - pg::ydata_min;
  EXPECT_FLOAT_EQ(pg::yplot_min, pg::ydata_min - 0.05f * R);
  EXPECT_FLOAT_EQ(pg::yplot_max, pg::ydata_max + 0.05f * R);
}

TEST_F(Mouse, ReadOutInsideAndOutside) {
  one_profile();
  at(move, 50.0f, 150.0f);
  // The numbers keep the leading blanks of their fields.
  ASSERT_EQ(status(3).size(), 14u);
  EXPECT_EQ(status(3).substr(0, 8), " X=     ");
  EXPECT_NEAR(std::stof(status(3).substr(4)), 50.0f, 0.2f);
  ASSERT_EQ(status(4).size(), 16u);
  EXPECT_EQ(status(4).substr(0, 10), " Y=       ");
  EXPECT_NEAR(std::stof(status(4).substr(4)), 150.0f, 1.0f);
  EXPECT_EQ(mb::cursor_in_plot, 1);
  move(100, 400);
  EXPECT_EQ(status(3), " ");
  EXPECT_EQ(status(4), " ");
  EXPECT_EQ(mb::cursor_in_plot, 0);
}

// Counts beyond what the read-out's fields hold are shown with their
// digits: no asterisks in the status bar.
TEST_F(Mouse, ReadOutOfLargeCountsKeepsTheirDigits) {
  add_profile(101, 0.0f, 1.0f, [](int i) { return 4.0e10 + 1.0e9 * i; });
  gx::plot_remake();
  at(move, 50.0f, 9.0e10f);
  EXPECT_EQ(status(3).find('*'), std::string::npos) << status(3);
  EXPECT_EQ(status(4).find('*'), std::string::npos) << status(4);
  ASSERT_EQ(status(4).substr(0, 4), " Y= ");
  EXPECT_NEAR(std::stod(status(4).substr(4)), 9.0e10, 1.0e9);
  EXPECT_NE(status(4).find('.'), std::string::npos);  // the decimal of its format
}

// A profile-file profile with 30 reflections close to x = 15 and two apart.
void prf_profile() {
  const int k = add_profile(50, 10.0f, 0.2f, [](int i) { return 100.0 + 50.0 * std::exp(-0.05 * (i - 25) * (i - 25)); }, "PRF");
  pg::typebas& b = pg::ProfileBas(k);
  for (int i = 1; i <= b.npts; ++i) b.ycalc(i) = b.y(i) - 2.0f;
  pg::typeadd& a = pg::ProfileAdd(k);
  a.nphase = 1;
  a.nrefl = 32;
  a.ReflXpos.allocate(32);
  a.ReflNPhase.allocate(32);
  a.ReflIndiceText.allocate(32);
  for (int i = 1; i <= 30; ++i) {
    a.ReflXpos(i) = 14.9f + 0.005f * static_cast<float>(i);
    a.ReflNPhase(i) = 1;
    a.ReflIndiceText(i) = "(" + std::to_string(i) + " 0 0) 1";
  }
  a.ReflXpos(31) = 12.0f, a.ReflNPhase(31) = 1, a.ReflIndiceText(31) = "( 1 1 1) 1";
  a.ReflXpos(32) = 18.0f, a.ReflNPhase(32) = 1, a.ReflIndiceText(32) = "( 2 2 2) 1";
  gx::plot_remake();
}

TEST_F(Mouse, ReflectionSearchHighlightAndClipboard) {
  prf_profile();
  pg::preferences.refl_live_mode = true;
  ASSERT_EQ(pg::prf_loaded, 1);
  const float band = pg::diff_offset + 0.5f * (pg::tick_row_top[0] + pg::tick_row_bottom[0]);
  const auto plain = window_sig();

  at(move, 15.0f, band);
  EXPECT_EQ(mb::found_count, 28);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(mb::found_list[static_cast<size_t>(i)], i + 1);
  EXPECT_EQ(mb::prf_hl_shown, 1);
  const auto lit = window_sig();
  EXPECT_NE(lit, plain);
  EXPECT_GT(lit.second, plain.second);
  // Within the same set: nothing repainted.
  at(move, 15.01f, band);
  EXPECT_EQ(window_sig(), lit);
  // Off the reflections: the highlight removed with one repaint.
  at(move, 16.5f, band);
  EXPECT_EQ(mb::prf_hl_shown, 0);
  EXPECT_EQ(window_sig(), plain);
  // Above the band nothing is found.
  at(move, 12.0f, pg::ydata_max);
  EXPECT_EQ(mb::found_count, 0);

  // Two clicks, two blocks: the later on top.
  at(move, 12.0f, band);
  at(press, 12.0f, band), at(static_cast<void (*)(float, float)>(release), 12.0f, band);
  EXPECT_TRUE(pg::refl_window_open);
  at(move, 18.0f, band);
  at(press, 18.0f, band), at(static_cast<void (*)(float, float)>(release), 18.0f, band);
  const std::string eol = pg::end_of_line;
  EXPECT_EQ(clipboard(), "   1)    18.0000( 2 2 2) 1" + eol + "---------" + eol + "   1)    12.0000( 1 1 1) 1" + eol +
                             "---------" + eol);
  // Nothing under the pointer: nothing added.
  at(move, 16.5f, band);
  at(press, 16.5f, band), at(static_cast<void (*)(float, float)>(release), 16.5f, band);
  EXPECT_EQ(clipboard().substr(0, 9), "   1)    ");
  const std::string text = clipboard();
  EXPECT_EQ(std::count(text.begin(), text.end(), '-'), 18) << text;

  // With the hkl window open, generated reflections are found in their own
  // list and a click still copies profile-file reflections only.
  pg::hkl_window_open = true;
  pg::hklgen_list = {{12.0f, pg::ydata_max, "gen 1"}};
  pg::hklgen_count = 1;
  at(move, 12.0f, band);
  EXPECT_EQ(mb::hkl_found_count, 1);
  EXPECT_EQ(mb::found_count, 1);
  at(press, 12.0f, band), at(static_cast<void (*)(float, float)>(release), 12.0f, band);
  EXPECT_EQ(clipboard().substr(0, 26), "   1)    12.0000( 1 1 1) 1");
}

TEST_F(Mouse, SearchWithoutPhasesFindsNothing) {
  prf_profile();
  pg::ProfileAdd(1).nphase = 0;
  pg::prf_phase_count = 0;
  pg::preferences.refl_live_mode = true;
  int changed = 0, cleared = 0, count = -1;
  std::vector<int> list(28, 0);
  mb::search_prf_refl(15.0f, pg::diff_offset, changed, cleared, count, list);
  EXPECT_EQ(count, 0);
}

TEST_F(Mouse, DragModeMovesHalfTheDisplacement) {
  one_profile();
  pg::mouse_mode = 1;
  const float x0 = pg::xplot_min, w = pg::xplot_max - pg::xplot_min;
  press(600, 400);
  EXPECT_EQ(mb::drag_active, 1);
  const float before = seen_x(600), after = seen_x(684);
  move(684, 400);
  EXPECT_NEAR(pg::xplot_min, x0 + 0.5f * (before - after), 1e-3);
  EXPECT_NEAR(pg::xplot_max - pg::xplot_min, w, 1e-3);
  // Outside the plot: no shift.
  const float held = pg::xplot_min;
  move(1100, 400);
  EXPECT_FLOAT_EQ(pg::xplot_min, held);
  release(1100, 400);
  EXPECT_EQ(mb::drag_active, 0);
  right(600, 400);
  EXPECT_EQ(pg::mouse_mode, 0);
}

TEST_F(Mouse, ExcludedRegionBands) {
  one_profile();
  struct row {
    const char* what;
    float from, to;  // graphics x of press and release
    float lo, hi;    // the region stored
  };
  const float xl = pg::xdrawn_min, xr = pg::xdrawn_max;
  const std::vector<row> rows = {
      {"past the right end", 600, 1150, seen_x(600), xr},
      {"past the left end", 600, 100, xl < 0 ? 0.0f : xl, seen_x(600)},
      {"a click", 600, 600, seen_x(600), seen_x(600)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pg::ProfileAdd(1).nexcl = 0;
    pg::mouse_mode = 2;
    press(r.from, 400), move(r.to, 400), release(r.to, 400);
    EXPECT_EQ(pg::mouse_mode, 0);
    ASSERT_EQ(pg::ProfileAdd(1).nexcl, 1);
    EXPECT_NEAR(pg::ProfileAdd(1).excl_min[0], r.lo, 1e-3);
    EXPECT_NEAR(pg::ProfileAdd(1).excl_max[0], r.hi, 1e-3);
  }
  // Data x below 0 stops at data x = 0.
  pg::ProfileAdd(1).nexcl = 0;
  pg::xplot_min = -20;
  gx::plot_redraw();
  pg::mouse_mode = 2;
  press(600, 400), move(181, 400), release(181, 400);
  EXPECT_NEAR(pg::ProfileAdd(1).excl_min[0], 0.0f, 1e-3);
  // The eleventh region of one profile: the message, nothing stored.
  pg::ProfileAdd(1).nexcl = 10;
  pg::mouse_mode = 2;
  sc::clear_log();
  press(600, 400), release(700, 400, {"ok"});
  EXPECT_EQ(pg::ProfileAdd(1).nexcl, 10);
  EXPECT_EQ(log_with("Profile No file1.dathas too much number of Excluded Regions").size(), 1u);
  // Button 3 ends the mode without a region.
  pg::mouse_mode = 2;
  right(600, 400);
  EXPECT_EQ(pg::mouse_mode, 0);
}

TEST_F(Mouse, ScalingEquationText) {
  EXPECT_EQ(mb::scaling_equation('X', 1.05f, -0.3f), "X' = 1.0500      X-0.3000");
  EXPECT_EQ(mb::scaling_equation('Y', 1.0f, 0.0f), "Y' = 1.0000      Y0.0000");
}

TEST_F(Mouse, ScalingXGesture) {
  one_profile();
  td::profile_selection = {1};
  const float gp = mb::graph_x(40.0f);
  const auto scale = [&](float start, float end, const std::vector<std::string>& answers) {
    pg::mouse_mode = 5;
    move(gp, 400), press(gp, 400), release(gp, 400);
    EXPECT_EQ(mb::scalex.phase, 1);
    move(start, 400), press(start, 400), move(end, 400), release(end, 400, answers);
  };
  // The start x goes to the final x, the pivot stays.
  const float s = mb::graph_x(60.0f), e = mb::graph_x(70.0f);
  const float xs = seen_x(s), xe = seen_x(e), p = seen_x(gp);
  sc::clear_log();
  scale(s, e, {"ok"});
  EXPECT_EQ(pg::mouse_mode, 0);
  const float a = (xe - p) / (xs - p), b = p * (xs - xe) / (xs - p);
  EXPECT_NEAR(pg::ProfileBas(1).x(101), a * 100.0f + b, 1e-3);
  EXPECT_EQ(log_with("The following profiles will be scaling at X according\rto following equation: X' = ").size(), 1u);
  EXPECT_EQ(log_with("file1.dat\r").size(), 1u);

  // Cancel changes nothing.
  const float x101 = pg::ProfileBas(1).x(101);
  scale(s, e, {"cancel"});
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).x(101), x101);

  // A final x past the pivot is held there: a = 0, every x the pivot.
  gx::plot_remake();
  const float p2 = seen_x(gp);
  scale(s, mb::graph_x(10.0f), {"ok"});
  EXPECT_NEAR(pg::ProfileBas(1).x(1), p2, 1e-3);
  EXPECT_NEAR(pg::ProfileBas(1).x(101), p2, 1e-3);
}

TEST_F(Mouse, ScalingRefusals) {
  one_profile();
  td::profile_selection = {1};
  // A pivot click that moves 0.03 in data y is refused; the phase stays 0.
  pg::mouse_mode = 5;
  const float dy = 0.03f * 560 / (pg::ydrawn_max - pg::ydrawn_min);
  sc::clear_log();
  move(600, 400), press(600, 400), move(600, 400 + dy + 1), release(600, 400 + dy + 1, {"ok"});
  EXPECT_EQ(mb::scalex.phase, 0);
  EXPECT_EQ(log_with("Error selecting X ref. Try again!").size(), 1u);
  // An arrow from the pivot gives no factor: refused, nothing changes.
  release(600, 400);  // not dragging: ignored
  move(600, 400), press(600, 400), release(600, 400);
  ASSERT_EQ(mb::scalex.phase, 1);
  sc::clear_log();
  press(600, 400), move(700, 400), release(700, 400, {"ok"});
  EXPECT_EQ(log_with("Error selecting X ref. Try again!").size(), 1u);
  EXPECT_FLOAT_EQ(pg::ProfileBas(1).x(101), 100.0f);
  EXPECT_EQ(pg::mouse_mode, 0);
  // Y scaling: the pivot click must not move in x; button 3 cancels.
  pg::mouse_mode = 4;
  sc::clear_log();
  move(600, 400), press(600, 400), move(650, 400), release(650, 400, {"ok"});
  EXPECT_EQ(log_with("Error selecting Y ref. Try again!").size(), 1u);
  right(600, 400);
  EXPECT_EQ(pg::mouse_mode, 0);
  EXPECT_EQ(mb::scaley.phase, 0);
}

TEST_F(Mouse, OffsetKeepsDifferenceAndTicks) {
  prf_profile();
  td::profile_selection = {1};
  pg::typebas& b = pg::ProfileBas(1);
  const float diff = b.y(10) - b.ycalc(10), x10 = b.x(10), r31 = pg::ProfileAdd(1).ReflXpos(31);
  pg::ProfileAdd(1).nexcl = 1, pg::ProfileAdd(1).excl_min[0] = 11, pg::ProfileAdd(1).excl_max[0] = 11.5f;
  // Released outside the plot: the end is clamped to the plot limits.
  pg::mouse_mode = 3;
  sc::clear_log();
  move(600, 400), press(600, 400), move(1150, 400), release(1150, 400, {"ok"});
  EXPECT_EQ(pg::mouse_mode, 0);
  const float dx = pg::xplot_max - seen_x(600);
  EXPECT_NEAR(b.x(10), x10 + dx, 2e-3);
  EXPECT_NEAR(b.y(10) - b.ycalc(10), diff, 1e-3);
  EXPECT_NEAR(pg::ProfileAdd(1).ReflXpos(31), r31 + dx, 2e-3);
  EXPECT_NEAR(pg::ProfileAdd(1).excl_min[0], 11 + dx, 2e-3);
  EXPECT_EQ(log_with("The following profiles will be shift to\rthe relative position: ").size(), 1u);
  // Cancel: nothing changes.
  const float x10b = b.x(10);
  pg::mouse_mode = 3;
  move(600, 400), press(600, 400), move(700, 450), release(700, 450, {"cancel"});
  EXPECT_FLOAT_EQ(b.x(10), x10b);
}

TEST_F(Mouse, CalculationClicksAddPoints) {
  one_profile();
  pg::plot_mode = "calculation";
  pg::calc_mode = 3;
  mb::back_insert = 1;
  at(move, 50.0f, 150.0f);
  at(press, 50.0f, 150.0f), at(static_cast<void (*)(float, float)>(release), 50.0f, 150.0f);
  ASSERT_EQ(pg::back_count, 1);
  EXPECT_NEAR(pg::back_points[0].x, 50.0f, 0.2f);
  // Outside the plot: nothing.
  move(100, 400), press(100, 400), release(100, 400);
  EXPECT_EQ(pg::back_count, 1);
  pg::calc_mode = 2;
  mb::peak_insert = 1;
  at(move, 30.0f, 150.0f);
  at(press, 30.0f, 150.0f), at(static_cast<void (*)(float, float)>(release), 30.0f, 150.0f);
  EXPECT_EQ(pg::peak_count, 1);
}


TEST_F(Mouse, ScalingYMovesTheCalculatedCurveToo) {
  prf_profile();
  add_profile(50, 10.0f, 0.2f, [](int) { return 120.0; });
  gx::plot_remake();
  td::profile_selection = {1, 0};
  pg::typebas& b = pg::ProfileBas(1);
  const float y25 = b.y(25), c25 = b.ycalc(25), x25 = b.x(25);
  const float gp = mb::graph_y(110.0f), gs = mb::graph_y(140.0f), ge = mb::graph_y(150.0f);
  const float p = seen_y(gp), v0 = seen_y(gs), v1 = seen_y(ge);
  pg::mouse_mode = 4;
  move(600, gp), press(600, gp), release(600, gp);
  ASSERT_EQ(mb::scaley.phase, 1);
  // The arrow stays vertical: the pointer's x does not matter.
  move(600, gs), press(600, gs), move(650, ge), release(650, ge, {"ok"});
  EXPECT_EQ(pg::mouse_mode, 0);
  const float a = (b.y(25) - p) / (y25 - p);
  EXPECT_GT(a, 1.0f);
  EXPECT_NEAR(b.ycalc(25) - p, a * (c25 - p), 1e-2);
  EXPECT_FLOAT_EQ(b.x(25), x25);
  EXPECT_NEAR(a, (v1 - p) / (v0 - p), 1e-4);
  // The profile not chosen is untouched.
  EXPECT_FLOAT_EQ(pg::ProfileBas(2).y(1), 120.0f);
  EXPECT_EQ(log_with("The following profiles will be scaling at Y according\rto following equation: Y' = ").size(), 1u);
}

TEST_F(Mouse, BandOverSeveralProfilesAsksWhichReceiveIt) {
  one_profile();
  add_profile(101, 0.0f, 1.0f, [](int i) { return 50.0 + i; });
  gx::plot_remake();
  const float lo = seen_x(400), hi = seen_x(600);
  pg::mouse_mode = 2;
  press(400, 400), move(600, 400), release(600, 400, {"cell 121 1228 3 2 1", "ok"});
  EXPECT_EQ(pg::ProfileAdd(1).nexcl, 0);
  ASSERT_EQ(pg::ProfileAdd(2).nexcl, 1);
  EXPECT_NEAR(pg::ProfileAdd(2).excl_min[0], lo, 1e-3);
  EXPECT_NEAR(pg::ProfileAdd(2).excl_max[0], hi, 1e-3);
  // Cancelled: no region and no box.
  pg::mouse_mode = 2;
  sc::clear_log();
  press(400, 400), release(600, 400, {"cancel"});
  EXPECT_EQ(pg::ProfileAdd(2).nexcl, 1);
  EXPECT_TRUE(log_with("Error Message").empty());
}

// The events of the main window as the program's loop takes them: the
// script's pointer and menu lines read by the loop's step, handed by window
// to the root handler, which routes the pointer by plot and mouse mode.
class MouseThroughTheLoop : public Mouse {
 protected:
  std::filesystem::path dir = test_temp_path("plotter_gl_mouse_loop");
  void SetUp() override {
    Mouse::SetUp();
    std::filesystem::create_directories(dir);
    wi::set_resources(tarquilgl::tarquilgl_main::all_dialogs());
    pg::window_handlers.clear();
    tarquilgl::tqn_win_root::register_root_handlers();
  }
  void TearDown() override {
    pg::window_handlers.clear();
    std::filesystem::remove_all(dir);
    Mouse::TearDown();
  }
  // One pointer event at a data position of the last drawing, then the
  // answers of the boxes it shows.
  static void pointer(float x, float y, const char* what, const std::vector<std::string>& answers = {}) {
    int w = 0, h = 0;
    platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
    const long px = std::lround(mb::graph_x(x) * w / 1200.0), py = std::lround(h - mb::graph_y(y) * h / 800.0);
    sc::add_answers({"mouse main " + std::to_string(px) + " " + std::to_string(py) + " " + what});
    sc::add_answers(answers);
    tarquilgl::tarquilgl_main::next_event();
  }
  static void click(float x, float y) {
    pointer(x, y, "move"), pointer(x, y, "left"), pointer(x, y, "8192");
  }
  static void menu(int command, const std::vector<std::string>& answers = {}) {
    sc::add_answers({"menu " + std::to_string(command)});
    sc::add_answers(answers);
    tarquilgl::tarquilgl_main::next_event();
  }
};

TEST_F(MouseThroughTheLoop, ZoomBandPointsAndTheirFiles) {
  one_profile();
  ASSERT_EQ(pg::plot_mode, "single");
  // A zoom rectangle from x 20 to 60.
  pointer(20, 150, "left"), pointer(40, 170, "move"), pointer(60, 190, "8192");
  EXPECT_NEAR(pg::xplot_min, 20.0f, 0.2f);
  EXPECT_NEAR(pg::xplot_max, 60.0f, 0.2f);
  EXPECT_NEAR(pg::xdrawn_min, 20.0f, 0.2f);
  // The read-out of a move.
  pointer(40, 170, "move");
  EXPECT_NEAR(std::stof(status(3).substr(4)), 40.0f, 0.1f);
  // The right button rebuilds the whole view.
  pointer(40, 170, "right");
  EXPECT_FLOAT_EQ(pg::xplot_min, pg::xdata_min);

  // "Select excluded regions", then a band from 30 to 35.
  menu(40110);
  EXPECT_EQ(pg::mouse_mode, 2);
  pointer(30, 150, "left"), pointer(35, 150, "move"), pointer(35, 150, "8192");
  EXPECT_EQ(pg::mouse_mode, 0);
  ASSERT_EQ(pg::ProfileAdd(1).nexcl, 1);
  EXPECT_NEAR(pg::ProfileAdd(1).excl_min[0], 30.0f, 0.2f);
  EXPECT_NEAR(pg::ProfileAdd(1).excl_max[0], 35.0f, 0.2f);

  // "Offset/Align" by mouse: the profile chosen in the dialog follows the
  // arrow, its region with it.
  menu(40149, {"cell 105 1340 3 1 1", "ok"});
  ASSERT_EQ(pg::mouse_mode, 3);
  const float x1 = pg::ProfileBas(1).x(1), e1 = pg::ProfileAdd(1).excl_min[0];
  pointer(40, 150, "move"), pointer(40, 150, "left"), pointer(50, 150, "move"), pointer(50, 150, "8192", {"ok"});
  EXPECT_EQ(pg::mouse_mode, 0);
  EXPECT_NEAR(pg::ProfileBas(1).x(1), x1 + 10.0f, 0.2f);
  EXPECT_NEAR(pg::ProfileAdd(1).excl_min[0] - e1, pg::ProfileBas(1).x(1) - x1, 1e-4f);

  // Peaks: enable, insert, two clicks, saved in free format.
  menu(40096);
  ASSERT_EQ(pg::plot_mode, "calculation");
  ASSERT_EQ(pg::calc_mode, 2);
  click(50, 160);  // both switches off: nothing
  EXPECT_EQ(pg::peak_count, 0);
  menu(40093);
  click(70, 170), click(50, 160);
  ASSERT_EQ(pg::peak_count, 2);
  EXPECT_NEAR(pg::peak_points[0].x, 50.0f, 0.2f);
  EXPECT_NEAR(pg::peak_points[1].intensity, 170.0f, 0.5f);
  const std::filesystem::path peaks = dir / "peaks.aps";
  menu(40010, {"file " + peaks.string()});
  const std::vector<std::string> lines = run_control_test::read_lines(peaks);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "! peak_position   peak_intensity    peak_background");
  float x = 0, y = 0, wd = -1;
  ASSERT_EQ(crystlib::fortran_format::read(lines[3], "(3F15.5)", {x, y, wd}).iostat, 0);
  EXPECT_NEAR(x, pg::peak_points[0].x, 5e-6f);
  EXPECT_NEAR(y, pg::peak_points[0].intensity, 5e-5f);
  EXPECT_FLOAT_EQ(wd, 0.0f);

  // Background: enable, insert, one click, saved.
  menu(40138);
  ASSERT_EQ(pg::calc_mode, 3);
  menu(40144);
  click(25, 130);
  ASSERT_EQ(pg::back_count, 1);
  const std::filesystem::path back = dir / "back.xy";
  menu(40002, {"file " + back.string()});
  const std::vector<std::string> blines = run_control_test::read_lines(back);
  ASSERT_EQ(blines.size(), 4u);
  ASSERT_EQ(crystlib::fortran_format::read(blines[3], "(2F15.5)", {x, y}).iostat, 0);
  EXPECT_NEAR(x, pg::back_points[0].x, 5e-6f);
  EXPECT_NEAR(y, pg::back_points[0].y, 5e-5f);
  EXPECT_EQ(sc::answers_left(), 0u);
}

}  // namespace
}  // namespace plotter_gl_test
