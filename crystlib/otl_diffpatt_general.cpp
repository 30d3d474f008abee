// The general-purpose pattern layouts: free format (code 0), X-Y-sigma
// (code 10, optionally resampled onto a constant step), variable counting
// time (code 11) and the multi-bank time-of-flight file (code 14).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_diffpatt_io.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"

namespace crystlib::diffraction_patterns_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
namespace un = crystlib::units;
using namespace detail;

namespace {
// A text line of the 132-character buffer.
std::string cut132(const std::string& line) { return line.size() > 132 ? line.substr(0, 132) : line; }
}  // namespace

// The header is scanned until a BANK line or a line of three numbers (start, step, end) fixes the
// abscissae; what follows is read as npts intensities in free format. The arrays are made only
// once the count has passed the range test and the test against what is left of the file.
void read_pattern_free(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  pat.xmin = pat.xmax = pat.step = 0.0f;
  zero_counting(pat);
  std::string line;
  bool first = true;
  int failures = 0;
  for (;;) {
    if (get_line(lun, line) != 0) {
      set_error(" End of file *.dat");
      return;
    }
    line = cut132(line);
    // Done before the comment test, so the title comes from columns 30 to 109 of the very first
    // line even when that line is a comment or already holds the range.
    if (first) {
      pat.title = rtrim(substr1(line, 30, 109));
      first = false;
    }
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    // A BANK line gives bank number and point count in columns 5 to 41, start and step in columns
    // 47 to 90. The end is derived, not read: 101 points from 5.0 by 0.1 end at 15.0.
    if (line.compare(0, 4, "BANK") == 0) {
      const std::string ifield = substr1(line, 5, 41);
      auto ints = items_of(ifield);
      float r[2];
      int bank = 0, n = 0;
      if (ints.size() < 2 || !parse_int(ints[0], bank) || !parse_int(ints[1], n) ||
          !free_reals(substr1(line, 47, 90), r)) {
        set_error(" Error in Intensity file, check your instr parameter!");
        return;
      }
      // A count of at most 10 is refused below; refused here already so that
      // the last point's abscissa is formed only from a count that stands.
      if (n <= 10) {
        set_error(" Error in Intensity file, check your instr parameter!");
        return;
      }
      pat.npts = n;
      pat.xmin = r[0];
      pat.step = r[1];
      pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
      break;
    }
    float r[3];
    // Header text may stand above the range line: up to seven lines without three leading numbers
    // are passed over, the eighth ends the reading. Comment lines do not count towards this.
    if (!free_reals(line, r)) {
      if (++failures >= 8) {
        set_error(" Error on Intensity file, check your instr parameter");
        return;
      }
      continue;
    }
    pat.xmin = r[0];
    pat.step = r[1];
    pat.xmax = r[2];
    if (pat.step <= 1.0e-6f) {
      set_error(" Error in Intensity file, check your instr parameter!");
      return;
    }
    // Of the 1.5, one counts the starting point and a half turns the truncation of count_of into
    // rounding: 10 to 20 by 0.02 gives 500 + 1.5, so 501 points even if the division comes out
    // slightly low.
    pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.5f);
    break;
  }
  if (pat.npts <= 10 || pat.xmax < pat.xmin || pat.step > pat.xmax) {
    set_error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  // A value takes at least a digit and a separator, hence 2 bytes. Testing this first keeps a
  // damaged count from causing a huge allocation.
  if (!fits_items(lun, pat.npts, 2)) {
    count_error("number of points", pat.npts);
    return;
  }
  if (!allocate(pat, pat.npts)) return;
  if (read_free(lun, pat.y.span().first(static_cast<std::size_t>(pat.npts))) != 0) {
    set_error(" Error in Intensity file, check your instr parameter");
    return;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    // sigma holds the variance, not the standard deviation; for plain counts the variance equals
    // the count itself.
    pat.sigma(i) = pat.y(i);
    pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
  }
  set_extremes(pat);
}

namespace {

// Values of the natural cubic spline through (x(k), v(k)), k = 1..n, at
// x0 + (j-1)*step, j = 1..m, raised to at least 1.0.
std::vector<float> resample(const farray<float, 1>& x, const farray<float, 1>& v, int n, float x0, float step, int m) {
  // The arrays passed in may be longer than the n points in use, so the valid part is copied out.
  // The result goes to a vector of its own, leaving x and v untouched for a second call.
  farray<float, 1> xs(n), vs(n), y2(n);
  for (int k = 1; k <= n; ++k) {
    xs(k) = x(k);
    vs(k) = v(k);
  }
  // End slopes this large are the customary signal to spline for zero second derivatives at both
  // ends.
  math_gen::spline(xs, vs, n, 9.9E32f, 9.9E32f, y2);
  std::vector<float> out(static_cast<std::size_t>(m));
  for (int j = 1; j <= m; ++j) {
    float val = 0.0f;
    math_gen::splint(xs, vs, y2, n, x0 + static_cast<float>(j - 1) * step, val);
    // A cubic spline can swing below its data near steep flanks, even under zero; the floor keeps
    // intensities and variances positive.
    out[static_cast<std::size_t>(j - 1)] = std::max(val, 1.0f);
  }
  return out;
}

// The number of lines of the file open on lun, from its start: counted in
// blocks straight from the file, or line by line where the unit names no
// file. The unit is left at its start.
int count_lines(int lun) {
  long long lines = 0;
  const std::string name = un::name_of_unit(lun);
  std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
  if (f) {
    std::vector<char> buf(1 << 16);
    std::size_t got = 0;
    // Starting from a newline makes an empty file count as 0 lines. A final line without a newline
    // is added after the loop: "a\nb" has one newline but counts as 2.
    char last = '\n';
    while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
      lines += std::count(buf.data(), buf.data() + got, '\n');
      last = buf[got - 1];
    }
    if (last != '\n') ++lines;
    std::fclose(f);
  } else {
    std::string line;
    while (get_line(lun, line) == 0) ++lines;
  }
  un::rewind_unit(lun);
  return static_cast<int>(std::min<long long>(lines, 2147483647LL));
}

// The numbers of a data line of the XY-sigma layout, the common case read
// directly: 0 for a blank or comment line ("!" or "#" first), 2 or 3 when the
// line begins with two or three numbers separated by blanks or tabs (a
// missing third is 0; further fields are ignored), -1 for anything else.
int plain_numbers(std::string_view line, float& x, float& y, float& s) {
  std::size_t i = 0;
  const std::size_t n = line.size();
  // The carriage return counts as blank, so that lines ending in CR LF do not leave it stuck to
  // the last number.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n && blank(line[i])) ++i;
  if (i == n || line[i] == '!' || line[i] == '#') return 0;
  float v[3] = {0.0f, 0.0f, 0.0f};
  int k = 0;
  while (k < 3 && i < n) {
    std::size_t j = i;
    while (j < n && !blank(line[j])) ++j;
    if (!parse_real(line.substr(i, j - i), v[k])) return -1;
    ++k;
    i = j;
    while (i < n && blank(line[i])) ++i;
  }
  // A single number is not taken as a point here; it gives -1 and the caller hands the line to the
  // field scanner. x, y and s are written only when a point was found.
  if (k < 2) return -1;
  x = v[0];
  y = v[1];
  s = v[2];
  return k;
}

// Whether every blank-, comma- or tab-separated field of the line is a
// finite number, and there are columns of them (two at least).
bool reads_as_point(const std::string& line, int columns) {
  int count = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t b = line.find_first_not_of(" ,\t\r", i);
    if (b == std::string::npos) break;
    const std::size_t e = std::min(line.find_first_of(" ,\t\r", b), line.size());
    std::string field = line.substr(b, e - b);
    // strtod does not know the Fortran D exponent, so 1.5D2 is turned into 1.5e2 first.
    for (char& c : field)
      if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // The whole field must be consumed, so "12abc" fails; the finite test is needed because strtod
    // also accepts "inf" and "nan".
    if (end == field.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    ++count;
    i = e;
  }
  return count >= 2 && count == columns;
}

}  // namespace

std::string heading_swallows_data(const std::vector<std::string>& heading, int columns, std::string_view file) {
  std::size_t first = 0;
  for (std::size_t k = heading.size(); k >= 1; --k) {
    const std::string& l = heading[k - 1];
    const std::size_t b = l.find_first_not_of(" \t");
    if (b != std::string::npos && (l[b] == '!' || l[b] == '#')) continue;
    if (!reads_as_point(l, columns)) break;
    first = k;
  }
  if (first == 0) return {};
  return std::to_string(heading.size()) + " lines of " + std::string(file) +
         " were taken as its heading, but line " + std::to_string(first) + " reads as a data point";
}

// Settles the heading first (factors, mode and step of an INTER line, or none), then reads points
// up to an end mark or the end of the file, and last either keeps the measured abscissae (mode 0)
// or resamples intensities and variances onto a constant step.
void read_pattern_xysigma(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  pat.sample_temperature = pat.setpoint_temperature = pat.spare_value = pat.monitor = 0.0f;
  pat.step = 0.0f;
  float xfac = 1.0f, yfac = 1.0f, istep = 0.0f;
  int mode = 0;
  std::string line;
  // The number of lines is an upper bound for the number of points, so it sizes the arrays before
  // any point is read and later limits the resampled grid as well.
  const int nlines = count_lines(lun);
  if (nlines < 1) {
    set_error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  un::rewind_unit(lun);
  get_line(lun, line);
  int lines_read = 1;
  pat.title = rtrim(line.substr(0, 80));
  // The fixed heading of an "XYDATA" file, kept to tell when it took in points.
  std::vector<std::string> heading;
  if (line.compare(0, 6, "XYDATA") == 0) {
    heading.push_back(line);
    for (int k = 0; k < 5; ++k) {
      if (get_line(lun, line) != 0) {
        set_error(" Error reading a profile DATA file of XYSigma format");
        return;
      }
      line = cut132(line);
      heading.push_back(line);
      if (line.compare(0, 5, "INTER") == 0) {
        // The line is put back because findfmt is given the unit here, not a text already read.
        // The layout "5ffif" stands for a key of 5 characters, two reals, an integer and a real:
        // "INTER 1.0 2.0 2 0.01" sets xfac 1, yfac 2, mode 2 and istep 0.01.
        un::backspace_unit(lun);
        su::init_findfmt(lines_read);
        std::string fmt;
        su::findfmt(lun, line, "5ffif", fmt, 132, 80);
        if (su::iErr_fmt != 0) {
          set_error(" Error reading");
          return;
        }
        std::string key;
        if (!ff::read(line, fmt, {ff::in_item::text(key, 5), xfac, yfac, mode, istep})) {
          set_error(" Error reading");
          return;
        }
        if (xfac <= 0.0f) xfac = 1.0f;
        if (yfac <= 0.0f) yfac = 1.0f;
      } else if (line.compare(0, 4, "TEMP") == 0) {
        float t[1];
        if (free_reals(substr1(line, 5, 80), t)) pat.sample_temperature = pat.setpoint_temperature = t[0];
        else pat.sample_temperature = pat.setpoint_temperature = 0.0f;
      }
      ++lines_read;
    }
    su::init_findfmt(lines_read);
  } else {
    // Without the XYDATA key the first line may itself be a point, so it is read again. Lines are
    // skipped until one begins with two numbers, and that one is put back to become the first
    // point.
    un::backspace_unit(lun);
    for (;;) {
      if (get_line(lun, line) != 0) {
        set_error(" Error reading a profile DATA file of XYSigma format");
        return;
      }
      const std::string t = adjustl(cut132(line));
      if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
      float v[2];
      if (free_reals(t, v)) break;
    }
    un::backspace_unit(lun);
    su::init_findfmt(1);
  }
  if (mode == 0) pat.constant_step = false;
  else if (mode == 1 || mode == 2) pat.constant_step = true;
  if (!allocate(pat, nlines)) return;
  const int cap = nlines;
  float vsum = 0.0f, stepsum = 0.0f;
  int i = 0;
  std::string fmt;
  while (i < cap) {
    if (get_line(lun, line) != 0) break;
    if (line.size() > 132) line.resize(132);
    float x = 0, y = 0, s = 0;
    const int got = plain_numbers(line, x, y, s);
    if (got == 0) continue;  // blank or comment line
    if (got < 0) {
      // Not a plain line of numbers: the field scanner judges it.
      su::findfmt(0, line, "fff", fmt, 132, 80);
      if (su::iErr_fmt != 0) {
        set_error(" Error reading X,Y, Sigma in profile DATA file");
        return;
      }
      if (!ff::read(line, fmt, {x, y, s})) {
        set_error(" Error in Intensity file, check your instr parameter!");
        return;
      }
    }
    // From the eleventh point on, a line of zeros marks the end of the data; earlier ones are kept
    // as points, since a scan may start near zero.
    if (i >= 10 && std::abs(x) < 1.0e-6f && y < 1.0e-6f && s < 1.0e-6f) break;
    if (i == 0 && !heading.empty())
      warn_diffpatt_mess = heading_swallows_data(heading, got < 0 ? 3 : got, pat.filename);
    ++i;
    pat.x(i) = xfac * x;
    pat.y(i) = yfac * y;
    const float sd = yfac * s;
    // The file gives standard deviations, sigma keeps variances: with yfac 2 a value of 3 becomes
    // 6 and is stored as 36.
    pat.sigma(i) = sd * sd;
    // Summed before the floor of 1.0 below is applied, so that a total near zero still tells that
    // the file gave no deviations.
    vsum += pat.sigma(i);
    if (pat.sigma(i) < 1.0e-6f) pat.sigma(i) = 1.0f;
    if (pat.y(i) < 1.0e-6f) {
      pat.y(i) = 1.0e-6f;
      pat.sigma(i) = 1.0f;
    }
    if (i > 1) stepsum += pat.x(i) - pat.x(i - 1);
  }
  const int n = i;
  if (n < 2) {
    pat.npts = n;
    set_error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  pat.xmin = pat.x(1);
  pat.xmax = pat.x(n);
  // No deviations in the file: the placeholder variances of 1.0 are replaced by the intensities,
  // as for plain counts.
  if (vsum < 1.0e-6f)
    for (int k = 1; k <= n; ++k) pat.sigma(k) = pat.y(k);
  if (mode == 0) {
    pat.step = stepsum / static_cast<float>(n - 1);
    pat.npts = n;
  } else {
    const float span = pat.x(n) - pat.x(1);
    // The grid must not run past the last point by more than a twentieth of a step, hence 1.05 and
    // truncation: a span of 1.0 with istep 0.3 gives 4.38, so 4 points. A step that is not
    // positive yields cap + 1, which forces the fallback.
    const int m = istep > 0.0f ? count_of(span / istep + 1.05f) : cap + 1;
    // A grid that would not fit the arrays, or has fewer than two points, is replaced by one with
    // the n measured points and their mean step.
    if (m > cap || m < 2) {
      pat.step = span / static_cast<float>(n - 1);
      pat.npts = n;
    } else {
      pat.step = istep;
      pat.npts = m;
    }
    // Both curves must be computed before the loop below, which overwrites x, y and sigma, the
    // input of the two splines.
    const std::vector<float> ynew = resample(pat.x, pat.y, n, pat.xmin, pat.step, pat.npts);
    const std::vector<float> vnew = resample(pat.x, pat.sigma, n, pat.xmin, pat.step, pat.npts);
    for (int j = 1; j <= pat.npts; ++j) {
      pat.y(j) = ynew[static_cast<std::size_t>(j - 1)];
      pat.sigma(j) = vnew[static_cast<std::size_t>(j - 1)];
      pat.x(j) = pat.xmin + static_cast<float>(j - 1) * pat.step;
    }
    // The grid can end short of the last measured point: in the case of 4 points by 0.3 it ends
    // 0.9 after xmin, not 1.0.
    pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  }
  set_extremes(pat);
}

// Four heading lines, the first being the title, and a range line come before pairs of counting
// time and intensity, five to a line. The times are kept aside and used to bring the intensities
// to one common time.
void read_pattern_time_variable(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  const char* msg = " Error in  Intensity file, check your instr parameter!";
  std::string line;
  for (int k = 1; k <= 4; ++k) {
    const int ios = get_line(lun, line);
    if (k == 1) pat.title = rtrim(line.substr(0, std::min<std::size_t>(80, ios == 0 ? line.size() : 0)));
    if (ios != 0) {
      set_error(msg);
      return;
    }
  }
  float r[3];
  if (read_free(lun, r) != 0) {
    set_error(msg);
    return;
  }
  pat.xmin = r[0];
  pat.step = r[1];
  pat.xmax = r[2];
  // A zero step with a zero span gives NaN, which count_of turns into 0 and the next test refuses.
  pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.5f);
  if (pat.npts <= 0) {
    set_error(msg);
    return;
  }
  if (!fits_lines(lun, pat.npts, 5)) {
    count_error("number of points", pat.npts);
    return;
  }
  if (!allocate(pat, pat.npts)) return;
  std::vector<float> time(static_cast<std::size_t>(pat.npts));
  std::vector<ff::in_item> items;
  // The last line may be shorter: 12 points are read as 5, 5 and 2 pairs. In each pair the time
  // comes first, in 6 columns, then the intensity in 10.
  for (int i = 0; i < pat.npts; i += 5) {
    const int k = std::min(5, pat.npts - i);
    items.clear();
    for (int j = 0; j < k; ++j) {
      items.emplace_back(time[static_cast<std::size_t>(i + j)]);
      items.emplace_back(pat.y(i + j + 1));
    }
    if (read_fixed_line(lun, "(5(F6.0,F10.0))", items) != 0) {
      set_error(msg);
      return;
    }
  }
  double tsum = 0.0;
  for (int i = 1; i <= pat.npts; ++i) {
    // The times are divisors in the last loop, so they are all checked before any intensity is
    // changed.
    if (time[static_cast<std::size_t>(i - 1)] < 1.0e-6f) {
      set_error(" Zero time in *.DAT");
      return;
    }
    pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
    tsum += time[static_cast<std::size_t>(i - 1)];
  }
  const float t = static_cast<float>(tsum / pat.npts);
  for (int i = 1; i <= pat.npts; ++i) {
    // Scaled to the mean time: counts 100 and 240 measured for 2 and 4 units have mean time 3 and
    // become 150 and 180.
    pat.y(i) = t * pat.y(i) / time[static_cast<std::size_t>(i - 1)];
    pat.sigma(i) = pat.y(i);
  }
  set_extremes(pat);
}

// Works in two passes. The first counts the lines of each bank to size its arrays; after a rewind
// the second takes title, fac_y and the RALF mark from the lines up to the first BANK, then fills
// the patterns in file order.
void read_pattern_code14(int lun, farray<diffraction_pattern, 1>& pats, int numpat) {
  init_err_diffpatt();
  float fac_y = 1000.0f;
  bool ralf = false;
  std::vector<int> counts(static_cast<std::size_t>(std::max(numpat, 0)), 0);
  std::string line;
  int nbank = 0;
  while (get_line(lun, line) == 0) {
    const std::string t = adjustl(line.substr(0, std::min<std::size_t>(line.size(), 120)));
    if (t.compare(0, 4, "BANK") == 0) {
      ++nbank;
    } else if (nbank > 0 && nbank <= numpat) {
      // Comment and blank lines are counted too, so this is an upper bound for the points of the
      // bank.
      ++counts[static_cast<std::size_t>(nbank - 1)];
    }
  }
  un::rewind_unit(lun);
  for (int n = 1; n <= static_cast<int>(pats.size()); ++n) {
    pats(n).constant_step = false;
    zero_counting(pats(n));
  }
  // The file must hold at least the banks asked for; further banks are not read.
  if (numpat < 1 || numpat > nbank || numpat > static_cast<int>(pats.size())) {
    set_error(" Error in Intensity file, wrong number of patterns !");
    return;
  }
  for (int n = 1; n <= numpat; ++n) {
    if (counts[static_cast<std::size_t>(n - 1)] < 1) {
      set_error(ff::write("(a,i0,a)", {" Error in Intensity file, bank ", n, " holds no points!"}));
      return;
    }
    if (!allocate(pats(n), counts[static_cast<std::size_t>(n - 1)])) return;
  }
  bool first = true;
  for (;;) {
    if (get_line(lun, line) != 0) break;  // the first pass found the BANK line
    if (line.size() > 120) line.resize(120);
    if (first) {
      pats(1).title = rtrim(line.substr(0, 80));
      first = false;
    }
    if (line.compare(0, 4, "BANK") == 0) {
      // Read from the first BANK line alone and then applied to every bank.
      ralf = line.find("RALF") != std::string::npos;
      break;
    }
    const auto p = line.find("fac_y");
    if (p != std::string::npos) {
      float f[1];
      if (!free_reals(std::string_view(line).substr(p + 5), f)) {
        set_error(" Error reading the fac_y factor of the profile data file");
        return;
      }
      fac_y = f[0];
    }
  }
  for (int n = 1; n <= numpat; ++n) {
    diffraction_pattern& pat = pats(n);
    pat.title = pats(1).title;
    const int cap = static_cast<int>(pat.y.size());
    int i = 0, nstep = 0;
    float vsum = 0.0f, stepsum = 0.0f;
    bool ended = false;
    // The BANK line that ends one bank is consumed here, so the next turn of the outer loop starts
    // directly on the data of its own bank.
    while (get_line(lun, line) == 0) {
      if (line.size() > 132) line.resize(132);
      if (line.compare(0, 4, "BANK") == 0) break;
      // After an end mark the rest of the bank must still be read past, or the next bank would
      // start in the wrong place.
      if (ended) continue;
      if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
      if (ralf && len_trim(line) == 0) {
        ended = true;
        continue;
      }
      float v[3];
      if (!free_reals(line, v)) {
        set_error(ff::write("(a,i0)", {" Error reading the profile DATA file, bank ", n}));
        return;
      }
      if (std::abs(v[0]) < 0.1f && v[1] < 0.1f && v[2] < 0.1f) {
        ended = true;
        continue;
      }
      if (i >= cap) continue;  // cannot happen: the first pass counted the lines
      ++i;
      pat.x(i) = v[0];
      pat.y(i) = fac_y * v[1];
      const float sd = fac_y * v[2];
      const float var = sd * sd;
      // With fac_y 1000 a line "1500 0.5 0.02" gives intensity 500, deviation 20 and variance 400.
      pat.sigma(i) = var;
      vsum += var;
      if (var < 0.1f) pat.sigma(i) = fac_y;
      if (pat.y(i) < 0.1f) {
        pat.y(i) = 0.1f;
        pat.sigma(i) = fac_y;
      }
      if (i > 1) {
        stepsum += pat.x(i) - pat.x(i - 1);
        ++nstep;
      }
    }
    // Here intensities are divided by the distance to the next abscissa, and variances by its
    // square. The last point has no such width and is dropped: x of 1000, 1010 and 1030 leave two
    // points, 50 at the first becoming 5. A bank with a single point is left with none and is
    // refused below.
    if (ralf) {
      for (int j = 1; j <= nstep; ++j) {
        const float d = pat.x(j + 1) - pat.x(j);
        pat.y(j) = pat.y(j) / d;
        pat.sigma(j) = pat.sigma(j) / d / d;
      }
      --nstep;
    }
    pat.npts = i == 0 ? 0 : nstep + 1;
    if (pat.npts < 1) {
      set_error(ff::write("(a,i0,a)", {" Error in Intensity file, bank ", n, " holds no points!"}));
      return;
    }
    pat.xmin = pat.x(1);
    pat.xmax = pat.x(pat.npts);
    pat.step = nstep > 0 ? stepsum / static_cast<float>(nstep) : 0.0f;
    // Without deviations in the file the variance is taken from the intensity as it now stands,
    // after scaling and any division by width.
    if (vsum < 0.1f)
      for (int j = 1; j <= pat.npts; ++j) pat.sigma(j) = pat.y(j);
    set_extremes(pat);
  }
}

}  // namespace crystlib::diffraction_patterns_mod
