// The frame of the observed-pattern readers: opening the data file of a
// pattern, the defaults, the dispatch on the instrument code, the free format
// of code 0, and the end of a pattern (variances, point count, keeping the
// file open for the next pattern, step reduction, the x value past the last
// point).
#include "engine/read_intens.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/instrument_codes.h"
#include "engine/read_intens_codes.h"
#include "engine/read_intens_io.h"
#include "engine/zv_finite.h"

namespace engine::read_intens {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace tessival_params;
using namespace detail;
using crystlib::rtrim;

namespace {

// Code 0: optional comment lines, a range line or a BANK line, then the
// intensities in free format.
void read_free_format(int n) {
  std::string line;
  int failed = 0;
  for (;;) {
    if (get_line(line) != 0) stop_here(" End of file *.DAT");
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      int ib[2];
      float rv[2];
      // (Fixed columns: a BANK line whose start and step stand before
      // column 47 is refused with the columns it needs.)
      if (!free_ints(crystlib::substr1(line, 5, 41), ib) || !free_reals(crystlib::substr1(line, 47, 90), rv))
        stop_here(" Error on Intensity file, check your instr parameter!",
                  {" => A BANK line holds the bank and the number of points in columns 5 to 41,",
                   "    the first x and the step in columns 47 to 90"});
      bank_number = ib[0];
      NPTS(n) = ib[1];
      THMIN(n) = rv[0];
      STEP(n) = rv[1];
      check_step(STEP(n));
      // The count is checked before it enters the range: a count near the
      // integer limits would overflow there.
      check_capacity(NPTS(n));
      check_points(NPTS(n));
      THMAX(n) = THMIN(n) + static_cast<float>(NPTS(n) - 1) * STEP(n);
      break;
    }
    float r[3];
    if (free_reals(line, r)) {
      THMIN(n) = r[0];
      STEP(n) = r[1];
      THMAX(n) = r[2];
      check_step(STEP(n));
      NPTS(n) = count_of((THMAX(n) - THMIN(n)) / STEP(n) + 1.5f);
      break;
    }
    if (++failed >= 8) error_exit();
  }
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  std::vector<float> y(static_cast<std::size_t>(NPTS(n)));
  if (const int ios = read_free(y); ios < 0)
    stop_here(ff::write("(a,i0,a)", {" The data file ends before the ", NPTS(n), " points its range declares"}));
  else if (ios != 0)
    error_exit();
  for (int i = 1; i <= NPTS(n); ++i) {
    Y(i, n) = y[static_cast<std::size_t>(i - 1)];
    note_line(i, line_of_value(&y[static_cast<std::size_t>(i - 1)]));
    VAR(i, n) = Y(i, n);
    TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
  }
  write_datt(n, bank_number);
}

// Code 13: the PANalytical reader chosen by the data file's extension.
void read_panalytical(int n) {
  std::string ext = rtrim(tessival_inout::EXTDAT(n));
  lst("      Data from PANalytical formats");
  lst("      Extension:  " + crystlib::pad(ext, 6));
  auto is_one_of = [&](std::initializer_list<const char*> names) {
    for (const char* e : names)
      if (ext == e) return true;
    return false;
  };
  if (is_one_of({".csv", ".CSV", ".Csv", ".CSv"})) {
    data_panalytical_csv(n);
  } else if (is_one_of({".udf", ".UDF", ".Udf", ".UDf"})) {
    data_panalytical_udf(n);
  } else if (is_one_of({".jcp", ".JCP", ".Jcp", ".JCp"})) {
    data_panalytical_jcp(n);
  } else if (is_one_of({".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) {
    data_panalytical_xrdml(n);
  } else {
    stop_here(" Invalid extension of a PANalytical data file",
              {" => PANalytical data files have the extension .csv, .udf, .jcp or .xrdml: \"" + ext + "\" is none of them"});
  }
}

// A variance at or below 1.0E-5 (a zero or negative count read as its own
// variance, a zero standard deviation) becomes 1.0, the rule the UXD and
// PANalytical readers give for such points, so that no point gets an
// infinite weight.
// A data file without a single non-blank line holds no pattern at all.
void check_not_empty() {
  std::ifstream in(un::native_path(data_name()), std::ios::binary);
  bool first = true;
  for (std::string l; std::getline(in, l); first = false) {
    // (The byte-order mark before the first line is no part of it.)
    if (first) un::drop_utf8_bom(l);
    if (l.find_first_not_of(" \t\r\f\v") != std::string::npos) return;
  }
  stop_here(" No observed points in the intensity file", {" => Data file " + data_name() + " holds no points"});
}

void floor_variances(int n) {
  for (int i = 1; i <= NPTS(n); ++i)
    if (!(VAR(i, n) > 1.0E-5f)) VAR(i, n) = 1.0f;
}

void keep_or_close(int n) {
  using tessival_inout::FILEDAT;
  if (N_PATT < 2 || n >= N_PATT || FILEDAT(n + 1) != FILEDAT(n)) {
    un::close_unit(data_unit);
    data_file_open = false;
  } else {
    data_file_open = true;
  }
}

void reduce_steps(int n) {
  const int ste = ISTEP(n);
  if (ste <= 1) return;
  NPTS(n) = NPTS(n) / ste;
  STEP(n) = STEP(n) * static_cast<float>(ste);
  THMAX(n) = THMIN(n) + STEP(n) * static_cast<float>(NPTS(n) - 1);
  for (int k = 2; k <= NPTS(n); ++k) {
    const int j = 1 + (k - 1) * ste;
    Y(k, n) = Y(j, n);
    VAR(k, n) = VAR(j, n);
    IWW(k, n) = IWW(j, n);
    TXV(k, n) = TXV(j, n);
  }
}

}  // namespace

// One pass without the roots: each variance is compared with a bound a
// little below sigma_high squared, whose root lies below sigma_high whatever
// the rounding (a variance between that bound and the square is left to the
// point-by-point checks, which take its root). (No branch a point, so that
// the pass costs a few instructions per point.)
bool detail::all_points_hold(const float* x, const float* y, const float* v, int np, double y_high,
                             double sigma_high) {
  if (!(sigma_high > 0.0) || !(y_high >= 0.0)) return false;
  const double square = sigma_high * sigma_high * (1.0 - 1.0e-6);
  const float v_high = static_cast<float>(std::min(square, static_cast<double>(std::numeric_limits<float>::max())));
  // The intensity's bound as the largest float not above it: a float is at
  // most y_high exactly when it is at most that float, so the pass compares
  // floats alone, several points a step.
  constexpr float fmax = std::numeric_limits<float>::max();
  float y_f = std::numeric_limits<float>::infinity();
  if (y_high < static_cast<double>(fmax)) {
    y_f = static_cast<float>(y_high);
    if (static_cast<double>(y_f) > y_high) y_f = std::nextafter(y_f, 0.0f);
  } else if (y_high < static_cast<double>(std::numeric_limits<float>::infinity())) {
    y_f = fmax;
  }
  int i = 0;
#if defined(__SSE2__)
  // Four points a step: each lane's "not within" (true for NaN) gathered
  // in one mask, tested at the end.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 x_m = _mm_set1_ps(fmax), y_m = _mm_set1_ps(y_f), v_m = _mm_set1_ps(v_high);
  __m128 out = _mm_setzero_ps();
  for (; i + 4 <= np; i += 4) {
    out = _mm_or_ps(out, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude), x_m));
    out = _mm_or_ps(out, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(y + i), magnitude), y_m));
    out = _mm_or_ps(out, _mm_cmpnle_ps(_mm_and_ps(_mm_loadu_ps(v + i), magnitude), v_m));
  }
  if (_mm_movemask_ps(out) != 0) return false;
#endif
  int bad = 0;
  for (; i < np; ++i)
    bad |= !(std::fabs(x[i]) <= fmax) | !(std::fabs(y[i]) <= y_f) | !(std::fabs(v[i]) <= v_high);
  return bad == 0;
}

namespace {
// A reader's factor as a refusal names it: a whole number as it is, others
// with the digits of single precision less the trailing zeros of a fraction.
std::string factor_text(float f) {
  if (f == std::trunc(f) && std::fabs(f) < 1.0e9f) return ff::write("(i0)", {static_cast<int>(f)});
  std::string t = crystlib::trim(ff::write("(g14.7)", {f}));
  if (t.find('.') != std::string::npos && t.find('E') == std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t;
}
}  // namespace

namespace {
// The data-file line of point i of the pattern being read (0 when the reader
// did not record it).
int line_of_point(int i) {
  return static_cast<std::size_t>(i) <= point_lines.size() ? point_lines[static_cast<std::size_t>(i - 1)] : 0;
}
// The line of point i's standard deviation: its own where the layout gives
// it on another line, else the point's.
int sigma_line_of_point(int i) {
  const int own = static_cast<std::size_t>(i) <= sigma_lines.size() ? sigma_lines[static_cast<std::size_t>(i - 1)] : 0;
  return own > 0 ? own : line_of_point(i);
}
}  // namespace

void detail::refuse_point(int n, int i, bool sigma, double held) {
  const int line = sigma ? sigma_line_of_point(i) : line_of_point(i);
  std::vector<std::string> why = {ff::write("(a,i0,a,g14.6)", {" => Point ", i, " at x =", TXV(i, n)})};
  const finite_input::value_range& range = sigma ? finite_input::sigma_range : finite_input::intensity_range;
  const std::string text = line > 0 ? line_text(line) : "";
  // A value the reader multiplied is shown as the file holds it, against
  // the range the file's values have once multiplied, and the factor said.
  const float step = static_cast<std::size_t>(i) <= read_steps.size() ? read_steps[static_cast<std::size_t>(i - 1)] : 1.0f;
  const double factor = static_cast<double>(read_scale) / step;
  std::vector<std::string> refusal;
  if (factor != 1.0 && std::isfinite(factor) && factor > 0.0) {
    const finite_input::value_range as_read{range.quantity, range.low / factor, range.high / factor, range.above_low};
    refusal = finite_input::range_refusal(held / factor, as_read, data_name(), line, text);
    if (!refusal.empty()) {
      std::string how = " => The intensities and standard deviations of this file are read multiplied by " +
                        std::string(read_scale_name) + (read_scale_name.empty() ? "" : " = ") +
                        factor_text(read_scale);
      if (step != 1.0f)
        how += " and divided by " +
               std::string(read_steps_name.empty() ? std::string_view("the step of their point") : read_steps_name) +
               " (here " + factor_text(step) + ")";
      refusal.push_back(how);
    }
  }
  if (refusal.empty()) refusal = finite_input::range_refusal(held, range, data_name(), line, text);
  for (std::string& t : refusal) why.push_back(std::move(t));
  line_no = line;
  stop_here(" An intensity of the data file lies outside its range", std::move(why));
}

// Every point read (its x, intensity and variance) and the range of the
// pattern must be finite numbers: a "NaN", "Inf" or a value beyond the range
// of single precision is refused with the number of the point. An intensity
// or its standard deviation must lie within the range of an intensity. The
// line of the point is named where the reader recorded it.
void detail::check_values(int n) {
  if (!std::isfinite(THMIN(n)) || !std::isfinite(STEP(n)) || !std::isfinite(THMAX(n))) {
    line_no = 0;
    stop_here(" The range of the intensity file is not a finite number");
  }
  // (The pattern's columns taken once: point i is at i - 1 of each.)
  const float* const tx = TXV.column(n).data();
  const float* const ty = Y.column(n).data();
  const float* const tv = VAR.column(n).data();
  const int np = NPTS(n);
  const auto y_high = finite_input::intensity_range.high;
  const auto sigma_high = finite_input::sigma_range.high;
  if (all_points_hold(tx, ty, tv, np, y_high, sigma_high)) return;
  for (int i = 1; i <= np; ++i) {
    if (std::isfinite(tx[i - 1]) && std::isfinite(ty[i - 1]) && std::isfinite(tv[i - 1])) continue;
    line_no = std::isfinite(tx[i - 1]) && std::isfinite(ty[i - 1]) ? sigma_line_of_point(i) : line_of_point(i);
    stop_here(" A value of the intensity file is not a finite number",
              {ff::write("(a,i0,a)", {" => Point ", i, " holds a value that is not a finite number"})});
  }
  for (int i = 1; i <= np; ++i) {
    const float sigma = std::sqrt(std::fabs(tv[i - 1]));
    const bool y_bad = !(std::fabs(ty[i - 1]) <= y_high);
    if (!y_bad && sigma <= sigma_high) continue;
    refuse_point(n, i, !y_bad, y_bad ? static_cast<double>(ty[i - 1]) : static_cast<double>(sigma));
  }
}

void check_points(int count) {
  if (count >= 2) return;
  std::vector<std::string> why;
  if (count <= 0) why.push_back(" => Data file " + data_name() + " holds no points");
  why.push_back(
      ff::write("(a,i0,a)", {" => The pattern would hold ", count < 0 ? 0 : count, " point(s): at least two are needed"}));
  stop_here(" No observed points in the intensity file", std::move(why));
}

void reset_read_intens() {
  un::close_unit(data_unit);
  data_file_open = false;
  bank_number = 0;
  line_no = 0;
  reset_reader_state();
}

namespace {

// Code 9: the UXD file gives the range; the x values follow from it.
void read_socabim(int n) {
  data_socabim(n);
  for (int i = 1; i <= NPTS(n); ++i) TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
}

// One row a code. The listing's format lines of codes 13 and 14 are absent:
// their patterns are named "Invalid instr parameter" in the summary only, as
// the summary has always done for them.
constexpr instrument_codes::instrument_code codes[] = {
    {0, read_free_format, " => Data supplied in free format for pattern:"},
    {1, read_code1, " => Data in the two-column high-resolution diffractometer format for pattern:"},
    {2, read_code2, " => Data in the multidetector diffractometer format (Step=0.2 in 2theta) for pattern:"},
    {3, read_code3, " => Data in the common multidetector diffractometer format for pattern:"},
    {4, read_code4, " => Data in the synchrotron counts-and-monitor format for pattern:"},
    {5, read_code5, " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:"},
    {6, read_code6, " => Data in the high-resolution diffractometer format (summed banks) for pattern:"},
    {7, read_code7, " => Data in the two-axis diffractometer counts format for pattern:"},
    {8, read_code8, " => Data in the fixed-column facility format (numor header) for pattern:"},
    {9, read_socabim, " => UXD data from Socabim Eva-2 Software for pattern:"},
    {10, read_code10, " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:"},
    {11, read_code11, " => Variable time data collection (format as LHPM) for pattern:"},
    {12, read_gsas, " => Data read from GSAS file for pattern:"},
    {13, read_panalytical, nullptr},
    {14, read_code14, nullptr},
    {-4, read_code_m4, " => Data in the synchrotron counts-and-monitor format for pattern:"},
    {-11, read_code11, " => Variable time data collection (format as LHPM) for pattern:"},
    {-14, read_code14, nullptr},
};

}  // namespace

void readint(int n) {
  namespace ti = tessival_inout;
  ICONSTEP(n) = 1;
  CNORM(n) = 1.0f;
  if (!data_file_open) {
    line_no = 0;
    crystlib::string_utilities::init_findfmt();
    ti::file_error = false;
    ti::openfile(5, n, 0);
    if (ti::file_error) ti::stop_cond(ti::file_error_mess, 1);
    check_not_empty();
  } else if (rtrim(ti::EXTDAT(n)).empty() && n > 1) {
    ti::EXTDAT(n) = ti::EXTDAT(n - 1);
  }
  lst("");
  lst(" => Reading Intensity data  =>>");
  lst("");
  // Counting cells: 1 at every point a reader does not give them. The column
  // is cleared here (its pages that were never written stay untouched) and
  // its points set once their number is known: a reader sets a point's cells
  // to 1 or more, and nothing reads the column beyond the pattern's points.
  const std::span<int> cells = IWW.column(n);
  crystlib::detail::zero_bytes(cells.data(), cells.size_bytes());
  point_lines.clear();
  sigma_lines.clear();
  value_lines.clear();
  read_scale = 1.0f;
  read_scale_name = {};
  read_steps.clear();
  read_steps_name = {};

  const instrument_codes::instrument_code* row = instrument_codes::find(INSTR(n));
  if (row == nullptr) stop_here(" Invalid INSTR parameter");
  row->read(n);
  value_lines.clear();  // the readers' stores are gone

  // End of the pattern.
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  check_values(n);
  floor_variances(n);
  keep_or_close(n);
  for (int i = 1; i <= NPTS(n); ++i)
    if (IWW(i, n) == 0) IWW(i, n) = 1;
  reduce_steps(n);
  check_points(NPTS(n));
  TXV(NPTS(n) + 1, n) = 2.0f * TXV(NPTS(n), n) - TXV(NPTS(n) - 1, n);
}

}  // namespace engine::read_intens

namespace engine::instrument_codes {

std::span<const instrument_code> all() { return read_intens::codes; }

const instrument_code* find(int code) {
  for (const instrument_code& row : read_intens::codes)
    if (row.code == code) return &row;
  return nullptr;
}

// Runs of consecutive non-negative codes are written "a to b", the others one
// by one, the last after "and".
std::string allowed_text() {
  std::vector<std::string> parts;
  const auto rows = all();
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[i].code >= 0 && rows[j + 1].code == rows[j].code + 1) ++j;
    parts.push_back(j > i + 1 ? std::to_string(rows[i].code) + " to " + std::to_string(rows[j].code)
                              : std::to_string(rows[i].code));
    if (j == i + 1) parts.push_back(std::to_string(rows[j].code));
    i = j + 1;
  }
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k)
    text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
  return text;
}

}  // namespace engine::instrument_codes
