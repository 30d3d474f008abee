// Radial integrals of the magnetic form-factor models: the Slater-Bessel
// integral and the <j_L> of Slater-type, hydrogen-like and tabulated radial
// densities, with their derivatives with respect to the exponent. Every
// factorial is taken through lgamma in double, so no quantum number
// overflows an integer product.
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "crystlib/otl_io_mess.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/flipr.h"
#include "engine/flipr_internal.h"

namespace engine::flipr_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;

namespace {

constexpr double pi_d = 3.14159265358979323846;

// Sum of the Gauss hypergeometric series 2F1(a, b; c; x), 0 <= x <= 1/2.
double hyp2f1(double a, double b, double c, double x) {
  double term = 1.0, sum = 1.0;
  for (int j = 0; j < 4000; ++j) {
    term *= (a + j) * (b + j) / ((c + j) * (j + 1.0)) * x;
    sum += term;
    if (std::fabs(term) <= 1.0e-17 * std::fabs(sum)) break;
  }
  return sum;
}

// Integral for l > n + 1, where the recurrence has no closed start:
//   sqrt(pi) k^l Gamma(n+3+l) / (2^(l+1) Gamma(l+3/2) S^((n+3+l)/2)) F(t),
// F = 2F1(a, b; l+3/2; t), a = (n+3+l)/2, b = (l-n-1)/2, t = k^2/S, S =
// k^2 + z^2 (Pfaff's transformation of the series in -k^2/z^2). Above
// t = 1/2 the series is continued to 1 - t, where it converges fast.
double slater_bessel_series(int n, int l, double z, double k) {
  if (k == 0.0) return 0.0;  // l > 0 here
  const double S = k * k + z * z;
  const double t = k * k / S;
  const double a = 0.5 * (n + 3 + l), b = 0.5 * (l - n - 1), c = l + 1.5;
  double F;
  if (t <= 0.5) {
    F = hyp2f1(a, b, c, t);
  } else {
    const double lc = std::lgamma(c);
    const double g1 = std::exp(lc + std::lgamma(0.5) - std::lgamma(c - a) - std::lgamma(c - b));
    const double g2 = -2.0 * std::sqrt(pi_d) * std::exp(lc - std::lgamma(a) - std::lgamma(b));  // Gamma(-1/2)
    F = g1 * hyp2f1(a, b, 0.5, 1.0 - t) + std::sqrt(1.0 - t) * g2 * hyp2f1(c - a, c - b, 1.5, 1.0 - t);
  }
  const double lp = std::lgamma(n + 3.0 + l) - std::lgamma(c) - (l + 1) * std::log(2.0) - 0.5 * (n + 3 + l) * std::log(S) +
                    l * std::log(k);
  return std::sqrt(pi_d) * std::exp(lp) * F;
}

// Coefficient list of a radial function built from a first power, a count
// and a coefficient per term.
radial_fn make_fn(int pw, double beta, double z) {
  radial_fn f;
  f.pw = pw;
  f.beta = beta;
  f.z = z;
  return f;
}

std::set<std::tuple<int, int, int>> itb_warned;

}  // namespace

double lfact(int n) { return n < 2 ? 0.0 : std::lgamma(n + 1.0); }

double fact(int n) {
  double p = 1.0;
  for (int i = 2; i <= n; ++i) p *= i;
  return p;
}

double int_slater_bessel(int n, int l, double z, double k) {
  if (l < 0 || n + l + 3 <= 0) return 0.0;
  if (n < -1 || l > n + 1) return slater_bessel_series(n, l, z, k);
  const double S = k * k + z * z;
  const double q = std::pow(2.0 * k / S, l);
  const double fl = std::exp(lfact(l));
  const double first = fl * q / S;  // I(l-1)
  if (l == n + 1) return first;
  const double second = (2.0 * l + 2.0) * fl * z * q / (S * S);  // I(l)
  if (l == n) return second;
  double prev = first, cur = second;
  for (int m = l + 1; m <= n; ++m) {
    const double next = (2.0 * z * (m + 1) * cur - double(m - l) * double(m + l + 1) * prev) / S;
    prev = cur;
    cur = next;
  }
  return cur;
}

radial_fn slater_fn(int n, double zeta) {
  radial_fn f = make_fn(n, zeta, zeta);
  f.nt = 1;
  f.c[0] = std::exp(0.5 * ((2 * n + 3) * std::log(2.0 * zeta) - lfact(2 * n + 2)));
  return f;
}

radial_fn hydrogen_fn(int n, int l, double zeff) {
  const double alpha = 2.0 * zeff * inv_a0 / n;
  const int p = n - l - 1;
  radial_fn f = make_fn(l, 0.5 * alpha, zeff);
  f.nt = p + 1;
  const double la = std::log(alpha);
  const double lnorm = 0.5 * (3.0 * la + lfact(p) - std::log(2.0 * n) - lfact(n + l));
  for (int i = 0; i <= p; ++i) {
    const double v = lnorm + lfact(n + l) - lfact(p - i) - lfact(2 * l + 1 + i) - lfact(i) + (l + i) * la;
    f.c[i] = (i % 2 ? -1.0 : 1.0) * std::exp(v);
  }
  return f;
}

double radial_value(const radial_fn& f, double r) {
  double s = 0.0, rp = std::pow(r, f.pw);
  for (int i = 0; i < f.nt; ++i, rp *= r) s += f.c[i] * rp;
  return s * std::exp(-f.beta * r);
}

void product_integral(const radial_fn& a, const radial_fn& b, int L, double k, double& v, double& da, double& db) {
  v = da = db = 0.0;
  const double z = a.beta + b.beta;
  for (int i = 0; i < a.nt; ++i)
    for (int j = 0; j < b.nt; ++j) {
      const int p = a.pw + i + b.pw + j;
      const double cc = a.c[i] * b.c[j];
      const double I0 = int_slater_bessel(p, L, z, k);
      const double I1 = int_slater_bessel(p + 1, L, z, k);
      v += cc * I0;
      da += cc * ((a.pw + i + 1.5) / a.z * I0 - a.beta / a.z * I1);
      db += cc * ((b.pw + j + 1.5) / b.z * I0 - b.beta / b.z * I1);
    }
}

void check_slater(double zeta) {
  if (zeta <= 0.0) stop_cond("Slater exponent smaller or equal zero in Slater-type radial function", 1);
}

void check_hydrogen(int n, int l, double zeff) {
  if (l + 1 > n || n - l > 24) stop_cond(" Invalid n in hydrogen-like radial function", 1);
  if (zeff <= 0.0) stop_cond("Zeff smaller or equal zero in hydrogen-like radial function", 1);
}

namespace {
void squared_integrals(const radial_fn& f, int lmax, float k, float* rj, float* drj, int len) {
  for (int i = 0; i <= lmax / 2 && i < len; ++i) {
    double v, da, db;
    product_integral(f, f, 2 * i, k, v, da, db);
    rj[i] = static_cast<float>(v);
    drj[i] = static_cast<float>(da + db);
  }
}
void clear(float* rj, float* drj, int len) {
  for (int i = 0; i < len; ++i) rj[i] = drj[i] = 0.0f;
}
}  // namespace

void irj_slater(int n, int lmax, float zeff, float k, float* rj, float* drj, int len) {
  clear(rj, drj, len);
  check_slater(zeff);
  squared_integrals(slater_fn(n, zeff), lmax, k, rj, drj, len);
}

void irj_hydrog(int n, int l, int lmax, float zeff, float k, float* rj, float* drj, int len) {
  clear(rj, drj, len);
  check_hydrogen(n, l, zeff);
  squared_integrals(hydrogen_fn(n, l, zeff), lmax, k, rj, drj, len);
}

void irj_sp(int ns, int np, float zp, float zs, float k, float* rj, float* drj) {
  rj[0] = drj[0] = drj[1] = 0.0f;
  check_hydrogen(ns, 0, zs);
  check_hydrogen(np, 1, zp);
  double v, ds, dp;
  product_integral(hydrogen_fn(ns, 0, zs), hydrogen_fn(np, 1, zp), 1, k, v, ds, dp);
  rj[0] = static_cast<float>(v);
  drj[0] = static_cast<float>(dp);
  drj[1] = static_cast<float>(ds);
}

void irj_itb(int ipat, int iff, float s2, float* rj, float* drj, int len) {
  clear(rj, drj, len);
  const bool known = iff >= 1 && iff <= N_SPE && ipat >= 1 && ipat <= NPATT;
  for (int i = 0; i < len && i < 4; ++i) {
    bool present = known;
    if (known) {
      present = false;
      for (int m = 1; m <= 7; ++m) present = present || AC(7 * i + m, iff, ipat) != 0.0f;
    }
    if (!present) {
      if (itb_warned.insert({ipat, iff, i}).second)
        crystlib::io_messages::error_message(
            "Magnetic form-factor species " + (known ? NAM(iff, ipat) : std::to_string(iff)) + " of pattern " +
            std::to_string(ipat) + " has no coefficients of <j" + std::to_string(2 * i) + ">: taken as 0");
      continue;
    }
    double v = AC(7 * i + 7, iff, ipat);
    for (int m = 0; m < 3; ++m) v += AC(7 * i + 2 * m + 1, iff, ipat) * std::exp(-AC(7 * i + 2 * m + 2, iff, ipat) * s2);
    if (i > 0) v *= s2;
    rj[i] = static_cast<float>(v);
  }
}

void real_harmonics(int lmax, double x, double y, double z, double* Y) {
  // Q(l, m) = P(l, m)(z) / (1 - z^2)^(m/2), by the upward recurrence in l;
  // (x + i y)^m = sin^m(theta) (cos m phi + i sin m phi).
  constexpr double inv4pi = 1.0 / (4.0 * pi_d);
  double cm = 1.0, sm = 0.0, qmm = 1.0;
  for (int m = 0; m <= lmax; ++m) {
    if (m > 0) {
      const double c = cm * x - sm * y;
      sm = cm * y + sm * x;
      cm = c;
      qmm *= -(2.0 * m - 1.0);
    }
    double q2 = 0.0, q1 = qmm;
    for (int l = m; l <= lmax; ++l) {
      double q;
      if (l == m) q = qmm;
      else if (l == m + 1) q = (2.0 * m + 1.0) * z * qmm;
      else q = ((2.0 * l - 1.0) * z * q1 - (l + m - 1.0) * q2) / (l - m);
      if (l > m) q2 = q1, q1 = q;
      if (m == 0) {
        Y[l * l + l] = std::sqrt((2 * l + 1) * inv4pi) * q;
      } else {
        const double N = std::sqrt((2 * l + 1) * 2.0 * inv4pi * std::exp(lfact(l - m) - lfact(l + m)));
        Y[l * l + l + m] = N * q * cm;
        Y[l * l + l - m] = N * q * sm;
      }
    }
  }
}

void reset_itb_warnings() { itb_warned.clear(); }

}  // namespace engine::flipr_mod
