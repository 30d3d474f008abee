// One least-squares cycle of the refinement against the simulated silicon
// pattern of the tests (Cu K-alpha1, 5001 points, 10 reflections, 11 refined
// parameters, or 24 with Arg 1): the whole cycle through the cycle loop, and the calculated
// pattern with its normal matrix alone. The same cycle with the engine's own
// structure factor of the silicon structure on each calculation path: the
// general pair (mode 0), the routine-task path (5), the pseudo-Voigt path
// (10), by profile number. The calculated pattern with its normal matrix of
// two phases whose reflections alternate. Counters: points, reflections,
// refined parameters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

#define TESSICON_PATH ""
#include "../tests/engine/test_cycle_model.h"
#include "../tests/engine/test_strfac_support.h"

namespace {

using namespace cycle_test;

void silicon_job(bool wide) {
  ensure_arrays();
  set_model(cw_job{}, read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat"));
  refine_silicon_eleven();
  if (wide) {
    // Further background terms, the Lorentzian size term, the Gaussian size
    // term and the displacement terms: 24 refined parameters.
    for (int j = 16; j <= 24; ++j) refine_pattern(j, ++tp::MAXS);
    refine_phase(16, ++tp::MAXS);
    refine_phase(34, ++tp::MAXS);
    refine_pattern(2, ++tp::MAXS);
    refine_pattern(3, ++tp::MAXS);
  }
  prepare_reflections();
  lk::outptr = [](int, int) {};  // the model stays as it is: every cycle the same work
  crystlib::units::redirect_standard(6, "/dev/null");
}

void counters(benchmark::State& state) {
  state.counters["points"] = tp::NPTS(1);
  state.counters["reflections"] = tp::Num_refl(1, 1);
  state.counters["parameters"] = tp::MAXS;
}

// One cycle of the prepared job per iteration.
void run_cycles(benchmark::State& state) {
  tp::MCYCLE = 1;
  for (auto _ : state) {
    int ier = 0;
    fc::iter(ier, tp::MAXS);
    benchmark::DoNotOptimize(tp::VX(1));
  }
  counters(state);
  crystlib::units::redirect_standard(6, "");
}

void BM_cycle_silicon(benchmark::State& state) {
  silicon_job(state.range(0) != 0);
  run_cycles(state);
}
BENCHMARK(BM_cycle_silicon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_pattern_and_normal_matrix_silicon(benchmark::State& state) {
  silicon_job(false);
  fc::assignk(1, tp::NPTS(1));
  fc::BKDER(1) = 1;
  for (auto _ : state) {
    int hg = 0, hl = 0;
    fc::n_pts_used(1) = fc::n_pts_bragg(1) = 0;
    fc::calc_background(1);
    fc::calc_patterns_2theta(1, hg, hl);
    benchmark::DoNotOptimize(tp::RJAC(1, 1));
  }
  counters(state);
  crystlib::units::redirect_standard(6, "");
}
BENCHMARK(BM_pattern_and_normal_matrix_silicon)->Unit(benchmark::kMillisecond);

// The calculated pattern with its normal matrix of two phases of one cell
// whose profile-7 reflections alternate reflection by reflection (2600
// points, 86 reflections a phase, window of 30 widths, 8 refined parameters), as a
// nuclear and a magnetic phase of one structure do: symmetric (Arg 0) or with
// the axial divergence S_L = D_L = 0.0264 (Arg 1).
void BM_pattern_two_phases(benchmark::State& state) {
  ensure_arrays();
  pattern_data d;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int q = h * h + k * k + l * l;
        if (q < 3 || q > 40) continue;
        for (int c = 0; c < 2; ++c)
          d.refl.push_back({h, k, l, 6 + (h + k + l + c) % 5, 700.0f + 53.0f * static_cast<float>((q + 5 * c) % 11)});
      }
  std::stable_sort(d.refl.begin(), d.refl.end(), [](const reflection& a, const reflection& b) {
    return a.h * a.h + a.k * a.k + a.l * a.l < b.h * b.h + b.k * b.k + b.l * b.l;
  });
  d.thmin = 15.0f;
  d.step = 0.02f;
  d.counts.assign(2600, 120.0f);
  cw_job job;
  job.a = 9.0f;
  job.wdt = 30.0f;
  set_model(job, d);
  tp::NPHASE = 2;
  for (int j = 1; j <= tp::MPAR; ++j) tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
  tp::PAR(2, 1, 1) = 0.6f * tp::PAR(1, 1, 1);
  tp::PAR(2, 15, 1) = 0.045f;
  tp::PAR(2, 16, 1) = 0.03f;
  const float axial = state.range(0) != 0 ? 0.0264f : 0.0f;
  for (int ph = 1; ph <= 2; ++ph) tp::PAR(ph, 41, 1) = tp::PAR(ph, 42, 1) = axial;
  tp::RLIM(1) = state.range(0) != 0 ? 180.0f : 0.0f;  // the angle below which the divergence acts
  tp::NPRO(2, 1) = 7;
  tp::JCONTR(2, 1) = 1;
  tp::JBT(2) = 0;
  tp::NATOM(2) = 1;
  for (size_t t = 1; t < d.refl.size(); t += 2) {
    const reflection& x = d.refl[t];
    tp::IREFS(static_cast<int>(t) + 1, 1) = pack_code(2, 1, x.h, x.k, x.l);
  }
  refine_phase(1, 1);
  for (int c = 6; c <= 8; ++c) refine_phase(c, 2);
  refine_phase(3, 3);
  refine_phase(5, 4);
  refine_phase(15, 5);
  refine_pattern(1, 6);
  tp::LPAR(2, 1, 1) = 7;
  tp::APAR(2, 1, 1) = 1.0f;
  tp::LPAR(2, 15, 1) = 8;
  tp::APAR(2, 15, 1) = 1.0f;
  tp::MAXS = 8;
  prepare_reflections();
  crystlib::units::redirect_standard(6, "/dev/null");
  fc::assignk(1, tp::NPTS(1));
  fc::BKDER(1) = 1;
  for (auto _ : state) {
    int hg = 0, hl = 0;
    fc::n_pts_used(1) = fc::n_pts_bragg(1) = 0;
    fc::calc_background(1);
    fc::calc_patterns_2theta(1, hg, hl);
    benchmark::DoNotOptimize(tp::RJAC(1, 1));
  }
  counters(state);
  crystlib::units::redirect_standard(6, "");
  for (int ph = 1; ph <= 2; ++ph) tp::PAR(ph, 41, 1) = tp::PAR(ph, 42, 1) = 0.0f;
  tp::RLIM(1) = 0.0f;
  tp::JCONTR(2, 1) = 0;
  tp::NPHASE = 1;
}
BENCHMARK(BM_pattern_two_phases)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const strfac_test::fixture_block& silicon_structure() {
  static const std::vector<strfac_test::fixture_block> blocks = strfac_test::read_fixture();
  for (const strfac_test::fixture_block& b : blocks)
    if (b.name == "Si" && !b.anomalous) return b;
  throw std::runtime_error("no Si block in the structure-factor fixture");
}

void BM_cycle_path_silicon(benchmark::State& state) {
  silicon_job(false);
  const int npr = static_cast<int>(state.range(0));
  tp::NPROF(1) = npr;
  tp::NPRO(1, 1) = npr;
  if (npr != 7) tp::PAR(1, 17, 1) = 0.4f;
  strfac_test::load_phase(silicon_structure());
  tp::MAXS = 11;
  tp::Spgr(1).NumOps = tp::MLTG(1);
  tp::JBT(1) = 0;
  lk::stfac = lk::stfac_of_model;
  // The structure factor carries the lattice factor 16.
  tp::PAR(1, 1, 1) /= 16.0f;
  prepare_reflections();
  tp::CALC_MODE(1) = static_cast<int>(state.range(1));
  run_cycles(state);
  tp::CALC_MODE(1) = 0;
}
BENCHMARK(BM_cycle_path_silicon)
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
