// The live plot of the refinement: after every least-squares cycle each
// pattern is drawn into the plot window's retained list (observed points,
// calculated profile, difference curve, one row of reflection ticks per
// phase, the frame with its graduated axes, titles and a progress bar of the
// cycles); the kit replays the list whenever the window repaints.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/windowed/windowed.h"
#include "engine/windowed/zv_tqgraph_params.h"
#include "platform/realwin/realwin.h"

namespace engine::windowed {

namespace tp = tessival_params;
namespace ff = crystlib::fortran_format;
namespace gp = zv_tqgraph_params;
using realwin::rgb;

namespace {

constexpr realwin::colour black = rgb(0, 0, 0), red = rgb(255, 0, 0), green = rgb(0, 128, 0),
                          grey = rgb(192, 192, 192), white = rgb(255, 255, 255);

// The calculated intensity (background included) of every point of the
// pattern drawn, computed once per pattern by calcul_extrema.
std::vector<float> calc_of_point;

float window_x(float v) { return (v - gp::x_origin) * gp::x_scale + gp::frame_left; }
float window_y(float v) { return gp::frame_bottom - (v - gp::y_origin) * gp::y_scale; }

// The symbol of a kind at the current position, half-size 0.002 x size.
void trace_symbole(int s, int kind, float size, realwin::colour c) {
  realwin::new_pen(s, c);
  realwin::draw_marker(s, kind, gp::cur_x, gp::cur_y, 0.002 * size, c);
}

void thermometre(int s, int icyc) {
  realwin::write_text(s, ff::write("(i2,a,i2)", {icyc, "/", tp::MCYCLE}), 0.92, 0.005, black, gp::title_font);
  realwin::new_pen(s, grey);
  realwin::draw_rectangle(s, 0.10, 0.00, 0.90, 0.03);
  realwin::new_brush(s, grey);
  const double done = tp::MCYCLE > 0 ? static_cast<double>(icyc) / tp::MCYCLE : 1.0;
  realwin::draw_rectangle(s, 0.10, 0.00, 0.10 + 0.80 * std::min(done, 1.0), 0.03, true);
  realwin::new_brush(s, white);
}

// The labels of one axis: divisions + 1 values, all with the largest number
// of decimals that any of them needs.
std::vector<std::string> axis_labels(float origin, float step, int divisions) {
  int decimals = 0;
  for (int k = 0; k <= divisions; ++k) decimals = std::max(decimals, determ_format(origin + k * step));
  std::vector<std::string> labels;
  for (int k = 0; k <= divisions; ++k) labels.push_back(format_ecriture(origin + k * step, decimals));
  return labels;
}

void trace_cadre(int s) {
  realwin::new_pen(s, black, 0.003);
  realwin::draw_rectangle(s, gp::frame_left, gp::frame_top, gp::frame_right, gp::frame_bottom);
  const int nx = std::max(gp::x_divisions, 1), ny = std::max(gp::y_divisions, 1);
  const auto xl = axis_labels(gp::x_origin, gp::x_step, gp::x_divisions);
  for (int k = 0; k <= gp::x_divisions; ++k) {
    const double wx = gp::frame_left + k * gp::frame_width / nx;
    if (k > 0 && k < gp::x_divisions) {
      realwin::draw_line(s, wx, gp::frame_bottom, wx, gp::frame_bottom - 0.01);
      realwin::draw_line(s, wx, gp::frame_top, wx, gp::frame_top + 0.01);
    }
    const std::string& l = xl[static_cast<size_t>(k)];
    realwin::write_text(s, l, wx - l.size() * 0.01 * 0.5, gp::frame_bottom + 0.015, gp::text_colour, gp::label_font);
  }
  const auto yl = axis_labels(gp::y_origin, gp::y_step, gp::y_divisions);
  gp::leftmost_label = gp::frame_left;
  for (int k = 0; k <= gp::y_divisions; ++k) {
    const double wy = gp::frame_bottom - k * gp::frame_height / ny;
    if (k > 0 && k < gp::y_divisions) {
      realwin::draw_line(s, gp::frame_left, wy, gp::frame_left + 0.01, wy);
      realwin::draw_line(s, gp::frame_right, wy, gp::frame_right - 0.01, wy);
    }
    // The area of the difference curve has no labels.
    if (gp::y_origin + k * gp::y_step < 0) continue;
    const std::string& l = yl[static_cast<size_t>(k)];
    const float x = gp::frame_left - 0.02f - l.size() * 0.01f;
    realwin::write_text(s, l, x, wy - 0.02, gp::text_colour, gp::label_font);
    gp::leftmost_label = std::min(gp::leftmost_label, x);
  }
}

// The points drawn: inside the plot range, outside the excluded regions and
// inside the frame; their window x and their observed, calculated and
// difference values.
struct drawn_points {
  std::vector<float> x, obs, calc, diff;
};

// One curve: a polyline through the drawn points (skipped points do not
// break it), each value clamped to the frame.
void trace_curve(int s, const std::vector<float>& x, const std::vector<float>& v) {
  realwin::new_pen(s, black);
  if (x.empty()) return;
  double x0 = x[0], y0 = std::clamp(window_y(v[0]), gp::frame_top, gp::frame_bottom);
  realwin::move_to(s, x0, y0);
  for (size_t k = 1; k < x.size(); ++k) {
    const double x1 = x[k], y1 = std::clamp(window_y(v[k]), gp::frame_top, gp::frame_bottom);
    realwin::draw_line(s, x0, y0, x1, y1);
    x0 = x1;
    y0 = y1;
  }
}

void trace_des_points(int s, int n) {
  static drawn_points d;
  d.x.clear();
  d.obs.clear();
  d.calc.clear();
  d.diff.clear();
  const bool excluded_regions = tp::NEXCRG(n) > 0;
  const float* calc = calc_of_point.data();
  for (int i = gp::first_point; i <= gp::last_point; ++i) {
    const float x = tp::TXV(i, n);
    if (excluded_regions && test_zone_exclue(n, x)) continue;
    const float wx = window_x(x);
    if (wx < gp::frame_left || wx > gp::frame_right) continue;
    const float y = tp::Y(i, n);
    d.x.push_back(wx);
    d.obs.push_back(y);
    d.calc.push_back(calc[i]);
    d.diff.push_back(y - calc[i] + gp::ybase + gp::diff_offset);
  }
  // Observed points: red circles (symbol 4, size 1.5).
  realwin::new_pen(s, red);
  const double h = 0.002 * 1.5;
  for (size_t k = 0; k < d.x.size(); ++k)
    realwin::draw_circle(s, static_cast<double>(d.x[k]),
                         static_cast<double>(std::clamp(window_y(d.obs[k]), gp::frame_top, gp::frame_bottom)), h);
  // Calculated profile and difference curve.
  trace_curve(s, d.x, d.calc);
  trace_curve(s, d.x, d.diff);
  // Reflections: one row of ticks per phase below the profiles.
  const float zero = tp::GLB(1, n);
  for (int k = 1; k <= gp::refl_count; ++k) {
    const float pos = tp::REFS(k, 2, n) + zero;
    if (pos < tp::t1_lim(n) || pos > tp::t2_lim(n) || test_zone_exclue(n, pos)) continue;
    const float wx = window_x(pos);
    if (wx < gp::frame_left || wx > gp::frame_right) continue;
    const int phase = fcal1::phase_of_code(tp::IREFS(k, n));
    gp::cur_x = wx;
    gp::cur_y = std::clamp(window_y(gp::ybase - (gp::ymax - gp::ybase) * phase * 0.05f), gp::frame_top,
                           gp::frame_bottom);
    trace_symbole(s, 8, 2.5f, green);
  }
}

void display_legendes(int s, int n) {
  switch (tp::IXUNIT(n)) {
    case 0: gp::x_title = "2 Theta (deg.)"; break;
    case 1: gp::x_title = "Time of flight (microsec.)"; break;
    case 2: gp::x_title = "Energy (KeV)"; break;
    default: gp::x_title.clear(); break;
  }
  gp::y_title = "Intensity (a.u.)";
  realwin::write_text(s, gp::x_title, 0.60, gp::frame_bottom + 0.075, gp::text_colour, gp::title_font);
  realwin::write_text(s, gp::y_title, gp::leftmost_label - 0.05, 0.50, gp::text_colour, gp::title_font, 90);
  const int f = realwin::new_font(s, "Times New Roman", 14);
  // The keyword COMM that may open the title is not part of it.
  const std::string title = crystlib::rtrim(tp::TITLE);
  realwin::write_text(s, title.rfind("COMM", 0) == 0 ? crystlib::trim(title.substr(4)) : title, 0.5, 0.06,
                      gp::text_colour, f, 0, true);
}

}  // namespace

bool test_zone_exclue(int n, float x) {
  if (tp::NEXCRG(n) <= 0) return false;
  for (int k = 1; k <= tp::NEXCRG(n) && k <= tp::IEXCL; ++k)
    if (x >= tp::ALOW(k, n) && x <= tp::AHIGH(k, n)) return true;
  return false;
}

void test_min_max(float& a, float& b) {
  if (std::fabs(b - a) < 1e-6f) {
    a -= 1.0f;
    b += 1.0f;
  }
}

void calcul_extrema(int n) {
  // Locals in the loop: the settings are module variables that the call of
  // backa would make the compiler reload at every point.
  int first = 90000, last = -90000;
  float xmin = gp::xmin, xmax = gp::xmax, ymin = gp::ymin, ymax = gp::ymax, dmin = gp::dmin, dmax = gp::dmax;
  const int npts = tp::NPTS(n);
  calc_of_point.assign(static_cast<size_t>(std::max(npts, 0)) + 1, 0.0f);
  const float t1 = tp::t1_lim(n), t2 = tp::t2_lim(n);
  const bool excluded_regions = tp::NEXCRG(n) > 0;
  for (int i = 1; i <= npts; ++i) {
    const float x = tp::TXV(i, n);
    if (x < t1 || x > t2) continue;
    first = std::min(first, i);
    last = std::max(last, i);
    if (excluded_regions && test_zone_exclue(n, x)) continue;
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    const float y = tp::Y(i, n), calc = tp::YC(i, n) + fcal1::backa(i, n);
    calc_of_point[static_cast<size_t>(i)] = calc;
    ymin = std::min(ymin, std::min(y, calc));
    ymax = std::max(ymax, std::max(y, calc));
    dmin = std::min(dmin, y - calc);
    dmax = std::max(dmax, y - calc);
  }
  gp::first_point = first;
  gp::last_point = last;
  gp::xmin = xmin;
  gp::xmax = xmax;
  gp::ymin = ymin;
  gp::ymax = ymax;
  gp::dmin = dmin;
  gp::dmax = dmax;
  gp::ybase = gp::ymin;
  gp::diff_offset = (gp::dmin - gp::dmax) - (gp::ymax - gp::ybase) * (0.15f * tp::NPHASE + 1.0f) * 0.2f;
  gp::ymin = gp::ybase + gp::diff_offset + gp::dmin;
  test_min_max(gp::xmin, gp::xmax);
  test_min_max(gp::ymin, gp::ymax);
}

void graduations_automatiques(float vmin, float vmax, float& step, int& divisions, float& gmin, float& gmax) {
  const double step0 = (static_cast<double>(vmax) - vmin) * 0.1;
  if (!(step0 > 0) || !std::isfinite(step0)) {  // no point in the plot range
    step = 1;
    divisions = 1;
    gmin = vmin;
    gmax = vmin + 1;
    return;
  }
  const double p = std::pow(10.0, std::trunc(std::log10(step0)));
  const double q = step0 / p;
  double nstep = std::trunc(q);
  if (std::fabs(q - nstep) > 1e-6) nstep += 1;
  const double st = nstep * p;
  const double origin = std::floor(vmin / p) * p;
  int d = 0;
  while (origin + d * st < vmax && d < 100000) ++d;
  // A value that the division just missed by rounding is on the last
  // graduation.
  if (d > 0 && origin + (d - 1) * st >= vmax - 1e-9 * std::fabs(st)) --d;
  step = static_cast<float>(st);
  divisions = d;
  gmin = static_cast<float>(origin);
  gmax = static_cast<float>(origin + d * st);
}

void graduations() {
  graduations_automatiques(gp::xmin, gp::xmax, gp::x_step, gp::x_divisions, gp::x_origin, gp::x_end);
  graduations_automatiques(gp::ymin, gp::ymax, gp::y_step, gp::y_divisions, gp::y_origin, gp::y_end);
  gp::x_scale = gp::frame_width / (gp::x_end - gp::x_origin);
  gp::y_scale = gp::frame_height / (gp::y_end - gp::y_origin);
}

int determ_format(float value) {
  const double a = std::fabs(static_cast<double>(value));
  const long f = std::lround((a - std::trunc(a)) * 100000.0);
  if (f == 0) return 0;
  // The trailing zeros of the five digits (a fraction that rounds up to a
  // whole 100000 does not fit five digits and keeps all five decimals).
  if (f >= 100000) return 5;
  int zeros = 0;
  for (long g = f; g % 10 == 0; g /= 10) ++zeros;
  return 5 - zeros;
}

std::string format_ecriture(float value, int decimals) {
  if (decimals == 0) return std::to_string(static_cast<int>(value));
  return crystlib::trim(ff::write("(f16." + std::to_string(decimals) + ")", {value}));
}

void plot_patterns(int icyc) {
  for (int n = 1; n <= tp::N_PATT; ++n) {
    gp::zv_plot_ini();
    for (int ph = 1; ph <= tp::NPHASE; ++ph) gp::refl_count += tp::Num_refl(ph, n);
    calcul_extrema(n);
    graduations();
    // The plot stands below the main window (which ends at 0.49 of the
    // screen, its title bar below that), so that the main window's last
    // lines and its input line stay in sight while the refinement runs.
    // Its texts keep their sizes in points: below plot_min_width x
    // plot_min_height they would run into one another and past the edges
    // (the title, the cycle count, the axis labels), so a smaller window
    // scrolls over the plot instead.
    if (!realwin::window_exists(gp::plot_window))
      gp::plot_window = realwin::create_window({.title = ff::write("(a,i2)", {"Tessival Refinement for pattern # ", n}),
                                                .left = 0.15, .top = 0.53, .width = 0.70, .height = 0.44,
                                                .min_width = gp::plot_min_width, .min_height = gp::plot_min_height});
    const int s = realwin::start_autopaint(gp::plot_window);
    thermometre(s, icyc);
    trace_cadre(s);
    trace_des_points(s, n);
    display_legendes(s, n);
    realwin::end_autopaint(s);
    // With the stop button open its press is handled here; otherwise the
    // windows are only repainted now and then: a repaint replays the whole
    // list, which can take longer than a short cycle, and the last plot is
    // painted when the dialog after the run opens.
    if (tp::LST2(1) == -4)
      realwin::process_messages();
    else
      repaint_now_and_then();
    if (n == tp::N_PATT) break;
    if (dialog_box_next(n) == 1) break;
    realwin::destroy_window(gp::plot_window);
    gp::plot_window = 0;
  }
  if (tp::LST2(1) == -4) {
    if (icyc == 1) stop_dialog_box();
    dialog_box_continue(icyc);
  }
}

}  // namespace engine::windowed
