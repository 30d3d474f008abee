// Triclinic stages of the trial search: the dominant-zone stage and the
// general trials that fix line 1 as (100) and give five further lines small
// index types, with their generators.
#pragma once

#include "crystlib/farray.h"
#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

// One triclinic call of the search driver (by tric_mode and tric_stage).
void triclinic_test(float test_q_limit);

// The five trial lines: state 0 starts the nine sets, then each call gives
// the next set (state 0 again after the ninth).
void lines(const farray<float, 1>& sin2, float& q1, farray<float, 1>& q, int& state, farray<float, 1>& q_prev);
// The index types of the five trial lines and the 5 x 5 system; state 0 on
// return when every assignment has been given.
void amb(farray<float, 2>& matrix, farray<float, 1>& rhs, const farray<float, 1>& q, int& state, float q1,
         farray<int, 1>& assign);
// New solution from the kept inverse for a changed set of trial lines.
void matmul(const farray<float, 2>& inverse, const farray<float, 1>& q, const farray<float, 1>& q_prev,
            farray<float, 1>& rhs_copy, float& x1, float& x2, float& x3, float& x4, float& x5);

// Triclinic dominant-zone test and its helpers.
void gthkl(int h_top, int k_top, int l_top, int with_layer0, int sum_sq_max, int& more, int& h, int& k, int& l);

}  // namespace indexing::morlin
