// The mouse on the 2D plot: routing, the normal mode (read-out, zoom, reset,
// reflection search, clipboard window), the drag mode, and the gestures that
// change the profiles (excluded-region band, offset arrow, X and Y scaling).
#include "plotter_gl/tqn_mouse.h"

#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_pgraph.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_mousebehavior {

namespace {

namespace pg = tqn_param_global;
namespace gx = tqn_graphics;
namespace gr = tqn_pgraph;
namespace wi = winteracter;
namespace ff = crystlib::fortran_format;
namespace im = crystlib::io_messages;
using crystlib::rtrim;
using winteracter::rgb;

// Frame of the plot area in graphics units, 840 wide and 560 high, with y growing upwards. Every
// conversion between pointer and data in this code rests on these four edges, so the drawing of
// the plot and the mouse must agree on them.
constexpr float g_left = 180, g_right = 1020, g_bottom = 120, g_top = 680;
constexpr int left_button = 1, right_button = 2;  // the kit's button numbers
constexpr int yellow = 255 + 256 * 255;
constexpr char CR = '\r';

// Turned on when a gesture starts and off when it ends or is cancelled. The end of a drag is
// handled on the button-up event, so a gesture that starts without this call would have nothing to
// finish it.
void release_events(bool on) { wi::wmessageenable(wi::MouseButUpMsgs, on ? 1 : 0); }

// ---- Feedback on the window ----
// The figures of a gesture drawn over the plot. The transient ones behave as
// exclusive-or drawings: drawing a figure that is shown removes it. Each
// change repaints the window from the plot's bitmap and draws the lasting
// marks and the transient figures again; the next drawing of the plot ends
// them all.
struct figure {
  // The kind decides how a to d are read: two opposite corners for rect, tail and tip for arrow,
  // the two x edges in a and c for band, and one position in a for vline and hline. All are
  // graphics units, so a figure fits only the drawing it was made on.
  enum kind_t { rect, band, arrow, vline, hline } kind = rect;
  float a = 0, b = 0, c = 0, d = 0;
  int colour = 0, width = 1, style = 0;
  // Compares all fields exactly, floats included. xor_draw relies on it to recognise a figure that
  // is already shown.
  bool operator==(const figure&) const = default;
};
// Both lists hold descriptions, not pixels. repaint_feedback draws lasting first, so the transient
// figures lie on top of it.
std::vector<figure> transient, lasting;

void draw_figure(const figure& f) {
  switch (f.kind) {
    case figure::rect: gr::frame_rectangle(f.a, f.b, f.c, f.d, f.colour, f.width); break;
    // The band fills the plot area from bottom to top whatever b and d hold. The x edges are
    // sorted because the drag may run to the left.
    case figure::band: gr::filled_rectangle(std::min(f.a, f.c), g_bottom, std::max(f.a, f.c), g_top, f.colour); break;
    case figure::arrow: {
      gr::segment(f.a, f.b, f.c, f.d, f.colour, f.width);
      const double len = std::hypot(f.c - f.a, f.d - f.b);
      // A press without movement gives an arrow of length 0, which has no direction; the test
      // avoids the division by zero and leaves the head out.
      if (len > 0) {
        const double ux = (f.c - f.a) / len, uy = (f.d - f.b) / len, h = 12;
        // The head is two strokes going 12 units back and 6 to either side of the shaft. An arrow
        // from (200, 300) to (300, 300) has ux = 1 and uy = 0, so they end at (288, 294) and (288,
        // 306).
        gr::segment(f.c, f.d, f.c - h * ux + 0.5 * h * uy, f.d - h * uy - 0.5 * h * ux, f.colour, f.width);
        gr::segment(f.c, f.d, f.c - h * ux - 0.5 * h * uy, f.d - h * uy + 0.5 * h * ux, f.colour, f.width);
      }
      break;
    }
    case figure::vline:
    case figure::hline: {
      // A vertical line takes a as its x and spans the plot height; a horizontal one takes a as
      // its y and spans the width.
      const float x1 = f.kind == figure::vline ? f.a : g_left, x2 = f.kind == figure::vline ? f.a : g_right;
      const float y1 = f.kind == figure::vline ? g_bottom : f.a, y2 = f.kind == figure::vline ? g_top : f.a;
      if (f.style == 0) {
        gr::segment(x1, y1, x2, y2, f.colour, f.width);
      } else {
        const float xs[2] = {x1, x2}, ys[2] = {y1, y2};
        gr::curve(xs, ys, f.colour, f.width, 2);
      }
      break;
    }
  }
}

void repaint_feedback() {
  // The stored picture must go first, since it would cover figures drawn before it. The window is
  // then selected and its units set again, because the figures are given in the units of the plot.
  gx::plot_expose();
  wi::igrselect(1, pg::main_window);
  // Size taken when the main window is not found.
  int w = 1200, h = 800;
  if (const platform::kit::window* win = platform::kit::find(pg::main_window)) platform::kit::client_size(*win, w, h);
  gr::begin(w, h);
  gr::area(0, 0, 1, 1);
  gr::units(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
  for (const figure& f : lasting) draw_figure(f);
  for (const figure& f : transient) draw_figure(f);
  // Arrows and some rectangles are drawn 2 wide; the width goes back to 1 for whatever is drawn
  // next.
  gr::line_width(1);
}
// Exclusive-or drawing of one figure.
void xor_draw(const figure& f) {
  // Toggles the figure. Callers that want to replace a moving figure clear transient first,
  // otherwise an unchanged figure would vanish on a move that leaves it in place.
  auto it = std::find(transient.begin(), transient.end(), f);
  if (it != transient.end()) transient.erase(it);
  else transient.push_back(f);
  repaint_feedback();
}
// A figure drawn in the normal mode: it stays until the next drawing.
void mark(const figure& f) {
  lasting.push_back(f);
  repaint_feedback();
}
// Ends the transient figures: what was drawn in exclusive-or mode and is
// still shown stays on the window like a normal drawing.
void end_xor() {
  // Nothing is repainted here. The scaling and offset gestures call this before their question, so
  // the arrow belongs to the lasting marks while the user decides, and end_feedback drops it
  // afterwards.
  lasting.insert(lasting.end(), transient.begin(), transient.end());
  transient.clear();
}
void end_feedback() {
  // Empties the lists without touching the window: the pixels stay until the next repaint or
  // drawing, which is why most callers draw right after it.
  transient.clear();
  lasting.clear();
}

// p and q each point to two floats, x then y, in graphics units.
figure rect_fig(const float* p, const float* q, int width = 1) {
  return {figure::rect, p[0], p[1], q[0], q[1], yellow, width, 0};
}

// ---- A rectangle dragged from the press (zoom of the 2D and contour plots) ----
void band_press(float* anchor, float* corner, float g_x, float g_y, int width) {
  // The release has to be requested before the drag can be ended by band_release.
  release_events(true);
  anchor[0] = corner[0] = g_x;
  anchor[1] = corner[1] = g_y;
  // Marks left by an earlier gesture go away before the new rectangle, which starts with both
  // corners on the pointer.
  end_feedback();
  xor_draw(rect_fig(anchor, anchor, width));
}
void band_follow(const float* anchor, float* corner, float g_x, float g_y, int width) {
  const float p[2] = {g_x, g_y};
  // The old rectangle is replaced, not toggled, so a move that reports the same position again
  // keeps it on screen.
  transient.clear();
  transient.push_back(rect_fig(anchor, p, width));
  repaint_feedback();
  corner[0] = g_x;
  corner[1] = g_y;
}
// The rectangle stays drawn until the next drawing; xd and yd get the data
// positions of the two corners (y by the plot's own conversion).
void band_release(const float* anchor, float* corner, float g_x, float g_y, int width, float (*to_x)(float),
                  float (*to_y)(float), float* xd, float* yd) {
  // The converters come in as functions because the 2D plot and the contour plot map the same
  // graphics position to different axes. They read the limits of the drawing on screen, so the
  // conversion has to come before any new drawing. Element 0 is the press and element 1 the
  // release, in no sorted order; callers take the minimum and maximum.
  release_events(false);
  corner[0] = g_x;
  corner[1] = g_y;
  transient.clear();
  mark(rect_fig(anchor, corner, width));
  xd[0] = to_x(anchor[0]);
  yd[0] = to_y(anchor[1]);
  xd[1] = to_x(corner[0]);
  yd[1] = to_y(corner[1]);
}
figure arrow_fig(const float* p, const float* q) { return {figure::arrow, p[0], p[1], q[0], q[1], yellow, 2, 0}; }

// ---- Read-out ----
// A number in its format, trailing blanks removed (the leading ones stay).
// One too wide for the format's field (counts of ten billion in F12.1) is
// written with the same decimals in as many columns as it needs, not as
// asterisks.
std::string number_text(const char* fmt, float v) {
  // A field that is too narrow comes back as asterisks. For 10000000000.0 in "(f12.1)", 13
  // characters do not fit in 12, so the part from the point on, ".1)", is joined to "(F60" and the
  // number is written again in F60.1, then trimmed on both sides. The format must therefore
  // contain a decimal point.
  const std::string t = rtrim(ff::write(fmt, {v}));
  if (t.find('*') == std::string::npos) return t;
  const std::string f(fmt);
  return crystlib::trim(ff::write("(F60" + f.substr(f.find('.')), {v}));
}

// Tests against the limits of the picture on screen, edges included. The xdrawn and ydrawn values
// describe what is shown; the xplot and yplot values are the limits requested for a drawing, and a
// gesture may already have changed them.
bool inside_drawn(float x, float y) {
  return pg::xdrawn_min <= x && x <= pg::xdrawn_max && pg::ydrawn_min <= y && y <= pg::ydrawn_max;
}
// Tests against the requested limits, edges excluded; the drag mode uses it to start and to follow
// a drag.
bool inside_plot_strict(float x, float y) {
  return pg::xplot_min < x && x < pg::xplot_max && pg::yplot_min < y && y < pg::yplot_max;
}
// Parts 3 and 4 of the status bar: the pointer's data position inside the
// last drawing, one blank each outside. Returns whether it is inside.
bool readout(float x, float y) {
  // The result is kept by the gestures as their inside flag, so a press is judged by the last move
  // before it.
  if (inside_drawn(x, y)) {
    wi::wstatusbarstring(3, " X= " + number_text("(f10.2)", x));
    wi::wstatusbarstring(4, " Y= " + number_text("(f12.1)", y));
    return true;
  }
  wi::wstatusbarstring(3, " ");
  wi::wstatusbarstring(4, " ");
  return false;
}


bool press() { return pg::event_kind == wi::MouseButDown; }
bool release() { return pg::event_kind == wi::MouseButUp; }
bool move() { return pg::event_kind == wi::MouseMove; }
int button() { return pg::event_msg.value1; }

// The highlight state after a search (shown flag and list on screen).
void highlight_state(int count, const std::vector<int>& list, int& shown, std::vector<int>& shown_list, int& changed,
                     int& cleared) {
  // Compares the new result with the one on screen, so that a pointer resting on the same
  // reflections does not cause a repaint on each move. cleared is reported once, on the first
  // empty result after a highlight. Both lists must hold at least count elements; entries count
  // from 1, so 0 marks an empty place.
  changed = cleared = 0;
  if (count == 0) {
    if (shown) cleared = 1;
    shown = 0;
    std::fill(shown_list.begin(), shown_list.end(), 0);
    return;
  }
  if (!shown) {
    changed = 1;
  } else {
    for (int i = 0; i < count; ++i)
      if (list[static_cast<size_t>(i)] != shown_list[static_cast<size_t>(i)]) changed = 1;
  }
  shown = 1;
  std::fill(shown_list.begin(), shown_list.end(), 0);
  std::copy(list.begin(), list.begin() + count, shown_list.begin());
}

bool chosen(const std::vector<int>& selection, int k) {
  // Profiles count from 1 while the vector counts from 0. A selection shorter than the profile
  // number means not chosen.
  return k >= 1 && k <= static_cast<int>(selection.size()) && selection[static_cast<size_t>(k - 1)] == 1;
}

// The positions must be allocated and cover nrefl before a loop over 1 to nrefl may read them.
bool has_refl(const pg::typeadd& a) { return a.nrefl > 0 && a.ReflXpos.allocated() && a.ReflXpos.size() >= a.nrefl; }

}  // namespace

// ---- Conversion ----
float data_x(float g) { return pg::xdrawn_min + (g - g_left) * (pg::xdrawn_max - pg::xdrawn_min) / (g_right - g_left); }
// With 0 to 1000 drawn, g = 400 lies halfway up the plot area: (400 - 120) * 1000 / 560 = 500.
// Positions outside the area are extrapolated, not cut, so callers test the range themselves.
float data_y(float g) { return pg::ydrawn_min + (g - g_bottom) * (pg::ydrawn_max - pg::ydrawn_min) / (g_top - g_bottom); }
// The inverse of data_x. With 10 to 50 drawn, x = 20 gives 180 + 10 * 840 / 40 = 390. A drawn
// range of zero width returns the left edge and avoids a division by zero.
float graph_x(float x) {
  const float r = pg::xdrawn_max - pg::xdrawn_min;
  return r != 0 ? g_left + (x - pg::xdrawn_min) * (g_right - g_left) / r : g_left;
}
float graph_y(float y) {
  const float r = pg::ydrawn_max - pg::ydrawn_min;
  return r != 0 ? g_bottom + (y - pg::ydrawn_min) * (g_top - g_bottom) / r : g_bottom;
}
namespace {

// The pointer of the current event in graphics units.
void event_position(float& g_x, float& g_y) {
  // Also keeps w and h away from zero when the window is not found.
  int w = 1200, h = 800;
  if (const platform::kit::window* win = platform::kit::find(pg::main_window)) platform::kit::client_size(*win, w, h);
  g_x = static_cast<float>(pg::event_msg.x * pg::graph_units[2] / w);
  // Window pixels count downwards from the top, graphics units upwards from the bottom: pixel row
  // 0 becomes graph_units[3] and row h becomes 0.
  g_y = static_cast<float>((h - pg::event_msg.y) * pg::graph_units[3] / h);
}

}  // namespace

std::vector<platform::kit::form> mouse_dialogs() {
  // Field 1264 holds the text that vercoderefle reads back and extends; its number must stay the
  // same in both places.
  return {wi::dialog(pg::refl_dialog, "Tarquil ClipBoard", 300, 200,
                     {wi::field(1264, wi::FieldString, "", 4, 4, 292, 170),
                      wi::field(1267, wi::PushButton, "Close", 180, 180, 50, 14),
                      wi::field(1266, wi::PushButton, "Clear", 240, 180, 50, 14)})};
}

void mouse_state_reset() {
  // Puts every gesture and search back to idle. The mouse mode and the request for release events
  // are left as they are, and nothing is repainted.
  zoom_band_active = cursor_in_plot = found_changed = found_cleared = 0;
  found_count = hkl_found_count = 0;
  std::fill(found_list.begin(), found_list.end(), 0);
  std::fill(hkl_found_list.begin(), hkl_found_list.end(), 0);
  prf_hl_shown = hkl_hl_shown = 0;
  std::fill(prf_hl_list.begin(), prf_hl_list.end(), 0);
  std::fill(hkl_hl_list.begin(), hkl_hl_list.end(), 0);
  drag_active = exclband_active = offset_drag = offset_inside = 0;
  contour_band_active = contour_cursor_in = view_drag_active = 0;
  for (float* v : {contour_anchor, contour_corner, contour_xd, contour_yd, view_last_g}) v[0] = v[1] = 0;
  scalex = scaley = scaling_state{};
  peak_insert = peak_delete = back_insert = back_delete = 0;
  end_feedback();
}

namespace {

void mousemovement_normal();
void mousemovement_dragplot();
void mousemovement_selexclreg();
void mousemovement_offsetalign(const std::vector<int>& selection);
void mousemovement_scalingy(const std::vector<int>& selection);
void mousemovement_scalingx(const std::vector<int>& selection);
void mousemovement_graph2dcontour();
void mousemovement_graph3d();

}  // namespace

// ---- Routing ----
void mouse_dispatch() {
  // Other events fall through untouched, so the handlers below can take what is neither a press
  // nor a move as a release.
  if (!press() && !release() && !move()) return;
  // The mode is compared without its trailing blanks.
  const std::string mode = rtrim(pg::plot_mode);
  if (mode == "single" || mode == "multi") {
    // The selection made in the profile dialog is passed to the offset and scaling gestures, which
    // change just the profiles marked with 1 in it.
    std::vector<int>& sel = tqn_dialogs::profile_selection;
    switch (pg::mouse_mode) {
      case 0: mousemovement_normal(); break;
      case 1: mousemovement_dragplot(); break;
      case 2: mousemovement_selexclreg(); break;
      case 3: mousemovement_offsetalign(sel); break;
      case 4: mousemovement_scalingy(sel); break;
      case 5: mousemovement_scalingx(sel); break;
      default: break;
    }
  } else if (mode == "calculation") {
    // In this mode the mouse_mode value plays no part; calc_mode decides what a click does.
    mousemovement_normal();
  } else if (mode == "graph2dcontour") {
    mousemovement_graph2dcontour();
  } else if (mode == "graph3d" || mode == "graph3dsurf") {
    mousemovement_graph3d();
  }
}

namespace {

void search_hklgen_refl(float x, float y, int& changed, int& cleared, int& count, std::vector<int>& list);
void vercoderefle(int count, const std::vector<int>& list);

// ---- Normal mode ----
void mousemovement_normal() {
  // A left press starts a zoom rectangle even if the user means a plain click; the two are told
  // apart at the release, by the width of the rectangle in x.
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  const std::string mode = rtrim(pg::plot_mode);
  if (press()) {
    if (button() == left_button) {
      zoom_band_active = 1;
      band_press(zoom_anchor, zoom_corner, g_x, g_y, 1);
    } else if (button() == right_button) {
      if (mode == "calculation") {
        // Full x range, and the y range with 5% added on both sides: data from 100 to 1100 gives R
        // = 1000 and limits of 50 and 1150.
        pg::xplot_min = pg::xdata_min;
        pg::xplot_max = pg::xdata_max;
        const float R = pg::ydata_max - pg::ydata_min;
        pg::yplot_min = pg::ydata_min - 0.05f * R;
        pg::yplot_max = pg::ydata_max + 0.05f * R;
        end_feedback();
        gx::plot_redraw();
      } else {
        end_feedback();
        gx::plot_remake();
      }
    }
    return;
  }
  if (move()) {
    const float x = data_x(g_x), y = data_y(g_y);
    // Overwritten at the release, when band_release stores the press position here.
    zoom_xd[0] = x;
    zoom_yd[0] = y;
    cursor_in_plot = readout(x, y) ? 1 : 0;
    // While a rectangle is being dragged the searches are skipped, since their repaint of the plot
    // would cover it.
    if (zoom_band_active) {
      band_follow(zoom_anchor, zoom_corner, g_x, g_y, 1);
      return;
    }
    if (pg::preferences.refl_live_mode && pg::prf_loaded && pg::show_reflections) {
      // The search fills from the front and writes just the places it needs, so old entries are
      // zeroed first.
      std::fill(found_list.begin(), found_list.end(), 0);
      search_prf_refl(x, y, found_changed, found_cleared, found_count, found_list);
      if (found_cleared) {
        // Nothing is under the pointer any more: showing the stored picture again removes the
        // highlight.
        gx::plot_expose();
      } else if (found_count > 0 && found_changed) {
        const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
        for (int i = 0; i < found_count; ++i) {
          const int r = found_list[static_cast<size_t>(i)];
          // The table of index texts may be shorter than the list of positions; a reflection
          // without a text gets an empty line.
          found_texts[static_cast<size_t>(i)] = r <= a.ReflIndiceText.size() ? a.ReflIndiceText(r).substr(0, 30) : "";
        }
        // The previous highlight is not among the feedback figures, so the plain picture has to
        // come back before the new one is drawn.
        gx::plot_expose();
        gx::highlightreflprf(found_count, found_list);
        gx::showlistfloating(x, y, found_count, 30, found_texts);
      }
    }
    if (pg::hklgen_count > 0 && pg::hkl_window_open) {
      std::fill(hkl_found_list.begin(), hkl_found_list.end(), 0);
      int changed = 0, cleared = 0;
      search_hklgen_refl(x, y, changed, cleared, hkl_found_count, hkl_found_list);
      if (cleared) {
        gx::plot_expose();
      } else if (hkl_found_count > 0 && changed) {
        // Sized by the search limit, so the indices 0 to count - 1 are valid.
        std::vector<std::string> texts(max_found);
        for (int i = 0; i < hkl_found_count; ++i)
          texts[static_cast<size_t>(i)] =
              pg::hklgen_list[static_cast<size_t>(hkl_found_list[static_cast<size_t>(i)] - 1)].label.substr(0, 30);
        gx::plot_expose();
        gx::highlightreflhkl(hkl_found_count, hkl_found_list);
        gx::showlistfloating(x, y, hkl_found_count, 12, texts);
      }
    }
    return;
  }
  // A release: only the end of a zoom rectangle counts (the kit reports the
  // button of a release as the left one).
  if (!zoom_band_active) return;
  zoom_band_active = 0;
  band_release(zoom_anchor, zoom_corner, g_x, g_y, 1, data_x, data_y, zoom_xd, zoom_yd);
  // The drag can go in any direction, so the corners are sorted into limits.
  pg::xplot_min = std::min(zoom_xd[0], zoom_xd[1]);
  pg::xplot_max = std::max(zoom_xd[0], zoom_xd[1]);
  pg::yplot_min = std::min(zoom_yd[0], zoom_yd[1]);
  pg::yplot_max = std::max(zoom_yd[0], zoom_yd[1]);
  // Separates a zoom from a click by 0.02 in data x, not by pixels. With 100 drawn across the 840
  // units, one unit is about 0.12, so a move of a single unit already zooms. The height of the
  // rectangle does not count here.
  if (std::abs(zoom_xd[0] - zoom_xd[1]) > 0.02f) {
    // A rectangle of no height is widened as a flat range is.
    if (!(pg::yplot_max > pg::yplot_min)) {
      // A rectangle at y = 200 becomes 198 to 202; at y = 0, where 1% would add nothing, it
      // becomes -1 to 1.
      const float d = pg::yplot_max != 0 ? 0.01f * std::abs(pg::yplot_max) : 1.0f;
      pg::yplot_min -= d;
      pg::yplot_max += d;
    }
    end_feedback();
    gx::plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
    if (mode == "calculation") gx::plot_redraw();
    return;
  }
  // It was a click. The four limits were already overwritten with the tiny rectangle, so they go
  // back to those of the picture on screen before anything is drawn from them.
  pg::xplot_min = pg::xdrawn_min;
  pg::xplot_max = pg::xdrawn_max;
  pg::yplot_min = pg::ydrawn_min;
  pg::yplot_max = pg::ydrawn_max;
  if (mode == "single" || mode == "multi") {
    if (!pg::preferences.refl_live_mode) {
      end_feedback();
      gx::plot_expose();
    } else if (pg::prf_loaded && pg::show_reflections) {
      // The list is the one left by the last move, so the text describes the reflections then
      // highlighted.
      vercoderefle(found_count, found_list);
    } else {
      end_feedback();
      gx::plot_graph2d(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::yplot_min, pg::yplot_max);
    }
  } else if (mode == "calculation") {
    // A click outside the drawing changes nothing. The flag dates from the last move.
    if (!cursor_in_plot) return;
    switch (pg::calc_mode) {
      // The tools get the press position, since band_release put the anchor in element 0. For the
      // peak and background points the two flags passed along select between inserting and
      // deleting.
      case 1: point_fitting(zoom_xd[0], zoom_yd[0]); break;
      case 2: peakdetection_insert_delete(zoom_xd[0], zoom_yd[0], peak_insert, peak_delete); break;
      case 3: background_insert_delete(zoom_xd[0], zoom_yd[0], back_insert, back_delete); break;
      default: break;
    }
    end_feedback();
    gx::plot_redraw();
  }
}

}  // namespace

void search_prf_refl(float x, float y, int& changed, int& cleared, int& count, std::vector<int>& list) {
  // Results come in the order of the reflection list, not by distance, and the search stops at
  // max_found.
  count = 0;
  // The window is 2% of the visible x range to either side: with 50 visible, reflections closer
  // than 1.0 are found.
  const float t = 0.02f * (pg::xplot_max - pg::xplot_min);
  // Limited to the number of tick rows that have stored positions, since phases - 1 is used as an
  // index below. The band runs from the bottom of the last row to the top of the first, both moved
  // by diff_offset.
  const int phases = std::min(pg::prf_phase_count, pg::max_tick_phases);
  // Without phases there is no tick band: nothing is found.
  const bool in_band = phases >= 1 && pg::xplot_min <= x && x <= pg::xplot_max &&
                       pg::diff_offset + pg::tick_row_bottom[static_cast<size_t>(phases - 1)] <= y &&
                       y <= pg::diff_offset + pg::tick_row_top[0];
  if (in_band && pg::prf_slot >= 1 && pg::prf_slot <= pg::NumProfiles) {
    const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
    if (has_refl(a))
      for (int i = 1; i <= a.nrefl && count < max_found; ++i)
        if (x - t < a.ReflXpos(i) && a.ReflXpos(i) < x + t) list[static_cast<size_t>(count++)] = i;
  }
  // Called for an empty result too: leaving the band is what clears a highlight.
  highlight_state(count, list, prf_hl_shown, prf_hl_list, changed, cleared);
}

namespace {

void search_hklgen_refl(float x, float y, int& changed, int& cleared, int& count, std::vector<int>& list) {
  count = 0;
  // Half the window of the profile search: with 50 visible, 0.5 to either side.
  const float t = 0.01f * (pg::xplot_max - pg::xplot_min);
  if (pg::xplot_min <= x && x <= pg::xplot_max && pg::yplot_min <= y && y <= pg::yplot_max) {
    // The counter and the vector are kept separately, so the smaller one bounds the loop.
    const int n = std::min(pg::hklgen_count, static_cast<int>(pg::hklgen_list.size()));
    for (int i = 1; i <= n && count < max_found; ++i) {
      const pg::hklgen_entry& e = pg::hklgen_list[static_cast<size_t>(i - 1)];
      // The pointer must also be below the entry's y value, that is, beside its line and not above
      // it.
      if (x - t < e.x && e.x < x + t && y < e.y) list[static_cast<size_t>(count++)] = i;
    }
  }
  highlight_state(count, list, hkl_hl_shown, hkl_hl_list, changed, cleared);
}

void vercoderefle(int count, const std::vector<int>& list) {
  if (count <= 0 || pg::prf_slot < 1 || pg::prf_slot > pg::NumProfiles) return;
  const pg::typeadd& a = pg::ProfileAdd(pg::prf_slot);
  if (!has_refl(a)) return;
  // The window is loaded on first use and then stays open between clicks; the flag keeps it from
  // being loaded twice.
  if (!pg::refl_window_open) {
    pg::refl_window_open = true;
    wi::wdialogload(pg::refl_dialog);
    wi::wdialogshow(200, 100, 0, wi::Modeless);
  }
  // The field calls below act on the selected dialog, so the selection has to come before them.
  wi::wdialogselect(pg::refl_dialog);
  std::string old;
  // The text is read back from the field and not kept elsewhere, so whatever the user cleared or
  // edited there is respected.
  wi::wdialoggetstring(1264, old);
  old = old.substr(0, 10000);
  std::string block;
  for (int k = 1; k <= std::min(count, static_cast<int>(list.size())); ++k) {
    const int r = list[static_cast<size_t>(k - 1)];
    if (r < 1 || r > a.nrefl) continue;
    const std::string text = r <= a.ReflIndiceText.size() ? rtrim(a.ReflIndiceText(r)) : std::string();
    // Each new line is put in front of the block: two reflections found appear as 2) and then 1).
    // When the block passes 2000 characters, the lines with the low numbers at its end are cut.
    block = (rtrim(ff::write("(I4)", {k})) + ") " + ff::write("(F10.4)", {a.ReflXpos(r)}) + text + pg::end_of_line +
             rtrim(block))
                .substr(0, 2000);
  }
  // The newest block goes on top, with a line of dashes between it and the older text. The limit
  // of 10000 characters cuts from the end, so the oldest text is lost first.
  const std::string text = (rtrim(block) + "---------" + pg::end_of_line + rtrim(old)).substr(0, 10000);
  wi::wdialogputstring(1264, rtrim(text));
}

// ---- Drag mode ----
void mousemovement_dragplot() {
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  const float x = data_x(g_x), y = data_y(g_y);
  if (press() && button() == left_button) {
    // A drag starts strictly inside the plot limits; a press elsewhere is ignored and the mode
    // stays on.
    if (inside_plot_strict(x, y)) {
      release_events(true);
      drag_active = 1;
      drag_last[0] = x;
      drag_last[1] = y;
    }
  } else if (press() && button() == right_button) {
    // The right button leaves the drag mode: the mouse goes back to normal, and the cursor and the
    // two menu items are set to match.
    pg::mouse_mode = 0;
    wi::wcursorshape(0);
    wi::wmenusetstate(40113, 0);
    wi::wmenusetstate(40105, 1);
  } else if (release()) {
    release_events(false);
    drag_active = 0;
  } else if (move()) {
    if (inside_plot_strict(x, y) && drag_active) {
      // The limits move by half of the pointer's travel. Going from x = 20 to x = 18 gives dx = 1,
      // and adding it to both limits slides the view without changing its width.
      const float dx = 0.5f * (drag_last[0] - x), dy = 0.5f * (drag_last[1] - y);
      pg::xplot_min += dx;
      pg::xplot_max += dx;
      pg::yplot_min += dy;
      pg::yplot_max += dy;
      gx::plot_redraw();
    }
    // The next move measures from the pointer in the data of the new drawing.
    drag_last[0] = data_x(g_x);
    drag_last[1] = data_y(g_y);
  }
}

}  // namespace

// ---- Excluded regions ----
namespace {
float band_edge(float g_x) {
  // Keeps an edge of the band inside the drawing. The test for x below 0 comes first and moves the
  // edge to x = 0: with -10 to 90 drawn it lands at 180 + 10 * 840 / 100 = 264. If 0 lies left of
  // the frame, the frame edge is taken.
  const float x = data_x(g_x);
  if (x < 0) return std::max(graph_x(0.0f), g_left);
  if (x < pg::xdrawn_min) return g_left;
  if (x > pg::xdrawn_max) return g_right;
  return g_x;
}
figure band_fig(float a, float b) { return {figure::band, a, g_bottom, b, g_top, yellow, 1, 0}; }

// ---- Gestures ----
void mousemovement_selexclreg() {
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  // One band per choice of this mode: finishing it or pressing the right button returns the mouse
  // to the normal mode.
  if (press() && button() == left_button) {
    release_events(true);
    exclband_active = 1;
    exclband_start_gx = exclband_end_gx = band_edge(g_x);
    end_feedback();
    xor_draw(band_fig(exclband_start_gx, exclband_end_gx));
  } else if (press() && button() == right_button) {
    exclband_active = 0;
    wi::wmenusetstate(40110, 1);
    release_events(false);
    pg::mouse_mode = 0;
    end_feedback();
  } else if (move()) {
    readout(data_x(g_x), data_y(g_y));
    if (exclband_active) {
      // Emptying the list first makes the next call a plain draw even if the edge has not moved.
      transient.clear();
      exclband_end_gx = band_edge(g_x);
      xor_draw(band_fig(exclband_start_gx, exclband_end_gx));
    }
  } else if (release() && exclband_active) {
    exclband_active = 0;
    wi::wmenusetstate(40110, 1);
    release_events(false);
    pg::mouse_mode = 0;
    end_xor();
    // Converted here, while the limits still belong to the drawing on which the band was dragged.
    const float x1 = data_x(exclband_start_gx), x2 = data_x(exclband_end_gx);
    // With a single profile the region is stored directly; with several, the dialog lets the user
    // settle where it goes.
    if (pg::NumProfiles == 1) {
      pg::typeadd& a = pg::ProfileAdd(1);
      // The arrays have a fixed size and nexcl is both the count and the next free index, so it is
      // tested before the write and raised after both limits are stored.
      if (a.nexcl < pg::max_excluded_regions) {
        a.excl_min[static_cast<size_t>(a.nexcl)] = std::min(x1, x2);
        a.excl_max[static_cast<size_t>(a.nexcl)] = std::max(x1, x2);
        ++a.nexcl;
      } else {
        im::error_message("Profile No " + rtrim(a.filename) + "has too much number of Excluded Regions");
      }
    } else {
      int err = 0;
      std::string message;
      tqn_dialogs::insert_exclreg(x1, x2, err, message);
      // A cancelled dialog reports an error as well, but the user caused it and gets no message.
      if (err && rtrim(message) != "Cancelled") im::error_message(message);
    }
    end_feedback();
    if (pg::preferences.exclreg_ignore_sides) gx::plot_remake();
    else gx::plot_redraw();
  }
}

}  // namespace

// ---- Offset / align ----
namespace {
bool confirm(const std::string& head, const std::vector<int>& selection) {
  // The question names the chosen profiles one per line. Its text is cut to 500 characters, so a
  // long selection may not be listed in full.
  std::string text = head;
  for (int k = 1; k <= pg::NumProfiles; ++k)
    if (chosen(selection, k)) text += rtrim(pg::ProfileAdd(k).filename) + CR;
  return wi::wmessagebox(1, text.substr(0, 500), "Confirmation") == 1;
}

void mousemovement_offsetalign(const std::vector<int>& selection) {
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  if (press() && button() == right_button) {
    offset_drag = 0;
    pg::mouse_mode = 0;
    release_events(false);
    end_feedback();
  } else if (press() && button() == left_button) {
    // An arrow can start only where the last move found the pointer inside the drawing.
    if (!offset_inside) return;
    release_events(true);
    offset_drag = 1;
    offset_press[0] = offset_end[0] = g_x;
    offset_press[1] = offset_end[1] = g_y;
    end_feedback();
    xor_draw(arrow_fig(offset_press, offset_end));
  } else if (move()) {
    const float x = data_x(g_x), y = data_y(g_y);
    offset_inside = readout(x, y) ? 1 : 0;
    if (offset_drag) {
      transient.clear();
      offset_end[0] = g_x;
      offset_end[1] = g_y;
      // Outside the drawing the tip is held at the plot limits: with 10 to 50 visible and the
      // pointer at x = 60, the arrow ends at x = 50, and the shift is limited in the same way.
      if (!offset_inside) {
        offset_end[0] = graph_x(std::clamp(x, pg::xplot_min, pg::xplot_max));
        offset_end[1] = graph_y(std::clamp(y, pg::yplot_min, pg::yplot_max));
      }
      xor_draw(arrow_fig(offset_press, offset_end));
    }
  } else if (release() && offset_drag) {
    offset_drag = 0;
    pg::mouse_mode = 0;
    release_events(false);
    end_xor();
    // The shift is the difference between tip and tail in data units; both are converted in the
    // same drawing, so they share one scale.
    const float dx = data_x(offset_end[0]) - data_x(offset_press[0]);
    const float dy = data_y(offset_end[1]) - data_y(offset_press[1]);
    offset_shift[0] = dx;
    offset_shift[1] = dy;
    const std::string head = std::string("The following profiles will be shift to") + CR + "the relative position: " +
                             number_text("(F8.3)", dx) + " , " + number_text("(F8.1)", dy) + CR;
    if (confirm(head, selection)) {
      for (int k = 1; k <= pg::NumProfiles; ++k) {
        if (!chosen(selection, k)) continue;
        pg::typebas& b = pg::ProfileBas(k);
        pg::typeadd& a = pg::ProfileAdd(k);
        // The calculated curve is optional. It is moved along only when it covers all the points,
        // so the index i stays in range.
        const bool calc = b.ycalc.allocated() && b.ycalc.size() >= b.npts;
        for (int i = 1; i <= b.npts; ++i) {
          b.x(i) += dx;
          b.y(i) += dy;
          if (calc) b.ycalc(i) += dy;
        }
        // The stored limits of the profile must follow its points. Excluded regions and reflection
        // positions are x values, so just dx applies to them.
        b.xmin += dx, b.xmax += dx, b.ymin += dy, b.ymax += dy;
        for (int j = 0; j < a.nexcl; ++j) a.excl_min[static_cast<size_t>(j)] += dx, a.excl_max[static_cast<size_t>(j)] += dx;
        if (has_refl(a))
          for (int r = 1; r <= a.nrefl; ++r) a.ReflXpos(r) += dx;
      }
    }
    // Reached after either answer: a refused shift leaves the data alone, but the arrow still has
    // to go.
    end_feedback();
    gx::plot_redraw();
  }
}

}  // namespace

// ---- Scaling ----
std::string scaling_equation(char letter, float a, float b) {
  // Each number moved to the left of its 12 characters.
  const auto left = [](float v) {
    // Written in 12 columns, then left-aligned and padded again to 12, so the letter after the
    // first number stays in a fixed column. For Y with 2 and -100 the result reads Y' = 2.0000,
    // blanks up to the letter, then Y-100.0000.
    std::string t = crystlib::trim(ff::write("(F12.4)", {v}));
    t.resize(std::max<size_t>(t.size(), 12), ' ');
    return t;
  };
  return rtrim(std::string(1, letter) + "' = " + left(a) + letter + left(b));
}

namespace {

// One scaling gesture; horizontal is true for X (pivot and values in data x).
void scaling_event(scaling_state& s, bool horizontal, const std::vector<int>& selection) {
  // Scaling takes two gestures. In phase 0 a click sets the pivot, the value that stays fixed; in
  // phase 1 a drag from one value to another gives the factor. The state s lasts between events,
  // and a right press returns it to phase 0.
  const char L = horizontal ? 'X' : 'Y';
  const std::string axis(1, L);
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  const float x = data_x(g_x), y = data_y(g_y);
  // Reads from a graphics position the coordinate along the scaled axis.
  const auto value = [&](const float* g) { return horizontal ? data_x(g[0]) : data_y(g[1]); };
  const auto line_fig = [&](float at, int colour, int width, int style) {
    return figure{horizontal ? figure::vline : figure::hline, at, 0, 0, 0, colour, width, style};
  };
  if (press() && button() == right_button) {
    s.drag = 0;
    pg::mouse_mode = 0;
    s.phase = 0;
    wi::wstatusbarstring(1, " ");
    release_events(false);
    end_feedback();
    return;
  }
  if (press() && button() == left_button) {
    // Judged by the last move, so a press outside the drawing starts neither phase.
    if (!s.inside) return;
    s.press[0] = s.end[0] = g_x;
    s.press[1] = s.end[1] = g_y;
    if (s.phase == 0) {
      end_feedback();
      release_events(true);
      s.drag = 1;
      wi::wstatusbarstring(1, "Select multiply factor to scaling " + axis + ".");
      return;
    }
    s.line = horizontal ? g_x : g_y;
    // Remembers on which side of the pivot the drag starts; the moves then hold the line on that
    // side.
    s.beyond = value(s.press) > s.pivot ? 1 : 0;
    release_events(true);
    s.drag = 1;
    // The start line stays as a mark while the yellow line and the arrow follow the pointer. The
    // figures are put in the lists directly so that one repaint shows them together.
    lasting.push_back(line_fig(s.line, 0, 1, 0));
    transient.clear();
    transient.push_back(arrow_fig(s.press, s.end));
    transient.push_back(line_fig(s.line, yellow, 1, 0));
    repaint_feedback();
    return;
  }
  if (move()) {
    s.inside = inside_drawn(x, y) ? 1 : 0;
    if (s.inside) {
      wi::wstatusbarstring(1, (s.phase == 0 ? "Select pivot reference point to scaling " : "Select multiply factor to scaling ") +
                                  axis + ".");
      readout(x, y);
    } else {
      wi::wstatusbarstring(1, "Warning, out of plotting zone.");
      readout(x, y);
    }
    if (s.drag && s.phase == 1) {
      float v = horizontal ? x : y;
      float g = horizontal ? g_x : g_y;
      if (!s.inside) {
        // Past the edge of the drawing the value stops at the plot limit, and the line is placed
        // from that value instead of the pointer.
        v = horizontal ? std::clamp(x, pg::xplot_min, pg::xplot_max) : std::clamp(y, pg::yplot_min, pg::yplot_max);
        g = horizontal ? graph_x(v) : graph_y(v);
      }
      // The pivot is kept in data units and converted for the current drawing.
      const float gp = horizontal ? graph_x(s.pivot) : graph_y(s.pivot);
      // The line stops at the pivot. Crossing it would make the factor negative and mirror the
      // profile.
      if (s.beyond && v <= s.pivot) {
        g = gp;
        wi::wstatusbarstring(1, "Warning, " + axis + " final value can't be lower that " + axis + " ref selected.");
      } else if (!s.beyond && v >= s.pivot) {
        g = gp;
        wi::wstatusbarstring(1, "Warning, " + axis + " final value can't be upper that " + axis + " ref selected.");
      }
      // The arrow moves along the scaled axis alone; its other coordinate stays at the press.
      if (horizontal) s.end[0] = g, s.end[1] = s.press[1];
      else s.end[0] = s.press[0], s.end[1] = g;
      s.line = g;
      transient.clear();
      transient.push_back(arrow_fig(s.press, s.end));
      transient.push_back(line_fig(s.line, yellow, 1, 0));
      repaint_feedback();
    }
    return;
  }
  if (!release() || !s.inside || !s.drag) return;
  if (s.phase == 0) {
    s.drag = 0;
    release_events(false);
    s.end[0] = g_x;
    s.end[1] = g_y;
    // The pivot click may not move in the other coordinate.
    const float moved = horizontal ? std::abs(data_y(s.press[1]) - data_y(s.end[1]))
                                   : std::abs(data_x(s.press[0]) - data_x(s.end[0]));
    // The tolerance is 0.02 in data units of the axis that is not scaled. After a failed click the
    // phase is still 0, so the user can simply click again.
    if (moved <= 0.02f) {
      s.phase = 1;
      // The pivot is taken at the release, not at the press.
      s.pivot = value(s.end);
      mark(line_fig(horizontal ? s.end[0] : s.end[1], 0, 2, 1));
    } else {
      im::error_message("Error selecting " + axis + " ref. Try again!");
    }
    return;
  }
  // The mode ends here whatever the answer to the question, so a further scaling starts again with
  // a new pivot.
  s.drag = 0;
  pg::mouse_mode = 0;
  s.phase = 0;
  wi::wstatusbarstring(1, " ");
  release_events(false);
  end_xor();
  const float v0 = value(s.press), v1 = value(s.end), p = s.pivot;
  if (v0 == p) {
    // An arrow from the pivot gives no factor.
    im::error_message("Error selecting " + axis + " ref. Try again!");
    end_feedback();
    gx::plot_redraw();
    return;
  }
  // The straight line that keeps p and sends v0 to v1. With p = 10, v0 = 20 and v1 = 40, a = 30 /
  // 10 = 3 and b = 10 * (-20) / 10 = -20: 10 stays 10 and 20 becomes 40.
  const float a = (v1 - p) / (v0 - p), b = p * (v0 - v1) / (v0 - p);
  // Stored before the question, so the state holds the last factor even when the scaling is
  // refused.
  s.factor = a;
  s.offset = b;
  const std::string head = "The following profiles will be scaling at " + axis + " according" + CR +
                           "to following equation: " + scaling_equation(L, a, b) + CR;
  if (confirm(head, selection)) {
    for (int k = 1; k <= pg::NumProfiles; ++k) {
      if (!chosen(selection, k)) continue;
      pg::typebas& bs = pg::ProfileBas(k);
      pg::typeadd& ad = pg::ProfileAdd(k);
      if (horizontal) {
        for (int i = 1; i <= bs.npts; ++i) bs.x(i) = a * bs.x(i) + b;
        // The limits go through the same equation as the points. They keep their order because the
        // drag was held on one side of the pivot, which keeps a from going negative, apart from
        // rounding.
        bs.xmin = a * bs.xmin + b;
        bs.xmax = a * bs.xmax + b;
        for (int j = 0; j < ad.nexcl; ++j) {
          ad.excl_min[static_cast<size_t>(j)] = a * ad.excl_min[static_cast<size_t>(j)] + b;
          ad.excl_max[static_cast<size_t>(j)] = a * ad.excl_max[static_cast<size_t>(j)] + b;
        }
        if (has_refl(ad))
          for (int r = 1; r <= ad.nrefl; ++r) ad.ReflXpos(r) = a * ad.ReflXpos(r) + b;
      } else {
        // The calculated curve gets the same factor and offset as the measured points, so that the
        // two still match.
        const bool calc = bs.ycalc.allocated() && bs.ycalc.size() >= bs.npts;
        for (int i = 1; i <= bs.npts; ++i) {
          bs.y(i) = a * bs.y(i) + b;
          if (calc) bs.ycalc(i) = a * bs.ycalc(i) + b;
        }
        bs.ymin = a * bs.ymin + b;
        bs.ymax = a * bs.ymax + b;
      }
    }
  }
  end_feedback();
  gx::plot_redraw();
}


// X and Y have their own states, so a pivot chosen for one axis is not used for the other.
void mousemovement_scalingx(const std::vector<int>& selection) { scaling_event(scalex, true, selection); }
void mousemovement_scalingy(const std::vector<int>& selection) { scaling_event(scaley, false, selection); }

}  // namespace

}  // namespace tarquilgl::tqn_mousebehavior

// ---- Contour and 3D modes ----
namespace tarquilgl::tqn_mousebehavior {

namespace {

// The contour drawing spans the columns of the z matrix, the grid points
// strictly inside the x limits it was asked for, from the least to the
// greatest: the pointer converts over that span, so that the read-out is the
// x drawn under it up to the edges. Without a drawn grid, over the limits.
float contour_x(float g) {
  float lo = pg::xdrawn_min, hi = pg::xdrawn_max;
  if (pg::zmatrix_x.size() >= 2) {
    const auto s = pg::zmatrix_x.span();
    const auto [a, b] = std::minmax_element(s.begin(), s.end());
    // Columns that all lie at one x would give a span of zero, so the drawn limits are kept then.
    // With columns from 10.5 to 49.5, g = 600 reads 10.5 + 420 * 39 / 840 = 30.
    if (*b > *a) lo = *a, hi = *b;
  }
  return lo + (g - g_left) * (hi - lo) / (g_right - g_left);
}

// The profile axis of the last contour drawing (contour_drawn_first at the
// bottom of the plot area, contour_drawn_last at its top).
float contour_y(float g) {
  // With profiles 3 to 7 drawn, g = 400 gives 3 + 280 * 4 / 560 = 5. With one profile drawn the
  // span is 0 and every height reads as that profile.
  const float span = static_cast<float>(pg::contour_drawn_last - pg::contour_drawn_first);
  return static_cast<float>(pg::contour_drawn_first) + (g - g_bottom) * span / (g_top - g_bottom);
}

}  // namespace

int profile_number(float y) {
  // Rounds by adding 0.5 and cutting the decimals: 3.4 gives 3 and 3.6 gives 4. The clamp keeps
  // the value within the range of int, since converting one beyond it is undefined; NaN and
  // infinity give 0. The result may still lie outside the loaded profiles, so the zoom limits it
  // afterwards.
  const double v = std::isfinite(y) ? std::clamp(static_cast<double>(y) + 0.5, -1.0e9, 1.0e9) : 0.0;
  return static_cast<int>(v);
}

namespace {

void contour_error(const std::string& message) { im::error_message("ERROR: " + rtrim(message)); }

void contour_draw() {
  // Draws from the current limits; when these have changed, callers first rebuild the matrix with
  // prep_zmatrix.
  end_feedback();
  gx::plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, pg::contour_first, pg::contour_last);
}

// The limits of the drawing on screen.
void contour_back_to_drawn() {
  // Undoes the limits written from a rectangle that was too narrow or whose matrix could not be
  // built.
  pg::xplot_min = pg::xdrawn_min;
  pg::xplot_max = pg::xdrawn_max;
  pg::contour_first = pg::contour_drawn_first;
  pg::contour_last = pg::contour_drawn_last;
}


// ---- Contour and 3D modes ----
// One event of the contour mode: read-out of x and the profile number, zoom
// rectangle over an x range and a range of profiles, reset by the right button.
void mousemovement_graph2dcontour() {
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  if (press()) {
    if (button() == left_button) {
      contour_band_active = 1;
      band_press(contour_anchor, contour_corner, g_x, g_y, 2);
    } else if (button() == right_button) {
      // Reset: every profile over the full x range.
      int err = 0;
      std::string message;
      // The matrix is built before the limits are written, so a failure leaves the x limits as
      // they were.
      gx::prep_zmatrix(pg::xdata_min, pg::xdata_max, 1, pg::NumProfiles, err, message);
      if (err) {
        contour_error(message);
        end_feedback();
        gx::plot_graph2dcontour(pg::NumProfiles, pg::xplot_min, pg::xplot_max, 1, pg::NumProfiles);
        return;
      }
      pg::xplot_min = pg::xdata_min;
      pg::xplot_max = pg::xdata_max;
      pg::contour_first = 1;
      pg::contour_last = pg::NumProfiles;
      contour_draw();
    }
    return;
  }
  if (move()) {
    const float x = contour_x(g_x), y = contour_y(g_y);
    contour_xd[0] = x;
    contour_yd[0] = y;
    // Tested against the x values at both edges of the plot area as contour_x gives them, so the
    // edges themselves still count as inside.
    if (contour_x(g_left) <= x && x <= contour_x(g_right) && 1.0f <= y && y <= static_cast<float>(pg::NumProfiles)) {
      contour_cursor_in = 1;
      wi::wstatusbarstring(3, " X= " + number_text("(f10.2)", x));
      wi::wstatusbarstring(4, " Pattern: " + rtrim(ff::write("(I3)", {profile_number(y)})));
    } else {
      contour_cursor_in = 0;
      wi::wstatusbarstring(3, " ");
      wi::wstatusbarstring(4, " ");
    }
    if (contour_band_active) band_follow(contour_anchor, contour_corner, g_x, g_y, 2);
    return;
  }
  // A release (the kit reports it as of the left button): the end of a rectangle.
  if (!contour_band_active) return;
  contour_band_active = 0;
  // The contour converters are passed here, so yd holds positions on the profile axis and not
  // intensities.
  band_release(contour_anchor, contour_corner, g_x, g_y, 2, contour_x, contour_y, contour_xd, contour_yd);
  pg::xplot_min = std::min(contour_xd[0], contour_xd[1]);
  pg::xplot_max = std::max(contour_xd[0], contour_xd[1]);
  // Rounded to whole profiles: a rectangle from 2.3 to 5.6 selects profiles 2 to 6.
  pg::contour_first = profile_number(std::min(contour_yd[0], contour_yd[1]));
  pg::contour_last = profile_number(std::max(contour_yd[0], contour_yd[1]));
  if (std::abs(contour_xd[0] - contour_xd[1]) > 0.02f) {
    // The rectangle may reach past the plot area, where the converters extrapolate; the limits are
    // cut to the drawing in x and to the loaded profiles.
    pg::xplot_min = std::max(pg::xplot_min, pg::xdrawn_min);
    pg::xplot_max = std::min(pg::xplot_max, pg::xdrawn_max);
    pg::contour_first = std::max(pg::contour_first, 1);
    pg::contour_last = std::min(pg::contour_last, pg::NumProfiles);
    int err = 0;
    std::string message;
    gx::prep_zmatrix(pg::xplot_min, pg::xplot_max, pg::contour_first, pg::contour_last, err, message);
    // On failure the message is shown and the limits return to those on screen.
    if (err) {
      contour_error(message);
      contour_back_to_drawn();
    }
  } else {
    contour_back_to_drawn();
  }
  // Drawn after a plain click too, which removes the small rectangle left by the release.
  contour_draw();
}

// One event of the 3D line or surface mode: a drag with any button turns the
// view one degree per move.
void mousemovement_graph3d() {
  float g_x = 0, g_y = 0;
  event_position(g_x, g_y);
  if (press()) {
    release_events(true);
    view_drag_active = 1;
    view_last_g[0] = g_x;
    view_last_g[1] = g_y;
    return;
  }
  if (release()) {
    release_events(false);
    view_drag_active = 0;
    return;
  }
  if (!move() || !view_drag_active) return;
  // One degree per move event, whatever the distance: no horizontal motion
  // turns the rotation down, no vertical one the elevation.
  if (g_x > view_last_g[0]) {
    // Rotation stops at -180 and 180 without wrapping round, and elevation stays between 0 and 45;
    // the test comes before the step, so whole-degree values end exactly on the limit.
    if (pg::view_rotation < 180.0f) pg::view_rotation += 1.0f;
  } else if (pg::view_rotation > -180.0f) {
    pg::view_rotation -= 1.0f;
  }
  if (g_y > view_last_g[1]) {
    if (pg::view_elevation < 45.0f) pg::view_elevation += 1.0f;
  } else if (pg::view_elevation > 0.0f) {
    pg::view_elevation -= 1.0f;
  }
  wi::wstatusbarstring(3, " Rotation : " + number_text("(F8.2)", pg::view_rotation));
  wi::wstatusbarstring(4, " Elevation : " + number_text("(F8.2)", pg::view_elevation));
  // The next move is compared with this one, not with the press, so turning back takes effect at
  // once.
  view_last_g[0] = g_x;
  view_last_g[1] = g_y;
  if (rtrim(pg::plot_mode) == "graph3d")
    gx::plot_data_3d(pg::NumProfiles, pg::xdata_min, pg::xdata_max, pg::ydata_min, pg::ydata_max, pg::view_rotation,
                     pg::view_elevation);
  else
    gx::plot_graph3dsurf(pg::view_rotation, pg::view_elevation);
}

}  // namespace

}  // namespace tarquilgl::tqn_mousebehavior
