// Fuzz target of the trial-and-error indexer's reading of its own result
// files at the end of a run: the condensed file (.cnd, the solution's cell
// under "CYCLE RESULTS" and its crystal system) for the profile-matching
// control file (X-rays, the instrument chosen in the dialog on the script
// backend of the kit) and the CRY file, then the listing (.out, every
// "TOTAL NUMBER OF LINES =" block) for the cell summary. An input holding a
// form feed is the condensed file (before it) and the listing (after it);
// one without is both. Besides crashes, hangs and sanitizer reports
// (float-cast overflow included), it checks that every file written holds
// usable numbers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "fuzz_tool_run.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlinix/morlinix_front.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/script/script.h"

namespace mx = indexing::morlinix;
namespace vx = indexing::vantrelix;
namespace mo = indexing::morlin;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("morlinix_results");
  auto [cnd, out] = fuzz_tool::split(data, size);
  if (out.empty()) out = cnd;
  fuzz_tool::write("r.cnd", cnd);
  fuzz_tool::write("r.out", out);
  const fs::path dir = fs::current_path();
  mx::win = mx::morlinix_data{};
  mx::win.condensed_file_name = (dir / "r.cnd").string();
  mx::win.listing_file_name = (dir / "r.out").string();
  mx::win.pcr_file_name = (dir / "r.pcr").string();
  mx::win.cry_file_name = (dir / "r.cry").string();
  mx::win.input_file_name = (dir / "r.dat").string();
  mo::n_peaks = 3;
  mo::peak_positions(1) = 27.366f, mo::peak_positions(2) = 31.703f, mo::peak_positions(3) = 45.45f;
  mo::has_background = 0;
  mo::wavelength = 1.5406f;
  mo::instrument_code = 0;
  vx::front = vx::front_data{};
  vx::front.settings.pcr_answered = true;
  vx::front.settings.create_PCR_input_file = true;
  vx::front.settings.create_CRY_input_file = true;
  vx::front.settings.create_expo_input_file = false;
  platform::script::install(std::vector<std::string>(64, "ok"));
  try {
    mx::creation_fichier_pcr();
    mx::creation_fichier_cry();
  } catch (const crystlib::program_stop&) {
  }
  platform::script::uninstall();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string ext = e.path().extension().string();
    // The summary too: a count of lines of three digits or more is written
    // whole, not as asterisks.
    if (ext == ".cry" || ext == ".pcr" || ext == ".sum") fuzz_tool::file_numbers_usable(e.path().string());
  }
  return 0;
}
