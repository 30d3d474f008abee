// The result files of the single-peak fits: the new starting file and the
// profile file written after a fit (constant wavelength "_PF.new" and
// "_PF.ZLF", time of flight "_PF.new" and "_TOF.prf"), and the files of the
// final plot.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_detail.h"
#include "plotter/tqr_def.h"

namespace tarquil::fit {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace ff = crystlib::fortran_format;

// Turns the fitted model into text files: a starting file that can feed another fit, and a profile
// table for plotting, each for constant wavelength and time of flight. The line builders only
// compose strings from the model or a job record, and write_whole puts them on disk, so the
// dialogs can reuse the builders before a fit has run. Peak counts come from npeakx and parameters
// from the shared arrays, which must be up to date before a call. Small helpers here pick the
// wavelengths, pattern and base name used for the output.
std::string fit_base_name(std::string_view file, std::string_view none) {
  const std::size_t sep = file.find_last_of("/\\");
  const std::size_t dot = file.find_last_of('.');
  // A dot before the last separator belongs to a directory, not to an extension: "run.1/data" has
  // its dot at 3 and separator at 5, so the fallback is returned, as it is for a name without a
  // dot.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(none);
  return std::string(file.substr(0, dot));
}

// The callers in the dialogs and output functions ignore the result, so the message box is the
// user's one sign there that a file was not written.
bool write_whole(const std::string& file, const std::vector<std::string>& lines) {
  std::string msg;
  if (crystlib::units::write_file_replacing(file, lines, &msg) == 0) return true;
  realwin::message_box("Problem writing " + file, "Tarquil", realwin::MB_ICONEXCLAMATION);
  return false;
}

// Both functions test the first wavelength, so the pair comes from one source. A job with a single
// wavelength thus returns its own zero second value instead of mixing in the plot's.
float job_lambda1() { return cw::rla1 > tp::eps ? cw::rla1 : tp::alpha1; }
float job_lambda2() { return cw::rla1 > tp::eps ? cw::rla2 : tp::alpha2; }

std::string displayed_legend() {
  const int p = displayed_pattern();
  // displayed_pattern has no upper limit, so the range is checked before the table is indexed;
  // outside it the legend is empty.
  if (p < 1 || p > tp::MaxCourbes) return {};
  return tp::data_file(p).comment;
}

int displayed_pattern() {
  int p = tp::num_file_on_screen;
  if (p < 1) p = tp::Npat;
  if (p < 1) p = 1;
  return p;
}

std::vector<std::string> cwl_job_file_lines(const cwl_job_text& j) {
  std::vector<std::string> out;
  // The arrays count from 1 as in the model, with element 0 unused. An index outside them gives
  // zero, so a job with short arrays still yields a full set of lines.
  auto pv = [&](int k) { return k >= 0 && k < static_cast<int>(j.pv.size()) ? j.pv[k] : 0.0f; };
  auto code = [&](int k) { return k >= 0 && k < static_cast<int>(j.code.size()) ? j.code[k] : 0; };
  auto bac = [&](int k) { return k >= 0 && k < static_cast<int>(j.bac.size()) ? j.bac[k] : 0.0f; };
  out.push_back(j.first_line);
  out.push_back("! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF");
  // Values must follow the column order of the heading above, because the format is purely
  // positional. The two switches are written as 1 or 0 and the percentage is rounded to the
  // nearest integer.
  out.push_back(ff::write("(2F10.4,9I6,1X,I6,3X,I6,I6)",
                          {j.ain, j.afin, j.n_ba, j.npeak, j.icyc, j.inter, j.itype, j.jobtyp, j.icont, j.iw,
                           j.corrmax, j.constr ? 1 : 0, nint(j.percent), j.irf ? 1 : 0}));
  out.push_back(ff::write("(2F12.6,A)", {j.rla1, j.rla2, "  <=  Lambda1 & Lambda2"}));
  out.push_back("!  Global Profile Parameters:");
  static const char* const labels[9] = {
      " <= Kalph2/Kalph1 ratio      &  Flag ", " <= Asymmetry parameter(S_L) &    \"  ",
      " <= Asymmetry parameter(D_L) &    \"  ", " <= Parameter  U             &    \"  ",
      " <= Parameter  V             &    \"  ", " <= Parameter  W             &    \"  ",
      " <= Parameter  Z             &    \"  ", " <= Parameter Eta0           &    \"  ",
      " <= Parameter  X             &    \"  "};
  for (int k = 1; k <= 9; ++k) out.push_back(ff::write("(F16.6,4X,I2,5X,A)", {pv(k), code(k), labels[k - 1]}));
  out.push_back("!  Background Parameters:");
  out.push_back("!    2Theta/TOF/Energy   Background    Flag");
  // Backgrounds follow the nine global parameters, so point 1 has its value and flag at index 10.
  for (int i = 1; i <= j.n_ba; ++i) out.push_back(ff::write("(2F14.4,I6)", {bac(i), pv(9 + i), code(9 + i)}));
  out.push_back("!  Reflection Parameters:");
  out.push_back("!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  for (int k = 1; k <= j.npeak; ++k) {
    // Computed from the job's own background count instead of through cwl_peak, which uses the
    // model's. With two backgrounds peak 2 starts at 10 + 2 + 4 = 16.
    const int p = 10 + j.n_ba + 4 * (k - 1);
    out.push_back(ff::write("(F14.6,F14.2,2F14.6,4I3)", {pv(p), pv(p + 1), pv(p + 2), pv(p + 3), code(p),
                                                          code(p + 1), code(p + 2), code(p + 3)}));
  }
  out.push_back(ff::write("(A,E14.6)", {"!  Chi2 = ", j.chi2}));
  return out;
}

std::vector<std::string> cwl_new_file_lines(float chi2) {
  cwl_job_text j;
  j.first_line = " => TITLE: " + trimmed(tp::fichier_reduit);
  j.ain = cw::ain;
  j.afin = cw::afin;
  j.n_ba = cw::n_ba;
  j.npeak = cw::npeakx;
  j.icyc = cw::c.icyc;
  j.inter = cw::inter;
  j.itype = cw::itype;
  j.jobtyp = cw::jobtyp;
  j.icont = cw::icont;
  j.iw = cw::c.iw;
  j.corrmax = cw::c.corrmax;
  j.constr = cw::c.constr;
  j.percent = cw::c.percent;
  j.irf = tp::create_IRF_file;
  j.rla1 = cw::rla1;
  j.rla2 = cw::rla2;
  j.chi2 = chi2;
  // One before the start of the peak after the last, so the last parameter in use: two backgrounds
  // and two peaks give 20 - 1 = 19. It is clamped to the array size; peaks beyond that come out as
  // zeros through the guarded lookups.
  const int last = std::clamp(cwl_peak(j.npeak + 1) - 1, 0, cw::vs.pv.size());
  j.pv.assign(static_cast<std::size_t>(last + 1), 0.0f);
  j.code.assign(static_cast<std::size_t>(last + 1), 0);
  for (int k = 1; k <= last; ++k) {
    j.pv[static_cast<std::size_t>(k)] = cw::vs.pv(k);
    j.code[static_cast<std::size_t>(k)] = cw::vs.code(k);
  }
  // One element more than the points, because element 0 is unused; a negative count is treated as
  // none.
  j.bac.assign(static_cast<std::size_t>(std::max(cw::n_ba, 0) + 1), 0.0f);
  for (int i = 1; i <= cw::n_ba && i <= cw::bac_pos.size(); ++i) j.bac[static_cast<std::size_t>(i)] = cw::bac_pos(i);
  return cwl_job_file_lines(j);
}

void cwl_output_files(int n, const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                      int /*itype*/, float chi2) {
  // The starting file is written first and on its own, so trouble with the profile file does not
  // lose the refined parameters.
  write_whole(cw::filecode + "_PF.new", cwl_new_file_lines(chi2));

  float ymax = -1.0e9f, ymin = 1.0e9f;
  for (int i = 1; i <= n; ++i) {
    ymax = std::max(ymax, yobs(i));
    ymin = std::min(ymin, yobs(i));
  }
  // Puts the difference curve and the peak marks below the data. For intensities from 100 to 1100
  // the zero line of the difference lies at -100 and the marks at 0.
  const float yoff = ymin - 0.2f * (ymax - ymin);
  const float ymark = ymin - 0.1f * (ymax - ymin);
  std::vector<std::string> out;
  const std::string title = trimmed(cw::title);
  if (tp::fit_from_pik && title.find("=> TITLE::") == std::string::npos) out.push_back(" => TITLE: " + title);
  else if (tp::fit_from_pik) out.push_back(title);
  else out.push_back(" => TITLE: " + trimmed(tp::data_file(displayed_pattern()).title));
  out.push_back(" => Data file name: " + trimmed(tp::data_directory) + trimmed(tp::fichier_reduit));
  out.push_back(ff::write("(A,I4)", {" => Instrm        : ", tp::Num_file_format}));
  out.push_back(ff::write("(A,2F9.5)", {" => Lambda(1&2)   : ", cw::rla1, cw::rla2}));
  out.push_back(ff::write("(A,I9)", {" => Numb.of.points: ", n}));
  out.push_back(ff::write("(A,I9)", {" => Numb.of.peaks : ", cw::npeakx}));
  out.push_back("    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta");
  // Peak data share the table with the profile: row i also carries peak i, which is unrelated to
  // the point in that row. With fewer points than peaks the surplus peaks are left out.
  const int with_peaks = std::min(n, cw::npeakx);
  for (int i = 1; i <= n; ++i) {
    const float bg = cw::backa_cwl(x(i));
    // The column holds the shifted difference, so a perfectly fitted point shows yoff, not zero.
    const float d = yoff + yobs(i) - ycalc(i);
    if (i <= with_peaks) {
      const int p = cwl_peak(i);
      // The width and eta arrays end at max_peaks; a peak past that is listed with zeros rather
      // than read out of bounds.
      const float fw = i <= cw::max_peaks ? cw::fwhm1(i) : 0.0f, et = i <= cw::max_peaks ? cw::eta1(i) : 0.0f;
      out.push_back(ff::write("(F10.4,4F10.2,F10.4,F10.2,1X,F10.2,2F8.4)",
                              {x(i), yobs(i), ycalc(i), d, bg, cw::vs.pv(p), ymark, cw::vs.pv(p + 1), fw, et}));
    } else {
      out.push_back(ff::write("(F10.4,4F10.2)", {x(i), yobs(i), ycalc(i), d, bg}));
    }
  }
  write_whole(cw::filecode + "_PF.ZLF", out);
}

std::vector<std::string> tof_new_file_lines() {
  std::vector<std::string> out;
  const int npk = tof::npeakx;
  out.push_back("TITLE: " + trimmed(tp::fichier_reduit));
  out.push_back("!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  // The Jobt and Constr columns are written as constants, 1 and 0, to keep the heading's column
  // order; the others come from the model.
  out.push_back(ff::write("(2F15.4,10I6)", {tof::ain, tof::afin, tof::n_ba, npk, tof::c.icyc, tof::itype, 1,
                                             tof::icont, tof::c.iw, tof::c.corrmax, 0, nint(tof::c.percent)}));
  out.push_back(ff::write("(F14.6,A)", {tof::d_to_tof, "  <=  d to T.O.F. coefficient"}));
  out.push_back("!  Global Profile Parameters:");
  static const char* const labels[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                        " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                        " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  for (int j = 1; j <= 6; ++j)
    out.push_back(ff::write("(F14.4,4X,I2,5X,A)", {tof::vs.pv(j), tof::vs.code(j), labels[j - 1]}));
  out.push_back("!  Background Parameters:");
  out.push_back("!       TOF        Background   Flag ");
  for (int i = 1; i <= tof::n_ba; ++i)
    out.push_back(ff::write("(2F14.4,I6)", {tof::bac_pos(i), tof::vs.pv(6 + i), tof::vs.code(6 + i)}));
  out.push_back("!  Reflection Parameters:");
  out.push_back("!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags");
  for (int k = 1; k <= npk; ++k) {
    const int p = tof_peak(k);
    // The six values come first and then the six flags, as the format expects, so the items are
    // gathered in two passes before the line is written.
    std::vector<ff::out_item> items;
    for (int j = 0; j < 6; ++j) items.emplace_back(tof::vs.pv(p + j));
    for (int j = 0; j < 6; ++j) items.emplace_back(tof::vs.code(p + j));
    out.push_back(ff::write("(6F14.4,2X,6I2)", std::span<const ff::out_item>(items)));
  }
  return out;
}

void tof_output_files(int n, const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc) {
  write_whole(tof::filecode + "_PF.new", tof_new_file_lines());
  float ymax = -1.0e9f, ymin = 1.0e9f;
  for (int i = 1; i <= n; ++i) {
    ymax = std::max(ymax, yobs(i));
    ymin = std::min(ymin, yobs(i));
  }
  // Decimals shrink as the largest observed value grows, so that numbers fit in eight characters:
  // a maximum of 950 gives three decimals, 12500 gives one. The choice is made once, so the four
  // intensity columns share it in all rows.
  const char* fc = ymax < 100.0f ? "F8.4" : ymax < 1000.0f ? "F8.3" : ymax < 10000.0f ? "F8.2"
                                          : ymax < 100000.0f ? "F8.1" : "F8.0";
  const float yoff = ymin - 0.2f * (ymax - ymin);
  // The mark row as an integer; data too large for one give row 0.
  const int ymark = crystlib::int_part_or(double(ymin) - 0.1 * (double(ymax) - ymin), 0);
  const int npk = tof::npeakx;
  std::vector<std::string> out;
  out.push_back("TITLE: " + trimmed(tp::fichier_reduit));
  out.push_back(ff::write("(I3,I7,5F12.5,I5)", {1, n, 1.0f, 1.0f, 0.0f, tof::d_to_tof, 0.0f, 1}));
  out.push_back(ff::write("(3I5)", {npk, 0, 0}));
  out.push_back(" T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");
  const std::string f = std::string("(") + fc + ")";
  for (int i = 1; i <= n; ++i) {
    const float bg = tof::backa_tof(x(i));
    std::string l = ff::write("(F12.4)", {x(i)});
    for (float v : {yobs(i), ycalc(i), yoff + yobs(i) - ycalc(i), bg}) l += "\t" + ff::write(f, {v});
    // As in the constant-wavelength table, the first rows also carry the peaks, one a row. The
    // other rows end after the background column.
    if (i <= std::min(n, npk)) {
      l += "\t" + ff::write("(F12.4)", {tof::vs.pv(tof_peak(i))});
      l += "\t" + ff::write("(I8)", {ymark});
      // The fitted peaks carry no reflection indices, so zeros fill the (hkl) and last columns and
      // keep the row in step with the heading.
      l += "\t(" + ff::write("(3I3)", {0, 0, 0}) + ")\t" + ff::write("(I3)", {0});
    }
    out.push_back(l);
  }
  write_whole(tof::filecode + "_TOF.prf", out);
}

}  // namespace tarquil::fit
