// Fuzz target of the Fourier-map program's atoms file: each input is the
// file of atoms (named by "file atom") of a run of a fixed keyword file on a
// small reflection file, run through the whole program (reading, the atom
// and distance listings, synthesis, peak search with the peaks' distances to
// the atoms, listing and binary map). Besides crashes, hangs and sanitizer
// reports it checks that the run ends with status 0 or 1 and that a run that
// ends well has finite densities, listed in fields that hold them.
#include <cstdint>

#include "fuzz_fourier_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("fourier_atm");
  fuzz_fourier::small_maps();
  fuzz_tool::write("t.hkl", " 1 1 1 10 9 0\n 2 0 0 8 7 0\n 2 2 0 6 5 180\n 3 1 1 4 3 0\n 2 2 2 2 2 0\n");
  fuzz_tool::write("t.inp",
                   "titl atoms\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfour fcal\nform h k l fo fc ph\n"
                   "file fou t.hkl\nfile atom a.atm\nlist atom\nlist dist 1 3\nrefl sran 0.05 0.5\n"
                   "grid 16 16 16\nf000 10 1\nscan 4\nend\n");
  fuzz_tool::write("a.atm", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_fourier::run_and_check();
  return 0;
}
