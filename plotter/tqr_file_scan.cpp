// The single-crystal scan file (format 57): blocks opened by a "FILE" line,
// each a short scan through reciprocal space (kind 0), along an angle
// (kind 1) or in omega (kind 2). The file is read twice: once to size the
// store for all its scans, once to load them.
#include "plotter/tqr_file_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_macr.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// The largest store the scans of one file may ask for (values per array).
constexpr std::int64_t max_scan_store = 20'000'000;

bool file_line(const std::string& l) { return l.compare(0, 4, "FILE") == 0; }

// line: the line at fault when it is not the one read last.
void erroneous_scan_file(std::size_t line = 0) {
  realwin::message_box("=> Erroneous format !", "Scan file: " + data_place(line));
  log_lines(" => Erroneous format !");
  tp::io_ok = false;
}

// A scan file that fails while its scans are read into the store from
// slot 1: none of them is kept as loaded (the frame's take-back then leaves
// no slot in use) and the next file is read as a new one.
void scans_dropped() {
  if (!another_scan) return;
  another_scan = false;
  pattern_index = nb_patterns = buffer_mode ? 0 : 1;
}

// A scan block that cannot be read.
void broken_scan_block() {
  erroneous_scan_file();
  scans_dropped();
}

// The first free-format integer of a text; false when there is none.
bool first_integer(const std::string& text, int& v) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  return ff::read(t.substr(0, t.find_first_of(" ,\t")), "*", {v}).iostat == 0;
}

// A text line of the scan file: 132 characters.
bool scan_line(std::string& line) {
  if (!next_line(line)) return false;
  if (line.size() > 132) line.resize(132);
  return true;
}

}  // namespace

std::string scan_legend(int s, const float qc[3]) {
  if (s >= 100000) return {};
  std::string l = "#" + std::to_string(s) + " (";
  for (int c = 0; c < 3; ++c) {
    // A centre that is not a number, or too large for the field, shows as
    // the field's asterisks.
    const float q = qc[c];
    const int v = std::isfinite(q) && std::fabs(q) < 9999.0f ? static_cast<int>(std::lround(q)) : 99999;
    l += ff::write("(I4)", {v});
  }
  return l + ")";
}

namespace {

// Points of one scan of kind 0 (Q scan), 1 or 2 (omega scan) into slot
// pattern_index; n the declared count, qc the scan centre, kind_line the
// line that gave the kind (0: the line read last). Sets io_ok.
void lecture_scan_format57(int kind, int n, const float qc[3], std::size_t kind_line = 0) {
  const int s = pattern_index;
  std::string line;
  int read = 0;
  if (kind == 0) {
    std::vector<float> monitor;
    double sum = 0;
    int d = -1;
    for (int i = 1; i <= n; ++i) {
      if (!scan_line(line)) break;
      float q[3] = {0, 0, 0}, y = 0, m = 0;
      if (ff::read(line, "(3F7.3,F6.0,F7.0)", {q[0], q[1], q[2], y, m}).iostat > 0)
        return refuse("! Problem !", " => ! Problem !");
      if (m < 0.01f) return refuse("! Problem with monitor value !", " => ! Problem with monitor value!");
      if (i == 1) {
        for (int c = 0; c < 3 && d < 0; ++c)
          if (std::fabs(qc[c] - q[c]) > 0.01f) d = c;
        if (d < 0) return refuse("! Problem with Q scan", " => ! Problem !");
      }
      tp::X(i, s) = q[d];
      tp::Y(i, s) = y;
      tp::sigY(i, s) = counting_sigma(y);
      monitor.push_back(m);
      sum += m;
      read = i;
    }
    // Normalised to the mean monitor of the points read.
    if (sum > 0 && read > 0) {
      const double mean = sum / read;
      for (int i = 1; i <= read; ++i) {
        const double f = mean / monitor[static_cast<std::size_t>(i - 1)];
        tp::Y(i, s) = static_cast<float>(f * tp::Y(i, s));
        tp::sigY(i, s) = static_cast<float>(f * tp::sigY(i, s));
      }
    }
    static const char* const titles[3] = {" Qh (r.l.u.)", " Qk (r.l.u.)", " Ql (r.l.u.)"};
    if (d >= 0) x_axis_title = titles[d];
    plot_kind = 7;
    tp::x_is_2theta = false;
  } else if (kind == 1 || kind == 2) {
    for (int i = 1; i <= n; ++i) {
      float a[4] = {0, 0, 0, 0}, y = 0;
      if (!read_free({&a[0], &a[1], &a[2], &a[3], &y})) {
        if (tp::ier > 0) return refuse("! Problem !", " => ! Problem !");
        break;
      }
      tp::X(i, s) = 0.01f * (kind == 1 ? a[0] : a[1]);
      tp::Y(i, s) = y;
      tp::sigY(i, s) = counting_sigma(y);
      read = i;
    }
    if (kind == 1) {
      plot_kind = 1;
    } else {
      x_axis_title = " Omega (deg.)";
      plot_kind = 6;
      tp::x_is_2theta = false;
    }
  } else {
    return refuse("! Unknown scan kind " + std::to_string(kind) + " (0, 1 or 2 expected) !",
                  " => ! Problem: unknown scan kind !", kind_line);
  }
  // A scan that ends early keeps the points read.
  if (!short_data(read, n)) return;
  tp::nombre_de_points(s) = read;
  tp::io_ok = true;
}

}  // namespace

void lecture_fichier_format57() {
  // Pass 1, the whole file: the scans and the largest point count.
  int scans = 0, largest = 0;
  {
    const auto& l = unit1.lines;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (!file_line(l[i])) continue;
      ++scans;
      int n = 0;
      if (i + 2 >= l.size() || !first_integer(l[i + 2].substr(0, std::min<std::size_t>(132, l[i + 2].size())), n) ||
          n < 0)
        return erroneous_scan_file(std::min(i + 3, l.size()));  // the count line, or the last
      largest = std::max(largest, n);
    }
  }
  if (scans == 0) {
    realwin::message_box("! No scan (no line beginning with \"FILE\") in the file !", "Scan file");
    log_lines(" => ! No scan in the file !");
    tp::io_ok = false;
    return;
  }
  if (scans > 1) {
    // Room for every scan, and the five slots a profile needs.
    const std::int64_t patterns = std::max<std::int64_t>({2LL * scans, tp::Max_Patterns, 5});
    const std::int64_t points = std::max<std::int64_t>(2LL * largest, tp::MaxPoints);
    if (patterns * points > max_scan_store) {
      realwin::message_box("! " + std::to_string(scans) + " scans of up to " + std::to_string(largest) +
                               " points: too large a store !",
                           trimmed(data_file_name));
      log_lines(" => ! Problem: too many scans or points for the store !");
      tp::io_ok = false;
      return;
    }
    const int active = active_pattern;
    redimension_store(static_cast<int>(patterns), static_cast<int>(points));
    active_pattern = active;
    pattern_slot_free = true;
    tp::file_name = data_file_name;
    another_scan = true;
  } else if (largest > tp::MaxPoints) {
    increase_maxpoints();
    largest = tp::MaxPoints;
  }
  macros::get_name_directory(data_file_name, short_file_name, tp::working_directory);
  qhc_pat = crystlib::farray<float, 2>(3, tp::Max_Patterns);
  tp::sigma_arrays = false;  // created afresh for the scans
  force_sigma_arrays();

  // Pass 2, from the start of the file.
  unit1.next = 0;
  if (another_scan) pattern_index = 0;
  std::string line;
  while (scan_line(line)) {
    if (!file_line(line)) continue;
    if (another_scan) {
      if (pattern_index >= tp::Max_Patterns) {
        max_patterns_warning();
        break;
      }
      ++pattern_index;
    }
    const int s = pattern_index;
    tp::data_file(s).format = numero_format;
    tp::data_file(s).title = line;
    tp::data_file(s).name = data_file_name;
    std::string l;
    int n = 0;
    if (!scan_line(l) || !scan_line(l) || !first_integer(l, n)) return broken_scan_block();
    n = std::min(n, tp::MaxPoints);
    if (!scan_line(l) || !scan_line(l)) return broken_scan_block();
    const std::size_t colon = l.find(':');
    if (colon == std::string::npos) return broken_scan_block();
    int kind = 0;
    if (!first_integer(l.substr(colon + 1), kind)) kind = 0;
    const std::size_t kind_line = unit1.next;
    if (!scan_line(l) || !scan_line(l)) return broken_scan_block();
    float ignored[4] = {0, 0, 0, 0}, qc[3] = {0, 0, 0};
    if (!read_free({&ignored[0], &ignored[1], &ignored[2], &ignored[3], &qc[0], &qc[1], &qc[2]})) {
      if (tp::ier <= 0) tp::ier = 1;
      return broken_scan_block();
    }
    lecture_scan_format57(kind, n, qc, kind_line);
    if (!tp::io_ok) return scans_dropped();
    for (int c = 0; c < 3; ++c) qhc_pat(c + 1, s) = qc[c];
    tp::data_file(s).comment = scan_legend(s, qc);
  }
  active_pattern = another_scan ? 1 : pattern_index;
  y_axis_title = "Neutrons count (a.u.)";
  get_num_file_on_screen_features();
}

void get_num_file_on_screen_features() {
  const int a = active_pattern;
  if (a < 1 || a > tp::Max_Patterns) return;
  if (another_scan) {
    // Only the shown scan is drawn; the plot still spans the slots held.
    nb_patterns = pattern_index;
    tp::pattern(a).color = 255;
    tp::modif_pattern_color = true;
    for (int k = 1; k <= tp::Max_Patterns; ++k) tp::trace_pattern(k) = false;
    tp::trace_pattern(a) = true;
    tp::nb_pattern_to_plot = 1;
  }
  tp::sigma(a) = true;
  plot_title = tp::data_file(a).title;
  const int n = tp::nombre_de_points(a);
  if (n >= 1) {
    tp::THmin = tp::X(1, a);
    tp::THmax = tp::X(n, a);
    THstep = n > 1 ? (tp::THmax - tp::THmin) / static_cast<float>(n - 1) : 0.0f;
  }
  for (int i = 1; i <= n; ++i) {
    tp::tmp_X(i) = tp::X(i, a);
    tp::tmp_Y(i) = tp::Y(i, a);
    tp::tmp_sigY(i) = tp::sigma_arrays ? tp::sigY(i, a) : tp::sigY(i, 1);
  }
  saved_npts = n;
  saved_x_is_2theta = tp::x_is_2theta;
  saved_x_is_tof = tp::x_is_tof;
  saved_plot_title = plot_title;
  saved_format = tp::data_file(a).format;
  saved_file_name = tp::data_file(a).name;
  last_file_name = trimmed(short_file_name);
}

}  // namespace tarquil::tqr_file
