// The older plotter's File, Plot and tool-bar commands: the branches of the
// control hook that open and save files, print and export, reset, and lay
// out the plot (focus, shifts, offsets, frame width, stacking, navigation);
// and the plot window, shift and offset dialogs they open.
#pragma once

#include <string>

namespace tarquil::commands {

// ---- Branches of the control hook (each returns 1: handled) ----
int file_open_command(int id);   // 101-103, 1041-1044, 105-111
int file_save_command(int id);   // 112, 1131-1134, 1141, 1142, 115-118, 1191-1193
int plot_command(int id);        // 201, 203, 204, 207-209, 214, 2053, 2055
int toolbar_command(int id);     // 2001-2017, 2020, 2031-2033
int calculation_command(int id);  // 608, 611-614 (the others: calc::calculation_command)
int points_command(int id);      // 402, 403, 405-408, 4091-4095, 410-412
int external_command(int id);    // 91-99, 910-922, 931-939, 9310-9313, 9901-9912
int rietveld_text_command(int id);  // 701-705, 800-803, 806, 8071-8076, 8081-8087

// The format profile files are read with by the reload 703, and the font of
// the last font dialog of the Text menu (0 when cancelled).
inline int prf_format = 101;
inline int selected_font = 0;
int tools_help_command(int id);  // 1001-1004, 1101-1125, 1127-1129, 1281-1285

// ---- Points services ----
// The copy of background.xy made for an indexer's input: the data file's
// name before its last "." and "_background.xy" ("" without a ".").
std::string background_copy_name(const std::string& data_name);
// The log line and checks before indexer input 4091 to 4094 (messages when
// there are no or too few peaks, or McMaille outside 2theta); for 4091 and
// 4092 the copy of background.xy. False when refused.
bool indexer_input_ready(int id);

// ---- Help services ----
// The log line of user program k (1 to 12) and of user file kind k (1 to 4).
std::string user_program_log_line(int k);
std::string user_file_log_line(int k);
// The text window of the settings file.
inline int tarquil_set_window = 0;
// The About box and its text.
std::string about_text();

// ---- Dialogs ----
void dialog_box_focus();
void dialog_box_shifts();
// One pattern (same_for_all clear) or every plotted pattern.
void dialog_box_offsets(int pattern);

// The name of a numbered profile file of a series: the text of name up to
// and including its last "_", the number, then the text from its last ".".
std::string numbered_file_name(const std::string& name, int number);

}  // namespace tarquil::commands
