// Pattern files of the older plotter: the reading state, the command line
// and its format numbers, the reading frame that loads one data file into
// the store, the comment-line pass and the readers of the free format, the
// engine's start-step-end layouts (instrument codes 0, 1, 3, 4, 5) and CPI.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/tqr_def.h"

namespace tarquil::tqr_file {

// ---- Reading state ----
inline std::string data_file_name;     // the file to read
inline int numero_format = 0;          // its format number
inline int pattern_index = 0;          // slot being filled
// Slots in use: the store's count of loaded patterns, which the plot and the
// menu rules read.
inline int& nb_patterns = tarquil::tarquil_params::Npat;
// The pattern the tools act on: the plot's current pattern, which the
// selection dialogs and the commands set.
inline int& active_pattern = tarquil::tarquil_params::num_file_on_screen;
inline std::string message_text;
// A slot is free behind the loaded patterns for a calculated curve.
inline bool& pattern_slot_free = tarquil::tarquil_params::sup_file;
inline bool buffer_mode = false, command_line_mode = false, single_pattern_data = false,
            column_patterns = false, sc_scan_mode = false, another_scan = false,
            user_axis_titles = false, fwhm_curve = false, irf_curve = false, sc_prf = false, sc_f2_data = false,
            maxpoints_warned = false;
inline int extra_patterns = 0, NPTS_read = 0, saved_npts = 0, saved_format = 0;
inline float THstep = 0;
inline std::string plot_title, x_axis_title, y_axis_title, short_file_name, last_file_name, saved_plot_title,
    saved_file_name, last_tgf_file, program_directory;
inline bool saved_x_is_2theta = false, saved_x_is_tof = false;
// Multi-pattern sets, scan files and their questions.
inline bool scan_file_reading = false, tof_bank_set = false, open_request = false, scan_axis_not_2theta = false;
// One file held several scans: the plot state's flag, which the commands read.
inline bool& multi_scan_file = tarquil::tarquil_params::multi_scan_file;
inline int dialog_rows = 0;
inline int plot_kind = 0;
inline std::string scan_date;
// UXD: intensities as counts per second (1) or countings (0), and whether
// the question was answered; the last _STEPTIME of the file being read.
inline int cps_mode = 0, cps_mode_set = 0;
inline float step_time = 0;
// GSAS abscissa kind: 0 undecided, 1 constant wavelength in centidegrees,
// -1 time of flight.
inline int gsas_abscissa_kind = 0;
// Code 11: the counts are normalised to the mean counting time.
inline bool normalise_counts = true;
// The constant-time normalisation's report window.
inline int normalization_window = 0;
// File names are written on the plot.
inline int write_file_names = 1;

// The lines of the open data file and the next one to read ("unit 1").
struct data_unit {
  std::vector<std::string> lines;
  std::size_t next = 0;
  bool open = false;
};
inline data_unit unit1;

// ---- Data kinds ----
// Tarquil's data kinds 1 to n_data_kinds, one row a kind: the defaults of the
// settings file (filter and description), the reader lecture_fichier calls,
// and the engine's instrument code (Ins) where the kind's layout is one of the
// engine's. Tarquil numbers its kinds itself: kind 11, GSAS, is the engine's
// code 12. The format dialog lists the kinds in the table's order.
struct data_kind {
  int number;              // tarquil's format number
  const char* extension;   // default file filter of tarquil.set
  const char* type;        // default description (at most 37 characters)
  void (*read)();          // reads data_file_name into the frame's slot
  int engine_code;         // the engine's Ins of the layout, -1 for none
  bool records_code;       // the frame sets ZV_Format of the slot read to engine_code
};
std::span<const data_kind> data_kinds();
// The row of a kind, nullptr for a number that is no data kind.
const data_kind* find_data_kind(int number);

// "file, line N" (N counted from 1 as an editor does), the file alone for
// line 0: how a refusal of a file's content names where it stands.
std::string file_place(std::string_view file, std::size_t line);

// ---- Format numbers ----
// Sets numero from the extension of name (text after its last full stop);
// an unknown extension or none leaves it as it was.
void get_numero_format(std::string_view name, int& numero);
// True for -1, 1-14, 51-57, 100-105 and 201-203: the formats read through
// lecture_fichier.
bool test_format(int numero);

// The command line as items: the file, the format and the active pattern
// in the orders the plotter accepts. Returns false with a message shown on
// a refused line; true with data_file_name and numero_format set (format 0
// when the extension names none).
bool ligne_commande_items(const std::vector<std::string>& items, int& format);
// Reads what ligne_commande_items accepted: a buffer file, then the
// listed files or the one file. Sets io_ok; command_line_mode is cleared on
// failure.
void ligne_commande(const std::vector<std::string>& items);

// ---- Frame and readers ----
// Gives every pattern its own column of standard deviations: sigY
// (MaxPoints x MaxCourbes) and the per-pattern flags sigma and raw_sigma,
// cleared, unless they exist with the store's size; sets sigma_arrays.
void force_sigma_arrays();
void lecture_fichier();
// The largest magnitude of a loaded X, Y or sigma: beyond it the plot's
// ranges and pixel positions would overflow.
inline constexpr float point_limit = 1.0e20f;
// Refuses (message box naming the file and the line, io_ok false) when a
// point of patterns first..last is not finite or beyond point_limit.
bool check_loaded_points(int first, int last);
void lecture_fichier_tampon();
void lecture_lignes_commentaires();
void get_data_file_features();
void increase_maxpoints();
void lecture_fichier_instrm14();
void lecture_fichier_instrm6();
void lecture_fichier_instrm8();
void lecture_fichier_instrm11();
void read_gsas();
// mode "single" (first scan into the frame's slot) or "multi" (every scan
// from slot 1).
void data_socabim(std::string_view mode);
void constant_time_normalization();
void data_panalytical_udf();
void data_panalytical_jcp();
void data_panalytical_csv();
void data_panalytical_xrdml();
void data_old_philips();

}  // namespace tarquil::tqr_file
