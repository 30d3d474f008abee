// The editor's main program: the command line, the main window (main dialog
// with the seven section buttons, menu, tool bar, five-part status bar), the
// enabling of the file-dependent commands, the message loop and its command
// dispatch, the engine run and the other programs started from the Tools
// menu.
#pragma once

#include <string>
#include <vector>

namespace scrivel::scrivel_initialize {

inline const std::string version = "Scrivel (version 2.00)";
inline const std::string mmaa = "Apr-2005";

// The control file named on the command line: its code (the name without a
// trailing ".pcr" of any case) keeps its folder, which becomes the current
// one and the last folder.
void line_arguments(const std::vector<std::string>& args);
void main_window();
void about();
// One command of the menu or the tool bar; false when it leaves the program.
bool menu_command(int id);
// Runs until the user leaves; the settings are written then.
void main_loop();
// The whole program.
int scrivel_main(const std::vector<std::string>& args);

// ---- Programs ----
// The words of a command line: blanks separate, double quotes group.
std::vector<std::string> split_command(const std::string& command);
// Starts a program; an error box naming it when it cannot be started or
// (when waited for) ends with a non-zero status.
enum class launch_result { not_started, failed, ended_well };
launch_result launch(const std::vector<std::string>& argv, bool wait, const std::string& dir = {});
void run_tessiv();

}  // namespace scrivel::scrivel_initialize
