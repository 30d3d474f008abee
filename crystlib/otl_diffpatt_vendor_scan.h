// Module vendor_scans: the scans of diffractometer vendor files read once for
// every program that reads them (the engine, both plotters). A reader takes
// the file's lines from the program's own source, one at a time, and gives
// back the scan with the line each value came from, or what stopped it and
// where; each program stores the points in its own model and words its own
// messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace crystlib::vendor_scans {

// The next line of the file into line; false at its end (or when it cannot
// be read).
using next_line_fn = std::function<bool(std::string& line)>;

// ---------------------------------------------------------------- XRDML
//
// The first 2theta scan of the document: the element texts are searched in
// order, each on a line after the previous one -- <positions axis="2Theta"
// unit="deg">, <startPosition>, <endPosition>, <intensities unit="counts">;
// a value or the intensity list runs up to its closing tag, on the same line
// or on later ones. The points are start + (i - 1) * step, with step =
// (end - start) / (n - 1) over the n intensities.

enum class xrdml_fault {
  none,
  no_positions,     // the end of the file before the 2theta positions
  no_start,         // ... before <startPosition>
  no_end,           // ... before <endPosition>
  no_intensities,   // ... before the scan's intensities
  start_value,      // the start position is not a number
  end_value,        // the end position is not a number
  intensity_value,  // an intensity is not a number
  other_layout,     // the scan's data are not an <intensities unit="counts"> list (counts per
                    // second, a <counts> element): no reader takes them
};

struct xrdml_scan {
  float start = 0.0f, end = 0.0f;  // 2theta of the first and of the last intensity
  std::vector<float> counts;       // the intensities in file order
  std::vector<int> line_of;        // the line of each intensity (1 = the first line taken)
  bool unterminated = false;       // the file ended before </intensities>: counts holds what stood before
  xrdml_fault fault = xrdml_fault::none;
  int fault_line = 0;              // the line where the reading stopped (the last line taken at the end)
  std::string fault_text;          // other_layout: the element's opening tag; intensity_value: the item
};

xrdml_scan read_xrdml(const next_line_fn& next);

// The step of a scan of two or more intensities.
float xrdml_step(const xrdml_scan& s);

// ---------------------------------------------------------------- UDF
//
// The data section after the "RawScan" line: intensities separated by
// commas or blanks, as many a line as the writer put there (eight in
// columns of nine in the vendor's own files, but neither the width nor the
// count is relied on). A "/" ends the values of its line: the vendor puts
// one after the last value, some writers after every line, so the reading
// goes on until the count the heading announces is read.

struct udf_values {
  std::vector<float> counts;  // the intensities read, at most the count asked for
  std::vector<int> line_of;   // the line of each (1 = the first line taken)
  bool bad = false;           // an item is not a number (fault_text); reading stopped there
  int fault_line = 0;         // the last line taken
  std::string fault_text;
};

// Reads up to n intensities; fewer when the file ends.
udf_values read_udf(const next_line_fn& next, int n);

// ---------------------------------------------------------------- CSV
//
// The points after the "[Scan points]" line and its column titles: one
// point a line, the angle and the intensity separated by a comma (the first
// number on each side of the first comma) or by blanks. Blank lines are
// passed over; a line that does not read as a point ends the points.

struct csv_points {
  std::vector<float> x, y;   // the points read, at most the count asked for
  std::vector<int> line_of;  // the line of each (1 = the first line taken)
  bool unreadable = false;   // a line that is not a point ended them (stop_line)
  int stop_line = 0;         // the last line taken
};

csv_points read_csv(const next_line_fn& next, int n);

// ---------------------------------------------------------------- JCP
//
// The data block after "## XYDATA= X++<Y..Y>": lines of one abscissa and
// five intensities in fixed columns (F9.3, one column, 5F11.3: a number
// without a decimal point has three implied decimals), point i + k at
// x + k * step. The line holding point npts is the last; a blank field where
// a point is due ends the points there (no point is made of a blank).

struct jcp_points {
  std::vector<float> x, y;   // the points read, at most npts
  std::vector<int> line_of;  // the line of each (1 = the first line taken)
  std::vector<float> line_x; // the abscissa of each data line, in order
  bool bad = false;          // a line that does not read in the columns (stop_line)
  bool keyword = false;      // a "##" line came before point npts: it was taken, and is the caller's
  bool end_of_file = false;  // the file ended before point npts
  int stop_line = 0;         // the last line taken
};

jcp_points read_jcp(const next_line_fn& next, int npts, float step);

// ---------------------------------------------------------------- UXD
//
// The data lines of one scan after its _COUNTS, _CPS, _2THETACOUNTS or
// _2THETACPS line: the separator is chosen on the first data line (a tab,
// else ';', else ','; none: blanks), the value of a field is its first
// number, a field left empty at the end of a line is no value; with_angle:
// the first field of a line is its 2theta. Blank lines are passed over. A
// line beginning with ';' or '_' (the next scan's comment or header) ends
// the values; comments_first: ';' lines before the first value are passed
// over instead.

struct uxd_values {
  std::vector<float> counts;    // the intensities in file order
  std::vector<int> line_of;     // the line of each (1 = the first line taken)
  char separator = 0;           // '\t', ';', ',' or 0 for blanks
  bool next_scan = false;       // a ';' or '_' line ended the values
  bool header_line = false;     // ... a '_' line: it was taken, and is the caller's
  bool unreadable = false;      // a field or a line that is not a number ended them
  bool bad_angle = false;       // ... the 2theta of the line, or a line holding no intensity
  int line_start_count = 0;     // unreadable: the values read before that line
  int stop_line = 0;            // the last line taken (0: the file ended at once)
  std::string stop_text;        // the line that ended them
};

uxd_values read_uxd(const next_line_fn& next, bool with_angle, bool comments_first = false);

}  // namespace crystlib::vendor_scans
