// tarquilgl run in this process on the Qt backend on the bundled example's
// pattern, opened from the File menu, then its main window made smaller: the
// plot is drawn again on the new size, so that its texts (whose sizes follow
// the drawing area's height) shrink with it instead of keeping the sizes of
// the larger window and running into one another.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/kit/kit.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
namespace kit = platform::kit;
using qt_input::player;

namespace {

// The largest font of the main window's picture, in points (0: no text).
int largest_font() {
  const kit::window* w = kit::find(pg::main_window);
  int size = 0;
  if (w)
    for (const kit::draw_op& o : w->drawing.ops)
      if (o.kind == kit::op::font) size = std::max(size, kit::font(o.arg).size);
  return size;
}

// Whether the main window still shows the start-up title screen (the
// program's name in large letters), which the plot of an opened pattern
// replaces: the file may be read before the plot is drawn.
bool title_screen_shown() {
  const kit::window* w = kit::find(pg::main_window);
  if (!w) return false;
  const std::string name = pg::program_name.substr(0, pg::program_name.find_last_not_of(' ') + 1);
  for (const std::string& t : w->drawing.texts)
    if (t == name) return true;
  return false;
}

int drawing_height() {
  int cw = 0, ch = 0;
  if (const kit::window* w = kit::find(pg::main_window)) kit::client_size(*w, cw, ch);
  return ch;
}

}  // namespace

TEST(TarquilglRealEvents, APlotOnAWindowMadeSmallerIsDrawnAgainOnItsSize) {
  real_session session("tarquilgl_real_events_resized", {"TESSIVAL", "TARQUIL"});
  const fs::path data = tarquilgl_play::example_pattern(session.dir());

  int font_before = 0, font_after = 0, height_before = 0, height_after = 0;
  auto since = std::make_shared<std::chrono::steady_clock::time_point>();
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      {"the title screen", [] { return title_screen_shown(); }},
      tarquilgl_play::open_pattern("the pattern", data, 1),
      {"the plot drawn, then the window made smaller", [&] {
         if (qt_input::modal() || pg::NumProfiles < 1 || largest_font() == 0 || title_screen_shown()) return false;
         font_before = largest_font();
         height_before = drawing_height();
         QMainWindow* m = qt_input::main_window();
         m->resize(m->width() * 2 / 3, m->height() / 2);
         *since = std::chrono::steady_clock::now();
         return true;
       }},
      // The new picture, or what is there after ten seconds.
      {"the smaller window's picture", [&] {
         height_after = drawing_height();
         font_after = largest_font();
         return (height_after < height_before && font_after < font_before) ||
                std::chrono::steady_clock::now() - *since > std::chrono::seconds(10);
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  ASSERT_GT(font_before, 0);
  ASSERT_LT(height_after, height_before);
  // The texts' sizes follow the drawing area's height (to the point of rounding).
  EXPECT_NEAR(font_after, font_before * static_cast<double>(height_after) / height_before, 1.5)
      << "before " << font_before << " pt on " << height_before << " pixels, after " << font_after << " pt on "
      << height_after;
}
