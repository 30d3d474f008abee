// The constant-wavelength single-peak fit: the mouse selection of the
// window and peaks, the driver (peak search, fit input file or mouse, then
// the dialog and the run), the reader of fit input files and the fitting run
// around marquardt_fit with the pseudo-Voigt model.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_optimization_lsq.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/calc/tqr_simulation.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_detail.h"
#include "plotter/fit/tqr_fit_run.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_window.h"

namespace tarquil::fit {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace lsq = crystlib::optimization_lsq;
namespace plot = tarquil::tqr_plot;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

// ---------------------------------------------------------------- shared run pieces

void status_text(std::string_view text) {
  // The status fields are created on first use, so a caller need not prepare the bar.
  if (main_window::status_fields.empty()) main_window::new_status();
  realwin::set_status_item(main_window::status_fields, 1, text);
  main_window::show_status_bar();
}

// Loads an existing file into memory without its last drop_last lines, so that new lines follow
// the kept ones; a file that does not exist yet starts with the header instead. With 12 lines and
// drop_last = 3, nine remain; a drop_last above the line count leaves none. Nothing reaches the
// disk until the file is closed.
void open_result_file(result_file& f, const std::string& name, const std::vector<std::string>& header,
                      int drop_last) {
  f.name = name;
  f.open = true;
  f.lines.clear();
  if (un::file_exists(name)) {
    const int u = un::free_unit();
    if (u != 0 && un::open_unit(u, name, "old", "asis", "read") == 0) {
      for (std::string l; un::read_record(u, l) == 0;) f.lines.push_back(l);
      un::close_unit(u);
    }
    const int keep = std::max(0, static_cast<int>(f.lines.size()) - std::max(0, drop_last));
    f.lines.resize(static_cast<std::size_t>(keep));
  } else {
    f.lines = header;
  }
}

namespace {

// The open flag decides whether anything is written, so a file that the run did not open is left
// alone. Clearing flag and lines makes a second close do nothing.
void close_result_file(result_file& f) {
  if (!f.open) return;
  write_whole(f.name, f.lines);
  f.open = false;
  f.lines.clear();
}

}  // namespace

// Every exit of a run after its files are opened must come through here, since the collected lines
// are written only now. It can be called again without effect, because the flags and the unit are
// reset.
void close_result_files() {
  for (result_file* f : {&ref_file, &irf_file, &rst_file, &ipc_file}) close_result_file(*f);
  if (out_unit != 0) {
    un::close_unit(out_unit);
    out_unit = 0;
  }
}

// Unlike the collected result files, this report is replaced at each run and written line by line.
// On failure out_unit goes back to 0, which makes out_line drop its text.
bool open_out_file(const std::string& name) {
  out_unit = un::free_unit(20, 400);
  if (out_unit == 0 || un::open_unit(out_unit, name, "replace", "asis", "write") != 0) {
    realwin::message_box("Problem opening " + name, "Tarquil", realwin::MB_ICONEXCLAMATION);
    out_unit = 0;
    return false;
  }
  return true;
}

void out_line(const std::string& text) {
  if (out_unit != 0) un::write_record(out_unit, text);
}

// One format can yield several records, for example through a slash, and each becomes a line of
// its own.
void out_lines(const std::string& fmt, ff::out_list items) {
  for (const std::string& l : ff::write_records(fmt, items)) out_line(l);
}

void log_banner(const char* program, const char* version) {
  fit_log("            ------------------------------------ ");
  fit_log(program);
  fit_log(version);
  fit_log("            ------------------------------------ ");
}

void out_preamble_head(const char* program, const char* version, const std::string& title) {
  out_line(" ");
  out_line(" ");
  out_line("            ------------------------------------ ");
  out_line(program);
  out_line("                  tarquil single-peak profile fitting");
  out_line(version);
  out_line("            ------------------------------------ ");
  out_line("");
  out_line(" => TITLE: " + title);
}

// Builds the lines once for both the report and the log. The peak count comes from the plotter's
// state and not from an argument, so tp::npeak must be set before the call.
std::vector<std::string> job_summary(const job_summary_texts& t, float ain, float afin, int n_ba, int icyc) {
  return {t.heading,
          ff::write(t.real_fmt, {t.init, ain}),
          ff::write(t.real_fmt, {t.fin, afin}),
          ff::write(t.int_fmt, {t.peaks, tp::npeak}),
          ff::write(t.int_fmt, {t.background, n_ba}),
          ff::write(t.int_fmt, {t.cycles, icyc})};
}

// Here first is the slot before the first background value: with first = 9, point 1 is read from
// slot 10. This differs from fit_background::value, whose first is the slot of point 1 itself.
std::vector<std::string> background_block(const farray<float, 1>& pos, const lsq::fit_parameter_vector& vs, int n,
                                          int first) {
  std::vector<std::string> l = {" => Background parameters", "      Scatt. Variable     Background  Flag"};
  for (int i = 1; i <= n; ++i) l.push_back(ff::write("(2F18.4,I4)", {pos(i), vs.pv(first + i), vs.code(first + i)}));
  return l;
}

namespace {

// Puts the pattern's points in increasing abscissa (intensities and
// deviations follow).
void sort_displayed_pattern(int p) {
  const int n = tp::nombre_de_points(p);
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  // The run takes the first and last observation as the ends of the window, which holds only for
  // increasing abscissae. A pattern already in order returns here without being copied.
  bool sorted = true;
  for (int i = 2; i <= n; ++i)
    if (tp::X(i, p) < tp::X(i - 1, p)) sorted = false;
  if (sorted) return;
  // The sort is stable, so points with equal abscissae keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tp::X(a, p) < tp::X(b, p); });
  const bool with_sigma = tp::sigma_arrays && p <= tp::sigY.size(2);
  // The reordered values go through temporaries, because writing straight into the pattern would
  // overwrite points still to be read.
  std::vector<float> xs(order.size()), ys(order.size()), ss(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    xs[k] = tp::X(order[k], p);
    ys[k] = tp::Y(order[k], p);
    if (with_sigma) ss[k] = tp::sigY(order[k], p);
  }
  for (int i = 1; i <= n; ++i) {
    tp::X(i, p) = xs[i - 1];
    tp::Y(i, p) = ys[i - 1];
    if (with_sigma) tp::sigY(i, p) = ss[i - 1];
  }
}

}  // namespace

// Gives a deviation above zero in every case, because window_observations divides by its square. A
// positive finite stored value is used first, then the square root of the intensity, then 1: an
// intensity of 400 without a stored deviation gives 20, an intensity of 0 or below gives 1.
float point_sigma(int i, int p) {
  float s = 0.0f;
  if (tp::sigma_arrays && p <= tp::sigY.size(2) && p <= tp::sigma.size() && tp::sigma(p)) s = tp::sigY(i, p);
  if (s > 0.0f && std::isfinite(s)) return s;
  const float y = tp::Y(i, p);
  const float r = y > 0.0f ? std::sqrt(y) : 0.0f;
  return r > 1.0e-5f ? r : 1.0f;
}

int window_observations(int p, float lo, float hi, observations& o) {
  const int n = tp::nombre_de_points(p);
  // The first pass only counts, to size the arrays. Its test must select the same points as the
  // one in the second pass, or j would run past the end.
  int nobs = 0;
  for (int i = 1; i <= n; ++i)
    if (tp::X(i, p) >= lo && tp::X(i, p) <= hi) ++nobs;
  o = observations(nobs);
  int j = 0;
  for (int i = 1; i <= n; ++i) {
    const float xi = tp::X(i, p);
    // Both bounds belong to the window. An abscissa that is not a number fails the comparison and
    // is skipped, as in the count above.
    if (!(xi >= lo && xi <= hi)) continue;
    ++j;
    o.x(j) = xi;
    o.y(j) = tp::Y(i, p);
    const float s = point_sigma(i, p);
    // The weight is the inverse variance: a deviation of 20 gives 0.0025.
    o.w(j) = 1.0f / (s * s);
  }
  return nobs;
}

namespace {

// False when marquardt_fit refused the job, stopped before a cycle or met a
// value of the model that is no finite number.
bool fit_gave_result(const farray<std::string, 1>& lines, bool reached) {
  // This comes first, so that not even a converged fit counts once a value was not finite. After
  // it a cycle line in the listing proves that at least one cycle ran, and a job without cycles
  // passes if no error was raised.
  if (lsq::err_lsq_not_finite) return false;
  if (reached) return true;
  for (int i = 1; i <= lines.size(); ++i)
    if (lines(i).rfind(" => Cycle No.:", 0) == 0) return true;
  return !lsq::err_lsq;
}

void show_cycle_lines(int win, const farray<std::string, 1>& lines) {
  for (int i = 1; i <= lines.size(); ++i) {
    // The first blank line ends the listing; what follows in the array is not shown.
    if (trimmed(lines(i)).empty()) break;
    realwin::write_scroll_line(win, lines(i));
  }
}

void add_angular_range(float lo, float hi) {
  // When the table is full the range is dropped without a message. Both the nominal limit and the
  // real array size are tested, so the writes below stay in bounds.
  if (tp::nb_angular_ranges >= tp::n_excluded_max || tp::nb_angular_ranges >= tp::ALOW.size()) return;
  ++tp::nb_angular_ranges;
  tp::ALOW(tp::nb_angular_ranges) = lo;
  tp::AHIGH(tp::nb_angular_ranges) = hi;
}

// The model at the values the fit kept, over the observations, with its
// derivatives (the widths' s.u. take them): a fit that ends on a rejected
// step leaves the calculated values, and the model's per-peak widths and
// mixings, at that step's values, not at those written. False when a value
// is no finite number (a job of no cycles never had its start tried).
bool evaluate_at_kept(lsq::lsq_model model, observations& o, int nobs, const lsq::fit_parameter_vector& vs) {
  // At least one element is allocated, so a job with every parameter held still has valid arrays
  // to hand to the model.
  farray<float, 1> a(std::max(1, vs.np)), der(std::max(1, vs.np));
  int j = 0;
  for (int k = 1; k <= vs.np; ++k)
    if (vs.code(k) != 0) a(++j) = vs.pv(k);
  bool finite = true;
  // The loop must start at i = 1, because that call makes the model unpack a and set up its
  // per-peak values. It continues after a bad value, so that yc holds one consistent pass.
  for (int i = 1; i <= nobs; ++i) {
    model(i, o.x(i), o.yc(i), a, &der);
    finite = finite && std::isfinite(o.yc(i));
  }
  return finite;
}

}  // namespace

// Runs rounds of marquardt_fit until convergence, a failure or the user's No. It returns whether
// any round gave a result, so a failure in a later round still returns true when an earlier one
// succeeded.
bool fit_cycles(lsq::lsq_model model, observations& o, int nobs, lsq::fit_conditions& c,
                lsq::fit_parameter_vector& vs, int win, farray<std::string, 1>& lines, float& chi2, float lo, float hi,
                const std::function<void()>& each_pass, lsq::lsq_step_limit limit) {
  bool result = false;
  for (;;) {
    lsq::init_err_lsq();
    lsq::marquardt_fit(model, o.x, o.y, o.w, o.yc, nobs, c, vs, out_unit, chi2, &lines, limit);
    show_cycle_lines(win, lines);
    const bool gave = fit_gave_result(lines, c.reached);
    // The model is evaluated again before each_pass is called, because the callback may read the
    // widths that the last pass left in the model's state.
    if (gave && !evaluate_at_kept(model, o, nobs, vs)) {
      // Raising the flags here sends a non-finite model through the same message and exit as a
      // failure inside the fit.
      lsq::err_lsq = lsq::err_lsq_not_finite = true;
      lsq::ERR_MESS_LSQ = lsq::model_not_finite_message;
    }
    if (!gave || lsq::err_lsq_not_finite) {
      realwin::message_box(trimmed(lsq::ERR_MESS_LSQ), "Profile fitting");
      fit_log(trimmed(lsq::ERR_MESS_LSQ));
      return result;
    }
    result = true;
    if (each_pass) each_pass();
    if (c.reached) {
      realwin::message_box(" Convergence Reached! ", " Profile fitting ");
      fit_log(" => Profile fitting:  Convergence Reached !");
      fit_log("");
      // A repeated fit covers a window that is already in the table, so only a first fit adds its
      // range.
      if (!tp::zelfit_again) add_angular_range(lo, hi);
      tp::plot_in_excluded_regions = true;
      return true;
    }
    // Refusing another round is no failure: the values of the last round stand and the caller
    // writes them out.
    if (realwin::message_box("Continue ?", "Profile fitting", realwin::MB_YESNO | realwin::MB_ICONQUESTION) !=
        realwin::IDYES)
      return true;
  }
}

// On an empty window this also closes the result files, so the caller only has to set its abort
// flag and return.
bool no_observations(int nobs) {
  if (nobs > 0) return false;
  realwin::message_box(" => No data in the fitting window", "Profile fitting");
  fit_log(" => No data in the fitting window");
  close_result_files();
  return true;
}

void take_data_folder() {
  std::string name, dir;
  macros::get_name_directory(tp::scroll_name.selected, name, dir);
  // Without a selected name the folder and short name of an earlier choice stay in force.
  if (!trimmed(tp::scroll_name.selected).empty()) {
    tp::fichier_reduit = name;
    tp::data_directory = dir;
  }
}

// Runs a fit that needs no mouse selection, from the peak search or from an input file. It returns
// true only when the caller should go on to display the result.
bool automatic_routes(const fit_procedures& f, bool from_search, bool& abort) {
  if (from_search) {
    const int p = displayed_pattern();
    if (p <= tp::my_diffracto.size() && tp::my_diffracto(p) == 0) dialogs::dialog_box_diffractometer();
    // The dialog may be left without a choice; a pattern that still has no diffractometer type
    // ends the route before any fit.
    if (p <= tp::my_diffracto.size() && tp::my_diffracto(p) == 0) return false;
    // Zero cycles would leave the searched peaks unrefined, so the count is set to 20. Any other
    // value is kept.
    if (*f.icyc == 0) *f.icyc = 20;
    f.run(abort);
  } else {
    f.start(abort);
    // A cancelled file choice and a malformed file both leave click_on_ok at 0. This is separate
    // from abort, which reports a refused job or a run without a result.
    if (tp::click_on_ok == 0) {
      tp::peak_search = false;
      return false;
    }
  }
  if (abort) {
    tarquil::tqr_window_services::destroy_reading_data_box();
    if (realwin::window_exists(tp::tmp_window)) realwin::destroy_window(tp::tmp_window);
    tp::tmp_window = 0;
    return false;
  }
  return true;
}

// Alternates between the parameter dialog and the run. It leaves after one run, on cancel, or when
// the user goes back to the plot to add peaks; only the first two reach the redraw at the end.
void dialog_loop(const fit_procedures& f) {
  bool abort = false;
  for (;;) {
    do {
      f.dialog();
    } while (reopen_dialog || (f.tof && !tp::Lecture_ok));
    if (tp::add_peaks) {
      if (!f.tof) {
        // Leaves with zelfit_calcul untouched. The next right click in the plot converts the new
        // peaks and enters the driver again.
        status_text("Mouse: Left: select intensity / Right: Valid & cancel");
        return;
      }
      realwin::message_box("! This option is not currenly available !", "Tarquil:");
      tp::add_peaks = false;
    }
    if (tp::npeak != 0 && tp::zelfit_calcul) {
      f.run(abort);
      plot::calcul_extrema();
      tp::zelfit_calcul = false;
      // Marks the next run as a repetition, which makes it replace the peak lines of this one in
      // the result files and skip adding the angular range again.
      tp::zelfit_again = true;
      main_window::general_status_bar();
      main_window::show_status_bar();
      break;
    }
    if (tp::load_irf_file || tp::zelfit_calcul) {
      // The peak count may have changed, so the number of dialog items is worked out again before
      // the dialog reopens. For the constant-wavelength fit 3 peaks give 10 * 3 + 55 = 85.
      tp::nb_item = f.items_per_peak * tp::npeak + f.items_fixed;
      continue;
    }
    // Reached when the dialog asks for neither a run nor a resolution file, which is a cancel: the
    // selection is forgotten.
    tp::zelfit_again = false;
    tp::npeak = 0;
    status_text("");
    if (realwin::window_exists(tp::IRF_IRESO_window)) realwin::destroy_window(tp::IRF_IRESO_window);
    tp::IRF_IRESO_window = 0;
    break;
  }
  realwin::update_menu_item(reload_data_file_item, 0);
  services::init_grad();
  calc::redraw();
}

void show_cursor(int px, int py) {
  float x = 0, y = 0;
  plot::get_position_curseur(px, py, x, y);
  plot::affichage_coordonnees(x, y);
}

void load_data_file(bool pending_test) {
  if (tqr_file::column_patterns && tp::Npat >= 1) {
    // A file split into column patterns: the column on screen becomes the
    // only pattern, with counting deviations.
    const int p = displayed_pattern();
    if (p > tp::Npat) return;
    const int n = tp::nombre_de_points(p);
    const bool with_sigma = tp::sigma_arrays && tp::sigY.size(2) >= 1;
    // Column p is copied over column 1 point by point; for p = 1 each value lands on itself. The
    // deviations are recomputed from the intensities, with 1 where the root is practically zero.
    for (int i = 1; i <= n; ++i) {
      tp::X(i, 1) = tp::X(i, p);
      tp::Y(i, 1) = tp::Y(i, p);
      const float r = tp::Y(i, 1) > 0.0f ? std::sqrt(tp::Y(i, 1)) : 0.0f;
      if (with_sigma) tp::sigY(i, 1) = r > 1.0e-5f ? r : 1.0f;
    }
    tp::nombre_de_points(1) = n;
    tp::data_file(1) = tp::data_file(p);
    // The flag is set only if deviations were really stored, so point_sigma does not read an
    // unfilled column.
    if (tp::sigma.size() >= 1) tp::sigma(1) = with_sigma;
    tp::Npat = 1;
    tp::num_file_on_screen = 1;
    return;
  }
  // The file is read only when no pattern is in memory or, if the caller asks for that test, when
  // a new selection is waiting. A repeated fit otherwise works on the loaded data.
  if (tp::Npat == 0 || (pending_test && tp::select_files)) {
    tqr_file::data_file_name = tp::file_name;
    tqr_file::numero_format = tp::Num_file_format;
    tqr_file::lecture_fichier();
    tp::select_files = false;
  }
}

namespace {

// Settles which data file the fit uses. With from_zlf the name and format come from the second and
// third lines of the earlier profile file, each after its colon; otherwise they come from the
// pattern on screen.
void choose_data(bool from_zlf) {
  if (from_zlf) {
    const int u = un::free_unit();
    if (u != 0 && un::open_unit(u, cw::filecode + "_PF.ZLF", "old", "asis", "read") == 0) {
      std::string l1, l2, l3;
      un::read_record(u, l1);
      un::read_record(u, l2);
      un::read_record(u, l3);
      un::close_unit(u);
      const std::size_t c2 = l2.find(':'), c3 = l3.find(':');
      if (c2 != std::string::npos) {
        std::string name = l2.substr(c2 + 1);
        name.erase(0, name.find_first_not_of(' '));
        tp::file_name = trimmed(name);
      }
      // Read into a copy, so a line that does not convert leaves the current format number alone.
      int fmt = tp::Num_file_format;
      if (c3 != std::string::npos && ff::read(l3.substr(c3 + 1), "*", {fmt}).iostat == 0) tp::Num_file_format = fmt;
    }
    tp::fit_file_name = tp::file_name;
    tp::fit_file_format = tp::Num_file_format;
    return;
  }
  const int p = displayed_pattern();
  if (p >= 1 && p <= tp::MaxCourbes && tp::Npat >= 1) {
    tp::Num_file_format = tp::data_file(p).format;
    tp::file_name = tp::data_file(p).name;
  }
  tp::fit_file_name = tp::file_name;
  tp::fit_file_format = tp::Num_file_format;
  // For this format the fit's name is the selected entry, not the name stored with the pattern.
  if (tp::Num_file_format == 57) tp::fit_file_name = tp::scroll_name.selected;
}

}  // namespace

// ---------------------------------------------------------------- the run

namespace {

// Initialised by position: the heading, the formats for reals and integers, then the labels in the
// order job_summary prints them.
const job_summary_texts cwl_summary{" => 2Theta range, peaks and cycles read ",
                                    "(A,1X,F12.6)",
                                    "(A,1X,I5)",
                                    " => 2Theta(init)    :",
                                    " => 2Theta(fin )    :",
                                    " => Number of peaks :",
                                    " => Number of background points :",
                                    " => Number of cycles:"};

// Prints the starting values, so it has to run before the fit changes cw::vs. It also comes after
// the ratio has been cleared for single-wavelength jobs, so the report shows the value in use.
void cwl_preamble(const std::string& title) {
  out_preamble_head("                  --- PROGRAM: ZELFIT ---", "                 (version 3.0 October 1998) ", title);
  out_line("");
  for (const std::string& l : job_summary(cwl_summary, cw::ain, cw::afin, cw::n_ba, cw::c.icyc)) out_line(l);
  out_lines("(A,2F14.6)", {" => Wave (A)               :", job_lambda1(), job_lambda2()});
  out_line("");
  out_line(" => Global parameters                 Flag");
  static const char* const g[3] = {" => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:",
                                   " => Asymmetry parameter D_L:"};
  for (int j = 1; j <= 3; ++j) out_lines("(A,F14.6,I3)", {g[j - 1], cw::vs.pv(j), cw::vs.code(j)});
  out_line("");
  out_line("      Profile Parameters for Pseudo-Voigt");
  out_line("        pV(x) = ETA* L(x) + (1-ETA)* G(x)");
  out_line("    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT");
  out_line("    ETA  = Eta0 + X * 2T ");
  out_line("");
  static const char* const q[6] = {" => Parameter  U           :", " => Parameter  V           :",
                                   " => Parameter  W           :", " => Parameter  Z           :",
                                   " => Parameter Eta0         :", " => Parameter  X           :"};
  for (int j = 4; j <= 9; ++j) out_lines("(A,F14.6,I3)", {q[j - 4], cw::vs.pv(j), cw::vs.code(j)});
  out_line("");
  // Slots 1 to 9 hold the globals, so 9 is the offset that puts background point 1 in slot 10.
  for (const std::string& l : background_block(cw::bac_pos, cw::vs, cw::n_ba, 9)) out_line(l);
  out_line("");
  out_line("      Position      Intensity      D-Gamma         D-Eta          Flags");
  out_line("");
  for (int k = 1; k <= tp::npeak; ++k) {
    const int p = cwl_peak(k);
    out_lines("(F14.6,F14.2,2F14.6,5X,4I3)", {cw::vs.pv(p), cw::vs.pv(p + 1), cw::vs.pv(p + 2), cw::vs.pv(p + 3),
                                               cw::vs.code(p), cw::vs.code(p + 1), cw::vs.code(p + 2),
                                               cw::vs.code(p + 3)});
  }
}

void cwl_log_model(const std::string& title) {
  // Returns before any formatting when no log is kept.
  if (!tp::log_file) return;
  fit_log("");
  fit_log("");
  log_banner("                  --- PROGRAM: ZELFIT ---", "                 (version 4.0 December 2003) ");
  fit_log(" => TITLE: " + title);
  for (const std::string& l : job_summary(cwl_summary, cw::ain, cw::afin, cw::n_ba, cw::c.icyc)) fit_log(l);
}

void cwl_log_parameters() {
  if (!tp::log_file) return;
  fit_log(ff::write("(A,2F14.6)", {" => Wave (A)                :", job_lambda1(), job_lambda2()}));
  fit_log(" => Global parameters                   Flag");
  static const char* const g[3] = {" => Kalph2/Kalph1 ratio     : ", " => Asymmetry parameter(S_L): ",
                                   " => Asymmetry parameter(D_L): "};
  for (int j = 1; j <= 3; ++j) fit_log(ff::write("(A,F14.6,I3)", {g[j - 1], cw::vs.pv(j), cw::vs.code(j)}));
  fit_log("      Profile Parameters for Pseudo-Voigt");
  fit_log("        pV(x) = ETA* L(x) + (1-ETA)* G(x)");
  fit_log("    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT");
  fit_log("    ETA  = Eta0 + X * 2T ");
  static const char* const q[6] = {" => Parameter  U        :", " => Parameter  V        :", " => Parameter  W        :",
                                   " => Parameter  Z        :", " => Parameter Eta0      :", " => Parameter  X        :"};
  for (int j = 4; j <= 9; ++j) fit_log(ff::write("(A,F14.6,I3)", {q[j - 4], cw::vs.pv(j), cw::vs.code(j)}));
  for (const std::string& l : background_block(cw::bac_pos, cw::vs, cw::n_ba, 9)) fit_log(l);
  fit_log("      Position      Intensity      D-Gamma         D-Eta          Flags");
  for (int k = 1; k <= tp::npeak; ++k) {
    const int p = cwl_peak(k);
    fit_log(ff::write("(F14.6,F14.2,2F14.6,5X,4I3)", {cw::vs.pv(p), cw::vs.pv(p + 1), cw::vs.pv(p + 2),
                                                       cw::vs.pv(p + 3), cw::vs.code(p), cw::vs.code(p + 1),
                                                       cw::vs.code(p + 2), cw::vs.code(p + 3)}));
  }
  // npvar must have been counted before this call; the run does so right after its last change to
  // the codes.
  fit_log(ff::write("(A,I4)", {" => Total number of refined parameters: ", cw::c.npvar}));
}

}  // namespace

// Tests the limits shared by the runs and the file readers, and reports the first one broken. np
// is a long long because a reader passes a count computed from an unchecked number in the file,
// which could overflow an int.
bool refuse_job(int n_ba, long long np, int icyc) {
  // The run places the first and the last background point on the two ends of the window, so it
  // needs two distinct points.
  if (n_ba < 2) {
    realwin::message_box(" ! A fit needs at least two background points !", "Profile fitting");
    fit_log(" => ! A fit needs at least two background points !");
    return true;
  }
  if (np > lsq::max_fit_params) {
    // Capped at 9999, because a larger number does not fit the I4 field and would print as
    // asterisks.
    const int shown = static_cast<int>(std::min<long long>(np, 9999));
    realwin::message_box(ff::write("(A,I4,A)", {" ! Too many parameters (", shown, " > 500) !"}), "Profile fitting");
    fit_log(" => ! Too many parameters in the fit !");
    return true;
  }
  // Zero cycles are allowed and only evaluate the start. The bounds also protect the listing
  // array, which is sized from this number.
  if (icyc < 0 || icyc > max_cycles) {
    realwin::message_box(" ! The number of cycles must lie between 0 and 999 !", "Profile fitting");
    fit_log(" => ! The number of cycles must lie between 0 and 999 !");
    return true;
  }
  return false;
}

int cycle_window(const char* title, const std::string& job) {
  // The window is kept between fits, so a repeated fit adds its title and cycles below the earlier
  // ones.
  if (!realwin::window_exists(tp::zelfit_chi2_window))
    tp::zelfit_chi2_window = calc::result_window(title, 0.05, 0.05, 0.45, 0.35, true);
  realwin::write_scroll_line(tp::zelfit_chi2_window, " TITLE: " + job);
  realwin::write_scroll_line(tp::zelfit_chi2_window, "", 0);
  return tp::zelfit_chi2_window;
}

int count_free(const lsq::fit_parameter_vector& vs, int np) {
  int n = 0;
  // Any non-zero code counts as free. This is the test evaluate_at_kept uses for packing, so the
  // two agree on the number of values.
  for (int i = 1; i <= np; ++i)
    if (vs.code(i) != 0) ++n;
  return n;
}

// Describes what a fit of searched peaks holds fixed; for other fits the list is empty. The run
// calls it before the first cycle but after moving the window ends onto observations, so the range
// it names is the one really fitted.
std::vector<std::string> peak_search_fit_lines() {
  std::vector<std::string> l;
  if (!tp::peak_search || tp::fit_from_pik) return l;
  l.push_back(" => Fit of the peak search: parameters held at their preset values (not refined):");
  // The global parameters by name and value, a few to a line.
  std::string row = "   ";
  for (int j = 1; j <= 9; ++j) {
    if (cw::vs.code(j) != 0) continue;
    const std::string item = " " + trimmed(cw::vs.nampar(j)) + " =" + ff::write("(F10.5)", {cw::vs.pv(j)}) + ";";
    // Starts a new row before an item would carry the current one past 96 characters.
    if (row.size() + item.size() > 96) {
      l.push_back(row);
      row = "   ";
    }
    row += item;
  }
  // Three characters are the bare indent, so a row without any item is not written.
  if (row.size() > 3) l.push_back(row);
  // The background and the peaks by kind: all of them, some or none held.
  auto held_text = [](int held, int of, const std::string& what) {
    // For the background, 4 held of 4 gives "the values of all 4", and 2 of 4 gives "the values of
    // 2 of the 4".
    return held == of ? "the " + what + " of all " + std::to_string(of)
                      : "the " + what + " of " + std::to_string(held) + " of the " + std::to_string(of);
  };
  int background = 0;
  // Each comparison adds 1 for a held point and 0 for a free one.
  for (int k = 1; k <= cw::n_ba; ++k) background += cw::vs.code(9 + k) == 0;
  if (background > 0)
    l.push_back("    " + held_text(background, cw::n_ba, "values") + " background points");
  static const char* const kinds[4] = {"positions", "intensities", "width shifts (D-Gamma)", "shape shifts (D-Eta)"};
  for (int q = 0; q < 4; ++q) {
    int held = 0;
    for (int k = 1; k <= tp::npeak; ++k) held += cw::vs.code(cwl_peak(k) + q) == 0;
    if (held > 0) l.push_back("    " + held_text(held, tp::npeak, kinds[q]) + " peaks");
  }
  auto number = [](float v) { return crystlib::trim(ff::write("(F10.4)", {v})); };
  const float lo = std::min(cw::ain, cw::afin), hi = std::max(cw::ain, cw::afin);
  // The plot's range is compared below as formatted text, so a difference that four decimals do
  // not show adds no remark.
  std::string range = " => Range fitted: " + number(lo) + " to " + number(hi) + ", the whole range of the peak search";
  // The plot's window, when it shows another range.
  if (tp::last_X > tp::first_X && number(tp::first_X) + number(tp::last_X) != number(lo) + number(hi))
    range += " (the plot showed " + number(tp::first_X) + " to " + number(tp::last_X) + ")";
  l.push_back(range);
  return l;
}

namespace {

std::string job_title() {
  return tp::fit_from_pik ? trimmed(cw::title) : trimmed(tp::file_name);
}

}  // namespace

// Carries one job from the module state to its result files. The order matters: limits are tested
// before any file opens, codes are settled before the free parameters are counted, and the data
// are sorted before the window is cut. Once files are open, each early return closes them first.
void cwl_profile_fitting(bool& abort) {
  cw::c.reached = false;
  cw::filecode = fit_base_name(tp::fit_file_name, "tqr");
  cw::npeakx = tp::npeak;
  const int np = 9 + cw::n_ba + 4 * tp::npeak;
  if (refuse_job(cw::n_ba, np, cw::c.icyc)) {
    abort = true;
    return;
  }
  tp::IPC_file_exist = false;
  // The data file's folder and short name, which the headers of the result
  // files name.
  take_data_folder();

  // The result files: appended to (kept as lines until the run closes them).
  open_result_file(ref_file, cw::filecode + "_PF.REF", {}, 0);
  // Cleared first, so that a run which does not ask for this file cannot write one left open by an
  // earlier run.
  irf_file.open = false;
  if (tp::create_IRF_file) {
    // Old peak lines are removed only if this is a repeated fit and the run before it wrote this
    // file too; otherwise the lines at its end belong to other fits.
    const bool again = tp::zelfit_again && tp::create_IRF_file_previous_run;
    open_result_file(irf_file, cw::filecode + "_PF.IRF",
                     {"! My resolution function: 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L",
                      ff::write("(5X,I3,A)", {tp::npeak, "      ! <<== include number of points in the following list"})},
                     again ? previous_irf_lines : 0);
  }
  ipc_file.open = false;
  if (tp::create_IPC_file && tp::IRF_known && tp::X_space == 1) {
    tp::IPC_file_exist = un::file_exists(cw::filecode + "_PF.IPC");
    open_result_file(ipc_file, cw::filecode + "_PF.IPC", {}, 0);
  }
  rst_file.open = false;
  if (tp::X_space == 1) {
    std::vector<std::string> head{"! Tarquil profile fitting results:", "!   data file: " + trimmed(tp::fichier_reduit)};
    // The d column needs a wavelength. Without one the header leaves it out.
    if (job_lambda1() > tp::eps) {
      head.push_back(ff::write("(A,F8.5)", {"!    wave (A): ", job_lambda1()}));
      head.push_back("!");
      head.push_back("!   2theta(deg.)     sig_2theta    d(A)        Intensity  sig_int");
    } else {
      head.push_back("!");
      head.push_back("!   2theta(deg.)     sig_2theta    Intensity  sig_int");
    }
    head.push_back("!--------------------------------------------------------------------------------");
    open_result_file(rst_file, cw::filecode + "_PF.RST", head, tp::zelfit_again ? previous_rst_lines : 0);
  }
  const std::string title = job_title();
  if (!open_out_file(cw::filecode + "_PF.OUT")) {
    // The files opened above are closed here, although no fit takes place.
    close_result_files();
    abort = true;
    return;
  }
  cw_diffraction_pv::vs.np = np;
  // These job types have a single wavelength, so the ratio is set to zero and held. This must
  // precede count_free, or a refined ratio would still be counted.
  if (cw::jobtyp == 2 || cw::jobtyp == 4) {
    cw::vs.pv(1) = 0.0f;
    cw::vs.code(1) = 0;
  }
  cw::c.npvar = count_free(cw::vs, np);
  cwl_preamble(tp::fit_from_pik ? trimmed(tp::fichier_reduit) : trimmed(displayed_legend()));
  cw::set_nampar(cw::n_ba, tp::npeak);
  out_lines("(/,A,I4,/)", {" => Total number of refined parameters: ", cw::c.npvar});

  // One line per cycle and two more; refuse_job has already limited the cycle count.
  farray<std::string, 1> lines(cw::c.icyc + 2);
  cwl_log_model(title);
  const int win = cycle_window("L.S. refinement of CWL data:", title);
  cwl_log_parameters();

  // These job types only calculate a profile. They need no observations, and returning without
  // abort marks them as successful.
  if (cw::jobtyp == 3 || cw::jobtyp == 4) {
    calc::cwl_profile_simulation();
    close_result_files();
    return;
  }

  // A job from an input file already had its data file chosen when the input file was opened.
  if (!tp::fit_from_pik) choose_data(tp::file_.ZLF);
  load_data_file(true);
  const int p = displayed_pattern();
  // Covers both a failed load, which leaves no pattern, and a displayed pattern number beyond the
  // loaded ones.
  if (tp::Npat < 1 || p > tp::Npat) {
    realwin::message_box(" => No data in the fitting window", "Profile fitting");
    close_result_files();
    abort = true;
    return;
  }
  sort_displayed_pattern(p);
  observations o;
  const int nobs = window_observations(p, std::min(cw::ain, cw::afin), std::max(cw::ain, cw::afin), o);
  if (no_observations(nobs)) {
    abort = true;
    return;
  }
  // The window shrinks to the observations it holds, and the outer background points move with it.
  // With points every 0.02 starting at 20.02, a requested start of 20.01 becomes 20.02. Inner
  // background points keep their places.
  cw::ain = o.x(1);
  cw::afin = o.x(nobs);
  cw::bac_pos(1) = cw::ain;
  cw::bac_pos(cw::n_ba) = cw::afin;
  for (const std::string& l : peak_search_fit_lines()) out_line(l);

  // With more than 15 peaks no separate profiles are computed. The array then still gets one
  // column, so its dimensions stay valid.
  const int nsub = tp::npeak <= 15 ? tp::npeak : 0;
  farray<float, 2> sub(nobs, std::max(nsub, 1));
  float chi2 = 0.0f;
  if (!fit_cycles(cw::sum_pv_peaks, o, nobs, cw::c, cw::vs, win, lines, chi2, cw::ain, cw::afin, [&] {
        // Runs after each successful round, while the model's widths are those of the values kept,
        // which cwl_sub_profile depends on.
        if (nsub > 0) cw::cwl_sub_profile(nobs, o.x, nsub, sub);
      })) {
    close_result_files();
    abort = true;
    return;
  }
  cwl_output_files(nobs, o.x, o.y, o.yc, cw::itype, chi2);
  cwl_zlf_output_window(chi2, nobs, o.y, o.yc, o.w);
  close_result_files();
  if (tp::create_IRF_file)
    realwin::message_box(fit_base_name(tp::fit_file_name, "") + "_PF.IRF" + " FILE has been created", "Profile fitting");
  // Only a fit of mouse-selected peaks draws here. The other two routes show their result by
  // reading the profile file back in.
  if (cw::icont != 1 && !tp::fit_from_pik && !tp::peak_search)
    cwl_fit_final_plot(o.x, o.y, o.yc, nsub > 0 ? &sub : nullptr, nobs, false);
}

// ---------------------------------------------------------------- fit input files

namespace {

// The plotter's format number of a fit job's data-format code; -1 for a
// code the plotter does not read.
int format_of_itype(int itype) {
  // The numbering has gaps and no constant offset: code 9 stays 9, while 10 becomes 1 and 11
  // becomes 10. Codes such as 2 and 7 fall to the default, and the caller refuses the file.
  switch (itype) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    default: return -1;
  }
}

bool choose_input_file(std::string& name) {
  // Stays 0 unless a file is chosen, which is how automatic_routes learns of a cancel.
  tp::click_on_ok = 0;
  name.clear();
  if (!realwin::get_open_file_name(name, "Select Profile fitting input file to edit", tp::data_directory,
                                   {{"Profile fitting input files", "*.PIK;*.NEW"}}))
    return false;
  tp::click_on_ok = 1;
  std::string leaf, dir;
  macros::get_name_directory(name, leaf, dir);
  tp::data_directory = dir;
  input_file_name = name;
  return true;
}

bool choose_job_data_file() {
  std::string name;
  std::string pattern = "*.*";
  std::string description = "Data files";
  const int f = tp::Num_file_format;
  // The filter narrows to the format's own extension only if the table has one; otherwise every
  // file is offered.
  if (f >= 1 && f <= tp::tarquil_data_file.size() && !tp::tarquil_data_file(f).extension.empty()) {
    pattern = "*." + tp::tarquil_data_file(f).extension;
    description = tp::tarquil_data_file(f).type;
  }
  if (!realwin::get_open_file_name(name, "Select a data file:", tp::data_directory, {{description, pattern}}))
    return false;
  // Sets the names of the current file and of the fit together, because the run skips choose_data
  // for jobs from an input file.
  tp::file_name = name;
  tp::fit_file_name = name;
  tp::fit_file_format = tp::Num_file_format;
  tp::scroll_name.selected = name;
  return true;
}
// Whether every real the items took is a finite number: the reader takes
// "Inf" and "NaN", and a fit started from one writes no usable number.
bool reals_finite(std::span<const ff::in_item> items) {
  // The items refer to the caller's variables, so this has to run after the read has filled them.
  // Integer items are passed over.
  for (const ff::in_item& i : items) {
    if (auto* v = std::get_if<float*>(&i.get()); v && !std::isfinite(**v)) return false;
    if (auto* a = std::get_if<std::span<float>>(&i.get()))
      for (float v : *a)
        if (!std::isfinite(v)) return false;
  }
  return true;
}
}  // namespace

// One free-format line of values; false at the end of the file, when it
// does not read or when a real it holds is no finite number.
bool read_values(int unit, std::string& line, std::span<const ff::in_item> items) {
  if (macros::get_texte(unit, line) != 0) return false;
  // The finite test sees values already stored, so a line refused for an infinite number has still
  // changed its targets. Callers must give up the job on false.
  return ff::read(line, "*", items).iostat == 0 && reals_finite(items);
}

// Lists the targets in the order the line holds them; the constant-wavelength form has one more
// value before itype and another at the end. With first_check only the values up to jobtyp are
// read, enough to judge the format before any data file is chosen.
bool read_job_line(int unit, job_line& j, bool cwl, bool first_check) {
  std::string line;
  std::vector<ff::in_item> items{j.ain, j.afin, j.n_ba, j.npeak, j.icyc};
  if (cwl) items.emplace_back(j.inter);
  for (ff::in_item i : {ff::in_item(j.itype), ff::in_item(j.jobtyp)}) items.push_back(i);
  if (!first_check) {
    for (ff::in_item i : {ff::in_item(j.icont), ff::in_item(j.iw), ff::in_item(j.corrmax), ff::in_item(j.constr),
                          ff::in_item(j.percent)})
      items.push_back(i);
    if (cwl) items.emplace_back(j.irf);
  }
  return read_values(unit, line, items);
}

void take_job(const job_line& j, const job_model& m) {
  // The model argument refers to the module's own variables, so these assignments change the state
  // that the run will read.
  m.ain = j.ain;
  m.afin = j.afin;
  m.n_ba = j.n_ba;
  m.npeakx = j.npeak;
  // A negative count is refused once the wavelengths are read; a file that
  // ends before leaves no negative count behind.
  tp::npeak = std::max(j.npeak, 0);
  m.c.icyc = j.icyc;
  m.itype = j.itype;
  m.jobtyp = j.jobtyp;
  m.icont = j.icont;
  m.c.iw = j.iw;
  m.c.corrmax = j.corrmax;
  m.c.constr = j.constr != 0;
  m.c.percent = j.percent;
}

// Closes the unit itself, so a caller that then returns false must not close it again. Clearing
// click_on_ok keeps automatic_routes from showing a result.
void wrong_format(int unit) {
  realwin::message_box(" ! Wrong PIK file format !", "Profile fitting");
  tp::click_on_ok = 0;
  un::close_unit(unit);
}

// Called before the lines of background and peaks are read, since those reads write into arrays of
// fixed size. On true the unit is already closed.
bool job_refused(int unit, int n_ba, int max_background, int npeak, long long np, int icyc, bool& abort) {
  if (n_ba > max_background) {
    realwin::message_box(" ! WARNING: too many background parameters !", "Profile fitting");
    un::close_unit(unit);
    return true;
  }
  // The sign is tested first: a negative peak count would lower np and could pass the parameter
  // limit.
  if (npeak < 0 || refuse_job(n_ba, np, icyc)) {
    tp::npeak = 0;  // the refused job leaves no peak count behind
    un::close_unit(unit);
    abort = true;
    return true;
  }
  return false;
}

bool read_background_and_peaks(int unit, std::string& line, lsq::fit_parameter_vector& vs, farray<float, 1>& bac_pos,
                               int n_ba, int first, int npeak, int (*peak)(int), int per_peak, float& ain,
                               float& afin) {
  for (int i = 1; i <= n_ba; ++i)
    if (!read_values(unit, line, std::vector<ff::in_item>{bac_pos(i), vs.pv(first + i), vs.code(first + i)})) {
      wrong_format(unit);
      return false;
    }
  // The window is widened to take in the outer background points: a start of 20 with the first
  // point at 19.8 becomes 19.8. At least two points exist here, because job_refused has already
  // rejected fewer.
  ain = std::min(ain, bac_pos(1));
  afin = std::max(afin, bac_pos(n_ba));
  for (int k = 1; k <= npeak; ++k) {
    const int p = peak(k);
    // A peak's line holds all its values first and then all its codes, so 4 parameters make 8
    // numbers.
    std::vector<ff::in_item> items;
    for (int m = 0; m < per_peak; ++m) items.emplace_back(vs.pv(p + m));
    for (int m = 0; m < per_peak; ++m) items.emplace_back(vs.code(p + m));
    if (!read_values(unit, line, items)) {
      wrong_format(unit);
      return false;
    }
  }
  return true;
}

// Reads the title and the first job line as a trial, closes the file, and opens it again from the
// start. The job loop therefore meets the title a second time. Returns 0 when the user cancels or
// the file is refused, otherwise the open unit.
int open_fit_input_file(bool cwl) {
  std::string name;
  if (!choose_input_file(name)) return 0;
  const int unit = un::free_unit(20, 400);
  if (unit == 0 || un::open_unit(unit, name, "old", "asis", "read") != 0) {
    realwin::message_box("Problem opening " + name, "Profile fitting");
    return 0;
  }
  std::string line;
  job_line first;
  const bool title = macros::get_texte(unit, line) == 0;
  const bool job = title && read_job_line(unit, first, cwl, true);
  un::close_unit(unit);
  if (!title || !job) {
    realwin::message_box(!cwl ? "! Unknown format !"
                         : !title ? "! read title: unknown format !"
                                  : "! read ain, afin ...: unknown format !",
                         "Profile fitting");
    return 0;
  }
  const int format = format_of_itype(first.itype);
  if (format < 0) {
    realwin::message_box("!  Format non compatible with Tarquil !", "Profile fitting");
    realwin::message_box(name, "Profile fitting");
    return 0;
  }
  tp::Num_file_format = format;
  // Only job types 1 and 2 ask for observed data; the others go on without a data file.
  if ((first.jobtyp == 1 || first.jobtyp == 2) && !choose_job_data_file()) return 0;
  if (un::open_unit(unit, name, "old", "asis", "read") != 0) return 0;
  return unit;
}

// Reads title and job line, then hands the rest of the job to the callback, until a job does not
// announce a successor. icont is a reference because the callback sets it while taking the job,
// and its new value decides whether the loop goes on.
void run_fit_jobs(bool cwl, std::string& title, const char* unknown, const int& icont,
                  const std::function<bool(int unit, std::string& line, const job_line& j)>& job) {
  const int unit = open_fit_input_file(cwl);
  if (unit == 0) return;
  std::string line;
  for (int n = 1; n <= max_jobs; ++n) {
    if (macros::get_texte(unit, line) != 0) break;
    title = line.substr(0, std::min<std::size_t>(line.size(), 132));
    job_line j;
    if (!read_job_line(unit, j, cwl, false)) {
      realwin::message_box(unknown, "Profile fitting");
      break;
    }
    // On false the callback has already closed the unit, so this returns without reaching the
    // close at the end.
    if (!job(unit, line, j)) return;
    if (icont != 1) break;
  }
  un::close_unit(unit);
}

void cwl_profile_fitting_start(bool& abort) {
  run_fit_jobs(true, cw::title, "! read ain, afin ...: unknown format !", cw::icont,
               [&abort](int unit, std::string& line, const job_line& j) {
    take_job(j, {cw::ain, cw::afin, cw::n_ba, cw::npeakx, cw::itype, cw::jobtyp, cw::icont, cw::c});
    cw::inter = j.inter;
    tp::create_IRF_file = j.irf != 0;
    if (!read_values(unit, line, std::vector<ff::in_item>{cw::rla1, cw::rla2})) {
      wrong_format(unit);
      return false;
    }
    // The wavelength ratio: 1.5406 and 1.5444 give about 1.00247. A first wavelength of zero gives
    // 1, which avoids the division.
    cw::rla = cw::rla1 != 0.0f ? cw::rla2 / cw::rla1 : 1.0f;
    // Computed with long long operands, so a huge peak count in the file is refused instead of
    // wrapping round to a small number.
    if (job_refused(unit, cw::n_ba, cw::max_background, j.npeak, 9LL + cw::n_ba + 4LL * j.npeak, j.icyc, abort))
      return false;
    for (int i = 1; i <= 9; ++i)
      if (!read_values(unit, line, std::vector<ff::in_item>{cw::vs.pv(i), cw::vs.code(i)})) {
        wrong_format(unit);
        return false;
      }
    // Only switches the asymmetry on. A job with both values at zero leaves the switch as an
    // earlier job or the dialog set it.
    if (cw::vs.pv(2) > 1.0e-6f || cw::vs.pv(3) > 1.0e-6f) cw::asymmetry_switch = true;
    if (!read_background_and_peaks(unit, line, cw::vs, cw::bac_pos, cw::n_ba, 9, j.npeak, cwl_peak, 4, cw::ain,
                                   cw::afin))
      return false;
    if (cw::jobtyp == 2 || cw::jobtyp == 4) {
      cw::vs.pv(1) = 0.0f;
      cw::vs.code(1) = 0;
    }
    // Set after the counts have passed the limits and before the run, which derives the same
    // number again.
    cw::vs.np = 9 + cw::n_ba + 4 * j.npeak;
    cwl_profile_fitting(abort);
    return true;
  });
}

// ---------------------------------------------------------------- the driver

void show_fit_result(const std::string& result, int format) {
  tp::Num_file_format = format;
  // Dropping the pattern counts makes the result take the place of the loaded patterns.
  tp::Npat = 0;
  tqr_file::nb_patterns = 0;
  tqr_file::pattern_index = 0;
  tp::grad_auto_X = tp::grad_auto_Y = true;
  tqr_file::data_file_name = result;
  tqr_file::numero_format = format;
  tp::file_name = result;
  tqr_file::lecture_rietveld_file();
  // After a failed read the view is neither rescaled nor redrawn.
  if (!tp::Lecture_ok) return;
  tp::zoom = false;
  tp::focus = false;
  services::init_grad();
  calc::redraw();
  realwin::update_menu_item(reload_data_file_item, 0);
}

namespace {

const fit_procedures& cwl_procedures() {
  // 10 and 55 are the dialog items per peak and the fixed ones, as in the driver's own nb_item;
  // the last value marks this as not the time-of-flight fit.
  static const fit_procedures f{cwl_profile_fitting, cwl_profile_fitting_start, cwl_dialog_box_zelfit_parameters,
                                10, 55, &cw::c.icyc, false};
  return f;
}

}  // namespace

void cwl_zelfit_procedure() {
  bool abort = false;
  // The tables are filled once per session, before any route can reach the model.
  if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
  if (tp::fit_from_pik || tp::peak_search) {
    if (!automatic_routes(cwl_procedures(), tp::peak_search && tp::npeak > 2, abort)) return;
    const std::string base = fit_base_name(tp::fit_file_name, "");
    std::string result;
    // Must arrive at the name the run wrote. "lab" gives "lab_PF.ZLF", a base already ending in
    // "_PF" only gains the extension, and an empty base uses the run's own fallback "tqr".
    if (base.empty()) result = "tqr_PF.ZLF";
    else if (base.size() >= 3 && base.compare(base.size() - 3, 3, "_PF") == 0) result = base + ".ZLF";
    else result = base + "_PF.ZLF";
    show_fit_result(result, tp::prof_fit_format.zlf != 0 ? tp::prof_fit_format.zlf : 100);
    return;
  }

  // Route 1: the mouse selection.
  tp::nb_item = 10 * tp::npeak + 55;
  if (trimmed(tp::scroll_name.irf).empty() && !tp::zelfit_again) {
    calc::select_irf_file();
    // A resolution file chosen here clears the width shifts left by the mouse selection, except
    // when IRESO is 4.
    if (!trimmed(tp::scroll_name.irf).empty() && tp::IRESO != 4)
      for (int k = 1; k <= tp::npeak; ++k) cw::vs.pv(cwl_peak(k) + 2) = 0.0f;
  }
  dialog_loop(cwl_procedures());
}

// ---------------------------------------------------------------- the mouse

namespace {

// The straight line through the two background clicks, set by selection_background and read by
// background_line. It is valid only after the second click.
float bg_slope = 0.0f, bg_intercept = 0.0f;
// Peaks of the selection whose clicked height has already been turned into
// an integrated intensity (a return from the dialog to add peaks keeps them).
int converted_peaks = 0;

// The click in plot coordinates; false outside the displayed frame.
bool click_position(int px, int py, float& x, float& y) {
  plot::get_position_curseur(px, py, x, y);
  // The frame's limits can be stored in either order, so they are sorted before the test.
  const float x1 = std::min(tp::first_X, tp::last_X), x2 = std::max(tp::first_X, tp::last_X);
  const float y1 = std::min(tp::first_y, tp::last_y), y2 = std::max(tp::first_y, tp::last_y);
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

void mark(int surface, float x, float y) {
  int px = 0, py = 0;
  plot::get_coord_pixel(x, y, px, py);
  realwin::new_brush(surface, realwin::rgb(255, 0, 0));
  realwin::draw_circle(surface, px, py, 3, true);
}

void line(int surface, float x1, float y1, float x2, float y2) {
  int a = 0, b = 0, c = 0, d = 0;
  plot::get_coord_pixel(x1, y1, a, b);
  plot::get_coord_pixel(x2, y2, c, d);
  realwin::draw_line(surface, a, b, c, d);
}

}  // namespace

bool selection_click(int px, int py, float& x, float& y) {
  // The same limit of 15 up to which the run computes separate peak profiles.
  if (tp::npeak >= 15) {
    realwin::message_box("!! Maximum peaks number = 15 !!", "Profile fitting procedure");
    return false;
  }
  return click_position(px, py, x, y);
}

void end_selection_without_peaks() {
  tp::zelfit_calcul = false;
  tp::zelfit_again = false;
  realwin::update_menu_item(profile_fitting_item, 0);
  main_window::general_status_bar();
  main_window::show_status_bar();
  calc::redraw();
}

void selection_background(int s, float x, float y, float& bac1, float& bac2, float& pos1, float& pos2) {
  if (s == 1) {
    bac1 = x;
    pos1 = y;
  } else {
    bac2 = x;
    pos2 = y;
    // Clicks at (20, 100) and (22, 120) give slope 10 and intercept -100, so the line stands at
    // 110 for x = 21. Two clicks at the same abscissa give a level line at the first height.
    const float span = bac2 - bac1;
    bg_slope = span != 0.0f ? (pos2 - pos1) / span : 0.0f;
    bg_intercept = pos1 - bac1 * bg_slope;
  }
}

float background_line(float x) { return bg_slope * x + bg_intercept; }

int cwl_zelfit_proc(int event, int px, int py, int window) {
  cw::n_ba = 2;
  if (event == realwin::EVENT_LBUTTON_CLICK) {
    float x = 0, y = 0;
    // A refused click does not advance the counter, so the user can repeat the same step.
    if (!selection_click(px, py, x, y)) return 0;
    // The counter drives the selection: clicks 1 and 2 set the background, then each peak takes
    // two. With no finished peak the steps are 3 and 4, with one they are 5 and 6.
    const int s = ++tp::zelfit_selected_point;
    const int surface = realwin::restart_autopaint(window);
    realwin::new_pen(surface, realwin::rgb(255, 0, 0));
    if (s == 1) {
      // A new selection starts here, so none of its heights has been converted yet.
      converted_peaks = 0;
      cw::ain = x;
      cw::bac_pos(1) = x;
      selection_background(1, x, y, cw::bac_pos(1), cw::bac_pos(2), cw::vs.pv(10), cw::vs.pv(11));
      cw::vs.pv(10) = y;
      status_text("Mouse: Left : select right background / Right: cancel");
      mark(surface, x, y);
    } else if (s == 2) {
      cw::afin = x;
      cw::bac_pos(2) = x;
      cw::vs.pv(11) = y;
      selection_background(2, x, y, cw::bac_pos(1), cw::bac_pos(2), cw::vs.pv(10), cw::vs.pv(11));
      status_text("Mouse: Left : select intensity / Right: cancel");
      mark(surface, x, y);
      line(surface, cw::bac_pos(1), cw::vs.pv(10), x, y);
    } else if (s == 2 * tp::npeak + 3) {
      const int p = cwl_peak(tp::npeak + 1);
      cw::vs.pv(p) = x;
      // Stores the height above the background line for now; the right click turns it into an
      // area.
      cw::vs.pv(p + 1) = y - background_line(x);
      if (!tp::peak_search) status_text("Mouse: Left : select Fwhm / Right: cancel");
      mark(surface, x, y);
      line(surface, x, std::max(background_line(x), std::min(tp::first_y, tp::last_y)), x, y);
    } else if (s == 2 * tp::npeak + 4) {
      const int k = tp::npeak + 1;
      const int p = cwl_peak(k);
      const float pos = cw::vs.pv(p);
      // The click marks one side at half height, so the full width is twice its distance from the
      // peak: 21.05 beside a peak at 21 gives 0.1.
      const float fw = 2.0f * std::fabs(x - pos);
      cw::vs.pv(p + 2) = fw;
      if (k <= cw::max_peaks) cw::fwhm1(k) = fw;
      status_text("Mouse: Left : select intensity / Right: cancel");
      // The peak counts only now that its width is known. A right click between its two clicks
      // leaves it out.
      tp::npeak = k;
      // The point at the same distance on the other side of the peak, so the drawn line spans the
      // full width.
      const float mirror = x < pos ? x + fw : x - fw;
      mark(surface, x, y);
      mark(surface, mirror, y);
      line(surface, x, y, mirror, y);
    }
    realwin::end_autopaint(surface);
  } else if (event == realwin::EVENT_RBUTTON_CLICK) {
    status_text("");
    if (tp::npeak >= 1) {
      const int n = std::min(tp::npeak, cw::max_peaks);
      float w = 0.0f;
      if (n > 1) {
        double mean = 0;
        for (int k = 1; k <= n; ++k) mean += cw::fwhm1(k);
        mean /= n;
        // Several peaks share the square of their mean width as W, with their own shifts at zero:
        // widths 0.10 and 0.14 give 0.12 squared, 0.0144. A single peak keeps W at zero and
        // carries its width in its shift.
        w = float(mean * mean);
      }
      cw::vs.pv(6) = w;
      for (int k = 1; k <= n; ++k) {
        const int p = cwl_peak(k);
        // Height times width approximates the area. Only peaks added since the last conversion are
        // multiplied, or a return from the dialog would scale the earlier ones twice.
        if (k > converted_peaks) cw::vs.pv(p + 1) *= cw::fwhm1(k);
        cw::vs.pv(p + 2) = n == 1 ? cw::fwhm1(1) : 0.0f;
      }
      converted_peaks = n;
      tp::add_peaks = false;
      // The fit starts from here, and only while the selection is still active.
      if (tp::zelfit_calcul) cwl_zelfit_procedure();
    } else {
      end_selection_without_peaks();
    }
  } else if (event == realwin::EVENT_MOUSEMOVE) {
    show_cursor(px, py);
  }
  return 0;
}

}  // namespace tarquil::fit
