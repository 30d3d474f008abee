// Propagation vectors: equivalence under the lattice centring, the star of k
// with G_k (against star sizes computed from cctbx's operators), the
// printout and the equivalence of reflections under G_k.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "atom_groups_fixture.h"
#include "crystlib/otl_propagk.h"

using namespace crystlib;
using namespace crystlib::propagation_vectors;
using atom_fixture::capture;

namespace {

TEST(PropagationVectors, EquivalenceUnderCentring) {
  struct Case {
    vec3f h, k;
    const char* lat;
    bool equiv;
  };
  const Case cases[] = {
      {{1.5f, 0, 0}, {0.5f, 0, 0}, "P", true},
      {{1.5f, 0, 0}, {0.5f, 0, 0}, "C", false},  // m1 + m2 = 1
      {{1.5f, 1, 0}, {0.5f, 0, 0}, "C", true},
      {{1.5f, 1, 0}, {0.5f, 0, 0}, " c", true},  // first non-blank, either case
      {{0.5f, 1, 1}, {0.5f, 0, 0}, "A", true},
      {{0.5f, 1, 0}, {0.5f, 0, 0}, "A", false},
      {{1, 0, 1}, {0, 0, 0}, "B", true},
      {{1, 1, 0}, {0, 0, 0}, "I", true},
      {{1, 1, 1}, {0, 0, 0}, "I", false},
      {{1, 1, 1}, {0, 0, 0}, "F", true},
      {{2, 0, 0}, {0, 0, 0}, "F", true},
      {{1, 1, 0}, {0, 0, 0}, "F", false},
      {{1, 1, 0}, {0, 0, 0}, "R", true},  // -m1 + m2 + m3 = 0
      {{0, 1, 0}, {0, 0, 0}, "R", false},
      {{2, 1, 0}, {0, 0, 0}, "R", false},
      {{-1, 1, 1}, {0, 0, 0}, "R", true},  // 3
      {{1, 0, 0}, {0, 0, 0}, "R", false},
      {{1.000004f, 0, 0}, {0, 0, 0}, "P", true},  // within 1.0E-5
      {{1.0001f, 0, 0}, {0, 0, 0}, "P", false},   // not within 1.0E-5
      {{0.3f, 0, 0}, {0.3f, 0, 0}, "x", false},   // a letter outside the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(k_equiv(c.h, c.k, c.lat), c.equiv) << c.h(1) << " " << c.h(2) << " " << c.h(3) << " " << c.lat;

  EXPECT_TRUE(k_equiv_minus_k({0.5f, 0, 0}, "P"));
  EXPECT_FALSE(k_equiv_minus_k({0.5f, 0, 0}, "C"));
  EXPECT_TRUE(k_equiv_minus_k({0.5f, 0.5f, 0}, "C"));
  EXPECT_FALSE(k_equiv_minus_k({0.3f, 0, 0}, "P"));
  EXPECT_TRUE(k_equiv_minus_k({0.5f, 0, 0}, "x"));
  EXPECT_FALSE(k_equiv_minus_k({0.3f, 0, 0}, "x"));
  EXPECT_TRUE(k_equiv_minus_k({0, 0, 0}, "F"));
}

// Columns of the coset lists cover the visited operators once each, column 1
// being G_k.
void check_cosets(const star_of_k_type& s, int ng) {
  std::multiset<int> seen;
  for (int m = 1; m <= s.n_arms; ++m)
    for (int n = 1; n <= 48 && s.coset_ops(n, m) != 0; ++n) seen.insert(s.coset_ops(n, m));
  ASSERT_EQ(static_cast<int>(seen.size()), ng);
  for (int j = 1; j <= ng; ++j) EXPECT_EQ(seen.count(j), 1u) << j;
  for (int i = 1; i <= s.n_gk; ++i) EXPECT_EQ(s.coset_ops(i, 1), s.gk_ops(i));
  EXPECT_EQ(s.coset_ops(s.n_gk + 1, 1), 0);
  for (int i = 2; i <= s.n_gk; ++i) EXPECT_LT(s.gk_ops(i - 1), s.gk_ops(i));
}

TEST(PropagationVectors, StarsOfSmallCases) {
  star_of_k_type s;
  // k = 0: all visited operators in G_k, one arm.
  for (int n : {1, 2, 15, 62, 221, 227}) {
    const auto& g = atom_fixture::group(n);
    k_star({0, 0, 0}, g, s);
    const int ng = g.Centred == 1 ? g.NumOps : 2 * g.NumOps;
    EXPECT_EQ(s.n_gk, ng) << n;
    EXPECT_EQ(s.n_arms, 1);
    EXPECT_TRUE(s.minus_k_equiv);
    check_cosets(s, ng);
  }
  // (1/2, 0, 0): equivalent to -k in a P lattice, not in a C lattice.
  k_star({0.5f, 0, 0}, atom_fixture::group(47), s);
  EXPECT_TRUE(s.minus_k_equiv);
  EXPECT_EQ(s.n_gk, 8);
  k_star({0.5f, 0, 0}, atom_fixture::group(5), s);  // C 1 2 1: k R - k = (-1, 0, 0)
  EXPECT_FALSE(s.minus_k_equiv);
  EXPECT_EQ(s.n_gk, 1);
  EXPECT_EQ(s.n_arms, 2);

  // Pm-3m, k = (1/2, 0, 0): three arms, 16 operators in G_k.
  const auto& pm3m = atom_fixture::group(221);
  k_star({0.5f, 0, 0}, pm3m, s);
  EXPECT_EQ(s.n_arms, 3);
  EXPECT_EQ(s.n_gk, 16);
  EXPECT_TRUE(s.minus_k_equiv);
  EXPECT_EQ(s.space_group.SPG_Symb, "P m -3 m");
  check_cosets(s, 48);
  std::set<std::vector<float>> arms;
  for (int m = 1; m <= 3; ++m) arms.insert({std::abs(s.arms(1, m)), std::abs(s.arms(2, m)), std::abs(s.arms(3, m))});
  EXPECT_EQ(arms, (std::set<std::vector<float>>{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}));

  // A record is rebuilt from scratch by each call.
  k_star({0.1f, 0.2f, 0.3f}, pm3m, s);
  EXPECT_EQ(s.n_arms, 48);
  k_star({0, 0, 0}, atom_fixture::group(1), s);
  EXPECT_EQ(s.n_arms, 1);
  EXPECT_EQ(s.coset_ops(1, 2), 0);
  EXPECT_EQ(s.arms(1, 48), 0.0f);
}

// Star and little group of ten vectors in every group of the fixture
// against the counts computed from cctbx's rotations; the arms times the
// order of G_k give the order of the point group.
TEST(PropagationVectors, StarsAgainstCctbx) {
  int n = 0;
  star_of_k_type s;
  for (const auto& r : atom_fixture::groups()) {
    const int ng = r.g.Centred == 1 ? r.g.NumOps : 2 * r.g.NumOps;
    for (const auto& st : r.stars) {
      k_star(st.k, r.g, s);
      EXPECT_EQ(s.n_arms, st.n_arms) << r.g.SPG_Symb << " k=" << st.k(1) << "," << st.k(2) << "," << st.k(3);
      EXPECT_EQ(s.n_gk, st.n_gk) << r.g.SPG_Symb << " k=" << st.k(1) << "," << st.k(2) << "," << st.k(3);
      EXPECT_EQ(s.n_arms * s.n_gk, ng);
      ++n;
    }
  }
  EXPECT_GT(n, 2000);
}

TEST(PropagationVectors, GroupTooLargeIsRefused) {
  group_symmetry_type g = atom_fixture::group(1);
  g.NumOps = 25;
  g.Centred = 2;
  g.Multip = 50;
  star_of_k_type s;
  init_err_propagk();
  k_star({0, 0, 0}, g, s);
  EXPECT_TRUE(err_propagk);
  EXPECT_EQ(s.n_arms, 0);
  EXPECT_EQ(s.n_gk, 0);
  k_star({0, 0, 0}, atom_fixture::group(2), s);
  EXPECT_FALSE(err_propagk);
}

TEST(PropagationVectors, ReflectionsUnderLittleGroup) {
  star_of_k_type s;
  // P2 (acentric), k = (1/2, 0, 0): G_k = {1, 2}; -k equivalent to k.
  k_star({0.5f, 0, 0}, atom_fixture::group(3), s);
  ASSERT_EQ(s.n_gk, 2);
  EXPECT_TRUE(hk_equiv({1, 2, 3}, {-1, 2, -3}, s));
  EXPECT_TRUE(hk_equiv({1, 2, 3}, {1.00005f, 2, 3}, s));  // within 1.0E-4
  EXPECT_FALSE(hk_equiv({1, 2, 3}, {-1, -2, -3}, s));
  EXPECT_FALSE(hk_equiv({1, 2, 3}, {-1, -2, -3}, s, false));
  EXPECT_TRUE(hk_equiv({1, 2, 3}, {-1, -2, -3}, s, true));
  EXPECT_TRUE(hk_equiv({1, 2, 3}, {1, -2, 3}, s, true));
  // P2/m has its centre at the origin: -h R is never tried.
  k_star({0.5f, 0, 0}, atom_fixture::group(10), s);
  ASSERT_EQ(s.space_group.Centred, 2);
  EXPECT_TRUE(hk_equiv({1, 2, 3}, {-1, -2, -3}, s, true));  // the inversion itself is in G_k
  k_star({0.1f, 0.2f, 0.3f}, atom_fixture::group(10), s);
  ASSERT_EQ(s.n_gk, 1);
  EXPECT_FALSE(hk_equiv({1, 2, 3}, {-1, -2, -3}, s, true));
}

TEST(PropagationVectors, PrintoutOfTheStar) {
  star_of_k_type s;
  // P 1 2/m 1 with k = (0, 0.3, 0): G_k = {1, 2}; arm 2 is -k, reached by
  // operators 3 and 4.
  k_star({0, 0.3f, 0}, atom_fixture::group(10), s);
  const std::vector<std::string> want = {
      "",
      "      PROPAGATION VECTOR GROUP INFORMATION",
      "      ====================================",
      "",
      " => The input propagation vector is: K=(  0.0000  0.3000  0.0000 )",
      " => K .. IS NOT .. equivalent to -K ",
      " => The operators following the k-vectors constitute the co-set decomposition G[Gk]",
      "    The list of equivalent k-vectors are also given on the right of operators.     ",
      " => The star of K is formed by the following   2 vectors:",
      "",
      "",
      "           k_1  = (  0.0000  0.3000  0.0000 )    Op: (  1) x,y,z",
      "                                                 Op: (  2) -x,y,-z   -> (   0.0000  0.3000  0.0000 )",
      "",
      "  Eqv. -K: k_2  = (  0.0000 -0.3000  0.0000 )    Op: (  3) -x,-y,-z",
      "                                                 Op: (  4) x,-y,z    -> (   0.0000 -0.3000  0.0000 )",
      "",
      " => G_k has the following symmetry operators: ",
      "",
      "      1 SYMM(  1) = x,y,z",
      "      2 SYMM(  2) = -x,y,-z",
  };
  EXPECT_EQ(capture([&](int u) { write_group_k(s, u); }), want);

  // P 1 2 1 (acentric) with a general k: the closing remark on -K.
  k_star({0.1f, 0.2f, 0.3f}, atom_fixture::group(3), s);
  const auto lines = capture([&](int u) { write_group_k(s, u); });
  const std::vector<std::string> tail = {
      "",
      " => The original space group is non-centrosymmetric and K is not equivalent to -K",
      "    If the vector k=-K does not appear within the arm of the K-vector, the propagation",
      "    vector k=-K should be included in applications where final vector components have ",
      "    to be real values.   ",
      "",
  };
  ASSERT_GT(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);

  // Two-digit arm names: no blank before " = (".
  k_star({0.1f, 0.2f, 0.3f}, atom_fixture::group(221), s);
  const auto many = capture([&](int u) { write_group_k(s, u); });
  int two_digit = 0;
  for (const auto& l : many) {
    if (l.rfind("           k_10 = (", 0) == 0 || l.rfind("           k_48 = (", 0) == 0) ++two_digit;
    EXPECT_EQ(l.find("k_10  ="), std::string::npos);
  }
  EXPECT_EQ(two_digit, 2);

  // A record k_star never filled: K = 0, no arms, no operators.
  const std::vector<std::string> blank = capture([&](int u) { write_group_k(star_of_k_type{}, u); });
  ASSERT_EQ(blank.size(), 13u);
  EXPECT_EQ(blank[4], " => The input propagation vector is: K=(  0.0000  0.0000  0.0000 )");
  EXPECT_EQ(blank[8], " => The star of K is formed by the following   0 vectors:");
  EXPECT_EQ(blank[11], " => G_k has the following symmetry operators: ");
  EXPECT_EQ(blank[12], "");
}

}  // namespace

#include "crystlib/otl_symmetry_build.h"

namespace {

// Groups as the library builds them from their symbols give the stars of the
// reference operator lists.
TEST(PropagationVectors, StarsOfBuiltGroups) {
  namespace cs = crystlib::crystallographic_symmetry;
  struct Case {
    const char* symbol;
    vec3f k;
    int n_arms, n_gk;
  };
  const Case cases[] = {
      {"P m -3 m", {0.5f, 0, 0}, 3, 16},
      {"F d -3 m", {1, 0, 0}, 3, 16},
      {"I a -3 d", {0.5f, 0.5f, 0.5f}, 2, 24},  // h + k + l odd: -k is another arm
      {"R -3 m", {0, 0, 1.5f}, 1, 12},
      {"P 63/m m c", {1.0f / 3, 1.0f / 3, 0}, 2, 12},
      {"C m c m", {0, 1, 0}, 1, 8},
  };
  star_of_k_type s;
  for (const Case& c : cases) {
    group_symmetry_type g;
    cs::set_spacegroup(c.symbol, g);
    ASSERT_FALSE(cs::Err_Symm) << c.symbol << ": " << cs::Err_Mess_Symm;
    k_star(c.k, g, s);
    EXPECT_EQ(s.n_arms, c.n_arms) << c.symbol;
    EXPECT_EQ(s.n_gk, c.n_gk) << c.symbol;
  }
}

}  // namespace
