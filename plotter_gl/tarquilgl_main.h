// The main program of tarquilgl: the start-up and the one event loop.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/forms.h"

namespace tarquilgl::tarquilgl_main {

// The status bar's width values: the first part three times as wide as each
// of the three middle parts, the last (-1) takes the rest.
inline constexpr int status_widths[5] = {4500, 1500, 1500, 1500, -1};

// Every dialog of the program's modules, for the kit's resource table.
std::vector<platform::kit::form> all_dialogs();
// Start-up steps 1 to 13: the kit's resources, the configuration, the root
// window with its menu, tool bar and status bar, the recent files, the
// suite environment, the preferences and the settings file, the empty
// store and the display mode "none" with the start screen.
void start_up();
// Waits for one event, records it and hands it to its window's handler.
void next_event();
// start_up, then event_loop; the program's exit status.
int tarquilgl_main(const std::vector<std::string>& arguments);

}  // namespace tarquilgl::tarquilgl_main
