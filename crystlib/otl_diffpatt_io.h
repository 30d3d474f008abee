// Reading aids of the pattern-file readers of diffraction_patterns_mod: the
// error setter, free-format values of a text or across the lines of a unit,
// fixed-column lines, count checks against what the rest of a file can hold,
// and the final intensity extremes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt.h"

namespace crystlib::diffraction_patterns_mod::detail {

// Sets the module error with text (cut to 150 characters).
void set_error(std::string_view text);

// The next line of unit lun (0, -1 at the end of the file, positive on error).
int get_line(int lun, std::string& line);

// Items of a free-format text: separated by blanks, tabs or commas.
std::vector<std::string_view> items_of(std::string_view text);
// Whether the text holds at least n such items (without collecting them: a
// reader's check on each data line).
bool has_items(std::string_view text, std::size_t n);
// One free-format number (a D exponent is taken as E); Inf and NaN are not
// numbers of a file.
bool parse_real(std::string_view item, float& v);
bool parse_int(std::string_view item, int& v);
// The first out.size() numbers of a text; false when it holds fewer.
bool free_reals(std::string_view text, std::span<float> out);
// out.size() numbers from the next lines of the unit (across lines; the rest
// of the last line is dropped). 0, -1 at the end of the file, 1 for an item
// that is not a number. got (optional) the numbers stored.
int read_free(int lun, std::span<float> out, int* got = nullptr);

// Reads one line under a fixed format (items from that line only; blanks of a
// short line read as zeros). 0, -1 at the end of the file, positive on error.
int read_fixed_line(int lun, std::string_view fmt, std::span<const fortran_format::in_item> items);
int read_fixed_line(int lun, std::string_view fmt, fortran_format::in_list items);

// Reads count values in lines of per_line values under the one-line layout
// fmt_line; got the values read before a failure.
int read_block(int lun, std::string_view fmt_line, int per_line, std::span<float> out, int& got);
// The same for pairs (int, real) per line such as "(10(I2,F6.0))".
int read_pairs(int lun, std::string_view fmt_line, int per_line, std::span<int> n, std::span<float> c, int& got);

// A count from a real: truncated (count_of) or nearest (nearest_count), held
// within the integers (NaN gives 0).
int count_of(double v);
int nearest_count(double v);

// True when a count of items can be held by what is left of the unit, each
// item taking at least bytes_per_item bytes, or lines of per_line items each
// (fits_lines). A unit that cannot tell always fits.
bool fits_items(int lun, long long count, int bytes_per_item);
bool fits_lines(int lun, long long count, int per_line);
// The error of a count larger than the file can hold, naming it.
void count_error(std::string_view what, long long count);

// ymin and ymax over y(1..npts), searched from the largest finite real.
void set_extremes(diffraction_pattern& pat);
// sigma(i) = y(i), 1.0 where y(i) <= 1.0E-5 (plain counts).
void counts_sigma(diffraction_pattern& pat);

// The four counting values a reader sets to 0 at entry.
void zero_counting(diffraction_pattern& pat);

// Allocation; false (with the error) when the count is refused or memory
// cannot be had.
bool allocate(diffraction_pattern& pat, int npts);

}  // namespace crystlib::diffraction_patterns_mod::detail
