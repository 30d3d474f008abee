// Helpers of the single-peak fit tests: whole text files and golden texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> read_file(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline void write_file(const std::filesystem::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << "\n";
}

// The result files of a run, cut to their stable parts, one golden text:
// every line of the small files, the head and the last line of the profile
// file, the preamble of the listing.
inline std::vector<std::string> files_golden(const std::string& base, const std::vector<std::string>& suffixes) {
  std::vector<std::string> out;
  for (const std::string& s : suffixes) {
    const auto lines = read_file(base + s);
    out.push_back("==== " + s);
    if (s == "_PF.ZLF" || s == "_TOF.prf") {
      for (std::size_t i = 0; i < lines.size() && i < 14; ++i) out.push_back(lines[i]);
      if (!lines.empty()) out.push_back(lines.back());
    } else if (s == "_PF.OUT") {
      for (const std::string& l : lines) {
        if (l.find("Marquardt Least Squares") != std::string::npos) break;
        out.push_back(l);
      }
    } else {
      out.insert(out.end(), lines.begin(), lines.end());
    }
  }
  // The scratch folder stands as <dir>.
  const std::string dir = std::filesystem::path(base).parent_path().string();
  for (std::string& l : out)
    for (std::size_t at; !dir.empty() && (at = l.find(dir)) != std::string::npos;) l.replace(at, dir.size(), "<dir>");
  return out;
}

// Compares with a committed golden file of tests/data/plotter;
// TQR_FIT_WRITE_GOLDEN=1 writes it instead (to be checked by hand).
inline void check_golden(const std::vector<std::string>& lines, const char* name) {
  const std::filesystem::path golden = std::filesystem::path(TEST_DATA_DIR) / "plotter" / name;
  if (std::getenv("TQR_FIT_WRITE_GOLDEN") != nullptr) write_file(golden, lines);
  const auto want = read_file(golden);
  ASSERT_EQ(lines.size(), want.size()) << name;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], want[i]) << name << " line " << i + 1;
}
