// Helpers of the trial-and-error indexer's tests: a data set given as text or
// taken from a fixture is opened as the input unit, the listing and the
// condensed file go to scratch files that the helper removes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_io.h"

namespace morlin_test {

namespace mo = indexing::morlin;
namespace fs = std::filesystem;

inline std::string fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/indexing/" + name; }

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> v;
  std::ifstream in(p);
  for (std::string s; std::getline(in, s);) v.push_back(s);
  return v;
}

// One run: scratch directory, input on unit 8, listing on 7, condensed on 9.
class run_files {
 public:
  explicit run_files(const std::string& input_text, const std::string& tag = "run") {
    dir_ = fs::temp_directory_path() / ("morlin_" + std::to_string(::getpid()) + "_" + tag + "_" +
                                        std::to_string(counter()++));
    fs::create_directories(dir_);
    input_ = dir_ / "input.dat";
    std::ofstream(input_) << input_text;
    open();
  }
  static run_files from_fixture(const std::string& name) {
    std::ifstream in(fixture(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return run_files(ss.str(), name.substr(0, name.find('.')));
  }
  run_files(run_files&& o) noexcept : dir_(std::move(o.dir_)), input_(std::move(o.input_)) { o.dir_.clear(); }
  ~run_files() {
    namespace un = crystlib::units;
    un::close_unit(mo::in_unit);
    un::close_unit(mo::out_unit);
    un::close_unit(mo::condensed_unit);
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  std::vector<std::string> listing() {
    crystlib::units::flush_unit(mo::out_unit);
    return read_lines(dir_ / "input.out");
  }
  std::vector<std::string> condensed() {
    crystlib::units::flush_unit(mo::condensed_unit);
    return read_lines(dir_ / "input.cnd");
  }
  mo::label_list labels{mo::max_obs_lines}, saved{mo::max_obs_lines};

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  void open() {
    namespace un = crystlib::units;
    mo::reset_run_data();
    mo::input_file_name = input_.string();
    un::open_unit(mo::in_unit, input_.string(), "old", "asis", "read");
    un::open_unit(mo::out_unit, (dir_ / "input.out").string(), "replace");
    un::open_unit(mo::condensed_unit, (dir_ / "input.cnd").string(), "replace");
  }
  fs::path dir_, input_;
};

}  // namespace morlin_test
