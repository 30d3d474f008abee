// The editor's main program on the script backend: the start without a
// file, the command line, the user tools, the launches and their errors, the
// engine run's argument vector and folder, and leaving.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "editor/rc/scrivel_rc.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_main.h"
#include "editor/scrivel_par_win.h"
#include "editor/scrivel_views.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "platform/os/os.h"
#include "platform/kit/kit.h"
#include "platform/script/script.h"
#include "editor_test_support.h"
#include "test_pcr_phase_support.h"

namespace fs = std::filesystem;
namespace si = scrivel::scrivel_initialize;
namespace pw = scrivel::scrivel_par_win;
namespace ti = engine::tessival_inout;
namespace script = platform::script;

namespace {

struct Main : ::testing::Test {
  void SetUp() override {
    old_dir = fs::current_path();
    old_tessival = platform::os::get_env("TESSIVAL");
    ::setenv("TESSIVAL", dir.path().c_str(), 1);
    script::install();
  }
  void TearDown() override {
    si::model_loaded = false;
    script::uninstall();
    fs::current_path(old_dir);
    if (old_tessival.empty()) ::unsetenv("TESSIVAL");
    else ::setenv("TESSIVAL", old_tessival.c_str(), 1);
  }
  static bool logged(const std::string& part) { return editor_test::logged(part); }
  pcr_phase_test::scratch_dir dir{"scrivel_main_"};
  fs::path old_dir;
  std::string old_tessival;
};

TEST_F(Main, StartWithoutAFileGreysEverythingAndLeavesWithTheSettings) {
  // A greyed section button cannot be pushed; after New it can.
  script::add_answers({"menu 40038", "ok", "button 1002"});
  EXPECT_THROW(si::scrivel_main({}), platform::kit::script_error);
  script::uninstall();
  script::install();
  script::add_answers({"menu 40038", "ok", "menu 40006", "button 1002", "ok", "quit", "no"});
  EXPECT_EQ(si::scrivel_main({}), 0);
  // Greyed at start (state 1), enabled by New (state 0).
  EXPECT_TRUE(logged("menu 40008 state 1 "));
  EXPECT_TRUE(logged("menu 40013 state 1 "));
  EXPECT_TRUE(logged("menu 40008 state 0 "));
  EXPECT_TRUE(logged("menu 40002 state 1 "));  // the Editor popup itself
  EXPECT_TRUE(logged("menu 40042 state 1 "));  // User Defined without tools
  EXPECT_TRUE(logged("\" \""));                // a blank code in the first part
  EXPECT_TRUE(logged("\"Profiles:  0\""));
  EXPECT_TRUE(logged("\"Phases:  0\""));
  EXPECT_TRUE(logged("Sorry! This option is under construction!"));
  EXPECT_TRUE(fs::exists(dir.path() / "scrivel.set"));
}

TEST_F(Main, CommandLineOpensThatFileInItsFolder) {
  // The file given absolute or relative to the folder the editor starts in,
  // with or without its extension: the editor works in the file's folder
  // and reads the file.
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  const fs::path job = dir.path() / "jobs" / "a b";
  fs::create_directories(job);
  fs::create_directories(dir.path() / "elsewhere");
  fs::copy_file(src / "sic_zn.pcr", job / "x.y.PCR");
  fs::copy_file(src / "sic_zn.pcr", job / "sic_zn.pcr");
  struct row {
    const char* what;
    fs::path start;
    std::string argument;
    std::string code;
    bool readable;  // a control file of that code (".pcr" in any capitals) is there
  };
  const std::vector<row> rows = {
      {"absolute, extension in capitals", dir.path(), (job / "x.y.PCR").string(), "x.y", true},
      {"absolute", dir.path() / "elsewhere", (job / "sic_zn.pcr").string(), "sic_zn", true},
      {"relative to the start folder", dir.path(), "jobs/a b/sic_zn.pcr", "sic_zn", true},
      {"relative, without extension", dir.path(), "jobs/a b/sic_zn", "sic_zn", true},
      {"relative with dot-dot", dir.path() / "elsewhere", "../jobs/a b/sic_zn.pcr", "sic_zn", true},
      {"in the start folder", job, "sic_zn.pcr", "sic_zn", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::current_path(r.start);
    si::line_arguments({r.argument});
    EXPECT_EQ(ti::FILENAM, r.code);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), job));
    if (r.start != job) { EXPECT_TRUE(fs::equivalent(pw::var_lastdir, job)); }
    if (r.readable) { EXPECT_TRUE(si::read_pcrfile()); }
  }
}

// An edited model whose control file cannot be written (a folder stands in
// its place): Yes to the question of New, Open and Exit, Close and the
// engine run each try to save it, the error box says why, and the command
// stops there with the model and its changes kept (they were dropped with
// the model, and the run re-read the file over them). No still lets the
// command go on.
TEST_F(Main, AModelThatCannotBeSavedIsNotDropped) {
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(src / "sic_zn.pcr", dir.path() / "job.pcr");
  fs::copy_file(src / "sic_zn.dat", dir.path() / "job.dat");
  fs::create_directory(dir.path() / "blocked.pcr");
  std::ofstream(dir.path() / "blocked.pcr" / "inside") << "x";
  namespace tp = engine::tessival_params;
  struct row {
    const char* command;
    std::function<void()> run;
    std::vector<std::string> answers;  // the question's Yes, the error box's OK
  };
  const std::vector<row> rows = {
      {"New", [] { si::new_pcrfile(); }, {"yes", "ok"}},
      {"Open", [] { si::select_pcrfile(); }, {"yes", "ok"}},
      {"Close", [] { si::close_pcrfile(); }, {"ok"}},
      {"Run", [] { si::run_tessiv(); }, {"ok"}},
      {"Exit", [] { si::main_loop(); }, {"menu 40012", "yes", "ok", "menu 40012", "no"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    fs::current_path(dir.path());
    ti::FILENAM = (dir.path() / "job").string();
    ASSERT_TRUE(si::read_pcrfile());
    ti::FILENAM = (dir.path() / "blocked").string();
    tp::TITLE = "edited";
    script::clear_log();
    script::add_answers(r.answers);
    r.run();
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_TRUE(logged("message_box \"Error Message\" \"Error writing file: "));
    EXPECT_FALSE(logged("file_open"));
    EXPECT_FALSE(logged("spawn"));
    EXPECT_TRUE(si::model_loaded);
    EXPECT_EQ(ti::FILENAM, (dir.path() / "blocked").string());
    EXPECT_EQ(tp::TITLE, "edited");
    std::string inside;
    std::getline(std::ifstream(dir.path() / "blocked.pcr" / "inside"), inside);
    EXPECT_EQ(inside, "x");
    si::model_loaded = false;
  }
}

TEST_F(Main, EngineRunArgumentsAndFolder) {
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::create_directory(dir.path() / "w x");
  fs::copy_file(src / "sic_zn.pcr", dir.path() / "w x" / "a b.pcr");
  fs::copy_file(src / "sic_zn.dat", dir.path() / "w x" / "a b.dat");
  ti::FILENAM = (dir.path() / "w x" / "a b").string();
  ASSERT_TRUE(si::read_pcrfile());
  pw::var_runzv = "tessicon";
  script::add_answers({"no"});
  si::run_tessiv();
  EXPECT_TRUE(logged("spawn \"tessicon\" args [\"a b\"] dir \"" + (dir.path() / "w x").string() + "\" wait 1"));
  EXPECT_TRUE(logged("Re-load PCR File?"));
  // Without a data file of the code the data file is asked for.
  fs::remove(dir.path() / "w x" / "a b.dat");
  fs::copy_file(src / "sic_zn.dat", dir.path() / "other.dat");
  script::clear_log();
  const fs::path before = fs::current_path();
  script::add_answers({"file " + (dir.path() / "other.dat").string(), "no"});
  si::run_tessiv();
  // It is in another folder than the job's: given with its whole path.
  EXPECT_TRUE(logged("spawn \"tessicon\" args [\"a b\" \"" + (dir.path() / "other").string() + "\"]"));
  EXPECT_EQ(fs::current_path(), before);  // the data-file dialog does not move the folder
}

// A job or a data file whose name begins with '-' is given to the engine as
// ./-name: the engine takes a word that begins with '-' for an option, and
// refused the run as an unknown option. A data file chosen beside the job
// goes by its name, one in another folder by its whole path.
TEST_F(Main, EngineRunOfNamesThatBeginWithADash) {
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  const fs::path w = dir.path() / "-w";
  fs::create_directory(w);
  fs::copy_file(src / "sic_zn.pcr", w / "-job.pcr");
  fs::copy_file(src / "sic_zn.pcr", w / "plain.pcr");
  fs::copy_file(src / "sic_zn.dat", w / "-data.dat");
  fs::copy_file(src / "sic_zn.dat", dir.path() / "-far.dat");
  const struct {
    const char* job;
    std::string data;  // the data file chosen in the dialog
    std::string args;
  } rows[] = {{"-job", (w / "-data.dat").string(), "[\"./-job\" \"./-data\"]"},
              {"-job", (dir.path() / "-far.dat").string(), "[\"./-job\" \"" + (dir.path() / "-far").string() + "\"]"},
              {"plain", (w / "-data.dat").string(), "[\"plain\" \"./-data\"]"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.job);
    ti::FILENAM = (dir.path() / "-w" / r.job).string();
    ASSERT_TRUE(si::read_pcrfile());
    pw::var_runzv = "tessicon";
    script::clear_log();
    script::add_answers({"file " + r.data, "no"});
    si::run_tessiv();
    EXPECT_TRUE(logged("spawn \"tessicon\" args " + r.args + " dir \"" + w.string() + "\" wait 1"));
    si::model_loaded = false;
  }
  EXPECT_EQ(platform::os::file_argument("-"), "-");
  EXPECT_EQ(platform::os::file_argument("/a/-b"), "/a/-b");
}

TEST_F(Main, ToolsAreSplitIntoWordsAndFailuresNamed) {
  EXPECT_EQ(si::split_command("my tool \"a b\" c"), (std::vector<std::string>{"my", "tool", "a b", "c"}));
  EXPECT_EQ(si::split_command("  x  \"\" y "), (std::vector<std::string>{"x", "", "y"}));
  pw::num_prog = 4;
  for (int i = 0; i < 4; ++i) {
    pw::user_tools[i].label = "tool " + std::to_string(i + 1);
    pw::user_tools[i].command = "prog" + std::to_string(i + 1) + " \"a b\"";
  }
  ::setenv("TESSIVAL", dir.path().c_str(), 1);
  si::main_window();
  // Tool 3 has the number 40146.
  si::menu_command(40146);
  EXPECT_TRUE(logged("spawn \"prog3\" args [\"a b\"] wait 0"));
  script::add_answers({"quit"});
  si::main_loop();
  pw::num_prog = 0;
}

// Help goes to the program the Browser setting names when it can be found,
// started with the page as its one argument, and to the desktop's opener
// otherwise: from the Help menu and from a dialog's help button.
TEST_F(Main, HelpThroughTheBrowserSettingOrTheOpener) {
  const fs::path browser_dir = dir.path() / "my tools";
  fs::create_directories(browser_dir);
  const fs::path browser = browser_dir / "my browser";
  std::ofstream(browser) << "#!/bin/sh\n";
  fs::permissions(browser, fs::perms::owner_all);
  const fs::path not_runnable = browser_dir / "notes.txt";
  std::ofstream(not_runnable) << "x\n";
  pw::var_manual = (dir.path() / "man; a&b").string() + "/";
  const std::string index = pw::var_manual + "index.htm", page = pw::var_manual + "dialog_general.htm";
  fs::create_directories(pw::var_manual);
  for (const std::string& file : {index, page}) std::ofstream(file) << "<html></html>\n";
  struct row {
    std::string setting;
    std::string program;  // "" the opener
  };
  const std::vector<row> rows = {
      {"", ""},
      {"   ", ""},
      {browser.string(), browser.string()},
      {"  " + browser.string() + "  ", browser.string()},
      {"sh", "sh"},
      {"no-such-browser-of-the-editor", ""},
      {not_runnable.string(), ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("Browser = '" + r.setting + "'");
    pw::var_browser = r.setting;
    script::clear_log();
    si::menu_command(scrivel::rc::ID_H_Manual);
    scrivel::dialog_aids::help_page("dialog_general.htm");
    for (const std::string& file : {index, page}) {
      const std::string by_opener = "help \"" + file + "\"";
      const std::string by_browser = "spawn \"" + r.program + "\" args [\"" + file + "\"] wait 0";
      EXPECT_EQ(logged(by_opener), r.program.empty()) << file;
      EXPECT_EQ(logged(by_browser), !r.program.empty()) << file;
    }
  }
  // A page that is not installed: a message that names it, nothing opened.
  pw::var_browser = browser.string();
  script::clear_log();
  script::add_answers({"ok"});
  scrivel::dialog_aids::help_page("dialog_none.htm");
  EXPECT_TRUE(logged("The help page " + pw::var_manual + "dialog_none.htm is not installed"));
  EXPECT_FALSE(logged("help \""));
  EXPECT_FALSE(logged("spawn \""));
  pw::var_browser.clear();
}

TEST_F(Main, ModarixAndMapelleItemsStartTheSuitesConsolePrograms) {
  // A scratch PATH with stand-ins for the programs: gmodarix and mapelle are
  // started when installed; without them the suite's modarix and fourier run
  // in the user's terminal emulator; with neither, the error box says why.
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  auto put = [&](const char* name) {
    std::ofstream(bin / name) << "#!/bin/sh\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  for (const char* p : {"modarix", "fourier", "my-terminal"}) put(p);
  const std::string old_path = platform::os::get_env("PATH"), old_terminal = platform::os::get_env("TERMINAL");
  ::setenv("PATH", bin.c_str(), 1);
  struct row {
    const char* what;
    int command;
    const char* installed;  // an outside program put on PATH first
    const char* terminal;   // $TERMINAL
    std::string logged;
  };
  const std::string term = "spawn \"my-terminal\" args [\"--tab\" \"-e\" ";
  const std::vector<row> rows = {
      {"gmodarix installed", 40039, "gmodarix", "my-terminal --tab", "spawn \"gmodarix\" args [] wait 0"},
      {"mapelle installed", 40102, "mapelle", "my-terminal --tab", "spawn \"mapelle\" args [] wait 0"},
      {"modarix in place of gmodarix", 40039, nullptr, "my-terminal --tab",
       term + "\"" + (bin / "modarix").string() + "\"] dir"},
      {"fourier in place of mapelle", 40102, nullptr, "my-terminal --tab",
       term + "\"" + (bin / "fourier").string() + "\"] dir"},
      {"no terminal emulator", 40039, nullptr, "",
       "The program modarix (in place of gmodarix) could not be started: no terminal emulator found"},
  };
  si::main_window();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.installed) put(r.installed);
    ::setenv("TERMINAL", r.terminal, 1);
    script::clear_log();
    const bool error = r.logged.rfind("The program", 0) == 0;
    if (error) script::add_answers({"ok"});
    si::menu_command(r.command);
    EXPECT_TRUE(logged(r.logged));
    EXPECT_EQ(logged("Error Message"), error);
    EXPECT_EQ(script::answers_left(), 0u);
    if (r.installed) fs::remove(bin / r.installed);
  }
  ::setenv("PATH", old_path.c_str(), 1);
  if (old_terminal.empty()) ::unsetenv("TERMINAL");
  else ::setenv("TERMINAL", old_terminal.c_str(), 1);
  script::add_answers({"quit"});
  si::main_loop();
}

}  // namespace

namespace {

TEST_F(Main, CompanionFilesInAnyCaseAndTheirViews) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr", dir.path() / "job.pcr");
  std::ofstream(dir.path() / "job.OUT") << "listing\n";
  std::ofstream(dir.path() / "jobx.sum") << "summary of another code\n";
  ti::FILENAM = (dir.path() / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  EXPECT_EQ(si::companion_files("out"), (std::vector<std::string>{(dir.path() / "job.OUT").string()}));
  EXPECT_TRUE(si::companion_files("dat").empty());
  si::main_window();
  si::detect_tessivfiles();
  EXPECT_TRUE(logged("menu 40025 state 0 "));  // enabled: a file in another case
  EXPECT_TRUE(logged("menu 40029 state 1 "));  // greyed: no data file
  EXPECT_TRUE(logged("menu 40024 state 0 "));  // the pattern is the code, "*." and the extension
  // The external editor gets the file as one argument and is waited for.
  pw::var_editor = "my editor";
  si::menu_command(40025);
  EXPECT_TRUE(logged("spawn \"my editor\" args [\"" + (dir.path() / "job.OUT").string() + "\"] wait 1"));
  // The unsaved view: a private temporary file, removed afterwards.
  script::clear_log();
  si::menu_command(40037);
  std::string shown;
  for (const auto& l : script::log())
    if (l.rfind("spawn \"my editor\"", 0) == 0) shown = l;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.find("Unsaved.pcr"), std::string::npos);
  const auto a = shown.find("args [\"") + 7;
  EXPECT_FALSE(fs::exists(shown.substr(a, shown.find('"', a) - a)));
  // TMPDIR naming a folder that does not exist: the view still comes (the
  // editor aborted there, losing the unsaved model).
  {
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old ? old : "";
    ::setenv("TMPDIR", (dir.path() / "removed").c_str(), 1);
    script::clear_log();
    si::menu_command(40037);
    if (kept.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", kept.c_str(), 1);
    bool viewed = false;
    for (const auto& l : script::log()) viewed = viewed || l.rfind("spawn \"my editor\" args [\"/tmp/scrivel_unsaved_", 0) == 0;
    EXPECT_TRUE(viewed);
  }
  pw::var_editor.clear();
  script::add_answers({"quit"});
  si::main_loop();
}

}  // namespace

namespace {

TEST_F(Main, PictureOfTheJobAndPrintingAFile) {
  const fs::path d = dir.path() / "a b";
  fs::create_directory(d);
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr", d / "job.pcr");
  std::ofstream(d / "job.png") << "png";
  std::ofstream(d / "job.bmp") << "bmp";
  si::main_window();
  ti::FILENAM = (d / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  EXPECT_TRUE(logged("picture 181 1287 \"" + (d / "job.png").string() + "\""));  // the PNG before the BMP
  // Print: a path with blanks is taken whole from the script; portrait, 85 columns.
  int lines = 0;
  {
    std::ifstream in(d / "job.pcr");
    for (std::string l; std::getline(in, l);) ++lines;
  }
  script::add_answers({"file " + (d / "job.pcr").string(), "cancel"});
  si::menu_command(40022);
  EXPECT_TRUE(logged("print \"" + (d / "job.pcr").string() + "\" portrait columns 85 lines " + std::to_string(lines)));
  script::clear_log();
  si::menu_command(40022);  // Cancel prints nothing
  EXPECT_FALSE(logged("print "));
  si::close_pcrfile();
  EXPECT_TRUE(logged("picture 181 1287 \"\""));  // the default picture back
  script::add_answers({"quit"});
  si::main_loop();
}

}  // namespace
