// The result windows of the single-peak fits (the refined peaks, their
// widths split into Gaussian and Lorentzian parts, integral breadths, peak
// heights, agreement factors and, with a known resolution, the sample's
// profile components), the per-peak lines of the result files, and the
// final plots that replace the display with the fit's curves.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_detail.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_math.h"

namespace tarquil::fit {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace ff = crystlib::fortran_format;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fills the four columns of HG, HL and their breadths for a peak whose width or mixing cannot be
// split.
const std::string stars = "    ******";

void fit_log_impl(std::string_view text) {
  if (tp::log_file) main_window::write_log_file(text);
}

// The result window, created on first use.
int result_window(const char* title) {
  // The stored handle is tested because the window may have been closed since the last fit. While
  // it exists, further fits append to it and the title argument is not used.
  if (!realwin::window_exists(tp::zelfit_text_window)) {
    tp::zelfit_text_window = calc::result_window(title, 0.5, 0.05, 0.45, 0.35, true);
  }
  return tp::zelfit_text_window;
}

void show(int win, const std::string& line) { realwin::write_scroll_line(win, trimmed(line)); }

// A value of a result row in an F (or E) field of this width and decimals,
// or asterisks for a value that is no finite number (the fitted model's
// height at the peak's position overflowing, and the breadth formed from it;
// the variance of a time-of-flight peak that ran off beyond the largest d; a
// chi-square beyond the largest float).
std::string row_field(float v, int decimals, int width = 12, char edit = 'F') {
  // As many asterisks as the field is wide keep the columns that follow in line.
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(width), '*');
  // Builds a one-value format, for instance "(F12.6)" for 6 decimals at the default width or
  // "(E14.6)" for the chi-square.
  return ff::write("(" + std::string(1, edit) + std::to_string(width) + "." + std::to_string(decimals) + ")", {v});
}

// A repeated fit starts its block with a line of dashes.
void repeated_fit_rule(int win) {
  if (!tp::zelfit_again) return;
  show(win, "");
  show(win, std::string(120, '-'));
  show(win, "");
}

// The Gaussian and Lorentzian parts of a total width and mixing; false when
// the root finder found no bracket (it has shown its message).
bool split_width(float fwhm, float eta, float& hg, float& hl) {
  // Lecture_ok doubles as the root finder's failure flag, so it is raised before the search and
  // read after each root. The finder hands its function only the trial value; the width and mixing
  // therefore travel through the shared cw:: fields, for time-of-flight peaks as well.
  tp::Lecture_ok = true;
  cw::h = fwhm;
  cw::eta = eta;
  // The root is the Lorentzian share of the total width, between 0 and 1: a ratio of 0.4 with a
  // FWHM of 0.2 gives hl = 0.08.
  const float ratio = calc::zbrent(calc::feta, 0.0f, 1.0f, 1.0e-6f);
  if (!tp::Lecture_ok) return false;
  hl = ratio * fwhm;
  // Stored before the second search, which looks for the Gaussian width that goes with this
  // Lorentzian one.
  cw::hl = hl;
  hg = calc::zbrent(calc::fgau, 0.0f, fwhm, 1.0e-6f);
  if (!tp::Lecture_ok) return false;
  cw::hg = hg;
  return true;
}

// Integral breadths, that is area over height: Gaussian part, Lorentzian part and the whole peak,
// in the unit of the widths passed in.
struct breadths {
  float bg = 0, bl = 0, b = 0;
};
// A Lorentzian's breadth is pi/2 times its FWHM and a Gaussian's about 1.0645 times. The total
// formula meets both limits: eta = 1 gives pi/2 * fwhm, and eta = 0 gives 1.0645 * fwhm.
breadths breadths_of(float fwhm, float eta, float hg, float hl) {
  breadths r;
  r.bl = float(hl * kPi / 2.0);
  r.bg = float(0.5 * hg * std::sqrt(kPi / std::log(2.0)));
  r.b = float((0.5 * kPi * fwhm) / (eta + std::sqrt(kPi * std::log(2.0)) * (1.0 - eta)));
  return r;
}

// The agreement lines of both kinds.
void agreement(int win, float chi2, int n, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
               const farray<float, 1>& w, int npvar) {
  // Sums run in double because many float terms of different size would lose digits.
  double sy = 0, sa = 0, sw = 0;
  for (int i = 1; i <= n; ++i) {
    sy += yobs(i);
    sa += std::fabs(double(yobs(i)) - ycalc(i));
    sw += double(w(i)) * (double(yobs(i)) - ycalc(i)) * (double(yobs(i)) - ycalc(i));
  }
  // Rp is the summed absolute difference over the summed observations. The guards print 0 where
  // the sum of observations would give a division by zero or a negative root.
  const float rp = sy != 0 ? float(100.0 * sa / sy) : 0.0f;
  // The plain sum of observations serves as denominator; it equals the sum of w * y * y when the
  // weights are 1/y.
  const float rwp = sy > 0 ? float(100.0 * std::sqrt(sw / sy)) : 0.0f;
  // With 100 points, 20 free parameters and observations summing to 80000 this is 100 * sqrt(80 /
  // 80000) = 3.16. Without more points than parameters it stays 0, as the root would have no
  // positive argument.
  const float rexp = sy > 0 && n > npvar ? float(100.0 * std::sqrt(double(n - npvar) / sy)) : 0.0f;
  std::string a = "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ";
  // (A factor or chi-square beyond the largest float is asterisks.)
  std::string b = row_field(rp, 1, 10) + row_field(rwp, 1, 10) + "  " + row_field(rexp, 4, 10) + "  " +
                  row_field(chi2, 6, 14, 'E');
  // Both lines are padded to the 256 characters announced to write_scroll_line.
  a.resize(256, ' ');
  b.resize(256, ' ');
  realwin::write_scroll_line(win, a, 256);
  realwin::write_scroll_line(win, b, 256);
}

// The packed free values of the constant-wavelength vector.
farray<float, 1> packed_cw() {
  // Keeps the free values in slot order without gaps: flags 1, 0, 1 put the first value in a(1)
  // and the third in a(2). sum_pv_peaks is handed this packed form, so the order must not change.
  farray<float, 1> a(cw::max_parameters);
  int j = 0;
  for (int k = 1; k <= cw::vs.np; ++k)
    if (cw::vs.code(k) != 0) a(++j) = cw::vs.pv(k);
  return a;
}

// The instrumental Gaussian and Lorentzian widths at a position; false for
// a resolution kind that gives none.
bool instrumental_widths(float pos, float& hgi, float& hli) {
  // These kinds compute the widths from the position. When no branch applies, hgi and hli keep
  // what the caller put in them, which is 0 in component_block.
  if (tp::IRESO == -2 || tp::IRESO == -1 || tp::IRESO == 1) {
    calc::calcul_hg_hl(pos, hgi, hli);
    return true;
  }
  // This kind interpolates a table of widths against position, and needs at least two points for
  // it.
  if (tp::IRESO == 4 && tp::npts_IRF >= 2) {
    math::interpolation_cubic_spline(tp::X_IRESO_4, tp::HG_IRESO_4, tp::npts_IRF, pos, hgi);
    math::interpolation_cubic_spline(tp::X_IRESO_4, tp::HL_IRESO_4, tp::npts_IRF, pos, hli);
    return true;
  }
  return false;
}

// The block of the sample's profile components; its lines go to the window
// and, when wanted, to "_PF.IPC". False when the root finder failed.
bool component_block(int win, bool to_file) {
  // Lines are collected first and sent out at the end, so the window and the file receive the same
  // text.
  std::vector<std::string> lines;
  auto add = [&](const std::string& l) { lines.push_back(l); };
  const float lambda = job_lambda1();
  // The explanatory head is left out when the lines go to a "_PF.IPC" file that already exists, so
  // a file that grows has it once.
  if (!to_file || !tp::IPC_file_exist) {
    add("! ");
    add("! => Data file name: " + trimmed(tp::fit_file_name));
    add("! ");
    add("!" + std::string(94, '-'));
    add("!  Instrumental resolution function is defined : ");
    add("!  intrinsic profile components can be determined.      ");
    if (!trimmed(tp::scroll_name.irf).empty()) {
      add("!  IRF file: " + trimmed(tp::scroll_name.irf));
      add(ff::write("(A,I1)", {"!  IRESO = ", tp::IRESO}));
    }
    add("!  ");
    if (tp::IRESO == 1) {
      add("!  IRF: HGi**2 = U.tan**2(theta) + V.tan(theta) + W     ");
      add("!       HLi    = X.tan(theta) + Y/cos(theta) + Z        ");
      add(ff::write("(3(A,F7.4))", {"!  with: U = ", tp::my_U, ";  V = ", tp::my_V, ";  W = ", tp::my_W}));
      add(ff::write("(3(A,F7.4))", {"!        X = ", tp::my_X, ";  Y = ", tp::my_Y, ";  Z = ", tp::my_Z}));
    }
    add("! ");
    add("! The following items are output:");
    add("!  d* : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM");
    add("!                              HLo, HLi: observed and instrumental Lorentzian FWHM");
    add("!                    betaG*, betaL*, beta*: Gaussian, Lorentzian and total Sample Integral Breadth");
    add("!  \"beta*\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)");
    add("!  Integral breadths (Beta*) are given in reciprocal lattice units (1/angstroms) x 1000");
    add("!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)");
    add("!  Apparent size     = 1/beta* ");
    add("!  Max_strain (%%)   = 1/2 beta*_strain * d(hkl)");
    add("! ");
    add("! Position    d*       HGo     HGi     HG      HLo     HLi     HL     BetaGo*  BetaGi* BetaG*  BetaLo* "
        "BetaLi* BetaL*    Beta*  beta*/(d*)**2  (beta*/d*)**2     app_size   max_strain");
    add("! ");
  }
  double s_size = 0, s_size2 = 0, s_strain = 0, s_strain2 = 0;
  int n_sized = 0;  // the peaks whose size and strain enter the averages
  bool ok = true;
  for (int k = 1; k <= cw::npeakx && k <= cw::max_peaks; ++k) {
    const int p = cwl_peak(k);
    const float pos = cw::vs.pv(p);
    // The position is 2theta in degrees, and theta in radians is needed for d* and for the cosine
    // below.
    const double th = 0.5 * double(pos) * kPi / 180.0;
    const float fw = cw::fwhm1(k), et = cw::eta1(k);
    // Outside these bounds the peak is no mixture of a Gaussian and a Lorentzian and has no roots
    // to look for. It gets a remark and the loop goes on, whereas a failed search below stops the
    // loop.
    if (fw < 1.0e-6f || et > 1.0f || et < 0.0f) {
      if (lambda > tp::eps)
        add(ff::write("(2(1X,F9.4),A)", {pos, float(2.0 * std::sin(th) / lambda), "   <<< problem: non Voigtian profile !"}));
      else
        add(ff::write("(1X,F9.4,A)", {pos, "   <<< problem: non Voigtian profile !"}));
      continue;
    }
    float hgo = 0, hlo = 0;
    if (!split_width(fw, et, hgo, hlo)) {
      // The rows gathered so far are still shown and filed, but the averages are dropped and the
      // caller is told.
      ok = false;
      break;
    }
    const float bgo = float(0.5 * hgo * std::sqrt(kPi / std::log(2.0))), blo = float(hlo * kPi / 2.0);
    float hgi = 0, hli = 0;
    instrumental_widths(pos, hgi, hli);
    const float bgi = float(0.5 * hgi * std::sqrt(kPi / std::log(2.0))), bli = float(hli * kPi / 2.0);
    // Tested before the square roots below, which would give NaN for a peak whose Gaussian part is
    // narrower than the instrument's.
    if (hgi * hgi > hgo * hgo || bgo * bgo - bgi * bgi < 0.0f) {
      add(ff::write("(1X,F9.4,A)", {pos, "   <<< problem: HG_sample negative !!"}));
      continue;
    }
    // A peak narrower than the instrument in its Lorentzian part has no size
    // either: its negative sample Lorentzian width would make the Voigt
    // breadth smaller than the Gaussian breadth alone, the size too large.
    if (hli > hlo || blo - bli < 0.0f) {
      add(ff::write("(1X,F9.4,A)", {pos, "   <<< problem: HL_sample negative !!"}));
      continue;
    }
    // Gaussian widths subtract in squares and Lorentzian ones directly: 0.10 observed and 0.06
    // instrumental leave 0.08, while Lorentzian widths of 0.05 and 0.02 leave 0.03.
    const float hg = std::sqrt(hgo * hgo - hgi * hgi), hl = hlo - hli;
    const float bg = std::sqrt(bgo * bgo - bgi * bgi), bl = blo - bli;
    float b = 0;
    // Joins the two sample parts into the total breadth b, from which size and strain follow.
    calc::calcul_beta(bg, bl, b);
    float dstar = 0, r1 = 0, r2 = 0, size = 0, strain = 0;
    // Observed, instrumental and sample pairs, then the total. The row below picks 0, 2, 4 and
    // then 1, 3, 5 to group the Gaussian and the Lorentzian columns as in the heading.
    float star[7] = {bgo, blo, bgi, bli, bg, bl, b};
    if (lambda > tp::eps) {
      dstar = float(2.0 * std::sin(th) / lambda);
      // Degrees of 2theta become reciprocal length times 1000: a breadth of 0.1 at theta = 30 and
      // lambda = 1.54 gives 0.1 * 0.866 * 17.453 / 1.54 = 0.98.
      for (float& v : star) v = float(v * std::cos(th) * 1000.0 * (kPi / 180.0) / lambda);
      r1 = dstar != 0 ? star[6] / (dstar * dstar) : 0.0f;
      r2 = dstar != 0 ? (star[6] / dstar) * (star[6] / dstar) : 0.0f;
      strain = dstar != 0 ? 0.5f * star[6] / dstar : 0.0f;
      // A peak exactly as broad as the instrument has no sample breadth and
      // no finite size: 99999 stands for it, and it stays out of the averages.
      if (star[6] > 0.0f) {
        // The factor 1000 undoes the scale of the breadths: 0.98 gives a size of about 1020, in
        // the unit of lambda.
        size = 1000.0f / star[6];
        s_size += size;
        s_size2 += double(size) * size;
        s_strain += strain;
        s_strain2 += double(strain) * strain;
        ++n_sized;
      } else {
        size = 99999.0f;
      }
    } else {
      // Without a wavelength there are no reciprocal quantities. The row keeps its measured widths
      // with zeros for the rest, and n_sized does not rise.
      for (float& v : star) v = 0.0f;
    }
    add(ff::write("(2(1X,F9.4),1X,6(1X,F7.4),6(1X,F7.4),2(2X,F7.4),5X,F7.2,13X,F9.2,4X,F9.4)",
                  {pos, dstar, hgo, hgi, hg, hlo, hli, hl, star[0], star[2], star[4], star[1], star[3], star[5],
                   star[6], r1, r2, size, strain}));
  }
  // Averages over the peaks that gave a size: a peak without a Voigt profile
  // or narrower than the instrument has none and does not count.
  const bool averages = ok && cw::npeakx > 1 && n_sized > 0;
  if (averages) {
    const double m = double(n_sized);
    const double ms = s_size / m, mt = s_strain / m;
    add(" ");
    // The squared mean never exceeds the mean square except by rounding, so fabs turns the
    // difference into the variance. Sizes 900 and 1100 give a mean of 1000 and sqrt(1010000 -
    // 1000000) = 100.
    add(ff::write("(2(A,F9.2),A)", {"   >> Average apparent size and standard deviation (anisotropy): ", float(ms),
                                     " (", float(std::sqrt(std::fabs(ms * ms - s_size2 / m))), ")"}));
    add(ff::write("(2(A,F9.4),A)", {"   >> Average max strain and standard deviation (anisotropy)   : ", float(mt),
                                     " (", float(std::sqrt(std::fabs(mt * mt - s_strain2 / m))), ")"}));
  }
  for (const std::string& l : lines) show(win, l);
  if (to_file) {
    for (const std::string& l : lines) ipc_file.lines.push_back(trimmed(l));
    // A blank line closes the block in the file when averages were written.
    if (averages) ipc_file.lines.push_back("");
  }
  return ok;
}

}  // namespace

void fit_log(std::string_view text) { fit_log_impl(text); }

// Reports the finished fit in the window and adds its peak rows to the result files that are open.
// A failed width split or component block returns at once, so nothing after that point is written.
// The lines added to ref_file stay in memory here; saving them is left to the caller's side.
void cwl_zlf_output_window(float chi2, int n, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                           const farray<float, 1>& w) {
  const int win = result_window("Constant wavelength data profile refinement:");
  repeated_fit_rule(win);
  show(win, "");
  show(win, " Data file            : " + trimmed(tp::fit_file_name));
  const std::string title_name = tp::fit_from_pik ? trimmed(tp::fichier_reduit) : trimmed(displayed_legend());
  if (tp::fit_from_pik) {
    show(win, " Input parameters file: " + trimmed(input_file_name));
    show(win, " ");
  } else {
    show(win, " ");
  }
  show(win, " => TITLE: " + title_name);
  show(win, "! 2Theta(in)    2Theta(fin)    No. of Peaks ");
  show(win, ff::write("(2F12.4,I9)", {cw::ain, cw::afin, cw::npeakx}));
  for (const std::string& l : peak_search_fit_lines()) show(win, l);
  show(win, ff::write("(A,2F14.6)", {" => Wave (A)                :", job_lambda1(), job_lambda2()}));
  static const char* const labels[9] = {
      " => Kalph2/Kalph1 ratio     :", " => Asymmetry parameter(S_L):", " => Asymmetry parameter(D_L):",
      " => Parameter  U            :", " => Parameter  V            :", " => Parameter  W            :",
      " => Parameter  Z            :", " => Parameter Eta0          :", " => Parameter  X            :"};
  // Slots 1 to 9 hold the global parameters in the order of these labels, and the background
  // values follow from slot 10.
  for (int j = 1; j <= 9; ++j) show(win, ff::write("(A,2F14.6)", {labels[j - 1], cw::vs.pv(j), cw::vs.spv(j)}));
  show(win, "   Scatt. Variable       Background           Sigma");
  for (int i = 1; i <= cw::n_ba; ++i)
    show(win, ff::write("(3F18.4)", {cw::bac_pos(i), cw::vs.pv(9 + i), cw::vs.spv(9 + i)}));
  show(win, "");
  show(win,
       "!   Position      Sigma     Intensity       Sigma     Shf_FWHM       Sigma     Shf_Eta       Sigma"
       "        FWHM       Sigma         eta       Sigma          HG          HL      Beta_G      Beta_L        Beta"
       "        Imax");
  ref_file.lines.push_back("");
  ref_file.lines.push_back(" => TITLE: " + title_name);
  ref_file.lines.push_back(
      "!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma          HG"
      "        HL       Beta_G       Beta_L       Beta        Imax");

  const farray<float, 1> a = packed_cw();
  int rst_lines = 0, irf_lines = 0;
  for (int k = 1; k <= cw::npeakx && k <= cw::max_peaks; ++k) {
    const int p = cwl_peak(k);
    const auto& pv = cw::vs.pv;
    const auto& spv = cw::vs.spv;
    // Variance of the total width: the peak's own shift plus each global's sigma times the
    // derivative of the width with respect to it. The terms are added as if uncorrelated.
    const double sfw2 = double(spv(p + 2)) * spv(p + 2) + std::pow(double(spv(4)) * cw::der_u(k), 2) +
                        std::pow(double(spv(5)) * cw::der_v(k), 2) + std::pow(double(spv(6)) * cw::der_w(k), 2) +
                        std::pow(double(spv(7)) * cw::der_z(k), 2);
    const float sfw = float(std::sqrt(sfw2));
    // Eta0 enters the mixing directly, so its sigma needs no derivative, while X is weighted by
    // der_x.
    const float seta = float(std::sqrt(double(spv(p + 3)) * spv(p + 3) + double(spv(8)) * spv(8) +
                                       std::pow(double(spv(9)) * cw::der_x(k), 2)));
    float imax = 0.0f;
    // Evaluates the fitted peaks at this peak's position for its height. The breadth below is
    // intensity over height: 500 / 2000 = 0.25.
    cw::sum_pv_peaks(2, pv(p), imax, a, nullptr);
    // (No height, no breadth from it.)
    float beta = !std::isfinite(imax) ? imax : imax != 0.0f ? pv(p + 1) / imax : 0.0f;
    const float fw = cw::fwhm1(k), et = cw::eta1(k);
    // The same bounds as in component_block. The peak keeps its row, with asterisks for the parts
    // that need a split.
    if (fw < 1.0e-6f || et > 1.0f || et < 0.0f) {
      show(win, ff::write("(2F12.6,1X,2F12.2,1X,8F12.6,4A)",
                          {pv(p), spv(p), pv(p + 1), spv(p + 1), pv(p + 2), spv(p + 2), pv(p + 3), spv(p + 3), fw,
                           sfw, et, seta, stars, stars, stars, stars}) +
                    row_field(beta, 6) + " " + row_field(imax, 2));
      ref_file.lines.push_back(ff::write("(2F12.6,1X,2F12.2,1X,4F12.6,4A)",
                                         {pv(p), spv(p), pv(p + 1), spv(p + 1), fw, sfw, et, seta, stars, stars,
                                          stars, stars}) +
                               row_field(beta, 6) + " " + row_field(imax, 1));
      // Even a peak without a split gets a line here, so the file keeps one entry a peak.
      if (irf_file.open) {
        irf_file.lines.push_back(ff::write("(1X,F12.6,1X,A,A,2F12.6)", {pv(p), stars, stars, pv(2), pv(3)}));
        ++irf_lines;
      }
    } else {
      float hg = 0, hl = 0;
      // Ends the whole report, not just this row: the agreement factors and the list of output
      // files are then missing too.
      if (!split_width(fw, et, hg, hl)) return;
      const breadths b = breadths_of(fw, et, hg, hl);
      show(win, ff::write("(2F12.6,1X,2F12.2,1X,12F12.6)",
                          {pv(p), spv(p), pv(p + 1), spv(p + 1), pv(p + 2), spv(p + 2), pv(p + 3), spv(p + 3), fw,
                           sfw, et, seta, hg, hl, b.bg, b.bl}) +
                    row_field(b.b, 6) + row_field(imax, 2));
      ref_file.lines.push_back(ff::write("(2F12.6,1X,2F12.2,1X,8F12.6)",
                                         {pv(p), spv(p), pv(p + 1), spv(p + 1), fw, sfw, et, seta, hg, hl, b.bg,
                                          b.bl}) +
                               row_field(b.b, 6) + row_field(imax, 2));
      if (irf_file.open) {
        irf_file.lines.push_back(ff::write("(1X,F12.6,1X,4F12.6)", {pv(p), hg, hl, pv(2), pv(3)}));
        ++irf_lines;
      }
    }
    if (rst_file.open) {
      // The d-spacing column exists only when a wavelength is known. By d = lambda / (2 sin
      // theta), a position of 60 with lambda 1.54 gives 1.54.
      if (job_lambda1() > tp::eps) {
        // A position whose sine is 0 (or a fit gone off to one) has no
        // d-spacing: 0 is written in place of an infinite one.
        float d = float(job_lambda1() / (2.0 * std::sin(0.5 * double(pv(p)) * kPi / 180.0)));
        if (!std::isfinite(d)) d = 0.0f;
        rst_file.lines.push_back(ff::write("(2F12.6,F12.5,2F12.2)", {pv(p), spv(p), d, pv(p + 1), spv(p + 1)}));
      } else {
        rst_file.lines.push_back(ff::write("(2F12.6,2F12.2)", {pv(p), spv(p), pv(p + 1), spv(p + 1)}));
      }
      ++rst_lines;
    }
  }
  // The numbers of lines this fit has added outlive the function in shared variables. They are set
  // only when every peak was reported.
  previous_rst_lines = rst_lines;
  previous_irf_lines = irf_lines;
  agreement(win, chi2, n, yobs, ycalc, w, cw::c.npvar);

  if (tp::IRF_known && tp::create_IPC_file) {
    // The component formulas take positions as 2theta, so another abscissa is refused with a
    // message.
    if (tp::X_space != 1) {
      realwin::message_box("!! Data are not angular dispersive: IRF corrections can not be performed !!", "Profile fitting");
    } else {
      // Must list the same kinds as instrumental_widths; a kind let through here and not known
      // there would be treated as an instrument of zero width.
      const bool widths = tp::IRESO == -2 || tp::IRESO == -1 || tp::IRESO == 1 || tp::IRESO == 4;
      if (!widths) {
        const std::string l = ff::write("(A,I3,A)", {"! Resolution kind IRESO =", tp::IRESO,
                                                     " gives no instrumental widths: no profile components"});
        show(win, l);
        if (ipc_file.open) ipc_file.lines.push_back(trimmed(l));
      } else if (!component_block(win, ipc_file.open)) {
        return;
      }
      if (ipc_file.open) {
        // Written here and marked as closed at once, before the message box. A failed block has
        // returned above and does not reach this.
        write_whole(ipc_file.name, ipc_file.lines);
        ipc_file.open = false;
        realwin::message_box(fit_base_name(tp::fit_file_name, "") + "_PF.IPC" + " FILE has been created", "Profile fitting");
      }
    }
  }

  const std::string base = fit_base_name(tp::fichier_reduit, trimmed(tp::fichier_reduit));
  show(win, " ");
  show(win, " Output files:");
  show(win, "    . " + base + "_PF.new:  input file with refined parameters ");
  show(win, "    . " + base + "_PF.out:  summary of the fitting procedure");
  show(win, "    . " + base + "_PF.ref:  refined profile parameters (positions, intensities, H ... and sigmas)");
  show(win, "    . " + base + "_PF.zlf:  calculated and observed profiles");
  if (tp::create_IRF_file) show(win, "    . " + base + "_PF.IRF:  instrumental resolution file");
  else if (tp::create_IPC_file) show(win, "    . " + base + "_PF.IPC:  intrinsic profile components");
}

// Counterpart of cwl_zlf_output_window for time-of-flight peaks, with the total widths computed
// here from the variance terms. Each peak adds a row of values and a row of sigmas to both the
// window and ref_file, and a failed split ends the report.
void tof_zlf_output_window(float chi2, int n, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                           const farray<float, 1>& w) {
  const int win = result_window("Time of flight data profile refinement: ");
  repeated_fit_rule(win);
  show(win, " Data file            : " + trimmed(tp::fit_file_name));
  const std::string title_name = tp::fit_from_pik ? trimmed(tp::fichier_reduit) : trimmed(displayed_legend());
  if (tp::fit_from_pik) show(win, " Input parameters file: " + trimmed(input_file_name));
  show(win, " ");
  show(win, " => TITLE: " + title_name);
  show(win, "! TOF(init)    TOF(fin)    No. of Peaks ");
  const int npk = tof::npeakx;
  show(win, ff::write("(2F12.4,I9)", {tof::ain, tof::afin, npk}));
  show(win, ff::write("(F14.6,A)", {tof::d_to_tof, "  <=  d to T.O.F. coefficient"}));
  const std::vector<std::string> model = tof_new_file_lines();
  // The model is shown as it will stand in the new starting file, without that file's first four
  // lines.
  for (std::size_t i = 4; i < model.size(); ++i) show(win, model[i]);
  show(win, "");
  const std::string header =
      "!    TOF-Bragg          d(A)     Intensity      Variance          FWHM         Alpha          Beta           "
      "Eta            HG            HL        beta*G        beta*L         beta*";
  show(win, header);
  ref_file.lines.push_back("");
  ref_file.lines.push_back(" => TITLE: " + title_name);
  ref_file.lines.push_back(header);
  const auto& pv = tof::vs.pv;
  const float dtt1 = tof::d_to_tof;
  for (int k = 1; k <= npk; ++k) {
    const int p = tof_peak(k);
    const float d = dtt1 != 0.0f ? pv(p) / dtt1 : 0.0f;
    // Global terms in d to the fourth, d squared and a constant, plus the peak's own shift. With d
    // = 2, Sig-2 = 1, Sig-1 = 3, Sig-0 = 5 and no shift it is 12 + 16 + 5 = 33, which gives a FWHM
    // of about 13.5.
    const float var = d * d * pv(4) + d * d * d * d * pv(3) + pv(5) + pv(p + 2);
    // A negative variance is cut to a width of 0, as its root would be NaN. The variance column
    // still shows the value itself.
    const float fw = float(std::sqrt(std::max(0.0, 8.0 * std::log(2.0) * var)));
    // Each peak stores only its difference from the global value, so the sum is what the profile
    // has.
    const float alpha = pv(1) + pv(p + 3), beta = pv(2) + pv(p + 4), et = pv(6) + pv(p + 5);
    float hg = 0, hl = 0;
    if (!split_width(fw, et, hg, hl)) return;
    const breadths b = breadths_of(fw, et, hg, hl);
    std::string l1;
    // Thirteen fields of 14 characters, in the order of the heading above.
    for (float v : {pv(p), d, pv(p + 1), var, fw, alpha, beta, et, hg, hl, b.bg, b.bl, b.b})
      l1 += row_field(v, 4, 14);
    // The sigmas stand under position and intensity; the 14 blanks skip the column of d, which is
    // derived and has no sigma of its own here.
    const std::string l2 =
        row_field(tof::vs.spv(p), 4, 14) + std::string(14, ' ') + row_field(tof::vs.spv(p + 1), 4, 14);
    show(win, l1);
    show(win, l2);
    ref_file.lines.push_back(l1);
    ref_file.lines.push_back(l2);
  }
  show(win, "!");
  agreement(win, chi2, n, yobs, ycalc, w, tof::c.npvar);
  const std::string base = fit_base_name(tp::fichier_reduit, trimmed(tp::fichier_reduit));
  show(win, " ");
  show(win, " Output files:");
  show(win, "    . " + base + "_PF.new:  input file with refined parameters ");
  show(win, "    . " + base + "_PF.out:  summary of the fitting procedure");
  show(win, "    . " + base + "_PF.ref:  refined profile parameters (positions, intensities, H ... )");
  show(win, "    . " + base + "_TOF.prf:  calculated and observed profiles");
}

// ---------------------------------------------------------------- final plots

std::string in_data_directory(std::string_view name) { return calc::data_directory_file(name); }

namespace {

// Colours are packed with red in the low byte, green in the second and blue in the third.
constexpr int red = 255, black = 0, blue = 255 * 65536, green = 128 * 256;

// The legend is padded or cut to 256 characters.
std::string plot_title_line(const std::string& legend) {
  std::string t = legend;
  t.resize(256, ' ');
  return "! TITLE: " + t;
}

std::string plot_line(float a, float b) { return ff::write("(2(2X,F12.5))", {a, b}); }

void style(int k, int color, int type, float size, int line) {
  tp::pattern(k).color = color;
  tp::pattern(k).type = type;
  tp::pattern(k).size = size;
  tp::pattern(k).style = line;
}

// The next pattern slot for a curve; false when the store is full.
bool next_slot() {
  // The last slot is not handed out: with MaxCourbes = 20 the count stops at 19. Callers drop the
  // curve when this returns false.
  if (tp::Npat + 1 == tp::MaxCourbes || tp::Npat + 1 > tp::MaxCourbes) return false;
  ++tp::Npat;
  return true;
}

// Stores the curve in the slot just taken and writes its file.
void store_curve(const std::string& file, const std::string& legend, const std::vector<std::string>& head,
                 const std::vector<float>& xs, const std::vector<float>& ys) {
  // Relies on next_slot having just returned true, otherwise it would overwrite the last stored
  // curve.
  const int k = tp::Npat;
  tp::data_file(k).name = file;
  tp::data_file(k).comment = legend;
  std::vector<std::string> lines = head;
  // A curve longer than the store is cut to MaxPoints, in the file as well, so that both hold the
  // same points.
  const int n = std::min<int>(static_cast<int>(xs.size()), tp::MaxPoints);
  for (int i = 1; i <= n; ++i) {
    tp::X(i, k) = xs[i - 1];
    tp::Y(i, k) = ys[i - 1];
    lines.push_back(plot_line(xs[i - 1], ys[i - 1]));
  }
  tp::nombre_de_points(k) = n;
  tp::trace_pattern(k) = true;
  write_whole(file, lines);
}

// Deletes the sub-profile files of an earlier fit: "peak_" + digits + ".xy"
// in data_directory only.
void delete_peak_files() {
  static const std::regex name("peak_[0-9]+\\.xy");
  for (const std::string& f : realwin::list_directory(in_data_directory("peak_*.xy"))) {
    // The wildcard also finds names such as "peak_list.xy". The whole leaf name is therefore
    // matched against the digits pattern, and "peak_12.xy" goes while the other stays.
    const std::size_t s = f.find_last_of("/\\");
    const std::string leaf = s == std::string::npos ? f : f.substr(s + 1);
    if (std::regex_match(leaf, name)) realwin::delete_file(f);
  }
}

// Observed curve in slot 1: the common start of both plots.
void observed_curve(const std::string& legend, const farray<float, 1>& x, const farray<float, 1>& yobs, int n) {
  // Drops the curves on display, so the caller must have fetched the legend before. Later curves
  // take slots from 2 on.
  tp::Npat = 1;
  std::vector<std::string> lines{plot_title_line(legend)};
  const int m = std::min(n, tp::MaxPoints);
  // Seeds the extremes from the first point; with no points they keep their former values.
  if (m >= 1) tp::Yobs_mini = tp::Yobs_maxi = yobs(1);
  for (int i = 1; i <= m; ++i) {
    tp::X(i, 1) = x(i);
    tp::Y(i, 1) = yobs(i);
    tp::Yobs_mini = std::min(tp::Yobs_mini, yobs(i));
    tp::Yobs_maxi = std::max(tp::Yobs_maxi, yobs(i));
    lines.push_back(plot_line(x(i), yobs(i)));
  }
  write_whole(in_data_directory("tqr_fit.dom"), lines);
  // The difference curve and the peak markers are placed by this height, so the observed curve has
  // to come first.
  tp::Y_delta = tp::Yobs_maxi - tp::Yobs_mini;
  tp::data_file(1).comment = "Yobs";
  tp::data_file(1).name = in_data_directory("tqr_fit.dom");
  tp::trace_pattern(1) = true;
  tp::nombre_de_points(1) = m;
  style(1, red, 4, 1.5f, 0);
}

void calculated_curves(const std::string& legend, const farray<float, 1>& x, const farray<float, 1>& yobs,
                       const farray<float, 1>& ycalc, int n, int npk) {
  std::vector<float> xs(n), yc(n), yd(n);
  for (int i = 1; i <= n; ++i) {
    xs[i - 1] = x(i);
    yc[i - 1] = ycalc(i);
    // Puts the zero of the difference a fifth of the observed height below the lowest point: with
    // observations from 100 to 1100 it lies at -100, clear of the data.
    yd[i - 1] = yobs(i) - ycalc(i) + tp::Yobs_mini - 0.2f * tp::Y_delta;
  }
  if (next_slot()) {
    store_curve(in_data_directory("tqr_fit.cal"), "tqr_fit.cal",
                {plot_title_line(legend),
                 ff::write("(A,I2,A)", {"! Calculated profile with ", npk, npk == 1 ? " peak" : " peaks"})},
                xs, yc);
    style(tp::Npat, black, 1, 0.0f, 1);
  }
  // Takes its slot separately from the calculated curve; whichever finds the store full is left
  // out.
  if (next_slot()) {
    store_curve(in_data_directory("obs_calc.xy"), "Yobs-Ycalc", {plot_title_line(legend), "! Yobs - Ycalc "}, xs, yd);
    style(tp::Npat, blue, 1, 0.0f, 1);
  }
}

// Comes last in both plots, because it also sets the number of patterns to draw from the final
// Npat and asks for their styles to be applied.
void marker_curve(const std::string& legend, const std::vector<float>& positions) {
  if (next_slot()) {
    // The markers lie halfway between the lowest observation and the zero of the difference curve:
    // at 0 for observations from 100 to 1100.
    std::vector<float> ys(positions.size(), tp::Yobs_mini - 0.1f * tp::Y_delta);
    store_curve(in_data_directory("peaks.xy"), "peaks positions", {plot_title_line(legend), "! peaks position"},
                positions, ys);
    style(tp::Npat, green, 8, 2.5f, 0);
  }
  tp::modif_pattern_color = tp::modif_pattern_marker = tp::modif_pattern_style = tp::modif_pattern_pen_width = true;
  tp::nb_pattern_to_plot = tp::Npat;
}

}  // namespace

// Replaces the display with the fit: observed curve, one curve a peak when sub is given,
// calculated and difference curves, then markers. With abort set the calculated and difference
// curves are left out.
void cwl_fit_final_plot(const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                        const farray<float, 2>* sub, int n, bool abort) {
  const std::string legend = displayed_legend();
  const int npk = std::min(cw::npeakx, cw::max_peaks);
  observed_curve(legend, x, yobs, n);
  const float lo = std::min(cw::ain, cw::afin), hi = std::max(cw::ain, cw::afin);
  // The four further curves are observed, calculated, difference and markers. The profiles are
  // drawn only when they leave room for these, and for more than one peak, since a single one
  // would add no separation.
  if (sub != nullptr && npk + 4 < tp::MaxCourbes && npk > 1) {
    // Done before new files are written: a fit with 3 peaks after one with 5 would otherwise leave
    // "peak_4.xy" and "peak_5.xy" behind.
    delete_peak_files();
    for (int k = 1; k <= npk; ++k) {
      const float pos = cw::vs.pv(cwl_peak(k));
      // Written as a negated test so that a position that is NaN is skipped too. File numbers
      // follow the peak, so a skipped peak leaves a gap in them.
      if (!(pos > lo && pos < hi)) continue;
      if (!next_slot()) continue;
      const std::string name = "peak_" + std::to_string(k) + ".xy";
      std::vector<float> xs(n), ys(n);
      for (int i = 1; i <= n; ++i) {
        xs[i - 1] = x(i);
        ys[i - 1] = (*sub)(i, k);
      }
      store_curve(in_data_directory(name), name, {plot_title_line(legend), ff::write("(A,I2)", {"! Peak: ", k})}, xs,
                  ys);
      // Sets the line style without the colour, unlike style(), so each profile keeps the colour
      // its slot already has.
      tp::pattern(tp::Npat).type = 1;
      tp::pattern(tp::Npat).size = 0.0f;
      tp::pattern(tp::Npat).style = 1;
    }
  }
  if (!abort) calculated_curves(legend, x, yobs, ycalc, n, npk);
  std::vector<float> positions;
  for (int k = 1; k <= npk; ++k) {
    const float pos = cw::vs.pv(cwl_peak(k));
    if (pos > lo && pos < hi) positions.push_back(pos);
  }
  marker_curve(legend, positions);
}

// Same sequence as the constant-wavelength plot but without separate peak profiles.
void tof_fit_final_plot(const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                        int n, bool abort) {
  const std::string legend = displayed_legend();
  const int npk = tof::npeakx;
  observed_curve(legend, x, yobs, n);
  if (!abort) calculated_curves(legend, x, yobs, ycalc, n, npk);
  std::vector<float> positions;
  // The window is taken from the first and last observation, which exist only when n is at least
  // 1. Without points the marker curve is stored empty.
  if (n >= 1) {
    const float lo = std::min(x(1), x(n)), hi = std::max(x(1), x(n));
    for (int k = 1; k <= npk; ++k) {
      const float pos = tof::vs.pv(tof_peak(k));
      if (pos > lo && pos < hi) positions.push_back(pos);
    }
  }
  marker_curve(legend, positions);
}

}  // namespace tarquil::fit
