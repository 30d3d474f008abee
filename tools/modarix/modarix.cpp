// modarix: representation analysis of magnetic (or displacive) structures.
// From a space group, a propagation vector and the atom sites it lists the
// irreducible representations of the little group and the basis functions of
// every site, and writes the block of lines for the engine's control file.
#include "tools/modarix/mod_modarix.h"

int main(int argc, char** argv) { return modarix::mod_modarix::modarix_main(argc, argv); }
