// Axial-divergence profile: the Gauss-Legendre tables against numpy, the
// symmetric limit, areas and tails, the values against a direct convolution,
// every derivative against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/otl_Profile_Finger.h"

using namespace crystlib::prof_finger;

namespace {

void load() {
  if (!quad_tables_ready) init_prof_val();
}

struct pv_result {
  float P, dt, dh, de, ds, dd;
};
pv_result prof(float eta, float H, float S, float D, float tth, float tth0, bool asym = true) {
  pv_result r{};
  prof_val(eta, H, S, D, tth, tth0, r.dt, r.dh, r.de, r.ds, r.dd, r.P, asym);
  return r;
}

// Area of the profile by the trapezoidal rule over [lo, hi].
double area(float eta, float H, float S, float D, float tth0, double lo, double hi, int n) {
  double s = 0.0;
  const double h = (hi - lo) / n;
  for (int i = 0; i <= n; ++i) {
    const double w = (i == 0 || i == n) ? 0.5 : 1.0;
    s += w * prof(eta, H, S, D, static_cast<float>(lo + i * h), tth0).P;
  }
  return s * h;
}

}  // namespace

// The rules come from a generated table: each entry is the one Newton's
// method of legendre_half_rule gives, to the bit.
TEST(FingerTables, RuleTablesAreTheComputedRulesToTheBit) {
  load();
  for (int g = 1; g <= 14; ++g) {
    ensure_rule(g);
    const int n = rule_sizes(g);
    std::vector<float> x(std::size_t(n / 2)), w(std::size_t(n / 2));
    crystlib::prof_finger::detail::legendre_half_rule(n, x.data(), w.data());
    for (int i = 0; i < n / 2; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(quad_nodes(rule_start(g) + 1 + i)), std::bit_cast<std::uint32_t>(x[std::size_t(i)]))
          << n << " " << i;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(quad_weights(rule_start(g) + 1 + i)), std::bit_cast<std::uint32_t>(w[std::size_t(i)]))
          << n << " " << i;
    }
  }
}

TEST(FingerTables, GaussLegendreRulesAgreeWithNumpyEntryByEntry) {
  load();
  std::ifstream in(std::string(TEST_DATA_DIR) + "/profile_gauss_legendre.txt");
  ASSERT_TRUE(in.good());
  std::string word;
  double checksum = 0.0;
  in >> word >> checksum;
  ASSERT_EQ(word, "checksum");
  EXPECT_EQ(quad_nodes(0), 0.0f);
  EXPECT_EQ(quad_weights(0), 0.0f);
  for (int r = 1; r <= 14; ++r) ensure_rule(r);
  int n, i, rows = 0, g = 0;
  double x, w;
  while (in >> n >> i >> x >> w) {
    if (i == 1) ++g;
    ASSERT_LE(g, 14);
    ASSERT_EQ(n, rule_sizes(g));
    const int j = rule_start(g) + i;
    // Both round the same abscissae and weights to 32 bits; numpy's own
    // last digits may differ by one unit.
    EXPECT_NEAR(quad_nodes(j), x, std::nextafter(static_cast<float>(x), 2.0f) - static_cast<float>(x)) << n << " " << i;
    EXPECT_NEAR(quad_weights(j), w, 1.5 * (std::nextafter(static_cast<float>(w), 2.0f) - static_cast<float>(w)))
        << n << " " << i;
    ++rows;
  }
  EXPECT_EQ(rows, 1883);
  double sum = 0.0;
  for (int j = 1; j <= 1883; ++j) sum += j * (static_cast<double>(quad_nodes(j)) + quad_weights(j));
  EXPECT_NEAR(sum, checksum, 1.0E-9 * checksum);
  // Every rule occupies its own entries and its half-weights add up to 1.
  for (int r = 1; r <= 14; ++r) {
    if (r < 14) {
      EXPECT_EQ(rule_start(r + 1), rule_start(r) + rule_sizes(r) / 2);
    }
    double ws = 0.0;
    for (int j = rule_start(r) + 1; j <= rule_start(r) + rule_sizes(r) / 2; ++j) ws += quad_weights(j);
    EXPECT_NEAR(ws, 1.0, 2.0E-6) << "rule " << rule_sizes(r);
  }
  EXPECT_EQ(rule_start(14) + rule_sizes(14) / 2, 1883);
}

TEST(FingerShapes, GaussianLorentzianAndPseudoVoigtHaveUnitAreaAndExactDerivatives) {
  float d0, dh, de, v;
  gaussian(6.0f, 0.0f, 1.0f, d0, dh, v);  // exactly 6 widths: still a value
  EXPECT_GT(v, 0.0f);
  gaussian(6.001f, 0.0f, 1.0f, d0, dh, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(d0, 0.0f);
  EXPECT_EQ(dh, 0.0f);
  for (float eta : {0.0f, 0.35f, 1.0f}) {
    const float H = 0.3f;
    double s = 0.0;
    const int n = 400000;
    const double lo = -300.0, step = 600.0 / n;
    for (int i = 0; i <= n; ++i) {
      psvoigtian(static_cast<float>(lo + i * step), 0.0f, eta, H, d0, dh, de, v);
      s += (i == 0 || i == n ? 0.5 : 1.0) * v;
    }
    // The Lorentzian tails beyond +-300 miss H/(300 pi).
    EXPECT_NEAR(s * step, 1.0 - eta * H / (300.0 * M_PI), 2.0E-5) << "eta=" << eta;
    for (float x : {-0.7f, -0.1f, 0.05f, 0.4f}) {
      psvoigtian(x, 0.0f, eta, H, d0, dh, de, v);
      float a, b, c, vp, vm;
      const float h = 1.0E-3f;
      psvoigtian(x, h, eta, H, a, b, c, vp);
      psvoigtian(x, -h, eta, H, a, b, c, vm);
      EXPECT_NEAR(d0, (vp - vm) / (2 * h), 2.0E-3 * (std::fabs(d0) + 0.1)) << eta << " " << x;
      psvoigtian(x, 0.0f, eta, H + h, a, b, c, vp);
      psvoigtian(x, 0.0f, eta, H - h, a, b, c, vm);
      EXPECT_NEAR(dh, (vp - vm) / (2 * h), 2.0E-3 * (std::fabs(dh) + 0.1)) << eta << " " << x;
      float g, l;
      gaussian(x, 0.0f, H, a, b, g);
      lorentzian(x, 0.0f, H, a, b, l);
      EXPECT_FLOAT_EQ(de, l - g);
    }
  }
}

TEST(FingerProfile, WithoutAsymmetryItIsThePlainPseudoVoigt) {
  load();
  struct Case {
    float S, D;
    bool asym;
  };
  const Case cases[] = {{0.0f, 0.0f, true}, {0.03f, 0.02f, false}, {4.0E-6f, 4.0E-6f, true}};
  for (const Case& c : cases) {
    for (float tth : {9.7f, 10.0f, 10.04f, 10.3f}) {
      const pv_result r = prof(0.4f, 0.08f, c.S, c.D, tth, 10.0f, c.asym);
      float d0, dh, de, v;
      psvoigtian(tth, 10.0f, 0.4f, 0.08f, d0, dh, de, v);
      EXPECT_EQ(r.P, v);
      EXPECT_EQ(r.dt, d0);
      EXPECT_EQ(r.dh, dh);
      EXPECT_EQ(r.de, de);
      EXPECT_EQ(r.ds, 0.0f);
      EXPECT_EQ(r.dd, 0.0f);
    }
  }
}

TEST(FingerProfile, AsymmetricPeaksKeepUnitAreaAndTailTowardLowAngles) {
  load();
  struct Case {
    float eta, H, S, D, tth0;
  };
  // Low angle, the tail case, one axial length zero (only the inner branch of
  // the weight function), S above D, a reflection so low that the lowest
  // angle is 0, and back reflection (2theta0 > 90).
  const Case cases[] = {{0.4f, 0.08f, 0.03f, 0.02f, 10.0f}, {0.2f, 0.1f, 0.02f, 0.03f, 25.0f},
                        {0.5f, 0.08f, 0.0f, 0.04f, 12.0f},  {0.3f, 0.1f, 0.04f, 0.01f, 40.0f},
                        {0.3f, 0.2f, 0.06f, 0.05f, 2.0f},   {0.3f, 0.2f, 0.03f, 0.02f, 120.0f}};
  for (const Case& c : cases) {
    const double a = area(c.eta, c.H, c.S, c.D, c.tth0, c.tth0 - 25.0, c.tth0 + 25.0, 50000);
    // The Lorentzian tails beyond 25 degrees miss about eta*H/(25 pi).
    EXPECT_NEAR(a, 1.0, c.eta * c.H / (25.0 * M_PI) + 2.0E-3) << "2theta0=" << c.tth0;
    if (c.tth0 < 90.0f) {
      const float off = 3.0f * c.H;
      EXPECT_GT(prof(c.eta, c.H, c.S, c.D, c.tth0 - off, c.tth0).P, prof(c.eta, c.H, c.S, c.D, c.tth0 + off, c.tth0).P)
          << "2theta0=" << c.tth0;
    }
  }
  // The 10-degree peak (extent 0.41 degrees) sums 301 entries: the 300 nodes
  // of the 600-point rule and the last node of the 400-point rule before it;
  // the 160-degree one (0.20 degrees above 2theta0) the 101 of the 200-point
  // rule: the rule follows the extent on either side of 90 degrees (back
  // reflection took the 6-point rule whatever its extent, a profile of three
  // pseudo-Voigts some per cent off the convolution).
  finger_reflection r;
  finger_prepare(r, 0.03f, 0.02f, 10.0f, true);
  EXPECT_EQ(r.nnodes, 301);
  finger_prepare(r, 0.03f, 0.02f, 160.0f, true);
  EXPECT_EQ(r.nnodes, 101);
  // The 10-degree peak: its maximum lies just below 2theta0.
  float best = 0.0f, at = 0.0f;
  for (int i = -400; i <= 100; ++i) {
    const float t = 10.0f + 0.001f * i;
    const float v = prof(0.4f, 0.08f, 0.03f, 0.02f, t, 10.0f).P;
    if (v > best) {
      best = v;
      at = t;
    }
  }
  EXPECT_LT(at, 10.0f);
  EXPECT_GT(at, 9.8f);
}

// The profile against the direct convolution of the axial weight function
// with the pseudo-Voigt (scripts/gen_axial_divergence_reference.py, the
// weight in s = sqrt(|2theta0 - delta|) by a composite Gauss-Legendre rule,
// good to 1e-7 of the peak), 96 reflections from 4 to 170 degrees: S above,
// equal to and below D, one of them zero, narrow and broad peaks, 41 points
// each across the asymmetric extent and three widths beyond. The tabulated
// rules meet the 1/sqrt singularity of the weight at 2theta0 with up to
// 0.5 % of the peak height, and the last node of the previous rule, summed
// with each rule as the profile has always done, adds up to about 1.3 %
// more; within 2 %. Two faults went far beyond it, in per cent of the peak:
// the 6-point rule in back reflection whatever the extent (up to 54 at 170
// degrees), and a zero length (S/L or D/L up to 1e-7) weighted by
// (S + D - h) in place of the other length's uniform weight (the peak 67 too
// high at 4 degrees, and a jump of the profile when the length passes
// 1e-7).
TEST(FingerProfile, AgreesWithTheDirectConvolutionOfTheAxialWeight) {
  load();
  std::ifstream in(std::string(TEST_DATA_DIR) + "/profile_axial_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  float eta = 0, H = 0, S = 0, D = 0, tth0 = 0;
  double peak = 0;
  int cases = 0, points = 0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    if (line.rfind("case", 0) == 0) {
      std::string tag;
      ASSERT_TRUE(w >> tag >> eta >> H >> S >> D >> tth0 >> peak) << line;
      ++cases;
      continue;
    }
    float tth = 0;
    double want = 0;
    ASSERT_TRUE(w >> tth >> want) << line;
    EXPECT_NEAR(prof(eta, H, S, D, tth, tth0).P, want, 2.0E-2 * peak)
        << "eta " << eta << " H " << H << " S/L " << S << " D/L " << D << " 2theta0 " << tth0 << " at " << tth;
    ++points;
  }
  EXPECT_EQ(cases, 96);
  EXPECT_EQ(points, 96 * 41);
  // A length at the threshold of zero and just above it: the same profile.
  for (const float tth : {9.6f, 9.8f, 9.9f, 10.0f, 10.05f}) {
    const float at = prof(0.4f, 0.08f, 1.0E-7f, 0.04f, tth, 10.0f).P;
    EXPECT_NEAR(prof(0.4f, 0.08f, 2.0E-7f, 0.04f, tth, 10.0f).P, at, 1.0E-4f * 4.1f) << tth;
    EXPECT_NEAR(prof(0.4f, 0.08f, 0.04f, 1.0E-7f, tth, 10.0f).P, at, 1.0E-4f * 4.1f) << tth;
  }
}

TEST(FingerProfile, DerivativesAgreeWithCentralDifferences) {
  load();
  struct Case {
    float eta, H, S, D, tth, tth0;
  };
  // Both sides of the peak, S above and below D, one axial length zero, and
  // back reflection (cos 2theta0 < 0).
  const Case cases[] = {{0.4f, 0.08f, 0.025f, 0.015f, 9.9f, 10.0f},  {0.4f, 0.08f, 0.025f, 0.015f, 10.05f, 10.0f},
                        {0.2f, 0.1f, 0.015f, 0.02f, 24.7f, 25.0f},    {0.6f, 0.15f, 0.03f, 0.01f, 39.8f, 40.0f},
                        {0.3f, 0.12f, 0.02f, 0.02f, 59.95f, 60.0f},   {0.5f, 0.1f, 0.0f, 0.03f, 19.8f, 20.0f},
                        {0.3f, 0.2f, 0.03f, 0.02f, 124.9f, 125.0f},   {0.3f, 0.2f, 0.03f, 0.02f, 150.1f, 150.0f}};
  for (const Case& c : cases) {
    const pv_result r = prof(c.eta, c.H, c.S, c.D, c.tth, c.tth0);
    auto fd = [&](int which, float h) {
      float p[6] = {c.eta, c.H, c.S, c.D, c.tth, c.tth0};
      float q[6] = {c.eta, c.H, c.S, c.D, c.tth, c.tth0};
      p[which] += h;
      q[which] -= h;
      if (which == 2 || which == 3) {
        // The quadrature rule must stay the same across the step.
        finger_reflection a, b;
        finger_prepare(a, p[2], p[3], p[5], true);
        finger_prepare(b, q[2], q[3], q[5], true);
        EXPECT_EQ(a.nnodes, b.nnodes) << "2theta0=" << c.tth0;
      }
      const double vp = prof(p[0], p[1], p[2], p[3], p[4], p[5]).P;
      const double vm = prof(q[0], q[1], q[2], q[3], q[4], q[5]).P;
      return (vp - vm) / (static_cast<double>(p[which]) - q[which]);
    };
    const double scale = std::fabs(r.P);
    EXPECT_NEAR(r.de, fd(0, 1.0E-3f), 2.0E-3 * scale) << "eta, 2theta=" << c.tth;
    EXPECT_NEAR(r.dh, fd(1, 1.0E-4f), 1.0E-2 * scale / c.H) << "H, 2theta=" << c.tth;
    // A node that crosses the inflection angle within the step puts a kink
    // into the difference quotient: a few per cent.
    const double fs = fd(2, 1.0E-3f), fdd = fd(3, 1.0E-3f);
    if (c.S > 0.0f) {
      EXPECT_NEAR(r.ds, fs, 3.0E-2 * std::fabs(fs) + 2.0E-3 * scale / 0.03) << "S/L, 2theta=" << c.tth;
    } else {
      // At a zero length, the difference on the side of positive lengths.
      const double one_sided = (prof(c.eta, c.H, 1.0E-4f, c.D, c.tth, c.tth0).P - r.P) / 1.0E-4;
      EXPECT_NEAR(r.ds, one_sided, 3.0E-2 * std::fabs(one_sided) + 2.0E-3 * scale / 0.03) << "S/L, 2theta=" << c.tth;
    }
    EXPECT_NEAR(r.dd, fdd, 3.0E-2 * std::fabs(fdd) + 2.0E-3 * scale / 0.03) << "D/L, 2theta=" << c.tth;
    // The position derivative is that of the shifted pseudo-Voigts at fixed
    // weights: the point derivative with the sign reversed.
    EXPECT_NEAR(r.dt, -fd(4, 1.0E-4f), 1.0E-2 * scale / c.H) << "2theta0, 2theta=" << c.tth;
  }
}

// A reflection far outside any pattern (a fit gone astray), or at no
// position at all, takes a rule without an integer overflow of its angular
// extent (the sanitized build traps one) and gives a profile; a point away
// from it gets a finite value.
TEST(FingerProfile, ReflectionsFarOutsideThePatternTakeARule) {
  load();
  for (float tth0 : {3.8e11f, -3.8e11f, 1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
    const pv_result r = prof(0.4f, 0.08f, 0.03f, 0.02f, 30.0f, tth0);
    if (!std::isnan(tth0)) {
      EXPECT_TRUE(std::isfinite(r.P)) << tth0;
    }
  }
  // Unchanged for a reflection within the pattern.
  EXPECT_GT(prof(0.4f, 0.08f, 0.03f, 0.02f, 9.95f, 10.0f).P, 0.0f);
}

TEST(FingerProfile, BeforeTheTablesAreLoadedTheAsymmetricProfileIsZero) {
  load();
  // Unload the tables for the test and put them back afterwards.
  const auto nodes = quad_nodes, weights = quad_weights;
  quad_tables_ready = false;
  for (int j = 0; j <= 1883; ++j) quad_nodes(j) = quad_weights(j) = 0.0f;
  const pv_result r = prof(0.4f, 0.08f, 0.03f, 0.02f, 9.95f, 10.0f);
  quad_nodes = nodes;
  quad_weights = weights;
  quad_tables_ready = true;
  EXPECT_EQ(r.P, 0.0f);
  EXPECT_EQ(r.ds, 0.0f);
  EXPECT_EQ(r.dt, 0.0f);
  // Loaded again, the same reflection is prepared afresh.
  EXPECT_GT(prof(0.4f, 0.08f, 0.03f, 0.02f, 9.95f, 10.0f).P, 0.0f);
}

TEST(FingerProfile, RepeatedReflectionsGiveTheSameResultsAsFreshOnes) {
  load();
  // prof_val keeps every reflection it prepared, found by S/L, D/L and
  // 2theta0, and empties its store when it grows too large: interleaving
  // many reflections, more than it keeps, and the same angle with other axial
  // lengths must not mix them up.
  finger_reflection fresh;
  const struct {
    int count;
    float first, step, S, D;
  } runs[] = {{40, 8.0f, 0.5f, 0.03f, 0.02f}, {40, 8.0f, 0.5f, 0.02f, 0.03f}, {6000, 30.0f, 0.015f, 0.01f, 0.01f}};
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& run : runs) {
      for (int k = 0; k < run.count; ++k) {
        const float tth0 = run.first + run.step * k;
        const float tth = tth0 - 0.05f + 0.01f * pass;
        const pv_result a = prof(0.4f, 0.08f, run.S, run.D, tth, tth0);
        finger_prepare(fresh, run.S, run.D, tth0, true);
        pv_result b{};
        prof_val_prepared(fresh, 0.4f, 0.08f, tth, b.dt, b.dh, b.de, b.ds, b.dd, b.P);
        ASSERT_EQ(a.P, b.P) << tth0;
        ASSERT_EQ(a.ds, b.ds) << tth0;
        ASSERT_EQ(a.dd, b.dd) << tth0;
        ASSERT_EQ(a.dt, b.dt) << tth0;
      }
    }
  }
}

// The node sum written plainly, one node after the other: the profile must
// give these numbers to the last bit however it forms them.
pv_result plain_node_sum(const finger_reflection& r, float eta, float gamma, float twoth) {
  const float twoth0 = r.twoth0;
  const float invh = 1.0f / gamma, invh2 = invh * invh, h2 = gamma * gamma;
  float swr = 0.0f, swrs = 0.0f, swrd = 0.0f, swt = 0.0f, swg = 0.0f, swe = 0.0f, swa = 0.0f;
  for (int e = 0; e < r.nnodes; ++e) {
    const float d = (twoth - r.delta[e] + twoth0) - twoth0;
    float G = 0.0f, dGdH = 0.0f, dGdx0 = 0.0f;
    if (!(std::fabs(d) * invh > 6.0f)) {
      const float t = 1.665109f * d * invh;
      G = 0.9394373f * std::exp(-t * t) * invh;
      dGdH = (2.0f * t * t - 1.0f) * G * invh;
      dGdx0 = 5.545178f * d * G * invh2;
    }
    const float sq = 4.0f * d * d;
    const float invd = 1.0f / (h2 + sq);
    const float L = 0.6366198f * gamma * invd;
    const float dLdx0 = 5.092958f * gamma * d * invd * invd;
    const float dLdH = 0.6366198f * (sq - h2) * invd * invd;
    const float R = (1.0f - eta) * G + eta * L;
    const float dRdx0 = (1.0f - eta) * dGdx0 + eta * dLdx0;
    swr += r.wW[e] * R;
    swrs += r.wdS[e] * R;
    swrd += r.wdD[e] * R;
    swt += r.wW[e] * dRdx0;
    swg += r.wW[e] * ((1.0f - eta) * dGdH + eta * dLdH);
    swe += r.wW[e] * (L - G);
    swa += r.wWa[e] * dRdx0;
  }
  const float sw = r.sum_w;
  pv_result p{};
  p.P = swr / sw;
  p.dt = swt / sw;
  p.dh = swg / sw;
  p.de = swe / sw;
  p.ds = (swrs + swa) / sw - swr * r.sum_ws / (sw * sw);
  p.dd = (swrd + swa) / sw - swr * r.sum_wd / (sw * sw);
  return p;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every way of forming the sums against plain_node_sum, for eta.
void check_node_sums_against_plain(float eta) {
  const struct {
    float S, D, tth0;
  } refl[] = {{0.001f, 0.001f, 60.0f},   {0.0264f, 0.0264f, 12.0f}, {0.0264f, 0.0264f, 40.0f},
              {0.03f, 0.02f, 10.0f},      {0.0f, 0.04f, 20.0f},      {0.02f, 0.03f, 150.0f},
              {0.0264f, 0.0264f, 100.0f}, {0.005f, 0.002f, 25.0f}};
  const float offsets[] = {0.0f, -0.02f, -0.07f, -0.3f, 0.05f, 0.9f, -2.5f, 7.0f};
  const float widths[] = {0.08f, 0.25f, 0.004f};
  for (const auto& c : refl) {
    finger_reflection r;
    finger_prepare(r, c.S, c.D, c.tth0, true);
    ASSERT_TRUE(r.asym);
    for (const float H : widths) {
      for (const float off : offsets) {
        const float tth = c.tth0 + off;
        const pv_result want = plain_node_sum(r, eta, H, tth);
        pv_result got{};
        prof_val_prepared(r, eta, H, tth, got.dt, got.dh, got.de, got.ds, got.dd, got.P);
        const pv_result via = prof(eta, H, c.S, c.D, tth, c.tth0);
        // The value alone, with and without the asymmetry.
        EXPECT_TRUE(same_bits(prof_value(eta, H, c.S, c.D, tth, c.tth0, true), want.P)) << c.tth0 << " " << off;
        EXPECT_TRUE(same_bits(prof_value(eta, H, c.S, c.D, tth, c.tth0, false),
                              prof(eta, H, c.S, c.D, tth, c.tth0, false).P))
            << c.tth0 << " " << off;
        for (const pv_result& g : {got, via}) {
          EXPECT_TRUE(same_bits(g.P, want.P) && same_bits(g.dt, want.dt) && same_bits(g.dh, want.dh) &&
                      same_bits(g.de, want.de) && same_bits(g.ds, want.ds) && same_bits(g.dd, want.dd))
              << "eta " << eta << " nodes " << r.nnodes << " 2theta0 " << c.tth0 << " H " << H << " offset " << off
              << ": " << g.P << " against " << want.P;
        }
      }
    }
  }
}

TEST(FingerProfile, TheNodeSumAndTheValueAloneAreTheNodeByNodeSumToTheLastBit) {
  load();
  // Rules of 4, 6, 11, 21, ... 301 entries (not all a multiple of four or
  // eight), the point at the peak, within the Gaussian's cut-off for some
  // nodes only, far in the tails, on either side, and a width so small that
  // every node is beyond the cut-off; eta above 1 (1 - eta negative) and at
  // 0; the sums eight nodes at a time (where the processor has them) and four
  // at a time.
  for (const bool wide : {true, false}) {
    const bool before = wide_node_sums(wide);
    for (const float eta : {0.35f, 1.2f, 0.0f}) check_node_sums_against_plain(eta);
    wide_node_sums(before);
  }
}

TEST(FingerProfile, TheValueAloneAfterAPassOfTheSumsIsTheNodeByNodeSum) {
  load();
  // The value alone takes the value of the last pass with derivatives where
  // that pass had the reflection at the same point with the same eta and H,
  // or a value alone formed since: asked for at those points, between them
  // (twice), with another eta or H, for a reflection the pass did not have,
  // after a second pass at other points, and after the store was emptied, it
  // must stay the node-by-node sum.
  const float S = 0.0264f, D = 0.0264f, eta = 0.4f, H = 0.1f;
  const float peaks[] = {14.0f, 15.0f};
  finger_reflection r[2];
  for (int k = 0; k < 2; ++k) {
    finger_prepare(r[k], S, D, peaks[k], true);
    ASSERT_GE(r[k].nnodes, 16);
  }
  const auto check = [&](int k, float e, float h, float tth) {
    EXPECT_TRUE(same_bits(prof_value(e, h, S, D, tth, peaks[k], true), plain_node_sum(r[k], e, h, tth).P))
        << "peak " << peaks[k] << " eta " << e << " H " << h << " at " << tth;
  };
  for (const float shift : {0.0f, 0.013f}) {
    for (int i = 0; i < 60; ++i) prof(eta, H, S, D, 13.0f + shift + 0.02f * i, peaks[0]);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 60; i += 3) {
        const float tth = 13.0f + 0.02f * i;
        check(0, eta, H, tth);
        check(0, eta, H, tth + 0.005f);
        check(1, eta, H, tth + 1.0f);
      }
    }
    for (int i = 0; i < 60; i += 3) {
      check(0, 0.5f, H, 13.0f + 0.02f * i);
      check(0, eta, 0.12f, 13.0f + 0.02f * i);
    }
  }
  init_prof_val();  // empties the store
  for (int i = 0; i < 60; i += 7) check(0, eta, H, 13.013f + 0.02f * i);
}

TEST(FingerProfile, TheSumsOfAPatternsPointsTakenTogetherAreTheNodeByNodeSum) {
  load();
  // With the pattern's points known, a reflection asked for at one of them
  // has its sums formed for the points that follow, one point a lane, and
  // the profile's own Gaussian left out where it cannot change a bit. Asked
  // for as the cycle asks (each point, every reflection of its window, a
  // reflection of a second phase at the same angle asked for again), as the
  // agreement factors ask (a reflection's window point after point, the
  // value alone), at every third point, backwards, and off the points, each
  // result must stay the node-by-node sum: rules of 4 to 301 entries, the
  // peak, the tails on both sides, eta from a pure Gaussian to above 1.
  const struct {
    float S, D, tth0;
  } refl[] = {{0.001f, 0.001f, 60.0f}, {0.0264f, 0.0264f, 12.0f}, {0.0264f, 0.0264f, 12.3f},
              {0.03f, 0.02f, 10.0f},   {0.0f, 0.04f, 20.0f},      {0.005f, 0.002f, 25.0f}};
  std::vector<float> grid;
  for (int i = 0; i <= 6000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  struct point_case {
    float eta, H;
  };
  const point_case shapes[] = {{0.35f, 0.08f}, {0.0f, 0.25f}, {1.0f, 0.08f}, {1.2f, 0.05f}, {1.0e-4f, 0.1f},
                               {0.97f, 0.004f}};
  const auto same = [](const pv_result& a, const pv_result& b) {
    return same_bits(a.P, b.P) && same_bits(a.dt, b.dt) && same_bits(a.dh, b.dh) && same_bits(a.de, b.de) &&
           same_bits(a.ds, b.ds) && same_bits(a.dd, b.dd);
  };
  finger_reflection r[std::size(refl)];
  for (std::size_t k = 0; k < std::size(refl); ++k) finger_prepare(r[k], refl[k].S, refl[k].D, refl[k].tth0, true);
  for (const point_case& c : shapes) {
    // The cycle: point after point, every reflection within 2 degrees.
    for (std::size_t i = 400; i < 2200; i += (i % 7 == 0 ? 3 : 1)) {
      const float tth = grid[i];
      for (std::size_t k = 0; k < std::size(refl); ++k) {
        if (std::fabs(tth - refl[k].tth0) > 2.0f) continue;
        const pv_result want = plain_node_sum(r[k], c.eta, c.H, tth);
        for (int twice = 0; twice < 2; ++twice) {
          const pv_result got = prof(c.eta, c.H, refl[k].S, refl[k].D, tth, refl[k].tth0);
          ASSERT_TRUE(same(got, want)) << "eta " << c.eta << " H " << c.H << " 2theta0 " << refl[k].tth0 << " at "
                                       << tth << ": " << got.P << " against " << want.P;
        }
      }
    }
    // The agreement factors: each window forwards, then backwards and off the points.
    for (std::size_t k = 0; k < std::size(refl); ++k) {
      const float t0 = refl[k].tth0;
      for (std::size_t i = 0; i < grid.size(); ++i) {
        if (std::fabs(grid[i] - t0) > 1.5f) continue;
        const float P = prof_value(c.eta, c.H, refl[k].S, refl[k].D, grid[i], t0, true);
        ASSERT_TRUE(same_bits(P, plain_node_sum(r[k], c.eta, c.H, grid[i]).P)) << t0 << " at " << grid[i];
      }
      for (std::size_t i = grid.size(); i-- > 0;) {
        if (std::fabs(grid[i] - t0) > 1.5f || i % 5 != 0) continue;
        for (const float tth : {grid[i], grid[i] + 0.003f}) {
          ASSERT_TRUE(same_bits(prof_value(c.eta, c.H, refl[k].S, refl[k].D, tth, t0, true),
                                plain_node_sum(r[k], c.eta, c.H, tth).P))
              << t0 << " at " << tth;
          ASSERT_TRUE(same(prof(c.eta, c.H, refl[k].S, refl[k].D, tth, t0), plain_node_sum(r[k], c.eta, c.H, tth)))
              << t0 << " at " << tth;
        }
      }
    }
  }
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, AWindowsValuesAskedForTogetherAreTheNodeByNodeSum) {
  load();
  // The agreement factors ask for a reflection's window a run of points at
  // once: runs with points left out (excluded regions), runs off the
  // pattern's points and without them, reflections of few nodes and of
  // many, a negligible asymmetry (the plain pseudo-Voigt), each run asked
  // for twice; before it a pass of the sums at the reflection's points
  // either at the same angle (its values kept) or at an angle that has
  // moved (as when the zero is refined), over enough passes that the pass
  // stops keeping its lists and takes them up again. Every value must stay
  // the one-point value, the node-by-node sum.
  const struct {
    float S, D, tth0;
  } refl[] = {{0.001f, 0.001f, 60.0f}, {0.0264f, 0.0264f, 12.0f}, {0.005f, 0.002f, 25.0f}, {2.0e-6f, 2.0e-6f, 30.0f}};
  std::vector<float> grid;
  for (int i = 0; i <= 6000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  const float eta = 0.35f, H = 0.08f;
  for (const bool on_grid : {true, false}) {
    set_pattern_points(on_grid ? grid.data() : nullptr, on_grid ? static_cast<int>(grid.size()) : 0);
    for (int pass = 0; pass < 20; ++pass) {
      // Passes 0-11 at angles that move before the values are asked for,
      // then at the same angles.
      for (const auto& c : refl) {
        const float t0 = c.tth0 + (pass < 12 ? 0.0005f * static_cast<float>(pass) : 0.0f);
        const std::size_t first = static_cast<std::size_t>((t0 - 1.0f - 5.0f) / 0.01f);
        for (std::size_t i = first; i < first + 200; ++i) prof(eta, H, c.S, c.D, grid[i], t0);
        const float tv = pass < 12 ? t0 + 0.0005f : t0;
        finger_reflection r;
        finger_prepare(r, c.S, c.D, tv, true);
        std::vector<float> pts, got;
        for (std::size_t i = first; i < first + 200; ++i)
          if (i % 17 != 5) pts.push_back(grid[i] + (on_grid ? 0.0f : 0.003f));
        for (int twice = 0; twice < 2; ++twice) {
          got.assign(pts.size(), -1.0f);
          prof_values(eta, H, c.S, c.D, tv, pts.data(), got.data(), static_cast<int>(pts.size()), true);
          for (std::size_t q = 0; q < pts.size(); ++q) {
            const float want = r.asym ? plain_node_sum(r, eta, H, pts[q]).P : prof_value_sym(eta, H, pts[q], tv);
            ASSERT_TRUE(same_bits(got[q], want))
                << "pass " << pass << " 2theta0 " << tv << " at " << pts[q] << ": " << got[q] << " against " << want;
          }
        }
      }
    }
  }
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, PointsFarBeyondAnyWindowGiveTheNodeByNodeSum) {
  load();
  // The block sums form 4d^2 as (2d)^2 and 2t^2 as (t + t)*t; the node-by-node
  // sum as (4d)*d and (2t)*t. Both are the exact product rounded once, also
  // where 4d overflows and 2d does not (|d| from 8.5e37 to 1.7e38), where
  // both do, and where the width itself squares to infinity: points out to
  // the limits of the floats on both sides, with widths that keep those
  // distances beyond the Gaussian's cut-off and within it.
  const std::vector<float> grid = {-3.0e38f, -1.5e38f, -1.0e38f, -9.0e37f, -5.0e37f, -1.0e20f, 29.98f, 29.99f,
                                   30.0f,    30.01f,   1.0e20f,  5.0e37f,  9.0e37f,  1.0e38f,  1.2e38f, 1.6e38f,
                                   2.0e38f,  3.0e38f};
  set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const auto same = [](const pv_result& a, const pv_result& b) {
    return same_bits(a.P, b.P) && same_bits(a.dt, b.dt) && same_bits(a.dh, b.dh) && same_bits(a.de, b.de) &&
           same_bits(a.ds, b.ds) && same_bits(a.dd, b.dd);
  };
  const struct {
    float eta, H;
  } shapes[] = {{0.4f, 0.08f}, {0.0f, 0.08f}, {0.4f, 5.0e37f}, {0.0f, 1.0e19f}, {1.0f, 3.0e38f}};
  for (const bool lengths : {true, false}) {
    finger_reflection r;
    finger_prepare(r, 0.0264f, 0.0264f, 30.0f, true);
    for (const auto& c : shapes)
      for (const float tth : grid) {
        pv_result want = plain_node_sum(r, c.eta, c.H, tth);
        if (!lengths) want.ds = want.dd = 0.0f;
        float points[8], values[8][6];
        const int n = prof_val_asym_run(c.eta, c.H, 0.0264f, 0.0264f, tth, 30.0f, points, values, lengths);
        ASSERT_GT(n, 0) << tth;
        const pv_result got{values[0][0], values[0][1], values[0][2], values[0][3], values[0][4], values[0][5]};
        EXPECT_TRUE(same(got, want)) << "eta " << c.eta << " H " << c.H << " at " << tth << ": " << got.P
                                     << " against " << want.P;
        EXPECT_TRUE(same_bits(prof_value(c.eta, c.H, 0.0264f, 0.0264f, tth, 30.0f, true), want.P))
            << "eta " << c.eta << " H " << c.H << " at " << tth;
      }
  }
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, AWindowAskedForInRunsOfConsecutivePointsIsTheNodeByNodeSum) {
  load();
  // The Bragg walk asks for a reflection's window in runs of consecutive
  // pattern points (64 at a time, fewer where a point falls outside the
  // window), the next run starting where the last ended: runs of a multiple
  // of eight and of other lengths (a run's last block then holds the first
  // points of the next), single points, a window that ends at the pattern's
  // last point, a run that starts one point back (its first point in the
  // block before), runs with a point left out, with the values alone kept for a later walk or not, after
  // a pass of the sums at the same angle (its lists answer) or at one that
  // has moved, with the pass's lists kept or not, the whole window asked for
  // twice (the second time from the lists where they are kept). Every value
  // must stay the node-by-node sum.
  std::vector<float> grid;
  for (int i = 0; i <= 3000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const struct {
    float S, D, tth0;
  } refl[] = {{0.0264f, 0.0264f, 12.0f}, {0.001f, 0.001f, 30.0f}, {0.03f, 0.02f, 34.9f}};
  const struct {
    int run;       // points a run
    bool overlap;  // each run after the first starts at the last point of the one before
    int gap;       // the point of each run left out (outside the window), or -1
  } layouts[] = {{64, false, -1}, {61, false, -1}, {8, false, -1}, {13, false, -1}, {1, false, -1},
                 {64, true, -1},  {5, true, -1},   {13, true, 1},   {20, false, 9}};
  const float eta = 0.35f, H = 0.08f;
  for (const auto& c : refl) {
    for (const auto& lay : layouts) {
      for (const bool keep : {false, true}) {
        for (const auto& [moved, lists] : {std::pair{false, true}, std::pair{true, true}, std::pair{false, false},
                                          std::pair{true, false}}) {
          init_prof_val();
          const bool before = keep_values_alone(keep);
          const bool lists_before = keep_pass_lists(lists);
          const std::size_t first = static_cast<std::size_t>((c.tth0 - 0.8f - 5.0f) / 0.01f + 0.5f);
          const std::size_t last = std::min(grid.size() - 1, first + 150);
          for (std::size_t i = first; i <= last; ++i) prof(eta, H, c.S, c.D, grid[i], c.tth0);
          const float tv = moved ? c.tth0 + 0.0005f : c.tth0;
          finger_reflection r;
          finger_prepare(r, c.S, c.D, tv, true);
          for (int twice = 0; twice < 2; ++twice) {
            for (std::size_t i = first; i <= last;) {
              const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lay.run), last + 1 - i);
              std::vector<float> pts;
              for (std::size_t q = 0; q < n; ++q)
                if (static_cast<int>(q) != lay.gap) pts.push_back(grid[i + q]);
              std::vector<float> got(pts.size(), -1.0f);
              prof_values(eta, H, c.S, c.D, tv, pts.data(), got.data(), static_cast<int>(pts.size()), true);
              for (std::size_t q = 0; q < pts.size(); ++q) {
                const float want = plain_node_sum(r, eta, H, pts[q]).P;
                ASSERT_TRUE(same_bits(got[q], want))
                    << "2theta0 " << tv << " runs of " << lay.run << (lay.overlap ? " overlapping" : "")
                    << (keep ? " kept" : "") << (lists ? "" : " without the pass's lists") << " at " << pts[q]
                    << ": " << got[q] << " against " << want;
              }
              i += lay.overlap && n > 1 ? n - 1 : n;
            }
          }
          keep_values_alone(before);
          keep_pass_lists(lists_before);
        }
      }
    }
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, AWindowsValuesAloneBetweenRunsWithDerivativesOfTheSameReflectionAreTheNodeByNodeSum) {
  load();
  // A walk of a window in runs of 64 points takes whole blocks of eight
  // values alone as they are formed. Between its runs a sum with the
  // derivatives asks for the same reflection at a point of the next run
  // (the reflection's block then holds that sum's lanes), with the walk's
  // mixing or another, the values alone kept for a later walk or not, the
  // pass's lists kept or not: no value may come from a block formed for
  // other points or another mixing.
  std::vector<float> grid;
  for (int i = 0; i <= 2000; ++i) grid.push_back(10.0f + 0.05f * static_cast<float>(i));
  set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const float tth0 = 40.0f, H = 0.3f, L = 0.0264f, eta = 0.35f;
  finger_reflection r;
  finger_prepare(r, L, L, tth0, true);
  const struct {
    float eta_derivs;  // the mixing of the sums with the derivatives
    int into;          // the point of the next run they ask for
    bool keep, lists;
  } cases[] = {{0.35f, 0, true, true}, {0.35f, 3, false, false}, {0.35f, 8, true, false},
               {0.5f, 0, false, true},  {0.5f, 5, true, true},    {0.5f, 9, false, false}};
  for (const auto& c : cases) {
    init_prof_val();
    const bool before = keep_values_alone(c.keep), lists_before = keep_pass_lists(c.lists);
    const std::size_t first = static_cast<std::size_t>((tth0 - 30.0f * H - 10.0f) / 0.05f + 0.5f);
    const std::size_t last = static_cast<std::size_t>((tth0 + 30.0f * H - 10.0f) / 0.05f + 0.5f);
    for (int twice = 0; twice < 2; ++twice)
      for (std::size_t i = first; i <= last; i += 64) {
        const int n = static_cast<int>(std::min<std::size_t>(64, last + 1 - i));
        float points[8], values[8][6];
        prof_val_asym_run(c.eta_derivs, H, L, L, grid[i + static_cast<std::size_t>(std::min(c.into, n - 1))], tth0,
                          points, values, false);
        std::vector<float> got(static_cast<std::size_t>(n), -1.0f);
        prof_values(eta, H, L, L, tth0, grid.data() + i, got.data(), n, true);
        for (int q = 0; q < n; ++q) {
          const float x = grid[i + static_cast<std::size_t>(q)];
          ASSERT_TRUE(same_bits(got[static_cast<std::size_t>(q)], plain_node_sum(r, eta, H, x).P))
              << "sums at mixing " << c.eta_derivs << " point " << c.into << (c.keep ? " kept" : "")
              << (c.lists ? "" : " without the pass's lists") << ": at " << x;
        }
      }
    keep_values_alone(before);
    keep_pass_lists(lists_before);
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, ThePassesValuesBelongToTheirPointsWhateverThePatternsPoints) {
  load();
  // The values a pass of the sums keeps name their points by the pattern's
  // while they are a run of its points: a pass at every point of a window,
  // at points with some left out, or with one point off the pattern's (the
  // first, or one within); then
  // the values alone asked for at the same angles with the same pattern, or
  // after the pattern's points changed (moved on by one point, or none left):
  // every value must stay the node-by-node sum at its own point.
  std::vector<float> grid, moved;
  for (int i = 0; i <= 3000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  moved.assign(grid.begin() + 1, grid.end());
  const float S = 0.0264f, D = 0.0264f, eta = 0.35f, H = 0.08f, t0 = 12.0f;
  finger_reflection r;
  finger_prepare(r, S, D, t0, true);
  ASSERT_GE(r.nnodes, 16);
  const std::vector<float> none;
  const struct {
    int skip;           // every skip-th point of the pass left out (0: none)
    int off;            // the point of the pass 0.004 off the pattern's (-1: none)
    const std::vector<float>* after;  // the pattern's points when the values are asked for
  } cases[] = {{0, -1, &grid}, {0, -1, &moved}, {0, -1, &none}, {7, -1, &grid}, {7, -1, &moved},
               {0, 0, &grid},  {0, 0, &moved},  {0, 48, &grid}, {0, 48, &moved}};
  const std::size_t first = 600, last = 760;
  for (const auto& c : cases) {
    init_prof_val();
    set_pattern_points(grid.data(), static_cast<int>(grid.size()));
    std::vector<float> pts;
    for (std::size_t i = first; i <= last; ++i)
      if (c.skip == 0 || (i - first) % static_cast<std::size_t>(c.skip) != 3)
        pts.push_back(grid[i] + (static_cast<int>(i - first) == c.off ? 0.004f : 0.0f));
    // A pass keeps its lists where the lists of the pass before served a
    // value, and every eighth pass: passes each followed by one value, until
    // the lists are kept, then the pass whose lists are asked.
    for (int round = 0; round < 10; ++round) {
      for (const float tth : pts) prof(eta, H, S, D, tth, t0);
      ASSERT_TRUE(same_bits(prof_value(eta, H, S, D, pts[2], t0, true), plain_node_sum(r, eta, H, pts[2]).P));
    }
    for (const float tth : pts) prof(eta, H, S, D, tth, t0);
    set_pattern_points(c.after->empty() ? nullptr : c.after->data(), static_cast<int>(c.after->size()));
    for (int twice = 0; twice < 2; ++twice)
      for (std::size_t i = first - 2; i <= last + 2; ++i) {
        const float want = plain_node_sum(r, eta, H, grid[i]).P;
        const float got = prof_value(eta, H, S, D, grid[i], t0, true);
        ASSERT_TRUE(same_bits(got, want)) << "left out every " << c.skip << " off at " << c.off
                                          << " pattern of " << c.after->size() << " points, at " << grid[i]
                                          << ": " << got << " against " << want;
      }
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, ARunOfPointsAfterSinglePointsOfItKeepsEachPointsValue) {
  load();
  // A pass of the sums asks for the first points of a run one by one, then
  // for the whole run from its first point together: the run's values go into
  // the pass's list after those already there, each its own point's (none
  // asked for singly, the first, the first three, seven of eight). The values
  // alone asked for afterwards, once the run's block has moved on, come from
  // that list and must be the node-by-node sum at their points.
  std::vector<float> grid;
  for (int i = 0; i <= 3000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  const float S = 0.0264f, D = 0.0264f, eta = 0.35f, H = 0.08f, t0 = 12.0f;
  finger_reflection r;
  finger_prepare(r, S, D, t0, true);
  ASSERT_GE(r.nnodes, 16);
  const std::size_t first = 690;
  for (const int singly : {0, 1, 3, 7}) {
    init_prof_val();
    set_pattern_points(grid.data(), static_cast<int>(grid.size()));
    // A pass keeps its lists where those of the pass before served a value,
    // and every eighth pass: rounds until they are kept, each checked.
    for (int round = 0; round < 10; ++round) {
      for (int q = 0; q < singly; ++q) prof(eta, H, S, D, grid[first + static_cast<std::size_t>(q)], t0);
      float points[8], values[8][6];
      const int n = prof_val_asym_run(eta, H, S, D, grid[first], t0, points, values);
      for (int q = 0; q < n; ++q)
        ASSERT_TRUE(same_bits(values[q][0], plain_node_sum(r, eta, H, points[q]).P)) << "at " << points[q];
      // Points further on: the reflection's block leaves the run.
      for (std::size_t i = first + 20; i <= first + 40; ++i) prof(eta, H, S, D, grid[i], t0);
      for (std::size_t i = first; i < first + 8; ++i) {
        const float want = plain_node_sum(r, eta, H, grid[i]).P;
        const float got = prof_value(eta, H, S, D, grid[i], t0, true);
        ASSERT_TRUE(same_bits(got, want)) << singly << " asked for singly, round " << round << ", at " << grid[i]
                                          << ": " << got << " against " << want;
      }
    }
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, ARunWithoutTheLengthDerivativesServesNoCallThatReadsThem) {
  load();
  // The cycle's sums ask for a run of points with or without the derivatives
  // by S/L and D/L (the latter where those are not refined). A run formed
  // without them must give the other values of the node-by-node sum, and
  // must not answer a later call that reads them at the same points with the
  // same shape (the one-point call, or a run with them); a run formed with
  // them answers either.
  std::vector<float> grid;
  for (int i = 0; i <= 3000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  set_pattern_points(grid.data(), static_cast<int>(grid.size()));
  const struct {
    float S, D, tth0, eta, H;
  } refl[] = {{0.0264f, 0.0264f, 12.0f, 0.35f, 0.08f}, {0.001f, 0.002f, 20.0f, 0.9f, 0.05f},
              {0.03f, 0.02f, 10.0f, 0.0f, 0.25f}};
  const auto same = [](const pv_result& a, const pv_result& b) {
    return same_bits(a.P, b.P) && same_bits(a.dt, b.dt) && same_bits(a.dh, b.dh) && same_bits(a.de, b.de) &&
           same_bits(a.ds, b.ds) && same_bits(a.dd, b.dd);
  };
  const auto run = [](const auto& c, float tth, bool lengths, std::vector<pv_result>& out) {
    float points[8], values[8][6];
    const int n = prof_val_asym_run(c.eta, c.H, c.S, c.D, tth, c.tth0, points, values, lengths);
    out.clear();
    for (int q = 0; q < n; ++q)
      out.push_back({values[q][0], values[q][1], values[q][2], values[q][3], values[q][4], values[q][5]});
    return n;
  };
  for (const auto& c : refl) {
    finger_reflection r;
    finger_prepare(r, c.S, c.D, c.tth0, true);
    ASSERT_TRUE(r.asym);
    for (const bool first_with : {false, true}) {
      for (const float off : {-0.4f, -0.05f, 0.0f, 0.3f}) {
        init_prof_val();  // a fresh store: the first call forms the run
        const std::size_t i = static_cast<std::size_t>((c.tth0 + off - 5.0f) / 0.01f + 0.5f);
        std::vector<pv_result> a, b;
        const int n = run(c, grid[i], first_with, a);
        ASSERT_GT(n, 0);
        for (int q = 0; q < n; ++q) {
          pv_result want = plain_node_sum(r, c.eta, c.H, grid[i + static_cast<std::size_t>(q)]);
          if (!first_with) want.ds = want.dd = 0.0f;
          EXPECT_TRUE(same(a[static_cast<std::size_t>(q)], want)) << c.tth0 << " at " << grid[i] << " lane " << q;
        }
        // The same points asked for by calls that read the derivatives.
        for (int q = 0; q < n; ++q) {
          const float tth = grid[i + static_cast<std::size_t>(q)];
          EXPECT_TRUE(same(prof(c.eta, c.H, c.S, c.D, tth, c.tth0), plain_node_sum(r, c.eta, c.H, tth)))
              << c.tth0 << " at " << tth;
        }
        init_prof_val();
        run(c, grid[i], first_with, a);
        ASSERT_EQ(run(c, grid[i], true, b), n);
        for (int q = 0; q < n; ++q)
          EXPECT_TRUE(same(b[static_cast<std::size_t>(q)],
                           plain_node_sum(r, c.eta, c.H, grid[i + static_cast<std::size_t>(q)])))
              << c.tth0 << " at " << grid[i] << " lane " << q;
      }
    }
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

TEST(FingerProfile, AReflectionFirstAskedForWithoutTheLengthDerivativesGivesThemLater) {
  load();
  // A reflection the first call asks for without the derivatives by S/L and
  // D/L (the value alone, a window's values, a run without them) keeps only
  // what those calls read; a later call that reads the derivatives (the
  // one-point call, a run with them) must give the node-by-node sums all
  // the same, with the sums eight and four nodes at a time, on the pattern's
  // points and off them. The first calls go over every reflection before the
  // later ones: the later ones find the first reflection again by its key,
  // the others as the successor of the one before.
  std::vector<float> grid;
  for (int i = 0; i <= 17000; ++i) grid.push_back(5.0f + 0.01f * static_cast<float>(i));
  const struct {
    float S, D, tth0, eta, H;
  } refl[] = {{0.0264f, 0.0264f, 12.0f, 0.35f, 0.08f}, {0.001f, 0.002f, 20.0f, 0.9f, 0.05f},
              {0.03f, 0.02f, 10.0f, 0.0f, 0.25f},      {0.0f, 0.04f, 20.0f, 0.5f, 0.1f},
              {0.02f, 0.03f, 150.0f, 0.6f, 0.12f}};
  enum class first_call { value, values, run_without, none };
  enum class later_call { one_point, run_with };
  const auto same = [](const pv_result& a, const pv_result& b) {
    return same_bits(a.P, b.P) && same_bits(a.dt, b.dt) && same_bits(a.dh, b.dh) && same_bits(a.de, b.de) &&
           same_bits(a.ds, b.ds) && same_bits(a.dd, b.dd);
  };
  // The reflection's eight pattern points from just below its peak.
  const auto points_of = [&](const auto& c, float* pts) {
    const std::size_t i = static_cast<std::size_t>((c.tth0 - 0.05f - 5.0f) / 0.01f + 0.5f);
    for (int q = 0; q < 8; ++q) pts[q] = grid[i + static_cast<std::size_t>(q)];
  };
  for (const bool wide : {true, false}) {
    const bool wide_before = wide_node_sums(wide);
    for (const bool on_grid : {true, false}) {
      set_pattern_points(on_grid ? grid.data() : nullptr, on_grid ? static_cast<int>(grid.size()) : 0);
      for (const first_call f : {first_call::value, first_call::values, first_call::run_without, first_call::none}) {
        for (const later_call l : {later_call::one_point, later_call::run_with}) {
          init_prof_val();  // a fresh store: the first calls prepare the reflections
          float pts[8], P[8], points[8], values[8][6];
          for (const auto& c : refl) {
            points_of(c, pts);
            if (f == first_call::value) prof_value(c.eta, c.H, c.S, c.D, pts[0], c.tth0, true);
            if (f == first_call::values) prof_values(c.eta, c.H, c.S, c.D, c.tth0, pts, P, 8, true);
            if (f == first_call::run_without)
              prof_val_asym_run(c.eta, c.H, c.S, c.D, pts[0], c.tth0, points, values, false);
          }
          for (const auto& c : refl) {
            finger_reflection r;
            finger_prepare(r, c.S, c.D, c.tth0, true);
            ASSERT_TRUE(r.asym);
            points_of(c, pts);
            // (the later call with another width: nothing the first formed answers it)
            const float H = c.H * 1.5f;
            std::vector<pv_result> got;
            if (l == later_call::run_with) {
              const int n = prof_val_asym_run(c.eta, H, c.S, c.D, pts[0], c.tth0, points, values, true);
              // (runs are formed on the pattern's points with the sums eight nodes at a time)
              ASSERT_EQ(n, on_grid && wide ? 8 : 0);
              for (int q = 0; q < n; ++q) {
                ASSERT_TRUE(same_bits(points[q], pts[q]));
                got.push_back({values[q][0], values[q][1], values[q][2], values[q][3], values[q][4], values[q][5]});
              }
            } else {
              for (const float t : pts) got.push_back(prof(c.eta, H, c.S, c.D, t, c.tth0));
            }
            for (std::size_t q = 0; q < got.size(); ++q) {
              const pv_result want = plain_node_sum(r, c.eta, H, pts[q]);
              EXPECT_TRUE(same(got[q], want))
                  << "wide " << wide << " grid " << on_grid << " first " << static_cast<int>(f) << " later "
                  << static_cast<int>(l) << " 2theta0 " << c.tth0 << " at " << pts[q] << ": ds " << got[q].ds
                  << " against " << want.ds;
            }
          }
        }
      }
    }
    wide_node_sums(wide_before);
  }
  init_prof_val();
  set_pattern_points(nullptr, 0);
}

namespace {

// The Gaussian's exponentials of the point sums, taken eight at a time, are
// the library's exponential to the bit over the whole range the sums give
// them (every 61st float from -103 to 0, every float of the binade -2 .. -1
// and of runs around -1, -10, -100 and -103) and past it (above 0, below
// -103, infinite, not a number), whatever the count and its remainder of
// eight.
TEST(FingerExponentials, EightAtATimeAreTheLibrarysExponentialToTheBit) {
  std::size_t differ = 0, tried = 0;  // tried: the check ran
  std::vector<float> x, y;
  auto check = [&]() {
    y.resize(x.size());
    detail::exponentials(x.data(), y.data(), static_cast<int>(x.size()));
    for (std::size_t q = 0; q < x.size(); ++q) {
      const float want = std::exp(x[q]);
      differ += std::bit_cast<std::uint32_t>(y[q]) != std::bit_cast<std::uint32_t>(want) &&
                !(std::isnan(want) && std::isnan(y[q]));
    }
    tried += x.size();
    x.clear();
  };
  for (std::uint32_t b = 0x80000000u; b <= 0xc2ce0000u; b += 61u) {
    x.push_back(std::bit_cast<float>(b));
    if (x.size() == (1u << 20)) check();
  }
  check();
  for (std::uint32_t b = 0xbf800000u; b < 0xc0000000u; ++b) x.push_back(std::bit_cast<float>(b));
  check();
  for (float c : {-1.0f, -10.0f, -100.0f, -103.0f}) {
    float v = c;
    for (int t = 0; t < 100000; ++t) v = std::nextafter(v, 0.0f);
    for (int t = 0; t < 200000; ++t, v = std::nextafter(v, -200.0f)) x.push_back(v);
  }
  for (float v : {0.0f, 1.0e-30f, 0.5f, 1.0f, 30.0f, 88.0f, 88.7f, 89.0f, -103.5f, -104.0f, -150.0f,
                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
    x.push_back(v);
  const std::vector<float> some(x.begin(), x.begin() + 600);
  check();
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(tried, 0u);
#if defined(__GLIBC__) && defined(__x86_64__)
  // With the GNU library on a processor with the operations the eight at a
  // time are in use (a fault in them turns them off: the values above are
  // then the library's own).
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    float a = -1.5f, b = 0.0f;
    EXPECT_TRUE(detail::exponentials(&a, &b, 1));
  }
#endif
  // Counts that leave a part of eight.
  for (int n : {1, 7, 9, 517}) {
    std::vector<float> b(static_cast<std::size_t>(n));
    detail::exponentials(some.data(), b.data(), n);
    for (int q = 0; q < n; ++q)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(b[static_cast<std::size_t>(q)]),
                std::bit_cast<std::uint32_t>(std::exp(some[static_cast<std::size_t>(q)])))
          << n << " " << q;
  }
}


// The rows of eight the point sums hand to exponential_rows: each lane whose
// skip bit is clear must come back as the library's exponential to the bit,
// whether its row lies wholly within -103 .. 88 (eight at a time) or holds a
// lane past it (not a number, infinite, beyond either end: the library's
// call for the row), and a skipped lane must hold its argument or its
// exponential. Rows of each kind at the start, the end and across the runs
// of 64 rows the eight at a time are taken in, counts of one row and of
// rows that leave part of a run.
TEST(FingerExponentials, RowsWithSkippedLanesAndArgumentsPastTheRangeAreTheLibrarysExponential) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float x[8];
    std::uint8_t skip;
  } kinds[] = {
      {"within", {-0.5f, -1.0e-20f, -3.25f, -17.0f, -60.5f, -102.9f, 0.0f, 1.5f}, 0},
      {"within, some skipped", {-0.5f, 0.0f, -3.25f, 0.0f, -60.5f, 0.0f, -9.0f, 0.0f}, 0xaa},
      {"a lane below", {-0.5f, -150.0f, -3.25f, -17.0f, -60.5f, -102.9f, 0.0f, -1.0f}, 0},
      {"a lane above", {-0.5f, -2.0f, 89.0f, -17.0f, -60.5f, -1.0f, 0.0f, -1.0f}, 0},
      {"not a number", {nan, -2.0f, -3.0f, -17.0f, -60.5f, -1.0f, 0.0f, -1.0f}, 0},
      {"infinite", {-2.0f, -inf, -3.0f, inf, -60.5f, -1.0f, 0.0f, -1.0f}, 0},
      {"past the range but skipped", {-0.5f, -150.0f, -3.25f, nan, -60.5f, -2.0f, -7.0f, -1.0f}, 0x0a},
      {"all skipped", {-150.0f, nan, inf, 0.0f, 1.0f, -1.0f, -2.0f, -3.0f}, 0xff},
      {"at the range's ends", {-103.0f, 88.0f, -103.0f, 88.0f, -0.0f, 0.0f, -1.0e-38f, -1.0e-45f}, 0},
  };
  const int n_kinds = static_cast<int>(std::size(kinds));
  for (const int rows : {1, 2, 63, 64, 65, 130}) {
    for (int shift = 0; shift < n_kinds; ++shift) {
      // Row e of kind (e + shift) % n_kinds: every kind at the first and the
      // last row and at the rows either side of each run's end.
      std::vector<std::array<float, 8>> buf(static_cast<std::size_t>(rows) + 1);
      auto* ex = reinterpret_cast<float(*)[8]>(
          (reinterpret_cast<std::uintptr_t>(buf.data()) + 31) & ~std::uintptr_t{31});
      std::vector<std::uint8_t> skip(static_cast<std::size_t>(rows));
      for (int e = 0; e < rows; ++e) {
        const auto& k = kinds[(e + shift) % n_kinds];
        std::memcpy(ex[e], k.x, sizeof k.x);
        skip[static_cast<std::size_t>(e)] = k.skip;
      }
      detail::exponential_rows(ex, skip.data(), rows);
      for (int e = 0; e < rows; ++e) {
        const auto& k = kinds[(e + shift) % n_kinds];
        for (int l = 0; l < 8; ++l) {
          const float want = std::exp(k.x[l]);
          const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
          const bool is_exp = bits(ex[e][l]) == bits(want) || (std::isnan(want) && std::isnan(ex[e][l]));
          if ((k.skip >> l) & 1u) {
            const bool is_arg = bits(ex[e][l]) == bits(k.x[l]) || (std::isnan(k.x[l]) && std::isnan(ex[e][l]));
            EXPECT_TRUE(is_arg || is_exp) << k.what << ", " << rows << " rows, row " << e << " lane " << l;
          } else {
            EXPECT_TRUE(is_exp) << k.what << ", " << rows << " rows, row " << e << " lane " << l << ": "
                                << ex[e][l] << " against " << want;
          }
        }
      }
    }
  }
}

}  // namespace
