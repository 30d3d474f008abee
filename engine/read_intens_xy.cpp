// Patterns whose x is given per point or whose counting time varies: the
// X-Y-sigma file (code 10, optionally interpolated onto a constant step), the
// variable-time file (codes 11 and -11) and the multi-bank time-of-flight
// file (codes 14 and -14, one bank per pattern).
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystlib/farray.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/read_intens_codes.h"
#include "engine/read_intens_io.h"
#include "engine/zv_finite.h"

namespace engine::read_intens {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace tessival_params;
using namespace detail;
using crystlib::rtrim;

namespace {

// Code 14 state of the run: the intensity factor of the open file and the
// RALF binning once a BANK line asked for it.
float fac_y = 1000.0f;
bool ralf_state = false;
// Points the BANK line of the bank being read declares (its second item; 0
// when the line gives none).
int bank_declared = 0;

int declared_points(const std::string& bank_line) {
  auto items = items_of(std::string_view(bank_line).substr(4));
  int count = 0;
  if (items.size() < 2 || !parse_int(items[1], count)) return 0;
  return count;
}
std::string instrument_name;

// The scanner's report of a bad data line, then the stop.
[[noreturn]] void scanner_stop() {
  std::vector<std::string> why = {" Error reading a profile DATA file:"};
  for (int k = 1; k <= su::Mess_FindFMT.nlines; ++k) why.push_back(su::Mess_FindFMT.txt(k));
  stop_here(" Program interrupted", std::move(why));
}

// The x window of the resolution file's TOFRG line: each limit acts when it
// is above 1.0.
bool in_range(float low, float high, float x) {
  if (low > 1.0f && x < low) return false;
  if (high > 1.0f && x > high) return false;
  return true;
}
bool in_window(int n, float x) { return in_range(LOW_Range(n), HIGH_Range(n), x); }

bool all_zero(float x, float y, float s) { return std::abs(x) < 1.0E-5f && y < 1.0E-5f && s < 1.0E-5f; }

// The refusal of point i whose intensity y or standard deviation s, each a
// finite value of the file, leaves single precision once multiplied by
// factor (or squared, for the variance): the products taken in double
// precision. Values that are not finite as read are left to check_values.
void refuse_overflow(int n, int i, float factor, float y, float s) {
  if (!std::isfinite(y) || !std::isfinite(s)) return;
  const double fy = static_cast<double>(factor) * y, fs = std::fabs(static_cast<double>(factor) * s);
  if (!(std::fabs(fy) <= finite_input::intensity_range.high)) refuse_point(n, i, false, fy);
  refuse_point(n, i, true, fs);
}

// Stores point i of pattern n after the capacity and order checks.
void next_point(int n, int& i, float x) {
  if (i + 1 > capacity()) too_many(-1);
  ++i;
  check_increasing(i, i > 1 ? TXV(i - 1, n) : 0.0f, x, line_no);
  TXV(i, n) = x;
}

// The natural cubic splines through (x, y) and (x, v), both tables in one
// pass as they share their abscissae: at[k] = x0 + k*step for k = 0..m-1,
// and y_out[k], v_out[k] their values there, each raised to at least 1.0.
// (The three outputs are the pattern's own columns: no table of the new grid
// is formed apart and copied over.)
void regrid(const crystlib::farray<float, 1>& x, const crystlib::farray<float, 1>& y,
            const crystlib::farray<float, 1>& v, int np, float x0, float step, std::span<float> at,
            std::span<float> y_out, std::span<float> v_out) {
  crystlib::farray<float, 1> y2(np), v2(np);
  crystlib::math_gen::spline_both(x, y, v, np, 9.9E32f, 9.9E32f, y2, v2);
  const std::size_t count = at.size();
  std::size_t k = 0;
#if defined(__SSE2__)
  // Four points a step, each lane the single-precision product and sum (and
  // maximum: 1.0 unless the value is above it or NaN) of the scalar steps.
  {
    const __m128 x0s = _mm_set1_ps(x0), steps = _mm_set1_ps(step), four = _mm_set1_ps(4.0f);
    __m128 ks = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);  // (exact integers, counts far below 2^24)
    for (; k + 4 <= count; k += 4, ks = _mm_add_ps(ks, four))
      _mm_storeu_ps(at.data() + k, _mm_add_ps(x0s, _mm_mul_ps(ks, steps)));
  }
#endif
  for (; k < count; ++k) at[k] = x0 + static_cast<float>(k) * step;
  crystlib::math_gen::splint_ordered_both(x, y, y2, v, v2, np, at, y_out, v_out);
  k = 0;
#if defined(__SSE2__)
  {
    const __m128 one = _mm_set1_ps(1.0f);
    for (; k + 4 <= count; k += 4) {
      _mm_storeu_ps(y_out.data() + k, _mm_max_ps(one, _mm_loadu_ps(y_out.data() + k)));
      _mm_storeu_ps(v_out.data() + k, _mm_max_ps(one, _mm_loadu_ps(v_out.data() + k)));
    }
  }
#endif
  for (; k < count; ++k) {
    y_out[k] = std::max(y_out[k], 1.0f);
    v_out[k] = std::max(v_out[k], 1.0f);
  }
}

// The x of a heading line that reads as a data point (two or three numbers),
// with its line; nothing for any other line.
struct point_like {
  int line;
  float x;
};
std::optional<point_like> reads_as_point(const std::string& line) {
  const auto items = items_of(line);
  if (items.size() < 2 || items.size() > 3) return std::nullopt;
  float v[3];
  for (std::size_t k = 0; k < items.size(); ++k)
    if (!parse_real(items[k], v[k]) || !std::isfinite(v[k])) return std::nullopt;
  return point_like{line_no, v[0]};
}

// The heading of a code-10 file has a fixed number of lines whatever they
// hold. When some of them read as points lying before the first point of the
// data, the file most likely starts its data there: the console and the
// listing say how many lines were taken as heading and which of them look
// like points, as those points are not in the pattern.
void report_point_like_heading(bool xydata, int heading_lines, const std::vector<point_like>& candidates,
                               std::optional<float> first_x) {
  std::string which;
  int count = 0;
  for (const point_like& c : candidates) {
    if (first_x && !(c.x < *first_x)) continue;
    which += (count == 0 ? "" : ", ") + std::to_string(c.line);
    ++count;
  }
  if (count == 0) return;
  const std::string lines[] = {
      " => Data file " + data_name() + ": " + std::to_string(heading_lines) + " lines are taken as heading " +
          (xydata ? "(XYDATA on line 1 and the five lines after it)" : "(line 1 is not XYDATA: six comment lines)"),
      "    " + std::to_string(count) +
          (count == 1 ? " of them looks like a data point (line " : " of them look like data points (lines ") + which +
          "): they are not read as points"};
  for (const std::string& l : lines) {
    tessival_inout::mess_cons(l);
    lst(l);
  }
}

}  // namespace

void reset_reader_state_xy() {
  fac_y = 1000.0f;
  ralf_state = false;
  bank_declared = 0;
  instrument_name.clear();
}

void read_code10(int n) {
  float xfac = 1.0f, yfac = 1.0f, istep = 0.0f;
  int mode = 0;
  ICONSTEP(n) = 0;
  std::string line;
  if (get_line(line) != 0) error_exit();
  std::vector<point_like> point_like_lines;
  auto note_heading = [&] {
    if (auto p = reads_as_point(line)) point_like_lines.push_back(*p);
  };
  const bool xydata = line.compare(0, 6, "XYDATA") == 0;
  if (xydata) {
    lst(" => Heading of input data file X,Y,sigma");
    lst("");
    for (int k = 0; k < 5; ++k) {
      if (get_line(line) != 0) error_exit();
      lst(" -> " + rtrim(line));
      note_heading();
      if (line.compare(0, 5, "INTER") == 0) {
        back_line();
        su::init_findfmt(line_no);
        std::string fmt;
        su::findfmt(data_unit, line, "5ffif", fmt, 132, 80);
        line_no = su::scan_line_count;
        if (su::iErr_fmt != 0) scanner_stop();
        std::string key;
        ff::read(line, fmt, {ff::in_item::text(key, 5), xfac, yfac, mode, istep});
        if (xfac <= 0.0f) xfac = 1.0f;
        if (yfac <= 0.0f) yfac = 1.0f;
        lstf("(a,f12.4)", {" -> Input X-values multiplied internally by ", xfac});
        lstf("(a,f12.4)", {" -> Input Y & Sigma-values multiplied internally by ", yfac});
        read_scale = yfac;
        read_scale_name = "the y factor of the INTER line";
      } else if (line.compare(0, 4, "TEMP") == 0) {
        float t[1];
        if (free_reals(crystlib::substr1(line, 5, 80), t)) TSAMP(n) = t[0];
        bank_number = 1;
        NUMOR(n) = 1;
        write_datt(n, 1);
      }
    }
  } else {
    lst(" -> No recognizable heading in input data file X,Y,sigma");
    lst("    First 6 lines are considered as COMMENTS ");
    lst(" -> COMMENT: " + rtrim(line));
    note_heading();
    for (int k = 0; k < 5; ++k) {
      if (get_line(line) != 0) error_exit();
      lst(" -> COMMENT: " + rtrim(line));
      note_heading();
    }
  }
  if (mode == 1) {
    lstf("(a,f9.5)", {" -> Internal interpolation for constant STEP =", istep});
    ICONSTEP(n) = 1;
  } else if (mode == 2) {
    lstf("(a,f9.5)", {" -> XY-DATA are supplied with constant STEP =", istep});
    ICONSTEP(n) = 1;
  } else if (mode != 0) {
    stop_here(" Program interrupted",
              {ff::write("(a,i0,a)", {" => Interpolation mode ", mode, " of the INTER line: it must be 0, 1 or 2"})});
  }

  float cnorm = 0.0f, vsum = 0.0f, stepsum = 0.0f;
  int i = 0;
  std::optional<float> first_x;  // the x of the first data line, as read
  std::string fmt;  // the scanner's format of each line (one buffer for all)
  // The pattern's columns and limits taken once: a point is stored at i - 1
  // of each column.
  float* const tx = TXV.column(n).data();
  float* const ty = Y.column(n).data();
  float* const tv = VAR.column(n).data();
  const int cap = capacity();
  const float low = LOW_Range(n), high = HIGH_Range(n);
  // (A line read leaves the scanner's messages empty and its line count at
  // line_no: one start serves every line.)
  su::init_findfmt(line_no);
  // One data line's point (false at the line of zeros that ends the data);
  // in line where it is used, as a run takes it for every line.
  auto take = [&](const float* read) __attribute__((always_inline)) {
    const float x = read[0], y = read[1], s = read[2];
    if (!first_x) first_x = x;
    if (!in_range(low, high, x)) return true;
    if (all_zero(x, y, s)) return false;
    // A line with x alone (cut short) would read as a point of no counts.
    // (Two fields found by the scanner are two items.)
    if (su::findfmt_fields() < 2 && !has_items(line, 2)) stop_at(line_no, " A data line of the X,Y,sigma file holds x but no intensity");
    if (i + 1 > cap) too_many(-1);
    ++i;
    const float xv = xfac * x;
    if (i > 1 && !(xv > tx[i - 2])) check_increasing(i, tx[i - 2], xv, line_no);
    tx[i - 1] = xv;
    note_line(i, line_no);
    float yv = yfac * y;
    float var = (yfac * s) * (yfac * s);
    // (One test for both: the sum is not finite when either is not.)
    if (!std::isfinite(yv + var)) [[unlikely]]
      refuse_overflow(n, i, yfac, y, s);
    vsum += var;
    if (var < 1.0E-5f) var = 1.0f;
    if (yv < 1.0E-5f) {
      yv = 1.0E-5f;
      var = 1.0f;
    }
    ty[i - 1] = yv;
    tv[i - 1] = var;
    cnorm += var / std::max(yv, 0.001f);
    if (i > 1) stepsum += xv - tx[i - 2];
    return true;
  };
  bool more = true;
  while (more) {
    su::findfmt(data_unit, line, "fff", fmt, 132, 80);
    line_no = su::scan_line_count;
    if (su::iErr_fmt == -1) break;
    if (su::iErr_fmt != 0) scanner_stop();
    // The scanner has read the line with its format: its values, not a second read.
    if (!take(su::findfmt_reals().data())) break;
    // The lines after it of the layouts the scanner keeps, in one run; the
    // first line the run leaves goes through the scanner above.
    su::findfmt_lines(data_unit, line, "fff", fmt, 132, 80, [&](const float* read) {
      line_no = su::scan_line_count;
      return more = take(read);
    });
  }
  report_point_like_heading(xydata, 6, point_like_lines, first_x);
  NPTS(n) = i;
  check_points(NPTS(n));
  THMIN(n) = TXV(1, n);
  THMAX(n) = TXV(NPTS(n), n);
  CNORM(n) = cnorm / static_cast<float>(NPTS(n));
  if (vsum < 1.0E-5f) {
    for (int k = 1; k <= NPTS(n); ++k) VAR(k, n) = Y(k, n);
    CNORM(n) = 1.0f;
  }
  if (mode == 0) {
    STEP(n) = stepsum / static_cast<float>(NPTS(n) - 1);
    return;
  }
  // Interpolation onto the constant step: x, intensity and variance all move
  // to the new grid THMIN + (k-1)*STEP. The points read are checked first,
  // while each one still stands for its line.
  check_values(n);
  check_step(istep);
  STEP(n) = istep;
  const float span = TXV(NPTS(n), n) - TXV(1, n);
  const int m = count_of(span / STEP(n) + 1.05f);
  check_capacity(m);
  check_points(m);
  const int np = NPTS(n);
  // The points read, copied apart: the new grid is written over them.
  crystlib::farray<float, 1> xs(np), ys(np), vs(np);
  std::copy_n(TXV.column(n).data(), np, xs.data());
  std::copy_n(Y.column(n).data(), np, ys.data());
  std::copy_n(VAR.column(n).data(), np, vs.data());
  const std::size_t count = static_cast<std::size_t>(m);
  regrid(xs, ys, vs, np, THMIN(n), STEP(n), TXV.column(n).first(count), Y.column(n).first(count),
         VAR.column(n).first(count));
  point_lines.clear();  // the points of the new grid come from no one line
  NPTS(n) = m;
  THMAX(n) = THMIN(n) + static_cast<float>(NPTS(n) - 1) * STEP(n);
}

void read_code11(int n) {
  lst(" -> Heading of input data:");
  lst("");
  std::string line;
  for (int k = 0; k < 4; ++k) {
    if (get_line(line) != 0) error_exit();
    lst("   -> " + rtrim(line));
  }
  range_line(n, 1.5f);
  lstf("(a,3f10.4,i8)", {"   -> THMIN,STEP,THMAX, NPTS: ", THMIN(n), STEP(n), THMAX(n), NPTS(n)});
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  const int first = line_no + 1;
  std::vector<float> t(static_cast<std::size_t>(NPTS(n))), c(t.size());
  for (int p = 0; p < NPTS(n); p += 5) {
    std::vector<ff::in_item> items;
    for (int j = p; j < std::min(p + 5, NPTS(n)); ++j) {
      items.emplace_back(t[static_cast<std::size_t>(j)]);
      items.emplace_back(c[static_cast<std::size_t>(j)]);
    }
    if (read_fixed("(5(f6.0,f10.0))", 1, items) != 0) error_exit();
  }
  double tsum = 0.0;
  for (int i = 1; i <= NPTS(n); ++i) {
    if (t[static_cast<std::size_t>(i - 1)] < 1.0E-6f) stop_at(first + (i - 1) / 5, " Zero time in *.DAT");
    tsum += t[static_cast<std::size_t>(i - 1)];
    TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
    note_line(i, first + (i - 1) / 5);  // five points a line
  }
  const float tnorm = static_cast<float>(tsum / NPTS(n));
  // A refusal shows a count as the file holds it: multiplied by the mean
  // time, divided by the point's own.
  read_scale = tnorm;
  read_scale_name = "the mean counting time";
  read_steps.assign(t.begin(), t.end());
  read_steps_name = "the counting time of their point";
  // The count normalised to the mean time, T*count/time; its variance follows
  // from the Poisson variance of the count: (T/time)^2*count.
  for (int i = 1; i <= NPTS(n); ++i) {
    const float ti = t[static_cast<std::size_t>(i - 1)], ci = c[static_cast<std::size_t>(i - 1)];
    const float ratio = tnorm / ti;
    Y(i, n) = ratio * ci;
    VAR(i, n) = ratio * ratio * ci;
    if (!std::isfinite(Y(i, n)) && std::isfinite(ci)) refuse_point(n, i, false, static_cast<double>(ratio) * ci);
    if (!std::isfinite(VAR(i, n)) && std::isfinite(ci))
      refuse_point(n, i, true, static_cast<double>(ratio) * std::sqrt(std::fabs(static_cast<double>(ci))));
  }
  lstf("(a,a,f10.4)", {" => Variable time data collection,", " Normalizing Time: ", tnorm});
}

void read_code14(int n) {
  std::string line;
  if (!data_file_open) {
    if (get_line(line) != 0) error_exit();
    lst(" => Multi-bank time-of-flight data file");
    lst(" -> Title: " + rtrim(line));
    fac_y = 1000.0f;
    instrument_name.clear();
    for (;;) {
      if (get_line(line) != 0) error_exit();
      if (line.compare(0, 4, "BANK") == 0) {
        if (line.find("RALF") != std::string::npos) ralf_state = true;
        bank_declared = declared_points(line);
        break;
      }
      lst(" -> COMMENT: " + rtrim(line));
      float v[1];
      std::size_t p;
      if ((p = line.find("fac_y")) != std::string::npos && free_reals(line.substr(p + 5), v)) fac_y = v[0];
      if ((p = line.find("Instrument:")) != std::string::npos)
        instrument_name = crystlib::trim(line.substr(p + 11));
      if (line.find("Run number :") != std::string::npos && !instrument_name.empty() &&
          (p = line.find(instrument_name)) != std::string::npos) {
        int r[1];
        if (free_ints(line.substr(p + instrument_name.size()), r)) NUMOR(n) = r[0];
      }
      if ((p = line.find("TEMP2")) != std::string::npos && free_reals(line.substr(p + 5), v)) TSAMP(n) = v[0];
    }
  }
  ICONSTEP(n) = 0;
  CNORM(n) = 1.0f;
  read_scale = fac_y;
  read_scale_name = "fac_y";
  float vsum = 0.0f, stepsum = 0.0f;
  int i = 0, bank_lines = 0;
  const int declared = bank_declared;
  bank_declared = 0;
  if (ralf_state) {
    lst(" => Input Data for RALF binning type are internally modified");
    lst("    Intensities and Standard deviations are trasformed as:");
    lst("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
    lst("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
  }
  auto cells = [&](int k) { IWW(k, n) = std::max(nearest_count(Y(k, n) / VAR(k, n)), 1); };
  std::string fmt;  // the scanner's format of each line (one buffer for all)
  for (;;) {
    if (get_line(line) != 0) break;
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    // A blank line (a file ending in an empty line, a gap between banks) is
    // passed over, as the data lines of code 10 pass it over.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      bank_declared = declared_points(line);  // the next bank's
      break;
    }
    su::init_findfmt(line_no - 1);
    su::findfmt(0, line, "fff", fmt, 132, 80);
    if (su::iErr_fmt == -1) break;
    if (su::iErr_fmt != 0) scanner_stop();
    // The scanner has read the line with its format (iErr_fmt 0: it read).
    const std::span<const float> read = su::findfmt_reals();
    const float x = read[0], y = read[1], s = read[2];
    if (!all_zero(x, y, s)) ++bank_lines;
    if (!in_window(n, x)) continue;
    if (all_zero(x, y, s)) break;
    next_point(n, i, x);
    note_line(i, line_no);
    Y(i, n) = fac_y * y;
    const float v = (fac_y * s) * (fac_y * s);
    if (!std::isfinite(Y(i, n)) || !std::isfinite(v)) refuse_overflow(n, i, fac_y, y, s);
    vsum += v;
    VAR(i, n) = v >= 1.0E-5f ? v : fac_y;
    if (Y(i, n) < 1.0E-5f) {
      Y(i, n) = 1.0E-5f;
      VAR(i, n) = fac_y;
    }
    if (!ralf_state && VAR(i, n) > 0.0f) cells(i);
    if (i > 1) stepsum += TXV(i, n) - TXV(i - 1, n);
  }
  if (ralf_state) {
    read_steps.reserve(static_cast<std::size_t>(std::max(i - 1, 0)));
    for (int k = 1; k < i; ++k) {
      const float dt = TXV(k + 1, n) - TXV(k, n);
      read_steps.push_back(dt);
      // (A step below 1 raises the value: a quotient beyond single
      // precision is refused as the number it is.)
      if (!std::isfinite(Y(k, n) / dt)) refuse_point(n, k, false, static_cast<double>(Y(k, n)) / dt);
      if (!std::isfinite(VAR(k, n) / (dt * dt)))
        refuse_point(n, k, true, std::sqrt(static_cast<double>(VAR(k, n))) / dt);
      Y(k, n) /= dt;
      VAR(k, n) /= dt * dt;
      if (VAR(k, n) > 0.0f) cells(k);
    }
    i = std::max(i - 1, 0);
  }
  check_bank_count(declared, bank_lines);
  NPTS(n) = i;
  check_points(NPTS(n));
  THMIN(n) = TXV(1, n);
  THMAX(n) = TXV(NPTS(n), n);
  STEP(n) = stepsum / static_cast<float>(NPTS(n) - 1);
  lstf("(a,e14.6)", {"    Sum of variances: ", vsum});
  if (vsum >= 1.0E-5f) {
    double q = 0.0;
    for (int k = 1; k <= NPTS(n); ++k) q += static_cast<double>(Y(k, n)) * Y(k, n) / VAR(k, n);
    lstf("(a,f12.4)", {"    Maximum R-expected: ", static_cast<float>(100.0 * std::sqrt(NPTS(n) / q))});
  } else {
    for (int k = 1; k <= NPTS(n); ++k) VAR(k, n) = Y(k, n);
    CNORM(n) = 1.0f;
    lst("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  }
}

}  // namespace engine::read_intens
