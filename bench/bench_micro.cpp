// Strain, size and shift of one reflection, as the refinement cycle calls
// them for every reflection of every phase and pattern.
#include <benchmark/benchmark.h>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/afpd_par.h"
#include "engine/fmicro.h"
#include "packed_metric.h"

namespace {

namespace tp = engine::tessival_params;
namespace ms = engine::micro_structure_mod;

// Fills the global state of phase 1 and pattern 1. The cell must be stored before
// store_packed_metric, which takes no arguments, and run fetches the metric only after this
// returns.
void set_phase(int str, int smo, int isi, int ishif) {
  crystlib::crystallographic_symmetry::set_spacegroup("P 6/m m m", tp::Spgr(1));
  crystlib::crystal_types::set_crystal_cell({4.1f, 4.1f, 6.3f}, {90, 90, 120}, tp::cellp(1));
  store_packed_metric();
  tp::IXUNIT(1) = 0;
  tp::LAMDA(1, 1) = 1.5406f;
  tp::ISTR(1) = str;
  tp::ISMO(1) = smo;
  tp::ISI(1) = isi;
  tp::ISHIF(1) = ishif;
  // Gives each parameter a nonzero value from 0.01 to 0.07: i = 18 gives 0.05, i = 20 gives 0.07
  // and i = 21 starts again at 0.01.
  for (int i = 18; i <= 84; ++i) tp::PAR(1, i, 1) = 0.01f * static_cast<float>(i % 7 + 1);
}

// One call of each routine with derivatives, over a set of reflections.
void run(benchmark::State& state, int str, int smo, int isi, int ishif) {
  set_phase(str, smo, isi, ishif);
  const ms::mat3f G = ms::packed_metric(1, 1);
  float d1[15], d2[9], d3[21];
  for (auto _ : state) {
    float sum = 0.0f;
    // Eight h by eight l make the 64 reflections counted below. k is h / 2 in integers, so h = 5
    // gives k = 2, and h starts at 1, so (0, 0, 0) never occurs.
    for (int h = 1; h <= 8; ++h)
      for (int l = 0; l < 8; ++l) {
        const ms::vec3f v{static_cast<float>(h), static_cast<float>(h / 2), static_cast<float>(l)};
        const float s2 = ms::packed_s2(G, v);
        float a = 0, b = 0, c = 0;
        ms::strain(1, 1, v(1), v(2), v(3), 1, a, s2, G, d1);
        ms::sizef(1, 1, 1, v(1), v(2), v(3), 1, b, s2, G, d2);
        ms::shifhkl(1, 1, 1, v(1), v(2), v(3), 1, 0.3f, c, s2, G, d3);
        // Summing the three results keeps them in use, so the compiler cannot drop the calls.
        sum += a + b + c;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}

// The two cases differ only in ISTR and ISI; ISMO and ISHIF are the same in both.
void BM_micro_quartic(benchmark::State& s) { run(s, 1, 12, 25, 112); }
void BM_micro_harmonic(benchmark::State& s) { run(s, 4, 12, 19, 112); }
BENCHMARK(BM_micro_quartic);
BENCHMARK(BM_micro_harmonic);

}  // namespace
