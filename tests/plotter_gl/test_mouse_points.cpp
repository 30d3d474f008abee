// The clicks of the calculation mode on the point lists: the profile-fitting
// selection, the peak points and the background points.
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace mb = tarquilgl::tqn_mousebehavior;

class MousePoints : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    tarquilgl::tqn_initialize::init_prof_fitting();
    pg::peak_count = pg::back_count = 0;
    pg::xplot_min = 0, pg::xplot_max = 100, pg::yplot_min = 0, pg::yplot_max = 1000;
  }
  // The error boxes shown since the log was cleared.
  static size_t boxes(std::string_view text) { return log_with(text).size(); }
  static std::vector<float> peak_x() {
    std::vector<float> r;
    for (int i = 0; i < pg::peak_count; ++i) r.push_back(pg::peak_points[static_cast<size_t>(i)].x);
    return r;
  }
};

TEST_F(MousePoints, FittingSelectionClickByClick) {
  struct click {
    float x, y;
    const char* message;  // an error box expected, or nullptr
  };
  // Ends, a right end left of the left one, then peaks: a centre outside,
  // a half-height point above the top, one mirrored from the right flank.
  const std::vector<click> clicks = {
      {20, 100, nullptr},  {20, 100, "The maximal X-value CANNOT"}, {10, 100, "The maximal X-value CANNOT"},
      {40, 100, nullptr},  {41, 500, "The point is out of"},        {20, 500, nullptr},
      {19, 600, "FWHM is non consistent"}, {21.5f, 250, nullptr},     {40, 300, nullptr},
      {39, 150, nullptr}};
  for (const click& c : clicks) {
    sc::clear_log();
    if (c.message) sc::add_answers({"ok"});
    mb::point_fitting(c.x, c.y);
    EXPECT_EQ(boxes("Error Message"), c.message ? 1u : 0u) << c.x << " " << c.y;
    if (c.message) {
      EXPECT_EQ(boxes(c.message), 1u);
    }
  }
  EXPECT_TRUE(pg::pfit_left.set && pg::pfit_right.set);
  EXPECT_FLOAT_EQ(pg::pfit_left.x, 20);
  EXPECT_FLOAT_EQ(pg::pfit_right.x, 40);
  const pg::pfit_peak& p1 = pg::pfit_peaks[0];
  EXPECT_TRUE(p1.centre_set && p1.width_set);
  EXPECT_FLOAT_EQ(p1.centre_x, 20);
  EXPECT_FLOAT_EQ(p1.half_x, 18.5f);
  EXPECT_FLOAT_EQ(p1.fwhm, 3.0f);
  // The centre on the window's end is accepted; a left-flank point at the same distance gives the same width.
  EXPECT_TRUE(pg::pfit_peaks[1].centre_set && pg::pfit_peaks[1].width_set);
  EXPECT_FLOAT_EQ(pg::pfit_peaks[1].fwhm, 2.0f);
  EXPECT_FALSE(pg::pfit_peaks[2].centre_set);

  // Twenty complete peaks: the 21st click is refused with a message and
  // changes nothing.
  for (int j = 2; j < pg::max_pfit_peaks; ++j) {
    mb::point_fitting(30, 500);
    mb::point_fitting(29, 200);
  }
  const auto before = pg::pfit_peaks;
  sc::clear_log();
  sc::add_answers({"ok"});
  mb::point_fitting(30, 500);
  EXPECT_EQ(boxes("Error Message"), 1u);
  EXPECT_EQ(boxes("ERROR: The limit number of peaks (20) has been attained!"), 1u);
  for (int j = 0; j < pg::max_pfit_peaks; ++j) {
    EXPECT_TRUE(pg::pfit_peaks[static_cast<size_t>(j)].width_set);
    EXPECT_FLOAT_EQ(pg::pfit_peaks[static_cast<size_t>(j)].centre_x, before[static_cast<size_t>(j)].centre_x);
  }
}

// "Clear all" (and the single display) empties the selection whole: a width
// kept from an earlier selection would stand in the next one's entries.
TEST_F(MousePoints, ClearedSelectionKeepsNoNumber) {
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{20, 100}, {40, 100}, {30, 500}, {31, 250}})
    mb::point_fitting(x, y);
  ASSERT_TRUE(pg::pfit_peaks[0].width_set);
  EXPECT_FLOAT_EQ(pg::pfit_peaks[0].half_x, 29.0f);
  EXPECT_FLOAT_EQ(pg::pfit_peaks[0].fwhm, 2.0f);
  tarquilgl::tqn_initialize::init_prof_fitting();
  EXPECT_FALSE(pg::pfit_left.set || pg::pfit_right.set);
  EXPECT_EQ(pg::pfit_left.x + pg::pfit_left.y + pg::pfit_right.x + pg::pfit_right.y, 0.0f);
  for (const pg::pfit_peak& p : pg::pfit_peaks) {
    EXPECT_TRUE(p.label.empty());
    EXPECT_FALSE(p.centre_set || p.width_set);
    for (float v : {p.centre_x, p.top_y, p.half_x, p.half_y, p.fwhm}) EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(MousePoints, PeakWidthsFromTheNeighbours) {
  struct row {
    const char* what;
    float x;
    float width;
    int place;  // where the new peak lands, from 0
  };
  const std::vector<row> rows = {
      {"between 0.1 and 0.3", 20, 0.2f, 1},
      {"after the last", 50, 0.3f, 2},
      {"before the first", 5, 0.1f, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pg::peak_count = 2;
    pg::peak_points[0] = {10, 100, 0.1f};
    pg::peak_points[1] = {30, 200, 0.3f};
    mb::peakdetection_insert_delete(r.x, 500, 1, 0);
    ASSERT_EQ(pg::peak_count, 3);
    const pg::peak_point& p = pg::peak_points[static_cast<size_t>(r.place)];
    EXPECT_FLOAT_EQ(p.x, r.x);
    EXPECT_FLOAT_EQ(p.intensity, 500);
    EXPECT_FLOAT_EQ(p.width, r.width);
  }
  // One stored peak: its width either side; an empty list gives width 0
  // whatever an earlier list left in the first slot.
  pg::peak_count = 1;
  pg::peak_points[0] = {10, 100, 0.4f};
  mb::peakdetection_insert_delete(5, 1, 1, 0);
  mb::peakdetection_insert_delete(15, 1, 1, 0);
  EXPECT_EQ(peak_x(), (std::vector<float>{5, 10, 15}));
  EXPECT_FLOAT_EQ(pg::peak_points[0].width, 0.4f);
  EXPECT_FLOAT_EQ(pg::peak_points[2].width, 0.4f);
  pg::peak_count = 0;
  mb::peakdetection_insert_delete(15, 1, 1, 0);
  EXPECT_FLOAT_EQ(pg::peak_points[0].width, 0.0f);
}

TEST_F(MousePoints, DeletionTolerancesAndSwitches) {
  // Peaks: within 1 % of the x range at any height, the smaller x first.
  pg::peak_count = 0;
  for (float x : {50.0f, 50.8f, 70.0f}) mb::peakdetection_insert_delete(x, 10, 1, 0);
  mb::peakdetection_insert_delete(50.5f, 999, 0, 1);
  EXPECT_EQ(peak_x(), (std::vector<float>{50.8f, 70.0f}));
  sc::clear_log();
  sc::add_answers({"ok"});
  mb::peakdetection_insert_delete(71.0f, 10, 0, 1);  // exactly 1 unit away: strict
  EXPECT_EQ(boxes("No peaks found in this position for removing"), 1u);
  EXPECT_EQ(pg::peak_count, 2);

  // Background: 1 % of x and of y.
  for (auto [x, y] : {std::pair{60.0f, 100.0f}, {20.0f, 100.0f}, {20.5f, 105.0f}}) mb::background_insert_delete(x, y, 1, 0);
  ASSERT_EQ(pg::back_count, 3);
  EXPECT_FLOAT_EQ(pg::back_points[0].x, 20.0f);
  EXPECT_FLOAT_EQ(pg::back_points[2].x, 60.0f);
  sc::clear_log();
  sc::add_answers({"ok"});
  mb::background_insert_delete(60.0f, 111.0f, 0, 1);  // 11 away in y: refused
  EXPECT_EQ(boxes("No background point found in this position for removing"), 1u);
  mb::background_insert_delete(20.3f, 103.0f, 0, 1);
  ASSERT_EQ(pg::back_count, 2);
  EXPECT_FLOAT_EQ(pg::back_points[0].x, 20.5f);

  // Both switches off or both on: nothing.
  sc::clear_log();
  for (int s : {0, 1}) {
    mb::background_insert_delete(30, 30, s, s);
    mb::peakdetection_insert_delete(30, 30, s, s);
  }
  EXPECT_EQ(pg::back_count, 2);
  EXPECT_EQ(pg::peak_count, 2);
  EXPECT_EQ(boxes("Error Message"), 0u);
}

TEST_F(MousePoints, ListLimits) {
  // Points clicked in decreasing x stay in increasing x.
  for (int i = 0; i < 300; ++i) mb::background_insert_delete(300.0f - static_cast<float>(i), 1, 1, 0);
  EXPECT_EQ(pg::back_count, 300);
  for (int i = 1; i < 300; ++i) EXPECT_LT(pg::back_points[static_cast<size_t>(i - 1)].x, pg::back_points[static_cast<size_t>(i)].x);
  sc::clear_log();
  sc::add_answers({"ok"});
  mb::background_insert_delete(0.5f, 1, 1, 0);
  EXPECT_EQ(pg::back_count, 300);
  EXPECT_EQ(boxes("The limit number of background points has been attained!"), 1u);

  for (int i = 0; i < 200; ++i) mb::peakdetection_insert_delete(static_cast<float>(i), 1, 1, 0);
  EXPECT_EQ(pg::peak_count, 200);
  sc::clear_log();
  sc::add_answers({"ok"});
  mb::peakdetection_insert_delete(500, 1, 1, 0);
  EXPECT_EQ(pg::peak_count, 200);
  EXPECT_EQ(boxes("The limit number of peaks has been attained!"), 1u);
}

}  // namespace
}  // namespace plotter_gl_test
