// Support of the tests of the console companion programs: reading files back
// and a test that runs a program in a scratch directory of its own with the
// screen, and the keyboard when answers are given, on files there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "tests/crystlib/test_temp.h"

namespace tools_test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}
inline std::vector<double> numbers_of(const std::string& text) {
  std::vector<double> v;
  std::istringstream s(text);
  for (double x; s >> x;) v.push_back(x);
  return v;
}

class console_run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path(std::string("tools_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Runs program(args) with the answers on the keyboard; the screen goes to
  // `screen`, the error stream to `errors`.
  template <class Program>
  int run_program(Program&& program, const std::vector<std::string>& args, const std::string& answers) {
    namespace un = crystlib::units;
    std::ofstream("answers.txt") << answers;
    un::redirect_standard(un::stdin_unit, "answers.txt");
    un::redirect_standard(un::stdout_unit, "screen.txt");
    un::redirect_standard(un::stderr_unit, "errors.txt");
    const int rc = program(args);
    un::redirect_standard(un::stderr_unit, "");
    un::redirect_standard(un::stdout_unit, "");
    un::redirect_standard(un::stdin_unit, "");
    screen = slurp("screen.txt");
    errors = slurp("errors.txt");
    fs::remove("screen.txt");
    fs::remove("errors.txt");
    fs::remove("answers.txt");
    return rc;
  }
  fs::path dir_, old_;
  std::string screen, errors;
};

}  // namespace tools_test
