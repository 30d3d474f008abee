// tarquilgl run in this process on the Qt backend, its Preferences dialog
// driven by real clicks and typing: the Graphic 2D page chosen by a click on
// its tab, the multi-pattern title and the title's size typed, Apply clicked
// (the preferences take both), then Exit in the dialog (it closes) and the
// program's Exit confirmed.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <filesystem>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;

// Plays a list of steps against the program's event loop and checks afterwards what the
// preferences hold. The steps listed here return false until the window, dialog or value they look
// for is there, so they also serve as waits. They share the locals captured by reference, which
// the expectations read once the main routine has returned. The environment and directories have
// to be set up first, as the program runs in this process and sees them.
TEST(TarquilglRealEvents, PreferencesTypedOnTheirPageAndApplied) {
  const fs::path dir = test_temp_path("tarquilgl_real_events_prefs");
  for (const char* d : {"cfg", "runtime", "run"}) fs::create_directories(dir / d);
  // The XDG rules want the runtime directory open to its owner alone (mode 0700).
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT"}) ::unsetenv(v);
  ::setenv("TESSIVAL", (dir / "run").string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::os::set_current_directory((dir / "run").string());
  platform::qt::ensure_app();

  int size_before = 0;
  bool page_shown = false;
  std::vector<player::step> steps{
      {"Preferences", [] {
         QMainWindow* m = qt_input::main_window();
         if (!m || qt_input::modal()) return false;
         qt_input::action(m, "Preferences...")->trigger();
         return true;
       }},
      {"a click on the Graphic 2D tab", [] {
         QWidget* d = qt_input::dialog(115);
         auto* tabs = d ? d->findChild<QTabWidget*>("1075") : nullptr;
         if (!tabs) return false;
         // The tab is found by its title, so the order of the pages does not matter.
         for (int i = 0; i < tabs->count(); ++i)
           if (tabs->tabText(i) == "Graphic 2D") {
             // tabRect() is in the tab bar's own coordinates, so the click goes to the bar and not
             // to the tab widget.
             qt_input::click(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
             return true;
           }
         return false;
       }},
      {"the title and its size typed, Apply", [&] {
         QWidget* d = qt_input::dialog(115);
         QWidget* multi = d->findChild<QWidget*>("1283");
         QWidget* size = d->findChild<QWidget*>("1088");
         // findChild also returns widgets on hidden pages; visibility is what tells that the tab
         // click took effect.
         if (!multi || !size || !multi->isVisible()) return false;
         page_shown = true;
         size_before = pg::preferences.title_size;
         qt_input::type(multi, "Typed multi title");
         qt_input::type(size, "24");
         // Tab moves the focus out of the size field, ending its edit before Apply is clicked.
         QTest::keyClick(size, Qt::Key_Tab);
         qt_input::click(qt_input::button(d, "Apply"));
         return true;
       }},
      {"applied, Exit in the dialog", [] {
         // Exit waits for the 24, so the value is seen to come from Apply and not from closing the
         // dialog.
         if (pg::preferences.title_size != 24) return false;
         qt_input::click(qt_input::button(qt_input::dialog(115), "Exit"));
         return true;
       }},
      {"the dialog gone", [] { return !qt_input::dialog(115) && !qt_input::modal(); }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  // Built before the main routine is called, since that call returns only when the program ends.
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(page_shown);
  EXPECT_EQ(size_before, 20);
  EXPECT_EQ(pg::preferences.title_size, 24);
  // Trailing blanks are dropped before comparing.
  EXPECT_EQ(crystlib::rtrim(pg::preferences.title_multi), "Typed multi title");
  for (const char* v : {"TESSIVAL", "TARQUIL"}) ::unsetenv(v);
}
