// Formatted transfer under Fortran edit descriptors: output compared byte for
// byte and input value for value with what gfortran prints and reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"

using namespace crystlib;
namespace ff = crystlib::fortran_format;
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
