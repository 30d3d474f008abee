// Steps of tarquil's real-event plays run in the test's process that open a
// file as a user does: the command clicked in the File menu, the format
// clicked in the format dialog and OK, the file named in the file dialog;
// and the wait until the pattern is drawn.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <QString>
#include <filesystem>
#include <vector>

#include "plotter/tqr_def.h"
#include "plotter/tqr_plot.h"
#include "platform/qt/tests/platform/qt_input.h"

namespace tarquil_open_play {

// The File menu's `command`, the format item k of the dialog titled
// `formats` and OK, then `file` in the file dialog.
inline std::vector<qt_input::player::step> open_steps(QString command, QString formats, int k,
                                                      std::filesystem::path file) {
  return {{"the open command",
           [command] {
             QMainWindow* m = qt_input::main_window();
             return m && !qt_input::modal() && qt_input::choose_menu(m, {"File", command});
           }},
          {"the format and OK",
           [formats, k] {
             QWidget* d = qt_input::modal_titled(formats);
             QWidget* f = d ? d->findChild<QWidget*>(QString("item%1").arg(k)) : nullptr;
             if (!f) return false;
             qt_input::click(f);
             qt_input::click(qt_input::button(d, "OK"));
             return true;
           }},
          {"the file dialog", [file] { return qt_input::choose_file(file.string().c_str()); }}};
}

// The engine's profile file opened through Open Rietveld/profile file and
// its PRF format.
inline std::vector<qt_input::player::step> open_profile_steps(const std::filesystem::path& prf) {
  return open_steps("Open Rietveld/profile file", "Format of Rietveld data file", 4, prf);
}

// The first pattern read and drawn: no box over the window, the box that
// asks to wait while the data are processed gone, and the plot made (the
// data are read before it is) on the pattern's range at the drawing's
// present width.
inline bool plot_drawn() {
  namespace tp = tarquil::tarquil_params;
  namespace pl = tarquil::tqr_plot;
  const int n = tp::nombre_de_points(1);
  if (qt_input::modal() || n == 0 || tp::reading_data_box != 0) return false;
  QMainWindow* m = qt_input::main_window();
  QWidget* canvas = m ? m->findChild<QWidget*>("drawing") : nullptr;
  return canvas && pl::pixels_w == canvas->width() && tp::Xmaxi > tp::Xmini && tp::Xmini <= tp::X(1, 1) &&
         tp::Xmaxi >= tp::X(n, 1);
}

}  // namespace tarquil_open_play
