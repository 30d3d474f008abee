// Fuzz target of the representation-analysis program's input (.opr): each
// input is the input file of a run through the whole program (reading, the
// representations of the little group, the orbits of the sites, the basis
// functions and the block file). Besides crashes, hangs and sanitizer
// reports it checks that the run ends with status 0 or 1 and that the block
// file and the propagation vector of the listing hold usable numbers.
#include <cstdint>

#include "fuzz_tool_run.h"
#include "tools/modarix/mod_modarix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const fuzz_tool::scratch in_scratch("modarix");
  // The first byte chooses the extension the program looks for.
  const bool smb = size > 0 && (data[0] & 1);
  fuzz_tool::write(smb ? "u.smb" : "u.opr", std::string_view(reinterpret_cast<const char*>(data), size));
  const char* argv[] = {"modarix", "u"};
  const int status = modarix::mod_modarix::modarix_main(2, argv);
  check(status == 0 || status == 1);
  fuzz_tool::file_numbers_usable("u.zv", {"BASR", "BASI", "     ", "   0"});
  fuzz_tool::file_numbers_usable("u.mdx", {" => Propagation vector: "});
  return 0;
}
