// tarquil's text dialogues in their own windows, run in this process on the
// Qt backend and driven by real input: a menu command opens the window that
// asks for a line, a user answers it with typed text and Enter, or closes
// the window with its close box while it waits. A closed window ends its
// dialogue (as an empty line does), the plotter goes on, and its Exit
// still ends the program.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <filesystem>

#include "plotter/tqr_main_window.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

using qt_input::player;

namespace {

struct prompt_case {
  const char* name;
  const char* command;  // the menu item's caption
  const char* window;   // the title of the dialogue's window
  const char* typed;    // a line typed first (Enter pressed), or null
};

void PrintTo(const prompt_case& c, std::ostream* os) { *os << c.name; }

class TarquilPrompts : public ::testing::TestWithParam<prompt_case> {};

TEST_P(TarquilPrompts, TheCloseBoxEndsTheDialogueAndThePlotterGoesOn) {
  const prompt_case& c = GetParam();
  real_session session((std::string("tarquil_prompts_") + c.name).c_str(), {"TARQUIL"});

  bool answered = false, gone = false;
  QPointer<QWidget> asking;
  player p(
      {
          {"the menu command", [&] {
             QMainWindow* m = qt_input::main_window();
             QAction* a = m ? qt_input::action(m, c.command) : nullptr;
             if (!a || !a->isEnabled()) return false;
             a->trigger();
             return true;
           }},
          {"a line typed, Enter", [&] {
             if (!c.typed) return true;
             QLineEdit* e = qt_input::waiting_line_of(c.window);
             if (!e) return false;
             qt_input::type(e, c.typed);
             QTest::keyClick(e, Qt::Key_Return);
             return true;
           }},
          {"the dialogue waits again", [&] {
             // The description of a group typed goes to a window of the
             // same title: the one that asks is the one with the field.
             QLineEdit* e = qt_input::waiting_line_of(c.window);
             if (!e || !e->text().isEmpty()) return false;
             answered = true;
             asking = e->window();
             // The close box of the window manager sends the window this event.
             asking->close();
             return true;
           }},
          {"the window gone", [&] {
             if (asking && asking->isVisible()) return false;
             gone = true;
             return true;
           }},
          {"Exit", [] {
             QMainWindow* m = qt_input::main_window();
             QAction* a = m ? qt_input::action(m, "Exit") : nullptr;
             if (!a || qt_input::modal()) return false;
             a->trigger();
             return true;
           }},
          {"yes to the quit question", [] { return qt_input::click_modal_button("Yes"); }},
      },
      [&] {
        // A dialogue still waiting is answered with Enter, so that a failed
        // play ends rather than waits for ever.
        if (QLineEdit* e = qt_input::waiting_line_of(c.window)) {
          e->clear();
          QTest::keyClick(e, Qt::Key_Return);
        } else {
          qt_input::wind_down();
        }
      });
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(answered);
  EXPECT_TRUE(gone);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogues, TarquilPrompts,
    ::testing::Values(prompt_case{"space_group", "Space groups info", "Space group infos (sg.out):", "14"},
                      prompt_case{"space_group_at_once", "Space groups info", "Space group infos (sg.out):", nullptr},
                      // A line without a number: the count is asked again.
                      prompt_case{"molecular_weight", "Molecular weight calculation", "Molecular weight calculation:",
                                  "none"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
