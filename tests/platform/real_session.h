// The scratch session of a program run in a test's own process on the Qt
// backend: a folder of the test with the settings folder cfg/ (given to the
// programs through the settings variables named) and a private runtime
// folder, the kit's variables cleared so that the Qt backend runs unscripted,
// the folder made current and the application made. The end puts the
// working directory and the variables back and removes the folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"

class real_session {
 public:
  real_session(const char* name, std::initializer_list<const char*> settings_variables)
      : dir_(test_temp_path(name)), settings_(settings_variables) {
    for (const char* d : {"cfg", "runtime"}) std::filesystem::create_directories(dir_ / d);
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT", "TESSIVAL", "TARQUIL"}) ::unsetenv(v);
    for (const char* v : settings_) ::setenv(v, (dir_ / "cfg").string().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").string().c_str(), 1);
    here_ = platform::os::current_directory();
    platform::os::set_current_directory(dir_.string());
    platform::qt::ensure_app();
  }
  ~real_session() {
    platform::os::set_current_directory(here_);
    for (const char* v : settings_) ::unsetenv(v);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  real_session(const real_session&) = delete;
  real_session& operator=(const real_session&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::vector<const char*> settings_;
  std::string here_;
};
