// Triclinic stages of the trial search.
#include "indexing/morlin/morlin_triclinic.h"

#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

void triclinic_test(float /*test_q_limit*/) {
  cells_left = 0;
  tric_more = 0;
}

}  // namespace indexing::morlin
