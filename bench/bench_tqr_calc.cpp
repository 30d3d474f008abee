// tarquil's derived curves on large patterns: the Fourier filter's two real
// transforms of length 2^21 (set beside numpy.fft.rfft plus irfft of that
// length, scripts/bench_tqr_calc_numpy.py), the low-pass filter of 10^6
// points, and the derivative plus one smoothing pass of 10^6 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crystlib/farray.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_math.h"

// Builds the same input on every call, a slow sine between 50 and 150 with a period of about 6283
// samples, so runs stay comparable.
static std::vector<float> signal(int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 100.0f + 50.0f * std::sin(0.001f * static_cast<float>(i));
  return v;
}

static void BM_realft_forward_inverse_2_21(benchmark::State& state) {
  const int n = 1 << 21;
  const std::vector<float> base = signal(n);
  std::vector<float> v;
  for (auto _ : state) {
    // The transforms work on v's own storage, so each pass starts from a fresh copy of base.
    // Without it, a pass would take the previous pass's output as input. The copy counts in the
    // time.
    v = base;
    tarquil::calc::realft(v.data(), n, 1);
    tarquil::calc::realft(v.data(), n, -1);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_realft_forward_inverse_2_21)->Unit(benchmark::kMillisecond);

static void BM_smooft_1e6(benchmark::State& state) {
  const int n = 1000000;
  const std::vector<float> base = signal(n);
  crystlib::farray<float, 1> w(4 * n);
  for (auto _ : state) {
    // The filter overwrites w, so it is refilled in full for each pass: the signal in elements 1
    // to 1,000,000, zeros in the other 3,000,000. w counts from 1 and base from 0, hence k - 1.
    for (int k = 1; k <= 4 * n; ++k) w(k) = k <= n ? base[static_cast<std::size_t>(k - 1)] : 0.0f;
    tarquil::calc::smooft(w, 2 * n, 20.0f, 4 * n);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_smooft_1e6)->Unit(benchmark::kMillisecond);

static void BM_derivative_and_smoothing_1e6(benchmark::State& state) {
  const int n = 1000000;
  const std::vector<float> base = signal(n);
  crystlib::farray<float, 1> x(n), y(n), y2(n), d(n), s(n);
  for (int i = 1; i <= n; ++i) {
    x(i) = 10.0f + 0.0001f * static_cast<float>(i);
    y(i) = base[static_cast<std::size_t>(i - 1)];
  }
  for (auto _ : state) {
    // This call must come first, because derivee_premiere takes the y2 filled here.
    tarquil::math::derivee_seconde(x, y, n, y2);
    tarquil::math::derivee_premiere(x, y, n - 1, d, y2);
    // Smoothing changes its array in place. Working on the copy s keeps y the same for the next
    // pass's derivatives.
    s = y;
    tarquil::math::smoothing_proc(s, n, 1);
    benchmark::DoNotOptimize(d.data());
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_derivative_and_smoothing_1e6)->Unit(benchmark::kMillisecond);
