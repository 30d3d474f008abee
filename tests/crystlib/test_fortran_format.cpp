// Formatted transfer under Fortran edit descriptors: output compared byte for
// byte and input value for value with what gfortran prints and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fields.h"
#include "crystlib/units.h"

#include "test_temp.h"

using namespace crystlib;
namespace ff = crystlib::fortran_format;

namespace {
// A small linear congruential generator: the same 53-bit draws on every
// machine, so that a failing random case can be found again from its seed.
struct random_bits {
  explicit random_bits(std::uint64_t seed) : state(seed) {}
  std::uint64_t operator()() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  }
  std::uint64_t state;
};

// The Fw.d field of a finite x formed from printf's exactly rounded digits as
// gfortran fills it: the sign ('-' for every negative value, -0.0 included;
// '+' under SP), the zero before the point dropped when it does not fit
// (always under F0.d), asterisks when the rest does not fit.
std::string fixed_field_model(double x, int w, int d, bool plus) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%#.*f", d, std::fabs(x));
  std::string body = std::signbit(x) ? "-" : plus ? "+" : "";
  const std::size_t sign_len = body.size();
  body += digits;
  const bool zero_int = body.compare(sign_len, 2, "0.") == 0;
  if (zero_int && d > 0 && (w == 0 || static_cast<int>(body.size()) > w)) body.erase(sign_len, 1);
  if (w == 0) return body;
  if (static_cast<int>(body.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}
}  // namespace
namespace fs = std::filesystem;

TEST(FortranFormatWrite, DescriptorsAsGfortranPrintsThem) {
  EXPECT_EQ(ff::write("(I5,3F10.5)", {3, 1.0f, 2.0f, 3.0f}), "    3   1.00000   2.00000   3.00000");
  EXPECT_EQ(ff::write("(F5.2,F5.2,F4.3,F5.2,F5.0,F5.0)", {0.125, 0.135, 0.5f, -0.001f, 2.5f, 0.4f}),
            " 0.12 0.14.500-0.00   2.   0.");
  EXPECT_EQ(ff::write("(E12.4,'|',E10.3,'|',E12.3E3,'|',1PE12.4,'|',-1PE12.4)",
                      {1234.5678f, 1e100, 1e-5, 1234.5678f, 1234.5678f}),
            "  0.1235E+04| 0.100+101|  0.100E-004|  1.2346E+03|  0.0123E+05");
  EXPECT_EQ(ff::write("(G12.5,'|',G12.5,'|',G12.5,'|',G12.5,'|',G12.5,'|')", {0.0f, 0.1f, 0.09999f, 1e5f, 99999.5f}),
            "  0.0000    | 0.10000    | 0.99990E-01| 0.10000E+06| 0.10000E+06|");
  EXPECT_EQ(ff::write("8(F7.3,1X)", {1.0f, 2.0f}), "  1.000   2.000");
  EXPECT_EQ(ff::write("(/,/,A,3F10.5)", {"x", 1.0f, 2.0f, 3.0f}), "\n\nx   1.00000   2.00000   3.00000");
  EXPECT_EQ(ff::write("(A,5X)", {"ab"}), "ab");
}

TEST(FortranFormatWrite, ListDirected) {
  EXPECT_EQ(ff::write("*", {1, 2}), "           1           2");
  EXPECT_EQ(ff::write("*", {"a", "b", 1, "c"}), " ab           1 c");
  EXPECT_EQ(ff::write("*", {1.0f, 0.1f, 1e10f}), "   1.00000000      0.100000001       1.00000000E+10");
  EXPECT_EQ(ff::write("*", {1e100, -0.0}), "   1.0000000000000000E+100  -0.0000000000000000     ");
}

// F output of a value whose digits come from a short exact conversion (most
// single-precision values) must be the exactly rounded decimal value, ties
// to even, as printf forms it from the binary value: random floats and
// doubles of every size, exact ties, values next to them and values beyond
// the short conversion.
TEST(FortranFormatWrite, FixedOutputIsTheExactlyRoundedValue) {
  random_bits next(987654321);
  char fmt[32], want[128];
  auto check = [&](double x, int d) {
    std::snprintf(fmt, sizeof fmt, "(F60.%d)", d);
    std::snprintf(want, sizeof want, "%#60.*f", d, x);  // (F w.0 keeps the point)
    ASSERT_EQ(ff::write(fmt, {x}), want) << x << " with " << d << " places";
  };
  for (int i = 0; i < 200000; ++i) {
    const int d = static_cast<int>(next() % 17);
    const float f = std::ldexp(static_cast<float>(next() % (1u << 24)), static_cast<int>(next() % 80) - 60);
    const double x = next() % 2 ? -static_cast<double>(f) : static_cast<double>(f);
    check(x, d);
    check(std::nextafter(x, 1e30), d);
    // A tie at the last place kept: an odd multiple of half a unit there.
    const double tie = (2.0 * static_cast<double>(next() % 100000) + 1.0) * 0.5 / std::pow(10.0, d % 6);
    check(tie, d % 6);
    check(std::nextafter(tie, 0.0), d % 6);
  }
  for (double x : {0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 0.375, 9007199254740991.0, 9007199254740993.0, 1e15, 1e16,
                   4503599627370495.5, 123456789.125, 1e-300})
    for (int d = 0; d <= 16; ++d) check(x, d);
}

// Fw.d in fields of every width, from minimal (F0.d) to wider than the
// text, with and without SP, against the field formed from printf's exactly
// rounded digits as gfortran fills it: the sign ('-' for every negative
// value, -0.0 included; '+' under SP), the zero before the point dropped
// when it does not fit (always under F0.d), asterisks when the rest does
// not fit. Random floats and doubles of every size, so that both the short
// path of exact scaled values and the full conversion are taken.
TEST(FortranFormatWrite, FixedFieldsOfEveryWidthAreFilledAsGfortranFillsThem) {
  random_bits next(20261228);
  const auto model = fixed_field_model;
  for (int i = 0; i < 200000; ++i) {
    const int d = static_cast<int>(next() % 18);
    const int w = next() % 8 == 0 ? 0 : static_cast<int>(next() % 24) + 1;
    const bool plus = next() % 4 == 0;
    double x = 0;
    switch (next() % 4) {
      case 0: x = std::ldexp(static_cast<float>(next() % (1u << 24)), static_cast<int>(next() % 60) - 40); break;
      case 1: x = std::ldexp(static_cast<double>(next()), static_cast<int>(next() % 80) - 80); break;
      case 2: x = static_cast<double>(next() % 100000) / std::pow(10.0, static_cast<double>(next() % 7)); break;
      default: x = next() % 2 ? 0.0 : 0.5; break;
    }
    if (next() % 2) x = -x;
    const std::string fmt = std::string(plus ? "(SP,F" : "(F") + std::to_string(w) + "." + std::to_string(d) + ")";
    ASSERT_EQ(ff::write(fmt, {x}), model(x, w, d, plus)) << x << " under " << fmt;
    const float f = static_cast<float>(x);
    ASSERT_EQ(ff::write(fmt, {f}), model(f, w, d, plus)) << f << " (float) under " << fmt;
  }
}

// Columns of reals in the form (n(Fw.d,1x)) formed at once are the records
// of the statement: values of every kind (signed zeros, ties, values too wide
// for the field, infinities, NaN, subnormal and random ones), every count
// around a full record, several widths, digits and fields to a record.
TEST(FortranFormatWrite, FixedColumnsAreTheRecordsOfTheStatement) {
  random_bits next(20261229);
  std::vector<float> pool = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, 0.00005f, -0.00005f, 0.00015f, 0.25f, 2.5f, 99.99995f,
                             999.99994f, 1234.5678f, -1234.5678f, 99999.9f, 1.0e7f, -1.0e7f, 3.0e38f,
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (int i = 0; i < 400; ++i) {
    float x = std::ldexp(static_cast<float>(next() % (1u << 24)), static_cast<int>(next() % 40) - 30);
    pool.push_back(next() % 2 ? -x : x);
  }
  struct Case {
    int per, w, d;
  };
  const Case cases[] = {{8, 7, 0}, {8, 7, 1}, {8, 7, 2}, {8, 7, 3}, {8, 7, 4}, {10, 8, 3}, {1, 5, 0}, {3, 12, 6}};
  for (const Case& c : cases) {
    const std::string fmt =
        "(" + std::to_string(c.per) + "(f" + std::to_string(c.w) + "." + std::to_string(c.d) + ",1x))";
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t(c.per - 1), std::size_t(c.per),
                          std::size_t(c.per + 1), 3 * std::size_t(c.per) + 2, pool.size()}) {
      const std::span<const float> v(pool.data(), n);
      std::vector<std::string> got{"kept"};
      ff::append_fixed_records(got, v, c.per, c.w, c.d);
      const std::vector<std::string> want = ff::write_records(fmt, {v});
      ASSERT_EQ(got.size(), want.size() + 1) << fmt << ", " << n << " values";
      EXPECT_EQ(got[0], "kept");
      for (std::size_t r = 0; r < want.size(); ++r) ASSERT_EQ(got[r + 1], want[r]) << fmt << ", record " << r;
      // The same records in one text after what it holds, each ended by a newline.
      std::string text = "kept\n";
      ff::append_fixed_records_text(text, v, c.per, c.w, c.d);
      std::string want_text = "kept\n";
      for (const std::string& r : want) want_text += r + '\n';
      ASSERT_EQ(text, want_text) << fmt << ", " << n << " values";
      // The fields side by side: the records of "(nFw.d)".
      const std::string adjacent = "(" + std::to_string(c.per) + "f" + std::to_string(c.w) + "." + std::to_string(c.d) + ")";
      std::string side = "kept\n", want_side = "kept\n";
      ff::append_adjacent_fixed_records_text(side, v, c.per, c.w, c.d);
      for (const std::string& r : ff::write_records(adjacent, {v})) want_side += r + '\n';
      ASSERT_EQ(side, want_side) << adjacent << ", " << n << " values";
    }
  }
}

// Columns of integers in the form (nIw) formed at once are the records of
// the statement: both signs, zero, the extremes of int, values one digit too
// wide for the field (asterisks, the minus sign counted), every count around
// a full record, fields of one column to wider than any value.
TEST(FortranFormatWrite, IntegerColumnsAreTheRecordsOfTheStatement) {
  std::vector<int> pool = {0, 1, -1, 9, -9, 10, -10, 99, -99, 100, -100, 999, -999, 1000, -1000, 65535, -128,
                           std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  random_bits next(20261231);
  for (int i = 0; i < 200; ++i) {
    const int x = static_cast<int>(next() % 2000001) - 1000000;
    pool.push_back(i % 3 == 0 ? x / 1000 : x);
  }
  struct Case {
    int per, w;
  };
  const Case cases[] = {{8, 10}, {24, 3}, {16, 5}, {1, 1}, {3, 2}, {5, 11}, {2, 12}, {4, 30}};
  for (const Case& c : cases) {
    const std::string fmt = "(" + std::to_string(c.per) + "i" + std::to_string(c.w) + ")";
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t(c.per - 1), std::size_t(c.per),
                          std::size_t(c.per + 1), pool.size()}) {
      const std::span<const int> v(pool.data(), n);
      std::string text = "kept\n", want = "kept\n";
      ff::append_int_records_text(text, v, c.per, c.w);
      for (const std::string& r : ff::write_records(fmt, {v})) want += r + '\n';
      ASSERT_EQ(text, want) << fmt << ", " << n << " values";
    }
  }
}

// A record of tab-separated fixed columns formed at once is the record of
// its statement "(Fw0.d0,n(a,Fw.d))": values of every kind, fields too narrow
// for them, no column after the first, another separator, F0.d fields, a
// long record.
TEST(FortranFormatWrite, SeparatedFixedRecordIsTheRecordOfTheStatement) {
  const std::vector<float> pool = {0.0f, -0.0f, 0.5f, -0.5f, 0.00005f, -0.00005f, 2.5f, 99.99995f, 1234.5678f,
                                   -1234.5678f, 1.0e7f, -2.5e6f, 3.0e38f, std::numeric_limits<float>::denorm_min(),
                                   std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  struct Case {
    int w0, d0, w, d, n;
    const char* sep;
  };
  const Case cases[] = {{12, 4, 8, 0, 4, "\t"}, {12, 4, 8, 4, 4, "\t"}, {12, 4, 11, 2, 4, "\t"}, {12, 4, 8, 2, 0, "\t"},
                        {6, 1, 5, 3, 3, " | "},  {12, 4, 8, 1, 2, ""},    {0, 3, 0, 2, 2, "\t"},
                        {12, 4, 11, 2, 60, "\t"}};  // a record longer than the one formed at once
  for (const Case& c : cases) {
    const std::string fmt = "(f" + std::to_string(c.w0) + "." + std::to_string(c.d0) + "," +
                            std::to_string(std::max(c.n, 1)) + "(a,f" + std::to_string(c.w) + "." +
                            std::to_string(c.d) + "))";
    for (std::size_t i = 0; i < pool.size(); ++i) {
      std::vector<float> v;
      for (int k = 0; k < c.n; ++k) v.push_back(pool[(i + 3 * static_cast<std::size_t>(k) + 1) % pool.size()]);
      std::vector<ff::out_item> items{pool[i]};
      for (float x : v) {
        items.emplace_back(std::string(c.sep));
        items.emplace_back(x);
      }
      std::string text = "kept\n";
      ff::append_separated_fixed_record_text(text, pool[i], c.w0, c.d0, c.sep, v, c.w, c.d);
      const std::vector<std::string> want = ff::write_records(fmt, items);
      ASSERT_EQ(want.size(), 1u) << fmt;
      ASSERT_EQ(text, "kept\n" + want[0] + "\n") << fmt << ", first value " << pool[i];
    }
  }
}

// A plain record compiled once is the record of its statement for the same
// items in its fields' order: a table's row of integers and reals, blanks
// before, between and after the fields (those after dropped), literals,
// Iw.m, integers and reals too wide for their fields, negative zeros, NaN
// and infinities, repeated and grouped descriptors; a format of anything
// else, or values not those of its fields, is refused.
TEST(FortranFormatWrite, PlainRecordIsTheRecordOfTheStatement) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> reals = {0.0f,     -0.0f,     0.5f,       -0.5f,  0.00005f, 2.675f,       99.99995f,
                                    1234.5678f, -1234.5678f, 1.0e7f, -2.5e6f, 3.0e38f, 1.0e-30f, inf,
                                    -inf,     std::numeric_limits<float>::quiet_NaN(), 123456.7f, -0.04f};
  const std::vector<int> ints = {0, 1, -1, 9999, -999, 10000, -1000, 42, std::numeric_limits<int>::max(),
                                 std::numeric_limits<int>::min(), 7, -7};
  struct Case {
    const char* fmt;
    const char* fields;  // the kinds of its data fields in their order
  };
  const Case cases[] = {
      {"(1x,2i4,3x,3i4,i6,2f10.6,f12.3,3f11.1,f11.3,f10.6,f14.6)", "IIIIIIFFFFFFFFF"},  // a listing row
      {"(i3,f8.3,3x)", "IF"},                                                           // blanks after the last field
      {"(2x,f5.1,tr3,i2,' | ',f4.0,'end')", "FIF"},                                     // literals, TR
      {"(i6.3,i4.0,f3.1,f1.0)", "IIFF"},                                                // minimum digits, narrow fields
      {"(3(i2,f7.2),2x,f20.10)", "IFIFIFF"},                                            // a group, many places
      {"(f64.20,i24)", "FI"},                                                           // the widest fields
      {"('only text')", ""},
  };
  for (const Case& c : cases) {
    const ff::plain_record rec(c.fmt);
    EXPECT_EQ(rec.format(), c.fmt);
    std::string text = "former text";
    for (std::size_t s = 0; s < reals.size(); ++s) {
      std::vector<int> iv;
      std::vector<float> rv;
      std::vector<ff::out_item> items;
      for (const char* f = c.fields; *f; ++f)
        if (*f == 'I') {
          iv.push_back(ints[(s + 5 * iv.size()) % ints.size()]);
          items.emplace_back(iv.back());
        } else {
          rv.push_back(reals[(s + 7 * rv.size()) % reals.size()]);
          items.emplace_back(rv.back());
        }
      rec.form(text, iv, rv);
      const std::vector<std::string> want = ff::write_records(c.fmt, items);
      ASSERT_EQ(want.size(), 1u) << c.fmt;
      ASSERT_EQ(text, want[0]) << c.fmt << ", draw " << s;
    }
  }
  for (const char* bad : {"(i4,a)", "(f8.2,e12.4)", "(i4,/,i4)", "(t10,i4)", "(i0)", "(f0.3)", "(g12.4)", "*",
                          "(i4,"})
    EXPECT_THROW(ff::plain_record{bad}, std::invalid_argument) << bad;
  const ff::plain_record two("(i4,f8.2)");
  std::string text;
  const int one_int[] = {1};
  const float one_real[] = {1.0f}, two_reals[] = {1.0f, 2.0f};
  EXPECT_THROW(two.form(text, one_int, two_reals), std::invalid_argument);
  EXPECT_THROW(two.form(text, {}, one_real), std::invalid_argument);
  two.form(text, one_int, one_real);
  EXPECT_EQ(text, "   1    1.00");
}

// The column writers' fields of single-precision values, one (w, d) for a
// whole column, are the fields of the statement and of printf's exactly
// rounded digits: every width from one column to wider than the text, every
// number of places the short path takes and some beyond, both signs, halves
// at the last place kept (ties to even), values rounding up into another
// digit, fields too narrow (asterisks, the zero before the point dropped),
// signed zeros, NaN and infinities, huge, tiny and subnormal values.
TEST(FortranFormatWrite, FixedColumnFieldsAreTheFieldsOfTheStatement) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,      0.5f,       1.5f,      2.5f,       0.25f,       0.125f,     0.375f,
                               0.0625f,   0.03125f,   9.5f,      99.5f,      1.25f,       2.675f,     0.05f,
                               0.45f,     0.995f,     9.9999995f, 99.99995f, 999.99994f,  9999.999f,  99999.99f,
                               1234.5678f, 100000.0f, 999999.5f, 1.0e7f,     16777216.0f, 4.2949673e9f, 1.0e10f,
                               1.0e15f,   3.0e38f,    1.0e-30f,  5.0e-13f,   4.9e-7f,     5.0e-7f,    0.00015f,
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max()};
  // Each field's bounds: powers of ten and the floats next to them (the
  // largest value of an integer part that fits and the first that does
  // not, for every width and number of places), and the scaled integers
  // about 2^32, where the digits turn from 32-bit to 64-bit steps.
  for (int k = -13; k <= 16; ++k) {
    const float p = static_cast<float>(std::pow(10.0, k));
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1.0e30f)});
  }
  for (int d = 0; d <= 12; ++d) {
    const float t = static_cast<float>(4294967296.0 / std::pow(10.0, d));
    values.insert(values.end(), {t, std::nextafter(t, 0.0f), std::nextafter(t, 1.0e30f)});
  }
  const std::size_t n_finite = values.size();
  for (std::size_t i = 0; i < n_finite; ++i) values.push_back(-values[i]);
  const std::size_t n_signed = values.size();
  values.insert(values.end(), {inf, -inf, std::numeric_limits<float>::quiet_NaN()});
  const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 20, 30, 45, 64};
  for (int w : widths)
    for (int d = 0; d <= 15 && d < w + 2; ++d) {
      const std::string fmt = "(f" + std::to_string(w) + "." + std::to_string(d) + ")";
      const std::span<const float> v(values);
      // One field to a record: each against the statement and the model.
      std::vector<std::string> got;
      ff::append_fixed_records(got, v, 1, w, d);
      ASSERT_EQ(got.size(), values.size()) << fmt;
      for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(got[i], ff::write(fmt, {values[i]})) << values[i] << " under " << fmt;
        if (i < n_signed) {
          ASSERT_EQ(got[i], fixed_field_model(values[i], w, d, false)) << values[i] << " under " << fmt;
        }
      }
      // The whole column after a first field of other width and places, in
      // one record of the separated writer.
      const int w0 = w > 3 ? w - 3 : w + 5, d0 = d > 0 ? d - 1 : 2;
      const float first = values[n_finite + 3];
      std::string text;
      ff::append_separated_fixed_record_text(text, first, w0, d0, "\t", v, w, d);
      std::string want = fixed_field_model(first, w0, d0, false);
      for (const std::string& f : got) want += "\t" + f;
      ASSERT_EQ(text, want + "\n") << fmt << " after f" << w0 << "." << d0;
    }
}

// The column writers and the statement against printf's digits on many
// values, for every width and number of places of the profile files' and
// listings' fields (and the widths about 8 columns, from which on the
// statement forms the values of up to 7 digits as one word):
// scaled integers of every digit count up to 9, halves at the last place
// kept, the integers next to each power of ten (the carry of 9.9995 into a
// new digit), values about the largest that fit with and without a sign,
// signed zeros, values that round to zero, subnormal and huge values, and
// random bit patterns, each under SP too. The columns go through the three writers of a
// file's text: fields with a blank between them, side by side, and after a
// first field with a tab between them (a field written wrongly into its
// neighbour's columns shows in the last two).
TEST(FortranFormatWrite, ColumnFieldsMatchTheStatementOnManyValues) {
  std::mt19937 rng(20270103);
  for (int d = 0; d <= 7; ++d) {
    const double scale = std::pow(10.0, d);
    std::vector<float> values = {0.0f, -0.0f, 4.0e-45f, -1.0e-38f, 3.0e38f, -3.0e38f};
    for (int digits = 1; digits <= 9; ++digits) {
      const double top = std::pow(10.0, digits);
      std::uniform_real_distribution<double> within(top / 10.0, top);
      for (int k = 0; k < 60; ++k) {
        const double m = std::floor(within(rng));
        values.push_back(static_cast<float>(m / scale));
        values.push_back(static_cast<float>((m + 0.5) / scale));
      }
      for (double m : {top - 1.0, top - 0.5, top, top + 0.5}) values.push_back(static_cast<float>(m / scale));
      const float at = static_cast<float>(top / scale);
      values.insert(values.end(), {std::nextafter(at, 0.0f), std::nextafter(at, 1.0e30f)});
    }
    for (double half : {0.4, 0.5, 0.6}) values.push_back(static_cast<float>(half / scale));
    std::uniform_int_distribution<std::uint32_t> bits(0x30000000u, 0x4c000000u);  // about 5e-10 to 3e7
    for (int k = 0; k < 600; ++k) {
      const std::uint32_t b = bits(rng);
      float x;
      std::memcpy(&x, &b, sizeof x);
      values.push_back(x);
    }
    const std::size_t unsigned_values = values.size();
    for (std::size_t i = 0; i < unsigned_values; ++i) values.push_back(-values[i]);
    std::shuffle(values.begin(), values.end(), rng);
    for (int w = std::max(d + 1, 6); w <= 14; ++w) {
      const std::string fmt = "(f" + std::to_string(w) + "." + std::to_string(d) + ")";
      std::vector<std::string> want;
      const std::string plus_fmt = "(sp," + fmt.substr(1);
      for (float x : values) {
        want.push_back(ff::write(fmt, {x}));
        ASSERT_EQ(want.back(), fixed_field_model(x, w, d, false)) << x << " under " << fmt;
        // (The plus sign takes the minus sign's column.)
        ASSERT_EQ(ff::write(plus_fmt, {x}), fixed_field_model(x, w, d, true)) << x << " under " << plus_fmt;
      }
      const int per = 7;
      std::string blank_sep = "kept\n", adjacent = "kept\n", separated = "kept\n";
      std::string want_blank = blank_sep, want_adjacent = adjacent, want_separated = separated;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const bool last = (i + 1) % per == 0 || i + 1 == values.size();
        want_blank += want[i] + (last ? "\n" : " ");
        want_adjacent += want[i] + (last ? "\n" : "");
      }
      ff::append_fixed_records_text(blank_sep, values, per, w, d);
      ff::append_adjacent_fixed_records_text(adjacent, values, per, w, d);
      // Rows of a first value under F12.4 and per - 1 values under Fw.d.
      const std::size_t rows = values.size() / per;
      for (std::size_t r = 0; r < rows; ++r) {
        want_separated += ff::write("(f12.4)", {values[r * per]});
        for (int k = 1; k < per; ++k) want_separated += "\t" + want[r * per + static_cast<std::size_t>(k)];
        want_separated += "\n";
      }
      ff::append_separated_fixed_records_text(separated, std::span<const float>(values).first(rows * per), per, 12, 4,
                                              "\t", w, d);
      ASSERT_EQ(blank_sep, want_blank) << fmt;
      ASSERT_EQ(adjacent, want_adjacent) << fmt;
      ASSERT_EQ(separated, want_separated) << fmt;
    }
  }
}

// A table's records of tab-separated fixed columns formed at once are the
// records of the statement "(Fw0.d0,n(a,Fw.d))" for each row in turn, after
// what the text holds: values of every kind, rows of one value and of
// several, widths too narrow for some values, another separator, F0.d
// fields (whose width follows the value), wide rows, and no row at all.
TEST(FortranFormatWrite, SeparatedFixedRowsAreTheRecordsOfEachRow) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> pool = {15.02f,  152.0f,  -2511.8f,   0.0f,    -0.0f,      0.00005f, -0.5f,  99.99995f,
                                   1.0e7f,  -2.5e6f, 123456.79f, 3.0e38f, 5.0e-7f,    -4.9e-7f, inf,    -inf,
                                   std::numeric_limits<float>::quiet_NaN(), 9999.5f, -999.95f, 4.2949673e9f};
  struct Case {
    int w0, d0, w, d;
    std::size_t per_row;
    const char* sep;
  };
  const Case cases[] = {{12, 4, 8, 1, 5, "\t"}, {12, 4, 8, 0, 5, "\t"},  {12, 4, 10, 4, 5, "\t"}, {12, 4, 8, 2, 1, "\t"},
                        {6, 1, 5, 3, 3, " | "},  {12, 4, 11, 2, 2, ""},   {0, 3, 0, 2, 3, "\t"},  {7, 2, 0, 1, 2, "\t"},
                        {12, 4, 11, 2, 61, "\t"}, {3, 0, 2, 1, 4, "\t"}};
  for (const Case& c : cases) {
    const std::string fmt = "(f" + std::to_string(c.w0) + "." + std::to_string(c.d0) + "," +
                            std::to_string(std::max<std::size_t>(c.per_row - 1, 1)) + "(a,f" + std::to_string(c.w) +
                            "." + std::to_string(c.d) + "))";
    for (std::size_t nrows : {std::size_t{0}, std::size_t{1}, pool.size()}) {
      std::vector<float> rows;
      std::string want = "kept\n";
      for (std::size_t r = 0; r < nrows; ++r) {
        std::vector<ff::out_item> items;
        for (std::size_t k = 0; k < c.per_row; ++k) {
          const float x = pool[(r + 7 * k) % pool.size()];
          rows.push_back(x);
          if (k > 0) items.emplace_back(std::string(c.sep));
          items.emplace_back(x);
        }
        const std::vector<std::string> rec = ff::write_records(fmt, items);
        ASSERT_EQ(rec.size(), 1u) << fmt;
        want += rec[0] + "\n";
      }
      std::string text = "kept\n";
      ff::append_separated_fixed_records_text(text, rows, c.per_row, c.w0, c.d0, c.sep, c.w, c.d);
      ASSERT_EQ(text, want) << fmt << ", " << nrows << " rows";
    }
  }
}

// A format text is looked up by its address first: a buffer rewritten in
// place (same address, same length, other descriptors) must be read anew
// each time, as must a text of the same characters at another address.
TEST(FortranFormatWrite, FormatRewrittenInItsBufferIsReadAnew) {
  struct Case {
    const char* fmt;
    const char* want;  // of 7 and 2.5
  };
  const Case cases[] = {{"(i3,1x,f5.1)", "  7   2.5"}, {"(i5,1x,f5.2)", "    7  2.50"},
                        {"(i2,2x,f5.3)", " 7  2.500"}, {"(i3,1x,f5.1)", "  7   2.5"}};
  std::string fmt = cases[0].fmt;
  const char* at = fmt.data();
  for (const Case& c : cases) {
    fmt.replace(0, fmt.size(), c.fmt);
    ASSERT_EQ(fmt.data(), at);
    EXPECT_EQ(ff::write(fmt, {7, 2.5f}), c.want) << c.fmt;
    EXPECT_EQ(ff::write(std::string(c.fmt), {7, 2.5f}), c.want) << c.fmt << " elsewhere";
  }
}

// Parsed formats are kept for the statements that come again: a malformed
// text must fail at every statement (on every path), also after a sound text
// has stood in its buffer, and formats built at run time, more of them than
// are kept, must each be written by their own text while the constant ones
// written between them stay right.
TEST(FortranFormatWrite, KeptFormatsFailAgainAndStayRightPastTheirBound) {
  std::string fmt = "(I3,F6)";
  ff::io_status st;
  ff::write_records(fmt, {1, 2.5f}, &st);
  ASSERT_GT(st.iostat, 0);
  const std::string message = st.message;
  EXPECT_FALSE(message.empty());
  for (const char* text : {"(I3,F6.1)", "(I3,F6)", "(I3,F6.1)", "(I3,F6)"}) {
    fmt.replace(0, fmt.size(), text);
    const bool bad = std::strcmp(text, "(I3,F6)") == 0;
    ff::write_records(fmt, {1, 2.5f}, &st);
    EXPECT_EQ(st.iostat > 0, bad) << text;
    EXPECT_EQ(st.message, bad ? message : std::string()) << text;
    EXPECT_EQ(ff::check_format(fmt).iostat > 0, bad) << text;
    if (bad) {
      EXPECT_THROW(ff::write(fmt, {1, 2.5f}), std::invalid_argument);
      EXPECT_GT(ff::write_unit(6, fmt, {1, 2.5f}), 0);
    } else {
      EXPECT_EQ(ff::write(fmt, {1, 2.5f}), "  1   2.5");
    }
  }

  auto padded = [](std::string s, int w) { return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s; };
  static const char constant[] = "(A,I2)";
  for (int k = 0; k < 6000; ++k) {
    const int w = 3 + k % 20, x = 1 + (k / 20) % 30, f = 5 + k / 600;
    const std::string built = "(I" + std::to_string(w) + "," + std::to_string(x) + "X,F" + std::to_string(f) + ".2)";
    ASSERT_EQ(ff::write(built, {7, 0.5f}), padded("7", w) + std::string(static_cast<std::size_t>(x), ' ') + padded("0.50", f))
        << built;
    if (k % 97 == 0) {
      ASSERT_EQ(ff::write(constant, {"n=", k % 100}), "n=" + padded(std::to_string(k % 100), 2)) << k;
    }
  }
}

TEST(FortranFormatRead, FieldsAndImpliedDecimals) {
  int n = 0;
  float x = 0;
  std::string s;
  ASSERT_TRUE(ff::read(" 12   3.5 abc", "(I3,F6.0,A)", {n, x, s}));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(x, 3.5f);
  EXPECT_EQ(s, " abc");
  ASSERT_TRUE(ff::read("12345", "(F5.2)", {x}));
  EXPECT_EQ(x, 123.45f);
  ff::io_status st = ff::read("1x", "(I3)", {n});
  EXPECT_GT(st.iostat, 0);
  EXPECT_EQ(st.message, "Bad value during integer read");
}

// Reals of few digits and small powers of ten take a short conversion: every
// value must be the correctly rounded one, as the full conversion gives it,
// in single and double precision, with implied decimals, exponents and signs,
// at the limits of the short path and just beyond them.
TEST(FortranFormatRead, RealsAreCorrectlyRounded) {
  random_bits next(12345);
  char text[64], field[64];
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + static_cast<int>(next() % 17);
    std::string m;
    for (int k = 0; k < digits; ++k) m.push_back(static_cast<char>('0' + next() % 10));
    const int point = static_cast<int>(next() % (digits + 1));
    const int ex = static_cast<int>(next() % 61) - 30;
    const bool neg = next() % 2;
    const bool with_exp = next() % 3 == 0;
    std::string f = std::string(neg ? "-" : "") + m.substr(0, point) + "." + m.substr(point);
    std::snprintf(text, sizeof text, "%se%d", f.c_str(), with_exp ? ex : 0);
    if (with_exp) f += "E" + std::to_string(ex);
    std::snprintf(field, sizeof field, "(F%zu.0)", f.size());
    float x = 0, want_x = 0;
    double y = 0, want_y = 0;
    ASSERT_TRUE(ff::read(f, field, {x}));
    ASSERT_TRUE(ff::read(f, field, {y}));
    // (Values beyond the range of floats read as infinities, tested elsewhere.)
    if (std::from_chars(text, text + std::strlen(text), want_x).ec == std::errc()) {
      ASSERT_EQ(std::memcmp(&x, &want_x, sizeof x), 0) << f << " as float";
    }
    std::from_chars(text, text + std::strlen(text), want_y);
    ASSERT_EQ(std::memcmp(&y, &want_y, sizeof y), 0) << f << " as double";
  }
  // Texts of 8 to 15 digits on and next to a point halfway between two
  // floats (ties go to the even one), under F and as the field readers take
  // them: the value is that of one rounding, never of two.
  for (const char* t : {"16777217", "16777219", "16777217.0000001", "16777216.9999999", "33554434", "33554438",
                        "8388608.5", "8388609.5", "8388608.50000001", "8388608.49999999", "-8388609.5",
                        "0.000000000000000000001234567891", "123456789012345", "1234567890123456e-5",
                        "4294967296.5", "9.99999999999999e21", "0.1000000014901161"}) {
    float want = 0, got = 0, field = 0;
    ASSERT_EQ(std::from_chars(t, t + std::strlen(t), want).ec, std::errc()) << t;
    const std::string fmt = "(F" + std::to_string(std::strlen(t)) + ".0)";
    ASSERT_TRUE(ff::read(t, fmt, {got})) << t;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << " read " << got << " for " << want;
    ASSERT_EQ(ff::read_real_field(t, field), 0) << t;
    EXPECT_EQ(std::memcmp(&field, &want, sizeof field), 0) << t;
  }
  // Implied decimals: no point in the field.
  float x = 0;
  ASSERT_TRUE(ff::read("  1234567", "(F9.10)", {x}));
  EXPECT_EQ(x, 1234567e-10f);
  ASSERT_TRUE(ff::read("9999999", "(F7.3)", {x}));
  EXPECT_EQ(x, 9999.999f);
  ASSERT_TRUE(ff::read("16777217", "(F8.0)", {x}));
  EXPECT_EQ(x, 16777216.0f);
}

// The single-field readers read a field as the format's Fw.0 and Iw read
// it, value and status: random fields of blanks, tabs, signs, digits,
// points, exponents and stray characters, most of them plain numbers.
TEST(FortranFormatRead, FieldReadersReadAsTheFormatReads) {
  random_bits next(4242);
  const char plain[] = "0123456789000.  ", odd[] = "0123456789.+-eEdD \tx";
  for (int i = 0; i < 200000; ++i) {
    const bool simple = next() % 4 != 0;
    std::string f(1 + next() % 16, ' ');
    for (char& c : f) c = simple ? plain[next() % (sizeof plain - 1)] : odd[next() % (sizeof odd - 1)];
    if (next() % 3 == 0) f.insert(f.find_first_not_of(' ') == std::string::npos ? 0 : f.find_first_not_of(' '), 1, next() % 2 ? '-' : '+');
    const std::string fmt_f = "(F" + std::to_string(f.size()) + ".0)", fmt_i = "(I" + std::to_string(f.size()) + ")";
    float x = 7.0f, want_x = 7.0f;
    int k = 7, want_k = 7;
    // (The format's own walk: read_records, as read takes such a field by
    // the field readers themselves.)
    const std::span<const std::string> rec(&f, 1);
    const int st = ff::read_real_field(f, x),
              want_st = ff::read_records(rec, fmt_f, std::vector<ff::in_item>{want_x}).iostat;
    ASSERT_EQ(st != 0, want_st != 0) << "'" << f << "'";
    if (st == 0) {
      ASSERT_EQ(std::memcmp(&x, &want_x, sizeof x), 0) << "'" << f << "' read " << x << " for " << want_x;
    }
    const int sti = ff::read_int_field(f, k),
              want_sti = ff::read_records(rec, fmt_i, std::vector<ff::in_item>{want_k}).iostat;
    ASSERT_EQ(sti != 0, want_sti != 0) << "'" << f << "'";
    if (sti == 0) { ASSERT_EQ(k, want_k) << "'" << f << "'"; }
  }
}

// A record read with a format of I and F fields, X and TR (taken in one
// pass) gives the values and the status of the format's walk (read_records
// of the one record): implied decimals with and without a point, exponents,
// embedded blanks, signs alone, fields past the record's end, values that do
// not read or overflow, fewer items than fields and more, arrays, and the
// formats and items the one pass leaves to the walk (BZ, T, E, A, doubles).
TEST(FortranFormatRead, FlatFormatsReadAsTheWalk) {
  struct Case {
    const char* rec;
    const char* fmt;
    const char* items;  // i int, f float, d double, I four ints, F four floats
  };
  const Case cases[] = {
      {"   2   7   2        459.98         32.40    1  0.0000  0.0000  0.0000", "(3i4,2f14.2,i5,3f8.4)", "iiiffifff"},
      {"  -4   2  12       1951.08         65.83    1", "(3i4,2f14.2,i5,3f8.4)", "iiiffifff"},
      {"   12345  -12345", "(2f8.3)", "ff"},
      {"  12.345  1.2345", "(2f8.3)", "ff"},
      {" 1.5E+02 -2.5d-1", "(2f8.2)", "ff"},
      {"  1 2 -3 4", "(2i5)", "ii"},
      {"  1 2  3.4 5", "(f6.1,f6.2)", "ff"},
      {"   -   +", "(f4.1,i4)", "fi"},
      {"  -0.0", "(f6.2)", "f"},
      {"  12", "(i4,f8.2,i3)", "ifi"},
      {"", "(i4,f8.2)", "if"},
      {"xx 12  3.5", "(2x,i3,tr2,f4.1)", "if"},
      {"  x1", "(i4)", "i"},
      {"  1.5.2", "(f8.2)", "f"},
      {" 99999999999", "(i12)", "i"},
      {"   1   2", "(i4)", "ii"},
      {"   1   2   3", "(3i4)", "i"},
      {"   1   2   3   4 1.0 2.0 3.0 4.0", "(4i4,4f4.1)", "IF"},
      {"   1   2   3   4", "(4i4,f4.1)", "IF"},
      {"   5 2.5", "(i4,f4)", "if"},
      {" 1 2", "(bz,i4)", "i"},
      {"   1  23", "(t6,i3)", "i"},
      {"  1.5E+02", "(e9.2)", "f"},
      {"   1  2.5", "(i4,f5.1)", "id"},
      {"   1  2.5", "(i4,f5.1)", "if"},
      {"   1  2.5", "(i4,f5.1)", "fi"},
      {"   1  2.5", "(i4,f5.1)", "ii"},
      // The usual field read in one pass, next to the fields it leaves to
      // the general reading: implied decimals against a point at either
      // end, leading zeros, a tab, 7 and 8 significant digits, 10 and 11
      // digits after the point, blanks after the number.
      {"     -.5      +5.   00012.50  -0.0000", "(f8.3,f8.3,f10.3,f9.2)", "ffff"},
      {"\t   12.5    1234567   12345678", "(f8.1,f11.2,f11.2)", "fff"},
      {" 1234567. 12345678. 0.1234567 0.12345678", "(f9.1,f10.1,f10.1,f11.1)", "ffff"},
      {"0.0000000001 0.00000000001 0.00000000000", "(f12.0,f14.0,f14.0)", "fff"},
      {"   12.5     7   ", "(f8.2,f8.2)", "ff"},
      {"  0000000000123", "(f15.2)", "f"},
      {"   .   -  +.", "(f4.1,f4.1,f4.1)", "fff"},
  };
  struct values {
    int i[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    float f[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    double d[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    std::vector<ff::in_item> items(const char* spec) {
      std::vector<ff::in_item> it;
      int ni = 0, nf = 0, nd = 0;
      for (const char* c = spec; *c; ++c) {
        if (*c == 'i') it.emplace_back(i[ni++]);
        if (*c == 'f') it.emplace_back(f[nf++]);
        if (*c == 'd') it.emplace_back(d[nd++]);
        if (*c == 'I') it.emplace_back(std::span<int>(i + ni, 4)), ni += 4;
        if (*c == 'F') it.emplace_back(std::span<float>(f + nf, 4)), nf += 4;
      }
      return it;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.rec + "' " + c.fmt + " " + c.items);
    values fast, walk;
    const std::vector<ff::in_item> fast_items = fast.items(c.items), walk_items = walk.items(c.items);
    const std::string rec = c.rec;
    const ff::io_status got = ff::read(rec, c.fmt, fast_items);
    const ff::io_status want = ff::read_records(std::span<const std::string>(&rec, 1), c.fmt, walk_items);
    EXPECT_EQ(got.iostat, want.iostat);
    EXPECT_EQ(got.message, want.message);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(fast.i[k], walk.i[k]) << "int " << k;
      EXPECT_EQ(std::memcmp(&fast.f[k], &walk.f[k], sizeof(float)), 0) << "float " << k << ": " << fast.f[k];
      EXPECT_EQ(std::memcmp(&fast.d[k], &walk.d[k], sizeof(double)), 0) << "double " << k;
    }
  }
  // The values themselves for a line of the one pass.
  values v;
  ASSERT_EQ(ff::read("   12345  12.345  -2   1", "(2f8.3,2i4)", v.items("ffii")).iostat, 0);
  EXPECT_EQ(v.f[0], 12.345f);
  EXPECT_EQ(v.f[1], 12.345f);
  EXPECT_EQ(v.i[0], -2);
  EXPECT_EQ(v.i[1], 1);
}

// ---------------------------------------------------------------- golden table

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t a = 0;
  for (;;) {
    std::size_t b = line.find('\t', a);
    f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) return f;
    a = b + 1;
  }
}

template <class T>
T number(std::string_view s) {
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) ADD_FAILURE() << "bad number in fixture: " << s;
  return v;
}

template <class T>
std::vector<T> numbers(const std::string& s) {
  std::vector<T> v;
  std::size_t a = 0;
  for (;;) {
    std::size_t b = s.find(',', a);
    v.push_back(number<T>(std::string_view(s).substr(a, b == std::string::npos ? std::string::npos : b - a)));
    if (b == std::string::npos) return v;
    a = b + 1;
  }
}

// The items of one output case, with the storage they refer to.
struct out_items {
  std::deque<std::string> texts;
  std::deque<std::vector<int>> ints;
  std::deque<std::vector<float>> floats;
  std::deque<std::vector<double>> doubles;
  std::vector<ff::out_item> items;

  explicit out_items(const std::vector<std::string>& specs) {
    for (const std::string& sp : specs) {
      const char tag = sp[0];
      const std::string v = sp.substr(2);
      switch (tag) {
        case 'i': items.emplace_back(number<int>(v)); break;
        case 'j': items.emplace_back(number<long long>(v)); break;
        case 'f': items.emplace_back(number<float>(v)); break;
        case 'd': items.emplace_back(number<double>(v)); break;
        case 'b': items.emplace_back(v == "T"); break;
        case 's': items.emplace_back(std::string_view(texts.emplace_back(v))); break;
        case 'c':
        case 'z': {
          const std::size_t c = v.find(':');
          if (tag == 'c')
            items.emplace_back(std::complex<float>(number<float>(v.substr(0, c)), number<float>(v.substr(c + 1))));
          else
            items.emplace_back(
                std::complex<double>(number<double>(v.substr(0, c)), number<double>(v.substr(c + 1))));
          break;
        }
        case 'I': items.emplace_back(std::span<const int>(ints.emplace_back(numbers<int>(v)))); break;
        case 'F': items.emplace_back(std::span<const float>(floats.emplace_back(numbers<float>(v)))); break;
        case 'D': items.emplace_back(std::span<const double>(doubles.emplace_back(numbers<double>(v)))); break;
        default: ADD_FAILURE() << "unknown item " << sp;
      }
    }
  }
};

std::string hex_bits(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, 4);
  char b[16];
  std::snprintf(b, sizeof b, "%08X", u);
  return b;
}
std::string hex_bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, 8);
  char b[24];
  std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(u));
  return b;
}

// The targets of one input case, preset as the generator presets them, and
// their values afterwards in the fixture's notation.
struct in_items {
  struct slot {
    char type;
    int len = -1;
    int i = -999;
    long long j = -999;
    float f = -999.0f;
    double d = -999.0;
    bool b = true;
    std::complex<float> c{-999.0f, -999.0f};
    std::complex<double> z{-999.0, -999.0};
    std::string s = "unset";
  };
  std::deque<slot> slots;
  std::vector<ff::in_item> items;

  explicit in_items(const std::string& types) {
    for (std::size_t k = 0; k < types.size();) {
      slot& sl = slots.emplace_back();
      sl.type = types[k++];
      if (sl.type == 's') {
        std::size_t e = k;
        while (e < types.size() && std::isdigit(static_cast<unsigned char>(types[e]))) ++e;
        sl.len = std::stoi(types.substr(k, e - k));
        k = e;
      }
    }
    for (slot& sl : slots) {
      switch (sl.type) {
        case 'i': items.emplace_back(sl.i); break;
        case 'j': items.emplace_back(sl.j); break;
        case 'f': items.emplace_back(sl.f); break;
        case 'd': items.emplace_back(sl.d); break;
        case 'b': items.emplace_back(sl.b); break;
        case 'c': items.emplace_back(sl.c); break;
        case 'z': items.emplace_back(sl.z); break;
        case 's': items.push_back(ff::in_item::text(sl.s, sl.len)); break;
      }
    }
  }

  std::vector<std::string> values() const {
    std::vector<std::string> v;
    for (const slot& sl : slots) {
      switch (sl.type) {
        case 'i': v.push_back(std::to_string(sl.i)); break;
        case 'j': v.push_back(std::to_string(sl.j)); break;
        case 'f': v.push_back(hex_bits(sl.f)); break;
        case 'd': v.push_back(hex_bits(sl.d)); break;
        case 'b': v.push_back(sl.b ? "T" : "F"); break;
        case 'c': v.push_back(hex_bits(sl.c.real()) + ":" + hex_bits(sl.c.imag())); break;
        case 'z': v.push_back(hex_bits(sl.z.real()) + ":" + hex_bits(sl.z.imag())); break;
        case 's': v.push_back(sl.s); break;
      }
    }
    return v;
  }
};

std::vector<std::string> golden_lines() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/fortran_format_golden.txt", std::ios::binary);
  EXPECT_TRUE(in.good()) << "fixture fortran_format_golden.txt not found";
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string show(const std::vector<std::string>& recs) {
  std::string r;
  for (const auto& x : recs) r += "\n  |" + x + "|";
  return r;
}

}  // namespace

// Every output case of the table: the records written, byte for byte, or an
// error where gfortran reports one.
TEST(FortranFormatGolden, OutputMatchesGfortran) {
  const auto lines = golden_lines();
  int cases = 0, failures = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind("W\t", 0) != 0) continue;
    ++cases;
    const auto f = split_tabs(lines[k]);
    const std::string fmt = f[1];
    std::vector<std::string> expect;
    bool error = false;
    std::size_t m = k + 1;
    for (; m < lines.size() && (lines[m][0] == '|' || lines[m] == "!error"); ++m) {
      if (lines[m] == "!error") error = true;
      else expect.push_back(lines[m].substr(1));
    }
    out_items it(std::vector<std::string>(f.begin() + 2, f.end()));
    ff::io_status st;
    auto got = ff::write_records(fmt, it.items, &st);
    bool ok = error ? st.iostat > 0 : (st.iostat == 0 && got == expect);
    if (!ok && ++failures <= 40)
      ADD_FAILURE() << "line " << k + 1 << ": " << lines[k] << "\n expected" << (error ? " an error" : show(expect))
                    << "\n got (iostat " << st.iostat << " " << st.message << ")" << show(got);
  }
  EXPECT_GT(cases, 2000);
  EXPECT_EQ(failures, 0) << "of " << cases << " output cases";
}

// Every input case of the table: the iostat sign and, on success, the values
// read, bit for bit (items not reached keep their preset values).
TEST(FortranFormatGolden, InputMatchesGfortran) {
  const auto lines = golden_lines();
  int cases = 0, failures = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind("R\t", 0) != 0) continue;
    ++cases;
    const auto f = split_tabs(lines[k]);
    const std::string fmt = f[1];
    const int nrec = std::stoi(f[3]);
    std::vector<std::string> recs;
    std::size_t m = k + 1;
    for (; m < lines.size() && lines[m][0] == '|'; ++m) recs.push_back(lines[m].substr(1));
    const auto expect = split_tabs(lines[m]);
    in_items it(f[2]);
    ff::io_status st = nrec == 0 ? ff::read(recs.at(0), fmt, it.items) : ff::read_records(recs, fmt, it.items);
    const int sign = st.iostat > 0 ? 1 : st.iostat < 0 ? -1 : 0;
    const auto got = it.values();
    bool ok = sign == std::stoi(expect[1]);
    if (ok && sign == 0) ok = got == std::vector<std::string>(expect.begin() + 2, expect.end());
    if (!ok && ++failures <= 40) {
      std::string g;
      for (const auto& v : got) g += "\t" + v;
      ADD_FAILURE() << "line " << k + 1 << ": " << lines[k] << show(recs) << "\n expected: " << lines[m]
                    << "\n got iostat " << st.iostat << " (" << st.message << ")" << g;
    }
  }
  EXPECT_GT(cases, 100);
  EXPECT_EQ(failures, 0) << "of " << cases << " input cases";
}

// ---------------------------------------------------------------- behaviour the table cannot show

TEST(FortranFormatParse, TextsAsTheProgramsWriteThem) {
  // Outer parentheses optional, descriptors in either case, blanks inside.
  EXPECT_EQ(ff::write("8(F7.3,1X)", {1.0f, 2.0f}), ff::write("(8(F7.3,1X))", {1.0f, 2.0f}));
  EXPECT_EQ(ff::write("(1x,a,f8.4)", {"R =", 0.5f}), " R =  0.5000");
  EXPECT_EQ(ff::write(" ( I 5 , 2 X , f 6 . 2 ) ", {7, 1.5f}), "    7    1.50");
  // A format built at run time.
  const std::string fmt = "(i4,f5.0,tr1,a" + std::to_string(3) + ")";
  EXPECT_EQ(ff::write(fmt, {12, 3.0f, "abcd"}), "  12   3. abc");
  EXPECT_EQ(ff::write("I5,F8.2", {1, 2.0f}), "    1    2.00");
  EXPECT_TRUE(ff::check_format("(T29,A,2X,A,3F12.5,3I4,2F12.5)"));
  EXPECT_TRUE(ff::check_format("*"));
  for (const char* bad : {"(I5", "(F8)", "(Q5)", "(I5))", "('abc)", "(2'x')", "(E10.3E0)", "(T0)", "(-2I3)"}) {
    ff::io_status st = ff::check_format(bad);
    EXPECT_GT(st.iostat, 0) << bad;
    EXPECT_FALSE(st.message.empty()) << bad;
  }
  EXPECT_THROW(ff::write("(I5", {1}), std::invalid_argument);
  // Groups nest up to 100 deep within the format's own parentheses; deeper
  // (a format line of a file made of thousands of parentheses overflowed the
  // stack) is an error.
  auto nested = [](int n) { return std::string(static_cast<std::size_t>(n), '(') + "I3" + std::string(static_cast<std::size_t>(n), ')'); };
  EXPECT_EQ(ff::write(nested(101), {7}), "  7");
  for (int n : {102, 100000}) {
    const ff::io_status st = ff::check_format(nested(n));
    EXPECT_GT(st.iostat, 0) << n;
    EXPECT_NE(st.message.find("Too many nested parentheses"), std::string::npos) << st.message;
  }
}

// Quoted texts of a format: a doubled quote stands for one, the other quote
// and separators inside are text, and a text that never closes (also one
// whose last quote is doubled) is an error.
TEST(FortranFormatParse, QuotedTextsWithDoubledQuotes) {
  const struct {
    const char* fmt;
    const char* record;
  } cases[] = {
      {"('It''s',I2)", "It's 7"},
      {"(\"say \"\"hi\"\"\",I2)", "say \"hi\" 7"},
      {"('''',I2,'''')", "' 7'"},
      {"('',I2,'')", " 7"},
      {"('a,b/(c):d\"',I2)", "a,b/(c):d\" 7"},
      {"(\"it's\",I2)", "it's 7"},
      {"('''''',I2)", "'' 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ff::write(c.fmt, {7}), c.record) << c.fmt;
  for (const char* bad : {"('ab'')", "('''", "(\"ab)", "(I2,'x''y)"})
    EXPECT_GT(ff::check_format(bad).iostat, 0) << bad;
}

// Blanks between the items are skipped wherever they stand: after a quoted
// text, after a Hollerith text that holds a quote (which opens no quoted
// text), or only inside texts, where they are kept.
TEST(FortranFormatParse, BlanksOutsideTextsAreSkippedWhereverTheyStand) {
  const struct {
    const char* fmt;
    const char* record;
  } cases[] = {
      {"('a b',2I2)", "a b 7 8"},
      {"('a b', I2,I2)", "a b 7 8"},
      {"('x',I2, 'y z',I2)", "x 7y z 8"},
      {"(1H',I2, I2)", "' 7 8"},
      {"(3Ha'b,I2 ,I2)", "a'b 7 8"},
      {"(2H\" ,I2,\t I2)", "\"  7 8"},
      {"(\"'\",I2, I2)", "' 7 8"},
      {"('''', I2,I2)", "' 7 8"},
      {"(I2,\t'q',I2)", " 7q 8"},
      {"(i 2, 1 x, i2)", " 7  8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ff::write(c.fmt, {7, 8}), c.record) << c.fmt;
    EXPECT_TRUE(ff::check_format(c.fmt)) << c.fmt;
  }
  // A blank inside a descriptor's number is skipped too; one in a bad
  // format still leaves it bad.
  for (const char* bad : {"(1H', I2, Q2)", "('a b', I 2 .)", "(I2, 'x)"})
    EXPECT_GT(ff::check_format(bad).iostat, 0) << bad;
}

TEST(FortranFormatWrite, ErrorsReportedThroughStatus) {
  ff::io_status st;
  auto recs = ff::write_records("(I5)", {1.5f}, &st);
  EXPECT_GT(st.iostat, 0);
  EXPECT_EQ(st.message, "Expected INTEGER for item 1 in formatted transfer, got REAL");
  ff::write_records("(2I3,F6.1)", {1, 2, 3}, &st);
  EXPECT_EQ(st.message, "Expected REAL for item 3 in formatted transfer, got INTEGER");
  // No data descriptor to take the items: an error, never an endless loop.
  ff::write_records("('abc')", {1}, &st);
  EXPECT_GT(st.iostat, 0);
  ff::write_records("(I3,('x'))", {1, 2}, &st);
  EXPECT_GT(st.iostat, 0);
  EXPECT_THROW(ff::write("(A)", {1}), std::invalid_argument);
  ff::write_records("(I3)", {1}, &st);
  EXPECT_EQ(st.iostat, 0);
  EXPECT_TRUE(st.message.empty());
}

// A statement whose format is a plain run of I, F, E, A, X, TR and literals
// (groups included) writes the record the format's full walk writes: the
// same statement under "(SS,...)", which changes nothing but is walked
// descriptor by descriptor, gives the same records and the same status.
// Values of every kind (signed zeros, ties, NaN, infinities, huge and tiny,
// random), texts shorter, as long as and longer than their field, fewer
// items than descriptors, items of the wrong kind and records too long.
TEST(FortranFormatWrite, PlainFormatsWriteWhatTheWalkWrites) {
  random_bits next(20261231);
  const double specials[] = {0.0, -0.0, 0.5, -0.5, 0.125, 2.5, 0.00005, 99.99995, 1234.5678, -1234.5678, 1.0e7,
                             9.999999e9, 1.0e30, -1.0e-30, 3.0e38, 1.0e300,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  auto real = [&]() -> double {
    switch (next() % 4) {
      case 0: return specials[next() % std::size(specials)];
      case 1: return std::ldexp(static_cast<double>(next() % (1u << 24)), static_cast<int>(next() % 60) - 40);
      case 2: return (next() % 2 ? -1.0 : 1.0) * static_cast<double>(next() % 100000) / std::pow(10.0, next() % 7);
      default: return std::ldexp(static_cast<double>(next()), static_cast<int>(next() % 200) - 100);
    }
  };
  const std::string texts[] = {"", "\t", "ab", "abcdef", "Fe1 ", " (hkl) "};
  const long long ints[] = {0, 7, -7, 99999, -99999, 123456789, -2147483648LL, 9223372036854775807LL};
  // Each format with the kinds of its items: i integer, f float, d double, a text.
  struct Case {
    const char* fmt;
    const char* kinds;
  };
  const Case cases[] = {
      {"(f12.4,4(a,f8.2))", "fafafafaf"},
      {"(f12.4,4(a,f8.2),a,f12.4,a,i8,a,3i3,a,i3)", "fafafafafafaiaiiiai"},
      {"(i5,3f10.5)", "ifff"},
      {"(i5,3f10.5)", "if"},
      {"(2x,a,i3,'|',e12.4,tr3,a8,'|',e10.3e3)", "aidaad"},
      {"(a3,1x,a,2x)", "aa"},
      {"('lit',i3,' end',i4,'|')", ""},
      {"('lit',i3,' end',i4,'|')", "i"},
      {"('lit',i3,' end',i4,'|')", "ii"},
      {"(i0,1x,f0.3,1x,f0.0,1x,i1)", "iddi"},
      {"(3(i4,1x),bn,f6.0)", "iiid"},
      {"(2(a,f5.1,1x))", "afaf"},
      {"(f60.16,e30.20)", "dd"},
      {"(f4.1)", "i"},   // an item of the wrong kind
      {"(i4)", "d"},
      {"(a,i3)", "ia"},
      {"(i3)", "ii"},  // more items than descriptors: a second record
      {"(a,1048570x,a)", "aa"},  // a record past the longest
  };
  for (const Case& c : cases) {
    for (int trial = 0; trial < 400; ++trial) {
      std::vector<ff::out_item> items;
      for (const char* k = c.kinds; *k; ++k) {
        switch (*k) {
          case 'i': items.emplace_back(ints[next() % std::size(ints)]); break;
          case 'f': items.emplace_back(static_cast<float>(real())); break;
          case 'd': items.emplace_back(real()); break;
          default: items.emplace_back(texts[next() % std::size(texts)]); break;
        }
      }
      const std::string walked = std::string("(ss,") + (c.fmt + 1);
      ff::io_status st, want_st;
      const auto got = ff::write_records(c.fmt, items, &st);
      const auto want = ff::write_records(walked, items, &want_st);
      ASSERT_EQ(st.iostat, want_st.iostat) << c.fmt << " (" << c.kinds << ")";
      ASSERT_EQ(st.message, want_st.message) << c.fmt;
      // Records appended to a file's lines: the same records after those there.
      std::vector<std::string> lines{"first"};
      ff::io_status app_st;
      ff::append_records(lines, c.fmt, items, &app_st);
      ASSERT_EQ(app_st.iostat, want_st.iostat) << c.fmt;
      // And to a file's text: the records after its text, each ended by a newline.
      std::string text = "first\n";
      ff::io_status text_st;
      ff::append_records_text(text, c.fmt, items, &text_st);
      ASSERT_EQ(text_st.iostat, want_st.iostat) << c.fmt;
      if (st.iostat != 0) continue;
      ASSERT_EQ(got, want) << c.fmt << " (" << c.kinds << ")";
      ASSERT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), want) << c.fmt;
      std::string want_text = "first\n";
      for (const std::string& r : want) want_text += r + '\n';
      ASSERT_EQ(text, want_text) << c.fmt;
      // The single-record writer takes the same way.
      if (got.size() == 1) {
        ASSERT_EQ(ff::write(c.fmt, items), want[0]) << c.fmt;
      }
    }
  }
}

TEST(FortranFormatWrite, ItemsFromArraysAndFixedLengthTexts) {
  std::vector<double> v{1.0, 2.5, -3.25};
  EXPECT_EQ(ff::write("(3F7.2)", {std::span<const double>(v)}), "   1.00   2.50  -3.25");
  std::vector<std::string> names{"Fe", "O1"};
  EXPECT_EQ(ff::write("(2(A,'|'))", {std::span<const std::string>(names)}), "Fe|O1|");
  // A text of declared length 6 prints padded under A, cut under a shorter
  // declared length.
  EXPECT_EQ(ff::write("(A,'|')", {ff::out_item::text("Fe", 6)}), "Fe    |");
  EXPECT_EQ(ff::write("(A,'|')", {ff::out_item::text("Fe1234", 3)}), "Fe1|");
  // Empty arrays take no descriptor.
  std::vector<int> none;
  EXPECT_EQ(ff::write("(I3,I3)", {std::span<const int>(none), 5}), "  5");
  // The same format text served many times from its parsed form.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ff::write("(I3)", {k}), "  " + std::to_string(k));
}

TEST(FortranFormatRead, TextsWithoutDeclaredLength) {
  std::string a, b;
  ASSERT_TRUE(ff::read("abc  def  ", "(A3,A)", {a, b}));
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "  def");  // the rest of the record, without trailing blanks
  ASSERT_TRUE(ff::read("ab", "(A5)", {a}));
  EXPECT_EQ(a, "ab");
  ASSERT_TRUE(ff::read("hello world", "*", {a, b}));
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b, "world");
  std::vector<float> x(3, -1.0f);
  ASSERT_TRUE(ff::read("1.5 2.5 3.5", "*", {std::span<float>(x)}));
  EXPECT_EQ(x, (std::vector<float>{1.5f, 2.5f, 3.5f}));
}

TEST(FortranFormatRead, StatusMessages) {
  int n = 0;
  float x = 0;
  ff::io_status st = ff::read("  1", "(I3,/,I3)", {n, n});
  EXPECT_EQ(st.iostat, -1);
  EXPECT_EQ(st.message, "End of file");
  st = ff::read("abc", "(F5.1)", {x});
  EXPECT_GT(st.iostat, 0);
  EXPECT_EQ(st.message, "Bad value during floating point read");
  st = ff::read("99999999999", "(I11)", {n});
  EXPECT_EQ(st.message, "Value overflowed during integer read");
  st = ff::read("1.5", "*", {n});
  EXPECT_EQ(st.message, "Bad integer for item 1 in list input");
  st = ff::read("1 2 x", "*", {n, n, x});
  EXPECT_EQ(st.message, "Bad real number in item 3 of list input");
  st = ff::read("", "*", {n});
  EXPECT_EQ(st.iostat, -1);
  st = ff::read("1", "(I5", {n});
  EXPECT_GT(st.iostat, 0);
  EXPECT_FALSE(st.message.empty());
  st = ff::read("1", "(A)", {n});
  EXPECT_EQ(st.message, "Expected CHARACTER for item 1 in formatted transfer, got INTEGER");
}

TEST(FortranFormatRead, SlashesAndReversionConsumeRecords) {
  const std::vector<std::string> recs{"  1  2", "skipped", "  3", "  4  5", "  6"};
  int a = 0, b = 0, c = 0, used = 0;
  ASSERT_TRUE(ff::read_records(recs, "(2I3,/,/,I3)", std::vector<ff::in_item>{a, b, c}, &used));
  EXPECT_EQ(a + b + c, 6);
  EXPECT_EQ(used, 3);
  // Reversion starts a new record for the items left.
  std::vector<int> v(4, 0);
  ASSERT_TRUE(ff::read_records(std::span(recs).subspan(3), "(2I3)", std::vector<ff::in_item>{std::span<int>(v)},
                               &used));
  EXPECT_EQ(v, (std::vector<int>{4, 5, 6, 0}));
  EXPECT_EQ(used, 2);
  // List-directed input goes on over records until the list is full.
  int d = 0;
  ASSERT_TRUE(ff::read_records(recs, "*", std::vector<ff::in_item>{a, b}, &used));
  EXPECT_EQ(used, 1);
  EXPECT_GT(ff::read_records(recs, "*", std::vector<ff::in_item>{a, b, d}, &used).iostat, 0);  // "skipped"
}

namespace {
struct temp_file {
  fs::path path;
  explicit temp_file(const std::string& name) : path(test_temp_path(name)) {}
  ~temp_file() {
    std::error_code ec;
    fs::remove(path, ec);
  }
  std::string text() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};
}  // namespace

TEST(FortranFormatUnits, WriteThenReadAFile) {
  temp_file f("fortran_format_units_test.dat");
  const int u = units::free_unit();
  ASSERT_EQ(units::open_unit(u, f.path.string(), "replace", "asis", "write"), 0);
  EXPECT_EQ(ff::write_unit(u, "(A,I4,/,3F8.3)", {"n =", 3, 1.0f, 2.5f, -0.125f}), 0);
  EXPECT_EQ(ff::write_unit_partial(u, "(A,2X)", {"no advance"}), 0);
  EXPECT_EQ(ff::write_unit(u, "(I3)", {7}), 0);
  EXPECT_EQ(ff::write_unit(u, "*", {1, 2.5, "x"}), 0);
  EXPECT_EQ(ff::write_unit(u, "(2I3)", {1, 2, 3}), 0);
  EXPECT_GT(ff::write_unit(u, "(I3)", {1.0f}), 0);
  units::close_unit(u);
  EXPECT_EQ(f.text(),
            "n =   3\n"
            "   1.000   2.500  -0.125\n"
            "no advance    7\n"
            "           1   2.5000000000000000      x\n"
            "  1  2\n"
            "  3\n");

  ASSERT_EQ(units::open_unit(u, f.path.string(), "old", "asis", "read"), 0);
  std::string head;
  int n = 0;
  ASSERT_TRUE(ff::read_unit(u, "(A3,I4)", {ff::in_item::text(head, 3), n}));
  EXPECT_EQ(head, "n =");
  EXPECT_EQ(n, 3);
  // List-directed input takes values from as many records as it needs and
  // leaves the rest of the last one.
  float x[4] = {};
  ASSERT_TRUE(ff::read_unit(u, "*", {x[0], x[1], x[2]}));
  EXPECT_EQ(x[2], -0.125f);
  std::string word;
  ASSERT_TRUE(ff::read_unit(u, "(A2,/)", {ff::in_item::text(word, 2)}));  // '/' skips a record
  EXPECT_EQ(word, "no");
  int i1 = 0, i2 = 0, i3 = 0;
  ASSERT_TRUE(ff::read_unit(u, "(I3)", {i1, i2}));
  EXPECT_EQ(i1 * 10 + i2, 13);
  EXPECT_EQ(ff::read_unit(u, "(I3)", {i3}).iostat, -1);
  // A unit open for reading refuses the records of every kind of statement
  // (one record formed in place, several, list-directed), and the file
  // keeps its text.
  EXPECT_GT(ff::write_unit(u, "(I3)", {1}), 0);
  EXPECT_GT(ff::write_unit(u, "(I3,/,I3)", {1, 2}), 0);
  EXPECT_GT(ff::write_unit(u, "*", {1}), 0);
  units::close_unit(u);
  EXPECT_EQ(f.text().substr(0, 8), "n =   3\n");
}

// A folder given where a file is asked for is refused by its name: it opened
// for reading as an empty file, so that the programs said their input held
// nothing (no KVEC, no molecule, no wavelength).
TEST(FortranFormatUnits, AFolderIsNoFile) {
  const fs::path dir = test_temp_path("units_folder_test.pcr");
  fs::create_directories(dir);
  const int u = units::free_unit();
  for (const char* status : {"old", "unknown"}) {
    for (const char* action : {"read", "readwrite"}) {
      std::string msg;
      EXPECT_NE(units::open_unit(u, dir.string(), status, "asis", action, &msg), 0) << status << " " << action;
      EXPECT_EQ(msg, "a folder, not a file: " + dir.string());
    }
  }
  std::error_code ec;
  fs::remove(dir, ec);
}

// ---------------------------------------------------------------- the item interface

// Integers of any type are items; characters are not (a char meant as text
// would be written as its code).
static_assert(std::is_constructible_v<ff::out_item, std::size_t>);
static_assert(std::is_constructible_v<ff::out_item, long>);
static_assert(std::is_constructible_v<ff::out_item, unsigned>);
static_assert(std::is_constructible_v<ff::out_item, short>);
static_assert(std::is_constructible_v<ff::out_item, std::int64_t>);
static_assert(!std::is_constructible_v<ff::out_item, char>);
static_assert(!std::is_convertible_v<char, ff::out_item>);
static_assert(!std::is_constructible_v<ff::out_item, wchar_t>);
static_assert(!std::is_constructible_v<ff::out_item, char32_t>);

TEST(FortranFormatItems, IntegersOfEveryTypeKeepTheirValue) {
  struct Case {
    ff::out_item item;
    const char* i_form;  // under (I0)
    const char* list;    // list-directed
  };
  const Case cases[] = {
      {std::size_t{42}, "42", "                   42"},
      {long{-7}, "-7", "                   -7"},
      {4000000000u, "4000000000", "           4000000000"},
      {7u, "7", "           7"},
      {short{-3}, "-3", "          -3"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615", " 18446744073709551615"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808", " -9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ff::write("(I0)", std::span<const ff::out_item>(&c.item, 1)), c.i_form);
    EXPECT_EQ(ff::write("*", std::span<const ff::out_item>(&c.item, 1)), c.list) << c.i_form;
  }
  const ff::out_item big = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(ff::write("(Z16)", std::span<const ff::out_item>(&big, 1)), "FFFFFFFFFFFFFFFF");
}

TEST(FortranFormatWrite, IntegerFieldsAsGfortranWritesThem) {
  struct Case {
    const char* fmt;
    ff::out_item item;
    const char* text;
  };
  const Case cases[] = {
      {"(I4)", 0, "   0"},
      {"(I1)", 0, "0"},
      {"(I4)", -12, " -12"},
      {"(I3)", -99, "-99"},
      {"(I3)", -100, "***"},
      {"(I4)", 12345, "****"},
      {"(SP,I4)", 5, "  +5"},
      {"(SP,I2)", 10, "**"},
      {"(I5.3)", 7, "  007"},
      {"(I4.0)", 0, "    "},
      {"(I4.0)", 3, "   3"},
      {"(I20)", std::numeric_limits<long long>::min(), "-9223372036854775808"},
      {"(I24)", std::numeric_limits<long long>::min(), "    -9223372036854775808"},
      {"(I19)", std::numeric_limits<long long>::min(), "*******************"},
      {"(I26)", std::numeric_limits<long long>::max(), "       9223372036854775807"},
      {"(I6)", std::numeric_limits<std::uint64_t>::max(), "******"},
      {"(I21)", std::numeric_limits<std::uint64_t>::max(), " 18446744073709551615"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ff::write(c.fmt, std::span<const ff::out_item>(&c.item, 1)), c.text) << c.fmt;
  // Integer fields placed after moves in the record, and over text already there.
  EXPECT_EQ(ff::write("(I3,2X,I3)", {1, 2}), "  1    2");
  EXPECT_EQ(ff::write("(I4,T2,I2)", {1234, 56}), "1564");
  EXPECT_EQ(ff::write("(2I4,TL6,I2)", {1, 2, -7}), "  -7   2");
}

// Iw at every power of ten: the value below it and the value itself, of
// both signs and under SP, in fields one column short of the text, just
// wide enough and wider (up to past the short fields' widest): the text
// right-justified, or asterisks when it does not fit.
TEST(FortranFormatWrite, IntegerFieldsAtEveryCountOfDigits) {
  std::vector<long long> values = {0, 1, -1};
  for (long long p = 10;; p *= 10) {
    for (long long v : {p - 1, p, -(p - 1), -p}) values.push_back(v);
    if (p > std::numeric_limits<long long>::max() / 10) break;
  }
  values.push_back(std::numeric_limits<long long>::max());
  values.push_back(std::numeric_limits<long long>::min());
  for (long long v : values) {
    for (bool plus : {false, true}) {
      const std::string text = (plus && v >= 0 ? "+" : "") + std::to_string(v);
      const int len = static_cast<int>(text.size());
      for (int w : {len - 1, len, len + 1, 24, 25}) {
        if (w < 1) continue;
        const std::string fmt = std::string(plus ? "(SP,I" : "(I") + std::to_string(w) + ")";
        const std::string want = w < len ? std::string(static_cast<std::size_t>(w), '*')
                                         : std::string(static_cast<std::size_t>(w - len), ' ') + text;
        const ff::out_item item = v;
        EXPECT_EQ(ff::write(fmt, std::span<const ff::out_item>(&item, 1)), want) << fmt << " " << v;
      }
    }
  }
}

TEST(FortranFormatItems, TextItemsOwnTheirText) {
  // Items kept past the strings they were made from still print those texts.
  std::vector<ff::out_item> items;
  {
    std::string name = "Fe1 with a long label past any small-string buffer";
    items.emplace_back(name);
    items.emplace_back(std::string("O2 made from a temporary string of some length"));
    name.assign(name.size(), 'x');
  }
  EXPECT_EQ(ff::write("(A,'|',A)", items),
            "Fe1 with a long label past any small-string buffer|O2 made from a temporary string of some length");
}

// Every failure of a statement is reported the same way: write throws with
// the message, write_records gives it in the status.
TEST(FortranFormatWrite, FieldsTheDescriptorCannotWriteAreErrors) {
  struct Case {
    const char* fmt;
    ff::out_item item;
  };
  const Case cases[] = {{"(E10.0)", 1.5f}, {"(D10.0)", 1.5},   {"(G10.0)", 0.0f}, {"(I3.5)", 1},
                        {"(Z2.4)", 1},     {"(-2PE12.2)", 1.5f}, {"(4PE12.2)", 1.5f}, {"(A)", 1}};
  for (const Case& c : cases) {
    ff::io_status st;
    ff::write_records(c.fmt, std::span<const ff::out_item>(&c.item, 1), &st);
    EXPECT_GT(st.iostat, 0) << c.fmt;
    EXPECT_FALSE(st.message.empty()) << c.fmt;
    EXPECT_THROW(ff::write(c.fmt, std::span<const ff::out_item>(&c.item, 1)), std::invalid_argument) << c.fmt;
    EXPECT_NE(ff::write_unit(6, c.fmt, {c.item}), 0) << c.fmt;
  }
}

// Repeat counts, widths and records past the longest record are errors, found
// at once rather than by running out of memory or time.
TEST(FortranFormatLimits, RepeatsWidthsAndRecords) {
  for (const char* fmt : {"(999999999X,I2)", "(999999999('ab'))", "(I999999999)", "(2000000A)",
                          "(600000('ab'))", "(100(100(100(100(SP)))),I2)", "(1000000(/),I2)",
                          "(1000000('ab',/))", "(1000(1000(1000(SP))),I2)"}) {
    ff::io_status st;
    ff::write_records(fmt, {1}, &st);
    EXPECT_GT(st.iostat, 0) << fmt;
  }
  // Up to the limit all is written.
  ff::io_status st;
  const auto recs = ff::write_records("(500000('ab'))", {}, &st);
  ASSERT_EQ(st.iostat, 0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].size(), 1000000u);
  // A wide input field on a short record reads what the record has.
  int n = 0;
  EXPECT_TRUE(ff::read("  12", "(I1000000)", {n}));
  EXPECT_EQ(n, 12);
  EXPECT_GT(ff::read("  12", "(I2000000)", {n}).iostat, 0);
}
