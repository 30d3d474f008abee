// The input files of the four indexing programs written from the plotter's
// peaks: the dichotomy indexer (".vti04"), ITO (".ito"), the trial-and-error
// indexer (".inp") and McMaille ("_mcmy.dat"), each behind its dialog.
//
// The peaks come from the automatic peak-search list while peak_search is
// set (position, intensity, background), otherwise from the points selected
// with the mouse (slot Npat + 1, X values). The files are named after the
// active data file and written through the replace-by-rename writer in
// data_directory; a file that cannot be written is reported and the command
// ends without its closing questions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os.h"

namespace tarquil::index_inputs {

// The active peak source: positions, and with `three` also intensities and
// backgrounds. Its count is the smaller of the store's count and the list's
// length.
struct peak_source {
  std::vector<float> position, intensity, background;
  bool three = false;
  int count() const { return static_cast<int>(position.size()); }
};
peak_source current_peaks();

// The values of the dichotomy dialog, remembered while the program runs.
struct vantrel_dialog_state {
  int N = 0, ITYPE = 0;
  int JC = 0, JT = 0, JH = 0, JO = 0, JM = 0, JTR = 0;
  float AMAX = 25.0f, BMAX = 25.0f, CMAX = 25.0f;
  float VOLMIN = 0.0f, VOLMAX = 2500.0f;
  float BEMIN = 90.0f, BEMAX = 125.0f;
  float WAVE = 0.0f, POIMOL = 0.0f, DENS = 0.0f, DELDEN = 0.0f;
  float EPS = 0.0f, FOM = 10.0f;
  int N_IMP = 0, ZERO_search = 0, ZERO_refinement = 0;
};
inline vantrel_dialog_state vantrel_state;
inline bool vantrel_state_set = false;  // the defaults are set at the first opening
// The remembered values of the other dialogs.
inline float ito_zero_shift = 0.0f, mcmaille_zero_shift = 0.0f;
inline int morlin_spacing_type = 0;

// The texts of the files (no file is touched). `data_name` is the data file's
// name without its folder, `instrm` its engine format code.
std::vector<std::string> vantrel_lines(const vantrel_dialog_state& s, std::string_view title,
                                       std::string_view data_name, int instrm, const platform::os::date_time& now,
                                       const peak_source& peaks);
std::vector<std::string> ito_lines(std::string_view title, float wavelength, float zero_shift,
                                   const peak_source& peaks);
struct morlin_values {
  int spacing_type = 0;
  float volume = 1500.0f, beta = 125.0f, edge = 20.0f, wavelength = 0.0f, merit = 10.0f;
};
std::vector<std::string> mcmaille_lines(std::string_view title, float wavelength, float zero_shift,
                                        const peak_source& peaks);

// Menu 4091: the dichotomy indexer's input dialog, file, editor and run.
void dialog_box_vantrel04();
// Menu 4093: ITO's input dialog and file.
void dialog_box_ito();
// Menu 4092: the trial-and-error indexer's dialog, file, editor and run.
void dialog_box_morlin();
// Menu 4094: McMaille's input dialog and file.
void dialog_box_mcmaille();

}  // namespace tarquil::index_inputs
