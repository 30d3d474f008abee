// Steps of the real-event plays of tarquilgl run in the test's process: the
// program started, a pattern of the bundled example opened from the File menu
// as a user does it, the program left by its Exit and the Yes to its question.
#pragma once

#include <QPointer>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"

namespace tarquilgl_play {

// The main window up, no box over it.
inline qt_input::player::step started() {
  return {"started", [] { return qt_input::main_window() && !qt_input::modal(); }};
}

// The bundled example's pattern copied into a folder; its path there.
inline std::filesystem::path example_pattern(const std::filesystem::path& folder) {
  const std::filesystem::path data = folder / "sic_zn.dat";
  std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", data);
  return data;
}

// One pattern opened: the XYSIGMA format clicked and OK in the format
// dialog, the file named in the file dialog (in whichever order they come).
inline qt_input::player::step open_pattern(const char* name, const std::filesystem::path& file, int loaded) {
  auto asked = std::make_shared<bool>(false);
  // The file dialog the name was typed into: typed once, as a user does,
  // while the dialog closes (a slow run may show it a few ticks more).
  auto named = std::make_shared<QPointer<QWidget>>();
  return {name, [file, loaded, asked, named] {
            if (tarquilgl::tqn_param_global::NumProfiles >= loaded && !qt_input::modal()) return true;
            QWidget* m = qt_input::modal();
            if (m && m->inherits("QFileDialog")) {
              if (*named != m && qt_input::choose_file(file.string().c_str())) *named = m;
              return false;
            }
            if (m) {
              for (QRadioButton* r : m->findChildren<QRadioButton*>())
                if (r->text().startsWith("XYSIGMA") && r->isVisible()) {
                  qt_input::click(r);
                  qt_input::click_modal_button("OK");
                  return false;
                }
              return false;
            }
            if (tarquilgl::tqn_param_global::NumProfiles < loaded - 1 || *asked) return false;
            *asked = qt_input::choose_menu(qt_input::main_window(), {"File", "Open pattern file (*.dat)"});
            return false;
          }};
}

// File > Exit once no box is shown (`before` run then, to read what the
// play left), and Yes to the question whether to leave.
inline std::vector<qt_input::player::step> exit_steps(std::function<void()> before = {}) {
  return {{"Exit", [before] {
             if (qt_input::modal()) return false;
             if (before) before();
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
          {"yes to the exit question", [] { return qt_input::click_modal_button("Yes"); }}};
}

}  // namespace tarquilgl_play
