// Representation analysis: the irreducible representations of the little
// group of Ia-3d (96 operators, 48 coset representatives) at a general k and
// at the zone-boundary points (1/2,1/2,1/2) and H = (1,1,1).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"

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
