// Fuzz target of the editor's opening and saving of a control file: each
// input is the control file, opened as the editor opens one (the engine's
// reader, then the comments of a file the engine rewrote that the editor
// keeps: the data file of the run and every phase's R_Bragg), boxes
// answered on the script backend of the kit. Besides crashes, hangs and
// sanitizer reports (float-cast overflow included), it checks that every
// R_Bragg the model keeps is a finite number, that a save the editor takes
// writes R_Bragg comments of finite numbers, and that a refused save is not
// refused for one of those comments (a comment the engine writes for the
// user must not stop the save of the model). A file the editor saved opens
// again, and saved once more it is the same file: what the editor writes it
// reads back unchanged.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_par_win.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "fuzz_check.h"
#include "fuzz_tool_run.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

namespace si = scrivel::scrivel_initialize;
namespace tp = engine::tessival_params;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  static const bool ready = [] {
    winteracter::set_resources(scrivel::resources());
    scrivel::scrivel_par_win::var_sep = "/";
    return true;
  }();
  (void)ready;
  fuzz_tool::scratch here("scrivel_pcr");
  fuzz_tool::write("f.pcr", std::string_view(reinterpret_cast<const char*>(data), size));
  platform::script::install(std::vector<std::string>(64, "ok"));
  engine::tessival_inout::FILENAM = "f";
  if (si::read_pcrfile()) {
    for (int n = 1; n <= tp::R_braggs.size(1); ++n)
      for (int p = 1; p <= tp::R_braggs.size(2); ++p) check(std::isfinite(tp::R_braggs(n, p)));
    platform::script::clear_log();
    if (si::save_pcrfile()) {
      const std::string bragg = "  ==> Current R_Bragg for Pattern#";
      std::istringstream in(fuzz_tool::read("f.pcr"));
      for (std::string l; std::getline(in, l);) {
        const std::size_t at = l.find(bragg);
        if (l.rfind("!  Data for PHASE number:", 0) == 0 && at != std::string::npos)
          fuzz_tool::numbers_usable(std::string_view(l).substr(at + bragg.size()));
      }
      const std::string saved = fuzz_tool::read("f.pcr");
      si::model_loaded = false;
      si::close_pcrfile();
      engine::tessival_inout::FILENAM = "f";
      platform::script::clear_log();
      const bool reopened = si::read_pcrfile();
      if (!reopened)
        for (const std::string& l : platform::script::log()) std::fprintf(stderr, "%s\n", l.c_str());
      check(reopened);
      check(si::save_pcrfile());
      const std::string again = fuzz_tool::read("f.pcr");
      if (again != saved) {
        // The first line that differs, to the error stream.
        std::istringstream a(saved), b(again);
        for (int n = 1;; ++n) {
          std::string la, lb;
          const bool more_a = static_cast<bool>(std::getline(a, la));
          const bool more_b = static_cast<bool>(std::getline(b, lb));
          if (!more_a && !more_b) break;
          if (la != lb) {
            std::fprintf(stderr, "line %d saved: %s\nsaved again: %s\n", n, la.c_str(), lb.c_str());
            break;
          }
        }
      }
      check(again == saved);
    } else {
      for (const std::string& l : platform::script::log()) check(l.find("R_Bragg") == std::string::npos);
    }
  }
  si::model_loaded = false;
  si::close_pcrfile();
  platform::script::uninstall();
  return 0;
}
