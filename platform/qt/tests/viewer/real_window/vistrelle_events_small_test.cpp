// vistrelle run in this process on the Qt backend and driven by real clicks
// and keys: its main window goes down to a size a small screen shows whole
// (its row of controls and its status line uncut, the scene area still
// there), and each dialog that stays open beside the scene has a Close button
// below its group boxes that puts it away, as Escape does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QMainWindow>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "test_temp.h"
#include "viewer/vistrelle_main.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// The first visible push button of that text in a resource dialog's window.
QAbstractButton* close_button(int dialog) {
  QWidget* d = qt_input::dialog(dialog);
  return d ? qt_input::button(d->window(), "Close") : nullptr;
}

}  // namespace

TEST(VistrelleSmallEvents, TheWindowAtItsLeastSizeAndEachDialogClosedByItsButtonAndByEscape) {
  const fs::path dir = test_temp_path("vistrelle_events_small");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  ::unsetenv("TESSIVAL_KIT");
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  std::ofstream(dir / "sic.tvs") << vistrelle_play::sic_scene;
  platform::qt::ensure_app();

  QSize least, at_least;
  QSize area;
  std::vector<std::string> cut;  // controls outside the window, and the faults of its layout
  // The dialogs shown beside the scene: their menu path and number.
  struct modeless {
    QStringList menu;
    int dialog;
  };
  const std::vector<modeless> dialogs{
      {{"Crystal Structure", "Symmetry"}, 102},        {{"Crystal Structure", "Lattice parameters"}, 105},
      {{"Crystal Structure", "Atoms"}, 107},           {{"Crystal Structure", "Bonds"}, 112},
      {{"Magnetic structure", "Lattice and K vectors"}, 110}, {{"Magnetic structure", "Magnetic Operators"}, 111},
      {{"Options", "General", "Graphics"}, 117},       {{"Options", "General", "Lamp"}, 118},
      {{"Options", "Box limits"}, 103},                {{"Options", "Axes"}, 106},
      {{"Options", "Magnetic moment"}, 120},
  };
  std::map<int, std::string> closed_by_button, closed_by_escape;  // dialog -> "" or what went wrong
  std::vector<player::step> steps{
      {"the window made as small as it goes", [&] {
         QMainWindow* m = qt_input::main_window();
         if (!m || !qt_input::find("1001")) return false;
         least = m->minimumSizeHint().expandedTo(m->minimumSize());
         m->resize(200, 150);
         return true;
       }},
      {"its controls at that size", [&] {
         QMainWindow* m = qt_input::main_window();
         if (m->width() > least.width() || m->height() > least.height()) return false;
         at_least = m->size();
         area = qt_input::find("1001")->size();
         const QRect inside = m->rect();
         for (const char* id : {"1002", "1003", "1004", "1005", "1208", "1006"}) {
           QWidget* w = qt_input::find(id);
           if (!w) {
             cut.push_back(std::string(id) + " not shown");
             continue;
           }
           const QRect r(w->mapTo(m, QPoint(0, 0)), w->size());
           if (!inside.contains(r)) cut.push_back(std::string(id) + " outside the window");
         }
         // The kit's own check of a dialog: items outside, overlapping, texts cut.
         for (const std::string& f : platform::qt::layout_faults(qt_input::find("1001")->parentWidget(), "main"))
           cut.push_back(f);
         return true;
       }},
  };
  for (const modeless& d : dialogs) {
    const std::string name = d.menu.join(" > ").toStdString();
    steps.push_back({name, [&, d] { return qt_input::choose_menu(qt_input::main_window(), d.menu); }});
    steps.push_back({name + ": Close", [&, d] {
                       QAbstractButton* b = close_button(d.dialog);
                       if (!qt_input::dialog(d.dialog)) return false;
                       if (!b) {
                         closed_by_button[d.dialog] = "no Close button";
                         qt_input::dialog(d.dialog)->window()->close();
                       } else {
                         // It closes the whole dialog: it stands below its group boxes, in none.
                         for (QWidget* w = b->parentWidget(); w; w = w->parentWidget())
                           if (qobject_cast<QGroupBox*>(w)) closed_by_button[d.dialog] = "Close in a group box";
                         qt_input::click(b);
                       }
                       return true;
                     }});
    steps.push_back({name + ": put away", [&, d] {
                       if (qt_input::dialog(d.dialog)) return false;
                       closed_by_button.emplace(d.dialog, "");
                       return true;
                     }});
    steps.push_back({name + " again", [&, d] { return qt_input::choose_menu(qt_input::main_window(), d.menu); }});
    steps.push_back({name + ": Escape", [&, d] {
                       QWidget* w = qt_input::dialog(d.dialog);
                       if (!w || !qt_input::activate(w)) return false;
                       QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->window(),
                                       Qt::Key_Escape);
                       return true;
                     }});
    steps.push_back({name + ": put away by Escape", [&, d] {
                       if (qt_input::dialog(d.dialog)) return false;
                       closed_by_escape[d.dialog] = "";
                       return true;
                     }});
  }
  steps.push_back(vistrelle_play::exit_step());
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");
  // A window of 800 x 600 holds it with room for the desktop's panels.
  EXPECT_LE(least.width(), 480) << least.width();
  EXPECT_LE(least.height(), 400) << least.height();
  EXPECT_EQ(at_least, least);
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_GE(area.width(), 200);
  EXPECT_GE(area.height(), 100);
  for (const modeless& d : dialogs) {
    EXPECT_EQ(closed_by_button[d.dialog], "") << d.dialog;
    EXPECT_TRUE(closed_by_escape.count(d.dialog)) << d.dialog;
  }
}
