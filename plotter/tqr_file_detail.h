// Reading aids shared by the pattern readers of the older plotter: the data
// unit's lines, free-format and fixed-column reads, the status reports and
// refusals with their log lines, the counting rule, the short-file rule and
// the point-count and MaxPoints rules.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarquil::tqr_file::detail {

std::string trimmed(std::string_view s);
std::string lower(std::string_view s);
// The longest line a pattern file may hold (a whole pattern on one line
// fits); a longer one is refused at once, as is a name that is not a
// regular file.
inline constexpr std::size_t max_data_line = std::size_t{1} << 24;
// The data unit on name; false when it cannot be opened, with *why (when
// given) naming the file, the line where there is one, and the reason.
bool open_data(const std::string& name, std::string* why = nullptr);
// The data unit on the trimmed data_file_name, with the MaxPoints warning
// armed; false (the opening error shown, io_ok cleared) when it cannot be
// opened.
bool open_data_file();
// Next line of the data unit; ier -1 at the end of the file.
bool next_line(std::string& line);
// Where a refusal of the data file's content stands: the trimmed file name
// and ", line N" for the line read last (counted from 1 as an editor does),
// or for line when it is given (a reader that looks ahead of the line read
// last); the name alone before the first line is read or once the unit is
// closed.
std::string data_place(std::size_t line = 0);
// gestion_des_erreurs on the data file with text, captioned with
// data_place(line); returns io_ok.
bool report(std::string_view text, std::size_t line = 0);
// A log line and the blank line after it, when the log is on.
void log_lines(const std::string& text);
// Message box (caption: data_place(line)), log line, io_ok cleared.
void refuse(const std::string& box, const std::string& log, std::size_t line = 0);
// Fields of a line separated by blanks, tabs or commas.
int field_count(std::string_view s);
// Free-format read of values over as many lines as they need; returns the
// number read (ier 0 when all, -1 at the end of the file, positive on a
// field that is not a number).
int read_free(std::span<float* const> out);
bool read_free(std::initializer_list<float*> out);
// A header read in free format, reported with text when it fails or the
// file ends before it.
bool read_header(std::initializer_list<float*> out, std::string_view text);
// Free-format read of values from one text only.
bool read_line_values(const std::string& line, std::initializer_list<float*> out);
// sqrt|y|, 1.0 when not above 1.0E-5.
float counting_sigma(float y);
// The short-file rule: no point is an error; fewer than expected keeps the
// points read with a warning naming both counts.
bool short_data(int read, int expected);
// Integer part of (THmax - THmin) / THstep + 1.5; 0 when not finite.
int point_count_from_range();
// A count above MaxPoints becomes MaxPoints with the warning.
int clamp_maxpoints(int n);
// Fixed-column records of per_line values (or pairs when b is given) until
// n values are filled; returns the values read (ier 1 on a bad record).
int read_fixed(std::string_view fmt, int n, int per_line, std::vector<float>& a, std::vector<float>* b);
// The same for records of any number of values a point, taken in the order
// of columns (each column resized to n).
int read_records(std::string_view fmt, int n, int per_line, std::initializer_list<std::vector<float>*> columns);
// An unreadable data line: reported with the line number.
void bad_line(std::string_view text);
// The warning "!! Max_Patterns = nnn in Tarquil.set !!" of a multi-pattern
// file that holds more patterns than the store can take.
void max_patterns_warning();
// "! Erroneous format !" under the data file name, with its log line.
void erroneous_format();
// X(i, p) = THmin + (i - 1) THstep for i = 1..n.
void fill_abscissa(int p, int n);
// The slot pattern_index lies in the store; otherwise the frame's refusal:
// a message, the counters taken back (unless in buffer mode), the data unit
// closed and io_ok cleared.
bool slot_in_store();
// Re-dimensions the store to patterns x points: released, allocated again,
// the settings read again and the start values set; the format number, the
// file name and the command-line mode are kept. What was loaded is lost.
void redimension_store(int patterns, int points);

}  // namespace tarquil::tqr_file::detail
