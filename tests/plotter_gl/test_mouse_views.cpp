// The mouse in the contour and 3D views through script events: the read-out
// of x and the profile number, the zoom rectangle over x and profiles with
// its clamps and refusals, the reset, and the view turned by a drag.
#include <algorithm>
#include <cmath>

#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace mb = tarquilgl::tqn_mousebehavior;
namespace gx = tarquilgl::tqn_graphics;

class MouseViews : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    mb::mouse_state_reset();
    pg::view_rotation = 0.0f;
    pg::view_elevation = 22.0f;
  }
  // Five profiles of 60 points on one grid, x 10 to 39.5, shown as a contour
  // map of every profile over the full range.
  static void contour_of_five() {
    for (int k = 1; k <= 5; ++k)
      add_profile(60, 10.0f, 0.5f, [k](int i) { return 10.0 + 100.0 * std::exp(-0.05 * (i - 20 - 3 * k) * (i - 20 - 3 * k)); });
    gx::plot_remake();
    int err = 1;
    std::string message;
    gx::prep_zmatrix(pg::xdata_min, pg::xdata_max, 1, 5, err, message);
    ASSERT_EQ(err, 0) << message;
    pg::plot_mode = "graph2dcontour";
    gx::plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, 1, 5);
    sc::clear_log();
  }
  // The pointer at a graphics position (it may lie beyond the window while a
  // button is held), handed to the router; answers for the boxes it shows.
  static void event(float g_x, float g_y, const char* what, const std::vector<std::string>& answers = {}) {
    int w = 0, h = 0;
    platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
    const long px = std::lround(g_x * w / 1200.0), py = std::lround(h - g_y * h / 800.0);
    sc::add_answers({"mouse main " + std::to_string(px) + " " + std::to_string(py) + " " + what});
    sc::add_answers(answers);
    wi::wmessage(pg::event_kind, pg::event_msg);
    mb::mouse_dispatch();
  }
  // The graphics y of a position on the profile axis of the drawing.
  static float gy_of(float y) {
    return 120.0f + (y - static_cast<float>(pg::contour_drawn_first)) * 560.0f /
                        static_cast<float>(pg::contour_drawn_last - pg::contour_drawn_first);
  }
  // The graphics x of a data x on the contour drawing, whose plot area spans
  // the z matrix's columns from the least to the greatest.
  static float gx_of(float x) {
    const auto s = pg::zmatrix_x.span();
    const auto [a, b] = std::minmax_element(s.begin(), s.end());
    return 180.0f + (x - *a) * 840.0f / (*b - *a);
  }
  static std::string status(int part) {
    return platform::kit::find(pg::main_window)->status[static_cast<size_t>(part - 1)].text;
  }
};

TEST_F(MouseViews, ContourReadOutAndNearestProfile) {
  contour_of_five();
  ASSERT_EQ(pg::contour_drawn_first, 1);
  ASSERT_EQ(pg::contour_drawn_last, 5);
  // The pixel grid moves a position by a little: 2.5 and 2.49 are taken at
  // the profile axis itself, the read-out from pointer positions well inside.
  EXPECT_EQ(mb::profile_number(2.5f), 3);
  EXPECT_EQ(mb::profile_number(2.49f), 2);
  EXPECT_EQ(mb::profile_number(1.0f), 1);
  EXPECT_EQ(mb::profile_number(std::nanf("")), 0);
  const struct {
    float y;
    const char* part4;
  } at[] = {{1.03f, " Pattern:   1"}, {2.53f, " Pattern:   3"}, {2.46f, " Pattern:   2"}, {4.97f, " Pattern:   5"}};
  for (const auto& c : at) {
    event(gx_of(20.0f), gy_of(c.y), "move");
    EXPECT_EQ(status(4), c.part4) << c.y;
    EXPECT_EQ(status(3).substr(0, 4), " X= ");
    EXPECT_NEAR(std::stof(status(3).substr(4)), 20.0f, 0.1f);
    EXPECT_EQ(mb::contour_cursor_in, 1);
  }
  // Below profile 1, above the last, and left of the drawn x: blanks.
  for (const auto& p : {std::pair{20.0f, 0.9f}, {20.0f, 5.1f}, {9.0f, 3.0f}}) {
    event(gx_of(p.first), gy_of(p.second), "move");
    EXPECT_EQ(status(3), " ");
    EXPECT_EQ(status(4), " ");
    EXPECT_EQ(mb::contour_cursor_in, 0);
  }
  // Moves alone draw nothing on the window.
  EXPECT_TRUE(log_with("Error Message").empty());
}

TEST_F(MouseViews, ContourReadOutIsTheXDrawnUnderThePointer) {
  contour_of_five();
  // The drawing spans the grid points strictly inside the limits asked for,
  // 10.5 to 39 of the profiles' 10 to 39.5.
  ASSERT_FLOAT_EQ(pg::zmatrix_x(1), 10.5f);
  ASSERT_FLOAT_EQ(pg::zmatrix_x(pg::zmatrix_x.size()), 39.0f);
  // Each x-axis tick is drawn just before its label: the pointer on a tick
  // reads the tick's value.
  int w = 0, h = 0;
  platform::kit::client_size(*platform::kit::find(pg::main_window), w, h);
  const std::vector<drawn> l = window_list();
  int ticks = 0;
  for (size_t i = 1; i < l.size(); ++i) {
    if (l[i].kind != platform::kit::op::text || l[i - 1].kind != platform::kit::op::line) continue;
    const drawn& t = l[i - 1];
    if (t.a != t.c || t.b < 0.8) continue;  // a vertical tick under the plot
    const float value = std::stof(l[i].text);
    sc::clear_log();
    event(static_cast<float>(t.a * 1200.0), gy_of(3.0f), "move");
    ASSERT_EQ(status(3).substr(0, 4), " X= ");
    // Within a pixel of the scale.
    EXPECT_NEAR(std::stof(status(3).substr(4)), value, 28.5f / 840.0f * 1200.0f / static_cast<float>(w) + 0.01f)
        << l[i].text;
    ++ticks;
  }
  EXPECT_GE(ticks, 4);
  // The pixels at the plot area's edges read the first and the last grid point.
  const float first_px = std::ceil(180.0f * static_cast<float>(w) / 1200.0f) * 1200.0f / static_cast<float>(w);
  const float last_px = std::floor(1020.0f * static_cast<float>(w) / 1200.0f) * 1200.0f / static_cast<float>(w);
  event(first_px, gy_of(3.0f), "move");
  EXPECT_EQ(mb::contour_cursor_in, 1);
  EXPECT_NEAR(std::stof(status(3).substr(4)), 10.5f + (first_px - 180.0f) * 28.5f / 840.0f, 0.006f);
  event(last_px, gy_of(3.0f), "move");
  EXPECT_EQ(mb::contour_cursor_in, 1);
  EXPECT_NEAR(std::stof(status(3).substr(4)), 39.0f - (1020.0f - last_px) * 28.5f / 840.0f, 0.006f);
}

TEST_F(MouseViews, ContourZoomClampsToTheProfilesAndTheDrawing) {
  contour_of_five();
  // A rectangle from 0.2 to 9.7 on the profile axis, the pointer dragged
  // beyond the window, from x 15 to 60: first 0 raised to 1, last 10 lowered
  // to 5, x up to the drawn limit.
  event(gx_of(15.0f), gy_of(0.2f), "left");
  EXPECT_EQ(mb::contour_band_active, 1);
  event(gx_of(30.0f), gy_of(5.0f), "move");
  // The rectangle follows the pointer in yellow, two pixels wide.
  const auto yellow = of_kind(window_list(), platform::kit::op::rectangle, 255 + 256 * 255);
  ASSERT_FALSE(yellow.empty());
  event(gx_of(60.0f), gy_of(9.7f), "8192");
  EXPECT_EQ(mb::contour_band_active, 0);
  EXPECT_NEAR(mb::contour_yd[0], 0.2f, 0.02f);
  EXPECT_NEAR(mb::contour_yd[1], 9.7f, 0.02f);
  EXPECT_EQ(pg::contour_first, 1);
  EXPECT_EQ(pg::contour_last, 5);
  EXPECT_NEAR(pg::xplot_min, 15.0f, 0.05f);
  EXPECT_FLOAT_EQ(pg::xplot_max, 39.5f);
  EXPECT_EQ(pg::contour_drawn_first, 1);
  EXPECT_EQ(pg::contour_drawn_last, 5);
  EXPECT_FLOAT_EQ(pg::xdrawn_max, 39.5f);
  EXPECT_EQ(pg::zmatrix_y.size(), 5);
  EXPECT_LT(pg::zmatrix_x.size(), 60);
  EXPECT_TRUE(log_with("Error Message").empty());
  // The redraw removed the rectangle.
  EXPECT_TRUE(of_kind(window_list(), platform::kit::op::rectangle, 255 + 256 * 255).empty());

  // Profiles 2 to 4 over x 20 to 30.
  event(gx_of(20.0f), gy_of(1.8f), "left");
  event(gx_of(30.0f), gy_of(4.3f), "8192");
  EXPECT_EQ(pg::contour_first, 2);
  EXPECT_EQ(pg::contour_last, 4);
  EXPECT_EQ(pg::contour_drawn_first, 2);
  EXPECT_EQ(pg::contour_drawn_last, 4);
  EXPECT_NEAR(pg::xdrawn_min, 20.0f, 0.1f);
  EXPECT_NEAR(pg::xdrawn_max, 30.0f, 0.1f);
  EXPECT_EQ(pg::zmatrix_y.size(), 3);

  // The right button: every profile over the full range again.
  event(600, 400, "right");
  EXPECT_EQ(pg::contour_first, 1);
  EXPECT_EQ(pg::contour_last, 5);
  EXPECT_FLOAT_EQ(pg::xplot_min, pg::xdata_min);
  EXPECT_FLOAT_EQ(pg::xplot_max, pg::xdata_max);
  EXPECT_EQ(pg::contour_drawn_last, 5);
  EXPECT_EQ(pg::zmatrix_y.size(), 5);
}

TEST_F(MouseViews, ContourRefusedZoomAndClickKeepTheDrawing) {
  contour_of_five();
  const float x0 = pg::xdrawn_min, x1 = pg::xdrawn_max;
  const struct {
    const char* name;
    float xa, ya, xb, yb;
    const char* box;  // the error box's text, "" none
  } cases[] = {
      // Two profiles: the z matrix needs three.
      {"two profiles", 15.0f, 2.2f, 30.0f, 3.3f, "ERROR: Numero de datos en Y < 3"},
      // Wholly above the last profile: first 6 over last 5.
      {"above the last", 15.0f, 5.6f, 30.0f, 7.0f, "ERROR: Numero de datos en Y < 3"},
      // Less than ten grid points in x.
      {"narrow in x", 20.0f, 1.0f, 23.0f, 5.0f, "ERROR: Numero de datos en X < 10"},
      // Under 0.02 apart in x: a click, whatever the height.
      {"click", 20.0f, 1.0f, 20.0f, 5.0f, ""},
  };
  for (const auto& c : cases) {
    sc::clear_log();
    event(gx_of(c.xa), gy_of(c.ya), "left");
    // A pixel is wider than 0.02 in x: the click's release is on the press's pixel.
    const float gxb = *c.box ? gx_of(c.xb) : gx_of(c.xa);
    event(gxb, gy_of(c.yb), "8192", *c.box ? std::vector<std::string>{"ok"} : std::vector<std::string>{});
    expect_error_box(c.box, c.name);
    // The view on screen is drawn again unchanged.
    EXPECT_EQ(pg::contour_first, 1) << c.name;
    EXPECT_EQ(pg::contour_last, 5) << c.name;
    EXPECT_FLOAT_EQ(pg::xplot_min, x0) << c.name;
    EXPECT_FLOAT_EQ(pg::xplot_max, x1) << c.name;
    EXPECT_EQ(pg::contour_drawn_first, 1) << c.name;
    EXPECT_EQ(pg::contour_drawn_last, 5) << c.name;
    EXPECT_EQ(pg::zmatrix_y.size(), 5) << c.name;
    EXPECT_TRUE(of_kind(window_list(), platform::kit::op::rectangle, 255 + 256 * 255).empty()) << c.name;
  }
}

TEST_F(MouseViews, ContourResetRefusedDrawsWithTheCurrentLimits) {
  contour_of_five();
  // Profile 3 moves off the common grid: the reset cannot build the matrix.
  pg::ProfileBas(3).x(5) += 0.001f;
  pg::xplot_min = 15.0f;
  event(600, 400, "right", {"ok"});
  const auto boxes = log_with("message_box \"Error Message\"");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("ERROR: Data X not equal"), std::string::npos) << boxes[0];
  EXPECT_FLOAT_EQ(pg::xdrawn_min, 15.0f);
  EXPECT_EQ(pg::contour_drawn_first, 1);
  EXPECT_EQ(pg::contour_drawn_last, 5);
}

TEST_F(MouseViews, ThreeDDragTurnsOneDegreePerMoveWithinTheBounds) {
  contour_of_five();
  for (const char* mode : {"graph3d", "graph3dsurf"}) {
    pg::plot_mode = mode;
    pg::view_rotation = 0.0f;
    pg::view_elevation = 22.0f;
    // Moves without a button do nothing, not even a read-out.
    wi::wstatusbarstring(3, "x");
    event(500, 400, "move");
    EXPECT_FLOAT_EQ(pg::view_rotation, 0.0f) << mode;
    EXPECT_EQ(status(3), "x") << mode;
    // The right button drags too; a long move counts one degree.
    event(500, 400, "right");
    EXPECT_EQ(mb::view_drag_active, 1);
    sc::clear_log();
    event(900, 700, "move");
    EXPECT_FLOAT_EQ(pg::view_rotation, 1.0f) << mode;
    EXPECT_FLOAT_EQ(pg::view_elevation, 23.0f) << mode;
    EXPECT_EQ(status(3), " Rotation :     1.00");
    EXPECT_EQ(status(4), " Elevation :    23.00");
    // The view was drawn again at the new angles.
    EXPECT_FALSE(log_with("bitmap").empty()) << mode;
    // A purely vertical move upward: elevation up, rotation down.
    event(900, 750, "move");
    EXPECT_FLOAT_EQ(pg::view_rotation, 0.0f) << mode;
    EXPECT_FLOAT_EQ(pg::view_elevation, 24.0f) << mode;
    event(900, 750, "8192");
    EXPECT_EQ(mb::view_drag_active, 0);
    event(950, 790, "move");
    EXPECT_FLOAT_EQ(pg::view_elevation, 24.0f) << mode;
  }
  // Held at the bounds: rotation 180 to the right, elevation 0 downwards,
  // elevation 45 upwards, rotation -180 to the left.
  const struct {
    float rot, elev, dx, dy, rot_after, elev_after;
  } bounds[] = {{180.0f, 0.0f, 50, -50, 180.0f, 0.0f},
                {-180.0f, 45.0f, -50, 50, -180.0f, 45.0f},
                {179.0f, 44.0f, 50, 50, 180.0f, 45.0f}};
  for (const auto& b : bounds) {
    pg::view_rotation = b.rot;
    pg::view_elevation = b.elev;
    event(600, 400, "left");
    event(600 + b.dx, 400 + b.dy, "move");
    event(600 + 2 * b.dx, 400 + 2 * b.dy, "move");
    event(600, 400, "8192");
    EXPECT_FLOAT_EQ(pg::view_rotation, b.rot_after) << b.rot;
    EXPECT_FLOAT_EQ(pg::view_elevation, b.elev_after) << b.elev;
  }
}

}  // namespace
}  // namespace plotter_gl_test
