// The indices of satellites (h + k, with k a propagation vector) in the files
// read by words: the reflection file of Hkl 1, the listing's reflection table
// and the magnetic reflection list of the phase. An index of -10 or less
// fills the eight columns of its F8.4 field and once ran into the column
// before it ("  1-10.0000  0.0000  1.5000"): a reader found one word for the
// vector number and H1. Each index now stands apart and reads back as h + k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

bool number(const std::string& t, double& v) {
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return !t.empty() && *end == '\0';
}

bool integer(const std::string& t, int& v) {
  char* end = nullptr;
  v = static_cast<int>(std::strtol(t.c_str(), &end, 10));
  return !t.empty() && *end == '\0';
}

// The value is an integer plus the component k, to the four decimals of the
// column (or the fewer decimals a wide value keeps).
bool index_of(double H, double k) {
  const double i = H - k;
  return std::fabs(i - std::round(i)) < 2.0e-3;
}

// The MnF2 job with a magnetic phase of propagation vector (0, 0, 1/2) in
// P -1 (a half sphere of indices, negative ones among them), its cell made
// long along one axis so that that index reaches beyond 10 at 2 A; one cycle,
// nothing refined, the reflection file of Hkl 1 (or another) asked for.
void write_job(const std::string& code, const std::string& cell, int npr, int hkl = 1) {
  const fs::path data = fs::path(TEST_DATA_DIR) / "engine" / "mag_job";
  fs::copy_file(data / "mnf2.dat", code + ".dat");
  std::vector<std::string> lines = rc::read_lines(data / "true_khalf.pcr");
  int phase = 0, cells = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("!Ipr Ppl Ioc Mat Pcr", 0) == 0)
      lines[i + 1] = "   0   0   1   0   0   0   0   0   0   1  10   0   0" + std::string(hkl < 0 ? "  " : "   ") +
                     std::to_string(hkl) + "   0   0   0";
    if (lines[i].rfind("!Nat Dis Mom", 0) == 0 && ++phase == 2) {
      // The magnetic phase's profile function (its Npr field, 3 columns
      // before the end of the line).
      std::string& l = lines[i + 1];
      const size_t end = l.find_last_not_of(' ');
      const size_t more = l.find_last_of(' ', end);
      const size_t npr_end = l.find_last_not_of(' ', more);
      const size_t npr_at = l.find_last_of(' ', npr_end) + 1;
      l.replace(npr_at, npr_end + 1 - npr_at, std::to_string(npr));
    }
    if (lines[i].rfind("!     a ", 0) == 0 && ++cells == 2) lines[i + 1] = cell;
  }
  std::ofstream out(code + ".pcr", std::ios::binary);
  for (const auto& s : lines) out << s << '\n';
}

TEST(OutputsSatelliteColumns, IndicesOfMinusTenAndBeyondStandApartAndReadBack) {
  const struct {
    const char* name;
    const char* cell;
    int npr;   // the magnetic phase's profile function (its listing table)
    int axis;  // the long axis, whose index reaches -10 and beyond
  } cases[] = {
      {"a_pv", "  12.873600   4.873600   3.300000  90.000000  90.000000  90.000000", 5, 0},
      {"a_tch", "  12.873600   4.873600   3.300000  90.000000  90.000000  90.000000", 7, 0},
      {"b_pv", "   4.873600  12.300000   3.300000  90.000000  90.000000  90.000000", 5, 1},
  };
  const double kvec[3] = {0.0, 0.0, 0.5};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir(rc::test_scratch_name("satcols_") + "_" + c.name);
    write_job("sat", c.cell, c.npr);
    ASSERT_EQ(rc::run_tessicon({"sat", "sat"}, "run.log"), 0) << rc::read_file("run.log");

    // Hkl 1: vector number, H1, H2, H3, Mult, d, 2T, HW, Iobs, Icalc.
    int rows = 0, beyond = 0;
    bool in_phase2 = false;
    for (const std::string& row : rc::read_lines("sat.hkl")) {
      if (row.rfind(">Phase no.:", 0) == 0) {
        in_phase2 = row.rfind(">Phase no.:   2", 0) == 0;
        continue;
      }
      const std::vector<std::string> w = words(row);
      int ivk = 0;
      // Past the heading, every line of the phase but the closing blank one
      // is a row.
      if (!in_phase2 || w.empty() || w[0] == "Code") continue;
      ASSERT_TRUE(integer(w[0], ivk)) << row;
      ++rows;
      ASSERT_EQ(w.size(), 10u) << row;
      EXPECT_EQ(ivk, 1) << row;
      for (int j = 0; j < 3; ++j) {
        double H = 0.0;
        ASSERT_TRUE(number(w[1 + j], H)) << row;
        EXPECT_TRUE(index_of(H, kvec[j])) << row;
        if (j == c.axis && H <= -10.0) ++beyond;
      }
    }
    EXPECT_GT(rows, 100);
    EXPECT_GT(beyond, 0);

    // The listing's table of the magnetic phase: No., Code, H, K, L, IVK,
    // Mult, ..., H1, H2, H3, d-hkl, CORR; H1-H3 are h + k of the row's own
    // integer indices.
    rows = beyond = 0;
    bool table = false;
    for (const std::string& row : rc::read_lines("sat.out")) {
      if (row.rfind(" No.  Code     H   K   L  IVK", 0) == 0) {
        table = true;
        continue;
      }
      const std::vector<std::string> w = words(row);
      int no = 0;
      // (Blank lines part the pages of the table; any other line ends it.)
      if (!table || w.empty()) continue;
      if (!integer(w[0], no)) {
        table = false;
        continue;
      }
      ++rows;
      ASSERT_GE(w.size(), 12u) << row;
      for (int j = 0; j < 3; ++j) {
        int h = 0;
        double H = 0.0;
        ASSERT_TRUE(integer(w[2 + j], h)) << row;
        ASSERT_TRUE(number(w[w.size() - 5 + j], H)) << row;
        EXPECT_NEAR(H, h + kvec[j], 2.0e-3) << row;
        if (j == c.axis && H <= -10.0) ++beyond;
      }
    }
    EXPECT_GT(rows, 100);
    EXPECT_GT(beyond, 0);

    // The magnetic reflection list of the phase: h, k, l, n, Mult, F2(obs),
    // F2(calc), Qx, Qy, Qz, d-spacing (and a mark for a row excluded).
    rows = beyond = 0;
    for (const std::string& row : rc::read_lines("sat2.hkl")) {
      const std::vector<std::string> w = words(row);
      int h[3] = {0, 0, 0};
      if (w.size() < 11 || !integer(w[0], h[0]) || !integer(w[1], h[1]) || !integer(w[2], h[2])) continue;
      ++rows;
      if (w.size() > 11) {
        EXPECT_EQ(row.substr(row.find("Excluded")), "Excluded from RF2") << row;
      }
      for (int j = 0; j < 3; ++j) {
        double Q = 0.0;
        ASSERT_TRUE(number(w[7 + j], Q)) << row;
        EXPECT_NEAR(Q, h[j] + kvec[j], 2.0e-3) << row;
        if (j == c.axis && Q <= -10.0) ++beyond;
      }
    }
    EXPECT_GT(rows, 50);
    EXPECT_GT(beyond, 0);
  }
}

// The reflection file of Hkl 4 declares the rows' format (h, k, l, the
// vector's number, F^2 and its deviation) and the wavelength; the vectors the
// fourth index numbers follow, their count then one line per vector, so that
// a reader can place each satellite. They were left out.
TEST(OutputsSatelliteColumns, TheHkl4FileGivesThePropagationVectorsItsRowsNumber) {
  rc::scratch_dir dir(rc::test_scratch_name("satcols_hkl4"));
  write_job("sat", "   4.873600   4.873600   3.300000  90.000000  90.000000  90.000000", 7, 4);
  ASSERT_EQ(rc::run_tessicon({"sat", "sat"}, "run.log"), 0) << rc::read_file("run.log");
  const std::vector<std::string> lines = rc::read_lines("sat.hkl");
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind(">Phase no.:   2", 0) != 0) ++at;
  ASSERT_LT(at + 5, lines.size());
  EXPECT_EQ(lines[at + 1], "(4i4,2f12.4,i4,3f8.4)");
  EXPECT_EQ(lines[at + 2], "  2.0000   0   0");
  EXPECT_EQ(lines[at + 3], "   1");
  EXPECT_EQ(lines[at + 4], "  1   0.00000   0.00000   0.50000");
  int rows = 0;
  for (size_t i = at + 5; i < lines.size(); ++i) {
    const std::vector<std::string> w = words(lines[i]);
    if (w.empty()) continue;
    ASSERT_EQ(w.size(), 7u) << lines[i];
    int ivk = 0;
    ASSERT_TRUE(integer(w[3], ivk)) << lines[i];
    EXPECT_EQ(ivk, 1) << lines[i];
    ++rows;
  }
  EXPECT_GT(rows, 50);
  // The nuclear phase, without vectors, has none of these lines.
  const auto first =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(">Phase no.:   1", 0) == 0; });
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*(first + 1), "(3i4,2f12.4,i4,3f8.4)");
  EXPECT_EQ(words(*(first + 3)).size(), 6u) << *(first + 3);
}

}  // namespace
