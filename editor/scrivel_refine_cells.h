// The pieces every parameter dialog of the refinement dialogs is made of: a
// value cell with the codeword box to its right, the fill, the checked read
// and the store of a list of such cells, Refine All / Fix All, and the
// message loop of one dialog. The dialogs of phases spread over several
// files share them from here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

std::string phase_pattern_tag(int phase, int pattern, const char* between);

// A value in a grid cell, with its codeword in the check box to its right
// (code null: a plain value without one).
struct cell_ref {
  int grid, col, row;
  float* value;
  float* code;
  std::string format;
};

// What the cells hold now, every one of them checked before anything is
// stored; false when one does not hold a number.
struct cell_values {
  std::vector<float> values, codes;
};

// The loop of a parameter dialog: OK closes when on_ok accepts, Cancel
// closes, 9 opens the help page, a change inside a grid repaints its pair
// (step two columns a value unless step_of says otherwise), Refine All and
// Fix All mark the cells; other buttons and changes go to the handlers.
struct dialog_loop {
  int id = 0;
  std::string help_page;
  std::function<bool()> on_ok;
  std::function<std::vector<cell_ref>()> markable;  // the cells of Refine All and Fix All
  std::function<void(int)> on_button;
  std::function<void(const winteracter::win_message&)> on_change;  // before the repaint
  std::function<int(int grid)> step_of;
  std::function<std::string(const winteracter::win_message&)> format_of;
};

void fill_cells(const std::vector<cell_ref>& cells);
bool read_cells(const std::vector<cell_ref>& cells, cell_values& got);
void store_cells(const std::vector<cell_ref>& cells, const cell_values& got);
// Every pair whose cell holds a number keeps it with the class kind
// ("refin" ticked, "fixed" cleared); other cells are skipped.
void mark_cells(const std::vector<cell_ref>& cells, const char* kind);
// Shows dialog d.id, runs its loop until OK is accepted or Cancel, unloads
// it and makes the refinement information dialog current again if loaded.
void run_dialog(dialog_loop& d);

// The integer of a count field; false when it holds no number from 0 to
// max (the kit refuses a number outside the field's range, and a count read
// as 0 would drop the rows on OK).
inline bool read_count(int field, int max, int& n) {
  n = 0;
  winteracter::infoerror(1);
  winteracter::wdialoggetinteger(field, n);
  return winteracter::infoerror(1) == winteracter::ErrNone && n >= 0 && n <= max;
}

}  // namespace scrivel::scrivel_refinement
