// The data-reduction program olmira: the eight reflection layouts, two-theta
// against cctbx, averaging of equivalents against cctbx's merge_equivalents
// (tests/data/tools/olmira, made by scripts/gen_olmira_fixture.py) with
// Friedel's law on and off, twin laws of types 1 to 3 against numpy, the
// integrated-intensity file refined back to the known structure by tessicon,
// and the faults that stop a run, each leaving its inputs as they were.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/units.h"
#include "test_run_control_support.h"
#include "tools/olmira/olmira.h"
#include "tools/olmira/twin_mod.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "tools" / "olmira" / name; }

const char* const cell_line = "CELL  7.312 5.894 10.227 90 104.6 90";

// Runs olmira in this process on code.red; returns the exit status and the
// console text.
int run_olmira(const std::string& code, std::string* console = nullptr, const std::string& keyboard = "") {
  rc::console_capture cap(keyboard, !keyboard.empty());
  const int status = olmira::run(code.empty() ? std::vector<std::string>{} : std::vector<std::string>{code});
  crystlib::math_gen::set_epsg_default();
  if (console) *console = cap.text();
  return status;
}

// A control file: title, input, output code, keyword lines.
void control(const std::string& code, const std::string& in, const std::string& out,
             const std::vector<std::string>& keys) {
  std::string t = "olmira test\nINPUT " + in + "\nOUTPU " + out + "\n";
  for (const std::string& k : keys) t += k + "\n";
  rc::write_file(code + ".red", t);
}

using hkl = std::array<int, 3>;

// ------------------------------------------------------------------ layouts

struct stored {
  float h, k, l, I, s, tth;
  int numor;
};
struct layout_case {
  const char* name;
  int ityp;
  const char* text;
  std::vector<std::string> keys;
  std::vector<stored> expect;  // in file order (the test sorts by tth)
};

// Three-reflection files of every layout: end rules, implied decimals, the
// floors of intensity and sigma, non-integer indices. tth < 0 in an
// expectation means "computed from the cell", checked only for ordering.
const std::vector<layout_case>& layout_cases() {
  static const std::vector<layout_case> cases = {
      {"shelx_ends_at_000", 0,
       "   1   0   0   12345     150\n   0   2   0   -5.00    0.00\n   1   1   1  300.00   10.00\n"
       "   0   0   0   10.00    1.00\n   2   0   0  100.00    1.00\n",
       {cell_line, "WAVE  0.71073"},
       {{1, 0, 0, 123.45f, 1.5f, -1, 0}, {0, 2, 0, 0.0001f, 0.01f, -1, 0}, {1, 1, 1, 300, 10, -1, 0}}},
      {"free_format_snaps_and_removes", 1,
       "1.0004 0 0 100 5\n1.5 0 0 50 2\n123456.5 0 0 50 2\n0 0 2\n 200 3\n0 0 0 7 1\n",
       {cell_line, "WAVE  0.71073"},
       {{1, 0, 0, 100, 5, -1, 0}, {0, 0, 2, 200, 3, -1, 0}, {0, 0, 0, 7, 1, -1, 0}}},
      {"dorne_two_lines", 2,
       "     1  1.000  0.000  0.000    100.00      5.00   10.00   20.00   30.00\nsecond line\n"
       "     2  0.500  0.000  0.000     10.00      1.00    0.00    0.00    0.00\nsecond line\n"
       "     3  0.000  1.000  0.000      0.00     -1.00    0.00    0.00    0.00\nsecond line\n"
       "     4  0.000  0.000  1.000     40.00      2.00    0.00    0.00    0.00\nsecond line\n",
       {cell_line, "WAVE  0.71073"},
       {{1, 0, 0, 100, 5, -1, 1}, {0, 1, 0, 0.001f, 0.004f, -1, 3}, {0, 0, 1, 40, 2, -1, 4}}},
      {"engine_int_file", 3,
       "title\n(3i4,2f14.2,i5,3f8.4)\n 0.84000  0  0\n   1   0   0        100.00          5.00    1 12.0000  6.0000  1.0000\n"
       "   0   1   0        -20.00          0.00    1 14.0000  7.0000  2.0000\n"
       "   0   0   1         50.00          2.00    1 16.0000  8.0000  3.0000\n",
       {},
       {{1, 0, 0, 100, 5, 12, 0}, {0, 1, 0, 0.001f, 0.004f, 14, 0}, {0, 0, 1, 50, 2, 16, 0}}},
      {"dorne_integer_ends_at_numor_0", 4,
       "    11   1   0   0    100.00      5.00   10.00   11.00   12.00   13.00\n"
       "    12   0   1   0     -5.00      0.00   20.00   21.00   22.00   23.00\n"
       "    13   0   0   1     50.00      2.00   30.00   31.00   32.00   33.00\n"
       "     0   1   1   1     50.00      2.00   40.00   31.00   32.00   33.00\n",
       {},
       {{1, 0, 0, 100, 5, 10, 11}, {0, 1, 0, 0.001f, 0.004f, 20, 12}, {0, 0, 1, 50, 2, 30, 13}}},
      {"dorne_real_implied_decimals", 5,
       "    21  1.00  0.00  0.00    1000   5   10.00   11.00   12.00   13.00\n"
       "     0  0.00  1.00  0.00    2000  10   20.00   21.00   22.00   23.00\n"
       "    23  0.00  0.00  1.00   300.5 2.5   30.00   31.00   32.00   33.00\n",
       {},
       {{1, 0, 0, 1000, 5, 10, 21}, {0, 1, 0, 2000, 10, 20, 0}, {0, 0, 1, 300.5f, 2.5f, 30, 23}}},
      {"dorne_four_digit_numor", 6,
       "1001  1.00  0.00  0.00    100.00      5.00   10.00   11.00   12.00   13.00\n"
       "1002  0.00  1.00  0.00    200.00      6.00   20.00   21.00   22.00   23.00\n"
       "1003  0.00  0.00  1.00    300.00      7.00   30.00   31.00   32.00   33.00\n",
       {},
       {{1, 0, 0, 100, 5, 10, 1001}, {0, 1, 0, 200, 6, 20, 1002}, {0, 0, 1, 300, 7, 30, 1003}}},
      {"time_of_flight_list", 7,
       "Laue list\n! header\n(3i4,2f12.2,i5,4f10.4)\n  1.0 0 0\n# comment\n"
       "   1   0   0      100.00        5.00    1    1.0000   90.0000    0.5000    0.1000\n"
       "   0   1   0       -3.00        0.00    1    1.5000   90.0000    0.5000    0.1000\n"
       "   0   0   1       50.00        2.00    1    2.0000   90.0000    0.5000    0.1000\n"
       "   0   0   0       50.00        2.00    1    2.0000   90.0000    0.5000    0.1000\n",
       {cell_line},
       {{1, 0, 0, 100, 5, -1, 0}, {0, 1, 0, 0.0001f, 0.01f, -1, 0}, {0, 0, 1, 50, 2, -1, 0}}},
  };
  return cases;
}

TEST(Olmira, EveryLayoutReadsItsRecordsWithItsEndRulesAndFloors) {
  for (const layout_case& c : layout_cases()) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir(std::string("olmira_layout_") + c.name);
    rc::write_file("refl.dat", c.text);
    std::vector<std::string> keys = c.keys;
    keys.push_back("HKL_T " + std::to_string(c.ityp));
    keys.push_back("SPGR P 1");
    control("job", "refl.dat", "red", keys);
    std::string console;
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    ASSERT_EQ(olmira::nref, static_cast<int>(c.expect.size())) << console;
    // Each expected reflection is found once among the sorted ones.
    for (const stored& e : c.expect) {
      int found = 0;
      for (int i = 1; i <= olmira::nref; ++i) {
        const olmira::reflection& r = olmira::refl(i);
        if (r.hkl(1) != e.h || r.hkl(2) != e.k || r.hkl(3) != e.l) continue;
        ++found;
        EXPECT_NEAR(r.intens, e.I, 1e-5f * std::max(1.0f, e.I));
        EXPECT_NEAR(r.sigma, e.s, 1e-6f * std::max(1.0f, e.s));
        EXPECT_EQ(r.numor, e.numor);
        if (e.tth >= 0) {
          EXPECT_FLOAT_EQ(r.tth, e.tth);
        }
      }
      EXPECT_EQ(found, 1) << e.h << " " << e.k << " " << e.l;
    }
    for (int i = 2; i <= olmira::nref; ++i) EXPECT_LE(olmira::refl(i - 1).tth, olmira::refl(i).tth);
    if (c.ityp == 1) {
      EXPECT_NE(console.find(" => Removed reflection (non-integer):    1.500   0.000   0.000"), std::string::npos);
      // An index too large for its columns is written, not filled with asterisks.
      EXPECT_NE(console.find(" => Removed reflection (non-integer):  1.2E+05   0.000   0.000"), std::string::npos)
          << console;
    }
    if (c.ityp == 3) {
      EXPECT_FLOAT_EQ(olmira::wavelength, 0.84f);
    }
    if (c.ityp == 7) {
      // The header and the comment go to the .int file before its data.
      const auto lines = rc::read_lines("red.int");
      ASSERT_GE(lines.size(), 5u);
      EXPECT_EQ(lines[2], "(3i4,2f12.2,i5,4f10.4)");
      EXPECT_EQ(lines[4], "# comment");
      // The data lines keep the file's own format, the mark after its columns.
      EXPECT_NE(rc::read_file("red.int").find("   0   0   1       50.00        2.00    1    2.0000   90.0000    0.5000"
                                              "    0.1000" + std::string(22, ' ') + "\n"),
                std::string::npos);
    }
  }
}

// A line that cannot be read still ends the list, as the layouts' rules say;
// the screen now names the file and the line and how many reflections are
// kept (half a file was dropped without a word). The ends the layouts give
// (0 0 0, the end of the file) say nothing.
TEST(Olmira, AnUnreadableLineEndsTheListAndTheScreenSaysWhere) {
  const struct {
    const char* what;
    int ityp;
    const char* text;
    int kept;
    const char* said;  // nullptr: nothing said
  } rows[] = {
      {"free format, garbled index", 1, "1 0 0 100 5\n0 1 0 90 4\n0 0 1 80 3\n1.2x3 1 0 70 3\n1 1 1 60 2\n", 3,
       " => refl.dat, line 4: this reflection line cannot be read: \"1.2x3 1 0 70 3\"; the list ends with the 3 "
       "reflections before it"},
      {"free format, last reflection cut", 1, "1 0 0 100 5\n0 1 0 90 4\n0 0 1 80 3\n1 1 0 70", 3,
       " => refl.dat, line 4: the file ends inside this reflection: \"1 1 0 70\"; the list ends with the 3 "
       "reflections before it"},
      {"free format, whole", 1, "1 0 0 100 5\n0 1 0 90 4\n0 0 1 80 3\n\n", 3, nullptr},
      // A line one number short takes the next line's first number as its
      // sigma and leaves the rest of that line unread (0 0 1 is lost): said.
      {"free format, a line one number short", 1, "1 0 0 100 5\n0 1 0 90\n0 0 1 80 3\n1 1 0 70 3\n", 3,
       " => refl.dat, line 2: this reflection takes its last numbers from line 3, whose other numbers are not read "
       "(five numbers a reflection: h k l, intensity, sigma): \"0 1 0 90\""},
      // A reflection written over two lines in full is read without a word.
      {"free format, a reflection over two lines", 1, "1 0 0\n100 5\n0 1 0 90 4\n0 0 1 80 3\n", 3, nullptr},
      {"shelx, a letter in an index", 0,
       "   1   0   0  100.00    5.00\n   0   1   0   90.00    4.00\n   0   0   1   80.00    3.00\n   1   x   0   70.00    "
       "3.00\n",
       3, " => refl.dat, line 4: this reflection line cannot be read"},
      {"shelx, ends at 0 0 0", 0,
       "   1   0   0  100.00    5.00\n   0   1   0   90.00    4.00\n   0   0   1   80.00    3.00\n   0   0   0    0.00    "
       "0.00\n   1   1   0   70.00    3.00\n",
       3, nullptr},
      // A blank line reads as 0 0 0 (numor 0): the reflections after it are
      // dropped, which the screen says; blank lines at the end say nothing.
      {"shelx, a blank line inside the list", 0,
       "   1   0   0  100.00    5.00\n   0   1   0   90.00    4.00\n   0   0   1   80.00    3.00\n\n"
       "   1   1   0   70.00    3.00\n   1   0   1   60.00    3.00\n",
       3, " => refl.dat, line 4: a blank line ends the reflections: the 2 lines with text after it are not read"},
      {"shelx, blank lines at its end", 0,
       "   1   0   0  100.00    5.00\n   0   1   0   90.00    4.00\n   0   0   1   80.00    3.00\n\n  \n", 3, nullptr},
      {"numbered, a blank line inside the list", 4,
       "    11   1   0   0    100.00      5.00   10.00   11.00   12.00   13.00\n"
       "    12   0   1   0     90.00      4.00   20.00   21.00   22.00   23.00\n"
       "    13   0   0   1     80.00      3.00   30.00   31.00   32.00   33.00\n\n"
       "    14   1   1   0     70.00      3.00   40.00   41.00   42.00   43.00\n",
       3, " => refl.dat, line 4: a blank line ends the reflections: the 1 line with text after it is not read"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rc::scratch_dir dir("olmira_unread");
    rc::write_file("refl.dat", r.text);
    control("job", "refl.dat", "red", {cell_line, "WAVE  0.71073", "HKL_T " + std::to_string(r.ityp), "SPGR P 1"});
    std::string console;
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    EXPECT_EQ(olmira::nref, r.kept);
    if (r.said != nullptr) {
      EXPECT_NE(console.find(r.said), std::string::npos) << console;
    } else {
      EXPECT_EQ(console.find("the list ends"), std::string::npos) << console;
      EXPECT_EQ(console.find("takes its last numbers"), std::string::npos) << console;
    }
  }
}

// A non-integer index is kept as real with a propagation vector.
TEST(Olmira, NonIntegerIndicesAreRealIndicesWithAPropagationVector) {
  rc::scratch_dir dir("olmira_real_indices");
  rc::write_file("refl.dat", "1.5 0 0 50 2\n1 0 0 100 5\n0.5 0 0 30 2\n2 0 0 10 1\n");
  control("job", "refl.dat", "red", {cell_line, "WAVE 0.71073", "SPGR P -1", "KVEC 0.5 0 0"});
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  EXPECT_EQ(olmira::nref, 4);
  EXPECT_TRUE(olmira::real_indices);
  EXPECT_NE(console.find(" => hkl indices will be treated as real numbers "), std::string::npos);
  // The star of (1/2 0 0) in P -1: one arm, -k equivalent to k, written
  // after the header.
  const auto lines = rc::read_lines("red.int");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "(3i4,i5,2F14.4,i5,4f8.2)");
  EXPECT_EQ(lines[3], "     1  ! Number of Propagation vectors (star_k)");
  EXPECT_EQ(lines[4], "   1    0.5000    0.0000    0.0000");
}

// With KVEC, the integrated-intensity file (olmira's own layout) and the
// time-of-flight list carry the propagation vectors after their header and a
// vector number after l: vector 0 is none, so the indices are h k l; vectors
// 1 to n are the header's, added to h k l (not the control file's KVEC). The
// .int that olmira writes of such a file reads back to the same .int.
TEST(Olmira, ReflectionFilesWithPropagationVectorsReadAndReadBack) {
  const struct {
    const char* name;
    int ityp;
    std::string text;
  } cases[] = {
      {"integrated_intensities", 3,
       "satellites\n(3i4,i5,2F14.4,i5,4f8.2)\n  0.71073   0   0\n"
       "     1  ! Number of Propagation vectors (star_k)\n   1    0.1000    0.0000    0.0000\n"
       "   1   0   0    0      100.0000        5.0000    1   12.00    6.00    1.00    0.00\n"
       "   1   0   0    1       30.0000        2.0000    1   14.00    7.00    2.00    0.00\n"
       "   0   1   0    0       50.0000        2.0000    1   16.00    8.00    3.00    0.00\n"
       "   0   0   1    1       20.0000        1.0000    1   18.00    9.00    4.00    0.00\n"},
      {"time_of_flight", 7,
       "Laue list\n(3i4,i5,2f12.2,i5,4f10.4)\n  1.0 0 0\n   1\n  1 0.1 0 0\n"
       "   1   0   0    0      100.00        5.00    1    1.0000   90.0000    0.5000    0.1000\n"
       "   1   0   0    1       30.00        2.00    1    1.0000   90.0000    0.5000    0.1000\n"
       "   0   1   0    0       50.00        2.00    1    1.5000   90.0000    0.5000    0.1000\n"
       "   0   0   1    1       20.00        1.00    1    2.0000   90.0000    0.5000    0.1000\n"},
  };
  const struct {
    float h, k, l, I;
  } expect[] = {{1, 0, 0, 100}, {1.1f, 0, 0, 30}, {0, 1, 0, 50}, {0.1f, 0, 1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir(std::string("olmira_vectors_") + c.name);
    rc::write_file("refl.dat", c.text);
    const std::vector<std::string> keys = {cell_line, "KVEC 0.1 0 0", "HKL_T " + std::to_string(c.ityp), "SPGR P 1"};
    control("job", "refl.dat", "red", keys);
    std::string console;
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    ASSERT_EQ(olmira::nref, 4) << console;
    for (const auto& e : expect) {
      int found = 0;
      for (int i = 1; i <= olmira::nref; ++i) {
        const olmira::reflection& r = olmira::refl(i);
        if (std::fabs(r.hkl(1) - e.h) > 1e-5f || std::fabs(r.hkl(2) - e.k) > 1e-5f || std::fabs(r.hkl(3) - e.l) > 1e-5f)
          continue;
        ++found;
        EXPECT_FLOAT_EQ(r.intens, e.I);
      }
      EXPECT_EQ(found, 1) << e.h << " " << e.k << " " << e.l;
    }
    // The satellites are told apart from the fundamental reflections.
    const std::string first = rc::read_file("red.int");
    EXPECT_NE(first.find("   1   0   0    0"), std::string::npos) << first;
    EXPECT_NE(first.find("   1   0   0    1"), std::string::npos) << first;
    control("back", "red.int", "again", keys);
    ASSERT_EQ(run_olmira("back", &console), 0) << console;
    EXPECT_EQ(olmira::nref, 4);
    EXPECT_EQ(rc::read_file("again.int"), first);
  }
}

// Two-theta of the reading step against cctbx for three cells.
TEST(Olmira, TwoThetaOfTheIndicesAgreesWithCctbx) {
  std::ifstream in(fixture("two_theta.txt"));
  std::map<std::string, std::vector<std::pair<hkl, double>>> by_cell;
  std::map<std::string, std::string> wave;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::string c[6], wl;
    hkl h{};
    double tt = 0;
    for (auto& x : c) w >> x;
    w >> wl >> h[0] >> h[1] >> h[2] >> tt;
    const std::string key = c[0] + " " + c[1] + " " + c[2] + " " + c[3] + " " + c[4] + " " + c[5];
    by_cell[key].push_back({h, tt});
    wave[key] = wl;
  }
  ASSERT_EQ(by_cell.size(), 3u);
  for (const auto& [cellv, rows] : by_cell) {
    SCOPED_TRACE(cellv);
    rc::scratch_dir dir("olmira_two_theta");
    std::string text;
    for (const auto& [h, tt] : rows) text += std::to_string(h[0]) + " " + std::to_string(h[1]) + " " +
                                             std::to_string(h[2]) + " 100 1\n";
    rc::write_file("refl.dat", text);
    control("job", "refl.dat", "red", {"CELL  " + cellv, "WAVE  " + wave[cellv], "SPGR P 1"});
    ASSERT_EQ(run_olmira("job"), 0);
    for (const auto& [h, tt] : rows) {
      bool seen = false;
      for (int i = 1; i <= olmira::nref; ++i) {
        const olmira::reflection& r = olmira::refl(i);
        if (r.hkl(1) == h[0] && r.hkl(2) == h[1] && r.hkl(3) == h[2]) {
          EXPECT_NEAR(r.tth, tt, 2e-4 + 2e-6 * tt) << h[0] << " " << h[1] << " " << h[2];
          seen = true;
        }
      }
      EXPECT_TRUE(seen);
    }
  }
}

// ------------------------------------------------------------------ averaging

struct merged_row {
  int n = 0;
  double I = 0, s_int = 0, s_ext = 0;
};

// The canonical member of a reflection's equivalents under the two-fold
// axis b (and the inversion when `centric`).
hkl canonical(hkl h, bool centric) {
  hkl best = std::max(h, hkl{-h[0], h[1], -h[2]});
  if (centric) best = std::max({best, hkl{-h[0], -h[1], -h[2]}, hkl{h[0], -h[1], h[2]}});
  return best;
}

std::map<hkl, merged_row> read_merged(const std::string& name, bool centric, double& rint) {
  std::map<hkl, merged_row> out;
  std::ifstream in(fixture(name));
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("# R_int", 0) == 0) rint = std::stod(l.substr(8));
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    hkl h{};
    merged_row r;
    w >> h[0] >> h[1] >> h[2] >> r.n >> r.I >> r.s_int >> r.s_ext;
    out[canonical(h, centric)] = r;
  }
  return out;
}

// Every group of the run against the cctbx merge: the same groups with the
// same members, the weighted mean, and as standard error the larger of the
// internal error (cctbx's sigma) and the external one; R_int.
void expect_groups_match(const std::map<hkl, merged_row>& ref, double rint, bool centric) {
  ASSERT_EQ(olmira::nind, static_cast<int>(ref.size()));
  int nobs = 0;
  for (int g = 1; g <= olmira::nind; ++g) {
    const olmira::group_record& G = olmira::grp(g);
    const crystlib::vec3f& h = olmira::refl(G.ini).hkl;
    const hkl key = canonical({int(h(1)), int(h(2)), int(h(3))}, centric);
    const auto it = ref.find(key);
    ASSERT_NE(it, ref.end()) << key[0] << " " << key[1] << " " << key[2];
    const merged_row& r = it->second;
    EXPECT_EQ(G.neqv, r.n) << key[0] << " " << key[1] << " " << key[2];
    EXPECT_NEAR(G.inten_av, r.I, 2e-6 * r.I + 1e-3);
    EXPECT_NEAR(G.sigma_av, std::max(r.s_int, r.s_ext), 2e-6 * r.s_int + 1e-4);
    if (G.neqv > 1) nobs += G.neqv;
  }
  EXPECT_EQ(olmira::nobs_eq, nobs);
  EXPECT_NEAR(olmira::rint, 100.0 * rint, 1e-4);
}

TEST(Olmira, AveragesOfEquivalentsAgreeWithCctbxMerge) {
  rc::scratch_dir dir("olmira_merge");
  fs::copy_file(fixture("xtal_equiv.hkl"), "xtal_equiv.hkl");
  control("job", "xtal_equiv.hkl", "merged", {cell_line, "WAVE  0.71073", "SPGR P 1 21/c 1"});
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  double rint = 0;
  const auto ref = read_merged("xtal_equiv_merged.txt", true, rint);
  expect_groups_match(ref, rint, true);
  EXPECT_EQ(olmira::nrej_abs, 0);
  EXPECT_NE(console.find(" => Program finished O.K.!, look in output files!"), std::string::npos);
  // The statistics of the listing and the screen are the same lines.
  const std::string out = rc::read_file("merged.out");
  for (const char* label : {" => Number of obs. with equival.  reflections: ", " => R-internal for equivalent reflections (%): "}) {
    const size_t a = out.find(label), b = console.find(label);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(out.substr(a, out.find('\n', a) - a), console.substr(b, console.find('\n', b) - b));
  }
}

TEST(Olmira, FriedelLawOnAndOffAgreesWithCctbxMerge) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "Friedel's law" : "NFRDL");
    rc::scratch_dir dir(on ? "olmira_friedel_on" : "olmira_friedel_off");
    fs::copy_file(fixture("friedel_equiv.hkl"), "friedel_equiv.hkl");
    std::vector<std::string> keys = {cell_line, "WAVE  0.71073", "SPGR P 1 21 1"};
    if (!on) keys.push_back("NFRDL");
    control("job", "friedel_equiv.hkl", "merged", keys);
    ASSERT_EQ(run_olmira("job"), 0);
    double rint = 0;
    const auto ref = read_merged(on ? "friedel_on_merged.txt" : "friedel_off_merged.txt", on, rint);
    expect_groups_match(ref, rint, on);
  }
}

// Grouping by the two-theta window and the dubious mark.
TEST(Olmira, GroupsFollowTheWindowAndMarkDubiousMembers) {
  struct row {
    const char* text;
    int groups;
    bool dubious;
  };
  // 1 0 0 at 5.57 degrees and -1 0 0 (equivalent in P -1).
  const row rows[] = {{"1 0 0 100 5\n-1 0 0 140 5\n0 1 0 10 1\n", 2, false},
                      {"1 0 0 100 5\n-1 0 0 200 5\n0 1 0 10 1\n", 2, true},
                      {"1 0 0 100 5\n0 1 0 10 1\n0 0 1 10 1\n", 3, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    rc::scratch_dir dir("olmira_window");
    rc::write_file("refl.dat", r.text);
    control("job", "refl.dat", "red", {cell_line, "WAVE  0.71073", "SPGR P -1"});
    ASSERT_EQ(run_olmira("job"), 0);
    EXPECT_EQ(olmira::nind, r.groups);
    bool any = false;
    for (int g = 1; g <= olmira::nind; ++g) any = any || olmira::grp(g).dubious == 1;
    EXPECT_EQ(any, r.dubious);
    const std::string intf = rc::read_file("red.int");
    EXPECT_EQ(intf.find(" <- Dubious reflection") != std::string::npos, r.dubious);
  }
  // Standard error of two equal-sigma members: sigma/sqrt(2) when they agree.
  rc::scratch_dir dir("olmira_sem");
  rc::write_file("refl.dat", "1 0 0 100 4\n-1 0 0 100 4\n0 1 0 10 1\n");
  control("job", "refl.dat", "red", {cell_line, "WAVE  0.71073", "SPGR P -1"});
  ASSERT_EQ(run_olmira("job"), 0);
  bool seen = false;
  for (int g = 1; g <= olmira::nind; ++g)
    if (olmira::grp(g).neqv == 2) {
      EXPECT_NEAR(olmira::grp(g).sigma_av, 4.0 / std::sqrt(2.0), 1e-5);
      seen = true;
    }
  EXPECT_TRUE(seen);
}

// ------------------------------------------------------------------ twins

struct twin_law {
  int type = 0;
  std::vector<std::array<double, 9>> mats, fin, inv;
  struct obs {
    hkl h{};
    std::vector<std::array<double, 4>> dom;  // hd, contr
  };
  std::vector<obs> cases;
};

std::vector<twin_law> read_twin_cases() {
  std::vector<twin_law> laws;
  std::ifstream in(fixture("twin_cases.txt"));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::string tag;
    w >> tag;
    auto nine = [&] {
      std::array<double, 9> m{};
      for (double& v : m) w >> v;
      return m;
    };
    if (tag == "law") {
      laws.emplace_back();
      w >> laws.back().type;
    } else if (tag == "mat") {
      laws.back().mats.push_back(nine());
    } else if (tag == "fin") {
      laws.back().fin.push_back(nine());
    } else if (tag == "inv") {
      laws.back().inv.push_back(nine());
    } else if (tag == "obs") {
      laws.back().cases.emplace_back();
      w >> laws.back().cases.back().h[0] >> laws.back().cases.back().h[1] >> laws.back().cases.back().h[2];
    } else if (tag == "dom") {
      int n = 0;
      std::array<double, 4> d{};
      w >> n >> d[0] >> d[1] >> d[2] >> d[3];
      laws.back().cases.back().dom.push_back(d);
    }
  }
  return laws;
}

TEST(OlmiraTwin, FinalMatricesAndDomainContributionsAgreeWithNumpy) {
  namespace tw = olmira::twin_mod;
  const auto laws = read_twin_cases();
  ASSERT_EQ(laws.size(), 3u);
  crystlib::crystal_types::Cell_Type cell;
  crystlib::crystal_types::set_crystal_cell({7.312f, 5.894f, 10.227f}, {90, 104.6f, 90}, cell);
  for (const twin_law& L : laws) {
    SCOPED_TRACE(L.type);
    rc::scratch_dir dir("olmira_twin");
    std::string text = "TWIN_nam test law\nTWIN_typ " + std::to_string(L.type) + "\n";
    for (const auto& m : L.mats) {
      text += "TWIN_mat";
      for (double v : m) text += " " + std::to_string(v);
      text += "\n";
    }
    text += "TWIN_end\nafter the law\n";
    rc::write_file("law.txt", text);
    tw::reset_twin();
    crystlib::math_gen::set_epsg(0.01f);
    ASSERT_EQ(crystlib::units::open_unit(20, "law.txt", "old", "rewind", "read"), 0);
    tw::read_twinlaw(20);
    std::string next;
    crystlib::units::read_record(20, next);
    EXPECT_EQ(next, "after the law");   // the reader stops at TWIN_end
    crystlib::units::close_unit(20);
    ASSERT_TRUE(tw::twin_read);
    ASSERT_EQ(tw::ndom, static_cast<int>(L.mats.size()));
    ASSERT_EQ(crystlib::units::open_unit(21, "law.out", "replace", "rewind", "write"), 0);
    tw::write_twinlaw(21, &cell);
    crystlib::units::close_unit(21);
    EXPECT_NE(rc::read_file("law.out").find(" => Type of the twin-law:  TWIN_typ=" + std::to_string(L.type)),
              std::string::npos);
    for (int n = 1; n <= tw::ndom; ++n)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          EXPECT_NEAR(tw::dmat(n)(i, j), L.fin[size_t(n - 1)][size_t((i - 1) * 3 + j - 1)], 2e-5) << n;
          EXPECT_NEAR(tw::dmat_inv(n)(i, j), L.inv[size_t(n - 1)][size_t((i - 1) * 3 + j - 1)], 2e-5) << n;
        }
    for (const auto& o : L.cases) {
      crystlib::fmat<float, 3, tw::max_dom> hd{};
      crystlib::fvec<int, tw::max_dom> contr{};
      tw::get_domain_contrib({float(o.h[0]), float(o.h[1]), float(o.h[2])}, hd, contr);
      for (int n = 1; n <= tw::ndom; ++n) {
        const auto& d = o.dom[size_t(n - 1)];
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(hd(i, n), d[size_t(i - 1)], 2e-5);
        EXPECT_EQ(contr(n), int(d[3])) << o.h[0] << " " << o.h[1] << " " << o.h[2] << " domain " << n;
      }
    }
    crystlib::math_gen::set_epsg_default();
  }
}

// The setting angles of a reflection and the overlap test by angles.
TEST(OlmiraTwin, DomainOnTheObservedSpotContributesByItsSettingAngles) {
  namespace tw = olmira::twin_mod;
  float tth, om, ch, ph;
  crystlib::mat3f ub{};
  ub(1, 1) = ub(2, 2) = ub(3, 3) = 0.2f;
  tw::get_angles(ub, {1, 0, 0}, 1.0f, tth, om, ch, ph, 0);
  EXPECT_NEAR(om, std::asin(0.1) * 180 / M_PI, 1e-4);
  EXPECT_NEAR(tth, 2 * std::asin(0.1) * 180 / M_PI, 1e-4);
  EXPECT_NEAR(ph, 0, 1e-5);
  EXPECT_NEAR(ch, 0, 1e-5);
  tw::get_angles(ub, {0, 1, 1}, 1.0f, tth, om, ch, ph, 0);
  EXPECT_NEAR(ph, 90, 1e-4);
  EXPECT_NEAR(ch, 45, 1e-4);

  // Type 2: domain 2 = (1 0 0; 0 1 0; 0 0 1.005) gives non-integer indices for
  // l != 0; its nearest reflection lies on the observed spot within 0.5
  // degrees for small l, so it contributes; shifted angles do not.
  tw::reset_twin();
  tw::twin_typ = 2;
  tw::ndom = 2;
  tw::dmat(1) = crystlib::mat3f{};
  tw::dmat(1)(1, 1) = tw::dmat(1)(2, 2) = tw::dmat(1)(3, 3) = 1;
  tw::dmat(2) = tw::dmat(1);
  tw::dmat(2)(3, 3) = 1.005f;
  tw::twin_read = true;
  tw::ub_given = true;
  tw::twin_ub = ub;
  tw::twin_wave = 1.0f;
  rc::scratch_dir dir("olmira_twin_angles");
  ASSERT_EQ(crystlib::units::open_unit(21, "law.out", "replace", "rewind", "write"), 0);
  tw::write_twinlaw(21, nullptr);
  crystlib::units::close_unit(21);
  crystlib::math_gen::set_epsg(0.001f);
  const crystlib::vec3f h{1, 1, 1};
  crystlib::fvec<float, 4> ang{};
  tw::get_angles(ub, h, 1.0f, ang(1), ang(2), ang(3), ang(4), 0);
  crystlib::fmat<float, 3, tw::max_dom> hd{};
  crystlib::fvec<int, tw::max_dom> contr{};
  tw::get_domain_contrib(h, hd, contr, &ang);
  EXPECT_EQ(contr(1), 1);
  EXPECT_EQ(contr(2), 1);
  ang(4) += 1.0f;
  tw::get_domain_contrib(h, hd, contr, &ang);
  EXPECT_EQ(contr(2), 0);
  crystlib::math_gen::set_epsg_default();
}

// A twinned run: the observation's line comes after the -1 lines of the
// other contributing domains; a reflection with no domain goes to .rej.
TEST(OlmiraTwin, TwinnedRunWritesDomainLinesAndRejections) {
  rc::scratch_dir dir("olmira_twin_run");
  rc::write_file("refl.dat", "2 4 6 100 5\n1 2 3 50 2\n4 0 -2 80 3\n");
  control("job", "refl.dat", "red",
          {cell_line, "WAVE  0.71073", "SPGR P 1", "TWIN", "TWIN_nam halves", "TWIN_typ 1",
           "TWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_end"});
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  const auto lines = rc::read_lines("red.int");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "  0.71073   0   1");
  // 2 4 6: domain 1 (1 2 3) contributes and domain 2 (2 4 6) too: the
  // domain-2 line with -1 first. 1 2 3: domain 2 only. 4 0 -2: both.
  const std::string text = rc::read_file("red.int");
  EXPECT_NE(text.find("   2   4   6       -1.0000        0.0000    2\n   1   2   3      100.0000        5.0000    1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   1   2   3       50.0000        2.0000    2"), std::string::npos) << text;
  EXPECT_EQ(olmira::ndrej, 0);
  EXPECT_NE(console.find(" => Number of domain rejected reflections    :      0"), std::string::npos);
}

// ------------------------------------------------------------------ end to end

// The reduced data of every equivalent of the known P 21/c structure,
// refined by tessicon from its displaced start, give back the structure.
TEST(Olmira, IntegratedIntensityFileRefinesTheKnownStructureBack) {
  rc::scratch_dir dir("olmira_refine");
  fs::copy_file(fixture("xtal_equiv.hkl"), "xtal_equiv.hkl");
  fs::copy_file(fs::path(TEST_DATA_DIR) / "engine" / "xtal_job" / "xtal.pcr", "xtal.pcr");
  control("job", "xtal_equiv.hkl", "merged", {cell_line, "WAVE  0.71073", "SPGR P 1 21/c 1"});
  ASSERT_EQ(run_olmira("job"), 0);
  ASSERT_EQ(rc::run_tessicon({"xtal", "merged"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  const auto refined = rc::final_parameters(rc::read_file("xtal.out"));
  auto truth = rc::read_true_values(fs::path(TEST_DATA_DIR) / "engine" / "xtal_job" / "true_values.txt");
  truth["Ext1"] = 0.0;   // the simulated data carry no extinction
  int checked = 0;
  for (const auto& [key, t] : truth) {
    if (key.rfind("lsq_", 0) == 0 || key.rfind("sd_", 0) == 0 || key == "RF" || key.rfind("RF", 0) == 0 ||
        key == "nobs" || key == "npar" || key.rfind("chi2", 0) == 0)
      continue;
    const auto it = refined.find(key);
    ASSERT_NE(it, refined.end()) << key;
    EXPECT_GT(it->second.sd, 0.0) << key;
    EXPECT_LE(std::fabs(it->second.value - t), 4.0 * it->second.sd + 1e-5) << key << ": " << it->second.value
                                                                              << " +- " << it->second.sd << " against " << t;
    ++checked;
  }
  EXPECT_EQ(checked, 22);
}

// ------------------------------------------------------------------ faults

struct fault_case {
  const char* name;
  std::vector<std::string> keys;   // control-file keyword lines
  std::string input;               // name of the reflection file
  std::string outcode;
  const char* message;
  const char* then = nullptr;  // a message that follows it, when there is one
};

TEST(Olmira, FaultsStopWithTheirMessageAndLeaveTheInputsUnchanged) {
  const std::string data = "1 0 0 100 5\n0 1 0 50 2\n0 0 1 20 1\n";
  const std::string int_data = "t\n(3i4,2f14.2,i5,4f8.2)\n 0.71073  0  0\n"
                               "   1   0   0        100.00          5.00    1   10.00    0.00    0.00    0.00\n"
                               "   0   1   0         50.00          2.00    1   11.00    0.00    0.00    0.00\n"
                               "   0   0   1         20.00          1.00    1   12.00    0.00    0.00    0.00\n";
  std::string mats;
  for (int n = 0; n < 25; ++n) mats += (n ? "\n" : "") + std::string("TWIN_mat 1 0 0 0 1 0 0 0 1");
  const std::vector<fault_case> cases = {
      {"missing_reflection_file", {cell_line, "WAVE 1.0", "SPGR P 1"}, "nothere.dat", "red",
       " => File: nothere.dat not found!"},
      // A folder is not "not found"; a named pipe is refused before it is
      // opened (it would give lines without end).
      {"reflection_file_a_folder", {cell_line, "WAVE 1.0", "SPGR P 1"}, "folder.dat", "red",
       " => File: folder.dat is a folder, not a file! (the name on line 2 of job.red)"},
      {"reflection_file_a_pipe", {cell_line, "WAVE 1.0", "SPGR P 1"}, "pipe.dat", "red",
       " => File: pipe.dat cannot be read: not a regular file (a named pipe, a device or a socket)!"},
      {"output_replaces_input", {"HKL_T 3", "SPGR P 1"}, "data.int", "data",
       " => The output file data.int would replace the input file data.int: give another output code!"},
      {"no_space_group", {cell_line, "WAVE 1.0"}, "data.dat", "red",
       " => job.red: No space group given! Modify your input file."},
      {"unknown_space_group", {cell_line, "WAVE 1.0", "SPGR Q 7/z"}, "data.dat", "red",
       " => job.red, line 6: The space group symbol \"Q 7/z\" cannot be used: "},
      {"unknown_twin_domain_group",
       {cell_line, "WAVE 1.0", "SPGR P 1", "TWIN", "TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_spg Q 7/z",
        "TWIN_end"},
       "data.dat", "red", " => job.red, line 10: The twin-domain space group symbol \"Q 7/z\" cannot be used: "},
      {"unreadable_cell", {"CELL  7.3 5.8 x 90 90 90", "WAVE 1.0", "SPGR P 1"}, "data.dat", "red",
       " => job.red, line 4: Error reading the cell parameters: \"CELL  7.3 5.8 x 90 90 90\""},
      {"unreadable_scale", {cell_line, "WAVE 1.0", "SPGR P 1", "SCALE x"}, "data.dat", "red",
       " => job.red, line 7: Error reading the scale factor: \"SCALE x\""},
      {"flat_cell", {"CELL  5 5 5 0.00002 90 180", "WAVE 1.0", "SPGR P 1"}, "data.dat", "red",
       " => job.red, line 4: The cell cannot be used: "},
      {"missing_cell", {"WAVE 1.0", "SPGR P 1"}, "data.dat", "red",
       "  => job.red: UNIT CELL not GIVEN! Modify your input file."},
      {"missing_wavelength", {cell_line, "SPGR P 1"}, "data.dat", "red",
       "  => job.red: WAVELENGTH not GIVEN! Modify your input file."},
      {"unreadable_kvec", {cell_line, "WAVE 1.0", "SPGR P 1", "KVEC 0.5 a"}, "data.dat", "red",
       " => job.red, line 7: Error reading the propagation vector: \"KVEC 0.5 a\""},
      {"no_output_code", {cell_line, "WAVE 1.0", "SPGR P 1"}, "data.dat", "",
       " => job.red, line 3: No code given for the output files: \"OUTPU\""},
      {"too_many_twin_matrices", {cell_line, "WAVE 1.0", "SPGR P 1", "TWIN", "TWIN_typ 1", mats, "TWIN_end"},
       "data.dat", "red", " => Too many TWIN_mat items: a twin law has at most 24 domains",
       " => job.red, line 33: The twin law could not be read: correct the TWIN items of the control file"},
      {"type_3_without_cell", {"SPGR P 1", "HKL_T 3", "TWIN", "TWIN_typ 3", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_end"},
       "data.int", "red", " => Error: fow TWIN_typ=3, cell must be given!",
       " => job.red, line 6: The twin law cannot be used: the run stops"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir(std::string("olmira_fault_") + c.name);
    rc::write_file("data.dat", data);
    rc::write_file("data.int", int_data);
    fs::create_directory("folder.dat");
    ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
    control("job", c.input, c.outcode, c.keys);
    const std::string red = rc::read_file("job.red");
    std::string console;
    EXPECT_EQ(run_olmira("job", &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    if (c.then) {
      EXPECT_NE(console.find(c.then, console.find(c.message)), std::string::npos) << console;
    }
    EXPECT_EQ(console.find("Program finished O.K."), std::string::npos);
    EXPECT_EQ(rc::read_file("data.dat"), data);
    EXPECT_EQ(rc::read_file("data.int"), int_data);
    EXPECT_EQ(rc::read_file("job.red"), red);
    // No temporary output is left behind.
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().find(".olmira-part"), std::string::npos) << e.path();
  }
  {
    // A control file whose lines hold bytes of a binary file: the name it
    // gives for the reflection file is shown escaped, with where it was read.
    rc::scratch_dir dir("olmira_fault_binary");
    rc::write_file("bin.red", "t\nINPUT \x01zz\x1b[2J\nCODE  o\x07\n");
    std::string console;
    EXPECT_EQ(run_olmira("bin", &console), 1);
    EXPECT_NE(console.find(" => Code of the output file: o\\x07"), std::string::npos) << console;
    EXPECT_NE(console.find(" => File: \\x01zz\\x1B[2J not found! (the name on line 2 of bin.red)"), std::string::npos)
        << console;
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
  }
  {
    // Too few reflections: the message quotes the reflection file, never the
    // control file's last line (it showed "SPGR P 1" for an empty file). The
    // listing of the run ends with the reason; the reflection files of an
    // earlier run stay as they were (they were replaced by empty files).
    rc::scratch_dir dir("olmira_fault_too_few");
    rc::write_file("empty.dat", "");
    rc::write_file("bad.dat", "1 0 0 100 5\n0 1 \x01x 50 2\n");
    const struct {
      const char* file;
      const char* message;
    } rows[] = {
        {"empty.dat", " => The reflection file empty.dat holds no line"},
        {"bad.dat", " => Last read line: 0 1 \\x01x 50 2 (line 2 of bad.dat)"},
    };
    for (const auto& r : rows) {
      control("job", r.file, "red", {cell_line, "WAVE 1.0", "SPGR P 1"});
      rc::write_file("red.int", int_data);
      rc::write_file("red.rej", "earlier\n");
      std::string console;
      EXPECT_EQ(run_olmira("job", &console), 1) << r.file;
      EXPECT_NE(console.find(" => The number of reflections is TOO LOW!"), std::string::npos) << console;
      EXPECT_NE(console.find(r.message), std::string::npos) << console;
      EXPECT_EQ(console.find("SPGR"), std::string::npos) << console;
      EXPECT_EQ(rc::read_file("red.int"), int_data);
      EXPECT_EQ(rc::read_file("red.rej"), "earlier\n");
      EXPECT_NE(rc::read_file("red.out").find(r.message), std::string::npos);
      for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".olmira-part"), std::string::npos) << e.path();
    }
  }
  // A missing control file.
  rc::scratch_dir dir("olmira_fault_control");
  std::string console;
  EXPECT_EQ(run_olmira("nojob", &console), 1);
  EXPECT_NE(console.find(" => File: nojob.red not found!"), std::string::npos);
  for (const auto& e : fs::directory_iterator("."))   // only the captured console
    EXPECT_EQ(e.path().filename(), "console.txt");
}

// The capacities of the reflection list and of the vectors of a
// time-of-flight header are checked.
TEST(Olmira, CapacitiesAreRefusedWithAMessage) {
  {
    rc::scratch_dir dir("olmira_capacity_reflections");
    std::string text;
    text.reserve(41u * 400001u);
    for (int i = 0; i <= olmira::max_ref; ++i) text += "     1   1   0   0    100.00      5.00\n";
    rc::write_file("big.col", text);
    control("job", "big.col", "red", {"HKL_T 4", "SPGR P 1"});
    std::string console;
    EXPECT_EQ(run_olmira("job", &console), 1);
    EXPECT_NE(console.find(" => big.col, line 400001: Too many reflections in the file: the capacity is 400000 "
                           "reflections: \"     1   1   0   0    100.00      5.00\""),
              std::string::npos)
        << console.substr(0, 4000);
  }
  {
    rc::scratch_dir dir("olmira_capacity_kvec");
    std::string text = "Laue list\n(3i4,i4,2f12.2,i5,4f10.4)\n  1.0 0 0\n   7\n";
    for (int n = 1; n <= 7; ++n) text += "  " + std::to_string(n) + " 0.1 0 0\n";
    text += "   1   0   0   1      100.00        5.00    1    1.0000   90.0000    0.5000    0.1000\n";
    rc::write_file("tof.dat", text);
    control("job", "tof.dat", "red", {cell_line, "HKL_T 7", "KVEC 0.1 0 0", "SPGR P 1"});
    std::string console;
    EXPECT_EQ(run_olmira("job", &console), 1);
    EXPECT_NE(console.find(" => tof.dat, line 4: Too many propagation vectors in the file header: 7 (at most 6): \"   7\""),
              std::string::npos)
        << console;
  }
}

// Absent reflections are left out of every group and listed in .rej.
TEST(Olmira, AbsentReflectionsGoToTheRejectedFile) {
  rc::scratch_dir dir("olmira_absences");
  rc::write_file("data.dat", "0 1 0 30 2\n0 2 0 100 5\n1 1 0 50 2\n0 3 0 7 1\n");
  control("job", "data.dat", "red", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  ASSERT_EQ(run_olmira("job"), 0);
  EXPECT_EQ(olmira::nrej_abs, 2);
  EXPECT_EQ(olmira::nind, 2);
  const auto rej = rc::read_lines("red.rej");
  ASSERT_EQ(rej.size(), 2u);
  EXPECT_EQ(rej[0].substr(0, 36), "   0   1   0      30.000       2.000");
  EXPECT_EQ(rc::read_file("red.out").find("   0   1   0"), std::string::npos);
}

// A code with blanks and letters beyond ASCII names its control file whole
// (it was cut at the first blank: "File: my.red not found!"), as do the
// names of its lines.
TEST(Olmira, FileNamesWithBlanks) {
  rc::scratch_dir dir("olmira_blanks");
  const std::string job = "my j\xc3\xb6" "b", data = "d\xc3\xa4" "ta set.dat", out = "my out";
  rc::write_file(data, "0 1 0 30 2\n0 2 0 100 5\n1 1 0 50 2\n");
  control(job, data, out, {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  std::string console;
  ASSERT_EQ(run_olmira("  " + job + " ", &console), 0) << console;
  EXPECT_EQ(rc::read_lines(out + ".int").size(), 5u);
}

// A code typed with its extension names the control file itself, in either
// case; a file of the doubled extension, where one stands, is still the one
// read, and a code whose file is missing is refused with the name looked for.
TEST(Olmira, ACodeGivenWithItsExtensionNamesTheControlFile) {
  rc::scratch_dir dir("olmira_code_ext");
  rc::write_file("d.dat", "0 1 0 30 2\n0 2 0 100 5\n1 1 0 50 2\n");
  control("p21", "d.dat", "plain", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  control("UP", "d.dat", "upper", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  fs::rename("UP.red", "UP.RED");
  control("two.red", "d.dat", "doubled", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  control("two", "d.dat", "single", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  const struct {
    const char* code;
    int status;
    const char* written;  // output code whose .int the run writes, or the refusal
  } rows[] = {
      {"p21.red", 0, "plain"},
      {"UP.RED", 0, "upper"},
      {"two.red", 0, "doubled"},
      {"gone.red", 1, " => File: gone.red.red not found!"},
  };
  for (const auto& r : rows) {
    std::string console;
    EXPECT_EQ(run_olmira(r.code, &console), r.status) << r.code << "\n" << console;
    if (r.status == 0)
      EXPECT_EQ(rc::read_lines(std::string(r.written) + ".int").size(), 5u) << r.code << "\n" << console;
    else
      EXPECT_NE(console.find(r.written), std::string::npos) << r.code << "\n" << console;
  }
  EXPECT_FALSE(fs::exists("single.int"));
}

// Files in a deep folder (names far over 256 characters): the control file,
// the input file and the output code are taken whole, from the control file
// and from the dialogue alike.
TEST(Olmira, FileNamesInADeepFolderAreTakenWhole) {
  rc::scratch_dir dir("olmira_deep");
  std::string deep = (dir.path() / "runs").string();
  while (deep.size() < 300) deep += "/a_rather_long_folder_name";
  const std::string data = deep + "/data set.dat", engine = deep + "/data.int", out = deep + "/my out";
  rc::write_file(data, "0 1 0 30 2\n0 2 0 100 5\n1 1 0 50 2\n");
  rc::write_file(engine, "t\n(3i4,2f14.2,i5,4f8.2)\n 0.71073  0  0\n"
                         "   0   1   0        100.00          5.00    1   10.00    0.00    0.00    0.00\n"
                         "   1   0   0         50.00          2.00    1   11.00    0.00    0.00    0.00\n"
                         "   0  -1   0         20.00          1.00    1   10.00    0.00    0.00    0.00\n");
  control(deep + "/job", data, out, {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  const struct {
    const char* how;
    std::string code, keyboard, input;
  } rows[] = {
      {"control file", deep + "/job", "", data},
      {"dialogue", "", engine + "\n" + out + "\nn\nn\n3\nP 2\nn\n", engine},
  };
  for (const auto& r : rows) {
    for (const char* e : {".out", ".int", ".rej"}) fs::remove(out + e);
    std::string console;
    ASSERT_EQ(run_olmira(r.code, &console, r.keyboard), 0) << r.how << "\n" << console;
    EXPECT_NE(rc::read_file(out + ".out").find(" Input   file: " + r.input), std::string::npos) << r.how;
    EXPECT_GE(rc::read_lines(out + ".int").size(), 4u) << r.how;
  }
}

// Outputs of the longest name a folder takes (255 bytes) are written, though
// their temporary names could not be the name with its suffix; one byte more
// is refused before the run, with the limit named.
TEST(Olmira, OutputsOfTheLongestNameAreWritten) {
  rc::scratch_dir dir("olmira_longest");
  rc::write_file("d.dat", "0 1 0 30 2\n0 2 0 100 5\n1 1 0 50 2\n");
  const std::string out(251, 'o');  // out.out, out.int, out.rej: 255 bytes
  control("job", "d.dat", out, {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  EXPECT_EQ(rc::read_lines(out + ".int").size(), 5u);
  for (const char* e : {".out", ".rej"}) EXPECT_TRUE(fs::is_regular_file(out + e)) << e;

  control("job", "d.dat", out + "o", {cell_line, "WAVE 0.71073", "SPGR P 1 21 1"});
  EXPECT_EQ(run_olmira("job", &console), 1);
  EXPECT_NE(console.find(" => The output file " + out + "o.out cannot be created (the file name is 256 bytes long: "
                         "a name holds at most 255)"),
            std::string::npos)
      << console;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n.size() <= 255 && n.find("part") == std::string::npos) << n;
  }
}

// A control-file matrix: two-theta of the transformed indices at reading,
// the stored indices transformed once, after the sort.
TEST(Olmira, ControlFileTransformationActsOnce) {
  rc::scratch_dir dir("olmira_transform");
  rc::write_file("data.dat", "1 0 0 100 5\n0 1 0 50 2\n0 0 1 20 1\n");
  control("job", "data.dat", "red", {"CELL  5 6 7 90 90 90", "WAVE 1.0", "SPGR P 1", "TRANS 0 1 0 1 0 0 0 0 1"});
  ASSERT_EQ(run_olmira("job"), 0);
  ASSERT_EQ(olmira::nref, 3);
  // In ascending two-theta: 0 0 1 (c = 7), then 1 0 0 read, now 0 1 0
  // (b = 6), then 0 1 0 read, now 1 0 0 (a = 5).
  EXPECT_EQ(olmira::refl(1).hkl, (crystlib::vec3f{0, 0, 1}));
  EXPECT_EQ(olmira::refl(2).hkl, (crystlib::vec3f{0, 1, 0}));
  EXPECT_NEAR(olmira::refl(2).tth, 2 * std::asin(1.0 / 12.0) * 180 / M_PI, 1e-4);
  EXPECT_FLOAT_EQ(olmira::refl(2).intens, 100.0f);
  EXPECT_EQ(olmira::refl(3).hkl, (crystlib::vec3f{1, 0, 0}));
  EXPECT_NEAR(olmira::refl(3).tth, 2 * std::asin(1.0 / 10.0) * 180 / M_PI, 1e-4);
  const std::string out = rc::read_file("red.out");
  EXPECT_NE(out.find("         (Hnew)     (   0.00   1.00   0.00 )   (Hold)"), std::string::npos);
  EXPECT_NE(out.find("DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE"), std::string::npos);
}

// A cell line with one blank after the keyword reads the numbers it shows,
// a lower-case keyword counts, an indented "!" line is a comment, and a
// four-letter keyword glued to a fifth letter is no keyword.
TEST(Olmira, KeywordLinesReadTheNumbersTheyShow) {
  rc::scratch_dir dir("olmira_keywords");
  rc::write_file("data.dat", "1 0 0 100 5\n0 1 0 50 2\n0 0 1 20 1\n");
  control("job", "data.dat", "red",
          {"CELL 5.1 6.2 7.3 90 90 90", "wave 1.5406", "   ! SCALE 3", "KVECX 0.5 0 0", "SCALE 2", "SPGR P 1"});
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  EXPECT_FLOAT_EQ(olmira::cell(1), 5.1f);
  EXPECT_FLOAT_EQ(olmira::cell(3), 7.3f);
  EXPECT_FLOAT_EQ(olmira::wavelength, 1.5406f);
  EXPECT_FALSE(olmira::kvec_given);
  EXPECT_FLOAT_EQ(olmira::scale, 2.0f);
  EXPECT_NE(rc::read_file("red.out").find(" => A scale factor   2.0000 has been applied to intensities and sigmas "),
            std::string::npos);
  const auto lines = rc::read_lines("red.int");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "(3i4,2F14.4,i5,4f8.2)");
  EXPECT_EQ(lines[2], "  1.54060   0   0");
  EXPECT_NE(rc::read_file("red.int").find("   1   0   0      200.0000       10.0000    1   17.37"), std::string::npos);
}

// Tabs after the keywords and between the values stand for blanks: the run
// reads the cell, wavelength, scale, vector and matrix of the lines written
// with blanks and writes the same reflections ("CELL" and a tab was no
// keyword: "UNIT CELL not GIVEN!").
TEST(Olmira, TabsInKeywordLinesReadAsBlanks) {
  rc::scratch_dir dir("olmira_tabs");
  rc::write_file("data.dat", "1 0 0 100 5\n0 1 0 50 2\n0 0 1 20 1\n");
  const std::vector<std::string> keys = {"CELL 5.1 6.2 7.3 90 90 90", "WAVE 1.5406", "SCALE 2", "SPGR P 1",
                                         "TRANS 0 1 0 1 0 0 0 0 1"};
  control("job", "data.dat", "red", keys);
  std::string console;
  ASSERT_EQ(run_olmira("job", &console), 0) << console;
  const std::string expected = rc::read_file("red.int");
  for (const char* sep : {"\t", " \t", "\t\t "}) {
    SCOPED_TRACE(std::string("[") + sep + "]");
    std::vector<std::string> tabbed;
    for (std::string k : keys) {
      std::string t;
      for (const char c : k) t += c == ' ' ? std::string(sep) : std::string(1, c);
      tabbed.push_back(t);
    }
    fs::remove("red.int");
    control("job", "data.dat", "red", tabbed);
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    EXPECT_FLOAT_EQ(olmira::cell(1), 5.1f);
    EXPECT_FLOAT_EQ(olmira::cell(3), 7.3f);
    EXPECT_FLOAT_EQ(olmira::wavelength, 1.5406f);
    EXPECT_FLOAT_EQ(olmira::scale, 2.0f);
    EXPECT_EQ(rc::read_file("red.int"), expected);
  }
}

// The structure-factor form of the file and the domain average; the values
// that the file cannot carry go to the rejected file with their reason.
TEST(Olmira, StructureFactorAndDomainAveragedFiles) {
  {
    rc::scratch_dir dir("olmira_powder");
    rc::write_file("data.dat", "1 0 0 100 5\n-1 0 0 100 5\n0 1 0 16 2\n0 0 1 25 1\n");
    control("job", "data.dat", "red", {cell_line, "WAVE 0.71073", "SPGR P -1", "POWDE"});
    ASSERT_EQ(run_olmira("job"), 0);
    const auto lines = rc::read_lines("red.int");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Intensities to be read from Tessival JBT=-3, IRF=2");
    EXPECT_NE(rc::read_file("red.int").find("   0   1   0     2        4.0000        0.2500"), std::string::npos);
  }
  {
    // Domain average with -k equivalent to k: one vector line, satellites
    // of class 1, the intensities times the arms of the class (1 here).
    rc::scratch_dir dir("olmira_domains");
    rc::write_file("data.dat", "1.5 0 0 50 2\n1 0 0 100 5\n0.5 0 0 30 2\n-1.5 0 0 54 2\n");
    control("job", "data.dat", "red", {cell_line, "WAVE 0.71073", "SPGR P -1", "KVEC 0.5 0 0", "DOMAI"});
    std::string console;
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    const auto lines = rc::read_lines("red.int");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "     1  ! Number of Propagation vectors (Domain averaged: k equivalent to -k)");
    EXPECT_EQ(lines[4], "   1    0.5000    0.0000    0.0000");
    EXPECT_NE(console.find(" => Number of domain-averaged reflections    :"), std::string::npos);
    // The nuclear reflection keeps ivk 0.
    EXPECT_NE(rc::read_file("red.int").find("   1   0   0    0      100.0000"), std::string::npos);
  }
  {
    // A star of one arm whose -k is not equivalent: no arm falls in a class
    // of the average, and those satellites go to the rejected file instead
    // of a division by a zero intensity.
    rc::scratch_dir dir("olmira_domains_zero");
    rc::write_file("data.dat", "1.1 0 0 50 2\n1 0 0 100 5\n0.1 0 0 30 2\n");
    control("job", "data.dat", "red", {cell_line, "WAVE 0.71073", "SPGR P 1", "KVEC 0.1 0 0", "DOMAI"});
    std::string console;
    ASSERT_EQ(run_olmira("job", &console), 0) << console;
    const std::string rej = rc::read_file("red.rej");
    EXPECT_NE(rej.find("rejected: domain-averaged intensity 0"), std::string::npos) << rej;
  }
}

// Dialogue mode: the questions and their answers.
TEST(Olmira, DialogueAsksItsQuestionsInOrder) {
  rc::scratch_dir dir("olmira_dialogue");
  rc::write_file("data.int", "t\n(3i4,2f14.2,i5,4f8.2)\n 0.71073  0  0\n"
                             "   0   1   0        100.00          5.00    1   10.00    0.00    0.00    0.00\n"
                             "   1   0   0         50.00          2.00    1   11.00    0.00    0.00    0.00\n"
                             "   0  -1   0         20.00          1.00    1   10.00    0.00    0.00    0.00\n");
  std::string console;
  ASSERT_EQ(run_olmira("", &console, "data.int\nred\nn\nn\n3\nP 2\nn\n"), 0) << console;
  size_t at = 0;
  for (const char* q : {" => Give the name of the input file: ", " => Give the code of the output file",
                        " => Is there a propagation vector?:", " => Do you want to change the indexation?:",
                        " => Raw data (hkl F2 sigma - 1)", " => Give the symbol (H-M,Hall,number) of the space group: ",
                        " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): "}) {
    const size_t p = console.find(q, at);
    ASSERT_NE(p, std::string::npos) << q << "\n" << console;
    at = p;
  }
  EXPECT_FALSE(olmira::friedel);
  EXPECT_EQ(olmira::nind, 3);   // 0 1 0 and 0 -1 0 stay apart without Friedel's law in P 2
  EXPECT_NE(rc::read_file("red.out").find(" Control file: interactive"), std::string::npos);
}

// The refusals of the dialogue name what they read: the console's input, or
// the answer they quote, or the reflection file that lacks what the dialogue
// cannot give.
TEST(Olmira, DialogueRefusalsNameWhatTheyRead) {
  const std::string int_data = "t\n(3i4,2f14.2,i5,4f8.2)\n 0.71073  0  0\n"
                               "   0   1   0        100.00          5.00    1   10.00    0.00    0.00    0.00\n"
                               "   1   0   0         50.00          2.00    1   11.00    0.00    0.00    0.00\n"
                               "   0   0   1         20.00          1.00    1   12.00    0.00    0.00    0.00\n";
  const struct {
    const char* name;
    std::string answers;
    std::string message;
  } rows[] = {
      {"the input ends", "data.int\nred\n", " => standard input: No answer given: end of input"},
      {"a layout code that is no number", "data.int\nred\nn\nn\nx\n", " => the answer: Error reading the layout code: \"x\""},
      {"a propagation vector that is no number", "data.int\nred\ny\n0.5 a\n",
       " => the answer: Error reading the propagation vector: \"0.5 a\""},
      {"no output code", "data.int\n\nn\nn\n3\n", " => the answer: No code given for the output files"},
      {"a layout that needs the cell", "data.int\nred\nn\nn\n1\n",
       "  => data.int: UNIT CELL not GIVEN! Modify your input file."},
      {"no space group", "data.int\nred\nn\nn\n3\n\n", " => the answer: No space group given! Modify your input file."},
      {"a layout code beyond the table", "data.int\nred\nn\nn\n8\n",
       " => the answer: the layout code must be a finite number from 0 to 7: \"8\""},
      // Two rows alike would put 0 1 0 and 1 0 0 on the same indices.
      {"a singular transformation matrix", "data.int\nred\nn\ny\n3\n1 0 0 1 0 0 0 0 1\nP 1\n",
       " => the answer: the transformation matrix is singular (its determinant is 0): \"1 0 0 1 0 0 0 0 1\""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    rc::scratch_dir dir("olmira_dialogue_refusal");
    rc::write_file("data.int", int_data);
    std::string console;
    EXPECT_EQ(run_olmira("", &console, r.answers), 1);
    EXPECT_NE(console.find(r.message), std::string::npos) << console;
    EXPECT_EQ(rc::read_file("data.int"), int_data);
  }
}

// A value that cannot be used is refused where it is read, with the file, the
// line number and the line, on the screen and on the error stream, before
// anything of it reaches the output files (which the engine would refuse).
TEST(Olmira, UnusableValuesAreRefusedWithTheirLine) {
  const std::string good = "1 0 0 100 5\n0 1 0 50 2\n0 0 1 20 1\n";
  const std::string wave = "WAVE 0.71073";
  const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string data;
    std::string message;
  } table[] = {
      {"NaN intensity", {cell_line, wave, "SPGR P 1"}, "1 0 0 100 5\n0 1 0 NaN 2\n0 0 1 20 1\n",
       " => data.dat, line 2: the intensity must be a finite number from -9.9e+07 to 9.9e+07: \"0 1 0 NaN 2\""},
      {"infinite intensity", {cell_line, wave, "SPGR P 1"}, "1 0 0 100 5\n0 1 0 50 2\n0 0 1 -Inf 1\n",
       " => data.dat, line 3: the intensity must be a finite number from -9.9e+07 to 9.9e+07"},
      {"infinite sigma", {cell_line, wave, "SPGR P 1"}, "1 0 0 100 5\n0 1 0 50 Infinity\n",
       " => data.dat, line 2: the sigma of the intensity must be a finite number"},
      {"scaled intensity beyond its field", {cell_line, wave, "SPGR P 1", "SCALE 100"}, "1 0 0 1e6 5\n",
       " => data.dat, line 1: the intensity must be a finite number from -990000 to 990000"},
      {"index beyond its field", {cell_line, wave, "SPGR P 1"}, "1 0 0 100 5\n1e9 0 0 50 2\n",
       " => data.dat, line 2: a reflection index must be a finite number from -999 to 999"},
      {"fixed columns", {cell_line, wave, "SPGR P 1", "HKL_T 0"}, "   1   0   0  100.00    5.00\n   0   1   0     NaN    2.00\n",
       " => data.dat, line 2: the intensity must be a finite number"},
      {"WAVE -Infinity", {cell_line, "WAVE -Infinity", "SPGR P 1"}, good,
       " => job.red, line 5: the wavelength must be a finite number above 0 and at most 100: \"WAVE -Infinity\""},
      {"CELL 1e38", {"CELL  1e38 5.894 10.227 90 104.6 90", wave, "SPGR P 1"}, good,
       " => job.red, line 4: the cell length a must be a finite number from 0.1 to 5000"},
      {"KVEC Inf", {cell_line, wave, "SPGR P 1", "KVEC 0 Inf 0"}, good,
       " => job.red, line 7: a component of the propagation vector must be a finite number from -10 to 10"},
      {"SCALE beyond its field", {cell_line, wave, "SPGR P 1", "SCALE 1e9"}, good,
       " => job.red, line 7: the scale factor must be a finite number above 0 and at most 999"},
      {"SCALE 0", {cell_line, wave, "SPGR P 1", "SCALE 0"}, good,
       " => job.red, line 7: the scale factor must be a finite number above 0 and at most 999: \"SCALE 0\""},
      {"negative SCALE", {cell_line, wave, "SPGR P 1", "SCALE -2"}, good,
       " => job.red, line 7: the scale factor must be a finite number above 0 and at most 999"},
      // A powder's groups had no positive mean left: all were rejected.
      {"negative SCALE of a powder", {cell_line, wave, "SPGR P 1", "POWDE", "SCALE -1"}, good,
       " => job.red, line 8: the scale factor must be a finite number above 0 and at most 999"},
      {"a value after a twin law",
       {cell_line, wave, "SPGR P 1", "TWIN", "TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_end", "SCALE 1e9"}, good,
       " => job.red, line 11: the scale factor must be a finite number above 0 and at most 999: \"SCALE 1e9\""},
      {"layout code beyond the table", {cell_line, wave, "SPGR P 1", "HKL_T 8"}, good,
       " => job.red, line 7: the layout code must be a finite number from 0 to 7: \"HKL_T 8\""},
      {"singular transformation matrix", {cell_line, wave, "SPGR P 1", "TRANS 1 0 0 1 0 0 0 0 1"}, good,
       " => job.red, line 7: the transformation matrix is singular (its determinant is 0): \"TRANS 1 0 0 1 0 0 0 0 1\""},
      // A law of no domain rejected every group: an empty .int and a normal end.
      {"twin law without domains", {cell_line, wave, "SPGR P 1", "TWIN", "TWIN_typ 1", "TWIN_end"}, good,
       " => job.red, line 7: The twin law has no TWIN_mat item: give a matrix for each domain: \"TWIN\""},
      {"twin law ended by the end of the file", {cell_line, wave, "SPGR P 1", "TWIN"}, good,
       " => job.red, line 7: The twin law has no TWIN_mat item"},
      {"unreadable wavelength of an integrated-intensity file", {"HKL_T 3", "SPGR P 1"},
       "t\n(3i4,2f14.2,i5,4f8.2)\nwave\n   1   0   0        100.00          5.00    1   10.00\n",
       " => data.dat, line 3: Error reading the wavelength: \"wave\""},
      {"unreadable vector of a time-of-flight header", {cell_line, "HKL_T 7", "KVEC 0.1 0 0", "SPGR P 1"},
       "Laue list\n(3i4,i4,2f12.2,i5,4f10.4)\n  1.0 0 0\n   1\n  1 x 0 0\n",
       " => data.dat, line 5: Error reading propagation vector 1: \"  1 x 0 0\""},
      {"vector number beyond the header's in an integrated-intensity file", {"HKL_T 3", "KVEC 0.1 0 0", "SPGR P 1"},
       "t\n(3i4,i5,2f14.2,i5,4f8.2)\n 1.0\n   1\n   1 0.1 0 0\n"
       "   1   0   0    2        100.00          5.00    1   10.00\n",
       " => data.dat, line 6: Propagation vector number out of range: \"   1   0   0    2"},
      {"vector number beyond the header's", {cell_line, "HKL_T 7", "KVEC 0.1 0 0", "SPGR P 1"},
       "Laue list\n(3i4,i4,2f12.2,i5,4f10.4)\n  1.0 0 0\n   1\n  1 0.1 0 0\n"
       "   1   0   0   9      100.00        5.00    1    1.0000   90.0000    0.5000    0.1000\n",
       " => data.dat, line 6: Propagation vector number out of range: \"   1   0   0   9"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir("olmira_refuse");
    rc::write_file("data.dat", c.data);
    control("job", "data.dat", "red", c.keys);
    std::string console;
    crystlib::units::redirect_standard(crystlib::units::stderr_unit, "errors.txt");
    const int status = run_olmira("job", &console);
    crystlib::units::redirect_standard(crystlib::units::stderr_unit, "");
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_NE(rc::read_file("errors.txt").find(c.message), std::string::npos);
    for (const char* out : {"red.int", "red.rej"})
      for (const char* bad : {"NaN", "Infinity", "****"})
        EXPECT_EQ(rc::read_file(out).find(bad), std::string::npos) << out << " " << bad;
  }
}

}  // namespace
