// Symmetry operators of module crystallographic_symmetry: the space-group
// record and module state, operator texts, reference rotations, lattice
// symbols and the services on operators.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_symmetry.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {

TEST(SymmetryRecord, DefaultsBeforeAnyBuilding) {
  const group_symmetry_type g;
  EXPECT_EQ(g.NumSpg, 0);
  EXPECT_EQ(g.SPG_Symb, "unknown");
  EXPECT_EQ(g.Hall, "unknown");
  EXPECT_EQ(g.CrystalSys, "unknown");
  EXPECT_EQ(g.Laue, "?");
  EXPECT_EQ(g.PG, "?");
  EXPECT_EQ(g.Info, "?");
  EXPECT_EQ(g.SG_setting, "?");
  EXPECT_FALSE(g.Hexa);
  EXPECT_EQ(g.SPG_lat, "?");
  EXPECT_EQ(g.SPG_latsy, "?");
  EXPECT_EQ(g.NumLat, 0);
  for (float t : g.Latt_trans.a) EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(g.Bravais, "?");
  EXPECT_EQ(g.Centre, "?");
  EXPECT_EQ(g.Centred, -1);
  EXPECT_EQ(g.Centre_coord, vec3f{});
  EXPECT_EQ(g.NumOps, 0);
  EXPECT_EQ(g.Multip, 0);
  EXPECT_EQ(g.Num_gen, 0);
  for (int k = 1; k <= Max_SymOps; ++k) {
    EXPECT_EQ(g.SymOp(k).Rot, mat3i{});
    EXPECT_EQ(g.SymOp(k).Tr, vec3f{});
    EXPECT_EQ(g.SymopSymb(k), "?");
  }
  EXPECT_EQ(g.Wyckoff.num_orbit, 0);
  EXPECT_EQ(g.Wyckoff.orbit(Max_Orbits).norb, 0);
  EXPECT_EQ(g.Wyckoff.orbit(1).str_orbit(Max_Orbit_Pos), "");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g.R_Asym_Unit(i, 1), 0.0f);
    EXPECT_EQ(g.R_Asym_Unit(i, 2), 1.0f);
  }
}

TEST(SymmetryRecord, ErrorStateAndSharedNames) {
  set_err_symm(" " + std::string(200, 'e') + "   ");
  EXPECT_TRUE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm.size(), 150u);
  EXPECT_EQ(Err_Mess_Symm[0], ' ');
  init_err_symm();
  EXPECT_FALSE(Err_Symm);
  EXPECT_EQ(Err_Mess_Symm, "");
  // The hexagonal-axes flag and the current lattice are one state under two names.
  Hexa = true;
  EXPECT_TRUE(hexagonal_axes);
  hexagonal_axes = false;
  EXPECT_FALSE(Hexa);
  Nlat = 2;
  Ltr(1, 2) = 0.5f;
  EXPECT_EQ(lattice_translations.count, 2);
  EXPECT_EQ(lattice_translations.vectors(1, 2), 0.5f);
  Nlat = 0;
  Ltr = {};
}

}  // namespace
