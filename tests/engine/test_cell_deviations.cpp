// The direct cell, its standard deviations and that of its volume from the
// refined reciprocal metric coefficients A..F (1/d^2 = A h^2 + B k^2 + C l^2 +
// D kl + E hl + F hk) and their covariance: against a propagation through
// the Jacobian of the cell and of its volume taken by central differences,
// in double precision, of the cell computed as the inverse of the
// reciprocal metric tensor. The cubic case refines one length (A = B = C,
// fully correlated).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/fcal1.h"

namespace {

namespace fc = engine::fcal1;
using vec6 = std::array<double, 6>;
using mat6 = std::array<vec6, 6>;
constexpr double deg = M_PI / 180.0;

// The inverse of a symmetric 3x3 matrix.
std::array<std::array<double, 3>, 3> inverse(const std::array<std::array<double, 3>, 3>& m) {
  std::array<std::array<double, 3>, 3> r{};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  return r;
}

// Metric coefficients A..F of a cell (lengths in A, angles in degrees).
vec6 coefficients(const vec6& cell) {
  std::array<std::array<double, 3>, 3> g{};
  const double ca = std::cos(cell[3] * deg), cb = std::cos(cell[4] * deg), cg = std::cos(cell[5] * deg);
  g[0][0] = cell[0] * cell[0];
  g[1][1] = cell[1] * cell[1];
  g[2][2] = cell[2] * cell[2];
  g[1][2] = g[2][1] = cell[1] * cell[2] * ca;
  g[0][2] = g[2][0] = cell[0] * cell[2] * cb;
  g[0][1] = g[1][0] = cell[0] * cell[1] * cg;
  const auto s = inverse(g);
  return {s[0][0], s[1][1], s[2][2], 2 * s[1][2], 2 * s[0][2], 2 * s[0][1]};
}

// The cell of metric coefficients A..F.
vec6 cell_of(const vec6& p) {
  const std::array<std::array<double, 3>, 3> s = {{{p[0], p[5] / 2, p[4] / 2}, {p[5] / 2, p[1], p[3] / 2}, {p[4] / 2, p[3] / 2, p[2]}}};
  const auto g = inverse(s);
  const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  return {a, b, c, std::acos(g[1][2] / (b * c)) / deg, std::acos(g[0][2] / (a * c)) / deg, std::acos(g[0][1] / (a * b)) / deg};
}

// The volume of the cell of metric coefficients A..F, from its lengths and
// angles.
double volume_of(const vec6& p) {
  const vec6 c = cell_of(p);
  const double ca = std::cos(c[3] * deg), cb = std::cos(c[4] * deg), cg = std::cos(c[5] * deg);
  return c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

struct cell_case {
  const char* name;
  vec6 cell;
  // Deviations of A..F relative to A, B, C (the cross terms to A), and one
  // correlation coefficient between every pair.
  vec6 rel;
  double corr;
};

TEST(CellDeviations, AgreeWithPropagationThroughTheJacobianOfTheCell) {
  const cell_case cases[] = {
      {"triclinic", {5.1, 6.3, 7.7, 81.0, 97.5, 112.0}, {2e-4, 3e-4, 1.5e-4, 5e-4, 4e-4, 6e-4}, 0.3},
      {"triclinic, acute", {9.82, 10.45, 11.03, 62.4, 75.8, 84.1}, {1e-4, 1e-4, 2e-4, 3e-4, 2e-4, 2e-4}, -0.2},
      {"monoclinic b", {7.312, 5.894, 10.227, 90.0, 104.6, 90.0}, {3e-4, 2e-4, 2e-4, 0, 5e-4, 0}, 0.4},
      // A refined monoclinic angle within 6e-4 degrees of 90 (cos^2 below
      // 1e-10), and one at 90 exactly, as a refinement started there has it
      // in its first cycle.
      {"monoclinic b, beta 90.0003", {7.312, 5.894, 10.227, 90.0, 90.0003, 90.0}, {3e-4, 2e-4, 2e-4, 0, 5e-4, 0}, 0.4},
      {"monoclinic b, beta 90", {7.312, 5.894, 10.227, 90.0, 90.0, 90.0}, {3e-4, 2e-4, 2e-4, 0, 5e-4, 0}, 0.4},
      {"orthorhombic", {8.48, 5.398, 6.959, 90.0, 90.0, 90.0}, {1e-4, 2e-4, 1.5e-4, 0, 0, 0}, 0.1},
      {"cubic", {5.4309, 5.4309, 5.4309, 90.0, 90.0, 90.0}, {1e-4, 1e-4, 1e-4, 0, 0, 0}, 1.0},
      {"hexagonal", {4.7589, 4.7589, 12.991, 90.0, 90.0, 120.0}, {1e-4, 1e-4, 2e-4, 0, 0, 1e-4}, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const vec6 p = coefficients(k.cell);
    vec6 sd{};
    for (int i = 0; i < 6; ++i) sd[i] = k.rel[i] * (i < 3 ? p[i] : p[0]);
    // The hexagonal cell refines A and C with F = A tied to A: one
    // deviation, full correlation of A and F, B = A likewise.
    const bool hex = std::string(k.name) == "hexagonal";
    mat6 Vd{};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) Vd[i][j] = (i == j ? 1.0 : k.corr) * sd[i] * sd[j];
    if (hex) {
      for (auto& r : Vd) r.fill(0.0);
      for (int i : {0, 1, 5})
        for (int j : {0, 1, 5}) Vd[i][j] = sd[0] * sd[0];
      Vd[2][2] = sd[2] * sd[2];
    }
    float V[6][6], cell[6];
    for (int i = 0; i < 6; ++i) {
      cell[i] = static_cast<float>(p[i]);
      for (int j = 0; j < 6; ++j) V[i][j] = static_cast<float>(Vd[i][j]);
    }
    // The reference at the single-precision coefficients the routine sees.
    vec6 pf;
    for (int i = 0; i < 6; ++i) pf[i] = cell[i];
    const vec6 want = cell_of(pf);
    mat6 J{};
    for (int j = 0; j < 6; ++j) {
      const double h = 1e-6 * (std::fabs(pf[j]) > 1e-12 ? std::fabs(pf[j]) : pf[0]);
      vec6 up = pf, dn = pf;
      up[j] += h;
      dn[j] -= h;
      const vec6 cu = cell_of(up), cd = cell_of(dn);
      for (int i = 0; i < 6; ++i) J[i][j] = (cu[i] - cd[i]) / (2 * h);
    }
    // The volume's deviation, before esd turns the coefficients into the cell.
    double var_v = 0.0;
    {
      vec6 gv{};
      for (int j = 0; j < 6; ++j) {
        const double h = 1e-6 * (std::fabs(pf[j]) > 1e-12 ? std::fabs(pf[j]) : pf[0]);
        vec6 up = pf, dn = pf;
        up[j] += h;
        dn[j] -= h;
        gv[j] = (volume_of(up) - volume_of(dn)) / (2 * h);
      }
      for (int j = 0; j < 6; ++j)
        for (int m = 0; m < 6; ++m) var_v += gv[j] * Vd[j][m] * gv[m];
      const float coef[6] = {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]};
      EXPECT_NEAR(fc::volume_deviation(V, coef), std::sqrt(var_v), 2e-3 * std::sqrt(var_v)) << "volume";
    }
    fc::esd(V, cell, 1.0f);
    const char* names[] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int i = 0; i < 6; ++i) {
      double var = 0.0;
      for (int j = 0; j < 6; ++j)
        for (int m = 0; m < 6; ++m) var += J[i][j] * Vd[j][m] * J[i][m];
      const double sigma = std::sqrt(std::max(var, 0.0));
      EXPECT_NEAR(cell[i], want[i], 2e-6 * want[i]) << names[i];
      EXPECT_NEAR(V[i][i], sigma, 2e-3 * sigma + 1e-7) << names[i];
    }
  }
}

}  // namespace
