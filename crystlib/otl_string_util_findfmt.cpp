// The free-format field scanner: checks a data line against a pattern of item
// kinds, builds the fixed format that reads it, reads it once with that format
// and, on a bad line, writes the diagnosis lines of Mess_FindFMT. Also the
// width of a numeric format (numcol_from_numfmt).
#include "crystlib/otl_string_util_findfmt.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <climits>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fields.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"

namespace crystlib::string_utilities {

namespace {

// Messages of the codes -1 to 13 (index code + 1).
constexpr std::string_view mess_table[] = {
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
    "FindFMT: data line too long !",
};
constexpr int last_code = 13;
// First message line of a failed read of the unit, followed by the status.
constexpr std::string_view read_error_text = "FindFMT: error reading the data line, nber:";

constexpr int code_read = 2;        // the line does not read with the format built
constexpr int code_empty = 8;       // a number field without any character
constexpr int code_format_len = 9;  // format text longer than the caller allows
constexpr int code_too_long = 13;   // data line longer than the caller's line

inline bool is_sep(char c) { return c == ' ' || c == '\t'; }
inline bool is_sign(char c) { return c == '+' || c == '-'; }
inline bool is_exp(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length without trailing blanks and tabs: a line holding only separators is
// an empty line.
int data_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && is_sep(s[n - 1])) --n;
  return static_cast<int>(n);
}

void append_int(std::string& s, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  s.append(buf, r.ptr);
}

// Integer right-justified in w columns; a number wider than that is
// written whole (line 10000 of a long data file is "10000", no asterisks).
std::string int_field(int v, int w) {
  std::string s = std::to_string(v);
  if (s.size() < static_cast<std::size_t>(w)) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
  return s;
}

void set_message_line(int i, std::string_view text) {
  Mess_FindFMT.txt(i) = cut(text, message_line_length);
}

// Adds one line to the record; when all five are in use the fifth is
// replaced, so that the newest line is kept and none is written beyond it.
void add_message_line(std::string_view text) {
  if (Mess_FindFMT.nlines < 5) ++Mess_FindFMT.nlines;
  set_message_line(Mess_FindFMT.nlines, text);
}

void add_line_number_line() {
  add_message_line(" => Please check your input file at line: " + int_field(scan_line_count, 4) + " !");
}

// Kind and columns of one field built from the line, to find the field that
// does not read.
struct built_field {
  int code;   // -1 integer, -2 real, 49..57 word
  int first;  // first column of the field (its leading separators included)
  int width;  // columns of the field
};

// Work areas of the scanner, kept for the run (the scanner serves one file at
// a time) so that a line is scanned and read without allocating.
struct scan_work {
  std::string pattern_asked;  // the pattern as the caller gave it
  std::string pattern;        // the same in upper case
  std::vector<built_field> fields;
  std::vector<int> kinds;  // item codes of the format, in order
  std::vector<int> ints;
  std::vector<float> reals;
  std::vector<std::string> words;
  std::vector<fortran_format::in_item> items;
  std::string one_fmt;
  std::vector<float> run_reals;  // the reals of a line of a run, until it is taken
  int found = 0;  // fields of the pattern the line held
  // Of the pattern: whether its items are all I or F, and how many are I.
  bool numeric = false;
  std::size_t int_items = 0;
  // The layout of a plain line whose every real has at most 15 digits and
  // every integer at most 9: its length, its text with each digit made
  // '0' and a mask of the digits' places (0x0f at each), the format built
  // for it, whether its reals are all of the simple packed kind and where the
  // digits of each real lie. A line of the same layout has the same fields
  // and format, and each real is its digits over 10^after, converted as the
  // plain reading converts it.
  struct real_digits {
    int before_at, before;  // the digits before the point: first offset, count
    int after_at, after;    // those after it
    bool neg;
    // For a real of at most 8 digits ending at the eighth character or
    // later: the 8 characters that end it (from offset window), of which
    // the digits after the point stay in place (the bits of high) and those
    // before it move up over the point (the bits of low), leaving its
    // digits, and zeros before them, in one word; with lead, the first
    // digit lies before those 8 characters (8 digits and a point).
    bool packed, lead;
    int window;
    std::uint64_t high, low;
    // A real of at most 7 digits and 10 after the point: its digits' integer
    // over scale (10^after) gives it, the sign bit set for neg.
    bool simple;
    float scale;
    std::uint32_t sign;
  };
  struct layout {
    bool valid = false;
    int n = 0;
    std::vector<unsigned char> text, digit_mask;  // n characters each
    std::vector<real_digits> reals;
    // Whether every real is packed and simple (its value one word's digits
    // over its scale).
    bool packed_simple = false;
    std::string fmt;
  };
  // The layouts of the last two such lines, the latest first: a file whose
  // widths change at a count near a power of ten goes back and forth
  // between two layouts, each of which then serves again. (The two change
  // places when the other one serves, so that a line of the latest is
  // checked at a fixed place.)
  layout shapes[2];
};
// (At namespace scope, where its constant initialisation spares a line's
// scan the guard of a function's static; no reader scans a line before
// main.)
scan_work the_work;
inline scan_work& work() { return the_work; }

// The line read as the format built reads it: field after field from
// column 1, each as wide as the scanner found it (its separators included),
// the items beyond the line as wide as their format items (i1, f1.0,
// tr1,am), the numbers into the work values; a word field is passed over,
// as its A item reads any text. False when a number does not read: the
// format's own read then gives the diagnosis.
bool read_fields(std::string_view line, const std::vector<int>& kinds) {
  scan_work& w = work();
  std::size_t at = 0, ni = 0, nr = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const int c = kinds[k];
    const std::size_t width = k < w.fields.size() ? static_cast<std::size_t>(w.fields[k].width)
                              : c > 0                ? static_cast<std::size_t>(1 + c - 48)
                                                     : 1;
    const std::size_t first = at;
    at += width;
    if (c > 0) continue;
    const std::string_view f =
        first < line.size() ? line.substr(first, std::min(width, line.size() - first)) : std::string_view();
    const int st = c == -1 ? fortran_format::read_int_field(f, w.ints[ni++])
                           : fortran_format::read_real_field(f, w.reals[nr++]);
    if (st != 0) return false;
  }
  return true;
}

// Reads the line with the format built, into throw-away values of the kinds
// of the pattern. Returns the column under which to put the caret when the
// read fails (the first significant character of the first field that does
// not read), 0 when the line reads.
int trial_read(const std::string& line, const std::string& fmt, const std::vector<int>& kinds) {
  scan_work& w = work();
  int ni = 0, nr = 0, na = 0;
  for (int c : kinds) (c == -1 ? ni : c == -2 ? nr : na)++;
  w.ints.assign(static_cast<std::size_t>(ni), 0);
  w.reals.assign(static_cast<std::size_t>(nr), 0.0f);
  // (A line past the longest record is left to the format, which refuses it.)
  if (line.size() <= static_cast<std::size_t>(fortran_format::max_record_length) && read_fields(line, kinds)) {
    detail::scanned_by_field = true;
    return 0;
  }
  detail::scanned_by_field = false;
  w.words.resize(static_cast<std::size_t>(na));
  w.items.clear();
  ni = nr = na = 0;
  for (int c : kinds) {
    if (c == -1)
      w.items.emplace_back(w.ints[static_cast<std::size_t>(ni++)]);
    else if (c == -2)
      w.items.emplace_back(w.reals[static_cast<std::size_t>(nr++)]);
    else
      w.items.emplace_back(w.words[static_cast<std::size_t>(na++)]);
  }
  const fortran_format::io_status st = fortran_format::read(line, fmt, std::span<const fortran_format::in_item>(w.items));
  if (st.iostat == 0) return 0;

  // Find the field: read each number field of the line alone.
  for (const built_field& f : w.fields) {
    if (f.code > 0) continue;
    std::string_view cols;
    if (f.first <= static_cast<int>(line.size()))
      cols = std::string_view(line).substr(static_cast<std::size_t>(f.first - 1), static_cast<std::size_t>(f.width));
    w.one_fmt = f.code == -1 ? "(i" : "(f";
    append_int(w.one_fmt, f.width);
    w.one_fmt += f.code == -1 ? ")" : ".0)";
    int iv = 0;
    float rv = 0.0f;
    const fortran_format::io_status fs =
        f.code == -1 ? fortran_format::read(cols, w.one_fmt, {iv}) : fortran_format::read(cols, w.one_fmt, {rv});
    if (fs.iostat != 0) {
      int col = f.first;
      for (int i = 0; i < f.width && is_sep(line[static_cast<std::size_t>(f.first - 1 + i)]); ++i) ++col;
      return col;
    }
  }
  return 1;
}

}  // namespace

std::string_view findfmt_message_text(int e) {
  if (e < -1 || e > last_code) return {};
  return mess_table[e + 1];
}

void init_findfmt(int nline) {
  scan_line_count = nline;
  Mess_FindFMT.nlines = 0;
  // (Called for every data line: the five texts through their storage.)
  std::string* txt = Mess_FindFMT.txt.data();
  for (int i = 0; i < 5; ++i) txt[i].clear();
}

void findfmt_err(std::string_view line, int position) {
  const int e = iErr_fmt;
  if (e == 0 || e == -1) return;
  Mess_FindFMT.nlines = 1;
  if (e < -1) {
    set_message_line(1, " " + std::string(read_error_text) + int_field(-100 - e, 4));
  } else if (e <= last_code) {
    set_message_line(1, " " + std::string(findfmt_message_text(e)));
  } else {
    set_message_line(1, " FMT decode error number:" + int_field(e, 2));
  }
  // The line as it is quoted: a control byte (a binary or damaged file) is
  // shown as '?' and a tab as a blank, one column each, so that the caret
  // still points at the field and the message carries no control byte.
  std::string shown(line);
  for (char& c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\t') c = ' ';
    else if (b < 32 || b == 127) c = '?';
  }
  line = shown;
  const int m = std::max(1, len_trim(line));
  if (m <= message_line_length - 3) {
    Mess_FindFMT.nlines = 2;
    set_message_line(2, " '" + substr1(line, 1, m) + "'");
    if (position == 1) {
      Mess_FindFMT.nlines = 3;
      set_message_line(3, "  ^----");
    } else if (position > 1) {
      Mess_FindFMT.nlines = 3;
      set_message_line(3, " " + std::string(static_cast<std::size_t>(std::min(position, message_line_length)), '-') + "^");
    }
  } else {
    Mess_FindFMT.nlines = 2;
    set_message_line(2, " " + std::string(line.substr(0, message_line_length - 1)));
    if (position >= 1) {
      Mess_FindFMT.nlines = 3;
      const int dashes = std::min(position - 1, message_line_length);
      set_message_line(3, " " + std::string(static_cast<std::size_t>(dashes), '-') + "^");
    }
  }
}

void sgetftmfield(int& ic, std::string_view pattern, int& i, int length) {
  ++i;
  ic = 0;
  if (i > length || i > static_cast<int>(pattern.size())) return;
  const char c = pattern[static_cast<std::size_t>(i - 1)];
  if (c == 'I' || c == 'i')
    ic = -1;
  else if (c == 'F' || c == 'f')
    ic = -2;
  else if (c >= '1' && c <= '9')
    ic = c;
  else
    iErr_fmt = 6;
}

void treatmcharfield(int& ic, std::string& line, int length, int& position, int& count) {
  const int n = std::min(length, static_cast<int>(line.size()));
  const int m = ic - 48;
  int& p = position;
  count = 0;
  iErr_fmt = 0;
  if (p >= n) return;  // nothing left: the field keeps its pattern width
  // After a field that ended beyond column 1 a separator is required.
  if (p > 1) {
    ++p;
    char& x = line[static_cast<std::size_t>(p - 1)];
    if (!is_sep(x)) {
      iErr_fmt = 10;
      return;
    }
    x = ' ';
    count = 1;
  }
  // A run of blanks and tabs, in any mix, is one separator; its tabs become
  // blanks so that the tr count of the format matches the columns.
  while (p < n && is_sep(line[static_cast<std::size_t>(p)])) {
    line[static_cast<std::size_t>(p)] = ' ';
    ++p;
    ++count;
  }
  if (p >= n) return;
  int taken = 0;
  while (taken < m && p < n && !is_sep(line[static_cast<std::size_t>(p)])) {
    ++p;
    ++taken;
  }
  if (taken == 0) {
    iErr_fmt = code_empty;
    return;
  }
  ic = 48 + taken;
}

void treatnumerfield(int ic, std::string& line, int length, int& position, int& count) {
  const int n = std::min(length, static_cast<int>(line.size()));
  const bool real = ic == -2;
  int& p = position;
  const int p0 = p;
  count = 0;
  iErr_fmt = 0;
  bool sign = false;
  char x = ' ';

  // Leading part: separators (tabs turned into blanks) and signs. A field of
  // separators or of a lone sign may end with the line.
  for (;;) {
    ++p;
    if (p > n) {
      p = n;
      return;
    }
    ++count;
    char& c = line[static_cast<std::size_t>(p - 1)];
    x = c;
    if (is_sep(x)) {
      if (sign) {
        iErr_fmt = 12;
        return;
      }
      c = ' ';
      continue;
    }
    if (is_sign(x)) {
      sign = true;
      continue;
    }
    break;
  }
  // The first significant character directly after the previous field.
  if (p0 > 1 && count == 1) {
    iErr_fmt = 10;
    return;
  }
  bool point = false;
  if (x == '.') {
    if (!real) {
      iErr_fmt = 3;
      return;
    }
    point = true;
  } else if (is_exp(x)) {
    iErr_fmt = real ? 11 : 5;
    return;
  } else if (!is_digit(x)) {
    iErr_fmt = 7;
    return;
  }

  // Body of the number.
  char prev = x;
  for (;;) {
    ++p;
    if (p > n) {
      p = n;
      return;
    }
    ++count;
    x = line[static_cast<std::size_t>(p - 1)];
    if (x == '.') {
      if (point) {
        iErr_fmt = 4;
        return;
      }
      if (!real) {
        iErr_fmt = 3;
        return;
      }
      point = true;
    } else if (is_sep(x)) {
      if (is_sign(prev)) {
        iErr_fmt = 12;
        return;
      }
      --p;
      --count;
      return;
    } else if (is_sign(x)) {
      if (is_sign(prev)) {
        iErr_fmt = 4;
        return;
      }
      // In a real field a sign after the exponent letter is the exponent's;
      // otherwise it starts the next field.
      if (!(real && is_exp(prev))) {
        --p;
        --count;
        return;
      }
    } else if (is_exp(x)) {
      if (is_sign(prev)) {
        iErr_fmt = 11;
        return;
      }
      if (prev == x) {
        iErr_fmt = 4;
        return;
      }
    } else if (!is_digit(x)) {
      iErr_fmt = 7;
      return;
    }
    prev = x;
  }
}

void buildfmt(int ic, int& count, int& index, std::string& fmtstring, int fmt_length) {
  fmtstring.resize(static_cast<std::size_t>(std::max(index, 0)), ' ');
  if (ic == -1) {
    fmtstring += 'i';
    append_int(fmtstring, count);
  } else if (ic == -2) {
    fmtstring += 'f';
    append_int(fmtstring, count);
    fmtstring += ".0";
  } else {
    if (count == 0) {
      fmtstring += 'a';
    } else {
      fmtstring += "tr";
      append_int(fmtstring, count);
      fmtstring += ",a";
    }
    append_int(fmtstring, ic - 48);
  }
  fmtstring += ',';
  if (fmt_length > 0 && static_cast<int>(fmtstring.size()) > fmt_length) {
    fmtstring.resize(static_cast<std::size_t>(fmt_length));
    iErr_fmt = code_format_len;
  }
  index = static_cast<int>(fmtstring.size());
}

namespace {

// The first character at or after q that is not a blank, eight characters
// at a time while they lie before e (past e the line holds only separators
// and its null, which stop the search).
inline const char* skip_blanks(const char* q, const char* e) {
  constexpr std::uint64_t blanks = 0x2020202020202020ull;
  if constexpr (std::endian::native == std::endian::little) {
    while (e - q >= 8) {
      std::uint64_t v;
      std::memcpy(&v, q, 8);
      if (const std::uint64_t x = v ^ blanks; x != 0) return q + std::countr_zero(x) / 8;
      q += 8;
    }
  }
  while (*q == ' ') ++q;
  return q;
}

// The digits after q into m (m * 10 + digit each); q is left on the first
// character that is not a digit.
inline const char* take_digits(const char* q, std::uint64_t& m) {
  for (unsigned c; (c = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q) m = m * 10 + c;
  return q;
}

// Appends "w" of a field width to the format text at f (two digits at most
// in the usual case).
inline char* put_width(char* f, std::size_t width) {
  if (width < 10) {
    *f++ = static_cast<char>('0' + width);
  } else if (width < 100) {
    *f++ = static_cast<char>('0' + width / 10);
    *f++ = static_cast<char>('0' + width % 10);
  } else {
    f = std::to_chars(f, f + 20, static_cast<unsigned long long>(width)).ptr;
  }
  return f;
}

// Block b of a line of n characters (8 <= n <= 256) in blocks of 8
// characters (the last block the 8 characters that end the line), and the
// low 4 bits of each of its digits (a mask).
inline std::uint64_t line_block(const char* d, int n, std::size_t b) {
  std::uint64_t v;
  std::memcpy(&v, d + std::min(8 * b, static_cast<std::size_t>(n) - 8), 8);
  return v;
}
inline std::uint64_t digit_bits(std::uint64_t v) {
  // Per character, with no carry between them: the high bit of ge0 is set
  // from '0' up, that of ge10 from ':' up (below 128).
  const std::uint64_t low = v & 0x7f7f7f7f7f7f7f7full;
  const std::uint64_t ge0 = low + 0x5050505050505050ull, ge10 = low + 0x4646464646464646ull;
  const std::uint64_t digit = ge0 & ~ge10 & ~v & 0x8080808080808080ull;
  return (digit >> 7) * 0x0f;
}

// The digits of a real as the lines of its layout hold them (see
// scan_work::real_digits).
scan_work::real_digits digits_plan(int before_at, int before, int after_at, int after, bool neg) {
  static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const bool simple = before + after <= 7 && after <= 10;
  scan_work::real_digits r{before_at, before, after_at, after, neg, false, false, 0, 0, 0,
                           simple, simple ? powers[after] : 1.0f, neg ? 0x80000000u : 0u};
  const int end = after > 0 ? after_at + after : before_at + before;
  if (before + after > 8 || after == 8 || end < 8) return r;
  r.packed = true;
  r.lead = after > 0 && before + after == 8;
  r.window = end - 8;
  const int point = 7 - after;  // the point's place in the window when after > 0
  const int in_window = before + after - (r.lead ? 1 : 0);
  const std::uint64_t run = ~0ull << (8 * (8 - in_window));  // the places of the digits once packed
  if (after == 0) {
    r.high = run;
  } else {
    r.high = ~0ull << (8 * (point + 1));
    r.low = (run >> 8) & ((1ull << (8 * point)) - 1);
  }
  return r;
}

// The integer of a real's digits, those before its point then those after
// (every character of both runs a digit): the packed word's eight digit
// places (zeros before the digits) joined in pairs, fours and eights (the
// first character the most significant) after the lead digit, or digit
// after digit. (packed_value: the packed word's digits alone.)
[[gnu::always_inline]] inline std::uint64_t packed_value(const char* d, const scan_work::real_digits& r) {
  std::uint64_t v;
  std::memcpy(&v, d + r.window, 8);
  v &= 0x0f0f0f0f0f0f0f0full;
  v = (v & r.high) | ((v & r.low) << 8);
  v = (v * 2561) >> 8;
  v = ((v & 0x00ff00ff00ff00ffull) * 6553601) >> 16;
  return ((v & 0x0000ffff0000ffffull) * 42949672960001ull) >> 32;
}
inline std::uint64_t digits_value(const char* d, const scan_work::real_digits& r) {
  if (r.packed) {
    const std::uint64_t v = packed_value(d, r);
    return r.lead ? static_cast<std::uint64_t>(d[r.before_at] - '0') * 10000000 + v : v;
  }
  std::uint64_t m = 0;
  for (const char *q = d + r.before_at, *e = q + r.before; q < e; ++q) m = m * 10 + static_cast<unsigned>(*q - '0');
  for (const char *q = d + r.after_at, *e = q + r.after; q < e; ++q) m = m * 10 + static_cast<unsigned>(*q - '0');
  return m;
}

// A data line of plain numbers, one for each item of the pattern (all I or
// F), separated by blanks: an integer item digits with an optional sign, a
// real item digits with an optional sign and point, no exponent; text after
// the last item is not looked at, as the scanner leaves it. The fields, the
// format and the values are those the scanner's steps and its read of the
// line give, found in one pass (a real of at most 7 significant digits and
// 10 after the point converted here as read_real_field converts it). False
// for any other line (a tab, an exponent, a missing or unreadable field, a
// format too long), which the steps treat.
//
// The line is read through d[0..e) where d[e] is a separator or the
// string's terminating null (e is the line without its trailing
// separators): no character from e on is a digit, a sign or a point, so the
// runs of digits stop at e by themselves and a field that would start there
// has no digits.
//
// A line whose reals have at most 15 digits and integers at most 9 leaves
// its layout for the lines after it (see scan_work). (Out of line: a line
// of the layout before it never needs its frame.)
[[gnu::noinline]] bool plain_numbers(scan_work& w, const std::string& line, int n, std::string& fmtstring,
                                     int fmt_length) {
  if (!w.numeric) return false;
  const std::size_t items = w.pattern.size();
  // Only the reals are kept: the caller takes an integer from the line with
  // the format, and one of at most 9 digits always reads.
  w.reals.resize(items - w.int_items);
  // The pattern and the value array are taken through locals: the format
  // text is written a character at a time, and such stores may alias any
  // member.
  const char* const pattern = w.pattern.data();
  float* reals = w.reals.data();
  // The format text is built in a local buffer and handed over once (an
  // item takes at most 2 + 20 + 2 characters).
  char local[256];
  std::unique_ptr<char[]> heap;
  char* fmt = local;
  if (items * 24 + 2 > sizeof local) {
    heap.reset(new char[items * 24 + 2]);
    fmt = heap.get();
  }
  char* f = fmt;
  *f++ = '(';
  // (Where the digits of each real lie, and whether the line's layout may
  // serve the lines after it: the layout kept is given up first, as its
  // digit places are written over.)
  scan_work::layout& shape = w.shapes[1];
  shape.valid = false;
  shape.reals.resize(items - w.int_items);
  scan_work::real_digits* digits_of = shape.reals.data();
  bool layout = n >= 8 && n <= 8 * 32;
  const char* const d = line.data();
  const char* const e = d + n;
  const char* q = d;
  for (std::size_t k = 0; k < items; ++k) {
    const bool real = pattern[k] == 'F';
    const char* const start = q;
    // (After the first field q is on a blank or at e.)
    q = skip_blanks(q, e);
    const bool neg = *q == '-';
    q += *q == '-' || *q == '+';
    // The digits as read_real_field's short conversion takes them: leading
    // zeros skipped, the significant ones into m, those after the point
    // counted. m is used only for at most 15 significant digits (a longer
    // run may wrap it, unsigned, and goes to the field's own reader).
    const char* const first = q;
    while (*q == '0') ++q;
    const char* lead = q;
    std::uint64_t m = 0;
    q = take_digits(q, m);
    int significant = static_cast<int>(q - lead);
    int after_point = 0;
    std::ptrdiff_t digits = q - first;
    const char* point = q;
    if (real && *q == '.') {
      point = ++q;
      if (significant == 0)
        while (*q == '0') ++q;
      lead = q;
      q = take_digits(q, m);
      significant += static_cast<int>(q - lead);
      after_point = static_cast<int>(q - point);
      digits += after_point;
    }
    // A field without digits (a separator, a tab, a lone sign or point, the
    // line's end) or followed by anything but a blank goes to the steps.
    if (digits == 0 || (q != e && *q != ' ')) return false;
    const std::size_t width = static_cast<std::size_t>(q - start);
    if (real) {
      float r;
      if (significant <= 7 && after_point <= 10) {
        // m and 10^after_point are exact floats: one correctly rounded
        // division gives the decimal's nearest float.
        static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        r = static_cast<float>(static_cast<std::uint32_t>(m)) / powers[after_point];
        if (neg) r = -r;
      } else if (significant <= 15 && after_point <= 22 &&
                 fortran_format::detail::decimal_to_float(m, -after_point, r)) {
        if (neg) r = -r;
      } else if (fortran_format::read_real_field(std::string_view(start, width), r) != 0) {
        return false;
      }
      *reals++ = r;
      layout = layout && digits <= 15 && after_point <= 22;
      *digits_of++ = digits_plan(static_cast<int>(first - d), static_cast<int>(digits - after_point),
                                 static_cast<int>(point - d), after_point, neg);
    } else if (significant > 9) {  // below 10^9 an integer cannot overflow
      int v;
      if (fortran_format::read_int_field(std::string_view(start, width), v) != 0) return false;
      layout = false;
    } else {
      layout = layout && digits <= 9;
    }
    *f++ = real ? 'f' : 'i';
    f = put_width(f, width);
    if (real) {
      *f++ = '.';
      *f++ = '0';
    }
    *f++ = ',';
  }
  // Text after the last item is not looked at, but a tab anywhere in the
  // line goes to the steps (which turn it into blanks in the caller's line).
  if (q != e && std::memchr(q, '\t', static_cast<std::size_t>(e - q)) != nullptr) return false;
  f[-1] = ')';
  const std::size_t len = static_cast<std::size_t>(f - fmt);
  if (fmt_length > 0 && len > static_cast<std::size_t>(fmt_length)) return false;
  if (std::string_view(fmtstring) != std::string_view(fmt, len)) fmtstring.assign(fmt, len);
  shape.valid = layout;
  if (layout) {
    shape.n = n;
    // (Block by block, the last the 8 characters that end the line.)
    const std::size_t nb = static_cast<std::size_t>((n + 7) / 8);
    shape.text.resize(static_cast<std::size_t>(n));
    shape.digit_mask.resize(static_cast<std::size_t>(n));
    for (std::size_t b = 0; b < nb; ++b) {
      const std::size_t at = std::min(8 * b, static_cast<std::size_t>(n) - 8);
      const std::uint64_t v = line_block(d, n, b), digits_here = digit_bits(v), kept = v & ~digits_here;
      std::memcpy(shape.text.data() + at, &kept, 8);
      std::memcpy(shape.digit_mask.data() + at, &digits_here, 8);
    }
    shape.packed_simple = true;
    for (const scan_work::real_digits& r : shape.reals) shape.packed_simple = shape.packed_simple && r.packed && r.simple;
    if (std::string_view(shape.fmt) != std::string_view(fmt, len)) shape.fmt.assign(fmt, len);
    std::swap(w.shapes[0], w.shapes[1]);
  }
  return true;
}

// Whether two texts are the same: a format text (a few tens of characters)
// compared by words in place, without a call, as each line of a layout
// checks the caller's format against the kept one.
[[gnu::always_inline]] inline bool same_text(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8 || n > 32) return a == b;
  const char *p = a.data(), *q = b.data();
  auto word = [](const char* at) {
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
  };
  // (The last word may overlap the one before it.)
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (word(p + i) != word(q + i)) return false;
  return word(p + n - 8) == word(q + n - 8);
}

// Whether the n characters at d, n the length of the layout kept in shape,
// are a line of that layout: block by block against the text kept, the
// same characters but at the kept digits' places, where it must hold
// digits ('0' xor them is 0 to 9).
[[gnu::always_inline]] inline bool of_layout(const scan_work::layout& shape, const char* d) {
  const std::size_t n = static_cast<std::size_t>(shape.n);
  const unsigned char* const text = shape.text.data();
  const unsigned char* const mask = shape.digit_mask.data();
#if defined(__SSE2__)
  // 16 characters at a time (the last 16 those that end the line), byte by
  // byte as below: the faults of every piece gathered, and looked at once.
  if (n >= 16) {
    const __m128i six = _mm_set1_epi8(6), high = _mm_set1_epi8(static_cast<char>(0xf0));
    auto faults = [&](std::size_t at) __attribute__((always_inline)) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
      const __m128i x = _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
      const __m128i dm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + at));
      return _mm_or_si128(_mm_andnot_si128(dm, x), _mm_and_si128(_mm_add_epi8(x, _mm_and_si128(dm, six)), high));
    };
    __m128i bad = faults(n - 16);
    for (std::size_t at = 0; at + 16 < n; at += 16) bad = _mm_or_si128(bad, faults(at));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xffff;
  }
#endif
  // 8 characters at a time, the last 8 those that end the line.
  auto differs = [&](std::size_t at) {
    std::uint64_t v, kept, dm;
    std::memcpy(&v, d + at, 8);
    std::memcpy(&kept, text + at, 8);
    std::memcpy(&dm, mask + at, 8);
    const std::uint64_t x = v ^ kept;
    return (x & ~dm) != 0 || ((x + (dm & 0x0606060606060606ull)) & 0xf0f0f0f0f0f0f0f0ull) != 0;
  };
  for (std::size_t at = 0; at + 8 < n; at += 8)
    if (differs(at)) return false;
  return !differs(n - 8);
}

// The reals of a line of the layout kept in shape into reals, each as the
// plain reading converts it: a division of exact floats for at most 7
// digits and 10 after the point, else through the double. False for a
// halfway case, which the plain reading takes (the reals before it written).
[[gnu::always_inline]] inline bool layout_reals(const scan_work::layout& shape, const char* d, float* reals) {
  const scan_work::real_digits* const at = shape.reals.data();
  if (shape.packed_simple) {
    // (Every real the quotient of its packed digits, without the cases'
    // switches.)
    for (std::size_t k = 0, nr = shape.reals.size(); k < nr; ++k) {
      const scan_work::real_digits& r = at[k];
      const float q = static_cast<float>(static_cast<std::uint32_t>(packed_value(d, r))) / r.scale;
      reals[k] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(q) ^ r.sign);
    }
    return true;
  }
  for (std::size_t k = 0, nr = shape.reals.size(); k < nr; ++k) {
    const scan_work::real_digits& r = at[k];
    const std::uint64_t m = digits_value(d, r);
    float v;
    if (r.simple) {
      // (The sign as its bit: -v of the quotient, without a branch.)
      v = static_cast<float>(static_cast<std::uint32_t>(m)) / r.scale;
      reals[k] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ r.sign);
      continue;
    }
    if (!fortran_format::detail::decimal_to_float(m, -r.after, v)) return false;
    reals[k] = r.neg ? -v : v;
  }
  return true;
}

// Whether a layout kept may serve a line under the caller's limits: its
// format within the format limit (a longer line is refused before any
// layout is looked at).
inline bool layout_serves(const scan_work::layout& shape, int fmt_length) {
  return shape.valid && (fmt_length <= 0 || shape.fmt.size() <= static_cast<std::size_t>(fmt_length));
}

// A line of the layout kept in shape (see scan_work), its reals taken from
// their digits; false for any other line.
[[gnu::always_inline]] inline bool same_layout_as(scan_work& w, const scan_work::layout& shape, const std::string& line,
                                                  int n, std::string& fmtstring, int fmt_length) {
  if (n != shape.n || !layout_serves(shape, fmt_length)) return false;
  const char* const d = line.data();
  if (!of_layout(shape, d)) return false;
  w.reals.resize(shape.reals.size());
  if (!layout_reals(shape, d, w.reals.data())) return false;
  if (!same_text(fmtstring, shape.fmt)) fmtstring = shape.fmt;
  return true;
}

// A line of either layout kept, the latest tried first; false for any other
// line.
bool same_layout_numbers(scan_work& w, const std::string& line, int n, std::string& fmtstring, int fmt_length) {
  if (same_layout_as(w, w.shapes[0], line, n, fmtstring, fmt_length)) return true;
  if (!same_layout_as(w, w.shapes[1], line, n, fmtstring, fmt_length)) return false;
  std::swap(w.shapes[0], w.shapes[1]);
  return true;
}

// True when the pattern asked is the one taken last time (a reader asks for
// the same short pattern line after line: compared here without a call).
bool same_pattern(const std::string& kept, std::string_view asked) {
  if (kept.size() != asked.size()) return false;
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (kept[i] != asked[i]) return false;
  return true;
}

// The values a successful scan leaves for findfmt_reals and findfmt_fields.
void publish(const scan_work& w) {
  detail::scanned_reals = w.reals.data();
  detail::scanned_real_count = w.reals.size();
  detail::scanned_fields = w.found;
}

// The message lines of a failed scan; the format text becomes "()" unless
// it holds the format as far as built (building).
void scan_error(const std::string& line, std::string& fmtstring, bool building, int position) {
  findfmt_err(line, position);
  add_line_number_line();
  if (!building || fmtstring.size() <= 1) fmtstring = "()";
}

// The line (n characters without its trailing separators) through the
// steps: its fields one by one against the pattern of L items, the format
// built from them, then the line read once with it.
[[gnu::noinline]] void scan_by_steps(scan_work& w, std::string& line, int n, int L, std::string& fmtstring,
                                    int fmt_length) {
  int p = 0;  // last character consumed in the line
  int j = 0;  // last pattern item taken
  int k = 1;  // last character written into the format text
  auto error_exit = [&](int position) { scan_error(line, fmtstring, true, position); };
  fmtstring = "(";

  w.fields.clear();
  std::vector<int>& kinds = w.kinds;
  kinds.clear();
  for (;;) {
    int count = 0;
    int c = 0;
    sgetftmfield(c, w.pattern, j, L);
    if (iErr_fmt != 0) return error_exit(p);
    if (c == 0) break;
    const int start = p + 1;
    if (c > 0)
      treatmcharfield(c, line, n, p, count);
    else
      treatnumerfield(c, line, n, p, count);
    if (iErr_fmt != 0) return error_exit(p);
    if (c == 0 || (c < 0 && count == 0)) {
      iErr_fmt = code_empty;
      return error_exit(p);
    }
    w.fields.push_back({c, start, c < 0 ? count : p - start + 1});
    kinds.push_back(c);
    buildfmt(c, count, k, fmtstring, fmt_length);
    if (iErr_fmt != 0) return error_exit(p);
    if (p >= n) break;
  }
  // Pattern items beyond the end of the line read zeros and blanks.
  while (j < L) {
    int c = 0;
    sgetftmfield(c, w.pattern, j, L);
    if (iErr_fmt != 0) return error_exit(p);
    if (c == 0) break;
    int count = 1;
    kinds.push_back(c);
    buildfmt(c, count, k, fmtstring, fmt_length);
    if (iErr_fmt != 0) return error_exit(p);
  }
  fmtstring[static_cast<std::size_t>(k - 1)] = ')';
  w.found = static_cast<int>(w.fields.size());

  // The scanner lets through a few texts that no read takes (+-5, 1E5 or a
  // lone sign in an integer field, 1Ee5 in a real one): read the line once,
  // so that such a line is an error here and never a silent zero.
  const int col = trial_read(line, fmtstring, kinds);
  if (col != 0) {
    iErr_fmt = code_read;
    fmtstring[static_cast<std::size_t>(k - 1)] = ',';
    error_exit(col);
    return;
  }
  publish(w);
}

// plain: lines of plain numbers read in one pass (else every line goes
// through the steps).
// (Inlined into both callers: findfmt's lines take no further call, and
// its plain is a constant.)
[[gnu::always_inline]] inline void scan_line(int lun, std::string& line, std::string_view fields,
                                             std::string& fmtstring, int line_length, int fmt_length, bool plain) {
  scan_work& w = work();
  iErr_fmt = 0;
  const int L = len_trim(fields);
  ++scan_line_count;
  ++detail::scan_serial;

  if (L == 0) {
    iErr_fmt = 1;
    scan_error(line, fmtstring, false, 0);
    return;
  }
  // (A reader asks for the same pattern line after line: made once.)
  if (!same_pattern(w.pattern_asked, fields.substr(0, static_cast<std::size_t>(L)))) {
    w.pattern_asked.assign(fields.substr(0, static_cast<std::size_t>(L)));
    w.pattern = w.pattern_asked;
    for (char& c : w.pattern)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    w.numeric = true;
    w.int_items = 0;
    w.shapes[0].valid = w.shapes[1].valid = false;
    for (char c : w.pattern) {
      if (c == 'I') ++w.int_items;
      else if (c != 'F') w.numeric = false;
    }
  }

  int n = 0;  // the line's length without its trailing separators
  if (lun > 0) {
    for (;;) {
      const int s = units::read_record(lun, line);
      if (s == units::iostat_end) {
        iErr_fmt = -1;
        add_message_line(" => Non FATAL End of file !,  logical unit: " + int_field(lun, 4));
        fmtstring = "()";
        return;
      }
      if (s > 0) {
        iErr_fmt = -100 - s;
        scan_error(line, fmtstring, false, 0);
        return;
      }
      n = data_length(line);
      if (n == 0 || line[0] == '!' || line[0] == '#') {
        ++scan_line_count;
        continue;
      }
      break;
    }
  } else {
    n = data_length(line);
  }
  if (line_length > 0 && n > line_length) {
    iErr_fmt = code_too_long;
    scan_error(line, fmtstring, false, line_length + 1);
    return;
  }
  w.found = 0;
  if (plain && (same_layout_numbers(w, line, n, fmtstring, fmt_length) || plain_numbers(w, line, n, fmtstring, fmt_length))) {
    w.found = static_cast<int>(w.pattern.size());
    detail::scanned_by_field = true;
    publish(w);
    return;
  }
  scan_by_steps(w, line, n, L, fmtstring, fmt_length);
}

}  // namespace

void findfmt(int lun, std::string& line, std::string_view fields, std::string& fmtstring, int line_length,
             int fmt_length) {
  scan_line(lun, line, fields, fmtstring, line_length, fmt_length, true);
  // A format text too short for even the empty bracket pair keeps what fits.
  if (fmt_length > 0 && static_cast<int>(fmtstring.size()) > fmt_length)
    fmtstring.resize(static_cast<std::size_t>(fmt_length));
}

namespace {

// Where the record at d (avail characters to the text's end) ends, when it
// holds after the n characters of a layout nothing but separators: its
// length as read_record gives it (a CR before its line end dropped) and the
// offset of the next record from d. False when anything else follows those
// characters, or when they end in a CR that read_record would drop.
inline bool record_after_layout(const char* d, std::size_t avail, std::size_t n, std::size_t& length,
                                std::size_t& next) {
  if (d[n - 1] == '\r') return false;
  if (n == avail) {
    length = next = n;
    return true;
  }
  const char c = d[n];
  if (c == '\n' || (c == '\r' && (n + 1 == avail || d[n + 1] == '\n'))) {
    length = n;
    next = std::min(n + (c == '\n' ? 1 : 2), avail);
    return true;
  }
  if (!is_sep(c)) return false;
  const void* const nl = std::memchr(d + n, '\n', avail - n);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - d) : avail;
  std::size_t len = end;
  if (d[len - 1] == '\r') --len;
  for (std::size_t k = n; k < len; ++k)
    if (!is_sep(d[k])) return false;
  length = len;
  next = nl ? end + 1 : avail;
  return true;
}

}  // namespace

int detail::findfmt_run(int lun, std::string& line, std::string_view fields, std::string& fmtstring, int line_length,
                        int fmt_length, run_step step, void* state) {
  scan_work& w = work();
  if (lun <= 0) return 0;
  const std::size_t L = static_cast<std::size_t>(len_trim(fields));
  if (L == 0 || !w.numeric || !same_pattern(w.pattern_asked, fields.substr(0, L))) return 0;
  units::held_records records(lun);
  if (!records.usable()) return 0;
  const char* const text = records.text();
  const std::size_t size = records.size();
  const std::size_t nr = w.pattern.size() - w.int_items;
  w.reals.resize(nr);
  w.run_reals.resize(nr);
  // The reals of a line are read into the spare array, which becomes the
  // array of the values published once the line is taken (the two change
  // places, so that a line that is not taken leaves those of the line
  // before).
  float* reals = w.reals.data();
  float* fresh = w.run_reals.data();

  int taken = 0;
  // However the run ends: the last record taken becomes the caller's line,
  // as findfmt leaves it, and the array of its reals the scanner's.
  struct run_end {
    scan_work& w;
    std::string& line;
    float* const& reals;
    const char* at = nullptr;
    std::size_t length = 0;
    ~run_end() {
      if (!at) return;
      line.assign(at, length);
      if (reals != w.reals.data()) std::swap(w.reals, w.run_reals);
    }
  } last{w, line, reals};

  // A line of the layout: its characters, its end and its reals (into
  // fresh) as the line's own scan takes them.
  std::size_t length = 0, next = 0;
  // Whether each layout may serve under the caller's limits, found once:
  // the layouts do not change in a run, they only change places (and their
  // switches with them).
  auto serves = [&](const scan_work::layout& s) {
    return layout_serves(s, fmt_length) && (line_length <= 0 || s.n <= line_length);
  };
  bool serving[2] = {serves(w.shapes[0]), serves(w.shapes[1])};
  auto of_shape = [&](const scan_work::layout& s, bool serve, const char* d, std::size_t avail) {
    return serve && static_cast<std::size_t>(s.n) <= avail && of_layout(s, d) &&
           record_after_layout(d, avail, static_cast<std::size_t>(s.n), length, next) && layout_reals(s, d, fresh);
  };
  for (;;) {
    const std::size_t at = records.pos();
    if (at >= size) break;
    const char* const d = text + at;
    const std::size_t avail = size - at;
    // (The latest layout first, then the other, which then becomes the
    // latest, as a line alone takes them; a line of neither is left to its
    // own scan.)
    bool changed = taken == 0;
    if (!of_shape(w.shapes[0], serving[0], d, avail)) {
      if (!of_shape(w.shapes[1], serving[1], d, avail)) break;
      std::swap(w.shapes[0], w.shapes[1]);
      std::swap(serving[0], serving[1]);
      changed = true;
    }
    std::swap(reals, fresh);
    detail::scanned_reals = reals;
    if (changed) {
      if (!same_text(fmtstring, w.shapes[0].fmt)) fmtstring = w.shapes[0].fmt;
      iErr_fmt = 0;
      w.found = static_cast<int>(w.pattern.size());
      detail::scanned_by_field = true;
      detail::scanned_real_count = nr;
      detail::scanned_fields = w.found;
    }
    ++scan_line_count;
    ++detail::scan_serial;
    records.take(at + next);
    last.at = d;
    last.length = length;
    ++taken;
    if (!step(state, reals)) break;
  }
  return taken;
}

void detail::findfmt_by_steps(int lun, std::string& line, std::string_view fields, std::string& fmtstring,
                              int line_length, int fmt_length) {
  scan_line(lun, line, fields, fmtstring, line_length, fmt_length, false);
  if (fmt_length > 0 && static_cast<int>(fmtstring.size()) > fmt_length)
    fmtstring.resize(static_cast<std::size_t>(fmt_length));
}

namespace {

bool read_built(std::string_view line, std::string_view fmt, std::span<const fortran_format::in_item> items,
                std::span<const float> reals) {
  // The format's items first, the whole text checked before any value is
  // taken: a letter (t for TR) and its width.
  struct step {
    char code;
    int width;
  };
  if (fmt.size() < 4 || fmt.front() != '(' || fmt.back() != ')') return false;
  // (An item takes at least 3 characters with its comma: a short format's
  // items fit in a local array.)
  const std::size_t most = fmt.size() / 3 + 1;
  step local[64];
  std::unique_ptr<step[]> heap;
  step* steps = local;
  if (most > std::size(local)) {
    heap.reset(new step[most]);
    steps = heap.get();
  }
  std::size_t ns = 0;
  const std::size_t e = fmt.size() - 1;
  for (std::size_t i = 1;;) {
    const char code = fmt[i];
    if (code == 't') {
      if (fmt[++i] != 'r') return false;
    } else if (code != 'i' && code != 'f' && code != 'a') {
      return false;
    }
    ++i;
    // (At most five digits: a width the format reader takes.)
    int width = 0;
    const std::size_t d0 = i;
    while (i < e && is_digit(fmt[i]) && i - d0 < 5) width = width * 10 + (fmt[i++] - '0');
    if (width == 0 || (i < e && is_digit(fmt[i]))) return false;
    if (code == 'f') {
      if (i + 2 > e || fmt[i] != '.' || fmt[i + 1] != '0') return false;
      i += 2;
    }
    steps[ns++] = {code, width};
    if (i == e) break;
    if (fmt[i] != ',' || ++i == e) return false;
  }

  std::size_t pos = 0;  // the column reached, 0-based
  std::size_t k = 0;    // the next format item
  // The next data item of the format (the TR items before it applied), 0
  // when the format ends (the read would go on to another record).
  auto next_data = [&]() -> const step* {
    for (; k < ns; ++k) {
      if (steps[k].code != 't') return &steps[k++];
      pos += static_cast<std::size_t>(steps[k].width);
    }
    return nullptr;
  };
  // The columns of a field; one that runs past the line's end holds what
  // the line has.
  auto field = [&](int width) {
    const std::size_t at = pos;
    pos += static_cast<std::size_t>(width);
    if (at >= line.size()) return std::string_view();
    return line.substr(at, std::min(static_cast<std::size_t>(width), line.size() - at));
  };
  auto take_int = [&](int& v) {
    const step* s = next_data();
    return s && s->code == 'i' && fortran_format::read_int_field(field(s->width), v) == 0;
  };
  std::size_t nf = 0;  // the real fields taken
  auto take_real = [&](float& v) {
    const step* s = next_data();
    if (!s || s->code != 'f') return false;
    if (nf < reals.size()) {
      pos += static_cast<std::size_t>(s->width);
      v = reals[nf++];
      return true;
    }
    ++nf;
    float r;
    if (fortran_format::read_real_field(field(s->width), r) != 0) return false;
    v = r;
    return true;
  };
  // An A item keeps the rightmost characters of a field wider than the
  // text's declared length, and no trailing blanks.
  auto take_text = [&](std::string& v, int len) {
    const step* s = next_data();
    if (!s || s->code != 'a') return false;
    std::string_view f = field(s->width);
    if (len >= 0 && f.size() > static_cast<std::size_t>(len)) f = f.substr(f.size() - static_cast<std::size_t>(len));
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    v.assign(f);
    return true;
  };
  for (const fortran_format::in_item& it : items) {
    const fortran_format::in_item::target& t = it.get();
    bool ok = true;
    if (int* const* pi = std::get_if<int*>(&t)) {
      ok = take_int(**pi);
    } else if (float* const* pf = std::get_if<float*>(&t)) {
      ok = take_real(**pf);
    } else if (std::string* const* ps = std::get_if<std::string*>(&t)) {
      ok = take_text(**ps, it.text_length());
    } else if (const auto* ai = std::get_if<std::span<int>>(&t)) {
      for (int& v : *ai)
        if (!(ok = take_int(v))) break;
    } else if (const auto* af = std::get_if<std::span<float>>(&t)) {
      for (float& v : *af)
        if (!(ok = take_real(v))) break;
    } else if (const auto* as = std::get_if<std::span<std::string>>(&t)) {
      for (std::string& v : *as)
        if (!(ok = take_text(v, it.text_length()))) break;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool read_built_format(std::string_view line, std::string_view fmt, std::span<const fortran_format::in_item> items) {
  return read_built(line, fmt, items, {});
}

bool read_built_format(std::string_view line, std::string_view fmt, std::span<const fortran_format::in_item> items,
                       std::span<const float> reals) {
  return read_built(line, fmt, items, reals);
}

void numcol_from_numfmt(std::string_view str, int& n_col) {
  n_col = 0;
  std::string s = rtrim(pack_string(u_case(adjustl(str))));
  const std::string_view inner =
      s.size() >= 2 ? std::string_view(s).substr(1, s.size() - 2) : std::string_view();

  // A count or width: digits only (an optional sign); false when unreadable.
  auto read_int = [](std::string_view t, long long& v) {
    v = 0;
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i) {
      if (!is_digit(t[i])) return false;
      v = std::min<long long>(v * 10 + (t[i] - '0'), INT_MAX);
    }
    if (neg) v = -v;
    return true;
  };

  long long total = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', pos);
    std::string_view item = inner.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    item = item.substr(0, 10);
    item = item.substr(0, item.find('.'));
    const std::size_t l = item.find_first_of("FIGEX");
    if (l == std::string_view::npos) {
      total = 0;
      break;
    }
    long long rep = 1, wid = 0;
    if (l == 0) {
      if (!read_int(item.substr(1), wid)) wid = 0;
    } else if (item[l] == 'X') {
      if (!read_int(item.substr(0, l), wid)) wid = 0;
    } else if (!read_int(item.substr(0, l), rep) || !read_int(item.substr(l + 1), wid)) {
      rep = 1;
      wid = 0;
    }
    total = std::clamp<long long>(total + rep * wid, LLONG_MIN / 4, LLONG_MAX / 4);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  n_col = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
  if (n_col == 0) {
    err_string = true;
    err_mess_string = "Illegal format string passed to subroutine:  NumCol_from_NumFmt";
  }
}

}  // namespace crystlib::string_utilities
