// Linear restraints and soft distance, angle and moment restraints in the
// normal equations: worked values, a least-squares solve with the restraints
// as extra rows (numpy), distance and angle gradients (cctbx), the normal
// matrix against finite differences of the restraint residuals, and the
// skips, statistics and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "test_pcr_phase_support.h"
#include "test_restraints_support.h"

namespace tp = engine::tessival_params;
namespace fc = engine::fcal1;

namespace {

void set_linear(int r, const std::string& name, float vobs, float sigma,
                const std::vector<std::pair<float, int>>& terms) {
  tp::name_linc(r) = name;
  tp::val_lin(r) = vobs;
  tp::sval_lin(r) = sigma;
  tp::num_coef(r) = static_cast<int>(terms.size());
  for (size_t j = 0; j < terms.size(); ++j) {
    tp::lin_coef(static_cast<int>(j) + 1, r) = terms[j].first;
    tp::lin_para(static_cast<int>(j) + 1, r) = terms[j].second;
  }
}

// Solves the mirrored normal equations of order n (Gaussian elimination in
// double precision).
std::vector<double> solve(int n) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1));
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a[i - 1][j - 1] = i <= j ? tp::RJAC(i, j) : tp::RJAC(j, i);
    a[i - 1][n] = tp::VX(i);
  }
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
    }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double s = a[r][n];
    for (int k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return x;
}

TEST(LinearRestraints, WorkedValuesOfTheNormalEquations) {
  restraints_test::model_guard guard;
  tp::MAXS = 2;
  tp::VALX(1) = 1.0f;
  tp::VALX(2) = 1.2f;
  struct row {
    const char* what;
    std::vector<std::pair<float, int>> terms;
    float chi2, sigma;
    float vcal, vx1, vx2, r11, r12, r22;  // in units of W = chi2 / sigma^2
  };
  const row rows[] = {
      {"p1 - p2", {{1.0f, 1}, {-1.0f, 2}}, 1.0f, 0.1f, -0.2f, 0.2f, -0.2f, 1.0f, -1.0f, 1.0f},
      {"doubled chi2", {{1.0f, 1}, {-1.0f, 2}}, 2.0f, 0.1f, -0.2f, 0.2f, -0.2f, 1.0f, -1.0f, 1.0f},
      // Coefficients 1 and 2 on one parameter: (1 + 2)^2 on the diagonal,
      // 3 W delta on the right-hand side, delta = 0 - 3.
      {"one parameter twice", {{1.0f, 1}, {2.0f, 1}}, 1.0f, 0.5f, 3.0f, -9.0f, 0.0f, 9.0f, 0.0f, 0.0f},
  };
  for (const row& c : rows) {
    restraints_test::clear_normal(2);
    tp::RJAC(2, 1) = 77.0f;  // below the diagonal: left for the cycle's mirroring
    tp::NLINC = 1;
    set_linear(1, "R1", 0.0f, c.sigma, c.terms);
    fc::l_restrain(c.chi2);
    const float W = c.chi2 / (c.sigma * c.sigma);
    EXPECT_NEAR(tp::val_linc(1), c.vcal, 1e-6f) << c.what;
    EXPECT_NEAR(tp::VX(1), c.vx1 * W, 1e-4f * W) << c.what;
    EXPECT_NEAR(tp::VX(2), c.vx2 * W, 1e-4f * W) << c.what;
    EXPECT_NEAR(tp::RJAC(1, 1), c.r11 * W, 1e-4f * W) << c.what;
    EXPECT_NEAR(tp::RJAC(1, 2), c.r12 * W, 1e-4f * W) << c.what;
    EXPECT_NEAR(tp::RJAC(2, 2), c.r22 * W, 1e-4f * W) << c.what;
    EXPECT_EQ(tp::RJAC(2, 1), 77.0f) << c.what;
    EXPECT_NEAR(tp::sum_lin_res, W * c.vcal * c.vcal, 1e-4f * W) << c.what;
  }
}

// The shift of a small least-squares problem with three restraints is that of
// the restraints written as extra weighted rows of the design matrix.
TEST(LinearRestraints, ShiftAgreesWithAugmentedLeastSquares) {
  restraints_test::model_guard guard;
  std::ifstream in(restraints_test::data_file("linear.txt"));
  ASSERT_TRUE(in.good());
  std::string comment;
  std::getline(in, comment);
  int m = 0, p = 0;
  double chi2 = 0;
  in >> m >> p >> chi2;
  std::vector<std::vector<double>> J(m, std::vector<double>(p));
  for (auto& row : J)
    for (double& v : row) in >> v;
  std::vector<double> r(m), valx(p);
  for (double& v : r) in >> v;
  for (double& v : valx) in >> v;
  int nres = 0;
  in >> nres;
  tp::NLINC = nres;
  for (int k = 1; k <= nres; ++k) {
    std::string name;
    float vobs, sigma;
    int nt;
    in >> name >> vobs >> sigma >> nt;
    std::vector<std::pair<float, int>> terms(nt);
    for (auto& t : terms) in >> t.first >> t.second;
    set_linear(k, name, vobs, sigma, terms);
  }
  std::vector<double> vcal(nres), shift(p);
  for (double& v : vcal) in >> v;
  double lr = 0;
  in >> lr;
  for (double& v : shift) in >> v;
  ASSERT_TRUE(in.good());

  tp::MAXS = p;
  for (int i = 1; i <= p; ++i) tp::VALX(i) = static_cast<float>(valx[i - 1]);
  restraints_test::clear_normal(p);
  for (int i = 1; i <= p; ++i) {
    double v = 0;
    for (int o = 0; o < m; ++o) v += J[o][i - 1] * r[o];
    tp::VX(i) = static_cast<float>(v);
    for (int j = i; j <= p; ++j) {
      double s = 0;
      for (int o = 0; o < m; ++o) s += J[o][i - 1] * J[o][j - 1];
      tp::RJAC(i, j) = static_cast<float>(s);
    }
  }
  fc::l_restrain(static_cast<float>(chi2));
  for (int k = 1; k <= nres; ++k) EXPECT_NEAR(tp::val_linc(k), vcal[k - 1], 1e-6) << k;
  EXPECT_NEAR(tp::sum_lin_res, lr, 1e-5 * lr);
  const auto x = solve(p);
  for (int i = 0; i < p; ++i) EXPECT_NEAR(x[i], shift[i], 2e-5 * (1 + std::fabs(shift[i]))) << i + 1;
}

TEST(LinearRestraints, RefusesWhatTheyCannotWeigh) {
  restraints_test::model_guard guard;
  tp::MAXS = 3;
  struct row {
    const char* what;
    std::vector<std::pair<float, int>> terms;
    float sigma;
    const char* message;
  };
  const row rows[] = {
      {"parameter not refined", {{1.0f, 1}, {1.0f, 0}}, 0.1f, "names parameter 0 in term 2"},
      {"parameter beyond the refined ones", {{1.0f, 4}}, 0.1f, "names parameter 4 in term 1"},
      {"zero sigma", {{1.0f, 1}}, 0.0f, "standard deviation of zero or less"},
      {"negative sigma", {{1.0f, 1}}, -0.1f, "standard deviation of zero or less"},
  };
  for (const row& c : rows) {
    tp::NLINC = 1;
    set_linear(1, "BAD", 0.0f, c.sigma, c.terms);
    restraints_test::clear_normal(3);
    try {
      fc::l_restrain(1.0f);
      ADD_FAILURE() << c.what << ": no stop";
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("BAD"), std::string::npos) << c.what;
    }
  }
}

// The control file cannot give a restraint a standard deviation of zero or
// less: the line is refused.
TEST(LinearRestraints, ControlFileRefusesANonPositiveSigma) {
  restraints_test::model_guard guard;
  pcr_phase_test::scratch_dir dir;
  const std::string text = pcr_phase_test::slurp(pcr_phase_test::corpus("montecarlo_single.pcr"));
  for (const char* sigma : {"0.000000", "-0.01000"}) {
    const std::string bad = pcr_phase_test::replaced(text, "1.000000        0.010000", std::string("1.000000        ") + sigma);
    EXPECT_EQ(pcr_phase_test::read_file(dir.write("s.pcr", bad)), 100) << sigma;
    const std::string m = pcr_phase_test::messages();
    EXPECT_NE(m.find("linear restraint Occ_sum must be positive"), std::string::npos) << m;
    EXPECT_NE(m.find(sigma), std::string::npos) << m;
  }
}

// ------------------------------------------------------------ soft restraints

struct geometry_ref {
  float cell[6];
  struct dist {
    float x1[3], x2[3];
    int n;
    float T[3];
    double d, g1[3], g2[3];
  };
  struct ang {
    float x1[3], x2[3], x3[3];
    int n2;
    float T2[3];
    int n3;
    float T3[3];
    double A, g1[3], g2[3], g3[3];
  };
  std::vector<dist> d;
  std::vector<ang> a;
};

geometry_ref read_geometry() {
  geometry_ref g;
  std::ifstream in(restraints_test::data_file("geometry.txt"));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::istringstream c(line);
  for (float& v : g.cell) c >> v;
  auto rd = [](std::istringstream& s, auto* v, int n) {
    for (int i = 0; i < n; ++i) s >> v[i];
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "dist") {
      geometry_ref::dist d;
      rd(s, d.x1, 3), rd(s, d.x2, 3), s >> d.n, rd(s, d.T, 3), s >> d.d, rd(s, d.g1, 3), rd(s, d.g2, 3);
      g.d.push_back(d);
    } else if (key == "angle") {
      geometry_ref::ang a;
      rd(s, a.x1, 3), rd(s, a.x2, 3), rd(s, a.x3, 3), s >> a.n2, rd(s, a.T2, 3), s >> a.n3, rd(s, a.T3, 3);
      s >> a.A, rd(s, a.g1, 3), rd(s, a.g2, 3), rd(s, a.g3, 3);
      g.a.push_back(a);
    }
  }
  return g;
}

// Distances and angles of a triclinic cell with images by rotations with and
// without inversion and translations, against cctbx.
TEST(SoftRestraints, DistancesAndAnglesAgreeWithCctbx) {
  restraints_test::model_guard guard;
  const geometry_ref g = read_geometry();
  ASSERT_EQ(g.d.size(), 5u);
  ASSERT_EQ(g.a.size(), 3u);
  restraints_test::set_cell(1, g.cell[0], g.cell[1], g.cell[2], g.cell[3], g.cell[4], g.cell[5]);
  for (size_t k = 0; k < g.d.size(); ++k) {
    const auto& r = g.d[k];
    tp::ISYMC(1, 1) = r.n;
    for (int i = 1; i <= 3; ++i) tp::TRANSL(i, 1, 1) = r.T[i - 1];
    float d, dd1[3], dd2[3];
    fc::distan2(r.x1, r.x2, d, dd1, dd2, 1, 1);
    EXPECT_NEAR(d, r.d, 2e-5 * r.d) << "distance " << k;
    for (int i = 0; i < 3; ++i) {
      // d(d^2/2)/dx = d dd/dx
      EXPECT_NEAR(dd1[i], r.d * r.g1[i], 2e-4 * (1 + std::fabs(r.d * r.g1[i]))) << "distance " << k << " x1 " << i;
      EXPECT_NEAR(dd2[i], r.d * r.g2[i], 2e-4 * (1 + std::fabs(r.d * r.g2[i]))) << "distance " << k << " x2 " << i;
    }
  }
  for (size_t k = 0; k < g.a.size(); ++k) {
    const auto& r = g.a[k];
    tp::ISYMCA(1, 1, 1) = r.n2;
    tp::ISYMCA(2, 1, 1) = r.n3;
    for (int i = 1; i <= 3; ++i) tp::TRANSLA(i, 1, 1) = r.T2[i - 1], tp::TRANSLA(i + 3, 1, 1) = r.T3[i - 1];
    float A, d1[3], d2[3], d3[3];
    fc::angle2(r.x1, r.x2, r.x3, A, d1, d2, d3, 1, 1);
    EXPECT_NEAR(A, r.A, 2e-4) << "angle " << k;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d1[i], r.g1[i], 2e-3 * (1 + std::fabs(r.g1[i]))) << "angle " << k << " x1 " << i;
      EXPECT_NEAR(d2[i], r.g2[i], 2e-3 * (1 + std::fabs(r.g2[i]))) << "angle " << k << " x2 " << i;
      EXPECT_NEAR(d3[i], r.g3[i], 2e-3 * (1 + std::fabs(r.g3[i]))) << "angle " << k << " x3 " << i;
    }
  }
}

TEST(SoftRestraints, ImagesAndWorkedGeometry) {
  restraints_test::model_guard guard;
  restraints_test::set_cell(1, 4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f);
  struct row {
    const char* what;
    float x1[3], x2[3];
    int n;
    float T[3];
    float d, dd1x;
  };
  const row rows[] = {
      {"half a cell", {0, 0, 0}, {0.5f, 0, 0}, 1, {0, 0, 0}, 2.0f, -8.0f},
      // Through the inversion centre at (1/2, 1/2, 1/2): (0.4, 0, 0) goes to (0.6, 1, 1).
      {"inversion with translation", {0.6f, 1.0f, 1.0f}, {0.4f, 0.0f, 0.0f}, -1, {1, 1, 1}, 0.0f, 0.0f},
      // Rotation 5: (x, y, z) -> (z, x, y); (0, 0, 0.25) -> (0.25, 0, 0).
      {"rotation 5", {0, 0, 0}, {0, 0, 0.25f}, 5, {0, 0, 0}, 1.0f, -4.0f},
  };
  for (const row& c : rows) {
    tp::ISYMC(1, 1) = c.n;
    for (int i = 1; i <= 3; ++i) tp::TRANSL(i, 1, 1) = c.T[i - 1];
    float d, dd1[3], dd2[3];
    fc::distan2(c.x1, c.x2, d, dd1, dd2, 1, 1);
    EXPECT_NEAR(d, c.d, 1e-5f) << c.what;
    EXPECT_NEAR(dd1[0], c.dd1x, 1e-5f) << c.what;
  }
  // A right angle in a cubic cell: the vertex takes minus the sum of the others.
  restraints_test::set_cell(1, 5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  tp::ISYMCA(1, 1, 1) = tp::ISYMCA(2, 1, 1) = 1;
  for (int i = 1; i <= 6; ++i) tp::TRANSLA(i, 1, 1) = 0.0f;
  const float x1[3] = {0.3f, 0.1f, 0.1f}, x2[3] = {0.1f, 0.1f, 0.1f}, x3[3] = {0.1f, 0.4f, 0.1f};
  float A, d1[3], d2[3], d3[3];
  fc::angle2(x1, x2, x3, A, d1, d2, d3, 1, 1);
  EXPECT_NEAR(A, 90.0f, 1e-4f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(d2[i], -(d1[i] + d3[i]), 1e-3f) << i;
}

// A phase of three magnetic atoms with a distance, an angle and a moment
// restraint; coordinates refined with multipliers, x of atoms 1 and 2 tied
// to one parameter, and the moment components refined.
void soft_phase() {
  tp::NPHASE = 1;
  tp::NATOM(1) = 3;
  tp::JBT(1) = 1;
  restraints_test::set_cell(1, 5.2f, 6.1f, 7.3f, 88.0f, 103.0f, 95.0f);
  const float pos[3][3] = {{0.11f, 0.22f, 0.31f}, {0.28f, 0.19f, 0.47f}, {0.41f, 0.36f, 0.29f}};
  for (int a = 1; a <= 3; ++a) {
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(a, m) = 0.0f, tp::LP(a, m) = 0, tp::A(a, m) = 0.0f;
    for (int j = 1; j <= 3; ++j) tp::XL(a, j) = pos[a - 1][j - 1];
    tp::N_T(a) = 1;
  }
  tp::ATEXT(1) = "Fe1", tp::ATEXT(2) = "Fe2", tp::ATEXT(3) = "O1";
  int n = 0;
  tp::LP(1, 1) = tp::LP(2, 1) = ++n;  // one parameter for both x
  tp::A(1, 1) = 1.0f, tp::A(2, 1) = -0.5f;
  for (int a = 1; a <= 3; ++a)
    for (int j = 1; j <= 3; ++j)
      if (tp::LP(a, j) == 0) tp::LP(a, j) = ++n, tp::A(a, j) = a == 3 ? 0.5f : 1.0f;
  tp::XL(1, 6) = 2.1f, tp::XL(1, 7) = -0.7f, tp::XL(1, 8) = 1.3f;
  for (int j = 6; j <= 8; ++j) tp::LP(1, j) = ++n, tp::A(1, j) = 1.0f;
  tp::MAXS = n;
  tp::NDIC(1) = 1;
  tp::P_dis(1, 1, 1) = 1, tp::P_dis(2, 1, 1) = 2;
  tp::ISYMC(1, 1) = -5;
  tp::TRANSL(1, 1, 1) = 1.0f, tp::TRANSL(2, 1, 1) = 0.0f, tp::TRANSL(3, 1, 1) = 1.0f;
  tp::DIO(1, 1) = 2.0f, tp::SDIO(1, 1) = 0.05f;
  tp::NANGC(1) = 1;
  tp::P_ang(1, 1, 1) = 1, tp::P_ang(2, 1, 1) = 2, tp::P_ang(3, 1, 1) = 3;
  tp::ISYMCA(1, 1, 1) = 1, tp::ISYMCA(2, 1, 1) = 2;
  for (int i = 1; i <= 6; ++i) tp::TRANSLA(i, 1, 1) = 0.0f;
  tp::TRANSLA(4, 1, 1) = 1.0f, tp::TRANSLA(5, 1, 1) = 1.0f;
  tp::ANGL(1, 1) = 100.0f, tp::SCANG(1, 1) = 2.0f;
  tp::NMAGC(1) = 1;
  tp::CMATOM(1, 1) = "Fe";
  tp::SMO(1, 1) = 3.0f, tp::SSMO(1, 1) = 0.1f;
}

// The calculated values of the three restraints for the current model.
std::vector<double> restraint_values() {
  float d, dd1[3], dd2[3], A, a1[3], a2[3], a3[3];
  const float x1[3] = {tp::XL(1, 1), tp::XL(1, 2), tp::XL(1, 3)};
  const float x2[3] = {tp::XL(2, 1), tp::XL(2, 2), tp::XL(2, 3)};
  const float x3[3] = {tp::XL(3, 1), tp::XL(3, 2), tp::XL(3, 3)};
  fc::distan2(x1, x2, d, dd1, dd2, 1, 1);
  fc::angle2(x1, x2, x3, A, a1, a2, a3, 1, 1);
  // Moment along the cell axes: |M|^2 = M^T G M with the cosines of the cell.
  const auto& c = tp::cellp(1);
  const double ca = std::cos(c.ang(1) * M_PI / 180), cb = std::cos(c.ang(2) * M_PI / 180),
               cg = std::cos(c.ang(3) * M_PI / 180);
  const double m1 = tp::XL(1, 6), m2 = tp::XL(1, 7), m3 = tp::XL(1, 8);
  const double mm = m1 * m1 + m2 * m2 + m3 * m3 + 2 * (cg * m1 * m2 + cb * m1 * m3 + ca * m2 * m3);
  return {d, A, std::sqrt(mm)};
}

// Gauss-Newton: RJAC = sum w J J^T and VX = sum w (obs - cal) J, with J the
// derivatives of the calculated values with respect to the refined
// parameters, here by central differences through the multipliers.
TEST(SoftRestraints, NormalEquationsMatchFiniteDifferencesOfTheResiduals) {
  restraints_test::model_guard guard;
  strfac_test::scratch_listing scratch("soft_fd");
  soft_phase();
  const int n = tp::MAXS;
  const float chi2 = 1.3f;
  restraints_test::clear_normal(n);
  fc::slack(chi2);
  const std::vector<double> obs = {tp::DIO(1, 1), tp::ANGL(1, 1), tp::SMO(1, 1)};
  const std::vector<double> sig = {tp::SDIO(1, 1), tp::SCANG(1, 1), tp::SSMO(1, 1)};
  const auto cal = restraint_values();
  std::vector<std::vector<double>> J(3, std::vector<double>(n + 1));
  for (int p = 1; p <= n; ++p) {
    const double h = 2e-3;
    auto shift = [&](double s) {
      for (int a = 1; a <= 3; ++a)
        for (int k = 1; k <= 8; ++k)
          if (tp::LP(a, k) == p) tp::XL(a, k) = static_cast<float>(tp::XL(a, k) + s * tp::A(a, k));
    };
    shift(h);
    const auto up = restraint_values();
    shift(-2 * h);
    const auto dn = restraint_values();
    shift(h);
    for (int r = 0; r < 3; ++r) J[r][p] = (up[r] - dn[r]) / (2 * h);
  }
  for (int p = 1; p <= n; ++p) {
    double vx = 0;
    for (int r = 0; r < 3; ++r) vx += chi2 / (sig[r] * sig[r]) * (obs[r] - cal[r]) * J[r][p];
    EXPECT_NEAR(tp::VX(p), vx, 5e-3 * (1 + std::fabs(vx))) << "VX " << p;
    for (int q = p; q <= n; ++q) {
      double m = 0;
      for (int r = 0; r < 3; ++r) m += chi2 / (sig[r] * sig[r]) * J[r][p] * J[r][q];
      EXPECT_NEAR(tp::RJAC(p, q), m, 5e-3 * (1 + std::fabs(m))) << "RJAC " << p << " " << q;
    }
  }
  EXPECT_NEAR(tp::DIOC(1, 1), cal[0], 1e-5);
  EXPECT_NEAR(tp::CANGL(1, 1), cal[1], 1e-4);
  EXPECT_EQ(tp::sd_used(1), 1);
  EXPECT_EQ(tp::sa_used(1), 1);
  EXPECT_EQ(tp::sm_used(1), 2);  // Fe1 and Fe2 both match the key
  const double wd = chi2 / (sig[0] * sig[0]);
  EXPECT_NEAR(tp::SUMACD(1), wd * (obs[0] - cal[0]) * (obs[0] - cal[0]), 1e-3 * tp::SUMACD(1));
  EXPECT_NEAR(tp::RMSD(1), std::fabs(obs[0] - cal[0]), 1e-5);
}

TEST(SoftRestraints, SkipsWarningsAndStatistics) {
  restraints_test::model_guard guard;
  strfac_test::scratch_listing scratch("soft_skip");
  soft_phase();
  const int n = tp::MAXS;
  // Unresolved atoms: a warning each, nothing counted, statistics 0.
  tp::P_dis(2, 1, 1) = 0;
  tp::P_ang(3, 1, 1) = 0;
  tp::NMAGC(1) = 0;
  restraints_test::clear_normal(n);
  fc::slack(1.0f);
  std::string con = scratch.console();
  EXPECT_NE(con.find(" => Warning distance constraint:   1 not applied!"), std::string::npos) << con;
  EXPECT_NE(con.find(" => Warning angle constraint:   1 not applied!"), std::string::npos) << con;
  EXPECT_EQ(tp::sd_used(1), 0);
  EXPECT_EQ(tp::SUMACD(1), 0.0f);
  EXPECT_EQ(tp::RMSD(1), 0.0f);
  EXPECT_EQ(tp::SUMANGW(1), 0.0f);
  for (int p = 1; p <= n; ++p) EXPECT_EQ(tp::VX(p), 0.0f) << p;

  // Coinciding atoms: counted, no derivatives, a warning; a moment of zero the same.
  soft_phase();
  tp::NANGC(1) = 0;
  tp::ISYMC(1, 1) = 1;
  for (int i = 1; i <= 3; ++i) tp::TRANSL(i, 1, 1) = 0.0f, tp::XL(2, i) = tp::XL(1, i);
  tp::XL(1, 6) = tp::XL(1, 7) = tp::XL(1, 8) = 0.0f;
  restraints_test::clear_normal(n);
  fc::slack(1.0f);
  con = scratch.console();
  EXPECT_NE(con.find("coinciding atoms: no derivatives"), std::string::npos) << con;
  EXPECT_NE(con.find("has a zero moment: no derivatives"), std::string::npos) << con;
  EXPECT_EQ(tp::sd_used(1), 1);
  EXPECT_NEAR(tp::RMSD(1), 2.0f, 1e-5f);
  for (int p = 1; p <= n; ++p) EXPECT_TRUE(std::isfinite(tp::VX(p)) && std::isfinite(tp::RJAC(p, p))) << p;
  for (int p = 1; p <= 9; ++p) EXPECT_EQ(tp::VX(p), 0.0f) << p;

  // A rotation number the table does not hold stops the run.
  soft_phase();
  tp::ISYMC(1, 1) = 37;
  try {
    fc::slack(1.0f);
    ADD_FAILURE() << "rotation 37 accepted";
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("must be 1 to 36"), std::string::npos) << e.what();
  }
}

// The moment of an atom of another phase kind is its first moment slot;
// atoms of N_type 0 or 2 are not magnetic and the key compares two
// characters exactly.
TEST(SoftRestraints, MomentModulusAndKeys) {
  restraints_test::model_guard guard;
  strfac_test::scratch_listing scratch("soft_mom");
  soft_phase();
  tp::NDIC(1) = tp::NANGC(1) = 0;
  tp::JBT(1) = 2;
  tp::N_T(2) = 2;              // Fe2 not magnetic
  tp::ATEXT(3) = "fe3";        // other case: no match
  tp::N_T(3) = 1;
  restraints_test::clear_normal(tp::MAXS);
  fc::slack(2.0f);
  EXPECT_EQ(tp::sm_used(1), 1);
  const float w = 2.0f / (0.1f * 0.1f), delta = 3.0f - 2.1f;
  const int p = tp::LP(1, 6);
  EXPECT_NEAR(tp::VX(p), w * delta, 1e-3f * w);
  EXPECT_NEAR(tp::RJAC(p, p), w, 1e-3f * w);
  EXPECT_NEAR(tp::SUMACM(1), w * delta * delta, 1e-3f * w);
  EXPECT_NEAR(tp::RMSM(1), delta, 1e-5f);
}

}  // namespace
