// Atom module: records and lists, bond labels, atoms of the unit cell,
// equivalent positions, merge with map peaks and the atom listings.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"

using namespace crystlib;
using namespace crystlib::atom_module;

namespace {

Cell_Type make_cell(vec3f abc, vec3f ang) {
  Cell_Type c;
  crystal_types::set_crystal_cell(abc, ang, c);
  return c;
}

// ---------------------------------------------------------------- records and lists

TEST(AtomRecords, DefaultAtomAndMagneticBlock) {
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
  allocate_atom_list(0, A);
  EXPECT_EQ(A.natoms, 0);
  EXPECT_TRUE(A.atom.allocated());
  EXPECT_EQ(A.atom.size(), 0);

  allocate_atom_list(7, A);
  A.atom(3).Occ = 2.0f;
  A.atom(3).Lab = "O1";
  deallocate_atom_list(A);
  EXPECT_EQ(A.natoms, 7);
  EXPECT_FALSE(A.atom.allocated());
  deallocate_atom_list(A);  // releasing an unallocated list does nothing
  EXPECT_EQ(A.natoms, 7);

  allocate_atom_list(2, A);
  A.atom(1).Lab = "X";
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
  const Case cases[] = {
      {"Fe1_2", "O3_5", "Fe1 O3"},
      {"Oxygen1_2", "Fe_1", "OxygFe"},
      {"Cu", "S1", "Cu  S1"},
      {"Cu", "S12_a", "Cu  S12"},
      {"_3", "O1_1", "    O1"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wrt_lab(c.l1, c.l2), c.bond) << c.l1 << " " << c.l2;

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
