// vistrelle run in this process on the Qt backend on a screen of 800 x 600
// pixels (the test's X server is that small): its tool bar wraps to several
// rows there, and its window, as it opens and dragged to its least size,
// still shows its whole form: the 3-D view gives way, the input line under
// it stays in sight without a scroll bar, and a click reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "tests/platform/real_session.h"
#include "viewer/vistrelle_main.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

std::string text_of(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// What the window at its present size hides of its form: a scroll bar over
// it, the input line or the view not wholly in sight, the window past the
// screen.
std::vector<std::string> hidden(QMainWindow* top, const std::string& when) {
  std::vector<std::string> out;
  auto* line = qobject_cast<QLineEdit*>(qt_input::find("1006"));
  QWidget* view = qt_input::find("1001");
  if (!line || !view) return {when + ": the input line or the 3-D view not found"};
  for (QScrollArea* a : top->findChildren<QScrollArea*>("kit_window_scroll"))
    if (a->isVisible() && (a->verticalScrollBar()->isVisible() || a->horizontalScrollBar()->isVisible()))
      out.push_back(when + ": the form scrolls in a window of " + text_of(top->size()));
  if (line->visibleRegion().boundingRect() != line->rect())
    out.push_back(when + ": the input line is not wholly in sight (" +
                  text_of(line->visibleRegion().boundingRect().size()) + " of " + text_of(line->size()) + ")");
  if (view->visibleRegion().boundingRect() != view->rect() || view->height() < 150)
    out.push_back(when + ": the 3-D view shows " + text_of(view->visibleRegion().boundingRect().size()));
  const QSize room = least_size::room();
  if (top->frameGeometry().height() > room.height() || top->frameGeometry().width() > room.width())
    out.push_back(when + ": the window (" + text_of(top->frameGeometry().size()) + ") passes the screen (" +
                  text_of(room) + ")");
  return out;
}

}  // namespace

TEST(VistrelleSmallScreenEvents, TheWholeFormIsInSightAsTheWindowOpensAndAtItsLeastSize) {
  real_session session("vistrelle_events_small_screen", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "sic.tvs") << vistrelle_play::sic_scene;
  ASSERT_LE(least_size::room().height(), 600) << "the test needs a small screen";
  std::vector<std::string> faults;
  int rows = 0;
  QSize opened;
  player p(
      {{"the scene shown in its window",
        [] {
          QMainWindow* m = qt_input::main_window();
          return m && m->isVisible() && qt_input::find("1006") && qt_input::find("1001");
        }},
       {"as it opens",
        [&] {
          QMainWindow* m = qt_input::main_window();
          for (QToolBar* t : m->findChildren<QToolBar*>())
            if (t->isVisible() && !t->actions().isEmpty() && t->objectName() != "menu_row") ++rows;
          opened = m->size();
          for (const std::string& f : hidden(m, "as it opens")) faults.push_back(f);
          // A real click reaches the line.
          QWidget* line = qt_input::find("1006");
          qt_input::click(line, QPoint(line->width() / 2, line->height() / 2));
          if (!line->hasFocus()) faults.push_back("a click on the input line did not reach it");
          return true;
        }},
       {"at its least size",
        [&] {
          QMainWindow* m = qt_input::main_window();
          least_size::shrink(m);
          for (const std::string& f : hidden(m, "at its least size")) faults.push_back(f);
          for (const std::string& f : least_size::faults(m, "at its least size")) faults.push_back(f);
          least_size::keep(m, "vistrelle small screen least");
          return true;
        }},
       vistrelle_play::exit_step()},
      qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");
  // (the case the test is about: a tool bar wrapped to several rows)
  EXPECT_GE(rows, 3) << "the tool bar wraps to fewer rows than on a screen of 800 x 600";
  // The window opens with the room the screen has for the view, not at its least size.
  EXPECT_GE(opened.height(), least_size::room().height() - 60) << text_of(opened);
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults);
}
