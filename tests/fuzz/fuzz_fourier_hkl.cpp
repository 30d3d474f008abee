// Fuzz target of the Fourier-map program's reflection file: each input is
// the reflection file of a run of a fixed keyword file, run through
// the whole program (reading, checks, synthesis, peak search, listing and
// binary map). Besides crashes, hangs and sanitizer reports it checks that
// the run ends with status 0 or 1 and that a run that ends well has finite
// densities, listed in fields that hold them.
#include <cstdint>

#include "fuzz_fourier_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("fourier_hkl");
  fuzz_fourier::small_maps();
  // The layout of the columns chosen by the first byte.
  static const char* const layouts[] = {"", "form h k l fo fc ph\n", "form h k l a b fo\n", "form fo h k l si ph\n"};
  const int layout = size > 0 ? data[0] % 4 : 0;
  static const char* const types[] = {"fobs", "fcal", "diff", "patt fosq", "aabb"};
  const int type = size > 1 ? data[1] % 5 : 0;
  fuzz_tool::write("t.inp", std::string("titl fuzz\ncell 4.2 5.1 6.3 90 97 90\nspgr P 21/c\nfour ") + types[type] +
                                "\n" + layouts[layout] + "file fou t.hkl\nscan 3\nlist atom\nfile bin\n");
  fuzz_tool::write("t.hkl", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_fourier::run_and_check();
  return 0;
}
