// Whole runs of the windowed engine on the bundled example through the script
// backend: the same output files as tessicon, the control and data files
// chosen in file dialogs, a second run on the new control file, stop and
// finish requests during a run, the sequential mode over numbered data
// files, and the live plot's retained list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "platform/os/os.h"
#include "windowed_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace wt = windowed_test;
namespace tp = engine::tessival_params;

std::set<std::string> files_of(const fs::path& dir, const std::set<std::string>& skip) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !skip.count(e.path().filename().string())) names.insert(e.path().filename().string());
  return names;
}

TEST(TessiwinRun, WritesTheFilesOfTessiconAndEndsAtTheContinueDialog) {
  // The bundled control file as it stands, and with the live plot after
  // every cycle (which tessicon answers with a message).
  for (int ls2 : {0, 4}) {
    SCOPED_TRACE("Ls2 " + std::to_string(ls2));
    rc::scratch_dir dir("win_same_" + std::to_string(ls2));
    for (const char* sub : {"con", "win"}) {
      fs::create_directories(dir.path() / sub);
      wt::write_example_pcr(dir.path() / sub / "sic_zn.pcr", ls2);
      wt::copy_example_data(dir.path() / sub / "sic_zn.dat");
    }
    fs::current_path(dir.path() / "con");
    ASSERT_EQ(rc::run_tessicon({"sic_zn"}, (dir.path() / "console.txt").string()), 0);
    fs::current_path(dir.path() / "win");
    // A working directory remembered from an earlier run that is gone.
    rc::write_file(dir.path() / "cfg" / "tessival.dir", "/no/such/folder\nold\n");
    const wt::run_result r = wt::run_tessiwin({"sic_zn"}, {"no", "no", "ok"}, dir.path() / "cfg");
    fs::current_path(dir.path());
    ASSERT_EQ(r.status, 0) << r.stop << r.error;
    EXPECT_EQ(r.answers_left, 0u);

    const auto con = files_of(dir.path() / "con", {}), win = files_of(dir.path() / "win", {});
    EXPECT_EQ(con, win);
    EXPECT_GE(con.size(), 6u);
    for (const std::string& f : con) {
      EXPECT_EQ(wt::lines_without_clock(dir.path() / "con" / f), wt::lines_without_clock(dir.path() / "win" / f))
          << f;
    }
    // The banner, the files of the run, the continue dialog and the end box.
    for (const char* line :
         {"window 1 create main \"Tessival.2k_Multi_Pattern\" at 0.15 0.07 size 0.7 0.42 style 26624",
          "scroll 1 \" =>                  M U L T I -- P A T T E R N\"",
          "scroll 1 \" =>              (Multi_Pattern: Windows-version)\"", "scroll 1 \" => Data Files :\"",
          "scroll 1 \" =>            - sic_zn\"", "scroll 1 \" => PCR  File  : sic_zn\"",
          "  item 1 kind 20 caption \"Continue with the same PCR file?\"",
          "  item 1 kind 20 caption \"Continue with other data?\"",
          "message_box \"Stop/Warning Box\" \"NORMAL END OF TESSIVAL\" style 0 -> 1"})
      EXPECT_TRUE(wt::has_line(r.log, line)) << line;
    // The end message is in its box only.
    EXPECT_EQ(wt::count_containing(r.log, "NORMAL END OF TESSIVAL"), 1);
    // The plot is drawn after each cycle when asked for, never otherwise.
    const int cycles = wt::count_containing(r.log, ">>> CYCLE:");
    EXPECT_GT(cycles, 2);
    EXPECT_EQ(wt::count_containing(r.log, "draw 2 ops"), ls2 == 4 ? cycles : 0);
    // The plot window lies below the main window (0.07 + 0.42 of the
    // screen) and inside the screen: it hides none of the main window.
    if (ls2 == 4) {
      bool found = false;
      for (const std::string& l : r.log)
        if (const auto at = l.find("create \"Tessival Refinement for pattern #  1\" at "); at != std::string::npos) {
          double left = 0, top = 0, width = 0, height = 0;
          ASSERT_EQ(std::sscanf(l.c_str() + at + 46, " at %lf %lf size %lf %lf", &left, &top, &width, &height), 4) << l;
          EXPECT_GT(top, 0.07 + 0.42) << l;
          EXPECT_LE(top + height, 1.0) << l;
          found = true;
        }
      EXPECT_TRUE(found);
    }
    EXPECT_TRUE(wt::has_line(
        r.log, "scroll 1 \" => The working directory /no/such/folder of tessival.dir no longer exists: it is dropped\""));
    // The directory file remembers the code.
    const auto dirfile = rc::read_lines(dir.path() / "cfg" / "tessival.dir");
    ASSERT_EQ(dirfile.size(), 2u);
    EXPECT_EQ(dirfile[1], "sic_zn");
  }
}

TEST(TessiwinRun, DialogsChooseTheFilesAndARunAgainReadsTheNewControlFile) {
  rc::scratch_dir dir("win_dialogs");
  // Pcr 2: the run writes the refined values to sic_zn.new. The data file has
  // another name, so that the data-file dialog is asked.
  wt::write_example_pcr("sic_zn.pcr", 0, 4, 2);
  wt::copy_example_data("meas.dat");
  const std::string original = rc::read_file("sic_zn.pcr");
  const std::string d = dir.path().string();
  const wt::run_result r = wt::run_tessiwin(
      {}, {"file " + d + "/sic_zn.pcr", "file " + d + "/meas.dat", "ok", "no", "no", "ok"}, dir.path() / "cfg");
  ASSERT_EQ(r.status, 0) << r.stop << r.error << wt::joined(r.log);
  EXPECT_EQ(r.answers_left, 0u);
  EXPECT_EQ(wt::count_containing(r.log, "file_open \"Select input PCR file:\""), 1);
  EXPECT_EQ(wt::count_containing(r.log, "filter \"PCR files\" \"*.PCR\" -> \"" + d + "/sic_zn.pcr\""), 1);
  EXPECT_EQ(wt::count_containing(r.log, "file_open \"Select data file:\" dir \"" + d +
                                            "/\" filter \"Data files\" \"*.dat; *.uxd; *.int; *.acq; *.udf; "
                                            "*.csv; *.xrdml\" -> \"" + d + "/meas.dat\""),
            1);
  EXPECT_TRUE(wt::has_line(r.log, "  item 1 kind 20 caption \"Continue with generated NEW file?\""));
  EXPECT_TRUE(wt::has_line(r.log, "scroll 1 \" =>            - meas\""));
  // Two runs; the second starts where the first ended: from sic_zn.new.
  EXPECT_EQ(wt::count_containing(r.log, "=> START Date:"), 2);
  const std::vector<double> chi2 = rc::cycle_chi2(wt::joined(r.log));
  ASSERT_EQ(chi2.size(), 8u);
  EXPECT_LT(chi2[4], chi2[0] * 0.5);
  EXPECT_LT(chi2[4], chi2[3]);
  EXPECT_EQ(rc::read_file("sic_zn.pcr"), original);
  EXPECT_TRUE(fs::exists("sic_zn.new"));
  const auto dirfile = rc::read_lines(dir.path() / "cfg" / "tessival.dir");
  ASSERT_EQ(dirfile.size(), 2u);
  EXPECT_EQ(dirfile[0], d + "/");
  EXPECT_EQ(dirfile[1], "sic_zn");
}

// The stop-request file as another program writes it: before the run or
// after a given cycle.
std::string request_text;
int request_cycle = 0;
void write_request_then_poll(int& icyc) {
  if (icyc == request_cycle) std::ofstream(engine::windowed::stop_request_file()) << request_text << "\n";
  engine::windowed::tessival_stop(icyc);
}

TEST(TessiwinRun, AStopRequestStopsTheProgramWithoutOutputsAndAFinishRequestEndsWithEveryOutput) {
  enum effect { none, finish, stop };
  const struct {
    const char* text;
    int cycle;  // 0: left from an earlier run
    effect acts;
  } cases[] = {{"TESSIVAL FINISH REQUIRED   ", 2, finish},
               {"  TESSIVAL STOP REQUIRED", 2, stop},
               {"tessival stop required", 2, none},
               {"WAITING COMMAND", 1, none},
               {"TESSIVAL STOP REQUIRED", 0, none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at cycle " + std::to_string(c.cycle));
    rc::scratch_dir dir("win_stop");
    wt::write_example_pcr("sic_zn.pcr", -4, 4);
    wt::copy_example_data("sic_zn.dat");
    const std::string original = rc::read_file("sic_zn.pcr");
    const fs::path cfg = dir.path() / "cfg";
    fs::create_directories(cfg);
    request_text = c.text;
    request_cycle = c.cycle;
    if (c.cycle == 0) std::ofstream(cfg / "tessival.tmp") << c.text << "\n";
    // The continue dialog of each cycle, then the last cycle's box and the
    // two questions after the run, or the box of the stop.
    std::vector<std::string> answers;
    if (c.acts == stop)
      answers = {"yes", "yes", "ok"};
    else if (c.acts == finish)
      answers = {"yes", "yes", "no", "no", "ok"};
    else
      answers = {"yes", "yes", "yes", "ok", "no", "no", "ok"};
    const wt::run_result r = wt::run_tessiwin({"sic_zn"}, answers, cfg, [] {
      engine::fcal1::links::tessival_stop = write_request_then_poll;
    });
    EXPECT_EQ(r.answers_left, 0u);
    // The stop dialog opens at cycle 1.
    EXPECT_EQ(wt::count_containing(r.log, "dialog \"Tessival refinement\" shown modeless"), 1);
    EXPECT_TRUE(wt::has_line(r.log, "  item 1 kind 9 caption \"Stop refinement\""));
    EXPECT_EQ(wt::count_containing(r.log, ">>> CYCLE:"), c.acts == none ? 4 : 2);
    EXPECT_EQ(wt::count_containing(r.log, "Termination forced by user at cycle       2"), c.acts == finish ? 1 : 0);
    EXPECT_EQ(wt::count_containing(r.log, "left from an earlier run has been removed"), c.cycle == 0 ? 1 : 0);
    // A request is taken once and removed; anything else is left alone.
    EXPECT_EQ(fs::exists(cfg / "tessival.tmp"), c.acts == none && c.cycle != 0);
    if (c.acts == stop) {
      // The program ends in the box of its message, shown nowhere else,
      // with no end-of-run output: the listing and summary are not closed
      // with their time, no profile file, the control file as it was.
      EXPECT_EQ(r.status, 1) << r.error << wt::joined(r.log);
      EXPECT_EQ(r.stop, "TESSIVAL INTERRUPTED");
      EXPECT_TRUE(wt::has_line(r.log, "message_box \"Stop/Warning Box\" \"TESSIVAL INTERRUPTED\" style 0 -> 1"));
      EXPECT_EQ(wt::count_containing(r.log, "TESSIVAL INTERRUPTED"), 1);
      EXPECT_EQ(wt::count_containing(r.log, "NORMAL END OF TESSIVAL"), 0);
      EXPECT_EQ(wt::count_containing(r.log, "Continue with the same PCR file?"), 0);
      for (const char* f : {"sic_zn.out", "sic_zn.sum"})
        EXPECT_EQ(rc::read_file(f).find("CPU Time:"), std::string::npos) << f;
      EXPECT_FALSE(fs::exists("sic_zn.prf"));
      EXPECT_FALSE(fs::exists("sic_zn.new"));
      EXPECT_EQ(rc::read_file("sic_zn.pcr"), original);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.error << wt::joined(r.log);
    // Every output of a normal end: the listing and summary closed with
    // their time, the profile file, the control file rewritten.
    for (const char* f : {"sic_zn.out", "sic_zn.sum"})
      EXPECT_NE(rc::read_file(f).find("CPU Time:"), std::string::npos) << f;
    EXPECT_TRUE(fs::exists("sic_zn.prf"));
    EXPECT_NE(rc::read_file("sic_zn.pcr"), original);
    EXPECT_NE(rc::read_file("sic_zn.pcr").find("!  2Th1/TOF1    2Th2/TOF2  Pattern # 1"), std::string::npos);
  }
}

TEST(TessiwinRun, SequentialModeRunsEachNumberedDataFile) {
  const struct {
    std::vector<std::string> args, answers;
  } cases[] = {{{"cyc", "run1", "ab.dat", "5", "7", "y"}, {"line ", "ok"}},
               {{"cyc"},
                {"line run1", "line ab", "line ", "line 5", "line 7", "line yes", "line", "line n", "line", "line",
                 "ok"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    rc::scratch_dir dir("win_cyc");
    wt::write_example_pcr("run1.pcr", 0, 3);
    for (const char* f : {"ab5.dat", "ab6.dat", "ab7.dat"}) wt::copy_example_data(f);
    const wt::run_result r = wt::run_tessiwin(c.args, c.answers, dir.path() / "cfg");
    ASSERT_EQ(r.status, 0) << r.stop << r.error << wt::joined(r.log);
    EXPECT_EQ(r.answers_left, 0u);
    EXPECT_TRUE(wt::has_line(r.log, "scroll 1 \" => Number of processed files:       3\""));
    EXPECT_TRUE(wt::has_line(r.log, "scroll 1 \" =>" + std::string(27, ' ') + "Sequential Mode\""));
    EXPECT_EQ(wt::count_containing(r.log, "## Tessival processing ab"), 3);
    for (const char* f : {"ab5.prf", "ab6.prf", "ab7.prf", "run1.log"}) EXPECT_TRUE(fs::exists(f)) << f;
    for (const char* f : {"run1.out", "run1.sum"}) EXPECT_FALSE(fs::exists(f)) << f;
    const auto log = rc::read_lines("run1.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(80, '-')), 3);
    // The engine's messages of the runs are in the log, not in the window.
    EXPECT_EQ(wt::count_containing(r.log, ">>> CYCLE:"), 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) {
                return l.find(">>> CYCLE:") != std::string::npos;
              }),
              9);
  }
}

TEST(TessiwinRun, SequentialModeWithoutTheSeriesSaysSoAndRunsNothing) {
  rc::scratch_dir dir("win_cyc_none");
  wt::write_example_pcr("run1.pcr", 0, 3);
  const wt::run_result r = wt::run_tessiwin({"cyc", "run1", "ab.dat", "1", "12"}, {"line", "ok"}, dir.path() / "cfg");
  ASSERT_EQ(r.status, 0) << r.stop << r.error << wt::joined(r.log);
  EXPECT_TRUE(wt::has_line(r.log, "scroll 1 \" => Abnormal end... Illegal format of names of data files!\""));
  EXPECT_TRUE(wt::has_line(r.log, "scroll 1 \" => files: ab0.dat\""));
  EXPECT_EQ(wt::count_containing(r.log, "=> START Date:"), 0);
  // A command line without the numbers is an error shown in its box.
  const wt::run_result bad = wt::run_tessiwin({"cyc", "run1", "ab.dat"}, {"ok"}, dir.path() / "cfg");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(wt::has_line(bad.log, "scroll 1 \" =>  ==> Error in command line!\""));
  EXPECT_TRUE(wt::has_line(bad.log, "message_box \"Stop/Warning Box\" \"Tessival stopped!\" style 0 -> 1"));
}

TEST(TessiwinRun, TheLivePlotDrawsEveryPointAndTheReflectionTicks) {
  rc::scratch_dir dir("win_plot");
  wt::write_example_pcr("sic_zn.pcr", 4, 2);
  wt::copy_example_data("sic_zn.dat");
  const wt::run_result r = wt::run_tessiwin({"sic_zn"}, {"no", "no", "ok"}, dir.path() / "cfg");
  ASSERT_EQ(r.status, 0) << r.stop << r.error;
  // The last drawing of the plot window, in groups that each begin with a pen.
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> pens;
  size_t start = 0;
  for (size_t i = 0; i < r.log.size(); ++i)
    if (r.log[i].rfind("draw 2 ops", 0) == 0) start = i + 1;
  ASSERT_GT(start, 0u);
  for (size_t i = start; i < r.log.size() && r.log[i].rfind("draw 2 ", 0) == 0; ++i) {
    std::istringstream w(r.log[i].substr(7));
    std::string kind;
    w >> kind;
    if (kind == "pen") {
      pens.push_back(r.log[i].substr(11));
      groups.emplace_back();
    } else if (!groups.empty()) {
      groups.back().push_back(kind);
    }
  }
  // Points in the plot range (all of the pattern) and reflections in it.
  int points = 0, ticks = 0;
  for (int i = 1; i <= tp::NPTS(1); ++i)
    if (tp::TXV(i, 1) >= tp::t1_lim(1) && tp::TXV(i, 1) <= tp::t2_lim(1)) ++points;
  int nref = 0;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) nref += tp::Num_refl(ph, 1);
  for (int k = 1; k <= nref; ++k) {
    const float pos = tp::REFS(k, 2, 1) + tp::GLB(1, 1);
    if (pos >= tp::t1_lim(1) && pos <= tp::t2_lim(1)) ++ticks;
  }
  EXPECT_EQ(points, 4001);
  EXPECT_GT(ticks, 10);
  auto red = std::find(pens.begin(), pens.end(), "rgb(255,0,0) width 0");
  ASSERT_NE(red, pens.end());
  const size_t g = static_cast<size_t>(red - pens.begin());
  ASSERT_GE(groups.size(), g + 3);
  // Observed points as circles; the calculated and difference curves one
  // polyline each; then one green tick a reflection.
  EXPECT_EQ(groups[g], std::vector<std::string>(static_cast<size_t>(points), "circle"));
  for (size_t k : {g + 1, g + 2}) {
    EXPECT_EQ(pens[k], "rgb(0,0,0) width 0");
    EXPECT_EQ(groups[k], std::vector<std::string>(static_cast<size_t>(points - 1), "line"));
  }
  EXPECT_EQ(static_cast<int>(pens.size() - (g + 3)), ticks);
  for (size_t k = g + 3; k < pens.size(); ++k) {
    EXPECT_EQ(pens[k], "rgb(0,128,0) width 0");
    ASSERT_FALSE(groups[k].empty());
    EXPECT_EQ(groups[k][0], "line");
    EXPECT_EQ(std::count(groups[k].begin(), groups[k].end(), "line"), 1);  // the last is followed by the legends
  }
}

}  // namespace

namespace {

// A run that fails ends the program with the failure's status once its box
// is closed, as a stop of the engine does: no continue dialog, no "NORMAL
// END" box, nothing of the message in the main window. The cases: a data
// file missing beside the control file named on the command line, and the
// control-file dialog cancelled (the run then fails opening ".pcr").
TEST(TessiwinRun, ARunThatFailsEndsTheProgramWithItsMessageAndAFailureStatus) {
  struct failing_start {
    const char* name;
    std::vector<std::string> args, answers;
    const char* message;  // the start of the stop box's text
  };
  for (const failing_start& c : {
           failing_start{"no data file", {"sic_zn"}, {"ok"}, " ==> Error opening file CODEFIL.DAT"},
           failing_start{"control-file dialog cancelled", {}, {"cancel", "ok"}, " => Error opening file: .pcr"},
       }) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir("win_error");
    wt::write_example_pcr("sic_zn.pcr", 0);  // no data file beside it
    const std::string original = rc::read_file("sic_zn.pcr");
    const wt::run_result r = wt::run_tessiwin(c.args, c.answers, dir.path() / "cfg");
    EXPECT_EQ(r.status, 1) << r.stop << r.error << wt::joined(r.log);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.answers_left, 0u);
    std::vector<std::string> boxes;
    for (const auto& l : r.log)
      if (l.rfind("message_box \"Stop/Warning Box\"", 0) == 0) boxes.push_back(l);
    ASSERT_EQ(boxes.size(), 1u) << wt::joined(r.log);
    EXPECT_NE(boxes[0].find(std::string("\"") + c.message), std::string::npos) << boxes[0];
    EXPECT_EQ(wt::count_containing(r.log, "Continue with"), 0) << wt::joined(r.log);
    EXPECT_EQ(wt::count_containing(r.log, "Error opening file"), 1) << wt::joined(r.log);
    EXPECT_EQ(rc::read_file("sic_zn.pcr"), original);
  }
}

// Another problem after a multi-pattern one, both chosen in the dialogs: the
// second, of one pattern and without a data file beside it, asks for its data
// file (the multi-pattern layout of the first was kept, and the run failed on
// a data file named after the control file).
TEST(TessiwinRun, AnotherProblemAfterAMultiPatternOneAsksForItsDataFile) {
  rc::scratch_dir dir("win_after_multi");
  const fs::path joint = fs::path(EXAMPLES_DIR).parent_path() / "tests" / "data" / "engine" / "joint_job";
  fs::create_directories("multi");
  for (const char* f : {"joint.pcr", "xray.dat", "neutron.dat"}) fs::copy_file(joint / f, fs::path("multi") / f);
  fs::create_directories("single");
  wt::write_example_pcr("single/sic_zn.pcr", 0);
  wt::copy_example_data("single/meas.dat");
  const std::string d = dir.path().string();
  const wt::run_result r =
      wt::run_tessiwin({}, {"file " + d + "/multi/joint.pcr", "no", "ok", "file " + d + "/single/sic_zn.pcr",
                            "file " + d + "/single/meas.dat", "no", "no", "ok"},
                       dir.path() / "cfg");
  EXPECT_EQ(r.status, 0) << r.stop << r.error << wt::joined(r.log);
  EXPECT_EQ(r.answers_left, 0u);
  EXPECT_EQ(wt::count_containing(r.log, "file_open \"Select data file:\""), 1) << wt::joined(r.log);
  EXPECT_TRUE(fs::exists(dir.path() / "multi" / "joint.sum"));
  EXPECT_TRUE(fs::exists(dir.path() / "single" / "sic_zn.sum"));
}

// The dimensions and memory a listing gives, from its dynamic arrays' heading
// to the fixed arrays' heading.
std::string dimension_block(const fs::path& out) {
  const std::string text = rc::read_file(out);
  const size_t from = text.find(" => Dimensions of dynamic allocated arrays");
  const size_t to = text.find(" => Dimensions of fixed arrays");
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return text.substr(from, to - from);
}

// A second problem run in the same process lists the dimensions and the
// memory of its own job, as a run of it alone does: the two patterns of the
// first job (and the larger dimensions of its own dimension file) are not
// counted again.
TEST(TessiwinRun, AnotherProblemListsTheDimensionsAndMemoryOfItsOwnJob) {
  rc::scratch_dir dir("win_own_memory");
  const fs::path joint = fs::path(EXAMPLES_DIR).parent_path() / "tests" / "data" / "engine" / "joint_job";
  fs::create_directories("multi");
  for (const char* f : {"joint.pcr", "xray.dat", "neutron.dat"}) fs::copy_file(joint / f, fs::path("multi") / f);
  std::ofstream("multi/tessival.dim") << "MaxPOINT = 90000 ! points\nMaxREFLT = 30000 ! reflections\n"
                                         "MaxPARAM = 600 ! parameters\nMaxOVERL = 3000 ! overlaps\n";
  for (const char* sub : {"single", "alone"}) {
    fs::create_directories(sub);
    wt::write_example_pcr(fs::path(sub) / "sic_zn.pcr", 0);
    wt::copy_example_data(fs::path(sub) / "meas.dat");
  }
  const std::string d = dir.path().string();
  const wt::run_result both =
      wt::run_tessiwin({}, {"file " + d + "/multi/joint.pcr", "no", "ok", "file " + d + "/single/sic_zn.pcr",
                            "file " + d + "/single/meas.dat", "no", "no", "ok"},
                       dir.path() / "cfg");
  ASSERT_EQ(both.status, 0) << both.stop << both.error << wt::joined(both.log);
  const wt::run_result alone = wt::run_tessiwin(
      {}, {"file " + d + "/alone/sic_zn.pcr", "file " + d + "/alone/meas.dat", "no", "no", "ok"}, dir.path() / "cfg");
  ASSERT_EQ(alone.status, 0) << alone.stop << alone.error << wt::joined(alone.log);
  const std::string own = dimension_block(dir.path() / "alone" / "sic_zn.out");
  ASSERT_NE(own.find("MaxPOINT=    70000"), std::string::npos) << own;
  EXPECT_EQ(dimension_block(dir.path() / "single" / "sic_zn.out"), own);
  // The first job listed its own, larger, figures.
  const std::string first = dimension_block(dir.path() / "multi" / "joint.out");
  EXPECT_NE(first.find("MaxPOINT=    90000"), std::string::npos) << first;
}

// The windowed engine takes the job's lock as tessicon does: refused while
// a run holds it, run when only a file left by a run that ended stands.
TEST(TessiwinRun, TheJobLockIsTheOneOfTheConsoleEngine) {
  rc::scratch_dir dir("win_lock");
  wt::write_example_pcr("sic_zn.pcr", 0);
  wt::copy_example_data("sic_zn.dat");
  {
    const engine::tessival_inout::job_lock held("sic_zn");
    const wt::run_result r = wt::run_tessiwin({"sic_zn"}, {"ok"}, dir.path() / "cfg");
    EXPECT_EQ(r.status, 1) << r.stop << r.error << wt::joined(r.log);
    EXPECT_NE(r.stop.find("The job sic_zn is running already in this directory (lock file sic_zn.lock)"),
              std::string::npos)
        << r.stop;
    EXPECT_FALSE(fs::exists("sic_zn.out"));
  }
  rc::write_file("sic_zn.lock", "12345\n");
  const wt::run_result r = wt::run_tessiwin({"sic_zn"}, {"no", "no", "ok"}, dir.path() / "cfg");
  EXPECT_EQ(r.status, 0) << r.stop << r.error << wt::joined(r.log);
  EXPECT_TRUE(fs::exists("sic_zn.out"));
  EXPECT_FALSE(fs::exists("sic_zn.lock"));
}

// tessiwin as the editor or the plotter starts it (its window gone with it):
// a run that stops ends its listing with the reason its stop box showed.
TEST(TessiwinRun, AStoppedRunEndsItsListingWithTheReason) {
  rc::scratch_dir dir("win_stop_listing");
  wt::write_example_pcr("sic_zn.pcr", 0);  // and no data file
  std::ofstream("run.script") << "ok\nok\nok\n";
  fs::create_directories("cfg");
  ::setenv("TESSIVAL_KIT", "script", 1);
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir.path() / "run.script").string().c_str(), 1);
  ::setenv("TESSIVAL", (dir.path() / "cfg").string().c_str(), 1);
  const auto r = platform::os::spawn(TESSIWIN_PATH, {"sic_zn"}, dir.path().string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 1);
  const std::vector<std::string> listing = rc::read_lines("sic_zn.out");
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing[listing.size() - 2], "");
  EXPECT_NE(listing.back().find(" ==> Error opening file CODEFIL.DAT"), std::string::npos) << listing.back();
  EXPECT_NE(listing.back().find("(sic_zn.dat: no such file)"), std::string::npos) << listing.back();
}

// tessiwin answers the options of its command line as tessicon does, before
// any window: the usage for -h or --help (it opened a box "Error opening
// file: --help.pcr"), a refusal with the usage for an option it does not
// have, and for a third argument (it was passed over without a word, where
// tessicon refuses a fourth). No box is shown (the script holds no answer)
// and no file is written.
TEST(TessiwinRun, HelpUnknownOptionsAndExtraArgumentsAreAnsweredWithoutAWindow) {
  const std::string usage =
      " Usage: tessiwin [code[.pcr] [data-file]]  |  tessiwin cyc code data-code first last [switches [start]]  |  "
      "tessiwin --version\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } rows[] = {
      {{"--help"}, 0, usage},
      {{"-h"}, 0, usage},
      {{"--bogus"}, 1, usage + " => Unknown option of the command line: --bogus\n"},
      {{"sic_zn", "-x"}, 1, usage + " => Unknown option of the command line: -x\n"},
      {{"sic_zn", "-h"}, 1, usage + " => Unknown option of the command line: -h\n"},
      {{"sic_zn", "sic_zn.dat", "sic_zn.log"}, 1,
       usage + " => Too many arguments: a run takes the code and the data file; the third is sic_zn.log\n"},
      {{"sic_zn", "sic_zn.dat", "x", "y"}, 1,
       usage + " => Too many arguments: a run takes the code and the data file; the third is x\n"},
      // An option is named first, wherever it stands.
      {{"sic_zn", "sic_zn.dat", "x", "-q"}, 1, usage + " => Unknown option of the command line: -q\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args.back());
    rc::scratch_dir dir("win_options");
    fs::create_directories("cfg");
    fs::create_directories("run");
    std::ofstream("run.script").flush();
    ::setenv("TESSIVAL_KIT_SCRIPT", (dir.path() / "run.script").string().c_str(), 1);
    ::setenv("TESSIVAL", (dir.path() / "cfg").string().c_str(), 1);
    fs::current_path("run");
    const int status = rc::wait_tessicon(rc::spawn_program(TESSIWIN_PATH, r.args, "../console.txt"));
    fs::current_path(dir.path());
    ::unsetenv("TESSIVAL_KIT_SCRIPT");
    ::unsetenv("TESSIVAL");
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(rc::read_file("console.txt"), r.said);
    EXPECT_TRUE(fs::is_empty("run"));
    EXPECT_TRUE(fs::is_empty("cfg"));
  }
}

}  // namespace
