// The bundled SiC + Zn job refined by the built engine in a scratch folder,
// with the profile-file layout chosen by the job's Prf output option (1 the
// compact layout, 3 and -3 the two column layouts): the plotter's tests read
// the profile file the engine writes, not a copy of its layout.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/fortran_format.h"
#include "platform/os/os.h"

namespace plotter_gl_test {

// Runs the engine on a copy of the example in dir with the given Prf option;
// the path of the profile file written, empty when the run failed.
inline std::filesystem::path engine_sic_zn_prf(const std::filesystem::path& dir, int prf) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(ex / "sic_zn.dat", dir / "sic_zn.dat", fs::copy_options::overwrite_existing);
  std::ifstream in(ex / "sic_zn.pcr");
  std::ostringstream out;
  bool after_output_heading = false;
  for (std::string l; std::getline(in, l);) {
    if (after_output_heading) {
      // The output-option line: Prf is its tenth value.
      std::istringstream words(l);
      std::string line;
      int v = 0;
      for (int k = 1; words >> v; ++k) line += crystlib::fortran_format::write("(i4)", {k == 10 ? prf : v});
      l = line;
    }
    after_output_heading = l.rfind("!Ipr Ppl Ioc", 0) == 0;
    out << l << "\n";
  }
  std::ofstream(dir / "sic_zn.pcr") << out.str();
  const auto r = platform::os::spawn_empty_input(TESSICON_PATH, {"sic_zn"}, dir.string(), true);
  const fs::path prf_file = dir / "sic_zn.prf";
  if (!r.started || r.exit_status != 0 || !fs::exists(prf_file)) return {};
  return prf_file;
}

}  // namespace plotter_gl_test
