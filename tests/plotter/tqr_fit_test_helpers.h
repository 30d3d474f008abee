// Helpers of the single-peak fit tests: whole text files, golden texts and
// the refusal of a fit input file cut short.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"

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

// A fit input file cut to its first keep lines (written as "cut.pik" in dir)
// is refused as a wrong format: the run, given the file, does not abort,
// writes no listing out_file, closes the file's unit and uses every answer.
template <class Run>
void expect_refused_as_wrong_format(const std::filesystem::path& dir, std::vector<std::string> lines,
                                    std::size_t keep, const std::filesystem::path& out_file, Run&& run) {
  lines.resize(keep);
  write_file(dir / "cut.pik", lines);
  platform::script::clear_log();
  const int first_free = crystlib::units::free_unit(20, 400);
  bool abort = false;
  run(dir / "cut.pik", abort);
  EXPECT_FALSE(abort) << keep;
  bool told = false;
  for (const std::string& l : platform::script::log())
    if (l.find("Wrong PIK file format") != std::string::npos) told = true;
  EXPECT_TRUE(told) << keep;
  EXPECT_EQ(tarquil::tarquil_params::click_on_ok, 0) << keep;
  EXPECT_EQ(crystlib::units::free_unit(20, 400), first_free) << keep;
  EXPECT_FALSE(std::filesystem::exists(out_file)) << keep;
  EXPECT_EQ(platform::script::answers_left(), 0u) << keep;
}
