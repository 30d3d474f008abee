// Magnetic structure factor of Fourier components of a phase of 20 magnetic
// atoms, 8 operators with their magnetic matrices and phases, a vector
// (0, 0, 0.3) with -k, over 2,000 satellites, with the derivatives of
// positions, Biso, occupancy, the six components and the magnetic phase (240
// parameters) and without derivatives, and of its first atom alone. One
// iteration is one pass over all reflections; the rate counted is
// atom-operator terms.
#include <benchmark/benchmark.h>

#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "engine/afpd_par.h"
#include "engine/zv_mag.h"
#include "strfac_bench_model.h"

namespace {

namespace tp = engine::tessival_params;
namespace zm = engine::zv_mag;
constexpr int kAtoms = 20, kRefl = 2000, kOps = 8;

struct refl {
  zm::vec3f h;
  float s2;
  int v;
};

std::vector<refl> build() {
  std::vector<refl> list;
  tp::JBT(1) = 1;
  tp::ICET(1) = 1;
  tp::MLTG(1) = kOps;
  tp::NLATTI(1) = 1;
  tp::NMAGR(1) = 1;
  // mmm rotations 1-4 and their inversions; magnetic matrices with time
  // reversal on every other one.
  const int rot[kOps] = {1, 2, 3, 4, -1, -2, -3, -4};
  for (int g = 1; g <= kOps; ++g) {
    tp::IVEC(1, g) = rot[g - 1];
    tp::MVEC(1, 1, g) = (g % 2 ? 1 : -1) * (rot[g - 1] < 0 ? -rot[g - 1] : rot[g - 1]);
    tp::PMAG(1, 1, g) = 0.05f * static_cast<float>(g);
    tp::TR(1, g, 1) = g > 4 ? 0.5f : 0.0f;
  }
  tp::NVK(1) = 2;
  tp::GENK(1).assign(1, 'Y');  // the -k flag
  tp::PVK(1, 1, 3) = 0.3f, tp::PVK(1, 2, 3) = -0.3f;
  crystlib::crystal_types::set_crystal_cell({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, tp::cellp(1));
  const float coef[7] = {0.8f, 12.0f, 0.3f, 4.0f, -0.1f, 1.5f, 0.05f};
  for (int m = 1; m <= 7; ++m) tp::AC(m, 1, 1) = coef[m - 1];
  tp::NATOM(1) = kAtoms;
  strfac_bench::uniform rnd;
  for (int j = 1; j <= kAtoms; ++j) {
    for (int k = 1; k <= 3; ++k) tp::XL(j, k) = rnd();
    tp::XL(j, 4) = 0.5f, tp::XL(j, 5) = 1.0f;
    for (int k = 6; k <= 11; ++k) tp::XL(j, k) = 2.0f * rnd() - 1.0f;
    tp::XL(j, 12) = rnd();
    tp::PTR(j, 2, 1) = 1;
    tp::N_T(j) = 1;
    tp::IMAGR(j) = 1;
    tp::IKV(j) = 0;
  }
  for (int r = 0; r < kRefl; ++r) {
    const int v = r % 2 + 1;
    const float h = float(r % 9 - 4), k = float(r / 9 % 9 - 4), l = float(r / 81 % 9) + (v == 1 ? 0.3f : -0.3f);
    list.push_back({{h, k, l}, strfac_bench::stl2_orthorhombic(h, k, l), v});
  }
  return list;
}

const std::vector<refl>& setup(bool derivatives) {
  const std::vector<refl>& list = strfac_bench::built_once<refl>(build);
  int n = 0;
  for (int j = 1; j <= kAtoms; ++j)
    for (int k = 1; k <= 12; ++k) tp::LP(j, k) = derivatives ? ++n : 0, tp::A(j, k) = 1.0f;
  tp::MAXS = derivatives ? n : 0;
  return list;
}

void run(benchmark::State& state, bool derivatives, int natm = kAtoms) {
  strfac_bench::time_passes(state, setup(derivatives), [natm](int, const refl& r) {
    tp::IHKL(1, 1) = r.v;
    float f2 = 0;
    zm::calmag(1, 1, 1, kOps, natm, 0, 1, r.h, r.s2, f2);
    return f2;
  });
  state.SetItemsProcessed(state.iterations() * kRefl * natm * kOps);
}

void BM_calmag_derivatives(benchmark::State& state) { run(state, true); }
void BM_calmag(benchmark::State& state) { run(state, false); }
// The first atom alone, as in a small magnetic phase of one site: the
// per-reflection work (operators applied, magnetic matrices formed) weighs
// as much as the atom's sums.
void BM_calmag_one_atom(benchmark::State& state) { run(state, false, 1); }

}  // namespace

BENCHMARK(BM_calmag_derivatives);
BENCHMARK(BM_calmag);
BENCHMARK(BM_calmag_one_atom);
