// tarquil's text dialogues in their own windows, run in this process on the
// Qt backend and driven by real input: a menu command opens the window that
// asks for a line, a user answers it with typed text and Enter, or closes
// the window with its close box while it waits. A closed window ends its
// dialogue (as an empty line does), the plotter goes on, and its Exit
// still ends the program.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "test_temp.h"
#include "tests/platform/qt_input.h"

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
using qt_input::player;

namespace {

// The line field of a text window that waits for a line, or null.
QLineEdit* waiting_field(QWidget* window) {
  if (!window) return nullptr;
  for (QLineEdit* e : window->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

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
  const fs::path dir = test_temp_path((std::string("tarquil_prompts_") + c.name).c_str());
  for (const char* d : {"cfg", "runtime"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT", "TESSIVAL"}) ::unsetenv(v);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const std::string here = platform::os::current_directory();
  platform::os::set_current_directory(dir.string());
  platform::qt::ensure_app();

  bool answered = false, gone = false;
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
             QLineEdit* e = waiting_field(qt_input::window_titled(c.window));
             if (!e) return false;
             qt_input::type(e, c.typed);
             QTest::keyClick(e, Qt::Key_Return);
             return true;
           }},
          {"the dialogue waits again", [&] {
             QWidget* w = qt_input::window_titled(c.window);
             QLineEdit* e = waiting_field(w);
             if (!e || !e->text().isEmpty()) return false;
             answered = true;
             // The close box of the window manager sends the window this event.
             w->close();
             return true;
           }},
          {"the window gone", [&] {
             if (qt_input::window_titled(c.window)) return false;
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
        if (QLineEdit* e = waiting_field(qt_input::window_titled(c.window))) {
          e->clear();
          QTest::keyClick(e, Qt::Key_Return);
        } else {
          qt_input::wind_down();
        }
      });
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  platform::os::set_current_directory(here);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(answered);
  EXPECT_TRUE(gone);
  ::unsetenv("TARQUIL");
  std::error_code ec;
  fs::remove_all(dir, ec);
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
