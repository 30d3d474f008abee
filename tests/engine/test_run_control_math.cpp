// The engine's small mathematics: interval test, moment components, symmetry
// application, change of setting, and FFT smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/zvmath.h"

namespace zm = engine::zv_math;
using crystlib::mat3f;
using crystlib::vec3f;

namespace {

mat3f identity() {
  mat3f m;
  for (int i = 1; i <= 3; ++i) m(i, i) = 1.0f;
  return m;
}

TEST(EngineMath, Belong) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float x, low, high;
    bool in;
  };
  for (row r : {row{1.0f, 1.0f, 2.0f, true}, {2.0f, 1.0f, 2.0f, true}, {1.5f, 1.0f, 2.0f, true},
                {2.0001f, 1.0f, 2.0f, false}, {0.9999f, 1.0f, 2.0f, false}, {1.5f, 2.0f, 1.0f, false},
                {2.0f, 2.0f, 1.0f, false}, {nan, 1.0f, 2.0f, false}, {1.5f, nan, 2.0f, false}})
    EXPECT_EQ(zm::belong(r.x, r.low, r.high), r.in) << r.x << " " << r.low << " " << r.high;
}

TEST(EngineMath, MomentComponents) {
  struct row {
    float m, phi, theta;
  };
  for (row r : {row{2.0f, 30.0f, 60.0f}, {1.0f, 0.0f, 90.0f}, {3.5f, 225.0f, 10.0f}}) {
    const float rad = 3.14159265f / 180.0f;
    const vec3f cart{r.m * std::sin(r.theta * rad) * std::cos(r.phi * rad),
                     r.m * std::sin(r.theta * rad) * std::sin(r.phi * rad), r.m * std::cos(r.theta * rad)};
    vec3f v, w;
    zm::spherx_gam(r.m, r.phi, r.theta, 90.0f, v);
    zm::spherx_mat(r.m, r.phi, r.theta, identity(), vec3f{1.0f, 1.0f, 1.0f}, w);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(v(i), cart(i), 2e-6f) << i;
      EXPECT_NEAR(w(i), cart(i), 2e-6f) << i;
    }
  }
  // Axes at 120 degrees: the components rebuild the Cartesian vector.
  vec3f v;
  zm::spherx_gam(1.0f, 40.0f, 70.0f, 120.0f, v);
  const float rad = 3.14159265f / 180.0f;
  const float x = v(1) + v(2) * std::cos(120.0f * rad), y = v(2) * std::sin(120.0f * rad);
  EXPECT_NEAR(x, std::sin(70.0f * rad) * std::cos(40.0f * rad), 1e-6f);
  EXPECT_NEAR(y, std::sin(70.0f * rad) * std::sin(40.0f * rad), 1e-6f);
  // Scale factors and a general matrix: v = M (f u).
  mat3f M;
  M(1, 1) = 2;
  M(1, 2) = 1;
  M(2, 3) = -1;
  M(3, 1) = 0.5f;
  vec3f w;
  zm::spherx_mat(2.0f, 0.0f, 90.0f, M, vec3f{3.0f, 1.0f, 1.0f}, w);  // u = (2, 0, 0), f u = (6, 0, 0)
  EXPECT_NEAR(w(1), 12.0f, 1e-5f);
  EXPECT_NEAR(w(2), 0.0f, 1e-5f);
  EXPECT_NEAR(w(3), 3.0f, 1e-5f);
}

TEST(EngineMath, SymmetryAndSetting) {
  mat3f R;  // a fourfold rotation about z: (x, y, z) -> (-y, x, z)
  R(1, 2) = -1;
  R(2, 1) = 1;
  R(3, 3) = 1;
  const vec3f x{0.1f, 0.2f, 0.3f}, t{0.5f, 0.0f, 0.25f};
  vec3f y;
  zm::apsym(R, x, y, t, 0);
  EXPECT_EQ(y, (vec3f{-0.2f, 0.1f, 0.3f}));
  zm::apsym(R, x, y, t, 2);
  EXPECT_EQ(y, (vec3f{-0.2f + 1.0f, 0.1f, 0.3f + 0.5f}));
  vec3f same = x;
  zm::apsym(R, same, same, t, 1);  // the output may be the input
  EXPECT_EQ(same, (vec3f{-0.2f + 0.5f, 0.1f, 0.3f + 0.25f}));

  vec3f p{0.75f, 0.25f, 1.0f};
  zm::change_setting(identity(), vec3f{0.5f, 0.5f, 0.5f}, p);
  EXPECT_EQ(p, (vec3f{0.25f, -0.25f, 0.5f}));
  // The row vector times M: x(k) = sum_j (x(j) - o(j)) M(j, k).
  mat3f M;
  M(1, 2) = 1;
  M(2, 1) = 2;
  M(3, 3) = -1;
  vec3f q{1.0f, 2.0f, 3.0f};
  zm::change_setting(M, vec3f{}, q);
  EXPECT_EQ(q, (vec3f{4.0f, 1.0f, -3.0f}));
}

TEST(EngineMath, ComplexFFTAgainstTheSum) {
  const int nn = 16;
  std::vector<std::complex<double>> h(nn);
  std::vector<float> data(2 * nn);
  for (int k = 0; k < nn; ++k) {
    h[k] = {std::sin(0.7 * k) + 0.1 * k, std::cos(1.3 * k)};
    data[2 * k] = static_cast<float>(h[k].real());
    data[2 * k + 1] = static_cast<float>(h[k].imag());
  }
  for (int isign : {1, -1}) {
    std::vector<float> d = data;
    zm::four1(d, nn, isign);
    for (int j = 0; j < nn; ++j) {
      std::complex<double> s;
      for (int k = 0; k < nn; ++k) s += h[k] * std::polar(1.0, isign * 2.0 * M_PI * j * k / nn);
      EXPECT_NEAR(d[2 * j], s.real(), 1e-4) << isign << " " << j;
      EXPECT_NEAR(d[2 * j + 1], s.imag(), 1e-4) << isign << " " << j;
    }
  }
}

TEST(EngineMath, RealFFTPackingAndInverse) {
  const int n = 32;
  std::vector<float> x(n);
  for (int k = 0; k < n; ++k) x[k] = static_cast<float>(std::cos(0.4 * k) + 0.05 * k * k);
  std::vector<float> d = x;
  zm::realft(d, n, 1);
  // Packed terms against the sum H(j) = sum_k x(k) exp(2 pi i j k / n).
  auto term = [&](int j) {
    std::complex<double> s;
    for (int k = 0; k < n; ++k) s += static_cast<double>(x[k]) * std::polar(1.0, 2.0 * M_PI * j * k / n);
    return s;
  };
  EXPECT_NEAR(d[0], term(0).real(), 1e-3);
  EXPECT_NEAR(d[1], term(n / 2).real(), 1e-3);
  for (int j = 1; j < n / 2; ++j) {
    EXPECT_NEAR(d[2 * j], term(j).real(), 1e-3) << j;
    EXPECT_NEAR(d[2 * j + 1], term(j).imag(), 1e-3) << j;
  }
  zm::realft(d, n, -1);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k], x[k] * n / 2, 2e-3) << k;
}

TEST(EngineMath, SmoothingHalvesWhatPassesTheFilter) {
  // A constant over the transformed half: the zero-frequency term alone, so
  // the result is half the constant; the values beyond stay zero.
  std::vector<float> y(128, 0.0f);
  for (int i = 0; i < 64; ++i) y[i] = 3.0f;
  zm::smooft(y, 64, 10.0f, 0, 128);  // nmin = 84, m = 128, transforms of 64 values
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(y[i], 1.5f, 1e-5f) << i;
  for (int i = 64; i < 128; ++i) EXPECT_EQ(y[i], 0.0f) << i;

  // A slow wave passes with weight 1 - (pts j / m)^2, a fast one is removed.
  const int mo2 = 64;
  for (auto [j, pts, weight] : {std::tuple{2, 10.0f, 1.0f - (10.0f * 2 / 128) * (10.0f * 2 / 128)}, {20, 10.0f, 0.0f}}) {
    std::vector<float> w(128, 0.0f);
    for (int i = 0; i < mo2; ++i) w[i] = static_cast<float>(std::cos(2.0 * M_PI * j * i / mo2));
    zm::smooft(w, 100, pts, 0, 128);
    for (int i = 0; i < mo2; ++i)
      EXPECT_NEAR(w[i], 0.5f * weight * std::cos(2.0 * M_PI * j * i / mo2), 1e-4) << j << " " << i;
  }
}

TEST(EngineMath, SmoothingTooLongASeriesStops) {
  std::vector<float> y(128, 1.0f);
  try {
    zm::smooft(y, 100, 10.0f, 0, 64);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& stop) {
    EXPECT_STREQ(stop.what(), "=> Too many points for Fourier filtering!");
  }
  for (float v : y) EXPECT_EQ(v, 1.0f);  // nothing changed before the stop
}

}  // namespace
