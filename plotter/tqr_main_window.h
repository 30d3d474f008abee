// The main-window routines of the older plotter that its state module calls
// (Reset): clearing the plot area, the status bar, the menus, the tool bar
// and the introduction screen. They work on the main window named by
// tarquil_params::main_window and do nothing while it is not open.
#pragma once

#include <string>
#include <string_view>

namespace tarquil::main_window {

// Enables the main tool bar and the hkl and profile-file buttons, then
// repaints the main window empty.
void effacer_ecran();
// Writes the six status texts into the main window's status bar.
void general_status_bar();
// Puts the menus and the tool bar back to their start-up state.
void redefinition_menus();
// Installs the main tool bar.
void set_powder_toolbar();
// The drawing procedure of the introduction screen.
void introduction_proc(int window);

// The six texts of the status bar.
inline std::string status_text[6];

}  // namespace tarquil::main_window

namespace tarquil::main_window {

// Appends one line to the log file (log_file_name) and to the log window
// "Log file:", which is created when it is not open and brought to the
// front. Callers call it only when logging is on.
void write_log_file(std::string_view text);
inline int log_window = 0;

}  // namespace tarquil::main_window
