// Fuzz target of the molecule converter: each input is the crystal file of a
// run through the whole program (reading of the molecules, frames and cell,
// the conversions of every molecule and the rigid-body blocks). Besides
// crashes, hangs and sanitizer reports it checks that the run ends with
// status 0 or 1 and that the rigid-body blocks hold usable numbers.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_tool_run.h"
#include "tools/zettrin/mol_param.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("zettrin");
  fuzz_tool::write("m.ocf", std::string_view(reinterpret_cast<const char*>(data), size));
  const int status = zettrin::mol_param::run({"m.ocf"});
  check(status == 0 || status == 1);
  // The block lines: after an atom's name and type (11 characters) only
  // numbers; the lines of codes and coordinates begin with blanks.
  std::istringstream out(fuzz_tool::read("m.tpcr"));
  bool block = false;
  for (std::string l; std::getline(out, l);) {
    if (l.rfind("!Atom Typ", 0) == 0) block = true;
    if (l.rfind(" =>", 0) == 0) block = false;
    if (!block || l.empty() || l[0] == '!') continue;
    fuzz_tool::numbers_usable(l[0] == ' ' ? std::string_view(l) : std::string_view(l).substr(std::min<std::size_t>(11, l.size())));
  }
  return 0;
}
