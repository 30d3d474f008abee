// Strain and size broadening, hkl-dependent shifts and the harmonic basis of
// the broadening models (see engine/fmicro.h).
#include "engine/fmicro.h"

#include <cmath>
#include <string>

#include "crystlib/fnum.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

namespace engine::micro_structure_mod {

namespace tp = engine::tessival_params;
using crystlib::nint;

namespace {

// Declared ahead because harmonic_direction calls it, while its body stands after the harmonic
// basis in a second unnamed namespace.
vec3f direction_cosines(int iph, const vec3f& h, float s2);

constexpr float deg = 0.017453292f;  // pi/180

// The models share one row of items per phase and pattern: 6 to 11 hold the metric, 18 onwards the
// strain, 38 the one-parameter shifts, 51 onwards the size and 64 onwards the other shifts. An
// item means something different under each model number.
float P(int iph, int item, int ipat) { return tp::PAR(iph, item, ipat); }

// A null Der means that the caller wants no derivatives. Clearing comes before the model is
// chosen, so an early return or a model with few parameters leaves zeros and not values of the
// previous reflection.
void clear(float* Der, int n) {
  if (Der)
    for (int i = 0; i < n; ++i) Der[i] = 0.0f;
}

// v . G* . t in the packed metric, for the axial models.
float axial_product(const mat3f& G, float h, float k, float l, float t1, float t2, float t3) {
  const float v[3] = {h, k, l}, t[3] = {t1, t2, t3};
  float p = 0.0f;
  // Only j >= i is visited because the packed metric keeps each cross coefficient once, already
  // doubled. The factor 0.5 shares it between the two orders: for v = t = (1, 1, 0) the sum is G11
  // + G22 + G12, the same as packed_s2.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) p += 0.5f * (v[i] * t[j] + t[i] * v[j]) * G(i + 1, j + 1);
  return p;
}

// Squared length t.G*.t of the phase's axis t in the current metric: the
// cell refines, so the length stored when the control file was read would
// leave the cosines off (and above 1 along the axis).
float axis_norm(const tp::rarray<2>& axis, int iph, const mat3f& G) {
  return axial_product(G, axis(iph, 1), axis(iph, 2), axis(iph, 3), axis(iph, 1), axis(iph, 2), axis(iph, 3));
}

// Cosine of the angle between the scattering vector and an axis (components
// 1..3) of phase iph; an axis of zero length stops the run.

float axis_cosine(const tp::rarray<2>& axis, const char* what, int iph, const mat3f& G, float h, float k, float l,
                  float s2) {
  const float N = axis_norm(axis, iph, G);
  // Written as a negated test so that a NaN length stops the run as well as a zero or negative
  // one.
  if (!(N > 0.0f))
    tessival_inout::stop_cond(" The " + std::string(what) + " axis of phase " + std::to_string(iph) +
                                  " has zero length: give its three components",
                              1);
  // The zero vector has no direction; returning 0 here also avoids dividing by zero below.
  if (!(s2 > 0.0f)) return 0.0f;
  const float p = axial_product(G, h, k, l, axis(iph, 1), axis(iph, 2), axis(iph, 3));
  // s2 and N are both squared lengths, so one root covers both. The absolute value gives h and -h
  // the same cosine. Rounding can still leave the result a little above 1, which is why callers
  // take fabs(1 - c * c) before a root.
  return std::fabs(p) / std::sqrt(s2 * N);
}

// Laue class number 1..14 of the phase; an unlisted trigonal or hexagonal
// symbol is taken in the hexagonal family.
int laue_number(int iph) {
  const std::string& s = tp::Spgr(iph).Laue;
  const int n = crystlib::crystallographic_symmetry::get_laue_num(s);
  // A result of 0 from the library is taken as "not listed" and leads to the prefix test, where
  // any symbol starting with -3 or 6 becomes 9. Everything else stays 0, which strain_cell handles
  // with its general branch.
  if (n != 0) return n;
  if (s.rfind("-3", 0) == 0 || s.rfind("6", 0) == 0) return 9;
  return 0;
}

// The quartic forms of the quartic strain model and of the shift models, for
// a Laue model number (1 .. 14, -2); returns the count.
int quartic_terms(int m, float h, float k, float l, float* q) {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  // Q is the basal form of the hexagonal family, unchanged by its threefold axis: (1, 0, 0), (0,
  // 1, 0) and (1, -1, 0) all give 1.
  const float Q = h2 + h * k + k2;
  // The order of the q entries fixes which parameter each one multiplies, since callers pair q[i]
  // with consecutive items. Reordering a case would silently reassign refined values. The caller's
  // array must hold 15 entries, the size of case 1.
  switch (m) {
    case 1:
      q[0] = h2 * h2; q[1] = k2 * k2; q[2] = l2 * l2; q[3] = h2 * k2; q[4] = h2 * l2; q[5] = k2 * l2;
      q[6] = h2 * k * l; q[7] = h * k2 * l; q[8] = h * k * l2; q[9] = h2 * h * k; q[10] = h2 * h * l;
      q[11] = h * k2 * k; q[12] = h * l2 * l; q[13] = k * l2 * l; q[14] = k2 * k * l;
      return 15;
    case 2:
    case -2:
    case 3:
      q[0] = h2 * h2; q[1] = k2 * k2; q[2] = l2 * l2; q[3] = h2 * k2; q[4] = h2 * l2; q[5] = k2 * l2;
      // The three monoclinic and orthorhombic models share the first six terms; orthorhombic stops
      // there, because the mixed terms are odd in two of the indices.
      if (m == 3) return 6;
      if (m == 2) {
        q[6] = h * k2 * l; q[7] = h2 * h * l; q[8] = h * l2 * l;
      } else {
        // With c as the unique axis the mixed terms pair h with k, where model 2 pairs h with l.
        q[6] = h * k * l2; q[7] = h2 * h * k; q[8] = h * k2 * k;
      }
      return 9;
    case 4:
    case 5:
      q[0] = h2 * h2 + k2 * k2; q[1] = l2 * l2; q[2] = h2 * k2; q[3] = h2 * l2 + k2 * l2;
      return 4;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12:
      q[0] = Q * Q; q[1] = l2 * l2; q[2] = l2 * Q;
      // Only models 6 and 7 go on to the fourth term, which is odd in l and so tells hkl from
      // hk-l.
      if (m > 7) return 3;
      q[3] = (2.0f / 3.0f) * h2 * h * l + h2 * k * l - h * k2 * l - (2.0f / 3.0f) * k2 * k * l;
      return 4;
    case 13:
    case 14:
      // For (1, 1, 0) these are 2 and 1; for (1, 0, 0) they are 1 and 0, so the first parameter
      // alone sets the h00 value.
      q[0] = h2 * h2 + k2 * k2 + l2 * l2; q[1] = h2 * k2 + h2 * l2 + k2 * l2;
      return 2;
    default:
      return 0;
  }
}

// The quadratic forms of the shift models.
int quadratic_terms(int m, float h, float k, float l, float* q) {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  switch (m) {
    case 1:
      // The cross products are plain, without the factor 2 that sizef puts into its own quadratic
      // form.
      q[0] = h2; q[1] = k2; q[2] = l2; q[3] = k * l; q[4] = h * l; q[5] = h * k;
      return 6;
    case 2: case -2: case 3:
      q[0] = h2; q[1] = k2; q[2] = l2;
      if (m == 3) return 3;
      q[3] = m == 2 ? h * l : h * k;
      return 4;
    case 4: case 5:
      q[0] = h2 + k2; q[1] = l2;
      return 2;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12:
      q[0] = h2 + h * k + k2; q[1] = l2;
      return 2;
    case 13: case 14:
      q[0] = h2 + k2 + l2;
      return 1;
    default:
      return 0;
  }
}

// Guards the quartic strain model. With ISTR = 1 and a number outside this set, strain falls
// through to the cell-fluctuation model.
bool laue_model(int m) { return m == -2 || (m >= 1 && m <= 14); }

// Strain table A (Str = 0).
void strain_closed_form(int m, int iph, int ipat, float K, float h, float k, float l, float s2, const mat3f& G,
                        float& Strain, float* Der) {
  // Lengths and angles come from SAVEC for this phase and pattern, in direct space; the angle is
  // in degrees and is converted where it is used.
  const float a = tp::SAVEC(iph, 1, ipat), b = tp::SAVEC(iph, 2, ipat), c = tp::SAVEC(iph, 3, ipat);
  const float gam = tp::SAVEC(iph, 6, ipat);
  const float S1 = P(iph, 18, ipat), S2 = P(iph, 19, ipat), S3 = P(iph, 20, ipat), S4 = P(iph, 21, ipat),
              S5 = P(iph, 22, ipat), S6 = P(iph, 23, ipat), S7 = P(iph, 24, ipat), S8 = P(iph, 25, ipat);
  if (m == 9) {
    const float M = h * h + k * k + l * l;
    // The zero vector would divide by zero, so its three angular terms are set to 0 and just the
    // constant term remains.
    const float iM2 = M > 0.0f ? 1.0f / (M * M) : 0.0f;
    const float d[4] = {1.0f, l * l * l * l * iM2, (k * k * l * l + h * h * k * k) * iM2, h * h * k * k * iM2};
    Strain = S1 * d[0] + S2 * d[1] + S3 * d[2] + S4 * d[3];
    if (Der)
      for (int i = 0; i < 4; ++i) Der[i] = d[i];
    return;
  }
  // Strain and Der were already zeroed by strain, so returning here means no broadening.
  if (!(s2 > 0.0f)) return;
  // Dividing fourth-degree forms by s2 squared makes the result independent of the order of
  // reflection: doubling h, k and l multiplies both the form and s2 squared by 16.
  const float W = K / (s2 * s2);
  // Starts at zero because all eight entries are copied out at the end, whatever number the model
  // sets.
  float d[8] = {};
  switch (m) {
    // These four models differ only in the geometric factor f; each gives K * (f * S1)^2 with one
    // parameter. In model 2 with orthogonal axes, h00 has s2 = h^2 / a^2 and therefore f = 2.
    case 1: case 2: case 3: case 7: {
      float f;
      if (m == 1) f = 2.0f * std::fabs(h * h - k * k) / (a * a * s2);
      else if (m == 2) f = 2.0f * h * h / (a * a * s2);
      else if (m == 3) {
        // For a = b and gamma = 90, the reflection 110 has e^2 = 8 / a^2 and s2 = 2 / a^2, so f =
        // 2, while 1-10 gives 0.
        const float e = std::fabs(h + k) / (a * std::cos(0.5f * gam * deg));
        f = e * e / (2.0f * s2);
      } else {
        const float p = axial_product(G, h, k, l, tp::PST(iph, 1), tp::PST(iph, 2), tp::PST(iph, 3));
        const float N = axis_norm(tp::PST, iph, G);
        if (!(N > 0.0f))
          tessival_inout::stop_cond(" The microstrain axis of phase " + std::to_string(iph) +
                                        " has zero length: give its three components",
                                    1);
        // This is the squared cosine between the scattering vector and the PST axis: 1 along the
        // axis, 0 at right angles to it. Squaring makes the sign of p irrelevant.
        f = p * p / (s2 * N);
      }
      Strain = K * (f * S1) * (f * S1);
      d[0] = 2.0f * K * f * f * S1;
      break;
    }
    // Two independent parameters act along the two basal diagonals. For a = b and gamma = 90, 110
    // has e14 = 64 / a^4 and e24 = 0, which gives K * S1^2; 1-10 gives K * S2^2 in the same way.
    case 4: {
      const float e1 = std::fabs(h + k) / (a * std::cos(0.5f * gam * deg));
      const float e2 = std::fabs(h - k) / (b * std::sin(0.5f * gam * deg));
      const float e14 = e1 * e1 * e1 * e1, e24 = e2 * e2 * e2 * e2;
      const float w = K / (16.0f * s2 * s2);
      Strain = w * (e14 * S1 * S1 + e24 * S2 * S2);
      d[0] = 2.0f * w * e14 * S1;
      d[1] = 2.0f * w * e24 * S2;
      break;
    }
    // S3 acts as a correlation between the h and k contributions: at 1 the bracket becomes (u +
    // v)^2, at -1 it becomes (u - v)^2, and at 0 the two add as independent variances.
    case 5: {
      const float x1 = (h / a) * (h / a), x2 = (k / b) * (k / b);
      const float u = S1 * x1, v = S2 * x2;
      Strain = 4.0f * W * (u * u + v * v + 2.0f * S3 * u * v);
      d[0] = 4.0f * W * (2.0f * u + 2.0f * S3 * v) * x1;
      d[1] = 4.0f * W * (2.0f * v + 2.0f * S3 * u) * x2;
      d[2] = 8.0f * W * u * v;
      break;
    }
    case 6: {
      const float x1 = (h / a) * (h / a), x2 = (k / b) * (k / b), x3 = (l / c) * (l / c);
      const float u = S1 * x1, v = S2 * x2, w = S3 * x3;
      Strain = 4.0f * W * (u * u + v * v + w * w - 2.0f * u * v + 2.0f * u * w);
      d[0] = 4.0f * W * (2.0f * S1 * x1 * x1 - 2.0f * S2 * x1 * x2 + 2.0f * S3 * x1 * x3);
      d[1] = 4.0f * W * (2.0f * S2 * x2 * x2 - 2.0f * S1 * x1 * x2);
      d[2] = 4.0f * W * (2.0f * S3 * x3 * x3 + 2.0f * S1 * x1 * x3);
      break;
    }
    // The same correlated pair as model 5, but built from the hexagonal basal form and l^2,
    // without cell lengths.
    case 8: {
      const float Q = h * h + h * k + k * k, L2 = l * l;
      const float u = S1 * Q, v = S2 * L2;
      Strain = W * (u * u + v * v + 2.0f * S3 * u * v);
      d[0] = W * (2.0f * u + 2.0f * S3 * v) * Q;
      d[1] = W * (2.0f * v + 2.0f * S3 * u) * L2;
      d[2] = 2.0f * W * u * v;
      break;
    }
    // S1 to S3 scale the three squares and S4 to S6 correlate the pairs hk, hl and kl. Each
    // derivative by a scale collects its own square and both cross terms it takes part in.
    case 10: {
      const float H2 = h * h, K2 = k * k, L2 = l * l;
      const float u = S1 * H2, v = S2 * K2, w = S3 * L2;
      Strain = W * (u * u + v * v + w * w + 2.0f * S4 * u * v + 2.0f * S5 * u * w + 2.0f * S6 * v * w);
      d[0] = W * (2.0f * u + 2.0f * S4 * v + 2.0f * S5 * w) * H2;
      d[1] = W * (2.0f * v + 2.0f * S4 * u + 2.0f * S6 * w) * K2;
      d[2] = W * (2.0f * w + 2.0f * S5 * u + 2.0f * S6 * v) * L2;
      d[3] = 2.0f * W * u * v;
      d[4] = 2.0f * W * u * w;
      d[5] = 2.0f * W * v * w;
      break;
    }
    // Extends model 10 with a term in h * k, scaled by S4. That term is coupled to l^2 alone,
    // through S8, so S4 appears in no other cross derivative. This model uses all eight slots of
    // d.
    case 11: {
      const float H2 = h * h, K2 = k * k, L2 = l * l, HK = h * k;
      const float u = S1 * H2, v = S2 * K2, w = S3 * L2, t = S4 * HK;
      Strain = W * (u * u + v * v + w * w + t * t + 2.0f * S5 * u * v + 2.0f * S6 * u * w + 2.0f * S7 * v * w +
                    2.0f * S8 * w * t);
      d[0] = W * (2.0f * u + 2.0f * S5 * v + 2.0f * S6 * w) * H2;
      d[1] = W * (2.0f * v + 2.0f * S5 * u + 2.0f * S7 * w) * K2;
      d[2] = W * (2.0f * w + 2.0f * S6 * u + 2.0f * S7 * v + 2.0f * S8 * t) * L2;
      d[3] = W * (2.0f * t + 2.0f * S8 * w) * HK;
      d[4] = 2.0f * W * u * v;
      d[5] = 2.0f * W * u * w;
      d[6] = 2.0f * W * v * w;
      d[7] = 2.0f * W * w * t;
      break;
    }
    default:
      return;
  }
  if (Der)
    for (int i = 0; i < 8; ++i) Der[i] = d[i];
}

// Fluctuation of the cell parameters propagated to 1/d^2.
void strain_cell(int iph, int ipat, float K, float h, float k, float l, float s2, float& Strain, float* Der) {
  if (!(s2 > 0.0f)) return;
  const float W = K / (s2 * s2);
  const float a = tp::SAVEC(iph, 1, ipat), b = tp::SAVEC(iph, 2, ipat), c = tp::SAVEC(iph, 3, ipat);
  const int laue = laue_number(iph);
  // The hexagonal family needs two cell lengths only, so it uses three items: the spreads of a and
  // c, and an angle for their correlation.
  if (laue >= 6 && laue <= 12) {
    // g1 and g2 are the derivatives of 1/d^2 by a and by c, from 1/d^2 = 4(h^2 + hk + k^2) /
    // (3a^2) + l^2 / c^2.
    const float g1 = -8.0f * (h * h + h * k + k * k) / (3.0f * a * a * a), g2 = -2.0f * l * l / (c * c * c);
    const float s1 = P(iph, 18, ipat), s2c = P(iph, 19, ipat), ang = P(iph, 20, ipat);
    // Refining an angle and taking its sine keeps the correlation within -1 and 1 for any
    // parameter value. An angle of 0 means uncorrelated, 90 fully correlated.
    const float rho = std::sin(ang * deg);
    Strain = W * (g1 * g1 * s1 * s1 + g2 * g2 * s2c * s2c + 2.0f * rho * g1 * g2 * s1 * s2c);
    if (Der) {
      Der[0] = 2.0f * W * (g1 * g1 * s1 + rho * g1 * g2 * s2c);
      Der[1] = 2.0f * W * (g2 * g2 * s2c + rho * g1 * g2 * s1);
      // The angle is refined in degrees, so the chain rule brings in deg along with the cosine.
      Der[2] = 2.0f * W * deg * std::cos(ang * deg) * g1 * g2 * s1 * s2c;
    }
    return;
  }
  const float beta = tp::SAVEC(iph, 5, ipat) * deg;
  const float cb = std::cos(beta), sb = std::sin(beta), sb2 = sb * sb;
  float g[4];
  // g[0] to g[2] are the derivatives of 1/d^2 by a, b and c for a cell with b as unique axis. With
  // beta = 90, a = 10 and h = 2, g[0] is -2 * 4 / 1000 = -0.008.
  g[0] = (2.0f * h * l * cb / (a * a * c) - 2.0f * h * h / (a * a * a)) / sb2;
  g[1] = -2.0f * k * k / (b * b * b);
  g[2] = (2.0f * h * l * cb / (a * c * c) - 2.0f * l * l / (c * c * c)) / sb2;
  g[3] = 2.0f * deg * (k * k / (b * b) + h * l / (a * c) - s2) / std::tan(beta);
  float sg[4];
  for (int i = 0; i < 4; ++i) sg[i] = P(iph, 18 + i, ipat);
  // Pairs (1,2), (1,3), (1,4), (2,3), (2,4), (3,4): their angles are items 22 .. 27.
  static constexpr int pi_[6] = {0, 0, 0, 1, 1, 2}, pj_[6] = {1, 2, 3, 2, 3, 3};
  // The diagonal stays 0; the variance of each cell parameter itself is added separately, so it
  // must not be counted again through rho.
  float rho[4][4] = {}, angs[6];
  for (int p = 0; p < 6; ++p) {
    angs[p] = P(iph, 22 + p, ipat);
    rho[pi_[p]][pj_[p]] = rho[pj_[p]][pi_[p]] = std::sin(angs[p] * deg);
  }
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) sum += g[i] * g[i] * sg[i] * sg[i];
  // Each pair is visited once, so the factor 2 stands for both orders of the symmetric sum.
  for (int p = 0; p < 6; ++p) {
    const int i = pi_[p], j = pj_[p];
    sum += 2.0f * rho[i][j] * g[i] * g[j] * sg[i] * sg[j];
  }
  Strain = W * sum;
  if (Der) {
    for (int i = 0; i < 4; ++i) {
      // t is the total contribution correlated with parameter i: its own term plus every other
      // term weighted by rho. Since the variance is quadratic, the derivative by sg[i] is 2 * g[i]
      // * t.
      float t = g[i] * sg[i];
      for (int j = 0; j < 4; ++j)
        if (j != i) t += rho[i][j] * g[j] * sg[j];
      Der[i] = 2.0f * W * g[i] * t;
    }
    for (int p = 0; p < 6; ++p) {
      const int i = pi_[p], j = pj_[p];
      // The slots follow the items: the four spreads fill 0 to 3 and the six angles 4 to 9, in the
      // pair order of pi_ and pj_.
      Der[4 + p] = 2.0f * W * deg * std::cos(angs[p] * deg) * g[i] * g[j] * sg[i] * sg[j];
    }
  }
}

// Scans the user conditions (n1..n5 of each in n(1..5, i, iph)); a size scan
// also tests the restriction triples and requires dd >= 0 when n5 > 0.
int scan_conditions(const tp::iarray<3>& n, int iph, int nc, float h, float k, float l, bool size, const char* what) {
  const int idx[3] = {nint(h), nint(k), nint(l)};
  // Conditions are tried in order and the first match wins, so their order matters when several
  // fit one reflection. The result is the 1-based condition number, or 0 for none.
  for (int i = 1; i <= nc; ++i) {
    if (size) {
      const int T[3] = {tp::cod_hkl(1, i, iph), tp::cod_hkl(2, i, iph), tp::cod_hkl(3, i, iph)};
      if (std::abs(T[0]) + std::abs(T[1]) + std::abs(T[2]) != 0) {
        bool ok = true;
        for (int j = 0; j < 3 && ok; ++j) {
          // A negative entry asks for a multiple, a positive one for that exact index, and 0
          // leaves the index free. The triple (1, 0, -2) admits reflections with h = 1 and l even,
          // whatever k is.
          if (T[j] < 0) ok = idx[j] % std::abs(T[j]) == 0;
          else if (T[j] > 0) ok = idx[j] == T[j];
        }
        if (!ok) continue;
      }
    }
    const int n4 = n(4, i, iph), n5 = n(5, i, iph);
    const int mm = nint(static_cast<float>(n(1, i, iph)) * h + static_cast<float>(n(2, i, iph)) * k +
                        static_cast<float>(n(3, i, iph)) * l);
    // Equal n4 and n5 are the notation for "the sum is zero", not for a period. This case also
    // takes n4 = n5 = 0, so the stop below is reached only with a non-zero n5.
    if (n4 == n5) {
      if (mm == 0) return i;
    } else if (mm == 0) {
      // Under a periodic condition a sum of zero ends the whole scan; later conditions are not
      // tried for this reflection.
      return 0;
    }
    // The condition reads n1*h + n2*k + n3*l = n4*n + n5. With n4 = 3 and n5 = 1, a sum of 4
    // leaves 3 and matches. A sum of -2 leaves -3, which matches in a shift scan but is skipped in
    // a size scan.
    const int dd = mm - n5;
    if (size && n5 > 0 && dd < 0) continue;
    // Must come before the remainder below, since a period of 0 would be an integer division by
    // zero.
    if (n4 == 0)
      tessival_inout::stop_cond(" The " + std::string(what) + " condition " + std::to_string(i) + " of phase " +
                                    std::to_string(iph) + " has n4 = 0: give a non-zero period",
                                1);
    if (dd % n4 == 0) return i;
  }
  return 0;
}

// Direction cosines for a harmonic list. The library's frame has y along b;
// the -3m list is symmetric about mirrors normal to x, which is right for
// -31m but not for -3m1 and -3m R, whose mirrors are normal to a and b:
// for them the frame is turned by 90 degrees about c, so that x lies along b.
vec3f harmonic_direction(int iph, harmonic_list list, const vec3f& h, float s2) {
  const vec3f u = direction_cosines(iph, h, s2);
  if (list == harmonic_list::trig_3m) {
    const int laue = laue_number(iph);
    // The turn keeps the length and the z component: a vector along b, (0, 1, 0), becomes (1, 0,
    // 0). The other lists must not be turned, as their parameters refer to the frame of
    // direction_cosines.
    if (laue == 7 || laue == 9) return vec3f{u(2), -u(1), u(3)};
  }
  return u;
}

}  // namespace

// ---------------------------------------------------------------- harmonic basis

harmonic_list strain_harmonic_list(int model) {
  // Several models share a list, 6 with 8 and 7 with 9 and 10; harmonic_direction tells the
  // settings apart by the Laue class. For a number that gives none, strain leaves zero strain and
  // zero derivatives.
  switch (model) {
    case 1: return harmonic_list::tric;
    case 2: return harmonic_list::mono_b;
    case -2: return harmonic_list::mono_c;
    case 3: return harmonic_list::ortho;
    case 4: return harmonic_list::tetra_4m;
    case 5: return harmonic_list::tetra_4mmm;
    case 6: case 8: return harmonic_list::trig_3;
    case 7: case 9: case 10: return harmonic_list::trig_3m;
    case 11: return harmonic_list::hexa_6m;
    case 12: return harmonic_list::hexa_6mmm;
    case 13: return harmonic_list::cub_m3;
    case 14: return harmonic_list::cub_m3m;
    default: return harmonic_list::none;
  }
}

// Size models have their own numbering, 15 to 22, so a strain model number must not be passed
// here.
harmonic_list size_harmonic_list(int model) {
  switch (model) {
    case 22: return harmonic_list::tric;
    case 15: return harmonic_list::mono_b;
    case 18: return harmonic_list::ortho;
    case 21: return harmonic_list::tetra_4m;
    case 20: return harmonic_list::trig_3;
    case 16: return harmonic_list::trig_3m;
    case 19: return harmonic_list::hexa_6m;
    case 17: return harmonic_list::cub_m3;
    default: return harmonic_list::none;
  }
}

// Each count must equal the number of entries that harmonic_values fills for that list. The
// largest is 9, the length of the Y arrays in strain and sizef, so a longer list needs those
// arrays enlarged too.
int harmonic_count(harmonic_list list) {
  switch (list) {
    case harmonic_list::tric: return 6;
    case harmonic_list::mono_b: case harmonic_list::mono_c: return 9;
    case harmonic_list::ortho: return 6;
    case harmonic_list::tetra_4m: return 8;
    case harmonic_list::tetra_4mmm: return 6;
    case harmonic_list::trig_3: return 5;
    case harmonic_list::trig_3m: return 7;
    case harmonic_list::hexa_6m: return 6;
    case harmonic_list::hexa_6mmm: return 5;
    case harmonic_list::cub_m3: return 5;
    case harmonic_list::cub_m3m: return 4;
    default: return 0;
  }
}

// Expects the components of a unit vector, because the polynomials below use x2 + y2 + z2 = 1. Y
// needs room for the count of the list; the return value is that count, 0 for none.
int harmonic_values(harmonic_list list, float x, float y, float z, float* Y) {
  // A cyclic change of axes, so the frame stays right-handed and the code for mono_c serves both
  // settings. The direction (0, 1, 0) becomes (0, 0, 1), where p2 is 1.
  if (list == harmonic_list::mono_b) {  // polar axis y: x -> z, y -> x, z -> y
    const float t = x;
    x = z;
    z = y;
    y = t;
  }
  const float x2 = x * x, y2 = y * y, z2 = z * z;
  // p2, p4 and p6 are the Legendre polynomials in z, all equal to 1 at z = 1. Being even, they
  // give h and -h the same value.
  const float p2 = 0.5f * (3.0f * z2 - 1.0f);
  const float p4 = (35.0f * z2 * z2 - 30.0f * z2 + 3.0f) / 8.0f;
  const float p6 = (231.0f * z2 * z2 * z2 - 315.0f * z2 * z2 + 105.0f * z2 - 5.0f) / 16.0f;
  // The names carry order and sign: with x and y as polar components, the p forms vary as the
  // cosine and the m forms as the sine of 2, 4 or 6 times the azimuth, written without
  // trigonometric calls.
  const float y22p = x2 - y2, y22m = 2.0f * x * y;
  const float y44p = (x2 - y2) * (x2 - y2) - 4.0f * x2 * y2, y44m = 4.0f * x * y * (x2 - y2);
  const float y66p = (x2 - y2) * (x2 * x2 - 14.0f * x2 * y2 + y2 * y2);
  const float y66m = 2.0f * x * y * (3.0f * x2 * x2 - 10.0f * x2 * y2 + 3.0f * y2 * y2);
  // The constant harmonic makes the first parameter of every list its isotropic part.
  Y[0] = 1.0f;
  switch (list) {
    case harmonic_list::tric:
      Y[1] = p2; Y[2] = 2.0f * z * x; Y[3] = 2.0f * y * z; Y[4] = y22p; Y[5] = y22m;
      break;
    case harmonic_list::mono_b:
    case harmonic_list::mono_c:
      Y[1] = p2; Y[2] = y22p; Y[3] = y22m; Y[4] = p4;
      // The factor 0.77778 is 7/9 and brings the peak to 1: (7 z2 - 1)(1 - z2) is largest at z2 =
      // 4/7, where it is 9/7.
      Y[5] = 0.77778f * (7.0f * z2 - 1.0f) * y22p; Y[6] = 0.77778f * (7.0f * z2 - 1.0f) * y22m;
      Y[7] = y44p; Y[8] = y44m;
      break;
    case harmonic_list::ortho:
      Y[1] = p2; Y[2] = y22p; Y[3] = p4; Y[4] = 0.77778f * (7.0f * z2 - 1.0f) * y22p; Y[5] = y44p;
      break;
    case harmonic_list::tetra_4m:
    case harmonic_list::tetra_4mmm: {
      // Also scales to a peak of 1: (11 z2 - 1)(1 - z2)^2 reaches about 1.2244 at z2 = 13/33.
      const float f = 0.81675f * (11.0f * z2 - 1.0f);
      Y[1] = p2; Y[2] = p4; Y[3] = y44p;
      if (list == harmonic_list::tetra_4m) {
        Y[4] = y44m; Y[5] = p6; Y[6] = f * y44p; Y[7] = f * y44m;
      } else {
        Y[4] = p6; Y[5] = f * y44p;
      }
      break;
    }
    case harmonic_list::trig_3:
      Y[1] = p2; Y[2] = p4; Y[3] = 3.0792f * z * x * (x2 - 3.0f * y2); Y[4] = 3.0792f * z * y * (3.0f * x2 - y2);
      break;
    case harmonic_list::trig_3m:
      // Of the two threefold terms of trig_3 only the one even in x is kept, as the mirror normal
      // to x requires. Any other mirror setting has to be turned into this frame first.
      Y[1] = p2; Y[2] = p4; Y[3] = 3.0792f * z * y * (3.0f * x2 - y2); Y[4] = p6;
      Y[5] = 1.41685f * z * y * (11.0f * z2 - 3.0f) * (3.0f * x2 - y2); Y[6] = y66p;
      break;
    case harmonic_list::hexa_6m:
    case harmonic_list::hexa_6mmm:
      Y[1] = p2; Y[2] = p4; Y[3] = p6; Y[4] = y66p;
      if (list == harmonic_list::hexa_6m) Y[5] = y66m;
      break;
    case harmonic_list::cub_m3:
    case harmonic_list::cub_m3m: {
      const float S4 = x2 * x2 + y2 * y2 + z2 * z2;
      const float S6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
      const float S8 = x2 * x2 * x2 * x2 + y2 * y2 * y2 * y2 + z2 * z2 * z2 * z2;
      // At (1, 0, 0) this is 2.5 - 1.5 = 1. Along the body diagonal S4 is 1/3 and it is about
      // -0.667, whereas Y[2] reaches 1 there.
      Y[1] = 2.5f * S4 - 1.5f;
      Y[2] = 21.65625f * S6 - 29.53125f * S4 + 8.4375f;
      const float k81 = (105.0f * S4 + 97.5f * S8 - 182.0f * S6 - 17.5f) / 3.0f;
      if (list == harmonic_list::cub_m3) {
        // This term changes sign when two axes are swapped and vanishes when two of the squares
        // are equal, so the higher cubic class cannot have it. There k81 moves down to slot 3, and
        // so belongs to a different parameter in the two lists.
        Y[3] = 6.0f * std::sqrt(3.0f) *
               (x2 * z2 * z2 + y2 * y2 * z2 + x2 * x2 * y2 - x2 * y2 * y2 - y2 * z2 * z2 - x2 * x2 * z2);
        Y[4] = k81;
      } else {
        Y[3] = k81;
      }
      break;
    }
    default:
      return 0;
  }
  return harmonic_count(list);
}

namespace {

// Direction cosines of the reciprocal vector h of phase iph in the Cartesian
// frame of its cell (s2 = 1/d^2); the zero vector gives (0, 0, 0).
vec3f direction_cosines(int iph, const vec3f& h, float s2) {
  if (!(s2 > 0.0f)) return vec3f{0.0f, 0.0f, 0.0f};
  const vec3f c = crystlib::crystal_types::cart_vector("r", h, tp::cellp(iph));
  // Scaling by d gives unit length only if s2 belongs to the same vector and the same cell as
  // cellp(iph).
  const float d = 1.0f / std::sqrt(s2);
  return vec3f{d * c(1), d * c(2), d * c(3)};
}

}  // namespace

// ---------------------------------------------------------------- packed metric

mat3f packed_metric(int iph, int ipat) {
  // Only the diagonal and the upper triangle are filled, so readers must index with row <= column.
  mat3f G{};
  G(1, 1) = P(iph, 6, ipat);
  G(2, 2) = P(iph, 7, ipat);
  G(3, 3) = P(iph, 8, ipat);
  G(2, 3) = P(iph, 9, ipat);
  G(1, 3) = P(iph, 10, ipat);
  G(1, 2) = P(iph, 11, ipat);
  return G;
}

// Each cross coefficient is used once, so items 9 to 11 hold the full factors of kl, hl and hk.
// With G11 = 0.01, G22 = 0.02 and G12 = 0.004, the reflection 110 gives 0.034.
float packed_s2(const mat3f& G, const vec3f& h) {
  return G(1, 1) * h(1) * h(1) + G(2, 2) * h(2) * h(2) + G(3, 3) * h(3) * h(3) + G(2, 3) * h(2) * h(3) +
         G(1, 3) * h(1) * h(3) + G(1, 2) * h(1) * h(2);
}

// ---------------------------------------------------------------- strain

void strain(int ipat, int iref, float h, float k, float l, int iph, float& Strain, float s2, const mat3f& G,
            float* Der) {
  float K;
  switch (tp::IXUNIT(ipat)) {
    case 0: K = 1.8203743e-4f; break;
    // The strain result is a variance, so the conversion is squared: with DTT1 = 10000, K is 0.25,
    // the square of 0.5.
    case 1: K = 0.25f * tp::DTT1(ipat) * tp::DTT1(ipat) * 1.0e-8f; break;
    case 2: K = 1.0e-8f * tp::GLB(2, ipat); break;
    default: K = 0.0f; break;
  }
  if (iref > tp::MaxREFLT) tessival_inout::stop_cond("  Too many reflections passed to STRAIN!", 1);
  // Zeroed before the choice of model because several branches return without writing a result.
  Strain = 0.0f;
  clear(Der, n_strain_der);
  const int str = tp::ISTR(iph), m = tp::ISMO(iph);
  if (str == 0) {
    strain_closed_form(m, iph, ipat, K, h, k, l, s2, G, Strain, Der);
  } else if (str == 1 && laue_model(m)) {
    if (!(s2 > 0.0f)) return;
    const float W = K / (s2 * s2);
    float q[15];
    const int n = quartic_terms(m, h, k, l, q);
    float sum = 0.0f;
    // Here the parameters enter linearly, so the sum can come out negative and the derivatives do
    // not depend on the parameters.
    for (int i = 0; i < n; ++i) sum += P(iph, 18 + i, ipat) * q[i];
    Strain = W * sum;
    if (Der)
      for (int i = 0; i < n; ++i) Der[i] = W * q[i];
  } else if (str == 4) {
    const harmonic_list list = strain_harmonic_list(m);
    if (list == harmonic_list::none) return;
    const vec3f u = harmonic_direction(iph, list, vec3f{h, k, l}, s2);
    float Y[9];
    const int n = harmonic_values(list, u(1), u(2), u(3), Y);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += P(iph, 18 + i, ipat) * Y[i];
    // The harmonic sum is squared, so this strain is not negative for K >= 0, and the derivative
    // carries the sum itself: it vanishes for all parameters when they are all zero.
    Strain = K * sum * sum;
    if (Der)
      for (int i = 0; i < n; ++i) Der[i] = 2.0f * K * sum * Y[i];
  } else {
    // Takes every remaining ISTR value, including 1 with a model number that laue_model rejects.
    strain_cell(iph, ipat, K, h, k, l, s2, Strain, Der);
  }
}

// ---------------------------------------------------------------- size

void sizef(int ipat, int iref, int ilam, float h, float k, float l, int iph, float& Size, float s2, const mat3f& G,
           float* Der) {
  float K;
  switch (tp::IXUNIT(ipat)) {
    case 0: K = 0.036475625f * tp::LAMDA(ilam == 2 ? 2 : 1, ipat); break;
    case 1: K = 0.63661977e-3f * tp::DTT1(ipat); break;
    case 2: K = 0.63661977e-3f * tp::GLB(2, ipat); break;
    default: K = 0.0f; break;
  }
  Size = 0.0f;
  clear(Der, n_size_der);
  const int str = tp::ISTR(iph), m = tp::ISI(iph);
  // Condition or class i uses item 50 + i and derivative slot i - 1, so i = 1 means item 51 and
  // Der[0].
  auto isotropic = [&](int i) {
    Size = K * P(iph, 50 + i, ipat);
    if (Der) Der[i - 1] = K;
  };
  // Tested before the other size models, so ISTR 2 or 3 selects the quadratic form whatever ISI
  // says. The factor 2 on the cross terms makes items 54 to 56 the off-diagonal elements of a
  // symmetric tensor.
  if (str == 2 || str == 3 || m == 30) {
    if (!(s2 > 0.0f)) return;
    const float f = K / s2;
    const float q[6] = {h * h, k * k, l * l, 2.0f * k * l, 2.0f * h * l, 2.0f * h * k};
    for (int i = 0; i < 6; ++i) {
      Size += f * P(iph, 51 + i, ipat) * q[i];
      if (Der) Der[i] = f * q[i];
    }
    return;
  }
  if (m == 0) return;
  const int ih = nint(h), ik = nint(k), il = nint(l);
  if (m == 1 || m == -1) {
    const float c = axis_cosine(tp::PSZ, "platelet or needle", iph, G, h, k, l, s2);
    // Model 1 uses the cosine to the axis and -1 the sine, so the broadening is greatest along the
    // axis in one and across it in the other.
    const float f = m == 1 ? c : std::sqrt(std::fabs(1.0f - c * c));
    Size = K * f * P(iph, 51, ipat);
    if (Der) Der[0] = K * f;
    return;
  }
  // These models broaden one class of reflections with a single parameter; reflections outside the
  // class keep Size = 0.
  if ((m >= 2 && m <= 14) || m == -14) {
    bool in = false;
    switch (m) {
      case 2: in = ih == 0 && ik == 0 && il != 0; break;
      case 3: in = ih == 0 && ik != 0 && il == 0; break;
      case 4: in = ih != 0 && ik == 0 && il == 0; break;
      case 5: in = ih != 0 && ik != 0 && il == 0; break;
      case 6: in = ih != 0 && ik == 0 && il != 0; break;
      case 7: in = ih == 0 && ik != 0 && il != 0; break;
      // The flag table is read only when it is allocated and iref lies in its range; otherwise the
      // reflection counts as not selected.
      case 8: in = iref >= 1 && iref <= tp::MaxREFLT && tp::IHKL.allocated() && tp::IHKL(iref, ipat) != 0; break;
      // Odd is tested as != 0, not == 1, because the remainder of a negative odd index is -1 in
      // C++.
      case 9: in = ih % 2 != 0 && ik % 2 != 0; break;
      case 10: in = ik == 0 && (ih + il) % 2 == 0; break;
      case 11: in = ih != ik; break;
      case 12: in = ih % 2 != 0; break;
      case 13: in = ih % 2 == 0 && ik % 2 != 0; break;
      case 14: in = il % 2 != 0 && (ih % 2 != 0 || ik % 2 != 0); break;
      default: in = il % 2 != 0; break;  // -14
    }
    if (in) isotropic(1);
    return;
  }
  if (m >= 15 && m <= 22) {
    const harmonic_list list = size_harmonic_list(m);
    vec3f u{0.0f, 0.0f, 0.0f};
    // Models 19 to 21 build their cosines from the reciprocal lengths in G and do not call
    // harmonic_direction.
    if (m >= 19 && m <= 21) {
      if (s2 > 0.0f) {
        const float r = 1.0f / std::sqrt(s2);
        const float sa = std::sqrt(std::fabs(G(1, 1))), sb = std::sqrt(std::fabs(G(2, 2))),
                    sc = std::sqrt(std::fabs(G(3, 3)));
        if (m == 21) u = vec3f{h * sa * r, k * sb * r, l * sc * r};
        else u = vec3f{(h + 0.5f * k) * sa * r, 0.8660254f * k * sb * r, l * sc * r};
      }
    } else {
      u = harmonic_direction(iph, list, vec3f{h, k, l}, s2);
    }
    float Y[9];
    const int n = harmonic_values(list, u(1), u(2), u(3), Y);
    for (int i = 0; i < n; ++i) {
      Size += K * P(iph, 51 + i, ipat) * Y[i];
      if (Der) Der[i] = K * Y[i];
    }
    return;
  }
  if (m >= -9 && m <= -2) {
    // The number of conditions is coded in the negative model number: with ISI = -5 and NSIZT = 2,
    // three conditions are scanned.
    const int nc = -m - tp::NSIZT(iph);
    if (nc < 1) return;
    const int i = scan_conditions(tp::SIZT, iph, nc, h, k, l, true, "size");
    if (i > 0) isotropic(i);
    return;
  }
  // Model numbers not handled above fall back to one isotropic parameter.
  isotropic(1);
}

// ---------------------------------------------------------------- shifts

void shifhkl(int ipat, int iref, int ilam, float h, float k, float l, int iph, float q, float& Shift, float s2,
             const mat3f& G, float* Der) {
  Shift = 0.0f;
  clear(Der, n_shift_der);
  const int m = tp::ISHIF(iph);
  if (m == 0) return;
  float F = 0.0f;
  switch (tp::IXUNIT(ipat)) {
    // The guards on s2 and q keep the zero vector from dividing by zero; F is then 0 and the
    // models that use it give no shift.
    case 0: F = s2 > 0.0f ? 0.02f * q / s2 : 0.0f; break;
    case 1: F = s2 > 0.0f ? -0.01f * tp::DTT1(ipat) * q / s2 : 0.0f; break;
    case 2: F = q != 0.0f ? 0.005f * tp::GLB(2, ipat) / q : 0.0f; break;
    default: break;
  }
  if (m == -102 || (m >= 101 && m <= 114)) {
    // The Laue number is offset by 100, so 101 to 114 become 1 to 14 and -102 becomes -2 for the
    // c-unique monoclinic setting.
    const int lm = m == -102 ? -2 : m - 100;
    float t[15];
    const int nq = quadratic_terms(lm, h, k, l, t);
    for (int i = 0; i < nq; ++i) {
      Shift += F * P(iph, 64 + i, ipat) * t[i];
      if (Der) Der[i] = F * t[i];
    }
    // The quartic block starts at fixed places, item 70 and Der[6], however few quadratic terms
    // there are. For the cubic models that leaves Der[1] to Der[5] at the zeros set by clear.
    const int n4 = quartic_terms(lm, h, k, l, t);
    for (int i = 0; i < n4; ++i) {
      Shift += F * P(iph, 70 + i, ipat) * t[i];
      if (Der) Der[6 + i] = F * t[i];
    }
    return;
  }
  if (m >= -10 && m <= -2) {
    const int nc = -m - tp::n_shift_general(iph);
    if (nc < 1) return;
    const int i = scan_conditions(tp::SHFT, iph, nc, h, k, l, false, "shift");
    // Condition 1 uses item 64 and Der[0]. A result of 0 leaves the shift at zero.
    if (i > 0) {
      Shift = F * P(iph, 63 + i, ipat);
      if (Der) Der[i - 1] = F;
    }
    return;
  }
  float f;
  if (m == 1 || m == -1) {
    const float c = axis_cosine(tp::PSH, "shift", iph, G, h, k, l, s2);
    f = m == 1 ? c : std::sqrt(std::fabs(1.0f - c * c));
  } else if (m == 2) {
    const float lam = tp::LAMDA(ilam == 2 ? 2 : 1, ipat);
    // Bragg's law in squared form: sin(theta) = lambda / (2d).
    const float sin2 = 0.25f * s2 * lam * lam;
    const float ph = iref >= 1 && iref <= tp::MaxREFLT && tp::PHASEN.allocated() ? tp::PHASEN(iref, ipat) : 0.0f;
    // The root is tan(theta). With lambda = 2 and s2 = 0.5, sin2 is 0.5 and the tangent 1, so f
    // equals the PHASEN value. From sin2 = 1 upwards the division would fail or lose its meaning,
    // so f is 0.
    f = sin2 < 1.0f ? ph * std::sqrt(std::fabs(sin2 / (1.0f - sin2))) : 0.0f;
  } else {
    return;
  }
  // The one-parameter models take item 38, away from the block at 64, and fill only Der[0].
  Shift = f * P(iph, 38, ipat);
  if (Der) Der[0] = f;
}

// ---------------------------------------------------------------- cycle forms

void strain_link(int n, int k, const vec3f& h, int ph, float& S, float q, const mat3f& G, float* dS) {
  // The names change across the call: q here is the s2 of strain, that is 1/d^2.
  strain(n, k, h(1), h(2), h(3), ph, S, q, G, dS);
}

void sizef_link(int n, int k, int c, const vec3f& h, int ph, float& Z, float q, const mat3f& G, float* dZ) {
  sizef(n, k, c, h(1), h(2), h(3), ph, Z, q, G, dZ);
}

void shifhkl_link(int n, int k, int c, const vec3f& h, int ph, float t, float& delta, float q, const mat3f& G,
                  float* dd) {
  // Two similar floats are easy to swap here: t goes to the parameter called q in shifhkl, while q
  // goes to its s2.
  shifhkl(n, k, c, h(1), h(2), h(3), ph, t, delta, q, G, dd);
}

}  // namespace engine::micro_structure_mod
