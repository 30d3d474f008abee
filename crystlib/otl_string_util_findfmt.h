// Module string_utilities: the free-format field scanner. A reader states what
// a data line must hold as a pattern of item kinds (I integer, F real, 1 to 9
// a word of up to that many characters); findfmt reads the next data line of
// a unit (comment lines "!" or "#" and empty lines skipped and counted),
// checks it field by field, builds the exact fixed format of the line (such
// as "(i4,f5.0,tr1,a3)", each width holding the blanks before its field) and
// reads the line once with it. On a bad line it sets iErr_fmt and writes the
// message lines of Mess_FindFMT: what is wrong, the line, a caret under the
// offending column and the line number in the file.
//
//   init_findfmt(nread);
//   findfmt(lun, line, "iif3", fmt);
//   if (iErr_fmt == -1) ... end of file; else if (iErr_fmt != 0) print Mess_FindFMT and stop;
//   else fortran_format::read(line, fmt, {n1, n2, x, name});
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "crystlib/farray.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::fortran_format {
class in_item;
}

namespace crystlib::string_utilities {

// Message lines of the scanner: nlines in use (0 to 5), txt(1..5) of at most
// 132 characters each.
struct message_lines_type {
  int nlines = 0;
  farray<std::string, 1> txt = farray<std::string, 1>(5);
};

inline constexpr int message_line_length = 132;

// Result code of the last findfmt call: 0 the line fits, -1 end of file (not
// fatal), any other value fatal (the table of findfmt_message_text).
inline int iErr_fmt = 0;
// Message lines of the last scanner error or end of file.
inline message_lines_type Mess_FindFMT;
// Number in the file of the line last read by findfmt.
inline int scan_line_count = 0;

// Starts a file: scan_line_count = the number of lines already consumed, the
// message lines cleared. iErr_fmt is left as it is.
void init_findfmt(int nline = 0);

// Reads the next data line of unit lun into line (lun > 0) or scans the
// caller's line (lun <= 0), checks it against the pattern in fields and
// builds its format in fmtstring, then reads the line once with that format.
// Tabs consumed as separators are turned into blanks in line, so that the
// format's columns hold for the read. Missing trailing fields are built as
// i1, f1.0 or tr1,am (zeros and blanks); fields beyond the pattern are
// ignored. line_length > 0 is the caller's limit for a data line (a longer
// line is an error, never cut); fmt_length > 0 the limit for the format text
// (code 9). On failure the format is left unclosed as far as it was built.
void findfmt(int lun, std::string& line, std::string_view fields, std::string& fmtstring, int line_length = 0,
             int fmt_length = 0);

namespace detail {
// The real numbers and the field count of the last line that scanned.
inline const float* scanned_reals = nullptr;
inline std::size_t scanned_real_count = 0;
inline int scanned_fields = 0;
// Whether those reals are what read_real_field gives each real field of the
// format built (false when the line was read by the general format read).
inline bool scanned_by_field = false;
// Counts the lines findfmt has scanned: a caller that keeps it after a scan
// knows, while it is unchanged, that the values above are still that line's.
inline unsigned long scan_serial = 0;

// findfmt with every line taken through the steps and the read of the
// format built, the one-pass reading of plain-number lines left out (the
// two give the same results: this one is the reference for checking it).
void findfmt_by_steps(int lun, std::string& line, std::string_view fields, std::string& fmtstring,
                      int line_length = 0, int fmt_length = 0);
}  // namespace detail

namespace detail {
// One line of a run of findfmt_lines: the reals of the line; false ends the
// run after it.
using run_step = bool (*)(void* state, const float* reals);
int findfmt_run(int lun, std::string& line, std::string_view fields, std::string& fmtstring, int line_length,
                int fmt_length, run_step step, void* state);
}  // namespace detail

// Reads on from unit lun, after a findfmt call on it, the data lines that
// findfmt(lun, line, fields, fmtstring, line_length, fmt_length) would read
// through a layout it keeps, without a call for each: for each such line,
// with scan_line_count, findfmt_reals() (the reals, also the argument),
// findfmt_fields() (every field of the pattern), iErr_fmt (0) and fmtstring
// as findfmt leaves them, step(reals) is called; a step that returns false
// ends the run after its line. The run also ends before the first line
// that is not sure to read so (a line of another layout, an empty or a
// comment line, one with a tab or an exponent, the file's end, a unit whose
// records are not held in memory): the next findfmt reads it. On return,
// line holds the last line taken, as findfmt leaves it, and the unit stands
// after it. Returns the number of lines taken (0: nothing was changed).
template <class Step>
int findfmt_lines(int lun, std::string& line, std::string_view fields, std::string& fmtstring, int line_length,
                  int fmt_length, Step&& step) {
  using S = std::remove_reference_t<Step>;
  return detail::findfmt_run(
      lun, line, fields, fmtstring, line_length, fmt_length,
      [](void* state, const float* reals) -> bool { return (*static_cast<S*>(state))(reals); },
      const_cast<void*>(static_cast<const void*>(&step)));
}

// Right after a findfmt call that set iErr_fmt to 0: the real numbers of
// the line as its read with the format built gave them, one per real field of the pattern in
// order (0 for a field missing from the line): a caller that would read the
// line with that format again may take them instead.
inline std::span<const float> findfmt_reals() { return {detail::scanned_reals, detail::scanned_real_count}; }
// Right after a findfmt call that set iErr_fmt to 0: how many fields of the
// pattern the line itself held (the rest were built past its end).
inline int findfmt_fields() { return detail::scanned_fields; }
// Right after a findfmt call that set iErr_fmt to 0: whether findfmt_reals()
// are the values read_real_field gives each real field of the format built.
inline bool findfmt_reals_by_field() { return detail::scanned_by_field; }

// Reads items from a line with a format that findfmt built for it (I, F.0,
// TR and A items and nothing else) as fortran_format::read(line, fmt, items)
// reads them, without that read's general work on the format: true when the
// read is done and every item read. False when the format holds another
// item or the list an item of another kind (int, float and text items are
// taken, alone or as arrays), when the list outlasts the format or a field
// does not read: the caller then reads with fortran_format::read, which
// leaves the same values and gives the error. The items before the one that
// stopped it hold what that read gives them.
bool read_built_format(std::string_view line, std::string_view fmt, std::span<const fortran_format::in_item> items);
// The same read, with the value of the k-th real field of the format taken
// from reals[k] (past its end read from the line): for the format findfmt
// built for line, findfmt_reals() when findfmt_reals_by_field() holds, as
// those are the values that field's read gives.
bool read_built_format(std::string_view line, std::string_view fmt, std::span<const fortran_format::in_item> items,
                       std::span<const float> reals);

// Writes lines 1 to 3 of Mess_FindFMT for the current iErr_fmt: the message,
// the line (quoted up to 129 characters, else cut to a message line) and a
// caret under column position (none for position <= 0). Codes 0 and -1
// write nothing.
void findfmt_err(std::string_view line, int position);

// Text of the message of code e (1 to 13, -1, 0), without the leading blank;
// empty for other codes.
std::string_view findfmt_message_text(int e);

// The steps of the scanner, for readers that need them alone. Positions are
// 1-based: position is the last character consumed, length the trimmed
// length of the line.
// Next item code of the pattern (upper case): -1 I, -2 F, 49..57 for 1..9,
// 0 past the end; an invalid character gives 0 and iErr_fmt = 6.
void sgetftmfield(int& ic, std::string_view pattern, int& i, int length);
// One word field after position: code becomes 48 + characters taken, count
// the separators skipped before it.
void treatmcharfield(int& ic, std::string& line, int length, int& position, int& count);
// One integer (code -1) or real (code -2) field after position: count is
// its width, separators before it included.
void treatnumerfield(int ic, std::string& line, int length, int& position, int& count);
// Appends the format item of one field (and a comma) at index + 1 onward;
// index is the last character written. fmt_length > 0 limits the text
// (code 9).
void buildfmt(int ic, int& count, int& index, std::string& fmtstring, int fmt_length = 0);

// Total number of columns of a numeric format such as "(3f10.4,2x,i5)" (37);
// 0 and err_string with "Illegal format string passed to subroutine:
// NumCol_from_NumFmt" for an item that is not F, I, G, E or X. err_string is
// not cleared on entry.
void numcol_from_numfmt(std::string_view str, int& n_col);

}  // namespace crystlib::string_utilities
