// What the editor's tests share: the control files of the fixtures and
// examples, and the search of the script log.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/script/script.h"

namespace editor_test {

// Every control file of tests/data/engine and examples, by name.
inline std::vector<std::filesystem::path> corpus() {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& root : {std::filesystem::path(TEST_DATA_DIR) / "engine", std::filesystem::path(EXAMPLES_DIR)})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".pcr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a line of the script log holds the text.
inline bool logged(const std::string& part) {
  for (const auto& l : platform::script::log())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace editor_test
