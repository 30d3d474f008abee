// Fuzz target of the older plotter's two plot files: the first byte of an
// input chooses the plot graphics file (.tgf, the patterns as drawn) or the
// plot file (.tqr, the data files of a plot with its settings), the rest is
// the file, read as the File menu reads it into a small store (6 patterns
// of 300 points). Besides crashes, hangs and accesses outside the store
// (AddressSanitizer, UBSan with float-cast overflow), it checks that a tgf
// file that was read leaves its patterns and points within the store with
// finite values, that a refused one leaves no pattern, and that a tqr file
// that was read names no more data files than the store holds and a
// refusal names the item it stopped at.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tarquil_store.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace pf = tarquil::plot_files;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  fresh_small_tarquil_store(false);
  const bool tgf = data[0] % 2 == 0;
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("fuzz_tqr_plot_files_" + std::to_string(::getpid()) + (tgf ? ".tgf" : ".tqr")))
                               .string();
  write_input_file(name, data, size);
  platform::script::install(std::vector<std::string>(64, "ok"));
  tp::Npat = tp::nb_pattern_to_plot = 0;
  if (tgf) {
    tf::data_file_name = name;
    tarquil::tqr_plot::lecture_fichier_tgf();
    check(tp::Npat >= 0 && tp::Npat <= tp::MaxCourbes);
    if (tp::io_ok) {
      for (int k = 1; k <= tp::Npat; ++k) {
        const int n = tp::nombre_de_points(k);
        check(n >= 0 && n <= tp::MaxPoints);
        for (int i = 1; i <= n; ++i) check(std::isfinite(tp::X(i, k)) && std::isfinite(tp::Y(i, k)));
      }
    } else {
      check(tp::Npat == 0 && !pf::message_line.empty());
    }
  } else {
    tp::file_name = name;
    pf::lecture_fichier_tqr();
    if (tp::Lecture_ok)
      check(tp::nb_pattern_to_plot >= 0 && tp::nb_pattern_to_plot <= tp::MaxCourbes);
    else
      check(!pf::message_line.empty());
  }
  platform::script::uninstall();
  std::error_code ec;
  std::filesystem::remove(name, ec);
  return 0;
}
