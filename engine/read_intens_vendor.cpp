// Pattern files written by diffractometer software: the PANalytical csv,
// udf, jcp and xrdml exports (instrument code 13, chosen by the extension)
// and the Socabim UXD file (code 9). Keywords are compared from column 1,
// case-sensitive; heading values that cannot be read are passed over.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt_vendor_scan.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/read_intens_codes.h"
#include "engine/read_intens_io.h"

namespace engine::read_intens {

namespace ff = crystlib::fortran_format;
using namespace tessival_params;
using namespace detail;
using crystlib::len_trim;
using crystlib::rtrim;
using crystlib::substr1;

namespace {

bool starts(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// The PANalytical variance: the count itself, 1.0 for a count not above
// 1.0E-5.
void panalytical_variances(int n) {
  for (int i = 1; i <= NPTS(n); ++i) VAR(i, n) = Y(i, n) > 1.0E-5f ? Y(i, n) : 1.0f;
}

[[noreturn]] void end_of_file(std::string_view kind) {
  stop_here(" Program interrupted", {" Error reading a profile " + std::string(kind) + "-DATA file: end of file!"});
}

// One real read in free format from text; v unchanged when it cannot be read.
bool value_of(std::string_view text, float& v) {
  float r[1];
  if (!free_reals(text, r)) return false;
  v = r[0];
  return true;
}

bool int_of(std::string_view text, int& v) {
  int r[1];
  if (!free_ints(text, r)) return false;
  v = r[0];
  return true;
}

void list_value(std::string_view fmt, std::string_view label, float v) { lstf(fmt, {label, v}); }

// The data file's lines for the library's scan readers, with the data-file
// line of every line taken.
crystlib::vendor_scans::next_line_fn data_lines(std::vector<int>& taken) {
  return [&taken](std::string& line) {
    if (get_line(line) != 0) return false;
    taken.push_back(line_no);
    return true;
  };
}

[[noreturn]] void xrdml_refusal(int line, std::string_view what) {
  stop_at(line, " Program interrupted", {" Error reading a profile XRDML-DATA file: " + std::string(what)});
}

}  // namespace

void data_panalytical_csv(int n) {
  lst("");
  lst(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
  ICONSTEP(n) = 0;
  NPTS(n) = 0;
  std::string line;
  for (;;) {
    if (get_line(line) != 0) end_of_file("CSV");
    if (starts(line, "[Scan points]")) break;
    const int L = len_trim(line);
    float v = 0;
    if (starts(line, "Title 1")) {
      lst(" -> Title of data file: " + rtrim(substr1(line, 8, 132)));
    } else if (starts(line, "K-Alpha1 wavelength")) {
      if (value_of(substr1(line, 21, L), v)) list_value("(a,f10.5)", " -> K-Alpha1 wavelength: ", v);
    } else if (starts(line, "K-Alpha2 wavelength")) {
      if (value_of(substr1(line, 21, L), v)) list_value("(a,f10.5)", " -> K-Alpha2 wavelength: ", v);
    } else if (starts(line, "Ratio K-Alpha2/K-Alpha1")) {
      if (value_of(substr1(line, 25, L), v)) list_value("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (starts(line, "Data angle range")) {
      float r[2];
      if (free_reals(substr1(line, 18, L), r)) {
        THMIN(n) = r[0];
        THMAX(n) = r[1];
        lstf("(a,2f10.5)", {" -> Data angle range: ", r[0], r[1]});
      }
    } else if (starts(line, "Scan step size")) {
      if (value_of(substr1(line, 16, L), STEP(n))) list_value("(a,f10.6)", " -> Scan step size: ", STEP(n));
    } else if (starts(line, "No. of points")) {
      if (int_of(substr1(line, 15, L), NPTS(n))) lstf("(a,i5)", {" -> No. of points: ", NPTS(n)});
    }
  }
  // The column titles; a file that ends here holds no points.
  if (get_line(line) != 0) {
    NPTS(n) = 0;
    return;
  }
  check_capacity(NPTS(n));
  // Blank lines are passed over; a line that cannot be read ends the data and
  // is not a point.
  std::vector<int> taken;
  const crystlib::vendor_scans::csv_points c = crystlib::vendor_scans::read_csv(
      data_lines(taken),
      NPTS(n));
  // A line that is not a point ends the data (a closing text line); when
  // a point follows it, the line is a data line gone wrong and the points
  // after it would be lost unseen: the run stops naming it.
  if (c.unreadable && c.stop_line >= 1) {
    const int bad = taken[static_cast<std::size_t>(c.stop_line - 1)];
    const std::string bad_text = line_text(bad);
    auto is_point = [](const std::string& l) {
      float a[1], b[1], xy[2];
      const auto comma = l.find(',');
      if (comma == std::string::npos) return free_reals(l, xy);
      return free_reals(std::string_view(l).substr(0, comma), a) && free_reals(std::string_view(l).substr(comma + 1), b);
    };
    while (get_line(line) == 0) {
      if (!is_point(line)) continue;
      stop_at(bad, " Program interrupted",
              {" Error reading a profile CSV-DATA file: a data line does not read as a point: " + rtrim(bad_text)});
    }
  }
  const int i = static_cast<int>(c.x.size());
  for (int k = 1; k <= i; ++k) {
    const std::size_t j = static_cast<std::size_t>(k - 1);
    const int at = taken[static_cast<std::size_t>(c.line_of[j] - 1)];
    check_increasing(k, k > 1 ? TXV(k - 1, n) : 0.0f, c.x[j], at);
    TXV(k, n) = c.x[j];
    Y(k, n) = c.y[j];
    note_line(k, at);
  }
  NPTS(n) = i;
  // A heading without a step: the mean step of the points.
  if (!(STEP(n) > 0.0f) && NPTS(n) >= 2)
    STEP(n) = (TXV(NPTS(n), n) - TXV(1, n)) / static_cast<float>(NPTS(n) - 1);
  panalytical_variances(n);
}

void data_panalytical_udf(int n) {
  lst("");
  lst(" => Reading a profile DATA file in format: PANalytical-UDF");
  ICONSTEP(n) = 1;
  std::string line;
  for (;;) {
    if (get_line(line) != 0) end_of_file("UDF");
    if (starts(line, "RawScan")) break;
    const int L = len_trim(line) - 2;
    float v = 0;
    if (starts(line, "SampleIdent,")) {
      lst(" -> Sample Identification: " + rtrim(substr1(line, 13, 132)));
    } else if (starts(line, "LabdaAlpha1,")) {
      if (value_of(substr1(line, 23, L), v)) list_value("(a,f10.5)", " -> K-Alpha1 wavelength: ", v);
    } else if (starts(line, "LabdaAlpha2,")) {
      if (value_of(substr1(line, 23, L), v)) list_value("(a,f10.5)", " -> K-Alpha2 wavelength: ", v);
    } else if (starts(line, "RatioAlpha21,")) {
      if (value_of(substr1(line, 14, L), v)) list_value("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (starts(line, "DataAngleRange,")) {
      std::string text = substr1(line, 16, L);
      auto comma = text.find(',');
      float a = 0, b = 0;
      if (comma != std::string::npos && value_of(text.substr(0, comma), a) && value_of(text.substr(comma + 1), b)) {
        THMIN(n) = a;
        THMAX(n) = b;
        lstf("(a,2f10.5)", {" -> Data angle range: ", a, b});
      }
    } else if (starts(line, "ScanStepSize,")) {
      if (value_of(substr1(line, 14, L), STEP(n))) {
        list_value("(a,f10.6)", " -> Scan step size: ", STEP(n));
        check_step(STEP(n));
        NPTS(n) = count_of((THMAX(n) - THMIN(n)) / STEP(n) + 1.2f);
        lstf("(a,i5)", {" -> No. of points: ", NPTS(n)});
      }
    }
  }
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  // Values separated by commas, a "/" ending the values of its line; the
  // file must hold the points its range and step announce.
  std::vector<int> taken;
  const crystlib::vendor_scans::udf_values u = crystlib::vendor_scans::read_udf(
      data_lines(taken),
      NPTS(n));
  if (u.bad || static_cast<int>(u.counts.size()) < NPTS(n)) {
    if (!taken.empty()) line_no = taken[static_cast<std::size_t>(u.fault_line - 1)];
    error_exit();
  }
  for (int i = 1; i <= NPTS(n); ++i) {
    Y(i, n) = u.counts[static_cast<std::size_t>(i - 1)];
    note_line(i, taken[static_cast<std::size_t>(u.line_of[static_cast<std::size_t>(i - 1)] - 1)]);
    TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
  }
  panalytical_variances(n);
}

void data_panalytical_xrdml(int n) {
  namespace vs = crystlib::vendor_scans;
  // The data-file line of every line the scan reader takes.
  std::vector<int> taken;
  const vs::xrdml_scan scan = vs::read_xrdml(data_lines(taken));
  auto file_line = [&](int k) { return k >= 1 && k <= static_cast<int>(taken.size()) ? taken[k - 1] : line_no; };
  const int at = file_line(scan.fault_line);
  switch (scan.fault) {
    case vs::xrdml_fault::none:
      break;
    case vs::xrdml_fault::no_positions:
      xrdml_refusal(at, "end of file!");
    case vs::xrdml_fault::no_start:
      xrdml_refusal(at, "<startPosition> string not found!");
    case vs::xrdml_fault::no_end:
      xrdml_refusal(at, "<endPosition> string not found!");
    case vs::xrdml_fault::no_intensities:
      xrdml_refusal(at, "<intensities unit=\"counts\"> string not found!");
    case vs::xrdml_fault::other_layout:
      tessival_inout::mess_cons(" => The scan's data are " + scan.fault_text +
                                ", not a list of counts: no reader takes them");
      xrdml_refusal(at, "<intensities unit=\"counts\"> string not found!");
    case vs::xrdml_fault::start_value:
    case vs::xrdml_fault::end_value:
      line_no = at;
      error_exit();
    case vs::xrdml_fault::intensity_value:
      xrdml_refusal(at, "error reading the intensities");
  }
  THMIN(n) = scan.start;
  THMAX(n) = scan.end;
  NPTS(n) = static_cast<int>(scan.counts.size());
  check_capacity(NPTS(n));
  check_points(NPTS(n));
  STEP(n) = vs::xrdml_step(scan);
  check_step(STEP(n));
  for (int i = 1; i <= NPTS(n); ++i) {
    Y(i, n) = scan.counts[static_cast<std::size_t>(i - 1)];
    note_line(i, file_line(scan.line_of[static_cast<std::size_t>(i - 1)]));
    TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
  }
  panalytical_variances(n);
}

void data_panalytical_jcp(int n) {
  lst("");
  lst(" => Reading a profile DATA file in format: PANalytical-JCP");
  ICONSTEP(n) = 0;
  std::string line;
  bool data_read = false;
  int points_read = 0;
  for (;;) {
    if (get_line(line) != 0) end_of_file("JCP");
    if (starts(line, "## END=")) break;
    const int L = len_trim(line);
    float v = 0;
    if (starts(line, "## TITLE=")) {
      lst(" -> Title: " + rtrim(substr1(line, 10, 132)));
    } else if (starts(line, "##$WAVELENGTH ALPHA1=")) {
      if (value_of(substr1(line, 22, L), v)) list_value("(a,f10.5)", " -> K-Alpha1 wavelength: ", v);
    } else if (starts(line, "##$WAVELENGTH ALPHA2=")) {
      if (value_of(substr1(line, 22, L), v)) list_value("(a,f10.5)", " -> K-Alpha2 wavelength: ", v);
    } else if (starts(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      if (value_of(substr1(line, 34, L), v)) list_value("(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (starts(line, "## FIRSTX=")) {
      if (value_of(substr1(line, 11, L), THMIN(n))) list_value("(a,f10.5)", " -> Initial angle: ", THMIN(n));
    } else if (starts(line, "## LASTX= ")) {
      if (value_of(substr1(line, 11, L), THMAX(n))) list_value("(a,f10.5)", " -> Final   angle: ", THMAX(n));
    } else if (starts(line, "## DELTAX=")) {
      if (value_of(substr1(line, 11, L), STEP(n))) list_value("(a,f10.6)", " -> Scan step size: ", STEP(n));
    } else if (starts(line, "## NPOINTS=")) {
      if (int_of(substr1(line, 12, L), NPTS(n))) lstf("(a,i5)", {" -> No. of points: ", NPTS(n)});
    } else if (starts(line, "## XYDATA= X++<Y..Y>")) {
      check_step(STEP(n));
      check_capacity(NPTS(n));
      check_points(NPTS(n));
      // Lines of one x and five intensities, the last line holding the rest
      // of the declared points.
      std::vector<int> taken;
      const crystlib::vendor_scans::jcp_points j = crystlib::vendor_scans::read_jcp(
          data_lines(taken),
          NPTS(n), STEP(n));
      for (std::size_t m = 0; m < j.line_x.size(); ++m)
        check_increasing(static_cast<int>(5 * m + 1), m > 0 ? j.line_x[m - 1] : 0.0f, j.line_x[m], taken[m]);
      if (j.bad || j.end_of_file) error_exit();
      for (std::size_t k = 0; k < j.x.size(); ++k) {
        const int i = static_cast<int>(k + 1);
        Y(i, n) = j.y[k];
        TXV(i, n) = j.x[k];
        note_line(i, taken[static_cast<std::size_t>(j.line_of[k] - 1)]);
      }
      // A keyword line where points were due ends the block: the points
      // read stand (none is made of a blank), and the keyword is read next.
      if (j.keyword) back_line();
      data_read = true;
      points_read = static_cast<int>(j.x.size());
    }
  }
  // The count checked against the store at the data block stands: a
  // "## NPOINTS=" line after it does not change the points read.
  NPTS(n) = data_read ? points_read : 0;
  panalytical_variances(n);
}

void data_socabim(int n) {
  lst("");
  lst(" => Reading intensity in a UXD file, the heading of the file is written below:");
  lst("");
  auto uxd_stop = [] { stop_here(" Error on Socabim UXD Intensity file, check your instr parameter! "); };
  bool cps = false, with_2theta = false;
  float steptime = 0.0f;
  STEP(n) = 0.0f;  // a file without _STEPSIZE is refused
  // The first 2theta is _2THETA=; a file that gives only the scan's _START=
  // (as the plotter reads it) takes that one.
  bool have_2theta = false, have_start = false;
  float start = 0.0f;
  int announced = 0;  // the points of the _STEPCOUNT line
  std::string line;
  for (;;) {
    if (get_line(line) != 0) uxd_stop();
    lst("    " + rtrim(line));
    const std::string value = after_equals(line);
    const bool has_value = !crystlib::trim(value).empty();
    if (starts(line, "_COUNTS")) {
      break;
    } else if (starts(line, "_CPS")) {
      cps = true;
      break;
    } else if (starts(line, "_2THETACOUNTS")) {
      with_2theta = true;
      break;
    } else if (starts(line, "_2THETACPS")) {
      with_2theta = cps = true;
      break;
    } else if (starts(line, "_2THETA=")) {
      if (has_value) have_2theta = value_of(value, THMIN(n)) || have_2theta;
    } else if (starts(line, "_START=")) {
      if (has_value) have_start = value_of(value, start) || have_start;
    } else if (starts(line, "_STEPSIZE=")) {
      if (has_value) value_of(value, STEP(n));
    } else if (starts(line, "_STEPTIME")) {
      if (has_value) value_of(value, steptime);
    } else if (starts(line, "_STEPCOUNT=")) {
      if (has_value && int_of(value, NPTS(n))) {
        check_capacity(NPTS(n));
        announced = NPTS(n);
      }
    }
  }
  // The data lines: the separator chosen on the first of them; a line or a
  // field that cannot be read ends the data, the intensities read so far
  // stand.
  std::vector<int> taken;
  const crystlib::vendor_scans::uxd_values u = crystlib::vendor_scans::read_uxd(data_lines(taken), with_2theta);
  if (taken.empty()) uxd_stop();
  // A data line that does not read as numbers (not a ';' comment or a '_'
  // heading of the next scan) is a line gone wrong: the points after it
  // would be lost unseen.
  if (u.unreadable) {
    line_no = u.stop_line >= 1 && u.stop_line <= static_cast<int>(taken.size())
                  ? taken[static_cast<std::size_t>(u.stop_line - 1)]
                  : line_no;
    stop_here(" Error on Socabim UXD Intensity file, check your instr parameter! ",
              {" => A data line of the UXD file does not read as numbers: " + rtrim(u.stop_text)});
  }
  const int m = static_cast<int>(u.counts.size());
  if (m > capacity()) too_many(-1);
  for (int i = 1; i <= m; ++i) {
    Y(i, n) = u.counts[static_cast<std::size_t>(i - 1)];
    note_line(i, taken[static_cast<std::size_t>(u.line_of[static_cast<std::size_t>(i - 1)] - 1)]);
  }
  NPTS(n) = m;
  // Fewer points than the heading announces: the pattern ends at the last
  // one read (its angles follow from the first and the step), and the
  // console says so, the file may be cut short.
  if (m > 0 && m < announced)
    tessival_inout::mess_cons(" => Warning! The UXD file gives " + std::to_string(m) + " points of the " +
                              std::to_string(announced) + " of its _STEPCOUNT: the file may be cut short");
  check_step(STEP(n));
  if (!have_2theta) {
    if (!have_start) {
      tessival_inout::mess_cons(" => A UXD file needs its first 2theta: a _2THETA= or _START= line in its heading");
      uxd_stop();
    }
    THMIN(n) = start;
  }
  THMAX(n) = THMIN(n) + STEP(n) * static_cast<float>(NPTS(n) - 1);
  if (cps && !(steptime > 0.0f)) {
    tessival_inout::mess_cons(" => A UXD file in counts per second needs a positive _STEPTIME");
    uxd_stop();
  }
  for (int i = 1; i <= NPTS(n); ++i) {
    VAR(i, n) = cps ? Y(i, n) / steptime : Y(i, n);
    if (!(VAR(i, n) > 1.0E-5f)) VAR(i, n) = 1.0f;
  }
}

}  // namespace engine::read_intens
