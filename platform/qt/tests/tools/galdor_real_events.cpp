// galdor run in this process on the Qt backend and driven by real mouse
// events: the pointer over hydrogen names it in the status bar, a click opens
// its characteristics window, closing that window asks nothing, and closing
// the periodic table asks "Do you really want to quit GALDOR?": No keeps the
// table open, Yes ends the program.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <filesystem>

#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tools/galdor/programme.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {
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
  const fs::path dir = test_temp_path("galdor_real_events");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT"}) ::unsetenv(v);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::qt::ensure_app();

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
