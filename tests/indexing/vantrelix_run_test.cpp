// Whole runs of vantrelix through the script backend: the NaCl peak list
// from the command line (condensed results, listing, window, the files made
// from the solution, the end box and its settings file), and the input
// errors with their exit status.
#include <gtest/gtest.h>

#include <regex>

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
  std::string many;
  for (int i = 0; i < 151; ++i) many += crystlib::fortran_format::write("(F8.3)", {10.0f + 0.5f * float(i)}) + "\n";
  struct bad_case {
    const char* name;
    std::string text;  // empty: no file at all
    int status;
    const char* window;  // a window or box line of the run ("" none)
    bool files;          // the listing was opened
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
      {"zero_refinement", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10. 0 0 2\n" + lines, 1,
       "scroll 1 \" ZERO_refinement = 2", true},
      {"zero_too_big", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10. 0 0.7 0\n" + lines, 1,
       "scroll 1 \"  Error in reading : too big value for zero !\"", true},
      {"bad_peak_line", head + "10 2 1 0 0 0 0 0\n" + values + "0.03 10.\n" + lines + "abc\n", 1,
       "message_box \"VANTRELIX\" \"! ERROR READING THE ", true},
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
    for (const std::string& l : log) seen = seen || l.rfind(c.window, 0) == 0;
    EXPECT_TRUE(seen) << c.window;
    EXPECT_EQ(fs::exists(dir / "in.ind"), c.files);
    EXPECT_FALSE(fs::exists(dir / "in_1.pcr"));
    // The end box always ends the run and writes the settings.
    EXPECT_TRUE(fs::exists(dir / "cfg" / "vantrelix.ini"));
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
