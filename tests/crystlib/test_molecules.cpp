// Molecule records: reset, sizing and value semantics; the module error state.
#include <gtest/gtest.h>

#include "crystlib/otl_molecules.h"

namespace mc = crystlib::molecular_crystals;

namespace {

// Every array of the record has the given atom extent (or none when n = 0).
void expect_extent(const mc::mol_model_type& m, int n) {
  const bool sized = n > 0;
  EXPECT_EQ(m.AtName.allocated(), sized);
  EXPECT_EQ(m.Conn.allocated(), sized);
  EXPECT_EQ(m.AtName.size(), n);
  EXPECT_EQ(m.AtSymb.size(), n);
  EXPECT_EQ(m.AtZ.size(), n);
  EXPECT_EQ(m.Ptr.size(), 2 * n);
  EXPECT_EQ(m.I_coor.size(), 3 * n);
  EXPECT_EQ(m.mI_Coor.size(), 3 * n);
  EXPECT_EQ(m.lI_coor.size(), 3 * n);
  EXPECT_EQ(m.biso.size(), n);
  EXPECT_EQ(m.mbiso.size(), n);
  EXPECT_EQ(m.lbiso.size(), n);
  EXPECT_EQ(m.occ.size(), n);
  EXPECT_EQ(m.mocc.size(), n);
  EXPECT_EQ(m.locc.size(), n);
  EXPECT_EQ(m.Nb.size(), n);
  EXPECT_EQ(m.INb.size(), 10 * n);
  EXPECT_EQ(m.Tb.size(), 10 * n);
  EXPECT_EQ(m.Conn.size(), 3 * n);
  if (sized) {
    EXPECT_EQ(m.I_coor.size(1), 3);
    EXPECT_EQ(m.I_coor.size(2), n);
    EXPECT_EQ(m.INb.size(1), 10);
  }
}

mc::mol_model_type filled_molecule() {
  mc::mol_model_type m;
  mc::init_molecule(m, 5);
  m.MolName = "benzene";
  m.InCrystal = m.EulerSet = m.ConnSet = true;
  m.OrientKind = "E";
  m.CoorKind = "C";
  m.TLSKind = "TLS";
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.lAngles = {1, 2, 3};
  m.STensor(1, 2) = 4.0f;
  m.EulerMat = crystlib::mat3f::identity();
  for (int i = 1; i <= 5; ++i) {
    m.AtName(i) = "C" + std::to_string(i);
    m.occ(i) = 1.0f;
    m.Conn(1, i) = i - 1;
  }
  return m;
}

TEST(MoleculeRecord, ResetWithoutCountEmptiesEverything) {
  for (std::optional<int> n : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-2}}) {
    mc::mol_model_type m = filled_molecule();
    mc::init_molecule(m, n);
    EXPECT_EQ(m.NumAtoms, 0);
    expect_extent(m, 0);
    EXPECT_EQ(m.MolName, "");
    EXPECT_FALSE(m.InCrystal || m.EulerSet || m.ConnSet);
    EXPECT_EQ(m.OrientKind + m.CoorKind + m.TLSKind, "");
    EXPECT_EQ(m.Centre, crystlib::vec3f{});
    EXPECT_EQ(m.lAngles, crystlib::vec3i{});
    EXPECT_EQ(m.STensor, crystlib::mat3f{});
    EXPECT_EQ(m.EulerMat, crystlib::mat3f{});
  }
}

TEST(MoleculeRecord, SizedRecordHoldsBlanksAndZeros) {
  mc::mol_model_type m = filled_molecule();
  mc::init_molecule(m, 3);
  EXPECT_EQ(m.NumAtoms, 3);
  expect_extent(m, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.AtName(i), "");
    EXPECT_EQ(m.AtSymb(i), "");
    EXPECT_EQ(m.biso(i), 0.0f);
    EXPECT_EQ(m.occ(i), 0.0f);  // not 1
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.I_coor(k, i), 0.0f);
      EXPECT_EQ(m.mI_Coor(k, i), 0.0f);
      EXPECT_EQ(m.Conn(k, i), 0);
    }
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(m.INb(k, i) + m.Tb(k, i), 0);
  }
  EXPECT_EQ(m.EulerMat, crystlib::mat3f{});  // the zero matrix, not the identity
  EXPECT_EQ(m.MolName, "");

  // Sizing anew gives the new extent only.
  mc::init_molecule(m, 7);
  expect_extent(m, 7);
}

TEST(MoleculeRecord, CopiesAreIndependent) {
  mc::mol_model_type a = filled_molecule();
  mc::mol_model_type b;
  mc::init_molecule(b, 2);
  b = a;
  expect_extent(b, 5);
  b.AtName(1) = "X";
  b.I_coor(2, 3) = 9.0f;
  EXPECT_EQ(a.AtName(1), "C1");
  EXPECT_EQ(a.I_coor(2, 3), 0.0f);
  EXPECT_EQ(b.Conn(1, 5), 4);
}

TEST(MoleculeRecord, ErrorStateResetAndMessageLimit) {
  mc::set_err_molec(std::string(300, 'x'));
  EXPECT_TRUE(mc::Err_Molec);
  EXPECT_EQ(mc::Err_Mess_Molec.size(), 256u);
  mc::set_err_molec("Not found Molecule   ");
  EXPECT_EQ(mc::Err_Mess_Molec, "Not found Molecule");
  mc::init_err_molec();
  EXPECT_FALSE(mc::Err_Molec);
  EXPECT_EQ(mc::Err_Mess_Molec, "");
}

}  // namespace
