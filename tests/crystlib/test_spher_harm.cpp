// spherical_harmonics: real harmonics against scipy and the standard
// library's spherical Legendre functions, cubic harmonics by their symmetry
// and their norms, the allowed-harmonics lists, spherical Bessel functions
// against scipy and std::sph_bessel, and the Slater-Bessel integral against
// numerical quadrature.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_spher_harm.h"
#include "crystlib/units.h"

#include <unistd.h>

using namespace crystlib;
using namespace crystlib::spherical_harmonics;

namespace {

// Returns one row per line that is neither empty nor a # comment, with the columns known by
// position alone. A missing file gives an empty table and not a stop, so each caller asserts on
// the number of rows before it trusts its loop.
std::vector<std::vector<double>> read_table(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name);
  // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
  // function that returns one.
  EXPECT_TRUE(in) << name;
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::vector<double> r;
    // Reading ends at the first token that is not a number, so text after the numbers is dropped.
    for (double v; is >> v;) r.push_back(v);
    rows.push_back(r);
  }
  return rows;
}

// Angles in degrees. The products are formed in double and rounded last, so the length stays 1 to
// single precision, as the vector functions require: they return 0 for a vector off the unit
// sphere.
vec3f direction(double theta_deg, double phi_deg) {
  const double t = theta_deg * std::numbers::pi / 180.0, p = phi_deg * std::numbers::pi / 180.0;
  return vec3f{static_cast<float>(std::sin(t) * std::cos(p)), static_cast<float>(std::sin(t) * std::sin(p)),
               static_cast<float>(std::cos(t))};
}

// Product rule over the sphere: Gauss-Legendre in cos theta times the
// trapezoid in phi, exact for the products of harmonics up to degree 20.
struct sphere_rule {
  // u[i] and w[i] belong together: 32 * 64 = 2048 points, whose weights add up to 4 pi, the area
  // of the unit sphere.
  std::vector<vec3f> u;
  std::vector<double> w;
  sphere_rule() {
    // A product of two harmonics of degree 20 has degree 40. Exactness there needs 2 * nt - 1 >=
    // 40 and np > 40, so at least 21 and 41; raise these if higher degrees are tested.
    const int nt = 32, np = 64;
    // Gauss-Legendre nodes by Newton on P_nt.
    for (int i = 1; i <= nt; ++i) {
      // Asymptotic estimate of the i-th root, close enough for Newton to settle on that root and
      // not a neighbour. The roots run from +1 down to -1: i = 1 starts at 0.99737.
      double x = std::cos(std::numbers::pi * (i - 0.25) / (nt + 0.5));
      double dp = 0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1, p1 = x;
        for (int k = 2; k <= nt; ++k) {
          // k P_k = (2k-1) x P_(k-1) - (k-1) P_(k-2). After the loop p1 is P_32 and p0 is P_31,
          // and the derivative needs both.
          const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        // The division is sound because the roots lie strictly inside (-1, 1). dp is declared
        // outside the loop because the weight uses it too.
        dp = nt * (x * p1 - p0) / (x * x - 1);
        const double dx = p1 / dp;
        x -= dx;
        // The limit is about the rounding of a double, so the cap of 100 steps ends the loop if
        // rounding keeps the step above it.
        if (std::fabs(dx) < 1e-16) break;
      }
      const double wt = 2 / ((1 - x * x) * dp * dp);
      for (int j = 0; j < np; ++j) {
        // j stops at np - 1: phi = 2 pi would be phi = 0 again and count that meridian twice.
        const double phi = 2 * std::numbers::pi * j / np, s = std::sqrt(1 - x * x);
        u.push_back(vec3f{static_cast<float>(s * std::cos(phi)), static_cast<float>(s * std::sin(phi)),
                          static_cast<float>(x)});
        // The Gauss weights wt add up to 2 over the nodes; the factor 2 pi / np shares the full
        // circle evenly among the azimuths.
        w.push_back(wt * 2 * std::numbers::pi / np);
      }
    }
  }
};

// The 24 rotations of the cube (signed permutation matrices of determinant
// +1), and those of them in the tetrahedral group (even permutations).
std::vector<std::pair<mat3f, bool>> cube_rotations() {
  std::vector<std::pair<mat3f, bool>> out;
  // The order matters: the first three are cyclic, hence even, and the last three are single
  // swaps, hence odd. Both the parity and the tetrahedral flag below are taken from pi < 3.
  const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  for (int pi = 0; pi < 6; ++pi)
    for (int s = 0; s < 8; ++s) {
      mat3f m{};
      int sign_product = 1;
      for (int r = 0; r < 3; ++r) {
        // Bit r of s sets the sign of row r: s = 5 makes the first and third rows negative, with
        // sign product +1.
        const int sg = (s >> r) & 1 ? -1 : 1;
        sign_product *= sg;
        // The matrix is indexed from 1, the loops and the permutation table from 0.
        m(r + 1, perms[pi][r] + 1) = static_cast<float>(sg);
      }
      const int parity = pi < 3 ? 1 : -1;
      // The determinant is the parity times the product of the signs, so half of the 48 matrices
      // pass. Example: {1, 0, 2} with s = 1 has parity -1 and sign product -1, and is kept: (x, y,
      // z) goes to (-y, x, z), a quarter turn about z, not in the tetrahedral group.
      if (parity * sign_product == 1) out.push_back({m, pi < 3});
    }
  return out;
}

}  // namespace

// ------------------------------------------------------------ real harmonics

TEST(RealHarmonics, AgainstScipyFromAnglesAndFromUnitVectors) {
  const auto rows = read_table("spher_harm_real.txt");
  ASSERT_GT(rows.size(), 400u);
  for (const auto& r : rows) {
    // Columns: l, m, type p, theta and phi in degrees, the value there, then x, y, z of a unit
    // vector and the value at that vector.
    const int l = static_cast<int>(r[0]), m = static_cast<int>(r[1]), p = static_cast<int>(r[2]);
    // The cosine is rounded to 32 bits before the Legendre recurrence: the
    // error grows with the degree.
    const double tol = 2e-6 + 4e-7 * l * l;
    EXPECT_NEAR(real_spher_harm_ang(l, m, p, static_cast<float>(r[3]), static_cast<float>(r[4])), r[5], tol)
        << l << " " << m << " " << p << " " << r[3] << " " << r[4];
    const vec3f u{static_cast<float>(r[6]), static_cast<float>(r[7]), static_cast<float>(r[8])};
    EXPECT_NEAR(real_spher_harm_ucvec(l, m, p, u), r[9], tol) << l << " " << m << " " << p << " at u";
  }
}

TEST(RealHarmonics, StandardLibrarySphericalLegendreAndPhase) {
  // y(l,m,+1)(theta, 0) = sqrt(2) Y_l^m(theta, 0) for m > 0, Y_l^0 for m = 0.
  for (int l = 0; l <= 20; ++l)
    for (int m = 0; m <= l; ++m)
      for (float theta : {0.0f, 12.5f, 60.0f, 90.0f, 131.0f, 180.0f}) {
        const double t = theta * std::numbers::pi / 180.0;
        // At phi = 0 the cosine factor is 1, so this isolates the theta part. std::sph_legendre
        // includes the phase (-1)^m, so the sign of odd orders is checked too.
        const double want = (m == 0 ? 1.0 : std::sqrt(2.0)) * std::sph_legendre(l, m, t);
        EXPECT_NEAR(real_spher_harm_ang(l, m, 1, theta, 0.0f), want, 2e-6 + 4e-7 * l * l) << l << " " << m;
      }
  EXPECT_FLOAT_EQ(real_spher_harm_ang(0, 0, 1, 17.0f, 201.0f), 0.2820948f);
  // -sqrt(3 / (4 pi)): the minus sign is the phase of order 1.
  EXPECT_FLOAT_EQ(real_spher_harm_ang(1, 1, 1, 90.0f, 0.0f), -0.4886025f);
  // Sine type of order 0, and orders outside 0..l.
  EXPECT_EQ(real_spher_harm_ang(3, 0, 0, 40.0f, 10.0f), 0.0f);
  EXPECT_EQ(real_spher_harm_ang(3, 0, -1, 40.0f, 10.0f), 0.0f);
  EXPECT_EQ(real_spher_harm_ang(2, 3, 1, 40.0f, 10.0f), 0.0f);
  EXPECT_EQ(real_spher_harm_ang(2, -1, 1, 40.0f, 10.0f), 0.0f);
}

TEST(RealHarmonics, UnitVectorTestsAndPoles) {
  // At the pole the azimuth is 0: the sine type vanishes, the cosine type
  // takes its value at phi = 0.
  const vec3f pole{0.0f, 0.0f, 1.0f};
  EXPECT_EQ(real_spher_harm_ucvec(2, 1, -1, pole), 0.0f);
  EXPECT_FLOAT_EQ(real_spher_harm_ucvec(2, 0, 1, pole), real_spher_harm_ang(2, 0, 1, 0.0f, 0.0f));
  // The squared length is 1 + 5.0E-8, which passes the length test. cos theta is exactly -1, where
  // the Legendre function of order 1 vanishes, so an exact 0 is expected although x and y are not
  // 0.
  const vec3f south{1.0e-4f, 2.0e-4f, -1.0f};
  EXPECT_EQ(real_spher_harm_ucvec(1, 1, -1, south), 0.0f);
  // Off the unit sphere by 2.0E-4 on the squared length: 0. By 2.0E-5 the
  // test passes but cos theta = 1.00001 is outside [-1, 1]: 0 even for l = 0.
  EXPECT_EQ(real_spher_harm_ucvec(0, 0, 1, vec3f{0.0f, 0.0f, 1.0001f}), 0.0f);
  EXPECT_EQ(real_spher_harm_ucvec(0, 0, 1, vec3f{0.0f, 0.0f, 1.00001f}), 0.0f);
  // A valid vector gives the constant 1 / sqrt(4 pi), so the zeros above come from the checks on
  // the vector and not from l = 0.
  EXPECT_FLOAT_EQ(real_spher_harm_ucvec(0, 0, 1, vec3f{0.6f, 0.0f, 0.8f}), 0.2820948f);
}

TEST(Legendre, AgainstTheStandardLibraryWithThePhase) {
  for (int l = 0; l <= 20; ++l)
    for (int m = 0; m <= l; ++m)
      for (float x : {-1.0f, -0.73f, -0.2f, 0.0f, 0.31f, 0.5f, 0.9f, 1.0f}) {
        // std::assoc_legendre leaves out the phase (-1)^m that plgndr includes: for l = m = 1 at x
        // = 0 the library gives 1 and plgndr must give -1.
        const double want = (m % 2 ? -1.0 : 1.0) * std::assoc_legendre(l, m, static_cast<double>(x));
        // Relative above 1, absolute below: for l = m = 20 at x = 0 the value is about 3.2E23,
        // where a fixed tolerance would be meaningless in 32 bits.
        EXPECT_NEAR(plgndr(l, m, x), want, 1e-6 * std::max(1.0, std::fabs(want))) << l << " " << m << " " << x;
      }
  EXPECT_EQ(plgndr(2, 3, 0.5f), 0.0f);
  EXPECT_EQ(plgndr(2, 1, 1.5f), 0.0f);
  EXPECT_EQ(plgndr(2, -1, 0.5f), 0.0f);
}

// ----------------------------------------------------------- cubic harmonics

TEST(CubicHarmonics, InvariantUnderTheirGroupsAndOfUnitNorm) {
  struct Row {
    int l, j;
    bool octahedral;  // invariant under all 24 rotations, else under the 12 of T
  };
  // A row marked false is only tested against the 12 tetrahedral rotations. K(3,1) shows why: it
  // goes as xyz, which changes sign under a quarter turn about z.
  const std::vector<Row> rows = {{0, 1, true},   {3, 1, false},  {4, 1, true},   {6, 1, true},   {6, 2, false},
                                 {7, 1, false},  {8, 1, true},   {9, 1, false},  {9, 2, true},   {10, 1, true},
                                 {10, 2, false}, {12, 1, true},  {12, 2, true},  {14, 1, true},  {16, 1, true},
                                 {16, 2, true},  {18, 1, true},  {18, 2, true},  {20, 1, true},  {20, 2, true}};
  const auto rotations = cube_rotations();
  ASSERT_EQ(rotations.size(), 24u);
  const sphere_rule rule;
  // General directions, off the axes and mirror planes of the cube. On an axis some rotations
  // would leave the point in place and their check would prove nothing.
  const std::vector<vec3f> probes = {direction(31.0, 17.0), direction(77.0, 123.0), direction(140.0, -66.0)};
  for (const Row& r : rows) {
    for (const vec3f& u : probes) {
      const float k0 = cubic_harm_ucvec(r.l, r.j, u);
      for (const auto& [g, tetrahedral] : rotations) {
        if (!r.octahedral && !tetrahedral) continue;
        const vec3f gu = matmul(g, u);
        EXPECT_NEAR(cubic_harm_ucvec(r.l, r.j, gu), k0, 3e-5) << "K(" << r.l << "," << r.j << ")";
      }
    }
    double norm = 0;
    for (std::size_t i = 0; i < rule.u.size(); ++i) {
      const double k = cubic_harm_ucvec(r.l, r.j, rule.u[i]);
      norm += rule.w[i] * k * k;
    }
    EXPECT_NEAR(norm, 1.0, 2e-5) << "K(" << r.l << "," << r.j << ")";
  }
  // The two harmonics of one degree are orthogonal.
  for (int l : {6, 9, 10, 12, 16, 18, 20}) {
    double dot = 0;
    for (std::size_t i = 0; i < rule.u.size(); ++i)
      dot += rule.w[i] * cubic_harm_ucvec(l, 1, rule.u[i]) * cubic_harm_ucvec(l, 2, rule.u[i]);
    EXPECT_NEAR(dot, 0.0, 2e-5) << l;
  }
}

TEST(CubicHarmonics, AnglesAgreeWithVectorsAndDegreesOutsideTheTable) {
  // Stops at degree 10 because the angle form returns 0 at degree 12, as checked below. j = 2 is
  // also passed for degrees with a single harmonic, where both forms must treat it alike.
  for (int l : {0, 3, 4, 6, 7, 8, 9, 10})
    for (int j : {1, 2}) {
      const float a = cubic_harm_ang(l, j, 63.0f, 201.0f);
      EXPECT_NEAR(a, cubic_harm_ucvec(l, j, direction(63.0, 201.0)), 2e-5) << l << " " << j;
    }
  const vec3f u = direction(50.0, 20.0);
  // Degree 4 has one harmonic and j is ignored. Degree 6 has two, and j = 7 selects the same one
  // as j = 2.
  EXPECT_EQ(cubic_harm_ucvec(4, 1, u), cubic_harm_ucvec(4, 2, u));
  EXPECT_EQ(cubic_harm_ucvec(6, 2, u), cubic_harm_ucvec(6, 7, u));
  EXPECT_NE(cubic_harm_ucvec(6, 1, u), cubic_harm_ucvec(6, 2, u));
  EXPECT_EQ(cubic_harm_ang(12, 1, 50.0f, 20.0f), 0.0f);
  EXPECT_NE(cubic_harm_ucvec(12, 1, u), 0.0f);
  for (int l : {1, 2, 5, 11, 13, 15, 17, 19, 21, -1}) {
    EXPECT_EQ(cubic_harm_ucvec(l, 1, u), 0.0f) << l;
    EXPECT_EQ(cubic_harm_ang(l, 1, 50.0f, 20.0f), 0.0f) << l;
  }
}

TEST(CubicHarmonics, AllowedListsOfTheCubicPointGroups) {
  struct Case {
    std::string group;
    std::vector<std::array<int, 2>> pairs;
  };
  // The lists are tied together: the five pairs of m3m occur in each of the others, and 23 has the
  // union of the rest. The blanks after m3m check that trailing blanks in a name are accepted.
  const std::vector<Case> cases = {
      {"23", {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}},
      {"m3", {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}},
      {"432", {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}},
      {"-43m", {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"m3m  ", {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}},
  };
  for (const Case& c : cases) {
    // Passed in empty, so the call has to size it before lj(1, k) and lj(2, k) are read.
    farray<int, 2> lj;
    int ncoef = -1;
    pikout_lj_cubic(c.group, lj, ncoef);
    ASSERT_FALSE(err_spher) << c.group;
    // Fatal, since a larger count would index past the end of c.pairs below.
    ASSERT_EQ(ncoef, static_cast<int>(c.pairs.size())) << c.group;
    for (int k = 1; k <= ncoef; ++k) {
      EXPECT_EQ(lj(1, k), c.pairs[static_cast<std::size_t>(k - 1)][0]) << c.group << " " << k;
      EXPECT_EQ(lj(2, k), c.pairs[static_cast<std::size_t>(k - 1)][1]) << c.group << " " << k;
    }
  }
  farray<int, 2> lj(2, 11);
  // The -7 marks show that a rejected name leaves both the list and the count as they were.
  lj.fill(-7);
  int ncoef = -7;
  for (const char* bad : {"M3M", "m-3m", " m3m", ""}) {
    pikout_lj_cubic(bad, lj, ncoef);
    EXPECT_TRUE(err_spher) << bad;
    EXPECT_EQ(err_mess_spher, " Wrong cubic point group passed to subroutine: pikout_lj_cubic");
    EXPECT_EQ(ncoef, -7);
    EXPECT_EQ(lj(1, 1), -7);
  }
  pikout_lj_cubic("432", lj, ncoef);
  EXPECT_FALSE(err_spher);  // cleared on entry
}

TEST(CubicHarmonics, ListingOnAUnit) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("spher_list_" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(units::open_unit(23, file.string(), "replace", "asis", "write"), 0);
  farray<int, 2> lj;
  int ncoef = 0;
  pikout_lj_cubic("m3m", lj, ncoef, 23);
  pikout_lj_cubic("m3", lj, ncoef, 0);  // not positive: nothing written
  pikout_lj_cubic("-43m", lj, ncoef);
  pikout_lj_cubic("23", lj, ncoef, 23);
  // Closed before the file is read back, so that what was written to the unit has reached it.
  units::close_unit(23);
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  fs::remove(file);
  // Six lines: the last two literals have no comma between them, so the eleven pairs of 23 are
  // expected on one line.
  const std::vector<std::string> want = {
      " => Allowed cubic harmonics for point group < Oh, m3m >",
      " => Five coefficients",
      "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)",
      " => Allowed cubic harmonics for point group < T, 23 >",
      " => Eleven coefficients",
      "  (  0  1)  (  3  1)  (  4  1)  (  6  1)  (  6  2)  (  7  1)  (  8  1)  (  9  1)  (  9  2)  ( 10  1)"
      "  ( 10  2)",
  };
  EXPECT_EQ(lines, want);
}

// ------------------------------------------------- spherical Bessel functions

TEST(SphericalBessel, AgainstMultiplePrecisionAndTheStandardLibrary) {
  const auto rows = read_table("spher_bessel.txt");
  ASSERT_EQ(rows.size(), 81u);
  for (const auto& r : rows) {
    // Columns: n, x, j_n(x), j_n'(x).
    const int n = static_cast<int>(r[0]);
    const double x = r[1];
    farray<double, 1> sj(fb{0, 30}), dj(fb{0, 30});
    int nm = -1;
    sphjn(n, x, nm, sj, dj);
    // nm is the highest order computed. It has to reach n before sj(n) and dj(n) mean anything,
    // hence the fatal check.
    ASSERT_EQ(nm, n) << n << " " << x;
    EXPECT_NEAR(sj(n), r[2], 1e-13 * std::fabs(r[2])) << "j_" << n << "(" << x << ")";
    EXPECT_NEAR(sj(n), std::sph_bessel(n, x), 1e-12 * std::fabs(r[2])) << n << " " << x;
    // The larger of the two magnitudes sets the scale: near a zero of j_n' a tolerance relative to
    // j_n' alone would shrink to nothing.
    EXPECT_NEAR(dj(n), r[3], 1e-12 * std::max(std::fabs(r[3]), std::fabs(r[2]))) << "j'_" << n << "(" << x << ")";
    // j_n(-x) = (-1)^n j_n(x), j_n'(-x) = (-1)^(n+1) j_n'(x).
    farray<double, 1> sjm(fb{0, 30}), djm(fb{0, 30});
    sphjn(n, -x, nm, sjm, djm);
    EXPECT_NEAR(sjm(n), (n % 2 ? -1 : 1) * r[2], 1e-13 * std::fabs(r[2])) << n << " " << -x;
    EXPECT_NEAR(djm(n), (n % 2 ? 1 : -1) * r[3], 1e-12 * std::max(std::fabs(r[3]), std::fabs(r[2]))) << n << " " << -x;
  }
  // Low orders at small arguments keep all their digits.
  farray<double, 1> sj(fb{0, 1}), dj(fb{0, 1});
  int nm = -1;
  sphjn(1, 1.0e-9, nm, sj, dj);
  // j_1(x) is x / 3 to leading order. The closed form sin x / x^2 - cos x / x would subtract two
  // terms near 1.0E9 and lose every digit of 3.3E-10.
  EXPECT_NEAR(sj(1), 1.0e-9 / 3.0, 1e-25);
  EXPECT_NEAR(dj(0), -1.0e-9 / 3.0, 1e-25);
  EXPECT_NEAR(dj(1), 1.0 / 3.0, 1e-16);
}

TEST(SphericalBessel, ReachOriginAndStartingOrders) {
  farray<double, 1> sj(fb{0, 150}), dj(fb{0, 150});
  int nm = -1;
  sphjn(5, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 5);
  EXPECT_NEAR(sj(0), 0.8414710, 5e-8);
  EXPECT_NEAR(sj(1), 0.3011687, 5e-8);
  EXPECT_NEAR(sj(2), 0.0620350, 1e-7);
  // 105 is where envj(n, 1.0) reaches about 200: 0.5 log10(6.28 * 105) + 105 log10(105 / 1.36) =
  // 199.6. It is also the highest order sphjn reports below for x = 1.
  EXPECT_EQ(start1(1.0, 200), 105);
  EXPECT_EQ(start2(1.0, 5, 15), 23);
  // Orders above 105 are too small at x = 1: only 0..105 are set.
  sj.fill(-9.0);
  dj.fill(-9.0);
  sphjn(150, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 105);
  // The top order, where the recurrence starts, is the least accurate.
  EXPECT_NEAR(sj(105) / std::sph_bessel(105, 1.0), 1.0, 1e-8);
  EXPECT_EQ(sj(106), -9.0);
  EXPECT_EQ(dj(106), -9.0);
  // At the origin.
  sphjn(0, 0.0, nm, sj, dj);
  EXPECT_EQ(nm, 0);
  EXPECT_EQ(sj(0), 1.0);
  // Set although only order 0 was asked for and nm is 0.
  EXPECT_EQ(dj(1), 1.0 / 3.0);
  sphjn(3, 1.0e-120, nm, sj, dj);
  EXPECT_EQ(sj(0), 1.0);
  // The true value, x^3 / 105, is about 1.0E-362, below the range of a double.
  EXPECT_EQ(sj(3), 0.0);
  // Small arguments, where the order search of start2 would begin at order 0.
  for (double x : {0.05, 0.5, 0.9}) {
    const int k = start2(x, 2, 15);
    EXPECT_GE(k, 11) << x;
    EXPECT_LT(k, 60) << x;
    sphjn(2, x, nm, sj, dj);
    EXPECT_NEAR(sj(2) / std::sph_bessel(2, x), 1.0, 1e-13) << x;
  }
  // Arrays that cannot hold the orders: reported, nothing computed.
  farray<double, 1> shortj(fb{0, 3}), shortd(fb{0, 3});
  // Cleared first, so that the flag seen below was raised by this call.
  init_err_spher();
  sphjn(5, 1.0, nm, shortj, shortd);
  EXPECT_TRUE(err_spher);
  // nm was 2 after the loop above, so the call itself sets -1 on failure.
  EXPECT_EQ(nm, -1);
  // Empty arrays are sized to the order.
  farray<double, 1> a, b;
  sphjn(4, 2.0, nm, a, b);
  EXPECT_EQ(a.lbound(1), 0);
  EXPECT_EQ(a.ubound(1), 4);
  EXPECT_NEAR(a(4), std::sph_bessel(4, 2.0), 1e-15);
  EXPECT_NEAR(envj(5, 1.0), 0.5 * std::log10(31.4) - 5 * std::log10(0.272), 1e-15);
}

TEST(SlaterBessel, AgainstQuadrature) {
  const auto rows = read_table("slater_bessel.txt");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const int n = static_cast<int>(r[0]), l = static_cast<int>(r[1]);
    // The integral of r^(n+2) exp(-Z r) j_l(s r) from 0 to infinity, with Z the third argument and
    // s the fourth.
    const float got = int_slater_bessel(n, l, static_cast<float>(r[2]), static_cast<float>(r[3]));
    EXPECT_NEAR(got, r[4], 2e-5 * std::fabs(r[4]) + 1e-7) << n << " " << l << " " << r[2] << " " << r[3];
  }
  EXPECT_FLOAT_EQ(int_slater_bessel(-1, 0, 1.0f, 1.0f), 0.5f);
  // With l = n + 1 the closed form is l! (2s)^l / (Z^2 + s^2)^(l+1): here 3 / 6.25^2 = 0.0768.
  EXPECT_FLOAT_EQ(int_slater_bessel(0, 1, 2.0f, 1.5f), 0.0768f);
  EXPECT_FLOAT_EQ(int_slater_bessel(2, 1, 2.0f, 1.5f), 0.1395917f);
  // Exact zeros outside the domain: l above n + 1, n below -1, and negative l.
  EXPECT_EQ(int_slater_bessel(1, 3, 2.0f, 1.0f), 0.0f);
  EXPECT_EQ(int_slater_bessel(-2, 0, 2.0f, 1.0f), 0.0f);
  EXPECT_EQ(int_slater_bessel(3, -1, 2.0f, 1.0f), 0.0f);
  // Degrees past 12, where l! no longer fits in 32-bit integers:
  // l = n + 1 is l! (2s)^l / d^(l+1).
  const double d = 2.0 * 2.0 + 1.0;
  // tgamma(15) is 14! = 87178291200. With 2s = 2 and d = 5 the integral is about 4.68E4, so the
  // ratio is compared and the tolerance is relative.
  EXPECT_NEAR(int_slater_bessel(13, 14, 2.0f, 1.0f) / (std::tgamma(15.0) * std::pow(2.0 / d, 14) / d), 1.0, 1e-5);
}
