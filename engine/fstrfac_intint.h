// Reflection lists of integrated data (module reflections_mod): the reader of
// a phase's integrated-intensity file and the merging of equivalent
// reflections of a single-crystal job's Fourier-reflection file.
#pragma once

#include <string>

namespace engine::reflections_mod {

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

// Reads the integrated-intensity file of phase iph for pattern ipat into the
// reflection arrays of the model (see engine/fstrfac_intint.cpp).
void read_integ_hkl(int ipat, int iph);

}  // namespace engine::reflections_mod
