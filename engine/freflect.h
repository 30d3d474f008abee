// Module reflections_mod: the reflection list of each phase and pattern.
// The list is the set of per-reflection arrays of the parameter model (one
// column per pattern, the phases' blocks in phase order, NREF = Num_refl per
// phase and pattern); this module builds it (genera from the cell, the space
// group and the pattern's range; reflec from a reflection file), completes
// every row (position, widths, Lorentz-polarisation-absorption factor),
// orders it by position (sort_rhkl), gives the geometric intensity factors
// (lpabs, tof_corr, corr_int) and writes the peak clusters of a
// profile-matching phase (intensity_clusters). The packed codes IREFS and KR
// are in engine/freflect_code.h.
#pragma once

#include <string>

#include "engine/afpd_par.h"
#include "engine/freflect_code.h"

namespace engine::reflections_mod {

// Phase argument of sort_rhkl that orders all phases of a pattern together.
inline constexpr int all_phases = 1000;

// The code of a reflection of phase iph, component w and indices h, k, l.
// Indices outside -128..127 cannot be packed: the run stops with a message
// that names the phase and the reflection.
int code_reflection(int iph, int w, int h, int k, int l);

// Orders the block of phase iph of pattern ipatt (iph = all_phases: every
// phase of the pattern together) by REFS(., 2, ipatt), stably, carrying the
// per-reflection arrays along. At most nmax passes; nothing with nmax <= 0.
void sort_rhkl(int ipatt, int nmax, int iph);

// Lorentz-polarisation-absorption factor f of a reflection of phase iph in
// pattern ipatt: constant wavelength q = sin^2(theta), s = sin(theta),
// c = cos(theta), x = 2theta in degrees; time of flight q = d, x = the time
// of flight; energy q = d.
void lpabs(int iph, int ipatt, float q, float s, float c, float x, float& f);
// Time-of-flight factor d^4 sin(theta_bank), times the correction table.
void tof_corr(int ipatt, float d, float t, float& f);
// The pattern's intensity-correction table at x.
void corr_int(int ipatt, float x, float& f);

// Builds the block of phase iph in the list of pattern ipatt by generation.
// capacity is MaxREFLT.
void genera(int ipatt, int capacity, int iph);

namespace detail {
// Text after the lattice letter of the centrosymmetric group of a Laue class
// (" m m m" for "mmm"), " -1" for an unknown class.
std::string laue_group_text(const std::string& laue);
}  // namespace detail

// For a magnetic phase given by its operators (|Jbt| 1, Isy above 0, with
// magnetic matrices): warns in the listing and on the screen when the group
// the reflections are listed by (that of the symbol line) removes, between
// smin and smax in sin(theta)/lambda, reflections whose magnetic structure
// factor the phase's operators allow, naming a few of them and the operator
// of the symbol that removes each.
void symbol_absence_warning(int iph, int ipatt, const crystlib::crystallographic_symmetry::group_symmetry_type& listed,
                            float smin, float smax);

// Builds the block of phase iph in the list of pattern ipat from the phase's
// reflection file (file code 6). nmax is MaxREFLT.
void reflec(int ipat, int nmax, int iph);

// Groups the n entries (FOBS, SIGM, PHASEN of the pattern's column) of phase
// iph in pattern ipat into peak clusters and writes the cluster file
// (file code 22).
void intensity_clusters(int n, int iph, int ipat);

// Row before the block of phase iph in pattern ipatt (sum of NREF of the
// phases below it).
int block_offset(int iph, int ipatt);

}  // namespace engine::reflections_mod
