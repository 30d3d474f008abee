// Peak-shape evaluation per point: the pseudo-Voigt through the dispatch, the
// axial-divergence profile without and with asymmetry (its reflection part
// prepared once per reflection, and prepared at every point for comparison),
// the values alone of a window asked for again, and the time-of-flight
// shapes. Each iteration walks the points of one reflection's window; the
// rate is points per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/prfx.h"

namespace {

namespace pf = crystlib::prof_finger;
namespace tof = crystlib::tof_profiles;
namespace pr = engine::prfx;
constexpr int kPoints = 200;

// Points across +-5 widths of a peak at tth0 of width H.
float point(int i, float tth0, float H) { return tth0 - 5.0f * H + (10.0f * H * i) / kPoints; }

void BM_PseudoVoigtDispatch(benchmark::State& state) {
  pr::iph = 1;
  engine::fcal1::shape_eta(1, 1) = 0.4f;
  const float H = 0.08f;
  pr::tl1 = H;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      pr::delta = point(i, 0.0f, H);
      s += engine::fcal1::profil(1, 5, (pr::delta / H) * (pr::delta / H), 0.0f);
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PseudoVoigtDispatch);

// Axial divergence; argument: 2theta0 in degrees, 0 for no asymmetry (10
// degrees with use_asym false).
void BM_AxialDivergence(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const bool asym = state.range(0) > 0;
  const float tth0 = asym ? static_cast<float>(state.range(0)) : 10.0f;
  const float H = 0.08f;
  pf::finger_reflection r;
  pf::finger_prepare(r, 0.03f, 0.02f, tth0, asym);
  state.counters["nodes"] = r.nnodes;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float dt, dh, de, ds, dd, p;
      pf::prof_val(0.4f, H, 0.03f, 0.02f, point(i, tth0, H), tth0, dt, dh, de, ds, dd, p, asym);
      s += p + ds;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AxialDivergence)->Arg(0)->Arg(10)->Arg(40)->Arg(120);

// The same with the reflection part formed again at every point, as without
// the per-reflection preparation.
void BM_AxialDivergenceUnprepared(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const float tth0 = static_cast<float>(state.range(0));
  const float H = 0.08f;
  pf::finger_reflection r;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float dt, dh, de, ds, dd, p;
      pf::finger_prepare(r, 0.03f, 0.02f, tth0, true);
      pf::prof_val_prepared(r, 0.4f, H, point(i, tth0, H), dt, dh, de, ds, dd, p);
      s += p + ds;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AxialDivergenceUnprepared)->Arg(10)->Arg(40);

// A reflection's window of pattern points asked for its values alone twice
// after a pass of the sums, as the last cycle's agreement factors and then
// the end-of-run contributions ask for it (the second time from the values
// the first kept); argument: S/L = D/L in units of 1e-4 (10: a small rule,
// 264: a large one), the peak at 30 degrees. Each iteration starts a new
// pass with one point of the sums of a reflection of a large rule (the
// values kept belong to one pass).
void BM_AxialDivergenceWindowAgain(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const float L = 1.0e-4f * static_cast<float>(state.range(0)), tth0 = 30.0f, H = 0.08f;
  std::vector<float> grid;
  for (int i = 0; i <= 2000; ++i) grid.push_back(20.0f + 0.01f * static_cast<float>(i));
  pf::set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const float* window = grid.data() + 900;  // 29 .. 31 degrees
  constexpr int kWindow = 200;
  std::vector<float> P(kWindow);
  for (auto _ : state) {
    float dt, dh, de, ds, dd, p;
    pf::prof_val(0.4f, H, 0.0264f, 0.0264f, window[0], 30.5f, dt, dh, de, ds, dd, p, true);
    for (int twice = 0; twice < 2; ++twice)
      for (int b = 0; b < kWindow; b += 64)
        pf::prof_values(0.4f, H, L, L, tth0, window + b, P.data() + b, std::min(64, kWindow - b), true);
    benchmark::DoNotOptimize(P.data());
  }
  pf::set_pattern_points(nullptr, 0);
  state.SetItemsProcessed(state.iterations() * 2 * kWindow);
}
BENCHMARK(BM_AxialDivergenceWindowAgain)->Arg(10)->Arg(264);

// A window of 30 widths either side of a peak at 30 degrees (S/L = D/L =
// 0.0264), walked as a cycle walks it: the runs of points with the
// derivatives but those by S/L and D/L (argument 1), or the values alone
// (argument 0), nothing kept for a later walk. Most points lie in the tails,
// where the Gaussian adds nothing. Each iteration takes another mixing, so
// that no block of the iteration before answers.
void BM_AxialDivergenceWideWindow(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const bool derivs = state.range(0) == 1;
  const float tth0 = 30.0f, H = 0.08f, L = 0.0264f;
  std::vector<float> grid;
  for (int i = 0; i <= 1000; ++i) grid.push_back(25.0f + 0.01f * static_cast<float>(i));
  pf::set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const bool lists = pf::keep_pass_lists(false), alone = pf::keep_values_alone(false);
  const float* window = grid.data() + 260;  // 27.6 .. 32.4 degrees
  constexpr int kWindow = 480;
  std::vector<float> P(kWindow);
  float points[8], values[8][6];
  int turn = 0;
  for (auto _ : state) {
    const float eta = (turn++ & 1) != 0 ? 0.41f : 0.4f;
    if (derivs) {
      for (int q = 0; q < kWindow;) {
        const int m = pf::prof_val_asym_run(eta, H, L, L, window[q], tth0, points, values, false);
        benchmark::DoNotOptimize(values[0][0]);
        q += std::max(m, 1);
      }
    } else {
      for (int b = 0; b < kWindow; b += 64)
        pf::prof_values(eta, H, L, L, tth0, window + b, P.data() + b, std::min(64, kWindow - b), true);
      benchmark::DoNotOptimize(P.data());
    }
  }
  pf::keep_pass_lists(lists);
  pf::keep_values_alone(alone);
  pf::set_pattern_points(nullptr, 0);
  state.SetItemsProcessed(state.iterations() * kWindow);
}
BENCHMARK(BM_AxialDivergenceWideWindow)->Arg(0)->Arg(1);

// Time of flight: 0 Jorgensen-Von Dreele, 1 Ikeda-Carpenter; with the
// Lorentzian component and all derivatives.
void BM_TimeOfFlight(benchmark::State& state) {
  tof::lorentz_component_on = true;
  const bool ic = state.range(0) == 1;
  const float G = 8.0f;
  tof::tof_derivatives_type d;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float v;
      const float dt = -40.0f + 200.0f * i / kPoints;
      if (ic) {
        tof::tof_carpenter(dt, 1.5f, 0.3f, 0.03f, G, 0.3f, 30.0f, 1.7f, v, &d);
      } else {
        tof::tof_jorgensen_vondreele(dt, 0.3f, 0.03f, G, 0.3f, v, &d);
      }
      s += v + d.alpha;
    }
    benchmark::DoNotOptimize(s);
  }
  tof::lorentz_component_on = false;
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TimeOfFlight)->Arg(0)->Arg(1);

}  // namespace
