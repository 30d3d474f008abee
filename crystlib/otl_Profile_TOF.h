// tof_profiles: the peak shapes of time-of-flight neutron powder diffraction
// at one point, as functions of the time difference between the point and the
// reflection, with their derivatives: back-to-back exponentials convoluted
// with a Gaussian or with a pseudo-Voigt, and the Ikeda-Carpenter moderator
// pulse convoluted with a pseudo-Voigt. Beside them the complementary error
// function, its derivative, and the exponential integral E1 of a complex
// argument scaled by exp(z). The shapes are evaluated in double precision and
// returned in single precision.
// Units: times and widths in microseconds, rates in inverse microseconds, the
// Gaussian variance in microseconds squared, d in angstrom.
#pragma once

#include <complex>

namespace crystlib::tof_profiles {

// Switches the Lorentzian half of the pseudo-Voigt convolution on; the caller
// sets it before each call (true when the reflection's Lorentzian width
// exceeds 0.001). tof_jorgensen ignores it.
inline bool lorentz_component_on = false;

// Partial derivatives of a shape's value with respect to its arguments:
// sigma is the one with respect to the Gaussian variance, gamma with respect
// to the full width.
struct tof_derivatives_type {
  float alpha = 0.0f;
  float beta = 0.0f;
  float dt = 0.0f;
  float sigma = 0.0f;
  float gamma = 0.0f;
  float eta = 0.0f;
  float kappa = 0.0f;
};

// erfc(x) by the Chebyshev-fitted approximation of fractional error below
// 1.2E-7, in single (erfcc) and double (derfcc) precision.
float erfcc(float x);
double derfcc(double x);
// d erfc(x)/dx = -2/sqrt(pi) exp(-x^2).
float erfccp(float x);
double derfccp(double x);
// exp(z)*E1(z), principal branch (a zero imaginary part counts as above the
// cut); 1.0E+300 at z = 0.
std::complex<double> expi_e1(std::complex<double> z);

// Back-to-back exponentials (rise alpha, decay beta) convoluted with a
// Gaussian of variance sigma. Fills alpha, beta, dt, sigma and gamma.
void tof_jorgensen(float dt, float alpha, float beta, float sigma, float& tof_peak,
                   tof_derivatives_type* deriv = nullptr);
// The same exponentials convoluted with a pseudo-Voigt of full width gamma and
// Lorentzian fraction eta. Fills the first six derivatives.
void tof_jorgensen_vondreele(float dt, float alpha, float beta, float gamma, float eta, float& tof_peak,
                             tof_derivatives_type* deriv = nullptr);
// tof_jorgensen_vondreele with the reflection's arguments formed once in a
// plan (detail::jv_plan_of(alpha, beta, gamma, eta, lorentz)): the same values.
namespace detail {
struct jv_plan;
}
void tof_jorgensen_vondreele(const detail::jv_plan& plan, float dt, float& tof_peak,
                             tof_derivatives_type* deriv = nullptr);
// The same at four time differences dt[0..3] of one reflection into
// tof_peak[0..3] (and deriv[0..3] unless null): each the value of the call
// above at its dt, bit for bit.
void tof_jorgensen_vondreele4(const detail::jv_plan& plan, const float* dt, float* tof_peak,
                              tof_derivatives_type* deriv = nullptr);
// The same with the derivatives, as rows of four lanes: each field of the
// four records side by side (kappa and sigma, which the back-to-back form's
// callers of this one do not take, left out), the same bits as the records.
struct tof_lanes4 {
  float value[4], alpha[4], beta[4], dt[4], gamma[4], eta[4];
};
void tof_jorgensen_vondreele4_lanes(const detail::jv_plan& plan, const float* dt, tof_lanes4& out);
// The same at eight time differences dt[0..7]: the values alone
// (tof_jorgensen_vondreele4 of each half), and the rows of the derivatives
// (tof_jorgensen_vondreele4_lanes of each half), bit for bit; eight at once
// where the processor has AVX-512.
void tof_jorgensen_vondreele8(const detail::jv_plan& plan, const float* dt, float* tof_peak);
struct tof_lanes8 {
  float value[8], alpha[8], beta[8], dt[8], gamma[8], eta[8];
};
void tof_jorgensen_vondreele8_lanes(const detail::jv_plan& plan, const float* dt, tof_lanes8& out);
namespace detail {
// Where false, the eight-lane calls take their points four at a time on
// every processor (for comparing the two).
inline bool eight_lanes_on = true;
}  // namespace detail
// Whether the eight-lane calls take their points eight at once here (else
// four at a time: a caller then gains nothing from forming eight together).
bool eight_lanes_at_once();
// The Ikeda-Carpenter pulse of rates alpha and beta, mixed by
// exp(-81.799/(kappa*lambda^2)), lambda = d*twosin, convoluted with the same
// pseudo-Voigt. Fills all seven derivatives.
void tof_carpenter(float dt, float d, float alpha, float beta, float gamma, float eta, float kappa, float twosin,
                   float& tof_peak, tof_derivatives_type* deriv = nullptr);

// The shapes in double precision, before the results are rounded: the value
// and the seven derivatives in the order of tof_derivatives_type.
namespace detail {
// expi_e1 as the shapes take it: from Taylor expansions about the nodes of
// grids of step 2, 1, 1/2 and 1/4 where they cover z (imaginary part 0 to
// 21.5 or more, real part -101 to 101, |z| from about 1.5 on), from the
// asymptotic series past them where |z| >= 100 above the real axis, expi_e1
// itself elsewhere.
// The two agree to a relative 1e-15.
std::complex<double> expi_e1_tabled(std::complex<double> z);
// exp(z)E1(z) from its asymptotic series, for |z| >= 100 (r2 = |z|^2): the
// tabled form's value past the grids above the real axis.
std::complex<double> expi_e1_asymptotic(double x, double y, double r2);
// exp of the four values x[0..3] into out[0..3]: packed on processors with
// AVX2 and FMA (within 2 ulp), std::exp on each (the reference) elsewhere.
void exp4(const double* x, double* out);
// The exponent lead + c(t) of the erfc fit exp(lead + c(t)) t, t = 1/(1 + x/2):
// by Horner's rule (the reference, as erfcc and derfcc take it), or with
// short_chain by Estrin's scheme, as the back-to-back terms take it.
double erfc_fit_exponent(double t, double lead, bool short_chain);
void exp4_reference(const double* x, double* out);
// expi_e1_tabled along a line of constant imaginary part y: what the lookup
// takes from y alone formed once (expi_e1_row_of); expi_e1_along(x, row)
// equals expi_e1_tabled({x, y}) bit for bit. A row is used by one thread at a time.
struct expi_e1_row {
  struct part {
    bool ok = false;  // the grid's rows reach y
    int n = 0, nn = 0;  // y's nearest row and its square
    double zi = 0.0;    // the row's imaginary part, n times the step
  };
  double y = 0.0, yy = 0.0;
  bool upper = false;  // y >= 0 and not -0
  part g[7];           // the grids of step 1, 2 (right, left), 1/2, 1/4, 1/8, 1/16
  // The node of a coarse grid last found along the row and the real parts
  // lo < x < hi for which the lookup finds it again: its coefficients, where
  // Horner's rule starts in them, the node.
  mutable const double* c = nullptr;
  mutable int k0 = 0;
  mutable double lo = 1.0, hi = 0.0, zr = 0.0, zi = 0.0;
};
expi_e1_row expi_e1_row_of(double y);
std::complex<double> expi_e1_along(double x, const expi_e1_row& row);
// expi_e1_along at the four real parts x[0..3] of one row into re[0..3] and
// im[0..3], each lane bit for bit the value expi_e1_along gives it (on
// processors with AVX the four at once where they all lie within the stretch
// of the row's last node, all on formed nodes of the unit grid that take as
// many terms, or all past the grids).
void expi_e1_along4(const double* x, const expi_e1_row& row, double* re, double* im);
// expi_e1_along4 of eight real parts x[0..7], bit for bit (on processors
// with AVX-512 the eight at once where they all lie within the stretch of
// the row's last node or all on formed nodes of the grids, whichever grid
// each takes and however many terms its node takes).
void expi_e1_along8(const double* x, const expi_e1_row& row, double* re, double* im);
struct tof_shape_dp {
  double value = 0.0;
  double alpha = 0.0, beta = 0.0, dt = 0.0, sigma = 0.0, gamma = 0.0, eta = 0.0, kappa = 0.0;
};
tof_shape_dp jorgensen_dp(double dt, double alpha, double beta, double sigma, bool want_deriv);
tof_shape_dp jorgensen_vondreele_dp(double dt, double alpha, double beta, double gamma, double eta, bool lorentz,
                                    bool want_deriv);
// The back-to-back exponentials' values from their rates and variance alone.
struct b2b_consts {
  double alpha = 0.0, beta = 0.0, sigma = 0.0;
  double ha = 0.0, hb = 0.0;           // alpha/2, beta/2
  double as = 0.0, bsg = 0.0;          // alpha sigma, beta sigma
  double aa = 0.0, bb = 0.0;           // alpha^2, beta^2
  double N = 0.0, s = 0.0, s3 = 0.0;   // alpha beta / (2 (alpha + beta)), sqrt(2 sigma), s^3
};
b2b_consts b2b_of(double alpha, double beta, double sigma);
// jorgensen_vondreele_dp for one reflection: what depends on its arguments
// but not on the time difference formed once (jv_plan_of), then the shape at
// each time difference (jorgensen_vondreele_at), the same values bit for bit.
struct jv_plan {
  b2b_consts c;
  double gamma = 0.0, eta = 0.0, hgam = 0.0;
  bool lorentz = false;
  expi_e1_row r1, r2;  // the Lorentzian terms' rows, imaginary parts alpha gamma/2 and beta gamma/2
};
jv_plan jv_plan_of(double alpha, double beta, double gamma, double eta, bool lorentz);
tof_shape_dp jorgensen_vondreele_at(const jv_plan& plan, double dt, bool want_deriv);
// jorgensen_vondreele_at at dt[0..3] into out[0..3], bit for bit.
void jorgensen_vondreele_at4(const jv_plan& plan, const double* dt, bool want_deriv, tof_shape_dp* out);
tof_shape_dp carpenter_dp(double dt, double d, double alpha, double beta, double gamma, double eta, double kappa,
                          double twosin, bool lorentz, bool want_deriv);
}  // namespace detail

}  // namespace crystlib::tof_profiles
