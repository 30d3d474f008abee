// Scratch files of the plotter's tests: written from lines, read back as
// lines, or opened on a unit of the library's unit table.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "test_temp.h"

inline void write_lines(const std::filesystem::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p);
  for (const std::string& l : lines) out << l << '\n';
}

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A scratch folder named by prefix and the running test, made, and made
// tarquil's own folder (TARQUIL): the settings file it reads lies there.
inline std::filesystem::path tarquil_scratch(const std::string& prefix) {
  const std::filesystem::path dir =
      test_temp_path(prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  ::setenv("TARQUIL", dir.c_str(), 1);
  return dir;
}

// A scratch file of the lines, opened for reading on a free unit.
inline int open_lines(const std::string& name, const std::vector<std::string>& lines) {
  const std::filesystem::path path = test_temp_path(name);
  write_lines(path, lines);
  const int unit = crystlib::units::free_unit();
  EXPECT_EQ(crystlib::units::open_unit(unit, path.string(), "old"), 0);
  return unit;
}
