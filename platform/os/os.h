// Operating-system services of the windowed programs: files by name, folders,
// the environment, starting programs, settings and time, on plain C++ and
// POSIX. Names given by a user or a control file may come from Windows: both
// separators are accepted and a drive letter is dropped with a warning.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// A file name as given, turned into a path this system opens: trailing
// blanks removed, backslashes made slashes, a leading drive letter ("C:")
// dropped. When a drive letter was dropped and warning is given, it receives
// a line saying so.
std::string native_path(std::string_view name, std::string* warning = nullptr);

// Wildcard match of a file name against a pattern of "*" (any run of
// characters) and "?" (one character); with ignore_case, letters match
// whatever their case.
bool wildcard_match(std::string_view pattern, std::string_view name, bool ignore_case = false);

bool file_exists(std::string_view name);  // a regular file of that name exists
bool directory_exists(std::string_view name);

// Copies a file. Without overwrite an existing destination is left alone and
// the call fails. Returns true on success; *error (optional) says why not.
bool copy_file(std::string_view from, std::string_view to, bool overwrite = true, std::string* error = nullptr);
bool rename_file(std::string_view from, std::string_view to, std::string* error = nullptr);

// Deletes the regular files that the pattern names. Wildcards are allowed in
// the last component only: the files matching it inside that one folder are
// deleted, never anything below it or outside it, never a folder. Returns
// the number deleted; the names that matched but could not be deleted go to
// *failed (optional).
int delete_file(std::string_view pattern, std::vector<std::string>* failed = nullptr);

// Names (without folder) of the regular files of one folder that match the
// pattern's last component, sorted; a pattern without folder lists the
// current directory.
std::vector<std::string> list_directory(std::string_view pattern);

// Times of a file in seconds since 1970: creation (the file system's birth
// time where it keeps one, else the last status change), last access and
// last write. False when the file does not exist.
struct file_times {
  std::int64_t creation = 0, last_access = 0, last_write = 0;
};
bool get_file_times(std::string_view name, file_times& times);

// The name of an existing file whose extension matches ext whatever its case
// (stem.PRF, stem.prf, stem.Prf): the exact spelling first, then the first
// match in the folder in sorted order. Empty when none exists.
std::string find_with_extension(std::string_view stem, std::string_view ext);

std::string current_directory();
bool set_current_directory(std::string_view dir);

// The value of an environment variable, empty when unset.
std::string get_env(std::string_view name);

// ---- Programs ----
struct spawn_result {
  bool started = false;   // the program was started
  int exit_status = -1;   // its exit status when waited for (128 + signal when killed)
  std::string error;      // why it could not be started
};

// Starts a program from an argument vector (args excluding the program
// itself) in the given working directory (empty: the current one), never
// through a shell. A program name without "/" is looked for beside the
// running program first, then on PATH. With wait, returns its exit status;
// while waiting, idle (optional) is called about every 20 ms so that windows
// keep repainting.
spawn_result spawn(std::string_view program, const std::vector<std::string>& args, std::string_view workdir = {},
                   bool wait = false, const std::function<void()>& idle = {});
// As spawn, with the program's standard input empty (/dev/null): the
// questions of a console program meet the end of its input at once.
spawn_result spawn_empty_input(std::string_view program, const std::vector<std::string>& args,
                               std::string_view workdir = {}, bool wait = false,
                               const std::function<void()>& idle = {});

// A file's name as a word of a program's argument vector: a name that
// begins with '-' is given as "./-name" (the same file in the program's
// working directory), so that the program does not take it for an option
// (the engine refused the job "-sic" as an unknown option). Other names,
// and names with a folder, are given as they are.
std::string file_argument(std::string_view name);

// The program words that a program name given by the suite stands for: a
// trailing ".exe" is dropped; Notepad, WordPad and Write are the user's text
// editor (the words of $VISUAL or $EDITOR, else xdg-open); Explorer, the web
// browser and the help viewers are xdg-open; any other name stands for itself.
// spawn applies it.
std::vector<std::string> map_program(std::string_view program);
// The words of the user's text editor: $VISUAL, else $EDITOR, else xdg-open.
std::vector<std::string> editor_words();

// Where a program of that name would be started from ("" when not found):
// beside the running program first, then the folders of PATH.
std::string find_program(std::string_view name);

// The argument vector that starts a console program of the suite in a
// terminal window of its own: the user's terminal emulator ($TERMINAL, else
// x-terminal-emulator, else the first of the usual emulators on PATH) with
// its option for the command that follows, then the program as find_program
// finds it and its arguments. Empty, with the reason in *error, when the
// program or a terminal emulator is not found.
std::vector<std::string> terminal_command(std::string_view program, const std::vector<std::string>& args,
                                          std::string* error = nullptr);

// The programs outside this suite that its menus name: gmodarix (the
// windowed representation analysis), mapelle (the windowed Fourier maps)
// and fglisk (bond distances), with or without ".exe". For one of them, the
// suite's console program that does its job ("modarix", "fourier"), or ""
// when none does; nullopt for any other name.
std::optional<std::string> stand_in_for(std::string_view program);
// The text a menu item shows when it names a program outside this suite
// that is not installed: what it is not, and where its path is set.
std::string outside_program_message(std::string_view program, std::string_view where_set);

// ---- Run-time data ----
// The folder of the data the programs read at run time (docs/ with the help
// documents and pictures, ...): <prefix>/share/tessival beside an installed
// program's <prefix>/bin (the build lays out the same beside its bin/), else
// for a program of the build tree (a test program) the source tree the build
// came from; an installed program never reads the build's trees. Without a
// final separator.
std::string data_directory();
// A file or folder of that data by its name relative to the data folder
// ("docs/tarquil.ins"); empty when it does not exist.
std::string data_path(std::string_view relative);

// The user's text editor program: the first word of editor_words().
std::string text_editor();
// Opens a document, help file or web page with the desktop's viewer
// (xdg-open), without waiting.
spawn_result open_document(std::string_view file_or_url);

// ---- Settings ----
// The configuration folder, one rule for every program of the suite: the
// folder named by the program's own variable, else $TESSIVAL, else
// $TARQUIL, else $XDG_CONFIG_HOME/tessival, else ~/.config/tessival (a
// Windows-style value taken as native_path gives it). Created when missing,
// without a final separator.
std::string config_directory(std::string_view variable);
// The same with $TESSIVAL as the program's variable.
std::string config_directory();
// A settings file in that folder, read as lines; empty when it does not exist.
std::vector<std::string> read_settings(std::string_view file);
// Written through the library's replace-by-rename writer; 0 on success.
int write_settings(std::string_view file, const std::vector<std::string>& lines);

// ---- Time ----
struct date_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
};
date_time local_date_time();
// A monotonic tick count in hundredths of a second.
std::int64_t timer_hundredths();
// Processor time used by the process, in seconds.
double processor_time();
// Tests fix the clock: a date and time that local_date_time returns, and a
// tick count for timer_hundredths (nullopt: the real clocks again).
void set_test_clock(std::optional<date_time> now, std::optional<std::int64_t> ticks = std::nullopt);

// ---- Temporary files ----
// Creates a new empty file of a unique name (prefix, random part, suffix) in
// the system's temporary folder ($TMPDIR, else /tmp) and returns its path;
// empty, with the reason in error, when none can be made.
std::string unique_temp_file(std::string_view prefix, std::string_view suffix, std::string* error = nullptr);

}  // namespace platform::os
