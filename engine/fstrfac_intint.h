// Reflection lists of integrated data (module reflections_mod): the reader of
// a phase's integrated-intensity file and the merging of equivalent
// reflections of a single-crystal job's Fourier-reflection file.
#pragma once

#include <string>

namespace engine::reflections_mod {

// The reflection code of indices h k l of phase iph (1..16), wavelength
// component 1: sign and phase offset as the reflection lists pack them.
inline int irefs_code(int h, int k, int l, int iph) {
  const int sigma = iph <= 8 ? 1 : -1;
  const int pp = iph <= 8 ? iph : iph - 8;
  return sigma * ((l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * (1 + 8 * pp));
}

// Friedel's law in the equivalence test of the merging: on, unless pattern
// 1 is X-ray data (Job 0); once off it stays off for the run.
inline bool merge_friedel = true;

// Largest number of lines of a Fourier-reflection file that the merging
// takes (the working storage is sized by the file).
inline constexpr int max_merge_lines = 2000000;

// Groups the equivalent reflections of the open Fourier-reflection file on
// unit lun under the group of phase iph, writes the data-reduction listing
// (the control-file code with ".mrg") and rewrites the file with one line
// per unique reflection; the file is left open.
void merge_reflections(int lun, int iph);

// Generates the reflection list of phase iph in pattern 1 for a job that
// computes single-crystal intensities (Cry 4): the primary reflections within
// the range of pattern 1 and the phase's wavelength, their satellites, in
// order of 2 theta at the top of the reflection store. ub is the phase's
// orientation matrix (rows, ub[i][j]), or null. capacity is MaxREFLT.
void sx_genera(int capacity, int iph, const float (*ub)[3]);

// Reads the cluster-profile file of a global search over powder clusters
// (the control-file code with ".spr") into sprof; called for pattern ipat by
// read_integ_hkl.
void read_profile_type(int ipat);

// Reads the integrated-intensity file of phase iph for pattern ipat into the
// reflection arrays of the model (see engine/fstrfac_intint.cpp).
void read_integ_hkl(int ipat, int iph);

}  // namespace engine::reflections_mod
