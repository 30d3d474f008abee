// Helpers of the tests of the editor's section dialogs: a scratch folder
// holding a copy of a control file with its companions, the model read
// from it, and the control file the write sequence makes of the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_par_win.h"
#include "engine/dfinou.h"
#include "platform/kit/kit.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "test_pcr_phase_support.h"

namespace dialogs_test {

namespace fs = std::filesystem;
namespace si = scrivel::scrivel_initialize;
namespace ti = engine::tessival_inout;
namespace script = platform::script;

inline std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(TEST_DATA_DIR) / "engine", fs::path(EXAMPLES_DIR)})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".pcr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct Dialogs : ::testing::Test {
  void SetUp() override {
    script::install();
    winteracter::set_resources(scrivel::resources());
    scrivel::scrivel_par_win::var_sep = "/";
    scrivel::scrivel_par_win::var_manual = "/manual/";
    old_dir = fs::current_path();
  }
  void TearDown() override {
    si::model_loaded = false;
    si::close_pcrfile();
    fs::current_path(old_dir);
    script::uninstall();
  }
  static bool logged(const std::string& part) {
    for (const auto& l : script::log())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Copies a control file (with the other files of its folder) into the
  // scratch folder as job.pcr and reads it; false when the editor refuses it.
  bool open_copy(const fs::path& src, const std::string& code = "job") {
    for (const auto& e : fs::directory_iterator(src.parent_path()))
      if (e.is_regular_file() && e.path().extension() != ".pcr")
        fs::copy_file(e.path(), dir.path() / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(src, dir.path() / (code + ".pcr"), fs::copy_options::overwrite_existing);
    fs::current_path(dir.path());
    ti::FILENAM = (dir.path() / code).string();
    script::add_answers({"ok", "ok", "ok", "ok"});
    const bool ok = si::read_pcrfile();
    platform::kit::kit().script.clear();
    script::clear_log();
    return ok;
  }
  // The control file the model gives now (the write sequence's text).
  static std::string saved_text() {
    std::vector<std::string> lines;
    std::string why;
    EXPECT_TRUE(si::write_sequence_text(lines, why)) << why;
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
  // Saves the model and reads it back through the engine's reader.
  void save_and_reread() {
    ASSERT_TRUE(si::save_pcrfile());
    script::add_answers({"ok", "ok"});
    ASSERT_TRUE(si::read_pcrfile());
    platform::kit::kit().script.clear();
  }
  pcr_phase_test::scratch_dir dir{"scrivel_dialogs_"};
  fs::path old_dir;
};

// The lines that differ between two texts of the same length, or all of
// the longer one's extra lines.
inline std::vector<std::string> changed_lines(const std::string& a, const std::string& b) {
  const auto la = lines_of(a), lb = lines_of(b);
  std::vector<std::string> out;
  for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "", y = i < lb.size() ? lb[i] : "";
    if (x != y) out.push_back(x + " => " + y);
  }
  return out;
}

}  // namespace dialogs_test
