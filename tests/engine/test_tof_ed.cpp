// Time-of-flight and energy-dispersive patterns in the refinement cycle: the
// derivatives of the calculated pattern and the normal matrix against central
// finite differences for every kind of parameter, the energy of a
// reflection, and the mixing chain rule of the time-of-flight peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fcal1_ed.h"
#include "engine/fcal1_internal.h"
#include "engine/fexpu.h"
#include "engine/prfx.h"
#include "engine/zvvoigt.h"
#include "test_tof_ed_support.h"

namespace {

using namespace cycle_test;
using namespace tof_ed_test;
namespace rc = run_control_test;

class TofEd : public ::testing::TestWithParam<tof_ed_case> {
 protected:
  void SetUp() override {
    dir_ = open_cycle_scratch("tof_ed");
    engine::tessival_init::init_val();
  }
  void TearDown() override {
    crystlib::units::close_unit(7);
    restore_model();
    dir_.reset();
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_P(TofEd, DerivativesAndNormalMatrixMatchFiniteDifferences) {
  const tof_ed_case& c = GetParam();
  set_pattern(c);
  const int np = tp::NPTS(1);
  const int npar = static_cast<int>(c.params.size());
  for (int n = 1; n <= npar; ++n) {
    for (int it : c.params[static_cast<size_t>(n - 1)].items) {
      if (it > 0) {
        tp::LPAR(1, it, 1) = n;
        tp::APAR(1, it, 1) = 1.0f;
      } else {
        tp::LGLB(-it, 1) = n;
        tp::AGLB(-it, 1) = 1.0f;
      }
    }
  }
  fc::BKDER(1) = 1;
  tp::MAXS = 0;
  (void)calculated(c.geometry, false, nullptr);  // widths and positions as a first pass leaves them
  tp::MAXS = npar;
  for (int a = 1; a <= npar; ++a) {
    tp::VX(a) = 0.0f;
    for (int b = 1; b <= npar; ++b) tp::RJAC(a, b) = 0.0f;
  }
  std::vector<std::vector<double>> an(static_cast<size_t>(npar) + 1,
                                      std::vector<double>(static_cast<size_t>(np) + 1, 0.0));
  (void)calculated(c.geometry, true, &an);
  std::vector<float> rjac(static_cast<size_t>(npar * npar));
  for (int a = 1; a <= npar; ++a)
    for (int b = 1; b <= npar; ++b) rjac[static_cast<size_t>((a - 1) * npar + b - 1)] = tp::RJAC(a, b);
  tp::MAXS = 0;

  std::vector<std::vector<double>> fd(static_cast<size_t>(npar) + 1);
  for (int n = 1; n <= npar; ++n) {
    const param& p = c.params[static_cast<size_t>(n - 1)];
    auto shift = [&](float by) {
      for (int it : p.items) item_ref(it) += by;
    };
    shift(p.step);
    const std::vector<double> yp = calculated(c.geometry, false, nullptr);
    shift(-2.0f * p.step);
    const std::vector<double> ym = calculated(c.geometry, false, nullptr);
    shift(p.step);
    fd[static_cast<size_t>(n)].resize(static_cast<size_t>(np) + 1);
    double num = 0.0, den = 0.0;
    for (int i = 1; i <= np; ++i) {
      const double f = (yp[static_cast<size_t>(i)] - ym[static_cast<size_t>(i)]) / (2.0 * p.step);
      fd[static_cast<size_t>(n)][static_cast<size_t>(i)] = f;
      const double e = an[static_cast<size_t>(n)][static_cast<size_t>(i)] - f;
      num += e * e;
      den += f * f;
    }
    ASSERT_GT(den, 0.0) << c.name << " parameter " << n;
    EXPECT_LT(std::sqrt(num / den), 0.03) << c.name << " parameter " << n;
  }
  // The upper triangle of the normal matrix is J^T W J of the differences.
  for (int a = 1; a <= npar; ++a) {
    for (int b = a; b <= npar; ++b) {
      double s = 0.0;
      for (int i = 1; i <= np; ++i)
        s += fd[static_cast<size_t>(a)][static_cast<size_t>(i)] * fd[static_cast<size_t>(b)][static_cast<size_t>(i)] /
             tp::VAR(i, 1);
      const double ref = std::sqrt(static_cast<double>(rjac[static_cast<size_t>((a - 1) * npar + a - 1)]) *
                                   rjac[static_cast<size_t>((b - 1) * npar + b - 1)]);
      EXPECT_NEAR(rjac[static_cast<size_t>((a - 1) * npar + b - 1)], s, 0.06 * ref) << c.name << " " << a << "," << b;
    }
    for (int b = 1; b < a; ++b) EXPECT_EQ(rjac[static_cast<size_t>((a - 1) * npar + b - 1)], 0.0f);
  }
}

// Parameters of every kind; a parameter standing in two items of different
// kinds (Gaussian and Lorentzian constants, a rise and a decay constant, the
// three metric coefficients) must get the sum of its parts.
const std::vector<param> tof9 = {
    {{1}, 0.002f},        {{2}, 0.01f},        {{4}, 0.5f},        {{5, 48}, 0.5f}, {{47}, 0.2f},
    {{14}, 0.002f},       {{35}, 0.001f},      {{36, 37}, 0.001f}, {{6, 7, 8}, 2.0e-6f},
    {{-1}, 0.5f},         {{-2}, 0.5f},        {{-3}, 0.5f},       {{-13}, 0.5f},   {{-14}, 0.5f},
};
const std::vector<param> tof10 = {
    {{1}, 0.002f},  {{4}, 0.5f},   {{47}, 0.2f},  {{14}, 0.2f}, {{36}, 0.1f},  {{35}, 0.3f},
    {{37}, 0.1f},   {{60}, 0.2f},  {{62}, 0.05f}, {{61}, 0.3f}, {{63}, 0.05f}, {{6, 7, 8}, 2.0e-6f},
    {{-1}, 0.5f},   {{-2}, 0.5f},  {{-4}, 0.5f},  {{-5}, 0.5f}, {{-6}, 0.2f},  {{-7}, 0.005f},
    {{-8}, 0.1f},
};
const std::vector<param> tof13 = {
    {{1}, 0.002f}, {{4}, 0.5f},  {{47}, 0.2f},        {{14}, 0.01f}, {{36}, 0.005f},
    {{35}, 0.2f},  {{37}, 0.5f}, {{6, 7, 8}, 2.0e-6f}, {{-1}, 0.5f}, {{-2}, 0.5f},
};
const std::vector<param> ed7 = {
    {{1}, 0.002f},  {{2}, 0.01f},    {{3}, 1.0e-5f},      {{4}, 1.0e-4f}, {{15}, 4.0e-4f},
    {{5, 16}, 0.002f}, {{6, 7, 8}, 2.0e-6f}, {{-1}, 0.002f}, {{-2}, 0.005f}, {{-3}, 0.002f},
    {{-13}, 0.5f},  {{-14}, 0.5f},
};
const std::vector<param> ed5 = {
    {{1}, 0.002f}, {{3}, 1.0e-5f}, {{5}, 0.002f}, {{15, 17}, 0.002f}, {{6, 7, 8}, 2.0e-6f},
    {{-1}, 0.002f}, {{-3}, 0.002f},
};
const std::vector<param> ed0 = {
    {{1}, 0.002f}, {{3}, 1.0e-5f}, {{4, 5}, 1.0e-4f}, {{6, 7, 8}, 2.0e-6f}, {{-1}, 0.002f}, {{-2}, 0.005f},
};

const std::vector<param> heights = {
    {{-13}, 0.5f}, {{-14}, 0.5f}, {{-15}, 0.5f}, {{-16}, 0.5f}, {{1}, 0.002f},
};

INSTANTIATE_TEST_SUITE_P(Kinds, TofEd,
                         ::testing::Values(tof_ed_case{"tof9", 1, 9, tof9},
                                           tof_ed_case{"tof9_interpolated", 1, 9, heights, true},
                                           tof_ed_case{"tof9_gaussian_held", 1, 9, tof9, false, -45.0f},
                                           tof_ed_case{"tof10", 1, 10, tof10},
                                           tof_ed_case{"tof13", 1, 13, tof13}, tof_ed_case{"ed7", 2, 7, ed7},
                                           tof_ed_case{"ed5", 2, 5, ed5}, tof_ed_case{"ed0", 2, 0, ed0}),
                         [](const ::testing::TestParamInfo<tof_ed_case>& i) { return std::string(i.param.name); });

// The energy-dispersive sums form a reflection's profile and factors eight
// points at a time. Each point's value, derivatives and profile state, and
// the normal equations, are those the points give formed one at a time, bit
// for bit: windows cut at the pattern's ends, runs shorter than the eight,
// points taken backwards, windows of one point, a mixing that leaves one
// part of the shape zero, widths held at 1e-10, a point whose abscissa is
// not a number, and items moved between two sweeps without the reflections
// being formed again. Within pattern sessions as the pattern driver opens
// them (where what the sums keep of the pattern and of a reflection serves
// from point to point): items moved between two sessions, widths moved
// within one with the reflections formed again; and forty reflections at
// a point, a parameter standing in a dozen items (more entries than a
// column of the slot's layout holds), a phase whose reflections are taken
// one point at a time beside one in lanes.
TEST_F(TofEd, EnergySumsOfRunsAreThoseOfOnePointAtATime) {
  namespace pr = engine::prfx;
  namespace dt = engine::fcal1::detail;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  // How the sweeps stand to the pattern sessions: none; each sweep a
  // session of its own (the moves between them); one session, each move
  // followed by every reflection formed again within it.
  enum sessions { none, each_sweep, one_session };
  struct run_case {
    const char* what;
    int npr;
    std::function<void()> setup;  // after the pattern is set
    std::function<bool(int)> summed;  // the points summed (null: all)
    bool backwards;
    std::vector<std::function<void()>> moves;  // each before a further sweep
    sessions session = none;
  };
  // Forty reflections (the six of the pattern over and over, each with an
  // intensity of its own) at every point.
  auto forty = [] {
    const int nref = 40;
    for (int k = 7; k <= nref; ++k) {
      const int from = (k - 1) % 6 + 1;
      tp::IREFS(k, 1) = tp::IREFS(from, 1);
      tp::REFS(k, 3, 1) = 170.0f * static_cast<float>(k);
      tp::FF(k, 1) = 4.0f + 0.5f * static_cast<float>(k);
      tp::IHKL(k, 1) = 0;
      tp::SPEC_REF(k, 1) = false;
    }
    tp::Num_refl(1, 1) = nref;
    for (int i = 1; i <= tp::NPTS(1); ++i) tp::KR(i, 1) = 1 + nref * tp::MaxREFLT;
  };
  // A second phase of the same items with profile 0 (its reflections each
  // taken one point at a time), standing in every second reflection.
  auto two_phases = [] {
    tp::NPHASE = 2;
    tp::NPRO(2, 1) = 0;
    tp::JCONTR(2, 1) = 1;
    tp::JBT(2) = 2;
    tp::NATOM(2) = 0;
    for (int j = tp::PAR.lbound(2); j <= tp::PAR.ubound(2); ++j) {
      tp::PAR(2, j, 1) = tp::PAR(1, j, 1);
      tp::LPAR(2, j, 1) = tp::LPAR(1, j, 1);
    }
    for (int k = 2; k <= tp::Num_refl(1, 1); k += 2) {
      const engine::reflections_mod::irefs_parts c = engine::reflections_mod::irefs_unpack(tp::IREFS(k, 1));
      tp::IREFS(k, 1) = pack_code(2, 1, c.h, c.k, c.l);
    }
  };
  const std::vector<std::function<void()>> item_moves = {
      [] { tp::PAR(1, 1, 1) *= 1.25f; }, [] { tp::GLB(1, 1) += 0.013f; }, [] { tp::WDT(1) = 6.0f; },
      [] { tp::GAM(3, 1) *= 0.5f; },     [] { tp::FF(2, 1) *= 2.0f; },    [] { tp::CORR(4, 1) *= 0.75f; },
      [] { tp::REFS(5, 3, 1) *= 1.5f; }, [] { tp::HALFL(3, 1) *= 1.1f; }, [] { tp::HALFG(2, 1) *= 0.9f; },
      [] { tp::REFS(1, 1, 1) *= 1.05f; }, [] { tp::REFS(6, 2, 1) += 0.02f; }, [] { tp::DTT2(1) += 0.001f; }};
  const run_case cases[] = {
      {"profile 7, every point", 7, [] {}, nullptr, false, {}},
      {"profile 5, every point", 5, [] {}, nullptr, false, {}},
      {"windows cut at both ends of the pattern", 7,
       [] {
         tp::GLB(1, 1) = -1.0f;  // (110) close to the first point
         tp::NPTS(1) = 301;      // (220) beyond the last
         tp::THMAX(1) = tp::TXV(301, 1);
       },
       nullptr, false, {}},
      {"runs of three in every eight", 7, [] {}, [](int i) { return i % 8 < 3; }, false, {}},
      {"single points eleven apart, backwards", 5, [] {}, [](int i) { return i % 11 == 4; }, true, {}},
      {"every point backwards", 7, [] {}, nullptr, true, {}},
      {"windows of one point", 7, [] { tp::WDT(1) = 0.1f; }, nullptr, false, {}},
      {"no Lorentzian part: the far tails zero", 5,
       [] {
         tp::PAR(1, 15, 1) = 0.0f;
         tp::PAR(1, 17, 1) = 0.0f;
       },
       nullptr, false, {}},
      {"no Gaussian part", 5,
       [] {
         tp::PAR(1, 15, 1) = 0.0f;
         tp::PAR(1, 17, 1) = 1.0f;
       },
       nullptr, false, {}},
      {"Gaussian width held at 1e-10", 7,
       [] {
         tp::PAR(1, 3, 1) = 0.0f;
         tp::PAR(1, 4, 1) = 0.0f;
         tp::PAR(1, 5, 1) = -1.0f;
       },
       nullptr, false, {}},
      {"an abscissa that is not a number", 7, [] { tp::TXV(203, 1) = std::nanf(""); }, nullptr, false, {}},
      {"scale, zero, cut-off, mixing, intensity and widths moved one by one between sweeps", 7, [] {}, nullptr,
       false, item_moves},
      {"mixing of profile 5 moved between sweeps", 5, [] {}, nullptr, false,
       {[] { tp::PAR(1, 15, 1) *= 2.0f; }, [] { tp::PAR(1, 17, 1) *= 0.5f; }}},
      {"values alone, then with derivatives", 5, [] { tp::JOBTYP(1) = 2; }, nullptr, false,
       {[] { tp::JOBTYP(1) = 0; }}},
      {"forty reflections at every point", 7, forty, nullptr, false, {}},
      {"one parameter standing in a dozen items", 7,
       [] {
         for (int it : {3, 4, 5, 6, 7, 8, 15, 16}) tp::LPAR(1, it, 1) = 1;
       },
       nullptr, false, {}},
      {"a phase of profile 0 beside one of profile 7", 7, two_phases, nullptr, false, {}},
      {"pattern sessions, profile 7", 7, [] {}, nullptr, false, {}, each_sweep},
      {"pattern sessions, a phase of profile 0 beside one of profile 7", 7, two_phases, nullptr, false, {},
       each_sweep},
      {"pattern sessions, profile 5, runs of three in every eight", 5, [] {}, [](int i) { return i % 8 < 3; },
       false, {}, each_sweep},
      {"pattern sessions, backwards, an abscissa that is not a number", 7, [] { tp::TXV(203, 1) = std::nanf(""); },
       nullptr, true, {}, each_sweep},
      {"pattern sessions, forty reflections at every point", 7, forty, nullptr, false, {}, each_sweep},
      {"items moved one by one between pattern sessions", 7, [] {}, nullptr, false, item_moves, each_sweep},
      {"mixing of profile 5 moved between pattern sessions", 5, [] {}, nullptr, false,
       {[] { tp::PAR(1, 15, 1) *= 2.0f; }, [] { tp::PAR(1, 17, 1) *= 0.5f; }}, each_sweep},
      {"values alone, then with derivatives, in pattern sessions", 5, [] { tp::JOBTYP(1) = 2; }, nullptr, false,
       {[] { tp::JOBTYP(1) = 0; }}, each_sweep},
      {"widths and cell moved within one session, the reflections formed again", 7, [] {}, nullptr, false,
       {[] { tp::PAR(1, 3, 1) *= 1.5f; }, [] { tp::PAR(1, 16, 1) *= 0.8f; },
        [] { tp::PAR(1, 6, 1) = tp::PAR(1, 7, 1) = tp::PAR(1, 8, 1) = 1.0f / 16.5f; }},
       one_session},
  };
  for (const run_case& rc : cases) {
    SCOPED_TRACE(rc.what);
    const std::vector<param>& params = rc.npr == 7 ? ed7 : ed5;
    const int npar = static_cast<int>(params.size());
    // What the sums leave, point by point and at the end, as bits.
    auto sums = [&](bool one_point) {
      fc::en_sums_one_point_at_a_time(one_point);
      set_pattern(tof_ed_case{"runs", 2, rc.npr, params});
      for (int n = 1; n <= npar; ++n)
        for (int it : params[static_cast<size_t>(n - 1)].items) {
          if (it > 0) tp::LPAR(1, it, 1) = n;
          else tp::LGLB(-it, 1) = n;
        }
      fc::BKDER(1) = 1;
      rc.setup();
      tp::MAXS = 0;
      (void)calculated(2, false, nullptr);
      tp::MAXS = npar;
      for (int a = 1; a <= npar; ++a) {
        tp::VX(a) = 0.0f;
        for (int b = 1; b <= npar; ++b) tp::RJAC(a, b) = 0.0f;
      }
      int hg = 0, hl = 0;
      auto form_reflections = [&] {
        for (int k = 1; k <= tp::Num_refl(1, 1); ++k) fc::calcul_en(k, 1, hg, hl);
      };
      if (rc.session != none) dt::begin_pattern(1);
      form_reflections();
      const int np = tp::NPTS(1);
      std::vector<std::uint32_t> out;
      for (size_t sweep = 0; sweep <= rc.moves.size(); ++sweep) {
        if (sweep > 0) {
          if (rc.session == each_sweep) dt::end_pattern(1);
          rc.moves[sweep - 1]();
          if (rc.session == each_sweep) dt::begin_pattern(1);
          if (rc.session == one_session) form_reflections();
        }
        for (int q = 1; q <= np; ++q) {
          const int i = rc.backwards ? np + 1 - q : q;
          if (rc.summed && !rc.summed(i)) continue;
          fc::IR1(1) = 1;
          fc::IR2(1) = tp::Num_refl(1, 1);
          pr::delta = pr::prfder = pr::tl1 = -1.0f;
          fc::summat_en(i, 1, tp::TXV(i, 1));
          out.push_back(static_cast<std::uint32_t>(i));
          out.push_back(bits(tp::YC(i, 1)));
          for (int a = 1; a <= npar; ++a) out.push_back(bits(tp::DERIV(a)));
          for (float v : {pr::delta, pr::prfder, pr::tl1, fc::shape_eta(1, 1)}) out.push_back(bits(v));
        }
      }
      if (rc.session != none) dt::end_pattern(1);
      for (int a = 1; a <= npar; ++a) {
        out.push_back(bits(tp::VX(a)));
        for (int b = 1; b <= npar; ++b) out.push_back(bits(tp::RJAC(a, b)));
      }
      tp::MAXS = 0;
      return out;
    };
    const std::vector<std::uint32_t> one = sums(true), runs = sums(false);
    ASSERT_EQ(one.size(), runs.size());
    const auto at = std::mismatch(one.begin(), one.end(), runs.begin());
    EXPECT_TRUE(at.first == one.end()) << "first difference at word " << (at.first - one.begin());
  }
  fc::en_sums_one_point_at_a_time(false);
}

// A simulated NaCl pattern (back-to-back exponentials convoluted with a
// Gaussian, Poisson counts) is refined back from shifted starting values.
TEST_F(TofEd, SimulatedTimeOfFlightPatternIsRefinedBack) {
  const pattern_data d = read_fixture(std::string(TEST_DATA_DIR) + "/engine/tof_ed/nacl_tof.dat");
  ASSERT_EQ(d.refl.size(), 8u);
  tof_ed_case c{"nacl", 1, 9, {}};
  set_pattern(c);
  const int nr = static_cast<int>(d.refl.size());
  tp::Num_refl(1, 1) = nr;
  for (int k = 1; k <= nr; ++k) {
    const reflection& x = d.refl[static_cast<size_t>(k - 1)];
    tp::IREFS(k, 1) = pack_code(1, 1, x.h, x.k, x.l);
    tp::REFS(k, 3, 1) = static_cast<float>(x.m);
    tp::FF(k, 1) = x.f2;
  }
  const int np = static_cast<int>(d.counts.size());
  tp::NPTS(1) = np;
  tp::THMIN(1) = d.thmin;
  tp::STEP(1) = d.step;
  tp::THMAX(1) = d.thmin + d.step * static_cast<float>(np - 1);
  for (int i = 1; i <= np; ++i) {
    tp::TXV(i, 1) = d.thmin + d.step * static_cast<float>(i - 1);
    tp::Y(i, 1) = d.counts[static_cast<size_t>(i - 1)];
    tp::VAR(i, 1) = std::max(tp::Y(i, 1), 1.0f);
    tp::KR(i, 1) = 1 + nr * tp::MaxREFLT;
  }
  // Starting values; a Lorentzian width below 0.001 keeps the peaks Gaussian.
  const float start_a = 5.652f;
  tp::PAR(1, 1, 1) = 0.41f;
  tp::PAR(1, 2, 1) = 0.0f;
  for (int j = 6; j <= 8; ++j) tp::PAR(1, j, 1) = 1.0f / (start_a * start_a);
  tp::PAR(1, 4, 1) = 34.0f;
  tp::PAR(1, 5, 1) = 20.0f;
  tp::PAR(1, 46, 1) = 0.0f;
  tp::PAR(1, 47, 1) = 0.0f;
  tp::PAR(1, 48, 1) = 1.0e-4f;
  tp::PAR(1, 14, 1) = 0.0f;
  tp::PAR(1, 36, 1) = 0.09f;
  tp::PAR(1, 35, 1) = 0.032f;
  tp::PAR(1, 37, 1) = 0.01f;
  tp::GLB(1, 1) = 2.0f;
  tp::GLB(2, 1) = 0.0f;
  tp::GLB(3, 1) = 0.0f;
  tp::DTT1_i(1) = 5000.0f;
  tp::BKPOS(1) = 11000.0f;
  tp::GLB(13, 1) = 45.0f;
  tp::GLB(14, 1) = 8.0f;
  const std::vector<std::vector<int>> refined = {{1}, {6, 7, 8}, {4}, {36}, {35}, {-1}, {-13}, {-14}};
  const int npar = static_cast<int>(refined.size());
  for (int n = 1; n <= npar; ++n)
    for (int it : refined[static_cast<size_t>(n - 1)]) {
      if (it > 0) {
        tp::LPAR(1, it, 1) = n;
      } else {
        tp::LGLB(-it, 1) = n;
      }
    }
  fc::BKDER(1) = 1;
  for (int cycle = 0; cycle < 8; ++cycle) {
    tp::MAXS = npar;
    for (int a = 1; a <= npar; ++a) {
      tp::VX(a) = 0.0f;
      for (int b = 1; b <= npar; ++b) tp::RJAC(a, b) = 0.0f;
    }
    (void)calculated(1, false, nullptr);
    for (int a = 1; a <= npar; ++a)
      for (int b = a + 1; b <= npar; ++b) tp::RJAC(b, a) = tp::RJAC(a, b);
    float cond = 0.0f;
    fc::dp_inv(cond, npar);
    for (int n = 1; n <= npar; ++n)
      for (int it : refined[static_cast<size_t>(n - 1)]) item_ref(it) += tp::VX(n);
  }
  tp::MAXS = 0;
  EXPECT_NEAR(tp::PAR(1, 1, 1), 0.4f, 0.01f);
  EXPECT_NEAR(1.0f / std::sqrt(tp::PAR(1, 6, 1)), 5.6402f, 2.0e-4f);
  EXPECT_NEAR(tp::PAR(1, 4, 1), 30.0f, 3.0f);
  EXPECT_NEAR(tp::PAR(1, 36, 1), 0.1f, 0.01f);
  EXPECT_NEAR(tp::PAR(1, 35, 1), 0.03f, 0.003f);
  EXPECT_NEAR(tp::GLB(1, 1), 5.0f, 1.0f);
  // Weights from the observed counts pull a level of about 50 counts down by
  // about one count.
  EXPECT_NEAR(tp::GLB(13, 1), 49.0f, 0.6f);
}

TEST_F(TofEd, EnergyOfAReflectionAndItsWidthGuards) {
  tof_ed_case c{"ed", 2, 0, {}};
  set_pattern(c);
  tp::GLB(2, 1) = 0.0f;
  tp::DTT1_i(1) = 20.0f;
  update_calibration();
  int hg = 0, hl = 0;
  fc::calcul_en(3, 1, hg, hl);  // (200) of a = 4: d = 2
  EXPECT_FLOAT_EQ(tp::REFS(3, 4, 1), 2.0f);
  EXPECT_FLOAT_EQ(tp::REFS(3, 2, 1), 10.0f);
  EXPECT_EQ(hg, 0);
  // A squared Gaussian width of zero or NaN is fixed and flagged.
  for (float w : {-1.0f, std::nanf("")}) {
    tp::PAR(1, 3, 1) = 0.0f;
    tp::PAR(1, 4, 1) = 0.0f;
    tp::PAR(1, 5, 1) = w;
    hg = 0;
    fc::calcul_en(3, 1, hg, hl);
    EXPECT_EQ(hg, 1);
    EXPECT_FLOAT_EQ(tp::HALFG(3, 1), 1.0e-10f);
  }
}

TEST_F(TofEd, UnsupportedProfilesAndPhaseTypesStopTheRun) {
  struct row {
    int geometry, npr, jbt;
  };
  for (const row& r : {row{1, 7, 2}, row{1, 5, 2}, row{2, 9, 2}, row{2, 11, 2}, row{1, 9, 15}, row{2, 7, 1},
                       row{2, 7, 10}}) {
    tof_ed_case c{"refused", r.geometry, r.npr, {}};
    set_pattern(c);
    tp::JBT(1) = r.jbt;
    int hg = 0, hl = 0;
    if (r.geometry == 1) {
      EXPECT_THROW(fc::calcul_tof(1, 1, hg, hl), crystlib::program_stop) << r.npr << " " << r.jbt;
    } else {
      EXPECT_THROW(fc::calcul_en(1, 1, hg, hl), crystlib::program_stop) << r.npr << " " << r.jbt;
    }
  }
}

// With a scale of zero the pattern still moves with the scale.
TEST_F(TofEd, ZeroScaleKeepsItsDerivative) {
  for (int geometry : {1, 2}) {
    tof_ed_case c{"zero_scale", geometry, geometry == 1 ? 9 : 7, {}};
    set_pattern(c);
    tp::PAR(1, 1, 1) = 0.0f;
    tp::LPAR(1, 1, 1) = 1;
    tp::MAXS = 1;
    std::vector<std::vector<double>> an(2, std::vector<double>(static_cast<size_t>(tp::NPTS(1)) + 1, 0.0));
    (void)calculated(geometry, true, &an);
    tp::MAXS = 0;
    double top = 0.0;
    for (double v : an[1]) {
      EXPECT_TRUE(std::isfinite(v));
      top = std::max(top, v);
    }
    EXPECT_GT(top, 1.0) << geometry;
  }
}

TEST_F(TofEd, MoreReflectionsAtAPointThanTheRingHoldsStopTheRun) {
  tof_ed_case c{"tof", 1, 9, {}};
  set_pattern(c);
  const int keep = tp::MaxOVERL;
  tp::MaxOVERL = 4;
  fc::IR1(1) = 1;
  fc::IR2(1) = 5;
  EXPECT_THROW(fc::summat_tof(1, 1, 7000.0f), crystlib::program_stop);
  tp::MaxOVERL = keep;
}

// The agreement factors ask for each reflection's shape at the points of its
// window after the cycle's sums, and the end of the run for the contributions
// at the points after them: the value given is the shape's own, with the
// reflection's Lorentzian half whatever the switch was left at, whether it
// was formed before with the same arguments (by the sums, or by a walk that
// kept its values) or not (an argument moved).
TEST_F(TofEd, ShapeValuesAfterTheSumsAreTheShapesOwn) {
  namespace tofp = crystlib::tof_profiles;
  namespace pr = engine::prfx;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int npr : {9, 10, 13}) {
    tof_ed_case c{"values", 1, npr, {}};
    set_pattern(c);
    // No quadratic term: the agreement factors' centre is then the sums' to
    // the bit, and the values the sums formed are asked for.
    tp::GLB(3, 1) = 0.0f;
    (void)calculated(1, false, nullptr);
    const bool two_stage = npr == 10, carpenter = npr == 13;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
      const float d = tp::REFS(k, 4, 1);
      pr::dspacing = d;
      pr::tof_gamma = tp::REFS(k, 1, 1);
      pr::tof_eta = tp::GAM(k, 1);
      pr::tof_beta = tp::REFS(k, 6, 1);
      pr::kappa = tp::beta1_i(1) + tp::PAR(1, 37, 1);
      const float centre = two_stage ? tp::REFS(k, 2, 1)
                                     : tp::GLB(1, 1) + tp::zero_i(1) + tp::DTT2(1) * d * d + tp::REFS(k, 2, 1);
      const bool lorentz = tp::HALFL(k, 1) > 0.001f;
      ASSERT_TRUE(lorentz) << npr << " " << k;
      std::vector<int> at;
      std::vector<float> dt;
      for (int i = 1; i <= tp::NPTS(1); i += 7) {
        at.push_back(i);
        dt.push_back(tp::TXV(i, 1) - centre);
      }
      const int m = static_cast<int>(at.size());
      auto want = [&](float alpha, float delta) {
        tofp::lorentz_component_on = lorentz;
        float v;
        if (carpenter) {
          tofp::tof_carpenter(delta, d, alpha, pr::tof_beta, pr::tof_gamma, pr::tof_eta, pr::kappa, tp::GLB(9, 1), v);
        } else {
          tofp::tof_jorgensen_vondreele(delta, alpha, pr::tof_beta, pr::tof_gamma, pr::tof_eta, v);
        }
        return v;
      };
      // As the sums formed them; with a rise moved by one unit in the last
      // place, formed now (twice: the second time from those kept); then
      // kept at the reflection's own rise.
      struct pass {
        bool moved, keep;
      };
      auto walk = [&](const pass& ps) {
        const float alpha = ps.moved ? std::nextafter(tp::REFS(k, 5, 1), 1.0f) : tp::REFS(k, 5, 1);
        pr::tof_alfa = alpha;
        // The switch as another reflection left it.
        tofp::lorentz_component_on = !lorentz;
        std::vector<float> got(at.size());
        fc::tof_profile_values(1, npr, k, at.data(), dt.data(), got.data(), m, ps.keep);
        for (int q = 0; q < m; ++q)
          ASSERT_EQ(bits(got[q]), bits(want(alpha, dt[q])))
              << npr << " reflection " << k << " point " << at[q] << " moved " << ps.moved << " keep " << ps.keep;
      };
      for (const pass& ps : {pass{false, false}, pass{true, true}, pass{true, false}}) walk(ps);
      // The contribution at a point of the end of the run, at the
      // reflection's own rise: after values at the moved one were kept, and
      // after those at its own.
      for (bool own : {false, true}) {
        if (own) walk(pass{false, true});
        for (int q = 0; q < m; q += 9) {
          float contribution = 0.0f;
          fc::prof_contrib_tof(at[q], k, 1, contribution);
          const float delta = two_stage ? tp::TXV(at[q], 1) - tp::REFS(k, 2, 1)
                                        : tp::TXV(at[q], 1) - (tp::GLB(1, 1) + tp::REFS(k, 2, 1) +
                                                               tp::DTT2(1) * d * d + tp::zero_i(1));
          EXPECT_EQ(bits(contribution), bits(want(tp::REFS(k, 5, 1), delta) * tp::REFS(k, 3, 1) * tp::CORR(k, 1)))
              << npr << " reflection " << k << " point " << at[q] << " own " << own;
        }
      }
    }
  }
}

// The values the last walk forms for a reflection's points serve the end of
// the run: each asked for again at its point and time difference is found,
// with the shape's own bits, whatever order and room the windows came in
// (a window of rising points, one reaching below and past the first, points
// out of order, one past the bound on the values kept: the points the bound
// lets in are found, the one beyond it formed again); a point no window
// asked for, or another time difference, is not.
TEST_F(TofEd, ValuesKeptByTheLastWalkServeTheEndOfTheRun) {
  namespace tofp = crystlib::tof_profiles;
  namespace pr = engine::prfx;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  tof_ed_case c{"kept", 1, 9, {}};
  set_pattern(c);
  (void)calculated(1, false, nullptr);
  ASSERT_GE(tp::Num_refl(1, 1), 2);
  struct window_case {
    const char* what;
    std::vector<std::vector<int>> windows;  // asked for in turn, each kept
    std::vector<int> found, not_found;       // points then asked for again
  };
  const window_case cases[] = {
      {"rising points with gaps", {{5, 6, 7, 9, 12, 13, 14, 15, 16, 17, 30}}, {5, 9, 12, 30}, {8, 10, 31, 4}},
      {"a window below and past the first", {{20, 21, 22}, {12, 14, 26, 27}}, {12, 14, 20, 22, 26, 27}, {13, 23}},
      {"points out of order", {{30, 25, 40, 26}}, {25, 26, 30, 40}, {27, 41}},
      {"a point past the bound", {{10, 20, 10 + 2'000'000}}, {10, 20}, {10 + 2'000'000}},
  };
  const int k = 2;
  const float H = tp::REFS(k, 1, 1), alpha = tp::REFS(k, 5, 1), beta = tp::REFS(k, 6, 1), eta = tp::GAM(k, 1);
  const bool lorentz = tp::HALFL(k, 1) > 0.001f;
  pr::dspacing = tp::REFS(k, 4, 1);
  pr::tof_gamma = H;
  pr::tof_eta = eta;
  pr::tof_alfa = alpha;
  pr::tof_beta = beta;
  // A time difference for each point: the shape is a function of it alone.
  auto dt_of = [](int i) { return -40.0f + 3.25f * static_cast<float>(i % 1000); };
  auto own = [&](float dt) {
    tofp::lorentz_component_on = lorentz;
    float v;
    tofp::tof_jorgensen_vondreele(dt, alpha, beta, H, eta, v);
    return v;
  };
  for (const window_case& wc : cases) {
    SCOPED_TRACE(wc.what);
    // (the row starts afresh: its arguments moved)
    pr::tof_alfa = std::nextafter(alpha, 1.0f);
    {
      const int at = 1;
      const float dt = 0.0f;
      float om;
      fc::tof_profile_values(1, 9, k, &at, &dt, &om, 1, true);
    }
    pr::tof_alfa = alpha;
    for (const std::vector<int>& w : wc.windows) {
      std::vector<float> dt, om(w.size());
      for (int i : w) dt.push_back(dt_of(i));
      fc::tof_profile_values(1, 9, k, w.data(), dt.data(), om.data(), static_cast<int>(w.size()), true);
      for (size_t q = 0; q < w.size(); ++q) ASSERT_EQ(bits(om[q]), bits(own(dt[q]))) << "point " << w[q];
    }
    tofp::lorentz_component_on = lorentz;
    for (int i : wc.found) {
      bool found = false;
      const float v = fc::tof_kept_value(1, k, i, dt_of(i), false, alpha, beta, H, eta, 0.0f, 0.0f, 0.0f, found);
      EXPECT_TRUE(found) << "point " << i;
      EXPECT_EQ(bits(v), bits(own(dt_of(i)))) << "point " << i;
      (void)fc::tof_kept_value(1, k, i, std::nextafter(dt_of(i), 1.0e9f), false, alpha, beta, H, eta, 0.0f, 0.0f,
                               0.0f, found);
      EXPECT_FALSE(found) << "point " << i << " at another time difference";
    }
    for (int i : wc.not_found) {
      bool found = true;
      (void)fc::tof_kept_value(1, k, i, dt_of(i), false, alpha, beta, H, eta, 0.0f, 0.0f, 0.0f, found);
      EXPECT_FALSE(found) << "point " << i;
    }
  }
}

// The report that the final cycle of statistics will follow keeps its
// time-of-flight values, and the report after it takes them: the agreement
// factors are the same bits as those formed afresh (the centre moved since
// the sums, as a refined zero moves it, so that the sums' values do not
// serve), and the values kept are the shapes at the report's own points.
TEST_F(TofEd, ValuesOfAReportServeTheReportAfterIt) {
  namespace tofp = crystlib::tof_profiles;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int npr : {9, 10}) {
    SCOPED_TRACE(testing::Message() << "npr " << npr);
    tof_ed_case c{"report", 1, npr, {}};
    set_pattern(c);
    (void)calculated(1, false, nullptr);
    const int np = tp::NPTS(1);
    for (int i = 1; i <= np; ++i)
      tp::Y(i, 1) = tp::YC(i, 1) + fc::backa(i, 1) + 3.0f * static_cast<float>(i % 5) - 4.0f;
    // (a structure phase: the report leaves the intensities as they are)
    tp::JBT(1) = 0;
    tp::GLB(1, 1) += 0.37f;
    if (npr == 10) {
      for (int k = 1; k <= tp::Num_refl(1, 1); ++k) tp::REFS(k, 2, 1) += 0.37f;
    }
    // The point nearest the centre of each reflection as the report takes
    // it, and whether its value is kept.
    auto kept_at_centres = [&]() {
      int found_n = 0;
      for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
        const float d = tp::REFS(k, 4, 1);
        const float centre =
            npr == 10 ? tp::REFS(k, 2, 1) : tp::GLB(1, 1) + tp::zero_i(1) + tp::DTT2(1) * d * d + tp::REFS(k, 2, 1);
        int at = 1;
        for (int i = 2; i <= np; ++i)
          if (std::fabs(tp::TXV(i, 1) - centre) < std::fabs(tp::TXV(at, 1) - centre)) at = i;
        const float dt = tp::TXV(at, 1) - centre;
        tofp::lorentz_component_on = tp::HALFL(k, 1) > 0.001f;
        bool found = false;
        const float v = fc::tof_kept_value(1, k, at, dt, false, tp::REFS(k, 5, 1), tp::REFS(k, 6, 1),
                                           tp::REFS(k, 1, 1), tp::GAM(k, 1), 0.0f, 0.0f, 0.0f, found);
        if (!found) continue;
        ++found_n;
        float own;
        tofp::tof_jorgensen_vondreele(dt, tp::REFS(k, 5, 1), tp::REFS(k, 6, 1), tp::REFS(k, 1, 1), tp::GAM(k, 1),
                                      own);
        EXPECT_EQ(bits(v), bits(own)) << "reflection " << k;
      }
      return found_n;
    };
    rc::console_capture con;
    fc::bragg(0, false);
    const float fresh = fc::bragg_r(1, 1);
    EXPECT_GT(fresh, 0.0f);
    EXPECT_EQ(kept_at_centres(), 0) << "an earlier cycle's report keeps nothing";
    fc::bragg_values_asked_again = true;
    fc::bragg(0, false);
    fc::bragg_values_asked_again = false;
    const float keeping = fc::bragg_r(1, 1);
    EXPECT_EQ(kept_at_centres(), tp::Num_refl(1, 1)) << "the report before the final cycle keeps its values";
    fc::bragg(0, true);
    EXPECT_EQ(bits(keeping), bits(fresh));
    EXPECT_EQ(bits(fc::bragg_r(1, 1)), bits(fresh));
  }
}

// The end of the run's integrated intensities of a time-of-flight or
// energy-dispersive reflection take the shapes of the window's points in
// blocks: the same sums, to the bit, as the window's points taken one at a
// time (the contribution at each point, its share of the observed counts and
// its deviation, in the points' order), for one-point windows, windows whose
// edges fall at every place of a block of eight, points uncounted (KR 0) or
// excluded (the excluded mark), a cut-off inside the window, and the
// shapes formed in blocks as well as those taken point by point.
TEST_F(TofEd, WindowIntensitiesTakeTheShapesOfTheirPointsInBlocks) {
  namespace fx = engine::fexpu;
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  namespace pr = engine::prfx;
  struct shape_case {
    int geometry, npr;
    float wdt;
    bool kept;  // no quadratic term: the sums keep their shapes for the end of the run
  };
  const shape_case shapes[] = {{1, 9, 40.0f, false}, {1, 9, 40.0f, true}, {1, 10, 40.0f, false}, {1, 10, 40.0f, true},
                               {1, 13, 40.0f, false}, {1, 9, 2.5f, false}, {2, 5, 40.0f, false},  {2, 7, 40.0f, false},
                               {2, 0, 40.0f, false},  {2, 5, 2.5f, false}, {2, 7, 1.5f, false}};
  struct mask_case {
    const char* what;
    std::function<int(int, int)> kr;  // KR of point i (its own kr given)
  };
  const int M = tp::MaxREFLT;
  const mask_case masks[] = {
      {"every point counted", [](int, int kr) { return kr; }},
      {"every third point uncounted", [](int i, int kr) { return i % 3 == 0 ? 0 : kr; }},
      {"runs of 13 excluded in every 29", [M](int i, int kr) { return i % 29 < 13 ? M : kr; }},
  };
  for (const shape_case& sc : shapes) {
    SCOPED_TRACE(testing::Message() << "geometry " << sc.geometry << " npr " << sc.npr << " wdt " << sc.wdt);
    tof_ed_case c{"window", sc.geometry, sc.npr, {}};
    set_pattern(c);
    if (sc.geometry == 1) tp::zero_i(1) = 4.0f;
    if (sc.kept) tp::GLB(3, 1) = 0.0f;
    (void)calculated(sc.geometry, false, nullptr);
    tp::WDT(1) = sc.wdt;
    const int np = tp::NPTS(1);
    // The shapes of a block of points (the whole pattern, and every third
    // point: within the cut-off and beyond it) against those of the points
    // one at a time, with the profile state the last point leaves.
    for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
      for (int every : {1, 3}) {
        std::vector<int> at;
        for (int i = 2; i <= np; i += every) at.push_back(i);
        const int m = static_cast<int>(at.size());
        std::vector<float> one(at.size()), block(at.size());
        for (int q = 0; q < m; ++q) {
          if (sc.geometry == 1) {
            fc::prof_contrib_tof(at[q], r, 1, one[q]);
            continue;
          }
          fc::prof_contrib_en(at[q], r, 1, one[q]);
          // The shape as the general dispatch gives it (profile 7 takes
          // profile 5's form), with the profile state the contribution left.
          const float s = 1.0f / tp::REFS(r, 4, 1), H = tp::REFS(r, 1, 1);
          const float T = tp::GLB(1, 1) + tp::REFS(r, 2, 1) + tp::DTT2(1) * s * s;
          const float d = tp::TXV(at[q], 1) - T, x2 = d * d / (H * H);
          if (x2 > tp::WDT(1) * tp::WDT(1)) {
            EXPECT_EQ(one[q], 0.0f);
            continue;
          }
          const float prfder = pr::prfder;
          const float omega = fc::profil(1, sc.npr == 7 ? 5 : sc.npr, x2, T);
          ASSERT_EQ(bits(one[q]), bits(omega * tp::REFS(r, 3, 1) * tp::CORR(r, 1))) << r << " " << at[q];
          ASSERT_EQ(bits(prfder), bits(pr::prfder)) << r << " " << at[q];
        }
        const float delta = pr::delta, prfder = pr::prfder;
        pr::delta = pr::prfder = -1.0f;
        if (sc.geometry == 1) fc::prof_contrib_tof_points(at.data(), m, r, 1, block.data());
        else fc::prof_contrib_en_points(at.data(), m, r, 1, block.data());
        for (int q = 0; q < m; ++q) {
          ASSERT_EQ(bits(block[q]), bits(one[q])) << "reflection " << r << " point " << at[q];
        }
        if (sc.geometry == 2) {
          EXPECT_EQ(bits(pr::delta), bits(delta)) << r;
          EXPECT_EQ(bits(pr::prfder), bits(prfder)) << r;
        }
      }
    }
    // Observed counts off the calculated ones, so that each share differs.
    for (int i = 1; i <= np; ++i)
      tp::Y(i, 1) = tp::YC(i, 1) + fc::backa(i, 1) + 3.0f * static_cast<float>(i % 5) - 4.0f;
    const std::vector<int> kr0(&tp::KR(1, 1), &tp::KR(1, 1) + np);
    for (const mask_case& mc : masks) {
      SCOPED_TRACE(mc.what);
      for (int i = 1; i <= np; ++i) tp::KR(i, 1) = mc.kr(i, kr0[static_cast<size_t>(i - 1)]);
      const fx::pattern_points pts(1);
      const float step = tp::STEP(1), wdt2 = tp::WDT(1) * tp::WDT(1);
      for (int r = 1; r <= tp::Num_refl(1, 1); ++r) {
        float x, wl0, wr0;
        if (!fx::reflection_in_range(r, 1, 1, x, wl0, wr0)) continue;
        const float H = tp::REFS(r, 1, 1), rc = tp::REFS(r, 3, 1) * tp::CORR(r, 1);
        // The reflection's own window, a window of one point, and windows of
        // 0 to 8 points below and 3 to 19 above the centre.
        std::vector<std::pair<float, float>> windows = {{wl0, wr0}, {0.0f, 0.0f}};
        for (int e = 0; e <= 8; ++e)
          for (int f : {3, 8, 19}) windows.emplace_back(step * static_cast<float>(e), step * static_cast<float>(f));
        for (const auto& [wl, wr] : windows) {
          // The points of the window one at a time.
          const int j1 = std::clamp(static_cast<int>((x - wl - tp::THMIN(1)) / step + 1.5f), 1, np);
          const int j2 = std::min(static_cast<int>((x + wr - tp::THMIN(1)) / step + 1.5f), np);
          double Ic = 0.0, Io = 0.0, V = 0.0;
          for (int j = j1; j <= j2; ++j) {
            const int kr = tp::KR(j, 1);
            const float dj = tp::TXV(j, 1) - x;
            if (kr == 0 || kr == M || (dj / H) * (dj / H) > wdt2) continue;
            float cj = 0.0f;
            if (sc.geometry == 1) fc::prof_contrib_tof(j, r, 1, cj);
            else fc::prof_contrib_en(j, r, 1, cj);
            const fx::window_point& w = pts.records()[static_cast<size_t>(j - 1)];
            const float om = (cj / rc) * w.dx;
            Ic += om;
            Io += om * w.yob / w.D;
            const double q = om / w.D;
            V += q * q * w.vf * w.var;
          }
          fx::reflection_values v, vp;
          fx::integrate_reflection(r, 1, 1, x, wl, wr, v);
          fx::integrate_reflection(r, 1, 1, x, wl, wr, vp, &pts);
          SCOPED_TRACE(testing::Message() << "reflection " << r << " window " << wl << " " << wr);
          const float A = std::max(static_cast<float>(Ic), 1.0e-8f), B = static_cast<float>(Io);
          EXPECT_EQ(bits(v.Icalc), bits(A * v.K));
          if (B > 1.0e-8f) {
            EXPECT_EQ(bits(v.Iobs), bits(B * v.K));
            EXPECT_EQ(bits(v.rel), bits(0.5f * std::sqrt(std::fabs(static_cast<float>(V))) / (B * std::sqrt(A / B))));
          }
          for (const auto& [got, want] : {std::pair{vp.Icalc, v.Icalc}, std::pair{vp.Iobs, v.Iobs},
                                          std::pair{vp.sigI, v.sigI}, std::pair{vp.rel, v.rel}}) {
            EXPECT_EQ(bits(got), bits(want));
          }
        }
      }
    }
  }
}

// The exponentials of a block, as the energy-dispersive shapes take them,
// are std::exp's to the bit: every float of [-4, -1), a sweep over the whole
// range of floats, every float near the ends of the finite nonzero values,
// and the special values, in blocks with tails of every length.
TEST(TofEdExp, ExponentialsOfABlockAreTheLibrarysOwn) {
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  auto check = [&](const std::vector<float>& x) {
    std::vector<float> got(x.size());
    fc::exp_values(x.data(), got.data(), static_cast<int>(x.size()));
    for (size_t q = 0; q < x.size(); ++q) {
      const float want = std::exp(x[q]);
      if (bits(got[q]) != bits(want) && !(std::isnan(got[q]) && std::isnan(want))) {
        ADD_FAILURE() << std::hexfloat << "exp(" << x[q] << ") gave " << got[q] << ", not " << want;
        return false;
      }
    }
    return true;
  };
  // The floats of bit patterns b0, b0 + stride, ... below b1, in blocks of
  // 4093 (a tail of five).
  auto sweep = [&](std::uint64_t b0, std::uint64_t b1, std::uint64_t stride) {
    std::vector<float> x;
    for (std::uint64_t b = b0; b < b1; b += stride) {
      x.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
      if (x.size() == 4093 || b + stride >= b1) {
        if (!check(x)) return;
        x.clear();
      }
    }
  };
  sweep(bits(-1.0f), bits(-4.0f), 1);
  sweep(0, std::uint64_t{1} << 32, 4099);
  // Every float from -88 to past the least argument of a nonzero value
  // (subnormal values), and every one from 88 to past the greatest of a
  // finite value.
  sweep(bits(-88.0f), bits(-104.5f), 1);
  sweep(bits(88.0f), bits(89.0f), 1);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> special = {0.0f,
                                      -0.0f,
                                      inf,
                                      -inf,
                                      nan,
                                      -nan,
                                      std::numeric_limits<float>::denorm_min(),
                                      -std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::min(),
                                      std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      0x1.62e42ep6f,
                                      0x1.62e430p6f,
                                      -0x1.9fe368p6f,
                                      -0x1.9fe36ap6f,
                                      -0x1.9d1d9ep6f,
                                      -1.0e-30f};
  // Each special value at every place of a block of eight and in a tail.
  for (size_t at = 0; at < 8; ++at) {
    for (float v : special) {
      std::vector<float> x(11, -2.5f);
      x[at] = v;
      x[10] = v;
      check(x);
    }
  }
  check({});
}

TEST(TofEdChain, MixingChainRuleMatchesTheTchRelations) {
  const float s2 = 30.0f, g = 6.0f;
  auto total = [](float sig2, float gam, float& H, float& eta) {
    engine::pseudo_voigt_mod::tch(std::sqrt(5.545177f * sig2), gam, H, eta);
  };
  float H, eta;
  total(s2, g, H, eta);
  float hg, hl, es, el, eh;
  fc::der_eta_sg(s2, g, H, hg, hl, es, el, eh);
  float Hp, ep, Hm, em;
  total(s2, g + 0.01f, Hp, ep);
  total(s2, g - 0.01f, Hm, em);
  EXPECT_NEAR(hl, (Hp - Hm) / 0.02f, 2e-3f);
  EXPECT_NEAR(el, (ep - em) / 0.02f, 2e-3f);
  total(s2 + 0.05f, g, Hp, ep);
  total(s2 - 0.05f, g, Hm, em);
  const float HG = std::sqrt(5.545177f * s2);
  EXPECT_NEAR(hg * 2.7725887f / HG, (Hp - Hm) / 0.1f, 2e-3f);
  EXPECT_NEAR(es, (ep - em) / 0.1f, 2e-3f);
}

}  // namespace
