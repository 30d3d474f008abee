// Reading of tarquil.set, first half: window, switches, thresholds, styles,
// file kinds, formats, colours, instrument, frame and graduations.
#include "plotter/tqr_set.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <filesystem>
#include <iterator>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_set_detail.h"

namespace tarquil::settings {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace tp = tarquil::tarquil_params;
using namespace detail;

namespace detail {

// Carriage returns at a text's end go with the blanks: the record reader
// takes one as part of a CRLF line end, so a text written with more would
// lose one at every save.
std::string trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \r") + 1 - b));
}

std::string upper(std::string s) {
  macros::upper_case(s);
  return s;
}
std::string lower(std::string s) {
  macros::lower_case(s);
  return s;
}

bool search(int unit, std::string_view name) {
  if (unit == 0) return false;
  un::rewind_unit(unit);
  for (;;) {
    std::string key(name), line;
    bool found = false;
    macros::recherche(unit, key, found, line);
    // A line holding the name inside a setting (a viewer's path, a site's
    // comment, a program's name: a line with a key and "=", or one that does
    // not begin with "[") is no section line: the search goes on below it.
    // Without this a path naming a later section would make its lines read
    // as that section's, and the file written would not read back the same.
    if (!found) return false;
    if (!line.empty() && line.front() == '[' && line.find('=') == std::string::npos) return true;
  }
}

bool next_line(int unit, std::string& line, std::size_t width) {
  if (unit == 0 || un::read_record(unit, line) != 0) return false;
  if (line.size() > width) line.resize(width);
  return true;
}

bool count_values(const std::string& line, int& n) {
  macros::nombre_de_colonnes(line, n);
  return tp::Lecture_ok;
}

namespace {

// The text after the first c (the whole line without one).
std::string after_first(std::string_view line, char c) {
  const std::size_t p = line.find(c);
  return p == std::string_view::npos ? std::string(line) : std::string(line.substr(p + 1));
}

}  // namespace

}  // namespace detail

namespace {

// The colour cycle of pattern and microstructure rows.
constexpr int colour_cycle[10] = {255 * 65536, 255, 128 * 256, 255 + 255 * 65536, 128,
                                  255 * 256, 0, 128 + 128 * 256 + 128 * 65536, 255, 255 * 256 + 255 * 65536};
int cycle_colour(int k) { return colour_cycle[(k - 1) % 10]; }

constexpr tp::pattern_features prf_defaults[4] = {
    {255, 4, 1.5f, 0, 1}, {0, 1, 0.0f, 1, 1}, {255 * 65536, 1, 0.0f, 1, 1}, {128 * 256, 8, 2.5f, 0, 1}};
constexpr tp::pattern_features zlf_defaults[5] = {{255, 4, 1.5f, 0, 1},
                                                  {0, 1, 0.0f, 1, 1},
                                                  {255 * 65536, 1, 0.0f, 1, 1},
                                                  {0, 1, 0.0f, 1, 1},
                                                  {128 * 256, 8, 2.5f, 0, 1}};

// Descriptions are at most 37 characters, what a data-format line gives
// back. Raw formats 51 to 57, profile files 100 to 105 and microstructure
// files 201 to 204: filter and description (the data kinds 1 to 14 keep theirs
// in the reader's table, tqr_file::data_kinds).
struct kind_row {
  const char* extension;
  const char* type;
};
constexpr kind_row raw_rows[] = {{"*.DAT", "51. ESRF multi analysers"},
                                  {"*.DAT", "52. multi-counter detector"},
                                  {"*.MPD", "53. high-resolution multi-counter detector"},
                                  {"*.00", "54. two-circle multi-detector"},
                                  {"*.*", "55. counter banks"},
                                  {"*.UXD", "56. UXD multiscans (Socabim)"},
                                  {"*.*", "57. single-crystal diffractometer single/multiple scans "}};
constexpr kind_row prf_rows[] = {{"*.ZLF", "100: Tarquil/ZELFIT ZLF file"}, {"*.PRF", "101: Tessival PRF file"},
                                  {"*.PRF", "102: Jana2000 PRF file"},       {"*.PAT", "103: Rietan2000 PAT file"},
                                  {"*.GRA", "104: Debvin GRA file"},         {"*.CIF", "105: powder CIF file"}};
constexpr kind_row mic_rows[] = {{"*.MIC", "201: .MIC Tessival"},
                                  {"*.WHP", "202: Williamson Hall plot file"},
                                  {"*.ASS", "203: Average Size-Strain plot file"},
                                  {"*.IPC", "204: .IPC Tarquil"}};
// Each table has one row a kind of the store: a kind added to the store
// without its row (or a row without its kind) does not compile.
static_assert(std::size(raw_rows) == tp::n_raw_kinds);
static_assert(std::size(prf_rows) == tp::n_prf_kinds);
static_assert(std::size(mic_rows) == tp::n_mic_kinds);

bool yes_line(int unit) {
  std::string line;
  if (!next_line(unit, line)) return false;
  const std::string t = trim(line);
  return !t.empty() && (t[0] == 'y' || t[0] == 'Y');
}

// A colour text "RGB(r,g,b)" of the settings file: its value must be a
// colour, 0 to 0xFFFFFF (the decoder does not look at the components, and a
// value beyond would be written back with a field of asterisks); ok false
// and colour unchanged otherwise.
void decode_colour(std::string_view text, int& colour, bool& ok) {
  int v = colour;
  macros::decode_rgb_color(text, v, ok);
  ok = ok && v >= 0 && v <= 0xFFFFFF;
  if (ok) colour = v;
}

// One curve-style line: six numbers (index and integer colour first), else
// the written form with an RGB text. The index on the line is not used.
enum class style_read { ok, fields_failed, colour_failed };
style_read style_line(const std::string& line, tp::pattern_features& row) {
  int n = 0, colour = 0, type = 0, style = 0, pen = 0;
  float size = 0;
  if (ff::read(line, "*", {n, colour, type, size, style, pen}).iostat == 0) {
    // A colour outside 0 to 0xFFFFFF would be written back as "RGB(100,  0,***)":
    // the row keeps the colour it had.
    if (colour < 0 || colour > 0xFFFFFF) colour = row.color;
    row = {colour, type, size, style, pen};
    return style_read::ok;
  }
  std::size_t p = line.find("RGB(");
  if (p == std::string::npos) p = 0;
  std::size_t q = line.find(')');
  if (q == std::string::npos) q = 0;
  if (q < p || ff::read(std::string_view(line).substr(std::min(q + 1, line.size())), "*", {type, size, style, pen}).iostat != 0)
    return style_read::fields_failed;
  row.type = type;
  row.size = size;
  row.style = style;
  row.pen_width = pen;
  bool ok = false;
  decode_colour(std::string_view(line).substr(p, q + 1 - p), row.color, ok);
  return ok ? style_read::ok : style_read::colour_failed;
}

// The style rows after the section's heading line, in file order, up to
// wanted rows (0: until one fails). Rows beyond the store are read and not
// kept. Returns the rows that count; all says every wanted row parsed.
int style_rows(int unit, crystlib::farray<tp::pattern_features, 1>& rows, int wanted, bool& all) {
  std::string line;
  int n = 0;
  all = false;
  if (!next_line(unit, line)) return 0;  // the heading
  while (wanted == 0 || n < wanted) {
    if (!next_line(unit, line)) break;
    tp::pattern_features row = n + 1 <= rows.size() ? rows(n + 1) : tp::pattern_features{};
    const style_read r = style_line(line, row);
    if (r == style_read::fields_failed) break;
    ++n;
    if (n <= rows.size()) rows(n) = row;
    if (r == style_read::colour_failed) {
      all = false;
      return n;
    }
  }
  all = wanted > 0 && n == wanted;
  return n;
}

void window_section(int unit) {
  bool found = search(unit, "MAIN WINDOW POSITION AND SIZE");
  std::string line;
  if (found) {
    int n = 0;
    float v[4] = {};
    found = next_line(unit, line) && count_values(line, n) && n == 4 &&
            ff::read(line, "*", {v[0], v[1], v[2], v[3]}).iostat == 0;
    // (A NaN would pass the range checks below.)
    for (float c : v) found = found && std::isfinite(c);
    if (found) tp::tqr_window = {v[0], v[1], v[2], v[3]};
  }
  if (!found) tp::tqr_window = {0.1f, 0.1f, 0.8f, 0.8f};
  tp::window_place& w = tp::tqr_window;
  if (w.x < 0 || w.x > 0.8f) w.x = 0.1f;
  if (w.y < 0 || w.y > 0.8f) w.y = 0.1f;
  if (w.width < 0 || w.width > 1 - w.x) w.width = 1 - w.x;
  if (w.height < 0 || w.height > 1 - w.y) w.height = 1 - w.y;
}

void log_section(int unit, bool exists, bool fresh_log) {
  tp::log_file = false;
  if (exists && search(unit, "LOG FILE")) tp::log_file = yes_line(unit);
  tp::log_file_name = platform::os::config_directory("TARQUIL") + "/tarquil.log";
  if (fresh_log) {
    std::error_code ec;
    std::filesystem::remove(tp::log_file_name, ec);
  }
}

void help_section(int unit) {
  tp::help_files = false;
  tp::winhelp = "winhlp32";
  if (!search(unit, "HELP FILES")) return;
  std::string line;
  int n = 0;
  if (!next_line(unit, line) || !count_values(line, n)) return;
  std::string c, viewer;
  if (n == 1) {
    if (ff::read(line, "*", {c}).iostat != 0) return;
  } else if (n >= 2) {
    if (ff::read(line, "*", {c, viewer}).iostat != 0) return;
    tp::winhelp = viewer;
  }
  tp::help_files = !c.empty() && (c[0] == 'y' || c[0] == 'Y');
}

void sigma_section(int unit) {
  tp::sigma_arrays = search(unit, "SIGMA ARRAYS") && yes_line(unit);
  const int m = tp::sigma_arrays ? tp::MaxCourbes : 1;
  try {
    if (tp::sigY.allocated()) tp::sigY.deallocate();
    if (tp::sigma.allocated()) tp::sigma.deallocate();
    if (tp::raw_sigma.allocated()) tp::raw_sigma.deallocate();
    tp::sigY.allocate(tp::MaxPoints, m);
    tp::sigma.allocate(tp::MaxCourbes);
    tp::raw_sigma.allocate(tp::MaxCourbes);
  } catch (const std::bad_alloc&) {
    tp::write_err("sigY");
  } catch (const std::length_error&) {
    tp::write_err("sigY");
  }
}

void shift_section(int unit) {
  tp::shift_x = tp::shift_y = tp::offset_x = tp::offset_y = 0;
  if (!search(unit, "SHIFT AND OFFSET")) return;
  for (int k = 0; k < 4; ++k) {
    std::string line;
    if (!next_line(unit, line)) return;
    const std::string t = lower(trim(line));
    if (t.find('=') == std::string::npos) continue;
    float* target = t.starts_with("shift_x")    ? &tp::shift_x
                    : t.starts_with("shift_y")  ? &tp::shift_y
                    : t.starts_with("offset_x") ? &tp::offset_x
                    : t.starts_with("offset_y") ? &tp::offset_y
                                                : nullptr;
    float v = 0;
    // Unreadable, not finite, or beyond what a pattern may hold (1e30):
    // keeps 0.
    if (target && ff::read(after_first(t, '='), "*", {v}).iostat == 0 && std::fabs(v) <= tarquil::tqr_file::point_limit)
      *target = v;
  }
}

void threshold_sections(int unit) {
  float a = 0, b = 0;
  // A threshold is a non-negative number the file's F6.3 field holds back:
  // another (-2147483648, 1e999) falls to the default, as an unreadable one.
  auto usable = [](float v) { return std::isfinite(v) && v >= 0.0f && v < 99.9995f; };
  if (search(unit, "PEAK SEARCH DETECTION THRESHOLDS") && ff::read_unit(unit, "*", {a, b}).iostat == 0 &&
      usable(a) && usable(b)) {
    tp::peak_critere = a;
    tp::shoulder_critere = b;
  } else {
    tp::peak_critere = 0.02f;
    tp::shoulder_critere = 2.0f;
  }
  if (search(unit, "BACKGROUND THRESHOLD") && ff::read_unit(unit, "*", {a}).iostat == 0 && usable(a))
    tp::background_critere = a;
  else
    tp::background_critere = 0.05f;
}

void style_sections(int unit, bool exists) {
  int n = 0;
  bool all = false;
  if (search(unit, "PLOT OPTIONS SETTINGS") || search(unit, "PATTERNS PLOT OPTIONS"))
    n = style_rows(unit, tp::set_pattern, 0, all);
  for (int k = n + 1; k <= tp::MaxCourbes; ++k) tp::set_pattern(k) = {cycle_colour(k), 4, 1.5f, 1, 1};

  const int nprf = std::min(4, tp::set_PRF_pattern.size());
  bool found = search(unit, "PRF FILE OPTIONS") || search(unit, "PRF PLOT OPTIONS");
  if (found) style_rows(unit, tp::set_PRF_pattern, 4, found);
  if (exists) {
    tp::legend_PRF_filename.write = tp::write_neg_grad = true;
    for (int k = 0; k < 2; ++k) {
      std::string line;
      if (!next_line(unit, line)) break;
      const std::string t = lower(trim(line));
      const bool ends_0 = !t.empty() && t.back() == '0';
      if (t.find("write_y_negative_graduations=") != std::string::npos) {
        if (ends_0) tp::write_neg_grad = false;
      } else if (t.find("write_prf_filename=") != std::string::npos && ends_0) {
        tp::legend_PRF_filename.write = false;
      }
    }
  }
  if (!found)
    for (int k = 1; k <= nprf; ++k) tp::set_PRF_pattern(k) = prf_defaults[k - 1];

  found = search(unit, "ZLF FILE OPTIONS") || search(unit, "ZLF PLOT OPTIONS");
  if (found) style_rows(unit, tp::set_ZLF_pattern, 5, found);
  if (!found)
    for (int k = 1; k <= std::min(5, tp::set_ZLF_pattern.size()); ++k) tp::set_ZLF_pattern(k) = zlf_defaults[k - 1];

  for (int k = 1; k <= tp::MaxCourbes; ++k) tp::set_MIC_pattern(k) = {cycle_colour(k), 5, 2.5f, 0, 1};
}

void user_files_section(int unit) {
  for (int k = 1; k <= tp::n_user_files; ++k) tp::user_file_extension(k) = tp::user_file_type(k) = "";
  std::string line;
  if (!search(unit, "EDIT FILES") || !next_line(unit, line)) return;
  tp::nb_user_files = 0;
  // Each entry is a text of 256 characters: a line is read whole, so that
  // an extension and a type that fill their entries, written with the
  // blanks between them, read back the same.
  const auto entry = [](std::string_view t) { return trim(trim(t).substr(0, 256)); };
  for (;;) {
    if (!next_line(unit, line, std::string::npos)) {
      tp::nb_user_files = tp::n_user_files;
      return;
    }
    if (++tp::nb_user_files > tp::n_user_files) {
      tp::nb_user_files = tp::n_user_files;
      return;
    }
    const std::size_t p = line.find('!');
    if (p == std::string::npos) continue;
    // The entries are written before most sections, each on a line of its
    // own, and a section is found at the first line holding its name. An
    // entry whose line would read as a comment line (no extension, so "!"
    // first, or an extension beginning with "#") or as a section header (an
    // extension beginning with "[") is left blank: saved, it would hide or
    // stand for the section it names.
    const std::string extension = entry(std::string_view(line).substr(0, p));
    if (extension.empty() || extension.starts_with('#') || extension.starts_with('[')) continue;
    tp::user_file_extension(tp::nb_user_files) = extension;
    tp::user_file_type(tp::nb_user_files) = entry(std::string_view(line).substr(p + 1));
  }
}

void data_format_section(int unit) {
  for (int k = 1; k <= tp::n_data_kinds; ++k) tp::tarquil_data_file(k) = {};
  std::string line;
  if (search(unit, "DATA FILES EXTENSIONS") && next_line(unit, line)) {
    while (next_line(unit, line)) {
      const std::size_t p = line.find('!');
      if (p == std::string::npos) break;
      int k = 0;
      std::string extension;
      if (ff::read(line.substr(0, p), "*", {k, ff::in_item::text(extension, 37)}).iostat != 0) break;
      if (!tqr_file::find_data_kind(k)) break;  // a number of no data kind (0, negative, above 14) ends the list
      // Quotes are no part of a list of extensions (a quoted field read as
      // one would not read back as written): such a row gives the default.
      if (extension.find_first_of("\"'") != std::string::npos) extension.clear();
      // The writer puts one blank after "!"; the description keeps the rest.
      std::string type = line.substr(p + 1);
      if (!type.empty() && type[0] == ' ') type.erase(0, 1);
      type.resize(std::min<std::size_t>(type.size(), 37));
      tp::tarquil_data_file(k) = {trim(extension), type.substr(0, type.find_last_not_of(" \r") + 1)};
    }
  }
  for (const tqr_file::data_kind& d : tqr_file::data_kinds()) {
    const int k = d.number;
    if (trim(tp::tarquil_data_file(k).extension).empty()) tp::tarquil_data_file(k).extension = d.extension;
    if (trim(tp::tarquil_data_file(k).type).empty()) tp::tarquil_data_file(k).type = d.type;
  }
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The first n (at most three) integers of a line, in free format.
bool read_integers(const std::string& line, int n, int (&v)[3]) {
  return ff::read(line, "*", {std::span<int>(v, static_cast<std::size_t>(std::clamp(n, 1, 3)))}).iostat == 0;
}

void default_format_section(int unit) {
  std::string line;
  int n = 0;
  bool ok = search(unit, "MY DEFAULT FORMAT") && next_line(unit, line) && count_values(line, n);
  if (ok && n > 3) return;
  int a = tp::my_default_format, b = tp::my_raw_data_default_format, c = tp::my_rietveld_default_format;
  if (ok) {
    int v[3] = {a, b, c};
    ok = read_integers(line, n, v);
    a = v[0];
    b = v[1];
    c = v[2];
    ok = ok && tqr_file::find_data_kind(a) && in(b, 50, 57) && in(c, 101, 106);
  }
  if (!ok) {
    a = 1;
    b = 56;
    c = 101;
  }
  tp::my_default_format = a;
  tp::my_raw_data_default_format = b;
  tp::my_rietveld_default_format = c;
}

// .dat first; of the other values, one above 100 is the .prf format and
// one below it the .uxd format, in either order.
void command_line_formats_section(int unit) {
  std::string line;
  int n = 0, dat = 1, prf = 101, uxd = 56;
  bool ok = search(unit, "MY COMMAND LINE DEFAULT FORMATS") && next_line(unit, line) && count_values(line, n);
  if (ok) {
    int v[3] = {0, 0, 0};
    ok = read_integers(line, n, v);
    dat = v[0];
    ok = ok && in(dat, 1, 14);
    bool have_prf = false, have_uxd = false;
    for (int k = 1; ok && k < std::min(n, 3); ++k) {
      if (v[k] > 100 && !have_prf) {
        prf = v[k];
        have_prf = in(prf, 101, 106);
        ok = have_prf;
      } else if (v[k] <= 100 && !have_uxd) {
        uxd = v[k];
        have_uxd = in(uxd, 50, 57);
        ok = have_uxd;
      } else {
        ok = false;  // two .prf or two .uxd formats
      }
    }
  }
  if (!ok) {
    dat = 1;
    prf = 101;
    uxd = 56;
  }
  tp::my_cmd_line_default_format_dat = dat;
  tp::my_cmd_line_default_format_prf = prf;
  tp::my_cmd_line_default_format_uxd = uxd;
}

void fixed_kind_tables() {
  for (int k = 1; k <= tp::n_raw_kinds; ++k) tp::tarquil_raw_data_file(k) = {raw_rows[k - 1].extension, raw_rows[k - 1].type};
  for (int k = 1; k <= tp::n_prf_kinds; ++k) tp::prof_fit_file(k) = {prf_rows[k - 1].extension, prf_rows[k - 1].type};
  for (int k = 1; k <= tp::n_mic_kinds; ++k) tp::MIC_file(k) = {mic_rows[k - 1].extension, mic_rows[k - 1].type};
}

// A screen-colour line: an integer value or an RGB text after the colon; a
// blank text or an unreadable line keeps the colour, a text that does not
// decode gives the default.
// A colour written as a number in place of RGB(r,g,b): true when t reads
// as an integer. A value outside 0 to 0xFFFFFF (-2147483648 was written back
// as "RGB(  0,  0,***)") gives fallback.
bool colour_as_number(const std::string& t, int& colour, int fallback) {
  int v = 0;
  if (ff::read(t, "*", {v}).iostat != 0) return false;
  colour = v >= 0 && v <= 0xFFFFFF ? v : fallback;
  return true;
}

void screen_colour(int unit, int& colour, int fallback) {
  std::string line;
  if (!next_line(unit, line)) return;
  const std::string t = trim(after_first(line, ':'));
  if (t.empty()) return;
  if (colour_as_number(t, colour, fallback)) return;
  bool ok = false;
  decode_colour(t, colour, ok);
  if (!ok) colour = fallback;
}

void colour_sections(int unit, bool exists) {
  const int screen = realwin::rgb(166, 202, 240), text = realwin::rgb(0, 0, 255), plot = realwin::rgb(255, 255, 255);
  tp::back_screen_color = screen;
  tp::back_text_color = text;
  tp::back_plot_color = plot;
  tp::frame_color = 0;
  if (search(unit, "BACKGROUND SCREEN")) {
    screen_colour(unit, tp::back_screen_color, screen);
    screen_colour(unit, tp::back_text_color, text);
    screen_colour(unit, tp::back_plot_color, plot);
    screen_colour(unit, tp::frame_color, 0);
  }
  if (!exists) return;
  const int grey = realwin::rgb(192, 192, 192);
  std::string line;
  bool ok = false;
  if (search(unit, "EXCLUDED REGION COLOR") && next_line(unit, line, 256))
    decode_colour(trim(line), tp::excluded_region_color, ok);
  if (!ok) tp::excluded_region_color = grey;
}

void resolution_section(int unit) {
  search(unit, "MY RESOLUTION PARAMETERS");  // reading goes on from where the search stopped
  tp::my_U = tp::my_V = tp::my_W = tp::my_X = tp::my_Y = tp::my_Z = 0;
  tp::IRF_known = false;
  std::string line;
  for (;;) {
    if (!next_line(unit, line)) return;
    if (line.empty() || line[0] != '!') break;
  }
  int n = 0;
  if (!count_values(line, n) || n < 3) return;
  float u = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
  bool ok = false;
  if (n == 3) ok = ff::read(line, "*", {u, v, w}).iostat == 0;
  else if (n == 4) ok = ff::read(line, "*", {u, v, w, z}).iostat == 0;
  else if (n == 5) ok = ff::read(line, "*", {u, v, w, x, y}).iostat == 0;
  else ok = ff::read(line, "*", {u, v, w, x, y, z}).iostat == 0;
  tp::IRESO = n <= 4 ? -2 : 1;
  // A value that is not a finite number (0.1D999 reads as infinity) leaves
  // the parameters unknown, as an unreadable line does: it would be written
  // back as such.
  for (float p : {u, v, w, x, y, z}) ok = ok && std::isfinite(p);
  if (!ok) return;
  tp::my_U = u;
  tp::my_V = v;
  tp::my_W = w;
  tp::my_X = x;
  tp::my_Y = y;
  tp::my_Z = z;
  tp::IRF_known = true;
}

void wavelength_section(int unit) {
  tp::create_IPC_file = search(unit, "DETERMINATION OF INTRINSIC PROFI") && yes_line(unit);

  const auto defaults = [] {
    tp::alpha1 = 1.5406f;
    tp::alpha2 = 1.54433f;
    tp::ratio_I = 0.5f;
    tp::CTHM = 0;
  };
  std::string line;
  if (!(search(unit, "MY X-Rays WAVELENGTHS (A)") || search(unit, "MY WAVELENGTHS (A)")) || !next_line(unit, line)) {
    defaults();
    return;
  }
  int n = 0;
  if (!count_values(line, n) || n == 0) return;
  float a = 0, b = 0, r = 0, c = 0;
  bool ok = true;
  switch (n) {
    case 1:
      ok = ff::read(line, "*", {a}).iostat == 0;
      b = a;
      r = 1;
      break;
    case 2:
      ok = ff::read(line, "*", {a, b}).iostat == 0;
      if (std::fabs(a - b) < tp::eps) {
        b = a;
        r = 1;
      } else {
        r = 0.5f;
      }
      break;
    case 3: ok = ff::read(line, "*", {a, b, r}).iostat == 0; break;
    case 4: ok = ff::read(line, "*", {a, b, r, c}).iostat == 0; break;
    default: ok = false;
  }
  // A value that is not a finite number (0.801D999 reads as infinity) gives
  // the defaults, as an unreadable line: it would be written back as such.
  if (!ok || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(r) || !std::isfinite(c)) {
    defaults();
    return;
  }
  tp::alpha1 = a;
  tp::alpha2 = b;
  tp::ratio_I = r;
  tp::CTHM = c;
}

void irf_section(int unit, bool show_irf_warning) {
  tp::scroll_name.irf.clear();
  if (!search(unit, "MY IRF FILE")) return;
  int i = 0;
  std::string name;
  if (ff::read_unit(unit, "*", {i, ff::in_item::text(name, 132)}).iostat != 0) return;
  tp::IRESO = i;
  tp::scroll_name.irf = trim(name);
  if (!tp::scroll_name.irf.empty() && !platform::os::file_exists(tp::scroll_name.irf) && show_irf_warning) {
    realwin::message_box(tp::scroll_name.irf + " Erroneous IRF file defined in Tarquil.set !", "Tarquil");
    tp::scroll_name.irf.clear();
  }
}

void frame_sections(int unit) {
  tp::cadre = {0.7f, 0.7f, 0.85f, 0.15f};
  tp::frame_width_setting = 0.7f;
  float w = 0;
  if (search(unit, "FRAME WIDTH") && ff::read_unit(unit, "*", {w}).iostat == 0 && w >= 0.2f && w <= 0.8f)
    tp::frame_width_setting = w;
  tp::cadre.largeur = tp::frame_width_setting;

  int f[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
  std::string line;
  int n = 0;
  bool ok = search(unit, "FRAME FEATURES") && next_line(unit, line) && count_values(line, n);
  if (ok) {
    int v[9] = {tp::frame_line_thickness, tp::major_X_tics.thickness, tp::major_Y_tics.thickness,
                tp::minor_X_tics.thickness, tp::minor_Y_tics.thickness, tp::major_X_tics.length,
                tp::major_Y_tics.length, tp::minor_X_tics.length, tp::minor_Y_tics.length};
    if (n == 5) {
      int a[5];
      ok = ff::read(line, "*", {a[0], a[1], a[2], a[3], a[4]}).iostat == 0;
      if (ok) {
        v[0] = a[0];
        v[1] = v[2] = a[1];
        v[3] = v[4] = a[2];
        v[5] = v[6] = a[3];
        v[7] = v[8] = a[4];
      }
    } else if (n == 9) {
      ok = ff::read(line, "*", {std::span<int>(v, 9)}).iostat == 0;
    }
    for (int k = 0; ok && k < 9; ++k) ok = in(v[k], 0, 9);
    if (ok) std::copy(v, v + 9, f);
  }
  tp::frame_line_thickness = f[0];
  tp::major_X_tics.thickness = f[1];
  tp::major_Y_tics.thickness = f[2];
  tp::minor_X_tics.thickness = f[3];
  tp::minor_Y_tics.thickness = f[4];
  tp::major_X_tics.length = f[5];
  tp::major_Y_tics.length = f[6];
  tp::minor_X_tics.length = f[7];
  tp::minor_Y_tics.length = f[8];

  tp::grad_auto_X = tp::grad_auto_Y = true;
  tp::grad_X.nb = tp::grad_Y.nb = 0;
  tp::X_tics_number = tp::Y_tics_number = 5;
  // The bracketed name: the PRF line "write_Y_negative_graduations=" holds
  // the bare word too.
  if (search(unit, "[GRADUATIONS]") && next_line(unit, line) && count_values(line, n)) {
    int a = 0, b = 0, c = 0, d = 0;
    if (n == 2 && ff::read(line, "*", {a, b}).iostat == 0) {
    } else if (n == 4 && ff::read(line, "*", {a, b, c, d}).iostat == 0) {
      tp::X_tics_number = c;
      tp::Y_tics_number = d;
    } else {
      a = b = 0;
    }
    if (a != 0) {
      tp::grad_X.nb = a;
      tp::grad_auto_X = false;
    }
    if (b != 0) {
      tp::grad_Y.nb = b;
      tp::grad_auto_Y = false;
    }
  }

  tp::grille_X = tp::grille_Y = false;
  int gx = 0, gy = 0;
  if (search(unit, "[GRID]") && next_line(unit, line) && ff::read(line, "*", {gx, gy}).iostat == 0) {
    tp::grille_X = gx == 1;
    tp::grille_Y = gy == 1;
  }
}

}  // namespace

void read_tarquil_set(bool show_irf_warning) {
  const std::string path = trim(tp::tarquil_file_setup);
  int unit = 0;
  if (!path.empty() && platform::os::file_exists(path)) {
    unit = un::free_unit();
    if (un::open_unit(unit, path, "old", "asis", "read") != 0) unit = 0;  // unopenable: as missing
  }
  const bool exists = unit != 0;
  window_section(unit);
  log_section(unit, exists, show_irf_warning);
  help_section(unit);
  sigma_section(unit);
  shift_section(unit);
  threshold_sections(unit);
  style_sections(unit, exists);
  user_files_section(unit);
  data_format_section(unit);
  default_format_section(unit);
  command_line_formats_section(unit);
  fixed_kind_tables();
  colour_sections(unit, exists);
  resolution_section(unit);
  wavelength_section(unit);
  irf_section(unit, show_irf_warning);
  frame_sections(unit);
  read_tarquil_set_suite(unit, exists);
}

void read_color(int unit, int& colour, bool& found) {
  std::string line;
  if (!next_line(unit, line)) {
    found = false;
    return;
  }
  const std::string t = trim(after_first(line, ':'));
  if (t.empty()) return;
  if (colour_as_number(t, colour, colour)) return;  // the default stays
  decode_colour(t, colour, found);
}

}  // namespace tarquil::settings
