// Helpers of the fuzz targets that run a program's reader and its first
// computation: a scratch file of the process, a file read back whole, and
// the check that an output holds no non-finite number.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace fuzz_outputs {

// <temp>/<stem>_<pid><ext>: one scratch file per fuzzing process.
inline std::string scratch(const std::string& stem, const std::string& ext) {
  return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ext)).string();
}

inline std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A non-finite number as the writers print it ("NaN", "Infinity", "-Inf"
// as a field of its own). A field that the input's text holds as well (a
// label, cut or not, a title) is the input's own, and so are the lines of a
// refusal, which name the value and quote the line.
inline bool non_finite(const std::string& text, const std::string& input) {
  auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::string f;
    for (char c : line + " ") {
      if (c == ' ' || c == '=' || c == ',' || c == '(' || c == ')' || c == ':' || c == '\t' || c == '"') {
        if (!f.empty()) out.push_back(f);
        f.clear();
      } else {
        f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    return out;
  };
  std::string own = input;  // the input's text, in lower case
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::set<std::string> bad = {"nan", "-nan", "+nan", "inf", "-inf", "+inf", "infinity", "-infinity",
                                            "+infinity"};
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.find("ERROR READING THE") != std::string::npos || l.rfind("   \"", 0) == 0) continue;
    for (const std::string& f : fields(l))
      if (bad.count(f) && own.find(f) == std::string::npos) return true;
  }
  return false;
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The first line in which a text written and the text written again from
// what was read back differ, to the error stream (what a broken read-back
// check has found).
inline void report_first_difference(const std::vector<std::string>& written, const std::vector<std::string>& again) {
  for (std::size_t i = 0; i < std::max(written.size(), again.size()); ++i) {
    const std::string a = i < written.size() ? written[i] : std::string("(none)");
    const std::string b = i < again.size() ? again[i] : std::string("(none)");
    if (a == b) continue;
    std::fprintf(stderr, "line %zu written: %s\nwritten again: %s\n", i + 1, a.c_str(), b.c_str());
    return;
  }
}

}  // namespace fuzz_outputs
