// The windowed engine's live plot on the bundled example (SiC + Zn, 4001
// points, two phases): the least-squares cycles of the job without the plot
// and with it (the plot drawn into the window's retained list after every
// cycle, on the script backend without its log, and in real windows on the
// Qt backend, offscreen without a display), and Qt's replay of the
// plot's retained list into an offscreen image of the plot window's size, as
// a repaint does. Counters: milliseconds per cycle and the plot's share.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fmai.h"
#include "engine/windowed/windowed.h"
#include "engine/windowed/zv_tqgraph_params.h"
#include "platform/kit/kit.h"
#include "platform/qt/qt_render.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "windowed_support.h"  // the example's control file with Ls2 and NCY set

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double cycle_seconds = 0, plot_seconds = 0;
int cycles = 0;

void timed_iter(int& ier, int maxs) {
  const auto t0 = clock_type::now();
  engine::fcal1::iter(ier, maxs);
  cycle_seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
}

void timed_plot(int icyc) {
  const auto t0 = clock_type::now();
  engine::windowed::plot_patterns(icyc);
  plot_seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
  ++cycles;
}

// Runs the job in a scratch folder with NCY 5 (the example converges at its
// fifth cycle), on the script backend or in real windows.
void run_job(benchmark::State& state, int ls2, bool real_windows = false) {
  const fs::path dir = fs::temp_directory_path() / ("bench_tessiwin_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  windowed_test::write_example_pcr("sic_zn.pcr", ls2, 5);
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", "sic_zn.dat", fs::copy_options::overwrite_existing);
  engine::windowed::install();
  if (real_windows) {
    realwin::initialize_realwin();
  } else {
    platform::script::install();
    platform::kit::kit().logging = false;
  }
  namespace gp = engine::windowed::zv_tqgraph_params;
  gp::main_window = realwin::create_main_window({.title = "bench"});
  engine::run_stages::iter = timed_iter;
  engine::fcal1::links::plot_patterns = timed_plot;
  engine::tessival_inout::FILENAM = "sic_zn";
  engine::tessival_inout::FILEDAT(1) = "sic_zn";
  engine::tessival_inout::EXTDAT(1).clear();
  cycle_seconds = plot_seconds = 0;
  int runs = 0, cycle_total = 0;
  for (auto _ : state) {
    windowed_test::write_example_pcr("sic_zn.pcr", ls2, 5);
    cycles = 0;
    engine::tessival(0);
    ++runs;
    cycle_total += engine::fcal1::ICYCLE;
  }
  const double per_cycle = cycle_seconds / cycle_total;
  state.counters["ms_per_cycle"] = per_cycle * 1e3;
  state.counters["plot_ms_per_cycle"] = ls2 == 4 ? plot_seconds / cycle_total * 1e3 : 0.0;
  state.counters["plot_share_pct"] = ls2 == 4 ? 100.0 * plot_seconds / (cycle_seconds - plot_seconds) : 0.0;
  if (ls2 == 4) {
    // Qt's replay of the last plot, as a repaint of the window does.
    const platform::kit::window* w = platform::kit::find(gp::plot_window);
    if (w) {
      double ms = 0;
      for (int k = 0; k < 5; ++k) ms += platform::qt::render_offscreen_ms(w->drawing, 896, 543);
      state.counters["replay_ms"] = ms / 5;
      state.counters["ops"] = static_cast<double>(w->drawing.ops.size());
    }
  }
  if (ls2 == 4 && state.range(0) > 0) {
    // The plot alone, many times over the state the job left.
    const auto t0 = clock_type::now();
    for (int k = 0; k < state.range(0); ++k) engine::windowed::plot_patterns(1);
    state.counters["plot_alone_ms"] =
        std::chrono::duration<double>(clock_type::now() - t0).count() * 1e3 / static_cast<double>(state.range(0));
  }
  engine::run_stages::iter = engine::fcal1::iter;
  platform::script::uninstall();  // ends either backend
  engine::windowed::restore_console();
  gp::main_window = gp::plot_window = 0;
  crystlib::units::close_all();
  fs::current_path(old);
  fs::remove_all(dir);
}

void BM_ExampleCyclesWithoutPlot(benchmark::State& state) { run_job(state, 0); }
void BM_ExampleCyclesWithLivePlot(benchmark::State& state) { run_job(state, 4); }
// The same in real windows (the Qt backend; offscreen without a display),
// where the windows repaint while the cycles run.
void BM_ExampleCyclesWithoutPlotQt(benchmark::State& state) { run_job(state, 0, true); }
void BM_ExampleCyclesWithLivePlotQt(benchmark::State& state) { run_job(state, 4, true); }
BENCHMARK(BM_ExampleCyclesWithoutPlot)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ExampleCyclesWithLivePlot)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ExampleCyclesWithoutPlotQt)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ExampleCyclesWithLivePlotQt)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
