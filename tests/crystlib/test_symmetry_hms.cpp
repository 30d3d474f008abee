// Operators of a space group from its Hermann-Mauguin symbol: the worked
// settings, the failures, and every tabulated setting against the groups that
// cctbx builds from the settings' Hall symbols
// (tests/data/symmetry_hms_reference.txt, scripts/gen_symmetry_hms_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_hms.h"

namespace cs = crystlib::crystallographic_symmetry;
using crystlib::farray;
using crystlib::mat3i;
using crystlib::vec3f;

namespace {

struct hms_result {
  int sys_num = -7;
  int centre_code = -7;
  int lattice_num = -7;
  int num_ops = -7;
  farray<int, 3> rot{3, 3, 48};
  farray<float, 2> tr{3, 48};
  std::string lattice_symbol = "??";

  // Copies operator k out of the packed list. k and both matrix indices count from 1, so k runs
  // from 1 to num_ops for the operators that were built.
  mat3i R(int k) const {
    mat3i r;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r(i, j) = rot(i, j, k);
    return r;
  }
  vec3f t(int k) const { return vec3f{tr(1, k), tr(2, k), tr(3, k)}; }
};

// Fills both lists with -9 before the call, so stale entries can pass neither for the zeros
// expected after a failure nor for a translation in [0, 1). Success, message and current lattice
// are not in the result: they live in globals of cs, which a test must read before it calls build
// again.
hms_result build(const std::string& symbol) {
  hms_result r;
  r.rot.fill(-9);
  r.tr.fill(-9.0f);
  cs::get_so_from_hms(r.sys_num, r.centre_code, r.lattice_num, r.num_ops, r.rot, r.tr, r.lattice_symbol, symbol);
  return r;
}

// An operator written as the image of (x, y, z): "(-y, x-y, z+1/3)".
// Translations are the reduced single-precision values of the fractions.
struct op_value {
  mat3i R;
  vec3f t;
};
// Reads one comma-separated component per matrix row. "(x-y, x, z+5/6)" gives rows (1,-1,0),
// (1,0,0), (0,0,1) and the translation (0, 0, 5/6). Only the entries named in the text are
// written, so the rest keep the values of a default-constructed matrix and vector, which have to
// be zero for the comparison to work.
op_value parse_op(std::string text) {
  op_value op;
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '(' || c == ')'; }),
             text.end());
  std::stringstream ss(text);
  std::string comp;
  int i = 0;
  while (std::getline(ss, comp, ',')) {
    ++i;
    std::size_t p = 0;
    while (p < comp.size()) {
      // A term without a sign counts as positive, which covers the leading x in "x-y".
      int sign = 1;
      if (comp[p] == '+' || comp[p] == '-') sign = comp[p++] == '-' ? -1 : 1;
      if (comp[p] >= 'x' && comp[p] <= 'z') {
        // The letter gives the column: 'x' is 1, 'y' is 2, 'z' is 3. In "-x+y" as the first
        // component, this sets R(1,1) to -1 and then R(1,2) to 1.
        op.R(i, comp[p] - 'x' + 1) = sign;
        ++p;
      } else {
        // A number ends at the next sign or letter, or at the end of the component. In "z+1/3"
        // nothing follows, so the rest, "1/3", is taken whole.
        std::size_t q = comp.find_first_of("+-xyz", p);
        std::string frac = comp.substr(p, q == std::string::npos ? std::string::npos : q - p);
        const auto slash = frac.find('/');
        const float v = std::stof(frac.substr(0, slash)) / std::stof(frac.substr(slash + 1));
        // The quotient is formed in single precision and then reduced by the library's own
        // modulo_lat, because expect_op compares translations for exact equality, with no
        // tolerance.
        op.t(i) = crystlib::math_gen::modulo_lat(sign * v);
        p = q == std::string::npos ? comp.size() : q;
      }
    }
  }
  return op;
}

// Prints the matrix row by row with bars between rows, so the identity reads R=1,0,0|0,1,0|0,0,1
// t=0,0,0.
std::string show(const hms_result& r, int k) {
  std::ostringstream o;
  o << "R=";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) o << r.rot(i, j, k) << (j == 3 ? (i == 3 ? "" : "|") : ",");
  o << " t=" << r.tr(1, k) << "," << r.tr(2, k) << "," << r.tr(3, k);
  return o.str();
}

// Compares rotation and translation exactly. The check is an EXPECT, so one wrong operator does
// not hide the others of the same setting.
void expect_op(const hms_result& r, int k, const std::string& text, const std::string& symbol) {
  const op_value want = parse_op(text);
  EXPECT_TRUE(r.R(k) == want.R && r.t(k) == want.t)
      << symbol << " operator " << k << ": want " << text << ", got " << show(r, k);
}

// The ops pairs hold an operator's number, counted from 1, and its text; a case may list just some
// of them. num_ops leaves out the copies made by inversion and by lattice centring: "P -1" has one
// operator with centre code 2, and "F d -3 m" has 24.
struct worked_case {
  const char* symbol;
  int sys_num, centre_code, lattice_num, num_ops;
  const char* lattice_symbol;
  std::vector<std::pair<int, const char*>> ops;
};

// Settings whose operators are written out in International Tables; each
// pins one rule of the builder (screw and glide translations, origin rules,
// powers and the second generator).
const std::vector<worked_case> worked_cases = {
    {"P 21/c", 2, 2, 1, 2, "mP", {{1, "(x,y,z)"}, {2, "(-x,y+1/2,-z+1/2)"}}},
    {"P 1 1 21/b", 2, 2, 1, 2, "mP", {{2, "(-x,-y+1/2,z+1/2)"}}},
    {"P 2/m 1 1", 2, 2, 1, 2, "mP", {{2, "(x,-y,-z)"}}},
    {"P c", 2, 1, 1, 2, "mP", {{2, "(x,-y,z+1/2)"}}},
    {"C 1 2/c 1", 2, 2, 4, 2, "mC", {{2, "(-x,y,-z+1/2)"}}},
    {"P -1", 1, 2, 1, 1, "aP", {{1, "(x,y,z)"}}},
    {"P 1", 1, 1, 1, 1, "aP", {{1, "(x,y,z)"}}},
    {"P 1 1 1", 1, 1, 1, 1, "aP", {{1, "(x,y,z)"}}},
    {"P n m a", 3, 2, 1, 4, "oP",
     {{2, "(x+1/2,-y+1/2,-z+1/2)"}, {3, "(-x,y+1/2,-z)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"P b c a", 3, 2, 1, 4, "oP",
     {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x,y+1/2,-z+1/2)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"P 21/b 21/c 21/a", 3, 2, 1, 4, "oP",
     {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x,y+1/2,-z+1/2)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"P m a 2", 3, 1, 1, 4, "oP", {{2, "(-x+1/2,y,z)"}, {3, "(x+1/2,-y,z)"}, {4, "(-x,-y,z)"}}},
    {"P m n 21", 3, 1, 1, 4, "oP", {{2, "(-x,y,z)"}, {3, "(x+1/2,-y,z+1/2)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"P 2 2 21", 3, 1, 1, 4, "oP", {{2, "(x,-y,-z)"}, {3, "(-x,y,-z+1/2)"}, {4, "(-x,-y,z+1/2)"}}},
    {"P 21 21 2", 3, 1, 1, 4, "oP", {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x+1/2,y+1/2,-z)"}, {4, "(-x,-y,z)"}}},
    {"P 21 21 21", 3, 1, 1, 4, "oP",
     {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x,y+1/2,-z+1/2)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"F d d 2", 3, 1, 7, 4, "oF",
     {{2, "(-x+1/4,y+1/4,z+1/4)"}, {3, "(x+1/4,-y+1/4,z+1/4)"}, {4, "(-x,-y,z)"}}},
    {"F d d d", 3, 2, 7, 4, "oF",
     {{2, "(x,-y+1/4,-z+1/4)"}, {3, "(-x+1/4,y,-z+1/4)"}, {4, "(-x+1/4,-y+1/4,z)"}}},
    {"C m c a", 3, 2, 4, 4, "oC",
     {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x+1/2,y,-z+1/2)"}, {4, "(-x,-y+1/2,z+1/2)"}}},
    {"I m m a", 3, 2, 5, 4, "oI",
     {{2, "(x+1/2,-y+1/2,-z+1/2)"}, {3, "(-x+1/2,y,-z+1/2)"}, {4, "(-x,-y+1/2,z)"}}},
    {"P 42/n b c", 4, 2, 1, 8, "tP", {{2, "(-y+1/2,x,z+1/2)"}, {5, "(-x,y+1/2,z)"}}},
    {"P 42/n", 4, 2, 1, 4, "tP", {{2, "(-y,x+1/2,z+1/2)"}, {3, "(-x+1/2,-y+1/2,z)"}, {4, "(y+1/2,-x,z+1/2)"}}},
    {"I 41/a", 4, 2, 5, 4, "tI",
     {{2, "(-y+3/4,x+1/4,z+1/4)"}, {3, "(-x+1/2,-y,z+1/2)"}, {4, "(y+3/4,-x+3/4,z+3/4)"}}},
    {"I 41/a m d", 4, 2, 5, 8, "tI", {{2, "(-y+1/4,x+3/4,z+1/4)"}, {5, "(-x,y,z)"}}},
    {"P 4 2", 4, 1, 1, 4, "tP", {{2, "(-y,x,z)"}, {3, "(-x,-y,z)"}, {4, "(y,-x,z)"}}},
    {"P 41 2 2", 4, 1, 1, 8, "tP", {{2, "(-y,x,z+1/4)"}, {5, "(y,x,-z+3/4)"}}},
    {"P 4/n b m", 4, 2, 1, 8, "tP", {{2, "(-y+1/2,x,z)"}, {5, "(-x,y+1/2,z)"}}},
    {"P -4 2 m", 4, 1, 1, 8, "tP", {{2, "(y,-x,-z)"}, {3, "(-x,-y,z)"}, {4, "(-y,x,-z)"}, {5, "(x,-y,-z)"}}},
    {"P 31 2 1", 5, 1, 1, 6, "hP", {{2, "(-y,x-y,z+1/3)"}, {3, "(-x+y,-x,z+2/3)"}, {4, "(y,x,-z)"}}},
    {"P 31 1 2", 5, 1, 1, 6, "hP", {{4, "(-y,-x,-z+2/3)"}}},
    {"P 65 2 2", 6, 1, 1, 12, "hP", {{2, "(x-y,x,z+5/6)"}, {7, "(y,x,-z+2/3)"}}},
    {"P -6 c 2", 6, 1, 1, 12, "hP", {{4, "(x,y,-z+1/2)"}, {7, "(-y,-x,z+1/2)"}}},
    {"R -3 m", 5, 2, 6, 6, "hR",
     {{1, "(x,y,z)"},
      {2, "(-y,x-y,z)"},
      {3, "(-x+y,-x,z)"},
      {4, "(-y,-x,z)"},
      {5, "(-x+y,y,z)"},
      {6, "(x,x-y,z)"}}},
    {"P 63/m m c", 6, 2, 1, 12, "hP", {{2, "(x-y,x,z+1/2)"}}},
    {"F d -3 m", 7, 2, 7, 24, "cF", {{2, "(x,-y+1/4,-z+1/4)"}, {5, "(y,z,x)"}, {9, "(z,x,y)"}, {13, "(y,x,z)"}}},
    {"P 41 3 2", 7, 1, 1, 24, "cP", {{13, "(y+3/4,x+1/4,-z+1/4)"}}},
    {"P 21 3", 7, 1, 1, 12, "cP", {{2, "(x+1/2,-y+1/2,-z)"}, {3, "(-x,y+1/2,-z+1/2)"}, {4, "(-x+1/2,-y,z+1/2)"}}},
    {"P m -3", 7, 2, 1, 12, "cP", {{2, "(x,-y,-z)"}, {5, "(y,z,x)"}}},
};

TEST(SymmetryHms, WorkedSettings) {
  for (const auto& c : worked_cases) {
    SCOPED_TRACE(c.symbol);
    const hms_result r = build(c.symbol);
    // Fatal, so the first symbol that fails to build ends the whole test; the checks below would
    // have nothing valid to look at.
    ASSERT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    EXPECT_EQ(r.sys_num, c.sys_num);
    EXPECT_EQ(r.centre_code, c.centre_code);
    EXPECT_EQ(r.lattice_num, c.lattice_num);
    EXPECT_EQ(r.num_ops, c.num_ops);
    EXPECT_EQ(r.lattice_symbol, c.lattice_symbol);
    expect_op(r, 1, "(x,y,z)", c.symbol);
    for (const auto& [k, text] : c.ops) expect_op(r, k, text, c.symbol);
    // Covers the operators the case does not list as well. An entry still at the -9 fill fails
    // this range check too.
    for (int k = 1; k <= r.num_ops; ++k)
      for (int i = 1; i <= 3; ++i) EXPECT_TRUE(r.tr(i, k) >= 0.0f && r.tr(i, k) < 1.0f) << show(r, k);
  }
}

// The same symbol however it is spelled: case, leading blanks, blanks after
// the lattice letter. Text the symbol does not use is an error.
TEST(SymmetryHms, SpellingsOfOneSymbol) {
  for (const auto& [s, mess] : {std::pair{"P 1 21/c 1 1", " There are more than three direction symbols in \"P 1 21/c 1 1\""},
                                std::pair{"P 21/cc", " A direction symbol has more than four characters in \"P 21/cc\""}}) {
    // The result is dropped because the outcome is read from the error globals. The first symbol
    // has four direction symbols; in the second, "21/cc" is five characters long.
    build(s);
    EXPECT_TRUE(cs::Err_Symm) << s;
    EXPECT_EQ(cs::Err_Mess_Symm, mess);
  }
  // Built right after two failing symbols, so the loop below also shows that a successful call
  // clears the error flag left by an earlier failure.
  const hms_result ref = build("P 21/c");
  for (const char* s : {"p 21/c", "   P 21/c", "P  21/c", "P21/c", "P 1 21/c 1"}) {
    SCOPED_TRACE(s);
    const hms_result r = build(s);
    ASSERT_FALSE(cs::Err_Symm);
    EXPECT_EQ(r.sys_num, 2);
    EXPECT_EQ(r.centre_code, 2);
    EXPECT_EQ(r.lattice_num, 1);
    EXPECT_EQ(r.lattice_symbol, "mP");
    ASSERT_EQ(r.num_ops, 2);
    for (int k = 1; k <= 2; ++k) EXPECT_TRUE(r.R(k) == ref.R(k) && r.t(k) == ref.t(k)) << show(r, k);
  }
  // a fourth direction symbol is not read over the third
  build("P 1 2 1 1");
  EXPECT_TRUE(cs::Err_Symm);
}

// The lattice type and its translation count are globals replaced by each successful build. Nlat
// includes the zero translation, hence 1 for P, 3 for R and 4 for F. Neighbouring symbols have
// different lattices, so a value left over from the previous build would be noticed.
TEST(SymmetryHms, SetsTheCurrentLattice) {
  build("F d -3 m");
  EXPECT_EQ(cs::Lat_type, "F");
  EXPECT_EQ(cs::Nlat, 4);
  build("R -3 m");
  EXPECT_EQ(cs::Lat_type, "R");
  EXPECT_EQ(cs::Nlat, 3);
  build("P 21/c");
  EXPECT_EQ(cs::Lat_type, "P");
  EXPECT_EQ(cs::Nlat, 1);
}

// Symbols that cannot be read: the message, and what the routine leaves.
TEST(SymmetryHms, WrongSymbols) {
  struct {
    const char* symbol;
    const char* message;
  } const wrong[] = {
      {"X 21/c", " Wrong space-group symbol: X 21/c"},
      {"  q 21/c", " Wrong space-group symbol:   q 21/c"},
      {"P", " Wrong space-group symbol: P"},
      {"  ", " Wrong space-group symbol:   "},
      {"", " Wrong space-group symbol: "},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.symbol);
    const hms_result r = build(w.symbol);
    EXPECT_TRUE(cs::Err_Symm);
    // The expected text is trimmed on the right because the blank and empty symbols leave it
    // ending in spaces, which the stored message does not keep.
    EXPECT_EQ(cs::Err_Mess_Symm, crystlib::rtrim(w.message));
    // With an unreadable symbol the routine still writes some outputs: lattice number 0 and a
    // single identity operator. The system number, centre code and lattice symbol keep the values
    // set before the call.
    EXPECT_EQ(r.lattice_num, 0);
    EXPECT_EQ(r.num_ops, 1);
    EXPECT_EQ(r.sys_num, -7);
    EXPECT_EQ(r.centre_code, -7);
    EXPECT_EQ(r.lattice_symbol, "??");
    EXPECT_TRUE(r.R(1) == mat3i::identity() && r.t(1) == vec3f{});
    // Zeros instead of the -9 fill show that the rest of the list is cleared, not just left
    // unused.
    for (int k = 2; k <= cs::Max_HMS_Ops; ++k) EXPECT_TRUE(r.R(k) == mat3i{} && r.t(k) == vec3f{}) << k;
  }
  // The symbol is 201 characters long, so with the 27-character prefix of the messages above the
  // text would reach 228; the stored message is cut at 150.
  const std::string long_symbol = "Q" + std::string(200, 'x');
  build(long_symbol);
  EXPECT_EQ(cs::Err_Mess_Symm.size(), 150u);
}

// These symbols have a valid lattice letter and fail later, in a direction symbol. By then the
// system number, lattice number and lattice symbol are set, while the centre code is still
// untouched. "Pnma" without blanks is taken as one direction symbol, so its three planes clash and
// the system comes out as 2, not 3.
TEST(SymmetryHms, DirectionSymbolsRejected) {
  struct {
    const char* symbol;
    int sys_num, lattice_num;
    const char* lattice_symbol;
    const char* message;
  } const wrong[] = {
      {"P 5", 2, 1, "mP", " The fivefold axis is not allowed"},
      {"A e m 2", 3, 2, "oA", " The symbol: E is not allowed"},
      {"Pnma", 2, 1, "mP", " There is more than one plane within the same symmetry direction"},
      {"C 2m", 2, 4, "mC",
       " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
      {"P 12", 1, 1, "aP", " Screw axis: 1 2 not allowed"},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.symbol);
    // Makes F the current lattice first. None of the rejected symbols is F-centred, so finding F
    // afterwards proves that the failed call left the lattice globals alone.
    build("F m -3 m");
    const hms_result r = build(w.symbol);
    EXPECT_TRUE(cs::Err_Symm);
    EXPECT_EQ(cs::Err_Mess_Symm, w.message);
    EXPECT_EQ(r.sys_num, w.sys_num);
    EXPECT_EQ(r.lattice_num, w.lattice_num);
    EXPECT_EQ(r.lattice_symbol, w.lattice_symbol);
    EXPECT_EQ(r.num_ops, 1);
    EXPECT_EQ(r.centre_code, -7);
    EXPECT_TRUE(r.R(1) == mat3i::identity() && r.t(1) == vec3f{});
    EXPECT_EQ(cs::Lat_type, "F");  // latsym is not called
  }
}

TEST(SymmetryHms, ListsTooSmall) {
  int s = 0, c = 0, l = 0, n = 0;
  std::string ls;
  // Room for 23 operators, one fewer than the 24 this symbol yields. The routine has to report an
  // error and not write past the end.
  farray<int, 3> rot(3, 3, 23);
  farray<float, 2> tr(3, 23);
  cs::get_so_from_hms(s, c, l, n, rot, tr, ls, "F d -3 m");
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_FALSE(cs::Err_Mess_Symm.empty());
}

TEST(SymmetryHms, ModTrans) {
  farray<float, 2> tr(3, 3);
  const float v[9] = {-0.25f, 1.0f, 2.75f, 0.5f, -1.5f, 0.0f, -0.75f, 3.0f, 1.25f};
  // The span runs through the first index fastest, so each group of three values is one operator's
  // translation: v[0..2] is operator 1, and v[6] is tr(1, 3).
  std::copy(v, v + 9, tr.span().begin());
  int code = -1;
  // Reduces the first two translations into [0, 1): -0.25 becomes 0.75, 2.75 becomes 0.75 and -1.5
  // becomes 0.5. The values are multiples of a quarter, exact in binary, so equality can be tested
  // directly. A second argument of 0 gives centre code 2, and 1 gives code 1.
  cs::mod_trans(2, 0, tr, &code);
  EXPECT_EQ(code, 2);
  const float want[6] = {0.75f, 0.0f, 0.75f, 0.5f, 0.5f, 0.0f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(tr.span()[k], want[k]) << k;
  EXPECT_EQ(tr(1, 3), -0.75f);  // beyond num_ops: untouched
  cs::mod_trans(1, 1, tr, &code);
  EXPECT_EQ(code, 1);
  cs::mod_trans(1, 0, tr);  // no centre code asked for
}

TEST(SymmetryHms, SettingsBuiltFromTheirHallSymbols) {
  // Case and repeated blanks make no difference, but the blanks between direction symbols do:
  // "Pnm21" is refused below. The eight strings spell seven different symbols, the first two being
  // the same one.
  for (const char* s : {"P N M 21", "p n m 21", "P  21 n m", "P m 21 n", "B a m b", "C 4 2 21", "c -4 b 2", "F -4 d 2"})
    EXPECT_TRUE(cs::hms_needs_hall(s)) << s;
  for (const char* s : {"P 4/n b m", "P n m a", "Pnm21", "P m n 21", "F -4 3 m", "", "X 4 2 21", "P 21/c"})
    EXPECT_FALSE(cs::hms_needs_hall(s)) << s;
}

// ------------------------------------------------------------ whole table

using op_key = std::array<int, 12>;  // r11 .. r33, t1 t2 t3 in 24ths

// One line of the reference file. Lattice translations are in 24ths, like the translation part of
// an op_key, so all comparisons are between integers.
struct reference_row {
  int number = 0;
  std::string symbol, tag;
  std::vector<std::array<int, 3>> ltr;
  std::vector<op_key> ops;
};

// Splits a line at bars into number, symbol, tag, lattice translations and operators. If the file
// cannot be opened the result is empty, which the row count in the table test catches. A line with
// too few fields throws from at().
std::vector<reference_row> read_reference() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/symmetry_hms_reference.txt");
  std::vector<reference_row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '|')) f.push_back(part);
    reference_row row;
    row.number = std::stoi(f.at(0));
    row.symbol = f.at(1);
    row.tag = f.at(2);
    // Splits at semicolons, then at blanks: "0 0 0;0 12 12" becomes {0,0,0} and {0,12,12}.
    auto items = [](const std::string& s) {
      std::vector<std::vector<int>> out;
      std::stringstream s1(s);
      std::string item;
      while (std::getline(s1, item, ';')) {
        std::stringstream s2(item);
        std::vector<int> v;
        int x;
        while (s2 >> x) v.push_back(x);
        out.push_back(v);
      }
      return out;
    };
    for (const auto& v : items(f.at(3))) row.ltr.push_back({v.at(0), v.at(1), v.at(2)});
    for (const auto& v : items(f.at(4))) {
      op_key k;
      // Copies as many integers as the item holds, so an operator in the file must have exactly
      // twelve: nine for the matrix and three for the translation.
      std::copy(v.begin(), v.end(), k.begin());
      row.ops.push_back(k);
    }
    rows.push_back(row);
  }
  return rows;
}

// Rounding absorbs the single-precision error of thirds and sixths: 1/3 gives 8 and 5/6 gives 20.
// The second modulo brings negative input into 0..23, so -0.25 goes from -6 to 18.
int to24(float t) { return ((static_cast<int>(std::lround(24.0f * t)) % 24) + 24) % 24; }

// The operator with its translation replaced by the smallest representative
// of its coset of lattice translations.
op_key canonical(const mat3i& R, const std::array<int, 3>& t, const std::vector<std::array<int, 3>>& ltr) {
  op_key k;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) k[3 * (i - 1) + (j - 1)] = R(i, j);
  // Larger than any reduced component, so the first candidate always replaces it. Arrays compare
  // lexicographically, first component first.
  std::array<int, 3> best = {99, 99, 99};
  for (const auto& l : ltr) {
    std::array<int, 3> c;
    for (int i = 0; i < 3; ++i) c[i] = (t[i] + l[i]) % 24;
    best = std::min(best, c);
  }
  std::copy(best.begin(), best.end(), k.begin() + 9);
  return k;
}

// The completed group (reduced set and its inversion copies) taken modulo the
// lattice translations; duplicates are kept, so a repeated coset shows.
std::vector<op_key> completed_cosets(const hms_result& r, const std::vector<std::array<int, 3>>& ltr) {
  std::vector<op_key> out;
  for (int k = 1; k <= r.num_ops; ++k) {
    std::array<int, 3> t = {to24(r.tr(1, k)), to24(r.tr(2, k)), to24(r.tr(3, k))};
    out.push_back(canonical(r.R(k), t, ltr));
    if (r.centre_code == 2) {
      // The outer modulo keeps a zero component at 0 where the subtraction gives 24.
      std::array<int, 3> ti = {(24 - t[0]) % 24, (24 - t[1]) % 24, (24 - t[2]) % 24};
      out.push_back(canonical(-r.R(k), ti, ltr));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Reads the lattice globals, so it describes the most recent successful build and must be called
// before the next one. Sorting makes the order in which the library stores the translations
// irrelevant.
std::vector<std::array<int, 3>> current_lattice() {
  std::vector<std::array<int, 3>> l;
  for (int k = 1; k <= cs::Nlat; ++k) l.push_back({to24(cs::Ltr(1, k)), to24(cs::Ltr(2, k)), to24(cs::Ltr(3, k))});
  std::sort(l.begin(), l.end());
  return l;
}

TEST(SymmetryHms, EveryTabulatedSettingAgainstCctbx) {
  const std::vector<reference_row> rows = read_reference();
  ASSERT_EQ(rows.size(), 569u);
  // The reference covers exactly the settings of the library's table that
  // carry no origin or axes suffix.
  namespace st = crystlib::symmetry_tables;
  // Called before the table is read below.
  st::set_spgr_info();
  std::vector<std::string> table_symbols, reference_symbols;
  for (int k = 1; k <= st::num_spgr_info; ++k)
    if (st::Spgr_Info(k).HM.find(':') == std::string::npos) table_symbols.push_back(st::Spgr_Info(k).HM);
  for (const auto& row : rows)
    if (row.tag != "SHIFT") reference_symbols.push_back(row.symbol);
  // Both lists are sorted because the file need not follow the table's order. Comparing whole
  // vectors also exposes a missing or repeated symbol.
  std::sort(table_symbols.begin(), table_symbols.end());
  std::sort(reference_symbols.begin(), reference_symbols.end());
  EXPECT_EQ(table_symbols, reference_symbols);

  int equal = 0, routed = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.number) + " " + row.symbol + " " + row.tag);
    const hms_result r = build(row.symbol);
    if (row.symbol == "B A M B") {
      // the table's name of B b m b: an a-glide normal to a names no group
      EXPECT_TRUE(cs::Err_Symm);
      EXPECT_TRUE(cs::hms_needs_hall(row.symbol));
      // Counted here because the continue skips the checks and counters at the end of the loop.
      ++routed;
      continue;
    }
    ASSERT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    EXPECT_EQ(current_lattice(), row.ltr);
    EXPECT_TRUE(r.R(1) == mat3i::identity() && r.t(1) == vec3f{});
    for (int k = 1; k <= r.num_ops; ++k)
      for (int i = 1; i <= 3; ++i) EXPECT_TRUE(r.tr(i, k) >= 0.0f && r.tr(i, k) < 1.0f) << show(r, k);
    const bool same = completed_cosets(r, row.ltr) == row.ops;
    // SHIFT rows are additional to the table's settings, so they must match but enter neither
    // count.
    if (row.tag == "SHIFT") {
      EXPECT_TRUE(same) << "the origin is not moved as stated";
      continue;
    }
    const bool needs_hall = cs::hms_needs_hall(row.symbol);
    // Works in both directions: a setting not on the Hall list must match its reference, and one
    // on the list must differ from it. A builder change that makes a listed setting come out right
    // therefore fails here until the list is updated.
    EXPECT_EQ(same, !needs_hall) << (needs_hall ? "listed for the Hall route but built right"
                                                : "built otherwise than its Hall symbol");
    equal += same;
    routed += needs_hall;
  }
  // Includes "B A M B", which was counted before its continue; the other six are built without an
  // error but differ from the reference.
  EXPECT_EQ(routed, 7);
  // Of the 569 rows, 566 are table settings and the remaining three are SHIFT rows. Taking off the
  // seven routed ones leaves 559 that must match.
  EXPECT_EQ(equal, 566 - 7);
}

}  // namespace
