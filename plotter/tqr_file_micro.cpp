// Microstructure files: the reading frame of formats 201 to 204, their three
// readers, the Williamson-Hall / size-strain conversions and the plot-file
// writer. Every reader keeps within the store: points beyond MaxPoints are
// dropped with the store's warning, labels beyond MaxRefl are not kept.
#include "plotter/tqr_file_micro.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_window.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

constexpr const char* whp_line = "! beta_star (A-1) = f[d_star(A-1)]";
constexpr const char* ass_line = "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]";

// The index arrays, one entry a point.
void fresh_labels() {
  hkl_h = crystlib::farray<int, 1>(tp::MaxPoints);
  hkl_k = crystlib::farray<int, 1>(tp::MaxPoints);
  hkl_l = crystlib::farray<int, 1>(tp::MaxPoints);
}

// An index read from a file, rounded; false when it is not a number or
// lies beyond any reflexion's index.
bool index_of(float v, int& out) {
  if (!std::isfinite(v) || std::fabs(v) > 99999.0f) return false;
  out = static_cast<int>(std::lround(v));
  return true;
}

// An index in 3 columns, or with a blank before it when it needs more, so
// that a label and a plot file always keep the indices apart.
std::string index_text(int v) {
  return v >= -99 && v <= 999 ? ff::write("(I3)", {v}) : " " + std::to_string(v);
}

// The label of point i: "(", the three indices in 3 columns, ")"; points
// beyond the store's reflexion texts keep their indices only. False when an
// index is not a whole number within range.
bool labels_cut = false;
bool write_label(int i, float h, float k, float l) {
  int ih = 0, ik = 0, il = 0;
  if (!index_of(h, ih) || !index_of(k, ik) || !index_of(l, il)) return false;
  hkl_h(i) = ih;
  hkl_k(i) = ik;
  hkl_l(i) = il;
  if (i > tp::MaxRefl) {
    labels_cut = true;
    return true;
  }
  // k and l that take all 3 columns (-10 and below, 100 and above) get a
  // blank before them in the label, where nothing else parts them from the
  // index before ("(  1  0-12)").
  auto apart = [](int v) { return v >= -9 && v <= 99 ? ff::write("(I3)", {v}) : " " + std::to_string(v); };
  tp::hkl(i) = "(" + index_text(ih) + apart(ik) + apart(il) + ")";
  tp::hkl(i).resize(64, ' ');
  return true;
}

// A point read: stored unless the store is full (false then: stop).
bool point_fits(int i) {
  if (i <= tp::MaxPoints) return true;
  increase_maxpoints();
  return false;
}

// The loaded labels now sit in the store's reflexion texts: a reflexion
// text list kept there is gone.
void labels_read(int p, int n) {
  mic_labels_pattern = mic_hkl_labels ? p : 0;
  if (mic_hkl_labels) reflexion_slot_taken(reflexion_slot);
  if (labels_cut)
    realwin::message_box("! Only the first " + std::to_string(tp::MaxRefl) + " of the " + std::to_string(n) +
                             " points keep their hkl labels (MaxRefl) !",
                         "WARNING: " + trimmed(data_file_name));
}

// The end of a reader: n points in pattern p; a file without a point is
// refused.
bool points_read(int p, int n) {
  if (!short_data(n, n)) return false;
  tp::nombre_de_points(p) = n;
  labels_read(p, n);
  tp::io_ok = true;
  return true;
}

// Free-format records of v.size() values until the end of the file, or
// until ends(v); each other record is point i of pattern p through
// store(i, v). False when a record is unreadable or store refuses it
// (reported with text).
template <class Ends, class Store>
bool read_point_records(int p, std::vector<float>& v, std::string_view text, Ends ends, Store store) {
  std::vector<float*> out;
  for (float& x : v) out.push_back(&x);
  int i = 0;
  for (;;) {
    if (read_free(std::span<float* const>(out)) < static_cast<int>(out.size())) {
      if (tp::ier > 0) {
        report(text);
        return false;
      }
      break;
    }
    if (ends(v) || !point_fits(i + 1)) break;
    if (!store(++i, v)) {
      tp::ier = 1;
      report(text);
      return false;
    }
  }
  return points_read(p, i);
}

void set_titles(bool whp) {
  x_axis_title = whp ? tp::WHP_X_legende : tp::ASS_X_legende;
  y_axis_title = whp ? tp::WHP_Y_legende : tp::ASS_Y_legende;
}

// Every point of the loaded patterns through one conversion.
void convert_all(bool (*conv)(float&, float&), bool to_whp) {
  int left = 0;
  for (int p = 1; p <= pattern_index && p <= tp::Max_Patterns; ++p)
    for (int i = 1; i <= tp::nombre_de_points(p); ++i)
      if (!conv(tp::X(i, p), tp::Y(i, p))) ++left;
  set_titles(to_whp);
  if (left > 0) {
    const std::string text = "! " + std::to_string(left) + " point(s) with a zero abscissa could not be converted !";
    realwin::message_box(text, "WARNING");
    log_lines(" => " + text);
  }
}

// A plot coordinate in 12 columns with 5 decimals; one that does not fit
// them, or that they would cut to fewer than two figures, in the shortest
// form that reads back to the same value (right-aligned in 12 columns, or
// wider when it needs more), so that the file reads back to the point.
std::string plot_value(float v) {
  const float a = std::fabs(v);
  if (std::isfinite(v) && (a == 0.0f || a >= 1.0e-3f)) {
    const std::string f = ff::write("(F12.5)", {v});
    if (f.find('*') == std::string::npos) return f;
  }
  char b[32];
  const std::string t(b, std::to_chars(b, b + sizeof b, v).ptr);
  return t.size() < 12 ? std::string(12 - t.size(), ' ') + t : t;
}

}  // namespace

bool whp_to_ass(float& x, float& y) {
  if (x == 0.0f) return false;
  const float b = y, d = x;
  x = b / (d * d);
  y = (b / d) * (b / d);
  return true;
}

bool ass_to_whp(float& x, float& y) {
  if (x == 0.0f || y < 0.0f) return false;
  const float r = std::sqrt(y);
  const float xp = x, yp = y;
  x = r / xp;
  y = yp / xp;
  return true;
}

void change_from_whp_to_ass() { convert_all(whp_to_ass, false); }
void change_from_ass_to_whp() { convert_all(ass_to_whp, true); }

// ---------------------------------------------------------------- format 201

namespace {

// Format 201 into pattern_index (unit 1 open after the head comments).
void lecture_fichier_tvmic() {
  const int p = pattern_index;
  fresh_labels();
  labels_cut = false;
  std::string line;
  int i = 0;
  while (next_line(line)) {
    // A reflexion without sample broadening has a shorter line of its own.
    if (line.find("<- Resolution limited") != std::string::npos) continue;
    float v[20] = {};
    const ff::io_status st = ff::read(
        line, "(9F10.4,F10.2,F10.4,3F6.0,2X,3F8.4,2F10.2,F10.4)",
        {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
         v[16], v[17], v[18], v[19]});
    tp::ier = st.iostat > 0 ? st.iostat : 0;
    if (!report("!! Erroneous FPMIC format !!")) return;
    const float s = v[0], beta = v[7];
    if (s < 1.0e-6f) break;
    if (!point_fits(i + 1)) break;
    ++i;
    tp::X(i, p) = s;
    tp::Y(i, p) = beta;
    if (tp::ass_plot) whp_to_ass(tp::X(i, p), tp::Y(i, p));
    if (!write_label(i, v[11], v[12], v[13])) {
      tp::ier = 1;
      report("!! Erroneous FPMIC format !!");
      return;
    }
  }
  mic_hkl_labels = true;
  points_read(p, i);
}

}  // namespace

// ---------------------------------------------------------------- format 204

namespace {

// Format 204.
void lecture_fichier_ipc() {
  const int p = pattern_index;
  labels_cut = false;
  if (unit1.next >= unit1.lines.size()) {
    tp::ier = 1;
    report("Problem !");
    return;
  }
  int fields = 0;
  macros::nombre_de_colonnes(unit1.lines[unit1.next].substr(0, 256), fields);
  mic_hkl_labels = fields == 22;
  if (mic_hkl_labels) fresh_labels();
  std::vector<float> v(mic_hkl_labels ? 22 : 19);
  // The abscissa is d*, the second value (the first is the position).
  read_point_records(
      p, v, "!! Erroneous IPC format !!", [](const std::vector<float>& r) { return r[1] < 1.0e-6f; },
      [p](int i, const std::vector<float>& r) {
        tp::X(i, p) = r[1];
        tp::Y(i, p) = r[14];
        if (tp::ass_plot) whp_to_ass(tp::X(i, p), tp::Y(i, p));
        return !mic_hkl_labels || write_label(i, r[19], r[20], r[21]);
      });
}

}  // namespace

// ---------------------------------------------------------------- formats 202, 203

namespace {

// Formats 202 and 203.
void lecture_fichier_whp_ass() {
  const int p = pattern_index;
  fresh_labels();
  labels_cut = false;
  const int fields =
      unit1.next < unit1.lines.size() ? field_count(unit1.lines[unit1.next].substr(0, 132)) : 0;
  if (fields != 2 && fields != 5) {
    realwin::message_box("!! Erroneous format !!", data_place(unit1.next + 1));
    log_lines(" => !! Erroneous format !!");
    tp::io_ok = false;
    return;
  }
  mic_hkl_labels = fields == 5;
  std::vector<float> v(mic_hkl_labels ? 5 : 2);
  // No conversion: the file holds plot coordinates.
  read_point_records(
      p, v, "", [](const std::vector<float>&) { return false; },
      [p](int i, const std::vector<float>& r) {
        tp::X(i, p) = r[0];
        tp::Y(i, p) = r[1];
        return !mic_hkl_labels || write_label(i, r[2], r[3], r[4]);
      });
}

}  // namespace

// ---------------------------------------------------------------- frame

void lecture_mic_file() {
  namespace tw = tarquil::tqr_window_services;
  if (!open_data_file()) return;
  if (!buffer_mode) {
    ++pattern_index;
    ++nb_patterns;
    if (nb_patterns == 1) active_pattern = 1;
    pattern_slot_free = pattern_index != tp::Max_Patterns;
  }
  const int p = pattern_index;
  if (!slot_in_store()) return;
  reflexion_slot_taken(p);
  tp::data_file(p).format = numero_format;
  tp::data_file(p).name = data_file_name;
  extra_patterns = 0;
  if (!command_line_mode) tw::create_reading_data_box("read");
  lecture_lignes_commentaires();
  if (numero_format == 201) lecture_fichier_tvmic();
  else if (numero_format == 204) lecture_fichier_ipc();
  else lecture_fichier_whp_ass();
  tp::sigma(p) = false;
  single_pattern_data = false;
  plot_kind = 0;
  unit1 = {};
  if (!tp::io_ok) {
    if (!buffer_mode) {
      --pattern_index;
      --nb_patterns;
    }
    if (!command_line_mode) tw::destroy_reading_data_box();
    return;
  }
  macros::get_name_directory(data_file_name, tp::data_file(p).comment, tp::working_directory);
  if (!user_axis_titles) {
    if (numero_format == 202) set_titles(true);
    else if (numero_format == 203) set_titles(false);
    else if (tp::whp_plot) set_titles(true);
    else if (tp::ass_plot) set_titles(false);
  }
  tp::trace_pattern(p) = true;
  if (!command_line_mode) tw::create_reading_data_box("process");
}

// ---------------------------------------------------------------- writer

namespace {

// The lines of that file for pattern p (the plot line by whp_plot/ass_plot).
std::vector<std::string> mic_file_lines(int p) {
  std::vector<std::string> lines = {"! data file: " + trimmed(tp::data_file(p).comment),
                                    tp::whp_plot ? whp_line : ass_line, "!" + std::string(64, '-')};
  const bool labels = mic_hkl_labels && mic_labels_pattern == p;
  for (int i = 1; i <= tp::nombre_de_points(p); ++i) {
    std::string l = "  " + plot_value(tp::X(i, p)) + "  " + plot_value(tp::Y(i, p));
    // A blank between the indices, so that -4 0 -12 reads back.
    if (labels && i <= hkl_h.size())
      l += "     " + index_text(hkl_h(i)) + " " + index_text(hkl_k(i)) + " " + index_text(hkl_l(i));
    lines.push_back(l);
  }
  return lines;
}

}  // namespace

void save_as_mic_file() {
  if (!tp::whp_plot && !tp::ass_plot) {
    realwin::message_box("! No Williamson-Hall or size-strain plot is shown: nothing to save !", "Tarquil");
    return;
  }
  const int p = active_pattern;
  if (p < 1 || p > tp::Max_Patterns) return;
  std::string name;
  const bool whp = tp::whp_plot;
  if (!realwin::get_save_file_name(name,
                                   whp ? "Save data as a file for a Williamson Hall plot"
                                       : "Save data as a file for a Average Size-Strain plot",
                                   tp::working_directory,
                                   {{whp ? "Williamson Hall plot" : "Average Size-Strain plot", whp ? "*.WHP" : "*.ASS"}}))
    return;
  macros::get_name_directory(name, short_file_name, tp::working_directory);
  tqr_fout::write_lines(name, mic_file_lines(p), false);
}

}  // namespace tarquil::tqr_file
