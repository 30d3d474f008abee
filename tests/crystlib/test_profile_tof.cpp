// Time-of-flight peak shapes and their special functions: erfc and
// exp(z)E1(z) against scipy, the shapes against numerical convolutions of
// their pulses, every derivative against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <complex>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"

using namespace crystlib::tof_profiles;
using crystlib::tof_profiles::detail::tof_shape_dp;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double k8Ln2 = 5.545177444479562;

std::vector<std::vector<double>> fixture_rows(const std::string& kind) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/profile_special.txt");
  EXPECT_TRUE(in.good());
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string k;
    is >> k;
    if (k != kind) continue;
    std::vector<double> v;
    double x;
    while (is >> x) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

// Simpson's rule over [a, b] with n (even) intervals.
double simpson(const std::function<double(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
  return s * h / 3.0;
}

double gauss(double t, double sigma) { return std::exp(-t * t / (2.0 * sigma)) / std::sqrt(2.0 * kPi * sigma); }
double lorentz(double t, double fwhm) { return (fwhm / (2.0 * kPi)) / (t * t + 0.25 * fwhm * fwhm); }

// Convolution of a pulse p(t), zero for t < lo, with a resolution function r,
// at dt. The pulse is integrated piecewise so that its edge is a node.
double convolve(const std::function<double(double)>& p, double lo, double hi, const std::function<double(double)>& r,
                double dt) {
  auto f = [&](double t) { return p(t) * r(dt - t); };
  const double mid = lo < 0.0 && hi > 0.0 ? 0.0 : 0.5 * (lo + hi);
  return simpson(f, lo, mid, 200000) + simpson(f, mid, hi, 200000);
}

// Rates, coefficients and normalisation of the moderator pulse, and the size
// of its largest Gaussian-convoluted term at dt (the terms cancel to a much
// smaller value, which sets the accuracy the fitted erfc allows).
struct ic_model {
  double r[4], A[4], N, term;
};
ic_model ic(double dt, double alpha, double beta, double gamma, double kappa, double d, double twosin) {
  ic_model m{};
  const double k = 0.05, lambda = d * twosin, R = std::exp(-81.799 / (kappa * lambda * lambda));
  const double r[4] = {0.95 * alpha, 1.05 * alpha, alpha, beta};
  const double d1 = r[0] - beta, d0 = alpha - beta, d2 = r[1] - beta;
  const double A[4] = {1.0 - R * r[0] / d1, 1.0 - R * r[1] / d2, -2.0 * (1.0 - R * alpha / d0),
                       2.0 * R * k * k * alpha * alpha * beta / (d1 * d0 * d2)};
  m.N = 99.75 * alpha;
  const double sigma = gamma * gamma / k8Ln2, s = std::sqrt(2.0 * sigma);
  for (int i = 0; i < 4; ++i) {
    m.r[i] = r[i];
    m.A[i] = A[i];
    const double e = std::erfc((r[i] * sigma - dt) / s) * std::exp(0.5 * r[i] * (r[i] * sigma - 2.0 * dt));
    m.term = std::max(m.term, m.N * std::fabs(A[i]) * e);
  }
  return m;
}

// Central difference of one output of a shape with respect to one argument.
double central(const std::function<double(double)>& f, double x, double h) { return (f(x + h) - f(x - h)) / (2.0 * h); }

}  // namespace

TEST(ErrorFunction, ErfcAndItsDerivativeAgreeWithScipyInBothPrecisions) {
  const auto rows = fixture_rows("erfc");
  ASSERT_GT(rows.size(), 10u);
  for (const auto& r : rows) {
    const double x = r[0], ref = r[1];
    // Fractional error below 1.2E-7 (of erfc for x >= 0, of 2 - erfc below).
    const double scale = x >= 0.0 ? ref : 2.0 - ref;
    EXPECT_NEAR(derfcc(x), ref, 1.2E-7 * scale) << "x=" << x;
    // In single precision the exponent's rounding grows with x^2, and a value
    // near 2 carries its own rounding.
    EXPECT_NEAR(erfcc(static_cast<float>(x)), ref, (2.0E-7 + 1.2E-7 * x * x) * scale + 1.2E-7 * ref) << "x=" << x;
    if (x != 0.0) {
      EXPECT_NEAR(derfcc(-x), 2.0 - derfcc(x), 1.0E-15) << "x=" << x;
    }
    const double dref = -2.0 / std::sqrt(kPi) * std::exp(-x * x);
    EXPECT_NEAR(derfccp(x), dref, 1.0E-12 * std::fabs(dref) + 1.0E-300);
    EXPECT_NEAR(erfccp(static_cast<float>(x)), dref, (2.0E-7 + 1.2E-7 * x * x) * std::fabs(dref) + 1.0E-38);
  }
  // The approximation, not exactly 1, at the origin.
  EXPECT_NEAR(derfcc(0.0), 1.00000003, 5.0E-9);
  EXPECT_NE(derfcc(0.0), 1.0);
  EXPECT_DOUBLE_EQ(derfccp(0.0), -1.128379167096);
}

TEST(ErrorFunction, ScaledExponentialIntegralAgreesWithScipyOnEveryBranch) {
  // The table covers the series (|z| <= 10, and x <= 0 up to |z| < 20), the
  // continued fraction, and the negative real axis on both sides of |z| = 20
  // (there the continued fraction carries the -i*pi*exp(z) term).
  const auto rows = fixture_rows("expe1");
  ASSERT_GT(rows.size(), 10u);
  for (const auto& r : rows) {
    const std::complex<double> z(r[0], r[1]), ref(r[2], r[3]);
    const std::complex<double> v = expi_e1(z);
    EXPECT_NEAR(std::abs(v - ref), 0.0, 1.0E-9 * std::abs(ref)) << "z=" << z << " got " << v << " want " << ref;
  }
  EXPECT_EQ(expi_e1({0.0, 0.0}), std::complex<double>(1.0E+300, 0.0));
  // Overflow-free modulus of large arguments.
  EXPECT_TRUE(std::isfinite(std::abs(expi_e1({1.0E200, 1.0E200}))));
}

TEST(TofShapes, BackToBackExponentialsAreTheirPulseConvolutedWithTheResolution) {
  // Pulse N*2*exp(alpha*t) before the peak and N*2*exp(-beta*t) after it,
  // N = alpha*beta/(2*(alpha+beta)): unit area.
  struct Case {
    double dt, alpha, beta, gamma;
  };
  const Case cases[] = {{3.0, 0.3, 0.03, 8.0}, {-12.0, 0.3, 0.03, 8.0}, {40.0, 0.5, 0.05, 5.0}, {0.0, 0.1, 0.08, 20.0}};
  for (const Case& c : cases) {
    const double N = 0.5 * c.alpha * c.beta / (c.alpha + c.beta);
    auto pulse = [&](double t) { return 2.0 * N * (t < 0.0 ? std::exp(c.alpha * t) : std::exp(-c.beta * t)); };
    const double lo = -60.0 / c.alpha, hi = 60.0 / c.beta;
    const double sigma = c.gamma * c.gamma / k8Ln2;
    const double g = convolve(pulse, lo, hi, [&](double t) { return gauss(t, sigma); }, c.dt);
    const double l = convolve(pulse, lo, hi, [&](double t) { return lorentz(t, c.gamma); }, c.dt);
    float v;
    tof_jorgensen(static_cast<float>(c.dt), static_cast<float>(c.alpha), static_cast<float>(c.beta),
                  static_cast<float>(sigma), v);
    EXPECT_NEAR(v, g, 2.0E-6 * g) << "dt=" << c.dt;
    for (double eta : {0.0, 0.3, 1.0}) {
      lorentz_component_on = true;
      const tof_shape_dp r = detail::jorgensen_vondreele_dp(c.dt, c.alpha, c.beta, c.gamma, eta, true, false);
      const double want = (1.0 - eta) * g + eta * l;
      EXPECT_NEAR(r.value, want, 2.0E-6 * want) << "dt=" << c.dt << " eta=" << eta;
      lorentz_component_on = false;
      tof_jorgensen_vondreele(static_cast<float>(c.dt), static_cast<float>(c.alpha), static_cast<float>(c.beta),
                              static_cast<float>(c.gamma), static_cast<float>(eta), v);
      EXPECT_NEAR(v, g, 2.0E-6 * g) << "no Lorentzian component, dt=" << c.dt << " eta=" << eta;
    }
  }
}

TEST(TofShapes, IkedaCarpenterIsItsPulseConvolutedWithThePseudoVoigt) {
  // Pulse 2*N*sum A_i*exp(-r_i*t) for t > 0 with the four rates and
  // coefficients of the moderator model.
  const double alpha = 0.3, beta = 0.03, gamma = 8.0, kappa = 30.0, d = 1.5, twosin = 1.7;
  const ic_model m = ic(0.0, alpha, beta, gamma, kappa, d, twosin);
  auto pulse = [&](double t) {
    if (t < 0.0) return 0.0;
    double s = 0.0;
    for (int i = 0; i < 4; ++i) s += m.A[i] * std::exp(-m.r[i] * t);
    return 2.0 * m.N * s;
  };
  // The pulse has unit area up to the finite-difference model of its t^2 term.
  EXPECT_NEAR(simpson(pulse, 0.0, 2000.0, 400000), 1.0, 2.0E-3);
  const double sigma = gamma * gamma / k8Ln2;
  for (double dt : {-10.0, 0.0, 3.0, 25.0, 80.0}) {
    const double g = convolve(pulse, 0.0, 2000.0, [&](double t) { return gauss(t, sigma); }, dt);
    const double l = convolve(pulse, 0.0, 2000.0, [&](double t) { return lorentz(t, gamma); }, dt);
    const tof_shape_dp off = detail::carpenter_dp(dt, d, alpha, beta, gamma, 0.3, kappa, twosin, false, false);
    EXPECT_NEAR(off.value, g, 5.0E-6 * std::fabs(g) + 1.0E-9) << "dt=" << dt;
    const tof_shape_dp on = detail::carpenter_dp(dt, d, alpha, beta, gamma, 0.3, kappa, twosin, true, false);
    const double want = 0.7 * g + 0.3 * l;
    EXPECT_NEAR(on.value, want, 5.0E-6 * std::fabs(want) + 1.0E-9) << "dt=" << dt;
  }
}

TEST(TofShapes, EveryDerivativeAgreesWithCentralDifferences) {
  // Arguments: dt, alpha, beta, gamma (sigma for Jorgensen), eta, kappa.
  struct Case {
    double dt, alpha, beta, gamma, eta, kappa, d, twosin;
  };
  const Case cases[] = {{3.0, 0.3, 0.03, 8.0, 0.3, 30.0, 1.5, 1.7},
                        {-9.0, 0.3, 0.03, 8.0, 0.3, 30.0, 1.5, 1.7},
                        {25.0, 0.5, 0.06, 12.0, 0.7, 10.0, 2.2, 1.4},
                        {0.5, 0.2, 0.05, 4.0, 0.1, 60.0, 0.9, 1.9}};
  using field = double tof_shape_dp::*;
  const field fields[] = {&tof_shape_dp::dt, &tof_shape_dp::alpha, &tof_shape_dp::beta, &tof_shape_dp::gamma,
                          &tof_shape_dp::eta, &tof_shape_dp::kappa};
  const char* names[] = {"dt", "alpha", "beta", "gamma", "eta", "kappa"};
  for (const Case& c : cases) {
    for (int shape = 0; shape < 5; ++shape) {
      const bool lor = shape == 1 || shape == 3;
      // The shape as a function of its six arguments.
      auto eval = [&](const double* p, bool deriv) {
        switch (shape) {
          case 0: return detail::jorgensen_dp(p[0], p[1], p[2], p[3] * p[3] / k8Ln2, deriv);
          case 1:
          case 2: return detail::jorgensen_vondreele_dp(p[0], p[1], p[2], p[3], p[4], lor, deriv);
          default: return detail::carpenter_dp(p[0], c.d, p[1], p[2], p[3], p[4], p[5], c.twosin, lor, deriv);
        }
      };
      const double p0[6] = {c.dt, c.alpha, c.beta, c.gamma, c.eta, c.kappa};
      const tof_shape_dp an = eval(p0, true);
      const int nargs = shape == 0 ? 4 : shape <= 2 ? 5 : 6;
      for (int a = 0; a < nargs; ++a) {
        const double h = 1.0E-4 * (std::fabs(p0[a]) + 0.1);
        const double fd = central(
            [&](double x) {
              double p[6];
              std::copy(p0, p0 + 6, p);
              p[a] = x;
              return eval(p, false).value;
            },
            p0[a], h);
        double want = an.*fields[a];
        if (shape == 0 && a == 3) want = an.gamma;  // gamma: derivative with respect to the full width
        // The analytic derivative uses the exact erfc', the value the fitted
        // erfc: they agree to the accuracy of the fit, which for the moderator
        // pulse is relative to its largest term (they cancel), per unit of the
        // argument.
        double tol = 2.0E-6 * (std::fabs(an.value) + std::fabs(fd));
        if (shape == 4 || (shape == 3 && a < 5)) {
          tol += 1.0E-5 * ic(p0[0], p0[1], p0[2], p0[3], p0[5], c.d, c.twosin).term / (std::fabs(p0[a]) + 0.1);
        }
        EXPECT_NEAR(want, fd, tol)
            << "shape " << shape << " field " << names[a] << " dt=" << c.dt;
      }
      // sigma is the derivative with respect to the variance Gamma^2/(8 ln 2).
      EXPECT_NEAR(an.sigma, an.gamma * (k8Ln2 / 2.0) / c.gamma, 1.0E-7 * std::fabs(an.sigma) + 1.0E-300);
    }
  }
}

TEST(TofShapes, IkedaCarpenterWithEqualRatesHasItsFiniteLimit) {
  // beta equal to 0.95, 1 or 1.05 times alpha: the value is that of a rate
  // just beside it, not a NaN.
  for (double f : {0.95, 1.0, 1.05}) {
    for (bool lor : {false, true}) {
      const double beta = f * 0.3;
      const tof_shape_dp at = detail::carpenter_dp(3.0, 1.5, 0.3, beta, 8.0, 0.3, 30.0, 1.7, lor, true);
      const tof_shape_dp near = detail::carpenter_dp(3.0, 1.5, 0.3, beta * (1.0 + 2.0E-3), 8.0, 0.3, 30.0, 1.7, lor, true);
      EXPECT_TRUE(std::isfinite(at.value) && std::isfinite(at.alpha) && std::isfinite(at.beta)) << f;
      EXPECT_NEAR(at.value, near.value, 2.0E-3 * std::fabs(near.value)) << f << " " << lor;
    }
  }
}

TEST(TofShapes, LorentzianSwitchAndPublicEntryPoints) {
  tof_derivatives_type d;
  float v1, v2;
  lorentz_component_on = false;
  tof_jorgensen_vondreele(3.0f, 0.3f, 0.03f, 8.0f, 0.3f, v1, &d);
  tof_jorgensen_vondreele(3.0f, 0.3f, 0.03f, 8.0f, 0.9f, v2);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(d.eta, 0.0f);
  tof_carpenter(3.0f, 1.5f, 0.3f, 0.03f, 8.0f, 0.3f, 30.0f, 1.7f, v1, &d);
  tof_carpenter(3.0f, 1.5f, 0.3f, 0.03f, 8.0f, 0.9f, 30.0f, 1.7f, v2);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(d.eta, 0.0f);
  lorentz_component_on = true;
  tof_carpenter(3.0f, 1.5f, 0.3f, 0.03f, 8.0f, 0.3f, 30.0f, 1.7f, v1, &d);
  const auto f = [](float x) { return static_cast<double>(x); };
  const tof_shape_dp r = detail::carpenter_dp(3.0, 1.5, f(0.3f), f(0.03f), 8.0, f(0.3f), 30.0, f(1.7f), true, true);
  EXPECT_EQ(v1, static_cast<float>(r.value));
  EXPECT_EQ(d.kappa, static_cast<float>(r.kappa));
  EXPECT_EQ(d.eta, static_cast<float>(r.eta));
  EXPECT_NE(d.eta, 0.0f);
  lorentz_component_on = false;
  // Jorgensen ignores the switch and fills five fields; far from the peak
  // every field is zero.
  tof_jorgensen(-5000.0f, 0.3f, 0.03f, 20.0f, v1, &d);
  EXPECT_EQ(v1, 0.0f);
  EXPECT_EQ(d.alpha, 0.0f);
  EXPECT_EQ(d.gamma, 0.0f);
}

TEST(TofShapes, ExtremeOffsetsStayFiniteAndTheAsymptoticErfcJoinsSmoothly) {
  // Far before the peak the exponent of the rise term is large: split
  // exponentials keep the product finite.
  for (double dt : {-2000.0, -400.0, 3000.0, 20000.0}) {
    const tof_shape_dp a = detail::jorgensen_vondreele_dp(dt, 5.0, 0.05, 3.0, 0.5, true, true);
    const tof_shape_dp b = detail::carpenter_dp(dt, 1.5, 5.0, 0.05, 3.0, 0.5, 30.0, 1.7, true, true);
    for (double x : {a.value, a.alpha, a.dt, a.gamma, b.value, b.alpha, b.beta, b.dt, b.gamma, b.kappa}) {
      EXPECT_TRUE(std::isfinite(x)) << "dt=" << dt;
    }
    EXPECT_GE(a.value, 0.0);
  }
  // With alpha = 3 and Gamma = 30 the rate-alpha term reaches the erfc
  // argument 27 near dt = 0.4: the value is continuous across the switch.
  const double alpha = 3.0, gamma = 30.0, sigma = gamma * gamma / k8Ln2, s = std::sqrt(2.0 * sigma);
  const double dsw = alpha * sigma - 27.0 * s;
  const double below = detail::carpenter_dp(dsw - 1.0E-9, 1.5, alpha, 0.03, gamma, 0.0, 30.0, 1.7, false, false).value;
  const double above = detail::carpenter_dp(dsw + 1.0E-9, 1.5, alpha, 0.03, gamma, 0.0, 30.0, 1.7, false, false).value;
  // The terms are far larger than their sum here: the join is measured on
  // the largest of them.
  EXPECT_NEAR(below, above, 1.0E-7 * ic(dsw, alpha, 0.03, gamma, 30.0, 1.5, 1.7).term);
  EXPECT_GT(ic(dsw, alpha, 0.03, gamma, 30.0, 1.5, 1.7).term, 10.0 * std::fabs(above));
}

TEST(TofShapes, HugeRatesGiveTheirLimitInBoundedWork) {
  // A rise rate of 1e4 to 1e30 (a run-away refinement, an absurd control
  // file) would split exp(u) into billions of factors: the product is taken
  // through logarithms instead, and the shape is the limit of an instant
  // rise, one decaying exponential convoluted with the Gaussian, with what
  // is left of the rise term, exp(-dt^2/(2 sigma))/(sqrt(pi) y) for its large
  // erfc argument y (not negligible beside a small decay term).
  const double beta = 0.05, sigma = 100.0;
  for (double alpha : {1.0e4, 1.0e6, 1.0e30}) {
    for (double dt : {-50.0, 0.0, 40.0}) {
      const double s = std::sqrt(2.0 * sigma), y = (alpha * sigma + dt) / s;
      const double limit =
          0.5 * alpha * beta / (alpha + beta) *
          (std::exp(0.5 * beta * (beta * sigma - 2.0 * dt)) * std::erfc((beta * sigma - dt) / s) +
           std::exp(-0.5 * dt * dt / sigma) / (std::sqrt(kPi) * y));
      const tof_shape_dp j = detail::jorgensen_dp(dt, alpha, beta, sigma, true);
      EXPECT_NEAR(j.value, limit, 1.0e-5 * limit) << "alpha=" << alpha << " dt=" << dt;
      for (double x : {j.alpha, j.beta, j.dt, j.sigma}) EXPECT_TRUE(std::isfinite(x)) << "alpha=" << alpha;
      const tof_shape_dp c = detail::carpenter_dp(dt, 1.5, alpha, beta, 3.0, 0.0, 30.0, 1.7, false, true);
      EXPECT_TRUE(std::isfinite(c.value)) << "alpha=" << alpha << " dt=" << dt;
    }
  }
}

namespace {

// The back-to-back shape in long double, whose range holds exp(u) and
// erfc(y) apart for every rate of the tests below: the exact shape, free of
// the fitted erfc and of any splitting of the exponent.
// One term, exp(u)*erfc(y), of the rise (dt as given) or of the decay (-dt).
long double b2b_term(long double dt, long double rate, long double sigma) {
  return std::exp(0.5L * rate * (rate * sigma + 2.0L * dt)) * std::erfc((rate * sigma + dt) / std::sqrt(2.0L * sigma));
}
long double b2b_exact(long double dt, long double alpha, long double beta, long double sigma) {
  return 0.5L * alpha * beta / (alpha + beta) * (b2b_term(dt, alpha, sigma) + b2b_term(-dt, beta, sigma));
}

long double central_ld(const std::function<long double(long double)>& f, long double x, long double h) {
  return (f(x + h) - f(x - h)) / (2.0L * h);
}

}  // namespace

TEST(TofShapes, SharpRiseOrDecayKeepsTheShapeAndItsDerivativesAcrossTheErfcUnderflow) {
  // A rise or decay rate of more than about 1.4 per microsecond at a
  // variance of 725 us^2 takes the erfc argument past 26.5, where erfc
  // itself comes to the end of the double range: the cases sit on both sides
  // of it, on the rise side, the decay side and both.
  struct Case {
    double alpha, beta, sigma, dt;
  };
  const double edge_dt = 26.5 * std::sqrt(2.0 * 725.0) - 1.39 * 725.0;  // rise term's argument at 26.5
  const Case cases[] = {
      {1.2, 0.03, 725.0, 0.0},      {1.39, 0.03, 725.0, edge_dt - 0.5}, {1.39, 0.03, 725.0, edge_dt + 0.5},
      {1.5, 0.03, 725.0, 0.0},      {1.5, 0.03, 725.0, -40.0},          {1.5, 0.03, 725.0, 30.0},
      {0.03, 1.6, 725.0, 20.0},     {0.05, 2.5, 725.0, -15.0},          {5.0, 5.0, 725.0, 0.0},
      {5.0, 5.0, 725.0, 45.0},      {5.0, 5.0, 725.0, -60.0},           {3.0, 0.5, 300.0, -20.0},
      {4.0, 0.2, 900.0, 25.0}};
  for (const Case& c : cases) {
    const long double want = b2b_exact(c.dt, c.alpha, c.beta, c.sigma);
    ASSERT_GT(want, 1.0E-6L);
    const tof_shape_dp j = detail::jorgensen_dp(c.dt, c.alpha, c.beta, c.sigma, true);
    const std::string at = "alpha=" + std::to_string(c.alpha) + " beta=" + std::to_string(c.beta) +
                           " sigma=" + std::to_string(c.sigma) + " dt=" + std::to_string(c.dt);
    EXPECT_NEAR(j.value, static_cast<double>(want), 2.0E-7 * static_cast<double>(want)) << at;
    float v;
    tof_derivatives_type d;
    tof_jorgensen(static_cast<float>(c.dt), static_cast<float>(c.alpha), static_cast<float>(c.beta),
                  static_cast<float>(c.sigma), v, &d);
    EXPECT_NEAR(v, static_cast<double>(want), 5.0E-7 * static_cast<double>(want)) << at;
    // Each derivative against a central difference of the exact shape. The
    // derivative pairs the fitted erfc of a term with the exact erfc': it is
    // as accurate as the fit (1.2E-7) on the terms of the rise and decay that
    // carry that erfc, which for a sharp rate nearly cancel the erfc' terms.
    const long double p0[4] = {c.dt, c.alpha, c.beta, c.sigma};
    const double got[4] = {j.dt, j.alpha, j.beta, j.sigma};
    const double scale[4] = {std::sqrt(c.sigma), c.alpha, c.beta, c.sigma};
    const double s = std::sqrt(2.0 * c.sigma), N = 0.5 * c.alpha * c.beta / (c.alpha + c.beta);
    const double y = (c.alpha * c.sigma + c.dt) / s, z = (c.beta * c.sigma - c.dt) / s;
    const double A = static_cast<double>(b2b_term(c.dt, c.alpha, c.sigma));
    const double B = static_cast<double>(b2b_term(-c.dt, c.beta, c.sigma));
    const double erfc_terms[4] = {N * (c.alpha * A + c.beta * B), N * s * std::fabs(y) * A, N * s * std::fabs(z) * B,
                                  0.5 * N * (c.alpha * c.alpha * A + c.beta * c.beta * B)};
    const char* names[4] = {"dt", "alpha", "beta", "sigma"};
    for (int a = 0; a < 4; ++a) {
      const long double fd = central_ld(
          [&](long double x) {
            long double p[4] = {p0[0], p0[1], p0[2], p0[3]};
            p[a] = x;
            return b2b_exact(p[0], p[1], p[2], p[3]);
          },
          p0[a], 1.0E-5L * scale[a]);
      EXPECT_NEAR(got[a], static_cast<double>(fd),
                  1.5E-7 * erfc_terms[a] + 2.0E-6 * static_cast<double>(want) / scale[a])
          << names[a] << " " << at;
    }
  }
  // Across the switch of the rise term, and of the decay term, the value
  // joins to far better than single precision.
  for (bool rise : {true, false}) {
    const double sigma = 725.0, s = std::sqrt(2.0 * sigma), rate = 1.39;
    const double at = (rise ? 1.0 : -1.0) * (26.5 * s - rate * sigma);
    const double a = rise ? rate : 0.03, b = rise ? 0.03 : rate;
    const double below = detail::jorgensen_dp(at - (rise ? 1.0E-9 : -1.0E-9), a, b, sigma, false).value;
    const double above = detail::jorgensen_dp(at + (rise ? 1.0E-9 : -1.0E-9), a, b, sigma, false).value;
    EXPECT_NEAR(below, above, 1.0E-10 * above) << "rise " << rise;
  }
  // The exact shape is itself the convolution of the two exponentials with
  // the Gaussian, for a sharp pair of rates as well.
  const double alpha = 5.0, beta = 5.0, sigma = 725.0;
  const double N = 0.5 * alpha * beta / (alpha + beta);
  auto pulse = [&](double t) { return 2.0 * N * (t < 0.0 ? std::exp(alpha * t) : std::exp(-beta * t)); };
  for (double dt : {0.0, 45.0}) {
    const double g = convolve(pulse, -60.0 / alpha, 60.0 / beta, [&](double t) { return gauss(t, sigma); }, dt);
    EXPECT_NEAR(static_cast<double>(b2b_exact(dt, alpha, beta, sigma)), g, 1.0E-9 * g) << dt;
  }
}

TEST(TofShapes, BackToBackShapesTendToTheGaussianForLargeRates) {
  // Rise and decay far faster than the Gaussian is wide leave a Gaussian
  // whose variance is widened by the pulse's own, 2/rate^2 (what remains is
  // of relative order 1/(rate^2 sigma)^2); with its derivatives in dt and in
  // the variance, and in both shapes of the family.
  for (double rate : {50.0, 1.0E3, 1.0E5}) {
    for (double sigma : {100.0, 725.0}) {
      for (double dt : {0.0, 20.0, -35.0}) {
        const double wide = sigma + 2.0 / (rate * rate);
        const double G = gauss(dt, wide);
        const double dG_dt = -dt / wide * G, dG_ds = G * (dt * dt / (2.0 * wide * wide) - 0.5 / wide);
        const std::string at = "rate=" + std::to_string(rate) + " sigma=" + std::to_string(sigma) +
                               " dt=" + std::to_string(dt);
        const tof_shape_dp j = detail::jorgensen_dp(dt, rate, rate, sigma, true);
        EXPECT_NEAR(j.value, G, 2.0E-6 * G) << at;
        EXPECT_NEAR(j.dt, dG_dt, 1.0E-5 * G / std::sqrt(sigma)) << at;
        EXPECT_NEAR(j.sigma, dG_ds, 1.0E-5 * G / sigma) << at;
        // Derivatives in the rates vanish like 1/rate^2.
        EXPECT_LT(std::fabs(j.alpha), 1.0E-3 * G) << at;
        const double gamma = std::sqrt(k8Ln2 * sigma);
        const tof_shape_dp w = detail::jorgensen_vondreele_dp(dt, rate, rate, gamma, 0.0, false, true);
        EXPECT_NEAR(w.value, G, 2.0E-6 * G) << at;
        EXPECT_NEAR(w.dt, dG_dt, 1.0E-5 * G / std::sqrt(sigma)) << at;
        EXPECT_NEAR(w.sigma, dG_ds, 1.0E-5 * G / sigma) << at;
      }
    }
  }
}

TEST(TofShapes, IkedaCarpenterDerivativesHoldPastTheAsymptoticErfc) {
  // With alpha = 3 and Gamma = 30 the three fast rates' erfc arguments are
  // all past 27 for dt below -24, the two fastest past 27.3, where erfc'
  // itself is no longer a double: every derivative still agrees with a
  // central difference, to the fitted erfc's accuracy on the largest term.
  const double alpha = 3.0, beta = 0.03, gamma = 30.0, kappa = 30.0, d = 1.5, twosin = 1.7;
  const long double sigma = gamma * gamma / k8Ln2, s = std::sqrt(2.0L * sigma);
  for (double dt : {-24.0, -32.0, -40.0, -60.0}) {
    // The largest term N*|A_i|*exp(u_i)*erfc(y_i), in long double.
    const ic_model m = ic(dt, alpha, beta, gamma, kappa, d, twosin);
    long double term = 0.0L;
    for (int i = 0; i < 4; ++i) {
      const long double r = m.r[i];
      term = std::max(term, m.N * std::fabs(m.A[i]) * std::exp(0.5L * r * (r * sigma - 2.0L * dt)) *
                                std::erfc((r * sigma - dt) / s));
    }
    auto eval = [&](const double* p, bool deriv) {
      return detail::carpenter_dp(p[0], d, p[1], p[2], p[3], 0.0, p[4], twosin, false, deriv);
    };
    const double p0[5] = {dt, alpha, beta, gamma, kappa};
    const tof_shape_dp an = eval(p0, true);
    const double got[5] = {an.dt, an.alpha, an.beta, an.gamma, an.kappa};
    const char* names[5] = {"dt", "alpha", "beta", "gamma", "kappa"};
    for (int a = 0; a < 5; ++a) {
      const double h = 1.0E-4 * (std::fabs(p0[a]) + 0.1);
      const double fd = central(
          [&](double x) {
            double p[5];
            std::copy(p0, p0 + 5, p);
            p[a] = x;
            return eval(p, false).value;
          },
          p0[a], h);
      EXPECT_NEAR(got[a], fd, 2.0E-6 * std::fabs(an.value) + 1.0E-5 * static_cast<double>(term) / (std::fabs(p0[a]) + 0.1))
          << names[a] << " dt=" << dt;
    }
  }
}

TEST(TofShapes, PackedExponentialHoldsTheReferenceOverTheShapesArguments) {
  using crystlib::tof_profiles::detail::exp4;
  using crystlib::tof_profiles::detail::exp4_reference;
  // The exponents the shapes take: the Gaussian's and the fits' (negative,
  // down to the end of the range, where results fall to subnormals and
  // zero), the fits' corrections near zero and the split rise and decay
  // factors (positive, up to about 340 each).
  const struct {
    double lo, hi;
  } ranges[] = {{-708.0, -600.0}, {-600.0, -30.0}, {-30.0, -1.3}, {-1.3, 0.0}, {0.0, 1.0}, {1.0, 340.0},
                {340.0, 709.7}};
  for (const auto& r : ranges) {
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i) {
      double x[4], e[4], ref[4];
      for (int j = 0; j < 4; ++j) x[j] = r.lo + (r.hi - r.lo) * ((4 * i + j) / 16003.0);
      exp4(x, e);
      exp4_reference(x, ref);
      for (int j = 0; j < 4; ++j) worst = std::max(worst, std::fabs(e[j] - ref[j]) / ref[j]);
    }
    EXPECT_LE(worst, 4.5E-16) << "exponents " << r.lo << " to " << r.hi;
  }
  // Past the ends: gradual underflow (within one step of the subnormals),
  // zero, infinity, and a NaN kept.
  double x[4] = {-730.0, -800.0, 720.0, std::nan("")}, e[4];
  exp4(x, e);
  EXPECT_NEAR(e[0], std::exp(-730.0), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(e[1], 0.0);
  EXPECT_TRUE(std::isinf(e[2]) && e[2] > 0.0);
  EXPECT_TRUE(std::isnan(e[3]));
  double y[4] = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0.0, -745.5}, f[4];
  exp4(y, f);
  EXPECT_EQ(f[0], 0.0);
  EXPECT_TRUE(std::isinf(f[1]));
  EXPECT_EQ(f[2], 1.0);
  EXPECT_EQ(f[3], 0.0);
}

// The erfc fit's exponent by the short chain the back-to-back terms take
// agrees with Horner's rule to rounding over the arguments of the fit (t from
// 1 at x = 0 down towards 0 past the switch to the scaled form) with the
// leads the terms give: none, -x^2, and the Gaussian's exponents down to the
// end of the double range.
TEST(TofShapes, ShortChainErfcExponentHoldsHornersRule) {
  using crystlib::tof_profiles::detail::erfc_fit_exponent;
  const struct {
    double lo, hi;
  } ranges[] = {{0.0, 0.5}, {0.5, 3.0}, {3.0, 26.5}, {26.5, 1.0E3}, {1.0E3, 1.0E6}};
  for (const auto& r : ranges) {
    for (const double lead_scale : {0.0, -1.0, -3.0}) {
      double worst = 0.0;
      for (int i = 0; i <= 20000; ++i) {
        const double x = r.lo + (r.hi - r.lo) * (i / 20000.0), t = 1.0 / (1.0 + 0.5 * x);
        // lead_scale -1: -x^2; -3: a Gaussian exponent up to -700 whatever x.
        const double lead = lead_scale == 0.0 ? 0.0 : lead_scale == -1.0 ? -x * x : -700.0 * (i / 20000.0);
        const double a = erfc_fit_exponent(t, lead, true), b = erfc_fit_exponent(t, lead, false);
        // Both round the sum once at the lead's scale.
        worst = std::max(worst, std::fabs(a - b) / (std::fabs(lead) + 4.0));
      }
      EXPECT_LE(worst, 4.0 * std::numeric_limits<double>::epsilon()) << "x " << r.lo << " to " << r.hi << ", lead "
                                                                     << lead_scale;
    }
  }
}

// The shape at four time differences of one reflection at once equals the
// shape at each alone, bit for bit, in the value and every derivative, with
// and without the derivatives: reflections of a backscattering bank (narrow
// and broad, the Lorentzian half on and off), a rise and a decay sharp enough
// to take the scaled erfc, rates huge enough to split exp(u) into many
// factors or into logarithms, far tails where the Gaussian part vanishes, and
// lanes that straddle those switches.
TEST(TofShapes, FourTimeDifferencesAtOnceEqualEachAlone) {
  struct range {
    const char* what;
    double alpha, beta, gamma, eta;
    bool lorentz;
    double lo, hi;  // time differences, in units of gamma
  };
  const range ranges[] = {
      {"narrow reflection", 0.35, 0.025, 25.0, 0.1, true, -20.0, 20.0},
      {"broad reflection", 0.08, 0.012, 140.0, 0.4, true, -20.0, 20.0},
      {"Gaussian half alone", 0.2, 0.03, 40.0, 0.0, false, -20.0, 20.0},
      {"near the centre", 0.3, 0.03, 30.0, 0.2, true, -0.5, 0.5},
      {"sharp rise", 3.0, 0.03, 30.0, 0.3, true, -3.0, 3.0},
      {"sharp decay", 0.05, 3.0, 30.0, 0.3, true, -3.0, 3.0},
      {"huge rise rate", 1.0e4, 0.05, 20.0, 0.2, true, -5.0, 5.0},
      {"absurd rise rate", 1.0e30, 0.05, 20.0, 0.0, false, -5.0, 5.0},
      {"far tails", 0.3, 0.03, 10.0, 0.5, true, -400.0, 2000.0},
      // Where an erfc argument passes the scaled erfc's switch (26.5) while
      // the Gaussian's exponent is still above -746 (its exponential taken,
      // not 0), on the rise's side and on the decay's, the lanes of a block
      // straddling both bounds and live values beside negligible ones.
      {"rise side past the scaled erfc", 0.35, 0.025, 25.0, 0.1, true, 13.5, 17.0},
      {"decay side past the scaled erfc", 0.3, 0.03, 10.0, 0.5, true, -16.8, -15.5},
      // A negative decay rate (a run-away refinement): exp(v) of the lanes
      // past the centre needs one factor, then two.
      {"negative decay rate", 0.3, -2.0, 30.0, 0.2, true, -5.0, 5.0},
  };
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  auto same = [&](const tof_shape_dp& a, const tof_shape_dp& b) {
    return bits(a.value) == bits(b.value) && bits(a.alpha) == bits(b.alpha) && bits(a.beta) == bits(b.beta) &&
           bits(a.dt) == bits(b.dt) && bits(a.sigma) == bits(b.sigma) && bits(a.gamma) == bits(b.gamma) &&
           bits(a.eta) == bits(b.eta) && bits(a.kappa) == bits(b.kappa);
  };
  std::mt19937_64 gen(20261231);
  for (const range& r : ranges) {
    const detail::jv_plan plan = detail::jv_plan_of(r.alpha, r.beta, r.gamma, r.eta, r.lorentz);
    std::uniform_real_distribution<double> u(r.lo * r.gamma, r.hi * r.gamma);
    int differ = 0, differ_single = 0, differ_rows = 0;
    for (int block = 0; block < 400; ++block) {
      double dt[4];
      // Every fourth block four neighbouring points, as a window walks them.
      const double step = 0.01 * r.gamma * static_cast<double>(1 + block % 7);
      for (int j = 0; j < 4; ++j) dt[j] = block % 4 == 0 ? u(gen) : (j == 0 ? u(gen) : dt[j - 1] + step);
      for (const bool deriv : {false, true}) {
        tof_shape_dp four[4];
        detail::jorgensen_vondreele_at4(plan, dt, deriv, four);
        for (int j = 0; j < 4; ++j) differ += !same(four[j], detail::jorgensen_vondreele_at(plan, dt[j], deriv));
        // The single-precision entries (the four-point one takes its own
        // build where the processor has AVX2) store the same values.
        const float ft[4] = {static_cast<float>(dt[0]), static_cast<float>(dt[1]), static_cast<float>(dt[2]),
                             static_cast<float>(dt[3])};
        float om4[4], full[4];
        tof_derivatives_type d4[4], fd[4];
        tof_jorgensen_vondreele4(plan, ft, om4, deriv ? d4 : nullptr);
        // The values alone (their own kernel) are those of the form with
        // the derivatives.
        tof_jorgensen_vondreele4(plan, ft, full, fd);
        for (int j = 0; j < 4; ++j) {
          float one = 0.0f;
          tof_derivatives_type d1;
          tof_jorgensen_vondreele(plan, ft[j], one, deriv ? &d1 : nullptr);
          differ_single += std::bit_cast<std::uint32_t>(om4[j]) != std::bit_cast<std::uint32_t>(one) ||
                           std::bit_cast<std::uint32_t>(om4[j]) != std::bit_cast<std::uint32_t>(full[j]) ||
                           (deriv && std::memcmp(&d4[j], &d1, sizeof d1) != 0);
        }
        // The rows of the four lanes hold the records' fields.
        if (!deriv) continue;
        tof_lanes4 rows;
        tof_jorgensen_vondreele4_lanes(plan, ft, rows);
        auto fb = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        for (int j = 0; j < 4; ++j)
          differ_rows += fb(rows.value[j]) != fb(om4[j]) || fb(rows.alpha[j]) != fb(d4[j].alpha) ||
                         fb(rows.beta[j]) != fb(d4[j].beta) || fb(rows.dt[j]) != fb(d4[j].dt) ||
                         fb(rows.gamma[j]) != fb(d4[j].gamma) || fb(rows.eta[j]) != fb(d4[j].eta);
      }
    }
    EXPECT_EQ(differ, 0) << r.what;
    EXPECT_EQ(differ_single, 0) << r.what;
    EXPECT_EQ(differ_rows, 0) << r.what;
  }
  // The single-precision entry: the values and derivatives the one-point
  // entry stores.
  lorentz_component_on = true;
  const detail::jv_plan plan = detail::jv_plan_of(0.3f, 0.03f, 30.0f, 0.2f, true);
  const float dt[4] = {-310.5f, -2.25f, 0.0f, 47.0f};
  float four[4];
  tof_derivatives_type d4[4];
  tof_jorgensen_vondreele4(plan, dt, four, d4);
  for (int j = 0; j < 4; ++j) {
    float one = 0.0f;
    tof_derivatives_type d1;
    tof_jorgensen_vondreele(plan, dt[j], one, &d1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(four[j]), std::bit_cast<std::uint32_t>(one)) << dt[j];
    EXPECT_EQ(std::memcmp(&d4[j], &d1, sizeof d1), 0) << dt[j];
  }
  // Lanes no window gives (a NaN, the infinities, a huge difference) beside
  // a point of the peak: the values alone as the full form and the one-point
  // entry give them, NaN for NaN.
  const float odd[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e30f};
  for (int j = 0; j < 4; ++j) {
    float lanes[4] = {odd[j], -2.25f, odd[3 - j], 47.0f}, values[4], full[4];
    tof_jorgensen_vondreele4(plan, lanes, values, nullptr);
    tof_jorgensen_vondreele4(plan, lanes, full, d4);
    for (int q = 0; q < 4; ++q) {
      float one = 0.0f;
      tof_jorgensen_vondreele(plan, lanes[q], one);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[q]), std::bit_cast<std::uint32_t>(one)) << lanes[q];
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[q]), std::bit_cast<std::uint32_t>(full[q])) << lanes[q];
    }
  }
  lorentz_component_on = false;
}

// Eight time differences at once (their own kernel where the processor has
// AVX-512) give each lane the bits of the one-point form and of the four-lane
// forms on each half: the values alone and the rows with the derivatives,
// over the reflections above, with the eight points scattered, neighbouring
// (near enough for all eight to share a node of the Lorentzian lookups, or
// spread over several), and as the engine fills a block at a pattern's end:
// one to seven points, the rest repeating the first.
TEST(TofShapes, EightTimeDifferencesAtOnceEqualEachAloneAndFourAtOnce) {
  struct range {
    const char* what;
    double alpha, beta, gamma, eta;
    bool lorentz;
    double lo, hi;  // time differences, in units of gamma
  };
  const range ranges[] = {
      {"narrow reflection", 0.35, 0.025, 25.0, 0.1, true, -20.0, 20.0},
      {"broad reflection", 0.08, 0.012, 140.0, 0.4, true, -20.0, 20.0},
      {"Gaussian half alone", 0.2, 0.03, 40.0, 0.0, false, -20.0, 20.0},
      {"near the centre", 0.3, 0.03, 30.0, 0.2, true, -0.5, 0.5},
      {"sharp rise", 3.0, 0.03, 30.0, 0.3, true, -3.0, 3.0},
      {"sharp decay", 0.05, 3.0, 30.0, 0.3, true, -3.0, 3.0},
      {"huge rise rate", 1.0e4, 0.05, 20.0, 0.2, true, -5.0, 5.0},
      {"absurd rise rate", 1.0e30, 0.05, 20.0, 0.0, false, -5.0, 5.0},
      {"far tails", 0.3, 0.03, 10.0, 0.5, true, -400.0, 2000.0},
      {"negative decay rate", 0.3, -2.0, 30.0, 0.2, true, -5.0, 5.0},
      // Past the scaled erfc on the rise side, across the time difference
      // (about 16.4 gamma) where the Gaussian factor of its derivatives
      // underflows to zero: blocks with both kinds of lanes.
      {"scaled erfc where the Gaussian underflows", 3.0, 0.03, 30.0, 0.3, true, 15.5, 17.5},
  };
  auto fb = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  std::mt19937_64 gen(20270102);
  for (const range& r : ranges) {
    const detail::jv_plan plan = detail::jv_plan_of(r.alpha, r.beta, r.gamma, r.eta, r.lorentz);
    std::uniform_real_distribution<double> u(r.lo * r.gamma, r.hi * r.gamma);
    int differ_one = 0, differ_four = 0;
    for (int block = 0; block < 600; ++block) {
      float dt[8];
      const int kind = block % 5;
      // neighbours 0.002 to 0.014 gamma apart (kind 1), 0.01 to 0.07 (kind
      // 2), a block's first 1 to 7 points (kind 3 and 4), or scattered
      const double step = (kind == 1 ? 0.002 : 0.01) * r.gamma * static_cast<double>(1 + block % 7);
      const int filled = kind >= 3 ? 1 + (block / 5) % 7 : 8;
      for (int j = 0; j < 8; ++j) {
        if (j >= filled) dt[j] = dt[0];
        else if (j == 0 || kind == 0) dt[j] = static_cast<float>(u(gen));
        else dt[j] = static_cast<float>(dt[j - 1] + step);
      }
      float values8[8], values4[8];
      tof_lanes8 rows8, rows4;
      detail::eight_lanes_on = true;
      tof_jorgensen_vondreele8(plan, dt, values8);
      tof_jorgensen_vondreele8_lanes(plan, dt, rows8);
      detail::eight_lanes_on = false;
      tof_jorgensen_vondreele8(plan, dt, values4);
      tof_jorgensen_vondreele8_lanes(plan, dt, rows4);
      detail::eight_lanes_on = true;
      for (int j = 0; j < 8; ++j) {
        float one = 0.0f;
        tof_derivatives_type d1;
        tof_jorgensen_vondreele(plan, dt[j], one, &d1);
        differ_one += fb(values8[j]) != fb(one) || fb(rows8.value[j]) != fb(one) || fb(rows8.alpha[j]) != fb(d1.alpha) ||
                      fb(rows8.beta[j]) != fb(d1.beta) || fb(rows8.dt[j]) != fb(d1.dt) ||
                      fb(rows8.gamma[j]) != fb(d1.gamma) || fb(rows8.eta[j]) != fb(d1.eta);
        differ_four += fb(values8[j]) != fb(values4[j]) || fb(rows8.value[j]) != fb(rows4.value[j]) ||
                       fb(rows8.alpha[j]) != fb(rows4.alpha[j]) || fb(rows8.beta[j]) != fb(rows4.beta[j]) ||
                       fb(rows8.dt[j]) != fb(rows4.dt[j]) || fb(rows8.gamma[j]) != fb(rows4.gamma[j]) ||
                       fb(rows8.eta[j]) != fb(rows4.eta[j]);
      }
    }
    EXPECT_EQ(differ_one, 0) << r.what;
    EXPECT_EQ(differ_four, 0) << r.what;
  }
  // Lanes no window gives (a NaN, the infinities, a huge difference) among
  // points of the peak, in each lane of the eight.
  const detail::jv_plan plan = detail::jv_plan_of(0.3f, 0.03f, 30.0f, 0.2f, true);
  const float odd[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e30f};
  for (int at = 0; at < 8; ++at) {
    for (const float o : odd) {
      float lanes[8] = {-2.25f, -1.0f, 0.0f, 0.5f, 1.25f, 2.0f, 3.5f, 47.0f}, values[8];
      lanes[at] = o;
      tof_lanes8 rows;
      tof_jorgensen_vondreele8(plan, lanes, values);
      tof_jorgensen_vondreele8_lanes(plan, lanes, rows);
      for (int q = 0; q < 8; ++q) {
        float one = 0.0f;
        tof_derivatives_type d1;
        tof_jorgensen_vondreele(plan, lanes[q], one, &d1);
        EXPECT_EQ(fb(values[q]), fb(one)) << at << " " << lanes[q];
        EXPECT_EQ(fb(rows.value[q]), fb(one)) << at << " " << lanes[q];
        EXPECT_EQ(fb(rows.alpha[q]), fb(d1.alpha)) << at << " " << lanes[q];
        EXPECT_EQ(fb(rows.gamma[q]), fb(d1.gamma)) << at << " " << lanes[q];
      }
    }
  }
}
