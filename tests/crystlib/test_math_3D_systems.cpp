// Small integer linear systems of math_3d: the cases worked by hand, and the
// fixed-point system of every operator of the 230 space groups (cctbx
// fixture), whose parametric solution must be the complete symmetry element.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_3D.h"

using namespace crystlib;
using namespace crystlib::math_3d;

namespace {

mat3i rows3(std::initializer_list<int> v) { return mat3i::from_rows(v); }

struct solution {
  vec3f ts, cf;
  vec3i ip;
};

solution solve3(const mat3i& w, const vec3f& t) {
  solution s;
  resolv_sist_3x3(w, t, s.ts, s.cf, s.ip);
  return s;
}

// The point of the set for the values (x, y, z) of the free parameters.
vec3f point(const solution& s, const vec3f& par) {
  vec3f u;
  for (int k = 1; k <= 3; ++k) u(k) = s.ip(k) == 0 ? s.ts(k) : s.ts(k) + s.cf(k) * par(s.ip(k));
  return u;
}

// Checks that the parametric set is a solution set of W u = t of dimension
// dim: every point satisfies the system, fixed variables carry cf = 0, and
// the directions of the free parameters are independent.
::testing::AssertionResult complete_solution(const mat3i& w, const vec3f& t, const solution& s, int dim) {
  const vec3f trial[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.7f, 1.9f}};
  for (const auto& par : trial) {
    const vec3f u = point(s, par);
    for (int i = 1; i <= 3; ++i) {
      double lhs = 0;
      for (int k = 1; k <= 3; ++k) lhs += w(i, k) * double(u(k));
      if (std::abs(lhs - t(i)) > 1e-5)
        return ::testing::AssertionFailure() << "equation " << i << " fails at parameters (" << par(1) << ","
                                             << par(2) << "," << par(3) << ")";
    }
  }
  std::set<int> params;
  for (int k = 1; k <= 3; ++k) {
    if (s.ip(k) < 0 || s.ip(k) > 3) return ::testing::AssertionFailure() << "ip out of range";
    if (s.ip(k) == 0 && s.cf(k) != 0.0f) return ::testing::AssertionFailure() << "fixed variable " << k << " with cf";
    if (s.ip(k) != 0) params.insert(s.ip(k));
  }
  if (int(params.size()) != dim)
    return ::testing::AssertionFailure() << params.size() << " free parameters, expected " << dim;
  // Gram determinant of the parameter directions.
  std::vector<vec3f> dir;
  for (int p : params) {
    vec3f d;
    for (int k = 1; k <= 3; ++k) d(k) = s.ip(k) == p ? s.cf(k) : 0.0f;
    dir.push_back(d);
  }
  double g[3][3] = {};
  for (std::size_t a = 0; a < dir.size(); ++a)
    for (std::size_t b = 0; b < dir.size(); ++b) g[a][b] = dot_product(dir[a], dir[b]);
  double det = 1;
  if (dir.size() == 1) det = g[0][0];
  if (dir.size() == 2) det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
  if (dir.size() == 3)
    det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
          g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  if (!(det > 1e-6)) return ::testing::AssertionFailure() << "dependent parameter directions";
  return ::testing::AssertionSuccess();
}

// True when the point x lies on the set (parameters solved from the
// variables that carry them).
bool contains(const solution& s, const vec3f& x) {
  vec3f par;
  for (int k = 1; k <= 3; ++k)
    if (s.ip(k) != 0 && s.cf(k) != 0.0f) par(s.ip(k)) = (x(k) - s.ts(k)) / s.cf(k);
  const vec3f u = point(s, par);
  for (int k = 1; k <= 3; ++k)
    if (std::abs(u(k) - x(k)) > 1e-5f) return false;
  return true;
}

}  // namespace

// The fixed-point system (W - I) x = -t_l of every operator of every group:
// no error, and the set returned is the whole symmetry element (dimension
// 3 - rank, containing the element point of the fixture). The same W with a
// right-hand side made from known points is solved as well.
TEST(SmallSystems, EveryOperatorOfThe230Groups) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_fixed_points.txt");
  ASSERT_TRUE(f);
  std::string line;
  std::set<int> groups;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    int group, r[9], rank;
    double tl[3], x[3];
    in >> group;
    for (int& v : r) in >> v;
    in >> tl[0] >> tl[1] >> tl[2] >> rank >> x[0] >> x[1] >> x[2];
    ASSERT_TRUE(in) << line;
    mat3i w;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) w(i, k) = r[3 * (i - 1) + (k - 1)] - (i == k);
    const vec3f t = {float(-tl[0]), float(-tl[1]), float(-tl[2])};
    const solution s = solve3(w, t);
    ASSERT_FALSE(err_math_3d) << line << ": " << err_mess_math_3d;
    ASSERT_TRUE(complete_solution(w, t, s, 3 - rank)) << line;
    ASSERT_TRUE(contains(s, {float(x[0]), float(x[1]), float(x[2])})) << line;

    for (const vec3f& u0 : {vec3f{0.1f, 0.37f, 0.73f}, vec3f{-0.5f, 0.25f, 0.125f}}) {
      vec3f t0;
      for (int i = 1; i <= 3; ++i) t0(i) = w(i, 1) * u0(1) + w(i, 2) * u0(2) + w(i, 3) * u0(3);
      const solution s0 = solve3(w, t0);
      ASSERT_FALSE(err_math_3d) << line << ": " << err_mess_math_3d;
      ASSERT_TRUE(complete_solution(w, t0, s0, 3 - rank)) << line;
      ASSERT_TRUE(contains(s0, u0)) << line;
    }
    groups.insert(group);
  }
  EXPECT_EQ(groups.size(), 230u);
}

TEST(SmallSystems, ThreeByThreeCases) {
  struct Case {
    const char* name;
    mat3i w;
    vec3f t;
    vec3f ts, cf;
    vec3i ip;
  };
  const Case cases[] = {
      {"2-fold along z", rows3({-2, 0, 0, 0, -2, 0, 0, 0, 0}), {-0.5f, 0, 0}, {0.25f, 0, 0}, {0, 0, 1}, {0, 0, 3}},
      {"identity", rows3({0, 0, 0, 0, 0, 0, 0, 0, 0}), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
      {"inversion centre", rows3({-2, 0, 0, 0, -2, 0, 0, 0, -2}), {-0.5f, -0.5f, -0.5f}, {0.25f, 0.25f, 0.25f},
       {0, 0, 0}, {0, 0, 0}},
      {"3-fold along [111]", rows3({-1, 0, 1, 1, -1, 0, 0, 1, -1}), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}},
      // Rows (2,0,0) and (1,0,0) merge into two copies of (1,0,0) with the
      // right-hand side of the second.
      {"merged rows", rows3({2, 0, 0, 1, 0, 0, 0, 1, 0}), {0.4f, 0.3f, 0.2f}, {0.3f, 0.2f, 0}, {0, 0, 1}, {0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const solution s = solve3(c.w, c.t);
    EXPECT_FALSE(err_math_3d);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(s.ts(k), c.ts(k)) << k;
      EXPECT_FLOAT_EQ(s.cf(k), c.cf(k)) << k;
      EXPECT_EQ(s.ip(k), c.ip(k)) << k;
    }
  }
  solve3(rows3({0, 0, 0, 0, 0, 0, 0, 0, 0}), {0, 0, 0.5f});
  EXPECT_TRUE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent system (3 x 3)");
  // The next call clears the state.
  solve3(rows3({-2, 0, 0, 0, -2, 0, 0, 0, -2}), {0, 0, 0});
  EXPECT_FALSE(err_math_3d);
}

TEST(SmallSystems, SmallerSolvers) {
  fvec<float, 2> ts2, cf2;
  fvec<int, 2> ip2;
  resolv_sist_1x2({1, -1}, 0.5f, ts2, cf2, ip2);
  EXPECT_EQ(ip2, (fvec<int, 2>{1, 1}));
  EXPECT_EQ(ts2, (fvec<float, 2>{0, -0.5f}));
  EXPECT_EQ(cf2, (fvec<float, 2>{1, 1}));
  resolv_sist_1x2({0, 0}, 0.5f, ts2, cf2, ip2);
  EXPECT_TRUE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent solution (1x2)");

  vec3f ts, cf;
  vec3i ip;
  resolv_sist_1x3({1, 1, 1}, 0.0f, ts, cf, ip);
  EXPECT_TRUE(err_math_3d);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent case ax+by+cz=t (1x3)");
  resolv_sist_1x3({0, 0, 2}, 1.0f, ts, cf, ip);
  EXPECT_FALSE(err_math_3d);
  EXPECT_EQ(ts, (vec3f{0, 0, 0.5f}));
  EXPECT_EQ(cf, (vec3f{1, 1, 0}));
  EXPECT_EQ(ip, (vec3i{1, 2, 0}));
  resolv_sist_1x3({0, 2, 4}, 1.0f, ts, cf, ip);
  EXPECT_EQ(ip, (vec3i{1, 2, 2}));
  EXPECT_EQ(ts, (vec3f{0, 0, 0.25f}));
  EXPECT_EQ(cf, (vec3f{1, 1, -0.5f}));
  resolv_sist_1x3({0, 0, 0}, 0.5f, ts, cf, ip);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent solution (1 x 3)");

  // The second, inconsistent row of a rank-one system is not examined.
  resolv_sist_2x2(fmat<int, 2, 2>::from_rows({1, 1, 2, 2}), {1, 5}, ts2, cf2, ip2);
  EXPECT_FALSE(err_math_3d);
  EXPECT_EQ(ip2, (fvec<int, 2>{1, 1}));
  EXPECT_EQ(ts2, (fvec<float, 2>{0, 1}));
  EXPECT_EQ(cf2, (fvec<float, 2>{1, -1}));
  resolv_sist_2x2(fmat<int, 2, 2>::from_rows({0, 0, 0, 0}), {0, 0.5f}, ts2, cf2, ip2);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent solution (2x2)");
  resolv_sist_2x3(fmat<int, 2, 3>::from_rows({0, 0, 0, 0, 0, 0}), {0.5f, 0}, ts, cf, ip);
  EXPECT_EQ(err_mess_math_3d, "Inconsistent solution in (2x3)");
}

// Two independent equations in three variables: every reduction gives the
// whole line, including those whose outcome was open (z follows the free y;
// a zero reduced coefficient from an inexact quotient is not divided by).
TEST(SmallSystems, TwoByThreeReductions) {
  struct Case {
    const char* name;
    fmat<int, 2, 3> w;
    fvec<float, 2> t;
  };
  const Case cases[] = {
      // Row 1 zero at x, reduced y coefficient 1 - 1 = 0: x fixed, y free.
      {"x fixed, z along y", fmat<int, 2, 3>::from_rows({0, 1, 1, 1, 1, 1}), {0.5f, 0.75f}},
      // One zero per row, 1 div 2 = 0 in both reduced coefficients.
      {"inexact quotients", fmat<int, 2, 3>::from_rows({0, 1, 2, 1, 0, 2}), {0.5f, 0.5f}},
      // Every elimination branch of two independent rows (a line).
      {"row 1 zero at x, line", fmat<int, 2, 3>::from_rows({0, 1, 1, 1, 2, 1}), {0.5f, -0.25f}},
      {"row 1 zero at y, x free", fmat<int, 2, 3>::from_rows({1, 0, 1, 1, 1, 1}), {0.5f, -0.25f}},
      {"row 1 zero at y, line", fmat<int, 2, 3>::from_rows({1, 0, 1, 2, 1, -1}), {0.5f, -0.25f}},
      {"row 1 zero at z, x free", fmat<int, 2, 3>::from_rows({1, 1, 0, 1, 1, 1}), {0.5f, -0.25f}},
      {"row 1 zero at z, line", fmat<int, 2, 3>::from_rows({1, -1, 0, 2, 1, 1}), {0.5f, -0.25f}},
      {"single coefficient in row 1", fmat<int, 2, 3>::from_rows({0, 0, 2, 1, 1, 1}), {0.5f, -0.25f}},
      {"single coefficient, swapped", fmat<int, 2, 3>::from_rows({1, -1, 1, 0, 2, 0}), {0.5f, -0.25f}},
      {"zeros at x and y", fmat<int, 2, 3>::from_rows({0, 1, 1, 1, 0, -1}), {0.5f, -0.25f}},
      {"zeros at x and z", fmat<int, 2, 3>::from_rows({0, 1, -1, 1, 1, 0}), {0.5f, -0.25f}},
      {"zeros at y and x", fmat<int, 2, 3>::from_rows({1, 0, -1, 0, 1, 1}), {0.5f, -0.25f}},
      {"zeros at z and x", fmat<int, 2, 3>::from_rows({1, 1, 0, 0, -1, 1}), {0.5f, -0.25f}},
      {"zeros at y and z", fmat<int, 2, 3>::from_rows({1, 0, 1, -1, 1, 0}), {0.5f, -0.25f}},
      {"zeros at z and y", fmat<int, 2, 3>::from_rows({1, 1, 0, 1, 0, -1}), {0.5f, -0.25f}},
      {"one zero column", fmat<int, 2, 3>::from_rows({1, 0, 1, 1, 0, -1}), {0.5f, -0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    solution s;
    resolv_sist_2x3(c.w, c.t, s.ts, s.cf, s.ip);
    EXPECT_FALSE(err_math_3d);
    mat3i w3;
    vec3f t3 = {c.t(1), c.t(2), 0};
    for (int i = 1; i <= 2; ++i)
      for (int k = 1; k <= 3; ++k) w3(i, k) = c.w(i, k);
    EXPECT_TRUE(complete_solution(w3, t3, s, 1));
  }
  solution s;
  resolv_sist_2x3(fmat<int, 2, 3>::from_rows({0, 1, 1, 1, 1, 1}), {0.5f, 0.75f}, s.ts, s.cf, s.ip);
  EXPECT_EQ(s.ip, (vec3i{0, 2, 2}));
  EXPECT_FLOAT_EQ(s.ts(1), 0.25f);
  EXPECT_EQ(s.cf(3), -1.0f);
}
