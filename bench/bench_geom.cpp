// The neighbour search of the distance analyses: the coordination table of a
// large triclinic cell (many atoms, the identity only) and of a cubic
// structure with the 192 operators of F m -3 m, with and without standard
// deviations, no listing.
#include <benchmark/benchmark.h>

#include <random>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_symmetry.h"

using namespace crystlib;
using namespace crystlib::geom_calculations;

namespace {

struct structure {
  crystal_types::Cell_Type cell;
  crystallographic_symmetry::group_symmetry_type group;
  atom_module::atom_set_type atoms;
};

// n atoms at random in a cell of about 12 A per atom cubed.
structure random_p1(int n) {
  structure s;
  const float edge = std::cbrt(12.0f * static_cast<float>(n));
  crystal_types::set_crystal_cell(vec3f{edge, edge * 1.05f, edge * 0.95f}, vec3f{88, 95, 101}, s.cell, "A",
                                  vec3f{0.001f, 0.001f, 0.001f}, vec3f{0.01f, 0.01f, 0.01f});
  crystallographic_symmetry::set_spacegroup("P 1", s.group);
  std::mt19937 gen(4711);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  s.atoms.natoms = n;
  s.atoms.atom.allocate(n);
  for (int i = 1; i <= n; ++i) {
    s.atoms.atom(i).Lab = "A" + std::to_string(i);
    s.atoms.atom(i).X = vec3f{u(gen), u(gen), u(gen)};
    s.atoms.atom(i).X_Std = vec3f{0.0002f, 0.0002f, 0.0002f};
  }
  return s;
}

// A perovskite-like cubic cell in F m -3 m (a = 8.1 A), five sites.
structure cubic_fm3m() {
  structure s;
  crystal_types::set_crystal_cell(vec3f{8.1f, 8.1f, 8.1f}, vec3f{90, 90, 90}, s.cell, "A",
                                  vec3f{0.0005f, 0.0005f, 0.0005f}, vec3f{});
  crystallographic_symmetry::set_spacegroup("F m -3 m", s.group);
  const vec3f x[5] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}, {0.24f, 0, 0}, {0.13f, 0.13f, 0.31f}};
  s.atoms.natoms = 5;
  s.atoms.atom.allocate(5);
  for (int i = 1; i <= 5; ++i) {
    s.atoms.atom(i).Lab = "S" + std::to_string(i);
    s.atoms.atom(i).X = x[i - 1];
    s.atoms.atom(i).X_Std = vec3f{0.0003f, 0.0003f, 0.0003f};
  }
  return s;
}

void BM_table_p1(benchmark::State& st) {
  const structure s = random_p1(static_cast<int>(st.range(0)));
  int cap = 0;
  for (auto _ : st) {
    allocate_coordination_type(s.atoms.natoms, s.group.Multip, 3.2f, cap);
    set_tdist_coordination(cap + 1, 3.2f, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(coord_info.Coord_Num(1));
  }
  st.SetItemsProcessed(st.iterations() * s.atoms.natoms * s.atoms.natoms);
}
BENCHMARK(BM_table_p1)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_sigma_p1(benchmark::State& st) {
  const structure s = random_p1(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    calc_dist_angle_sigma(3.2f, 0.0f, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(coord_info.Coord_Num(1));
  }
  st.SetItemsProcessed(st.iterations() * s.atoms.natoms * s.atoms.natoms);
}
BENCHMARK(BM_sigma_p1)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Arguments: dmax, and 1 for the analysis with deviations, 0 for the plain one.
void BM_fm3m(benchmark::State& st) {
  const structure s = cubic_fm3m();
  const float dmax = static_cast<float>(st.range(0));
  for (auto _ : st) {
    if (st.range(1) != 0) calc_dist_angle_sigma(dmax, 0.0f, s.cell, s.group, s.atoms);
    else calc_dist_angle(dmax, 0.0f, s.cell, s.group, s.atoms);
    benchmark::DoNotOptimize(coord_info.Coord_Num(1));
  }
}
BENCHMARK(BM_fm3m)->Args({3, 1})->Args({6, 1})->Args({3, 0})->Args({6, 0})->Unit(benchmark::kMillisecond);

}  // namespace
