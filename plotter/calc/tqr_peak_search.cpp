// The automatic search of the older plotter: over the part of the displayed
// pattern on the screen, a cubic spline re-sampled at half the mean spacing,
// its smoothed first and second derivatives, one background point per
// segment where the derivative is flat, and peaks at the downward zero
// crossings of the derivative and shoulders at its bends. The peaks are
// checked against their background, Ka2 companions dropped, and the result
// goes to "peak.aps" / "background.xy", a new pattern, a text window and the
// starting model of the single-peak fit.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_derivative_peaks.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_math.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace ff = crystlib::fortran_format;
using fv = farray<float, 1>;

namespace {

constexpr int profile_fit_item = 611;  // "&Profile fitting" and its tool-bar button
constexpr int min_search_points = 5;
constexpr const char* results_title = "Automatic peaks search results:";
constexpr const char* procedure_title = "Automatic peaks search procedure:";

struct peak {
  float position, intensity, background;
};

void release_search_lists() {
  tp::background_X.deallocate();
  tp::background_Y.deallocate();
}

void not_enough_points() {
  realwin::message_box(
      "! Not enough data points to determine correctly background points !\n"
      "   ==> Increase number of data points or change the background threshold",
      tp::peak_search ? "Peak search procedure:" : "Background points search procedure");
}

void open_peaks_window() {
  if (tp::peaks_window != 0 && realwin::window_exists(tp::peaks_window)) return;
  // Its frame kept inside the screen: at 0.6 with its 0.4 of the width its
  // right border passed an 800-pixel screen by the frame's few pixels.
  tp::peaks_window = result_window(results_title, 0.58, 0.05, 0.4, 0.3, true);
}

// The lines the search under way wrote to the results window: its list is
// shown with them from their top, in place of an earlier search's lines, so
// that the window opens at the list's heading rather than at its last peak.
std::vector<std::string> search_lines;

// A line of the search under way, at once in the results window.
void peaks_window_line(const std::string& text) {
  open_peaks_window();
  realwin::write_scroll_line(tp::peaks_window, text);
  search_lines.push_back(text);
}

std::string f(std::string_view format, float v) { return ff::write(format, {v}); }

// Background points: the lowest data point of each of nseg equal segments
// where the smoothed derivative around it is flat. X, Y hold nd points; d1
// the derivative on the half-spacing grid. Returns the number found.
int recherche_du_bruit_de_fond(const fv& X, const fv& Y, int nd, const fv& d1, int n, int nseg) {
  float jump = -1.0e30f;
  for (int i = 2; i <= n - 1; ++i) jump = std::max(jump, std::fabs(d1(i - 1) - d1(i + 1)));
  const float threshold = jump * tp::background_critere;
  int jstart = 2, jmin = 2, last = 0, nbg = 0;
  for (int k = 1; k <= nseg; ++k) {
    const float xk = X(1) + float(k) * (X(nd) - X(1)) / float(nseg);
    float ymin = 1.0e30f;
    int scanned = 0;
    for (int j = jstart; j <= nd - 1; ++j) {
      if (X(j) >= xk) {
        jstart = j;
        break;
      }
      ++scanned;
      if (Y(j) < ymin) {
        ymin = Y(j);
        jmin = j;
      }
    }
    // A segment without a data point of its own adds nothing: a repeated
    // abscissa would break the background spline.
    if (scanned == 0 || jmin <= last) continue;
    const float a = d1(2 * jmin - 2), b = d1(2 * jmin - 1), c = d1(2 * jmin);
    const float spread = std::max({a, b, c}) - std::min({a, b, c});
    if (spread < threshold) {
      ++nbg;
      tp::background_X(nbg) = X(jmin);
      tp::background_Y(nbg) = (Y(jmin - 1) + Y(jmin) + Y(jmin + 1)) * 0.33333334f;
      last = jmin;
    }
  }
  if (nbg < 2) not_enough_points();
  return nbg;
}

// Peaks at the downward zero crossings of d1 and shoulders at its bends, over
// the re-sampled pattern X, Y (n values of d1 and d2), in increasing position.
std::vector<peak> new_recherche_de_pics(const fv& X, const fv& Y, const fv& d1, const fv& d2, int n, int nbg) {
  std::vector<peak> out;
  for (const auto& p : crystlib::derivative_peaks::look_for_peaks(X, Y, d1, d2, n, tp::background_X, nbg,
                                                                  tp::peak_critere, tp::shoulder_critere))
    out.push_back({p.position, p.intensity, 0.0f});
  // The exchange sort: each later entry with a strictly smaller position is
  // swapped into place.
  for (std::size_t a = 0; a < out.size(); ++a)
    for (std::size_t b = a + 1; b < out.size(); ++b)
      if (out[b].position < out[a].position) std::swap(out[a], out[b]);
  return out;
}

// The background under every peak from the spline of the background list;
// -1.0 at or before the first background point.
void bruit_de_fond_pic(std::vector<peak>& peaks, int nbg) {
  fv y2(nbg);
  math::derivee_seconde(tp::background_X, tp::background_Y, nbg, y2);
  for (peak& p : peaks) {
    if (p.position <= tp::background_X(1)) {
      p.background = -1.0f;
      continue;
    }
    float v = 0.0f;
    math::splint(tp::background_X, tp::background_Y, nbg, y2, p.position, v);
    p.background = v;
  }
}

// Keeps the peaks standing peak_critere above their background on five
// consecutive re-sampled points; a negative background drops the peak with a
// line in the results window.
void verif_intensite(const fv& X, const fv& Y, int n, std::vector<peak>& peaks) {
  std::vector<peak> kept;
  for (const peak& p : peaks) {
    if (p.background >= 0.0f) {
      int c = n - 1;
      for (int i = 4; i <= n - 2; ++i)
        if (X(i) > p.position) {
          c = i;
          break;
        }
      --c;
      const float floor = (tp::peak_critere + 1.0f) * p.background;
      bool above = true;
      for (int i = c - 2; i <= c + 2; ++i) above = above && Y(i) > floor;
      if (above) kept.push_back(p);
      continue;
    }
    if (tp::peaks_window == 0 || !realwin::window_exists(tp::peaks_window)) peaks_window_line(" ");
    peaks_window_line("  X= " + f("(F15.5)", p.position) + " :   >> negative background value !");
  }
  peaks.swap(kept);
}

// Drops the Ka2 line of each Ka1/Ka2 doublet of the job's radiation.
void search_doublets(std::vector<peak>& peaks) {
  const float r = tp::peak_search_jobtyp == 2 ? 1.0025f : tp::peak_search_jobtyp == 3 ? 1.006f : 1.0022f;
  constexpr double deg = 3.141592653589793 / 360.0;
  std::vector<peak> kept;
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    if (k > 0) {
      const peak &a = peaks[k - 1], &b = peaks[k];
      const float sb = float(std::sin(deg * b.position)), sa = float(std::sin(deg * a.position));
      const bool ratio = std::fabs(sb / sa - r) < 0.005f;
      const bool intensity =
          std::fabs((b.intensity - b.background) / (a.intensity - a.background) - 0.5f) < 0.2f;
      if (ratio && intensity) continue;
    }
    kept.push_back(peaks[k]);
  }
  peaks.swap(kept);
}

// The starting model of the single-peak fit over the searched range.
void starting_model(float x_first, float x_last, const std::vector<peak>& peaks, int nbg) {
  const int npk = int(peaks.size());
  cw::ain = x_first;
  cw::afin = x_last;
  // Room for every peak in the 500 parameters.
  const int n_ba_max = std::min(cw::max_background, cw::max_parameters - 9 - 4 * npk);
  if (nbg <= 10) {
    cw::n_ba = 2;
    cw::bac_pos(1) = tp::background_X(1);
    cw::vs.pv(10) = tp::background_Y(1);
    cw::bac_pos(2) = tp::background_X(nbg);
    cw::vs.pv(11) = tp::background_Y(nbg);
  } else {
    cw::n_ba = 0;
    for (int g = 0; g < nbg / 5 && cw::n_ba < n_ba_max; ++g) {
      int best = 5 * g + 1;
      for (int k = 5 * g + 2; k <= 5 * g + 5; ++k)
        if (tp::background_Y(k) < tp::background_Y(best)) best = k;
      ++cw::n_ba;
      cw::bac_pos(cw::n_ba) = tp::background_X(best);
      cw::vs.pv(9 + cw::n_ba) = tp::background_Y(best);
    }
  }
  for (int k = 1; k <= cw::n_ba; ++k) cw::vs.code(9 + k) = 0;
  const float globals[9] = {0.0f, 0.0f, 0.0f, 0.2f, -0.1f, 0.2f, 0.0f, 0.1f, 0.0f};
  for (int k = 1; k <= 9; ++k) {
    cw::vs.pv(k) = globals[k - 1];
    cw::vs.code(k) = 0;
  }
  for (int k = 1; k <= npk; ++k) {
    const int b = 9 + cw::n_ba + 4 * (k - 1);
    const peak& p = peaks[std::size_t(k - 1)];
    cw::vs.pv(b + 1) = p.position;
    cw::vs.pv(b + 2) = p.intensity - p.background;
    cw::vs.pv(b + 3) = 0.0f;
    cw::vs.pv(b + 4) = 0.0f;
    cw::vs.code(b + 1) = 0;
    cw::vs.code(b + 2) = 1;
    cw::vs.code(b + 3) = 0;
    cw::vs.code(b + 4) = 0;
  }
  cw::vs.np = 9 + cw::n_ba + 4 * npk;
  tp::npeak = npk;
  if (tp::peak_search_jobtyp == 1) {
    cw::jobtyp = 2;
    cw::rla = 1.0f;
    // Single peaks at the pattern's own wavelength.
    cw::rla1 = tp::alpha1;
    cw::rla2 = tp::alpha2;
  } else {
    cw::vs.pv(1) = 0.5f;
    cw::jobtyp = 1;
    static const float waves[3][2] = {{1.54060f, 1.54439f}, {0.70926f, 0.71354f}, {1.78892f, 1.79285f}};
    const int w = std::clamp(tp::peak_search_jobtyp, 2, 4) - 2;
    cw::rla1 = waves[w][0];
    cw::rla2 = waves[w][1];
    cw::rla = cw::rla2 / cw::rla1;
  }
  cw::icont = 0;
  cw::inter = 0;
}

// Writes a search file in full; the open and write failures have their
// messages. False when it was not written.
bool write_search_file(const std::string& name, const std::vector<std::string>& lines) {
  std::string why;
  if (crystlib::units::write_file_replacing(data_directory_file(name), lines, &why) == 0) return true;
  if (why == "open")
    realwin::message_box(" Problem opening the '" + name + "' file: please check file properties.", procedure_title);
  else
    realwin::message_box(" Problem writing in the '" + name + "' file: please check file properties !",
                         procedure_title);
  tp::peak_search = false;
  tp::background_search = false;
  return false;
}

void write_background_window(int nbg) {
  if (tp::peak_search) return;
  if (tp::background_window != 0 && realwin::window_exists(tp::background_window))
    realwin::destroy_window(tp::background_window);
  tp::background_window = result_window("Background points:", 0.6, 0.05, 0.4, 0.3, true);
  realwin::write_scroll_line(tp::background_window, " ");
  realwin::write_scroll_line(tp::background_window, "!         background_position   background_value");
  for (int k = 1; k <= nbg; ++k)
    realwin::write_scroll_line(tp::background_window, ff::write("(2X,I3,2(2X,F12.5))", {k, tp::background_X(k),
                                                                                     tp::background_Y(k)}));
  tp::BG_num = nbg;
}

void write_peaks_window(int npk) {
  open_peaks_window();
  std::vector<std::string> lines = std::move(search_lines);
  search_lines.clear();
  lines.push_back(" ");
  lines.push_back("! peak    peak_position   peak_intensity   background");
  for (int k = 1; k <= npk; ++k)
    lines.push_back(ff::write("(2X,I3,3(2X,F12.5))", {k, tp::position_pic(k), tp::intensite_pic(k),
                                                     tp::background_pic(k)}));
  realwin::show_lines(tp::peaks_window, lines);
}

void new_pattern(int q, int n, const char* title, int type, float size, int style) {
  tp::nombre_de_points(q) = n;
  tp::data_file(q).format = 1;
  tp::data_file(q).title = title;
  tp::trace_pattern(q) = true;
  tp::set_pattern(q).color = 32768;
  tp::set_pattern(q).type = type;
  tp::set_pattern(q).size = size;
  tp::set_pattern(q).style = style;
}

// The pattern a search appended (or the background curve made from it) is
// the last one: a new search replaces it. Loaded patterns are never removed.
void remove_search_pattern() {
  if ((tp::peak_search || tp::background_search) && tp::Npat >= 1) {
    const std::string& t = tp::data_file(tp::Npat).title;
    if (t == "background" || t == "peaks.aps" || t.rfind("background (", 0) == 0) --tp::Npat;
  }
  tp::peak_search = false;
  tp::background_search = false;
}

}  // namespace

int search_command(int id) {
  if (id == 401) {
    log_line("> Automatic peak search procedure:");
    if (tp::nb_pattern_to_plot != 1 || !tp::sup_file) return 1;
    remove_search_pattern();
    tp::peak_search = true;
    tp::auto_peak_search = true;
    dialogs::dialog_box_peak_thresholds();
    if (!tp::click_on_ok) {
      tp::peak_search = false;
      tp::auto_peak_search = false;
      return 1;
    }
    automatic_search();
    if (tp::Npat == 2) redraw();
    for (int item : {402, 403, 410, 411}) realwin::update_menu_item(item, 0);
    return 1;
  }
  if (id == 404) {
    log_line("> Automatic search for background points: ");
    remove_search_pattern();
    dialogs::dialog_box_background_threshold();
    if (!tp::click_on_ok) {
      tp::background_search = false;
      tp::auto_background_search = false;
      return 1;
    }
    tp::background_search = true;
    automatic_search();
    if (tp::Npat == 2) redraw();
    for (int item : {410, 411}) realwin::update_menu_item(item, 0);
    tp::auto_background_search = true;
    return 1;
  }
  if (id == 615) {
    log_line("> Background points selection:");
    background_points_selection();
    return 1;
  }
  if (id == 616) {
    log_line("> Remove background contribution:");
    remove_background_contribution();
    return 1;
  }
  return 1;
}

void automatic_search() {
  search_lines.clear();
  release_search_lists();
  tp::position_pic.deallocate();
  tp::intensite_pic.deallocate();
  tp::background_pic.deallocate();
  const int p = tp::num_file_on_screen;
  const float lo = std::min(tp::first_X, tp::last_X), hi = std::max(tp::first_X, tp::last_X);
  std::vector<float> xs, ys;
  if (p >= 1 && p <= tp::MaxCourbes)
    for (int k = 1; k <= tp::nombre_de_points(p); ++k)
      if (tp::X(k, p) >= lo && tp::X(k, p) <= hi) xs.push_back(tp::X(k, p)), ys.push_back(tp::Y(k, p));
  const int nd = int(xs.size());
  const bool room = tp::Npat + 1 <= tp::MaxCourbes;
  if (nd < min_search_points || !room) {
    if (!room)
      realwin::message_box(" No room for a new pattern (" + std::to_string(tp::MaxCourbes) + " patterns at most)",
                           procedure_title, realwin::MB_ICONEXCLAMATION);
    else
      not_enough_points();
    tp::peak_search = false;
    return;
  }
  fv Xdom(nd), Ydom(nd);
  for (int k = 1; k <= nd; ++k) Xdom(k) = xs[std::size_t(k - 1)], Ydom(k) = ys[std::size_t(k - 1)];
  const int nseg = int(std::sqrt(float(nd)));
  tp::background_X.allocate(nseg);
  tp::background_Y.allocate(nseg);
  if (tp::X_space == space_d) math::classement_par_ordre_croissant(Xdom, Ydom, nd);
  const int ng = 2 * nd - 1, n = ng - 1;
  fv Y2(ng), X_inter(ng), Y_inter(ng), Y1(n);
  math::derivee_seconde(Xdom, Ydom, nd, Y2);
  const float h = 0.5f * (Xdom(nd) - Xdom(1)) / float(nd - 1);
  if (!(h > 0.0f)) {
    not_enough_points();
    release_search_lists();
    tp::peak_search = false;
    return;
  }
  tp::step = h;
  float m = 0.0f;
  for (int i = 1; i <= ng - 1; ++i, m += 1.0f) {
    X_inter(i) = Xdom(1) + m * h;
    float v = 0.0f;
    math::splint(Xdom, Ydom, nd, Y2, X_inter(i), v);
    Y_inter(i) = v;
  }
  X_inter(ng) = Xdom(nd);
  Y_inter(ng) = Ydom(nd);
  math::derivee_seconde(X_inter, Y_inter, ng, Y2);
  math::derivee_premiere(X_inter, Y_inter, n, Y1, Y2);
  math::smoothing_proc(Y1, n, tp::nb_iter);
  const int nbg = recherche_du_bruit_de_fond(Xdom, Ydom, nd, Y1, n, nseg);
  if (nbg < 2) {
    release_search_lists();
    tp::peak_search = false;
    return;
  }
  std::vector<std::string> lines = {"! Data file: " + crystlib::trim(tp::data_file(p).name),
                                    "! Format:    " + ff::write("(I4)", {tp::data_file(p).format}),
                                    "! position      background_value"};
  for (int k = 1; k <= nbg; ++k) lines.push_back(ff::write("(2F15.5)", {tp::background_X(k), tp::background_Y(k)}));
  if (!write_search_file("background.xy", lines)) return;
  write_background_window(nbg);
  if (tp::background_search) {
    tp::sup = 0;
    const int q = ++tp::Npat;
    for (int k = 1; k <= nbg; ++k) tp::X(k, q) = tp::background_X(k), tp::Y(k, q) = tp::background_Y(k);
    new_pattern(q, nbg, "background", 5, 3.0f, 1);
    return;
  }
  math::smoothing_proc(Y2, ng, tp::nb_iter);
  std::vector<peak> peaks = new_recherche_de_pics(X_inter, Y_inter, Y1, Y2, n, nbg);
  if (!peaks.empty()) {
    bruit_de_fond_pic(peaks, nbg);
    verif_intensite(X_inter, Y_inter, n, peaks);
    if (tp::peak_search_jobtyp != 1) search_doublets(peaks);
  }
  const int npk = int(peaks.size());
  if (npk == 0) {
    realwin::message_box(" ! No peak detected !", results_title);
    tp::sup = 0;
    tp::peak_search = false;
    if (tp::peaks_window != 0 && realwin::window_exists(tp::peaks_window)) realwin::destroy_window(tp::peaks_window);
    release_search_lists();
    return;
  }
  tp::position_pic.allocate(npk);
  tp::intensite_pic.allocate(npk);
  tp::background_pic.allocate(npk);
  lines = {"! " + crystlib::trim(tp::data_file(p).title), "! peak_position   peak_intensity   background"};
  for (int k = 1; k <= npk; ++k) {
    const peak& pk = peaks[std::size_t(k - 1)];
    tp::position_pic(k) = pk.position;
    tp::intensite_pic(k) = pk.intensity;
    tp::background_pic(k) = pk.background;
    lines.push_back(ff::write("(3F15.5)", {pk.position, pk.intensity, pk.background}));
  }
  if (!write_search_file("peak.aps", lines)) {
    release_search_lists();
    return;
  }
  tp::sup = 0;
  const int q = ++tp::Npat;
  for (int k = 1; k <= npk; ++k) tp::X(k, q) = tp::position_pic(k), tp::Y(k, q) = tp::intensite_pic(k);
  new_pattern(q, npk, "peaks.aps", 1, 0.0f, 4);
  tp::data_file(q).name = crystlib::cut(data_directory_file("peak.aps"), 256);
  write_peaks_window(npk);
  realwin::message_box(ff::write("(I3)", {npk}) + " peaks have been found", results_title);
  if (npk > 100) {
    realwin::message_box("! Number of peaks is greater than 100: automatic fit will not be allowed !", "! Warning !");
    realwin::update_menu_item(profile_fit_item, 1);
    realwin::update_toolbar_item(profile_fit_item, tp::main_window, 8);
    return;
  }
  starting_model(Xdom(1), Xdom(nd), peaks, nbg);
  release_search_lists();
}

}  // namespace tarquil::calc
