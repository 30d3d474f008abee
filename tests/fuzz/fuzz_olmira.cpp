// Fuzz target of the single-crystal data reduction: its control file and
// each layout of its reflection file. An input holding a form feed is a
// control file (before it) and a reflection file (after it); an input
// without one is a reflection file read in the layout its first byte chooses
// with a fixed control file. Each runs through the whole program (reading,
// set-up, averaging of the equivalents, the merged and rejected files).
// Besides crashes, hangs and sanitizer reports it checks that the run ends
// with status 0 or 1 and that the reflection rows of the merged file and of
// the rejected file hold usable numbers.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_tool_run.h"
#include "tools/olmira/olmira.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("olmira");
  const auto [first, rest] = fuzz_tool::split(data, size);
  if (rest.empty() && first.size() == size) {
    const int layout = size > 0 ? data[0] % 8 : 1;
    std::string control = "fuzz\nINPUT data.dat\nOUTPU red\nCELL  7.312 5.894 10.227 90 104.6 90\nWAVE 0.71073\n"
                          "SPGR P 21/c\nHKL_T " +
                          std::to_string(layout) + "\n";
    if (size > 1 && (data[1] & 1)) control += "KVEC 0.5 0 0\n";
    fuzz_tool::write("job.red", control);
    fuzz_tool::write("data.dat", std::string_view(reinterpret_cast<const char*>(data), size).substr(size > 0 ? 1 : 0));
  } else {
    fuzz_tool::write("job.red", first);
    fuzz_tool::write("data.dat", rest);
  }
  const int status = olmira::run({"job"});
  check(status == 0 || status == 1);
  // Lines of the reflection file copied as they stand (the header of the
  // time-of-flight layout) are the input's, not numbers the run wrote.
  const std::string input = fuzz_tool::read("data.dat");
  std::istringstream merged(fuzz_tool::read("red.int"));
  int n = 0;
  for (std::string l; std::getline(merged, l);)
    if (++n > 3 && !l.empty() && l[0] != '#' && l[0] != '!' && input.find(l) == std::string::npos)
      fuzz_tool::numbers_usable(l);
  fuzz_tool::file_numbers_usable("red.rej", {" => Reflection:"});
  return 0;
}
