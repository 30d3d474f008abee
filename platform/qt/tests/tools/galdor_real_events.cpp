// galdor run in this process on the Qt backend and driven by real mouse
// events: the pointer over hydrogen names it in the status bar, a click opens
// its characteristics window, closing that window asks nothing, and closing
// the periodic table asks "Do you really want to quit GALDOR?": No keeps the
// table open, Yes ends the program.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <filesystem>

#include "platform/kit/kit.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/tools/galdor_play.h"
#include "tools/galdor/programme.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {
// galdor unscripted on the Qt backend, with a private runtime folder in the
// test's scratch folder of that name.
void start_session(const char* name) {
  const fs::path dir = test_temp_path(name);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT"}) ::unsetenv(v);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::qt::ensure_app();
}
QWidget* window_titled_start(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle().startsWith(title)) return top;
  return nullptr;
}
int visible_main_windows() {
  int n = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QMainWindow*>(top)) ++n;
  return n;
}
// The text of the quit question on top, or empty.
QString question_text() {
  auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
  return box ? box->text() : QString();
}
}  // namespace

TEST(GaldorRealEvents, HydrogenPointedAndClickedThenTheQuitQuestionAnsweredNoThenYes) {
  start_session("galdor_real_events");

  QWidget* table = nullptr;
  QString status_text, first_question, second_question;
  bool question_after_element_closed = false, table_open_after_no = false;
  int windows_with_element = 0;
  player p(
      {
          {"the table drawn", [&] {
             table = window_titled_start("Periodic table");
             return table && table->findChild<QWidget*>("drawing") &&
                    table->findChild<QWidget*>("drawing")->isVisible();
           }},
          {"pointer over hydrogen", [&] {
             QWidget* canvas = table->findChild<QWidget*>("drawing");
             qt_input::activate(canvas);
             QTest::mouseMove(canvas, QPoint(46, 50));
             return true;
           }},
          {"its name in the status bar", [&] {
             for (QLabel* l : table->findChildren<QLabel*>())
               if (l->text().trimmed() == "Hydrogene") status_text = l->text().trimmed();
             return !status_text.isEmpty();
           }},
          {"a click on hydrogen", [&] {
             qt_input::click(table->findChild<QWidget*>("drawing"), QPoint(46, 46));
             return true;
           }},
          {"its characteristics window", [&] {
             windows_with_element = visible_main_windows();
             return windows_with_element == 2;
           }},
          {"the characteristics window closed", [&] {
             for (QWidget* top : QApplication::topLevelWidgets())
               if (top->isVisible() && qobject_cast<QMainWindow*>(top) && top != table) top->close();
             return true;
           }},
          {"gone without a question", [&] {
             question_after_element_closed = qt_input::modal() != nullptr;
             return visible_main_windows() == 1 || question_after_element_closed;
           }},
          {"the table closed", [&] {
             table->close();
             return true;
           }},
          {"No to the question", [&] {
             first_question = question_text();
             if (first_question.isEmpty()) return false;
             qt_input::click(qt_input::button(qt_input::modal(), "No"));
             return true;
           }},
          {"the table still open", [&] {
             if (qt_input::modal()) return false;
             table_open_after_no = table->isVisible();
             table->close();
             return true;
           }},
          {"Yes to the question", [&] {
             second_question = question_text();
             if (second_question.isEmpty()) return false;
             qt_input::click(qt_input::button(qt_input::modal(), "Yes"));
             return true;
           }},
      },
      qt_input::wind_down);
  galdor::run();
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(p.finished());
  EXPECT_EQ(status_text, "Hydrogene");
  EXPECT_EQ(windows_with_element, 2);
  EXPECT_FALSE(question_after_element_closed);
  EXPECT_EQ(first_question, "Do you really want to quit GALDOR?");
  EXPECT_TRUE(table_open_after_no);
  EXPECT_EQ(second_question, "Do you really want to quit GALDOR?");
  EXPECT_EQ(visible_main_windows(), 0);
}

namespace {
// The drawing area of a top-level window and the scroll area around it.
QWidget* drawing_of(QWidget* top) { return top ? top->findChild<QWidget*>("drawing") : nullptr; }
QScrollArea* scroller_of(QWidget* top) { return top ? top->findChild<QScrollArea*>() : nullptr; }
using galdor_play::element_window;
}  // namespace

// Made small (400 x 300), neither window cuts what it shows: the table keeps
// a drawing in which every symbol (14-point bold) fits its box, reached by
// scroll bars, and the element's window scrolls down
// to its last line (hydrogen's lines, deuterium's after them, are taller than
// a window 200 high). At 1280 x 1000 the table fills the window.
TEST(GaldorRealEvents, SmallWindowsScrollOverTheTableAndTheElementsLines) {
  start_session("galdor_real_events_small");

  QWidget* table = nullptr;
  QSize small_drawing, large_drawing, large_window;
  bool table_scrolls = false, element_scrolls = false;
  int element_height = 0, lines_height = 0;
  // The widest symbol in the table's font, and its line height.
  QFont symbols(QString::fromStdString(platform::kit::installed_face("Times new Roman")));
  symbols.setPointSizeF(14);
  symbols.setBold(true);
  const QFontMetricsF fm(symbols);
  double widest = 0;
  for (const char* s : {"Mn", "Md", "Mg", "Nd", "Np", "Am", "Cm", "Fm", "Rn", "Ru", "Rh", "Hg", "Nb", "No"})
    widest = std::max(widest, fm.horizontalAdvance(s));
  player p(
      {
          {"the table drawn", [&] {
             table = window_titled_start("Periodic table");
             return drawing_of(table) && drawing_of(table)->isVisible();
           }},
          {"the table made 400 x 300", [&] {
             table->resize(400, 300);
             return true;
           }},
          {"its drawing at that size", [&] {
             if (table->size() != QSize(400, 300)) return false;
             small_drawing = drawing_of(table)->size();
             QScrollArea* a = scroller_of(table);
             table_scrolls = a && a->horizontalScrollBar()->isVisible() && a->verticalScrollBar()->isVisible();
             return true;
           }},
          {"a click on hydrogen", [&] {
             // Hydrogen's symbol at (0.05, 0.1) of the drawing, its click area from 0.04 to 0.08 across.
             QWidget* d = drawing_of(table);
             qt_input::click(d, QPoint(static_cast<int>(0.06 * d->width()), static_cast<int>(0.1 * d->height())));
             return true;
           }},
          {"its window made 400 x 200", [&] {
             QWidget* e = element_window();
             if (!e || !drawing_of(e)->isVisible()) return false;
             e->resize(400, 200);
             return true;
           }},
          {"its lines scroll", [&] {
             QWidget* e = element_window();
             if (e->size() != QSize(400, 200)) return false;
             QScrollArea* a = scroller_of(e);
             element_scrolls = a && a->verticalScrollBar()->isVisible();
             element_height = drawing_of(e)->height();
             // 33 lines (hydrogen's 24, deuterium's 9) in the window's font.
             lines_height = static_cast<int>(33 * QFontMetricsF(platform::qt::qfont(0)).lineSpacing());
             e->close();
             return true;
           }},
          {"the table made 1280 x 1000", [&] {
             if (element_window()) return false;
             table->resize(1280, 1000);
             return true;
           }},
          {"its drawing at that size", [&] {
             if (table->size() != QSize(1280, 1000)) return false;
             large_drawing = drawing_of(table)->size();
             large_window = table->size();
             table->close();
             return true;
           }},
          {"Yes to the question", [&] { return qt_input::click_modal_button("Yes"); }},
      },
      // A play gone wrong: the question answered Yes, the windows closed.
      [] {
        if (!qt_input::click_modal_button("Yes"))
          for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QMainWindow*>(top)) top->close();
      });
  galdor::run();
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(p.finished());
  // A symbol starts 0.01 of the width into a box 0.05 wide, 0.02 of the
  // height below a box top 0.1 high.
  EXPECT_GE(0.04 * small_drawing.width(), widest) << small_drawing.width();
  EXPECT_GE(0.08 * small_drawing.height(), fm.height()) << small_drawing.height();
  EXPECT_TRUE(table_scrolls);
  EXPECT_TRUE(element_scrolls);
  EXPECT_GE(element_height, lines_height);
  // Large: the drawing takes the whole width and all the height but the status bar's.
  EXPECT_EQ(large_drawing.width(), large_window.width());
  EXPECT_GT(large_drawing.height(), large_window.height() - 60);
}
