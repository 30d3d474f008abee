// The IGOR layout of the engine's profile file: sections opened by a
// "WAVES" heading and a "BEGIN" line, rows of numbers up to "END", and the
// command lines beginning with "X" that close the data.
#include <algorithm>
#include <string>
#include <string_view>

#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_prf.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
using namespace detail;

namespace {

bool starts(const std::string& line, std::string_view head) { return line.compare(0, head.size(), head) == 0; }

// The one-digit number in column col (1-based); -1 when there is none.
int digit_at(const std::string& line, std::size_t col) {
  return line.size() >= col && line[col - 1] >= '0' && line[col - 1] <= '9' ? line[col - 1] - '0' : -1;
}

}  // namespace

void lecture_fichier_prf2() {
  tp::NPHASE = 0;
  tp::nombre_de_points(4) = 0;
  tp::n_excluded_regions = 0;
  int i = 0, r = 0;
  bool tof = false;
  std::string line;
  auto begin_line = [&](std::string_view text) {
    tp::ier = next_line(line) ? 0 : 1;
    if (!report(text)) return false;
    if (!starts(line, "BEGIN")) {
      trash_erroneous_format();
      --unit1.next;  // the rows start on this line
    }
    return true;
  };
  // Rows of values in free format until "END"; each handed to take.
  auto rows = [&](std::string_view text, int count, auto take) {
    float v[4] = {};
    while (true) {
      tp::ier = next_line(line) ? 0 : 1;
      if (!report(text)) return false;
      if (starts(line, "END")) return true;
      bool ok = false;
      switch (count) {
        case 2: ok = read_line_values(line, {&v[0], &v[1]}); break;
        default: ok = read_line_values(line, {&v[0], &v[1], &v[2], &v[3]}); break;
      }
      tp::ier = ok ? 0 : 1;
      if (!report(text)) return false;
      take(v);
    }
  };
  auto point = [&](float x, float yo, float yc) {
    if (i == tp::MaxPoints) {
      increase_maxpoints();
      return;
    }
    ++i;
    tp::X(i, 1) = tp::X(i, 2) = tp::X(i, 3) = x;
    tp::Y(i, 1) = yo;
    tp::Y(i, 2) = yc;
  };
  const std::string obs2 = "WAVES     TwoTheta,       Iobs,   Icalc,  Diff",
                    obst = "WAVES     TOF,       Iobs,   Icalc,  Diff",
                    calc2 = "WAVES     TwoTheta,       Icalc", calct = "WAVES     TOF,       Icalc";
  while (true) {
    if (!next_line(line)) {
      tp::ier = 0;  // the end of the file without command lines closes the data too
      break;
    }
    if (starts(line, obs2) || starts(line, obst)) {
      tof = starts(line, obst);
      i = 0;
      if (!begin_line("Error reading \"WAVES     TwoTheta,       Iobs,   Icalc,  Diff\" line !")) return;
      if (!rows("Error reading \"X Yobs Ycalc Ydiff\" line !", 4, [&](float* v) { point(v[0], v[1], v[2]); }))
        return;
      tp::nombre_de_points(1) = tp::nombre_de_points(2) = tp::nombre_de_points(3) = i;
    } else if (starts(line, calc2) || starts(line, calct)) {
      tof = starts(line, calct);
      i = 0;
      if (!begin_line("Error reading \"WAVES     TwoTheta,       Icalc\" line !")) return;
      if (!rows("Error reading \"X Y\" line !", 2, [&](float* v) { point(v[0], v[1], v[1]); })) return;
      tp::nombre_de_points(1) = tp::nombre_de_points(2) = tp::nombre_de_points(3) = i;
    } else if (starts(line, "WAVES     Phase")) {
      const int phase = digit_at(line, 16);
      if (!begin_line("Error reading \"WAVES     Phase\" line !")) return;
      ++tp::NPHASE;
      bool grown = true;
      bool ok = rows("Error reading \"X_ref    Ydiff\" line !", 2, [&](float* v) {
        // Slot 4 and the reflection list grow with the reflections.
        if (!grown) return;
        if (r >= std::min(tp::MaxPoints, tp::MaxRefl)) grown = grow_profile_store(r + r / 2 + 1, r + r / 2 + 1);
        if (!grown) return;
        ++r;
        tp::X(r, 4) = v[0];
        tp::num_phase(r) = std::max(phase, 1);
        tp::hkl(r) = "(  ?  ?  ?)";
        tp::hkl(r).resize(64, ' ');
        tp::I_vect_K(r) = 0;
      });
      if (!ok || !grown) return;
      tp::nombre_de_points(4) = r;
    } else if (starts(line, "WAVES Excrg")) {
      const int k = digit_at(line, 12);
      if (!begin_line("Error reading \"WAVES Excrg\" line !")) return;
      float lo = 0, hi = 0, d = 0;
      tp::ier = read_free({&lo, &d}) ? 0 : 1;
      if (!report("Error reading \"ALOW Ydiff\" line !")) return;
      tp::ier = read_free({&hi, &d}) ? 0 : 1;
      if (!report("Error reading \"AHIGH Ydiff\" line !")) return;
      if (k >= 1 && k <= tp::n_excluded_max) {
        if (hi < lo) std::swap(lo, hi);
        tp::ALOW(k) = lo;
        tp::AHIGH(k) = hi;
        tp::n_excluded_regions = std::max(tp::n_excluded_regions + 1, k);
      }
    } else if (!line.empty() && line[0] == 'X') {
      break;
    }
  }
  tp::x_is_2theta = !tof;
  tp::x_is_tof = tof;
  tp::data_energy = false;
  tp::io_ok = true;
}

}  // namespace tarquil::tqr_file
