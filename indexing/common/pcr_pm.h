// The profile-matching control file that the indexers write for the
// refinement engine, one per solution: the solution's cell, the primitive
// symbol of its Laue class, the instrument (an IRF file, a preset
// diffractometer or the user's U, V, W), the background points and the
// excluded regions around the observed peaks.
#pragma once

#include <string>
#include <vector>

#include "indexing/common/irf_file.h"

namespace indexing::pcr_module {

struct pcr_record {
  // a, b, c (A), alpha, beta, gamma (deg), as the result file gives them: a
  // double keeps their digits (a float wrote 98.001 as 98.000999).
  double cell[6] = {0, 0, 0, 90, 90, 90};
  float Zero = 0;                          // the control file's zero: minus the solution's total correction
  std::string laue_symbol;                 // blank until a symmetry text matched
  int Job = 0;
  int Npr = 5;
  float Shape1 = 0;
  float lambda1 = 0, lambda2 = 0, ratio = 0;
  float Wdt = 0, Cthm = 0, AsyLim = 0, Asy3 = 0, Asy4 = 0;
  int Ilo = 0;
  float Thmin = 0, Step = 0, Thmax = 0, PSD = 0;
  float Scale = 0;
  float U = 0, V = 0, W = 0, X = 0, Y = 0;
  float user_U = 0, user_V = 0, user_W = 0;  // typed in the U, V, W dialog
  // Background points (position, background); set when points were found.
  std::vector<float> background_x, background_y;
  bool background = false;
  // Excluded regions: low and high end of each.
  float excluded_low[2] = {0, 0}, excluded_high[2] = {0, 0};
  // What the writer takes from the run: the peak positions as read, the
  // unit the input gave them in, the input's wavelength and the instrument
  // code of the peak list. The excluded regions, and background points taken
  // from the peak lines (background_from_peaks), are written in 2theta: a
  // position given as an angle is turned into 2theta as it is, one given as
  // d or 1/d**2 at the control file's wavelength.
  std::vector<float> peak_positions;
  enum class unit { two_theta, theta, sin2_theta, d, inverse_d2 };
  unit peak_unit = unit::two_theta;
  bool background_from_peaks = false;
  float wavelength = 1.540598f;
  int instrument_code = 0;
};

// Why an indexer's cell read back from its result files cannot go into
// the files made from it: lengths must lie between 0 and 1000 A (the
// F8.4 and F10.6 fields the indexers write them in), angles between 0 and
// 180 degrees; empty when the cell is usable.
std::string unusable_cell(const float cell[6]);
std::string unusable_cell(const double cell[6]);

// A cell-summary line whose first field, the count of lines in two
// columns, was written as "**" because the count has more digits: the count
// in full, taking the blanks it needs from the start of the next field
// (one blank always kept between them), so that every later field stays in
// its columns and a free-format read gives the count back. A line whose
// count fits is returned as it is.
std::string summary_with_count(const std::string& line, int count);

// The primitive Laue-class symbol of a crystal-system text ("Cubic",
// "Tetrag.", "Hexag.", "Orthorh.", "Monocl.", "Tricl."); any other text
// leaves the symbol as it was.
void laue_class(const std::string& symmetry, std::string& laue_symbol);

// The trial-and-error indexer's form: the crystal-system word of its
// condensed results ("CUBIC", "TETRAGONAL", ...) compared over the word's
// length gives the mixed-case symbol ("P m 3 m"); no match leaves it.
void laue_class_of_system(const std::string& crystal_system, std::string& laue_symbol);

// The 2theta (degrees) of a peak position given in the unit u, at the
// wavelength lambda for a d or a 1/d**2; NaN for a position that has no
// Bragg angle there.
float two_theta_of(float x, pcr_record::unit u, float lambda);

// The excluded regions from the peak positions: below the first peak and
// above the last, a tenth of the peak range away from them, kept inside
// 0.1 .. 179.9 degrees.
void excluded_regions(pcr_record& pcr);

// The instrument values by the resolution choice (-1 the IRF record, 1..3
// X-ray presets and the user's values, 1..5 neutron presets and the user's
// values), then the excluded regions. With preset_wavelength the neutron
// presets 1..4 replace the wavelength by their own.
void set_instrument(pcr_record& pcr, int radiation, int choice, const irf_module::irf_record& irf,
                    bool preset_wavelength = false);

// The records of the control file. program "vantrel" names the dichotomy
// indexer; any other name the trial-and-error indexer (its comment lines,
// a Zero line of F6.4 fields, its neutron presets' wavelengths).
std::vector<std::string> pcr_lines(const pcr_record& pcr, bool with_irf, const std::string& program);

// Sets the instrument values and writes the control file (replace by
// rename). Returns 0, or non-zero with the reason in *error when the file
// could not be written.
int fichier_pcr_pm(const std::string& name, int radiation, int choice, const std::string& program, pcr_record& pcr,
                   const irf_module::irf_record& irf, std::string* error = nullptr);

}  // namespace indexing::pcr_module
