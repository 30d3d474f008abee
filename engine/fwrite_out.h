// Module write_out_mod: the first listing of a run (".out" on unit 7, with
// lines also in the summary, unit 8). It echoes the job and the conditions of
// every pattern, opens the symmetry and refinement-summary files, reads the
// numerical profile, the intensity corrections and the observed data, lists
// the global parameters of every pattern, computes the initial background and
// then hands over to the phase sections. Module variances: the user
// corrections of the variances of a pattern (weighting scheme Iwg = 3).
//
// Every fatal condition stops the run through stop_cond; a faulty refinement
// code found by the first decoding leaves iErr_fmt set for the caller.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/fscat.h"
#include "engine/read_intens.h"
#include "engine/zv_irf.h"

namespace engine::write_out_mod {

// Per pattern: the background of the pattern is read from its ".bac" file
// (Nba 1, -2 and, by the background kind rule, -3 never reaches it).
inline crystlib::farray<bool, 1> bkg_from_file(tessival_params::NPATT);
// Per pattern: the index 1..5 of the characteristic X-ray wavelength nearest
// above the first wavelength (Cr, Fe, Cu, Mo, Ag), 0 for neutron patterns.
inline crystlib::farray<int, 1> tube_index(tessival_params::NPATT);
// Work length of the Fourier filtering of the background (Nba = -2) of the
// last pattern checked.
inline int fourier_length = 0;
// The numerical profile has been read in this call of write_out.
inline bool shp_read = false;

// Services of the observed-data subsystem that the first listing calls: the
// routines of their modules. Tests may put their own routines here;
// look_for_missing stands in for a lookup that stops the run naming it.
namespace services {
using pattern_routine = void (*)(int p);
using species_routine = void (*)(int k, int p);
void look_for_missing(int k, int p);
// Reads the observed pattern p from its data file by its instrument code.
inline pattern_routine readint = read_intens::readint;
// Writes the instrumental-resolution information of pattern p to the listing.
inline pattern_routine write_irf_info = instrumental_resolution::write_irf_info;
// Fetches the tabulated scattering data of user species k of pattern p.
inline species_routine look_for = look_scatt::look_for;
}  // namespace services

// The kind of background of pattern p and the name of profile function npr,
// as the first listing describes them (without its " => " mark).
std::string background_description(int p);
std::string profile_function_name(int npr);

// The whole first listing of the run.
void write_out();

// Sections, in the order write_out calls them.
// Data files, title and conditions of each pattern; reads the numerical
// profile and the intensity corrections.
void write_pattern_conditions();
// The numerical profile of profile 8 (the run's ".shp", else "global.shp").
void read_numerical_profile();
// The intensity-correction file of pattern p (".cor"): a table of points
// (Cor 1) or the kind, form and terms of a function (Cor 2).
void read_intensity_corrections(int p);
// Background points, excluded regions, user scattering data, resolution and
// the number of refined parameters.
void write_background_scattering();
// Global parameters of pattern p and its points (read or generated).
void write_pattern_globals(int p);
// Additional background profiles of every pattern, then the initial
// background BK of every point of every pattern.
void initial_background();
// tube_index of every pattern.
void set_tube_index();
// The phase blocks, reflection lists, settings, varied parameters and closing
// checks (engine/fwrite_out_phases.cpp). Returns false when the listing ends
// early (a faulty code, or a calculated pattern after the settings), so that
// the tables stay loaded and the calculation modes are not set.
bool write_out_phases();

// ---------------------------------------------------------------- phase sections (begin)
// Output units of the phase sections: the listing, the summary and the
// symmetry file (written only when the control file's Sym is 1).
inline constexpr int lun_out = 7, lun_sum = 8, lun_sym = 3;
// Loop counters printed by the listings.
inline int IPH = 0, IPAT = 0;

// The parts of one phase block, in the order write_out_phases runs them.
void write_phase_header(int n);         // banner, model texts, counts, symmetry
void write_phase_atoms(int n);          // atom tables, site symmetry, cell content
void write_phase_patterns(int n);       // scale, cell, profile and size models per pattern
void write_phase_kvectors(int n);       // propagation vectors and constraints
void write_phase_reflections(int n);    // reflection lists per pattern

// Symmetry information of phase ph on the unit: the group or the operators
// read from the control file, and the magnetic operators where given.
void write_symm_info(int ph, int lun);

// Lists rows first..last of pattern p's reflection list for phase n with the
// page header before every row whose index r has (r-1) mod 60 = 0.
void write_reflection_list(int n, int p, int first, int last);

// Closing sections: code renumbering, limits, search settings, the varied
// parameters (returns false on an early return) and the closing checks.
bool write_varied_parameters();
void closing_checks();
// ---------------------------------------------------------------- phase sections (end)

// Divides the observed profile of pattern p by its correction function of
// kind 2 from the intensity-correction file, with the variances.
void corr_prof(int p);

// Comment blocks of the size, strain and shift models, the rigid-body
// constraints and the conical magnetic model of a phase.
void comsize(int m);
void comstra(int m);
void comshif(int m);
void comments4(int ph);
void comments5(int ph);

// Codewords of the profile parameters of phase ph for every pattern it
// contributes to (or of its scale and extinction parameters for integrated
// data), then the codes of its strain, size and further parameters.
void print_codesprof(int ph);

// Calculation modes of the patterns for the refinement cycles (CALC_MODE),
// reported in the listing.
void set_calc_mode();
// Names of the calculation modes 0..18 (15 characters each).
std::string calc_mode_name(int mode);

// Writing helpers shared by the source files of the listing.
namespace detail {
// One formatted write to the listing, to the summary, or to both (listing
// first).
void lst(std::string_view fmt, crystlib::fortran_format::out_list items);
void sum(std::string_view fmt, crystlib::fortran_format::out_list items);
void both(std::string_view fmt, crystlib::fortran_format::out_list items);
// One text line to the listing, or to both.
void line(std::string_view text);
void line_both(std::string_view text);
// Stops the run with the text.
[[noreturn]] void stop(std::string_view text);
// Stops the run with the message of a failed openfile, when there is one.
void stop_on_file_error();
// The title as the listing shows it: without "COMM" at its start.
std::string title_text();
}  // namespace detail

}  // namespace engine::write_out_mod

namespace engine::variances {

// Modifies the variances VAR(1..n, p) from the variance-correction file of
// pattern p (data-file name + ".wgt", else "corr_var.wgt"), reports it in the
// listing and writes the two diagnostic files of the correction.
void corr_variances(int p, int n);

}  // namespace engine::variances
