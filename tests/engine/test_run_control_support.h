// Support of the run-control tests: a scratch directory per test that is the
// current directory while the test runs and is removed afterwards, capture of
// the console, and running the tessicon program with an argument vector.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"

extern char** environ;

namespace run_control_test {

namespace fs = std::filesystem;

// A fresh directory under the temporary directory, current while it lives.
class scratch_dir {
 public:
  explicit scratch_dir(const std::string& name)
      : old_(fs::current_path()),
        dir_(fs::temp_directory_path() / ("engine_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~scratch_dir() {
    crystlib::units::close_all();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path old_, dir_;
};

// The name of a scratch directory: prefix and the running test's suite and name
// (the '/' of parameterised names as '_').
inline std::string test_scratch_name(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string nm = prefix + info->test_suite_name() + "_" + info->name();
  for (char& c : nm)
    if (c == '/') c = '_';
  return nm;
}

inline void write_file(const fs::path& p, const std::string& text) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Sends the console (unit 6) to a file of the current directory while alive;
// optional keyboard input comes from a file with the given text.
class console_capture {
 public:
  explicit console_capture(const std::string& input = "", bool with_input = false) {
    crystlib::units::redirect_standard(6, "console.txt");
    if (with_input) {
      write_file("keyboard.txt", input);
      crystlib::units::redirect_standard(5, "keyboard.txt");
      input_ = true;
    }
  }
  ~console_capture() { release(); }
  std::string text() {
    release();
    return read_file("console.txt");
  }
  std::vector<std::string> lines() {
    release();
    return read_lines("console.txt");
  }

 private:
  void release() {
    if (done_) return;
    done_ = true;
    crystlib::units::redirect_standard(6, "");
    if (input_) crystlib::units::redirect_standard(5, "");
  }
  bool input_ = false, done_ = false;
};

// A value with its standard deviation.
struct value_sd {
  double value = 0, sd = 0;
};

// The number in group 1 of every line of a text that matches re, in order
// (a value of every cycle from the console messages, say).
inline std::vector<double> line_values(const std::string& text, const std::regex& re) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, re)) out.push_back(std::stod(m[1]));
  return out;
}

// The final list of refined parameters of a listing: name, value and
// standard deviation (the name stands right-aligned in its field).
inline std::map<std::string, value_sd> final_parameters(const std::string& out) {
  std::map<std::string, value_sd> p;
  const std::regex item(R"(Parameter number\s+\d+ :\s+(\S+)\s+(\S+)\s*\( \+/-\s+(\S+))");
  for (std::sregex_iterator it(out.begin(), out.end(), item), end; it != end; ++it)
    p[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
  return p;
}

// The "name value" lines of a file of true values (comment lines begin
// with '#').
inline std::map<std::string, double> read_true_values(const fs::path& p) {
  std::map<std::string, double> v;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    double x = 0;
    w >> key >> x;
    v[key] = x;
  }
  return v;
}

// Starts a program in the current directory with the arguments; its
// standard output and error go to `output`, its standard input comes from
// `input` when not empty. Returns its process number (-1 when it could not
// be started).
inline pid_t spawn_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& output, const std::string& input = "") {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The same for the tessicon program.
inline pid_t spawn_tessicon(const std::vector<std::string>& args, const std::string& output,
                            const std::string& input = "") {
  return spawn_program(TESSICON_PATH, args, output, input);
}

// The exit status of a started run, once it has ended (-1 when it did not
// exit by itself).
inline int wait_tessicon(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs it to its end: the exit status.
inline int run_tessicon(const std::vector<std::string>& args, const std::string& output,
                        const std::string& input = "") {
  return wait_tessicon(spawn_tessicon(args, output, input));
}

// Chi-square of every cycle, in order, from a run's console messages.
inline std::vector<double> cycle_chi2(const std::string& log) {
  return line_values(log, std::regex(R"(=> R-Factors:.*Chi2:\s*(\S+))"));
}

}  // namespace run_control_test
