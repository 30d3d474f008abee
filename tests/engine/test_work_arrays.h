// The engine's work arrays as a new process finds them, for tests that
// allocate them at other dimensions or leave them allocated.
#pragma once

#include "engine/afpd_par.h"

namespace test_work_arrays {

// The dimensions of a run without a dimension file.
inline void standard_dimensions() {
  namespace tp = engine::tessival_params;
  tp::MaxPOINT = tp::MaxPOINT_std;
  tp::MaxREFLT = tp::MaxREFLT_std;
  tp::MaxPARAM = tp::MaxPARAM_std;
  tp::MaxOVERL = tp::MaxOVERL_std;
}

inline bool at_standard_dimensions() {
  namespace tp = engine::tessival_params;
  return tp::MaxPOINT == tp::MaxPOINT_std && tp::MaxREFLT == tp::MaxREFLT_std &&
         tp::MaxPARAM == tp::MaxPARAM_std && tp::MaxOVERL == tp::MaxOVERL_std;
}

// No arrays, the fixed memory count and the standard dimensions.
inline void release() {
  namespace tp = engine::tessival_params;
  tp::deallocate_all();
  tp::memo = tp::memo_fixed;
  standard_dimensions();
}

}  // namespace test_work_arrays
