// The older plotter's reading of the engine's profile file in its block
// layout, through the profile-file frame: a file the size of the example's
// (4001 points, two phases, 120 reflections) and one of 10^6 points.
// Goal: the 10^6 points in under 0.1 s on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"

namespace {

namespace tq = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;

// The process id keeps simultaneous runs apart, and the point count keeps the two file sizes
// apart.
std::filesystem::path scratch(int npts) {
  return std::filesystem::temp_directory_path() /
         ("bench_tqr_profiles_" + std::to_string(::getpid()) + "_" + std::to_string(npts) + ".prf");
}

// A block-layout file of npts points from 10 degrees by 0.01 and nref
// reflections over two phases.
void write_block_file(const std::filesystem::path& file, int npts, int nref) {
  std::ofstream out(file);
  char buf[64];
  const double step = 0.01, thmin = 10.0;
  out << "Benchmark profile\n3111   1.0000   0.0000\n";
  std::snprintf(buf, sizeof buf, "%8.3f%8.3f%8.5f%8d\n", thmin + step * (npts - 1), thmin, step, 8);
  out << buf;
  std::snprintf(buf, sizeof buf, "%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 2, npts, 1.5406, 1.5444, 0.0, 0.0, 0.0);
  out << buf;
  // The second phase takes the remainder, so an odd nref still adds up: 120 gives 60 and 60, 121
  // gives 60 and 61.
  std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d\n", nref / 2, nref - nref / 2, 0, 0);
  out << buf;
  for (int block = 0; block < 2; ++block)
    for (int i = 0; i < npts; ++i) {
      // Values run from 100.00 to 1099.75, so they fit the seven columns before the blank. The
      // block number shifts the sequence: point 0 is 100.00 in the first block and 100.25 in the
      // second.
      std::snprintf(buf, sizeof buf, "%7.2f ", 100.0 + (i * 37 + block) % 4000 * 0.25);
      out << buf;
      // The second condition closes a short last row, so the next block starts on its own line:
      // 4001 points give 500 rows of eight and one row with a single value.
      if (i % 8 == 7 || i == npts - 1) out << '\n';
    }
  for (int r = 0; r < nref; ++r) {
    const int p = r < nref / 2 ? 1 : 2;
    // The phase number sits from bit 27 up and the other terms stay below it without overlapping.
    // Phase 1 gives 159481986 and phase 2 gives 293699714, nine digits each, so a blank always
    // separates the ten-column fields.
    std::snprintf(buf, sizeof buf, "%10d", p * (1 << 27) + (1 << 24) + (129 << 16) + (128 << 8) + 130);
    out << buf;
    if (r % 8 == 7 || r == nref - 1) out << '\n';
  }
  for (int r = 0; r < nref; ++r) {
    // Positions go up by 0.5 from 10.5. With 2000 reflections they reach 1000.000 at r = 1979 and
    // then fill all eight columns, so only the fixed width separates neighbours there.
    std::snprintf(buf, sizeof buf, "%8.3f", thmin + 0.5 + r * 0.5);
    out << buf;
    if (r % 10 == 9 || r == nref - 1) out << '\n';
  }
  out << "       0\n";
}

void read_profile(benchmark::State& state, int npts, int nref) {
  const auto file = scratch(npts);
  // Written once before the timed loop, and closed on return, so the reader finds a complete file
  // and the writing is not timed.
  write_block_file(file, npts, nref);
  platform::script::install();
  // Both limits must be set before allocate_arrays, which takes no arguments.
  tq::MaxCourbes = 15;
  tq::MaxPoints = npts;
  tq::allocate_arrays();
  for (auto _ : state) {
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tf::command_line_mode = true;
    tf::data_file_name = file.string();
    tf::numero_format = 101;
    tf::lecture_rietveld_file();
    // Comparing the point count also catches a read that reports success but stops early.
    if (!tq::io_ok || tq::nombre_de_points(1) != npts) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(tq::Y(npts, 2));
  }
  state.SetItemsProcessed(state.iterations() * npts);
  tq::deallocate_arrays();
  platform::script::uninstall();
  std::filesystem::remove(file);
}

}  // namespace

static void BM_read_prf_block_example_size(benchmark::State& state) { read_profile(state, 4001, 120); }
BENCHMARK(BM_read_prf_block_example_size)->Unit(benchmark::kMillisecond);

static void BM_read_prf_block_1e6(benchmark::State& state) { read_profile(state, 1000000, 2000); }
BENCHMARK(BM_read_prf_block_1e6)->Unit(benchmark::kMillisecond);
