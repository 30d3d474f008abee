// Singular value decomposition and rank of general-maths: dense random
// matrices of the sizes the least-squares steps work on.
#include <benchmark/benchmark.h>

#include <random>

#include "crystlib/otl_math_gen.h"

using namespace crystlib;
using namespace crystlib::math_gen;

namespace {
// Seeded afresh on each call, so a given shape yields the same matrix in each benchmark and run.
farray<double, 2> random_matrix(int m, int n) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  farray<double, 2> a(m, n);
  for (double& x : a) x = d(gen);
  return a;
}
}  // namespace

static void BM_svdcmp_dp(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const farray<double, 2> a0 = random_matrix(m, n);
  farray<double, 1> w(n);
  farray<double, 2> v(n, n);
  for (auto _ : state) {
    // The routine gets a modifiable matrix, so each pass starts from a fresh copy of a0. The copy
    // is part of the measured time.
    farray<double, 2> a = a0;
    svdcmp_dp(a, w, v);
    benchmark::DoNotOptimize(w.data());
  }
}
// Each pair is rows, then columns; 200 by 30 is the tall case, the others are square.
BENCHMARK(BM_svdcmp_dp)->Args({10, 10})->Args({50, 50})->Args({200, 30})->Args({150, 150});

static void BM_rank_dp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const farray<double, 2> a = random_matrix(n, n);
  int r = 0;
  for (auto _ : state) {
    // The third argument receives the rank; 1.0E-6 is the tolerance. A dense random square matrix
    // has full rank in practice.
    rank_dp(a, 1.0E-6, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_rank_dp)->Arg(10)->Arg(50)->Arg(150);

static void BM_sort_r(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> d(0.0f, 90.0f);
  // Keys lie between 0 and 90 and come from a fixed seed; both arrays are allocated before timing
  // starts.
  farray<float, 1> keys(n);
  for (float& x : keys) x = d(gen);
  farray<int, 1> order(n);
  for (auto _ : state) {
    sort_r(keys, n, order);
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_sort_r)->Arg(1000)->Arg(100000);
