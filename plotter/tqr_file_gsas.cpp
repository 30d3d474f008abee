// Reader of GSAS raw data files (format 11): one pattern per bank, in the
// STD, ESD, ALT, FXY and FXYE layouts.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_window.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// Shows the refusal, logs it and clears io_ok, but leaves pattern_index to the caller, which has
// to put it back. The caption names the line read last, so call this before reading further.
void gsas_failure(const std::string& box, const std::string& log) {
  realwin::message_box(box, "GSAS data: " + data_place());
  log_lines(log);
  tp::io_ok = false;
}

// bcoef1 and bcoef2 stay in the units of the file; read_gsas scales them by layout. The type stays
// STD when the line names none.
struct bank_header {
  int number = 0, nchan = 0;
  std::string bintyp, type = "STD";
  float bcoef1 = 0, bcoef2 = 0;
};

// The fields of a BANK line from column 5, cut at blanks.
bool parse_header(const std::string& line, bank_header& h) {
  std::vector<std::string> f;
  // Columns 5 to 128; a line of four characters or fewer gives no fields and is refused by the
  // count below.
  const std::string body = line.size() > 4 ? line.substr(4, 124) : std::string();
  for (std::size_t i = 0; i < body.size();) {
    const std::size_t b = body.find_first_not_of(' ', i);
    if (b == std::string::npos) break;
    // The last field has no blank after it: find gives npos, and the minimum turns that into the
    // end of the text so that the loop stops.
    const std::size_t e = std::min(body.find(' ', b), body.size());
    f.push_back(body.substr(b, e - b));
    i = e;
  }
  // For "BANK 1 2000 400 CONST 1000 5 0 0 ESD" the fields are f[0] = 1 (bank), f[1] = 2000
  // (points), f[3] = CONST, f[4] and f[5] = 1000 and 5, f[8] = ESD. The third is not looked at;
  // f[6] and f[7] must be numbers but their values are dropped.
  if (f.size() < 8) return false;
  float c3 = 0, c4 = 0;
  if (ff::read(f[0], "*", {h.number}).iostat != 0 || ff::read(f[1], "*", {h.nchan}).iostat != 0 ||
      ff::read(f[4], "*", {h.bcoef1}).iostat != 0 || ff::read(f[5], "*", {h.bcoef2}).iostat != 0 ||
      ff::read(f[6], "*", {c3}).iostat != 0 || ff::read(f[7], "*", {c4}).iostat != 0)
    return false;
  // These two become the start and step of the abscissa, where a NaN or an infinity would spread
  // to each point.
  if (!std::isfinite(h.bcoef1) || !std::isfinite(h.bcoef2)) return false;
  h.bintyp = f[3];
  if (f.size() >= 9) h.type = f[8].substr(0, 5);
  return true;
}

// Reads n points of a bank: fixed records (fmt, per_line points a line, of
// two or three values) or free format; returns the points read.
int read_bank(int n, const std::string& type, std::vector<float>& a, std::vector<float>& b, std::vector<float>& c) {
  if (type == "FXY" || type == "FXYE") {
    a.assign(static_cast<std::size_t>(n), 0.0f);
    b.assign(a.size(), 0.0f);
    c.assign(a.size(), 0.0f);
    // One free-format read of every value of the bank, over any layout.
    const int per = type == "FXY" ? 2 : 3;
    // The pointers aim into a, b and c, so those are sized first and must not be resized before
    // the read is done.
    std::vector<float*> out;
    out.reserve(static_cast<std::size_t>(per) * a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      out.push_back(&a[i]);
      out.push_back(&b[i]);
      if (per == 3) out.push_back(&c[i]);
    }
    // Whole points only: 11 values of an FXYE bank make 3 points, and the two left over are not
    // counted.
    return read_free(std::span<float* const>(out)) / per;
  }
  // Here a holds the divisor of the variance and b the intensity; in ESD a is the intensity and b
  // its sigma.
  if (type == "STD") return read_records("(10(F2.0,F6.0))", n, 10, {&a, &b});
  if (type == "ESD") return read_records("(10F8.0)", n, 5, {&a, &b});
  return read_records("(4(F8.0,F7.4,F5.4))", n, 4, {&a, &b, &c});
}

}  // namespace

// Each turn finds a BANK line, checks its header, reads the records and fills one slot. The first
// bank goes into the slot the caller selected, each later one into the next slot. A refusal at any
// bank puts pattern_index back to its entry value; the end of the file after at least one bank is
// the normal way out and sets nb_patterns.
void read_gsas() {
  namespace tw = tarquil::tqr_window_services;
  const int entry = pattern_index;
  int banks = 0;
  float divisor = 1.0f;
  std::string line;
  for (;;) {
    // Header search: up to seven lines for the next BANK line.
    bool found = false;
    // The count of seven restarts for each bank, and seven lines without BANK refuse the file even
    // after good banks.
    for (int k = 0; k < 7; ++k) {
      if (!next_line(line)) {
        if (banks == 0) {
          pattern_index = entry;
          gsas_failure("=> Error in the input GSAS-file: BANK not found!",
                       "=> Problem: Error in the input GSAS-file: BANK not found!");
          return;
        }
        tp::io_ok = true;
        nb_patterns = pattern_index;
        return;
      }
      if (line.compare(0, 4, "BANK") == 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      pattern_index = entry;
      gsas_failure("=> Error in the input GSAS-file: BANK not found!",
                   "=> Problem: Error in the input GSAS-file: BANK not found!");
      return;
    }
    // Later banks may go up to slot Max_Patterns - 1. With Max_Patterns = 20 a bank is still taken
    // into slot 19, and the next one ends the reading with the earlier banks kept.
    if (banks > 0 && pattern_index + 1 > tp::Max_Patterns - 1) {
      max_patterns_warning();
      tp::io_ok = true;
      nb_patterns = pattern_index;
      return;
    }
    ++banks;
    if (banks > 1) ++pattern_index;
    const int p = pattern_index;
    bank_header h;
    if (!parse_header(line, h) || h.nchan <= 0) {
      gsas_failure("! Erroneous BANK line: " + trimmed(line) + " !", " => ! Erroneous BANK line in the GSAS file !");
      pattern_index = entry;
      return;
    }
    int n = h.nchan;
    // h.nchan keeps the announced count, which later tells that records remain to be skipped.
    if (n > tp::MaxPoints) {
      n = tp::MaxPoints;
      increase_maxpoints();
    }
    NPTS_read = n;
    const std::string& t = h.type;
    const bool standard = t == "STD" || t == "FXY" || t == "FXYE";
    auto fail_bank = [&](const std::string& box, const std::string& log) {
      gsas_failure(box, log);
      pattern_index = entry;
    };
    if (standard && h.bintyp != "CONST") {
      fail_bank(" => Only BINTYP=CONST is allowed for standard data",
                " => Problem: Only BINTYP=CONST is allowed for standard data");
      return;
    }
    if (t == "ESD" && h.bintyp != "CONST") {
      fail_bank("=> Only BINTYP=CONST is allowed for ESD data", "=> Problem: only BINTYP=CONST is allowed for ESD data");
      return;
    }
    if (t == "ALT" && h.bintyp != "RALF" && h.bintyp != "CONST") {
      fail_bank(" => Only BINTYP=RALF or CONST is allowed for ALT data",
                " => Problem: only BINTYP=RALF or CONST is allowed for ALT data");
      return;
    }
    if (!standard && t != "ESD" && t != "ALT") {
      message_text = " !! " + trimmed(t) + " keyword not recognized by Tarquil !!";
      fail_bank(trimmed(message_text), trimmed(message_text));
      return;
    }
    // ALT records carry their own abscissas and need neither the question nor the divisor.
    if (t != "ALT") {
      if (banks == 1) {
        // Asked from the menu and from the command line alike; the answer
        // the BANK line suggests (a first abscissa beyond 180 degrees when
        // read in centidegrees is a time of flight) is preselected.
        tp::io_ok = true;
        // A first coefficient of 1000 gives 10 and preselects 2theta; 20000 gives 200 and
        // preselects time of flight.
        tw::dialog_box_2theta_tof(h.bcoef1 / 100.0f > 180.0f);
        if (!tp::io_ok) {
          pattern_index = entry;
          return;
        }
        if (gsas_abscissa_kind == 0) gsas_abscissa_kind = tp::x_is_tof ? -1 : 1;
      }
      // The answer for the first bank serves the later ones. With kind 1, coefficients 1000 and 5
      // give THmin = 10 and THstep = 0.05, and 2000 points end at THmax = 109.95.
      divisor = gsas_abscissa_kind == 1 ? 100.0f : 1.0f;
      tp::THmin = h.bcoef1 / divisor;
      THstep = h.bcoef2 / divisor;
      tp::THmax = THstep * static_cast<float>(n - 1) + tp::THmin;
    }
    std::vector<float> a, b, c;
    const int got = read_bank(n, t, a, b, c);
    // A positive ier is an unreadable field; a file that merely ends early goes on to short_data,
    // which can keep the points read.
    if (got < n && tp::ier > 0) {
      bad_line("Error reading the data of bank " + std::to_string(h.number));
      pattern_index = entry;
      return;
    }
    if (!short_data(got, n)) {
      pattern_index = entry;
      return;
    }
    // A bank cut at MaxPoints: the rest of its records are skipped.
    if (h.nchan > n)
      while (unit1.next < unit1.lines.size() && unit1.lines[unit1.next].compare(0, 4, "BANK") != 0) ++unit1.next;
    tp::io_ok = true;
    tp::raw_sigma(p) = true;
    auto at = [](const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(i - 1)]; };
    if (t == "STD") {
      for (int i = 1; i <= got; ++i) {
        // Sigma is sqrt(y / cn): y = 400 with cn = 4 gives 10. Raising both to 1 when they are
        // near zero or negative avoids a division by zero and a zero sigma.
        float y = at(b, i), cn = at(a, i);
        if (y < 1.0e-5f) y = 1.0f;
        if (cn < 1.0e-5f) cn = 1.0f;
        tp::Y(i, p) = y;
        tp::sigY(i, 1) = std::sqrt(std::fabs(y / cn));
      }
      fill_abscissa(p, got);
    } else if (t == "ESD") {
      for (int i = 1; i <= got; ++i) {
        tp::Y(i, p) = at(a, i);
        tp::sigY(i, 1) = at(b, i) > 1.0e-5f ? at(b, i) : 1.0f;
      }
      fill_abscissa(p, got);
    } else if (t == "ALT") {
      for (int i = 1; i <= got; ++i) {
        tp::X(i, p) = at(a, i) / 32.0f;
        tp::Y(i, p) = at(b, i);
        tp::sigY(i, 1) = at(c, i) > 1.0e-5f ? at(c, i) : 1.0f;
      }
      if (h.bintyp == "RALF") {
        // Counts per 1000 abscissa units; the last point takes the width
        // before it, and a one-point bank keeps its values.
        for (int i = 1; i <= got && got > 1; ++i) {
          const int j = i < got ? i : got - 1;
          // The abscissas were already divided by 32 in the loop above, so the width is in the
          // final units: y = 20 over a width of 5 becomes 4000.
          const float w = tp::X(j + 1, p) - tp::X(j, p);
          tp::Y(i, p) = 1000.0f * tp::Y(i, p) / w;
          tp::sigY(i, 1) = 1000.0f * tp::sigY(i, 1) / w;
        }
        tp::THmin = h.bcoef1 / 32.0f;
        THstep = h.bcoef2 / 32.0f;
      } else {
        tp::THmin = h.bcoef1;
        THstep = h.bcoef2;
      }
      // Taken from the last abscissa, since the points need not be evenly spaced.
      tp::THmax = tp::X(got, p);
    } else {
      // Constant-wavelength abscissas are centidegrees in these layouts too.
      for (int i = 1; i <= got; ++i) {
        tp::X(i, p) = at(a, i) / divisor;
        float y = at(b, i);
        // The square root uses y before it is raised to 1; a zero intensity ends as y = 1 with
        // sigma 1.
        float s = t == "FXY" ? std::sqrt(std::fabs(y)) : at(c, i);
        if (y < 1.0e-5f) y = 1.0f;
        if (s < 1.0e-5f) s = 1.0f;
        tp::Y(i, p) = y;
        tp::sigY(i, 1) = s;
      }
      tp::data_file(p).comment = h.number < 100 ? "BANK_" + std::to_string(h.number) : tp::data_file(p).comment;
    }
    // Tested after scaling and for every layout, ALT included.
    if (tp::THmin > 180.0f) {
      tp::x_is_tof = true;
      tp::x_is_2theta = false;
      tp::data_energy = false;
    }
    tp::nombre_de_points(p) = got;
    tp::sigma(p) = true;
    tp::data_file(p).name = data_file_name;
    tp::data_file(p).format = numero_format;
    // The sigmas were built in column 1; with one column a pattern they are copied to the
    // pattern's own.
    if (tp::sigma_arrays && p > 1)
      for (int i = 1; i <= got; ++i) tp::sigY(i, p) = tp::sigY(i, 1);
  }
}

}  // namespace tarquil::tqr_file
