// What the editor's tests share: the corpus of control files of the
// fixtures and examples, and the search of the kit's log.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/script/script.h"

namespace editor_test {

inline std::vector<std::filesystem::path> corpus() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(TEST_DATA_DIR) / "engine", fs::path(EXAMPLES_DIR)})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".pcr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a line of the kit's log holds the text.
inline bool logged(const std::string& part) {
  for (const auto& l : platform::script::log())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace editor_test
