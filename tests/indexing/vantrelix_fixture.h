// Test support of the dichotomy indexer's windowed program: a scratch folder
// per test that also holds the configuration folder, whole runs through the
// script backend, and the files of a run read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/test_pcr_phase_support.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/script/script.h"
#include "test_temp.h"

namespace vantrelix_test {

namespace fs = std::filesystem;

using pcr_phase_test::slurp;

inline std::vector<std::string> lines_of(const fs::path& p) {
  std::istringstream in(slurp(p));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The 2theta values of a control file: the ends of its two excluded
// regions, then the position and level of each background point.
inline std::vector<float> pcr_two_theta_values(const fs::path& pcr) {
  const std::vector<std::string> lines = lines_of(pcr);
  std::vector<float> regions, points;
  auto take = [](std::vector<float>& v, const std::string& l) {
    std::istringstream in(l);
    for (float x; in >> x;) v.push_back(x);
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("! Excluded regions", 0) == 0 && i + 2 < lines.size())
      take(regions, lines[i + 1]), take(regions, lines[i + 2]);
    if (lines[i].rfind("!  2Theta/TOF   Background", 0) == 0)
      for (std::size_t k = i + 1; k < lines.size() && lines[k].rfind("!", 0) != 0; ++k) take(points, lines[k]);
  }
  regions.insert(regions.end(), points.begin(), points.end());
  return regions;
}

// The NaCl peak list of the README's example.
inline const char* nacl_input() {
  return "! DATA FILE: nacl\n"
         "! INSTRM:  0\n"
         "NaCl, Cu K-alpha1, the first ten lines\n"
         "10 2 1 0 0 0 0 0              ! N,ITYPE,JC,JT,JH,JO,JM,JTR\n"
         "25. 25. 25. 0. 2500. 0. 0.    ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n"
         "1.540598 0. 0. 0.             ! WAVE,POIMOL,DENS,DELDEN\n"
         "0.03 10.                      ! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP\n"
         "27.366\n31.705\n45.450\n53.872\n56.476\n66.231\n73.070\n75.293\n83.992\n90.414\n";
}

// A scratch folder with a configuration folder cfg/ that $TARQUIL names;
// the clock is fixed at 19/12/2026 10:20:30.
class scratch {
 public:
  explicit scratch(const std::string& tag) : dir_(test_temp_path("vantrelix_" + tag)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cfg");
    ::setenv("TARQUIL", (dir_ / "cfg").string().c_str(), 1);
    platform::os::set_test_clock(platform::os::date_time{2026, 12, 19, 10, 20, 30, 0}, 0);
  }
  ~scratch() {
    ::unsetenv("TARQUIL");
    platform::os::set_test_clock(std::nullopt);
    platform::script::uninstall();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// A whole run on the arguments with the answers; the log in *log.
inline int run(const std::vector<std::string>& args, const std::vector<std::string>& answers,
               std::vector<std::string>* log = nullptr) {
  platform::script::install(answers);
  const int status = indexing::vantrelix::run(args);
  if (log) *log = platform::script::log();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  platform::script::uninstall();
  return status;
}

}  // namespace vantrelix_test
