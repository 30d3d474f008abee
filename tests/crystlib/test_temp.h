// Scratch files of the tests: one name per process, so that tests run side by
// side (ctest -j, several builds at once) never share a file. Every path
// handed out is removed when the test process ends, file or directory with
// all it holds, so that a test that creates a directory there and fills it
// leaves nothing behind, whether it passes or fails.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace test_temp_detail {

class scratch_registry {
 public:
  void add(const std::filesystem::path& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.insert(p);
  }
  ~scratch_registry() {
    for (const auto& p : paths_) {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  }

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

inline scratch_registry& registry() {
  static scratch_registry r;
  return r;
}

}  // namespace test_temp_detail

inline std::filesystem::path test_temp_path(std::string_view name) {
  std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("crystlib_" + std::to_string(::getpid()) + "_" + std::string(name));
  test_temp_detail::registry().add(p);
  return p;
}
