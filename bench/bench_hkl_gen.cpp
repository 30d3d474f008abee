// Powder reflection generation (hkl_gen) on a large cell: a = b = c = 30
// angstrom, sin(theta)/lambda up to 1, for cubic groups (P m -3 m, F m -3 m)
// and triclinic ones (P 1, P -1). The groups are built here from their
// operators; the array is sized by get_maxnumref as the engine sizes it.
#include <benchmark/benchmark.h>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_reflct_util.h"

using namespace crystlib;
using namespace crystlib::reflections_utilities;

namespace {

// The 24 proper signed permutation matrices (m-3m without the centre).
std::vector<mat3i> cubic_rotations() {
  std::vector<mat3i> r;
  r.push_back(mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& p : perm)
    for (int s = 0; s < 8; ++s) {
      mat3i m{};
      for (int i = 0; i < 3; ++i) m(i + 1, p[i] + 1) = (s >> i & 1) ? -1 : 1;
      int det = 0;
      for (int j = 1; j <= 3; ++j) {
        const int a = j % 3 + 1, b = (j + 1) % 3 + 1;
        det += m(1, j) * (m(2, a) * m(3, b) - m(2, b) * m(3, a));
      }
      if (det == 1 && !(m == r[0])) r.push_back(m);
    }
  return r;
}

// A centric group at the origin from its reduced rotations and lattice
// translations (the null one first).
group_symmetry_type make_group(int num, const std::vector<mat3i>& rots, const std::vector<vec3f>& ltr,
                               std::string laue) {
  group_symmetry_type g;
  g.NumSpg = num;
  g.Laue = std::move(laue);
  g.Centred = 2;
  g.NumOps = static_cast<int>(rots.size());
  g.NumLat = static_cast<int>(ltr.size());
  int n = 0;
  for (const vec3f& t : ltr)
    for (int c = 0; c < 2; ++c)
      for (const mat3i& r : rots) {
        seitz_op_type& op = g.SymOp(++n);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) op.Rot(i, j) = c ? -r(i, j) : r(i, j);
        op.Tr = t;
      }
  g.Multip = n;
  return g;
}

void run(benchmark::State& state, const group_symmetry_type& g, bool friedel) {
  Cell_Type cell;
  crystal_types::set_crystal_cell(vec3f{30.0f, 30.0f, 30.0f}, vec3f{90.0f, 90.0f, 90.0f}, cell);
  farray<hkl_ref_type, 1> out(get_maxnumref(1.0f, cell.CellVol));
  int n = 0;
  for (auto _ : state) {
    hkl_gen(cell, g, friedel, 0.0f, 1.0f, n, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reflections"] = n;
}

void BM_hkl_gen_Pm3m(benchmark::State& state) {
  static const auto g = make_group(221, cubic_rotations(), {vec3f{}}, "m-3m");
  run(state, g, true);
}
void BM_hkl_gen_Fm3m(benchmark::State& state) {
  static const auto g = make_group(225, cubic_rotations(),
                                   {vec3f{}, vec3f{0.0f, 0.5f, 0.5f}, vec3f{0.5f, 0.0f, 0.5f}, vec3f{0.5f, 0.5f, 0.0f}},
                                   "m-3m");
  run(state, g, true);
}
void BM_hkl_gen_P1bar(benchmark::State& state) {
  static const auto g = make_group(2, {mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1})}, {vec3f{}}, "-1");
  run(state, g, true);
}
void BM_hkl_gen_P1(benchmark::State& state) {
  static auto g = [] {
    auto x = make_group(1, {mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1})}, {vec3f{}}, "-1");
    x.Centred = 1;
    x.Multip = 1;
    return x;
  }();
  run(state, g, false);
}

}  // namespace

BENCHMARK(BM_hkl_gen_Pm3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hkl_gen_Fm3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hkl_gen_P1bar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hkl_gen_P1)->Unit(benchmark::kMillisecond);
