#include "plotter/fit/cw_diffraction_pv.h"

#include <cmath>
#include <limits>
#include <string>

#include "crystlib/otl_Profile_Finger.h"
#include "plotter/fit/fit_background.h"

namespace tarquil::cw_diffraction_pv {

namespace {

constexpr float deg2rad = 0.017453292f;
constexpr int first_background = 10;  // parameter of background point 1

// Per-pass width and mixing of one component, with the derivative factors of
// its Caglioti width.
struct width_terms {
  float fwhm = 0.0f, du = 0.0f, dv = 0.0f, dw = 0.0f, dz = 0.0f;
};

width_terms component_width(float theta, float U, float V, float W, float Z, float shift, bool derivs) {
  width_terms r;
  const double t = std::tan(double(theta));
  const double hg2 = double(W) + (double(V) + double(U) * t) * t;
  const float hgw = float(std::sqrt(std::max(hg2, 0.0)));
  r.fwhm = float(double(Z) / std::cos(double(theta)) + hgw + shift);
  if (derivs) {
    if (hgw > 1.0e-4f) {
      r.du = float(t * t / (2.0 * hgw));
      r.dv = float(t / (2.0 * hgw));
      r.dw = float(1.0 / (2.0 * hgw));
    }
    r.dz = Z > 1.0e-6f ? float(1.0 / std::cos(double(theta))) : 0.0f;
  }
  return r;
}

// Names are the text and the number, as many digits as it has.
std::string numbered(const char* text, int k) { return std::string(text) + std::to_string(k); }


// Number of peaks the present layout of vs holds.
int number_of_peaks() {
  const int n = (vs.np - n_ba - 6) / 4;
  return std::max(0, std::min(n, max_peaks));
}

}  // namespace

bool set_nampar(int nbac, int npeak) {
  if (nbac < 0 || npeak < 0 || nbac > max_background || 9 + nbac + 4 * npeak > max_parameters) return false;
  for (int i = 1; i <= max_parameters; ++i) vs.nampar(i).clear();
  static const char* const globals[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                                         "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  for (int i = 0; i < 9; ++i) vs.nampar(i + 1) = globals[i];
  for (int k = 1; k <= nbac; ++k) vs.nampar(9 + k) = numbered("background_", k);
  for (int j = 1; j <= npeak; ++j) {
    const int b = 10 + nbac + 4 * (j - 1);
    vs.nampar(b) = numbered("Bragg_Pos_", j);
    vs.nampar(b + 1) = numbered("Intensity_", j);
    vs.nampar(b + 2) = numbered("Shf_Gamma_", j);
    vs.nampar(b + 3) = numbered("Shf_EtaPV_", j);
  }
  return true;
}

namespace {

// Whether every peak's widths, mixings and intensities of the last pass
// set-up are finite numbers: values that overflow there (a mixing shift of
// 1e25, a slope X gone off to -1e37) give a model that is no finite number,
// though the clamped mixing would still give values at the points.
bool shapes_finite = true;

// The pass set-up: all values, ratio, and every peak's widths, mixings,
// intensities and second-component position from all_values.
void pass_setup(bool derivs) {
  // The asymmetric shape integrates over Gauss-Legendre tables made once.
  if (asymmetry_switch && !crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
  const float R = all_values(1), U = all_values(4), V = all_values(5), W = all_values(6), Z = all_values(7);
  const float eta0 = all_values(8), X = all_values(9);
  ratio = 1.0f / (1.0f + R);
  const bool two = jobtyp == 1 || jobtyp == 3;
  const int npk = number_of_peaks();
  for (int j = 1; j <= npk; ++j) {
    const int b = 10 + n_ba + 4 * (j - 1);
    const float pos = all_values(b), inten = all_values(b + 1), wshift = all_values(b + 2),
                eshift = all_values(b + 3);
    const float theta = 0.5f * pos * deg2rad;
    ka1_int(j) = ratio * inten;
    const width_terms w1 = component_width(theta, U, V, W, Z, wshift, derivs);
    eta1(j) = eta0 + X * pos + eshift;
    fwhm1(j) = w1.fwhm;
    der_u(j) = w1.du;
    der_v(j) = w1.dv;
    der_w(j) = w1.dw;
    der_z(j) = w1.dz;
    der_x(j) = pos;
    if (two) {
      const double s = double(rla) * std::sin(double(theta));
      const double theta2 = std::asin(std::min(1.0, std::max(-1.0, s)));
      ka2_pos(j) = float(theta2 * 114.59156);
      eta2(j) = eta0 + X * ka2_pos(j) + eshift;
      ka2_dpos(j) = float(double(rla) * std::cos(double(theta)) / std::sqrt(std::max(1.0e-30, 1.0 - s * s)));
      ka2_int(j) = R * ka1_int(j);
      const width_terms w2 = component_width(float(theta2), U, V, W, Z, wshift, derivs);
      fwhm2(j) = w2.fwhm;
      der_u2(j) = w2.du;
      der_v2(j) = w2.dv;
      der_w2(j) = w2.dw;
      der_z2(j) = w2.dz;
      der_x2(j) = ka2_pos(j);
    } else {
      ka2_pos(j) = pos;
      ka2_int(j) = 0.0f;
      ka2_dpos(j) = 1.0f;
      fwhm2(j) = 0.0f;
    }
  }
  shapes_finite = true;
  for (int j = 1; j <= npk && shapes_finite; ++j)
    shapes_finite = std::isfinite(fwhm1(j)) && std::isfinite(eta1(j)) && std::isfinite(ka1_int(j)) &&
                    (!two || (std::isfinite(fwhm2(j)) && std::isfinite(eta2(j)) && std::isfinite(ka2_int(j))));
}

}  // namespace

void sum_pv_peaks(int i, float x, float& ycalc, const farray<float, 1>& a, farray<float, 1>* der) {
  const bool derivs = der != nullptr;
  if (i == 1) {
    all_values.fill(0.0f);
    int j = 0;
    for (int k = 1; k <= vs.np; ++k) all_values(k) = vs.code(k) == 0 ? vs.pv(k) : a(++j);
    pass_setup(derivs);
  }
  if (derivs)
    for (int k = 1; k <= vs.np; ++k) all_derivs(k) = 0.0f;
  if (!shapes_finite) {
    // (The fit then rejects the step that led here, or stops at its start.)
    ycalc = std::numeric_limits<float>::quiet_NaN();
    if (derivs) {
      int j = 0;
      for (int k = 1; k <= vs.np; ++k)
        if (vs.code(k) != 0) (*der)(++j) = 0.0f;
    }
    return;
  }

  const fit_background::segment seg = fit_background::find_segment(x, bac_pos, n_ba);
  const float background = fit_background::value(seg, all_values, first_background);

  const float S_L = all_values(2), D_L = all_values(3), R = all_values(1);
  const bool two = jobtyp == 1 || jobtyp == 3;
  const int npk = number_of_peaks();
  double sum = 0.0;
  double sum_r = 0.0;  // d(sum)/dR
  double dSL = 0.0, dDL = 0.0, dU = 0.0, dV = 0.0, dW = 0.0, dZ = 0.0, dEta = 0.0, dX = 0.0;
  for (int j = 1; j <= npk; ++j) {
    const int b = 10 + n_ba + 4 * (j - 1);
    const float pos = all_values(b);
    float d_pos, d_fwhm, d_eta, d_sl, d_dl, value;
    // One component's share of the derivatives: kint its intensity, its
    // position moving dpos times the peak's, dint its value's derivative
    // with respect to the peak's intensity per unit shape, its width factors.
    auto add = [&](float kint, float dpos, float dint, float du, float dv, float dw, float dz, float dx) {
      const float Dw = kint * d_fwhm, De = kint * d_eta;
      all_derivs(b) += kint * d_pos * dpos;
      all_derivs(b + 1) += dint * value;
      all_derivs(b + 2) += Dw;
      all_derivs(b + 3) += De;
      dSL += kint * d_sl;
      dDL += kint * d_dl;
      dU += du * Dw;
      dV += dv * Dw;
      dW += dw * Dw;
      dZ += dz * Dw;
      dEta += De;
      dX += dx * De;
    };
    const float H = fwhm1(j);
    const float mix = std::max(eta1(j), 1.0e-6f);
    if (H != 0.0f && std::fabs(2.0f * (x - pos)) / H < 80.0f) {
      crystlib::prof_finger::prof_val(mix, H, S_L, D_L, x, pos, d_pos, d_fwhm, d_eta, d_sl, d_dl, value,
                                      asymmetry_switch);
      const float y1 = ka1_int(j) * value;
      sum += y1;
      // dy1/dR = -ratio^2 I v, the first half of the R derivative.
      sum_r -= double(ratio) * y1;
      if (derivs) add(ka1_int(j), 1.0f, ratio, der_u(j), der_v(j), der_w(j), der_z(j), der_x(j));
    }
    if (two) {
      const float H2 = fwhm2(j);
      if (H2 != 0.0f && std::fabs(2.0f * (x - ka2_pos(j))) / H2 <= 80.0f) {
        crystlib::prof_finger::prof_val(eta2(j), H2, S_L, D_L, x, ka2_pos(j), d_pos, d_fwhm, d_eta, d_sl, d_dl,
                                        value, asymmetry_switch);
        const float y2 = ka2_int(j) * value;
        sum += y2;
        // y2 = R ratio I v: dy2/dR = ratio^2 I v.
        sum_r += double(ratio) * ratio * all_values(b + 1) * value;
        if (derivs)
          add(ka2_int(j), ka2_dpos(j), R * ratio, der_u2(j), der_v2(j), der_w2(j), der_z2(j), der_x2(j));
      }
    }
  }
  ycalc = float(sum + background);
  if (!derivs) return;

  fit_background::add_derivatives(seg, all_derivs, first_background);
  // sum_r collects -ratio y1 over the first components: with ratio = 1/(1+R)
  // that is dy1/dR exactly, and the second components' ratio^2 I v.
  all_derivs(1) = two ? float(sum_r) : 0.0f;
  all_derivs(2) = float(dSL);
  all_derivs(3) = float(dDL);
  all_derivs(4) = float(dU);
  all_derivs(5) = float(dV);
  all_derivs(6) = float(dW);
  all_derivs(7) = float(dZ);
  all_derivs(8) = float(dEta);
  all_derivs(9) = float(dX);
  int j = 0;
  for (int k = 1; k <= vs.np; ++k)
    if (vs.code(k) != 0) (*der)(++j) = all_derivs(k);
}

float backa_cwl(float x) {
  const fit_background::segment seg = fit_background::find_segment(x, bac_pos, n_ba);
  return fit_background::value(seg, vs.pv, first_background);
}

void cwl_sub_profile(int n, const farray<float, 1>& x, int npk, farray<float, 2>& sub) {
  if (asymmetry_switch && !crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
  for (int k = 1; k <= vs.np; ++k) all_values(k) = vs.pv(k);
  const float R = all_values(1);
  ratio = 1.0f / (1.0f + R);
  const float S_L = all_values(2), D_L = all_values(3);
  const bool two = jobtyp == 1 || jobtyp == 3;
  const int peaks = std::min(npk, number_of_peaks());
  float d_pos, d_fwhm, d_eta, d_sl, d_dl, value;
  for (int j = 1; j <= peaks; ++j) {
    const int b = 10 + n_ba + 4 * (j - 1);
    const float pos = all_values(b);
    for (int i = 1; i <= n; ++i) {
      const float xi = x(i);
      const float background = backa_cwl(xi);
      float y = 0.0f;
      bool inside = false;
      const float H = fwhm1(j);
      if (H != 0.0f && std::fabs(2.0f * (xi - pos)) / H < 25.0f) {
        crystlib::prof_finger::prof_val(std::max(eta1(j), 1.0e-6f), H, S_L, D_L, xi, pos, d_pos, d_fwhm, d_eta,
                                        d_sl, d_dl, value, asymmetry_switch);
        y += ka1_int(j) * value;
        inside = true;
      }
      if (two) {
        const float H2 = fwhm2(j);
        if (H2 != 0.0f && std::fabs(2.0f * (xi - ka2_pos(j))) / H2 < 25.0f) {
          crystlib::prof_finger::prof_val(eta2(j), H2, S_L, D_L, xi, ka2_pos(j), d_pos, d_fwhm, d_eta, d_sl, d_dl,
                                          value, asymmetry_switch);
          y += ka2_int(j) * value;
          inside = true;
        }
      }
      sub(i, j) = inside ? background + y : 0.0f;
    }
  }
}

}  // namespace tarquil::cw_diffraction_pv
