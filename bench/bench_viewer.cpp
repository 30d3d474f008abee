// The viewer's scene: one CONN rule over a 1,000-atom P 1 cell (about 13.5
// million distances), and the compile of every atom list of the example
// phases, both through the GL recorder.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/gl/gl.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_glbond.h"
#include "viewer/wotgl_metrix.h"

using namespace viewer;

namespace {

void thousand_atoms() {
  platform::gl::install_recorder();
  wotgl_atom_tree::atom_list.clear();
  wotgl_atom_tree::main_atom_list.reset();
  wotgl_metrix::reset_frame();
  wotgl_metrix::define_cell({22, 22, 22}, {90, 90, 90});
  wotgl_metrix::init_spacegroup();
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0, 1);
  for (int i = 0; i < 1000; ++i) wotgl_atom_tree::push_atom("O" + std::to_string(i), "O", {u(gen), u(gen), u(gen)}, 1, false);
}

void BM_ConnRule1000Atoms(benchmark::State& state) {
  thousand_atoms();
  std::vector<wotgl_glatom::gl_atom> atoms;
  wotgl_atom_tree::search_atom_list_by_symbol("O", atoms);
  std::size_t bonds = 0;
  for (auto _ : state) {
    auto b = wotgl_glbond::new_gl_bonds(atoms, atoms, 1.5f, 2.5f, true);
    bonds = 0;
    for (const auto& g : b) bonds += static_cast<std::size_t>(g.count());
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["bonds"] = static_cast<double>(bonds);
  state.counters["distances"] = 500500.0 * 27;
}
BENCHMARK(BM_ConnRule1000Atoms)->Unit(benchmark::kMillisecond);

void BM_CompileExampleAtomLists(benchmark::State& state) {
  struct phase { const char* group; float cell[6]; std::vector<std::pair<const char*, crystlib::vec3f>> atoms; };
  const phase phases[] = {{"F -4 3 m", {4.36f, 4.36f, 4.36f, 90, 90, 90}, {{"Si", {0, 0, 0}}, {"C", {0.25f, 0.25f, 0.25f}}}},
                          {"P 63/m m c", {2.665f, 2.665f, 4.94f, 90, 90, 120}, {{"Zn", {0.33333f, 0.66667f, 0.25f}}}},
                          {"R -3 c", {4.76f, 4.76f, 12.99f, 90, 90, 120}, {{"Al", {0, 0, 0.35f}}, {"O", {0.31f, 0, 0.25f}}}}};
  const phase& p = phases[state.range(0)];
  platform::gl::install_recorder();
  wotgl_atom_tree::atom_list.clear();
  wotgl_atom_tree::main_atom_list.reset();
  wotgl_metrix::reset_frame();
  wotgl_metrix::define_cell({p.cell[0], p.cell[1], p.cell[2]}, {p.cell[3], p.cell[4], p.cell[5]});
  wotgl_metrix::define_spacegroup(p.group);
  wotgl_metrix::define_box(-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f);
  for (const auto& [s, x] : p.atoms) wotgl_atom_tree::push_atom(s, s, x, 1, false);
  for (auto _ : state) {
    wotgl_atom_tree::update_all_atoms();
    wotgl_atom_tree::create_main_atom_list();
  }
}
BENCHMARK(BM_CompileExampleAtomLists)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
