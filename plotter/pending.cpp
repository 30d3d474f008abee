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

}  // namespace tarquil::pending
