// PostScript and SVG of a retained list: the same walk over the operations
// as the window's replay, with the same pen, brush, font and text rules.
#include "platform/kit/hardcopy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "platform/qt/qt_render.h"

namespace platform::kit {

namespace {

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The writer of one format: each operation in page pixels (y down).
struct sink {
  virtual ~sink() = default;
  virtual void line(double x1, double y1, double x2, double y2) = 0;
  virtual void rect(double x1, double y1, double x2, double y2, bool fill) = 0;
  virtual void circle(double x, double y, double r, bool fill) = 0;
  virtual void polygon(const std::vector<double>& xy, bool fill) = 0;
  virtual void text(double x, double y, const std::string& t, double angle, bool centred) = 0;
  virtual void clear(colour c) = 0;
  virtual void clip(bool on, double x1, double y1, double x2, double y2) = 0;
  // walk sets these before it calls a shape, so the writers read them as the current state. A
  // negative brush means no fill, and walk passes fill as false then.
  colour pen = 0, brush = -1, text_col = 0;
  double width = 1;
  int font = 0;
};

// Coordinates are fractions of the page unless the operation is marked as pixels. Lengths without
// a direction, such as radii and pen widths, scale by the mean of both sides, so a circle stays
// round on an oblong page: at 800 by 600 a radius of 0.1 becomes 70.
void walk(const drawable& d, int w, int h, sink& s) {
  const double mean = 0.5 * (w + h);
  auto X = [&](const draw_op& o, double v) { return o.pixels ? v : v * w; };
  auto Y = [&](const draw_op& o, double v) { return o.pixels ? v : v * h; };
  // The top of the next text_line, moved down by each one so that the lines stack without
  // positions of their own.
  double text_y = 0;
  for (const draw_op& o : d.ops) {
    switch (o.kind) {
      case op::pen:
        s.pen = o.arg;
        // At 800 by 600 a width of 0.003 gives 2.1, rounded to 2 pixels. Zero or less, and
        // whatever rounds below 1, gives a pen of 1.
        s.width = o.a > 0 ? std::max(1.0, std::round(o.a * mean)) : 1.0;
        break;
      case op::brush: s.brush = o.arg; break;
      case op::font: s.font = o.arg; break;
      case op::text_colour: s.text_col = o.arg; break;
      case op::line: s.line(X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d)); break;
      // An area is filled only when the operation asks for it and a brush is set; the writers may
      // then use brush as a real colour.
      case op::rectangle: s.rect(X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d), o.fill && s.brush >= 0); break;
      case op::circle: s.circle(X(o, o.a), Y(o, o.b), o.pixels ? o.c : o.c * mean, o.fill && s.brush >= 0); break;
      case op::polygon: {
        std::vector<double> xy;
        // o.a is the index of the first number in the shared points and o.b the count of vertices,
        // two numbers each. The loop also stops at the end of points, so a range that runs over
        // gives a shorter polygon.
        const size_t a = static_cast<size_t>(o.a), n = static_cast<size_t>(o.b);
        for (size_t i = a; i < a + 2 * n && i + 1 < d.points.size(); i += 2) {
          xy.push_back(X(o, d.points[i]));
          xy.push_back(Y(o, d.points[i + 1]));
        }
        s.polygon(xy, o.fill && s.brush >= 0);
        break;
      }
      // A nonzero o.c is the text's own angle; zero falls back to the angle of the font. The fill
      // flag carries the centring here.
      case op::text:
        if (o.arg >= 0 && o.arg < static_cast<int>(d.texts.size()))
          s.text(X(o, o.a), Y(o, o.b), d.texts[static_cast<size_t>(o.arg)], o.c != 0 ? o.c : platform::kit::font(s.font).angle, o.fill);
        break;
      case op::text_line: {
        const double size = platform::kit::font(s.font).size;
        if (o.arg >= 0 && o.arg < static_cast<int>(d.texts.size()))
          s.text(2, text_y, d.texts[static_cast<size_t>(o.arg)], 0, false);
        // The line advances even when its text index is out of range, so the lines after it keep
        // their places. A font of size 10 moves by 12.
        text_y += size * 1.2;
        break;
      }
      case op::clear: s.clear(o.arg); break;
      // For a clip the fill flag tells whether clipping is switched on or off.
      case op::clip: s.clip(o.fill, X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d)); break;
    }
  }
}

// Parentheses and the backslash have a meaning inside a PostScript string, so "f(x)" must be
// written as "f\(x\)".
std::string ps_escape(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '(' || c == ')' || c == '\\') r += '\\';
    r += c;
  }
  return r;
}

// The Latin-1 bytes of a UTF-8 text, for the standard faces reencoded to
// ISOLatin1Encoding: a character beyond Latin-1, or a byte that is not part
// of a UTF-8 character, becomes '?'. False for a plain ASCII text, which is
// drawn as it stands.
bool latin1_of(const std::string& t, std::string& out) {
  out.clear();
  bool wide = false;
  for (size_t k = 0; k < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[k]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++k;
      continue;
    }
    wide = true;
    // n is the number of bytes that follow the lead byte; a stray continuation byte gives -1, as
    // does a byte from 0xF8 up through the next line.
    int n = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (c >= 0xF8) n = -1;
    // Keeps the payload bits of the lead byte, and the loop below adds six from each following
    // byte. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
    unsigned code = n == 3 ? c & 0x07u : n == 2 ? c & 0x0Fu : c & 0x1Fu;
    size_t j = k + 1;
    for (int m = 0; m < n && j < t.size() && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80; ++m, ++j)
      code = (code << 6) | (static_cast<unsigned char>(t[j]) & 0x3Fu);
    // A character cut short counts as not whole and yields a single '?'. Codes 0x80 to 0x9F are
    // control codes in Latin-1, hence the lower bound 0xA0.
    const bool whole = n > 0 && j == k + 1 + static_cast<size_t>(n);
    out += whole && code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
    // Continues after the bytes that were really consumed, so the byte that broke a sequence is
    // read again as a character of its own.
    k = n > 0 ? j : k + 1;
  }
  return wide;
}

// A PostScript string of Latin-1 bytes: the bytes above 127 as octal
// escapes, so that the file stays 7-bit text.
std::string ps_escape_latin1(const std::string& t) {
  std::string r;
  for (char c : t) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      // Always three digits, so a digit that follows in the text is not taken into the escape.
      // 0xE9 becomes \351.
      const char octal[5] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                             static_cast<char>('0' + (b & 7)), 0};
      r += octal;
      continue;
    }
    if (c == '(' || c == ')' || c == '\\') r += '\\';
    r += c;
  }
  return r;
}

// PostScript's standard faces for the faces the programs name.
std::string ps_font(const font_spec& f) {
  // The face is matched by parts of its lower-case name, and the first match decides; an unknown
  // face becomes Helvetica. Symbol returns at once because it has no bold or slanted variants.
  const std::string l = crystlib::string_utilities::l_case(f.face);
  std::string base = "Helvetica";
  if (l.find("times") != std::string::npos || l.find("serif") != std::string::npos) base = "Times";
  else if (l.find("courier") != std::string::npos || l.find("mono") != std::string::npos) base = "Courier";
  else if (l.find("symbol") != std::string::npos) return "Symbol";
  // Times is handled apart: its slanted faces are named Italic where the others say Oblique, and
  // its plain face needs the suffix Roman.
  if (base == "Times") return f.bold && f.italic ? "Times-BoldItalic" : f.bold ? "Times-Bold" : f.italic ? "Times-Italic" : "Times-Roman";
  const std::string oblique = base == "Courier" ? "Oblique" : "Oblique";
  if (f.bold && f.italic) return base + "-Bold" + oblique;
  if (f.bold) return base + "-Bold";
  if (f.italic) return base + "-" + oblique;
  return base;
}

// Gathers the program as lines in out, which write_postscript puts between its prologue and
// showpage. Colour and width are written anew before each stroke, so no drawing operator depends
// on what an earlier one left set.
struct ps_sink : sink {
  std::vector<std::string> out;
  std::set<std::string> latin1_faces;  // the faces reencoded so far
  int h;
  explicit ps_sink(int height) : h(height) {}
  // PostScript counts y upwards from the bottom: on a page 600 high, y = 100 becomes 500.
  double Y(double y) const { return h - y; }
  // Components go from 0..255 to 0..1, with the two decimals of num: 128 gives 0.5.
  std::string rgb_of(colour c) const {
    return num(red(c) / 255.0) + " " + num(green(c) / 255.0) + " " + num(blue(c) / 255.0) + " setrgbcolor";
  }
  void stroke_style() { out.push_back(rgb_of(pen) + " " + num(width) + " setlinewidth"); }
  void line(double x1, double y1, double x2, double y2) override {
    stroke_style();
    out.push_back("newpath " + num(x1) + " " + num(Y(y1)) + " moveto " + num(x2) + " " + num(Y(y2)) + " lineto stroke");
  }
  // The path is written twice because fill consumes the current path. Filling comes first, so the
  // inner half of the outline is not covered.
  void path_fill_stroke(const std::string& path, bool fill) {
    if (fill) out.push_back(rgb_of(brush) + " " + path + " fill");
    stroke_style();
    out.push_back(path + " stroke");
  }
  void rect(double x1, double y1, double x2, double y2, bool fill) override {
    const std::string p = "newpath " + num(x1) + " " + num(Y(y1)) + " moveto " + num(x2) + " " + num(Y(y1)) + " lineto " +
                          num(x2) + " " + num(Y(y2)) + " lineto " + num(x1) + " " + num(Y(y2)) + " lineto closepath";
    path_fill_stroke(p, fill);
  }
  void circle(double x, double y, double r, bool fill) override {
    path_fill_stroke("newpath " + num(x) + " " + num(Y(y)) + " " + num(r) + " 0 360 arc closepath", fill);
  }
  void polygon(const std::vector<double>& xy, bool fill) override {
    // Four numbers are two points, the least that gives an outline.
    if (xy.size() < 4) return;
    std::string p = "newpath " + num(xy[0]) + " " + num(Y(xy[1])) + " moveto";
    for (size_t i = 2; i + 1 < xy.size(); i += 2) p += " " + num(xy[i]) + " " + num(Y(xy[i + 1])) + " lineto";
    path_fill_stroke(p + " closepath", fill);
  }
  void text(double x, double y, const std::string& t, double angle, bool centred) override {
    const font_spec& f = platform::kit::font(this->font);
    const int size = f.size > 0 ? f.size : 10;
    std::string face = ps_font(f), shown = ps_escape(t), latin;
    // A text beyond ASCII (a folder's or a file's name in UTF-8) is drawn in
    // the face reencoded to Latin-1, defined once in the file before its
    // first use; the Symbol face keeps its own encoding.
    if (face != "Symbol" && latin1_of(t, latin)) {
      const std::string reencoded = face + "-Latin1";
      // insert reports true only the first time, so the definition stands once per face, ahead of
      // the text that needs it. Copying leaves out FID, which definefont supplies for the new
      // font.
      if (latin1_faces.insert(face).second)
        out.push_back("/" + face + " findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
                      "/Encoding ISOLatin1Encoding def currentdict end /" + reencoded + " exch definefont pop");
      face = reencoded;
      shown = ps_escape_latin1(latin);
    }
    // In the line that follows, the origin moves to the text's corner before the rotation, so the
    // text turns about that corner. At size 10 the baseline starts at 0 -8 in the turned system,
    // and a centred text 40 wide is moved left by 20.
    out.push_back("/" + face + " findfont " + std::to_string(size) + " scalefont setfont " + rgb_of(text_col));
    // The position is the top left corner of the text: the baseline lies an ascent below.
    out.push_back("gsave " + num(x) + " " + num(Y(y)) + " translate " + num(angle) + " rotate 0 " +
                  num(-0.8 * size) + " moveto (" + shown + ")" +
                  (centred ? " dup stringwidth pop -2 div 0 rmoveto" : "") + " show grestore");
  }
  void clear(colour c) override {
    out.push_back(rgb_of(c) + " clippath fill");
  }
  void clip(bool on, double x1, double y1, double x2, double y2) override {
    // rectclip can only narrow the present clip, so it is reset first; each clip thus replaces the
    // one before instead of intersecting it.
    out.push_back("initclip");
    if (on)
      out.push_back(num(std::min(x1, x2)) + " " + num(Y(std::max(y1, y2))) + " " + num(std::abs(x2 - x1)) + " " +
                    num(std::abs(y2 - y1)) + " rectclip");
  }
};

// Serves both element text and attribute values. The double quote is escaped for the latter, since
// the attributes here are written in double quotes.
std::string xml_escape(const std::string& t) {
  std::string r;
  for (char c : t) {
    switch (c) {
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '&': r += "&amp;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

// SVG counts y downwards like the page, so coordinates pass through unflipped. Attributes are
// written on each element, and only the clip leaves an open group behind it.
struct svg_sink : sink {
  std::vector<std::string> out;
  // Numbers the clip paths, so that each gets an id of its own in the document.
  int clips = 0;
  // True while a clip group is open; the next clip or write_svg has to close it.
  bool clipped = false;
  static std::string css(colour c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", red(c), green(c), blue(c));
    return b;
  }
  std::string stroke() const {
    return " stroke=\"" + css(pen) + "\" stroke-width=\"" + num(width) + "\"";
  }
  // "none" is written out because SVG fills a shape in black when nothing is said.
  std::string fill(bool f) const { return f ? " fill=\"" + css(brush) + "\"" : " fill=\"none\""; }
  void line(double x1, double y1, double x2, double y2) override {
    out.push_back("<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"" +
                  stroke() + "/>");
  }
  void rect(double x1, double y1, double x2, double y2, bool f) override {
    // The corners may come in any order, but SVG does not draw a rectangle of negative width or
    // height.
    out.push_back("<rect x=\"" + num(std::min(x1, x2)) + "\" y=\"" + num(std::min(y1, y2)) + "\" width=\"" +
                  num(std::abs(x2 - x1)) + "\" height=\"" + num(std::abs(y2 - y1)) + "\"" + fill(f) + stroke() + "/>");
  }
  void circle(double x, double y, double r, bool f) override {
    out.push_back("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(r) + "\"" + fill(f) + stroke() + "/>");
  }
  void polygon(const std::vector<double>& xy, bool f) override {
    std::string pts;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) pts += (i ? " " : "") + num(xy[i]) + "," + num(xy[i + 1]);
    out.push_back("<polygon points=\"" + pts + "\"" + fill(f) + stroke() + "/>");
  }
  void text(double x, double y, const std::string& t, double angle, bool centred) override {
    const font_spec& f = platform::kit::font(this->font);
    const int size = f.size > 0 ? f.size : 10;
    // At size 10 and y = 100 the baseline stands at 108. The angle is negated because SVG turns
    // clockwise for positive values, and the turn is about the text's corner, not the baseline's
    // start.
    out.push_back("<text x=\"" + num(x) + "\" y=\"" + num(y + 0.8 * size) + "\" font-family=\"" +
                  xml_escape(installed_face(f.face)) + "\" font-size=\"" + std::to_string(size) + "\"" +
                  (f.bold ? " font-weight=\"bold\"" : "") + (f.italic ? " font-style=\"italic\"" : "") +
                  (centred ? " text-anchor=\"middle\"" : "") + " fill=\"" + css(text_col) + "\"" +
                  (angle != 0 ? " transform=\"rotate(" + num(-angle) + " " + num(x) + " " + num(y) + ")\"" : "") + ">" +
                  xml_escape(t) + "</text>");
  }
  void clear(colour c) override {
    out.push_back("<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"" + css(c) + "\"/>");
  }
  void clip(bool on, double x1, double y1, double x2, double y2) override {
    // The open group is closed before another starts, so the clips follow one another instead of
    // nesting, and one closing tag at the end is enough.
    if (clipped) out.push_back("</g>");
    clipped = on;
    if (!on) return;
    const std::string id = "clip" + std::to_string(++clips);
    out.push_back("<clipPath id=\"" + id + "\"><rect x=\"" + num(std::min(x1, x2)) + "\" y=\"" + num(std::min(y1, y2)) +
                  "\" width=\"" + num(std::abs(x2 - x1)) + "\" height=\"" + num(std::abs(y2 - y1)) + "\"/></clipPath>");
    out.push_back("<g clip-path=\"url(#" + id + ")\">");
  }
};

// The reason is written only on failure and only when the caller gave a place for it; an empty
// message from the writer is replaced by "write".
bool write_lines(const std::string& file, const std::vector<std::string>& lines, std::string* why) {
  std::string msg;
  const int st = crystlib::units::write_file_replacing(file, lines, &msg);
  if (st != 0 && why) *why = "cannot " + (msg.empty() ? std::string("write") : msg) + " " + file;
  return st == 0;
}

}  // namespace

// One page pixel becomes one PostScript point. The page is painted white before the walk, so the
// drawing does not rely on the ground it is placed on.
bool write_postscript(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  ps_sink s(height);
  s.out = {"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 " + std::to_string(width) + " " + std::to_string(height),
           "%%Pages: 1", "%%EndComments", "<< /PageSize [" + std::to_string(width) + " " + std::to_string(height) +
           "] >> setpagedevice", "1 setlinecap 1 setlinejoin", "1 1 1 setrgbcolor 0 0 " + std::to_string(width) + " " +
           std::to_string(height) + " rectfill"};
  walk(d, width, height, s);
  s.out.push_back("showpage");
  s.out.push_back("%%EOF");
  return write_lines(file, s.out, why);
}

// The white rectangle goes in first because an SVG is transparent where nothing is drawn.
bool write_svg(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  svg_sink s;
  s.out = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
               std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
               "\" stroke-linecap=\"round\">",
           "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>"};
  walk(d, width, height, s);
  // The last clip group is still open if the list ended with clipping on; without this tag the
  // document would not be well-formed.
  if (s.clipped) s.out.push_back("</g>");
  s.out.push_back("</svg>");
  return write_lines(file, s.out, why);
}

namespace {

// ---- Clipping for the formats without a clip of their own ----
struct clip_box {
  bool on = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2, y1 <= y2
  // The border counts as inside, and with the clip off every point does.
  bool inside(double x, double y) const { return !on || (x1 <= x && x <= x2 && y1 <= y && y <= y2); }
};

// Liang-Barsky: false when nothing of the segment is inside.
bool clip_segment(const clip_box& c, double& xa, double& ya, double& xb, double& yb) {
  if (!c.on) return true;
  // The part kept is the range t0..t1 along the segment, 0 at its start and 1 at its end; each
  // edge of the box can only narrow it.
  double t0 = 0, t1 = 1;
  const double dx = xb - xa, dy = yb - ya;
  // One entry for each edge: p tells the direction across it, q the distance of the start inside
  // it. For a box from 0 to 10 and a segment from (-5, 5) to (15, 5), the left edge gives t = -5 /
  // -20 = 0.25 and the right one 15 / 20 = 0.75, which leaves x from 0 to 10.
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {xa - c.x1, c.x2 - xa, ya - c.y1, c.y2 - ya};
  for (int i = 0; i < 4; ++i) {
    // The segment runs along this edge and never crosses it: a start outside rejects it whole, and
    // the division below is avoided.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p enters the box at t and raises the lower end; a positive one leaves it and
    // lowers the upper end.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The start is copied because xa and ya are overwritten before the new end is computed from
  // them.
  const double x0 = xa, y0 = ya;
  xa = x0 + t0 * dx, ya = y0 + t0 * dy;
  xb = x0 + t1 * dx, yb = y0 + t1 * dy;
  return true;
}

// Sutherland-Hodgman against the four edges of the box.
std::vector<double> clip_polygon(const clip_box& c, const std::vector<double>& xy) {
  if (!c.on) return xy;
  std::vector<double> in = xy;
  // Each pass cuts what the pass before it left. Six numbers are three points; with fewer no area
  // remains and the passes stop.
  for (int edge = 0; edge < 4 && in.size() >= 6; ++edge) {
    auto keep = [&](double x, double y) {
      switch (edge) {
        case 0: return x >= c.x1;
        case 1: return x <= c.x2;
        case 2: return y >= c.y1;
        default: return y <= c.y2;
      }
    };
    // Called only for an edge whose ends lie on different sides of the line, so the two
    // coordinates differ and the divisor is not zero.
    auto cross = [&](double xa, double ya, double xb, double yb, double& x, double& y) {
      const double v = edge == 0 ? c.x1 : edge == 1 ? c.x2 : edge == 2 ? c.y1 : c.y2;
      const double t = edge < 2 ? (v - xa) / (xb - xa) : (v - ya) / (yb - ya);
      x = xa + t * (xb - xa);
      y = ya + t * (yb - ya);
    };
    std::vector<double> out;
    const size_t n = in.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const double xa = in[2 * i], ya = in[2 * i + 1];
      const double xb = in[2 * ((i + 1) % n)], yb = in[2 * ((i + 1) % n) + 1];
      const bool ka = keep(xa, ya), kb = keep(xb, yb);
      // Each edge adds its start when that is inside, then the crossing when the sides differ; its
      // end is added by the next edge. Against x >= 0, the edge from (-2, 0) to (4, 0) adds only
      // the crossing (0, 0), at t = 2 / 6.
      if (ka) out.insert(out.end(), {xa, ya});
      if (ka != kb) {
        double x = 0, y = 0;
        cross(xa, ya, xb, yb, x, y);
        out.insert(out.end(), {x, y});
      }
    }
    in = std::move(out);
  }
  return in.size() >= 6 ? in : std::vector<double>{};
}

// The corners go round the rectangle, which clip_polygon, outline and solid all rely on.
std::vector<double> rect_points(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y1, x2, y2, x1, y2}; }
// A polygon of 36 corners, one every 10 degrees, for the places where a true circle cannot be cut
// or filled.
std::vector<double> circle_points(double x, double y, double r) {
  std::vector<double> p;
  for (int k = 0; k < 36; ++k) {
    const double a = k * 3.14159265358979323846 / 18;
    p.insert(p.end(), {x + r * std::cos(a), y + r * std::sin(a)});
  }
  return p;
}

// The characters of a UTF-8 text as single bytes of the Windows code page
// (Latin-1 range; anything else becomes '?').
std::string single_bytes(const std::string& t) {
  std::string r;
  for (size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      r += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < t.size()) {
      const unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(t[i + 1]) & 0x3Fu);
      r += v < 256 ? static_cast<char>(v) : '?';
      i += 2;
    } else {
      // One '?' stands for the whole character: the bytes that continue it are skipped on the line
      // after the step.
      r += '?';
      ++i;
      while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return r;
}

// ---- DXF ----
// The standard colour numbers the writer chooses from.
int aci(colour c) {
  // Picks the entry with the smallest squared distance in red, green and blue; the earlier one
  // wins a tie. (250, 10, 10) is 25 + 100 + 100 = 225 from entry 1 and further from the others, so
  // it becomes 1. Black gives 7.
  static const struct {
    int index, r, g, b;
  } table[] = {{1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},   {5, 0, 0, 255},
               {6, 255, 0, 255},   {7, 0, 0, 0},       {8, 128, 128, 128}, {9, 192, 192, 192}, {250, 51, 51, 51},
               {251, 80, 80, 80},  {252, 105, 105, 105}, {253, 130, 130, 130}, {254, 190, 190, 190},
               {255, 255, 255, 255}, {14, 127, 0, 0},  {94, 0, 127, 0},    {174, 0, 0, 127},   {30, 255, 127, 0},
               {40, 255, 191, 0},  {150, 0, 127, 255}, {210, 255, 0, 127}, {54, 127, 127, 0},  {134, 0, 127, 127}};
  int best = 7;
  long dist = -1;
  for (const auto& t : table) {
    const long d = (red(c) - t.r) * (red(c) - t.r) + (green(c) - t.g) * (green(c) - t.g) + (blue(c) - t.b) * (blue(c) - t.b);
    if (dist < 0 || d < dist) dist = d, best = t.index;
  }
  return best;
}

// Writes the entities as text, cutting lines and fills itself against box. A clip therefore
// changes the geometry that follows and leaves no element of its own in the output.
struct dxf_sink : sink {
  std::vector<std::string> out;
  int w, h;
  clip_box box;
  dxf_sink(int width, int height) : w(width), h(height) {}
  double Y(double y) const { return h - y; }
  // A DXF file is a sequence of such pairs, the group code on one line and its value on the next,
  // so nothing may be added to out singly.
  void pair(int code, const std::string& v) {
    out.push_back(std::to_string(code));
    out.push_back(v);
  }
  // The attributes each entity starts with: layer "0", which write_dxf declares in its tables, and
  // the nearest standard colour.
  void entity(const char* kind, colour c) {
    pair(0, kind);
    pair(8, "0");
    pair(62, std::to_string(aci(c)));
  }
  // The codes of y and z lie 10 and 20 above that of x: code 11 writes 11, 21 and 31. The flip of
  // y happens here, so callers pass page coordinates and must not flip them first.
  void point(int code, double x, double y) {
    pair(code, num(x));
    pair(code + 10, num(Y(y)));
    pair(code + 20, "0");
  }
  // The ends are taken by value because clip_segment moves them; a segment wholly outside writes
  // nothing.
  void seg(double x1, double y1, double x2, double y2) {
    if (!clip_segment(box, x1, y1, x2, y2)) return;
    entity("LINE", pen);
    point(10, x1, y1);
    point(11, x2, y2);
  }
  // An outline as a closed polyline, each edge clipped when a clip is on.
  void outline(const std::vector<double>& xy) {
    const size_t n = xy.size() / 2;
    if (n < 2) return;
    // A cut outline may fall into separate pieces, which a closed polyline cannot express, so each
    // edge becomes a line of its own.
    if (box.on) {
      for (size_t i = 0; i < n; ++i)
        seg(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1]);
      return;
    }
    entity("POLYLINE", pen);
    // Code 66 announces that vertices follow, and SEQEND has to end them. The point after it is a
    // placeholder: y = h flips to 0, so it reads 0, 0, 0.
    pair(66, "1");
    point(10, 0, h);
    // Flag 1 closes the polyline, so the first vertex is not repeated at the end.
    pair(70, "1");
    for (size_t i = 0; i < n; ++i) {
      pair(0, "VERTEX");
      pair(8, "0");
      point(10, xy[2 * i], xy[2 * i + 1]);
    }
    pair(0, "SEQEND");
    pair(8, "0");
  }
  // A fill as triangles from the first vertex (quadrilaterals when they are
  // rectangles): the polygons of the plots are convex.
  void solid(const std::vector<double>& xy_in, colour c) {
    // Cut before the count is looked at, since clipping can add or remove corners: a rectangle may
    // come back with any shape the box leaves, or empty.
    const std::vector<double> xy = clip_polygon(box, xy_in);
    const size_t n = xy.size() / 2;
    if (n < 3) return;
    // SOLID takes its third and fourth corners crosswise, so the last vertex goes to code 12 and
    // the third to code 13. In plain order the area would be drawn as a bow tie.
    if (n == 4) {
      entity("SOLID", c);
      point(10, xy[0], xy[1]);
      point(11, xy[2], xy[3]);
      point(12, xy[6], xy[7]);
      point(13, xy[4], xy[5]);
      return;
    }
    // Five vertices give three triangles: 0 1 2, 0 2 3 and 0 3 4. The fourth corner repeats the
    // third, which makes the SOLID a triangle.
    for (size_t i = 1; i + 1 < n; ++i) {
      entity("SOLID", c);
      point(10, xy[0], xy[1]);
      point(11, xy[2 * i], xy[2 * i + 1]);
      point(12, xy[2 * i + 2], xy[2 * i + 3]);
      point(13, xy[2 * i + 2], xy[2 * i + 3]);
    }
  }
  void line(double x1, double y1, double x2, double y2) override { seg(x1, y1, x2, y2); }
  void rect(double x1, double y1, double x2, double y2, bool f) override {
    const std::vector<double> p = rect_points(x1, y1, x2, y2);
    // The fill goes out before the outline, so the outline follows it in drawing order.
    if (f) solid(p, brush);
    outline(p);
  }
  void circle(double x, double y, double r, bool f) override {
    if (f) solid(circle_points(x, y, r), brush);
    // A CIRCLE entity cannot be cut, so under a clip the outline is drawn as the edges of the
    // 36-cornered polygon.
    if (box.on) return outline(circle_points(x, y, r));
    entity("CIRCLE", pen);
    point(10, x, y);
    pair(40, num(r));
  }
  void polygon(const std::vector<double>& xy, bool f) override {
    if (xy.size() < 4) return;
    if (f) solid(xy, brush);
    outline(xy);
  }
  void text(double x, double y, const std::string& t, double angle, bool centred) override {
    // A text is kept or dropped as a whole, by its anchor point alone.
    if (!box.inside(x, y)) return;
    const font_spec& f = platform::kit::font(this->font);
    const double size = f.size > 0 ? f.size : 10;
    // The point is the text's top left corner; the baseline lies an ascent
    // below, turned with the text.
    const double a = angle * 3.14159265358979323846 / 180;
    const double bx = x - 0.8 * size * std::sin(a), by = y + 0.8 * size * std::cos(a);
    entity("TEXT", text_col);
    point(10, bx, by);
    pair(40, num(0.7 * size));
    pair(1, single_bytes(t));
    if (angle != 0) pair(50, num(angle));
    // Justified text is placed by its second point, code 11, so that has to be given along with
    // the flag.
    if (centred) {
      pair(72, "1");
      point(11, bx, by);
    }
  }
  void clear(colour c) override {
    // A white clear writes no entity. Another colour becomes a solid over the page, cut to the
    // current clip like any fill.
    if (c != rgb(255, 255, 255)) solid(rect_points(0, 0, w, h), c);
  }
  void clip(bool on, double x1, double y1, double x2, double y2) override {
    // The corners are put in order here, since clip_box's tests need x1 <= x2 and y1 <= y2. The
    // new box replaces the old one and acts on the operations after it.
    box = {on, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
};

// ---- CGM (binary encoding) ----
struct cgm_sink : sink {
  // The metafile as raw bytes. Unlike the text formats, attributes are elements of their own that
  // stay in force, so they are written through set before the shape that needs them.
  std::string out;
  int w, h;
  // The attributes last written, so that each is written when it changes.
  long line_c = -1, fill_c = -1, edge_c = -1, text_c = -1, interior = -1, edge_on = -1, line_w = -1, edge_w = -1,
       char_h = -1, font_i = -1, align = -1, orient = -9999;
  cgm_sink(int width, int height) : w(width), h(height) {}

  // Sixteen bits, high byte first, with values beyond the range held at its ends: 300 gives 01 2C
  // and -1 gives FF FF.
  static void word(std::string& s, long v) {
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768L, 32767L)));
    s += static_cast<char>(u >> 8);
    s += static_cast<char>(u & 0xFF);
  }
  // One element: the header's short form for up to 30 bytes of parameters,
  // else the long form in partitions of at most 32766 bytes.
  void element(int cls, int id, std::string p) {
    // The header packs the class in 4 bits, the element number in 7 and the length in 5. A line,
    // class 4 and number 1 with 8 bytes, gives 0x4028.
    auto head = [&](int len) {
      const uint16_t v = static_cast<uint16_t>((cls << 12) | (id << 5) | len);
      out += static_cast<char>(v >> 8);
      out += static_cast<char>(v & 0xFF);
    };
    if (p.size() <= 30) {
      head(static_cast<int>(p.size()));
      out += p;
      // Elements start on an even byte. The filler is not counted in the length, so a reader has
      // to skip it by the same rule.
      if (p.size() % 2) out += '\0';
      return;
    }
    // A length of 31 in the header says that the real lengths follow with the partitions.
    head(31);
    size_t at = 0;
    while (at < p.size()) {
      // The largest partition is even, so only the last one can be odd, and a single filler byte
      // after the loop is enough.
      const size_t n = std::min<size_t>(32766, p.size() - at);
      const bool more = at + n < p.size();
      // The top bit says that another partition follows. 40000 bytes go out as 32766 marked
      // 0xFFFE, then 7234 marked 0x1C42.
      const uint16_t l = static_cast<uint16_t>((more ? 0x8000 : 0) | n);
      out += static_cast<char>(l >> 8);
      out += static_cast<char>(l & 0xFF);
      out.append(p, at, n);
      at += n;
    }
    if (p.size() % 2) out += '\0';
  }
  static std::string str(const std::string& t) {
    // The text is turned into single bytes before the cut, so no character is split. One byte
    // holds the count; 255 would announce the long form of a string, hence the limit of 254.
    const std::string b = single_bytes(t).substr(0, 254);
    return std::string(1, static_cast<char>(b.size())) + b;
  }
  static std::string rgb3(colour c) {
    return {static_cast<char>(red(c)), static_cast<char>(green(c)), static_cast<char>(blue(c))};
  }
  // Rounds to a whole unit. A value that is not finite becomes 0, and clamping comes before
  // lround, so the result always fits a word.
  static long vdc(double v) { return std::isfinite(v) ? std::lround(std::clamp(v, -32768.0, 32767.0)) : 0; }
  // CGM's y runs upwards in the extent set by cgm_bytes, so the flip is made here, once for all
  // callers.
  std::string pt(double x, double y) const {
    std::string s;
    word(s, vdc(x));
    word(s, vdc(h - y));
    return s;
  }
  static std::string one(long v) {
    std::string s;
    word(s, v);
    return s;
  }
  // An attribute equal to the last one written is left out. The stored number, not p, is compared,
  // so it has to change whenever the parameters do.
  void set(long& last, long now, int cls, int id, const std::string& p) {
    if (last == now) return;
    last = now;
    element(cls, id, p);
  }
  void line_attrs() {
    set(line_c, pen, 5, 4, rgb3(pen));
    set(line_w, vdc(width), 5, 3, one(vdc(width)));
  }
  // Interior solid in the brush, or hollow; the edge in the pen.
  void area_attrs(bool f) {
    set(interior, f ? 1 : 4, 5, 22, one(f ? 1 : 4));  // 1 solid, 4 empty
    // The fill colour is left alone for a hollow shape, where brush may be -1 and no colour at
    // all.
    if (f) set(fill_c, brush, 5, 23, rgb3(brush));
    set(edge_on, 1, 5, 30, one(1));
    set(edge_c, pen, 5, 29, rgb3(pen));
    set(edge_w, vdc(width), 5, 28, one(vdc(width)));
  }
  void line(double x1, double y1, double x2, double y2) override {
    line_attrs();
    element(4, 1, pt(x1, y1) + pt(x2, y2));
  }
  void rect(double x1, double y1, double x2, double y2, bool f) override {
    area_attrs(f);
    element(4, 11, pt(x1, y1) + pt(x2, y2));
  }
  void circle(double x, double y, double r, bool f) override {
    area_attrs(f);
    element(4, 12, pt(x, y) + one(vdc(r)));
  }
  void polygon(const std::vector<double>& xy, bool f) override {
    // At least three points are needed here, as the element is an area even when it is hollow.
    if (xy.size() < 6) return;
    area_attrs(f);
    std::string p;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) p += pt(xy[i], xy[i + 1]);
    element(4, 7, p);
  }
  void text(double x, double y, const std::string& t, double angle, bool centred) override {
    const font_spec& f = platform::kit::font(this->font);
    const double size = f.size > 0 ? f.size : 10;
    const std::string l = crystlib::string_utilities::l_case(f.face);
    // The number is a position in the font list that cgm_bytes writes: 1 Courier, 2 Helvetica, 3
    // Times-Roman. Both have to change together.
    const long index = l.find("courier") != std::string::npos || l.find("mono") != std::string::npos ? 1
                       : l.find("times") != std::string::npos || l.find("serif") != std::string::npos ? 3
                                                                                                      : 2;
    set(text_c, text_col, 5, 14, rgb3(text_col));
    set(font_i, index, 5, 10, one(index));
    set(char_h, vdc(0.7 * size), 5, 15, one(std::max(1L, vdc(0.7 * size))));
    // Angles are compared in hundredths of a degree, so a smaller change does not write the
    // vectors again.
    const long turn = std::lround(angle * 100);
    if (turn != orient) {
      orient = turn;
      // Up and base vectors of the characters, 100 VDC long.
      const double a = angle * 3.14159265358979323846 / 180;
      // The up vector comes first, then the base: at 0 degrees (0, 100) and (100, 0), at 90
      // degrees (-100, 0) and (0, 100).
      element(5, 16, one(vdc(-100 * std::sin(a))) + one(vdc(100 * std::cos(a))) + one(vdc(100 * std::cos(a))) +
                         one(vdc(100 * std::sin(a))));
    }
    // Horizontal left or centre, vertical top: the point is the text's top.
    std::string al = one(centred ? 2 : 1) + one(1);
    al += std::string(8, '\0');  // the continuous alignments, fixed-point 0
    set(align, centred ? 2 : 1, 5, 18, al);
    // The 1 between the point and the string marks the text as final, so no appended part is
    // expected.
    element(4, 4, pt(x, y) + one(1) + str(t));
  }
  void clear(colour c) override {
    // The solid interior is set first; the clear colour then replaces the brush and the edge is
    // switched off. fill_c keeps the clear colour, so the next filled shape writes its brush
    // again.
    area_attrs(true);
    set(fill_c, c, 5, 23, rgb3(c));
    set(edge_on, 0, 5, 30, one(0));
    element(4, 11, pt(0, 0) + pt(w, h));
    // Forgetting the edge's state makes the next area write it again, which brings the outlines
    // back after a clear.
    edge_on = -1;
  }
  void clip(bool on, double x1, double y1, double x2, double y2) override {
    // The rectangle is given before the indicator switches clipping on; switching off needs the
    // indicator alone.
    if (on) element(3, 5, pt(x1, y1) + pt(x2, y2));
    element(3, 6, one(on ? 1 : 0));
  }
};

bool write_bytes(const std::string& file, const std::string& bytes, std::string* why) {
  std::string msg;
  const int st = crystlib::units::write_bytes_replacing(file, bytes, &msg);
  if (st != 0 && why) *why = "cannot " + (msg.empty() ? std::string("write") : msg) + " " + file;
  return st == 0;
}

// Reads n bytes, the lowest first, by starting at the highest: 2C 01 gives 300. The caller has to
// make sure that the bytes exist.
uint32_t le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The pixels of an uncompressed 24- or 32-bit BMP (what the image path writes).
bool read_bmp(const std::string& file, std::vector<colour>& px, int& w, int& h) {
  std::ifstream in(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file header of 14 bytes and the info header of 40 make 54; with that many present, the
  // fields read below all lie inside the data.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t off = le(b, 10, 4);
  const int32_t bw = static_cast<int32_t>(le(b, 18, 4)), bh = static_cast<int32_t>(le(b, 22, 4));
  const int bpp = static_cast<int>(le(b, 28, 2));
  const uint32_t compression = le(b, 30, 4);
  // The bounds on both sides keep the negation and the products below in range. A negative height
  // is valid and means that the rows run from the top.
  if ((bpp != 24 && bpp != 32) || (compression != 0 && compression != 3) || bw <= 0 || bh == 0 || bw > 30000 ||
      bh > 30000 || bh < -30000)
    return false;
  w = bw;
  h = bh < 0 ? -bh : bh;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
  const size_t stride = (static_cast<size_t>(w) * static_cast<size_t>(bpp / 8) + 3) / 4 * 4;
  // Checked before any pixel is read, so a truncated file is refused instead of read past its end.
  if (off + stride * static_cast<size_t>(h) > b.size()) return false;
  px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int r = 0; r < h; ++r) {
    // A positive height stores the bottom row first, so the rows are turned round and px always
    // starts at the top.
    const size_t row = off + stride * static_cast<size_t>(bh < 0 ? r : h - 1 - r);
    for (int c = 0; c < w; ++c) {
      const size_t p = row + static_cast<size_t>(c) * static_cast<size_t>(bpp / 8);
      // The file stores blue, green, red. The fourth byte of a 32-bit pixel is stepped over and
      // not used.
      px[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)] =
          rgb(static_cast<unsigned char>(b[p + 2]), static_cast<unsigned char>(b[p + 1]), static_cast<unsigned char>(b[p]));
    }
  }
  return true;
}

}  // namespace

// The sections go out in order: header, tables, blocks, then the entities, which walk writes into
// the same list through s.
bool write_dxf(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  dxf_sink s(width, height);
  auto& o = s.out;
  s.pair(0, "SECTION");
  s.pair(2, "HEADER");
  s.pair(9, "$ACADVER");
  s.pair(1, "AC1009");
  // Names the code page of the bytes that single_bytes makes for the texts, so accented letters
  // are read back as such.
  s.pair(9, "$DWGCODEPAGE");
  s.pair(3, "ANSI_1252");
  s.pair(9, "$EXTMIN");
  // point flips y, so the page's bottom left is passed as (0, height) and comes out as 0, 0; the
  // other corner comes out as width, height.
  s.point(10, 0, height);
  s.pair(9, "$EXTMAX");
  s.point(10, width, 0);
  s.pair(0, "ENDSEC");
  s.pair(0, "SECTION");
  s.pair(2, "TABLES");
  // The line type comes before the layer that refers to it. Each table holds one entry, and layer
  // "0" is the one that entity names.
  for (const char* t : {"LTYPE", "LAYER", "STYLE"}) {
    s.pair(0, "TABLE");
    s.pair(2, t);
    s.pair(70, "1");
    s.pair(0, t);
    if (std::string(t) == "LTYPE") {
      s.pair(2, "CONTINUOUS");
      s.pair(70, "0");
      s.pair(3, "Solid line");
      s.pair(72, "65");
      s.pair(73, "0");
      s.pair(40, "0.0");
    } else if (std::string(t) == "LAYER") {
      s.pair(2, "0");
      s.pair(70, "0");
      s.pair(62, "7");
      s.pair(6, "CONTINUOUS");
    } else {
      s.pair(2, "STANDARD");
      s.pair(70, "0");
      s.pair(40, "0.0");
      s.pair(41, "1.0");
      s.pair(50, "0.0");
      s.pair(71, "0");
      s.pair(42, "2.5");
      s.pair(3, "txt");
      s.pair(4, "");
    }
    s.pair(0, "ENDTAB");
  }
  s.pair(0, "ENDSEC");
  s.pair(0, "SECTION");
  s.pair(2, "BLOCKS");
  s.pair(0, "ENDSEC");
  s.pair(0, "SECTION");
  s.pair(2, "ENTITIES");
  walk(d, width, height, s);
  s.pair(0, "ENDSEC");
  s.pair(0, "EOF");
  return write_lines(file, o, why);
}

// The elements go from the outside in: metafile, picture, picture body, with the descriptions
// ahead of the body. The sink's choices depend on them, such as colours as three bytes and widths
// in drawing units.
std::string cgm_bytes(const drawable& d, int width, int height) {
  cgm_sink s(width, height);
  s.element(0, 1, cgm_sink::str("tessival hard copy"));                  // BEGIN METAFILE
  s.element(1, 1, cgm_sink::one(1));                                    // METAFILE VERSION
  s.element(1, 2, cgm_sink::str("retained drawing list"));              // METAFILE DESCRIPTION
  s.element(1, 11, cgm_sink::one(1) + cgm_sink::one(-1) + cgm_sink::one(0));  // ELEMENT LIST: the drawing set
  // The order counts: text picks a font by its place in this list.
  s.element(1, 13, cgm_sink::str("Courier") + cgm_sink::str("Helvetica") + cgm_sink::str("Times-Roman"));  // FONT LIST
  s.element(0, 3, cgm_sink::str("view"));                                // BEGIN PICTURE
  s.element(2, 2, cgm_sink::one(1));                                    // COLOUR SELECTION MODE: direct
  s.element(2, 3, cgm_sink::one(0));                                    // LINE WIDTH SPECIFICATION MODE: absolute
  s.element(2, 5, cgm_sink::one(0));                                    // EDGE WIDTH SPECIFICATION MODE: absolute
  // pt flips y, so these two points come out as (0, 0) and (width, height), which makes one unit
  // one page pixel.
  s.element(2, 6, s.pt(0, height) + s.pt(width, 0));                    // VDC EXTENT
  s.element(2, 7, cgm_sink::rgb3(rgb(255, 255, 255)));                  // BACKGROUND COLOUR
  s.element(0, 4, {});                                                   // BEGIN PICTURE BODY
  walk(d, width, height, s);
  s.element(0, 5, {});                                                   // END PICTURE
  s.element(0, 2, {});                                                   // END METAFILE
  return s.out;
}

bool write_cgm(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  return write_bytes(file, cgm_bytes(d, width, height), why);
}

// Pixels come row by row from the top, and their count has to match the size exactly; otherwise
// nothing is written.
bool write_pcx(const std::vector<colour>& pixels, int width, int height, const std::string& file, std::string* why) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    if (why) *why = "no picture to write into " + file;
    return false;
  }
  // A width of 5 gives 6 bytes. The header stores this length, and a reader uses it to tell the
  // planes apart.
  const int line = (width + 1) / 2 * 2;  // bytes of a plane's scan line, even
  std::string b(128, '\0');
  auto put16 = [&](size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  b[0] = 10;  // manufacturer
  b[1] = 5;   // version 5
  b[2] = 1;   // run-length encoding
  b[3] = 8;   // bits per pixel and plane
  // The header holds the last column and row, not the size: a width of 100 is stored as 99. The
  // first ones stay 0 from the filled header.
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 96);
  put16(14, 96);
  b[65] = 3;  // planes
  put16(66, line);
  put16(68, 1);  // colour
  // Reused for each plane. For an odd width the last byte is not written by the loop and stays 0.
  std::string plane(static_cast<size_t>(line), '\0');
  for (int r = 0; r < height; ++r)
    for (int p = 0; p < 3; ++p) {
      // Each row is stored as its reds, then its greens, then its blues, not pixel by pixel.
      for (int c = 0; c < width; ++c) {
        const colour v = pixels[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
        plane[static_cast<size_t>(c)] = static_cast<char>(p == 0 ? red(v) : p == 1 ? green(v) : blue(v));
      }
      // Runs are counted within one plane of one row and never carry over to the next, and a count
      // ends at 63 because it has six bits.
      for (size_t i = 0; i < plane.size();) {
        size_t n = 1;
        while (i + n < plane.size() && n < 63 && plane[i + n] == plane[i]) ++n;
        const unsigned char v = static_cast<unsigned char>(plane[i]);
        // A byte with both top bits set marks a count, so a single value from 0xC0 up needs a
        // count of 1 before it: C8 becomes C1 C8. Five bytes of 7 become C5 07, and a lone 20
        // stays as it is.
        if (n > 1 || v >= 0xC0) b += static_cast<char>(0xC0 | n);
        b += static_cast<char>(v);
        i += n;
      }
    }
  return write_bytes(file, b, why);
}

// The staging file lies in the target's own directory, so a rename stays within one file system.
// When name and suffix pass 255 bytes, as 250 and the 9 of ".part.bmp" do, a short name with the
// process number is used.
std::string staging_name(const std::string& file, const std::string& suffix) {
  constexpr std::size_t name_max = 255;
  const std::filesystem::path p(file);
  if (p.filename().string().size() + suffix.size() <= name_max) return file + suffix;
  return (p.parent_path() / (".tessival-" + std::to_string(::getpid()) + suffix)).string();
}

// The extension chooses the format, in either case of letters. Each path draws into a staging
// file, so a failed rendering leaves an existing picture untouched.
bool write_bitmap(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  const std::string ext = crystlib::string_utilities::l_case(std::filesystem::path(file).extension().string());
  auto failed = [&](const std::string& m) {
    if (why) *why = m;
    return false;
  };
  if (ext == ".png" || ext == ".bmp") {
    const std::string part = staging_name(file);
    const bool ok = platform::qt::render_image(d, width, height, part, ext == ".png" ? "PNG" : "BMP");
    std::error_code ec;
    if (ok) std::filesystem::rename(part, file, ec);
    // A failed rendering and a failed rename end alike: the staging file is removed and the target
    // is named in the reason.
    if (!ok || ec) {
      std::filesystem::remove(part, ec);
      return failed("cannot write " + file);
    }
    return true;
  }
  if (ext != ".pcx") return failed("no bitmap format for the extension \"" + ext + "\" of " + file);
  const std::string part = staging_name(file, ".part.bmp");
  std::vector<colour> px;
  int w = 0, h = 0;
  // The BMP is read only when rendering succeeded, and w and h are taken from it, so write_pcx
  // gets a size that agrees with the pixels.
  const bool rendered = platform::qt::render_image(d, width, height, part, "BMP") && read_bmp(part, px, w, h);
  std::error_code ec;
  // Removed before the result is looked at, so it goes on failure as well; ec keeps a failed
  // removal from throwing.
  std::filesystem::remove(part, ec);
  if (!rendered) return failed("cannot render the picture for " + file);
  return write_pcx(px, w, h, file, why);
}

// The operations refer to texts and points by index, so the copies are shifted by what to held
// before. With 3 texts and 10 numbers there, text 0 becomes 3 and a polygon starting at 4 starts
// at 14. from has to be another drawable than to, as to's vectors grow while from is read.
void append_drawing(drawable& to, const drawable& from) {
  // Both sizes are taken before the insertions, which would otherwise be counted in the shift.
  const int text0 = static_cast<int>(to.texts.size());
  const double point0 = static_cast<double>(to.points.size());
  to.texts.insert(to.texts.end(), from.texts.begin(), from.texts.end());
  to.points.insert(to.points.end(), from.points.begin(), from.points.end());
  // Taken by value, so the shifts change the copy and leave from as it was.
  for (draw_op o : from.ops) {
    if (o.kind == op::text || o.kind == op::text_line) o.arg += text0;
    if (o.kind == op::polygon) o.a += point0;
    to.ops.push_back(o);
  }
}

}  // namespace platform::kit
