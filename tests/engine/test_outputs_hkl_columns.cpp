// The reflection and Fourier files read by words: every column of a row
// stands apart from the next, so that a reader finds as many numbers as the
// heading names, also where a value fills its field: a flight time past
// 10000 microseconds (a backscattering bank), intensities of a million
// counts and more (Hkl 1), the F^2 of a profile-matching phase in the F
// columns of the Fourier list (Fou -1: 10^4 and more in F10.4). A value
// that filled its columns ran into the one before it (34.8611600229.4).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The rows of a file (lines whose first word is an integer: headings begin
// with a letter, a '>' or a '(', the wavelength line of Hkl 4 with a real)
// each hold `columns` numbers; the count of rows and the largest value.
void check_rows(const std::string& file, size_t columns, int& rows, double& largest) {
  rows = 0;
  largest = 0.0;
  for (const std::string& row : rc::read_lines(file)) {
    const std::vector<std::string> w = words(row);
    if (w.empty() || !whole_integer(w[0])) continue;
    ++rows;
    ASSERT_EQ(w.size(), columns) << file << ": " << row;
    for (const std::string& t : w) {
      ASSERT_TRUE(whole_number(t)) << t << " in " << file << ": " << row;
      largest = std::max(largest, std::fabs(std::strtod(t.c_str(), nullptr)));
    }
  }
}

TEST(OutputsHklColumns, RowsKeepEveryColumnApart) {
  const fs::path data = fs::path(TEST_DATA_DIR) / "engine";
  const struct {
    const char* dir;
    const char* code;
    int hkl, fou;
    size_t hkl_columns, fou_columns;
    double beyond;  // a value of the rows reaches it
    bool one_cycle;
  } cases[] = {
      // Backscattering times of flight (18700 to 79200 microseconds).
      {"tof_cycle_job", "pbso4_tof", 1, 0, 11, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", 2, 0, 9, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", -2, 0, 5, 0, 0.0, true},
      {"tof_cycle_job", "pbso4_tof", 3, 0, 9, 0, 1.0e4, true},
      {"tof_cycle_job", "pbso4_tof", 4, 0, 6, 0, 0.0, true},
      {"tof_cycle_job", "pbso4_tof", 5, 0, 9, 0, 1.0e4, true},
      // Intensities of more than a million counts.
      {"tof_job", "al2o3_tof", 1, 0, 11, 0, 1.0e6, true},
      // F^2 of a profile-matching phase in the Fourier list.
      {"lebail_job", "lebail", 0, -1, 0, 7, 1.0e4, false},
      {"lebail_job", "lebail", 0, 1, 0, 7, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " Hkl " + std::to_string(c.hkl) + " Fou " + std::to_string(c.fou));
    rc::scratch_dir dir(rc::test_scratch_name("cols_") + "_" + c.code + "_" + std::to_string(c.hkl + 10) + "_" +
                        std::to_string(c.fou + 10));
    for (const char* ext : {".pcr", ".dat"}) fs::copy_file(data / c.dir / (std::string(c.code) + ext), std::string(c.code) + ext);
    // The output line with Hkl and Fou set; one cycle where it is enough.
    const std::string pcr = std::string(c.code) + ".pcr";
    std::vector<std::string> lines = rc::read_lines(pcr);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i].rfind("!Ipr Ppl Ioc Mat Pcr", 0) == 0) {
        char flags[128];
        std::snprintf(flags, sizeof flags, "   0   0   1   0   0   0   0   0   0   0  10   0   0%4d%4d   0   0", c.hkl,
                      c.fou);
        lines[i + 1] = flags;
      }
      if (c.one_cycle && lines[i].rfind("!NCY", 0) == 0) lines[i + 1].replace(0, 3, "  1");
    }
    {
      std::ofstream out(pcr, std::ios::binary);
      for (const auto& s : lines) out << s << '\n';
    }
    ASSERT_EQ(rc::run_tessicon({c.code}, "run.log"), 0) << rc::read_file("run.log");
    int rows = 0;
    double largest = 0.0;
    if (c.hkl != 0) check_rows(std::string(c.code) + ".hkl", c.hkl_columns, rows, largest);
    if (c.fou != 0) check_rows(std::string(c.code) + ".fou", c.fou_columns, rows, largest);
    EXPECT_GT(rows, 100);
    EXPECT_GE(largest, c.beyond);
  }
}

}  // namespace
