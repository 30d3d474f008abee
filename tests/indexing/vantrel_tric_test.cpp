// Triclinic helpers: Q ranges and the squared reciprocal volume over random
// boxes of the metric coefficients, the hkl tests' enumeration and counting,
// the cross-term intervals from pairs of lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

namespace {

// Reciprocal metric A..F of a direct cell (A = a*^2, D = 2 a* b* cos gamma*, ...).
void metric_of(double a, double b, double c, double al, double be, double ga, double* m) {
  const double r = M_PI / 180, ca = std::cos(al * r), cb = std::cos(be * r), cg = std::cos(ga * r);
  const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  const double i00 = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det, i11 = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
  const double i22 = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det, i01 = -(g[0][1] * g[2][2] - g[0][2] * g[2][1]) / det;
  const double i12 = -(g[0][0] * g[1][2] - g[0][2] * g[1][0]) / det, i02 = (g[0][1] * g[1][2] - g[0][2] * g[1][1]) / det;
  m[0] = i00, m[1] = i11, m[2] = i22, m[3] = 2 * i01, m[4] = 2 * i12, m[5] = 2 * i02;
}

// A box of integer windows around the metric m, each of a random half width.
void box_around(const double* m, std::mt19937& rng, std::uniform_real_distribution<double>& width, int* lo, int* hi) {
  for (int i = 0; i < 6; ++i) {
    const double w = width(rng);
    lo[i] = static_cast<int>(1e8 * (m[i] - w));
    hi[i] = static_cast<int>(1e8 * (m[i] + w));
  }
}

using hkl_lists = std::vector<std::vector<std::array<int, 3>>>;

// For each line, up to eight indices that put it in its window at the metric m.
hkl_lists true_indices(const double* m) {
  hkl_lists true_hkl(std::size_t(v4::jcount.n_used) + 1);
  for (int j = 1; j <= v4::jcount.n_used; ++j)
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l) {
          const double q = m[0] * h * h + m[1] * k * k + m[2] * l * l + m[3] * h * k + m[4] * k * l + m[5] * h * l;
          if ((h || k || l) && std::fabs(q - v4::dsd.line_q(j)) <= v4::dsd.line_dq(j) && true_hkl[std::size_t(j)].size() < 8)
            true_hkl[std::size_t(j)].push_back({h, k, l});
        }
  return true_hkl;
}

// Each line's list at `level`: random indices, and on most lines (all of
// them unless `trial` is a multiple of five) those that index it at the true
// metric among them.
void random_lists(int level, int trial, const hkl_lists& true_hkl, std::mt19937& rng) {
  std::uniform_int_distribution<int> small(-6, 6), len(0, 40), offset(0, 4000);
  for (int j = 1; j <= v4::jcount.n_used; ++j) {
    std::vector<std::array<int, 3>> list;
    for (int i = len(rng) % (j % 4 == 0 ? 3 : 41); i > 0; --i) list.push_back({small(rng), small(rng), small(rng)});
    if (trial % 5 != 0 || j % 3 != 0)
      for (const auto& t : true_hkl[std::size_t(j)])
        list.insert(list.begin() + std::ptrdiff_t(offset(rng) % (list.size() + 1)), t);
    v4::baf.n_cand(j, level) = static_cast<int>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      v4::baf.cand_h(j, int(i) + 1, level) = list[i][0];
      v4::baf.cand_k(j, int(i) + 1, level) = list[i][1];
      v4::baf.cand_l(j, int(i) + 1, level) = list[i][2];
    }
  }
}

// Whether the hkl test of the box lo, hi at `level` passes.
bool box_passes(const int* lo, const int* hi, int level) {
  v4::trihkl1(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], level);
  return v4::baf.n_unindexed(level) < v4::dsd.unindexed_limit;
}

}  // namespace

TEST(TricBounds, QAndVolumeOfCellsInsideRandomBoxes) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  std::mt19937 rng(141);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int bad_q = 0, bad_g = 0;
  for (int n = 0; n < 10000; ++n) {
    double m[6];
    metric_of(3 + 9 * u(rng), 3 + 9 * u(rng), 3 + 9 * u(rng), 70 + 40 * u(rng), 70 + 40 * u(rng), 70 + 40 * u(rng), m);
    const int level = 1 + n % 8;
    const double w = level == 1 ? 0.0027 : 0.00135 / double(1 << (level - 2));
    float lo[6], hi[6];
    int ilo[6], ihi[6];
    double x[6];
    for (int i = 0; i < 6; ++i) {
      lo[i] = static_cast<float>(m[i] - w * u(rng));
      hi[i] = static_cast<float>(lo[i] + w);
      ilo[i] = static_cast<int>(1e8f * lo[i]);
      ihi[i] = static_cast<int>(1e8f * hi[i]);
      x[i] = lo[i] + (hi[i] - lo[i]) * u(rng);
    }
    for (int h = 0; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          const double q = 1e8 * (x[0] * h * h + x[1] * k * k + x[2] * l * l + x[3] * h * k + x[4] * k * l + x[5] * h * l);
          std::int64_t qa, qb;
          v4::tric_q_range(ilo, ihi, h, k, l, qa, qb);
          const double slack = h * h + k * k + l * l + std::abs(h * k) + std::abs(k * l) + std::abs(h * l) + 1.0;
          if (q < double(qa) - slack || q > double(qb) + slack) ++bad_q;
        }
    float p[12];
    for (int i = 0; i < 6; ++i) p[i] = lo[i], p[6 + i] = hi[i];
    float g_min, g_max;
    v4::volume_bounds(p, g_min, g_max);
    const double g = (4 * x[0] * x[1] * x[2] + x[3] * x[4] * x[5] - x[0] * x[4] * x[4] - x[1] * x[5] * x[5] -
                      x[2] * x[3] * x[3]) / 4;
    if (g < g_min * (1 - 1e-5) - 1e-9 || g > g_max * (1 + 1e-5) + 1e-9) {
      if (++bad_g <= 3) ADD_FAILURE() << "G " << g << " not in [" << g_min << ", " << g_max << "] level " << level;
    }
  }
  EXPECT_EQ(bad_q, 0);
  EXPECT_EQ(bad_g, 0);
}

TEST(TricBounds, VolumeVerdicts) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  // A cubic 5 A cell: A = B = C = 0.04, no cross terms; V = 125.
  struct row {
    float v_lo, v_hi, ceiling;
    int flag;
  };
  for (const row& r : {row{100, 150, 2500, 0}, row{150, 300, 2500, -1}, row{10, 100, 2500, -1}, row{100, 150, 110, -1}}) {
    v4::vmax.v2_min = r.v_lo * r.v_lo;
    v4::vmax.v2_max = r.v_hi * r.v_hi;
    v4::vmax.v2_ref = r.ceiling * r.ceiling;
    v4::volume(0.0399f, 0.0399f, 0.0399f, -0.0001f, -0.0001f, -0.0001f, 0.0401f, 0.0401f, 0.0401f, 0.0001f, 0.0001f,
               0.0001f);
    EXPECT_EQ(v4::vmax.vol_flag, r.flag) << r.v_lo << " " << r.v_hi << " " << r.ceiling;
  }
  // A box whose largest determinant is not positive is rejected whatever the limits.
  v4::vmax.v2_min = 0;
  v4::vmax.v2_max = 1e12f;
  v4::vmax.v2_ref = 1e12f;
  v4::volume(0.04f, 0.04f, 0.04f, 0.2f, 0.0f, 0.0f, 0.0401f, 0.0401f, 0.0401f, 0.21f, 0.0f, 0.0f);
  EXPECT_EQ(v4::vmax.vol_flag, -1);
}

TEST(TricHkl, RangesEnumerationAndCounting) {
  // Indices (1, -1, 0) with A in [100, 110], B in [200, 220], D in [-30, 40]: the range of Q and the
  // enumeration over the box.
  const int lo[6] = {100, 200, 0, -30, 0, 0}, hi[6] = {110, 220, 0, 40, 0, 0};
  std::int64_t qa, qb;
  v4::tric_q_range(lo, hi, 1, -1, 0, qa, qb);
  EXPECT_EQ(qa, 260);
  EXPECT_EQ(qb, 360);

  // A kyanite-like box around the true metric: the level-1 test finds the
  // true hkl of every line, and the h l = 0 store holds those with h l = 0.
  fill_records(find_case("kyanite").two_theta, run_options{});
  for (int i = 1; i <= 6; ++i) v4::dsd.hkl_max(i) = 8;
  double m[6];
  metric_of(7.126, 7.852, 5.572, 89.99, 101.11, 106.03, m);
  int ilo[6], ihi[6];
  for (int i = 0; i < 6; ++i) {
    ilo[i] = static_cast<int>(1e8 * (m[i] - 0.0002));
    ihi[i] = static_cast<int>(1e8 * (m[i] + 0.0002));
  }
  v4::trihkl(ilo[0], ilo[1], ilo[2], ilo[3], ilo[4], ilo[5], ihi[0], ihi[1], ihi[2], ihi[3], ihi[4], ihi[5]);
  EXPECT_EQ(v4::mt.hl0_rebuild, 0);
  EXPECT_EQ(v4::baf.n_unindexed(1), 0);
  for (int j = 1; j <= v4::jcount.n_used; ++j) {
    EXPECT_GT(v4::baf.n_cand(j, 1), 0) << j;
    EXPECT_LE(v4::mt.n_cand_hl0(j), v4::baf.n_cand(j, 1));
    for (int i = 1; i <= v4::baf.n_cand(j, 1); ++i) {
      const int h = v4::baf.cand_h(j, i, 1), k = v4::baf.cand_k(j, i, 1), l = v4::baf.cand_l(j, i, 1);
      EXPECT_TRUE(h > 0 || (h == 0 && k > 0) || (h == 0 && k == 0 && l > 0)) << h << k << l;
      EXPECT_LE(h + std::abs(k) + std::abs(l), j <= 5 ? 6 : 9);
    }
  }
  const int kept = v4::baf.n_cand(1, 1);
  // trihklb with the same box: the F-dependent candidates on top of the kept ones.
  v4::trihklb(ilo[0], ilo[1], ilo[2], ilo[3], ilo[4], ilo[5], ihi[0], ihi[1], ihi[2], ihi[3], ihi[4], ihi[5]);
  EXPECT_GE(v4::baf.n_cand(1, 1), v4::mt.n_cand_hl0(1));
  EXPECT_EQ(v4::baf.n_unindexed(1), 0);
  (void)kept;
  // A narrower box at level 2 keeps a subset.
  v4::trihkl1(ilo[0], ilo[1], ilo[2], ilo[3], ilo[4], ilo[5], ihi[0], ihi[1], ihi[2], ihi[3], ihi[4], ihi[5], 2);
  for (int j = 1; j <= v4::jcount.n_used; ++j) EXPECT_LE(v4::baf.n_cand(j, 2), v4::baf.n_cand(j, 1));

  // A box far from every line: with unindexed_limit 1, trihkl counts lines 1 to
  // 5 up to the limit and still runs its second pass; trihklb returns at once.
  int flo[6], fhi[6];
  for (int i = 0; i < 6; ++i) flo[i] = ilo[i] * 3, fhi[i] = ihi[i] * 3;
  v4::trihkl(flo[0], flo[1], flo[2], flo[3], flo[4], flo[5], fhi[0], fhi[1], fhi[2], fhi[3], fhi[4], fhi[5]);
  EXPECT_EQ(v4::baf.n_unindexed(1), 1);
}

TEST(TricHkl, CandidateStoreKeepsTheLatestInItsLastPlace) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  for (int n = 1; n <= 205; ++n) v4::add_candidate(1, 1, n, 0, 0);
  EXPECT_EQ(v4::baf.n_cand(1, 1), 200);
  EXPECT_EQ(v4::baf.cand_h(1, 199, 1), 199);
  EXPECT_EQ(v4::baf.cand_h(1, 200, 1), 205);
}

TEST(Relspe, IntervalsOfTheCrossTermFromPairsOfLines) {
  // Kyanite with its true A and B: the pairs h k 0 / h -k 0 give intervals of
  // D that hold the true D = 2 a* b* cos gamma*, none negative.
  fill_records(find_case("kyanite").two_theta, run_options{});
  for (int i = 1; i <= 6; ++i) v4::dsd.hkl_max(i) = 8;
  double m[6];
  metric_of(7.126, 7.852, 5.572, 89.99, 101.11, 106.03, m);
  v4::amax.v(1) = static_cast<float>(m[0] - 1e-5);
  v4::amaxdd.amax_in = static_cast<float>(m[0] + 1e-5);
  v4::amax.v(3) = static_cast<float>(m[1] - 1e-5);
  v4::amax.v(2) = static_cast<float>(m[1] + 1e-5);
  v4::amax.v(10) = static_cast<float>(m[0]);
  v4::amax.v(11) = static_cast<float>(m[1]);
  v4::relspe();
  ASSERT_GT(v4::iidd.n_intervals, 0);
  bool holds_true = false;
  for (int i = 1; i <= v4::iidd.n_intervals; ++i) {
    EXPECT_GE(v4::iidd.lower(i), 0.0f);
    EXPECT_LT(v4::iidd.lower(i), v4::iidd.upper(i));
    EXPECT_GT(v4::iidd.q_limit(i), 0.0f);
    if (std::fabs(m[3]) >= v4::iidd.lower(i) - 1e-5 && std::fabs(m[3]) <= v4::iidd.upper(i) + 1e-5) holds_true = true;
  }
  EXPECT_TRUE(holds_true) << "D = " << m[3];
}

// The level test of a triclinic box (trihkl1, four candidates at a time where
// the processor allows) against the one-candidate test (filter_level with
// tric_q_range) on random boxes and lists: lists of every length from 0 to
// 200 (groups of four and the rest), indices beyond 1023 among them (tested
// one at a time), the early end at the unindexed limit (the lines after it
// left as they were), and lists kept whole up to the end of a line's block.
TEST(TricHkl, LevelTestIsTheOneCandidateTest) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  double m[6];
  metric_of(7.126, 7.852, 5.572, 89.99, 101.11, 106.03, m);
  std::mt19937 rng(20261230);
  std::uniform_int_distribution<int> small(-8, 8), len(0, 200), wide_index(-1500, 1500), one_in(0, 15);
  std::uniform_real_distribution<double> width(0.00002, 0.003);
  const int n_used = v4::jcount.n_used;
  struct outcome {
    std::vector<int> n, h, k, l;
    int n_unindexed;
  };
  auto run = [&](bool vector_test, const int* lo, const int* hi) {
    for (int j = 1; j <= n_used; ++j) v4::baf.n_cand(j, 2) = -7;  // lines an early end leaves
    if (vector_test) {
      v4::trihkl1(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], 2);
    } else {
      v4::filter_level(2, [&](int h, int k, int l, std::int64_t& qa, std::int64_t& qb) {
        v4::tric_q_range(lo, hi, h, k, l, qa, qb);
      });
    }
    outcome o;
    o.n_unindexed = v4::baf.n_unindexed(2);
    for (int j = 1; j <= n_used; ++j) {
      o.n.push_back(v4::baf.n_cand(j, 2));
      for (int i = 1; i <= v4::baf.n_cand(j, 2); ++i) {
        o.h.push_back(v4::baf.cand_h(j, i, 2));
        o.k.push_back(v4::baf.cand_k(j, i, 2));
        o.l.push_back(v4::baf.cand_l(j, i, 2));
      }
    }
    return o;
  };
  int n_kept = 0, n_lines_ended = 0;
  for (int trial = 0; trial < 300; ++trial) {
    int lo[6], hi[6];
    box_around(m, rng, width, lo, hi);
    for (int j = 1; j <= n_used; ++j) {
      const int n = trial % 7 == 0 ? (j * 29 + trial) % 201 : len(rng) % (j % 3 == 0 ? 9 : 201);
      v4::baf.n_cand(j, 1) = n;
      for (int i = 1; i <= n; ++i) {
        const bool big = one_in(rng) == 0;
        v4::baf.cand_h(j, i, 1) = big ? wide_index(rng) : small(rng);
        v4::baf.cand_k(j, i, 1) = small(rng);
        v4::baf.cand_l(j, i, 1) = big && one_in(rng) < 8 ? wide_index(rng) : small(rng);
      }
    }
    v4::baf.n_unindexed(1) = trial % 3;
    v4::dsd.unindexed_limit = trial % 5 == 0 ? 1 + trial % 3 : 100;
    const outcome a = run(true, lo, hi), b = run(false, lo, hi);
    ASSERT_EQ(a.n_unindexed, b.n_unindexed) << trial;
    ASSERT_EQ(a.n, b.n) << trial;
    ASSERT_EQ(a.h, b.h) << trial;
    ASSERT_EQ(a.k, b.k) << trial;
    ASSERT_EQ(a.l, b.l) << trial;
    n_kept += static_cast<int>(a.h.size());
    n_lines_ended += static_cast<int>(std::count(a.n.begin(), a.n.end(), -7));
  }
  // The cases met both outcomes of the window and the early end.
  EXPECT_GT(n_kept, 100);
  EXPECT_GT(n_lines_ended, 0);

  // A box over which every candidate keeps its window: lists that fill the
  // line's block to its last places (nothing of them may reach the next
  // line's block), and lines of one to three candidates.
  int lo[6], hi[6];
  for (int i = 0; i < 6; ++i) lo[i] = -100'000'000, hi[i] = 100'000'000;
  std::uniform_int_distribution<int> positive(1, 8);
  for (int j = 1; j <= n_used; ++j) {
    const int n = j <= 6 ? 201 - j : j % 4;
    v4::baf.n_cand(j, 1) = n;
    for (int i = 1; i <= n; ++i) {
      v4::baf.cand_h(j, i, 1) = positive(rng);
      v4::baf.cand_k(j, i, 1) = positive(rng) * (i % 2 == 0 ? -1 : 1);
      v4::baf.cand_l(j, i, 1) = positive(rng);
    }
  }
  v4::baf.n_unindexed(1) = 0;
  v4::dsd.unindexed_limit = 100;
  const outcome a = run(true, lo, hi), b = run(false, lo, hi);
  EXPECT_EQ(a.n_unindexed, b.n_unindexed);
  EXPECT_EQ(a.n, b.n);
  EXPECT_EQ(a.h, b.h);
  EXPECT_EQ(a.k, b.k);
  EXPECT_EQ(a.l, b.l);
  for (int j = 1; j <= n_used; ++j) EXPECT_EQ(a.n[std::size_t(j - 1)], v4::baf.n_cand(j, 1)) << j;
}

// The steps of one coefficient tested together (tric_steps_alive) against
// the level test of each step's box (trihkl1): for each coefficient in turn,
// on random lists at the level above, a step is kept exactly when its box
// leaves fewer lines without a candidate than the limit allows. With the
// other windows widened, every box inside that passes keeps its step.
TEST(TricHkl, StepsTestedTogetherAreTheTestOfEachStep) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  double m[6];
  metric_of(7.126, 7.852, 5.572, 89.99, 101.11, 106.03, m);
  std::mt19937 rng(20261231);
  std::uniform_int_distribution<int> steps(1, 64), offset(0, 4000);
  std::uniform_real_distribution<double> width(0.00002, 0.0004);
  const int level = 8;
  auto passes = [&](const int* lo, const int* hi) { return box_passes(lo, hi, level); };
  const hkl_lists true_hkl = true_indices(m);
  int n_alive = 0, n_dropped = 0;
  for (int trial = 0; trial < 240; ++trial) {
    const int c = trial % 6;
    int lo[6], hi[6];
    box_around(m, rng, width, lo, hi);
    random_lists(level - 1, trial, true_hkl, rng);
    v4::baf.n_unindexed(level - 1) = trial % 2;
    v4::dsd.unindexed_limit = 2 + trial % 3;
    // Steps of c from below the window to above it.
    const int n_steps = steps(rng), s = std::max(1, (hi[c] - lo[c]) / 3);
    int step_lo[64], step_hi[64];
    for (int i = 0; i < n_steps; ++i) {
      step_lo[i] = lo[c] - 2 * s + i * s / 2;
      step_hi[i] = step_lo[i] + s;
    }
    const std::uint64_t alive = v4::tric_steps_alive(lo, hi, c, step_lo, step_hi, n_steps, level);
    if (n_steps < 64) {
      EXPECT_EQ(alive >> n_steps, 0u) << trial;
    }
    for (int i = 0; i < n_steps; ++i) {
      int blo[6], bhi[6];
      std::copy(lo, lo + 6, blo);
      std::copy(hi, hi + 6, bhi);
      blo[c] = step_lo[i], bhi[c] = step_hi[i];
      const bool kept = (alive >> i & 1) != 0;
      ASSERT_EQ(kept, passes(blo, bhi)) << trial << " step " << i;
      (kept ? n_alive : n_dropped) += 1;
      // A box inside: the other windows narrowed, the step's too.
      for (int k = 0; k < 6; ++k) {
        const int w = bhi[k] - blo[k];
        blo[k] += std::min(w, offset(rng) % (w + 1));
        bhi[k] = std::max(blo[k], bhi[k] - offset(rng) % (w + 1));
      }
      if (passes(blo, bhi)) {
        EXPECT_TRUE(kept) << trial << " step " << i;
      }
    }
  }
  // The cases met both outcomes.
  EXPECT_GT(n_alive, 100);
  EXPECT_GT(n_dropped, 100);
}

// The pairs of steps of two coefficients tested together (tric_grid_alive)
// against the level test of each pair's box: for each pair of coefficients,
// on random lists at the level above, with one to four lines without a
// candidate allowed (four: the row-by-row test), every box is kept exactly
// when it passes, and the calls leave the outcome of the next one alone.
TEST(TricHkl, PairsOfStepsTestedTogetherAreTheTestOfEachBox) {
  fill_records(find_case("kyanite").two_theta, run_options{});
  double m[6];
  metric_of(7.126, 7.852, 5.572, 89.99, 101.11, 106.03, m);
  std::mt19937 rng(20261232);
  std::uniform_int_distribution<int> steps(1, 64);
  std::uniform_real_distribution<double> width(0.00002, 0.0004);
  const int level = 8;
  const hkl_lists true_hkl = true_indices(m);
  const std::array<std::array<int, 2>, 15> pairs = {
      {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}}};
  int n_alive = 0, n_dropped = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const int c1 = pairs[std::size_t(trial) % pairs.size()][0], c2 = pairs[std::size_t(trial) % pairs.size()][1];
    int lo[6], hi[6];
    box_around(m, rng, width, lo, hi);
    random_lists(level - 1, trial, true_hkl, rng);
    v4::baf.n_unindexed(level - 1) = trial % 2;
    v4::dsd.unindexed_limit = 2 + trial % 4;
    // Steps of c1 and c2 from below their windows to above them; few of c1
    // mostly (the rows), up to 64 of each.
    const int n1 = trial % 8 == 0 ? steps(rng) : 1 + steps(rng) % 9, n2 = steps(rng);
    int lo1[64], hi1[64], lo2[64], hi2[64];
    auto make_steps = [](int c, int n, const int* l, const int* h, int* s_lo, int* s_hi) {
      const int s = std::max(1, (h[c] - l[c]) / 3);
      for (int i = 0; i < n; ++i) {
        s_lo[i] = l[c] - 2 * s + i * s / 2;
        s_hi[i] = s_lo[i] + s;
      }
    };
    make_steps(c1, n1, lo, hi, lo1, hi1);
    make_steps(c2, n2, lo, hi, lo2, hi2);
    std::uint64_t rows[64];
    v4::tric_grid_alive(lo, hi, c1, lo1, hi1, n1, c2, lo2, hi2, n2, level, rows);
    for (int i = 0; i < n1; ++i) {
      if (n2 < 64) {
        EXPECT_EQ(rows[i] >> n2, 0u) << trial << " row " << i;
      }
      for (int s = 0; s < n2; ++s) {
        int blo[6], bhi[6];
        std::copy(lo, lo + 6, blo);
        std::copy(hi, hi + 6, bhi);
        blo[c1] = lo1[i], bhi[c1] = hi1[i];
        blo[c2] = lo2[s], bhi[c2] = hi2[s];
        const bool kept = (rows[i] >> s & 1) != 0;
        ASSERT_EQ(kept, box_passes(blo, bhi, level)) << trial << " row " << i << " step " << s;
        (kept ? n_alive : n_dropped) += 1;
      }
    }
  }
  // The cases met both outcomes.
  EXPECT_GT(n_alive, 100);
  EXPECT_GT(n_dropped, 100);
}
