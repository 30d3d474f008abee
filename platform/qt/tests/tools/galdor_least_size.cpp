// galdor run in this process on the Qt backend, its windows dragged to the
// least size they take and made large: the periodic table with an element's
// name in its status bar, the window of an element clicked, and the quit
// question. At each size no status-bar part, line or button cuts its text
// and the scroll bars of the drawings have room.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <filesystem>
#include <map>

#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/tools/galdor_play.h"
#include "tests/platform/real_session.h"
#include "tools/galdor/programme.h"

namespace fs = std::filesystem;
using galdor_play::table_window;
using qt_input::player;

namespace {

QWidget* element_window() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QMainWindow*>(top) && !top->windowTitle().startsWith("Periodic table"))
      return top;
  return nullptr;
}
QWidget* drawing_of(QWidget* top) { return top ? top->findChild<QWidget*>("drawing") : nullptr; }

}  // namespace

TEST(GaldorLeastSize, TheTableAndAnElementsWindowAtTheirLeastSizeAndLarge) {
  real_session session("galdor_least_size", {});
  struct look {
    const char* name;
    QWidget* (*window)();
    QSize size;  // empty: the least size
  };
  // Protactinium (the longest name of the table) named in the status bar,
  // then its window opened.
  const std::vector<look> looks = {
      {"the table at its least size", table_window, {}},
      {"the table at 1200 x 900", table_window, {1200, 900}},
      {"the element's window at its least size", element_window, {}},
      {"the element's window at 1200 x 900", element_window, {1200, 900}},
  };
  std::vector<std::string> faults;
  std::map<std::string, QSize> taken;
  std::vector<player::step> steps{
      {"the table drawn", [] { return drawing_of(table_window()) && drawing_of(table_window())->isVisible(); }},
      {"the pointer over protactinium", [tries = 0]() mutable {
         QWidget* d = drawing_of(table_window());
         qt_input::activate(d);
         // Pa: the second box of the actinides' row (row 9, column 6), its
         // name shown while the pointer is within its area. A move to where
         // the pointer already is sends nothing: each try moves it a pixel.
         QTest::mouseMove(d, QPoint(static_cast<int>(0.31 * d->width()) + ++tries % 2,
                                    static_cast<int>(0.91 * d->height())));
         for (QLabel* l : table_window()->findChildren<QLabel*>())
           if (l->text().trimmed() == "Protactinium") return true;
         return false;
       }},
  };
  for (const look& l : looks) {
    const std::string name = l.name;
    if (l.window == element_window && l.size.isEmpty())
      steps.push_back({"a click on protactinium", [] {
                         QWidget* d = drawing_of(table_window());
                         qt_input::click(d, QPoint(static_cast<int>(0.31 * d->width()),
                                                   static_cast<int>(0.90 * d->height())));
                         return true;
                       }});
    steps.push_back({name, [l, name, &faults, &taken] {
                       QWidget* w = l.window();
                       if (!w || !drawing_of(w)->isVisible()) return false;
                       if (l.size.isEmpty()) {
                         if (!least_size::shrink_step(w)) return false;
                       } else if (w->size() != l.size) {
                         w->resize(l.size);
                         return false;
                       }
                       for (const std::string& f : least_size::faults(w, name)) faults.push_back(f);
                       least_size::keep(w, "galdor " + name);
                       taken[name] = w->size();
                       return true;
                     }});
  }
  steps.push_back({"the element's window closed", [] {
                     if (QWidget* e = element_window()) e->close();
                     return element_window() == nullptr;
                   }});
  steps.push_back({"the table closed", [] {
                     table_window()->close();
                     return true;
                   }});
  steps.push_back({"the quit question", [&faults] {
                     auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
                     if (!box) return false;
                     for (const std::string& f : least_size::faults(box, "the quit question")) faults.push_back(f);
                     least_size::keep(box, "galdor quit question");
                     qt_input::click(qt_input::button(box, "Yes"));
                     return true;
                   }});
  player p(std::move(steps), galdor_play::wind_down);
  galdor::run();
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults);
  for (const look& l : looks) {
    if (!l.size.isEmpty()) {
      EXPECT_EQ(taken[l.name], l.size) << l.name;
    } else {
      EXPECT_GT(taken[l.name].width(), 1) << l.name;
      EXPECT_LT(taken[l.name].width(), 740) << l.name << ": the table scrolls in a window narrower than it";
    }
  }
}
