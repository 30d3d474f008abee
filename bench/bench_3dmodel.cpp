// The newer plotter's OpenGL model of 200 patterns of 4000 points: the
// smoothing of the grid, the build of the kit model, the compile of its
// display list and one frame at 800 x 600 from the compiled list (the real GL
// on an off-screen surface of the Qt backend: run under xvfb-run, which
// gives Mesa's llvmpipe; skipped without a display), with the frame rate the
// animation's 30 ms timer reaches; and the kit's own rendering of a smaller
// model into a retained list (the hard copies).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <sys/resource.h>

#include "platform/gl/gl.h"
#include "platform/winteracter/w3d_model.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_3dmodel.h"
#include "plotter_gl/tqn_param_global.h"

namespace {

namespace pg = tarquilgl::tqn_param_global;
namespace m3 = tarquilgl::tqn_3dmodel;
namespace gl = platform::gl;
namespace wi = winteracter;

// Profiles of a few peaks that shift and grow from pattern to pattern.
void patterns(int ny, int nx) {
  pg::zmatrix.allocate(nx, ny);
  pg::zmatrix_x.allocate(nx);
  pg::zmatrix_y.allocate(ny);
  for (int i = 1; i <= nx; ++i) pg::zmatrix_x(i) = 10.0f + 0.02f * static_cast<float>(i - 1);
  for (int j = 1; j <= ny; ++j) {
    pg::zmatrix_y(j) = static_cast<float>(j);
    for (int i = 1; i <= nx; ++i) {
      const float x = pg::zmatrix_x(i);
      float y = 50.0f;
      for (int p = 0; p < 12; ++p) {
        const float c = 15.0f + 5.5f * static_cast<float>(p) + 0.004f * static_cast<float>(j);
        y += (1000.0f + 3.0f * static_cast<float>(j * p)) * std::exp(-(x - c) * (x - c) / 0.02f);
      }
      pg::zmatrix(i, j) = y;
    }
  }
  pg::zmatrix_ylabel = "Pattern";
  pg::xaxis_title = "2Theta";
  m3::m3d_obs_elevation = 22.5f, m3::m3d_obs_rotation = -45.0f, m3::m3d_obs_distance = 20.0f;
  m3::m3d_light_elevation = 45.0f, m3::m3d_light_rotation = 0.0f, m3::m3d_light_distance = 12.0f;
  m3::model3d_obscalcpos();
  m3::model3d_litcalcpos();
}

void BM_Model3dSmooth200x4000(benchmark::State& state) {
  patterns(200, 4000);
  for (auto _ : state) m3::model3d_smooth();
}
BENCHMARK(BM_Model3dSmooth200x4000)->Unit(benchmark::kMillisecond);

void BM_Model3dBuild200x4000(benchmark::State& state) {
  gl::install_recorder();
  patterns(200, 4000);
  for (auto _ : state) m3::model3d_buildmodel();
  state.counters["facets"] = wi::w3dinfo(wi::W3DFacetCount);
  wi::w3dmodeldestroy();
}
BENCHMARK(BM_Model3dBuild200x4000)->Unit(benchmark::kMillisecond);

wi::w3dview view() {
  wi::w3dview v;
  v.eye = {m3::m3d_obs_position[0], m3::m3d_obs_position[1], m3::m3d_obs_position[2]};
  v.light = {m3::m3d_light_position[0], m3::m3d_light_position[1], m3::m3d_light_position[2]};
  v.method = wi::W3DGouraud;
  v.width = 800;
  v.height = 600;
  return v;
}

bool real_gl(benchmark::State& state) {
  if (wi::wglselect(0, 800, 600)) return true;
  state.SkipWithError("no OpenGL context (run under xvfb-run)");
  return false;
}

// The first show after a build: the display list compiled, then drawn.
void BM_Model3dCompileAndFirstFrame200x4000(benchmark::State& state) {
  if (!real_gl(state)) return;
  patterns(200, 4000);
  m3::model3d_buildmodel();
  const wi::w3dview v = view();
  for (auto _ : state) {
    wi::w3dreleaselists();
    wi::w3dshow(v);
    gl::glFinish();
  }
  wi::w3dmodeldestroy();
  wi::wglselect(0, -1, -1);
}
BENCHMARK(BM_Model3dCompileAndFirstFrame200x4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of the animation: a new eye, the compiled list called; by
// render method, for 200 patterns of 4000 points (and 20 of 1000 with the
// argument 20), the whole frame in one band (1) or in the default bands (0).
void BM_Model3dFrame800x600(benchmark::State& state) {
  if (!real_gl(state)) return;
  if (state.range(1) == 20) patterns(20, 1000);
  else patterns(200, 4000);
  m3::model3d_buildmodel();
  wi::w3dbands(static_cast<int>(state.range(2)));
  wi::w3dview v = view();
  v.method = static_cast<int>(state.range(0));
  wi::w3dshow(v);  // compiles the list
  gl::glFinish();
  double ms = 0, cpu = 0;
  int frames = 0;
  // The processor time of every thread of the process (the bands' and the
  // GL's own): the frame's work, which a busy machine stretches less than
  // its wall time.
  const auto cpu_ms = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return 1e3 * static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-3 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  for (auto _ : state) {
    m3::m3d_obs_rotation += 4.0f;
    m3::model3d_obscalcpos();
    v.eye = {m3::m3d_obs_position[0], m3::m3d_obs_position[1], m3::m3d_obs_position[2]};
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_ms();
    wi::w3dshow(v);
    gl::glFinish();
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cpu += cpu_ms() - c0;
    ++frames;
  }
  const double per_frame = ms / std::max(1, frames);
  // The timer ticks every 30 ms; a frame that takes longer delays the next tick.
  state.counters["frame_ms"] = per_frame;
  state.counters["cpu_ms_all_threads"] = cpu / std::max(1, frames);
  state.counters["fps_at_30ms_timer"] = 1000.0 / std::max(30.0, per_frame);
  wi::w3dmodeldestroy();
  wi::wglselect(0, -1, -1);
}
BENCHMARK(BM_Model3dFrame800x600)
    ->ArgsProduct({{wi::W3DPhong, wi::W3DGouraud, wi::W3DFlat, wi::W3DSolid, wi::W3DWireframe, wi::W3DHiddenLines}, {200}, {1, 0}})
    ->Args({wi::W3DGouraud, 20, 0})
    ->Unit(benchmark::kMillisecond);

// The hard copies' rendering of 20 patterns of 1000 points.
void BM_Model3dKitRender20x1000(benchmark::State& state) {
  patterns(20, 1000);
  m3::model3d_buildmodel();
  const int bitmap = wi::wbitmapcreate(1200, 800);
  for (auto _ : state) {
    wi::igrselect(3, bitmap);
    wi::igrareaclear();
    wi::w3drender(view(), 0, 0, 1200, 800);
  }
  state.counters["ops"] = static_cast<double>(wi::current_drawing().ops.size());
  wi::wbitmapdestroy(bitmap);
  wi::w3dmodeldestroy();
}
BENCHMARK(BM_Model3dKitRender20x1000)->Unit(benchmark::kMillisecond);

}  // namespace
