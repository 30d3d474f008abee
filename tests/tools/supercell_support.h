// Helpers of the supercell tests: the program's window on the script
// backend, input files written into a scratch folder, and the lines of the
// screen log and the result file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "test_temp.h"
#include "tools/supercell/sup_mod.h"
#include "tools/supercell/wsupercell.h"

namespace supercell_test {

namespace fs = std::filesystem;
namespace sv = supercell::supercell_var;

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find('\n', p);
    r.push_back(text.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return r;
}

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> r;
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

inline std::vector<std::string> fixture(const std::string& name) {
  return read_lines(fs::path(TEST_DATA_DIR) / "supercell" / name);
}

// The texts of the lines shown in the scrolling window so far.
inline std::vector<std::string> screen() {
  std::vector<std::string> r;
  const std::string pre = "scroll 1 \"";
  for (const auto& l : platform::script::log())
    if (l.rfind(pre, 0) == 0) r.push_back(l.substr(pre.size(), l.size() - pre.size() - 1));
  return r;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The module state fresh, the script backend with its answers and the main
// window open, as the program has them when it reads its input.
struct SupercellTest : ::testing::Test {
  void start(const std::vector<std::string>& answers = {}) {
    platform::script::install(answers);
    sv::reset();
    supercell::window_module::main_handle = realwin::create_main_window(
        {.title = "Super Cell", .left = 0.2, .top = 0.04, .width = 0.6, .height = 0.45, .style = realwin::WS_SCROLL_TEXT});
  }
  void TearDown() override { platform::script::uninstall(); }
};

}  // namespace supercell_test
