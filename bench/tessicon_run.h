// One run of the engine for the whole-process benchmarks: tessicon started
// from an argument vector in a job's folder, its console output into
// run.log there, timed from start to exit.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The engine the benchmarks run: the build's own, or the one named by
// BENCH_TESSICON (an absolute path), so that a kept copy of an earlier build
// can be timed by the same benchmark.
inline std::string tessicon_path() {
  const char* other = std::getenv("BENCH_TESSICON");
  return other && *other ? std::string(other) : std::string(TESSICON_PATH);
}

// Runs `tessicon code code` in dir; the wall time in seconds, negative when
// the run could not start or did not end with status 0.
inline double run_tessicon_in(const std::filesystem::path& dir, const char* code) {
  std::vector<std::string> all{tessicon_path(), code, code};
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::filesystem::path log = dir / "run.log";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1.0;
}

// One cycle of a job from its runs with 1 and with 11 cycles (in the scratch
// folders one and eleven): the cycle, (t11 - t1) / 10, and the rest of the
// 1-cycle run, in seconds; ok false when a run failed.
struct cycle_split {
  bool ok;
  double cycle, fixed;
};
inline cycle_split time_one_cycle(const std::filesystem::path& one, const std::filesystem::path& eleven,
                                  const char* code) {
  const double t1 = run_tessicon_in(one, code), t11 = run_tessicon_in(eleven, code);
  if (t1 < 0.0 || t11 < 0.0) return {false, 0.0, 0.0};
  const double cycle = (t11 - t1) / 10.0;
  return {true, cycle, t1 - cycle};
}

inline std::string read_text_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch copy of the job `code` (its .pcr and .dat, when there is one)
// from src, removed with the object. With ncy > 0 the control file runs ncy cycles with Eps 0, so
// that no cycle ends the run; edit, when given, changes the control text
// further before it is written.
struct scratch_job {
  std::filesystem::path dir;
  scratch_job(const std::filesystem::path& src, const std::string& code, const std::string& tag, int ncy,
              void (*edit)(std::string&, const void*) = nullptr, const void* edit_arg = nullptr) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / (tag + "_" + std::to_string(getpid()) + "_" + code + "_" + std::to_string(ncy));
    fs::create_directories(dir);
    if (fs::exists(src / (code + ".dat")))
      fs::copy_file(src / (code + ".dat"), dir / (code + ".dat"), fs::copy_options::overwrite_existing);
    std::string pcr = read_text_file(src / (code + ".pcr"));
    if (ncy > 0) {
      char line[32];
      std::snprintf(line, sizeof line, "\n%3d  0.00  ", ncy);
      pcr = std::regex_replace(pcr, std::regex(R"(\n\s*\d+\s+0\.\d+\s+(?=1\.00))"), line,
                               std::regex_constants::format_first_only);
    }
    if (edit) edit(pcr, edit_arg);
    std::ofstream(dir / (code + ".pcr")) << pcr;
  }
  ~scratch_job() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  scratch_job(const scratch_job&) = delete;
  scratch_job& operator=(const scratch_job&) = delete;
};
