// Atom lines of every kind of phase: rigid-body groups with their angle and
// coordinate conversions, nuclear and magnetic atoms in one list with
// multipole and spherical-harmonics form factors, displacement modes, a
// profile-matching phase without atoms; the command block with its layer,
// effective-moment and magnetic-domain lines; the label tests of the
// rigid-body lines.
#include <gtest/gtest.h>

#include "engine/afpd_par.h"
#include "test_pcr_phase_support.h"

namespace tp = engine::tessival_params;
namespace rp = engine::read_pcr_mod;
using namespace pcr_phase_test;

namespace {

TEST(PcrPhaseAtoms, RigidMagneticModesAndProfileMatchingPhases) {
  ASSERT_EQ(read_file(corpus("atom_kinds_single.pcr")), 0) << messages();
  ASSERT_EQ(tp::NPHASE, 4);

  // Rigid bodies: C1 heads a group (angles given in radians, held in
  // degrees), C2 is its member, O a free atom, N1 a group given in spherical
  // coordinates turned Cartesian.
  EXPECT_EQ(tp::JDIST(1), 2);
  EXPECT_EQ(tp::ATEXT(1), "C1");
  EXPECT_EQ(tp::ATM_INFO(1), "# ring head");
  EXPECT_EQ(tp::N_T(1), 0);
  EXPECT_EQ(tp::IKV(1), 1);
  EXPECT_EQ(tp::IMAGR(1), 0);
  EXPECT_NEAR(tp::XL(1, 7), 30.02f, 0.01f);
  EXPECT_NEAR(tp::XL(1, 8), 59.99f, 0.01f);
  EXPECT_NEAR(tp::XL(1, 10), 30.02f, 0.01f);
  EXPECT_NEAR(tp::XL(1, 11), 59.99f, 0.01f);
  EXPECT_NEAR(tp::XL(1, 15), 44.98f, 0.01f);
  EXPECT_FLOAT_EQ(tp::XL(1, 9), 1.4f);
  EXPECT_FLOAT_EQ(tp::XL(1, 12), 0.1f);
  EXPECT_FLOAT_EQ(tp::A(1, 7), 11.0f);
  EXPECT_FLOAT_EQ(tp::A(1, 12), 21.0f);
  EXPECT_EQ(tp::ATEXT(2), "C2");
  EXPECT_EQ(tp::IKV(2), 1);
  EXPECT_FLOAT_EQ(tp::XL(2, 6), 1.0f);
  EXPECT_NEAR(tp::XL(2, 10), 90.01f, 0.01f);
  EXPECT_NEAR(tp::XL(2, 11), 180.02f, 0.01f);
  EXPECT_FLOAT_EQ(tp::A(2, 10), 31.0f);
  EXPECT_EQ(tp::N_T(3), 2);
  EXPECT_EQ(tp::IKV(3), 0);
  EXPECT_EQ(tp::IMAGR(3), 0);
  EXPECT_FLOAT_EQ(tp::XL(3, 5), -0.5f);
  EXPECT_EQ(tp::IMAGR(4), 1);
  EXPECT_NEAR(tp::XL(4, 9), 2.0f, 1e-5f);
  EXPECT_NEAR(tp::XL(4, 10), 0.0f, 1e-5f);
  EXPECT_NEAR(tp::XL(4, 11), 0.0f, 1e-5f);
  // The cell transformation closes the atom block.
  EXPECT_FLOAT_EQ(tp::Rot_cell(1, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(tp::Rot_cell(1, 2, 2), 1.0f);
  EXPECT_FLOAT_EQ(tp::T_cell(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::T_cell(1, 3), 0.25f);

  // Command block of phase 2.
  EXPECT_EQ(tp::N_CMD(2), 4);
  EXPECT_EQ(tp::CMD_TEXT(1, 2), "EFF_MOMENT");
  EXPECT_EQ(tp::CMD_TEXT(4, 2), "layer_c 2");
  EXPECT_EQ(tp::EFF_MOM(2), 1);
  EXPECT_EQ(tp::LAYERT(2), 3);
  EXPECT_EQ(tp::LAY_subcell(2), 2);
  EXPECT_EQ(tp::MagDom_set(1), 0);
  ASSERT_EQ(tp::MagDom_set(2), 1);
  const auto& dom = tp::MagDom(1);
  EXPECT_EQ(dom.nd, 2);
  EXPECT_TRUE(dom.chir);
  EXPECT_EQ(dom.dmat(1, 1, 1), -1);
  EXPECT_EQ(dom.dmat(3, 3, 2), 1);
  EXPECT_FLOAT_EQ(dom.pop(1, 1), 0.6f);
  EXPECT_FLOAT_EQ(dom.pop(1, 2), 0.3f);
  EXPECT_FLOAT_EQ(dom.pop(2, 2), 0.7f);
  EXPECT_FLOAT_EQ(dom.cpop(1, 2), 11.0f);
  // Magnetic symmetry of the symbol: one time-reversal value per operator
  // and one for the centre.
  EXPECT_EQ(tp::MAG_GRP(2), 1);
  EXPECT_EQ(tp::NMAGR(2), 1);
  ASSERT_EQ(tp::MLTG(2), 8);
  EXPECT_EQ(tp::INV_TEMP(2, 2), -1);
  EXPECT_EQ(tp::INV_TEMP(2, 9), -1);
  for (int j = 1; j <= 8; ++j) EXPECT_EQ(tp::MVEC(2, 1, j), tp::IVEC(2, j) * tp::INV_TEMP(2, j)) << j;
  // Nuclear and magnetic atoms; the coordinate along the stacking axis
  // stands in angstrom in the file.
  const int fe = 5, mn = 6, co = 7;
  EXPECT_EQ(tp::N_T(fe), 3);
  EXPECT_FLOAT_EQ(tp::XL(fe, 3), 0.25f);
  EXPECT_FLOAT_EQ(tp::XL(mn, 3), 0.5f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 8), 3.0f);
  EXPECT_FLOAT_EQ(tp::A(fe, 8), 41.0f);
  EXPECT_FLOAT_EQ(tp::XL(fe, 15), 0.002f);
  EXPECT_EQ(tp::MAG_MOD(2, 1, 2), 1);
  EXPECT_FLOAT_EQ(tp::XL(mn, 19), 0.1f);
  EXPECT_FLOAT_EQ(tp::XL(mn, 47), 4.1f);
  EXPECT_FLOAT_EQ(tp::XL(mn, 50), 4.4f);
  EXPECT_FLOAT_EQ(tp::XL(mn, 51), 0.0f);
  EXPECT_FLOAT_EQ(tp::A(mn, 50), 51.0f);
  EXPECT_EQ(tp::N_mul, 1);
  // The pointer names the atom's set; the species number of the line is kept
  // beside it.
  EXPECT_EQ(tp::sp_pointers(mn), 1);
  EXPECT_EQ(tp::sp_species(mn), 2);
  EXPECT_EQ(tp::den_nlm(1).nl(6), 4);
  EXPECT_FLOAT_EQ(tp::den_nlm(1).phi, 30.0f);
  EXPECT_FLOAT_EQ(tp::den_nlm(1).u(3), 1.0f);
  EXPECT_EQ(tp::n_spher, 1);
  EXPECT_EQ(tp::sp_pointers(co), 1);
  EXPECT_EQ(tp::sp_species(co), 3);
  EXPECT_EQ(tp::sa_ylmp(1).typ, "ylmp");
  EXPECT_EQ(tp::sa_ylmp(1).ncoef, 2);
  EXPECT_EQ(tp::sa_ylmp(1).lmp(1, 2), 2);
  EXPECT_EQ(tp::sa_ylmp(1).lmp(3, 2), 1);
  EXPECT_FLOAT_EQ(tp::sa_ylmp(1).mat(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(co, 32), 0.8f);
  EXPECT_FLOAT_EQ(tp::XL(co, 15), 0.004f);

  // Displacement modes.
  const int ni = 8;
  EXPECT_EQ(tp::nk(ni), 2);
  EXPECT_EQ(tp::MAG_MOD(3, 0, 1), 1);
  EXPECT_EQ(tp::MAG_MOD(3, 1, 1), 1);
  EXPECT_EQ(tp::IDEPR(ni, 1), 1);
  EXPECT_EQ(tp::IDKV(ni, 2), 1);
  EXPECT_FLOAT_EQ(tp::XL(ni, 6), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(ni, 19), 0.01f);
  EXPECT_FLOAT_EQ(tp::XL(ni, 27), 0.05f);
  EXPECT_FLOAT_EQ(tp::XL(ni, 32), 0.5f);
  EXPECT_FLOAT_EQ(tp::A(ni, 32), 61.0f);
  // A negative Nvk: every vector goes with its opposite once the symmetry
  // step has run.
  EXPECT_EQ(tp::GENK(3), "Y");
  EXPECT_FLOAT_EQ(tp::PVK(3, 2, 1), -0.1f);

  // Profile matching without atoms.
  EXPECT_EQ(tp::IASG, 1);
  EXPECT_EQ(tp::IDUM, 1);
  EXPECT_NEAR(tp::PAR(4, 6, 1), 1.0f / (5.431f * 5.431f), 1e-6f);
  EXPECT_FLOAT_EQ(tp::APAR(4, 8, 1), 11.0f);
}

TEST(PcrPhaseAtoms, LabelTestsOfRigidBodies) {
  const struct {
    const char* label;
    bool first, free;
  } cases[] = {
      {"C1", true, false},  {"Fe1", true, false}, {"C12", false, false}, {"C1A", false, false},
      {"1C", false, false}, {"O", false, true},   {"O0", false, true},   {"Ow", false, true},
      {"C10", false, false}, {"", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rp::is_first(c.label), c.first) << c.label;
    EXPECT_EQ(rp::is_free(c.label), c.free) << c.label;
  }
}

}  // namespace
