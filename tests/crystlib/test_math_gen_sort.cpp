// Index sorts, text sort, cubic splines, numerical derivatives and smoothing
// of the general-maths module; splines against scipy's CubicSpline
// (tests/data/numerics/spline_reference.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "numerics_reference.h"

using namespace crystlib;
using namespace crystlib::math_gen;
using numerics_test::vec;

namespace {

std::vector<int> order_of(const farray<int, 1>& o, int n) { return std::vector<int>(o.data(), o.data() + n); }

farray<float, 1> floats(const std::vector<double>& v) {
  farray<float, 1> r(static_cast<int>(v.size()));
  for (std::size_t k = 0; k < v.size(); ++k) r(static_cast<int>(k) + 1) = static_cast<float>(v[k]);
  return r;
}

farray<std::string, 1> texts(std::initializer_list<const char*> l) {
  farray<std::string, 1> r(static_cast<int>(l.size()));
  int i = 1;
  for (const char* s : l) r(i++) = s;
  return r;
}

std::vector<std::string> as_vector(const farray<std::string, 1>& a) { return {a.begin(), a.end()}; }

}  // namespace

TEST(IndexSort, TieOrderOfThePartitionScheme) {
  const struct {
    std::vector<int> keys;
    std::vector<int> order;
  } cases[] = {
      // At most 7 keys: insertion alone, equal keys in input order.
      {{2, 1, 2, 1}, {2, 4, 1, 3}},
      {{5, 5, 5, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 6, 7}},
      // Longer: the partitioning moves equal keys in a fixed way.
      {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {7, 5, 9, 8, 1, 6, 2, 4, 3, 10}},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {{1}, {1}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.keys.size());
    farray<int, 1> ki(n), order(n);
    farray<float, 1> kr(n);
    for (int k = 1; k <= n; ++k) {
      ki(k) = c.keys[k - 1];
      kr(k) = static_cast<float>(c.keys[k - 1]);
    }
    sort_i(ki, n, order);
    EXPECT_EQ(order_of(order, n), c.order);
    err_math_gen = true;  // cleared by a successful sort
    sort_r(kr, n, order);
    EXPECT_FALSE(err_math_gen);
    EXPECT_EQ(order_of(order, n), c.order);
  }
}

TEST(IndexSort, LargeArraysAreOrderedPermutations) {
  std::mt19937 gen(12345);
  for (int n : {8, 9, 50, 1000, 100000}) {
    for (int spread : {3, 1000000}) {  // many ties, few ties
      std::uniform_int_distribution<int> dist(-spread, spread);
      farray<int, 1> keys(n + 5), order(n + 2);
      for (int& k : keys) k = dist(gen);
      order.fill(-7);
      sort_i(keys, n, order);
      ASSERT_FALSE(err_math_gen);
      std::vector<int> o = order_of(order, n);
      for (int k = 1; k < n; ++k) ASSERT_LE(keys(o[k - 1]), keys(o[k])) << n;
      std::sort(o.begin(), o.end());
      std::vector<int> ids(n);
      std::iota(ids.begin(), ids.end(), 1);
      EXPECT_EQ(o, ids);
      EXPECT_EQ(order(n + 1), -7);  // only the first n entries are written
    }
  }
  // Ordered and reversed inputs (the median-of-three cases).
  farray<float, 1> up(5000), down(5000);
  for (int k = 1; k <= 5000; ++k) {
    up(k) = 0.5f * k;
    down(k) = -0.5f * k;
  }
  farray<int, 1> order(5000);
  sort_r(up, 5000, order);
  for (int k = 1; k <= 5000; ++k) ASSERT_EQ(order(k), k);
  sort_r(down, 5000, order);
  for (int k = 1; k <= 5000; ++k) ASSERT_EQ(order(k), 5001 - k);
}

TEST(IndexSort, EmptyCountsAndArraysTooShort) {
  farray<int, 1> keys = vec<int>({3, 1, 2}), order = vec<int>({9, 9, 9});
  sort_i(keys, 0, order);
  EXPECT_EQ(order_of(order, 3), (std::vector<int>{9, 9, 9}));
  sort_i(keys, -4, order);
  EXPECT_EQ(order_of(order, 3), (std::vector<int>{9, 9, 9}));
  EXPECT_FALSE(err_math_gen);
  farray<int, 1> short_order(2);
  sort_i(keys, 3, short_order);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(err_mess_math_gen, " N larger than the key or order array in SORT");
  sort_r(vec<float>({1, 2}), 3, order);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(order_of(order, 3), (std::vector<int>{9, 9, 9}));
  init_err_mathgen();
  // NaN keys leave a permutation (their place is unspecified).
  farray<float, 1> kr(40);
  for (int k = 1; k <= 40; ++k) kr(k) = (k % 3 == 0) ? std::numeric_limits<float>::quiet_NaN() : float(40 - k);
  farray<int, 1> o(40);
  sort_r(kr, 40, o);
  std::vector<int> v = order_of(o, 40);
  std::sort(v.begin(), v.end());
  for (int k = 1; k <= 40; ++k) EXPECT_EQ(v[k - 1], k);
}

TEST(TextSort, ByteOrderWithBlankPadding) {
  farray<std::string, 1> a = texts({"Fe", "O", "Ba", "Ti", "O", "ba"});
  sort_strings(a);
  EXPECT_EQ(as_vector(a), (std::vector<std::string>{"Ba", "Fe", "O", "O", "Ti", "ba"}));
  // The blank sorts before letters and a shorter text counts as blank-padded;
  // bytes above 127 come last; a tab sorts before the padding blank.
  farray<std::string, 1> b = texts({"Ab", "\xc3\xa9", "A", "A\t", "A b", "a", "A "});
  sort_strings(b);
  EXPECT_EQ(as_vector(b), (std::vector<std::string>{"A\t", "A", "A ", "A b", "Ab", "a", "\xc3\xa9"}));
  farray<std::string, 1> one = texts({"Zr"}), none;
  sort_strings(one);
  sort_strings(none);
  EXPECT_EQ(as_vector(one), (std::vector<std::string>{"Zr"}));
  EXPECT_EQ(none.size(), 0);
}

TEST(TextSort, LongAndAlreadySortedArrays) {
  // An array already in order is the deepest case of the partition scheme
  // (every partition splits off one text).
  const int n = 3000;
  farray<std::string, 1> a(n);
  for (int k = 1; k <= n; ++k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07d", k);
    a(k) = buf;
  }
  const std::vector<std::string> sorted = as_vector(a);
  sort_strings(a);
  EXPECT_EQ(as_vector(a), sorted);
  std::mt19937 gen(7);
  std::vector<std::string> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), gen);
  for (int k = 1; k <= n; ++k) a(k) = shuffled[k - 1];
  sort_strings(a);
  EXPECT_EQ(as_vector(a), sorted);
}

TEST(TextSort, PartitionMarker) {
  const struct {
    farray<std::string, 1> in;
    std::vector<std::string> out;
    int marker;
  } cases[] = {
      {texts({"C", "A", "B"}), {"B", "A", "C"}, 3},
      {texts({"A", "B", "C"}), {"A", "B", "C"}, 2},
      {texts({"X", "X", "X", "X"}), {"X", "X", "X", "X"}, 3},
      {texts({"Q"}), {"Q"}, 2},
  };
  for (auto c : cases) {
    int marker = -1;
    partition(c.in, marker);
    EXPECT_EQ(as_vector(c.in), c.out);
    EXPECT_EQ(marker, c.marker);
  }
}

TEST(Spline, MatchesScipyWithNaturalAndClampedEnds) {
  const auto cases = numerics_test::read_reference("spline_reference.txt");
  ASSERT_EQ(cases.size(), 5u);
  for (const auto& c : cases) {
    const std::string& name = c.head[0];
    const int n = std::stoi(c.head[1]);
    const float s1 = c.head[2] == "natural" ? 9.9E32f : std::stof(c.head[2]);
    const float sn = c.head[3] == "natural" ? 9.9E32f : std::stof(c.head[3]);
    const farray<float, 1> x = floats(c.values.at("x")), y = floats(c.values.at("y"));
    farray<float, 1> y2(n);
    spline(x, y, n, s1, sn, y2);
    const std::vector<double>& d2 = c.values.at("d2");
    double scale = 0;
    for (double v : d2) scale = std::max(scale, std::fabs(v));
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(y2(i), d2[i - 1], 2.0E-5 * scale) << name << " point " << i;
    if (c.head[2] == "natural") {
      EXPECT_EQ(y2(1), 0.0f) << name;
    }
    if (c.head[3] == "natural") {
      EXPECT_EQ(y2(n), 0.0f) << name;
    }
    double yscale = 0;
    for (double v : c.values.at("y")) yscale = std::max(yscale, std::fabs(v));
    const std::vector<double>& t = c.values.at("t");
    const std::vector<double>& v = c.values.at("v");
    for (std::size_t k = 0; k < t.size(); ++k) {
      float value = 0;
      splint(x, y, y2, n, static_cast<float>(t[k]), value);
      EXPECT_NEAR(value, v[k], 2.0E-5 * yscale) << name << " at " << t[k];
    }
    // At a table abscissa the spline gives the tabulated ordinate.
    for (int i = 1; i <= n; ++i) {
      float value = 0;
      splint(x, y, y2, n, x(i), value);
      EXPECT_NEAR(value, y(i), 1.0E-6f * static_cast<float>(yscale)) << name << " point " << i;
    }
  }
  EXPECT_FALSE(err_math_gen);
}

TEST(Spline, EndSlopeThresholdAndStraightLines) {
  const farray<float, 1> x = vec<float>({0, 1, 2, 3}), y = vec<float>({0, 1, 0, 1});
  farray<float, 1> natural(4), clamped(4);
  spline(x, y, 4, 9.9E32f, 9.9E32f, natural);
  EXPECT_EQ(natural(1), 0.0f);
  EXPECT_EQ(natural(4), 0.0f);
  // 1.0E30 itself is a slope: the first end is clamped, not natural.
  spline(x, y, 4, 1.0E30f, 9.9E32f, clamped);
  EXPECT_NE(clamped(1), 0.0f);
  EXPECT_EQ(clamped(4), 0.0f);
  spline(x, y, 4, std::nextafter(1.0E30f, 2.0E30f), 9.9E32f, clamped);
  EXPECT_EQ(clamped(1), 0.0f);

  // A line with natural ends: zero curvature, reproduced inside and outside.
  const farray<float, 1> lx = vec<float>({-1.0f, 0.5f, 2.0f, 2.25f, 6.0f}), ly = vec<float>({-1.5f, 1.5f, 4.5f, 5.0f, 12.5f});
  farray<float, 1> l2(5);
  spline(lx, ly, 5, 9.9E32f, 9.9E32f, l2);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(l2(i), 0.0f, 1.0E-5f);
  for (float t : {-3.0f, -1.0f, 0.0f, 2.1f, 6.0f, 9.0f}) {
    float v = 0;
    splint(lx, ly, l2, 5, t, v);
    EXPECT_NEAR(v, 2.0f * t + 0.5f, 1.0E-4f) << t;
  }
  EXPECT_FALSE(err_math_gen);
}

TEST(Spline, TooFewPointsOrArraysTooShortAreRefused) {
  const farray<float, 1> x = vec<float>({0, 1, 2}), y = vec<float>({1, 2, 3});
  farray<float, 1> y2 = vec<float>({7, 7, 7});
  init_err_mathgen();
  spline(x, y, 1, 0.0f, 0.0f, y2);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(y2(1), 7.0f);
  init_err_mathgen();
  spline(x, y, 4, 0.0f, 0.0f, y2);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
  float v = 5.0f;
  splint(x, y, y2, 0, 0.5f, v);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(v, 0.0f);
  init_err_mathgen();
  farray<float, 1> d(3);
  second_derivative(x, y, 1, d);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
  first_derivative(x, y, 3, farray<float, 1>(2), d);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
}

// splint_ordered gives, for each abscissa, the value splint gives, to the
// bit: tables increasing, with a repeated abscissa, with a flat run and out
// of order (where the bisection's choice stands), abscissae ascending,
// descending and at random, on the points, beyond both ends, infinite and
// NaN. A table that does not fit the arrays gives zeros and the error.
TEST(Spline, OrderedRunGivesSplintsValueAtEachAbscissa) {
  const int n = 40;
  enum class table { increasing, repeated, flat, unordered };
  for (const table kind : {table::increasing, table::repeated, table::flat, table::unordered}) {
    farray<float, 1> x(n), y(n), y2(n);
    float t = 2.0f;
    for (int i = 1; i <= n; ++i) {
      t += 0.05f + 0.3f * static_cast<float>((i * 7) % 5);
      x(i) = t;
      y(i) = std::cos(0.4f * t) * 100.0f + static_cast<float>(i);
    }
    // (The second derivatives of the increasing table, so that the values
    // stay finite off the intervals of no width.)
    spline(x, y, n, 9.9E32f, 9.9E32f, y2);
    if (kind == table::repeated) x(20) = x(19);
    if (kind == table::flat) x(11) = x(12) = x(13) = x(10);
    if (kind == table::unordered) std::swap(x(5), x(25));
    std::vector<float> at;
    for (float a = x(1) - 3.0f; a < x(n) + 3.0f; a += 0.037f) at.push_back(a);
    for (int i = 1; i <= n; ++i) at.push_back(x(i));
    std::vector<float> down(at.rbegin(), at.rend()), shuffled = at;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    shuffled.insert(shuffled.begin() + 7, std::numeric_limits<float>::quiet_NaN());
    shuffled.push_back(std::numeric_limits<float>::infinity());
    shuffled.push_back(-std::numeric_limits<float>::infinity());
    for (const std::vector<float>* run : {&at, &down, &shuffled}) {
      std::vector<float> got(run->size(), -1.0f);
      init_err_mathgen();
      splint_ordered(x, y, y2, n, *run, got);
      EXPECT_FALSE(err_math_gen);
      for (std::size_t k = 0; k < run->size(); ++k) {
        float want = 0.0f;
        splint(x, y, y2, n, (*run)[k], want);
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(got[k])) << k;
        else
          EXPECT_EQ(got[k], want) << "table " << static_cast<int>(kind) << " abscissa " << (*run)[k];
      }
    }
  }
  const farray<float, 1> x = vec<float>({0, 1, 2}), y = vec<float>({1, 2, 3}), y2 = vec<float>({0, 0, 0});
  std::vector<float> at{0.5f, 1.5f}, got{7.0f, 7.0f};
  init_err_mathgen();
  splint_ordered(x, y, y2, 4, at, got);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(got, (std::vector<float>{0.0f, 0.0f}));
  init_err_mathgen();
}

// On the table's own abscissae splint_ordered gives the data values without
// the formula, only where the formula gives those very bits: the values match
// splint's to the bit, sign of zero and NaN included, for tables with -0,
// infinite and NaN data values or second derivatives beside a point (at the
// first, a middle and the last point), a repeated abscissa, spacings whose
// square overflows, one and two intervals, and abscissae on the points (a -0
// on a +0 point among them), between them and beyond both ends.
TEST(Spline, OrderedRunOnTablePointsMatchesSplintToTheBit) {
  constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  enum class what { none, value, second };
  struct mend {
    const char* name;
    what where;
    float value;
  };
  const mend mends[] = {{"plain", what::none, 0.0f},      {"-0 value", what::value, -0.0f},
                        {"+0 value", what::value, 0.0f},  {"+inf value", what::value, inf},
                        {"-inf value", what::value, -inf}, {"NaN value", what::value, nan},
                        {"+inf y2", what::second, inf},   {"-inf y2", what::second, -inf},
                        {"NaN y2", what::second, nan}};
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  struct table {
    const char* name;
    std::vector<float> x;
  };
  const table tables[] = {{"nine points", {0.0f, 0.5f, 1.25f, 2.0f, 2.5f, 3.75f, 4.0f, 5.5f, 6.0f}},
                          {"one interval", {0.0f, 2.0f}},
                          {"two intervals", {-1.0f, 0.0f, 3.0f}},
                          {"repeated", {0.0f, 1.0f, 2.0f, 2.0f, 3.0f, 4.5f}},
                          {"square overflows", {-3.0E38f, -1.0f, 0.0f, 2.0E19f, 3.0E38f}}};
  for (const table& t : tables) {
    const int n = static_cast<int>(t.x.size());
    farray<float, 1> x(n), y(n), y2(n);
    for (int i = 1; i <= n; ++i) {
      x(i) = t.x[static_cast<std::size_t>(i - 1)];
      y(i) = 3.0f + std::sin(static_cast<float>(i)) * 2.0f;
    }
    spline(x, y, n, 9.9E32f, 9.9E32f, y2);
    std::vector<float> at{-0.0f, x(1) - 1.0f, x(n) + 1.0f};
    for (int i = 1; i <= n; ++i) {
      at.push_back(x(i));
      if (i < n) at.push_back(0.5f * x(i) + 0.5f * x(i + 1));
    }
    std::sort(at.begin(), at.end());
    for (const mend& m : mends) {
      for (const int k : {1, (n + 1) / 2, n}) {
        farray<float, 1> ym = y, y2m = y2;
        if (m.where == what::value) ym(k) = m.value;
        if (m.where == what::second) y2m(k) = m.value;
        std::vector<float> got(at.size(), -1.0f);
        splint_ordered(x, ym, y2m, n, at, got);
        for (std::size_t i = 0; i < at.size(); ++i) {
          float want = 0.0f;
          splint(x, ym, y2m, n, at[i], want);
          EXPECT_EQ(bits(got[i]), bits(want))
              << t.name << ", " << m.name << " at point " << k << ", abscissa " << at[i] << ": " << got[i] << " vs "
              << want;
        }
        if (m.where == what::none) break;
      }
    }
  }
  // The plain table's values on its points are its data values.
  const farray<float, 1> x = vec<float>({0.0f, 0.5f, 1.5f, 2.0f, 3.0f}), y = vec<float>({2.0f, -1.0f, 0.0f, 7.5f, 1.0E-3f});
  farray<float, 1> y2(5);
  spline(x, y, 5, 9.9E32f, 9.9E32f, y2);
  const std::vector<float> at{0.0f, 0.5f, 1.5f, 2.0f, 3.0f};
  std::vector<float> got(5);
  splint_ordered(x, y, y2, 5, at, got);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(bits(got[static_cast<std::size_t>(i - 1)]), bits(y(i))) << i;
  init_err_mathgen();
}

// Two tables on the same abscissae, each spline and resampling pass shared
// between them, give each table's own bits: the y2 that spline gives and the
// values that splint_ordered gives, for tables of 2, 3 and 40 points, natural
// and clamped ends (a different slope at each end), in order and out of
// order, with one table whose points give the data values and one that does
// not (a -0 or an infinite value, either way round), at abscissae on the
// points, between them, beyond both ends and a NaN. Tables that do not fit
// give zeros and the error.
TEST(Spline, BothTablesGiveEachTablesOwnBits) {
  constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  enum class mend { none, minus_zero_a, minus_zero_b, infinite_a, infinite_b };
  struct kase {
    const char* name;
    int n;
    float yp1, ypn;
    bool swap;
    mend where;
  };
  const kase cases[] = {
      {"two points, natural", 2, 9.9E32f, 9.9E32f, false, mend::none},
      {"three points, clamped", 3, 0.5f, -2.0f, false, mend::none},
      {"forty points, natural", 40, 9.9E32f, 9.9E32f, false, mend::none},
      {"forty points, clamped first", 40, 1.5f, 9.9E32f, false, mend::none},
      {"forty points, clamped last", 40, 9.9E32f, -0.75f, false, mend::none},
      {"forty points, -0 in the first", 40, 9.9E32f, 9.9E32f, false, mend::minus_zero_a},
      {"forty points, -0 in the second", 40, 9.9E32f, 9.9E32f, false, mend::minus_zero_b},
      {"forty points, infinite in the first", 40, 9.9E32f, 9.9E32f, false, mend::infinite_a},
      {"forty points, infinite in the second", 40, 9.9E32f, 9.9E32f, false, mend::infinite_b},
      {"forty points, out of order", 40, 9.9E32f, 9.9E32f, true, mend::none},
  };
  for (const kase& c : cases) {
    const int n = c.n;
    farray<float, 1> x(n), ya(n), yb(n);
    float t = 1.0f;
    for (int i = 1; i <= n; ++i) {
      t += 0.1f + 0.25f * static_cast<float>((i * 3) % 4);
      x(i) = t;
      ya(i) = 50.0f + 40.0f * std::sin(0.7f * t);
      yb(i) = 3.0f + static_cast<float>(i % 5) * 2.5f - 0.01f * t * t;
    }
    const int k = (n + 1) / 2;
    if (c.where == mend::minus_zero_a) ya(k) = -0.0f;
    if (c.where == mend::minus_zero_b) yb(k) = -0.0f;
    if (c.where == mend::infinite_a) ya(k) = inf;
    if (c.where == mend::infinite_b) yb(k) = inf;
    farray<float, 1> y2a(n), y2b(n), wanta(n), wantb(n);
    spline(x, ya, n, c.yp1, c.ypn, wanta);
    spline(x, yb, n, c.yp1, c.ypn, wantb);
    init_err_mathgen();
    spline_both(x, ya, yb, n, c.yp1, c.ypn, y2a, y2b);
    EXPECT_FALSE(err_math_gen) << c.name;
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(bits(y2a(i)), bits(wanta(i))) << c.name << ", first table, y2 " << i;
      EXPECT_EQ(bits(y2b(i)), bits(wantb(i))) << c.name << ", second table, y2 " << i;
    }
    if (c.swap) std::swap(x(5), x(30));
    std::vector<float> at{nan};
    for (float a = x(1) - 1.5f; a < x(n) + 1.5f; a += 0.0625f) at.push_back(a);
    for (int i = 1; i <= n; ++i) at.push_back(x(i));
    std::sort(at.begin() + 1, at.end());
    std::vector<float> gota(at.size(), -1.0f), gotb(at.size(), -1.0f), onea(at.size()), oneb(at.size());
    splint_ordered(x, ya, y2a, n, at, onea);
    splint_ordered(x, yb, y2b, n, at, oneb);
    splint_ordered_both(x, ya, y2a, yb, y2b, n, at, gota, gotb);
    EXPECT_FALSE(err_math_gen) << c.name;
    for (std::size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(bits(gota[i]), bits(onea[i])) << c.name << ", first table at " << at[i];
      EXPECT_EQ(bits(gotb[i]), bits(oneb[i])) << c.name << ", second table at " << at[i];
    }
  }
  // A second table shorter than n: the error, y2 untouched, zero values.
  const farray<float, 1> x = vec<float>({0, 1, 2}), ya = vec<float>({1, 2, 3}), yb = vec<float>({1, 2});
  farray<float, 1> y2a = vec<float>({7, 7, 7}), y2b = vec<float>({7, 7});
  init_err_mathgen();
  spline_both(x, ya, yb, 3, 9.9E32f, 9.9E32f, y2a, y2b);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(y2a(1), 7.0f);
  init_err_mathgen();
  std::vector<float> at{0.5f, 1.5f}, gota{7.0f, 7.0f}, gotb{7.0f, 7.0f};
  splint_ordered_both(x, ya, y2a, yb, y2b, 3, at, gota, gotb);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(gota, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(gotb, (std::vector<float>{0.0f, 0.0f}));
  init_err_mathgen();
}

TEST(Derivatives, LinesAndCurves) {
  // Straight line: zero second derivatives and the slope everywhere, ends
  // included (half a step beyond the table).
  const farray<float, 1> x = vec<float>({0.0f, 0.5f, 1.5f, 1.75f, 3.0f, 4.0f});
  farray<float, 1> y(6), d2(6), d1(6);
  for (int i = 1; i <= 6; ++i) y(i) = -3.0f * x(i) + 2.0f;
  second_derivative(x, y, 6, d2);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(d2(i), 0.0f, 1.0E-5f);
  first_derivative(x, y, 6, d2, d1);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(d1(i), -3.0f, 1.0E-5f) << i;

  farray<float, 1> x2 = vec<float>({1.0f, 3.0f}), y2 = vec<float>({2.0f, 8.0f}), dd(2), d1b(2);
  second_derivative(x2, y2, 2, dd);
  EXPECT_EQ(dd(1), 0.0f);
  EXPECT_EQ(dd(2), 0.0f);
  first_derivative(x2, y2, 2, dd, d1b);
  EXPECT_FLOAT_EQ(d1b(1), 3.0f);
  EXPECT_FLOAT_EQ(d1b(2), 3.0f);

  // second_derivative is the spline clamped to the end-interval slopes.
  const int n = 40;
  farray<float, 1> xs(n), ys(n), a(n), b(n), d1s(n);
  for (int i = 1; i <= n; ++i) {
    xs(i) = 0.25f * i;
    ys(i) = std::sin(xs(i));
  }
  second_derivative(xs, ys, n, a);
  spline(xs, ys, n, (ys(2) - ys(1)) / (xs(2) - xs(1)), (ys(n) - ys(n - 1)) / (xs(n) - xs(n - 1)), b);
  EXPECT_TRUE(a == b);
  // Away from the ends (clamped to the chord slopes) the symmetric difference
  // over one step follows cos(x) to within the truncation error of the step
  // (s^2/24 times the third derivative, about 2.6E-3 here).
  first_derivative(xs, ys, n, a, d1s);
  for (int i = 3; i <= n - 2; ++i) EXPECT_NEAR(d1s(i), std::cos(xs(i)), 5.0E-3f) << i;
  EXPECT_FALSE(err_math_gen);
}

TEST(Derivatives, FirstDerivativeIsTheSymmetricSplineDifference) {
  // Each value is (S(x + s/2) - S(x - s/2)) / s with the spline S read by
  // splint, bit for bit: on an irregular grid (steps from 0.01 to 3, so the
  // half steps reach past neighbouring points) and on one with a repeated
  // abscissa, where the bisection's own choice of interval stands.
  for (const bool repeated : {false, true}) {
    const int n = 60;
    farray<float, 1> x(n), y(n), d2(n), d1(n);
    float t = 1.0f;
    for (int i = 1; i <= n; ++i) {
      t += (i % 7 == 0) ? 3.0f : 0.01f * static_cast<float>(1 + (i * 13) % 11);
      x(i) = t;
      y(i) = std::sin(0.3f * t) + 0.01f * static_cast<float>(i);
    }
    if (repeated) x(30) = x(29);
    second_derivative(x, y, n, d2);
    first_derivative(x, y, n, d2, d1);
    for (int i = 1; i <= n; ++i) {
      const float s = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
      float lo = 0.0f, hi = 0.0f;
      splint(x, y, d2, n, x(i) - s / 2.0f, lo);
      splint(x, y, d2, n, x(i) + s / 2.0f, hi);
      const float expected = (hi - lo) / s;
      if (std::isfinite(expected)) {
        EXPECT_EQ(d1(i), expected) << i << (repeated ? " repeated" : "");
      } else {
        EXPECT_FALSE(std::isfinite(d1(i))) << i;
      }
    }
  }
  init_err_mathgen();
}

// A pattern of 3001 points, a regular grid and then irregular steps with
// jumps, whose spline, derivative and smoothed derivative are pinned bit for
// bit (an FNV-1a hash of every value's bits, and one value each in the
// clear): the vector forms of the loops give the values of the one-point
// forms they stand for.
TEST(Derivatives, FixedPatternPinnedToTheBit) {
  constexpr int n = 3001;
  farray<float, 1> x(n), y(n), d2(n), d1(n);
  float t = 10.0f;
  for (int i = 1; i <= n; ++i) {
    t += i <= n / 2 ? 0.01f : ((i % 7 == 0) ? 0.5f : 0.002f * static_cast<float>(1 + (i * 13) % 11));
    x(i) = t;
    y(i) = 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i)) + static_cast<float>((i * 37) % 13);
  }
  const auto fnv = [](const farray<float, 1>& a) {
    std::uint32_t h = 2166136261u;
    for (int i = 1; i <= n; ++i) {
      std::uint32_t b = 0;
      std::memcpy(&b, &a(i), 4);
      for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xFFu)) * 16777619u;
    }
    return h;
  };
  second_derivative(x, y, n, d2);
  first_derivative(x, y, n, d2, d1);
  EXPECT_EQ(fnv(d2), 0x311291c6u);
  EXPECT_EQ(d2(1000), -76102.7266f);
  EXPECT_EQ(fnv(d1), 0xacccee7fu);
  EXPECT_EQ(d1(2500), 26.6443405f);
  // 1 to 4 passes, in place and into ys (odd and even counts take the work
  // array in turns differently).
  const std::uint32_t smoothed[] = {0x45e7cc40u, 0xc34c48a5u, 0x0a05e43au, 0x0a528646u};
  for (int passes = 1; passes <= 4; ++passes) {
    farray<float, 1> s = d1, ys(n);
    smoothing_proc(s, n, passes);
    EXPECT_EQ(fnv(s), smoothed[passes - 1]) << passes;
    smoothing_proc(d1, n, passes, &ys);
    EXPECT_EQ(fnv(ys), smoothed[passes - 1]) << passes;
  }
  EXPECT_FALSE(err_math_gen);
}

TEST(Smoothing, WeightsEndFormulasAndPasses) {
  const int n = 15;
  farray<float, 1> c(n);
  c.fill(2.5f);
  smoothing_proc(c, n, 3);
  for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(c(i), 2.5f);

  farray<float, 1> ramp(n);
  for (int i = 1; i <= n; ++i) ramp(i) = static_cast<float>(i);
  smoothing_proc(ramp, n, 1);
  for (int i = 4; i <= n - 3; ++i) EXPECT_FLOAT_EQ(ramp(i), static_cast<float>(i));
  EXPECT_FLOAT_EQ(ramp(1), 39.0f / 16.0f);
  EXPECT_FLOAT_EQ(ramp(2), 65.0f / 26.0f);
  EXPECT_FLOAT_EQ(ramp(3), 96.0f / 31.0f);
  // Mirror end formulas: n-2, n-1, n.
  EXPECT_FLOAT_EQ(ramp(n - 2), (5.0f * n + 10.0f * (n - 1) + 10.0f * (n - 3) + 5.0f * (n - 4) + (n - 5)) / 31.0f);
  EXPECT_FLOAT_EQ(ramp(n - 1), (10.0f * n + 10.0f * (n - 2) + 5.0f * (n - 3) + (n - 4)) / 26.0f);
  EXPECT_FLOAT_EQ(ramp(n), (10.0f * (n - 1) + 5.0f * (n - 2) + (n - 3)) / 16.0f);

  // A spike of 32 leaves 0 at its place and the weights around it.
  farray<float, 1> spike(n);
  spike(8) = 32.0f;
  smoothing_proc(spike, n, 1);
  const float expect[] = {0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0};
  for (int i = 1; i <= n; ++i) EXPECT_EQ(spike(i), expect[i - 1]) << i;

  // Two passes in place equal two single passes; with ys the same passes land
  // in ys and y is kept; no pass changes nothing.
  farray<float, 1> y(n);
  for (int i = 1; i <= n; ++i) y(i) = std::sin(0.7f * i) * i;
  const farray<float, 1> y0 = y;
  farray<float, 1> once = y0, twice = y0, ys(n);
  smoothing_proc(once, n, 1);
  smoothing_proc(once, n, 1);
  smoothing_proc(twice, n, 2);
  EXPECT_TRUE(once == twice);
  smoothing_proc(y, n, 2, &ys);
  EXPECT_TRUE(y == y0);
  EXPECT_TRUE(ys == twice);
  farray<float, 1> ys0 = vec<float>({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  ys = ys0;
  smoothing_proc(y, n, 0, &ys);
  smoothing_proc(y, n, -1);
  EXPECT_TRUE(y == y0);
  EXPECT_TRUE(ys == ys0);

  // Six points: only the end formulas.
  farray<float, 1> six = vec<float>({1, 2, 3, 4, 5, 6});
  smoothing_proc(six, 6, 1);
  EXPECT_FLOAT_EQ(six(1), 39.0f / 16.0f);
  EXPECT_FLOAT_EQ(six(4), (5.0f * 6 + 10.0f * 5 + 10.0f * 3 + 5.0f * 2 + 1) / 31.0f);
  EXPECT_FALSE(err_math_gen);

  farray<float, 1> five = vec<float>({1, 2, 3, 4, 5});
  smoothing_proc(five, 5, 1);
  EXPECT_TRUE(err_math_gen);
  EXPECT_EQ(five(1), 1.0f);
  init_err_mathgen();
  farray<float, 1> short_ys(10);
  smoothing_proc(y, n, 1, &short_ys);
  EXPECT_TRUE(err_math_gen);
  init_err_mathgen();
}
