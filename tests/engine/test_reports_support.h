// Helpers of the cycle-report tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace reports_test {

// The lines of a text file (none when it cannot be read).
inline std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

}  // namespace reports_test
