// The rule grids of the peak-shift and microstructure dialogs: rows of
// five integers n1 to n5 and a value with its codeword, read from the first
// row on until a row does not read whole.
#pragma once

#include <array>
#include <vector>

#include "editor/scrivel_refine_cells.h"

namespace scrivel::scrivel_refinement {

struct rule_rows {
  std::vector<std::array<int, 5>> ints;  // n1 to n5 of each complete row
  std::vector<cell_ref> cells;           // the value of row r in profile slot first_slot + r
  cell_values got;
};
// The complete rows of the grid of the current dialog (at most max_rows):
// integers in columns 1 to 5, the value in column 6, its box in column 7.
rule_rows read_rule_rows(int grid, int max_rows, int phase, int pattern, int first_slot, const char* format);

}  // namespace scrivel::scrivel_refinement
