// The viewer's resources: the main dialog, the modeless dialogs with their
// tab pages, the menu bar and the two tool bars, one row an item, numbers kept.
#pragma once

#include <vector>

#include "platform/winteracter/winteracter.h"

namespace vistrelle {

std::vector<winteracter::kit::form> resources();
std::vector<winteracter::kit::menu_entry> menu_bar();
// Tool bar 30102 (file) and 30101 (view), left to right, separators as id 0.
std::vector<winteracter::kit::toolbar_button> file_tool_bar();
std::vector<winteracter::kit::toolbar_button> view_tool_bar();

}  // namespace vistrelle
