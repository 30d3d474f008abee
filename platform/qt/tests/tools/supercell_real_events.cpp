// The supercell program run in this process on the Qt backend and driven by
// real input, as a user starts it without arguments: the input file named in
// the file dialog, the search run, then the last question of the window
// ("press Enter") answered by Enter typed into the window, or by the close
// box of the window. Either way the program ends normally with its results.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "tools/supercell/wsupercell.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// The line field of the program's window while it waits for a line.
QLineEdit* waiting_field() { return qt_input::waiting_line_of("Super Cell"); }

bool window_shows(const QString& text) {
  QWidget* w = qt_input::window_titled("Super Cell");
  auto* t = w ? w->findChild<QPlainTextEdit*>() : nullptr;
  return t && t->toPlainText().contains(text);
}

class SupercellRealEvents : public ::testing::TestWithParam<bool> {};

TEST_P(SupercellRealEvents, TheFileChosenTheSearchRunAndTheLastQuestionAnswered) {
  const bool close_box = GetParam();
  real_session session(close_box ? "supercell_events_close" : "supercell_events_enter", {"TARQUIL"});
  const fs::path& dir = session.dir();
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "k_half.sat", dir / "k_half.sat");

  bool results_shown = false;
  player p(
      {
          {"the input file in the file dialog", [&] { return qt_input::choose_file((dir / "k_half.sat").string().c_str()); }},
          {"the last question", [&] {
             QLineEdit* e = waiting_field();
             if (!e || !window_shows("Results stored in the k_half.sup file")) return false;
             results_shown = true;
             if (close_box) {
               e->window()->close();  // what the window manager's close box sends
             } else {
               qt_input::click(e);
               QTest::keyClick(e, Qt::Key_Return);
             }
             return true;
           }},
          {"the window gone", [] { return qt_input::window_titled("Super Cell") == nullptr; }},
      },
      [] {
        // A question still open is answered with Enter, so that a failed
        // play ends rather than waits for ever.
        if (QLineEdit* e = waiting_field()) QTest::keyClick(e, Qt::Key_Return);
        else qt_input::wind_down();
      });
  const int status = supercell::supercell_var::run({});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(results_shown);
  EXPECT_TRUE(fs::exists(dir / "k_half.sup"));
  EXPECT_EQ(qt_input::window_titled("Super Cell"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, SupercellRealEvents, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "CloseBox" : "Enter"); });

}  // namespace
