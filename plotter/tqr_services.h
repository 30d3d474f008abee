// The plotter's services that start other programs and open files in the
// user's text editor (from argument vectors, never through a shell), the
// command prompt, the user's-guide text windows, and two helpers of the
// plot: the reset of the plot window to the data and the collection of
// picked points into a selection curve.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarquil::services {

// The argument files of a command-line program: up to three texts.
using argument_area = std::array<std::string, 3>;

// Asks the argument files of a command-line program ("D" version text) of
// the program table; false when the user cancelled one of the choices. Empty
// (the default): the file dialogs of launch::get_dos_arguments.
inline std::function<bool(int index, argument_area& area)> get_dos_arguments;

// Starts the program of table index `index` at `path`, with `file` as its
// argument when not blank, without waiting, in data_directory. A
// command-line program ("D") first gets its argument files (cancel: nothing
// starts) as further arguments; a failure to start is a message box naming
// the program.
void execute(int index, std::string_view path, argument_area& area, std::string_view file = {});
// Opens the file in the editor of the settings (my_editor, num_edit).
void edition_fichier(std::string_view file);
// Opens a terminal in the plotter's current directory.
void open_dos_window();

// Shows the user's guide docs/tarquil.ins from the line that begins with
// `from` up to the line that begins with `to` (excluded) in the text window
// Tarquil_ins_window; nothing when the file or the line is missing.
void tarquil_ins_text(std::string_view from, std::string_view to);

// The plot window becomes the data's extrema with automatic graduations.
void init_grad();
// Adds point i of the pattern on screen to the selection curve in slot
// Npat + 1; n counts the points (also when nothing is loaded).
void create_selected_hkl_file(int i, int& n);

}  // namespace tarquil::services

// ---- The boxes shown while the engine runs ----
namespace tarquil::services {

// The run state of tessival.tmp: 0 none or waiting, 1 normal end, -1 a request.
int lecture_tessival_tmp();
// Whether the engine's process still runs; the launcher of the engine
// installs its own (the boxes also close when the process has ended).
inline std::function<bool()> engine_running = [] { return true; };
// Seconds between two reads of the run state (windows repaint meanwhile).
inline float run_poll_seconds = 0.2f;
// The owner windows of the two boxes (0: not shown).
inline int waiting_owner = 0, stop_owner = 0;

// "Press button to continue" until the run state is not 0 or the engine ended.
void waiting_box();
// Writes "WAITING COMMAND" to tessival.tmp, shows "Stop Tessival refinement ?"
// whose button asks the stop, and waits as waiting_box.
void stop_refinement_dialog_box();

}  // namespace tarquil::services
