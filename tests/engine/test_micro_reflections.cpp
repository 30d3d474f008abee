// The reflection-list builder takes its size broadening from the phase's
// size model: the Lorentzian width of every row of a Thompson-Cox-Hastings
// phase grows by the size term over cos(theta), with the wavelength of the
// row's own component.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/freflect.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
using reflections_test::ReflectionModel;

class MicroReflections : public ReflectionModel {};

TEST_F(MicroReflections, SizeModelWidensTheLorentzianWidthOfEveryRow) {
  const float l1 = 1.54051f, l2 = 1.75f;
  set_pattern(1, 10.0f, 0.05f, 120.0f, l1, l2);
  set_phase(1, "P m -3 m", 4.05f, 4.05f, 4.05f, 90, 90, 90);
  tp::NPRO(1, 1) = 7;
  auto widths = [&] {
    rm::genera(1, tp::MaxREFLT, 1);
    std::vector<float> hl;
    for (int i = 1; i <= tp::Num_refl(1, 1); ++i) hl.push_back(tp::HALFL(i, 1));
    return hl;
  };
  const std::vector<float> plain = widths();
  tp::ISI(1) = 25;  // isotropic
  const float Z1 = 0.05f;
  tp::PAR(1, 51, 1) = Z1;
  const std::vector<float> sized = widths();
  ASSERT_EQ(plain.size(), sized.size());
  ASSERT_GT(plain.size(), 10u);
  int second = 0;
  for (std::size_t j = 0; j < plain.size(); ++j) {
    const int i = static_cast<int>(j) + 1;
    const auto code = rm::irefs_unpack(tp::IREFS(i, 1));
    const float lam = code.w == 1 ? l1 : l2;
    second += code.w == 2;
    const float cost = std::cos(0.5f * tp::REFS(i, 2, 1) * 3.14159265f / 180.0f);
    EXPECT_NEAR(sized[j] - plain[j], 0.036475625f * lam * Z1 / cost, 2e-6f) << i;
  }
  EXPECT_GT(second, 0);
}

}  // namespace
