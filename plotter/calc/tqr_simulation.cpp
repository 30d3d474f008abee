// The constant-wavelength profile simulation: from the current values of the
// single-peak fit's parameters, the normalised pseudo-Voigt peaks (one
// symmetric component each) on the fit's background over the fit range,
// written as "profile.som" and, for more than one peak, one file per peak.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/calc/tqr_simulation.h"
#include "plotter/fit/cw_diffraction_pv.h"

namespace tarquil::calc {

namespace cw = tarquil::cw_diffraction_pv;
namespace ff = crystlib::fortran_format;

namespace {
constexpr double kPi = 3.141592653589793;

// FWHM at x (2theta) of the peak whose group of four values starts at p:
// sqrt((U t + V) t + W) + Z / cos(theta) + the peak's width shift.
void calcul_fwhm(float x, int p, float& fwhm) {
  const float theta = float(0.5 * x * (kPi / 180.0));
  const float t = std::tan(theta);
  const float s = (cw::vs.pv(4) * t + cw::vs.pv(5)) * t + cw::vs.pv(6);
  fwhm = s < 0.0f ? std::nanf("") : std::sqrt(s);
  fwhm = fwhm + cw::vs.pv(7) / std::cos(theta) + cw::vs.pv(p + 2);
}

// Mixing parameter at x: x X + Eta0 + the peak's mixing shift.
void calcul_eta(float x, int p, float& eta) { eta = x * cw::vs.pv(9) + cw::vs.pv(8) + cw::vs.pv(p + 3); }

}  // namespace

void calcul_pv_function(float x, int p, float fwhm, float eta, float& value) {
  const float d = x - cw::vs.pv(p), H = fwhm;
  const float a = float(std::log(2.0));
  const float gnorm = float(2.0 * std::sqrt(a * (1.0 / kPi)) / H);
  const float gexp = std::exp(-4.0f * a * d * d / (H * H));
  const float G = gnorm * gexp;
  const float lnorm = float(2.0 / (kPi * H));
  const float L = lnorm / (1.0f + 4.0f * d * d / (H * H));
  value = eta * L + (1.0f - eta) * G;
}

namespace {

int group_of_peak(int k) { return cw::n_ba + 10 + 4 * (k - 1); }

}  // namespace

void determination_nombre_de_points(int& n) {
  float hmin = 999999.0f;
  bool sampled = true;
  for (int k = 1; k <= cw::npeakx; ++k) {
    const int p = group_of_peak(k);
    float w = 0.0f;
    calcul_fwhm(cw::vs.pv(p), p, w);
    if (!(w > 0.0f)) sampled = false;  // not above zero, or not a number
    if (w < hmin) hmin = w;
  }
  // Single precision, as the widths: 2 degrees over 0.1 give 20.
  const float ratio = (cw::afin - cw::ain) / hmin;
  const double segments = std::trunc(double(ratio));
  n = sampled && segments <= simulation_max_points / 20 ? 20 * int(segments) : -1;
  if (n < 0 && sampled && segments < 0) n = 0;  // a reversed range: no point
}

bool cwl_profile_simulation() {
  const int npk = cw::npeakx;
  if (npk < 1 || cw::max_parameters < group_of_peak(npk) + 3) {
    realwin::message_box(" No peak to simulate !", "Profile simulation");
    return false;
  }
  int n = 0;
  determination_nombre_de_points(n);
  if (n < 0 || n > simulation_max_points) {
    // A width not above zero (or not a number) leaves no point count.
    realwin::message_box(" Check the U, V, W, Z parameters and the peak widths: the profile cannot be sampled !",
                         "Profile simulation");
    return false;
  }
  const float step = n > 1 ? (cw::afin - cw::ain) / float(n - 1) : 0.0f;
  std::vector<std::string> sum_lines;
  std::vector<std::vector<std::string>> peak_lines(npk > 1 ? std::size_t(npk) : 0);
  for (int i = 1; i <= n; ++i) {
    const float x = step * float(i - 1) + cw::ain;
    const float b = cw::backa_cwl(x);
    long double sum = 0;
    for (int k = 1; k <= npk; ++k) {
      const int p = group_of_peak(k);
      calcul_fwhm(x, p, cw::h);
      calcul_eta(x, p, cw::eta);
      float value = 0.0f;
      calcul_pv_function(x, p, cw::h, cw::eta, value);
      const float c = value * cw::vs.pv(p + 1);
      sum += c;
      if (npk != 1) peak_lines[std::size_t(k - 1)].push_back(ff::write("(2F15.5)", {x, b + c}));
    }
    sum_lines.push_back(ff::write("(2F15.5)", {x, float(b + sum)}));
  }
  auto write = [](const std::string& name, const std::vector<std::string>& lines) {
    if (crystlib::units::write_file_replacing(data_directory_file(name), lines) == 0) return true;
    realwin::message_box("Problem writing " + name, "Profile simulation", realwin::MB_ICONEXCLAMATION);
    return false;
  };
  bool ok = write("profile.som", sum_lines);
  for (int k = 1; k <= int(peak_lines.size()); ++k)
    ok = write("profile_" + std::to_string(k) + ".sim", peak_lines[std::size_t(k - 1)]) && ok;
  return ok;
}

}  // namespace tarquil::calc
