// Readers of the raw files of multi-analyser, multi-counter and
// position-sensitive-detector diffractometers (formats 51 to 55). Every
// reader keeps within the store: steps beyond MaxPoints and detectors beyond
// Max_Patterns are dropped with the store's warnings.
#include "plotter/tqr_file_raw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_set.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// Free-format values of one text; false when a field is missing or is not a
// number.
bool values_of(const std::string& text, std::vector<float>& v) {
  // The size v has on entry sets how many numbers are wanted, so a caller sizes it first. Counting
  // the fields beforehand refuses a short text before any value is read.
  if (field_count(text) < static_cast<int>(v.size())) return false;
  std::vector<ff::in_item> items;
  items.reserve(v.size());
  for (float& x : v) items.emplace_back(x);
  return ff::read(text, "*", std::span<const ff::in_item>(items)).iostat == 0;
}

// A real read from a fixed field; blanks read as zero, as fixed columns do.
// False when the field holds something that is not a number.
bool fixed_real(const std::string& line, std::size_t col, std::size_t width, float& x) {
  // A line that ends before col gives an empty field, hence zero; without the test, substr would
  // throw for a col past the end of the line.
  const std::string f = col < line.size() ? trimmed(line.substr(col, width)) : std::string();
  if (f.empty()) {
    x = 0.0f;
    return true;
  }
  char* end = nullptr;
  x = std::strtof(f.c_str(), &end);
  // strtof stops at the first character it cannot use, so "12a" leaves end on the "a" and is
  // refused. The isfinite test also refuses "nan", "inf" and numbers too large for a float.
  return end != nullptr && *end == '\0' && std::isfinite(x);
}

// Detectors beyond the store's slots are dropped with its warning.
int clamp_patterns(int n) {
  if (n > tp::Max_Patterns) {
    max_patterns_warning();
    return tp::Max_Patterns;
  }
  return n;
}

// Steps beyond MaxPoints are dropped with its warning; true when step i
// (1-based) fits.
bool point_fits(int i) {
  if (i <= tp::MaxPoints) return true;
  increase_maxpoints();
  return false;
}

}  // namespace

namespace detail {
bool slot_in_store() {
  if (pattern_index >= 1 && pattern_index <= tp::Max_Patterns) return true;
  realwin::message_box("! No free pattern slot (Max_Patterns) !", "ERROR in file " + data_file_name);
  // Outside buffer mode both counters step back by one, so that the slot refused here is no longer
  // counted.
  if (!buffer_mode) {
    --pattern_index;
    --nb_patterns;
  }
  tp::io_ok = false;
  unit1 = {};
  return false;
}

// The format, file name and command-line flag are held in locals across the rebuild and put back
// last, so nothing done by the set-up calls can change them. The new limits are set between the
// release and the allocation, because allocate_arrays takes no sizes. References or pointers into
// the old arrays must not be kept over this call.
void redimension_store(int patterns, int points) {
  const int format = numero_format;
  const std::string name = data_file_name;
  const bool command_line = command_line_mode;
  tp::deallocate_arrays();
  tp::Max_Patterns = patterns;
  tp::MaxPoints = points;
  tp::allocate_arrays();
  settings::read_tarquil_set(false);
  tp::definition_couleurs();
  tp::init_param();
  numero_format = format;
  data_file_name = name;
  command_line_mode = command_line;
}
}  // namespace detail

void widen_store_for_counters(int min_patterns, int patterns, int points) {
  // A store that already has enough slots is left as it is, with its patterns and its own
  // MaxPoints.
  if (tp::Max_Patterns >= min_patterns) return;
  redimension_store(patterns, points);
  // The frame's first slot, written before the store was rebuilt.
  pattern_index = nb_patterns = active_pattern = 1;
  tp::data_file(1).name = data_file_name;
  tp::data_file(1).format = numero_format;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- format 51

void data_esrf_multi_analysers() {
  const std::string err = "Error reading \"ESRF multi analysers\" format";
  std::string line;
  // The first line that is not a comment tells the number of analysers.
  std::size_t first = unit1.next;
  // This search looks ahead without moving unit1.next, so the line that gives the field count is
  // read again below as the first step.
  while (first < unit1.lines.size()) {
    const std::string t = trimmed(unit1.lines[first]);
    if (!t.empty() && t[0] != '#') break;
    ++first;
  }
  const int fields = first < unit1.lines.size() ? field_count(unit1.lines[first]) : 0;
  // Six fields of a line are not analysers, so seven is the least that gives one. A file with no
  // data line has zero fields and is refused here too.
  if (fields < 7) {
    tp::ier = 1;
    report(err, first + 1);
    return;
  }
  const int all = fields - 6;
  const int m = clamp_patterns(all);
  // Sized by the fields of the file and not by m: every line is still checked in full when some
  // analysers are dropped.
  std::vector<float> v(static_cast<std::size_t>(fields));
  int i = 0;
  while (next_line(line)) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    if (field_count(t) < fields) break;  // a line that ends early ends the data
    if (!values_of(t, v)) {
      bad_line(err);
      return;
    }
    if (!point_fits(i + 1)) break;
    ++i;
    for (int j = 1; j <= m; ++j) {
      tp::X(i, j) = v[0];
      // The counts begin at the fifth field. With 10 fields there are 4 analysers, taken from v[4]
      // to v[7]; v[1] to v[3] and the last two values are read but not stored. All analysers share
      // the abscissa v[0].
      tp::Y(i, j) = v[static_cast<std::size_t>(3 + j)];
    }
  }
  // The format declares no number of steps, so the count read also stands for the count expected.
  if (!short_data(i, i)) return;
  for (int j = 1; j <= m; ++j) tp::nombre_de_points(j) = i;
  pattern_index = m;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- format 52

void lecture_fichier_format52(int& n) {
  static const char* const texts[12] = {" line #1",
                                        " line #2",
                                        " line #3",
                                        " line #4: detectors efficiency",
                                        " line #5: detectors shift",
                                        " line #6: alpha1 divergency",
                                        " line #7: monitor",
                                        " line #8: omega",
                                        " line #9: sample temperature",
                                        " line #10: sample owner",
                                        " line #11: separator",
                                        " line 12: 2Theta_#1"};
  std::vector<float> shift;
  std::string line;
  for (int k = 1; k <= 12; ++k) {
    if (!next_line(line)) {
      tp::ier = 1;
      report(texts[k - 1]);
      return;
    }
    line = line.substr(0, 400);
    if (k == 2) {
      const std::size_t at = line.find("lambda :");
      if (at != std::string::npos) {
        // A wavelength that is not a number leaves the settings' one.
        std::vector<float> w(1);
        if (values_of(line.substr(line.find(':') + 1), w) && w[0] > 0.0f) tp::alpha1 = w[0];
      }
    } else if (k == 5) {
      // The number of shifts decides the size of the counter bank. 50 are tried first, then 20, so
      // a line with 30 numbers is taken as a bank of 20 and one with fewer than 20 is refused.
      shift.assign(50, 0.0f);
      if (!values_of(line, shift)) {
        shift.assign(20, 0.0f);
        if (!values_of(line, shift)) {
          tp::ier = 1;
          report(texts[4]);
          return;
        }
      }
    }
  }
  n = static_cast<int>(shift.size());
  const int kept = clamp_patterns(n);
  // A record holds the angle, n counts and one more value that is not stored: 52 numbers for 50
  // counters. The size follows n and not kept, since the counts of dropped detectors must still be
  // consumed to stay in step with the records.
  std::vector<float> rec(static_cast<std::size_t>(n) + 2);
  // These pointers go into rec, which must not be resized while the loop uses them.
  std::vector<float*> out;
  for (float& x : rec) out.push_back(&x);
  NPTS_read = 0;
  // The lowest float lets the first step pass the test for a scan that goes back, even at a
  // negative angle.
  float previous = -std::numeric_limits<float>::max();
  for (;;) {
    const int got = read_free(std::span<float* const>(out));
    if (got < static_cast<int>(out.size())) {
      if (tp::ier > 0)  // an unreadable record ends the data, with a message
        realwin::message_box("! Unreadable record after step " + std::to_string(NPTS_read) + ": data end there !",
                             "WARNING: " + trimmed(data_file_name));
      break;
    }
    const float t = rec[0];
    if (t < previous) break;  // the scan went back: the file's data end
    if (!point_fits(NPTS_read + 1)) break;
    previous = t;
    const int i = ++NPTS_read;
    for (int j = 1; j <= kept; ++j) {
      // Each counter has its own abscissa: at t = 20.0 a shift of 0.5 puts the point at 19.5.
      tp::X(i, j) = t - shift[static_cast<std::size_t>(j - 1)];
      tp::Y(i, j) = rec[static_cast<std::size_t>(j)];
    }
  }
  if (!short_data(NPTS_read, NPTS_read)) return;
  for (int j = 1; j <= kept; ++j) tp::nombre_de_points(j) = NPTS_read;
  // The caller gets the number of slots filled, which is below the file's counter count when the
  // store is smaller.
  n = kept;
  show_file_names = false;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- format 53

void read_mpd() {
  std::string line;
  for (int k = 0; k < 7; ++k)
    if (!next_line(line)) {
      tp::ier = 1;
      report(" ");
      return;
    }
  // This limits what is stored; the 70 counts of a step are read in any case.
  const int kept = clamp_patterns(70);
  std::vector<float> head(9), counts(70);
  std::vector<float*> head_out, count_out;
  for (float& x : head) head_out.push_back(&x);
  for (float& x : counts) count_out.push_back(&x);
  NPTS_read = 0;
  for (;;) {
    if (read_free(std::span<float* const>(head_out)) < 9) {
      if (tp::ier > 0) return refuse("! Problem !", " => Problem !");
      break;
    }
    // head[2] is the angle of the first group; the angles of the other six follow it and are not
    // tested.
    if (head[2] > 360.0f)
      return refuse("! Erroneous format: 2THETA > 360. !", " => Problem: ! Erroneous format: 2THETA > 360. !");
    // The step is counted only after this read, so angles whose counts are cut off at the end of
    // the file leave no point behind.
    if (read_free(std::span<float* const>(count_out)) < 70) {
      if (tp::ier > 0) return refuse("! Problem !", " => Problem !");
      break;
    }
    if (!point_fits(NPTS_read + 1)) break;
    const int i = ++NPTS_read;
    for (int g = 1; g <= 7; ++g)
      for (int m = 0; m <= 9; ++m) {
        // Counters are numbered through the groups, ten to each, and lie 2 apart within a group.
        // For g = 3 and m = 4, c is 25 and the abscissa is head[4] + 8.
        const int c = 10 * (g - 1) + m + 1;
        if (c > kept) continue;
        tp::X(i, c) = head[static_cast<std::size_t>(1 + g)] + 2.0f * static_cast<float>(m);
        tp::Y(i, c) = counts[static_cast<std::size_t>(c - 1)];
      }
  }
  if (!short_data(NPTS_read, NPTS_read)) return;
  for (int c = 1; c <= kept; ++c) tp::nombre_de_points(c) = NPTS_read;
  pattern_index = kept;
  show_file_names = false;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- format 54

void lecture_fichier_format54() {
  const int s = pattern_index;
  std::string line;
  if (!next_line(line)) {
    tp::ier = 1;
    report(" ");
    return;
  }
  plot_title = crystlib::rtrim(line.substr(0, 70));
  for (int k = 0; k < 6; ++k)
    if (!next_line(line)) {
      tp::ier = 1;
      report(" ");
      return;
    }
  std::vector<float> cells;
  while (next_line(line)) {
    if (trimmed(line).empty()) continue;
    // A line that is not blank adds eight cells, in fields of 9 characters from column 4 on;
    // missing fields at its end count as zeros. So 400 cells come from 50 lines.
    for (std::size_t c = 0; c < 8; ++c) {
      float y = 0;
      if (!fixed_real(line, 3 + 9 * c, 9, y)) {
        bad_line(" ");
        return;
      }
      cells.push_back(y);
    }
  }
  const int all = static_cast<int>(cells.size());
  // The start and the step from the head of the file, by cell count.
  float start = 0, step = 0;
  bool found = false;
  // unit1.lines still holds the header lines already passed, so index 6 is the seventh line of the
  // file and index 5 the sixth.
  const auto& head = unit1.lines;
  if (all == 400 && head.size() >= 7) {
    step = 0.2f;
    // Columns 19-25 hold the start: a blank field is no start.
    found = fixed_real(head[6], 18, 7, start) && head[6].size() > 18 && !trimmed(head[6].substr(18, 7)).empty();
    // The start is kept in hundredths until THmin is set. A field of 25000 gives 3043, hence a
    // THmin of 30.43.
    start = start + 343.0f - 22300.0f;
  } else if (all == 800 && head.size() >= 6) {
    step = 0.1f;
    const std::size_t at = head[5].find("DETEC. MOVE");
    if (at != std::string::npos) {
      std::vector<float> v(1);
      // Skips the 11 characters of "DETEC. MOVE" and the one after them; the number is then sought
      // in the next 8 characters.
      const std::size_t from = at + 11 + 1;
      found = from < head[5].size() && values_of(head[5].substr(from, 8), v) && std::isfinite(v[0]);
      start = v[0];
    }
  }
  if (!found) {
    return refuse("! Erroneous format: " + std::to_string(all) +
                      " cells (400 or 800 expected) or no start angle in the header !",
                  " => Problem: ! Erroneous format 54 header or cell count !");
  }
  const int n = clamp_maxpoints(all);
  tp::THmin = 0.01f * start;
  THstep = step;
  for (int i = 1; i <= n; ++i) {
    // Each abscissa is worked out from its index, not by adding steps up, so rounding errors do
    // not accumulate.
    tp::X(i, s) = tp::THmin + static_cast<float>(i - 1) * THstep;
    tp::Y(i, s) = cells[static_cast<std::size_t>(i - 1)];
    tp::sigY(i, 1) = counting_sigma(tp::Y(i, s));
  }
  tp::THmax = tp::X(n, s);
  tp::nombre_de_points(s) = n;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- format 55

void lecture_fichier_format55() {
  const int s = pattern_index;
  std::string line;
  bool found = false;
  // Lines before the first "FILE" line are passed over, whatever they hold.
  while (next_line(line))
    if (line.compare(0, 4, "FILE") == 0) {
      found = true;
      break;
    }
  if (!found) {
    realwin::message_box("=> Erroneous format !", "Format 55 data: " + data_place());
    log_lines(" => Erroneous format !");
    tp::io_ok = false;
    return;
  }
  for (int k = 0; k < 6; ++k)
    if (!next_line(line)) {
      tp::ier = 1;
      report(" ");
      return;
    }
  int n = 0;
  float x = 0, a = 0, b = 0, c = 0, y = 0;
  for (;;) {
    // A record needs all five values. A failed read with ier not above zero is the normal end of
    // the data; a positive ier refuses the file.
    if (!read_free({&x, &a, &b, &c, &y})) {
      if (tp::ier > 0) return refuse("! Problem !", " => ! Problem !");
      break;
    }
    if (!point_fits(n + 1)) break;
    ++n;
    // Angles are written in hundredths: 2050 becomes 20.5.
    tp::X(n, s) = 0.01f * x;
    tp::Y(n, s) = y;
    tp::sigY(n, 1) = counting_sigma(y);
  }
  if (!short_data(n, n)) return;
  tp::nombre_de_points(s) = n;
  tp::THmin = tp::X(1, s);
  tp::THmax = tp::X(n, s);
  // One point has no step.
  THstep = n > 1 ? (tp::THmax - tp::THmin) / static_cast<float>(n - 1) : 0.0f;
  tp::io_ok = true;
}

}  // namespace tarquil::tqr_file
