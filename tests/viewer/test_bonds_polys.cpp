// Bond rules and polyhedra: the generation cases in one table, the Si-C
// bonds of 3C-SiC against an independent search (tests/data/viewer/sic_bonds.txt),
// regeneration on a new space group, the written lines, and the polyhedra
// of SiO4 tetrahedra.
#include <cmath>
#include <fstream>
#include <random>

#include "scene_fixture.h"
#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_glbond.h"

using namespace viewer;
using namespace viewer::wotgl_bond_tree;
using viewer::wotgl_atom_tree::push_atom;
using crystlib::vec3f;

namespace {

int bonds_of(const bond_tree_node& r) {
  int n = 0;
  for (const auto& g : r.bond) n += g.count();
  return n;
}

TEST_F(Scene, BondGenerationCases) {
  struct atom { const char* label; vec3f x; };
  struct row {
    const char* what;
    float cell;
    std::vector<atom> atoms;
    const char *l1, *l2;
    float dmin, dmax;
    int pairs, bonds, drawn;  // bonds drawn in the default box, two halves each
  };
  const row rows[] = {
      {"same label: one pair, self-translates only", 2, {{"O1", {0.5f, 0.5f, 0.5f}}}, "O1", "O1", 0, 3, 1, 18, 0},
      {"lower limit kept, drawn on four faces", 8, {{"A", {0, 0, 0}}, {"B", {0.25f, 0, 0}}}, "A", "B", 2, 3, 1, 1, 4},
      {"upper limit kept", 8, {{"A", {0, 0, 0}}, {"B", {0.25f, 0, 0}}}, "A", "B", 1, 2, 1, 1, 4},
      {"outside the window", 8, {{"A", {0, 0, 0}}, {"B", {0.25f, 0, 0}}}, "A", "B", 2.001f, 3, 1, 0, 0},
      {"0.01 or less never kept", 10, {{"A", {0.5f, 0.5f, 0.5f}}, {"B", {0.5005f, 0.5f, 0.5f}}}, "A", "B", 0, 0.5f, 1, 0, 0},
      {"0.95 to 1.05 not drawn", 10, {{"A", {0.95f, 0.5f, 0.5f}}, {"B", {0.05f, 0.5f, 0.5f}}}, "A", "B", 0.5f, 1.5f, 1, 1, 0},
      {"no atom: no rule", 10, {{"A", {0, 0, 0}}}, "A", "Z", 0, 5, -1, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset();
    wotgl_metrix::define_cell({r.cell, r.cell, r.cell}, {90, 90, 90});
    for (const atom& a : r.atoms) push_atom(a.label, "O", a.x, 1.0f, false);
    push_bond_by_label(r.l1, r.l2, r.dmin, r.dmax, 1.0f, false);
    if (r.pairs < 0) {
      EXPECT_TRUE(bond_list.empty());
      continue;
    }
    ASSERT_EQ(bond_list.size(), 1u);
    EXPECT_EQ(static_cast<int>(bond_list[0].bond.size()), r.pairs);
    EXPECT_EQ(bonds_of(bond_list[0]), r.bonds);
    EXPECT_EQ(count(bond_list[0].list_id, "glCallList"), 2 * r.drawn);
  }
  // A rule before its atoms adds nothing.
  reset();
  push_bond_by_label("A", "B", 0, 5, 1.0f, false);
  EXPECT_TRUE(bond_list.empty());
  EXPECT_FALSE(main_bond_list);
}

TEST_F(Scene, DistinctAtomsCloseTogetherKeepTheirBonds) {
  wotgl_metrix::define_cell({10, 10, 10}, {90, 90, 90});
  wotgl_metrix::define_spacegroup("P -1");
  push_atom("O1", "O", {0.1f, 0.1f, 0.1f}, 1.0f, false);
  push_atom("O2", "O", {0.1005f, 0.1f, 0.1f}, 1.0f, false);
  push_bond_by_symbol("O", "O", 0.5f, 20, 1.0f, false);
  ASSERT_EQ(bond_list.size(), 1u);
  ASSERT_EQ(bond_list[0].bond.size(), 3u);  // (O1, O1), (O2, O1), (O2, O2)
  // The pair (O2, O1) is two atoms: every position of O1 is tried against every one of O2.
  const auto& a = wotgl_atom_tree::atom_list;
  int expected = 0;
  for (const vec3f& p : a[1].atom.xf_eq)
    for (int tx = -1; tx <= 1; ++tx)
      for (int ty = -1; ty <= 1; ++ty)
        for (int tz = -1; tz <= 1; ++tz)
          for (const vec3f& q : a[0].atom.xf_eq) {
            const double d = 10 * std::sqrt(std::pow(p(1) - q(1) - tx, 2) + std::pow(p(2) - q(2) - ty, 2) +
                                            std::pow(p(3) - q(3) - tz, 2));
            if (d >= 0.5 && d <= 20) ++expected;
          }
  EXPECT_EQ(bond_list[0].bond[1].count(), expected);
}

void sic(const char* group) {
  wotgl_metrix::define_cell({4.36f, 4.36f, 4.36f}, {90, 90, 90});
  wotgl_metrix::define_spacegroup(group);
  push_atom("Si", "Si", {0, 0, 0}, 1.0f, false);
  push_atom("C", "C", {0.25f, 0.25f, 0.25f}, 1.0f, false);
  push_bond_by_label("Si", "C", 1.8f, 2.0f, 1.0f, false);
}

TEST_F(Scene, SiliconCarbideBondsAgainstIndependentSearch) {
  std::ifstream in(TEST_DATA_DIR "/viewer/sic_bonds.txt");
  std::string line;
  std::getline(in, line);
  int bonds = 0, drawn = 0;
  in >> bonds >> drawn;
  ASSERT_GT(bonds, 0);
  sic("F -4 3 m");
  ASSERT_EQ(bond_list.size(), 1u);
  EXPECT_EQ(bonds_of(bond_list[0]), bonds);
  EXPECT_EQ(count(bond_list[0].list_id, "glCallList"), 2 * drawn);
  // Each half is a sqrt(3)/8 long and 0.05 x radius thick.
  const auto& l = platform::gl::recorded_list(bond_list[0].list_id);
  EXPECT_NE(std::find(l.begin(), l.end(), "glScalef 0.943968 1 1"), l.end());

  // The same scene made in P 1 and then given its group regenerates the bonds.
  reset();
  sic("P 1");
  EXPECT_EQ(bonds_of(bond_list[0]), 1);
  wotgl_metrix::define_spacegroup("F -4 3 m");
  wotgl_atom_tree::draw_atoms();
  draw_bonds();
  EXPECT_EQ(bonds_of(bond_list[0]), bonds);
  EXPECT_EQ(count(bond_list[0].list_id, "glCallList"), 2 * drawn);
}

TEST_F(Scene, WrittenLinesLabelsAndInfo) {
  wotgl_metrix::define_cell({5, 5, 5}, {90, 90, 90});
  push_atom("O1", "O", {0, 0, 0}, 1.0f, false);
  push_atom("Fe1", "Fe", {0.35f, 0, 0}, 1.0f, false);
  push_bond_by_label("O1", "Fe1", 1.5f, 2.2f, 1.0f, false);
  push_bond_by_label("O1", "Fe1", 1.5f, 2.2f, 1.0f, true, colour4{0.2f, 0.4f, 0.6f, 1.0f});
  push_bond_by_symbol("Fe1", "O", 1.5f, 2.2f, 0.5f, false);
  const auto lines = bond_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BOND O1        Fe1        1.500 2.200 RADIUS 1.000          ");
  EXPECT_EQ(lines[0].size(), 60u);
  EXPECT_EQ(lines[1], "BOND O1        Fe1         1.500  2.200 RADIUS  1.000 COLOR 0.200 0.400 0.600 1.000 NODISPLAY");
  EXPECT_EQ(lines[1].size(), 93u);
  EXPECT_EQ(lines[2], "CONN Fe        O          1.500 2.200 RADIUS 0.500          ");

  int n;
  std::vector<std::string> labels;
  generate_bond_label_array(n, labels);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(labels[0], "O1--Fe1               ");
  EXPECT_EQ(labels[2], "Fe--O                 ");
  EXPECT_EQ(labels[3], "-New bond-");
  EXPECT_EQ(count(*main_bond_list, "glCallList"), 2);

  std::string l1, l2;
  float dmin, dmax, radius;
  bool by_symbol, from_atoms, nodisplay;
  colour4 c;
  get_bond_info(1, l1, l2, dmin, dmax, radius, by_symbol, from_atoms, nodisplay, c);
  EXPECT_TRUE(from_atoms);
  EXPECT_EQ(c, wotgl_atom_tree::atom_list[0].atom.color);
  get_bond_info(2, l1, l2, dmin, dmax, radius, by_symbol, from_atoms, nodisplay, c);
  EXPECT_FALSE(from_atoms);
  EXPECT_EQ(c, (colour4{0.2f, 0.4f, 0.6f, 1.0f}));
  get_bond_info(4, l1, l2, dmin, dmax, radius, by_symbol, from_atoms, nodisplay, c);
  EXPECT_EQ(l1, "???");
  EXPECT_FLOAT_EQ(dmax, 2.0f);
  EXPECT_TRUE(by_symbol);

  std::vector<gl_bond> found;
  EXPECT_TRUE(search_bond_list_by_label("O1", found));
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(search_bond_list_by_label("Fe", found));
  EXPECT_FALSE(search_bond_list_by_label("Fe1", found));

  change_bonds_plotting_status(true);
  push_bond_by_label("O1", "Fe1", 1.5f, 2.2f, 1.0f, false);
  EXPECT_EQ(count(*main_bond_list, "glCallList"), 1);  // the new rule only
  pop_bond(5);  // the "-New bond-" entry
  EXPECT_EQ(bond_list.size(), 4u);
  empty_bond_list();
  EXPECT_FALSE(main_bond_list);
}

TEST_F(Scene, TetrahedraAroundSilicon) {
  using namespace wotgl_poly_tree;
  wotgl_metrix::define_cell({4.36f, 4.36f, 4.36f}, {90, 90, 90});
  wotgl_metrix::define_spacegroup("F -4 3 m");
  push_atom("O1", "O", {0, 0, 0}, 1.0f, false);
  push_atom("Si1", "Si", {0.25f, 0.25f, 0.25f}, 1.0f, false);
  push_bond_by_label("Si1", "O1", 1.5f, 2.0f, 1.0f, false);
  push_poly("O1", false);  // O1 is named second only
  EXPECT_TRUE(poly_list.empty());
  push_poly("Si1", false);
  ASSERT_EQ(poly_list.size(), 1u);
  ASSERT_EQ(poly_list[0].poly.size(), 1u);
  EXPECT_EQ(poly_list[0].poly[0].nvert, 4);
  ASSERT_EQ(poly_list[0].poly[0].xf.size(), 4u);
  for (const auto& v : poly_list[0].poly[0].xf) EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(count(poly_list[0].list_id, "glBegin GL_LINES"), 4 * 6);
  // Every line is an O-O edge of a tetrahedron: sqrt(8/3) times the Si-O bond.
  const auto& calls = platform::gl::recorded_list(poly_list[0].list_id);
  for (std::size_t i = 0; i + 2 < calls.size(); i += 4) {
    std::istringstream a(calls[i + 1].substr(11)), b(calls[i + 2].substr(11));
    double p[3], q[3];
    a >> p[0] >> p[1] >> p[2];
    b >> q[0] >> q[1] >> q[2];
    EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 4.36 / std::sqrt(2.0), 1e-4);
  }
  push_poly("Si1", true);
  push_poly("Si1", false);
  EXPECT_EQ(count(*main_poly_list, "glCallList"), 2);
  pop_poly(3);
  push_poly("Si1", false);
  ASSERT_EQ(poly_list.size(), 3u);
  EXPECT_FALSE(poly_list[2].nodisplay);
  EXPECT_TRUE(poly_list[1].nodisplay);
  EXPECT_EQ(platform::gl::recorded_list(*main_poly_list).back(), "glCallList " + std::to_string(poly_list[2].list_id));
  empty_poly_list();
  EXPECT_FALSE(main_poly_list);
}

}  // namespace

namespace {

// The bonds of a pair of atom lists as the generation is written: for each
// pair (i, j), each position p, each translation t (tx outermost) and each
// position q, the distance |f2c_r(a - b - t)|; whatever search the viewer uses
// must give these bonds in this order.
std::vector<std::vector<float>> literal_bonds(const std::vector<wotgl_glatom::gl_atom>& l1,
                                              const std::vector<wotgl_glatom::gl_atom>& l2, float dmin, float dmax) {
  std::vector<std::vector<float>> out;
  const bool same = l1[0].symbol == l2[0].symbol;
  for (std::size_t i = 0; i < l1.size(); ++i)
    for (std::size_t j = 0; j < (same ? i + 1 : l2.size()); ++j) {
      std::vector<float>& r = out.emplace_back();
      const auto &A = l1[i], &B = l2[j];
      for (std::size_t p = 0; p < A.xf_eq.size(); ++p)
        for (int tx = -1; tx <= 1; ++tx)
          for (int ty = -1; ty <= 1; ++ty)
            for (int tz = -1; tz <= 1; ++tz)
              for (std::size_t q = 0; q < (same && i == j ? p + 1 : B.xf_eq.size()); ++q) {
                const vec3f& a = A.xf_eq[p];
                const vec3f& b = B.xf_eq[q];
                const vec3f v{a(1) - b(1) - float(tx), a(2) - b(2) - float(ty), a(3) - b(3) - float(tz)};
                const float d = wotgl_geometry::vect_norm_3d(wotgl_metrix::f2c_r(v));
                if (d >= dmin && d <= dmax && d > 0.01f)
                  r.insert(r.end(), {a(1), a(2), a(3), b(1) + float(tx), b(2) + float(ty), b(3) + float(tz)});
              }
    }
  return out;
}

}  // namespace

// Random atoms in a triclinic and a hexagonal cell, windows that reach a
// small part of the cell (searched by bins) or more than half of it (every
// position tried): the same bonds, in the same order, as the literal loop.
TEST_F(Scene, BondSearchAgreesWithTheLiteralLoop) {
  struct row {
    float cell[6];
    const char* group;
    float dmin, dmax;
  };
  const row rows[] = {{{15.3f, 18.9f, 23.1f, 81.3f, 97.2f, 112.6f}, "P -1", 0.0f, 4.6f},
                      {{9.24f, 9.24f, 15.1f, 90, 90, 120}, "P 63/m m c", 0.5f, 3.2f},
                      {{12, 12, 12, 90, 90, 90}, "P m -3 m", 1.5f, 2.9f},
                      {{3, 3, 3, 90, 90, 90}, "P 1", 0.0f, 2.0f}};
  std::mt19937 gen(108);
  std::uniform_real_distribution<float> u(0, 1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.group);
    reset();
    wotgl_metrix::define_cell({r.cell[0], r.cell[1], r.cell[2]}, {r.cell[3], r.cell[4], r.cell[5]});
    wotgl_metrix::define_spacegroup(r.group);
    for (int k = 0; k < 30; ++k)
      push_atom("O" + std::to_string(k), k % 3 ? "O" : "Si", {u(gen), u(gen), u(gen)}, 1, false);
    std::vector<wotgl_glatom::gl_atom> o, si;
    wotgl_atom_tree::search_atom_list_by_symbol("O", o);
    wotgl_atom_tree::search_atom_list_by_symbol("Si", si);
    for (const auto& [l1, l2] : {std::pair{&o, &o}, std::pair{&si, &o}}) {
      const auto got = wotgl_glbond::new_gl_bonds(*l1, *l2, r.dmin, r.dmax, true);
      const auto want = literal_bonds(*l1, *l2, r.dmin, r.dmax);
      ASSERT_EQ(got.size(), want.size());
      std::size_t total = 0;
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].xf, want[k]) << k;
        total += want[k].size();
      }
      EXPECT_GT(total, 0u);
    }
  }
}
