// One slider step of the newer plotter's hkl generation window: the cell
// parameter moves, the unique reflections of a triclinic cell of about 20 A
// edges between 5 and 120 degrees 2theta at 1.54 A (about 10^4) are made
// again with their intensities on profile 1, and the plot is redrawn with
// the ticks. Run on the script backend with its log off. Goal: under 30 ms
// on one core, so that the ticks follow the slider.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/winteracter/io_messages_kit.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hklgen.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"

namespace {

namespace pg = tarquilgl::tqn_param_global;
namespace gx = tarquilgl::tqn_graphics;
namespace ini = tarquilgl::tqn_initialize;
namespace hg = tarquilgl::tqn_win_hklgen;
namespace kit = platform::kit;

void BM_hklgen_slider_step(benchmark::State& state) {
  platform::script::install();
  kit::kit().logging = false;
  pg::main_window = winteracter::windowopen("tarquilgl", tarquilgl::tqn_fieldmenu_defs::root_menu());
  winteracter::wstatusbar(std::vector<kit::status_field>(5));
  ini::preferences_default();
  ini::init_val();
  pg::xspace = "2theta";
  const int m = 11501;
  const int s = tarquilgl::tqn_oper_profiles::append_profile();
  pg::typebas& b = pg::ProfileBas(s);
  crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(b, m);
  b.npts = m;
  b.scattering_variable = "2theta";
  b.lambda1 = b.lambda2 = 1.54f;
  for (int i = 1; i <= m; ++i) {
    b.x(i) = 5.0f + 0.01f * static_cast<float>(i - 1);
    b.y(i) = 100.0f + 50.0f * static_cast<float>(std::sin(0.05 * i));
  }
  b.xmin = b.x(1), b.xmax = b.x(m), b.ymin = 50.0f, b.ymax = 150.0f;
  pg::ProfileAdd(s).source_kind = "DATA";
  gx::plot_remake();
  ini::set_mode_calculation(4);

  hg::hklgen_model model;
  model.spgr = "P -1";
  model.crystal_system = "Triclinic";
  model.cell = {19.0f, 20.0f, 21.0f, 88.0f, 93.0f, 97.0f};
  hg::init_values(model);
  int position = 0, err = 0;
  std::string msg;
  for (auto _ : state) {
    position = position >= hg::slider_max ? hg::slider_min : position + 1;
    hg::move_slider(model, 0, position);
    hg::generate(model, pg::xspace, 5.0f, 120.0f, b, pg::hklgen_list, err, msg);
    pg::hklgen_count = static_cast<int>(pg::hklgen_list.size());
    gx::plot_redraw();
  }
  state.counters["reflections"] = pg::hklgen_count;
  state.counters["err"] = err;
  platform::script::uninstall();
}
BENCHMARK(BM_hklgen_slider_step)->Unit(benchmark::kMillisecond);

}  // namespace
