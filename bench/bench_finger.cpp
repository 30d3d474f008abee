// The axial-divergence profile as a refinement's last cycle asks for it over a
// pattern: a few reflections whose windows reach 30 widths either side of
// their peaks (S/L = D/L = 0.0264, a neutron pattern of 0.05-degree steps).
// The cycle's sums take each window in runs of eight points with the
// derivatives but those by S/L and D/L; the agreement walk after them asks
// for the values alone of the same windows in runs of 64 points with the zero
// moved (the refined zero shifts every peak: no value of the sums serves),
// the values kept for the end of the run, which asks for them again (argument
// 1), or that walk alone, as after a cycle the next one follows (argument 0:
// nothing kept). Each iteration takes another mixing, so that nothing an
// iteration before formed answers. The rate is points per second of the
// walks that form values.
//
// BM_FingerCycleRuns: the cycle's runs alone, with the axial lengths of the
// pattern (argument 0) or S/L = D/L = 0.001 (argument 1), where every
// reflection's rule has few nodes and what each run costs apart from its
// nodes is most of its cost. The rate is points per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"

namespace {

namespace pf = crystlib::prof_finger;

struct walk_model {
  std::vector<float> grid;
  std::vector<float> peaks;
  float H = 0.3f, L = 0.0264f, wdt = 30.0f, shift = -0.0004f;
  walk_model() {
    for (int i = 0; i <= 2060; ++i) grid.push_back(5.0f + 0.05f * static_cast<float>(i));
    for (const float p : {18.5f, 27.25f, 33.1f, 41.7f, 52.35f, 64.0f, 78.45f, 96.2f}) peaks.push_back(p);
  }
  // The points of the window of the peak at c: first and count.
  std::pair<int, int> window(float c) const {
    const auto lo = std::lower_bound(grid.begin(), grid.end(), c - wdt * H);
    const auto hi = std::upper_bound(grid.begin(), grid.end(), c + wdt * H);
    return {static_cast<int>(lo - grid.begin()), static_cast<int>(hi - lo)};
  }
};

// The cycle's runs with the derivatives over every window.
int cycle_runs(const walk_model& m, float eta) {
  float points[8], values[8][6];
  int formed = 0;
  for (const float c : m.peaks) {
    const auto [first, n] = m.window(c);
    for (int q = 0; q < n;) {
      const int got = pf::prof_val_asym_run(eta, m.H, m.L, m.L, m.grid[static_cast<std::size_t>(first + q)], c, points,
                                            values, false);
      benchmark::DoNotOptimize(values[0][0]);
      q += std::max(got, 1);
    }
    formed += n;
  }
  return formed;
}

// The values alone over every window with the zero moved, 64 points a run.
int value_walk(const walk_model& m, float eta, std::vector<float>& P) {
  int formed = 0;
  for (const float p : m.peaks) {
    const float c = p + m.shift;
    const auto [first, n] = m.window(c);
    P.resize(static_cast<std::size_t>(n));
    for (int b = 0; b < n; b += 64)
      pf::prof_values(eta, m.H, m.L, m.L, c, m.grid.data() + first + b, P.data() + b, std::min(64, n - b), true);
    benchmark::DoNotOptimize(P.data());
    formed += n;
  }
  return formed;
}

void BM_FingerLastCycleWalks(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const bool whole = state.range(0) == 1;
  const walk_model m;
  pf::set_pattern_points(m.grid.data(), static_cast<int>(m.grid.size()));
  const bool lists = pf::keep_pass_lists(false), alone = pf::keep_values_alone(whole);
  std::vector<float> P;
  long long formed = 0;
  float eta = 0.4f;
  for (auto _ : state) {
    eta = std::nextafter(eta, 1.0f);
    if (whole) formed += cycle_runs(m, eta);
    formed += value_walk(m, eta, P);
    // The end of the run: the same windows again (the walk's lists answer).
    if (whole) value_walk(m, eta, P);
  }
  pf::keep_pass_lists(lists);
  pf::keep_values_alone(alone);
  pf::set_pattern_points(nullptr, 0);
  state.SetItemsProcessed(formed);
}
BENCHMARK(BM_FingerLastCycleWalks)->Arg(0)->Arg(1);

void BM_FingerCycleRuns(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  walk_model m;
  if (state.range(0) == 1) m.L = 0.001f;
  pf::set_pattern_points(m.grid.data(), static_cast<int>(m.grid.size()));
  long long formed = 0;
  float eta = 0.4f;
  for (auto _ : state) {
    eta = std::nextafter(eta, 1.0f);
    formed += cycle_runs(m, eta);
  }
  pf::set_pattern_points(nullptr, 0);
  state.SetItemsProcessed(formed);
}
BENCHMARK(BM_FingerCycleRuns)->Arg(0)->Arg(1);

}  // namespace
