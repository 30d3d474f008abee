// Module tqn_io_files: the plotter's own files. The settings file
// (settings_file_name, 54 lines under fixed formats) keeps the preferences
// record; it is written to a temporary beside it and renamed into place, so
// a failed save leaves the old file as it was.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"

namespace tarquilgl::tqn_io_files {

// The 54 lines of the settings file for the preferences record as it stands.
std::vector<std::string> settings_lines();

// Writes the settings file: mode "local" in the current directory (re-read
// into current_dir), any other mode in suite_dir, or in the configuration
// directory when suite_dir is blank. flag 1 at entry, 0 after a complete
// write; on failure the message "Unable to write setting file".
void save_pref_file(int& flag, std::string& message, std::string_view mode);
// The file save_pref_file writes for the mode.
std::string pref_file_path(std::string_view mode);

// Reads the settings file at path into the preferences record, in the order
// it was written; flag 0 after a complete read. On an error the message names
// the group of lines that failed and the values read so far stay stored.
void open_pref_file(std::string_view path, int& flag, std::string& message);

// Reads up to five lines into recent_files; a missing file changes nothing.
void load_menulistfile();
// Writes the five entries (replace by rename); a failure is not reported.
void save_menulistfile();
// Puts a path at the head of the list: a new path pushes the others down
// (the fifth is dropped); a path already at place k > 1 trades places with
// the first. Paths are kept whole.
void menulistfileadd(std::string_view path);
// Writes the five entries into the File menu (commands 40038, 40067 to 40070).
void menulistfileupdate();

// Loads one profile file into a new slot of the store (read, x-space check);
// when a profile-file profile is already shown, asks whether the new one
// replaces it. Every failure is shown and leaves the slot count as it was.
void open_prf_file(std::string_view name);

// ---- Pattern, raw-data and buffer files ----

// After open_data_file and open_buf_file: the store was empty before the
// call and holds more than one profile after it (profiles of one kind, as the
// normalisation tool requires).
inline bool uniform_profiles = false;

inline constexpr int dlg_data_format = 104;
inline constexpr int ctl_first_format = 1002;  // buttons 1002 to 1013
// The mode keywords of the twelve format buttons, in button order.
std::string_view format_keyword(int k);
// Dialog 104 "Format of the data file".
std::vector<platform::kit::form> io_dialogs();

// Loads pattern files in one format (dialog 104) into new slots: a blank name
// asks for the files (loaded from the last selected to the first), otherwise
// it is the full path of one file. Each file is checked (reader, range,
// points, increasing x, x space) and a refused one gives its slot back; a
// loaded one enters the recent-files list. Stops at the store's limit.
void open_data_file(std::string_view name);
// Loads one raw-data scan, one profile per detector; a detector refused by
// the x-space check gives every profile of the file back.
void open_rawdata_file(std::string_view name);
// Writes the full paths of the pattern-file profiles ("DATA"), one a line,
// after the file dialog and the overwrite question; the file is replaced by
// rename, so a failed write leaves the old list.
void save_buf_file();
// Loads the pattern files a buffer file lists (up to its first blank line),
// in one format; a line holding only a name is read from the buffer's folder.
void open_buf_file(std::string_view name);
// Opens a file by its extension: .buf/.BUF, .dat/.DAT, .prf/.PRF.
void menuitemfileopen(std::string_view path);

// The File-menu commands of these loaders and of the recent files: runs the
// command and returns true, or returns false for any other command. The
// caller redraws.
bool file_menu_command(int command);

}  // namespace tarquilgl::tqn_io_files
