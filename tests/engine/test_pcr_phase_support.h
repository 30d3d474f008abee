// Helpers of the phase-block tests of the control-file reader: the corpus
// path, a scratch directory per test, reading a control file as the run
// does and the message lines of the last error.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/zv_pcr.h"

namespace pcr_phase_test {

namespace fs = std::filesystem;

inline fs::path corpus(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "pcr" / name; }

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Scratch directory of one test, removed with everything in it.
class scratch_dir {
 public:
  scratch_dir() {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("engine_pcr_phase_" + std::to_string(::getpid()) + "_" + t->test_suite_name() + "_" + t->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~scratch_dir() {
    crystlib::units::close_unit(1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  fs::path dir_;
};

// Reads a control file as the run does: unit 1 open on it, the data file
// named on the command line. Returns the error code.
inline int read_file(const fs::path& p) {
  namespace ti = engine::tessival_inout;
  ti::FILENAM = (p.parent_path() / p.stem()).string();
  ti::FILEDAT(1) = "data";
  ti::EXTDAT(1).clear();
  ti::file_error = false;
  EXPECT_EQ(crystlib::units::open_unit(1, p.string(), "old", "asis", "read"), 0) << p;
  engine::read_pcr_mod::read_pcr();
  crystlib::units::close_unit(1);
  return crystlib::string_utilities::iErr_fmt;
}

inline std::string messages() {
  namespace su = crystlib::string_utilities;
  std::string s;
  for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) s += su::Mess_FindFMT.txt(i) + "\n";
  return s;
}

// Replaces the first occurrence of `from` in `text` (which must hold it).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
  return text;
}

}  // namespace pcr_phase_test
