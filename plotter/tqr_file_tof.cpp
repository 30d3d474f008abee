// Readers of the multi-bank time-of-flight layout (format 14) and of the
// start-and-step layouts of instrument codes 6, 8 and 11 (formats 7, 8, 10).
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_window.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

// ---------------------------------------------------------------- format 14

void lecture_fichier_instrm14() {
  // Kept so that the two refusals below can put pattern_index back. While the file is read, the
  // banks fill the slots from 1 upwards, whatever slot was current on entry.
  const int entry_index = pattern_index;
  std::string line;
  // The first line is consumed as a heading and is not examined, so a BANK keyword standing there
  // opens no bank.
  if (!next_line(line)) {
    short_data(0, 0);
    return;
  }
  int bank = 0, count = 0;
  bool ralf = false, full = false;
  // The last bank the store can take: one slot stays free for calculations.
  const int last_bank = tp::Max_Patterns - 1;
  // A bank's count and labels are written when the bank ends, at the next BANK line or after the
  // loop. When the store is full the last bank is closed twice, which is harmless because count
  // has not changed in between.
  auto close_bank = [&]() {
    if (bank == 0) return;
    tp::nombre_de_points(bank) = count;
    tp::ZV_Format(bank) = 14;
    tp::raw_sigma(bank) = true;
    tp::sigma(bank) = true;
    tp::data_file(bank).name = trimmed(data_file_name);
    tp::data_file(bank).comment = " BANK: " + ff::write("(I1)", {bank});
    tp::data_file(bank).format = numero_format;
  };
  while (next_line(line)) {
    if (line.size() > 512) line.resize(512);
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      close_bank();
      if (bank == last_bank) {
        max_patterns_warning();
        break;
      }
      ++bank;
      count = 0;
      // Cleared for each bank, so that one bank cut at MaxPoints does not make the loop skip the
      // points of the next.
      full = false;
      // The flag is not reset by later BANK lines: one line with RALF makes the division by the
      // step width below apply to all the banks of the file, those before it included.
      if (line.find("RALF") != std::string::npos) ralf = true;
      continue;
    }
    if (trimmed(line).empty()) continue;
    if (bank == 0) {
      tp::ier = 1;
      // unit1.next is the zero-based index of the line to read next, which equals the one-based
      // number of the line just read.
      report("! Data line before the first BANK line (line " + std::to_string(unit1.next) + ") !");
      pattern_index = entry_index;
      return;
    }
    if (full) continue;  // the rest of a bank cut at MaxPoints
    float x = 0, y = 0, s = 0;
    if (!read_line_values(line, {&x, &y, &s})) break;  // words end the data
    if (count == tp::MaxPoints) {
      increase_maxpoints();
      full = true;
      continue;
    }
    ++count;
    tp::X(count, bank) = x;
    // Intensity and deviation take the same factor, so their ratio stays that of the file.
    tp::Y(count, bank) = y * 1000.0f;
    tp::sigY(count, bank) = s * 1000.0f;
  }
  close_bank();
  pattern_index = bank;
  int total = 0;
  if (ralf) {
    for (int b = 1; b <= bank; ++b) {
      const int n = tp::nombre_de_points(b);
      // Each intensity is divided by the distance to the next abscissa: with X = 1000 and 1004, a
      // Y of 8 becomes 2. The last point has no successor and is dropped, so a bank of one point
      // ends with none.
      for (int i = 1; i <= n - 1; ++i) {
        const float w = tp::X(i + 1, b) - tp::X(i, b);
        tp::Y(i, b) *= 1.0f / w;
        tp::sigY(i, b) *= 1.0f / w;
      }
      tp::nombre_de_points(b) = std::max(0, n - 1);
    }
  }
  // Banks left without a point at the end of the file are not kept.
  while (bank > 0 && tp::nombre_de_points(bank) == 0) --bank;
  // The trimming above stops at the first bank from the end that holds points, so an empty bank in
  // the middle keeps its slot: counts of 5, 0, 7, 0 leave three banks.
  pattern_index = bank;
  for (int b = 1; b <= bank; ++b) total += tp::nombre_de_points(b);
  if (bank == 0 || total == 0) {
    pattern_index = entry_index;
    short_data(0, 0);
    return;
  }
  tp::x_is_tof = true;
  tp::x_is_2theta = false;
  tp::data_energy = false;
  nb_patterns = pattern_index;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- code 6

void lecture_fichier_instrm6() {
  const int p = pattern_index;
  std::string line;
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 1"); return; }
  plot_title = trimmed(line);
  float m1 = 0, m2 = 0;
  // The step is taken from columns 17 to 24 of the second line; the lines for the start and the
  // monitor are read from column 1. The order of these three reads is the order of the lines in
  // the file.
  if (!next_line(line) || ff::read(line, "(16X,F8.3)", {THstep}).iostat != 0) {
    tp::ier = 1;
    report("Error reading the \"Step\" parameter");
    return;
  }
  if (!next_line(line) || ff::read(line, "(F8.3)", {tp::THmin}).iostat != 0) {
    tp::ier = 1;
    report("Error reading the \"2Theta_min\" parameter");
    return;
  }
  if (!next_line(line) || ff::read(line, "(2F8.3)", {m1, m2}).iostat != 0) {
    tp::ier = 1;
    report("Error reading the \"Monitor\" parameter");
    return;
  }
  // The monitor ratio enters the deviations alone, not the intensities. A second monitor value
  // below 1 gives the neutral factor 1 and avoids a division by zero.
  const float f = m2 >= 1.0f ? m1 / m2 : 1.0f;
  // Records of ten (counters, counts) pairs up to the -1000 end record; the
  // record before the end record is not part of the pattern.
  const int records = tp::MaxPoints / 10;
  std::vector<float> c(static_cast<std::size_t>(10 * records)), y(c.size());
  int counted = 0;
  for (int k = 0; k < records; ++k) {
    if (!next_line(line)) break;
    float ci[10] = {}, yi[10] = {};
    std::vector<ff::in_item> items;
    for (int j = 0; j < 10; ++j) {
      items.emplace_back(ci[j]);
      items.emplace_back(yi[j]);
    }
    // A positive status refuses the file. A negative one is let through, and fields that were not
    // read keep the zeros set above.
    if (ff::read(line, "(10(F2.0,F6.0))", std::span<const ff::in_item>(items)).iostat > 0) {
      bad_line("Error reading the counts");
      return;
    }
    // The end record is known by its first intensity, compared with a tolerance because it is a
    // float. The test comes before the copy, so the record does not enter the arrays.
    if (std::fabs(1000.0f + yi[0]) < 0.001f) break;
    for (int j = 0; j < 10; ++j) {
      c[static_cast<std::size_t>(10 * k + j)] = ci[j];
      y[static_cast<std::size_t>(10 * k + j)] = yi[j];
    }
    ++counted;
  }
  // The last record counted is taken off: 13 records before the end record give 120 points. The
  // same holds when the loop stops at the end of the file, and a single record leaves nothing to
  // show.
  const int n = 10 * counted - 10;
  if (n <= 0) {
    tp::nombre_de_points(p) = 0;
    short_data(0, 0);
    return;
  }
  tp::io_ok = true;
  tp::nombre_de_points(p) = n;
  tp::raw_sigma(p) = true;
  double total = 0;
  for (int i = 1; i <= n; ++i) {
    float yi = y[static_cast<std::size_t>(i - 1)], ci = c[static_cast<std::size_t>(i - 1)];
    // Zero and negative values are replaced by 1 before use, which keeps the division by ci
    // defined and the deviation above zero.
    if (yi < tp::eps_small) yi = 1.0f;
    if (ci < tp::eps_small) ci = 1.0f;
    total += ci;
    tp::Y(i, p) = yi;
    // For example, 400 counts with ci = 4 and f = 1 give a deviation of sqrt(400 / 4) = 10.
    tp::sigY(i, 1) = std::sqrt(f * std::fabs(yi) / ci);
  }
  fill_abscissa(p, n);
  tp::mean_counters = static_cast<float>(total / n);
}

// ---------------------------------------------------------------- codes 8 and 11

namespace {
// The point count of codes 8 and 11 from the range; false (with the message)
// when it is not at least 2.
bool range_count(int p, int& n) {
  n = point_count_from_range();
  // A zero or non-finite step cannot give a usable count; setting n to 0 sends it to the refusal
  // below.
  if (!std::isfinite(THstep) || THstep == 0.0f) n = 0;
  tp::nombre_de_points(p) = std::max(0, n);
  n = clamp_maxpoints(n);
  if (n <= 1) {
    refuse("! Problem with THmin, step & THmax !", " => ! Problem with THmin, step & THmax !");
    return false;
  }
  tp::nombre_de_points(p) = n;
  return true;
}
}  // namespace

void lecture_fichier_instrm8() {
  const int p = pattern_index;
  std::string line;
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 1"); return; }
  plot_title = trimmed(line);
  if (!next_line(line)) { tp::ier = 1; report("Error reading line 2"); return; }
  if (!read_header({&tp::THmin, &THstep, &tp::THmax}, "Error reading the \"2Theta_min step 2Theta_max\" line")) return;
  // The added 1.5 is one for the first point and a half for rounding: 10 to 20 by 0.05 gives
  // 201.5, cut to 201. A zero step spoils this value, but range_count returns false before it is
  // used.
  const double announced = static_cast<double>((tp::THmax - tp::THmin) / THstep) + 1.5;
  int n = 0;
  if (!range_count(p, n)) return;
  // Every intensity of the file is read (the excess beyond MaxPoints is
  // dropped), so that the deviations are read from their own block.
  // Never more than the values the rest of the file holds.
  long long fields = 0;
  for (std::size_t k = unit1.next; k < unit1.lines.size(); ++k) fields += field_count(unit1.lines[k]);
  // The range in the header may announce far more than the file holds, so the buffers are limited
  // by the fields left. With n cut to 1000, 1201.5 announced and 2402 fields left, all becomes
  // 1201 and the deviations start at the right value.
  const double cap = std::min<double>(announced, static_cast<double>(std::max<long long>(fields, n)));
  const int all = cap > n ? static_cast<int>(cap) : n;
  std::vector<float> y(static_cast<std::size_t>(all)), s(y.size());
  auto read_block = [&](std::vector<float>& v) {
    std::vector<float*> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = &v[i];
    return read_free(std::span<float* const>(out));
  };
  const int gy = read_block(y);
  // A short block with tp::ier set is an unreadable value and refuses the file; a short block
  // without it is treated as the end of the file.
  if (gy < all && tp::ier > 0) { bad_line("Error reading the intensities"); return; }
  int got = std::min(gy, n);
  if (gy == all) {
    const int gs = read_block(s);
    if (gs < all && tp::ier > 0) { bad_line("Error reading the standard deviations"); return; }
    // A point needs both its intensity and its deviation: 201 intensities followed by 150
    // deviations give 150 points.
    got = std::min(gs, n);
  } else {
    got = 0;  // the file ends inside the intensities: no deviation is read
  }
  if (!short_data(got, n)) return;
  tp::io_ok = true;
  tp::raw_sigma(p) = true;
  for (int i = 1; i <= got; ++i) {
    tp::Y(i, p) = y[static_cast<std::size_t>(i - 1)];
    const float si = s[static_cast<std::size_t>(i - 1)];
    tp::sigY(i, 1) = si > 1.0e-5f ? si : 1.0f;
  }
  fill_abscissa(p, got);
  tp::nombre_de_points(p) = got;
}

void lecture_fichier_instrm11() {
  namespace tw = tarquil::tqr_window_services;
  const int p = pattern_index;
  // A command-line run cannot ask, so it normalises. Otherwise the dialog decides, and cancelling
  // it leaves before anything is read.
  if (command_line_mode) {
    normalise_counts = true;
  } else {
    tw::instrm11_data_type(normalise_counts);
    if (!tw::dialog_ok) {
      tp::io_ok = false;
      return;
    }
  }
  std::string line;
  for (int k = 0; k < 4; ++k)
    if (!next_line(line)) { tp::ier = 1; report("Error reading lines 1-4"); return; }
  if (!read_header({&tp::THmin, &THstep, &tp::THmax}, "Error reading the \"2Theta_min step 2Theta_max\" line")) return;
  // Written as a negation so that equal limits and a NaN are refused too.
  if (!(tp::THmax > tp::THmin)) {
    refuse("! THmin <= THmax !", " => Problem: ! THmin <= THmax !");
    return;
  }
  int n = 0;
  if (!range_count(p, n)) return;
  std::vector<float> y, t;
  const int got = read_fixed("(5(F6.0,F10.0))", n, 5, y, &t);
  if (got < n && tp::ier > 0) { bad_line("Error reading the counts"); return; }
  if (!short_data(got, n)) return;
  tp::io_ok = true;
  tp::raw_sigma(p) = true;
  tp::nombre_de_points(p) = got;
  // The raw counts are stored first; both branches below take their deviations from them.
  for (int i = 1; i <= got; ++i) tp::Y(i, p) = y[static_cast<std::size_t>(i - 1)];
  if (normalise_counts) {
    double sum = 0;
    for (int i = 1; i <= got; ++i) {
      const float ti = t[static_cast<std::size_t>(i - 1)];
      // The times are checked in a pass of their own, before any count is scaled, because each one
      // becomes a divisor. A negative time is refused as well.
      if (ti < 1.0e-6f) {
        realwin::message_box(trimmed(" ! Zero time at " + ff::write("(I5)", {i}) + "point !"), trimmed(data_file_name));
        tp::io_ok = false;
        return;
      }
      sum += ti;
    }
    // A count c scaled by T / t has the deviation (T / t) sqrt|c|, as the
    // engine weighs the same file.
    const float mean = static_cast<float>(sum / got);
    for (int i = 1; i <= got; ++i) {
      const float ratio = mean / t[static_cast<std::size_t>(i - 1)];
      // The deviation must be computed before the next statement scales the count. With a mean of
      // 10, a time of 5 and 100 counts, the ratio is 2, the deviation 20 and the intensity 200.
      tp::sigY(i, 1) = ratio * std::sqrt(std::fabs(tp::Y(i, p)));
      tp::Y(i, p) = ratio * tp::Y(i, p);
    }
  } else {
    for (int i = 1; i <= got; ++i) tp::sigY(i, 1) = counting_sigma(tp::Y(i, p));
  }
  fill_abscissa(p, got);
}

}  // namespace tarquil::tqr_file
