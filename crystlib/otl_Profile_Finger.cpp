// prof_finger: pseudo-Voigt with axial-divergence asymmetry, evaluated as a
// Gauss-Legendre sum over the weight function of the axial divergence.
#include "crystlib/otl_Profile_Finger.h"

#include <cmath>
#include <cstdlib>

namespace crystlib::prof_finger {

using namespace detail;

namespace {

constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi
constexpr float kZeroAsym = 1.0E-7f;       // S/L or D/L not above it counts as zero
constexpr float kCosFloor = 1.0E-15f;
constexpr float kSumFloor = 1.0E-8f;
constexpr float kNodeScale = 1000.0f;

// P_n(z) and its derivative by the three-term recurrence.
void legendre(int n, double z, double& p, double& dp) {
  double p1 = 1.0, p2 = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double p3 = p2;
    p2 = p1;
    p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
  }
  p = p1;
  dp = n * (z * p1 - p2) / (z * z - 1.0);
}

// Positive abscissae and weights of the n-point Gauss-Legendre rule on
// [-1, 1], increasing, by Newton's method in double precision (some ten
// digits more than the single-precision tables keep), rounded to single
// precision.
void legendre_half_rule(int n, float* x, float* w) {
  const double pi = 3.14159265358979323846;
  const int half = n / 2;
  for (int i = 1; i <= half; ++i) {
    double z = std::cos(pi * (static_cast<double>(i) - 0.25) / (static_cast<double>(n) + 0.5));
    double p, dp;
    // Newton converges quadratically from this start; once a step no longer
    // shrinks, the root is found to the rounding of the recurrence.
    double last = 1.0;
    for (int it = 0; it < 100; ++it) {
      legendre(n, z, p, dp);
      const double dz = p / dp;
      z -= dz;
      if (std::fabs(dz) <= 1.0E-15 || std::fabs(dz) >= last) break;
      last = std::fabs(dz);
    }
    legendre(n, z, p, dp);  // the derivative at the converged root, for the weight
    const int k = half - i;  // roots come largest first
    x[k] = static_cast<float>(z);
    w[k] = static_cast<float>(2.0 / ((1.0 - z * z) * dp * dp));
  }
}

// The last few reflections prof_val was called for: the summation visits the
// overlapping reflections of a point in turn, point after point.
constexpr int kCacheSlots = 16;
struct finger_cache {
  std::array<finger_reflection, kCacheSlots> slot{};
  std::array<bool, kCacheSlots> used{};
  int next = 0;
};
finger_cache& cache() {
  static finger_cache c;
  return c;
}

}  // namespace

namespace {
std::array<bool, 15> rule_built{};
}  // namespace

void ensure_rule(int g) {
  // Before init_prof_val the tables are not there (the profile has no
  // asymmetric part then).
  if (!quad_tables_ready || g < 1 || g > 14 || rule_built[static_cast<std::size_t>(g)]) return;
  legendre_half_rule(rule_sizes(g), &quad_nodes(rule_start(g) + 1), &quad_weights(rule_start(g) + 1));
  rule_built[static_cast<std::size_t>(g)] = true;
}

void init_prof_val() {
  quad_nodes(0) = 0.0f;
  quad_weights(0) = 0.0f;
  quad_tables_ready = true;
  cache().used.fill(false);
}

void finger_prepare(finger_reflection& r, float asym1, float asym2, float twoth0, bool use_asym) {
  r.asym1 = asym1;
  r.asym2 = asym2;
  r.twoth0 = twoth0;
  r.tables = quad_tables_ready;
  const float A = asym1 + asym2;
  r.asym = !(A < kAsymSwitch || !use_asym);
  r.nnodes = 0;
  r.sum_w = 1.0f;
  r.sum_ws = 0.0f;
  r.sum_wd = 0.0f;
  if (!r.asym) return;

  // The weight function is singular at 2theta0, where cos(delta)^2 - cos(2theta0)^2
  // is a small difference of two nearly equal numbers: the reflection's part
  // is carried in double precision (it is formed once per reflection).
  const double S = asym1, D = asym2, t0 = twoth0;
  const double c = std::cos(t0 * kDegToRad);
  const double a = S + D, b = S - D;

  // Inflection and lowest angles of the weight function.
  const double u = std::sqrt(1.0 + b * b) * c;
  double einfl = std::fabs(u) > 1.0 ? std::acos(c) * kRadToDeg : std::acos(u) * kRadToDeg;
  if (asym1 <= kZeroAsym || asym2 <= kZeroAsym) einfl = t0;
  const double T2 = 1.0 + a * a;
  const double v = std::sqrt(T2) * c;
  double emin, T1;
  if (std::fabs(v) <= 1.0) {
    emin = std::acos(v) * kRadToDeg;
    T1 = T2 * (1.0 - T2 * c * c);
  } else {
    T1 = 0.0;
    emin = v > 0.0 ? 0.0 : 180.0;
  }
  const double demin = (T1 > 0.0 && std::fabs(v) <= 1.0) ? -a * c / std::sqrt(T1) : 0.0;

  // The rule grows with the angular extent of the asymmetry.
  const int k = static_cast<int>(kNodeScale * (t0 - emin));
  int g = 1;
  while (g < 14 && k > rule_sizes(g)) ++g;
  const int n = rule_sizes(g);
  const int j0 = rule_start(g);
  // The rule and the last node of the one before it (its first entry).
  ensure_rule(g - 1);
  ensure_rule(g);
  // N/2 + 1 entries: the first is the last node of the previous rule (the
  // zero entry for the first rule).
  r.nnodes = n / 2 + 1;

  const double ac = std::fabs(c);
  const double span = t0 - emin;
  const double einfl_span = std::fabs(einfl - emin);
  const bool s_larger = asym1 > asym2;
  const double m = s_larger ? D : S;
  double sw = 0.0, sws = 0.0, swd = 0.0;
  for (int e = 0; e < r.nnodes; ++e) {
    const double x = quad_nodes(j0 + e);
    const double w = quad_weights(j0 + e);
    const double delta = emin + span * x;
    const double ddda = (1.0 - x) * demin;
    const double drad = delta * kDegToRad;
    double cd = std::cos(drad);
    if (std::fabs(cd) < kCosFloor) cd = kCosFloor;
    const double sd = std::sin(drad);
    const double td = std::tan(drad);
    const double rc = 1.0 / cd;
    double F = 0.0, dFdA = 0.0;
    if (cd * cd > c * c) {
      const double q = std::sqrt(cd * cd - c * c);
      F = ac / q;
      dFdA = ac * cd * sd * ddda / (q * q * q);
    }
    double W, dWdS, dWdD;
    if (std::fabs(delta - emin) > einfl_span) {
      W = 2.0 * m * F * rc;
      const double Z = 2.0 * m * rc * (dFdA + F * td * ddda);
      dWdS = s_larger ? Z : Z + 2.0 * F * rc;
      dWdD = s_larger ? Z + 2.0 * F * rc : Z;
    } else {
      W = (a * F - 1.0) * rc;
      dWdS = rc * (F - td * ddda + a * dFdA + a * F * td * ddda);
      dWdD = dWdS;
    }
    r.delta[e] = static_cast<float>(delta);
    r.wW[e] = static_cast<float>(w * W);
    r.wWa[e] = static_cast<float>(w * W * ddda * kRadToDeg);
    r.wdS[e] = static_cast<float>(w * dWdS);
    r.wdD[e] = static_cast<float>(w * dWdD);
    sw += w * W;
    sws += w * dWdS;
    swd += w * dWdD;
  }
  r.sum_w = std::fabs(sw) <= kSumFloor ? 1.0f : static_cast<float>(sw);
  r.sum_ws = static_cast<float>(sws);
  r.sum_wd = static_cast<float>(swd);
}

void prof_val_prepared(const finger_reflection& r, float eta, float gamma, float twoth, float& dprdt, float& dprdg,
                       float& dprde, float& dprds, float& dprdd, float& profval) {
  const float twoth0 = r.twoth0;
  if (!r.asym) {
    psvoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  // The pseudo-Voigt of every node, written out with the reciprocals of the
  // width formed once (the node loop is the cost of the profile).
  const float invh = 1.0f / gamma, invh2 = invh * invh, h2 = gamma * gamma;
  float swr = 0.0f, swrs = 0.0f, swrd = 0.0f, swt = 0.0f, swg = 0.0f, swe = 0.0f, swa = 0.0f;
  for (int e = 0; e < r.nnodes; ++e) {
    const float d = (twoth - r.delta[e] + twoth0) - twoth0;
    float G = 0.0f, dGdH = 0.0f, dGdx0 = 0.0f;
    if (!(std::fabs(d) * invh > kGaussCut)) {
      const float t = kSqrt4Ln2 * d * invh;
      G = kGaussNorm * std::exp(-t * t) * invh;
      dGdH = (2.0f * t * t - 1.0f) * G * invh;
      dGdx0 = k8Ln2 * d * G * invh2;
    }
    const float sq = 4.0f * d * d;
    const float invd = 1.0f / (h2 + sq);
    const float L = kTwoOverPi * gamma * invd;
    const float dLdx0 = k16OverPi * gamma * d * invd * invd;
    const float dLdH = kTwoOverPi * (sq - h2) * invd * invd;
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
  profval = swr / sw;
  dprdt = swt / sw;
  dprdg = swg / sw;
  dprde = swe / sw;
  // Quotient rule on P = sum(wWR)/sum(wW); swa is already per unit of S/L
  // (its angle derivative carries the degree factor of the shape's abscissa).
  dprds = (swrs + swa) / sw - swr * r.sum_ws / (sw * sw);
  dprdd = (swrd + swa) / sw - swr * r.sum_wd / (sw * sw);
}

void prof_val_asym(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
                   float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval) {
  finger_cache& fc = cache();
  for (int i = 0; i < kCacheSlots; ++i) {
    const finger_reflection& r = fc.slot[i];
    if (fc.used[i] && r.asym1 == asym1 && r.asym2 == asym2 && r.twoth0 == twoth0 && r.tables == quad_tables_ready) {
      prof_val_prepared(r, eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
      return;
    }
  }
  const int i = fc.next;
  fc.next = (fc.next + 1) % kCacheSlots;
  finger_prepare(fc.slot[i], asym1, asym2, twoth0, true);
  fc.used[i] = true;
  prof_val_prepared(fc.slot[i], eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

}  // namespace crystlib::prof_finger
