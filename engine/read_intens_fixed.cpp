// The fixed-column layouts of particular powder diffractometers (instrument
// codes 1 to 8 and -4). Unless a code says otherwise the points lie at
// THMIN + (i-1)*STEP, ICONSTEP stays 1, CNORM 1.0 and IWW 1.
#include <algorithm>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/read_intens_codes.h"
#include "engine/read_intens_io.h"

namespace engine::read_intens {

namespace ff = crystlib::fortran_format;
using namespace tessival_params;
using namespace detail;
using crystlib::rtrim;

namespace {

using items_t = std::vector<ff::in_item>;

// Turns a 1-based point number into a 0-based vector index. The argument must be at least 1: 0
// would wrap to a huge unsigned value.
std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// A line that cannot be had, the end of the file included, ends the run here, so callers use the
// text without testing a status.
void need_line(std::string& line) {
  if (get_line(line) != 0) error_exit();
}

// Reads one line with a fixed layout; the error exit when it cannot.
void fixed_line(std::string_view fmt, items_t items) {
  if (read_fixed(fmt, 1, items) != 0) error_exit();
}

// Needs NPTS, THMIN and STEP in their final state, so readers call it last or nearly so. Each x
// comes from the point number, not from a running sum, so rounding does not build up: THMIN 10 and
// STEP 0.05 put point 3 at 10.1.
void constant_step_x(int n) {
  for (int i = 1; i <= NPTS(n); ++i) TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
}

// count (cells, intensity) pairs in the layout fmt of one line holding
// per_line pairs.
void read_pairs(std::string_view fmt, int per_line, int count, std::vector<int>& cells, std::vector<float>& y) {
  // Both vectors get their full size before any item is made, because the items refer to their
  // elements and a later reallocation would leave those references dangling.
  cells.assign(static_cast<std::size_t>(count), 0);
  y.assign(static_cast<std::size_t>(count), 0.0f);
  for (int first = 0; first < count; first += per_line) {
    // The last line may be short: 23 pairs at 10 a line are read as 10, 10 and 3.
    const int k = std::min(per_line, count - first);
    items_t items;
    for (int j = first; j < first + k; ++j) {
      items.emplace_back(cells[static_cast<std::size_t>(j)]);
      items.emplace_back(y[static_cast<std::size_t>(j)]);
    }
    fixed_line(fmt, items);
  }
}

// Points from (cells, intensity) pairs: an intensity not above 1.0E-5
// becomes 1.0, cells below 1 become 1, and the variance is factor*Y/cells.
void store_pairs(int n, const std::vector<int>& cells, const std::vector<float>& y, float factor) {
  // With factor 1, 4 cells and an intensity of 200 give VAR 50; a pair of zeros is stored as Y 1,
  // IWW 1, VAR 1. The raised Y and IWW are what the variance uses, so it cannot come out zero
  // through them.
  for (int i = 1; i <= NPTS(n); ++i) {
    Y(i, n) = y[ix(i)] > 1.0E-5f ? y[ix(i)] : 1.0f;
    // The file line is looked up by the address the value was read into, so y must be the very
    // vector the read filled, not a copy.
    note_line(i, line_of_value(&y[ix(i)]));
    IWW(i, n) = std::max(cells[ix(i)], 1);
    VAR(i, n) = factor * Y(i, n) / static_cast<float>(IWW(i, n));
  }
  constant_step_x(n);
}

// Mean of VAR/max(Y, 0.001) over the points.
float mean_var_over_y(int n) {
  // The floor of 0.001 keeps a zero intensity from dividing by zero, but such a point weighs
  // heavily: VAR 4 with Y 0 adds 4000 to the sum. NPTS must be at least 1 and VAR already filled.
  float s = 0.0f;
  for (int i = 1; i <= NPTS(n); ++i) s += VAR(i, n) / std::max(Y(i, n), 0.001f);
  return s / static_cast<float>(NPTS(n));
}

}  // namespace

// NPTS has to come from range_line before the two checks, and the checks come before the vectors
// are sized from it. CNORM is left alone, which fits the factor of 1 given to store_pairs.
void read_code1(int n) {
  range_line(n, 1.5f);
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  std::vector<int> cells;
  std::vector<float> y;
  read_pairs("(10(i2,f6.0))", 10, NPTS(n), cells, y);
  store_pairs(n, cells, y, 1.0f);
  write_datt(n, bank_number);
}

void read_code2(int n) {
  std::string date, title, title2, title3;
  lst("  -> Parameters from *.dat file:");
  need_line(date);
  date = crystlib::cut(date, 80);
  lst("");
  lst("=> Date of experiment: " + date);
  need_line(title);
  title = crystlib::cut(title, 80);
  int io[2];
  if (read_free_ints(io) != 0) error_exit();
  NUMOR(n) = io[1];
  TSAMP(n) = static_cast<float>(NUMOR(n));
  // bank_number is shared by the readers and outlives this pattern: a later reader that passes it
  // to write_datt without setting it writes this 1.
  bank_number = 1;
  write_datt(n, 1);
  ff::write_unit(sum_unit, "(a,i6,f8.2)", {" -> Numor & Tsample: ", NUMOR(n), TSAMP(n)});
  need_line(title2);
  need_line(title3);
  lstf("(a,i7,a,a)", {" => Numor: ", NUMOR(n), " Title of experiment: ", title});
  lst("           " + crystlib::cut(title2, 80));
  lstf("(a,a,a,i5)", {"           ", crystlib::cut(title3, 80), "IO: ", io[0]});
  check_capacity(400);
  std::vector<float> y(400);
  float theta0 = 0.0f;
  {
    // The first data line opens with the angle from which the range is derived, so it is read
    // apart from the other 39 lines.
    items_t items{theta0};
    for (int j = 0; j < 10; ++j) items.emplace_back(y[static_cast<std::size_t>(j)]);
    fixed_line("(f7.3,10f6.0)", items);
  }
  for (int l = 1; l < 40; ++l) {
    items_t items;
    for (int j = 0; j < 10; ++j) items.emplace_back(y[static_cast<std::size_t>(10 * l + j)]);
    fixed_line("(f7.3,10f6.0)", items);
  }
  // The two end intensities are replaced by their neighbours before anything is stored, so Y and
  // VAR both see the replaced values.
  y[0] = y[1];
  y[399] = y[398];
  // The angle in the file is doubled, and the range is fixed at 400 points 0.2 apart, hence
  // 399*0.2 = 79.8 up to THMAX. A file angle of 5.0 gives 10.0 to 89.8.
  THMIN(n) = 2.0f * theta0;
  STEP(n) = 0.2f;
  NPTS(n) = 400;
  THMAX(n) = THMIN(n) + 79.8f;
  for (int i = 1; i <= 400; ++i) {
    Y(i, n) = y[ix(i)];
    note_line(i, line_of_value(&y[ix(i)]));
    VAR(i, n) = Y(i, n);
  }
  constant_step_x(n);
}

void read_code3(int n) {
  lst("  -> Parameters from *.dat file:");
  int nset = 0;
  fixed_line("(i5)", {nset});
  lstf("(a,i5)", {"     Nset:", nset});
  std::string t18, t10, title;
  fixed_line("(1x,a18,a10,a)", {ff::in_item::text(t18, 18), ff::in_item::text(t10, 10), title});
  lstf("(a18,1x,a10,1x,a72)", {ff::out_item::text(t18, 18), ff::out_item::text(t10, 10), title});
  int iv[2];
  if (read_free_ints(iv) != 0) error_exit();
  int counter = iv[0];
  NUMOR(n) = iv[1];
  lstf("(3i8)", {counter, NUMOR(n)});
  float p1 = 0, p2 = 0;
  std::vector<float> v(10);
  {
    items_t items{p1, p2};
    for (auto& x : v) items.emplace_back(x);
    fixed_line("(f13.0,f9.0,1x,10(f8.3,1x))", items);
  }
  lstf("(f13.0,f9.0,1x,10(f8.3,1x))", {p1, p2, std::span<const float>(v)});
  // Of the ten values, the first is the start, the seventh the step and the tenth TSAMP; the
  // others go to the listing and, except for these three, to the DATT line.
  THMIN(n) = v[0];
  STEP(n) = v[6];
  TSAMP(n) = v[9];
  std::string title6;
  fixed_line("(i4,a)", {NPTS(n), title6});
  lstf("(i4,1x,a)", {NPTS(n), title6});
  lstf("(a,i6,f8.4)", {" -> Numor & Tsample: ", NUMOR(n), TSAMP(n)});
  if (JCIL > 0)
    ff::write_unit(rpa_unit, "(a,i8,i4,f12.2,7f8.3,1x,a)",
                   {"DATT ", NUMOR(n), 1, TSAMP(n), v[7], v[8], v[1], v[2], v[3], v[4], v[5], title6});
  ff::write_unit(sum_unit, "(a,i6,f8.2)", {" => Numor & Tsample: ", NUMOR(n), TSAMP(n)});
  check_step(STEP(n));
  check_capacity(NPTS(n));
  // The rounding decides how many lines are read: 407 points give 41 lines and all 407 are kept,
  // while 403 give 40 lines and NPTS drops to 400.
  const int nlines = crystlib::nint(static_cast<float>(NPTS(n)) / 10.0f);
  lstf("(a,i5)", {" => Number of data lines: ", nlines});
  lst("");
  // Only the points the data lines hold are kept: a count whose last tenth
  // is below one half leaves those points out of the lines.
  NPTS(n) = std::min(NPTS(n), 10 * std::max(nlines, 0));
  check_points(NPTS(n));
  // Worked out after NPTS may have been cut, so that THMAX is the x of the last point kept.
  THMAX(n) = THMIN(n) + STEP(n) * static_cast<float>(NPTS(n) - 1);
  std::vector<int> cells;
  std::vector<float> y;
  // Whole lines are read, so the vectors may hold more pairs than NPTS; store_pairs takes the
  // first NPTS of them.
  read_pairs("(10(i2,f8.0))", 10, 10 * nlines, cells, y);
  // The bank number stands on the line after the data, so it can be read only once all the data
  // lines are consumed.
  fixed_line("(i10)", {bank_number});
  store_pairs(n, cells, y, 1.0f);
}

void read_code4(int n) {
  std::string line;
  // Comment lines starting with '!' are passed over, even when indented. The test for an empty
  // line keeps line[0] from being used on a blank one, which ends the loop and goes on to
  // free_reals.
  do {
    need_line(line);
    line = crystlib::adjustl(line);
  } while (!line.empty() && line[0] == '!');
  float r[3];
  if (!free_reals(line, r)) error_exit();
  THMIN(n) = r[0];
  STEP(n) = r[1];
  THMAX(n) = r[2];
  check_step(STEP(n));
  // The 1.5 is one for the point at THMIN plus a half against rounding: 10 to 20 in steps of 0.05
  // may give 199.99, and 201.49 still counts 201 points.
  NPTS(n) = count_of((THMAX(n) - THMIN(n)) / STEP(n) + 1.5f);
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  // For 25 points this is 3 pairs of lines, for 30 it is 4. The vectors are sized in whole tens so
  // that each block has its full ten places.
  const int pairs = NPTS(n) / 10 + 1;
  std::vector<float> y(static_cast<std::size_t>(10 * pairs)), s(y.size());
  // When the points fill their last pair of lines (a count that is a
  // multiple of ten) one more pair is read; a file that ends in its place
  // holds every point all the same.
  for (int p = 0; p < pairs; ++p) {
    int got = 0;
    int ios = read_block("(10f8.0)", 10, std::span<float>(y).subspan(static_cast<std::size_t>(10 * p), 10), got);
    if (ios == 0) ios = read_block("(10f8.1)", 10, std::span<float>(s).subspan(static_cast<std::size_t>(10 * p), 10), got);
    // A negative status is the end of the file. With 30 points it is accepted at p = 3, where all
    // points are in, and is fatal at any earlier pair.
    if (ios < 0 && 10 * p >= NPTS(n)) break;
    if (ios != 0) error_exit();
  }
  // A zero intensity takes the value of the point before; the sum of
  // VAR/Y divides by at least 0.001, as the other layouts do.
  Y(1, n) = y[0];
  note_line(1, line_of_value(&y[0]));
  note_sigma_line(1, line_of_value(&s[0]));
  VAR(1, n) = s[0] * s[0];
  float sum = VAR(1, n) / std::max(Y(1, n), 0.001f);
  for (int i = 2; i <= NPTS(n); ++i) {
    // The value copied is the one already stored, so a run of zeros carries the last real
    // intensity along: 120, 0, 0 becomes 120, 120, 120. Point 1 has no predecessor and is
    // therefore handled before the loop.
    Y(i, n) = y[ix(i)] < 1.0E-5f ? Y(i - 1, n) : y[ix(i)];
    note_line(i, line_of_value(&y[ix(i)]));
    note_sigma_line(i, line_of_value(&s[ix(i)]));
    const float sg = s[ix(i)] < 1.0E-5f ? 1.0f : s[ix(i)];
    VAR(i, n) = sg * sg;
    sum += VAR(i, n) / std::max(Y(i, n), 0.001f);
  }
  CNORM(n) = sum / static_cast<float>(NPTS(n));
  constant_step_x(n);
  write_datt(n, bank_number);
}

void read_code_m4(int n) {
  std::string key, title;
  fixed_line("(a5,a56)", {ff::in_item::text(key, 5), ff::in_item::text(title, 56)});
  lstf("(a56)", {ff::out_item::text(title, 56)});
  int nscans = 0;
  float g = 0, unused = 0;
  fixed_line("(i8,f8.0,f10.0)", {nscans, g, unused});
  NPTS(n) = 0;
  float sum = 0.0f;
  for (int s = 1; s <= nscans; ++s) {
    float a = 0, b = 0, t = 0, m0 = 0, c = 0;
    fixed_line("(6f8.0)", {a, STEP(n), b, t, m0, c});
    check_step(STEP(n));
    // Written as a negation so that a counting time that is not a number is refused too. Both
    // values are divisors further down.
    if (!(t > 0.0f) || g == 0.0f) {
      tessival_inout::mess_cons(" => A scan needs a positive counting time and a non-zero monitor normalisation");
      error_exit();
    }
    int m = count_of((b - a) / STEP(n) + 1.5f);
    if (s == 1) THMIN(n) = a;
    if (s == nscans) THMAX(n) = b;
    // An empty scan has no data lines to read, but it has already set THMIN or THMAX if it is the
    // first or last scan.
    if (m < 1) continue;
    // m is checked by itself first, so the sum in the next check cannot overflow on an absurd scan
    // length.
    check_capacity(m);
    check_capacity(NPTS(n) + m);
    std::string_view layout;
    bool count_first = true;
    if (key == "OCT85" || key == "FEB86") {
      layout = "(24x,f7.0,1x,f7.0)";
    } else if (key == "AUG86") {
      // This layout has the monitor before the count, the reverse of the other two keys;
      // count_first puts them right after the read.
      layout = "(51x,f10.0,1x,f10.0)";
      count_first = false;
    } else {
      lst("     When was this data taken. OCT85,FEB86 or AUG86 ?");
      tessival_inout::mess_cons(" => The date key \"" + key + "\" is none of OCT85, FEB86, AUG86");
      error_exit();
    }
    // A scan after the first starts at the point where the previous one
    // ended: its first line repeats that point and is read and left out.
    for (int l = 1; l <= m; ++l) {
      float v1 = 0, v2 = 0;
      fixed_line(layout, {v1, v2});
      // The skipped line must still be read to keep the file in step. Two scans of 101 lines give
      // 201 points.
      if (s >= 2 && l == 1) continue;
      const float cnt = count_first ? v1 : v2, mon = count_first ? v2 : v1;
      const int j = ++NPTS(n);
      // y is the count rate, f the dead-time factor, d the monitor less m0. A count of 10000 in t
      // = 10 gives y = 1000 and f = 0.99754; with d equal to g, k is 9.975, VAR 10000/k² = 100.5
      // and Y 1002.47 less c.
      const float y = cnt / t;
      const float f = 1.0f - 2.4621E-6f * y;
      const float d = mon - m0;
      const float k = d * t * f / g;
      // f reaches zero at a rate of about 406000, and k is zero when the monitor equals m0; Y and
      // VAR divide by these quantities.
      if (!(f > 0.0f) || k == 0.0f) {
        tessival_inout::mess_cons(" => The dead-time or monitor correction of this point divides by zero");
        error_exit();
      }
      TXV(j, n) = THMIN(n) + static_cast<float>(j - 1) * STEP(n);
      note_line(j, line_no);  // one point a line
      VAR(j, n) = t * y / (k * k);
      Y(j, n) = (y / f - c) * g / d;
      // Done before the sum below, which divides by Y without a floor. Negative intensities of
      // 0.01 or more in size are kept as they are.
      if (std::abs(Y(j, n)) < 0.01f) Y(j, n) = 1.0f;
      sum += VAR(j, n) / Y(j, n);
    }
  }
  // The count is known only after the last scan. Without this stop, a file with no scans would
  // divide by zero in the mean.
  check_points(NPTS(n));
  CNORM(n) = sum / static_cast<float>(NPTS(n));
  write_datt(n, bank_number);
}

void read_code5(int n) {
  lst(" -> Heading of input data:");
  lst("");
  std::string line;
  for (int k = 0; k < 3; ++k) {
    need_line(line);
    lst("   -> " + rtrim(line));
  }
  int sigflag = 0;
  float treg = 0, m1 = 0, m2 = 0;
  fixed_line("(i6,1x,2f10.3,i5,2f10.1)", {NPTS(n), TSAMP(n), treg, sigflag, m1, m2});
  lstf("(a,i5,a,2f8.2)", {"   -> NPTS: ", NPTS(n), " Temperature (Sample & Regul): ", TSAMP(n), treg});
  fixed_line("(3f10.0)", {THMIN(n), STEP(n), THMAX(n)});
  lstf("(a,3f10.4,2f10.1)", {"   -> THMIN,STEP,THMAX,MONITs: ", THMIN(n), STEP(n), THMAX(n), m1, m2});
  check_step(STEP(n));
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  std::vector<float> y(static_cast<std::size_t>(NPTS(n)));
  if (read_free(y) != 0) error_exit();
  // A zero flag means that the file has no standard deviations and the variance is derived from
  // the intensity; otherwise a second block of NPTS values follows the intensities.
  if (sigflag == 0) {
    if (m1 > 1.0f && m2 > 1.0f) {
      // Monitors of 2000 and 1000 give CNORM 2, so an intensity of 50 gets a variance of 100.
      CNORM(n) = m1 / m2;
      lst("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      CNORM(n) = 1.0f;
      lst("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    lst("");
    for (int i = 1; i <= NPTS(n); ++i) {
      Y(i, n) = y[ix(i)];
      note_line(i, line_of_value(&y[ix(i)]));
      VAR(i, n) = CNORM(n) * Y(i, n);
    }
  } else {
    lst("   -> Standard deviations of Yi read from file ");
    lst("");
    std::vector<float> s(y.size());
    if (read_free(s) != 0) error_exit();
    float sum = 0.0f;
    for (int i = 1; i <= NPTS(n); ++i) {
      // The floor keeps the division in the sum below from meeting a zero or negative intensity.
      Y(i, n) = std::max(y[ix(i)], 1.0E-4f);
      note_line(i, line_of_value(&y[ix(i)]));
      note_sigma_line(i, line_of_value(&s[ix(i)]));
      const float v = s[ix(i)] * s[ix(i)];
      // A standard deviation below 0.001 counts as not given, and the variance becomes 1.
      VAR(i, n) = v >= 1.0E-6f ? v : 1.0f;
      sum += VAR(i, n) / Y(i, n);
    }
    CNORM(n) = sum / static_cast<float>(NPTS(n));
  }
  constant_step_x(n);
  write_datt(n, bank_number);
}

void read_code6(int n) {
  lst(" -> Heading of input data:");
  lst("");
  std::string title;
  need_line(title);
  lst("   ->   Title: " + rtrim(title));
  lst("");
  fixed_line("(16x,f8.3)", {STEP(n)});
  lstf("(a,f6.3)", {"   ->    Step: ", STEP(n)});
  fixed_line("(f8.3)", {THMIN(n)});
  lstf("(a,f8.3)", {"   ->   Thmin: ", THMIN(n)});
  float m1 = 0, m2 = 0;
  fixed_line("(2f8.0)", {m1, m2});
  if (m2 >= 1.0f) {
    CNORM(n) = m1 / m2;
  } else {
    CNORM(n) = 1.0f;
    // Changes just the listing: with no usable second monitor, CNORM is 1 and the first monitor is
    // printed twice.
    m2 = m1;
  }
  lstf("(a,2f8.0)", {"   -> Monitors: ", m1, m2});
  check_step(STEP(n));
  // Bounds the loop should the end marker not turn up: at ten points a line it allows a span of
  // 180, for instance 360 lines at a step of 0.05.
  const int maxlines = nearest_count(18.0f / STEP(n));
  std::vector<int> cells;
  std::vector<float> y;
  // The file line of each line's points (the values are read into a
  // line's own store, then appended: their places are not those read).
  std::vector<int> point_line;
  int lines = 0;
  for (int l = 1; l <= maxlines; ++l) {
    std::vector<int> c(10);
    std::vector<float> v(10);
    items_t items;
    for (int j = 0; j < 10; ++j) {
      items.emplace_back(c[static_cast<std::size_t>(j)]);
      items.emplace_back(v[static_cast<std::size_t>(j)]);
    }
    fixed_line("(10(i2,f6.0))", items);
    // A first intensity of -1000 marks the end of the data. The marker line is left before it is
    // counted or stored.
    if (std::abs(v[0] + 1000.0f) <= 0.001f) break;
    ++lines;
    // Leaves out the ten points of the newest line, because the last line is dropped after the
    // loop: 37 lines make 360 points.
    check_capacity(10 * lines - 10);
    cells.insert(cells.end(), c.begin(), c.end());
    y.insert(y.end(), v.begin(), v.end());
    point_line.insert(point_line.end(), 10, line_no);
  }
  // The last complete line before the marker is not used.
  NPTS(n) = 10 * lines - 10;
  check_points(NPTS(n));
  THMAX(n) = THMIN(n) + static_cast<float>(NPTS(n) - 1) * STEP(n);
  store_pairs(n, cells, y, CNORM(n));
  // Must follow store_pairs, which notes lines by address in the appended vector; this puts the
  // lines remembered during the read in their place.
  for (int i = 1; i <= NPTS(n); ++i) note_line_at(i, point_line[ix(i)]);
  write_datt(n, bank_number);
}

void read_code7(int n) {
  std::string title;
  const int first = line_no + 1;
  fixed_line("(i5,1x,f5.0,1x,a72)", {NPTS(n), TSAMP(n), ff::in_item::text(title, 72)});
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  std::vector<float> x(static_cast<std::size_t>(NPTS(n))), y(x.size()), s(x.size());
  for (int p = 0; p < NPTS(n); p += 5) {
    items_t items;
    for (int j = p; j < std::min(p + 5, NPTS(n)); ++j) {
      items.emplace_back(x[static_cast<std::size_t>(j)]);
      items.emplace_back(y[static_cast<std::size_t>(j)]);
      items.emplace_back(s[static_cast<std::size_t>(j)]);
    }
    fixed_line("(5(f7.2,1x,f8.1,1x,f5.1))", items);
  }
  // The x values come from the file and need not be evenly spaced, so constant_step_x is not used
  // here.
  ICONSTEP(n) = 0;
  for (int i = 1; i <= NPTS(n); ++i) {
    check_increasing(i, i > 1 ? x[ix(i - 1)] : 0.0f, x[ix(i)], first + 1 + (i - 1) / 5);
    TXV(i, n) = x[ix(i)];
    Y(i, n) = y[ix(i)];
    note_line(i, line_of_value(&y[ix(i)]));
    // Half the square of the value read is taken: 4 gives a variance of 8.
    VAR(i, n) = 0.5f * s[ix(i)] * s[ix(i)];
  }
  // Just the first spacing. Point 2 exists because check_points has refused fewer than two.
  STEP(n) = TXV(2, n) - TXV(1, n);
  THMIN(n) = TXV(1, n);
  THMAX(n) = TXV(NPTS(n), n);
  CNORM(n) = mean_var_over_y(n);
  write_datt(n, bank_number);
}

void read_code8(int n) {
  lst(" -> Heading of input data:");
  lst("");
  std::string line;
  need_line(line);
  lst("   -> " + rtrim(line));
  need_line(line);
  lst("   -> " + rtrim(line));
  lst("");
  range_line(n, 1.005f);
  if (NPTS(n) < 20) error_exit();
  check_capacity(NPTS(n));
  std::vector<float> y(static_cast<std::size_t>(NPTS(n))), s(y.size());
  int got_y = 0, got_s = 0;
  int ios = read_block("(10f8.0)", 10, y, got_y);
  if (ios > 0) error_exit();
  // The deviations are read only if the intensities came in whole. When the file ends among the
  // intensities, got_s stays 0 and check_points below stops the run.
  if (ios == 0) {
    ios = read_block("(10f8.0)", 10, s, got_s);
    if (ios > 0) error_exit();
  }
  // A file that ends inside the blocks keeps the points that have both an
  // intensity and a standard deviation.
  if (got_s < NPTS(n)) {
    // With 100 points announced and 60 deviations read, the pattern keeps 60 points, and THMAX is
    // moved back to the last of them.
    NPTS(n) = got_s;
    check_points(NPTS(n));
    THMAX(n) = THMIN(n) + static_cast<float>(NPTS(n) - 1) * STEP(n);
  }
  for (int i = 1; i <= NPTS(n); ++i) {
    Y(i, n) = y[ix(i)];
    note_line(i, line_of_value(&y[ix(i)]));
    note_sigma_line(i, line_of_value(&s[ix(i)]));
    VAR(i, n) = s[ix(i)] * s[ix(i)];
  }
  CNORM(n) = mean_var_over_y(n);
  constant_step_x(n);
  write_datt(n, bank_number);
}

}  // namespace engine::read_intens
