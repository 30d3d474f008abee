// Classifying every refinement code of a 500-atom, seven-pattern model for
// the editor's grids: one census of the parameter numbers, then one lookup
// per code.
#include <benchmark/benchmark.h>

#include "editor/scrivel_codewords.h"
#include "engine/afpd_par.h"

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;

namespace {

void build_model() {
  tp::N_PATT = 7;
  tp::NPHASE = 2;
  tp::NATOM(1) = 250, tp::NATOM(2) = 250;
  // The counter runs on from atom to atom and wraps after 400 codes: the first code is 21, the
  // 400th is 11 and the 401st is 21 again, so different atoms share codes.
  int n = 0;
  for (int a = 1; a <= 500; ++a)
    for (int s = 1; s <= tp::NAT_P; ++s) tp::A(a, s) = (s <= 11) ? 10.0f * static_cast<float>(++n % 400 + 1) + 1.0f : 0.0f;
  // Both phases get equal codes, and s + k repeats across patterns: s = 5, k = 6 and s = 10, k = 1
  // both give 111.
  for (int k = 1; k <= 7; ++k) {
    for (int p = 1; p <= 2; ++p)
      for (int s = 1; s <= tp::MPAR; ++s) tp::APAR(p, s, k) = (s % 5 == 0) ? 10.0f * static_cast<float>(s + k) + 1.0f : 0.0f;
    for (int s = 1; s <= tp::NGL; ++s) tp::AGLB(s, k) = (s % 7 == 0) ? 10.0f * static_cast<float>(s) + 0.5f : 0.0f;
  }
}

void BM_ClassifyEveryCode(benchmark::State& state) {
  build_model();
  for (auto _ : state) {
    // Constructed inside the loop, so its cost counts in every iteration along with the lookups.
    const cw::code_census census;
    int refco = 0;
    for (int a = 1; a <= 500; ++a)
      for (int s = 1; s <= tp::NAT_P; ++s) refco += census.kind(tp::A(a, s))[4] == 'o';
    for (int k = 1; k <= 7; ++k)
      for (int p = 1; p <= 2; ++p)
        for (int s = 1; s <= tp::MPAR; ++s) refco += census.kind(tp::APAR(p, s, k))[4] == 'o';
    // Keeps the sum alive, so the compiler cannot drop the lookups as unused.
    benchmark::DoNotOptimize(refco);
  }
}
BENCHMARK(BM_ClassifyEveryCode)->Unit(benchmark::kMillisecond);

}  // namespace
