// Structure factor of a displacively modulated phase of 20 atoms, two
// operators, two waves per atom on the vectors (1/2, 0, 0) and (0, 1/3, 0)
// (a supercell of 6 cells), over 2,000 main and satellite reflections, with
// the derivatives of positions, Biso, occupancy and every wave parameter
// (500 parameters) and without derivatives. One iteration is one pass over
// all reflections; the rate counted is atom-operator-cell terms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "strfac_bench_model.h"

namespace {

namespace tp = engine::tessival_params;
constexpr int kAtoms = 20, kRefl = 2000, kOps = 2, kCells = 6;

using strfac_bench::refl;

std::vector<refl> build() {
  std::vector<refl> list;
  tp::JBT(1) = 15;
  tp::MLTG(1) = kOps;
  tp::IVEC(1, 1) = 1, tp::IVEC(1, 2) = 2;
  tp::TR(1, 2, 1) = 0.5f, tp::TR(1, 2, 3) = 0.5f;
  tp::NDEPR(1) = 1;
  tp::DVEC(1, 1, 1) = 1, tp::DVEC(1, 1, 2) = 2;
  tp::PDEP(1, 1, 2) = 0.1f;
  tp::NVK(1) = 2;
  tp::PVK(1, 1, 1) = 0.5f, tp::PVK(1, 2, 2) = 1.0f / 3.0f;
  tp::cellp(1).cell = {5.0f, 6.0f, 7.0f};
  tp::cellp(1).ang = {90.0f, 90.0f, 90.0f};
  const float coef[9] = {6.0f, 3.0f, 4.0f, 20.0f, 2.0f, 0.5f, 1.0f, 60.0f, 0.8f};
  for (int m = 1; m <= 9; ++m) tp::AC(m, 1, 1) = coef[m - 1];
  tp::NATOM(1) = kAtoms;
  strfac_bench::uniform rnd;
  for (int j = 1; j <= kAtoms; ++j) {
    for (int k = 1; k <= 3; ++k) tp::XL(j, k) = rnd();
    tp::XL(j, 4) = 0.5f, tp::XL(j, 5) = 1.0f;
    tp::PTR(j, 1, 1) = 1;
    tp::N_T(j) = 0;
    tp::nk(j) = 2;
    for (int w = 1; w <= 2; ++w) {
      for (int m = 0; m < 6; ++m) tp::XL(j, 19 + 7 * (w - 1) + m) = 0.05f * rnd();
      tp::XL(j, 25 + 7 * (w - 1)) = rnd();
      tp::IDEPR(j, w) = 1, tp::IDKV(j, w) = w;
    }
  }
  for (int r = 0; r < kRefl; ++r) {
    const float h = float(r % 9 - 4) + 0.5f * float(r % 2), k = float(r / 9 % 9 - 4) + float(r % 3) / 3.0f,
                l = float(r / 81 % 9);
    list.push_back({{h, k, l}, strfac_bench::stl2_orthorhombic(h, k, l)});
  }
  return list;
}

const std::vector<refl>& setup(bool derivatives) {
  const std::vector<refl>& list = strfac_bench::built_once<refl>(build);
  int n = 0;
  for (int j = 1; j <= kAtoms; ++j)
    for (int k : {1, 2, 3, 4, 5, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
      if (n < 500) tp::LP(j, k) = derivatives ? ++n : 0, tp::A(j, k) = 1.0f;
  tp::MAXS = derivatives ? n : 0;
  return list;
}

void run(benchmark::State& state, bool derivatives) {
  strfac_bench::time_passes(state, setup(derivatives), [](int, const refl& r) {
    float f2 = 0;
    engine::fcal1::mod_stfac(1, 1, 1, kOps, kAtoms, 0, 1, {r.h[0], r.h[1], r.h[2]}, r.stl2, f2);
    return f2;
  });
  state.SetItemsProcessed(state.iterations() * int64_t(kRefl) * kAtoms * kOps * kCells);
}

void BM_ModStfacDerivatives(benchmark::State& state) { run(state, true); }
void BM_ModStfacPlain(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_ModStfacDerivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModStfacPlain)->Unit(benchmark::kMillisecond);

}  // namespace
