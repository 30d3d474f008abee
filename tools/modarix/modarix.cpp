// modarix: representation analysis of magnetic (or displacive) structures.
// From a space group, a propagation vector and the atom sites it lists the
// irreducible representations of the little group and the basis functions of
// every site, and writes the block of lines for the engine's control file.
#include "crystlib/command_options.h"
#include "tools/modarix/mod_modarix.h"

int main(int argc, char** argv) {
  namespace co = crystlib::command_options;
  const co::program_usage usage{"modarix",
                                {" Usage: modarix [code]  |  modarix --help  |  modarix --version",
                                 "        Reads code.opr (else code.smb) and writes code.mdx and code.zv; asks for",
                                 "        the code without an argument."},
                                {}};
  if (const auto status = co::answer(argc, argv, usage)) return *status;
  return modarix::mod_modarix::modarix_main(argc, argv);
}
