// Steps of tarquil's real-event plays run in the test's process that open a
// file as a user does: the command clicked in the File menu, the format
// clicked in the format dialog and OK, the file named in the file dialog;
// the wait until the pattern is drawn; a zoom drawn with the mouse.
#pragma once

#include <QMainWindow>
#include <QTest>
#include <QWidget>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "plotter/tqr_def.h"
#include "plotter/tqr_plot.h"
#include "platform/qt/tests/platform/qt_input.h"

namespace tarquil_open_play {

// The format item k of the dialog titled `formats` and OK, then `file` in
// the file dialog.
inline std::vector<qt_input::player::step> format_and_file_steps(QString formats, int k, std::filesystem::path file) {
  return {{"the format and OK",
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

// The File menu's `command`, then the format and the file as above.
inline std::vector<qt_input::player::step> open_steps(QString command, QString formats, int k,
                                                      std::filesystem::path file) {
  std::vector<qt_input::player::step> steps{{"the open command", [command] {
                                               QMainWindow* m = qt_input::main_window();
                                               return m && !qt_input::modal() &&
                                                      qt_input::choose_menu(m, {"File", command});
                                             }}};
  for (auto& s : format_and_file_steps(std::move(formats), k, std::move(file))) steps.push_back(std::move(s));
  return steps;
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

// A zoom drawn with two clicks on the plot, from angle `from` (a quarter of
// the way down) to angle `to` (three quarters of the way down), the pointer
// moved between them. The angles' pixels are those of the plot as drawn,
// scaled by now_w / drawn_w for a window widened since it was.
inline void zoom_by_two_clicks(float from, float to, long long drawn_w = 1, long long now_w = 1) {
  namespace pl = tarquil::tqr_plot;
  QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
  int x0 = 0, x1 = 0, y = 0;
  pl::get_coord_pixel(from, 0, x0, y);
  pl::get_coord_pixel(to, 0, x1, y);
  const QPoint a(static_cast<int>(x0 * now_w / drawn_w), canvas->height() / 4);
  const QPoint b(static_cast<int>(x1 * now_w / drawn_w), canvas->height() * 3 / 4);
  qt_input::click(canvas, a);
  QTest::mouseMove(canvas, (a + b) / 2);
  qt_input::click(canvas, b);
}

// The limits of the zoom drawn, lower first; false while there is none.
inline bool zoom_read(float& from, float& to) {
  namespace tp = tarquil::tarquil_params;
  if (!tp::zoom) return false;
  from = std::min(tp::zoom_Xmin, tp::zoom_Xmax);
  to = std::max(tp::zoom_Xmin, tp::zoom_Xmax);
  return true;
}

}  // namespace tarquil_open_play
