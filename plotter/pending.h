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
int file_open_command(int id);        // opening pattern, profile and plot files
int file_save_command(int id);        // saving, reset, settings, printing, export
int plot_command(int id);             // the Plot menu
int toolbar_command(int id);          // tool-bar-only buttons
int points_command(int id);           // the Points selection menu
int calculation_command(int id);      // the Calculations menu
int rietveld_text_command(int id);    // the Rietveld plot options and Text menus
int external_command(int id);         // the External applications menu
int tools_help_command(int id);       // the Tools and Help menus

// ---- Services ----
// The offers to save the background points and the selected points.
void save_background_points();
void save_selected_points();
// Saves the plot as a plot file; mode "last": last.tgf in the plotter's folder.
void save_as_tgf(std::string_view mode);

}  // namespace tarquil::pending
