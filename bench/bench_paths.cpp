// One least-squares cycle of the simulated silicon job (5001 points, 10
// reflections, 11 refined parameters) with the engine's own structure factor
// of the silicon structure, on each calculation path: Args are the profile
// number and the calculation mode (0 the general pair, 5 the routine-task
// path, 10 the pseudo-Voigt path). Counters: points, reflections, refined
// parameters.
#include <benchmark/benchmark.h>

#include <stdexcept>

#define TESSICON_PATH ""
#include "../tests/engine/test_cycle_model.h"
#include "../tests/engine/test_strfac_support.h"

namespace {

using namespace cycle_test;

const strfac_test::fixture_block& silicon_structure() {
  static const std::vector<strfac_test::fixture_block> blocks = strfac_test::read_fixture();
  for (const strfac_test::fixture_block& b : blocks)
    if (b.name == "Si" && !b.anomalous) return b;
  throw std::runtime_error("no Si block in the structure-factor fixture");
}

void silicon_job(int npr) {
  ensure_arrays();
  cw_job job;
  job.npr = npr;
  set_model(job, read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat"));
  strfac_test::load_phase(silicon_structure());
  tp::Spgr(1).NumOps = tp::MLTG(1);
  tp::JBT(1) = 0;
  lk::stfac = lk::stfac_of_model;
  tp::PAR(1, 1, 1) = job.scale / 16.0f;
  if (npr != 7) tp::PAR(1, 17, 1) = 0.4f;
  refine_phase(1, 1);
  for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
  refine_phase(3, 3);
  refine_phase(4, 4);
  refine_phase(5, 5);
  refine_pattern(1, 6);
  refine_phase(2, 7);
  refine_pattern(13, 8);
  refine_pattern(14, 9);
  refine_pattern(15, 10);
  refine_phase(npr == 7 ? 15 : 17, 11);
  tp::MAXS = 11;
  prepare_reflections();
  lk::outptr = [](int, int) {};  // the model stays as it is: every cycle the same work
  crystlib::units::redirect_standard(6, "/dev/null");
}

void BM_cycle_path(benchmark::State& state) {
  silicon_job(static_cast<int>(state.range(0)));
  tp::CALC_MODE(1) = static_cast<int>(state.range(1));
  tp::MCYCLE = 1;
  for (auto _ : state) {
    int ier = 0;
    fc::iter(ier, tp::MAXS);
    benchmark::DoNotOptimize(tp::VX(1));
  }
  state.counters["points"] = tp::NPTS(1);
  state.counters["reflections"] = tp::Num_refl(1, 1);
  state.counters["parameters"] = tp::MAXS;
  tp::CALC_MODE(1) = 0;
  crystlib::units::redirect_standard(6, "");
}
BENCHMARK(BM_cycle_path)
    ->ArgNames({"npr", "mode"})
    ->Args({5, 0})
    ->Args({5, 5})
    ->Args({7, 0})
    ->Args({7, 5})
    ->Args({7, 10})
    ->Args({12, 0})
    ->Args({12, 5})
    ->Unit(benchmark::kMillisecond);

}  // namespace
