// The main-window services of the pattern readers, on the kit's windows and
// dialogs.
#include "plotter/tqr_window.h"

#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::tqr_window_services {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
using namespace realwin;

void destroy_reading_data_box() {
  if (tp::reading_data_box != 0 && window_exists(tp::reading_data_box)) destroy_window(tp::reading_data_box);
  tp::reading_data_box = 0;
}

void create_reading_data_box(std::string_view mode) {
  destroy_reading_data_box();
  const std::string_view text =
      mode.substr(0, 4) == "read" ? "Tarquil is reading the data" : "Processing data for plot. Please wait ...";
  tp::reading_data_box = create_window({.title = "Reading and process the data", .left = 0.4, .top = 0.45,
                                        .width = 0.2, .height = 0.08, .style = WS_SCROLL_TEXT,
                                        .parent = tp::main_window});
  write_scroll_line(tp::reading_data_box, text);
}

void dialog_box_select_files() {
  const int n = tf::pattern_index + tf::extra_patterns;
  std::vector<dialog_item> items;
  int k = 0;
  for (int i = 1; i <= n && i <= tp::Max_Patterns; ++i) {
    const std::string label = tp::data_file(i).comment.empty() ? tp::data_file(i).name : tp::data_file(i).comment;
    set_dialog_item(items, ++k, DLG_CHECK, label, {}, tp::trace_pattern(i) ? 1 : 0, 10, 10.0 + 12.0 * (i - 1), 160, 10);
  }
  const double bottom = 10.0 + 6.0 * tf::dialog_rows;
  set_dialog_item(items, ++k, DLG_OK, "OK", {}, 0, 20, bottom, 50, 14);
  set_dialog_item(items, ++k, DLG_CANCEL, "Cancel", {}, 0, 100, bottom, 50, 14);
  const char* title = tf::column_patterns ? "Select columns to plot -" : "Select files to plot -";
  dialog_ok = dialog_box(items, title, tp::main_window) == IDOK;
  if (!dialog_ok) return;
  for (int i = 1; i <= n && i <= tp::Max_Patterns; ++i) tp::trace_pattern(i) = items[static_cast<size_t>(i - 1)].state != 0;
}

namespace {
// A modal choice between two radio buttons; returns the chosen one (0 or 1),
// -1 when cancelled.
int two_choices(std::string_view title, std::string_view a, std::string_view b, int preset) {
  std::vector<dialog_item> items;
  set_dialog_item(items, 1, DLG_RADIO, a, {}, preset == 0 ? 1 : 0, 10, 10, 150, 10);
  set_dialog_item(items, 2, DLG_RADIO, b, {}, preset == 1 ? 1 : 0, 10, 24, 150, 10);
  set_dialog_item(items, 3, DLG_OK, "OK", {}, 0, 20, 44, 50, 14);
  set_dialog_item(items, 4, DLG_CANCEL, "Cancel", {}, 0, 100, 44, 50, 14);
  dialog_ok = dialog_box(items, title, tp::main_window) == IDOK;
  if (!dialog_ok) return -1;
  return items[1].state != 0 ? 1 : 0;
}

void refuse_kind(const std::string& box, const std::string& log) {
  message_box(box, "");
  if (tp::log_on) {
    main_window::write_log_file(log);
    main_window::write_log_file(" ");
  }
  tp::io_ok = false;
}
}  // namespace

void dialog_box_cps(int& cps_mode) {
  const int c = two_choices(".UXD data:", "Countings", "Counts per second", cps_mode == 1 ? 1 : 0);
  if (c >= 0) cps_mode = c;
}

void instrm11_data_type(bool& normalised) {
  const int c = two_choices("INSTRM = 11 data file:", "normalised data", "raw un-normalised data", 0);
  if (c >= 0) normalised = c == 0;
}

void dialog_box_2theta_tof() {
  const int c = two_choices("Type of GSAS data", "Constant wavelength data", "Time of flight data",
                            tp::x_is_tof ? 1 : 0);
  if (c < 0) return;
  if (c == 0) {
    if (tf::pattern_index != 1 && tp::x_is_tof) {
      refuse_kind("! Constant wavelength data can not be midex with time of flight data !",
                  " => ! Constant wavelength data cannot be mixed with time of flight data !");
      return;
    }
    tp::x_is_tof = false;
  } else {
    if (tf::pattern_index != 1 && !tp::x_is_tof) {
      refuse_kind("! Time of flight data cannot be mixed with constant wavelength data !",
                  " => ! Time of flight data cannot be mixed with constant wavelength data !");
      return;
    }
    tp::x_is_tof = true;
  }
}

}  // namespace tarquil::tqr_window_services
