// The scene files of the structure viewer (".tvs"): per phase the title, the
// symmetry, cell and box, view and background, the atoms with their drawing
// hints, bonds and connectivity, and for magnetic phases a magnetic block
// (lattice, propagation vectors, magnetic symmetry, magnetic atoms and the
// Fourier components of their moments). A magnetic phase whose number is
// named ("magph<i> ") in the name of an earlier phase is drawn in that
// phase's file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine::fexpu::scene {

// The records of phase i (atoms offset + 1 .. offset + Nat) in mode: 0 a
// phase with its own file, -1 a magnetic phase without host, -10 a crystal
// and magnetic phase, j > 0 the magnetic block for the file of host phase j.
void studio_records(int i, int offset, int mode, std::vector<std::string>& out);

// The mode of phase i and, for a hosted magnetic phase, its host (the mode).
int scene_mode(int i);

// The cycle's form: the records of phase i written on the open text unit.
void tessival_studio(int i, int offset, int unit, int mode);

// The end of the run: the scene file of phase i joins the files of this pass
// (its own, or its host's when the host has one); close_scene_files writes
// every file of the pass (temporary name, then renamed).
void scene_file(int i);
void close_scene_files();

}  // namespace engine::fexpu::scene
