// exp(z)E1(z) against a 40-digit reference over the arguments the
// time-of-flight Lorentzian terms meet: real parts -60 to 60, imaginary parts
// 1e-6 to 50, either side of every switch between the power series and the
// continued fraction, and the negative real axis just above the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"

using crystlib::tof_profiles::expi_e1;

namespace {

struct ref_row {
  std::complex<double> z, value;
};

std::vector<ref_row> reference() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/expi_e1_reference.txt");
  EXPECT_TRUE(in.good());
  std::vector<ref_row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    double a, b, c, d;
    if (is >> a >> b >> c >> d) rows.push_back({{a, b}, {c, d}});
  }
  return rows;
}

}  // namespace

TEST(ScaledExponentialIntegral, MatchesTheHighPrecisionReferenceOverTheProfileArguments) {
  const auto rows = reference();
  ASSERT_GT(rows.size(), 300u);
  // Relative error of the complex value, and of its imaginary part alone:
  // that is the Lorentzian term, far smaller than the real part where z lies
  // near the real axis (next to the cut it carries the -pi*exp(x)).
  constexpr double kBound = 1.0E-14, kBoundIm = 1.0E-13;
  for (const ref_row& r : rows) {
    const std::complex<double> v = expi_e1(r.z);
    EXPECT_LE(std::abs(v - r.value), kBound * std::abs(r.value)) << "z=" << r.z << " got " << v << " want " << r.value;
    EXPECT_LE(std::fabs(v.imag() - r.value.imag()), kBoundIm * std::fabs(r.value.imag()))
        << "z=" << r.z << " got " << v << " want " << r.value;
  }
}

TEST(ScaledExponentialIntegral, KeepsTheConjugateSymmetryTheCutAndTheLimits) {
  // exp(conj z)E1(conj z) = conj(exp(z)E1(z)) off the cut, on either route.
  for (const std::complex<double> z : {std::complex<double>(1.5, 0.7), {-30.0, 2.0}, {-45.0, 0.3}, {25.0, 10.0},
                                       {-60.0, 1.0E-10}, {-0.5, 30.0}}) {
    const std::complex<double> a = expi_e1(z), b = expi_e1(std::conj(z));
    EXPECT_LE(std::abs(b - std::conj(a)), 1.0E-15 * std::abs(a)) << "z=" << z;
  }
  // On the negative real axis a zero imaginary part lies above the cut, a
  // negative zero below it: imaginary part -pi*exp(x) or +pi*exp(x).
  for (const double x : {-5.0, -30.0, -55.0}) {
    const double im = -3.141592653589793 * std::exp(x);
    EXPECT_NEAR(expi_e1({x, 0.0}).imag(), im, 1.0E-13 * std::fabs(im)) << "x=" << x;
    EXPECT_NEAR(expi_e1({x, -0.0}).imag(), -im, 1.0E-13 * std::fabs(im)) << "x=" << x;
  }
  EXPECT_EQ(expi_e1({0.0, 0.0}), std::complex<double>(1.0E+300, 0.0));
  // Far out the value is 1/z; overflow-free, and a NaN gives a NaN.
  EXPECT_LE(std::abs(expi_e1({3.0E17, -4.0E17}) - 1.0 / std::complex<double>(3.0E17, -4.0E17)), 1.0E-34);
  EXPECT_TRUE(std::isfinite(std::abs(expi_e1({-1.0E200, 1.0E200}))));
  EXPECT_TRUE(std::isnan(expi_e1({std::nan(""), 1.0}).real()));
}

TEST(ScaledExponentialIntegral, TheShapesTabledFormHoldsTheReferenceAcrossItsNodesAndGrids) {
  using crystlib::tof_profiles::detail::expi_e1_tabled;
  // The reference's arguments, to the bounds of expi_e1 itself.
  for (const ref_row& r : reference()) {
    const std::complex<double> v = expi_e1_tabled(r.z);
    EXPECT_LE(std::abs(v - r.value), 1.0E-14 * std::abs(r.value)) << "z=" << r.z << " got " << v;
    EXPECT_LE(std::fabs(v.imag() - r.value.imag()), 1.0E-13 * std::fabs(r.value.imag())) << "z=" << r.z << " got " << v;
  }
  // Either side of the midpoints between nodes, of the edges of each grid
  // and of the nodes too near the origin, where the expansion used changes:
  // the value agrees with expi_e1 there (both carry about 5e-15 of their own).
  const double eps = 1.0E-9;
  const struct {
    double x, y;
  } edges[] = {
      {-20.5, 3.0},  {-7.5, 0.5},   {3.0, 10.5},  {-50.5, 2.0}, {24.5, 4.0},   {12.0, 21.5},  {-6.5, 0.2},
      {6.0, 0.75},   {0.3, 6.25},   {-3.0, 0.25}, {2.875, 1.0}, {-1.375, 0.6}, {0.6, 1.375},  {-45.2, 1e-6},
      {37.0, 9.0},   {101.0, 3.0},  {60.0, 23.0}, {-75.0, 0.5}, {-101.0, 3.0}, {-63.0, 21.5},
      {0.6875, 0.3}, {-0.34375, 0.05}, {0.15, 0.40625}, {-1.1875, 0.9}, {0.3, 0.2},
  };
  for (const auto& e : edges) {
    for (const double dx : {-eps, eps}) {
      for (const double dy : {-eps, eps}) {
        const std::complex<double> z(e.x + dx, std::max(e.y + dy, 0.0));
        const std::complex<double> a = expi_e1(z), b = expi_e1_tabled(z);
        EXPECT_LE(std::abs(b - a), 3.0E-14 * std::abs(a)) << "z=" << z << " got " << b << " want " << a;
        EXPECT_LE(std::fabs(b.imag() - a.imag()), 3.0E-13 * std::fabs(a.imag())) << "z=" << z;
      }
    }
  }
  // Below the real axis, on it, and far out it is expi_e1's value itself.
  for (const std::complex<double> z : {std::complex<double>(-10.0, -0.5), {-30.0, -0.0}, {180.0, 3.0}, {-5.0, 40.0},
                                       {0.2, 0.1}, {-170.0, 0.5}})
    EXPECT_EQ(expi_e1_tabled(z), expi_e1(z)) << "z=" << z;
  // On the cut's upper side the tabled value keeps the -pi*exp(x).
  for (const double x : {-8.3, -31.7}) {
    const double im = -3.141592653589793 * std::exp(x);
    EXPECT_NEAR(expi_e1_tabled({x, 0.0}).imag(), im, 1.0E-12 * std::fabs(im)) << "x=" << x;
  }
}

TEST(ScaledExponentialIntegral, TheTabledFormKeepsItsDigitsAtThePointsFarthestFromItsNodes) {
  using crystlib::tof_profiles::detail::expi_e1_tabled;
  // Next to the corners of the cells of every step a grid may have, where
  // the expansion about the nearest node is taken farthest out and the terms
  // a node keeps are tried hardest: real parts to +-110, imaginary parts to
  // 26, from |z| = 0.3 on (the series takes over below 0.375).
  for (const double s : {2.0, 1.0, 0.5, 0.25, 0.125, 0.0625}) {
    const int mx = std::min(60, static_cast<int>(110.0 / s)), ny = std::min(26, static_cast<int>(26.0 / s));
    for (int m = -mx; m <= mx; ++m) {
      for (int n = 0; n <= ny; ++n) {
        for (const double cx : {-0.499, 0.499}) {
          for (const double cy : {-0.499, 0.499}) {
            const std::complex<double> z((m + cx) * s, std::max((n + cy) * s, 0.0));
            if (std::abs(z) < 0.3 || std::abs(z) > 110.0) continue;
            const std::complex<double> a = expi_e1(z), b = expi_e1_tabled(z);
            ASSERT_LE(std::abs(b - a), 3.0E-14 * std::abs(a)) << "z=" << z << " got " << b << " want " << a;
            ASSERT_LE(std::fabs(b.imag() - a.imag()), 3.0E-13 * std::fabs(a.imag())) << "z=" << z;
          }
        }
      }
    }
  }
}
