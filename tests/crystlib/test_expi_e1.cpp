// exp(z)E1(z) against a 40-digit reference over the arguments the
// time-of-flight Lorentzian terms meet: real parts -60 to 60, imaginary parts
// 1e-6 to 50, either side of every switch between the power series and the
// continued fraction, and the negative real axis just above the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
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
  // Below the real axis, on it, and past the grids nearer than |z| = 100 it
  // is expi_e1's value itself; past the grids beyond |z| = 100 it is the
  // asymptotic series' value.
  for (const std::complex<double> z : {std::complex<double>(-10.0, -0.5), {-30.0, -0.0}, {-5.0, 40.0}, {0.2, 0.1},
                                       {-170.0, 0.0}, {180.0, -3.0}})
    EXPECT_EQ(expi_e1_tabled(z), expi_e1(z)) << "z=" << z;
  for (const std::complex<double> z : {std::complex<double>(180.0, 3.0), {-170.0, 0.5}}) {
    const std::complex<double> a = expi_e1(z), b = expi_e1_tabled(z);
    EXPECT_EQ(b, crystlib::tof_profiles::detail::expi_e1_asymptotic(z.real(), z.imag(), std::norm(z))) << "z=" << z;
    EXPECT_LE(std::abs(b - a), 1.0E-15 * std::abs(a)) << "z=" << z;
  }
  // On the cut's upper side the tabled value keeps the -pi*exp(x).
  for (const double x : {-8.3, -31.7}) {
    const double im = -3.141592653589793 * std::exp(x);
    EXPECT_NEAR(expi_e1_tabled({x, 0.0}).imag(), im, 1.0E-12 * std::fabs(im)) << "x=" << x;
  }
}

// Points a few units in the last place inside a grid's last column or row,
// where the offset added to round a point to its node rounds up past the
// grid: they take a node of the grids (or the forms past them) and keep
// expi_e1's value, on their own and along their rows. A node beside them is
// formed first, so that a point that took the slot of the next column's node
// would read that node's coefficients.
TEST(ScaledExponentialIntegral, PointsJustInsideAGridsLastColumnOrRowKeepTheirValue) {
  namespace dt = crystlib::tof_profiles::detail;
  using crystlib::tof_profiles::expi_e1;
  const struct {
    double x, y;       // the edge, approached from below in x (dir 0) or in y (dir 1)
    int dir;
    double xf, yf;     // the point whose node is formed first
  } edges[] = {
      {24.5, 3.0, 0, 24.0, 3.0},     // the unit grid's last column
      {10.0, 21.5, 1, 11.0, 0.2},    // its last row
      {101.0, 3.0, 0, 100.0, 3.0},   // the right grid of step 2
      {60.0, 23.0, 1, 62.0, 0.3},    // and its last row
      {-63.0, 23.0, 1, -61.0, 0.3},  // the left grid's last row
  };
  for (const auto& e : edges) {
    (void)dt::expi_e1_tabled({e.xf, e.yf});
    double v = e.dir == 0 ? e.x : e.y;
    for (int k = 0; k < 6; ++k) {
      v = std::nextafter(v, -HUGE_VAL);
      const std::complex<double> z(e.dir == 0 ? v : e.x, e.dir == 0 ? e.y : v);
      const std::complex<double> want = expi_e1(z), got = dt::expi_e1_tabled(z);
      EXPECT_LE(std::abs(got - want), 3.0E-14 * std::abs(want)) << "z=" << z << " got " << got << " want " << want;
      const dt::expi_e1_row row = dt::expi_e1_row_of(z.imag());
      const std::complex<double> along = dt::expi_e1_along(z.real(), row);
      EXPECT_LE(std::abs(along - want), 3.0E-14 * std::abs(want)) << "z=" << z << " along " << along;
    }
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

TEST(ScaledExponentialIntegral, TheAsymptoticSeriesHoldsExpiE1PastTheGrids) {
  using crystlib::tof_profiles::detail::expi_e1_asymptotic;
  using crystlib::tof_profiles::detail::expi_e1_tabled;
  // Regions of |z| >= 100 that no grid takes, each side of the bounds where
  // the number of terms changes, out to where the Lorentzian terms' rates
  // and widths take them, and near the real axis, where the imaginary part
  // is small beside the real one.
  const struct {
    double x0, x1, y0, y1;
  } regions[] = {
      {101.5, 130.0, 0.0, 23.0},  {100.0, 700.0, 0.0, 60.0},   {-700.0, -101.5, 1.0E-6, 60.0},
      {-60.0, 60.0, 100.0, 400.0}, {1000.0, 1.0E5, 0.0, 200.0}, {119.0, 121.0, 1.0E-3, 1.0},
      {149.0, 151.0, 0.0, 2.0},    {199.0, 201.0, 0.0, 2.0},   {299.0, 301.0, 0.0, 2.0},
      {999.0, 1001.0, 0.0, 2.0},
  };
  constexpr int kSteps = 40;
  for (const auto& r : regions) {
    double worst = 0.0, worst_imag = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
      for (int j = 0; j <= kSteps; ++j) {
        const std::complex<double> z(r.x0 + (r.x1 - r.x0) * i / kSteps, r.y0 + (r.y1 - r.y0) * j / kSteps);
        if (std::abs(z) < 100.0) continue;
        const std::complex<double> a = expi_e1(z), b = expi_e1_asymptotic(z.real(), z.imag(), std::norm(z));
        worst = std::max(worst, std::abs(b - a) / std::abs(a));
        if (a.imag() != 0.0) worst_imag = std::max(worst_imag, std::fabs(b.imag() - a.imag()) / std::fabs(a.imag()));
        EXPECT_EQ(b.imag() == 0.0, a.imag() == 0.0) << "z=" << z;
      }
    }
    // expi_e1's continued fraction carries up to 8e-16 of its own here (the
    // series about 3e-16, beside a 40-digit value near |z| = 300).
    EXPECT_LE(worst, 1.5E-15) << "x " << r.x0 << ".." << r.x1 << ", y " << r.y0 << ".." << r.y1;
    EXPECT_LE(worst_imag, 1.0E-14) << "x " << r.x0 << ".." << r.x1 << ", y " << r.y0 << ".." << r.y1;
  }
  // The tabled form takes the series just past the grids' far edges.
  for (const std::complex<double> z : {std::complex<double>(101.5, 0.5), {-101.5, 0.5}, {10.0, 100.0}}) {
    EXPECT_EQ(expi_e1_tabled(z), expi_e1_asymptotic(z.real(), z.imag(), std::norm(z))) << "z=" << z;
  }
}

// A row of constant imaginary part gives the tabled form's values bit for
// bit: rows on and between the grids' rows, at the edges of their reach, on
// the real axis from either side, below it and past the grids; along each the
// real parts cross every grid's edges, the origin's neighbourhood and the
// switch to the asymptotic series, walked up, down and in long jumps (the row
// carries the node it found last).
TEST(ScaledExponentialIntegral, ARowOfConstantImaginaryPartGivesTheTabledValuesBitForBit) {
  namespace dt = crystlib::tof_profiles::detail;
  const double rows[] = {0.0,  -0.0, 1.0E-12, 0.03, 0.0625, 0.2,   0.31,  0.5,   0.74,  1.0,  1.9,
                         2.49, 3.5,  5.0,     6.99, 7.0,    10.75, 11.49, 11.51, 21.49, 21.5, 22.6,
                         40.0, 99.9, 150.0,   -0.5, -3.0,   std::nan(""),
                         // Far from the axis on either side, where a grid row's
                         // number would not fit an int.
                         1.0E5, -1.0E5, 1.0E300, -1.0E300, HUGE_VAL, -HUGE_VAL};
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const double y : rows) {
    const dt::expi_e1_row row = dt::expi_e1_row_of(y);
    auto check = [&](double x) {
      const std::complex<double> want = dt::expi_e1_tabled({x, y}), got = dt::expi_e1_along(x, row);
      return bits(want.real()) == bits(got.real()) && bits(want.imag()) == bits(got.imag());
    };
    for (double x = -130.0; x <= 130.0; x += 0.0137) ASSERT_TRUE(check(x)) << "z = " << x << " + " << y << "i";
    for (double x = 130.0; x >= -130.0; x -= 0.0113) ASSERT_TRUE(check(x)) << "z = " << x << " + " << y << "i";
    for (int j = 0; j < 4000; ++j) {
      const double x = -130.0 + std::fmod(j * 37.77, 260.0);
      ASSERT_TRUE(check(x)) << "z = " << x << " + " << y << "i";
    }
  }
}

// Four real parts of one row at once give each one's value along the row bit
// for bit: groups within the stretch of the row's last node, groups wholly
// past the grids (taken together), groups whose lanes
// need different numbers of terms of the asymptotic series (either side of
// each bound) or all the same number (each number the series takes), groups with a lane on a grid of step 2, at its far edge or
// just past it, on rows either side of the grids' top row, next to the real
// axis and the cut, below the axis, past the series' range, and with lanes no
// window gives (NaN, infinities), and lanes more than a step of the unit grid
// apart, each on a node of its own.
TEST(ScaledExponentialIntegral, FourPointsOfARowAtOnceGiveEachPointsValueBitForBit) {
  namespace dt = crystlib::tof_profiles::detail;
  const double inf = HUGE_VAL, nan = std::nan("");
  // sqrt of the series' term-count bounds less 0.25^2, for rows of y = 0.25.
  auto at = [](double r2) { return std::sqrt(r2 - 0.0625); };
  const struct {
    double y;
    double x[4];
  } groups[] = {
      {3.0, {150.0, 160.0, 170.0, 180.0}},
      {3.0, {-150.0, -400.0, -2000.0, -1.0E5}},
      {0.25, {at(1.44E4) - 1.0E-9, at(1.44E4) + 1.0E-9, at(2.25E4) - 1.0E-9, at(2.25E4) + 1.0E-9}},
      {0.25, {at(4.0E4) - 1.0E-9, at(4.0E4) + 1.0E-9, at(9.0E4) - 1.0E-9, at(9.0E4) + 1.0E-9}},
      {0.25, {at(1.0E6) - 1.0E-7, at(1.0E6) + 1.0E-7, 130.0, -1.0E4}},
      {0.25, {-at(1.44E4) + 1.0E-9, 250.0, -at(1.0E6) - 1.0E-7, 5000.0}},
      // Every lane of as many terms, one group for each number of terms
      // (16, 15, 12, 10 and 8; 13 above).
      {0.25, {110.0, -111.0, 112.0, at(1.44E4) - 1.0E-9}},
      {0.25, {121.0, -125.0, 130.0, at(2.25E4) - 1.0E-9}},
      {0.25, {201.0, -220.0, 250.0, at(9.0E4) - 1.0E-9}},
      {0.25, {301.0, -500.0, 800.0, at(1.0E6) - 1.0E-7}},
      {0.25, {1001.0, -2000.0, 5000.0, 1.0E4}},
      // The grid of step 2 reaches 101; past 102 the lanes go together.
      {3.0, {100.5, 101.5, 102.0, 103.0}},
      {3.0, {-100.5, -101.5, -102.0, -103.0}},
      {3.0, {101.99, 102.0, 102.01, 150.0}},
      {3.0, {-102.0, -101.99, -150.0, 110.0}},
      // Rows about the top of the grids of step 2 (y below 23).
      {22.9, {-97.5, 97.5, 100.0, -200.0}},
      {24.0, {-97.5, 97.5, 0.0, -200.0}},
      {24.0, {-97.0, 97.5, 100.0, -200.0}},
      {60.0, {-80.0, 80.0, 0.0, 300.0}},
      // Next to the axis: the negative real axis is the cut's side.
      {0.0, {150.0, 200.0, 1.0E3, 1.0E4}},
      {0.0, {150.0, -150.0, 200.0, 300.0}},
      {1.0E-12, {-150.0, -200.0, -300.0, -400.0}},
      {2.0E-9, {-150.0, -200.0, -300.0, -400.0}},
      {-0.0, {150.0, 200.0, 300.0, 400.0}},
      {-3.0, {150.0, 200.0, 300.0, 400.0}},
      // Past the series' range (|z|^2 above 1e34) and lanes no window gives.
      {3.0, {1.0E17, 2.0E17, 150.0, 200.0}},
      {3.0, {150.0, nan, 200.0, 300.0}},
      {3.0, {inf, 150.0, -inf, 200.0}},
      {3.0, {nan, nan, nan, nan}},
      // Points on the grids and at the origin's neighbourhood.
      {3.0, {-20.3, 0.4, 5.5, 30.1}},
      {0.3, {-5.0, 0.2, 2.0, 8.0}},
  };
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const auto& g : groups) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(g.y), one = dt::expi_e1_row_of(g.y);
    double re[4], im[4];
    dt::expi_e1_along4(g.x, four, re, im);
    for (int j = 0; j < 4; ++j) {
      const std::complex<double> want = dt::expi_e1_along(g.x[j], one);
      EXPECT_EQ(bits(re[j]), bits(want.real())) << "z = " << g.x[j] << " + " << g.y << "i, got " << re[j];
      EXPECT_EQ(bits(im[j]), bits(want.imag())) << "z = " << g.x[j] << " + " << g.y << "i, got " << im[j];
    }
  }
  // Groups after a point that leaves its node in the row: all four within
  // the node's stretch (taken together), at its margins, just past them, and
  // straddling its edge; nodes of the unit grid on and between its rows, on
  // the real axis's row and far out (few terms), and of the grids of step 2.
  const struct {
    double y, prime;
    double x[4];
  } primed[] = {
      {3.0, 10.2, {9.6, 9.9, 10.2, 10.49}},
      {3.0, 10.2, {9.5 + 2.0E-9, 9.7, 10.0, 10.5 - 2.0E-9}},
      {3.0, 10.2, {9.5 + 5.0E-10, 9.7, 10.0, 10.2}},
      {3.0, 10.2, {10.1, 10.3, 10.5, 10.7}},
      {3.0, 40.3, {39.2, 39.9, 40.6, 40.99}},
      {3.0, -60.3, {-60.9, -60.5, -59.5, -59.1}},
      {0.31, 12.0, {11.6, 11.9, 12.2, 12.45}},
      {0.31, -8.0, {-8.4, -8.1, -7.9, -7.6}},
      {4.0, -20.0, {-20.4, -20.0, -19.8, -19.6}},
      {20.0, 20.0, {19.6, 19.9, 20.0, 20.4}},
      {3.0, 10.2, {9.7, std::nan(""), 10.0, 10.1}},
  };
  for (const auto& g : primed) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(g.y), one = dt::expi_e1_row_of(g.y);
    (void)dt::expi_e1_along(g.prime, four);
    double re[4], im[4];
    dt::expi_e1_along4(g.x, four, re, im);
    for (int j = 0; j < 4; ++j) {
      const std::complex<double> want = dt::expi_e1_along(g.x[j], one);
      EXPECT_EQ(bits(re[j]), bits(want.real())) << "z = " << g.x[j] << " + " << g.y << "i after " << g.prime;
      EXPECT_EQ(bits(im[j]), bits(want.imag())) << "z = " << g.x[j] << " + " << g.y << "i after " << g.prime;
    }
  }
  // Every node of the coarse grids along rows on, between and at the top of
  // their rows: the nodes keep from 2 to 18 terms (fewer the farther out),
  // and the four points about each one, within its stretch or across its
  // edge, give the one-at-a-time sums of all of them.
  for (const double y : {0.0, 0.31, 7.5, 11.2, 15.0, 21.2}) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(y), one = dt::expi_e1_row_of(y);
    for (double node = -100.0; node <= 100.0; node += 1.0) {
      (void)dt::expi_e1_along(node, four);
      const double x[4] = {node - 0.3, node - 0.1, node + 0.1, node + 0.45};
      double re[4], im[4];
      dt::expi_e1_along4(x, four, re, im);
      for (int j = 0; j < 4; ++j) {
        const std::complex<double> want = dt::expi_e1_along(x[j], one);
        ASSERT_TRUE(bits(re[j]) == bits(want.real()) && bits(im[j]) == bits(want.imag()))
            << "z = " << x[j] << " + " << y << "i after " << node;
      }
    }
  }
  // Walks of four neighbouring points through the far tails, as a
  // reflection's window takes them, on rows either side of the axis's
  // neighbourhood.
  for (const double y : {0.0, 0.31, 4.4, 23.5, 30.0}) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(y), one = dt::expi_e1_row_of(y);
    for (double x0 = -3000.0; x0 < 3000.0; x0 += 0.917) {
      const double x[4] = {x0, x0 + 0.23, x0 + 0.46, x0 + 0.69};
      double re[4], im[4];
      dt::expi_e1_along4(x, four, re, im);
      for (int j = 0; j < 4; ++j) {
        const std::complex<double> want = dt::expi_e1_along(x[j], one);
        ASSERT_TRUE(bits(re[j]) == bits(want.real()) && bits(im[j]) == bits(want.imag()))
            << "z = " << x[j] << " + " << y << "i";
      }
    }
  }
  // Four points far apart on formed nodes of the unit grid, or of the grid
  // of step 2 past its right end, whose nodes keep different numbers of
  // terms (more near the origin, fewer far out), in either order; then a
  // point within the last lane's node's stretch, which the row takes from
  // the node the group left in it.
  const struct {
    double y;
    double x[4];
    double after;
  } spread[] = {
      {0.31, {6.1, 12.2, 18.3, 23.9}, 23.8},
      {0.31, {23.9, 18.3, 12.2, 6.1}, 6.2},
      {0.31, {-6.1, -15.2, -31.3, -49.9}, -49.7},
      {4.4, {5.0, 9.3, 14.7, 22.1}, 22.3},
      {15.0, {-40.2, -20.1, 3.3, 21.4}, 21.2},
      {0.0, {5.2, 7.9, 16.4, 23.6}, 23.7},
      {3.0, {25.1, 40.3, 70.2, 99.8}, 100.3},
      {3.0, {99.8, 70.2, 40.3, 25.1}, 24.9},
  };
  for (const auto& g : spread) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(g.y), one = dt::expi_e1_row_of(g.y);
    for (int j = 0; j < 4; ++j) (void)dt::expi_e1_along(g.x[j], four);  // forms the nodes
    double re[4], im[4];
    dt::expi_e1_along4(g.x, four, re, im);
    for (int j = 0; j < 4; ++j) {
      const std::complex<double> want = dt::expi_e1_along(g.x[j], one);
      EXPECT_EQ(bits(re[j]), bits(want.real())) << "z = " << g.x[j] << " + " << g.y << "i";
      EXPECT_EQ(bits(im[j]), bits(want.imag())) << "z = " << g.x[j] << " + " << g.y << "i";
    }
    const std::complex<double> next = dt::expi_e1_along(g.after, four), want = dt::expi_e1_along(g.after, one);
    EXPECT_EQ(bits(next.real()), bits(want.real())) << "z = " << g.after << " + " << g.y << "i after the group";
    EXPECT_EQ(bits(next.imag()), bits(want.imag())) << "z = " << g.after << " + " << g.y << "i after the group";
  }
  // Walks of four points a step and a half apart, as the rise's row of a
  // sharp reflection takes them: every lane on a node of its own, across the
  // unit grid's ends (the grids of step 2, the origin's neighbourhood), its
  // top row and nodes of different numbers of terms. The first walk of a
  // row forms its nodes, the second takes them formed; the row's last node
  // carries from one group to the next.
  for (const double y : {0.0, 0.31, 4.4, 15.0, 21.2, 21.6}) {
    const dt::expi_e1_row four = dt::expi_e1_row_of(y), one = dt::expi_e1_row_of(y);
    for (int pass = 0; pass < 2; ++pass) {
      for (double x0 = -58.0; x0 < 30.0; x0 += 0.37) {
        const double x[4] = {x0, x0 + 1.6, x0 + 3.2, x0 + 4.8};
        double re[4], im[4];
        dt::expi_e1_along4(x, four, re, im);
        for (int j = 0; j < 4; ++j) {
          const std::complex<double> want = dt::expi_e1_along(x[j], one);
          ASSERT_TRUE(bits(re[j]) == bits(want.real()) && bits(im[j]) == bits(want.imag()))
              << "z = " << x[j] << " + " << y << "i, walk " << pass;
        }
      }
    }
  }
}

namespace {
// Groups of eight points of a row: whether the eight share a node, take
// nodes of one grid that keep different numbers of terms, or lie across
// several grids (the unit grid, those of step 2, the finer ones near the
// origin), with lanes past the grids, off the rows and no window gives
// beside them; and walks from the far tails through the origin's
// neighbourhood.
struct row_group {
  double y;
  double x[8];
};
std::vector<row_group> row_groups() {
  const double nan = std::nan(""), inf = HUGE_VAL;
  using group = row_group;
  std::vector<group> groups = {
      // within one node, and one grid's nodes of different numbers of terms
      {3.0, {10.01, 10.05, 10.1, 10.15, 10.2, 10.25, 10.3, 10.35}},
      {0.31, {6.1, 8.2, 12.2, 15.4, 18.3, 20.0, 22.7, 23.9}},
      {0.31, {23.9, 18.3, 12.2, 6.1, -6.1, -15.2, -31.3, -49.9}},
      {15.0, {-40.2, -20.1, 3.3, 21.4, -49.0, 0.0, 10.0, 24.2}},
      {3.0, {25.1, 40.3, 70.2, 99.8, 30.0, 26.0, 50.0, 60.0}},
      // across the grids near the origin, the unit grid and those of step 2
      {0.3, {0.4, 0.7, 1.1, 1.6, 2.3, 3.4, 4.9, 6.8}},
      {0.05, {-6.5, -4.4, -2.9, -1.7, -0.8, -0.45, 0.5, 5.3}},
      {2.0, {-8.0, -6.2, -5.1, -4.0, -2.5, -1.2, 5.5, 9.0}},
      {0.0, {0.36, 0.62, 1.3, 2.7, 5.01, 5.8, 7.2, 11.0}},
      {6.9, {-7.3, -3.0, -0.2, 0.0, 1.5, 4.0, 6.95, 7.5}},
      {0.3, {23.7, 24.2, 24.6, 30.0, 49.0, 0.9, 3.3, 2.1}},
      {0.3, {-49.8, -50.2, -51.0, -60.0, -99.0, -40.0, -1.1, -0.6}},
      // four points at a time on one finer grid near the origin (each half
      // of a group within 5 of it, on the same grid): of step 1/2, 1/4, 1/8
      // and 1/16, a row farther up, and the four straddling two of them
      {0.3, {3.6, 3.7, 3.8, 3.9, 4.3, 4.4, 4.5, 4.6}},
      {0.3, {-4.6, -4.5, -4.4, -4.3, -3.9, -3.8, -3.7, -3.6}},
      {0.3, {1.6, 1.65, 1.7, 1.75, 2.1, 2.15, 2.2, 2.25}},
      {0.3, {-2.25, -2.2, -2.15, -2.1, -1.75, -1.7, -1.65, -1.6}},
      {0.3, {0.8, 0.82, 0.84, 0.86, 1.05, 1.07, 1.09, 1.11}},
      {0.3, {-1.11, -1.09, -1.07, -1.05, -0.86, -0.84, -0.82, -0.8}},
      {0.3, {0.4, 0.45, 0.5, 0.55, -0.56, -0.5, -0.45, -0.41}},
      {2.6, {2.9, 3.0, 3.1, 3.2, -0.4, 0.1, 0.6, 1.2}},
      {2.6, {-3.2, -3.1, -3.0, -2.9, -1.2, -1.1, -1.0, -0.9}},
      {0.3, {2.4, 2.7, 2.9, 3.1, 1.3, 1.4, 1.5, 1.6}},
      // lanes past the grids, inside the smallest grid's hole, off the rows
      {0.3, {0.5, 0.9, 1.4, 150.0, 2.2, 3.1, 4.4, 5.6}},
      {0.3, {0.5, 0.9, 0.1, 1.4, 2.2, 3.1, 4.4, 5.6}},
      {0.01, {0.0, -0.0, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4}},
      {7.4, {0.5, 0.9, 1.4, 2.2, 3.1, 4.4, 5.6, 6.3}},
      {23.0, {-20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 40.0, 60.0}},
      {-0.0, {0.5, 0.9, 1.4, 2.2, 3.1, 4.4, 5.6, 6.3}},
      {-1.0, {0.5, 0.9, 1.4, 2.2, 3.1, 4.4, 5.6, 6.3}},
      // lanes no window gives
      {0.3, {0.5, nan, 1.4, 2.2, 3.1, 4.4, 5.6, 6.3}},
      {0.3, {0.5, 0.9, 1.4, 2.2, 3.1, 4.4, 5.6, inf}},
      {0.3, {-inf, 0.9, 1.4, 2.2, 3.1, 4.4, 5.6, 6.3}},
      {3.0, {10.0, 10.1, 10.2, 1.0E30, 10.3, 10.4, 10.5, 10.6}},
      // all past the grids, on the asymptotic series: lanes of different
      // numbers of terms, a row above the grids with small real parts, the
      // real axis (its negative half on the cut) and the series' far end
      {0.31, {120.0, 160.0, 210.0, 320.0, 1200.0, -150.0, -400.0, 2000.0}},
      {0.31, {-2000.0, -1200.0, -320.0, -210.0, -160.0, -120.0, 102.5, 104.0}},
      {100.0, {-90.0, -40.0, 0.0, 10.0, 50.0, 99.0, -101.0, 5.0}},
      {0.0, {150.0, 200.0, 300.0, 999.0, 1001.0, 3000.0, 1.0E16, 2.0E16}},
      {0.0, {150.0, 200.0, -150.0, 300.0, 999.0, 1001.0, 3000.0, 1.0E16}},
      {0.31, {1.0E17, 2.0E16, 150.0, 200.0, 300.0, 999.0, 1001.0, 3000.0}},
  };
  // Blocks as the engine fills them at a window's end: its first one to
  // seven points, the rest repeating the first.
  for (int filled = 1; filled < 8; ++filled) {
    group g{0.3, {}};
    for (int j = 0; j < 8; ++j) g.x[j] = j < filled ? 0.45 + 0.83 * j : 0.45;
    groups.push_back(g);
  }
  // Walks of eight neighbouring points from the far tails through the
  // origin's neighbourhood, on rows near the axis and farther up.
  for (const double y : {0.0, 0.04, 0.31, 2.2, 6.0}) {
    for (double x0 = -130.0; x0 < 130.0; x0 += 0.737) {
      group g{y, {}};
      for (int j = 0; j < 8; ++j) g.x[j] = x0 + 0.19 * j;
      groups.push_back(g);
    }
  }
  return groups;
}
}  // namespace

// Eight points of a row at once: each lane the bits expi_e1_along gives it
// one point after another, and the row left holding the node the
// one-at-a-time walk leaves in it, whether the eight share a node, take
// nodes of one grid that keep different numbers of terms, or lie across
// several grids (the unit grid, those of step 2, the finer ones near the
// origin), with lanes past the grids, off the rows and no window gives
// beside them. Each group is taken twice: first where its nodes may not be
// formed yet, then on formed nodes, from the node the first pass left.
TEST(ScaledExponentialIntegral, EightPointsOfARowAtOnceGiveEachPointsValueBitForBit) {
  namespace dt = crystlib::tof_profiles::detail;
  const double nan = std::nan("");
  const std::vector<row_group> groups = row_groups();
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // A row carries its last node from one group to the next of the same
  // imaginary part (and from a group's first pass to its second).
  dt::expi_e1_row eight = dt::expi_e1_row_of(nan), one = dt::expi_e1_row_of(nan);
  for (const auto& g : groups) {
    if (bits(g.y) != bits(eight.y)) eight = one = dt::expi_e1_row_of(g.y);
    for (int pass = 0; pass < 2; ++pass) {
      double re[8], im[8];
      dt::expi_e1_along8(g.x, eight, re, im);
      for (int j = 0; j < 8; ++j) {
        const std::complex<double> want = dt::expi_e1_along(g.x[j], one);
        ASSERT_TRUE(bits(re[j]) == bits(want.real()) && bits(im[j]) == bits(want.imag()))
            << "z = " << g.x[j] << " + " << g.y << "i (lane " << j << ", pass " << pass << "), got " << re[j] << " + "
            << im[j] << "i";
      }
      ASSERT_TRUE(eight.c == one.c && eight.k0 == one.k0 && bits(eight.lo) == bits(one.lo) &&
                  bits(eight.hi) == bits(one.hi) && bits(eight.zr) == bits(one.zr) && bits(eight.zi) == bits(one.zi))
          << "the row's node after the group at " << g.x[0] << " + " << g.y << "i (pass " << pass << ")";
    }
  }
}

// The same groups four points at a time, each half of a group in turn (four
// on the finer grids near the origin, across grids, on nodes of different
// numbers of terms, past the grids): each lane the bits expi_e1_along gives
// it, and the row left holding the node the one-at-a-time walk leaves.
TEST(ScaledExponentialIntegral, FourPointsAcrossTheGridsGiveEachPointsValueBitForBit) {
  namespace dt = crystlib::tof_profiles::detail;
  const double nan = std::nan("");
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  dt::expi_e1_row four = dt::expi_e1_row_of(nan), one = dt::expi_e1_row_of(nan);
  for (const auto& g : row_groups()) {
    if (bits(g.y) != bits(four.y)) four = one = dt::expi_e1_row_of(g.y);
    for (int pass = 0; pass < 2; ++pass) {
      for (int h = 0; h < 8; h += 4) {
        double re[4], im[4];
        dt::expi_e1_along4(g.x + h, four, re, im);
        for (int j = 0; j < 4; ++j) {
          const std::complex<double> want = dt::expi_e1_along(g.x[h + j], one);
          ASSERT_TRUE(bits(re[j]) == bits(want.real()) && bits(im[j]) == bits(want.imag()))
              << "z = " << g.x[h + j] << " + " << g.y << "i (lane " << j << " of half " << h / 4 << ", pass " << pass
              << "), got " << re[j] << " + " << im[j] << "i";
        }
        ASSERT_TRUE(four.c == one.c && four.k0 == one.k0 && bits(four.lo) == bits(one.lo) &&
                    bits(four.hi) == bits(one.hi) && bits(four.zr) == bits(one.zr) && bits(four.zi) == bits(one.zi))
            << "the row's node after the four at " << g.x[h] << " + " << g.y << "i (pass " << pass << ")";
      }
    }
  }
}
