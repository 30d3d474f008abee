// The calculated pattern of a constant-wavelength pattern reaches the
// magnetic structure factors: the fundamentals of a nuclear and magnetic
// phase described by basis functions with imaginary parts get the magnetic
// term, stored for the listing and added to the nuclear one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/zv_init.h"
#include "engine/zv_mag.h"
#include "test_cycle_model.h"
#include "test_magnetic_support.h"

namespace {

namespace ct = cycle_test;
namespace rc = run_control_test;
namespace tp = engine::tessival_params;
namespace zm = engine::zv_mag;

TEST(MagneticCycle, FundamentalsOfANuclearAndMagneticPhaseGetTheMagneticTerm) {
  ct::ensure_arrays();
  magnetic_test::model_guard guard;
  rc::scratch_dir dir("magnetic_cycle");
  crystlib::units::open_unit(7, "listing.out", "replace");
  ct::pattern_data d = ct::read_fixture(std::string(TEST_DATA_DIR) + "/engine/cycle/si_cuka1.dat");
  ct::set_model(ct::cw_job{}, d);
  // Phase 1 turns nuclear and magnetic: one operator, one block of one basis
  // function along c given with its imaginary lines (Ireps -1).
  tp::JBT(1) = 10;
  tp::ISYM(1) = -2;
  tp::NMAGR(1) = -1;
  tp::NVK(1) = 0;
  tp::ICET(1) = 1;
  tp::MLTG(1) = 1;
  tp::Spgr(1).NumOps = 1;
  tp::IVEC(1, 1) = 1;
  tp::NLATTI(1) = 1;
  crystlib::crystal_types::set_crystal_cell({5.4309f, 5.4309f, 5.4309f}, {90.0f, 90.0f, 90.0f}, tp::cellp(1));
  tp::N_BAS(1) = 1;
  tp::ICOMPL(1, 1) = 0;
  for (int c = 1; c <= 3; ++c) tp::BASR(c, 1, 1, 1) = c == 3 ? 1.0f : 0.0f, tp::BASI(c, 1, 1, 1) = 0.0f;
  tp::N_T(1) = 1;
  tp::IMAGR(1) = 1;
  tp::IKV(1) = 0;
  tp::XL(1, 5) = 1.0f;
  tp::XL(1, 6) = 2.0f;
  tp::PTR(1, 2, 1) = 3;
  tp::NSCAT(1) = 0;
  const float ff[7] = {0.8f, 12.0f, 0.3f, 4.0f, -0.1f, 1.5f, 0.05f};
  for (int m = 1; m <= 7; ++m) tp::AC(m, 3, 1) = ff[m - 1];
  tp::mag_prep(1) = 0;

  int checked = 0;
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
    int hg = 0, hl = 0;
    engine::fcal1::calcul(k, 1, hg, hl);
    const auto c = engine::reflections_mod::irefs_unpack(tp::IREFS(k, 1));
    const zm::vec3f h{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)};
    const float s2 = 0.25f * (c.h * c.h + c.k * c.k + c.l * c.l) * tp::PAR(1, 6, 1);
    float fm = -1;
    zm::calmag_bas(1, k, 1, 1, 1, 0, 1, h, s2, fm);
    EXPECT_NEAR(engine::fcal1::magnetic_part(k, 1), fm, 1e-5f * fm) << k;
    EXPECT_NEAR(tp::FF(k, 1), ct::table_f2[static_cast<size_t>(k)] + fm, 1e-4f * tp::FF(k, 1)) << k;
    if (fm > 0.0f) ++checked;
  }
  EXPECT_GT(checked, 3);
  ct::reset_links();
  engine::tessival_init::init_val();
}

}  // namespace
