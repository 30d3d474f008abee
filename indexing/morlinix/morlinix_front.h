// The windowed front end of the trial-and-error indexer morlinix: the names
// of the run's files, the two scrolling windows, the solution read back from
// the condensed results, and the files made from it (CRY file, dated cell
// summary, profile-matching control file). The settings, the instrument
// dialogs and the resolution-file record are the shared front end's
// (indexing/vantrelix), kept in its module data.
#pragma once

#include <string>
#include <vector>

namespace indexing::morlinix {

struct morlinix_data {
  int main_window_handle = 0;
  int info_window_handle = 0;
  std::string input_file_name, working_directory, base_name, base_path;
  std::string listing_file_name, condensed_file_name, pcr_file_name, cry_file_name, expo_file_name;
  bool name_from_command_line = false;
  int result_flag = 0;
  double solution_cell[6] = {0, 0, 0, 90, 90, 90};  // as the condensed file gives them
  std::string crystal_system, laue_symbol;
  std::string condensed_refusal;  // the refusal of the condensed file shown last
};

inline morlinix_data win;

// ---- Settings (morlinix.ini in the configuration folder) ----
void get_setting_file_name();
// The settings file's lines as the final box writes them.
std::vector<std::string> setting_lines();
// Writes morlinix.ini (replace by rename); 0 on success.
int click_on_bye();

// ---- Result files ----
// The cell and crystal system of the first solution of the condensed file.
void lecture_fichier_cnd();
void creation_fichier_cry();
// One summary line per solution of the listing, into the dated cell summary.
void lecture_fichier_out();
// The summary's name: the listing's name cut at the first "." of its file
// part, followed by "_morlin_cell.sum".
std::string summary_file_name(const std::string& listing);
void dialog_box_tessival_file();
void get_background_points();
void creation_fichier_pcr();

// ---- End of the run ----
// The result files (a normal end) then the final box; returns the status.
int stop_box(bool normal_end, int status);

// A whole run on the command tail (the arguments joined by blanks); returns
// the exit status: 0 after a normal end, 1 after a read error.
int run(const std::string& command_tail);

}  // namespace indexing::morlinix
