// The two searches on input files with known answers: the supercell of a
// cubic cell and two propagation vectors whose satellites a numpy script
// computed; the order of ties; Nsol of 0 and below; exact matches; runs
// without solution; the capacities of the tables.
#include <cmath>

#include "crystlib/fortran_format.h"
#include "crystlib/program_stop.h"
#include "supercell_support.h"

using namespace supercell_test;

namespace {

// An input file of d* observations on a cell.
std::vector<std::string> dstar_input(const std::string& rec2, const std::string& cell, const std::vector<std::string>& obs,
                                     const std::vector<std::string>& tail) {
  std::vector<std::string> r = {"test input", rec2, cell + " 1.5406"};
  r.insert(r.end(), obs.begin(), obs.end());
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

// The index of the first line equal to text, or -1.
int find(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

// The index of the first line that begins with text, or -1.
int find_prefix(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST_F(SupercellTest, SearchesFindTheKnownAnswer) {
  struct row {
    const char* file;
    std::string first;  // the first row of the ordered list
  };
  const row rows[] = {
      {"cubic222.sat", "   1 (    2    2    2 )      0.0000            114   2589023.500"},
      {"k_half.sat", "    0.5000    0.0000    0.0000      0.0002"},
      {"k_incomm.sat", "    0.1300    0.0000    0.2100      0.0003"},
  };
  for (const row& r : rows) {
    start();
    sv::input_data(fixture(r.file));
    if (sv::sv.Kvt == 0) {
      sv::superlattice();
      const auto& out = sv::sv.out_lines;
      const int at = find(out, "   N    Cell indices       R_factor   No.of Reflections   F.O.M.");
      ASSERT_GT(at, 0);
      EXPECT_EQ(out[at + 1], r.first);
      EXPECT_EQ(out[at - 2], " => The best   1 solutions are:");  // no other multiple up to 3 x 3 x 3 is accepted
      EXPECT_EQ(count_prefix(screen(), " => SOLUTION No:"), 2);
      EXPECT_TRUE(contains(screen(), " => The best cell is: 2a x 2b x 2c  (R_factor =   0.0000 )"));
    } else {
      sv::k_search();
      const auto& out = sv::sv.out_lines;
      const int at = find(out, "     Kx        Ky        Kz       R-factor ");
      ASSERT_GT(at, 0) << r.file;
      EXPECT_EQ(out[at + 1], r.first) << r.file;
      EXPECT_EQ(out[at + 2], "    0.0000    0.0000    0.0000     30.0000") << r.file;  // the only vector accepted
      EXPECT_TRUE(contains(screen(), r.first));
      // The satellite list: every observation met within 0.0001 degrees.
      const int sat = find(out, "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
      ASSERT_GT(sat, 0);
      for (int i = 1; i <= sv::sv.NOBS; ++i) {
        const std::string& l = out[sat + 1 + i];
        EXPECT_EQ(l.substr(12, 4), "   1") << l;
        EXPECT_NEAR(std::stof(l.substr(68)), 0.0f, 1e-4) << l;
      }
    }
  }
}

TEST_F(SupercellTest, EqualScoresKeepTheFirstSupercell) {
  // (1, 2, 1), (2, 1, 1) and (2, 2, 1) of a cubic cell meet the peak equally
  // well; the first found stays the best by both scores.
  start();
  sv::input_data(dstar_input("1 0.001 5 2 1 0", "4 4 4 90 90 90", {"0.1252"}, {"2 2 1"}));
  sv::superlattice();
  const auto s = screen();
  EXPECT_EQ(count_prefix(s, " => SOLUTION No:"), 2);
  EXPECT_TRUE(contains(s, " => SOLUTION No:    1 (  1  2  1 )  R_factor:      0.0016"));
  EXPECT_EQ(count_prefix(s, " => SOLUTION No:    1 (  1  2  1 )  F.O.M.:"), 1);
  EXPECT_TRUE(contains(s, " => The best cell is: 1a x 2b x 1c  (R_factor =   0.0016 )"));
  EXPECT_TRUE(contains(sv::sv.out_lines, " => The best   3 solutions are:"));
}

TEST_F(SupercellTest, EqualRFactorOfRowOneGoesFirst) {
  // k = -1/2 and k = +1/2 give the same satellites: the later one becomes
  // row 1 and its satellites are listed.
  start();
  sv::input_data(dstar_input("2 0.001 3 2 1 1", "4 4 4 90 90 90", {"0.1251", "0.3751"},
                             {"1 0", "0 0 0 0 0 0 0 1", "-0.5 0.5 0 0 0 0", "2 1 1", "10"}));
  sv::k_search();
  const auto& out = sv::sv.out_lines;
  const int at = find(out, "     Kx        Ky        Kz       R-factor ");
  ASSERT_GT(at, 0);
  EXPECT_EQ(out[at + 1].substr(0, 30), "    0.5000    0.0000    0.0000");
  EXPECT_EQ(out[at + 2].substr(0, 30), "   -0.5000    0.0000    0.0000");
  EXPECT_EQ(out[at + 1].substr(30), out[at + 2].substr(30));
  EXPECT_TRUE(contains(out, "            Kx=0.5000     Ky=0.0000     Kz=0.0000"));
  EXPECT_EQ(count_prefix(out, "  Solution: "), 2);
}

TEST_F(SupercellTest, NsolOfZeroAndBelow) {
  // Supercells, Nsol 0: the best reports, then the wait and the end of the
  // program without the ordered lists.
  start({"line"});
  sv::input_data(dstar_input("1 0.001 0 2 1 0", "4 4 4 90 90 90", {"0.1252"}, {"2 2 1"}));
  try {
    sv::superlattice();
    ADD_FAILURE();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(e.status(), 0);
  }
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_EQ(count_prefix(sv::sv.out_lines, " => Best solution for  F.O.M = "), 1);
  EXPECT_EQ(count_prefix(sv::sv.out_lines, " => ORDERING"), 0);

  // A negative Nsol: both lists with their headings and no rows.
  start();
  sv::input_data(dstar_input("1 0.001 -2 2 1 0", "4 4 4 90 90 90", {"0.1252"}, {"2 2 1"}));
  sv::superlattice();
  EXPECT_EQ(count_prefix(sv::sv.out_lines, " => The best  -2 solutions are:"), 2);
  EXPECT_EQ(sv::sv.out_lines.back(), "   N    Cell indices       R_factor   No.of Reflections   F.O.M.");

  // Propagation vectors, Nsol 0: no rows, but the best vector's satellites.
  start();
  sv::input_data(dstar_input("2 0.001 0 2 1 1", "4 4 4 90 90 90", {"0.1251", "0.3751"},
                             {"1 0", "0 0 0 0 0 0 0 1", "0 0.5 0 0 0 0", "1 1 1", "10"}));
  sv::k_search();
  const auto& out = sv::sv.out_lines;
  const int at = find(out, "     Kx        Ky        Kz       R-factor ");
  ASSERT_GT(at, 0);
  EXPECT_EQ(out[at - 2], " => List of the best  0 solutions for  2 satellites");
  EXPECT_EQ(out[at + 1], "");
  EXPECT_TRUE(contains(out, "                                   k  = (  0.5000  0.0000  0.0000) "));
}

TEST_F(SupercellTest, ExactMatchHasTheBestFigureOfMerit) {
  start();
  sv::input_data(dstar_input("1 0.001 2 2 3 0", "4 4 4 90 90 90", {"0.25"}, {"1 1 1"}));
  sv::superlattice();
  const auto s = screen();
  EXPECT_TRUE(contains(s, " => SOLUTION No:    1 (  1  1  1 )  R_factor:      0.0000"));
  EXPECT_TRUE(contains(s, " => SOLUTION No:    1 (  1  1  1 )  F.O.M.:      Infinity"));
  EXPECT_TRUE(contains(s, " => Best solution for  F.O.M = Infinity"));
  EXPECT_TRUE(contains(sv::sv.out_lines, "   1 (    1    1    1 )      0.0000              3      Infinity"));
}

// A supercell that meets every satellite to the rounding of its positions
// (2a x b x 3c of an orthorhombic cell, d* computed to seven decimals) has a
// F.O.M. of millions: the best-solution lines keep it in their 8 columns,
// readable, where they were asterisks.
TEST_F(SupercellTest, FigureOfMeritOfMillionsKeepsItsColumns) {
  start();
  const int hkl[][3] = {{0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {0, 1, 1},
                        {1, 0, 3}, {0, 0, 4}, {0, 1, 2}, {1, 1, 0}, {1, 1, 1}, {1, 0, 4}};
  std::vector<std::string> obs;
  for (const auto& h : hkl) {
    const double q = std::pow(h[0] / 8.0, 2) + std::pow(h[1] / 5.0, 2) + std::pow(h[2] / 18.0, 2);
    obs.push_back(crystlib::fortran_format::write("(F10.7)", {std::sqrt(q)}));
  }
  sv::input_data(dstar_input("12 0.0005 3 2 3 0", "4 5 6 90 90 90", obs, {"3 3 3"}));
  sv::superlattice();
  const auto& out = sv::sv.out_lines;
  const std::string head = " => Best solution for  F.O.M = ";
  const int at = find_prefix(out, head);
  ASSERT_GE(at, 0);
  // Columns 32 to 39, as the fixed form had them.
  ASSERT_EQ(out[at].size(), 39u);
  EXPECT_EQ(out[at].find('*'), std::string::npos) << out[at];
  EXPECT_GE(std::stod(out[at].substr(head.size())), 1.0e6);
  EXPECT_EQ(out[at + 2], " => The best cell is: 2a x 1b x 3c  (R_factor =   0.0000 )");
  for (const auto& lines : {screen(), out})
    for (const std::string& l : lines) {
      if (l.rfind(" => Best solution", 0) == 0 || l.rfind(" => The best cell is", 0) == 0) {
        EXPECT_EQ(l.find('*'), std::string::npos) << l;
      }
    }
}

// An observation at the back-scattering limit (1/d = 2/lambda): the
// calculated position, a rounding past the limit, is written at 180 degrees,
// not as NaN.
TEST_F(SupercellTest, APositionAtTheBackScatteringLimitIsWrittenAt180Degrees) {
  start();
  sv::input_data(dstar_input("1 0.020 5 2 3 0", "4 4 4 90 90 2 8", {"0.25"}, {"1 1 1"}));
  sv::superlattice();
  for (const auto& lines : {screen(), sv::sv.out_lines})
    for (const std::string& l : lines) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
  EXPECT_TRUE(contains(sv::sv.out_lines, "   0   0   1    180.0000    180.0000     0.25000     0.25000    -0.00000"));
}

TEST_F(SupercellTest, RunsWithoutSolution) {
  // No candidate at all: the message, the wait, the end.
  start({"line"});
  sv::input_data(dstar_input("1 0.001 2 2 3 0", "4 4 4 90 90 90", {"0.25"}, {"0 1 1"}));
  EXPECT_THROW(sv::superlattice(), crystlib::program_stop);
  EXPECT_TRUE(contains(screen(), " => There is no SOLUTION!"));
  EXPECT_TRUE(contains(sv::sv.out_lines, " => There is no SOLUTION!"));

  // A negative division count walks no grid point.
  start();
  sv::input_data(dstar_input("1 0.001 2 2 3 1", "4 4 4 90 90 90", {"0.25"},
                             {"1 0", "0 0 0 0 0 0 0 1", "0 1 0 0 0 0", "-3 1 1", "10"}));
  sv::k_search();
  EXPECT_TRUE(contains(sv::sv.out_lines, " => No solution found within the given tolerance: Error < 0.00100"));
  EXPECT_EQ(count_prefix(screen(), "  "), 0);  // no progress line

  // Every accepted vector above an R-factor of 30: no best vector to list.
  start();
  sv::input_data(dstar_input("1 0.1 2 2 3 1", "4 4 4 90 90 90", {"0.09"},
                             {"1 0", "0 0 0 0 0 0 0 1", "0 0 0 0 0 0", "1 1 1", "100"}));
  sv::k_search();
  EXPECT_EQ(count_prefix(sv::sv.out_lines, "  Solution:     1   k =( 0.0000 0.0000 0.0000)    R-Factor: 100.0000"), 1);
  EXPECT_TRUE(contains(sv::sv.out_lines, " => No propagation vector with an R-factor of 30.0 or less: no list of satellites"));
  EXPECT_FALSE(contains(sv::sv.out_lines, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
}

// A propagation-vector grid beyond what the walk finishes (the automatic
// grid of a fine tolerance, or many divisions), or a basic cell whose
// parents' indices overflow their columns, is refused with its size and what
// to change, before any point is visited; a grid within the bound runs.
TEST_F(SupercellTest, GridsBeyondTheWalkAreRefused) {
  struct row {
    std::vector<std::string> tail;
    std::string message;  // empty: the search runs
    std::string cell = "4 4 4 90 90 90";
  };
  const std::vector<row> rows = {
      {{"1 0", "0 0 0 0 0 0 0 0", "10"},
       "test.sat: the grid of 1962515008 points is more than the search walks (at most 10000000): give a larger "
       "tolerance"},
      {{"1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1", "1000 1000 1000", "10"},
       "test.sat: the grid of 1003003001 points is more than the search walks (at most 10000000): give fewer "
       "divisions"},
      {{"1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1", "20 20 20", "10"}, ""},
      // A basic cell of 5000 angstroms: parents with four-digit indices.
      {{"1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1", "20 20 20", "10"},
       "test.sat: the basic cell gives parent indices up to 1250, beyond 999: give the cell of the basic structure",
       "5000 4 4 90 90 90"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.tail[2]);
    start({"line"});
    sv::sv.infile = "test.sat";
    sv::input_data(dstar_input("1 0.0001 2 2 3 1", r.cell, {"0.25"}, r.tail));
    if (r.message.empty()) {
      sv::k_search();
      EXPECT_TRUE(contains(sv::sv.out_lines, " =>  Total number of points in the grid :    9261"));
    } else {
      EXPECT_THROW(sv::k_search(), crystlib::program_stop);
      EXPECT_TRUE(contains(screen(), " => " + r.message)) << ::testing::PrintToString(screen());
      EXPECT_FALSE(contains(sv::sv.out_lines, " =>  Total number of points in the grid :"));
    }
  }
}

TEST_F(SupercellTest, CapacitiesAreCheckedWithAMessage) {
  // 7000 basic cells, all accepted: the table stops at 6000 rows.
  start();
  sv::input_data(dstar_input("1 0.001 10 2 3 0", "4 4 4 90 90 90", {"0.25"}, {"1 1 1", "7000 7", "0 0 0 0 0 0"}));
  sv::superlattice();
  EXPECT_TRUE(contains(screen(), " => The table of solutions is full ( 6000 rows): the search ends here"));
  EXPECT_TRUE(contains(sv::sv.out_lines, " => The best  10 solutions are:"));

  // A harmonic with more than 25000 parents; Nsol above the rows.
  start();
  sv::input_data(dstar_input("1 0.01 7000 2 3 1", "30 30 30 90 90 90", {"0.7"},
                             {"1 2", "0 0 0 0 0 0 0 1", "0 0 0 0 0 0", "0 0 0", "100"}));
  sv::k_search();
  const auto s = screen();
  EXPECT_TRUE(contains(s, " => The parent list is full: only the first 25000 parents are used"));
  EXPECT_TRUE(contains(s, " => Nsol of  7000 is above the table's rows: reduced to 6000"));
  EXPECT_TRUE(contains(sv::sv.out_lines, " => Total number of generated parent reflections: 25000"));

  // An Nsol too wide for its column is written whole.
  start();
  sv::input_data(dstar_input("1 0.01 2147483647 2 3 1", "30 30 30 90 90 90", {"0.7"},
                             {"1 2", "0 0 0 0 0 0 0 1", "0 0 0 0 0 0", "0 0 0", "100"}));
  sv::k_search();
  EXPECT_TRUE(contains(screen(), " => Nsol of  2147483647 is above the table's rows: reduced to 6000"));
}
