// Radial integrals of the magnetic form-factor models against numerical
// quadrature and closed forms: the Slater-Bessel integral (also beyond the
// closed forms of its recurrence), Slater-type and hydrogen-like <j_L> with
// their exponent derivatives, the s-p overlap, the tabulated <jl> of the
// library's magnetic form-factor table, and the stops on bad radial input.
#include <gtest/gtest.h>

#include <cmath>

#include "crystlib/otl_chem_scatt.h"
#include "crystlib/program_stop.h"
#include "engine/flipr_internal.h"
#include "test_flipr_support.h"
#include "test_strfac_support.h"

namespace {

using namespace flipr_test;
// The Bohr radius in angstroms, about 0.529177, so Z * r / a0 is dimensionless when r is in
// angstroms.
constexpr double a0 = 1.0 / 1.88972604;

// The power is n + 2 because r^2 of the volume element is not counted in n: n = -1 integrates r
// itself. The cutoff follows the decay length, so at the upper limit the exponential is down to
// e^-80, about 2e-35, for every z.
double quad_slater_bessel(int n, int l, double z, double k) {
  return simpson([&](double r) { return std::pow(r, n + 2) * std::exp(-z * r) * std::sph_bessel(l, k * r); }, 80.0 / z);
}

TEST(MagneticRadial, SlaterBesselIntegralMatchesQuadratureInsideAndBeyondTheRecurrence) {
  struct c {
    int n, l;
    double z, k;
  };
  // l <= n+1 is the closed-form recurrence; l > n+1 the series, on both
  // sides of k^2/(k^2+z^2) = 1/2.
  const c cases[] = {{0, 0, 2.0, 1.0}, {2, 1, 1.5, 3.0}, {4, 2, 3.0, 5.0}, {-1, 0, 2.0, 3.0}, {6, 4, 2.5, 7.0},
                     {1, 4, 2.0, 1.0}, {1, 4, 2.0, 6.0}, {0, 3, 1.0, 8.0}, {2, 6, 4.0, 10.0}, {3, 5, 1.2, 0.5},
                     {0, 2, 3.0, 2.9}};
  // For example, {1, 4, 2, 1} has l = 4 > 2 with k^2/(k^2+z^2) = 1/5, and {1, 4, 2, 6} has the
  // same orders with 36/40 = 0.9. The last case lies just under the switch, at 8.41/17.41 = 0.48.
  for (const c& t : cases) {
    const double ref = quad_slater_bessel(t.n, t.l, t.z, t.k);
    EXPECT_NEAR(fm::int_slater_bessel(t.n, t.l, t.z, t.k), ref, 1e-6 * std::fabs(ref) + 1e-12)
        << t.n << " " << t.l << " " << t.z << " " << t.k;
  }
  // Closed forms; an integral that diverges at the origin is 0.
  EXPECT_NEAR(fm::int_slater_bessel(0, 0, 2.0, 1.0), 4.0 / 25.0, 1e-14);
  // With l = 0 the integrals reduce to 2z/(z^2+k^2)^2 for n = 0 and 1/(z^2+k^2) for n = -1.
  EXPECT_NEAR(fm::int_slater_bessel(-1, 0, 2.0, 1.0), 1.0 / 5.0, 1e-14);
  // Here the integrand goes as 1/r near the origin, a logarithmic divergence.
  EXPECT_EQ(fm::int_slater_bessel(-3, 0, 2.0, 1.0), 0.0);
  // A negative Bessel order also gives 0, although nothing diverges here.
  EXPECT_EQ(fm::int_slater_bessel(2, -1, 2.0, 1.0), 0.0);
}

TEST(MagneticRadial, FactorialsAreExactWellBeyondThirtyTwoBits) {
  EXPECT_EQ(fm::fact(0), 1.0);
  // Negative arguments give 1, the same as 0!.
  EXPECT_EQ(fm::fact(-3), 1.0);
  EXPECT_EQ(fm::fact(12), 479001600.0);
  // 13! is the first factorial above 2^32 = 4294967296; 12! still fits.
  EXPECT_EQ(fm::fact(13), 6227020800.0);
  EXPECT_NEAR(fm::lfact(20), std::log(2432902008176640000.0), 1e-12);
}

// <j_L> of a squared radial function r^2 R(r)^2 by quadrature.
double quad_jl(const std::function<double(double)>& R, int L, double k, double rmax) {
  // R must be normalised so that the integral of R^2 r^2 is 1, and rmax must reach far enough for
  // its tail to be negligible.
  return simpson([&](double r) { return R(r) * R(r) * std::sph_bessel(L, k * r) * r * r; }, rmax);
}

TEST(MagneticRadial, SlaterIntegralsMatchQuadratureWithTheirExponentDerivative) {
  // n = 1 with lmax = 6 asks for orders beyond 2n+1, which the recurrence does
  // not cover.
  for (int n : {1, 2, 4}) {
    const float z = 2.3f;
    const float k = 5.0f;
    float rj[4], drj[4];
    fm::irj_slater(n, 6, z, k, rj, drj, 4);
    // Normalisation from the integral of r^(2n+2) exp(-2zr), which is (2n+2)!/(2z)^(2n+3). So n is
    // the power of r in R, and n = 1 gives (2z)^5/4!.
    const double N = std::pow(2.0 * z, 2 * n + 3) / fm::fact(2 * n + 2);
    auto R = [&](double r) { return std::sqrt(N) * std::pow(r, n) * std::exp(-z * r); };
    for (int i = 0; i < 4; ++i) {
      const double ref = quad_jl(R, 2 * i, k, 40.0);
      EXPECT_NEAR(rj[i], ref, 2e-6 + 1e-5 * std::fabs(ref)) << n << " L=" << 2 * i;
      // The absolute tolerance above would accept 0 for a very small integral, so an order left at
      // zero needs its own check.
      EXPECT_NE(rj[i], 0.0f) << n << " L=" << 2 * i;
    }
    float rp[4], rm[4], d[4];
    const float h = 1e-3f;
    fm::irj_slater(n, 6, z + h, k, rp, d, 4);
    fm::irj_slater(n, 6, z - h, k, rm, d, 4);
    // Central difference in z; d only receives the derivatives of the shifted calls, which are not
    // used.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(drj[i], (rp[i] - rm[i]) / (2 * h), 2e-3) << n << " L=" << 2 * i;
    // At k = 0 only j_0 survives: <j0> is then the norm, 1, and <j2> vanishes.
    fm::irj_slater(n, 6, z, 0.0f, rj, drj, 4);
    EXPECT_NEAR(rj[0], 1.0f, 1e-6);
    EXPECT_NEAR(rj[1], 0.0f, 1e-7);
  }
}

TEST(MagneticRadial, HydrogenLikeIntegralsMatchTextbookFunctions) {
  struct c {
    int n, l;
    double Z;
    std::function<double(double, double)> R;  // R(r, Z), r in angstroms
  };
  auto pre = [](double Z) { return std::pow(Z / a0, 1.5); };
  const c cases[] = {
      {2, 0, 1.7, [&](double r, double Z) { return pre(Z) / (2 * std::sqrt(2.0)) * (2 - Z * r / a0) * std::exp(-Z * r / (2 * a0)); }},
      {2, 1, 1.3, [&](double r, double Z) { return pre(Z) / (2 * std::sqrt(6.0)) * (Z * r / a0) * std::exp(-Z * r / (2 * a0)); }},
      {3, 1, 2.0,
       [&](double r, double Z) {
         const double x = Z * r / a0;
         return pre(Z) * 8.0 / (27.0 * std::sqrt(6.0)) * x * (1 - x / 6) * std::exp(-x / 3);
       }},
      {3, 2, 3.5,
       [&](double r, double Z) {
         const double x = Z * r / a0;
         return pre(Z) * 4.0 / (81.0 * std::sqrt(30.0)) * x * x * std::exp(-x / 3);
       }},
  };
  for (const c& t : cases) {
    const float k = 3.0f;
    float rj[4], drj[4];
    // Two functions of the same l couple only to even orders up to 2l, so l = 2 needs <j0>, <j2>
    // and <j4>, stored at indices 0 to 2.
    fm::irj_hydrog(t.n, t.l, 2 * t.l, float(t.Z), k, rj, drj, 4);
    for (int i = 0; i <= t.l; ++i) {
      const double ref = quad_jl([&](double r) { return t.R(r, t.Z); }, 2 * i, k, 60.0);
      EXPECT_NEAR(rj[i], ref, 2e-6 + 1e-5 * std::fabs(ref)) << t.n << t.l << " L=" << 2 * i;
    }
    float rp[4], rm[4], d[4];
    const float h = 1e-3f;
    fm::irj_hydrog(t.n, t.l, 2 * t.l, float(t.Z) + h, k, rp, d, 4);
    fm::irj_hydrog(t.n, t.l, 2 * t.l, float(t.Z) - h, k, rm, d, 4);
    for (int i = 0; i <= t.l; ++i) EXPECT_NEAR(drj[i], (rp[i] - rm[i]) / (2 * h), 2e-3) << t.n << t.l;
  }
  // Hydrogen 1s: <j0> = (1 + (k a0 / 2Z)^2)^-2.
  for (float k : {0.0f, 1.0f, 4.0f, 9.0f}) {
    float rj[1], drj[1];
    fm::irj_hydrog(1, 0, 0, 1.0f, k, rj, drj, 1);
    // With Z = 1 and k = 4, x is about 1.058 and <j0> about 0.2225.
    const double x = k * a0 / 2.0;
    EXPECT_NEAR(rj[0], 1.0 / ((1 + x * x) * (1 + x * x)), 1e-6) << k;
  }
  // <j0>(0) = 1 for every valid n, l, up to quantum numbers whose factorials
  // leave the 32-bit range.
  for (auto [n, l] : {std::pair{3, 1}, {4, 2}, {4, 3}, {8, 3}, {11, 2}, {14, 3}}) {
    float rj[4], drj[4];
    fm::irj_hydrog(n, l, 6, 2.0f, 0.0f, rj, drj, 4);
    EXPECT_NEAR(rj[0], 1.0f, 1e-5) << n << l;
    EXPECT_NEAR(rj[1], 0.0f, 1e-6) << n << l;
  }
}

TEST(MagneticRadial, SpOverlapMatchesQuadratureForEqualAndUnequalPrincipalNumbers) {
  auto R = [](int n, int l, double Z) {
    // The closure outlives this call, so it holds its own copy of f. Its values come from the
    // library, which is why the block below first compares with functions written out
    // independently.
    const auto f = fm::hydrogen_fn(n, l, Z);
    return [f](double r) { return fm::radial_value(f, r); };
  };
  // The textbook 2s and 2p functions give 0.0109 at k = 2.
  {
    const double Z = 1.0;
    auto s = [&](double r) { return std::pow(Z / a0, 1.5) / (2 * std::sqrt(2.0)) * (2 - Z * r / a0) * std::exp(-Z * r / (2 * a0)); };
    auto p = [&](double r) { return std::pow(Z / a0, 1.5) / (2 * std::sqrt(6.0)) * (Z * r / a0) * std::exp(-Z * r / (2 * a0)); };
    const double ref = simpson([&](double r) { return s(r) * p(r) * std::sph_bessel(1, 2.0 * r) * r * r; }, 60.0);
    float rj[1], drj[2];
    fm::irj_sp(2, 2, 1.0f, 1.0f, 2.0f, rj, drj);
    EXPECT_NEAR(rj[0], ref, 1e-6);
    EXPECT_NEAR(rj[0], 0.0109, 5e-4);
  }
  for (auto [ns, np] : {std::pair{2, 3}, {3, 2}, {4, 4}}) {
    const float zs = 1.6f, zp = 2.1f, k = 3.0f;
    float rj[1], drj[2];
    // The principal numbers go in as s, p but the exponents as p, s. The derivatives follow the
    // exponents: drj[0] is for zp and drj[1] for zs.
    fm::irj_sp(ns, np, zp, zs, k, rj, drj);
    auto rs = R(ns, 0, zs), rp = R(np, 1, zp);
    const double ref = simpson([&](double r) { return rs(r) * rp(r) * std::sph_bessel(1, k * r) * r * r; }, 60.0);
    EXPECT_NEAR(rj[0], ref, 1e-6) << ns << np;
    float a[1], b[1], d[2];
    const float h = 1e-3f;
    fm::irj_sp(ns, np, zp + h, zs, k, a, d);
    fm::irj_sp(ns, np, zp - h, zs, k, b, d);
    EXPECT_NEAR(drj[0], (a[0] - b[0]) / (2 * h), 1e-3);
    fm::irj_sp(ns, np, zp, zs + h, k, a, d);
    fm::irj_sp(ns, np, zp, zs - h, k, b, d);
    EXPECT_NEAR(drj[1], (a[0] - b[0]) / (2 * h), 1e-3);
  }
}

TEST(MagneticRadial, BadRadialParametersStopTheRun) {
  float rj[4], drj[4];
  // A hydrogen-like function needs l < n, so 1p is refused.
  EXPECT_THROW(fm::irj_hydrog(1, 1, 2, 1.0f, 1.0f, rj, drj, 4), crystlib::program_stop);
  EXPECT_THROW(fm::irj_hydrog(3, 2, 4, 0.0f, 1.0f, rj, drj, 4), crystlib::program_stop);
  EXPECT_THROW(fm::irj_slater(2, 4, 0.0f, 1.0f, rj, drj, 4), crystlib::program_stop);
  EXPECT_THROW(fm::irj_slater(2, 4, -1.0f, 1.0f, rj, drj, 4), crystlib::program_stop);
  // The p function needs np of at least 2; ns = 2 is valid here.
  EXPECT_THROW(fm::irj_sp(2, 1, 1.0f, 1.0f, 1.0f, rj, drj), crystlib::program_stop);
}

TEST(MagneticRadial, TabulatedIntegralsComeFromTheLibraryTableAndWarnOnAMissingOrder) {
  namespace cs = crystlib::scattering_chemical_tables;
  model_guard g;
  cs::set_magnetic_form();
  // A row with <j0> to <j6> (from the first <j6> row on) and one without <j6>.
  const int full = cs::magnetic_j6_first_row, part = 1;
  for (int sp : {1, 2}) {
    const int row = sp == 1 ? full : part;
    tp::NAM(sp, 1) = cs::Magnetic_Form(row).Symb;
    // Clearing all 28 coefficients first leaves 22 to 28 at zero for species 2, which gets no <j6>
    // below.
    for (int m = 1; m <= 28; ++m) tp::AC(m, sp, 1) = 0.0f;
    for (int m = 1; m <= 7; ++m) {
      tp::AC(m, sp, 1) = cs::Magnetic_Form(row).SctM(m);
      tp::AC(7 + m, sp, 1) = cs::Magnetic_j2(row).SctM(m);
      tp::AC(14 + m, sp, 1) = cs::Magnetic_j4(row).SctM(m);
      // The <j6> table has its own numbering: its row 1 belongs to row full of the other tables.
      if (sp == 1) tp::AC(21 + m, sp, 1) = cs::Magnetic_j6(row - full + 1).SctM(m);
    }
  }
  const float s2 = 0.09f;
  // The 9s make sure the zero derivatives checked below were really written.
  float rj[4], drj[4] = {9, 9, 9, 9};
  fm::irj_itb(1, 1, s2, rj, drj, 4);
  for (int i = 0; i < 4; ++i) {
    const auto& t = i == 0 ? cs::Magnetic_Form(full) : i == 1 ? cs::Magnetic_j2(full) : i == 2 ? cs::Magnetic_j4(full) : cs::Magnetic_j6(1);
    double v = t.SctM(7);
    // Coefficients alternate amplitude and exponent, (1,2), (3,4), (5,6), with the constant in 7.
    // Orders above <j0> carry a further factor s2, hence the exact 0 for <j2> at s2 = 0 below.
    for (int m = 0; m < 3; ++m) v += t.SctM(2 * m + 1) * std::exp(-t.SctM(2 * m + 2) * s2);
    if (i > 0) v *= s2;
    EXPECT_NEAR(rj[i], v, 1e-6) << i;
    EXPECT_EQ(drj[i], 0.0f);
  }
  fm::irj_itb(1, 1, 0.0f, rj, drj, 2);
  EXPECT_NEAR(rj[0], 1.0f, 0.02f);  // <j0>(0) of a real ion
  EXPECT_EQ(rj[1], 0.0f);

  strfac_test::scratch_listing s("flipr_itb");
  fm::irj_itb(1, 2, s2, rj, drj, 4);
  // The repeated call must not print the warning again; the missing order itself comes back as 0.
  fm::irj_itb(1, 2, s2, rj, drj, 4);
  EXPECT_EQ(rj[3], 0.0f);
  const std::string out = s.console();
  EXPECT_NE(out.find("has no coefficients of <j6>"), std::string::npos) << out;
  // First and last occurrence coincide when there is just one. They would also be equal with none,
  // so this relies on the check before it.
  EXPECT_EQ(out.find("<j6>"), out.rfind("<j6>")) << "warned once: " << out;
}

}  // namespace
