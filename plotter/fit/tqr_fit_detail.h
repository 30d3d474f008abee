// Pieces the single-peak fit's sources share: the peak groups of the two
// layouts, the pattern on screen, texts and whole-file writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fnum.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"

namespace tarquil::fit {

using crystlib::nint;

// First parameter of peak k.
inline int cwl_peak(int k) { return 10 + cw_diffraction_pv::n_ba + 4 * (k - 1); }
inline int tof_peak(int k) { return 7 + tof_diffraction::n_ba + 6 * (k - 1); }

inline std::string trimmed(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The wavelengths of the constant-wavelength job: those its start gave (the
// fit input file, the parameter dialog or the peak search), else the plot's.
float job_lambda1();
float job_lambda2();

// What a fit started from the peak search held at its starting model's
// preset values, and the range it fitted: the lines its result window and
// listing show (none for the other fits).
std::vector<std::string> peak_search_fit_lines();

// The displayed pattern (the last loaded when none is marked) and its legend.
int displayed_pattern();
std::string displayed_legend();
// Writes the lines as the whole file (replace-by-rename); false after a
// message naming the file.
bool write_whole(const std::string& file, const std::vector<std::string>& lines);
// A line to the log when logging is on.
void fit_log(std::string_view text);
// The path of a plot file: name in data_directory.
std::string in_data_directory(std::string_view name);

}  // namespace tarquil::fit
