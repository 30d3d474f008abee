// Dichotomy searches on the 20-line patterns of known cells at the default
// limits (AMAX = BMAX = CMAX = 25 A, VOLMAX 2500 A^3): one search of the
// system of each cell over the whole volume range.
#include <benchmark/benchmark.h>

#include "crystlib/units.h"
#include "vantrel_fixture.h"

namespace {

using namespace vantrel_test;

void search_case(benchmark::State& state, const char* name, int system) {
  const known_case c = find_case(name);
  crystlib::units::open_unit(8, "/dev/null", "unknown");
  crystlib::units::open_unit(v4::condensed_unit, "/dev/null", "unknown");
  for (auto _ : state) {
    fill_records(c.two_theta, run_options{});
    search(system);
  }
  // The level counts of the last search, from its progress line.
  const auto& lines = indexing::vantrel_mess::progress.lines();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("ITERATION NUMBER") != std::string::npos) state.SetLabel(lines[i + 1]);
  state.counters["solutions"] = v4::solut.n_stored;
  crystlib::units::close_unit(8);
  crystlib::units::close_unit(v4::condensed_unit);
}

}  // namespace

BENCHMARK_CAPTURE(search_case, cubic_nacl, "nacl", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, tetragonal_rutile, "rutile", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_zinc, "zinc", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_corundum, "corundum", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, orthorhombic_aragonite, "aragonite", 4)->Unit(benchmark::kMillisecond);
// Searches that find nothing walk their whole parameter range.
BENCHMARK_CAPTURE(search_case, cubic_on_rutile, "rutile", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, tetragonal_on_aragonite, "aragonite", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, hexagonal_on_aragonite, "aragonite", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_case, orthorhombic_on_baddeleyite, "baddeleyite", 4)->Unit(benchmark::kMillisecond);
