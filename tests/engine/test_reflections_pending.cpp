// The per-reflection services that the reflection builders take from other
// parts of the engine: the instrumental widths of a resolution file, and the
// corrections and intensity estimate of a profile-matching phase without
// atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "engine/freflect_code.h"
#include "engine/freflect_pending.h"
#include "engine/zv_irf.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
namespace ir = engine::instrumental_resolution;
using reflections_test::ReflectionModel;

class ReflectionServices : public ReflectionModel {
 protected:
  void TearDown() override {
    ir::reset_irf();
    for (int p = 1; p <= 2; ++p) {
      ir::wavel_g(p) = ir::rkk_g(p) = ir::range_g(p) = ir::cthm_g(p) = ir::geom_g(p) = ir::asym_g(p) = false;
      ir::alfbet_g(p) = false;
      ir::npoins(p) = 0;
      for (int w = 1; w <= 2; ++w)
        ir::uins(w, p) = ir::vins(w, p) = ir::wins(w, p) = ir::xins(w, p) = ir::yins(w, p) = ir::zins(w, p) = 0.0f;
    }
    ReflectionModel::TearDown();
  }
  // Reads pattern 1's resolution file of the given text and kind.
  void read_irf(const std::string& text, int ireso) {
    std::ofstream(dir_.path() / "inst.irf") << text;
    engine::tessival_inout::FILERES(1) = (dir_.path() / "inst.irf").string();
    engine::tessival_inout::file_error = false;
    tp::IRESO(1) = ireso;
    ir::read_irf(1);
    ASSERT_FALSE(engine::tessival_inout::file_error) << engine::tessival_inout::file_error_mess;
  }
  static int first_row(int iph) { return rm::block_offset(iph, 1) + 1; }
};

// Kind 1 with the pattern's own widths at zero: every row's Gaussian and
// Lorentzian terms are the file's, at its 2theta, and the peak has a width;
// the rows of the second wavelength take the second width line.
TEST_F(ReflectionServices, ResolutionFileGivesTheInstrumentalWidths) {
  set_pattern(1, 10.0f, 0.02f, 120.0f, 1.5406f, 1.5444f);
  for (int w = 1; w <= 2; ++w) tp::U(w, 1) = tp::VV(w, 1) = tp::W(w, 1) = 0.0f;
  read_irf("widths\n0.02 -0.01 0.005 0.03 0.002 0.0\n0.04 -0.02 0.010 0.06 0.004 0.0\n", 1);
  set_phase(1, "P m -3 m", 4.0f, 4.0f, 4.0f, 90, 90, 90);
  tp::NPRO(1, 1) = 7;
  for (int j = 3; j <= 5; ++j) tp::PAR(1, j, 1) = 0.0f;
  rm::genera(1, tp::MaxREFLT, 1);
  ASSERT_GT(tp::Num_refl(1, 1), 10);
  int second = 0;
  for (int i = first_row(1); i < first_row(1) + tp::Num_refl(1, 1); ++i) {
    const int w = rm::irefs_wave(tp::IREFS(i, 1));
    second += w == 2;
    const double th = tp::REFS(i, 2, 1) / 2.0 * M_PI / 180.0;
    const double t = std::tan(th);
    const double u = w == 1 ? 0.02 : 0.04, v = w == 1 ? -0.01 : -0.02, ww = w == 1 ? 0.005 : 0.010;
    const double x = w == 1 ? 0.03 : 0.06, y = w == 1 ? 0.002 : 0.004;
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_NEAR(tp::GGI(i, 1), u * t * t + v * t + ww, 2e-5 * (1.0 + u * t * t));
    EXPECT_NEAR(tp::CCI(i, 1), x * t + y / std::cos(th), 2e-5 * (1.0 + x * t));
    EXPECT_GT(tp::REFS(i, 1, 1), 0.0f);
  }
  EXPECT_GT(second, 0);
}

// A time-of-flight pattern whose resolution file gives no alpha-beta table
// keeps the rows' instrumental terms at zero; with a table the row takes the
// table's alpha and beta at its d-spacing.
TEST_F(ReflectionServices, TimeOfFlightRowsWithoutATableKeepTheirTerms) {
  tp::IRESO(1) = 5;
  ir::alfbet_g(1) = false;
  tp::GGI(1, 1) = 0.0f;
  rm::services::irf_tof(1, 1, 1.5f);
  EXPECT_FLOAT_EQ(tp::GGI(1, 1), 0.0f);
  // A table of one point gives every d its alpha and beta.
  ir::alfbet_g(1) = true;
  ir::npoins(1) = 1;
  ir::tins(1, 1) = 1.0f;
  ir::gins(1, 1) = 0.25f;
  ir::cins(1, 1) = 0.035f;
  rm::services::irf_tof(1, 1, 1.5f);
  EXPECT_FLOAT_EQ(tp::GGI(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(tp::CCI(1, 1), 0.035f);
}

// A profile-matching phase without atoms: every row gets its correction
// factor (the overall temperature factor times the weight of its wavelength
// component) and an intensity estimate from the observed points.
TEST_F(ReflectionServices, ProfileMatchingPhaseWithoutAtomsGetsCorrectionsAndEstimates) {
  set_pattern(1, 10.0f, 0.02f, 120.0f, 1.5406f, 1.5444f);
  for (int k = 1; k <= tp::NPTS(1); ++k) {
    tp::Y(k, 1) = 250.0f;
    tp::BK(k, 1) = 50.0f;
  }
  set_phase(1, "P m -3 m", 3.0f, 3.0f, 3.0f, 90, 90, 90);
  tp::NATOM(1) = 0;
  tp::PAR(1, 1, 1) = 2.0f;  // scale
  tp::PAR(1, 2, 1) = 0.8f;  // overall B
  rm::genera(1, tp::MaxREFLT, 1);
  ASSERT_GT(tp::Num_refl(1, 1), 5);
  bool both = false;
  for (int i = first_row(1); i < first_row(1) + tp::Num_refl(1, 1); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const int w = rm::irefs_wave(tp::IREFS(i, 1));
    both = both || w == 2;
    const float lam = tp::LAMDA(w, 1);
    const float s2 = tp::REFS(i, 4, 1) / (lam * lam);
    EXPECT_NEAR(tp::CORR(i, 1), std::exp(-2.0f * 0.8f * s2) * tp::RATIO(w, 1), 1e-5f);
    // The density of points is below one here, so the estimate is the
    // observed net height times the peak width.
    const float a = std::max(200.0f * tp::REFS(i, 1, 1), 0.001f);
    const float back = tp::FF(i, 1) * tp::REFS(i, 3, 1) * 2.0f * tp::CORR(i, 1) * static_cast<float>(tp::MLT(i, 1));
    EXPECT_NEAR(back, a, 1e-4f * a);
  }
  EXPECT_TRUE(both);
}

}  // namespace
