// A step of a real-event play of tarquilgl run in the test's process: one
// pattern opened from the File menu as a user does it.
#pragma once

#include <QPointer>
#include <QRadioButton>
#include <filesystem>
#include <memory>

#include "plotter_gl/tqn_param_global.h"
#include "tests/platform/qt_input.h"

namespace tarquilgl_play {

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

}  // namespace tarquilgl_play
