// Fuzz target of the engine's dimension file (tessival.dim, four lines of
// "name = value ! comment" giving MaxPOINT, MaxREFLT, MaxPARAM and MaxOVERL):
// any bytes as the file in the run's folder, read as a run starts. Besides
// crashes, hangs and sanitizer reports, it checks that a file either stops
// the run with a message naming the file and the line, leaving the
// dimensions as they were, or gives four positive dimensions with MaxREFLT
// within the packing of a point's reflection range.
#include <cstdint>
#include <string>

#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "fuzz_tool_run.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace un = crystlib::units;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("dimensions");
  fuzz_tool::write("tessival.dim", std::string_view(reinterpret_cast<const char*>(data), size));
  tp::MaxPOINT = 11, tp::MaxREFLT = 12, tp::MaxPARAM = 13, tp::MaxOVERL = 14;
  un::open_unit(34, "console.txt", "replace", "rewind", "write");
  ti::LOGFIL = 34;
  bool stopped = false;
  try {
    tp::read_dimensions();
  } catch (const crystlib::program_stop&) {
    stopped = true;
  }
  un::close_unit(34);
  ti::LOGFIL = 6;
  if (stopped) {
    const std::string console = fuzz_tool::read("console.txt");
    check(console.find("tessival.dim, line ") != std::string::npos);
    check(tp::MaxPOINT == 11 && tp::MaxREFLT == 12 && tp::MaxPARAM == 13 && tp::MaxOVERL == 14);
  } else {
    check(tp::MaxPOINT > 0 && tp::MaxREFLT > 0 && tp::MaxPARAM > 0 && tp::MaxOVERL > 0);
    check(tp::MaxREFLT <= 46340);
  }
  return 0;
}
