// Crystal structures of the elements 1 to 102: the crystal system or lattice
// as a text (the words mix English and French), and for eight elements the
// space group and cell edges. Element 103 has none; records from 104 on are
// not written.
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::structure_data {

namespace {
// Indexed by Z - 1, so systemes[12] is aluminium, Z = 13. A "?" (Z = 85 and 96 to 102) is stored
// as text, unlike the empty field of element 103. One lattice can have several wordings, as with
// "cubic faces centrees" at Z = 47, so equal structures need not compare equal.
const char* const systemes[102] = {
    "hexagonal", "hexagonal", "centered cubic", "hexagonal", "rhomboedric", "hexagonal", "hexagonal",
    "cubique", "cubique", "centered faces cubic",                                              // 1 to 10
    "centered cubic", "hexagonal", "centered faces cubic", "centered faces cubic", "monoclinic",
    "cubique", "hexagonal", "centered faces cubic", "centered cubic", "centered faces cubic",   // 11 to 20
    "hexagonal", "hexagonal", "centered cubic", "centered cubic", "centered cubic", "centered cubic",
    "hexagonal", "centered faces cubic", "centered faces cubic", "hexagonal",                 // 21 to 30
    "cubique", "centered faces cubic", "rhomboedrique", "hexagonal", "cubique",
    "centered faces cubic", "centered cubic", "centered faces cubic", "hexagonal", "hexagonal",  // 31 to 40
    "centered cubic", "centered cubic", "hexagonal", "hexagonal", "centered faces cubic",
    "centered faces cubic", "cubic faces centrees", "hexagonal", "tetragonal", "tetragonal",   // 41 to 50
    "rhomboedrique", "hexagonal", "orthorhombic", "centered faces cubic", "centered cubic",
    "centered cubic", "hexagonal", "centered faces cubic", "hexagonal", "hexagonal",          // 51 to 60
    "hexagonal", "rhomboedrique", "centered cubic", "hexagonal", "hexagonal", "hexagonal", "hexagonal",
    "hexagonal", "hexagonal", "centered faces cubic",                                          // 61 to 70
    "hexagonal", "hexagonal", "centered cubic", "centered cubic", "hexagonal", "hexagonal",
    "centered faces cubic", "centered faces cubic", "centered faces cubic", "rhomnoedrique",  // 71 to 80
    "hexagonal", "centered faces cubic", "rhomboedrique", "monoclinic", "?", "centered faces cubic",
    "centered cubic", "centered cubic", "centered faces cubic", "centered faces cubic",       // 81 to 90
    "orthorhombic", "orthorhombic", "orthorhombic", "monoclinic", "hexagonal", "?", "?", "?", "?", "?",  // 91 to 100
    "?", "?",                                                                                  // 101, 102
};
// The cubic elements give only a, since symmetry makes the other two edges equal to it; their b
// and c are 0 and cannot be used as lengths. Uranium (Z = 92), orthorhombic, has all three edges.
struct cell {
  int z;
  const char* space_group;
  float a, b, c;
};
const cell cells[] = {
    {13, "Fm3m", 4.05f, 0, 0},      {14, "F d 3 m", 5.431f, 0, 0},  {26, "Im3m", 2.866f, 0, 0},
    {28, "F m 3 m", 3.5338f, 0, 0}, {29, "F m 3 m", 3.615f, 0, 0},  {32, "F d 3 m", 5.657f, 0, 0},
    {47, "F m 3 m", 4.086f, 0, 0},  {92, "Cmcm", 2.858f, 5.877f, 4.955f},
};
}  // namespace

void definition_data_structure() {
  using namespace parametres_module;
  for (int z = 1; z <= n_shown; ++z) atomic(z).systeme_cristallin.clear();
  for (int z = 1; z <= n_shown; ++z) atomic(z).space_group.clear();
  // An element without a row in cells keeps these zeros, so param_a = 0 tells that the record
  // holds no cell.
  for (int z = 1; z <= n_shown; ++z) atomic(z).param_a = atomic(z).param_b = atomic(z).param_c = 0;
  // Stops at 102, the size of systemes: running on to n_shown = 103 would read past its end.
  for (int z = 1; z <= 102; ++z) set_text(atomic(z).systeme_cristallin, systemes[z - 1], len_systeme);
  // Runs after the clearing loops, which would otherwise reset these records. Here c.z is the
  // record number itself, without the - 1 used for the arrays: the row with 13 fills atomic(13).
  for (const cell& c : cells) {
    atome_type& a = atomic(c.z);
    // The spacing is kept as written, so the same group can read "Fm3m" (Z = 13) or "F m 3 m" (Z =
    // 28).
    set_text(a.space_group, c.space_group, len_space_group);
    a.param_a = c.a;
    a.param_b = c.b;
    a.param_c = c.c;
  }
}

}  // namespace galdor::structure_data
