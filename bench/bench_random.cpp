// Cost of a negative binomial deviate: the same at small and at large
// arguments (a Poisson deviate of a gamma deviate).
#include <benchmark/benchmark.h>

#include "crystlib/otl_random.h"

namespace rg = crystlib::random_gener;

static void BM_NegBinomial(benchmark::State& state, float sk, float p) {
  int k = 0;
  for (auto _ : state) {
    rg::random_neg_binomial(sk, p, k);
    benchmark::DoNotOptimize(k);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_NegBinomial, small_2p5_0p8, 2.5f, 0.8f);
BENCHMARK_CAPTURE(BM_NegBinomial, shape_1e5_p_0p99, 1.0e5f, 0.99f);
BENCHMARK_CAPTURE(BM_NegBinomial, shape_1e4_p_0p99999, 1.0e4f, 0.99999f);
