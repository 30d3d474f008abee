// The contribution file of a pattern: the points nearest to the reflections
// of the profile-matching phases, skipped reflections, the blocks of eight
// contributions, and the short files of a pattern without such a phase or in
// energy.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu_spr.h"
#include "engine/fstrfac_intint.h"
#include "test_cycle_model.h"

namespace {

namespace rc = run_control_test;
namespace io = engine::tessival_inout;
namespace sp = engine::fexpu::contributions;
namespace tp = engine::tessival_params;

std::vector<std::string> words(const std::string& s) {
  std::istringstream w(s);
  std::vector<std::string> v;
  for (std::string t; w >> t;) v.push_back(t);
  return v;
}

// Ten points from 10 to 19 (constant step), one phase of type 2 with nine
// reflections near 12 degrees, one beyond the range and one in the excluded
// region 16..17.
class Contributions : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    // The model as a run starts it: nothing of an earlier job's patterns.
    engine::tessival_init::init_val();
    tp::JOBTYP(1) = 0;
    dir_ = std::make_unique<rc::scratch_dir>("contributions");
    io::FILENAM = "job";
    tp::NPHASE = 1;
    tp::JBT(1) = 2;
    tp::PAR(1, 1, 1) = 2.0f;  // scale
    tp::NPROF(1) = tp::NPRO(1, 1) = 0;
    tp::IXUNIT(1) = 0;
    tp::ICONSTEP(1) = 1;
    tp::THMIN(1) = 10.0f;
    tp::STEP(1) = 1.0f;
    tp::THMAX(1) = 19.0f;
    tp::NPTS(1) = 10;
    tp::RLIM(1) = 0.0f;
    tp::NEXCRG(1) = 1;
    tp::ALOW(1, 1) = 16.0f;
    tp::AHIGH(1, 1) = 17.0f;
    for (int i = 1; i <= 10; ++i) {
      tp::TXV(i, 1) = 9.0f + static_cast<float>(i);
      tp::Y(i, 1) = i == 4 ? 5.0f : 100.0f;
      tp::VAR(i, 1) = 100.0f;
      tp::YC(i, 1) = 50.0f;
      tp::BK(i, 1) = 10.0f;
      tp::KR(i, 1) = 0;
    }
    tp::Num_refl(1, 1) = 11;
    for (int r = 1; r <= 11; ++r) {
      const float t = r <= 9 ? 11.8f + 0.05f * static_cast<float>(r) : r == 10 ? 25.0f : 16.5f;
      tp::IREFS(r, 1) = (1 << 27) + ((128 + r) * 256 + 128) * 256 + 128;
      tp::REFS(r, 1, 1) = 0.5f;  // width
      tp::REFS(r, 2, 1) = t;
      tp::REFS(r, 4, 1) = 3.0f;
      tp::FF(r, 1) = 10.0f;
    }
    tp::KR(3, 1) = 1 + tp::MaxREFLT * 9;  // point 3 (x 12) overlapped by reflections 1 to 9
    tp::KR(4, 1) = 9 + tp::MaxREFLT * 9;
  }
  void TearDown() override {
    engine::tessival_init::init_val();
    io::FILENAM.clear();
    dir_.reset();
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(Contributions, PointsNearestToTheReflections) {
  sp::select_points(1);
  const std::vector<std::string> l = rc::read_lines("job.spr");
  ASSERT_GE(l.size(), 4u);
  // Reflections at 11.85 .. 12.25 all fall on point 3 (x 12), that at 12.25
  // already rounds to point 3 as well; 25 is beyond the range and 16.5 lies
  // in the region: one selected point.
  EXPECT_EQ(l[0], "! Npoi  Neff x-unit");
  EXPECT_EQ(words(l[1]), (std::vector<std::string>{"1", "1", "0"}));
  EXPECT_EQ(l[2].substr(l[2].size() - 30), "2theta     2theta1     2theta2");
  const std::vector<std::string> d = words(l[4]);
  ASSERT_EQ(d.size(), 11u);
  EXPECT_EQ((std::vector<std::string>(d.begin(), d.begin() + 4)), (std::vector<std::string>{"1", "3", "1", "9"}));
  EXPECT_EQ(d[4], "90.000");  // net: observed minus background
  EXPECT_EQ(d[6], "50.000");  // one phase: the calculated profile
  EXPECT_EQ(d[8], "12.000");
  // Nine contributions: a block of eight and a block of one.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(words(l[5]).size(), 8u);
  EXPECT_EQ(words(l[6]).size(), 1u);
  EXPECT_EQ(l[5].substr(0, 24), std::string(24, ' '));
}

// The search against profile points reads the file back: each point's net
// observed value, variance, calculated value, background and position, its
// reflections and their contributions.
TEST_F(Contributions, ReadsBackAsTheSearchsPointTable) {
  sp::select_points(1);
  const int keep = tp::MaxREFLT;
  engine::reflections_mod::read_profile_type(1);
  const auto& P = tp::sprof;
  ASSERT_EQ(P.nprof, 1);
  EXPECT_EQ(P.m, 1);
  EXPECT_FLOAT_EQ(P.sum_a, 90.0f);
  const auto& q = P.prf(1);
  EXPECT_FLOAT_EQ(q.a, 90.0f);
  EXPECT_FLOAT_EQ(q.d, 100.0f);
  EXPECT_FLOAT_EQ(q.b, 50.0f);
  EXPECT_FLOAT_EQ(q.c, 10.0f);
  EXPECT_FLOAT_EQ(q.e, 12.0f);
  ASSERT_EQ(q.nval, 9);
  EXPECT_EQ(q.ir_first, keep);
  EXPECT_EQ(q.ir_last, keep - 8);
  for (int j = 1; j <= 9; ++j) {
    float c = 0.0f;
    engine::fcal1::prof_contrib_cw(3, j, 1, c);
    EXPECT_NEAR(q.omegap(j), c, 5e-5f) << j;
  }
  tp::sprof = tp::sprof_type{};
}

TEST_F(Contributions, ShortFiles) {
  // No phase of type 2: no point, only the headers and headings.
  tp::JBT(1) = 0;
  sp::select_points(1);
  EXPECT_EQ(rc::read_lines("job.spr").size(), 4u);
  EXPECT_EQ(words(rc::read_lines("job.spr")[1]), (std::vector<std::string>{"0", "0", "0"}));
  // Energy: the two header lines only.
  tp::JBT(1) = 2;
  tp::IXUNIT(1) = 2;
  tp::DTT2(1) = 0.0f;
  sp::select_points(1);
  EXPECT_EQ(rc::read_lines("job.spr").size(), 2u);
  // Observed below the background: a net of 0.
  tp::IXUNIT(1) = 0;
  tp::KR(3, 1) = 0;
  tp::REFS(1, 2, 1) = 12.5f;  // point 4 (x 13)
  for (int r = 2; r <= 9; ++r) tp::REFS(r, 2, 1) = 30.0f;
  sp::select_points(1);
  const std::vector<std::string> l = rc::read_lines("job.spr");
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(words(l[4])[1], "4");
  EXPECT_EQ(words(l[4])[4], "0.000");
}

}  // namespace
