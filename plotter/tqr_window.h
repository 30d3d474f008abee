// The main-window services the pattern readers call: the reading box, the
// choice of the patterns (or columns) to plot and the questions some formats
// ask (UXD units, code-11 data kind, GSAS abscissa kind). Each modal dialog
// sets dialog_ok to true when it is closed with OK. The log is
// main_window::write_log_file.
#pragma once

#include <optional>

#include <string_view>

namespace tarquil::tqr_window_services {

inline bool dialog_ok = false;

// Destroys a reading box still shown and shows the one of mode "read"
// ("Tarquil is reading the data") or "process" ("Processing data for plot.
// Please wait ..."); it is not waited for.
void create_reading_data_box(std::string_view mode);
// Removes the reading box when it is shown.
void destroy_reading_data_box();
// "Select files to plot -" (or "Select columns to plot -" after a file was
// split into column patterns): one check box and caption per loaded slot
// (dialog_rows items at least 2 a slot and two more); OK sets trace_pattern
// of each slot, select_files and the first plotted slot.
void dialog_box_select_files();
// ".UXD data:": "Countings" (0) or "Counts per second" (1); both questions
// open with their first answer and set the value only on OK.
void dialog_box_cps(int& cps_mode);
// "INSTRM = 11 data file:": "normalised data" (true) or "raw un-normalised
// data" (false).
void instrm11_data_type(bool& normalised);
// "Type of GSAS data": time of flight or constant wavelength; refuses a kind
// that differs from the patterns loaded (io_ok cleared). The button
// preselected: the last choice, or time of flight (tof true) or constant
// wavelength (false) when a file's header suggests one.
void dialog_box_2theta_tof(std::optional<bool> tof = std::nullopt);

}  // namespace tarquil::tqr_window_services
