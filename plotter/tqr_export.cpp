// The plot on paper and in picture files: PostScript (a landscape page or
// the upper half of a portrait page), HPGL, BMP and the printed page (a
// PDF). Every one walks the main window's retained list as the last redraw
// left it, so what is exported is what the screen shows.
#include "plotter/tqr_export.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "platform/kit/hardcopy.h"
#include "platform/kit/kit.h"
#include "platform/qt/qt_render.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::tqr_export {

namespace tp = tarquil::tarquil_params;
namespace kit = platform::kit;
using crystlib::trim;

namespace {

void failed(const std::string& file) {
  const std::string text = "! Error writing the " + file + " file !" + crystlib::file_checks::output_advice(file);
  realwin::message_box(text, "Error writing a file:", realwin::MB_ICONEXCLAMATION);
  if (tp::log_file) {
    main_window::write_log_file(" => " + text);
    main_window::write_log_file(" ");
  }
}

// Renders to a temporary beside the file and renames it into place (a short
// temporary when the file's own name leaves no room for ".part").
template <class F>
bool staged(const std::string& file, F render) {
  namespace fs = std::filesystem;
  const fs::path target(file);
  const fs::path part = kit::staging_name(target.string());
  std::error_code ec;
  if (!render(part.string())) {
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, target, ec);
  if (ec) fs::remove(part, ec);
  return !ec;
}

std::string hpgl_number(double v) { return std::to_string(static_cast<long>(std::lround(v))); }


// The list drawn on an area of w x h pixels, put in fractions of the page.
kit::drawable page_drawable(const kit::drawable& d, int w, int h, const page_area& area) {
  const double mean = 0.5 * (w + h);
  const double page_mean = 0.5 * (area.page_w + area.page_h);
  const double area_mean = 0.5 * (area.width * area.page_w + area.height * area.page_h);
  auto fx = [&](const kit::draw_op& o, double v) { return area.left + area.width * (o.pixels ? v / w : v); };
  auto fy = [&](const kit::draw_op& o, double v) { return area.top + area.height * (o.pixels ? v / h : v); };
  kit::drawable out;
  out.texts = d.texts;
  for (kit::draw_op o : d.ops) {
    switch (o.kind) {
      case kit::op::line:
      case kit::op::rectangle:
      case kit::op::clip:
        o.a = fx(o, o.a);
        o.b = fy(o, o.b);
        o.c = fx(o, o.c);
        o.d = fy(o, o.d);
        break;
      case kit::op::circle:
        o.c = (o.pixels ? o.c / mean : o.c) * area_mean / page_mean;
        o.a = fx(o, o.a);
        o.b = fy(o, o.b);
        break;
      case kit::op::text:
        o.a = fx(o, o.a);
        o.b = fy(o, o.b);
        break;
      case kit::op::polygon: {
        const std::size_t first = static_cast<std::size_t>(o.a), n = static_cast<std::size_t>(o.b);
        o.a = static_cast<double>(out.points.size());
        for (std::size_t k = 0; k < n && first + 2 * k + 1 < d.points.size(); ++k) {
          out.points.push_back(fx(o, d.points[first + 2 * k]));
          out.points.push_back(fy(o, d.points[first + 2 * k + 1]));
        }
        break;
      }
      case kit::op::pen: o.a = o.a * area_mean / page_mean; break;
      default: break;
    }
    o.pixels = false;
    out.ops.push_back(o);
  }
  return out;
}

// The main window's list and its size in pixels; false without the window.
bool plot_list(kit::drawable& d, int& w, int& h) {
  const kit::window* win = kit::find(tp::main_window);
  if (!win) return false;
  kit::client_size(*win, w, h);
  d = win->drawing;
  // The size the plot's pixel coordinates were taken on (the window may have
  // been resized since the last redraw).
  if (d.width > 0 && d.height > 0) {
    w = d.width;
    h = d.height;
  }
  return true;
}

// A4 landscape, or the upper half of an A4 portrait page.
page_area postscript_page(bool landscape) {
  return landscape ? page_area{842, 595, 0, 0, 1, 1} : page_area{595, 842, 0, 0, 1, 0.5};
}

// The HPGL commands of a list given in fractions (A4 landscape, one pen a
// colour, eight pens in turn).
std::vector<std::string> hpgl_lines(const kit::drawable& d) {
  // A4 landscape in plotter units (40 a millimetre), y upwards.
  constexpr double W = 11880, H = 8400;
  constexpr double mean = 0.5 * (W + H);
  std::vector<std::string> out = {"IN;", "IP0,0," + hpgl_number(W) + "," + hpgl_number(H) + ";", "SC;"};
  std::vector<kit::colour> pens;
  int pen = 0, text_pen = 0;
  kit::colour pen_colour = 0, text_colour = 0;
  double cx = -1, cy = -1;
  auto px = [&](double v) { return v * W; };
  auto py = [&](double v) { return (1 - v) * H; };
  auto pen_of = [&](kit::colour c) {
    auto it = std::find(pens.begin(), pens.end(), c);
    if (it == pens.end()) pens.push_back(c), it = pens.end() - 1;
    return static_cast<int>(it - pens.begin()) % 8 + 1;
  };
  auto select = [&](int p) {
    if (p != pen) out.push_back("SP" + std::to_string(p) + ";");
    pen = p;
  };
  auto point = [&](double x, double y) { return hpgl_number(px(x)) + "," + hpgl_number(py(y)); };
  auto move = [&](double x, double y) {
    out.push_back("PU" + point(x, y) + ";");
    cx = x;
    cy = y;
  };
  for (const kit::draw_op& o : d.ops) {
    switch (o.kind) {
      case kit::op::pen:
        pen_colour = o.arg;
        break;
      case kit::op::text_colour:
        text_colour = o.arg;
        break;
      case kit::op::line:
        select(pen_of(pen_colour));
        if (o.a != cx || o.b != cy) move(o.a, o.b);
        out.push_back("PD" + point(o.c, o.d) + ";");
        cx = o.c;
        cy = o.d;
        break;
      case kit::op::rectangle:
        select(pen_of(pen_colour));
        move(o.a, o.b);
        if (o.fill) out.push_back("RA" + point(o.c, o.d) + ";");
        out.push_back("PD" + point(o.c, o.b) + "," + point(o.c, o.d) + "," + point(o.a, o.d) + "," + point(o.a, o.b) +
                      ";");
        cx = o.a;
        cy = o.b;
        break;
      case kit::op::circle:
        select(pen_of(pen_colour));
        move(o.a, o.b);
        out.push_back("CI" + hpgl_number(o.c * mean) + ";");
        break;
      case kit::op::polygon: {
        const std::size_t a = static_cast<std::size_t>(o.a), n = static_cast<std::size_t>(o.b);
        if (n < 2 || a + 2 * n > d.points.size()) break;
        select(pen_of(pen_colour));
        move(d.points[a], d.points[a + 1]);
        std::string l = o.fill ? "PM0;PD" : "PD";
        for (std::size_t k = 1; k <= n; ++k) {
          const std::size_t j = a + 2 * (k % n);
          l += point(d.points[j], d.points[j + 1]) + (k < n ? "," : ";");
        }
        if (o.fill) l += "PM2;FP;EP;";
        out.push_back(l);
        cx = d.points[a];
        cy = d.points[a + 1];
        break;
      }
      case kit::op::text: {
        text_pen = pen_of(text_colour);
        select(text_pen);
        move(o.a, o.b);
        const double r = o.c * 3.14159265358979323846 / 180.0;
        out.push_back("LO" + std::string(o.fill ? "4" : "1") + ";DI" + hpgl_number(1000 * std::cos(r)) + "," +
                      hpgl_number(1000 * std::sin(r)) + ";LB" + d.texts[static_cast<std::size_t>(o.arg)] + "\x03;");
        break;
      }
      case kit::op::clip:
        out.push_back(o.fill ? "IW" + point(o.a, o.d) + "," + point(o.c, o.b) + ";" : std::string("IW;"));
        break;
      default: break;
    }
  }
  out.emplace_back("PU;SP0;");
  return out;
}
// The viewer of the kind offered on the file just written: the viewer
// routine opens file_name, which names the loaded data again afterwards.
void offer_viewer(std::string_view kind, const std::string& name) {
  const std::string kept = tp::file_name;
  tp::file_name = name;
  launch::launch_appli(kind);
  tp::file_name = kept;
}
}  // namespace

void create_postscript_file() {
  std::string name = postscript_file_name;
  if (!plot_files::ask_save_name(name, "Select a file name to save as PostScript", "PostScript file", "*.ps", ".ps")) return;
  kit::drawable d;
  int w = 1, h = 1;
  if (!plot_list(d, w, h)) return;
  const page_area page = postscript_page(tp::orientation_paysage);
  std::string why;
  if (!kit::write_postscript(page_drawable(d, w, h, page), page.page_w, page.page_h, name, &why)) return failed(name);
  postscript_file_name = name;
  offer_viewer("PS", name);
}

void create_hpgl_file() {
  std::string name = hpgl_file_name;
  if (!plot_files::ask_save_name(name, "Select a file name to save as HPGL", "HPGL file", "*.hgl", ".hgl")) return;
  kit::drawable d;
  int w = 1, h = 1;
  if (!plot_list(d, w, h)) return;
  // The page is always landscape: the orientation is not read here.
  if (!tqr_fout::write_lines(name, hpgl_lines(page_drawable(d, w, h, page_area{1, 1, 0, 0, 1, 1})), false)) return;
  hpgl_file_name = name;
  offer_viewer("HGL", name);
}

void create_bmp_file() {
  std::string name = bmp_file_name;
  if (!plot_files::ask_save_name(name, "Select a file name to save as BMP", "Bitmap file", "*.bmp", ".bmp")) return;
  kit::drawable d;
  int w = 1, h = 1;
  if (!plot_list(d, w, h)) return;
  if (!staged(name, [&](const std::string& part) { return platform::qt::render_image(d, w, h, part, "BMP"); }))
    return failed(name);
  bmp_file_name = name;
  offer_viewer("BMP", name);
}

bool print_plot() {
  if (tp::Npat == 0) {
    tqr_plot::warning_no_file();
    return false;
  }
  kit::drawable d;
  int w = 1, h = 1;
  if (!plot_list(d, w, h)) return false;
  const page_area page = postscript_page(true);
  const kit::drawable p = page_drawable(d, w, h, page);
  // The printing system's dialog. A script (the headless backend) answers
  // it with the PDF file that stands for the printer, or with "cancel".
  kit::script_queue& script = kit::kit().script;
  if (script.head_word() == "cancel") {
    script.pop();
    kit::log("print plot -> 0");
    return false;
  }
  std::string pdf;
  if (script.head_word() == "file") pdf = trim(kit::rest_of_line(script.pop(), 1));
  tp::impression = true;
  const bool ok = pdf.empty() ? kit::be().print_drawing(p, page.page_w, page.page_h)
                              : staged(pdf, [&](const std::string& part) {
                                  return platform::qt::render_pdf(p, page.page_w, page.page_h, part);
                                });
  tp::impression = false;
  kit::log("print plot" + (pdf.empty() ? std::string() : " to " + kit::quote_text(pdf)) + (ok ? " -> 1" : " -> 0"));
  if (!ok) {
    // The dialog's Cancel says nothing; a PDF that could not be written does.
    if (!pdf.empty()) failed(pdf);
    return false;
  }
  print_file_name = pdf;
  return true;
}

}  // namespace tarquil::tqr_export
