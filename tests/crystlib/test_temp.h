// Scratch files of the tests: one name per process, so that tests run side by
// side (ctest -j, several builds at once) never share a file. Every path
// handed out is removed when the test process ends, file or directory with
// all it holds, so that a test that creates a directory there and fills it
// leaves nothing behind, whether it passes or fails.
//
// The programs change their working directory as a user's file dialogs do
// (into the folder of the file opened), so a test may end inside its own
// scratch folder: every test ends back in the working directory it started
// in, so that the next one, in whatever order, starts where a fresh process
// would. (Benchmarks, which share the fixtures, define TEST_TEMP_WITHOUT_GTEST.)
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#ifndef TEST_TEMP_WITHOUT_GTEST
#include <gtest/gtest.h>
#endif
#include <string>
#include <string_view>

namespace test_temp_detail {

class scratch_registry {
 public:
  void add(const std::filesystem::path& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.insert(p);
  }
  ~scratch_registry() { remove_all(); }
  void remove_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& p : paths_) {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
    paths_.clear();
  }

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

inline scratch_registry& registry() {
  static scratch_registry r;
  return r;
}

#ifndef TEST_TEMP_WITHOUT_GTEST
class working_directory_keeper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::error_code ec;
    start_ = std::filesystem::current_path(ec);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    if (!start_.empty()) std::filesystem::current_path(start_, ec);
  }

 private:
  std::filesystem::path start_;
};

// The programs keep their settings in the configuration folder
// ($XDG_CONFIG_HOME/tessival when no variable of theirs is set): a test
// process gets a scratch one, so that no test writes into the user's own.
inline const bool configuration_folder_kept = [] {
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("crystlib_" + std::to_string(::getpid()) + "_config_home");
  registry().add(p);
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  ::setenv("XDG_CONFIG_HOME", p.c_str(), 1);
  return true;
}();

inline const bool working_directory_kept = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new working_directory_keeper);
  return true;
}();
#endif

}  // namespace test_temp_detail

// Removes the scratch paths of this process now: for a process that ends
// without its destructors (_Exit in a death test's child).
inline void test_temp_remove_now() { test_temp_detail::registry().remove_all(); }

inline std::filesystem::path test_temp_path(std::string_view name) {
  std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("crystlib_" + std::to_string(::getpid()) + "_" + std::string(name));
  test_temp_detail::registry().add(p);
  return p;
}
