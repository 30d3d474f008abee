// Solution of the normal equations of a cycle (dp_inv) and the direct cell of
// a phase with its standard deviations from the covariance of its reciprocal
// metric (direct, esd, errorp).
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;

// ---------------------------------------------------------------- dp_inv

namespace {

// rowr[j] -= f * rowh[j] for j = 0 .. n - 1.
void eliminate_plain(double* rowr, const double* rowh, double f, int n) {
  for (int j = 0; j < n; ++j) rowr[j] -= f * rowh[j];
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same four columns at a time with AVX (the same product and
// difference in each column).
__attribute__((target("avx"))) void eliminate_avx(double* rowr, const double* rowh, double f, int n) {
  const __m256d f4 = _mm256_set1_pd(f);
  int j = 0;
  for (; j + 4 <= n; j += 4)
    _mm256_storeu_pd(rowr + j, _mm256_sub_pd(_mm256_loadu_pd(rowr + j), _mm256_mul_pd(f4, _mm256_loadu_pd(rowh + j))));
  for (; j < n; ++j) rowr[j] -= f * rowh[j];
}
bool has_avx() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
void (*const eliminate)(double*, const double*, double, int) = has_avx() ? eliminate_avx : eliminate_plain;
#else
void (*const eliminate)(double*, const double*, double, int) = eliminate_plain;
#endif

}  // namespace

void dp_inv(float* a, int lda, float* b, int n, float& cond) {
  auto A = [&](int i, int j) -> float& { return a[(i - 1) + static_cast<size_t>(j - 1) * static_cast<size_t>(lda)]; };
  if (n <= 0) {
    cond = 0.0f;
    return;
  }
  if (n == 1) {
    cond = 1.0f;
    A(1, 1) = 1.0f / A(1, 1);
    b[0] = b[0] * A(1, 1);
    return;
  }
  // The work matrix holds the n refined parameters only (not the whole
  // MaxPARAM square: clearing that each cycle cost more than the solution).
  const size_t nn = static_cast<size_t>(n);
  std::vector<double> W(nn * nn), V(nn), S(nn), Dc(nn);
  std::vector<int> P(nn);
  auto w = [&](int i, int j) -> double& { return W[static_cast<size_t>(i - 1) * nn + static_cast<size_t>(j - 1)]; };

  // The norm of the input, then its correlation form: a diagonal scaling to
  // unit diagonal, so that parameters of very different magnitude do not
  // decide the pivots.
  cond = 0.0f;
  for (int k = 1; k <= n; ++k) {
    double rs = 0.0;
    for (int j = 1; j <= n; ++j) rs += std::fabs(static_cast<double>(A(k, j)));
    cond = std::max(cond, static_cast<float>(rs));
    const double dk = A(k, k);
    Dc[static_cast<size_t>(k - 1)] = dk > 0.0 ? 1.0 / std::sqrt(dk) : 1.0;
  }
  for (int i = 1; i <= n; ++i) {
    const double di = Dc[static_cast<size_t>(i - 1)];
    V[static_cast<size_t>(i - 1)] = static_cast<double>(b[i - 1]) * di;
    for (int j = 1; j <= n; ++j) w(i, j) = static_cast<double>(A(i, j)) * di * Dc[static_cast<size_t>(j - 1)];
  }
  // Row equilibration.
  for (int k = 1; k <= n; ++k) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s = std::max(s, std::fabs(w(k, j)));
    if (s == 0.0) s = 1.0;
    S[static_cast<size_t>(k - 1)] = s;
    P[static_cast<size_t>(k - 1)] = k;
    V[static_cast<size_t>(k - 1)] /= s;
    const double inv = 1.0 / s;
    for (int j = 1; j <= n; ++j) w(k, j) *= inv;
  }
  // Gauss-Jordan elimination with partial pivoting; the rows stay in place.
  for (int k = 1; k <= n; ++k) {
    if (k < n) {
      int t = k;
      float m = static_cast<float>(std::fabs(w(P[static_cast<size_t>(k - 1)], k)));
      for (int l = k + 1; l <= n; ++l) {
        const float c = static_cast<float>(std::fabs(w(P[static_cast<size_t>(l - 1)], k)));
        if (c > m) {
          m = c;
          t = l;
        }
      }
      std::swap(P[static_cast<size_t>(t - 1)], P[static_cast<size_t>(k - 1)]);
    }
    const int h = P[static_cast<size_t>(k - 1)];
    const double p = w(h, k);
    if (std::fabs(p) < static_cast<double>(1.0E-37f)) {
      ff::write_unit(7, "(a)", {" ==> Singular matrix!!, fix some parameters!"});
      io::mess_cons(" Singular matrix!!, fix some parameters!");
      io::stop_cond(" Singular Matrix!!", 1);
      return;
    }
    const double pinv = 1.0 / p;
    double* rowh = &w(h, 1);
    rowh[k - 1] = pinv;
    V[static_cast<size_t>(h - 1)] *= pinv;
    // Every column but the pivot's, in two runs on either side of it.
    for (int j = 0; j < k - 1; ++j) rowh[j] *= pinv;
    for (int j = k; j < n; ++j) rowh[j] *= pinv;
    for (int l = 1; l <= n; ++l) {
      if (l == k) continue;
      const int r = P[static_cast<size_t>(l - 1)];
      double* rowr = &w(r, 1);
      const double f = rowr[k - 1];
      if (f == 0.0) continue;
      V[static_cast<size_t>(r - 1)] -= V[static_cast<size_t>(h - 1)] * f;
      // The whole row; its pivot column is then given its own value.
      eliminate(rowr, rowh, f, n);
      rowr[k - 1] = -f * pinv;
    }
  }
  // Unscramble, undo the equilibration and the correlation scaling.
  for (int k = 1; k <= n; ++k) {
    const int m = P[static_cast<size_t>(k - 1)];
    const double dk = Dc[static_cast<size_t>(k - 1)];
    b[k - 1] = static_cast<float>(V[static_cast<size_t>(m - 1)] * dk);
    for (int l = 1; l <= n; ++l) {
      const int r = P[static_cast<size_t>(l - 1)];
      A(k, r) = static_cast<float>(w(m, l) / S[static_cast<size_t>(r - 1)] * dk * Dc[static_cast<size_t>(r - 1)]);
    }
  }
  float ninv = 0.0f;
  for (int k = 1; k <= n; ++k) {
    double rs = 0.0;
    for (int j = 1; j <= n; ++j) rs += std::fabs(static_cast<double>(A(k, j)));
    ninv = std::max(ninv, static_cast<float>(rs));
  }
  cond = ninv * cond;
}

void dp_inv(float& cond, int n) { dp_inv(&tp::RJAC(1, 1), tp::MaxPARAM, &tp::VX(1), n, cond); }

// ---------------------------------------------------------------- cell and its deviations

float errorp(const float V[6][6], const float d[6], float factor) {
  double s = 0.0;
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) s += (i == j ? 1.0 : 2.0) * d[i] * d[j] * V[i][j];
  return static_cast<float>(std::sqrt(std::max(0.0, s) * factor));
}

void esd(float V[6][6], float cell[6], float factor) {
  const double p[7] = {0, cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]};
  const double H = 4 * p[1] * p[2] * p[3] + p[4] * p[5] * p[6] - p[1] * p[4] * p[4] - p[2] * p[5] * p[5] -
                   p[3] * p[6] * p[6];
  float len[3], slen[3], ang[3], sang[3];
  float d[6];
  for (int k = 1; k <= 3; ++k) {
    const int l = k % 3 + 1, m = (k + 1) % 3 + 1;
    const double pk = p[k], pl = p[l], pm = p[m], ok = p[3 + k], ol = p[3 + l], om = p[3 + m];
    const double N = 4 * pl * pm - ok * ok;
    const float lk = static_cast<float>(std::sqrt(std::fabs(N / H)));
    len[k - 1] = lk;
    const double H2 = H * H;
    d[k - 1] = static_cast<float>(-static_cast<double>(lk) * lk * lk * lk);
    d[l - 1] = static_cast<float>((4 * pm * H - N * (4 * pk * pm - ol * ol)) / H2);
    d[m - 1] = static_cast<float>((4 * pl * H - N * (4 * pk * pl - om * om)) / H2);
    d[3 + k - 1] = static_cast<float>(-(2 * ok * H - N * (2 * pk * ok - ol * om)) / H2);
    d[3 + l - 1] = static_cast<float>(N * (2 * pl * ol - ok * om) / H2);
    d[3 + m - 1] = static_cast<float>(N * (2 * pm * om - ok * ol) / H2);
    slen[k - 1] = errorp(V, d, factor) / (2.0f * lk);
    const double Q = ol * om - 2 * pk * ok;
    const double R = (4 * pk * pm - ol * ol) * (4 * pk * pl - om * om);
    const double g = Q * Q / R;
    const double R2 = R * R;
    d[k - 1] = static_cast<float>(-4 * Q * (ok * R + Q * (8 * pk * pl * pm - pl * ol * ol - pm * om * om)) / R2);
    d[l - 1] = static_cast<float>(-4 * Q * Q * pk * (4 * pk * pm - ol * ol) / R2);
    d[m - 1] = static_cast<float>(-4 * Q * Q * pk * (4 * pk * pl - om * om) / R2);
    d[3 + k - 1] = static_cast<float>(-4 * Q * pk / R);
    d[3 + l - 1] = static_cast<float>(2 * Q * (om * R - Q * ol * (om * om - 4 * pk * pl)) / R2);
    d[3 + m - 1] = static_cast<float>(2 * Q * (ol * R - Q * om * (ol * ol - 4 * pk * pm)) / R2);
    const float s = errorp(V, d, factor);
    float a, sa;
    if (std::fabs(g) > 1.0E-10) {
      sa = static_cast<float>(s / (2 * std::sqrt(std::fabs(g * (1 - g)))) * 57.29577951308232);
      a = static_cast<float>(std::atan(std::sqrt(std::fabs(1 - g) / g)) * 57.29577951308232);
    } else if (!(R > 0.0)) {
      sa = 0.0f;  // no real cell
      a = 90.0f;
    } else {
      // Within 6e-4 degrees of 90 the square of the cosine loses the angle
      // and its deviation (both are of the form 0/0 there): take them from
      // the cosine Q / sqrt(R) itself, whose derivatives stay finite.
      const double R1 = 4 * pk * pm - ol * ol, R2 = 4 * pk * pl - om * om, sR = std::sqrt(R);
      const double dR[6] = {4 * pm * R2 + 4 * pl * R1, 4 * pk * R1, 4 * pk * R2, 0.0, -2 * ol * R2, -2 * om * R1};
      const double dQ[6] = {-2 * ok, 0.0, 0.0, -2 * pk, ol, om};
      const int slot[6] = {k - 1, l - 1, m - 1, 3 + k - 1, 3 + l - 1, 3 + m - 1};
      for (int i = 0; i < 6; ++i) d[slot[i]] = static_cast<float>(dQ[i] / sR - 0.5 * Q * dR[i] / (R * sR));
      const double cosa = Q / sR;
      a = static_cast<float>(std::acos(std::fabs(cosa)) * 57.29577951308232);
      sa = static_cast<float>(errorp(V, d, factor) / std::sqrt(1.0 - cosa * cosa) * 57.29577951308232);
    }
    if (Q < 0) a = 180.0f - a;
    if (std::fabs(V[3 + k - 1][3 + k - 1]) <= 1.0E-30f) sa = 0.0f;
    ang[k - 1] = a;
    sang[k - 1] = sa;
  }
  if (std::fabs(len[0] - len[1]) < 1.0E-9f) slen[0] = slen[1];
  for (int i = 0; i < 3; ++i) {
    cell[i] = len[i];
    cell[3 + i] = ang[i];
    V[i][i] = slen[i];
    V[3 + i][3 + i] = sang[i];
  }
}

void metric_covariance(int n, float V[6][6], float p[6], int ph) {
  int num[6];
  float mul[6];
  for (int i = 0; i < 6; ++i) {
    p[i] = tp::PAR(ph, 6 + i, n);
    num[i] = tp::LPAR(ph, 6 + i, n);
    mul[i] = num[i] != 0 ? tp::APAR(ph, 6 + i, n) : 0.0f;
  }
  for (int i = 0; i < 6; ++i) {
    for (int j = i; j < 6; ++j) {
      V[j][i] = 0.0f;
      if (num[i] != 0 && num[j] != 0) V[j][i] = mul[i] * tp::RJAC(num[j], num[i]) * mul[j];
      V[i][j] = V[j][i];
    }
  }
}

float volume_deviation(const float V[6][6], const float p[6]) {
  const double A = p[0], B = p[1], C = p[2], D = p[3], E = p[4], F = p[5];
  const double H = 4 * A * B * C + D * E * F - A * D * D - B * E * E - C * F * F;
  if (!(H > 0.0)) return 0.0f;
  // dV/dp = -(V / 2H) dH/dp with V = 2 / sqrt(H).
  const double f = -1.0 / (H * std::sqrt(H));
  const float d[6] = {static_cast<float>(f * (4 * B * C - D * D)), static_cast<float>(f * (4 * A * C - E * E)),
                      static_cast<float>(f * (4 * A * B - F * F)), static_cast<float>(f * (E * F - 2 * A * D)),
                      static_cast<float>(f * (D * F - 2 * B * E)), static_cast<float>(f * (D * E - 2 * C * F))};
  return errorp(V, d, 1.0f);
}

void direct(int n, float V[6][6], float cell[6], int ph) {
  metric_covariance(n, V, cell, ph);
  esd(V, cell, 1.0f);
}

}  // namespace engine::fcal1
