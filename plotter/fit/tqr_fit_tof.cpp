// The time-of-flight single-peak fit: back-to-back exponentials convoluted
// with a pseudo-Voigt in a window of a time-of-flight pattern, chosen with
// the mouse (one click a peak), read from a fit input file or taken from
// the peak search; the run writes "_PF.OUT", "_PF.REF", the new starting
// file "_PF.new" and the engine-layout profile file "_TOF.prf".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_optimization_lsq.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_detail.h"
#include "plotter/fit/tqr_fit_run.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_window.h"

namespace tarquil::fit {

namespace tp = tarquil::tarquil_params;
namespace tof = tarquil::tof_diffraction;
namespace lsq = crystlib::optimization_lsq;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace plot = tarquil::tqr_plot;

namespace {

// Limit for jobs read from a fit input file, handed to job_refused. A selection made with the
// mouse has two background points and does not meet it.
constexpr int max_tof_background = 60;

const job_summary_texts tof_summary{" => TOF range, peaks and cycles read ",
                                    "(A,F14.3)",
                                    "(A,I5)",
                                    " => TOF(init)       : ",
                                    " => TOF(fin )       : ",
                                    " => Number of peaks : ",
                                    " => Number of background points : ",
                                    " => Number of cycles: "};

// The labels of the six global parameters in the listing and the log.
const char* const tof_globals[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                    " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};

// Peak k's six values and then their six flags, a line of the model's peaks.
std::vector<ff::out_item> tof_peak_items(int k) {
  // The values go in first and the flags after them because the callers' formats take six F fields
  // and then six I2 fields from this one list.
  const int p = tof_peak(k);
  std::vector<ff::out_item> items;
  for (int j = 0; j < 6; ++j) items.emplace_back(tof::vs.pv(p + j));
  for (int j = 0; j < 6; ++j) items.emplace_back(tof::vs.code(p + j));
  return items;
}

// Records the model as it stands before the first cycle, so the starting values remain in the
// listing. It needs the "_PF.OUT" unit open. Slots 1 to 6 are the globals, the background values
// follow from slot 7 and the peaks come after them: with 2 background points peak 1 starts at slot
// 9 and peak 2 at slot 15.
void tof_preamble(const std::string& title) {
  out_preamble_head("                  --- PROGRAM: KOSTRAL ---", "                (version 0.1 January 2003) ", title);
  out_line("");
  for (const std::string& l : job_summary(tof_summary, tof::ain, tof::afin, tof::n_ba, tof::c.icyc)) out_line(l);
  out_line("");
  out_line(" => Global parameters          Flag");
  for (int j = 1; j <= 6; ++j) out_lines("(A,F14.6,I3)", {tof_globals[j - 1], tof::vs.pv(j), tof::vs.code(j)});
  out_line("");
  for (const std::string& l : background_block(tof::bac_pos, tof::vs, tof::n_ba, 6)) out_line(l);
  out_line("");
  out_line("    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  out_line("");
  for (int k = 1; k <= tp::npeak; ++k) {
    const std::vector<ff::out_item> items = tof_peak_items(k);
    out_line(ff::write("(F14.6,F14.2,4F14.6,5X,6I2)", std::span<const ff::out_item>(items)));
  }
}

// Writes the same blocks as tof_preamble to the log, with fewer decimals for the globals and
// peaks, and does nothing when no log is kept. The last line prints c.npvar, so count_free must
// have run first.
void tof_log_model(const std::string& title) {
  if (!tp::log_file) return;
  fit_log("");
  fit_log("");
  log_banner("                   --- PROGRAM: KOSTRAL ---", "                 (version 0.1 January 2003) ");
  fit_log(" => TITLE: " + title);
  for (const std::string& l : job_summary(tof_summary, tof::ain, tof::afin, tof::n_ba, tof::c.icyc)) fit_log(l);
  fit_log(" => Global parameters        Flag");
  for (int j = 1; j <= 6; ++j) fit_log(ff::write("(A,F12.4,I3)", {tof_globals[j - 1], tof::vs.pv(j), tof::vs.code(j)}));
  for (const std::string& l : background_block(tof::bac_pos, tof::vs, tof::n_ba, 6)) fit_log(l);
  fit_log("    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  for (int k = 1; k <= tp::npeak; ++k) {
    const std::vector<ff::out_item> items = tof_peak_items(k);
    fit_log(ff::write("(F14.4,F14.2,4F14.5,5X,6I2)", std::span<const ff::out_item>(items)));
  }
  fit_log(ff::write("(A,I4)", {" => Total number of refined parameters: ", tof::c.npvar}));
}


// Runs one job from the checks to the result files, with the model already in tof::vs. Each early
// exit sets abort for the caller.
void tof_profile_fitting(bool& abort) {
  tof::c.reached = false;
  tof::filecode = fit_base_name(tp::fit_file_name, "");
  // The result window and the final plot loop over tof::npeakx while the slots here are counted
  // with tp::npeak, so the two must agree before the fit.
  tof::npeakx = tp::npeak;
  // Six globals, one value a background point and six a peak: 2 points and 3 peaks give 6 + 2 + 18
  // = 26. The test comes before a file is opened, so a refusal has nothing to close.
  const int np = 6 + tof::n_ba + 6 * tp::npeak;
  if (refuse_job(tof::n_ba, np, tof::c.icyc)) {
    abort = true;
    return;
  }
  take_data_folder();
  open_result_file(ref_file, tof::filecode + "_PF.REF", {}, 0);
  // This kind of fit adds lines to the "_PF.REF" file alone, so the other three are marked as not
  // open whatever an earlier fit left in them.
  irf_file.open = rst_file.open = ipc_file.open = false;
  const std::string title = tp::fit_from_pik ? trimmed(tof::title) : trimmed(tp::file_name);
  // The "_PF.REF" file is already open here, which is why a failure has to close the result files
  // before leaving.
  if (!open_out_file(tof::filecode + "_PF.OUT")) {
    close_result_files();
    abort = true;
    return;
  }
  // The count of free parameters goes into both the listing and the log, so it is taken before
  // either is written.
  tof::vs.np = np;
  tof::c.npvar = count_free(tof::vs, np);
  tof_preamble(tp::fit_from_pik ? trimmed(tp::fichier_reduit) : trimmed(displayed_legend()));
  tof::set_nampar(tof::n_ba, tp::npeak);
  out_lines("(/,A,I4,/)", {" => Total number of refined parameters: ", tof::c.npvar});
  farray<std::string, 1> lines(tof::c.icyc + 2);
  tof_log_model(title);
  const int win = cycle_window("L.S. refinement of T.O.F. data:", title);

  // For a selection made on screen the file on display becomes the file of the fit. The index is
  // tested first because it is used to address data_file.
  if (!tp::fit_from_pik) {
    const int p = displayed_pattern();
    if (p >= 1 && p <= tp::MaxCourbes && tp::Npat >= 1) {
      tp::Num_file_format = tp::data_file(p).format;
      tp::file_name = tp::data_file(p).name;
    }
    tp::fit_file_name = tp::file_name;
    tp::fit_file_format = tp::Num_file_format;
  }
  load_data_file(false);
  // Asked again after loading, since the load can turn a column of a split file into pattern 1.
  const int p = displayed_pattern();
  observations o;
  // The ends may come in either order, hence min and max. A pattern that is not in the store
  // counts as 0 points and leaves through no_observations.
  const int nobs = tp::Npat >= 1 && p <= tp::Npat
                       ? window_observations(p, std::min(tof::ain, tof::afin), std::max(tof::ain, tof::afin), o)
                       : 0;
  if (no_observations(nobs)) {
    abort = true;
    return;
  }
  // The range shrinks to points that exist: asked for 5000 to 9000 with data at 5003 and 8998, it
  // becomes 5003 to 8998. The swap serves data stored in descending order.
  tof::ain = o.x(1);
  tof::afin = o.x(nobs);
  if (tof::ain > tof::afin) std::swap(tof::ain, tof::afin);
  // The outer background points move to the new ends so that the background spans the whole
  // window. refuse_job has ensured at least two points, so these are different slots.
  tof::bac_pos(1) = tof::ain;
  tof::bac_pos(tof::n_ba) = tof::afin;

  float chi2 = 0.0f;
  // No work is wanted after each pass, hence the empty function. keep_variances_positive is the
  // limit that shortens trial steps of the model.
  if (!fit_cycles(tof::sum_jorgensen_vondreele_peaks, o, nobs, tof::c, tof::vs, win, lines, chi2, tof::ain, tof::afin,
                  {}, tof::keep_variances_positive)) {
    close_result_files();
    abort = true;
    return;
  }
  tof_output_files(nobs, o.x, o.y, o.yc);
  // Adds the peak rows to ref_file, so it has to run before close_result_files.
  tof_zlf_output_window(chi2, nobs, o.y, o.yc, o.w);
  close_result_files();
  // A continuation flag of 1 means another job follows, and the display is then left alone. Runs
  // from an input file or the peak search show "_TOF.prf" from tof_zelfit_procedure instead.
  if (tof::icont != 1 && !tp::fit_from_pik && !tp::peak_search) tof_fit_final_plot(o.x, o.y, o.yc, nobs, false);
}

}  // namespace

// Each job's remaining lines are read in file order: the d to TOF coefficient, six globals with
// flags, the background, the peaks. Returning false tells run_fit_jobs that the unit is already
// closed.
void tof_profile_fitting_start(bool& abort) {
  run_fit_jobs(false, tof::title, "! Unknown format !", tof::icont,
               [&abort](int unit, std::string& line, const job_line& j) {
    take_job(j, {tof::ain, tof::afin, tof::n_ba, tof::npeakx, tof::itype, tof::jobtyp, tof::icont, tof::c});
    if (!read_values(unit, line, std::vector<ff::in_item>{tof::d_to_tof})) {
      wrong_format(unit);
      return false;
    }
    // Checked before the background and peak lines are stored, as they would otherwise run past
    // the arrays. The count is formed in 64 bits because 400000000 peaks would give 2.4e9, beyond
    // a 32-bit int.
    if (job_refused(unit, tof::n_ba, max_tof_background, j.npeak, 6LL + tof::n_ba + 6LL * j.npeak, j.icyc, abort))
      return false;
    for (int i = 1; i <= 6; ++i)
      if (!read_values(unit, line, std::vector<ff::in_item>{tof::vs.pv(i), tof::vs.code(i)})) {
        wrong_format(unit);
        return false;
      }
    if (!read_background_and_peaks(unit, line, tof::vs, tof::bac_pos, tof::n_ba, 6, j.npeak, tof_peak, 6, tof::ain,
                                   tof::afin))
      return false;
    tof::vs.np = 6 + tof::n_ba + 6 * j.npeak;
    // The lambda returns true even when the fit set abort, because the unit is still open and is
    // left for run_fit_jobs to close.
    tof_profile_fitting(abort);
    return true;
  });
}

namespace {

// Common exit when no resolution can be had: the selection flags are cleared, the reload item is
// greyed or enabled, and the redraw removes the marks of the clicks.
void end_without_fit(bool gray_reload) {
  tp::add_peaks = tp::load_irf_file = tp::zelfit_calcul = false;
  realwin::update_menu_item(reload_data_file_item, gray_reload ? realwin::MENU_GRAYED : 0);
  services::init_grad();
  calc::redraw();
}


// The item counts 14 and 43 must match the formula for nb_item in tof_zelfit_procedure.
const fit_procedures& tof_procedures() {
  static const fit_procedures f{tof_profile_fitting, tof_profile_fitting_start, tof_dialog_box_zelfit_parameters,
                                14, 43, &tof::c.icyc, true};
  return f;
}

}  // namespace

// Runs from the peak search or an input file take the automatic route and then show the profile
// file. Otherwise the clicked model gets a resolution file, its heights become intensities, and
// the dialog takes over.
void tof_zelfit_procedure() {
  bool abort = false;
  if (tp::peak_search || tp::fit_from_pik) {
    if (!automatic_routes(tof_procedures(), tp::peak_search, abort)) return;
    tp::prof_fit_format.selected = tp::prof_fit_format.prf != 0 ? tp::prof_fit_format.prf : 101;
    show_fit_result(tof::filecode + "_TOF.prf", tp::prof_fit_format.selected);
    return;
  }

  tp::nb_item = 14 * tp::npeak + 43;
  // Skipped when the fit is repeated: the intensities are already areas by then, and a second pass
  // would multiply them by the width again.
  if (!tp::zelfit_again) {
    if (trimmed(tp::scroll_name.irf).empty()) {
      std::string name;
      if (realwin::get_open_file_name(name, "Select an IRF file (IRESO=5):", tp::data_directory,
                                      {{"IRF files", "*.IRF"}}))
        tp::scroll_name.irf = name;
      if (trimmed(tp::scroll_name.irf).empty()) {
        end_without_fit(false);
        return;
      }
    }
    tp::IRESO = 5;
    // The read flag then tells of this file only (the reader clears it on a
    // failure and leaves it as it was otherwise).
    tp::Lecture_ok = true;
    calc::read_irf_file("yes");
    if (!tp::Lecture_ok) {
      tp::Lecture_ok = true;
      end_without_fit(tp::multi_bank_file);
      return;
    }
    // Clicked heights to integrated intensities with the resolution's
    // width at each peak's own d-spacing.
    for (int k = 1; k <= tp::npeak; ++k) {
      const int p = tof_peak(k);
      // A zero coefficient gives d = 0 instead of a division by zero, and the variance is then the
      // Sig-0 term alone.
      const double d = tof::d_to_tof != 0.0f ? tof::vs.pv(p) / tof::d_to_tof : 0.0;
      const double s2 = tof::vs.pv(3) * d * d * d * d + tof::vs.pv(4) * d * d + tof::vs.pv(5);
      // Area is taken as height times FWHM, with FWHM = sqrt(8 ln2 * variance). A variance of 100
      // gives 23.55, so a height of 200 becomes about 4710. A negative variance is cut to 0, which
      // avoids a NaN but makes the intensity 0.
      tof::vs.pv(p + 1) *= float(std::sqrt(std::max(0.0, 8.0 * std::log(2.0) * s2)));
    }
  }
  dialog_loop(tof_procedures());
}

// The first two left clicks set the background ends and later ones add a peak each. A right click
// starts the fit or, without peaks, ends the selection.
int tof_zelfit_proc(int event, int px, int py, int window) {
  // Two background points occupy slots 7 and 8, so the first clicked peak starts at slot 9.
  tof::n_ba = 2;
  if (event == realwin::EVENT_LBUTTON_CLICK) {
    float x = 0, y = 0;
    if (!selection_click(px, py, x, y)) return 0;
    const int s = ++tp::zelfit_selected_point;
    const int surface = realwin::restart_autopaint(window);
    realwin::new_pen(surface, realwin::rgb(255, 0, 0));
    int a = 0, b = 0;
    plot::get_coord_pixel(x, y, a, b);
    realwin::new_brush(surface, realwin::rgb(255, 0, 0));
    realwin::draw_circle(surface, a, b, 3, true);
    if (s == 1) {
      tof::ain = x;
      tof::bac_pos(1) = x;
      tof::vs.pv(7) = y;
      selection_background(1, x, y, tof::bac_pos(1), tof::bac_pos(2), tof::vs.pv(7), tof::vs.pv(8));
      status_text("Mouse: Left : select right background / Right: cancel");
    } else if (s == 2) {
      tof::afin = x;
      tof::bac_pos(2) = x;
      tof::vs.pv(8) = y;
      selection_background(2, x, y, tof::bac_pos(1), tof::bac_pos(2), tof::vs.pv(7), tof::vs.pv(8));
      status_text("Mouse: Left: select intensity and position / Right: cancel");
    } else if (s == tp::npeak + 3) {
      const int k = tp::npeak + 1;
      const int p = 7 + tof::n_ba + 6 * (k - 1);
      tof::vs.pv(p) = x;
      // Only the height above the background line is stored here; tof_zelfit_procedure later turns
      // it into an integrated intensity.
      tof::vs.pv(p + 1) = y - background_line(x);
      int c = 0, d = 0;
      plot::get_coord_pixel(x, background_line(x), c, d);
      realwin::draw_line(surface, c, d, a, b);
      tp::npeak = k;
    }
    realwin::end_autopaint(surface);
  } else if (event == realwin::EVENT_RBUTTON_CLICK) {
    status_text("");
    if (tp::npeak >= 1) {
      if (tp::zelfit_calcul) tof_zelfit_procedure();
    } else {
      end_selection_without_peaks();
    }
  } else if (event == realwin::EVENT_MOUSEMOVE) {
    show_cursor(px, py);
  }
  return 0;
}

}  // namespace tarquil::fit
