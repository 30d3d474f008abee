// Scratch files of the tests: one name per process, so that tests run side by
// side (ctest -j, several builds at once) never share a file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path test_temp_path(std::string_view name) {
  return std::filesystem::temp_directory_path() / ("crystlib_" + std::to_string(::getpid()) + "_" + std::string(name));
}
