// Site symmetry, Wyckoff orbits, displacement-coefficient constraints and the
// Hall symbol from operators, against reference data from cctbx
// (tests/data/symmetry_site_reference.txt, written by
// scripts/gen_symmetry_site_reference.py) for every tabulated setting.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_gener.h"
#include "crystlib/otl_symmetry_site.h"

namespace cs = crystlib::crystallographic_symmetry;
using crystlib::farray;
using crystlib::fvec;
using crystlib::mat3f;
using crystlib::mat3i;
using crystlib::vec3f;

namespace {

// ------------------------------------------------------------------ reference data

using column6 = std::array<double, 6>;

struct wyckoff_ref {
  std::string letter;
  int mult = 0;
  std::string pg;
  vec3f x;
  std::string text;
  std::vector<column6> adp;  // independent coefficients mapped onto all six
};

struct setting_ref {
  int index = 0;
  std::string lat;
  int centred = 1;
  vec3f centre;
  std::string hall;
  std::vector<cs::seitz_op_type> ops;
  std::vector<vec3f> ltr;
  std::vector<wyckoff_ref> wyck;
};

struct site_reference {
  std::map<std::string, std::string> pg_signature;  // point-group type -> signature
  std::vector<setting_ref> settings;
  std::vector<std::pair<mat3i, std::vector<column6>>> rotations;
};

float fraction(const std::string& s) {
  const auto p = s.find('/');
  if (p == std::string::npos) return std::stof(s);
  return static_cast<float>(std::stoi(s.substr(0, p))) / static_cast<float>(std::stoi(s.substr(p + 1)));
}

std::vector<column6> read_columns(std::istringstream& in) {
  int n = 0;
  in >> n;
  std::vector<column6> cols(static_cast<std::size_t>(n));
  for (auto& c : cols)
    for (auto& v : c) in >> v;
  return cols;
}

const site_reference& reference() {
  static const site_reference ref = [] {
    site_reference r;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_site_reference.txt");
    EXPECT_TRUE(f.good()) << "missing tests/data/symmetry_site_reference.txt";
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "PG") {
        std::string sym;
        in >> sym;
        std::string rest;
        std::getline(in, rest);
        r.pg_signature[sym] = crystlib::trim(rest);
      } else if (tag == "SETTING") {
        setting_ref s;
        const auto bar = line.find('|');
        s.hall = line.substr(bar + 1);
        std::istringstream head(line.substr(0, bar));
        std::string c1, c2, c3;
        int nops, nlat, nwyck;
        head >> tag >> s.index >> s.lat >> s.centred >> c1 >> c2 >> c3 >> nops >> nlat >> nwyck;
        s.centre = vec3f{fraction(c1), fraction(c2), fraction(c3)};
        r.settings.push_back(s);
      } else if (tag == "OP") {
        cs::seitz_op_type op;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) in >> op.Rot(i, j);
        for (int i = 1; i <= 3; ++i) {
          std::string t;
          in >> t;
          op.Tr(i) = fraction(t);
        }
        r.settings.back().ops.push_back(op);
      } else if (tag == "LTR") {
        vec3f t;
        for (int i = 1; i <= 3; ++i) {
          std::string v;
          in >> v;
          t(i) = fraction(v);
        }
        r.settings.back().ltr.push_back(t);
      } else if (tag == "WYCK") {
        wyckoff_ref w;
        in >> w.letter >> w.mult >> w.pg >> w.x(1) >> w.x(2) >> w.x(3) >> w.text;
        r.settings.back().wyck.push_back(w);
      } else if (tag == "ADP") {
        r.settings.back().wyck.back().adp = read_columns(in);
      } else if (tag == "ROT") {
        mat3i m;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) in >> m(i, j);
        std::string bar;
        in >> bar;
        r.rotations.emplace_back(m, read_columns(in));
      }
    }
    return r;
  }();
  return ref;
}

// The group record of a setting, completed as a built group is: the reduced
// set, its inversion copies for a centric group, then the centring copies.
cs::group_symmetry_type make_group(const setting_ref& s) {
  cs::group_symmetry_type g;
  g.SPG_lat = s.lat;
  g.Centred = s.centred;
  g.Centre_coord = s.centred == 0 ? s.centre : vec3f{};
  g.NumOps = static_cast<int>(s.ops.size());
  g.NumLat = static_cast<int>(s.ltr.size()) + 1;
  for (int l = 2; l <= g.NumLat; ++l)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, l) = s.ltr[static_cast<std::size_t>(l - 2)](i);
  int n = 0;
  for (const auto& op : s.ops) g.SymOp(++n) = op;
  if (s.centred != 1) {
    for (int i = 1; i <= g.NumOps; ++i) {
      cs::seitz_op_type op;
      op.Rot = -g.SymOp(i).Rot;
      op.Tr = crystlib::math_gen::modulo_lat(2.0f * g.Centre_coord - g.SymOp(i).Tr);
      g.SymOp(++n) = op;
    }
  }
  const int nbase = n;
  for (int l = 2; l <= g.NumLat; ++l)
    for (int i = 1; i <= nbase; ++i) {
      cs::seitz_op_type op = g.SymOp(i);
      op.Tr = crystlib::math_gen::modulo_lat(op.Tr + g.Latt_trans.col(l));
      g.SymOp(++n) = op;
    }
  g.Multip = n;
  for (int i = 1; i <= n; ++i) cs::get_symsymbi(g.SymOp(i).Rot, g.SymOp(i).Tr, g.SymopSymb(i));
  return g;
}

// Signature of a set of rotations: the count of each signed order, as the
// reference writes it ("-2:1 1:1 2:1").
std::string signature(const cs::group_symmetry_type& g, int order, const std::vector<int>& ptr) {
  std::map<int, int> counts;
  for (int k = 0; k < order; ++k) ++counts[cs::axes_rotation(g.SymOp(ptr[static_cast<std::size_t>(k)]).Rot)];
  std::string s;
  for (const auto& [key, n] : counts) s += (s.empty() ? "" : " ") + std::to_string(key) + ":" + std::to_string(n);
  return s;
}

// ------------------------------------------------------------------ linear constraints

// Linear equations on the six coefficients stated by a set of relations:
// beta_i = 0 for a zero component, beta_i - m beta_j = 0 for a dependent one.
void add_equations(const fvec<int, 6>& codd, const fvec<float, 6>& mult, std::vector<column6>& eqs) {
  for (int i = 1; i <= 6; ++i) {
    column6 e{};
    if (codd(i) == i) {
      if (mult(i) == 1.0f) continue;
      e[static_cast<std::size_t>(i - 1)] = 1.0;
    } else {
      ASSERT_GE(codd(i), 1);
      ASSERT_LE(codd(i), 6);
      e[static_cast<std::size_t>(i - 1)] = 1.0;
      e[static_cast<std::size_t>(codd(i) - 1)] -= mult(i);
    }
    eqs.push_back(e);
  }
}

int rank_of(std::vector<column6> m) {
  int rank = 0;
  for (int c = 0; c < 6 && rank < static_cast<int>(m.size()); ++c) {
    std::size_t p = static_cast<std::size_t>(rank);
    for (std::size_t r = p; r < m.size(); ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    if (std::fabs(m[p][c]) < 1e-7) continue;
    std::swap(m[p], m[static_cast<std::size_t>(rank)]);
    for (std::size_t r = 0; r < m.size(); ++r) {
      if (r == static_cast<std::size_t>(rank)) continue;
      const double f = m[r][c] / m[static_cast<std::size_t>(rank)][c];
      for (int cc = 0; cc < 6; ++cc) m[r][cc] -= f * m[static_cast<std::size_t>(rank)][cc];
    }
    ++rank;
  }
  return rank;
}

// The equations admit exactly the coefficients spanned by the reference
// columns: as many free parameters, and every column a solution.
::testing::AssertionResult same_constraints(const std::vector<column6>& eqs, const std::vector<column6>& cols) {
  const int free = 6 - rank_of(eqs);
  if (free != static_cast<int>(cols.size()))
    return ::testing::AssertionFailure() << free << " free coefficients, reference " << cols.size();
  for (const auto& c : cols)
    for (const auto& e : eqs) {
      double s = 0.0;
      for (int i = 0; i < 6; ++i) s += e[static_cast<std::size_t>(i)] * c[static_cast<std::size_t>(i)];
      if (std::fabs(s) > 1e-6) return ::testing::AssertionFailure() << "a reference solution breaks a relation";
    }
  return ::testing::AssertionSuccess();
}

bool whole(const vec3f& v) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(v(i) - std::round(v(i))) > 2e-4f) return false;
  return true;
}

bool same_site(const cs::group_symmetry_type& g, const vec3f& a, const vec3f& b) {
  for (int l = 1; l <= g.NumLat; ++l)
    if (whole(a - b + g.Latt_trans.col(l))) return true;
  return false;
}

// ------------------------------------------------------------------ site symmetry of every Wyckoff position

TEST(SymmetrySite, EveryWyckoffPositionOfEveryTabulatedSetting) {
  const site_reference& ref = reference();
  ASSERT_EQ(ref.settings.size(), 530u);
  ASSERT_EQ(ref.pg_signature.size(), 32u);
  std::map<std::string, std::string> pg_of_signature;
  for (const auto& [pg, sig] : ref.pg_signature) pg_of_signature[sig] = pg;

  int npos = 0;
  int unwritable = 0;
  for (const setting_ref& s : ref.settings) {
    const cs::group_symmetry_type g = make_group(s);
    for (const wyckoff_ref& w : s.wyck) {
      SCOPED_TRACE(s.hall + " position " + w.letter + " " + w.text);
      ++npos;
      // Stabilizer: its order is the order of the site symmetry, and its
      // rotations make up the point group cctbx names.
      std::vector<int> ptr(48, -7);
      int order = 0;
      cs::get_stabilizer(w.x, g, order, ptr);
      ASSERT_FALSE(cs::Err_Symm);
      ASSERT_GE(order, 1);
      EXPECT_EQ(ptr[0], 1);
      EXPECT_EQ(g.Multip / order, w.mult);
      EXPECT_EQ(pg_of_signature[signature(g, order, ptr)], w.pg);
      for (std::size_t k = static_cast<std::size_t>(order); k < ptr.size(); ++k) ASSERT_EQ(ptr[k], 0);

      // Orbit: the distinct positions of the cell, without and with the
      // centring copies told apart.
      farray<float, 2> orb(3, cs::Max_SymOps);
      std::vector<int> sub(cs::Max_SymOps);
      std::vector<int> all(static_cast<std::size_t>(g.Multip));
      for (int i = 0; i < g.Multip; ++i) all[static_cast<std::size_t>(i)] = i + 1;
      int mult = 0;
      cs::get_suborbits(w.x, g, all, mult, orb, sub);
      ASSERT_FALSE(cs::Err_Symm);
      EXPECT_EQ(mult * g.NumLat, w.mult);
      for (int k = 0; k < mult; ++k) EXPECT_EQ(sub[static_cast<std::size_t>(k)], 1);
      int mult_p = 0;
      farray<float, 2> orb_p(3, cs::Max_SymOps);
      cs::get_suborbits(w.x, g, all, mult_p, orb_p, sub, 1);
      EXPECT_EQ(mult_p, w.mult);

      // Wyckoff orbit from the coordinate text: as many positions, and each
      // text, taken at the parameters of the point, gives one of them.
      fvec<std::string, cs::Max_Orbit_Pos> texts;
      int norb = 0;
      cs::wyckoff_orbit(g, w.text, norb, texts.span());
      ASSERT_FALSE(cs::Err_Symm);
      EXPECT_EQ(norb * g.NumLat, w.mult);
      std::vector<vec3f> seen;
      for (int k = 1; k <= norb; ++k) {
        // Texts are written with one-digit fractions: a constant in twelfths
        // (6b of P 61 2 2 and P 65 2 2) shows the marker and is counted.
        if (texts(k).find("**/*") != std::string::npos) {
          ++unwritable;
          continue;
        }
        mat3i m;
        vec3f t;
        cs::read_xsym(texts(k), 1, m, &t);
        const vec3f p = crystlib::matmul(crystlib::fmat_cast<float>(m), w.x) + t;
        bool in_orbit = false;
        for (int o = 1; o <= mult && !in_orbit; ++o) in_orbit = same_site(g, p, vec3f{orb(1, o), orb(2, o), orb(3, o)});
        EXPECT_TRUE(in_orbit) << texts(k);
        for (const vec3f& q : seen) EXPECT_FALSE(same_site(g, p, q)) << texts(k);
        seen.push_back(p);
      }
      for (int k = norb + 1; k <= cs::Max_Orbit_Pos; ++k) EXPECT_TRUE(texts(k).empty());

      // Displacement coefficients: the relations of the stabilizer's
      // rotations together admit exactly what cctbx admits.
      std::vector<column6> eqs;
      for (int k = 1; k < order; ++k) {
        fvec<int, 6> codd;
        fvec<float, 6> fm;
        cs::sym_b_relations_st(g.SymopSymb(ptr[static_cast<std::size_t>(k)]), codd, fm);
        ASSERT_FALSE(cs::Err_Symm) << g.SymopSymb(ptr[static_cast<std::size_t>(k)]);
        add_equations(codd, fm, eqs);
      }
      EXPECT_TRUE(same_constraints(eqs, w.adp));
    }
  }
  EXPECT_EQ(npos, 3467);  // every position of the reference was read
  EXPECT_EQ(unwritable, 0);  // every position is written, twelfths included
}

// ------------------------------------------------------------------ displacement constraints of one rotation

TEST(SymmetrySite, BetaRelationsOfEveryRotationAlone) {
  const site_reference& ref = reference();
  ASSERT_GE(ref.rotations.size(), 60u);
  for (const auto& [rot, cols] : ref.rotations) {
    fvec<int, 6> codd;
    fvec<float, 6> fm;
    cs::sym_b_relations_op(rot, codd, fm);
    std::string text;
    cs::get_symsymbi(rot, vec3f{}, text);
    SCOPED_TRACE(text);
    ASSERT_FALSE(cs::Err_Symm);
    std::vector<column6> eqs;
    add_equations(codd, fm, eqs);
    EXPECT_TRUE(same_constraints(eqs, cols));
  }
}

TEST(SymmetrySite, BetaRelationsWorkedExamples) {
  struct row {
    const char* op;
    std::array<int, 6> codd;
    std::array<float, 6> mult;
  };
  const row rows[] = {
      {"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"-x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 0, 1, 0}},
      {"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
      {"z,x,y", {1, 1, 2, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
      // Four-fold about z: beta11 = beta22, beta12 = beta13 = beta23 = 0.
      {"-y,x,z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
      {"-y,x,-z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
      // Three-fold and six-fold about z on hexagonal axes: beta11 = beta22 =
      // 2 beta12, beta13 = beta23 = 0.
      {"-y,x-y,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      {"x-y,x,z", {2, 2, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      {"y,-x+y,-z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      // Two-fold along [100] on hexagonal axes: beta22 = 2 beta12, beta23 = 2 beta13.
      {"x-y,-y,-z", {1, 2, 3, 2, 6, 6}, {1, 1, 1, 0.5f, 0.5f, 1}},
      // Two-fold along [210]: beta11 = 2 beta12, beta13 = 0.
      {"x,x-y,-z", {1, 2, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.op);
    fvec<int, 6> codd;
    fvec<float, 6> fm;
    cs::Err_Symm = true;
    cs::sym_b_relations_st(r.op, codd, fm);
    EXPECT_FALSE(cs::Err_Symm);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(codd(i), r.codd[static_cast<std::size_t>(i - 1)]) << "component " << i;
      EXPECT_FLOAT_EQ(fm(i), r.mult[static_cast<std::size_t>(i - 1)]) << "component " << i;
    }
  }
}

TEST(SymmetrySite, BetaRelationsOfAMatrixThatIsNoRotation) {
  // A matrix that is no crystallographic rotation: some invariant
  // coefficient depends on two free ones, which no single code can state.
  fvec<int, 6> codd;
  fvec<float, 6> fm;
  cs::sym_b_relations_st("-x-z,-y-z,x-y-z", codd, fm);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, "Symmetry relations in B Factors are wrong!");
  bool some_unknown = false;
  for (int i = 1; i <= 6; ++i) some_unknown = some_unknown || codd(i) == -1;
  EXPECT_TRUE(some_unknown);
}

// ------------------------------------------------------------------ stabilizer and orbits: cases

const setting_ref& setting_of(const std::string& hall) {
  for (const setting_ref& s : reference().settings)
    if (s.hall == hall) return s;
  ADD_FAILURE() << "no setting " << hall;
  return reference().settings.front();
}

TEST(SymmetrySite, StabilizerCases) {
  std::vector<int> ptr(48);
  int order = 0;
  // A general position: the identity alone.
  const cs::group_symmetry_type pmmm = make_group(setting_of("-P 2 2"));
  cs::get_stabilizer(vec3f{0.11f, 0.23f, 0.37f}, pmmm, order, ptr);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(ptr[0], 1);
  EXPECT_EQ(ptr[1], 0);
  // The origin of a group centred at the origin includes the inversion
  // (operator NumOps+1).
  cs::get_stabilizer(vec3f{0, 0, 0}, pmmm, order, ptr);
  EXPECT_EQ(order, 8);
  EXPECT_EQ(ptr[4], pmmm.NumOps + 1);
  // An acentric group: only the reduced set is examined.
  const cs::group_symmetry_type p222 = make_group(setting_of("P 2 2"));
  cs::get_stabilizer(vec3f{0, 0, 0}, p222, order, ptr);
  EXPECT_EQ(order, 4);
  // The centring copies are never listed: the origin of I m -3 m.
  const cs::group_symmetry_type im3m = make_group(setting_of("-I 4 2 3"));
  cs::get_stabilizer(vec3f{0, 0, 0}, im3m, order, ptr);
  EXPECT_EQ(order, 48);
  for (int k = 0; k < order; ++k) EXPECT_LE(ptr[static_cast<std::size_t>(k)], 2 * im3m.NumOps);
  // A group given by its complete list (Multip = NumOps, inversion among
  // them): the entries beyond Multip are not operators of the group.
  cs::group_symmetry_type fix = pmmm;
  fix.NumOps = fix.Multip = 8;
  cs::get_stabilizer(vec3f{0, 0, 0}, fix, order, ptr);
  EXPECT_EQ(order, 8);
  for (int k = 0; k < order; ++k) EXPECT_LE(ptr[static_cast<std::size_t>(k)], 8);
}

TEST(SymmetrySite, OutputsBoundedByTheCallersStorage) {
  const cs::group_symmetry_type im3m = make_group(setting_of("-I 4 2 3"));
  int n = 0;
  std::vector<int> ptr(10, -1);
  cs::get_stabilizer(vec3f{0, 0, 0}, im3m, n, ptr);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_NE(cs::Err_Mess_Symm.find("10 entries"), std::string::npos) << cs::Err_Mess_Symm;
  EXPECT_EQ(n, 10);

  farray<float, 2> orb(3, 20);
  std::vector<int> sub(96);
  const std::vector<int> one{1};
  cs::get_suborbits(vec3f{0.1f, 0.2f, 0.3f}, im3m, one, n, orb, sub);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(n, 20);
  farray<float, 2> orb96(3, 96);
  std::vector<int> sub_short(40);
  cs::get_suborbits(vec3f{0.1f, 0.2f, 0.3f}, im3m, one, n, orb96, sub_short);
  EXPECT_TRUE(cs::Err_Symm);
  cs::get_suborbits(vec3f{0.1f, 0.2f, 0.3f}, im3m, one, n, orb96, sub);
  EXPECT_FALSE(cs::Err_Symm);
  EXPECT_EQ(n, 48);
  const std::vector<int> bad{1, 97};
  cs::get_suborbits(vec3f{0.1f, 0.2f, 0.3f}, im3m, bad, n, orb96, sub);
  EXPECT_TRUE(cs::Err_Symm);

  std::vector<std::string> texts(12);
  cs::wyckoff_orbit(im3m, "x,y,z", n, texts);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(n, 12);
}

TEST(SymmetrySite, SubOrbitsOfACentredGroup) {
  // I 4 (Hall "I 4"): the orbit of a general point has 4 positions, 8 when
  // the centring copies are told apart.
  const cs::group_symmetry_type i4 = make_group(setting_of("I 4"));
  farray<float, 2> orb(3, 16);
  std::vector<int> sub(16);
  int n = 0;
  const vec3f x{0.1f, 0.2f, 0.3f};
  // Sub-orbits under the two-fold (operator 3 of the list: x,y,z; -y,x,z; -x,-y,z; y,-x,z).
  ASSERT_EQ(cs::axes_rotation(i4.SymOp(3).Rot), 2);
  const std::vector<int> sub2{1, 3, 0, 2};
  cs::get_suborbits(x, i4, sub2, n, orb, sub);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(orb(1, 1), 0.1f);
  EXPECT_EQ((std::vector<int>(sub.begin(), sub.begin() + 4)), (std::vector<int>{1, 2, 1, 2}));
  cs::get_suborbits(x, i4, sub2, n, orb, sub, 0);
  EXPECT_EQ(n, 8);
  EXPECT_EQ((std::vector<int>(sub.begin(), sub.begin() + 8)), (std::vector<int>{1, 2, 1, 2, 3, 4, 3, 4}));
  // A list that starts with 0 leaves every number 0.
  const std::vector<int> none{0, 1, 2};
  cs::get_suborbits(x, i4, none, n, orb, sub);
  EXPECT_EQ(n, 4);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(sub[static_cast<std::size_t>(k)], 0);
}

TEST(SymmetrySite, WyckoffOrbitTexts) {
  fvec<std::string, cs::Max_Orbit_Pos> texts = fvec<std::string, cs::Max_Orbit_Pos>::filled("old");
  int n = -1;
  // A blank representative: nothing.
  cs::wyckoff_orbit(make_group(setting_of("-P 2 2")), "   ", n, texts.span());
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(texts(1).empty());
  // F m -3 m, 32f x,x,x: eight positions once each, centring copies merged.
  cs::wyckoff_orbit(make_group(setting_of("-F 4 2 3")), "  x,x,x", n, texts.span());
  EXPECT_FALSE(cs::Err_Symm);
  ASSERT_EQ(n, 8);
  EXPECT_EQ(texts(1), "x,x,x");
  std::vector<std::string> got(texts.begin(), texts.begin() + 8);
  std::sort(got.begin(), got.end());
  const std::vector<std::string> want{"-x,-x,-x", "-x,-x,x", "-x,x,-x", "-x,x,x", "x,-x,-x", "x,-x,x", "x,x,-x", "x,x,x"};
  EXPECT_EQ(got, want);
  // P 61 2 2, 6a x,0,0: constants in sixths of the c edge.
  cs::wyckoff_orbit(make_group(setting_of("P 61 2 (0 0 5)")), "x,0,0", n, texts.span());
  ASSERT_EQ(n, 6);
  // R -3 m on hexagonal axes, 18h x,-x,z: translations of 1/3 and 2/3 summing
  // to whole numbers are recognised as such.
  cs::wyckoff_orbit(make_group(setting_of("-R 3 2\"")), "x,-x,z", n, texts.span());
  EXPECT_EQ(n, 6);
}

}  // namespace

// ------------------------------------------------------------------ Hall symbol from operators

namespace {

cs::seitz_op_type op_of(const char* text) {
  cs::seitz_op_type op;
  cs::read_xsym(text, 1, op.Rot, &op.Tr);
  EXPECT_FALSE(cs::Err_Symm) << text;
  return op;
}

// A record holding only what the Hall symbol is derived from.
cs::group_symmetry_type reduced_group(const char* lat, int centred, std::vector<const char*> ops,
                                      vec3f centre = vec3f{}) {
  cs::group_symmetry_type g;
  g.SPG_lat = lat;
  g.Centred = centred;
  g.Centre_coord = centre;
  g.NumOps = static_cast<int>(ops.size()) + 1;
  g.SymOp(1) = op_of("x,y,z");
  for (std::size_t i = 0; i < ops.size(); ++i) g.SymOp(static_cast<int>(i) + 2) = op_of(ops[i]);
  g.Multip = g.NumOps;
  return g;
}

std::string hall_of(cs::group_symmetry_type g) {
  cs::get_hallsymb_from_gener(g);
  EXPECT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
  return g.Hall;
}

}  // namespace

TEST(HallSymbol, ExamplesOfSmallOperatorLists) {
  crystlib::symmetry_tables::set_spgr_info();
  struct row {
    const char* lat;
    int centred;
    std::vector<const char*> ops;
    vec3f centre;
    const char* hall;
  };
  const row rows[] = {
      {"P", 1, {"-y,x,z", "-x,-y,z", "y,-x,z"}, {}, " P 4"},
      {"P", 1, {"-x,-y,z", "-x,y,-z", "x,-y,-z"}, {}, " P 2 2"},
      {"P", 1, {"z,x,y", "-x,-y,z", "x,-y,-z"}, {}, " P 2 2 3"},
      {"P", 1, {"x-y,x,z", "y,x,-z", "-y,-x,-z"}, {}, " P 6 2"},
      {"P", 1, {"-y,x-y,z", "y,x,-z"}, {}, " P 3 2\""},
      {"P", 1, {"x-y,x,z+1/6"}, {}, " P 61"},
      {"P", 1, {"-y,x-y,z+1/3"}, {}, " P 31"},
      {"P", 1, {"-y,x-y,z+2/3"}, {}, " P 32"},
      {"P", 1, {"-y,x,z+3/4"}, {}, " P 4cw"},
      {"P", 2, {"-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z"}, {}, "-P 4 2"},
      {"P", 2, {"x,-y,z"}, {}, "-P 2y"},
      {"P", 2, {}, {}, "-P 1"},
      {"P", 0, {}, {0.25f, 0.25f, 0.25f}, " P 1 -1n"},
      {"I", 0, {"-y,x+1/2,z+1/4"}, {0.0f, 0.25f, 0.125f}, " I 4bw -1bw"},
      {"C", 2, {"-x,y,-z"}, {}, "-C 2y"},
      // A translation by a centring vector is taken off first.
      {"C", 1, {"-x+1/2,y+1/2,-z"}, {}, " C 2y"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.hall);
    EXPECT_EQ(hall_of(reduced_group(r.lat, r.centred, r.ops, r.centre)), r.hall);
  }
}

TEST(HallSymbol, TabulatedSymbolFillsTheRecord) {
  crystlib::symmetry_tables::set_spgr_info();
  cs::group_symmetry_type g = reduced_group("P", 1, {});
  std::string text = "old";
  cs::get_hallsymb_from_gener(g, &text);
  EXPECT_FALSE(cs::Err_Symm);
  EXPECT_EQ(text, " P 1");
  EXPECT_EQ(g.Hall, " P 1");
  EXPECT_EQ(g.NumSpg, 1);
  EXPECT_EQ(g.SPG_Symb, "P 1");
  EXPECT_EQ(g.Laue, "-1");
  EXPECT_EQ(g.PG, "1");
  g = reduced_group("P", 2, {"-x,y+1/2,-z"});
  cs::get_hallsymb_from_gener(g, &text);
  EXPECT_EQ(text, "-P 2yb");
  EXPECT_EQ(g.NumSpg, 11);
  EXPECT_EQ(g.SPG_Symb, "P 1 21/M 1");
  EXPECT_EQ(g.Laue, "2/m");
  EXPECT_EQ(g.PG, "2/m");
  EXPECT_FLOAT_EQ(g.R_Asym_Unit(2, 2), 0.25f);
  // Not tabulated: only the symbol is written.
  g = reduced_group("P", 1, {"-y+1/2,x,z"});
  cs::get_hallsymb_from_gener(g, &text);
  EXPECT_EQ(g.Hall, " P 4a");
  EXPECT_EQ(g.NumSpg, 0);
  EXPECT_EQ(g.SPG_Symb, "unknown");
  EXPECT_EQ(g.Laue, "?");
}

TEST(HallSymbol, FailuresLeaveTheRecordUntouched) {
  crystlib::symmetry_tables::set_spgr_info();
  // Five two-folds along z or x: no group.
  cs::group_symmetry_type g = reduced_group("P", 1, {"-x,-y,z", "x,-y,-z", "-x,-y,z+1/2", "x,-y+1/2,-z", "x,-y,-z+1/2"});
  std::string text = "old";
  cs::Err_Symm = false;
  cs::get_hallsymb_from_gener(g, &text);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_EQ(cs::Err_Mess_Symm, " Error in generators");
  EXPECT_EQ(g.Hall, "unknown");
  EXPECT_EQ(text, "old");
  // (1/4, 1/2, 3/4) on a two-fold: the letters b, c and u leave (0, 0, 1/4).
  g = reduced_group("P", 1, {"-x+1/4,y+1/2,-z+3/4"});
  cs::init_err_symm();
  cs::get_hallsymb_from_gener(g, &text);
  EXPECT_TRUE(cs::Err_Symm);
  EXPECT_NE(cs::Err_Mess_Symm.find("cannot be written"), std::string::npos) << cs::Err_Mess_Symm;
  EXPECT_EQ(g.Hall, "unknown");
  EXPECT_EQ(text, "old");
}

TEST(HallSymbol, LatticeTypeOfCentringVectors) {
  struct row {
    std::vector<float> v;
    const char* lat;
  };
  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const row rows[] = {
      {{}, "P"},
      {{0, 0.5f, 0.5f}, "A"},
      {{0.5f, 0, 0.5f}, "B"},
      {{0.5f, 0.5f, 0}, "C"},
      {{0.5f, 0.5f, 0.5f}, "I"},
      {{tt, t, t, t, tt, tt}, "R"},
      {{0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0}, "F"},
      {{0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f}, "I"},
      {{0.25f, 0, 0}, "Z"},
      {{0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f}, "Z"},
  };
  for (const row& r : rows) {
    std::string lat = "?";
    cs::get_lattice_type(static_cast<int>(r.v.size() / 3), r.v, lat);
    EXPECT_EQ(lat, r.lat) << r.v.size() / 3 << " vectors";
  }
}

TEST(HallSymbol, EveryRowOfTheSettingsTable) {
  crystlib::symmetry_tables::set_spgr_info();
  const auto& info = crystlib::symmetry_tables::Spgr_Info;
  // Reduced operators of each row (cctbx, from the row's Hall symbol).
  std::vector<cs::group_symmetry_type> groups;
  std::vector<std::string> halls;
  {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_hallsymb_ops.txt");
    ASSERT_TRUE(f.good()) << "missing tests/data/symmetry_hallsymb_ops.txt";
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "ROW") {
        const auto bar = line.find('|');
        halls.push_back(line.substr(bar + 1));
        std::istringstream head(line.substr(0, bar));
        cs::group_symmetry_type g;
        std::string c1, c2, c3;
        int row;
        head >> tag >> row >> g.SPG_lat >> g.Centred >> c1 >> c2 >> c3 >> g.NumOps;
        g.Centre_coord = vec3f{fraction(c1), fraction(c2), fraction(c3)};
        g.Multip = 0;
        groups.push_back(g);
      } else if (tag == "OP") {
        cs::group_symmetry_type& g = groups.back();
        cs::seitz_op_type& op = g.SymOp(++g.Multip);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) in >> op.Rot(i, j);
        for (int i = 1; i <= 3; ++i) {
          std::string v;
          in >> v;
          op.Tr(i) = fraction(v);
        }
      }
    }
  }
  ASSERT_EQ(static_cast<int>(groups.size()), info.size());

  // Symbols pinned after cctbx parsed each back and compared its group with
  // the row's (scripts/gen_symmetry_site_reference.py --check-hall).
  std::map<int, std::pair<std::string, std::string>> pinned;  // row -> verdict, symbol
  {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/symmetry_hallsymb_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto b1 = line.find('|'), b2 = line.find('|', b1 + 1);
      pinned[std::stoi(line.substr(0, b1))] = {line.substr(b1 + 1, b2 - b1 - 1), line.substr(b2 + 1)};
    }
  }
  const char* dump_path = std::getenv("CRYSTLIB_DUMP_HALL");
  std::ofstream dump;
  if (dump_path) dump.open(dump_path);

  int as_tabulated = 0;
  for (int r = 1; r <= info.size(); ++r) {
    cs::group_symmetry_type g = groups[static_cast<std::size_t>(r - 1)];
    g.NumOps = g.Multip;
    SCOPED_TRACE("row " + std::to_string(r) + " " + info(r).Hall);
    ASSERT_EQ(halls[static_cast<std::size_t>(r - 1)], info(r).Hall);
    std::string text;
    cs::init_err_symm();
    cs::get_hallsymb_from_gener(g, &text);
    const std::string got = cs::Err_Symm ? std::string("ERROR") : text;
    if (dump_path) dump << r << "|" << got << "\n";
    if (!cs::Err_Symm && crystlib::trim(text) == info(r).Hall) {
      ++as_tabulated;
      // The first row with that symbol fills the record.
      int first = 1;
      while (info(first).Hall != info(r).Hall) ++first;
      EXPECT_EQ(g.NumSpg, info(first).N);
      EXPECT_EQ(g.SPG_Symb, info(first).HM);
    }
    const auto p = pinned.find(r);
    if (p == pinned.end()) {
      ADD_FAILURE() << "no pinned symbol";
      continue;
    }
    EXPECT_EQ(got, p->second.second);
    EXPECT_NE(p->second.first, "DIFFERENT") << got;
  }
  std::cout << as_tabulated << " of " << info.size() << " rows give their tabulated Hall symbol\n";
}

namespace {

// The complete group built by the Hall builder from a Hall symbol, as a
// record completed as set_spacegroup completes it.
bool group_from_hall(const std::string& hall, cs::group_symmetry_type& g) {
  int sys = 0, centre_code = 0, lattice_num = 0, num_ops = 0, gen_count = 0;
  farray<int, 3> rot(3, 3, 24);
  farray<float, 2> tr(3, 24);
  std::string latsy;
  vec3f centre;
  cs::get_so_from_hall(sys, centre_code, lattice_num, num_ops, rot, tr, latsy, centre, gen_count, hall);
  if (cs::Err_Symm) return false;
  setting_ref s;
  s.lat = cs::Lat_type;
  s.centred = centre_code;
  s.centre = centre;
  for (int k = 1; k <= num_ops; ++k) {
    cs::seitz_op_type op;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) op.Rot(i, j) = rot(i, j, k);
      op.Tr(i) = tr(i, k);
    }
    s.ops.push_back(op);
  }
  for (int l = 2; l <= cs::Nlat; ++l) s.ltr.push_back(cs::Ltr.col(l));
  g = make_group(s);
  return true;
}

// Both records hold the same operators, translations taken modulo whole
// lattice vectors.
bool same_group(const cs::group_symmetry_type& a, const cs::group_symmetry_type& b) {
  if (a.Multip != b.Multip) return false;
  for (int i = 1; i <= a.Multip; ++i) {
    bool found = false;
    for (int j = 1; j <= b.Multip && !found; ++j) found = cs::equiv_symop(a.SymOp(i), b.SymOp(j), "P");
    if (!found) return false;
  }
  return true;
}

}  // namespace

TEST(HallSymbol, ParsedBackThroughTheHallBuilder) {
  // Each row built from its Hall symbol (operators in the builder's order),
  // its Hall symbol derived from the reduced set and built again: the same
  // group. The settings given with an origin shift of twelfths (P 31 2c
  // (0 0 1) and the like) carry translations no letter writes.
  crystlib::symmetry_tables::set_spgr_info();
  const auto& info = crystlib::symmetry_tables::Spgr_Info;
  int untranslatable = 0;
  for (int r = 1; r <= info.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r) + " " + info(r).Hall);
    cs::group_symmetry_type g;
    ASSERT_TRUE(group_from_hall(info(r).Hall, g)) << cs::Err_Mess_Symm;
    cs::init_err_symm();
    cs::get_hallsymb_from_gener(g);
    if (cs::Err_Symm) {
      EXPECT_NE(info(r).Hall.find('('), std::string::npos) << cs::Err_Mess_Symm;
      ++untranslatable;
      continue;
    }
    cs::group_symmetry_type back;
    ASSERT_TRUE(group_from_hall(g.Hall, back)) << g.Hall << ": " << cs::Err_Mess_Symm;
    EXPECT_TRUE(same_group(g, back)) << g.Hall;
  }
  EXPECT_LE(untranslatable, 6);
}
