// Module tqn_format_files: the engine's profile files (".prf") read into a
// pair of records of the profile store: observed and calculated profile in
// the typebas record, phases, reflections, propagation vectors and excluded
// regions in the typeadd record. Counts read from a file index fixed tables
// (16 phases, 10 excluded regions) and are checked against them and against
// the lines the file still holds before anything is allocated.
#pragma once

#include <string>
#include <string_view>

#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_format_files {

using tqn_param_global::typeadd;
using tqn_param_global::typebas;

inline constexpr int max_prf_phases = 16;

// Blank-separated words of a line minus one (0 for a blank line).
int number_columns(std::string_view line);

// The amount to subtract from x: zero, or zero + cos_term cos(theta) +
// sin_term sin(theta) with theta = x pi/360, summed in double precision.
float ancla_angular(float x, float zero, float cos_term, float sin_term, bool zero_only = false);

// The reflection code of phase code c and indices h, k, l, and the
// 60-character label of a reflection (vk the vector when v is not 0).
int refl_code(int c, int h, int k, int l);
std::string refl_label(int h, int k, int l, int phase, int v, const float* vk);

// Reads the profile file into the pair: ierr 0 when read completely, else 1
// with msg the reason (the records then hold what was read so far).
void read_format_prf(std::string_view filename, typebas& bas, typeadd& add, int& ierr, std::string& msg);

// The wavelength of the last raw-data file whose line 2 held "lambda :"; a
// file without it keeps this value.
inline float rawdata_lambda = 0.0f;

// Loads the raw-data scan of a bank of 20 or 50 detectors: twelve header
// lines (line 2 the wavelength, line 5 the detector shifts), then per point
// the bank's 2theta, one count per detector and a temperature. Each detector
// becomes a profile in slots NumProfiles + 1 to NumProfiles + ndet, and
// NumProfiles is raised by ndet. ierr stays true (with msg the reason and the
// store unchanged) unless the whole file was loaded; a file whose detectors
// would pass the store's last slot is refused whole.
void read_format_rawdata_instr(std::string_view filename, int& ndet, int& num_profiles, bool& ierr, std::string& msg);

}  // namespace tarquilgl::tqn_format_files
