// Reading aids shared by the observed-pattern readers: the data unit read a
// line at a time with its line count, free-format and fixed-column reads of
// values, the listing, the capacity of the point arrays, and the stops that
// name the data file and the line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt_io.h"

namespace engine::read_intens::detail {

inline constexpr int data_unit = 4;  // the data file of the pattern
inline constexpr int lst_unit = 7;   // the run's listing
inline constexpr int sum_unit = 8;   // the run's summary
inline constexpr int rpa_unit = 2;   // the summary of refined parameters

// Number of the data-file line read last (0 before the first).
inline int line_no = 0;

// The data-file line each point of the pattern being read came from (point i
// at index i-1; 0, or no entry, where the reader does not know it), so that
// a point refused after reading is named by its line.
inline std::vector<int> point_lines;
// Records line as the line of point i.
void note_line_at(int i, int line);
[[gnu::always_inline]] inline void note_line(int i, int line) {
  // (The next point, as a reader stores them, in place; any other through
  // note_line_at.)
  if (i >= 1 && point_lines.size() == static_cast<std::size_t>(i - 1) && point_lines.size() < point_lines.capacity())
    point_lines.push_back(line);
  else
    note_line_at(i, line);
}
// The data-file line of each point's standard deviation where a layout
// gives it on another line than the intensity (point i at index i-1; 0, or
// no entry, where it is the intensity's line): a standard deviation refused
// is named by its own line.
inline std::vector<int> sigma_lines;
void note_sigma_line(int i, int line);
// The text of line `line` of the data file (empty when it cannot be read).
std::string line_text(int line);
// The data-file line each value read by read_free and read_block came from,
// by the value's place in the reader's store (cleared for every pattern,
// before the store it points into is gone), and the line of one value (0
// when it was not recorded).
inline std::unordered_map<const void*, int> value_lines;
int line_of_value(const void* place);
// What a reader multiplied the values it read by (reset for every pattern),
// so that a refusal shows an intensity and its standard deviation as the file
// holds them: every point's by read_scale (named read_scale_name in the
// refusal), point i's also divided by read_steps[i-1] where that entry is
// given (named read_steps_name: the step of a RALF bank, the counting time of
// a point). 1 and none where the values are kept as read.
inline float read_scale = 1.0f;
inline std::string_view read_scale_name;
inline std::vector<float> read_steps;
inline std::string_view read_steps_name;
// Stops on point i of pattern n whose intensity (sigma false) or standard
// deviation (sigma true), held in the pattern's units (read_scale and
// read_steps applied), lies outside its range: the refusal shows the value
// as the file holds it. A reader whose product of a finite value read and its
// factor would leave single precision calls it with the product taken in
// double precision, before storing the point.
[[noreturn]] void refuse_point(int n, int i, bool sigma, double held);
// Stops on a point of pattern n (1 to NPTS) whose x, intensity or variance
// is not finite, or whose intensity or standard deviation lies outside the
// range of an intensity, naming its line where it is known.
void check_values(int n);
// True when each of the np points (x, y, v) has a finite x, |y| <= y_high
// and a standard deviation sqrt(|v|) <= sigma_high, as check_values tests
// them; it may answer false for a variance within a few millionths of
// sigma_high squared, which check_values then tests itself.
bool all_points_hold(const float* x, const float* y, const float* v, int np, double y_high, double sigma_high);
// Stops when a bank holds fewer points than its BANK line declares.
void check_bank_count(int declared, int found);

// Reads the next line of the data file (trailing blanks kept as they are);
// 0, -1 at the end of the file, a positive value on a read error.
int get_line(std::string& line);
// Steps the data file back one line: the next get_line returns it again.
void back_line();
// Name of the open data file.
std::string data_name();

// Writes a console line naming the data file and the current line, then
// stops the run with text. The lines of why, when given, come first: they
// say what is wrong with the file. The listing ends with the same lines.
[[noreturn]] void stop_here(std::string_view text, std::vector<std::string> why = {});
// The same for a given line of the data file.
[[noreturn]] void stop_at(int line, std::string_view text, std::vector<std::string> why = {});
// Stops unless x, the x of point i read from the given line, lies above
// previous (the x of point i-1; i = 1 is not tested).
void check_increasing(int i, float previous, float x, int line);
// The error exit of the fixed layouts.
[[noreturn]] void error_exit();
// The stop of a file holding more points than the arrays: count is the number
// of points the file asks for, or -1 when it is not known.
[[noreturn]] void too_many(int count);
// The most points a pattern can hold (MaxPOINT - 1: one row stays for the x
// value past the last point).
int capacity();
// A number of points or lines from a real: truncated toward zero (count_of)
// or rounded to the nearest, halves away from zero (nearest_count), held
// within the integers (NaN gives 0), so that a count of a wild range stays
// an integer that the capacity check refuses.
// (The library's pattern readers take their counts and free-format values the
// same way: one set of these aids serves both.)
using crystlib::diffraction_patterns_mod::detail::count_of;
using crystlib::diffraction_patterns_mod::detail::nearest_count;
// Stops with too_many when count exceeds the capacity.
void check_capacity(int count);
// Stops when a step is zero or negative (names the line).
void check_step(float step);

// The listing: one line, or a format with its items.
void lst(std::string_view text);
void lstf(std::string_view fmt, crystlib::fortran_format::out_list items);
// Writes the "DATT" line of pattern n on the ".rpa" file when Rpa > 0.
void write_datt(int n, int bank);

// Free format: values separated by blanks, tabs or commas.
using crystlib::diffraction_patterns_mod::detail::items_of;
using crystlib::diffraction_patterns_mod::detail::has_items;
using crystlib::diffraction_patterns_mod::detail::parse_int;
using crystlib::diffraction_patterns_mod::detail::parse_real;
// Reads count reals (or integers) from one text; false when the text holds
// fewer readable values. Values past count are ignored.
using crystlib::diffraction_patterns_mod::detail::free_reals;
bool free_ints(std::string_view text, std::span<int> out);
// Reads count reals from the data file, starting with its next line and going
// on to the following lines as needed; the rest of the last line is ignored.
// Returns 0, -1 at the end of the file, 1 for an item that is not a number.
int read_free(std::span<float> out);
int read_free_ints(std::span<int> out);

// The range line of pattern n (free format, on as many lines as it takes):
// THMIN, STEP, THMAX, and NPTS = int((THMAX-THMIN)/STEP + extra); the error
// exit when it cannot be read, a stop for a step that is not positive.
void range_line(int n, float extra);

// Reads nrec lines of the data file and reads the items from them with the
// fixed layout fmt.
// Returns 0, -1 at the end of the file, a positive value on a bad field.
int read_fixed(std::string_view fmt, int nrec, std::span<const crystlib::fortran_format::in_item> items);

// Reads count values in blocks of per_line values a line with the layout
// fmt_line of one line (such as "(10F8.0)"); got is the number of values read
// before a failure. Returns 0, -1 at the end of the file, positive on a bad
// field.
int read_block(std::string_view fmt_line, int per_line, std::span<float> out, int& got);

// Text after the first "=" of line up to its last non-blank character.
std::string after_equals(std::string_view line);

}  // namespace engine::read_intens::detail
