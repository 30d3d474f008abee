// Bounds of the calculated lines over a monoclinic box: for cells sampled
// inside random boxes of every level, the exact Q of every reflection lies in
// the range the tests compute; the pair test and the edge cases of the hkl
// tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

TEST(MonoBounds, ExactQOfCellsInsideTheBoxLiesInTheRange) {
  fill_records(find_case("baddeleyite").two_theta, run_options{});
  std::mt19937 rng(104);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float rad = v4::dsd.deg_to_rad;
  int outside = 0, tested = 0;
  for (int n = 0; n < 10000; ++n) {
    const int level = 1 + n % 7;
    const float s = 0.4f / float(1 << (level - 1)), w = 5.0f * rad / float(1 << (level - 1));
    const float ap = 2.5f + 10.0f * u(rng), b = 2.5f + 10.0f * u(rng), cp = 2.5f + 10.0f * u(rng);
    const float beta = (90.0f + 35.0f * u(rng)) * rad;
    const v4::mono_box box = v4::make_mono_box(ap, ap + s, b, b + s, cp, cp + s, beta, beta + w);
    const double x = ap + s * u(rng), y = b + s * u(rng), z = cp + s * u(rng), be = beta + w * u(rng);
    for (int h = 0; h <= 4; ++h)
      for (int k = 0; k <= 3; ++k)
        for (int l = h == 0 ? 0 : -4; l <= 4; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const double q = 1e8 * (h * h / (x * x) + k * k / (y * y) + l * l / (z * z) -
                                  2.0 * h * l * std::cos(be) / (x * z));
          std::int64_t lo, hi;
          v4::mono_q_range(box, h, k, l, lo, hi);
          // Each integer bound is truncated: up to one unit per unit of its
          // index coefficient.
          const double slack = h * h + k * k + l * l + 2.0 * std::abs(h * l) + 2.0;
          ++tested;
          if (q < double(lo) - slack || q > double(hi) + slack) {
            if (++outside <= 5)
              ADD_FAILURE() << "level " << level << " hkl " << h << " " << k << " " << l << " Q " << q << " not in ["
                            << lo << ", " << hi << "] ap " << ap << " b " << b << " cp " << cp << " beta "
                            << beta / rad;
          }
        }
  }
  EXPECT_EQ(outside, 0) << "of " << tested;
}
