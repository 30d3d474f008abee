// Engine runs from the newer plotter: the argument vector and folder of a
// single run, the data item, the profile file it loads (and the ones it
// refuses), failures of the engine, and the sequential run's dialog.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "platform/os/os.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace td = tarquilgl::tqn_dialogs;
namespace ff = crystlib::fortran_format;

// A column-layout profile file of two points.
void write_prf(const fs::path& file) {
  // The tab is passed as a text item between the numbers, since the point rows are written by one
  // format that alternates an a edit with f8.2.
  const std::string t = "\t";
  std::ofstream o(file);
  o << "Title " << file.filename().string() << "\n"
    << ff::write("(i3,i7,5f12.5,i5)", {1, 2, 1.54f, 1.54f, 0.0f, 0.0f, 0.0f, 0}) << "\n"
    << ff::write("(17i5)", {0, 0, 0}) << "\n"
    << " 2Theta" << t << "Yobs" << t << "Ycal" << t << "Yobs-Ycal" << t << "Backg" << t << "Posr" << t << "(hkl)"
    << t << "K\n";
  for (int i = 0; i < 2; ++i) o << ff::write("(f12.4,4(a,f8.2))", {10.0f + i, t, 100.0f, t, 90.0f, t, 0.0f, t, 0.0f}) << "\n";
}

// Has the signature of the launcher, so it can take the fake's place. The first word is the
// program and the rest are its arguments; -1 stands for a process that did not start, which keeps
// that case apart from an engine that ran and returned a status such as 3.
int real_start(const std::vector<std::string>& argv, const std::string& dir) {
  const auto r = platform::os::spawn(argv[0], {argv.begin() + 1, argv.end()}, dir, true);
  return r.started ? r.exit_status : -1;
}

// Each test runs against global plotter state and a scratch folder. The launcher is replaced by a
// fake that records what the run passes to it, so a test sets writes first, queues the dialog
// answers, issues the command and then looks at argv_seen, dir_seen and the profile store.
class EngineRun : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_engine_run");
  fs::path here;
  // Still empty after a command means that the launcher was never called, because a launched run
  // has at least the program name here.
  std::vector<std::string> argv_seen;
  std::string dir_seen;
  std::string writes;  // the profile file the fake engine writes, "" none
  void SetUp() override {
    PlotterGl::SetUp();
    fs::create_directories(dir);
    here = fs::current_path();
    wi::set_resources(td::tools_dialogs());
    pg::engine_program = "tessicon";
    // With no suite folder the expected first word is the bare program name, as the tests compare
    // it.
    pg::preferences.suite_dir.clear();
    pg::pcr_file.clear();
    pg::data_file.clear();
    // The engine as the run sees it: records its words and writes a profile file.
    td::engine_launcher = fake();
  }
  // The returned function captures this, so it must not outlive the fixture; TearDown takes it out
  // of the global launcher before anything else.
  td::engine_launcher_fn fake() {
    return [this](const std::vector<std::string>& argv, const std::string& d) {
      argv_seen = argv;
      dir_seen = d;
      // The name is joined to the folder the run passed in, not to the scratch folder, so a run
      // started in the wrong place also leaves its file in the wrong place. With writes empty the
      // fake still returns 0: an engine that reports success and produces nothing.
      if (!writes.empty()) write_prf(fs::path(d) / writes);
      return 0;
    };
  }
  void TearDown() override {
    td::engine_launcher = nullptr;
    // The working directory goes back before the scratch tree is deleted, so the process is not
    // left standing in a removed folder.
    fs::current_path(here);
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  // Creates missing parent folders and replaces a file already there. The temporary stream closes
  // at the end of its statement, so the text is on disk when the path is returned.
  fs::path make(const std::string& rel, const std::string& text = "title\n") {
    const fs::path p = dir / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }
};

TEST_F(EngineRun, ArgumentVectorsFoldersAndTheProfileLoaded) {
  struct row {
    const char* what;
    std::string pcr;                  // relative to the scratch folder
    std::string first_lines;          // of the control file
    std::vector<std::string> others;  // further files there
    std::string written;              // the profile file the engine writes
    // Two words are the stems of the control file and of the data file, both without folder or
    // extension; the multi-pattern row passes the control file alone.
    std::vector<std::string> words;   // after the program
    std::string data_file_end;        // what last_data_file ends with
  };
  // For example "w x/job.pcr" must give the words job and job with the folder "w x" as the run's
  // directory: the blank stays in the folder and never splits a word.
  const std::vector<row> rows = {
      {"blank in the name", "my run.pcr", "t\n", {"my run.dat"}, "my run.prf", {"my run", "my run"}, "my run.dat"},
      {"blank in the folder", "w x/job.pcr", "t\n", {"w x/job.dat"}, "job.prf", {"job", "job"}, "job.dat"},
      {"multi-pattern control file", "job.pcr", "t\n! NPATT 2\n", {"job.dat"}, "job_1.prf", {"job"}, ""},
      {".dat beside .int", "job.pcr", "t\n", {"job.dat", "job.int"}, "job.prf", {"job", "job"}, "job.dat"},
      {"only .int", "job.pcr", "t\n", {"job.int"}, "job.prf", {"job", "job"}, "job.int"},
      {"quote, & and ; reach it unchanged", "a\"b&c;d.pcr", "t\n", {"a\"b&c;d.dat"}, "a\"b&c;d.prf",
       {"a\"b&c;d", "a\"b&c;d"}, "a\"b&c;d.dat"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Files of the row before must go: a job.dat left over from ".dat beside .int" would be taken
    // in the "only .int" row, which expects job.int.
    fs::remove_all(dir);
    const fs::path pcr = make(r.pcr, r.first_lines);
    for (const std::string& o : r.others) make(o);
    writes = r.written;
    argv_seen.clear();
    pg::data_file.clear();
    tarquilgl::tqn_initialize::set_mode_none();
    // One answer is enough for a successful run, since the data file is found beside the control
    // file; a leftover or missing answer would show an unexpected dialog.
    sc::add_answers({"file " + pcr.string()});
    EXPECT_TRUE(td::tools_command(40135));
    std::vector<std::string> expected = {"tessicon"};
    expected.insert(expected.end(), r.words.begin(), r.words.end());
    EXPECT_EQ(argv_seen, expected);
    EXPECT_EQ(dir_seen, pcr.parent_path().string());
    // The store is not emptied between rows, so a count of 1 after each of them shows that a run
    // replaces the profiles and does not append.
    ASSERT_EQ(pg::NumProfiles, 1);
    EXPECT_EQ(pg::ProfileAdd(1).filename, r.written);
    EXPECT_EQ(pg::prf_loaded, 1);
    EXPECT_EQ(pg::plot_mode, "single");
    EXPECT_EQ(pg::pcr_file, (pcr.parent_path() / pcr.stem()).string() + ".pcr");
    if (!r.data_file_end.empty()) { EXPECT_EQ(fs::path(pg::data_file).filename().string(), r.data_file_end); }
    EXPECT_EQ(sc::answers_left(), 0u);
  }
}

TEST_F(EngineRun, DataFileChosenWhenNoneBesideTheControlFile) {
  const fs::path pcr = make("job.pcr"), data = make("other/obs.dat");
  writes = "job.prf";
  sc::add_answers({"file " + pcr.string(), "file " + data.string()});
  td::tools_command(40135);
  // The engine runs beside the control file and gets the data file with its folder.
  EXPECT_EQ(argv_seen, (std::vector<std::string>{"tessicon", "job", (dir / "other" / "obs").string()}));
  EXPECT_EQ(dir_seen, dir.string());
  EXPECT_EQ(pg::data_file, data.string());
  EXPECT_EQ(pg::NumProfiles, 1);
  // Cancelling the data-file selector runs nothing.
  argv_seen.clear();
  // The three answers go to the control file selector, the data file selector and the message box
  // that follows.
  sc::add_answers({"file " + pcr.string(), "cancel", "ok"});
  td::tools_command(40135);
  EXPECT_TRUE(argv_seen.empty());
  // The profile of the first run is gone as well: once a control file has been chosen, giving up
  // does not bring the old store back. A cancel in the first selector does keep it, as
  // CancelKeepsTheStore checks.
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(log_with("Error loading PRF file ...").size(), 1u);
}

TEST_F(EngineRun, FailuresLoadNothing) {
  const fs::path pcr = make("job.pcr");
  make("job.dat");
  // A real script is needed here because the status has to come from a process; it gets the
  // execute bit below, without which it would fail as a program that cannot be started.
  const fs::path exit3 = make("exit3.sh", "#!/bin/sh\nexit 3\n");
  ::chmod(exit3.c_str(), 0755);
  struct row {
    const char* what;
    std::string engine;
    bool real;
    std::string message;
  };
  const std::vector<row> rows = {
      {"missing engine", (dir / "no_such_engine").string(), true,
       "The program " + (dir / "no_such_engine").string() + " could not be started"},
      {"engine exits 3", exit3.string(), true, "The program " + exit3.string() + " ended with the status 3"},
      {"stale profile file", "tessicon", false, "The profile file of job was not written by this run"},
      {"no profile file", "tessicon", false, "PRF File not found"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A profile file of an earlier run lies there (except in the last case).
    if (std::string(r.what) != "no profile file") write_prf(dir / "job.prf");
    else fs::remove(dir / "job.prf");
    pg::engine_program = r.engine;
    td::engine_launcher = r.real ? td::engine_launcher_fn(real_start) : fake();
    writes.clear();
    sc::clear_log();
    // Two boxes follow the selector: the specific reason first, then the general loading error.
    // Both are looked for in the log.
    sc::add_answers({"file " + pcr.string(), "ok", "ok"});
    td::tools_command(40135);
    EXPECT_EQ(pg::NumProfiles, 0);
    EXPECT_EQ(pg::prf_loaded, 0);
    EXPECT_EQ(log_with(r.message).size(), 1u);
    EXPECT_EQ(log_with("Error loading PRF file ...").size(), 1u);
    EXPECT_EQ(sc::answers_left(), 0u);
  }
}

TEST_F(EngineRun, CancelKeepsTheStore) {
  add_profile(5, 10.0f, 1.0f, [](int i) { return i; });
  add_profile(5, 10.0f, 1.0f, [](int i) { return 2 * i; });
  sc::add_answers({"cancel"});
  td::tools_command(40135);
  EXPECT_EQ(pg::NumProfiles, 2);
  EXPECT_TRUE(argv_seen.empty());
  EXPECT_TRUE(log_with("Error").empty());
}

TEST_F(EngineRun, RealRunOnTheBundledExampleLoadsItsProfileFile) {
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  // The inputs are copied into a folder with a blank in its name, which takes the blank through a
  // real process start and keeps the engine's output out of the examples.
  fs::create_directories(dir / "run here");
  fs::copy_file(ex / "sic_zn.pcr", dir / "run here" / "sic_zn.pcr");
  fs::copy_file(ex / "sic_zn.dat", dir / "run here" / "sic_zn.dat");
  pg::engine_program = TESSICON_PATH;
  td::engine_launcher = real_start;
  sc::add_answers({"file " + (dir / "run here" / "sic_zn.pcr").string()});
  td::tools_command(40135);
  ASSERT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::ProfileAdd(1).filename, "sic_zn.prf");
  EXPECT_EQ(pg::prf_loaded, 1);
  EXPECT_GT(pg::ProfileBas(1).npts, 100);
  EXPECT_GT(pg::ProfileAdd(1).nrefl, 0);
  EXPECT_TRUE(log_with("Error").empty());
}

TEST_F(EngineRun, SequentialRunArgumentsAndRefusals) {
  std::string text, message;
  std::vector<std::string> words;
  int ierr = -1;
  sc::add_answers({"answer 151 1326 my run", "answer 151 1407 code", "answer 151 1401 1", "answer 151 1402 12",
                   "answer 151 1403 1", "ok"});
  td::run_zvcyc(text, words, ierr, message);
  EXPECT_EQ(ierr, 0);
  // Both numbers stand right-aligned in six columns after a separating blank, which is where the
  // limit of six digits comes from. The text alone cannot show where "my run" ends; the word list
  // below keeps it as one argument.
  EXPECT_EQ(text, "cyc my run code      1     12 Y N N N");
  EXPECT_EQ(words, (std::vector<std::string>{"cyc", "my run", "code", "1", "12", "Y", "N", "N", "N"}));
  // The handler starts the engine with those words in the control file's folder.
  sc::add_answers({"answer 151 1326 " + (dir / "a b" / "job").string(), "answer 151 1407 dat", "answer 151 1401 3",
                   "answer 151 1402 4", "answer 151 1406 1", "ok"});
  td::tools_command(40161);
  EXPECT_EQ(argv_seen, (std::vector<std::string>{"tessicon", "cyc", "job", "dat", "3", "4", "N", "N", "N", "Y"}));
  EXPECT_EQ(dir_seen, (dir / "a b").string());
  EXPECT_EQ(pg::NumProfiles, 0);
  // Refusals keep the dialog open: each is shown, then the user cancels.
  struct row {
    std::vector<std::string> answers;
    const char* message;
  };
  const std::vector<row> rows = {
      {{"answer 151 1407 code"}, "Enter the name of the PCR file"},
      {{"answer 151 1326 run"}, "Enter the data file code"},
      {{"answer 151 1326 run", "answer 151 1407 c", "answer 151 1401 5", "answer 151 1402 2"},
       "The first number is above the last one"},
      {{"answer 151 1326 run", "answer 151 1407 c", "answer 151 1402 1234567"},
       "The numbers of the data files have at most six digits"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    sc::clear_log();
    argv_seen.clear();
    sc::add_answers(r.answers);
    // The first ok presses the dialog's button, the second closes the refusal's message, and
    // cancel then leaves the dialog that is still open.
    sc::add_answers({"ok", "ok", "cancel"});
    td::tools_command(40161);
    EXPECT_EQ(log_with(r.message).size(), 1u);
    EXPECT_TRUE(argv_seen.empty());
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  sc::add_answers({"cancel"});
  td::run_zvcyc(text, words, ierr, message);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(message, "Cancelled");
}

TEST_F(EngineRun, SelectorFillsTheControlFileName) {
  const fs::path pcr = make("sub.dir/job.pcr");
  std::string text, message;
  std::vector<std::string> words;
  int ierr = -1;
  sc::add_answers({"button 1400", "file " + pcr.string(), "answer 151 1407 c", "ok"});
  td::run_zvcyc(text, words, ierr, message);
  // The dot in "sub.dir" must survive when the extension is cut off. The folder is still part of
  // the name at this stage; the menu handler is what separates it.
  EXPECT_EQ(words[1], (dir / "sub.dir" / "job").string());
}

}  // namespace
}  // namespace plotter_gl_test
