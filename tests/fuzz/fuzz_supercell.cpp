// Fuzz target of the supercell program's input file (.sat): each input is
// the file read by the input step and, when its search stays small, the
// search it asks for (the supercells or the propagation vectors), on the
// script backend of the kit. Besides crashes, hangs and sanitizer reports it
// checks that only the program's own stop ends the reading and that the
// result file's lines hold no non-finite number but the unbounded F.O.M. of
// an exact match (R_factor 0), which the program shows as Infinity in the
// F.O.M.'s own fields.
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

namespace {

// True when the line's one "Infinity" fills an F.O.M. field of the supercell
// search: a progress line, the best-F.O.M. head, a best-cell line or a row of
// the ordered lists (the 0-based column where the word starts).
bool unbounded_fom_only(const std::string& l) {
  const std::size_t p = l.find("Infinity");
  if (p == std::string::npos) return true;
  if (l.find("Infinity", p + 1) != std::string::npos) return false;
  const auto starts = [&](const char* head) { return l.rfind(head, 0) == 0; };
  if (starts(" => SOLUTION No:") && l.compare(32, 11, " )  F.O.M.:") == 0) return p == 49;
  if (starts(" => Best solution for  F.O.M = ")) return p == 31;
  if (starts(" => The best cell is:") && l.compare(34, 13, "   (F.O.M. = ") == 0) return p == 47;
  return l.size() >= 64 && l.compare(4, 2, " (") == 0 && p == 56;
}

}  // namespace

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
    check(unbounded_fom_only(l));
  }
  realwin::destroy_window(supercell::window_module::main_handle);
  platform::script::uninstall();
  return 0;
}
