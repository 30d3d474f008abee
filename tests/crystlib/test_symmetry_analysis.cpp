// Tests of the symmetry analysis services: Laue class and point group, symbol
// checks, centring vectors, crystal systems, moment texts, orbits, Seitz
// symbols and setting texts. The walk over all 530 tabulated settings reads
// tests/data/symmetry_analysis_reference.txt (cctbx operators, Wyckoff
// positions, orbits; scripts/gen_symmetry_analysis_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_symmetry.h"

namespace cs = crystlib::crystallographic_symmetry;
using crystlib::farray;
using crystlib::fmat;
using crystlib::mat3f;
using crystlib::mat3i;
using crystlib::vec3f;

namespace {

// ---------------------------------------------------------------- fixture

struct site_ref {
  std::string letter;
  int mult = 0;
  int stab = 0;  // order of the site-symmetry group
  vec3f x{};
  std::vector<vec3f> orbit;  // written for a few settings only
};

// One "setting" block of the reference file. ops is the reduced list, without inversion partners
// and centring copies, and texts[k] is the written form of ops[k], so the two lists must stay the
// same length and in the same order.
struct setting_ref {
  int idx = 0, number = 0, centred = 1;
  bool hexa = false;
  std::string lat, laue, pg, hm;
  int system = 0;
  // The null vector has to come first: record_of adds ltr[0] to the operators of the reduced list,
  // which would otherwise be shifted. The size of the list is taken as the number of lattice
  // translations.
  std::vector<vec3f> ltr;
  bool centric = false;
  // Translation part of the inversion operator; it has a meaning only when centric is true and
  // stays null otherwise.
  vec3f inv_t{};
  std::vector<cs::seitz_op_type> ops;
  std::vector<std::string> texts;
  std::vector<site_ref> sites;
};

// Reads four integers, three numerators and their common denominator, which must not be zero. "1 2
// 2 3" gives (1/3, 2/3, 2/3).
vec3f frac3(std::istream& in) {
  int a, b, c, d;
  in >> a >> b >> c >> d;
  return vec3f{static_cast<float>(a) / d, static_cast<float>(b) / d, static_cast<float>(c) / d};
}

// The file is parsed once, on the first call, and the same list is handed to all tests, so
// references into it stay valid. A file that cannot be opened gives an empty list, over which the
// loops of the other tests would pass without checking anything; the size assertion in
// HoldsEveryTabulatedSetting catches that case.
const std::vector<setting_ref>& settings() {
  static const std::vector<setting_ref> all = [] {
    std::vector<setting_ref> v;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_analysis_reference.txt");
    std::string line, key;
    while (std::getline(f, line)) {
      std::istringstream s(line);
      // Only the header line is searched for. The rest of a block is taken by the counted reads
      // below, so the order of the reads must follow the order of the sections in the file.
      if (!(s >> key) || key != "setting") continue;
      setting_ref r;
      std::string hexa, claue, cpg;
      // claue and cpg are read just to step over their columns; the tests do not use them.
      s >> r.idx >> r.number >> r.centred >> hexa >> r.lat >> r.system >> r.laue >> r.pg >> claue >> cpg;
      // The symbol contains blanks, as in "F m -3 m", so it is the last column and is taken as the
      // rest of the line once the separator is skipped.
      std::getline(s >> std::ws, r.hm);
      r.hexa = hexa == "T";
      int n;
      std::getline(f, line);
      std::istringstream(line) >> key >> n;
      for (int k = 0; k < n; ++k) {
        std::getline(f, line);
        std::istringstream l(line);
        r.ltr.push_back(frac3(l));
      }
      std::getline(f, line);
      std::istringstream inv(line);
      inv >> key;
      // The line holds either the word "none" or four integers for frac3. The test is made on the
      // text first, because reading "none" as integers would give no usable translation.
      r.centric = line.find("none") == std::string::npos;
      if (r.centric) r.inv_t = frac3(inv);
      std::getline(f, line);
      std::istringstream(line) >> key >> n;
      for (int k = 0; k < n; ++k) {
        std::getline(f, line);
        std::istringstream l(line);
        cs::seitz_op_type op;
        // The nine rotation elements are written row by row, followed by the four integers of the
        // translation and then the operator text.
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) l >> op.Rot(i, j);
        op.Tr = frac3(l);
        std::string text;
        l >> text;
        r.ops.push_back(op);
        r.texts.push_back(text);
      }
      std::getline(f, line);
      std::istringstream ls(line);
      std::string orbits;
      ls >> key >> n >> orbits;
      for (int k = 0; k < n; ++k) {
        std::getline(f, line);
        std::istringstream l(line);
        site_ref st;
        l >> key >> st.letter >> st.mult >> st.stab >> st.x(1) >> st.x(2) >> st.x(3);
        // Coordinate lines follow a site only when the flag on the section's first line is "T",
        // and then exactly mult of them. Reading one more or one less would put the reading of the
        // next site out of step.
        if (orbits == "T") {
          for (int m = 0; m < st.mult; ++m) {
            std::getline(f, line);
            std::istringstream p(line);
            vec3f q;
            p >> q(1) >> q(2) >> q(3);
            st.orbit.push_back(q);
          }
        }
        r.sites.push_back(st);
      }
      v.push_back(std::move(r));
    }
    return v;
  }();
  return all;
}

const setting_ref& setting_named(const std::string& hm) {
  for (const auto& s : settings())
    if (s.hm == hm) return s;
  // ADD_FAILURE marks the test as failed but does not leave the function, so some setting must
  // still be returned.
  ADD_FAILURE() << "no setting " << hm;
  return settings().front();
}

// The record as the group construction keeps it: the reduced list in
// SymOp(1..NumOps); with `full`, the inversion partners and the centring
// copies after it (Multip of them).
cs::group_symmetry_type record_of(const setting_ref& s, bool full = false) {
  cs::group_symmetry_type g;
  g.NumSpg = s.number;
  g.SPG_Symb = s.hm;
  g.Hexa = s.hexa;
  g.SPG_lat = s.lat;
  g.Centred = s.centred;
  g.NumLat = static_cast<int>(s.ltr.size());
  g.NumOps = static_cast<int>(s.ops.size());
  int m = 0;
  // The number of operators written is NumOps * ninv * nltr. For F m -3 m this is 24 * 2 * 4 =
  // 192, the value that ArraysTooSmallAreAnError asserts.
  const int ninv = full && s.centric ? 2 : 1;
  const int nltr = full ? g.NumLat : 1;
  for (int l = 0; l < nltr; ++l)
    for (int inv = 0; inv < ninv; ++inv)
      for (const auto& op : s.ops) {
        cs::seitz_op_type o = op;
        if (inv == 1) {
          o.Rot = -op.Rot;
          // The inversion (-1 | p) applied after (R | t) takes x to p - (R x + t), which is the
          // operator (-R | p - t). With p = 0 this is the plain change of sign.
          o.Tr = s.inv_t - op.Tr;
        }
        o.Tr = crystlib::math_gen::modulo_lat(o.Tr + s.ltr[l]);
        g.SymOp(++m) = o;
      }
  // For the reduced list this equals NumOps; the centring vectors and the inversion are then known
  // only through NumLat and Centred.
  g.Multip = m;
  return g;
}

// Packs the rotations into the 3 x 3 x n array that the look-ups take. Its indices start at 1,
// those of ops at 0, hence the k - 1.
farray<int, 3> rotations_of(const setting_ref& s) {
  farray<int, 3> r(3, 3, static_cast<int>(s.ops.size()));
  for (int k = 1; k <= static_cast<int>(s.ops.size()); ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r(i, j, k) = s.ops[k - 1].Rot(i, j);
  return r;
}

mat3i rot_rows(std::initializer_list<int> l) { return mat3i::from_rows(l); }

// Builds a record from bare rotations, leaving the translations at their default. Nothing is added
// for the value of centred, and Multip is the length of the list, so a caller who needs the
// inversion in an orbit has to list it, as PointOfAMonoclinicGroup does.
cs::group_symmetry_type record_of_rotations(const std::vector<mat3i>& rots, int centred, bool hexa) {
  cs::group_symmetry_type g;
  g.NumOps = static_cast<int>(rots.size());
  g.Multip = g.NumOps;
  for (int k = 1; k <= g.NumOps; ++k) g.SymOp(k).Rot = rots[k - 1];
  g.Centred = centred;
  g.Hexa = hexa;
  g.SPG_lat = "P";
  return g;
}

// Compares two points up to whole lattice translations by taking the distance of each difference
// from its nearest integer. With 0.99999 against 0 the difference is 0.99999, the nearest integer
// 1 and the remainder 1e-5, within the tolerance. A plain comparison would fail for points on
// either side of a cell face.
bool same_modulo_cell(const vec3f& a, const vec3f& b) {
  for (int i = 1; i <= 3; ++i) {
    const float d = a(i) - b(i);
    if (std::fabs(d - std::round(d)) > 2.0e-5f) return false;
  }
  return true;
}

struct hexa_guard {  // restores the hexagonal-axes flag after a test
  // The flag is read when the guard is constructed, so the guard must be declared before the test
  // assigns the flag. The destructor also runs when an ASSERT leaves the test early.
  bool saved = cs::hexagonal_axes;
  ~hexa_guard() { cs::hexagonal_axes = saved; }
};

TEST(SymmetryAnalysisFixture, HoldsEveryTabulatedSetting) {
  // An assertion rather than an expectation: with a damaged file the count of sites below would
  // tell nothing more.
  ASSERT_EQ(settings().size(), 530u) << "missing or damaged tests/data/symmetry_analysis_reference.txt";
  int sites = 0;
  for (const auto& s : settings()) sites += static_cast<int>(s.sites.size());
  EXPECT_GT(sites, 1700);
}

// ---------------------------------------------------------------- Laue class and point group

TEST(LauePointGroup, EverySettingGivesItsSymbols) {
  for (const auto& s : settings()) {
    SCOPED_TRACE(s.hm);
    const cs::group_symmetry_type g = record_of(s);
    // Start values that are no symbols, so a call that leaves its outputs untouched fails the
    // comparison.
    std::string laue = "x", pg = "x";
    cs::get_laue_pg(g, laue, pg);
    EXPECT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    EXPECT_EQ(laue, s.laue);
    EXPECT_EQ(pg, s.pg);
    EXPECT_EQ(cs::get_laue_num(laue), cs::get_laue_num(s.laue));
    EXPECT_GT(cs::get_pointgroup_num(pg), 0);
  }
}

// The symbols must not depend on which member of an inversion pair the reduced
// list keeps, nor on the order of the operators after the identity.
TEST(LauePointGroup, IndependentOfOrderAndOfInversionPartners) {
  for (const auto& s : settings()) {
    SCOPED_TRACE(s.hm);
    cs::group_symmetry_type g = record_of(s);
    // The range runs from operator 2 to one past operator NumOps, so the identity stays in front:
    // with four operators, 2 3 4 become 4 3 2. With the identity alone the range is empty. The
    // pointers rely on the operators being contiguous in memory.
    std::reverse(&g.SymOp(2), &g.SymOp(1) + g.NumOps);
    std::string laue, pg;
    cs::get_laue_pg(g, laue, pg);
    EXPECT_EQ(laue, s.laue);
    EXPECT_EQ(pg, s.pg);
    // Changing the sign of two-folds is allowed only when the inversion belongs to the group. In
    // 222 it would leave the identity and three mirrors, which are not a group.
    if (!s.centric) continue;
    for (int k = 2; k <= g.NumOps; ++k)
      if (cs::axes_rotation(g.SymOp(k).Rot) == 2) g.SymOp(k).Rot = -g.SymOp(k).Rot;  // keep the mirror
    cs::get_laue_pg(g, laue, pg);
    EXPECT_EQ(laue, s.laue);
    EXPECT_EQ(pg, s.pg);
  }
}

// Feeds hand-made lists to get_laue_pg, so that the orientation of the symbol (m2m, -4m2, 312) and
// the failures can be tested apart from the reference file. A two-fold matrix with its sign
// changed is the mirror perpendicular to that axis, which is how the mirror groups in the table
// are built.
TEST(LauePointGroup, SmallListsAndFailures) {
  const mat3i e = mat3i::identity();
  const mat3i r2z = rot_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  const mat3i r2y = rot_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  const mat3i r2x = rot_rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
  const mat3i r4z = rot_rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
  const mat3i r2ab = rot_rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
  const mat3i r2amb = rot_rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
  const mat3i r3h = rot_rows({0, -1, 0, 1, -1, 0, 0, 0, 1});  // (-y, x-y, z)
  // The square of r3h: applying (-y, x-y, z) twice gives (-x+y, -x, z).
  const mat3i r3h2 = rot_rows({-1, 1, 0, -1, 0, 0, 0, 0, 1});
  // r2ab, r2h1 and r2h2 are the two-folds of the 321 orientation; r2amb, r2h4 and r2h5 those of
  // 312. Mixing the two sets with the three-fold would not give a group of six operators.
  const mat3i r2h1 = rot_rows({1, -1, 0, 0, -1, 0, 0, 0, -1});  // (x-y, -y, -z)
  const mat3i r2h2 = rot_rows({-1, 0, 0, -1, 1, 0, 0, 0, -1});  // (-x, -x+y, -z)
  const mat3i r2h4 = rot_rows({-1, 1, 0, 0, 1, 0, 0, 0, -1});   // (-x+y, y, -z)
  const mat3i r2h5 = rot_rows({1, 0, 0, 1, -1, 0, 0, 0, -1});   // (x, x-y, -z)
  struct row {
    const char* what;
    std::vector<mat3i> rots;
    // 1 stands for an acentric group; 0 and 2 both stand for a centric one, as the -31m and -3m
    // rows show.
    int centred;
    bool hexa;
    const char* laue;
    const char* pg;
  };
  // matmul(r4z, r2z) is the inverse four-fold (y, -x, z), which completes the cyclic part of the
  // tetragonal lists. The last two rows are lists that fit no point group: blank symbols are
  // expected there, with no error raised.
  const std::vector<row> rows = {
      {"identity, acentric", {e}, 1, false, "-1", "1"},
      {"identity, centric", {e}, 2, false, "-1", "-1"},
      {"222", {e, r2z, r2y, r2x}, 1, false, "mmm", "222"},
      {"mm2 with 2z first", {e, r2z, -r2y, -r2x}, 1, false, "mmm", "mm2"},
      {"m2m", {e, -r2z, r2y, -r2x}, 1, false, "mmm", "m2m"},
      {"2mm", {e, -r2z, -r2y, r2x}, 1, false, "mmm", "2mm"},
      {"422", {e, r4z, r2z, matmul(r4z, r2z), r2x, r2y, r2ab, r2amb}, 1, false, "4/mmm", "422"},
      {"-4m2", {e, -r4z, r2z, -matmul(r4z, r2z), r2ab, r2amb, -r2x, -r2y}, 1, false, "4/mmm", "-4m2"},
      {"-42m", {e, -r4z, r2z, -matmul(r4z, r2z), r2x, r2y, -r2ab, -r2amb}, 1, false, "4/mmm", "-42m"},
      {"312, (-y,-x,-z) first", {e, r3h, r3h2, r2amb, r2h4, r2h5}, 1, true, "-31m", "312"},
      {"321, (y,x,-z) first", {e, r3h, r3h2, r2ab, r2h1, r2h2}, 1, true, "-3m", "32"},
      {"32 on rhombohedral axes", {e, r3h, r3h2, r2ab, r2h1, r2h2}, 1, false, "-3m", "32"},
      {"31m", {e, r3h, r3h2, -r2amb, -r2h4, -r2h5}, 1, true, "-31m", "31m"},
      {"3m1", {e, r3h, r3h2, -r2ab, -r2h1, -r2h2}, 1, true, "-3m", "3m"},
      // A centric reduced list that keeps the two-folds names the axis by them.
      {"-31m keeping two-folds", {e, r3h, r3h2, r2amb, r2h4, r2h5}, 2, true, "-31m", "-31m"},
      {"-3m1 keeping two-folds", {e, r3h, r3h2, r2ab, r2h1, r2h2}, 0, true, "-3m", "-3m"},
      {"five identities", {e, e, e, e, e}, 1, false, "", ""},
      {"identity and one three-fold", {e, rot_rows({0, 0, 1, 1, 0, 0, 0, 1, 0})}, 1, false, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Old text in the outputs shows that a list which is not recognised blanks them instead of
    // leaving the previous symbols.
    std::string laue = "old", pg = "old";
    cs::get_laue_pg(record_of_rotations(r.rots, r.centred, r.hexa), laue, pg);
    EXPECT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    EXPECT_EQ(laue, r.laue);
    EXPECT_EQ(pg, r.pg);
  }

  std::string laue = "old", pg = "old";
  cs::get_laue_pg(cs::group_symmetry_type{}, laue, pg);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " No symmetry operators are given");
  EXPECT_EQ(laue + pg, "");

  // The matrix has determinant 2, so it is no rotation. Unlike the unrecognised lists in the
  // table, this raises an error as well as blanking both symbols.
  laue = pg = "old";
  cs::get_laue_pg(record_of_rotations({e, rot_rows({2, 0, 0, 0, 1, 0, 0, 0, 1})}, 1, false), laue, pg);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " Rotation Not Determined");
  EXPECT_EQ(laue + pg, "");

  // A two-fold outside the hexagonal reference list: the "otherwise" symbols,
  // with the look-up's error left standing.
  const mat3i cubic2 = rot_rows({-1, 0, 0, 0, 0, 1, 0, 1, 0});  // (-x, z, y)
  cs::get_laue_pg(record_of_rotations({e, r3h, r3h2, cubic2, cubic2, cubic2}, 1, true), laue, pg);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(pg, "32");
  EXPECT_EQ(laue, "-3m");

  cs::group_symmetry_type too_many;
  // Only the count is set, which is enough to be refused: it is one more than SymOp may hold.
  too_many.NumOps = cs::Max_SymOps + 1;
  cs::get_laue_pg(too_many, laue, pg);
  EXPECT_TRUE(cs::Err_Symm);
}

TEST(LauePointGroup, SymbolTablesAndLookups) {
  std::string s = "old";
  for (int n = 1; n <= 16; ++n) {
    cs::get_laue_str(n, s);
    EXPECT_FALSE(cs::Err_Symm);
    EXPECT_EQ(s, cs::laue_class_table(n));
    // Numbers 15 and 16 are second spellings of classes 13 and 14, so looking their symbols up
    // leads back to the lower numbers. The point group table has no such pairs and each of its 39
    // symbols returns its own number.
    EXPECT_EQ(cs::get_laue_num(s), n == 15 ? 13 : n == 16 ? 14 : n);
  }
  for (int n = 1; n <= 39; ++n) {
    cs::get_pointgroup_str(n, s);
    EXPECT_FALSE(cs::Err_Symm);
    EXPECT_EQ(s, cs::point_group_table(n));
    EXPECT_EQ(cs::get_pointgroup_num(s), n);
  }
  EXPECT_EQ(cs::laue_class_table(6), "-3 R");
  EXPECT_EQ(cs::point_group_table(16), "-42m");

  for (int bad : {0, 17}) {
    // A refused number must leave the text as it was, in contrast to get_laue_pg, which blanks its
    // outputs on an error.
    s = "keep";
    cs::get_laue_str(bad, s);
    EXPECT_TRUE(cs::Err_Symm);
    EXPECT_EQ(cs::Err_Mess_Symm, " Laue Number Incorrect");
    EXPECT_EQ(s, "keep");
  }
  cs::get_pointgroup_str(40, s);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " Point Group Number Incorrect");
  EXPECT_EQ(s, "keep");
  cs::get_pointgroup_str(1, s);  // clears the error
  EXPECT_FALSE(cs::Err_Symm);

  EXPECT_EQ(cs::get_laue_num("  m3m"), 14);
  EXPECT_EQ(cs::get_laue_num("m3"), 13);
  EXPECT_EQ(cs::get_laue_num("6/mmm"), 12);
  EXPECT_EQ(cs::get_laue_num("6/mmmx"), 12);  // first five characters
  // The look-up distinguishes upper and lower case; 0 is the answer for a symbol that is not
  // found, the empty one included.
  EXPECT_EQ(cs::get_laue_num("M3M"), 0);
  EXPECT_EQ(cs::get_laue_num(""), 0);
  EXPECT_EQ(cs::get_pointgroup_num("-42m"), 16);
  EXPECT_EQ(cs::get_pointgroup_num(" m-3m "), 39);
  EXPECT_EQ(cs::get_pointgroup_num("xyz"), 0);
}

// ---------------------------------------------------------------- symbol checks

fmat<char, 3, 4> hm_rows(const std::vector<std::string>& rows) {
  // One row for each symmetry direction, padded with blanks to four characters; "21/C" fills a row
  // completely and longer text is cut. At most three rows may be given, as the grid has no room
  // for a fourth.
  fmat<char, 3, 4> c = fmat<char, 3, 4>::filled(' ');
  for (int i = 1; i <= static_cast<int>(rows.size()); ++i)
    for (int j = 1; j <= static_cast<int>(rows[i - 1].size()) && j <= 4; ++j) c(i, j) = rows[i - 1][j - 1];
  return c;
}

TEST(SymbolCheck, MessagesOfTheViolations) {
  const std::string cr = "\r";
  struct row {
    std::vector<std::string> rows;
    std::string mess;  // empty: the symbol passes
  };
  const std::vector<row> rows = {
      {{"21/C", "2", "21"}, ""},
      {{"65", "2", "2"}, ""},  // 6_5 is a screw axis, not a fivefold one
      {{"-4", "2", "M"}, ""},
      {{"12"}, " Screw axis: 1 2 not allowed"},
      {{"2M"}, " A rotation axis cannot be immediately followed by a plane" + cr + " within the same symmetry direction"},
      {{"M2"}, " A mirror plane cannot be immediately followed by a rotation axis" + cr +
                   " within the same symmetry direction"},
      {{"M/N"}, " There is more than one plane within the same symmetry direction"},
      {{"4/4"}, " The symbol: 4 has been repeated within the same symmetry direction"},
      {{"2", "m"}, " The symbol: m is not allowed"},
      {{"2", "2", "E"}, " The symbol: E is not allowed"},
      {{"5"}, " The fivefold axis is not allowed"},
      {{"-5"}, " The fivefold axis is not allowed"},
      {{"2", "15"}, " The fivefold axis is not allowed"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.rows[0]);
    // An error is set beforehand so that the passing symbols also show that the check clears the
    // old state and message.
    cs::set_err_symm("stale");
    cs::check_symbol_hm(hm_rows(r.rows));
    EXPECT_EQ(cs::Err_Symm, !r.mess.empty());
    EXPECT_EQ(cs::Err_Mess_Symm, r.mess);
  }

  // The one-character-text form gives the same verdict.
  farray<std::string, 2> t(3, 4);
  t.fill(" ");
  t(1, 1) = "M";
  t(1, 2) = "2";
  cs::check_symbol_hm(t);
  EXPECT_TRUE(cs::Err_Symm);
  // The first 16 characters are enough to tell this message from the others; the full text is
  // compared in the table above.
  EXPECT_EQ(cs::Err_Mess_Symm.substr(0, 16), " A mirror plane ");
}

TEST(SymbolCheck, EveryTabulatedSymbolPasses) {
  for (const auto& s : settings()) {
    std::istringstream in(s.hm);
    std::string field;
    std::vector<std::string> rows;
    in >> field;  // lattice letter
    // The fields after the lattice letter are the symmetry directions. A field that starts with a
    // colon names the choice of setting and ends the symbol.
    while (in >> field && field[0] != ':') {
      // The check knows planes in upper case only and rejects "m", while the tabulated symbols use
      // lower case. The cast is there because std::toupper is undefined for negative char values.
      for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      rows.push_back(field);
    }
    cs::check_symbol_hm(hm_rows(rows));
    EXPECT_FALSE(cs::Err_Symm) << s.hm << ": " << cs::Err_Mess_Symm;
  }
}

TEST(SymbolCheck, CharacterClasses) {
  // "5" counts as an axis although no crystal has it: check_symbol_hm must recognise it to answer
  // with the message about fivefold axes.
  EXPECT_TRUE(cs::is_axis("5"));
  EXPECT_TRUE(cs::is_axis("1"));
  EXPECT_TRUE(cs::is_axis("6  "));
  EXPECT_FALSE(cs::is_axis("7"));
  EXPECT_FALSE(cs::is_axis("61"));
  EXPECT_FALSE(cs::is_axis(""));
  EXPECT_TRUE(cs::is_plane("D"));
  EXPECT_FALSE(cs::is_plane("m"));
  EXPECT_FALSE(cs::is_plane("E"));
  EXPECT_TRUE(cs::is_xyz("Y"));
  EXPECT_TRUE(cs::is_xyz("z"));
  EXPECT_FALSE(cs::is_xyz("w"));
  EXPECT_TRUE(cs::is_digit("7"));
  EXPECT_TRUE(cs::is_digit("0"));
  EXPECT_TRUE(cs::is_digit("45"));  // a piece of "0123456789"
  EXPECT_TRUE(cs::is_digit(""));
  EXPECT_FALSE(cs::is_digit(" "));
  EXPECT_FALSE(cs::is_digit("a"));
}

TEST(SymbolCheck, HexagonalAxesOfEverySetting) {
  for (const auto& s : settings()) {
    const farray<int, 3> r = rotations_of(s);
    EXPECT_EQ(cs::is_hexa(static_cast<int>(s.ops.size()), r), s.hexa) << s.hm;
  }
  // The first rotation is not looked at; the span form reads the same list.
  const std::vector<mat3i> rots = {rot_rows({1, -1, 0, 1, 0, 0, 0, 0, 1}), mat3i::identity()};
  EXPECT_FALSE(cs::is_hexa(2, rots));
  EXPECT_TRUE(cs::is_hexa(2, std::vector<mat3i>{mat3i::identity(), rots[0]}));
}

// ---------------------------------------------------------------- centring vectors

TEST(CentringVectors, CompletesTheLattice) {
  // L goes in as the number of vectors given and comes back as the number after completion; the
  // second extent of the array is the capacity. capacity must be at least the number of vectors
  // given, since they are copied in first.
  auto run = [](std::vector<vec3f> given, int capacity) {
    farray<float, 2> v(3, capacity);
    for (int j = 1; j <= static_cast<int>(given.size()); ++j)
      for (int i = 1; i <= 3; ++i) v(i, j) = given[j - 1](i);
    int L = static_cast<int>(given.size());
    cs::get_centring_vectors(L, v);
    std::vector<vec3f> out;
    for (int j = 1; j <= L; ++j) out.push_back(vec3f{v(1, j), v(2, j), v(3, j)});
    return out;
  };
  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;

  // Twice the vector is (4/3, 2/3, 2/3), which reduces to (1/3, 2/3, 2/3). The sum of the two is a
  // whole translation, so the list is complete with two; the null vector is not listed.
  auto r = run({{tt, t, t}}, 4);
  ASSERT_EQ(r.size(), 2u);
  // Reduced into the cell through modulo_lat (u + 10, then the fraction).
  EXPECT_NEAR(r[1](1), t, 1e-6f);
  EXPECT_NEAR(r[1](2), tt, 1e-6f);
  EXPECT_NEAR(r[1](3), tt, 1e-6f);

  // Twice this vector is (1, 1, 0), a whole translation, so nothing is added.
  EXPECT_EQ(run({{0.5f, 0.5f, 0.0f}}, 4).size(), 1u);

  // The sum of the two is (1, 1/2, 1/2), which reduces to (0, 1/2, 1/2). Halves are exact in
  // binary, so the result can be compared for equality.
  r = run({{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}}, 4);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2], (vec3f{0.0f, 0.5f, 0.5f}));

  // A capacity of 2 stops the list there; so does a capacity already used up.
  EXPECT_EQ(run({{tt, t, t}}, 2).size(), 2u);
  EXPECT_EQ(run({{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}}, 2).size(), 2u);

  // Three generators of a lattice of 8 translations: (1/2,0,0), (0,1/2,0),
  // (0,0,1/2) give all seven non-null ones.
  r = run({{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}, 11);
  EXPECT_EQ(r.size(), 7u);
  for (size_t a = 0; a < r.size(); ++a)
    for (size_t b = a + 1; b < r.size(); ++b) EXPECT_NE(r[a], r[b]);

  int L = 0;
  farray<float, 2> v(3, 3);
  cs::get_centring_vectors(L, v);
  EXPECT_EQ(L, 0);
}

// ---------------------------------------------------------------- crystal system

TEST(CrystalSystem, EverySetting) {
  // Letter of the crystal family at position system - 1: system 1 gives "a" and system 7 gives
  // "c". Systems 5 and 6 share "h".
  const char* fam = "amothhc";
  for (const auto& s : settings()) {
    SCOPED_TRACE(s.hm);
    int n = -1;
    std::string f = "?";
    // get_crystal_system_r_op does not clear an earlier error, so the state must be reset before
    // it can be tested.
    cs::init_err_symm();
    cs::get_crystal_system_r_op(static_cast<int>(s.ops.size()), rotations_of(s), n, f);
    EXPECT_FALSE(cs::Err_Symm);
    EXPECT_EQ(n, s.system);
    EXPECT_EQ(f, std::string(1, fam[s.system - 1]));

    n = -1;
    f = "?";
    cs::get_crystal_system_r_st(static_cast<int>(s.texts.size()), s.texts, n, f);
    EXPECT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    EXPECT_EQ(n, s.system);
  }
}

TEST(CrystalSystem, BadRotationKeepsTheOutputs) {
  std::vector<mat3i> rots = {mat3i::identity(), mat3i{}};
  // Values that no crystal system has, to show that a failure leaves both outputs alone.
  int n = 42;
  std::string f = "q";
  cs::init_err_symm();
  cs::get_crystal_system_r_op(2, rots, n, f);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " Axes rotation wrong");
  EXPECT_EQ(n, 42);
  EXPECT_EQ(f, "q");

  // A success does not clear an earlier error.
  cs::get_crystal_system_r_op(1, rots, n, f);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(f, "a");

  // An unreadable text leaves a matrix that is no rotation.
  cs::init_err_symm();
  const std::vector<std::string> texts = {"x,y,z", "x,y"};
  n = 42;
  cs::get_crystal_system_r_st(2, texts, n, f);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " Axes rotation wrong");
  EXPECT_EQ(n, 42);

  // More rotations asked for than given.
  cs::init_err_symm();
  cs::get_crystal_system_r_op(3, rots, n, f);
  EXPECT_TRUE(cs::Err_Symm);
}

// ---------------------------------------------------------------- moment texts

TEST(MomentText, CubicAndHexagonalTables) {
  // decodmatmag chooses its list by the global hexagonal_axes flag, which this test changes
  // several times; the guard keeps that from reaching other tests.
  hexa_guard keep;
  std::string t;
  cs::hexagonal_axes = true;
  // Each row of the matrix gives one component of the moment: (0, -1, 0) is written -My and (1,
  // -1, 0) is written Mx-My.
  cs::decodmatmag(rot_rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), t);
  EXPECT_EQ(t, "(   -My, Mx-My, Mz)");
  cs::decodmatmag(-rot_rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), t);
  EXPECT_EQ(t, "(    My,-Mx+My,-Mz)");
  // This matrix does not belong to the hexagonal rotations, yet it is found with the flag set and
  // gives the same 13-character text as without it.
  cs::decodmatmag(rot_rows({0, 0, -1, 0, -1, 0, -1, 0, 0}), t);
  EXPECT_EQ(t, "(-Mz,-My,-Mx)");
  cs::hexagonal_axes = false;
  cs::decodmatmag(rot_rows({0, 0, -1, 0, -1, 0, -1, 0, 0}), t);
  EXPECT_EQ(t, "(-Mz,-My,-Mx)");
  cs::decodmatmag(-mat3i::identity(), t);
  EXPECT_EQ(t, "(-Mx,-My,-Mz)");
  cs::decodmatmag(rot_rows({1, 0, 0, 0, 0, 1, 0, 1, 0}), t);  // minus rotation 19
  EXPECT_EQ(t, "( Mx, Mz, My)");

  // Entries 1..48 are 13 characters long, the hexagonal ones 19.
  for (int k = 1; k <= 72; ++k) EXPECT_EQ(cs::moment_text_table(k).size(), k <= 48 ? 13u : 19u);

  // A matrix in neither list: blank text, the look-up's error standing.
  t = "old";
  cs::decodmatmag(rot_rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), t);
  EXPECT_EQ(t, "");
  EXPECT_TRUE(cs::Err_Symm);
}

// ---------------------------------------------------------------- orbits

TEST(Orbit, PointOfAMonoclinicGroup) {
  // All four operators are listed, so Multip is 4. The point has y = 0 and lies on the mirror:
  // operator 4 leaves it in place, while operators 2 and 3 both take it to (-0.1, 0, -0.2), which
  // is (0.9, 0, 0.8) in the cell. This gives two points, first reached by operators 1 and 2, and
  // the stabiliser 1, 4.
  cs::group_symmetry_type g = record_of_rotations(
      {mat3i::identity(), rot_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), -mat3i::identity(),
       rot_rows({1, 0, 0, 0, -1, 0, 0, 0, 1})},
      2, false);
  farray<float, 2> orb(3, 4);
  farray<int, 1> ptr(4), stab(4);
  int mult = 0;
  cs::init_err_symm();
  cs::get_orbit(vec3f{0.1f, 0.0f, 0.2f}, g, mult, orb, &ptr, &stab);
  EXPECT_FALSE(cs::Err_Symm);
  ASSERT_EQ(mult, 2);
  EXPECT_FLOAT_EQ(orb(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(orb(3, 1), 0.2f);
  EXPECT_NEAR(orb(1, 2), 0.9f, 1e-6f);
  EXPECT_EQ(orb(2, 2), 0.0f);
  EXPECT_NEAR(orb(3, 2), 0.8f, 1e-6f);
  EXPECT_EQ(ptr(1), 1);
  EXPECT_EQ(ptr(2), 2);
  // The entries after the last one in use are set to zero; the count of the stabiliser in
  // WyckoffPositionsOfEveryGroup depends on this end mark.
  EXPECT_EQ(ptr(3), 0);
  EXPECT_EQ(stab(1), 1);
  EXPECT_EQ(stab(2), 4);
  EXPECT_EQ(stab(3), 0);
  EXPECT_EQ(stab(4), 0);

  // A point given outside the cell keeps its coordinates as point 1.
  cs::get_orbit(vec3f{1.1f, 0.0f, 0.2f}, g, mult, orb, &ptr, &stab);
  EXPECT_EQ(mult, 2);
  EXPECT_FLOAT_EQ(orb(1, 1), 1.1f);
  EXPECT_EQ(stab(2), 4);

  // Unallocated outputs are made to hold Multip entries.
  farray<float, 2> o2;
  farray<int, 1> p2;
  // With y = 0.3 the point is off the mirror, so the four operators give four different points.
  cs::get_orbit(vec3f{0.1f, 0.3f, 0.2f}, g, mult, o2, &p2);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(o2.size(2), 4);
  EXPECT_EQ(p2(4), 4);
}

TEST(Orbit, ArraysTooSmallAreAnError) {
  const setting_ref& s = setting_named("F m -3 m");
  const cs::group_symmetry_type g = record_of(s, true);
  ASSERT_EQ(g.Multip, 192);
  int mult = 0;
  farray<float, 2> orb(3, 48);
  cs::init_err_symm();
  // The point lies on no symmetry element, so its orbit needs 192 columns and the array has 48.
  // The call reports an error and mult stays at the number of points that fitted.
  cs::get_orbit(vec3f{0.11f, 0.23f, 0.37f}, g, mult, orb);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_FALSE(cs::Err_Mess_Symm.empty());
  EXPECT_EQ(mult, 48);

  // The primitive orbit of a general point (48 points) fits exactly.
  cs::init_err_symm();
  cs::get_orbit(vec3f{0.11f, 0.23f, 0.37f}, g, mult, orb, nullptr, nullptr, "p");
  EXPECT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
  EXPECT_EQ(mult, 48);

  // The origin's stabiliser (48 x 4 operators) does not fit in 100 entries.
  farray<int, 1> stab(100);
  cs::get_orbit(vec3f{0.0f, 0.0f, 0.0f}, g, mult, orb, nullptr, &stab);
  EXPECT_TRUE(cs::Err_Symm);
}

// Every Wyckoff position of the 230 reference settings: multiplicity in the
// cell, in the primitive cell (centring merged) and the stabiliser size.
TEST(Orbit, WyckoffPositionsOfEveryGroup) {
  // Sized for the largest group and used again for each site, so the loops below must stay within
  // the mult of the current call.
  farray<float, 2> orb(3, cs::Max_SymOps);
  farray<int, 1> ptr(cs::Max_SymOps), stab(cs::Max_SymOps);
  for (const auto& s : settings()) {
    if (s.sites.empty()) continue;
    const cs::group_symmetry_type g = record_of(s, true);
    const int nlat = static_cast<int>(s.ltr.size());
    for (const auto& site : s.sites) {
      SCOPED_TRACE(s.hm + " " + site.letter);
      int mult = 0;
      cs::get_orbit(site.x, g, mult, orb, &ptr, &stab);
      ASSERT_EQ(mult, site.mult);
      int nstab = 0;
      while (nstab < g.Multip && stab(nstab + 1) != 0) ++nstab;
      // The stabiliser also counts operators that bring the site to a copy of itself shifted by a
      // centring vector, although mult counts those copies as separate points. For the origin of F
      // m -3 m, with site symmetry of order 48, that makes 48 * 4 = 192 operators.
      EXPECT_EQ(nstab, site.stab * nlat);
      // The operators are walked in order and a point keeps the first one that produces it, so the
      // pointers must rise strictly.
      for (int k = 2; k <= mult; ++k) EXPECT_GT(ptr(k), ptr(k - 1));
      for (int k = 1; k <= mult; ++k) {
        // Applying the recorded operator to the site must give the stored point again, up to whole
        // translations.
        const vec3f img = cs::applyso(g.SymOp(ptr(k)), site.x);
        EXPECT_TRUE(same_modulo_cell(img, vec3f{orb(1, k), orb(2, k), orb(3, k)}));
      }
      // Against cctbx's list of the equivalent positions, as sets.
      if (!site.orbit.empty()) {
        // Looking in one direction is enough when the reference points are distinct, as both lists
        // hold mult points.
        for (const vec3f& q : site.orbit) {
          bool found = false;
          for (int k = 1; k <= mult && !found; ++k) found = same_modulo_cell(q, vec3f{orb(1, k), orb(2, k), orb(3, k)});
          EXPECT_TRUE(found) << q(1) << " " << q(2) << " " << q(3);
        }
      }
      int pmult = 0;
      // This call overwrites orb, so it has to come after the comparisons above. Points that
      // differ by a centring vector are merged here: the origin of F m -3 m gives 1 point instead
      // of 4.
      cs::get_orbit(site.x, g, pmult, orb, nullptr, nullptr, "prim");
      EXPECT_EQ(pmult * nlat, site.mult);
    }
  }
}

// ---------------------------------------------------------------- Seitz symbols

TEST(Seitz, Symbols) {
  hexa_guard keep;
  std::string s;
  cs::hexagonal_axes = false;
  struct row {
    int n;
    vec3f t;
    const char* text;
  };
  // Translations are written as fractions. 0.00015 is close enough to zero to be written 0, and
  // negative zero loses its sign. 0.3 matches none of the fractions and adds no field, so that
  // text shows two fields instead of three.
  const std::vector<row> cubic = {
      {2, {0.5f, 0.0f, 0.5f}, "{-x,-y, z| 1/2  0  1/2}"},
      {1, {0.3f, 0.0f, 0.0f}, "{ x, y, z|  0   0 }"},
      {25, {-0.25f, 1.0f / 3.0f, 0.875f}, "{-x,-y,-z|-1/4 1/3 7/8}"},
      {48, {1.0f, 5.0f / 6.0f, 0.00015f}, "{ z, y, x| 1   5/6  0 }"},
      {13, {0.0f, -0.5f, -0.0f}, "{ y, x,-z|  0 -1/2  0 }"},
  };
  for (const auto& r : cubic) {
    cs::get_seitz(r.n, r.t, s);
    EXPECT_EQ(s, r.text);
  }
  cs::hexagonal_axes = true;
  // The same number means another rotation under the other flag: 2 is the two-fold (-x,-y, z) in
  // the cubic list and the three-fold (-y, x-y, z) here.
  cs::get_seitz(2, vec3f{0.0f, 0.0f, 1.0f / 3.0f}, s);
  EXPECT_EQ(s, "{  -y, x-y, z|  0   0  1/3}");
  EXPECT_EQ(s.size(), 27u);
  cs::get_seitz(24, vec3f{0.0f, 0.0f, 1.0f / 6.0f}, s);
  EXPECT_EQ(s, "{-x  ,-x+y, z|  0   0  1/6}");

  // Numbers outside the table in use.
  cs::init_err_symm();
  // 25 is the inversion in the cubic list, as tested above, but the hexagonal list ends at 24. The
  // range check must therefore follow the flag.
  cs::get_seitz(25, vec3f{}, s);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(s, "");
  cs::hexagonal_axes = false;
  cs::init_err_symm();
  cs::get_seitz(0, vec3f{}, s);
  EXPECT_TRUE(cs::Err_Symm);
}

// ---------------------------------------------------------------- setting texts

TEST(SettingInfo, BasisAndOrigin) {
  std::string s;
  cs::get_setting_info(mat3f::identity(), vec3f{}, s);
  EXPECT_EQ(s, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");

  // Rows are the new basis vectors; "it" takes the columns instead.
  const mat3f m = mat3f::from_rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
  std::string plain, it, upper, mixed;
  cs::get_setting_info(m, vec3f{0.5f, 0.0f, -0.25f}, plain);
  // The transposed matrix read by columns is the same basis as m read by rows, so the text must
  // equal plain.
  cs::get_setting_info(transpose(m), vec3f{0.5f, 0.0f, -0.25f}, it, "it");
  cs::get_setting_info(transpose(m), vec3f{0.5f, 0.0f, -0.25f}, upper, "IT_matrix");
  cs::get_setting_info(m, vec3f{0.5f, 0.0f, -0.25f}, mixed, "It");
  EXPECT_EQ(plain, "a'=b, b'=c, c'=a  -> Origin: (1/2,0,-1/4)");
  EXPECT_EQ(it, plain);
  EXPECT_EQ(upper, plain);
  EXPECT_EQ(mixed, plain);  // "It" is no matrix kind: the matrix as given
}

}  // namespace
