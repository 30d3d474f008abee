// PostScript and SVG of a retained list: the same walk over the operations
// as the window's replay, with the same pen, brush, font and text rules.
#include "platform/kit/hardcopy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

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
  colour pen = 0, brush = -1, text_col = 0;
  double width = 1;
  int font = 0;
};

void walk(const drawable& d, int w, int h, sink& s) {
  const double mean = 0.5 * (w + h);
  auto X = [&](const draw_op& o, double v) { return o.pixels ? v : v * w; };
  auto Y = [&](const draw_op& o, double v) { return o.pixels ? v : v * h; };
  double text_y = 0;
  for (const draw_op& o : d.ops) {
    switch (o.kind) {
      case op::pen:
        s.pen = o.arg;
        s.width = o.a > 0 ? std::max(1.0, std::round(o.a * mean)) : 1.0;
        break;
      case op::brush: s.brush = o.arg; break;
      case op::font: s.font = o.arg; break;
      case op::text_colour: s.text_col = o.arg; break;
      case op::line: s.line(X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d)); break;
      case op::rectangle: s.rect(X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d), o.fill && s.brush >= 0); break;
      case op::circle: s.circle(X(o, o.a), Y(o, o.b), o.pixels ? o.c : o.c * mean, o.fill && s.brush >= 0); break;
      case op::polygon: {
        std::vector<double> xy;
        const size_t a = static_cast<size_t>(o.a), n = static_cast<size_t>(o.b);
        for (size_t i = a; i < a + 2 * n && i + 1 < d.points.size(); i += 2) {
          xy.push_back(X(o, d.points[i]));
          xy.push_back(Y(o, d.points[i + 1]));
        }
        s.polygon(xy, o.fill && s.brush >= 0);
        break;
      }
      case op::text:
        if (o.arg >= 0 && o.arg < static_cast<int>(d.texts.size()))
          s.text(X(o, o.a), Y(o, o.b), d.texts[static_cast<size_t>(o.arg)], o.c != 0 ? o.c : platform::kit::font(s.font).angle, o.fill);
        break;
      case op::text_line: {
        const double size = platform::kit::font(s.font).size;
        if (o.arg >= 0 && o.arg < static_cast<int>(d.texts.size()))
          s.text(2, text_y, d.texts[static_cast<size_t>(o.arg)], 0, false);
        text_y += size * 1.2;
        break;
      }
      case op::clear: s.clear(o.arg); break;
      case op::clip: s.clip(o.fill, X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d)); break;
    }
  }
}

std::string ps_escape(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '(' || c == ')' || c == '\\') r += '\\';
    r += c;
  }
  return r;
}

// PostScript's standard faces for the faces the programs name.
std::string ps_font(const font_spec& f) {
  const std::string l = crystlib::string_utilities::l_case(f.face);
  std::string base = "Helvetica";
  if (l.find("times") != std::string::npos || l.find("serif") != std::string::npos) base = "Times";
  else if (l.find("courier") != std::string::npos || l.find("mono") != std::string::npos) base = "Courier";
  else if (l.find("symbol") != std::string::npos) return "Symbol";
  if (base == "Times") return f.bold && f.italic ? "Times-BoldItalic" : f.bold ? "Times-Bold" : f.italic ? "Times-Italic" : "Times-Roman";
  const std::string oblique = base == "Courier" ? "Oblique" : "Oblique";
  if (f.bold && f.italic) return base + "-Bold" + oblique;
  if (f.bold) return base + "-Bold";
  if (f.italic) return base + "-" + oblique;
  return base;
}

struct ps_sink : sink {
  std::vector<std::string> out;
  int h;
  explicit ps_sink(int height) : h(height) {}
  double Y(double y) const { return h - y; }
  std::string rgb_of(colour c) const {
    return num(red(c) / 255.0) + " " + num(green(c) / 255.0) + " " + num(blue(c) / 255.0) + " setrgbcolor";
  }
  void stroke_style() { out.push_back(rgb_of(pen) + " " + num(width) + " setlinewidth"); }
  void line(double x1, double y1, double x2, double y2) override {
    stroke_style();
    out.push_back("newpath " + num(x1) + " " + num(Y(y1)) + " moveto " + num(x2) + " " + num(Y(y2)) + " lineto stroke");
  }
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
    if (xy.size() < 4) return;
    std::string p = "newpath " + num(xy[0]) + " " + num(Y(xy[1])) + " moveto";
    for (size_t i = 2; i + 1 < xy.size(); i += 2) p += " " + num(xy[i]) + " " + num(Y(xy[i + 1])) + " lineto";
    path_fill_stroke(p + " closepath", fill);
  }
  void text(double x, double y, const std::string& t, double angle, bool centred) override {
    const font_spec& f = platform::kit::font(this->font);
    const int size = f.size > 0 ? f.size : 10;
    out.push_back("/" + ps_font(f) + " findfont " + std::to_string(size) + " scalefont setfont " + rgb_of(text_col));
    // The position is the top left corner of the text: the baseline lies an ascent below.
    out.push_back("gsave " + num(x) + " " + num(Y(y)) + " translate " + num(angle) + " rotate 0 " +
                  num(-0.8 * size) + " moveto (" + ps_escape(t) + ")" +
                  (centred ? " dup stringwidth pop -2 div 0 rmoveto" : "") + " show grestore");
  }
  void clear(colour c) override {
    out.push_back(rgb_of(c) + " clippath fill");
  }
  void clip(bool on, double x1, double y1, double x2, double y2) override {
    out.push_back("initclip");
    if (on)
      out.push_back(num(std::min(x1, x2)) + " " + num(Y(std::max(y1, y2))) + " " + num(std::abs(x2 - x1)) + " " +
                    num(std::abs(y2 - y1)) + " rectclip");
  }
};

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

struct svg_sink : sink {
  std::vector<std::string> out;
  int clips = 0;
  bool clipped = false;
  static std::string css(colour c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", red(c), green(c), blue(c));
    return b;
  }
  std::string stroke() const {
    return " stroke=\"" + css(pen) + "\" stroke-width=\"" + num(width) + "\"";
  }
  std::string fill(bool f) const { return f ? " fill=\"" + css(brush) + "\"" : " fill=\"none\""; }
  void line(double x1, double y1, double x2, double y2) override {
    out.push_back("<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"" +
                  stroke() + "/>");
  }
  void rect(double x1, double y1, double x2, double y2, bool f) override {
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
    if (clipped) out.push_back("</g>");
    clipped = on;
    if (!on) return;
    const std::string id = "clip" + std::to_string(++clips);
    out.push_back("<clipPath id=\"" + id + "\"><rect x=\"" + num(std::min(x1, x2)) + "\" y=\"" + num(std::min(y1, y2)) +
                  "\" width=\"" + num(std::abs(x2 - x1)) + "\" height=\"" + num(std::abs(y2 - y1)) + "\"/></clipPath>");
    out.push_back("<g clip-path=\"url(#" + id + ")\">");
  }
};

bool write_lines(const std::string& file, const std::vector<std::string>& lines, std::string* why) {
  std::string msg;
  const int st = crystlib::units::write_file_replacing(file, lines, &msg);
  if (st != 0 && why) *why = "cannot " + (msg.empty() ? std::string("write") : msg) + " " + file;
  return st == 0;
}

}  // namespace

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

bool write_svg(const drawable& d, int width, int height, const std::string& file, std::string* why) {
  svg_sink s;
  s.out = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
               std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
               "\" stroke-linecap=\"round\">",
           "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>"};
  walk(d, width, height, s);
  if (s.clipped) s.out.push_back("</g>");
  s.out.push_back("</svg>");
  return write_lines(file, s.out, why);
}

}  // namespace platform::kit
