// tarquil's screen plot through the script backend: golden draw lists of
// dessin (markers and line styles, error bars, excluded regions, pseudo-3D
// stacks, a profile file), the Y scales' exact return to linear, the zoom by
// mouse and by dialog, and the cursor read-out in the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_options.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_write_files.h"
#include "plotter/tqr_set.h"
#include "tarquil_start.h"

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace pl = tarquil::tqr_plot;
namespace op = tarquil::tqr_options;
namespace fs = std::filesystem;

namespace {

// The pixel of a plot position, as the script's mouse events take it.
std::string at(float x, float y) {
  int px = 0, py = 0;
  pl::get_coord_pixel(x, y, px, py);
  return std::to_string(px) + " " + std::to_string(py);
}

class TqrPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tarquil_scratch("tqp_");
    write_lines(dir / "tarquil.set", {"[LOG FILE]", "yes"});
    start_tarquil(dir.string() + "/");
  }
  void TearDown() override {
    stop_tarquil();
    mw::menu_bar.clear();
    pl::reread_profile_file = nullptr;
    ::unsetenv("TARQUIL");
    fs::remove_all(dir);
  }
  // A pattern of n points in slot `slot`: a peak on a slope, with zero and
  // negative values at its start.
  void load(int slot, int n, float shift = 0) {
    tp::nombre_de_points(slot) = n;
    for (int i = 1; i <= n; ++i) {
      const float x = 10.0f + 0.5f * static_cast<float>(i - 1);
      tp::X(i, slot) = x;
      tp::Y(i, slot) = i == 1 ? 0.0f : i == 2 ? -20.0f : 50.0f + 400.0f * std::exp(-0.5f * (x - 20) * (x - 20)) + shift;
    }
    tp::data_file(slot).name = "p" + std::to_string(slot) + ".dat";
    tp::trace_pattern(slot) = true;
    tp::Npat = std::max(tp::Npat, slot);
    tp::nb_pattern_to_plot = tp::Npat;
  }
  void run(const std::vector<std::string>& script) {
    platform::script::add_answers(script);
    realwin::process_messages();
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  // The log lines that contain a text.
  int count(const std::string& text) {
    int n = 0;
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  // Answers a dialog that the call opens.
  template <class F>
  void answer(const std::vector<std::string>& answers, F call) {
    platform::script::add_answers(answers);
    call();
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  std::vector<std::string> log_file() { return read_lines(dir / "tarquil.log"); }
  fs::path dir;
};

TEST_F(TqrPlot, MarkersAndLineStylesDrawTheirGoldenLists) {
  struct row {
    int marker, style;
    float size;
  };
  const row rows[] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 1},
                      {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}};
  load(1, 41);
  for (const row& r : rows) {
    tp::pattern(1).type = r.marker;
    tp::pattern(1).style = r.style;
    tp::pattern(1).size = r.size;
    tp::pattern(1).color = realwin::rgb(0, 0, 255);
    platform::script::clear_log();
    pl::dessin();
    expect_golden(draw_lines(), "tqr_plot_m" + std::to_string(r.marker) + "_s" + std::to_string(r.style) + ".txt");
  }
}

// The marker test draws texts through Qt, whose font library keeps a few
// allocations for the life of the process; the leak checker of the sanitizer
// build is told so (the real-window tests suppress the same library).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

// A dense pattern draws one marker per occupied pixel: the picture is that of
// a marker for every point (each on its nearest pixel), pixel for pixel.
TEST_F(TqrPlot, OneMarkerPerPixelDrawsThePictureOfEveryPoint) {
  const int n = 20000;
  load(1, n);
  for (int i = 1; i <= n; ++i) {
    tp::X(i, 1) = 10.0f + 30.0f * static_cast<float>(i - 1) / n;
    tp::Y(i, 1) = 100.0f + 300.0f * std::sin(0.002f * static_cast<float>(i)) + 5.0f * std::sin(1.3f * static_cast<float>(i));
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the pictures are made off screen
  // Qt keeps its runtime folder in the test's own folder (mode 0700, as Qt wants it).
  std::filesystem::create_directories(dir / "runtime");
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const platform::kit::window* w = platform::kit::find(tp::main_window);
  ASSERT_NE(w, nullptr);
  int cw = 0, ch = 0;
  platform::kit::client_size(*w, cw, ch);
  for (int kind : {1, 4, 5, 7}) {
    const realwin::colour c = realwin::rgb(0, 0, 255);
    tp::pattern(1) = {c, kind, 1.5f, 0, 1};
    pl::dessin();
    const platform::kit::drawable reduced = w->drawing;
    // The same plot without markers, then a marker for every point.
    tp::pattern(1).type = 0;
    pl::dessin();
    const int s = realwin::restart_autopaint(tp::main_window);
    pl::plot_patterns(s);
    realwin::set_clip(s, true, pl::frame_left, pl::frame_top, pl::frame_right, pl::frame_bottom);
    realwin::new_pen(s, c);
    if (kind == 5 || kind == 7) realwin::new_brush(s, c);
    const int h = static_cast<int>(std::lround(0.002 * 1.5 * 0.5 * (cw + ch)));
    for (int i = 1; i <= n; ++i) {
      int px = 0, py = 0;
      pl::get_coord_pixel(tp::X(i, 1), tp::Y(i, 1), px, py);
      realwin::draw_marker(s, kind, px, py, h, c);
    }
    realwin::set_clip(s, false);
    realwin::end_autopaint(s);
    EXPECT_GT(w->drawing.ops.size(), reduced.ops.size() + n / 4) << kind;  // fewer markers, same picture
    const std::string a = (dir / "reduced.png").string(), b = (dir / "every.png").string();
    ASSERT_TRUE(platform::qt::render_png(reduced, cw, ch, a));
    ASSERT_TRUE(platform::qt::render_png(w->drawing, cw, ch, b));
    EXPECT_EQ(read_lines(a), read_lines(b)) << "marker " << kind;
    int width = 0, height = 0, colours = 0;
    ASSERT_TRUE(platform::qt::png_summary(a, width, height, colours));
    EXPECT_GE(colours, 2);
    EXPECT_GT(platform::qt::png_count_colour(a, c, 0, 0, 1, 1), 1000) << kind;
  }
}

// The legend names each plotted file without its folder (with either
// separator); a long name ends short of the plot frame's right edge, by the
// margin the graduation labels keep from the frame, instead of running over
// it or touching it, its start where the legend is put. A name placed outside
// the frame is drawn as it stands. Rendered through Qt.
TEST_F(TqrPlot, FileNamesWithoutFoldersStayInsideTheFrame) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const platform::kit::window* w = platform::kit::find(tp::main_window);
  ASSERT_NE(w, nullptr);
  int cw = 0, ch = 0;
  platform::kit::client_size(*w, cw, ch);
  std::string deep = "/data";
  for (int i = 0; i < 12; ++i) deep += "/measurements_of_the_year_" + std::to_string(2000 + i);
  std::string long_name;
  for (int i = 0; i < 6; ++i) long_name += "sample_at_300K_run_" + std::to_string(i) + "_";
  long_name += "merged.dat";
  struct row {
    float x, y;
    std::string path, shown;
    bool beyond_frame;  // pixels of the name's colour right of the frame
  };
  const row rows[] = {
      {0.7f, 0.25f, deep + "/sample_at_300K.dat", "sample_at_300K.dat", false},
      {0.7f, 0.25f, deep + "/" + long_name, long_name, false},
      {0.3f, 0.5f, deep + "/" + long_name, long_name, false},
      {0.7f, 0.25f, "C:\\data\\2003\\p1.dat", "p1.dat", false},
      {0.7f, 0.25f, "p1.dat", "p1.dat", false},
      {0.95f, 0.25f, "names_outside_the_frame_are_drawn_as_they_stand.dat",
       "names_outside_the_frame_are_drawn_as_they_stand.dat", true},
  };
  const realwin::colour red = realwin::rgb(255, 0, 0);
  load(1, 41);
  tp::pattern(1) = {realwin::rgb(0, 0, 255), 0, 1, 0, 1};
  for (const row& r : rows) {
    tp::data_file(1).name = r.path;
    tp::legend_filename.position_X = r.x;
    tp::legend_filename.position_Y = r.y;
    tp::legend_filename.rotation = 0;
    pl::dessin();
    // The name in a colour of its own, so that its pixels can be counted.
    platform::kit::drawable d = w->drawing;
    bool drawn = false;
    for (platform::kit::draw_op& o : d.ops)
      if (o.kind == platform::kit::op::text && d.texts[o.arg] == r.shown) {
        platform::kit::draw_op c{platform::kit::op::text_colour};
        c.arg = static_cast<int>(red);
        d.ops.insert(d.ops.begin() + (&o - d.ops.data()), c);
        drawn = true;
        break;
      }
    ASSERT_TRUE(drawn) << r.path;
    const std::string png = (dir / "names.png").string();
    ASSERT_TRUE(platform::qt::render_png(d, cw, ch, png));
    const double right = pl::frame_right - 0.01 + 1.0 / cw;
    EXPECT_GT(platform::qt::png_count_colour(png, red, r.x, r.y - 0.05, std::min(1.0, r.x + 0.05), r.y + 0.05), 0)
        << r.path;  // the start shows
    EXPECT_EQ(platform::qt::png_count_colour(png, red, right, 0, 1, 1) > 0, r.beyond_frame) << r.path;
    fs::remove(png);
  }
}

TEST_F(TqrPlot, ErrorBarsAndExcludedRegions) {
  load(1, 41);
  tp::pattern(1) = {realwin::rgb(255, 0, 0), 0, 0, 1, 1};
  for (int i = 1; i <= 41; ++i) tp::sigY(i, 1) = 10;
  tp::sigma(1) = true;
  tp::trace_sigma = true;
  platform::script::clear_log();
  pl::dessin();
  expect_golden(draw_lines(), "tqr_plot_error_bars.txt");
  tp::trace_sigma = false;
  tp::nombre_de_regions_exclues = 1;
  tp::ALOW(1) = 18;
  tp::AHIGH(1) = 22;
  tp::excluded_region_color = realwin::rgb(128, 128, 128);
  for (bool shown : {true, false}) {
    tp::plot_in_excluded_regions = shown;
    platform::script::clear_log();
    pl::dessin();
    expect_golden(draw_lines(), shown ? "tqr_plot_regions_drawn.txt" : "tqr_plot_regions_hidden.txt");
  }
}

TEST_F(TqrPlot, PseudoThreeDStacks) {
  struct row {
    const char* sign;
    bool lines;
    const char* golden;
  };
  for (const row& r : {row{"-", false, "tqr_plot_3d_minus.txt"}, row{"+", false, "tqr_plot_3d_plus_hidden.txt"},
                       row{"+", true, "tqr_plot_3d_lines.txt"}}) {
    tp::Npat = 0;
    tp::total_shift_x = tp::total_shift_y = 0;
    for (int k = 1; k <= 3; ++k) load(k, 21, 30.0f * k);
    pl::plot_3d_options(r.sign);
    EXPECT_EQ(tp::hidden_part, std::string(r.sign) == "+");
    EXPECT_FALSE(tp::lines_3d);
    if (r.lines) {
      tp::lines_3d = true;
      tp::lines3D_step = 5;
    }
    platform::script::clear_log();
    pl::dessin();
    expect_golden(draw_lines(), r.golden);
  }
}

TEST_F(TqrPlot, ProfileFileCurvesTicksAndLines) {
  load(1, 41);
  load(2, 41, 5);
  load(3, 41);
  for (int i = 1; i <= 41; ++i) tp::Y(i, 3) = tp::Y(i, 1) - tp::Y(i, 2) - 100;
  tp::decalage_difference = -100;
  tp::plot_zero_difference = true;
  tp::prf_plot = tp::profile_file_plot = true;
  tp::plot_reflexion_X = crystlib::farray<float, 1>(4);
  tp::plot_nb_reflexions = 4;
  const float pos[] = {15, 20, 22, 25};
  for (int k = 1; k <= 4; ++k) {
    tp::plot_reflexion_X(k) = pos[k - 1];
    tp::num_phase(k) = k <= 2 ? 1 : 2;
    tp::hkl(k) = "(1 0 " + std::to_string(k) + ")";
  }
  platform::script::clear_log();
  pl::dessin();
  expect_golden(draw_lines(), "tqr_plot_profile.txt");
  // The highlighted reflexion steps stop at the ends of the list.
  pl::affichage_reflexion_suivante();
  pl::affichage_reflexion_suivante();
  EXPECT_EQ(pl::highlighted_reflexion, 2);
  pl::affichage_reflexion_precedente();
  pl::affichage_reflexion_precedente();
  EXPECT_EQ(pl::highlighted_reflexion, 1);
  for (int k = 0; k < 6; ++k) pl::affichage_reflexion_suivante();
  EXPECT_EQ(pl::highlighted_reflexion, 4);
  // The tool-bar buttons 2013 and 2014 move it too, and an open Bragg list
  // is refreshed with the plot.
  int list_paints = 0;
  tp::liste_hkl_window = realwin::create_window(
      {.title = "hkl", .width = 0.2, .height = 0.2, .paint = [&](int) { ++list_paints; }});
  list_paints = 0;
  mw::rw_control(2013, tp::main_window);
  EXPECT_EQ(pl::highlighted_reflexion, 3);
  EXPECT_EQ(list_paints, 1);
  mw::rw_control(2014, tp::main_window);
  mw::rw_control(2014, tp::main_window);
  EXPECT_EQ(pl::highlighted_reflexion, 4);
  // Single-crystal scans step through their own series (here none is
  // loaded): the reflexion shown stays, no box is shown.
  tp::data_single_crystal = true;
  platform::script::clear_log();
  mw::rw_control(2013, tp::main_window);
  for (const std::string& l : platform::script::log()) EXPECT_EQ(l.find("message_box"), std::string::npos) << l;
  EXPECT_EQ(pl::highlighted_reflexion, 4);
}

// The excluded-region command: the count, then the limits; a cancelled
// count keeps the regions in force, a count of 0 leaves none.
TEST_F(TqrPlot, ExcludedRegionsCommand) {
  load(1, 41);
  pl::dessin();
  answer({"answer * 2 2", "ok", "answer * 4 12", "answer * 5 14", "answer * 7 32", "answer * 8 30", "ok"},
         [] { mw::rw_control(210, tp::main_window); });
  EXPECT_EQ(tp::nombre_de_regions_exclues, 2);
  EXPECT_EQ(tp::nb_item, 10);
  EXPECT_FLOAT_EQ(tp::ALOW(1), 12);
  EXPECT_FLOAT_EQ(tp::AHIGH(1), 14);
  EXPECT_FLOAT_EQ(tp::ALOW(2), 30);
  EXPECT_FLOAT_EQ(tp::AHIGH(2), 32);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  EXPECT_TRUE(pl::test_zone_exclue(13));
  EXPECT_FALSE(pl::test_zone_exclue(20));
  std::vector<std::string> log = log_file();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], " > Excluded regions:  2");
  EXPECT_EQ(log[log.size() - 2], " 12.0000   14.0000");
  EXPECT_EQ(log[log.size() - 1], " 30.0000   32.0000");
  // Cancelled count: the regions stay, nothing is logged.
  answer({"cancel"}, [] { mw::rw_control(210, tp::main_window); });
  EXPECT_EQ(tp::nombre_de_regions_exclues, 2);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  EXPECT_EQ(log_file().size(), log.size());
  // A count of 0: no region, a redraw at once, the count alone logged.
  platform::script::clear_log();
  answer({"answer * 2 0", "ok"}, [] { mw::rw_control(210, tp::main_window); });
  EXPECT_EQ(tp::nombre_de_regions_exclues, 0);
  EXPECT_FALSE(pl::test_zone_exclue(13));
  EXPECT_EQ(count("draw 1 ops"), 1);
  EXPECT_EQ(log_file().back(), " > Excluded regions:  0");
  // The colour of the regions: a cancelled colour dialog changes nothing.
  const int before = tp::excluded_region_color;
  answer({"cancel"}, [] { mw::rw_control(211, tp::main_window); });
  EXPECT_EQ(tp::excluded_region_color, before);
}

// The centroid command's redraw computes the centroid of the peak in view
// and marks it on the plot in the frame's pixels.
TEST_F(TqrPlot, RedrawWithCentroidMarksThePeak) {
  load(1, 41);
  tp::num_file_on_screen = 1;
  tp::centroide = true;
  platform::script::clear_log();
  pl::dessin();
  tp::centroide = false;
  EXPECT_TRUE(realwin::window_exists(tp::centroide_window));
  // The green mark stands on the highest point (20, 450).
  const std::vector<std::string> lines = draw_lines();
  int px = 0, top = 0;
  pl::get_coord_pixel(20, 450, px, top);
  bool green = false, found = false;
  for (const std::string& l : lines) {
    if (l.find(" pen ") != std::string::npos) green = l.find("rgb(0,255,0)") != std::string::npos;
    if (green && l.find(" line ") != std::string::npos && l.find(" px") != std::string::npos) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "draw %*d line %lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4) << l;
      EXPECT_NEAR(x1, px, 1);
      EXPECT_EQ(x1, x2);
      EXPECT_NEAR(std::min(y1, y2), top, 1);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

// The integration mode: two left clicks in the frame give the limits and
// the integration between them, drawn as a filled area over the plot; a
// click outside the frame is no limit; the right button ends the mode.
TEST_F(TqrPlot, IntegrationModeTakesTwoClicks) {
  load(1, 41);
  tp::num_file_on_screen = 1;
  tp::integration = true;
  pl::dessin();
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);  // the integration results file goes there
  run({"mouse main 1 1 left"});
  EXPECT_EQ(tp::nombre_de_points(2), 0);
  platform::script::clear_log();
  run({"mouse main " + at(15.2f, 60) + " left", "mouse main " + at(25.2f, 60) + " left"});
  EXPECT_EQ(tp::nombre_de_points(2), 2);
  EXPECT_EQ(tp::data_file(2).title, "integration_limits");
  EXPECT_EQ(tp::sup, 1);
  EXPECT_FLOAT_EQ(tp::X(1, 2), 15.5f);  // the first point beyond each click
  EXPECT_FLOAT_EQ(tp::X(2, 2), 25.5f);
  EXPECT_NEAR(tp::Y(1, 2), 60, 1);
  EXPECT_TRUE(tarquil::calc::last_integration.has_range);
  EXPECT_TRUE(realwin::window_exists(tp::integration_window));
  EXPECT_EQ(count("filled_polygon"), 1);
  EXPECT_TRUE(fs::exists(dir / tarquil::calc::integration_file_name));
  run({"mouse main " + at(20, 60) + " right"});
  EXPECT_FALSE(tp::integration);
  EXPECT_FALSE(tp::zoom);
  fs::current_path(old_cwd);
}

// The background-point and point-selection modes: the first left click in
// the frame opens the slot behind the pattern, each one adds the clicked
// point and counts it; a click outside the frame adds nothing; the savers
// find the points pending in their last slot.
TEST_F(TqrPlot, PointModesCollectClickedPoints) {
  load(1, 41);
  tp::num_file_on_screen = 1;
  const struct {
    bool background;
    int* count;
    bool* pending;
  } modes[] = {{true, &tp::BG_num, &tarquil::tqr_fout::background_points_pending},
               {false, &tp::selected_points_number, &tarquil::tqr_fout::selected_points_pending}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.background ? "background" : "selection");
    tp::Npat = 1;
    tarquil::tqr_file::pattern_index = 1;
    tp::create_Background = m.background;
    tp::select_points = !m.background;
    *m.count = 0;
    *m.pending = false;
    pl::dessin();
    run({"mouse main 1 1 left"});
    EXPECT_EQ(*m.count, 0);
    EXPECT_EQ(tp::Npat, 1);
    run({"mouse main " + at(15.2f, 60) + " left", "mouse main " + at(25.2f, 40) + " left"});
    EXPECT_EQ(*m.count, 2);
    EXPECT_EQ(tp::Npat, 2);
    EXPECT_EQ(tarquil::tqr_file::pattern_index, 2);
    EXPECT_EQ(tp::nombre_de_points(2), 2);
    EXPECT_NEAR(tp::X(1, 2), 15.2f, 0.2f);
    EXPECT_NEAR(tp::Y(2, 2), 40, 1);
    EXPECT_TRUE(*m.pending);
  }
  tp::create_Background = tp::select_points = false;
  tp::BG_num = tp::selected_points_number = 0;
  tarquil::tqr_fout::background_points_pending = tarquil::tqr_fout::selected_points_pending = false;
}

// Adding and removing points of the extra pattern by mouse (410, 411): the
// added point goes in X order and the counter follows; a removal takes the
// nearest point within 1 % of the X window and ignores clicks farther away;
// the right button ends the mode. A full list (MaxPoints) takes no more.
TEST_F(TqrPlot, AddAndRemovePeaksByMouse) {
  load(1, 41);
  tp::num_file_on_screen = 1;
  const float peaks[3] = {12.0f, 20.0f, 30.0f};
  tp::Npat = 2;
  for (int i = 1; i <= 3; ++i) {
    tp::X(i, 2) = peaks[i - 1];
    tp::Y(i, 2) = 50;
  }
  tp::nombre_de_points(2) = 3;
  tp::peak_search = tp::auto_peak_search = true;
  tp::background_search = false;
  tp::npeak = 3;
  tp::add_peaks = true;
  pl::dessin();
  run({"mouse main " + at(25.0f, 40) + " left"});
  ASSERT_EQ(tp::nombre_de_points(2), 4);
  EXPECT_EQ(tp::npeak, 4);
  EXPECT_NEAR(tp::X(3, 2), 25.0f, 0.2f);
  EXPECT_NEAR(tp::Y(3, 2), 40, 1);
  EXPECT_FLOAT_EQ(tp::X(4, 2), 30.0f);
  run({"mouse main " + at(25.0f, 40) + " right"});
  EXPECT_FALSE(tp::add_peaks);
  run({"mouse main " + at(16.0f, 40) + " left"});  // the zoom has the mouse again
  EXPECT_EQ(tp::nombre_de_points(2), 4);
  run({"mouse main 1 1 right"});  // the zoom rectangle that click began is given up

  // The window is about first_X to last_X: 1 % of it around each click.
  tp::remove_peaks = true;
  pl::dessin();
  const float tol = 0.01f * (tp::last_X - tp::first_X);
  run({"mouse main " + at(20.0f + 3 * tol, 40) + " left"});  // too far from 20
  EXPECT_EQ(tp::nombre_de_points(2), 4);
  run({"mouse main " + at(20.0f + 0.5f * tol, 40) + " left"});
  ASSERT_EQ(tp::nombre_de_points(2), 3);
  EXPECT_EQ(tp::npeak, 3);
  EXPECT_FLOAT_EQ(tp::X(1, 2), 12.0f);
  EXPECT_NEAR(tp::X(2, 2), 25.0f, 0.2f);
  EXPECT_FLOAT_EQ(tp::X(3, 2), 30.0f);
  run({"mouse main 1 1 right"});
  EXPECT_FALSE(tp::remove_peaks);

  // Background points count in BG_num; a full list says so and takes no more.
  tp::peak_search = tp::auto_peak_search = false;
  tp::background_search = true;
  tp::BG_num = 3;
  const int max_points = tp::MaxPoints;
  tp::MaxPoints = 3;
  tp::add_peaks = true;
  pl::dessin();
  run({"mouse main " + at(15.0f, 40) + " left", "ok"});
  EXPECT_EQ(tp::nombre_de_points(2), 3);
  EXPECT_EQ(tp::BG_num, 3);
  tp::MaxPoints = max_points;
  run({"mouse main " + at(15.0f, 40) + " left", "mouse main 1 1 right"});
  EXPECT_EQ(tp::nombre_de_points(2), 4);
  EXPECT_EQ(tp::BG_num, 4);
  EXPECT_FALSE(tp::add_peaks);
  tp::background_search = false;
  tp::BG_num = tp::npeak = 0;
  tp::Npat = 1;
}

TEST_F(TqrPlot, YScalesReturnExactlyToLinear) {
  load(1, 41);
  load(2, 41, -60);  // more negative values
  const crystlib::farray<float, 2> before = tp::Y;
  tp::legend_Y.text = "Intensity";
  pl::log_y_scale();
  EXPECT_TRUE(tp::scale_Y.logarithm);
  EXPECT_EQ(tp::legend_Y.text, "log(Intensity)");
  float bottom = 1e30f;
  for (int i = 3; i <= 41; ++i) bottom = std::min(bottom, tp::Y(i, 1));
  for (int n = 1; n <= 2; ++n)
    for (int i = 1; i <= 41; ++i) {
      EXPECT_TRUE(std::isfinite(tp::Y(i, n)));
      if (before(i, n) <= 0) {
        EXPECT_LE(tp::Y(i, n), bottom);
      }
    }
  pl::sqrt_y_scale();
  EXPECT_TRUE(tp::scale_Y.square_root);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), -std::sqrt(20.0f));  // the sign is kept
  EXPECT_EQ(tp::legend_Y.text, "sqrt(Intensity)");
  pl::linear_y_scale();
  EXPECT_TRUE(tp::scale_Y.linear);
  EXPECT_EQ(tp::legend_Y.text, "Intensity");
  for (int n = 1; n <= 2; ++n)
    for (int i = 1; i <= 41; ++i) EXPECT_EQ(tp::Y(i, n), before(i, n)) << n << " " << i;
}

// A zoomed plot keeps its window of the pattern through the scale changes:
// the zoom's Y limits follow the intensities, and a plot without a Y legend
// is titled with the scale's name of Y.
TEST_F(TqrPlot, YScalesAfterAZoomKeepTheZoomedWindow) {
  load(1, 41);
  tp::legend_Y.text = "";
  tp::zoom = true;
  tp::zoom_Xmin = 12;
  tp::zoom_Xmax = 18;
  tp::zoom_Ymin = 10;
  tp::zoom_Ymax = 1000;
  const struct {
    void (*scale)();
    float ymin, ymax;
    const char* legend;
  } rows[] = {{pl::log_y_scale, 1.0f, 3.0f, "log(Y)"},
              {pl::sqrt_y_scale, std::sqrt(10.0f), std::sqrt(1000.0f), "sqrt(Y)"},
              {pl::linear_y_scale, 10.0f, 1000.0f, ""}};
  for (const auto& r : rows) {
    r.scale();
    EXPECT_NEAR(tp::zoom_Ymin, r.ymin, 1e-3f * r.ymax) << r.legend;
    EXPECT_NEAR(tp::zoom_Ymax, r.ymax, 1e-3f * r.ymax) << r.legend;
    EXPECT_NEAR(tp::first_y, r.ymin, 1e-3f * r.ymax) << "the plot shows the zoom's limits";
    EXPECT_EQ(tp::legend_Y.text, r.legend);
    EXPECT_FLOAT_EQ(tp::zoom_Xmin, 12.0f);
  }
  tp::zoom = false;
}

TEST_F(TqrPlot, MouseZoomRectangleAndCoordinates) {
  load(1, 41);
  platform::script::clear_log();
  pl::dessin();
  // The zoom takes the mouse of the main window: clicks, moves and releases, under a cross-hair.
  EXPECT_EQ(count("capture_mouse_events " + std::to_string(tp::main_window) + " 14848"), 1);
  EXPECT_EQ(count("set_cursor " + std::to_string(tp::main_window) + " 32515"), 1);
  int rereads = 0;
  pl::reread_profile_file = [&] { ++rereads; };
  tp::profile_file_plot = true;
  tp::plot_profile_file = (dir / "a.prf").string();
  write_lines(tp::plot_profile_file, {"first"});
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  pl::get_coord_pixel(15, 300, x0, y0);
  pl::get_coord_pixel(25, 100, x1, y1);
  float fx = 0, fy = 0;
  pl::get_position_curseur(x0, y0, fx, fy);
  EXPECT_NEAR(fx, 15, 0.05);
  EXPECT_NEAR(fy, 300, 1);
  run({"mouse main " + std::to_string(x0) + " " + std::to_string(y0) + " left",
       "mouse main " + std::to_string(x1) + " " + std::to_string(y1) + " move",
       "mouse main " + std::to_string(x1) + " " + std::to_string(y1) + " left"});
  EXPECT_TRUE(tp::zoom);
  EXPECT_NEAR(tp::zoom_Xmin, 15, 0.05);
  EXPECT_NEAR(tp::zoom_Xmax, 25, 0.05);
  EXPECT_NEAR(tp::zoom_Ymin, 100, 1);
  EXPECT_NEAR(tp::zoom_Ymax, 300, 1);
  EXPECT_FLOAT_EQ(tp::first_X, tp::zoom_Xmin);
  EXPECT_EQ(rereads, 1);  // first sight of the file
  // The move wrote the coordinates into fields 5 and 6.
  ASSERT_GE(mw::status_fields.size(), 6u);
  EXPECT_EQ(mw::status_fields[4].text.rfind("X = ", 0), 0u);
  EXPECT_EQ(mw::status_fields[5].text.rfind("Y = ", 0), 0u);
  // A second zoom on the unchanged file reads nothing; a rewritten file is read again.
  run({"mouse main 300 200 left", "mouse main 400 300 left"});
  EXPECT_EQ(rereads, 1);
  platform::os::file_times t;
  platform::os::get_file_times(tp::plot_profile_file, t);
  tp::plot_profile_mtime = t.last_write - 1;
  run({"mouse main 300 200 left", "mouse main 400 300 left"});
  EXPECT_EQ(rereads, 2);
  // After new_status the coordinates go to fields 2 and 3.
  mw::new_status();
  pl::affichage_coordonnees(12.5f, 7);
  EXPECT_EQ(mw::status_fields[1].text, "X = 12.5000");
  EXPECT_EQ(mw::status_fields[2].text, "Y = 7.00");
}

// The coordinates shown and the graduations drawn keep every digit of
// values as large as a pattern may hold: no asterisks, no whole number
// wrapped round past the range of an int.
TEST_F(TqrPlot, LargeValuesAreShownWithTheirDigits) {
  mw::new_status();
  struct coordinates {
    float x, y;
    const char* tx;
    const char* ty;
  } rows[] = {{12.5f, 7, "X = 12.5000", "Y = 7.00"},
              {-250.125f, -3.5e6f, "X = -250.1250", "Y = -3500000.00"},
              {17179869184.0f, 1099511627776.0f, "X = 17179869184.0000", "Y = 1099511627776.00"},
              {-1.0e9f, -2199023255552.0f, "X = -1000000000.0000", "Y = -2199023255552.00"}};
  for (const coordinates& r : rows) {
    pl::affichage_coordonnees(r.x, r.y);
    EXPECT_EQ(mw::status_fields[1].text, r.tx);
    EXPECT_EQ(mw::status_fields[2].text, r.ty);
  }
  // Counts up to eight billion: the y graduations are whole numbers of
  // billions, none negative, the largest at least 6000000000.
  tp::nombre_de_points(1) = 41;
  for (int i = 1; i <= 41; ++i) {
    tp::X(i, 1) = 10.0f + 0.5f * static_cast<float>(i - 1);
    tp::Y(i, 1) = 2.0e8f * static_cast<float>(i - 1);
  }
  tp::trace_pattern(1) = true;
  tp::Npat = tp::nb_pattern_to_plot = 1;
  tp::grad_Y.write = true;
  pl::dessin();
  const platform::kit::window* w = platform::kit::find(tp::main_window);
  ASSERT_NE(w, nullptr);
  double largest = 0;
  int whole = 0;
  for (const std::string& t : w->drawing.texts) {
    if (t.size() < 10 || t.find_first_not_of("-0123456789") != std::string::npos) continue;
    ++whole;
    EXPECT_NE(t.front(), '-') << t;
    largest = std::max(largest, std::stod(t));
  }
  EXPECT_GE(whole, 3);
  EXPECT_GE(largest, 6.0e9);
}

TEST_F(TqrPlot, ZoomDialogChecksItsValues) {
  load(1, 41);
  pl::dessin();
  struct row {
    int item;
    const char* value;
    const char* message;
  };
  auto shown = [](const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  for (const row& r : {row{2, "abc", " ! Erroneous value for Xmin !"}, row{4, "5", " ! Erroneous value for Xmax !"},
                       row{8, "\"\"", " ! Erroneous value for Ymax !"}}) {
    tp::zoom = false;
    platform::script::clear_log();
    platform::script::add_answers({"answer * " + std::to_string(r.item) + " " + r.value, "ok", "ok"});
    pl::new_dialog_box_zoom();
    EXPECT_TRUE(shown(r.message)) << r.message;
    EXPECT_FALSE(tp::zoom);
    EXPECT_EQ(tp::click_on_ok, 0);
  }
  platform::script::add_answers({"answer * 2 12", "answer * 4 30", "answer * 6 0", "answer * 8 500", "ok"});
  pl::new_dialog_box_zoom();
  EXPECT_TRUE(tp::zoom);
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_FLOAT_EQ(tp::first_X, 12);
  EXPECT_FLOAT_EQ(tp::last_X, 30);
  EXPECT_FLOAT_EQ(tp::last_y, 500);
  // The range in the log: each limit apart from the one before it, a count
  // that fills F12.4 or overflows it in the columns it needs.
  ASSERT_TRUE(tp::log_file);
  auto read_file = [](const std::string& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* ymin;
    const char* ymax;
    const char* line;
  } logged[] = {
      {"0", "500", "      . Y range:       0.0000    500.0000"},
      {"-9999999", "9999999", "      . Y range:  -9999999.0000 9999999.0000"},
      {"0", "123456792", "      . Y range:       0.0000 123456792.0000"},
  };
  for (const auto& c : logged) {
    SCOPED_TRACE(c.line);
    fs::remove(tp::log_file_name);
    platform::script::add_answers({"answer * 2 12", "answer * 4 30", std::string("answer * 6 ") + c.ymin,
                                   std::string("answer * 8 ") + c.ymax, "ok"});
    pl::new_dialog_box_zoom();
    EXPECT_EQ(tp::click_on_ok, 1);
    EXPECT_NE(read_file(tp::log_file_name).find(std::string(c.line) + "\n"), std::string::npos)
        << read_file(tp::log_file_name);
  }
}

TEST_F(TqrPlot, SameForAllCaptionsAreCut) {
  struct row {
    std::string word, first, second, title;
  };
  const std::string w30 = "abcdefghijklmnopqrstuvwxyz0123";
  const row rows[] = {
      {"color", "same color for all files", "one file, one color", "Select color"},
      {w30, "same abcdefghijklmnopqrstuvwxyz0", "one file, one abcdefghijklmnopqr", "Select abcdefghijklmnopqrstuvwxy"},
  };
  for (const row& r : rows) {
    platform::script::clear_log();
    tp::same_for_all = true;
    answer({"answer * 2 1", "ok"}, [&] { op::dialog_box_same_for_all(r.word); });
    EXPECT_EQ(count("caption \"" + r.first + "\""), 2) << r.word;  // shown and closed
    EXPECT_EQ(count("caption \"" + r.second + "\""), 2) << r.word;
    EXPECT_EQ(count("dialog \"" + r.title + "\" shown"), 1) << r.word;
    EXPECT_FALSE(tp::same_for_all);
    EXPECT_EQ(tp::click_on_ok, 1);
  }
  answer({"cancel"}, [] { op::dialog_box_same_for_all("color"); });
  EXPECT_FALSE(tp::same_for_all);  // kept on Cancel
  EXPECT_EQ(tp::click_on_ok, 0);
}

TEST_F(TqrPlot, StyleOutsideItsCodesSelectsNoRadio) {
  load(1, 11);
  tp::pattern(1).style = 7;
  platform::script::clear_log();
  answer({"ok"}, [] { op::dialog_box_select_style(1); });
  EXPECT_EQ(count("kind 11 caption") , 12);  // six radios shown and closed
  EXPECT_EQ(count("state 1"), 0);
  EXPECT_EQ(tp::pattern(1).style, 7);
  EXPECT_TRUE(tp::modif_pattern_style);
  // While a profile file is plotted curve 3 uses its profile record, curve 6 its own.
  load(6, 11);
  tp::prf_plot = true;
  answer({"answer * 5 1", "ok"}, [] { op::dialog_box_select_style(3); });
  EXPECT_EQ(tp::PRF_pattern(3).style, 3);
  answer({"answer * 7 1", "ok"}, [] { op::dialog_box_select_style(6); });
  EXPECT_EQ(tp::pattern(6).style, 5);
}

TEST_F(TqrPlot, MarkersPerPatternAndForAll) {
  for (int k = 1; k <= 4; ++k) load(k, 11);
  tp::trace_pattern(1) = tp::trace_pattern(3) = false;
  const int first_type = tp::pattern(1).type;
  tp::nb_pattern_to_plot = 2;
  platform::script::clear_log();
  answer({"answer * 2 1", "ok", "answer * 4 1", "ok", "answer * 9 1", "answer * 11 3.5", "ok"},
         [] { mw::rw_control(305); });
  EXPECT_EQ(count("dialog \" 2- p2.dat\" shown"), 1);
  EXPECT_EQ(count("dialog \" 4- p4.dat\" shown"), 1);
  EXPECT_EQ(tp::pattern(2).type, 3);
  EXPECT_EQ(tp::pattern(4).type, 8);
  EXPECT_FLOAT_EQ(tp::pattern(4).size, 3.5f);
  EXPECT_EQ(count("ops "), 1);  // one redraw
  // Once for all: the common dialog for the first plotted pattern.
  platform::script::clear_log();
  answer({"ok", "answer * 5 1", "answer * 11 2.5", "ok"}, [] { mw::rw_control(305); });
  EXPECT_EQ(count("dialog \"Same marker for all curves\" shown"), 1);
  for (int k : {2, 4}) {
    EXPECT_EQ(tp::pattern(k).type, 4);
    EXPECT_FLOAT_EQ(tp::pattern(k).size, 2.5f);
  }
  EXPECT_EQ(tp::pattern(1).type, first_type);  // not plotted, unchanged
  // A size of letters changes nothing.
  answer({"ok", "answer * 2 1", "answer * 11 abc", "ok"}, [] { mw::rw_control(305); });
  EXPECT_EQ(tp::pattern(2).type, 4);
}

TEST_F(TqrPlot, FrameWidthBoundsAndGraduations) {
  struct row {
    const char* text;
    float setting;
  };
  for (const row& r : {row{"0.19", 0.5f}, row{"0.2", 0.2f}, row{"0.8", 0.8f}, row{"0.81", 0.5f}}) {
    tp::frame_width_setting = 0.5f;
    answer({std::string("answer * 2 ") + r.text, "ok"}, [] { op::dialog_box_frame_width(); });
    EXPECT_FLOAT_EQ(tp::frame_width_setting, r.setting) << r.text;
    EXPECT_EQ(tp::click_on_ok, 1) << r.text;
  }
  answer({"answer * 2 abc", "ok"}, [] { op::dialog_box_frame_width(); });
  EXPECT_EQ(tp::click_on_ok, 0);
  // Graduations: a major X count of 0 sets the automatic choice; the next opening shows 0.
  tp::grad_X.nb = 7;
  tp::grad_auto_X = false;
  load(1, 11);
  answer({"answer * 2 0", "answer * 5 4", "ok"}, [] { op::dialog_box_graduations(); });
  EXPECT_TRUE(tp::grad_auto_X);
  EXPECT_EQ(tp::grad_Y.nb, 4);
  EXPECT_FALSE(tp::grad_auto_Y);
  tp::grad_X.nb = 6;
  platform::script::clear_log();
  answer({"cancel"}, [] { op::dialog_box_graduations(); });
  EXPECT_EQ(count("item 2 kind 21 text \"0\""), 2);
  // A moved scroll bar's value text is its position in 4 columns.
  std::vector<realwin::dialog_item> items(3);
  items[1].ivalue = 7;
  op::horiz_scroll_proc(0, items, 2);
  EXPECT_EQ(items[2].caption, "   7");
  // Frame features confirmed untouched write back the same values.
  const int before = tp::major_X_tics.length;
  answer({"ok"}, [] { op::dialog_box_frame_features(); });
  EXPECT_EQ(tp::major_X_tics.length, before);
  EXPECT_EQ(tp::click_on_ok, 1);
}

TEST_F(TqrPlot, LegendPositions) {
  struct row {
    std::vector<std::string> answers;
    const char* message;
    int click;
  };
  const row rows[] = {
      {{"answer * 5 1.0", "answer * 7 360"}, nullptr, 1},
      {{"answer * 10 1.5"}, "!! Y position in the 0. - 1. range !!", 0},
      {{"answer * 13 -1", "answer * 15 90", "answer * 17 0.3"}, "!! Centered format and non zero rotation value are incompatible !!", 0},
      {{"answer * 18 \"\""}, nullptr, 0},
  };
  for (const row& r : rows) {
    tp::legend_main.position_X = -1;
    tp::legend_main.rotation = 0;
    tp::legend_filename.position_X = 0.7f;
    tp::legend_Y.position_X = 0.05f;
    tp::legend_Y.position_Y = 0.5f;
    std::vector<std::string> a = r.answers;
    a.push_back("ok");
    if (r.message) a.push_back("ok");
    platform::script::clear_log();
    answer(a, [] { op::select_legends_positions(); });
    EXPECT_EQ(tp::click_on_ok, r.click);
    if (r.message) {
      EXPECT_EQ(count(r.message), 1) << r.message;
    } else {
      EXPECT_EQ(count("message_box"), 0);
    }
  }
  // Row 3: the main legend was stored, the file names row not read.
  EXPECT_FLOAT_EQ(tp::legend_main.position_X, -1);
  // Row 1 stored the bounds.
  EXPECT_FLOAT_EQ(tp::legend_X.position_X, 1.0f);
  EXPECT_FLOAT_EQ(tp::legend_X.rotation, 360);
}

TEST_F(TqrPlot, ExcludedRegionsDialog) {
  tp::nombre_de_regions_exclues = 2;
  tp::nb_item = 10;
  tp::ALOW(1) = 1;
  tp::AHIGH(1) = 2;
  tp::ALOW(2) = 3;
  tp::AHIGH(2) = 4;
  answer({"answer * 4 35", "answer * 5 30", "answer * 7 50", "answer * 8 60", "ok"},
         [] { op::dialog_box_excluded_regions(); });
  EXPECT_FLOAT_EQ(tp::ALOW(1), 30);
  EXPECT_FLOAT_EQ(tp::AHIGH(1), 35);
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  // An unreadable limit keeps the regions and their flag.
  answer({"answer * 7 abc", "ok"}, [] { op::dialog_box_excluded_regions(); });
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_FLOAT_EQ(tp::ALOW(2), 50);
  EXPECT_TRUE(tp::plot_in_excluded_regions);
  // Reopened with the same count, even after a Cancel, it shows the texts typed last.
  answer({"answer * 8 99", "cancel"}, [] { op::dialog_box_excluded_regions(); });
  platform::script::clear_log();
  answer({"cancel"}, [] { op::dialog_box_excluded_regions(); });
  EXPECT_EQ(count("item 7 kind 15 text \"abc\""), 2);
  EXPECT_EQ(count("item 8 kind 15 text \"99\""), 2);
  // Three regions rebuild the rows from the stored limits.
  tp::nombre_de_regions_exclues = 3;
  tp::nb_item = 13;
  tp::ALOW(3) = 70;
  tp::AHIGH(3) = 80;
  platform::script::clear_log();
  answer({"answer * 10 \"\"", "answer * 11 \"\"", "ok"}, [] { op::dialog_box_excluded_regions(); });
  EXPECT_EQ(count("item 7 kind 15 text \"50\""), 2);
  EXPECT_FLOAT_EQ(tp::ALOW(3), 0);  // emptied fields read as 0.0
  EXPECT_FLOAT_EQ(tp::AHIGH(3), 0);
}

TEST_F(TqrPlot, LinesAndThreeDStep) {
  load(1, 500);
  pl::dessin();
  const float top = tp::last_y;
  tp::click_on_ok = 0;
  answer({"answer * 2 " + std::to_string(top), "answer * 3 1", "ok"}, [] { op::select_xy_line_value("Y"); });
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_TRUE(tp::draw_horiz_line);
  tp::click_on_ok = 0;
  tp::draw_horiz_line = false;
  answer({"answer * 2 " + std::to_string(top + 10), "answer * 3 1", "ok"}, [] { op::select_xy_line_value("Y"); });
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_FALSE(tp::draw_horiz_line);
  EXPECT_FLOAT_EQ(tp::Y_line_value, top + 10);
  // The 3-D step: title with 499 in six columns, 500 becomes 499, 0 turns it off.
  platform::script::clear_log();
  answer({"answer * 1 500", "ok"}, [] { op::dialog_box_3dlines_step(); });
  EXPECT_EQ(count("dialog \"Enter the step to plot 3D lines (1-   499):\" shown"), 1);
  EXPECT_FLOAT_EQ(tp::lines3D_step, 499);
  EXPECT_TRUE(tp::lines_3d);
  answer({"answer * 1 0", "ok"}, [] { op::dialog_box_3dlines_step(); });
  EXPECT_FALSE(tp::lines_3d);
}

TEST_F(TqrPlot, OptionsScalesAndColours) {
  load(1, 11);
  pl::dessin();
  mw::rw_control(3012);
  mw::rw_control(3012);
  int lines = 0;
  for (const std::string& l : log_file()) lines += l.find("> Change Y scale to log(Y)") != std::string::npos;
  EXPECT_EQ(lines, 1);
  mw::rw_control(3011);
  // A cancelled colour dialog changes nothing.
  const int frame = tp::frame_color;
  answer({"cancel"}, [] { mw::rw_control(3083); });
  EXPECT_EQ(tp::frame_color, frame);
  // The background colour with nothing loaded repaints the window only.
  tp::Npat = 0;
  platform::script::clear_log();
  answer({"colour 0 255 0"}, [] { mw::rw_control(308); });
  EXPECT_EQ(tp::back_screen_color, realwin::rgb(0, 255, 0));
  EXPECT_GE(count(" ops "), 1);  // the introduction picture repainted
  EXPECT_EQ(count(" clip "), 0);  // no plot

}

}  // namespace

// A loaded reflexion text file writes its comments, and on request its
// positions, over the reflexions in the shown range only.
TEST_F(TqrPlot, ReflexionTextFileIsWrittenAboveThePatterns) {
  namespace tf = tarquil::tqr_file;
  load(1, 41);
  write_lines(dir / "refl.txt", {"! list", "15.0 (1 1 0)", "22.5 (2 0 0) alpha", "95.0 (9 9 9)"});
  tf::data_file_name = (dir / "refl.txt").string();
  tf::read_reflections_file();
  ASSERT_TRUE(tp::io_ok);
  platform::script::clear_log();
  pl::dessin();
  EXPECT_GE(count("(1 1 0)"), 1);
  EXPECT_GE(count("(2 0 0) alpha"), 1);
  EXPECT_EQ(count("(9 9 9)"), 0);  // outside the shown range
  EXPECT_EQ(count("22.5000"), 0);
  tf::write_reflexion_positions = true;
  platform::script::clear_log();
  pl::display_reflexion_text();
  EXPECT_GE(count("(2 0 0) alpha 22.5000"), 1);
  tf::write_reflexion_comments = tf::write_reflexion_positions = false;
  platform::script::clear_log();
  pl::dessin();
  EXPECT_EQ(count("(1 1 0)"), 0);
  tf::reflexion_file_loaded = false;
  tf::reflexion_slot = 0;
}

namespace {

// A block-layout profile file of the engine: 41 points from 10 degrees by
// 0.5, two phases; the reflexions (1 0 2) at 15 and (1 1 0) at 20 of phase
// 1, (2 0 0) at 25 of phase 2 (or at the positions given).
std::vector<std::string> small_profile_file(const std::vector<float>& positions = {15.0f, 20.0f, 25.0f}) {
  namespace ff = crystlib::fortran_format;
  std::vector<std::string> l{"Steps", "3111"};
  l.push_back(ff::write("(2F8.3,F8.5,I8)", {30.0f, 10.0f, 0.5f, 8}));
  l.push_back(ff::write("(I3,I7,5F10.5)", {2, 41, 1.5406f, 1.5444f, 0.0f, 0.0f, 0.0f}));
  l.push_back(ff::write("(4I5)", {2, 1, 0, 0}));
  auto lines_of = [&](const std::string& text) {
    for (std::size_t b = 0, e; b < text.size(); b = e + 1) {
      e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      l.push_back(text.substr(b, e - b));
    }
  };
  std::vector<float> yo(41), yc(41);
  for (int i = 0; i < 41; ++i) {
    yo[i] = 100.0f + 300.0f * std::exp(-0.5f * (0.5f * i - 10) * (0.5f * i - 10));
    yc[i] = yo[i] - 5.0f;
  }
  lines_of(ff::write("(8(F7.2,1X))", {std::span<const float>(yo)}));
  lines_of(ff::write("(8(F7.2,1X))", {std::span<const float>(yc)}));
  auto code = [](int p, int h, int k, int ll) { return p * (1 << 27) + (1 << 24) + ((h + 128) << 16) + ((k + 128) << 8) + ll + 128; };
  lines_of(ff::write("(8I10)", {code(1, 1, 0, 2), code(1, 1, 1, 0), code(2, 2, 0, 0)}));
  lines_of(ff::write("(10F8.3)", {std::span<const float>(positions)}));
  l.push_back(ff::write("(I8)", {0}));
  return l;
}

}  // namespace

// A profile file opened by the Rietveld-file command: its reflexion list is
// the reflexion slot, so the tool-bar steps highlight one reflexion after
// another (a red tick and its label at the slot's marker, one tick each),
// and the per-phase index boxes of "Write reflexions text" label the phases
// chosen.
TEST_F(TqrPlot, ProfileFileReflexionsAreSteppedAndLabelled) {
  write_lines(dir / "steps.prf", small_profile_file());
  const std::vector<std::string> open = {"answer * 4 1", "ok", "file " + (dir / "steps.prf").string()};
  answer(open, [] { mw::rw_control(103, tp::main_window); });
  ASSERT_TRUE(tp::Lecture_ok);
  ASSERT_EQ(tp::nombre_de_points(4), 3);
  EXPECT_EQ(tp::plot_nb_reflexions, 3);
  EXPECT_EQ(tp::plot_reflexion_slot, 4);
  EXPECT_EQ(pl::highlighted_reflexion, 0);
  const std::string l1 = crystlib::rtrim(tp::hkl(1)), l2 = crystlib::rtrim(tp::hkl(2)), l3 = crystlib::rtrim(tp::hkl(3));
  EXPECT_EQ(l1, "(  1  0  2)");
  EXPECT_EQ(l3, "(  2  0  0)");
  // The ops of the last redraw that contain a text.
  auto ops = [](const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
  };
  const std::string red = "pen rgb(255,0,0)", line = " line ";
  // Nothing highlighted, no labels: the reflexion slot's markers alone.
  pl::dessin();
  const std::vector<std::string> plain = draw_lines();
  EXPECT_EQ(ops(plain, "\"" + l1), 0);
  // Next, next, previous: reflexion 2, then 1, each in red with its label,
  // and one line more than the plain plot: the tick is not drawn twice.
  for (int cmd : {2014, 2014, 2013}) {
    platform::script::clear_log();
    mw::rw_control(cmd, tp::main_window);
  }
  EXPECT_EQ(pl::highlighted_reflexion, 1);
  const std::vector<std::string> stepped = draw_lines();
  EXPECT_EQ(ops(stepped, red), ops(plain, red) + 1);
  EXPECT_EQ(ops(stepped, line), ops(plain, line) + 1);
  EXPECT_EQ(ops(stepped, "\"" + l1), 1);
  EXPECT_EQ(ops(stepped, "\"" + l2), 0);
  // The red tick stands on the marker of reflexion 1 (x = 15).
  int px = 0, py = 0;
  pl::get_coord_pixel(15, tp::Y(1, 4), px, py);
  bool on_marker = false;
  for (std::size_t k = 0; k + 1 < stepped.size(); ++k) {
    if (stepped[k].find(red) == std::string::npos) continue;
    std::istringstream in(stepped[k + 1]);
    std::string draw, ctx, op;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    in >> draw >> ctx >> op >> x0 >> y0 >> x1 >> y1;
    on_marker = on_marker || (op == "line" && std::abs(x0 * pl::pixels_w - px) < 1 && x0 == x1 &&
                              std::min(y0, y1) * pl::pixels_h <= py + 1 && std::max(y0, y1) * pl::pixels_h >= py - 1);
  }
  EXPECT_TRUE(on_marker);
  // Write reflexions text: the indices of phase 2 only.
  EXPECT_TRUE(tp::profile_file_plot);
  answer({"answer * 3 0", "answer * 6 1", "ok"}, [] { mw::rw_control(801, tp::main_window); });
  EXPECT_TRUE(tp::display_reflexion_labels);
  platform::script::clear_log();
  pl::dessin();
  const std::vector<std::string> labelled = draw_lines();
  EXPECT_EQ(ops(labelled, "\"" + l3), 1);
  EXPECT_EQ(ops(labelled, "\"" + l2), 0);
  EXPECT_EQ(ops(labelled, "\"" + l1), 1);  // the highlighted one
  EXPECT_EQ(ops(labelled, line), ops(plain, line) + 1);
  // A new file starts with nothing highlighted; the reset drops the list.
  answer(open, [] { mw::rw_control(103, tp::main_window); });
  EXPECT_EQ(pl::highlighted_reflexion, 0);
  tp::reinitialisation();
  EXPECT_EQ(tp::plot_nb_reflexions, 0);
}

// The engine lists reflexions a few peak widths beyond the last point: the
// plot's x range is the pattern's, whichever way the file is opened, and a
// tick beyond it is still there once the user widens the range.
TEST_F(TqrPlot, ProfileFileRangeIsThePatternsNotTheTicks) {
  write_lines(dir / "beyond.prf", small_profile_file({15.0f, 20.0f, 42.0f}));
  answer({"answer * 4 1", "ok", "file " + (dir / "beyond.prf").string()},
         [] { mw::rw_control(103, tp::main_window); });
  ASSERT_TRUE(tp::Lecture_ok);
  ASSERT_EQ(tp::plot_reflexion_slot, 4);
  pl::dessin();
  EXPECT_FLOAT_EQ(tp::first_X, 10);
  EXPECT_FLOAT_EQ(tp::last_X, 30);
  // The whole-data button gives the same range.
  mw::rw_control(2007, tp::main_window);
  EXPECT_FLOAT_EQ(tp::first_X, 10);
  EXPECT_FLOAT_EQ(tp::last_X, 30);
  // Reflexion 3 highlighted: outside the range, neither tick nor label.
  const std::string l3 = "\"" + crystlib::rtrim(tp::hkl(3));
  auto label_drawn = [&] {
    int n = 0;
    for (const std::string& l : draw_lines()) n += l.find(l3) != std::string::npos;
    return n;
  };
  for (int k = 0; k < 3; ++k) mw::rw_control(2014, tp::main_window);
  ASSERT_EQ(pl::highlighted_reflexion, 3);
  platform::script::clear_log();
  pl::dessin();
  EXPECT_EQ(label_drawn(), 0);
  answer({"answer * 2 10", "answer * 4 45", "ok"}, [] { pl::new_dialog_box_zoom(); });
  EXPECT_FLOAT_EQ(tp::last_X, 45);
  platform::script::clear_log();
  pl::dessin();
  EXPECT_EQ(label_drawn(), 1);
}
