// Fuzz target of the Fourier-map program's keyword input file: each input is
// the .inp file of a run on a small reflection and atoms file, run through
// the whole program (reading, checks, synthesis, peak search, listing and
// binary map). Besides crashes, hangs and sanitizer reports it checks that
// the run ends with status 0 or 1 and that a run that ends well has finite
// densities, listed in fields that hold them.
#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz_fourier_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("fourier_inp");
  fuzz_fourier::small_maps();
  fuzz_tool::write("t.hkl", " 1 0 0 10 9 0\n 0 1 0 8 7 90\n 0 0 1 6 5 180\n 1 1 0 4 3 270\n 1 1 1 2 2 45\n");
  fuzz_tool::write("a.atm", "Na 0 0 0\nCl 0.5 0.5 0.5 1\n");
  // The distance listing of a flat cell holds up to millions of lines, which
  // is sound but takes the sanitized build seconds a run: every "dist", in
  // any mix of capitals and however far from its "list" (the keywords are
  // read so), is turned into "atom", the atoms' list.
  std::string inp(reinterpret_cast<const char*>(data), size);
  std::string lower = inp;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = 0; (at = lower.find("dist", at)) != std::string::npos; at += 4) inp.replace(at, 4, "atom");
  fuzz_tool::write("t.inp", inp);
  fuzz_fourier::run_and_check();
  return 0;
}
