// tarquilgl run in this process on the Qt backend and driven by real mouse
// and key events: a first start without a preferences file (the defaults
// are written, no box is asked), the engine's profile file of the bundled
// example opened through the file dialog, a zoom rectangle dragged with the
// mouse over 2theta 33 to 46, and Exit confirmed. The model afterwards: the
// profile loaded, the plot's x range that of the rectangle, the preferences
// file in the suite folder; the quick view of the folder, every button of its
// bar shown at its first size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_quick_view.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
namespace qv = tarquilgl::tqn_win_qvprf;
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
  QString show_caption;
  bool quick_view_active = false;
  float quick_view_top = 0;
  QStringList quick_view_tools, quick_view_hidden;
  // Pictures of the dialogs go to this folder when it is set.
  auto keep = [](QWidget* w, const char* name) {
    if (const char* d = std::getenv("TARQUILGL_EVENTS_PICTURES"); d && w)
      w->grab().save(QString("%1/%2.png").arg(d, name));
  };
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
      // Profiles > Show: the group names the profile file loaded; Return.
      {"Profiles > Show", [] {
         return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {"Profiles", "Show"});
       }},
      {"the Show dialog's caption", [&] {
         auto* group = qobject_cast<QGroupBox*>(qt_input::find("1032"));
         QWidget* back = qt_input::dialog(119) ? qt_input::dialog(119)->findChild<QWidget*>("2") : nullptr;
         if (!group || !back) return false;
         show_caption = group->title();
         keep(group->window(), "show_dialog");
         qt_input::click(back);
         return true;
       }},
      // File > Quick View PRF, its folder chosen: the window comes to the
      // front with the folder's profile file drawn below the frame's top
      // (Exit closes it with the program).
      {"File > Quick View PRF", [] {
         return !qt_input::modal() && !qt_input::dialog(119) &&
                qt_input::choose_menu(qt_input::main_window(), {"File", "Quick View PRF"});
       }},
      {"Select directory", [] {
         auto* w = qobject_cast<QMainWindow*>(qt_input::window_titled(qv::qv_window_title));
         return w && qt_input::click_tool(w, "Select directory");
       }},
      // The folder typed (the dialog goes there), then Choose.
      {"the folder", [&] {
         auto* fd = qobject_cast<QFileDialog*>(qt_input::modal());
         if (!fd) return false;
         if (QFileInfo(fd->directory().absolutePath()) != QFileInfo(QString::fromStdString(run.string()))) {
           qt_input::choose_file(run.string().c_str());
           return false;
         }
         return qt_input::click_modal_button("Choose");
       }},
      {"the quick view drawn", [&] {
         QWidget* w = qt_input::window_titled(qv::qv_window_title);
         if (qt_input::modal() || qv::qv.files.empty() || !w) return false;
         QCoreApplication::processEvents();
         // The view's range is set when the profile is first drawn: wait for it.
         if (!(qv::qv.view[3] > qv::qv.view[2])) return false;
         quick_view_active = QApplication::activeWindow() == w;
         quick_view_top = qv::qv.view[3];
         // Every button of its bar on the bar at the window's first size,
         // none behind the bar's overflow.
         for (QToolBar* bar : w->findChildren<QToolBar*>())
           for (QAction* a : bar->actions()) {
             if (a->isSeparator()) continue;
             quick_view_tools << a->toolTip();
             if (QWidget* b = bar->widgetForAction(a); !b || !b->isVisible()) quick_view_hidden << a->toolTip();
           }
         keep(w, "quick_view");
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
  EXPECT_EQ(show_caption.trimmed().toStdString(), "File PRF loaded : sic_zn.prf");
  EXPECT_TRUE(quick_view_active) << "the quick view is not in front once its folder is read";
  EXPECT_GT(quick_view_top, qv::qv.profile.ymax) << "the frame's top cuts the highest point";
  EXPECT_EQ(quick_view_tools.size(), 5) << quick_view_tools.join(", ").toStdString();
  EXPECT_TRUE(quick_view_hidden.isEmpty()) << "behind the overflow: " << quick_view_hidden.join(", ").toStdString();
  for (const char* v : {"TESSIVAL", "TARQUIL"}) ::unsetenv(v);
}
