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

// ---- Dialogs ----
void dialog_box_focus();
void dialog_box_shifts();
// One pattern (same_for_all clear) or every plotted pattern.
void dialog_box_offsets(int pattern);

// The file-information window: the name, format and features of each
// loaded file. create: open it when it is not open (else only a refresh of
// an open one).
void show_file_infos(bool create);

// The name of a numbered profile file of a series: the text of name up to
// and including its last "_", the number, then the text from its last ".".
std::string numbered_file_name(const std::string& name, int number);

}  // namespace tarquil::commands
