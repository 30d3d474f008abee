// The bundled SiC + Zn example (4001 points, 2 phases, 21 refined
// parameters) run by the engine as a user runs it: the whole run (start-up,
// tables, listing, the cycles to convergence, end-of-run files), and runs of
// 1 and 101 cycles with the shift test switched off, whose difference over
// 100 is the time of one cycle, and the fixed cost of a run (a run of one
// cycle less that cycle). Single-threaded, as the engine is. Counters:
// points, reflections, refined parameters, cycles.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tessicon_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A scratch copy of the example with NCY cycles (0: as the example has it)
// and, for a fixed number of cycles, Eps 0 so that no cycle stops the run.
struct example_dir : scratch_job {
  explicit example_dir(int ncy) : scratch_job(fs::path(EXAMPLES_DIR) / "sic_zn", "sic_zn", "bench_example", ncy) {}
};

// Runs tessicon in the directory; returns the wall time in seconds (negative
// when the run failed).
double run(const example_dir& d) {
  return run_tessicon_in(d.dir, "sic_zn");
}

int count(const std::string& text, const std::regex& re, int group) {
  int n = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    n += group > 0 ? std::stoi((*it)[group]) : 1;
  return n;
}

void counters(benchmark::State& state, const example_dir& d) {
  const std::string out = read_text_file(d.dir / "sic_zn.out");
  const std::string log = read_text_file(d.dir / "run.log");
  const std::string pcr = read_text_file(d.dir / "sic_zn.pcr");
  static const std::regex generated(R"(The number of reflections generated is:\s+(\d+))");
  static const std::regex nref(R"((\d+)\s+!Number of refined parameters)");
  static const std::regex cycle(R"(>>> CYCLE:)");
  std::smatch m;
  state.counters["points"] = 4001;
  state.counters["reflections"] = count(out, generated, 1);
  if (std::regex_search(pcr, m, nref)) state.counters["parameters"] = std::stoi(m[1]);
  state.counters["cycles"] = count(log, cycle, 0);
}

void BM_example_run(benchmark::State& state) {
  const int ncy = static_cast<int>(state.range(0));
  for (auto _ : state) {
    example_dir d(ncy);
    state.SetIterationTime(run(d));
    state.PauseTiming();
    counters(state, d);
    state.ResumeTiming();
  }
}
// 0: the example as given (it converges); 1 and 101 cycles without the shift test.
BENCHMARK(BM_example_run)->Arg(0)->Arg(1)->Arg(101)->UseManualTime()->Unit(benchmark::kMillisecond);

// The fixed cost of a run: a run of 1 cycle less one cycle, the cycle taken
// from a run of 101 cycles made in the same iteration ((t101 - t1) / 100),
// so that the two runs share the machine's load of the moment. Counter:
// cycle_ms, the cycle of the iteration.
void BM_example_fixed(benchmark::State& state) {
  double cycles = 0.0;
  int n = 0;
  for (auto _ : state) {
    example_dir one(1), many(101);
    const double t1 = run(one), t101 = run(many);
    if (t1 < 0.0 || t101 < 0.0) {
      state.SkipWithError("a run failed");
      break;
    }
    const double cycle = (t101 - t1) / 100.0;
    state.SetIterationTime(std::max(t1 - cycle, 0.0));
    cycles += cycle;
    ++n;
  }
  if (n > 0) state.counters["cycle_ms"] = 1000.0 * cycles / n;
}
BENCHMARK(BM_example_fixed)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
