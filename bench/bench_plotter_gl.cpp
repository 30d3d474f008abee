// The newer plotter's drawings at the main window's 1200 by 800 pixels: the
// 2D redraw of one profile of a million points and of 100 of 10^4, sorting
// the full store, and the Graph 3D and contour views of 200 profiles of 4000
// points. Run on the script backend with its log off: the figures are the
// drawing code's and the retained list's, not a screen's.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/winteracter/io_messages_kit.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_xspace.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

namespace {

namespace pg = tarquilgl::tqn_param_global;
namespace gx = tarquilgl::tqn_graphics;
namespace ini = tarquilgl::tqn_initialize;
namespace kit = platform::kit;

void open_window() {
  platform::script::install();
  kit::kit().logging = false;
  pg::main_window = winteracter::windowopen("tarquilgl", tarquilgl::tqn_fieldmenu_defs::root_menu());
  winteracter::wstatusbar(std::vector<kit::status_field>(5));
  kit::window* w = kit::find(pg::main_window);
  w->width = 1200.0 / 1280.0;
  w->height = 800.0 / 1024.0;
  ini::preferences_default();
  ini::init_val();
  pg::plot_bitmap = 0;
  pg::xspace = "2theta";
}

// n profiles of m points: peaks on a noisy background, on one grid.
void load(int n, int m) {
  ini::init_val();
  for (int k = 1; k <= n; ++k) {
    const int s = tarquilgl::tqn_oper_profiles::append_profile();
    pg::typebas& b = pg::ProfileBas(s);
    crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(b, m);
    b.npts = m;
    b.scattering_variable = "2theta";
    unsigned r = 12345u + static_cast<unsigned>(k);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= m; ++i) {
      r = r * 1103515245u + 12345u;
      const double t = 10.0 + 110.0 * (i - 1) / (m - 1);
      b.x(i) = static_cast<float>(t);
      double y = 100 + ((r >> 16) % 40);
      for (int p = 1; p <= 30; ++p) y += 2000.0 * std::exp(-0.5 * std::pow((t - 12.0 - 3.5 * p - 0.01 * k) / 0.08, 2));
      b.y(i) = static_cast<float>(y);
      lo = std::min(lo, b.y(i));
      hi = std::max(hi, b.y(i));
    }
    b.xmin = b.x(1), b.xmax = b.x(m), b.ymin = lo, b.ymax = hi;
    pg::ProfileAdd(s).source_kind = "DATA";
    pg::ProfileAdd(s).filename = "pattern" + std::to_string(k) + ".dat";
  }
}

void BM_redraw_2d(benchmark::State& state) {
  open_window();
  load(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Third argument 0: the styles without markers (curves alone).
  if (state.range(2) == 0)
    for (auto& st : pg::preferences.profile_style) st.marker_type = 1;
  gx::plot_remake();
  for (auto _ : state) {
    gx::plot_redraw();
    benchmark::DoNotOptimize(kit::find(pg::main_window)->drawing.ops.size());
  }
  state.counters["ops"] = static_cast<double>(kit::find(pg::main_window)->drawing.ops.size());
  platform::script::uninstall();
}
BENCHMARK(BM_redraw_2d)
    ->Args({1, 1000000, 1})
    ->Args({100, 10000, 1})
    ->Args({1, 1000000, 0})
    ->Args({100, 10000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_sort_store(benchmark::State& state) {
  open_window();
  load(pg::max_profiles, 100);
  crystlib::farray<float, 1> keys(pg::max_profiles);
  int round = 0;
  for (auto _ : state) {
    // Keys that reverse the order every round: every slot moves.
    for (int k = 1; k <= pg::max_profiles; ++k) keys(k) = static_cast<float>(round % 2 ? k : -k);
    tarquilgl::tqn_oper_profiles::sorting_types(1, keys);
    ++round;
  }
  platform::script::uninstall();
}
BENCHMARK(BM_sort_store)->Unit(benchmark::kMillisecond);

void BM_graph3d(benchmark::State& state) {
  open_window();
  load(200, 4000);
  gx::plot_remake();
  ini::set_mode_graph3d();
  for (auto _ : state) gx::plot_redraw();
  state.counters["ops"] = static_cast<double>(kit::find(pg::main_window)->drawing.ops.size());
  platform::script::uninstall();
}
BENCHMARK(BM_graph3d)->Unit(benchmark::kMillisecond);

void BM_contour(benchmark::State& state) {
  open_window();
  load(200, 4000);
  gx::plot_remake();
  pg::preferences.contour_type = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int err = 1;
    std::string message;
    gx::prep_zmatrix(pg::xplot_min, pg::xplot_max, 1, pg::NumProfiles, err, message);
    gx::plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, 1, pg::NumProfiles);
  }
  state.counters["ops"] = static_cast<double>(kit::find(pg::main_window)->drawing.ops.size());
  platform::script::uninstall();
}
BENCHMARK(BM_contour)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void BM_surface(benchmark::State& state) {
  open_window();
  load(200, 4000);
  gx::plot_remake();
  int err = 1;
  std::string message;
  gx::prep_zmatrix(pg::xplot_min, pg::xplot_max, 1, pg::NumProfiles, err, message);
  for (auto _ : state) gx::plot_graph3dsurf(0.0f, 22.0f);
  platform::script::uninstall();
}
BENCHMARK(BM_surface)->Unit(benchmark::kMillisecond);

// 2000 profiles of 5000 points in 2theta for the x-space benchmarks: with
// x and y only as the pattern loaders leave them (`loaded`), else with all
// six per-point arrays.
void load_xspace_profiles(bool loaded) {
  open_window();
  load(2000, 5000);
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    pg::ProfileBas(k).lambda1 = 1.5406f;
    if (loaded) crystlib::diffraction_patterns_mod::purge_diffraction_pattern(pg::ProfileBas(k), "DATA");
  }
  pg::xspace = "2theta";
}

// Every loaded profile from 2theta into d and back: 2000 profiles of 5000
// points, each conversion one sweep of every per-point array in place, the
// profiles shared among up to four threads (the CPU column counts the
// calling thread alone: the wall time is the figure).
// Argument 1: profiles as the pattern loaders leave them (x and y only);
// 0: all six per-point arrays allocated, each reversed with x.
void BM_xspace_2theta_d_roundtrip(benchmark::State& state) {
  load_xspace_profiles(state.range(0) == 1);
  for (auto _ : state) {
    int ierr = 1;
    std::string msg;
    tarquilgl::tqn_xspace::convert_allxspaceto("d-space", ierr, msg);
    tarquilgl::tqn_xspace::convert_allxspaceto("2theta", ierr, msg);
    benchmark::DoNotOptimize(pg::ProfileBas(1).x(1));
  }
  platform::script::uninstall();
}
BENCHMARK(BM_xspace_2theta_d_roundtrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same profiles from d into Q and back (a division a point), with the
// same arguments.
void BM_xspace_d_q_roundtrip(benchmark::State& state) {
  load_xspace_profiles(state.range(0) == 1);
  int ierr = 1;
  std::string msg;
  tarquilgl::tqn_xspace::convert_allxspaceto("d-space", ierr, msg);
  for (auto _ : state) {
    tarquilgl::tqn_xspace::convert_allxspaceto("q-space", ierr, msg);
    tarquilgl::tqn_xspace::convert_allxspaceto("d-space", ierr, msg);
    benchmark::DoNotOptimize(pg::ProfileBas(1).x(1));
  }
  platform::script::uninstall();
}
BENCHMARK(BM_xspace_d_q_roundtrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
