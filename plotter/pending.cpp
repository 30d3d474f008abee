// Placeholders of the older plotter's commands and services still to come.
// Each shows the control hook's "Command not yet implemented" box (with its
// two log lines when logging is on) and returns as cancelled.
#include "plotter/pending.h"

#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::pending {

namespace tp = tarquil::tarquil_params;

namespace {
int not_yet(std::string_view what, int id) {
  reached = what;
  reached_command = id;
  main_window::report_not_implemented();
  tp::click_on_ok = 0;
  return 1;
}
}  // namespace

int file_open_command(int id) { return not_yet("file_open", id); }
int file_save_command(int id) { return not_yet("file_save", id); }
int plot_command(int id) { return not_yet("plot", id); }
int toolbar_command(int id) { return not_yet("toolbar", id); }
int points_command(int id) { return not_yet("points", id); }
int calculation_command(int id) { return not_yet("calculation", id); }
int rietveld_text_command(int id) { return not_yet("rietveld_text", id); }
int external_command(int id) { return not_yet("external", id); }
int tools_help_command(int id) { return not_yet("tools_help", id); }

void save_background_points() { not_yet("save_background_points", 0); }
void save_selected_points() { not_yet("save_selected_points", 0); }
// The session's plot file is not written yet; quitting with a pattern shown
// passes here, so it records the call without a box.
void save_as_tgf(std::string_view) {
  reached = "save_as_tgf";
  reached_command = 0;
}

}  // namespace tarquil::pending
