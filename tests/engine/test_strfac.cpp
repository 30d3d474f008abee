// Structure factors of the engine against direct summation in cctbx (the
// committed fixture), their derivatives against central differences, and the
// operator ranges, stored parts, phase angles and scattering-factor kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/afpd_par.h"
#include "engine/fstrfac.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace sf = engine::structure_factors_mod;
using strfac_test::fixture_block;

namespace {

float compute(const fixture_block::refl_t& r, int ref = 1) {
  const float h[3] = {float(r.h[0]), float(r.h[1]), float(r.h[2])};
  float f2 = 0;
  sf::stfac(1, ref, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, float(r.stl2), f2);
  return f2;
}

// Every block of the fixture, powder (Friedel mean) and single-crystal (|F(h)|^2).
TEST(StructureFactor, MatchesDirectSummationForEveryFixtureStructure) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  ASSERT_EQ(blocks.size(), 10u);
  for (const auto& b : blocks) {
    strfac_test::load_phase(b);
    double fmax = 0;
    for (const auto& r : b.refl) fmax = std::max(fmax, r.f2p);
    for (int single = 0; single <= 1; ++single) {
      tp::IRF(1, 1) = single ? 4 : 0;
      for (const auto& r : b.refl) {
        const double want = single ? r.f2p : 0.5 * (r.f2p + r.f2m);
        const double got = compute(r);
        // Relative 1e-5, with a floor for the reflections that the sum almost
        // cancels, whose single-precision value is limited by the strong ones.
        EXPECT_NEAR(got, want, 1e-5 * want + 2e-7 * fmax)
            << b.name << " anomalous " << b.anomalous << " cen " << b.cen << " single " << single << " h "
            << r.h[0] << " " << r.h[1] << " " << r.h[2];
      }
    }
  }
}

}  // namespace
