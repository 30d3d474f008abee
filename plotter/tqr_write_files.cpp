// The plotter's writers of peak, point and pattern files (see the header).
#include "plotter/tqr_write_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_math.h"
#include "plotter/tqr_services.h"

namespace tarquil::tqr_fout {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;
using crystlib::trim;

namespace {

constexpr float pi_f = 3.14159265358979f;
// The points files carry the angstrom sign as the one Latin-1 byte their readers expect.
const std::string angstrom = "\xC5";

void log_text(std::string_view text) {
  if (tp::log_on) tarquil::main_window::write_log_file(text);
}

// The save dialog with its one filter; name in: the proposed name, out: the
// chosen one, split into working_directory and short_file_name, with the
// extension added when it has no full stop. A file that replaces what
// stands under that name asks first when the extension made it another
// name than the one the dialog asked about; the files that gather lines
// (appends) keep what stands and ask nothing.
bool choose_file(std::string& name, std::string_view title, std::string_view description, std::string_view pattern,
                 std::string_view extension, bool appends = false) {
  std::string chosen = name;
  if (!realwin::get_save_file_name(chosen, title, tp::working_directory,
                                   {{std::string(description), std::string(pattern)}}))
    return false;
  std::string dir;
  tarquil::macros::get_name_directory(trim(chosen), tf::short_file_name, dir);
  if (!dir.empty()) tp::working_directory = dir;
  // The extension goes on the name, whatever full stops the folders hold.
  const std::string typed = tf::short_file_name;
  tarquil::macros::test_extension(tf::short_file_name, extension);
  if (!appends && tf::short_file_name != typed && !tarquil::macros::may_replace(dir + tf::short_file_name))
    return false;
  name = dir + tf::short_file_name;
  return true;
}

void ok_box(const std::string& text, std::string_view caption = "") {
  tp::trash_box = realwin::message_box(text, caption, realwin::MB_OK);
}

// The name of the data file of pattern j without its directory, cut before
// its last full stop; the directory goes to working_directory.
std::string data_base(int j, std::string* extension = nullptr) {
  std::string name, dir;
  tarquil::macros::get_name_directory(trim(tp::data_file(j).name), name, dir);
  if (!dir.empty()) tp::working_directory = dir;
  const std::size_t dot = name.rfind('.');
  if (extension) *extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

int last_slot() { return tf::pattern_index + tf::extra_patterns; }

bool valid_slot(int s) { return s >= 1 && s <= tp::nombre_de_points.size(); }

std::string f(float v, const char* fmt) { return ff::write(fmt, {v}); }
std::string i(int v, const char* fmt) { return ff::write(fmt, {v}); }

// A real in the layout's field Fw.d. The free-format readers need a blank
// between two numbers: a value that fills its field (a count of 10000 or more
// in F10.4) would run into the number before it, and one too wide for it would
// turn into asterisks. Such a value is written, after a blank, in as many
// columns as it needs with the same decimals. `after_blank` says that the
// layout already puts a blank before the field (the line's first number).
// A value too small for the decimals to keep two of its figures (1.5E-07 in
// F15.5 would be 0.00000) is written in the shortest form that reads back
// to it, in the field's columns (or after a blank when it needs more): a
// layout with no decimals keeps its whole numbers.
std::string column(float v, int w, int d, bool after_blank = false) {
  if (d > 0 && v != 0.0f && std::isfinite(v) && std::fabs(v) < std::pow(10.0f, static_cast<float>(2 - d))) {
    char b[32];
    const std::string t(b, std::to_chars(b, b + sizeof b, v).ptr);
    if (static_cast<int>(t.size()) < w) return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
    return (after_blank ? "" : " ") + t;
  }
  const std::string field = ff::write("(F" + std::to_string(w) + "." + std::to_string(d) + ")", {v});
  if (field.find('*') == std::string::npos && (after_blank || field.front() == ' ')) return field;
  return (after_blank ? "" : " ") + trim(ff::write("(F60." + std::to_string(d) + ")", {v}));
}


// A file's name as a line of a buffer file: the reader takes the line's first
// item, up to a blank, a comma or a tab, or a name between quotes that ends at
// the quote followed by one of those or by the line's end. A name holding a
// separator, or starting with a quote, is written between double quotes, or
// single ones when a double quote inside it would end it there.
std::string buffer_list_line(const std::string& name) {
  if (name.empty()) return name;
  const char* separators = " ,\t";
  const bool plain = name.find_first_of(separators) == std::string::npos && name.front() != '"' && name.front() != '\'';
  if (plain) return name;
  auto closes_inside = [&](char q) {
    for (std::size_t k = name.find(q); k != std::string::npos; k = name.find(q, k + 1))
      if (k + 1 == name.size() || std::strchr(separators, name[k + 1])) return true;
    return false;
  };
  const char q = closes_inside('"') && !closes_inside('\'') ? '\'' : '"';
  return q + name + q;
}

// The file named without a directory, put in the directory of the data file
// `data_name` (unchanged when that name has no directory).
std::string beside_data_file(std::string_view file, std::string_view data_name) {
  std::string name, dir;
  tarquil::macros::get_name_directory(trim(data_name), name, dir);
  return dir + std::string(file);
}

}  // namespace

bool write_lines(const std::string& file, const std::vector<std::string>& lines, bool append) {
  std::string bytes;
  std::string msg;
  int status = 0;
  if (append && crystlib::units::file_exists(file)) {
    std::ifstream in(crystlib::units::native_path(file), std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (!in.good() && !in.eof()) status = crystlib::units::iostat_error, msg = "read";
    bytes = old.str();
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  }
  if (status == 0) {
    for (const std::string& l : lines) bytes += l + '\n';
    status = crystlib::units::write_bytes_replacing(file, bytes, &msg);
  }
  if (status == 0) return true;
  const std::string text = "! The file " + file + " cannot be written (" + msg + " failed): nothing has been saved !" +
                           crystlib::file_checks::output_advice(file);
  tp::trash_box = realwin::message_box(text, "ERROR in file " + file, realwin::MB_ICONEXCLAMATION);
  if (tp::log_on) {
    log_text(" => " + text);
    log_text(" ");
  }
  return false;
}

// ---- Peak list and background points ----

void save_peak_search_results() {
  last_written.clear();
  const char* description = prn_mode ? "Save results of peak search (*.PRN)" : "Save results of peak search (*.APS)";
  std::string name = peak_file_name;
  if (!choose_file(name, "", description, prn_mode ? "*.PRN" : "*.APS", prn_mode ? ".prn" : ".aps", true)) return;
  peak_file_name = name;
  const int s = last_slot();
  const int n = valid_slot(s) ? tp::nombre_de_points(s) : 0;
  if (n > tp::position_pic.size() || n > tp::intensite_pic.size() || n > tp::background_pic.size()) {
    ok_box("! The peak list holds fewer peaks than the peak pattern: nothing has been saved !");
    return;
  }
  std::vector<std::string> lines, peaks;
  if (!prn_mode) {
    lines.push_back("! data file: " + trim(tp::data_file(tf::active_pattern).comment));
    lines.push_back("! Results of the automatic peaks search:  position   intensity    background");
    lines.push_back("!" + std::string(76, '-'));
  }
  for (int k = 1; k <= n; ++k)
    peaks.push_back(std::string(10, ' ') + "  " + column(tp::position_pic(k), 12, 5, true) + "  " +
                    column(tp::intensite_pic(k), 12, 5, true) + "  " + column(tp::background_pic(k), 12, 5, true));
  lines.insert(lines.end(), peaks.begin(), peaks.end());
  if (!write_lines(name, lines, true)) return;
  last_written = name;
  if (tp::log_on) {
    if (!prn_mode) {
      log_text("          ! " + trim(tf::short_file_name));
      log_text("          ! Results of the automatic peaks search:    position   intensity   background");
      log_text("          !" + std::string(77, '-'));
    }
    for (const std::string& l : peaks) log_text(l);
  }
}

void save_background_points() {
  last_written.clear();
  if (!background_points_pending) return;
  if (realwin::message_box("Save background points ?", "Background points:", realwin::MB_YESNO | realwin::MB_ICONQUESTION) ==
      realwin::IDNO) {
    --tf::pattern_index;
    background_mode = background_points_pending = false;
    return;
  }
  std::string name = background_file_name;
  if (!choose_file(name, "", "Save as background file (*.BGR)", "*.BGR; *.BF", ".BGR", true)) return;
  background_file_name = name;
  const int s = last_slot();
  const int n = valid_slot(s) ? tp::nombre_de_points(s) : 0;
  const tp::data_file_features& data = tp::data_file(tf::active_pattern);
  std::vector<std::string> lines = {"! Data file : " + trim(data.name), "! Format:    " + i(data.format, "(I4)"),
                                    "! Number of background points: " + i(n, "(I6)"),
                                    "! background:  positions   intensity: ", "!" + std::string(38, '-')};
  std::vector<std::string> points;
  for (int k = 1; k <= n; ++k)
    points.push_back("  " + column(tp::X(k, s), 12, 5, true) + "  " + column(tp::Y(k, s), 12, 5, true));
  lines.insert(lines.end(), points.begin(), points.end());
  if (!write_lines(name, lines, true)) return;
  last_written = name;
  tf::message_text = " The " + trim(tf::short_file_name) + " has been created: it contains " + i(n, "(I5)") +
                     " background points";
  ok_box(tf::message_text);
  if (tp::log_on) {
    log_text("          ! background file: " + trim(tf::short_file_name) + ": " + i(n, "(I5)") + " background points");
    log_text("          ! background:  positions   intensity: ");
    log_text("          !" + std::string(38, '-'));
    for (const std::string& l : points) log_text(l);
  }
  background_points_pending = false;
  --tf::pattern_index;
  background_mode = false;
  if (realwin::message_box("Edit background points file ?", "Background points:", realwin::MB_YESNO | realwin::MB_ICONQUESTION) ==
      realwin::IDYES)
    tarquil::services::edition_fichier(name);
}

// ---- Selected points ----

std::string pic_header(int space, int kind, float lambda, float c) {
  const float eps = tp::eps_small;
  const std::string a = angstrom;
  const char* last = kind == 1 ? "2Theta(deg.)" : kind == 2 ? "tof(micrsec)" : "Energy(Kev) ";
  switch (space) {
    case 1:
      if (kind == 1)
        return lambda < eps ? "#     2Theta(deg.)   intensity"
                            : "#     2Theta(deg.)        d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity";
      if (kind == 2)
        return c < eps ? "#    tof(micrsec.)   intensity"
                       : "#    tof(micrsec.)        d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity";
      return c < eps ? "#    Energy (KeV)    intensity"
                     : "#    Energy (KeV)         d(" + a + ")       Q(" + a + "-1)      sinTh/l    intensity";
    case 2: return "#          Q(" + a + "-1)        d(" + a + ")      sinTh/l " + last + " intensity";
    case 3: return "#            d(" + a + ")      Q(" + a + "-1)      sinTh/l " + last + " intensity";
    case 4: return "#         sinTh/l      Q(" + a + "-1)         d(" + a + ") " + last + " intensity";
    case 5: return "#          1/d(" + a + ")      Q(" + a + "-1)         d(" + a + ") " + last + " intensity";
    default: return {};
  }
}

std::vector<float> pic_values(int space, int kind, float lambda, float c, float x, float y) {
  const float eps = tp::eps_small;
  const bool no_c = kind != 1 && c < eps;
  float d = 0, q = 0, s = 0;
  if (space == 1) {
    if (kind == 1) {
      if (lambda < eps) return {x, y};
      const float st = std::sin(x * pi_f / 360.0f);
      d = lambda / (2.0f * st);
      s = st / lambda;
      q = 4.0f * pi_f * s;
    } else {
      if (no_c) return {x, y};
      d = kind == 2 ? x / c : c / x;
      q = 2.0f * pi_f / d;
      s = q / (4.0f * pi_f);
    }
    // A point at the origin of the data's abscissa has no d.
    if (!std::isfinite(d) || !std::isfinite(q)) return {x, y};
    return {x, d, q, s, y};
  }
  if ((space == 2 || space == 3) && std::fabs(x) <= eps) return {x, y};
  if ((space == 4 || space == 5) && x == 0.0f) return {x, y};
  switch (space) {
    case 2: d = 2.0f * pi_f / x, s = 1.0f / (2.0f * d), q = x; break;
    case 3: d = x, q = 2.0f * pi_f / x, s = 1.0f / (2.0f * x); break;
    case 4: s = x, q = 4.0f * pi_f * x, d = 1.0f / (2.0f * x); break;
    case 5: q = 2.0f * pi_f * x, d = 1.0f / x; break;
    default: return {};
  }
  float last = 0;
  if (kind == 1) tarquil::calc::bragg_get_2theta(lambda / (2.0f * d), last);
  else if (kind == 2) last = 2.0f * pi_f * c / q;
  else last = c / d;
  switch (space) {
    case 2: return no_c ? std::vector<float>{q, y} : std::vector<float>{q, d, s, last, y};
    case 3: return no_c && kind == 2 ? std::vector<float>{d, y} : std::vector<float>{d, q, s, last, y};
    case 4: return no_c && kind == 2 ? std::vector<float>{s, q, d, y} : std::vector<float>{s, q, d, last, y};
    default: return no_c && kind == 2 ? std::vector<float>{x, q, d, y} : std::vector<float>{x, q, d, last, y};
  }
}

std::string pic_line(int k, const std::vector<float>& values) {
  // The point's number in I3 after a blank; a number from 1000 on takes the
  // columns its digits need (I3 wrote it as asterisks).
  std::string line = k < 1000 ? ff::write("(1X,I3)", {k}) : " " + std::to_string(k);
  for (float v : values) line += " " + column(v, 12, 5, true);
  return rtrim(line);
}

namespace {
// The selection pattern leaves the store and the selection mode ends.
void drop_selection() {
  selected_points_pending = false;
  --tf::pattern_index;
  selection_mode = false;
}
}  // namespace

void save_selected_points() {
  last_written.clear();
  if (!selected_points_pending) return;
  if (realwin::message_box("Save selected points ?", "Selected points:", realwin::MB_YESNO | realwin::MB_ICONQUESTION) ==
      realwin::IDNO)
    return drop_selection();
  // The reference pattern: the active one alone, else the first displayed
  // one, else the active one.
  int r = tf::active_pattern;
  if (tf::nb_patterns != 1)
    for (int j = 1; j <= tf::pattern_index && j <= tp::trace_pattern.size(); ++j)
      if (tp::trace_pattern(j)) {
        r = j;
        break;
      }
  const float lambda = valid_slot(r) ? tp::longueur_d_onde(r) : 0.0f;
  const float c = valid_slot(r) ? tp::p1(r) : 0.0f;
  const int kind = tp::x_is_2theta ? 1 : tp::x_is_tof ? 2 : tp::data_energy ? 3 : 0;
  const int space = tp::X_space;
  if (kind == 0 || space < 1 || space > 5) {
    ok_box(kind == 0 ? "! The kind of the abscissa is not known: the selected points cannot be converted !"
                     : "! The abscissa space of the plot is not known: the selected points cannot be converted !");
    return;
  }
  std::string name = pic_file_name;
  if (!choose_file(name, "", "Save selected points (.PIC)", "*.PIC", ".PIC", true)) return drop_selection();
  pic_file_name = name;
  std::vector<std::string> lines;
  if (space == 1 && kind == 1 && lambda >= tp::eps_small) {
    lines.push_back("#");
    lines.push_back("# Wave (A): " + f(lambda, "(F15.5)"));
    lines.push_back("#");
  }
  const std::string header = pic_header(space, kind, lambda, c);
  lines.push_back(crystlib::pad(header, 128));
  lines.push_back("#" + std::string(80, '-'));
  const int s = last_slot();
  const int n = valid_slot(s) ? tp::nombre_de_points(s) : 0;
  std::vector<std::string> rows;
  for (int k = 1; k <= n; ++k) rows.push_back(pic_line(k, pic_values(space, kind, lambda, c, tp::X(k, s), tp::Y(k, s))));
  lines.insert(lines.end(), rows.begin(), rows.end());
  if (!write_lines(name, lines, true)) return;
  last_written = name;
  if (tp::log_on) {
    log_text("! PIC file: " + trim(tf::short_file_name));
    log_text(rtrim(header));
    log_text(std::string(80, '-'));
    for (const std::string& l : rows) log_text(l);
  }
  drop_selection();
}

// ---- XY exports ----

void save_as_sup_file(int p) {
  last_written.clear();
  std::string name = calc_file_name;
  if (!choose_file(name, "Select a file name to save the data:", "Save data in a file (XY format)", "*.*", ".XY"))
    return;
  calc_file_name = name;
  std::vector<std::string> lines = {"! " + trim(calculation_title), "!", "!  Saved as Sup. File in Tarquil",
                                    "!  Saved in Directory:" + trim(tp::working_directory),
                                    "!  File:" + trim(tf::short_file_name), "! " + std::string(80, '-')};
  const int n = valid_slot(p) ? tp::nombre_de_points(p) : 0;
  // The layout (10X,2(2X,F15.5)); a value too wide for F15.5 keeps its digits.
  for (int k = 1; k <= n; ++k)
    lines.push_back(std::string(12, ' ') + column(tp::X(k, p), 15, 5, true) + "  " + column(tp::Y(k, p), 15, 5, true));
  if (!write_lines(name, lines, false)) return;
  last_written = name;
  if (tp::log_on) {
    log_text("> Save data in \"" + trim(tf::short_file_name) + "\" file");
    log_text("          " + trim(calculation_title));
  }
  ok_box("The " + trim(tf::short_file_name) + " has been created");
}

void save_as_xy_file() {
  last_written.clear();
  tarquil::dialogs::dialog_box_2theta_limits_xy();
  if (tp::click_on_ok != 1) return;
  const int a = tf::active_pattern;
  if (!valid_slot(a)) return;
  std::string extension;
  const std::string base = data_base(a, &extension);
  std::string short_name, dir;
  tarquil::macros::get_name_directory(trim(tp::data_file(a).name), short_name, dir);
  if (short_name.find('.') == std::string::npos) extension = short_name;
  const std::string file = base + "_" + trim(extension) + ".XY";
  std::vector<std::string> lines;
  int count = 0;
  for (int k = 1; k <= tp::nombre_de_points(a); ++k) {
    const float x = tp::X(k, a);
    if (x < save_xmin || x > save_xmax) continue;
    ++count;
    lines.push_back(" " + column(x, 10, 4, true) + column(tp::Y(k, a), 10, 0));
  }
  const std::string path = beside_data_file(file, tp::data_file(a).name);
  if (!write_lines(path, lines, false)) return;
  tf::NPTS_read = count;
  last_written = path;
  tf::message_text = " The " + file + " has been created: it contains " + i(count, "(I5)") + " points";
  ok_box(tf::message_text, "Tarquil");
}

void save_as_multi_file() {
  last_written.clear();
  const int n = last_slot();
  if (n < 1 || n > tp::nombre_de_points.size()) return;
  std::vector<int> xs, ys;
  tf::dialog_rows = 3 * n + 3;
  tp::nb_item = 3 * n + 3;
  tarquil::dialogs::save_colonnes_dialog_box(xs, ys);
  if (tp::click_on_ok != 1) return;
  // Slots the dialog did not list are not written.
  xs.resize(static_cast<std::size_t>(n), 0);
  ys.resize(static_cast<std::size_t>(n), 0);
  if (trim(multicolumn_file_name).empty()) multicolumn_file_name = data_base(tf::active_pattern) + ".xyn";
  std::string name = multicolumn_file_name;
  if (!choose_file(name, "Select a file name to save the data:", "Multicolumns files", "*.XYN", ".XYN")) return;
  multicolumn_file_name = name;
  std::vector<std::string> lines;
  if (tf::nb_patterns == 1) {
    const tp::data_file_features& data = tp::data_file(tf::active_pattern);
    lines.push_back("! XY file created by Tarquil");
    lines.push_back("! intial file:   " + trim(data.name));
    lines.push_back("! intial format: " + i(data.format, "(I3)"));
  }
  std::string header = "!";
  int m = 0;
  for (int j = 1; j <= n; ++j) {
    if (xs[j - 1]) header = rtrim(header) + std::string(10, ' ') + " X_" + i(j, "(I2)"), ++m;
    if (ys[j - 1]) header = rtrim(header) + std::string(12, ' ') + "Y_" + i(j, "(I2)"), ++m;
  }
  lines.push_back(rtrim(header));
  lines.push_back("!" + std::string(static_cast<std::size_t>(16 * m), '-'));
  const std::string blank(16, ' ');
  for (int k = 1;; ++k) {
    bool any_point = false, any_number = false;
    std::string row;
    for (int j = 1; j <= n; ++j) {
      const bool has = k <= tp::nombre_de_points(j);
      any_point = any_point || has;
      if (xs[j - 1]) {
        row += has ? " " + column(tp::X(k, j), 15, 5, true) : blank;
        any_number = any_number || has;
      }
      if (ys[j - 1]) {
        const bool shown = has && tp::first_X < tp::X(k, j) && tp::X(k, j) < tp::last_X;
        row += shown ? " " + column(tp::Y(k, j), 15, 5, true) : blank;
        any_number = any_number || shown;
      }
    }
    if (!any_point) break;
    if (any_number) lines.push_back(rtrim(row));
  }
  if (!write_lines(name, lines, false)) return;
  last_written = name;
  ok_box(" The multicolumns " + trim(tf::short_file_name) + " file has been created");
  if (tp::log_on) {
    log_text("> Save data in " + trim(tf::short_file_name));
    log_text("          " + trim(calculation_title));
  }
}

// ---- Resampled instrument-code-0 file ----

void save_as_instrm_0_file() {
  last_written.clear();
  const int a = tf::active_pattern;
  const int pi_slot = tf::pattern_index;
  if (!valid_slot(a) || !valid_slot(pi_slot)) return;
  const int format = tp::data_file(a).format;
  const bool multiplied = format == 3 || format == 7;
  if (tp::raw_sigma(pi_slot))
    tp::trash_box = realwin::message_box(
        multiplied ? " !! Data will be multiplied by the mean number of detector for each counting: sigmas will not be "
                     "rigourously right !!"
                   : " !! Warning: Sigmas will not be rigourously right !!",
        "Save as INSTRM=0 file:", realwin::MB_ICONEXCLAMATION);
  int layout = 1;
  tarquil::dialogs::dialog_box_2theta_limits(layout);
  if (tp::click_on_ok != 1) return;
  const std::string file = data_base(a) + "_INSTRM0.dat";
  std::string short_name, dir;
  tarquil::macros::get_name_directory(trim(tp::data_file(a).name), short_name, dir);
  std::vector<std::string> lines;
  if (layout == 1) {
    lines.push_back("! INSTRM_0 file created by Tarquil:");
    lines.push_back("!   Initial file:   " + trim(tp::working_directory) + trim(short_name));
    const int f_pi = tp::data_file(pi_slot).format;
    const std::string described =
        f_pi >= 1 && f_pi <= tp::tarquil_data_file.size() ? tp::tarquil_data_file(f_pi).type : std::string();
    lines.push_back("!   Initial format: " + crystlib::pad(described, 256));
    lines.push_back("! ");
    if (multiplied) {
      lines.push_back("!   Initial data have been multiplied by the mean number of detector");
      lines.push_back("!   for each counting: sigmas will not be rigourously right !!");
    } else if (tp::raw_sigma(pi_slot)) {
      lines.push_back("! !! Warning: Sigmas will not be rigourously right !!");
    }
    lines.push_back("! ");
  } else {
    lines.insert(lines.end(), 4, "");
  }
  const double span = (static_cast<double>(save_xmax) - save_xmin) / save_step + 1.5;
  if (!(save_step > 0) || !std::isfinite(span) || span < 1 || span > 1.0e8) {
    ok_box("! The grid of the INSTRM_0 file is not valid: nothing has been saved !");
    return;
  }
  const int N = static_cast<int>(span);
  const float xmax = save_xmin + static_cast<float>(N - 1) * save_step;
  lines.push_back(ff::write("(3(1X,F14.6))", {save_xmin, save_step, xmax}));
  const int m = tp::nombre_de_points(a);
  crystlib::farray<float, 1> xdom(std::max(m, 1)), ydom(std::max(m, 1)), y2(std::max(m, 1));
  for (int k = 1; k <= m; ++k) {
    xdom(k) = tp::X(k, a);
    ydom(k) = tp::mean_counters * tp::Y(k, a);
  }
  if (m >= 2) tarquil::math::derivee_seconde(xdom, ydom, m, y2);
  std::string row;
  for (int k = 1; k <= N; ++k) {
    float value = m == 1 ? ydom(1) : 0.0f;
    if (m >= 2) tarquil::math::splint(xdom, ydom, m, y2, save_xmin + static_cast<float>(k - 1) * save_step, value);
    // A value that is not a number would come out as some count: nothing
    // is written rather than a count the pattern does not hold.
    if (!std::isfinite(value)) {
      ok_box("! A count of the INSTRM_0 file is not a finite number: nothing has been saved !");
      return;
    }
    // A count is the nearest integer of the interpolated value (halves away
    // from zero), in I8; one that fills the field (ten million and more, or
    // minus a million) would run into the count before it for the
    // free-format reader: it is written after a blank in as many columns as
    // it needs. One beyond the range of an int keeps all its digits too.
    const double rounded = std::round(static_cast<double>(value));
    if (std::fabs(rounded) < 2.0e9) {
      const int count = static_cast<int>(rounded);
      const std::string field = ff::write("(I8)", {count});
      row += field.front() == ' ' ? field : " " + std::to_string(count);
    } else {
      char digits[64];
      std::snprintf(digits, sizeof digits, "%.0f", rounded);
      row += std::string(" ") + digits;
    }
    if (k % 10 == 0 || k == N) {
      lines.push_back(row);
      row.clear();
    }
  }
  const std::string path = beside_data_file(file, tp::data_file(a).name);
  if (!write_lines(path, lines, false)) return;
  save_xmax = xmax;
  tf::NPTS_read = N;
  last_written = path;
  tf::message_text = " The " + file + " has been created: it contains " + i(N, "(I5)") + " points";
  ok_box(tf::message_text, "Tarquil");
}

// ---- Single-scan files ----

void save_as_single_scans() {
  last_written.clear();
  if (tf::pattern_index < 1 || !valid_slot(1) || tf::pattern_index > tp::nombre_de_points.size()) return;
  const std::string base = data_base(1);
  const std::string data_name = tp::data_file(1).name;
  std::vector<std::string> listed;
  for (int k = 1; k <= tf::pattern_index; ++k) {
    const std::string name = base + "_s" + std::to_string(k) + ".dat";
    std::vector<std::string> lines = {"! file created from: " + trim(tp::scroll_name.raw),
                                      "! ",
                                      "! DATE:              " + trim(tf::scan_date),
                                      "! SAMPLE:            " + trim(tf::plot_title),
                                      "! DIFFRACTOMETER:    ",
                                      "! WAVE (A):          " + f(tp::longueur_d_onde(1), "(F10.5)"),
                                      "! "};
    for (int p = 1; p <= tp::nombre_de_points(k); ++p) {
      const float y = tp::Y(p, k);
      // A negative intensity takes the deviation of its size.
      lines.push_back(" " + column(tp::X(p, k), 10, 4, true) + column(y, 10, 4) + column(std::sqrt(std::fabs(y)), 10, 4));
    }
    if (!write_lines(beside_data_file(name, data_name), lines, false)) return;
    listed.push_back(buffer_list_line(name));
  }
  const std::string buffer = beside_data_file(base + "_scans.buf", data_name);
  if (!write_lines(buffer, listed, false)) return;
  last_written = buffer;
  ok_box(i(tf::pattern_index, "(I4)") + " individual scan files have been created (INSTRM10 format).", "Tarquil");
}

// ---- Starting models of the single-peak fits ----

namespace {
bool holds(const std::vector<float>& p, const std::vector<int>& fl, int last) {
  return last >= 1 && static_cast<int>(p.size()) > last && static_cast<int>(fl.size()) > last;
}
int instrument_code() {
  return tf::pattern_index >= 1 && tf::pattern_index <= tp::ZV_Format.size() ? tp::ZV_Format(tf::pattern_index) : 0;
}
bool write_model(const std::vector<std::string>& lines, const char* name) {
  if (lines.empty()) {
    ok_box(std::string("! The fit model does not hold its peaks: ") + name + " is not written !");
    return false;
  }
  const int s = tf::pattern_index;
  const std::string path = beside_data_file(name, valid_slot(s) ? tp::data_file(s).name : std::string());
  if (!write_lines(path, lines, false)) return false;
  last_written = path;
  return true;
}
}  // namespace

std::vector<std::string> zelfit_cwl_lines(const cwl_model& m) {
  const int np = 12 + 4 * m.npeak;
  if (m.npeak < 0 || !holds(m.P, m.F, np)) return {};
  // The file takes the layout of the fit's new starting file, so that the
  // fit reads it back: two background points at the range ends, the model's
  // slot k being P(k + 1).
  const float eps = tp::eps_small;
  tarquil::fit::cwl_job_text j;
  j.first_line = "TITLE: " + trim(tf::short_file_name);
  j.ain = m.range_start;
  j.afin = m.range_end;
  j.n_ba = 2;
  j.npeak = m.npeak;
  j.icyc = m.cycles;
  j.inter = m.control_1;
  j.itype = instrument_code();
  j.jobtyp = m.lambda1 >= eps && m.lambda2 >= eps && m.P[2] >= eps ? 1 : 2;
  j.icont = m.control_2;
  j.rla1 = m.lambda1;
  j.rla2 = m.lambda2;
  j.bac = {0.0f, m.range_start, m.range_end};
  j.pv.assign(m.P.begin() + 1, m.P.begin() + np + 1);
  j.code.assign(m.F.begin() + 1, m.F.begin() + np + 1);
  return tarquil::fit::cwl_job_file_lines(j);
}

std::vector<std::string> zelfit_tof_lines(const tof_model& m) {
  const int np = 6 + m.nbac + 6 * m.npeak;
  if (m.nbac < 0 || m.npeak < 0 || !holds(m.P, m.F, np) || static_cast<int>(m.bac_tof.size()) < m.nbac) return {};
  const auto& P = m.P;
  const auto& F = m.F;
  const int percent = static_cast<int>(std::lround(m.percent));
  std::vector<std::string> lines = {
      "TITLE: " + trim(tf::short_file_name),
      "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ",
      ff::write("(2F15.4,10I6)", {m.tof_init, m.tof_fin, m.nbac, m.npeak, m.ncyc, instrument_code(), m.jobt, 0,
                                  m.weight, m.corr, 0, percent}),
      ff::write("(F14.6)", {m.d_to_tof}) + "  <=  d to T.O.F. coefficient",
      "!  Global Profile Parameters:"};
  static const char* const names[] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                      " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                      " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  for (int k = 1; k <= 6; ++k) lines.push_back(ff::write("(F14.4,4X,I2,5X,A)", {P[k], F[k], names[k - 1]}));
  lines.push_back("!  Background Parameters:");
  lines.push_back("!       TOF        Background   Flag ");
  for (int k = 1; k <= m.nbac; ++k)
    lines.push_back(ff::write("(2F14.4,I6)", {m.bac_tof[static_cast<std::size_t>(k - 1)], P[6 + k], F[6 + k]}));
  lines.push_back("!  Reflection Parameters:");
  lines.push_back(
      "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags");
  for (int p = 1; p <= m.npeak; ++p) {
    const int b = 7 + m.nbac + 6 * (p - 1);
    lines.push_back(ff::write("(6F14.4,2X,6I2)", {P[b], P[b + 1], P[b + 2], P[b + 3], P[b + 4], P[b + 5], F[b],
                                                  F[b + 1], F[b + 2], F[b + 3], F[b + 4], F[b + 5]}));
  }
  return lines;
}

bool save_as_zelfit_cwl_file(const cwl_model& m) {
  last_written.clear();
  return write_model(zelfit_cwl_lines(m), "old_zelfit_CWL.pik");
}

bool save_as_zelfit_tof_file(const tof_model& m) {
  last_written.clear();
  return write_model(zelfit_tof_lines(m), "old_zelfit_TOF.pik");
}

}  // namespace tarquil::tqr_fout
