// Run control of the engine: command line and prompts, banner, the run's top
// routine and its stages, sequential mode, and the program's exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/fmai.h"
#include "test_run_control_support.h"

namespace io = engine::tessival_inout;
namespace tp = engine::tessival_params;
namespace t2k = engine::tessival_2k;
namespace rs = engine::run_stages;
namespace su = crystlib::string_utilities;
using namespace run_control_test;

namespace {

// What the stand-in stages saw and do.
struct job_record {
  // The names as they stood when the reader was called. All three are copies, so later changes to
  // the engine's globals by the same run or by reset_state leave a record unchanged.
  std::string code, data, ext;
};
// One entry in jobs for each call of the fake reader and one text in stages for each stage called,
// both in call order. The fakes are free functions with no object of their own, so they report to
// the tests through these globals.
std::vector<job_record> jobs;
std::vector<std::string> stages;
// What the fakes answer in the next run: the pattern count, the job mode and the refinement's
// error code. A test sets them before it starts the engine; SetUp puts them back to one pattern,
// mode 0 and no error, but reset_state leaves them alone.
int job_patterns = 1, job_mode = 0, job_ier = 0;

// Takes the place of the control-file reader. It parses nothing: it notes the names, then fills
// the parameters that the rest of the run depends on. ICRYG chooses the stage that follows the
// first listing, and N_PATT decides whether output names carry a pattern number.
void fake_read_pcr() {
  jobs.push_back({io::FILENAM, io::FILEDAT(1), io::EXTDAT(1)});
  stages.push_back("read_pcr");
  tp::N_PATT = job_patterns;
  tp::ICRYG = job_mode;
  tp::NPHASE = 2;
  tp::CHI2(1) = 1.25f;
  // The control file is opened on unit 1 before this stage is called, and this fake closes it when
  // it is done with it.
  crystlib::units::close_unit(1);
}
void fake_write_out() { stages.push_back("write_out"); }
// A refinement that computes nothing. The error code goes back through the reference, and a value
// other than 0 makes the run leave out the final outputs.
void fake_iter(int& ier, int) {
  stages.push_back("iter");
  ier = job_ier;
}
void fake_monte(int mode, int) { stages.push_back("monte " + std::to_string(mode)); }
// Both numbers go into the text, so a test also sees what the run passed: with NRELL at 4 the
// entry reads "sa 1 4".
void fake_sa(int mode, int nrell) { stages.push_back("sa " + std::to_string(mode) + " " + std::to_string(nrell)); }
void fake_exput() {
  stages.push_back("exput");
  if (io::L_CYCLIC == 1) {  // result files of a run, as the final outputs leave them
    // Each file holds its own suffix as text. Once the sequential mode has given the files the
    // names of the data set, the content still tells which one it was: ab2_1.hkl must hold
    // "1.hkl".
    for (const char* f : {".prf", "1.hkl", "2.hkl", "_1.dis", "1.mic"}) write_file(io::FILENAM + f, f);
  }
}

// The engine keeps its state in namespace globals and calls its stages through replaceable hooks.
// This fixture puts the fakes into the hooks and clears the globals, so that a test sees only what
// its own run did.
class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    jobs.clear();
    stages.clear();
    job_patterns = 1;
    job_mode = 0;
    job_ier = 0;
    saved_read_pcr = rs::read_pcr;
    saved_write_out = rs::write_out;
    saved_iter = rs::iter;
    saved_monte = rs::monte;
    saved_sa = rs::simulated_annealing;
    saved_exput = rs::exput;
    rs::read_pcr = fake_read_pcr;
    rs::write_out = fake_write_out;
    rs::iter = fake_iter;
    rs::monte = fake_monte;
    rs::simulated_annealing = fake_sa;
    rs::exput = fake_exput;
    reset_state();
  }
  void TearDown() override {
    // The stages the engine was built with come back for the next test.
    rs::read_pcr = saved_read_pcr;
    rs::write_out = saved_write_out;
    rs::iter = saved_iter;
    rs::monte = saved_monte;
    rs::simulated_annealing = saved_sa;
    rs::exput = saved_exput;
    reset_state();
  }
  rs::stage saved_read_pcr = nullptr, saved_write_out = nullptr, saved_exput = nullptr;
  rs::refinement_stage saved_iter = nullptr;
  rs::search_stage saved_monte = nullptr, saved_sa = nullptr;
  // Clears the engine's globals between tests and also between the rows of a table. It does not
  // touch jobs, stages, the job_ settings or the hooks, so a loop that needs those fresh must
  // clear them itself.
  static void reset_state() {
    crystlib::units::close_all();
    io::reset_openfile();
    // Unit 6 is the console. A run with a log file leaves LOGFIL at 34, and without this line the
    // next test's messages would not reach its console capture.
    io::LOGFIL = 6;
    io::L_CYCLIC = 0;
    io::file_error = false;
    io::file_error_mess.clear();
    io::FILENAM.clear();
    io::FILEDAT.fill("");
    io::EXTDAT.fill("");
    su::iErr_fmt = 0;
    su::Mess_FindFMT.nlines = 0;
    t2k::program_arguments.clear();
    tp::N_PATT = 0;
    tp::ICRYG = 0;
    // The sequential mode adds its runs to this count, so a value left over from one row would
    // show up in the total of the next.
    tp::processed = 0;
  }
};

TEST_F(RunControl, CommandLineNamesTheFilesOfTheJob) {
  struct row {
    std::vector<std::string> args;
    // The only control file in the row's folder. A code that is cut in the wrong place finds no
    // file, and the run stops instead of passing with a wrong name.
    std::string pcr;  // control file to create
    std::string code, data, ext;
  };
  const row rows[] = {
      {{"xx"}, "xx.pcr", "xx", "xx", ""},
      {{"xx.pcr"}, "xx.pcr", "xx", "xx", ""},
      {{"xx", "mydata.uxd"}, "xx.pcr", "xx", "mydata", ".uxd"},
      {{"xx", "run.1.dat"}, "xx.pcr", "xx", "run", ".1.dat"},     // only the first dot counts
      // ... unless the extension from it would not fit in 6 characters: the
      // last one then, so that name and extension still name the file given.
      {{"xx", "data.v2.dat"}, "xx.pcr", "xx", "data.v2", ".dat"},
      {{"xx", "d.v/s.a.b.xrdml"}, "xx.pcr", "xx", "d.v/s.a.b", ".xrdml"},
      // A code's dot that does not start the control file's extension stays:
      // cut there, job.v2 would run job.pcr, another job's file.
      {{"job.v2.pcr"}, "job.v2.pcr", "job.v2", "job.v2", ""},
      {{"job.v2"}, "job.v2.pcr", "job.v2", "job.v2", ""},
      {{"up.v2.PCR", "up.v2.DAT"}, "up.v2.PCR", "up.v2", "up.v2", ".DAT"},
      {{"xx.v2"}, "xx.pcr", "xx", "xx", ""},  // no xx.v2.pcr: the code before the dot
      {{"my job", "my data.dat"}, "my job.pcr", "my job", "my data", ".dat"},
      {{"sub\\xx", "sub\\d.uxd"}, "sub/xx.pcr", "sub\\xx", "sub\\d", ".uxd"},
      {{"./dir.v2/xx.pcr"}, "dir.v2/xx.pcr", "./dir.v2/xx", "./dir.v2/xx", ""},
      {{"cycle1"}, "cycle1.pcr", "cycle1", "cycle1", ""},  // only "cyc" itself starts sequential mode
      {{"CYCx"}, "CYCx.pcr", "CYCx", "CYCx", ""},
  };
  // Each row gets an empty folder, so a control file of an earlier row cannot satisfy a later one.
  // That matters for xx.v2, which must fall back to xx.pcr only because xx.v2.pcr does not exist.
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    scratch_dir dir("cmdline");
    write_file(r.pcr, "title\n");
    jobs.clear();
    t2k::program_arguments = r.args;
    console_capture console;
    ASSERT_NO_THROW(t2k::tessicon());
    std::string out = console.text();
    ASSERT_EQ(jobs.size(), 1u) << out;  // one run, no question asked
    // The code keeps the separators as typed: sub\xx stays as it is, although the file opened is
    // sub/xx.pcr.
    EXPECT_EQ(jobs[0].code, r.code);
    EXPECT_EQ(jobs[0].data, r.data);
    // An empty extension means that none was given. It is not replaced by a default here; the
    // search through the known extensions belongs to the opening of the data file.
    EXPECT_EQ(jobs[0].ext, r.ext);
    EXPECT_EQ(io::L_CYCLIC, 0);
    EXPECT_EQ(out.find("continue"), std::string::npos);
    EXPECT_NE(out.find(" => END\n"), std::string::npos);
    // The loop stays inside one test, so SetUp and TearDown do not run between rows and the
    // globals have to be cleared by hand.
    reset_state();
  }
}

// The split of a data file's name, shared by the command line, the prompt
// and the control file's data lines: name and extension always give the name
// back whole; the first dot of the file's own name while the extension from
// it fits in 6 characters, the last one past that.
TEST(DataFileNames, SplitKeepsTheNameGiven) {
  struct row {
    const char* text;
    const char* name;
    const char* ext;
  };
  // Dots in folder names do not count, with either separator. In run.2026\a.v2.dat the own name is
  // a.v2.dat: from its first dot .v2.dat has 7 characters, one too many, so the last dot is taken.
  // A leading dot does count, which leaves .dat with an empty name.
  const row rows[] = {
      {"data", "data", ""},
      {"data.dat", "data", ".dat"},
      {"d2b.b.dat", "d2b", ".b.dat"},      // 6 characters from the first dot
      {"d2b.bb.dat", "d2b.bb", ".dat"},    // 7: from the last
      {"scan.xrdml", "scan", ".xrdml"},
      {"scan.xrdmlx", "scan", ".xrdmlx"},  // too long whichever dot: for the caller to refuse
      {"run.2026/data", "run.2026/data", ""},
      {"run.2026\\a.v2.dat", "run.2026\\a.v2", ".dat"},
      {".dat", "", ".dat"},
  };
  for (const row& r : rows) {
    const io::data_file_name d = io::split_data_file(r.text);
    EXPECT_EQ(d.name, r.name) << r.text;
    EXPECT_EQ(d.extension, r.ext) << r.text;
  }
}

TEST_F(RunControl, AThirdArgumentNamesTheLogFile) {
  scratch_dir dir("log");
  write_file("my job.pcr", "title\n");
  // A log with this name exists beforehand, to show that the run adds to it and does not replace
  // it.
  write_file("run log.log", "earlier run\n");
  t2k::program_arguments = {"my job", "my data.dat", "run log"};
  console_capture console;
  t2k::tessicon();
  const std::vector<std::string> out = console.lines();
  // The console shows the banner and the three file lines, the log the rest.
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[8], " =>                       PCR file: my job.pcr");
  EXPECT_EQ(out[9], " =>                       DAT file: my data.dat");
  EXPECT_EQ(out[10], " =>    Tessival log-output in file: run log.log");
  // The log is still open on unit 34 after the run. It is closed before it is read, so that the
  // last lines are in the file.
  crystlib::units::close_unit(34);
  const std::vector<std::string> log = read_lines("run log.log");
  ASSERT_GT(log.size(), 10u);
  EXPECT_EQ(log[0], "earlier run");  // the log grows
  // The old line takes index 0 and moves the banner down by one: the title, second on the console,
  // is third in the log.
  EXPECT_EQ(log[2], out[1]);         // banner again in the log
  EXPECT_NE(std::find(log.begin(), log.end(), " => Reading control file *.PCR ..."), log.end());
  EXPECT_EQ(log.back(), " => END");
  EXPECT_EQ(io::LOGFIL, 34);
}

TEST_F(RunControl, WithoutArgumentsTheCodeIsAskedAndRunsRepeatOnRequest) {
  struct row {
    // The typed lines: first the code, then one answer after each run. Either case of s repeats
    // the same code, a asks for a new one, and a blank line or another letter such as q ends the
    // program. Hence s, S and q after xx make three runs.
    std::string keyboard;
    std::vector<std::string> codes;
  };
  const row rows[] = {
      {"xx\n\n", {"xx"}},
      {"xx\ns\nS\nq\n", {"xx", "xx", "xx"}},
      {"xx\na\nyy\n\n", {"xx", "yy"}},
      {"xx.pcr\n\n", {"xx.pcr"}},  // typed at the prompt: no extension is cut
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.keyboard);
    scratch_dir dir("prompt");
    write_file("xx.pcr", "t\n");
    write_file("yy.pcr", "t\n");
    // For the row that types xx.pcr: the prompt takes the text as the whole code and adds the
    // extension again, so this is the file it opens. On the command line the same text would give
    // the code xx.
    write_file("xx.pcr.pcr", "t\n");
    jobs.clear();
    console_capture console(r.keyboard, true);
    ASSERT_NO_THROW(t2k::tessicon());
    std::string out = console.text();
    // The count is asserted before the loop, because the loop uses its index on r.codes as well.
    ASSERT_EQ(jobs.size(), r.codes.size()) << out;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_EQ(jobs[i].code, r.codes[i]);
      EXPECT_EQ(jobs[i].data, "");  // the control-file reader asks for it
    }
    EXPECT_NE(out.find("  ==> Give the code of the files (xx for xx.pcr): "), std::string::npos);
    EXPECT_NE(out.find(" => Do you want to continue (<cr>=N)? \n         (s:same, a:another problem): "),
              std::string::npos);
    reset_state();
  }
}

// A blank answer to the question for the code is no request for a default. The engine throws
// program_stop with status 1 before the reader is called, so jobs stays empty.
TEST_F(RunControl, ABlankCodeAtThePromptStops) {
  scratch_dir dir("blank");
  console_capture console("\n", true);
  try {
    t2k::tessicon();
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& stop) {
    EXPECT_STREQ(stop.what(), "  No input file has been provided!");
    EXPECT_EQ(stop.status(), 1);
  }
  EXPECT_TRUE(jobs.empty());
}

// Each row goes past one limit: 300 characters against 256 for the command line, 81 against 80 for
// the log name, and 7 against 6 for an extension. In each case the engine must stop before it
// reads the job.
TEST_F(RunControl, NamesBeyondTheCommandLineLimitsStop) {
  struct row {
    std::vector<std::string> args;
    const char* message;
  };
  const row rows[] = {
      {{"xx", std::string(300, 'd')}, " => The command line is longer than 256 characters: "},
      {{"xx", "d", std::string(81, 'l')}, " => The name of the log file is longer than 80 characters: "},
      // Cut to 6 characters, the extension would name another file (scan.xrdml).
      {{"xx", "scan.xrdmlx"}, " => The extension of the data file scan.xrdmlx is longer than 6 characters"},
      {{"xx", "d.v/a.b.xrdmlx"}, " => The extension of the data file d.v/a.b.xrdmlx is longer than 6 characters"},
  };
  for (const row& r : rows) {
    scratch_dir dir("limits");
    write_file("xx.pcr", "t\n");
    t2k::program_arguments = r.args;
    console_capture console;
    try {
      t2k::tessicon();
      ADD_FAILURE() << "no stop";
    } catch (const crystlib::program_stop& stop) {
      // With position 0, rfind looks for the message at the very start only. The text after it,
      // such as the refused name, is left open.
      EXPECT_EQ(std::string(stop.what()).rfind(r.message, 0), 0u) << stop.what();
    }
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(fs::is_empty(".") || !fs::exists(std::string(81, 'l') + ".log"));
    reset_state();
  }
}

TEST_F(RunControl, BannerLines) {
  scratch_dir dir("banner");
  console_capture console;
  t2k::header();
  const std::vector<std::string> lines = console.lines();
  // Eight blanks and 58 stars give 66 characters, the width that the title line must have as well.
  const std::string stars = "        " + std::string(58, '*');
  const std::vector<std::string> expected = {
      " =>" + stars,
      " =>        ** PROGRAM Tessival.2k (Version 3.75 - Oct2006-r" + std::string(t2k::tessival_version) +
          std::string(6 - t2k::tessival_version.size(), ' ') + ") **",
      " =>" + stars,
      " =>                       M U L T I -- P A T T E R N",
      " =>            Rietveld, Profile Matching & Integrated Intensity",
      " =>                 Refinement of X-ray and/or Neutron Data",
      " =>                 (Multi_Pattern: WindowsConsole-version)",
      "  ",
  };
  EXPECT_EQ(lines, expected);
  // 8 blanks, 48 characters up to the version, 6 for the padded version and 4 to close make 66.
  // The listing of a run carries this same line, without the arrow.
  EXPECT_EQ(t2k::title_line().size(), 66u);
}

// These checks look at the program from outside, through its exit status and the text it writes,
// where the other tests call the engine's routines. A stop shows up here as status 1.
TEST_F(RunControl, TheProgramsExitStatusAndVersion) {
  scratch_dir dir("program");
  EXPECT_EQ(run_tessicon({"--version"}, "version.txt"), 0);
  EXPECT_EQ(read_file("version.txt"), "tessicon " + std::string(t2k::tessival_version) + "\n");

  // A missing control file stops before any listing exists.
  EXPECT_EQ(run_tessicon({"nojob"}, "out.txt"), 1);
  std::vector<std::string> out = read_lines("out.txt");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), " => Error opening file: nojob.pcr Unit: 1");
  EXPECT_FALSE(fs::exists("nojob.out"));
  EXPECT_FALSE(fs::exists("nojob.sum"));

  // A control file that ends within its header: the reader's message with
  // the file's line, then the stop, status 1.
  write_file("job.pcr", "title\n");
  EXPECT_EQ(run_tessicon({"job"}, "out2.txt"), 1);
  out = read_lines("out2.txt");
  ASSERT_GE(out.size(), 5u);
  // Counted from the end, since the banner and the progress lines come first: the heading, three
  // lines of the reader's message, then the closing line.
  EXPECT_EQ(out[out.size() - 5], " => Error reading the PCR file:");
  EXPECT_EQ(out.back(), " => Program interrupted");
  EXPECT_NE(read_file("out2.txt").find("line:    1 ! File: job.pcr"), std::string::npos);
  // The listing exists this time, because the control file could be opened and the run got as far
  // as reading it.
  EXPECT_TRUE(fs::exists("job.out"));

  // A blank answer at the prompt.
  write_file("keys.txt", "\n");
  EXPECT_EQ(run_tessicon({}, "out3.txt", "keys.txt"), 1);
  // The stop's own text starts with two blanks and has no arrow; the message routine puts " =>" in
  // front when it is written out.
  EXPECT_NE(read_file("out3.txt").find(" =>  No input file has been provided!"), std::string::npos);
}

// The job mode read from the control file chooses the middle stage, and its sign does not matter
// for that choice: 0 and 1 refine, 2 and -2 call the Monte Carlo search, 3 and -3 the annealing.
TEST_F(RunControl, TheRunDispatchesOnTheJobMode) {
  struct row {
    int icryg, ier;
    std::vector<std::string> stages;
  };
  const row rows[] = {
      {0, 0, {"read_pcr", "write_out", "iter", "exput"}},
      {1, 0, {"read_pcr", "write_out", "iter", "exput"}},
      {2, 0, {"read_pcr", "write_out", "monte 1", "exput"}},
      {-2, 0, {"read_pcr", "write_out", "monte 1", "exput"}},
      {3, 0, {"read_pcr", "write_out", "sa 1 4", "exput"}},
      {-3, 0, {"read_pcr", "write_out", "sa 1 4", "exput"}},
      {0, 1, {"read_pcr", "write_out", "iter"}},  // a failed refinement skips the final outputs
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.icryg);
    scratch_dir dir("dispatch");
    write_file("job.pcr", "t\n");
    // The run's top routine is called directly here, without tessicon, so the test has to supply
    // the code that the command line would have given.
    io::FILENAM = "job";
    stages.clear();
    job_mode = r.icryg;
    job_ier = r.ier;
    tp::NRELL = 4;
    console_capture console;
    // The return value is 0 for the row with the failed refinement too, and that run still writes
    // its END line. The failure shows only in the missing "exput" stage.
    EXPECT_EQ(engine::tessival(0), 0);
    std::vector<std::string> out = console.lines();
    EXPECT_EQ(stages, r.stages);
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[0], "  ");
    EXPECT_EQ(out[1].substr(0, 15), " => START Date:");
    EXPECT_EQ(out[2], " => Reading control file *.PCR ...");
    EXPECT_EQ(out.back().substr(0, 15), " => END   Date:");
    std::vector<std::string> listing = read_lines("job.out");
    ASSERT_GT(listing.size(), 14u);
    EXPECT_EQ(listing[3], t2k::title_line());
    EXPECT_EQ(listing[10].substr(0, 10), "    Date: ");
    EXPECT_EQ(listing[12], " => PCR file code: job");
    EXPECT_EQ(read_lines("job.sum")[12], " => PCR file code: job");
    // DAT_TIM still holds the time of the run's end, because the clock has not been read again
    // since. The line can thus be compared as a whole without knowing the time.
    EXPECT_NE(std::find(listing.begin(), listing.end(), " => Run finished at: " + engine::tessival_util::DAT_TIM),
              listing.end());
    reset_state();
  }
}

TEST_F(RunControl, TheRunStopsAtTheFirstFailingStage) {
  struct row {
    const char* name;
    // Changes a hook so that one stage fails. It is a plain function pointer, so the lambdas in
    // the table may not capture anything; they act on the globals.
    void (*prepare)();
    std::vector<std::string> last_lines;
  };
  const row rows[] = {
      {"reader leaves a file error",
       [] {
         // The reader returns normally and leaves only the flag and its text. The run itself must
         // look at the flag after the stage and turn it into a stop.
         rs::read_pcr = [] {
           io::file_error = true;
           io::file_error_mess = "Error opening Instrumental Resolution File: x.irf";
         };
       },
       {" =>Error opening Instrumental Resolution File: x.irf"}},
      {"scanner error while reading",
       [] {
         rs::read_pcr = [] {
           su::iErr_fmt = 100;
           su::Mess_FindFMT.nlines = 2;
           su::Mess_FindFMT.txt(1) = " => Wrong number of items";
           // This line has no arrow and gets " =>" in front, while the first line already has one
           // and is written unchanged. The expected lines below show both cases.
           su::Mess_FindFMT.txt(2) = "    1 2 x";
         };
       },
       {" => Error reading the PCR file:", " => Wrong number of items", " =>    1 2 x", " => Program interrupted"}},
      {"scanner error in the first listing",
       [] {
         // The same error variables as in the row above, but set one stage later. The heading
         // tells the user which stage failed, so the run has to test them after each of the two
         // stages.
         rs::write_out = [] {
           su::iErr_fmt = 3;
           su::Mess_FindFMT.nlines = 1;
           su::Mess_FindFMT.txt(1) = "bad field";
         };
       },
       {" => Error during treating the content of the PCR file:", " =>bad field", " => Program interrupted"}},
      {"first listing missing", [] { rs::write_out = rs::write_out_missing; },
       {" => Not available in this build of the engine: the first listing and the observed data (write_out)"}},
      {"refinement missing", [] { rs::iter = rs::iter_missing; },
       {" => Not available in this build of the engine: the least-squares refinement cycles (iter)"}},
      {"final outputs missing", [] { rs::exput = rs::exput_missing; },
       {" => Not available in this build of the engine: the end-of-run outputs (exput)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir("stages");
    write_file("job.pcr", "t\n");
    io::FILENAM = "job";
    SetUp();
    // SetUp cleared the name through reset_state, so it is given once more before the run.
    io::FILENAM = "job";
    r.prepare();
    console_capture console;
    std::string message;
    try {
      engine::tessival(0);
      ADD_FAILURE() << "no stop";
    } catch (const crystlib::program_stop& stop) {
      EXPECT_EQ(stop.status(), 1);
      // The text of the stop is the last line of every row, so it must be written before the
      // console is compared.
      io::mess_cons(stop.what());  // as the program's main writes it
    }
    std::vector<std::string> out = console.lines();
    ASSERT_GE(out.size(), r.last_lines.size());
    // Only the end of the output is compared. The assertion before it keeps the iterator from
    // going past the beginning when less was written.
    EXPECT_EQ(std::vector<std::string>(out.end() - static_cast<long>(r.last_lines.size()), out.end()), r.last_lines);
    reset_state();
  }
}

// With argument 1 the run reads job.new, and no job.pcr exists that could be taken instead. The
// final stage opens a profile file for pattern 2, whose name shows whether the pattern count from
// the reader was already in force.
TEST_F(RunControl, ModeOneReadsTheNewFileAndSeveralPatternsNameFilesByPattern) {
  scratch_dir dir("mode1");
  write_file("job.new", "t\n");
  io::FILENAM = "job";
  job_patterns = 2;
  console_capture console;
  rs::exput = [] {
    stages.push_back("exput");
    io::openfile(11, 2, 1);
  };
  EXPECT_EQ(engine::tessival(1), 0);
  EXPECT_TRUE(io::per_pattern_naming());
  EXPECT_TRUE(fs::exists("job_2.prf"));
  // With one pattern the names carry no suffix.
  reset_state();
  io::FILENAM = "job";
  job_patterns = 1;
  EXPECT_EQ(engine::tessival(1), 0);
  EXPECT_FALSE(io::per_pattern_naming());
  EXPECT_TRUE(fs::exists("job.prf"));
}

TEST_F(RunControl, SequentialModeRunsTheSeriesOfDataFiles) {
  struct row {
    // The words after cyc are the starting control file, the stem of the data files with or
    // without an extension, and the first and last numbers. A first number above the last runs the
    // series downwards.
    std::vector<std::string> args;
    std::vector<std::string> present;  // data files of the series
    std::vector<std::string> runs;     // data files run, in order
    std::string ext;
  };
  const row rows[] = {
      {{"cyc", "run1", "ab.dat", "5", "7"}, {"ab5.dat", "ab7.dat"}, {"ab5", "ab7"}, ".dat"},
      {{"cyc", "run1", "ab", "5", "7"}, {"ab005.dat", "ab006.dat", "ab007.dat"}, {"ab005", "ab006", "ab007"}, ".dat"},
      {{"CYC", "run1", "yy.uxd", "10", "8"}, {"yy10.uxd", "yy9.uxd", "yy8.uxd"}, {"yy10", "yy9", "yy8"}, ".uxd"},
      {{"Cyc", "run1", "yy", "99", "101"}, {"yy00099.dat", "yy00101.dat"}, {"yy00099", "yy00101"}, ".dat"},
      // A folder with a full stop in its name keeps its part of the code.
      {{"cyc", "run1", "d.v/ab", "5", "6"}, {"d.v/ab5.dat", "d.v/ab6.dat"}, {"d.v/ab5", "d.v/ab6"}, ".dat"},
      {{"cyc", "run1", "d.v/ab.uxd", "5", "5"}, {"d.v/ab5.uxd"}, {"d.v/ab5"}, ".uxd"},
      // The range is cut to the members that exist; with none the mode
      // ends abnormally.
      {{"cyc", "run1", "ab", "5", "7"}, {"ab6.dat"}, {"ab6"}, ".dat"},
      {{"cyc", "run1", "ab", "1", "2000000000"}, {"ab6.dat", "ab0007.dat"}, {"ab6"}, ".dat"},
      {{"cyc", "run1", "ab", "5", "7"}, {"zz6.dat", "ab8.dat"}, {}, ".dat"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[2] + " " + r.args[3]);
    scratch_dir dir("cyc");
    write_file("run1.pcr", "t\n");
    fs::create_directory("d.v");
    for (const auto& f : r.present) write_file(f, "data\n");
    jobs.clear();
    t2k::program_arguments = r.args;
    console_capture console("", true);
    if (r.runs.empty()) {
      // No member found: the mode ends abnormally, with a stop.
      EXPECT_THROW(t2k::tessicon(), crystlib::program_stop);
    } else {
      ASSERT_NO_THROW(t2k::tessicon());
    }
    std::string out = console.text();
    std::vector<std::string> run;
    for (const auto& j : jobs) {
      run.push_back(j.data);
      EXPECT_EQ(j.code, "run1");
      EXPECT_EQ(j.ext, r.ext);
    }
    EXPECT_EQ(run, r.runs) << out;
    // Only data files that were run are counted; a number skipped for want of a file adds nothing.
    EXPECT_EQ(tp::processed, static_cast<int>(r.runs.size()));
    EXPECT_EQ(io::L_CYCLIC, 1);
    if (r.runs.empty()) {
      EXPECT_NE(out.find(" => Abnormal end... Illegal format of names of data files! "), std::string::npos);
    } else {
      EXPECT_NE(out.find("## Tessival processing : " + r.runs[0]), std::string::npos) << out;
      EXPECT_NE(out.find(" => Normal end...Details in run1.log file"), std::string::npos);
    }
    crystlib::units::close_all();
    const std::string log = read_file("run1.log");
    // Two characters are enough for the rows whose stem is ab or yy, given with or without an
    // extension. For the folder rows this compares just "d.".
    EXPECT_NE(log.find(" => Analysis of data files of code: " + r.args[2].substr(0, 2)), std::string::npos);
    // Each run writes a listing and a summary under the starting code. Neither may be left under
    // that code when the series has ended.
    EXPECT_FALSE(fs::exists("run1.out"));
    EXPECT_FALSE(fs::exists("run1.sum"));
    // True for the first row alone, the one with a gap: ab5 and ab7 exist and ab6 does not.
    if (r.present.size() == 2 && r.runs.size() == 2 && r.args[2] == "ab.dat") {
      EXPECT_NE(log.find(" => Data file ab6.dat not found: skipped"), std::string::npos);
    }
    reset_state();
  }
}

TEST_F(RunControl, SequentialModeKeepsTheChosenResultFiles) {
  // The answers as one group or as four one-character words (the plotter's
  // form), with or without the starting count after them.
  struct row {
    std::vector<std::string> answers;
    int processed;
  };
  for (const row& r : std::vector<row>{{{"yynn", "10"}, 12}, {{"y", "y", "n", "n", "10"}, 12}, {{"y", "y", "n", "n"}, 2}}) {
    scratch_dir dir("keep");
    write_file("run1.pcr", "t\n");
    write_file("ab1.dat", "d\n");
    write_file("ab2.dat", "d\n");
    t2k::program_arguments = {"cyc", "run1", "ab", "1", "2"};
    t2k::program_arguments.insert(t2k::program_arguments.end(), r.answers.begin(), r.answers.end());
    console_capture console("", true);
    t2k::tessicon();
    // The count starts from the number given, so 10 and two runs make 12. Without it the count
    // starts at 0 and ends at 2.
    EXPECT_EQ(tp::processed, r.processed) << r.answers[0];  // the starting value given, plus two runs
    for (const char* f : {"ab1.prf", "ab1_1.hkl", "ab1_2.hkl", "ab2.prf", "ab2_1.hkl", "ab2_2.hkl"})
      EXPECT_TRUE(fs::exists(f)) << f;
    for (const char* f : {"ab1_1.dis", "ab1_1.mic", "ab2_1.dis"}) EXPECT_FALSE(fs::exists(f)) << f;
    // The file of phase 1 must come from the phase 1 output. A mix-up with phase 2 would leave
    // "2.hkl" here.
    EXPECT_EQ(read_file("ab2_1.hkl"), "1.hkl");
    crystlib::units::close_all();
    reset_state();
  }
}

TEST_F(RunControl, SequentialModeReadsFourOneCharacterAnswers) {
  // "n y n n": no profile file, reflections kept, no microstructure, no distances.
  scratch_dir dir("keep4");
  write_file("run1.pcr", "t\n");
  write_file("ab1.dat", "d\n");
  t2k::program_arguments = {"cyc", "run1", "ab", "1", "1", "n", "y", "n", "n"};
  console_capture console("", true);
  t2k::tessicon();
  EXPECT_TRUE(fs::exists("ab1_1.hkl"));
  for (const char* f : {"ab1.prf", "ab1_1.dis", "ab1_1.mic"}) EXPECT_FALSE(fs::exists(f)) << f;
}

TEST_F(RunControl, SequentialModeAsksForTheSeries) {
  scratch_dir dir("cycask");
  write_file("run1.pcr", "t\n");
  write_file("ab08.uxd", "d\n");
  write_file("ab09.uxd", "d\n");
  write_file("ab10.uxd", "d\n");
  t2k::program_arguments = {"cyc"};
  // Code, data name, first and last numbers, then the four switches.
  console_capture console("run1\nab.uxd\n8\n10\ny\nn\n\n\n\n", true);
  t2k::tessicon();
  const std::string out = console.text();
  std::vector<std::string> run;
  for (const auto& j : jobs) run.push_back(j.data + j.ext);
  EXPECT_EQ(run, (std::vector<std::string>{"ab08.uxd", "ab09.uxd", "ab10.uxd"})) << out;
  EXPECT_NE(out.find("  ==> Code of the starting *.pcr file (xx for xx.pcr): "), std::string::npos);
  // The starting code is offered as the default for the data name; the answer ab.uxd overrides it.
  EXPECT_NE(out.find("                               (<cr> =run1             ): "), std::string::npos);
  EXPECT_NE(out.find("  ==> Do you want to save DIS files of each phase (<cr>=n)?: "), std::string::npos);
  EXPECT_NE(out.find(" => Number of processed files:     3"), std::string::npos);
  EXPECT_TRUE(fs::exists("ab10.prf"));
  EXPECT_FALSE(fs::exists("ab10_1.hkl"));
}

TEST_F(RunControl, SequentialModeCommandLineErrors) {
  // Too few words, a first number that is no number, and a stem of 17 characters. The first list
  // spells out its type because the element type of the whole braced list is deduced from it.
  for (std::vector<std::string> args : {std::vector<std::string>{"cyc", "run1"}, {"cyc", "run1", "ab", "x", "2"},
                                        {"cyc", "run1", "a_stem_of_17_char", "1", "2"}}) {
    SCOPED_TRACE(args.back());
    scratch_dir dir("cycerr");
    // No control file is written in this test, so the words must be checked before a file is
    // opened; otherwise the message would be a different one.
    t2k::program_arguments = args;
    console_capture console("", true);
    try {
      t2k::tessicon();
      ADD_FAILURE() << "no stop";
    } catch (const crystlib::program_stop& stop) {
      EXPECT_STREQ(stop.what(), "  ==> Error in command line! ");
    }
    EXPECT_TRUE(jobs.empty());
    reset_state();
  }
}

TEST_F(RunControl, SequentialModeRefusesADataExtensionItWouldCut) {
  scratch_dir dir("cycext");
  write_file("run1.pcr", "t\n");
  // The data file exists under its full name, so the stop comes from the extension's 7 characters
  // and not from a missing file.
  write_file("ab1.xrdmlx", "1 2\n");
  t2k::program_arguments = {"cyc", "run1", "ab.xrdmlx", "1", "2"};
  console_capture console("", true);
  try {
    t2k::tessicon();
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& stop) {
    EXPECT_EQ(std::string(stop.what()).rfind(" => The extension of the data file ab.xrdmlx is longer than 6", 0), 0u)
        << stop.what();
  }
  EXPECT_TRUE(jobs.empty());
}

TEST(SequentialNames, FormaAndPaddedNumbers) {
  struct row {
    int n;
    const char* fmt;
    int ndig;
  };
  for (row r : {row{7, "(a,i1)", 1}, {10, "(a,i2)", 2}, {100000, "(a,i6)", 6}, {99999999, "(a,i8)", 8},
                {0, "unchanged", -1}, {-5, "unchanged", -1}, {100000000, "unchanged", -1}}) {
    // Filled with a marker because forma leaves both results untouched for a number outside 1 to
    // 99999999. A default written by mistake would be noticed.
    std::string fmt = "unchanged";
    int ndig = -1;
    engine::forma(r.n, fmt, &ndig);
    EXPECT_EQ(fmt, r.fmt) << r.n;
    EXPECT_EQ(ndig, r.ndig) << r.n;
  }
  // The last argument is a least width: 5 in width 3 becomes 005, width 0 adds no zeros, and 1234
  // is not cut to three digits.
  EXPECT_EQ(engine::series_name("yy", 5, 3), "yy005");
  EXPECT_EQ(engine::series_name("yy", 5, 0), "yy5");
  EXPECT_EQ(engine::series_name("yy", 1234, 3), "yy1234");
}

TEST(ConsoleStubs, PlotPatternsAndStopRequest) {
  scratch_dir dir("stubs");
  console_capture console;
  EXPECT_EQ(engine::plot_patterns(7), 0);
  EXPECT_EQ(engine::tessival_stop(), 0);
  // The single line comes from plot_patterns, which sets the cycle number in a field of 4. As
  // nothing else is on the console, tessival_stop wrote nothing.
  EXPECT_EQ(console.lines(), std::vector<std::string>{" => Sorry! Plot_Pattern not available, cycle:   7"});
}

}  // namespace
