// Space-group reference tables: the settings table, the generator texts, the
// equivalent-settings table and the Wyckoff table, their fill/refill/release
// lifecycles and the setting look-ups. Whole tables are checked against
// cctbx's view of every setting (tests/data/sym_table_*_reference.txt): the
// group number of each Hall symbol, and the operators and multiplicities of
// every Wyckoff row, against which each coordinate text is expanded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_sym_table.h"

using namespace crystlib;
using namespace crystlib::symmetry_tables;

namespace {

// Empty pieces are kept, so n separators give n + 1 pieces: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty piece. parse_affine relies on this when it counts three components,
// since a missing one shows up as an empty text that parse_component then rejects.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// ---------------------------------------------------------------- operator texts
// A coordinate or operator text read as an affine map: three components in
// x, y, z, each terms with a one-digit coefficient and fractional constants
// (blanks skipped). Constants are kept in 24ths of the cell edges, exactly.
struct affine {
  // The row is the resulting coordinate and the column the parameter (0 for x, 1 for y, 2 for z).
  // For "x,x-y,z" the second row is 1, -1, 0.
  int m[3][3] = {};
  // One entry for each coordinate, with 1/2 held as 12 and 1/8 as 3. The parser does not reduce it
  // to one cell, so a constant such as -15/8 stays -45.
  int t24[3] = {};
};

// Reads signed terms from left to right and adds each one into row or t24, so the caller must pass
// both zeroed. "-x+1/2" leaves row at -1, 0, 0 and t24 at 12. When it returns false, the terms
// before the bad one have already been added.
bool parse_component(const std::string& c, int row[3], int& t24) {
  std::size_t i = 0;
  bool any = false;
  while (i < c.size()) {
    int sign = 1;
    if (c[i] == '+' || c[i] == '-') {
      sign = c[i] == '-' ? -1 : 1;
      ++i;
    } else if (any) {
      return false;  // a further term needs its sign
    }
    // The value -1 means that no digits were read. It separates a bare "x", whose coefficient is
    // 1, from a written number, and it exposes a sign with nothing after it.
    int num = -1;
    if (i < c.size() && c[i] >= '0' && c[i] <= '9') {
      num = 0;
      while (i < c.size() && c[i] >= '0' && c[i] <= '9') num = 10 * num + (c[i++] - '0');
    }
    if (i < c.size() && (c[i] == 'x' || c[i] == 'y' || c[i] == 'z')) {
      if (num > 9) return false;  // a coefficient is one digit
      // The letters x, y and z are consecutive, so the difference is the column index. Adding
      // rather than assigning lets a letter that occurs twice sum up.
      row[c[i] - 'x'] += sign * (num < 0 ? 1 : num);
      ++i;
    } else {
      // With neither a letter nor a number at this place the text is malformed, for instance a
      // trailing sign or a foreign character. Returning here also keeps the loop from standing
      // still on such a character.
      if (num < 0) return false;
      int den = 1;
      if (i < c.size() && c[i] == '/') {
        ++i;
        // The denominator is one digit from 1 to 9, which rules out a division by zero below. A
        // second digit would be taken as a new term without a sign and rejected on the next pass.
        if (i >= c.size() || c[i] < '1' || c[i] > '9') return false;
        den = c[i++] - '0';
      }
      // Only fractions that are whole 24ths pass: 5/8 gives 120 / 8 = 15, while 1/5 leaves a
      // remainder of 4 and is refused. The division below is therefore exact for negative
      // constants too.
      if ((24 * num) % den != 0) return false;
      t24 += sign * 24 * num / den;
    }
    any = true;
  }
  // An empty component has no term at all and counts as an error, not as zero; a zero coordinate
  // must be written "0".
  return any;
}

// The text is taken by value, so removing the blanks does not touch the caller's string. On
// failure the output may be partly filled, so its contents count only after a true result.
bool parse_affine(std::string text, affine& a) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  const std::vector<std::string> comps = split(text, ',');
  if (comps.size() != 3) return false;
  // parse_component adds to what it finds, so values left from an earlier use of the same variable
  // would otherwise mix with the new text.
  a = affine{};
  for (int i = 0; i < 3; ++i) {
    if (!parse_component(comps[i], a.m[i], a.t24[i])) return false;
  }
  return true;
}

// Expansion along the first row of the linear part; the translation plays no role. The tests use
// it to see that an operator can be inverted and to get the signed volume ratio of a cell
// transformation.
int det(const affine& a) {
  const auto& m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Points are held in units of 1/(24 P) of the cell edges, so that generic
// parameter values stay exact under every operator.
constexpr long long kP = 1009;
// The length of one whole cell edge, 24 * 1009 = 24216. A constant in 24ths is multiplied by kP to
// reach this scale, so 1/2 becomes 12 * 1009 = 12108, exactly half an edge.
constexpr long long kUnit = 24 * kP;
using point = std::array<long long, 3>;

// The C++ remainder takes the sign of the dividend, so one more cell is added before the second
// remainder. The result lies in 0 to 24215; -1 becomes 24215 and 24216 becomes 0.
long long reduce(long long v) { return ((v % kUnit) + kUnit) % kUnit; }

// Puts parameter values into a coordinate text. The result is not brought back into the cell;
// apply_op and on_set do that themselves where points are compared.
point eval(const affine& a, const point& params) {
  point p{};
  for (int i = 0; i < 3; ++i) {
    long long v = static_cast<long long>(a.t24[i]) * kP;
    for (int j = 0; j < 3; ++j) v += a.m[i][j] * params[j];
    p[i] = v;
  }
  return p;
}

// Applies the operator to a point already in the fine units and reduces each coordinate. Images
// that differ by whole cells thus become identical arrays, which the counting in multiplicity
// depends on.
point apply_op(const affine& op, const point& p) {
  point q{};
  for (int i = 0; i < 3; ++i) {
    long long v = static_cast<long long>(op.t24[i]) * kP;
    for (int j = 0; j < 3; ++j) v += op.m[i][j] * p[j];
    q[i] = reduce(v);
  }
  return q;
}

// None of the three values is a multiple of 1009, so none falls on a whole 24th of an edge. A
// value that happened to satisfy a symmetry condition would merge images and make a multiplicity
// come out too small.
const point kGeneric{137, 6113, 15431};

// ---------------------------------------------------------------- reference data

std::string data_path(const char* name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// The order is used to check the volume of the asymmetric unit box, and the point group is
// compared with the name that point_group_name returns.
struct settings_ref {
  int number = 0, order = 0, n_ltr = 0;
  std::string point_group;
};

// The result is keyed by the table row written in the file, so the order of the lines does not
// matter. A file that cannot be opened yields an empty map, which the caller catches by its size.
std::map<int, settings_ref> read_settings_reference() {
  std::ifstream in(data_path("sym_table_settings_reference.txt"));
  std::map<int, settings_ref> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int row;
    settings_ref r;
    is >> row >> r.number >> r.order >> r.point_group >> r.n_ltr;
    out[row] = r;
  }
  return out;
}

// The entries of mult stand in the same order as the coordinate texts of the table row. general is
// the operator count stated by the file, against which the expanded list in ops is checked.
struct wyckoff_ref {
  std::string key, hall;
  int general = 0;
  std::vector<int> mult;
  std::vector<affine> ops;  // every operator, centring translations included
};

// Each line is a tag followed by its data. A "row" line starts a new record and the later lines
// fill the last one, so "row" must come first. "ltr" must come before "smx", because the operators
// are multiplied by the translations read so far.
std::vector<wyckoff_ref> read_wyckoff_reference() {
  std::ifstream in(data_path("sym_table_wyckoff_reference.txt"));
  std::vector<wyckoff_ref> out;
  std::vector<affine> smx;
  std::vector<point> ltr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    // A line without a blank is a tag alone: substr up to npos then takes the whole line and the
    // rest is empty.
    const std::string tag = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (tag == "row") {
      out.emplace_back();
      // Drops the first word of the rest and keeps everything after it, since the key itself
      // contains blanks.
      out.back().key = rest.substr(rest.find(' ') + 1);
    } else if (tag == "hall") {
      out.back().hall = rest;
    } else if (tag == "general") {
      out.back().general = std::stoi(rest);
    } else if (tag == "mult") {
      std::istringstream is(rest);
      for (int m; is >> m;) out.back().mult.push_back(m);
    } else if (tag == "ltr") {
      // The list is replaced, not extended; otherwise the translations of the preceding setting
      // would multiply the operators of this one.
      ltr.clear();
      for (const std::string& t : split(rest, ';')) {
        affine a;
        EXPECT_TRUE(parse_affine(t, a)) << t;
        // The point type is borrowed here to carry plain 24ths, not the finer units used by eval
        // and apply_op. That is why these values are added straight to t24 below, without a factor
        // kP.
        ltr.push_back({a.t24[0], a.t24[1], a.t24[2]});
      }
    } else if (tag == "smx") {
      for (const std::string& t : split(rest, ';')) {
        affine a;
        EXPECT_TRUE(parse_affine(t, a)) << t;
        // Each operator is stored once for each translation, so 4 operators and 2 translations
        // give 8 entries. The sums may exceed 24; apply_op takes whole cells out later.
        for (const point& c : ltr) {
          affine b = a;
          for (int i = 0; i < 3; ++i) b.t24[i] += static_cast<int>(c[i]);
          out.back().ops.push_back(b);
        }
      }
    }
  }
  return out;
}

// Number of distinct images of a generic point of the text.
int multiplicity(const std::vector<affine>& ops, const affine& site) {
  // The parameters of the text get generic values first, so that the point lies on the position
  // and on nothing more special. For "0,0,0" under x,y,z and -x,-y,-z both images coincide and the
  // result is 1; for "x,0,0" it is 2.
  point p = eval(site, kGeneric);
  std::set<point> seen;
  for (const affine& op : ops) seen.insert(apply_op(op, p));
  return static_cast<int>(seen.size());
}

// True when the point lies, modulo whole cells, on the set of the text: the
// parameters follow from the first coordinate that uses each of them.
bool on_set(const affine& site, const point& q) {
  // A parameter that the text does not use stays zero and has no influence on the check below.
  point params{0, 0, 0};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (site.m[i][j] != 0) {
        // coordinate i = coefficient * param + constant; the coefficient of
        // the defining coordinate is 1 in the table's notation
        if (site.m[i][j] != 1) return false;
        // Solves the defining coordinate for its parameter. The value may lie outside the cell,
        // which does no harm: coefficients are integers, so a whole-cell shift of a parameter
        // moves the other coordinates by whole cells as well.
        params[j] = q[i] - static_cast<long long>(site.t24[i]) * kP;
        break;
      }
    }
  }
  // Puts the solved parameters back and compares all coordinates. For "0,y,-y" the second
  // coordinate of q fixes y; q then belongs to the set only if its first coordinate is 0 and its
  // third is -y, modulo the cell.
  const point p = eval(site, params);
  for (int i = 0; i < 3; ++i) {
    if (reduce(p[i]) != reduce(q[i])) return false;
  }
  return true;
}

// Counts different letters, not occurrences: "x,x,z" gives 2 and "1/8,y,-y+1/4" gives 1. The
// number is the dimension of the position: 0 for a point, 1 for a line, 2 for a plane.
int free_parameters(const std::string& text) {
  int n = 0;
  for (char c : std::string("xyz")) n += text.find(c) != std::string::npos;
  return n;
}

// The components the coordinate texts of the Wyckoff table may use.
const std::set<std::string> kComponents = {"0",     "1/2",   "1/3",   "2/3",    "1/4",    "3/4",    "1/6",
                                           "5/6",   "1/8",   "3/8",   "5/8",    "7/8",    "x",      "y",
                                           "z",     "-x",    "-y",    "2x",     "x+1/2",  "x+1/4",  "y+1/2",
                                           "y+1/4", "-x+1/2", "-y+1/2", "-y+1/4"};

// Orientation-free name of an index of the point-group list, as cctbx writes it.
std::string point_group_name(int pg) {
  // Indices that differ only in orientation or axes share a name, such as 7, 8 and 9 for mm2, or
  // 21 and 24 for 32. A comparison by name therefore cannot tell those indices apart.
  static const char* const names[39] = {"1",    "-1",  "2",   "m",   "2/m",  "222",  "mm2",   "mm2",
                                        "mm2",  "mmm", "4",   "-4",  "4/m",  "422",  "4mm",   "-42m",
                                        "-42m", "4/mmm", "3", "-3",  "32",   "3m",   "-3m",   "32",
                                        "3m",   "-3m", "6",   "-6",  "6/m",  "622",  "6mm",   "-62m",
                                        "-62m", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"};
  // The index must be from 1 to 39 and is not checked here; the caller asserts the range first.
  return names[pg - 1];
}

// The arguments follow the field order of the row type. The six box values are the three lower
// limits, then the three upper ones, in 24ths: {0, 0, 0, 12, 24, 24} spans half the cell along the
// first axis.
setting_row_type setting(int n, const char* hm, const char* hall, int laue, int pg, fvec<int, 6> asu,
                         const char* tag) {
  return {n, hm, hall, laue, pg, asu, tag};
}

// Compares all seven fields, so a refill that restores only some of them is noticed.
bool same_row(const setting_row_type& a, const setting_row_type& b) {
  return a.N == b.N && a.HM == b.HM && a.Hall == b.Hall && a.Laue == b.Laue && a.Pg == b.Pg && a.Asu == b.Asu &&
         a.Inf_Extra == b.Inf_Extra;
}

}  // namespace

// ================================================================ settings table

TEST(SymTableSettings, FillRefillRelease) {
  // The table is shared by the whole program and other tests may have filled it, so the test first
  // brings it to the released state.
  remove_spgr_info();
  EXPECT_FALSE(Spgr_Info.allocated());
  remove_spgr_info();  // nothing to release
  EXPECT_FALSE(Spgr_Info.allocated());
  set_spgr_info();
  ASSERT_TRUE(Spgr_Info.allocated());
  EXPECT_EQ(Spgr_Info.lbound(), 1);
  EXPECT_EQ(Spgr_Info.ubound(), 612);
  // Keeps the rows of the first fill before two of them are spoiled, as the yardstick for both
  // later fills.
  const farray<setting_row_type, 1> first = Spgr_Info;
  Spgr_Info(14).HM = "CHANGED";
  Spgr_Info(612).Asu(1) = 99;
  // Fills again without a release in between. The call has to rewrite the rows of an allocated
  // table, otherwise the changed symbol and box limit would survive.
  set_spgr_info();
  EXPECT_EQ(Spgr_Info.ubound(), 612);
  for (int i = 1; i <= 612; ++i) ASSERT_TRUE(same_row(Spgr_Info(i), first(i))) << i;
  remove_spgr_info();
  EXPECT_FALSE(Spgr_Info.allocated());
  set_spgr_info();
  for (int i = 1; i <= 612; ++i) ASSERT_TRUE(same_row(Spgr_Info(i), first(i))) << i;
}

TEST(SymTableSettings, ListedRows) {
  set_spgr_info();
  const struct {
    int row;
    setting_row_type want;
  } cases[] = {
      {1, setting(1, "P 1", "P 1", 1, 1, {0, 0, 0, 24, 24, 24}, "")},
      {8, setting(2, "P -1", "-P 1", 1, 2, {0, 0, 0, 12, 24, 24}, "")},
      {125, setting(14, "P 1 21/C 1", "-P 2ybc", 2, 5, {0, 0, 0, 24, 6, 24}, "b1")},
      {126, setting(14, "P 21/C", "-P 2ybc", 2, 5, {0, 0, 0, 24, 6, 24}, "b1")},
      {284, setting(48, "P N N N", "-P 2ab 2bc", 3, 10, {0, -6, 0, 6, 6, 24}, "2")},
      {421, setting(85, "P 4/N", "-P 4a", 4, 13, {-6, -6, 0, 6, 6, 12}, "2")},
      {498, setting(146, "R 3", "R 3", 8, 19, {0, 0, 0, 16, 16, 8}, "H")},
      {499, setting(146, "R 3:R", "P 3*", 6, 19, {0, 0, 0, 24, 24, 24}, "R")},
      {526, setting(167, "R -3 C:R", "-P 3* 2n", 7, 23, {6, 6, 6, 30, 30, 18}, "R")},
      {557, setting(198, "P 21 3", "P 2ac 2ab 3", 13, 35, {0, 0, -12, 12, 12, 12}, "")},
      {582, setting(214, "I 41 3 2", "I 4bd 2c 3", 14, 37, {-9, -3, -3, 3, 3, 9}, "")},
      {599, setting(225, "F M -3 M", "-F 4 2 3", 14, 39, {0, 0, 0, 12, 6, 6}, "")},
      {604, setting(227, "F D -3 M", "-F 4vw 2vw 3", 14, 39, {-3, -3, -6, 9, 0, 0}, "2")},
      {611, setting(230, "I A -3 D", "-I 4bd 2c 3", 14, 39, {-3, -3, 0, 3, 3, 6}, "")},
      {612, setting(230, "I A 3 D", "-I 4bd 2c 3", 14, 39, {-3, -3, 0, 3, 3, 6}, "")},
  };
  // The message prints the whole row found, because same_row tells only that something differs,
  // not which field.
  for (const auto& c : cases) {
    const setting_row_type& r = Spgr_Info(c.row);
    EXPECT_TRUE(same_row(r, c.want)) << "row " << c.row << ": " << r.N << " " << r.HM << " = " << r.Hall << " ["
                                     << r.Inf_Extra << "] " << r.Laue << " " << r.Pg << " " << r.Asu(1) << " "
                                     << r.Asu(2) << " " << r.Asu(3) << " " << r.Asu(4) << " " << r.Asu(5) << " "
                                     << r.Asu(6);
  }
  // origin choice 1 comes before the standard row of group 48
  EXPECT_EQ(Spgr_Info(283).N, 48);
  EXPECT_EQ(Spgr_Info(283).HM, "P N N N:1");
  EXPECT_EQ(Spgr_Info(283).Hall, "P 2 2 -1n");
  EXPECT_EQ(Spgr_Info(283).Inf_Extra, "1");
  // the Hall symbols that carry a double quote, and the one row whose class
  // differs from its symbol's
  EXPECT_EQ(Spgr_Info(504).Hall, "P 3 2\"");
  EXPECT_EQ(Spgr_Info(513).Hall, "P 3 -2\"c");
  EXPECT_EQ(Spgr_Info(463).HM, "F -4 D 2");
  EXPECT_EQ(Spgr_Info(463).Pg, 16);
  // boxes that start above zero in every direction, upper limits above 24 and at 0
  EXPECT_EQ(Spgr_Info(592).Asu, (fvec<int, 6>{6, 6, 6, 18, 18, 18}));
  EXPECT_EQ(Spgr_Info(593).Asu, (fvec<int, 6>{6, 6, 6, 18, 18, 18}));
  for (int i = 1; i <= 612; ++i) {
    // Row 526, listed above, has upper limits of 30, 30 and 18 and is the one row allowed to pass
    // 24.
    if (i == 526) continue;
    for (int k = 4; k <= 6; ++k) EXPECT_LE(Spgr_Info(i).Asu(k), 24) << i;
  }
}

// Row 113 holds the B-centred cell of P 1 2/c 1, a cell of group 13: no
// look-up by symbol or Hall symbol can land in group 13 with a setting of 15.
TEST(SymTableSettings, Row113IsAGroup13Cell) {
  set_spgr_info();
  EXPECT_TRUE(same_row(Spgr_Info(113), setting(13, "B 1 2/C 1", "-B 2yc", 2, 5, {0, 0, -6, 6, 24, 12}, "b1")));
  // The symbol and the Hall symbol both lead to row 149, whose group number is 15.
  EXPECT_EQ(get_spgr_info_row("I 1 2/C 1"), 149);
  EXPECT_EQ(Spgr_Info(149).N, 15);
  EXPECT_EQ(get_spgr_info_row("-I 2yc"), 149);
}

TEST(SymTableSettings, EveryRowAgainstCctbx) {
  set_spgr_info();
  const std::map<int, settings_ref> ref = read_settings_reference();
  ASSERT_EQ(ref.size(), 612u);
  // Starting at 0, the group number may stay or rise by one from row to row. Together with the
  // final value of 230 this proves that every group has at least one row and that its rows are
  // adjacent.
  int previous = 0;
  for (int i = 1; i <= 612; ++i) {
    const setting_row_type& r = Spgr_Info(i);
    const settings_ref& c = ref.at(i);
    EXPECT_EQ(r.N, c.number) << "row " << i << " " << r.Hall;
    EXPECT_GE(r.N, previous) << "rows out of number order at " << i;
    EXPECT_LE(r.N, previous + 1) << "a group without rows before " << i;
    previous = r.N;
    // These two checks end the test on a bad index, because point_group_name reads its array
    // without a range check.
    ASSERT_GE(r.Pg, 1);
    ASSERT_LE(r.Pg, 39);
    EXPECT_EQ(point_group_name(r.Pg), c.point_group) << "row " << i << " " << r.HM;
    // Laue class from the point group, with the R-tagged rows on rhombohedral axes
    const int pg = r.Pg;
    // Only the tag "R" selects rhombohedral axes. Row 498 with tag "H" and row 499 with tag "R"
    // both have index 19, and the chain below gives them classes 8 and 6.
    const bool rh = r.Inf_Extra == "R";
    const int laue = pg <= 2 ? 1 : pg <= 5 ? 2 : pg <= 10 ? 3 : pg <= 13 ? 4 : pg <= 18 ? 5 : pg <= 20 ? (rh ? 6 : 8)
                   : pg <= 23 ? (rh ? 7 : 9) : pg <= 26 ? 10 : pg <= 29 ? 11 : pg <= 34 ? 12 : pg <= 36 ? 13 : 14;
    EXPECT_EQ(r.Laue, laue) << "row " << i;
    // the box of an asymmetric unit, in 24ths, within the table's limits
    for (int k = 1; k <= 3; ++k) {
      EXPECT_GE(r.Asu(k), -12) << i;
      EXPECT_LE(r.Asu(k), 6) << i;
      EXPECT_GE(r.Asu(k + 3), 0) << i;
      EXPECT_LE(r.Asu(k + 3), 30) << i;
      // Strictly greater, so a box of zero thickness in some direction fails even where both
      // limits are within range.
      EXPECT_GT(r.Asu(k + 3), r.Asu(k)) << i;
    }
    // the box holds at least the volume of an asymmetric unit: 1/order of the cell
    const long long vol = 1LL * (r.Asu(4) - r.Asu(1)) * (r.Asu(5) - r.Asu(2)) * (r.Asu(6) - r.Asu(3));
    // The inequality is multiplied through by the order to stay in integers. For "P -1" the box is
    // 12 * 24 * 24 = 6912, and times the order 2 this is 13824 = 24 * 24 * 24, the smallest value
    // allowed.
    EXPECT_GE(vol * c.order, 24LL * 24 * 24) << "row " << i;
    EXPECT_LE(r.HM.size(), 12u);
    EXPECT_LE(r.Hall.size(), 16u);
    EXPECT_LE(r.Inf_Extra.size(), 5u);
  }
  EXPECT_EQ(previous, 230);
}

TEST(SymTableSettings, TagCounts) {
  set_spgr_info();
  std::map<std::string, int> count;
  for (int i = 1; i <= 612; ++i) ++count[Spgr_Info(i).Inf_Extra];
  const std::map<std::string, int> want = {
      {"", 219},    {"b", 12},     {"c", 5},      {"a", 5},      {"b1", 21},    {"b2", 16},    {"b3", 16},
      {"c1", 9},    {"c2", 8},     {"c3", 8},     {"a1", 8},     {"a2", 8},     {"a3", 8},     {"-b1", 4},
      {"-b2", 4},   {"-b3", 4},    {"-c1", 2},    {"-c2", 2},    {"-c3", 2},    {"-a1", 2},    {"-a2", 2},
      {"-a3", 2},   {"ba-c", 25},  {"cab", 44},   {"-cba", 23},  {"bca", 44},   {"a-cb", 23},  {"1", 24},
      {"2", 30},    {"1cab", 3},   {"2cab", 3},   {"1bca", 3},   {"2bca", 3},   {"1ba-c", 1},  {"2ba-c", 1},
      {"1-cba", 1}, {"2-cba", 1},  {"1a-cb", 1},  {"2a-cb", 1},  {"H", 7},      {"R", 7}};
  // Comparing whole maps catches a misspelt or unexpected tag as well as a wrong count, since each
  // new tag makes its own entry.
  EXPECT_EQ(count, want);
  int total = 0;
  // Checks the expected list against itself: its counts must add up to the number of rows.
  for (const auto& [tag, n] : want) total += n;
  EXPECT_EQ(total, 612);
}

TEST(SymTableSettings, FirstRowsAndSharedSymbols) {
  set_spgr_info();
  // a look-up by number finds the group's first row
  const std::pair<const char*, int> by_number[] = {{"1", 1}, {"14", 125}, {"48", 283}, {"146", 498},
                                                   {"227", 603}, {"230", 611}, {" 3 ", 15}};
  // The text " 3 " shows that blanks around a number do not matter.
  for (const auto& [text, row] : by_number) EXPECT_EQ(get_spgr_info_row(text), row) << text;
  // rows sharing a symbol or a Hall symbol: the first match is the earlier
  // row, and it belongs to the same group
  const std::pair<const char*, int> by_symbol[] = {
      {"P 21/C", 126},     {"p 1 21/c 1", 125}, {"-P 2ybc", 125},   {"C 2 2 -1bc", 382}, {"A 2 2 -1ac", 386},
      {"B 2 2 -1bc", 390}, {"-P 2 2 3", 559},   {"P M 3", 560},     {"-I 4bd 2c 3", 611}, {"P 2", 16},
      {"P 3 2\"", 504},    {"R 3:R", 499},      {"P 3*", 499},      {"", 0},             {"P21/C", 0},
      {"231", 0},          {"0", 0}};
  // A result of 0 means not found, as for an empty text, a number outside 1 to 230, or "P21/C"
  // without its inner blank. Lower case is accepted: "p 1 21/c 1" finds row 125.
  for (const auto& [text, row] : by_symbol) EXPECT_EQ(get_spgr_info_row(text), row) << text;
  std::map<std::string, int> first_hm, first_hall;
  for (int i = 1; i <= 612; ++i) {
    const setting_row_type& r = Spgr_Info(i);
    // emplace leaves an existing entry alone and returns it, so each row is compared with the
    // first one of the same symbol. Rows 125 and 126 share "-P 2ybc" and pass, because both belong
    // to group 14.
    const auto hm = first_hm.emplace(r.HM, r.N).first;
    EXPECT_EQ(hm->second, r.N) << "symbol " << r.HM << " in two groups";
    const auto hall = first_hall.emplace(r.Hall, r.N).first;
    EXPECT_EQ(hall->second, r.N) << "Hall symbol " << r.Hall << " in two groups";
  }
}

// ================================================================ generator texts

TEST(SymTableGenerators, LookUpByNumberAndSymbol) {
  const std::string p21c = " -x,y+1/2,-z+1/2; -x,-y,-z";
  struct {
    const char* given;
    // The content of the output before the call, which shows whether a failed look-up touches it.
    // An unknown symbol leaves "old" in place, while the numbers 0 and 231 replace it with the
    // identity and still report an error.
    const char* before;
    std::string want;
    bool error;
  } cases[] = {
      {"14", "", p21c, false},
      {"p 21/c", "", p21c, false},
      {"P 21/c", "", p21c, false},
      {"P 21/c              ", "", p21c, false},  // a 20-character symbol text
      {"  14, 3", "", p21c, false},
      {"P21/c", "old", "old", true},
      {"P 21/c   x", "old", "old", true},
      {"0", "old", " x,y,z", true},
      {"231", "old", " x,y,z", true},
      {"", "old", "old", true},
      {"     ", "old", "old", true},
      {"F", "old", "old", true},  // no symbol: only a whole symbol matches
      {"I A", "old", "old", true},
      {"I a -3", "", " x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; -x,-y,-z", false},
      {"R -3 m", "", " x+1/3,y+2/3,z+2/3; -y,x-y,z; y,x,-z; -x,-y,-z", false},
      {"1", "", " x,y,z", false},
  };
  for (const auto& c : cases) {
    std::string gen = c.before;
    // The flag starts at the opposite of the expected value, so a call that does not set it fails
    // the test.
    err_symtab = !c.error;
    get_generators(c.given, gen);
    EXPECT_EQ(gen, c.want) << '"' << c.given << '"';
    EXPECT_EQ(err_symtab, c.error) << '"' << c.given << '"';
    if (c.error) {
      EXPECT_EQ(err_mess_symtab, " Error in the symbol or number of the space group");
    }
  }
  // a success after a failure clears the flag and keeps the message
  std::string gen;
  // A failing call comes first so that both the flag and the message are set before the successful
  // look-up.
  get_generators("P21/c", gen);
  ASSERT_TRUE(err_symtab);
  get_generators("14", gen);
  EXPECT_FALSE(err_symtab);
  EXPECT_EQ(err_mess_symtab, " Error in the symbol or number of the space group");
}

TEST(SymTableGenerators, ReceivingLengthAndLongestText) {
  std::string gen;
  get_generators("227", gen);
  EXPECT_EQ(gen, " x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;z,x,y;y+3/4,x+1/4,-z+1/2;"
                 "-x,-y,-z");
  // The list starts in column 12 with the blank after the colon, which is why the texts begin with
  // a blank; columns 12 to 114 make 103 characters.
  EXPECT_EQ(gen.size(), 114u - 11u);  // the list ends in column 114
  // The receiving length of 109 exceeds the 103 characters of the text, and the result is not
  // padded up to it.
  get_generators("227", gen, 109);
  EXPECT_EQ(gen.size(), 103u);
  // The cut counts characters and ignores operator borders, so it may end within an operator. It
  // is not reported as an error, and neither is the length 0 below.
  get_generators("14", gen, 10);
  EXPECT_EQ(gen, " -x,y+1/2,");
  get_generators("14", gen, 0);
  EXPECT_EQ(gen, "");
  EXPECT_FALSE(err_symtab);
}

// Every generator text heads its group's standard row, and its operators are
// operator texts of the table's form.
TEST(SymTableGenerators, EveryGroupHasItsStandardRow) {
  set_spgr_info();
  set_it_gen();
  ASSERT_TRUE(symmetry_tables::detail::it_gen_filled);
  for (int n = 1; n <= 230; ++n) {
    const std::string& text = symmetry_tables::detail::it_gen_table(n);
    ASSERT_LE(text.size(), 120u) << n;
    // The layout is fixed: ten characters for the symbol, padded with blanks, then a colon and a
    // blank, then the list from index 12. The substr calls below depend on it.
    ASSERT_EQ(text.substr(10, 2), ": ") << n;
    std::string symbol = text.substr(0, 10);
    symbol.erase(symbol.find_last_not_of(' ') + 1);
    int rows = 0;
    for (int i = 1; i <= 612; ++i) {
      std::string hm = symbol;
      // The conversion to unsigned char is required because toupper is undefined for negative
      // values other than EOF, and plain char may be signed.
      for (char& ch : hm) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (Spgr_Info(i).HM == hm) {
        ++rows;
        EXPECT_EQ(Spgr_Info(i).N, n) << symbol;
      }
    }
    // Exactly one row of the settings table must carry the symbol: 0 means that the two tables
    // spell it differently, and 2 that the standard setting is ambiguous.
    EXPECT_EQ(rows, 1) << symbol;
    std::string list = text.substr(12);
    // After the replacement one split handles lists separated by either character. Blanks around
    // the operators can stay, because parse_affine removes them.
    std::replace(list.begin(), list.end(), ';', '|');
    for (std::string op : split(list, '|')) {
      affine a;
      EXPECT_TRUE(parse_affine(op, a)) << n << ": " << op;
      // A zero determinant would mean that the operator flattens space, which points to a letter
      // missing or repeated in the text.
      EXPECT_NE(det(a), 0) << n << ": " << op;
    }
    // Both sides must agree: the text contains the inversion exactly when its last eight
    // characters are the inversion. An inversion in the middle of the list makes the left side
    // true and the right side false.
    EXPECT_EQ(text.find("-x,-y,-z") != std::string::npos, text.size() >= 8 && text.substr(text.size() - 8) == "-x,-y,-z")
        << "the inversion comes last in " << n;
  }
}

// ================================================================ equivalent settings

TEST(SymTableEquiv, FillRefillRelease) {
  remove_system_equiv();
  EXPECT_FALSE(System_Equiv.allocated());
  set_system_equiv();
  ASSERT_TRUE(System_Equiv.allocated());
  EXPECT_EQ(System_Equiv.lbound(), 1);
  EXPECT_EQ(System_Equiv.ubound(), 230);
  // One text is replaced and one is emptied; the next fill must restore both although the table is
  // still allocated.
  System_Equiv(70).BC = "x,y,z";
  System_Equiv(1).SC = "";
  set_system_equiv();
  EXPECT_EQ(System_Equiv(70).BC, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
  EXPECT_EQ(System_Equiv(1).SC, "C1_1");
  remove_system_equiv();
  // The second release meets a table that is already gone and must leave it so without failing.
  remove_system_equiv();
  EXPECT_FALSE(System_Equiv.allocated());
  set_system_equiv();
  EXPECT_EQ(System_Equiv(230).SC, "O10_h");
}

TEST(SymTableEquiv, KeysAndListedTexts) {
  set_system_equiv();
  const std::pair<int, const char*> keys[] = {{1, "C1_1"},    {2, "C1_i"},    {14, "C5_2h"},  {36, "C12_2v"},
                                              {62, "D16_2h"}, {74, "D28_2h"}, {174, "C1_3h"}, {194, "D4_6h"},
                                              {195, "T1"},    {225, "O5_h"},  {230, "O10_h"}};
  for (const auto& [n, sc] : keys) EXPECT_EQ(System_Equiv(n).SC, sc) << n;
  const struct {
    int n;
    const char *ml, *ko, *bc, *za;
  } rows[] = {
      {1, "x,y,z", " x,y,z", " x,y,z", " x,y,z"},
      {3, "z,x,y", "-z,x,-y", "-x,z,y", " z,x,y"},
      {38, "-z,y,x", " -z,y,x", "-y+z,-y-z,x", "-y,-z,x"},
      {48, "x-1/4,y-1/4,z-1/4", " x-1/4,y-1/4,z-1/4", "-y+1/4,x-1/4,z-1/4", " x-1/4,y-1/4,z-1/4"},
      {57, "x,y,z", " -z,-y-1/4,-x", "-z,y+1/4,x", " x,y,z"},
      {70, "x-7/8,y-7/8,z-7/8", " x-7/8,y-7/8,z-7/8", " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8", " x-7/8,y-7/8,z-7/8"},
      {88, "x,y-3/4,z-7/8", " x,y-3/4,z-7/8", " y+z-13/8,x+z-7/8,x+y-3/4", " x,y-3/4,z-7/8"},
      {142, "x,y-1/4,z-7/8", " x,y-1/4,z-9/8", " y+z,x+z-1/2,x+y+1/2", " x,y,z"},
      {167, "y,-x+y,z", "-2x+y,-x-y,z", " x+z,-x+y+z,-y+z", " y,-x+y,3z"},
      {228, "x,y,z", " x+3/8,y+3/8,z+3/8", "-x+y+z+3/8,x-y+z+3/8,x+y-z+3/8", " x+3/8,y+3/8,z+3/8"},
  };
  // The comparison is exact, blanks included. In these rows KO, BC and ZA start with a blank or a
  // minus sign, whereas ML starts directly with its first character.
  for (const auto& r : rows) {
    const equiv_row_type& e = System_Equiv(r.n);
    EXPECT_EQ(e.ML, r.ml) << r.n;
    EXPECT_EQ(e.KO, r.ko) << r.n;
    EXPECT_EQ(e.BC, r.bc) << r.n;
    EXPECT_EQ(e.ZA, r.za) << r.n;
  }
}

// Every transformation reads as an operator text, fits its field, and has
// the determinant its setting needs: the BC cell of a centred type is primitive.
TEST(SymTableEquiv, EveryTextReadsWithItsDeterminant) {
  set_system_equiv();
  set_spgr_info();
  std::map<char, int> widest;
  int identities = 0;
  for (int n = 1; n <= 230; ++n) {
    const equiv_row_type& e = System_Equiv(n);
    EXPECT_LE(e.SC.size(), 6u);
    // The look-up by number gives the first row of the group; it is used below to confirm that
    // this row carries the expected number.
    const int first = get_spgr_info_row(std::to_string(n));
    // the lattice of the standard setting
    set_it_gen();
    // The first character of the generator text is the lattice letter of the standard symbol.
    const char lattice = symmetry_tables::detail::it_gen_table(n)[0];
    const bool rhombohedral = lattice == 'R';
    // The number of lattice points in the cell: 1 for P, 4 for F, 3 for R on hexagonal axes, and 2
    // for the remaining letters.
    const int centring = lattice == 'P' ? 1 : lattice == 'F' ? 4 : lattice == 'R' ? 3 : 2;
    ASSERT_EQ(Spgr_Info(first).N, n);
    const std::pair<char, const std::string*> fields[] = {{'M', &e.ML}, {'K', &e.KO}, {'B', &e.BC}, {'Z', &e.ZA}};
    for (const auto& [f, text] : fields) {
      affine a;
      ASSERT_TRUE(parse_affine(*text, a)) << n << " " << f << ": " << *text;
      widest[f] = std::max<int>(widest[f], static_cast<int>(text->size()));
      // Holds only if the last character is not a blank, so the widths collected above are true
      // text lengths without padding.
      EXPECT_EQ(text->find_last_not_of(' ') + 1, text->size());
      if (f != 'M') {
        EXPECT_TRUE((*text)[0] == ' ' || (*text)[0] == '-') << n << " " << *text;
      }
      int want = 1;
      // The five groups listed by number change the handedness of the axes in this setting, hence
      // -1.
      if (f == 'K') want = rhombohedral ? 3 : (n == 26 || n == 30 || n == 62 || n == 63 || n == 64) ? -1 : 1;
      // For group 70, an F lattice, the linear part of "x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8" has the
      // determinant 4, which is the number of lattice points in the centred cell.
      if (f == 'B') want = centring;
      // In group 167 the text "y,-x+y,3z" has a tripled third axis and with it the determinant 3.
      if (f == 'Z') want = rhombohedral ? 3 : 1;
      EXPECT_EQ(det(a), want) << n << " " << f << ": " << *text;
    }
    // Counts groups whose four texts are all the identity; ML is compared without the leading
    // blank that the others carry.
    identities += e.ML == "x,y,z" && e.KO == " x,y,z" && e.BC == " x,y,z" && e.ZA == " x,y,z";
  }
  // Equality rather than an upper bound: the widest text of each column must be present in full,
  // so a table whose texts were cut short fails here.
  EXPECT_EQ(widest['M'], 17);
  EXPECT_EQ(widest['K'], 18);
  EXPECT_EQ(widest['B'], 32);
  EXPECT_EQ(widest['Z'], 18);
  EXPECT_EQ(identities, 68);
}

// ================================================================ Wyckoff table

TEST(SymTableWyckoff, FillRefillRelease) {
  remove_wyckoff_info();
  EXPECT_FALSE(Wyckoff_Info.allocated());
  set_wyckoff_info();
  ASSERT_TRUE(Wyckoff_Info.allocated());
  EXPECT_EQ(Wyckoff_Info.lbound(), 1);
  EXPECT_EQ(Wyckoff_Info.ubound(), 273);
  // Three kinds of damage: a wrong count, an emptied slot in use, and a text in a slot that should
  // be empty. The last one shows that a refill clears the unused slots too, since "P 1" has no
  // texts.
  Wyckoff_Info(59).Norbit = 3;
  Wyckoff_Info(59).Corbit(26) = "";
  Wyckoff_Info(1).Corbit(1) = "x,0,0";
  set_wyckoff_info();
  EXPECT_EQ(Wyckoff_Info(59).Norbit, 26);
  EXPECT_EQ(Wyckoff_Info(59).Corbit(26), "x,y,1/2");
  EXPECT_EQ(Wyckoff_Info(1).Corbit(1), "");
  remove_wyckoff_info();
  remove_wyckoff_info();
  EXPECT_FALSE(Wyckoff_Info.allocated());
  set_wyckoff_info();
  EXPECT_EQ(Wyckoff_Info(273).HM, "I A -3 D");
}

TEST(SymTableWyckoff, ListedRows) {
  set_wyckoff_info();
  const std::pair<const char*, std::vector<std::string>> rows[] = {
      {"P 1", {}},
      {"P -1", {"0,0,0", "0,0,1/2", "0,1/2,0", "1/2,0,0", "1/2,1/2,0", "1/2,0,1/2", "0,1/2,1/2", "1/2,1/2,1/2"}},
      {"P M M M", {"0,0,0", "1/2,0,0", "0,0,1/2", "1/2,0,1/2", "0,1/2,0", "1/2,1/2,0", "0,1/2,1/2", "1/2,1/2,1/2",
                   "x,0,0", "x,0,1/2", "x,1/2,0", "x,1/2,1/2", "0,y,0", "0,y,1/2", "1/2,y,0", "1/2,y,1/2", "0,0,z",
                   "0,1/2,z", "1/2,0,z", "1/2,1/2,z", "0,y,z", "1/2,y,z", "x,0,z", "x,1/2,z", "x,y,0", "x,y,1/2"}},
      {"P N N N:1", {"0,0,0", "1/2,0,0", "0,0,1/2", "0,1/2,0", "1/4,1/4,1/4", "3/4,3/4,3/4", "x,0,0", "x,0,1/2",
                     "0,y,0", "1/2,y,0", "0,0,z", "0,1/2,z"}},
      {"P N N N:2", {"1/4,1/4,1/4", "3/4,1/4,1/4", "1/4,1/4,3/4", "1/4,3/4,1/4", "1/2,1/2,1/2", "0,0,0", "x,1/4,1/4",
                     "x,1/4,3/4", "1/4,y,1/4", "3/4,y,1/4", "1/4,1/4,z", "1/4,3/4,z"}},
      {"R 3", {"0,0,z"}},
      {"R 3:R", {"x,x,x"}},
      {"R -3 M", {"0,0,0", "0,0,1/2", "0,0,z", "1/2,0,1/2", "1/2,0,0", "x,0,0", "x,0,1/2", "x,-x,z"}},
      {"R -3 M:R", {"0,0,0", "1/2,1/2,1/2", "x,x,x", "1/2,0,0", "0,1/2,1/2", "x,-x,0", "x,-x,1/2", "x,x,z"}},
      {"I A -3 D", {"0,0,0", "1/8,1/8,1/8", "1/8,0,1/4", "3/8,0,1/4", "x,x,x", "x,0,1/4", "1/8,y,-y+1/4"}},
      {"F D -3 M:1", {"0,0,0", "1/2,1/2,1/2", "1/8,1/8,1/8", "5/8,5/8,5/8", "x,x,x", "x,0,0", "x,x,z", "1/8,y,-y+1/4"}},
      {"F D -3 M:2", {"1/8,1/8,1/8", "3/8,3/8,3/8", "0,0,0", "1/2,1/2,1/2", "x,x,x", "x,1/8,1/8", "x,x,z", "0,y,-y"}},
  };
  for (const auto& [key, texts] : rows) {
    int row = 0;
    // The loop stops at the first match, and the row stays 0 when the key does not occur.
    for (int i = 1; i <= 273 && row == 0; ++i) {
      if (Wyckoff_Info(i).HM == key) row = i;
    }
    ASSERT_NE(row, 0) << key;
    const wyckoff_row_type& w = Wyckoff_Info(row);
    ASSERT_EQ(w.Norbit, static_cast<int>(texts.size())) << key;
    // Slots count from 1 and the vector from 0, hence k - 1.
    for (int k = 1; k <= w.Norbit; ++k) EXPECT_EQ(w.Corbit(k), texts[k - 1]) << key << " slot " << k;
  }
}

TEST(SymTableWyckoff, KeysAndLookUps) {
  set_wyckoff_info();
  // keys as the builder compares them, and the rows they find
  const std::pair<const char*, int> keys[] = {{"P 1", 1},         {"P 2", 3},         {"P 21/C", 22},
                                              {"P M M M", 59},     {"P N N N:1", 60},  {"P N N N:2", 61},
                                              {"R 3", 176},        {"R 3:R", 177},     {"I A -3 D", 273},
                                              {"P 42/N B C:1", 0}, {"I 41/A C D:2", 0}};
  for (const auto& [key, row] : keys) {
    // A 0 in the list above does not mean a missing row; it marks keys whose row is to be found by
    // look-up. These keys have exactly 12 characters, the greatest length allowed, so a key cut by
    // one character would show up here.
    if (row) {
      EXPECT_EQ(Wyckoff_Info(row).HM, key);
    } else {
      EXPECT_NE(get_wyckoff_row(key), 0) << key;
      EXPECT_EQ(Wyckoff_Info(get_wyckoff_row(key)).HM.size(), 12u) << key;
    }
  }
  std::set<std::string> unique;
  int zero = 0, texts = 0;
  for (int i = 1; i <= 273; ++i) {
    const wyckoff_row_type& w = Wyckoff_Info(i);
    // insert reports false for a key that is already in the set; duplicates would make a look-up
    // by key ambiguous.
    EXPECT_TRUE(unique.insert(w.HM).second) << w.HM;
    EXPECT_LE(w.HM.size(), 12u);
    EXPECT_EQ(w.HM.find_first_not_of("ABCDFIMNPR0123456789 -/:"), std::string::npos) << w.HM;
    ASSERT_GE(w.Norbit, 0);
    ASSERT_LE(w.Norbit, 26);
    zero += w.Norbit == 0;
    texts += w.Norbit;
    // Slots beyond the count must be empty, so that a reader who goes through all 26 does not pick
    // up stale texts.
    for (int k = w.Norbit + 1; k <= 26; ++k) EXPECT_EQ(w.Corbit(k), "") << w.HM << " slot " << k;
  }
  EXPECT_EQ(zero, 13);
  EXPECT_EQ(texts, 1783);
  // the look-up through the setting: every spelling of a tabulated setting
  const std::pair<const char*, const char*> spellings[] = {
      {"P N N N", "P N N N:2"},       {"-P 2ab 2bc", "P N N N:2"},  {"P N N N:1", "P N N N:1"},
      {"48", "P N N N:1"},            {"P 1 21/C 1", "P 21/C"},     {"p 21/c", "P 21/C"},
      {"14", "P 21/C"},               {"P 1 21/N 1", "P 21/N"},     {"I 1 2/A 1", "I 2/A"},
      {"I A 3 D", "I A -3 D"},        {"P M 3", "P M -3"},          {"F D 3 M", "F D -3 M:2"},
      {"F D -3 M", "F D -3 M:2"},     {"R -3 M:R", "R -3 M:R"},     {"-P 3* 2", "R -3 M:R"},
      {"R -3 M", "R -3 M"},           {"C C C B:1", "C C C A:1"},   {"  P M M M  ", "P M M M"},
      {"1", "P 1"},                   {"230", "I A -3 D"},          {"P -1", "P -1"}};
  for (const auto& [text, key] : spellings) {
    // The text is resolved to a setting first, which decides between origin choices. "48" takes
    // the first row of the group, 283, and ends at "P N N N:1", while "P N N N" is row 284 and
    // ends at "P N N N:2".
    const int row = get_wyckoff_row(text);
    ASSERT_NE(row, 0) << text;
    EXPECT_EQ(Wyckoff_Info(row).HM, key) << text;
  }
  // settings without a Wyckoff row, and texts that are no setting
  for (const char* text : {"P 1 1 21/B", "P 21 M A", "B 1 2/C 1", "A 1", "C 4 2 21", "", "P21/C", "P  21/C", "231"}) {
    EXPECT_EQ(get_wyckoff_row(text), 0) << text;
  }
  // Settings run from 1 to 612, so these are the two nearest numbers outside; both must give 0.
  EXPECT_EQ(wyckoff_row_of_setting(0), 0);
  EXPECT_EQ(wyckoff_row_of_setting(613), 0);
  EXPECT_EQ(wyckoff_row_of_setting(284), 61);
}

// Every row against cctbx's Wyckoff tables: each text expands, under the
// operators of its setting, to the multiplicity of its letter; the texts
// keep the notation of the operator writer; and the invariants of the table
// hold (special positions only, multiplicities not decreasing, no two texts
// of one position).
TEST(SymTableWyckoff, EveryRowAgainstCctbx) {
  set_wyckoff_info();
  set_spgr_info();
  const std::vector<wyckoff_ref> ref = read_wyckoff_reference();
  ASSERT_EQ(ref.size(), 273u);
  int kinds[3] = {0, 0, 0};
  std::set<std::string> components;
  for (int i = 1; i <= 273; ++i) {
    const wyckoff_row_type& w = Wyckoff_Info(i);
    const wyckoff_ref& r = ref[i - 1];
    ASSERT_EQ(w.HM, r.key) << i;
    ASSERT_EQ(w.Norbit, static_cast<int>(r.mult.size())) << w.HM;
    // Compares the expanded operator list with the count stated in the file, so a lost translation
    // or operator is noticed before any multiplicity is computed from the list.
    ASSERT_EQ(static_cast<int>(r.ops.size()), r.general) << w.HM;
    // the key names the setting whose operators the reference lists
    const int srow = get_spgr_info_row(r.hall);
    ASSERT_NE(srow, 0) << r.hall;
    // The link must also work backwards: the setting found by the Hall symbol has to lead to the
    // same Wyckoff row.
    EXPECT_EQ(wyckoff_row_of_setting(srow), i) << w.HM;
    // Keeps the parsed texts for the pairwise check below; index b here belongs to slot b + 1 of
    // the row.
    std::vector<affine> sites;
    for (int k = 1; k <= w.Norbit; ++k) {
      const std::string& t = w.Corbit(k);
      affine a;
      ASSERT_TRUE(parse_affine(t, a)) << w.HM << ": " << t;
      EXPECT_LE(t.size(), 12u) << t;
      EXPECT_EQ(t.find(' '), std::string::npos) << t;
      EXPECT_LE(free_parameters(t), 2) << t;
      kinds[free_parameters(t)]++;
      // components of the writer's notation, parameters named after the first
      // coordinate that uses them, constants in [0, 1)
      const std::vector<std::string> comps = split(t, ',');
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(kComponents.count(comps[c])) << w.HM << ": " << t;
        components.insert(comps[c]);
        EXPECT_GE(a.t24[c], 0) << t;
        EXPECT_LT(a.t24[c], 24) << t;
        for (int j = 0; j < 3; ++j) {
          if (a.m[c][j] != 0) {
            bool earlier = false;
            for (int e = 0; e < c; ++e) earlier = earlier || a.m[e][j] != 0;
            // Only the first coordinate that uses a parameter matters, and its index must equal
            // that of the letter. "0,y,-y" passes because y first occurs in the second coordinate;
            // "0,x,-x" would describe the same line and fail.
            if (!earlier) {
              EXPECT_EQ(j, c) << "parameter named out of turn in " << t;
            }
          }
        }
      }
      const int mult = multiplicity(r.ops, a);
      EXPECT_EQ(mult, r.mult[k - 1]) << w.HM << " slot " << k << ": " << t;
      // A position with as many points as there are operators is the general one, which the table
      // leaves out.
      EXPECT_LT(mult, r.general) << w.HM << ": " << t;
      if (k > 1) {
        EXPECT_GE(r.mult[k - 1], r.mult[k - 2]) << w.HM;
      }
      for (int e = 1; e < k; ++e) EXPECT_NE(w.Corbit(e), t) << w.HM;
      sites.push_back(a);
    }
    // no operator carries one text's set onto another's of the same dimension
    for (int b = 0; b < w.Norbit; ++b) {
      // One generic point stands for the whole position b. If one of its images lies on position
      // a, the two texts describe the same set of points.
      const point pb = eval(sites[b], kGeneric);
      for (int a = 0; a < w.Norbit; ++a) {
        // Texts of different dimension are left out because a smaller set may lie within a larger
        // one: "0,0,0" is on the line "x,0,0", yet the two are separate positions.
        if (a == b || free_parameters(w.Corbit(a + 1)) != free_parameters(w.Corbit(b + 1))) continue;
        bool same = false;
        for (const affine& op : r.ops) same = same || on_set(sites[a], apply_op(op, pb));
        EXPECT_FALSE(same) << w.HM << ": " << w.Corbit(b + 1) << " and " << w.Corbit(a + 1);
      }
    }
  }
  // The three numbers add up to 1783, the total number of texts checked in the look-up test.
  EXPECT_EQ(kinds[0], 767);
  EXPECT_EQ(kinds[1], 832);
  EXPECT_EQ(kinds[2], 184);
  // Works in both directions: no text uses a component outside the list, and the list holds none
  // that the table does not use.
  EXPECT_EQ(components, kComponents);
}
