// Support of the windowed engine's tests: a run of tessiwin in the test
// process on the script backend (answers in, the kit's log out), control
// files made from the bundled example, and file comparisons that leave out
// the lines holding the date and the elapsed time of a run.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/fcal1.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/windowed/windowed.h"
#include "engine/windowed/zv_tqgraph_params.h"
#include "platform/script/script.h"
#include "test_run_control_support.h"

namespace windowed_test {

namespace fs = std::filesystem;
namespace rc = run_control_test;

struct run_result {
  int status = 0;                 // 0 at the normal end, else the stop's status
  std::string stop;               // the stop's message
  std::vector<std::string> log;   // the kit's log
  size_t answers_left = 0;
  std::string error;              // a script that ran out or did not fit
};

// Runs tessiwin with the arguments and the script of answers; the settings
// (tessival.dir) and the stop-request file live in cfg.
// after_install (optional) runs once the windowed forms are in place, to put
// a test's own hook into the engine's tables.
inline run_result run_tessiwin(const std::vector<std::string>& args, const std::vector<std::string>& answers,
                               const fs::path& cfg, void (*after_install)() = nullptr) {
  fs::create_directories(cfg);
  ::setenv("TESSIVAL", cfg.string().c_str(), 1);
  run_result r;
  // As a new process starts: no sequential mode left from an earlier run,
  // and no arrays (a larger job of an earlier test leaves them sized for it,
  // and the listing gives the memory they hold).
  engine::tessival_inout::L_CYCLIC = 0;
  engine::tessival_params::deallocate_all();
  engine::tessival_params::memo = engine::tessival_params::memo_fixed;
  engine::windowed::install();
  if (after_install) after_install();
  platform::script::install(answers);
  engine::tessival_2k::program_arguments = args;
  try {
    engine::windowed::tessiwin();
  } catch (const crystlib::program_stop& s) {
    r.status = s.status();
    r.stop = s.what();
  } catch (const std::exception& e) {
    r.status = -1;
    r.error = e.what();
  }
  r.log = platform::script::log();
  r.answers_left = platform::script::answers_left();
  platform::script::uninstall();
  engine::windowed::restore_console();
  engine::windowed::zv_tqgraph_params::main_window = 0;
  engine::windowed::zv_tqgraph_params::plot_window = 0;
  engine::tessival_inout::LOGFIL = 6;
  crystlib::units::close_all();
  ::unsetenv("TESSIVAL");
  return r;
}

inline bool has_line(const std::vector<std::string>& log, const std::string& line) {
  for (const auto& l : log)
    if (l == line) return true;
  return false;
}
inline int count_containing(const std::vector<std::string>& log, const std::string& part) {
  int n = 0;
  for (const auto& l : log)
    if (l.find(part) != std::string::npos) ++n;
  return n;
}
inline std::string joined(const std::vector<std::string>& log) {
  std::string s;
  for (const auto& l : log) s += l + "\n";
  return s;
}

// The bundled example's control file with Ls2, NCY and Pcr changed; with Ls2
// 4 or -4 the plot range line closes the file.
inline void write_example_pcr(const fs::path& to, int ls2, int ncy = 0, int pcr = 1) {
  std::ifstream in(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("!Ipr Ppl", 0) == 0) {
      std::istringstream w(lines[i + 1]);
      std::vector<int> v;
      for (int x; w >> x;) v.push_back(x);
      v[4] = pcr;
      v[6] = ls2;
      std::string s;
      for (int x : v) {
        std::string t = std::to_string(x);
        s += std::string(4 - t.size(), ' ') + t;
      }
      lines[i + 1] = s;
    }
    if (lines[i].rfind("!NCY", 0) == 0 && ncy > 0) {
      std::string t = std::to_string(ncy);
      lines[i + 1] = std::string(3 - t.size(), ' ') + t + lines[i + 1].substr(3);
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (ls2 == 4 || ls2 == -4) {
    lines.push_back("!  2Th1/TOF1    2Th2/TOF2  Pattern #  1");
    lines.push_back("      20.000     100.000");
  }
  std::ofstream out(to);
  for (const auto& l : lines) out << l << "\n";
}

inline void copy_example_data(const fs::path& to) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", to, fs::copy_options::overwrite_existing);
}

// A file's lines without those of the run's date and elapsed time.
inline std::vector<std::string> lines_without_clock(const fs::path& p) {
  static const std::regex clock(R"(Date: |CPU Time:| minutes\s*$)");
  std::vector<std::string> out;
  for (const auto& l : rc::read_lines(p))
    if (!std::regex_search(l, clock)) out.push_back(l);
  return out;
}

}  // namespace windowed_test
