/*
 * Evaluates a time-of-flight pattern model point by point for the least-squares fit, and peak by
 * peak for plotting. The call with i = 1 expands the packed free values into all_values and stores
 * each peak's intensity and global variance; calls for later points read these stores, so they
 * depend on that first call. Derivatives are gathered for every parameter slot in all_derivs, then
 * packed in the order of the free values. The sub-profile routine also reads the stored
 * intensities and variances, so a model pass must come before it. The step-limit routine unpacks
 * into a local array and leaves the shared state alone.
 */
#include "plotter/fit/tof_diffraction.h"

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/otl_Profile_TOF.h"
#include "plotter/fit/fit_background.h"
#include "plotter/fit/fit_step_limit.h"

namespace tarquil::tof_diffraction {

namespace tp = crystlib::tof_profiles;

namespace {

constexpr int first_background = 7;

std::string numbered(const char* text, int k) { return std::string(text) + std::to_string(k); }

// The range of step 2 of a point: the peak counts within 15 times the edge
// decay length plus the width.
bool in_range(float delta, float edge, float gamma) {
  // With edge = 0.02 and gamma = 10 the half-range is (69.3 + 10) * 15, about 1190; a slower decay
  // (smaller edge) widens it.
  return std::fabs(delta) <= (1.3862944f / edge + gamma) * 15.0f;
}


int number_of_peaks() {
  // np is 6 + n_ba + 6 npeak, so the subtraction leaves a remainder of 5 that the integer division
  // drops: np = 20 with n_ba = 2 gives 17 / 6 = 2 peaks. Without the 1 the globals would count as
  // one more peak.
  const int n = (vs.np - n_ba - 1) / 6;
  return std::max(0, std::min(n, max_peaks));
}

}  // namespace

bool set_nampar(int nbac, int npeak) {
  // Tested before the names are cleared, so a refused layout leaves them as they were.
  if (nbac < 0 || npeak < 0 || nbac > max_background || 6 + nbac + 6 * npeak > max_parameters) return false;
  for (int i = 1; i <= max_parameters; ++i) vs.nampar(i).clear();
  static const char* const globals[6] = {"Global-alpha", "Global-beta", "Global-Sig-2",
                                         "Global-Sig-1", "Global-Sig-0", "Global-eta"};
  for (int i = 0; i < 6; ++i) vs.nampar(i + 1) = globals[i];
  for (int k = 1; k <= nbac; ++k) vs.nampar(6 + k) = numbered("background_", k);
  for (int j = 1; j <= npeak; ++j) {
    const int b = 7 + nbac + 6 * (j - 1);
    vs.nampar(b) = numbered("Bragg_Pos_", j);
    vs.nampar(b + 1) = numbered("Intensity_", j);
    vs.nampar(b + 2) = numbered("Shf_Sigma_", j);
    vs.nampar(b + 3) = numbered("Shf_Alpha_", j);
    vs.nampar(b + 4) = numbered("Shf__Beta_", j);
  }
  return true;
}

void sum_jorgensen_vondreele_peaks(int i, float x, float& ycalc, const farray<float, 1>& a,
                                   farray<float, 1>* der) {
  const bool derivs = der != nullptr;
  const int npk = number_of_peaks();
  if (i == 1) {
    // Decided once per pass; the peak loop below can still switch it on. A refined eta counts even
    // when it stands at zero.
    tp::lorentz_component_on = std::fabs(vs.pv(6)) > 1.0e-5f || vs.code(6) == 1;
    all_values.fill(0.0f);
    int j = 0;
    for (int k = 1; k <= vs.np; ++k) all_values(k) = vs.code(k) == 0 ? vs.pv(k) : a(++j);
    const float s2 = all_values(3), s1 = all_values(4), s0 = all_values(5);
    for (int p = 1; p <= npk; ++p) {
      const int b = 7 + n_ba + 6 * (p - 1);
      peak_intensity(p) = all_values(b + 1);
      const double d = double(all_values(b)) / d_to_tof;
      // With a position of 10000 and d_to_tof = 5000, d is 2, so the variance is s0 + 4 s1 + 16
      // s2.
      const double d2 = d * d;
      peak_variance(p) = float(s0 + s1 * d2 + s2 * d2 * d2);
      if (derivs) {
        dvar_d4(p) = float(d2 * d2);
        dvar_d2(p) = float(d2);
        dvar_1(p) = 1.0f;
      }
      if (std::fabs(vs.pv(b + 5)) > 1.0e-5f || vs.code(b + 5) == 1) tp::lorentz_component_on = true;
    }
  }
  if (derivs)
    for (int k = 1; k <= vs.np; ++k) all_derivs(k) = 0.0f;

  const fit_background::segment seg = fit_background::find_segment(x, bac_pos, n_ba);
  const float background = fit_background::value(seg, all_values, first_background);
  const float alpha0 = all_values(1), beta0 = all_values(2), eta0 = all_values(6);
  double y = 0.0;
  tp::tof_derivatives_type dv;
  for (int p = 1; p <= npk; ++p) {
    const int b = 7 + n_ba + 6 * (p - 1);
    const float delta = x - all_values(b);
    // The shape takes the magnitude of the peak's variance: a variance that
    // a step has carried below zero still gives a width, and the variance
    // terms get the derivative of that magnitude, so that the next step can
    // bring them back.
    const float variance = all_values(b + 2) + peak_variance(p);
    const float gamma = 2.3548200f * std::sqrt(std::fabs(variance));
    const float alpha = alpha0 + all_values(b + 3);
    const float beta = beta0 + all_values(b + 4);
    const float edge = x <= all_values(b) ? alpha : beta;
    // A peak out of range adds nothing to the intensity or to any derivative at this point.
    if (!in_range(delta, edge, gamma)) continue;
    float v = 0.0f;
    tp::tof_jorgensen_vondreele(delta, alpha, beta, gamma, eta0 + all_values(b + 5), v, derivs ? &dv : nullptr);
    const float inten = peak_intensity(p);
    y += double(v) * inten;
    if (!derivs) continue;
    const float ds = variance < 0.0f ? -(dv.sigma * inten) : dv.sigma * inten;
    const float da = dv.alpha * inten, db = dv.beta * inten, dd = dv.dt * inten, de = dv.eta * inten;
    // A global and the peak's own shift enter as a sum, so both slots receive the same derivative;
    // the global one collects it over the peaks.
    all_derivs(1) += da;
    all_derivs(b + 3) += da;
    all_derivs(2) += db;
    all_derivs(b + 4) += db;
    all_derivs(3) += ds * dvar_d4(p);
    all_derivs(4) += ds * dvar_d2(p);
    all_derivs(5) += ds * dvar_1(p);
    all_derivs(b + 2) += ds;
    all_derivs(6) += de;
    all_derivs(b + 5) += de;
    // delta is x minus the position, hence the minus sign.
    all_derivs(b) -= dd;
    all_derivs(b + 1) += v;
  }
  ycalc = float(y + background);
  if (!derivs) return;
  fit_background::add_derivatives(seg, all_derivs, first_background);
  int j = 0;
  // Packs with the same test and order that unpacked a, so derivative j belongs to free value j.
  for (int k = 1; k <= vs.np; ++k)
    if (vs.code(k) != 0) (*der)(++j) = all_derivs(k);
}

namespace {

// Every peak's variance (variance shift plus the global terms at the peak's
// d) from the packed free values a, the fixed ones from vs.pv.
void peak_variances(const farray<float, 1>& a, std::vector<double>& w) {
  farray<float, 1> v(vs.np);
  int j = 0;
  for (int k = 1; k <= vs.np; ++k) v(k) = vs.code(k) == 0 ? vs.pv(k) : a(++j);
  const int npk = number_of_peaks();
  w.assign(static_cast<std::size_t>(npk), 0.0);
  for (int p = 1; p <= npk; ++p) {
    const int b = 7 + n_ba + 6 * (p - 1);
    const double d = double(v(b)) / d_to_tof;
    const double d2 = d * d;
    // Kept signed, unlike the width in the model, because the step limit must see a variance cross
    // zero.
    w[static_cast<std::size_t>(p - 1)] = double(v(b + 2)) + (double(v(5)) + double(v(4)) * d2 + double(v(3)) * d2 * d2);
  }
}

}  // namespace

void keep_variances_positive(const farray<float, 1>& a, farray<float, 1>& trial, int n) {
  // A variance going from 4 to -4 gives the step factor 0.5 * 4 / 8 = 0.25, which leaves about 2.
  fit_step_limit::shorten(a, trial, n, peak_variances);
}

float backa_tof(float x) {
  const fit_background::segment seg = fit_background::find_segment(x, bac_pos, n_ba);
  return fit_background::value(seg, vs.pv, first_background);
}

void tof_sub_profile_jorgensen_vondreele(int n, const farray<float, 1>& x, int npk, farray<float, 2>& sub) {
  // Refreshes the parameter values only; the intensities and global variances stay those of the
  // last model pass.
  for (int k = 1; k <= vs.np; ++k) all_values(k) = vs.pv(k);
  const float alpha0 = all_values(1), beta0 = all_values(2), eta0 = all_values(6);
  const int peaks = std::min(npk, number_of_peaks());
  for (int p = 1; p <= peaks; ++p) {
    const int b = 7 + n_ba + 6 * (p - 1);
    const float gamma = 2.3548200f * std::sqrt(std::fabs(all_values(b + 2) + peak_variance(p)));
    const float alpha = alpha0 + all_values(b + 3);
    const float beta = beta0 + all_values(b + 4);
    for (int i = 1; i <= n; ++i) {
      const float xi = x(i);
      const float background = backa_tof(xi);
      const float delta = xi - all_values(b);
      const float edge = xi <= all_values(b) ? alpha : beta;
      if (in_range(delta, edge, gamma)) {
        float v = 0.0f;
        tp::tof_jorgensen_vondreele(delta, alpha, beta, gamma, eta0 + all_values(b + 5), v, nullptr);
        sub(i, p) = background + peak_intensity(p) * v;
      } else {
        // Written even out of range, so each column handled is filled for all n points.
        sub(i, p) = background;
      }
    }
  }
}

}  // namespace tarquil::tof_diffraction
