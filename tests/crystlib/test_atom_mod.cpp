// Atom module: records and lists, bond labels, atoms of the unit cell,
// equivalent positions, merge with map peaks and the atom listings.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"

using namespace crystlib;
using namespace crystlib::atom_module;

namespace {

// abc holds the three cell lengths and ang the three angles in degrees; set_crystal_cell fills the
// record from them.
Cell_Type make_cell(vec3f abc, vec3f ang) {
  Cell_Type c;
  crystal_types::set_crystal_cell(abc, ang, c);
  return c;
}

// ---------------------------------------------------------------- records and lists

TEST(AtomRecords, DefaultAtomAndMagneticBlock) {
  // Lab, Occ, X and Utype get other values first, so their checks fail unless init_atom_type
  // really resets them. The reset multiplicity is 1, while the occupancy goes to 0.
  atom_type a;
  a.Lab = "Fe1";
  a.Occ = 0.5f;
  a.X = {0.1f, 0.2f, 0.3f};
  a.Utype = "beta";
  init_atom_type(a);
  EXPECT_EQ(a.Lab, "");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.Mult, 1);
  EXPECT_EQ(a.Occ, 0.0f);
  EXPECT_EQ(a.Utype, "none");
  EXPECT_EQ(a.ThType, "isotr");
  EXPECT_EQ(a.X, vec3f{});
  EXPECT_EQ(a.Z, 0);

  matom_type m;
  m.Lab = "Mn";
  m.MagN = 3;
  // Elements away from the start of each array are set, so a reset that cleared only the first
  // entries would be noticed.
  m.MagC3(12, 12) = 1.0f;
  m.MagV6(3, 12) = 2.0f;
  init_matom_type(m);
  EXPECT_EQ(m.Lab, "");
  EXPECT_EQ(m.Mult, 1);
  EXPECT_EQ(m.MagN, 0);
  EXPECT_EQ(m.MagC3(12, 12), 0.0f);
  EXPECT_EQ(m.MagV6(3, 12), 0.0f);
}

TEST(AtomRecords, AllocateReleaseAndReallocate) {
  atom_set_type A;
  EXPECT_FALSE(A.atom.allocated());
  // A count of 0 still allocates, so allocated() tells an empty list from one that was never sized
  // or has been released.
  allocate_atom_list(0, A);
  EXPECT_EQ(A.natoms, 0);
  EXPECT_TRUE(A.atom.allocated());
  EXPECT_EQ(A.atom.size(), 0);

  allocate_atom_list(7, A);
  A.atom(3).Occ = 2.0f;
  A.atom(3).Lab = "O1";
  // Releasing frees the array but leaves natoms at 7. Code that loops up to natoms must therefore
  // make sure the array is allocated first.
  deallocate_atom_list(A);
  EXPECT_EQ(A.natoms, 7);
  EXPECT_FALSE(A.atom.allocated());
  deallocate_atom_list(A);  // releasing an unallocated list does nothing
  EXPECT_EQ(A.natoms, 7);

  allocate_atom_list(2, A);
  A.atom(1).Lab = "X";
  // Sizing an allocated list again does not carry its atoms over: the label "X" is gone and all
  // five atoms have the default values.
  allocate_atom_list(5, A);
  ASSERT_EQ(A.atom.size(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(A.atom(i).Lab, "");
    EXPECT_EQ(A.atom(i).Mult, 1);
    EXPECT_EQ(A.atom(i).Occ, 0.0f);
  }

  // A negative count gives an array without elements and keeps the count.
  allocate_atom_list(-3, A);
  EXPECT_EQ(A.natoms, -3);
  EXPECT_EQ(A.atom.size(), 0);

  // The magnetic list follows the same rules: its atoms start from the defaults, and natoms
  // survives the release.
  matom_set_type M;
  allocate_matom_list(3, M);
  ASSERT_EQ(M.atom.size(), 3);
  EXPECT_EQ(M.atom(3).ThType, "isotr");
  EXPECT_EQ(M.atom(3).MagIdx(12), 0);
  deallocate_matom_list(M);
  EXPECT_EQ(M.natoms, 3);
  EXPECT_FALSE(M.atom.allocated());
}

TEST(AtomRecords, UequivOfList) {
  Cell_Type cubic = make_cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f});
  atom_set_type A;
  allocate_atom_list(0, A);
  atom_uequi_list(cubic, A);  // nothing to do
  allocate_atom_list(2, A);
  // In a cubic cell Ueq is the mean of the first three terms: atom 1 gives 0.01 and atom 2 gives
  // (0.01 + 0.02 + 0.03) / 3 = 0.02.
  A.atom(1).U = {0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f};
  A.atom(2).U = {0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f};
  A.atom(2).Utype = "beta";  // the terms are taken as U all the same
  atom_uequi_list(cubic, A);
  EXPECT_NEAR(A.atom(1).Ueq, 0.01f, 1e-8f);
  EXPECT_NEAR(A.atom(2).Ueq, 0.02f, 1e-8f);
}

TEST(AtomRecords, BondLabels) {
  struct Case {
    const char* l1;
    const char* l2;
    const char* bond;  // without trailing blanks
  };
  // A label counts up to its "_", or whole without one. The first is cut or padded to four
  // characters and the second follows: "Oxygen1_2" and "Fe_1" give "Oxyg" + "Fe", while "_3"
  // leaves four blanks before "O1".
  const Case cases[] = {
      {"Fe1_2", "O3_5", "Fe1 O3"},
      {"Oxygen1_2", "Fe_1", "OxygFe"},
      {"Cu", "S1", "Cu  S1"},
      {"Cu", "S12_a", "Cu  S12"},
      {"_3", "O1_1", "    O1"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wrt_lab(c.l1, c.l2), c.bond) << c.l1 << " " << c.l2;

  // equiv_atm compares the text before "_" of both atoms with the two halves of the bond label, in
  // either order. The text only has to be found in a half, not equal it, so O1 is accepted for O12
  // but O4 is not for O3.
  const std::string fe_o3 = wrt_lab("Fe1_2", "O3_5");
  const std::string fe_o12 = wrt_lab("Fe1_2", "O12_3");
  EXPECT_TRUE(equiv_atm("O3_1", "Fe1_2", fe_o3));     // the pair in the other order
  EXPECT_TRUE(equiv_atm("Fe1_7", "O3_2", fe_o3));     // the same order
  EXPECT_TRUE(equiv_atm("O1_1", "Fe1_2", fe_o12));    // O1 matches the half holding O12
  EXPECT_FALSE(equiv_atm("O4_1", "Fe1_2", fe_o3));
  EXPECT_FALSE(equiv_atm("Fe1", "O3_5", fe_o3));      // no "_" in Fe1
  EXPECT_FALSE(equiv_atm("Fe1_2", "O3", fe_o3));
  EXPECT_TRUE(equiv_atm("_1", "Fe1_2", fe_o3));       // an empty part matches any half
  EXPECT_TRUE(equiv_atm("Fe1_2", "O3_5", "Fe1 O3  "));  // bond label with its blanks
}

}  // namespace

// ---------------------------------------------------------------- cell-atom record

#include "atom_groups_fixture.h"

namespace {

using atom_fixture::capture;
using atom_fixture::same_site;
namespace cs = crystlib::crystallographic_symmetry;

// The fields not passed in keep the defaults of allocate_atom_list, so the atom is active and has
// multiplicity 1.
atom_set_type one_atom(const std::string& lab, vec3f x, float occ = 1.0f) {
  atom_set_type A;
  allocate_atom_list(1, A);
  A.atom(1).Lab = lab;
  A.atom(1).X = x;
  A.atom(1).Occ = occ;
  return A;
}

TEST(AtomsCell, AllocationSizesAndClearing) {
  struct Case {
    float dmax;
    int max_neighbours;
  };
  // The room for neighbours grows about as the cube of dmax: from 3 to 4 it goes from 15 to 36, a
  // factor of 2.4 against (4/3)^3 = 2.37. At dmax 1 that rule would give less than one, yet the
  // room is 8, so a lower limit applies.
  for (const Case c : {Case{3.0f, 15}, Case{4.0f, 36}, Case{1.0f, 8}}) {
    cell_atom_set_type Ac;
    allocate_atoms_cell(2, 4, c.dmax, Ac);
    EXPECT_EQ(Ac.nat, 8);
    EXPECT_EQ(Ac.noms.size(), 8);
    EXPECT_EQ(Ac.xyz.size(1), 3);
    EXPECT_EQ(Ac.xyz.size(2), 8);
    EXPECT_EQ(Ac.var_free.size(1), 10);
    EXPECT_EQ(Ac.neighb.size(), 8);
    EXPECT_EQ(Ac.neighb_atom.size(1), 8);
    EXPECT_EQ(Ac.neighb_atom.size(2), c.max_neighbours) << c.dmax;
    EXPECT_EQ(Ac.distance.size(2), c.max_neighbours);
    EXPECT_EQ(Ac.trans.size(1), 3);
    EXPECT_EQ(Ac.trans.size(3), c.max_neighbours);
    // The lists of distinct distances are flat, with one place for each atom and neighbour: 8 * 15
    // = 120 elements at dmax 3.
    EXPECT_EQ(Ac.ddist.size(), 8 * c.max_neighbours);
    EXPECT_EQ(Ac.ddlab.size(), 8 * c.max_neighbours);
  }

  // Sizing again keeps the shapes but clears everything except n_ddist.
  cell_atom_set_type Ac;
  allocate_atoms_cell(1, 2, 3.0f, Ac);
  Ac.noms(1) = "Fe1";
  Ac.xyz(3, 2) = 0.5f;
  Ac.trans(3, 2, 15) = 1.0f;
  // Element 30 is the last one for 2 atoms with 15 neighbours each, so a partial clearing would
  // show here.
  Ac.ddlab(30) = "Fe1 O1";
  Ac.n_ddist = 4;
  // nat becomes 3 * 2 = 6 although the arrays still have room for 2 atoms. After sizing a record
  // twice without a release, the array sizes and not nat are the bounds to use.
  allocate_atoms_cell(3, 2, 3.0f, Ac);
  EXPECT_EQ(Ac.nat, 6);
  EXPECT_EQ(Ac.noms.size(), 2);
  EXPECT_EQ(Ac.neighb_atom.size(2), 15);
  EXPECT_EQ(Ac.noms(1), "");
  EXPECT_EQ(Ac.xyz(3, 2), 0.0f);
  EXPECT_EQ(Ac.trans(3, 2, 15), 0.0f);
  EXPECT_EQ(Ac.ddlab(30), "");
  EXPECT_EQ(Ac.n_ddist, 4);

  deallocate_atoms_cell(Ac);
  EXPECT_EQ(Ac.nat, 6);
  EXPECT_FALSE(Ac.noms.allocated());
  EXPECT_FALSE(Ac.ddlab.allocated());
  // After the release the new shapes take effect: 6 atoms, and 6 * 15 = 90 distances.
  allocate_atoms_cell(3, 2, 3.0f, Ac);
  EXPECT_EQ(Ac.noms.size(), 6);
  EXPECT_EQ(Ac.ddist.size(), 6 * 15);
}

TEST(AtomsCell, CopiesBetweenRecordAndList) {
  cell_atom_set_type Ac;
  allocate_atoms_cell(2, 1, 1.0f, Ac);
  Ac.noms(1) = "Fe1_1";
  Ac.noms(2) = "O";
  Ac.xyz(1, 2) = 0.25f;
  Ac.charge(1) = 3.0f;
  Ac.moment(2) = 4.5f;
  Ac.var_free(10, 2) = 7.0f;

  // The list has one atom more than the record and values that differ from the defaults. This
  // shows which fields the copy overwrites and that atom 3 is left alone.
  atom_set_type A;
  allocate_atom_list(3, A);
  for (int i = 1; i <= 3; ++i) {
    A.atom(i).Occ = 0.3f;
    A.atom(i).Biso = 1.5f;
    A.atom(i).Mult = 6;
    A.atom(i).Z = 26;
    A.atom(i).Utype = "beta";
  }
  // err_atmd is a flag shared by the whole module, so it is cleared here to keep an earlier
  // failure from being read as one of this copy.
  init_err_atmd();
  // The chemical symbol is taken from the leading letters of the label, "Fe1_1" giving "Fe".
  // Occupancy, Biso, multiplicity and Z have no source in the record and are set to 1, 0, 1 and 0;
  // natoms drops to 2 while the array keeps three elements.
  atoms_cell_to_list(Ac, A);
  EXPECT_FALSE(err_atmd);
  EXPECT_EQ(A.natoms, 2);
  EXPECT_EQ(A.atom(1).Lab, "Fe1_1");
  EXPECT_EQ(A.atom(1).ChemSymb, "Fe");
  EXPECT_EQ(A.atom(2).ChemSymb, "O");
  EXPECT_EQ(A.atom(2).X, (vec3f{0.25f, 0, 0}));
  EXPECT_EQ(A.atom(1).Charge, 3.0f);
  EXPECT_EQ(A.atom(2).Moment, 4.5f);
  EXPECT_EQ(A.atom(2).VarF(10), 7.0f);
  EXPECT_EQ(A.atom(1).Occ, 1.0f);
  EXPECT_EQ(A.atom(1).Biso, 0.0f);
  EXPECT_EQ(A.atom(1).Mult, 1);
  EXPECT_EQ(A.atom(1).Z, 0);
  EXPECT_EQ(A.atom(1).Utype, "beta");  // not a field of the copy
  EXPECT_EQ(A.atom(3).Occ, 0.3f);      // beyond nat: untouched

  // Back into a record: charges and moments stay as the record had them.
  A.atom(1).Lab = "Cu";
  A.atom(1).Charge = -1.0f;
  A.atom(2).X = {0.1f, 0.2f, 0.3f};
  A.atom(2).VarF(1) = 2.0f;
  // Labels, positions and the VarF numbers go back into the record. The charge of -1 set in the
  // list does not, so the record still holds 3.
  atom_list_to_cell(A, Ac);
  EXPECT_FALSE(err_atmd);
  EXPECT_EQ(Ac.nat, 2);
  EXPECT_EQ(Ac.noms(1), "Cu");
  EXPECT_EQ(Ac.xyz(2, 2), 0.2f);
  EXPECT_EQ(Ac.var_free(1, 2), 2.0f);
  EXPECT_EQ(Ac.charge(1), 3.0f);
  EXPECT_EQ(Ac.moment(2), 4.5f);

  // Receivers without room are refused, unchanged.
  atom_set_type small;
  // One place for the two atoms of the record: the copy must stop before it changes natoms or any
  // atom.
  allocate_atom_list(1, small);
  atoms_cell_to_list(Ac, small);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(small.natoms, 1);
  EXPECT_EQ(small.atom(1).Occ, 0.0f);
  // The other direction: three atoms in the list against a record sized for two.
  allocate_atom_list(3, A);
  atom_list_to_cell(A, Ac);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(Ac.nat, 2);
  EXPECT_EQ(Ac.noms(1), "Cu");
  // Clears the shared flag so that the error provoked here does not reach the tests that run after
  // this one.
  init_err_atmd();
}

// ---------------------------------------------------------------- expansion to the cell

TEST(AtomsCell, ExpansionInPMinus1) {
  const group_symmetry_type& p1b = atom_fixture::group(2);
  // With Centred equal to 2 the centre lies at the origin, and the expected images below rely on
  // that: x goes to -x.
  ASSERT_EQ(p1b.Centred, 2);
  struct Case {
    vec3f x;
    std::vector<vec3f> images;
    float occ1;
  };
  // occ1 is the input occupancy of 0.5 times the number of operators that give the same image. In
  // a general position each of the two images comes from one operator and keeps 0.5; on a centre
  // both operators give one image, which gets 2 * 0.5 = 1. Positions are reduced into the cell:
  // 1.25 becomes 0.25, and its inverse -0.25 becomes 0.75.
  const Case cases[] = {
      {{0.1f, 0.2f, 0.3f}, {{0.1f, 0.2f, 0.3f}, {0.9f, 0.8f, 0.7f}}, 0.5f},
      {{0, 0, 0}, {{0, 0, 0}}, 1.0f},
      {{0.5f, 0.5f, 0.5f}, {{0.5f, 0.5f, 0.5f}}, 1.0f},
      {{1.25f, -0.5f, 2.0f}, {{0.25f, 0.5f, 0.0f}, {0.75f, 0.5f, 0.0f}}, 0.5f},
      // An image just below a cell face and one on it are one atom.
      {{9.5367432e-07f, 0.5f, 0.0f}, {{9.5367432e-07f, 0.5f, 0.0f}}, 1.0f},
  };
  for (const Case& c : cases) {
    atom_set_type A = one_atom("Fe1", c.x, 0.5f);
    // A multiplicity of 2 and six different terms are set so that copied fields can be told from
    // reset ones: image 1 keeps the multiplicity of the atom, while the further image gets 1.
    A.atom(1).Mult = 2;
    A.atom(1).U = {1, 2, 3, 4, 5, 6};
    atom_set_type C;
    atlist1_extencell_atlist2(p1b, A, C, false);
    // This check ends the test on a mismatch, because the loop below indexes c.images by the
    // number of atoms found.
    ASSERT_EQ(C.natoms, static_cast<int>(c.images.size())) << c.x(1);
    ASSERT_EQ(C.atom.size(), C.natoms);
    for (int i = 1; i <= C.natoms; ++i) EXPECT_TRUE(same_site(C.atom(i).X, c.images[i - 1], 1e-6f)) << i;
    EXPECT_EQ(C.atom(1).Lab, "Fe1");
    EXPECT_EQ(C.atom(1).Mult, 2);
    EXPECT_EQ(C.atom(1).Occ, c.occ1);
    if (C.natoms == 2) {
      EXPECT_EQ(C.atom(2).Lab, "Fe1_2");
      EXPECT_EQ(C.atom(2).Mult, 1);
      EXPECT_EQ(C.atom(2).Occ, 0.5f);
      EXPECT_EQ(C.atom(2).U, A.atom(1).U);  // copied, not transformed
    }
  }
  // Image 1 is reduced into [0, 1).
  atom_set_type A = one_atom("O", {1.25f, -0.5f, 2.0f});
  atom_set_type C;
  atlist1_extencell_atlist2(p1b, A, C, false);
  // These coordinates are exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(C.atom(1).X, (vec3f{0.25f, 0.5f, 0.0f}));
}

TEST(AtomsCell, ExpansionOrderLabelsAndEmptyLists) {
  // Group 47 has 8 operators. O1 in a general position gives 8 images; the atom at (0, 0, z) gives
  // 2, each reached by 4 operators; the inactive atom gives none.
  const group_symmetry_type& pmmm = atom_fixture::group(47);
  atom_set_type A;
  allocate_atom_list(3, A);
  A.atom(1).Lab = "O1";
  A.atom(1).X = {0.1f, 0.2f, 0.3f};
  A.atom(2).Lab = "Skip";
  A.atom(2).Active = false;
  A.atom(3).Lab = "LongLabel9";  // ten characters: the images keep the label
  A.atom(3).X = {0.0f, 0.0f, 0.3f};
  atom_set_type C;
  atlist1_extencell_atlist2(pmmm, A, C, false);
  ASSERT_EQ(C.natoms, 8 + 2);
  EXPECT_EQ(C.atom(1).Lab, "O1");
  // The images of one atom stand together and in the order of the list. The first keeps the plain
  // label and the others count from 2, so atom 3 starts at place 9.
  for (int i = 2; i <= 8; ++i) EXPECT_EQ(C.atom(i).Lab, "O1_" + std::to_string(i));
  EXPECT_EQ(C.atom(9).Lab, "LongLabel9");
  EXPECT_EQ(C.atom(10).Lab, "LongLabel9");
  EXPECT_TRUE(same_site(C.atom(10).X, {0, 0, 0.7f}));
  EXPECT_EQ(C.atom(9).Occ, 4.0f * A.atom(3).Occ);

  // Labels hold ten characters. Nine leave room for the "_" but not for the number, so images 2 to
  // 8 all carry the same label.
  A.atom(1).Lab = "ninechars";
  atlist1_extencell_atlist2(pmmm, A, C, false);
  EXPECT_EQ(C.atom(2).Lab, "ninechars_");

  // Only inactive atoms, or none: an allocated list without atoms.
  A.atom(1).Active = A.atom(3).Active = false;
  atlist1_extencell_atlist2(pmmm, A, C, false);
  EXPECT_EQ(C.natoms, 0);
  EXPECT_TRUE(C.atom.allocated());
  allocate_atom_list(0, A);
  atlist1_extencell_atlist2(pmmm, A, C, true);
  EXPECT_EQ(C.natoms, 0);
  EXPECT_TRUE(C.atom.allocated());
}

TEST(AtomsCell, ExpansionOperatorsUsed) {
  // C2/c: the centring translation only with conven.
  const group_symmetry_type& c2c = atom_fixture::group(15);
  // In a general position C2/c has 8 sites in the conventional cell, and half of them follow from
  // the C centring. Leaving that translation out gives 4.
  atom_set_type A = one_atom("Si", {0.1f, 0.2f, 0.3f});
  atom_set_type C;
  atlist1_extencell_atlist2(c2c, A, C, false);
  EXPECT_EQ(C.natoms, 4);
  atlist1_extencell_atlist2(c2c, A, C, true);
  EXPECT_EQ(C.natoms, 8);
  // Pnnn with the centre off the origin: the inverted images are applied
  // without conven too.
  const group_symmetry_type& pnnn1 = atom_fixture::group(48, "P n n n :1");
  ASSERT_EQ(pnnn1.Centred, 0);
  atlist1_extencell_atlist2(pnnn1, A, C, false);
  EXPECT_EQ(C.natoms, 8);
  // The output list may be the input list.
  atlist1_extencell_atlist2(c2c, A, A, true);
  // Sizing a list resets its atoms, so the expansion must have read its input before it sizes the
  // output. Otherwise this call would lose the only atom.
  EXPECT_EQ(A.natoms, 8);
  EXPECT_EQ(A.atom(8).Lab, "Si_8");
}

// Every Wyckoff position of the 230 groups (and some other settings)
// expanded with all operators: as many atoms as its multiplicity, at the
// positions cctbx gives, sharing the occupancy of the operators.
TEST(AtomsCell, ExpansionAgainstCctbx) {
  int sites = 0, listed = 0;
  for (const auto& r : atom_fixture::groups()) {
    for (const auto& s : r.sites) {
      atom_set_type A = one_atom("X", s.x, 1.0f);
      atom_set_type C;
      atlist1_extencell_atlist2(r.g, A, C, true);
      ASSERT_EQ(C.natoms, s.mult) << r.g.SPG_Symb << " " << s.letter;
      // Each operator contributes the occupancy of 1 to the image it gives, so the sum is the
      // number of operators. With 192 operators and a multiplicity of 4, each image gets 48. These
      // are small whole numbers, which a float holds exactly, so equality can be tested.
      float occ = 0.0f;
      for (int i = 1; i <= C.natoms; ++i) occ += C.atom(i).Occ;
      EXPECT_EQ(occ, static_cast<float>(r.g.Multip)) << r.g.SPG_Symb << " " << s.letter;
      EXPECT_EQ(C.atom(C.natoms).Occ, static_cast<float>(r.g.Multip / s.mult));
      // Not every site of the fixture lists its positions; the others are checked by count and
      // occupancy alone. An image may match any listed position, so the order of the two lists
      // does not matter.
      if (!s.equiv.empty()) {
        for (int i = 1; i <= C.natoms; ++i) {
          bool found = false;
          for (const vec3f& y : s.equiv) found = found || same_site(C.atom(i).X, y);
          EXPECT_TRUE(found) << r.g.SPG_Symb << " " << s.letter << " image " << i;
        }
        ++listed;
      }
      ++sites;
    }
  }
  // The loops would pass without checking anything if the fixture were empty, so lower limits on
  // the number of sites and of listed sites are part of the test.
  EXPECT_GT(sites, 1700);
  EXPECT_GT(listed, 80);
}

// ---------------------------------------------------------------- equivalent positions

TEST(EquivalentPositions, SmallCases) {
  struct Case {
    int group;
    bool conv;
    vec3f x;
    int mult;
    std::vector<vec3f> positions;  // as stored
  };
  // The first position is stored as given, even outside the cell: (0.3, 1.7, -0.2) stays so. The
  // images are reduced, -0.25 becoming 0.75. Positions that differ by whole cell lengths count as
  // one, so (1, 0, 0) has multiplicity 1. In group 229 the body centring adds (0.5, 0.5, 0.5) only
  // when conv is true.
  const Case cases[] = {
      {1, false, {0.3f, 1.7f, -0.2f}, 1, {{0.3f, 1.7f, -0.2f}}},
      {1, true, {0.3f, 1.7f, -0.2f}, 1, {{0.3f, 1.7f, -0.2f}}},
      {2, false, {0.25f, 0.1f, 0.3f}, 2, {{0.25f, 0.1f, 0.3f}, {0.75f, 0.9f, 0.7f}}},
      {2, false, {0.5f, 0.5f, 0.5f}, 1, {{0.5f, 0.5f, 0.5f}}},
      {2, false, {1.0f, 0.0f, 0.0f}, 1, {{1.0f, 0.0f, 0.0f}}},
      {229, false, {0, 0, 0}, 1, {{0, 0, 0}}},
      {229, true, {0, 0, 0}, 2, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    atom_set_type A = one_atom("Fe1", c.x);
    A.atom(1).Charge = 3.0f;
    A.atom(1).Moment = 4.0f;
    cell_atom_set_type Ac;
    // One atom with two positions is enough, since 2 is the largest multiplicity in the table.
    allocate_atoms_cell(1, 2, 1.0f, Ac);
    // One call has two results: the multiplicity goes into the atom list and the positions go into
    // the record. The second argument asks for the listing and the third for the centring
    // translations.
    multi(6, false, c.conv, atom_fixture::group(c.group), A, Ac);
    EXPECT_FALSE(err_atmd);
    EXPECT_EQ(A.atom(1).Mult, c.mult) << c.group << " " << c.conv;
    ASSERT_EQ(Ac.nat, static_cast<int>(c.positions.size()));
    for (int n = 1; n <= Ac.nat; ++n) {
      // The number starts with the first position, even if it is the only one. This differs from
      // atlist1_extencell_atlist2, whose first image keeps the plain label.
      EXPECT_EQ(Ac.noms(n), "Fe1_" + std::to_string(n));
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Ac.xyz(j, n), c.positions[n - 1](j), 1e-6f);
      // Here charge and moment are copied to each position, unlike in atom_list_to_cell, which
      // leaves those of the record.
      EXPECT_EQ(Ac.charge(n), 3.0f);
      EXPECT_EQ(Ac.moment(n), 4.0f);
    }
  }
}

TEST(EquivalentPositions, LabelsAndRoom) {
  const group_symmetry_type& fm3m = atom_fixture::group(225);
  // The coordinates lie on no symmetry element, so the full multiplicity is reached: 48 operators
  // times 4 lattice points is 192, and 48 without the centring translations.
  atom_set_type A = one_atom("Fe1", {0.1234f, 0.2871f, 0.3617f});
  cell_atom_set_type Ac;
  allocate_atoms_cell(1, 192, 1.0f, Ac);
  multi(6, false, true, fm3m, A, Ac);
  EXPECT_EQ(A.atom(1).Mult, 192);
  ASSERT_EQ(Ac.nat, 192);
  EXPECT_EQ(Ac.noms(10), "Fe1_10");
  EXPECT_EQ(Ac.noms(192), "Fe1_192");
  multi(6, false, false, fm3m, A, Ac);
  EXPECT_EQ(A.atom(1).Mult, 48);

  // "Ninechars_1" has eleven characters and loses its number, so all 192 positions get the same
  // label.
  A.atom(1).Lab = "Ninechars";
  multi(6, false, true, fm3m, A, Ac);
  EXPECT_EQ(Ac.noms(1), "Ninechars_");
  EXPECT_EQ(Ac.noms(192), "Ninechars_");

  // A record without room for every position: an error, never a write
  // past its end.
  cell_atom_set_type small;
  // Room for 100 positions against the 192 needed. The call sets the error flag and nat stays
  // within the arrays of the record.
  allocate_atoms_cell(1, 100, 1.0f, small);
  multi(6, false, true, fm3m, A, small);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(small.nat, 100);
  init_err_atmd();

  // No atoms: nothing stored.
  allocate_atom_list(0, A);
  multi(6, false, true, fm3m, A, Ac);
  EXPECT_EQ(Ac.nat, 0);
}

// Mult of every Wyckoff position: the multiplicity of cctbx in the
// conventional cell, that divided by the centring translations otherwise.
TEST(EquivalentPositions, MultiplicitiesAgainstCctbx) {
  int sites = 0;
  for (const auto& r : atom_fixture::groups()) {
    atom_set_type A;
    // All Wyckoff positions of a group go into one list, so one call checks them together and nat
    // must be the sum of their multiplicities.
    allocate_atom_list(static_cast<int>(r.sites.size()), A);
    for (std::size_t i = 0; i < r.sites.size(); ++i) {
      A.atom(static_cast<int>(i) + 1).Lab = "A" + std::to_string(i);
      A.atom(static_cast<int>(i) + 1).X = r.sites[i].x;
    }
    // Room for the positions only (the neighbour arrays grow as the square).
    cell_atom_set_type Ac;
    // No site has more positions than the group has operators, so sites times operators is always
    // enough.
    const int room = A.natoms * r.g.Multip;
    // Just these four arrays are allocated. If multi is changed to fill another array of the
    // record, it has to be given room here as well.
    Ac.noms.allocate(room);
    Ac.xyz.allocate(3, room);
    Ac.charge.allocate(room);
    Ac.moment.allocate(room);
    multi(6, false, true, r.g, A, Ac);
    EXPECT_FALSE(err_atmd);
    int total = 0;
    for (std::size_t i = 0; i < r.sites.size(); ++i) {
      const int m = A.atom(static_cast<int>(i) + 1).Mult;
      EXPECT_EQ(m, r.sites[i].mult) << r.g.SPG_Symb << " " << r.sites[i].letter;
      // get_multip_pos works from the position and the group alone, which gives a second value to
      // compare with the one multi stored.
      EXPECT_EQ(m, cs::get_multip_pos(r.sites[i].x, r.g));
      total += m;
    }
    EXPECT_EQ(Ac.nat, total);
    // This second call overwrites the multiplicities, so those of the conventional cell had to be
    // read before it. The check multiplies by NumLat instead of dividing, because an integer
    // division could hide a remainder.
    multi(6, false, false, r.g, A, Ac);
    for (std::size_t i = 0; i < r.sites.size(); ++i)
      EXPECT_EQ(A.atom(static_cast<int>(i) + 1).Mult * r.g.NumLat, r.sites[i].mult)
          << r.g.SPG_Symb << " " << r.sites[i].letter;
    sites += A.natoms;
  }
  EXPECT_GT(sites, 1700);
}

TEST(EquivalentPositions, Listing) {
  atom_set_type A;
  allocate_atom_list(2, A);
  A.atom(1).Lab = "Fe1";
  A.atom(1).X = {0.25f, 0.1f, 0.3f};
  A.atom(1).Moment = 4.25f;
  A.atom(1).Charge = 3.0f;
  A.atom(2).Lab = "Oxygen1";
  A.atom(2).X = {0.5f, 0.5f, 0.5f};
  A.atom(2).Charge = -2.0f;
  cell_atom_set_type Ac;
  allocate_atoms_cell(2, 2, 1.0f, Ac);
  const auto lines = capture([&](int u) { multi(u, true, false, atom_fixture::group(2), A, Ac); });
  // Labels are printed in five characters, so the atom "Oxygen1" and its position both appear as
  // "Oxyge". That atom lies on a centre and has a single line; Fe1 has two. The title depends on
  // the third argument of multi.
  const std::vector<std::string> want = {
      "",
      "      LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ",
      "      =========================================== ",
      "",
      "",
      " => Equivalent positions of atom: Fe1  ",
      "       Fe1_1     0.25000   0.10000   0.30000   M =  4.250 Q =  3.000",
      "       Fe1_2     0.75000   0.90000   0.70000   M =  4.250 Q =  3.000",
      "",
      " => Equivalent positions of atom: Oxyge",
      "       Oxyge     0.50000   0.50000   0.50000   M =  0.000 Q = -2.000",
      "",
      "",
  };
  EXPECT_EQ(lines, want);

  allocate_atom_list(0, A);
  // Without atoms the title is still written, followed by no positions. Here the centring is asked
  // for, so the title names the conventional cell.
  const auto empty = capture([&](int u) { multi(u, true, true, atom_fixture::group(2), A, Ac); });
  const std::vector<std::string> want_empty = {
      "",
      "      LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
      "      =============================================== ",
      "",
      "",
      "",
  };
  EXPECT_EQ(empty, want_empty);
}

}  // namespace

// ---------------------------------------------------------------- listings

namespace {

// O1 isotropic; Fe with u_ij terms, one of them negative, inactive; Cu with
// beta terms.
atom_set_type listing_atoms() {
  atom_set_type A;
  allocate_atom_list(3, A);
  atom_type& o = A.atom(1);
  o.Lab = "O1";
  o.ChemSymb = "O";
  o.X = {0.1f, 0.2f, 0.3f};
  o.Biso = 0.5f;
  o.Occ = 1.0f;
  o.Mult = 4;
  o.Utype = "beta";  // isotropic: never in the anisotropic table
  atom_type& fe = A.atom(2);
  // Ten characters fill the label column of the listings; the structure input lines below cut this
  // label to "Fe12345".
  fe.Lab = "Fe12345678";
  fe.ChemSymb = "Fe";
  fe.ThType = "aniso";
  fe.Utype = "u_ij";
  // The negative first term makes the tensor non-positive definite, which leads to the message in
  // place of an R.M.S. value.
  fe.U = {-0.01f, 0.02f, 0.03f, 0, 0, 0};
  fe.Active = false;
  fe.Moment = 4.5f;
  fe.Charge = 3.0f;
  atom_type& cu = A.atom(3);
  cu.Lab = "Cu";
  cu.ThType = "aniso";
  cu.Utype = "beta";
  // The fourth term mixes the first two axes, so two of the eigenvectors do not lie along a cell
  // axis.
  cu.U = {0.002f, 0.003f, 0.004f, 0.0005f, 0, 0};
  // Standard deviations do not appear in the atom listings; the structure input lines write them
  // in brackets.
  cu.U_std = {0.0001f, 0, 0, 0, 0, 0};
  cu.X_Std = {0.0003f, 0, 0};
  return A;
}

const std::vector<std::string> listing_head = {
    "",
    "        Atoms information:",
    "        ------------------",
    "",
};

// a is taken by value, so the shared listing_head can be passed in without being changed.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(AtomListing, LevelsWithAndWithoutCell) {
  const Cell_Type cubic = make_cell({10, 10, 10}, {90, 90, 90});
  const atom_set_type A = listing_atoms();
  const std::vector<std::string> level0 = {
      "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult",
      "    " + std::string(75, '='),
      "    O1         O        0.1000    0.2000    0.3000    0.5000    1.0000        4",
      "    Fe12345678 Fe       0.0000    0.0000    0.0000    0.0000    0.0000        1",
      "    Cu                  0.0000    0.0000    0.0000    0.0000    0.0000        1",
  };
  // Level 1 adds moment, charge and the active flag, where "-" marks the inactive Fe atom.
  const std::vector<std::string> level1 = {
      "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult",
      "    " + std::string(102, '='),
      "    O1         O        0.1000    0.2000    0.3000    0.5000    1.0000    0.0000    0.0000              4",
      "    Fe12345678 Fe       0.0000    0.0000    0.0000    0.0000    0.0000    4.5000    3.0000     -        1",
      "    Cu                  0.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000              1",
  };
  const std::vector<std::string> aniso_head = {
      "",
      "",
      "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23",
      "    " + std::string(85, '='),
  };
  // Without a cell only conversions that need no cell lengths are written. U to B is a factor of 8
  // pi^2 = 78.9568, so -0.01 gives -0.789568. Beta terms depend on the cell, so Cu has its own
  // line alone.
  const std::vector<std::string> aniso_no_cell = {
      "    Fe12345678 u_ij   -0.010000    0.020000    0.030000    0.000000    0.000000    0.000000",
      "               B_ij   -0.789568    1.579137    2.368705    0.000000    0.000000    0.000000",
      "    Cu         beta    0.002000    0.003000    0.004000    0.000500    0.000000    0.000000",
  };
  // With a = 10, beta is 2 pi^2 U / a^2, so -0.01 gives -0.001974, and back for Cu 0.002 gives U =
  // 0.010132. Uequiv is the mean of the eigenvalues, (-0.01 + 0.02 + 0.03) / 3 = 0.0133, and
  // Bequiv is 78.9568 times that. The R.M.S. value is the square root of the eigenvalue: 0.02
  // gives 0.14142.
  const std::vector<std::string> aniso_cell = {
      "    Fe12345678 u_ij   -0.010000    0.020000    0.030000    0.000000    0.000000    0.000000",
      "               B_ij   -0.789568    1.579137    2.368705    0.000000    0.000000    0.000000",
      "               Beta   -0.001974    0.003948    0.005922    0.000000    0.000000    0.000000",
      "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)",
      "                 -0.01000          ---     1.00000    0.00000    0.00000   -> Matrix U non-positive definite!",
      "                  0.02000          ---(    0.00000    1.00000    0.00000)       0.14142",
      "                  0.03000          ---(    0.00000    0.00000    1.00000)       0.17321",
      "               Isotropic temperature factor Uequiv(A**2):   0.0133",
      "               Isotropic temperature factor Bequiv(A**2):   1.0528",
      "",
      "    Cu         beta    0.002000    0.003000    0.004000    0.000500    0.000000    0.000000",
      "               U_ij    0.010132    0.015198    0.020264    0.002533    0.000000    0.000000",
      "               B_ij    0.800000    1.200000    1.600000    0.200000    0.000000    0.000000",
      "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)",
      "                  0.00908          ---(    0.92388   -0.38268    0.00000)       0.09530",
      "                  0.01625          ---(   -0.38268   -0.92388   -0.00000)       0.12747",
      "                  0.02026          ---(    0.00000    0.00000    1.00000)       0.14235",
      "               Isotropic temperature factor Uequiv(A**2):   0.0152",
      "               Isotropic temperature factor Bequiv(A**2):   1.2000",
      "",
  };
  // A call without a level writes the same table as level 0.
  EXPECT_EQ(capture([&](int u) { write_atom_list(A, std::nullopt, u); }),
            joined(joined(joined(listing_head, level0), aniso_head), aniso_no_cell));
  EXPECT_EQ(capture([&](int u) { write_atom_list(A, 1, u, cubic); }),
            joined(joined(joined(listing_head, level1), aniso_head), aniso_cell));
  // Another level: no table, the anisotropic terms all the same.
  EXPECT_EQ(capture([&](int u) { write_atom_list(A, 2, u); }), joined(joined(listing_head, aniso_head), aniso_no_cell));
}

TEST(AtomListing, BijTermsAndListsWithoutAnisotropicAtoms) {
  const Cell_Type cubic = make_cell({10, 10, 10}, {90, 90, 90});
  atom_set_type A = one_atom("Mn", {0, 0, 0});
  A.atom(1).ThType = "aniso";
  A.atom(1).Utype = "b_ij";
  A.atom(1).U = {0.8f, 0.8f, 0.8f, 0, 0, 0};
  const auto lines = capture([&](int u) { write_atom_list(A, 3, u, cubic); });
  // The checks below read fixed places in lines, so a shorter listing must end the test here.
  ASSERT_GE(lines.size(), 12u);
  // Level 3 writes no atom table, so the first tensor line follows the four title lines and the
  // four lines of the anisotropic heading. From B = 0.8, U is 0.8 / 78.9568 = 0.010132 and beta is
  // 0.8 / (4 * 10^2) = 0.002.
  EXPECT_EQ(lines[8], "    Mn         b_ij    0.800000    0.800000    0.800000    0.000000    0.000000    0.000000");
  EXPECT_EQ(lines[9], "               U_ij    0.010132    0.010132    0.010132    0.000000    0.000000    0.000000");
  EXPECT_EQ(lines[10], "               Beta    0.002000    0.002000    0.002000    0.000000    0.000000    0.000000");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "               Isotropic temperature factor Bequiv(A**2):   0.8000");

  // A zero eigenvalue has its R.M.S., not the message.
  A.atom(1).U = {0.0f, 0.8f, 0.8f, 0, 0, 0};
  const auto zero = capture([&](int u) { write_atom_list(A, 3, u, cubic); });
  EXPECT_EQ(std::count_if(zero.begin(), zero.end(),
                          [](const std::string& l) { return l.find("non-positive") != std::string::npos; }),
            0);
  EXPECT_NE(std::find(zero.begin(), zero.end(),
                      "                  0.00000          ---(    1.00000    0.00000    0.00000)       0.00000"),
            zero.end());

  // An unknown kind of terms: no tensor line and no axes.
  A.atom(1).Utype = "none";
  // What remains is the title and the anisotropic heading, four lines each: the heading depends on
  // ThType, the lines below it on Utype.
  EXPECT_EQ(capture([&](int u) { write_atom_list(A, 3, u, cubic); }).size(), 4u + 4u);

  atom_set_type empty;
  allocate_atom_list(0, empty);
  // Four title lines plus the column names and the rule of the level 0 table; without an
  // anisotropic atom the second heading is left out.
  EXPECT_EQ(capture([&](int u) { write_atom_list(empty, 0, u); }).size(), 6u);
  EXPECT_EQ(capture([&](int u) { write_atoms_ocf(empty, u); }),
            std::vector<std::string>{"!     Atom   Type       x/a           y/b           z/c           Biso          Occ"});
}

TEST(AtomListing, StructureInputLines) {
  Cell_Type cell;
  // The two vectors at the end are the standard deviations of the lengths and of the angles; only
  // a and gamma have one.
  crystal_types::set_crystal_cell({10, 10, 10}, {90, 90, 90}, cell, std::nullopt, vec3f{0.00123f, 0, 0},
                                  vec3f{0, 0, 0.01f});
  group_symmetry_type g = atom_fixture::group(2);
  atom_set_type A = listing_atoms();
  A.atom(1).X(2) = -123.456789f;  // a value(esd) text wider than its field is cut
  A.atom(1).X_Std(2) = 0.0000123f;
  // A deviation is written in units of the last digit shown: 0.00123 gives 10.0000(12) and 0.0003
  // gives 0.0000(3). The anisotropic terms are written in their own kind, and the converted ones
  // follow on a line that starts with "!". Their deviations are converted too: 0.0001 in beta
  // becomes 0.0005 in U. Fe is written although it is inactive.
  const std::vector<std::string> want = {
      "!  Automatically generated OCF file (Write_OCF)",
      "!  ",
      "Cell  10.0000(12) 10.00000    10.00000    90.00000    90.00000    90.000(10) ",
      "Spgr  P -1                ",
      "!     Atom   Type       x/a           y/b           z/c           Biso          Occ",
      "Atom   O1     O       0.10000      -123.456787(12 0.30000       0.50000       1.00000      ",
      "Atom   Fe12345Fe      0.00000       0.00000       0.00000       0.00000       0.00000      ",
      "U_ij  -0.01000       0.02000       0.03000       0.00000       0.00000       0.00000      ",
      "!Beta  -0.00197       0.00395       0.00592       0.00000       0.00000       0.00000      ",
      "Atom   Cu             0.0000(3)     0.00000       0.00000       0.00000       0.00000      ",
      "Beta    0.00200(10)   0.00300       0.00400       0.00050       0.00000       0.00000      ",
      "!U_ij   0.0101(5)     0.01520       0.02026       0.00253       0.00000       0.00000      ",
  };
  const auto lines = capture([&](int u) { write_ocf(u, cell, g, A); });
  EXPECT_EQ(lines, want);
  // b_ij terms have no structure-input line.
  A.atom(3).Utype = "b_ij";
  // One heading, three atoms and the U_ij line of Fe. No cell is passed here, so there are no
  // converted lines.
  EXPECT_EQ(capture([&](int u) { write_atoms_ocf(A, u); }).size(), 1u + 3u + 1u);
}

// ---------------------------------------------------------------- merge with map peaks

farray<float, 2> peaks(std::initializer_list<std::array<float, 4>> cols) {
  // One column for each peak: rows 1 to 3 are the position and row 4 is the height, which becomes
  // the occupancy of an added peak.
  farray<float, 2> p(4, static_cast<int>(cols.size()));
  int j = 0;
  for (const auto& c : cols) {
    ++j;
    for (int i = 1; i <= 4; ++i) p(i, j) = c[i - 1];
  }
  return p;
}

TEST(MergePeaks, OrderNumberingAndChemicalSymbols) {
  const Cell_Type cell = make_cell({5, 5, 5}, {90, 90, 90});
  const group_symmetry_type& p1 = atom_fixture::group(1);
  const group_symmetry_type& p1b = atom_fixture::group(2);

  // No atoms: every peak, numbered in order, with its site multiplicity.
  atom_set_type none;
  allocate_atom_list(0, none);
  atom_set_type M;
  merge_atoms_peaks(cell, none, 3, peaks({{0.1f, 0.2f, 0.3f, 5}, {0, 0, 0, 4}, {0.5f, 0, 0.5f, 3}}), p1b, M);
  ASSERT_EQ(M.natoms, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(M.atom(i).Lab, "Pk_" + std::to_string(i));
    EXPECT_EQ(M.atom(i).ChemSymb, "**");
    // The heights 5, 4 and 3 come back as occupancies, which is 6 - i.
    EXPECT_EQ(M.atom(i).Occ, static_cast<float>(6 - i));
    EXPECT_TRUE(M.atom(i).Active);
  }
  // The multiplicity comes from the group: 2 in a general position and 1 for the peak on the
  // centre at the origin.
  EXPECT_EQ(M.atom(1).Mult, 2);
  EXPECT_EQ(M.atom(2).Mult, 1);

  // Atoms 2 and 4 meet peaks 3 and 1; the matched atoms come first.
  atom_set_type A;
  allocate_atom_list(4, A);
  // Each matching pair differs by 0.01 in x, which is 0.05 A in this cell of 5 A.
  const vec3f xs[4] = {{0.1f, 0.1f, 0.1f}, {0.3f, 0.3f, 0.3f}, {0.5f, 0.1f, 0.1f}, {0.7f, 0.2f, 0.2f}};
  for (int i = 1; i <= 4; ++i) {
    A.atom(i).Lab = "A" + std::to_string(i);
    A.atom(i).X = xs[i - 1];
    A.atom(i).Occ = 0.5f;
    A.atom(i).Mult = 7;
  }
  const auto pk = peaks({{0.71f, 0.2f, 0.2f, 9},
                         {0.9f, 0.9f, 0.0f, 8},
                         {0.31f, 0.3f, 0.3f, 7},
                         {0.0f, 0.6f, 0.6f, 6},
                         {0.9f, 0.5f, 0.0f, 5}});
  merge_atoms_peaks(cell, A, 5, pk, p1, M);
  ASSERT_EQ(M.natoms, 7);
  // The matched atoms keep the order of the list, not that of the peaks, and the unmatched atoms
  // follow. Then come peaks 2, 4 and 5, numbered by their place in the merged list and not by
  // their peak number. Two matches leave 4 + 5 - 2 = 7 entries.
  const char* labs[7] = {"A2", "A4", "A1", "A3", "Pk_5", "Pk_6", "Pk_7"};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(M.atom(i).Lab, labs[i - 1]);
  // The chemical symbol of a matched atom is replaced by the number of its peak, right-aligned in
  // two characters.
  EXPECT_EQ(M.atom(1).ChemSymb, " 3");
  EXPECT_EQ(M.atom(2).ChemSymb, " 1");
  EXPECT_EQ(M.atom(1).X, xs[1]);  // a matched atom keeps its own fields
  EXPECT_EQ(M.atom(1).Occ, 0.5f);
  EXPECT_EQ(M.atom(1).Mult, 7);
  EXPECT_EQ(M.atom(5).Occ, 8.0f);
  EXPECT_EQ(M.atom(6).X, (vec3f{0.0f, 0.6f, 0.6f}));
  EXPECT_EQ(M.atom(7).Occ, 5.0f);
  EXPECT_EQ(M.atom(7).Mult, 1);

  // The merged list may be the atom list itself.
  merge_atoms_peaks(cell, A, 5, pk, p1, A);
  EXPECT_EQ(A.natoms, 7);
  EXPECT_EQ(A.atom(7).Lab, "Pk_7");

  // No peaks: a copy of the atoms.
  merge_atoms_peaks(cell, M, 0, farray<float, 2>(4, 0), p1, A);
  EXPECT_EQ(A.natoms, 7);
  EXPECT_EQ(A.atom(3).Lab, "A1");
}

TEST(MergePeaks, Distances) {
  const Cell_Type cell = make_cell({4, 4, 4}, {90, 90, 90});
  const group_symmetry_type& p1 = atom_fixture::group(1);
  const group_symmetry_type& p1b = atom_fixture::group(2);
  struct Case {
    vec3f atom;
    vec3f peak;
    const group_symmetry_type* g;
    bool merged;
  };
  // The limit of 0.25 A is included: 0.0625 * 4 is exactly 0.25 and merges, while 0.2501 does not.
  // Distances go to the nearest equivalent, so 0.01 and 0.99 are 0.08 A apart. In P-1 the peak at
  // -0.21 has an image at 0.21, 0.04 A from the atom; in P1 it has none and is added.
  const Case cases[] = {
      {{0.5f, 0.2f, 0.2f}, {0.5625f, 0.2f, 0.2f}, &p1, true},      // 0.25 A
      {{0.5f, 0.2f, 0.2f}, {0.562525f, 0.2f, 0.2f}, &p1, false},   // 0.2501 A
      {{0.01f, 0.3f, 0.3f}, {0.99f, 0.3f, 0.3f}, &p1, true},       // across the cell face
      {{0.02f, 0.3f, 0.3f}, {1.02f, 0.3f, 0.3f}, &p1, true},
      {{0.2f, 0.2f, 0.2f}, {-0.21f, -0.2f, -0.2f}, &p1b, true},    // through the inversion
      {{0.2f, 0.2f, 0.2f}, {-0.21f, -0.2f, -0.2f}, &p1, false},
  };
  for (const Case& c : cases) {
    atom_set_type A = one_atom("C1", c.atom);
    atom_set_type M;
    merge_atoms_peaks(cell, A, 1, peaks({{c.peak(1), c.peak(2), c.peak(3), 1}}), *c.g, M);
    // A peak that is not merged is added as a second entry, and the atom then keeps its own
    // symbol, which is empty here.
    EXPECT_EQ(M.natoms, c.merged ? 1 : 2) << c.atom(1) << " " << c.peak(1);
    EXPECT_EQ(M.atom(1).ChemSymb, c.merged ? " 1" : "") << c.atom(1) << " " << c.peak(1);
  }

  // Near peaks 3 and 5: the last one is recorded, peak 3 is added.
  atom_set_type A = one_atom("C1", {0.5f, 0.5f, 0.5f});
  atom_set_type M;
  merge_atoms_peaks(cell, A, 5,
                    peaks({{0, 0, 0, 1}, {0.1f, 0, 0, 1}, {0.51f, 0.5f, 0.5f, 1}, {0.2f, 0, 0, 1}, {0.49f, 0.5f, 0.5f, 1}}),
                    p1, M);
  // One atom plus peaks 1 to 4 gives five entries. Only the recorded peak is left out, although
  // peak 3 is just as near, and with the atom in place 1 it lands in place 4.
  ASSERT_EQ(M.natoms, 5);
  EXPECT_EQ(M.atom(1).ChemSymb, " 5");
  EXPECT_EQ(M.atom(4).X, (vec3f{0.51f, 0.5f, 0.5f}));
  EXPECT_EQ(M.atom(4).Lab, "Pk_4");

  // Peak numbers above 99 do not fit the chemical symbol.
  farray<float, 2> many(4, 120);
  for (int j = 1; j <= 120; ++j) many(1, j) = 0.001f * static_cast<float>(j) + 0.3f;
  // The last peak is moved onto the atom, so the number to record is 120, which needs three
  // digits. One match leaves 1 + 120 - 1 = 120 entries. Added peaks have the symbol "**" as well,
  // so it does not tell the two apart.
  many(1, 120) = 0.5f;
  many(2, 120) = many(3, 120) = 0.5f;
  merge_atoms_peaks(cell, A, 120, many, p1, M);
  EXPECT_EQ(M.atom(1).ChemSymb, "**");
  EXPECT_EQ(M.natoms, 120);

  // More peaks claimed than the array holds: only those present are used.
  init_err_atmd();
  // Seven peaks are claimed and one is held. The error flag is set, yet the merged list is still
  // built from the atom and that one peak.
  merge_atoms_peaks(cell, A, 7, peaks({{0.1f, 0.1f, 0.1f, 1}}), p1, M);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(M.natoms, 2);
  // The flag is shared by the module, so it is cleared again before another test reads it.
  init_err_atmd();
}

}  // namespace
