// Structure factor of a P 21/c phase of 100 atoms over 18,000 reflections,
// with the derivatives of every refined atom parameter (positions, Biso and
// occupancy: 500 parameters) and without derivatives. One iteration is one
// pass over all reflections; the rate counted is atom-operator-reflection
// terms (two reduced operators, the centre carried by the symmetry factor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/fstrfac.h"
#include "strfac_bench_model.h"

namespace {

namespace tp = engine::tessival_params;
constexpr int kAtoms = 100, kRefl = 18000, kOps = 2;

using strfac_bench::refl;

std::vector<refl> build() {
  std::vector<refl> list;
  // P 21/c: x,y,z and -x,y+1/2,-z+1/2; the centre at the origin.
  tp::MLTG(1) = kOps;
  tp::ICET(1) = 2;
  tp::FLAT(1) = 2.0f;
  tp::NLATTI(1) = 4;
  crystlib::mat3i r2{};
  r2(1, 1) = -1, r2(2, 2) = 1, r2(3, 3) = -1;
  crystlib::mat3i r1{};
  r1(1, 1) = r1(2, 2) = r1(3, 3) = 1;
  tp::IVEC(1, 1) = crystlib::crystallographic_symmetry::searchop(r1, 1, 36);
  tp::IVEC(1, 2) = crystlib::crystallographic_symmetry::searchop(r2, 1, 36);
  tp::TR(1, 2, 2) = 0.5f, tp::TR(1, 2, 3) = 0.5f;
  // Four species with Gaussian coefficients of the usual size.
  const float coef[4][9] = {{11.77f, 4.76f, 7.36f, 0.31f, 3.52f, 15.35f, 2.30f, 76.88f, 1.04f},
                            {3.05f, 13.28f, 2.29f, 5.70f, 1.55f, 0.32f, 0.87f, 32.91f, 0.25f},
                            {12.21f, 0.01f, 3.13f, 9.89f, 2.01f, 28.99f, 1.17f, 0.58f, -11.53f},
                            {2.31f, 20.84f, 1.02f, 10.21f, 1.59f, 0.57f, 0.87f, 51.65f, 0.22f}};
  for (int k = 1; k <= 4; ++k) {
    for (int m = 1; m <= 9; ++m) tp::AC(m, k, 1) = coef[k - 1][m - 1];
    tp::DFP(k, 1) = 0.1f * k;
    tp::DFPP(k, 1) = 0.05f * k;
  }
  tp::NATOM(1) = kAtoms;
  strfac_bench::uniform rnd;
  for (int j = 1; j <= kAtoms; ++j) {
    tp::XL(j, 1) = rnd(), tp::XL(j, 2) = rnd(), tp::XL(j, 3) = rnd();
    tp::XL(j, 4) = 0.5f + rnd();
    tp::XL(j, 5) = 1.0f;
    tp::PTR(j, 1, 1) = 1 + (j % 4);
    tp::ISAP(j, 1) = tp::ISAP(j, 2) = 0;
    tp::N_T(j) = 0;
  }
  // Reflections of a cell of 10 x 12 x 15 A, beta 100 degrees, in order of
  // the index loops, h >= 0.
  const double a = 10, b = 12, c = 15, be = 100 * M_PI / 180;
  const double sb = std::sin(be), cb = std::cos(be);
  for (int h = 0; h <= 30 && (int)list.size() < kRefl; ++h)
    for (int k = -30; k <= 30 && (int)list.size() < kRefl; ++k)
      for (int l = -30; l <= 30 && (int)list.size() < kRefl; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double d2 = (h * h / (a * a) + l * l / (c * c) - 2 * h * l * cb / (a * c)) / (sb * sb) + k * k / (b * b);
        list.push_back({{float(h), float(k), float(l)}, float(d2 / 4)});
      }
  return list;
}

const std::vector<refl>& setup(bool derivatives) {
  const std::vector<refl>& list = strfac_bench::built_once<refl>(build, 20000);
  int n = 0;
  for (int j = 1; j <= kAtoms; ++j)
    for (int k = 1; k <= 5; ++k) {
      tp::LP(j, k) = derivatives ? ++n : 0;
      tp::A(j, k) = 1.0f;
    }
  tp::MAXS = n;
  tp::ICRYG = 0;
  return list;
}

void run(benchmark::State& state, bool derivatives) {
  strfac_bench::time_passes(state, setup(derivatives), [derivatives](int i, const refl& r) {
    if (derivatives)
      for (int p = 1; p <= tp::MAXS; ++p) tp::DERIV(p) = 0.0f;
    float f2 = 0;
    engine::structure_factors_mod::stfac(1, i + 1, 1, kOps, kAtoms, 0, 2, r.h, r.stl2, f2);
    return f2;
  });
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kAtoms) * kOps * kRefl);
}

void BM_StructureFactorWithDerivatives(benchmark::State& state) { run(state, true); }
void BM_StructureFactorWithoutDerivatives(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_StructureFactorWithDerivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructureFactorWithoutDerivatives)->Unit(benchmark::kMillisecond);

}  // namespace
