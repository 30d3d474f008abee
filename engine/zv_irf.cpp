// The instrumental resolution file of a pattern: its reader (tabulated
// widths, the time-of-flight keywords, the constant-wavelength keywords and
// width lines), its listing, and its application to the reflections of the
// pattern.
#include "engine/zv_irf.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens_io.h"
#include "engine/zv_finite.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::instrumental_resolution {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace ti = engine::tessival_inout;
using namespace tessival_params;
using crystlib::rtrim;

namespace {

// The call of openfile in read_irf gives this number as a literal, so the two must change
// together.
constexpr int irf_unit = 13;
constexpr int lst_unit = 7;

// The file is kept open for the next pattern, and the number of its lines
// read so far.
bool irf_open = false;
// Runs on through the sections of several patterns in one file and goes back to 0 only when a file
// is opened anew or reset_irf is called.
int irf_line = 0;
// The line read last, for the refusal of a value outside its range.
std::string last_line;

// The readers below take their lines through here, so that irf_line and last_line stay in step
// with the unit. A failed read changes neither: at the end of the file a failure names the last
// line that was read.
int next_line(std::string& line) {
  int ios = un::read_record(irf_unit, line);
  if (ios == 0) {
    ++irf_line;
    last_line = line;
  }
  return ios;
}

// Undoes one next_line, so that the same record is read again and counted once. The count moves
// only when the unit did.
void back_line() {
  if (un::backspace_unit(irf_unit) == 0 && irf_line > 0) --irf_line;
}

// Records a failure naming the file and the line.
void fail(int ipat, std::string_view what) {
  // Only records the failure; the caller still has to return false itself. The message is cut to
  // the length of the run's error text.
  ti::file_error = true;
  ti::file_error_mess = crystlib::cut(
      ff::write("(a,a,a,i0,a,a)", {" => Error in the resolution file ", rtrim(ti::FILERES(ipat)), ", line ",
                                   irf_line, ": ", what}),
      ti::len_file);
}

// True when every value lies within r; else the failure quotes the line.
bool within(int ipat, std::span<const float> values, const finite_input::value_range& r) {
  for (float v : values) {
    // range_refusal does the test itself and returns no lines for a value in range. Only the first
    // value outside is reported.
    const std::vector<std::string> why =
        finite_input::range_refusal(v, r, rtrim(ti::FILERES(ipat)), irf_line, last_line);
    if (why.empty()) continue;
    ti::file_error = true;
    std::string text = why[0];
    // The refusal comes as separate lines, but the run's error is a single text: the quoted line
    // is stripped of its indent and joined on with one blank.
    for (std::size_t k = 1; k < why.size(); ++k) text += " " + crystlib::trim(why[k]);
    ti::file_error_mess = crystlib::cut(text, ti::len_file);
    return false;
  }
  return true;
}

// True when k is a profile number of the shape table; else the failure
// quotes the line and names the numbers allowed.
bool known_shape(int ipat, int k) {
  if (peak_shapes::find(k) != nullptr) return true;
  fail(ipat, "unknown peak shape (Npr) " + std::to_string(k) + "; known shapes: " + peak_shapes::allowed_text());
  return false;
}

// Changes ASCII letters only and keeps the length, so a keyword found in the upper-case copy ends
// at the same position in the line itself, from which the values are then taken.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// substr stops at the end of s, so a line shorter than the key compares unequal. Only the
// beginning is compared: WAVELENGTH counts as WAVE.
bool starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

using read_intens::detail::free_reals;
using read_intens::detail::items_of;
using read_intens::detail::parse_int;
using read_intens::detail::parse_real;

bool reals(std::string_view text, std::span<float> out) { return free_reals(text, out); }

// substr throws for a position beyond the end, hence the test: a line that holds the keyword alone
// gives an empty text. The result is a view into line, which must outlive it.
std::string_view rest(std::string_view line, std::size_t pos) {
  return line.size() > pos ? line.substr(pos) : std::string_view();
}

// Looks at the first character only, so the callers pass the line with its leading blanks removed.
// An empty line is not a comment.
bool comment(std::string_view line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

// Reads count table points of `per` values each from the following lines,
// in free format (a point may run over lines); comment lines between them
// are skipped.
bool read_table(int ipat, int count, int per) {
  // The points are collected in one flat list and copied to the model's columns only when the
  // table is complete, so a table that fails leaves the earlier columns and npoins as they were.
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(count * per));
  std::string line;
  while (static_cast<int>(v.size()) < count * per) {
    if (next_line(line) != 0) {
      fail(ipat, ff::write("(a,i0,a)", {"the table ends before its ", count, " points"}));
      return false;
    }
    if (comment(crystlib::adjustl(line))) continue;
    for (auto item : items_of(line)) {
      // Items after the last value needed are ignored: a line of six numbers that completes a
      // table with its fourth loses the other two.
      if (static_cast<int>(v.size()) == count * per) break;
      float x = 0;
      if (!parse_real(item, x)) {
        fail(ipat, "a value of the table is not a number");
        return false;
      }
      if (!within(ipat, std::span<const float>(&x, 1), finite_input::profile_range)) return false;
      v.push_back(x);
    }
  }
  // Point i starts at index (i - 1) * per: with five values a point, the second takes 5 to 9. For
  // LISTALFBET the same three columns hold d-spacing, alpha and beta in place of angle, Gaussian
  // and Lorentzian width.
  for (int i = 1; i <= count; ++i) {
    const float* p = &v[static_cast<std::size_t>((i - 1) * per)];
    tins(i, ipat) = p[0];
    gins(i, ipat) = p[1];
    cins(i, ipat) = p[2];
    if (per == 5) {
      sl_ins(i, ipat) = p[3];
      dl_ins(i, ipat) = p[4];
    }
  }
  npoins(ipat) = count;
  return true;
}

bool table_count(int ipat, std::string_view text, int& count) {
  auto it = items_of(text);
  if (it.empty() || !parse_int(it[0], count)) {
    fail(ipat, "the number of points of the table is not an integer");
    return false;
  }
  // Both limits are checked before read_table reserves room for the points and fills the columns
  // by their number.
  if (count < 1 || count > max_irf_points) {
    fail(ipat, ff::write("(a,i0,a,i0,a)", {"a table of ", count, " points (from 1 to ", max_irf_points, ")"}));
    return false;
  }
  return true;
}

// Nothing is stored until all three numbers have passed their ranges. The second wavelength may be
// 0, the first may not.
bool set_wave(int ipat, std::string_view text) {
  float w[3];
  if (!reals(text, w)) {
    fail(ipat, "the WAVE line must hold 3 finite numbers (lambda1, lambda2, ratio)");
    return false;
  }
  if (!within(ipat, std::span<const float>(w, 1), finite_input::wavelength_range) ||
      !within(ipat, std::span<const float>(w + 1, 1), finite_input::second_wavelength_range) ||
      !within(ipat, std::span<const float>(w + 2, 1), finite_input::wavelength_ratio_range))
    return false;
  LAMDA(1, ipat) = w[0];
  LAMDA(2, ipat) = w[1];
  // The first wavelength is the reference of the ratio, so its own weight is fixed at 1 and only
  // the second comes from the file.
  RATIO(1, ipat) = 1.0f;
  RATIO(2, ipat) = w[2];
  // Tells that the wavelengths came from this file; read_irf clears it before each pattern.
  wavel_g(ipat) = true;
  return true;
}

// The values of a keyword line: false, with the file, line and keyword
// named, when the line does not hold them as finite numbers.
bool numbers(int ipat, std::string_view key, std::string_view text, std::span<float> out,
             const finite_input::value_range& range = finite_input::profile_range) {
  // The two ways to fail leave different messages: a missing or unreadable number is reported
  // below, a number out of range by within. The caller only passes the false on.
  if (reals(text, out)) return within(ipat, out, range);
  const std::string count = out.size() == 1 ? std::string("one finite number") : std::to_string(out.size()) + " finite numbers";
  fail(ipat, "the " + std::string(key) + " line must hold " + count);
  return false;
}

// Passes over comments and WAVE lines up to the first other line, which must begin with the number
// of points. A WAVE line is therefore recognised only before the table.
bool read_tabulated(int ipat) {
  std::string line;
  for (;;) {
    if (next_line(line) != 0) {
      fail(ipat, "the number of points of the table is missing");
      return false;
    }
    std::string a = crystlib::adjustl(line);
    if (comment(a)) continue;
    if (starts(upper(a), "WAVE")) {
      if (!set_wave(ipat, rest(a, 4))) return false;
      continue;
    }
    int count = 0;
    if (!table_count(ipat, a, count)) return false;
    // Kind 4 tabulates angle and two widths; kind 8, the other one sent here, adds the two
    // asymmetry columns.
    return read_table(ipat, count, IRESO(ipat) == 4 ? 3 : 5);
  }
}

// Reads keyword lines in whatever order they come, up to END, a line with no keyword or the end of
// the file. All three end the section normally; the checks after the loop then decide whether
// enough was given.
bool read_time_of_flight(int ipat) {
  bool sigma = false, twoth = false;
  std::string line;
  while (next_line(line) == 0) {
    std::string a = crystlib::adjustl(line);
    if (crystlib::len_trim(a) == 0 || comment(a)) continue;
    const std::string key = upper(a);
    float v[4];
    if (starts(key, "END")) break;
    if (starts(key, "JOBT")) {
      auto it = items_of(rest(a, 4));
      if (!it.empty()) {
        std::string_view w = it[0];
        if (w.substr(0, 3) == "tof" || w.substr(0, 3) == "TOF") JOBTYP(ipat) = -1;
        // Must follow the test for tof, which a tofc word also passes: JOBTYP is first set to -1
        // and then corrected to -3.
        if (w.substr(0, 4) == "tofc" || w.substr(0, 4) == "TOFC") JOBTYP(ipat) = -3;
      }
    } else if (starts(key, "NPROF") || starts(key, "PROF")) {
      // The offset of 5 covers NPROF, or PROF with the blank after it.
      auto it = items_of(rest(a, 5));
      int k = 0;
      if (!it.empty() && parse_int(it[0], k)) {
        // Checked before it is stored, because the listing looks up the traits of NPROF in the
        // shape table.
        if (!known_shape(ipat, k)) return false;
        NPROF(ipat) = k;
      }
    } else if (starts(key, "D2TOF")) {
      if (IRESO(ipat) == 5) {
        // The items are counted as they are read (blanks or tabs between
        // them): a zero after a tab is not left out.
        if (items_of(rest(a, 5)).size() == 3) {
          if (reals(rest(a, 5), std::span<float>(v, 3))) {
            if (!within(ipat, std::span<const float>(v, 3), finite_input::profile_range)) return false;
            DTT1_i(ipat) = v[0];
            DTT2_i(ipat) = v[1];
            zero_i(ipat) = v[2];
          }
        } else if (reals(rest(a, 5), std::span<float>(v, 2))) {
          if (!within(ipat, std::span<const float>(v, 2), finite_input::profile_range)) return false;
          DTT1_i(ipat) = v[0];
          DTT2_i(ipat) = v[1];
        }
      } else if (IRESO(ipat) == 6) {
        // For kind 6 the line only selects the profile and its numbers are not read; the
        // conversion constants come from D2TOT. An NPROF line further down replaces this choice.
        NPROF(ipat) = 10;
      }
    } else if (starts(key, "TOFRG")) {
      if (!numbers(ipat, "TOFRG", rest(a, 5), std::span<float>(v, 3))) return false;
      {
        // The file gives minimum, step, maximum. The two limits are stored twice, as the pattern's
        // range and as the range that the listing prints.
        THMIN(ipat) = v[0];
        STEP(ipat) = v[1];
        THMAX(ipat) = v[2];
        LOW_Range(ipat) = v[0];
        HIGH_Range(ipat) = v[2];
        range_g(ipat) = true;
      }
    } else if (starts(key, "D2TOT")) {
      if (!numbers(ipat, "D2TOT", rest(a, 5), v)) return false;
      {
        DTT1t_i(ipat) = v[0];
        DTT2t_i(ipat) = v[1];
        xcross_i(ipat) = v[2];
        wcross_i(ipat) = v[3];
      }
    } else if (starts(key, "TWOTH")) {
      // Uses its own range in place of the default one: the angle must lie above 0.01 and not
      // exceed 180 degrees.
      if (!numbers(ipat, "TWOTH", rest(a, 5), std::span<float>(v, 1), finite_input::bank_angle_range)) return false;
      TOFTET_i(ipat) = v[0];
      twoth = true;
    } else if (starts(key, "SIGMA")) {
      if (!numbers(ipat, "SIGMA", rest(a, 5), std::span<float>(v, 3))) return false;
      sigma = true;
      {
        // The file gives the coefficients from the highest down: the first number is sig2, the
        // last sig0. GAMMA follows the same order.
        sig2_i(ipat) = v[0];
        sig1_i(ipat) = v[1];
        sig0_i(ipat) = v[2];
      }
    } else if (starts(key, "GAMMA")) {
      if (!numbers(ipat, "GAMMA", rest(a, 5), std::span<float>(v, 3))) return false;
      {
        gamma2_i(ipat) = v[0];
        gamma1_i(ipat) = v[1];
        gamma0_i(ipat) = v[2];
      }
    } else if (starts(key, "ALFBE")) {
      if (!numbers(ipat, "ALFBE", rest(a, 5), v, finite_input::tof_exponential_range)) return false;
      {
        // Alpha and beta alternate in the file: alfa0, beta0, alfa1, beta1. The ALFBT line is laid
        // out in the same way.
        alfa0_i(ipat) = v[0];
        beta0_i(ipat) = v[1];
        alfa1_i(ipat) = v[2];
        beta1_i(ipat) = v[3];
      }
    } else if (starts(key, "ALFBT")) {
      if (!numbers(ipat, "ALFBT", rest(a, 5), v, finite_input::tof_exponential_range)) return false;
      {
        alfa0t_i(ipat) = v[0];
        beta0t_i(ipat) = v[1];
        alfa1t_i(ipat) = v[2];
        beta1t_i(ipat) = v[3];
      }
    } else if (starts(key, "LISTALFBET")) {
      int count = 0;
      if (!table_count(ipat, rest(a, 10), count)) return false;
      // The points share the columns and the count npoins with the tables of widths; apply_irf_tof
      // interpolates them at the d-spacing of a reflection.
      if (!read_table(ipat, count, 3)) return false;
      alfbet_g(ipat) = true;
    } else {
      break;  // a line with no keyword ends the section
    }
  }
  // Every time-of-flight profile takes its Gaussian widths from here.
  if (!sigma) {
    fail(ipat, "the SIGMA line (sig2, sig1, sig0) is missing");
    return false;
  }
  // Kinds 5 and 6 give the pattern its bank angle, in place of the control
  // file's: without a TWOTH line it would be 0, and every intensity with it.
  // The other lines have defaults that keep the profile defined (no GAMMA:
  // a Gaussian; no TOFRG: the whole pattern; no NPROF: the control file's).
  if (!twoth && (IRESO(ipat) == 5 || IRESO(ipat) == 6)) {
    fail(ipat, "the TWOTH line (2-theta of the detector bank) is missing");
    return false;
  }
  return true;
}

bool six(std::string_view text, float* w) { return reals(text, std::span<float>(w, 6)); }

// Keyword lines may come in varied order, but the width line ends the section: keywords meant for
// this pattern must stand before it. Success is returned only from the width line.
bool read_constant_wavelength(int ipat) {
  std::string line;
  while (next_line(line) == 0) {
    std::string a = crystlib::adjustl(line);
    if (comment(a)) continue;
    const std::string key = upper(a);
    float v[4];
    if (starts(key, "JOBT")) {
      auto it = items_of(rest(a, 4));
      if (!it.empty()) {
        std::string_view w = it[0];
        // Accepts the word in all lower or all upper case and compares only its beginning.
        auto is = [&](std::string_view lo, std::string_view up) {
          return w.substr(0, lo.size()) == lo || w.substr(0, up.size()) == up;
        };
        if (is("neuc", "NEUC")) JOBTYP(ipat) = 3;
        if (is("neut", "NEUT")) JOBTYP(ipat) = 1;
        if (is("xr", "XR")) JOBTYP(ipat) = 0;
        // Must follow the test for xr, which an xrc word also passes: JOBTYP goes to 0 first and
        // then to 2.
        if (is("xrc", "XRC")) JOBTYP(ipat) = 2;
      }
    } else if (starts(key, "WAVE")) {
      if (!set_wave(ipat, rest(a, 4))) return false;
    } else if (starts(key, "THRG")) {
      if (reals(rest(a, 4), std::span<float>(v, 3))) {
        if (!within(ipat, std::span<const float>(v, 3), finite_input::profile_range)) return false;
        THMIN(ipat) = v[0];
        STEP(ipat) = v[1];
        THMAX(ipat) = v[2];
        range_g(ipat) = true;
      }
    } else if (starts(key, "CTHM")) {
      if (reals(rest(a, 4), std::span<float>(v, 1))) {
        if (!within(ipat, std::span<const float>(v, 1), finite_input::profile_range)) return false;
        CTHM(ipat) = v[0];
        cthm_g(ipat) = true;
      }
    } else if (starts(key, "RKK")) {
      if (reals(rest(a, 3), std::span<float>(v, 1))) {
        if (!within(ipat, std::span<const float>(v, 1), finite_input::profile_range)) return false;
        RKK(ipat) = v[0];
        rkk_g(ipat) = true;
      }
    } else if (starts(key, "GEOM")) {
      auto it = items_of(rest(a, 4));
      // Set even when the word is missing or unknown; ILOR then keeps the value it had.
      geom_g(ipat) = true;
      if (!it.empty()) {
        const std::string w = upper(it[0]);
        float x = 0;
        // The second item is optional. It is used with SYNC, where it becomes RKK, and with PSD,
        // where it becomes ALPSD.
        const bool num = it.size() > 1 && parse_real(it[1], x);
        if (starts(w, "BRAG") || starts(w, "DEBY")) {
          ILOR(ipat) = 0;
        } else if (starts(w, "SYNC")) {
          ILOR(ipat) = 3;
          if (num) {
            RKK(ipat) = x;
            rkk_g(ipat) = true;
          }
        } else if (starts(w, "PSD")) {
          ILOR(ipat) = 1;
          if (num) ALPSD(ipat) = x;
        } else if (starts(w, "TRMB")) {
          ILOR(ipat) = 2;
        } else if (starts(w, "TRMF")) {
          ILOR(ipat) = 4;
        }
      }
    } else if (starts(key, "PROF")) {
      auto it = items_of(rest(a, 4));
      int k = 0;
      // All four items must be readable before one of them is used; the shape number is the first.
      if (it.size() >= 4 && parse_int(it[0], k) && parse_real(it[1], v[0]) && parse_real(it[2], v[1]) && parse_real(it[3], v[2])) {
        if (!within(ipat, std::span<const float>(v, 3), finite_input::profile_range)) return false;
        if (!known_shape(ipat, k)) return false;
        NPROF(ipat) = k;
        // For shapes without the tch_widths trait the three numbers become parameters 17, 15 and
        // 16 of each phase in this pattern, in that order. NPHASE must therefore be known before
        // the file is read.
        if (!peak_shapes::traits(k).tch_widths)
          for (int iph = 1; iph <= NPHASE; ++iph) {
            PAR(iph, 17, ipat) = v[0];
            PAR(iph, 15, ipat) = v[1];
            PAR(iph, 16, ipat) = v[2];
          }
      }
    } else if (starts(key, "ASYM")) {
      if (reals(rest(a, 4), std::span<float>(v, 2))) {
        if (!within(ipat, std::span<const float>(v, 2), finite_input::profile_range)) return false;
        // The pair is kept as a table of one point, in columns that are otherwise unused by this
        // kind of file. asym_g makes apply_irf_cw give it to the reflections.
        sl_ins(1, ipat) = v[0];
        dl_ins(1, ipat) = v[1];
        npoins(ipat) = 1;
        asym_g(ipat) = true;
      }
    } else {
      // The width line: U, V, W, X, Y, Z of the first wavelength, then those
      // of the second when the next line holds six numbers.
      float w[6];
      // A line that matches no keyword is taken as the width line, so a misspelt keyword ends up
      // here and fails for want of six numbers.
      if (!six(a, w)) {
        fail(ipat, "the width line must hold six numbers U, V, W, X, Y, Z");
        return false;
      }
      // X and Y must also pass the narrower range of Lorentzian terms, 100 either way; w + 3 is X
      // and the count of 2 leaves Z out.
      if (!within(ipat, std::span<const float>(w, 6), finite_input::profile_range) ||
          !within(ipat, std::span<const float>(w + 3, 2), finite_input::lorentzian_width_range))
        return false;
      float w2[6];
      // The second wavelength takes the widths of the first unless the file gives its own, which
      // also covers a file that ends after one width line.
      std::copy(w, w + 6, w2);
      if (next_line(line) == 0) {
        // The attempt may have overwritten part of w2, so the first set is copied again before the
        // line is given back.
        if (!six(line, w2)) {
          // Not a second width line: left for the next pattern's section.
          std::copy(w, w + 6, w2);
          back_line();
        } else if (!within(ipat, std::span<const float>(w2, 6), finite_input::profile_range) ||
                   !within(ipat, std::span<const float>(w2 + 3, 2), finite_input::lorentzian_width_range)) {
          return false;
        }
      }
      for (int c = 1; c <= 2; ++c) {
        const float* p = c == 1 ? w : w2;
        // c = 1 is the first wavelength and 2 the second, matching the index k that apply_irf_cw
        // receives.
        uins(c, ipat) = p[0];
        vins(c, ipat) = p[1];
        wins(c, ipat) = p[2];
        xins(c, ipat) = p[3];
        yins(c, ipat) = p[4];
        zins(c, ipat) = p[5];
      }
      return true;
    }
  }
  fail(ipat, "the file ends before its U V W X Y Z line");
  return false;
}

// Linear interpolation of the table columns at t: the first point below
// T(1), the last at or above T(n); false when no interval holds t.
bool interval(int ipat, float t, int& i, float& f) {
  // Returns the point i and the fraction f from which at computes a column. Outside the table the
  // end points hold, so nothing is extrapolated, and a table of one point applies at all t.
  const int n = npoins(ipat);
  if (n < 1) return false;
  if (t < tins(1, ipat) || n == 1) {
    i = 1;
    f = 0.0f;
    return true;
  }
  // With f = 0 at the last point, at does not look for a point n + 1.
  if (t >= tins(n, ipat)) {
    i = n;
    f = 0.0f;
    return true;
  }
  for (int j = 1; j < n; ++j) {
    // The interval is closed below and open above, so a match has two different abscissas and the
    // divisor is positive. Points at 10 and 20 with t = 12.5 give f = 0.25.
    if (tins(j, ipat) <= t && t < tins(j + 1, ipat)) {
      i = j;
      f = (t - tins(j, ipat)) / (tins(j + 1, ipat) - tins(j, ipat));
      return true;
    }
  }
  return false;
}

float at(const crystlib::farray<float, 2>& col, int ipat, int i, float f) {
  // Needed at the last point, where i + 1 would lie beyond the table.
  if (f == 0.0f) return col(i, ipat);
  return col(i, ipat) + (col(i + 1, ipat) - col(i, ipat)) * f;
}

}  // namespace

// Counts one item to begin with and one more wherever a separator is followed by another
// character. Runs of separators thus count once: "1 2  3" in a length of 80 gives 3, and "a,,b"
// with a comma gives 2.
int num_items(std::string_view text, std::optional<char> sep, int length) {
  // A negative length is taken as 0, and one beyond the text is cut to the text.
  std::string_view s = text.substr(0, std::min<std::size_t>(text.size(), length < 0 ? 0 : length));
  const char c = sep.value_or(' ');
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const int len = length - static_cast<int>(first);
  s = s.substr(first);
  const int n = std::min(crystlib::len_trim(s), len - 1);
  if (n <= 0) return 0;
  int count = 1;
  for (int i = 1; i <= n; ++i) {
    const char ci = s[static_cast<std::size_t>(i - 1)];
    // Past the end of s the next character is taken as a blank, so the index stays inside the
    // text.
    const char cn = static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : ' ';
    if (ci == c && cn != c) ++count;
  }
  return count;
}

// Without this a file kept open for a following pattern would be read on from its old position
// instead of from its title.
void reset_irf() {
  un::close_unit(irf_unit);
  irf_open = false;
  irf_line = 0;
}

// Has no return value: the values go to the model's arrays and a failure shows in file_error.
// Patterns that share a file must be read in ascending order, since each takes up the file where
// the one before left it.
void read_irf(int ipat) {
  if (ipat > NPATT || ipat < 1) {
    ti::file_error = true;
    ti::file_error_mess =
        ff::write("(a,i3,a)", {"The external instrumental function can be given only for ", NPATT, " patterns!"});
    return;
  }
  // These flags tell which quantities the file itself gave. They are cleared first so that one
  // from an earlier reading does not stand for this file.
  for (auto* f : {&wavel_g, &rkk_g, &range_g, &cthm_g, &geom_g, &asym_g, &alfbet_g}) (*f)(ipat) = false;
  // When the file is still open from the pattern before, opening and title are skipped and reading
  // goes on at the next section.
  if (!irf_open) {
    irf_line = 0;
    ti::openfile(13, ipat, 0);
    if (ti::file_error) {
      // Name the pattern too: several patterns may have resolution files.
      ti::file_error_mess =
          crystlib::cut(ti::file_error_mess + ff::write("(a,i3)", {", pattern", ipat}), ti::len_file);
      return;
    }
    std::string title;
    if (next_line(title) != 0) {
      fail(ipat, "the file is empty");
      un::close_unit(irf_unit);
      return;
    }
    // Read once for each opening, so patterns that share the file are listed with the same title.
    instru = crystlib::cut(title, 132);
  }
  bool ok;
  // Kinds 4 and 8 are tested before IXUNIT, so a table of widths is read as such whatever the unit
  // of the pattern.
  if (IRESO(ipat) == 4 || IRESO(ipat) == 8)
    ok = read_tabulated(ipat);
  else if (IXUNIT(ipat) == 1)
    ok = read_time_of_flight(ipat);
  else
    ok = read_constant_wavelength(ipat);
  // If patterns 1 and 2 name the same file, it stays open after 1 and 2 reads the section that
  // follows. After a failure it is closed, since the position in it no longer marks the start of a
  // section.
  if (ok && N_PATT > 1 && ipat < N_PATT && ti::FILERES(ipat + 1) == ti::FILERES(ipat)) {
    irf_open = true;
  } else {
    un::close_unit(irf_unit);
    irf_open = false;
  }
  // Done after the reading because a JOBT line can change JOBTYP. For these kinds it also
  // overrides a CTHM line of the file.
  if (std::abs(JOBTYP(ipat)) == 1 || std::abs(JOBTYP(ipat)) == 3) CTHM(ipat) = 0.0f;
}

// Prints what read_irf left in the model, so it must run after it. The branches follow the same
// IRESO and IXUNIT values that chose the reader.
void write_irf_info(int ipat) {
  auto w = [](std::string_view t) { un::write_record(lst_unit, t); };
  auto wf = [](std::string_view fmt, ff::out_list items) { ff::write_unit(lst_unit, fmt, items); };
  w(" => Instrumental Resolution read from file: " + rtrim(ti::FILERES(ipat)));
  w(" => Title of data: " + rtrim(instru));
  w("");
  wf("(a,i4,a,i4)", {" => The resolution function is IRESOL:", IRESO(ipat), " for profile function #", NPROF(ipat)});
  w("    Input resolution parameters:");
  const int n = npoins(ipat);
  if (IRESO(ipat) == 4) {
    w("");
    w("    2-Theta    Gaussian-HW   Lorentzian-HW");
    w("");
    for (int i = 1; i <= n; ++i) wf("(f12.4,2x,f12.6,3x,f12.6)", {tins(i, ipat), gins(i, ipat), cins(i, ipat)});
    w("");
  } else if (IRESO(ipat) == 8) {
    w("");
    w("    2-Theta    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
    w("");
    for (int i = 1; i <= n; ++i)
      wf("(f12.4,4(2x,f12.6))", {tins(i, ipat), gins(i, ipat), cins(i, ipat), sl_ins(i, ipat), dl_ins(i, ipat)});
    w("");
  }
  if (IXUNIT(ipat) == 1 && IRESO(ipat) == 5) {
    w("");
    w("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
    wf("(4f14.5)", {DTT1_i(ipat), DTT2_i(ipat), TOFTET_i(ipat), zero_i(ipat)});
    w("        Sig2_i        Sig1_i        Sig0_i");
    wf("(3f14.5)", {sig2_i(ipat), sig1_i(ipat), sig0_i(ipat)});
    w("      Gamma2_i      Gamma1_i      Gamma0_i");
    wf("(3f14.5)", {gamma2_i(ipat), gamma1_i(ipat), gamma0_i(ipat)});
    // The last coefficient is labelled Kappa for shapes with the tof_kappa trait. With a table of
    // alpha and beta no Beta1 heading is written, as the four coefficients are not listed.
    if (peak_shapes::traits(NPROF(ipat)).tof_kappa)
      w("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
    else if (!alfbet_g(ipat))
      w("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    if (!alfbet_g(ipat)) {
      wf("(4f14.5)", {alfa0_i(ipat), beta0_i(ipat), alfa1_i(ipat), beta1_i(ipat)});
      w("");
    } else {
      // This changes the model and not just the listing: with a LISTALFBET table the coefficients
      // of an ALFBE line are dropped here, so the values to be used are settled only after this
      // call.
      alfa0_i(ipat) = beta0_i(ipat) = alfa1_i(ipat) = beta1_i(ipat) = 0.0f;
      w("      Variation of alpha and beta decay parameters with d-spacing:");
      w("          d-spacing          Alpha            Beta");
      for (int i = 1; i <= n; ++i) wf("(f19.5,2(2x,f14.6))", {tins(i, ipat), gins(i, ipat), cins(i, ipat)});
      w("");
      w("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
      w("  The calculation of the instrumental Alpha and Beta are done by interpolating the above values for each "
        "reflection");
    }
  } else if (IXUNIT(ipat) == 1 && IRESO(ipat) == 6) {
    w("        Dtt1_i  TwoThetaBank");
    wf("(2f14.5)", {DTT1_i(ipat), TOFTET_i(ipat)});
    w("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
    wf("(4f14.5)", {DTT1t_i(ipat), DTT2t_i(ipat), xcross_i(ipat), wcross_i(ipat)});
    w("        Sig2_i        Sig1_i        Sig0_i");
    wf("(3f14.5)", {sig2_i(ipat), sig1_i(ipat), sig0_i(ipat)});
    w("      Gamma2_i      Gamma1_i      Gamma0_i");
    wf("(3f14.5)", {gamma2_i(ipat), gamma1_i(ipat), gamma0_i(ipat)});
    w("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    wf("(4f14.5)", {alfa0_i(ipat), beta0_i(ipat), alfa1_i(ipat), beta1_i(ipat)});
    w("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
    wf("(4f14.5)", {alfa0t_i(ipat), beta0t_i(ipat), alfa1t_i(ipat), beta1t_i(ipat)});
  }
  if (IXUNIT(ipat) == 1 && range_g(ipat))
    wf("(a,f12.2,a,f12.2,a)",
       {"  => Time of flight limited to the range: [", LOW_Range(ipat), " , ", HIGH_Range(ipat), "] microseconds"});
  if (IXUNIT(ipat) == 0 && IRESO(ipat) != 4 && IRESO(ipat) != 8) {
    // For kind -1 the fourth and fifth terms describe the mixing of the profile, and the sixth is
    // not used.
    if (IRESO(ipat) == -1) {
      w("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
      for (int c = 1; c <= 2; ++c)
        wf("(5f11.5)", {uins(c, ipat), vins(c, ipat), wins(c, ipat), xins(c, ipat), yins(c, ipat)});
    } else {
      w("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
      for (int c = 1; c <= 2; ++c)
        wf("(6f11.5)", {uins(c, ipat), vins(c, ipat), wins(c, ipat), xins(c, ipat), yins(c, ipat), zins(c, ipat)});
    }
  }
}

// Stores the instrumental part of one reflection: GGI takes the square of the Gaussian width, CCI
// the Lorentzian width itself. k selects the wavelength, tan2 multiplies U and tan1 multiplies V,
// so the caller must pass them in that order.
void apply_irf_cw(int ipat, int k, int iref, float twotheta, float tan2, float tan1, float costh) {
  const float u = uins(k, ipat), v = vins(k, ipat), w = wins(k, ipat);
  const float x = xins(k, ipat), y = yins(k, ipat), z = zins(k, ipat);
  const float t = twotheta;
  const int kind = IRESO(ipat);
  switch (kind) {
    case -1: {
      // This kind gives a total width h and a mixing eta linear in the angle. keijser turns them
      // into the two component widths, and the Gaussian one is squared to agree with the other
      // kinds.
      const float h = std::sqrt(u * tan2 + v * tan1 + w);
      const float eta = x + y * t;
      float hg = 0, hl = 0;
      pseudo_voigt_mod::keijser(h, eta, hg, hl);
      GGI(iref, ipat) = hg * hg;
      CCI(iref, ipat) = hl;
      break;
    }
    case 1:
      // U = 0.04, V = -0.02, W = 0.01 at tan1 = 0.5 and tan2 = 0.25 give 0.01 - 0.01 + 0.01 =
      // 0.01, a Gaussian width of 0.1.
      GGI(iref, ipat) = u * tan2 + v * tan1 + w;
      CCI(iref, ipat) = x * tan1 + y / costh + z;
      break;
    case 2:
      GGI(iref, ipat) = u * tan2 + v * tan1 + w;
      CCI(iref, ipat) = x * t * t + y * t + z;
      break;
    case 3:
      // Here both widths are polynomials in the angle t; the tangents are not used.
      GGI(iref, ipat) = u * t * t + v * t + w;
      CCI(iref, ipat) = x * t * t + y * t + z;
      break;
    case 4:
    case 8: {
      int i = 0;
      float f = 0;
      if (!interval(ipat, t, i, f)) return;
      const float g = at(gins, ipat, i, f);
      // The width is interpolated first and squared after: halfway between 0.1 and 0.2 it is 0.15,
      // giving 0.0225 and not the mean of the squares, 0.025.
      GGI(iref, ipat) = g * g;
      CCI(iref, ipat) = at(cins, ipat, i, f);
      if (kind == 8) {
        SL_I(iref, ipat) = at(sl_ins, ipat, i, f);
        DL_I(iref, ipat) = at(dl_ins, ipat, i, f);
      }
      // Leaves before the ASYM step below: kind 8 has its asymmetry from the table and kind 4 sets
      // none.
      return;
    }
    default:
      // Other kinds leave the widths and the asymmetry of the reflection as they were.
      return;
  }
  if (asym_g(ipat)) {
    SL_I(iref, ipat) = sl_ins(1, ipat);
    DL_I(iref, ipat) = dl_ins(1, ipat);
  }
}

// For the LISTALFBET table: GGI and CCI receive alpha and beta at d, stored as interpolated,
// without the squaring that the Gaussian widths get in apply_irf_cw.
void apply_irf_tof(int ipat, int iref, float d) {
  int i = 0;
  float f = 0;
  // Without a table npoins is below 1, interval returns false and the reflection is left as it
  // was.
  if (!interval(ipat, d, i, f)) return;
  GGI(iref, ipat) = at(gins, ipat, i, f);
  CCI(iref, ipat) = at(cins, ipat, i, f);
}

}  // namespace engine::instrumental_resolution
