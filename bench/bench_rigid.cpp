// Structure factor of a rigid-body phase in P 21/c: three TLS groups of 20
// atoms each and 10 free atoms, 5,000 reflections, with the derivatives of
// every group parameter (origins, angles, internal coordinates, B, occupancy,
// TLS values) and without derivatives. One iteration is one pass over all
// reflections; the set-up runs once, before the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/zvrgb.h"

namespace {

namespace tp = engine::tessival_params;
namespace rb = engine::rigid_body;
// Together these give 3 * 20 + 10 = 70 atoms, numbered with the groups first and the free atoms
// after them.
constexpr int kGroups = 3, kPerGroup = 20, kFree = 10, kRefl = 5000;

struct refl {
  crystlib::vec3f h;
  float stl2;
};

// Fills the engine's global arrays and the reflection list on the first call. Later calls find the
// list non-empty and return it at once, so both benchmarks work on the same arrays and whatever
// one of them changes there stays changed for the other.
std::vector<refl>& setup() {
  static std::vector<refl> list;
  if (!list.empty()) return list;
  tp::N_PATT = 1;
  tp::MaxREFLT = 20000;
  tp::allocate_arrays();
  tp::MLTG(1) = 2;
  tp::ICET(1) = 2;
  tp::FLAT(1) = 2.0f;
  tp::NLATTI(1) = 4;
  crystlib::mat3i r1{}, r2{};
  r1(1, 1) = r1(2, 2) = r1(3, 3) = 1;
  r2(1, 1) = -1, r2(2, 2) = 1, r2(3, 3) = -1;
  tp::IVEC(1, 1) = crystlib::crystallographic_symmetry::searchop(r1, 1, 36);
  tp::IVEC(1, 2) = crystlib::crystallographic_symmetry::searchop(r2, 1, 36);
  tp::TR(1, 2, 2) = 0.5f, tp::TR(1, 2, 3) = 0.5f;
  const float coef[9] = {2.31f, 20.84f, 1.02f, 10.21f, 1.59f, 0.57f, 0.87f, 51.65f, 0.22f};
  for (int m = 1; m <= 9; ++m) tp::AC(m, 1, 1) = coef[m - 1];
  crystlib::crystal_types::set_crystal_cell({10, 12, 15}, {90, 100, 90}, tp::cellp(1), "A");
  tp::phase_cr_orth(1) = tp::cellp(1).Cr_Orth_cel;
  tp::phase_orth_cr(1) = tp::cellp(1).Orth_Cr_cel;
  tp::JBT(1) = 4;
  unsigned s = 12345u;
  // The state wraps modulo 2^32. Dropping its low 8 bits leaves 24, which a float holds exactly,
  // so the scaled result lies in [0, 1) and never rounds up to 1. The fixed seed gives the same
  // model in every run.
  auto rnd = [&s]() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  };
  int a = 0, p = 0;
  // Gives one atom parameter the next free number and a multiplier of 1, so no two parameters
  // share a number.
  auto code = [&](int atom, int k) { tp::LP(atom, k) = ++p, tp::A(atom, k) = 1.0f; };
  for (int g = 1; g <= kGroups; ++g)
    for (int i = 1; i <= kPerGroup; ++i) {
      ++a;
      // Labels run from B1 to D20, since g starts at 1.
      tp::ATEXT(a) = std::string(1, static_cast<char>('A' + g)) + std::to_string(i);
      tp::NTYP(a) = "C";
      tp::XL(a, 4) = 0.5f, tp::XL(a, 5) = 1.0f;
      tp::XL(a, 9) = 0.8f + 2.0f * rnd(), tp::XL(a, 10) = 3.1f * rnd(), tp::XL(a, 11) = 6.2f * rnd();
      tp::PTR(a, 1, 1) = 1;
      for (int k : {4, 5, 9, 10, 11}) code(a, k);
      // The first atom of a group also carries six coded values for the whole group. Slot 6 is set
      // but gets no number.
      if (i == 1) {
        tp::XL(a, 6) = 5.01f, tp::XL(a, 7) = rnd(), tp::XL(a, 8) = rnd(), tp::XL(a, 15) = rnd();
        tp::XL(a, 12) = rnd(), tp::XL(a, 13) = rnd(), tp::XL(a, 14) = rnd();
        for (int k : {7, 8, 15, 12, 13, 14}) code(a, k);
      }
    }
  for (int i = 1; i <= kFree; ++i) {
    ++a;
    tp::ATEXT(a) = "O";
    tp::NTYP(a) = "C";
    tp::XL(a, 1) = rnd(), tp::XL(a, 2) = rnd(), tp::XL(a, 3) = rnd(), tp::XL(a, 4) = 0.7f, tp::XL(a, 5) = 1.0f;
    tp::PTR(a, 1, 1) = 1;
    for (int k : {1, 2, 3, 4, 5}) code(a, k);
  }
  tp::NATOM(1) = a;
  for (int k = 98; k < 98 + 21 * kGroups; ++k) {
    tp::PAR(1, k, 1) = 0.001f * static_cast<float>(k % 7);
    tp::LPAR(1, k, 1) = ++p, tp::APAR(1, k, 1) = 1.0f;
  }
  // The count is 3 * (20 * 5 + 6) = 318 for the groups, 10 * 5 = 50 for the free atoms and 63 for
  // the slots 98 to 160, 431 in all.
  tp::MAXS = p;
  // Every loop tests the size, so all three stop together at 5000: h = 0 gives 1680, h = 1 another
  // 1681, and the list ends at (2, 19, 19).
  for (int h = 0; h <= 20 && static_cast<int>(list.size()) < kRefl; ++h)
    for (int k = -20; k <= 20 && static_cast<int>(list.size()) < kRefl; ++k)
      for (int l = -20; l <= 20 && static_cast<int>(list.size()) < kRefl; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        list.push_back({{float(h), float(k), float(l)}, 0.002f * float(h * h + k * k + l * l)});
      }
  // The set-up (and its orientation file) once, before the timing.
  rb::ort_done = 1;
  engine::fcal1::ICYCLE = 1;
  float f2 = 0;
  rb::strmod(1, 1, 1, 2, a, 0, 2, list[0].h, list[0].stl2, f2);
  return list;
}

void run(benchmark::State& state, bool derivatives) {
  // Must come before MAXS is read, because the first call sets it.
  auto& list = setup();
  const int maxs = tp::MAXS;
  if (!derivatives) tp::MAXS = 0;
  for (auto _ : state) {
    float sum = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      float f2 = 0;
      rb::strmod(1, 1, 1, 2, tp::NATOM(1), 0, 2, list[k].h, list[k].stl2, f2);
      sum += f2;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Put back because the set-up does not run again: a zero left here would drop the derivatives
  // from later runs.
  tp::MAXS = maxs;
  state.SetItemsProcessed(state.iterations() * static_cast<long>(list.size()));
}

void BM_RigidWithDerivatives(benchmark::State& s) { run(s, true); }
void BM_RigidWithoutDerivatives(benchmark::State& s) { run(s, false); }
BENCHMARK(BM_RigidWithDerivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidWithoutDerivatives)->Unit(benchmark::kMillisecond);

}  // namespace
