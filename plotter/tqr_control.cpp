// The control hook of the older plotter: the kit hands it every menu and
// tool-bar command of the main window. One row a range of identifiers with a
// branch (the command group and its handler); identifiers without a row go to
// the default branch: the kit's own commands (bit 16384) back to the kit,
// anything else reported as not implemented.
#include <string>

#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_options.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;

namespace {

// Routes a menu or tool-bar identifier to its handler through one constant table of identifier
// ranges. rw_control records the identifier, looks it up with find_branch and calls the handler of
// the row found; command_branch makes the same lookup but returns the group name, so the two agree
// on the row. Ranges overlap and the first match wins, so a row for a few identifiers has to stand
// above the wider range that contains them. An identifier without a row goes back to the kit or to
// report_not_implemented.
struct branch_row {
  int first, last;  // identifiers first..last, all handled
  // A string literal, so the view that command_branch returns stays valid for the whole run.
  const char* branch;
  int (*handler)(int id);
};

// clang-format off
const branch_row branches[] = {
  {101, 103, "file_open", commands::file_open_command},
  {105, 111, "file_open", commands::file_open_command},
  {1041, 1044, "file_open", commands::file_open_command},
  {112, 112, "file_save", commands::file_save_command},
  {115, 118, "file_save", commands::file_save_command},
  {1131, 1134, "file_save", commands::file_save_command},
  {1141, 1142, "file_save", commands::file_save_command},
  {1191, 1193, "file_save", commands::file_save_command},
  {2013, 2014, "toolbar", commands::toolbar_command},
  {202, 202, "plot", tqr_options::plot_look_command},
  {206, 206, "plot", tqr_options::plot_look_command},
  {210, 213, "plot", tqr_options::plot_look_command},
  {2013, 2014, "toolbar", tqr_options::plot_look_command},
  {2051, 2052, "plot", tqr_options::plot_look_command},
  {2054, 2054, "plot", tqr_options::plot_look_command},
  {804, 805, "rietveld_text", tqr_options::text_look_command},
  {809, 809, "rietveld_text", tqr_options::text_look_command},
  {201, 204, "plot", commands::plot_command},
  {206, 214, "plot", commands::plot_command},
  {2051, 2055, "plot", commands::plot_command},
  {2001, 2017, "toolbar", commands::toolbar_command},
  {2020, 2020, "toolbar", commands::toolbar_command},
  {2031, 2033, "toolbar", commands::toolbar_command},
  {302, 308, "options", tqr_options::options_command},
  {3011, 3013, "options", tqr_options::options_command},
  {3081, 3084, "options", tqr_options::options_command},
  {401, 401, "points", calc::search_command},
  {404, 404, "points", calc::search_command},
  {401, 408, "points", commands::points_command},
  {410, 412, "points", commands::points_command},
  {4091, 4095, "points", commands::points_command},
  {501, 511, "x_space", calc::x_space_command},
  {608, 608, "calculation", commands::calculation_command},
  {611, 614, "calculation", commands::calculation_command},
  {601, 605, "calculation", calc::calculation_command},
  {607, 620, "calculation", calc::calculation_command},
  {6061, 6062, "calculation", calc::calculation_command},
  {701, 705, "rietveld_text", commands::rietveld_text_command},
  {800, 806, "rietveld_text", commands::rietveld_text_command},
  {809, 809, "rietveld_text", commands::rietveld_text_command},
  {8071, 8076, "rietveld_text", commands::rietveld_text_command},
  {8081, 8087, "rietveld_text", commands::rietveld_text_command},
  {91, 99, "external", commands::external_command},
  {910, 922, "external", commands::external_command},
  {931, 939, "external", commands::external_command},
  {9310, 9313, "external", commands::external_command},
  {9901, 9912, "external", commands::external_command},
  {1001, 1004, "tools_help", commands::tools_help_command},
  {1101, 1125, "tools_help", commands::tools_help_command},
  {1127, 1129, "tools_help", commands::tools_help_command},
  {1281, 1285, "tools_help", commands::tools_help_command},
};
// clang-format on

const branch_row* find_branch(int id) {
  // Table order decides: 206 stops at its plot_look_command row, while 207 passes that row and
  // reaches commands::plot_command through 206..214. Sorting the rows by identifier could change
  // which handler runs.
  for (const branch_row& r : branches)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

}  // namespace

std::string_view command_branch(int command) {
  const branch_row* r = find_branch(command);
  // A null row becomes an empty view, which callers can test for.
  return r ? r->branch : std::string_view();
}

// Returns 1 when the command was dealt with here and 0 to leave it to the kit. last_command is set
// before the handler runs, so code called from it can read the current identifier.
int rw_control(int command, int, int, int) {
  last_command = command;
  // The table is asked before the kit. Identifiers with bit 16384 set lie above 9912, the highest
  // row end, so no row can catch them.
  if (const branch_row* r = find_branch(last_command)) {
    r->handler(last_command);
    return 1;
  }
  // The default branch.
  if (realwin::realwin_knows_command(last_command)) return 0;
  report_not_implemented();
  return 1;
}

void report_not_implemented() {
  // Overwrites the answer of any earlier message box held in trash_box.
  tp::trash_box = realwin::message_box("Command not yet implemented", "default", realwin::MB_OK);
  // The box appears either way; the two log lines depend on the log being on.
  if (tp::log_file) {
    write_log_file("=> WARNING: Command not yet implemented !");
    write_log_file(" ");
  }
}

}  // namespace tarquil::main_window
