// Run data of the trial-and-error indexer: the keyword values of the data set,
// the observed lines as sin^2(theta), the search state that carries one stage
// of the search over to the next, and the table of kept trial cells. Every
// routine of the search reads and writes these fields; they live for the run.
//
// Quadratic forms are in sin^2 units; integer positions are
// int(sin^2 * 100000 + 0.5). Crystal-system codes: 1 cubic, 2 tetragonal,
// 3 orthorhombic, 4 hexagonal, 5 monoclinic, 6 triclinic.
#pragma once

#include <string>

#include "crystlib/farray.h"

namespace indexing::morlin {

using crystlib::farray;

inline constexpr int max_obs_lines = 100;  // observed lines of a data set
inline constexpr int max_test_lines = 20;  // test lines (USE)
inline constexpr int max_z_counts = 100;   // formula-unit counts of the density window
inline constexpr int max_kept_cells = 10;  // trial-cell table (5 below triclinic)
inline constexpr int max_points = 500;     // point pairs handed to the front end

// ---------------------------------------------------------------- main block
inline farray<float, 1> sin2_obs(max_obs_lines);
inline int nlines = 0;
inline float D1 = 0.0002f, SSQTL = 0.05f, D2 = 0.0004f, WAVE = 1.540598f;
inline int h_max = 0, k_max = 0, l_max = 0;
inline int system_stage = 1;
inline int ls_cycles = 3;
inline farray<float, 1> qform(6);  // h^2, k^2, l^2, hl, hk, kl
inline int next_trial = 0;
inline int count_mono020 = 0, count_mono_general = 0, count_mono_zone = 0, count_triclinic = 0;
inline int tric_mode = 1;
inline int SHORT = 1;
inline int stored_system = 0;
inline int console_unit = 6;
inline int condensed_unit = 9;
inline int nz_density = 0;
inline int mono_stage = 0, tric_more = 0;
inline int tric_stage = 1;
inline float det_min_vol = 0.0f;
inline float a_min_saved = 0.0f;
inline int stored_system_set = 0;
inline farray<int, 1> base_line(4);
inline int hkl_flag = 0;
inline int USE = 0, IQ = 0;
inline farray<int, 2> base_hkl(3, 3);
inline farray<float, 1> base_sin2(3);
inline float trial_a = 0.0f, trial_b = 0.0f, trial_c = 0.0f;
inline farray<int, 1> isq_test(max_test_lines);
inline int isq_limit = 0;
inline farray<int, 1> cell_lines(max_kept_cells);
inline farray<float, 2> trial_cells(7, max_kept_cells);
inline int cells_left = 0;
inline int in_unit = 8;
inline int out_unit = 7;
inline int OH1 = 2, OK1 = 2, OL1 = 2, OS1 = 3;
inline int OH2 = 2, OK2 = 2, OL2 = 2, OS2 = 4;
inline int OH3 = 2, OK3 = 2, OL3 = 2, OS3 = 4;
inline int LIST = 0, MERIT = 10, NIX = 1, OMIT = 0, SELECT = 0;
inline float VOL = 2000.0f;
inline float det_min = 0.0f;
inline float a_min = 0.0f;
inline float a_min_43 = 0.0f;
inline int id1 = 0, id2 = 0;
inline float CEM = 25.0f;
inline int THH = 4, THK = 4, THL = 4, THS = 4;
inline int KH = 4, KK = 4, KL = 4, KS = 6;
inline int MONO = 0;
inline int MH1 = 2, MK1 = 2, ML1 = 2;
inline int MH2 = 2, MK2 = 2, ML2 = 2;
inline int MH3 = 2, MK3 = 2, ML3 = 2;
inline int MS1 = 2, MS2 = 3, MS3 = 3;
inline int MH4 = 2, MK4 = 2, ML4 = 2, MS4 = 4;
inline float mono_cos2 = 0.0f;
inline int CONTINUE = 0, MONOGAM = 1, MONOSET = 0, MRESONE = 0;
inline int base_set = 0;
inline float DENS = 0.0f, EDENS = 0.2f, MOLW = 0.0f;
inline farray<float, 1> det_lo(max_z_counts), det_hi(max_z_counts);
inline float det_v500 = 0.0f, det_v1000 = 0.0f, det_v1500 = 0.0f, det_v2000 = 0.0f;
inline float det_vol = 0.0f;
// Keywords that only the keyword input reads.
inline int CHOICE = 0, MRESTWO = 0, VCRIT = 0, IDIV = 1, TRIC = 0;

// Triclinic search: the five trial lines, the index assignment and the 5 x 5
// system with its inverse (rows and columns 1..5 of the 6 x 6 used).
inline float tric_line_q1 = 0.0f;  // line 1, taken as (100)
inline farray<float, 1> tric_line_q(5), tric_line_q_prev(5);
inline farray<int, 1> tric_assign(5);
inline farray<float, 2> tric_matrix(6, 6);
inline farray<float, 1> tric_rhs(6);
inline farray<float, 2> tric_matrix_init(5, 5);
inline farray<float, 1> tric_rhs_init(5);
inline farray<float, 1> tric_rhs_copy(5);

// ---------------------------------------------------------------- remind
inline farray<float, 1> sin2_saved(max_obs_lines);
inline int all_lines_restored = 0;
inline int nlines_saved = 0;

// ---------------------------------------------------------------- transp
inline float vol_limit = 0.0f;
inline float vol_sum = 0.0f;
inline int vol_count = 0;
inline int vol_negative = 0;
inline int solution_found = 0;
inline int tric_line_state = 0, tric_assign_state = 0;
inline int deleted_line_count = 0;
inline int vol_mode = 0;
inline int vol_pass = 0;
inline float vol_used = 0.0f;
inline float vol_given = 0.0f;
inline float wave6_64 = 0.0f;

// ---------------------------------------------------------------- front end
// What the keyword input hands the front end: the input file, the line being
// read and its number in the file, the instrument code (-99 without an
// instrument line), the number of lines and the point pairs of lines read
// with three or more fields.
inline std::string input_file_name;
inline std::string input_line;
inline int line_number = 0;
inline int data_set_number = 0;  // data sets read so far in this run
inline int instrument_code = -99;
inline int n_peaks = 0;
inline farray<float, 1> peak_positions(max_points), peak_background(max_points);
inline int has_background = 0;
inline float wavelength = 0.0f;

// Labels of the working line list and of the full list before deletions.
using label_list = farray<std::string, 1>;

// Back to the state of a fresh run: every field at its initial value.
void reset_run_data();

}  // namespace indexing::morlin
