// Building every setting of the settings table (612 rows) by set_spacegroup
// from its Hermann-Mauguin symbol, as programs name their groups; and from
// compact spellings of structure files. The tables are filled by the first
// build and kept for the process.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {

std::vector<std::string> table_symbols() {
  std::vector<std::string> s;
  for (int i = 0; i < symmetry_tables::num_spgr_info; ++i) s.emplace_back(symmetry_tables::detail::spgr_info_data[i].HM);
  return s;
}

void BM_AllSettingsBySymbol(benchmark::State& state) {
  const std::vector<std::string> symbols = table_symbols();
  group_symmetry_type g;
  for (auto _ : state) {
    for (const auto& s : symbols) {
      set_spacegroup(s, g);
      benchmark::DoNotOptimize(g.Multip);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_AllSettingsBySymbol)->Unit(benchmark::kMillisecond);

void BM_CompactSpellings(benchmark::State& state) {
  const std::vector<std::string> symbols = {"P21/c", "Pnma", "Fd-3m:2", "R-3m:H", "Cmce", "P2_12_12_1", "Ia-3d", "C2/c"};
  group_symmetry_type g;
  for (auto _ : state) {
    for (const auto& s : symbols) {
      set_spacegroup(s, g);
      benchmark::DoNotOptimize(g.Multip);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_CompactSpellings)->Unit(benchmark::kMicrosecond);

}  // namespace
