// Moves of the annealing search per second on the three-atom P 21/c
// fragment of the search fixture (tests/data/engine/search): one move shifts
// one coordinate through the index lists, evaluates the cost on the phase's
// reflections and puts the coordinate back, as a rejected move does.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/fstrfac_intint.h"
#include "engine/fsim_anl.h"
#include "engine/fxtal.h"

namespace {

namespace tp = engine::tessival_params;
namespace im = engine::integrated_mod;
namespace sa = engine::sim_anneal;

// Loads the "p21c" block of the fixture as phase 1 of pattern 1 with its
// |F|^2 as observations; returns the number of reflections.
int setup() {
  tp::N_PATT = 1;
  tp::allocate_arrays();
  std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/search/search_structures.txt");
  bool mine = false;
  int nop = 0, nsp = 0, nat = 0, r = tp::MaxREFLT + 1;
  std::vector<std::string> species;
  float cell[6] = {};
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "structure") {
      std::string name;
      s >> name;
      mine = name == "p21c";
    }
    if (!mine) continue;
    if (key == "cell") {
      for (float& c : cell) s >> c;
    } else if (key == "mult") {
      int m;
      s >> m;
      tp::FLAT(1) = float(m), tp::NLATTI(1) = m * m;
    } else if (key == "op") {
      crystlib::mat3i R{};
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s >> R(i, j);
      ++nop;
      tp::IVEC(1, nop) = crystlib::crystallographic_symmetry::searchop(R, 1, 36);
      for (int i = 1; i <= 3; ++i) s >> tp::TR(1, nop, i);
    } else if (key == "species") {
      std::string label;
      s >> label;
      species.push_back(label);
      ++nsp;
      for (int m = 1; m <= 9; ++m) s >> tp::AC(m, nsp, 1);
      tp::DFP(nsp, 1) = tp::DFPP(nsp, 1) = 0.0f;
    } else if (key == "atom") {
      std::string label, sp;
      s >> label >> sp;
      ++nat;
      for (int m = 1; m <= 5; ++m) s >> tp::XL(nat, m);
      for (int k = 0; k < nsp; ++k)
        if (species[size_t(k)] == sp) tp::PTR(nat, 1, 1) = k + 1;
      tp::ISAP(nat, 1) = tp::ISAP(nat, 2) = 0, tp::N_T(nat) = 0;
    } else if (key == "refl") {
      int h, k, l;
      double stl2, f2;
      s >> h >> k >> l >> stl2 >> f2;
      --r;
      tp::IREFS(r, 1) = engine::reflections_mod::irefs_code(h, k, l, 1);
      tp::IHKL(r, 1) = 0, tp::ICOD(r, 1) = 1, tp::FOBS(r, 1) = float(f2), tp::SIGM(r, 1) = 1.0f;
    }
  }
  tp::NPHASE = 1, tp::NATOM(1) = nat, tp::MLTG(1) = nop, tp::ICET(1) = 2, tp::JBT(1) = 0, tp::IRF(1, 1) = 4;
  tp::NSCAT(1) = 0, tp::ICRYG = 3, tp::NOBS(1) = tp::MaxREFLT - r + 1, tp::R_LAMBDA(1) = 0.71f;
  crystlib::crystal_types::set_crystal_cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, tp::cellp(1));
  const auto& G = tp::cellp(1).GR;
  const float m[6] = {G(1, 1), G(2, 2), G(3, 3), 2 * G(2, 3), 2 * G(1, 3), 2 * G(1, 2)};
  for (int k = 0; k < 6; ++k) tp::PAR(1, 6 + k, 1) = m[k];
  tp::PAR(1, 1, 1) = 1.0f, tp::NSCALEF = 1;
  // Six selected parameters: the coordinates of atoms 2 and 3.
  tp::NRELL = 0;
  for (int a = 2; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) {
      const int n = ++tp::NRELL;
      tp::ILI(n) = n, tp::NUMPAR(n) = 1, tp::LP(a, k) = n, tp::A(a, k) = 1.0f;
    }
  tp::MAXS = tp::NRELL;
  im::set_formfactors(1, 1, 0, tp::MaxREFLT, tp::MaxREFLT - tp::NOBS(1) + 1, im::metric_matrix(1, 1));
  return tp::NOBS(1);
}

// Extra atoms (species of atom 1, pseudo-random sites) up to nat atoms.
void set_atoms(int nat) {
  unsigned seed = 12345u;
  auto rnd = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) * (1.0f / 16777216.0f);
  };
  for (int j = 4; j <= nat; ++j) {
    for (int k = 1; k <= tp::NAT_P; ++k) tp::XL(j, k) = 0.0f, tp::LP(j, k) = 0;
    tp::XL(j, 1) = rnd(), tp::XL(j, 2) = rnd(), tp::XL(j, 3) = rnd(), tp::XL(j, 4) = 1.0f, tp::XL(j, 5) = 1.0f;
    tp::PTR(j, 1, 1) = tp::PTR(2, 1, 1), tp::ISAP(j, 1) = tp::ISAP(j, 2) = 0, tp::N_T(j) = 0;
  }
  tp::NATOM(1) = nat;
}

// range(0): atoms of the phase; range(1): 1 keeps the atoms' contributions
// between moves, 0 computes every atom at every move (the kernel's path for
// data with stored partial structure factors, here all zero).
void BM_AnnealingMove(benchmark::State& state) {
  static const int nref = setup();
  const int last = tp::MaxREFLT, first = last - nref + 1;
  set_atoms(static_cast<int>(state.range(0)));
  tp::IRF(1, 1) = state.range(1) ? 4 : -4;
  for (int r = last; r >= first; --r) tp::ASFA(r, 1) = tp::BSFA(r, 1) = 0.0f;
  sa::reset_cost_cache();
  const float den = sa::observed_sum(1, 1, last, first);
  const sa::index_lists L = sa::get_indexes(1, 1, tp::NATOM(1), 0, tp::NRELL);
  int j = 0;
  float cost = 0;
  for (auto _ : state) {
    j = j % tp::NRELL + 1;
    float* slot = L.slots[size_t(L.first[size_t(j)])].value;
    const float old = *slot;
    sa::setconfg_sa_indx(L, j, 0.01f);
    sa::calc_cost(1, 1, 0, last, first, den, cost);
    *slot = old;
    benchmark::DoNotOptimize(cost);
  }
  state.counters["reflections"] = nref;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnnealingMove)->Args({3, 1})->Args({3, 0})->Args({24, 1})->Args({24, 0});

}  // namespace
