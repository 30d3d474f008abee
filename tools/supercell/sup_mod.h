// Module window_module of the supercell search: the handle of the program's
// scrolling window, the screen-line routine every message goes through, and
// the split of a path into its folder and file name.
#pragma once

#include <string>
#include <string_view>

namespace supercell::window_module {

// Handle of the main (scrolling text) window; 0 before it exists.
inline int main_handle = 0;

// Appends one line to the main window: the text without its trailing blanks,
// cut to 132 characters; an all-blank text gives an empty line.
void mess(std::string_view text);

// directory: path up to and including its last separator ("\" or "/"),
// empty when there is none; name: the rest of the path without trailing
// blanks.
void get_name_directory(std::string_view path, std::string& name, std::string& directory);

}  // namespace supercell::window_module
