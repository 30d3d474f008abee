// The editor started as a program on the Qt backend, driven by a script of
// kit answers: the script dir/run.script, the kit's log dir/run.log, the
// settings folder dir/cfg and the runtime folder dir/runtime, the run in dir
// waited for.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/os.h"

inline platform::os::spawn_result run_scrivel_script(const std::filesystem::path& dir, const std::string& pcr) {
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL", (dir / "cfg").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "run.script").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "run.log").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  auto r = platform::os::spawn(SCRIVEL_EXE, {pcr}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL_KIT_LOG");
  return r;
}
