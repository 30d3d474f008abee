// Fuzz target of the dichotomy indexer's reading of its condensed results
// (.ucp) and of the background points beside them (_background.xy), as the
// end of a run reads them to make the files of its solutions: the CRY files
// with the cell summary, and a profile-matching control file per solution
// (X-rays, the instrument chosen in the dialog on the script backend of the
// kit). An input holding a form feed is the condensed file (before it) and
// the background file (after it); one without is the condensed file alone.
// Besides crashes, hangs and sanitizer reports (float-cast overflow
// included), it checks that only the program's own stop ends the reading
// and that every file written holds usable numbers (the refusals name the
// file and its line).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "fuzz_tool_run.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/script/script.h"

namespace vx = indexing::vantrelix;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const fuzz_tool::scratch in_scratch("vantrelix_solutions");
  const auto [ucp, background] = fuzz_tool::split(data, size);
  fuzz_tool::write("s.ucp", ucp);
  if (!background.empty()) fuzz_tool::write("s_background.xy", background);
  const std::string base = (fs::current_path() / "s").string();
  vx::front = vx::front_data{};
  vx::front.settings.pcr_answered = true;
  vx::front.settings.create_PCR_input_file = true;
  vx::front.settings.create_CRY_input_file = true;
  vx::front.settings.create_expo_input_file = false;
  vx::front.wavelength = 1.5406f;
  vx::front.peak_positions = {10.0f, 22.5f, 35.0f};
  platform::script::install(std::vector<std::string>(64, "ok"));
  try {
    vx::creation_fichiers_cry(base);
    vx::creation_fichiers_pcr(base);
  } catch (const crystlib::program_stop&) {
  }
  platform::script::uninstall();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::current_path(), ec)) {
    const std::string ext = e.path().extension().string();
    // The summary too: a count of lines of three digits or more is written
    // whole, not as asterisks.
    if (ext == ".cry" || ext == ".pcr" || ext == ".sum") fuzz_tool::file_numbers_usable(e.path().string());
  }
  return 0;
}
