// Small numerical routines of the engine.
#include "engine/zvmath.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"

namespace engine::zv_math {

using crystlib::math_gen::cosd_sp;
using crystlib::math_gen::sind_sp;

bool belong(float x, float low, float high) { return low <= x && x <= high; }

// The first axis lies along x and the second at gamma from it, so the in-plane part is resolved on
// oblique axes. With m 1, phi 90, theta 90 and gamma 120, v(2) is 1/0.866 = 1.155 and v(1) is
// 0.5/0.866 = 0.577.
void spherx_gam(float m, float phi, float theta, float gamma, vec3f& v) {
  const float st = sind_sp(theta), sp = sind_sp(phi), cp = cosd_sp(phi), sg = sind_sp(gamma), cg = cosd_sp(gamma);
  v(1) = m * st * cp - m * st * sp * cg / sg;
  v(2) = m * st * sp / sg;
  v(3) = m * cosd_sp(theta);
}

void spherx_mat(float m, float phi, float theta, const mat3f& M, const vec3f& f, vec3f& v) {
  const float st = sind_sp(theta);
  const vec3f u{m * st * cosd_sp(phi), m * st * sind_sp(phi), m * cosd_sp(theta)};
  vec3f w;
  for (int j = 1; j <= 3; ++j) w(j) = f(j) * u(j);
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += M(i, j) * w(j);
    v(i) = s;
  }
}

void apsym(const mat3f& R, const vec3f& x, vec3f& y, const vec3f& t, int n) {
  const float fn = static_cast<float>(n);
  // The sums go into r first, so y may be the same object as x.
  vec3f r;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += R(i, j) * x(j);
    r(i) = s + fn * t(i);
  }
  y = r;
}

void change_setting(const mat3f& M, const vec3f& o, vec3f& x) {
  // The shifted position is copied before x is overwritten. M(j, k) is summed over its first
  // index, which applies the transpose of M to a column vector.
  const vec3f d{x(1) - o(1), x(2) - o(2), x(3) - o(3)};
  for (int k = 1; k <= 3; ++k) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += d(j) * M(j, k);
    x(k) = s;
  }
}

void four1(std::span<float> data, int nn, int isign) {
  auto d = [&](int i) -> float& { return data[static_cast<std::size_t>(i - 1)]; };
  const int n = 2 * nn;
  // Bit-reversal reordering: j is the reversed partner of i, and testing j > i exchanges each pair
  // once. With nn = 4 only the values starting at 3 and 5 change places.
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(d(j), d(i));
      std::swap(d(j + 1), d(i + 1));
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = 6.28318530717959 / (isign * mmax);
    // wpr equals cos(theta) - 1, written through the half angle to keep precision when theta is
    // small.
    const double wpr = -2.0 * std::sin(0.5 * theta) * std::sin(0.5 * theta), wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
      for (int i = m; i <= n; i += istep) {
        const int k = i + mmax;
        const float tempr = wrs * d(k) - wis * d(k + 1);
        const float tempi = wrs * d(k + 1) + wis * d(k);
        d(k) = d(i) - tempr;
        d(k + 1) = d(i + 1) - tempi;
        d(i) = d(i) + tempr;
        d(i + 1) = d(i + 1) + tempi;
      }
      // The old wr is kept because the update of wi still needs it.
      const double wtemp = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

void realft(std::span<float> data, int n, int isign) {
  auto d = [&](int i) -> float& { return data[static_cast<std::size_t>(i - 1)]; };
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const float c1 = 0.5f;
  float c2;
  if (isign == 1) {
    c2 = -0.5f;
    four1(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double wpr = -2.0 * std::sin(0.5 * theta) * std::sin(0.5 * theta), wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const int n2p3 = n + 3;
  // Terms i1 and i3 are mirror frequencies and are separated together; with n = 8, i = 2 handles
  // data 3, 4 with 7, 8. The middle term pairs with itself and would come out unchanged, so the
  // loop stops before it.
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n2p3 - i2, i4 = i3 + 1;
    const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
    const float h1r = c1 * (d(i1) + d(i3)), h1i = c1 * (d(i2) - d(i4));
    const float h2r = -c2 * (d(i2) + d(i4)), h2i = c2 * (d(i1) - d(i3));
    d(i1) = h1r + wrs * h2r - wis * h2i;
    d(i2) = h1i + wrs * h2i + wis * h2r;
    d(i3) = h1r - wrs * h2r + wis * h2i;
    d(i4) = -h1i + wrs * h2i + wis * h2r;
    const double wtemp = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  // The zero-frequency and Nyquist terms are both real and share the first complex slot. d(1) is
  // saved because it is overwritten before d(2) is formed.
  const float h1r = d(1);
  if (isign == 1) {
    d(1) = h1r + d(2);
    d(2) = h1r - d(2);
  } else {
    d(1) = c1 * (h1r + d(2));
    d(2) = c1 * (h1r - d(2));
    four1(data, n / 2, -1);
  }
}

void smooft(std::span<float> y, int n, float pts, int /*unused*/, int mmax) {
  // The length is the first power of 2 that covers n + 2 pts: n = 100 and pts = 10 need 120 and
  // give m = 128. It is checked before the padding below writes up to y(m).
  const int nmin = static_cast<int>(static_cast<float>(n) + 2.0f * pts);
  int m = 2;
  while (m < nmin) m *= 2;
  if (m > mmax || static_cast<std::size_t>(m) > y.size())
    tessival_inout::stop_cond("=> Too many points for Fourier filtering!", 1);
  auto d = [&](int i) -> float& { return y[static_cast<std::size_t>(i - 1)]; };
  const float cnst = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  for (int j = n + 1; j <= m; ++j) d(j) = 0.0f;
  const int mo2 = m / 2;
  realft(y, mo2, 1);
  d(1) = d(1) / static_cast<float>(mo2);
  float fac = 1.0f;
  for (int j = 1; j <= mo2 - 1; ++j) {
    const int k = 2 * j + 1;
    // The factor falls parabolically and is clamped at zero; after that this test fails and the
    // remaining terms are cleared. With m = 128 and pts = 10, j = 12 still keeps 0.121/mo2 and j =
    // 13 gives zero.
    if (std::fabs(fac) > 1.0e-8f) {
      const float fj = static_cast<float>(j);
      fac = std::max(0.0f, (1.0f - cnst * fj * fj) / static_cast<float>(mo2));
      d(k) = fac * d(k);
      d(k + 1) = fac * d(k + 1);
    } else {
      d(k) = 0.0f;
      d(k + 1) = 0.0f;
    }
  }
  d(2) = std::max(0.0f, (1.0f - 0.25f * pts * pts) / static_cast<float>(mo2)) * d(2);
  realft(y, mo2, -1);
}

}  // namespace engine::zv_math
