// The screen plot of the older plotter: dessin and what it draws, the Y
// scales, the pseudo-3D set-up, the zoom and the cursor read-out.
#include "plotter/tqr_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_window.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::tqr_plot {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace ff = crystlib::fortran_format;
using realwin::colour;
using realwin::rgb;

namespace {

constexpr colour black = rgb(0, 0, 0), grid_colour = rgb(192, 192, 192), highlight_colour = rgb(255, 0, 0);

// Graduation limits fixed by the zoom dialog (used while the auto flags are clear).
float fixed_first_X = 0, fixed_last_X = 0, fixed_first_Y = 0, fixed_last_Y = 0;
// The first and last major graduations of the last redraw.
float grad_first_X = 0, grad_last_X = 0, grad_first_Y = 0, grad_last_Y = 0;

// ---- Window coordinates ----
double wx(float x) {
  return frame_left + (static_cast<double>(x) - tp::first_X) / (static_cast<double>(tp::last_X) - tp::first_X) *
                          (frame_right - frame_left);
}
double wy(float y) {
  return frame_bottom - (static_cast<double>(y) - tp::first_y) / (static_cast<double>(tp::last_y) - tp::first_y) *
                            (frame_bottom - frame_top);
}
double clamp_y(double y) { return std::clamp(y, frame_top, frame_bottom); }

bool plotted(int n) { return tp::trace_pattern(n); }
int last_slot() { return std::min(tp::Npat + tp::sup, tp::MaxCourbes); }

// The slots in the order they are drawn.
std::vector<int> plot_order() {
  std::vector<int> order;
  for (int n = 1; n <= last_slot(); ++n)
    if (plotted(n)) order.push_back(n);
  if (!tp::plot_in_positive_order) std::reverse(order.begin(), order.end());
  return order;
}

// ---- Curves reduced per pixel column ----
struct point2 {
  double x, y;
};

// The window points of pattern n between first_X and last_X, reduced to the
// first, lowest, highest and last point of every pixel column. keep(i)
// chooses the points of one run (excluded-region runs are drawn apart).
template <class Keep>
void reduced_curve(int n, Keep keep, std::vector<std::vector<point2>>& runs) {
  runs.clear();
  const int np = tp::nombre_de_points(n);
  std::vector<point2>* run = nullptr;
  long column = std::numeric_limits<long>::min();
  point2 first{}, low{}, high{}, last{};
  int low_at = 0, high_at = 0, count = 0, index = 0;
  auto flush = [&]() {
    if (!run || count == 0) return;
    auto put = [&](point2 p) {
      if (run->empty() || run->back().x != p.x || run->back().y != p.y) run->push_back(p);
    };
    put(first);
    if (count > 1) {
      if (low_at <= high_at) {
        put(low);
        put(high);
      } else {
        put(high);
        put(low);
      }
      put(last);
    }
    count = 0;
  };
  const float x0 = std::min(tp::first_X, tp::last_X), x1 = std::max(tp::first_X, tp::last_X);
  for (int i = 1; i <= np; ++i) {
    const float x = tp::X(i, n);
    if (x < x0 || x > x1 || !keep(i)) {
      flush();
      run = nullptr;
      continue;
    }
    const point2 p{wx(x), clamp_y(wy(tp::Y(i, n)))};
    // A point without a finite window position (a value the readers refuse,
    // made by a calculation) is a gap in the curve.
    if (!std::isfinite(p.x * pixels_w) || !std::isfinite(p.y)) {
      flush();
      run = nullptr;
      continue;
    }
    if (!run) {
      runs.emplace_back();
      run = &runs.back();
      column = std::numeric_limits<long>::min();
    }
    const long c = static_cast<long>(std::floor(p.x * pixels_w));
    if (c != column) {
      flush();
      column = c;
      first = low = high = p;
      low_at = high_at = index;
    } else {
      if (p.y > low.y) low = p, low_at = index;  // window y grows downwards
      if (p.y < high.y) high = p, high_at = index;
    }
    last = p;
    ++count;
    ++index;
  }
  flush();
}

void polyline(int s, const std::vector<point2>& p) {
  for (size_t k = 1; k < p.size(); ++k) realwin::draw_line(s, p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
}

// Dashed (on 6, off 4 pixels) or dotted (on 1, off 3) line along the points.
void patterned_line(int s, const std::vector<point2>& p, double on, double off) {
  const double sx = pixels_w, sy = pixels_h;
  double phase = 0;  // position in the on+off period, pixels
  for (size_t k = 1; k < p.size(); ++k) {
    const double dx = (p[k].x - p[k - 1].x) * sx, dy = (p[k].y - p[k - 1].y) * sy;
    const double len = std::hypot(dx, dy);
    double t = 0;
    while (t < len) {
      const bool drawing = phase < on;
      const double left = drawing ? on - phase : on + off - phase;
      if (left < 1e-6) {  // at the end of a dash or of a gap
        phase = drawing ? on : 0;
        continue;
      }
      const double t2 = std::min(len, t + left);
      if (drawing && len > 0)
        realwin::draw_line(s, p[k - 1].x + (p[k].x - p[k - 1].x) * t / len, p[k - 1].y + (p[k].y - p[k - 1].y) * t / len,
                           p[k - 1].x + (p[k].x - p[k - 1].x) * t2 / len,
                           p[k - 1].y + (p[k].y - p[k - 1].y) * t2 / len);
      phase = std::fmod(phase + (t2 - t), on + off);
      t = t2;
    }
  }
}

// Half-size in pixels of the markers of a size: 0.002 x size of the drawing
// area, at least one pixel.
int marker_half_size(float size) {
  return std::max(1, static_cast<int>(std::lround(0.002 * size * 0.5 * (pixels_w + pixels_h))));
}

// The symbol of a marker kind of half-size h on the pixel (ix, iy).
void trace_symbole(int s, int kind, int h, colour c, long ix, long iy) {
  realwin::draw_marker(s, kind, static_cast<int>(ix), static_cast<int>(iy), h, c);
}

// Pen of a width in pixels (1 or less: one pixel).
void pen_pixels(int s, colour c, int width) {
  const double mean = 0.5 * (pixels_w + pixels_h);
  realwin::new_pen(s, c, width > 1 ? width / mean : 0);
}

// The occupied pixels of the marker pass, one bit each, column after column:
// small enough to stay in the processor's cache while a pattern runs along
// its columns, cleared at each pass.
std::vector<std::uint64_t> occupied;

void new_marker_pass() {
  const size_t n = static_cast<size_t>(pixels_w) * static_cast<size_t>(pixels_h);
  occupied.assign((n + 63) / 64, 0);
}

// Marks the pixel (ix, iy); false when the pass had marked it already.
bool occupy(long ix, long iy) {
  const size_t bit = static_cast<size_t>(ix) * static_cast<size_t>(pixels_h) + static_cast<size_t>(iy);
  std::uint64_t& word = occupied[bit >> 6];
  const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
  if (word & mask) return false;
  word |= mask;
  return true;
}

// Markers of pattern n in one pass: one per occupied pixel, at the pixel
// nearest to each point inside the plotted range (and inside or outside the
// excluded regions, as the pass asks).
void trace_markers(int s, int n, int pass, bool regions, const tp::pattern_features& r, colour c) {
  const float size = r.size > 0 ? r.size : 1.0f;
  new_marker_pass();
  pen_pixels(s, c, 1);
  if (r.type == 5 || r.type == 7) realwin::new_brush(s, c);
  const int h = marker_half_size(size);
  // The window coordinates as wx and wy compute them, from local copies:
  // the kit call for each marker would otherwise reload every one of them.
  const std::span<const float> xs = std::as_const(tp::X).column(n), ys = std::as_const(tp::Y).column(n);
  const int first = tp::X.lbound(1);
  const int count = std::min(tp::nombre_de_points(n) - first + 1, static_cast<int>(std::min(xs.size(), ys.size())));
  const float first_X = tp::first_X, last_X = tp::last_X;
  const double x0 = first_X, x_range = static_cast<double>(last_X) - first_X, left = frame_left,
               width = frame_right - frame_left;
  const double y0 = tp::first_y, y_range = static_cast<double>(tp::last_y) - tp::first_y, bottom = frame_bottom,
               height = frame_bottom - frame_top, top = frame_top;
  const double pw = pixels_w, ph = pixels_h;
  const long last_ix = static_cast<long>(pixels_w) - 1, last_iy = static_cast<long>(pixels_h) - 1;
  for (int k = 0; k < count; ++k) {
    const float x = xs[static_cast<size_t>(k)];
    if (x < first_X || x > last_X || (regions && test_zone_exclue(x) != (pass == 0))) continue;
    const double px = left + (static_cast<double>(x) - x0) / x_range * width;
    const double py = std::clamp(bottom - (static_cast<double>(ys[static_cast<size_t>(k)]) - y0) / y_range * height,
                                 top, bottom);
    if (!std::isfinite(px) || !std::isfinite(py)) continue;  // no marker without a window position
    // The nearest pixel (the window points are not negative).
    const long ix = std::clamp(static_cast<long>(px * pw + 0.5), 0L, last_ix);
    const long iy = std::clamp(static_cast<long>(py * ph + 0.5), 0L, last_iy);
    if (occupy(ix, iy)) trace_symbole(s, r.type, h, c, ix, iy);
  }
}

void trace_des_points(int s, int n, bool hide_below) {
  tp::pattern_features& r = pattern_record(n);
  const bool regions = tp::nombre_de_regions_exclues > 0;
  const colour region_colour = tp::plot_in_excluded_regions ? tp::excluded_region_color : tp::back_plot_color;
  std::vector<std::vector<point2>> runs;
  // Inside the excluded regions first (drawn in their colour), then the rest.
  for (int pass = regions ? 0 : 1; pass < 2; ++pass) {
    const colour c = pass == 0 ? region_colour : r.color;
    const bool curve = hide_below || (r.style >= 1 && r.style <= 5);  // a line or an area to draw
    if (!curve)
      runs.clear();
    else if (regions)
      reduced_curve(n, [&](int i) { return test_zone_exclue(tp::X(i, n)) == (pass == 0); }, runs);
    else
      reduced_curve(n, [](int) { return true; }, runs);
    for (const auto& run : runs) {
      if (run.empty()) continue;
      if (hide_below || r.style == 5) {
        // The area under the curve: the plot colour hides the patterns behind.
        std::vector<double> xy;
        xy.reserve(2 * run.size() + 4);
        for (const point2& p : run) xy.insert(xy.end(), {p.x, p.y});
        xy.insert(xy.end(), {run.back().x, frame_bottom, run.front().x, frame_bottom});
        const colour fillc = r.style == 5 ? c : tp::back_plot_color;
        realwin::new_pen(s, fillc);
        realwin::new_brush(s, fillc);
        realwin::draw_polygon(s, xy, true);
      }
      pen_pixels(s, c, r.pen_width);
      switch (r.style) {
        case 1: polyline(s, run); break;
        case 2: patterned_line(s, run, 6, 4); break;
        case 3: patterned_line(s, run, 1, 3); break;
        case 4:
          for (size_t k = 1; k < run.size(); ++k) {
            realwin::draw_line(s, run[k - 1].x, run[k - 1].y, run[k].x, run[k - 1].y);
            realwin::draw_line(s, run[k].x, run[k - 1].y, run[k].x, run[k].y);
          }
          break;
        default: break;
      }
    }
    // Error bars: per pixel column, from the lowest y - sigma to the highest
    // y + sigma; the sigmas are those of the linear intensities.
    if (tp::trace_sigma && tp::scale_Y.linear && n <= tp::sigma.size() && tp::sigma(n) && n <= tp::sigY.size(2)) {
      pen_pixels(s, c, 1);
      long column = std::numeric_limits<long>::min();
      double lo = 0, hi = 0, cx = 0;
      auto put = [&]() {
        if (column != std::numeric_limits<long>::min()) realwin::draw_line(s, cx, clamp_y(lo), cx, clamp_y(hi));
      };
      for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
        const float x = tp::X(i, n);
        if (x < tp::first_X || x > tp::last_X || (regions && test_zone_exclue(x) != (pass == 0))) continue;
        const double px = wx(x), y = tp::Y(i, n), e = tp::sigY(i, n);
        const double top = wy(static_cast<float>(y + e)), bottom = wy(static_cast<float>(y - e));
        const long col = static_cast<long>(std::floor(px * pixels_w));
        if (col != column) {
          put();
          column = col;
          cx = px;
          lo = bottom;
          hi = top;
        } else {
          lo = std::max(lo, bottom);
          hi = std::min(hi, top);
        }
      }
      put();
    }
    // Markers: one per occupied pixel.
    if (r.type >= 1 && r.type <= 8 && (r.size > 0 || r.style == 0)) trace_markers(s, n, pass, regions, r, c);
  }
}

// The lines joining the same point of the stacked patterns, every lines3D_step points.
void trace_lines_3d(int s) {
  const int step = static_cast<int>(tp::lines3D_step);
  if (!tp::lines_3d || step <= 0) return;
  std::vector<int> slots;
  for (int n = 1; n <= last_slot(); ++n)
    if (plotted(n)) slots.push_back(n);
  if (slots.size() < 2) return;
  pen_pixels(s, tp::common_color, tp::common_pen_width);
  int np = std::numeric_limits<int>::max();
  for (int n : slots) np = std::min(np, tp::nombre_de_points(n));
  for (int k = 1; k <= np; k += step)
    for (size_t j = 1; j < slots.size(); ++j) {
      const float xa = tp::X(k, slots[j - 1]), xb = tp::X(k, slots[j]);
      if (xa < tp::first_X || xa > tp::last_X || xb < tp::first_X || xb > tp::last_X) continue;
      realwin::draw_line(s, wx(xa), clamp_y(wy(tp::Y(k, slots[j - 1]))), wx(xb), clamp_y(wy(tp::Y(k, slots[j]))));
    }
}

// The text of a graduation value with the decimals its step needs.
std::string graduation_text(float v, float step) {
  int decimals = 0;
  if (step > 0 && step < 1) decimals = std::min(8, static_cast<int>(std::ceil(-std::log10(step) - 1e-6)));
  if (std::fabs(v) < step * 1e-4f) v = 0;
  // A whole value beyond the range of an int (counts of billions) keeps its
  // digits rather than wrapping round into another number.
  if (decimals == 0 && std::fabs(v) < 2.0e9f) return ff::write("(I0)", {static_cast<int>(std::lround(v))});
  if (decimals == 0) {
    std::string t = crystlib::trim(ff::write("(F60.0)", {v}));
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
  }
  return crystlib::trim(ff::write("(F20." + std::to_string(decimals) + ")", {v}));
}

// Frame, tics, grid and graduation labels.
void trace_cadre(int s) {
  realwin::new_pen(s, tp::back_plot_color);
  realwin::new_brush(s, tp::back_plot_color);
  realwin::draw_rectangle(s, frame_left, frame_top, frame_right, frame_bottom, true);
  const double w = frame_right - frame_left, h = frame_bottom - frame_top;
  // Grid along X (vertical lines) and along Y (horizontal lines).
  // Every value origin + k step between lo and hi.
  auto each = [](double lo, double hi, double origin, double step, auto f) {
    if (!(step > 0)) return;
    const double k0 = std::ceil((lo - origin) / step - 1e-4);
    for (int k = 0; k < 10000; ++k) {
      const double g = origin + (k0 + k) * step;
      if (g > hi + step * 1e-4) break;
      f(static_cast<float>(g));
    }
  };
  auto major_x = [&](auto f) {
    each(std::max(tp::first_X, grad_first_X), std::min(tp::last_X, grad_last_X), grad_first_X, step_X, f);
  };
  auto major_y = [&](auto f) {
    each(std::max(tp::first_y, grad_first_Y), std::min(tp::last_y, grad_last_Y), grad_first_Y, step_Y, f);
  };
  if (tp::grille_X) {
    realwin::new_pen(s, grid_colour);
    major_x([&](float g) { realwin::draw_line(s, wx(g), frame_top, wx(g), frame_bottom); });
  }
  if (tp::grille_Y) {
    realwin::new_pen(s, grid_colour);
    major_y([&](float g) { realwin::draw_line(s, frame_left, wy(g), frame_right, wy(g)); });
  }
  // The sides of the frame.
  pen_pixels(s, tp::frame_color, tp::frame_line_thickness);
  if (tp::X_line_down) realwin::draw_line(s, frame_left, frame_bottom, frame_right, frame_bottom);
  if (tp::X_line_up) realwin::draw_line(s, frame_left, frame_top, frame_right, frame_top);
  if (tp::Y_line_left) realwin::draw_line(s, frame_left, frame_top, frame_left, frame_bottom);
  if (tp::Y_line_right) realwin::draw_line(s, frame_right, frame_top, frame_right, frame_bottom);
  // Tics: major at the graduations, minor between them (lengths in units of 0.004 of the frame).
  auto x_tics = [&](const tp::tics& t, float step) {
    if (t.length <= 0) return;
    pen_pixels(s, tp::frame_color, t.thickness);
    const double len = 0.004 * t.length * h;
    each(tp::first_X, tp::last_X, grad_first_X, step, [&](float g) {
      if (tp::X_line_down) realwin::draw_line(s, wx(g), frame_bottom, wx(g), frame_bottom - len);
      if (tp::X_line_up) realwin::draw_line(s, wx(g), frame_top, wx(g), frame_top + len);
    });
  };
  auto y_tics = [&](const tp::tics& t, float step) {
    if (t.length <= 0) return;
    pen_pixels(s, tp::frame_color, t.thickness);
    const double len = 0.004 * t.length * w;
    each(tp::first_y, tp::last_y, grad_first_Y, step, [&](float g) {
      if (tp::Y_line_left) realwin::draw_line(s, frame_left, wy(g), frame_left + len, wy(g));
      if (tp::Y_line_right) realwin::draw_line(s, frame_right, wy(g), frame_right - len, wy(g));
    });
  };
  x_tics(tp::major_X_tics, step_X);
  y_tics(tp::major_Y_tics, step_Y);
  if (tp::X_tics_number > 0) x_tics(tp::minor_X_tics, step_X / tp::X_tics_number);
  if (tp::Y_tics_number > 0) y_tics(tp::minor_Y_tics, step_Y / tp::Y_tics_number);
  // Graduation labels.
  if (tp::grad_X.write)
    major_x([&](float g) {
      realwin::write_text(s, graduation_text(g, step_X), wx(g), frame_bottom + 0.01, tp::grad_X.color, tp::grad_X.font,
                          0, true);
    });
  if (tp::grad_Y.write)
    major_y([&](float g) {
      if (g < 0 && !tp::write_neg_grad) return;
      const std::string t = graduation_text(g, step_Y);
      realwin::write_text(s, t, frame_left - 0.012 - 0.008 * static_cast<double>(t.size()), wy(g) - 0.012,
                          tp::grad_Y.color, tp::grad_Y.font);
    });
}

// A legend at its place (a negative X centres it), in its font and rotation.
void trace_legend(int s, const tp::text_legend& l) {
  if (crystlib::trim(l.text).empty()) return;
  const bool centred = l.position_X < 0;
  realwin::write_text(s, l.text, centred ? 0.5 : l.position_X, l.position_Y, l.color, l.font, l.rotation, centred);
}

// The file names of the plotted patterns without their folders, each in its
// colour; none above 17. A name that starts inside the plot frame is clipped
// short of the frame's right edge by the margin the graduation labels keep
// from the frame, so that a long name ends there instead of running over the
// frame (or touching it) and off the window; its start always shows.
constexpr double file_name_margin = 0.01;  // (the X graduation labels' distance from the frame)
void trace_file_names(int s) {
  if (!tp::write_file_names || !tp::legend_filename.write) return;
  int k = 0;
  bool clipped = false;
  for (int n = 1; n <= last_slot() && k < 17; ++n) {
    if (!plotted(n)) continue;
    std::string name = tp::sup_comment, folder;
    if (n <= tp::Npat) macros::get_name_directory(tp::data_file(n).name, name, folder);
    const double dy = 0.025 * k++;
    const double a = tp::legend_filename.rotation * 3.14159265358979 / 180;
    const double x = tp::legend_filename.position_X + dy * std::sin(a);
    const double y = tp::legend_filename.position_Y + dy * std::cos(a);
    const bool inside = x >= frame_left && x < frame_right && y >= frame_top && y <= frame_bottom;
    if (inside != clipped) {
      realwin::set_clip(s, inside, frame_left, frame_top, frame_right - file_name_margin, frame_bottom);
      clipped = inside;
    }
    realwin::write_text(s, name, x, y, pattern_record(n).color, tp::legend_filename.font,
                        tp::legend_filename.rotation);
  }
  if (clipped) realwin::set_clip(s, false);
}

// The reflexion list of a profile file. When it is the store's slot 4 the
// ordinary ticks are that slot's markers: only the highlighted reflexion's
// tick (in red, with its label) and the labels asked for are drawn here, at
// the slot's positions and heights, so no tick is drawn twice. A list of
// its own (no slot) is drawn whole: one row per phase above the difference
// curve. The labels of a phase are written when its "Write indices" box is
// ticked, or for every phase when no box is ticked.
void trace_reflexions(int s) {
  const int slot = tp::plot_reflexion_slot;
  if (tp::plot_nb_reflexions <= 0 || (slot == 0 && !tp::prf_plot)) return;
  if (slot != 0 && (slot < 1 || slot > tp::nombre_de_points.size())) return;
  float diff_top = tp::first_y;
  if (slot == 0 && tp::Npat >= 3) {
    diff_top = -std::numeric_limits<float>::max();
    for (int i = 1; i <= tp::nombre_de_points(3); ++i) diff_top = std::max(diff_top, tp::Y(i, 3));
  }
  const double row_h = 0.035 * (frame_bottom - frame_top), tick = 0.6 * row_h;
  const double base = clamp_y(wy(diff_top)) - 0.3 * row_h;
  const colour c = tp::PRF_pattern(std::min(4, tp::MaxCourbes)).color;
  const int nr = std::min(tp::plot_nb_reflexions, slot != 0 ? tp::nombre_de_points(slot) : tp::plot_reflexion_X.size());
  bool phase_chosen = false;
  for (int p = 1; p <= std::min(tp::NPHASE, tp::write_indices_reflexion.size()); ++p)
    phase_chosen = phase_chosen || tp::write_indices_reflexion(p);
  colour pen = -2;
  for (int k = 1; k <= nr; ++k) {
    const float x = slot != 0 ? tp::X(k, slot) : tp::plot_reflexion_X(k);
    if (x < tp::first_X || x > tp::last_X) continue;
    const int phase = std::max(1, k <= tp::num_phase.size() ? tp::num_phase(k) : 1);
    const bool high = k == highlighted_reflexion;
    const bool label = high || (tp::display_reflexion_labels &&
                                (!phase_chosen || (phase <= tp::write_indices_reflexion.size() &&
                                                   tp::write_indices_reflexion(phase))));
    if (slot != 0 && !label) continue;
    // The tick's top: the row of its phase, or centred on the slot's marker.
    const double y = slot != 0 ? clamp_y(wy(tp::Y(k, slot))) - 0.5 * tick : base - row_h * phase;
    const colour tick_colour = high ? highlight_colour : c;
    if (high || slot == 0) {
      if (tick_colour != pen) realwin::new_pen(s, pen = tick_colour);
      realwin::draw_line(s, wx(x), y, wx(x), y + tick);
    }
    if (label && k <= tp::hkl.size())
      realwin::write_text(s, tp::hkl(k), wx(x), y - 0.005, high ? highlight_colour : tp::indices_hkl.color,
                          tp::indices_hkl.font, 90);
  }
}

std::string trimmed_text(const std::string& t) {
  const std::size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : crystlib::rtrim(t.substr(b));
}

// The loaded reflexion text file: a short tick and, as the two flags ask,
// the comment and the position of every reflexion in the shown range, near
// the top of the frame.
void trace_reflexion_text(int s) {
  namespace tf = tarquil::tqr_file;
  const int slot = tf::reflexion_slot;
  if (!tf::reflexion_file_loaded || slot < 1 || slot > tp::Max_Patterns) return;
  if (!tf::write_reflexion_comments && !tf::write_reflexion_positions) return;
  const double h = frame_bottom - frame_top, top = frame_top + 0.12 * h;
  realwin::new_pen(s, tp::indices_hkl.color);
  const int n = std::min(tp::nombre_de_points(slot), tp::hkl.size());
  for (int k = 1; k <= n; ++k) {
    const float x = tp::X(k, slot);
    if (x < tp::first_X || x > tp::last_X) continue;
    realwin::draw_line(s, wx(x), top, wx(x), top + 0.02 * h);
    std::string text;
    if (tf::write_reflexion_comments) text = crystlib::rtrim(tp::hkl(k));
    if (tf::write_reflexion_positions) text += (text.empty() ? "" : " ") + trimmed_text(ff::write("(F10.4)", {x}));
    text = trimmed_text(text);
    if (!text.empty()) realwin::write_text(s, text, wx(x), top - 0.005, tp::indices_hkl.color, tp::indices_hkl.font, 90);
  }
}

// The zero-difference, equi-F2 and user lines.
void trace_lines(int s) {
  if (tp::prf_plot && tp::plot_zero_difference && tp::decalage_difference >= tp::first_y &&
      tp::decalage_difference <= tp::last_y) {
    realwin::new_pen(s, tp::PRF_pattern(std::min(3, tp::MaxCourbes)).color);
    realwin::draw_line(s, frame_left, wy(tp::decalage_difference), frame_right, wy(tp::decalage_difference));
  }
  if (tp::F2calc_F2obs_plot && tp::plot_equiF2_line) {
    const float a = std::max(tp::first_X, tp::first_y), b = std::min(tp::last_X, tp::last_y);
    if (a < b) {
      realwin::new_pen(s, black);
      realwin::draw_line(s, wx(a), wy(a), wx(b), wy(b));
    }
  }
  realwin::new_pen(s, black);
  if (tp::draw_horiz_line && tp::Y_line_value >= tp::first_y && tp::Y_line_value <= tp::last_y)
    realwin::draw_line(s, frame_left, wy(tp::Y_line_value), frame_right, wy(tp::Y_line_value));
  if (tp::draw_vert_line && tp::X_line_value >= tp::first_X && tp::X_line_value <= tp::last_X)
    realwin::draw_line(s, wx(tp::X_line_value), frame_top, wx(tp::X_line_value), frame_bottom);
}

// Toolbar states for the plot shown.
void drive_toolbars() {
  const bool whole = !tp::zoom && !tp::focus;
  if (whole == tp::powder_toolbar_enabled) mw::modif_powder_toolbar();
  if (tp::nb_prf_in_folder > 1 || tp::multi_prf_in_folder) {
    tp::PRF_buttons = false;
    mw::modif_toolbar_prf();
  }
  if (tp::data_single_crystal && tp::X_space >= 6) {
    tp::hkl_buttons = false;
    mw::modif_toolbar_hkl();
    realwin::update_menu_item(214, 0);
  }
  if (tp::data_single_crystal) mw::set_single_crystal_toolbar();
}

namespace {
// The zoom rectangle being drawn: its first corner (pixels), when set.
bool zoom_started = false;
int zoom_x0 = 0, zoom_y0 = 0;
// The clicks of the integration mode so far (limits of the next integration).
int integration_clicks = 0;
}  // namespace

int mouse_background(int event, int x, int y, int window);
int mouse_select_points(int event, int x, int y, int window);
int integration_proc(int event, int x, int y, int window);
int mouse_add_peaks(int event, int x, int y, int window);
int mouse_remove_peaks(int event, int x, int y, int window);
int zoom_mouse(int event, int x, int y, int window);

// Installs the mouse handler of the mode that is on, the zoom otherwise.
void install_mouse() {
  static const realwin::mouse_handler none;
  const realwin::mouse_handler* modes[] = {&background_mouse, &select_points_mouse, &integration_mouse,
                                           &zelfit_mouse, &none, &none};
  const bool flags[] = {tp::create_Background, tp::select_points, tp::integration, tp::zelfit_calcul,
                        tp::add_peaks, tp::remove_peaks};
  const realwin::mouse_handler built_in[] = {mouse_background, mouse_select_points, integration_proc, nullptr,
                                             mouse_add_peaks, mouse_remove_peaks};
  realwin::mouse_handler h = zoom_mouse;
  int mode = -1;  // the zoom
  for (int k = 0; k < 6; ++k)
    if (flags[k]) {
      if (*modes[k]) {
        h = *modes[k];
        mode = k;
      } else if (built_in[k]) {
        h = built_in[k];
        mode = k;
      }
      break;
    }
  // Another mode takes the clicks: a zoom rectangle or integration limits
  // begun before it are dropped, so that the next ones start from their own
  // first click.
  if (mode != -1) zoom_started = false;
  if (mode != 2) integration_clicks = 0;
  realwin::set_cursor(tp::main_window, realwin::IDC_CROSS);  // the cross-hair over the plot
  // The zoom also hears the release, so that a drag draws its rectangle.
  realwin::capture_mouse_events(tp::main_window, h,
                                realwin::EVENT_LBUTTON_CLICK | realwin::EVENT_RBUTTON_CLICK | realwin::EVENT_MOUSEMOVE |
                                    (mode == -1 ? realwin::EVENT_BUTTON_RELEASE : 0));
}

// The frame of the last redraw in pixels, as the calculations that draw on
// the plot take it.
calc::plot_frame frame_in_pixels() {
  calc::plot_frame f;
  f.first_X = tp::first_X;
  f.last_X = tp::last_X;
  f.first_y = tp::first_y;
  f.gauche = static_cast<float>(frame_left * pixels_w);
  f.bas = static_cast<float>(frame_bottom * pixels_h);
  const double dx = static_cast<double>(tp::last_X) - tp::first_X, dy = static_cast<double>(tp::last_y) - tp::first_y;
  f.coef_gr_X = dx > 0 ? static_cast<float>((frame_right - frame_left) * pixels_w / dx) : 1.0f;
  f.coef_gr_Y = dy > 0 ? static_cast<float>((frame_bottom - frame_top) * pixels_h / dy) : 1.0f;
  return f;
}

// The plot again with something drawn over it (the retained list holds one
// picture: a drawing after the redraw replaces it).
template <class F>
void over_the_plot(int window, F f) {
  const int s = realwin::restart_autopaint(window);
  plot_patterns(s);
  realwin::set_clip(s, true, frame_left, frame_top, frame_right, frame_bottom);
  f(s);
  realwin::set_clip(s, false);
  realwin::end_autopaint(s);
}

}  // namespace

tp::pattern_features& pattern_record(int i) {
  if (i <= 4 && tp::prf_plot) return tp::PRF_pattern(i);
  if (i <= 5 && tp::zlf_plot) return tp::ZLF_pattern(i);
  if (tp::mic_plot) return tp::MIC_pattern(i);
  return tp::pattern(i);
}

bool test_zone_exclue(float x) {
  const int n = std::min(tp::nombre_de_regions_exclues, tp::ALOW.size());
  for (int k = 1; k <= n; ++k)
    if (x >= tp::ALOW(k) && x <= tp::AHIGH(k)) return true;
  return false;
}

namespace {

// Major steps of 1, 2 or 5 times a power of ten giving the count of
// intervals nearest to `wanted` between vmin and vmax; first and last
// graduations on multiples of the step.
void graduations_automatiques(float vmin, float vmax, int wanted, float& step, float& first, float& last) {
  const double range = static_cast<double>(vmax) - vmin;
  if (wanted <= 0) wanted = 5;
  if (!(range > 0) || !std::isfinite(range)) {
    step = 1;
    first = vmin;
    last = vmin + 1;
    return;
  }
  // Of 1, 2 and 5 times a power of ten, the step whose count of intervals is nearest the wanted one.
  const double raw = range / wanted, p = std::pow(10.0, std::floor(std::log10(raw)));
  double best = p, best_err = std::numeric_limits<double>::max();
  for (double m : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
    const double st = m * p, err = std::fabs(range / st - wanted);
    if (err < best_err - 1e-9) best_err = err, best = st;
  }
  step = static_cast<float>(best);
  first = static_cast<float>(std::ceil(vmin / best - 1e-6) * best);
  last = static_cast<float>(std::floor(vmax / best + 1e-6) * best);
}

}  // namespace

void calcul_extrema() {
  float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
  // The x range of a profile file is the pattern's: its reflexion slot (the
  // ticks, which the engine lists beyond the last point) gives its heights
  // only, and its positions alone when nothing else is shown.
  const int ticks = tp::prf_plot ? tp::plot_reflexion_slot : 0;
  float t0 = x0, t1 = x1;
  for (int n = 1; n <= last_slot(); ++n) {
    if (!plotted(n)) continue;
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      const float x = tp::X(i, n), y = tp::Y(i, n);
      float& lo = n == ticks ? t0 : x0;
      float& hi = n == ticks ? t1 : x1;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x0 > x1) x0 = t0, x1 = t1;
  if (x0 > x1) x0 = y0 = 0, x1 = y1 = 1;
  tp::Xmini = x0;
  tp::Xmaxi = x1;
  tp::Ymini = y0;
  tp::Ymaxi = y1;
  float a = x0, b = x1, c = y0, d = y1;
  if (tp::zoom || tp::focus) {
    a = tp::zoom_Xmin;
    b = tp::zoom_Xmax;
    c = tp::zoom_Ymin;
    d = tp::zoom_Ymax;
  } else {
    const float m = 0.05f * (y1 - y0);
    c = y0 - m;
    d = y1 + m;
    tp::zoom_Xmin = a;
    tp::zoom_Xmax = b;
    tp::zoom_Ymin = c;
    tp::zoom_Ymax = d;
  }
  macros::test_min_max(a, b, c, d);
  tp::first_X = std::min(a, b);
  tp::last_X = std::max(a, b);
  tp::first_y = std::min(c, d);
  tp::last_y = std::max(c, d);
  tp::delta_x = tp::last_X - tp::first_X;
  tp::delta_y = tp::last_y - tp::first_y;
  graduations_automatiques(tp::first_X, tp::last_X, tp::grad_auto_X || tp::grad_X.nb <= 0 ? 5 : tp::grad_X.nb, step_X,
                           grad_first_X, grad_last_X);
  graduations_automatiques(tp::first_y, tp::last_y, tp::grad_auto_Y || tp::grad_Y.nb <= 0 ? 5 : tp::grad_Y.nb, step_Y,
                           grad_first_Y, grad_last_Y);
  // Graduations fixed by the zoom dialog.
  if (!tp::auto_first_grad_X) grad_first_X = fixed_first_X;
  if (!tp::auto_last_grad_X) grad_last_X = fixed_last_X;
  if (!tp::auto_first_grad_Y) grad_first_Y = fixed_first_Y;
  if (!tp::auto_last_grad_Y) grad_last_Y = fixed_last_Y;
}

void plot_patterns(int s) {
  int cw = 1, ch = 1;
  if (const platform::kit::window* w = platform::kit::find(s)) platform::kit::client_size(*w, cw, ch);
  pixels_w = std::max(cw, 1);
  pixels_h = std::max(ch, 1);
  tp::cadre.largeur = (tp::WHP_plot || tp::ASS_plot) ? 0.5f : tp::frame_width_setting;  // the frame width in use
  frame_left = std::max(0.02, (1.0 - tp::cadre.largeur) * 0.6);
  frame_right = std::min(0.98, frame_left + tp::cadre.largeur);
  frame_top = tp::cadre.haut > 0 ? tp::cadre.haut : 0.15;
  frame_bottom = tp::cadre.bas > frame_top ? tp::cadre.bas : 0.85;
  realwin::clear_window(s, tp::back_screen_color);
  trace_cadre(s);
  realwin::set_clip(s, true, frame_left, frame_top, frame_right, frame_bottom);
  const bool hide = tp::hidden_part && (tp::total_shift_x != 0 || tp::total_shift_y != 0);
  for (int n : plot_order()) trace_des_points(s, n, hide);
  trace_lines_3d(s);
  trace_reflexions(s);
  trace_reflexion_text(s);
  trace_lines(s);
  realwin::set_clip(s, false);
  trace_legend(s, tp::legend_main);
  trace_legend(s, tp::legend_X);
  trace_legend(s, tp::legend_Y);
  trace_file_names(s);
  if (tp::centroide) calc::calcul_centroide(s, frame_in_pixels());
}

namespace {
// The axes of a file just read take the file's titles where no legend names
// them (the x axis in the measured space only: the space commands name the
// others); a legend the user empties afterwards stays empty.
void name_axes() {
  static std::string named_for;
  const std::string file = crystlib::trim(tp::file_name) + "|" + tqr_file::x_axis_title + "|" + tqr_file::y_axis_title;
  if (file == named_for) return;
  named_for = file;
  if (crystlib::trim(tp::legend_X.text).empty() && tp::X_space == 1)
    tp::legend_X.text = crystlib::trim(tqr_file::x_axis_title);
  if (crystlib::trim(tp::legend_Y.text).empty() && tp::scale_Y.linear)
    tp::legend_Y.text = crystlib::trim(tqr_file::y_axis_title);
}
}  // namespace

namespace {

void filled_polygone(int j, int n, int i1, int i2);

}  // namespace

void dessin() {
  if (!realwin::window_exists(tp::main_window)) return;
  name_axes();
  calcul_extrema();
  const int s = realwin::start_autopaint(tp::main_window);
  plot_patterns(s);
  realwin::end_autopaint(s);
  // The data are on the screen: the box that asked to wait for them goes.
  tarquil::tqr_window_services::destroy_reading_data_box();
  // The Bragg-reflexion list follows the plot shown (its highlighted reflexion).
  if (tp::liste_hkl_window != 0 && realwin::window_exists(tp::liste_hkl_window))
    realwin::update_window(tp::liste_hkl_window);
  calc::fill_integrated_area = filled_polygone;
  drive_toolbars();
  install_mouse();
}

// ---- Y scales ----
namespace {

int scale_slots() { return std::min(tp::Npat + tp::sup, tp::MaxCourbes); }

// Keeps the linear intensities of the store.
void keep_linear() {
  const int nc = scale_slots();
  int np = 1;
  for (int n = 1; n <= nc; ++n) np = std::max(np, tp::nombre_de_points(n));
  tp::plot_linear_Y = crystlib::farray<float, 2>(np, std::max(nc, 1));
  for (int n = 1; n <= nc; ++n)
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) tp::plot_linear_Y(i, n) = tp::Y(i, n);
  tp::plot_linear_patterns = nc;
  tp::plot_linear_y_legend = tp::legend_Y.text;
}

// A zoom or focus keeps its Y limits in the scale in force: they follow the
// intensities into the new scale, so that the same window of the pattern
// stays on the screen.
template <class F>
void scale_zoom_limits(F f) {
  if (!tp::zoom && !tp::focus) return;
  tp::zoom_Ymin = f(tp::zoom_Ymin);
  tp::zoom_Ymax = f(tp::zoom_Ymax);
}

// The Y legend of a scale: the linear legend inside the scale's name, or the
// scale's own name of the intensities when the plot has no Y legend.
std::string scaled_legend(const char* scale) {
  const std::string linear = crystlib::trim(tp::plot_linear_y_legend);
  return std::string(scale) + "(" + (linear.empty() ? "Y" : linear) + ")";
}

// Back to the linear intensities: the kept values when the store still has
// their shape, else the inverse of the scale in force.
void back_to_linear() {
  if (tp::scale_Y.linear) return;
  if (tp::scale_Y.logarithm) scale_zoom_limits([](float y) { return std::pow(10.0f, y); });
  else scale_zoom_limits([](float y) { return std::copysign(y * y, y); });
  const int nc = scale_slots();
  bool kept = tp::plot_linear_patterns == nc;
  for (int n = 1; kept && n <= nc; ++n) kept = tp::nombre_de_points(n) <= tp::plot_linear_Y.size(1);
  for (int n = 1; n <= nc; ++n)
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      float& y = tp::Y(i, n);
      if (kept)
        y = tp::plot_linear_Y(i, n);
      else if (tp::scale_Y.logarithm)
        y = std::pow(10.0f, y);
      else
        y = std::copysign(y * y, y);
    }
  tp::legend_Y.text = tp::plot_linear_y_legend;
  tp::scale_Y = {true, false, false};
}

}  // namespace

void linear_y_scale() {
  back_to_linear();
  dessin();
}

void log_y_scale() {
  back_to_linear();
  keep_linear();
  const int nc = scale_slots();
  float bottom = std::numeric_limits<float>::max();
  for (int n = 1; n <= nc; ++n)
    for (int i = 1; i <= tp::nombre_de_points(n); ++i)
      if (tp::Y(i, n) > 0) bottom = std::min(bottom, std::log10(tp::Y(i, n)));
  if (bottom == std::numeric_limits<float>::max()) bottom = 0;
  for (int n = 1; n <= nc; ++n)
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      float& y = tp::Y(i, n);
      y = y > 0 ? std::log10(y) : bottom;
    }
  scale_zoom_limits([bottom](float y) { return y > 0 ? std::log10(y) : bottom; });
  tp::legend_Y.text = scaled_legend("log");
  tp::scale_Y = {false, false, true};
  dessin();
}

void sqrt_y_scale() {
  back_to_linear();
  keep_linear();
  const int nc = scale_slots();
  for (int n = 1; n <= nc; ++n)
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      float& y = tp::Y(i, n);
      y = std::copysign(std::sqrt(std::fabs(y)), y);
    }
  scale_zoom_limits([](float y) { return std::copysign(std::sqrt(std::fabs(y)), y); });
  tp::legend_Y.text = scaled_legend("sqrt");
  tp::scale_Y = {false, true, false};
  dessin();
}

// ---- Pseudo-3D ----
void plot_3d_options(std::string_view sign) {
  const float sg = sign == "-" ? -1.0f : 1.0f;
  calcul_extrema();
  tp::shift_x = sg * 0.02f * (tp::Xmaxi - tp::Xmini);
  tp::shift_y = sg * 0.1f * (tp::Ymaxi - tp::Ymini);
  int k = 0;
  for (int n = 1; n <= last_slot(); ++n) {
    if (!plotted(n)) continue;
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      tp::X(i, n) += k * tp::shift_x;
      tp::Y(i, n) += k * tp::shift_y;
    }
    ++k;
  }
  tp::total_shift_x += tp::shift_x;
  tp::total_shift_y += tp::shift_y;
  for (int n = 1; n <= tp::Npat; ++n) {
    tp::pattern_features& r = pattern_record(n);
    r.style = 1;
    r.size = 0;
    if (r.pen_width < 1) r.pen_width = 1;
  }
  tp::hidden_part = sign != "-";
  tp::plot_in_positive_order = sign == "-";
  tp::lines_3d = false;
  tp::zoom = tp::focus = false;
}

void calcul_yextrema_range() {
  float y0 = std::numeric_limits<float>::max(), y1 = -y0;
  for (int n = 1; n <= last_slot(); ++n) {
    if (!plotted(n)) continue;
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      const float x = tp::X(i, n);
      if (x < tp::zoom_Xmin || x > tp::zoom_Xmax) continue;
      y0 = std::min(y0, tp::Y(i, n));
      y1 = std::max(y1, tp::Y(i, n));
    }
  }
  if (y0 > y1) return;
  const float m = 0.05f * (y1 - y0);
  tp::zoom_Ymin = y0 - m;
  tp::zoom_Ymax = y1 + m;
}

void affichage_reflexion_precedente() {
  if (tp::plot_nb_reflexions <= 0) return;
  highlighted_reflexion = highlighted_reflexion <= 1 ? 1 : highlighted_reflexion - 1;
  dessin();
}

void affichage_reflexion_suivante() {
  if (tp::plot_nb_reflexions <= 0) return;
  highlighted_reflexion = std::min(highlighted_reflexion + 1, tp::plot_nb_reflexions);
  dessin();
}

// ---- Mouse and coordinates ----
namespace {
// The fractions of the main window's drawing area at a pixel of it, taken on
// the area's present size: the window may have been resized since the last
// redraw, and the mouse reports pixels of the area as it is now.
void pixel_fractions(int px, int py, double& fx, double& fy) {
  int cw = pixels_w, ch = pixels_h;
  if (const platform::kit::window* w = platform::kit::find(tp::main_window)) platform::kit::client_size(*w, cw, ch);
  fx = static_cast<double>(px) / std::max(cw, 1);
  fy = static_cast<double>(py) / std::max(ch, 1);
}
}  // namespace

void get_position_curseur(int px, int py, float& x, float& y) {
  double fx = 0, fy = 0;
  pixel_fractions(px, py, fx, fy);
  x = static_cast<float>(tp::first_X + (fx - frame_left) / (frame_right - frame_left) * (tp::last_X - tp::first_X));
  y = static_cast<float>(tp::first_y + (frame_bottom - fy) / (frame_bottom - frame_top) * (tp::last_y - tp::first_y));
}

void get_coord_pixel(float x, float y, int& px, int& py) {
  px = static_cast<int>(std::lround(wx(x) * pixels_w));
  py = static_cast<int>(std::lround(wy(y) * pixels_h));
}

namespace {
// A coordinate with its decimals in 14 columns; one too wide for them (the
// counts of a pattern may reach 1E+20) is shown with all its digits, not as
// asterisks.
std::string coordinate_text(float v, int decimals) {
  const std::string d = std::to_string(decimals);
  const std::string t = crystlib::trim(ff::write("(F14." + d + ")", {v}));
  return t.find('*') == std::string::npos ? t : crystlib::trim(ff::write("(F60." + d + ")", {v}));
}
}  // namespace

void affichage_coordonnees(float x, float y) {
  const int fx = mw::nb_status_in_status_bar == 3 ? 2 : 5;
  const std::string tx = "X = " + coordinate_text(x, 4);
  const std::string ty = "Y = " + coordinate_text(y, 2);
  if (static_cast<int>(mw::status_fields.size()) < fx + 1) mw::status_fields.resize(static_cast<size_t>(fx + 1));
  mw::status_fields[static_cast<size_t>(fx - 1)].text = tx;
  mw::status_fields[static_cast<size_t>(fx)].text = ty;
  mw::show_status_bar();
}

namespace {
// A shown profile file that changed on disk is read again.
void check_profile_file() {
  if (!tp::profile_file_plot || tp::plot_profile_file.empty()) return;
  platform::os::file_times t;
  if (!platform::os::get_file_times(tp::plot_profile_file, t)) return;
  if (t.last_write == tp::plot_profile_mtime) return;
  tp::plot_profile_mtime = t.last_write;
  if (reread_profile_file) reread_profile_file();
}

// The zoom handler of the main window's mouse.
int zoom_mouse(int event, int x, int y, int window) {
  float fx = 0, fy = 0;
  get_position_curseur(x, y, fx, fy);
  if (event == realwin::EVENT_MOUSEMOVE) {
    affichage_coordonnees(fx, fy);
    if (zoom_started) {
      // The rectangle follows the cursor: the plot and the rectangle over it.
      const int s = realwin::restart_autopaint(window);
      plot_patterns(s);
      realwin::new_pen(s, black);
      realwin::draw_rectangle(s, zoom_x0, zoom_y0, x, y);
      realwin::end_autopaint(s);
    }
    return 1;
  }
  if (event == realwin::EVENT_RBUTTON_CLICK) {
    zoom_started = false;
    return 1;
  }
  // The rectangle's corners: two clicks, or a press and a release a drag
  // away from it (a click's own release, where it was pressed, waits for
  // the second click).
  const bool dragged = event == realwin::EVENT_BUTTON_RELEASE && zoom_started && std::abs(x - zoom_x0) > 3 &&
                       std::abs(y - zoom_y0) > 3;
  if (event != realwin::EVENT_LBUTTON_CLICK && !dragged) return 1;
  if (!zoom_started) {
    zoom_started = true;
    zoom_x0 = x;
    zoom_y0 = y;
    return 1;
  }
  zoom_started = false;
  if (x == zoom_x0 || y == zoom_y0) return 1;
  float ax = 0, ay = 0;
  get_position_curseur(zoom_x0, zoom_y0, ax, ay);
  tp::zoom_Xmin = std::min(ax, fx);
  tp::zoom_Xmax = std::max(ax, fx);
  tp::zoom_Ymin = std::min(ay, fy);
  tp::zoom_Ymax = std::max(ay, fy);
  tp::zoom = true;
  tp::auto_first_grad_X = tp::auto_last_grad_X = tp::auto_first_grad_Y = tp::auto_last_grad_Y = true;
  check_profile_file();
  dessin();
  return 1;
}

}  // namespace

// ---- The integration mode ----
namespace {
int integration_index[2] = {0, 0};

// The handler of the integration mode: two left clicks in the frame give the
// limits (stored as the two points of the slot behind the patterns) and the
// integration between them; a right click ends the mode.
int integration_proc(int event, int x, int y, int) {
  float fx = 0, fy = 0;
  get_position_curseur(x, y, fx, fy);
  if (event == realwin::EVENT_MOUSEMOVE) {
    affichage_coordonnees(fx, fy);
    return 1;
  }
  if (event == realwin::EVENT_RBUTTON_CLICK) {
    // The end of the mode: the whole data again.
    integration_clicks = 0;
    tp::integration = false;
    tp::zoom = tp::focus = false;
    tp::zoom_Xmin = tp::Xmini;
    tp::zoom_Xmax = tp::Xmaxi;
    tp::auto_first_grad_X = tp::auto_last_grad_X = tp::auto_first_grad_Y = tp::auto_last_grad_Y = true;
    dessin();
    return 1;
  }
  if (event != realwin::EVENT_LBUTTON_CLICK) return 1;
  double wxp = 0, wyp = 0;
  pixel_fractions(x, y, wxp, wyp);
  if (wxp < frame_left || wxp > frame_right || wyp < frame_top || wyp > frame_bottom) return 1;
  const int c = tp::num_file_on_screen, lim = tp::Npat + 1;
  if (c < 1 || c > tp::Npat || lim > tp::MaxCourbes || tp::MaxPoints < 2) return 1;
  int i = 0;
  for (int k = 1; k <= tp::nombre_de_points(c) && i == 0; ++k)
    if (tp::X(k, c) > fx) i = k;
  if (i == 0) return 1;  // right of the last point: no limit there
  const int k = ++integration_clicks;
  integration_index[k - 1] = i;
  tp::X(k, lim) = tp::X(i, c);
  tp::Y(k, lim) = fy;
  tp::nombre_de_points(lim) = k;
  if (lim <= tp::data_file.size()) tp::data_file(lim).title = "integration_limits";
  tp::sup = 1;
  if (k == 2) {
    integration_clicks = 0;
    calc::calcul_integration(integration_index[0], integration_index[1]);
  }
  return 1;
}

}  // namespace

// ---- The background-point and point-selection modes ----
namespace {
// One click of a point mode: count is BG_num or selected_points_number,
// pending the saver's flag. The first point opens the slot behind the
// loaded patterns in both counts of the store (Npat and the readers' slot
// index), so that the savers find the points in their last slot.
int add_clicked_point(int event, int x, int y, int& count, bool& pending) {
  float fx = 0, fy = 0;
  get_position_curseur(x, y, fx, fy);
  if (event == realwin::EVENT_MOUSEMOVE) {
    affichage_coordonnees(fx, fy);
    return 1;
  }
  if (event != realwin::EVENT_LBUTTON_CLICK) return 1;
  double wxp = 0, wyp = 0;
  pixel_fractions(x, y, wxp, wyp);
  if (wxp < frame_left || wxp > frame_right || wyp < frame_top || wyp > frame_bottom) return 1;
  const int slot = count == 0 ? tp::Npat + 1 : tp::Npat;
  if (slot < 1 || slot > tp::MaxCourbes) {
    tp::trash_box = realwin::message_box("! No free pattern slot for the selected points !", "WARNING !",
                                         realwin::MB_ICONEXCLAMATION);
    return 1;
  }
  if (count + 1 > tp::MaxPoints) {
    tp::trash_box = realwin::message_box("! Too many selected points: increase MaxPoints in \"Tarquil.set\" !",
                                         "WARNING !", realwin::MB_ICONEXCLAMATION);
    return 1;
  }
  if (count == 0) {
    tp::Npat = slot;
    tarquil::tqr_file::pattern_index = slot - tarquil::tqr_file::extra_patterns;
  }
  pending = true;
  ++count;
  tp::X(count, slot) = fx;
  tp::Y(count, slot) = fy;
  tp::nombre_de_points(slot) = count;
  return 1;
}

// The handlers of the background-point (405) and point-selection (407)
// modes: each accepted left click in the frame adds the clicked point to the
// slot behind the loaded patterns, which the first point opens (Npat + 1);
// BG_num or selected_points_number counts the points of that slot.
int mouse_background(int event, int x, int y, int) {
  return add_clicked_point(event, x, y, tp::BG_num, tqr_fout::background_points_pending);
}
int mouse_select_points(int event, int x, int y, int) {
  return add_clicked_point(event, x, y, tp::selected_points_number, tqr_fout::selected_points_pending);
}

}  // namespace

// ---- Adding and removing peaks or background points (410, 411) ----
namespace {
// The counter that goes with the extra pattern of points: the background
// points, the peaks of the automatic search or the selected points.
int& extra_points_count() {
  if (tp::background_search) return tp::BG_num;
  if (tp::auto_peak_search) return tp::npeak;
  return tp::selected_points_number;
}

// The slot of the extra pattern behind the loaded patterns (0: none).
int extra_points_slot() {
  if (!(tp::peak_search || tp::background_search) || tp::Npat < 2 || tp::Npat > tp::MaxCourbes) return 0;
  return tp::Npat;
}

// A right click validates: the mode ends, the status bar and the zoom are back.
int end_peak_edit(bool& mode) {
  mode = false;
  main_window::general_status_bar();
  dessin();
  return 1;
}

// The position under a left click inside the frame; false elsewhere.
bool clicked_in_frame(int event, int x, int y, float& fx, float& fy) {
  get_position_curseur(x, y, fx, fy);
  if (event == realwin::EVENT_MOUSEMOVE) affichage_coordonnees(fx, fy);
  if (event != realwin::EVENT_LBUTTON_CLICK) return false;
  double wxp = 0, wyp = 0;
  pixel_fractions(x, y, wxp, wyp);
  return wxp >= frame_left && wxp <= frame_right && wyp >= frame_top && wyp <= frame_bottom;
}

// The slot of the extra pattern for a left click in the frame (0: none).
int clicked_extra_slot(int event, int x, int y, float& fx, float& fy) {
  return clicked_in_frame(event, x, y, fx, fy) ? extra_points_slot() : 0;
}

// The handlers of adding (410) and removing (411) points of the extra
// pattern behind the loaded patterns (peaks or background points): a left
// click in the frame adds the clicked point in X order, or removes the
// nearest point within 1 % of the X window; the right button validates,
// ends the mode and redraws.
int mouse_add_peaks(int event, int x, int y, int) {
  if (event == realwin::EVENT_RBUTTON_CLICK) return end_peak_edit(tp::add_peaks);
  float fx = 0, fy = 0;
  const int s = clicked_extra_slot(event, x, y, fx, fy);
  const int n = s == 0 ? 0 : tp::nombre_de_points(s);
  if (s == 0) return 1;
  if (n >= tp::MaxPoints) {
    tp::trash_box = realwin::message_box("! The list of points is full (MaxPoints = " + std::to_string(tp::MaxPoints) +
                                             "): no more points can be added !",
                                         "WARNING !", realwin::MB_ICONEXCLAMATION);
    return 1;
  }
  // The points stay in increasing X: the new one is inserted at its place.
  int k = n;
  while (k >= 1 && tp::X(k, s) > fx) {
    tp::X(k + 1, s) = tp::X(k, s);
    tp::Y(k + 1, s) = tp::Y(k, s);
    --k;
  }
  tp::X(k + 1, s) = fx;
  tp::Y(k + 1, s) = fy;
  tp::nombre_de_points(s) = n + 1;
  extra_points_count() = n + 1;
  ++tp::compteur;
  dessin();
  return 1;
}

int mouse_remove_peaks(int event, int x, int y, int) {
  if (event == realwin::EVENT_RBUTTON_CLICK) return end_peak_edit(tp::remove_peaks);
  float fx = 0, fy = 0;
  const int s = clicked_extra_slot(event, x, y, fx, fy);
  const int n = s == 0 ? 0 : tp::nombre_de_points(s);
  // The nearest point within 1 % of the X window (none without a slot).
  const float tolerance = 0.01f * std::fabs(tp::last_X - tp::first_X);
  int nearest = 0;
  float best = tolerance;
  for (int k = 1; k <= n; ++k) {
    const float d = std::fabs(tp::X(k, s) - fx);
    if (d <= best) {
      best = d;
      nearest = k;
    }
  }
  if (nearest == 0) return 1;
  for (int k = nearest; k < n; ++k) {
    tp::X(k, s) = tp::X(k + 1, s);
    tp::Y(k, s) = tp::Y(k + 1, s);
  }
  tp::nombre_de_points(s) = n - 1;
  extra_points_count() = n - 1;
  ++tp::compteur;
  dessin();
  return 1;
}

// Fills the area of pattern j between its points i1 and i2 (n points) down to
// the background line of the stored integration limits, over the plot.
void filled_polygone(int j, int n, int i1, int i2) {
  if (!realwin::window_exists(tp::main_window) || j < 1 || j > tp::MaxCourbes) return;
  if (i2 < i1) std::swap(i1, i2);
  i1 = std::max(i1, 1);
  i2 = std::min(i2, tp::nombre_de_points(j));
  if (n < 2 || i2 <= i1) return;
  // The curve from i1 to i2, closed along the background line through the
  // two clicked limits when they are stored behind the patterns, else along
  // the bottom of the frame.
  std::vector<double> xy;
  xy.reserve(2 * static_cast<size_t>(i2 - i1 + 3));
  for (int k = i1; k <= i2; ++k) xy.insert(xy.end(), {wx(tp::X(k, j)), clamp_y(wy(tp::Y(k, j)))});
  const int lim = tp::Npat + 1;
  double y_end = frame_bottom, y_start = frame_bottom;
  if (tp::sup == 1 && lim <= tp::MaxCourbes && tp::nombre_de_points(lim) >= 2 && tp::X(1, lim) != tp::X(2, lim)) {
    const double xa = tp::X(1, lim), xb = tp::X(2, lim), ya = tp::Y(1, lim), yb = tp::Y(2, lim);
    auto bg = [&](double t) { return ya + (yb - ya) * (t - xa) / (xb - xa); };
    y_end = clamp_y(wy(static_cast<float>(bg(tp::X(i2, j)))));
    y_start = clamp_y(wy(static_cast<float>(bg(tp::X(i1, j)))));
  }
  xy.insert(xy.end(), {wx(tp::X(i2, j)), y_end, wx(tp::X(i1, j)), y_start});
  const colour c = pattern_record(j).color;
  over_the_plot(tp::main_window, [&](int s) {
    realwin::new_pen(s, c);
    realwin::new_brush(s, c);
    realwin::draw_polygon(s, xy, true);
  });
}

}  // namespace

void warning_no_file() {
  tp::trash_box = realwin::message_box("! No data on screen!", "WARNING !", realwin::MB_ICONEXCLAMATION);
  if (tp::log_file) {
    mw::write_log_file(" => WARNING: ! No data on screen!");
    mw::write_log_file(" ");
  }
}

namespace {
// A limit of the range in the log: F12.4, or after a blank in the columns
// it needs where it would fill them or overflow (9999999 and more, a count of
// a hundred million would be asterisks).
std::string range_value(float v) {
  const std::string t = ff::write("(f12.4)", {v});
  if (t.find('*') == std::string::npos && t.front() == ' ') return t;
  const std::string wide = crystlib::trim(ff::write("(f60.4)", {v}));
  return " " + (wide.find('*') == std::string::npos ? wide : crystlib::trim(ff::write("(es12.5)", {v})));
}
}  // namespace

void new_dialog_box_zoom() {
  using realwin::set_dialog_item;
  std::vector<realwin::dialog_item> it;
  const char* labels[] = {"Xmin:", "Xmax:", "Ymin:", "Ymax:", "X first graduation:", "X last graduation:",
                          "Y first graduation:", "Y last graduation:", "Number of X intervals:",
                          "Number of Y intervals:"};
  const char* names[] = {"Xmin", "Xmax", "Ymin", "Ymax", "X first graduation", "X last graduation",
                         "Y first graduation", "Y last graduation", "number of X intervals", "number of Y intervals"};
  float first_gx = 0, last_gx = 0, first_gy = 0, last_gy = 0;
  graduations_automatiques(tp::first_X, tp::last_X, 5, step_X, first_gx, last_gx);
  graduations_automatiques(tp::first_y, tp::last_y, 5, step_Y, first_gy, last_gy);
  const float values[] = {tp::first_X, tp::last_X, tp::first_y, tp::last_y, first_gx, last_gx, first_gy, last_gy,
                          static_cast<float>(tp::grad_X.nb), static_cast<float>(tp::grad_Y.nb)};
  for (int k = 0; k < 10; ++k) {
    std::string t;
    macros::transf_variable_text_formate(values[k], t);
    set_dialog_item(it, 2 * k + 1, realwin::DLG_STATIC, labels[k], {}, 0, 5, 10 + 11 * k, 90);
    set_dialog_item(it, 2 * k + 2, realwin::DLG_EDIT, "", t, 0, 100, 10 + 11 * k, 60);
    it[static_cast<size_t>(2 * k + 1)].length = 16;
  }
  set_dialog_item(it, 21, realwin::DLG_OK, "", {}, 0, 25, 125);
  set_dialog_item(it, 22, realwin::DLG_CANCEL, "", {}, 0, 95, 125);
  std::string offered[4];
  for (int k = 4; k < 8; ++k) offered[k - 4] = crystlib::trim(it[static_cast<size_t>(2 * k + 1)].text);
  tp::click_on_ok = 0;
  if (realwin::dialog_box(it, "Select plot extrema and graduations:", tp::main_window, 0.3, 0.3, 0, 0,
                          tp::dialog_box_font) != realwin::IDOK)
    return;
  float v[10];
  for (int k = 0; k < 10; ++k) {
    std::string t = crystlib::trim(it[static_cast<size_t>(2 * k + 1)].text);
    const bool bad = t.empty() || ff::read(t, "*", {v[k]}).iostat != 0 || !std::isfinite(v[k]) ||
                     (k % 2 == 1 && k < 8 && !(v[k] > v[k - 1])) || (k >= 8 && (v[k] < 0 || v[k] > 100));
    if (bad) {
      tp::trash_box = realwin::message_box(std::string(" ! Erroneous value for ") + names[k] + " !", "WARNING !",
                                           realwin::MB_ICONEXCLAMATION);
      return;
    }
  }
  tp::zoom_Xmin = v[0];
  tp::zoom_Xmax = v[1];
  tp::zoom_Ymin = v[2];
  tp::zoom_Ymax = v[3];
  fixed_first_X = v[4];
  fixed_last_X = v[5];
  fixed_first_Y = v[6];
  fixed_last_Y = v[7];
  tp::grad_X.nb = static_cast<int>(v[8]);
  tp::grad_Y.nb = static_cast<int>(v[9]);
  tp::grad_auto_X = tp::grad_X.nb == 0;
  tp::grad_auto_Y = tp::grad_Y.nb == 0;
  tp::zoom = true;
  // Graduations left as offered follow the new limits; those typed stand.
  const auto left = [&](int k) { return crystlib::trim(it[static_cast<size_t>(2 * k + 1)].text) == offered[k - 4]; };
  tp::auto_first_grad_X = left(4) && left(5);
  tp::auto_last_grad_X = tp::auto_first_grad_X;
  tp::auto_first_grad_Y = left(6) && left(7);
  tp::auto_last_grad_Y = tp::auto_first_grad_Y;
  tp::click_on_ok = 1;
  if (tp::log_file) {
    mw::write_log_file("     . X range: " + range_value(v[0]) + range_value(v[1]));
    mw::write_log_file("     . Y range: " + range_value(v[2]) + range_value(v[3]));
  }
  dessin();
}

void display_file_infos() {
  if (tp::file_infos_window != 0 && realwin::window_exists(tp::file_infos_window))
    realwin::update_window(tp::file_infos_window);
}

// The reflexion texts are part of the plot: a redraw writes them.
void display_reflexion_text() { dessin(); }

}  // namespace tarquil::tqr_plot
