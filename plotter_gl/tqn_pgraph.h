// Module tqn_pgraph: the presentation graphics the plotter draws with, on the
// second kit's primitives and retained lists: an area with its own units,
// texts in the preference fonts and styles, the seven point markers, curves
// in the five line styles (reduced per pixel column before they reach the
// retained list: the same pixels, a bounded number of operations), scales
// with ticks and numbers, contour lines by marching squares, graduated and
// banded fills, and the 3D projection of the line and surface views.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"

namespace tarquilgl::tqn_pgraph {

// ---- Target and areas ----
// The drawing target's size in pixels (the bitmap or the window).
void begin(int width_px, int height_px);
int target_width();
// The area, as fractions of the target from its bottom left, and its units.
void area(double x1, double y1, double x2, double y2);
void units(double left, double bottom, double right, double top);
// Line width in pixels (1 the thinnest line).
void line_width(int pixels);

// ---- Texts ----
// A text's look: colour, the font and style options of the preferences, and
// its character size as fractions of the target (width, height).
struct text_look {
  int colour = 0;
  int font = 1;   // 1 Courier, 2 Helvetica/Arial, 3 Times Roman, 4 Symbol
  int style = 1;  // 1 Normal, 2 Bold, 3 Italic, 4 Underline, 5 Opaque, 6 B+I, 7 B+I+U, 8 I+U, 9 B+U
  double width = 0.01, height = 0.02;
};
// The kit font of a look at an angle (degrees, anticlockwise).
platform::kit::font_spec font_of(const text_look& t, double angle = 0);
// A text at (x, y) in units, vertically centred on y: 'L' starting at x,
// 'C' centred on it, 'R' ending at it. Windows-1252 bytes (µ, Å) become
// their characters. A level text that would pass the picture's side is
// moved back onto it, unless kept_in_place (a text the caller clips).
void text(double x, double y, std::string_view s, const text_look& look, char justify = 'L', double angle = 0,
          bool kept_in_place = false);
// A text of Windows-1252 bytes as UTF-8; a text that is already UTF-8 stays.
std::string display_text(std::string_view s);

// ---- Markers and curves ----
// Marker symbol 1 to 7 (the kit's 221 to 227): circle, square, triangle up,
// diamond, triangle down, plus, cross; size as fractions of the target.
void marker(double x, double y, int symbol, double w, double h, int colour);
// Markers on every point, drawn on the pixel each falls on: one per pixel,
// and one outline for a run of pixels in a column closer than half the
// marker's height.
void markers(std::span<const float> x, std::span<const float> y, int symbol, double w, double h, int colour);
// A curve through the points in a line style: 0 solid, 1 dotted, 2 dashed,
// 3 dot-dash, 4 dot-dot-dash; width in pixels.
void curve(std::span<const float> x, std::span<const float> y, int colour, int width, int style);
// The points of a curve reduced per pixel column (first, least, greatest and
// last point of each run of points in one column), in units.
void reduce_per_column(std::span<const float> x, std::span<const float> y, std::vector<double>& rx,
                       std::vector<double>& ry);
// A filled ellipse of horizontal radius rx (units) and height-to-width ratio
// in pixels.
void ellipse(double x, double y, double rx, double ratio, int colour);
void filled_rectangle(double x1, double y1, double x2, double y2, int colour);
void frame_rectangle(double x1, double y1, double x2, double y2, int colour, int width);
void segment(double x1, double y1, double x2, double y2, int colour, int width);

// ---- Scales ----
// Tick positions of about `count` round steps between lo and hi.
std::vector<double> nice_ticks(double lo, double hi, int count, double& step);
// A tick's number with the decimals its step needs.
std::string tick_label(double v, double step);
// Ticks and numbers along the bottom (x) or the left (y) edge of the current
// area, numbers at an angle.
void xscale(const text_look& look, double angle = 0);
void yscale(const text_look& look, double angle = 0);

// ---- Contours ----
// A grid of values z(i, j), i along x (nx columns), j along y (ny rows),
// column-major, at positions gx (nx) and gy (ny).
struct grid {
  int nx = 0, ny = 0;
  std::vector<double> gx, gy, z;
  double at(int i, int j) const { return z[static_cast<size_t>(i) + static_cast<size_t>(j) * nx]; }
};
// The grid with its columns pooled to at most `columns` (the greatest value
// of each pool, so that narrow peaks stay).
grid pool_columns(const grid& g, int columns);
// Contour lines at the levels, level k in colours[k]; marching squares.
void contour_lines(const grid& g, std::span<const double> levels, std::span<const int> colours);
// The grid's cells filled, each row interval split into `subrows` strips,
// each strip by the colour of its interpolated mean value (runs of one
// colour along a strip are one rectangle).
void fill_cells(const grid& g, int subrows, const std::function<int(double)>& colour_of);
// A colour between two at t (0 to 1), in `steps` steps (0: continuous).
int ramp(int c1, int c2, double t, int steps = 0);

// ---- 3D ----
// The projection of the unit box (a depth axis, b across, c up; each 0 to 1)
// at a rotation and elevation in degrees, fitted into the current area.
struct view3d {
  double ct = 1, st = 0, cp = 1, sp = 0;
  double sx0 = 0, sx1 = 1, sy0 = 0, sy1 = 1;  // projected box
  double ul = 0, ub = 0, ur = 1, ut = 1;      // the area's units
  view3d(double rotation, double elevation, double left, double bottom, double right, double top);
  void map(double a, double b, double c, double& x, double& y) const;
  double depth(double a, double b) const;
};

}  // namespace tarquilgl::tqn_pgraph
