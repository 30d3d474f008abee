// Profile files of refinements in the older plotter: the frame that loads one
// profile file (formats 100 to 105) into the first slots of the store, the
// engine's profile file in its layouts, the listing of the folder's profile
// files for browsing, and the follow-up of a profile file the engine rewrites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plotter/tqr_def.h"

namespace tarquil::tqr_file {

// ---- Profile-file state ----
inline bool rietveld_mode = false;  // a profile file is loaded
inline bool zlf_extension = false;
inline bool sc_f2calc_only = false, sc_flipping = false, sc_sort = false;
inline bool reload_prf = false;     // the main window's reload re-reads the profile file
inline int prf_browse_position = 0, prf_browse_count = 0;
inline bool wavelength_set = false, tof_constants_set = false;
// Header constants of the last engine profile file: abscissa zero and the two
// time-of-flight constants. They are the store's GLB1, GLB8, GLB9, with
// which the plot calculations correct the abscissae.
inline float& prf_glb1 = tarquil_params::GLB1;
inline float& prf_glb8 = tarquil_params::GLB8;
inline float& prf_glb9 = tarquil_params::GLB9;
// Abscissa range of the plot: the zoom window, between whose limits the
// difference curve and the reflection marks are placed.
inline float& plot_xmin = tarquil_params::zoom_Xmin;
inline float& plot_xmax = tarquil_params::zoom_Xmax;
// Profile files of the working directory and the one on screen (0: not in the list).
inline std::vector<std::string> prf_file_list;
inline int n_prf_files = 0, current_prf_file = 0;
inline bool prf_browse = false;
// Times of the last engine profile file read (Linux keeps no creation time:
// creation holds the last-write time); valid after a successful read.
struct prf_times {
  std::int64_t creation = 0, last_access = 0, last_write = 0;
  bool valid = false;
};
inline prf_times prf_file_time;

// The peaks of the last single-peak fit result read (format 100), one
// record per fitted peak.
struct profile_parameter_type {
  float intensity = 0, fwhm = 0, eta = 0;
};
inline tarquil_params::farray<profile_parameter_type, 1> Profile_parameter;

// A 2theta abscissa less the angular correction of the header constants.
float profile_shift(float two_theta);
// The abscissa of a time-of-flight value by the header's calibration.
float profile_tof(float tof);
// Plot range from slot 1 and the marks: the common end of the readers.
void profile_range_and_marks();

// ---- Frame ----
void lecture_rietveld_file();
void trash_erroneous_format();
void dir_prf_files();
// True when the engine profile file shown (slot 1) was written again since
// it was read; the new time is then kept.
bool profile_file_changed();

// ---- Readers ----
void lecture_fichier_prf_3();  // column layout
void lecture_fichier_prf2();   // IGOR layout
// Profile files of the single-peak fit and of other programs.
void lecture_fichier_zlf();             // 100: single-peak fit result
void lecture_fichier_jana2000_prf();    // 102
void lecture_fichier_rietan2000_pat();  // 103
void lecture_fichier_debvin_gra();      // 104
void lecture_fichier_cif_profile();     // 105
// Phase numbers of the first nref reflections of slot 4 from the heights of
// their marks (phase 1 highest); false (refused, io_ok cleared) when the
// marks stand at more than 16 heights.
bool phases_from_heights(int nref, int nphase);
// Single-crystal layout: the plot-type dialog, the rows, the sort by abscissa.
void select_plot_type();
void lecture_fichier_prf_cristal();

// The packed reflection code of the block layout: phase, wavelength, label.
struct reflection_code {
  int phase = 0, lamda = 0, h = 0, k = 0, l = 0;
  std::string label;
};
reflection_code decode_reflection(std::int32_t c);

// Grows the store to hold points points per pattern and refl reflections,
// keeping every value it holds; false (with the allocation message) when the
// store cannot grow.
bool grow_profile_store(int points, int refl);
// Room for reflection n in slot 4 and the reflection list (both grown by
// half again when full); false when the store cannot grow.
bool reflection_room(int n);
// Point n + 1 of slots 1 to 3 (abscissa, observed, calculated); false,
// with the MaxPoints warning, when the store is full.
bool add_profile_point(int& n, float x, float yo, float yc);
// The label of reflection r: "(" h k l in fields of width columns ")".
void set_hkl_label(int r, int h, int k, int l, int width = 3);
// Refuses a count above a capacity with a message naming it; true when
// refused (io_ok cleared).
bool over_limit(int value, int limit, const std::string& what);

}  // namespace tarquil::tqr_file
