// Reordering the atoms of one phase of the model with every per-atom field.
#pragma once

#include <vector>

namespace engine::tessival_params {

// Rebuilds the atoms of phase iph in a new order: its atom i becomes the
// former atom from[i - 1] of the phase with every per-atom field (0: an
// empty atom), and its count the size of from; the atoms of the later
// phases move as set_atom_count moves them, and the distance and angle
// restraints of the phase follow their atoms (an atom left out is named by
// none). False (nothing changed) for an index outside the phase's atoms or
// when the atoms of all phases would be more than NATS.
bool reorder_atoms(int iph, const std::vector<int>& from);

}  // namespace engine::tessival_params
