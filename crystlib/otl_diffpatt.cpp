// The diffraction_pattern record, the module error state, the reading aids of
// the readers, the reader dispatch by mode keyword and the background
// operations.
#include "crystlib/otl_diffpatt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt_io.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

namespace crystlib::diffraction_patterns_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace detail;

// ------------------------------------------------------------ reading aids

namespace detail {

// The flag and the message are set together, and a later error replaces the text of an earlier
// one. The flag stays up until init_err_diffpatt is called.
void set_error(std::string_view text) {
  err_diffpatt = true;
  err_diffpatt_mess = rtrim(text.substr(0, 150));
}

int get_line(int lun, std::string& line) { return un::read_record(lun, line); }

namespace {

// A comma counts like a blank, so "1,,2" holds two items and no empty one between them. The
// carriage return is listed so that lines ending in CR LF leave no stray character on the last
// item.
bool item_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Calls take(item) for each item of the text in order until it returns false.
template <class Take>
void each_item(std::string_view text, Take take) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && item_separator(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !item_separator(text[j])) ++j;
    // Separators at the end of the text leave i == j, and the j > i test keeps that empty piece
    // from reaching take.
    if (j > i && !take(text.substr(i, j - i))) return;
    i = j;
  }
}

}  // namespace

// The items are views into the text, so the string behind it must outlive them and stay unchanged
// while they are used.
std::vector<std::string_view> items_of(std::string_view text) {
  std::vector<std::string_view> out;
  each_item(text, [&](std::string_view item) {
    out.push_back(item);
    return true;
  });
  return out;
}

bool has_items(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  if (n == 0) return true;
  // The callback returns false at the n-th item, which ends the scan early on long lines. The case
  // n = 0 has to be answered before, since the callback would stop only after seeing one item.
  each_item(text, [&](std::string_view) { return ++seen < n; });
  return seen >= n;
}

bool parse_real(std::string_view item, float& v) {
  // The limit of 64 characters keeps the copy below inside buf.
  if (item.empty() || item.size() > 64) return false;
  char buf[72];
  std::size_t k = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over here; a lone "+" is
  // refused.
  std::size_t start = (item[0] == '+') ? 1 : 0;
  if (start == item.size()) return false;
  for (std::size_t i = start; i < item.size(); ++i) {
    char c = item[i];
    // Fortran exponents are turned into the form from_chars knows: "1.5D+03" is read as 1500.
    buf[k++] = (c == 'd' || c == 'D') ? 'e' : c;
  }
  float x = 0;
  auto r = std::from_chars(buf, buf + k, x, std::chars_format::general);
  // The whole item must be used up, so "12abc" fails rather than giving 12. A value out of the
  // float range, such as 1e40, fails too, and v keeps its former value on failure.
  if (r.ec != std::errc() || r.ptr != buf + k) return false;
  // "inf" and "nan" are read by from_chars: no input value may be either.
  if (!std::isfinite(x)) return false;
  v = x;
  return true;
}

bool parse_int(std::string_view item, int& v) {
  if (item.empty()) return false;
  std::size_t start = (item[0] == '+') ? 1 : 0;
  if (start == item.size()) return false;
  int x = 0;
  auto r = std::from_chars(item.data() + start, item.data() + item.size(), x);
  // A real such as "12.0" is refused here because the conversion stops at the point, before the
  // end of the item.
  if (r.ec != std::errc() || r.ptr != item.data() + item.size()) return false;
  v = x;
  return true;
}

// Items beyond the size of out are ignored. When an item does not read, the entries before it have
// already been overwritten.
bool free_reals(std::string_view text, std::span<float> out) {
  auto items = items_of(text);
  if (items.size() < out.size()) return false;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!parse_real(items[i], out[i])) return false;
  return true;
}

// Fills out from as many lines as it takes, and blank lines add nothing. Returns 0 when full, -1
// at the end of the file and 1 for another read error or a bad item; got tells how many leading
// entries are valid in either case.
int read_free(int lun, std::span<float> out, int* got) {
  std::size_t k = 0;
  std::string line;
  int ios = 0;
  while (k < out.size()) {
    ios = get_line(lun, line);
    if (ios != 0) {
      ios = ios < 0 ? -1 : 1;
      break;
    }
    for (auto item : items_of(line)) {
      // What is left of the last line is dropped: three values wanted from the lines "1 2" and "3
      // 4" take 1, 2, 3, and the next read starts on the line after.
      if (k == out.size()) break;
      if (!parse_real(item, out[k])) {
        ios = 1;
        break;
      }
      ++k;
    }
    if (ios != 0) break;
  }
  if (got) *got = static_cast<int>(k);
  return ios;
}

int read_fixed_line(int lun, std::string_view fmt, std::span<const ff::in_item> items) {
  std::string line;
  int ios = get_line(lun, line);
  if (ios != 0) return ios;
  // One record: a format asking for more records than the line would end
  // with iostat -1; the layouts here keep to one line.
  return ff::read(line, fmt, items).iostat;
}

int read_fixed_line(int lun, std::string_view fmt, ff::in_list items) {
  return read_fixed_line(lun, fmt, std::span<const ff::in_item>(items.begin(), items.size()));
}

// Reads per_line values from a line and fewer from the last one: 10 values at 8 a line are read as
// 8 and 2. got grows only after a complete line, so on failure it counts the values of the lines
// that read in full.
int read_block(int lun, std::string_view fmt_line, int per_line, std::span<float> out, int& got) {
  got = 0;
  const int n = static_cast<int>(out.size());
  std::vector<ff::in_item> items;
  while (got < n) {
    const int k = std::min(per_line, n - got);
    items.clear();
    for (int j = 0; j < k; ++j) items.emplace_back(out[static_cast<std::size_t>(got + j)]);
    int ios = read_fixed_line(lun, fmt_line, items);
    if (ios != 0) return ios;
    got += k;
  }
  return 0;
}

// Here per_line counts pairs, each an integer followed by a real. The size of c sets the number of
// pairs, so cnt must be at least as long.
int read_pairs(int lun, std::string_view fmt_line, int per_line, std::span<int> cnt, std::span<float> c, int& got) {
  got = 0;
  const int n = static_cast<int>(c.size());
  std::vector<ff::in_item> items;
  while (got < n) {
    const int k = std::min(per_line, n - got);
    items.clear();
    for (int j = 0; j < k; ++j) {
      items.emplace_back(cnt[static_cast<std::size_t>(got + j)]);
      items.emplace_back(c[static_cast<std::size_t>(got + j)]);
    }
    int ios = read_fixed_line(lun, fmt_line, items);
    if (ios != 0) return ios;
    got += k;
  }
  return 0;
}

// Converting a double outside the int range is undefined in C++, hence the limits before the cast.
// The cast itself cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
int count_of(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int nearest_count(double v) { return count_of(std::isnan(v) ? v : std::round(v)); }

// A negative bound is taken as unknown and lets the count pass. A count of zero or less passes as
// well, so a true result does not show that the count is usable.
bool fits_items(int lun, long long count, int bytes_per_item) {
  const long long bound = un::records_left_bound(lun);
  // Five items of 2 bytes need 4 * 2 + 1 = 9.
  if (bound < 0 || count <= 0) return true;
  // The last item needs no separator after it.
  return (count - 1) * bytes_per_item + 1 <= bound;
}

bool fits_lines(int lun, long long count, int per_line) {
  const long long bound = un::records_left_bound(lun);
  if (bound < 0 || count <= 0) return true;
  // Division rounded up, since a partly filled last line still takes a line: 21 values at 10 a
  // line need 3.
  return (count + per_line - 1) / per_line <= bound;
}

void count_error(std::string_view what, long long count) {
  set_error(ff::write("(a,a,a,i0,a)", {" Error in Intensity file, ", what, " = ", count,
                                         " is more than the file can hold!"}));
}

// With no points the two limits keep their starting values, leaving ymin above ymax. The loop is
// bounded by the array size as well as by npts, because the two can differ.
void set_extremes(diffraction_pattern& pat) {
  pat.ymin = 3.40282e+38f;
  pat.ymax = -3.40282e+38f;
  const int n = std::min<int>(pat.npts, static_cast<int>(pat.y.size()));
  const float* y = pat.y.span().data();
  for (int i = 0; i < n; ++i) {
    pat.ymin = std::min(pat.ymin, y[i]);
    pat.ymax = std::max(pat.ymax, y[i]);
  }
}

void counts_sigma(diffraction_pattern& pat) {
  // What is stored is the count itself, the variance of Poisson counts, not its square root.
  // Points at or below 1.0E-5 get 1, which keeps zeros out of sigma.
  for (int i = 1; i <= pat.npts; ++i) pat.sigma(i) = pat.y(i) <= 1.0e-5f ? 1.0f : pat.y(i);
}

void zero_counting(diffraction_pattern& pat) {
  pat.spare_value = 0.0f;
  pat.monitor = 0.0f;
  pat.sample_temperature = 0.0f;
  pat.setpoint_temperature = 0.0f;
}

bool allocate(diffraction_pattern& pat, int npts) {
  allocate_diffraction_pattern(pat, npts);
  // The allocation does not clear the error state, so an error set earlier also makes this return
  // false, even when the arrays were obtained.
  return !err_diffpatt;
}

}  // namespace detail

// ------------------------------------------------------------ the record

void init_err_diffpatt() {
  err_diffpatt = false;
  err_diffpatt_mess.clear();
  warn_diffpatt_mess.clear();
}

void allocate_diffraction_pattern(diffraction_pattern& pat, std::optional<int> npts) {
  // npts is stored before it is checked and stays at the new value if the allocation fails, while
  // the arrays keep their old size. Without the argument the arrays are built anew for the npts
  // already in the record.
  if (npts) pat.npts = *npts;
  const int n = pat.npts;
  if (n <= 0) {
    set_error(" Attempt to allocate Diffraction_Pattern with 0-dimension");
    return;
  }
  try {
    // Built aside first, so that a refused allocation leaves the record as
    // it was.
    farray<float, 1> y(n), ycalc(n), bgr(n), x(n), sigma(n);
    farray<int, 1> istat(n);
    std::fill(istat.span().begin(), istat.span().end(), 1);
    pat.y = std::move(y);
    pat.ycalc = std::move(ycalc);
    pat.bgr = std::move(bgr);
    pat.x = std::move(x);
    pat.sigma = std::move(sigma);
    pat.istat = std::move(istat);
  } catch (const std::bad_alloc&) {
    set_error(ff::write("(a,i0,a)", {" Not enough memory to allocate Diffraction_Pattern with ", n, " points"}));
    return;
  } catch (const std::length_error&) {
    set_error(ff::write("(a,i0,a)", {" Not enough memory to allocate Diffraction_Pattern with ", n, " points"}));
    return;
  }
  // The allocated flags are kept by hand beside the arrays, and purge_diffraction_pattern relies
  // on them; whatever allocates or frees an array must update its flag too.
  pat.y_allocated = pat.ycalc_allocated = pat.bgr_allocated = true;
  pat.x_allocated = pat.sigma_allocated = pat.istat_allocated = true;
  pat.has_y = pat.has_ycalc = pat.has_bgr = pat.has_sigma = true;
}

void purge_diffraction_pattern(diffraction_pattern& pat, std::string_view mode) {
  // The mode must match in full once upper-cased. An unknown mode releases nothing, and x and y
  // are kept whatever the mode.
  const std::string m = string_utilities::u_case(rtrim(mode));
  bool ycalc = false, bgr = false, sigma = false, istat = false;
  if (m == "DATA") ycalc = bgr = sigma = istat = true;
  else if (m == "DATAS") ycalc = bgr = istat = true;
  else if (m == "RIETV") istat = true;
  else if (m == "GRAPH") ycalc = bgr = true;
  else if (m == "PRF") sigma = true;
  // Testing the flag first makes a second purge do nothing. The has_ flag falls together with the
  // allocated one.
  if (ycalc && pat.ycalc_allocated) {
    pat.ycalc.deallocate();
    pat.ycalc_allocated = pat.has_ycalc = false;
  }
  if (bgr && pat.bgr_allocated) {
    pat.bgr.deallocate();
    pat.bgr_allocated = pat.has_bgr = false;
  }
  if (sigma && pat.sigma_allocated) {
    pat.sigma.deallocate();
    pat.sigma_allocated = pat.has_sigma = false;
  }
  if (istat && pat.istat_allocated) {
    pat.istat.deallocate();
    pat.istat_allocated = false;
  }
}

// ------------------------------------------------------------ dispatch

namespace {

// The instrument text: the code right-justified in three columns, two
// blanks, "-", a blank, then the first 13 characters of the mode as given.
std::string instrument_text(int code, std::string_view mode) {
  return rtrim(ff::write("(i3,a)", {code, "  - "}) + std::string(mode.substr(0, 13)));
}

// The code of a mode keyword (already upper case, trailing blanks removed):
// -1 when it names none of the table's instruments.
int keyword_code(std::string_view m) {
  for (const auto& k : instrument_keywords)
    if (m == k.keyword) return k.code;
  return -1;
}

void set_texts(diffraction_pattern& pat, int code, std::string_view mode, const char* kind, const char* var) {
  pat.radiation_kind = kind;
  pat.scattering_variable = var;
  pat.instrument = instrument_text(code, mode);
}

const char* x_variable(const diffraction_pattern& pat) {
  // A scattering angle 2theta cannot exceed 180 degrees, so a last x above that is read as time of
  // flight. This supposes that x ascends; the range tests keep the index valid when npts does not
  // match the array.
  if (pat.npts >= 1 && pat.npts <= static_cast<int>(pat.x.size()) && pat.x(pat.npts) > 180.0f) return "TOF";
  return "2theta";
}

// Opens an existing file read-only on a free unit; 0 when it cannot.
int open_existing(std::string_view name) {
  int lun = 0;
  string_utilities::get_logunit(lun);
  if (lun <= 0) return 0;
  if (un::open_unit(lun, name, "old", "rewind", "read") != 0) return 0;
  return lun;
}

// Opens an existing file for a reader; 0 (with the module error) when it
// does not exist or does not open, the open message then naming it cut to
// cut characters.
int open_checked(const std::string& name, std::string_view open_message, std::size_t cut) {
  // Existence is tested first so that a missing file gets a message different from that of a file
  // that does not open. The cut keeps the open message within the 150 characters of set_error: 25
  // for " Error opening the file: " and 125 for the name.
  if (!un::file_exists(un::native_path(name))) {
    set_error(" The file " + name.substr(0, 140) + " doesn't exist");
    return 0;
  }
  const int lun = open_existing(un::native_path(name));
  if (lun == 0) set_error(std::string(open_message) + name.substr(0, cut));
  return lun;
}

}  // namespace

void read_pattern_one(std::string_view filename, diffraction_pattern& pat, std::optional<std::string_view> mode) {
  // The state is cleared before anything else because branches below test err_diffpatt after their
  // reader has run.
  init_err_diffpatt();
  const std::string name = rtrim(filename);
  const int lun = open_checked(name, " Error opening the file: ", 125);
  if (lun == 0) return;
  pat.filename = name;
  const std::string_view given = mode ? *mode : std::string_view("DEFAULT");
  // Twelve characters are enough for the longest name compared below, "TIMEVARIABLE".
  const std::string m = rtrim(string_utilities::u_case(given).substr(0, 12));
  const int kcode = keyword_code(m);
  // Codes outside 1 to 8, among them the 14 that read_pattern_mult handles, go on to the name
  // tests below.
  if (kcode >= 1 && kcode <= 8) {
    switch (kcode) {
      case 3: read_pattern_code3(lun, pat); break;
      case 4: read_pattern_code4(lun, pat); break;
      case 5: read_pattern_code5(lun, pat); break;
      case 6: read_pattern_code6(lun, pat); break;
      case 1: read_pattern_code1(lun, pat); break;
      // Codes 2, 7 and 8 share this reader.
      default: read_pattern_code8(lun, pat); break;
    }
    set_texts(pat, kcode, given, kcode == 4 ? "xrays_cw" : "neutrons_cw", "2theta");
    pat.constant_step = true;
  } else if (m == "SOCABIM") {
    read_pattern_socabim(lun, pat);
    set_texts(pat, 9, given, "xrays_cw", "2theta");
    pat.constant_step = true;
  } else if (m == "XYSIGMA") {
    read_pattern_xysigma(lun, pat);
    // The texts wait for a successful read because x_variable looks at the last x of the pattern.
    if (!err_diffpatt) set_texts(pat, 10, given, "unknown", x_variable(pat));
  } else if (m == "GSAS") {
    read_pattern_gsas(lun, pat);
    set_texts(pat, 12, given, "neutrons_tof", "TOF");
  } else if (m == "PANALYTICAL") {
    // Set before the reader runs, unlike in the other branches, so whatever a reader stores in
    // these fields stands.
    set_texts(pat, 13, given, "xrays_cw", "2theta");
    const auto dot = name.rfind('.');
    // The extension runs from the last dot, dot included, and is cut to the six characters of
    // ".XRDML". A name without a dot gives an empty extension and ends in the error below.
    const std::string ext =
        dot == std::string::npos ? std::string() : rtrim(string_utilities::u_case(name.substr(dot)).substr(0, 6));
    if (ext == ".CSV") read_pattern_panalytical_csv(lun, pat);
    else if (ext == ".UDF") read_pattern_panalytical_udf(lun, pat);
    else if (ext == ".JCP") read_pattern_panalytical_jcp(lun, pat);
    else if (ext == ".XRDML") read_pattern_panalytical_xrdml(lun, pat);
    else
      set_error(" Error: the extension \"" + ext +
                "\" is not one of a PANALYTICAL file (.CSV, .UDF, .JCP, .XRDML)");
  } else if (m == "TIMEVARIABLE") {
    read_pattern_time_variable(lun, pat);
    set_texts(pat, 11, given, "xrays_cw", "2theta");
    pat.constant_step = true;
  } else {
    // A mode not recognised above is no error: the file is tried as free format.
    read_pattern_free(lun, pat);
    if (!err_diffpatt) {
      pat.radiation_kind = "unknown";
      pat.scattering_variable = x_variable(pat);
      pat.instrument = "  0  - Free format";
      pat.constant_step = true;
    }
  }
  un::close_unit(lun);
}

void read_pattern_mult(std::string_view filename, farray<diffraction_pattern, 1>& pats, int numpat,
                       std::optional<std::string_view> mode) {
  init_err_diffpatt();
  const std::string name = rtrim(filename);
  // Checked before the file is opened, so that the loops below can index up to numpat. The
  // existence test leaves a missing file to open_checked and its own message.
  if (numpat > static_cast<int>(pats.size()) && un::file_exists(un::native_path(name))) {
    set_error(ff::write("(a,i0,a,i0,a)", {" Error in Intensity file, ", numpat, " patterns asked for an array of ",
                                          static_cast<int>(pats.size()), " patterns!"}));
    return;
  }
  const int lun = open_checked(name, " Error opening the file ", 126);
  if (lun == 0) return;
  // The whole array gets the name, also the elements beyond numpat.
  for (int n = 1; n <= static_cast<int>(pats.size()); ++n) pats(n).filename = name;
  if (mode) {
    const std::string m = rtrim(string_utilities::u_case(*mode).substr(0, 12));
    if (keyword_code(m) == 14) {
      read_pattern_code14(lun, pats, numpat);
      for (int n = 1; n <= static_cast<int>(pats.size()); ++n)
        set_texts(pats(n), 14, *mode, "neutrons_tof", "TOF");
    } else if (m == "GSAS") {
      // Successive banks of one GSAS file, one pattern each.
      if (numpat < 1) set_error(" Error in Intensity file, wrong number of patterns !");
      // The first bank that fails ends the loop, and the banks before it keep their data. The same
      // test skips the loop when numpat was refused just above.
      for (int n = 1; n <= numpat && !err_diffpatt; ++n) {
        read_pattern_gsas(lun, pats(n));
        set_texts(pats(n), 12, *mode, "neutrons_tof", "TOF");
      }
    } else if (m == "XYSIGMA") {
      if (numpat != 1) {
        set_error(" Error in Intensity file, wrong number of patterns !");
      } else {
        read_pattern_xysigma(lun, pats(1));
        if (!err_diffpatt) set_texts(pats(1), 10, *mode, "unknown", x_variable(pats(1)));
      }
    } else {
      set_error("Invalid Mode");
    }
  }
  un::close_unit(lun);
}

// ------------------------------------------------------------ background

namespace {

void set_background_poly(diffraction_pattern& pat, float bkpos, const farray<float, 1>& bckp, int n);
void set_background_inter(diffraction_pattern& pat, farray<float, 1>& bcky, farray<float, 1>& bckx, int n);

}  // namespace

void read_background_file(std::string_view filename, std::string_view mode, diffraction_pattern& pat) {
  init_err_diffpatt();
  const std::string name = rtrim(filename);
  const int lun = open_checked(name, " Error opening the file: ", 125);
  if (lun == 0) return;
  std::string line;
  int n = 0;
  // The first pass only sizes the arrays: the header lines are counted too unless they hold a "!",
  // so n can exceed the number of points. Two headers without "!" and five points give n = 7, and
  // the second pass then stops at the end of the file with got = 5.
  while (get_line(lun, line) == 0)
    if (len_trim(line) > 0 && line.find('!') == std::string::npos) ++n;
  un::rewind_unit(lun);
  // The extra entry is the room set_background_inter needs for its added end point.
  farray<float, 1> bck_p(n + 1), bck_v(n + 1);
  // Two header lines, then the points that read; blank lines are passed
  // over, and only the points read are used.
  int got = 0;
  bool failed = false;
  for (int k = 0; k < 2; ++k)
    if (get_line(lun, line) != 0) break;
  while (got < n && get_line(lun, line) == 0) {
    if (len_trim(line) == 0) continue;
    float v[2];
    if (!free_reals(line, v)) {
      failed = true;
      break;
    }
    ++got;
    bck_p(got) = v[0];
    bck_v(got) = v[1];
  }
  if (failed) {
    set_error(" Error reading background file!");
  } else {
    // Three letters decide, so "Polynomial" and "pol" are the same mode.
    const std::string m = rtrim(string_utilities::u_case(mode).substr(0, 3));
    if (m == "POL") {
      // Here the first column holds the coefficients, lowest power first, and the second is not
      // used, though a line must still have two numbers. The positions are scaled by 50.
      set_background_poly(pat, 50.0f, bck_p, got);
    } else if (m == "INT") {
      if (got < 1) set_error(" Error reading background file!");
      else set_background_inter(pat, bck_v, bck_p, got);
    } else {
      set_error(" Not a valid mode");
    }
  }
  un::close_unit(lun);
}

namespace {

// bcky, bckx: values and ascending positions, at least n + 1 entries each
// (entry n + 1 may be written).
void set_background_inter(diffraction_pattern& pat, farray<float, 1>& bcky, farray<float, 1>& bckx, int n) {
  // Without an allocated bgr this returns quietly and sets no error, unlike set_background_poly,
  // which allocates the array itself.
  if (n < 1 || pat.npts < 1 || !pat.bgr_allocated) return;
  const int np = std::min<int>(pat.npts, static_cast<int>(pat.bgr.size()));
  int j0 = 1;
  if (bckx(1) >= pat.xmin) {
    if (pat.constant_step && pat.step > 0.0f)
      j0 = count_of((bckx(1) - pat.xmin) / pat.step + 1.5f);
    else
      j0 = math_gen::locate_r(pat.x.span(), np, bckx(1));
    j0 = std::max(j0, 1);
  }
  // Up to the first background point the background is flat. When j0 is beyond np this fills the
  // whole pattern and the loop below does not run.
  for (int i = 1; i <= std::min(j0, np); ++i) pat.bgr(i) = bcky(1);
  int nused = n;
  // A last point at or before xmax gets a copy of its value at xmax, so the background runs on
  // flat to the end of the pattern. This writes into the caller's arrays and is left out when they
  // have no spare entry.
  if (bckx(n) <= pat.xmax && static_cast<int>(bckx.size()) > n && static_cast<int>(bcky.size()) > n) {
    bckx(n + 1) = pat.xmax;
    bcky(n + 1) = bcky(n);
    nused = n + 1;
  }
  int k0 = 2;
  for (int i = j0; i <= np; ++i) {
    bool found = false;
    for (int k = k0; k <= nused; ++k) {
      if (bckx(k) > pat.x(i)) {
        const float dx = bckx(k) - bckx(k - 1);
        // Two background points closer than 1.0E-4 get slope 0, which avoids dividing by almost
        // nothing. Otherwise the points (10, 100) and (20, 200) give s = 10, and x = 12.5 gets
        // 125.
        const float s = std::abs(dx) <= 1.0e-4f ? 0.0f : (bcky(k) - bcky(k - 1)) / dx;
        pat.bgr(i) = bcky(k - 1) + s * (pat.x(i) - bckx(k - 1));
        // x ascends, so the search for the next point can resume here instead of at the first
        // segment.
        k0 = k - 1;
        found = true;
        break;
      }
    }
    // The point at the end of the pattern lies on the end point added above:
    // it takes the last value rather than being left out.
    if (!found && nused == n + 1) pat.bgr(i) = bcky(nused);
  }
}

void set_background_poly(diffraction_pattern& pat, float bkpos, const farray<float, 1>& bckp, int n) {
  const int np = std::max(pat.npts, 0);
  // The array is replaced to match npts exactly, so this also works after a purge has released it.
  if (pat.bgr_allocated) pat.bgr.deallocate();
  pat.bgr = farray<float, 1>(np);
  pat.bgr_allocated = pat.has_bgr = true;
  for (int i = 1; i <= np; ++i) {
    // The polynomial runs in t = x / bkpos - 1, so with bkpos = 50 the positions 0, 50 and 100
    // become -1, 0 and 1. Coefficients 2, 3, 1 at x = 75 (t = 0.5) give 2 + 1.5 + 0.25 = 3.75;
    // with n = 0 the background is zero.
    const float t = pat.x(i) / bkpos - 1.0f;
    float sum = 0.0f, p = 1.0f;
    for (int j = 1; j <= n; ++j) {
      sum += bckp(j) * p;
      p *= t;
    }
    pat.bgr(i) = sum;
  }
}

}  // namespace

}  // namespace crystlib::diffraction_patterns_mod
