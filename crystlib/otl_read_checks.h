// Module read_checks: the refusal of a value read from an input file that
// cannot be used (not finite, beyond what its quantity can physically be or
// what its output field or an integer holds). Every reader of the suite's
// console and windowed programs refuses such a value where it reads it, with
// the file's name, the line number and the line quoted, so that nothing
// non-finite or too wide reaches an output file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crystlib::read_checks {

// Where a value was read: the file, the line number (1-based; 0 when the
// value does not come from a numbered line) and the text of the line.
struct place {
  std::string file;
  int line = 0;
  std::string text;
};

// The refusal text: "<file>, line <n>: <what>: "<text>"" (the file, the
// line part or the quote left out when the name is empty, the line number 0
// or the text empty). Tabs of the text become blanks; control bytes are
// written as \xNN.
std::string refusal(const place& at, std::string_view what);

// Empty when v is finite and lo <= v <= hi; otherwise the refusal naming the
// quantity and its bounds ("the cell length a must be a finite number from 0.1
// to 5000").
std::string check_range(const place& at, std::string_view quantity, double v, double lo, double hi);

// As check_range for a quantity that must be above lo (lo excluded).
std::string check_above(const place& at, std::string_view quantity, double v, double lo, double hi);

// Every number of a free-format line (the blank- or comma-separated words that
// read as numbers, "NaN" and "Inf" included) finite with |v| <= limit; empty
// when so, else the refusal naming the first that is not.
std::string check_line_numbers(const place& at, std::string_view quantity, double limit);

// Bounds shared by the programs: what a quantity can physically be.
inline constexpr double max_cell_length = 5000.0;  // angstroms
inline constexpr double min_cell_length = 0.1;
inline constexpr double max_wavelength = 100.0;  // angstroms
inline constexpr double max_index = 999.0;        // a Miller index (an I4 field holds -999)

// The six cell parameters: lengths from min_cell_length to max_cell_length,
// angles above 0 and below 180 degrees. Empty when they can be used.
std::string check_cell(const place& at, const float lengths[3], const float angles[3]);

// A number written with a decimal comma ("1,5" among blank-separated
// numbers), which a free-format read takes for two numbers: a blank-separated
// word of digits with one comma between digits and no point. Empty when the
// line has none, else the refusal naming the word.
std::string check_decimal_comma(const place& at, std::string_view quantity);

}  // namespace crystlib::read_checks
