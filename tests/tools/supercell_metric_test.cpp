// The supercell search's reciprocal metric against cctbx, the reflection
// list (index ranges, the half-space rule, completeness up to smax also in
// oblique cells), the index sort and the random basic cells.
#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

#include "supercell_support.h"

using namespace supercell_test;

namespace {

// Fills scell from index 1 in the order a, b, c, alpha, beta, gamma. The metric does not follow by
// itself: recip() has to be called before s_of() or genh() is used.
void set_scell(std::initializer_list<float> c) {
  int j = 1;
  for (float x : c) sv::sv.scell(j++) = x;
}

// qval takes six indices; giving the same reflection twice yields its s = 1/d in reciprocal
// angstroms.
float s_of(int h, int k, int l) {
  const int hh[6] = {h, k, l, h, k, l};
  return sv::qval(hh);
}

}  // namespace

TEST_F(SupercellTest, ReciprocalMetricOfMonoclinicCell) {
  start();
  set_scell({5, 6, 7, 90, 100, 90});
  sv::recip();
  // a* = 1 / (a sin(beta)) = 1 / (5 x 0.984808) = 0.203085.
  EXPECT_NEAR(sv::sv.rlen(1), 0.203085, 1e-6);
  EXPECT_NEAR(sv::sv.rlen(2), 0.166667, 1e-6);
  EXPECT_NEAR(sv::sv.rlen(3), 0.145061, 1e-6);
  // gcoef holds the cross terms of s squared, here 2 a* c* cos(beta*) = 2 x 0.203085 x 0.145061 x
  // cos(80) = 0.0102313. The other two vanish because alpha* and gamma* are 90.
  EXPECT_NEAR(sv::sv.gcoef(2), 0.0102313, 1e-7);
  EXPECT_NEAR(sv::sv.gcoef(1), 0.0, 1e-7);
  EXPECT_NEAR(sv::sv.gcoef(3), 0.0, 1e-7);
  EXPECT_NEAR(sv::sv.rsin(2), std::sin(80.0 * M_PI / 180.0), 1e-6);
  // The cross term enters with the sign of h x l: 0.041243 + 0.021043 + 0.010231 = 0.072517, whose
  // root is 0.269291. For (1, 0, -1) it is subtracted, which gives 0.228156.
  EXPECT_NEAR(s_of(1, 0, 1), 0.269291, 1e-6);
  EXPECT_NEAR(1.0 / s_of(1, 0, 1), 3.71346, 1e-5);
  EXPECT_NEAR(s_of(1, 0, -1), 0.228156, 1e-6);
}

TEST_F(SupercellTest, ReciprocalMetricAgreesWithCctbx) {
  start();
  const auto lines = fixture("metric_cctbx.txt");
  int cells = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    float c[6];
    // Three reciprocal lengths, three reciprocal angles in degrees and a seventh value that is
    // read only to get past it to the next separator.
    double r[7];
    std::string bar;
    for (float& x : c) in >> x;
    in >> bar;
    for (double& x : r) in >> x;
    in >> bar;
    set_scell({c[0], c[1], c[2], c[3], c[4], c[5]});
    sv::recip();
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(sv::sv.rlen(j + 1), r[j], 2e-6 * r[j]) << line;
      EXPECT_NEAR(sv::sv.rsin(j + 1), std::sin(r[j + 3] * M_PI / 180.0), 2e-6) << line;
    }
    EXPECT_NEAR(sv::sv.gcoef(1), 2 * r[1] * r[2] * std::cos(r[3] * M_PI / 180.0), 2e-6) << line;
    EXPECT_NEAR(sv::sv.gcoef(2), 2 * r[2] * r[0] * std::cos(r[4] * M_PI / 180.0), 2e-6) << line;
    EXPECT_NEAR(sv::sv.gcoef(3), 2 * r[0] * r[1] * std::cos(r[5] * M_PI / 180.0), 2e-6) << line;
    int h, k, l;
    double s;
    while (in >> h >> k >> l >> s) EXPECT_NEAR(s_of(h, k, l), s, 3e-6 * s) << line << " " << h << k << l;
    ++cells;
  }
  // A fixture that is empty or cut short would otherwise pass without a comparison.
  EXPECT_EQ(cells, 5);
}

TEST_F(SupercellTest, ReflectionListRangesAndHalfSpace) {
  start();
  set_scell({4, 4, 4, 90, 90, 90});
  sv::recip();
  sv::sv.smax = 0.5f;
  struct row {
    int mode;
    // Whether negative k and negative l must occur in the list for this mode.
    bool negative_k, negative_l;
  };
  for (const row& r : {row{1, true, true}, row{2, false, true}, row{3, false, false}, row{7, true, true}}) {
    sv::genh(r.mode);
    // With a* = 0.25 the largest index within smax is 0.5 / 0.25 = 2; the bound expected is one
    // more.
    EXPECT_EQ(sv::sv.hmax, 3);
    EXPECT_EQ(sv::sv.kmax, 3);
    EXPECT_EQ(sv::sv.lmax, 3);
    std::set<std::tuple<int, int, int>> got;
    bool neg_k = false, neg_l = false;
    for (int j = 1; j <= sv::sv.NRef; ++j) {
      const int h = sv::sv.hkl(1, j), k = sv::sv.hkl(2, j), l = sv::sv.hkl(3, j);
      got.insert({h, k, l});
      EXPECT_GE(h, 0);
      neg_k |= k < 0;
      neg_l |= l < 0;
      EXPECT_LE(sv::sv.Scal(j), 0.5f);
    }
    EXPECT_EQ(neg_k, r.negative_k) << r.mode;
    EXPECT_EQ(neg_l, r.negative_l) << r.mode;
    EXPECT_FALSE(got.count({0, 0, 0}));
    EXPECT_TRUE(got.count({2, 0, 0}));  // s = 0.5 = smax is kept
    // For h = 0 mode 1 keeps l > 0, or l = 0 with k > 0, so exactly one of hkl and -h-k-l remains.
    // The limit s <= 0.5 means h^2 + k^2 + l^2 <= 4, that is 6 + 12 + 8 + 6 = 32 points.
    if (r.mode == 1) {
      EXPECT_TRUE(got.count({0, -1, 1}));
      EXPECT_FALSE(got.count({0, 1, -1}));
      EXPECT_TRUE(got.count({0, 1, 0}));
      EXPECT_FALSE(got.count({0, -1, 0}));
      // One of each Friedel pair of the 32 points 0 < h^2 + k^2 + l^2 <= 4.
      EXPECT_EQ(sv::sv.NRef, 16);
    }
  }
}

TEST_F(SupercellTest, ReflectionListIsCompleteInAnObliqueSupercell) {
  // A monoclinic supercell with beta = 120: reflections with s <= smax reach
  // |h| = trunc(smax a), beyond the bound of the reciprocal angles alone.
  start();
  set_scell({60, 6, 7, 90, 120, 90});
  sv::recip();
  sv::sv.smax = 0.5f;
  sv::genh(1);
  int brute = 0, hmax = 0;
  for (int h = 0; h <= 60; ++h)
    for (int k = -10; k <= 10; ++k)
      for (int l = -10; l <= 10; ++l) {
        // The same half-space as mode 1 of genh; with another rule the two counts could not be
        // compared.
        if (h == 0 && !(l > 0 || (l == 0 && k > 0))) continue;
        if (s_of(h, k, l) <= 0.5f) {
          ++brute;
          hmax = std::max(hmax, h);
        }
      }
  // The reciprocal-angle bound alone stops at 1 + trunc(0.5 sin(gamma*) / a*) = 26.
  EXPECT_GT(hmax, 26);
  EXPECT_EQ(sv::sv.NRef, brute);
}

TEST_F(SupercellTest, CellWithoutVolumeGivesNoReflections) {
  start();
  // Three angles of 120 put the axes in one plane: 1 - 3 cos^2 + 2 cos^3 = 1 - 0.75 - 0.25 = 0, so
  // there is no reciprocal cell.
  set_scell({4, 4, 4, 120, 120, 120});
  sv::recip();
  sv::sv.smax = 0.5f;
  sv::genh(1);
  EXPECT_EQ(sv::sv.NRef, 0);
}

TEST_F(SupercellTest, IndexSortOrder) {
  start();
  crystlib::farray<float, 1> a(10);
  crystlib::farray<int, 1> ix(10);
  const float v[10] = {3, 1, 2, 1, 5, 4, 2, 0.5f, 9, 7};
  for (int i = 1; i <= 10; ++i) a(i) = v[i - 1];
  sv::sort(10, a, ix);
  std::vector<int> got(ix.data(), ix.data() + 10);
  // ix receives the positions, counted from 1, in ascending order of value. Equal values need not
  // keep their order: the two ones come out as 4, 2, and the test fixes this.
  EXPECT_EQ(got, (std::vector<int>{8, 4, 2, 3, 7, 1, 6, 5, 10, 9}));
  sv::sort(1, a, ix);
  EXPECT_EQ(ix(1), 1);
  for (int i = 1; i <= 10; ++i) a(i) = 2.0f;
  sv::sort(10, a, ix);
  std::set<int> perm(ix.data(), ix.data() + 10);
  EXPECT_EQ(perm.size(), 10u);
  // A marker that shows that a sort of zero elements leaves ix untouched.
  ix(1) = 77;
  sv::sort(0, a, ix);
  EXPECT_EQ(ix(1), 77);
}

TEST_F(SupercellTest, RandomBasicCells) {
  start();
  for (int j = 1; j <= 6; ++j) {
    sv::sv.cell(j) = j <= 3 ? 4.0f : 90.0f;
    sv::sv.cell_min(j) = sv::sv.cell(j) - 0.5f;
    sv::sv.cell_max(j) = sv::sv.cell(j) + 0.5f;
  }
  // A single trial keeps the cell as given; with more, cell_setup draws it between cell_min and
  // cell_max.
  sv::sv.NTRIALS = 1;
  sv::sv.CSYSTEM = 7;
  sv::cell_setup();
  EXPECT_FLOAT_EQ(sv::sv.cell(1), 4.0f);
  sv::sv.NTRIALS = 5;
  struct row {
    int csystem;
    float alpha, beta, gamma;  // -1: drawn
    bool b_is_a, c_is_a;
  };
  for (const row& r : {row{7, 90, 90, 90, true, true}, row{6, 90, 90, 120, true, false}, row{4, 90, 90, 90, true, false},
                       row{3, 90, 90, 90, false, false}, row{2, 90, -1, 90, false, false},
                       row{5, -1, -1, -1, true, true}, row{1, -1, -1, -1, false, false}}) {
    sv::sv.CSYSTEM = r.csystem;
    sv::cell_setup();
    const auto& c = sv::sv.cell;
    for (int j = 1; j <= 3; ++j) {
      EXPECT_GE(c(j), 3.5f);
      EXPECT_LT(c(j), 4.5f);
    }
    // The flags also demand that independent lengths differ, not only that tied ones agree.
    EXPECT_EQ(c(2) == c(1), r.b_is_a) << r.csystem;
    EXPECT_EQ(c(3) == c(1), r.c_is_a) << r.csystem;
    const float fixed[3] = {r.alpha, r.beta, r.gamma};
    for (int j = 0; j < 3; ++j)
      if (fixed[j] > 0) {
        // Angles set by the crystal system ignore the limits: gamma is 120 for system 6 although
        // its limits are 89.5 and 90.5.
        EXPECT_FLOAT_EQ(c(4 + j), fixed[j]) << r.csystem;
      } else {
        EXPECT_NEAR(c(4 + j), 90.0f, 0.5f) << r.csystem;
      }
    // System 5 draws one angle and uses it for all three.
    if (r.csystem == 5) {
      EXPECT_TRUE(c(5) == c(4) && c(6) == c(4));
    }
  }
}
