// Fuzz target of the supercell program's input file (.sat): each input is
// the file read by the input step and, when its search stays small, the
// search it asks for (the supercells or the propagation vectors), on the
// script backend of the kit. Besides crashes, hangs and sanitizer reports it
// checks that only the program's own stop ends the reading and that the
// result file's lines hold no non-finite number.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "fuzz_check.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "tools/supercell/sup_mod.h"
#include "tools/supercell/wsupercell.h"

namespace sv = supercell::supercell_var;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  // Every question of the searches (a new tolerance, a key to go on) is
  // answered with the line "n".
  platform::script::install(std::vector<std::string>(256, "line n"));
  sv::reset();
  supercell::window_module::main_handle = realwin::create_main_window(
      {.title = "Super Cell", .left = 0.2, .top = 0.04, .width = 0.6, .height = 0.45, .style = realwin::WS_SCROLL_TEXT});
  std::vector<std::string> lines;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t p = 0; p <= text.size();) {
    const std::size_t nl = std::min(text.find('\n', p), text.size());
    lines.push_back(text.substr(p, nl - p));
    p = nl + 1;
  }
  sv::sv.infile = "f.sat";
  try {
    sv::input_data(lines);
    const auto& s = sv::sv;
    // The searches run only where they stay small: a few cells, a grid of
    // few points (estimated from the shortest axis and the finest tolerance).
    if (s.Kvt == 0) {
      const double cells = static_cast<double>(std::max(s.NTRIALS, 1)) * std::max(s.IaMax, 0) *
                           std::max(s.IbMax, 0) * std::max(s.IcMax, 0);
      if (cells <= 64) sv::superlattice();
    } else if (s.Kvt == 1) {
      double t = 1000.0;
      for (int i = 1; i <= s.NOBS; ++i) t = std::min(t, static_cast<double>(s.dSobs(i)));
      const double shortest = std::min({s.cell(1), s.cell(2), s.cell(3)});
      const double per_axis = s.ICOND == 0 ? 2.0 / (shortest * t) + 2.0
                                           : std::max({s.N_div_a, s.N_div_b, s.N_div_c, 0}) + 1.0;
      if (per_axis * per_axis * per_axis <= 20000.0) sv::k_search();
    }
  } catch (const crystlib::program_stop&) {
  }
  for (const std::string& l : sv::sv.out_lines) {
    if (l.rfind(" => Title:", 0) == 0) continue;  // the input's own text
    check(l.find("NaN") == std::string::npos);
    check(l.find("Infinity") == std::string::npos);
  }
  realwin::destroy_window(supercell::window_module::main_handle);
  platform::script::uninstall();
  return 0;
}
