// The editor's state for the whole run: the system tag and separator, the
// settings (text editor, engine program, HTML viewer, last folder, user
// tools), the manual's folder, and the settings file's reader and writer.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace scrivel::scrivel_par_win {

struct user_tool {
  int id = 0;            // menu command number (0: unused)
  std::string label;     // at most 20 characters
  std::string command;   // the tool's command line
};

inline constexpr int max_tools = 10;
inline constexpr std::size_t tool_label_length = 20;

inline std::string var_system;   // "UNIX" here
inline std::string var_sep;      // the directory separator
inline std::string var_tessiv;   // $TESSIVAL, empty when unset
inline std::string var_editor;   // external text editor; empty: the built-in window
inline std::string var_runzv;    // the engine program
inline std::string var_browser;  // HTML viewer
inline std::string var_lastdir;  // last working folder
inline std::string var_manual;   // folder of the HTML manual, ending with a separator
inline int num_prog = 0;
inline std::array<user_tool, max_tools> user_tools;

// The settings file, in the configuration folder.
inline constexpr const char* settings_file = "scrivel.set";

// Settings from the lines of a settings file (no file: exists false).
void parse_settings(const std::vector<std::string>& lines, bool exists);
// The lines save_settings writes for the current settings.
std::vector<std::string> settings_lines();

// Reads the settings file once at start and fixes the system tag, the
// separator and the manual's folder.
void load_settings();
// Writes the settings at exit, the current folder as the last one; 0 on
// success (the old file stays when writing fails).
int save_settings();

}  // namespace scrivel::scrivel_par_win
