// The engine's sequential result file read into the store and the choice of
// its curves (see tqr_sequential.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_sequential.h"
#include "plotter/tqr_set.h"
#include "tools/text_helpers/text_helpers.h"

namespace tarquil::sequential {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace dd = tarquil::dialogs::detail;
using crystlib::rtrim;
using crystlib::trim;
using namespace realwin;
using items_t = dialogs::items_t;

namespace {

// Turns the engine's sequential result file into curves with one point per run. parse_seq works on
// the lines alone: it fills a seq_result, or gives a message and the line at fault, and leaves the
// plot store untouched. lecture_seq_file copies that result into the store, enlarging it first
// when it is too small, and lets dialog_box_select_files_seq choose what is drawn. The dialog can
// switch X between file order and external parameter because seq_order and seq_external hold both,
// so they are filled before it opens. plot_seq enters from a file picker.
bool starts(const std::string& l, std::string_view key) { return l.rfind(key, 0) == 0; }
bool keyword(const std::string& l) {
  return starts(l, "NEW_REFINEMENT") || starts(l, "PARVAL") || starts(l, "GLOBAL_CHI_2") || starts(l, "NPHASE");
}
// Columns count from 1, so column 7 of "NPHASE 2" gives " 2". A line that ends before the column
// gives an empty string, where substr could throw.
std::string from(const std::string& l, std::size_t column) { return column - 1 < l.size() ? l.substr(column - 1) : ""; }

// The words of a record, split at blanks and commas.
std::vector<std::string> words(const std::string& l) {
  std::vector<std::string> w;
  std::string cur;
  for (char ch : l) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += ch;
    }
  }
  // The last word has no separator after it, so it is stored here. Runs of separators give no
  // empty words: "a, b" is two words.
  if (!cur.empty()) w.push_back(cur);
  return w;
}
// A value beyond a real (1e999, a long run of digits) or not a number is
// one that cannot be read: the store and the plot take finite values only.
bool real_of(const std::string& t, float& v) {
  char* end = nullptr;
  v = std::strtof(t.c_str(), &end);
  // The whole word must be used up: "1.5x" stops strtof at the x and is refused, and an empty word
  // leaves end at the start.
  return end != t.c_str() && *end == '\0' && std::isfinite(v);
}
// One record: name and two values; an unreadable value gives 0 and 0.
void record(const std::string& l, std::string& name, float& a, float& b) {
  const std::vector<std::string> w = words(l);
  // The first word is passed over: "3 Scale 1.5 0.02" gives the name Scale and the values 1.5 and
  // 0.02.
  name = w.size() > 1 ? w[1].substr(0, 64) : "";
  // Both are cleared together because a may already hold its value when b turns out unreadable.
  if (w.size() < 4 || !real_of(w[2], a) || !real_of(w[3], b)) a = b = 0.0f;
}
std::string number(int i) { return i < 100 ? std::to_string(i) : std::string(); }
std::string without_colon(std::string s) {
  if (!s.empty() && s.back() == ':') s.pop_back();
  return s;
}

}  // namespace

bool parse_seq(const std::vector<std::string>& lines, int max_runs, seq_result& r, std::string& message,
               std::size_t* line) {
  r = seq_result{};
  std::size_t fault = 0;
  // A caller may pass no line pointer; the local stands in for it, so the code below writes *line
  // without a test. It stays 0 when the fault belongs to no single line.
  if (!line) line = &fault;
  *line = 0;
  // First pass: the layout of the first block.
  int chi_line = -1, L = -1, P = 0;
  std::size_t nphase_line = 0;
  for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
    const std::string& l = lines[static_cast<std::size_t>(n)];
    if (starts(l, "GLOBAL_CHI_2") && chi_line < 0) chi_line = n;
    if (starts(l, "NPHASE") && L < 0) {
      nphase_line = static_cast<std::size_t>(n) + 1;
      if (!ff::read(from(l, 7), "*", {P})) {
        message = "Invalid NPHASE line !";
        *line = nphase_line;
        return false;
      }
    }
    if (starts(l, "NEW_REFINEMENT") && chi_line >= 0) {
      // The records lie between the first GLOBAL_CHI_2 and the next NEW_REFINEMENT: with these at
      // indexes 4 and 13, L is 8. The scan stops here, so an NPHASE line further down is not read.
      L = n - chi_line - 1;
      break;
    }
  }
  // L is still -1 when no NEW_REFINEMENT follows a GLOBAL_CHI_2, and 0 when one follows at once
  // without records between.
  if (L < 1) {
    message = "Unknown number of refined parameters !!";
    return false;
  }
  if (P <= 0) {
    message = "Number of phase not defined !!";
    return false;
  }
  // Each phase has three records in the block: a count the first block
  // cannot hold is no phase count (and would overflow the series count).
  if (P > L / 3) {
    message = "Invalid NPHASE line !";
    *line = nphase_line;
    return false;
  }
  const int nparam = std::max(0, L - 3 * P);
  // One series for chi, four for each phase (its first record carries two values) and one for each
  // remaining record. With L = 8 and P = 1 there are 5 parameters and 10 series.
  const int N = 1 + 4 * P + nparam;
  r.series.resize(static_cast<std::size_t>(N));
  r.series[0].legend = "GLOBAL_CHI_2";
  r.series[0].error_bars = false;
  if (N > 1) r.series[1].error_bars = false;
  // Second pass.
  int run = 0;
  float external = 0.0f;
  bool legends = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (starts(l, "NEW_REFINEMENT")) {
      // Tested before anything is appended, so no series grows past max_runs.
      if (++run > max_runs) {
        message = "! More runs than the " + std::to_string(max_runs) + " points a pattern holds !";
        *line = n + 1;
        r = seq_result{};
        return false;
      }
      r.file_numbers.push_back(run);
      r.external.push_back(0.0f);
      // Each run starts with a zero in every series, whatever its block contains. All series thus
      // stay as long as file_numbers, and y[k] below is a valid index even for a block with
      // records left out.
      for (seq_series& s : r.series) s.y.push_back(0.0f), s.sigma.push_back(0.0f);
    } else if (starts(l, "PARVAL")) {
      int file = 0;
      // The test for run 0 comes first: before any NEW_REFINEMENT the vectors are empty and back()
      // would be undefined.
      if (run == 0 || !ff::read(from(l, 7), "*", {file, external}) || !std::isfinite(external)) {
        message = "Invalid PARVAL line !";
        *line = n + 1;
        r = seq_result{};
        return false;
      }
      r.file_numbers.back() = file;
      r.external.back() = external;
    } else if (starts(l, "GLOBAL_CHI_2")) {
      float chi = 0.0f;
      if (run == 0 || !ff::read(from(l, 13), "*", {chi}) || !std::isfinite(chi)) {
        message = "Invalid GLOBAL_CHI_2 line !";
        *line = n + 1;
        r = seq_result{};
        return false;
      }
      const std::size_t k = static_cast<std::size_t>(run - 1);
      r.series[0].y[k] = chi;
      // The records up to the next keyword, in the first block's order.
      for (int j = 0; j < L && n + 1 < lines.size() && !keyword(lines[n + 1]); ++j) {
        const std::string& rec = lines[++n];
        std::string name;
        float a = 0, b = 0;
        record(rec, name, a, b);
        if (j < 3 * P) {
          const int i = j / 3 + 1;
          // Phase 1 takes series 1 to 4 and phase 2 takes 5 to 8, counted from 0, since series 0
          // is the chi.
          const std::size_t base = static_cast<std::size_t>(4 * i - 3);  // series 4i - 2, from 0
          if (j % 3 == 0) {
            r.series[base].y[k] = a;
            r.series[base + 1].y[k] = b;
            if (!legends) {
              const bool named = i >= 100 || tp::NPHASE == 1;
              r.series[base].legend = named ? trim(name) : "RB_" + number(i) + " (%)";
              r.series[base + 1].legend = named ? std::string("RF (%):") : "RF_" + number(i) + " (%)";
            }
          } else {
            // j % 3 is 1 or 2 here, which gives base + 2 or base + 3, the places after the two
            // filled by the phase's first record.
            seq_series& s = r.series[base + 1 + static_cast<std::size_t>(j % 3)];
            s.y[k] = a;
            s.sigma[k] = b;
            if (!legends) s.legend = without_colon(trim(name)) + "_" + number(i);
          }
        } else {
          seq_series& s = r.series[static_cast<std::size_t>(4 * P + 1 + (j - 3 * P))];
          s.y[k] = a;
          s.sigma[k] = b;
          if (!legends) s.legend = trim(name);
        }
      }
      // Names come from the first GLOBAL_CHI_2 block only; later blocks are matched by position,
      // not by name.
      legends = true;
    }
  }
  return true;
}

void lecture_seq_file() {
  const std::string file = trim(tarquil::launch::file_of(tarquil::launch::SEQ));
  std::vector<std::string> lines;
  seq_result r;
  std::string message;
  // Cleared before reading and set again only once the store is filled, so each early return
  // leaves it false.
  tp::Lecture_ok = false;
  if (!tarquil::launch::read_lines(file, lines)) {
    tarquil::launch::file_error(file);
    return;
  }
  for (std::string& l : lines) l = l.substr(0, std::min<std::size_t>(l.size(), 256));
  std::size_t at = 0;
  if (!parse_seq(lines, std::max(tp::MaxPoints, 5000), r, message, &at)) {
    tp::trash_box = message_box(message, "Tarquil: " + tarquil::tqr_file::file_place(file, at), MB_ICONEXCLAMATION);
    return;
  }
  const int N = static_cast<int>(r.series.size());
  const int runs = static_cast<int>(r.file_numbers.size());
  tp::file_.SEQ = true;
  if (tp::MaxCourbes < N || tp::MaxPoints < runs) {
    // The store grows; the names and the legend the run gave are kept.
    const std::string dir = tp::data_directory, legend = tp::legend_X.text;
    const int format = tp::Num_file_format;
    // The arrays are released and allocated at the new sizes, then the settings are read and
    // initialised again. What must outlive this was copied just above and is put back below.
    tp::deallocate_arrays();
    tp::MaxCourbes = std::max(tp::MaxCourbes, N + 5);
    tp::MaxPoints = std::max({tp::MaxPoints, 5000, runs});
    tp::sigma_arrays = false;
    tp::allocate_arrays();
    tp::allocate_tmp_arrays();
    // The settings and colours again: the new patterns get their styles.
    tarquil::settings::read_tarquil_set(false);
    tp::definition_couleurs();
    tp::init_param();
    tp::data_directory = dir;
    tp::legend_X.text = legend;
    tp::Num_file_format = format;
    tp::file_.SEQ = true;
    tarquil::launch::file_of(tarquil::launch::SEQ) = file;
    tp::file_name = file;
  }
  // Must follow the growth, which sets sigma_arrays to false, and precede the loop that writes
  // sigY.
  tarquil::tqr_file::force_sigma_arrays();
  tp::nombre_de_regions_exclues = 0;
  float lo = 0, hi = 0;
  if (!r.external.empty()) {
    lo = *std::min_element(r.external.begin(), r.external.end());
    hi = *std::max_element(r.external.begin(), r.external.end());
  }
  // Practically equal external values would put all points at one X, so the runs are then spread
  // by file order. Three runs at 300 are drawn at 1, 2 and 3.
  tp::SEQ_file_order = hi - lo < 1.0e-4f;
  // File numbers that do not tell the runs apart (the engine writes the
  // pattern count there) give the run's place in the file.
  std::vector<int> order = r.file_numbers;
  // Equal neighbours are enough to drop the file's numbers: 5, 5, 5 becomes 1, 2, 3.
  if (std::adjacent_find(order.begin(), order.end(), [](int a, int b) { return a == b; }) != order.end())
    for (int k = 0; k < runs; ++k) order[static_cast<std::size_t>(k)] = k + 1;
  seq_order = order;
  seq_external = r.external;
  for (int j = 1; j <= N; ++j) {
    const seq_series& s = r.series[static_cast<std::size_t>(j - 1)];
    for (int k = 1; k <= runs; ++k) {
      const std::size_t q = static_cast<std::size_t>(k - 1);
      tp::X(k, j) = tp::SEQ_file_order ? static_cast<float>(order[q]) : r.external[q];
      tp::Y(k, j) = s.y[q];
      tp::sigY(k, j) = s.sigma[q];
    }
    tp::nombre_de_points(j) = runs;
    tp::trace_pattern(j) = false;
    tp::sigma(j) = s.error_bars;
    tp::pattern(j).style = 0;
    tp::data_file(j).comment = s.legend;
  }
  tp::Npat = N;
  tp::Lecture_ok = true;
  tp::X_space = 0;
  tp::modif_pattern_style = true;
  tp::trace_sigma = true;
  // With more than 80 curves the store is filled but no dialog opens, and every trace_pattern
  // stays false.
  if (N > 80) return;
  const bool ok = dialog_box_select_files_seq();
  if (!ok) return;
  tarquil::main_window::modification_menus();
  int chosen = 0;
  for (int j = 1; j <= N; ++j) chosen += tp::trace_pattern(j) ? 1 : 0;
  // OK with nothing ticked leaves the store loaded and draws nothing.
  if (chosen == 0) return;
  tp::legend_main.text.clear();
  const std::string x = trim(tp::legend_X.text);
  // An axis title left from a profile does not fit these curves. The comparison uses the copy x,
  // so a replaced legend does not affect it.
  for (const char* standard : {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)", "sin Theta / lambda (Å-1)",
                               "F2obs", "reflection number"})
    if (x.rfind(standard, 0) == 0) tp::legend_X.text = "PARVAL";
  if (x.empty()) tp::legend_X.text = "PARVAL";
  tp::change_legende = true;
  tarquil::tqr_plot::dessin();
  tarquil::main_window::modification_menus();
}

// Items 1 to N are the curves' boxes, 20 to a column, and the other controls are numbered from N +
// 1; the reads after OK rely on the same numbers. Curve 21 starts the second column at x = 128.
bool dialog_box_select_files_seq() {
  items_t items;
  const int N = tp::Npat;
  for (int j = 1; j <= N; ++j)
    set_dialog_item(items, j, DLG_CHECK, ff::write("(I2)", {j}) + "- " + trim(tp::data_file(j).comment), {},
                    tp::trace_pattern(j) ? 1 : 0, 8 + 120 * ((j - 1) / 20), 6 + 12 * ((j - 1) % 20), 115, 10);
  const double y = 6 + 12 * std::min(N, 20) + 8;
  set_dialog_item(items, N + 1, DLG_RADIO, "File order", {}, tp::SEQ_file_order ? 1 : 0, 8, y, 100, 10);
  set_dialog_item(items, N + 2, DLG_RADIO, "External parameter", {}, tp::SEQ_file_order ? 0 : 1, 120, y, 100, 10);
  set_dialog_item(items, N + 3, DLG_STATIC, "X legend:", {}, 0, 8, y + 14, 50, 10);
  set_dialog_item(items, N + 4, DLG_EDIT, "", trim(tp::legend_X.text), 0, 60, y + 14, 160, 12);
  set_dialog_item(items, N + 5, DLG_OK, "OK", {}, 0, 40, y + 32, 50, 14);
  set_dialog_item(items, N + 6, DLG_CANCEL, "Cancel", {}, 0, 120, y + 32, 50, 14);
  if (dd::show(items, "Select files to plot -", 8 + 120 * ((N + 19) / 20) + 20, y + 52) != IDOK) {
    // Cancel empties the plot: the curves already stored no longer count as patterns.
    tp::Npat = 0;
    return false;
  }
  tp::select_files = true;
  int chosen = 0;
  for (int j = 1; j <= N; ++j) {
    tp::trace_pattern(j) = dd::ticked(items, j);
    if (!tp::trace_pattern(j)) continue;
    if (++chosen == 1) {
      // The first ticked curve becomes the one on screen and lends its name to the Y axis; the
      // name is cleared below when two or more share the plot.
      tp::num_file_on_screen = j;
      tp::legend_Y.text = tp::data_file(j).comment;
    }
  }
  tp::nb_pattern_to_plot = chosen;
  if (chosen >= 2) tp::legend_Y.text.clear();
  tp::SEQ_file_order = dd::ticked(items, N + 1);
  // The X values follow the mode chosen.
  const int runs = static_cast<int>(seq_order.size());
  for (int j = 1; j <= N; ++j)
    for (int k = 1; k <= std::min(runs, tp::nombre_de_points(j)); ++k)
      tp::X(k, j) = tp::SEQ_file_order ? static_cast<float>(seq_order[static_cast<std::size_t>(k - 1)])
                                       : seq_external[static_cast<std::size_t>(k - 1)];
  tp::legend_X.text = trim(dd::item(items, N + 4).text);
  if (tp::legend_X.text.empty()) tp::legend_X.text = tp::SEQ_file_order ? "File order" : "External parameter";
  return true;
}

void plot_seq() {
  std::string name;
  if (!get_open_file_name(name, "Select cyclic Tessival output file", trim(tp::data_directory),
                          {{"SEQ files (Cyclic Tessival output)", "*.SEQ"}}))
    return;
  // lecture_seq_file takes no argument and reads the name from here, so it is set before the call.
  tarquil::launch::file_of(tarquil::launch::SEQ) = name;
  text_helpers::get_name_directory(name, tp::fichier_reduit, tp::data_directory);
  lecture_seq_file();
}

}  // namespace tarquil::sequential
