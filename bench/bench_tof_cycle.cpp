// One refinement cycle of a time-of-flight job against one of a
// constant-wavelength job, each run as a user runs it, one process a run:
// PbSO4 on one backscattering time-of-flight bank (5,000 points, d from 0.85
// to 3.6 A, back-to-back exponentials convoluted with a pseudo-Voigt, 27
// parameters, tests/data/engine/tof_cycle_job, made by
// scripts/gen_tof_cycle_job.py); PbSO4 on a neutron constant-wavelength
// pattern (2,901 points, the Thompson-Cox-Hastings pseudo-Voigt, 27
// parameters); the corundum time-of-flight job of the engine's tests (3,471
// points, a window of 20 full widths, 13 parameters); and PbSO4 on a neutron
// constant-wavelength pattern of the time-of-flight job's size (5,000 points,
// 535 reflections generated against its 536 over the same range of 1/d, the
// instrument and the 27 parameters of the neutron PbSO4 job,
// tests/data/engine/cw_cycle_job, made by scripts/gen_cw_cycle_job.py);
// and corundum on a neutron constant-wavelength pattern of the corundum
// time-of-flight job's size (3,471 points, the same 189 reflections
// generated, a window of 20 full widths, the pseudo-Voigt (TCH) with its
// Lorentzian part, 13 parameters standing for the time-of-flight job's,
// tests/data/engine/cw_al2o3_job, made by scripts/gen_cw_al2o3_job.py).
// The pairs to compare: pbso4_tof with pbso4_cw, al2o3_tof with al2o3_cw.
//
// Each iteration runs the job with 1 and with 11 cycles (the shift test off,
// so that no cycle ends the run) in a scratch copy: the time reported is that
// of one cycle, (t11 - t1) / 10; the counter fixed_ms is the rest of the
// 1-cycle run. Compare medians (--benchmark_repetitions); the machine may be
// shared.
#include <benchmark/benchmark.h>

#include <string>

#include "tessicon_run.h"

extern char** environ;

namespace {

struct job {
  const char* dir;   // folder of the control and data files
  const char* code;  // their name
};

const job jobs[] = {
    {TEST_DATA_DIR "/engine/tof_cycle_job", "pbso4_tof"},
    {TEST_DATA_DIR "/engine/pbso4_job", "pbso4_neutron"},
    {TEST_DATA_DIR "/engine/tof_job", "al2o3_tof"},
    {TEST_DATA_DIR "/engine/cw_cycle_job", "pbso4_cw"},
    {TEST_DATA_DIR "/engine/cw_al2o3_job", "al2o3_cw"},
};

void BM_tof_cycle(benchmark::State& state) {
  const job& j = jobs[state.range(0)];
  state.SetLabel(j.code);
  double fixed = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    scratch_job one(j.dir, j.code, "bench_tof_cycle", 1), eleven(j.dir, j.code, "bench_tof_cycle", 11);
    state.ResumeTiming();
    const cycle_split t = time_one_cycle(one.dir, eleven.dir, j.code);
    if (!t.ok) {
      state.SkipWithError("the engine stopped; see run.log of the job");
      break;
    }
    state.SetIterationTime(t.cycle);
    fixed += t.fixed;
  }
  state.counters["fixed_ms"] = benchmark::Counter(1000.0 * fixed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_tof_cycle)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
