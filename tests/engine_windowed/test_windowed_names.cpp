// The names of a run of the windowed engine, taken as the console engine
// takes them: the control file's code keeps a full stop that does not start
// its extension, a data file's extension is split so that name and extension
// still name the file given, an extension that does not fit is refused with
// its message, and a folder's full stop starts no extension.
#include <gtest/gtest.h>

#include "windowed_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace wt = windowed_test;
namespace io = engine::tessival_inout;

TEST(TessiwinNames, TheCommandLineNamesTheFilesAsTheConsoleEngineDoes) {
  const struct {
    std::vector<std::string> args;
    const char* pcr;   // the control file written
    const char* data;  // the data file copied
    const char* out;   // the listing of the run; blank: the run is refused
    const char* data_name;
    const char* data_ext;
    const char* stop;  // the start of the stop's message when refused
  } rows[] = {
      {{"sic_zn", "sic_zn.dat"}, "sic_zn.pcr", "sic_zn.dat", "sic_zn.out", "sic_zn", ".dat", ""},
      {{"run.2026/x", "run.2026/x.dat"}, "run.2026/x.pcr", "run.2026/x.dat", "run.2026/x.out", "run.2026/x", ".dat", ""},
      {{"sic_zn", "sic.v2.dat"}, "sic_zn.pcr", "sic.v2.dat", "sic_zn.out", "sic.v2", ".dat", ""},
      {{"sic_zn", "run.2026\\sic.v2.dat"}, "sic_zn.pcr", "run.2026/sic.v2.dat", "sic_zn.out", "run.2026\\sic.v2",
       ".dat", ""},
      {{"job.v2"}, "job.v2.pcr", "job.v2.dat", "job.v2.out", "job.v2", ".dat", ""},
      {{"job.v2.pcr", "sic.v2.dat"}, "job.v2.pcr", "sic.v2.dat", "job.v2.out", "sic.v2", ".dat", ""},
      // Tokens with blanks come between quotes: the code, then the data file.
      {{"sic_zn", "my data.dat"}, "sic_zn.pcr", "my data.dat", "sic_zn.out", "my data", ".dat", ""},
      {{"my job.v2", "my data.v2.dat"}, "my job.v2.pcr", "my data.v2.dat", "my job.v2.out", "my data.v2", ".dat",
       ""},
      // Cut to 6 characters, the extension would name another file.
      {{"sic_zn", "scan.xrdmlx"}, "sic_zn.pcr", "scan.xrdmlx", "", "", "",
       " => The extension of the data file scan.xrdmlx is longer than 6 characters (the dot included)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args[0] + " " + (r.args.size() > 1 ? r.args[1] : std::string()));
    rc::scratch_dir dir("win_names");
    for (const fs::path f : {r.pcr, r.data})
      if (f.has_parent_path()) fs::create_directories(f.parent_path());
    wt::write_example_pcr(r.pcr, 0, 2);
    wt::copy_example_data(r.data);
    const bool refused = std::string(r.out).empty();
    const wt::run_result res = wt::run_tessiwin(r.args, refused ? std::vector<std::string>{"ok"}
                                                                : std::vector<std::string>{"no", "no", "ok"},
                                                dir.path() / "cfg");
    EXPECT_EQ(res.answers_left, 0u) << wt::joined(res.log);
    if (refused) {
      EXPECT_EQ(res.status, 1) << wt::joined(res.log);
      EXPECT_EQ(res.stop.rfind(r.stop, 0), 0u) << res.stop;
      EXPECT_EQ(wt::count_containing(res.log, "message_box \"Stop/Warning Box\" \"" + std::string(r.stop)), 1)
          << wt::joined(res.log);
      EXPECT_EQ(wt::count_containing(res.log, "=> START Date:"), 0);
      for (const auto& e : fs::directory_iterator("."))
        EXPECT_TRUE(e.path().filename() == r.pcr || e.path().filename() == r.data || e.path().filename() == "cfg")
            << e.path();
      continue;
    }
    EXPECT_EQ(res.status, 0) << res.stop << res.error << wt::joined(res.log);
    if (res.status != 0) continue;
    EXPECT_EQ(io::FILEDAT(1), r.data_name);
    EXPECT_EQ(io::EXTDAT(1), r.data_ext);
    EXPECT_TRUE(fs::exists(r.out)) << r.out;
    EXPECT_NE(rc::read_file(r.out).find("CPU Time:"), std::string::npos);
    std::string shown;  // as the kit's log writes it, a backslash doubled
    for (const char* c = r.data_name; *c; ++c) shown += *c == '\\' ? std::string(2, *c) : std::string(1, *c);
    EXPECT_TRUE(wt::has_line(res.log, "scroll 1 \" =>            - " + shown + "\"")) << wt::joined(res.log);
  }
}

// A code with a blank comes between quotes: a relative one is taken in the
// working directory tessival.dir remembers, one with its whole path in its
// own folder (it was put after the remembered folder, named no folder, and
// the run stopped on a control file cut at its full stop). A data file given
// with its folder is read from there (its folder was dropped, and a file of
// its name was looked for beside the control file). The run's files go
// beside the control file, none into the remembered folder.
TEST(TessiwinNames, AQuotedCodeWithItsWholePathIsTakenInItsOwnFolder) {
  rc::scratch_dir dir("win_quoted");
  const fs::path base = dir.path();
  const fs::path remembered = base / "home base";
  fs::create_directories(remembered);
  const fs::path data_folder = base / "data d'x";
  const struct {
    std::string arg;   // the code as given
    fs::path folder;   // where the control file stands and the run writes
    std::string data;  // the data file as given; blank: none
    fs::path data_file;
  } rows[] = {
      {(base / "my runs" / "job.v2").string(), base / "my runs", "", base / "my runs" / "job.v2.dat"},
      {"my runs/job.v2", remembered / "my runs", "", remembered / "my runs" / "job.v2.dat"},
      {(base / "my runs" / "job.v2").string(), base / "my runs", (data_folder / "scan.v2.dat").string(),
       data_folder / "scan.v2.dat"},
      {"my runs/job.v2", remembered / "my runs", (data_folder / "scan.v2.dat").string(), data_folder / "scan.v2.dat"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.arg + " " + r.data);
    fs::current_path(base);
    fs::create_directories(r.folder);
    fs::create_directories(r.data_file.parent_path());
    wt::write_example_pcr(r.folder / "job.v2.pcr", 0, 2);
    wt::copy_example_data(r.data_file);
    rc::write_file(base / "cfg" / "tessival.dir", remembered.string() + "\njob\n");
    std::vector<std::string> args{r.arg};
    if (!r.data.empty()) args.push_back(r.data);
    const wt::run_result res = wt::run_tessiwin(args, {"no", "no", "ok"}, base / "cfg");
    fs::current_path(base);
    EXPECT_EQ(res.status, 0) << res.stop << res.error << wt::joined(res.log);
    EXPECT_EQ(res.answers_left, 0u) << wt::joined(res.log);
    EXPECT_TRUE(fs::exists(r.folder / "job.v2.out"));
    EXPECT_FALSE(fs::exists(base / "job.out") || fs::exists(base / "job.v2.out"));
    for (const auto& e : fs::directory_iterator(remembered))
      EXPECT_TRUE(e.is_directory()) << e.path();  // no file of a run in the remembered folder itself
    if (!r.data.empty()) {
      EXPECT_EQ(io::FILEDAT(1), (data_folder / "scan.v2").string());
      EXPECT_EQ(io::EXTDAT(1), ".dat");
      for (const auto& e : fs::directory_iterator(data_folder))
        EXPECT_EQ(e.path().filename(), "scan.v2.dat");  // nothing written beside the data
    }
    fs::remove_all(r.folder);
    fs::remove_all(data_folder);
  }
}

// Sequential mode splits the series' data name as the console engine does,
// on the command line and at its prompts, and refuses an extension it would
// have to cut.
TEST(TessiwinNames, SequentialModeTakesTheDataNameAsTheConsoleEngineDoes) {
  const struct {
    std::vector<std::string> args, answers;
    std::vector<const char*> data;  // the data files copied
    const char* first_run;          // the processing line of the first file; blank: refused
    const char* stop;
  } rows[] = {
      {{"cyc", "run1", "ab.v2.dat", "5", "6"}, {"line ", "ok"}, {"ab.v25.dat", "ab.v26.dat"}, "ab.v25.dat", ""},
      {{"cyc", "run1", "run.2026/ab", "5", "6"},
       {"line ", "ok"},
       {"run.2026/ab5.dat", "run.2026/ab6.dat"},
       "run.2026/ab5.dat",
       ""},
      {{"cyc", "run1", "ab.xrdmlx", "1", "2"},
       {"ok"},
       {"ab1.xrdmlx", "ab2.xrdmlx"},
       "",
       " => The extension of the data file ab.xrdmlx is longer than 6 characters"},
      {{"cyc"},
       {"line run1", "line ab", "line .xrdmlx", "ok"},
       {"ab1.xrdmlx"},
       "",
       " => The extension of the data file ab.xrdmlx is longer than 6 characters"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args.size() > 2 ? r.args[2] : r.answers[2]);
    rc::scratch_dir dir("win_cyc_names");
    wt::write_example_pcr("run1.pcr", 0, 2);
    for (const char* f : r.data) {
      if (fs::path(f).has_parent_path()) fs::create_directories(fs::path(f).parent_path());
      wt::copy_example_data(f);
    }
    const wt::run_result res = wt::run_tessiwin(r.args, r.answers, dir.path() / "cfg");
    EXPECT_EQ(res.answers_left, 0u) << wt::joined(res.log);
    if (std::string(r.first_run).empty()) {
      EXPECT_EQ(res.status, 1) << wt::joined(res.log);
      EXPECT_EQ(res.stop.rfind(r.stop, 0), 0u) << res.stop;
      EXPECT_EQ(wt::count_containing(res.log, "## Tessival processing"), 0);
      continue;
    }
    EXPECT_EQ(res.status, 0) << res.stop << res.error << wt::joined(res.log);
    if (res.status != 0) continue;
    EXPECT_TRUE(wt::has_line(res.log, "scroll 1 \" => Number of processed files:       2\"")) << wt::joined(res.log);
    EXPECT_EQ(wt::count_containing(res.log, "## Tessival processing " + std::string(r.first_run)), 1)
        << wt::joined(res.log);
  }
}

// The files chosen in the dialogs are named as those of the command line.
TEST(TessiwinNames, TheFilesChosenInTheDialogsAreNamedAsOnTheCommandLine) {
  const struct {
    const char *pcr, *data, *out, *stop;
  } rows[] = {
      {"job.v2.pcr", "sic.v2.dat", "job.v2.out", ""},
      {"sic_zn.pcr", "scan.xrdmlx", "", " => The extension of the data file scan.xrdmlx is longer than 6 characters"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.pcr) + " " + r.data);
    rc::scratch_dir dir("win_dialog_names");
    wt::write_example_pcr(r.pcr, 0, 2);
    wt::copy_example_data(r.data);
    const std::string d = dir.path().string();
    const bool refused = std::string(r.out).empty();
    std::vector<std::string> answers = {"file " + d + "/" + r.pcr, "file " + d + "/" + r.data, "ok"};
    if (!refused) answers = {answers[0], answers[1], "no", "no", "ok"};
    const wt::run_result res = wt::run_tessiwin({}, answers, dir.path() / "cfg");
    EXPECT_EQ(res.answers_left, 0u) << wt::joined(res.log);
    if (refused) {
      EXPECT_EQ(res.status, 1) << wt::joined(res.log);
      EXPECT_EQ(res.stop.rfind(r.stop, 0), 0u) << res.stop;
      EXPECT_EQ(wt::count_containing(res.log, "=> START Date:"), 0);
      continue;
    }
    EXPECT_EQ(res.status, 0) << res.stop << res.error << wt::joined(res.log);
    EXPECT_NE(rc::read_file(r.out).find("CPU Time:"), std::string::npos) << r.out;
    EXPECT_TRUE(wt::has_line(res.log, "scroll 1 \" =>            - sic.v2\"")) << wt::joined(res.log);
  }
}

}  // namespace
