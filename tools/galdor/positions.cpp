// Places of the elements 1 to 103 in the periodic table: the column and the
// row of each element's box (rows 8 and 9 hold Ce to Lu and Th to Lw).
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::positions {

namespace {
// Runs of consecutive atomic numbers in one row, the column rising by one.
struct run {
  int first, last, row, column;
};
const run runs[] = {
    {1, 1, 1, 1},     {2, 2, 1, 18},                     // H; He
    {3, 4, 2, 1},     {5, 10, 2, 13},                    // Li, Be; B to Ne
    {11, 12, 3, 1},   {13, 18, 3, 13},                   // Na, Mg; Al to Ar
    {19, 36, 4, 1},   {37, 54, 5, 1},                    // K to Kr; Rb to Xe
    {55, 57, 6, 1},   {58, 71, 8, 5},  {72, 86, 6, 4},   // Cs to La; Ce to Lu; Hf to Rn
    {87, 89, 7, 1},   {90, 103, 9, 5},                   // Fr to Ac; Th to Lw
};
}  // namespace

void definition_positions() {
  for (const run& r : runs)
    for (int z = r.first; z <= r.last; ++z) {
      parametres_module::atomic(z).pos_X = static_cast<float>(r.column + z - r.first);
      parametres_module::atomic(z).pos_Y = static_cast<float>(r.row);
    }
}

}  // namespace galdor::positions
