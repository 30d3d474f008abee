// exp(z)E1(z) over the arguments a time-of-flight Lorentzian term meets, and
// one Jorgensen-Von Dreele profile evaluation with its derivatives (two such
// calls per point). The grid: z = alpha*dt + i*alpha*gamma/2 and
// z = -beta*dt + i*beta*gamma/2 over a reflection's window, for a few rates
// and widths. The rate is calls (points) per second.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"

namespace {

namespace tof = crystlib::tof_profiles;

std::vector<std::complex<double>> profile_arguments() {
  std::vector<std::complex<double>> zs;
  for (double alpha : {0.1, 0.3, 0.6}) {
    for (double beta : {0.02, 0.05}) {
      for (double gamma : {2.0, 8.0, 25.0}) {
        for (int i = 0; i < 50; ++i) {
          const double dt = -100.0 + 300.0 * i / 50.0;
          zs.emplace_back(alpha * dt, 0.5 * alpha * gamma);
          zs.emplace_back(-beta * dt, 0.5 * beta * gamma);
        }
      }
    }
  }
  return zs;
}

void BM_ExpE1ProfileGrid(benchmark::State& state) {
  const auto zs = profile_arguments();
  for (auto _ : state) {
    std::complex<double> s = 0.0;
    for (const auto& z : zs) s += tof::expi_e1(z);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(zs.size()));
}
BENCHMARK(BM_ExpE1ProfileGrid);

// One region at a time: 0 the power series near the origin, 1 the series
// along the negative real axis, 2 the continued fraction for x > 0, 3 the
// continued fraction away from the axis for x < 0.
void BM_ExpE1Region(benchmark::State& state) {
  std::vector<std::complex<double>> zs;
  for (int i = 0; i < 64; ++i) {
    const double t = i / 64.0;
    switch (state.range(0)) {
      case 0: zs.emplace_back(-2.0 + 4.0 * t, 0.1 + 1.5 * t); break;
      case 1: zs.emplace_back(-35.0 + 20.0 * t, 0.05 + 3.0 * t); break;
      case 2: zs.emplace_back(12.0 + 40.0 * t, 0.1 + 10.0 * t); break;
      default: zs.emplace_back(-15.0 - 40.0 * t, 25.0 + 20.0 * t); break;
    }
  }
  for (auto _ : state) {
    std::complex<double> s = 0.0;
    for (const auto& z : zs) s += tof::expi_e1(z);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(zs.size()));
}
BENCHMARK(BM_ExpE1Region)->DenseRange(0, 3);

// Jorgensen-Von Dreele with the Lorentzian component and all derivatives,
// at one point per call, across a reflection's window.
void BM_JorgensenVonDreelePoint(benchmark::State& state) {
  tof::lorentz_component_on = true;
  tof::tof_derivatives_type d;
  int i = 0;
  for (auto _ : state) {
    float v;
    const float dt = -40.0f + 200.0f * static_cast<float>(i) / 200.0f;
    tof::tof_jorgensen_vondreele(dt, 0.3f, 0.03f, 8.0f, 0.3f, v, &d);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(d);
    i = i == 199 ? 0 : i + 1;
  }
  tof::lorentz_component_on = false;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JorgensenVonDreelePoint);

}  // namespace

namespace {

// The same window walked as the cycle's sums walk it: the reflection's
// arguments formed once in a plan, then the points in order (0: the shape at
// one point per call as above, each call forming its arguments; 1: the plan;
// 2: the plan, four points a call).
void BM_JorgensenVonDreeleWindow(benchmark::State& state) {
  const bool planned = state.range(0) >= 1;
  if (state.range(0) == 2) {
    tof::lorentz_component_on = true;
    tof::tof_derivatives_type d4[4];
    for (auto _ : state) {
      const tof::detail::jv_plan plan = tof::detail::jv_plan_of(0.3f, 0.03f, 8.0f, 0.3f, true);
      for (int i = 0; i < 200; i += 4) {
        float v4[4], dt[4];
        for (int j = 0; j < 4; ++j) dt[j] = -40.0f + 200.0f * static_cast<float>(i + j) / 200.0f;
        tof::tof_jorgensen_vondreele4(plan, dt, v4, d4);
        benchmark::DoNotOptimize(v4);
        benchmark::DoNotOptimize(d4);
      }
    }
    tof::lorentz_component_on = false;
    state.SetItemsProcessed(state.iterations() * 200);
    return;
  }
  tof::lorentz_component_on = true;
  tof::tof_derivatives_type d;
  for (auto _ : state) {
    const tof::detail::jv_plan plan = tof::detail::jv_plan_of(0.3f, 0.03f, 8.0f, 0.3f, true);
    for (int i = 0; i < 200; ++i) {
      float v;
      const float dt = -40.0f + 200.0f * static_cast<float>(i) / 200.0f;
      if (planned) {
        tof::tof_jorgensen_vondreele(plan, dt, v, &d);
      } else {
        tof::tof_jorgensen_vondreele(dt, 0.3f, 0.03f, 8.0f, 0.3f, v, &d);
      }
      benchmark::DoNotOptimize(v);
      benchmark::DoNotOptimize(d);
    }
  }
  tof::lorentz_component_on = false;
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_JorgensenVonDreeleWindow)->DenseRange(0, 2);

}  // namespace
