// Fuzz target of the dichotomy indexer's input file (.vti): each input is
// read as the program reads it (the input values, the error line and the
// peak lines, checked, into the search records), then given the first
// computation of a run: the zero mode and the passes of the searches, cubic
// only (the searches of lower symmetry are long by design, not by input).
// Besides crashes, hangs and undefined conversions (AddressSanitizer,
// UBSan with float-cast-overflow), it checks that the listing and the
// condensed results never hold a non-finite number.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vt04_main.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/script/script.h"

namespace {
namespace fs = std::filesystem;
namespace v4 = indexing::vantrel04;
using fuzz_outputs::non_finite;
using fuzz_outputs::slurp;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  auto file = [](const char* ext) { return fuzz_outputs::scratch("fuzz_vantrelix", ext); };
  const std::string input = file(".vti"), listing = file(".ind"), condensed = file(".ucp");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  platform::script::install(std::vector<std::string>(64, "ok"));
  indexing::vantrelix::front = indexing::vantrelix::front_data{};
  v4::init_vantrel04();
  namespace un = crystlib::units;
  un::open_unit(v4::dsd.listing_unit, listing, "replace");
  un::open_unit(v4::condensed_unit, condensed, "replace");
  try {
    indexing::vt04_main::vantrel_input in;
    indexing::vantrelix::read_peak_list(input, in);
    in.JC = 1;
    in.JT = in.JH = in.JO = in.JM = in.JTR = 0;
    indexing::vt04_main::run_searches(in);
  } catch (const crystlib::program_stop&) {
  }
  un::close_unit(v4::condensed_unit);
  un::close_unit(v4::dsd.listing_unit);
  platform::script::uninstall();
  check(!non_finite(slurp(listing), slurp(input)));
  check(!non_finite(slurp(condensed), slurp(input)));
  std::error_code ec;
  for (const std::string& f : {input, listing, condensed}) fs::remove(f, ec);
  return 0;
}
