// Helpers of the tests of the control-file reader and writer: the corpus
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

// Scratch directory of one test, named after the test and removed with
// everything in it (made writable first, for tests that lock it).
class scratch_dir {
 public:
  explicit scratch_dir(const std::string& prefix = "engine_pcr_phase_") {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (prefix + std::to_string(::getpid()) + "_" + t->test_suite_name() + "_" + t->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~scratch_dir() {
    crystlib::units::close_unit(1);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Reads a control file as the run does: unit 1 open on it, the data file
// named on the command line. Returns the error code; keep_open leaves unit 1
// open for the writer.
inline int read_file(const fs::path& p, const std::string& data_name = "data", bool keep_open = false) {
  namespace ti = engine::tessival_inout;
  ti::FILENAM = (p.parent_path() / p.stem()).string();
  ti::FILEDAT(1) = data_name;
  ti::EXTDAT(1).clear();
  ti::file_error = false;
  ti::file_error_mess.clear();
  EXPECT_EQ(crystlib::units::open_unit(1, p.string(), "old", "asis", "read"), 0) << p;
  engine::read_pcr_mod::read_pcr();
  if (!keep_open) crystlib::units::close_unit(1);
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
