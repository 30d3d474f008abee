// vistrelle run in this process on the Qt backend, its main window at the
// top of the screen: each dialog of its menus, opened by clicks, opens with
// the room of a window manager's title bar above it and the whole of it on
// the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "tests/platform/real_session.h"
#include "viewer/vistrelle_main.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// MnF2 with its magnetic phase and a bond rule: every dialog has a scene to show.
const char* const scene =
    "SPACEG P 4/m m m\n"
    "CELL     4.873662    4.873662    3.300086  90.0000  90.0000  90.0000   DISPLAY MULTIPLE\n"
    "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15\n"
    "ATOM Mn1 MN 0.00000 0.00000 0.00000\n"
    "ATOM F1  F  0.30500 0.30500 0.00000\n"
    "BOND Mn1 F1 0.0 2.2\n"
    "{\nLATTICE P\nK     0.00000   0.00000   0.00000\nSYMM  x,y,z\nMSYM  u,v,w,0.0000\n"
    "MATOM Mn    MN      0.00000  0.00000  0.00000   GROUP\n"
    "SKP           1  1  0.00000  0.00000  4.52859    0.00000  0.00000  0.00000    0.00000\n}\n";

}  // namespace

// The main window at the top of the screen (its title bar at the screen's
// top): each dialog of the menus opens over it with the room of a title bar
// above it and the whole of it on the screen. Centred over the window, the
// Atoms dialog, taller than it, had its top 8 pixels below the screen's top,
// and a window manager put its title bar above the screen.
TEST(VistrelleDialogPlaceEvents, EveryDialogOpensWithRoomForItsTitleBarOnTheScreen) {
  real_session session("vistrelle_events_dialog_places", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "mnf2.tvs") << scene;
  const std::vector<QStringList> menus = {
      {"Crystal Structure", "Symmetry"},       {"Crystal Structure", "Lattice parameters"},
      {"Crystal Structure", "Atoms"},          {"Crystal Structure", "Bonds"},
      {"Magnetic structure", "Lattice and K vectors"}, {"Magnetic structure", "Magnetic Operators"},
      {"Options", "General", "Graphics"},      {"Options", "General", "Lamp"},
      {"Options", "Box limits"},               {"Options", "Axes"},
      {"Options", "Magnetic moment"},
  };
  const int title = 20;  // the least room a window manager's title bar takes
  std::vector<std::string> faults;
  int looked = 0;
  std::vector<player::step> steps{{"the main window at the screen's top", [title] {
                                     QMainWindow* m = qt_input::main_window();
                                     if (!m || !m->isVisible()) return false;
                                     const QRect room = m->screen()->availableGeometry();
                                     m->move(room.left(), room.top() + title);
                                     QCoreApplication::processEvents();
                                     return m->geometry().top() == room.top() + title;
                                   }}};
  for (const QStringList& menu : menus) {
    const std::string name = menu.join(" > ").toStdString();
    auto before = std::make_shared<QList<QWidget*>>();
    steps.push_back({name, [menu, before] {
                       *before = QApplication::topLevelWidgets();
                       return qt_input::choose_menu(qt_input::main_window(), menu);
                     }});
    steps.push_back({name + ": placed", [name, before, title, &faults, &looked] {
                       QWidget* shown = nullptr;
                       for (QWidget* w : QApplication::topLevelWidgets())
                         if (w->isVisible() && !before->contains(w) && qobject_cast<QDialog*>(w)) shown = w;
                       if (!shown) return false;
                       QCoreApplication::processEvents();
                       const QRect room = shown->screen()->availableGeometry(), g = shown->geometry();
                       if (g.top() < room.top() + title || g.left() < room.left() || g.right() > room.right() ||
                           g.bottom() > room.bottom())
                         faults.push_back(name + ": at " + std::to_string(g.left()) + "," + std::to_string(g.top()) +
                                          " size " + std::to_string(g.width()) + "x" + std::to_string(g.height()));
                       ++looked;
                       shown->close();
                       return true;
                     }});
  }
  steps.push_back(vistrelle_play::exit_step());
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "mnf2.tvs").string()});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(looked, static_cast<int>(menus.size()));
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}
