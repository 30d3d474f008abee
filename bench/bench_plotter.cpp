// The plotter's per-line and per-pattern helpers: the column count of a data
// line (with its "-NaN" test) as the pattern readers call it for every line,
// the smoothing and the spline of a full pattern.
#include <benchmark/benchmark.h>

#include <cmath>

#include "plotter/tqr_math.h"
#include "tools/text_helpers/text_helpers.h"

static void BM_column_count(benchmark::State& state) {
  const std::string line = "   12.3450     1523.0     39.03";
  int count = 0;
  bool ok = false;
  for (auto _ : state) {
    text_helpers::nombre_de_colonnes(line, count, ok, state.range(0) != 0);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_column_count)->Arg(0)->Arg(1);

static crystlib::farray<float, 1> pattern_of(int n, bool abscissa) {
  crystlib::farray<float, 1> a(n);
  for (int i = 1; i <= n; ++i)
    a(i) = abscissa ? 10.0f + 0.01f * static_cast<float>(i)
                    : 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i));
  return a;
}

static void BM_smoothing_50000(benchmark::State& state) {
  crystlib::farray<float, 1> y = pattern_of(50000, false);
  for (auto _ : state) {
    tarquil::math::smoothing_proc(y, 50000, 1);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_smoothing_50000);

static void BM_spline_and_derivative_50000(benchmark::State& state) {
  const crystlib::farray<float, 1> x = pattern_of(50000, true), y = pattern_of(50000, false);
  crystlib::farray<float, 1> y2(50000), dy(50000);
  for (auto _ : state) {
    tarquil::math::derivee_seconde(x, y, 50000, y2);
    tarquil::math::derivee_premiere(x, y, 50000, dy, y2);
    benchmark::DoNotOptimize(dy.data());
  }
}
BENCHMARK(BM_spline_and_derivative_50000);
