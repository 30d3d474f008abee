// Fuzz target of the space-group candidate search: its keyword file and its
// reflection file. An input holding a form feed is a keyword file (before
// it) and a reflection file (after it); an input without one is a reflection
// file searched with a fixed keyword file. Each runs through the whole
// program (reading, the candidates, the figure of merit and the settings
// file). Besides crashes, hangs and sanitizer reports it checks that the run
// ends with status 0 or 1 and that the settings file it writes holds usable
// numbers.
#include <cstdint>

#include "fuzz_tool_run.h"
#include "tools/pindrel/pindrel.h"
#include "tools/pindrel/pindrel_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("pindrel");
  // Few reflections a group: the time goes into the readers.
  pindrel::max_generated = 20000.0;
  const auto [first, rest] = fuzz_tool::split(data, size);
  if (first.size() == size) {
    fuzz_tool::write("k.ocf", "FILE p\nSYST O\nCENT y\nANGM 80\nDFWH 1.5\nTHRE 3\nLAMB 1.5406\nCELL 5.47 7.61 5.38 90 90 90\n");
    fuzz_tool::write("p.hkl", first);
  } else {
    fuzz_tool::write("k.ocf", first);
    fuzz_tool::write("p.hkl", rest);
  }
  const int status = pindrel::run({"-f", "k"});
  check(status == 0 || status == 1);
  for (const char* f : {"p.ocf", "k_new.ocf"}) fuzz_tool::file_numbers_usable(f, {"ANGM", "DFWH", "THRE", "LAMB", "CELL"});
  return 0;
}
