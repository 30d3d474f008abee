/*
 * Works out the instrument's contribution to peak widths and loads the parameters it needs from
 * resolution files. Interactively, control runs from the file dialog to the kind dialog and then
 * to the reader, which picks a line parser from IRESO and the data flags and can end by opening a
 * listing window. The parsers leave their numbers in shared program parameters, the fit models and
 * the header's variables, and the width routines later take them from there. Lecture_ok is the
 * common failure flag of both the readers and the root finder, so it must be tested right after
 * the call it concerns.
 */
#include "plotter/calc/tqr_irf.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace ff = crystlib::fortran_format;
using crystlib::trim;

namespace {

constexpr double kPi = 3.141592653589793;

// Halves the angle and converts it to radians, so the formulas below take 2theta directly: 90
// gives pi/4, whose tangent is 1.
double theta_of(float two_theta) { return 0.5 * two_theta * kPi * (1.0 / 180.0); }

void box(std::string_view text, std::string_view title = "Tarquil") { realwin::message_box(text, title); }

}  // namespace

// Fifth root of a homogeneous fifth-degree polynomial in both widths. With one width zero the
// result is the other; with hg = hl = 1 the sum is 11.671 and H about 1.635.
float tch_width(float hg, float hl) {
  const double g = hg, l = hl;
  const double s = g * g * g * g * g + 2.69269 * g * g * g * g * l + 2.42843 * g * g * g * l * l +
                   4.47163 * g * g * l * l * l + 0.07842 * g * l * l * l * l + l * l * l * l * l;
  return float(std::pow(float(s), 0.2f));
}

// The cubic is 0 at q = 0 and 1 at q = 1, so the function runs from eta to eta - 1 and has a root
// in [0, 1] whenever eta lies between 0 and 1.
float feta(float q) { return float(cw::eta - double(q) * (1.36603 - 0.47719 * q + 0.11116 * double(q) * q)); }

float fgau(float x) { return cw::h - tch_width(x, cw::hl); }

// Keeps b as the best estimate, a as the previous one and c as the point across the root from b.
// Each pass tries interpolation and falls back to halving the bracket when the interpolated step
// is not trusted.
float zbrent(const std::function<float(float)>& func, float x1, float x2, float tol) {
  float a = x1, b = x2;
  float fa = func(a), fb = func(b);
  // The comparisons are strict, so a root lying exactly on x1 or x2 counts as bracketed.
  if ((fa > 0.0f && fb > 0.0f) || (fa < 0.0f && fb < 0.0f)) {
    box(" Wrong values to apply T.C.H. formulae !!", "");
    tp::Lecture_ok = false;
  } else {
    // Set on each call, so a success overwrites an earlier failure; a caller solving two equations
    // in a row has to test the flag between them.
    tp::Lecture_ok = true;
  }
  // Starting with c on b gives fb and fc the same sign, which makes the first pass move c to a and
  // initialise the steps d and e.
  float c = b, fc = fb, d = 0.0f, e = 0.0f;
  for (int iter = 1; iter <= 100; ++iter) {
    // Once b has crossed to c's side of the root, the previous point a is the one across it;
    // taking it as c keeps the root between b and c.
    if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    // Swaps the ends when c has the smaller function value, so that b remains the best estimate
    // and is the one returned.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // The tolerance combines float rounding at b with half the requested accuracy: for b = 1 and
    // tol = 1e-6 it is 5.6e-7.
    const float tol1 = 6.0e-8f * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) < tol1 || std::fabs(fb) < 3.0e-8f) return b;
    // Interpolation is tried only if the step before last was not already tiny and the last move
    // reduced the function value.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float p, q;
      // With a and c coinciding there are only two distinct points, which allow a secant step;
      // with three, inverse quadratic interpolation is used.
      if (std::fabs(a - c) < 3.0e-8f) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        q = fa / fc;
        const float r = fb / fc;
        p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
        q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      // Moves the sign into q so that p can be made non-negative while the step p / q keeps its
      // value.
      if (p > 0.0f) q = -q;
      p = std::fabs(p);
      // Accepts the step only if it stays within about three quarters of the way from b to c and
      // is shorter than half the step before last; otherwise the bracket is halved.
      if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least tol1 towards c, since a smaller step would be lost in rounding and the
    // loop would stall.
    b = std::fabs(d) > tol1 ? b + d : b + std::copysign(tol1, xm);
    fb = func(b);
  }
  // Reached after 100 passes without convergence: the last estimate is returned and Lecture_ok
  // still reflects only the bracket test.
  return b;
}

// Takes its coefficients from the fit model cw::vs, not from my_U to my_Z as calcul_hg_hl does.
// The Z term is part of the squared width: with U = V = Z = 0 and W = 0.04 the result is 0.2 at
// each angle.
void caglioti_formula(float two_theta, float& fwhm) {
  const double th = theta_of(two_theta);
  const double t = std::tan(th);
  const float s = float(cw::vs.pv(4) * t * t + cw::vs.pv(5) * t + cw::vs.pv(6) + cw::vs.pv(7) / std::cos(th));
  if (s < 0.0f) {
    box("! Square of FWHM negative: check your U,V,W,Z parameters !");
    // A real width cannot be negative, so callers detect the failure with a test for fwhm < 0.
    fwhm = -0.1f;
    return;
  }
  fwhm = std::sqrt(s);
}

// In cases -2 and 1, hg carries the squared width until the common check after the switch takes
// its root. On failure hg is -0.1 and hl may not have been assigned, so hg must be tested before
// hl is used.
void calcul_hg_hl(float two_theta, float& hg, float& hl) {
  const double th = theta_of(two_theta);
  const double t = std::tan(th);
  const double U = tp::my_U, V = tp::my_V, W = tp::my_W, X = tp::my_X, Y = tp::my_Y, Z = tp::my_Z;
  switch (tp::IRESO) {
    case -2:
      hg = float(U * t * t + V * t + W + Z / std::cos(th));
      hl = 0.0f;
      break;
    case -1: {
      const float h2 = float(U * t * t + V * t + W);
      if (h2 < 0.0f) {
        box("! Square of H negative: check your U,V,W parameters !");
        hg = -0.1f;
        return;
      }
      const float H = std::sqrt(h2);
      // The mixing of this instrument at this angle, X + Y 2theta + Z 2theta^2.
      const double eta_inst = X + Y * two_theta + Z * double(two_theta) * two_theta;
      // First solves for q = HL/H from the mixing, then for HG. With a mixing of 0.5 and H = 0.2,
      // q is about 0.422, hl about 0.084 and hg about 0.151. A mixing of 1.2 gives 1.2 and 0.2 at
      // the two ends, which bracket no root, and is refused.
      cw::ratio = zbrent(
          [eta_inst](float q) { return float(eta_inst - double(q) * (1.36603 - 0.47719 * q + 0.11116 * double(q) * q)); },
          0.0f, 1.0f, 1.0e-6f);
      if (!tp::Lecture_ok) {
        box("! Problem to solve the TCH equations !");
        hg = -0.1f;
        return;
      }
      hl = cw::ratio * H;
      const float hl_inst = hl;
      // As hl does not exceed H, the function is non-negative at 0 and not positive at H, up to
      // rounding, so these ends bracket the root.
      hg = zbrent([H, hl_inst](float x) { return H - tch_width(x, hl_inst); }, 0.0f, H, 1.0e-6f);
      if (!tp::Lecture_ok) {
        box("! Problem to solve the TCH equations !");
        hg = -0.1f;
      }
      // Leaves before the common tail because hg is already a width here; a second square root
      // would corrupt it.
      return;
    }
    case 1:
      hg = float(U * t * t + V * t + W);
      // Unlike hg above, this expression gives a width directly, so no root is taken of it.
      hl = float(X * t + Y / std::cos(th) + Z);
      break;
    default:
      box("! Gaussian and Lorentzian widths are computed for IRESO = -2, -1 and 1 only !");
      hg = -0.1f;
      return;
  }
  if (hg < 0.0f) {
    box("! Square of HG negative: check U,V,W parameters !");
    hg = -0.1f;
  } else {
    hg = std::sqrt(hg);
  }
}

void calcul_beta(float beta_g, float beta_l, float& beta) {
  // Without a Gaussian part the Voigt function is the Lorentzian (k would be
  // infinite, or 0/0 when both breadths are 0, and the breadth NaN).
  if (beta_g <= 1.0e-8f) {
    beta = beta_l;
    return;
  }
  const double sqrt_pi = std::sqrt(kPi);
  // k is the ratio of the two breadths scaled by sqrt(pi). With beta_l = 0 it is 0, the
  // denominator is 1 and beta equals beta_g; with both breadths 1, k is 0.564 and beta about 1.73.
  const float k = float(beta_l / (sqrt_pi * beta_g));
  const double den = 0.5 * std::sqrt(kPi * double(k) * k + 4.0) - 0.5f * sqrt_pi * k - 0.234f * k * std::exp(-2.176f * k);
  beta = float(beta_g / den);
}

// ---- Resolution files ----

void select_ireso_value() {
  using namespace realwin;
  static const char* const labels[7] = {"IRESO = -1",           "IRESO =  1", "IRESO =  2", "IRESO =  3",
                                        "IRESO =  4",           "IRESO =  5 (TOF data)",
                                        "IRESO =  8 (idem IRESO=4 with S_"};
  // Runs parallel to labels: the button at position b selects values[b - 1], so both arrays must
  // be changed together.
  static const int values[7] = {-1, 1, 2, 3, 4, 5, 8};
  std::vector<dialog_item> items;
  // Position of the button, not the IRESO value: 6 is IRESO = 5 for TOF data and 5 is IRESO = 4.
  const int preset = tp::data_tof ? 6 : 5;
  for (int b = 1; b <= 7; ++b) {
    set_dialog_item(items, b, DLG_RADIO, crystlib::cut(labels[b - 1], 32), {}, b == preset ? 1 : 0, 10,
                    8 + 12 * (b - 1), 150, 10);
  }
  set_dialog_item(items, 8, DLG_OK, "OK", {}, 0, 20, 96, 50, 14);
  set_dialog_item(items, 9, DLG_CANCEL, "Cancel", {}, 0, 100, 96, 50, 14);
  for (int b = 0; b < 7; ++b) items[std::size_t(b)].group = 1;
  const int code = dialog_box(items, "Select IRESO value:", tp::main_window);
  // Cleared before the code is tested, so cancelling leaves IRESO at 0 as well as click_on_ok,
  // whatever kind was set before.
  tp::click_on_ok = 0;
  tp::IRESO = 0;
  if (code != IDOK) return;
  for (int b = 1; b <= 7; ++b)
    if (items[std::size_t(b - 1)].state != 0) tp::IRESO = values[b - 1];
  // Both flags follow from the chosen kind, so exactly one of them is true when read_irf_file
  // picks its parser.
  tp::data_tof = tp::IRESO == 5;
  tp::data_2theta = tp::IRESO != 5;
  tp::click_on_ok = 1;
}

void select_irf_file() {
  tp::click_on_ok = 0;
  std::string name = tp::scroll_name.irf;
  if (!realwin::get_open_file_name(name, "Select an IRF file:", "", {{"IRF files", "*.IRF"}})) return;
  // Stored before the kind is asked: cancelling the second dialog keeps the new name but reads
  // nothing.
  tp::scroll_name.irf = name;
  select_ireso_value();
  if (tp::click_on_ok != 0) read_irf_file("yes");
}

namespace {

// One to three numbers of a WAVE line: the wavelengths and their ratio.
void read_wave(std::string_view text) {
  // Cleared first, so the line is refused unless the column count that follows reports success.
  tp::Lecture_ok = false;
  int count = 0;
  tarquil::macros::nombre_de_colonnes(text, count);
  if (count < 1 || count > 3 || !tp::Lecture_ok) {
    if (count > 3) tp::Lecture_ok = false;
    return;
  }
  std::istringstream s{std::string(text)};
  float v[3] = {0, 0, 0};
  for (int i = 0; i < count; ++i)
    if (!(s >> v[i])) {
      tp::Lecture_ok = false;
      return;
    }
  tp::alpha1 = v[0];
  if (count == 1) {
    tp::alpha2 = tp::alpha1;
    tp::ratio_I = 1.0f;
  } else if (count == 2) {
    tp::alpha2 = v[1];
    if (std::fabs(tp::alpha2 - tp::alpha1) < tp::eps) {
      tp::alpha2 = tp::alpha1;
      tp::ratio_I = 1.0f;
    } else {
      // Two distinct wavelengths without a ratio get 0.5, so "1.5406 1.5444" is taken as a 2:1
      // doublet; two values closer than eps count as a single wavelength with ratio 1.
      tp::ratio_I = 0.5f;
    }
  } else {
    tp::alpha2 = v[1];
    tp::ratio_I = v[2];
  }
  // Raised only once the whole line has been accepted; a refused line changes neither the
  // wavelengths nor this flag.
  WAVE_logical = true;
}

// Kept between reads: a show argument other than "yes" or "no" leaves the previous choice in
// force.
bool listing_on = false;

// The text of a line from 1-based column col, empty when the line is shorter.
std::string from_column(const std::string& line, std::size_t col) {
  return line.size() >= col ? line.substr(col - 1) : std::string();
}

// n reals read in free format from text; false when they are not all there.
bool reals(const std::string& text, int n, float* out) {
  // Stops at the first missing number and may have filled part of out by then, so out is only
  // meaningful after true.
  std::istringstream s(text);
  for (int i = 0; i < n; ++i)
    if (!(s >> out[i])) return false;
  return true;
}

bool starts(const std::string& line, std::string_view key) { return line.rfind(key, 0) == 0; }

// The reading of one branch: false after a reported read problem.
bool read_cw_keywords(int unit, const std::string& name) {
  // Accepts keyword lines in whatever order until the first line that is none of them. That line
  // must start with the six numbers U to Z and ends the reading; an empty line also lands there
  // and is reported as a problem.
  std::string line;
  while (crystlib::units::read_record(unit, line) == 0) {
    line = trim(line);
    const std::string key4 = line.substr(0, 4);
    if (key4 == "JOBT" || key4 == "THRG" || key4 == "CTHM" || key4 == "GEOM" || key4 == "PROF" ||
        line.substr(0, 3) == "RKK") {
      const std::string rest = from_column(line, 5);
      if (key4 == "JOBT") JOBT_string = rest, JOBT_logical = true;
      else if (key4 == "THRG") THRG_string = rest, THRG_logical = true;
      else if (key4 == "CTHM") CTHM_string = rest, CTHM_logical = true;
      else if (key4 == "GEOM") GEOM_string = rest, GEOM_logical = true;
      else if (key4 == "PROF") PROF_string = rest, PROF_logical = true;
      else RKK_string = rest, RKK_logical = true;
    } else if (key4 == "ASYM") {
      float v[2];
      if (reals(from_column(line, 6), 2, v)) asym_param[0] = v[0], asym_param[1] = v[1];
      ASYM_logical = true;
      cw::vs.pv(2) = asym_param[0];
      cw::vs.pv(3) = asym_param[1];
    } else if (starts(line, "!") || starts(line, "#")) {
      continue;
    } else if (key4 == "WAVE") {
      read_wave(from_column(line, 5));
    } else {
      float v[6];
      if (!reals(line, 6, v)) {
        box("Problem reading " + trim(name) + " file ");
        tp::Lecture_ok = false;
        return false;
      }
      tp::my_U = v[0], tp::my_V = v[1], tp::my_W = v[2], tp::my_X = v[3], tp::my_Y = v[4], tp::my_Z = v[5];
      // The fit model holds its own copies of the parameters, and caglioti_formula reads those, so
      // they are updated along with the my_ values.
      cw::vs.pv(4) = tp::my_U;
      cw::vs.pv(5) = tp::my_V;
      cw::vs.pv(6) = tp::my_W;
      // Only for this kind are X and Y the constant and linear terms of the mixing; for IRESO = 1
      // they are terms of the Lorentzian width.
      if (tp::IRESO == -1) {
        cw::vs.pv(8) = tp::my_X;
        cw::vs.pv(9) = tp::my_Y;
      }
      // Clears one parameter per peak, four apart: n_ba + 12 for the first, n_ba + 16 for the
      // second. The range test keeps a large peak count from writing outside the parameter array.
      for (int k = 1; k <= tp::npeak; ++k) {
        const int slot = cw::n_ba + 12 + 4 * (k - 1);
        if (slot >= 1 && slot <= cw::max_parameters) cw::vs.pv(slot) = 0.0f;
      }
      tp::IRF_known = true;
      break;
    }
  }
  for (int k = 1; k <= 9; ++k) cw::vs.code(k) = 0;
  return true;
}

bool read_tof_keywords(int unit, const std::string& name) {
  namespace tof = tarquil::tof_diffraction;
  // Counts SIGMA lines, which stand for the bank number. With bank 2 selected, the first END is
  // passed over at count 1, the second bank's values replace the first's, and the next END stops
  // the loop.
  int sigma_count = 0;
  std::string line;
  bool ended = false;
  while (crystlib::units::read_record(unit, line) == 0) {
    line = trim(line);
    if (starts(line, "END")) {
      if (!tp::multi_bank_file || sigma_count == tp::selected_BANK) {
        ended = true;
        break;
      }
      continue;
    }
    if (line.empty() || starts(line, "!") || starts(line, "#")) continue;
    float v[4];
    if (starts(line, "JOBT")) {
      JOBT_string = from_column(line, 5), JOBT_logical = true;
    } else if (starts(line, "TOFRG")) {
      TOFRG_string = from_column(line, 6), TOFRG_logical = true;
    } else if (starts(line, "TWOTH")) {
      TWOTH_string = from_column(line, 6), TWOTH_logical = true;
    } else if (starts(line, "D2TOF")) {
      if (reals(from_column(line, 6), 1, v)) {
        tof::d_to_tof = v[0];
        D2TOT_string = from_column(line, 6);
        D2TOT_logical = true;
      }
    } else if (starts(line, "SIGMA")) {
      if (reals(from_column(line, 6), 3, v)) sig2 = v[0], sig1 = v[1], sig0 = v[2];
      tof::vs.pv(3) = sig2;
      tof::vs.pv(4) = sig1;
      tof::vs.pv(5) = sig0;
      ++sigma_count;
    } else if (starts(line, "GAMMA")) {
      if (reals(from_column(line, 6), 3, v)) gamma2 = v[0], gamma1 = v[1], gamma0 = v[2];
    } else if (starts(line, "ALFBE")) {
      if (reals(from_column(line, 6), 4, v)) alfa0 = v[0], beta0 = v[1], alfa1 = v[2], beta1 = v[3];
    } else if (starts(line, "ALFBT")) {
      if (reals(from_column(line, 6), 4, v)) alfa0t = v[0], beta0t = v[1], alfa1t = v[2], beta1t = v[3];
    }
  }
  // A file that stops without END is still accepted if enough SIGMA lines were seen; bank 3 in a
  // file with two of them is refused.
  if (!ended && tp::multi_bank_file && sigma_count < tp::selected_BANK) {
    box("! NO IRF defined for the BANK #" + ff::write("(I1)", {tp::selected_BANK}) + " in the " + trim(name) +
            " IRF file !",
        "Tarquil:");
    tp::Lecture_ok = false;
    return false;
  }
  for (int k = 1; k <= 9; ++k) cw::vs.code(k) = 0;
  return true;
}

bool read_table(int unit, const std::string& name) {
  std::string line;
  for (;;) {
    if (crystlib::units::read_record(unit, line) != 0) {
      box("Problem reading " + trim(name) + " file ");
      tp::Lecture_ok = false;
      return false;
    }
    line = trim(line);
    if (!starts(line, "!") && !starts(line, "#")) break;
  }
  if (starts(line, "WAVE")) {
    read_wave(from_column(line, 5));
    // At the end of the file the line is emptied, so the count below fails to parse and the
    // problem is reported there.
    if (crystlib::units::read_record(unit, line) != 0) line.clear();
  }
  int n = 0;
  {
    std::istringstream s(line);
    if (!(s >> n) || n < 0) {
      box("Problem reading number of points in " + trim(name) + " file ");
      tp::Lecture_ok = false;
      return false;
    }
  }
  // The rows are read before the table is touched: the room grows with the
  // rows the file really gives (a count far beyond them asks for no memory),
  // and a file that runs short leaves the table it had, whole.
  std::vector<float> x, hg, hl;
  for (int i = 1; i <= n; ++i) {
    float v[3];
    if (crystlib::units::read_record(unit, line) != 0 || !reals(line, 3, v)) {
      box("Problem reading values of HG,HL in " + trim(name) + " file ");
      tp::Lecture_ok = false;
      return false;
    }
    x.push_back(v[0]);
    hg.push_back(v[1]);
    hl.push_back(v[2]);
  }
  // The table holds every row the file gives.
  const int room = std::max(100, n);
  if (tp::X_IRESO_4.size() < room) {
    tp::X_IRESO_4 = crystlib::farray<float, 1>(room);
    tp::HG_IRESO_4 = crystlib::farray<float, 1>(room);
    tp::HL_IRESO_4 = crystlib::farray<float, 1>(room);
  }
  // Marks how many entries are valid; the arrays are never shrunk, so those beyond it may belong
  // to an earlier table.
  tp::npts_IRF = n;
  for (int i = 1; i <= n; ++i) {
    tp::X_IRESO_4(i) = x[std::size_t(i - 1)];
    tp::HG_IRESO_4(i) = hg[std::size_t(i - 1)];
    tp::HL_IRESO_4(i) = hl[std::size_t(i - 1)];
  }
  return true;
}

}  // namespace

namespace {

// Declared ahead because read_irf_file calls it before its definition further down.
void write_irf_info();

}  // namespace

void read_irf_file(std::string_view show) {
  if (show == "yes") listing_on = true;
  if (show == "no") listing_on = false;
  // Without this reset the listing would show keywords left over from the file read before.
  JOBT_logical = THRG_logical = CTHM_logical = RKK_logical = GEOM_logical = PROF_logical = ASYM_logical = false;
  TOFRG_logical = D2TOT_logical = TWOTH_logical = WAVE_logical = false;

  const std::string name = trim(tp::scroll_name.irf);
  int unit = 0;
  crystlib::string_utilities::get_logunit(unit);
  if (crystlib::units::open_unit(unit, name, "old", "asis", "read") != 0) {
    box("Problem reading " + name + " file ");
    tp::Lecture_ok = false;
    return;
  }
  std::string title;
  // The first record is taken as a title and dropped, so a keyword or number on it has no effect.
  crystlib::units::read_record(unit, title);

  bool ok = true;
  if (tp::IRESO == 4 || tp::IRESO == 8) {
    ok = read_table(unit, name);
  } else if (tp::IRESO != 0) {
    if (tp::data_tof) ok = read_tof_keywords(unit, name);
    else if (tp::data_2theta) ok = read_cw_keywords(unit, name);
  }
  // Closed before the result is tested, so a failed read releases the unit too.
  crystlib::units::close_unit(unit);
  if (!ok) return;
  if (tp::IRESO != 0) {
    tp::IRF_known = true;
    if (listing_on) write_irf_info();
  }
}

namespace {

// The listing window of the resolution read last.
void write_irf_info() {
  // Removes the previous listing first, so repeated reads do not pile up windows; the existence
  // test covers one the user has already closed.
  if (tp::IRF_IRESO_window != 0 && realwin::window_exists(tp::IRF_IRESO_window))
    realwin::destroy_window(tp::IRF_IRESO_window);
  tp::IRF_IRESO_window = result_window(" Instrumental Resolution Function:  ", 0.2, 0.05, 0.6, 0.35, true);
  const int w = tp::IRF_IRESO_window;
  auto put = [w](const std::string& text) { realwin::write_scroll_line(w, text.empty() ? " " : text); };
  auto fmt = [](std::string_view f, ff::out_list items) { return crystlib::rtrim(ff::write(f, items)); };
  put(" => Instrumental Resolution read from file: " + trim(tp::scroll_name.irf));
  put(" ");
  if (WAVE_logical) put(fmt("(A,3F10.5)", {" WAVE ", tp::alpha1, tp::alpha2, tp::ratio_I}));
  if (JOBT_logical) put(" JOBT " + trim(JOBT_string));
  if (THRG_logical) put(" THRG " + trim(THRG_string));
  if (CTHM_logical) put(" CTHM " + trim(CTHM_string));
  if (RKK_logical) put(" RKK  " + trim(RKK_string));
  if (GEOM_logical) put(" GEOM " + trim(GEOM_string));
  if (PROF_logical) put(" PROF " + trim(PROF_string));
  if (ASYM_logical) put(fmt("(A,2(2X,F8.4))", {" ASYM ", asym_param[0], asym_param[1]}));
  if (TOFRG_logical) put(" TOFRG " + trim(TOFRG_string));
  if (D2TOT_logical) put(" D2TOT " + trim(D2TOT_string));
  if (TWOTH_logical) put(" TWOTH " + trim(TWOTH_string));
  put(" ");
  put(fmt("(A,I4)", {" => The resolution function is IRESOL:", tp::IRESO}));
  put("    Input resolution parameters:");
  if (tp::IRESO == 4) {
    put(" ");
    put("    2-Theta    Gaussian-HW   Lorentzian-HW");
    put(" ");
    for (int i = 1; i <= tp::npts_IRF; ++i)
      put(fmt("(F12.4,2X,F12.6,3X,F12.6)", {tp::X_IRESO_4(i), tp::HG_IRESO_4(i), tp::HL_IRESO_4(i)}));
    put(" ");
  } else if (!tp::data_tof && tp::data_2theta) {
    switch (tp::IRESO) {
      case -1:
        put("   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ");
        put("   ETA  = XINS +YINS *q +ZINS *q*q");
        put("   (HG and HL are calculated for each reflection)");
        break;
      case 1:
        put("   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS   ");
        put("   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS");
        break;
      case 2:
        put("   HG**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ");
        put("   HL    = (XINS*2q+YINS)*2q+ZINS");
        break;
      case 3:
        put("   HG**2 = (UINS*2q+VINS)*2q+WINS   ");
        put("   HL    = (XINS*2q+YINS)*2q+ZINS");
        break;
      default:
        break;
    }
    put(" ");
    put("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
    put(" ");
    put(fmt("(6F11.5)", {tp::my_U, tp::my_V, tp::my_W, tp::my_X, tp::my_Y, tp::my_Z}));
  } else if (tp::data_tof && tp::IRESO == 5) {
    put(" ");
    put("        Dtt1_i");
    put(fmt("(F14.5)", {tarquil::tof_diffraction::d_to_tof}));
    put(" ");
    put("        Sig2          Sig1          Sig0");
    put(fmt("(3F14.5)", {sig2, sig1, sig0}));
    put(" ");
    put("      Gamma2        Gamma1        Gamma0");
    put(fmt("(3F14.5)", {gamma2, gamma1, gamma0}));
    put(" ");
    put("      Alpha0         Beta0         Alpha1        Beta1");
    put(fmt("(4F14.5)", {alfa0, beta0, alfa1, beta1}));
    put(" ");
  }
}

}  // namespace

}  // namespace tarquil::calc
