// Refinement and judgement of the kept trial cells: line generation and
// matching, least squares on the quadratic form, cell constants with their
// standard deviations, the indexed-line listing with the figures of merit,
// the hand-over of kept cells and the end of a search stage, and the search
// loop over the data sets of an input file.
#pragma once

#include "crystlib/farray.h"
#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

inline constexpr int max_indexed_lines = 270;

// The lines a trial form indexes, with their first index triple and whether
// every triple met so far for the value is equivalent to it.
struct indexed_line_store {
  farray<float, 1> line_q{max_indexed_lines};
  farray<int, 1> line_h{max_indexed_lines}, line_k{max_indexed_lines}, line_l{max_indexed_lines};
  farray<int, 1> line_single{max_indexed_lines};
  int n_stored = 0;
};

// Next index triple of the system's walk and its calculated sin^2.
void pw50(float A, float B, float C, float D, float E, float F, int system, int hmax, int kmax, int lmax, int& h,
          int& k, int& l, float& q, int& more);
// The first observed line within tolerance of q.
void pw51(float q, const farray<float, 1>& sin2, int n, float ssqtl, float d1, float d2, float& q_obs, int& found);
// Enters value v for triple (h, k, l): a new entry negates v.
void pw53(float& v, indexed_line_store& s, int h, int k, int l, int system);
// repeat = 1 when an equivalent triple with exactly q is stored.
void pw80(float q, const indexed_line_store& s, int h, int k, int l, int system, int& repeat);
// Normal equations of the single-indexed lines; n_eq = 0 when too few.
void pw55(const indexed_line_store& s, int system, farray<float, 2>& m, farray<float, 1>& rhs, int& n_eq);
// Gauss-Jordan inversion with full pivoting of the leading n x n block and
// solution of one right-hand side; answer 0 on a singular matrix.
void pw84(farray<float, 2>& m, int n, farray<float, 1>& rhs, int& answer);
void pw71(const indexed_line_store& s, int system, float A, float B, float C, float D, float E, float F, float& ssq,
          int& n_single);
// Direct cell from the form (angles in radians); cell_ok 0 for a triclinic
// form without a cell within CEM and VOL.
void pw83(float A, float B, float C, float D, float E, float F, float wave, int system, float& a, float& b, float& c,
          float& al, float& be, float& ga, float cem, float vol, int& cell_ok, float& volume);
void pw61(float a, float b, float c, float al, float be, float ga, farray<float, 2>& dm);
void pw62(float a, float b, float c, float be, farray<float, 2>& dm, int system);
void pw52(int n_par, int n_single, int system, float ssq, float wave, const farray<float, 2>& minv,
          const farray<float, 2>& dm, float& a, float& b, float& c, float& al, float& be, float& ga, float& sa,
          float& sb, float& sc, float& sal, float& sbe, float& sga, float& volume);

// Figures of merit and the indexed-line listing.
struct merit_limits {
  int n_calc20 = 0, n_calc30 = 0, n_calc = 0;
  float q20 = 0, q30 = 0, q_last = 0;
};

// Index bounds of the line generation for the form in qform and the limits
// q20, q30 (0 below 20, 30 lines) and q_last; returns q_limit.
float set_index_bounds(merit_limits& lim);
// One line generation of the refinement: the store holds the matched lines
// (with their observed values while ls_cycles > 0, their calculated values in
// the final pass) and lim the counts of distinct calculated lines up to q20,
// q30 and q_last (q20, q30, q_last set by the caller).
void generate_lines(indexed_line_store& store, merit_limits& lim, float q_limit);
void p56w(indexed_line_store& s, const label_list& labels, const merit_limits& lim, int confirm_flag,
          int detail_flag, int& m20, int& n_unindexed, int& print_flag);

// Hand-over of the next kept cell (answer 1), or the end of a stage: answer
// 2 runs the search again, 3 ends the searches of the data set.
enum class treoc_answer { refine = 1, search_again = 2, searches_over = 3 };

// Reads and indexes every data set of the input (CONTINUE > 0 goes on).
void run_data_sets(label_list& line_labels, label_list& saved_labels);

}  // namespace indexing::morlin
