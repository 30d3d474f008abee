// Reading a retained drawing list back in the tests: the lines, polygons,
// rectangles and texts with the pen colour and width they were drawn with.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace plotter_gl_test {

struct drawn {
  platform::kit::op kind;
  int colour;        // the pen's (lines, outlines, texts: the text colour)
  int brush;         // -1 hollow
  double width;      // the pen's width (fraction; 0 one pixel)
  bool fill;
  double a, b, c, d;  // as the op holds them (fractions of the target, y down)
  std::string text;
  std::vector<double> points;  // polygon vertices
};

inline std::vector<drawn> read_list(const platform::kit::drawable& d) {
  std::vector<drawn> r;
  int pen = 0, brush = -1, text_colour = 0;
  double width = 0;
  for (const platform::kit::draw_op& o : d.ops) {
    using platform::kit::op;
    switch (o.kind) {
      case op::pen: pen = o.arg, width = o.a; break;
      case op::brush: brush = o.arg; break;
      case op::text_colour: text_colour = o.arg; break;
      case op::font: break;
      case op::text:
        r.push_back({o.kind, text_colour, -1, 0, o.fill, o.a, o.b, o.c, o.d, d.texts[static_cast<size_t>(o.arg)], {}});
        break;
      case op::polygon: {
        drawn x{o.kind, pen, brush, width, o.fill, o.a, o.b, 0, 0, {}, {}};
        x.points.assign(d.points.begin() + static_cast<long>(o.a), d.points.begin() + static_cast<long>(o.a + 2 * o.b));
        r.push_back(x);
        break;
      }
      default: r.push_back({o.kind, pen, brush, width, o.fill, o.a, o.b, o.c, o.d, {}, {}}); break;
    }
  }
  return r;
}

inline std::vector<drawn> of_kind(const std::vector<drawn>& v, platform::kit::op k, int colour = -2) {
  std::vector<drawn> r;
  for (const drawn& x : v)
    if (x.kind == k && (colour == -2 || x.colour == colour)) r.push_back(x);
  return r;
}
inline bool has_text(const std::vector<drawn>& v, const std::string& t) {
  for (const drawn& x : v)
    if (x.kind == platform::kit::op::text && x.text == t) return true;
  return false;
}

}  // namespace plotter_gl_test
