// Fuzz target of the newer plotter's profile-file reader: any bytes as a
// profile file, read into a fresh pair of store records. Besides crashes,
// hangs and out-of-bounds accesses, it checks that a successful read stays
// within the reader's tables and that every array holds what its count says.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "plotter_gl/tqn_format_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  namespace pg = tarquilgl::tqn_param_global;
  const std::string file = "/tmp/fuzz_prf_" + std::to_string(::getpid()) + ".prf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  pg::typebas b;
  pg::typeadd a;
  int ierr = 1;
  std::string msg;
  tarquilgl::tqn_format_files::read_format_prf(file, b, a, ierr, msg);
  std::remove(file.c_str());
  if (ierr == 0) {
    check(b.npts >= 0 && static_cast<int>(b.x.size()) == b.npts && static_cast<int>(b.y.size()) == b.npts);
    check(a.nphase >= 0 && a.nphase <= tarquilgl::tqn_format_files::max_prf_phases);
    check(a.nexcl >= 0 && a.nexcl <= pg::max_excluded_regions);
    check(a.nrefl == 0 || static_cast<int>(a.ReflXpos.size()) == a.nrefl);
    for (int i = 1; i <= a.nrefl; ++i) check(a.ReflNPhase(i) >= 1 && a.ReflNPhase(i) <= std::max(a.nphase, 1));
  } else {
    check(!msg.empty());
  }
  return 0;
}
