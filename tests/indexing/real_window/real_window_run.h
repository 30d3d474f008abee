// One run of an indexer in a real window: the Qt backend (under Xvfb) with
// the script of answers in the folder, the folder's cfg/ as the settings
// folder and a private runtime folder; the program starts in the folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/os.h"

inline platform::os::spawn_result run_in_real_window(const std::filesystem::path& dir, const std::string& script,
                                                     const char* program, const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "cfg");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  std::ofstream(dir / "run.script") << script;
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "run.script").string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  return platform::os::spawn(program, args, dir.string(), true);
}
