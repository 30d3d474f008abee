// Module tessival_names_mod: the symbolic names (at most 20 characters) of the
// refinable parameters: X_O1_ph2, Zero_pat1, U_ph1_pat1. One builder per group
// of refinable slots (global, atom, profile, propagation vector, magnetic
// domain), the table NAMPAR of the refined parameters, the list of all
// refinable slots of the job, and the way back from a name to its slot.
//
// Phase, pattern and other numbers are written in as many digits as they
// need; a name that cannot hold 20 characters keeps what fits and ends in
// " ..?".
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"

namespace engine::tessival_names_mod {

// Names of every refinable slot of the job, rebuilt by get_namelist.
inline crystlib::farray<std::string, 1> name_list;

// Fills NAMPAR(1..n) with the name of the first slot (phases in turn: atoms,
// propagation vectors, domains; then per pattern the profile slots of each
// phase and the global slots) that carries each parameter number.
void get_nampar(int n);
// Global slot k of pattern ipat.
void get_namepar_glb(int k, int ipat, std::string& name);
// Slot j of atom iat (index in the list of all atoms) of phase iph.
void get_namepar_xl(int iat, int j, int iph, std::string& name);
// Profile slot j of phase iph in pattern ipat.
void get_namepar_par(int iph, int j, int ipat, std::string& name);
// Component j (1 x, 2 y, 3 z) of propagation vector ivk of phase iph.
void get_namepar_propg(int iph, int ivk, int j, std::string& name);
// Quantity j (1 population, 2 chiral population) of domain idom of phase iph.
void get_name_magdom(int iph, int j, int idom, std::string& name);
// Rebuilds name_list; count receives the number of names (0 when the list
// cannot be allocated).
void get_namelist(int& count);
// From a name back to its slot: idx(1) the kind (1 global, 2 atom, 3 profile,
// 4 propagation vector), idx(2) the slot (the component for kind 4), idx(3)
// the atom, idx(4) the vector, idx(5) the phase, idx(6) the pattern. ier 1
// (and all six 0) when the name is not recognised.
void get_indices_from_name(std::string_view name, crystlib::farray<int, 1>& idx, int& ier);

}  // namespace engine::tessival_names_mod
