// Profile files made of "waves" sections: a heading line beginning with
// "WAVES", a line "BEGIN", rows of numbers up to "END", and command lines
// beginning with "X" that close the data. The engine's IGOR layout and the
// pattern file of RIETAN2000 share this structure and differ in their
// section names and row contents.
#include <algorithm>
#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_prf.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

bool starts(const std::string& line, std::string_view head) { return line.compare(0, head.size(), head) == 0; }

// The one-digit number in column col (1-based); -1 when there is none.
int digit_at(const std::string& line, std::size_t col) {
  return line.size() >= col && line[col - 1] >= '0' && line[col - 1] <= '9' ? line[col - 1] - '0' : -1;
}

// The reading state of one wave-section file.
struct waves {
  std::string line;
  int i = 0;  // points
  int r = 0;  // reflection positions
  int m = 0;  // reflection index rows

  // The line after a heading: "BEGIN", or the message and the rows start on
  // that line.
  bool begin(std::string_view text) {
    tp::ier = next_line(line) ? 0 : 1;
    if (!report(text)) return false;
    if (!starts(line, "BEGIN")) {
      trash_erroneous_format();
      --unit1.next;
    }
    return true;
  }
  // The next row line up to "END"; false at "END" or on a failed read (ok
  // tells which).
  bool row(std::string_view text, bool& ok) {
    tp::ier = next_line(line) ? 0 : 1;
    ok = report(text);
    return ok && !starts(line, "END");
  }
  // A pattern point; beyond MaxPoints it is dropped with the warning.
  void point(float x, float yo, float yc) { add_profile_point(i, x, yo, yc); }
  void points_done() { tp::nombre_de_points(1) = tp::nombre_de_points(2) = tp::nombre_de_points(3) = i; }
  // A reflection position of phase p.
  bool position(float x, int phase, bool label) {
    if (!reflection_room(r + 1)) return false;
    ++r;
    tp::X(r, 4) = x;
    tp::num_phase(r) = std::max(phase, 1);
    if (label) {
      tp::hkl(r) = "(  ?  ?  ?)";
      tp::hkl(r).resize(64, ' ');
    }
    tp::I_vect_K(r) = 0;
    return true;
  }
  // An excluded region k after its "BEGIN": two lines of a limit and a
  // value; the section's "END" is passed over.
  bool region(int k, std::string_view begin_text) {
    if (!begin(begin_text)) return false;
    float lo = 0, hi = 0, d = 0;
    tp::ier = read_free({&lo, &d}) ? 0 : 1;
    if (!report("Error reading \"ALOW Ydiff\" line !")) return false;
    tp::ier = read_free({&hi, &d}) ? 0 : 1;
    if (!report("Error reading \"AHIGH Ydiff\" line !")) return false;
    if (unit1.next < unit1.lines.size() && starts(unit1.lines[unit1.next], "END")) ++unit1.next;
    if (k >= 1 && k <= tp::n_excluded_max) {
      if (hi < lo) std::swap(lo, hi);
      tp::ALOW(k) = lo;
      tp::AHIGH(k) = hi;
      tp::n_excluded_regions = std::max(tp::n_excluded_regions + 1, k);
    }
    return true;
  }
};

void start_waves() {
  tp::NPHASE = 0;
  tp::nombre_de_points(4) = 0;
  tp::n_excluded_regions = 0;
}

void end_waves(bool tof) {
  tp::x_is_2theta = !tof;
  tp::x_is_tof = tof;
  tp::data_energy = false;
  tp::io_ok = true;
}

}  // namespace

void lecture_fichier_prf2() {
  start_waves();
  waves w;
  bool tof = false, ok = true;
  const std::string obs2 = "WAVES     TwoTheta,       Iobs,   Icalc,  Diff",
                    obst = "WAVES     TOF,       Iobs,   Icalc,  Diff",
                    calc2 = "WAVES     TwoTheta,       Icalc", calct = "WAVES     TOF,       Icalc";
  std::string& line = w.line;
  // The end of the file without command lines closes the data too.
  while (next_line(line)) {
    if (starts(line, obs2) || starts(line, obst)) {
      tof = starts(line, obst);
      w.i = 0;
      if (!w.begin("Error reading \"WAVES     TwoTheta,       Iobs,   Icalc,  Diff\" line !")) return;
      while (w.row("Error reading \"X Yobs Ycalc Ydiff\" line !", ok)) {
        float x = 0, yo = 0, yc = 0, d = 0;
        tp::ier = read_line_values(line, {&x, &yo, &yc, &d}) ? 0 : 1;
        if (!report("Error reading \"X Yobs Ycalc Ydiff\" line !")) return;
        w.point(x, yo, yc);
      }
      if (!ok) return;
      w.points_done();
    } else if (starts(line, calc2) || starts(line, calct)) {
      tof = starts(line, calct);
      w.i = 0;
      if (!w.begin("Error reading \"WAVES     TwoTheta,       Icalc\" line !")) return;
      while (w.row("Error reading \"X Y\" line !", ok)) {
        float x = 0, y = 0;
        tp::ier = read_line_values(line, {&x, &y}) ? 0 : 1;
        if (!report("Error reading \"X Y\" line !")) return;
        w.point(x, y, y);
      }
      if (!ok) return;
      w.points_done();
    } else if (starts(line, "WAVES     Phase")) {
      const int phase = digit_at(line, 16);
      if (!w.begin("Error reading \"WAVES     Phase\" line !")) return;
      if (over_limit(tp::NPHASE + 1, tp::n_phases_max, "phases")) return;
      ++tp::NPHASE;
      while (w.row("Error reading \"X_ref    Ydiff\" line !", ok)) {
        float x = 0, d = 0;
        tp::ier = read_line_values(line, {&x, &d}) ? 0 : 1;
        if (!report("Error reading \"X_ref    Ydiff\" line !")) return;
        if (!w.position(x, phase, true)) return;
      }
      if (!ok) return;
      tp::nombre_de_points(4) = w.r;
    } else if (starts(line, "WAVES Excrg")) {
      if (!w.region(digit_at(line, 12), "Error reading \"WAVES Excrg\" line !")) return;
    } else if (!line.empty() && line[0] == 'X') {
      break;
    }
  }
  end_waves(tof);
}

void lecture_fichier_rietan2000_pat() {
  start_waves();
  waves w;
  bool ok = true;
  std::string& line = w.line;
  while (next_line(line)) {
    if (starts(line, "WAVES/O twoth, yobs, ycal, delta, bg")) {
      w.i = 0;
      if (!w.begin("Error reading \"WAVES/O twoth, yobs, ycal, delta, bg\" line !")) return;
      while (w.row("Error reading line !", ok)) {
        std::string t = trimmed(line);
        if (t == "NaN NaN NaN NaN NaN") continue;
        float x = 0, yo = 0, yc = 0, d = 0, bg = 0;
        tp::ier = read_line_values(line, {&x, &yo, &yc, &d, &bg}) ? 0 : 1;
        if (!report("Error readind X, Y, background values")) return;
        w.point(x, yo, yc);
      }
      if (!ok) return;
      w.points_done();
    } else if (starts(line, "WAVES/O xphase_")) {
      const int phase = digit_at(line, 16);
      if (!w.begin("Error reading line !")) return;
      if (over_limit(tp::NPHASE + 1, tp::n_phases_max, "phases")) return;
      ++tp::NPHASE;
      while (w.row("Error reading \"X_ref Ydiff\" line !", ok)) {
        float x = 0, a = 0, b = 0;
        tp::ier = read_line_values(line, {&x, &a, &b}) ? 0 : 1;
        if (!report("Error reading \"X_ref Ydiff\" line !")) return;
        // Index rows met before label their reflection already.
        if (!w.position(x, phase, w.r >= w.m)) return;
      }
      if (!ok) return;
      tp::nombre_de_points(4) = w.r;
    } else if (starts(line, "WAVES/B/O h_")) {
      if (!w.begin("Error reading line !")) return;
      while (w.row("Error reading \"h k l\" line !", ok)) {
        int h = 0, k = 0, l = 0;
        tp::ier = ff::read(line, "(I3,2I4)", {h, k, l}).iostat > 0 ? 1 : 0;
        if (!report("Error reading \"h k l\" line !")) return;
        if (!reflection_room(w.m + 1)) return;
        ++w.m;
        set_hkl_label(w.m, h, k, l);
      }
      if (!ok) return;
    } else if (starts(line, "WAVES Excrg")) {
      if (!w.region(digit_at(line, 12), "Error reading line !")) return;
    } else if (!line.empty() && line[0] == 'X') {
      break;
    } else if (!trimmed(line).empty()) {
      tp::io_ok = false;  // a line of no section
      return;
    }
  }
  // Slot 4 counts the reflection positions; the index rows label them in
  // the order they come.
  tp::nombre_de_points(4) = w.r;
  end_waves(false);
  profile_range_and_marks();
}

}  // namespace tarquil::tqr_file
