// Test support for the dichotomy indexer: the line lists of known cells that
// scripts/gen_vantrel_fixtures.py wrote, the records filled from them as the
// main program fills them (2theta input, the default error of 0.03 deg), the
// search calls as the driver makes them, and the listing read back.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"
#include "test_temp.h"

namespace vantrel_test {

namespace v4 = indexing::vantrel04;

struct known_case {
  std::string name;
  int system = 0;
  double cell[6] = {};
  double zero = 0;
  double niggli[6] = {};  // Niggli cell of the true cell
  std::vector<float> two_theta;
};

inline std::vector<known_case> load_cases() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/indexing/vantrel_cases.txt");
  std::vector<known_case> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) != 0) continue;
    std::istringstream s(line.substr(5));
    known_case c;
    int n = 0;
    s >> c.name >> c.system;
    for (double& x : c.cell) s >> x;
    s >> c.zero >> n;
    for (double& x : c.niggli) s >> x;
    for (int i = 0; i < n && std::getline(in, line); ++i) c.two_theta.push_back(std::stof(line));
    out.push_back(c);
  }
  return out;
}

inline known_case find_case(const std::string& name) {
  for (auto& c : load_cases())
    if (c.name == name) return c;
  return {};
}

struct run_options {
  int n_lines = 0;  // lines searched (0: all)
  int n_imp = 0;
  int zero_refine = 0;
  float fom_min = 10.0f;
  float vol_max = 2500.0f;
  float eps = 0.0f;  // 2theta error; 0: the default
};

// Lines of 2theta (degrees, ascending) into the records, as the main program
// converts an input with ITYPE 2, and the constants of a run.
inline void fill_records(const std::vector<float>& tt, const run_options& o) {
  using namespace v4;
  init_vantrel04();
  // A new search, as the driver starts one: nothing of the triclinic budget
  // spent (a test whose search spent it leaves it so).
  reset_triclinic_budget();
  indexing::vantrel_mess::progress.clear();
  const float wave = 1.540598f;
  const float pi = 4.0f * std::atan(1.0f);
  vpi.pi_value = pi;
  dsd.deg_to_rad = pi / 180.0f;
  dsd.rad_to_deg = 180.0f / pi;
  dsd.half_wave = wave / 2.0f;
  dsd.q_scale = 1e8f;
  dsd.step(1) = 0.4f;
  for (int k = 2; k <= 7; ++k) dsd.step(k) = dsd.step(1) / float(1 << (k - 1));
  float eps = o.eps > 1e-5f ? o.eps : 0.03f * wave * 0.6490986f;
  jcount.err_max = eps + 0.015f;
  const int n_read = static_cast<int>(tt.size());
  for (int i = 1; i <= n_read; ++i) {
    const float x = tt[i - 1];
    dsd.line_2theta(i) = x;
    const float t = 0.5f * x * dsd.deg_to_rad;
    const float d = dsd.half_wave / std::sin(t);
    dsd.line_pos(i) = d;
    dsd.line_err(i) = d * eps * dsd.deg_to_rad * 0.5f / std::tan(t);
    dsd.line_q(i) = 1.0f / (d * d);
    dsd.line_dq(i) = 2.0f * dsd.line_err(i) / (d * d * d);
    dsd.line_iq(i) = static_cast<int>(1e8f * dsd.line_q(i));
    dsd.line_idq(i) = static_cast<int>(1e8f * dsd.line_dq(i));
  }
  dsd.n_lines_read = n_read;
  dsd.n_lines = o.n_lines > 0 ? o.n_lines : n_read;
  jcount.n_used = dsd.n_lines;
  auto margin = [&](int j) {
    return 2.0f * dsd.line_q(j) * jcount.err_max * dsd.deg_to_rad / std::tan(dsd.line_2theta(j) * dsd.deg_to_rad / 2);
  };
  jcount.q_margin = margin(dsd.n_lines);
  jcount.q_margin_read = margin(n_read);
  dsd.unindexed_limit = std::abs(o.n_imp) + 1;
  i_optimiz.optimize_flag = o.n_imp < 0 ? 1 : 0;
  i_optimiz.optimize_limit = std::abs(o.n_imp) + 1;
  jcount.fom_min = o.fom_min;
  jcount.zero_refine = o.zero_refine;
  dsd.search_mode = 1;
  dsd.vol_max = o.vol_max;
  dsd.shell_vmin = 0.0f;
  dsd.shell_vmax = o.vol_max;
  jcount.n_solutions = 0;
  solut.n_stored = 0;
}

// Searches one system over the whole volume range as the driver calls it.
inline void search(int system, float amax = 25.0f, float bmax = 25.0f, float cmax = 25.0f) {
  using namespace v4;
  const int u = i_optimiz.optimize_limit;
  const float amin = dsd.line_pos(u) - dsd.line_err(u);
  if (system == 1) {
    cubique(amin, amax, static_cast<int>((amax - amin) / 0.4f + 1));
  } else if (system == 2 || system == 3) {
    tethex(2.5f, static_cast<int>((amax - 2.5f) / 0.4f + 1), static_cast<int>((cmax - 2.5f) / 0.4f + 1),
           system == 2 ? -1 : 1);
  } else if (system == 4) {
    float bmin = dsd.line_pos(u + 1) - dsd.line_err(u + 1);
    if (std::fabs(2 * dsd.line_pos(u + 1) - dsd.line_pos(u)) <= dsd.line_err(u) + 2 * dsd.line_err(u + 1))
      bmin = dsd.line_pos(u + 2) - dsd.line_err(u + 2);
    orthor(amin, bmin, 2.5f, static_cast<int>((amax - amin) / 0.4f + 1), static_cast<int>((bmax - bmin) / 0.4f + 1),
           static_cast<int>((cmax - 2.5f) / 0.4f + 1));
  } else if (system == 5) {
    // Passes over widening limits of a-perp, b and c-perp, beta 90 to 125 deg.
    float bmin = dsd.line_pos(u + 1) - dsd.line_err(u + 1);
    if (std::fabs(2 * dsd.line_pos(u + 1) - dsd.line_pos(u)) <= dsd.line_err(u) + 2 * dsd.line_err(u + 1))
      bmin = dsd.line_pos(u + 2) - dsd.line_err(u + 2);
    const float be_min = 90.0f * dsd.deg_to_rad, be_max = 125.0f * dsd.deg_to_rad;
    const float s_max = std::sin(be_max), s_min = std::sin(be_min);
    const float a_low = bmin * s_max, b_low = 2.5f;
    const float t = a_low - 2.5f * s_max;
    int k = static_cast<int>(std::lround(t / 0.4f));
    if (0.4f * float(k) < t) ++k;
    const float c_low = a_low - 0.4f * float(k);
    const float w = 2.0f / std::sqrt(dsd.line_q(1) - dsd.line_dq(1)) + 0.5f;
    const float a1 = amax * s_min, c1 = cmax * s_min;
    float a_lim = std::min(s_min * w, a1), b_lim = std::min(w, bmax), c_lim = std::min(c1, a_lim);
    amaxdd.first_dmin = amin;
    mono.first_pass = 1;
    for (;;) {
      mono.a_max_mono = std::min(a_lim / s_max, amax);
      const float vmax_before = dsd.vol_max;
      monoc1(a_low, static_cast<int>((a_lim - a_low) / 0.4f), static_cast<int>((b_lim - b_low) / 0.4f), c_low,
             static_cast<int>((c_lim - c_low) / 0.4f), be_max, be_min, b_low);
      if (dsd.vol_max != vmax_before) break;
      if (a_lim >= a1 && b_lim >= bmax && c_lim >= std::min(a_lim, c1)) break;
      mono.prev_ap_max = a_lim;
      mono.prev_b_max = b_lim;
      mono.prev_cp_max = c_lim;
      mono.first_pass = 0;
      a_lim = std::min(a_lim + 8.0f, a1);
      b_lim = std::min(b_lim + 8.0f, bmax);
      c_lim = std::min(std::min(c_lim + 8.0f, a_lim), c1);
    }
  }
}

// The listing (unit 8) and the condensed results (unit 22) in scratch files.
class listing_files {
 public:
  explicit listing_files(const std::string& tag)
      : listing_(test_temp_path(tag + ".ind")), condensed_(test_temp_path(tag + ".ucp")) {
    crystlib::units::open_unit(8, listing_.string(), "replace");
    crystlib::units::open_unit(v4::condensed_unit, condensed_.string(), "replace");
  }
  ~listing_files() { close(); }
  void close() {
    crystlib::units::close_unit(8);
    crystlib::units::close_unit(v4::condensed_unit);
  }
  std::string listing() {
    close();
    return slurp(listing_);
  }
  std::string condensed() {
    close();
    return slurp(condensed_);
  }

 private:
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path listing_, condensed_;
};

}  // namespace vantrel_test
