// vistrelle: one rotate step of the example's 3C-SiC scene (F -4 3 m, the
// engine's scene of examples/sic_zn), from the mouse-move message to the
// swapped frame, through the headless backend and the GL recorder: the
// trackball step, the rotation matrix and the redraw that calls only the
// main lists (no scene list is rebuilt by a rotation).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "viewer/vistrelle_main.h"

namespace {

void BM_RotateStepSicScene(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bench_vistrelle_" + std::to_string(::getpid()) + ".tvs");
  std::ofstream(file) << "SPACEG F -4 3 m\nCELL 4.357277 4.357277 4.357277 90 90 90 DISPLAY MULTIPLE\n"
                         "BOX -0.15 1.15 -0.15 1.15 -0.15 1.15\nATOM Si SI 0 0 0\nATOM C C 0.25 0.25 0.25\n"
                         "CONN SI C 1.5 2.0\n";
  platform::gl::install_recorder();
  platform::script::install();
  vistrelle::start_up({file.string()});
  winteracter::win_message m;
  m.x = 200;
  m.y = 200;
  vistrelle::handle_message(winteracter::MouseButDown, m);
  int step = 0;
  for (auto _ : state) {
    m.x = 200 + (step % 100);
    m.y = 200 + (step % 37);
    ++step;
    vistrelle::handle_message(winteracter::MouseMove, m);
    platform::gl::clear_recorded();
    platform::script::clear_log();
  }
  vistrelle::leave();
  platform::script::uninstall();
  std::filesystem::remove(file);
}
BENCHMARK(BM_RotateStepSicScene)->Unit(benchmark::kMicrosecond);

}  // namespace

