// Commands and services of the older plotter that are still to come: each
// is a placeholder that says "Command not yet implemented" and returns as
// cancelled. The command groups are the branches of the control hook.
#pragma once

#include <string>
#include <string_view>

namespace tarquil::pending {

// The branch or service the last placeholder was reached for, and its
// command identifier (0 for a service); tests read them.
inline std::string reached;
inline int reached_command = 0;

// ---- Branches of the control hook, one a command group ----
int points_command(int id);           // the Points selection menu
int calculation_command(int id);      // the Calculations menu
int rietveld_text_command(int id);    // the Rietveld plot options and Text menus
int external_command(int id);         // the External applications menu
int tools_help_command(int id);       // the Tools and Help menus

// ---- Services ----
// The offers to save the background points and the selected points.
void save_background_points();
void save_selected_points();
// The reader of the microstructure files (MIC, WHP, ASS, IPC).
void lecture_mic_file();
// The single-crystal scan browsing: the reflexion scan `step` away from the
// one shown (end_of_series set when there is none), the animated stepping
// ("rewind", "stop", "forward"), the reflexion chosen by its number, and the
// reflexion features of a cyclic refinement.
void plot_another_hkl(int step, int& end_of_series);
void hklrama(std::string_view mode);
void select_hkl_reflexion();
void plot_following_hkl(int step);
// The structure viewer started on a scene file the user chooses ("manu").
void launch_zv_studio(std::string_view mode);
// The viewer of a kind ("POSTSCRIPT", "HGL", "BITMAP") started on a file
// just written; recorded without a box (reached, launched_file).
void launch_appli(std::string_view kind, std::string_view file);
inline std::string launched_file;

}  // namespace tarquil::pending
