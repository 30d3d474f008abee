// Common and phase factors of the symbolic Fourier coefficients.
#include <gtest/gtest.h>

#include "tools/modarix/mod_modarix_text.h"

namespace mm = modarix::mod_modarix;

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
    auto sk = r.sk;
    std::string out;
    mm::common_fact(sk, out);
    EXPECT_EQ(out, r.out);
    EXPECT_EQ(sk, r.sk_after) << r.out;
  }
}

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
  mm::plus_minus_sep("-u+v-w", n, pos);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pos, (std::vector<int>{1, 3, 5}));
  mm::rep_char("r0.ur0.v", "r0", n, &pos);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos, (std::vector<int>{1, 5}));
  mm::rep_char("aaa", "aa", n);
  EXPECT_EQ(n, 2);  // overlapping occurrences
}
