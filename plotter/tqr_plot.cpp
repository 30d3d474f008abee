// The least screen plot: the redraw repaints the main window when it is
// open; the tgf plot file has no reader in this build and is refused.
#include "plotter/tqr_plot.h"

#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"

namespace tarquil::tqr_plot {

namespace tp = tarquil::tarquil_params;

void dessin() {
  if (tp::main_window != 0 && realwin::window_exists(tp::main_window)) realwin::update_window(tp::main_window);
}

void display_file_infos() {
  if (tp::file_infos_window != 0 && realwin::window_exists(tp::file_infos_window))
    realwin::update_window(tp::file_infos_window);
}

void display_reflexion_text() {}

void lecture_fichier_tgf() {
  realwin::message_box("! Tarquil plot files (.tgf) cannot be read by this version !",
                       "ERROR in file " + tarquil::tqr_file::data_file_name);
  tp::io_ok = false;
}

}  // namespace tarquil::tqr_plot
