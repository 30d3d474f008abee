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
int points_command(int id);           // 410, 411: adding and removing peaks with the mouse
int calculation_command(int id);      // the Calculations menu (ids no branch handles)
int rietveld_text_command(int id);    // 701, 802: the reflexion list windows

}  // namespace tarquil::pending
