// Representation analysis: the irreducible representations of the little
// group of Ia-3d (96 operators, 48 coset representatives) at a general k and
// at the zone-boundary points (1/2,1/2,1/2) and H = (1,1,1).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"

#include <cstdio>
#include <string>

namespace {

namespace kp = modarix::karep_proc;
namespace un = crystlib::units;

void run(benchmark::State& state, crystlib::vec3f k) {
  const auto listing = std::filesystem::temp_directory_path() / "bench_modarix_karep.mdx";
  un::open_unit(2, listing.string(), "replace", "asis", "write");
  for (auto _ : state) {
    kp::karep(2, k, "GM", "I a -3 d", false, std::string_view("I a -3 d"));
    benchmark::DoNotOptimize(kp::nirreps);
  }
  un::close_unit(2, "delete");
}

void BM_karep_Ia3d_general(benchmark::State& state) { run(state, {0.1f, 0.2f, 0.3f}); }
void BM_karep_Ia3d_P(benchmark::State& state) { run(state, {0.5f, 0.5f, 0.5f}); }
void BM_karep_Ia3d_H(benchmark::State& state) { run(state, {1.0f, 1.0f, 1.0f}); }

}  // namespace

BENCHMARK(BM_karep_Ia3d_general)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_karep_Ia3d_P)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_karep_Ia3d_H)->Unit(benchmark::kMillisecond);

namespace {

namespace mm = modarix::mod_modarix;

// The whole program on one input file, in a scratch directory.
void run_whole(benchmark::State& state, const std::string& input) {
  const auto dir = std::filesystem::temp_directory_path() / "bench_modarix_run";
  std::filesystem::create_directories(dir);
  {
    std::FILE* f = std::fopen((dir / "job.opr").string().c_str(), "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
  }
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  un::open_unit(77, "screen.txt", "replace", "asis", "write");
  mm::lun_screen = 77;
  const char* argv[] = {"modarix", "job"};
  for (auto _ : state) benchmark::DoNotOptimize(mm::modarix_main(2, argv));
  mm::lun_screen = 6;
  un::close_unit(77);
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

// A 48-atom orbit: the general position of Pm-3m at k = 0 (48 elements, ten
// representations).
void BM_modarix_Pm3m_48_atoms(benchmark::State& state) {
  run_whole(state, "SPGR P m -3 m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.11 0.23 0.37\n");
}
// Ia-3d at a general k: G_k is trivial, so a site given atom by atom holds
// one atom (an ATOM line would split into 48 one-atom sites, past the limit
// of ten).
void BM_modarix_Ia3d_general_k(benchmark::State& state) {
  run_whole(state, "SPGR I a -3 d\nKVEC 0.1 0.2 0.3 GM\nBASIR AXI\nSUBL Fe 1\n    0.11 0.23 0.37\n");
}

}  // namespace

BENCHMARK(BM_modarix_Pm3m_48_atoms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_modarix_Ia3d_general_k)->Unit(benchmark::kMillisecond);
