// Fuzz target of the trial-and-error indexer's input file (.INP): each input
// is read data set by data set as the program reads it (instrument line,
// title, observed lines, keyword section, the conversion to sin^2(theta)
// and the base-line adjustment), each data set that reads going through its
// search. Besides crashes, hangs and undefined conversions (AddressSanitizer,
// UBSan with float-cast-overflow), it checks that the listing and the
// condensed file never hold a non-finite number.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_refine.h"

namespace {
namespace fs = std::filesystem;
namespace mo = indexing::morlin;
using fuzz_outputs::non_finite;
using fuzz_outputs::slurp;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  auto file = [](const char* ext) { return fuzz_outputs::scratch("fuzz_morlinix", ext); };
  const std::string input = file(".INP"), listing = file(".out"), condensed = file(".cnd");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  namespace un = crystlib::units;
  mo::reset_run_data();
  mo::input_file_name = input;
  un::open_unit(mo::in_unit, input, "old", "asis", "read");
  un::open_unit(mo::out_unit, listing, "replace");
  un::open_unit(mo::condensed_unit, condensed, "replace");
  mo::label_list labels(mo::max_obs_lines), saved(mo::max_obs_lines);
  try {
    mo::run_data_sets(labels, saved);
  } catch (const crystlib::program_stop&) {
  }
  un::close_unit(mo::in_unit);
  un::close_unit(mo::out_unit);
  un::close_unit(mo::condensed_unit);
  for (auto& w : mo::window_lines) w.clear();
  check(!non_finite(slurp(listing), slurp(input)));
  check(!non_finite(slurp(condensed), slurp(input)));
  std::error_code ec;
  for (const std::string& f : {input, listing, condensed}) fs::remove(f, ec);
  return 0;
}
