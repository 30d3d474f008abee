// The plot files of the older plotter: the plot graphics file (.tgf) and
// the plot file (.tqr), their writers and readers.
#include "plotter/tqr_plot_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_font.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_set.h"

namespace tarquil::plot_files {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace tf = tarquil::tqr_file;
using crystlib::trim;

namespace {

std::string rgb(int colour) {
  std::string t;
  macros::get_rgb_color(colour, t);
  return t;
}
std::string yn(bool b) { return b ? "Y" : "N"; }
std::string two(int v) { return ff::write("(I2.2)", {v}); }

int last_slot() { return std::min(tp::Npat + tp::sup, tp::MaxCourbes); }

// The data kind of the loaded patterns: 1 2theta, 2 time of flight, 3 energy.
int data_kind() { return tp::data_tof ? 2 : tp::data_energy ? 3 : 1; }
void set_data_kind(int k) {
  tp::data_2theta = k == 1;
  tp::data_tof = k == 2;
  tp::data_energy = k == 3;
}

// Writes the lines (and, at the mark, the font lines of kind) through a unit
// on a temporary that is renamed into place; false after a message naming
// the file.
bool write_staged(const std::string& file, const std::vector<std::string>& lines, std::size_t font_mark,
                  std::string_view font_kind) {
  const int unit = un::free_unit();
  std::string msg;
  int ios = un::open_unit_staged(unit, file, &msg);
  for (std::size_t k = 0; ios == 0 && k <= lines.size(); ++k) {
    if (k == font_mark) ios = fonts::write_text_fonts(unit, font_kind);
    if (ios == 0 && k < lines.size()) ios = un::write_record(unit, lines[k]);
  }
  if (ios == 0) ios = un::commit_unit_staged(unit, &msg);
  else un::discard_unit_staged(unit);
  if (ios == 0) return true;
  const std::string text = "! Error writing the " + file + " file !" + crystlib::file_checks::output_advice(file);
  realwin::message_box(text, "Error writing a file:", realwin::MB_ICONEXCLAMATION);
  if (tp::log_file) {
    main_window::write_log_file(" => " + text);
    main_window::write_log_file(" ");
  }
  return false;
}

// The legend-position line of a label.
std::string legend_line(std::string_view label, const tp::text_legend& l) {
  return ff::write("(A,2(1X,F6.3),1X,F5.1)", {std::string(label), l.position_X, l.position_Y, l.rotation});
}
std::string legend_line(std::string_view label, const tp::graduation& l) {
  return ff::write("(A,2(1X,F6.3),1X,F5.1)", {std::string(label), l.position_X, l.position_Y, l.rotation});
}

// The text after the first colon, without its blanks.
std::string after_colon(const std::string& line) {
  const std::size_t c = line.find(':');
  return c == std::string::npos ? std::string() : trim(std::string_view(line).substr(c + 1));
}

// The real values read are numbers: an infinity or a NaN in a plot file
// (the reads accept both) would reach the window, the frame and the pixels.
bool finite_items(ff::in_list items) {
  for (const ff::in_item& i : items) {
    if (const auto* f = std::get_if<float*>(&i.get()); f && !std::isfinite(**f)) return false;
    if (const auto* d = std::get_if<double*>(&i.get()); d && !std::isfinite(**d)) return false;
  }
  return true;
}

// Reads the numbers after the label's colon; false when they do not read.
bool numbers_after(const std::string& line, ff::in_list items) {
  const std::string t = after_colon(line);
  return !t.empty() && ff::read(t, "*", items).iostat == 0 && finite_items(items);
}

bool colour_after(const std::string& line, int& c) {
  const std::string t = after_colon(line);
  if (t.empty()) return false;
  if (t.rfind("RGB", 0) == 0 || t.rfind("rgb", 0) == 0) {
    bool ok = true;
    int v = 0;
    macros::decode_rgb_color(t, v, ok);
    if (ok) c = v;
    return ok;
  }
  int v = 0;
  if (ff::read(t, "*", {v}).iostat != 0) return false;
  c = v;
  return true;
}

bool starts(const std::string& line, std::string_view label) { return line.rfind(label, 0) == 0; }

// The point line of the engine's layout (F10.6, F14.6) when both values
// keep a blank before them in it; else two wider fields, so that no value
// is lost to a field of asterisks.
std::string point_line(float x, float y) {
  // A y of -100000 or below fills its 14 columns and would run into the x.
  const float ax = std::abs(x);
  if (ax < 99.9999995f && y < 999999.9999995f && y > -99999.9999995f) return ff::write("(f10.6,f14.6)", {x, y});
  return ff::write("(2(1x,es15.7))", {x, y});
}

// The label and the four reals of a window line (F14.6 each) with its two
// integers (I4 each). A real that fills its 14 columns (a million counts or
// more, or minus a hundred thousand) would run into the one before it, and
// one too wide would be asterisks: the line would not read back. Such a
// real is written after a blank in as many columns as it needs, with the
// same decimals.
std::string window_line(std::string_view label, const float (&v)[4], int n1, int n2) {
  std::string line(label);
  for (float x : v) {
    line += ff::apart_fixed(x, 14, 6);
  }
  return line + ff::write("(2i4)", {n1, n2});
}

}  // namespace

bool ask_save_name(std::string& name, std::string_view title, std::string_view description, std::string_view pattern,
                   std::string_view extension) {
  std::string chosen = name;
  if (!realwin::get_save_file_name(chosen, title, tp::data_directory,
                                   {{std::string(description), std::string(pattern)}}))
    return false;
  std::string short_name, dir;
  macros::get_name_directory(trim(chosen), short_name, dir);
  if (!dir.empty()) tp::data_directory = dir;
  const std::string typed = short_name;
  macros::test_extension(short_name, extension);
  if (short_name != typed && !macros::may_replace(dir + short_name)) return false;
  name = dir + short_name;
  return true;
}

namespace {

// The plot graphics file of the plotter's folder written at quit.
std::string last_tgf_path() {
  const std::string dir = trim(tf::program_directory);
  if (!dir.empty()) return dir + "last.tgf";
  return (std::filesystem::path(platform::os::native_path(tp::tarquil_path_name)) / "last.tgf").string();
}

}  // namespace

// ---------------------------------------------------------------- tgf

namespace {

// The lines of the plot graphics file of the current plot.
std::vector<std::string> tgf_lines() {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) { r.push_back(ff::write(fmt, items)); };
  const platform::os::date_time t = platform::os::local_date_time();
  r.emplace_back("");
  r.emplace_back("# .TGF (Tarquil Graphics file) created by Tarquil:");
  r.push_back("# " + two(t.day) + "-" + two(t.month) + "-" + ff::write("(I4)", {t.year}) + "  at " + two(t.hour) + ":" +
              two(t.minute) + ":" + two(t.second));
  r.emplace_back("#");
  put("(a,i12,i3)", {"# X SPACE:", tp::X_space, data_kind() - 1});
  r.push_back("# MAIN LEGEND TEXT:  " + tp::legend_main.text);
  r.push_back("# X LEGEND TEXT   : " + tp::legend_X.text);
  r.push_back("# Y LEGEND TEXT   : " + tp::legend_Y.text);
  r.push_back(window_line("# XMIN XMAX: ", {tp::first_X, tp::last_X, tp::first_X, tp::last_X},
                          tp::auto_first_grad_X ? 1 : 0, tp::auto_last_grad_X ? 1 : 0));
  r.push_back(window_line("# YMIN YMAX: ", {tp::first_y, tp::last_y, tp::first_y, tp::last_y},
                          tp::auto_first_grad_Y ? 1 : 0, tp::auto_last_grad_Y ? 1 : 0));
  put("(a,4i3)", {"# X AND Y GRADUATIONS:", tp::grad_auto_X ? 0 : tp::grad_X.nb, tp::grad_auto_Y ? 0 : tp::grad_Y.nb,
                  tp::X_tics_number, tp::Y_tics_number});
  put("(a,4i3)", {"# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):", tp::grad_X.write ? 1 : 0,
                  tp::grad_Y.write ? 1 : 0, tp::write_neg_grad ? 1 : 0, tp::write_file_names ? 1 : 0});
  put("(a,2i3)", {"# GRID (X and Y):          ", tp::grille_X ? 1 : 0, tp::grille_Y ? 1 : 0});
  put("(a,f15.2,5i5)", {"# FRAME FEATURES:", tp::frame_width_setting, tp::frame_line_thickness,
                        tp::major_X_tics.thickness, tp::major_X_tics.length, tp::minor_X_tics.thickness,
                        tp::minor_X_tics.length});
  r.push_back("# DRAW ERROR BARRS       :  " + yn(tp::trace_sigma));
  r.push_back("# MAIN TITLE COLOR       :  " + rgb(tp::legend_main.color));
  r.push_back("# X LEGEND COLOR         :  " + rgb(tp::legend_X.color));
  r.push_back("# Y LEGEND COLOR         :  " + rgb(tp::legend_Y.color));
  r.push_back("# X GRADUATIONS COLOR    :  " + rgb(tp::grad_X.color));
  r.push_back("# Y GRADUATIONS COLOR    :  " + rgb(tp::grad_Y.color));
  r.push_back("# BACKGROUND SCREEN COLOR:  " + rgb(tp::back_screen_color));
  r.push_back("# BACKGROUND TEXT COLOR  :  " + rgb(tp::back_text_color));
  r.push_back("# BACKGROUND PLOT COLOR  :  " + rgb(tp::back_plot_color));
  r.push_back("# PLOT FRAME COLOR       :  " + rgb(tp::frame_color));
  // Beyond the engine's header: the shifts and the stacking options, which
  // the redraw uses, and the legend positions (the fonts follow them).
  put("(a,4(1x,es15.7))", {"# SHIFTS AND OFFSETS     :", tp::total_shift_x, tp::total_shift_y, tp::total_offset_x,
                           tp::total_offset_y});
  r.push_back("# HIDDEN PART, POSITIVE ORDER:  " + yn(tp::hidden_part) + " " + yn(tp::plot_in_positive_order));
  r.push_back(legend_line("#      X LEGEND POSITION AND ROTATION:     ", tp::legend_X));
  r.push_back(legend_line("#      Y LEGEND POSITION AND ROTATION:     ", tp::legend_Y));
  r.push_back(legend_line("#   MAIN LEGEND POSITION AND ROTATION:     ", tp::legend_main));
  r.push_back(legend_line("#      FILENAME POSITION AND ROTATION:     ", tp::legend_filename));
  std::vector<int> shown;
  for (int i = 1; i <= last_slot(); ++i)
    if (tp::trace_pattern(i)) shown.push_back(i);
  r.push_back("# NUMBER OF PATTERNS:            " + std::to_string(shown.size()) + std::string(10, ' '));
  int k = 0;
  for (int i : shown) {
    const tp::pattern_features& f = tqr_plot::pattern_record(i);
    r.push_back(std::string(129, '#'));
    put("(a,i6)", {"# >>>>>>>> PATTERN #: ", ++k});
    r.push_back("#        FILE NAME  : " + tp::data_file(i).name);
    r.push_back("#            TITLE  : " + tp::data_file(i).comment);
    put("(a,i10)", {"#  NUMBER OF POINTS : ", tp::nombre_de_points(i)});
    r.push_back("#            MARKER : " + std::to_string(f.type));
    put("(a,f4.1)", {"#              SIZE : ", f.size});
    r.push_back("#          RGBCOLOR : " + rgb(f.color));
    r.push_back("#             STYLE : " + std::to_string(f.style));
    r.push_back("#         PEN WIDTH : " + std::to_string(f.pen_width));
    r.emplace_back("#        DATA: X Y  ");
    for (int j = 1; j <= tp::nombre_de_points(i); ++j) r.push_back(point_line(tp::X(j, i), tp::Y(j, i)));
  }
  r.emplace_back("# END OF FILE ");
  return r;
}

}  // namespace

void save_as_tgf(std::string_view mode) {
  std::string name;
  if (mode == "last") {
    name = last_tgf_path();
  } else {
    name = tgf_file_name;
    if (!ask_save_name(name, "Save current plot as a .TGF file", "Tarquil graphic file", "*.tgf", ".tgf")) return;
  }
  std::vector<std::string> lines = tgf_lines();
  // The fonts go before the pattern count line.
  std::size_t mark = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (starts(lines[k], "# NUMBER OF PATTERNS:")) {
      mark = k;
      break;
    }
  if (write_staged(name, lines, mark, "tgf") && mode != "last") tgf_file_name = name;
}

}  // namespace tarquil::plot_files

namespace tarquil::tqr_plot {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace tf = tarquil::tqr_file;
using crystlib::trim;

namespace {

// Reads one plot graphics file into the store; an empty text on success,
// else the item that failed, with k the index of the line it failed at
// (the number of lines when the file ended before it) and lines_read the
// number of lines of the file.
std::string read_tgf_lines(const std::string& file, std::size_t& k, std::size_t& lines_read) {
  using plot_files::after_colon;
  using plot_files::colour_after;
  using plot_files::numbers_after;
  using plot_files::starts;
  std::ifstream in(platform::os::native_path(file));
  if (!in) return "opening";
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  lines_read = lines.size();
  k = 0;
  while (k < lines.size() && trim(lines[k]).empty()) ++k;  // the engine's leading empty line
  if (k >= lines.size() || !starts(lines[k], "# .TGF")) return "header";
  bool main_legend = false;
  int space = 1, kind = 0, count = -1;
  struct font_label {
    const char* label;
    int* font;
  } const font_labels[] = {{"#    MAIN TITLE:", &tp::legend_main.font}, {"#      X LEGEND:", &tp::legend_X.font},
                           {"#      Y LEGEND:", &tp::legend_Y.font},    {"# X GRADUATIONS:", &tp::grad_X.font},
                           {"# Y GRADUATIONS:", &tp::grad_Y.font},      {"#     FILE NAME:", &tp::legend_filename.font}};
  for (; k < lines.size() && count < 0; ++k) {
    const std::string& l = lines[k];
    float v[4] = {0, 0, 0, 0};
    int n[5] = {0, 0, 0, 0, 0};
    if (starts(l, "# X SPACE:")) {
      // The kind is the data kind less one: 0 (2theta), 1 (TOF) or 2 (energy).
      if (!numbers_after(l, {space, kind}) || kind < 0 || kind > 2) return "X SPACE";
    } else if (starts(l, "# MAIN LEGEND TEXT:")) {
      // A second main-legend line (the engine's simulated files) is a subtitle: the first one is the title.
      if (!main_legend) tp::legend_main.text = crystlib::rtrim(l.substr(std::min<std::size_t>(l.size(), 21)));
      main_legend = true;
    } else if (starts(l, "# X LEGEND TEXT")) {
      tp::legend_X.text = after_colon(l);
    } else if (starts(l, "# Y LEGEND TEXT")) {
      tp::legend_Y.text = after_colon(l);
    } else if (starts(l, "# XMIN XMAX:")) {
      if (!numbers_after(l, {v[0], v[1], v[2], v[3], n[0], n[1]})) return "XMIN XMAX";
      tp::zoom_Xmin = v[0];
      tp::zoom_Xmax = v[1];
      tp::auto_first_grad_X = n[0] != 0;
      tp::auto_last_grad_X = n[1] != 0;
    } else if (starts(l, "# YMIN YMAX:")) {
      if (!numbers_after(l, {v[0], v[1], v[2], v[3], n[0], n[1]})) return "YMIN YMAX";
      tp::zoom_Ymin = v[0];
      tp::zoom_Ymax = v[1];
      tp::auto_first_grad_Y = n[0] != 0;
      tp::auto_last_grad_Y = n[1] != 0;
    } else if (starts(l, "# X AND Y GRADUATIONS:")) {
      if (!numbers_after(l, {n[0], n[1], n[2], n[3]})) return "X AND Y GRADUATIONS";
      tp::grad_X.nb = n[0];
      tp::grad_Y.nb = n[1];
      tp::grad_auto_X = n[0] == 0;
      tp::grad_auto_Y = n[1] == 0;
      tp::X_tics_number = n[2];
      tp::Y_tics_number = n[3];
    } else if (starts(l, "# WRITE TEXT")) {
      if (!numbers_after(l.substr(l.find("):") + 1), {n[0], n[1], n[2], n[3]})) return "WRITE TEXT";
      tp::grad_X.write = n[0] != 0;
      tp::grad_Y.write = n[1] != 0;
      tp::write_neg_grad = n[2] != 0;
      tp::write_file_names = n[3] != 0;
    } else if (starts(l, "# GRID")) {
      if (!numbers_after(l, {n[0], n[1]})) return "GRID";
      tp::grille_X = n[0] != 0;
      tp::grille_Y = n[1] != 0;
    } else if (starts(l, "# FRAME FEATURES:")) {
      if (!numbers_after(l, {v[0], n[0], n[1], n[2], n[3], n[4]})) return "FRAME FEATURES";
      tp::frame_width_setting = std::clamp(v[0], 0.2f, 0.8f);
      tp::frame_line_thickness = n[0];
      tp::major_X_tics.thickness = n[1];
      tp::major_X_tics.length = n[2];
      tp::minor_X_tics.thickness = n[3];
      tp::minor_X_tics.length = n[4];
    } else if (starts(l, "# DRAW ERROR BARRS")) {
      tp::trace_sigma = after_colon(l) == "Y";
    } else if (starts(l, "# MAIN TITLE COLOR")) {
      colour_after(l, tp::legend_main.color);
    } else if (starts(l, "# X LEGEND COLOR")) {
      colour_after(l, tp::legend_X.color);
    } else if (starts(l, "# Y LEGEND COLOR")) {
      colour_after(l, tp::legend_Y.color);
    } else if (starts(l, "# X GRADUATIONS COLOR")) {
      colour_after(l, tp::grad_X.color);
    } else if (starts(l, "# Y GRADUATIONS COLOR")) {
      colour_after(l, tp::grad_Y.color);
    } else if (starts(l, "# BACKGROUND SCREEN COLOR")) {
      colour_after(l, tp::back_screen_color);
    } else if (starts(l, "# BACKGROUND TEXT COLOR")) {
      colour_after(l, tp::back_text_color);
    } else if (starts(l, "# BACKGROUND PLOT COLOR")) {
      colour_after(l, tp::back_plot_color);
    } else if (starts(l, "# PLOT FRAME COLOR")) {
      colour_after(l, tp::frame_color);
    } else if (starts(l, "# SHIFTS AND OFFSETS")) {
      if (!numbers_after(l, {v[0], v[1], v[2], v[3]})) return "SHIFTS AND OFFSETS";
      tp::total_shift_x = v[0];
      tp::total_shift_y = v[1];
      tp::total_offset_x = v[2];
      tp::total_offset_y = v[3];
    } else if (starts(l, "# HIDDEN PART")) {
      const std::string t = after_colon(l);
      tp::hidden_part = !t.empty() && t[0] == 'Y';
      tp::plot_in_positive_order = t.size() < 3 || t[2] == 'Y';
    } else if (l.find("POSITION AND ROTATION:") != std::string::npos) {
      tp::text_legend* leg = l.find("X LEGEND") != std::string::npos   ? &tp::legend_X
                             : l.find("Y LEGEND") != std::string::npos ? &tp::legend_Y
                             : l.find("MAIN") != std::string::npos     ? &tp::legend_main
                                                                       : nullptr;
      float x = 0, y = 0, rot = 0;
      if (!numbers_after(l, {x, y, rot})) return "LEGEND POSITION";
      if (leg) leg->position_X = x, leg->position_Y = y, leg->rotation = rot;
      else tp::legend_filename.position_X = x, tp::legend_filename.position_Y = y, tp::legend_filename.rotation = rot;
    } else if (starts(l, "# NUMBER OF PATTERNS:")) {
      if (!numbers_after(l, {count}) || count < 0) return "NUMBER OF PATTERNS";
    } else {
      // The writer names "Symbol" for the X legend "2 Theta (deg.)" (the
      // engine's theta glyph); the plot keeps its own face for that text.
      for (const font_label& f : font_labels)
        if (starts(l, f.label) && !(f.font == &tp::legend_X.font && l.find("Symbol") != std::string::npos))
          fonts::read_font_params(l, *f.font);
    }
  }
  if (count < 0) return "NUMBER OF PATTERNS";
  if (count > tp::MaxCourbes - 1) return "NUMBER OF PATTERNS (Max_Patterns = " + std::to_string(tp::MaxCourbes) + ")";
  for (int p = 1; p <= count; ++p) {
    const std::string item = "PATTERN " + std::to_string(p);
    while (k < lines.size() && !starts(lines[k], "# >>>>>>>> PATTERN")) ++k;
    if (k >= lines.size()) return item;
    ++k;
    tp::data_file_features& d = tp::data_file(p);
    d = {};
    d.format = -1;
    tp::pattern_features& f = tp::pattern(p);
    int npts = -1;
    for (; k < lines.size() && !starts(lines[k], "#        DATA:"); ++k) {
      const std::string& l = lines[k];
      // The name and the title from column 23 (a line that ends at its colon gives none).
      const std::string rest = l.substr(std::min<std::size_t>(l.size(), 22));
      if (starts(l, "#        FILE NAME  :")) d.name = trim(rest);
      else if (starts(l, "#            TITLE  :")) d.comment = trim(rest);
      else if (starts(l, "#  NUMBER OF POINTS :") && !numbers_after(l, {npts})) return item + " NUMBER OF POINTS";
      else if (starts(l, "#            MARKER :") && !numbers_after(l, {f.type})) return item + " MARKER";
      else if (starts(l, "#              SIZE :") && !numbers_after(l, {f.size})) return item + " SIZE";
      else if (starts(l, "#          RGBCOLOR :")) colour_after(l, f.color);
      else if (starts(l, "#             STYLE :") && !numbers_after(l, {f.style})) return item + " STYLE";
      else if (starts(l, "#         PEN WIDTH :") && !numbers_after(l, {f.pen_width})) return item + " PEN WIDTH";
    }
    if (k >= lines.size() || npts < 0) return item + " NUMBER OF POINTS";
    if (npts > tp::MaxPoints) return item + " NUMBER OF POINTS (MaxPoints = " + std::to_string(tp::MaxPoints) + ")";
    ++k;
    for (int j = 1; j <= npts; ++j, ++k) {
      float x = 0, y = 0;
      if (k >= lines.size() || ff::read(lines[k], "*", {x, y}).iostat != 0 || !std::isfinite(x) || !std::isfinite(y))
        return item + " point " + std::to_string(j);
      tp::X(j, p) = x;
      tp::Y(j, p) = y;
      tp::sigY(j, std::min(p, tp::sigY.size(2))) = 0;
    }
    tp::nombre_de_points(p) = npts;
    tp::trace_pattern(p) = true;
    tp::Npat = p;
  }
  tp::nb_pattern_to_plot = count;
  tp::X_space = space >= 1 && space <= 5 ? space : 1;
  plot_files::set_data_kind(kind + 1);
  return {};
}

// The item that failed as the tqr reader names it: "line N (item)", N
// counted from 1 (the last line when the file ended before the item).
std::string read_tgf(const std::string& file) {
  std::size_t k = 0, lines = 0;
  const std::string item = read_tgf_lines(file, k, lines);
  if (item.empty() || item == "opening") return item;
  return "line " + std::to_string(std::min(k + 1, std::max<std::size_t>(lines, 1))) + " (" + item + ")";
}

// Whether the plot window a tgf file keeps (its XMIN XMAX and YMIN YMAX
// lines) is the whole extent of its patterns, as the redraw computes it
// without a zoom (the points' x range, their y range widened by 5 % on both
// sides), to the rounding of the file's numbers: the plot is then shown as a
// whole one (no zoom in force, the navigation buttons hidden). Any other
// window is a zoom the file keeps.
bool tgf_window_is_whole_extent() {
  float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
  for (int n = 1; n <= tp::Npat; ++n) {
    if (!tp::trace_pattern(n)) continue;
    for (int i = 1; i <= tp::nombre_de_points(n); ++i) {
      x0 = std::min(x0, tp::X(i, n));
      x1 = std::max(x1, tp::X(i, n));
      y0 = std::min(y0, tp::Y(i, n));
      y1 = std::max(y1, tp::Y(i, n));
    }
  }
  if (x0 > x1) return false;
  const float m = 0.05f * (y1 - y0);
  const double tx = 1e-5 * (x1 - x0) + 2e-6, ty = 1e-5 * (y1 - y0 + 2 * m) + 2e-6;
  return std::abs(tp::zoom_Xmin - x0) <= tx && std::abs(tp::zoom_Xmax - x1) <= tx &&
         std::abs(tp::zoom_Ymin - (y0 - m)) <= ty && std::abs(tp::zoom_Ymax - (y1 + m)) <= ty;
}
}  // namespace

void tgf_refused(const std::string& shown_name) {
  tp::trash_box = realwin::message_box("! Error reading the " + shown_name + " file ! ",
                                       shown_name + ", " + plot_files::message_line, realwin::MB_ICONEXCLAMATION);
}

void lecture_fichier_tgf() {
  const std::string file = trim(tf::data_file_name);
  tp::Npat = 0;
  const std::string failed = read_tgf(file);
  if (!failed.empty()) {
    tp::Npat = tp::nb_pattern_to_plot = 0;
    tp::io_ok = false;
    tp::file_.TGF = false;
    plot_files::message_line = failed;
    return;
  }
  tf::nb_patterns = tp::Npat;
  tf::pattern_index = tp::Npat;
  tp::num_file_on_screen = tf::active_pattern = tp::Npat >= 1 ? 1 : 0;
  tp::sup = 0;
  tp::sup_file = tp::Npat + 2 != tp::MaxCourbes;
  tp::zoom = tp::Npat > 0 && !tgf_window_is_whole_extent();
  tp::profile_file_plot = tp::prf_plot = tp::mic_plot = false;
  tp::file_.TGF = true;
  plot_files::tgf_file_name = file;
  tp::io_ok = true;
}

}  // namespace tarquil::tqr_plot

// ---------------------------------------------------------------- tqr

namespace tarquil::plot_files {

namespace {

// The items of a tqr file, one a line in this order; each line begins with
// its keyword.
constexpr const char* kw_space = "X_space:";
constexpr const char* kw_kind = "Data_kind:";
constexpr const char* kw_profile = "Profile_file:";
constexpr const char* kw_count = "Patterns:";
constexpr const char* kw_pattern = "Pattern:";
constexpr const char* kw_plotted = "Plotted:";
constexpr const char* kw_shifts = "Shifts:";
constexpr const char* kw_offsets = "Offsets:";
constexpr const char* kw_offset = "Offset:";
constexpr const char* kw_title = "Title:";
constexpr const char* kw_legends = "Axis_legends:";
constexpr const char* kw_window = "Window:";
constexpr const char* kw_frame = "Frame_width:";
constexpr const char* kw_options = "Options:";
constexpr const char* kw_colours = "Colours:";
constexpr const char* kw_text_colours = "Text_colours:";
constexpr const char* kw_style = "Style:";

std::string kw(const char* k) { return crystlib::pad(k, 15); }


// Writes the tqr file of the current plot; false after a message.
bool write_tqr_file(const std::string& file) {
  std::vector<std::string> l;
  auto put = [&](std::string_view fmt, ff::out_list items) { l.push_back(ff::write(fmt, items)); };
  put("(a,i4)", {kw(kw_space), tp::X_space});
  put("(a,i4)", {kw(kw_kind), data_kind()});
  put("(a,i4)", {kw(kw_profile), tp::profile_file_plot ? 1 : 0});
  // A profile file is one file whatever the curves it gives.
  std::vector<int> files;
  if (tp::profile_file_plot) files.push_back(1);
  else
    for (int i = 1; i <= tp::Npat; ++i) files.push_back(i);
  put("(a,i4)", {kw(kw_count), static_cast<int>(files.size())});
  for (int i : files) put("(a,i4,i5,1x,a)", {kw(kw_pattern), i, tp::data_file(i).format, tp::data_file(i).name});
  std::string plotted = kw(kw_plotted);
  for (int i = 1; i <= last_slot(); ++i) plotted += tp::trace_pattern(i) ? " 1" : " 0";
  l.push_back(plotted);
  put("(a,2(1x,es15.7))", {kw(kw_shifts), tp::total_shift_x, tp::total_shift_y});
  put("(a,2(1x,es15.7))", {kw(kw_offsets), tp::total_offset_x, tp::total_offset_y});
  for (const auto& [p, o] : pattern_offsets) put("(a,i4,2(1x,es15.7))", {kw(kw_offset), p, o.first, o.second});
  l.push_back(kw(kw_title) + tp::legend_main.text);
  l.push_back(kw(kw_legends) + tp::legend_X.text + " | " + tp::legend_Y.text);
  put("(a,i2,4(1x,es15.7))", {kw(kw_window), tp::zoom || tp::focus ? 1 : 0, tp::zoom_Xmin, tp::zoom_Xmax,
                              tp::zoom_Ymin, tp::zoom_Ymax});
  put("(a,f6.2)", {kw(kw_frame), tp::frame_width_setting});
  l.push_back(kw(kw_options) + yn(tp::trace_sigma) + " " + yn(tp::hidden_part) + " " +
              yn(tp::plot_in_positive_order) + " " + yn(tp::grille_X) + " " + yn(tp::grille_Y) + " " +
              yn(tp::write_file_names));
  put("(a,5i10)", {kw(kw_colours), tp::back_screen_color, tp::back_text_color, tp::back_plot_color, tp::frame_color,
                   tp::excluded_region_color});
  put("(a,6i10)", {kw(kw_text_colours), tp::legend_main.color, tp::legend_X.color, tp::legend_Y.color,
                   tp::grad_X.color, tp::grad_Y.color, tp::legend_filename.color});
  for (int i = 1; i <= last_slot(); ++i) {
    const tp::pattern_features& f = tqr_plot::pattern_record(i);
    put("(a,i4,i10,i3,f6.2,2i3)", {kw(kw_style), i, f.color, f.type, f.size, f.style, f.pen_width});
  }
  const std::size_t mark = l.size();
  l.emplace_back("[LEGENDS POSITIONS AND ROTATION]");
  l.push_back(legend_line("   X legend:     ", tp::legend_X));
  l.push_back(legend_line("   Y legend:     ", tp::legend_Y));
  l.push_back(legend_line(" main title:     ", tp::legend_main));
  l.push_back(legend_line("files names:     ", tp::legend_filename));
  return write_staged(file, l, mark, "tqr");
}

}  // namespace

void save_as_tqr() {
  if (tp::X_space != 1) {
    realwin::message_box("Please plot in 2Theta/TOF/Energy space !", "Save as TQR file:", realwin::MB_ICONEXCLAMATION);
    return;
  }
  // A tqr file names the data files to read again: curves that came from a
  // plot graphics file have none.
  for (int i = 1; i <= tp::Npat; ++i)
    if (tp::data_file(i).format == -1) {
      realwin::message_box("! The patterns of a .TGF file can only be saved as a .TGF file !", "Save as TQR file:",
                           realwin::MB_ICONEXCLAMATION);
      return;
    }
  std::string name = tqr_file_name;
  if (!ask_save_name(name, "Save current plot as a .TQR file", "Tarquil file", "*.TQR", ".TQR")) return;
  if (write_tqr_file(name)) tqr_file_name = name;
}

namespace {

// The reading state of a tqr file: its lines and the next one.
struct tqr_reader {
  std::vector<std::string> lines;
  std::size_t next = 0;
  // The next line, which must begin with the keyword; false with the item
  // named in message_line.
  bool item(const char* keyword, std::string& rest) {
    message_line = "line " + std::to_string(next + 1) + " (" + keyword + ")";
    if (next >= lines.size()) return false;
    const std::string& l = lines[next];
    const std::string t = crystlib::adjustl(l);
    if (t.rfind(keyword, 0) != 0) return false;
    rest = t.substr(std::string_view(keyword).size());
    ++next;
    return true;
  }
  bool numbers(const char* keyword, ff::in_list items) {
    std::string rest;
    return item(keyword, rest) && !trim(rest).empty() && ff::read(rest, "*", items).iostat == 0 &&
           finite_items(items);
  }
  bool flags(const char* keyword, std::initializer_list<bool*> out) {
    std::string rest;
    if (!item(keyword, rest)) return false;
    std::istringstream s(rest);
    for (bool* f : out) {
      std::string w;
      if (!(s >> w) || (w != "Y" && w != "N")) return false;
      *f = w == "Y";
    }
    return true;
  }
};

}  // namespace

void lecture_fichier_tqr() {
  tp::Lecture_ok = false;
  message_line = "line 1 (" + std::string(kw_space) + ")";
  const std::string file = trim(tp::file_name);
  std::ifstream in(platform::os::native_path(file));
  if (!in) {
    message_line = "opening";
    return;
  }
  tqr_reader r;
  for (std::string l; std::getline(in, l);) {
    if (r.lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.lines.push_back(l);
  }
  int space = 0, kind = 0, profile = 0, count = 0;
  if (!r.numbers(kw_space, {space}) || space < 1 || space > 5) return;
  if (!r.numbers(kw_kind, {kind}) || kind < 1 || kind > 3) return;
  if (!r.numbers(kw_profile, {profile})) return;
  if (!r.numbers(kw_count, {count}) || count < 1) return;
  if (count > tp::MaxCourbes - 1) {
    message_line += " Max_Patterns = " + std::to_string(tp::MaxCourbes);
    return;
  }
  for (int k = 1; k <= count; ++k) {
    std::string rest;
    if (!r.item(kw_pattern, rest)) return;
    int index = 0, format = 0;
    std::istringstream s(rest);
    std::string name;
    if (!(s >> index >> format) || index != k) return;
    std::getline(s, name);
    name = trim(name);
    if (name.empty()) return;
    tp::data_file(k) = {};
    tp::data_file(k).format = format;
    tp::data_file(k).name = name;
  }
  std::string rest;
  if (!r.item(kw_plotted, rest)) return;
  std::vector<int> plotted;
  {
    std::istringstream s(rest);
    for (int v = 0; s >> v;) plotted.push_back(v);
  }
  float shifts[2] = {0, 0}, offsets[2] = {0, 0};
  if (!r.numbers(kw_shifts, {shifts[0], shifts[1]})) return;
  if (!r.numbers(kw_offsets, {offsets[0], offsets[1]})) return;
  pattern_offsets.clear();
  while (r.next < r.lines.size() && crystlib::adjustl(r.lines[r.next]).rfind(kw_offset, 0) == 0 &&
         crystlib::adjustl(r.lines[r.next]).rfind(kw_offsets, 0) != 0) {
    int p = 0;
    float ox = 0, oy = 0;
    if (!r.numbers(kw_offset, {p, ox, oy}) || p < 1 || p > tp::MaxCourbes) return;
    pattern_offsets[p] = {ox, oy};
  }
  std::string title;
  if (!r.item(kw_title, title)) return;
  if (!r.item(kw_legends, rest)) return;
  const std::size_t bar = rest.find(" | ");
  if (bar == std::string::npos) return;
  int windowed = 0;
  float w[4] = {0, 0, 0, 0};
  if (!r.numbers(kw_window, {windowed, w[0], w[1], w[2], w[3]})) return;
  float frame = 0;
  if (!r.numbers(kw_frame, {frame})) return;
  bool grid_x = false, grid_y = false, names = true;
  if (!r.flags(kw_options, {&tp::trace_sigma, &tp::hidden_part, &tp::plot_in_positive_order, &grid_x, &grid_y, &names}))
    return;
  if (!r.numbers(kw_colours, {tp::back_screen_color, tp::back_text_color, tp::back_plot_color, tp::frame_color,
                              tp::excluded_region_color}))
    return;
  if (!r.numbers(kw_text_colours, {tp::legend_main.color, tp::legend_X.color, tp::legend_Y.color, tp::grad_X.color,
                                   tp::grad_Y.color, tp::legend_filename.color}))
    return;
  struct style {
    int slot;
    tp::pattern_features f;
  };
  std::vector<style> styles;
  while (r.next < r.lines.size() && crystlib::adjustl(r.lines[r.next]).rfind(kw_style, 0) == 0) {
    style s;
    if (!r.numbers(kw_style, {s.slot, s.f.color, s.f.type, s.f.size, s.f.style, s.f.pen_width})) return;
    if (s.slot < 1 || s.slot > tp::MaxCourbes) return;
    styles.push_back(s);
  }
  // The font block: its heading, the six plot fonts, the dialog-box font.
  message_line = "line " + std::to_string(r.next + 1) + " ([TEXT FONTS])";
  if (r.next >= r.lines.size() || crystlib::adjustl(r.lines[r.next]).rfind("[TEXT FONTS]", 0) != 0) return;
  ++r.next;
  int* const plot_fonts[6] = {&tp::legend_main.font, &tp::legend_X.font, &tp::grad_X.font,
                              &tp::grad_Y.font,      &tp::legend_Y.font, &tp::legend_filename.font};
  // The order of the font lines as write_text_fonts writes them.
  int* const order[6] = {plot_fonts[0], plot_fonts[1], plot_fonts[4], plot_fonts[2], plot_fonts[3], plot_fonts[5]};
  for (int* f : order) {
    if (r.next >= r.lines.size()) return;
    fonts::read_font_params(r.lines[r.next++], *f);
  }
  if (r.next < r.lines.size()) ++r.next;  // the dialog-box font stays the program's
  message_line = "line " + std::to_string(r.next + 1) + " ([LEGENDS POSITIONS AND ROTATION])";
  if (r.next >= r.lines.size() || trim(r.lines[r.next]) != "[LEGENDS POSITIONS AND ROTATION]") return;
  ++r.next;
  const std::array<settings::legend_place, 4> legends = settings::legend_places();
  for (const settings::legend_place& g : legends) {
    float x = 0, y = 0, rot = 0;
    const bool ok = r.next < r.lines.size() && numbers_after(r.lines[r.next], {x, y, rot});
    ++r.next;
    if (ok) {
      *g.x = x;
      *g.y = y;
      *g.rot = rot;
    } else {
      settings::reset_legend(g);
    }
  }
  if (*legends[2].x < 0 && *legends[2].rot > tp::eps) settings::reset_legend(legends[2]);
  // Everything read: the plot takes it.
  tp::total_shift_x = shifts[0];
  tp::total_shift_y = shifts[1];
  tp::total_offset_x = offsets[0];
  tp::total_offset_y = offsets[1];
  set_data_kind(kind);
  tp::X_space = space;
  tp::profile_file_plot = profile != 0;
  tp::nb_pattern_to_plot = count;
  tqr_title = trim(title);
  tp::legend_X.text = trim(rest.substr(0, bar));
  tp::legend_Y.text = trim(rest.substr(bar + 3));
  kept_plotted = plotted;
  kept_window = {windowed != 0, w[0], w[1], w[2], w[3]};
  kept_styles.clear();
  for (const style& s : styles) kept_styles.emplace_back(s.slot, s.f);
  tp::frame_width_setting = std::clamp(frame, 0.2f, 0.8f);
  tp::grille_X = grid_x;
  tp::grille_Y = grid_y;
  tp::write_file_names = names;
  message_line.clear();
  tp::Lecture_ok = true;
}

}  // namespace tarquil::plot_files

namespace tarquil::plot_files {

void apply_tqr_settings() {
  for (int i = 1; i <= last_slot(); ++i)
    tp::trace_pattern(i) = static_cast<std::size_t>(i) > kept_plotted.size() || kept_plotted[static_cast<std::size_t>(i - 1)] != 0;
  tp::nb_pattern_to_plot = 0;
  for (int i = 1; i <= last_slot(); ++i)
    if (tp::trace_pattern(i) && ++tp::nb_pattern_to_plot == 1) tp::num_file_on_screen = i;
  for (const auto& [slot, f] : kept_styles)
    if (slot <= last_slot()) tqr_plot::pattern_record(slot) = f;
  constexpr float tol = 0.000001f;
  if (std::abs(tp::total_shift_x) > tol) calc::shift_calc("X", tp::total_shift_x);
  if (std::abs(tp::total_shift_y) > tol) calc::shift_calc("Y", tp::total_shift_y);
  for (const auto& [p, o] : pattern_offsets) {
    if (p > last_slot()) continue;
    if (std::abs(o.first) > tol) calc::offset_calc("X", o.first, p);
    if (std::abs(o.second) > tol) calc::offset_calc("Y", o.second, p);
  }
  if (!tqr_title.empty()) tp::legend_main.text = tqr_title;
  if (kept_window.set) {
    tp::zoom = true;
    tp::zoom_Xmin = kept_window.xmin;
    tp::zoom_Xmax = kept_window.xmax;
    tp::zoom_Ymin = kept_window.ymin;
    tp::zoom_Ymax = kept_window.ymax;
  }
}

}  // namespace tarquil::plot_files
