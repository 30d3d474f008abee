// The X-ray vendor files: PANalytical CSV, UDF, JCAMP-DX (JCP) and XRDML
// exports (instrument code 13) and the Socabim UXD file (code 9). All are
// line scanners: keywords at column 1 (or tag texts inside a line for
// XRDML), numbers read in free format from the text that follows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_diffpatt_io.h"
#include "crystlib/otl_diffpatt_vendor_scan.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

namespace crystlib::diffraction_patterns_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace detail;

namespace {

bool starts(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// The value text of a keyword line: columns from..(trimmed length - short_by).
std::string value_text(std::string_view line, int from, int short_by = 0) {
  return substr1(line, from, len_trim(line) - short_by);
}

// One number of a value text into v; v keeps its value when it does not read.
bool read_value(std::string_view text, float& v) {
  float r[1];
  if (!free_reals(text, r)) return false;
  v = r[0];
  return true;
}
bool read_value(std::string_view text, int& v) {
  auto items = items_of(text);
  if (items.empty()) return false;
  int k = 0;
  if (parse_int(items[0], k)) {
    v = k;
    return true;
  }
  return false;
}

// The next header line of a keyword file (cut to 132 characters), the first
// one giving the title; false at the end of the file.
bool header_line(int lun, std::string& line, bool& first, diffraction_pattern& pat) {
  if (get_line(lun, line) != 0) return false;
  if (line.size() > 132) line.resize(132);
  if (first) {
    pat.title = rtrim(line.substr(0, std::min<std::size_t>(80, line.size())));
    first = false;
  }
  return true;
}

// The lines of unit lun for the scan readers.
vendor_scans::next_line_fn unit_lines(int lun) {
  return [lun](std::string& line) { return get_line(lun, line) == 0; };
}

void vendor_entry(diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
}

void vendor_end(diffraction_pattern& pat) {
  counts_sigma(pat);
  set_extremes(pat);
}

}  // namespace

void read_pattern_panalytical_csv(int lun, diffraction_pattern& pat) {
  vendor_entry(pat);
  pat.constant_step = false;
  const char* const eof = " Error reading a profile CSV-DATA file: end of file";
  std::string line;
  for (;;) {
    if (get_line(lun, line) != 0) {
      set_error(eof);
      return;
    }
    if (line.size() > 132) line.resize(132);
    if (starts(line, "Title 1")) {
      pat.title = rtrim(substr1(line, 8, 87));
    } else if (starts(line, "K-Alpha1 wavelength")) {
      read_value(value_text(line, 21), pat.lambda1);
    } else if (starts(line, "K-Alpha2 wavelength")) {
      read_value(value_text(line, 21), pat.lambda2);
    } else if (starts(line, "Ratio K-Alpha2/K-Alpha1")) {
      read_value(value_text(line, 25), pat.lambda_ratio);
    } else if (starts(line, "Data angle range")) {
      float r[2];
      if (free_reals(value_text(line, 18), r)) {
        pat.xmin = r[0];
        pat.xmax = r[1];
      }
    } else if (starts(line, "Scan step size")) {
      read_value(value_text(line, 16), pat.step);
    } else if (starts(line, "No. of points")) {
      read_value(value_text(line, 15), pat.npts);
    } else if (starts(line, "[Scan points]")) {
      break;
    }
  }
  if (get_line(lun, line) != 0) {
    set_error(eof);
    return;
  }
  if (pat.npts < 1) {
    set_error(" Error in (Csv)Intensity file, Number of poits negative or zero!");
    return;
  }
  if (!fits_lines(lun, pat.npts, 1)) return count_error("No. of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  // Blank lines are passed over; a line that is not a point ends the points.
  const vendor_scans::csv_points c =
      vendor_scans::read_csv(unit_lines(lun), pat.npts);
  const int n = static_cast<int>(c.x.size());
  for (int i = 1; i <= n; ++i) {
    pat.x(i) = c.x[static_cast<std::size_t>(i - 1)];
    pat.y(i) = c.y[static_cast<std::size_t>(i - 1)];
  }
  pat.npts = n;
  vendor_end(pat);
}

void read_pattern_panalytical_udf(int lun, diffraction_pattern& pat) {
  vendor_entry(pat);
  pat.constant_step = true;
  const char* const eof = " Error reading a profile UDF-DATA file: end of file";
  std::string line;
  bool first = true;
  for (;;) {
    if (!header_line(lun, line, first, pat)) return set_error(eof);
    if (starts(line, "LabdaAlpha1,")) {
      read_value(value_text(line, 23, 2), pat.lambda1);
    } else if (starts(line, "LabdaAlpha2,")) {
      read_value(value_text(line, 23, 2), pat.lambda2);
    } else if (starts(line, "RatioAlpha21,")) {
      read_value(value_text(line, 14, 2), pat.lambda_ratio);
    } else if (starts(line, "DataAngleRange,")) {
      const std::string t = value_text(line, 16, 2);
      const auto c = t.find(',');
      if (c != std::string::npos) {
        read_value(std::string_view(t).substr(0, c), pat.xmin);
        read_value(std::string_view(t).substr(c + 1), pat.xmax);
      }
    } else if (starts(line, "ScanStepSize,")) {
      read_value(value_text(line, 14, 2), pat.step);
      pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.2f);
      if (pat.npts < 1) {
        set_error(eof);
        return;
      }
    } else if (starts(line, "RawScan")) {
      break;
    }
  }
  if (pat.npts < 1) {
    set_error(eof);
    return;
  }
  if (!fits_items(lun, pat.npts, 2)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  // Values separated by commas, a "/" ending the values of its line; the
  // file must hold the points its range and step announce.
  const vendor_scans::udf_values u =
      vendor_scans::read_udf(unit_lines(lun), pat.npts);
  if (u.bad || static_cast<int>(u.counts.size()) < pat.npts) {
    set_error(eof);
    return;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    pat.y(i) = u.counts[static_cast<std::size_t>(i - 1)];
    pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
  }
  vendor_end(pat);
}

void read_pattern_panalytical_jcp(int lun, diffraction_pattern& pat) {
  vendor_entry(pat);
  pat.constant_step = false;
  const char* const eof = " Error reading a profile JCP-DATA file: end of file";
  std::string line;
  bool first = true;
  for (;;) {
    if (!header_line(lun, line, first, pat)) return set_error(eof);
    bool ok = true;
    if (starts(line, "##$WAVELENGTH ALPHA1=")) {
      ok = read_value(value_text(line, 22), pat.lambda1);
    } else if (starts(line, "##$WAVELENGTH ALPHA2=")) {
      ok = read_value(value_text(line, 22), pat.lambda2);
    } else if (starts(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      ok = read_value(value_text(line, 34), pat.lambda_ratio);
    } else if (starts(line, "## FIRSTX=")) {
      ok = read_value(value_text(line, 11), pat.xmin);
    } else if (starts(line, "## LASTX= ")) {
      ok = read_value(value_text(line, 11), pat.xmax);
    } else if (starts(line, "## DELTAX=")) {
      ok = read_value(value_text(line, 11), pat.step);
    } else if (starts(line, "## NPOINTS=")) {
      ok = read_value(value_text(line, 12), pat.npts) && pat.npts >= 1;
    } else if (starts(line, "## XYDATA= X++<Y..Y>")) {
      if (pat.npts < 1) ok = false;
      else if (!fits_lines(lun, pat.npts, 5)) return count_error("NPOINTS", pat.npts);
      else if (!allocate(pat, pat.npts)) return;
      if (ok) {
        const vendor_scans::jcp_points j =
            vendor_scans::read_jcp(unit_lines(lun), pat.npts, pat.step);
        if (j.bad || j.end_of_file) {
          ok = false;
        } else {
          // A keyword line where points were due ends the block with the
          // points read (none is made of a blank); the keyword is read next.
          pat.npts = static_cast<int>(j.x.size());
          for (int i = 1; i <= pat.npts; ++i) {
            pat.x(i) = j.x[static_cast<std::size_t>(i - 1)];
            pat.y(i) = j.y[static_cast<std::size_t>(i - 1)];
          }
          if (j.keyword) un::backspace_unit(lun);
        }
      }
    } else if (starts(line, "## END=")) {
      if (!pat.y_allocated || static_cast<int>(pat.y.size()) < pat.npts) {
        set_error(eof);
        return;
      }
      vendor_end(pat);
      return;
    }
    if (!ok) {
      set_error(eof);
      return;
    }
  }
}

void read_pattern_panalytical_xrdml(int lun, diffraction_pattern& pat) {
  namespace vs = crystlib::vendor_scans;
  vendor_entry(pat);
  const char* const eof = " Error reading a profile XRDML-DATA file: end of file";
  const vs::xrdml_scan scan = vs::read_xrdml(unit_lines(lun));
  if (scan.fault == vs::xrdml_fault::other_layout)
    return set_error(" Error reading a profile XRDML-DATA file: line " + std::to_string(scan.fault_line) + " holds " +
                     scan.fault_text + ", not a list of counts");
  if (scan.fault == vs::xrdml_fault::intensity_value)
    return set_error(" Error reading a profile XRDML-DATA file: line " + std::to_string(scan.fault_line) +
                     ", an intensity is not a number: " + scan.fault_text);
  // A list the file ends inside is not the whole scan.
  if (scan.fault != vs::xrdml_fault::none || scan.unterminated) return set_error(eof);
  pat.xmin = scan.start;
  pat.xmax = scan.end;
  const int n = static_cast<int>(scan.counts.size());
  if (n < 1) return set_error(eof);
  if (n < 2) return set_error(" Error reading a profile XRDML-DATA file: a single intensity gives no step");
  if (!allocate(pat, n)) return;
  pat.step = vs::xrdml_step(scan);
  for (int i = 1; i <= n; ++i) {
    pat.y(i) = scan.counts[static_cast<std::size_t>(i - 1)];
    pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
  }
  vendor_end(pat);
}

// ------------------------------------------------------------ Socabim UXD

void read_pattern_socabim(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  enum { counts, tth_counts, tth_cps } mode = counts;
  float steptime = 0.0f;
  // The first 2theta is _2THETA=; a file that gives only the scan's _START=
  // takes that one, and one with neither is refused (it would start at 0).
  bool have_2theta = false, have_start = false;
  float start = 0.0f;
  std::string line;
  for (;;) {
    if (get_line(lun, line) != 0) {
      set_error(" Error on Socabim UXD Intensity file, check your mode parameter!");
      return;
    }
    if (line.size() > 132) line.resize(132);
    auto value = [&]() { return rtrim(std::string_view(line).substr(std::min(line.find('=') + 1, line.size()))); };
    if (starts(line, "_COUNTS")) {
      mode = counts;
      break;
    }
    if (starts(line, "_2THETACOUNTS")) {
      mode = tth_counts;
      break;
    }
    if (starts(line, "_2THETACPS")) {
      mode = tth_cps;
      break;
    }
    if (line.find('=') == std::string::npos) continue;
    if (starts(line, "_2THETA=")) have_2theta = read_value(value(), pat.xmin) || have_2theta;
    else if (starts(line, "_START=")) have_start = read_value(value(), start) || have_start;
    else if (starts(line, "_STEPSIZE=")) read_value(value(), pat.step);
    else if (starts(line, "_STEPTIME")) read_value(value(), steptime);
    else if (starts(line, "_STEPCOUNT=")) read_value(value(), pat.npts);
  }
  if (pat.npts < 1) {
    set_error(" Error in Intensity file, Number of poits negative or zero!");
    return;
  }
  if (mode == tth_cps && !(steptime > 0.0f)) {
    set_error(" Error on Socabim UXD Intensity file, _STEPTIME must be positive for counts per second!");
    return;
  }
  if (!fits_items(lun, pat.npts, 2)) return count_error("_STEPCOUNT", pat.npts);
  if (!have_2theta) {
    if (!have_start) {
      set_error(" Error on Socabim UXD Intensity file, no _2THETA= or _START= line gives the first 2theta!");
      return;
    }
    pat.xmin = start;
  }
  if (!allocate(pat, pat.npts)) return;
  const char* const instr = " Error on Socabim UXD Intensity file, check your instr parameter!";
  // The data lines: the separator chosen on the first of them; a line or a
  // field that cannot be read ends the data, the intensities read so far
  // stand, up to the _STEPCOUNT the arrays were made for.
  const vendor_scans::uxd_values u = vendor_scans::read_uxd(unit_lines(lun), mode != counts);
  if (u.stop_line == 0) {
    set_error(instr);
    return;
  }
  const int n = std::min(pat.npts, static_cast<int>(u.counts.size()));
  for (int i = 1; i <= n; ++i) pat.y(i) = u.counts[static_cast<std::size_t>(i - 1)];
  pat.npts = n;
  if (n < 1) {
    set_error(" Error in Intensity file, Number of poits negative or zero!");
    return;
  }
  pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
  for (int i = 1; i <= n; ++i) {
    pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
    pat.sigma(i) = mode == tth_cps ? pat.y(i) / steptime : pat.y(i);
    if (pat.sigma(i) <= 1.0e-5f) pat.sigma(i) = 1.0f;
  }
  set_extremes(pat);
}

}  // namespace crystlib::diffraction_patterns_mod
