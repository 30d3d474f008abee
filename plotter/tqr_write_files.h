// The files the older plotter writes from its store: the peak list of the
// automatic search (.APS, or a bare .PRN table), the background points and
// the selected points picked with the mouse (.BGR, .PIC), a calculated
// pattern, an XY range of the active pattern and chosen columns of all
// patterns (.XY, .XYN), and a pattern resampled onto a regular grid in the
// engine's instrument-code-0 layout, and the scans of a set one file each
// with a buffer list.
//
// Every open, write and close is checked: a failure shows a message naming
// the file, claims no file and leaves the store and the pending flags as
// they were. Files that are replaced are written under a temporary name and
// renamed into place; the appending files (.APS, .PRN, .BGR, .PIC) get their
// new block after the old content, the whole file put in place at once, so
// a failure never leaves a cut file. Files named without a directory go to
// the folder of the data file they come from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plotter/tqr_def.h"

namespace tarquil::tqr_fout {

// Names of the last files, proposed again by the next save dialog.
inline std::string peak_file_name, background_file_name, pic_file_name, calc_file_name, multicolumn_file_name;
// The command hook sets prn_mode around the .PRN save; the peak search sets
// peaks_found. The mouse modes set the pending flags and the modes when they
// add their points as the last pattern slot.
inline bool prn_mode = false, peaks_found = false;
inline bool background_points_pending = false, background_mode = false;
inline bool selected_points_pending = false, selection_mode = false;
// The limits of the save dialogs (dialog_box_2theta_limits and _xy).
inline float& save_xmin = tarquil::tarquil_params::Theta_ini;
inline float& save_xmax = tarquil::tarquil_params::Theta_fin;
inline float& save_step = tarquil::tarquil_params::Theta_step;
// The title of the last calculated pattern.
inline std::string& calculation_title = tarquil::tarquil_params::sup_comment;

// The file of the last writer that ended with a file ("" after a failure or
// a cancel); the tests read it.
inline std::string last_written;

void save_peak_search_results();
void save_background_points();
void save_selected_points();
void save_as_sup_file(int p);
void save_as_xy_file();
void save_as_multi_file();
void save_as_instrm_0_file();
// One three-column file a pattern of a scan set (base_s<k>.dat) and the
// buffer file base_scans.buf that lists them, beside them.
void save_as_single_scans();

// ---- Starting models of the single-peak fits (.pik) ----
// P and F are the parameter and flag vectors, read from position 1 (P[0]
// unused). Constant wavelength: 2 Ka2/Ka1 ratio, 3 and 4 the asymmetry, 5-8
// U, V, W, Z, 9 eta0, 10 X, 11 and 12 the left and right background, then
// four a peak from 13 (position, intensity, FWHM shift, eta shift).
struct cwl_model {
  std::vector<float> P;
  std::vector<int> F;
  float range_start = 0, range_end = 0, lambda1 = 0, lambda2 = 0;
  int cycles = 0, control_1 = 1, control_2 = 0, npeak = 0;
};
// Time of flight: 1-6 the globals, 6 + i the background at bac_tof[i - 1],
// then six a peak from 7 + nbac.
struct tof_model {
  std::vector<float> P;
  std::vector<int> F;
  std::vector<float> bac_tof;
  float tof_init = 0, tof_fin = 0, percent = 0, d_to_tof = 0;
  int nbac = 0, npeak = 0, ncyc = 0, jobt = 0, weight = 0, corr = 0;
};
// The lines of old_zelfit_CWL.pik and old_zelfit_TOF.pik; empty when the
// vectors do not hold the parameters the counts name.
std::vector<std::string> zelfit_cwl_lines(const cwl_model& m);
std::vector<std::string> zelfit_tof_lines(const tof_model& m);
// Writes them beside the data file of the last pattern (replace-by-rename);
// false after a message when the model or the file fails.
bool save_as_zelfit_cwl_file(const cwl_model& m);
bool save_as_zelfit_tof_file(const tof_model& m);

// ---- Pieces the writers share, open for the tests ----
// The .PIC header line and the values after k of one selected point (y
// last), for abscissa space `space` (1 as read, 2 Q, 3 d, 4 sin(theta)/
// lambda, 5 1/d) and data kind `kind` (1 2theta, 2 time of flight, 3
// energy); lambda the wavelength, c the time-of-flight or energy constant.
// A point whose conversions have no value gives its abscissa and y alone.
std::string pic_header(int space, int kind, float lambda, float c);
std::vector<float> pic_values(int space, int kind, float lambda, float c, float x, float y);
// One .PIC data line: a blank, k in three columns, each value as a blank and
// a real of 12 columns with 5 decimals; trailing blanks removed.
std::string pic_line(int k, const std::vector<float>& values);
// Writes the lines as a whole new file (replace-by-rename) or after the
// existing content; false with the failure message shown and logged.
bool write_lines(const std::string& file, const std::vector<std::string>& lines, bool append);

}  // namespace tarquil::tqr_fout
