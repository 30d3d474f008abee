// Formatted input and output under Fortran edit descriptors, taken verbatim as
// the programs of the suite write them: "(I5,3F10.5)", "(T29,A,2X,A,3F12.5)",
// "(/,/,A,3F10.5)", "8(F7.3,1X)", or "*" for list-directed transfer. Output
// matches what gfortran prints, byte for byte; input follows the same rules
// (implied decimals, blanks as nulls or zeros, short records padded with
// blanks). This is the one place where the suite turns numbers into text and
// back wherever a format is given.
//
//   std::string s = fortran_format::write("(A,I4,F8.3)", {"n =", 12, 3.14159f});
//   int n; float x;
//   int ios = fortran_format::read(" 12   3.5", "(I3,F6.0)", {n, x});
#pragma once

#include <complex>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace crystlib::fortran_format {

// The longest record a statement may write or read, and the largest repeat
// count or width a format may give: past it the format or the record is in
// error (no file of the suite comes near it).
inline constexpr int max_record_length = 1 << 20;

template <class T>
struct detail_is_character
    : std::bool_constant<std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
                         std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>> {};

// One item of an output list: a scalar, or a contiguous array whose elements
// are transferred in order (farray::span() gives Fortran's element order).
// A scalar text is copied into the item, so an item (or a list of items) may
// outlive the string it was made from; an array item refers to the caller's
// elements, which must live until the statement has run.
// Any integer type is taken (int, long, std::size_t, unsigned, ...), with its
// value kept exactly; a character type (char, wchar_t, char8_t, ...) is
// refused at compile time, since a char meant as text would otherwise be
// written as its code.
class out_item {
 public:
  // Big unsigned values (above the range of long long) keep their own
  // alternative so that they are written exactly.
  struct big_unsigned {
    unsigned long long v;
  };
  using value = std::variant<int, long long, big_unsigned, float, double, std::complex<float>,
                             std::complex<double>, bool, std::string, std::span<const int>, std::span<const float>,
                             std::span<const double>, std::span<const std::complex<float>>,
                             std::span<const std::complex<double>>, std::span<const std::string>>;

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !detail_is_character<T>::value)
  out_item(T v) : v_(from_integer(v)) {}
  template <class T>
    requires(detail_is_character<T>::value)
  out_item(T) = delete;
  out_item(float v) : v_(v) {}
  out_item(double v) : v_(v) {}
  out_item(std::complex<float> v) : v_(v) {}
  out_item(std::complex<double> v) : v_(v) {}
  out_item(bool v) : v_(v) {}
  out_item(const char* s) : v_(std::string(s)) {}
  out_item(std::string_view s) : v_(std::string(s)) {}
  out_item(const std::string& s) : v_(s) {}
  out_item(std::string&& s) : v_(std::move(s)) {}
  out_item(std::span<const int> a) : v_(a) {}
  out_item(std::span<const float> a) : v_(a) {}
  out_item(std::span<const double> a) : v_(a) {}
  out_item(std::span<const std::complex<float>> a) : v_(a) {}
  out_item(std::span<const std::complex<double>> a) : v_(a) {}
  out_item(std::span<const std::string> a) : v_(a) {}
  out_item(std::span<int> a) : v_(std::span<const int>(a)) {}
  out_item(std::span<float> a) : v_(std::span<const float>(a)) {}
  out_item(std::span<double> a) : v_(std::span<const double>(a)) {}

  // A text of declared length len, printed under A as a fixed-length variable
  // would be: blank-padded or cut to len characters.
  static out_item text(std::string_view s, int len);

  const value& get() const { return v_; }

 private:
  // An integer is kept as a 4-byte integer when its type is no wider and its
  // value fits (list-directed output gives it 11 columns), else as an 8-byte
  // one (20 columns).
  template <class T>
  static value from_integer(T v) {
    if constexpr (std::is_signed_v<T>) {
      if constexpr (sizeof(T) <= sizeof(int)) return static_cast<int>(v);
      else return static_cast<long long>(v);
    } else {
      if (sizeof(T) <= sizeof(int) && v <= static_cast<T>(std::numeric_limits<int>::max()))
        return static_cast<int>(v);
      if (static_cast<unsigned long long>(v) <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return static_cast<long long>(v);
      return big_unsigned{static_cast<unsigned long long>(v)};
    }
  }
  value v_{0};
};

inline out_item out_item::text(std::string_view s, int len) {
  std::string t(s.substr(0, len < 0 ? 0 : static_cast<std::size_t>(len)));
  if (len > 0) t.resize(static_cast<std::size_t>(len), ' ');
  return out_item(std::move(t));
}

using out_list = std::initializer_list<out_item>;

// One item of an input list: a reference to a scalar or to a contiguous array.
// A text item has a declared length: A without a width reads that many
// characters, Aw with w larger than it keeps the rightmost len characters of
// the field. A field that runs past the end of a short record holds only the
// characters the record has: "(A80)" on a 30-character line reads those 30,
// "(A12)" on "Hello world" into 5 characters reads "world", and under BZ the
// missing columns are no zeros.
// A length of -1 (the plain constructor) means no declared length: A reads the
// rest of the record, Aw reads w characters, and list-directed input reads one
// value. Texts read keep no trailing blanks (the suite's in-memory convention).
class in_item {
 public:
  using target = std::variant<int*, long long*, float*, double*, std::complex<float>*, std::complex<double>*, bool*,
                              std::string*, std::span<int>, std::span<float>, std::span<double>,
                              std::span<std::complex<float>>, std::span<std::complex<double>>,
                              std::span<std::string>>;

  in_item(int& v) : t_(&v) {}
  in_item(long long& v) : t_(&v) {}
  in_item(float& v) : t_(&v) {}
  in_item(double& v) : t_(&v) {}
  in_item(std::complex<float>& v) : t_(&v) {}
  in_item(std::complex<double>& v) : t_(&v) {}
  in_item(bool& v) : t_(&v) {}
  in_item(std::string& s) : t_(&s) {}
  in_item(std::span<int> a) : t_(a) {}
  in_item(std::span<float> a) : t_(a) {}
  in_item(std::span<double> a) : t_(a) {}
  in_item(std::span<std::complex<float>> a) : t_(a) {}
  in_item(std::span<std::complex<double>> a) : t_(a) {}
  in_item(std::span<std::string> a) : t_(a) {}

  // A text (or array of texts) with its declared length.
  static in_item text(std::string& s, int len) {
    in_item i(s);
    i.len_ = len;
    return i;
  }
  static in_item text(std::span<std::string> a, int len) {
    in_item i(a);
    i.len_ = len;
    return i;
  }

  const target& get() const { return t_; }
  int text_length() const { return len_; }

 private:
  target t_;
  int len_ = -1;
};

using in_list = std::initializer_list<in_item>;

// Result of a transfer: iostat 0 on success, -1 at end of file (input ran out
// of records), positive on an error (malformed format, bad input field, an
// item the descriptor cannot take); message says what went wrong.
struct io_status {
  int iostat = 0;
  std::string message;
  explicit operator bool() const { return iostat == 0; }
};

// ---------------------------------------------------------------- output

// Formats the items under fmt and returns the records it produces (a "/"
// or a format reversion starts a new record). fmt may carry its outer
// parentheses or not; "*" selects list-directed output.
std::vector<std::string> write_records(std::string_view fmt, std::span<const out_item> items,
                                       io_status* status = nullptr);
std::vector<std::string> write_records(std::string_view fmt, out_list items, io_status* status = nullptr);
// The same records appended to out (a file's lines built in memory), without
// a vector of their own for each statement.
void append_records(std::vector<std::string>& out, std::string_view fmt, std::span<const out_item> items,
                    io_status* status = nullptr);
void append_records(std::vector<std::string>& out, std::string_view fmt, out_list items, io_status* status = nullptr);
// The records of write_records("(n(Fw.d,1x))", {v}) for n = per_record > 0
// and a field of 1 to 64 columns, appended to out: each value in its Fw.d
// field, one blank between the fields of a record. Formed without the
// format's interpretation for each item (the profile files' columns of
// thousands of values).
void append_fixed_records(std::vector<std::string>& out, std::span<const float> v, int per_record, int w, int d);
// The records of append_records and append_fixed_records appended to text
// instead, each followed by a newline: a file's text built in memory in one
// piece, without a string of its own for each record.
void append_records_text(std::string& text, std::string_view fmt, std::span<const out_item> items,
                         io_status* status = nullptr);
void append_records_text(std::string& text, std::string_view fmt, out_list items, io_status* status = nullptr);
void append_fixed_records_text(std::string& text, std::span<const float> v, int per_record, int w, int d);
// The records of "(nFw.d)" (the fields side by side) and of "(nIw)", n =
// per_record > 0, w >= 1, appended to text with their newlines: the
// profile file's columns of reflections formed without the format's
// interpretation for each value.
void append_adjacent_fixed_records_text(std::string& text, std::span<const float> v, int per_record, int w, int d);
void append_int_records_text(std::string& text, std::span<const int> v, int per_record, int w);
// The record of the plain statement "(Fw0.d0,n(a,Fw.d))" with the items
// first, sep, v[0], sep, v[1], ... (n = v.size()) appended to text with its
// newline: formed without the format's interpretation for each record (the
// profile file's record of each point).
void append_separated_fixed_record_text(std::string& text, float first, int w0, int d0, std::string_view sep,
                                        std::span<const float> v, int w, int d);
// The records of append_separated_fixed_record_text for each row of per_row
// values in rows (their first under Fw0.d0, the others under Fw.d), one
// after another: a table's records formed into the text at once.
void append_separated_fixed_records_text(std::string& text, std::span<const float> rows, std::size_t per_row,
                                         int w0, int d0, std::string_view sep, int w, int d);

// A statement of Iw[.m], Fw.d (w >= 1), nX, nTR and literals alone, in one
// record (a table's row): compiled once, its records formed straight from
// the values without the format's interpretation for each. The I fields take
// ints in their order, the F fields floats in theirs; the text is the one
// write gives for the same items in the fields' order. The constructor
// throws std::invalid_argument for a format of anything else.
class plain_record {
 public:
  explicit plain_record(std::string_view fmt);
  // The record of the values into rec (its former text replaced); throws
  // std::invalid_argument unless there are as many values of each kind as
  // fields.
  void form(std::string& rec, std::span<const int> ints, std::span<const float> reals) const;
  const std::string& format() const;

 private:
  struct impl;
  std::shared_ptr<const impl> p_;
};

// The records joined by '\n' (one record: the record alone). Any failure of
// the statement throws std::invalid_argument with the message of its status:
// a malformed format, an item its descriptor cannot take, a field the
// descriptor cannot write (Ew.0, Iw.m with m > w, ...). The suite's formats
// and items are its own, so a failure is a fault of the program; code that
// must go on after one uses write_records with a status.
std::string write(std::string_view fmt, out_list items);
std::string write(std::string_view fmt, std::span<const out_item> items);

// Writes the records to a unit of the unit table; returns the iostat.
int write_unit(int unit, std::string_view fmt, out_list items);
int write_unit(int unit, std::string_view fmt, std::span<const out_item> items);
// Non-advancing write (advance="no"): the last record is left open.
int write_unit_partial(int unit, std::string_view fmt, out_list items);

// ---------------------------------------------------------------- input

// Reads the items from one record (an internal file of one record): a format
// that asks for a further record ends with iostat -1.
io_status read(std::string_view record, std::string_view fmt, in_list items);
io_status read(std::string_view record, std::string_view fmt, std::span<const in_item> items);
// Reads from a sequence of records; *used (optional) gets the number of
// records consumed.
io_status read_records(std::span<const std::string> records, std::string_view fmt, std::span<const in_item> items,
                       int* used = nullptr);
// Reads from a unit of the unit table, taking as many records as the format
// (or the list-directed input) needs.
io_status read_unit(int unit, std::string_view fmt, in_list items);
io_status read_unit(int unit, std::string_view fmt, std::span<const in_item> items);

// Checks a format text without transferring anything.
io_status check_format(std::string_view fmt);

namespace detail {
// The parsed form of fmt in words, for the parser's tests: "list" for
// list-directed transfer; else the reversion node, whether any data
// descriptor is there, then each node (code, repeat, w, d, e, link, text)
// and, for a format of plain steps, each step (code, w, d, e, node) and
// whether a record is read in one pass; or "error: " and the message of a
// malformed text.
std::string describe_parsed(std::string_view fmt);
}  // namespace detail

}  // namespace crystlib::fortran_format
