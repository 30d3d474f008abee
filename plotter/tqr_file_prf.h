// Profile files of refinements in the older plotter: the frame that loads one
// profile file (formats 100 to 105) into the first slots of the store, the
// engine's profile file in its layouts, the listing of the folder's profile
// files for browsing, and the follow-up of a profile file the engine rewrites.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarquil::tqr_file {

// ---- Profile-file state ----
inline bool rietveld_mode = false;  // a profile file is loaded
inline bool zlf_extension = false;
inline bool sc_f2calc_only = false, sc_flipping = false, sc_sort = false;
inline bool reload_prf = false;     // the main window's reload re-reads the profile file
inline int prf_browse_position = 0, prf_browse_count = 0;
inline bool wavelength_set = false, tof_constants_set = false;
// Header constants of the last engine profile file: abscissa zero and the two
// time-of-flight constants.
inline float prf_glb1 = 0, prf_glb8 = 0, prf_glb9 = 0;
inline float plot_xmin = 0, plot_xmax = 0;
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

// Difference curve of slot 3 and heights of the reflection marks of slot 4;
// the plot calculations install it. Unset: the store is left as read.
inline std::function<void()> profile_marks;
// Angular correction at an abscissa, subtracted from the profile abscissae
// and excluded regions; unset: no correction.
inline std::function<float(float)> profile_shift;
// Time-of-flight abscissa of a column-layout value; unset: kept as read.
inline std::function<float(float)> profile_tof;

// ---- Frame ----
void lecture_rietveld_file();
void trash_erroneous_format();
void dir_prf_files();
// True when the engine profile file shown (slot 1) was written again since
// it was read; the new time is then kept.
bool profile_file_changed();

// ---- Readers ----
void lecture_fichier_prf();    // engine profile file: layout recognition
void lecture_fichier_prf_1();  // block layout
void lecture_fichier_prf_3();  // column layout
void lecture_fichier_prf2();   // IGOR layout
// Phase numbers of the first nref reflections of slot 4 from the heights of
// their marks (phase 1 highest).
void phases_from_heights(int nref, int nphase);
// Single-crystal layout: the plot-type dialog, the rows, the sort by abscissa.
void select_plot_type();
void lecture_fichier_prf_cristal();
void sort_single_crystal_data();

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

}  // namespace tarquil::tqr_file
