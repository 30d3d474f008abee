// The root window's command table: one row per command number of the menu
// bar (menu 30001) and of the tool bars 30101 to 30104, with the menu it sits
// in, its text and its action. The menu bar is built from the same rows.
// Outside programs are started from an argument vector (program, then one
// element per argument) through the kit's process call: never a shell or a
// quoted command line, so a file name holding blanks or quotes reaches the
// program whole.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/forms.h"
#include "platform/kit/kit.h"

namespace tarquilgl::tqn_commands {

struct command_row {
  int number;
  // The menu path ("&File", "&Calculations/Peak detection", ...); empty for
  // a command that only a tool-bar button carries.
  const char* menu;
  const char* text;
  void (*action)();  // nullptr: the command has no action
};

// Every row, in the order of the menus.
std::span<const command_row> command_table();
// The row of a number, or nullptr.
const command_row* find_command(int number);
// Runs the action of the command; false when the number has no row or its
// row no action.
bool run_command(int number);

// The menu bar 30001 built from the table (the recent-file items read
// "1. <Empty>" ... until the recent list is shown; 40140 is greyed).
std::vector<platform::kit::menu_entry> main_menu();
// The About dialog 103.
std::vector<platform::kit::form> commands_dialogs();
inline constexpr int dlg_about = 103, ctl_about_name = 1230, ctl_about_version = 1231, ctl_about_icon = 1288;
inline constexpr int about_icon = 2001;

// ---- Starting programs ----
// A program text of the preferences split into words, double quotes
// grouping (the quotes are dropped).
std::vector<std::string> program_words(std::string_view text);
// The file of the engine's current control file with its extension replaced
// by ext; blank without a control file, without an extension, or when no
// such file exists.
std::string companion_file(std::string_view ext);
// The program words followed by the trimmed file as one argument (none when
// the file is blank).
std::vector<std::string> command_with_file(std::vector<std::string> program, std::string_view file);

// The Exit question; on Yes the recent list is saved, the root window
// closed and program_ended set.
void confirm_exit();
inline bool program_ended = false;

}  // namespace tarquilgl::tqn_commands
