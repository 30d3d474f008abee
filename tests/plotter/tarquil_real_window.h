// tarquil's real-window tests: tarquil started on the Qt backend in a
// scratch folder with a script of answers and events, its settings and Qt's
// runtime folder kept in that folder, and its kit log read back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"

struct tarquil_window_run {
  platform::os::spawn_result result;
  std::string log;  // the kit log of the session
};

// Runs tarquil (with the command-line arguments given, none by default) in
// `dir` on the script text and waits for its end.
inline tarquil_window_run run_tarquil_window(const std::filesystem::path& dir, const std::string& script,
                                             const std::vector<std::string>& arguments = {}) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "cfg");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  std::ofstream(dir / "tarquil.script") << script;
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "tarquil.script").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "kit.log").string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  tarquil_window_run run;
  run.result = platform::os::spawn(TARQUIL_PROGRAM, arguments, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL_KIT_LOG");
  ::unsetenv("TARQUIL");
  std::ifstream in(dir / "kit.log");
  run.log.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

// The kit-log line of Exit's question answered Yes.
inline const char* const tarquil_quit_line =
    "message_box \"Tarquil\" \"Do you really want to quit Tarquil?\" style 36 -> 6";

// The picture of the main window: 0.8 x 0.8 of the 1280 x 1024 screen, with
// more than `colours` colours.
inline void expect_tarquil_window_picture(const std::string& shot, int colours) {
  int w = 0, h = 0, found = 0;
  ASSERT_TRUE(platform::qt::png_summary(shot, w, h, found)) << shot;
  EXPECT_NEAR(w, 1024, 24);
  EXPECT_NEAR(h, 819, 60);
  EXPECT_GT(found, colours);
}
