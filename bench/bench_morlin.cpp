// Whole runs of the trial-and-error indexer on the 20-line fixtures of known
// cells (tests/data/indexing), one per crystal system: input, every search
// stage up to the solution, refinement, listing and, for the monoclinic and
// triclinic cells, the reduction. The general monoclinic case runs every
// base-line set (MONOSET=7) before its solution is refined.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlin/morlin_refine.h"

namespace {

namespace mo = indexing::morlin;
namespace fs = std::filesystem;

// A fixture that cannot be opened yields an empty string, not an exception.
std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/indexing/morlin_" + name + ".dat");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One complete run, all of it inside the timed loop, file writing included. The indexer keeps its
// data in globals, so they are reset first and the input name is set after the reset.
void run_once(const fs::path& dir, const std::string& text) {
  namespace un = crystlib::units;
  const fs::path input = dir / "in.dat";
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // unit opens it for reading.
  std::ofstream(input) << text;
  mo::reset_run_data();
  mo::input_file_name = input.string();
  un::open_unit(mo::in_unit, input.string(), "old", "asis", "read");
  un::open_unit(mo::out_unit, (dir / "in.out").string(), "replace");
  un::open_unit(mo::condensed_unit, (dir / "in.cnd").string(), "replace");
  mo::label_list a(mo::max_obs_lines), b(mo::max_obs_lines);
  mo::run_data_sets(a, b);
  // Closing the three units lets the next pass open the same files again; the two outputs are
  // replaced each time.
  un::close_unit(mo::in_unit);
  un::close_unit(mo::out_unit);
  un::close_unit(mo::condensed_unit);
}

void BM_whole_run(benchmark::State& state, const std::string& name, const std::string& extra) {
  // The process id in the name keeps benchmark processes running side by side out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("bench_morlin_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string text = fixture_text(name);
  // The nine characters of the first "CHOICE=3," are replaced by themselves plus the extra
  // settings, which must bring their own closing comma. The fixture has to contain that text:
  // otherwise find returns npos and replace throws std::out_of_range.
  if (!extra.empty()) text.replace(text.find("CHOICE=3,"), 9, "CHOICE=3, " + extra);
  for (auto _ : state) run_once(dir, text);
  // Read from the global left by the last pass, so the report shows the outcome of the search next
  // to its time.
  state.counters["solution"] = mo::solution_found;
  fs::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_whole_run, cubic_nacl, std::string("nacl"), std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, tetragonal_rutile, std::string("rutile"), std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, hexagonal_zinc, std::string("zinc"), std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, hexagonal_corundum, std::string("corundum"), std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, orthorhombic_aragonite, std::string("aragonite"), std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, monoclinic_baddeleyite, std::string("baddeleyite"), std::string(""))->Unit(benchmark::kMillisecond);
// Same fixture as the line above, with three settings added through the extra argument, so the two
// times can be compared directly.
BENCHMARK_CAPTURE(BM_whole_run, monoclinic_baddeleyite_all_sets, std::string("baddeleyite"), std::string("MONOGAM=0, MONOSET=7, SHORT=0,"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_run, triclinic_kyanite, std::string("kyanite"), std::string(""))->Unit(benchmark::kMillisecond);

}  // namespace
