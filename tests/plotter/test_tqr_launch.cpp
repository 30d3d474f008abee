// The plotter's program starts through the script backend and real
// processes: the start rule and the file arguments of console programs, the
// engine run and its replot, the user programs, the indexing programs and
// file editing, the system-applications dialog, the viewers and the browser.
// The started programs are a small recorder (its argument vector, working
// directory and standard input) under the names the plotter knows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_services.h"
#include "tqr_launch_fixture.h"

namespace ln = tarquil::launch;
namespace sv = tarquil::services;
namespace fs = std::filesystem;
using launch_test::Launch;
using launch_test::run;

namespace {

// ---------------------------------------------------------------- the start rule

TEST_F(Launch, ConsoleProgramsAskTheirFilesAndRunInTheWorkingFolder) {
  fs::create_directories(dir / "data one");
  write_lines(dir / "data one" / "a.dat", {"1"});
  write_lines(dir / "data one" / "b.cal", {"1"});
  const int entry = ln::user_entry(3);
  struct row {
    const char* what;
    std::string program, label, kind;
    int count;
    std::vector<std::string> script;
    bool starts;
    std::vector<std::string> args;
    std::vector<std::string> titles;  // the file dialogs' titles and filters, in order
  } rows[] = {
      {"no count", "prog", "PROG", "DOS version", 0, {}, true, {}, {}},
      {"two files",
       "prog",
       "PROG",
       "DOS version (2)",
       2,
       {"file " + (dir / "data one" / "a.dat").string(), "file " + (dir / "data one" / "b.cal").string()},
       true,
       {"a.dat", "b.cal"},
       {"Select argument 1 for \\\"", "Select argument 2 for \\\"", "\"All files\" \"*\""}},
      {"cancel on the second", "prog", "PROG", "DOS version (2)", 2,
       {"file " + (dir / "data one" / "a.dat").string(), "cancel"}, false, {}, {}},
      {"INEL data program: two files", "inel_prog", "DATA", "DOS version", 0,
       {"file " + (dir / "data one" / "a.dat").string(), "file " + (dir / "data one" / "b.cal").string()}, true,
       {"a.dat", "b.cal"}, {"\"Raw INEL data file\" \"*.dat\"", "\"INEL calibration file\" \"*.cal\""}},
      {"INEL label: the codes", "prog", "INEL SUM", "DOS version (1)", 1,
       {"file " + (dir / "data one" / "a.dat").string()}, true, {"a"}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(record);
    platform::script::clear_log();
    tp::data_directory = dir.string();
    tp::version(entry) = r.kind;
    tp::nb_dos_arg(entry) = r.count;
    tp::user_progr_name(3) = r.label;
    sv::argument_area area;
    answers(r.script);
    const bool started =
        ln::start_entry(entry, ln::command{recorder(r.program).string(), {}, {}}, area, true);
    EXPECT_EQ(started, r.starts);
    EXPECT_EQ(platform::script::answers_left(), 0u);
    const std::vector<run> seen = runs();
    ASSERT_EQ(seen.size(), r.starts ? 1u : 0u);
    for (const std::string& t : r.titles) EXPECT_TRUE(log_has(t)) << t;
    if (!r.starts) continue;
    EXPECT_EQ(seen[0].args, r.args);
    EXPECT_TRUE(seen[0].empty_input);
    EXPECT_EQ(seen[0].cwd, (r.args.empty() ? dir : dir / "data one").string());
    EXPECT_FALSE(fs::exists(dir / "tqr_temp.bat"));
  }
}

TEST_F(Launch, HostileNamesReachTheProgramAsOneArgument) {
  const std::string hostile = "a b \"c\" 'd';touch pwned$(touch pwned2) `touch pwned3`.dat";
  ln::command c{recorder("show").string(), {hostile, "  two  blanks ", ""}, dir.string()};
  EXPECT_TRUE(ln::start(c, true));
  const std::vector<run> seen = runs();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{hostile, "  two  blanks ", ""}));
  EXPECT_EQ(seen[0].cwd, dir.string());
  for (const char* f : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  // Waited for: a non-zero status is reported naming the program and it.
  ::setenv("RECORD_STATUS", "3", 1);
  answers({"ok"});
  EXPECT_FALSE(ln::start(c, true));
  EXPECT_EQ(ln::last_status, 3);
  EXPECT_TRUE(log_has("The program " + c.program + " ended with the status 3"));
  // Not waited for: the status is not known and nothing is said.
  EXPECT_TRUE(ln::start(c, false));
  EXPECT_EQ(runs(3).size(), 3u);
  // A program that cannot start.
  answers({"ok"});
  EXPECT_FALSE(ln::start(ln::command{(dir / "no such program").string(), {}, {}}, true));
  EXPECT_TRUE(log_has("The program could not be started: " + (dir / "no such program").string()));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(Launch, QuotesOfAPathAndAnyProgramPicked) {
  const std::pair<const char*, const char*> rows[] = {
      {"\"/a b/c\"  ", "/a b/c"}, {"'/a b/c'", "/a b/c"}, {"\"/a b/c", "\"/a b/c"}, {"/a b/c'  ", "/a b/c'"},
      {"  ", ""}};
  for (const auto& [in, out] : rows) EXPECT_EQ(ln::unquoted(in), out) << in;
  // Menu 915: the program runs in its folder.
  const fs::path p = recorder("any tool", dir / "tools dir");
  answers({"file " + p.string()});
  ln::select_exe_file_to_run();
  const std::vector<run> seen = runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cwd, (dir / "tools dir").string());
  EXPECT_TRUE(seen[0].args.empty());
  answers({"cancel"});
  ln::select_exe_file_to_run();
  EXPECT_EQ(runs().size(), 1u);
}

// ---------------------------------------------------------------- the engine run

class EngineRun : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    fs::create_directories(dir / "engine");
    // The plotter's reset reads the variable again.
    ::setenv("TESSIVAL", (dir / "engine").c_str(), 1);
    tp::tessival_getenv = true;
    tp::tessival_path_name = (dir / "engine").string();
    tp::tessival_dir = (dir / "engine" / "tessival.dir").string();
    write_lines(tp::tessival_dir, {"/old/folder/", "old"});
    fs::create_directories(dir / "run here");
  }
  fs::path run_dir() const { return dir / "run here"; }
  void control(const std::string& name, const std::vector<std::string>& body) const {
    std::vector<std::string> l{"COMM a test"};
    l.insert(l.end(), body.begin(), body.end());
    write_lines(run_dir() / name, l);
  }
};

TEST_F(EngineRun, TheDataFileDecidesTheEngineArguments) {
  struct row {
    const char* what;
    std::vector<std::string> body;
    std::vector<std::string> data_files;
    std::vector<std::string> script;  // after the control file's choice
    bool starts;
    std::vector<std::string> args;
  } rows[] = {
      {"dat", {"! job", "   0   7"}, {"abc.dat"}, {}, true, {"abc", "abc"}},
      {"xrdml in upper case", {"   0"}, {"abc.XRDML"}, {}, true, {"abc", "abc"}},
      {"only abc1.int", {"   0"}, {"abc1.int"}, {}, true, {"abc"}},
      {"dat before int", {"   1"}, {"abc.int", "abc.dat", "abc1.int"}, {}, true, {"abc", "abc"}},
      {"calculation job 2", {"   2"}, {}, {}, true, {"abc"}},
      {"calculation job -3", {"W_PAT 1", "  -3"}, {}, {}, true, {"abc"}},
      {"NPATT", {"NPATT 2 1 1", "   0"}, {}, {}, true, {"abc"}},
      {"NPATT without job line", {"NPATT 2", "! only comments"}, {}, {}, false, {}},
      {"job line without a number", {"  x"}, {"abc.dat"}, {"ok"}, false, {}},
      {"no data file, cancelled", {"   0"}, {}, {"cancel"}, false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(run_dir());
    fs::create_directories(run_dir());
    fs::remove(record);
    tp::multi_pattern = false;
    tp::ZV_NPATT = 0;
    write_lines(tp::tessival_dir, {"/old/folder/", "old"});
    control("abc.pcr", r.body);
    for (const std::string& f : r.data_files) write_lines(run_dir() / f, {"1"});
    answers({"file " + (run_dir() / "abc.pcr").string()});
    answers(r.script);
    ln::run_tessival();
    EXPECT_EQ(platform::script::answers_left(), 0u);
    const std::vector<run> seen = runs();
    ASSERT_EQ(seen.size(), r.starts ? 1u : 0u);
    if (r.starts) {
      EXPECT_EQ(seen[0].args, r.args);
      EXPECT_EQ(seen[0].cwd, run_dir().string());
      EXPECT_TRUE(seen[0].empty_input);
      EXPECT_EQ(read_lines(tp::tessival_dir), (std::vector<std::string>{run_dir().string() + "/", "abc"}));
    } else {
      EXPECT_EQ(read_lines(tp::tessival_dir), (std::vector<std::string>{"/old/folder/", "old"}));
    }
  }
}

TEST_F(EngineRun, ANewFileBecomesTheControlFileAndAStaleProfileIsNotShown) {
  control("Abc.NEW", {"   0"});
  write_lines(run_dir() / "Abc.dat", {"1"});
  // An old profile file that the fake engine leaves as it was.
  write_lines(run_dir() / "Abc.prf", {"old"});
  fs::last_write_time(run_dir() / "Abc.prf", fs::file_time_type::clock::now() - std::chrono::hours(1));
  tp::edit_new = true;
  answers({"file " + (run_dir() / "Abc.NEW").string(), "ok", "ok"});
  ln::run_tessival();
  tp::edit_new = false;
  EXPECT_TRUE(log_has("Tessival input file .NEW is copied to .PCR file before launching Tessival"));
  EXPECT_EQ(read_lines(run_dir() / "Abc.pcr"), read_lines(run_dir() / "Abc.NEW"));
  // The engine, then the new-parameter file offered to the editor.
  const std::vector<run> seen = runs(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{"Abc", "Abc"}));
  EXPECT_EQ(seen[1].name, "editor");
  EXPECT_EQ(seen[1].args, (std::vector<std::string>{(run_dir() / "Abc.new").string()}));
  EXPECT_TRUE(log_has("was not written by this run"));
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_EQ(platform::script::answers_left(), 0u);
  // Another extension: the control file of the same name is run.
  write_lines(run_dir() / "Abc.txt", {"x"});
  answers({"file " + (run_dir() / "Abc.txt").string(), "ok", "ok"});
  ln::run_tessival();
  EXPECT_TRUE(log_has("Incorrect Tessival input file: the corresponding Abc.PCR file will be used"));
  EXPECT_EQ(runs().size(), 3u);
  // A failed engine: reported with its status, nothing replotted.
  ::setenv("RECORD_STATUS", "1", 1);
  answers({"file " + (run_dir() / "Abc.pcr").string(), "ok"});
  ln::run_tessival();
  EXPECT_TRUE(log_has("ended with the status 1"));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(EngineRun, TheEngineRunsOnTheExampleAndItsProfileIsPlotted) {
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(ex / "sic_zn.pcr", run_dir() / "sic_zn.pcr");
  fs::copy_file(ex / "sic_zn.dat", run_dir() / "sic_zn.dat");
  tp::Tessival = TESSICON_PATH;
  answers({"file " + (run_dir() / "sic_zn.pcr").string()});
  ln::run_tessival();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("args [\"sic_zn\",\"sic_zn\"] dir \"" + run_dir().string() + "/\" wait 1 input empty -> started exit 0"));
  EXPECT_EQ(read_lines(tp::tessival_dir), (std::vector<std::string>{run_dir().string() + "/", "sic_zn"}));
  EXPECT_EQ(crystlib::rtrim(tp::file_name), (run_dir() / "sic_zn.prf").string());
  EXPECT_GE(tp::Npat, 1);
  EXPECT_GT(tp::nombre_de_points(1), 100);
  EXPECT_TRUE(tarquil::tqr_file::rietveld_mode);
  // Drawn as a profile file (observed, calculated, difference, ticks), as
  // when it is opened from the menu, not as four patterns.
  EXPECT_TRUE(tp::prf_plot);
  // The reset before the plot read the settings again: the engine entry is
  // the suite's own.
  tp::Tessival = TESSICON_PATH;
  // A broken control file: the engine's failure is reported and the old
  // profile file is not plotted again.
  tp::Npat = 0;
  write_lines(run_dir() / "sic_zn.pcr", {"COMM broken", "   0   7   2", "garbage"});
  answers({"file " + (run_dir() / "sic_zn.pcr").string(), "ok"});
  ln::run_tessival();
  EXPECT_TRUE(log_has("ended with the status 1"));
  EXPECT_EQ(tp::Npat, 0);
}

// A job whose name begins with '-' runs: the engine is given ./-sic, where
// "-sic" was refused as an unknown option and nothing was plotted.
TEST_F(EngineRun, AJobWhoseNameBeginsWithADashRuns) {
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(ex / "sic_zn.pcr", run_dir() / "-sic.pcr");
  fs::copy_file(ex / "sic_zn.dat", run_dir() / "-sic.dat");
  tp::Tessival = TESSICON_PATH;
  answers({"file " + (run_dir() / "-sic.pcr").string()});
  ln::run_tessival();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_TRUE(log_has("args [\"./-sic\",\"./-sic\"] dir \"" + run_dir().string() + "/\" wait 1 input empty -> started exit 0"));
  EXPECT_EQ(crystlib::rtrim(tp::file_name), (run_dir() / "-sic.prf").string());
  EXPECT_GE(tp::Npat, 1);
  EXPECT_TRUE(tp::prf_plot);
  tp::Tessival = TESSICON_PATH;
}

TEST_F(EngineRun, TheLastRunAndTheStructureViewer) {
  // tessival.dir without a final separator; a multi-pattern run.
  write_lines(tp::tessival_dir, {"  " + run_dir().string(), "  abc"});
  tp::multi_pattern = true;
  tp::ZV_NPATT = 2;
  ln::get_dernier_fichier_pcr();
  EXPECT_TRUE(tp::Lecture_ok);
  EXPECT_EQ(ln::file_of(ln::PCR), (run_dir() / "abc.pcr").string());
  EXPECT_EQ(tp::file_name, (run_dir() / "abc_1.PRF").string());
  write_lines(tp::tessival_dir, {run_dir().string()});
  ln::get_dernier_fichier_pcr();
  EXPECT_FALSE(tp::Lecture_ok);
  fs::remove(tp::tessival_dir);
  ln::get_dernier_fichier_pcr();
  EXPECT_FALSE(tp::Lecture_ok);
  // The structure viewer on the run's scene file, found or not.
  recorder("vistrelle");
  const std::string path = platform::os::get_env("PATH");
  ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  write_lines(tp::tessival_dir, {run_dir().string(), "abc"});
  ln::launch_vistrelle("auto");
  EXPECT_TRUE(logged("spawn").empty());
  write_lines(run_dir() / "abc1.tvs", {"scene"});
  ln::launch_vistrelle("auto");
  ASSERT_EQ(runs(1).size(), 1u);
  EXPECT_EQ(runs()[0].args, (std::vector<std::string>{(run_dir() / "abc1.tvs").string()}));
  EXPECT_EQ(runs()[0].cwd, run_dir().string());
  // The menu asks first; cancel starts nothing.
  answers({"cancel"});
  ln::launch_vistrelle("manu");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(logged("spawn \"vistrelle\"").size(), 1u);
}

TEST_F(EngineRun, RunStateTexts) {
  ::setenv("TESSIVAL", (dir / "engine").c_str(), 1);
  const fs::path file = dir / "engine" / "tessival.tmp";
  const std::pair<std::vector<std::string>, int> rows[] = {
      {{"WAITING COMMAND"}, 0},
      {{"  NORMAL END OF TESSIVAL   "}, 1},
      {{"Normal End of Tessival"}, -1},
      {{"TESSIVAL INTERRUPTED"}, -1},
      {{"Error on Intensity, check your instr parameter"}, -1},
      {{}, -1},
  };
  int state = 7;
  ln::lecture_tessival_tmp(state);
  EXPECT_EQ(state, 0);  // no file
  for (const auto& [lines, want] : rows) {
    write_lines(file, lines);
    ln::lecture_tessival_tmp(state);
    EXPECT_EQ(state, want) << (lines.empty() ? "empty file" : lines[0]);
  }
}

// ---------------------------------------------------------------- user programs

TEST_F(Launch, UserProgramsLoadTheirResults) {
  tp::tarquil_getenv = true;
  tp::tarquil_path_name = (dir / "tarquil").string();
  fs::create_directories(dir / "tarquil");
  write_lines(dir / "summed.xy", {"10 5", "11 6", "12 7", "13 8"});
  ::setenv("TARQUIL", (dir / "tarquil").c_str(), 1);
  // The reset before a load reads the settings again: the programs are set
  // before each run.
  const auto program = [&](int k, const std::string& name, const std::string& kind, int count) {
    tp::tarquil_getenv = true;
    tp::tarquil_path_name = (dir / "tarquil").string();
    tp::user_progr(k) = recorder(name).string();
    tp::user_progr_name(k) = "USER";
    tp::version(ln::user_entry(k)) = kind;
    tp::nb_dos_arg(ln::user_entry(k)) = count;
  };
  // The summing program writes the name and format of its result.
  program(1, "delrumk", "Windows version", 0);
  tp::file_name = "/some/scan.dat";
  tp::multi_counter_data = false;
  ::setenv("RECORD_WRITE", (dir / "tarquil" / "sum_dat.tmp").c_str(), 1);
  ::setenv("RECORD_TEXT", (dir / "summed.xy").string().append("|1").c_str(), 1);
  ln::run_progr(1);
  EXPECT_TRUE(fs::exists(dir / "tarquil" / "mpd_list.tmp"));
  EXPECT_TRUE(read_lines(dir / "tarquil" / "mpd_list.tmp").empty());
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(xs(1), (std::vector<float>{10, 11, 12, 13}));
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_TRUE(runs()[0].empty_input);
  // A failed summing program: reported, nothing loaded.
  ::setenv("RECORD_STATUS", "2", 1);
  answers({"ok"});
  tp::Npat = 0;
  program(1, "delrumk", "Windows version", 0);
  ln::run_progr(1);
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_TRUE(log_has("ended with the status 2"));
  ::unsetenv("RECORD_STATUS");
  ::unsetenv("RECORD_WRITE");
  // The peak program: a console program on one chosen file; its ".txt"
  // result is read as instrument code 0.
  program(2, "vaskor", "DOS version (1)", 1);
  write_lines(dir / "peaks.dat", {"x"});
  ::setenv("RECORD_COPY", (std::string(TEST_DATA_DIR) + "/plotter/code0.dat|" + (dir / "peaks.txt").string()).c_str(), 1);
  answers({"file " + (dir / "peaks.dat").string()});
  ln::run_progr(2);
  ASSERT_EQ(runs().size(), 3u);
  EXPECT_EQ(runs()[2].args, (std::vector<std::string>{"peaks.dat"}));
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(crystlib::rtrim(tp::file_name), (dir / "peaks.txt").string());
  ::unsetenv("RECORD_COPY");
  // The INEL data program asks its data and calibration files; with the
  // label INEL it gets their codes, and its ".uxd" result is loaded.
  program(3, "inel_sum", "DOS version", 0);
  tp::user_progr_name(3) = "INEL";
  write_lines(dir / "raw.dat", {"x"});
  write_lines(dir / "det.cal", {"x"});
  tarquil::tqr_file::cps_mode = 0;
  tarquil::tqr_file::cps_mode_set = 1;
  ::setenv("RECORD_COPY", (std::string(TEST_DATA_DIR) + "/engine/patterns/counts.uxd|" + (dir / "raw.uxd").string()).c_str(), 1);
  answers({"file " + (dir / "raw.dat").string(), "file " + (dir / "det.cal").string()});
  ln::run_progr(3);
  ASSERT_EQ(runs().size(), 4u);
  EXPECT_EQ(runs()[3].args, (std::vector<std::string>{"raw", "det"}));
  EXPECT_EQ(tp::Npat, 1);
  EXPECT_EQ(crystlib::rtrim(tp::file_name), (dir / "raw.uxd").string());
  ::unsetenv("RECORD_COPY");
  // Cancelled: nothing starts.
  program(2, "vaskor", "DOS version (1)", 1);
  answers({"cancel"});
  ln::run_progr(2);
  EXPECT_EQ(runs().size(), 4u);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(Launch, McMailleNeedsItsLatticeFiles) {
  tp::user_progr(1) = recorder("mcmaille").string();
  tp::user_progr_name(1) = "MCMAILLE";
  tp::version(ln::user_entry(1)) = "DOS version (1)";
  tp::nb_dos_arg(ln::user_entry(1)) = 1;
  write_lines(dir / "run_mcmy.dat", {"x"});
  for (const char* f : {"cub.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"}) write_lines(dir / f, {"x"});
  answers({"file " + (dir / "run_mcmy.dat").string(), "ok"});
  ln::run_progr(1);
  EXPECT_TRUE(log_has("! hex.hkl file is missing in the current directory!"));
  EXPECT_TRUE(log_has("Tarquil: launching McMaille"));
  EXPECT_TRUE(runs().empty());
  write_lines(dir / "hex.hkl", {"x"});
  answers({"file " + (dir / "run_mcmy.dat").string()});
  ln::run_progr(1);
  ASSERT_EQ(runs(1).size(), 1u);
  EXPECT_EQ(runs()[0].args, (std::vector<std::string>{"run_mcmy"}));  // the code, not the name
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(Launch, TheStructureSolutionProgramGetsItsConfiguration) {
  const fs::path folder = dir / "expo dir";
  tp::user_progr(1) = recorder("expo", folder).string();
  tp::user_progr_name(1) = "EXPO";
  tp::version(ln::user_entry(1)) = "Windows version";
  write_lines(folder / "sirware.cfg", {"first", "old dir", "old.in"});
  tp::data_directory = (dir / "my data").string();
  ln::run_progr(1);
  EXPECT_EQ(read_lines(folder / "sirware.cfg"),
            (std::vector<std::string>{"first", (dir / "my data").string(), "expo.in", "expo.out", "", ""}));
  ASSERT_EQ(runs(1).size(), 1u);
  EXPECT_EQ(runs()[0].cwd, folder.string());
  // Given without a folder: the configuration of the current directory is
  // updated, nothing starts.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  write_lines(dir / "sirware.cfg", {"a", "b", "c", "d", "e", "f", "g"});
  tp::user_progr(1) = "expo";
  ln::run_progr(1);
  fs::current_path(old_cwd);
  EXPECT_EQ(read_lines(dir / "sirware.cfg"),
            (std::vector<std::string>{"a", (dir / "my data").string(), "expo.in", "expo.out", "e", "f", "g"}));
  EXPECT_EQ(runs().size(), 1u);
}

// ---------------------------------------------------------------- indexing programs and editing

TEST_F(Launch, IndexingProgramsAndTheEditor) {
  fs::create_directories(dir / "idx");
  write_lines(dir / "idx" / "cell.ito", {"ito input"});
  tp::ito = recorder("ito").string();
  tp::num_ito = 3;
  tp::version(3) = "Windows version";
  answers({"file " + (dir / "idx" / "cell.ito").string()});
  ln::calcul_ito();
  EXPECT_EQ(read_lines(dir / "idx" / "ito_inp.dat"), (std::vector<std::string>{"ito input"}));
  ASSERT_EQ(runs(1).size(), 1u);
  EXPECT_TRUE(runs()[0].args.empty());
  EXPECT_EQ(runs()[0].cwd, (dir / "idx").string());
  EXPECT_EQ(ln::file_of(ln::ITO), (dir / "idx" / "cell.ito").string());
  // An input that cannot be copied: ITO is not run on the old copy.
  answers({"file " + (dir / "idx" / "gone.ito").string(), "ok"});
  ln::calcul_ito();
  EXPECT_TRUE(log_has("cannot be copied to"));
  EXPECT_EQ(runs().size(), 1u);
  // The VANTREL entry gets the chosen file's full name.
  tp::vantrel = recorder("vantrelix").string();
  tp::num_vantrel = 4;
  tp::version(4) = "Windows version";
  write_lines(dir / "idx" / "a b.vti", {"x"});
  answers({"file " + (dir / "idx" / "a b.vti").string()});
  ln::calcul_vantrel();
  ASSERT_EQ(runs(2).size(), 2u);
  EXPECT_EQ(runs()[1].args, (std::vector<std::string>{(dir / "idx" / "a b.vti").string()}));
  // Editing a control file keeps its name; any file may be a new one.
  write_lines(dir / "idx" / "x.pcr", {"x"});
  answers({"file " + (dir / "idx" / "x.pcr").string()});
  ln::edit_file("*.pcr");
  EXPECT_EQ(ln::file_of(ln::PCR), (dir / "idx" / "x.pcr").string());
  answers({"file " + (dir / "idx" / "new notes.txt").string()});
  tp::file_name = "kept";
  ln::edit_file("*.*");
  EXPECT_EQ(tp::file_name, "kept");
  // The two editors run side by side: their records come in either order.
  const std::vector<run> seen = runs(4);
  ASSERT_EQ(seen.size(), 4u);
  std::set<std::vector<std::string>> edited;
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(seen[i].name, "editor");
    edited.insert(seen[i].args);
  }
  EXPECT_EQ(edited, (std::set<std::vector<std::string>>{{(dir / "idx" / "x.pcr").string()},
                                                         {(dir / "idx" / "new notes.txt").string()}}));
  // A user file kind without a pattern does nothing.
  tp::user_file_extension(1) = "";
  ln::edit_user_file(1);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// With the help texts on, editing an input file shows its program's guide
// first: the engine's under TESSIVAL, the others under TARQUIL.
TEST_F(Launch, EditingAnInputFileShowsItsProgramsGuide) {
  tp::help_files = true;
  tp::tarquil_path_name = (dir / "tq").string();
  tp::tessival_path_name = (dir / "engine").string();
  const struct {
    const char* kind;
    const char* input;
    fs::path guide;
    const char* title;
  } rows[] = {{"*.pcr", "a.pcr", dir / "engine" / "docs" / "tessicon.txt", "Tessival user's guide: "},
              {"*.vti", "a.vti", dir / "tq" / "docs" / "vantrelix.txt", "Vantrelix user's guide: "},
              {"*.inp", "a.inp", dir / "tq" / "docs" / "morlinix.txt", "Morlinix user's guide: "},
              {"*.sat", "a.sat", dir / "tq" / "docs" / "supercell.txt", "Supercell user's guide: "}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    write_lines(dir / r.input, {"x"});
    platform::script::clear_log();
    answers({"file " + (dir / r.input).string(), "ok"});  // the missing guide is said
    ln::edit_file(r.kind);
    EXPECT_TRUE(log_has("docs/" + r.guide.filename().string() + " does not exist "));
    fs::create_directories(r.guide.parent_path());
    write_lines(r.guide, {std::string("GUIDE OF ") + r.kind});
    platform::script::clear_log();
    answers({"file " + (dir / r.input).string()});
    ln::edit_file(r.kind);
    EXPECT_TRUE(log_has(r.title + r.guide.string()));
    EXPECT_TRUE(log_has(std::string("GUIDE OF ") + r.kind));
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  EXPECT_EQ(runs(8).size(), 8u);  // the editor started each time
  for (int* w : {&tp::Tessival_ins_window, &ln::WinVANT_ins_window, &ln::MORLIN_ins_window, &ln::Supercell_ins_window})
    ln::close_window(*w);
  tp::help_files = false;
}

// ---------------------------------------------------------------- system applications

TEST_F(Launch, SystemApplicationsDialog) {
  const fs::path viewer = recorder("psview");
  tp::system_PS_viewer = "\"" + viewer.string() + "\"";
  tp::system_browser = "old browser";
  tp::my_editor = "ed";
  // Typed text, then Browse on the same row: the dialog starts from the
  // stored setting without its quotes, and the chosen file replaces the text.
  answers({"answer * 8 typed", "button 9", "file " + viewer.string(), "answer * 5 ", "cancel"});
  ln::define_system_applications();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(tp::system_PS_viewer, "\"" + viewer.string() + "\"");
  EXPECT_EQ(tp::system_browser, "old browser");
  EXPECT_TRUE(log_has("Select PostScript viewer"));
  answers({"answer * 8 typed", "button 9", "file " + viewer.string(), "answer * 5 ", "button 3", "cancel", "ok"});
  ln::define_system_applications();
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_EQ(tp::system_PS_viewer, viewer.string());
  EXPECT_EQ(tp::system_browser, "");
  EXPECT_EQ(tp::my_editor, "ed");
  EXPECT_EQ(ln::my_dialog_box, 1);
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

// ---------------------------------------------------------------- viewers and browser

TEST_F(Launch, ViewersTakeTheirSettings) {
  const fs::path viewer = recorder("view er");
  tp::file_name = (dir / "plot one.eps").string();
  struct row {
    const char* what;
    std::string setting;
    std::string message;  // "" none
    bool starts;
  } rows[] = {
      {"plain", viewer.string(), "", true},
      {"double quotes", "\"" + viewer.string() + "\"", "", true},
      {"single quotes", "'" + viewer.string() + "'", "", true},
      {"one quote", "'" + viewer.string(), "'" + viewer.string() + " doesn't exist !", false},
      {"missing", (dir / "none").string() + "  ", (dir / "none").string() + " doesn't exist !", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(record);
    platform::script::clear_log();
    tp::system_PS_viewer = r.setting;
    answers({"ok"});  // the export's question
    if (!r.message.empty()) answers({"ok"});
    ln::launch_appli("PS");
    EXPECT_EQ(platform::script::answers_left(), 0u);
    if (!r.message.empty()) {
      EXPECT_TRUE(log_has(r.message));
    }
    ASSERT_EQ(runs(r.starts ? 1 : 0).size(), r.starts ? 1u : 0u);
    if (r.starts) {
      EXPECT_EQ(runs()[0].args, (std::vector<std::string>{tp::file_name}));
    }
  }
  // Answered NO: nothing starts.
  fs::remove(record);
  tp::system_BMP_viewer = viewer.string();
  answers({"no"});
  ln::launch_appli("BMP");
  EXPECT_TRUE(runs().empty());
  EXPECT_EQ(tp::tmp_window, 0);
  // The CIF file of the control file, cut at the dot of its own name.
  tp::system_CIF_viewer = viewer.string();
  ln::file_of(ln::PCR) = (dir / "run.d" / "abc.pcr").string();
  ln::scroll_of(ln::SCROLL_CIF).clear();
  ln::run_viewer("CIF");
  ASSERT_EQ(runs(1).size(), 1u);
  EXPECT_EQ(runs()[0].args, (std::vector<std::string>{(dir / "run.d" / "abc.CIF").string()}));
  // Without a control file the file is asked.
  ln::file_of(ln::PCR).clear();
  ln::scroll_of(ln::SCROLL_CIF).clear();
  answers({"cancel"});
  ln::run_viewer("CIF");
  EXPECT_EQ(runs().size(), 1u);
  // A manual that is missing is reported before the reader is looked at.
  tp::tessival_getenv = true;
  tp::tessival_path_name = (dir / "engine").string();
  answers({"ok"});
  ln::run_pdf_reader("tessicon.pdf");
  EXPECT_TRUE(log_has("docs/tessicon.pdf doesn't exist !"));
  fs::create_directories(dir / "engine" / "docs");
  write_lines(dir / "engine" / "docs" / "tessicon.pdf", {"%PDF"});
  tp::system_PDF_reader = viewer.string();
  ln::run_pdf_reader("tessicon.pdf");
  ASSERT_EQ(runs(2).size(), 2u);
  EXPECT_EQ(runs()[1].args, (std::vector<std::string>{(dir / "engine" / "docs" / "tessicon.pdf").string()}));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

TEST_F(Launch, BrowserPages) {
  const fs::path browser = recorder("browser");
  tp::system_browser = browser.string();
  tp::tessival_path_name = (dir / "engine").string();
  fs::create_directories(dir / "engine" / "docs");
  write_lines(dir / "engine" / "docs" / "tessicon.html", {"<html></html>"});
  ASSERT_FALSE(platform::os::data_path("docs/tarquil.html").empty());
  struct row {
    std::string page;
    std::string address;  // "": reported, not started
  } rows[] = {
      {"iucr_powder", "https://www.iucr.org/iucr/commissions/powder-diffraction"},
      {"tessicon.html", (dir / "engine" / "docs" / "tessicon.html").string()},
      {"tarquil.html", platform::os::data_path("docs/tarquil.html")},
      {"https://example.org/a b;$(x)  ", "https://example.org/a b;$(x)"},
      {"tarquil.htm", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.page);
    fs::remove(record);
    if (r.address.empty()) answers({"ok"});
    ln::launch_browser(r.page);
    if (r.address.empty()) {
      EXPECT_TRUE(runs().empty());
      EXPECT_TRUE(log_has("No web address is known for tarquil.htm"));
    } else {
      ASSERT_EQ(runs(1).size(), 1u);
      EXPECT_EQ(runs()[0].args, (std::vector<std::string>{r.address}));
    }
  }
  // A browser set and missing: its message, nothing started.
  fs::remove(record);
  tp::system_browser = "/no/browser";
  answers({"ok"});
  ln::launch_browser("iucr_powder");
  EXPECT_TRUE(log_has("/no/browser doesn't exist !"));
  EXPECT_TRUE(runs().empty());
  // A blank setting: the desktop's viewer (a recorder of that name first on
  // PATH, so that no page is opened).
  tp::system_browser.clear();
  recorder("xdg-open");
  const std::string path = platform::os::get_env("PATH");
  ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  ln::launch_browser("iucr_powder");
  ASSERT_EQ(runs(1).size(), 1u);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(runs()[0].name, "xdg-open");
  EXPECT_EQ(runs()[0].args, (std::vector<std::string>{"https://www.iucr.org/iucr/commissions/powder-diffraction"}));
  EXPECT_EQ(platform::script::answers_left(), 0u);
}

}  // namespace
