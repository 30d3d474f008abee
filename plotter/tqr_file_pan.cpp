// Readers of format 13: PANalytical UDF, JCP, CSV and XRDML files and the
// old Philips number lists.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt_vendor_scan.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_macr.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// A line shorter than the key does not match. The case and the blanks inside the key count, and
// the key must stand in column 1.
bool starts(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// The text of a key line from column c (1-based) to its trimmed end less
// cut characters.
std::string field_from(const std::string& line, std::size_t c, std::size_t cut = 0) {
  // Trailing blanks go first so that cut removes real characters: "SampleIdent,Quartz,/" from
  // column 13 with cut 2 gives "Quartz".
  std::string t = line;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  // Keeps the unsigned length below from wrapping round when the line ends before the field.
  if (t.size() < c - 1 + cut) return {};
  return t.substr(c - 1, t.size() - cut - (c - 1));
}

// Free-format values of a key, reported with text when they cannot be read.
bool key_values(const std::string& text, std::initializer_list<float*> out, std::string_view message) {
  // Values that read as numbers but are not finite are refused like unreadable ones. The callers
  // stop as soon as this returns false, with the message already shown.
  if (read_line_values(text, out)) {
    for (float* p : out)
      if (!std::isfinite(*p)) {
        tp::ier = 1;
        return report(message);
      }
    return true;
  }
  tp::ier = 1;
  return report(message);
}

// The count goes straight into nombre_de_points(p), where the JCP and CSV readers pick it up. A
// negative count becomes 0 and one above MaxPoints is cut with the warning.
bool key_count(const std::string& text, int p, std::string_view message) {
  int n = 0;
  if (field_count(text) < 1 || ff::read(text, "*", {n}).iostat != 0) {
    tp::ier = 1;
    return report(message);
  }
  tp::nombre_de_points(p) = clamp_maxpoints(std::max(0, n));
  return true;
}

// Fills column 1 of sigY whatever p is, and needs Y already stored: 100 counts give 10, zero
// counts give 1.
void counting_sigmas(int p, int n) {
  for (int i = 1; i <= n; ++i) tp::sigY(i, 1) = counting_sigma(tp::Y(i, p));
}

// Unlike next_line, the end of the file is an error here, as a header must be closed by its own
// keyword. It is already reported on false, so callers just return.
bool header_line(std::string& line) {
  if (!next_line(line)) {
    erroneous_format();
    return false;
  }
  if (line.size() > 132) line.resize(132);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- UDF

void data_panalytical_udf() {
  const int p = pattern_index;
  std::string line;
  // Stays 0 when the header has no ScanStepSize line, and the file is then refused as one without
  // points.
  int n = 0;
  for (;;) {
    if (!header_line(line)) return;
    if (starts(line, "SampleIdent,")) {
      plot_title = trimmed(field_from(line, 13, 2));
    } else if (starts(line, "LabdaAlpha1,")) {
      if (!key_values(field_from(line, 13, 2), {&tp::alpha1}, "Error reading the \"LabdaAlpha1\" value")) return;
      tp::longueur_d_onde(p) = tp::alpha1;
    } else if (starts(line, "LabdaAlpha2,")) {
      if (!key_values(field_from(line, 13, 2), {&tp::alpha2}, "Error reading the \"LabdaAlpha2\" value")) return;
    } else if (starts(line, "RatioAlpha21,")) {
      if (!key_values(field_from(line, 14, 2), {&tp::ratio_I}, "Error reading the \"RatioAlpha21\" value")) return;
    } else if (starts(line, "DataAngleRange,")) {
      const std::string range = field_from(line, 16, 2);
      // Both limits stand in one field: "10.0,90.0" is cut into THmin = 10 and THmax = 90.
      const std::size_t comma = range.find(',');
      if (comma == std::string::npos) {
        erroneous_format();
        return;
      }
      if (!key_values(range.substr(0, comma), {&tp::THmin}, "Error reading the \"2Thmin\" value")) return;
      if (!key_values(range.substr(comma + 1), {&tp::THmax}, "Error reading the \"2Thmax\" value")) return;
    } else if (starts(line, "ScanStepSize,")) {
      if (!key_values(field_from(line, 14, 2), {&THstep}, "Error reading the \"ScanStepSize\" value")) return;
      // The count comes from the range and the step, so the DataAngleRange line has to come before
      // this one. From 10 to 20 by 0.02 it is the integer part of 501.5, that is 501 points.
      n = clamp_maxpoints(point_count_from_range());
      tp::nombre_de_points(p) = n;
    } else if (starts(line, "RawScan")) {
      break;
    }
  }
  if (n < 1) {
    short_data(0, 0);
    return;
  }
  // Values separated by commas, a "/" ending the values of its line.
  const crystlib::vendor_scans::udf_values u = crystlib::vendor_scans::read_udf(next_line, n);
  if (u.bad) {
    bad_line("Error reading the intensities");
    return;
  }
  const int got = static_cast<int>(u.counts.size());
  for (int i = 1; i <= got; ++i) tp::Y(i, p) = u.counts[static_cast<std::size_t>(i - 1)];
  if (!short_data(got, n)) return;
  tp::io_ok = true;
  tp::nombre_de_points(p) = got;
  // The file lists intensities only; the abscissas are rebuilt from THmin and THstep.
  fill_abscissa(p, got);
  counting_sigmas(p, got);
}

// ---------------------------------------------------------------- JCP

void data_panalytical_jcp() {
  const int p = pattern_index;
  std::string line;
  int got = 0, expected = 0;
  for (;;) {
    if (!header_line(line)) return;
    // This line is the only way out of the loop with data; a file that ends without it is refused
    // by header_line.
    if (starts(line, "## END=")) break;
    if (starts(line, "## TITLE=")) {
      plot_title = trimmed(field_from(line, 10));
    } else if (starts(line, "##$WAVELENGTH ALPHA1=")) {
      if (!key_values(field_from(line, 22), {&tp::alpha1}, "Error reading the \"##$WAVELENGTH ALPHA1=\" line")) return;
      tp::longueur_d_onde(p) = tp::alpha1;
    } else if (starts(line, "##$WAVELENGTH ALPHA2=")) {
      if (!key_values(field_from(line, 22), {&tp::alpha2}, "Error reading the \"##$WAVELENGTH ALPHA2=\" line")) return;
    } else if (starts(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      if (!key_values(field_from(line, 34), {&tp::ratio_I}, "Error reading the \"##$INTENSITY RATIO ALPHA2/ALPHA1=\" line"))
        return;
    } else if (starts(line, "## FIRSTX=")) {
      if (!key_values(field_from(line, 11), {&tp::THmin}, "Error reading the \"## FIRSTX=\" line")) return;
    } else if (starts(line, "## LASTX= ")) {
      if (!key_values(field_from(line, 11), {&tp::THmax}, "Error reading the \"## LASTX=\" line")) return;
    } else if (starts(line, "## DELTAX=")) {
      if (!key_values(field_from(line, 11), {&THstep}, "Error reading the \"## DELTAX=\" line")) return;
    } else if (starts(line, "## NPOINTS=")) {
      if (!key_count(field_from(line, 12), p, "Error reading the \"## NPOINTS=\" line")) return;
      // Taken after the cut to MaxPoints, so the count handed to read_jcp fits the store. The
      // NPOINTS line has to precede the data for this.
      expected = tp::nombre_de_points(p);
    } else if (starts(line, "## XYDATA= X++<Y..Y>")) {
      // Lines of an abscissa and five intensities while the next point is
      // within the announced count; a keyword line ends them and is read next.
      const crystlib::vendor_scans::jcp_points j = crystlib::vendor_scans::read_jcp(next_line, expected, THstep);
      // The reader has already consumed the keyword line that stopped it. Stepping back lets the
      // loop see it; otherwise an "## END=" there would be lost and the whole file refused.
      if (j.keyword) --unit1.next;
      if (j.bad) {
        bad_line("Error reading the data");
        return;
      }
      got = static_cast<int>(j.x.size());
      for (int i = 1; i <= got; ++i) {
        tp::X(i, p) = j.x[static_cast<std::size_t>(i - 1)];
        tp::Y(i, p) = j.y[static_cast<std::size_t>(i - 1)];
      }
    }
  }
  // The abscissas came with the data, so there is no fill_abscissa here.
  if (!short_data(got, expected)) return;
  tp::io_ok = true;
  tp::nombre_de_points(p) = got;
  counting_sigmas(p, got);
}

// ---------------------------------------------------------------- CSV

void data_panalytical_csv() {
  const int p = pattern_index;
  std::string line;
  for (;;) {
    if (!header_line(line)) return;
    if (starts(line, "Title 1")) {
      plot_title = trimmed(field_from(line, 9));
    } else if (starts(line, "K-Alpha1 wavelength")) {
      if (!key_values(field_from(line, 21), {&tp::alpha1}, "Error reading the \"K-Alpha1 wavelength\" line")) return;
      tp::longueur_d_onde(p) = tp::alpha1;
    } else if (starts(line, "K-Alpha2 wavelength")) {
      if (!key_values(field_from(line, 21), {&tp::alpha2}, "Error reading the \"K-Alpha2 wavelength\" line")) return;
    } else if (starts(line, "Ratio K-Alpha2/K-Alpha1")) {
      if (!key_values(field_from(line, 25), {&tp::ratio_I}, "Error reading the \"Ratio K-Alpha2/K-Alpha1\" line")) return;
    } else if (starts(line, "Data angle range")) {
      // Both limits are read from the one line, and either failing refuses the file.
      if (!key_values(field_from(line, 18), {&tp::THmin, &tp::THmax}, "Error reading the \"Data angle range\" line"))
        return;
    } else if (starts(line, "Scan step size")) {
      if (!key_values(field_from(line, 16), {&THstep}, "Error reading the \"Scan step size\" line")) return;
    } else if (starts(line, "No. of points")) {
      if (!key_count(field_from(line, 15), p, "Error reading the \"No. of points\" line")) return;
    } else if (starts(line, "[Scan points]")) {
      break;
    }
  }
  if (!header_line(line)) return;  // the column titles
  const int n = tp::nombre_de_points(p);
  const crystlib::vendor_scans::csv_points c = crystlib::vendor_scans::read_csv(next_line, n);
  if (c.unreadable) {
    bad_line("Error reading X and Y data");
    return;
  }
  const int got = static_cast<int>(c.x.size());
  for (int i = 1; i <= got; ++i) {
    tp::X(i, p) = c.x[static_cast<std::size_t>(i - 1)];
    tp::Y(i, p) = c.y[static_cast<std::size_t>(i - 1)];
  }
  if (!short_data(got, n)) return;
  tp::io_ok = true;
  // Replaces the announced count with the number of points really read.
  tp::nombre_de_points(p) = got;
  counting_sigmas(p, got);
}

// ---------------------------------------------------------------- XRDML

void data_panalytical_xrdml() {
  namespace vs = crystlib::vendor_scans;
  const int p = pattern_index;
  // The file line of every line the scan reader takes.
  std::vector<int> taken;
  // The scan reader numbers only the lines it takes. After a read, unit1.next equals the number of
  // that line counted from 1, so taken maps the reader's numbering to the file's.
  const vs::xrdml_scan scan = vs::read_xrdml([&taken](std::string& line) {
    if (!next_line(line)) return false;
    taken.push_back(unit1.next);
    return true;
  });
  // k counts from 1; a number outside the lines taken gives 0 instead of reading past the vector.
  auto file_line = [&](int k) { return k >= 1 && k <= static_cast<int>(taken.size()) ? taken[k - 1] : 0; };
  const std::string_view intensities = " \"<intensities unit=\"counts\">\" string has not been found";
  std::string message;
  switch (scan.fault) {
    case vs::xrdml_fault::none:
      // A list the file ends inside is not the whole scan.
      if (scan.unterminated) message = intensities;
      break;
    case vs::xrdml_fault::no_positions:
      message = " \"<positions axis=\"2Theta\" unit=\"deg\">\" string has not been found";
      break;
    // A missing tag and a tag whose value cannot be read share one message, here and for the end
    // position.
    case vs::xrdml_fault::no_start:
    case vs::xrdml_fault::start_value:
      message = " \"<startPosition>\" string has not been found";
      break;
    case vs::xrdml_fault::no_end:
    case vs::xrdml_fault::end_value:
      message = " \"<endPosition>\" string has not been found";
      break;
    case vs::xrdml_fault::no_intensities:
      message = intensities;
      break;
    case vs::xrdml_fault::other_layout:
      message = std::string(intensities) + ": the scan's data are " + scan.fault_text + " (line " +
                std::to_string(file_line(scan.fault_line)) + ")";
      break;
    case vs::xrdml_fault::intensity_value:
      message = "Error reading the intensities (line " + std::to_string(file_line(scan.fault_line)) + ")";
      break;
  }
  // An empty message means that the scan was read in full; anything else goes out through report,
  // which needs a positive ier.
  if (!message.empty()) {
    tp::ier = 1;
    report(message);
    return;
  }
  tp::THmin = scan.start;
  tp::THmax = scan.end;
  const int all = static_cast<int>(scan.counts.size());
  // A single intensity defines no step.
  if (all < 2) {
    realwin::message_box("! Fewer than 2 intensities in the file !", "ERROR in file " + data_place());
    log_lines(" => ! Fewer than 2 intensities in " + data_file_name + " !");
    tp::io_ok = false;
    return;
  }
  // Taken from the whole scan before the count is cut, so that dropping points beyond MaxPoints
  // does not change the spacing of those kept.
  THstep = vs::xrdml_step(scan);
  const int n = clamp_maxpoints(all);
  for (int i = 1; i <= n; ++i) tp::Y(i, p) = scan.counts[static_cast<std::size_t>(i - 1)];
  tp::nombre_de_points(p) = n;
  tp::io_ok = true;
  fill_abscissa(p, n);
  counting_sigmas(p, n);
}

// ---------------------------------------------------------------- old Philips

void data_old_philips() {
  // The slot is tracked in s and handed to pattern_index only at the very end, so a refusal in a
  // later block leaves pattern_index as it was.
  int s = pattern_index;
  int k = 1;
  bool any = false;
  // Gives 1 for a value read, 0 at the end of the file and -1 for an unreadable field, which has
  // then been reported.
  auto value = [&](float& v) {
    if (read_free({&v})) return 1;
    if (tp::ier > 0) {
      macros::gestion_des_erreurs(data_file_name);
      return -1;
    }
    return 0;
  };
  for (;;) {
    float fm = 0, fk = 0, mon = 0, start = 0, end = 0;
    int r = value(fm);
    if (r < 0) return;
    if (r == 0) break;  // the end of the file ends the blocks
    // Once a block has its first number, the other four must follow. Only the end of the file
    // still needs a message here, since a bad field has had its own.
    if ((r = value(fk)) <= 0 || (r = value(mon)) <= 0 || (r = value(start)) <= 0 || (r = value(end)) <= 0) {
      if (r == 0) short_data(0, 0);
      tp::io_ok = false;
      return;
    }
    // Written as negated ranges so that a NaN fails too. The upper bound keeps the conversions to
    // int, and m + 1 after them, within range.
    if (!(fm >= 1.0f && fm < 2.0e9f) || !(fk >= 1.0f && fk < 2.0e9f)) {
      tp::ier = 1;
      report("! Erroneous block header (point count or scan number) !");
      return;
    }
    const int m = static_cast<int>(fm);
    k = static_cast<int>(fk);
    // k counts on from the slot of the block before: from slot 1, k = 1 stays there and k = 2 goes
    // to slot 2. The test comes before s moves, so the blocks already loaded stay valid when the
    // store is full.
    if (s + k - 1 > tp::Max_Patterns - 1) {
      max_patterns_warning();
      break;
    }
    s = s + k - 1;
    tp::Moniteur(s) = mon;
    // The angles are in tenths: start 100, end 900 and m = 800 give 10 to 90 by 0.1. m counts the
    // steps, so the block holds m + 1 values.
    tp::THmin = start * 0.1f;
    tp::THmax = end * 0.1f;
    THstep = (tp::THmax - tp::THmin) / static_cast<float>(m);
    const int n = clamp_maxpoints(m + 1);
    int got = 0;
    // Runs to m + 1 even when n is smaller: values beyond the store are read and dropped, so that
    // the next read falls on the following block header.
    for (int i = 1; i <= m + 1; ++i) {
      float y = 0;
      r = value(y);
      if (r < 0) return;
      if (r == 0) break;
      if (i <= n) {
        tp::Y(i, s) = y;
        got = i;
      }
    }
    if (!short_data(got, n)) return;
    tp::nombre_de_points(s) = got;
    fill_abscissa(s, got);
    for (int i = 1; i <= got; ++i) tp::sigY(i, 1) = counting_sigma(tp::Y(i, s));
    // Column 1 is reused by the next block, so these sigmas are copied to the slot's own column
    // now.
    if (tp::sigma_arrays && s > 1)
      for (int i = 1; i <= got; ++i) tp::sigY(i, s) = tp::sigY(i, 1);
    tp::data_file(s).name = data_file_name;
    tp::data_file(s).format = numero_format;
    tp::sigma(s) = true;
    tp::ZV_Format(s) = 13;
    any = true;
    // Fewer than n points can only mean that the file ended inside the block, so no further header
    // is looked for.
    if (got < n) break;
  }
  // Reached for an empty file, and also when the very first block found no slot.
  if (!any) {
    short_data(0, 0);
    return;
  }
  // k is the scan number of the last header read, including one that found no slot.
  if (k != 1) multi_scan_file = true;
  pattern_index = s;
  tp::io_ok = true;
}

}  // namespace tarquil::tqr_file
