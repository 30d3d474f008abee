// The parameter model: sizing of the work arrays and their memory count.
#include <gtest/gtest.h>

#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "test_run_control_support.h"
#include "test_work_arrays.h"

namespace tp = engine::tessival_params;

namespace {

class WorkArrays : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    test_work_arrays::release();
    tp::N_PATT = 1;
  }
};

TEST_F(WorkArrays, StandardDimensionsOnePatternCountTheTableAmounts) {
  tp::allocate_arrays();
  EXPECT_TRUE(tp::arrays_allocated);
  // 14538040 for the fixed arrays plus the 48 rows with N_PATT = 1 and two
  // columns for Y.
  EXPECT_EQ(tp::memo, 24318828);
  EXPECT_EQ(tp::VALX.lbound(1), 0);
  EXPECT_EQ(tp::VALX.ubound(1), 500);
  EXPECT_EQ(tp::RJAC.size(1), 500);
  EXPECT_EQ(tp::REFS.size(2), 6);
  EXPECT_EQ(tp::DERSTO.size(1), 2024);
  EXPECT_EQ(tp::TXV.size(1), 70000);
}

TEST_F(WorkArrays, YHasAtLeastTwoColumns) {
  for (auto [npatt, cols] : {std::pair{1, 2}, {2, 2}, {3, 3}, {7, 7}}) {
    reset();
    tp::N_PATT = npatt;
    tp::allocate_arrays();
    EXPECT_EQ(tp::Y.size(2), cols) << "N_PATT " << npatt;
    EXPECT_EQ(tp::YC.size(2), npatt) << "N_PATT " << npatt;
  }
}

TEST_F(WorkArrays, SimulatedAnnealingKeepsTwoColumnsOfY) {
  tp::N_PATT = 4;
  tp::allocate_arrays();
  long long before = tp::memo;
  tp::reallocate_y();
  EXPECT_EQ(tp::Y.size(2), 2);
  EXPECT_EQ(tp::memo, before - 4LL * tp::MaxPOINT * 4);
}

TEST_F(WorkArrays, ALaterJobWithMorePatternsGetsLargerArrays) {
  tp::N_PATT = 1;
  tp::allocate_arrays();
  tp::Y(1, 1) = 5.0f;
  tp::N_PATT = 2;
  tp::allocate_arrays();  // Y already has two columns: kept
  EXPECT_EQ(tp::Y(1, 1), 5.0f);
  EXPECT_EQ(tp::YC.size(2), 2);
  tp::N_PATT = 5;
  tp::allocate_arrays();
  EXPECT_EQ(tp::Y.size(2), 5);
  EXPECT_EQ(tp::IWW.size(2), 5);
  // memo counts the arrays as they now are, not both sizes.
  long long grown = tp::memo;
  tp::deallocate_all();
  tp::memo = tp::memo_fixed;
  tp::allocate_arrays();
  EXPECT_EQ(tp::memo, grown);
}

TEST_F(WorkArrays, AnArrayTheMemoryCannotHoldIsReportedByName) {
  run_control_test::scratch_dir dir("alloc");
  tp::MaxPOINT = 2000000000;
  tp::N_PATT = 3;
  run_control_test::console_capture console;
  try {
    tp::allocate_arrays();
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& stop) {
    EXPECT_EQ(stop.status(), 1);
    EXPECT_STREQ(stop.what(), "    Deallocation of memory and stop proceeds");
  }
  // The first per-point array cannot be held; memo counts what came before.
  const std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Error allocating TXV");
  EXPECT_EQ(lines[1], " =>    Already allocated memory:   26918828 bytes");
  EXPECT_FALSE(tp::arrays_allocated);
  EXPECT_FALSE(tp::REFS.allocated());
}

TEST_F(WorkArrays, ZeroDimensionsGiveEmptyArrays) {
  tp::MaxPARAM = 0;
  tp::MaxOVERL = -3;
  tp::allocate_arrays();
  EXPECT_TRUE(tp::arrays_allocated);
  EXPECT_EQ(tp::NAMPAR.size(), 0);
  EXPECT_EQ(tp::TANN.size(), 0);
  EXPECT_EQ(tp::VALX.size(), 1);  // index 0 only
}

}  // namespace
