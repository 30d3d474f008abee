// The free-format field scanner: the formats it builds (checked against what
// gfortran reads with them), its error codes with their message lines and
// carets, the line counter of a file and the width of numeric formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"
#include "test_temp.h"

using namespace crystlib;
using namespace crystlib::string_utilities;

namespace {

const std::string data_dir = TEST_DATA_DIR;

std::string unescape_tabs(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 't') {
      r += '\t';
      ++i;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  return out;
}

// The line without trailing blanks and tabs (what the scanner looks at).
std::string data_part(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The caret line findfmt_err writes for a short line.
std::string caret(int position) {
  if (position == 1) return "  ^----";
  return " " + std::string(static_cast<std::size_t>(position), '-') + "^";
}

std::string line_number_line(int n) {
  return " => Please check your input file at line: " + fortran_format::write("(i4)", {n}) + " !";
}

// Scans one caller's line as the first line of a file.
int scan(std::string line, const std::string& pattern, std::string& fmt, int line_length = 0, int fmt_length = 0) {
  init_findfmt();
  findfmt(0, line, pattern, fmt, line_length, fmt_length);
  return iErr_fmt;
}

// Scans text with findfmt (after whatever lines were scanned before it) and
// again through the steps alone, and checks that both give the same code,
// format, line, values (bit for bit), field count and message lines.
void expect_as_the_steps(const std::string& text, const std::string& pattern, int fmt_length = 80) {
  SCOPED_TRACE("line '" + text + "' pattern " + pattern);
  std::string line_fast = text, line_steps = text, fmt_fast = "x", fmt_steps = "x";
  init_findfmt(3);
  findfmt(0, line_fast, pattern, fmt_fast, 132, fmt_length);
  const int code_fast = iErr_fmt, fields_fast = findfmt_fields();
  const std::vector<float> reals_fast(findfmt_reals().begin(), findfmt_reals().end());
  const message_lines_type mess_fast = Mess_FindFMT;
  init_findfmt(3);
  string_utilities::detail::findfmt_by_steps(0, line_steps, pattern, fmt_steps, 132, fmt_length);
  ASSERT_EQ(code_fast, iErr_fmt);
  EXPECT_EQ(fmt_fast, fmt_steps);
  EXPECT_EQ(line_fast, line_steps);
  ASSERT_EQ(mess_fast.nlines, Mess_FindFMT.nlines);
  for (int k = 1; k <= mess_fast.nlines; ++k) EXPECT_EQ(mess_fast.txt(k), Mess_FindFMT.txt(k));
  if (code_fast != 0) return;
  EXPECT_EQ(fields_fast, findfmt_fields());
  const std::span<const float> steps = findfmt_reals();
  ASSERT_EQ(reals_fast.size(), steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k)
    EXPECT_EQ(bits(reals_fast[k]), bits(steps[k])) << "real " << k << " " << reals_fast[k] << " " << steps[k];
}

}  // namespace

// Every line of the fixture: the format built, the tabs of the separators
// turned into blanks, and the values read by the shared engine equal, bit for
// bit, to those gfortran reads from the same line with the same format.
TEST(FindFmt, BuiltFormatsReadAsGfortranReads) {
  std::ifstream in(data_dir + "/findfmt_gfortran.txt");
  ASSERT_TRUE(in) << "missing fixture findfmt_gfortran.txt";
  std::string row;
  int rows = 0;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    ++rows;
    const auto cols = split(row, '|');
    ASSERT_EQ(cols.size(), 4u) << row;
    const std::string pattern = cols[0];
    std::string line = unescape_tabs(cols[1]);
    std::string expected_line = line;
    for (char& c : expected_line)
      if (c == '\t') c = ' ';
    SCOPED_TRACE("pattern " + pattern + " line '" + cols[1] + "'");

    init_findfmt();
    std::string fmt;
    findfmt(0, line, pattern, fmt);
    ASSERT_EQ(iErr_fmt, 0) << Mess_FindFMT.txt(1);
    EXPECT_EQ(fmt, cols[2]);
    EXPECT_EQ(data_part(line), data_part(expected_line));

    // Values of the engine, in the order of the format; the reals also as
    // the scanner's own read of the line gave them.
    const auto want = split(cols[3], ' ');
    const std::span<const float> scanned = findfmt_reals();
    std::vector<float> scanned_reals(scanned.begin(), scanned.end());
    std::vector<int> iv(want.size());
    std::vector<float> rv(want.size());
    std::vector<std::string> av(want.size());
    std::vector<fortran_format::in_item> items;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i][0] == 'i')
        items.emplace_back(iv[i]);
      else if (want[i][0] == 'f')
        items.emplace_back(rv[i]);
      else
        items.emplace_back(av[i]);
    }
    const auto st = fortran_format::read(line, fmt, std::span<const fortran_format::in_item>(items));
    ASSERT_EQ(st.iostat, 0) << st.message;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::string v = want[i].substr(2);
      if (want[i][0] == 'i')
        EXPECT_EQ(iv[i], std::stoi(v)) << "item " << i + 1;
      else if (want[i][0] == 'f')
        EXPECT_EQ(bits(rv[i]), static_cast<std::uint32_t>(std::stoul(v, nullptr, 16))) << "item " << i + 1;
      else
        EXPECT_EQ("[" + av[i] + "]", v) << "item " << i + 1;
    }
    std::vector<float> reals;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (want[i][0] == 'f') reals.push_back(rv[i]);
    ASSERT_EQ(scanned_reals.size(), reals.size());
    for (std::size_t i = 0; i < reals.size(); ++i) EXPECT_EQ(bits(scanned_reals[i]), bits(reals[i])) << "real " << i + 1;
  }
  EXPECT_GE(rows, 20);
}

// Every code the scanner gives for a bad line, with the column of its caret
// and the format as far as it was built.
TEST(FindFmt, ErrorCodesCaretsAndMessageLines) {
  struct Case {
    const char* pattern;
    const char* line;
    int code;
    int position;
    const char* fmt;  // format left unclosed
  };
  const Case cases[] = {
      {"if", "5 2.5E-3.1", 4, 9, "(i1,"},      // second point
      {"ii", "3.5 1", 3, 2, "()"},             // point in an integer field
      {"i", "12a", 7, 3, "()"},
      {"i", "E5", 5, 1, "()"},                 // integer starting with an exponent letter
      {"f", "E5", 11, 1, "()"},                // real starting with an exponent letter
      {"ff", "1.5 -E5", 11, 6, "(f3.0,"},      // exponent letter after a sign
      {"ii", "1- 2", 12, 3, "(i1,"},           // sign followed by a blank
      {"f", "1.5E- 2", 12, 6, "()"},
      {"f", "1EE5", 4, 3, "()"},               // repeated exponent letter
      {"f", "1E+-5", 4, 4, "()"},              // sign after a sign
      {"3i", "abcd 5", 10, 4, "(a3,"},         // d follows the word abc directly
      {"32", "abcd ef", 10, 4, "(a3,"},
      {"iq", "1 2", 6, 1, "(i1,"},             // invalid pattern item
      {"i i", "1 2", 6, 1, "(i1,"},            // a blank inside the pattern
      {"if", "  12  3.x5", 7, 9, "(i4,"},
      {"iiiif", "1 2 3 4 x", 7, 9, "(i1,i2,i2,i2,"},
      // Texts the scanner passes but no read takes: the read error, never 0.
      {"i", "+-5", 2, 1, "(i3,"},
      {"ii", "2 1E5", 2, 3, "(i1,i4,"},
      {"ii", "5 -", 2, 3, "(i1,i2,"},
      {"if", "5 1Ee5", 2, 3, "(i1,f5.0,"},
      {"fi", "1.5 1d2", 2, 5, "(f3.0,i4,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " line '" + c.line + "'");
    std::string fmt;
    EXPECT_EQ(scan(c.line, c.pattern, fmt), c.code);
    EXPECT_EQ(fmt, c.fmt);
    ASSERT_EQ(Mess_FindFMT.nlines, 4);
    EXPECT_EQ(Mess_FindFMT.txt(1), " " + std::string(findfmt_message_text(c.code)));
    EXPECT_EQ(Mess_FindFMT.txt(2), std::string(" '") + c.line + "'");
    EXPECT_EQ(Mess_FindFMT.txt(3), caret(c.position));
    EXPECT_EQ(Mess_FindFMT.txt(4), line_number_line(1));
  }
}

TEST(FindFmt, MessageLinesOfTheWorkedExample) {
  std::string fmt;
  ASSERT_EQ(scan("  12  3.x5", "if", fmt), 7);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: invalid character in a numeric field !");
  EXPECT_EQ(Mess_FindFMT.txt(2), " '  12  3.x5'");
  EXPECT_EQ(Mess_FindFMT.txt(3), " ---------^");
  EXPECT_EQ(Mess_FindFMT.txt(4), " => Please check your input file at line:    1 !");
  // Carets at columns 1 and 5.
  ASSERT_EQ(scan("x", "i", fmt), 7);
  EXPECT_EQ(Mess_FindFMT.txt(3), "  ^----");
  ASSERT_EQ(scan("1 2 x", "iii", fmt), 7);
  EXPECT_EQ(Mess_FindFMT.txt(3), " -----^");
}

// Errors without a field position: no caret line.
TEST(FindFmt, ErrorsWithoutCaret) {
  std::string fmt;
  // A blank pattern: the message and the quoted line, then the line number.
  EXPECT_EQ(scan("1 2", "   ", fmt), 1);
  EXPECT_EQ(fmt, "()");
  ASSERT_EQ(Mess_FindFMT.nlines, 3);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: empty format descriptor (0 field) !");
  EXPECT_EQ(Mess_FindFMT.txt(2), " '1 2'");
  EXPECT_EQ(Mess_FindFMT.txt(3), line_number_line(1));

  // A number field with no character at all (a blank caller's line) is an
  // error with its message, not a code alone.
  EXPECT_EQ(scan("", "i", fmt), 8);
  ASSERT_EQ(Mess_FindFMT.nlines, 3);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: 0 character in current field !");
  EXPECT_EQ(Mess_FindFMT.txt(3), line_number_line(1));

  // A word pattern on a blank line reads blanks.
  EXPECT_EQ(scan("", "3", fmt), 0);
  EXPECT_EQ(fmt, "(a3)");

  // Codes without a table text, and a failed read of the unit.
  init_findfmt();
  iErr_fmt = 20;
  findfmt_err("abc", 2);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FMT decode error number:20");
  iErr_fmt = -105;
  findfmt_err("abc", 0);
  EXPECT_EQ(Mess_FindFMT.nlines, 2);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: error reading the data line, nber:   5");
  iErr_fmt = -1;
  findfmt_err("abc", 1);
  EXPECT_EQ(Mess_FindFMT.nlines, 2);  // codes 0 and -1 write nothing
}

// The line number of the message is right-justified in four columns; a
// file longer than 9999 lines has it written whole.
TEST(FindFmt, LineNumbersOfEveryLengthAreWrittenWhole) {
  const struct {
    int consumed;
    const char* shown;
  } cases[] = {{0, "   1"}, {9998, "9999"}, {9999, "10000"}, {1234566, "1234567"}};
  for (const auto& c : cases) {
    init_findfmt(c.consumed);
    std::string line = "x", fmt;
    findfmt(0, line, "i", fmt);
    ASSERT_EQ(iErr_fmt, 7);
    ASSERT_EQ(Mess_FindFMT.nlines, 4);
    EXPECT_EQ(Mess_FindFMT.txt(4), std::string(" => Please check your input file at line: ") + c.shown + " !");
  }
}

// Control bytes of the line (a binary file read as a control file) are
// quoted as '?' and tabs as blanks, one column each: the caret stays on the
// field.
TEST(FindFmt, ControlBytesAreQuotedAsQuestionMarks) {
  std::string fmt;
  ASSERT_GT(scan("1\t2 \x01\x1b", "iii", fmt), 0);
  const std::string quoted = Mess_FindFMT.txt(2);
  EXPECT_EQ(quoted, " '1 2 ?\?'");
  EXPECT_EQ(Mess_FindFMT.txt(3), " -----^");
  for (int i = 1; i <= Mess_FindFMT.nlines; ++i)
    for (char c : Mess_FindFMT.txt(i)) EXPECT_GE(static_cast<unsigned char>(c), 32u) << i;
}

// A line of 200 characters with an error at column 150: shown without
// apostrophes, cut to the 132 columns of a message line with its caret line.
TEST(FindFmt, LongLineIsShownCut) {
  std::string line = "1" + std::string(148, ' ') + "x" + std::string(50, '9');
  ASSERT_EQ(line.size(), 200u);
  std::string fmt;
  ASSERT_EQ(scan(line, "ii", fmt), 7);
  ASSERT_EQ(Mess_FindFMT.nlines, 4);
  EXPECT_EQ(Mess_FindFMT.txt(2), rtrim(" " + line.substr(0, 131)));
  EXPECT_EQ(Mess_FindFMT.txt(3), " " + std::string(131, '-'));  // 149 dashes and the caret, cut at 132
  // 129 characters are still quoted.
  line = std::string(128, '1') + "x";
  ASSERT_EQ(scan(line, "i", fmt), 7);
  EXPECT_EQ(Mess_FindFMT.txt(2), " '" + line + "'");
  EXPECT_EQ(Mess_FindFMT.txt(3), " " + std::string(129, '-') + "^");
}

// Capacities of the caller: the format text (code 9) and the data line,
// which is never cut (a longer line is code 13 with the caret on the first
// column beyond the limit).
TEST(FindFmt, CallerLimits) {
  std::string fmt;
  EXPECT_EQ(scan("1 2 3 4", "iiii", fmt, 0, 10), 9);
  EXPECT_EQ(fmt, "(i1,i2,i2,");
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: format string length exceeded !");
  EXPECT_EQ(scan("1 2 3", "iii", fmt, 0, 10), 0);
  EXPECT_EQ(fmt, "(i1,i2,i2)");

  EXPECT_EQ(scan("1 2 3 4 5 6 7", "iiiiiii", fmt, 10), 13);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: data line too long !");
  EXPECT_EQ(Mess_FindFMT.txt(3), caret(11));
  EXPECT_EQ(fmt, "()");
  EXPECT_EQ(scan("1 2 3 4 5    ", "iiiiiii", fmt, 10), 0);  // trailing blanks do not count
  EXPECT_EQ(fmt, "(i1,i2,i2,i2,i2,i1,i1)");

  // Without limits a long pattern on a long line is built whole.
  std::string pattern(300, 'i');
  std::string line;
  for (int i = 0; i < 300; ++i) line += " 7";
  EXPECT_EQ(scan(line, pattern, fmt), 0);
  std::string want = "(";
  for (int i = 0; i < 300; ++i) want += "i2,";
  want.back() = ')';
  EXPECT_EQ(fmt, want);
}

// The file cycle: comment lines ("!", "#"), empty lines and lines of blanks
// and tabs are skipped and counted, so the reported line is the line of the
// file; the end of the file is code -1 with its one line.
TEST(FindFmt, ReadsAFileAndCountsItsLines) {
  const int lun = units::free_unit();
  ASSERT_EQ(units::open_unit(lun, data_dir + "/findfmt_control.txt", "old", "asis", "read"), 0);
  init_findfmt(3);
  std::string line, fmt;
  int n = 0;
  float x = 0.0f;

  findfmt(lun, line, "if", fmt);
  ASSERT_EQ(iErr_fmt, 0);
  EXPECT_EQ(scan_line_count, 6);  // 3 consumed, 2 comment lines, then this one
  EXPECT_EQ(fmt, "(i3,f6.0)");
  ASSERT_EQ(fortran_format::read(line, fmt, {n, x}).iostat, 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(x, 2.5f);
  EXPECT_EQ(Mess_FindFMT.nlines, 0);

  findfmt(lun, line, "if", fmt);  // after an empty line
  ASSERT_EQ(iErr_fmt, 0);
  EXPECT_EQ(scan_line_count, 8);
  ASSERT_EQ(fortran_format::read(line, fmt, {n, x}).iostat, 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(x, 3.5f);

  findfmt(lun, line, "if", fmt);  // after a line of blanks and a tab
  EXPECT_EQ(iErr_fmt, 7);
  ASSERT_EQ(Mess_FindFMT.nlines, 4);
  EXPECT_EQ(Mess_FindFMT.txt(4), line_number_line(10));

  // Ends of file add their line to the record; the fifth line is the last.
  const std::string eof = " => Non FATAL End of file !,  logical unit: " + fortran_format::write("(i4)", {lun});
  findfmt(lun, line, "if", fmt);
  EXPECT_EQ(iErr_fmt, -1);
  EXPECT_EQ(fmt, "()");
  ASSERT_EQ(Mess_FindFMT.nlines, 5);
  EXPECT_EQ(Mess_FindFMT.txt(5), eof);
  EXPECT_EQ(Mess_FindFMT.txt(4), line_number_line(10));
  findfmt(lun, line, "if", fmt);
  EXPECT_EQ(iErr_fmt, -1);
  EXPECT_EQ(Mess_FindFMT.nlines, 5);

  // After init_findfmt the end-of-file line is line 1.
  init_findfmt();
  findfmt(lun, line, "if", fmt);
  EXPECT_EQ(iErr_fmt, -1);
  ASSERT_EQ(Mess_FindFMT.nlines, 1);
  EXPECT_EQ(Mess_FindFMT.txt(1), eof);
  units::close_unit(lun);

  // A unit that cannot be read: a code below -1 and no caret.
  const int bad = units::free_unit();
  init_findfmt();
  findfmt(bad, line, "if", fmt);
  EXPECT_LT(iErr_fmt, -1);
  EXPECT_EQ(fmt, "()");
  ASSERT_EQ(Mess_FindFMT.nlines, 3);
  EXPECT_EQ(Mess_FindFMT.txt(1).rfind(" FindFMT: error reading the data line, nber:", 0), 0u);
}

// Lines of plain numbers as data files hold them (blanks, a sign, digits, a
// point): the format of the fields as found, and each value, bit for bit,
// the one the format's own read of the field gives. Random fields of 1 to
// 10 digits, leading zeros, 0 to 11 places, so that the short conversion
// and the full reader are both reached.
TEST(FindFmt, PlainNumberLinesGiveTheFormatsValues) {
  std::mt19937 rng(120);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 20000; ++trial) {
    const std::string pattern = trial % 5 == 0 ? "fif" : "fff";
    std::string line, want_fmt = "(";
    std::vector<std::string> fields;
    for (char item : pattern) {
      std::string f(static_cast<std::size_t>(pick(1, 4)), ' ');
      const int sign = pick(0, 3);
      if (sign == 1) f += '-';
      if (sign == 2) f += '+';
      const int before = item == 'i' ? pick(1, 9) : pick(0, 9);
      const int after = item == 'i' || pick(0, 5) == 0 ? -1 : pick(0, 11);
      for (int k = 0; k < before; ++k) f += static_cast<char>('0' + (k == 0 && pick(0, 2) == 0 ? 0 : pick(0, 9)));
      if (after >= 0) f += '.';
      for (int k = 0; k < after; ++k) f += static_cast<char>('0' + pick(0, 9));
      if (before == 0 && after <= 0) f += '7';
      fields.push_back(f);
      line += f;
      want_fmt += (item == 'i' ? "i" : "f") + std::to_string(f.size()) + (item == 'i' ? "," : ".0,");
    }
    want_fmt.back() = ')';
    SCOPED_TRACE("line '" + line + "'");
    std::string fmt;
    ASSERT_EQ(scan(line, pattern, fmt), 0) << Mess_FindFMT.txt(1);
    EXPECT_EQ(fmt, want_fmt);
    const std::span<const float> got = findfmt_reals();
    std::size_t r = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] != 'f') continue;
      float v = 0.0f;
      const std::string one = "(f" + std::to_string(fields[i].size()) + ".0)";
      ASSERT_EQ(fortran_format::read(fields[i], one, {v}).iostat, 0);
      ASSERT_LT(r, got.size());
      EXPECT_EQ(bits(got[r]), bits(v)) << "field '" << fields[i] << "'";
      // ... which is the value of the digits rounded once.
      std::string t = fields[i].substr(fields[i].find_first_not_of(' '));
      if (t[0] == '+') t.erase(0, 1);
      float exact = 0.0f;
      ASSERT_EQ(std::from_chars(t.data(), t.data() + t.size(), exact).ec, std::errc()) << t;
      EXPECT_EQ(bits(got[r]), bits(exact)) << "field '" << fields[i] << "'";
      ++r;
    }
    EXPECT_EQ(r, got.size());
  }
}

// Lines at the edges of the plain-number reading, each against the read of
// the line with the format built: long runs of digits (past 8, 15 and 16
// significant, leading zeros before and after the point), integers near
// and past the 32-bit range, fields that end the line, and the lines that
// leave the plain reading for the steps (exponents E and D, tabs, a CR
// before the line end, NaN and Inf texts, a missing field). Each line either
// scans, its values those of the format's read bit for bit, or is refused
// with the code given.
TEST(FindFmt, EdgeLinesReadAsTheirFormatReads) {
  struct Case {
    const char* line;
    const char* pattern;
    int code;  // iErr_fmt of the scan
  };
  const Case cases[] = {
      {"  12345678  123456789.5  1", "ffi", 0},
      {"0.000000001234567  00000000000012.50 -7", "ffi", 0},
      {"1234567890123456  12345678901234567.25  3", "ffi", 0},
      {"  -0.12345678901234567890  +.5  -0", "ffi", 0},
      {"  123456.789012  98765.4321987  16777.217", "fff", 0},
      {"  3.14159265358979323846  2.718281828459045235360  0.1000000000000000055511151231257827", "fff", 0},
      {"  2147483647 -2147483648 12", "iif", 0},
      {"  2147483648 1 2", "iif", 2},
      {"  99999999999 1 2", "iif", 2},
      {"  1.5E3  2.5D-2  -3e+1", "fff", 0},
      {"  1.5  \t2.5\t 3.5", "fff", 0},
      {"  1.5  2.5  3.5\r", "fff", 7},
      {"  NaN  1.0  2.0", "fff", 7},
      {"  Inf  1.0  2.0", "fff", 7},
      {"  1.0  2.0", "fff", 0},
      {"  7", "ifi", 0},
      {"1.25 2.5 3.75", "fff", 0},
  };
  for (const Case& c : cases) {
    const std::string line = unescape_tabs(c.line);
    SCOPED_TRACE(std::string("line '") + c.line + "' " + c.pattern);
    std::string fmt, scanned = line;
    init_findfmt();
    findfmt(0, scanned, c.pattern, fmt);
    ASSERT_EQ(iErr_fmt, c.code) << Mess_FindFMT.txt(1);
    if (c.code != 0) continue;
    std::vector<int> ints(8);
    std::vector<float> reals(8);
    std::vector<fortran_format::in_item> items;
    std::size_t ni = 0, nr = 0;
    for (const char* q = c.pattern; *q; ++q) {
      if (*q == 'i') items.emplace_back(ints[ni++]);
      else items.emplace_back(reals[nr++]);
    }
    ASSERT_EQ(fortran_format::read(scanned, fmt, std::span<const fortran_format::in_item>(items)).iostat, 0) << fmt;
    const std::span<const float> got = findfmt_reals();
    ASSERT_EQ(got.size(), nr);
    for (std::size_t k = 0; k < nr; ++k) EXPECT_EQ(bits(got[k]), bits(reals[k])) << "real " << k << " of " << fmt;
  }
}

// The one-pass reading of plain-number lines against the steps alone (every
// line through the fields, the format built and its read), over a table of
// tokens at the edges of the one-pass reading: significant digits at and
// past its exactness limits (7 for the float division, 15 for the double,
// 9 for an integer), leading zeros, signs, no digits before or after the
// point, a lone point or sign, exponents, tabs, commas and trailing junk,
// values whose float is a tie or lies next to one, huge and tiny values.
// Each token stands alone, as a real and as an integer item, and between
// two other fields; both readings give the same code, format, line, values
// (bit for bit), field count and message lines.
TEST(FindFmt, OnePassReadingMatchesTheSteps) {
  const char* const tokens[] = {
      "0", "7", "-0", "+0", "-0.0", "0.", ".0", ".", "-", "+", "+-1", "--1", "5.", ".5", "-.5", "+.5", "-5.",
      "0000000", "0001.5", "-000.000125", "00000000000000000000012.5", "0.00000000000000000000000001",
      // 7, 8 and 9 significant digits (the float division takes 7, 10 after the point)
      "9999999", "-999.9999", "0.1234567", "0.0000001234567", "1.0000001", "0.0000000001", "0.00000000001",
      "1.0000000000", "12345678", "16777216", "16777217", "16777218", "16777219", "1677721.7", "0.16777217",
      "123456789", "999999999", "-999999999",
      // 15 to 19 significant digits (the double conversion takes 15, 22 after the point)
      "123456789012345", "0.123456789012345", "1234567.89012345", "1234567890123456", "12345678901234567",
      "123456789012345678", "1234567890123456789", "0.0000000000000000000001", "0.00000000000000000000001",
      "16777217.0000001", "16777216.999999999999", "0.30000001192092895507812", "3.4028235e38",
      // ties and near ties of the float rounding: 1 + 2^-24 and its neighbours, 2^24 + 1, 0.1 and 1/3
      "1.000000059604644775390625", "1.000000059604644775390624", "1.000000059604644775390626",
      "1.0000000596046448", "1.0000000596046447", "33554433", "33554435", "0.1", "0.3333333", "0.33333333",
      // integers at the 32-bit limits
      "1000000000", "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "007",
      // huge and tiny
      "340282356779733661637539395458142568448", "340282366920938463463374607431768211456",
      "1000000000000000000000000000000000000000", "0.000000000000000000000000000000000000000000001",
      "0.0000000000000000000000000000000000000000000007", "0.00000000000000000000000000000000000001175494",
      // exponents, other characters, junk after the number
      "1e5", "1E5", "1.5E3", "2.5D-2", "-3e+1", "1.5e", "1e-", "1Ee5", "1,5", "1.5,", "1.5x", "1..5", "1.5.",
      "1-2", "1+", "Inf", "NaN", "0x10", "\t1.5", "1.5\t", "1\t2", "1.5\r",
  };
  struct Shape {
    const char* before;  // the fields before the token and their pattern
    const char* after;
    const char* pattern_before;
    const char* pattern_after;
  };
  const Shape shapes[] = {{"", "", "", ""}, {"  ", "", "", ""}, {"1.25 ", "   -7", "f", "i"}, {"\t3 ", " 2.5", "i", "f"}};
  for (const char* token : tokens)
    for (const Shape& sh : shapes)
      for (const char item : {'f', 'i'})
        expect_as_the_steps(std::string(sh.before) + token + sh.after,
                            std::string(sh.pattern_before) + item + sh.pattern_after);
}

// A data line laid out as the plain line before it (the same length, the
// same characters but for its digits) is read from that layout: each pair
// scans its first line, then its second both ways. The second lines keep
// the layout with other digits (leading zeros, all nines, 8 to 15 digits, a
// float tie left to the plain reading, runs of digits ending just before
// and at the eighth character, runs beside the points and digits of the
// fields before them) or break it where only one
// character differs (a sign, a tab, a null, a byte above 127 whose low bits
// are a digit's, ':' and '/' beside the digits, one more digit), and a
// format limit that the layout's format passes.
TEST(FindFmt, LinesOfTheLayoutOfTheLineBefore) {
  struct Pair {
    std::string first, second;
    const char* pattern;
    int fmt_length;
  };
  using namespace std::string_literals;
  const Pair pairs[] = {
      {"   15.00       400.0000    20.0000", "   15.01       399.9999    19.9999", "fff", 80},
      {"   15.00       400.0000    20.0000", "   00.00       000.0000    00.0000", "fff", 80},
      {"   15.00       400.0000    20.0000", "   99.99       999.9999    99.9999", "fff", 80},
      {"  1234.5  12.25", "  0000.5  00.01", "ff", 80},
      {"  12345678.5  1.5", "  99999999.9  9.9", "ff", 80},
      {"  123456789012.345 1", "  999999999999.999 7", "fi", 80},
      {"  123456789012.345 1", "  000000000000.001 0", "fi", 80},
      {"  1234567890123456 1", "  9999999999999999 1", "fi", 80},
      {"  16777216.0 1.0", "  16777217.0 1.0", "ff", 80},
      {"  33554434.0 1.0", "  33554435.0 1.0", "ff", 80},
      {"  0.1000000000000000055511 1.0", "  0.1000000000000000055512 1.0", "ff", 80},
      {"  -1.5  2.5", "  +1.5  2.5", "ff", 80},
      {"  -1.5  2.5", "  -0.0  0.0", "ff", 80},
      {"  1.5  2.5", "  1.5\t 2.5", "ff", 80},
      {"  1.5  25", "  1.5  2\0"s, "fi", 80},
      {"  1.5  2.5", "  1.5  2\xb5", "ff", 80},
      {"  1.5  2.5", "  1.5  2.:", "ff", 80},
      {"  1.5  2.5", "  1.5  2./", "ff", 80},
      {"  1.5  2.5", "  1.5 22.5", "ff", 80},
      {"  1.5  2.5 x", "  7.5  8.5 y", "ff", 80},
      {"  1.5  123456789", "  9.5  999999999", "fi", 80},
      {"  1.5  123456789", "  1.5 1234567890", "fi", 80},
      {"  1.5  1234567890", "  1.5  2147483648", "fi", 80},
      {"1 2", "3 4", "ii", 80},
      {"1.5 22.25 333.125 4444.0625 5", "9.9 99.99 999.999 9999.9999 7", "ffffi", 80},
      {"1.5 22.25 333.125 4444.0625 5", "0.1 01.02 003.004 0005.0006 0", "ffffi", 80},
      {"12345678.87654321 1", "87654321.12345678 2", "fi", 80},
      {"1234567.1234567 1.0", "7654321.7654321 2.5", "ff", 80},
      {"      1.5 2.25", "      9.5 7.75", "ff", 80},
      {"  18700.000 206.0 -1234.5678", "  99999.999 000.1 -8765.4321", "fff", 80},
      {"  12345678 1.5 .12345678 1.2345678", "  87654321 2.5 .87654321 8.7654321", "ffff", 80},
      {"     12.5 2.25", "     98.5 7.75", "ff", 80},
      {"   15.00       400.0000    20.0000", "   15.01       399.9999    19.9999", "fff", 10},
      {"   15.00       400.0000    20.0000", "   15.01       399.9999    19.9999", "ffi", 80},
  };
  for (const Pair& c : pairs) {
    std::string first = c.first, fmt;
    init_findfmt();
    findfmt(0, first, c.pattern, fmt, 132, 80);
    expect_as_the_steps(c.second, c.pattern, c.fmt_length);
  }
}

// Runs of data lines whose layout goes back and forth: each line, after the
// lines before it in its run, reads as the steps read it. The runs take a
// layout back after one other (two kept), after two others (the oldest
// given up), after a line that failed half-way through the plain reading
// of that layout's length, after a change of pattern (a layout of another
// pattern never serves), and a format limit that one layout kept passes and
// the other does not.
TEST(FindFmt, LinesOfEitherOfTheTwoLayoutsBefore) {
  struct Step {
    const char* line;
    const char* pattern;
    int fmt_length;
  };
  const std::vector<std::vector<Step>> runs = {
      {{"    5.000      263.0    16.2173", "fff", 80},
       {"    5.050     1291.0    35.9305", "fff", 80},
       {"    5.100      288.0    16.9706", "fff", 80},
       {"    5.150     1302.0    36.0832", "fff", 80},
       {"    5.200     1310.5    36.2008", "fff", 80}},
      {{"  1.5  2.5", "ff", 80},
       {"  1.5 22.5", "ff", 80},
       {" 11.5  2.5", "ff", 80},
       {"  7.5  8.5", "ff", 80},
       {"  7.5 88.5", "ff", 80}},
      {{"  1.5  2.5", "ff", 80},
       {" 12.5 22.25", "ff", 80},
       {" 12.25 x  ", "ff", 80},
       {"  7.5  8.5", "ff", 80},
       {" 99.5 88.75", "ff", 80}},
      {{"  1.5  2.5  3.5", "fff", 80},
       {" 12.5  2.5  3.5", "fff", 80},
       {"  7.5  8.5  9.5", "ff", 80},
       {" 12.5  2.5  3.5", "ffi", 80},
       {"  1.5  2.5  3.5", "ffi", 80}},
      {{"   15.00       400.0000    20.0000", "fff", 80},
       {"   15.0       400.00    20.00", "fff", 80},
       {"   15.01       399.9999    19.9999", "fff", 17},
       {"   15.1       499.99    29.99", "fff", 17},
       {"   15.02       399.9998    19.9998", "fff", 80}},
  };
  for (const std::vector<Step>& run : runs) {
    init_findfmt();
    for (const Step& st : run) expect_as_the_steps(st.line, st.pattern, st.fmt_length);
  }
}

// A line of a kept layout leaves the layout's format in the caller's text
// whatever the text held before, above all a text of the format's length
// that differs from it in a single character: in its first, a middle or its
// last eight characters (formats of 8 to 32 characters are compared by
// words), or beside a word's edge.
TEST(FindFmt, LayoutFormatReplacesACallersTextOfItsLength) {
  struct Layout {
    const char *first, *second, *pattern;
  };
  const Layout layouts[] = {
      {"  1.5  2.5", "  7.5  8.5", "ff"},
      {"   15.00       400.0000    20.0000", "   15.01       399.9999    19.9999", "fff"},
      {"1.5 22.25 333.125 4444.0625 5", "9.9 99.99 999.999 9999.9999 7", "ffffi"},
      {"  1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7", "  9 8 7 6 5 4 3 2 1 9 8 7 6 5 4 3", "iiiiiiiiiiiiiiii"},
  };
  for (const Layout& l : layouts) {
    std::string line = l.first, kept;
    init_findfmt();
    findfmt(0, line, l.pattern, kept, 132, 80);
    ASSERT_EQ(iErr_fmt, 0) << l.first;
    const std::size_t n = kept.size();
    std::vector<std::size_t> places = {0, n / 2, n - 1};
    for (std::size_t p : {std::size_t{7}, std::size_t{8}, n - 8, n - 9})
      if (p < n) places.push_back(p);
    for (std::size_t p : places) {
      std::string fmt = kept;
      fmt[p] = fmt[p] == 'x' ? 'y' : 'x';
      line = l.second;
      findfmt(0, line, l.pattern, fmt, 132, 80);
      ASSERT_EQ(iErr_fmt, 0) << l.second;
      EXPECT_EQ(fmt, kept) << l.second << " (caller's text changed at " << p << ")";
    }
  }
}

// A successful scan leaves the message lines of an earlier error alone, and
// the caller's line is scanned with its count carried over.
TEST(FindFmt, StateAcrossCalls) {
  std::string fmt;
  ASSERT_EQ(scan("x", "i", fmt), 7);
  std::string line = "1 2";
  findfmt(0, line, "ii", fmt);
  EXPECT_EQ(iErr_fmt, 0);
  EXPECT_EQ(Mess_FindFMT.nlines, 4);
  EXPECT_EQ(Mess_FindFMT.txt(1), " FindFMT: invalid character in a numeric field !");
  EXPECT_EQ(scan_line_count, 2);
}

namespace {

// Values of an item list written by its spec: i int, f float, d double, l
// long long, a text, tN a text of declared length N, and I/F/A followed by
// a count for an array of ints, floats or texts. Every value starts as a
// sentinel, so that an item a read leaves alone is seen.
struct item_values {
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<long long> longs;
  std::vector<std::string> texts;
  std::vector<fortran_format::in_item> items;

  explicit item_values(const std::string& spec) {
    const std::vector<std::string> tokens = split(spec, ' ');
    // (Sized first: the items point into the vectors.)
    ints.assign(128, -77);
    floats.assign(128, -7.5f);
    doubles.assign(128, -7.5);
    longs.assign(128, -77);
    texts.assign(128, "?");
    std::size_t ni = 0, nf = 0, nd = 0, nl = 0, nt = 0;
    for (const std::string& t : tokens) {
      const std::size_t n = t.size() > 1 ? std::stoul(t.substr(1)) : 1;
      switch (t[0]) {
        case 'i': items.emplace_back(ints[ni++]); break;
        case 'f': items.emplace_back(floats[nf++]); break;
        case 'd': items.emplace_back(doubles[nd++]); break;
        case 'l': items.emplace_back(longs[nl++]); break;
        case 'a': items.emplace_back(texts[nt++]); break;
        case 't': items.push_back(fortran_format::in_item::text(texts[nt++], static_cast<int>(n))); break;
        case 'I': items.emplace_back(std::span<int>(ints.data() + ni, n)); ni += n; break;
        case 'F': items.emplace_back(std::span<float>(floats.data() + nf, n)); nf += n; break;
        case 'A': items.emplace_back(std::span<std::string>(texts.data() + nt, n)); nt += n; break;
        default: ADD_FAILURE() << "bad item spec " << t;
      }
    }
  }
  std::span<const fortran_format::in_item> list() const { return items; }
};

// The values of two item lists are the same, reals bit for bit.
void expect_same_values(const item_values& a, const item_values& b) {
  EXPECT_EQ(a.ints, b.ints);
  EXPECT_EQ(a.longs, b.longs);
  EXPECT_EQ(a.texts, b.texts);
  for (std::size_t k = 0; k < a.floats.size(); ++k) EXPECT_EQ(bits(a.floats[k]), bits(b.floats[k])) << "float " << k;
  EXPECT_EQ(a.doubles, b.doubles);
}

}  // namespace

// The reader of the scanner's formats against the format's own read: for
// each line, format and item list, read_built_format (and, where it leaves
// the line, the format's read after it, as a caller does) leaves the same
// values and the same status as the format's read alone. The scanner's
// formats with items of their kinds (scalars, arrays, texts shorter and
// longer than their fields, fewer items than fields, fields past the line's
// end) are read by it; a list that outlasts the format, an item of another
// kind, a field that does not read and every other format go to the
// format's read. A long line of many fields is read as a short one.
TEST(FindFmt, BuiltFormatReaderReadsAsTheFormat) {
  struct Case {
    const char* line;
    const char* pattern;  // scanned for the format, or
    const char* fmt;      // a format given
    const char* items;
    bool taken;  // read by read_built_format
  };
  const Case cases[] = {
      {"  12  3.5 Fe1", "if3", nullptr, "i f a", true},
      {"  12  3.5 Fe1", "if3", nullptr, "i f t2", true},
      {"  12  3.5 Fe1", "if3", nullptr, "i f t5", true},
      {"  12  3.5 Fe1", "if3", nullptr, "i f", true},
      {"  12  3.5 Fe1", "if3", nullptr, "I1 F1 A1", true},
      {"  12  3.5 Fe1", "if3", nullptr, "", true},
      {"  12  3.5 Fe1", "if3", nullptr, "i f a i", false},
      {"  12  3.5 Fe1", "if3", nullptr, "f f a", false},
      {"  12  3.5 Fe1", "if3", nullptr, "i d a", false},
      {"  12  3.5 Fe1", "if3", nullptr, "l f a", false},
      {"  12  3.5 Fe1", "if3", nullptr, "i a a", false},
      {"Fe1   0.1 -0.25 +.5  1.0E-2   7", "4ffffi", nullptr, "a F4 i", true},
      {"Fe1   0.1 -0.25 +.5  1.0E-2   7", "4ffffi", nullptr, "a F3 f i", true},
      {"Fe1   0.1 -0.25 +.5  1.0E-2   7", "4ffffi", nullptr, "a F5", false},
      {"1 2 3 4", "iiii", nullptr, "I4", true},
      {"1 2 3 4", "iiii", nullptr, "I3 i", true},
      {"1 2 3 4", "iiii", nullptr, "I5", false},
      {"7", "iff4", nullptr, "i f f a", true},
      {"7", "iff4", nullptr, "i F2 t2", true},
      {"  1\t2  ", "ii", nullptr, "i i", true},
      {"O1  O   0.25", "44f", nullptr, "A2 f", true},
      {"  2147483648 1", nullptr, "(i12,i2)", "i i", false},
      {"  1.5e999 1", nullptr, "(f9.0,i2)", "f i", true},
      {"  1.5x 1", nullptr, "(f6.0,i2)", "f i", false},
      {"  12   34", nullptr, "(tr2,i2,tr3,i2)", "i i", true},
      {"  12   34", nullptr, "(2i4)", "i i", false},
      {"  12   34", nullptr, "(I4,I5)", "i i", false},
      {"  12   34", nullptr, "(i4,x,i4)", "i i", false},
      {"  12   34", nullptr, "(f4.1,f5.0)", "f f", false},
      {"  12   34", nullptr, "(i4,i5", "i i", false},
      {"  12   34", nullptr, "(i4,,i5)", "i i", false},
      {"  12   34", nullptr, "(i0,i5)", "i i", false},
      {"  12   34", nullptr, "(a,i5)", "a i", false},
      {"  12   34", nullptr, "()", "i", false},
  };
  // A line of many fields (a format of more items than a short list holds).
  std::string many_line, many_pattern(90, 'i');
  for (int k = 1; k <= 90; ++k) many_line += " " + std::to_string(k * 7);
  const Case many[] = {{many_line.c_str(), many_pattern.c_str(), nullptr, "I90", true},
                       {many_line.c_str(), many_pattern.c_str(), nullptr, "I89 f", false}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(many), std::end(many));
  for (const Case& c : all) {
    SCOPED_TRACE(std::string("line '") + c.line + "' items " + c.items);
    std::string line = unescape_tabs(c.line), fmt = c.fmt ? c.fmt : "";
    if (c.pattern) {
      ASSERT_EQ(scan(line, c.pattern, fmt), 0) << Mess_FindFMT.txt(1);
    }
    SCOPED_TRACE("format " + fmt);
    item_values fast(c.items), plain(c.items);
    const bool taken = read_built_format(line, fmt, fast.list());
    EXPECT_EQ(taken, c.taken);
    const int fast_status = taken ? 0 : fortran_format::read(line, fmt, fast.list()).iostat;
    // (The format's own walk: read_records of the one line, as read takes a
    // format of I and F fields alone in one pass of its own.)
    EXPECT_EQ(fast_status,
              fortran_format::read_records(std::span<const std::string>(&line, 1), fmt, plain.list()).iostat);
    expect_same_values(fast, plain);
    // The reals the scan left, in place of reading the real fields again.
    if (c.pattern && findfmt_reals_by_field()) {
      item_values scanned(c.items);
      const bool taken_scanned = read_built_format(line, fmt, scanned.list(), findfmt_reals());
      EXPECT_EQ(taken_scanned, c.taken);
      if (!taken_scanned) fortran_format::read(line, fmt, scanned.list());
      expect_same_values(scanned, plain);
    }
  }
}

// Every line of the gfortran fixture read by read_built_format with items of
// its kinds: the values gfortran reads.
TEST(FindFmt, BuiltFormatReaderGivesTheValuesGfortranReads) {
  std::ifstream in(data_dir + "/findfmt_gfortran.txt");
  ASSERT_TRUE(in) << "missing fixture findfmt_gfortran.txt";
  std::string row;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    const auto cols = split(row, '|');
    ASSERT_EQ(cols.size(), 4u) << row;
    SCOPED_TRACE("pattern " + cols[0] + " line '" + cols[1] + "'");
    std::string line = unescape_tabs(cols[1]), fmt;
    ASSERT_EQ(scan(line, cols[0], fmt), 0) << Mess_FindFMT.txt(1);
    const auto want = split(cols[3], ' ');
    std::string spec;
    for (const std::string& w : want) spec += (spec.empty() ? "" : " ") + std::string(1, w[0]);
    item_values got(spec);
    ASSERT_TRUE(read_built_format(line, fmt, got.list())) << fmt;
    // The same values when the reals come from the scan.
    if (findfmt_reals_by_field()) {
      item_values scanned(spec);
      ASSERT_TRUE(read_built_format(line, fmt, scanned.list(), findfmt_reals())) << fmt;
      expect_same_values(scanned, got);
    }
    std::size_t ni = 0, nf = 0, na = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::string v = want[i].substr(2);
      if (want[i][0] == 'i')
        EXPECT_EQ(got.ints[ni++], std::stoi(v)) << "item " << i + 1;
      else if (want[i][0] == 'f')
        EXPECT_EQ(bits(got.floats[nf++]), static_cast<std::uint32_t>(std::stoul(v, nullptr, 16))) << "item " << i + 1;
      else
        EXPECT_EQ("[" + got.texts[na++] + "]", v) << "item " << i + 1;
    }
  }
}

TEST(FindFmt, NumericFormatWidth) {
  struct Case {
    const char* fmt;
    int width;
  };
  const Case cases[] = {
      {"(3f10.4,2x,i5)", 37}, {"(2e12.5)", 24}, {"(i5,2x,3f10.4)", 37}, {" ( I5 , 2X , G8.2 ) ", 15},
      {"(f8)", 8},           {"(a4,i5)", 0},   {"(i5,a4)", 0},         {"()", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    init_err_string();
    int n = -1;
    numcol_from_numfmt(c.fmt, n);
    EXPECT_EQ(n, c.width);
    EXPECT_EQ(err_string, c.width == 0);
    if (c.width == 0) {
      EXPECT_EQ(err_mess_string, "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    }
  }
  // The error flag is not cleared on entry.
  err_string = true;
  int n = 0;
  numcol_from_numfmt("(i5)", n);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(err_string);
  init_err_string();
}

namespace {

// What a reader of a data file sees of the scanner at each data line, and
// where the file stands when it stops.
struct seen_line {
  int count;   // scan_line_count
  int code;    // iErr_fmt
  int fields;  // findfmt_fields()
  std::string fmt;
  std::vector<std::uint32_t> reals;  // bit for bit
  bool operator==(const seen_line&) const = default;
};
struct file_reading {
  std::vector<seen_line> lines;
  std::vector<std::pair<int, std::string>> texts;  // the caller's line, where the reader looks at it
  int end_code = 0, end_count = 0;
  std::string end_fmt, end_line;
  std::vector<std::string> messages;
  // The records read after the reading stopped: the next, the same after a
  // step back, and the one before it after two steps back.
  std::string next, again, before;
  int run_lines = 0;  // lines taken by runs
};

std::string record_or_end(int lun) {
  std::string r;
  const int s = units::read_record(lun, r);
  return s == 0 ? r : "<" + std::to_string(s) + ">";
}

// Reads text as a data file on a unit, a line a findfmt call (runs false)
// or with a run of findfmt_lines after each line findfmt read, until the
// scanner stops or the line numbered stop_line has been taken.
file_reading read_data(const std::string& text, const std::string& pattern, int line_length, int fmt_length, bool runs,
                       int stop_line = 0) {
  file_reading r;
  const int lun = units::free_unit();
  EXPECT_EQ(units::open_unit_on_text(lun, "data.txt", text), 0);
  std::string first;
  EXPECT_EQ(units::read_record(lun, first), 0);  // a heading line, as data files have
  init_findfmt(1);
  std::string line, fmt;
  auto note = [&](const float* reals) {
    seen_line s{scan_line_count, iErr_fmt, findfmt_fields(), fmt, {}};
    EXPECT_EQ(findfmt_reals().data(), reals);
    for (float v : findfmt_reals()) s.reals.push_back(bits(v));
    r.lines.push_back(std::move(s));
    return scan_line_count != stop_line;
  };
  for (;;) {
    findfmt(lun, line, pattern, fmt, line_length, fmt_length);
    if (iErr_fmt != 0) break;
    r.texts.emplace_back(scan_line_count, line);
    if (!note(findfmt_reals().data())) break;
    if (!runs) continue;
    bool more = true;
    const int taken = findfmt_lines(lun, line, pattern, fmt, line_length, fmt_length, [&](const float* reals) {
      return more = note(reals);
    });
    r.run_lines += taken;
    if (taken > 0) r.texts.emplace_back(scan_line_count, line);
    if (!more) break;
  }
  r.end_code = iErr_fmt;
  r.end_count = scan_line_count;
  r.end_fmt = fmt;
  r.end_line = line;
  for (int k = 1; k <= Mess_FindFMT.nlines; ++k) r.messages.push_back(Mess_FindFMT.txt(k));
  r.next = record_or_end(lun);
  units::backspace_unit(lun);
  r.again = record_or_end(lun);
  units::backspace_unit(lun);
  units::backspace_unit(lun);
  r.before = record_or_end(lun);
  units::close_unit(lun);
  return r;
}

// The reading with runs is the reading a line at a time: the same lines,
// counts, values, formats and texts, the same stop with its message lines,
// the file standing at the same record (and stepping back over the lines a
// run took); and the runs took at least min_run lines.
void expect_runs_read_as_lines(const std::string& text, const std::string& pattern, int line_length, int fmt_length,
                               int min_run, int stop_line = 0) {
  const file_reading a = read_data(text, pattern, line_length, fmt_length, false, stop_line);
  const file_reading b = read_data(text, pattern, line_length, fmt_length, true, stop_line);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t k = 0; k < a.lines.size(); ++k) {
    EXPECT_EQ(a.lines[k], b.lines[k]) << "data line " << k << " (file line " << a.lines[k].count << ")";
  }
  for (const auto& [count, t] : b.texts) {
    const auto it = std::find_if(a.texts.begin(), a.texts.end(), [&](const auto& p) { return p.first == count; });
    ASSERT_NE(it, a.texts.end()) << "line " << count;
    EXPECT_EQ(it->second, t) << "line " << count;
  }
  EXPECT_EQ(a.end_code, b.end_code);
  EXPECT_EQ(a.end_count, b.end_count);
  EXPECT_EQ(a.end_fmt, b.end_fmt);
  EXPECT_EQ(a.end_line, b.end_line);
  EXPECT_EQ(a.messages, b.messages);
  EXPECT_EQ(a.next, b.next);
  EXPECT_EQ(a.again, b.again);
  EXPECT_EQ(a.before, b.before);
  EXPECT_EQ(a.run_lines, 0);
  EXPECT_GE(b.run_lines, min_run);
}

// Lines of "x y sigma" as data files write them, from x0 by step.
std::string xy_lines(int count, double x0, double step, const char* fmt = "(f9.3,f11.1,f11.4)",
                     const char* end = "\n") {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const double x = x0 + step * i;
    const float y = static_cast<float>(400 + (i * 37) % 900), sd = std::sqrt(y);
    s += fortran_format::write(fmt, {static_cast<float>(x), y, sd}) + end;
  }
  return s;
}

}  // namespace

// Data files read with runs of lines of a kept layout read as a findfmt
// call a line reads them: runs broken by each kind of line that a run must
// leave to the line's own scan (another layout, which then serves the run
// after it, an empty line, comment and text lines, a line of two numbers,
// a tab, an exponent, a bad number, a halfway real, a line too long for the
// caller, a format longer than its limit), and lines a run takes though
// their ends differ (CR-LF, trailing blanks and tabs, no last line end, a
// last CR, text after the last item, a CR inside the layout).
TEST(FindFmt, RunsOfLinesReadAsLineByLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* pattern;
    int line_length, fmt_length, min_run;
  };
  const std::string h = "XYDATA\n";
  const std::string a = xy_lines(40, 10.0, 0.05), b = xy_lines(40, 12.0, 0.05);
  auto crlf = [](std::string s) {
    std::string r;
    for (char c : s) r += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return r;
  };
  auto no_last_end = [](std::string s) {
    s.pop_back();
    return s;
  };
  // Eight digits on either side of the point, and more than eight in all
  // (some near halfway between two floats), signs and leading zeros.
  std::string long_reals;
  for (int i = 0; i < 40; ++i) {
    const double x = 123456.7891 + 0.0013 * i, y = (i % 2 ? -1.0 : 1.0) * (12.34567891 + 0.00000007 * i);
    const double z = 12345678.25 + 1.5 * i - (i % 5 == 0 ? 12345670.0 : 0.0);
    long_reals += fortran_format::write("(f14.4,f16.8,f18.2)", {x, y, z}) + "\n";
  }
  long_reals += "  16777217.0000000  0.00000001      0.00000000012\n"
                "  16777219.0000000  0.00000003      0.00000000013\n"
                "  33554435.0000000  1.00000006      9.99999999999\n";
  const Case cases[] = {
      {"one plain run to the end of the file", h + a + b, "fff", 132, 80, 78},
      {"widths that change at 100", h + xy_lines(30, 99.0, 0.05), "fff", 132, 80, 25},
      {"two layouts taking turns", h + xy_lines(20, 5.0, 0.05, "(f9.3,f11.1,f11.4)") +
                                       "    6.000     1291.0    35.9305\n    6.050      288.0    16.9706\n"
                                       "    6.100     1302.0    36.0832\n    6.150      310.5    16.2008\n" +
                                       a,
       "fff", 132, 80, 50},
      {"an empty line and a line of blanks and a tab", h + a + "\n" + b + "  \t \n" + a, "fff", 132, 80, 110},
      {"comment lines", h + a + "! a note\n" + b + "# another\n" + a, "fff", 132, 80, 110},
      {"a text line stops the reading", h + a + "end of data\n" + b, "fff", 132, 80, 35},
      {"a line of two numbers", h + a + "   12.000      400.0\n" + b, "fff", 132, 80, 70},
      {"a tab between the numbers", h + a + "   12.000\t400.0  20.0000\n" + b, "fff", 132, 80, 70},
      {"an exponent", h + a + "   1.2e+1      400.0    20.0000\n" + b, "fff", 132, 80, 70},
      {"a bad number within a run", h + a + "   12.000      4x0.0    20.0000\n" + b, "fff", 132, 80, 35},
      {"a sign out of place", h + a + "   12.000      40-.0    20.0000\n" + b, "fff", 132, 80, 35},
      {"a line cut short", h + a + "   12.000\n" + b, "fff", 132, 80, 70},
      {"CR-LF line ends", crlf(h + a + b), "fff", 132, 80, 78},
      {"CR-LF and a last CR without its LF", no_last_end(crlf(h + a)), "fff", 132, 80, 38},
      {"no line end after the last line", no_last_end(h + a), "fff", 132, 80, 38},
      {"trailing blanks and tabs", h + xy_lines(20, 10.0, 0.05, "(f9.3,f11.1,f11.4)", "   \n") +
                                       xy_lines(20, 11.0, 0.05, "(f9.3,f11.1,f11.4)", " \t\n") + a,
       "fff", 132, 80, 70},
      {"text after the last item", h + xy_lines(30, 10.0, 0.05, "(f9.3,f11.1,f11.4,' x')"), "fff", 132, 80, 28},
      {"a CR at a layout's end", h + xy_lines(10, 10.0, 0.05, "(f9.3,f11.1,f11.4,' x')", "\r\r\n") +
                                     xy_lines(10, 11.0, 0.05, "(f9.3,f11.1,f11.4,' x')", "\r\n") +
                                     no_last_end(xy_lines(3, 12.0, 0.05, "(f9.3,f11.1,f11.4,' x')", "\r\n")) + "\r",
       "fff", 132, 80, 11},
      {"a real halfway between two floats", h + "  16777216.0 1.0 1.0\n  16777218.0 1.0 1.0\n  16777217.0 1.0 1.0\n"
                                                "  16777220.0 1.0 1.0\n  16777221.0 1.0 1.0\n",
       "fff", 132, 80, 2},
      {"lines longer than the caller's limit", h + xy_lines(10, 90.0, 1.0, "(f8.2,f11.1,f11.4)") +
                                                   xy_lines(10, 100.0, 1.0, "(f9.2,f11.1,f11.4)"),
       "fff", 30, 80, 8},
      {"a format limit one layout passes", h + xy_lines(10, 90.0, 1.0, "(f9.3,f7.1,f7.2)") +
                                               xy_lines(10, 100.0, 1.0, "(f10.3,f7.1,f7.2)"),
       "fff", 132, 16, 8},
      {"integers and reals", h + "   1  10.5  3\n   2  11.5  4\n   3  12.5  5\n  14  13.5  6\n  15  14.5  7\n",
       "ifi", 132, 80, 2},
      {"signs", h + "  -1.5  +2.5  -3.5\n  -1.0  +2.0  -4.5\n  +1.0  -2.0  -4.5\n  -0.0  +0.0  -0.0\n", "fff", 132,
       80, 2},
      {"reals of 9 to 16 digits", h + long_reals, "fff", 132, 80, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_runs_read_as_lines(c.text, c.pattern, c.line_length, c.fmt_length, c.min_run);
  }
}

// A line of a kept layout with one character changed, at every column of
// lines of a few lengths (short, a few blocks, many blocks), is read by a
// run as by the line's own scan: a digit to another digit stays in the
// layout, anything else (a blank, a letter, the characters just outside the
// digits, a point, a sign, a high byte) leaves the run for the scan, which
// finds another layout or the bad field.
TEST(FindFmt, RunsSeeACharacterChangedAtAnyColumn) {
  struct Case {
    const char* fmt;
    const char* pattern;
  };
  const Case layouts[] = {
      {"(f9.3,f11.1,f11.4)", "fff"},
      {"(f5.1,f5.1)", "ff"},
      {"(f10.4,f12.3,f12.6)", "fff"},
      {"(f9.3,f11.1,f11.4,f11.4,f11.4,f11.4,f11.4,f9.2)", "ffffffff"},
      {"(f14.4,f16.8,f18.2,f16.7)", "ffff"},
  };
  const char changes[] = {'7', '0', ' ', 'x', '/', ':', '.', '-', '\x80'};
  for (const Case& c : layouts) {
    const int nf = static_cast<int>(std::string_view(c.pattern).size());
    auto line_at = [&](int i) {
      std::vector<fortran_format::out_item> items;
      for (int k = 0; k < nf; ++k) items.emplace_back(static_cast<float>(10 + i + 3 * k) + 0.25f);
      return fortran_format::write(c.fmt, items);
    };
    const std::string model = line_at(0);
    for (std::size_t col = 0; col < model.size(); ++col) {
      for (char ch : changes) {
        std::string text = "XYDATA\n";
        for (int i = 0; i < 6; ++i) text += line_at(i) + "\n";
        std::string odd = line_at(6);
        if (odd[col] == ch) continue;
        odd[col] = ch;
        text += odd + "\n";
        for (int i = 7; i < 12; ++i) text += line_at(i) + "\n";
        SCOPED_TRACE(std::string(c.fmt) + " column " + std::to_string(col) + " to '" + std::string(1, ch) + "'");
        expect_runs_read_as_lines(text, c.pattern, 132, 80, 4);
      }
    }
  }
}

// A reader that ends the reading at a line a run took (as the line of zeros
// of an x y sigma file ends its data) leaves the file after that line: the
// next record read is the line after it, and a step back gives that line.
TEST(FindFmt, ARunEndedByItsReaderLeavesTheFileAfterTheLine) {
  const std::string text = "XYDATA\n" + xy_lines(30, 10.0, 0.05) + "    0.000        0.0     0.0000\n" +
                           "XYDATA\n" + xy_lines(5, 20.0, 0.05);
  for (int stop : {3, 4, 17, 31, 32, 33, 38}) {
    SCOPED_TRACE("stop at line " + std::to_string(stop));
    expect_runs_read_as_lines(text, "fff", 132, 80, stop > 3 ? 1 : 0, stop);
  }
}

// Random data files of lines of a few layouts, comment and empty lines,
// two line ends and bad lines now and then, read both ways.
TEST(FindFmt, RandomDataFilesReadWithRunsAsLineByLine) {
  std::mt19937 rng(2027);
  const char* formats[] = {"(f9.3,f11.1,f11.4)", "(f8.2,f10.1,f9.3)", "(f9.3,f11.1,f11.4,' x')",
                           "(f10.4,f12.3,f12.6)"};
  for (int file = 0; file < 60; ++file) {
    std::string text = "XYDATA\n";
    const int lines = 50 + static_cast<int>(rng() % 400);
    const char* end = rng() % 3 == 0 ? "\r\n" : "\n";
    const char* fmt = formats[rng() % 4];
    double x = 1.0 + rng() % 90;
    for (int k = 0; k < lines; ++k) {
      const unsigned what = rng() % 100;
      if (what < 3) fmt = formats[rng() % 4];
      if (what == 3) text += std::string("! note") + end;
      else if (what == 4) text += end;
      else if (what == 5 && file % 4 == 0) text += std::string("   1.0   2x   3.0") + end;
      else if (what == 6) text += std::string("   1.0 \t 2.0  3.0") + end;
      else {
        const float y = static_cast<float>(rng() % 20000) / 10.0f;
        text += fortran_format::write(fmt, {static_cast<float>(x), y, std::sqrt(y)}) + end;
      }
      x += 0.01 * (1 + rng() % 7);
    }
    if (rng() % 2 == 0) text.pop_back();
    SCOPED_TRACE("file " + std::to_string(file));
    expect_runs_read_as_lines(text, "fff", 132, 80, 1);
    expect_runs_read_as_lines(text, "fff", 132, 80, 0, 2 + static_cast<int>(rng() % lines));
  }
}

// Runs take nothing where their lines are not sure to read as a line's own
// scan reads them: another pattern than the one the layout was kept for, a
// unit whose records are not held in memory (open for writing as well), a
// caller's line (no unit).
TEST(FindFmt, RunsTakeNothingOutsideTheirCase) {
  const std::string text = "XYDATA\n" + xy_lines(10, 10.0, 0.05);
  const int lun = units::free_unit();
  ASSERT_EQ(units::open_unit_on_text(lun, "data.txt", text), 0);
  std::string line, fmt;
  ASSERT_EQ(units::read_record(lun, line), 0);
  init_findfmt(1);
  findfmt(lun, line, "fff", fmt, 132, 80);
  ASSERT_EQ(iErr_fmt, 0);
  auto never = [](const float*) {
    ADD_FAILURE() << "a line was taken";
    return false;
  };
  EXPECT_EQ(findfmt_lines(lun, line, "ffi", fmt, 132, 80, never), 0);
  EXPECT_EQ(findfmt_lines(0, line, "fff", fmt, 132, 80, never), 0);
  EXPECT_EQ(scan_line_count, 2);
  // The next line is still the third of the file.
  findfmt(lun, line, "fff", fmt, 132, 80);
  EXPECT_EQ(scan_line_count, 3);
  EXPECT_EQ(line, fortran_format::write("(f9.3,f11.1,f11.4)", {10.05f, 437.0f, std::sqrt(437.0f)}));
  units::close_unit(lun);

  // A file open for reading and writing is read through its stream.
  const std::filesystem::path file = test_temp_path("findfmt_runs.txt");
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  ASSERT_EQ(units::open_unit(lun, file.string(), "old", "asis", "readwrite"), 0);
  ASSERT_EQ(units::read_record(lun, line), 0);
  init_findfmt(1);
  findfmt(lun, line, "fff", fmt, 132, 80);
  ASSERT_EQ(iErr_fmt, 0);
  EXPECT_EQ(findfmt_lines(lun, line, "fff", fmt, 132, 80, never), 0);
  findfmt(lun, line, "fff", fmt, 132, 80);
  EXPECT_EQ(scan_line_count, 3);
  units::close_unit(lun);
  std::filesystem::remove(file);
}
