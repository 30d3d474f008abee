// Form factors of oriented objects (cylinder, parallelepiped, ellipsoid of
// revolution) and of aspherical densities on spherical harmonics: values
// against the closed forms of the shapes (standard library Bessel
// functions), the limits on the axis and in the base plane, derivatives of
// every slot against central differences, the set-up once per cycle with its
// listing, the stops, and an object inside a structure factor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace sf = engine::structure_factors_mod;
namespace ffv = engine::form_fac_var;

namespace {

constexpr double pi = 3.14159265358979323846;

// An orthorhombic phase a = 4, b = 5, c = 6 A with one object atom (atom 1,
// species 1 of the Si block); the cycle counter and the object record are
// restored afterwards.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    cell_ = tp::cellp(1), orth_ = tp::phase_orth_cr_t(1);
    cycle_ = engine::fcal1::ICYCLE, ffcycle_ = ffv::cycle, objects_ = ffv::objects;
    set_ = tp::sa_ylmp(1), nspher_ = tp::n_spher, sp_ = tp::sp_pointers(1);
    const auto all = strfac_test::read_fixture();
    for (const auto& b : all)
      if (b.name == "Si" && !b.anomalous) strfac_test::load_phase(b);
    crystlib::crystal_types::set_crystal_cell({4, 5, 6}, {90, 90, 90}, tp::cellp(1));
    tp::phase_orth_cr_t(1) = crystlib::transpose(tp::cellp(1).Orth_Cr_cel);
    tp::PTR(1, 1, 1) = -1;
    tp::ATEXT(1) = "Obj1";
    for (int k = 19; k <= tp::NAT_P; ++k) tp::XL(1, k) = 0.0f, tp::LP(1, k) = 0;
    engine::fcal1::ICYCLE = 1;
  }
  void TearDown() override {
    tp::cellp(1) = cell_, tp::phase_orth_cr_t(1) = orth_;
    engine::fcal1::ICYCLE = cycle_, ffv::cycle = ffcycle_, ffv::objects = objects_;
    tp::sa_ylmp(1) = set_, tp::n_spher = nspher_, tp::sp_pointers(1) = sp_;
  }
  // Value (and derivatives) of atom 1 at indices h; the object is set up
  // afresh, as at a new cycle.
  static float value(const float h[3], float* dfr = nullptr, float* dfi = nullptr, float* fi_out = nullptr) {
    ++engine::fcal1::ICYCLE;
    const float s2 = stl2(h);
    float fr, fi;
    if (std::string(tp::NTYP(1)) == "SASH")
      sf::spher_ffactor(1, 1, -1, 1, s2, h, fr, fi, dfr, dfi);
    else
      sf::form_factor(1, 1, -1, 1, s2, h, fr, fi, dfr, dfi);
    if (fi_out) *fi_out = fi;
    return fr;
  }
  static float stl2(const float h[3]) {
    return 0.25f * (h[0] * h[0] / 16.0f + h[1] * h[1] / 25.0f + h[2] * h[2] / 36.0f);
  }
  // Cartesian scattering vector (1/d along a, b, c).
  static void qcart(const float h[3], double q[3]) { q[0] = h[0] / 4.0, q[1] = h[1] / 5.0, q[2] = h[2] / 6.0; }
  // Refines the given slots as parameters 1, 2, ...
  static void refine(std::initializer_list<int> slots) {
    int n = 0;
    for (int k : slots) tp::LP(1, k) = ++n, tp::A(1, k) = 1.0f;
    tp::MAXS = n;
  }
  // Every refined slot's derivative against central differences.
  static void check_derivatives(const float h[3], const char* what) {
    float dfr[64], dfi[64];
    value(h, dfr, dfi);
    for (int k = 19; k <= 40; ++k) {
      if (tp::LP(1, k) == 0) continue;
      const float keep = tp::XL(1, k);
      const float d = std::max(std::fabs(keep) * 1e-3f, 1e-4f);
      tp::XL(1, k) = keep + d;
      float ui = 0, di = 0;
      const double up = value(h, nullptr, nullptr, &ui);
      tp::XL(1, k) = keep - d;
      const double dn = value(h, nullptr, nullptr, &di);
      tp::XL(1, k) = keep;
      const double num = (up - dn) / (2.0 * d), numi = (double(ui) - di) / (2.0 * d);
      const double scale = std::fabs(value(h)) / std::max(std::fabs(keep), 0.1f);
      EXPECT_NEAR(dfr[k - 1], num, 3e-3 * std::fabs(num) + 2e-4 * scale + 1e-5)
          << what << " slot " << k << " h " << h[0] << " " << h[1] << " " << h[2];
      EXPECT_NEAR(dfi[k - 1], numi, 3e-3 * std::fabs(numi) + 2e-4 * scale + 1e-5) << what << " slot " << k;
    }
  }
  strfac_test::model_guard guard_;
  strfac_test::scratch_listing files_{"objects"};
  crystlib::crystal_types::Cell_Type cell_;
  crystlib::mat3f orth_;
  int cycle_ = 0, ffcycle_ = 0, nspher_ = 0, sp_ = 0;
  crystlib::farray<ffv::object_record, 1> objects_;
  tp::ylmp_set_type set_;
};

// Axis of the object: polar angle Th. and azimuth Phi.
void axis(double phi, double th, double n[3]) {
  n[0] = std::cos(phi) * std::sin(th), n[1] = std::sin(phi) * std::sin(th), n[2] = std::cos(th);
}

// Cylinder of radius R, half-height H (one weight 1): pi R^2 H times
// 2 J1(x)/x sin(y)/y, x = 2 pi R rho, y = 2 pi H q.n; a hollow one is the
// outer minus the inner cylinder. Reflections in the base plane and along
// the axis take the limits.
TEST_F(Objects, CylinderAgainstItsClosedForm) {
  tp::NTYP(1) = "CYLI";
  const double Ri = 0.8, Re = 1.7, H = 2.2;
  tp::XL(1, 19) = float(Ri), tp::XL(1, 20) = float(Re), tp::XL(1, 21) = float(H);
  auto cyl = [&](double R, const double q[3], const double n[3]) {
    const double qn = q[0] * n[0] + q[1] * n[1] + q[2] * n[2];
    const double rho = std::sqrt(std::max(0.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - qn * qn));
    const double x = 2 * pi * R * rho, y = 2 * pi * H * qn;
    const double jx = x < 1e-9 ? 1.0 : 2 * std::cyl_bessel_j(1.0, x) / x;
    const double sy = std::fabs(y) < 1e-9 ? 1.0 : std::sin(y) / y;
    return pi * R * R * H * jx * sy;
  };
  const float hs[][3] = {{1, 0, 0}, {1, 2, 0}, {0, 0, 1}, {0, 0, 3}, {1, 1, 1}, {2, -1, 3}, {3, 2, -4}};
  const struct {
    float phi, th, chi, w1, w2;
  } orient[] = {{0, 0, 0, 0, 1}, {0, 0, 0.7f, -1, 1}, {0.4f, 1.1f, 0.3f, 0, 1}, {2.0f, 0.6f, -1.2f, -1, 1}};
  for (const auto& o : orient)
    for (const auto& h : hs) {
      tp::XL(1, 26) = o.phi, tp::XL(1, 27) = o.th, tp::XL(1, 28) = o.chi;
      tp::XL(1, 29) = o.w1, tp::XL(1, 30) = o.w2;
      double q[3], n[3];
      qcart(h, q);
      axis(o.phi, o.th, n);
      const double want = o.w2 * cyl(Re, q, n) + o.w1 * cyl(Ri, q, n);
      EXPECT_NEAR(value(h), want, 2e-5 * std::fabs(cyl(Re, q, n)) + 1e-6)
          << h[0] << h[1] << h[2] << " th " << o.th;
    }
}

// Ellipsoid of revolution with axial ratio e: (4 pi/3) e R^3 times the
// sphere factor of 2 pi R sqrt(e^2 (q.n)^2 + |q|^2 - (q.n)^2); with e = 1 a
// sphere, the same in every orientation and equal to the uniform sphere of
// kind SPHE with N = (4 pi/3) R^3.
TEST_F(Objects, EllipsoidAgainstItsClosedForm) {
  tp::NTYP(1) = "ELLI";
  auto sphere = [](double x) { return x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x); };
  const float hs[][3] = {{1, 0, 0}, {0, 0, 2}, {1, 1, 1}, {2, -1, 3}, {4, 3, 1}};
  const double R[3] = {1.2, 0.7, 2.0}, D[3] = {1.0, -0.5, 0.25};
  for (int k = 0; k < 3; ++k) tp::XL(1, 19 + k) = float(R[k]), tp::XL(1, 29 + k) = float(D[k]);
  for (float e : {1.0f, 0.5f, 2.5f})
    for (float th : {0.0f, 0.9f, 1.5707964f}) {
      tp::XL(1, 22) = e, tp::XL(1, 26) = 0.3f, tp::XL(1, 27) = th, tp::XL(1, 28) = 1.0f;
      double n[3];
      axis(0.3, th, n);
      for (const auto& h : hs) {
        double q[3];
        qcart(h, q);
        const double qn = q[0] * n[0] + q[1] * n[1] + q[2] * n[2];
        const double w = std::sqrt(e * e * qn * qn + q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - qn * qn);
        double want = 0;
        for (int k = 0; k < 3; ++k) want += 4 * pi / 3 * e * D[k] * R[k] * R[k] * R[k] * sphere(2 * pi * R[k] * w);
        EXPECT_NEAR(value(h), want, 2e-5 * 4 * pi / 3 * 8 * e + 1e-6) << e << " " << th;
      }
    }
  // e = 1, one shell: the uniform sphere.
  tp::XL(1, 22) = 1.0f, tp::XL(1, 30) = tp::XL(1, 31) = 0.0f, tp::XL(1, 29) = 1.0f;
  const float h[3] = {2, 1, 3};
  const float ell = value(h);
  tp::NTYP(1) = "SPHE";
  tp::XL(1, 20) = float(4 * pi / 3 * R[0] * R[0] * R[0]), tp::XL(1, 21) = 1.0f;
  EXPECT_NEAR(value(h), ell, 1e-5 * std::fabs(ell) + 1e-6);
}

// Two boxes of half-edges X, Y, Z: 8 X Y Z times the product of
// sin(2 pi q_i L_i)/(2 pi q_i L_i) along the rotated axes. A Chi of a quarter
// turn exchanges the box's first two axes; a reflection on an axis takes the
// limit of the other factors; a box of zero edge contributes nothing.
TEST_F(Objects, ParallelepipedAgainstItsClosedForm) {
  tp::NTYP(1) = "PARA";
  const float L1[3] = {1.1f, 0.6f, 2.3f}, L2[3] = {0.4f, 0.9f, 0.5f};
  for (int i = 0; i < 3; ++i) tp::XL(1, 19 + i) = L1[i], tp::XL(1, 22 + i) = L2[i];
  tp::XL(1, 29) = 1.0f, tp::XL(1, 30) = -0.5f;
  auto box = [](const float L[3], const double q[3]) {
    double v = 8.0 * L[0] * L[1] * L[2];
    for (int i = 0; i < 3; ++i) {
      const double u = 2 * pi * q[i] * L[i];
      v *= std::fabs(u) < 1e-9 ? 1.0 : std::sin(u) / u;
    }
    return v;
  };
  const float hs[][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 2, 0}, {1, 1, 1}, {2, -1, 3}};
  for (const auto& h : hs) {
    double q[3];
    qcart(h, q);
    const double want = box(L1, q) - 0.5 * box(L2, q);
    EXPECT_NEAR(value(h), want, 2e-5 * std::fabs(box(L1, q)) + 1e-6) << h[0] << h[1] << h[2];
    // Chi = pi/2: the box axes x, y turn into y, -x.
    tp::XL(1, 28) = float(pi / 2);
    const double qs[3] = {q[1], q[0], q[2]};
    EXPECT_NEAR(value(h), box(L1, qs) - 0.5 * box(L2, qs), 2e-5 * std::fabs(box(L1, q)) + 1e-6) << h[0] << h[1] << h[2];
    tp::XL(1, 28) = 0.0f;
  }
  tp::XL(1, 23) = 0.0f;
  const float h[3] = {1, 1, 1};
  double q[3];
  qcart(h, q);
  EXPECT_NEAR(value(h), box(L1, q), 2e-5 * std::fabs(box(L1, q)));
}

// Derivatives of every slot of the three kinds, in general orientations and
// at reflections on the axis and in the base plane of the object.
TEST_F(Objects, DerivativesAgreeWithCentralDifferences) {
  const float hs[][3] = {{2, -1, 3}, {1, 2, 0}, {0, 0, 2}, {3, 1, 1}};
  struct {
    const char* kind;
    float v[13];  // slots 19-24, 26-31 (slot 25 unused)
  } const cases[] = {
      {"CYLI", {0.8f, 1.7f, 2.2f, 0, 0, 0, 0, 0.4f, 0.7f, 0.3f, -1.0f, 1.0f, 0}},
      {"CYLI", {0.8f, 1.7f, 2.2f, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1.0f, 0}},
      {"ELLI", {1.2f, 0.7f, 2.0f, 1.6f, 0, 0, 0, 0.3f, 0.9f, 1.0f, 1.0f, -0.5f, 0.25f}},
      {"PARA", {1.1f, 0.6f, 2.3f, 0.4f, 0.9f, 0.5f, 0, 0.2f, 0.5f, -0.4f, 1.0f, -0.5f, 0}},
  };
  for (const auto& c : cases) {
    tp::NTYP(1) = c.kind;
    for (int k = 0; k < 13; ++k) tp::XL(1, 19 + k) = c.v[k];
    refine({19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31});
    // Only the kind's slots get derivatives.
    for (const auto& h : hs) {
      float dfr[64], dfi[64];
      value(h, dfr, dfi);
      if (std::string(c.kind) == "CYLI") {
        EXPECT_EQ(dfr[21], 0.0f);
        EXPECT_EQ(dfr[30], 0.0f);
      }
      check_derivatives(h, c.kind);
    }
  }
  // No derivatives without refined parameters.
  tp::MAXS = 0;
  float dfr[64], dfi[64];
  value(hs[0], dfr, dfi);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(dfr[k], 0.0f);
}

// The object is set up once per cycle: a change of its parameters within a
// cycle is seen at the next one, and each set-up lists the object. Atom
// numbers above 100 and the kind TORE stop.
TEST_F(Objects, SetUpOncePerCycleAndStops) {
  tp::NTYP(1) = "ELLI";
  tp::XL(1, 19) = 1.0f, tp::XL(1, 22) = 1.0f, tp::XL(1, 29) = 1.0f;
  const float h[3] = {1, 1, 1};
  const float s2 = stl2(h);
  float a, b, fi;
  engine::fcal1::ICYCLE = 7;
  sf::form_factor(1, 1, -1, 1, s2, h, a, fi);
  tp::XL(1, 19) = 1.5f;
  sf::form_factor(1, 1, -1, 1, s2, h, b, fi);
  EXPECT_EQ(a, b);
  const std::string lst = files_.listing();
  size_t n = 0;
  for (size_t p = lst.find("Form factor option"); p != std::string::npos; p = lst.find("Form factor option", p + 1)) ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_NE(lst.find(" ==> Obj1    "), std::string::npos) << lst;
  EXPECT_NE(lst.find("       R1= 1.000   R2= 0.000   R3= 0.000   Exc.=  1.000"), std::string::npos) << lst;
  engine::fcal1::ICYCLE = 8;
  sf::form_factor(1, 1, -1, 1, s2, h, b, fi);
  EXPECT_NE(a, b);
  tp::NTYP(101) = "ELLI";
  try {
    sf::form_factor(1, 1, -1, 101, s2, h, b, fi);
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Too many form factors");
  }
  EXPECT_NE(files_.console().find(" => Number of objects greater than the maximum:100"), std::string::npos);
  tp::NTYP(1) = "TORE";
  ++engine::fcal1::ICYCLE;
  EXPECT_THROW(sf::form_factor(1, 1, -1, 1, s2, h, b, fi), crystlib::program_stop);
}

// An aspherical density: the l = 0 term alone scatters as a spherical shell
// of N c1 units (kind SPHS); an l = 1 term adds an imaginary part i c Y j1;
// the derivatives of radius, N and the coefficients against central
// differences, for real spherical and cubic harmonics.
TEST_F(Objects, AsphericalDensity) {
  tp::NTYP(1) = "SASH";
  tp::n_spher = std::max(tp::n_spher, 1);
  tp::sp_pointers(1) = 1;
  auto& hs = tp::sa_ylmp(1);
  hs.typ = "ylmp";
  hs.ncoef = 1;
  hs.lmp(1, 1) = 0, hs.lmp(2, 1) = 0, hs.lmp(3, 1) = 1;  // p = 1: the cosine kind
  tp::XL(1, 19) = 0.9f, tp::XL(1, 20) = 2.0f, tp::XL(1, 21) = 1.5f;
  const float h[3] = {2, 1, 3};
  float fi = 0;
  const float f0 = value(h, nullptr, nullptr, &fi);
  tp::NTYP(1) = "SPHS";
  tp::XL(1, 20) = 3.0f;
  float fis = 0;
  const float shell = value(h, nullptr, nullptr, &fis);
  EXPECT_NEAR(f0, shell, 1e-5 * std::fabs(shell));
  EXPECT_FLOAT_EQ(fi, 0.0f);  // the species has no f''
  tp::NTYP(1) = "SASH";
  tp::XL(1, 20) = 2.0f;
  // l = 1, m = 0: Y10 = sqrt(3/4pi) cos(angle to z).
  hs.ncoef = 2;
  hs.lmp(1, 2) = 1, hs.lmp(2, 2) = 0, hs.lmp(3, 2) = 1;
  tp::XL(1, 22) = 0.6f;
  const float fr2 = value(h, nullptr, nullptr, &fi);
  EXPECT_NEAR(fr2, f0, 1e-5 * std::fabs(f0));
  double q[3];
  qcart(h, q);
  const double qq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), x = 2 * pi * qq * 0.9;
  float fx = 0, fpp = 0;
  sf::species_factor(1, 1, 1, stl2(h), fx, fpp);
  const double want = fx * 2.0 * std::sqrt(4 * pi) * 0.6 * std::sqrt(3 / (4 * pi)) * q[2] / qq * std::sph_bessel(1, x);
  EXPECT_NEAR(fi, want, 1e-4 * std::fabs(want) + 1e-6);
  refine({19, 20, 21, 22});
  for (const char* typ : {"ylmp", "klj"}) {
    hs.typ = typ;
    if (std::string(typ) == "klj") hs.lmp(1, 2) = 4, hs.lmp(2, 2) = 1;  // the cubic harmonic K(4,1)
    const float h2[3] = {1, -2, 2};
    for (const float* hh : {h, h2}) check_derivatives(hh, typ);
  }
  // A set that the atom does not have stops.
  tp::sp_pointers(1) = tp::N_SETS + 1;
  EXPECT_THROW(value(h), crystlib::program_stop);
}

// An ellipsoid atom inside the structure factor: the derivative of |F|^2
// with respect to its radius and orientation against central differences.
TEST_F(Objects, ObjectInsideTheStructureFactor) {
  tp::NTYP(1) = "ELLI";
  tp::N_T(1) = 2;
  tp::XL(1, 19) = 1.3f, tp::XL(1, 22) = 1.8f, tp::XL(1, 27) = 0.6f, tp::XL(1, 29) = 0.2f;
  refine({19, 27});
  const float h[3] = {1, 1, 1};
  auto f2 = [&](bool deriv) {
    ++engine::fcal1::ICYCLE;
    const int maxs = tp::MAXS;
    if (!deriv) tp::MAXS = 0;
    float v = 0;
    sf::stfac(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, stl2(h), v);
    tp::MAXS = maxs;
    return double(v);
  };
  tp::DERIV(1) = tp::DERIV(2) = 0.0f;
  const double v = f2(true);
  EXPECT_GT(v, 0.0);
  for (int p = 1; p <= 2; ++p) {
    const int k = p == 1 ? 19 : 27;
    const float keep = tp::XL(1, k), d = 1e-3f;
    tp::XL(1, k) = keep + d;
    const double up = f2(false);
    tp::XL(1, k) = keep - d;
    const double dn = f2(false);
    tp::XL(1, k) = keep;
    EXPECT_NEAR(tp::DERIV(p), (up - dn) / (2 * d), 5e-3 * std::fabs((up - dn) / (2 * d)) + 1e-3 * v) << k;
  }
}

}  // namespace
