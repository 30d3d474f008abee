// One drawn frame: the calls in order (golden), the square viewport with its
// offset, the pan, and the change flags cleared after the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/kit/kit.h"
#include "scene_fixture.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_trackball.h"

using namespace viewer;
namespace mx = viewer::wotgl_metrix;
namespace d = viewer::wotgl_display;

namespace {

std::vector<std::string> golden(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/viewer/" + name);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(Scene, FrameOfASmallScene) {
  d::display_init();
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  mx::define_spacegroup("P 1");
  mx::define_box(0, 1, 0, 1, 0, 1);
  wotgl_atom_tree::push_atom("Fe1", "Fe", {0.5f, 0.5f, 0.5f}, 1, false);
  wotgl_atom_tree::push_atom("O1", "O", {0.5f, 0.5f, 0.0f}, 1, false);
  wotgl_bond_tree::push_bond_by_label("Fe1", "O1", 1.9f, 2.1f, 1, false);
  wotgl_matom_tree::define_magnetic_phase("P", {{0, 0, 0}}, {"x,y,z"}, {{"MSYM u,v,w,0"}}, 1, 1, 1);
  wotgl_matom_tree::term_input t;
  t.ik = t.isym = 1;
  t.Skj = {std::complex<float>(1, 0), 0, 0};
  t.color = {0, 0, 1, 1};
  wotgl_matom_tree::push_matom("Fe1", "Fe", {0.5f, 0.5f, 0.5f}, {t}, 1, false, false);
  d::current_screen_width = 600;
  d::current_screen_height = 400;
  d::background_colour = {0.2f, 0.3f, 0.4f, 1};
  // A quarter turn about z.
  wotgl_trackball::current_rot_matrix = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  platform::gl::clear_recorded();
  platform::script::clear_log();
  d::display();
  EXPECT_EQ(platform::gl::recorded_immediate(), golden("frame.txt"));
  // The buffers are swapped after the frame; the flags are clear.
  const auto& log = platform::script::log();
  EXPECT_NE(std::find(log.begin(), log.end(), "gl_swap_buffers"), log.end());
  EXPECT_FALSE(mx::box_changed || mx::cell_changed || mx::spacegroup_changed);
  // The first frame recompiled the lists that watch the changed box and
  // cell; a second frame only calls the same lists.
  auto first = platform::gl::recorded_immediate();
  first.erase(std::remove_if(first.begin(), first.end(),
                             [](const std::string& c) { return c.rfind("glNewList", 0) == 0 || c == "glEndList"; }),
              first.end());
  platform::gl::clear_recorded();
  d::display();
  EXPECT_EQ(platform::gl::recorded_immediate(), first);
}

TEST_F(Scene, ViewportsAndPan) {
  struct row {
    int w, h, ox, oy;
    std::array<int, 3> want;
  };
  // The square of the shorter side, centred, then moved by the pan.
  for (const row& r : std::vector<row>{{600, 400, 0, 0, {100, 0, 400}},
                                       {400, 600, 0, 0, {0, 100, 400}},
                                       {601, 400, 0, 0, {100, 0, 400}},
                                       {600, 400, 10, 20, {110, 20, 400}},
                                       {500, 500, -5, 0, {-5, 0, 500}}}) {
    d::current_screen_width = r.w;
    d::current_screen_height = r.h;
    d::current_centroffset = std::array<int, 2>{r.ox, r.oy};
    EXPECT_EQ(d::frame_viewport(), r.want) << r.w << " x " << r.h;
  }
  // The picture follows the pointer (y downwards on the screen, upwards in the viewport).
  d::current_centroffset = std::array<int, 2>{0, 0};
  d::calculate_offset(100, 100, 130, 90);
  EXPECT_EQ(*d::current_centroffset, (std::array<int, 2>{30, 10}));
}

TEST_F(Scene, NoProjectionWithoutSceneSize) {
  d::display_init();
  EXPECT_EQ(*mx::current_maxsize, 0.0);
  d::current_screen_width = d::current_screen_height = 100;
  platform::gl::clear_recorded();
  d::display();
  const auto& calls = platform::gl::recorded_immediate();
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glOrtho", 0) == 0; }));
  // Zoom 2 doubles the half-width.
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  mx::define_box(0, 1, 0, 1, 0, 1);
  d::current_zoomfactor = 2.0;
  platform::gl::clear_recorded();
  d::display();
  const double s = *mx::current_maxsize * 2;
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "glOrtho " + platform::kit::format_number(-s) + " " + platform::kit::format_number(s) + " " +
                          platform::kit::format_number(-s) + " " + platform::kit::format_number(s) + " " +
                          platform::kit::format_number(-2 * s) + " " + platform::kit::format_number(2 * s)),
            calls.end());
}

}  // namespace
