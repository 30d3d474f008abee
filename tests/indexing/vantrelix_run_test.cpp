// Whole runs of vantrelix through the script backend: the NaCl peak list
// from the command line (condensed results, listing, window, the files made
// from the solution, the end box and its settings file), and the input
// errors with their exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/test_pcr_phase_support.h"
#include "vantrelix_fixture.h"

using namespace vantrelix_test;
namespace tp = engine::tessival_params;

namespace {

// The listing without its clock: the times of the run are masked.
std::string masked(const std::string& text) {
  static const std::regex time(R"((TIME[^:]*:)\s*[0-9.]+ SEC)");
  return std::regex_replace(text, time, "$1 <time> SEC");
}

bool has_in_order(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
  std::size_t k = 0;
  for (const std::string& l : log)
    if (k < wanted.size() && l == wanted[k]) ++k;
  return k == wanted.size();
}

}  // namespace

TEST(VantrelixRun, NaClFromTheCommandLine) {
  scratch dir("nacl");
  const fs::path input = dir.write("nacl.vti", nacl_input());
  std::vector<std::string> log;
  // The control-file question, the conventional diffractometer, the end box.
  ASSERT_EQ(run({input.string()}, {"yes", "ok", "button 3"}, &log), 0);

  // Condensed results: six header lines and the cubic solution.
  const std::vector<std::string> ucp = lines_of(dir / "nacl.ucp");
  ASSERT_EQ(ucp.size(), 7u);
  EXPECT_EQ(ucp[0], " VANTREL CONDENSED RESULTS: ");
  EXPECT_EQ(ucp[1], "   . input  file: " + input.string());
  EXPECT_EQ(ucp[2], "   . output file: " + (dir / "nacl.ind").string());
  EXPECT_EQ(ucp[3], "   . INSTRM:  0");
  EXPECT_EQ(ucp[4].size(), 122u);
  EXPECT_EQ(ucp[4].substr(0, 32), "    a(A)    b(A)    c(A)    alfa");
  EXPECT_EQ(ucp[5], std::string(125, '-'));
  float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, v = 0;
  std::string sym;
  ASSERT_EQ(crystlib::fortran_format::read(ucp[6], "*", {a, b, c, al, be, ga, sym, v}).iostat, 0);
  EXPECT_EQ(sym, "Cubic");
  EXPECT_NEAR(a, 5.640f, 0.002f);
  EXPECT_NEAR(v, 179.4f, 0.2f);

  // The listing, clock masked.
  EXPECT_EQ(masked(slurp(dir / "nacl.ind")), slurp(fs::path(TEST_DATA_DIR) / "indexing" / "vantrelix_nacl.ind"));

  // The window, the boxes and the files in their order.
  EXPECT_TRUE(has_in_order(
      log, {"window 1 create main \"VANTREL04\" at 0.15 0.05 size 0.7 0.45 style 26624",
            "scroll 1 \"       *             Program VANTRELIX              *\"",
            "scroll 1 \" . input file        : nacl.vti\"",
            "scroll 1 \"                  SEARCH OF CUBIC SOLUTION(S)\"",
            "scroll 1 \"  =====>  CELL VOLUME =     179.4 A**3   M(10)= 751.4  F(10)= 226.7(0.0018; 24)\"",
            "scroll 1 \"           >>>>> PLEASE READ THE VANTREL OUTPUT FILE: nacl.ind <<<<<\"",
            "scroll 1 \"                     V A N T R E L 0 4    S O L U T I O N (S)\"",
            "scroll 1 \"" + ucp[6] + "\"",
            "dialog \"VANTRELIX \" closed -> 6",
            "dialog \"      Select your diffractometer:      \" closed -> 1",
            "scroll 1 \" ==> nacl_1.pcr file has been created (Tessival input file)\"",
            "scroll 1 \" ==> nacl_1.cry file has been created (CELREF format)\"",
            "scroll 1 \" ==> nacl_vantrel_cell.sum file has been created (Crysfire summary file)\"",
            "dialog \"VANTREL program\" closed -> 1027", "window 1 destroy"}));
  // A blank progress line is two blanks in the window.
  EXPECT_NE(std::find(log.begin(), log.end(), "scroll 1 \"  \""), log.end());

  // The control file runs in the engine's reader with the solution's cell.
  ASSERT_EQ(pcr_phase_test::read_file(dir / "nacl_1.pcr"), 0) << pcr_phase_test::messages();
  EXPECT_NEAR(tp::SAVEC(1, 1, 1), 5.64f, 1e-4f);
  EXPECT_EQ(tp::JOBTYP(1), 0);
  EXPECT_FLOAT_EQ(tp::PAR(1, 3, 1), 0.008f);
  EXPECT_EQ(lines_of(dir / "nacl_1.cry"),
            (std::vector<std::string>{"Vantrel04 solution: 1 (Automatic generated CRY file)", "CUBI", "PM3M",
                                      "    5.6400    5.6400    5.6400   90.0000   90.0000   90.0000"}));
  EXPECT_EQ(lines_of(dir / "nacl_vantrel_cell.sum"),
            (std::vector<std::string>{"10    0.00    179.410  1.00 P   VANTRELXC 19/12/26 10:20:30          5.6400   "
                                      "5.6400   5.6400  90.000  90.000  90.000"}));
  // The end box kept the answers: the next run asks no question.
  const std::string ini = slurp(dir / "cfg" / "vantrelix.ini");
  EXPECT_NE(ini.find("create_PCR_input_file=y\n"), std::string::npos);
}

TEST(VantrelixRun, SolutionWithACellEdgeOfAHundredAngstromsGivesItsFiles) {
  // A tetragonal cell a = 6, c = 101 A (CMAX may be up to 200 A): the
  // condensed line's c fills its F8.4 field and meets b ("6.0000100.9992"),
  // as the indexer writes it; the solution is still read back whole.
  const double a = 6.0, c = 101.0, lambda = 1.540598;
  std::vector<double> lines;
  for (int h = 0; h < 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l < 200; ++l) {
        if (h + k + l == 0 || (h + k == 0 && l > 2)) continue;
        const double s = lambda / 2 * std::sqrt((h * h + k * k) / (a * a) + l * l / (c * c));
        if (s < 1) lines.push_back(std::round(2 * std::asin(s) * 180 / M_PI * 1000) / 1000);
      }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  ASSERT_GE(lines.size(), 25u);
  std::string vti = "! DATA FILE: long\n! INSTRM:  0\nTetragonal, a long c\n25 2 0 1 0 0 0 0\n"
                    "8. 8. 110. 0. 4000. 0. 0.\n1.540598 0. 0. 0.\n0.01 10.\n";
  for (std::size_t i = 0; i < 25; ++i) vti += crystlib::fortran_format::write("(F8.3)", {lines[i]}) + "\n";
  scratch dir("long_c");
  const fs::path input = dir.write("long.vti", vti);
  std::vector<std::string> log;
  ASSERT_EQ(run({input.string()}, {"yes", "ok", "button 3"}, &log), 0);
  const std::vector<std::string> ucp = lines_of(dir / "long.ucp");
  ASSERT_EQ(ucp.size(), 7u);
  EXPECT_EQ(ucp[6].substr(0, 24), "  6.0000  6.0000100.9992");
  EXPECT_TRUE(has_in_order(log, {"scroll 1 \" ==> long_1.pcr file has been created (Tessival input file)\"",
                                 "dialog \"VANTREL program\" closed -> 1027"}));
  ASSERT_EQ(pcr_phase_test::read_file(dir / "long_1.pcr"), 0) << pcr_phase_test::messages();
  EXPECT_NEAR(tp::SAVEC(1, 1, 1), 6.0f, 1e-4f);
  EXPECT_NEAR(tp::SAVEC(1, 3, 1), 100.9992f, 1e-4f);
  EXPECT_EQ(lines_of(dir / "long_1.cry"),
            (std::vector<std::string>{"Vantrel04 solution: 1 (Automatic generated CRY file)", "TETR", "P4/MMM",
                                      "    6.0000    6.0000  100.9992   90.0000   90.0000   90.0000"}));
  const std::vector<std::string> sum = lines_of(dir / "long_vantrel_cell.sum");
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_EQ(sum[0].substr(0, 21), "25    0.00   3635.960");
  EXPECT_EQ(sum[0].substr(sum[0].size() - 51), "   6.0000   6.0000 100.9992  90.000  90.000  90.000");
}

TEST(VantrelixRun, PeakLinesOfEachKindGiveTheControlFileInTwoTheta) {
  // The NaCl lines with a background level each, as theta, 2theta, d and
  // Q: the excluded regions and the background points of the control file
  // are those of the 2theta list (the engine's pattern is in 2theta), not
  // the positions in their own unit (d values excluded all the pattern
  // above 3.47 degrees).
  const double lambda = 1.540598;
  const double two_theta[] = {27.366, 31.705, 45.450, 53.872, 56.476, 66.231, 73.070, 75.293, 83.992, 90.414};
  std::vector<float> wanted;
  for (int itype : {2, 1, 3, 4}) {
    SCOPED_TRACE("ITYPE " + std::to_string(itype));
    std::string vti = "! DATA FILE: nacl\n! INSTRM:  0\nNaCl\n10 " + std::to_string(itype) +
                      " 1 0 0 0 0 0\n25. 25. 25. 0. 2500. 0. 0.\n1.540598 0. 0. 0.\n0.03 10. 1\n";
    int k = 0;
    for (double t : two_theta) {
      const double th = t / 2 * M_PI / 180, d = lambda / (2 * std::sin(th));
      const double x = itype == 1 ? t / 2 : itype == 2 ? t : itype == 3 ? d : 1 / (d * d);
      vti += crystlib::fortran_format::write("(F12.7,2F8.1)", {x, 1000.0, 100.0 + k++}) + "\n";
    }
    scratch dir("units");
    const fs::path input = dir.write("nacl.vti", vti);
    ASSERT_EQ(run({input.string()}, {"yes", "ok", "button 3"}), 0);
    const std::vector<float> got = pcr_two_theta_values(dir / "nacl_1.pcr");
    ASSERT_EQ(got.size(), 4u + 2 * 10);
    if (wanted.empty()) wanted = got;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], 0.0015f) << i;
    EXPECT_NEAR(got[2], 96.72f, 0.006f);
    EXPECT_NEAR(got[4], 27.366f, 0.0015f);
  }
}

TEST(VantrelixRun, NoSolutionAndNoInstrumentLine) {
  scratch dir("nosol");
  // Without the instrument line the file begins with its title; no cubic
  // cell indexes these lines, so nothing is written from the search.
  const fs::path input = dir.write("odd.in",
                                   "Lines of no cubic cell\n"
                                   "6 2 1 0 0 0 0 0\n25. 25. 25. 0. 2500. 0. 0.\n1.540598 0. 0. 0.\n0.03 10.\n"
                                   "20.0\n23.1\n29.7\n33.3\n41.9\n47.2\n");
  std::vector<std::string> log;
  ASSERT_EQ(run({input.string()}, {"button 3"}, &log), 0);
  EXPECT_EQ(lines_of(dir / "odd.ucp")[3], "   . INSTRM:-99");
  EXPECT_NE(std::find(log.begin(), log.end(), "scroll 1 \"                ! N O   S O L U T I O N !\""), log.end());
  EXPECT_FALSE(fs::exists(dir / "odd_1.pcr"));
  EXPECT_FALSE(fs::exists(dir / "odd_vantrel_cell.sum"));
  EXPECT_NE(slurp(dir / "odd.ind").find("USEFUL REFERENCES"), std::string::npos);
}

TEST(VantrelixRun, BadInputEndsWithItsStatus) {
  const std::string head = "! DATA FILE: x\n! INSTRM:  0\ntitle\n";
  const std::string values = "25. 25. 25. 0. 2500. 0. 0.\n1.540598 0. 0. 0.\n";
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += std::to_string(20 + 5 * i) + ".0\n";
  std::string own_errors;
  for (int i = 0; i < 10; ++i) own_errors += std::to_string(20 + 5 * i) + ".0 0.01\n";
  std::string many;
  for (int i = 0; i < 151; ++i) many += crystlib::fortran_format::write("(F8.3)", {10.0f + 0.5f * float(i)}) + "\n";
  struct bad_case {
    const char* name;
    std::string text;  // empty: no file at all
    int status;
    const char* window;  // a window or box line of the run ("" none)
    bool files;          // the listing was opened
    const char* detail = "";  // a text the window line holds further on
  };
  const std::vector<bad_case> cases = {
      {"missing", "", 1, "message_box \"VANTRELIX\" \"! ERROR OPENING THE ", false},
      {"four_values", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10. 0 0\n" + lines, 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true},
      {"one_value", head + "10 2 1 0 0 0 0 0\n" + values + "0.03\n" + lines, 1, "scroll 1 \" ERROR IN READING !\"",
       true},
      {"d_below_half_lambda", head + "4 3 1 0 0 0 0 0\n" + values + "0.03 10.\n3.0\n2.0\n1.0\n0.7\n", 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true},
      {"itype", head + "10 5 1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines, 1, "scroll 1 \" ITYPE = 5", true},
      // A search switch other than 0 or 1 (the triclinic one ran for ever).
      {"triclinic_switch", head + "10 2 1 0 0 0 0 9\n" + values + "0.03 10.\n" + lines, 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true,
       "in.vti FILE AT LINE 4: JTR = 9: a search switch is 0 (the system is skipped) or 1 (it is searched)"},
      {"cubic_switch", head + "10 2 -1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines, 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true, "FILE AT LINE 4: JC = -1"},
      {"zero_refinement", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10. 0 0 2\n" + lines, 1,
       "scroll 1 \" ZERO_refinement = 2", true},
      {"zero_too_big", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10. 0 0.7 0\n" + lines, 1,
       "scroll 1 \"  Error in reading : too big value for zero !\"", true},
      {"bad_peak_line", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines + "abc\n", 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true},
      // An error as large as its 2theta: the window reached d = 0, and the
      // first box edge overflowed the searches' scale of 1/d**2.
      {"window_down_to_zero", head + "10 2 1 0 0 0 0 0\n" + values + "1. 10.\n" + own_errors + "66.0 66.0\n", 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true},
      {"no_line_asked", head + "0 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines, 1,
       "scroll 1 \" The number of lines N must be at least 1 !\"", true},
      // Five lines given: none was set aside as a harmonic, which the text
      // must not say.
      {"five_lines", head + "5 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + "20.0\n25.0\n30.0\n35.0\n40.0\n", 1,
       "scroll 1 \" TOO FEW LINES TO SEARCH: N = 5 (AT LEAST 6) !\"", true},
      {"more_lines_asked_than_read", head + "12 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines, 1,
       "scroll 1 \" The number of lines N exceeds the number of peak lines read !\"", true},
      // 151 lines: the first 150 are kept and the run goes on to its end.
      {"151_lines", head + "20 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + many, 0,
       "scroll 1 \" Only the first 150 lines will be considered !\"", true},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir(std::string("bad_") + c.name);
    const fs::path input = c.text.empty() ? dir / "absent.vti" : dir.write("in.vti", c.text);
    std::vector<std::string> answers = {"button 3"};
    if (std::string(c.window).rfind("message_box", 0) == 0) answers.insert(answers.begin(), "ok");
    std::vector<std::string> log;
    EXPECT_EQ(run({input.string()}, answers, &log), c.status);
    bool seen = false;
    for (const std::string& l : log)
      seen = seen || (l.rfind(c.window, 0) == 0 && l.find(c.detail) != std::string::npos);
    EXPECT_TRUE(seen) << c.window << " " << c.detail;
    EXPECT_EQ(fs::exists(dir / "in.ind"), c.files);
    EXPECT_FALSE(fs::exists(dir / "in_1.pcr"));
    // The end box always ends the run and writes the settings; after an
    // error it does not speak of a normal end.
    EXPECT_TRUE(fs::exists(dir / "cfg" / "vantrelix.ini"));
    const std::string end_text = c.status == 0 ? "Normal end of VANTREL" : "End of VANTREL: error";
    EXPECT_NE(std::find(log.begin(), log.end(), "  item 1 kind 20 caption \"" + end_text + "\""), log.end());
  }
}

// Peak lists of a cell of each crystal system, computed from the cell in
// each unit the input takes: the condensed line of the solution gives the
// cell to its printed digits, the system, N and no unindexed line. The
// tetragonal cell has c = 1.5 a, so that its second line (100) is a
// harmonic of the first (001) and is set aside from the search: its line
// counted -1 unindexed line. The error line parts its values by a tab in
// one case (it read as one value and stopped the run).
TEST(VantrelixRun, PeakListsOfACellOfEachSystemGiveThatCell) {
  struct cell_case {
    const char* name;
    std::array<double, 6> cell;
    const char* switches;  // JC JT JH JO JM JTR
    int itype;
    const char* error_line;
    const char* condensed;  // the start of the solution's line
  };
  const cell_case cases[] = {
      {"cubic", {4.05, 4.05, 4.05, 90, 90, 90}, "1 0 0 0 0 0", 2, "0.03 10.",
       "  4.0500  4.0500  4.0500  90.000  90.000  90.000    Cubic         66.43       0.0000"},
      {"tetragonal", {4.2, 4.2, 6.3, 90, 90, 90}, "0 1 0 0 0 0", 2, "0.03 10.",
       "  4.2000  4.2000  6.3000  90.000  90.000  90.000    Tetrag.      111.13       0.0000"},
      {"tetragonal_d", {4.2, 4.2, 6.3, 90, 90, 90}, "0 1 0 0 0 0", 3, "0.03 10.",
       "  4.2000  4.2000  6.3000  90.000  90.000  90.000    Tetrag.      111.13       0.0000"},
      {"hexagonal_q", {3.5, 3.5, 5.7, 90, 90, 120}, "0 0 1 0 0 0", 4, "0.03 10.",
       "  3.5000  3.5000  5.7000  90.000  90.000 120.000    Hexag.        60.47       0.0000"},
      {"orthorhombic_tab", {5.1, 6.3, 7.4, 90, 90, 90}, "0 0 0 1 0 0", 2, "0.03\t10.\t0\t0\t0",
       "  7.4000  6.3000  5.1000  90.000  90.000  90.000    Orthorh.     237.76       0.0000"},
      {"monoclinic_d", {5.5, 7.1, 8.3, 90, 103.5, 90}, "0 0 0 0 1 0", 3, "0.03 10.",
       "  8.3000  7.1000  5.5000  90.000 103.500  90.000    Monocl.      315.16       0.0000"},
  };
  for (const cell_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir(std::string("cell_") + c.name);
    std::string text = std::string("! DATA FILE: x\n! INSTRM:  0\n") + c.name + "\n20 " + std::to_string(c.itype) +
                       " " + c.switches + "\n25. 25. 25. 0. 2500. 0. 0.\n1.540598 0. 0. 0.\n" + c.error_line + "\n";
    const std::vector<cell_line> lines = cell_lines(c.cell, 20);
    ASSERT_EQ(lines.size(), 20u);
    for (const cell_line& l : lines)
      text += c.itype == 2   ? crystlib::fortran_format::write("(F8.3)", {l.two_theta}) + "\n"
              : c.itype == 3 ? crystlib::fortran_format::write("(F9.5)", {l.d}) + "\n"
                             : crystlib::fortran_format::write("(F10.6)", {l.q}) + "\n";
    const fs::path input = dir.write("own.vti", text);
    ASSERT_EQ(run({input.string()}, {"yes", "ok", "button 3"}), 0);
    const std::vector<std::string> ucp = lines_of(dir / "own.ucp");
    ASSERT_EQ(ucp.size(), 7u);
    EXPECT_EQ(ucp[6].substr(0, std::string(c.condensed).size()), c.condensed);
    // N and the unindexed lines, the last two I8 fields.
    EXPECT_EQ(ucp[6].substr(ucp[6].size() - 16), "      20       0");
    EXPECT_TRUE(fs::exists(dir / "own_1.pcr"));
  }
}

// A line written twice among the searched ones cannot be the one reflection
// of both, and the search ends on a cell four times too large with a high
// figure of merit: the repeat is said in the window and the listing.
TEST(VantrelixRun, RepeatedLineIsSaid) {
  const std::string head = "! DATA FILE: x\n! INSTRM:  0\nrepeat\n20 2 0 0 0 1 0 0\n25. 25. 25. 0. 2500. 0. 0.\n"
                           "1.540598 0. 0. 0.\n0.03 10.\n";
  const std::vector<cell_line> lines = cell_lines({5.1, 6.3, 7.4, 90, 90, 90}, 20);
  auto line = [&](std::size_t i) { return crystlib::fortran_format::write("(F8.3)", {lines[i].two_theta}) + "\n"; };
  // The tenth line twice in place of the twentieth.
  std::string repeated = head, plain = head;
  for (std::size_t i = 0; i < 20; ++i) {
    if (i < 19) repeated += line(i);
    if (i == 9) repeated += line(i);
    plain += line(i);
  }
  {
    scratch dir("repeated_line");
    std::vector<std::string> log;
    ASSERT_EQ(run({dir.write("rep.vti", repeated).string()}, {"yes", "ok", "button 3"}, &log), 0);
    const std::string said = " WARNING: THE LINE AT FILE LINE 18 REPEATS THE POSITION " +
                             crystlib::fortran_format::write("(F6.3)", {lines[9].two_theta}) +
                             " OF FILE LINE 17: A REPEATED LINE LEADS TO A LARGER CELL, REMOVE IT !";
    EXPECT_NE(std::find(log.begin(), log.end(), "scroll 1 \"" + said + "\""), log.end());
    const std::vector<std::string> listing = lines_of(dir / "rep.ind");
    EXPECT_NE(std::find(listing.begin(), listing.end(), said), listing.end());
  }
  // The list without the repeat says none and gives the cell.
  scratch dir("repeated_line_none");
  std::vector<std::string> log;
  ASSERT_EQ(run({dir.write("one.vti", plain).string()}, {"yes", "ok", "button 3"}, &log), 0);
  for (const std::string& l : log) EXPECT_EQ(l.find("REPEATS THE POSITION"), std::string::npos) << l;
  EXPECT_EQ(lines_of(dir / "one.ucp").at(6).substr(0, 24), "  7.4000  6.3000  5.1000");
}

// The files of a run are named after the input's name up to its first dot,
// in the input's folder, whatever the folder and the name hold: blanks,
// dots, UTF-8 letters, an apostrophe, 200 characters, an upper-case
// extension. A dot that begins the name (a hidden file's) is part of it:
// ".hidden.vti" named every file ".ind", ".ucp", "_1.pcr" ..., the same for
// every such input.
TEST(VantrelixRun, FilesAreNamedAfterTheInput) {
  struct name_case {
    std::string input, base;
  };
  const name_case cases[] = {
      {"my run's \u00fc.v1.VTI", "my run's \u00fc"},
      {".hidden.vti", ".hidden"},
      {".hidden", ".hidden"},
      {std::string(200, 'n') + ".vti", std::string(200, 'n')},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.input);
    scratch dir("names");
    const fs::path folder = dir / "a b.c" / "\u00fc'x";
    fs::create_directories(folder);
    std::ofstream(folder / c.input) << nacl_input();
    ASSERT_EQ(run({(folder / c.input).string()}, {"yes", "ok", "button 3"}), 0);
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(folder)) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    std::vector<std::string> wanted = {c.input};
    for (const char* tail : {".ind", ".ucp", "_1.cry", "_1.pcr", "_vantrel_cell.sum"}) wanted.push_back(c.base + tail);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(made, wanted);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);  // cfg, a b.c
  }
}

TEST(VantrelixRun, CancelledFileDialogWritesNothing) {
  scratch dir("cancel");
  std::vector<std::string> log;
  EXPECT_EQ(run({}, {"cancel", "button 3"}, &log), 0);
  bool dialog = false;
  for (const std::string& l : log) dialog = dialog || l.rfind("file_open \"Select input VTI file:\"", 0) == 0;
  EXPECT_TRUE(dialog);
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "cfg");
}

// Lines all shifted by +0.050 deg. 2-theta, the zero search and refinement
// on: the condensed results give the total correction (search and
// refinement) and the control file the engine's Zero that puts the
// calculated peaks on the observed ones, checked by running the engine on
// the control file with a pattern whose peaks carry the same shift.
TEST(VantrelixRun, ZeroOfTheSolutionPutsTheEnginesPeaksOnTheShiftedLines) {
  const double a = 5.6402, lambda = 1.540598, shift = 0.05, fwhm = 0.1;
  std::vector<double> bragg;  // NaCl (F lattice) up to 100 deg.
  for (int h = 0; h < 8; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if (h + k + l == 0 || h % 2 != k % 2 || k % 2 != l % 2) continue;
        const double s = lambda * std::sqrt(double(h * h + k * k + l * l)) / (2 * a);
        const double t = 2 * std::asin(s) * 180 / M_PI;
        if (s < 1 && t < 100) bragg.push_back(t);
      }
  std::sort(bragg.begin(), bragg.end());
  ASSERT_GE(bragg.size(), 10u);
  std::string vti = "! DATA FILE: nacl\n! INSTRM:  0\nNaCl, lines shifted by +0.050\n10 2 1 0 0 0 0 0\n"
                    "25. 25. 25. 0. 2500. 0. 0.\n1.540598 0. 0. 0.\n0.03 10. 0 1 1\n";
  for (std::size_t i = 0; i < 10; ++i) vti += crystlib::fortran_format::write("(F8.3)", {bragg[i] + shift}) + "\n";
  std::string dat = "20.0 0.02 100.0\n";
  for (int i = 0; i <= 4000; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = 50;
    for (double t : bragg) y += 1000 * std::exp(-4 * std::log(2.0) * std::pow((x - t - shift) / fwhm, 2));
    dat += crystlib::fortran_format::write("(F10.1)", {y}) + (i % 10 == 9 ? "\n" : "");
  }
  scratch dir("shifted_zero");
  const fs::path input = dir.write("nacl.vti", vti);
  dir.write("nacl_1.dat", dat + "\n");
  ASSERT_EQ(run({input.string()}, {"yes", "ok", "button 3"}), 0);

  // The condensed zero column and the listing: the total correction.
  const std::vector<std::string> ucp = lines_of(dir / "nacl.ucp");
  ASSERT_EQ(ucp.size(), 7u);
  float c[6], v = 0, zero = 0;
  std::string sym;
  ASSERT_EQ(crystlib::fortran_format::read(ucp[6], "*", {c[0], c[1], c[2], c[3], c[4], c[5], sym, v, zero}).iostat, 0);
  EXPECT_NEAR(zero, -shift, 0.003);
  const std::string listing = slurp(dir / "nacl.ind");
  const std::size_t total = listing.find("TOTAL ZERO-POINT CORRECTION :");
  ASSERT_NE(total, std::string::npos);
  EXPECT_NEAR(std::stof(listing.substr(total + 29, 7)), zero, 1e-4);

  // The engine on the written file: each observed peak is a calculated one.
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  std::vector<std::string> args = {TESSICON_PATH, "nacl_1", "nacl_1"};
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "engine.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = -1;
  if (spawned == 0) waitpid(pid, &status, 0);
  fs::current_path(here);
  ASSERT_EQ(spawned, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir / "engine.log");
  std::vector<std::array<double, 3>> rows;  // 2theta, Yobs, Ycalc
  std::istringstream prf(slurp(dir / "nacl_1.prf"));
  for (std::string l; std::getline(prf, l);) {
    std::array<double, 3> r{};
    std::istringstream in(l);
    if (l.find('\t') != std::string::npos && l.find('(') == std::string::npos && (in >> r[0] >> r[1] >> r[2]))
      rows.push_back(r);
  }
  ASSERT_GT(rows.size(), 3000u);
  for (std::size_t i = 0; i < 10; ++i) {
    const double peak = bragg[i] + shift;
    const std::array<double, 3>*obs = nullptr, *calc = nullptr;
    for (const auto& r : rows) {
      if (std::fabs(r[0] - peak) > 0.3) continue;
      if (!obs || r[1] > (*obs)[1]) obs = &r;
      if (!calc || r[2] > (*calc)[2]) calc = &r;
    }
    ASSERT_TRUE(obs && calc) << peak;
    EXPECT_NEAR((*obs)[0], peak, 0.011) << peak;
    EXPECT_NEAR((*calc)[0], (*obs)[0], 0.021) << "the calculated peak at " << (*calc)[0] << " for " << peak;
  }
}
