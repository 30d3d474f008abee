// The propagation vectors of a phase (dialog 170) and the atom dialogs of
// magnetic and modulated phases: Fourier components or basis functions
// (|Jbt| 1, dialog 178), moment, phase and cone (|Jbt| 5, dialog 183),
// magnetic, anisotropic and form-factor terms (|Jbt| 10, dialog 185), and
// magnetic, anisotropic and displacement-wave terms (|Jbt| 15, dialog 189).
// Each dialog checks every cell before it stores anything; a cell that
// holds no number keeps the dialog open with the model untouched. The rows
// of the lower grids follow their atoms when a kind or a wave count changes.
#pragma once

#include <string>
#include <vector>

namespace scrivel::scrivel_refinement {

void dialog_refpha_propag(int phase);
void subdialog_atomref2(int phase);
void subdialog_atomref4(int phase);
void subdialog_atomref5(int phase);
void subdialog_atomref6(int phase);

// The refusal of an atom count that drops an atom a distance or angle
// restraint of the phase names ("" when none does), and the labels those
// restraints take from their atoms after the atoms were stored.
std::string dropped_restraint_atom(int phase, int offset, int count);
void relabel_restraint_atoms(int phase);

// The help pages of these dialogs.
const std::vector<std::string>& magnetic_help_pages();

}  // namespace scrivel::scrivel_refinement
