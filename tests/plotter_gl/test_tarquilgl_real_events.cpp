// tarquilgl run in this process on the Qt backend and driven by real mouse
// and key events: a first start without a preferences file (the defaults
// are written, no box is asked), the engine's profile file of the bundled
// example opened through the file dialog, a zoom rectangle dragged with the
// mouse over 2theta 33 to 46, and Exit confirmed. The model afterwards: the
// profile loaded, the plot's x range that of the rectangle, the preferences
// file in the suite folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "test_temp.h"
#include "tests/platform/qt_input.h"
#include "tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;

TEST(TarquilglRealEvents, FirstStartThenAProfileZoomedWithTheMouse) {
  const fs::path dir = test_temp_path("tarquilgl_real_events");
  for (const char* d : {"cfg", "runtime", "run"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const fs::path run = dir / "run";
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, run / f);
  const auto engine = platform::os::spawn_empty_input(TESSICON, {"sic_zn"}, run.string(), true);
  ASSERT_TRUE(engine.started) << engine.error;
  ASSERT_TRUE(fs::exists(run / "sic_zn.prf"));
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT"}) ::unsetenv(v);
  ::setenv("TESSIVAL", run.string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::os::set_current_directory(run.string());
  platform::qt::ensure_app();

  bool asked_at_start = false;
  int profiles = 0;
  float full_from = 0, full_to = 0, zoom_from = 0, zoom_to = 0;
  QPoint from, to;
  std::vector<player::step> steps{
      {"started", [&] {
         QMainWindow* m = qt_input::main_window();
         if (!m) return false;
         asked_at_start = qt_input::modal() != nullptr;
         return !asked_at_start;
       }},
      {"Open a profile file", [] {
         qt_input::action(qt_input::main_window(), "Open Rietveld/profile file (*.prf)")->trigger();
         return true;
       }},
      {"the file dialog", [&] { return qt_input::choose_file((run / "sic_zn.prf").string().c_str()); }},
      {"the profile shown", [&] {
         // Drawn in the display mode of one profile, which takes the mouse.
         if (qt_input::modal() || pg::NumProfiles == 0 || crystlib::rtrim(pg::plot_mode) != "single" ||
             pg::xplot_max <= pg::xplot_min)
           return false;
         profiles = pg::NumProfiles;
         full_from = pg::xplot_min;
         full_to = pg::xplot_max;
         return true;
       }},
      // A drag as a hand makes it: the press, then (the program has
      // taken it and asks for the release) the moves and the release.
      {"the press of a zoom rectangle", [&] {
         QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
         // The plot spans 0.15 to 0.85 of the drawing's width.
         auto px = [&](double x) {
           return static_cast<int>(canvas->width() * (0.15 + 0.70 * (x - full_from) / (full_to - full_from)) + 0.5);
         };
         from = QPoint(px(33), canvas->height() / 5);
         to = QPoint(px(46), canvas->height() * 4 / 5);
         qt_input::activate(canvas);
         QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
         return true;
       }},
      {"its moves and release", [&] {
         // The program has taken the press when it asks for the release.
         if ((platform::kit::find(pg::main_window)->mouse_mask & 8192) == 0) return false;
         QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
         for (int k = 1; k <= 4; ++k) QTest::mouseMove(canvas, from + (to - from) * k / 4);
         QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
         return true;
       }},
      {"zoomed", [&] {
         if (pg::xplot_min == full_from || pg::xplot_max == full_to) return false;
         zoom_from = pg::xplot_min;
         zoom_to = pg::xplot_max;
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_FALSE(asked_at_start);
  EXPECT_TRUE(fs::exists(run / crystlib::rtrim(pg::settings_file_name)));
  EXPECT_EQ(profiles, 1);
  EXPECT_LT(full_from, 33.0f);
  EXPECT_GT(full_to, 46.0f);
  // A pixel of the plot is about 0.15 degree here.
  EXPECT_NEAR(zoom_from, 33.0f, 0.3f);
  EXPECT_NEAR(zoom_to, 46.0f, 0.3f);
  for (const char* v : {"TESSIVAL", "TARQUIL"}) ::unsetenv(v);
}
