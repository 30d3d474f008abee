// The plotter's spline, derivative, smoothing and sort against independent
// values (scipy's clamped CubicSpline, numpy's convolution: see
// scripts/gen_tarquil_math_fixture.py) and the exact cases of a line and a
// spike.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "plotter/tqr_math.h"

using crystlib::farray;
namespace tm_ = tarquil::math;

namespace {

// Holds the fixture's float inputs beside the expected results in double. The farrays count from 1
// and the vectors from 0, so point i is checked against element i - 1.
struct oracle {
  farray<float, 1> x, y;
  std::vector<double> y2, dy;
  std::vector<std::pair<float, double>> values;
  farray<float, 1> ys;
  std::vector<double> conv;
};

// Reads three counted blocks in a fixed order: spline points, spline values, smoothing points.
// Comment lines are skipped before the first and third block only. If the file cannot be opened, n
// stays 0 and the loops do not run.
oracle read_oracle() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/plotter/math_oracle.txt");
  oracle o;
  std::string word;
  int n = 0;
  // std::ws also eats the line end left by the previous number, so peek sees the first character
  // of the next line. The word variable is only scratch space here.
  auto skip_comments = [&] {
    while (in >> std::ws && in.peek() == '#') std::getline(in, word);
  };
  skip_comments();
  in >> word >> n;
  o.x.allocate(n);
  o.y.allocate(n);
  for (int i = 1; i <= n; ++i) {
    double a, b;
    in >> o.x(i) >> o.y(i) >> a >> b;
    o.y2.push_back(a);
    o.dy.push_back(b);
  }
  in >> word >> n;
  for (int i = 0; i < n; ++i) {
    float t;
    double v;
    in >> t >> v;
    o.values.emplace_back(t, v);
  }
  skip_comments();
  in >> word >> n;
  o.ys.allocate(n);
  for (int i = 1; i <= n; ++i) {
    double c;
    in >> o.ys(i) >> c;
    o.conv.push_back(c);
  }
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; the
  // caller therefore runs on after a failure.
  EXPECT_TRUE(in) << "fixture unreadable";
  return o;
}

}  // namespace

TEST(TarquilMath, SplineAgainstClampedCubicSpline) {
  const oracle o = read_oracle();
  const int n = o.x.size();
  // Stops on an empty fixture, whose loops would otherwise check nothing.
  ASSERT_EQ(n, 12);
  farray<float, 1> y2(n), dy(n);
  tm_::derivee_seconde(o.x, o.y, n, y2);
  // The tolerance is absolute, 0.06 at each point, so values near zero are not held to a relative
  // error.
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(y2(i), o.y2[i - 1], 2e-5 * 3000) << "y2 at point " << i;
  for (const auto& [t, v] : o.values) {
    float value = -1;
    tm_::splint(o.x, o.y, n, y2, t, value);
    // The fixed 1e-3 keeps the bound usable near zero: a value of 100 may be off by 0.002 + 0.001
    // = 0.003.
    EXPECT_NEAR(value, v, 2e-5 * std::fabs(v) + 1e-3) << "spline at " << t;
    float once = -1;
    tm_::interpolation_cubic_spline(o.x, o.y, n, t, once);
    // Exact equality: the one-call form must give the same float as derivee_seconde followed by
    // splint.
    EXPECT_EQ(once, value) << "one-call spline at " << t;
  }
  tm_::derivee_premiere(o.x, o.y, n, dy, y2);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(dy(i), o.dy[i - 1], 1e-4 * 800) << "derivative at point " << i;
}

TEST(TarquilMath, StraightLineAndDegenerateIntervals) {
  farray<float, 1> x(5), y(5), y2(5), dy(5);
  for (int i = 1; i <= 5; ++i) {
    // Gives x = 1.5, 3, 5.5, 9, 13.5, so a formula that took the steps as equal would miss the
    // slope of -2.
    x(i) = 1.0f + 0.5f * static_cast<float>(i * i);  // uneven steps
    y(i) = 3.0f - 2.0f * x(i);
  }
  tm_::derivee_seconde(x, y, 5, y2);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(y2(i), 0.0f, 1e-5f);
  tm_::derivee_premiere(x, y, 5, dy, y2);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(dy(i), -2.0f, 1e-4f) << "slope at point " << i;
  float v = 0;
  tm_::splint(x, y, 5, y2, x(3), v);
  EXPECT_EQ(v, y(3));

  // Two points closer than 1.0e-6: the value is left as it was.
  farray<float, 1> cx(2), cy(2), cy2(2);
  cx(1) = 1.0f;
  // Floats just above 1 are about 1.19e-7 apart, so this rounds to the next float: the two points
  // differ, yet lie within 1.0e-6.
  cx(2) = 1.0f + 1.0e-7f;
  cy(1) = 1;
  cy(2) = 2;
  float kept = 42.0f;
  tm_::splint(cx, cy, 2, cy2, 1.0f, kept);
  EXPECT_EQ(kept, 42.0f);
  // Fewer than two points change nothing.
  farray<float, 1> one(1), one2(1);
  one2(1) = 7.0f;
  tm_::derivee_seconde(one, one, 1, one2);
  EXPECT_EQ(one2(1), 7.0f);
}

TEST(TarquilMath, SmoothingAgainstConvolutionEdgesAndSpike) {
  const oracle o = read_oracle();
  // Smoothing works in place, so it gets a copy; o.ys must keep the unsmoothed values for the end
  // formulas below.
  farray<float, 1> y = o.ys;
  const int n = y.size();
  tm_::smoothing_proc(y, n, 1);
  for (int i = 4; i <= n - 3; ++i) EXPECT_NEAR(y(i), o.conv[i - 1], 1e-4) << "point " << i;
  // The ends: the shortened, renormalised weights.
  const farray<float, 1>& s = o.ys;
  // The weights are 10, 5 and 1 on each side and 0 for the point itself, 32 in full. Point 1 has
  // one side only, hence 16; point 2 has 10 + 10 + 5 + 1 = 26; point 3 lacks a single 1, hence 31.
  EXPECT_FLOAT_EQ(y(1), (10 * s(2) + 5 * s(3) + s(4)) / 16);
  EXPECT_FLOAT_EQ(y(2), (10 * (s(1) + s(3)) + 5 * s(4) + s(5)) / 26);
  EXPECT_FLOAT_EQ(y(3), (5 * (s(1) + s(5)) + 10 * (s(2) + s(4)) + s(6)) / 31);
  EXPECT_FLOAT_EQ(y(n - 2), (5 * (s(n - 4) + s(n)) + 10 * (s(n - 3) + s(n - 1)) + s(n - 5)) / 31);
  EXPECT_FLOAT_EQ(y(n - 1), (10 * (s(n - 2) + s(n)) + 5 * s(n - 3) + s(n - 4)) / 26);
  EXPECT_FLOAT_EQ(y(n), (10 * s(n - 1) + 5 * s(n - 2) + s(n - 3)) / 16);

  // A spike of 32 far from the ends spreads as the weights, and leaves 0 in place.
  farray<float, 1> spike(20);
  // With 32 as the height, each neighbour receives exactly its weight, 32 * 10 / 32 = 10 next to
  // the spike. The other elements are expected to start at 0.
  spike(10) = 32.0f;
  tm_::smoothing_proc(spike, 20, 1);
  const float expect[] = {0, 1, 5, 10, 0, 10, 5, 1, 0};
  for (int k = -4; k <= 4; ++k) EXPECT_EQ(spike(10 + k), expect[k + 4]) << "offset " << k;

  // A constant stays; zero iterations and fewer than six points change nothing.
  farray<float, 1> flat(8);
  flat = 3.5f;
  tm_::smoothing_proc(flat, 8, 3);
  // Covers the ends too: without renormalising, point 1 would fall to 3.5 * 16 / 32 = 1.75 in the
  // first pass.
  for (float v : flat) EXPECT_FLOAT_EQ(v, 3.5f);
  farray<float, 1> same = o.ys;
  tm_::smoothing_proc(same, n, 0);
  EXPECT_EQ(same, o.ys);
  farray<float, 1> few(5);
  few(3) = 9.0f;
  tm_::smoothing_proc(few, 5, 1);
  EXPECT_EQ(few(3), 9.0f);
}

TEST(TarquilMath, ExchangeSortCarriesCompanions) {
  farray<float, 1> a(3), b(3);
  a(1) = 3, a(2) = 1, a(3) = 2;
  b(1) = 30, b(2) = 10, b(3) = 20;
  farray<std::string, 1> labels(3);
  labels(1) = "c", labels(2) = "a", labels(3) = "b";
  farray<int, 1> c(3);
  c(1) = 3, c(2) = 1, c(3) = 2;
  // The labels and the integers go in by pointer and are optional; the calls below omit them.
  tm_::classement_par_ordre_croissant(a, b, 3, &labels, &c);
  EXPECT_EQ((std::vector<float>(a.begin(), a.end())), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ((std::vector<float>(b.begin(), b.end())), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ((std::vector<std::string>(labels.begin(), labels.end())), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ((std::vector<int>(c.begin(), c.end())), (std::vector<int>{1, 2, 3}));

  // Equal keys: 2 (first), 2 (second), 1 give 1, the second 2, the first 2.
  a(1) = 2, a(2) = 2, a(3) = 1;
  farray<int, 1> tag(3);
  tag(1) = 1, tag(2) = 2, tag(3) = 3;
  tm_::classement_par_ordre_croissant(a, tag, 3);
  // One exchange of the first and third keys gives this order. A stable sort would give 3, 1, 2.
  EXPECT_EQ((std::vector<int>(tag.begin(), tag.end())), (std::vector<int>{3, 2, 1}));

  // A key that is not a number is never exchanged.
  a(1) = std::numeric_limits<float>::quiet_NaN(), a(2) = 1, a(3) = 0;
  tag(1) = 1, tag(2) = 2, tag(3) = 3;
  tm_::classement_par_ordre_croissant(a, tag, 3);
  // Comparisons with a NaN are false, so it holds its place while the keys after it are still
  // sorted, 1, 0 becoming 0, 1. It needs isnan because a NaN is not equal even to itself.
  EXPECT_TRUE(std::isnan(a(1)));
  EXPECT_EQ(tag(1), 1);
  EXPECT_EQ(a(2), 0.0f);
}
