// Grouping and averaging of equivalent reflections in the data-reduction
// program olmira: every reflection of a P 21/c box of indices measured once
// per equivalent, in ascending two-theta, averaged in one pass.
#include <benchmark/benchmark.h>

#include <cmath>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"

namespace {

// The reflections of |h|, |k|, |l| <= n (all equivalents) up to two-theta 150
// degrees with Mo K-alpha, sorted by
// two-theta as the reading step leaves them.
void make_data(int n) {
  olmira::reset_state();
  olmira::cell = {7.312f, 5.894f, 10.227f};
  olmira::angl = {90, 104.6f, 90};
  crystlib::crystal_types::set_crystal_cell(olmira::cell, olmira::angl, olmira::Cell);
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", olmira::SpG);
  crystlib::math_gen::set_epsg(0.01f);
  std::vector<olmira::reflection> list;
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = -n; l <= n; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        olmira::reflection r;
        r.hkl = {float(h), float(k), float(l)};
        r.intens = 100.0f + float((h * 7 + k * 3 + l * 5) % 11);
        r.sigma = 5.0f;
        r.tth = 2.0f * crystlib::math_gen::asind_sp(0.71073f * crystlib::reflections_utilities::hs_r(r.hkl, olmira::Cell));
        if (r.tth < 150.0f) list.push_back(r);   // inside the resolution sphere
      }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.tth < b.tth; });
  olmira::nref = static_cast<int>(list.size());
  olmira::refl.allocate(olmira::nref);
  for (int i = 1; i <= olmira::nref; ++i) olmira::refl(i) = list[size_t(i - 1)];
}

void BM_average_equivalents(benchmark::State& state) {
  make_data(static_cast<int>(state.range(0)));
  crystlib::units::open_unit(olmira::lun_out, "/dev/null", "unknown", "rewind", "write");
  crystlib::units::open_unit(olmira::lun_rej, "/dev/null", "unknown", "rewind", "write");
  crystlib::units::redirect_standard(6, "/dev/null");
  for (auto _ : state) {
    olmira::average_equivalents();
    benchmark::DoNotOptimize(olmira::nind);
  }
  crystlib::units::redirect_standard(6, "");
  crystlib::units::close_unit(olmira::lun_out);
  crystlib::units::close_unit(olmira::lun_rej);
  state.counters["reflections"] = olmira::nref;
  state.SetItemsProcessed(state.iterations() * olmira::nref);
}
BENCHMARK(BM_average_equivalents)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
