// The viewer's scene: one CONN rule over a 1,000-atom P 1 cell (about 13.5
// million distances), the compile of every atom list of the example phases,
// and the reading (with the compile of every list) of the engine's scene
// files and of a 200-atom scene in a group of 48 operators, the first two
// through the GL recorder, the readings through a table that does nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <type_traits>

#include "platform/gl/gl.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_glbond.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"

using namespace viewer;

namespace {

// Atom lists and the frame are globals that outlive a benchmark, so they are emptied before the
// cell is set up; otherwise atoms left by an earlier run would join the thousand. A cube of 22 A
// holds 10,648 A^3, which gives about 0.094 atoms per cubic angstrom.
void thousand_atoms() {
  platform::gl::install_recorder();
  wotgl_atom_tree::atom_list.clear();
  wotgl_atom_tree::main_atom_list.reset();
  wotgl_metrix::reset_frame();
  wotgl_metrix::define_cell({22, 22, 22}, {90, 90, 90});
  wotgl_metrix::init_spacegroup();
  // The fixed seed gives the same positions on each call, so the bond count can be compared
  // between runs of one build.
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0, 1);
  // The braces matter: a braced list is evaluated left to right, so x, y and z take successive
  // draws in that order. Labels differ (O0 to O999), but all share the symbol O, by which the
  // atoms are collected later.
  for (int i = 0; i < 1000; ++i) wotgl_atom_tree::push_atom("O" + std::to_string(i), "O", {u(gen), u(gen), u(gen)}, 1, false);
}

void BM_ConnRule1000Atoms(benchmark::State& state) {
  thousand_atoms();
  std::vector<wotgl_glatom::gl_atom> atoms;
  wotgl_atom_tree::search_atom_list_by_symbol("O", atoms);
  std::size_t bonds = 0;
  for (auto _ : state) {
    auto b = wotgl_glbond::new_gl_bonds(atoms, atoms, 1.5f, 2.5f, true);
    // Reset in each pass, so that the counter reports the bonds of one pass and not a sum that
    // grows with the iteration count.
    bonds = 0;
    for (const auto& g : b) bonds += static_cast<std::size_t>(g.count());
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["bonds"] = static_cast<double>(bonds);
  // A figure worked out by hand, not measured: 1000 * 1001 / 2 = 500,500 pairs, each atom with
  // itself included, times 27 gives 13,513,500. It has to follow any change of the atom count.
  state.counters["distances"] = 500500.0 * 27;
}
BENCHMARK(BM_ConnRule1000Atoms)->Unit(benchmark::kMillisecond);

void BM_CompileExampleAtomLists(benchmark::State& state) {
  struct phase { const char* group; float cell[6]; std::vector<std::pair<const char*, crystlib::vec3f>> atoms; };
  const phase phases[] = {{"F -4 3 m", {4.36f, 4.36f, 4.36f, 90, 90, 90}, {{"Si", {0, 0, 0}}, {"C", {0.25f, 0.25f, 0.25f}}}},
                          {"P 63/m m c", {2.665f, 2.665f, 4.94f, 90, 90, 120}, {{"Zn", {0.33333f, 0.66667f, 0.25f}}}},
                          {"R -3 c", {4.76f, 4.76f, 12.99f, 90, 90, 120}, {{"Al", {0, 0, 0.35f}}, {"O", {0.31f, 0, 0.25f}}}}};
  // The benchmark argument is an unchecked index into phases, so the registered values must stay
  // within 0 to 2.
  const phase& p = phases[state.range(0)];
  platform::gl::install_recorder();
  wotgl_atom_tree::atom_list.clear();
  wotgl_atom_tree::main_atom_list.reset();
  wotgl_metrix::reset_frame();
  wotgl_metrix::define_cell({p.cell[0], p.cell[1], p.cell[2]}, {p.cell[3], p.cell[4], p.cell[5]});
  wotgl_metrix::define_spacegroup(p.group);
  // The range runs 0.15 past the cell on both sides, so a position at 0 also has its translate at
  // 1 inside the box.
  wotgl_metrix::define_box(-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f);
  for (const auto& [s, x] : p.atoms) wotgl_atom_tree::push_atom(s, s, x, 1, false);
  // Atoms are pushed once, before the loop; each pass rebuilds the lists from the same atoms.
  for (auto _ : state) {
    wotgl_atom_tree::update_all_atoms();
    wotgl_atom_tree::create_main_atom_list();
  }
}
BENCHMARK(BM_CompileExampleAtomLists)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A GL table that does nothing (list names counted), so that a benchmark
// measures the viewer's own work and not the recorder's text.
template <class R, class... A>
void noop(R (*&f)(A...)) {
  // A lambda without captures converts to the plain function pointer of the entry, whose signature
  // the template deduces. Entries with a result return its zero value.
  f = [](A...) -> R {
    if constexpr (!std::is_void_v<R>) return R{};
  };
}
// Overwrites the current table in place and does not restore it. Both callers install the recorder
// first and call this second.
void install_null_gl() {
  platform::gl::table& t = platform::gl::current();
  // An entry not named here keeps the function it had.
  noop(t.Viewport); noop(t.ClearColor); noop(t.Clear); noop(t.MatrixMode); noop(t.LoadIdentity); noop(t.Ortho); noop(t.Frustum); noop(t.Enable); noop(t.Disable); noop(t.ShadeModel); noop(t.PolygonMode); noop(t.PolygonOffset); noop(t.BlendFunc); noop(t.ColorMaterial); noop(t.Lightfv); noop(t.LightModelfv); noop(t.Materialfv); noop(t.Materialf); noop(t.Color3f); noop(t.Color4f); noop(t.Normal3f); noop(t.Vertex2f); noop(t.Vertex3f); noop(t.Begin); noop(t.End); noop(t.NewList); noop(t.EndList); noop(t.CallList); noop(t.DeleteLists); noop(t.PushMatrix); noop(t.PopMatrix); noop(t.Rotatef); noop(t.Translatef); noop(t.Scalef); noop(t.LineWidth); noop(t.ReadBuffer); noop(t.DrawBuffer); noop(t.Finish); noop(t.Perspective); noop(t.LookAt); noop(t.Sphere); noop(t.Cylinder); noop(t.Disk); noop(t.NewQuadric); noop(t.DeleteQuadric); noop(t.QuadricNormals); noop(t.QuadricDrawStyle); noop(t.QuadricOrientation); noop(t.MultMatrixf);
  // List names cannot come from noop: glGenLists returns 0 for failure. Successive calls get
  // adjoining ranges, so asking for 3 and then 2 returns 1 and then 4. The counter is static,
  // which keeps the lambda free of captures, and it runs on across benchmarks.
  t.GenLists = [](platform::gl::GLsizei n) {
    static platform::gl::GLuint next = 1;
    const platform::gl::GLuint first = next;
    next += static_cast<platform::gl::GLuint>(n);
    return first;
  };
}

// The engine's scenes of the bundled examples (as it writes them) and of its
// test jobs (magnetic blocks included).
const char* const example_scenes[] = {
    "SPACEG F -4 3 m\nCELL 4.357277 4.357277 4.357277 90 90 90 DISPLAY MULTIPLE\n"
    "BOX -0.15 1.15 -0.15 1.15 -0.15 1.15\nATOM Si SI 0 0 0\nATOM C C 0.25 0.25 0.25\n",
    "SPACEG P 63/m m c\nCELL 2.668411 2.668411 4.922962 90 90 120 DISPLAY MULTIPLE\n"
    "BOX -0.15 1.15 -0.15 1.15 -0.15 1.15\nATOM Zn ZN 0.33333 0.66667 0.25\n",
    "SPACEG R -3 c\nCELL 4.758908 4.758908 12.991029 90 90 120 DISPLAY MULTIPLE\n"
    "BOX -0.15 1.15 -0.15 1.15 -0.15 1.15\nATOM Al AL 0 0 0.35209\nATOM O O 0.30631 0 0.25\n"};
// Each path starts with a slash because it is appended directly to TEST_DATA_DIR.
const char* const data_scenes[] = {"/viewer/mnf2_magnetic.tvs", "/engine/outputs2/scene_host.tvs",
                                   "/engine/outputs2/scene_job1.tvs", "/engine/outputs2/scene_job2.tvs",
                                   "/engine/outputs2/scene_job3.tvs"};

// The process id keeps two benchmark processes running at once from writing the same file.
std::string scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("bench_viewer_" + std::to_string(::getpid()) + "_" + name)).string();
}

void BM_ReadEngineScenes(benchmark::State& state) {
  platform::gl::install_recorder();
  install_null_gl();
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(scratch("example" + std::to_string(i) + ".tvs"));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first read.
    std::ofstream(files.back()) << example_scenes[i];
  }
  for (const char* f : data_scenes) files.push_back(std::string(TEST_DATA_DIR) + f);
  wotgl_quaternion::quaternion q{1, 0, 0, 0};
  // One iteration reads all eight files, so the reported time is for the whole set.
  for (auto _ : state)
    for (const std::string& f : files) wotgl_io::read_tvs_file(f, &q);
  // Only the first three entries are scratch files. The rest are the test data themselves, so the
  // scratch files must stay at the front of the vector.
  for (int i = 0; i < 3; ++i) std::filesystem::remove(files[i]);
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ReadEngineScenes)->Unit(benchmark::kMillisecond);

void BM_Read200AtomsIn48Operators(benchmark::State& state) {
  platform::gl::install_recorder();
  install_null_gl();
  const std::string file = scratch("p_m_3m.tvs");
  {
    // The enclosing block closes the stream, and so flushes it, before the timed reads begin.
    std::ofstream o(file);
    // 9,600 positions at about the density of an oxide (0.09 per cubic angstrom).
    o << "SPACEG P m -3 m\nCELL 48 48 48 90 90 90\nBOX -0.15 1.15 -0.15 1.15 -0.15 1.15\n";
    std::mt19937 gen(48);
    std::uniform_real_distribution<float> u(0, 1);
    // Chained output is evaluated left to right since C++17, so the three draws land as x, y, z in
    // a fixed order.
    for (int i = 0; i < 200; ++i) o << "ATOM O" << i << " O " << u(gen) << " " << u(gen) << " " << u(gen) << "\n";
    o << "CONN O O 1.2 1.6\n";
  }
  wotgl_quaternion::quaternion q{1, 0, 0, 0};
  for (auto _ : state) wotgl_io::read_tvs_file(file, &q);
  std::filesystem::remove(file);
  std::size_t bonds = 0;
  // Counted after the timing, from the global list as the last read left it.
  for (const auto& r : wotgl_bond_tree::bond_list)
    for (const auto& g : r.bond) bonds += static_cast<std::size_t>(g.count());
  state.counters["atoms"] = static_cast<double>(wotgl_atom_tree::atom_list.size());
  state.counters["bonds"] = static_cast<double>(bonds);
}
BENCHMARK(BM_Read200AtomsIn48Operators)->Unit(benchmark::kMillisecond);

}  // namespace
