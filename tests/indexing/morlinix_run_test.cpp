// morlinix through the script backend: whole runs on the NaCl data set in
// the plotter's form (the listing and condensed file as the search loop
// writes them, the CRY file, the dated cell summary, the control file for
// each instrument kind read back by the engine), the runs that end without
// result files, the solution read back from a condensed file, and the
// settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_refine.h"
#include "indexing/morlinix/morlinix_front.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "morlin_test_util.h"
#include "tools/text_helpers/text_helpers.h"
#include "vantrelix_fixture.h"

namespace {

namespace mx = indexing::morlinix;
namespace vx = indexing::vantrelix;
namespace tp = engine::tessival_params;
namespace fs = std::filesystem;
using vantrelix_test::lines_of;
using vantrelix_test::scratch;
using vantrelix_test::slurp;

std::string nacl_input(bool instrument_line = true) {
  std::string s = slurp(fs::path(TEST_DATA_DIR) / "indexing" / "morlin_nacl.dat");
  // The plotter's form: its comment line and its instrument line first.
  if (instrument_line) s.insert(0, "! DATA FILE: nacl.dat\n! INSTRM:  0\n");
  return s;
}

int run(const std::string& tail, const std::vector<std::string>& answers, std::vector<std::string>* log = nullptr) {
  platform::script::install(answers);
  const int status = mx::run(tail);
  if (log) *log = platform::script::log();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  platform::script::uninstall();
  return status;
}

bool logged(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& l : log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

fs::path golden(const std::string& name) { return fs::path(TEST_DATA_DIR) / "indexing" / "morlinix" / name; }

// The answers after the control-file question and the instrument: the three
// "file has been created" boxes and the final box's button.
const std::vector<std::string> file_boxes = {"ok", "ok", "ok", "button 3"};

}  // namespace

TEST(MorlinixRun, NaclRunGivesTheSearchFilesAndItsResultFiles) {
  scratch dir("morlinix_nacl");
  dir.write("nacl.INP", nacl_input());
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  std::vector<std::string> answers = {"yes", "ok"};
  answers.insert(answers.end(), file_boxes.begin(), file_boxes.end());
  std::vector<std::string> log;
  ASSERT_EQ(run((dir / "nacl.INP").string(), answers, &log), 0);

  // The listing and the condensed file are those of the search loop alone.
  {
    morlin_test::run_files f(nacl_input(), "morlinix_loop");
    indexing::morlin::run_data_sets(f.labels, f.saved);
    EXPECT_EQ(slurp(dir / "nacl.out"), [&] {
      std::string s;
      for (const auto& l : f.listing()) s += l + "\n";
      return s;
    }());
    std::string c;
    for (const auto& l : f.condensed()) c += l + "\n";
    EXPECT_EQ(slurp(dir / "nacl.cnd"), c);
  }
  EXPECT_EQ(slurp(dir / "nacl_morlin.cry"),
            "Morlin solution (Automatic generated CRY file)\nCUBI\nPm3m\n"
            "    5.6402    5.6402    5.6402   90.0000   90.0000   90.0000\n");
  EXPECT_EQ(slurp(dir / "nacl_morlin_cell.sum"), slurp(golden("nacl_morlin_cell.sum")));
  EXPECT_EQ(slurp(dir / "nacl_morlin.pcr"), slurp(golden("xray.pcr")));
  EXPECT_EQ(slurp(dir / "cfg" / "morlinix.ini"), slurp(golden("morlinix.ini")));
  // The banner and the names in the main window, the search's lines in both.
  EXPECT_TRUE(logged(log, "window 1 create main \"MORLINIX\" at 0.15 0.05 size 0.7 0.45"));
  EXPECT_TRUE(logged(log, "create \"Condensed output:\" at 0.2 0.55 size 0.6 0.4"));
  EXPECT_TRUE(logged(log, "scroll 1 \"     **   TRIAL AND ERROR PROGRAM FOR INDEXING   **\""));
  EXPECT_TRUE(logged(log, "scroll 1 \"  ==> OUTPUT FILE:            nacl.out\""));
  EXPECT_TRUE(logged(log, "scroll 1 \"  ==> Working directory:      \\\"" + (dir.path().string() + "/") + "\\\"\""));
  EXPECT_TRUE(logged(log, "message_box \"File created:\" \" ==>> " + (dir / "nacl_morlin_cell.sum").string() +
                              " file has been created\""));
  EXPECT_TRUE(logged(log, "dialog \"MORLINIX program\" shown"));
  EXPECT_TRUE(logged(log, "  item 1 kind 20 caption \"Normal end of MORLINIX\""));
}

TEST(MorlinixRun, PositionsOfEachUnitGiveTheControlFileInTwoTheta) {
  // The NaCl lines with a point value each, in every unit CHOICE names:
  // the excluded regions and the background points of the control file are
  // those of the 2theta list, not the positions in their own unit (sine
  // squares excluded all the pattern above 0.55 degrees).
  const double lambda = 1.540598;
  const double two_theta[] = {27.366, 31.703, 45.447, 53.868, 56.472, 66.226, 73.069, 75.291, 83.990, 90.414};
  std::vector<float> wanted;
  for (int choice : {3, 0, 1, 2, 4}) {
    SCOPED_TRACE("CHOICE " + std::to_string(choice));
    std::string inp = "! DATA FILE: nacl.dat\n! INSTRM:  0\nnacl Fm-3m a=5.6402\n";
    int k = 0;
    for (double t : two_theta) {
      const double s = std::sin(t / 2 * M_PI / 180), d = lambda / (2 * s);
      const double x = choice == 0 ? s * s : choice == 1 ? 1 / (d * d) : choice == 2 ? t / 2 : choice == 3 ? t : d;
      inp += crystlib::fortran_format::write("(F12.7,F6.1,F8.1)", {x, 0.0, 100.0 + k++}) + "\n";
    }
    inp += "0\nCHOICE=" + std::to_string(choice) + ", END*\n";
    scratch dir("morlinix_units");
    dir.write("nacl.INP", inp);
    ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
    std::vector<std::string> answers = {"yes", "ok"};
    answers.insert(answers.end(), file_boxes.begin(), file_boxes.end());
    ASSERT_EQ(run((dir / "nacl.INP").string(), answers), 0);
    const std::vector<float> got = vantrelix_test::pcr_two_theta_values(dir / "nacl_morlin.pcr");
    ASSERT_EQ(got.size(), 4u + 2 * 10);
    if (wanted.empty()) wanted = got;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], 0.0015f) << i;
    EXPECT_NEAR(got[2], 96.72f, 0.006f);
    EXPECT_NEAR(got[4], 27.366f, 0.0015f);
  }
}

TEST(MorlinixRun, ControlFileOfEachInstrumentReadByTheEngine) {
  struct pcr_case {
    const char* golden;
    std::vector<std::string> instrument;  // the answers of the instrument dialogs
    bool irf, background_file;
    int job, npr;
    float u, v, w, lambda, low_end;
  };
  const char* irf_text =
      "Resolution of a test diffractometer\n"
      "JOBT  neutrons\n"
      "WAVE  1.5940 1.5940 0.0\n"
      "THRG  5.0 0.05 160.0\n"
      "GEOM  psd 0.35\n"
      "PROF  0  0.0 0.0 0.0\n"
      "ASYM  0.1 0.02 25.0\n"
      "  0.150  -0.300  0.250  0.000  0.010  0.0\n";
  const pcr_case cases[] = {
      {"xray_background.pcr", {"ok"}, false, true, 0, 5, 0.008f, -0.008f, 0.009f, 1.540598f, 21.06f},
      {"neutron.pcr", {"answer * 2 0", "answer * 6 1", "ok"}, false, false, 1, 0, 0.113f, -0.208f, 0.223f, 2.343f,
       21.06f},
      {"xray_user.pcr", {"answer * 2 0", "answer * 4 1", "ok", "answer * 2 0.01", "answer * 4 -0.02",
                         "answer * 6 0.03", "ok"},
       false, false, 0, 5, 0.01f, -0.02f, 0.03f, 1.540598f, 21.06f},
      {"irf.pcr", {}, true, false, 1, 0, 0.15f, -0.3f, 0.25f, 1.594f, 21.06f},
  };
  for (const pcr_case& c : cases) {
    SCOPED_TRACE(c.golden);
    scratch dir("morlinix_pcr");
    dir.write("nacl.INP", nacl_input());
    if (c.background_file) dir.write("nacl_background.xy", "! points\n 20.0 150.5\n# x\n 60.0 90.25\n 95.0 70.0\n");
    if (c.irf) {
      const fs::path irf = dir.write("d.irf", irf_text);
      dir.write("cfg/morlinix.ini", "create_PCR_input_file=y\nIRF_FILE=" + irf.string() + "\ncreate_CRY_input_file=n\n");
    }
    std::vector<std::string> answers;
    if (!c.irf) answers.push_back("yes");
    answers.insert(answers.end(), c.instrument.begin(), c.instrument.end());
    answers.push_back("ok");  // the control file
    if (!c.irf) answers.insert(answers.end(), {"ok", "ok"});
    answers.push_back("button 3");
    ASSERT_EQ(run((dir / "nacl.INP").string(), answers), 0);
    const fs::path file = dir / "nacl_morlin.pcr";
    EXPECT_EQ(slurp(file), slurp(golden(c.golden)));
    ASSERT_EQ(pcr_phase_test::read_file(file), 0) << pcr_phase_test::messages();
    EXPECT_EQ(tp::JOBTYP(1), c.job);
    EXPECT_EQ(tp::NPROF(1), c.npr);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tp::SAVEC(1, k, 1), 5.6402f, 1e-4f) << k;
    for (int k = 4; k <= 6; ++k) EXPECT_NEAR(tp::SAVEC(1, k, 1), 90.0f, 1e-4f) << k;
    EXPECT_FLOAT_EQ(tp::PAR(1, 3, 1), c.u);
    EXPECT_FLOAT_EQ(tp::PAR(1, 4, 1), c.v);
    EXPECT_FLOAT_EQ(tp::PAR(1, 5, 1), c.w);
    ASSERT_EQ(tp::NEXCRG(1), 2);
    EXPECT_FLOAT_EQ(tp::ALOW(1, 1), 0.0f);
    EXPECT_NEAR(tp::AHIGH(1, 1), c.low_end, 1e-3f);
    EXPECT_FLOAT_EQ(tp::AHIGH(2, 1), 180.0f);
    EXPECT_EQ(tp::NBCKGD(1), c.background_file ? 3 : 0);
    const std::string text = slurp(file);
    EXPECT_NE(text.find("Lau\xEB group"), std::string::npos);
    EXPECT_NE(text.find(c.job == 1 ? "1.0000        0.00" : ".10000E-03"), std::string::npos);
  }
}

// A resolution file named in the settings that is not there: its box, the
// instrument dialog for this run, and the settings still name it (it may be
// on a drive not mounted today).
TEST(MorlinixRun, AMissingResolutionFileOfTheSettingsIsShownAndKept) {
  scratch dir("morlinix_irf_gone");
  dir.write("nacl.INP", nacl_input());
  const std::string gone = (dir / "gone.irf").string();
  dir.write("cfg/morlinix.ini", "create_PCR_input_file=y\nIRF_FILE=" + gone + "\ncreate_CRY_input_file=n\n");
  std::vector<std::string> log;
  // The box, the instrument dialog (X-rays), the control file's box, the end.
  ASSERT_EQ(run((dir / "nacl.INP").string(), {"ok", "ok", "ok", "button 3"}, &log), 0);
  EXPECT_TRUE(logged(log, "message_box \"MORLINIX\" \" ! ERROR OPENING THE " + gone + " FILE !\""));
  ASSERT_EQ(pcr_phase_test::read_file(dir / "nacl_morlin.pcr"), 0) << pcr_phase_test::messages();
  EXPECT_EQ(tp::JOBTYP(1), 0);
  const std::vector<std::string> ini = lines_of(dir / "cfg" / "morlinix.ini");
  EXPECT_NE(std::find(ini.begin(), ini.end(), "IRF_file=" + gone), ini.end());
}

TEST(MorlinixRun, RunsThatEndWithoutAControlFile) {
  // No instrument line: the warning box, the CRY file, no control file.
  {
    scratch dir("morlinix_noinstr");
    dir.write("nacl.INP", nacl_input(false));
    std::vector<std::string> log;
    ASSERT_EQ(run((dir / "nacl.INP").string(), {"ok", "ok", "ok", "button 3"}, &log), 0);
    EXPECT_TRUE(logged(log, "message_box \"! Warning !\" \"            A solution has been found but PCR file"));
    EXPECT_TRUE(fs::exists(dir / "nacl_morlin.cry"));
    EXPECT_FALSE(fs::exists(dir / "nacl_morlin.pcr"));
  }
  // An input named without its folder: the current folder is shown as the
  // working directory, and the files land there.
  {
    scratch dir("morlinix_bare_name");
    dir.write("nacl.INP", nacl_input(false));
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const std::string cwd = fs::current_path().string();
    std::vector<std::string> log;
    const int status = run("nacl.INP", {"ok", "ok", "ok", "button 3"}, &log);
    fs::current_path(before);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(logged(log, "scroll 1 \"  ==> Working directory:      \\\"" + dir.path().string() + "/\\\"\""));
    EXPECT_FALSE(logged(log, "Working directory:      \\\"\\\""));
    EXPECT_TRUE(fs::exists(dir / "nacl.out"));
  }
  // A cancelled instrument dialog: no control file (the CRY file still comes).
  {
    scratch dir("morlinix_cancel_instr");
    dir.write("nacl.INP", nacl_input());
    ASSERT_EQ(run((dir / "nacl.INP").string(), {"yes", "cancel", "ok", "ok", "button 3"}), 0);
    EXPECT_FALSE(fs::exists(dir / "nacl_morlin.pcr"));
    EXPECT_TRUE(fs::exists(dir / "nacl_morlin.cry"));
  }
  // A cancelled input dialog: no result files, the final box, status 0.
  {
    scratch dir("morlinix_cancel_input");
    std::vector<std::string> log;
    ASSERT_EQ(run("", {"cancel", "button 3"}, &log), 0);
    EXPECT_TRUE(logged(log, "file_open \"Select input MORLINIX file:\""));
    EXPECT_TRUE(logged(log, "dialog \"MORLINIX program\" shown"));
    EXPECT_FALSE(logged(log, "file has been created"));
    EXPECT_TRUE(fs::exists(dir / "cfg" / "morlinix.ini"));
  }
  // An input that cannot be opened: its box, status 1.
  {
    scratch dir("morlinix_missing");
    std::vector<std::string> log;
    const std::string name = (dir / "none.INP").string();
    ASSERT_EQ(run("\"" + name + "\"", {"ok", "button 3"}, &log), 1);
    EXPECT_TRUE(logged(log, "message_box \"Error opening the input file:\" \"ERROR OPENING MORLIN INPUT FILE: " + name + "\""));
    EXPECT_FALSE(fs::exists(dir / "none.out"));
  }
  // A read error of the input: reading_error's box, status 1, no result file.
  {
    scratch dir("morlinix_bad");
    dir.write("bad.INP", "title\n! INSTRM:  x\n 27.366\n");
    std::vector<std::string> log;
    ASSERT_EQ(run((dir / "bad.INP").string(), {"ok", "button 3"}, &log), 1);
    EXPECT_TRUE(logged(log, "FILE AT LINE  2!"));
    EXPECT_FALSE(fs::exists(dir / "bad_morlin.cry"));
    // The end box after an error does not speak of a normal end.
    EXPECT_TRUE(logged(log, "  item 1 kind 20 caption \"End of MORLINIX: error\""));
    EXPECT_FALSE(logged(log, "Normal end of MORLINIX"));
  }
}

TEST(MorlinixFiles, SolutionOfTheCondensedFile) {
  scratch dir("morlinix_cnd");
  const std::string cell_lines =
      "  A =  5.640200  0.000100 A   ALFA = 90.000000  0.000000 DEG\n"
      "  B =  6.100000  0.000200 A   BETA = 91.500000  0.010000 DEG\n"
      "  C =  7.200000  0.000300 A  GAMMA = 90.000000  0.000000 DEG\n";
  const std::string seven = "\n\n\n\n\n\n\n";
  struct cnd_case {
    std::string text;
    int flag;
    const char* system;
  };
  const cnd_case cases[] = {
      {" ** MONOCLINIC TEST ****** MAX. VOLUME= 500.\n CYCLE RESULTS\n" + seven + cell_lines +
           " ** CUBIC TEST\n CYCLE RESULTS\n" + seven + cell_lines,
       1, "MONOCLINIC"},
      {" CYCLE RESULTS\n" + seven + cell_lines, 0, ""},  // cell lines before any header
      {" ** CUBIC TEST\n CYCLE RESULTS\n\n\n", 0, ""},      // the cell lines missing
      {"", 0, ""},
  };
  for (const cnd_case& c : cases) {
    mx::win = mx::morlinix_data{};
    mx::win.condensed_file_name = dir.write("r.cnd", c.text).string();
    mx::lecture_fichier_cnd();
    EXPECT_EQ(mx::win.result_flag, c.flag) << c.text;
    if (c.flag == 1) {
      EXPECT_EQ(mx::win.crystal_system, c.system);
      EXPECT_FLOAT_EQ(mx::win.solution_cell[1], 6.1f);
      EXPECT_FLOAT_EQ(mx::win.solution_cell[4], 91.5f);
    }
  }
  // A cell no file made from it could hold is no solution, refused once
  // with the file and its lines.
  for (const char* bad : {"     NaN", "-5.64020", "1.0E+30 "}) {
    SCOPED_TRACE(bad);
    std::string lines = cell_lines;
    lines.replace(lines.find("5.640200"), 8, bad);
    mx::win = mx::morlinix_data{};
    mx::win.condensed_file_name = dir.write("r.cnd", " ** CUBIC TEST\n CYCLE RESULTS\n" + seven + lines).string();
    platform::script::install({"ok"});
    mx::lecture_fichier_cnd();
    mx::lecture_fichier_cnd();
    EXPECT_EQ(mx::win.result_flag, 0);
    int shown = 0;
    for (const std::string& l : platform::script::log())
      if (l.find("r.cnd FILE AT LINES 10 TO 12! (a cell length is not between 0 and 1000 A)") != std::string::npos)
        ++shown;
    EXPECT_EQ(shown, 1);
    platform::script::uninstall();
  }
  // A header that names no crystal system gives no Laue class: refused with
  // its line, where the CRY and control files had "** M" and no symbol.
  mx::win = mx::morlinix_data{};
  mx::win.condensed_file_name =
      dir.write("r.cnd", " **  ** MONOCLINIC TEST\n CYCLE RESULTS\n" + seven + cell_lines).string();
  platform::script::install({"ok"});
  mx::lecture_fichier_cnd();
  EXPECT_EQ(mx::win.result_flag, 0);
  bool header_named = false;
  for (const std::string& l : platform::script::log())
    header_named = header_named || (l.find("r.cnd FILE AT LINE 1! (the header ") != std::string::npos &&
                                    l.find("** MONOCLINIC") != std::string::npos &&
                                    l.find("names no crystal system)") != std::string::npos);
  EXPECT_TRUE(header_named);
  platform::script::uninstall();
  // A listing block whose count of lines is no count (once cast to an int:
  // undefined) ends the summary at that block, named with its line.
  std::string listing = slurp(fs::path(TEST_DATA_DIR) / "indexing" / "morlin_nacl_listing.txt");
  const std::size_t second = listing.find("TOTAL NUMBER OF LINES =   10");
  ASSERT_NE(second, std::string::npos);
  listing.replace(second, 28, "TOTAL NUMBER OF LINES = 1e30");
  mx::win = mx::morlinix_data{};
  mx::win.listing_file_name = dir.write("s.out", listing).string();
  platform::script::install({"ok"});
  mx::lecture_fichier_out();
  bool named = false, announced = false;
  for (const std::string& l : platform::script::log()) {
    named = named || l.find("s.out FILE AT LINE 68! (the solution's values are out of range)") != std::string::npos;
    announced = announced || l.find("file has been created") != std::string::npos;
  }
  platform::script::uninstall();
  EXPECT_TRUE(named);
  EXPECT_FALSE(announced);
  std::istringstream sum(slurp(dir / "s_morlin_cell.sum"));
  int rows = 0;
  for (std::string l; std::getline(sum, l);) ++rows;
  EXPECT_EQ(rows, 1);  // the block before it
  EXPECT_EQ(mx::summary_file_name("/data/run.v2/a.b.out"), "/data/run.v2/a_morlin_cell.sum");
  EXPECT_EQ(mx::summary_file_name("C:\\x.y\\s.out"), "C:\\x.y\\s_morlin_cell.sum");
}

// The summary's first field counts the solution's lines, up to 100 in a data
// set: a count of three digits is written whole (two columns held "**"),
// taking a blank of the figure of merit's field where it has one to spare,
// and every value reads back in free format.
TEST(MorlinixFiles, SummaryCountsOfAHundredLinesReadBack) {
  scratch dir("morlinix_sum_count");
  std::string listing = slurp(fs::path(TEST_DATA_DIR) / "indexing" / "morlin_nacl_listing.txt");
  auto put = [&](const std::string& from, const std::string& to) {
    const std::size_t at = listing.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    listing.replace(at, from.size(), to);
  };
  put("TOTAL NUMBER OF LINES =    8", "TOTAL NUMBER OF LINES =  100");
  put("TOTAL NUMBER OF LINES =   10", "TOTAL NUMBER OF LINES =  100");
  // A figure of merit that fills its eight columns leaves no blank to spare.
  put("F 10 =1982.(", "F 10 =99999.(");
  mx::win = mx::morlinix_data{};
  mx::win.listing_file_name = dir.write("s.out", listing).string();
  platform::script::install({"ok"});
  mx::lecture_fichier_out();
  platform::script::uninstall();
  std::istringstream sum(slurp(dir / "s_morlin_cell.sum"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(sum, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  const double fom[2] = {1408.0, 99999.0}, volume[2] = {179.43, 179.42};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(lines[i]);
    std::istringstream in(lines[i]);
    double count = 0, f = 0, v = 0, one = 0, cell[6] = {};
    std::string p, program, date, time;
    in >> count >> f >> v >> one >> p >> program >> date >> time;
    for (double& c : cell) in >> c;
    ASSERT_TRUE(in && (in >> std::ws).eof());
    EXPECT_EQ(count, 100.0);
    EXPECT_EQ(f, fom[i]);
    EXPECT_NEAR(v, volume[i], 1e-9);
    EXPECT_EQ(program, "WinMORLINIX");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cell[k], 5.6402);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(cell[k], 90.0);
  }
  // A figure of merit with one leading blank keeps it: the rest of the line
  // is that of a count of two digits, one column further on.
  const std::string eight = slurp(golden("nacl_morlin_cell.sum"));
  EXPECT_EQ(lines[0].substr(3), eight.substr(2, eight.find('\n') - 2));
  EXPECT_EQ(lines[1].substr(0, 12), "100 99999.00");
}

// Corundum's lines in 2theta with the second line given again at the end:
// a hexagonal cell indexes two lines with errors in sin^2 that are not
// zero but round to no error in 2theta. F(20) had no value ("F 20 =  Inf");
// such figures are left out, as those of no error in sin^2 are.
TEST(MorlinixRun, FiguresOfNoErrorIn2ThetaAreLeftOut) {
  scratch dir("morlinix_no_error");
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  std::string text = "corundum R-3c:H a=4.7589 (generated lines)\n";
  for (const char* l : {"24.538", "35.152", "37.777", "41.681", "43.355", "46.179", "52.553", "57.503", "59.742",
                        "61.131", "61.308", "66.521", "68.211", "70.419", "54.306", "76.882", "77.242", "80.423",
                        "80.7", "41.68220"})
    text += std::string("    ") + l + "\n";
  text += "0\nCHOICE=3, END*\n";
  dir.write("k.INP", text);
  // The data set read and searched as the program does, its listing on k.out.
  namespace mo = indexing::morlin;
  namespace un = crystlib::units;
  platform::script::install({});
  mo::reset_run_data();
  mo::input_file_name = (dir / "k.INP").string();
  un::open_unit(mo::in_unit, mo::input_file_name, "old", "asis", "read");
  un::open_unit(mo::out_unit, (dir / "k.out").string(), "replace");
  un::open_unit(mo::condensed_unit, (dir / "k.cnd").string(), "replace");
  mo::label_list labels(mo::max_obs_lines), saved(mo::max_obs_lines);
  try {
    mo::run_data_sets(labels, saved);
  } catch (const crystlib::program_stop&) {
  }
  for (int u : {mo::in_unit, mo::out_unit, mo::condensed_unit}) un::close_unit(u);
  platform::script::uninstall();
  const std::vector<std::string> listing = lines_of(dir / "k.out");
  ASSERT_FALSE(listing.empty());
  for (const std::string& l : listing) {
    EXPECT_EQ(l.find("Inf"), std::string::npos) << l;
    EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
  }
  ::unsetenv("TARQUIL");
}

// Lines computed from a cell and written with many decimals give figures of
// merit past the columns of the listing (M in four, F in five: "****" and
// "*****"), from which the cell summary read no F and was left empty with no
// word. They are written whole, and the summary holds each solution with its
// F(N) apart from the count before it, as the listing gives it.
TEST(MorlinixRun, FiguresOfMeritOfAnExactCellAreWrittenWhole) {
  scratch dir("morlinix_exact");
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  std::string text = "! DATA FILE: c.dat\n! INSTRM:  0\ncubic 4.05, 1/d**2 of the cell\n";
  for (const vantrelix_test::cell_line& l : vantrelix_test::cell_lines({4.05, 4.05, 4.05, 90, 90, 90}, 20))
    text += crystlib::fortran_format::write("(3X,F10.8)", {l.q}) + "\n";
  text += "0\nCHOICE=1, END*\n";
  dir.write("c.INP", text);
  std::vector<std::string> answers = {"yes", "ok"};
  answers.insert(answers.end(), file_boxes.begin(), file_boxes.end());
  std::vector<std::string> log;
  ASSERT_EQ(run((dir / "c.INP").string(), answers, &log), 0);
  EXPECT_TRUE(logged(log, "c_morlin_cell.sum file has been created"));
  // Every figure of the listing, as a number.
  std::vector<double> listed;
  int m_lines = 0;
  for (const std::string& l : lines_of(dir / "c.out")) {
    if (l.rfind(" M(", 0) == 0) {
      ++m_lines;
      EXPECT_EQ(l.find('*'), std::string::npos) << l;
    }
    if (l.rfind(" F", 0) == 0 && l.find(" =") == 5) {
      EXPECT_EQ(l.find('*'), std::string::npos) << l;
      listed.push_back(std::stod(l.substr(l.find('=') + 1)));
    }
  }
  EXPECT_GT(m_lines, 0);
  const std::vector<std::string> sum = lines_of(dir / "c_morlin_cell.sum");
  ASSERT_FALSE(sum.empty());
  ASSERT_FALSE(listed.empty());
  for (const std::string& l : sum) {
    SCOPED_TRACE(l);
    std::istringstream in(l);
    double count = 0, f = 0, v = 0;
    in >> count >> f >> v;
    ASSERT_TRUE(in);
    EXPECT_EQ(count == 17 || count == 20, true);
    EXPECT_GE(f, 10000.0);  // past the five columns of the listing
    EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end());
    EXPECT_NEAR(v, 66.430, 1e-9);
    EXPECT_EQ(l.substr(l.size() - 51), "   4.0500   4.0500   4.0500  90.000  90.000  90.000");
  }
  ::unsetenv("TARQUIL");
}

// A solution's block of the listing the summary cannot read (a cell line cut
// short) is said in a box naming the file and line, not passed over.
TEST(MorlinixFiles, SummaryOfAnUnreadableBlockIsSaid) {
  scratch dir("morlinix_sum_cut");
  std::string listing = slurp(fs::path(TEST_DATA_DIR) / "indexing" / "morlin_nacl_listing.txt");
  const std::size_t block = listing.find("TOTAL NUMBER OF LINES =   10");
  ASSERT_NE(block, std::string::npos);
  const std::size_t cell = listing.find('\n', block) + 1;
  listing.replace(cell, listing.find('\n', cell) - cell, "   A =  5.640");
  mx::win = mx::morlinix_data{};
  mx::win.listing_file_name = dir.write("s.out", listing).string();
  platform::script::install({"ok"});
  mx::lecture_fichier_out();
  bool named = false, announced = false;
  for (const std::string& l : platform::script::log()) {
    named = named || l.find("s.out FILE AT LINE 68! (a solution's block cannot be read)") != std::string::npos;
    announced = announced || l.find("file has been created") != std::string::npos;
  }
  EXPECT_EQ(platform::script::answers_left(), 0u);
  platform::script::uninstall();
  EXPECT_TRUE(named);
  EXPECT_FALSE(announced);
  EXPECT_EQ(lines_of(dir / "s_morlin_cell.sum").size(), 1u);  // the block before it
}

// The files of a run are named after the input's name up to its first dot,
// in the input's folder: a dot that begins the name (a hidden file's) is
// part of it (".m.INP" named them ".out", ".cnd", "_morlin.pcr" ...).
TEST(MorlinixRun, FilesAreNamedAfterTheInput) {
  struct name_case {
    std::string input, base;
  };
  const name_case cases[] = {
      {"my run's \u00fc.v2.INP", "my run's \u00fc"},
      {".m.INP", ".m"},
      {std::string(200, 'm') + ".inp", std::string(200, 'm')},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.input);
    scratch dir("morlinix_names");
    ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
    const fs::path folder = dir / "m c.d" / "\u00fc'x";
    fs::create_directories(folder);
    std::ofstream(folder / c.input) << nacl_input();
    std::vector<std::string> answers = {"yes", "ok"};
    answers.insert(answers.end(), file_boxes.begin(), file_boxes.end());
    ASSERT_EQ(run((folder / c.input).string(), answers), 0);
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(folder)) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    std::vector<std::string> wanted = {c.input};
    for (const char* tail : {".out", ".cnd", "_morlin.cry", "_morlin.pcr", "_morlin_cell.sum"})
      wanted.push_back(c.base + tail);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(made, wanted);
    ::unsetenv("TARQUIL");
  }
}

TEST(MorlinixSettings, KeysAndTheirDefaults) {
  struct setting_case {
    std::string text;
    float x, width;
    bool pcr, answered;
    std::string irf;  // expected, "<irf>" for the file written
  };
  const setting_case cases[] = {
      {"x_pos = 0.7\nwidth = 0.3\n", 0.15f, 0.3f, false, false, ""},
      {"x_pos = 0.15\nwidth = -0.5\n", 0.15f, 0.5f, false, false, ""},
      {"x_pos = 0.15\nwidth = 0.95\ncreate_PCR_input_file=Yes\n", 0.15f, 0.85f, true, true, ""},
      {"! x_pos = 0.3\n# create_PCR_input_file=y\nIRF_FILE=<irf>\n", 0.15f, 0.7f, false, false, "<irf>"},
  };
  for (const setting_case& c : cases) {
    scratch dir("morlinix_ini");
    const std::string irf = dir.write("My Data a.irf", "t\n1 2 3\n").string();
    std::string text = c.text;
    if (const auto p = text.find("<irf>"); p != std::string::npos) text.replace(p, 5, irf);
    dir.write("cfg/morlinix.ini", text);
    mx::get_setting_file_name();
    const vx::settings_record& s = vx::front.settings;
    EXPECT_FLOAT_EQ(s.x_pos, c.x) << c.text;
    EXPECT_FLOAT_EQ(s.width, c.width) << c.text;
    EXPECT_EQ(s.create_PCR_input_file, c.pcr) << c.text;
    EXPECT_EQ(s.pcr_answered, c.answered) << c.text;
    EXPECT_EQ(s.irf_file, c.irf.empty() ? "" : irf) << c.text;
  }
  std::string t;
  text_helpers::transf_variable_text_formate(2.999999f, t, 5);
  EXPECT_EQ(t, "3.00000");
}

TEST(MorlinixIrf, ValuesInEitherCaseAndTheProfileShapes) {
  scratch dir("morlinix_irf");
  struct irf_case {
    std::string text;
    int job, ilo;
    float x, y;
  };
  const irf_case cases[] = {
      {"t\nJOBT NEUTRONS\nGEOM SYNC 0.2\nPROF 12 0.1 0.2 0.3\n1 2 3 4 5 6\n", 1, 3, 0.2f, 5.0f},
      {"t\nJOBT XRAYS\nGEOM TRMB\nPROF 6 0.1 0.2 0.3\n1 2 3 4 5 6\n", 0, 2, 0.2f, 0.3f},
      {"t\nJOBT neutrons\nGEOM Deby\nPROF 7 0.1 0.2 0.3\n1 2 3 4 5 6\n", 1, 0, 4.0f, 5.0f},
  };
  for (const irf_case& c : cases) {
    indexing::irf_module::irf_record r;
    r.file_name = dir.write("f.irf", c.text).string();
    ASSERT_TRUE(indexing::irf_module::read_irf_file(r, "MORLINIX")) << c.text;
    EXPECT_EQ(r.job, c.job) << c.text;
    EXPECT_EQ(r.Ilo, c.ilo) << c.text;
    EXPECT_FLOAT_EQ(r.X, c.x) << c.text;
    EXPECT_FLOAT_EQ(r.Y, c.y) << c.text;
  }
  // A value that is not finite (NaN, Inf, 1.5+439) reads as one that does not
  // read: the keyword's values stay, a resolution line ends the reading
  // without one (they went into the control file as NaN and Infinity).
  indexing::irf_module::irf_record r;
  r.file_name = dir.write("f.irf", "t\nWAVE 1.5 NaN 0\nTHRG 10 0.02 1.5+439\nGEOM PSD inf\nPROF 5 0.1 Inf 0\n"
                                   "ASYM 0.1 0.2 0.3\n1 2 3 4 5 6\n").string();
  ASSERT_TRUE(indexing::irf_module::read_irf_file(r, "MORLINIX"));
  EXPECT_EQ(r.lambda1 + r.thmax + r.psd + r.p2, 0.0f);
  EXPECT_EQ(r.Npr, 0);
  EXPECT_FLOAT_EQ(r.a3, 0.3f);
  EXPECT_FLOAT_EQ(r.Y, 5.0f);
  r.file_name = dir.write("f.irf", "t\n1 2 nan 4 5 6\n").string();
  EXPECT_FALSE(indexing::irf_module::read_irf_file(r, "MORLINIX"));
}
