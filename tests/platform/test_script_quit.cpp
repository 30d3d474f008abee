// A kit script's quit on the Qt backend ends the plotters as their own Exit
// does: the quit question that Exit asks is answered Yes when the script
// says nothing more, the program ends with status 0 and its log shows the
// question and the answer. Programs that ask for their input file first
// (the windowed engine, the indexer) end as well when the quit meets that
// question: the file dialog is cancelled and what they ask on their way out
// is answered as a user leaving it would (the windowed engine, its control
// file cancelled, reports the failed run and ends with status 1). A headless
// run given no script
// ends with status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

namespace {

struct quit_case {
  const char* name;
  const char* program;
  const char* script;
  const char* question;  // the log line of the quit question answered
  int status = 0;
};

TEST(ScriptQuit, EndsThePlottersAsTheirExitDoes) {
  const quit_case cases[] = {
      {"tarquil", TARQUIL_PROGRAM, "quit\n",
       "message_box \"Tarquil\" \"Do you really want to quit Tarquil?\" style 36 -> 6"},
      // The first start writes the default preferences and says so in the status bar.
      {"tarquilgl", TARQUILGL_PROGRAM, "quit\n", "message_box \"Exit\" \"Are you sure?\" style 292 -> 6"},
      // A screenshot, then the quit while the program waits for its file: the
      // control file cancelled, the run fails to open it and says so, and
      // the program ends with the failure's status.
      {"tessiwin", TESSIWIN_PROGRAM, "screenshot main main.png\nquit\n",
       "message_box \"Stop/Warning Box\" \" => Error opening file: .pcr Unit: 1\" style 0 -> 1", 1},
      {"vantrelix", VANTRELIX_PROGRAM, "screenshot main main.png\nquit\n",
       "dialog \"VANTREL program\" closed -> 1027"},
  };
  for (const quit_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test_temp_path(std::string("script_quit_") + c.name);
    for (const char* d : {"cfg", "runtime", "run"}) fs::create_directories(dir / d);
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    std::ofstream(dir / "quit.script") << c.script;
    ::unsetenv("TESSIVAL_KIT");
    ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "quit.script").string().c_str(), 1);
    ::setenv("TESSIVAL_KIT_LOG", (dir / "kit.log").string().c_str(), 1);
    ::setenv("TESSIVAL", (dir / "run").string().c_str(), 1);
    ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
    const auto r = platform::os::spawn(c.program, {}, (dir / "run").string(), true);
    for (const char* v : {"TESSIVAL_KIT_SCRIPT", "TESSIVAL_KIT_LOG", "TESSIVAL", "TARQUIL"}) ::unsetenv(v);
    std::ifstream in(dir / "kit.log");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    in.close();
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, c.status) << log;
    EXPECT_NE(log.find(c.question), std::string::npos) << log;
    if (std::string(c.script).find("screenshot") != std::string::npos) {
      int w = 0, h = 0, colours = 0;
      EXPECT_TRUE(platform::qt::png_summary((dir / "run" / "main.png").string(), w, h, colours));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

TEST(ScriptQuit, HeadlessRunWithoutAScriptEndsWithStatusTwo) {
  // The script backend chosen with no script file at all: the indexer's first
  // question (its input file) finds no answer and the program ends with the
  // message and status 2 (it aborted).
  const fs::path dir = test_temp_path("script_none");
  for (const char* d : {"cfg", "run"}) fs::create_directories(dir / d);
  ::setenv("TESSIVAL_KIT", "script", 1);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::setenv("TESSIVAL", (dir / "run").string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  const auto r = platform::os::spawn(VANTRELIX_PROGRAM, {}, (dir / "run").string(), true);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL", "TARQUIL"}) ::unsetenv(v);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 2);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
