// The supercell program's two searches on the script backend: supercells up
// to 4 x 4 x 4 of a cubic cell against 4 peaks, and a propagation-vector
// scan of an explicit 51 x 1 x 51 grid against 10 satellites.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "tools/supercell/sup_mod.h"
#include "tools/supercell/wsupercell.h"

namespace sv = supercell::supercell_var;

namespace {

std::vector<std::string> read_fixture(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/supercell/" + name);
  std::vector<std::string> r;
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

void load(const std::vector<std::string>& lines) {
  platform::script::install({});
  sv::reset();
  supercell::window_module::main_handle = realwin::create_main_window(
      {.title = "Super Cell", .width = 0.6, .height = 0.45, .style = realwin::WS_SCROLL_TEXT});
  sv::input_data(lines);
}

// Loads the input and runs the search on it once per iteration.
void run_search(benchmark::State& state, const std::vector<std::string>& in, void (*search)()) {
  for (auto _ : state) {
    load(in);
    search();
    benchmark::DoNotOptimize(sv::sv.out_lines.size());
  }
  platform::script::uninstall();
}

void BM_superlattice(benchmark::State& state) {
  // The peaks of the 2 x 2 x 2 supercell of a cubic cell, multiples up to 4.
  std::vector<std::string> in = read_fixture("cubic222.sat");
  in.back() = "       4       4       4";
  run_search(state, in, sv::superlattice);
}
BENCHMARK(BM_superlattice)->Unit(benchmark::kMillisecond);

void BM_k_search(benchmark::State& state) { run_search(state, read_fixture("k_incomm.sat"), sv::k_search); }
BENCHMARK(BM_k_search)->Unit(benchmark::kMillisecond);

}  // namespace
