// The drawings of the newer plotter: start screen, 2D plot with its profile-
// file curves, ticks and overlays, contour plot, 3D lines and 3D surface, and
// the recomputation of the limits after the loaded profiles change.
#include "plotter_gl/tqn_graphics.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_pgraph.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_graphics {

namespace pg = tqn_param_global;
namespace gr = tqn_pgraph;
namespace wi = winteracter;
namespace kit = platform::kit;
using crystlib::rtrim;
using kit::rgb;

// Character sizes in the preferences are whole numbers: n counts thousandths in width and, through
// ch, two thousandths in height. A size of 20 gives characters 0.02 wide and 0.04 high.
float cw(int n) { return 0.001f * static_cast<float>(n); }
namespace {

float ch(int n) { return 0.002f * static_cast<float>(n); }

constexpr int black = 0;
// The frame, its fill, the legend and data_to_graph use these numbers, while the curves are placed
// through pg::plot_area by data_area. Both must describe the same rectangle of the 1200 by 800
// graph, or the curves shift against their frame.
constexpr double px_left = 180, px_bottom = 120, px_right = 1020, px_top = 680;  // the plot area in graph units

gr::text_look look(int colour, int font, int style, int size) {
  return {colour, font, style, cw(size), ch(size)};
}
// Profiles count from 1 and share twelve styles in turn, so profile 13 takes the style of profile
// 1. k must be at least 1, since the index is not checked below that.
const pg::profile_style_type& style_of(int k) { return pg::preferences.profile_style[static_cast<size_t>((k - 1) % 12)]; }

// The first n values of a point array (fewer when it holds fewer).
std::span<const float> pts(const crystlib::farray<float, 1>& a, int n) {
  // The count of a profile may exceed what its array holds, so the smaller of the two decides. The
  // result only points into the array: it must not be kept beyond a reallocation. Nothing to show
  // gives an empty span, which the callers' loops and size checks accept.
  const int m = std::min(n, a.size());
  if (m <= 0 || !a.allocated()) return {};
  return {&a(a.lbound(1)), static_cast<size_t>(m)};
}

// Puts the whole target back in graph units. Area and units belong together: setting one without
// the other scales everything drawn afterwards wrongly.
void graph_area() {
  gr::area(0, 0, 1, 1);
  gr::units(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
}
// The clip of a legend name inside the frame, in the graph's own units:
// from the name's start to the frame's right edge less the margin the left
// place keeps from the left edge (216 - 180). Its left edge is the name's
// start, so that a window showing a text whole where it can moves no name
// back over its sample: a longer name is cut, its start in place.
constexpr double legend_margin = 36;
// Switching on must be followed by switching off before anything else of the graph is drawn,
// because the area and units then cover the name's strip alone. The argument left matters only
// when switching on.
void legend_clip(bool on, double left = 0) {
  if (!on) {
    wi::igrclip(false);
    graph_area();
    return;
  }
  const double w = pg::graph_units[2] - pg::graph_units[0], h = pg::graph_units[3] - pg::graph_units[1];
  const double right = px_right - legend_margin;
  // Area and units name the same rectangle, so the scale and all coordinates stay those of the
  // graph. For the left legend place, left is 246 and right 984, which makes the area run from
  // 0.205 to 0.82 of a width of 1200.
  gr::area(left / w, px_bottom / h, right / w, px_top / h);
  gr::units(left, px_bottom, right, px_top);
  wi::igrclip(true);
}
// The limits come in here as x pair and y pair, while gr::units takes the lower left corner and
// then the upper right one; mind the changed order when editing.
void data_area(double xlo, double xhi, double ylo, double yhi) {
  gr::area(pg::plot_area[0], pg::plot_area[1], pg::plot_area[2], pg::plot_area[3]);
  gr::units(xlo, ylo, xhi, yhi);
}

// The size of the plot's bitmap: the main window's drawing area when it was made.
int bitmap_w = 0, bitmap_h = 0;
// Destroys the old bitmap and creates one the size of the main window's
// drawing area, selected as the target in graph units.
void new_bitmap() {
  // The window becomes the target first, so that the old bitmap is no longer the one being drawn
  // on when it is destroyed.
  wi::igrselect(1, pg::main_window);
  if (pg::plot_bitmap) wi::wbitmapdestroy(pg::plot_bitmap);
  // These sizes hold when the main window cannot be found, so a plot can be built without it.
  int w = 1200, h = 800;
  if (const kit::window* win = kit::find(pg::main_window)) kit::client_size(*win, w, h);
  pg::plot_bitmap = wi::wbitmapcreate(w, h);
  // The size is kept for plot_expose, which compares it with the window's present size to decide
  // between copying the bitmap and drawing anew.
  bitmap_w = w;
  bitmap_h = h;
  wi::igrselect(3, pg::plot_bitmap);
  gr::begin(w, h);
  graph_area();
}
// Drawing ends here: the target goes back to the main window and the finished bitmap is copied
// onto it. Whatever is drawn after this call lands on the window alone and is not in the bitmap.
void show_bitmap() {
  wi::igrselect(1, pg::main_window);
  wi::wbitmapput(pg::plot_bitmap, pg::main_window);
}
// The main window as target for an overlay in data units inside the plot area.
void window_overlay(float xlo, float xhi, float ylo, float yhi) {
  // Overlays go straight onto the window, so the next copy of the bitmap wipes them out; that is
  // how they are removed, and why plot_expose draws them again. Each call must be paired with
  // end_overlay, which takes back the clipping and the data units set here.
  wi::igrselect(1, pg::main_window);
  int w = 1200, h = 800;
  if (const kit::window* win = kit::find(pg::main_window)) kit::client_size(*win, w, h);
  gr::begin(w, h);
  data_area(xlo, xhi, ylo, yhi);
  wi::igrclip(true);
}
void end_overlay() {
  wi::igrclip(false);
  graph_area();
  gr::line_width(1);
}

// Title, x label and y label at the option positions of the preferences.
void title_at(int position, std::string_view text, const gr::text_look& t) {
  // Positions 2, 3 and 4 stand for left, centre and right; any other value, such as the 1 that
  // callers test for, draws nothing. The justification follows the place, so the text stays
  // between the frame's left and right edges as far as its length allows.
  if (position < 2 || position > 4 || text.empty()) return;
  const double x = position == 2 ? px_left : position == 3 ? 600 : px_right;
  gr::text(x, 740, text, t, position == 2 ? 'L' : position == 3 ? 'C' : 'R');
}
void xlabel_at(int position, std::string_view text, const gr::text_look& t) {
  if (position < 2 || position > 4 || text.empty()) return;
  const double x = position == 2 ? px_left : position == 3 ? 600 : px_right;
  gr::text(x, 50, text, t, position == 2 ? 'L' : position == 3 ? 'C' : 'R');
}
void ylabel_at(int position, std::string_view text, const gr::text_look& t) {
  // The nine positions from 2 to 10 combine three places with three turns. Position 6 gives (6 -
  // 2) / 3 = 1 and (6 - 2) % 3 = 1, a label at the centre turned by -90; position 10 gives 2 and
  // 2, at the bottom turned by 90.
  if (position < 2 || position > 10 || text.empty()) return;
  const int place = (position - 2) / 3;   // 0 top, 1 centre, 2 bottom
  const int turn = (position - 2) % 3;    // 0 upright, 1 rotated one way, 2 the other
  const double y = place == 0 ? px_top : place == 1 ? 400 : px_bottom;
  if (turn == 0) {
    gr::text(10, y, text, t, 'L');
  } else if (turn == 1) {
    // The two turns read in opposite directions, so their justifications mirror each other. At the
    // top, one text begins at the plot's upper edge and the other ends there; with the same letter
    // in both, one of them would run out past the edge.
    gr::text(40, y, text, t, place == 0 ? 'L' : place == 1 ? 'C' : 'R', -90);
  } else {
    gr::text(40, y, text, t, place == 0 ? 'R' : place == 1 ? 'C' : 'L', 90);
  }
}

// The scales take their range from the units set just before them. The data units are still in
// force on return, so the caller has to call graph_area before drawing in graph units.
void scales_2d(float xlo, float xhi, float ylo, float yhi) {
  const pg::preferences_type& p = pg::preferences;
  data_area(xlo, xhi, ylo, yhi);
  gr::yscale(look(p.yscale_colour, p.yscale_font, p.yscale_style, p.yscale_size));
  gr::xscale(look(p.xscale_colour, p.xscale_font, p.xscale_style, p.xscale_size));
}

// Both kinds carry calculated curves and reflections and are treated alike when the limits are
// worked out. They differ in drawing: plot_graph2d joins the points of PRF with lines and shows
// MONO by markers alone.
bool is_prf_kind(const pg::typeadd& a) {
  const std::string k = rtrim(a.source_kind);
  return k == "PRF" || k == "MONO";
}

// Declared ahead because draw_overlay_of_mode comes before their bodies, which stand in a later
// block of the same unnamed namespace.
void plot_peak_fitting(float xlo, float xhi, float ylo, float yhi);
void plot_peak_detection(float xlo, float xhi, float ylo, float yhi);
void plot_background(float xlo, float xhi, float ylo, float yhi);
void plot_hklgen_refle(float xlo, float xhi, float ylo, float yhi);

// The overlays get the current plot limits. These must be the limits the 2D plot below was drawn
// with, or the marks do not lie on the curves.
void draw_overlay_of_mode() {
  switch (pg::calc_mode) {
    case 1: plot_peak_fitting(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max); break;
    case 2: plot_peak_detection(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max); break;
    case 3: plot_background(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max); break;
    case 4: plot_hklgen_refle(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max); break;
    default: break;
  }
}

// A data point in graph units with the current plot limits.
void data_to_graph(float x, float y, double& gx, double& gy) {
  // A range of zero puts the point on the left or bottom edge instead of dividing by zero. An x
  // halfway between the limits gives 180 + 0.5 * 840 = 600. Points outside the limits are not held
  // back and come out beyond the frame.
  const double dx = pg::xplot_max - pg::xplot_min, dy = pg::yplot_max - pg::yplot_min;
  gx = px_left + (dx != 0 ? (x - pg::xplot_min) / dx : 0.0) * (px_right - px_left);
  gy = px_bottom + (dy != 0 ? (y - pg::yplot_min) / dy : 0.0) * (px_top - px_bottom);
}

}  // namespace

// ---- Frame ----

namespace {

// The rows of reflection ticks for a band of height band (and tick_step).
void compute_tick_rows(float band) {
  // The rows are stored as heights above pg::diff_offset, which must be added when drawing. With
  // two phases the step is band / 36: row 1 runs from 26 steps down to 19, row 2 from 18 down to
  // 11, so rows are 7 steps high with 1 step between. Without a phase the old rows are left as
  // they are.
  const int P = pg::prf_phase_count;
  if (P <= 0) return;
  const float s = band / static_cast<float>(8 * P + 20);
  pg::tick_step = s;
  // The arrays hold max_tick_phases rows. Phases beyond that still make the step smaller but get
  // no row, and the drawing code has to skip their reflections.
  for (int i = 1; i <= std::min(P, pg::max_tick_phases); ++i) {
    pg::tick_row_top[static_cast<size_t>(i - 1)] = band - static_cast<float>(10 + 8 * (i - 1)) * s;
    pg::tick_row_bottom[static_cast<size_t>(i - 1)] = band - static_cast<float>(17 + 8 * (i - 1)) * s;
  }
}

}  // namespace

// Builds its picture in a fresh bitmap like every plot here, so that plot_expose can restore the
// start screen by a plain copy.
void plot_graphinit() {
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, rgb(150, 200, 150));
  const int blue = rgb(0, 0, 255);
  gr::text(600, 480, rtrim(pg::program_name), {blue, 1, 2, 0.05, 0.07}, 'C');
  gr::text(600, 400, rtrim(pg::about_line1), {blue, 1, 6, 0.02, 0.04}, 'C');
  gr::text(600, 360, rtrim(pg::about_line2), {blue, 1, 6, 0.02, 0.04}, 'C');
  gr::text(600, 160, rtrim(pg::program_version) + "  " + rtrim(pg::program_date), {blue, 1, 2, 0.015, 0.03}, 'C');
  show_bitmap();
}

namespace {

// Finds the x range common to the display of all profiles once excluded regions at either end are
// cut off. Regions in the middle of a profile change nothing. With data from 5 to 120, a region 0
// to 10 moves the start to 10 and a region 110 to 180 moves the end to 110.
void adjustxwithoutexclreg(float& xmin, float& xmax, int& error) {
  bool any = false;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    const pg::typebas& b = pg::ProfileBas(k);
    const pg::typeadd& a = pg::ProfileAdd(k);
    float lo = b.xmin, hi = b.xmax;
    const int ne = std::clamp(a.nexcl, 0, pg::max_excluded_regions);
    // One pass in stored order, each region being tested against the start as already moved: 0 to
    // 10 followed by 8 to 15 ends at 15. A region beginning at or below zero counts as reaching
    // the start even when the data begin lower still.
    for (int j = 0; j < ne; ++j)
      if ((a.excl_min[j] <= lo || a.excl_min[j] <= 0) && a.excl_max[j] > lo) lo = a.excl_max[j];
    for (int j = 0; j < ne; ++j)
      if (a.excl_max[j] >= hi && a.excl_min[j] < hi) hi = a.excl_min[j];
    // The first profile replaces whatever the caller passed in; later ones can only widen the
    // range, so the result is the union of the trimmed ranges.
    xmin = any ? std::min(xmin, lo) : lo;
    xmax = any ? std::max(xmax, hi) : hi;
    any = true;
  }
  // With no profile, or when the regions leave nothing between start and end, the error is set and
  // the two limits must not be used.
  error = any && xmin < xmax ? 0 : 1;
}

}  // namespace

// Sets the limits of the data and then makes the plot limits equal to them, so an x zoom is lost
// by calling this.
void calc_xmaxmin() {
  auto full_range = [] {
    for (int k = 1; k <= pg::NumProfiles; ++k) {
      const pg::typebas& b = pg::ProfileBas(k);
      if (b.npts < 1 || b.x.size() < 1) continue;
      // The first and last points are taken as least and greatest, which needs x values in
      // ascending order. The last index is bounded by the array, since npts may be larger.
      const float first = b.x(1), last = b.x(std::min(b.npts, b.x.size()));
      pg::xdata_min = k == 1 ? first : std::min(pg::xdata_min, first);
      pg::xdata_max = k == 1 ? last : std::max(pg::xdata_max, last);
    }
  };
  full_range();
  if (pg::preferences.exclreg_ignore_sides) {
    // The trimmed range goes into local variables first, so that the data limits take it over only
    // when it is usable.
    float lo = 0, hi = 0;
    int err = 1;
    adjustxwithoutexclreg(lo, hi, err);
    if (err != 0) {
      crystlib::io_messages::error_message("Error in exclude regions.");
      full_range();
    } else {
      pg::xdata_min = lo;
      pg::xdata_max = hi;
    }
  }
  pg::xplot_min = pg::xdata_min;
  pg::xplot_max = pg::xdata_max;
}

// To be called after the set of loaded profiles has changed. The order matters: the data limits
// come first, the band and tick rows are derived from them, then menus and mode are set, and the
// drawing at the end uses all of it.
void plot_remake() {
  // The mode is copied before anything below can change it, since the choice near the end depends
  // on the state at entry.
  const std::string mode = rtrim(pg::plot_mode);
  if (pg::NumProfiles == 0) {
    plot_graphinit();
    return;
  }
  wi::windowselect(0);
  calc_xmaxmin();
  pg::ydata_min = pg::ProfileBas(1).ymin;
  pg::ydata_max = pg::ProfileBas(1).ymax;
  for (int k = 2; k <= pg::NumProfiles; ++k) {
    pg::ydata_min = std::min(pg::ydata_min, pg::ProfileBas(k).ymin);
    pg::ydata_max = std::max(pg::ydata_max, pg::ProfileBas(k).ymax);
  }
  float R = pg::ydata_max - pg::ydata_min;
  if (R > 0) {
    // With intensities from 0 to 1000 the plot runs from -50 to 1050. For a profile file the band
    // is 140 high, the difference curve is centred on -140 and the lower limit goes down to -200.
    pg::yplot_min = pg::ydata_min - 0.05f * R;
    pg::yplot_max = pg::ydata_max + 0.05f * R;
  } else {
    // All intensities equal: the range is widened by 1 % of the value (1 at zero).
    const float d = pg::ydata_max != 0 ? 0.01f * std::abs(pg::ydata_max) : 1.0f;
    pg::yplot_min = pg::ydata_min - d;
    pg::yplot_max = pg::ydata_max + d;
    // The band and offsets below are fractions of R, so it must not stay zero. Intensities all
    // equal to 50 give d = 0.5, limits 49.5 and 50.5, and R = 1.
    R = 2 * d;
  }
  // The contour range goes back to all loaded profiles, since an older range could point beyond
  // the new count.
  pg::contour_first = 1;
  pg::contour_last = pg::NumProfiles;
  pg::prf_band = 0.14f * R;
  pg::diff_offset = pg::ydata_min - pg::prf_band;
  pg::yplot_min_prf = pg::ydata_min - 0.2f * R;
  wi::wmenusetstate(40016, 1);
  // The first profile of a profile-file kind is the one whose calculated curve, difference and
  // ticks are drawn; later ones appear as ordinary profiles.
  pg::prf_loaded = 0;
  for (int k = 1; k <= pg::NumProfiles; ++k)
    if (is_prf_kind(pg::ProfileAdd(k))) {
      pg::prf_slot = k;
      pg::prf_loaded = 1;
      break;
    }
  if (pg::prf_loaded) {
    // Lowers the bottom of the plot to make room under the data for the ticks and the difference
    // curve.
    pg::yplot_min = pg::yplot_min_prf;
    pg::prf_phase_count = pg::ProfileAdd(pg::prf_slot).nphase;
    if (pg::prf_phase_count > 0) compute_tick_rows(pg::prf_band);
  }
  // One profile with another scattering variable than the first is enough to count as mixed. Both
  // menu entries are then switched off, because neither variable holds for the whole plot.
  pg::xspace_mixed = 0;
  const std::string first_var = rtrim(pg::ProfileBas(1).scattering_variable);
  for (int k = 2; k <= pg::NumProfiles; ++k)
    if (rtrim(pg::ProfileBas(k).scattering_variable) != first_var) pg::xspace_mixed = 1;
  if (pg::xspace_mixed) {
    wi::wmenusetstate(40042, 0);
    wi::wmenusetstate(40043, 0);
  } else if (first_var == "2theta") {
    wi::wmenusetstate(40042, 1);
  } else if (first_var == "TOF") {
    wi::wmenusetstate(40043, 1);
  } else {
    wi::wmenusetstate(40042, 0);
    wi::wmenusetstate(40043, 0);
  }
  // A rebuild in the calculation state stays in it with its points; from
  // every other state the loaded profiles choose single or multi.
  if (mode == "calculation") {
    // Here the redraw gives the 2D plot with the overlay of the current calculation on top, using
    // the limits just computed.
    plot_redraw();
    return;
  }
  if (pg::NumProfiles == 1) {
    tqn_initialize::set_mode_calculation(0);
    tqn_initialize::set_mode_single();
    // With these counts at zero the peak, background and reflection overlays return at once, so
    // marks from earlier profiles do not show up on the new one.
    pg::peak_count = 0;
    pg::back_count = 0;
    pg::hklgen_count = 0;
    pg::hklgen_list.clear();
    if (is_prf_kind(pg::ProfileAdd(1)))
      for (int c : {40095, 40099, 40096, 40097, 40138, 40139, 40154}) wi::wmenusetstate(c, 0);
  } else {
    tqn_initialize::set_mode_multi();
  }
  plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
}

// Fits the y limits to the points strictly inside the present x limits, for instance after a zoom
// in x. It changes limits only; the caller has to redraw.
void calcfocus() {
  // The two start values are swapped on purpose: the greatest begins at the data minimum and the
  // least at the maximum. With no point in view they stay crossed, the test after the loop fails,
  // and the limits are left untouched. The same happens when all points in view are equal.
  float greatest = pg::ydata_min, least = pg::ydata_max;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    const pg::typebas& b = pg::ProfileBas(k);
    const std::span<const float> x = pts(b.x, b.npts), y = pts(b.y, b.npts);
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
      if (x[i] > pg::xplot_min && x[i] < pg::xplot_max) {
        greatest = std::max(greatest, y[i]);
        least = std::min(least, y[i]);
      }
  }
  if (!(least < greatest)) return;
  const float m = 0.05f * (greatest - least);
  pg::yplot_min = least - m;
  pg::yplot_max = greatest + m;
  if (!pg::prf_loaded) return;
  // Taken before the lower limit is moved below, so that the band is a share of the data's height
  // and not of the margin too. Points from 200 to 1200 give limits 150 and 1250, a range of 1100,
  // a band of 154, the difference offset at -4 and the profile-file minimum at -70.
  const float range = pg::yplot_max - pg::yplot_min;
  const float band = 0.14f * range;
  pg::diff_offset = pg::yplot_min - band;
  pg::yplot_min_prf = pg::yplot_min - 0.2f * range;
  compute_tick_rows(band);
  // The margin depends on what is shown. The difference curve needs all of it, ticks alone need it
  // down to the lowest row, and with neither the data fill the plot. In the example above, one
  // phase has a step of 5.5 and its row ends 60.5 above -4, so the plot begins at 56.5.
  if (pg::show_difference) {
    pg::yplot_min = pg::yplot_min_prf;
  } else if (pg::show_reflections && pg::prf_phase_count > 0) {
    // Without a phase there is no row: the margin stays.
    pg::yplot_min = pg::diff_offset + pg::tick_row_bottom[static_cast<size_t>(std::min(pg::prf_phase_count, pg::max_tick_phases) - 1)];
  }
}

// Draws the plot of the current mode from the stored limits, without recomputing them. A mode with
// no branch here draws nothing.
void plot_redraw() {
  const std::string mode = rtrim(pg::plot_mode);
  if (mode == "none") {
    plot_graphinit();
  } else if (mode == "single" || mode == "multi") {
    plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
  } else if (mode == "graph2dcontour") {
    // This plot and the surface show the matrix as prep_zmatrix last left it. When the profiles,
    // the x range or the pattern range change, the matrix has to be prepared again first.
    plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::contour_first, pg::contour_last);
  } else if (mode == "calculation") {
    plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
    draw_overlay_of_mode();
  } else if (mode == "graph3d") {
    // The 3D lines use the limits of the data, not those of the plot, so a zoom in the 2D plot has
    // no effect on them.
    plot_data_3d(pg::NumProfiles, pg::xdata_min, pg::xdata_max, pg::ydata_min, pg::ydata_max, pg::view_rotation,
                 pg::view_elevation);
  } else if (mode == "graph3dsurf") {
    plot_graph3dsurf(pg::view_rotation, pg::view_elevation);
  }
}

// Restores the windows' contents from bitmaps, which is quick enough for every repaint; a full
// drawing is made only when the main window's size has changed.
void plot_expose() {
  if (pg::quickview_active && pg::qvprf_bitmap) wi::wbitmapput(pg::qvprf_bitmap, pg::qvprf_window_id);
  wi::igrselect(1, pg::main_window);
  const std::string mode = rtrim(pg::plot_mode);
  if (!pg::plot_bitmap) return;
  // A main window resized since the plot was drawn has it drawn again on its
  // new size: the bitmap's texts, of the old size, would be cut and run into
  // one another on a smaller window.
  int w = bitmap_w, h = bitmap_h;
  // The sizes begin as those of the bitmap, so a window that cannot be found counts as unchanged.
  if (const kit::window* win = kit::find(pg::main_window)) kit::client_size(*win, w, h);
  if (w != bitmap_w || h != bitmap_h) {
    // The redraw stores the new size through new_bitmap, so the next repaint finds equal sizes and
    // goes back to copying.
    plot_redraw();
    return;
  }
  if (mode == "none" || mode == "single" || mode == "multi" || mode == "graph3d" || mode == "graph2dcontour" ||
      mode == "graph3dsurf") {
    wi::wbitmapput(pg::plot_bitmap, pg::main_window);
  } else if (mode == "calculation") {
    wi::wbitmapput(pg::plot_bitmap, pg::main_window);
    // The overlay is not part of the bitmap and would be missing after the copy.
    draw_overlay_of_mode();
  }
}

// ---- 2D plot ----

void exclregallocate(const pg::typebas& profile, const pg::typeadd& extra, int j, float xlo, float xhi, int& err) {
  // Copies the points of excluded region j into excl_x and excl_y, replacing what an earlier call
  // left there, so they must be used before the next call. err becomes 0 only when at least two
  // points were copied.
  err = 1;
  if (j < 1 || j > pg::max_excluded_regions) return;
  const float lo = extra.excl_min[static_cast<size_t>(j - 1)], hi = extra.excl_max[static_cast<size_t>(j - 1)];
  const std::span<const float> x = pts(profile.x, profile.npts), y = pts(profile.y, profile.npts);
  const size_t n = std::min(x.size(), y.size());
  // The region must overlap both the range to be drawn and the data themselves. The comparison
  // with the first and last x relies on ascending values.
  if (n == 0 || !(lo <= hi && lo < xhi && xlo < hi && lo <= x[n - 1] && x[0] <= hi)) return;
  // The search closes in from both ends. With x values 1 to 10 and a region from 3 to 5, i1 stops
  // at index 2 and i2 at 5, so three points are copied.
  size_t i1 = 0, i2 = n;  // i2 one past the last point inside
  while (i1 < n && !(lo <= x[i1] && x[i1] <= hi)) ++i1;
  while (i2 > i1 && !(lo <= x[i2 - 1] && x[i2 - 1] <= hi)) --i2;
  // A single point makes no line, so it is refused like an empty region.
  if (i2 <= i1 + 1) return;
  excl_x.assign(x.begin() + static_cast<long>(i1), x.begin() + static_cast<long>(i2));
  excl_y.assign(y.begin() + static_cast<long>(i1), y.begin() + static_cast<long>(i2));
  err = 0;
}

// Later parts are painted over earlier ones, so the order of the steps counts: background, curves,
// scales, profile-file curves, frame, legend. The area also switches between data units and graph
// units, and each step relies on the one set just before it.
void plot_graph2d(int n, float xlo, float xhi, float ylo, float yhi) {
  const pg::preferences_type& p = pg::preferences;
  n = std::clamp(n, 0, pg::NumProfiles);
  new_bitmap();
  pg::xdrawn_min = xlo, pg::xdrawn_max = xhi, pg::ydrawn_min = ylo, pg::ydrawn_max = yhi;
  gr::filled_rectangle(0, 0, 1200, 800, p.frame_background);
  gr::filled_rectangle(px_left, px_bottom, px_right, px_top, p.frame_foreground);
  data_area(xlo, xhi, ylo, yhi);
  // Without clipping, points outside the limits would be drawn across the margins where titles and
  // scales stand.
  wi::igrclip(true);
  for (int k = 1; k <= n; ++k) {
    if (!pg::profile_shown(k)) continue;
    const pg::typebas& b = pg::ProfileBas(k);
    const pg::typeadd& a = pg::ProfileAdd(k);
    const pg::profile_style_type& s = style_of(k);
    const std::span<const float> x = pts(b.x, b.npts), y = pts(b.y, b.npts);
    // A negative line style means markers only, and so does the kind MONO whatever its style says.
    const bool line = s.line_style >= 0 && rtrim(a.source_kind) != "MONO";
    auto draw = [&](std::span<const float> px, std::span<const float> py, int line_colour, int marker_colour) {
      gr::markers(px, py, s.marker_type - 1, cw(s.marker_size), ch(s.marker_size), marker_colour);
      if (line) gr::curve(px, py, line_colour, s.line_pitch, s.line_style);
    };
    // The whole profile comes first and the excluded stretches are then painted over it in their
    // own colour; in the other order the profile would hide them.
    draw(x, y, s.line_colour, s.marker_colour);
    if (a.nexcl > 0 && p.exclreg_show) {
      for (int j = 1; j <= std::min(a.nexcl, pg::max_excluded_regions); ++j) {
        int err = 1;
        exclregallocate(b, a, j, xlo, xhi, err);
        if (err == 0) draw(excl_x, excl_y, p.exclreg_colour, p.exclreg_colour);
      }
    }
  }
  // The title and the scale numbers lie outside the plot area and would be cut off with the
  // clipping still on.
  wi::igrclip(false);
  graph_area();
  if (p.title_position != 1) {
    // For a single profile, a set title of fewer than 5 characters is taken as not given and the
    // profile's own title is used. With no profile it becomes empty and title_at draws nothing.
    std::string title = rtrim(p.title_single);
    if (n < 2) {
      if (title.size() < 5) title = n >= 1 ? rtrim(pg::ProfileBas(1).title) : std::string();
    } else {
      // The multi-file title as it is set (placed by its characters, not by
      // the blanks its 50-character field would add).
      title = rtrim(p.title_multi.substr(0, 50));
    }
    title_at(p.title_position, title, look(p.title_colour, p.title_font, p.title_style, p.title_size));
  }
  data_area(xlo, xhi, ylo, yhi);
  gr::yscale(look(p.yscale_colour, p.yscale_font, p.yscale_style, p.yscale_size));
  // Hides the numbers below zero by painting over the left margin, so this must come after the y
  // scale and before the x scale, whose own numbers would suffer otherwise. With limits -200 and
  // 1050, zero lies at 120 + 0.16 * 560 = 209.6, and the patch ends at 0.9 of that, about 188.6,
  // short of the zero label.
  if (pg::prf_loaded && p.hide_negative) {
    const double gy = px_bottom + (yhi != ylo ? (0.0 - ylo) / (yhi - ylo) : 0.0) * (px_top - px_bottom);
    if (gy > px_bottom) {
      graph_area();
      gr::filled_rectangle(0, 108, px_left, 0.9 * gy, p.frame_background);
      data_area(xlo, xhi, ylo, yhi);
    }
  }
  gr::xscale(look(p.xscale_colour, p.xscale_font, p.xscale_style, p.xscale_size));
  graph_area();
  if (p.ylabel_position != 1)
    ylabel_at(p.ylabel_position, rtrim(pg::yaxis_title), look(p.ylabel_colour, p.ylabel_font, p.ylabel_style, p.ylabel_size));
  if (p.xlabel_position != 1)
    xlabel_at(p.xlabel_position, rtrim(pg::xaxis_title), look(p.xlabel_colour, p.xlabel_font, p.xlabel_style, p.xlabel_size));
  // Profile-file curves: calculated, difference, reflection ticks.
  if (pg::prf_loaded && pg::prf_slot >= 1 && pg::prf_slot <= n) {
    // The profile-file curves come after all the profiles, so they lie on top of the measured
    // points. They are left out when the slot is not among the n profiles drawn.
    const pg::typebas& b = pg::ProfileBas(pg::prf_slot);
    const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
    const bool mono = rtrim(a.source_kind) == "MONO";
    const std::span<const float> x = pts(b.x, b.npts), y = pts(b.y, b.npts), yc = pts(b.ycalc, b.npts);
    data_area(xlo, xhi, ylo, yhi);
    wi::igrclip(true);
    // The values are paired with the first x values, so py must not be longer than x.
    auto draw = [&](std::span<const float> py, int colour, int style, int pitch, int mtype, int msize) {
      if (mono) gr::markers(x.first(py.size()), py, mtype - 1, cw(msize), ch(msize), colour);
      else gr::curve(x.first(py.size()), py, colour, pitch, style);
    };
    if (pg::show_ycalc && !yc.empty())
      draw(yc, p.ycalc_colour, p.ycalc_line_style, p.ycalc_pitch, p.ycalc_marker_type, p.ycalc_marker_size);
    if (pg::show_difference && !yc.empty()) {
      // Measured less calculated, moved down by diff_offset so that perfect agreement is a
      // straight line at that height. With 500 measured, 480 calculated and an offset of -140, the
      // point is drawn at -120. The shorter array sets the length.
      std::vector<float> d(std::min(y.size(), yc.size()));
      for (size_t i = 0; i < d.size(); ++i) d[i] = y[i] - yc[i] + pg::diff_offset;
      draw(d, p.ydiff_colour, p.ydiff_line_style, p.ydiff_pitch, p.ydiff_marker_type, p.ydiff_marker_size);
    }
    if (a.nphase > 0 && a.nrefl > 0 && pg::show_reflections) {
      wi::igrcolourn(p.refl_colour);
      gr::line_width(p.refl_pitch);
      // The reflection count is bounded by both arrays, since each is read at the same index.
      const int nr = std::min({a.nrefl, a.ReflXpos.size(), a.ReflNPhase.size()});
      for (int r = 1; r <= nr; ++r) {
        // A phase number outside the computed rows has no place to be drawn and would read past
        // the row arrays.
        const int f = a.ReflNPhase(r);
        if (f < 1 || f > std::min(pg::prf_phase_count, pg::max_tick_phases)) continue;
        wi::igrjoin(a.ReflXpos(r), pg::diff_offset + pg::tick_row_top[static_cast<size_t>(f - 1)], a.ReflXpos(r),
                    pg::diff_offset + pg::tick_row_bottom[static_cast<size_t>(f - 1)]);
      }
      // Other drawing assumes a line width of 1, so the tick width must not be left set.
      gr::line_width(1);
    }
    wi::igrclip(false);
  }
  graph_area();
  // Crossing lines through the middle of the plot area, with two rectangles centred on the same
  // point (600, 400).
  if (pg::show_target) {
    gr::segment(600, px_bottom, 600, px_top, black, 1);
    gr::segment(px_left, 400, px_right, 400, black, 1);
    gr::frame_rectangle(500, 320, 700, 480, black, 1);
    gr::frame_rectangle(400, 240, 800, 560, black, 1);
  }
  // Drawn after the curves and ticks, so that the frame line is not broken where they touch it.
  gr::frame_rectangle(px_left, px_bottom, px_right, px_top, black, 2);
  // Places 2 and 3 lie inside the frame, place 4 to its right. The limit of 32 follows from the
  // row height: rows are 16 units apart from 640 downwards, so row 32 stands at 144, just above
  // the frame's bottom edge at 120.
  if (p.legend_position >= 2 && p.legend_position <= 4 && n <= 32) {
    const double lx = p.legend_position == 2 ? 216 : p.legend_position == 3 ? 840 : 1044;
    const gr::text_look t = look(black, p.legend_font, p.legend_style, p.legend_size);
    // Inside the frame a long name stops short of its right edge by the
    // margin the left place keeps from the left edge (the name alone is
    // clipped: the sample line and marker lie well inside).
    const bool inside = p.legend_position != 4;
    for (int k = 1; k <= n; ++k) {
      const pg::profile_style_type& s = style_of(k);
      const double ly = (0.8 - 0.02 * (k - 1)) * 800;
      gr::segment(lx, ly, lx + 24, ly, s.line_colour, 1);
      gr::marker(lx + 12, ly, s.marker_type > 1 ? s.marker_type - 1 : 1, cw(s.marker_size), ch(s.marker_size),
                 s.marker_colour);
      // The clip starts at the name, so it is set after the sample line and marker are drawn and
      // taken off before the next row, whose sample lies left of it.
      if (inside) legend_clip(true, lx + 30);
      gr::text(lx + 30, ly, rtrim(pg::ProfileAdd(k).filename), t, 'L', 0, inside);
      if (inside) legend_clip(false);
    }
  }
  show_bitmap();
}

// ---- Overlays ----

namespace {

// The larger ellipse goes first and the smaller one over it, leaving a rim in the other colour.
// The radius is in x data units; the callers' 0.005 of the x range is 4.2 units on a frame 840
// wide, whatever the zoom.
void graph_circle(float x, float y, float r) {
  gr::ellipse(x, y, 1.2 * r, 0.75, rgb(128, 128, 0));
  gr::ellipse(x, y, r, 0.75, rgb(0, 0, 200));
}

// Shows the fit as far as its points have been set: the left background point, then the right one
// with the line between them, then the peaks. The peaks need both background points, because their
// lines stand on that line.
void plot_peak_fitting(float xlo, float xhi, float ylo, float yhi) {
  if (!pg::pfit_left.set) return;
  window_overlay(xlo, xhi, ylo, yhi);
  const float r = 0.005f * (xhi - xlo);
  graph_circle(pg::pfit_left.x, pg::pfit_left.y, r);
  if (pg::pfit_right.set) {
    graph_circle(pg::pfit_right.x, pg::pfit_right.y, r);
    gr::segment(pg::pfit_left.x, pg::pfit_left.y, pg::pfit_right.x, pg::pfit_right.y, black, 1);
    const float dx = pg::pfit_right.x - pg::pfit_left.x;
    for (const pg::pfit_peak& pk : pg::pfit_peaks) {
      // The loop ends at the first peak without a centre, so peaks have to be filled in from the
      // front of the list without gaps.
      if (!pk.centre_set) break;
      // The foot of the peak's line lies on the background line. Between (10, 100) and (20, 200) a
      // centre at 14 has its base at 140. Two points at the same x give no slope, so the left
      // height is used.
      const float base = dx != 0 ? pg::pfit_left.y + (pk.centre_x - pg::pfit_left.x) * (pg::pfit_right.y - pg::pfit_left.y) / dx
                                 : pg::pfit_left.y;
      graph_circle(pk.centre_x, pk.top_y, r);
      gr::segment(pk.centre_x, pk.top_y, pk.centre_x, base, rgb(0, 0, 255), 1);
      if (!pk.width_set) break;
      // Only one half-height point is stored; the other is its mirror image about the centre. A
      // centre at 14 and a point at 13.5 give 14.5.
      const float mirror = 2 * pk.centre_x - pk.half_x;
      graph_circle(pk.half_x, pk.half_y, r);
      graph_circle(mirror, pk.half_y, r);
      gr::segment(pk.half_x, pk.half_y, mirror, pk.half_y, rgb(0, 0, 255), 1);
    }
  }
  end_overlay();
}

void plot_peak_detection(float xlo, float xhi, float ylo, float yhi) {
  if (pg::peak_count <= 0) return;
  window_overlay(xlo, xhi, ylo, yhi);
  for (int i = 0; i < std::min(pg::peak_count, pg::max_peak_points); ++i)
    gr::segment(pg::peak_points[i].x, ylo, pg::peak_points[i].x, pg::peak_points[i].intensity, black, 2);
  end_overlay();
}

// A background line needs two points, so a single one is not shown at all, not even as a circle.
void plot_background(float xlo, float xhi, float ylo, float yhi) {
  if (pg::back_count < 2) return;
  window_overlay(xlo, xhi, ylo, yhi);
  const int n = std::min(pg::back_count, pg::max_back_points);
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = pg::back_points[i].x, y[i] = pg::back_points[i].y;
  wi::igrcolourn(rgb(0, 0, 255));
  gr::line_width(2);
  wi::igrpolyline(x, y);
  gr::line_width(1);
  const float r = 0.005f * (xhi - xlo);
  // The circles follow the line so that they lie on top of it.
  for (int i = 0; i < n; ++i) graph_circle(pg::back_points[i].x, pg::back_points[i].y, r);
  end_overlay();
}

void plot_hklgen_refle(float xlo, float xhi, float ylo, float yhi) {
  if (pg::hklgen_count <= 0) return;
  window_overlay(xlo, xhi, ylo, yhi);
  const int n = std::min(pg::hklgen_count, static_cast<int>(pg::hklgen_list.size()));
  for (int i = 0; i < n; ++i)
    gr::segment(pg::hklgen_list[i].x, ylo, pg::hklgen_list[i].x, pg::hklgen_list[i].y, rgb(0, 128, 0), 1);
  end_overlay();
}

}  // namespace

// Takes reflection numbers counted from 1 and redraws their ticks in red, wider than plot_graph2d
// does, at the same heights. Numbers out of range are passed over. The marks are on the window
// only and go with the next copy of the bitmap.
void highlightreflprf(int n, const std::vector<int>& list) {
  if (n <= 0 || list.empty() || pg::prf_slot < 1 || pg::prf_slot > pg::NumProfiles) return;
  const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
  window_overlay(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
  for (int i = 0; i < std::min(n, static_cast<int>(list.size())); ++i) {
    const int r = list[static_cast<size_t>(i)];
    if (r < 1 || r > std::min(a.ReflXpos.size(), a.ReflNPhase.size())) continue;
    const int f = a.ReflNPhase(r);
    if (f < 1 || f > pg::max_tick_phases) continue;
    gr::segment(a.ReflXpos(r), pg::diff_offset + pg::tick_row_top[static_cast<size_t>(f - 1)], a.ReflXpos(r),
                pg::diff_offset + pg::tick_row_bottom[static_cast<size_t>(f - 1)], rgb(255, 0, 0), 3);
  }
  end_overlay();
}

void highlightreflhkl(int n, const std::vector<int>& list) {
  if (n <= 0 || list.empty()) return;
  window_overlay(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
  for (int i = 0; i < std::min(n, static_cast<int>(list.size())); ++i) {
    const int r = list[static_cast<size_t>(i)];
    // The numbers count from 1 while the list is a vector counting from 0, hence the subtraction
    // when the entry is read.
    if (r < 1 || r > std::min(pg::hklgen_count, static_cast<int>(pg::hklgen_list.size()))) continue;
    const pg::hklgen_entry& e = pg::hklgen_list[static_cast<size_t>(r - 1)];
    gr::segment(e.x, pg::yplot_min, e.x, e.y, rgb(255, 0, 255), 3);
  }
  end_overlay();
}

namespace {
// A raised box of n text lines at a data point; width in characters of 6
// units, or box_units wide with units 0 to `columns`.
void floating_box(float x, float y, int n, double box_w, double columns, const std::vector<std::string>& lines) {
  // The data point is the box's lower left corner, from which it grows to the right and upwards by
  // 20 units a line.
  if (n <= 0) return;
  double gx = 0, gy = 0;
  data_to_graph(x, y, gx, gy);
  window_overlay(pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
  // The box may reach over the frame, so the clipping that window_overlay switched on is taken off
  // again.
  wi::igrclip(false);
  graph_area();
  const double x2 = gx + box_w, y2 = gy + 20.0 * n;
  gr::filled_rectangle(gx, gy, x2, y2, rgb(220, 220, 220));
  gr::segment(gx, gy, x2, gy, black, 1);
  gr::segment(x2, gy, x2, y2, black, 1);
  gr::segment(gx, gy, gx, y2, rgb(255, 255, 255), 1);
  gr::segment(gx, y2, x2, y2, rgb(255, 255, 255), 1);
  // The area is narrowed to the box and counted in columns and lines, so text i sits in the middle
  // of its line at height i - 0.5. Heights grow upwards, which puts the first text at the bottom
  // of the box.
  gr::area(gx / 1200, gy / 800, x2 / 1200, y2 / 800);
  gr::units(0, 0, columns, n);
  for (int i = 1; i <= std::min(n, static_cast<int>(lines.size())); ++i)
    gr::text(0.5, i - 0.5, rtrim(lines[static_cast<size_t>(i - 1)]), {black, 1, 1, 0.007, 0.015}, 'L');
  end_overlay();
}
}  // namespace

void showlistfloating(float x, float y, int n, int width, const std::vector<std::string>& texts) {
  // Each character gets 6 graph units, so a width of 20 makes a box 120 units wide with units from
  // 0 to 20.
  floating_box(x, y, n, 6.0 * width, width, texts);
}

void showlistrefl(float x, float y, int n, const std::vector<int>& list) {
  if (pg::prf_slot < 1 || pg::prf_slot > pg::NumProfiles) return;
  const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
  std::vector<std::string> lines;
  // A number out of range leaves an empty line, so that the other texts keep their places and the
  // count still agrees with n.
  for (int r : list) lines.push_back(r >= 1 && r <= a.ReflIndiceText.size() ? a.ReflIndiceText(r) : std::string());
  floating_box(x, y, n, 160, 30, lines);
}

// ---- Contour, 3D lines and surface ----

void prep_zmatrix(float xlo, float xhi, int first, int last, int& err, std::string& message) {
  // The error stays set until the matrix is complete, and each refusal leaves a message. Memory is
  // allocated only after the last check, so a refused call keeps the former matrix.
  err = 1;
  const std::string xs = rtrim(pg::xspace);
  if (xs != "2theta" && xs != "TOF" && xs != "mono") {
    message = "Graphic type not permitted in present xspace";
    return;
  }
  const int np = pg::NumProfiles;
  if (np < 1) {
    message = "Numero de datos en Y < 3";
    return;
  }
  const pg::typebas& p1 = pg::ProfileBas(1);
  // All loaded profiles, including those outside first to last, must match the first one in count
  // and in every x value, because the matrix has a single x axis.
  const int n1 = std::min(p1.npts, p1.x.size());
  for (int k = 2; k <= np; ++k)
    if (std::min(pg::ProfileBas(k).npts, pg::ProfileBas(k).x.size()) != n1) {
      message = "X Size mismatch data";
      return;
    }
  for (int k = 2; k <= np; ++k)
    if (!std::equal(&pg::ProfileBas(k).x(1), &pg::ProfileBas(k).x(1) + n1, &p1.x(1))) {
      message = "Data X not equal";
      return;
    }
  // The start values are crossed, so that a range holding no points gives a count too small to
  // pass the test for 10. The limits themselves are left out: with x in steps of 1, a range from
  // 10 to 20 takes 11 to 19, nine points, and is refused.
  int i1 = n1, i2 = 1;
  for (int i = 1; i <= n1; ++i)
    if (p1.x(i) > xlo) {
      i1 = i;
      break;
    }
  for (int i = n1; i >= 1; --i)
    if (p1.x(i) < xhi) {
      i2 = i;
      break;
    }
  const int nx = i2 - i1 + 1, ny = last - first + 1;
  if (ny < 3) {
    message = "Numero de datos en Y < 3";
    return;
  }
  if (nx < 10) {
    message = "Numero de datos en X < 10";
    return;
  }
  if (first < 1 || last > np) {
    message = "Profile range outside the loaded profiles";
    return;
  }
  pg::zmatrix_x.allocate(nx);
  pg::zmatrix_y.allocate(ny);
  pg::zmatrix.allocate(nx, ny);
  for (int i = 1; i <= nx; ++i) pg::zmatrix_x(i) = p1.x(i1 + i - 1);
  // At least three profiles are loaded at this point, since first and last were found inside the
  // loaded range and at least three rows apart, so reading the second one is allowed.
  const bool increasing = pg::ProfileBas(2).sample_temperature > pg::ProfileBas(1).sample_temperature;
  bool monotonic = true;
  // Temperatures serve as the axis only when they rise or fall strictly through all loaded
  // profiles. The values 300, 310, 310 fail on the equal pair, and the axis then counts patterns.
  for (int k = 2; k <= np && monotonic; ++k) {
    const float a = pg::ProfileBas(k - 1).sample_temperature, b = pg::ProfileBas(k).sample_temperature;
    monotonic = increasing ? b > a : b < a;
  }
  pg::zmatrix_ylabel = monotonic ? "Temperature" : "Pattern";
  for (int j = 1; j <= ny; ++j) {
    const pg::typebas& b = pg::ProfileBas(first + j - 1);
    pg::zmatrix_y(j) = monotonic ? b.sample_temperature : static_cast<float>(first + j - 1);
    const int my = std::min(b.npts, b.y.size());
    // A profile with fewer intensities than x values is filled up with zeros.
    for (int i = 1; i <= nx; ++i) pg::zmatrix(i, j) = i1 + i - 1 <= my ? b.y(i1 + i - 1) : 0.0f;
  }
  err = 0;
}

namespace {

// Copies the matrix, so pooling and thinning leave the original alone. The contour plot counts its
// rows by profile number, beginning at first; the surface takes the stored y values, which may be
// temperatures. The z values must run through x fastest, the order in which plot_graph3dsurf fills
// its thinned grid.
gr::grid zgrid(bool rows_by_profile, int first) {
  gr::grid g;
  g.nx = pg::zmatrix_x.size();
  g.ny = pg::zmatrix_y.size();
  g.gx.assign(pg::zmatrix_x.span().begin(), pg::zmatrix_x.span().end());
  g.gy.resize(static_cast<size_t>(g.ny));
  for (int j = 0; j < g.ny; ++j) g.gy[static_cast<size_t>(j)] = rows_by_profile ? first + j : pg::zmatrix_y(j + 1);
  g.z.assign(pg::zmatrix.span().begin(), pg::zmatrix.span().end());
  return g;
}

// Keeps hi above lo in all cases, even for an empty or flat matrix, because callers divide by the
// difference.
void zrange(double& lo, double& hi) {
  const auto s = pg::zmatrix.span();
  if (s.empty()) {
    lo = 0, hi = 1;
    return;
  }
  const auto [a, b] = std::minmax_element(s.begin(), s.end());
  lo = *a, hi = *b;
  if (hi <= lo) hi = lo + 1;
}

// Pixel columns of the plot area.
int plot_columns() { return std::max(2, static_cast<int>((pg::plot_area[2] - pg::plot_area[0]) * gr::target_width())); }

}  // namespace

// The x limits passed in are only recorded; the plot spans the x values of the prepared matrix.
// The numbers first and last label its rows and should be the ones the matrix was prepared with.
void plot_graph2dcontour(int /*n*/, float xlo, float xhi, int first, int last) {
  pg::preferences_type& p = pg::preferences;
  pg::xdrawn_min = xlo, pg::xdrawn_max = xhi;
  pg::contour_drawn_first = first, pg::contour_drawn_last = last;
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, p.contour_background);
  gr::filled_rectangle(px_left, px_bottom, px_right, px_top, p.contour_foreground);
  // Without at least two columns and two rows there are no cells, so the empty frame is shown.
  if (pg::zmatrix_x.size() < 2 || pg::zmatrix_y.size() < 2) {
    show_bitmap();
    return;
  }
  const gr::grid g = zgrid(true, first);
  const double xmin = *std::min_element(g.gx.begin(), g.gx.end()), xmax = *std::max_element(g.gx.begin(), g.gx.end());
  double zmin = 0, zmax = 1;
  zrange(zmin, zmax);
  data_area(xmin, xmax, first, last);
  wi::igrclip(true);
  const int type = p.contour_type;
  if (type == 1 || type == 2) {
    // Pooling to the pixel columns avoids work the screen cannot show; type 2 takes a quarter as
    // many and gives coarser lines.
    const gr::grid pooled = gr::pool_columns(g, type == 1 ? plot_columns() : plot_columns() / 4);
    std::vector<double> levels;
    std::vector<int> colours;
    // Ten levels divide the range into eleven equal parts, leaving out both ends: heights from 0
    // to 110 give 10, 20 and so on to 100. The two colours of the preferences go to the lowest two
    // levels, and the rest are black.
    for (int i = 1; i <= 10; ++i) {
      levels.push_back(zmin + i * (zmax - zmin) / 11);
      colours.push_back(i == 1 ? p.contour_zmin_colour : i == 2 ? p.contour_zmax_colour : 0);
    }
    gr::contour_lines(pooled, levels, colours);
  } else if (type == 3 || type == 4) {
    const gr::grid pooled = gr::pool_columns(g, plot_columns());
    const int steps = type == 3 ? 10 : 0;
    gr::fill_cells(pooled, 1, [&](double v) {
      return gr::ramp(p.contour_zmin_colour, p.contour_zmax_colour, (v - zmin) / (zmax - zmin), steps);
    });
  } else if (type == 5) {
    // Limits the count to 4 to 20 and then rounds down to a multiple of 4, so 11 becomes 8 and 3
    // becomes 4. The corrected values are written back into the preferences, which is why they are
    // not held as const here.
    p.contour_levels = std::clamp(p.contour_levels, 4, 20) / 4 * 4;
    p.contour_granularity = std::clamp(p.contour_granularity, 3, 50);
    const int L = p.contour_levels;
    const gr::grid pooled = gr::pool_columns(g, plot_columns());
    // The granularity is divided as a whole number, so values below 20 all give 1 and the highest,
    // 50, gives 5.
    gr::fill_cells(pooled, std::max(1, p.contour_granularity / 10), [&](double v) {
      // Bands count from 1 and are closed at their upper end. With heights 0 to 100 and 8 bands,
      // 30 gives 2.4 and so band 3. The minimum itself gives 0, which the clamp lifts to band 1.
      int band = static_cast<int>(std::ceil((v - zmin) / (zmax - zmin) * L));
      band = std::clamp(band, 1, L);
      return p.contour_level_colour[static_cast<size_t>(band - 1)];
    });
    // The colour key stands to the right of the frame, so clipping must end before it is drawn.
    wi::igrclip(false);
    graph_area();
    const gr::text_look key = {p.yscale_colour, p.yscale_font, p.yscale_style, 0.8 * cw(p.yscale_size),
                               0.8 * ch(p.yscale_size)};
    const double kh = (px_top - px_bottom) / L;
    for (int i = 1; i <= L; ++i) {
      const double y0 = px_bottom + (i - 1) * kh;
      gr::filled_rectangle(1030, y0, 1050, y0 + kh, p.contour_level_colour[static_cast<size_t>(i - 1)]);
      gr::frame_rectangle(1030, y0, 1050, y0 + kh, black, 1);
      const std::string label = i == 1 ? "1 Min" : i == L ? std::to_string(i) + " Max" : std::to_string(i);
      gr::text(1055, y0 + 0.5 * kh, label.substr(0, 8), key, 'L');
    }
  }
  wi::igrclip(false);
  graph_area();
  if (p.title_position != 1)
    title_at(p.title_position, p.contour_title, look(p.title_colour, p.title_font, p.title_style, p.title_size));
  xlabel_at(p.xlabel_position, rtrim(pg::xaxis_title), look(p.xlabel_colour, p.xlabel_font, p.xlabel_style, p.xlabel_size));
  ylabel_at(p.ylabel_position, "Pattern", look(p.ylabel_colour, p.ylabel_font, p.ylabel_style, p.ylabel_size));
  scales_2d(static_cast<float>(xmin), static_cast<float>(xmax), static_cast<float>(first), static_cast<float>(last));
  graph_area();
  gr::frame_rectangle(px_left, px_bottom, px_right, px_top, black, 2);
  show_bitmap();
}

namespace {

// The floor and the two far walls of the 3D box in three greys, and the
// box edges of the axes.
void box_3d(const gr::view3d& v) {
  auto face = [&](std::initializer_list<std::array<double, 3>> corners, int colour) {
    std::vector<double> x, y;
    for (const auto& c : corners) {
      double sx = 0, sy = 0;
      v.map(c[0], c[1], c[2], sx, sy);
      x.push_back(sx);
      y.push_back(sy);
    }
    wi::igrcolourn(colour);
    wi::igrfillpattern(true);
    wi::igrpolygon(x, y);
    // Filling has to be off again afterwards, because the surface draws its lattice as polygons
    // that should be outlines.
    wi::igrfillpattern(false);
  };
  // A greater depth is farther from the viewer. Comparing the middles of opposite sides picks the
  // far walls at any rotation, so the walls stay behind the data.
  const double fa = v.depth(1, 0.5) > v.depth(0, 0.5) ? 1 : 0;  // the far end of the depth axis
  const double fb = v.depth(0.5, 1) > v.depth(0.5, 0) ? 1 : 0;  // the far side across
  face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, rgb(192, 192, 192));
  face({{fa, 0, 0}, {fa, 1, 0}, {fa, 1, 1}, {fa, 0, 1}}, rgb(160, 160, 160));
  face({{0, fb, 0}, {1, fb, 0}, {1, fb, 1}, {0, fb, 1}}, rgb(128, 128, 128));
}

using corner = std::array<double, 3>;

// The front corner of the floor (nearest the viewer) and the leftmost one on
// the picture: the scales run along the floor's front edges and up the
// leftmost corner, clear of the data.
corner front_corner(const gr::view3d& v) {
  corner best{0, 0, 0};
  for (double a : {0.0, 1.0})
    for (double b : {0.0, 1.0})
      if (v.depth(a, b) < v.depth(best[0], best[1])) best = {a, b, 0};
  return best;
}
corner left_corner(const gr::view3d& v) {
  corner best{0, 0, 0};
  // The small tolerance keeps rounding from deciding between two corners that are equally far
  // left: the one visited first stays, so the scale does not jump from side to side.
  double bx = 1e300, y = 0;
  for (double a : {0.0, 1.0})
    for (double b : {0.0, 1.0}) {
      double x = 0;
      v.map(a, b, 0, x, y);
      if (x < bx - 1e-9) bx = x, best = {a, b, 0};
    }
  return best;
}

// A point at fraction f of the edge p0 to p1, pushed `dist` away from the
// middle of the floor on the picture (horizontally only when `sideways`).
void outside(const gr::view3d& v, const corner& p0, const corner& p1, double f, double dist, bool sideways, double& x,
             double& y, char& justify) {
  double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
  v.map(p0[0], p0[1], p0[2], ax, ay);
  v.map(p1[0], p1[1], p1[2], bx, by);
  v.map(0.5, 0.5, 0, cx, cy);
  x = ax + f * (bx - ax);
  y = ay + f * (by - ay);
  // The push goes from the middle of the floor through the middle of the edge. For an upright edge
  // this would slant upwards, so sideways drops the vertical part. An edge whose middle falls on
  // the floor's middle has no direction and is pushed left.
  double dx = 0.5 * (ax + bx) - cx, dy = sideways ? 0.0 : 0.5 * (ay + by) - cy;
  const double n = std::hypot(dx, dy);
  if (n < 1e-9) dx = -1, dy = 0;
  else dx /= n, dy /= n;
  x += dist * dx;
  y += dist * dy;
  // The text grows away from the box: pushed left it ends at the point, pushed right it begins
  // there, and in between it is centred.
  justify = dx < -0.3 ? 'R' : dx > 0.3 ? 'L' : 'C';
}

// Ticks and numbers along an edge of the box from p0 to p1 for the values
// lo to hi, on the outer side of the edge.
void edge_scale(const gr::view3d& v, const corner& p0, const corner& p1, double lo, double hi, const gr::text_look& t,
                double angle, bool sideways = false) {
  double ax = 0, ay = 0, bx = 0, by = 0;
  v.map(p0[0], p0[1], p0[2], ax, ay);
  v.map(p1[0], p1[1], p1[2], bx, by);
  gr::segment(ax, ay, bx, by, black, 1);
  double step = 0;
  for (double val : gr::nice_ticks(lo, hi, 5, step)) {
    // The tick's place as a fraction of the edge: from 10 to 60, the value 20 lies at 0.2.
    const double f = hi != lo ? (val - lo) / (hi - lo) : 0;
    double tx = 0, ty = 0, nx = 0, ny = 0;
    char j = 'C';
    outside(v, p0, p1, f, 0.015, sideways, tx, ty, j);
    outside(v, p0, p1, f, 0.03, sideways, nx, ny, j);
    // The tick runs from the edge to 0.015 outside it and the number stands at 0.03, both along
    // the same direction, so tick and number stay in line.
    gr::segment(ax + f * (bx - ax), ay + f * (by - ay), tx, ty, black, 1);
    gr::text(nx, ny, gr::tick_label(val, step), t, j, angle);
  }
}

// An axis label beside an edge, farther out than its numbers.
void edge_label(const gr::view3d& v, const corner& p0, const corner& p1, double f, std::string_view text,
                const gr::text_look& t, bool sideways = false) {
  double x = 0, y = 0;
  char j = 'C';
  outside(v, p0, p1, f, sideways ? 0.1 : 0.13, sideways, x, y, j);
  gr::text(x, y, text, t, j);
}

}  // namespace

void plot_graph3dsurf(float rotation, float elevation) {
  const pg::preferences_type& p = pg::preferences;
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, p.surf_background);
  if (pg::zmatrix_x.size() < 2 || pg::zmatrix_y.size() < 2) {
    show_bitmap();
    return;
  }
  // The surface at a resolution the eye can tell apart: at most 100 columns
  // (the greatest value of each, so peaks stay) and 60 rows.
  gr::grid g = gr::pool_columns(zgrid(false, 1), 100);
  if (g.ny > 60) {
    // Rounded up, so at most 60 rows are picked: 100 rows give a step of 2 and 50 rows.
    const int every = (g.ny + 59) / 60;
    std::vector<int> rows;
    for (int j = 0; j < g.ny; j += every) rows.push_back(j);
    // The last row is added when the step misses it, so that the surface reaches the end of its
    // axis.
    if (rows.back() != g.ny - 1) rows.push_back(g.ny - 1);
    gr::grid r;
    r.nx = g.nx;
    r.gx = g.gx;
    r.ny = static_cast<int>(rows.size());
    for (int j : rows) {
      r.gy.push_back(g.gy[static_cast<size_t>(j)]);
      for (int i = 0; i < g.nx; ++i) r.z.push_back(g.at(i, j));
    }
    g = std::move(r);
  }
  const auto [xa, xb] = std::minmax_element(g.gx.begin(), g.gx.end());
  const auto [ya, yb] = std::minmax_element(g.gy.begin(), g.gy.end());
  // Equal ends are set 1 apart, since the differences are divisors below.
  const double xmin = *xa, xmax = *xb > *xa ? *xb : *xa + 1, ymin = *ya, ymax = *yb > *ya ? *yb : *ya + 1;
  double zmin = 0, zmax = 1;
  // The range comes from the full matrix, so leaving out rows does not change the scale of the
  // heights.
  zrange(zmin, zmax);
  gr::area(pg::plot_area[0], pg::plot_area[1], pg::plot_area[2], pg::plot_area[3]);
  gr::units(0, 0, 1, 1);
  const gr::view3d v(rotation, elevation, 0, 0, 1, 1);
  box_3d(v);
  struct quad {
    double depth;
    double x[4], y[4];
    double c;   // mean height 0..1
    double shade;
  };
  std::vector<quad> quads;
  quads.reserve(static_cast<size_t>(g.nx - 1) * (g.ny - 1));
  for (int j = 0; j + 1 < g.ny; ++j)
    for (int i = 0; i + 1 < g.nx; ++i) {
      quad q{};
      // The corners go round the cell in order; in another order the polygon would cross itself.
      const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
      double c[4];
      for (int k = 0; k < 4; ++k) {
        // The profile axis is the view's first direction and x its second, the same order as in
        // box_3d and the corner functions.
        const double a = (g.gy[cj[k]] - ymin) / (ymax - ymin), b = (g.gx[ci[k]] - xmin) / (xmax - xmin);
        c[k] = (g.at(ci[k], cj[k]) - zmin) / (zmax - zmin);
        v.map(a, b, c[k], q.x[k], q.y[k]);
      }
      const double am = (0.5 * (g.gy[j] + g.gy[j + 1]) - ymin) / (ymax - ymin);
      const double bm = (0.5 * (g.gx[i] + g.gx[i + 1]) - xmin) / (xmax - xmin);
      q.depth = v.depth(am, bm);
      q.c = 0.25 * (c[0] + c[1] + c[2] + c[3]);
      // Light from the viewer's upper left: the slope across the cell darkens it.
      const double slope = std::abs(c[1] - c[0]) * (g.nx - 1) + std::abs(c[3] - c[0]) * (g.ny - 1);
      // The slope is the height difference times the number of cells along the axis, so it hardly
      // depends on the resolution. A difference of 0.1 between neighbours with 51 columns, level
      // in the other direction, gives 5 and a shade of 1 / 1.25 = 0.8.
      q.shade = 1.0 / (1.0 + 0.05 * slope);
      quads.push_back(q);
    }
  // Farthest first: nearer cells are painted over those behind them, which is the only hiding of
  // covered parts done here.
  std::sort(quads.begin(), quads.end(), [](const quad& a, const quad& b) { return a.depth > b.depth; });
  const int type = p.surf_type;
  for (const quad& q : quads) {
    const std::vector<double> x(q.x, q.x + 4), y(q.y, q.y + 4);
    // A negative fill means the cell is not filled, so the lattice alone lets the cells behind
    // show through.
    int fill = -1;
    bool lattice = false;
    switch (type) {
      case 1: {
        const int c = gr::ramp(p.surf_zmin_colour, p.surf_zmax_colour, q.c);
        // The shade works on a fraction between 0.4 and 1, so even the steepest cell keeps part of
        // its colour.
        fill = gr::ramp(0, c, 0.4 + 0.6 * q.shade);
        break;
      }
      case 2: fill = p.surf_zmin_colour, lattice = true; break;
      case 3: fill = gr::ramp(p.surf_zmin_colour, p.surf_zmax_colour, q.c); break;
      case 4: fill = gr::ramp(p.surf_zmin_colour, p.surf_zmax_colour, q.c, 8), lattice = true; break;
      default: lattice = true; break;  // 5: the lattice alone
    }
    if (fill >= 0) {
      wi::igrcolourn(fill);
      wi::igrfillpattern(true);
      wi::igrpolygon(x, y);
      wi::igrfillpattern(false);
    }
    // The outline follows the filling of its own cell, which would otherwise cover it.
    if (lattice) {
      wi::igrcolourn(p.surf_lattice);
      wi::igrpolygon(x, y);
    }
  }
  const gr::text_look numbers = {black, 1, 1, 0.015, 0.03};
  const gr::text_look labels = {black, 1, 1, 0.02, 0.04};
  const corner f = front_corner(v), l = left_corner(v);
  // Both floor scales pass through the front corner: x0 to x1 runs across at the near end of the
  // profile axis, y0 to y1 along the profiles on the near side.
  const corner x0 = {f[0], 0, 0}, x1 = {f[0], 1, 0}, y0 = {0, f[1], 0}, y1 = {1, f[1], 0};
  edge_scale(v, x0, x1, xmin, xmax, numbers, -30);
  edge_scale(v, y0, y1, ymin, ymax, numbers, 30);
  edge_scale(v, l, {l[0], l[1], 1}, zmin, zmax, numbers, 0, true);
  edge_label(v, x0, x1, 0.5, rtrim(pg::xaxis_title), labels);
  edge_label(v, y0, y1, 0.5, rtrim(pg::zmatrix_ylabel), labels);
  double lx = 0, ly = 0;
  v.map(l[0], l[1], 1, lx, ly);
  gr::text(lx, ly + 0.05, "Intensity (arb. units)", labels, 'C');
  graph_area();
  gr::text(600, 740, rtrim(p.surf_title), {rgb(0, 0, 255), 3, 1, 0.02, 0.04}, 'C');
  show_bitmap();
}

void plot_data_3d(int n, float xmin, float xmax, float ymin, float ymax, float rotation, float elevation) {
  const pg::preferences_type& p = pg::preferences;
  new_bitmap();
  gr::filled_rectangle(0, 0, 1200, 800, p.graph3d_background);
  n = std::clamp(n, 0, pg::NumProfiles);
  if (n < 1) {
    show_bitmap();
    return;
  }
  // All lines are cut to the shortest profile's point count, which also sets the size of the
  // shared buffers below.
  int m = pg::ProfileBas(1).npts;
  for (int k = 2; k <= n; ++k) m = std::min(m, pg::ProfileBas(k).npts);
  gr::area(pg::plot_area[0], pg::plot_area[1], pg::plot_area[2], pg::plot_area[3]);
  gr::units(0, 0, 1, 1);
  const gr::view3d v(rotation, elevation, 0, 0, 1, 1);
  constexpr int text_colour = 1;  // the 3D view's fixed text colour
  const gr::text_look t = {text_colour, 1, 1, 0.013333, 0.04};
  const double dx = xmax != xmin ? xmax - xmin : 1, dy = ymax != ymin ? ymax - ymin : 1;
  // Spreads the profiles evenly over the depth: of five, the third lies at 2 / 4 = 0.5. A single
  // one would divide by zero, so the span is then 1 and the profile lies at 0.
  const double depth_span = n > 1 ? n - 1 : 1;
  // Axes: the depth axis (profiles) with its label only, the x axis and the
  // z axis with their scales.
  const corner f = front_corner(v), l = left_corner(v);
  // The x axis lies at the near end, while the profile axis is taken on the side opposite the
  // front corner, hence 1 - f[1].
  const corner x0 = {f[0], 0, 0}, x1 = {f[0], 1, 0}, d0 = {0, 1 - f[1], 0}, d1 = {1, 1 - f[1], 0};
  double ax = 0, ay = 0, bx = 0, by = 0;
  v.map(d0[0], d0[1], 0, ax, ay);
  v.map(d1[0], d1[1], 0, bx, by);
  gr::segment(ax, ay, bx, by, black, 1);
  edge_scale(v, x0, x1, xmin, xmin + dx, t, 0);
  edge_scale(v, l, {l[0], l[1], 1}, ymin, ymin + dy, t, 0, true);
  edge_label(v, d0, d1, 0.6, "Patterns", t, true);
  edge_label(v, x0, x1, 0.6, rtrim(pg::xaxis_title), t);
  double lx = 0, ly = 0;
  v.map(l[0], l[1], 0.8, lx, ly);
  gr::text(lx, std::min(ly + 0.25, 1.05), "Intensity (arb. units)", t, 'C');
  // The lines, farthest first.
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  // Farther lines come first so that nearer ones cross over them. The stable sort keeps the
  // profile order where depths are equal.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return v.depth((a - 1) / depth_span, 0.5) > v.depth((b - 1) / depth_span, 0.5);
  });
  std::vector<float> sx(static_cast<size_t>(std::max(m, 0))), sy(sx.size());
  for (int k : order) {
    const pg::typebas& b = pg::ProfileBas(k);
    const std::span<const float> x = pts(b.x, m), y = pts(b.y, m);
    const size_t cnt = std::min(x.size(), y.size());
    const double a = (k - 1) / depth_span;
    for (size_t i = 0; i < cnt; ++i) {
      double px = 0, py = 0;
      // Values are scaled by the limits passed in and are not clipped, so limits narrower than the
      // data would let lines leave the box.
      v.map(a, (x[i] - xmin) / dx, (y[i] - ymin) / dy, px, py);
      sx[i] = static_cast<float>(px);
      sy[i] = static_cast<float>(py);
    }
    gr::curve(std::span<const float>(sx.data(), cnt), std::span<const float>(sy.data(), cnt), style_of(k).line_colour, 1, 0);
  }
  graph_area();
  gr::text(600, 740, rtrim(p.graph3d_title), t, 'C');
  show_bitmap();
}

}  // namespace tarquilgl::tqn_graphics
