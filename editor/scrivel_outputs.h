// The output options of the editor: dialog 326 with its general page
// (listing switches, simulated pattern, summary), its pattern page
// (background, structure-factor, reflection, profile and calculated-profile
// files, the reflection list and the plot on screen with their limits) and
// its phase page (structure-plot files, overlapped peaks, geometric and
// bond-valence calculations, atom files). OK stores what the user changed:
// a switch whose controls show what they showed at opening keeps its value,
// also a value that no control shows.
#pragma once

#include <string>
#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_output {

// The whole dialog, until OK or Cancel.
void info_output();

// The procedures of the three pages: "F" fills the page from the model,
// "S" stores it into the switches being built, "M" reacts to the change the
// message tells (only the first character counts, in any case).
void dialogtab_general(const std::string& mode, const winteracter::win_message& m = {});
void dialogtab_patterns(const std::string& mode, const winteracter::win_message& m = {});
void dialogtab_phases(const std::string& mode, const winteracter::win_message& m = {});

// One row of the geometric-calculations grid.
struct geometry_row {
  int gc = 0, bvs = 0;
  float dmax = -1, dang = -1;
  int ncat = 0, nan = 0;
  float tol = -1;
  std::vector<std::string> cations, anions;
};
// The cation and anion name columns the grid has now.
inline int cation_columns = 0, anion_columns = 0;
// Rebuilds grid 1524 with the name columns given; any mode but "ini" (the
// first three letters, any case) keeps what the rows hold.
void def_outpha_dis(int cations, int anions, int phases, const std::string& mode = "ini");

// The help pages of the dialog.
const std::vector<std::string>& help_pages();

}  // namespace scrivel::scrivel_output
