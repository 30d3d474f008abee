// Connectivity from Cartesian coordinates, atom order of a Z-matrix frame
// and the Cartesian frame of three atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_molecules.h"

namespace mc = crystlib::molecular_crystals;
using crystlib::vec3f;

namespace {

// Name, symbol and Cartesian position of one atom, as listed in the tests.
struct atom_spec {
  std::string name;
  std::string symb;
  vec3f x;
};

// Builds a record in Cartesian coordinates from a list of atoms. Conn and ConnSet stay at their
// reset values, so a test that needs connectivity has to fill them itself.
mc::mol_model_type cartesian(const std::vector<atom_spec>& atoms) {
  mc::mol_model_type m;
  // The record must be sized before the loop, since the per-atom arrays have no elements until
  // then.
  mc::init_molecule(m, static_cast<int>(atoms.size()));
  m.MolName = "test";
  m.CoorKind = "C";
  for (int i = 1; i <= m.NumAtoms; ++i) {
    const atom_spec& a = atoms[static_cast<std::size_t>(i - 1)];
    m.AtName(i) = a.name;
    m.AtSymb(i) = a.symb;
    for (int k = 1; k <= 3; ++k) m.I_coor(k, i) = a.x(k);
    m.biso(i) = static_cast<float>(i);  // follows its atom
    // A recognisable number for each atom, 30 for the third. It shows later that INb moves with
    // its atom while the numbers in it stay as they are.
    m.INb(1, i) = 10 * i;
  }
  return m;
}

// The connectivity of atom i as one vector, in the order in which the Z-matrix uses it: distance,
// angle and torsion partner, with 0 for none.
crystlib::vec3i conn(const mc::mol_model_type& m, int i) { return {m.Conn(1, i), m.Conn(2, i), m.Conn(3, i)}; }
// The atom names in their present order, joined by blanks, so that one string comparison checks a
// whole renumbering.
std::string names(const mc::mol_model_type& m) {
  std::string s;
  for (int i = 1; i <= m.NumAtoms; ++i) s += (i > 1 ? " " : "") + m.AtName(i);
  return s;
}
// Distance between atoms i and j of the same record. It does not depend on the frame, so it can be
// compared across a change of axes.
float dist(const mc::mol_model_type& m, int i, int j) {
  float s = 0;
  for (int k = 1; k <= 3; ++k) s += (m.I_coor(k, i) - m.I_coor(k, j)) * (m.I_coor(k, i) - m.I_coor(k, j));
  return std::sqrt(s);
}

// ---------------------------------------------------------------- connectivity

TEST(Connectivity, MethaneLikeStarKeepsTheOrder) {
  mc::mol_model_type m =
      cartesian({{"C1", "C", {0, 0, 0}}, {"H1", "H", {1.5f, 0, 0}}, {"H2", "H", {0, 1.0f, 0}}, {"H3", "H", {0, 0, 1.2f}}});
  mc::init_err_molec();
  mc::create_connectivity_cartesian(m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(names(m), "C1 H1 H2 H3");
  // An atom can refer only to atoms before it. So the first has no entry, the second has one, the
  // third two, and from the fourth on all three are filled.
  EXPECT_EQ(conn(m, 1), (crystlib::vec3i{0, 0, 0}));
  EXPECT_EQ(conn(m, 2), (crystlib::vec3i{1, 0, 0}));
  EXPECT_EQ(conn(m, 3), (crystlib::vec3i{1, 2, 0}));
  // Atom 2 lies 1.92 from this atom and atom 3 lies 1.56 from it, so choosing the angle partner by
  // distance would give {1, 3, 2}.
  EXPECT_EQ(conn(m, 4), (crystlib::vec3i{1, 2, 3}));  // atom 2, not the closer atom 3
}

TEST(Connectivity, WaterListedHHORenumbered) {
  // Two hydrogens do not count as bonded, so H2 in second place would have no partner before it.
  // Moving the oxygen, about 0.96 from both, to second place gives H2 a bonded atom that precedes
  // it.
  mc::mol_model_type m = cartesian(
      {{"H1", "H", {0.7572f, 0.5865f, 0}}, {"H2", "H", {-0.7572f, 0.5865f, 0}}, {"O1", "O", {0, 0, 0}}});
  mc::init_err_molec();
  mc::create_connectivity_cartesian(m);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(names(m), "H1 O1 H2");
  // biso was set to the original atom number, so 3 in second place proves that the oxygen took its
  // data along.
  EXPECT_EQ(m.biso(2), 3.0f);  // every per-atom array moved
  EXPECT_EQ(m.INb(1, 2), 30);  // values inside INb are not translated
  EXPECT_EQ(conn(m, 2), (crystlib::vec3i{1, 0, 0}));
  // H2 is now atom 3: bonded to the oxygen (2), with H1 (1) as the angle partner.
  EXPECT_EQ(conn(m, 3), (crystlib::vec3i{2, 1, 0}));
}

TEST(Connectivity, ChainLimitsAndHydrogen) {
  mc::mol_model_type m = cartesian({{"A", "C", {0, 0, 0}}, {"B", "C", {1.5f, 0, 0}}, {"C", "C", {3.0f, 0.2f, 0}}});
  mc::init_err_molec();
  // The upper limit 1.6 admits the bonds A-B (1.5) and B-C (about 1.51) and excludes A-C (about
  // 3.01).
  mc::create_connectivity_cartesian(m, std::nullopt, 1.6f);
  ASSERT_FALSE(mc::Err_Molec);
  EXPECT_EQ(conn(m, 2), (crystlib::vec3i{1, 0, 0}));
  EXPECT_EQ(conn(m, 3), (crystlib::vec3i{2, 1, 0}));

  struct Case {
    std::string s1, s2;
    float d;
    std::optional<float> dmin, dmax;
    bool bonded;
  };
  // The default limits are 0.6 and 3.0, both inclusive. The limits 2.0 and 1.0 leave no possible
  // distance, while equal limits of 1.0 still accept exactly 1.0. The exclusion of H-H pairs
  // ignores a leading blank but depends on case, so "h" and "D" count as other elements.
  const std::vector<Case> cases = {
      {"C", "O", 0.6f, {}, {}, true},       {"C", "O", 3.0f, {}, {}, true},     {"C", "O", 0.59f, {}, {}, false},
      {"C", "O", 3.01f, {}, {}, false},     {"H", "H", 0.74f, {}, {}, false},   {" H", "H", 0.74f, {}, {}, false},
      {"h", "H", 0.74f, {}, {}, true},      {"D", "H", 0.74f, {}, {}, true},    {"C", "O", 1.2f, 2.0f, 1.0f, false},
      {"C", "O", 1.0f, 1.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    mc::mol_model_type d = cartesian({{"A", c.s1, {0, 0, 0}}, {"B", c.s2, {c.d, 0, 0}}});
    mc::init_err_molec();
    mc::create_connectivity_cartesian(d, c.dmin, c.dmax);
    // With two atoms, the absence of an error is the same as a bond having been found, because
    // atom 2 has no other possible partner.
    EXPECT_EQ(!mc::Err_Molec, c.bonded) << c.s1 << "-" << c.s2 << " " << c.d;
    if (c.bonded) {
      EXPECT_EQ(conn(d, 2), (crystlib::vec3i{1, 0, 0}));
    }
  }
}

TEST(Connectivity, Failures) {
  // Two separate water molecules: renumbered, then no bonded atom before one.
  mc::mol_model_type w = cartesian({{"O1", "O", {0, 0, 0}},
                                    {"H1", "H", {0.96f, 0, 0}},
                                    {"O2", "O", {10, 0, 0}},
                                    {"H2", "H", {10.96f, 0, 0}},
                                    {"H3", "H", {-0.24f, 0.93f, 0}}});
  mc::init_err_molec();
  mc::create_connectivity_cartesian(w);
  // The error does not undo the renumbering. H2 now stands fourth, its one bonded atom O2 comes
  // after it, and so its index stays zero.
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Connectivity: Some Index are zeros");
  EXPECT_EQ(names(w), "O1 H1 H3 H2 O2");  // row by row: row 3 lists H2, row 4 O2
  EXPECT_EQ(w.NumAtoms, 5);

  // Bonds 1-3, 2-4, 4-5, 3-5: order 1, 3, 4, 5, 2 (row by row, not breadth first).
  mc::mol_model_type r;
  // Row 1 of the bond table adds atom 3, row 2 adds 4, row 3 adds 5 and row 4 adds 2. Atom 4 thus
  // comes before both of its partners, 2 and 5, and the call reports an error although the five
  // atoms form one connected chain.
  r = cartesian({{"A1", "C", {0, 0, 0}},
                 {"A2", "C", {6.0f, 2.0f, 0}},
                 {"A3", "C", {1.5f, 0, 0}},
                 {"A4", "C", {4.5f, 1.0f, 0}},
                 {"A5", "C", {3.0f, 0, 0}}});
  mc::init_err_molec();
  mc::create_connectivity_cartesian(r, std::nullopt, 2.0f);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Connectivity: Some Index are zeros");
  EXPECT_EQ(names(r), "A1 A3 A4 A5 A2");

  // An atom without any bond is neither lost nor read past.
  mc::mol_model_type lone = cartesian({{"C1", "C", {0, 0, 0}}, {"X", "C", {50, 0, 0}}, {"C2", "C", {1.5f, 0, 0}}});
  mc::init_err_molec();
  mc::create_connectivity_cartesian(lone);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Connectivity: Some Index are zeros");
  // X appears in no row of the bond table and is put at the end, where its zero index causes the
  // error.
  EXPECT_EQ(names(lone), "C1 C2 X");

  // Not Cartesian: nothing changes.
  for (const char* k : {"c", "F", "S", "Z"}) {
    // In Cartesian mode this molecule would become H1 O H2, so unchanged names show that the call
    // stopped before any renumbering. The kind is compared with regard to case: "c" is refused.
    mc::mol_model_type m = cartesian({{"H1", "H", {0, 0, 0}}, {"H2", "H", {0.7f, 0, 0}}, {"O", "O", {0, 1, 0}}});
    m.CoorKind = k;
    const mc::mol_model_type before = m;
    mc::init_err_molec();
    mc::create_connectivity_cartesian(m);
    EXPECT_EQ(mc::Err_Mess_Molec, "Error in Connectivity: the input molecule is not in Cartesian coordinates");
    EXPECT_EQ(names(m), names(before));
  }

  // One atom; no atom at all.
  mc::mol_model_type one = cartesian({{"C1", "C", {1, 1, 1}}});
  // An old index that the call has to clear, even though there is nothing to connect.
  one.Conn(1, 1) = 5;
  mc::init_err_molec();
  mc::create_connectivity_cartesian(one);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(conn(one, 1), (crystlib::vec3i{0, 0, 0}));
  mc::mol_model_type none;
  // This record was never sized. It needs the kind "C" to get past the coordinate check and reach
  // the case without atoms.
  none.CoorKind = "C";
  mc::create_connectivity_cartesian(none);
  EXPECT_FALSE(mc::Err_Molec);
}

// ---------------------------------------------------------------- atom order

mc::mol_model_type chain5() {
  // Five atoms linked by unit steps, with a right angle at each inner atom. The first three are
  // therefore not on one line and can define a frame.
  return cartesian({{"A1", "C", {0, 0, 0}},
                    {"A2", "C", {1, 0, 0}},
                    {"A3", "C", {1, 1, 0}},
                    {"A4", "C", {1, 1, 1}},
                    {"A5", "C", {2, 1, 1}}});
}

TEST(FixOrder, MovesAndRenumbering) {
  struct Case {
    int o, x, p;
    std::string order;
  };
  // The three named atoms come first, in the order origin, x axis, plane; the others follow in
  // their old order. For 2, 5, 1 the atoms 3 and 4 are left over, which gives A2 A5 A1 A3 A4.
  for (const Case& c : std::vector<Case>{{1, 2, 3, "A1 A2 A3 A4 A5"},
                                         {3, 1, 2, "A3 A1 A2 A4 A5"},
                                         {5, 4, 3, "A5 A4 A3 A1 A2"},
                                         {2, 5, 1, "A2 A5 A1 A3 A4"}}) {
    mc::mol_model_type m = chain5();
    // An error from an earlier call must be cleared by a successful one.
    mc::set_err_molec("stale");
    mc::fix_order(m, nullptr, c.o, c.x, c.p);
    EXPECT_FALSE(mc::Err_Molec);
    EXPECT_EQ(names(m), c.order);
  }

  // Chain with its connectivity: each atom still names the same atoms.
  mc::mol_model_type m = cartesian({{"A1", "C", {}}, {"A2", "C", {}}, {"A3", "C", {}}, {"A4", "C", {}}});
  const int cols[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) m.Conn(k, i) = cols[i - 1][k - 1];
  // ConnSet decides whether fix_order treats the numbers in Conn as atom numbers to be translated.
  m.ConnSet = true;
  mc::mol_model_type out;
  // Old atoms 4, 3, 2, 1 become 1, 2, 3, 4. The column {3, 2, 1} of old atom 4 therefore moves to
  // the first place and reads {2, 3, 4}. These indices now point to later atoms: the call renames
  // the references and does not build a new connectivity.
  mc::fix_order(m, &out, 4, 3, 2);
  EXPECT_EQ(names(out), "A4 A3 A2 A1");
  EXPECT_EQ(conn(out, 1), (crystlib::vec3i{2, 3, 4}));
  EXPECT_EQ(conn(out, 2), (crystlib::vec3i{3, 4, 0}));
  EXPECT_EQ(conn(out, 3), (crystlib::vec3i{4, 0, 0}));
  EXPECT_EQ(conn(out, 4), (crystlib::vec3i{0, 0, 0}));
  EXPECT_EQ(names(m), "A1 A2 A3 A4");  // the input is kept
  EXPECT_EQ(conn(m, 4), (crystlib::vec3i{3, 2, 1}));
  m.ConnSet = false;
  // With ConnSet off, the columns still move with their atoms but keep their old numbers, so the
  // first one stays {3, 2, 1}.
  mc::fix_order(m, nullptr, 4, 3, 2);
  EXPECT_EQ(conn(m, 1), (crystlib::vec3i{3, 2, 1}));  // moved unchanged
  EXPECT_EQ(conn(m, 4), (crystlib::vec3i{0, 0, 0}));
}

TEST(FixOrder, Failures) {
  struct Case {
    int o, x, p;
    std::string message;
  };
  // In {2, 2, 2} all three atoms coincide, and the message about origin and X axis is expected, so
  // that pair is compared first. The molecule has atoms 1 to 5, which makes 6, 0 and -1 invalid.
  for (const Case& c : std::vector<Case>{
           {2, 2, 2, "The atom defining origin and X axis is the same"},
           {1, 2, 1, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
           {1, 3, 3, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
           {6, 1, 2, "Error in Fix_Order: the atoms defining the frame are not atoms of the molecule"},
           {1, 2, -1, "Error in Fix_Order: the atoms defining the frame are not atoms of the molecule"},
           {0, 1, 2, "Error in Fix_Order: the atoms defining the frame are not atoms of the molecule"}}) {
    mc::mol_model_type m = chain5();
    // The output record starts filled, so that the checks below can tell clearing it from leaving
    // it untouched.
    mc::mol_model_type out = chain5();
    mc::fix_order(m, &out, c.o, c.x, c.p);
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
    EXPECT_EQ(names(m), "A1 A2 A3 A4 A5");
    EXPECT_EQ(out.NumAtoms, 0);  // the second record lost its arrays
    EXPECT_FALSE(out.AtName.allocated());
  }
  // A molecule without atoms: an error only with a second record.
  mc::mol_model_type empty;
  mc::mol_model_type out;
  mc::fix_order(empty, &out);
  EXPECT_EQ(mc::Err_Mess_Molec, "Error in Fix_Order: The optional variable was not dimensioned!");
  // Besides being accepted, this call has to clear the error left by the one before.
  mc::fix_order(empty);
  EXPECT_FALSE(mc::Err_Molec);
  // Two atoms with the default third atom: nothing to move, no error.
  mc::mol_model_type two = cartesian({{"A", "C", {}}, {"B", "C", {}}});
  mc::fix_order(two, nullptr, 2, 1);
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(names(two), "B A");
}

// ---------------------------------------------------------------- Cartesian frame

TEST(FixOrientCartesian, StandardFrameOfThreeAtoms) {
  // Coordinates without any symmetry, so that swapped axes or a wrong sign change the result.
  mc::mol_model_type m = cartesian({{"A1", "C", {0.3f, 1.2f, -0.4f}},
                                    {"A2", "C", {1.1f, 2.0f, 0.5f}},
                                    {"A3", "C", {-0.6f, 1.9f, 0.8f}},
                                    {"A4", "C", {0.2f, -0.7f, 1.4f}},
                                    {"A5", "C", {2.2f, 0.1f, -1.0f}}});
  const mc::mol_model_type in = m;
  mc::mol_model_type out;
  crystlib::mat3f axes;
  mc::set_err_molec("stale");
  // Atom 4 becomes the origin, atom 2 gives the x axis and atom 5 the xy plane. Since an output
  // record is passed, m itself must keep its order.
  mc::fix_orient_cartesian(m, &out, 4, 2, 5, &axes);
  ASSERT_FALSE(mc::Err_Molec) << mc::Err_Mess_Molec;
  EXPECT_EQ(names(m), names(in));
  EXPECT_EQ(names(out), "A4 A2 A5 A1 A3");
  EXPECT_EQ(out.I_coor(1, 1), 0.0f);
  EXPECT_NEAR(out.I_coor(2, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(out.I_coor(3, 2), 0.0f, 1e-6f);
  // The zeros alone would leave the directions of the axes open. The two positive signs fix them:
  // the second atom lies on +x and the third on the +y side.
  EXPECT_GT(out.I_coor(1, 2), 0.0f);
  EXPECT_NEAR(out.I_coor(3, 3), 0.0f, 1e-6f);
  EXPECT_GT(out.I_coor(2, 3), 0.0f);
  // Distances kept; axes orthonormal and right-handed; incoming = origin + axes new.
  const int old_of[6] = {0, 4, 2, 5, 1, 3};
  for (int i = 1; i <= 5; ++i)
    for (int j = i + 1; j <= 5; ++j) EXPECT_NEAR(dist(out, i, j), dist(in, old_of[i], old_of[j]), 2e-6f);
  // The distances would also survive a mirror image. The determinant +1 rules that out.
  EXPECT_NEAR(crystlib::math_3d::determ_a_r(axes), 1.0f, 1e-6f);
  for (int i = 1; i <= 5; ++i) {
    const vec3f y{out.I_coor(1, i), out.I_coor(2, i), out.I_coor(3, i)};
    // The columns of axes are the new axes in the old coordinates, so axes * y turns a new
    // position back. Adding the old position of atom 4, the origin, must then give the incoming
    // coordinates.
    const vec3f back = crystlib::matmul(axes, y);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(back(k) + in.I_coor(k, 4), in.I_coor(k, old_of[i]), 2e-6f);
  }
  // Once in its frame the molecule stays there.
  mc::mol_model_type again = out;
  // Without atom numbers, atoms 1, 2 and 3 define the frame. After the first call these are the
  // former atoms 4, 2 and 5, so the second call finds its frame already in place.
  mc::fix_orient_cartesian(again);
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(again.I_coor(k, i), out.I_coor(k, i), 2e-6f);
}

TEST(FixOrientCartesian, DegenerateFramesAreErrors) {
  const std::string line = "Error in Fix_Orient_Cartesian: the three atoms of the frame coincide or lie on one line";
  struct Case {
    std::vector<atom_spec> atoms;
    std::string message;
  };
  // Besides the molecule with too few atoms, the cases are: the second atom at the origin atom,
  // three atoms on a diagonal line, and the third atom at the origin atom. In each of these three
  // no plane is defined.
  const std::vector<Case> cases = {
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {1, 0, 0}}},
       "Error in Fix_Orient_Cartesian: at least three atoms are needed to define the frame"},
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {0, 0, 0}}, {"C", "C", {0, 1, 0}}}, line},
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {1, 1, 1}}, {"C", "C", {2, 2, 2}}}, line},
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {1, 0, 0}}, {"C", "C", {0, 0, 0}}}, line},
  };
  for (const Case& c : cases) {
    mc::mol_model_type m = cartesian(c.atoms);
    const mc::mol_model_type in = m;
    // The marker 7 shows that axes is not written when the frame is refused, just as the
    // coordinates of m must stay as they were.
    crystlib::mat3f axes = crystlib::mat3f::filled(7.0f);
    mc::fix_orient_cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &axes);
    EXPECT_EQ(mc::Err_Mess_Molec, c.message);
    EXPECT_EQ(m.I_coor, in.I_coor);
    EXPECT_EQ(axes(1, 1), 7.0f);
  }
  mc::mol_model_type m = chain5();
  mc::fix_orient_cartesian(m, nullptr, 2, 2);
  // The choice of atoms is checked as in fix_order, and the caller sees that message unchanged.
  EXPECT_EQ(mc::Err_Mess_Molec, "The atom defining origin and X axis is the same");
}

}  // namespace
