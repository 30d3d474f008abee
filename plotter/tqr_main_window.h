// The older plotter's main window (module menu_module): the main program's
// window with its menu bar, the powder and single-crystal tool bars and the
// status bar; the rules that set which commands can be used for the data
// shown; the control hook through which every menu and tool-bar command
// arrives; the log window and log file; and the quitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/realwin/realwin.h"

namespace tarquil::main_window {

// ---- Module data ----
inline int introduction_brush = 0;        // the window background's brush
inline int nb_status_in_status_bar = 6;   // status fields of the current layout (6 or 3)
inline std::vector<realwin::menu_item> menu_bar;            // the eleven menus
inline std::vector<realwin::toolbar_item> powder_toolbar;   // 48 buttons
inline std::vector<realwin::toolbar_item> single_crystal_toolbar;  // 19 buttons
inline realwin::status_bar status_fields;                   // six field records
// The last command identifier the hook received.
inline int last_command = 0;

// ---- Start-up and the window ----
// The main program's steps after the kit has started: dimensions, store,
// start values, settings, colours, the command line (its words), then the
// main window and its event loop. Returns the program's exit status.
int tarquil_main(const std::vector<std::string>& arguments);
// Builds the main window (menus, status bar, tool bars, brush, cursor, icon,
// paint and close procedures), writes the start banner to the log when
// logging is on, and runs the event loop unless the window is being built for
// a file named on the command line. Returns 0.
int rw_main();
// The paint procedure of the empty main window: the introduction picture.
void introduction_proc(int window);

// ---- Menus (the menu tree) ----
// Builds every menu record of the bar once, with the entries the settings
// fill (user file kinds, user programs, web links, the engine's name).
int menu_definition();
// "Run <engine> Rietveld program": help text of the menu item and tool tip of
// the engine's button.
std::string engine_run_text();

// ---- Tool bars and status bar ----
// Gives the kit the program's own pictures: the tool-bar bitmaps and the
// icon tarquil_icon (drawn by scripts/gen_tarquil_bitmaps.py).
void register_pictures();
int powder_toolbar_definition();
int single_crystal_toolbar_definition();
// Hands the whole tool bar to the main window.
int set_powder_toolbar();
int set_single_crystal_toolbar();
// The three status layouts: they set the field records and
// nb_status_in_status_bar; set_status_bar shows them.
int general_status_bar();
int new_status();
int clear_status();
// Shows the current field records in the main window's status bar.
void show_status_bar();
// Shows (4) or hides (8) the profile-fit button (611) of the powder tool bar.
void set_profile_fit_button(int state);
// The main window shows the powder tool bar (not the single-crystal one).
inline bool powder_toolbar_shown = true;

// ---- Availability of the commands ----
// The states of every menu item and tool-bar button for the data loaded.
int modification_menus();
// The states without data (after a Reset).
int redefinition_menus();
// Hides the three groups of powder tool-bar buttons and repaints the main
// window empty (the introduction picture).
void effacer_ecran();
// Toggles of the navigation buttons (2001-2012 and the separator after
// them), the reflexion buttons (2013, 2014) and the profile-file buttons
// (2015, 2016): a flag 1 hides them and becomes 0, else shows them and
// becomes 1.
int modif_powder_toolbar();
int modif_toolbar_hkl();
int modif_toolbar_prf();

// ---- The control hook ----
// Every menu and tool-bar command of the main window. Returns 1 when the
// plotter handled it (or reported it as not implemented), 0 for the kit's own
// commands (Exit), which the kit then carries out. The window and the two
// message words are accepted and not used.
int rw_control(int command, int window = 0, int wparam = 0, int lparam = 0);
// The command group a handled identifier belongs to (its branch), or an
// empty text for identifiers without a branch.
std::string_view command_branch(int command);
// The default branch's report: the box "Command not yet implemented" titled
// "default", and its two log lines when logging is on.
void report_not_implemented();

// ---- Log and quit ----
// Appends one line to the log file (opened for appending and closed again)
// and to the log window "Log file:", which the first line creates. A text
// beginning with ">" is preceded by an empty line; a blank text is one empty
// line. Callers write only when logging is on.
void write_log_file(std::string_view text);
// The close procedure of the main window: asks the quit question (main
// window only), offers to save point lists, writes tarquil.dir, removes the
// scratch files bragg.hkl and info.hkl, logs the end and saves the last plot.
// Returns 0 when the user stays; otherwise 1, after which the kit destroys the
// window and the event loop ends the program.
int shutdown_check(int window);
// tarquil.dir in the plotter's folder, written by replace-by-rename: the
// working directory, and the last data file opened with its format number
// (I4). Nothing is written while either folder is blank.
void write_working_directory_file();

}  // namespace tarquil::main_window
