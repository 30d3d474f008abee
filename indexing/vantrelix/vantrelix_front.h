// The windowed front end of the dichotomy indexer vantrelix: the module data
// shared by the main program, the progress window, the settings and the
// writers of the files made from the solutions (profile-matching control
// files, CRY files, the cell summary and EXPO input files).
#pragma once

#include <string>
#include <vector>

#include "indexing/common/irf_file.h"
#include "indexing/common/pcr_pm.h"
#include "indexing/vantrel/vt04_main.h"

namespace indexing::vantrelix {

// The standing answers kept in vantrelix.ini.
struct settings_record {
  float x_pos = 0.15f, y_pos = 0.05f, width = 0.7f, height = 0.45f;
  bool create_PCR_input_file = true;
  bool pcr_answered = false;  // the file held create_PCR_input_file
  std::string irf_file;
  // A resolution file the settings name that is not there: not used, but
  // kept for the settings file (and shown when a control file is made).
  std::string irf_file_missing;
  bool create_CRY_input_file = true;
  bool create_expo_input_file = false;
  std::string structure, cell_content, space_group;
};

// One solution line of the condensed results.
struct solution_line {
  double cell[6] = {};  // as the condensed line gives them
  std::string symmetry;
  float volume = 0, zero_shift = 0;
  int n = 0;  // the N of M(N), 0 when the line does not give it
};

struct front_data {
  int main_window = 0;
  settings_record settings;
  std::string setting_path;  // where the end box writes the settings
  std::string input_path, file_name, file_extension, working_directory;
  std::string base_path;  // the input path without its extension
  float wavelength = 1.540598f;
  std::vector<float> peak_positions, peak_backgrounds;  // as read
  // The unit of the positions (the input's ITYPE).
  indexing::pcr_module::pcr_record::unit peak_unit = indexing::pcr_module::pcr_record::unit::two_theta;
  bool peak_backgrounds_given = false;
  int instrument_code = -99;
  indexing::pcr_module::pcr_record pcr;
  indexing::irf_module::irf_record irf;
  bool uvw_accepted = false;
  bool expo_accepted = false;
};

inline front_data front;

// The text without its leading and trailing blanks.
std::string trimmed(const std::string& s);

// ---- Settings ----
// The settings file's path in the configuration folder ($TARQUIL, else
// $XDG_CONFIG_HOME/tessival); reads it, or sets the defaults when it is
// missing or cannot be read.
void get_setting_file_name();
void lecture_winvantrel_ini();
// Yes when the word after "=" begins with y or Y; otherwise answer is left.
void get_create_answer(const std::string& line, bool& answer);
// Removes every blank.
void chaine_sans_blanc(std::string& text);
// The records of the settings file as the end box writes them.
std::vector<std::string> setting_lines(const settings_record& s);
// Writes the settings file (replace by rename); 0 on success.
int click_on_bye();

// ---- The input ----
// Reads the input file: the input values and the peak lines, checked, into
// the search records, with the input part of the listing (the listing and
// the condensed results must be open). A refused value ends the run
// (crystlib::program_stop) after its message box.
void read_peak_list(const std::string& path, vt04_main::vantrel_input& in);

// ---- Ends of the run ----
// Message box naming the file (line 0: it could not be opened), then the
// run ends through the end box with status 1.
// A reason, when given, follows the text; the box bears the title given.
[[noreturn]] void reading_error(const std::string& file, int line, const std::string& reason = {},
                                const std::string& title = "VANTRELIX");
// A fatal input error: the text in the window and the listing, then the end
// box with status 1.
[[noreturn]] void input_error(const std::string& text);
// The end box: "Normal end of VANTREL" and the button "Kenavo !", which
// writes the settings; returns the exit status given.
int end_box(int status);

// ---- Instrument ----
// radiation 0 X-rays, 1 neutrons; choice 1.. by the preset, 3 or 5 the
// user's values, -1 an IRF file, 0 nothing chosen.
void dialog_box_diffractometer(int& radiation, int& choice);
// Sets front.pcr's user U, V, W and front.uvw_accepted.
void dialog_box_u_v_w();
// Chooses and reads an IRF file; true when it gave a resolution line.
bool select_irf_file();

// ---- Files from the solutions ----
// Reads the solution lines of the condensed results (base + ".ucp"); a file
// that cannot be opened or whose header does not read ends the run through
// reading_error. instrument_code receives the code of its fourth line.
std::vector<solution_line> read_condensed(const std::string& base, int* instrument_code = nullptr);
// base's directory, its file name cut at its first ".", "_", n and suffix.
std::string solution_file_name(const std::string& base, int n, const std::string& suffix);
void dialog_box_tessival_files();
// The background points of base + "_background.xy" (else the peaks' own
// levels); a file that does not read ends the run through reading_error,
// its box under the title of the program that reads it.
void get_background_points(const std::string& base, const std::string& title = "VANTRELIX");
void creation_fichiers_pcr(const std::string& base);
void creation_fichiers_cry(const std::string& base);
void create_fichier_cry(const std::string& name, int n, const std::string& symmetry, const std::string& laue);
// One line of the cell summary.
std::string summary_line(const solution_line& s);
void create_expo_input_file(const std::string& name, int choice);
void expo_info_box();

// ---- The program ----
// A whole run on the command-line arguments (without the program name);
// returns the exit status.
int run(const std::vector<std::string>& args);

}  // namespace indexing::vantrelix
