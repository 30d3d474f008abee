// The pattern files of the older plotter: format numbers, the command line,
// the reading frame and the readers of formats 1 to 6 and 12.
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_file_scan.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_set_detail.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_window.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;

std::string file_place(std::string_view file, std::size_t line) {
  return std::string(file) + (line > 0 ? ", line " + std::to_string(line) : std::string());
}

namespace detail {

std::string trimmed(std::string_view s) { return tarquil::settings::detail::trim(s); }
std::string lower(std::string_view s) { return tarquil::settings::detail::lower(std::string(s)); }

bool open_data(const std::string& name, std::string* why) {
  namespace fc = crystlib::file_checks;
  unit1 = {};
  if (why) why->clear();
  // A named pipe or a device would give lines without end: refused as a
  // folder or a missing file is, with the reason.
  if (const std::string problem = fc::input_file_problem(name); !problem.empty()) {
    if (why) *why = name + ": " + problem;
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  for (std::string l;;) {
    const fc::line_status st = fc::read_line_bounded(in, l, max_data_line);
    if (st == fc::line_status::end) break;
    if (st == fc::line_status::too_long) {
      if (why)
        *why = name + ", line " + std::to_string(unit1.lines.size() + 1) + ": a line longer than " +
               std::to_string(max_data_line) + " characters";
      unit1 = {};
      return false;
    }
    if (unit1.lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    unit1.lines.push_back(std::move(l));
  }
  unit1.open = true;
  return true;
}

// Next line as text; ier -1 at the end of the file.
bool next_line(std::string& line) {
  if (unit1.next >= unit1.lines.size()) {
    tp::ier = -1;
    return false;
  }
  line = unit1.lines[unit1.next++];
  tp::ier = 0;
  return true;
}

bool open_data_file() {
  data_file_name = trimmed(data_file_name);
  std::string why;
  if (!open_data(data_file_name, &why)) {
    message_text = "! ERROR OPENING THE " + data_file_name + " FILE !" + (why.empty() ? "" : "\n" + why);
    realwin::message_box(message_text, "Error opening a file:");
    tp::io_ok = false;
    return false;
  }
  maxpoints_warned = false;
  return true;
}

std::string data_place(std::size_t line) {
  if (line == 0) line = unit1.next;
  const bool in_file = unit1.open && line >= 1 && line <= unit1.lines.size();
  return file_place(trimmed(data_file_name), in_file ? line : 0);
}

bool report(std::string_view text, std::size_t line) {
  macros::gestion_des_erreurs(data_place(line), text);
  return tp::io_ok;
}

void log_lines(const std::string& text) {
  if (!tp::log_on) return;
  main_window::write_log_file(text);
  main_window::write_log_file(" ");
}

void refuse(const std::string& box, const std::string& log, std::size_t line) {
  realwin::message_box(box, data_place(line));
  log_lines(log);
  tp::io_ok = false;
}

// Fields of a line separated by blanks or commas.
int field_count(std::string_view s) {
  int n = 0;
  bool in = false;
  for (char c : s) {
    const bool sep = c == ' ' || c == ',' || c == '\t';
    if (!sep && !in) ++n;
    in = !sep;
  }
  return n;
}

// Free-format read of the values from the next lines, continuing on further
// lines while a line holds too few; the rest of the last line is ignored.
// Returns the number of values read (ier 0 when all, -1 at the end of the
// file, positive on an unreadable field).
int read_free(std::span<float* const> out) {
  std::size_t k = 0;
  std::string line;
  while (k < out.size()) {
    if (!next_line(line)) return static_cast<int>(k);
    const int have = field_count(line);
    if (have == 0) continue;
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(have), out.size() - k);
    std::vector<ff::in_item> items;
    items.reserve(take);
    for (std::size_t j = 0; j < take; ++j) items.emplace_back(*out[k + j]);
    const ff::io_status st = ff::read(line, "*", std::span<const ff::in_item>(items));
    if (st.iostat > 0) {
      tp::ier = st.iostat;
      return static_cast<int>(k);
    }
    k += take;
  }
  tp::ier = 0;
  return static_cast<int>(k);
}

bool read_free(std::initializer_list<float*> out) { return read_free(std::span<float* const>(out.begin(), out.size())) == static_cast<int>(out.size()); }

// A header read in free format, reported with text when it fails or the
// file ends before it (a header cut short is an error).
bool read_header(std::initializer_list<float*> out, std::string_view text) {
  if (read_free(out)) return true;
  if (tp::ier <= 0) tp::ier = 1;
  report(text);
  return false;
}

// Free-format read of values from one line only.
bool read_line_values(const std::string& line, std::initializer_list<float*> out) {
  if (field_count(line) < static_cast<int>(out.size())) return false;
  std::vector<ff::in_item> items;
  for (float* p : out) items.emplace_back(*p);
  return ff::read(line, "*", std::span<const ff::in_item>(items)).iostat == 0;
}

float counting_sigma(float y) {
  const float s = std::sqrt(std::fabs(y));
  return s > 1.0e-5f ? s : 1.0f;
}

// A pattern that came out shorter than its header announced keeps the
// points read; an empty one is an error.
bool short_data(int read, int expected) {
  if (read == 0) {
    realwin::message_box("! No data point in the file !", "ERROR in file " + data_place());
    log_lines(" => ! No data point in " + trimmed(data_file_name) + " !");
    tp::io_ok = false;
    return false;
  }
  if (read < expected) {
    realwin::message_box("! " + std::to_string(read) + " points read of " + std::to_string(expected) + " !",
                         "WARNING: " + trimmed(data_file_name));
    log_lines(" => ! " + trimmed(data_file_name) + ": " + std::to_string(read) + " points read of " +
              std::to_string(expected) + " !");
  }
  return true;
}

int point_count_from_range() {
  const double v = static_cast<double>((tp::THmax - tp::THmin) / THstep) + 1.5;
  if (!std::isfinite(v) || v < -2.0e9 || v > 2.0e9) return 0;
  return static_cast<int>(v);
}

int clamp_maxpoints(int n) {
  if (n > tp::MaxPoints) {
    increase_maxpoints();
    return tp::MaxPoints;
  }
  return n;
}

namespace {

// Range checks of the start-step-end layouts; n by the point-count rule.
bool range_ok(int& n, const std::string& thmin_log) {
  if (!(tp::THmin < tp::THmax)) {
    refuse("! THmin <= THmax !", thmin_log);
    return false;
  }
  n = clamp_maxpoints(point_count_from_range());
  if (n < 2) {
    refuse("! Problem with THmin, step & THmax !", " => ! Problem with THmin, step & THmax !");
    return false;
  }
  return true;
}

}  // namespace

int read_records(std::string_view fmt, int n, int per_line, std::initializer_list<std::vector<float>*> columns) {
  for (std::vector<float>* c : columns) c->assign(static_cast<std::size_t>(n), 0.0f);
  std::string line;
  int i = 0;
  std::vector<ff::in_item> items;
  while (i < n) {
    if (!next_line(line)) return i;
    const int m = std::min(per_line, n - i);
    items.clear();
    for (int j = 0; j < m; ++j)
      for (std::vector<float>* c : columns) items.emplace_back((*c)[static_cast<std::size_t>(i + j)]);
    if (ff::read(line, fmt, std::span<const ff::in_item>(items)).iostat > 0) {
      tp::ier = 1;
      return i;
    }
    i += m;
  }
  return i;
}

int read_fixed(std::string_view fmt, int n, int per_line, std::vector<float>& a, std::vector<float>* b) {
  return b ? read_records(fmt, n, per_line, {b, &a}) : read_records(fmt, n, per_line, {&a});
}

void max_patterns_warning() {
  const std::string text = "!! Max_Patterns = " + ff::write("(I3)", {tp::Max_Patterns}) + " in Tarquil.set !!";
  realwin::message_box(text, "Warning!");
  log_lines(" => WARNING: " + text);
  open_request = false;
}

void erroneous_format() {
  realwin::message_box("! Erroneous format !", data_place());
  log_lines(" => ! Erroneous format !");
  tp::io_ok = false;
}

void fill_abscissa(int p, int n) {
  float k = 0.0f;
  for (int i = 1; i <= n; ++i, k += 1.0f) tp::X(i, p) = tp::THmin + k * THstep;
}

}  // namespace detail

using namespace detail;

namespace {
int P() { return pattern_index; }
}  // namespace

// ---------------------------------------------------------------- format numbers

void get_numero_format(std::string_view name_in, int& numero) {
  const std::string name = trimmed(name_in);
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string e = lower(name.substr(dot + 1));
  auto starts = [&](std::string_view k) { return e.compare(0, k.size(), k) == 0; };
  auto pan = [&](bool udf, bool jcp, bool csv, bool xrdml) {
    tp::PAN_file = {udf, csv, jcp, xrdml};
    numero = 13;
  };
  if (starts("xy") || starts("int")) numero = 1;
  else if (starts("sub") || starts("sim")) numero = 2;
  else if (starts("dat")) numero = tp::my_cmd_line_default_format_dat;
  else if (starts("uxd")) numero = tp::my_cmd_line_default_format_uxd;
  else if (starts("cpi")) numero = 12;
  else if (starts("udf")) pan(true, false, false, false);
  else if (starts("jcp")) pan(false, true, false, false);
  else if (starts("csv")) pan(false, false, true, false);
  else if (starts("xrdml")) pan(false, false, false, true);
  else if (starts("mpd")) numero = 53;
  else if (starts("00")) numero = 54;
  else if (starts("zlf")) { numero = 100; tp::prof_fit_type.zlf = true; }
  else if (starts("prf")) numero = tp::my_cmd_line_default_format_prf;
  else if (starts("pat")) numero = 103;
  else if (starts("gra")) numero = 104;
  else if (starts("cif")) numero = 105;
  else if (starts("mic")) numero = 201;
  else if (starts("whp")) numero = 202;
  else if (starts("ass")) numero = 203;
  else if (starts("tgf")) numero = -1;
  else if (starts("seq")) numero = -2;
}

// The formats read through lecture_fichier: the data kinds 1 to n_data_kinds,
// the raw kinds from 51, the profile files from 100 and the microstructure
// files 201 to 203.
bool test_format(int n) {
  return n == -1 || find_data_kind(n) || (n >= 51 && n <= 50 + tp::n_raw_kinds) ||
         (n >= 100 && n <= 99 + tp::n_prf_kinds) || (n >= 201 && n <= 203);
}

// ---------------------------------------------------------------- command line

namespace {
bool integer_item(const std::string& s, int& v) {
  return !s.empty() && ff::read(s, "*", {v}).iostat == 0 && s.find_first_not_of("+-0123456789") == std::string::npos;
}
void command_line_refused(const std::string& text, const std::string& caption = "") {
  realwin::message_box(text, caption);
  command_line_mode = false;
  tp::io_ok = false;
}
}  // namespace

bool ligne_commande_items(const std::vector<std::string>& items, int& format) {
  format = 0;
  if (items.empty()) return false;
  command_line_mode = true;
  if (items.size() == 1) {
    data_file_name = items[0];
    if (lower(trimmed(data_file_name)) == "last") {
      format = -1;
      data_file_name = trimmed(program_directory) + "last.tgf";
      tp::working_directory = program_directory;
      last_tgf_file = data_file_name;
      return true;
    }
    get_numero_format(data_file_name, format);
  } else {
    // The orders tried: file format [pattern]; format file [pattern].
    int f = 0, p = 0;
    const bool three = items.size() >= 3 && integer_item(items[2], p);
    if (three && integer_item(items[1], f) && !integer_item(items[0], p)) {
      data_file_name = items[0];
      integer_item(items[2], active_pattern);
    } else if (three && integer_item(items[0], f)) {
      data_file_name = items[1];
      integer_item(items[2], active_pattern);
    } else if (integer_item(items[1], f)) {
      data_file_name = items[0];
    } else if (integer_item(items[0], f)) {
      data_file_name = items[1];
    } else {
      command_line_refused("! Problem in reading the arguments !");
      return false;
    }
    format = f;
    if (!test_format(format)) {
      command_line_refused("! Erroneous Tarquil format number !");
      return false;
    }
  }
  const std::string name = trimmed(data_file_name);
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (format != -1 && (dot == std::string::npos || (slash != std::string::npos && dot < slash))) {
    command_line_refused("! No extension in the data file name !");
    return false;
  }
  std::string why;
  if (!crystlib::file_checks::exists_checked(name, &why)) {
    command_line_refused(why.empty() ? " ==> " + name + " does not exist in the current directory"
                                     : " ==> " + name + " cannot be read: " + why,
                         "WARNING:");
    return false;
  }
  return true;
}

void ligne_commande(const std::vector<std::string>& items) {
  int format = 0;
  if (!ligne_commande_items(items, format)) return;
  const std::string name = trimmed(data_file_name);
  if (lower(name).find(".buf") != std::string::npos) {
    lecture_fichier_tampon();
    if (!tp::io_ok) {
      buffer_mode = false;
      command_line_mode = false;
      return;
    }
  }
  if (format == 0) {
    command_line_refused(
        "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in tarquil.set)", "WARNING:");
    buffer_mode = false;
    return;
  }
  if (format < -1 || format > 204 || format == -2) {
    command_line_refused("! Erroneous format in command line !");
    buffer_mode = false;
    return;
  }
  if (!test_format(format)) {
    command_line_refused("! Erroneous Tarquil format number !");
    buffer_mode = false;
    return;
  }
  numero_format = format;
  if (format == -1) {
    buffer_mode = false;
    tarquil::tqr_plot::lecture_fichier_tgf();
    if (!tp::io_ok) {
      tarquil::tqr_plot::tgf_refused(trimmed(data_file_name));
      command_line_mode = false;
    }
    return;
  }
  // Microstructure files have their own frame and show the Williamson-Hall plot.
  const bool micro = format >= 201 && format <= 203;
  if (micro) {
    tp::whp_plot = mic_mode = true;
    tp::ass_plot = false;
  }
  // A profile file is read as File > Open a Rietveld file reads it.
  const bool profile = format >= 100 && format <= 105;
  if (profile) {
    tp::Num_file_format = format;
    tp::set_profile_plot_kind(format);
  }
  const auto read = micro ? lecture_mic_file : profile ? lecture_rietveld_file : lecture_fichier;
  if (buffer_mode) {
    const int n = nb_patterns;
    for (int i = 1; i <= n; ++i) {
      pattern_index = i;
      data_file_name = trimmed(tp::data_file(i).name);
      read();
      if (!tp::io_ok) {
        pattern_index = 0;
        break;
      }
    }
    if (tp::io_ok) pattern_index = nb_patterns;
    buffer_mode = false;
  } else {
    read();
  }
  if (!tp::io_ok) command_line_mode = false;
}

// ---------------------------------------------------------------- buffer file

void lecture_fichier_tampon() {
  const std::string name = trimmed(data_file_name);
  const std::string problem = crystlib::file_checks::input_file_problem(name);
  std::ifstream in;
  if (problem.empty()) in.open(name);
  if (!in.is_open()) {
    message_text = "! ERROR OPENING THE " + name + " FILE !" + (problem.empty() ? "" : "\n" + name + ": " + problem);
    realwin::message_box(message_text, "Error opening a file:");
    tp::io_ok = false;
    return;
  }
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  int n = 0;
  bool beyond = false;
  for (std::string line; crystlib::file_checks::read_line_bounded(in, line, max_data_line) ==
                         crystlib::file_checks::line_status::ok;) {
    if (n == 0) crystlib::units::drop_utf8_bom(line);  // an editor's byte-order mark
    if (trimmed(line).empty()) break;
    if (n == tp::Max_Patterns) {
      beyond = true;
      break;
    }
    // The first item: a quoted name, or the text up to a blank or a comma
    // (a slash belongs to the name: folders are written with it). A quoted
    // name ends at its quote that the line's end, a blank or a comma follows,
    // so that a name may hold the quote itself (it's "x".dat).
    std::string item = trimmed(line);
    if (item.front() == '"' || item.front() == '\'') {
      std::size_t close = item.find(item.front(), 1);
      while (close != std::string::npos && close + 1 < item.size() &&
             std::string_view(" ,\t").find(item[close + 1]) == std::string_view::npos)
        close = item.find(item.front(), close + 1);
      if (close == std::string::npos) break;
      item = item.substr(1, close - 1);
    } else {
      item = item.substr(0, item.find_first_of(" ,\t"));
    }
    if (item.empty()) break;
    const std::filesystem::path p(item);
    tp::data_file(++n).name = p.is_absolute() ? item : (folder / p).string();
  }
  if (beyond) {
    realwin::message_box("! Only the first " + std::to_string(tp::Max_Patterns) +
                             " files of the list are read (Max_Patterns) !",
                         "WARNING: " + name);
    log_lines(" => ! " + name + ": only the first " + std::to_string(tp::Max_Patterns) + " files are read !");
  }
  nb_patterns = n;
  pattern_slot_free = nb_patterns != tp::Max_Patterns;
  if (nb_patterns == 1) active_pattern = 1;
  buffer_mode = true;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- frame

void lecture_lignes_commentaires() {
  std::size_t count = 0;
  const std::size_t start = unit1.next;
  while (start + count < unit1.lines.size()) {
    std::string line = unit1.lines[start + count].substr(0, 132);
    line = trimmed(line);
    const bool comment = line.empty() || line[0] == '!' || line[0] == '#' ||
                         (line.size() >= 3 && lower(line.substr(0, 3)) == "rem");
    if (!comment) break;
    ++count;
  }
  // Reopened and positioned after the comment lines (at the end of a file
  // made only of them).
  unit1.next = start + count;
  tp::io_ok = true;
}

namespace {

void definition_legendes() {
  if (user_axis_titles) return;
  if (tp::x_is_tof) x_axis_title = "t.o.f. (microsec.)";
  else if (tp::data_energy) x_axis_title = "Energy (Kev)";
  else if (sc_prf) x_axis_title = sc_f2_data ? "sin Theta / lambda (Å-1)" : "F2obs";
  else x_axis_title = "2 Theta (deg.)";
  if (fwhm_curve || irf_curve) y_axis_title = "Fwhm (deg.)";
  else if (sc_prf && !sc_f2_data) y_axis_title = "F2calc";
  else y_axis_title = "Intensity (arb. units)";
}

}  // namespace

void get_data_file_features() {
  pattern_index = 1;
  if (!sc_scan_mode) active_pattern = 1;
  nb_patterns = active_pattern;
  tp::nombre_de_points(1) = saved_npts;
  for (int i = 1; i <= saved_npts; ++i) {
    tp::X(i, 1) = tp::tmp_X(i);
    tp::Y(i, 1) = tp::tmp_Y(i);
    tp::sigY(i, 1) = tp::tmp_sigY(i);
  }
  tp::io_ok = true;
  tp::data_file(1).name = saved_file_name;
  macros::get_name_directory(saved_file_name, tp::data_file(1).comment, tp::working_directory);
  tp::x_is_2theta = saved_x_is_2theta;
  tp::x_is_tof = saved_x_is_tof;
  single_pattern_data = true;
  definition_legendes();
  plot_title = saved_plot_title;
}

void increase_maxpoints() {
  if (maxpoints_warned) return;  // once per file
  maxpoints_warned = true;
  realwin::message_box("! Increase MaxPoints in \"Tarquil.set\" to plot all data points !", "Number of data points:");
  if (tp::log_on) {
    main_window::write_log_file(" => ! Increase MaxPoints in \"Tarquil.set\" to plot all data points !");
    main_window::write_log_file("");
  }
}

namespace {
// The extension of a file name: the text after the last full stop of its
// name (not of its folder); blank when there is none.
std::string extension_of(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return trimmed(name.substr(dot + 1));
}

// Legend number: one digit below 10, two from 10 to 99, none from 100 on.
std::string legend_number(int k) { return k < 100 ? std::to_string(k) : std::string(); }
}  // namespace

// ---------------------------------------------------------------- data kinds

namespace {
void read_socabim_single() { data_socabim("single"); }
// Kind 13 is a family: the extension flags set by the frame pick the reader,
// a file without extension is the older Philips layout.
void read_panalytical_family() {
  const std::string ext = extension_of(data_file_name);
  if (tp::PAN_file.UDF) data_panalytical_udf();
  else if (tp::PAN_file.JCP) data_panalytical_jcp();
  else if (tp::PAN_file.CSV) data_panalytical_csv();
  else if (tp::PAN_file.XRDML) data_panalytical_xrdml();
  else if (ext.empty()) data_old_philips();
  else {
    realwin::message_box("! No reader of format 13 for the extension \"" + ext + "\" (udf, jcp, csv, xrdml or none) !",
                         "ERROR in file " + data_file_name);
    tp::io_ok = false;
  }
}

void lecture_fichier_format1();
void lecture_fichier_instrm0();
void lecture_fichier_instrm1();
void lecture_fichier_instrm3();
void lecture_fichier_instrm4();
void lecture_fichier_instrm5();
void data_cpi();

// The descriptions say which instrument code (INSTRM) of the engine a kind's
// layout is; engine_code holds the same number for the code.
constexpr data_kind kinds[] = {
    {1, "*.XY;*.DAT;*.BGR;*.EPF;*.XYN", " X,Y data + INSTRM=10", lecture_fichier_format1, 10, false},
    {2, "*.DAT;*.SUB;*.SIM;*.BAC", " INSTRM=0: Free F.(Ti,step,Tf)", lecture_fichier_instrm0, 0, true},
    {3, "*.DAT", " INSTRM=1: fixed step, older layout", lecture_fichier_instrm1, 1, true},
    {4, "*.DAT", " INSTRM=3: fixed step with titles", lecture_fichier_instrm3, 3, true},
    {5, "*.DAT", " INSTRM=4: synchrotron counts", lecture_fichier_instrm4, 4, true},
    {6, "*.DAT", " INSTRM=5: counts with monitor", lecture_fichier_instrm5, 5, true},
    {7, "*.DAT", " INSTRM=6: multi-detector neutron", lecture_fichier_instrm6, 6, true},
    {8, "*.DAT", " INSTRM=8: neutron counts (PSI)", lecture_fichier_instrm8, 8, true},
    {9, "*.UXD", " INSTRM=9: RX (Socabim)", read_socabim_single, 9, true},
    {10, "*.DAT", " INSTRM=11: Variable Time step", lecture_fichier_instrm11, 11, true},
    {11, "*.DAT;*.GSS;*.GSA", " GSAS data", read_gsas, 12, false},
    {12, "*.CPI", " CPI (Xrays)", data_cpi, -1, false},
    {13, "*.UDF;*.XRDML;*.JCP;*.CSV", " PANalytical / Philips formats", read_panalytical_family, 13, true},
    {14, "*.DAT", " INSTRM=14: TOF banks norm. data", lecture_fichier_instrm14, 14, false}};
// The store keeps one settings row a kind: a kind added to the table without
// n_data_kinds (or the other way round) does not compile, nor a row out of
// its place.
static_assert(std::size(kinds) == tp::n_data_kinds);
constexpr bool numbered_in_order() {
  for (std::size_t k = 0; k < std::size(kinds); ++k)
    if (kinds[k].number != static_cast<int>(k) + 1) return false;
  return true;
}
static_assert(numbered_in_order());
}  // namespace

std::span<const data_kind> data_kinds() { return kinds; }

const data_kind* find_data_kind(int number) {
  return number >= 1 && number <= static_cast<int>(std::size(kinds)) ? &kinds[number - 1] : nullptr;
}

// Every pattern keeps its own column of deviations (format 14).
void force_sigma_arrays() {
  if (tp::sigma_arrays && tp::sigY.size(1) >= tp::MaxPoints && tp::sigY.size(2) >= tp::Max_Patterns) return;
  tp::sigma_arrays = true;
  tp::sigY = tp::farray<float, 2>(tp::MaxPoints, tp::Max_Patterns);
  tp::sigma = tp::farray<bool, 1>(tp::Max_Patterns);
  tp::raw_sigma = tp::farray<bool, 1>(tp::Max_Patterns);
  for (int j = 1; j <= tp::Max_Patterns; ++j) {
    tp::sigma(j) = false;
    tp::raw_sigma(j) = false;
  }
}

void lecture_fichier() {
  namespace tw = tarquil::tqr_window_services;
  if (!open_data_file()) return;
  if (!buffer_mode) {
    if (!another_scan) {
      ++pattern_index;
      ++nb_patterns;
    }
    if (nb_patterns == 1 && !sc_scan_mode) active_pattern = 1;
    pattern_slot_free = pattern_index + 2 != tp::Max_Patterns;
  }
  if (!slot_in_store()) return;
  // The multi-detector sets replace what was loaded.
  const bool detector_set = numero_format >= 51 && numero_format <= 53;
  if (detector_set && !buffer_mode) pattern_index = nb_patterns = active_pattern = 1;
  const int p = pattern_index;
  // A reader that may write the slot of a loaded reflexion list drops it.
  if (reflexion_slot >= p || numero_format == 56) reflexion_slot_taken(reflexion_slot);
  column_patterns = false;
  multi_scan_file = false;
  tp::data_file(p).name = data_file_name;
  tp::data_file(p).format = numero_format;
  tp::data_file(p).comment.clear();
  extra_patterns = 0;
  // Extension flags: exactly "udf"/"UDF" and so on (mixed case sets none).
  const std::string ext = extension_of(data_file_name);
  {
    auto is = [&](std::string_view up, std::string_view lo) {
      return ext.compare(0, up.size(), up) == 0 || ext.compare(0, lo.size(), lo) == 0;
    };
    tp::PAN_file = {is("UDF", "udf"), is("CSV", "csv"), is("JCP", "jcp"), is("XRDML", "xrdml")};
  }
  if (!tp::PAN_file.JCP) lecture_lignes_commentaires();
  if (!command_line_mode) tw::create_reading_data_box("read");
  tp::raw_sigma(p) = false;
  tp::io_ok = true;
  if (numero_format == 14) force_sigma_arrays();
  if (numero_format == 9 || numero_format == 56) scan_file_reading = true;
  const int index_at_read = pattern_index, count_at_read = nb_patterns;
  if (const data_kind* kind = find_data_kind(numero_format)) {
    kind->read();
  } else {
    switch (numero_format) {
      case 51: data_esrf_multi_analysers(); break;
      case 52: {
        widen_store_for_counters(50, 80, 5000);
        int count = 50;
        lecture_fichier_format52(count);
        if (tp::io_ok) pattern_index = count;
        break;
      }
      case 53:
        widen_store_for_counters(70, 75, 2500);
        read_mpd();
        break;
      case 54: lecture_fichier_format54(); break;
      case 55: lecture_fichier_format55(); break;
      case 56: data_socabim("multi"); break;
      case 57: lecture_fichier_format57(); break;
      default:
        realwin::message_box("! Erroneous Tarquil format number !", "ERROR in file " + data_file_name);
        tp::io_ok = false;
        break;
    }
  }
  // A value the plot cannot use (not finite, or beyond 1E+20) refuses the
  // file; the patterns loaded before it stay as they were.
  if (tp::io_ok && !check_loaded_points(1, pattern_index)) {
    // The slots the reader took are given back with the one of this file
    // below. A file of several patterns was read from the first slot over
    // what was loaded: the store is emptied rather than left half replaced
    // (a file of intensity columns is refused by its reader before it
    // replaces anything).
    const bool from_first_slot = column_patterns || multi_scan_file || detector_set;
    pattern_index = from_first_slot ? 1 : index_at_read;
    nb_patterns = from_first_slot ? 1 : count_at_read;
  }
  // What the frame records whatever the reader's outcome.
  {
    const int q = pattern_index;
    const data_kind* kind = find_data_kind(numero_format);
    if (q >= 1 && q <= tp::Max_Patterns) {
      if (kind || numero_format == 56) single_pattern_data = true;
      if (numero_format == 1) tp::sigma(q) = !column_patterns;
      else if ((numero_format >= 2 && numero_format <= 13) || numero_format == 56) tp::sigma(q) = true;
      if (kind && kind->records_code) tp::ZV_Format(q) = kind->engine_code;
      if (numero_format == 56) tp::ZV_Format(q) = 9;
      if (numero_format == 14) tof_bank_set = true;
      if (numero_format == 54 || numero_format == 55) {
        single_pattern_data = true;
        tp::sigma(q) = true;
      }
      if (numero_format == 57 && tp::io_ok) {  // a refused scan file leaves no scan mode
        single_pattern_data = sc_scan_mode = user_axis_titles = scan_axis_not_2theta = true;
        tp::sigma(q) = true;
      }
      if (detector_set && tp::io_ok) {
        (numero_format == 51 ? multianalyser_set : numero_format == 52 ? multicounter_set : multicounter_70_set) =
            true;
        single_pattern_data = false;
        nb_patterns = q;
        for (int k = 1; k <= q; ++k) tp::sigma(k) = false;
      }
    }
  }
  unit1 = {};
  if (!tp::io_ok) {
    if (!buffer_mode) {
      pattern_index = std::max(0, pattern_index - 1);
      nb_patterns = std::max(0, nb_patterns - 1);
    }
    scan_file_reading = false;
    tw::destroy_reading_data_box();
    return;
  }
  // A raw pattern of a single-pattern format is what the single-peak fit
  // takes: its starting models are then also written as fit input files.
  tp::file_ZELFIT = single_pattern_data;
  const int q = pattern_index;
  if (detector_set) {
    for (int k = 1; k <= q; ++k)
      tp::data_file(k) = {numero_format, data_file_name, "",
                          (numero_format == 51 ? "analyser_" : "counter_") + legend_number(k)};
  } else if (numero_format == 11 && !trimmed(tp::data_file(q).comment).empty()) {
    tp::data_file(q).comment = "BANK_" + legend_number(q);
  } else if (numero_format == 13 && multi_scan_file) {
    for (int k = 1; k <= q; ++k) tp::data_file(k).comment = "scan_#" + legend_number(k);
  } else if (numero_format == 14) {
    for (int k = 1; k <= q; ++k) tp::data_file(k).comment = "BANK_" + legend_number(k);
  } else if (column_patterns) {
    for (int k = 1; k <= q; ++k) {
      tp::data_file(k).comment = "column " + ff::write("(I2)", {k + 1});
      tp::trace_pattern(k) = true;  // every column is offered ticked
    }
    if (q <= 80) {
      dialog_rows = 2 * (q + extra_patterns) + 2;
      if (!command_line_mode) tw::dialog_box_select_files();
    }
  } else if (numero_format == 56 && scan_file_reading) {
    for (int k = 1; k <= q; ++k) tp::data_file(k).comment = "scan_#" + legend_number(k);
  } else if (!sc_scan_mode) {
    std::string dir;
    macros::get_name_directory(tp::data_file(q).name, tp::data_file(q).comment, dir);
    short_file_name = tp::data_file(q).comment;
    tp::working_directory = dir;
  }
  scan_file_reading = false;
  definition_legendes();
  const int n = tp::nombre_de_points(q);
  if (tp::sigma_arrays && tp::sigma(q) && n > 0 && numero_format != 14 && numero_format != 11 &&
      numero_format != 56 && numero_format != 57 && !column_patterns && !multi_scan_file)
    for (int i = 1; i <= n; ++i) tp::sigY(i, q) = tp::sigY(i, 1);
  if (tp::longueur_d_onde(q) < 1.0e-6f) tp::longueur_d_onde(q) = tp::alpha1;
  // A scan file made its backup of the scan it shows.
  if (numero_format != 57) {
    for (int i = 1; i <= n; ++i) {
      tp::tmp_X(i) = tp::X(i, q);
      tp::tmp_Y(i) = tp::Y(i, q);
      tp::tmp_sigY(i) = tp::sigY(i, 1);
    }
    saved_npts = n;
    saved_x_is_2theta = tp::x_is_2theta;
    saved_x_is_tof = tp::x_is_tof;
    saved_plot_title = plot_title;
    if (active_pattern != 0 && active_pattern <= tp::Max_Patterns) {
      saved_format = tp::data_file(active_pattern).format;
      saved_file_name = tp::data_file(active_pattern).name;
    }
  }
  // The slots read are shown (the column choice and a scan file set their
  // own), and the plot counts what it shows.
  if (!column_patterns && !(numero_format == 57 && another_scan)) {
    const bool whole_set = detector_set || numero_format == 14 || numero_format == 56 || (numero_format == 13 && multi_scan_file);
    for (int k = whole_set ? 1 : q; k <= q; ++k) tp::trace_pattern(k) = true;
  }
  tp::nb_pattern_to_plot = 0;
  for (int k = 1; k <= nb_patterns && k <= tp::Max_Patterns; ++k)
    if (tp::trace_pattern(k)) ++tp::nb_pattern_to_plot;
  last_file_name = trimmed(short_file_name);
  if (!command_line_mode) tw::create_reading_data_box("process");
}

// ---------------------------------------------------------------- format 1

namespace detail {
namespace {

// Abscissa kind from the first abscissa of the current pattern.
void abscissa_kind() {
  const int p = pattern_index;
  if (tp::X(1, p) > 180.0f) {
    if (!column_patterns && p != 1 && !tp::x_is_tof) {
      refuse("! Constant wavelength data cannot be mixed with time of flight data !",
             " => ! Problem: constant wavelength data cannot be mixed with time of flight data !");
      return;
    }
    tp::x_is_tof = true;
    tp::x_is_2theta = false;
    tp::data_energy = false;
  } else if (tp::x_is_tof) {
    refuse("! Constant wavelength data cannot be mixed with time of flight data !",
           " => ! Problem: constant wavelength data cannot be mixed with time of flight data !");
  }
}

}  // namespace
// An unreadable data line is an error naming it.
void bad_line(std::string_view text) {
  tp::ier = 1;
  report(std::string(text) + " (line " + std::to_string(unit1.next) + ")");
}
namespace {

// Whether a field of the line reads as a number that is not finite or
// beyond point_limit.
bool line_holds_unusable_number(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t b = line.find_first_not_of(" ,\t;\r", i);
    if (b == std::string::npos) break;
    const std::size_t e = std::min(line.find_first_of(" ,\t;\r", b), line.size());
    std::string field = line.substr(b, e - b);
    for (char& c : field)
      if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (end != field.c_str() && *end == '\0' && !(std::fabs(v) <= point_limit)) return true;
    i = e;
  }
  return false;
}

}  // namespace

}  // namespace

namespace {
bool unusable(float v) { return !(std::fabs(v) <= point_limit); }
// Refuses the file for the value of point i that the plot cannot use,
// naming the line of the file that holds it where the file is text.
void refuse_unusable(const char* what, float value, int i) {
  std::ostringstream v;
  v << value;
  std::string where = "point " + std::to_string(i);
  for (std::size_t l = 0; l < unit1.lines.size(); ++l)
    if (line_holds_unusable_number(unit1.lines[l])) {
      where = "line " + std::to_string(l + 1) + ": \"" + trimmed(unit1.lines[l]).substr(0, 120) + "\"";
      break;
    }
  const std::string text = "! " + std::string(what) + " = " + v.str() +
                           " is not a finite number of at most 1E+20 in magnitude, at " + where + " !";
  realwin::message_box(text, "ERROR in file " + trimmed(data_file_name));
  log_lines(" => " + text + " (" + trimmed(data_file_name) + ")");
  tp::io_ok = false;
}
}  // namespace

bool check_loaded_points(int first, int last) {
  const bool own_sigma = tp::sigY.size(2) >= last;
  for (int k = std::max(first, 1); k <= last; ++k) {
    const int n = std::min(tp::nombre_de_points(k), tp::X.size(1));
    for (int i = 1; i <= n; ++i) {
      // The readers leave the deviations of the pattern read in column 1
      // (the frame copies them to the pattern's own column afterwards).
      const float s = k == last ? tp::sigY(i, 1) : 0.0f, sk = own_sigma ? tp::sigY(i, k) : 0.0f;
      const float x = tp::X(i, k), y = tp::Y(i, k);
      const char* what = unusable(x) ? "X" : unusable(y) ? "Y" : unusable(s) || unusable(sk) ? "sigma" : nullptr;
      if (!what) continue;
      refuse_unusable(what, unusable(x) ? x : unusable(y) ? y : unusable(s) ? s : sk, i);
      return false;
    }
  }
  return true;
}

namespace {

void lecture_fichier_format1() {
  const int p = P();
  std::string ext;
  {
    const std::size_t slash = data_file_name.find_last_of("/\\");
    const std::size_t dot = data_file_name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = lower(data_file_name.substr(dot));
  }
  std::string line;
  unit1.next = 0;
  if (!next_line(line)) {
    short_data(0, 0);
    return;
  }
  std::size_t heading_lines = 0;  // of an "XYDATA" file
  if (line.compare(0, 6, "XYDATA") == 0) {
    if (!next_line(line)) { short_data(0, 0); return; }
    plot_title = trimmed(line);
    for (int k = 0; k < 4; ++k)
      if (!next_line(line)) { short_data(0, 0); return; }
    while (unit1.next < unit1.lines.size() && !unit1.lines[unit1.next].empty() && unit1.lines[unit1.next][0] == '!')
      ++unit1.next;
    heading_lines = unit1.next;
  } else if (line.compare(0, 7, "GENERAL") == 0 && ext.compare(0, 4, ".int") == 0) {
    unit1.next = 2;
  } else if (line.compare(0, 4, "IGOR") == 0 && ext.compare(0, 4, ".int") == 0) {
    // Two more header lines, then X Y lines up to "END".
    for (int k = 0; k < 2; ++k)
      if (!next_line(line)) { short_data(0, 0); return; }
    int count = 0;
    bool full = false;
    while (next_line(line)) {
      if (line.compare(0, 3, "END") == 0) break;
      if (count == tp::MaxPoints) {
        full = true;
        break;
      }
      float x = 0, y = 0;
      if (!read_line_values(line, {&x, &y})) { bad_line("Error reading X and Y data"); return; }
      if (count > 0 && std::fabs(x - tp::X(count, p)) < 1.0e-6f) continue;
      ++count;
      tp::X(count, p) = x;
      tp::Y(count, p) = y;
      tp::sigY(count, 1) = counting_sigma(y);
    }
    if (full) increase_maxpoints();
    if (!short_data(count, count)) return;
    tp::nombre_de_points(p) = count;
    return;
  } else {
    std::string l2;
    if (next_line(l2) && l2.compare(0, 10, "----------") == 0) {
      unit1.next = 2;
    } else {
      unit1.next = 0;
      lecture_lignes_commentaires();
    }
  }
  // The first data line decides the layout. Its columns are counted as the
  // free-format read takes them, a tab or a comma separating two as a blank
  // does (a tab- or comma-separated x y file is not one column of counts).
  if (!next_line(line)) { short_data(0, 0); return; }
  int ncol = 0;
  {
    std::string blanks = line;
    for (char& c : blanks)
      if (c == '\t' || c == ',') c = ' ';
    macros::nombre_de_colonnes(blanks, ncol);
  }
  if (!tp::io_ok) return;
  if (heading_lines > 0) {
    // The heading is fixed; when its last lines read as points of the data,
    // they are not read as such: the user is told.
    const std::vector<std::string> heading(unit1.lines.begin(),
                                           unit1.lines.begin() + static_cast<std::ptrdiff_t>(heading_lines));
    const std::string notice =
        crystlib::diffraction_patterns_mod::heading_swallows_data(heading, ncol, trimmed(data_file_name));
    if (!notice.empty()) {
      realwin::message_box(notice, "WARNING: " + trimmed(data_file_name));
      log_lines(" => " + notice);
    }
  }
  int i = 0;
  if (ext.compare(0, 4, ".chi") == 0) {
    for (int k = 0; k < 2; ++k)
      if (!next_line(line)) { tp::ier = 1; report("! Error reading header line !"); return; }
    float fn = 0;
    if (!read_free({&fn})) { tp::ier = 1; report(" ! Error reading the number of points (line 4) !"); return; }
    const int expected = fn >= 0.0f && fn < 2.0e9f ? static_cast<int>(fn) : 0;
    const int n = clamp_maxpoints(expected);
    if (n <= 0) { short_data(0, 0); return; }
    for (i = 1; i <= n; ++i) {
      if (!next_line(line)) break;
      if (!read_line_values(line, {&tp::X(i, p), &tp::Y(i, p)})) { bad_line("Error reading X and Y data"); return; }
      if (i > 1 && std::fabs(tp::X(i, p) - tp::X(i - 1, p)) < 1.0e-6f) {
        message_text = "!! Continuous points have same X = " + ff::write("(F12.5)", {tp::X(i, p)}) + " values !!";
        realwin::message_box(trimmed(message_text), "Tarquil: " + data_place());
        tp::io_ok = false;
        return;
      }
      tp::sigY(i, 1) = counting_sigma(tp::Y(i, p));
    }
    const int got = i - 1;
    if (!short_data(got, n)) return;
    tp::nombre_de_points(p) = got;
    return;
  }
  const int maxp = tp::MaxPoints;
  --unit1.next;  // the first data line is read again as a point
  if (ncol == 1) {
    while (i < maxp && next_line(line)) {
      if (trimmed(line).empty()) break;
      float y = 0;
      if (!read_line_values(line, {&y})) { bad_line(i == 0 ? "Error reading X and Y data" : "Error reading Y data"); return; }
      ++i;
      tp::X(i, p) = static_cast<float>(i);
      tp::Y(i, p) = y;
      tp::sigY(i, 1) = counting_sigma(y);
    }
  } else if (ncol == 2) {
    while (i < maxp && next_line(line)) {
      float x = 0, y = 0;
      if (!read_line_values(line, {&x, &y})) {
        if (i == 0) { bad_line("Error reading X and Y data"); return; }
        --unit1.next;
        break;  // a line that is not a point ends the data
      }
      ++i;
      tp::X(i, p) = x;
      tp::Y(i, p) = y;
      tp::sigY(i, 1) = counting_sigma(y);
    }
    tp::ZV_Format(p) = 10;
  } else if (ncol == 3) {
    while (i < maxp && next_line(line)) {
      if (trimmed(line).empty()) break;
      float x = 0, y = 0, s = 0;
      if (!read_line_values(line, {&x, &y, &s})) { bad_line("Error reading X, Y and sigmas data"); return; }
      if (i > 0 && std::fabs(x - tp::X(i, p)) < 1.0e-6f) continue;
      ++i;
      tp::X(i, p) = x;
      tp::Y(i, p) = y;
      // A deviation that is not a number stays for the frame's check to refuse.
      tp::sigY(i, 1) = s > 1.0e-5f || !std::isfinite(s) ? s : 1.0f;
    }
    tp::ZV_Format(p) = 10;
    tp::raw_sigma(p) = true;
  } else {
    column_patterns = true;
    const int npat = std::min(ncol - 1, tp::Max_Patterns);
    if (ncol - 1 > tp::Max_Patterns) {
      realwin::message_box("! Only the first " + std::to_string(tp::Max_Patterns) +
                               " intensity columns are read (Max_Patterns) !",
                           "WARNING: " + data_file_name);
      log_lines(" => ! " + data_file_name + ": only the first " + std::to_string(tp::Max_Patterns) +
                " intensity columns are read !");
    }
    // The file's patterns replace the loaded ones from slot 1: the rows are
    // read aside and go into the store only once the whole file has read,
    // so that a file refused part way leaves the loaded patterns as they were.
    const std::size_t width = static_cast<std::size_t>(npat + 1);
    std::vector<float> v(width), rows;
    while (i < maxp && next_line(line)) {
      if (trimmed(line).empty()) break;
      std::vector<ff::in_item> items;
      for (float& f : v) items.emplace_back(f);
      if (field_count(line) < npat + 1 || ff::read(line, "*", std::span<const ff::in_item>(items)).iostat != 0) {
        bad_line("Error reading X and Y data");
        return;
      }
      if (i > 0 && std::fabs(v[0] - rows[rows.size() - width]) < 1.0e-6f) continue;
      ++i;
      rows.insert(rows.end(), v.begin(), v.end());
      for (std::size_t k = 0; k < width; ++k)
        if (unusable(v[k])) {
          refuse_unusable(k == 0 ? "X" : "Y", v[k], i);
          return;
        }
    }
    if (!short_data(i, i)) return;
    for (int j = 1; j <= i; ++j) {
      const float* row = &rows[static_cast<std::size_t>(j - 1) * width];
      for (int k = 1; k <= npat; ++k) {
        tp::X(j, k) = row[0];
        tp::Y(j, k) = row[k];
      }
    }
    pattern_index = npat;
    for (int k = 1; k <= npat; ++k) tp::nombre_de_points(k) = i;
    // Each pattern's deviations by the counting rule, in its own column
    // when the store keeps one per pattern; column 1 holds the first.
    for (int k = npat; k >= 1; --k) {
      const int col = tp::sigma_arrays ? k : 1;
      for (int j = 1; j <= i; ++j) tp::sigY(j, col) = counting_sigma(tp::Y(j, k));
    }
    if (i == maxp && unit1.next < unit1.lines.size()) increase_maxpoints();
    abscissa_kind();
    return;
  }
  if (i == maxp && unit1.next < unit1.lines.size() && !trimmed(unit1.lines[unit1.next]).empty()) increase_maxpoints();
  if (!short_data(i, i)) return;
  tp::nombre_de_points(p) = i;
  abscissa_kind();
}

}  // namespace

// ---------------------------------------------------------------- codes 0 to 5

namespace {
// Free-format intensities Y(1..n); returns the number read.
int read_intensities(int p, int n) {
  std::vector<float*> out(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) out[static_cast<std::size_t>(i - 1)] = &tp::Y(i, p);
  return read_free(std::span<float* const>(out));
}
bool intensities_read(int got, int n) {
  if (got < n && tp::ier > 0) {
    bad_line("Error reading the intensities");
    return false;
  }
  return short_data(got, n);
}

void lecture_fichier_instrm0() {
  const int p = P();
  std::string line;
  bool found = false;
  for (int k = 0; k < 15 && !found; ++k) {
    if (!next_line(line)) break;
    if (trimmed(line).empty()) continue;
    int nf = 0;
    macros::nombre_de_colonnes(line.substr(0, 132), nf);
    if (!tp::io_ok) {
      realwin::message_box(" Error reading the \"2Theta_min step 2Theta_max\" line", "ERROR in file " + data_place());
      return;
    }
    if (!read_line_values(line, {&tp::THmin, &THstep, &tp::THmax})) continue;
    found = true;
    if (nf >= 4) {
      std::string rest = trimmed(line);
      for (int w = 0; w < 3; ++w) {
        const std::size_t b = rest.find_first_of(" ,");
        rest = b == std::string::npos ? std::string() : trimmed(rest.substr(b + 1));
      }
      plot_title = rest;
    }
  }
  if (!found) {
    tp::ier = 99;
    report(" Error reading the \"2Theta_min step 2Theta_max\" line");
    return;
  }
  int n = 0;
  if (!range_ok(n, " => Problem: ! THmin <= THmax !")) return;
  const int got = read_intensities(p, n);
  if (!intensities_read(got, n)) return;
  tp::io_ok = true;
  fill_abscissa(p, got);
  for (int i = 1; i <= got; ++i) tp::sigY(i, 1) = counting_sigma(tp::Y(i, p));
  tp::nombre_de_points(p) = got;
}
// Codes 1 and 3: pairs of counters and intensities, ten a line.
bool read_counter_pairs(int p, int n, std::string_view fmt, bool sum) {
  std::vector<float> y, c;
  const int got = read_fixed(fmt, n, 10, y, &c);
  if (!intensities_read(got, n)) return false;
  double total = 0;
  for (int i = 1; i <= got; ++i) {
    float yi = y[static_cast<std::size_t>(i - 1)], ci = c[static_cast<std::size_t>(i - 1)];
    if (yi <= 1.0e-5f) yi = 1.0f;
    if (ci <= 1.0e-5f) ci = 1.0f;
    total += ci;
    tp::Y(i, p) = yi;
    tp::sigY(i, 1) = std::sqrt(std::fabs(yi) / ci);
  }
  fill_abscissa(p, got);
  if (sum) tp::mean_counters = static_cast<float>(total / got);
  tp::io_ok = true;
  tp::raw_sigma(p) = true;
  NPTS_read = got;
  return true;
}

void lecture_fichier_instrm1() {
  const int p = P();
  if (!read_header({&tp::THmin, &THstep, &tp::THmax}, " Error reading the \"2Theta_min step 2theta_max\" line")) return;
  int n = 0;
  if (!range_ok(n, " => Problem: THmin <= THmax !")) return;
  if (!read_counter_pairs(p, n, "(10(F2.0,F6.0))", true)) return;
  tp::nombre_de_points(p) = NPTS_read;
}

void lecture_fichier_instrm3() {
  const int p = P();
  std::string line;
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 1"); return; }
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 2"); return; }
  plot_title = line.size() > 32 ? trimmed(line.substr(32)) : std::string();
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 3"); return; }
  float v[9] = {};
  if (!read_header({&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]}, "Error reading line 4")) return;
  tp::THmin = v[2];
  THstep = v[8];
  if (tp::THmin > 180.0f) {
    refuse("! Erroneous format: THmin > 180.00 !", " => ! Erroneous format: THmin > 180.00 !");
    return;
  }
  int count = 0;
  if (!next_line(line) || ff::read(line, "(I4)", {count}).iostat != 0) {
    tp::ier = 1;
    report("Error reading line 5");
    return;
  }
  const int n = clamp_maxpoints(count);
  if (n <= 0) { short_data(0, 0); return; }
  if (!read_counter_pairs(p, n, "(10(F2.0,F8.0))", false)) return;
  if (tp::X(NPTS_read, p) > 180.0f) {
    refuse("! Erroneous format: THmax > 180.00 !", " => ! Erroneous format: THmax > 180.00 !");
    return;
  }
  tp::nombre_de_points(p) = NPTS_read;
}

void lecture_fichier_instrm4() {
  const int p = P();
  if (!read_header({&tp::THmin, &THstep, &tp::THmax}, "Error reading the \"2Theta_min step 2Theta_max\" line")) return;
  int n = 0;
  if (!range_ok(n, " => Problem: ! THmin <= THmax !")) return;
  // Pairs of lines: ten intensities, then their ten standard deviations.
  std::string line;
  int i = 0;
  while (i < n) {
    const int m = std::min(10, n - i);
    float y[10] = {}, s[10] = {};
    std::vector<ff::in_item> iy, is;
    for (int j = 0; j < m; ++j) {
      iy.emplace_back(y[j]);
      is.emplace_back(s[j]);
    }
    if (!next_line(line)) break;
    if (ff::read(line, "(10F8.0)", std::span<const ff::in_item>(iy)).iostat > 0) { bad_line("Error reading the intensities"); return; }
    if (!next_line(line)) break;
    if (ff::read(line, "(10F8.1)", std::span<const ff::in_item>(is)).iostat > 0) { bad_line("Error reading the standard deviations"); return; }
    for (int j = 0; j < m; ++j) {
      tp::Y(i + j + 1, p) = y[j];
      tp::sigY(i + j + 1, 1) = s[j];
    }
    i += m;
  }
  if (!short_data(i, n)) return;
  for (int k = 1; k <= i; ++k) {
    if (tp::Y(k, p) < 1.0e-5f) tp::Y(k, p) = k > 1 ? tp::Y(k - 1, p) : 1.0f;
    if (tp::sigY(k, 1) < 1.0e-5f) tp::sigY(k, 1) = 1.0f;
  }
  fill_abscissa(p, i);
  tp::io_ok = true;
  tp::raw_sigma(p) = true;
  NPTS_read = i;
  tp::nombre_de_points(p) = i;
}

void lecture_fichier_instrm5() {
  const int p = P();
  std::string line;
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 1"); return; }
  plot_title = trimmed(line);
  for (int k = 0; k < 2; ++k)
    if (!next_line(line)) { tp::ier = 1; report("Error reading lines 2 & 3"); return; }
  float a = 0, b = 0, m1 = 0, m2 = 0;
  int flag = 0;
  if (!next_line(line) || ff::read(line, "(I6,1X,2F10.3,I5,2F10.1)", {NPTS_read, a, b, flag, m1, m2}).iostat != 0) {
    tp::ier = 1;
    report("Error reading line 4");
    return;
  }
  if (!read_header({&tp::THmin, &THstep, &tp::THmax}, "Error reading the \"2Theta_min step 2Theta_max\" line")) return;
  int n = 0;
  if (!range_ok(n, " => ! THmin <= THmax !")) return;
  const int got = read_intensities(p, n);
  if (!intensities_read(got, n)) return;
  fill_abscissa(p, got);
  tp::io_ok = true;
  if (flag == 0) {
    // Intensities scaled by M1 / M2 from counts: their variance is
    // (M1 / M2) Y, as the engine and the library read this layout.
    const float f = (m1 > 1.0f && m2 > 1.0f) ? m1 / m2 : 1.0f;
    for (int i = 1; i <= got; ++i) tp::sigY(i, 1) = counting_sigma(f * tp::Y(i, p));
  } else {
    std::vector<float> s;
    const int gs = read_fixed("(10F8.2)", got, 10, s, nullptr);
    if (gs < got) {
      if (tp::ier > 0) { bad_line("Error reading the standard deviations"); return; }
      short_data(gs, got);
      if (gs == 0) { tp::io_ok = false; return; }
    }
    for (int i = 1; i <= gs; ++i) tp::sigY(i, 1) = s[static_cast<std::size_t>(i - 1)];
    tp::raw_sigma(p) = true;
    tp::nombre_de_points(p) = gs;
    return;
  }
  tp::nombre_de_points(p) = got;
}

}  // namespace

// ---------------------------------------------------------------- CPI

namespace {

void data_cpi() {
  const int p = P();
  std::string line;
  if (!next_line(line)) { tp::ier = 1; report(": line 1 (comment)"); return; }
  if (!read_header({&tp::THmin}, ": line 2 (2Theta_min)")) return;
  if (!read_header({&tp::THmax}, ": line3 (2Theta_max")) return;
  if (tp::THmax <= tp::THmin) {
    refuse("! THmin <= THmax !", " => Problem: ! THmin <= THmax !");
    return;
  }
  if (!read_header({&THstep}, ": line 4 (2theta_step)")) return;
  int n = clamp_maxpoints(point_count_from_range());
  tp::nombre_de_points(p) = n;
  if (n <= 1) {
    refuse("! Problem with THmin, step & THmax !", " => ! Problem with THmin, step & THmax !");
    return;
  }
  if (!next_line(line)) { tp::ier = 1; report(": line 5 (target)"); return; }
  if (!read_header({&tp::longueur_d_onde(p)}, ": line 6 (wavelength)")) return;
  for (;;) {
    if (!next_line(line)) { short_data(0, n); return; }
    if (line.compare(0, 8, "SCANDATA") == 0) break;
  }
  int got = 0;
  for (int i = 1; i <= n; ++i) {
    float y = 0;
    if (read_free({&y})) {
      tp::Y(i, p) = y;
    } else {
      if (tp::ier > 0) { bad_line("Error reading the counts"); return; }
      break;
    }
    got = i;
    tp::X(i, p) = tp::THmin + static_cast<float>(i - 1) * THstep;
    tp::sigY(i, 1) = counting_sigma(y);
  }
  if (!short_data(got, n)) return;
  tp::nombre_de_points(p) = got;
  tp::io_ok = true;
}

}  // namespace

}  // namespace tarquil::tqr_file
