// Numbers and fractions in text: the free-format number reader, values with
// deviations in brackets, the value(deviation) writer and the fraction texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"

using namespace crystlib;
using namespace crystlib::string_utilities;

namespace {
const std::string not_number = "The variable cannot be computed as a number in GETNUM";
const std::string limits = "Limits of digit variable exceeded in GETNUM";
}  // namespace

TEST(StringNumbers, GetnumReadsValuesAndIntegerParts) {
  struct Case {
    const char* text;
    std::vector<float> values;
    std::vector<int> ints;
  };
  const Case cases[] = {
      {"3 -1.5 2.0E-2 .5", {3.0f, -1.5f, 0.02f, 0.5f}, {3, -1, 2, 0}},
      {"1.5e2", {150.0f}, {1}},
      {"1.2.3", {1.23f}, {1}},
      {"-", {0.0f}, {0}},
      {".", {0.0f}, {0}},
      {"E", {0.0f}, {0}},
      {"  12   -0.25e-1  7E1 ", {12.0f, -0.025f, 70.0f}, {12, 0, 7}},
      {"0.1 0.1000000000000000000000000001 3.4028235E38 1.17549435E-38", {0.1f, 0.1f, FLT_MAX, FLT_MIN}, {0, 0, 3, 1}},
      {"1E-", {1.0f}, {1}},
      {"", {}, {}},
      // A leading plus, and a plus after the E.
      {"+0.25 1.0E+02 +3 -2E+1 +.5", {0.25f, 100.0f, 3.0f, -20.0f, 0.5f}, {0, 1, 3, -2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float v[6];
    int iv[6];
    int n = -1;
    getnum(c.text, v, iv, n);
    EXPECT_FALSE(err_string) << err_mess_string;
    ASSERT_EQ(n, static_cast<int>(c.values.size()));
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(v[k], c.values[static_cast<std::size_t>(k)]) << "number " << k + 1;  // exact to the last bit
      EXPECT_EQ(iv[k], c.ints[static_cast<std::size_t>(k)]) << "number " << k + 1;
    }
    for (int k = n; k < 6; ++k) EXPECT_EQ(v[k], 0.0f);
  }
  // Magnitudes beyond 32 bits: the real overflows, the integer part saturates.
  float v[2];
  int iv[2];
  int n = 0;
  getnum("12345678901234 1E999999999999", v, iv, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(iv[0], INT_MAX);
  EXPECT_EQ(v[0], 12345678901234.0f);
  EXPECT_TRUE(std::isinf(v[1]));
  getnum("-99999999999 1E-99999", v, iv, n);
  EXPECT_EQ(iv[0], INT_MIN);
  EXPECT_EQ(v[1], 0.0f);
}

TEST(StringNumbers, GetnumErrorsKeepTheNumbersRead) {
  struct Case {
    const char* text;
    int count;
    const std::string& message;
  };
  const Case cases[] = {
      {"1.0+02", 0, not_number}, {"+", 0, not_number},   {"++1", 0, not_number}, {"2 1+", 1, not_number},
      {"+-1", 0, limits},       {"1.0D0", 0, not_number}, {"1-2", 0, limits},  {"1E5E1", 0, limits},
      {"5 x 7", 1, not_number}, {"2 --5", 1, limits},    {"1E--5", 0, limits}, {"1 2\t3", 1, not_number},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float v[4];
    int iv[4];
    int n = -1;
    getnum(c.text, v, iv, n);
    EXPECT_TRUE(err_string);
    EXPECT_EQ(err_mess_string, c.message);
    EXPECT_EQ(n, c.count);
  }
  float v[4];
  int iv[4];
  int n = 0;
  getnum("5 x 7", v, iv, n);
  EXPECT_EQ(v[0], 5.0f);
  // The next call clears the error state.
  getnum("1", v, iv, n);
  EXPECT_FALSE(err_string);
  EXPECT_TRUE(err_mess_string.empty());
}

// The count is bounded by the caller's arrays (the smaller of the two).
TEST(StringNumbers, CountIsBoundedByTheArrays) {
  farray<float, 1> v(3);
  farray<int, 1> iv(2);
  int n = 0;
  getnum("1 2 3 4", v, iv, n);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "Number of values exceeds the dimension of the arrays in GETNUM");
  EXPECT_EQ(v(1), 1.0f);
  EXPECT_EQ(v(2), 2.0f);
  EXPECT_EQ(v(3), 0.0f);

  farray<float, 1> val(2), dev(2);
  getnum_std("1.0(1) 2.0(2) 3.0(3)", val, dev, n);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(err_string);
  EXPECT_EQ(err_mess_string, "Number of values exceeds the dimension of the arrays in GETNUM_STD");
  EXPECT_FLOAT_EQ(dev(2), 0.2f);

  getnum("1 2", v, iv, n);  // exactly the capacity
  EXPECT_FALSE(err_string);
  EXPECT_EQ(n, 2);
}

TEST(StringNumbers, GetnumStdReadsDeviations) {
  struct Case {
    const char* text;
    std::vector<float> values, devs;
  };
  const Case cases[] = {
      {"1.234(5) 12(3) 7.5", {1.234f, 12.0f, 7.5f}, {0.005f, 3.0f, 0.0f}},
      {"12.3(15) 100(3)", {12.3f, 100.0f}, {1.5f, 3.0f}},
      // The bracket counts in the mantissa's last decimal, scaled by the exponent.
      {"1.5E-3(2) 2.5E+3(4) 2e3(7) 1.E+2(15)",
       {1.5e-3f, 2500.0f, 2000.0f, 100.0f},
       {0.0002f, 400.0f, 7000.0f, 1500.0f}},
      {"  -0.50(2)xyz", {-0.5f}, {0.02f}},  // anything after the closing bracket is ignored
      {"5.4310(2) 5.4310(2)", {5.431f, 5.431f}, {0.0002f, 0.0002f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float v[4], d[4];
    int n = -1;
    getnum_std(c.text, v, d, n);
    EXPECT_FALSE(err_string) << err_mess_string;
    ASSERT_EQ(n, static_cast<int>(c.values.size()));
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(v[k], c.values[static_cast<std::size_t>(k)]);
      EXPECT_EQ(d[k], c.devs[static_cast<std::size_t>(k)]);
    }
  }
  struct Bad {
    const char* text;
    const char* message;
    int count;
  };
  const Bad bad[] = {
      {"1.5(2", "Wrong format using Standard values", 0},
      {"1.5)2(", "Wrong format using Standard values", 0},
      {"2.0 1.5(x)", "Bad format", 2},  // the value is stored before its deviation is read
      {"(5)", "Bad format", 0},
      {"x", "Bad format", 0},
      {"   ", "Blank line", 0},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    float v[4], d[4];
    int n = -1;
    getnum_std(b.text, v, d, n);
    EXPECT_TRUE(err_string);
    EXPECT_EQ(err_mess_string, b.message);
    EXPECT_EQ(n, b.count);
  }
}

TEST(StringNumbers, SetnumStdBrackets) {
  struct Case {
    float value, dev;
    const char* text;
  };
  const Case cases[] = {
      {1.23456f, 0.0023f, " 1.235(2)"},
      {12.3f, 1.5f, " 12.3(15)"},
      {100.0f, 25.0f, " 100(25)"},
      {-0.5f, 0.0195f, "-0.500(20)"},
      {1.23456f, 0.0025f, " 1.235(3)"},    // 2.4999999 is 2.5 in 32 bits, then 3
      {1.23456f, 0.00195f, " 1.2346(20)"}, // 19.4999995 is 19.5 in 32 bits, then 20
      {5.431f, 0.0002f, " 5.43100(20)"},  // 0.0002 is 1.99999995E-4 in 32 bits
      {0.0f, 0.01f, " 0.000(10)"},
      {2.5f, 0.0f, " 2.50000"},
      {-2.5f, 0.0f, "-2.50000"},
      {999999.0f, 0.0f, " 999999.00000"},
      {1.0e7f, 0.0f, " 10000000.0"},     // free format above 999999
      // A value the 5 decimals would write as zero: the exponent form.
      {3.0e-6f, 0.0f, " 3.00000E-06"},
      {-4.25e-6f, 0.0f, "-4.25000E-06"},
      {1.0e-30f, 5.0e-8f, " 1.00000E-30"},
      {6.0e-6f, 0.0f, " 0.00001"},
      {0.0f, 0.0f, " 0.00000"},
      // No room for the fixed form in the width of the free format: the
      // exponent form, the bracket counting in the mantissa's last decimal.
      {1.234e20f, 5.0e17f, " 1.234E+20(5)"},
      {-9.9996e19f, 3.0e15f, "-9.9996E+19(3)"},
      {9.99996e19f, 3.0e15f, " 9.99996E+19(30)"},  // 4 decimals would carry into 1.0000E+20
      {1.0e17f, 1.0e19f, " 1.E+17(100)"},          // a deviation beyond the first digit
      {1.0e8f, 1.0e-6f, " 1.000000000000000E+08(10)"},
      {1.0e20f, 0.5f, " 1.000000020040877342720E+20(5)"},
      {1.5e12f, 0.02f, " 1500000026624.000(20)"},  // still fits the fixed form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string t;
    setnum_std(c.value, c.dev, t);
    EXPECT_EQ(t, c.text);
  }
  // The exponent form reads back as the value written.
  for (const float v : {3.0e-6f, -4.25e-6f, 1.0e-30f, 4.99999e-6f}) {
    std::string t;
    setnum_std(v, 0.0f, t);
    float r[2], d[2];
    int n = 0;
    getnum_std(t, r, d, n);
    ASSERT_EQ(n, 1) << t;
    EXPECT_EQ(r[0], v) << t;
  }
  // Value and deviation read back, the exponent form included.
  const float pairs[][2] = {{1.235f, 0.002f},      {1.234e20f, 5.0e17f}, {-9.9996e19f, 3.0e15f},
                            {9.99996e19f, 3.0e15f}, {1.0e17f, 1.0e19f}, {1.0e8f, 1.0e-6f},
                            {-3.4e38f, 1.0e30f},    {1.0e20f, 0.5f}};
  for (const auto& [v, s] : pairs) {
    std::string t;
    setnum_std(v, s, t);
    float r[2], d[2];
    int n = 0;
    getnum_std(t, r, d, n);
    ASSERT_EQ(n, 1) << t;
    // The value to half its last decimal (a quarter of the deviation at most).
    EXPECT_NEAR(r[0], v, 0.25 * s + 1e-6 * std::fabs(v)) << t;
    EXPECT_NEAR(d[0], s, 1e-6 * s) << t;
  }
  // A negative deviation is taken by its magnitude.
  std::string t;
  setnum_std(1.23456f, -0.0023f, t);
  EXPECT_EQ(t, " 1.235(2)");
}

TEST(StringNumbers, FractionTexts) {
  struct Case {
    float v;
    const char* one;  // get_fraction_1dig
    const char* two;  // get_fraction_2dig
  };
  const Case cases[] = {
      {0.5f, "+1/2", "+1/2"},
      {-0.3333333f, "-1/3", "-1/3"},
      {1.5f, "+3/2", "+3/2"},
      {2.0f, "+2", "+2"},
      {0.0f, " 0", " 0"},
      {-3.0f, "-3", "-3"},
      {0.1f, "**/*", "+1/10"},
      {12.0f, "+*", "+12"},
      {-12.0f, "**", "-12"},
      {15.0f, "+*", "+15"},
      {150.0f, "+*", "+**"},
      {-150.0f, "**", "***"},
      {0.0833333f, "**/*", "+1/12"},
      {-0.9166667f, "**/*", "-11/12"},
      {0.2083333f, "**/*", "+5/24"},
      {0.123f, "**/*", "***/**"},
      {1.0e30f, "+*", "+**"},
      {NAN, "**/*", "***/**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    std::string a, b;
    get_fraction_1dig(c.v, a);
    get_fraction_2dig(c.v, b);
    EXPECT_EQ(a, c.one);
    EXPECT_EQ(b, c.two);
  }
  // The tolerance is epsg of math_gen.
  math_gen::set_epsg(0.01f);
  std::string a;
  get_fraction_1dig(0.505f, a);
  EXPECT_EQ(a, "+1/2");
  math_gen::set_epsg_default();
  get_fraction_1dig(0.505f, a);
  EXPECT_EQ(a, "**/*");
}

TEST(StringNumbers, FractionVectors) {
  std::string t;
  frac_trans_1dig(vec3f{0.5f, 0.0f, -0.25f}, t);
  EXPECT_EQ(t, "( 1/2, 0  ,-1/4)");
  frac_trans_1dig(vec3f{0.1f, 1.0f, -12.0f}, t);
  EXPECT_EQ(t, "(**/*, 1  ,**  )");
  frac_trans_2dig(vec3f{0.5f, 0.0f, -0.25f}, t);
  EXPECT_EQ(t, "(1/2,0,-1/4)");
  frac_trans_2dig(vec3f{0.0f, 0.0f, 0.0f}, t);
  EXPECT_EQ(t, "(0,0,0)");
  frac_trans_2dig(vec3f{0.5f, 0.5f, 0.5f}, t);
  EXPECT_EQ(t, "(1/2,1/2,1/2)");
  frac_trans_2dig(vec3f{0.0833333f, 0.123f, 1.0f}, t);
  EXPECT_EQ(t, "(1/12,***/**,1)");
}
