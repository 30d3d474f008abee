// Jobs of the engine run as a user runs them, one process a run: the bundled
// examples (SiC + Zn, Al2O3 neutron) and the engine's job fixtures (MnF2
// nuclear and magnetic; LaMnO3 nuclear and magnetic, about 700 reflections,
// window of 30 FWHM, with the axial-divergence asymmetry S_L = D_L = 0.0264,
// with S_L = D_L = 0.001 and without it; PbSO4 X-ray with K-alpha1 and
// K-alpha2, 7,251 points, and neutron, 2,901 points, 28 and 27 parameters;
// Al2O3 time of flight, one bank of 3,471 points, Jorgensen-Von Dreele
// shape with its Lorentzian part, 13 parameters), the rutile example, and
// the other job fixtures of the engine up to 10^4 points: CaF2 energy
// dispersive, the joint X-ray and neutron job, the profile-matching jobs
// (one and two wavelengths, 8,500 points), the microstructure job with its
// resolution file, the rigid-body job and the single-crystal jobs (X-ray,
// neutron, twinned and acentric).
//
// Each iteration runs the job with 1 and with 11 cycles (the shift test off,
// so that no cycle ends the run) in a scratch copy: the time reported is that
// of one cycle, (t11 - t1) / 10; the counter fixed_ms is the rest of the
// 1-cycle run (start-up, tables, reflections, listing, end-of-run files).
// BM_engine_job_rerun times the whole 1-cycle run of a job run again over
// the outputs of its run before. Single-threaded, as the engine is. The machine may be shared: compare
// medians (--benchmark_repetitions), and instruction counts under
// valgrind --tool=callgrind for small differences.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tessicon_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct job {
  const char* dir;   // folder of the control and data files
  const char* code;  // their name
  const char* asym;  // S_L and D_L in place of the fixture's 0.0264 (nullptr: as given)
};

const job jobs[] = {
    {EXAMPLES_DIR "/sic_zn", "sic_zn", nullptr},
    {EXAMPLES_DIR "/al2o3_neutron", "al2o3", nullptr},
    {TEST_DATA_DIR "/engine/mag_job", "mnf2", nullptr},
    {TEST_DATA_DIR "/engine/mag_job", "lamno3_job", nullptr},
    {TEST_DATA_DIR "/engine/mag_job", "lamno3_job", "0.00100  0.00100"},
    {TEST_DATA_DIR "/engine/mag_job", "lamno3_job", "0.00000  0.00000"},
    {TEST_DATA_DIR "/engine/pbso4_job", "pbso4_xray", nullptr},
    {TEST_DATA_DIR "/engine/pbso4_job", "pbso4_neutron", nullptr},
    {TEST_DATA_DIR "/engine/tof_job", "al2o3_tof", nullptr},
    {EXAMPLES_DIR "/rutile_xy", "rutile", nullptr},
    {TEST_DATA_DIR "/engine/ed_job", "caf2_ed", nullptr},
    {TEST_DATA_DIR "/engine/joint_job", "joint", nullptr},
    {TEST_DATA_DIR "/engine/lebail_job", "lebail", nullptr},
    {TEST_DATA_DIR "/engine/lebail_job", "lebail_k12", nullptr},
    {TEST_DATA_DIR "/engine/micro_job", "micro", nullptr},
    {TEST_DATA_DIR "/engine/rigid_job", "rigid", nullptr},
    {TEST_DATA_DIR "/engine/xtal_job", "xtal", nullptr},
    {TEST_DATA_DIR "/engine/xtal_job", "neutron", nullptr},
    {TEST_DATA_DIR "/engine/xtal_job", "twin", nullptr},
    {TEST_DATA_DIR "/engine/xtal_job", "acentric", nullptr},
};
constexpr int job_count = static_cast<int>(std::size(jobs));

// S_L and D_L of the fixture replaced by those of the job.
void set_asymmetry(std::string& pcr, const void* arg) {
  const char* asym = static_cast<const char*>(arg);
  if (!asym) return;
  for (size_t at = pcr.find("0.02640  0.02640"); at != std::string::npos; at = pcr.find("0.02640  0.02640", at))
    pcr.replace(at, 16, asym);
}

// A scratch copy of the job with NCY cycles and Eps 0, with the other files
// of its folder (the data files a control file names, resolution files,
// single-crystal intensities).
struct job_dir : scratch_job {
  job_dir(const job& j, int ncy) : scratch_job(j.dir, j.code, "bench_engine_jobs", ncy, set_asymmetry, j.asym) {
    for (const fs::directory_entry& e : fs::directory_iterator(j.dir))
      if (e.is_regular_file() && !fs::exists(dir / e.path().filename()))
        fs::copy_file(e.path(), dir / e.path().filename());
  }
};

// Runs tessicon in the directory; returns the wall time in seconds (negative
// when the run failed).
double run(const job_dir& d, const char* code) {
  return run_tessicon_in(d.dir, code);
}

void BM_engine_job_cycle(benchmark::State& state) {
  const job& j = jobs[state.range(0)];
  state.SetLabel(std::string(j.code) + (j.asym ? std::string(" S_L,D_L ") + j.asym : std::string()));
  double fixed = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    job_dir one(j, 1), eleven(j, 11);
    state.ResumeTiming();
    const double t1 = run(one, j.code), t11 = run(eleven, j.code);
    if (t1 < 0.0 || t11 < 0.0) {
      state.SkipWithError("the engine stopped; see run.log of the job");
      break;
    }
    const double cycle = (t11 - t1) / 10.0;
    state.SetIterationTime(cycle);
    fixed += t1 - cycle;
  }
  state.counters["fixed_ms"] = benchmark::Counter(1000.0 * fixed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_engine_job_cycle)->DenseRange(0, job_count - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A job run again where its outputs stand from the run before, as a user
// runs it after an edit: the 1-cycle run timed whole, its listing, summary,
// profile file and control file replacing those of the earlier run, each
// run from the same control file (the time the system takes to give back
// the old files' space is part of what this measures; the scratch copies of
// BM_engine_job_cycle start without outputs).
void BM_engine_job_rerun(benchmark::State& state) {
  const job& j = jobs[state.range(0)];
  state.SetLabel(std::string(j.code) + (j.asym ? std::string(" S_L,D_L ") + j.asym : std::string()));
  // (Set up before the loop: the manual time counts the timed runs alone.)
  job_dir one(j, 1);
  const fs::path pcr = one.dir / (std::string(j.code) + ".pcr");
  const std::string start = read_text_file(pcr);
  if (run(one, j.code) < 0.0) {
    state.SkipWithError(("the engine stopped: " + read_text_file(one.dir / "run.log")).c_str());
    return;
  }
  for (auto _ : state) {
    // Each run refines from the same control file (runs of a job refined
    // again and again may drift until the job no longer refines).
    std::ofstream(pcr) << start;
    const double t = run(one, j.code);
    if (t < 0.0) {
      state.SkipWithError(("the engine stopped: " + read_text_file(one.dir / "run.log")).c_str());
      break;
    }
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_engine_job_rerun)->DenseRange(0, job_count - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
