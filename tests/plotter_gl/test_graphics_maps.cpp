// The z matrix, the contour types, the surface styles and the 3D lines,
// through the script backend.
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "plotter_gl_fixture.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_pgraph.h"

namespace plotter_gl_test {
namespace {

namespace gx = tarquilgl::tqn_graphics;
namespace kit = platform::kit;
using kit::op;
using kit::rgb;

// Fills synthetic profiles, gathers them into the shared z matrix with prep_zmatrix, draws from
// it, and reads the primitives back from the window's drawing list. Profiles, matrix, preferences
// and last drawn limits are all globals in pg, so the matrices are released after the base set-up
// and before each test. A successful build has to come before the contour and surface drawings,
// while the 3D lines are drawn here from the profiles with no build. Drawings are judged by
// counting primitives by kind and colour, which is why tests put odd colours into the preferences.
class TqnGraphicsMaps : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    pg::zmatrix.deallocate();
    pg::zmatrix_x.deallocate();
    pg::zmatrix_y.deallocate();
  }
};

// n profiles of 40 points on one grid, a peak moving with the profile.
void load_maps(int n, int points = 40) {
  // The exponent is zero at i = 10 + k, so profile k peaks there at 110 over a floor of 10. With
  // the default 40 points x runs from 10.0 to 29.5, the limits the contour test draws.
  for (int k = 1; k <= n; ++k)
    add_profile(points, 10.0f, 0.5f, [k](int i) { return 10.0 + 100.0 * std::exp(-0.1 * (i - 10 - k) * (i - 10 - k)); });
}

TEST_F(TqnGraphicsMaps, ZMatrixBuildAndItsRefusals) {
  // One build request. The change runs after the profiles are loaded and before the build, so it
  // can spoil a single property of otherwise valid data.
  struct zcase {
    const char* name;
    int profiles;
    std::function<void()> change;
    float xlo, xhi;
    int first, last;
    const char* message;  // "" success
  };
  // Order matters for the last row: its matrix, profiles 2 to 4, is what the checks after the loop
  // read. In the ten-point row the limits 10.2 and 15.2 admit 10.5 to 15.0, just enough to be
  // accepted.
  const std::vector<zcase> cases = {
      {"two profiles", 2, [] {}, 0.0f, 100.0f, 1, 2, "Numero de datos en Y < 3"},
      {"d-space", 3, [] { pg::xspace = "d-space"; }, 0.0f, 100.0f, 1, 3, "Graphic type not permitted in present xspace"},
      {"size", 3, [] { pg::ProfileBas(2).npts = 41; pg::ProfileBas(2).x.allocate(41); }, 0.0f, 100.0f, 1, 3,
       "X Size mismatch data"},
      {"shifted x", 3, [] { pg::ProfileBas(3).x(7) += 0.001f; }, 0.0f, 100.0f, 1, 3, "Data X not equal"},
      // Grid x 10.0, 10.5, ...: strictly inside 10.2 to 14.8 are 10.5 to 14.5, 9 points.
      {"nine points", 3, [] {}, 10.2f, 14.8f, 1, 3, "Numero de datos en X < 10"},
      {"ten points", 3, [] {}, 10.2f, 15.2f, 1, 3, ""},
      {"all", 4, [] {}, 0.0f, 100.0f, 2, 4, ""},
  };
  for (const zcase& c : cases) {
    // The reset drops the profiles of the case before, so load_maps numbers them from 1 again.
    tarquilgl::tqn_initialize::init_val();
    pg::xspace = "2theta";
    load_maps(c.profiles);
    c.change();
    // The value -1 is neither result, so a build that left err untouched would fail the check.
    int err = -1;
    std::string message;
    gx::prep_zmatrix(c.xlo, c.xhi, c.first, c.last, err, message);
    EXPECT_EQ(err, *c.message ? 1 : 0) << c.name;
    if (*c.message) {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
  // The last build: profiles 2 to 4 over the whole grid.
  EXPECT_EQ(pg::zmatrix_x.size(), 40);
  EXPECT_EQ(pg::zmatrix_y.size(), 3);
  // Column j holds profile first + j - 1, so column 2 of a build starting at 2 is profile 3. Rows
  // match point numbers here because the x limits cut nothing off.
  EXPECT_EQ(pg::zmatrix(5, 2), pg::ProfileBas(3).y(5));
  EXPECT_EQ(pg::zmatrix_ylabel, "Pattern");
  EXPECT_EQ(pg::zmatrix_y(1), 2.0f);
  // A refused build keeps the matrix.
  int err = 0;
  std::string message;
  // Two profiles are too few. err starts at 0, so the 1 has to come from this call, and the three
  // rows of the earlier build must survive it.
  gx::prep_zmatrix(0.0f, 100.0f, 1, 2, err, message);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(pg::zmatrix_y.size(), 3);
}

TEST_F(TqnGraphicsMaps, RowsAreTemperaturesWhenTheyRiseOrFallStrictly) {
  struct tcase {
    std::vector<float> t;
    int first, last;
    std::vector<float> rows;
    const char* label;
  };
  // The tie in {10, 20, 20} is enough to fall back to profile numbers. In the last row the range
  // starts at profile 2, so the first matrix row is 20, not 10.
  const std::vector<tcase> cases = {
      {{10, 20, 30}, 1, 3, {10, 20, 30}, "Temperature"},
      {{30, 20, 10}, 1, 3, {30, 20, 10}, "Temperature"},
      {{10, 20, 20}, 1, 3, {1, 2, 3}, "Pattern"},
      {{10, 20, 30, 40}, 2, 4, {20, 30, 40}, "Temperature"},
  };
  for (const tcase& c : cases) {
    tarquilgl::tqn_initialize::init_val();
    load_maps(static_cast<int>(c.t.size()));
    for (int k = 1; k <= pg::NumProfiles; ++k) pg::ProfileBas(k).sample_temperature = c.t[static_cast<size_t>(k - 1)];
    int err = 1;
    std::string message;
    gx::prep_zmatrix(0.0f, 100.0f, c.first, c.last, err, message);
    // Stops here on failure, because zmatrix_y would otherwise be read from a build that did not
    // happen.
    ASSERT_EQ(err, 0) << message;
    EXPECT_EQ(pg::zmatrix_ylabel, c.label);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(pg::zmatrix_y(j), c.rows[static_cast<size_t>(j - 1)]);
  }
}

TEST_F(TqnGraphicsMaps, ContourTypes) {
  load_maps(6);
  for (int k = 1; k <= 6; ++k) pg::ProfileBas(k).sample_temperature = 100.0f * k;
  int err = 1;
  std::string message;
  gx::prep_zmatrix(0.0f, 100.0f, 1, 6, err, message);
  ASSERT_EQ(err, 0);
  // Two distinct marker colours, so that lines of the first and second level can be counted apart.
  pg::preferences.contour_zmin_colour = rgb(1, 1, 1);
  pg::preferences.contour_zmax_colour = rgb(2, 2, 2);
  pg::xaxis_title = "2Theta(degrees)";
  std::map<int, std::vector<drawn>> lists;
  for (int type = 0; type <= 6; ++type) {
    pg::preferences.contour_type = type;
    // Set again on every pass because drawing type 5 rewrites both values in the preferences; type
    // 6 would otherwise start from 8 and 50.
    pg::preferences.contour_levels = 10;
    pg::preferences.contour_granularity = 60;
    gx::plot_graph2dcontour(6, 10.0f, 29.5f, 1, 6);
    lists[type] = window_list();
    const auto& l = lists[type];
    EXPECT_TRUE(has_text(l, "Plot 2D contour multi file")) << type;
    EXPECT_TRUE(has_text(l, "2Theta(degrees)")) << type;
    EXPECT_TRUE(has_text(l, "Pattern")) << type;
    if (type != 5) {
      EXPECT_EQ(pg::preferences.contour_levels, 10);
      EXPECT_FALSE(has_text(l, "1 Min"));
    }
  }
  auto count_lines = [](const std::vector<drawn>& l, int colour) { return of_kind(l, op::line, colour).size(); };
  // Gives the number of filled rectangles and the number of distinct brush colours among them.
  auto fills = [](const std::vector<drawn>& l) {
    std::set<int> colours;
    size_t n = 0;
    for (const drawn& d : l)
      if (d.kind == op::rectangle && d.fill) ++n, colours.insert(d.brush);
    return std::make_pair(n, colours.size());
  };
  // Lines: level 1 in the z-min colour, level 2 in the z-max colour; the coarse option draws fewer.
  EXPECT_GT(count_lines(lists[1], rgb(1, 1, 1)), 0u);
  EXPECT_GT(count_lines(lists[1], rgb(2, 2, 2)), 0u);
  EXPECT_GT(count_lines(lists[2], rgb(1, 1, 1)), 0u);
  EXPECT_LE(count_lines(lists[2], rgb(1, 1, 1)), count_lines(lists[1], rgb(1, 1, 1)));
  // Types 0 and 6: frame, labels and scales only.
  for (int type : {0, 6}) {
    EXPECT_EQ(count_lines(lists[type], rgb(1, 1, 1)), 0u);
    EXPECT_EQ(fills(lists[type]).first, 2u) << type;  // the background and the plot area
  }
  // Graduated fills: the granulated one in at most ten steps, the smooth one in more.
  pg::preferences.contour_zmin_colour = rgb(50, 50, 235);
  pg::preferences.contour_zmax_colour = rgb(235, 50, 50);
  for (int type : {3, 4}) {
    pg::preferences.contour_type = type;
    gx::plot_graph2dcontour(6, 10.0f, 29.5f, 1, 6);
    lists[type] = window_list();
  }
  EXPECT_GT(fills(lists[3]).first, 2u);
  // Twelve is ten steps plus the colours of the background and the plot area.
  EXPECT_LE(fills(lists[3]).second, 12u);
  EXPECT_GT(fills(lists[4]).second, fills(lists[3]).second);
  // Custom bands: 10 levels and granularity 60 are drawn as 8 and 50, and kept.
  EXPECT_EQ(pg::preferences.contour_levels, 10);  // the last drawing was type 6
  pg::preferences.contour_type = 5;
  gx::plot_graph2dcontour(6, 10.0f, 29.5f, 1, 6);
  EXPECT_EQ(pg::preferences.contour_levels, 8);
  EXPECT_EQ(pg::preferences.contour_granularity, 50);
  const auto l5 = window_list();
  EXPECT_TRUE(has_text(l5, "1 Min"));
  EXPECT_TRUE(has_text(l5, "7"));
  EXPECT_TRUE(has_text(l5, "8 Max"));
  EXPECT_FALSE(has_text(l5, "9"));
  std::set<int> band_colours;
  for (const drawn& d : l5)
    if (d.kind == op::rectangle && d.fill) band_colours.insert(d.brush);
  for (int c : band_colours)
    if (c != pg::preferences.contour_background && c != pg::preferences.contour_foreground) {
      // The search ends after the first 8 palette entries, so a band painted with a later entry
      // counts as not found and fails.
      EXPECT_NE(std::find(pg::preferences.contour_level_colour.begin(), pg::preferences.contour_level_colour.begin() + 8, c),
                pg::preferences.contour_level_colour.begin() + 8);
    }
  EXPECT_EQ(pg::xdrawn_min, 10.0f);
  EXPECT_EQ(pg::contour_drawn_last, 6);
}

TEST_F(TqnGraphicsMaps, SurfaceStyles) {
  load_maps(5);
  int err = 1;
  std::string message;
  gx::prep_zmatrix(0.0f, 100.0f, 1, 5, err, message);
  ASSERT_EQ(err, 0);
  pg::preferences.surf_zmin_colour = rgb(3, 3, 3);
  pg::preferences.surf_lattice = rgb(4, 4, 4);
  // 40 points and 5 profiles leave 39 intervals by 4 gaps, 156 cells.
  const size_t cells = 39 * 4;
  for (int type = 1; type <= 5; ++type) {
    pg::preferences.surf_type = type;
    gx::plot_graph3dsurf(0.0f, 22.0f);
    const auto l = window_list();
    EXPECT_TRUE(has_text(l, "Plot 3D surface multi file"));
    EXPECT_TRUE(has_text(l, "Intensity (arb. units)"));
    EXPECT_TRUE(has_text(l, "Pattern"));
    // An unfilled polygon counts as hollow only in the lattice colour; uniform is the part of
    // filled that has the z-min colour.
    size_t filled = 0, hollow = 0, uniform = 0;
    for (const drawn& d : of_kind(l, op::polygon)) {
      if (d.fill) ++filled;
      else if (d.colour == rgb(4, 4, 4)) ++hollow;
      if (d.fill && d.brush == rgb(3, 3, 3)) ++uniform;
    }
    const bool lattice = type == 2 || type == 4 || type == 5;
    EXPECT_EQ(hollow, lattice ? cells : 0u) << type;
    // Types 1 to 4 give 156 + 3 = 159 filled polygons; type 5 is lattice alone and leaves the 3
    // planes.
    EXPECT_EQ(filled, (type == 5 ? 0u : cells) + 3u) << type;  // and the three planes of the axes
    if (type == 2) {
      EXPECT_EQ(uniform, cells);
    }
  }
}

TEST_F(TqnGraphicsMaps, ThreeDLinesUseThePointsEveryProfileHas) {
  add_profile(500, 0.0f, 0.1f, [](int i) { return 100 + i % 7; });
  add_profile(450, 0.0f, 0.1f, [](int i) { return 50 + i % 5; });
  pg::xaxis_title = "2Theta(degrees)";
  gx::plot_data_3d(2, 0.0f, 49.9f, 50.0f, 106.0f, 0.0f, 22.0f);
  const auto l = window_list();
  EXPECT_TRUE(has_text(l, "Plot 3D multi file"));
  EXPECT_TRUE(has_text(l, "Patterns"));
  EXPECT_TRUE(has_text(l, "2Theta(degrees)"));
  double right_red = 0, right_blue = 0;
  // Both ends of each line are compared, as a segment may be stored in either direction; the
  // result is the rightmost x as a fraction of the window.
  for (const drawn& d : of_kind(l, op::line, rgb(255, 0, 0))) right_red = std::max({right_red, d.a, d.c});
  for (const drawn& d : of_kind(l, op::line, rgb(0, 0, 255))) right_blue = std::max({right_blue, d.a, d.c});
  // Both lines end at point 450 (x = 44.9), 0.9 of the way across: the 500-point line is cut there.
  EXPECT_GT(right_red, 0.0);
  EXPECT_NEAR(right_red, right_blue, 0.002);
  const tarquilgl::tqn_pgraph::view3d v(0, 22, 0, 0, 1, 1);
  double x450 = 0, y = 0, xend = 0;
  v.map(0, 44.9 / 49.9, 0, x450, y);
  v.map(0, 1, 0, xend, y);
  // The view's 0 to 1 becomes 0.15 to 0.85 of the window. 44.9 / 49.9 is about 0.9, the cut
  // expected for both lines.
  const double fx450 = 0.15 + 0.7 * x450, fxend = 0.15 + 0.7 * xend;
  EXPECT_NEAR(right_red, fx450, 0.002);
  EXPECT_LT(right_red, fxend - 0.01);
}

}  // namespace
}  // namespace plotter_gl_test
