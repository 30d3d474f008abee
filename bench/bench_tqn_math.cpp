// The newer plotter's filters and point search on a pattern of 10^5 points:
// the Fourier low-pass filter (window 5), the five-point filter and the peak
// search over the whole pattern (its result file written in a scratch
// folder). Goal: each under 50 ms on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "plotter_gl/tqn_math.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_search_points.h"

namespace {

namespace tm = tarquilgl::tqn_math;
namespace sp = tarquilgl::search_points;
namespace pg = tarquilgl::tqn_param_global;
constexpr int n_points = 100000;

// A 2theta pattern: 400 peaks on a sloping background with a little ripple.
pg::typebas pattern() {
  pg::typebas p;
  crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(p, n_points);
  p.npts = n_points;
  p.scattering_variable = "2theta";
  for (int i = 1; i <= n_points; ++i) {
    const double x = 10.0 + 0.001 * (i - 1);
    const double c = std::fmod(i - 1, 250.0) - 125.0;
    p.x(i) = static_cast<float>(x);
    p.y(i) = static_cast<float>(200.0 - x + 3.0 * std::sin(0.37 * i) + 4000.0 * std::exp(-0.5 * c * c / 36.0));
  }
  return p;
}

void BM_FourierFilter(benchmark::State& st) {
  pg::typebas p = pattern();
  const std::vector<float> y(&p.y(1), &p.y(1) + n_points);
  for (auto _ : st) {
    std::copy(y.begin(), y.end(), &p.y(1));
    tm::smooft({&p.y(1), n_points, 1}, n_points, 5.0f);
    benchmark::DoNotOptimize(p.y(2));
  }
}
BENCHMARK(BM_FourierFilter)->Unit(benchmark::kMillisecond);

void BM_FivePointFilter(benchmark::State& st) {
  pg::typebas p = pattern();
  for (auto _ : st) {
    tm::smooth_convolution({&p.y(1), n_points, 1}, 5, 5);
    benchmark::DoNotOptimize(p.y(3));
  }
}
BENCHMARK(BM_FivePointFilter)->Unit(benchmark::kMillisecond);

void BM_PeakSearch(benchmark::State& st) {
  const pg::typebas p = pattern();
  const auto dir = std::filesystem::temp_directory_path() / ("bench_tqn_math_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  sp::pkb_set pkb;
  for (auto _ : st) {
    sp::automatic_pkb_search(p, 0.0f, 1000.0f, " ", pkb);
    benchmark::DoNotOptimize(pkb.count);
  }
  st.counters["peaks"] = pkb.count;
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PeakSearch)->Unit(benchmark::kMillisecond);

}  // namespace
