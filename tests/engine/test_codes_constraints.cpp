// Symmetry constraints on codewords: the cell equalities of every Laue class,
// the site constraints of positions and anisotropic terms against an
// independent reference (every Wyckoff position of many settings), betas
// from an isotropic B, and the symbol texts the position constraints read.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_list.h"
#include "test_codes_model.h"

namespace tc = engine::tessival_codes;
namespace cs = crystlib::crystallographic_symmetry;
namespace cx = engine::cellx;
using codes_test::CodesModel;
namespace tp = codes_test::tp;
using crystlib::vec3f;
using vec6f = crystlib::fvec<float, 6>;

namespace {

// ---------------------------------------------------------------- cell

class CellEqualities : public CodesModel {};

// Calls cell_const with a running number, the form that ties the codewords of the cell and numbers
// the requests among them.
TEST_F(CellEqualities, EveryLaueClassWithTheRunningNumber) {
  struct row {
    int laue;
    const char* info;
    std::array<float, 6> in;   // codewords of a b c alpha beta gamma
    std::array<float, 6> out;  // with m = 7 on entry
    int top;
  };
  // Requests are numbered from 8 on, since 7 is the highest number in use. The tie copies the
  // finished codeword, sign and multiplier included, so -0.5 becomes -80.5 on both a and b. 0.005
  // is too small to be a request: it is copied without a number and the count stays 7. In the
  // hexagonal rows the sixth slot takes the codeword of a, because 2 a* b* cos 60 equals a*
  // squared there.
  const std::vector<row> rows = {
      {1, "", {1, 21, 0, 1, 0, 0}, {81, 21, 0, 1, 0, 0}, 8},
      {2, "b", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 51, 0}, 7},
      {2, "-b", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 51, 0}, 7},
      {2, "c", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 0, 61}, 7},
      {2, "a", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 0, 0}, 7},
      {2, "?", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, 7},
      {3, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 0, 0, 0}, 7},
      {5, "", {1, 0, 31, 0, 0, 0}, {81, 81, 31, 0, 0, 0}, 8},
      {4, "", {-0.5f, 0, 31, 0, 0, 0}, {-80.5f, -80.5f, 31, 0, 0, 0}, 8},
      {4, "", {0.005f, 0, 31, 0, 0, 0}, {0.005f, 0.005f, 31, 0, 0, 0}, 7},
      {7, "", {1, 0, 0, 1, 0, 0}, {81, 81, 81, 91, 91, 91}, 9},
      {6, "", {-21.5f, 0, 0, 0.5f, 0, 0}, {-21.5f, -21.5f, -21.5f, 80.5f, 80.5f, 80.5f}, 8},
      {8, "", {11, 0, 31, 41, 0, 0}, {11, 11, 31, 0, 0, 11}, 7},
      {9, "", {11, 0, 31, 41, 0, 0}, {11, 11, 31, 0, 0, 11}, 7},
      {10, "", {-11.5f, 0, 31, 0, 0, 0}, {-11.5f, -11.5f, 31, 0, 0, -11.5f}, 7},
      {11, "", {11, 21, 31, 41, 51, 61}, {11, 11, 31, 0, 0, 11}, 7},
      {12, "", {1, 0, 31, 0, 0, 0}, {81, 81, 31, 0, 0, 81}, 8},
      {14, "", {11, 21, 31, 41, 51, 61}, {11, 11, 11, 0, 0, 0}, 7},
      {13, "", {0.5f, 0, 0, 0, 0, 0}, {80.5f, 80.5f, 80.5f, 0, 0, 0}, 8},
      {15, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, 7},
      {16, "", {11, 21, 31, 41, 51, 61}, {11, 21, 31, 41, 51, 61}, 7},
  };
  for (const row& r : rows) {
    codes_test::reset_model();
    tp::NUMSPG(1) = r.laue;
    tp::Spgr(1).Info = r.info;
    // The six cell codewords sit in profile slots 6 to 11.
    for (int s = 0; s < 6; ++s) tp::APAR(1, 6 + s, 1) = r.in[s];
    int top = 7;
    tc::cell_const(1, 1, &top);
    SCOPED_TRACE(::testing::Message() << "Laue " << r.laue << " " << r.info);
    for (int s = 0; s < 6; ++s) EXPECT_FLOAT_EQ(tp::APAR(1, 6 + s, 1), r.out[s]) << "slot " << 6 + s;
    EXPECT_EQ(top, r.top);
    // With a running number passed in, only codewords are handled and the cell is not marked as
    // stored.
    EXPECT_FALSE(tc::cell_done(1));
  }
}

// Calls cell_const without a running number, the form that works on the cell values: it forces
// them onto the Laue class, derives the metric coefficients and stores the cell of the phase.
TEST_F(CellEqualities, TheCurrentCellIsCompletedAndTheFirstPatternStored) {
  struct row {
    int laue;
    std::array<float, 6> in, out;
  };
  // The input cells break their symmetry slightly. The first length, and for Laue class 7 also the
  // first angle, overwrites the others; nothing is averaged, so 4.1 and 4.3 become 4.1 twice.
  for (const row& r : {row{5, {4.1f, 4.3f, 6.0f, 91.f, 89.f, 92.f}, {4.1f, 4.1f, 6.0f, 90.f, 90.f, 90.f}},
                       {8, {3.1f, 3.3f, 5.0f, 91.f, 89.f, 110.f}, {3.1f, 3.1f, 5.0f, 90.f, 90.f, 120.f}},
                       {7, {5.3f, 5.0f, 5.1f, 62.f, 61.f, 60.f}, {5.3f, 5.3f, 5.3f, 62.f, 62.f, 62.f}},
                       {2, {5.5f, 6.1f, 7.9f, 91.f, 104.5f, 89.f}, {5.5f, 6.1f, 7.9f, 90.f, 104.5f, 90.f}},
                       {1, {5.5f, 6.1f, 7.9f, 81.f, 95.5f, 108.2f}, {5.5f, 6.1f, 7.9f, 81.f, 95.5f, 108.2f}}}) {
    codes_test::reset_model();
    tp::NUMSPG(1) = r.laue;
    tp::Spgr(1).Info = "b";
    cx::aa = r.in[0], cx::b = r.in[1], cx::c = r.in[2];
    cx::alpha = r.in[3], cx::beta = r.in[4], cx::gamma = r.in[5];
    tc::cell_const(1, 1);
    const std::array<float, 6> got = {cx::aa, cx::b, cx::c, cx::alpha, cx::beta, cx::gamma};
    for (int s = 0; s < 6; ++s) EXPECT_FLOAT_EQ(got[s], r.out[s]) << "Laue " << r.laue << " value " << s;
    crystlib::crystal_types::Cell_Type ref;
    crystlib::crystal_types::set_crystal_cell(vec3f{r.out[0], r.out[1], r.out[2]}, vec3f{r.out[3], r.out[4], r.out[5]},
                                              ref, "A");
    EXPECT_FLOAT_EQ(cx::al(1, 1), ref.GR(1, 1));
    EXPECT_FLOAT_EQ(cx::al(3, 3), ref.GR(3, 3));
    // The off-diagonal terms are doubled because each product such as hk occurs twice in the
    // quadratic form for 1/d^2, while only the upper triangle is used.
    EXPECT_FLOAT_EQ(cx::al(1, 2), 2.0f * ref.GR(1, 2));
    EXPECT_FLOAT_EQ(cx::al(2, 3), 2.0f * ref.GR(2, 3));
    EXPECT_FLOAT_EQ(cx::al(2, 1), 0.0f);  // the lower triangle is not touched
    EXPECT_TRUE(tc::cell_done(1));
    EXPECT_FLOAT_EQ(tp::cellp(1).cell(1), r.out[0]);
    // A second pattern does not replace the stored cell.
    cx::aa = 9.0f;
    tc::cell_const(1, 2);
    EXPECT_FLOAT_EQ(tp::cellp(1).cell(1), r.out[0]);
    // The metric does follow the new a = 9, even though the stored cell stays. The wide margin
    // leaves room for angles other than 90, yet the first cell's coefficient, at least 0.035 in
    // these rows, would still fail.
    EXPECT_NEAR(cx::al(1, 1), 1.0f / 81.0f, 0.02f);
  }
}

// ---------------------------------------------------------------- sites against the reference

// Span of the columns of a matrix (rows x cols, column by column), with an
// orthonormal basis; equal spans have equal rank and each one's columns lie
// in the other.
struct span_basis {
  int dim = 0;
  std::vector<std::vector<double>> q;
  explicit span_basis(int d) : dim(d) {}
  // One Gram-Schmidt step: removes from v what the basis already covers and keeps the normalised
  // rest as a new basis vector. Returns false, with the basis unchanged, when less than 1e-6 is
  // left, as for a dependent or zero vector.
  bool add(std::vector<double> v) {
    for (const auto& b : q) {
      double s = 0;
      for (int i = 0; i < dim; ++i) s += v[i] * b[i];
      for (int i = 0; i < dim; ++i) v[i] -= s * b[i];
    }
    double n = 0;
    for (double x : v) n += x * x;
    n = std::sqrt(n);
    if (n < 1e-6) return false;
    for (double& x : v) x /= n;
    q.push_back(v);
    return true;
  }
  // Tries the vector on a copy, because add would otherwise enlarge the basis it is tested
  // against.
  bool contains(std::vector<double> v) {
    span_basis t = *this;
    return !t.add(std::move(v));
  }
};

// Columns of the constraint matrix the codewords express: one column per
// parameter number, coefficient f of each component that follows it.
std::vector<std::vector<double>> code_columns(const std::vector<float>& codes) {
  std::map<int, std::vector<double>> cols;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // A component fixed by symmetry has codeword 0 and belongs to no column, so its entry stays 0
    // in all of them.
    if (codes[k] == 0.0f) continue;
    const int n = tc::code_number(codes[k]);
    auto& c = cols[n];
    // The first component met for a number creates its column filled with zeros; for later ones
    // the resize changes nothing. Codewords 111, 110.5 and 121 give the columns (1, 0.5, 0) and
    // (0, 0, 1).
    c.resize(codes.size(), 0.0);
    c[k] = tc::code_multiplier(codes[k], n);
  }
  std::vector<std::vector<double>> out;
  for (auto& [n, c] : cols) out.push_back(c);
  return out;
}

struct site_row {
  std::string hall, letter;
  vec3f x;
  // Reference columns allowed by the site: three components each for the position, six each for
  // the anisotropic terms. A fully fixed position has no column at all.
  std::vector<std::vector<double>> pos, adp;
};

std::vector<std::vector<double>> read_columns(std::istringstream& in, int dim) {
  // The text gives the number of columns first and then their values, column after column. A count
  // that cannot be read becomes 0 and yields an empty set.
  int n = 0;
  in >> n;
  std::vector<std::vector<double>> cols(n, std::vector<double>(dim));
  for (auto& c : cols)
    for (double& v : c) in >> v;
  return cols;
}

// Reads the SITE lines and skips all others, such as the BISO lines of the same data file. A file
// that does not open gives an empty list, so callers have to check how much was read.
std::vector<site_row> read_sites() {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/engine/constraints_sites.txt");
  std::vector<site_row> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("SITE ", 0) != 0) continue;
    std::vector<std::string> part;
    std::stringstream ss(line.substr(5));
    std::string p;
    while (std::getline(ss, p, '|')) part.push_back(p);
    site_row r;
    // at() throws when a line has too few fields, so a damaged line can't pass as an empty
    // constraint.
    r.hall = part.at(0);
    r.letter = part.at(1);
    std::istringstream xs(part.at(2));
    xs >> r.x(1) >> r.x(2) >> r.x(3);
    std::istringstream ps(part.at(3)), as(part.at(4));
    r.pos = read_columns(ps, 3);
    r.adp = read_columns(as, 6);
    rows.push_back(r);
  }
  return rows;
}

// Equal rank and every column of mine inside the reference span mean equal spans, so the reverse
// inclusion needs no test. The second size check also demands that the reference columns are
// independent.
bool same_span(const std::vector<std::vector<double>>& mine, const std::vector<std::vector<double>>& ref, int dim) {
  span_basis a(dim), b(dim);
  for (const auto& c : mine) a.add(c);
  for (const auto& c : ref) b.add(c);
  if (a.q.size() != ref.size() || b.q.size() != ref.size()) return false;
  for (const auto& c : mine)
    if (!b.contains(c)) return false;
  return true;
}

TEST(SiteConstraints, EveryWyckoffPositionOfManySettingsMatchesTheReference) {
  const auto rows = read_sites();
  // Keeps the test from passing on a missing or shortened data file, when the loop would have
  // little or nothing to compare.
  ASSERT_GT(rows.size(), 1500u);
  // This tolerance is held by the library and outlives the test, hence the reset to the default
  // after the loop.
  crystlib::math_gen::set_epsg(0.001f);
  // Sites of one setting share a group, so each Hall symbol is built into a group only once.
  std::map<std::string, cs::group_symmetry_type> groups;
  int checked = 0;
  for (const site_row& r : rows) {
    auto it = groups.find(r.hall);
    if (it == groups.end()) {
      cs::group_symmetry_type g;
      cs::set_spacegroup(r.hall, g, std::nullopt, std::nullopt, "HAL");
      ASSERT_FALSE(cs::Err_Symm) << r.hall << ": " << cs::Err_Mess_Symm;
      it = groups.emplace(r.hall, g).first;
    }
    const cs::group_symmetry_type& g = it->second;
    cs::latsym(g.SPG_lat);
    SCOPED_TRACE(r.hall + " " + r.letter);
    // Every coordinate and every term asks for a parameter.
    int top = 0;
    vec3f pc{1.0f, 1.0f, 1.0f};
    tc::get_atompos_ctr(r.x, g, top, pc);
    // Each of the three requests takes a number before the symmetry ties or clears its codeword,
    // so the count reaches 3 even where fewer parameters remain free.
    EXPECT_EQ(top, 3);
    EXPECT_TRUE(same_span(code_columns({pc(1), pc(2), pc(3)}), r.pos, 3))
        << "position codes " << pc(1) << " " << pc(2) << " " << pc(3);
    top = 0;
    vec6f bc = vec6f::filled(1.0f);
    // Starting betas off the site symmetry come out on it.
    vec6f beta{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
    tc::get_atombet_ctr(r.x, beta, g, top, bc);
    std::vector<float> bcodes(bc.begin(), bc.end());
    EXPECT_TRUE(same_span(code_columns(bcodes), r.adp, 6))
        << "beta codes " << bc(1) << " " << bc(2) << " " << bc(3) << " " << bc(4) << " " << bc(5) << " " << bc(6);
    span_basis adp(6);
    for (const auto& c : r.adp) adp.add(c);
    // The values have to obey the site as well as the codewords: the returned betas must be a
    // combination of the reference columns.
    EXPECT_TRUE(adp.contains(std::vector<double>(beta.begin(), beta.end())));
    ++checked;
    // Leaving by break, after the first failing site, still reaches the reset of the tolerance
    // below.
    if (::testing::Test::HasFailure()) break;
  }
  crystlib::math_gen::set_epsg_default();
  EXPECT_EQ(checked, static_cast<int>(rows.size()));
}

// ---------------------------------------------------------------- one element, one site

// The position constraints read the location from the symbol text of each
// element of the stabilizer: each row pins the text the symmetry library
// writes for the element and the codewords that text gives.
TEST(SiteConstraints, SymbolTextOfEachElementAndTheCodesItGives) {
  struct row {
    std::array<int, 9> rot;
    vec3f tr;
    const char* symbol;
    vec3f in, out;
    int top;  // Maximum_Lcode after the call, 10 on entry
  };
  // The multiplier of a tied coordinate is that of its parent times the ratio in the symbol: on
  // x,2x,z codeword 21.5 gives y the multiplier 3, hence 23, and on 2x,x,2z number 11 gives 110.5.
  // Numbers spent on requests that are then tied or cleared are not handed back, so the count can
  // exceed the numbers that remain.
  const std::vector<row> rows = {
      {{1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0}, "m x,0,z", {1, 1, 1}, {111, 0, 131}, 13},
      {{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, "3+ x,x,x", {1, 1, 1}, {111, 111, 111}, 13},
      {{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, "3+ x,x,x", {-21, 0, 31}, {-21, -21, -21}, 10},
      {{0, -1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 0}, "m x,-x,z", {1, 1, 1}, {111, -111, 131}, 13},
      {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5f, 0, 0}, "-1 1/4,0,0", {21, 31, 41}, {0, 0, 0}, 10},
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.5f, 0.5f, 0}, "2 1/4,1/4,z", {1, 1, -1}, {0, 0, -131}, 13},
      {{0, 1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 0}, "-4+ 0,0,z; 0,0,0", {1, 1, 1}, {0, 0, 0}, 13},
      {{0, -1, 0, 1, -1, 0, 0, 0, -1}, {0, 0, 0}, "-6- 0,0,z; 0,0,0", {1, 1, 1}, {0, 0, 0}, 13},
      {{-1, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, "m x,2x,z", {21.5f, 1, 0}, {21.5f, 23, 0}, 11},
      {{1, 0, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 0}, "m 2x,x,2z", {1, 0, 1}, {111, 110.5f, 121}, 12},
      {{0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, 0, 0.5f}, "2 x,x,1/4", {0.5f, 1, 1}, {110.5f, 110.5f, 0}, 13},
      {{1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5f}, "m x,y,1/4", {1, -1, 1}, {111, -121, 0}, 13},
      {{0, 0, -1, 0, 1, 0, -1, 0, 0}, {0, 0, 0}, "m x,y,-x", {1, 1, 1}, {111, 121, -111}, 13},
      // x not refined: the coordinates tied to it are not refined either.
      {{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, "3+ x,x,x", {0, 1, 1}, {0, 0, 0}, 12},
  };
  for (const row& r : rows) {
    cs::seitz_op_type op;
    // The nine entries are listed row by row and the matrix counts from 1: i = 5 goes to row 2,
    // column 3.
    for (int i = 0; i < 9; ++i) op.Rot(i / 3 + 1, i % 3 + 1) = r.rot[i];
    op.Tr = r.tr;
    std::string symbol;
    cs::symmetry_symbol_op(op, symbol, cs::Len_SymopSymb);
    // Checked before the codewords, so that a change in the library's wording shows up here and
    // not just as wrong codes.
    EXPECT_EQ(symbol, r.symbol);
    cs::group_symmetry_type g;
    g.SymOp(1).Rot = crystlib::mat3i::identity();
    g.SymOp(2) = op;
    const std::array<int, 2> ops = {1, 2};
    int top = 10;
    vec3f codes = r.in;
    // The operators passed in decide the constraint, not the coordinates: (0.1, 0.2, 0.3) is off
    // the mirror x,0,z, and y is still cleared.
    tc::get_atompos_ctr(vec3f{0.1f, 0.2f, 0.3f}, g, top, codes, 2, std::span<const int>(ops));
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(codes(k), r.out(k)) << r.symbol << " component " << k;
    EXPECT_EQ(top, r.top) << r.symbol;
  }
}

TEST(SiteConstraints, GeneralPositionNumbersRequestsAndKeepsSigns) {
  cs::group_symmetry_type g;
  cs::set_spacegroup("P 1", g);
  int top = 6;
  vec3f codes{0.0f, 1.0f, 31.5f};
  tc::get_atompos_ctr(vec3f{0.1f, 0.2f, 0.3f}, g, top, codes);
  EXPECT_FLOAT_EQ(codes(1), 0.0f);
  // Only the request takes a number, 6 + 1 = 7. The 0 stays unrefined and 31.5 keeps its own
  // number.
  EXPECT_FLOAT_EQ(codes(2), 71.0f);
  EXPECT_FLOAT_EQ(codes(3), 31.5f);
  EXPECT_EQ(top, 7);
  codes = vec3f{-1.0f, -21.0f, -0.5f};
  tc::get_atompos_ctr(vec3f{0.1f, 0.2f, 0.3f}, g, top, codes);
  EXPECT_FLOAT_EQ(codes(1), -81.0f);
  EXPECT_FLOAT_EQ(codes(2), -21.0f);
  // The count runs on from the first call: -1 took 8, so -0.5 gets 9 and keeps its sign and
  // multiplier.
  EXPECT_FLOAT_EQ(codes(3), -90.5f);
}

TEST(SiteConstraints, BetasOnAFourfoldAxis) {
  cs::group_symmetry_type g;
  cs::set_spacegroup("P 4", g);
  ASSERT_FALSE(cs::Err_Symm);
  const vec3f x{0.0f, 0.0f, 0.3f};
  struct row {
    vec6f in, out;
    int top;
  };
  // The second term follows the first and the last three vanish. In the first row the requests
  // take 5 to 9 in order, so the third term holds 6, and the 5 given to the second is lost when it
  // is tied to 11. In the last row the first term has no codeword, so the second loses its 31.
  for (const row& r : {row{{11, 1, 1, 1, 1, 1}, {11, 11, 61, 0, 0, 0}, 9},
                       row{{-21, 0, 0.5f, 0, 0, 0}, {-21, -21, 50.5f, 0, 0, 0}, 5},
                       row{{0, 31, 41, 0, 0, 0}, {0, 0, 41, 0, 0, 0}, 4}}) {
    int top = 4;
    vec6f codes = r.in;
    vec6f beta{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
    tc::get_atombet_ctr(x, beta, g, top, codes);
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(codes(k), r.out(k)) << "term " << k;
    EXPECT_EQ(top, r.top);
    EXPECT_FLOAT_EQ(beta(2), beta(1));
    EXPECT_FLOAT_EQ(beta(3), 0.03f);
    for (int k = 4; k <= 6; ++k) EXPECT_FLOAT_EQ(beta(k), 0.0f);
  }
  // No term asks for refinement: nothing changes, not even the values.
  int top = 4;
  // All six codewords are 0, in contrast to the rows above, where one non-zero codeword was enough
  // to have the values put on the symmetry.
  vec6f codes{};
  vec6f beta{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  tc::get_atombet_ctr(x, beta, g, top, codes);
  EXPECT_FLOAT_EQ(beta(2), 0.02f);
  EXPECT_FLOAT_EQ(beta(4), 0.004f);
  EXPECT_EQ(top, 4);
}

class BetasFromB : public CodesModel {};

TEST_F(BetasFromB, MatchTheReferenceForEveryCell) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/engine/constraints_sites.txt");
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.rfind("BISO ", 0) != 0) continue;
    std::vector<std::string> part;
    std::stringstream ss(line.substr(5));
    std::string p;
    while (std::getline(ss, p, '|')) part.push_back(p);
    // A BISO line holds the six cell parameters, then B, then the six expected betas.
    std::istringstream cell(part.at(0)), bs(part.at(1)), ref(part.at(2));
    vec3f abc, ang;
    float b = 0;
    cell >> abc(1) >> abc(2) >> abc(3) >> ang(1) >> ang(2) >> ang(3);
    bs >> b;
    // The cell goes into entry 2 and the same index is passed on below, since the betas are
    // computed from the stored cell of that phase.
    crystlib::crystal_types::set_crystal_cell(abc, ang, tp::cellp(2), "A");
    vec6f beta, codes;
    tc::get_betas_from_biso(2, b, 41.0f, beta, codes);
    for (int k = 1; k <= 6; ++k) {
      double v = 0;
      ref >> v;
      EXPECT_NEAR(beta(k), v, 1e-6 + 1e-5 * std::fabs(v)) << line << " term " << k;
    }
    // The codeword given for B moves to the first term. The other five become 1.0, requests that
    // still have to be numbered.
    EXPECT_FLOAT_EQ(codes(1), 41.0f);
    for (int k = 2; k <= 6; ++k) EXPECT_FLOAT_EQ(codes(k), 1.0f);
    ++rows;
  }
  // An exact count, so that a missing data file or a skipped line fails the test.
  EXPECT_EQ(rows, 18);
}

// Betas of an isotropic B lie on every site: the site constraints leave them
// as they are and tie their codewords as the reference does.
TEST_F(BetasFromB, StayOnEverySpecialPositionOfTheirCell) {
  struct pairing {
    const char* hall;
    vec3f abc, ang;
  };
  // Each cell must have the metric its group demands; otherwise the isotropic betas would not be
  // on the site symmetry. The symbols must also match those in the data file letter for letter,
  // because the sites are picked by that text.
  const std::vector<pairing> pairs = {{"-P 4 2 3", {5, 5, 5}, {90, 90, 90}},
                                      {"-P 4 2", {4.2f, 4.2f, 7.3f}, {90, 90, 90}},
                                      {"-P 6 2", {3.1f, 3.1f, 5.2f}, {90, 90, 120}},
                                      {"-R 3 2\"", {3.1f, 3.1f, 5.2f}, {90, 90, 120}},
                                      {"-P 3* 2", {5.3f, 5.3f, 5.3f}, {62, 62, 62}},
                                      {"-P 2y", {5.5f, 6.1f, 7.9f}, {90, 104.5f, 90}},
                                      {"-P 1", {6.2f, 7.1f, 8.3f}, {81, 95.5f, 108.2f}}};
  const auto rows = read_sites();
  crystlib::math_gen::set_epsg(0.001f);
  int sites = 0;
  for (const pairing& pr : pairs) {
    cs::group_symmetry_type g;
    cs::set_spacegroup(pr.hall, g, std::nullopt, std::nullopt, "HAL");
    ASSERT_FALSE(cs::Err_Symm) << pr.hall;
    cs::latsym(g.SPG_lat);
    crystlib::crystal_types::set_crystal_cell(pr.abc, pr.ang, tp::cellp(1), "A");
    for (const site_row& r : rows) {
      if (r.hall != pr.hall) continue;
      vec6f beta, codes;
      // Codeword 1.0 makes all six terms requests, so the constraints are applied in full and the
      // result can be compared with the whole reference span.
      tc::get_betas_from_biso(1, 1.3f, 1.0f, beta, codes);
      // get_atombet_ctr changes the betas in place, so the comparison needs a copy taken before
      // the call.
      const vec6f before = beta;
      int top = 0;
      tc::get_atombet_ctr(r.x, beta, g, top, codes);
      for (int k = 1; k <= 6; ++k) EXPECT_NEAR(beta(k), before(k), 1e-6f) << pr.hall << " " << r.letter << " " << k;
      std::vector<float> c(codes.begin(), codes.end());
      EXPECT_TRUE(same_span(code_columns(c), r.adp, 6)) << pr.hall << " " << r.letter;
      ++sites;
    }
  }
  crystlib::math_gen::set_epsg_default();
  // Symbols that match no line of the data file would leave the inner loop idle; the count makes
  // that visible.
  EXPECT_GT(sites, 60);
}

}  // namespace
