// Anomalous difference patterns: the interpolation onto a grid (brackets,
// the end of the range, the checks of its input), and the plot graphics file
// of a resonant pattern against its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu_anomalous.h"
#include "test_cycle_model.h"

namespace {

namespace an = engine::fexpu::anomalous;
namespace rc = run_control_test;
namespace io = engine::tessival_inout;
namespace tp = engine::tessival_params;

TEST(Interpolation, GridValuesFromTheirBrackets) {
  const std::vector<float> x{1.0f, 2.0f, 4.0f};
  struct grid_case {
    float x0, step;
    int m;
    std::vector<float> want;
  };
  for (const grid_case& c : {grid_case{1.0f, 1.5f, 3, {10.0f, 25.0f, 40.0f}},       // ends on x(1) and x(n)
                             grid_case{2.0f, 1.0f, 2, {20.0f, 30.0f}},              // an inner abscissa: its own value
                             grid_case{3.0f, 2.0f, 3, {30.0f, 0.0f, 0.0f}},         // beyond x(n): no value
                             grid_case{0.0f, 0.5f, 2, {0.0f, 0.0f}}}) {             // before x(1) ends the search
    std::vector<float> y{10.0f, 20.0f, 40.0f, 7.0f};
    ASSERT_TRUE(an::linear_interpol(3, x, y, c.x0, c.step, c.m));
    for (int i = 0; i < c.m; ++i) EXPECT_FLOAT_EQ(y[static_cast<size_t>(i)], c.want[static_cast<size_t>(i)]) << i;
    for (size_t i = static_cast<size_t>(c.m); i < y.size(); ++i) EXPECT_EQ(y[i], 0.0f);
  }
  // Abscissae that do not ascend, or a grid larger than the array: refused,
  // the values untouched.
  std::vector<float> y{1.0f, 2.0f, 3.0f};
  const std::vector<float> down{3.0f, 2.0f, 1.0f};
  EXPECT_FALSE(an::linear_interpol(3, down, y, 1.0f, 1.0f, 3));
  EXPECT_FALSE(an::linear_interpol(3, x, y, 1.0f, 1.0f, 4));
  EXPECT_EQ(y, (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

class AnomalousFile : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    tp::N_PATT = 2;
    if (tp::N_PATT_allocated < 2) tp::allocate_arrays();
    tp::TITLE = "Resonant test";
    io::FILEDAT(1) = "res";
    io::FILEDAT(2) = "ref";
  }
  void TearDown() override {
    dir_.reset();
    engine::tessival_init::init_val();
    io::FILEDAT.fill("");
  }
  std::unique_ptr<rc::scratch_dir> dir_;
  // Pattern p: np points from 20 degrees, step 0.5, a peak at 30.
  static void pattern(int p, int np, float lambda, float scale) {
    tp::NPTS(p) = np;
    tp::LAMDA(1, p) = lambda;
    tp::RKK(p) = 0.0f;
    tp::GLB(1, p) = 0.0f;
    for (int i = 1; i <= np; ++i) {
      const float x = 20.0f + 0.5f * static_cast<float>(i - 1);
      tp::TXV(i, p) = x;
      tp::BK(i, p) = 5.0f;
      tp::YC(i, p) = scale * 100.0f * std::exp(-(x - 30.0f) * (x - 30.0f));
      tp::Y(i, p) = tp::YC(i, p) + 5.0f;
    }
  }
  static std::vector<float> curve_values(const std::vector<std::string>& l, int k) {
    std::vector<float> v;
    int block = 0;
    bool data = false;
    for (const auto& s : l) {
      if (s.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block, data = false;
      else if (s.rfind("#        DATA: X Y", 0) == 0) data = true;
      else if (!s.empty() && s[0] == '#') data = false;
      else if (data && block == k) v.push_back(std::stof(s.substr(10)));
    }
    return v;
  }
};

TEST_F(AnomalousFile, IdenticalPatternsGiveZeroDifferences) {
  pattern(1, 41, 1.5406f, 2.0f);  // twice the intensity: the scale takes it out
  pattern(2, 41, 1.5406f, 1.0f);
  for (int i = 1; i <= 41; ++i) tp::Y(i, 1) = tp::YC(i, 1) + 5.0f;
  const std::vector<std::string> l = an::anomalous_difference_records(1, 2, "01-02-2026  at 10:20:30");
  ASSERT_GT(l.size(), 30u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], "# 01-02-2026  at 10:20:30");
  EXPECT_EQ(l[5], "# MAIN LEGEND TEXT:  Resonant test");
  EXPECT_EQ(l[24], "# NUMBER OF PATTERNS:            3          ");
  EXPECT_EQ(l[27], "#        FILE NAME  :  Observed: res minus ref");
  EXPECT_EQ(l.back(), "# END OF FILE ");
  for (int k = 1; k <= 3; ++k) {
    const std::vector<float> v = curve_values(l, k);
    ASSERT_EQ(v.size(), 41u) << k;
    for (float e : v) EXPECT_NEAR(e, 0.0f, 1e-3f) << k;
  }
}

TEST_F(AnomalousFile, PatternsOfDifferentLengthsShareTheCommonRange) {
  pattern(1, 41, 1.5406f, 1.0f);
  pattern(2, 31, 1.5406f, 1.0f);  // 20 to 35 degrees
  for (int i = 1; i <= 41; ++i) tp::Y(i, 1) += 1.0f;  // one count more everywhere in the resonant pattern
  const std::vector<std::string> l = an::anomalous_difference_records(1, 2, "x");
  const std::vector<float> obs = curve_values(l, 1);
  ASSERT_EQ(obs.size(), 41u);  // as many points as the longer pattern
  std::istringstream xr(l[8].substr(13));
  float xmin = 0, xmax = 0;
  xr >> xmin >> xmax;
  EXPECT_NEAR(xmax, 2.0f * std::sin(17.5f * 3.14159265f / 180.0f) / 1.5406f, 1e-5f);  // the end of the shorter
  for (float v : obs) EXPECT_GT(v, 0.0f);
}

// The calculated profile of pattern 1 with the structure factors of pattern
// 2, and the simulated difference files.
TEST_F(AnomalousFile, TransformedPatternAndSimulatedDifferences) {
  pattern(1, 41, 1.5406f, 1.0f);
  pattern(2, 41, 1.5406f, 1.0f);
  tp::NPHASE = 1;
  tp::AFFpat(1) = tp::AFFpat(2) = 1;
  tp::JCONTR(1, 1) = tp::JCONTR(1, 2) = 1;
  tp::PAR(1, 1, 1) = 2.0f;
  tp::NPRO(1, 1) = 0;
  tp::WDT(1) = 8.0f;
  tp::RLIM(1) = 0.0f;
  tp::Num_refl(1, 1) = tp::Num_refl(1, 2) = 2;
  for (int p = 1; p <= 2; ++p)
    for (int r = 1; r <= 2; ++r) {
      tp::IREFS(r, p) = (1 << 27) + ((128 + r) * 256 + 128) * 256 + 128;
      tp::REFS(r, 1, p) = 1.0f;
      tp::REFS(r, 2, p) = r == 1 ? 28.0f : 32.0f;
      tp::REFS(r, 3, p) = 1.0f;
      tp::CORR(r, p) = 1.0f;
      tp::FF(r, p) = p == 1 ? 10.0f : 30.0f;
    }
  tp::IREFS(2, 2) += 256;  // the second reflection of pattern 1 has no match in pattern 2
  for (int i = 1; i <= 41; ++i) tp::KR(i, 1) = 1 + tp::MaxREFLT * 2;
  std::vector<float> self, other;
  an::transform_pattern(1, 1, self);
  an::transform_pattern(1, 2, other);
  ASSERT_EQ(self.size(), 41u);
  for (int i = 1; i <= 41; ++i) {
    float c1 = 0, c2 = 0;
    engine::fcal1::prof_contrib_cw(i, 1, 1, c1);
    engine::fcal1::prof_contrib_cw(i, 2, 1, c2);
    const float x = tp::TXV(i, 1);
    const bool in1 = std::fabs(x - 28.0f) <= 8.0f, in2 = std::fabs(x - 32.0f) <= 8.0f;
    EXPECT_NEAR(self[static_cast<size_t>(i - 1)], 2.0f * 10.0f * ((in1 ? c1 : 0.0f) + (in2 ? c2 : 0.0f)), 1e-3f) << i;
    EXPECT_NEAR(other[static_cast<size_t>(i - 1)], 2.0f * 30.0f * (in1 ? c1 : 0.0f), 1e-3f) << i;  // only the match
  }

  // The simulated files: the largest net observed value scaled to 100.
  dir_ = std::make_unique<rc::scratch_dir>("anomalous_simpat");
  io::FILENAM = "abc";
  tp::THMIN(1) = 20.0f;
  tp::STEP(1) = 0.5f;
  tp::THMAX(1) = 40.0f;
  for (int i = 1; i <= 41; ++i) tp::Y(i, 1) = tp::BK(i, 1) + (i == 21 ? 250.0f : 10.0f);
  // Pattern 2's structure factors far stronger than pattern 1's.
  for (int r = 1; r <= 2; ++r) tp::FF(r, 2) = 3000.0f;
  an::anomalous_difference_simpat(1, 2);
  const std::vector<std::string> prf = rc::read_lines("abc_12.prf");
  ASSERT_GT(prf.size(), 6u);
  EXPECT_EQ(prf[0], "Anomalous-Difference patterns for : Resonant test");
  EXPECT_EQ(prf[1].substr(0, 13), "3111   1.0000");
  // The differences as the plotter reads them, (8(F7.0,1X)): the pattern
  // simulated from the stronger structure factors of pattern 2 lies far
  // above the observed one, and differences of -100 and less, which F7.3
  // wrote as asterisks, read back with the digits the columns hold.
  int starred = 0;
  std::vector<float> back;  // the observed, then the calculated differences
  size_t line = 5;
  for (int block = 0; block < 2; ++block)
    for (int got = 0; got < 41; got += 8, ++line) {
      ASSERT_LT(line, prf.size());
      starred += prf[line].find('*') != std::string::npos;
      float v[8] = {};
      ASSERT_EQ(crystlib::fortran_format::read(prf[line], "(8(F7.0,1X))",
                                               {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]})
                    .iostat,
                0)
          << prf[line];
      for (int j = 0; j < std::min(8, 41 - got); ++j) back.push_back(v[j]);
    }
  EXPECT_EQ(starred, 0);
  EXPECT_LT(*std::min_element(back.begin(), back.end()), -100.0f);
  const std::vector<std::string> tgf = rc::read_lines("abc_12.tgf");
  EXPECT_EQ(tgf[6], "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : Resonant test");
  EXPECT_EQ(tgf[7], "# X LEGEND TEXT   : 2Theta (degrees)");
  const std::vector<float> obs = curve_values(tgf, 1);
  ASSERT_EQ(obs.size(), 41u);
  EXPECT_FLOAT_EQ(*std::max_element(obs.begin(), obs.end()), 100.0f);
  EXPECT_EQ(curve_values(tgf, 4).size(), 41u);
  EXPECT_EQ(tgf.back(), "# END OF FILE ");
  dir_.reset();
  io::FILENAM.clear();
}

}  // namespace
