// Ordering of the reflection list by position: one phase's block, all phases
// of a pattern together, the arrays carried along by profile and resolution
// kind, and a generated two-phase pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/freflect.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
using reflections_test::ReflectionModel;

class Sorting : public ReflectionModel {
 protected:
  // Three phases in pattern 1 with the given positions; every array of a row
  // holds the row's original number so that moves can be followed.
  void fill(const std::vector<std::vector<float>>& pos) {
    tp::NPHASE = static_cast<int>(pos.size());
    int r = 0;
    for (int iph = 1; iph <= tp::NPHASE; ++iph) {
      tp::Num_refl(iph, 1) = static_cast<int>(pos[iph - 1].size());
      for (float x : pos[iph - 1]) {
        ++r;
        tp::IREFS(r, 1) = rm::irefs_pack(iph, 1, r, 0, 0);
        tp::REFS(r, 2, 1) = x;
        for (int j : {1, 3, 4, 5, 6}) tp::REFS(r, j, 1) = static_cast<float>(100 * j + r);
        tp::MLT(r, 1) = tp::IHKL(r, 1) = tp::ICOD(r, 1) = r;
        const float v = static_cast<float>(r);
        tp::HALFL(r, 1) = tp::HALFG(r, 1) = tp::GAM(r, 1) = tp::CCI(r, 1) = tp::GGI(r, 1) = v;
        tp::SL_I(r, 1) = tp::DL_I(r, 1) = tp::FF(r, 1) = tp::CORR(r, 1) = tp::ASFA(r, 1) = tp::BSFA(r, 1) = v;
        tp::FOBS(r, 1) = tp::SIGM(r, 1) = tp::PHASEN(r, 1) = v;
        tp::SPEC_REF(r, 1) = r % 2 == 0;
        tp::REFS(r, 2, 2) = -v;  // pattern 2 must not move
      }
    }
  }
  // Original row now at row i (from the code's h index).
  static int origin(int i) { return rm::irefs_unpack(tp::IREFS(i, 1)).h; }
};

TEST_F(Sorting, OnePhaseBlockIsOrderedStablyAndAloneWithItsArrays) {
  fill({{5, 1, 3}, {30, 10, 20, 10}, {2, 1}});
  tp::NPRO(2, 1) = 5;
  rm::sort_rhkl(1, tp::MaxREFLT, 2);
  const int expected[] = {1, 2, 3, 5, 7, 6, 4, 8, 9};
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    const int o = expected[i - 1];
    EXPECT_EQ(origin(i), o);
    for (int j : {1, 3, 4, 5, 6}) EXPECT_EQ(tp::REFS(i, j, 1), static_cast<float>(100 * j + o));
    EXPECT_EQ(tp::MLT(i, 1), o);
    EXPECT_EQ(tp::IHKL(i, 1), o);
    EXPECT_EQ(tp::ICOD(i, 1), o);
    EXPECT_EQ(tp::FF(i, 1), static_cast<float>(o));
    EXPECT_EQ(tp::CORR(i, 1), static_cast<float>(o));
    EXPECT_EQ(tp::ASFA(i, 1), static_cast<float>(o));
    EXPECT_EQ(tp::BSFA(i, 1), static_cast<float>(o));
    EXPECT_EQ(tp::PHASEN(i, 1), static_cast<float>(o));
    // Below profile 7 the shape arrays stay; never moved: FOBS, SIGM.
    for (auto* a : {&tp::HALFL, &tp::HALFG, &tp::GAM, &tp::CCI, &tp::GGI, &tp::SL_I, &tp::DL_I, &tp::FOBS, &tp::SIGM})
      EXPECT_EQ((*a)(i, 1), static_cast<float>(i));
    EXPECT_EQ(tp::REFS(i, 2, 2), -static_cast<float>(i));
  }
}

TEST_F(Sorting, ResolutionArraysFollowByPatternKind) {
  struct {
    int uni, res;
    bool irf_widths, asym;
  } cases[] = {{0, 1, true, true}, {1, 5, true, false}, {1, 2, false, false}, {0, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uni * 10 + c.res);
    fill({{3, 1, 2}});
    tp::NPRO(1, 1) = 7;
    tp::IXUNIT(1) = c.uni;
    tp::IRESO(1) = c.res;
    rm::sort_rhkl(1, tp::MaxREFLT, 1);
    const float moved[] = {2, 3, 1}, kept[] = {1, 2, 3};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(tp::HALFL(i, 1), moved[i - 1]);
      EXPECT_EQ(tp::SPEC_REF(i, 1), static_cast<int>(moved[i - 1]) % 2 == 0);
      EXPECT_EQ(tp::CCI(i, 1), c.irf_widths ? moved[i - 1] : kept[i - 1]);
      EXPECT_EQ(tp::GGI(i, 1), c.irf_widths ? moved[i - 1] : kept[i - 1]);
      EXPECT_EQ(tp::SL_I(i, 1), c.asym ? moved[i - 1] : kept[i - 1]);
      EXPECT_EQ(tp::DL_I(i, 1), c.asym ? moved[i - 1] : kept[i - 1]);
    }
  }
}

TEST_F(Sorting, AllPhasesInterleaveInPhaseOrderAtEqualPositions) {
  fill({{5, 1, 3}, {3, 10}, {1, 4}});
  rm::sort_rhkl(1, tp::MaxREFLT, rm::all_phases);
  // Positions 1(r2) 1(r6) 3(r3) 3(r4) 4(r7) 5(r1) 10(r5).
  const int expected[] = {2, 6, 3, 4, 7, 1, 5};
  const int phase[] = {1, 3, 1, 2, 3, 1, 2};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(origin(i), expected[i - 1]) << i;
    EXPECT_EQ(rm::irefs_phase(tp::IREFS(i, 1)), phase[i - 1]) << i;
    EXPECT_EQ(tp::PHASEN(i, 1), static_cast<float>(expected[i - 1])) << i;
  }
  EXPECT_EQ(tp::Num_refl(1, 1), 3);
  // No pass at all with a capacity of 0; a block of one row stays.
  fill({{5, 1, 3}});
  rm::sort_rhkl(1, 0, 1);
  EXPECT_EQ(origin(1), 1);
}

// Blocks in order but for one row (first, middle, last), in order with ties,
// in reverse, and a block of one phase between others: each comes out in the
// stable order of its positions with its arrays, whether it needed moving or
// not.
TEST_F(Sorting, NearlyOrderedAndOrderedBlocksTakeTheStableOrder) {
  const std::vector<std::vector<float>> cases[] = {
      {{1, 2, 3, 0}}, {{9, 1, 2, 3}}, {{0, 5, 4, 9}}, {{1, 1, 2, 2, 2, 7}}, {{4, 3, 3, 1}},
      {{0.5f, 0.25f}, {2, 2, 1, 3}, {0, 1}}, {{3}, {1, 2, 2, 2.5f}, {-1}}};
  for (const auto& c : cases) {
    fill(c);
    const int block = c.size() > 1 ? 2 : 1;
    rm::sort_rhkl(1, tp::MaxREFLT, block);
    int first = 1;
    for (int k = 1; k < block; ++k) first += static_cast<int>(c[k - 1].size());
    const auto& pos = c[block - 1];
    std::vector<int> order(pos.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos[a] < pos[b]; });
    int total = 0;
    for (const auto& b : c) total += static_cast<int>(b.size());
    for (int r = 1; r <= total; ++r) {
      const int in_block = r - first;
      const bool inside = in_block >= 0 && in_block < static_cast<int>(order.size());
      const int o = inside ? first + order[in_block] : r;
      EXPECT_EQ(origin(r), o) << "case " << &c - cases << " row " << r;
      EXPECT_EQ(tp::FF(r, 1), static_cast<float>(o)) << "case " << &c - cases << " row " << r;
      EXPECT_EQ(tp::REFS(r, 3, 1), static_cast<float>(300 + o)) << "case " << &c - cases << " row " << r;
    }
  }
}

TEST_F(Sorting, GeneratedTwoPhasePatternSortedTogether) {
  const float lam = 1.54051f;
  set_pattern(1, 1.0f, 0.05f, 100.0f, lam, 1.54433f);
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  set_phase(2, "P 63/m m c", 2.6649f, 2.6649f, 4.9468f, 90, 90, 120);
  rm::genera(1, tp::MaxREFLT, 1);
  rm::genera(1, tp::MaxREFLT, 2);
  const int n1 = tp::Num_refl(1, 1), n2 = tp::Num_refl(2, 1);
  rm::sort_rhkl(1, tp::MaxREFLT, rm::all_phases);
  int count[3] = {0, 0, 0};
  bool interleaved = false;
  for (int i = 1; i <= n1 + n2; ++i) {
    const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
    ++count[c.iph];
    if (i > 1) {
      EXPECT_LE(tp::REFS(i - 1, 2, 1), tp::REFS(i, 2, 1));
      interleaved = interleaved || rm::irefs_phase(tp::IREFS(i - 1, 1)) != c.iph;
    }
    // The row moved whole: its position still belongs to its sin^2(theta) and component.
    const double l = c.w == 1 ? lam : 1.54433;
    EXPECT_NEAR(tp::REFS(i, 2, 1), 2 * std::asin(std::sqrt(tp::REFS(i, 4, 1))) * 180 / M_PI, 2e-3);
    EXPECT_LT(std::sqrt(tp::REFS(i, 4, 1)) / l, 1.0);
  }
  EXPECT_TRUE(interleaved);
  EXPECT_EQ(count[1], n1);
  EXPECT_EQ(count[2], n2);
}

}  // namespace
