// The checks of a pattern just read: the one pass over its points that
// tells whether every x is finite and every intensity and variance lies
// within its range (a pattern reader runs it before and after an
// interpolation onto a constant step).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/read_intens_io.h"

namespace {

// 8000 points of an ordinary pattern against the ranges of the engine's
// intensities.
void BM_PatternValuesPass(benchmark::State& state) {
  constexpr int points = 8000;
  std::vector<float> x(points), y(points), v(points);
  for (int i = 0; i < points; ++i) {
    x[static_cast<std::size_t>(i)] = 10.0f + 0.01f * static_cast<float>(i);
    y[static_cast<std::size_t>(i)] = 400.0f + static_cast<float>((i * 37) % 900);
    v[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)];
  }
  for (auto _ : state) {
    const bool hold = engine::read_intens::detail::all_points_hold(x.data(), y.data(), v.data(), points, 1.0e9, 1.0e9);
    benchmark::DoNotOptimize(hold);
  }
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_PatternValuesPass)->Unit(benchmark::kMicrosecond);

}  // namespace
