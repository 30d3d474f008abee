// Flipping ratio of one reflection of a phase with eight operators and one
// atom of each orbital kind (p, d, f orbital, sp hybrid, multipoles), with
// and without the derivatives of every form-factor parameter.
#include <benchmark/benchmark.h>

#include <string>

#include "crystlib/otl_cryst_types.h"
#include "engine/afpd_par.h"
#include "engine/flipr.h"

namespace {

namespace tp = engine::tessival_params;

// Fills the global parameter arrays once. The benchmark library may call BM_flipr several times,
// for both arguments and while it settles the iteration count, and the static flag makes later
// calls return at once.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  tp::N_PATT = 1;
  tp::allocate_arrays();
  crystlib::crystal_types::set_crystal_cell({6.1f, 6.1f, 9.3f}, {90, 90, 90}, tp::cellp(1));
  const int rot[8] = {1, 2, 15, 16, 3, 4, 13, 14};
  for (int k = 1; k <= 8; ++k) {
    tp::IVEC(1, k) = rot[k - 1];
    tp::TR(1, k, 3) = k % 2 ? 0.0f : 0.5f;
  }
  const char* kinds[5] = {"DIPO", "QUAD", "HXAP", "DISP", "MULT"};
  // Short rows are filled up with zeros: {4} becomes 4, 0, 0, 0, 0, 0.
  const int nl[5][6] = {{4}, {-3}, {5}, {3, 2}, {2, 2, 3, 3, 4, 4}};
  for (int j = 1; j <= 5; ++j) {
    tp::NTYP(j) = kinds[j - 1];
    tp::PTR(j, 1, 1) = -1;
    tp::PTR(j, 2, 1) = -2;
    tp::sp_pointers(j) = j;
    for (int w = 1; w <= 6; ++w) tp::den_nlm(j).nl(w) = nl[j - 1][w - 1];
    for (int a = 1; a <= 3; ++a) tp::den_nlm(j).mat(a, a) = 1.0f;
    tp::XL(j, 1) = 0.1f * j, tp::XL(j, 2) = 0.07f * j, tp::XL(j, 3) = 0.05f * j, tp::XL(j, 5) = 1.0f;
    // Slots 19 to 50 get parameter numbers 1 to 32, the same for all five atoms, which matches the
    // 32 that MAXS takes when derivatives are wanted.
    for (int s = 19; s <= 50; ++s) tp::XL(j, s) = 0.1f + 0.01f * s, tp::LP(j, s) = s - 18, tp::A(j, s) = 1.0f;
    tp::N_T(j) = 4;
  }
  tp::DFP(1, 1) = 0.95f;
  tp::PAR(1, 1, 1) = 1.0f;
  tp::ICOD(1, 1) = 1;
  tp::GAM(1, 1) = 0.8f;
  tp::polarp = tp::polarm = 0.95f;
}

void BM_flipr(benchmark::State& st) {
  setup();
  tp::MAXS = st.range(0) ? 32 : 0;
  float fr = 0.0f;
  int h = 1;
  for (auto _ : st) {
    // The indices cycle with periods 5, 3 and 7, giving 105 different reflections. k runs from 1
    // to 3, so 0 0 0 never occurs.
    const crystlib::vec3f hv{float(h % 5), float(1 + h % 3), float(h % 7)};
    // 1/(4d^2) for the tetragonal cell of setup: 37.21 is 6.1 squared and 86.49 is 9.3 squared, so
    // these change with the cell.
    const float s2 = 0.25f * (hv(1) * hv(1) + hv(2) * hv(2)) / 37.21f + 0.25f * hv(3) * hv(3) / 86.49f;
    for (int i = 1; i <= tp::MAXS; ++i) tp::DERIV(i) = 0.0f;
    engine::flipr_mod::flipr(1, 1, 1, 8, 5, 0, 1, hv, s2, fr);
    benchmark::DoNotOptimize(fr);
    ++h;
  }
}
BENCHMARK(BM_flipr)->Arg(0)->Arg(1);

}  // namespace
