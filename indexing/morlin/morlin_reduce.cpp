// Cell reduction of monoclinic and triclinic solutions.
#include "indexing/morlin/morlin_reduce.h"

namespace indexing::morlin {

void reduct(int, int, float&, float&, float&, float&, float&, float&) {}

}  // namespace indexing::morlin
