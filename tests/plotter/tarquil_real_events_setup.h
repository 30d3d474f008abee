// The set-up both of tarquil's real-event tests share: the bundled example
// refined by the engine in a scratch folder of the test (its profile file
// made there), tarquil's settings and the runtime folder inside it, the
// kit's and the engine's variables cleared so that the Qt backend and the
// folder's own files are used, the folder made current and the application
// made. The caller removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"

inline std::filesystem::path tarquil_example_session(const char* name) {
  namespace fs = std::filesystem;
  const fs::path dir = test_temp_path(name);
  for (const char* d : {"cfg", "runtime"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
  const auto engine = platform::os::spawn_empty_input(TESSICON, {"sic_zn"}, dir.string(), true);
  EXPECT_TRUE(engine.started) << engine.error;
  EXPECT_TRUE(fs::exists(dir / "sic_zn.prf"));
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT", "TESSIVAL"}) ::unsetenv(v);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::os::set_current_directory(dir.string());
  platform::qt::ensure_app();
  return dir;
}
