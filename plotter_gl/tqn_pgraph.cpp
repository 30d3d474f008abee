// Presentation graphics of the newer plotter on the second kit's primitives.
#include "plotter_gl/tqn_pgraph.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "crystlib/ftext.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_pgraph {

namespace wi = winteracter;
namespace kit = platform::kit;

namespace {
struct pg_state {
  int w = 1200, h = 800;
  double a1 = 0, b1 = 0, a2 = 1, b2 = 1;  // area fractions
  double ul = 0, ub = 0, ur = 1, ut = 1;  // units
  int width = 1;
};
pg_state& P() {
  static pg_state s;
  return s;
}
// Units to pixels as px = ox + sx * x, py = oy + sy * y.
struct affine {
  double sx, ox, sy, oy;
};
affine pixel_map() {
  const pg_state& s = P();
  const double sx = (s.a2 - s.a1) * s.w / (s.ur - s.ul), sy = -(s.b2 - s.b1) * s.h / (s.ut - s.ub);
  return {sx, s.a1 * s.w - s.ul * sx, sy, (1.0 - s.b1) * s.h - s.ub * sy};
}
// The unit circle of the circle marker.
struct circle_table {
  double c[12], s[12];
  circle_table() {
    for (int k = 0; k < 12; ++k) c[k] = std::cos(k * M_PI / 6), s[k] = std::sin(k * M_PI / 6);
  }
};
const circle_table& unit_circle() {
  static const circle_table t;
  return t;
}
}  // namespace

// ---- Target and areas ----
void begin(int width_px, int height_px) {
  P() = pg_state{};
  P().w = std::max(width_px, 1);
  P().h = std::max(height_px, 1);
  wi::igrarea(0, 0, 1, 1);
  wi::igrunits(0, 0, 1, 1);
  line_width(1);
}
int target_width() { return P().w; }

void area(double x1, double y1, double x2, double y2) {
  P().a1 = x1, P().b1 = y1, P().a2 = x2, P().b2 = y2;
  wi::igrarea(x1, y1, x2, y2);
}
void units(double left, double bottom, double right, double top) {
  if (right == left) right = left + 1;
  if (top == bottom) top = bottom + 1;
  P().ul = left, P().ub = bottom, P().ur = right, P().ut = top;
  wi::igrunits(left, bottom, right, top);
}
namespace {

// Units of the current area to pixels of the target (y downwards).
double to_px(double x) {
  const pg_state& s = P();
  return (s.a1 + (x - s.ul) / (s.ur - s.ul) * (s.a2 - s.a1)) * s.w;
}
double to_py(double y) {
  const pg_state& s = P();
  return (1.0 - (s.b1 + (y - s.ub) / (s.ut - s.ub) * (s.b2 - s.b1))) * s.h;
}
// A fraction of the whole target's width or height in the current units.
double frac_w(double f) { return f * (P().ur - P().ul) / (P().a2 - P().a1); }
double frac_h(double f) { return f * (P().ut - P().ub) / (P().b2 - P().b1); }

}  // namespace
void line_width(int pixels) {
  P().width = std::max(pixels, 1);
  const double mean = 0.5 * (P().w + P().h);
  wi::igrlinewidth(pixels <= 1 ? 0.0 : pixels / mean);
}

// ---- Texts ----
kit::font_spec font_of(const text_look& t, double angle) {
  // The option list's faces, drawn with the kit's installed free faces.
  static const char* const faces[4] = {"Courier New", "Arial", "Times New Roman", "Symbol"};
  // The style options as the kit's flags: 1 bold, 2 italic, 4 underline, 8 opaque.
  static const int flags[9] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
  const int f = std::clamp(t.font, 1, 4), st = flags[std::clamp(t.style, 1, 9) - 1];
  kit::font_spec s;
  s.face = kit::installed_face(faces[f - 1]);
  s.size = std::max(1, static_cast<int>(std::lround(t.height * P().h * 0.75)));
  s.bold = st & 1;
  s.italic = st & 2;
  s.underline = st & 4;
  s.angle = angle;
  return s;
}

std::string display_text(std::string_view s) {
  // Valid UTF-8 (plain ASCII included) is kept.
  bool utf8 = true;
  for (size_t i = 0; i < s.size() && utf8;) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) utf8 = false;
    for (int k = 1; k < n && utf8; ++k) utf8 = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    i += n ? n : 1;
  }
  if (utf8) return std::string(s);
  // Windows-1252: 0x80 to 0x9F by its table, the rest as Latin-1.
  static const char16_t low[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                   0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string r;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const unsigned u = c < 0x80 ? c : c < 0xA0 ? low[c - 0x80] : c;
    if (u < 0x80) {
      r += static_cast<char>(u);
    } else if (u < 0x800) {
      r += static_cast<char>(0xC0 | (u >> 6));
      r += static_cast<char>(0x80 | (u & 63));
    } else {
      r += static_cast<char>(0xE0 | (u >> 12));
      r += static_cast<char>(0x80 | ((u >> 6) & 63));
      r += static_cast<char>(0x80 | (u & 63));
    }
  }
  return r;
}

void text(double x, double y, std::string_view s, const text_look& look, char justify, double angle,
          bool kept_in_place) {
  if (s.empty()) return;
  const std::string t = display_text(s);
  wi::igrcharfont(font_of(look, angle));
  wi::igrcolourn(look.colour);
  // The kit places a text by the top left corner of its first character, or
  // centres it on x by its drawn width; a right end and a turned text are
  // placed by the width the text's characters take (about 0.6 of the
  // character height each in the monospaced face, 0.55 in the others).
  const double ch_px = font_of(look).size / 0.75;
  const double len_px = static_cast<double>(crystlib::len_trim(s)) * ch_px * (look.font == 1 ? 0.6 : 0.55);
  const double ux = (P().ur - P().ul) / ((P().a2 - P().a1) * P().w);  // units per pixel
  const double uy = (P().ut - P().ub) / ((P().b2 - P().b1) * P().h);
  double px = x, py = y;
  bool centred = false;
  if (std::abs(angle) < 45) {
    if (justify == 'R') px -= len_px * ux;
    centred = justify == 'C';
    py += 0.5 * ch_px * uy;
    // A horizontal text is kept on the picture.
    const double left = to_px(px) - (centred ? 0.5 * len_px : 0.0);
    const double shift = left < 0 ? -left : left + len_px > P().w ? P().w - (left + len_px) : 0.0;
    if (!kept_in_place) px += std::max(shift, -left) * ux;
  } else if (angle > 0) {  // reading upwards: the text runs up from the corner
    px -= 0.5 * ch_px * ux;
    if (justify == 'C') py -= 0.5 * len_px * uy;
    else if (justify == 'R') py -= len_px * uy;
  } else {  // reading downwards
    px += 0.5 * ch_px * ux;
    if (justify == 'C') py += 0.5 * len_px * uy;
    else if (justify == 'R') py += len_px * uy;
  }
  wi::igrcharjustify(centred ? 'C' : 'L');
  wi::igrcharout(px, py, t);
  wi::igrcharjustify('L');
}

// ---- Markers and curves ----
void marker(double x, double y, int symbol, double w, double h, int colour) {
  if (symbol < 1 || symbol > 7) return;
  const double hx = 0.5 * frac_w(w), hy = 0.5 * frac_h(h);
  wi::igrcolourn(colour);
  wi::igrfillpattern(true);
  static std::vector<double> px, py;
  px.clear();
  py.clear();
  auto poly = [&](std::initializer_list<std::pair<double, double>> pts) {
    for (const auto& [a, b] : pts) {
      px.push_back(x + a * hx);
      py.push_back(y + b * hy);
    }
    wi::igrpolygon(px, py);
  };
  switch (symbol) {
    case 1: {
      const circle_table& t = unit_circle();
      for (int k = 0; k < 12; ++k) {
        px.push_back(x + hx * t.c[k]);
        py.push_back(y + hy * t.s[k]);
      }
      wi::igrpolygon(px, py);
      break;
    }
    case 2: poly({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}); break;
    case 3: poly({{-1, -1}, {1, -1}, {0, 1}}); break;
    case 4: poly({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}); break;
    case 5: poly({{-1, 1}, {1, 1}, {0, -1}}); break;
    case 6:
      wi::igrjoin(x - hx, y, x + hx, y);
      wi::igrjoin(x, y - hy, x, y + hy);
      break;
    default:
      wi::igrjoin(x - hx, y - hy, x + hx, y + hy);
      wi::igrjoin(x - hx, y + hy, x + hx, y - hy);
      break;
  }
  wi::igrfillpattern(false);
}

namespace {
// The outline of a convex marker symbol (1 to 5) in units of its half sizes.
std::vector<std::pair<double, double>> symbol_outline(int symbol) {
  switch (symbol) {
    case 1: {
      std::vector<std::pair<double, double>> v;
      const circle_table& t = unit_circle();
      for (int k = 0; k < 12; ++k) v.emplace_back(t.c[k], t.s[k]);
      return v;
    }
    case 2: return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    case 3: return {{-1, -1}, {1, -1}, {0, 1}};
    case 4: return {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    default: return {{-1, 1}, {1, 1}, {0, -1}};
  }
}
}  // namespace

void markers(std::span<const float> x, std::span<const float> y, int symbol, double w, double h, int colour) {
  if (symbol < 1 || symbol > 7) return;
  const int W = P().w, H = P().h;
  // Markers of one profile share their colour, so only the set of pixels
  // they sit on matters: one marker per pixel, and for a convex symbol one
  // outline per run of pixels in a column closer than half the marker's
  // height (the hull of the run's two end markers covers every marker between
  // them; the notches of their union are under half a pixel deep).
  // Kept between calls: the bitmap of pixels taken (emptied again as it is
  // read) and the cells it holds, read off it in order.
  static std::vector<std::uint64_t> seen;
  static std::vector<std::uint32_t> cells;  // column * H + row, column-major
  seen.resize(std::max(seen.size(), (static_cast<size_t>(W) * H + 63) / 64), 0);
  cells.clear();
  const size_t n = std::min(x.size(), y.size());
  const affine m = pixel_map();
  size_t first_word = seen.size(), last_word = 0;
  for (size_t i = 0; i < n; ++i) {
    // On the target the pixel is the truncation of the coordinates (their
    // floor, as both are positive).
    const double tx = m.ox + m.sx * x[i], ty = m.oy + m.sy * y[i];
    if (tx >= 0 && tx < W && ty >= 0 && ty < H) {
      const size_t k = static_cast<size_t>(tx) * H + static_cast<size_t>(ty);
      seen[k / 64] |= std::uint64_t{1} << (k % 64);
      first_word = std::min(first_word, k / 64);
      last_word = std::max(last_word, k / 64);
    } else {
      const double fx = std::floor(tx), fy = std::floor(ty);
      if (!(fx < -W || fx > 2.0 * W || fy < -H || fy > 2.0 * H))
        marker(x[i], y[i], symbol, w, h, colour);  // off the target but near enough to show in part
    }
  }
  for (size_t k = first_word; k <= last_word && k < seen.size(); ++k) {
    for (std::uint64_t bits = seen[k]; bits; bits &= bits - 1)
      cells.push_back(static_cast<std::uint32_t>(64 * k + static_cast<size_t>(std::countr_zero(bits))));
    seen[k] = 0;
  }
  auto unit_x = [&](double px) { return (px + 0.5 - m.ox) / m.sx; };
  auto unit_y = [&](double py) { return (py + 0.5 - m.oy) / m.sy; };
  const bool convex = symbol <= 5;
  const std::vector<std::pair<double, double>> shape = convex ? symbol_outline(symbol) : std::vector<std::pair<double, double>>{};
  const double hx = 0.5 * frac_w(w), hy = 0.5 * frac_h(h);
  // The convex hull of the outlines of a run's two end markers, one at
  // y_top and one at y_bottom in the same column, by the monotone chain: the
  // hull's vertices in order, each as (outline vertex, 0 top or 1 bottom).
  struct hull_point {
    double x, y;
    int label;
    bool operator<(const hull_point& o) const { return x < o.x || (x == o.x && y < o.y); }
  };
  std::vector<hull_point> pts, hull;
  auto end_hull = [&](double cx, double y_top, double y_bottom, std::vector<int>& out) {
    pts.clear();
    for (size_t i = 0; i < shape.size(); ++i) {
      const auto& [u, v] = shape[i];
      pts.push_back({cx + u * hx, y_top + v * hy, static_cast<int>(2 * i)});
      pts.push_back({cx + u * hx, y_bottom + v * hy, static_cast<int>(2 * i + 1)});
    }
    std::sort(pts.begin(), pts.end());
    hull.assign(2 * pts.size(), {});
    size_t k = 0;
    auto cross = [](const hull_point& o, const hull_point& p1, const hull_point& p2) {
      return (p1.x - o.x) * (p2.y - o.y) - (p1.y - o.y) * (p2.x - o.x);
    };
    for (size_t i = 0; i < pts.size(); ++i) {
      while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
      hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
      while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
      hull[k++] = pts[i];
    }
    out.clear();
    for (size_t i = 0; i + 1 < k; ++i) out.push_back(hull[i].label);
  };
  // Two outlines one above the other have the hull of one outline swept
  // along the segment between them, whatever its length: the same outline
  // vertices in the same order for every run of the profile. It is found
  // once on a run two pixels long at the origin, and used wherever the
  // marker's half sizes stand well clear of the rounding of the coordinates
  // (elsewhere each run's hull is found on its own points).
  std::vector<int> order, own;
  const double span_x = std::max(std::abs(P().ul), std::abs(P().ur)), span_y = std::max(std::abs(P().ub), std::abs(P().ut));
  const bool swept = convex && std::isfinite(hx) && std::isfinite(hy) && std::abs(hx) > 1e-9 * span_x &&
                     std::abs(hy) > 1e-9 * span_y && std::abs(unit_y(2) - unit_y(0)) > 1e-9 * span_y;
  if (swept) end_hull(0.0, 0.0, unit_y(2) - unit_y(0), order);
  std::vector<double> px, py;
  // Markers closer than half their height overlap with notches under half a pixel deep.
  const std::uint32_t merge_gap = static_cast<std::uint32_t>(std::max(2.0, std::floor(0.5 * h * H)));
  for (size_t a = 0; a < cells.size();) {
    size_t b = a + 1;
    while (convex && b < cells.size() && cells[b] <= cells[b - 1] + merge_gap && cells[b] / H == cells[a] / H) ++b;
    const double cx = unit_x(cells[a] / H), y_top = unit_y(cells[a] % H), y_bottom = unit_y(cells[b - 1] % H);
    if (b == a + 1) {
      marker(cx, y_top, symbol, w, h, colour);
    } else {
      if (!swept) end_hull(cx, y_top, y_bottom, own);
      px.clear();
      py.clear();
      for (const int label : swept ? order : own) {
        const auto& [u, v] = shape[static_cast<size_t>(label / 2)];
        px.push_back(cx + u * hx);
        py.push_back((label % 2 ? y_bottom : y_top) + v * hy);
      }
      wi::igrcolourn(colour);
      wi::igrfillpattern(true);
      wi::igrpolygon(px, py);
      wi::igrfillpattern(false);
    }
    a = b;
  }
}

void reduce_per_column(std::span<const float> x, std::span<const float> y, std::vector<double>& rx,
                       std::vector<double>& ry) {
  rx.clear();
  ry.clear();
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  const double W = P().w;
  const affine m = pixel_map();
  auto column = [&](size_t i) {
    // The floor of the pixel coordinate; columns outside the target merge
    // into -1 and W (a coordinate that is not a number stays apart).
    const double t = m.ox + m.sx * x[i];
    if (t >= 0 && t < W) return static_cast<double>(static_cast<long long>(t));
    return t < 0 ? -1.0 : t >= W ? W : t;
  };
  auto emit = [&](size_t i) {
    rx.push_back(x[i]);
    ry.push_back(y[i]);
  };
  size_t first = 0, lo = 0, hi = 0;
  double col = column(0);
  auto close = [&](size_t last) {
    size_t idx[4] = {first, std::min(lo, hi), std::max(lo, hi), last};
    size_t prev = static_cast<size_t>(-1);
    for (size_t k : idx)
      if (k != prev && (prev == static_cast<size_t>(-1) || k > prev)) {
        emit(k);
        prev = k;
      }
  };
  for (size_t i = 1; i < n; ++i) {
    const double c = column(i);
    if (c == col) {
      if (y[i] < y[lo]) lo = i;
      if (y[i] > y[hi]) hi = i;
      continue;
    }
    close(i - 1);
    first = lo = hi = i;
    col = c;
  }
  close(n - 1);
}

void curve(std::span<const float> x, std::span<const float> y, int colour, int width, int style) {
  if (style < 0) return;
  std::vector<double> rx, ry;
  reduce_per_column(x, y, rx, ry);
  if (rx.size() < 2) return;
  wi::igrcolourn(colour);
  line_width(width);
  if (style == 0 || style > 4) {
    wi::igrpolyline(rx, ry);
    line_width(1);
    return;
  }
  // Dashes in pixels, scaled by the width: on, off, on, off ...
  static const std::vector<double> patterns[5] = {{}, {2, 3}, {8, 4}, {8, 3, 2, 3}, {8, 3, 2, 3, 2, 3}};
  const std::vector<double>& pat = patterns[style];
  const double scale = std::max(width, 1);
  size_t k = 0;
  double left = pat[0] * scale;
  for (size_t i = 1; i < rx.size(); ++i) {
    const double x0 = to_px(rx[i - 1]), y0 = to_py(ry[i - 1]), x1 = to_px(rx[i]), y1 = to_py(ry[i]);
    const double len = std::hypot(x1 - x0, y1 - y0);
    double done = 0;
    while (done < len) {
      const double step = std::min(left, len - done);
      if (k % 2 == 0) {
        const double t0 = done / len, t1 = (done + step) / len;
        wi::igrjoin(rx[i - 1] + t0 * (rx[i] - rx[i - 1]), ry[i - 1] + t0 * (ry[i] - ry[i - 1]),
                    rx[i - 1] + t1 * (rx[i] - rx[i - 1]), ry[i - 1] + t1 * (ry[i] - ry[i - 1]));
      }
      done += step;
      left -= step;
      if (left <= 0) {
        k = (k + 1) % pat.size();
        left = pat[k] * scale;
      }
    }
  }
  line_width(1);
}

void ellipse(double x, double y, double rx, double ratio, int colour) {
  const double ry_px = std::abs(to_px(x + rx) - to_px(x)) * ratio;
  const double ry = ry_px * (P().ut - P().ub) / ((P().b2 - P().b1) * P().h);
  std::vector<double> px, py;
  for (int k = 0; k < 16; ++k) {
    px.push_back(x + rx * std::cos(k * M_PI / 8));
    py.push_back(y + ry * std::sin(k * M_PI / 8));
  }
  wi::igrcolourn(colour);
  wi::igrfillpattern(true);
  wi::igrpolygon(px, py);
  wi::igrfillpattern(false);
}

void filled_rectangle(double x1, double y1, double x2, double y2, int colour) {
  wi::igrcolourn(colour);
  wi::igrfillpattern(true);
  wi::igrrectangle(x1, y1, x2, y2);
  wi::igrfillpattern(false);
}

void frame_rectangle(double x1, double y1, double x2, double y2, int colour, int width) {
  wi::igrcolourn(colour);
  wi::igrfillpattern(false);
  line_width(width);
  wi::igrrectangle(x1, y1, x2, y2);
  line_width(1);
}

void segment(double x1, double y1, double x2, double y2, int colour, int width) {
  wi::igrcolourn(colour);
  line_width(width);
  wi::igrjoin(x1, y1, x2, y2);
}

// ---- Scales ----
std::vector<double> nice_ticks(double lo, double hi, int count, double& step) {
  std::vector<double> t;
  if (hi < lo) std::swap(lo, hi);
  const double range = hi - lo;
  if (!(range > 0) || !std::isfinite(range)) {
    step = 0;
    t.push_back(lo);
    return t;
  }
  const double raw = range / std::max(count, 1);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * mag;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + 1e-9 * range; v += step)
    t.push_back(std::abs(v) < 1e-12 * range ? 0.0 : v);
  return t;
}

std::string tick_label(double v, double step) {
  const int decimals = step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 9) : 2;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
  return s;
}

void xscale(const text_look& look, double angle) {
  const pg_state s = P();
  double step = 0;
  const double tick = frac_h(0.01);
  for (double v : nice_ticks(s.ul, s.ur, 8, step)) {
    segment(v, s.ub, v, s.ub + tick, look.colour, 1);
    text(v, s.ub - frac_h(look.height * 1.1), tick_label(v, step), look, 'C', angle);
  }
}

void yscale(const text_look& look, double angle) {
  const pg_state s = P();
  double step = 0;
  const double tick = frac_w(0.007);
  for (double v : nice_ticks(s.ub, s.ut, 8, step)) {
    segment(s.ul, v, s.ul + tick, v, look.colour, 1);
    text(s.ul - frac_w(0.008), v, tick_label(v, step), look, 'R', angle);
  }
}

// ---- Contours ----
grid pool_columns(const grid& g, int columns) {
  if (columns <= 0 || g.nx <= columns) return g;
  grid r;
  r.nx = columns;
  r.ny = g.ny;
  r.gy = g.gy;
  r.gx.resize(static_cast<size_t>(columns));
  r.z.resize(static_cast<size_t>(columns) * g.ny);
  for (int c = 0; c < columns; ++c) {
    const int i0 = static_cast<int>(static_cast<long long>(c) * g.nx / columns);
    const int i1 = std::max(i0 + 1, static_cast<int>(static_cast<long long>(c + 1) * g.nx / columns));
    r.gx[static_cast<size_t>(c)] = c == 0 ? g.gx.front() : c == columns - 1 ? g.gx.back() : 0.5 * (g.gx[i0] + g.gx[i1 - 1]);
    for (int j = 0; j < g.ny; ++j) {
      double m = g.at(i0, j);
      for (int i = i0 + 1; i < i1; ++i) m = std::max(m, g.at(i, j));
      r.z[static_cast<size_t>(c) + static_cast<size_t>(j) * columns] = m;
    }
  }
  return r;
}

void contour_lines(const grid& g, std::span<const double> levels, std::span<const int> colours) {
  if (g.nx < 2 || g.ny < 2) return;
  line_width(1);
  for (size_t k = 0; k < levels.size(); ++k) {
    const double L = levels[k];
    wi::igrcolourn(colours[k % colours.size()]);
    for (int j = 0; j + 1 < g.ny; ++j) {
      const double y0 = g.gy[j], y1 = g.gy[j + 1];
      for (int i = 0; i + 1 < g.nx; ++i) {
        const double z00 = g.at(i, j), z10 = g.at(i + 1, j), z11 = g.at(i + 1, j + 1), z01 = g.at(i, j + 1);
        const int c = (z00 > L) | ((z10 > L) << 1) | ((z11 > L) << 2) | ((z01 > L) << 3);
        if (c == 0 || c == 15) continue;
        const double x0 = g.gx[i], x1 = g.gx[i + 1];
        // Crossing points of the four edges: bottom, right, top, left.
        auto cut = [L](double a, double b) { return a == b ? 0.5 : (L - a) / (b - a); };
        const double ex[4] = {x0 + cut(z00, z10) * (x1 - x0), x1, x0 + cut(z01, z11) * (x1 - x0), x0};
        const double ey[4] = {y0, y0 + cut(z10, z11) * (y1 - y0), y1, y0 + cut(z00, z01) * (y1 - y0)};
        auto join = [&](int a, int b) { wi::igrjoin(ex[a], ey[a], ex[b], ey[b]); };
        const bool centre = 0.25 * (z00 + z10 + z11 + z01) > L;
        switch (c) {
          case 1: case 14: join(3, 0); break;
          case 2: case 13: join(0, 1); break;
          case 3: case 12: join(3, 1); break;
          case 4: case 11: join(1, 2); break;
          case 6: case 9: join(0, 2); break;
          case 7: case 8: join(3, 2); break;
          case 5:
            if (centre) join(3, 2), join(0, 1);
            else join(3, 0), join(1, 2);
            break;
          case 10:
            if (centre) join(3, 0), join(1, 2);
            else join(3, 2), join(0, 1);
            break;
          default: break;
        }
      }
    }
  }
}

void fill_cells(const grid& g, int subrows, const std::function<int(double)>& colour_of) {
  if (g.nx < 2 || g.ny < 2) return;
  subrows = std::max(subrows, 1);
  wi::igrfillpattern(true);
  for (int j = 0; j + 1 < g.ny; ++j) {
    for (int s = 0; s < subrows; ++s) {
      const double t0 = static_cast<double>(s) / subrows, t1 = static_cast<double>(s + 1) / subrows;
      const double tm = 0.5 * (t0 + t1);
      const double ya = g.gy[j] + t0 * (g.gy[j + 1] - g.gy[j]), yb = g.gy[j] + t1 * (g.gy[j + 1] - g.gy[j]);
      int start = 0, run_colour = -1;
      for (int i = 0; i + 1 < g.nx; ++i) {
        const double v = (1 - tm) * 0.5 * (g.at(i, j) + g.at(i + 1, j)) + tm * 0.5 * (g.at(i, j + 1) + g.at(i + 1, j + 1));
        const int c = colour_of(v);
        if (i == 0) {
          run_colour = c;
          continue;
        }
        if (c != run_colour) {
          wi::igrcolourn(run_colour);
          wi::igrrectangle(g.gx[start], ya, g.gx[i], yb);
          start = i;
          run_colour = c;
        }
      }
      wi::igrcolourn(run_colour);
      wi::igrrectangle(g.gx[start], ya, g.gx[g.nx - 1], yb);
    }
  }
  wi::igrfillpattern(false);
}

int ramp(int c1, int c2, double t, int steps) {
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  if (steps > 1) t = std::min<double>(steps - 1, std::floor(t * steps)) / (steps - 1);
  auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + t * (b - a))); };
  return kit::rgb(mix(kit::red(c1), kit::red(c2)), mix(kit::green(c1), kit::green(c2)), mix(kit::blue(c1), kit::blue(c2)));
}

// ---- 3D ----
view3d::view3d(double rotation, double elevation, double left, double bottom, double right, double top)
    : ct(std::cos(rotation * M_PI / 180)),
      st(std::sin(rotation * M_PI / 180)),
      cp(std::cos(elevation * M_PI / 180)),
      sp(std::sin(elevation * M_PI / 180)),
      ul(left),
      ub(bottom),
      ur(right),
      ut(top) {
  sx0 = sy0 = 1e300;
  sx1 = sy1 = -1e300;
  for (int k = 0; k < 8; ++k) {
    const double A = (k & 1) - 0.5, B = ((k >> 1) & 1) - 0.5, C = (k >> 2) & 1;
    const double sx = B * ct - A * st, d = B * st + A * ct, sy = C * cp + d * sp;
    sx0 = std::min(sx0, sx), sx1 = std::max(sx1, sx);
    sy0 = std::min(sy0, sy), sy1 = std::max(sy1, sy);
  }
  if (sx1 - sx0 < 1e-9) sx1 = sx0 + 1;
  if (sy1 - sy0 < 1e-9) sy1 = sy0 + 1;
}
void view3d::map(double a, double b, double c, double& x, double& y) const {
  const double A = a - 0.5, B = b - 0.5;
  const double sx = B * ct - A * st, d = B * st + A * ct, sy = c * cp + d * sp;
  x = ul + (sx - sx0) / (sx1 - sx0) * (ur - ul);
  y = ub + (sy - sy0) / (sy1 - sy0) * (ut - ub);
}
double view3d::depth(double a, double b) const { return (b - 0.5) * st + (a - 0.5) * ct; }

}  // namespace tarquilgl::tqn_pgraph
