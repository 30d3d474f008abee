// scrivel run in this process on the Qt backend on a small screen (the
// test's X server is that small): the main window, whose form is wider
// than the screen as designed, takes a least size that fits the screen and
// stands on it. On a screen of 800 x 600 the form's picture gives way and
// the whole form is in sight, without a scroll bar, at the window's least
// size; on a screen narrower than even that (640 x 480) the form scrolls,
// and its scroll bar, dragged by a real click, brings every item into sight.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/scrivel_main.h"
#include "editor/rc/scrivel_rc.h"
#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/editor/scrivel_real_events_support.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

std::string text_of(QRect r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

}  // namespace

TEST(ScrivelSmallScreen, TheMainWindowFitsTheScreenAndItsFormScrollsIntoSight) {
  real_session s("scrivel_small_screen", {"TESSIVAL"});
  const fs::path src = fs::path(SOURCE_DIR) / "examples" / "sic_zn";
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(src / f, s.dir() / f);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LE(room.width(), 800) << "the test needs a small screen";
  std::vector<std::string> faults;
  QScrollArea* scroll = nullptr;
  std::vector<player::step> steps;
  // Whether the form fits the screen once its picture has given way: a
  // form no wider than the screen less the window's frame.
  bool fits = false;
  steps.push_back({"the main form shown", [&] {
                     QMainWindow* top = qt_input::main_window();
                     if (!top || !top->isVisible()) return false;
                     QWidget* form = qt_input::find("dlg" + QString::number(scrivel::rc::IDD_DialogMain));
                     if (!form) return false;
                     fits = form->minimumWidth() + 16 <= room.width();
                     // (with its picture given way, the form fits a screen 800 pixels wide)
                     if (!fits && room.width() >= 800)
                       faults.push_back("the main form, " + std::to_string(form->minimumWidth()) +
                                        " pixels at its narrowest, does not fit a screen " +
                                        std::to_string(room.width()) + " pixels wide");
                     scroll = top->findChild<QScrollArea*>("kit_window_scroll");
                     if (!scroll && !fits) faults.push_back("the main form, too wide for the screen, is not in a scroll area");
                     if (scroll && fits) faults.push_back("the main form, narrow enough for the screen, scrolls");
                     return true;
                   }});
  // The window stands on the screen once placed (the place follows its
  // size), its least size within the screen.
  steps.push_back({"the main window on the screen", [&] {
                     QMainWindow* top = qt_input::main_window();
                     if (!top) return false;
                     const QRect at = top->geometry();
                     if (at.right() > room.right() || at.left() < room.left()) return false;
                     if (top->minimumSizeHint().expandedTo(top->minimumSize()).width() > room.width())
                       faults.push_back("the least width " + std::to_string(top->minimumWidth()) +
                                        " passes the screen's " + std::to_string(room.width()));
                     return true;
                   }});
  // A form that fits: at the window's least size every item of it in sight
  // whole, none cut at the window's edge.
  steps.push_back({"every item in sight at the least size", [&] {
                     if (!fits) return true;
                     QMainWindow* top = qt_input::main_window();
                     least_size::shrink(top);
                     QWidget* form = qt_input::find("dlg" + QString::number(scrivel::rc::IDD_DialogMain));
                     for (QWidget* w : form->findChildren<QWidget*>()) {
                       if (!w->property("kit_item").toBool() || !w->isVisible()) continue;
                       if (w->visibleRegion().boundingRect() != w->rect())
                         faults.push_back("item " + qt_input::item_name(w).toStdString() + " shows " +
                                          text_of(w->visibleRegion().boundingRect()) + " of " +
                                          text_of(w->rect()) + " in a window of " + std::to_string(top->width()) +
                                          " x " + std::to_string(top->height()));
                     }
                     for (const std::string& f : least_size::faults(top, "at its least size")) faults.push_back(f);
                     least_size::keep(top, "scrivel small screen least");
                     return true;
                   }});
  steps.push_back({"every item brought into sight", [&] {
                     if (!scroll || fits) return true;
                     QScrollBar* bar = scroll->horizontalScrollBar();
                     if (!bar->isVisible() || bar->maximum() <= 0) {
                       faults.push_back("no horizontal scroll bar over a form wider than the window");
                       return true;
                     }
                     // A real click on the bar's far end pages it to the right.
                     const int before = bar->value();
                     qt_input::click(bar, QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
                     if (bar->value() <= before) faults.push_back("a click on the scroll bar did not move the form");
                     QWidget* form = scroll->widget();
                     for (QWidget* w : form->findChildren<QWidget*>()) {
                       if (!w->property("kit_item").toBool() || !w->isVisible()) continue;
                       scroll->ensureWidgetVisible(w, 0, 0);
                       const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
                       if (!scroll->viewport()->rect().contains(shown) && shown.width() <= scroll->viewport()->width())
                         faults.push_back("item " + qt_input::item_name(w).toStdString() + " at " + text_of(shown) +
                                          " is not brought into the view " + text_of(scroll->viewport()->rect()));
                     }
                     return true;
                   }});
  steps.push_back({"Exit", [] {
                     if (qt_input::modal()) return false;
                     return qt_input::choose_menu(qt_input::main_window(), {"File", "Exit"});
                   }});
  player p(std::move(steps), [] { scrivel_real_events::wind_down("Exit"); });
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(s.dir() / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  std::string all;
  for (const std::string& x : faults) all += x + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}
