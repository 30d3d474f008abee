// The frame and the 2D plot through the script backend: limits after a
// rebuild, Focus, excluded regions at the sides, the plot's styles, titles,
// legend, profile-file curves and ticks, overlays, highlights and the
// floating list, read back from the retained lists.
#include <cmath>

#include "plotter_gl_fixture.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_pgraph.h"

namespace plotter_gl_test {
namespace {

namespace gx = tarquilgl::tqn_graphics;
namespace kit = platform::kit;
using kit::op;
using kit::rgb;

class TqnGraphics2d : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    pg::program_name = "tarquilgl";
    pg::program_version = "Version: 0.36b";
    pg::program_date = "February - 2006";
    pg::peak_count = pg::back_count = 0;
    pg::hklgen_list.clear();
    pg::pfit_left = pg::pfit_right = {};
    tarquilgl::tqn_initialize::init_prof_fitting();
  }
  static const pg::profile_style_type& style(int s) { return pg::preferences.profile_style[static_cast<size_t>(s - 1)]; }
  static pg::profile_style_type& style_w(int s) { return pg::preferences.profile_style[static_cast<size_t>(s - 1)]; }
};

// A profile-file profile: observed, calculated, reflections of two phases.
int add_prf(std::string_view kind = "PRF") {
  const int k = add_profile(
      50, 10.0f, 0.2f, [](int i) { return 100.0 + 50.0 * std::exp(-0.05 * (i - 25) * (i - 25)); }, kind);
  pg::typebas& b = pg::ProfileBas(k);
  for (int i = 1; i <= b.npts; ++i) b.ycalc(i) = b.y(i) - 2.0f;
  pg::typeadd& a = pg::ProfileAdd(k);
  a.nphase = 2;
  a.nrefl = 2;
  a.ReflXpos.allocate(2);
  a.ReflNPhase.allocate(2);
  a.ReflIndiceText.allocate(2);
  a.ReflXpos(1) = 12.0f, a.ReflNPhase(1) = 1, a.ReflIndiceText(1) = "( 1 0 0) 1";
  a.ReflXpos(2) = 14.0f, a.ReflNPhase(2) = 2, a.ReflIndiceText(2) = "( 1 1 0) 2";
  return k;
}

TEST_F(TqnGraphics2d, RebuildWithoutProfilesShowsTheStartScreen) {
  gx::plot_remake();
  const auto l = window_list();
  EXPECT_TRUE(has_text(l, "tarquilgl"));
  EXPECT_TRUE(has_text(l, "Version: 0.36b  February - 2006"));
}

TEST_F(TqnGraphics2d, RebuildSetsLimitsModesAndMenus) {
  // One profile: single mode, the calculation lists emptied.
  add_profile(11, 2.0f, 1.0f, [](int i) { return 10 * i; });
  pg::peak_count = 3;
  pg::back_count = 4;
  pg::hklgen_count = 2;
  gx::plot_remake();
  EXPECT_EQ(pg::plot_mode, "single");
  EXPECT_EQ(pg::peak_count, 0);
  EXPECT_EQ(pg::back_count, 0);
  EXPECT_EQ(pg::hklgen_count, 0);
  EXPECT_FLOAT_EQ(pg::xplot_min, 2.0f);
  EXPECT_FLOAT_EQ(pg::xplot_max, 12.0f);
  EXPECT_FLOAT_EQ(pg::yplot_min, 10.0f - 5.0f);
  EXPECT_FLOAT_EQ(pg::yplot_max, 110.0f + 5.0f);
  EXPECT_EQ(pg::prf_loaded, 0);

  // A profile-file profile among several, in another x space.
  const int k = add_prf();
  pg::ProfileBas(k).scattering_variable = "TOF";
  gx::plot_remake();
  EXPECT_EQ(pg::plot_mode, "multi");
  EXPECT_EQ(pg::prf_loaded, 1);
  EXPECT_EQ(pg::prf_slot, 2);
  const float R = pg::ydata_max - pg::ydata_min;
  EXPECT_FLOAT_EQ(pg::yplot_min, pg::ydata_min - 0.2f * R);
  EXPECT_FLOAT_EQ(pg::prf_band, 0.14f * R);
  EXPECT_FLOAT_EQ(pg::diff_offset, pg::ydata_min - 0.14f * R);
  const float s = pg::prf_band / 36.0f;
  EXPECT_FLOAT_EQ(pg::tick_row_top[0], pg::prf_band - 10 * s);
  EXPECT_FLOAT_EQ(pg::tick_row_bottom[0], pg::prf_band - 17 * s);
  EXPECT_FLOAT_EQ(pg::tick_row_top[1], pg::prf_band - 18 * s);
  EXPECT_FLOAT_EQ(pg::tick_row_bottom[1], pg::prf_band - 25 * s);
  EXPECT_EQ(pg::xspace_mixed, 1);
  EXPECT_EQ(log_with("menu 40042 state 1").size(), 1u);  // greyed
  EXPECT_EQ(log_with("menu 40043 state 1").size(), 1u);

  // A rebuild in the calculation state stays there.
  tarquilgl::tqn_initialize::set_mode_calculation(2);
  pg::peak_count = 1;
  gx::plot_remake();
  EXPECT_EQ(pg::plot_mode, "calculation");
  EXPECT_EQ(pg::peak_count, 1);

  // A single profile-file profile greys the calculation commands.
  tarquilgl::tqn_initialize::init_val();
  pg::plot_mode = "multi";
  add_prf();
  gx::plot_remake();
  EXPECT_EQ(pg::plot_mode, "single");
  EXPECT_FALSE(log_with("menu 40096 state 1").empty());
  EXPECT_FALSE(log_with("menu 40154 state 1").empty());
}

TEST_F(TqnGraphics2d, AFlatProfileIsWidened) {
  add_profile(5, 0.0f, 1.0f, [](int) { return 200; });
  gx::plot_remake();
  EXPECT_FLOAT_EQ(pg::yplot_min, 198.0f);
  EXPECT_FLOAT_EQ(pg::yplot_max, 202.0f);
  tarquilgl::tqn_initialize::init_val();
  add_profile(5, 0.0f, 1.0f, [](int) { return 0; });
  gx::plot_remake();
  EXPECT_FLOAT_EQ(pg::yplot_min, -1.0f);
  EXPECT_FLOAT_EQ(pg::yplot_max, 1.0f);
}

TEST_F(TqnGraphics2d, ExcludedRegionsAtTheSides) {
  const int k = add_profile(99, 2.0f, 1.0f, [](int i) { return i; });
  pg::preferences.exclreg_ignore_sides = true;
  pg::ProfileAdd(k).nexcl = 2;
  pg::ProfileAdd(k).excl_min[0] = 0.0f, pg::ProfileAdd(k).excl_max[0] = 5.0f;
  pg::ProfileAdd(k).excl_min[1] = 90.0f, pg::ProfileAdd(k).excl_max[1] = 120.0f;
  gx::calc_xmaxmin();
  EXPECT_FLOAT_EQ(pg::xplot_min, 5.0f);
  EXPECT_FLOAT_EQ(pg::xplot_max, 90.0f);
  // Regions covering the whole profile: the message and the full range.
  pg::ProfileAdd(k).excl_max[0] = 95.0f;
  pg::ProfileAdd(k).excl_min[1] = 3.0f;
  platform::script::install({"ok"});
  gx::calc_xmaxmin();
  EXPECT_EQ(log_with("\"Error in exclude regions.\"").size(), 1u);
  EXPECT_FLOAT_EQ(pg::xplot_min, 2.0f);
  EXPECT_FLOAT_EQ(pg::xplot_max, 100.0f);
  pg::preferences.exclreg_ignore_sides = false;
}

TEST_F(TqnGraphics2d, FocusFitsTheWindowAndLeavesRoomForTheProfileFileBand) {
  add_profile(101, 0.0f, 1.0f, [](int i) { return i; });
  gx::plot_remake();
  pg::xplot_min = 10.0f, pg::xplot_max = 20.0f;
  gx::calcfocus();
  // Points strictly inside: x 11 to 19, intensities 12 to 20.
  EXPECT_FLOAT_EQ(pg::yplot_min, 12.0f - 0.4f);
  EXPECT_FLOAT_EQ(pg::yplot_max, 20.0f + 0.4f);
  pg::xplot_min = 10.2f, pg::xplot_max = 10.8f;  // no point inside
  gx::calcfocus();
  EXPECT_FLOAT_EQ(pg::yplot_min, 11.6f);

  tarquilgl::tqn_initialize::init_val();
  add_prf();
  gx::plot_remake();
  pg::xplot_min = 12.0f, pg::xplot_max = 16.0f;
  pg::show_difference = 1;
  gx::calcfocus();
  float lo = 1e30f, hi = -1e30f;
  for (int i = 1; i <= 50; ++i)
    if (pg::ProfileBas(1).x(i) > 12.0f && pg::ProfileBas(1).x(i) < 16.0f)
      lo = std::min(lo, pg::ProfileBas(1).y(i)), hi = std::max(hi, pg::ProfileBas(1).y(i));
  const float bottom_data = lo - 0.05f * (hi - lo), top_data = hi + 0.05f * (hi - lo);
  EXPECT_FLOAT_EQ(pg::yplot_max, top_data);
  EXPECT_FLOAT_EQ(pg::yplot_min, bottom_data - 0.2f * (top_data - bottom_data));
  pg::show_difference = 0;
  pg::show_reflections = 1;
  gx::calcfocus();
  EXPECT_FLOAT_EQ(pg::yplot_min, pg::diff_offset + pg::tick_row_bottom[1]);
  // Ticks and no phase: the margin stays.
  pg::prf_phase_count = 0;
  gx::calcfocus();
  EXPECT_FLOAT_EQ(pg::yplot_min, bottom_data);
}

TEST_F(TqnGraphics2d, StylesRepeatEveryTwelveProfilesAndTheLegendListsEveryProfile) {
  for (int k = 1; k <= 13; ++k) add_profile(20, 0.0f, 1.0f, [k](int i) { return i * k; });
  pg::profile_shown(2) = 0;
  gx::plot_remake();
  const auto l = window_list();
  // The legend sample before each name is in the colour of its style.
  auto sample_colour = [&](const std::string& name) {
    int colour = -1;
    for (const drawn& d : l) {
      if (d.kind == op::line) colour = d.colour;
      if (d.kind == op::text && d.text == name) return colour;
    }
    return -2;
  };
  EXPECT_EQ(sample_colour("file1.dat"), rgb(255, 0, 0));
  EXPECT_EQ(sample_colour("file13.dat"), rgb(255, 0, 0));
  EXPECT_EQ(sample_colour("file14.dat"), -2);
  EXPECT_EQ(sample_colour("file2.dat"), rgb(0, 0, 255));  // hidden, still listed
  EXPECT_TRUE(has_text(l, "Plot multi file"));

  for (int k = 14; k <= 33; ++k) add_profile(20, 0.0f, 1.0f, [](int i) { return i; });
  gx::plot_remake();
  EXPECT_FALSE(has_text(window_list(), "file1.dat"));  // 33 profiles: no legend
  tarquilgl::tqn_initialize::init_val();
  add_profile(20, 0.0f, 1.0f, [](int i) { return i; });
  add_profile(20, 0.0f, 1.0f, [](int i) { return i; });
  pg::preferences.legend_position = 1;
  gx::plot_remake();
  EXPECT_FALSE(has_text(window_list(), "file1.dat"));
}

// A long name in the legend inside the frame is clipped from its start to
// short of the frame's right edge (1020 of 1200) by the left place's margin
// (36), the name left at its start and the clip ending with it; outside the
// frame names are not clipped.
TEST_F(TqnGraphics2d, LongLegendNamesInsideTheFrameStopShortOfItsRightEdge) {
  const std::string long_name(120, 'n');
  add_profile(20, 0.0f, 1.0f, [](int i) { return i; });
  pg::ProfileAdd(1).filename = long_name;
  struct place_case {
    int position;       // 2 inside left, 3 inside right, 4 outside right
    double name_start;  // graph units
    bool clipped;
  };
  for (const place_case c : {place_case{2, 246, true}, place_case{3, 870, true}, place_case{4, 1074, false}}) {
    pg::preferences.legend_position = c.position;
    gx::plot_remake();
    const auto& ops = kit::find(pg::main_window)->drawing.ops;
    const kit::draw_op* clip_before = nullptr;
    const kit::draw_op* name = nullptr;
    bool clip_after = false;
    for (const kit::draw_op& o : ops) {
      if (o.kind == op::clip) {
        if (name == nullptr) clip_before = &o;
        else if (!o.fill) clip_after = true;
      }
      if (name == nullptr && o.kind == op::text &&
          kit::find(pg::main_window)->drawing.texts[static_cast<size_t>(o.arg)] == long_name)
        name = &o;
    }
    ASSERT_NE(name, nullptr) << c.position;
    ASSERT_NE(clip_before, nullptr) << c.position;
    EXPECT_EQ(clip_before->fill, c.clipped) << c.position;
    if (c.clipped) {
      // From the name's start: a window that keeps a text inside its clip
      // where the text fits moves no name back over its sample.
      EXPECT_NEAR(clip_before->a, c.name_start / 1200, 1e-9) << c.position;
      // The name starts at its place, not moved back to end on the picture.
      EXPECT_NEAR(name->a, c.name_start / 1200, 1e-9) << c.position;
      EXPECT_NEAR(clip_before->c, 984.0 / 1200, 1e-9) << c.position;
      EXPECT_NEAR(clip_before->b, 1 - 680.0 / 800, 1e-9) << c.position;
      EXPECT_NEAR(clip_before->d, 1 - 120.0 / 800, 1e-9) << c.position;
      EXPECT_TRUE(clip_after) << c.position;
    }
  }
}

TEST_F(TqnGraphics2d, MarkersLinesAndTheMonoProfile) {
  style_w(1).line_colour = rgb(1, 2, 3);
  style_w(1).marker_colour = rgb(4, 5, 6);
  pg::preferences.legend_position = 1;
  add_profile(30, 0.0f, 1.0f, [](int i) { return i; });
  struct style_case {
    int line_style;
    int marker_type;
    bool lines, markers;
  };
  for (const style_case c : {style_case{0, 2, true, true}, style_case{-1, 2, false, true}, style_case{2, 1, true, false}}) {
    style_w(1).line_style = c.line_style;
    style_w(1).marker_type = c.marker_type;
    gx::plot_remake();
    const auto l = window_list();
    EXPECT_EQ(!of_kind(l, op::line, rgb(1, 2, 3)).empty(), c.lines) << c.line_style;
    EXPECT_EQ(!of_kind(l, op::polygon, rgb(4, 5, 6)).empty(), c.markers) << c.marker_type;
  }
  // Dashes: more, shorter pieces than the solid line.
  style_w(1).line_style = 0;
  gx::plot_remake();
  const size_t solid = of_kind(window_list(), op::line, rgb(1, 2, 3)).size();
  style_w(1).line_style = 2;
  gx::plot_remake();
  EXPECT_GT(of_kind(window_list(), op::line, rgb(1, 2, 3)).size(), solid);

  // A "MONO" profile never gets a line; its calculated curve is markers.
  tarquilgl::tqn_initialize::init_val();
  style_w(1).line_style = 0;
  style_w(1).marker_type = 2;
  pg::preferences.ycalc_colour = rgb(7, 8, 9);
  add_prf("MONO");
  gx::plot_remake();
  const auto l = window_list();
  EXPECT_TRUE(of_kind(l, op::line, rgb(1, 2, 3)).empty());
  EXPECT_TRUE(of_kind(l, op::line, rgb(7, 8, 9)).empty());
  EXPECT_FALSE(of_kind(l, op::polygon, rgb(7, 8, 9)).empty());
}

TEST_F(TqnGraphics2d, TitleOfOneProfileByTheLengthOfTheSingleTitle) {
  add_profile(10, 0.0f, 1.0f, [](int i) { return i; });
  pg::preferences.title_single = "abcd";
  gx::plot_remake();
  EXPECT_TRUE(has_text(window_list(), "Profile 1"));
  pg::preferences.title_single = "abcde";
  gx::plot_remake();
  EXPECT_TRUE(has_text(window_list(), "abcde"));
  EXPECT_FALSE(has_text(window_list(), "Profile 1"));
  pg::preferences.title_position = 1;
  gx::plot_remake();
  EXPECT_FALSE(has_text(window_list(), "abcde"));
}

TEST_F(TqnGraphics2d, ProfileFileCurvesTicksAndTheHiddenNegativeScale) {
  pg::preferences.refl_colour = rgb(0, 128, 1);
  pg::preferences.ycalc_colour = rgb(7, 8, 9);
  pg::preferences.ydiff_colour = rgb(9, 8, 7);
  pg::preferences.legend_position = 1;
  add_prf();
  gx::plot_remake();
  EXPECT_FALSE(of_kind(window_list(), op::line, style(1).line_colour).empty());
  pg::profile_shown(1) = 0;  // hidden: its observed points are not drawn, the rest is
  gx::plot_redraw();
  auto l = window_list();
  EXPECT_TRUE(of_kind(l, op::line, style(1).line_colour).empty());
  EXPECT_FALSE(of_kind(l, op::line, rgb(7, 8, 9)).empty());
  EXPECT_FALSE(of_kind(l, op::line, rgb(9, 8, 7)).empty());
  const auto ticks = of_kind(l, op::line, rgb(0, 128, 1));
  ASSERT_EQ(ticks.size(), 2u);
  // Phase 2's row lies below phase 1's (y grows downwards on the target).
  EXPECT_GT(std::min(ticks[1].b, ticks[1].d), std::max(ticks[0].b, ticks[0].d));
  EXPECT_LT(ticks[0].a, ticks[1].a);
  // All intensities are positive, so the zero line lies below the plot: nothing is covered.
  auto covered = [](const std::vector<drawn>& v) {
    for (const drawn& d : v)
      if (d.kind == op::rectangle && d.fill && std::abs(d.c - 0.15) < 1e-9 && std::abs(d.a) < 1e-9 &&
          d.brush == pg::preferences.frame_background && std::abs(d.b - 0.0) > 1e-9)
        return true;
    return false;
  };
  EXPECT_FALSE(covered(l));
  pg::show_reflections = 0;
  gx::plot_redraw();
  EXPECT_TRUE(of_kind(window_list(), op::line, rgb(0, 128, 1)).empty());

  // Negative intensities: the y-scale numbers below the zero line are covered.
  tarquilgl::tqn_initialize::init_val();
  const int k = add_prf();
  for (int i = 1; i <= 50; ++i) pg::ProfileBas(k).y(i) -= 150.0f;
  pg::ProfileBas(k).ymin -= 150.0f;
  pg::ProfileBas(k).ymax -= 150.0f;
  gx::plot_remake();
  EXPECT_TRUE(covered(window_list()));
  pg::preferences.hide_negative = false;
  gx::plot_redraw();
  EXPECT_FALSE(covered(window_list()));
}

TEST_F(TqnGraphics2d, ExcludedRegionPointsInsideTheWindow) {
  const int k = add_profile(11, 0.0f, 1.0f, [](int i) { return i; });
  pg::typeadd& a = pg::ProfileAdd(k);
  a.nexcl = 3;
  a.excl_min[0] = 2.0f, a.excl_max[0] = 4.0f;  // points 2, 3, 4
  a.excl_min[1] = 5.2f, a.excl_max[1] = 5.8f;  // between two points
  a.excl_min[2] = 8.0f, a.excl_max[2] = 20.0f;
  int err = -1;
  gx::exclregallocate(pg::ProfileBas(k), a, 1, 0.0f, 10.0f, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(gx::excl_x, (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(gx::excl_y, (std::vector<float>{3, 4, 5}));
  gx::exclregallocate(pg::ProfileBas(k), a, 2, 0.0f, 10.0f, err);
  EXPECT_EQ(err, 1);
  gx::exclregallocate(pg::ProfileBas(k), a, 1, 5.0f, 10.0f, err);  // outside the window
  EXPECT_EQ(err, 1);
  gx::exclregallocate(pg::ProfileBas(k), a, 3, 0.0f, 9.0f, err);  // the whole region, not clipped
  EXPECT_EQ(gx::excl_x, (std::vector<float>{8, 9, 10}));
  pg::preferences.exclreg_colour = rgb(11, 12, 13);
  gx::plot_remake();
  EXPECT_FALSE(of_kind(window_list(), op::line, rgb(11, 12, 13)).empty());
  pg::preferences.exclreg_show = false;
  gx::plot_redraw();
  EXPECT_TRUE(of_kind(window_list(), op::line, rgb(11, 12, 13)).empty());
}

TEST_F(TqnGraphics2d, OverlaysOfTheCalculationModeLiveOnTheWindowOnly) {
  add_profile(100, 0.0f, 1.0f, [](int i) { return i; });
  gx::plot_remake();
  const size_t plain = kit::find(pg::main_window)->drawing.ops.size();
  const int olive = rgb(128, 128, 0), dark_blue = rgb(0, 0, 200);

  tarquilgl::tqn_initialize::set_mode_calculation(3);
  pg::back_count = 1;
  pg::back_points[0] = {10.0f, 5.0f};
  gx::plot_redraw();
  EXPECT_EQ(kit::find(pg::main_window)->drawing.ops.size(), plain);  // one point shows nothing
  pg::back_count = 2;
  pg::back_points[1] = {50.0f, 8.0f};
  gx::plot_expose();
  auto l = window_list();
  EXPECT_EQ(of_kind(l, op::line, rgb(0, 0, 255)).size(), 1u);
  EXPECT_EQ(of_kind(l, op::polygon, olive).size(), 2u);
  EXPECT_EQ(of_kind(l, op::polygon, dark_blue).size(), 2u);
  // The bitmap itself holds no overlay.
  winteracter::igrselect(3, pg::plot_bitmap);
  EXPECT_TRUE(of_kind(read_list(winteracter::current_drawing()), op::polygon, olive).empty());
  winteracter::igrselect(1, pg::main_window);

  tarquilgl::tqn_initialize::set_mode_calculation(2);
  pg::peak_count = 2;
  pg::peak_points[0] = {20.0f, 21.0f, 1.0f};
  pg::peak_points[1] = {40.0f, 41.0f, 1.0f};
  gx::plot_redraw();
  l = window_list();
  const auto peaks = of_kind(l, op::line, 0);
  size_t thick = 0;
  for (const drawn& d : peaks) thick += d.width > 0 && std::abs(d.a - d.c) < 1e-12 ? 1 : 0;
  EXPECT_EQ(thick, 2u);

  tarquilgl::tqn_initialize::set_mode_calculation(4);
  pg::hklgen_list = {{30.0f, 31.0f, "(1 0 0)"}, {60.0f, 61.0f, "(1 1 0)"}, {70.0f, 71.0f, "(1 1 1)"}};
  pg::hklgen_count = 3;
  gx::plot_redraw();
  EXPECT_EQ(of_kind(window_list(), op::line, rgb(0, 128, 0)).size(), 3u);

  tarquilgl::tqn_initialize::set_mode_calculation(1);
  pg::pfit_left = {10.0f, 10.0f, true};
  gx::plot_redraw();
  EXPECT_EQ(of_kind(window_list(), op::polygon, dark_blue).size(), 1u);
  pg::pfit_right = {30.0f, 30.0f, true};
  pg::pfit_peaks[0].centre_x = 20.0f, pg::pfit_peaks[0].top_y = 40.0f, pg::pfit_peaks[0].centre_set = true;
  pg::pfit_peaks[0].half_x = 22.0f, pg::pfit_peaks[0].half_y = 30.0f, pg::pfit_peaks[0].width_set = true;
  pg::pfit_peaks[1].centre_x = 25.0f, pg::pfit_peaks[1].top_y = 35.0f, pg::pfit_peaks[1].centre_set = true;
  pg::pfit_peaks[2].centre_x = 28.0f, pg::pfit_peaks[2].centre_set = true;  // after a peak without width: not drawn
  gx::plot_redraw();
  l = window_list();
  // Markers: the two ends, peak 1 centre and both half-width points, peak 2 centre.
  EXPECT_EQ(of_kind(l, op::polygon, dark_blue).size(), 6u);
  EXPECT_EQ(of_kind(l, op::line, rgb(0, 0, 255)).size(), 3u);

  // A repaint in another mode shows the bitmap alone.
  tarquilgl::tqn_initialize::set_mode_single();
  gx::plot_expose();
  EXPECT_EQ(kit::find(pg::main_window)->drawing.ops.size(), plain);
}

TEST_F(TqnGraphics2d, HighlightsAndTheFloatingListAreGoneAfterARepaint) {
  add_prf();
  gx::plot_remake();
  const size_t plain = kit::find(pg::main_window)->drawing.ops.size();
  gx::highlightreflprf(0, {});
  EXPECT_EQ(kit::find(pg::main_window)->drawing.ops.size(), plain);
  gx::highlightreflprf(1, {2});
  std::vector<drawn> red;
  for (const drawn& d : of_kind(window_list(), op::line, rgb(255, 0, 0)))
    if (d.width > 0) red.push_back(d);  // the highlight's width 3 (the curve of profile 1 is red too)
  ASSERT_EQ(red.size(), 1u);
  EXPECT_NEAR(red[0].a, 0.15 + 0.7 * (14.0 - pg::xplot_min) / (pg::xplot_max - pg::xplot_min), 1e-6);
  pg::hklgen_list = {{13.0f, 120.0f, "(1 0 0)"}};
  pg::hklgen_count = 1;
  gx::highlightreflhkl(1, {1});
  EXPECT_EQ(of_kind(window_list(), op::line, rgb(255, 0, 255)).size(), 1u);
  gx::plot_expose();
  EXPECT_EQ(kit::find(pg::main_window)->drawing.ops.size(), plain);

  // Three lines of 30 characters: a box 180 by 60 units up and right of the point.
  gx::showlistfloating(pg::xplot_min, pg::yplot_min, 3, 30, {"first", "second", "third"});
  const auto l = window_list();
  const auto box = of_kind(l, op::rectangle, rgb(220, 220, 220));
  ASSERT_EQ(box.size(), 1u);
  EXPECT_NEAR(box[0].a, 180.0 / 1200, 1e-9);
  EXPECT_NEAR(box[0].c - box[0].a, 180.0 / 1200, 1e-9);
  EXPECT_NEAR(box[0].d - box[0].b, 60.0 / 800, 1e-9);
  std::vector<double> ys;
  for (const drawn& d : of_kind(l, op::text))
    if (d.text == "first" || d.text == "third") ys.push_back(d.b);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_GT(ys[0], ys[1]);  // the first text in the lowest line
  gx::showlistrefl(13.0f, 120.0f, 2, {1, 2});
  EXPECT_TRUE(has_text(window_list(), "( 1 1 0) 2"));
  gx::plot_expose();
  EXPECT_EQ(kit::find(pg::main_window)->drawing.ops.size(), plain);
}

TEST(TqnPresentationGraphics, FontsStylesAndWindows1252Texts) {
  namespace gr = tarquilgl::tqn_pgraph;
  gr::begin(1200, 800);
  struct font_case {
    int font, style;
    const char* face;
    bool bold, italic, underline;
  };
  for (const font_case& c : {font_case{1, 1, "Liberation Mono", false, false, false},
                             font_case{2, 2, "Liberation Sans", true, false, false},
                             font_case{3, 6, "Liberation Serif", true, true, false},
                             font_case{4, 8, "Standard Symbols PS", false, true, true},
                             font_case{1, 9, "Liberation Mono", true, false, true}}) {
    const kit::font_spec f = gr::font_of({0, c.font, c.style, 0.015, 0.03});
    EXPECT_EQ(f.face, c.face);
    EXPECT_EQ(f.bold, c.bold) << c.style;
    EXPECT_EQ(f.italic, c.italic) << c.style;
    EXPECT_EQ(f.underline, c.underline) << c.style;
    EXPECT_EQ(f.size, 18);  // 0.03 of 800 pixels
  }
  EXPECT_EQ(gr::display_text("d-spacing (\xc5)"), "d-spacing (\u00c5)");
  EXPECT_EQ(gr::display_text("TOF (\xb5sec.)"), "TOF (\u00b5sec.)");
  EXPECT_EQ(gr::display_text("TOF (\u00b5sec.)"), "TOF (\u00b5sec.)");  // already UTF-8
  EXPECT_EQ(gr::display_text("\x80"), "\u20ac");
}

TEST(TqnPresentationGraphics, CurvesReducedPerPixelColumnKeepEveryColumnsSpan) {
  namespace gr = tarquilgl::tqn_pgraph;
  gr::begin(100, 100);
  gr::area(0, 0, 1, 1);
  gr::units(0, 0, 100, 100);
  // Ten points in each pixel column: first, least, greatest and last are kept, in order.
  std::vector<float> x, y;
  for (int i = 0; i < 50; ++i) {
    x.push_back(0.1f * static_cast<float>(i));
    y.push_back(static_cast<float>((i * 37) % 11));
  }
  std::vector<double> rx, ry;
  gr::reduce_per_column(x, y, rx, ry);
  ASSERT_EQ(rx.size(), ry.size());
  EXPECT_LE(rx.size(), 20u);
  for (int c = 0; c < 5; ++c) {
    float lo = 1e9f, hi = -1e9f, klo = 1e9f, khi = -1e9f;
    for (int i = 10 * c; i < 10 * c + 10; ++i) lo = std::min(lo, y[i]), hi = std::max(hi, y[i]);
    for (size_t k = 0; k < rx.size(); ++k)
      if (std::floor(rx[k]) == c) klo = std::min<float>(klo, ry[k]), khi = std::max<float>(khi, ry[k]);
    EXPECT_EQ(klo, lo) << c;
    EXPECT_EQ(khi, hi) << c;
  }
  EXPECT_EQ(rx.front(), x.front());
  EXPECT_EQ(ry.back(), y.back());
  for (size_t k = 1; k < rx.size(); ++k) EXPECT_GT(rx[k], rx[k - 1]);  // the points keep their order
}

// Markers of one colour in one pixel column closer than half their height
// are one polygon: the hull of the run's two end markers, whichever way the
// units run; a marker apart from the others is drawn on its own.
TEST_F(TqnGraphics2d, MarkersOfARunInOneColumnAreTheHullOfItsEnds) {
  namespace gr = tarquilgl::tqn_pgraph;
  namespace wi = winteracter;
  struct units_case {
    double l, b, r, t;
  };
  const double pi = std::acos(-1.0);
  for (int symbol = 1; symbol <= 5; ++symbol) {
    for (const units_case& u : {units_case{0, 0, 100, 100}, units_case{0, 100, 100, 0}, units_case{100, 0, 0, 100}}) {
      const int bitmap = wi::wbitmapcreate(100, 100);
      wi::igrselect(3, bitmap);
      gr::begin(100, 100);
      gr::area(0, 0, 1, 1);
      gr::units(u.l, u.b, u.r, u.t);
      // Units of a pixel position (x right, y down from the top left).
      auto ux = [&](double px) { return u.l + px / 100 * (u.r - u.l); };
      auto uy = [&](double py) { return u.b + (1 - py / 100) * (u.t - u.b); };
      // Pixel rows 60 to 80 of column 50, every quarter pixel; one marker at (10, 50).
      std::vector<float> x, y;
      for (int i = 0; i <= 80; ++i) {
        x.push_back(static_cast<float>(ux(50.5)));
        y.push_back(static_cast<float>(uy(60.1 + 0.25 * i)));
      }
      x.push_back(static_cast<float>(ux(10.5)));
      y.push_back(static_cast<float>(uy(50.5)));
      const int colour = rgb(7, 8, 9);
      gr::markers(x, y, symbol, 0.06, 0.06, colour);
      const auto polygons = of_kind(read_list(wi::current_drawing()), op::polygon, colour);
      ASSERT_EQ(polygons.size(), 2u) << symbol;
      const drawn& run = std::abs(polygons[0].points[0] - 0.5) < 0.1 ? polygons[0] : polygons[1];  // the one in column 50
      // The two end outlines, as fractions of the target (y down).
      std::vector<std::pair<double, double>> outline;
      if (symbol == 1)
        for (int k = 0; k < 12; ++k) outline.emplace_back(std::cos(k * pi / 6), std::sin(k * pi / 6));
      else if (symbol == 2) outline = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      else if (symbol == 3) outline = {{-1, -1}, {1, -1}, {0, 1}};
      else if (symbol == 4) outline = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      else outline = {{-1, 1}, {1, 1}, {0, -1}};
      const double hx = 0.03 * (u.r - u.l), hy = 0.03 * (u.t - u.b);
      std::vector<std::pair<double, double>> ends;
      for (const double row : {60.5, 80.5})
        for (const auto& [a, c] : outline) {
          const double xu = ux(50.5) + a * hx, yu = uy(row) + c * hy;
          ends.emplace_back((xu - u.l) / (u.r - u.l), 1 - (yu - u.b) / (u.t - u.b));
        }
      const std::vector<double>& p = run.points;
      const size_t nv = p.size() / 2;
      ASSERT_GE(nv, 3u) << symbol;
      // Every vertex is a vertex of an end outline ...
      for (size_t k = 0; k < nv; ++k) {
        bool found = false;
        for (const auto& [ex, ey] : ends) found = found || (std::abs(ex - p[2 * k]) < 1e-9 && std::abs(ey - p[2 * k + 1]) < 1e-9);
        EXPECT_TRUE(found) << symbol << " vertex " << k;
      }
      // ... the polygon turns one way at every vertex, and holds both outlines.
      double sign = 0;
      for (size_t k = 0; k < nv; ++k) {
        const size_t j = (k + 1) % nv, m = (k + 2) % nv;
        const double cr = (p[2 * j] - p[2 * k]) * (p[2 * m + 1] - p[2 * k + 1]) - (p[2 * j + 1] - p[2 * k + 1]) * (p[2 * m] - p[2 * k]);
        EXPECT_NE(cr, 0) << symbol;
        if (sign == 0) sign = cr;
        EXPECT_GT(cr * sign, 0) << symbol << " vertex " << j;
      }
      for (const auto& [ex, ey] : ends)
        for (size_t k = 0; k < nv; ++k) {
          const size_t j = (k + 1) % nv;
          const double cr = (p[2 * j] - p[2 * k]) * (ey - p[2 * k + 1]) - (p[2 * j + 1] - p[2 * k + 1]) * (ex - p[2 * k]);
          EXPECT_GE(cr * sign, -1e-12) << symbol << " point (" << ex << ", " << ey << ")";
        }
      wi::wbitmapdestroy(bitmap);
    }
  }
}

}  // namespace
}  // namespace plotter_gl_test
