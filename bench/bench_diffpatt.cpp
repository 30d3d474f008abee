// Reading observed patterns of 10^6 points with the library's readers: an
// XY-sigma file (one x, y, sigma line a point) and a free-format file (range
// line, ten counts a line). The files are written once to the temp directory
// and kept for the run; BENCH_DIFFPATT_KEEP=1 leaves them there so that
// another reader can be timed on the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "crystlib/otl_diffpatt.h"

namespace dp = crystlib::diffraction_patterns_mod;

namespace {

constexpr int npoints = 1000000;

struct bench_files {
  std::string xys, free;
  bench_files() {
    const auto dir = std::filesystem::temp_directory_path();
    xys = (dir / "bench_diffpatt_xys.dat").string();
    free = (dir / "bench_diffpatt_free.dat").string();
    if (FILE* f = std::fopen(xys.c_str(), "w")) {
      std::fprintf(f, "XYDATA bench\n! 1\n! 2\n! 3\n! 4\n! 5\n");
      for (int i = 0; i < npoints; ++i) {
        const double y = 100.0 + (i * 37) % 2511;
        std::fprintf(f, "%12.5f %12.2f %10.4f\n", 5.0 + 0.0001 * i, y, 3.0 + (i % 7));
      }
      std::fclose(f);
    }
    if (FILE* f = std::fopen(free.c_str(), "w")) {
      std::fprintf(f, "free bench\n5.0 0.0001 %.4f\n", 5.0 + 0.0001 * (npoints - 1));
      for (int i = 0; i < npoints; ++i)
        std::fprintf(f, "%8d%s", 100 + (i * 37) % 2511, (i % 10 == 9 || i == npoints - 1) ? "\n" : " ");
      std::fclose(f);
    }
  }
  ~bench_files() {
    const char* keep = std::getenv("BENCH_DIFFPATT_KEEP");
    if (keep && *keep == '1') return;
    std::remove(xys.c_str());
    std::remove(free.c_str());
  }
};

bench_files& files() {
  static bench_files f;
  return f;
}

void read_one(benchmark::State& state, const std::string& file, const char* mode) {
  for (auto _ : state) {
    dp::diffraction_pattern pat;
    dp::read_pattern_one(file, pat, mode);
    if (dp::err_diffpatt) state.SkipWithError(dp::err_diffpatt_mess.c_str());
    benchmark::DoNotOptimize(pat.y.span().data());
  }
  state.SetItemsProcessed(state.iterations() * npoints);
}

}  // namespace

static void BM_ReadXYSigma1M(benchmark::State& state) { read_one(state, files().xys, "XYSIGMA"); }
BENCHMARK(BM_ReadXYSigma1M)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ReadFree1M(benchmark::State& state) { read_one(state, files().free, "DEFAULT"); }
BENCHMARK(BM_ReadFree1M)->Unit(benchmark::kMillisecond)->Iterations(3);
