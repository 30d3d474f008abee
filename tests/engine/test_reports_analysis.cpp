// Classes of the refined parameters for the refinement analysis of a pattern
// and the records of the correlated parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fout_analysis.h"
#include "engine/fout_cycle.h"
#include "engine/zv_init.h"
#include "test_reports_support.h"
#include "test_run_control_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace ra = engine::refinement_analysis;
namespace rc = run_control_test;
using reports_test::lines_of;

class Analysis : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("reports_analysis_") + info->name());
    tp::N_PATT = 2;
    tp::NPHASE = 2;
    tp::NATOM(1) = 1;
    tp::NATOM(2) = 1;
    tp::NVK(2) = 1;
    // 1: zero point of pattern 1 and a profile slot: global, one of distinct kind.
    tp::LGLB(1, 1) = 1;
    tp::LPAR(1, 3, 1) = 1;
    // 2: preferred orientation of both phases: intensity-dependent.
    tp::LPAR(1, 12, 1) = 2;
    tp::LPAR(2, 12, 1) = 2;
    // 3: a global column of pattern 2 only: no class for pattern 1.
    tp::LGLB(1, 2) = 3;
    // 4: x of the atom of phase 2; 5: a propagation-vector component.
    tp::LP(2, 1) = 4;
    tp::LVK(2, 1, 3) = 5;
    // 6: the cell of phase 1 (three slots).
    for (int m = 6; m <= 8; ++m) tp::LPAR(1, m, 1) = 6;
  }
  void TearDown() override {
    engine::tessival_init::init_val();
    dir_.reset();
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(Analysis, ClassesAndAppearances) {
  const auto c = ra::classify_parameters(1, 6);
  struct expect_row {
    int q, klass, appearances, distinct;
  } rows[] = {{1, 1, 2, 1}, {2, 4, 2, 0}, {3, 0, 0, 0}, {4, 4, 1, 0}, {5, 3, 1, 0}, {6, 2, 3, 0}};
  for (const auto& e : rows) {
    SCOPED_TRACE(e.q);
    EXPECT_EQ(c.klass[static_cast<size_t>(e.q)], e.klass);
    EXPECT_EQ(c.appearances[static_cast<size_t>(e.q)], e.appearances);
    EXPECT_EQ(c.distinct[static_cast<size_t>(e.q)], e.distinct);
  }
  EXPECT_EQ(c.Ng, 1);
  EXPECT_EQ(c.Np, 2);
  EXPECT_EQ(c.Ni, 2);
  EXPECT_EQ(c.Nintdp[1], 1);  // the preferred orientation, through phase 1 only
  EXPECT_EQ(c.Nintdp[2], 1);  // the atom
  EXPECT_EQ(c.Nprofp[1], 1);
  EXPECT_EQ(c.Nprofp[2], 1);
  EXPECT_TRUE(c.preferred_orientation);
  // For pattern 2, parameter 3 is global and nothing of pattern 1 counts.
  const auto c2 = ra::classify_parameters(2, 6);
  EXPECT_EQ(c2.klass[3], 1);
  EXPECT_EQ(c2.klass[1], 0);
  EXPECT_FALSE(c2.preferred_orientation);
}

TEST_F(Analysis, CorrelatedParameterRecords) {
  crystlib::units::open_unit(engine::cycle_report::summary_unit, "a.sum", "replace");
  const int nw = ra::write_correlated_parameters(ra::classify_parameters(1, 6));
  crystlib::units::close_unit(engine::cycle_report::summary_unit);
  EXPECT_EQ(nw, 4);
  const std::vector<std::string> expect = {
      "",
      " => ANALYSIS OF CORRELATED PARAMETERS ",
      "",
      "  -> The parameter:    1 appears   2 times",
      "  -> The parameter:    2 appears   2 times",
      "  -> The parameter:    6 appears   3 times",
      "  -> The number of correlated parameters is :   3",
      "",
      " => WARNING!!!  Parameter:    1 -> correlation of distinct kind",
  };
  EXPECT_EQ(lines_of("a.sum"), expect);
}

}  // namespace
