// The pieces of the trial search: generators, solvers, counts and tables,
// against the published sequences and against independent numpy results.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "indexing/morlin/morlin_trial.h"
#include "morlin_test_util.h"

namespace {

namespace mo = indexing::morlin;
using morlin_test::run_files;
using triple = std::array<int, 3>;

// Collects the triples of a generator that starts from more = 1 and h = k = l = 0 and reports its
// end with more = 0. The guard keeps a generator that never ends from hanging the test: it stops
// after 10000 triples, and the comparison then fails.
template <class Gen>
std::vector<triple> walk(Gen gen) {
  std::vector<triple> v;
  int more = 1, h = 0, k = 0, l = 0;
  for (int guard = 0; guard < 10000; ++guard) {
    gen(more, h, k, l);
    if (more == 0) break;
    v.push_back({h, k, l});
  }
  return v;
}

TEST(MorlinGenerators, Sequences) {
  // h runs fastest, then k, then l, with h + k + l up to 3 counted on |h|. Negative h appears only
  // with l > 0: the monoclinic form has a cross term in h*l alone, so (-1 1 0) would repeat (1 1
  // 0), while (-1 0 1) and (1 0 1) differ.
  const std::vector<triple> gehkl_signed = {{1, 0, 0},  {2, 0, 0}, {0, 1, 0}, {1, 1, 0},  {2, 1, 0},
                                            {0, 2, 0},  {1, 2, 0}, {0, 0, 1}, {1, 0, 1},  {-1, 0, 1},
                                            {2, 0, 1},  {-2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {-1, 1, 1},
                                            {0, 2, 1},  {0, 0, 2}, {1, 0, 2}, {-1, 0, 2}, {0, 1, 2}};
  EXPECT_EQ(walk([](int& m, int& h, int& k, int& l) { mo::gehkl(2, 2, 2, 3, 2, m, h, k, l); }), gehkl_signed);
  EXPECT_TRUE(walk([](int& m, int& h, int& k, int& l) { mo::gehkl(0, 0, 0, 0, 0, m, h, k, l); }).empty());
  // Here h >= k and the index sum is at most 4: (3 1 0) and (2 2 0) just fit, (3 2 0) with sum 5
  // is left out.
  const std::vector<triple> ordered = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {2, 2, 0}};
  EXPECT_EQ(walk([](int& m, int& h, int& k, int& l) { mo::ghkla(3, 2, 0, 4, 0, m, h, k, l); }), ordered);
  // With the last limit argument at 1, l is no longer tied to k: (1 0 1) and (0 0 1) appear,
  // though h >= k still holds.
  const std::vector<triple> free_l = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0},
                                      {2, 2, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {1, 1, 1}, {2, 1, 1},
                                      {0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {1, 1, 2}, {0, 0, 3}, {1, 0, 3}, {0, 0, 4}};
  EXPECT_EQ(walk([](int& m, int& h, int& k, int& l) { mo::ghkla(4, 4, 4, 4, 1, m, h, k, l); }), free_l);
  auto cubic = walk([](int& m, int& h, int& k, int& l) { mo::ghkla(4, 4, 4, 6, 0, m, h, k, l); });
  // Now h >= k >= l with a sum of at most 6: 12 triples with l = 0, 6 with l = 1, and (2 2 2)
  // alone with l = 2, which makes 19.
  EXPECT_EQ(cubic.size(), 19u);
  EXPECT_EQ(cubic.back(), (triple{2, 2, 2}));
  EXPECT_EQ(walk([](int& m, int& h, int& k, int& l) { mo::ghkla(1, 1, 1, 1, 0, m, h, k, l); }),
            (std::vector<triple>{{1, 0, 0}}));

  // Zone pairs, mode 2, limits (2, 2, 4); the (020)-search's 34 pairs.
  std::vector<std::array<int, 2>> pairs;
  int more = 1, h = 0, k = 0;
  for (;;) {
    mo::gmhl(2, 2, 4, 2, more, h, k);
    if (more == 0) break;
    pairs.push_back({h, k});
  }
  // The second index is at most 2, |h| is at most 2 and the sum at most 4: 2 pairs in row 0, then
  // 5 in each of rows 1 and 2.
  const std::vector<std::array<int, 2>> expect = {{1, 0}, {2, 0}, {0, 1},  {1, 1}, {-1, 1}, {2, 1},
                                                   {-2, 1}, {0, 2}, {1, 2}, {-1, 2}, {2, 2}, {-2, 2}};
  EXPECT_EQ(pairs, expect);
  int n = 0;
  // The generator continues from h and k, so both return to zero before the next walk.
  h = k = 0;
  for (more = 1;;) {
    mo::gmhl(4, 4, 6, 2, more, h, k);
    if (more == 0) break;
    ++n;
  }
  // Rows 0 to 4 give 4 + 9 + 9 + 7 + 5 pairs; from row 3 on the sum limit of 6 cuts |h| to 3 and
  // then 2.
  EXPECT_EQ(n, 34);
  h = k = 0;
  mo::gmhl(0, 0, 5, 1, more, h, k);
  EXPECT_EQ(more, 0);

  // Half space, limits (1, 1, 1).
  std::vector<triple> hs;
  float q = -1.0f;
  // Unlike the generators above, hkl is started with more = 0.
  more = 0;
  for (;;) {
    mo::hkl(1, 1, 1, 1, 10, 100, 0, 0, 0, q, more);
    if (more == 0) break;
    // The coefficients 1, 10 and 100 make q a three-digit number: 111 reads back as 1, 1, 1. Signs
    // are lost, so (1 1 0) and (1 -1 0) both show as 1, 1, 0 and the list holds repeats. Its
    // length is (27 - 1) / 2 = 13, one of each pair of opposite triples.
    hs.push_back({static_cast<int>(std::lround(q)) % 10, static_cast<int>(std::lround(q)) / 10 % 10,
                  static_cast<int>(std::lround(q)) / 100});
  }
  // q = h^2 + 10 k^2 + 100 l^2 shows |h|, |k|, l.
  const std::vector<triple> half = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 1},
                                    {0, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(hs, half);
  more = 0;
  q = -5.0f;
  mo::hkl(0, 0, 0, 1, 1, 1, 0, 0, 0, q, more);
  EXPECT_EQ(more, 0);
  // An empty walk must leave the caller's q alone.
  EXPECT_EQ(q, -5.0f);

  struct imp_case {
    int a[6], possible;
  } imps[] = {{{1, 0, 0, -1, 0, 0}, 0}, {{-1, 0, 0, 0, 0, 0}, 1}, {{2, 1, 1, 1, 1, 1}, 0}, {{1, 1, 1, 2, 0, 0}, 1},
              {{1, 0, 1, 0, 0, 2}, 1}};
  for (const auto& c : imps) {
    // -1 is neither answer, so the result must have been written by imp.
    int p = -1;
    mo::imp(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], p);
    EXPECT_EQ(p, c.possible);
  }
  EXPECT_EQ(mo::idet(1, 2, 3, 1, 2, 3, 1, 2, 3), 0);
  // The matrix is triangular, so the determinant is the product 2 * 3 * 4.
  EXPECT_EQ(mo::idet(2, 0, 0, 0, 3, 0, 1, 1, 4), 24);
}

// Returns the rows that begin with kind, without that word. An unknown kind or a file that does
// not open gives no rows, and a loop over them checks nothing; the row counts asserted by the
// tests guard against that.
std::vector<std::vector<std::string>> oracle_rows(const std::string& kind) {
  std::ifstream in(morlin_test::fixture("morlin_oracles.txt"));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    std::vector<std::string> w;
    for (std::string t; ss >> t;) w.push_back(t);
    if (!w.empty() && w[0] == kind) rows.emplace_back(w.begin() + 1, w.end());
  }
  return rows;
}
int I(const std::string& s) { return std::stoi(s); }
float F(const std::string& s) { return std::stof(s); }

TEST(MorlinSolvers, AgainstNumpy) {
  auto ek = oracle_rows("ekva");
  ASSERT_EQ(ek.size(), 12u);
  for (const auto& r : ek) {
    int ok = 0;
    float A = 0, C = 0;
    // The system code stands first in the row but seventh in the call; the six indices of the two
    // lines, their two values and the expected A and C follow it in the row.
    mo::ekva(I(r[1]), I(r[2]), I(r[3]), I(r[4]), I(r[5]), I(r[6]), I(r[0]), ok, F(r[7]), F(r[8]), A, C, 0.0f, 0.0f);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(A, F(r[9]), 2e-6f * F(r[9]));
    EXPECT_NEAR(C, F(r[10]), 2e-6f * F(r[10]));
  }
  for (const auto& r : oracle_rows("ortsh")) {
    int ok = 0;
    float A = 0, B = 0;
    mo::ortsh(I(r[0]), I(r[1]), I(r[2]), I(r[3]), ok, F(r[4]), F(r[5]), A, B, 0.0f);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(A, F(r[6]), 2e-6f * F(r[6]));
    EXPECT_NEAR(B, F(r[7]), 2e-6f * F(r[7]));
  }
  for (const auto& r : oracle_rows("ort")) {
    int ok = 0, f1 = 1, f2 = 1;
    float A = 0, B = 0, C = 0;
    mo::ort(I(r[0]), I(r[1]), I(r[2]), I(r[3]), I(r[4]), I(r[5]), I(r[6]), I(r[7]), I(r[8]), ok, F(r[9]), F(r[10]),
            F(r[11]), A, B, C, f1, f2, 0.0f);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(f1 + f2, 0);
    EXPECT_NEAR(A, F(r[12]), 3e-6f * F(r[12]));
    EXPECT_NEAR(B, F(r[13]), 3e-6f * F(r[13]));
    EXPECT_NEAR(C, F(r[14]), 3e-6f * F(r[14]));
  }
  crystlib::farray<float, 1> dl(1), dh(1);
  const auto mc = oracle_rows("moc");
  ASSERT_EQ(mc.size(), 10u);
  for (const auto& r : mc) {
    int ok = 0, f1 = 1, f2 = 1, f3 = 1;
    float A = 0, B = 0, C = 0, D = 0, P = 0;
    mo::moc(I(r[0]), I(r[1]), I(r[2]), I(r[3]), I(r[4]), I(r[5]), I(r[6]), I(r[7]), I(r[8]), I(r[9]), I(r[10]),
            I(r[11]), F(r[12]), F(r[13]), F(r[14]), F(r[15]), A, B, C, D, f1, f2, f3, ok, 0.0f, 4.0f, 0.0f, 0.0f, 0,
            dl, dh, P);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(A, F(r[16]), 1e-5f * F(r[16]));
    EXPECT_NEAR(B, F(r[17]), 1e-5f * F(r[17]));
    EXPECT_NEAR(C, F(r[18]), 1e-5f * F(r[18]));
    // D gets an absolute margin, because a relative one would shrink to nothing as D approaches 0.
    EXPECT_NEAR(D, F(r[19]), 1e-6f);
    // P is the determinant of the monoclinic form, B * (A*C - D*D/4). For A = 0.02, B = 0.015, C =
    // 0.03, D = 0.004 it is 0.015 * 0.000596 = 8.94e-6.
    EXPECT_FLOAT_EQ(P, A * C * B * (1.0f - 0.25f * (D * D / (A * C))));
  }
  // The cache follows a change of line 4 only; a line-1 change with its flag.
  {
    int ok = 0, f1 = 1, f2 = 1, f3 = 1;
    float A, B, C, D, P;
    const float a = 0.02f, b = 0.015f, c = 0.03f, d = 0.004f;
    // Line values come from a known form, so a solver given the right indices must return a, b, c
    // and d.
    auto q = [&](int h, int k, int l) { return a * h * h + b * k * k + c * l * l + d * h * l; };
    mo::moc(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, q(1, 0, 0), q(0, 1, 0), q(0, 0, 1), q(1, 0, 1), A, B, C, D, f1, f2, f3,
            ok, 0, 4, 0, 0, 0, dl, dh, P);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(D, d, 1e-7f);
    mo::moc(1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 1, 1, q(1, 0, 0), q(0, 1, 0), q(0, 0, 1), q(-1, 1, 1), A, B, C, D, f1, f2,
            f3, ok, 0, 4, 0, 0, 0, dl, dh, P);
    EXPECT_EQ(ok, 1);  // D comes out negative for (-1 1 1) taken as +
    EXPECT_NEAR(B, b, 1e-7f);
    f1 = 1;
    mo::moc(2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, q(2, 0, 0), q(0, 1, 0), q(0, 0, 1), q(1, 0, 1), A, B, C, D, f1, f2, f3,
            ok, 0, 4, 0, 0, 0, dl, dh, P);
    EXPECT_NEAR(A, a, 1e-7f);
  }
  // Failures.
  {
    // ok starts at 1 so that a failure must be reported by the call itself.
    int ok = 1;
    float A = 0, C = 0;
    mo::ekva(1, 0, 0, 2, 0, 0, 2, ok, 0.01f, 0.04f, A, C, 0, 0);
    EXPECT_EQ(ok, 0);  // l1 = l2 = 0
    int f1 = 1, f2 = 1;
    float B = 0;
    // (2 0 0) is a multiple of (1 0 0) and no line has k other than 0, so nothing fixes B.
    mo::ort(1, 0, 0, 2, 0, 0, 0, 0, 1, ok, 0.01f, 0.04f, 0.02f, A, B, C, f1, f2, 0);
    EXPECT_EQ(ok, 0);
    int f3 = 1;
    float D = 0, P = 0;
    mo::moc(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2, 0.02f, 0.01f, 0.03f, 0.12f, A, B, C, D, f1, f2, f3, ok, 0, 4, 0, 0, 0, dl,
            dh, P);
    EXPECT_EQ(ok, 0);  // (0 0 2) repeats (0 0 1): singular
    f1 = 1;
    // All four values are exact in binary, so 0.375 - 0.125 - 0.25 is exactly 0 without rounding.
    // Decimal values such as 0.02 could leave a small remainder and miss this case.
    mo::moc(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0.125f, 0.0625f, 0.25f, 0.375f, A, B, C, D, f1, f2, f3, ok, 0, 4, 0, 0, 0,
            dl, dh, P);
    EXPECT_EQ(ok, 1);  // D exactly 0 passes
    EXPECT_EQ(D, 0.0f);
  }
}


// Copies n words, starting at word from, into elements 1 to n of an array of 20, so n may not
// exceed 20.
crystlib::farray<int, 1> ints(const std::vector<std::string>& w, std::size_t from, std::size_t n) {
  crystlib::farray<int, 1> a(20);
  for (std::size_t i = 0; i < n; ++i) a(static_cast<int>(i) + 1) = I(w[from + i]);
  return a;
}

TEST(MorlinCounts, AgainstBruteForce) {
  // These are the tolerances 0.0002 and 0.0004 and the limit 0.05 on an integer scale of 100000.
  const int id1 = 20, id2 = 40, issq = 5000;
  const auto tt = oracle_rows("tetal");
  ASSERT_EQ(tt.size(), 8u);
  for (const auto& r : tt) {
    const auto isq = ints(r, 4, 20);
    int kind = -1;
    // The upper limit is the last line plus both tolerances, 20 + 40 = 60; the call of count below
    // forms the same limit in float.
    mo::tetal(F(r[1]), F(r[2]), 20, isq(20) + 60, kind, isq, I(r[0]), id1, id2, issq);
    EXPECT_EQ(kind, I(r[3])) << "system " << r[0] << " A " << r[1] << " C " << r[2];
  }
  for (const auto& r : oracle_rows("ortal")) {
    const auto isq = ints(r, 4, 20);
    int kind = -1;
    mo::ortal(F(r[0]), F(r[1]), F(r[2]), 20, isq(20) + 60, kind, isq, id1, id2, issq);
    EXPECT_EQ(kind, I(r[3]));
  }
  for (const auto& r : oracle_rows("maeg")) {
    const auto isq = ints(r, 5, 20);
    int kind = -1;
    mo::maeg(isq, F(r[0]), F(r[1]), F(r[2]), F(r[3]), 20, isq(20) + 60, kind, id1, id2, issq);
    EXPECT_EQ(kind, I(r[4]));
  }
  const auto cr = oracle_rows("count");
  ASSERT_EQ(cr.size(), 6u);
  for (const auto& r : cr) {
    crystlib::farray<float, 1> s(100);
    // Words 0 to 5 are the coefficients, word 6 the expected number and words 7 to 26 the twenty
    // lines.
    for (int i = 1; i <= 20; ++i) s(i) = F(r[6 + i]);
    int kind = -1;
    mo::count(s, F(r[0]), F(r[1]), F(r[2]), F(r[3]), F(r[4]), F(r[5]), 0.0002f + s(20) + 0.0004f, 0.0002f, 0.0004f,
              0.05f, 20, 0, kind);
    EXPECT_EQ(kind, I(r[6]));
  }
}

TEST(MorlinCounts, Boundaries) {
  crystlib::farray<int, 1> isq(20);
  // A test line exactly id1 from a position: indexed by tetal (<=), not by maeg (<).
  isq(1) = 1000 + 20;
  int kind = 0;
  // A = 0.01 puts (1 0 0) at 1000 on the integer scale, 20 away from the line.
  mo::tetal(0.01f, 0, 1, 2000, kind, isq, 1, 20, 40, 5000);
  EXPECT_EQ(kind, 1);
  // 0.0100001 is 1000.01 on the integer scale, just above 1000. B and C of 0.5 put positions with
  // k or l at 50000 or more, far past the limit of 2000, so (1 0 0) alone can match.
  mo::maeg(isq, 0.0100001f, 0.5f, 0.5f, 0.0f, 1, 2000, kind, 20, 40, 5000);
  EXPECT_EQ(kind, 0);
  isq(1) = 1000 + 19;
  mo::maeg(isq, 0.0100001f, 0.5f, 0.5f, 0.0f, 1, 2000, kind, 20, 40, 5000);
  EXPECT_EQ(kind, 1);
  // A position exactly at the boundary uses id2.
  isq(1) = 5000 + 35;
  // The distance of 35 is more than id1 = 20 but less than id2 = 40, so the result tells which of
  // the two was used.
  mo::tetal(0.05f, 0, 1, 6000, kind, isq, 1, 20, 40, 5000);
  EXPECT_EQ(kind, 1);
  // Tetragonal with C beyond the limit still marks the l = 0 positions.
  isq(1) = 2000;
  // (1 1 0) lies at 2 * 1000 = 2000, on the line, while C is at 50000 and the limit at 2100.
  mo::tetal(0.01f, 0.5f, 1, 2100, kind, isq, 2, 20, 40, 5000);
  EXPECT_EQ(kind, 1);
  // A coefficient that comes to 0 on the integer scale indexes nothing.
  mo::maeg(isq, 0.000005f, 0.01f, 0.01f, 0, 1, 2100, kind, 20, 40, 5000);
  EXPECT_EQ(kind, 0);
  // count: a line exactly D1 from the form is indexed.
  crystlib::farray<float, 1> s(100);
  s(1) = 0.1875f;
  // 0.1875 - 0.125 is 0.0625 without rounding, so the difference equals the tolerance exactly. The
  // other coefficients of 4 lie far above the limit of 0.25.
  mo::count(s, 0.125f, 4.0f, 4.0f, 0, 0, 0, 0.25f, 0.0625f, 0.0625f, 0.5f, 1, 0, kind);
  EXPECT_EQ(kind, 1);

  // Zone searches: n = 2 gives 0; every line indexed gives 0; start past n.
  crystlib::farray<float, 1> z(100);
  // With A = 0.01 and B = 0.02 the first four lines are (1 0), (0 1), (2 0) and (1 1); 0.0777 fits
  // no pair. The searches return the number of the first line that does not fit, here 5, or 0 if
  // there is none.
  z(1) = 0.01f, z(2) = 0.02f, z(3) = 0.04f, z(4) = 0.03f, z(5) = 0.0777f;
  EXPECT_EQ(mo::inoti(z, 0.01f, 0.02f, 2, 0.0002f, 0.0004f, 0.05f), 0);
  EXPECT_EQ(mo::inoti(z, 0.01f, 0.02f, 4, 0.0002f, 0.0004f, 0.05f), 0);
  EXPECT_EQ(mo::inoti(z, 0.01f, 0.02f, 5, 0.0002f, 0.0004f, 0.05f), 5);
  EXPECT_EQ(mo::iserch(z, 0.01f, 0.02f, 0.0f, 6, 5, 0.0002f, 0.0004f, 0.05f), 0);
  EXPECT_EQ(mo::iserch(z, 0.01f, 0.02f, 0.0f, 1, 5, 0.0002f, 0.0004f, 0.05f), 5);
}

// The ranking tables.
void put_cubic(float A, int kind) {
  // lagra takes the system and the cell from shared variables, so they must be set before the
  // call; only the number of indexed lines is an argument.
  mo::system_stage = 1;
  mo::trial_a = A;
  mo::lagra(kind);
}

TEST(MorlinTables, Ranking) {
  // The constructor resets the shared run data and opens the units before the first cell is
  // ranked.
  run_files f("", "tab");
  put_cubic(0.02f, 10);
  put_cubic(0.02004f, 10);  // within 0.00005 of the first
  EXPECT_EQ(mo::cells_left, 1);
  put_cubic(0.03f, 11);
  put_cubic(0.04f, 9);
  put_cubic(0.05f, 9);
  put_cubic(0.06f, 9);
  // The order is now 0.03 with 11 lines, 0.02 with 10, then 0.06, 0.05 and 0.04 with 9 each.
  EXPECT_EQ(mo::cells_left, 5);
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 1), 0.03f);
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 3), 0.06f);  // equal counts: the larger product (smaller cell) first
  put_cubic(0.07f, 12);                           // more lines than all: first, the old fifth dropped
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 1), 0.07f);
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 5), 0.05f);
  put_cubic(0.08f, 3);  // fewer lines than all five: dropped
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 5), 0.05f);

  // Orthorhombic words in descending order; tetragonal (A, C, A).
  mo::cells_left = 0;
  mo::system_stage = 3;
  mo::trial_a = 0.01f, mo::trial_b = 0.03f, mo::trial_c = 0.02f;
  mo::lagra(8);
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 1), 0.03f);
  EXPECT_FLOAT_EQ(mo::trial_cells(3, 1), 0.01f);
  // Word 4 is the product of the other three, 6e-6 here, by which cells with equal counts are
  // ranked.
  EXPECT_FLOAT_EQ(mo::trial_cells(4, 1), 0.01f * 0.03f * 0.02f);

  // Monoclinic: A < C swaps words 1 and 3; the same cell twice is stored once;
  // five cells of 12 lines and a new one of 12 with the largest determinant.
  mo::cells_left = 0;
  mo::trial_a = 0.01f, mo::trial_b = 0.02f, mo::trial_c = 0.03f;
  mo::lagrm(12, 0.001f);
  mo::lagrm(12, 0.001f);
  EXPECT_EQ(mo::cells_left, 1);
  EXPECT_FLOAT_EQ(mo::trial_cells(1, 1), 0.03f);
  EXPECT_FLOAT_EQ(mo::trial_cells(3, 1), 0.01f);
  for (int i = 1; i <= 4; ++i) {
    // Only b changes, from 0.019 down to 0.016, so the cells are distinct but equal in their
    // number of lines.
    mo::trial_b = 0.02f - 0.001f * i;
    mo::lagrm(12, 0.001f);
  }
  EXPECT_EQ(mo::cells_left, 5);
  // The fifth cell is noted before the table changes; the loop below then shows that it is gone
  // from every place.
  const float fifth = mo::trial_cells(2, 5);
  mo::trial_b = 0.05f;
  mo::lagrm(12, 0.001f);
  EXPECT_FLOAT_EQ(mo::trial_cells(2, 1), 0.05f);
  EXPECT_EQ(mo::cells_left, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_NE(mo::trial_cells(2, i), fifth);

  // Triclinic store: axis order and the volume tolerance.
  crystlib::farray<float, 2> cells(7, 10);
  crystlib::farray<int, 1> lines(10);
  int n = 0;
  // The cross terms have to move with the sorted axes: new axes 1 and 2 are the old 2 and 3, so
  // word 4 receives the old 2-3 term.
  mo::store(100.0f, 0.01f, 0.03f, 0.02f, 0.001f, 0.002f, 0.003f, n, 15, cells, lines);
  EXPECT_FLOAT_EQ(cells(1, 1), 0.03f);  // axes (2, 3, 1)
  EXPECT_FLOAT_EQ(cells(2, 1), 0.02f);
  EXPECT_FLOAT_EQ(cells(4, 1), 0.003f);  // A23
  EXPECT_FLOAT_EQ(cells(5, 1), 0.001f);  // A21
  EXPECT_FLOAT_EQ(cells(6, 1), 0.002f);  // A31
  mo::store(100.04f, 0.01f, 0.03f, 0.02f, 0.001f, 0.002f, 0.003f, n, 15, cells, lines);
  EXPECT_EQ(n, 1);
  // 100.06 is compared with the stored 100.0, since 100.04 was dropped as a repeat; the tolerance
  // lies between 0.04 and 0.06.
  mo::store(100.06f, 0.01f, 0.03f, 0.02f, 0.001f, 0.002f, 0.003f, n, 15, cells, lines);
  EXPECT_EQ(n, 2);
  mo::store(90.0f, 0.02f, 0.02f, 0.02f, 0, 0, 0, n, 15, cells, lines);  // smaller volume ranks first
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(cells(7, 1), 90.0f);

  // Zone table.
  crystlib::farray<float, 2> table(25, 4);
  int nz = 0, isnew = 0;
  float X = 0.01f, Y = 0.02f;
  // save puts the larger value first in the caller's own X and Y, so both are set again before the
  // same pair is offered a second time.
  mo::save(X, Y, 0.0f, table, nz, isnew);
  EXPECT_EQ(isnew, 1);
  EXPECT_FLOAT_EQ(X, 0.02f);
  EXPECT_FLOAT_EQ(table(1, 1), 0.02f);
  X = 0.01f, Y = 0.02f;
  mo::save(X, Y, 0.0f, table, nz, isnew);
  EXPECT_EQ(isnew, 0);
  EXPECT_EQ(nz, 1);
  EXPECT_FLOAT_EQ(table(2, 3), 1.0f);  // empty rows
}

TEST(MorlinTables, BaseLineSets) {
  run_files f("", "sets");
  // set = 1 starts a series, and sel and sele end it with a value of 0 or less, at which point the
  // line numbers are no longer used. Each series below therefore sets it to 1 again.
  int l1 = 0, l2 = 0, l3 = 0, l4 = 0, set = 1;
  std::vector<std::array<int, 3>> trip;
  for (;;) {
    mo::sel(l1, l2, l3, set, 0);
    if (set <= 0) break;
    trip.push_back({l1, l2, l3});
  }
  EXPECT_EQ(trip, (std::vector<std::array<int, 3>>{{1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {2, 3, 4}, {1, 2, 6}}));
  trip.clear();
  set = 1;
  for (;;) {
    mo::sel(l1, l2, l3, set, 7);
    if (set <= 0) break;
    trip.push_back({l1, l2, l3});
  }
  EXPECT_EQ(trip, (std::vector<std::array<int, 3>>{{7, 1, 2}, {7, 1, 3}, {7, 2, 3}}));
  for (int monoset : {7, 4}) {
    std::vector<std::array<int, 4>> sets;
    set = 1;
    for (;;) {
      mo::sele(l1, l2, l3, l4, set, 0, monoset, mo::out_unit, mo::condensed_unit);
      if (set <= 0) break;
      sets.push_back({l1, l2, l3, l4});
    }
    if (monoset == 7)
      EXPECT_EQ(sets, (std::vector<std::array<int, 4>>{
                          {1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 4, 5}, {1, 3, 4, 5}, {1, 2, 3, 6}, {2, 3, 4, 5}, {1, 2, 3, 7}}));
    else
      EXPECT_EQ(sets.size(), 4u);
  }
  const auto lst = f.listing();
  // Sets are listed from the fourth on: seven sets write four lines, four sets write one. Both
  // series therefore report 1 3 4 5 as their fourth set.
  ASSERT_EQ(lst.size(), 5u);  // four lines with MONOSET 7, one with 4
  EXPECT_EQ(lst[0], " SELECTED BASE LINES=  1  3  4  5");
  std::vector<std::array<int, 4>> sets;
  set = 1;
  for (;;) {
    mo::sele(l1, l2, l3, l4, set, 8, 0, mo::out_unit, mo::condensed_unit);
    if (set <= 0) break;
    sets.push_back({l1, l2, l3, l4});
  }
  EXPECT_EQ(sets, (std::vector<std::array<int, 4>>{{8, 1, 2, 3}, {8, 1, 2, 4}, {8, 1, 3, 4}}));
}

}  // namespace
