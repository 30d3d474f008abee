// The plotter's per-line and per-pattern helpers: the column count of a data
// line (with its "-NaN" test) as the pattern readers call it for every line,
// the smoothing and the spline of a full pattern, and the derivative and
// smoothing of 10^6 points.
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

// A pattern of 10^6 points differentiated (the spline's second derivative,
// then the first) and the derivative smoothed with the default 3
// iterations, as Calculations > Derivative and then Smoothing of that curve.
static void BM_derivative_and_smoothing_1e6(benchmark::State& state) {
  const int n = 1000000;
  const crystlib::farray<float, 1> x = pattern_of(n, true), y = pattern_of(n, false);
  crystlib::farray<float, 1> y2(n), dy(n);
  for (auto _ : state) {
    tarquil::math::derivee_seconde(x, y, n, y2);
    tarquil::math::derivee_premiere(x, y, n - 1, dy, y2);
    tarquil::math::smoothing_proc(dy, n - 1, 3);
    benchmark::DoNotOptimize(dy.data());
  }
}
BENCHMARK(BM_derivative_and_smoothing_1e6)->Unit(benchmark::kMillisecond);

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

// ---- tarquil's redraw ----
// dessin of one pattern of 10^6 points and of 100 stacked patterns of 10^4
// points into the main window's retained list (script backend, log off),
// then Qt's replay of that list into an image of the window's size, with
// markers copied from one image of each (as the screen draws them) and, for
// comparison, drawn one by one; same_picture tells whether the two images
// are the same to the pixel.
#include <ctime>
#include <iterator>

#include "platform/kit/kit.h"
#include "platform/qt/qt_render.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_plot.h"

namespace {

void tarquil_store(int patterns, int points, int style, int marker) {
  namespace tp = tarquil::tarquil_params;
  platform::script::install();
  platform::kit::kit().logging = false;
  tp::MaxCourbes = patterns + 2;
  tp::MaxPoints = points;
  tp::allocate_arrays();
  tp::allocate_tmp_arrays();
  tp::init_param();
  tp::init_font();
  tp::main_window = realwin::create_main_window({.title = "bench", .left = 0.1, .top = 0.1, .width = 0.8, .height = 0.8});
  for (int n = 1; n <= patterns; ++n) {
    tp::nombre_de_points(n) = points;
    for (int i = 1; i <= points; ++i) {
      const float x = 10.0f + 100.0f * static_cast<float>(i - 1) / static_cast<float>(points);
      tp::X(i, n) = x;
      // Sharp peaks every 5 degrees on a background, a little noise.
      const float d = std::fmod(x, 5.0f) - 2.5f;
      tp::Y(i, n) = 100.0f + 1000.0f * std::exp(-d * d / 0.02f) + 3.0f * std::sin(1.7f * static_cast<float>(i)) +
                    10.0f * static_cast<float>(n);
    }
    tp::trace_pattern(n) = true;
    tp::pattern(n) = {0, marker, marker ? 1.0f : 0.0f, style, 1};
  }
  tp::Npat = tp::nb_pattern_to_plot = patterns;
}

void dessin_bench(benchmark::State& state, int patterns, int points) {
  tarquil_store(patterns, points, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  namespace tp = tarquil::tarquil_params;
  for (auto _ : state) tarquil::tqr_plot::dessin();
  const platform::kit::window* w = platform::kit::find(tp::main_window);
  if (w) {
    int cw = 0, ch = 0;
    platform::kit::client_size(*w, cw, ch);
    double ms = 0;
    // Wall and processor time of the replay (a shared machine stretches the first).
    const std::clock_t c0 = std::clock();
    for (int k = 0; k < 3; ++k) ms += platform::qt::render_offscreen_ms(w->drawing, cw, ch);
    state.counters["replay_cpu_ms"] = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / 3;
    state.counters["replay_ms"] = ms / 3;
    state.counters["ops"] = static_cast<double>(w->drawing.ops.size());
    // The same replay drawing every marker by itself, as it did before
    // markers were copied, and whether the two pictures are the same.
    platform::qt::copy_markers(false);
    const std::clock_t c1 = std::clock();
    for (int k = 0; k < 3; ++k) platform::qt::render_offscreen_ms(w->drawing, cw, ch);
    state.counters["shapes_cpu_ms"] = 1000.0 * static_cast<double>(std::clock() - c1) / CLOCKS_PER_SEC / 3;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_plotter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const bool drawn = platform::qt::render_png(w->drawing, cw, ch, (dir / "shapes.png").string());
    platform::qt::copy_markers(true);
    if (drawn && platform::qt::render_png(w->drawing, cw, ch, (dir / "copies.png").string())) {
      auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      };
      state.counters["same_picture"] = bytes(dir / "shapes.png") == bytes(dir / "copies.png") ? 1 : 0;
    }
    std::filesystem::remove_all(dir);
  }
  platform::script::uninstall();
  tp::deallocate_arrays();
  tp::main_window = 0;
}

}  // namespace

// Arguments: line style, marker kind (4 a circle, 5 a filled circle).
static void BM_tarquil_dessin_1e6_points(benchmark::State& state) { dessin_bench(state, 1, 1000000); }
BENCHMARK(BM_tarquil_dessin_1e6_points)->Args({1, 0})->Args({0, 4})->Args({0, 5})->Unit(benchmark::kMillisecond);
static void BM_tarquil_dessin_100x1e4_points(benchmark::State& state) { dessin_bench(state, 100, 10000); }
BENCHMARK(BM_tarquil_dessin_100x1e4_points)->Args({1, 0})->Args({0, 4})->Args({0, 5})->Unit(benchmark::kMillisecond);
