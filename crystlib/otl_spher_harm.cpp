// Module spherical_harmonics: real and cubic spherical harmonics, associated
// Legendre functions, the cubic harmonics allowed by each cubic point group,
// spherical Bessel functions by backward recurrence, and the Slater-Bessel
// radial integral. Harmonic values are 32-bit, the Bessel routines 64-bit.
#include "crystlib/otl_spher_harm.h"

#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fpow.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/units.h"

namespace crystlib::spherical_harmonics {

namespace {

// Evaluates the angular and radial functions used together in aspherical models. Both entry points
// for a single harmonic, from angles or from a vector, reduce their input to cos theta and phi and
// end in harmonic, which normalises the result of plgndr. A cubic harmonic is a weighted sum of
// such values, its terms found in a table by (l, j), and pikout_lj_cubic hands out the pairs to
// ask for. sphjn gets its starting order from start1 and start2, which search on envj. The
// module's error flag is cleared here by pikout_lj_cubic alone, so a caller of sphjn must reset it
// beforehand.
constexpr double inv_4pi = 0.079577471545947673;
constexpr double inv_2pi = 0.15915494309189535;
constexpr double deg_to_rad = 0.017453292519943295;

// y(l,m,p) from cos theta (32-bit) and phi in radians.
float harmonic(int l, int m, int p, float cos_theta, double phi) {
  // A negative l also ends here, since no m can then satisfy 0 <= m <= l.
  if (m < 0 || m > l) return 0.0f;
  // (2l+1) (l-m)!/(l+m)!, dividing by l-m+1 .. l+m in turn.
  double fact = 2.0 * l + 1.0;
  // For l = 2, m = 1 this gives 5 / 2 / 3 = 0.8333; for m = 0 the range is empty and 2l+1 stays.
  // Dividing step by step avoids forming the factorials, which would overflow an integer early.
  for (int i = l - m + 1; i <= l + m; ++i) fact /= i;
  const double norm = std::sqrt(fact * (m == 0 ? inv_4pi : inv_2pi));
  // With m = 0 and p <= 0 the sine is 0, so that combination yields 0 rather than y(l,0,+1).
  const float t = static_cast<float>(p > 0 ? std::cos(m * phi) : std::sin(m * phi));
  return static_cast<float>(norm * plgndr(l, m, cos_theta) * t);
}

// One term c y(l,m,p) of a cubic harmonic.
struct cubic_term {
  float c;
  int m;
  // Parity as harmonic reads it: 1 selects the cosine, -1 the sine.
  int p;
};
// The harmonic K(l,j): sel 0 for any j, 1 for j = 1, 2 for any other j.
struct cubic_row {
  int l;
  int sel;
  std::vector<cubic_term> terms;
};

// Coefficient sign * sqrt(num/den), the fraction in 32 bits.
float root(int sign, int num, int den) {
  // The sign stays outside the root: root(-1, 7, 8) is -0.9354.
  return static_cast<float>(sign) * std::sqrt(static_cast<float>(num) / static_cast<float>(den));
}

// Built once, on the first call, and never changed, so the row pointers given out by cubic_lookup
// stay valid. In the rows written with root the squared coefficients add up to 1 (7/12 + 5/12 for
// degree 4), which keeps K at unit norm; an edited row must keep this.
const std::vector<cubic_row>& cubic_table() {
  static const std::vector<cubic_row> table = {
      {0, 0, {{1.0f, 0, 1}}},
      {3, 0, {{1.0f, 2, -1}}},
      {4, 0, {{root(1, 7, 12), 0, 1}, {root(1, 5, 12), 4, 1}}},
      {6, 1, {{root(1, 1, 8), 0, 1}, {root(-1, 7, 8), 4, 1}}},
      {6, 2, {{root(1, 11, 16), 2, 1}, {root(-1, 5, 16), 6, 1}}},
      {7, 0, {{root(1, 13, 24), 2, -1}, {root(1, 11, 24), 6, -1}}},
      {8, 0, {{root(1, 33, 64), 0, 1}, {root(1, 7, 48), 4, 1}, {root(1, 65, 192), 8, 1}}},
      {9, 1, {{root(1, 3, 16), 2, -1}, {root(-1, 13, 16), 6, -1}}},
      {9, 2, {{root(1, 17, 24), 4, -1}, {root(-1, 7, 24), 8, -1}}},
      {10, 1, {{root(1, 65, 384), 0, 1}, {root(-1, 11, 32), 4, 1}, {root(-1, 187, 384), 8, 1}}},
      {10, 2, {{root(1, 247, 384), 2, 1}, {root(1, 19, 768), 6, 1}, {root(-1, 85, 256), 10, 1}}},
      // From degree 12 every term is of cosine type.
      {12, 1, {{0.6955026f, 0, 1}, {0.3141255f, 4, 1}, {0.3484495f, 8, 1}, {0.5442280f, 12, 1}}},
      {12, 2, {{0.5589794f, 4, 1}, {-0.8062675f, 8, 1}, {0.1935840f, 12, 1}}},
      {14, 0, {{0.4400964f, 0, 1}, {-0.4576818f, 4, 1}, {-0.4911323f, 8, 1}, {-0.5963485f, 12, 1}}},
      {16, 1,
       {{0.6813617f, 0, 1}, {0.2758680f, 4, 1}, {0.2904899f, 8, 1}, {0.3275698f, 12, 1}, {0.5176454f, 16, 1}}},
      {16, 2, {{0.6370482f, 4, 1}, {-0.3299903f, 8, 1}, {-0.6479807f, 12, 1}, {0.2557282f, 16, 1}}},
      {18, 1,
       {{0.4579151f, 0, 1}, {-0.3864560f, 4, 1}, {-0.4020946f, 8, 1}, {-0.4374659f, 12, 1}, {-0.5365715f, 16, 1}}},
      {18, 2, {{0.1487275f, 4, 1}, {-0.6377460f, 8, 1}, {0.7233416f, 12, 1}, {-0.2189451f, 16, 1}}},
      {20, 1,
       {{0.6714150f, 0, 1},
        {0.2498262f, 4, 1},
        {0.2578285f, 8, 1},
        {0.2746933f, 12, 1},
        {0.3124892f, 16, 1},
        {0.4971996f, 20, 1}}},
      {20, 2,
       {{0.6629954f, 4, 1}, {-0.1129526f, 8, 1}, {-0.4273844f, 12, 1}, {-0.5281043f, 16, 1}, {0.2934743f, 20, 1}}},
  };
  return table;
}

const cubic_row* cubic_lookup(int l, int j) {
  for (const cubic_row& r : cubic_table()) {
    if (r.l != l) continue;
    // For degree 6, j = 1 takes the row with sel 1, while j = 2, 0 or 7 all take the row with sel
    // 2.
    if (r.sel == 0 || (r.sel == 1) == (j == 1)) return &r;
  }
  return nullptr;
}

// Sum, left to right, of the terms of K(l,j) with y evaluated by y_of.
template <class Y>
float cubic_sum(int l, int j, int lmax, Y y_of) {
  // The limit differs by caller, so a degree such as 12 is in the table and yet gives 0 when asked
  // for by angles.
  if (l > lmax) return 0.0f;
  const cubic_row* row = cubic_lookup(l, j);
  if (row == nullptr) return 0.0f;
  float sum = 0.0f;
  for (const cubic_term& t : row->terms) sum += t.c * y_of(t.m, t.p);
  return sum;
}

}  // namespace

// Starts from P(m,m), takes P(m+1,m) from it and then climbs in degree at fixed m. The work is in
// 64 bits, with only the argument, the sine and the result in 32.
float plgndr(int l, int m, float x) {
  if (m < 0 || m > l || std::fabs(x) > 1.0f) return 0.0f;
  const double xd = x;
  double pmm = 1.0;
  if (m > 0) {
    // The product form keeps the digits that 1 - x*x would lose for x close to 1 or -1.
    const double s = static_cast<float>(std::sqrt((1.0 - xd) * (1.0 + xd)));
    double f = 1.0;
    for (int i = 1; i <= m; ++i) {
      // Builds (-1)^m (2m-1)!! s^m with f running through the odd numbers: for m = 2 the value
      // goes 1, -s, 3 s^2.
      pmm = -pmm * f * s;
      f += 2.0;
    }
  }
  if (l == m) return static_cast<float>(pmm);
  double pmm1 = xd * (2 * m + 1) * pmm;
  if (l == m + 1) return static_cast<float>(pmm1);
  double pll = 0.0;
  for (int ll = m + 2; ll <= l; ++ll) {
    // Here pmm holds degree ll-2 and pmm1 degree ll-1. For l = 2, m = 0 the single pass gives (3
    // x^2 - 1) / 2.
    pll = (xd * (2 * ll - 1) * pmm1 - (ll + m - 1) * pmm) / (ll - m);
    pmm = pmm1;
    pmm1 = pll;
  }
  return static_cast<float>(pll);
}

float real_spher_harm_ang(int l, int m, int p, float theta, float phi) {
  const float c = static_cast<float>(std::cos(theta * deg_to_rad));
  return harmonic(l, m, p, c, phi * deg_to_rad);
}

float real_spher_harm_ucvec(int l, int m, int p, const vec3f& u) {
  // The test is on the squared length, so the length itself may be off by about 1.5E-5. The vector
  // is not renormalised; u(3) is used directly as cos theta.
  if (std::fabs(u(1) * u(1) + u(2) * u(2) + u(3) * u(3) - 1.0f) > 3.0E-5f) return 0.0f;
  const float c = u(3);
  float phi = 0.0f;
  // At the poles the azimuth is taken as 0.
  if (!(std::fabs(c - 1.0f) < 1.0E-5f || std::fabs(1.0f + c) < 1.0E-5f)) phi = std::atan2(u(2), u(1));
  return harmonic(l, m, p, c, phi);
}

float cubic_harm_ang(int l, int j, float theta, float phi) {
  return cubic_sum(l, j, 10, [&](int m, int p) { return real_spher_harm_ang(l, m, p, theta, phi); });
}

float cubic_harm_ucvec(int l, int j, const vec3f& u) {
  // The vector is checked again for each term; one that is not of unit length makes every term 0,
  // and so the sum.
  return cubic_sum(l, j, 20, [&](int m, int p) { return real_spher_harm_ucvec(l, m, p, u); });
}

void pikout_lj_cubic(std::string_view group, farray<int, 2>& lj, int& ncoef, std::optional<int> lun) {
  struct group_entry {
    const char* symbol;
    std::vector<std::pair<int, int>> pairs;
    const char* header;
    const char* count;
  };
  // Every list is a subset of the one for "23", whose 11 pairs set the default size of lj and the
  // repeat count of the output format. A longer list would need both raised. Note that "432" takes
  // the second harmonic of degree 9 and "-43m" the first.
  static const std::vector<group_entry> groups = {
      {"23",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}},
       " => Allowed cubic harmonics for point group < T, 23 >",
       " => Eleven coefficients"},
      {"m3",
       {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}},
       " => Allowed cubic harmonics for point group < Th, m3 >",
       " => Seven coefficients"},
      {"432",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}},
       " => Allowed cubic harmonics for point group < O, 432 >",
       " => Six coefficients"},
      {"-43m",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}},
       " => Allowed cubic harmonics for point group < Td, -43m >",
       " => Eight coefficients"},
      {"m3m",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}},
       " => Allowed cubic harmonics for point group < Oh, m3m >",
       " => Five coefficients"},
  };
  init_err_spher();
  const std::string name = rtrim(group);
  const group_entry* g = nullptr;
  for (const group_entry& e : groups)
    if (name == e.symbol) g = &e;
  if (g == nullptr) {
    err_spher = true;
    err_mess_spher = " Wrong cubic point group passed to subroutine: pikout_lj_cubic";
    return;
  }
  const int n = static_cast<int>(g->pairs.size());
  if (lj.empty()) lj.allocate(2, 11);
  // Checked before anything is stored, so an array that is too small keeps its contents and ncoef
  // its value.
  if (lj.size(1) < 2 || lj.size(2) < n) {
    err_spher = true;
    err_mess_spher = " Array lj too small for the cubic harmonics in pikout_lj_cubic";
    return;
  }
  // Storing relative to the lower bounds lets the caller's array start at any index.
  const int r0 = lj.lbound(1), c0 = lj.lbound(2);
  for (int k = 0; k < n; ++k) {
    lj(r0, c0 + k) = g->pairs[static_cast<std::size_t>(k)].first;
    lj(r0 + 1, c0 + k) = g->pairs[static_cast<std::size_t>(k)].second;
  }
  ncoef = n;
  if (lun && *lun > 0) {
    units::write_record(*lun, g->header);
    units::write_record(*lun, g->count);
    // Four items per pair match one A,2I3,A group, so the pair (10, 2) prints as "  ( 10  2)" and
    // the longest list still fits one record.
    std::vector<fortran_format::out_item> items;
    for (const auto& [l, j] : g->pairs) {
      items.emplace_back("  (");
      items.emplace_back(l);
      items.emplace_back(j);
      items.emplace_back(")");
    }
    fortran_format::write_unit(*lun, "(11(A,2I3,A))", items);
  }
}

// ------------------------------------------------- spherical Bessel functions

double envj(int n, double x) { return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * x / n); }

namespace {

// Secant search for the order k at which envj(k, a) reaches target, from k0
// and k0 + 5, at most 20 steps. Orders stay at 1 or above, so that envj
// never takes the logarithm of 0, and an undefined step ends the search.
int order_search(double a, double target, int k0) {
  k0 = std::max(k0, 1);
  double g0 = envj(k0, a) - target;
  int k1 = k0 + 5;
  double g1 = envj(k1, a) - target;
  int kk = k1;
  for (int it = 0; it < 20; ++it) {
    // Zero of the straight line through the last two points. If g1 is exactly 0 the quotient is
    // infinite and step equals k1, which ends the search below; equal g0 and g1 give a step that
    // is not finite.
    const double step = k1 - (k1 - k0) / (1.0 - g0 / g1);
    if (!std::isfinite(step)) break;
    // The upper cap keeps the conversion to int within range when the line is almost flat.
    kk = step >= INT_MAX / 2 ? INT_MAX / 2 : std::max(static_cast<int>(step), 1);
    const double g = envj(kk, a) - target;
    if (std::abs(kk - k1) < 1) break;
    k0 = k1;
    g0 = g1;
    k1 = kk;
    g1 = g;
  }
  return kk;
}

}  // namespace

int start1(double x, int mp) {
  const double a = std::fabs(x);
  // The start is just above |x|: for x = 10 it is 11 + 1 = 12. The factor keeps its 32-bit value,
  // which can decide the truncation.
  return order_search(a, mp, static_cast<int>(static_cast<double>(1.1f) * a) + 1);
}

// n must be at least 1, because envj takes the logarithm of n; sphjn calls this only from order 2
// up.
int start2(double x, int n, int mp) {
  const double a = std::fabs(x);
  const double h = 0.5 * mp;
  const double e = envj(n, a);
  int k;
  // With mp = 15, h is 7.5. If order n is estimated at 10^-5, the search aims at 10^-15; if it is
  // already at 10^-20, it aims 7.5 decades lower, at 10^-27.5, so that order n keeps its digits
  // too. The 10 added at the end is a margin.
  if (e <= h) {
    k = order_search(a, mp, static_cast<int>(static_cast<double>(1.1f) * a));
  } else {
    k = order_search(a, h + e, n);
  }
  return k + 10;
}

void sphjn(int n, double x, int& nm, farray<double, 1>& sj, farray<double, 1>& dj) {
  // Elements 0 and 1 are needed even for n = 0, as the code below writes sj(1) whatever n is.
  const int top = std::max(n, 1);
  if (sj.empty()) sj.allocate(std::array<fb, 1>{fb{0, top}});
  if (dj.empty()) dj.allocate(std::array<fb, 1>{fb{0, top}});
  if (sj.lbound(1) > 0 || dj.lbound(1) > 0 || sj.ubound(1) < top || dj.ubound(1) < top) {
    err_spher = true;
    err_mess_spher = " Arrays sj, dj too short for the order asked of sphjn";
    nm = -1;
    return;
  }
  nm = n;
  // The limits at x = 0: j_0 is 1, and the only derivative that does not vanish is that of j_1,
  // 1/3.
  if (std::fabs(x) <= 1.0E-100) {
    for (int k = 0; k <= n; ++k) {
      sj(k) = 0.0;
      dj(k) = 0.0;
    }
    sj(0) = 1.0;
    dj(1) = 1.0 / 3.0;
    return;
  }
  const double s = std::sin(x), c = std::cos(x);
  // j_1 = (j_0 - cos x)/x and j_0' = (cos x - j_0)/x lose their digits to
  // cancellation for small x (all of them below about 1.0E-8): there j_1 is
  // taken from its series, exact to the last digit below 0.1.
  const bool small = std::fabs(x) < 0.1;
  sj(0) = s / x;
  if (small) {
    const double x2 = x * x;
    sj(1) = x / 3.0 * (1.0 - x2 / 10.0 * (1.0 - x2 / 28.0 * (1.0 - x2 / 54.0 * (1.0 - x2 / 88.0))));
  } else {
    sj(1) = (sj(0) - c) / x;
  }
  if (n >= 2) {
    // Kept aside because the recurrence overwrites sj(0) and sj(1) with unscaled values.
    const double a0 = sj(0), a1 = sj(1);
    int m = start1(x, 200);
    // Orders beyond the one where j is about 10^-200 are given up, and nm tells the caller how far
    // the results go.
    if (m < n) {
      nm = m;
    } else {
      m = start2(x, n, 15);
    }
    double f = 0.0, f0 = 0.0, f1 = 1.0E-100;
    for (int k = m; k >= 0; --k) {
      // f1 stands for order k+1 and f0 for k+2, started from an arbitrary tiny value and 0. Going
      // down in order is the stable direction; the results are right only up to a common factor.
      f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj(k) = f;
      f0 = f1;
      f1 = f;
    }
    // After the loop f is the unscaled j_0 and f0 the unscaled j_1. The larger true value fixes
    // the scale, since either may be near a zero: at x = pi, j_0 vanishes while j_1 is 1/pi.
    const double cs = std::fabs(a0) > std::fabs(a1) ? a0 / f : a1 / f0;
    for (int k = 0; k <= nm; ++k) sj(k) *= cs;
  }
  dj(0) = small ? -sj(1) : (c - s / x) / x;
  for (int k = 1; k <= nm; ++k) dj(k) = sj(k - 1) - (k + 1.0) * sj(k) / x;
}

// Starts from the closed forms l! (2s)^l / d^(l+1) for n = l-1 and z (2l+2) / d times that for n =
// l, then raises n by recurrence.
float int_slater_bessel(int n, int l, float z, float s) {
  if (n < -1 || l < 0 || l > n + 1) return 0.0f;
  const float d = z * z + s * s;
  const float q = powi(2.0f * s / d, l);
  // l! in integers while it fits (l <= 12), then carried on in 32-bit reals.
  float fact = static_cast<float>(math_gen::factorial(std::min(l, 12)));
  for (int i = 13; i <= l; ++i) fact *= static_cast<float>(i);
  if (l == n + 1) return fact * q / d;
  const float il = z * static_cast<float>(2 * l + 2) * fact * q / (d * d);
  if (l == n) return il;
  float prev = fact * q / d;  // I(l-1)
  float cur = il;             // I(l)
  for (int k = l; k < n; ++k) {
    // Gives I(k+1) from I(k) and I(k-1). For l = 0, n = 1 one pass turns 1/d and 2z/d^2 into (6
    // z^2 - 2 s^2) / d^3.
    const float next = (2.0f * z * static_cast<float>(k + 2) * cur -
                        static_cast<float>((k + 1 - l) * (k + l + 2)) * prev) / d;
    prev = cur;
    cur = next;
  }
  return cur;
}

}  // namespace crystlib::spherical_harmonics
