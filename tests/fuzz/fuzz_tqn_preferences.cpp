// Fuzz target of the newer plotter's preferences file, as the program reads
// it at start-up and as "Load local pref." reads it: each input is the file.
// Besides crashes, hangs and sanitizer reports, it checks that a read either
// ends complete or names the group of lines that failed; that what a
// complete read stored is written back as lines that read again completely
// into the same lines; that a local load keeps the six program paths; and
// that the preferences dialog opens on what was read with its contour
// counts within their ranges.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tool_run.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_preferences.h"

namespace io = tarquilgl::tqn_io_files;
namespace pg = tarquilgl::tqn_param_global;
namespace pr = tarquilgl::tqn_preferences;

namespace {
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  fuzz_tool::scratch here("tqn_preferences");
  const std::string file = (std::filesystem::current_path() / "pref.set").string();
  fuzz_tool::write(file, std::string_view(reinterpret_cast<const char*>(data), size));

  tarquilgl::tqn_initialize::preferences_default();
  int flag = 1;
  std::string message;
  io::open_pref_file(file, flag, message);
  check(flag == 0 || flag == 1);
  check(flag == 0 ? message.empty() : message.rfind("Error reading ", 0) == 0);
  if (flag == 0) {
    const std::vector<std::string> written = io::settings_lines();
    fuzz_tool::write(file, joined(written));
    tarquilgl::tqn_initialize::preferences_default();
    io::open_pref_file(file, flag, message);
    if (flag != 0) std::fprintf(stderr, "fuzz target: written back, not read again: %s\n", message.c_str());
    check(flag == 0);
    check(io::settings_lines() == written);
    fuzz_tool::write(file, std::string_view(reinterpret_cast<const char*>(data), size));
  }

  // "Load local pref.": the program paths stay whatever the file holds.
  tarquilgl::tqn_initialize::preferences_default();
  pg::preferences.text_editor = "editor";
  pg::preferences.web_browser = "browser";
  const pg::preferences_type before = pg::preferences;
  int err = 0;
  std::string msg, info;
  pr::load_local(file, err, msg, info);
  check(err == 0 || !msg.empty());
  check(pg::preferences.text_editor == before.text_editor && pg::preferences.web_browser == before.web_browser &&
        pg::preferences.pdf_reader == before.pdf_reader && pg::preferences.cif_viewer == before.cif_viewer &&
        pg::preferences.ps_viewer == before.ps_viewer && pg::preferences.suite_dir == before.suite_dir);

  const pr::pref_session s = pr::open_session(pg::preferences);
  check(pg::preferences.contour_granularity >= 3 && pg::preferences.contour_granularity <= 50);
  check(s.working.contour_levels >= 4 && s.working.contour_levels <= 20 && s.working.contour_levels % 4 == 0);
  for (int level = 1; level <= 20; ++level) (void)pr::level_swatch(s, level);
  (void)pr::palette_a(s.working.contour_levels);
  return 0;
}
