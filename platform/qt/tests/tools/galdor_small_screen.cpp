// galdor run in this process on the Qt backend on a screen of 800 x 600
// pixels (the test's X server is that small): the periodic table's window,
// whose share of such a screen is smaller than the table, opens as large as
// the table needs and stands on the screen, the whole table in sight
// without scrolling; the element's window opens below it, on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/tools/galdor_play.h"
#include "tests/platform/real_session.h"
#include "tools/galdor/programme.h"

using galdor_play::element_window;
using galdor_play::table_window;
using galdor_play::text_of;
using qt_input::player;

TEST(GaldorSmallScreen, TheTableOpensWholeOnTheScreen) {
  real_session session("galdor_small_screen", {});
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LE(room.width(), 800) << "the test needs a small screen";
  std::vector<std::string> faults;
  std::vector<player::step> steps{
      {"the table drawn and looked at", [&] {
         QWidget* top = table_window();
         QWidget* d = top ? top->findChild<QWidget*>("drawing") : nullptr;
         if (!d || !d->isVisible()) return false;
         QCoreApplication::processEvents();
         auto* area = qobject_cast<QScrollArea*>(d->parentWidget() ? d->parentWidget()->parentWidget() : nullptr);
         if (!area) {
           faults.push_back("the table's drawing is not in a scroll area");
           return true;
         }
         const QSize need = d->minimumSize(), has = area->viewport()->size();
         if (has.width() < need.width() || has.height() < need.height())
           faults.push_back("the table needs " + std::to_string(need.width()) + " x " + std::to_string(need.height()) +
                            " px, its window shows " + std::to_string(has.width()) + " x " +
                            std::to_string(has.height()));
         for (QScrollBar* s : {area->horizontalScrollBar(), area->verticalScrollBar()})
           if (s->isVisible() && s->maximum() > 0)
             faults.push_back(std::string(s->orientation() == Qt::Horizontal ? "a horizontal" : "a vertical") +
                              " scroll bar over the table");
         if (!room.contains(top->geometry()))
           faults.push_back("the window at " + text_of(top->geometry()) + " passes the screen " + text_of(room));
         return true;
       }},
      {"a click on radium", [&] {
         QWidget* d = table_window()->findChild<QWidget*>("drawing");
         // Radium's symbol at (0.1, 0.7) of the drawing.
         qt_input::click(d, QPoint(static_cast<int>(0.11 * d->width()), static_cast<int>(0.7 * d->height())));
         return true;
       }},
      {"the element's window beside the table", [&] {
         QWidget* e = element_window();
         if (!e || !e->isVisible()) return false;
         QCoreApplication::processEvents();
         // Frames as the window manager draws them: the element's window
         // (with its title bar) starts below the table's frame and ends on
         // the screen, so no row of the table lies under it.
         const QRect table = table_window()->frameGeometry(), element = e->frameGeometry();
         if (element.top() <= table.bottom())
           faults.push_back("the element's window at " + text_of(element) + " covers the table at " + text_of(table));
         if (!room.contains(element))
           faults.push_back("the element's window at " + text_of(element) + " passes the screen " + text_of(room));
         e->close();
         return true;
       }},
      {"the table closed", [] {
         if (element_window()) return false;
         table_window()->close();
         return true;
       }},
      {"the quit question", [] {
         auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
         if (!box) return false;
         qt_input::click(qt_input::button(box, "Yes"));
         return true;
       }},
  };
  player p(std::move(steps), galdor_play::wind_down);
  galdor::run();
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(p.finished()) << "galdor ended before the table was looked at";
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}
