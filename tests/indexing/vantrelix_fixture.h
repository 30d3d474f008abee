// Test support of the dichotomy indexer's windowed program: a scratch folder
// per test that also holds the configuration folder, whole runs through the
// script backend, and the files of a run read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// The first n lines of a cell (a, b, c in angstrom, alpha, beta, gamma in
// degrees) with every h k l of a primitive lattice up to 6, as d, 2theta at
// lambda and Q = 1/d**2, by decreasing d; a line within 0.03 degrees of the
// one before it is left out, as one peak of a measured pattern.
struct cell_line {
  double d, two_theta, q;
};
inline std::vector<cell_line> cell_lines(const std::array<double, 6>& cell, int n, double lambda = 1.540598) {
  const double r = 3.14159265358979323846 / 180.0;
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * r), cb = std::cos(cell[4] * r), cg = std::cos(cell[5] * r);
  // The metric tensor and its inverse, the reciprocal one.
  const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  double gi[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      gi[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  std::vector<double> qs;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const int v[3] = {h, k, l};
        double q = 0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q += gi[i][j] * v[i] * v[j];
        qs.push_back(q);
      }
  std::sort(qs.begin(), qs.end());
  std::vector<cell_line> out;
  for (double q : qs) {
    const double s = lambda * std::sqrt(q) / 2.0;
    if (s >= 1.0 || static_cast<int>(out.size()) == n) break;
    const double tt = 2.0 * std::asin(s) / r;
    if (!out.empty() && tt - out.back().two_theta < 0.03) continue;
    out.push_back({1.0 / std::sqrt(q), tt, q});
  }
  return out;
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
