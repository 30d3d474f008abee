// The plotter's per-line and per-pattern helpers: the column count of a data
// line (with its "-NaN" test) as the pattern readers call it for every line,
// the smoothing and the spline of a full pattern.
#include <benchmark/benchmark.h>

#include <cmath>

#include "plotter/tqr_math.h"
#include "tools/text_helpers/text_helpers.h"

static void BM_column_count(benchmark::State& state) {
  const std::string line = "   12.3450     1523.0     39.03";
  int count = 0;
  bool ok = false;
  for (auto _ : state) {
    text_helpers::nombre_de_colonnes(line, count, ok, state.range(0) != 0);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_column_count)->Arg(0)->Arg(1);

static crystlib::farray<float, 1> pattern_of(int n, bool abscissa) {
  crystlib::farray<float, 1> a(n);
  for (int i = 1; i <= n; ++i)
    a(i) = abscissa ? 10.0f + 0.01f * static_cast<float>(i)
                    : 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i));
  return a;
}

static void BM_smoothing_50000(benchmark::State& state) {
  crystlib::farray<float, 1> y = pattern_of(50000, false);
  for (auto _ : state) {
    tarquil::math::smoothing_proc(y, 50000, 1);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_smoothing_50000);

static void BM_spline_and_derivative_50000(benchmark::State& state) {
  const crystlib::farray<float, 1> x = pattern_of(50000, true), y = pattern_of(50000, false);
  crystlib::farray<float, 1> y2(50000), dy(50000);
  for (auto _ : state) {
    tarquil::math::derivee_seconde(x, y, 50000, y2);
    tarquil::math::derivee_premiere(x, y, 50000, dy, y2);
    benchmark::DoNotOptimize(dy.data());
  }
}
BENCHMARK(BM_spline_and_derivative_50000);

// A 10^6-point two-column file read as format 1 through the reading frame.
// On the development machine xylib's xyconv converts the same file
// (xyconv -s -t text big.xy out.xy) in about 0.96 s (reading and writing); this read takes about 0.46 s.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"

static void BM_read_format1_1e6(benchmark::State& state) {
  namespace tq = tarquil::tarquil_params;
  namespace tf = tarquil::tqr_file;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bench_plotter_" + std::to_string(::getpid()) + ".xy");
  {
    std::ofstream out(file);
    for (int i = 0; i < 1000000; ++i) out << 5.0 + 0.0001 * i << ' ' << 100 + (i * 37) % 4000 << '\n';
  }
  platform::script::install();
  tq::MaxCourbes = 5;
  tq::MaxPoints = 1000000;
  tq::allocate_arrays();
  for (auto _ : state) {
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tf::data_file_name = file.string();
    tf::numero_format = 1;
    tf::lecture_fichier();
    benchmark::DoNotOptimize(tq::nombre_de_points(1));
  }
  tq::deallocate_arrays();
  platform::script::uninstall();
  std::filesystem::remove(file);
}
BENCHMARK(BM_read_format1_1e6)->Unit(benchmark::kMillisecond)->Iterations(3);
