// Fuzz target of the free-format field scanner and of the number readers:
// random data lines and patterns, random caller limits. Besides crashes,
// hangs and out-of-bounds accesses (AddressSanitizer), it checks what the
// readers of the control file rely on: a line the scanner accepts reads with
// the format it built (and with the scanner's own reader of that format, to
// the same values), a line read with a format of one record gives what the
// reader of a sequence of records gives, the message record stays within its five lines of 132
// characters, and no count passes the caller's capacity.
//
// Input: byte 0 the line limit (0 none), byte 1 the format limit (0 none),
// byte 2 the array capacity, bytes 3..10 two floats for the writers; then
// the pattern up to the first newline and the data line after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util.h"

using namespace crystlib;
using namespace crystlib::string_utilities;

namespace {


// Reads the line with a format the scanner built, into values of its kinds.
bool reads_with(const std::string& line, const std::string& fmt) {
  std::vector<char> kinds;
  std::string_view body(fmt);
  body = body.substr(1, body.size() - 2);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = body.find(',', pos);
    std::string_view item = body.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    if (item.substr(0, 2) != "tr") kinds.push_back(item.empty() ? '?' : item[0]);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  std::vector<int> iv(kinds.size());
  std::vector<float> rv(kinds.size());
  std::vector<std::string> av(kinds.size());
  std::vector<fortran_format::in_item> items;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == 'i')
      items.emplace_back(iv[i]);
    else if (kinds[i] == 'f')
      items.emplace_back(rv[i]);
    else if (kinds[i] == 'a')
      items.emplace_back(av[i]);
    else
      return false;
  }
  if (fortran_format::read(line, fmt, std::span<const fortran_format::in_item>(items)).iostat != 0) return false;
  // The scanner's own reader of its formats takes the line too, with the
  // same values.
  std::vector<int> iv2(kinds.size());
  std::vector<float> rv2(kinds.size());
  std::vector<std::string> av2(kinds.size());
  std::vector<fortran_format::in_item> items2;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == 'i')
      items2.emplace_back(iv2[i]);
    else if (kinds[i] == 'f')
      items2.emplace_back(rv2[i]);
    else
      items2.emplace_back(av2[i]);
  }
  if (!read_built_format(line, fmt, std::span<const fortran_format::in_item>(items2))) return false;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (iv[i] != iv2[i] || std::memcmp(&rv[i], &rv2[i], sizeof(float)) != 0 || av[i] != av2[i]) return false;
  return true;
}

// The pattern taken as a format, when it is one in parentheses: the line
// read with it into ints for its I fields and floats for its F fields (a
// repeat count counted), by the one-record reader and by the reader of a
// sequence of records, which takes no short cut: where the first reads the
// record, so does the second, to the same values bit for bit, every item
// starting from the same value.
void one_record_reads_as_records(const std::string& line, const std::string& fmt) {
  // (A '/' or ':' read past the items' end is taken apart by the two, the
  // one record having no next one: such formats are left out.)
  if (fmt.size() < 2 || fmt.front() != '(' || fmt.back() != ')' || fmt.find_first_of("/:") != std::string::npos)
    return;
  std::vector<char> kinds;
  int count = 0;
  for (char c : fmt) {
    if (c >= '0' && c <= '9') {
      count = std::min(count * 10 + (c - '0'), 64);
      continue;
    }
    const char u = static_cast<char>(c & ~0x20);
    if ((u == 'I' || u == 'F') && kinds.size() < 64)
      for (int k = 0; k < std::max(count, 1) && kinds.size() < 64; ++k) kinds.push_back(u);
    count = 0;
  }
  if (kinds.empty()) return;
  auto read_with = [&](bool one, std::vector<int>& iv, std::vector<float>& rv) {
    iv.assign(kinds.size(), -12345);
    rv.assign(kinds.size(), -7.25f);
    std::vector<fortran_format::in_item> items;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == 'I')
        items.emplace_back(iv[i]);
      else
        items.emplace_back(rv[i]);
    }
    const std::span<const fortran_format::in_item> s(items);
    if (one) return fortran_format::read(line, fmt, s).iostat;
    const std::string records[1] = {line};
    return fortran_format::read_records(records, fmt, s).iostat;
  };
  std::vector<int> i1, i2;
  std::vector<float> r1, r2;
  const int st1 = read_with(true, i1, r1), st2 = read_with(false, i2, r2);
  if (st1 != 0) return;
  check(st2 == 0);
  check(i1 == i2);
  check(std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float)) == 0);
}

void check_messages() {
  check(Mess_FindFMT.nlines >= 0 && Mess_FindFMT.nlines <= 5);
  for (int i = 1; i <= 5; ++i) check(Mess_FindFMT.txt(i).size() <= message_line_length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11 || size > 4096) return 0;
  const int line_length = data[0];
  const int fmt_length = data[1];
  const std::size_t cap = data[2] % 16;
  float x, dev;
  std::memcpy(&x, data + 3, sizeof x);
  std::memcpy(&dev, data + 7, sizeof dev);
  const std::string_view rest(reinterpret_cast<const char*>(data + 11), size - 11);
  const std::size_t nl = rest.find('\n');
  const std::string pattern(rest.substr(0, nl));
  std::string line(nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1));
  const std::string original = line;

  // The scanner.
  init_findfmt(static_cast<int>(data[2]));
  std::string fmt;
  findfmt(0, line, pattern, fmt, line_length, fmt_length);
  check_messages();
  check(line.size() == original.size());
  for (std::size_t i = 0; i < line.size(); ++i) check(line[i] == original[i] || (original[i] == '\t' && line[i] == ' '));
  if (fmt_length > 0) check(fmt.size() <= static_cast<std::size_t>(fmt_length));
  check(!fmt.empty() && fmt[0] == '(');
  if (iErr_fmt == 0) {
    check(fmt.back() == ')');
    check(reads_with(line, fmt));
  } else if (iErr_fmt != -1) {
    check(Mess_FindFMT.nlines >= 2);
  }
  // The same line once more, with no limits.
  line = original;
  findfmt(0, line, pattern, fmt);
  check_messages();
  if (iErr_fmt == 0) check(reads_with(line, fmt));

  one_record_reads_as_records(original, pattern);

  // The number readers, with the caller's capacity.
  std::vector<float> v(cap), d(cap);
  std::vector<int> iv(cap);
  int n = -1;
  getnum(original, v, iv, n);
  check(n >= 0 && static_cast<std::size_t>(n) <= cap);
  getnum_std(original, v, d, n);
  check(n >= 0 && static_cast<std::size_t>(n) <= cap);
  getnum(pattern, v, iv, n);
  check(n >= 0 && static_cast<std::size_t>(n) <= cap);

  // Width of a numeric format, and the writers.
  int ncol = 0;
  numcol_from_numfmt(pattern, ncol);
  std::string t;
  setnum_std(x, dev, t);
  check(!t.empty());
  get_fraction_1dig(x, t);
  get_fraction_2dig(dev, t);
  frac_trans_1dig(vec3f{x, dev, x}, t);
  frac_trans_2dig(vec3f{dev, x, dev}, t);
  init_err_string();
  return 0;
}
