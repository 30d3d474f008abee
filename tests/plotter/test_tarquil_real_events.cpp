// tarquil run in this process on the Qt backend and driven by real mouse
// clicks and key presses: the engine's profile file of the bundled example
// opened through the format list and the file dialog, a zoom drawn with two
// clicks of the mouse on the plot, and Exit confirmed in the quit question.
// The model afterwards: the profile read, the zoom's limits where the clicks
// were.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter/tarquil_open_play.h"
#include "tests/plotter/tarquil_real_events_setup.h"

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
using qt_input::player;

TEST(TarquilRealEvents, OpenTheProfileFileThenZoomWithTheMouse) {
  const fs::path dir = tarquil_example_session("tarquil_real_events");
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));

  int points = 0;
  float zoom_from = 0, zoom_to = 0;
  std::vector<player::step> steps = tarquil_open_play::open_profile_steps(dir / "sic_zn.prf");
  steps.insert(steps.end(), {
          // The box that asks to wait while the data are processed goes
          // once they are drawn.
          {"the plot drawn and the processing box gone", [&] {
             if (!tarquil_open_play::plot_drawn()) return false;
             points = tp::nombre_de_points(1);
             return true;
           }},
          {"zoom by two clicks", [] {
             tarquil_open_play::zoom_by_two_clicks(33, 46);
             return true;
           }},
          {"zoomed", [&] {
             if (!tarquil_open_play::zoom_read(zoom_from, zoom_to)) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
          {"yes to the quit question", [] {
             return qt_input::click_modal_button("Yes");
           }},
       });
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_GT(points, 1000);
  // One pixel of the plot is about 0.1 degree here.
  EXPECT_NEAR(zoom_from, 33.0f, 0.2f);
  EXPECT_NEAR(zoom_to, 46.0f, 0.2f);
  ::unsetenv("TARQUIL");
}
