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

int points_command(int id) { return not_yet("points", id); }
int calculation_command(int id) { return not_yet("calculation", id); }
int rietveld_text_command(int id) { return not_yet("rietveld_text", id); }
int external_command(int id) { return not_yet("external", id); }
int tools_help_command(int id) { return not_yet("tools_help", id); }

void save_background_points() { not_yet("save_background_points", 0); }
void save_selected_points() { not_yet("save_selected_points", 0); }
void lecture_mic_file() {
  not_yet("lecture_mic_file", 0);
  tp::Lecture_ok = false;
}
void plot_another_hkl(int step, int& end_of_series) {
  not_yet("plot_another_hkl", step);
  end_of_series = 0;
}
void hklrama(std::string_view mode) { not_yet(std::string("hklrama ") + std::string(mode), 0); }
void select_hkl_reflexion() { not_yet("select_hkl_reflexion", 0); }
void plot_following_hkl(int step) { not_yet("plot_following_hkl", step); }
void launch_zv_studio(std::string_view mode) { not_yet(std::string("launch_zv_studio ") + std::string(mode), 0); }
// An export ends with its file written; the viewer's start is recorded.
void launch_appli(std::string_view kind, std::string_view file) {
  reached = "launch_appli " + std::string(kind);
  reached_command = 0;
  launched_file = file;
}

}  // namespace tarquil::pending
