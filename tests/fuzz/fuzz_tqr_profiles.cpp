// Fuzz target of the older plotter's profile-file frame: the first byte of
// an input chooses the format (100 to 105: the single-peak fit's result,
// the engine's profile file in all its layouts, JANA2000, RIETAN2000, DEBVIN,
// CIF), the rest is the file. The store is small (6 patterns of 300 points,
// 40 reflections) so that it has to grow or refuse. Besides crashes, hangs
// and accesses outside the store (AddressSanitizer), it checks that a file
// that was read leaves its counts within the store and the counters within
// the slots, and that a refused one gives its slots back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tarquil_store.h"
#include "platform/kit/kit.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  fresh_small_tarquil_store(false);
  const std::string name =
      (std::filesystem::temp_directory_path() / ("fuzz_tqr_profiles_" + std::to_string(::getpid()))).string();
  write_input_file(name, data, size);
  // OK for every message box; a single-crystal file (second line " Sinthet/lamb")
  // first gets the answers of its plot-type dialog.
  std::vector<std::string> answers;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nl = text.find('\n');
  if (data[0] % 6 == 1 && nl != std::string_view::npos && text.substr(nl + 1).substr(0, 13) == " Sinthet/lamb")
    answers = {"answer * " + std::to_string(1 + data[0] / 6 % 3) + " 1", "answer * 4 1"};
  answers.insert(answers.end(), 256, "ok");
  platform::script::install(answers);
  tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
  tf::buffer_mode = tf::user_axis_titles = false;
  tf::command_line_mode = true;
  tp::GLB1 = tp::GLB8 = tp::GLB9 = 0;
  tf::data_file_name = name;
  tf::numero_format = 100 + data[0] % 6;
  try {
    tf::lecture_rietveld_file();
  } catch (const platform::kit::script_error&) {
    // The answers queued above are a guess at the questions this input
    // raises (a file refused before its plot-type dialog shows a message box
    // first); an answer that does not fit ends this input, not the run.
    platform::script::uninstall();
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return 0;
  }
  check(tf::pattern_index >= 0 && tf::pattern_index <= tp::Max_Patterns);
  check(tf::nb_patterns >= 0 && tf::nb_patterns <= tp::Max_Patterns);
  if (tp::io_ok) {
    for (int k = 1; k <= tf::pattern_index; ++k)
      check(tp::nombre_de_points(k) >= 0 && tp::nombre_de_points(k) <= tp::MaxPoints);
    check(tp::nombre_de_points(4) <= tp::MaxRefl || tf::numero_format == 104 || tf::numero_format == 100);
    check(tp::n_excluded_regions >= 0 && tp::n_excluded_regions <= tp::n_excluded_max);
    check(tp::NPHASE >= 0 && tp::NPHASE <= tp::n_phases_max);
  } else if (!tf::sc_prf) {
    check(tf::pattern_index == 0 && tf::nb_patterns == 0);
  }
  platform::script::uninstall();
  std::error_code ec;
  std::filesystem::remove(name, ec);
  return 0;
}
