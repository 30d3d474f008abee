// Builders of the reduced operator set of module crystallographic_symmetry:
// from a Hall symbol, from generators and from a complete operator list, and
// the closure they share. The worked examples stand as tables; one test walks
// every setting known to cctbx (tests/data/symmetry_hall_reference.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_gener.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {

// ---------------------------------------------------------------- helpers

// What a builder returned.
struct result {
  // The value -1 occurs in none of the expected results, so a number that a builder leaves
  // unwritten fails its comparison.
  int sys = -1, centre = -1, lattice = -1, nops = -1, ngen = -1;
  std::string latsy, letter;
  vec3f cpos{};
  // rot and tr run in parallel and count from 0, while the builders count operators from 1: tr[1]
  // belongs to operator 2.
  std::vector<mat3i> rot;
  std::vector<vec3f> tr;
  bool err = false;
  std::string mess;

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < rot.size(); ++k) {
      std::string s;
      get_symsymbi(rot[k], tr[k], s);
      out.push_back(s);
    }
    return out;
  }
};

// Operator storage in the layout the builders take: the operator number is the last index and
// counts from 1. The capacity is fixed on construction, and set does not check k against it.
struct op_lists {
  farray<int, 3> rot;
  farray<float, 2> tr;
  explicit op_lists(int cap) : rot(3, 3, cap), tr(3, cap) {}
  void set(int k, const mat3i& r, const vec3f& t) {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) rot(i, j, k) = r(i, j);
    for (int i = 1; i <= 3; ++i) tr(i, k) = t(i);
  }
  mat3i get_rot(int k) const {
    mat3i r;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) r(i, j) = rot(i, j, k);
    return r;
  }
  vec3f get_tr(int k) const { return vec3f{tr(1, k), tr(2, k), tr(3, k)}; }
};

// Appends the first n operators, so r must come in with empty lists; with n = 0 nothing is copied.
void take_ops(result& r, const op_lists& l, int n) {
  for (int k = 1; k <= n; ++k) {
    r.rot.push_back(l.get_rot(k));
    r.tr.push_back(l.get_tr(k));
  }
}

// The error state is global and later calls write it too, so it is copied into the result right
// after the build. The lattice (Lat_type, Nlat, Inlat, Ltr) is not copied: a test has to look at
// it before it runs another builder.
result run_hall(std::string_view symbol) {
  op_lists l(48);
  result r;
  get_so_from_hall(r.sys, r.centre, r.lattice, r.nops, l.rot, l.tr, r.latsy, r.cpos, r.ngen, symbol);
  r.err = Err_Symm;
  r.mess = Err_Mess_Symm;
  take_ops(r, l, std::max(r.nops, 0));
  return r;
}

struct op_in {
  mat3i r;
  vec3f t;
};

op_in read_op(std::string_view text) {
  op_in o;
  read_xsym(text, 1, o.r, &o.t);
  // An EXPECT, because the ASSERT macros of gtest return without a value and so do not compile in
  // a function that returns one.
  EXPECT_FALSE(Err_Symm) << text << ": " << Err_Mess_Symm;
  return o;
}

std::vector<op_in> read_ops(const std::vector<std::string>& texts) {
  std::vector<op_in> out;
  for (const std::string& t : texts) out.push_back(read_op(t));
  return out;
}

// The same arrays carry the generators in and the reduced set out, so they need room for the
// longer of the two: 48, or the length of the input when a whole group of up to 192 operators is
// passed.
result run_gener(const std::vector<op_in>& ops) {
  op_lists l(std::max<int>(48, static_cast<int>(ops.size())));
  for (std::size_t k = 0; k < ops.size(); ++k) l.set(static_cast<int>(k) + 1, ops[k].r, ops[k].t);
  result r;
  // Input and output: the number of generators before the call, the size of the reduced set after
  // it.
  r.nops = static_cast<int>(ops.size());
  get_so_from_gener(r.sys, r.centre, r.lattice, r.nops, l.rot, l.tr, r.latsy, r.cpos, r.ngen, r.letter);
  r.err = Err_Symm;
  r.mess = Err_Mess_Symm;
  // After an error rot and tr stay empty, so a caller has to check err before it indexes them.
  if (!r.err) take_ops(r, l, r.nops);
  return r;
}

// Unlike run_gener, this copies the arrays back whatever the outcome, since the test compares them
// with the input list. This builder has no generator count, so ngen stays at -1.
result run_fix(const std::vector<op_in>& ops) {
  op_lists l(std::max<int>(48, static_cast<int>(ops.size())));
  for (std::size_t k = 0; k < ops.size(); ++k) l.set(static_cast<int>(k) + 1, ops[k].r, ops[k].t);
  result r;
  r.nops = static_cast<int>(ops.size());
  get_so_from_fix(r.sys, r.centre, r.lattice, r.nops, l.rot, l.tr, r.latsy, r.cpos, r.letter);
  r.err = Err_Symm;
  r.mess = Err_Mess_Symm;
  take_ops(r, l, r.nops);
  return r;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  // getline reports no empty field after a final separator, so it is added here: "a;b;" gives "a",
  // "b" and "". An empty string gives no field at all.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// ---------------------------------------------------------------- Hall symbols

struct hall_case {
  const char* symbol;
  // centre is 1 for a group without inversion, 2 with an inversion at the origin and 0 with
  // inversions only elsewhere. lattice is a position counted from 1 in "PABCIRF".
  int sys, centre, lattice, ngen;
  const char* latsy;
  vec3f cpos;
  int nops;
  std::vector<std::string> first_ops;  // the first operators, in order
};

TEST(SymmetryHall, WorkedExamples) {
  // For centre 0, cpos is half the translation of the inversion. "P -1ab" inverts with (1/2, 1/2,
  // 0), so the centre lies at (1/4, 1/4, 0). With the origin change (1 0 0) the centre moves to
  // 1/12 along a, and the twofold axis gets twice that, 1/6.
  const std::vector<hall_case> cases = {
      {"P 1", 1, 1, 1, 1, "aP", {}, 1, {"x,y,z"}},
      {"-P 1", 1, 2, 1, 1, "aP", {}, 1, {"x,y,z"}},
      {"P -1", 1, 2, 1, 1, "aP", {}, 1, {"x,y,z"}},
      {"P -1ab", 1, 0, 1, 0, "aP", {0.25f, 0.25f, 0.0f}, 1, {"x,y,z"}},
      {"P 2yb", 2, 1, 1, 1, "mP", {}, 2, {"x,y,z", "-x,y+1/2,-z"}},
      {"p 2yb", 2, 1, 1, 1, "mP", {}, 2, {"x,y,z", "-x,y+1/2,-z"}},
      {"  P 2yb", 2, 1, 1, 1, "mP", {}, 2, {"x,y,z", "-x,y+1/2,-z"}},
      {"P 61 2 (0 0 -1)", 6, 1, 1, 2, "hP", {}, 12,
       {"x,y,z", "x-y,x,z+1/6", "-y,-x,-z+5/6", "-y,x-y,z+1/3", "x-y,-y,-z", "-x,-y,z+1/2", "x,x-y,-z+1/6",
        "-x+y,y,-z+1/2", "y,-x+y,z+5/6", "-x+y,-x,z+2/3", "y,x,-z+1/3", "-x,-x+y,-z+2/3"}},
      {"-I 4bd 2c 3", 7, 2, 5, 3, "cI", {}, 24, {"x,y,z", "-y+1/4,x+3/4,z+1/4"}},
      {"F 4d 2 3 -1d", 7, 0, 7, 3, "cF", {0.125f, 0.125f, 0.125f}, 24, {"x,y,z"}},
      {"-R 3 2\"c", 5, 2, 6, 2, "hR", {}, 6, {"x,y,z"}},
      {"P 3*", 5, 1, 1, 1, "hP", {}, 3, {"x,y,z", "z,x,y", "y,z,x"}},
      // a "-1" among other matrix symbols: the inversion gives the centre and
      // is not listed in the reduced set
      {"P 2 -1", 2, 2, 1, 2, "mP", {}, 2, {"x,y,z", "-x,-y,z"}},
      // a leading "-" with a change of origin: the inversion at the new origin
      {"-P 2 (1 0 0)", 2, 0, 1, 1, "mP", {1.0f / 12.0f, 0.0f, 0.0f}, 2, {"x,y,z", "-x+1/6,-y,z"}},
      {"P 2 -1 (1 0 0)", 2, 0, 1, 2, "mP", {1.0f / 12.0f, 0.0f, 0.0f}, 2, {"x,y,z", "-x+1/6,-y,z"}},
      // three mirrors close on the inversion: the group is centric
      {"P -2 -2x -2y", 3, 2, 1, 3, "oP", {}, 4, {"x,y,z", "x,y,-z", "-x,y,z", "x,-y,z"}},
      // a repeated matrix symbol is listed once
      {"P 2 2 2x", 3, 1, 1, 3, "oP", {}, 4, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
  };
  for (const hall_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const result r = run_hall(c.symbol);
    // A failed ASSERT leaves the whole test, so the cases after it are not run; the EXPECTs below
    // let the loop go on.
    ASSERT_FALSE(r.err) << r.mess;
    EXPECT_EQ(r.sys, c.sys);
    EXPECT_EQ(r.centre, c.centre);
    EXPECT_EQ(r.lattice, c.lattice);
    EXPECT_EQ(r.ngen, c.ngen);
    EXPECT_EQ(r.latsy, c.latsy);
    EXPECT_EQ(r.nops, c.nops);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(r.cpos(i), c.cpos(i));
    const std::vector<std::string> t = r.texts();
    // first_ops may be shorter than the reduced set, whose full size is checked through nops. The
    // ASSERT keeps the loop below from reading past the end of t.
    ASSERT_GE(t.size(), c.first_ops.size());
    for (std::size_t k = 0; k < c.first_ops.size(); ++k) EXPECT_EQ(t[k], c.first_ops[k]) << "operator " << k + 1;
    // Lat_type is the global letter, lattice the returned number; they have to agree. For lattice
    // 5 the index is 4, which is "I".
    EXPECT_EQ(Lat_type, std::string(1, "PABCIRF"[c.lattice - 1]));
  }
  // the lattice left by the last successful call
  run_hall("-I 4bd 2c 3");
  EXPECT_EQ(Nlat, 2);
  EXPECT_EQ(Lat_type, "I");
  EXPECT_EQ(Inlat, 5);
}

TEST(SymmetryHall, TranslationsAreSinglePrecisionTwelfths) {
  // P 4 moved by one twelfth along a: the fourfold gets (1/12, -1/12, 0)
  const result r = run_hall("P 4 (1 0 0)");
  ASSERT_FALSE(r.err) << r.mess;
  ASSERT_EQ(r.nops, 4);
  // Compared with EXPECT_EQ, so the float has to match to the last bit; a tolerance would hide a
  // value computed in double precision or by another formula.
  EXPECT_EQ(r.tr[1](1), 0.083333336f);
  // -1/12 is brought into the cell as 11/12. The expected value is written as a count times 1/12,
  // the same form token_op uses for the fixtures.
  EXPECT_EQ(r.tr[1](2), 11.0f * (1.0f / 12.0f));
  const result q = run_hall("P 32");
  ASSERT_EQ(q.nops, 3);
  // The screw 32 moves by 2/3 along c. Applied twice it gives 4/3, which is reduced to 1/3 for the
  // third operator.
  EXPECT_EQ(q.tr[1](3), 0.6666667f);
  EXPECT_EQ(q.tr[2](3), 0.33333334f);
}

TEST(SymmetryHall, FailuresLeaveTheEntryValues) {
  struct fail_case {
    const char* symbol;
    const char* mess;
    // These three show what is set when the build stops: "-Q 1" has centre 2 from its minus sign
    // but lattice 0, as Q is no lattice letter, while "C 1 1 2" already has lattice 4.
    int lattice, centre, ngen;
  };
  // An empty mess stands for the grammar error, whose text must begin by quoting the symbol; the
  // reason in brackets after it is not compared. Other messages must match in full.
  const std::vector<fail_case> cases = {
      {"P  2", "", 1, 1, 1},
      {"P 5", "", 1, 1, 1},
      {"P 21", "", 1, 1, 1},
      {"P 4 4'", "", 1, 1, 1},
      {"P 2'", "", 1, 1, 1},
      {"Q 1", "", 0, 1, 1},
      {"", "", 0, 1, 1},
      {"-Q 1", "", 0, 2, 1},
      // matrix symbols with no implied axis: a 2 after a 1, a 2 in third place
      {"P 1 2", "", 1, 1, 1},
      {"C 1 1 2", "", 4, 1, 1},
      {"P 4 3 2", "", 1, 1, 1},
      {"P 3 3", "", 1, 1, 1},
      {"P 3 3*", " Dimension of Table exceeded (II)", 1, 1, 2},
      {"P 2 2 2x 2y 2z", " More than four matrix symbols in the Hall symbol", 1, 1, 1},
      {"P 2 (1 2 3 4)", " More than three components in the change of origin of the Hall symbol", 1, 1, 1},
      {"P 2 2 31", " Screw axis along a face or body diagonal in the Hall symbol", 1, 1, 1},
  };
  // a successful call first, so that the lattice must stay as it left it
  run_hall("F 2 2");
  for (const fail_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // The builder is called directly and not through run_hall, because the test has to fill the
    // arrays beforehand and look at all 48 places afterwards.
    op_lists l(48);
    // Filled with a value other than zero, so that the zeros checked below can only come from the
    // builder clearing the arrays.
    l.rot.fill(7);
    l.tr.fill(7.0f);
    result r;
    get_so_from_hall(r.sys, r.centre, r.lattice, r.nops, l.rot, l.tr, r.latsy, r.cpos, r.ngen, c.symbol);
    EXPECT_TRUE(Err_Symm);
    // A text that breaks the grammar is named in the message.
    if (std::string(c.mess).empty())
      EXPECT_EQ(Err_Mess_Symm.rfind(" Not a Hall symbol: \"" + std::string(c.symbol) + "\" (", 0), 0u) << Err_Mess_Symm;
    else
      EXPECT_EQ(Err_Mess_Symm, c.mess);
    EXPECT_EQ(r.lattice, c.lattice);
    EXPECT_EQ(r.centre, c.centre);
    EXPECT_EQ(r.ngen, c.ngen);
    EXPECT_EQ(r.nops, 0);
    EXPECT_EQ(r.sys, 0);
    EXPECT_EQ(r.latsy, "");
    EXPECT_TRUE(std::all_of(l.rot.begin(), l.rot.end(), [](int v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(l.tr.begin(), l.tr.end(), [](float v) { return v == 0.0f; }));
    // Each case fails, so the global lattice must still be the F left by "F 2 2" before the loop,
    // even where the failing symbol names another letter, as in "C 1 1 2".
    EXPECT_EQ(Lat_type, "F");
    EXPECT_EQ(Nlat, 4);
  }
}

// ---------------------------------------------------------------- generators

struct gener_case {
  // Only a label for the failure trace; the builder never sees it.
  const char* name;
  std::vector<std::string> gens;
  // ngen counts the generators left once centrings, inversions and repeats are taken out: of the
  // seven texts of F m -3 m two are centrings and one is the inversion, which leaves 4.
  int lattice, centre, sys, ngen;
  vec3f cpos;
  int nops;
  std::vector<std::string> first_ops;
};

TEST(SymmetryGener, WorkedExamples) {
  // Some results follow from pairs of generators. Two twofold axes that differ by (1/2, 1/2, 0)
  // imply the C centring. The pair -x+1/4,-y,z and x+1/4,y,-z combines to -x+1/2,-y,-z, an
  // inversion at (1/4, 0, 0). In the sixfold chain 1/8 is 1.5 twelfths and becomes 2/12, so six
  // steps lead back to the identity.
  const std::vector<gener_case> cases = {
      {"P 21/c", {"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 1, 2, 2, 1, {}, 2, {"x,y,z", "-x,y+1/2,-z+1/2"}},
      {"P 1", {"x,y,z"}, 1, 1, 1, 0, {}, 1, {"x,y,z"}},
      {"P -1", {"-x,-y,-z"}, 1, 2, 1, 0, {}, 1, {"x,y,z"}},
      {"C 2", {"x+1/2,y+1/2,z", "-x,y,-z"}, 4, 1, 2, 1, {}, 2, {"x,y,z", "-x,y,-z"}},
      {"F m -3 m",
       {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2", "-x,-y,z", "-x,y,-z", "z,x,y", "y,x,-z", "-x,-y,-z"},
       7, 2, 7, 4, {}, 24,
       {"x,y,z", "-x,-y,z", "-x,y,-z", "z,x,y", "y,x,-z", "x,-y,-z", "-z,-x,y", "-y,-x,-z"}},
      {"R -3 c", {"x+1/3,y+2/3,z+2/3", "-y,x-y,z", "y,x,-z+1/2", "-x,-y,-z"}, 6, 2, 5, 2, {}, 6,
       {"x,y,z", "-y,x-y,z", "y,x,-z+1/2", "-x+y,-x,z", "-x,-x+y,-z+1/2", "x-y,-y,-z+1/2"}},
      {"I 41/a m d",
       {"x+1/2,y+1/2,z+1/2", "-x+1/2,-y,z+1/2", "-y+1/4,x+3/4,z+1/4", "-x+1/2,y,-z+1/2", "-x,-y,-z"}, 5, 2, 4, 3,
       {}, 8,
       {"x,y,z", "-x+1/2,-y,z+1/2", "-y+1/4,x+3/4,z+1/4", "-x+1/2,y,-z+1/2", "y+1/4,-x+1/4,z+3/4", "x,-y,-z",
        "-y+1/4,-x+1/4,-z+3/4", "y+1/4,x+3/4,-z+1/4"}},
      // 1/8 is taken as the nearest twelfth
      {"sixfold chain", {"-x,-y,z+1/8"}, 1, 1, 2, 1, {}, 6,
       {"x,y,z", "-x,-y,z+1/6", "x,y,z+1/3", "-x,-y,z+1/2", "x,y,z+2/3", "-x,-y,z+5/6"}},
      {"same operator twice", {"-x,-y,z", "-x+1,-y,z"}, 1, 1, 2, 1, {}, 2, {"x,y,z", "-x,-y,z"}},
      {"centring from a pair", {"-x,-y,z", "-x+1/2,-y+1/2,z"}, 4, 1, 2, 1, {}, 2, {"x,y,z", "-x,-y,z"}},
      // the pair differs by (0, 0, 1/2): a lattice translation of the group
      {"screws a half apart", {"-y,x,z+1/4", "-y,x,z+3/4"}, 8, 1, 4, 1, {}, 4,
       {"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4"}},
      // operators equal up to the Z centring are one operator of the set
      {"Z lattice", {"x,y,z+1/2", "-y,x,z+1/4", "-x,-y,z"}, 8, 1, 4, 2, {}, 4,
       {"x,y,z", "-y,x,z+1/4", "-x,-y,z", "y,-x,z+1/4"}},
      {"opposite rotations", {"-x,-y,z", "x,y,-z"}, 1, 2, 2, 1, {}, 2, {"x,y,z", "-x,-y,z"}},
      // opposite rotations with equal translations: the inversion between
      // them lies at (1/4, 0, 0)
      {"opposite, equal translations", {"-x+1/4,-y,z", "x+1/4,y,-z"}, 1, 0, 2, 1, {0.25f, 0.0f, 0.0f}, 2,
       {"x,y,z", "-x+1/4,-y,z"}},
      {"three mirrors", {"-x,y,z", "x,-y,z", "x,y,-z"}, 1, 2, 3, 3, {}, 4, {"x,y,z", "-x,y,z", "x,-y,z", "x,y,-z"}},
      {"I with inversion off the origin", {"x+1/2,y+1/2,z+1/2", "-x+1/4,-y+1/4,-z+1/4", "-x,-y,z"}, 5, 0, 2, 1,
       {0.125f, 0.125f, 0.125f}, 2, {"x,y,z", "-x,-y,z"}},
      // an inversion at the origin decides, whatever follows it
      {"two inversions", {"x+1/2,y+1/2,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z"}, 4, 2, 1, 0, {}, 1, {"x,y,z"}},
      {"integer translation is no centring", {"x+1,y,z", "-x,y,-z"}, 1, 1, 2, 1, {}, 2, {"x,y,z", "-x,y,-z"}},
      {"no generator", {}, 1, 1, 1, 0, {}, 1, {"x,y,z"}},
  };
  for (const gener_case& c : cases) {
    SCOPED_TRACE(c.name);
    const result r = run_gener(read_ops(c.gens));
    ASSERT_FALSE(r.err) << r.mess;
    EXPECT_EQ(r.lattice, c.lattice);
    // Here the letters go on to an eighth, Z, for centrings that fit no conventional lattice; the
    // table for Hall symbols stops at F.
    EXPECT_EQ(r.letter, std::string(1, "PABCIRFZ"[c.lattice - 1]));
    EXPECT_EQ(r.centre, c.centre);
    EXPECT_EQ(r.sys, c.sys);
    EXPECT_EQ(r.ngen, c.ngen);
    EXPECT_EQ(r.nops, c.nops);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(r.cpos(i), c.cpos(i));
    const std::vector<std::string> t = r.texts();
    ASSERT_GE(t.size(), c.first_ops.size());
    for (std::size_t k = 0; k < c.first_ops.size(); ++k) EXPECT_EQ(t[k], c.first_ops[k]) << "operator " << k + 1;
  }
}

// The checks read the global lattice, which belongs to the latest build, so each group of them has
// to stay right after its run_gener call.
TEST(SymmetryGener, LatticeOfTheCentringTranslations) {
  // C 2: one centring vector handed to latsym
  run_gener(read_ops({"x+1/2,y+1/2,z", "-x,y,-z"}));
  EXPECT_EQ(Lat_type, "C");
  EXPECT_EQ(Nlat, 2);
  // F from two face centrings: latsym supplies the third
  run_gener(read_ops({"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}));
  EXPECT_EQ(Lat_type, "F");
  // The two given centrings add up to (1, 1/2, 1/2), that is (0, 1/2, 1/2); with the zero
  // translation this makes four.
  EXPECT_EQ(Nlat, 4);
  // a centring written with a negative component is not a reference vector:
  // Z, with the vector as given
  const result z = run_gener(read_ops({"x-1/2,y+1/2,z", "-x,-y,z"}));
  EXPECT_EQ(z.lattice, 8);
  EXPECT_EQ(z.latsy, "mZ");
  EXPECT_EQ(Lat_type, "Z");
  ASSERT_EQ(Nlat, 2);
  // The given vector stands in column 2 with its sign kept: -1/2 is not turned into 1/2.
  EXPECT_EQ(Ltr(1, 2), -0.5f);
  EXPECT_EQ(Ltr(2, 2), 0.5f);
  // I and C together are no conventional lattice: Z, completed by (0, 0, 1/2)
  const result iz = run_gener(read_ops({"x+1/2,y+1/2,z+1/2", "x+1/2,y+1/2,z"}));
  EXPECT_EQ(iz.lattice, 8);
  EXPECT_EQ(Nlat, 4);
}

TEST(SymmetryGener, CapacitiesAreChecked) {
  // twelve distinct centring translations
  std::vector<std::string> many;
  // Eleven translations along c just reach the limit; the one along a, added after the loop, is
  // the twelfth and exceeds it.
  for (int k = 1; k <= 11; ++k) many.push_back("x,y,z+" + std::to_string(k) + "/12");
  many.push_back("x+1/2,y,z");
  result r = run_gener(read_ops(many));
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.mess, " Too many centring translations: at most 11 are allowed");
  r = run_fix(read_ops(many));
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.mess, " Too many centring translations: at most 11 are allowed");
  // 24 generators of distinct rotations
  std::vector<std::string> gens;
  // Shears serve here because their rotation parts all differ and none is a pure translation or an
  // inversion, so none is taken out before the count.
  for (int k = 1; k <= 9; ++k) {
    gens.push_back("x+" + std::to_string(k) + "y,y,z");
    gens.push_back("x-" + std::to_string(k) + "y,y,z");
    gens.push_back("x,y+" + std::to_string(k) + "z,z");
  }
  // The loop makes 27 texts; 24 is the smallest number that exceeds the limit of 23.
  gens.resize(24);
  r = run_gener(read_ops(gens));
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.mess, " Too many generators: at most 23 after the centring translations and inversions are taken out");
  // mirrors of m-3m: the 48 rotations do not fit the reduced set
  r = run_gener(read_ops({"-x,y,z", "z,x,y", "y,x,z"}));
  // The inversion is not among these generators and arises only from their products. F m -3 m
  // above does give it, and its reduced set has 24 operators.
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.mess, " Dimension of Table exceeded (II)");
}

// ---------------------------------------------------------------- full lists

TEST(SymmetryFix, LatticeCentreAndSystemOfAFullList) {
  struct fix_case {
    const char* name;
    std::vector<std::string> ops;
    int lattice, centre, sys;
    const char* latsy;
    vec3f cpos;
  };
  // The lists need not be complete: "F from two centrings" omits x+1/2,y+1/2,z and is still
  // recognised as F. Where a list has several inversions, one at the origin gives centre 2.
  const std::vector<fix_case> cases = {
      {"P 2/m", {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, 1, 2, 2, "mP", {}},
      {"C -1 with both inversions", {"x,y,z", "x+1/2,y+1/2,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z"}, 4, 2, 1, "aC", {}},
      {"P -1 off the origin", {"x,y,z", "-x+1/2,-y,-z"}, 1, 0, 1, "aP", {0.25f, 0.0f, 0.0f}},
      {"F from two centrings", {"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, 7, 1, 1, "aF", {}},
      {"P 4/m", {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "-x,-y,-z", "y,-x,-z", "x,y,-z", "-y,x,-z"}, 1, 2, 4, "tP",
       {}},
  };
  for (const fix_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<op_in> ops = read_ops(c.ops);
    const result r = run_fix(ops);
    ASSERT_FALSE(r.err) << r.mess;
    EXPECT_EQ(r.lattice, c.lattice);
    EXPECT_EQ(r.centre, c.centre);
    EXPECT_EQ(r.sys, c.sys);
    EXPECT_EQ(r.latsy, c.latsy);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(r.cpos(i), c.cpos(i));
    // the list is left as given
    for (std::size_t k = 0; k < ops.size(); ++k) {
      // Exact comparison: the builder must neither reorder the list nor reduce or round its
      // translations.
      EXPECT_EQ(r.rot[k], ops[k].r);
      EXPECT_EQ(r.tr[k], ops[k].t);
    }
  }
}

// ---------------------------------------------------------------- every setting

// One operator of a fixture line: rotation "-0+" x 9 and base-12 twelfths.
op_in token_op(const std::string& tok) {
  EXPECT_EQ(tok.size(), 12u) << tok;
  op_in o;
  // The position in "-0+" minus 1 gives -1, 0 or 1. The nine characters run along the rows: e = 5
  // is row 2, column 3.
  for (int e = 0; e < 9; ++e) o.r((e / 3) + 1, (e % 3) + 1) = static_cast<int>(std::string("-0+").find(tok[e])) - 1;
  for (int i = 0; i < 3; ++i)
    o.t(i + 1) = static_cast<float>(std::string("0123456789ab").find(tok[9 + i])) * (1.0f / 12.0f);
  return o;
}

// Stays in whole twelfths, unlike token_op: "660" gives (6, 6, 0), the C centring.
vec3i t12_of(const std::string& tok) {
  vec3i v;
  for (int i = 0; i < 3; ++i) v(i + 1) = static_cast<int>(std::string("0123456789ab").find(tok[i]));
  return v;
}

// An operator modulo whole lattice vectors: rotation and reduced twelfths.
using op_key = std::array<int, 12>;

// Integer keys can be compared exactly and kept in a set, where float translations would differ by
// rounding. The storage order of r.a does not matter, as both sides of a comparison get their keys
// here.
op_key key_of(const mat3i& r, const vec3f& t) {
  op_key k{};
  for (int e = 0; e < 9; ++e) k[e] = r.a[e];
  for (int i = 0; i < 3; ++i) k[9 + i] = gener_detail::reduced_twelfths(t).a[i];
  return k;
}

struct setting {
  std::string hall, hm;
  int order = 0, sys = 0;
  // In twelfths, with the zero translation included: its size is compared with Nlat.
  std::vector<vec3i> ltr;
  bool centric = false;
  // Meaningful only when centric is set; otherwise it stays zero and full_list does not use it.
  vec3i inv_t{};
  std::vector<op_in> smx, gens;

  // The whole group in cctbx's order; with inverted_first the inversion
  // copies come before the operators they copy.
  std::vector<op_in> full_list(bool inverted_first = false) const {
    std::vector<op_in> out;
    for (const vec3i& l : ltr)
      for (int pass = 0; pass < (centric ? 2 : 1); ++pass) {
        // With inverted_first false, pass 0 gives the plain operators and pass 1 the inverted
        // ones; with true it is the other way round. A group without inversion has one pass, which
        // is never inverted.
        const bool inverted = centric && (pass == 0) == inverted_first;
        for (const op_in& o : smx) {
          op_in c = o;
          if (inverted) {
            c.r = -o.r;
            // The inversion (-1, i) applied after (R, t) gives (-R, i - t). With i = 1/2 and t =
            // 1/4 the copy has 1/4.
            for (int i = 1; i <= 3; ++i) c.t(i) = static_cast<float>(inv_t(i)) * (1.0f / 12.0f) - o.t(i);
          }
          // The sum is not reduced and may pass 1, as in 9/12 + 6/12 = 15/12. The builders get
          // such values as they are; for comparisons key_of reduces them.
          for (int i = 1; i <= 3; ++i) c.t(i) += static_cast<float>(l(i)) * (1.0f / 12.0f);
          out.push_back(c);
        }
      }
    return out;
  }
  std::set<op_key> group() const {
    std::set<op_key> g;
    for (const op_in& o : full_list()) g.insert(key_of(o.r, o.t));
    return g;
  }
  // A Hall symbol may start with a minus sign for the inversion, and the lattice letter then comes
  // second: "-I 4bd 2c 3" gives I.
  char letter() const { return hall[0] == '-' ? hall[1] : hall[0]; }
};

std::vector<setting> read_settings() {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_hall_reference.txt");
  EXPECT_TRUE(f.good());
  std::vector<setting> out;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fld = split(line, ';');
    EXPECT_EQ(fld.size(), 8u) << line;
    // The EXPECT above only records the failure, so the line has to be skipped here before its
    // missing fields are read.
    if (fld.size() != 8) continue;
    setting s;
    s.hall = fld[0];
    s.order = std::stoi(fld[1]);
    for (const std::string& t : split(fld[2], ' ')) s.ltr.push_back(t12_of(t));
    s.centric = fld[3] != "-";
    if (s.centric) s.inv_t = t12_of(fld[3]);
    for (const std::string& t : split(fld[4], ' ')) s.smx.push_back(token_op(t));
    // The generator field may be empty, and run_gener then gets an empty list, which stands for P
    // 1.
    for (const std::string& t : split(fld[5], ' '))
      if (!t.empty()) s.gens.push_back(token_op(t));
    s.sys = std::stoi(fld[6]);
    s.hm = fld[7];
    out.push_back(s);
  }
  return out;
}

// The group built from a reduced set: with the inversion copies for a centric
// group and the copies by the current lattice translations.
std::multiset<op_key> expand(const result& r) {
  // A multiset keeps repeats, so its size shows an operator that the reduced set holds twice up to
  // a lattice translation; a set would hide it.
  std::multiset<op_key> g;
  // Nlat and Ltr are those of the latest build, so r has to come from that build.
  for (int l = 1; l <= Nlat; ++l) {
    const vec3f lt{Ltr(1, l), Ltr(2, l), Ltr(3, l)};
    for (std::size_t k = 0; k < r.rot.size(); ++k) {
      g.insert(key_of(r.rot[k], r.tr[k] + lt));
      // Inversion through c takes x to 2c - x, so (R, t) becomes (-R, 2c - t). With a centre at
      // the origin cpos is zero and the translation is just -t.
      if (r.centre != 1) g.insert(key_of(-r.rot[k], r.cpos * 2.0f - r.tr[k] + lt));
    }
  }
  return g;
}

// Checks a reduced set against the group of the setting.
void check_reduced_set(const setting& s, const result& r, const char* how) {
  SCOPED_TRACE(std::string(how) + " " + s.hall + " (" + s.hm + ")");
  // In this helper a failed ASSERT returns to the caller's loop, so the other builders and
  // settings are still checked.
  ASSERT_FALSE(r.err) << r.mess;
  const std::set<op_key> want = s.group();
  const std::multiset<op_key> got = expand(r);
  // The size and the set comparison belong together: the size finds repeats, the set finds missing
  // or foreign operators.
  EXPECT_EQ(static_cast<int>(got.size()), s.order);
  EXPECT_EQ(std::set<op_key>(got.begin(), got.end()), want);
  EXPECT_EQ(r.rot[0], mat3i::identity());
  EXPECT_EQ(r.tr[0], vec3f{});
  // centre at the origin exactly when the inversion through it is in the group
  EXPECT_EQ(r.centre == 2, want.count(key_of(-mat3i::identity(), vec3f{})) == 1);
  EXPECT_EQ(r.centre != 1, s.centric);
  EXPECT_EQ(r.sys, s.sys);
  EXPECT_EQ(Nlat, static_cast<int>(s.ltr.size()));
  EXPECT_EQ(r.latsy.size(), 2u);
  // The second character of latsy is the lattice letter, after the one for the crystal family.
  EXPECT_EQ(r.latsy[1], s.letter());
  EXPECT_EQ(Lat_type, std::string(1, s.letter()));
}

TEST(SymmetryBuilders, EverySettingAgainstCctbx) {
  const std::vector<setting> settings = read_settings();
  ASSERT_EQ(settings.size(), 530u);
  for (const setting& s : settings) {
    // The builder runs while the arguments are evaluated and the check follows at once, so the
    // global lattice read there is the one of this build.
    check_reduced_set(s, run_hall(s.hall), "Hall");
    check_reduced_set(s, run_gener(s.gens), "generators");
    const std::vector<op_in> full = s.full_list();
    check_reduced_set(s, run_gener(full), "full list");
    // The result must not depend on the order: in a centric group the first operator is now the
    // inversion instead of the identity.
    check_reduced_set(s, run_gener(s.full_list(true)), "full list, inversion copies first");

    SCOPED_TRACE("fixed list " + s.hall);
    // The fixed list already holds the whole group, so it is not expanded as a reduced set would
    // be; only its classification is compared.
    const result f = run_fix(full);
    ASSERT_FALSE(f.err) << f.mess;
    EXPECT_EQ(f.sys, s.sys);
    EXPECT_EQ(f.centre != 1, s.centric);
    EXPECT_EQ(f.centre == 2, s.group().count(key_of(-mat3i::identity(), vec3f{})) == 1);
    EXPECT_EQ(f.latsy[1], s.letter());
    EXPECT_EQ(Nlat, static_cast<int>(s.ltr.size()));
  }
}

}  // namespace
