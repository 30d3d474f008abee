// Triclinic stages of the trial search: the dominant-zone stage and the
// general trials that fix line 1 as (100) and give five further lines small
// index types.
#pragma once

namespace indexing::morlin {

// One triclinic call of the search driver (by tric_mode and tric_stage).
void triclinic_test(float test_q_limit);

}  // namespace indexing::morlin
