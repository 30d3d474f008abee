// Module tqn_io_files: the plotter's own files. The settings file
// (settings_file_name, 54 lines under fixed formats) keeps the preferences
// record; it is written to a temporary beside it and renamed into place, so
// a failed save leaves the old file as it was.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

// The recent-files list: five full paths ("-" an empty entry) kept in
// recent_files and saved as recent_list_name in the configuration directory.
std::string menulistfile_path();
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

}  // namespace tarquilgl::tqn_io_files
