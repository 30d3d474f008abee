// Module read_intens: the observed pattern of each pattern of a job, read from
// the pattern's data file in the layout its instrument code selects (free
// format, fixed-column facility layouts, X-Y-sigma, variable counting time,
// multi-bank time of flight, GSAS banks, Socabim UXD and PANalytical files).
// A reader fills the pattern's range (THMIN, STEP, THMAX), NPTS, the points
// (TXV, Y, VAR, IWW), CNORM and ICONSTEP, and NUMOR and TSAMP where the file
// gives them; it writes what it finds on the listing (unit 7).
//
// Every fatal input error stops the run through stop_cond with the reader's
// text, after a console line naming the data file and the line where reading
// stopped. A pattern keeps at most MaxPOINT-1 points (the last row holds the
// x value past the last point) and at least two; a variance is never left at
// or below 1.0E-5 (see readint).
#pragma once

#include <string>
#include <string_view>

#include "crystlib/otl_string_util_text.h"

namespace engine::read_intens {

// Set when the previous pattern left its data file open for the next
// pattern, which names the same file and continues where reading stopped.
inline bool data_file_open = false;
// The bank field of "DATT" lines.
inline int bank_number = 0;

// Reads the observed pattern of pattern n from its data file.
void readint(int n);

// One bank of a GSAS file (instrument code 12), the data file open.
void read_gsas(int n);

// The vendor files (code 13 by extension; code 9 for UXD), the data file open.
void data_panalytical_csv(int n);
void data_panalytical_udf(int n);
void data_panalytical_xrdml(int n);
void data_panalytical_jcp(int n);
void data_socabim(int n);

// Number of blank-separated items of a line: the library's one helper.
using crystlib::string_utilities::nombre_de_colonnes;

// Back to the state of a fresh run (no file kept open, bank field 0); closes
// the data unit.
void reset_read_intens();

}  // namespace engine::read_intens
