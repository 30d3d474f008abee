// Fuzz target of the editor's settings file (scrivel.set, which a user may
// edit by hand): any bytes as the file's lines, read into the settings and
// written back as the editor saves them. Besides crashes, hangs and
// sanitizer reports, it checks that no more tools are kept than the menu
// holds, each label within its length, and that the settings written read
// back into the same settings (written again, the same lines).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "editor/scrivel_par_win.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"

namespace pw = scrivel::scrivel_par_win;

namespace {
std::vector<std::string> read_and_write(const std::vector<std::string>& lines) {
  pw::parse_settings(lines, true);
  check(pw::num_prog >= 0 && pw::num_prog <= pw::max_tools);
  for (int i = 0; i < pw::num_prog; ++i) check(pw::user_tools[i].label.size() <= pw::tool_label_length);
  return pw::settings_lines();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  pw::var_system = "UNIX";
  std::vector<std::string> lines;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::vector<std::string> written = read_and_write(lines);
  const std::vector<std::string> again = read_and_write(written);
  if (again != written) fuzz_outputs::report_first_difference(written, again);
  check(again == written);
  return 0;
}
