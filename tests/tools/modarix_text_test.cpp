// Common and phase factors of the symbolic Fourier coefficients.
#include <gtest/gtest.h>

#include "tools/modarix/mod_modarix_text.h"

namespace mm = modarix::mod_modarix;

// common_fact rewrites the three components in place as well as building the text. A constant
// comes out only when every term of every nonzero component carries it: "r0.u-r0.w" with "-r0.v"
// gives r0.(u-w,-v,0), while "r0.u+2v" keeps its r0 because 2v has none.
TEST(ModarixText, CommonFactorTable) {
  struct row {
    std::array<std::string, 3> sk;
    std::string out;
    std::array<std::string, 3> sk_after;
  };
  const row rows[] = {
      {{"r0.u", "-r0.v", "0"}, "r0.(u,-v,0)", {"u", "-v", "0"}},
      {{"r0.u", "r1.v", "0"}, "(r0.u,r1.v,0)", {"r0.u", "r1.v", "0"}},
      {{"u", "v", "0"}, "(u,v,0)", {"u", "v", "0"}},
      {{"r0.u-r0.w", "-r0.v", "0"}, "r0.(u-w,-v,0)", {"u-w", "-v", "0"}},
      {{" r0.u", "r0.v+r0.w", "-r0.p"}, "r0.(u,v+w,-p)", {"u", "v+w", "-p"}},
      {{"r0.u+2v", "0", "0"}, "(r0.u+2v,0,0)", {"r0.u+2v", "0", "0"}},
  };
  for (const auto& r : rows) {
    // The table is const and common_fact overwrites its argument, so each row works on a copy.
    auto sk = r.sk;
    std::string out;
    mm::common_fact(sk, out);
    EXPECT_EQ(out, r.out);
    EXPECT_EQ(sk, r.sk_after) << r.out;
  }
}

// The real and imaginary parts merge only when their vectors are equal or exactly opposite. For
// (u,-v,0) against (-u,v,0) the real part's vector is kept and the sign moves into the factor,
// giving r0-i.r1. In the other rows the two strings are simply joined.
TEST(ModarixText, PhaseFactorTable) {
  struct row {
    const char* re;
    const char* im;
    const char* out;
  };
  const row rows[] = {
      {"Sk(1):r0.(u,-v,0)", "+ir1.(u,-v,0)", "Sk(1): (r0+i.r1).(u,-v,0)"},
      {"Sk(1):r0.(u,-v,0)", "+ir1.(-u,v,0)", "Sk(1): (r0-i.r1).(u,-v,0)"},
      {"Sk(1):r0.(u,v,0)", "+i(w,0,0)", "Sk(1):r0.(u,v,0)+i(w,0,0)"},          // one "." only
      {"Sk(2):", "ir0.(u,v,0)", "Sk(2):ir0.(u,v,0)"},                          // no real part
      {"Sk(1):r0.(u,v,0)", "+ir1.(u,w,0)", "Sk(1):r0.(u,v,0)+ir1.(u,w,0)"},  // other vectors
      {"Sk(1):r0.(u,v,w)", "", "Sk(1):r0.(u,v,w)"},
  };
  for (const auto& r : rows) {
    std::string out;
    mm::phase_fact(r.re, r.im, out);
    EXPECT_EQ(out, r.out) << r.re << " " << r.im;
  }
}

TEST(ModarixText, SignsAndSubstrings) {
  int n = 0;
  std::vector<int> pos;
  // Positions count from 1, and a leading sign counts too: in "-u+v-w" the signs stand at 1, 3 and
  // 5.
  mm::plus_minus_sep("-u+v-w", n, pos);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pos, (std::vector<int>{1, 3, 5}));
  // n and pos still hold the previous result, so this also checks that both are replaced, not
  // extended.
  mm::rep_char("r0.ur0.v", "r0", n, &pos);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos, (std::vector<int>{1, 5}));
  mm::rep_char("aaa", "aa", n);
  EXPECT_EQ(n, 2);  // overlapping occurrences
}

#include <complex>

#include "crystlib/otl_math_gen.h"
#include "tools/modarix/mod_modarix.h"

// The simple form of a basis function at the projection's tolerance: sixths
// scaled by their smallest part (real or imaginary), other functions by their
// largest integer part, their other magnitudes named as constants.
TEST(ModarixText, SimpleFormOfBasisFunctions) {
  using cf = std::complex<float>;
  struct row {
    std::vector<cf> in, out;
    std::vector<float> constants;
  };
  // In the second row 1/2 and 1/3 are divided by 1/3, giving 1.5 and 1; in the last, 2 and 0.866
  // are divided by 2. In the row before it, 0.7075 shares the constant 0.7071, but 0.7085, only
  // 0.0014 away, gets its own, so constants are matched more tightly than the 0.002 set below.
  const row rows[] = {
      {{{0.5f, 0}, {0, 0}, {0, 0}, {-0.5f, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}}, {}},
      {{{0.5f, 0}, {1.0f / 3.0f, 0}}, {{1.5f, 0}, {1, 0}}, {}},
      {{{0, 0.5f}, {0, 0}, {0, 0}}, {{0, 1}, {0, 0}, {0, 0}}, {}},
      {{{4, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 0}}, {}},
      {{{2, 0}, {4, 0}, {0, 0}}, {{1, 0}, {2, 0}, {0, 0}}, {}},
      {{{0.7071f, 0}, {-0.7071f, 0}, {0, 0}}, {{0.7071f, 0}, {-0.7071f, 0}, {0, 0}}, {0.7071f}},
      {{{0.7071f, 0}, {0.7075f, 0}, {0.7085f, 0}}, {{0.7071f, 0}, {0.7075f, 0}, {0.7085f, 0}}, {0.7071f, 0.7085f}},
      {{{2, 0}, {0.866f, 0}}, {{1, 0}, {0.433f, 0}}, {0.433f}},
  };
  // The tolerance is state shared through math_gen, so the value found here is kept to be put back
  // after the loop.
  const float saved = crystlib::math_gen::epsg;
  crystlib::math_gen::set_epsg(0.002f);
  for (const auto& r : rows) {
    auto f = r.in;
    std::vector<float> constants;
    modarix::mod_modarix::simple_form(f, constants);
    ASSERT_EQ(f.size(), r.out.size());
    // The modulus of the complex difference checks the real and imaginary parts together.
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(std::abs(f[i] - r.out[i]), 0.0f, 1e-5f) << i;
    ASSERT_EQ(constants.size(), r.constants.size());
    for (std::size_t i = 0; i < constants.size(); ++i) EXPECT_NEAR(constants[i], r.constants[i], 1e-6f);
  }
  crystlib::math_gen::set_epsg(saved);
}
