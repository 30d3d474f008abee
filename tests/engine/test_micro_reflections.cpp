// The reflection-list builder takes its size broadening from the phase's
// size model: the Lorentzian width of every row of a Thompson-Cox-Hastings
// phase grows by the size term over cos(theta), with the wavelength of the
// row's own component. Its strain broadening splits like the refinement
// cycle's: (1 - xi)^2 S into the square of the Gaussian width and xi sqrt(S)
// tan(theta) into the Lorentzian width.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/freflect.h"
#include "engine/freflect_pending.h"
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

TEST_F(MicroReflections, StrainSplitsBetweenTheGaussianAndLorentzianWidthsByXi) {
  set_pattern(1, 10.0f, 0.05f, 120.0f, 1.54051f, 1.54051f);
  set_phase(1, "P m -3 m", 4.05f, 4.05f, 4.05f, 90, 90, 90);
  tp::NPRO(1, 1) = 7;
  auto widths = [&](std::vector<float>& hg2, std::vector<float>& hl) {
    rm::genera(1, tp::MaxREFLT, 1);
    hg2.clear();
    hl.clear();
    for (int i = 1; i <= tp::Num_refl(1, 1); ++i) {
      hg2.push_back(tp::HALFG(i, 1) * tp::HALFG(i, 1));
      hl.push_back(tp::HALFL(i, 1));
    }
  };
  std::vector<float> g0, l0, g1, l1;
  widths(g0, l0);
  tp::ISTR(1) = 1;  // quartic strain of the triclinic form
  tp::ISMO(1) = 1;
  for (int j = 18; j <= 20; ++j) tp::PAR(1, j, 1) = 40.0f;
  const float xi = 0.3f;
  tp::PAR(1, 33, 1) = xi;
  widths(g1, l1);
  ASSERT_EQ(g0.size(), g1.size());
  ASSERT_GT(g0.size(), 10u);
  int strained = 0;
  for (std::size_t j = 0; j < g0.size(); ++j) {
    const int i = static_cast<int>(j) + 1;
    const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
    const crystlib::vec3f v{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)};
    const float S = rm::services::strain_term(1, 1, v, i);
    const float t = std::tan(0.5f * tp::REFS(i, 2, 1) * 3.14159265f / 180.0f);
    strained += S > 1e-6f;
    EXPECT_NEAR(g1[j] - g0[j], (1 - xi) * (1 - xi) * S * t * t, 1e-5f * (1 + g1[j])) << i;
    EXPECT_NEAR(l1[j] - l0[j], xi * std::sqrt(S) * t, 1e-5f * (1 + l1[j])) << i;
  }
  EXPECT_GT(strained, 5);
}

}  // namespace
