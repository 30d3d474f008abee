// Descriptors that fit the value: the fixed form wherever it holds the
// value, else a form that keeps it readable where the fixed one would write
// asterisks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"

namespace {

namespace ff = crystlib::fortran_format;

TEST(FortranFormatFit, RealsKeepTheFixedFormWhereTheyFitAndTheWidthWhereNot) {
  const struct {
    double v;
    int w, d;
    std::string descriptor, text;
  } cases[] = {
      {80.0, 8, 3, "F8.3", "  80.000"},
      {9999.999, 8, 3, "F8.3", "9999.999"},
      {9999.9996, 8, 3, "ES8.1", " 1.0E+04"},
      {-999.999, 8, 3, "F8.3", "-999.999"},
      {-1000.0, 8, 3, "ES8.1", "-1.0E+03"},
      {10000.0, 8, 3, "ES8.1", " 1.0E+04"},
      {1.5, 14, 9, "F14.9", "   1.500000000"},
      {123456.0, 14, 9, "ES14.7", " 1.2345600E+05"},
      {-3.0e38, 11, 1, "ES11.4", "-3.0000E+38"},
      {1.0e9, 11, 1, "ES11.4", " 1.0000E+09"},
      {999999999.0, 11, 1, "F11.1", "999999999.0"},
      {-0.4, 6, 3, "F6.3", "-0.400"},
      {123.0, 6, 3, "ES8.1", " 1.2E+02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const std::string descriptor = ff::fitting_real(c.v, c.w, c.d);
    EXPECT_EQ(descriptor, c.descriptor);
    EXPECT_EQ(ff::write("(" + descriptor + ")", {c.v}), c.text);
  }
  // A wider fixed field first, where one is allowed.
  EXPECT_EQ(ff::fitting_real(80.0, 8, 3, 12), "F8.3");
  EXPECT_EQ(ff::fitting_real(10000.0, 8, 3, 12), "F12.3");
  EXPECT_EQ(ff::fitting_real(-1.0e9, 8, 3, 12), "ES12.5");
  EXPECT_EQ(ff::write("(" + ff::fitting_real(-1.0e9, 8, 3, 12) + ")", {-1.0e9}), "-1.00000E+09");
  // A value that is no number keeps its field.
  EXPECT_EQ(ff::fitting_real(std::numeric_limits<double>::quiet_NaN(), 8, 3), "F8.3");
  EXPECT_EQ(ff::fitting_real(-std::numeric_limits<double>::infinity(), 8, 3), "F8.3");
}

TEST(FortranFormatFit, TextsForAnFw0ReaderKeepTheirColumnsAndReadBack) {
  const struct {
    double v;
    int w, d;
    std::string text;
    double back;  // what an F7.0 read gives
  } cases[] = {
      {282.0, 7, 1, "  282.0", 282.0},
      {99999.94, 7, 1, "99999.9", 99999.9},
      {99999.96, 7, 1, "100000.", 100000.0},
      {-12.5, 7, 4, "-12.500", -12.5},
      {999999.4, 7, 0, "999999.", 999999.0},
      {999999.6, 7, 0, "1000000", 1000000.0},
      {1234567.4, 7, 0, "1234567", 1234567.0},
      {-1234567.0, 7, 0, "-1235E3", -1235000.0},
      {9999999.6, 7, 0, "10000E3", 10000000.0},
      {12345678.0, 7, 0, "12346E3", 12346000.0},
      {1.5e12, 7, 0, "15000E8", 1.5e12},
      {3.0e38, 7, 0, "3000E35", 3.0e38},
      {0.0, 7, 0, "     0.", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const std::string text = ff::fitting_text(c.v, c.w, c.d);
    EXPECT_EQ(text, c.text);
    double back = -1.0;
    EXPECT_EQ(ff::read(text, "(F" + std::to_string(c.w) + ".0)", {back}).iostat, 0);
    EXPECT_NEAR(back, c.back, 1.0e-9 * std::fabs(c.back));
  }
  EXPECT_EQ(ff::fitting_text(std::numeric_limits<double>::quiet_NaN(), 7, 1), "    NaN");
}

TEST(FortranFormatFit, IntegersTooWideForTheirColumnsKeepABlankBeforeThem) {
  const struct {
    long long v;
    int w;
    std::string descriptor, text;
  } cases[] = {
      {0, 4, "I4", "   0"},
      {9999, 4, "I4", "9999"},
      {-999, 4, "I4", "-999"},
      {-1000, 4, "I6", " -1000"},
      {999999999, 4, "I10", " 999999999"},
      {-2147483648LL, 5, "I12", " -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const std::string descriptor = ff::fitting_int(c.v, c.w);
    EXPECT_EQ(descriptor, c.descriptor);
    EXPECT_EQ(ff::write("(" + descriptor + ")", {c.v}), c.text);
  }
}

// A value that would fill its field or overflow it is written after a blank
// with the same decimals, so that a free-format reader takes each number of
// the line apart and reads it back.
TEST(FortranFormatFit, FixedValuesTooWideForTheirColumnsKeepABlankBeforeThem) {
  const struct {
    float v;
    int w, d;
    std::string text;
  } cases[] = {
      {12.5f, 14, 6, "     12.500000"},
      {-99999.5f, 14, 6, " -99999.500000"},
      {1000000.0f, 14, 6, " 1000000.000000"},
      {-1000000.0f, 14, 6, " -1000000.000000"},
      {3.0e9f, 14, 6, " 3000000000.000000"},
      {1234.5f, 10, 6, " 1234.500000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const std::string text = ff::apart_fixed(c.v, c.w, c.d);
    EXPECT_EQ(text, c.text);
    std::istringstream line("7" + text);
    double before = 0.0, back = 0.0;
    ASSERT_TRUE(line >> before >> back);
    EXPECT_EQ(before, 7.0);
    EXPECT_EQ(static_cast<float>(back), c.v);
  }
}

}  // namespace
