// The reflection file of a time-of-flight pattern whose flight times pass
// 10000 microseconds (a backscattering bank): in every layout of Hkl each
// column of a row stands apart from the next, so that a reader by words
// finds as many numbers as the heading names (a time written with four
// decimals in ten columns filled them and ran into the column before it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

std::vector<std::string> words(const std::string& l) {
  std::istringstream w(l);
  std::vector<std::string> f;
  for (std::string t; w >> t;) f.push_back(t);
  return f;
}

bool whole_integer(const std::string& t) {
  char* end = nullptr;
  std::strtol(t.c_str(), &end, 10);
  return !t.empty() && *end == '\0';
}

bool whole_number(const std::string& t) {
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return !t.empty() && *end == '\0';
}

TEST(OutputsHklColumns, TimeOfFlightRowsKeepEveryColumnApart) {
  const fs::path job = fs::path(TEST_DATA_DIR) / "engine" / "tof_cycle_job";
  const struct {
    int hkl;
    size_t columns;  // numbers of a row
  } layouts[] = {{1, 11}, {2, 9}, {-2, 5}, {3, 9}, {4, 6}, {5, 9}};
  for (const auto& l : layouts) {
    SCOPED_TRACE("Hkl " + std::to_string(l.hkl));
    rc::scratch_dir dir(rc::test_scratch_name("hklcols_") + "_" + std::to_string(l.hkl + 10));
    for (const char* f : {"pbso4_tof.pcr", "pbso4_tof.dat"}) fs::copy_file(job / f, f);
    // The output line with Hkl set, one cycle.
    std::vector<std::string> lines = rc::read_lines("pbso4_tof.pcr");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("!Ipr Ppl Ioc Mat Pcr", 0) == 0) {
        char flags[128];
        std::snprintf(flags, sizeof flags, "   0   0   1   0   0   0   0   0   0   0  10   0   0%4d   0   0   0", l.hkl);
        lines[i + 1] = flags;
      }
      if (lines[i].rfind("!NCY", 0) == 0) lines[i + 1].replace(0, 3, "  1");
    }
    {
      std::ofstream out("pbso4_tof.pcr", std::ios::binary);
      for (const auto& s : lines) out << s << '\n';
    }
    ASSERT_EQ(rc::run_tessicon({"pbso4_tof"}, "run.log"), 0) << rc::read_file("run.log");
    int rows = 0, beyond = 0;
    for (const std::string& row : rc::read_lines("pbso4_tof.hkl")) {
      const std::vector<std::string> w = words(row);
      // A reflection row begins with an integer (headings with a letter, a
      // '>' or a '(', the wavelength line of Hkl 4 with a real).
      if (w.empty() || !whole_integer(w[0])) continue;
      ++rows;
      ASSERT_EQ(w.size(), l.columns) << row;
      for (const std::string& t : w) ASSERT_TRUE(whole_number(t)) << t << " in " << row;
      for (const std::string& t : w)
        if (std::strtod(t.c_str(), nullptr) >= 10000.0) ++beyond;
    }
    EXPECT_GT(rows, 100);
    // The layouts that hold the position hold times beyond 10000.
    if (l.hkl != -2 && l.hkl != 4) {
      EXPECT_GT(beyond, 100);
    }
  }
}

}  // namespace
