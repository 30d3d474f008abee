// The cycle report's parameter limits (clamping, shared parameters with
// multipliers, the warning block) and the displacement-ellipsoid analysis
// against eigenvalues computed independently (fixture from
// scripts/gen_engine_reports_fixture.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fout_cycle.h"
#include "engine/zv_init.h"
#include "engine/zv_pcr.h"
#include "test_reports_support.h"
#include "test_run_control_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace cr = engine::cycle_report;
namespace rc = run_control_test;

using reports_test::lines_of;

// Runs the cycle report's limit routines and its displacement analysis on the engine's global
// arrays, then compares values, counters and listing text with expected ones. The fixture supplies
// the arrays, a scratch directory and two open report units, and clears the marks of the
// low-numbered parameters the tests use. Limit tests set a box with limit(), start a cycle and
// then move parameters in order, because the first move of a shared parameter decides the later
// ones. The text is read back through listing() and summary(), which close their unit and so come
// after the writing.
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arrays outlive a test, since TearDown does not free them; they are allocated just when
    // absent, and state left by an earlier test has to be cleared by hand below.
    if (!tp::arrays_allocated || tp::N_PATT_allocated < 1) {
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    }
    dir_ = std::make_unique<rc::scratch_dir>(rc::test_scratch_name("reports_"));
    crystlib::units::open_unit(cr::listing_unit, "run.out", "replace");
    crystlib::units::open_unit(cr::summary_unit, "run.sum", "replace");
    for (int n = 1; n <= 20; ++n) {
      tp::NUMPAR(n) = 0;
      tp::IANA(n) = 0;
      tp::SHF(n) = 0.0f;
    }
  }
  void TearDown() override {
    // move_parameter applies limits only while NRELL is nonzero, so a value left here would switch
    // clamping on in later tests.
    tp::NRELL = 0;
    dir_.reset();
  }
  std::vector<std::string> listing() {
    // Closing completes the file before it is read. Anything reported afterwards needs the unit
    // opened again, as the tensor loop does.
    crystlib::units::close_unit(cr::listing_unit);
    return lines_of("run.out");
  }
  std::vector<std::string> summary() {
    crystlib::units::close_unit(cr::summary_unit);
    return lines_of("run.sum");
  }
  static void limit(int n, float lo, float hi) {
    tp::NUMPAR(n) = 1;
    tp::VLIM1(n) = lo;
    tp::VLIM2(n) = hi;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

// ---------------------------------------------------------------- limits

TEST_F(Reports, LimitsTableOfSingleMoves) {
  // JPOUT takes the parameter number with the sign of the limit that was crossed. With the box 0
  // to 0.5, 0.4 + 0.3 = 0.7 is set to 0.5 and listed as 3, while 0.1 - 0.3 = -0.2 is set to 0 and
  // listed as -3. Landing on a limit does not count as crossing it.
  struct move_case {
    const char* what;
    bool limited;
    float value, shift, expect;
    int jpout;  // 0: not listed
  } cases[] = {
      {"no limits line: full shift", false, 0.4f, 0.3f, 0.7f, 0},
      {"inside the box", true, 0.2f, 0.1f, 0.3f, 0},
      {"lands on the upper limit exactly", true, 0.25f, 0.25f, 0.5f, 0},
      {"crosses the upper limit", true, 0.4f, 0.3f, 0.5f, 3},
      {"crosses the lower limit", true, 0.1f, -0.3f, 0.0f, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share parameter 3, so the box and the mark of the previous case are removed first.
    tp::NUMPAR(3) = 0;
    if (c.limited) limit(3, 0.0f, 0.5f);
    tp::IANA(3) = 0;
    int count = 0;
    float v = c.value;
    // Calling limite directly goes round the NRELL gate of move_parameter, so clamping is expected
    // although this test does not set NRELL.
    cr::limite(v, c.shift, 1.0f, 3, count);
    EXPECT_FLOAT_EQ(v, c.expect);
    EXPECT_EQ(count, c.jpout != 0 ? 1 : 0);
    if (c.jpout != 0) {
      EXPECT_EQ(tp::JPOUT(1), c.jpout);
    }
  }
}

// Only the first occurrence is tested against the box; the others follow its actual step per unit
// multiplier, even outside the limits. In the first case 0.8 moves to 0.7 although the upper limit
// is 0.5.
TEST_F(Reports, SharedParameterRepeatsTheFirstMoveWithItsOwnMultiplier) {
  struct shared_case {
    const char* what;
    float f1, f2, f3;  // multipliers of three occurrences
    float x1, x2, x3;  // their values
    float shift;       // the parameter's shift (relaxation included)
    float e1, e2, e3;  // values after the moves
    int listed;
  } cases[] = {
      // Inside the box: every occurrence moves by its own multiplier.
      {"inside", 1.0f, -1.0f, 0.5f, 0.2f, 0.8f, 0.1f, 0.1f, 0.3f, 0.7f, 0.15f, 0},
      // First multiplier 2: later occurrences do not multiply 2 into theirs.
      {"first multiplier 2", 2.0f, 1.0f, -0.5f, 0.0f, 0.3f, 0.3f, 0.05f, 0.1f, 0.35f, 0.275f, 0},
      // The first occurrence hits the upper limit 0.5 from 0.4 with
      // multiplier 2 (step 0.1 instead of 0.2): the others take 0.05 per
      // unit multiplier.
      {"clamped, multiplier 2", 2.0f, 1.0f, -1.0f, 0.4f, 0.2f, 0.9f, 0.1f, 0.5f, 0.25f, 0.85f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tp::NRELL = 1;
    limit(5, -1.0f, 0.5f);
    int count = 0;
    // Each case needs a new cycle; otherwise x1 would be taken as a repeat of the previous case's
    // move.
    cr::start_cycle_limits(10, count);
    float x1 = c.x1, x2 = c.x2, x3 = c.x3;
    // The shift arrives already multiplied, and the multiplier is passed as well so that the step
    // can be reduced to one unit. In the clamped case 0.4 + 0.2 stops at 0.5, and 0.1 / 2 = 0.05
    // is what x2 and x3 scale by 1 and -1.
    cr::move_parameter(x1, c.f1 * c.shift, c.f1, 5, 10, count);
    cr::move_parameter(x2, c.f2 * c.shift, c.f2, 5, 10, count);
    cr::move_parameter(x3, c.f3 * c.shift, c.f3, 5, 10, count);
    EXPECT_FLOAT_EQ(x1, c.e1);
    EXPECT_FLOAT_EQ(x2, c.e2);
    EXPECT_FLOAT_EQ(x3, c.e3);
    EXPECT_EQ(count, c.listed);
  }
}

TEST_F(Reports, GateBypassesLimitsWithoutLimitLinesOrBeyondTheRefinedParameters) {
  limit(4, 0.0f, 0.5f);
  int count = 0;
  float v = 0.4f;
  // With NRELL at zero the box set above is ignored and the full shift is applied.
  tp::NRELL = 0;
  cr::move_parameter(v, 0.3f, 1.0f, 4, 10, count);
  EXPECT_FLOAT_EQ(v, 0.7f);
  tp::NRELL = 1;
  v = 0.4f;
  cr::move_parameter(v, 0.3f, 1.0f, 4, 3, count);  // n = 4 above NPAR = 3
  EXPECT_FLOAT_EQ(v, 0.7f);
  EXPECT_EQ(count, 0);
  // A new cycle clears the first-move marks: the parameter is tested again.
  cr::start_cycle_limits(10, count);
  v = 0.4f;
  cr::move_parameter(v, 0.3f, 1.0f, 4, 10, count);
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_EQ(count, 1);
}

TEST_F(Reports, WarningBlockInListingAndSummary) {
  limit(12, 0.0f, 0.5f);
  limit(7, -2.0f, 2.0f);
  limit(9, 0.0f, 1.0f);
  tp::NRELL = 1;
  int count = 0;
  cr::start_cycle_limits(20, count);
  float a = 0.45f, b = -1.5f, c = 0.5f, c2 = 0.5f;
  cr::move_parameter(a, 0.1f, 1.0f, 12, 20, count);
  cr::move_parameter(b, -1.0f, 1.0f, 7, 20, count);
  // The move from 0.5 by -1.5 stops at the lower limit 0, an actual step of -0.5. The next call
  // doubles that step, giving 0.5 - 1.0 = -0.5, which stays below the limit and adds no entry.
  cr::move_parameter(c, -1.5f, 1.0f, 9, 20, count);
  cr::move_parameter(c2, -3.0f, 2.0f, 9, 20, count);  // shared: listed once
  ASSERT_EQ(count, 3);
  EXPECT_FLOAT_EQ(c2, -0.5f);
  // A first argument of 1 sends the block to both files, and 0 to the listing alone. The entries
  // keep the order of the moves, here 12, 7, 9, not the order of the numbers.
  cr::plimite(1, count, 20);
  const std::vector<std::string> expect = {
      "",
      " => WARNING!! the following parameters have gone out of limits!",
      "",
      "  -> Parameter no.:  12 Fixed to:     0.5000",
      "  -> Parameter no.:   7 Fixed to:    -2.0000",
      "  -> Parameter no.:   9 Fixed to:     0.0000",
      " ",
  };
  EXPECT_EQ(listing(), expect);
  EXPECT_EQ(summary(), expect);
}

TEST_F(Reports, WarningBlockOnlyInListingBeforeTheLastCycle) {
  limit(2, 0.0f, 1.0f);
  // The list is filled by hand, as plimite needs just the entries and their count. One entry gives
  // five lines: four fixed ones and its own.
  tp::JPOUT(1) = -2;
  cr::plimite(0, 1, 10);
  EXPECT_EQ(listing().size(), 5u);
  EXPECT_TRUE(summary().empty());
}

// The limits of a search keep their boundary conditions through the cycles
// that clamp parameters: the rewritten control file and the listing show the
// conditions read, not the clamped list of the last cycle.
TEST_F(Reports, ClampedParametersLeaveTheSearchBoundaryConditionsAlone) {
  namespace ti = engine::tessival_inout;
  const std::string src = std::string(TEST_DATA_DIR) + "/engine/pcr/annealing_single.pcr";
  ti::FILENAM = "annealing_single";
  ti::FILEDAT(1) = "data";
  ti::EXTDAT(1).clear();
  ti::file_error = false;
  ASSERT_EQ(crystlib::units::open_unit(1, src, "old", "asis", "read"), 0);
  engine::read_pcr_mod::read_pcr();
  crystlib::units::close_unit(1);
  ASSERT_EQ(tp::NRELL, 3);
  // Lines: parameter 3 (condition 1), 7 (1), 5 (0). A cycle clamps 5 and 3.
  int count = 0;
  // Passing MAXS as the number of refined parameters keeps the gate open for parameters 3 and 5.
  cr::start_cycle_limits(tp::MAXS, count);
  // 0.4 + 0.3 passes the upper limit 0.5 and 0.9 - 1.2 passes the lower limit 0, so the clamped
  // list becomes 5, -3. Conditions kept in the same storage would show these numbers in place of
  // the first two 1s below.
  float z = 0.4f, x = 0.9f;
  cr::move_parameter(z, 0.3f, 1.0f, 5, tp::MAXS, count);
  cr::move_parameter(x, -1.2f, 1.0f, 3, tp::MAXS, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tp::JPOUT(1), 5);
  EXPECT_EQ(tp::JPOUT(2), -3);
  std::vector<std::string> lines;
  ASSERT_TRUE(engine::read_pcr_mod::detail::pcr_text(100, 100, lines));
  std::vector<std::string> limits;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("! Limits for selected parameters", 0) == 0)
      for (size_t k = i + 1; k <= i + 3 && k < lines.size(); ++k) limits.push_back(crystlib::rtrim(lines[k]));
  const std::vector<std::string> expect = {
      "   3      0.0000      1.0000      0.0500   1  X_Mn1_ph1",
      "   7      0.0000      1.0000      0.1000   1  Y_Mn1_ph1",
      "   5      0.0000      0.5000      0.0200   0  Z_O2_ph1",
  };
  EXPECT_EQ(limits, expect);
  // Reading the control file fills far more global state than SetUp clears, so the initial values
  // are restored here.
  engine::tessival_init::init_val();
}

// ---------------------------------------------------------------- rms displacements

struct tensor_case {
  float cell[6];
  float b[6];
  // The eigenvalues must be in ascending order, because the test sorts the printed ones that way
  // before comparing.
  double eig[3], ueq, beq;
  // Three angles for each eigenvalue, with axis c of eigenvalue k at 3 * k + c. A negative first
  // angle marks a tensor that is not positive definite.
  double ang[9];
};

std::vector<tensor_case> read_tensors() {
  std::vector<tensor_case> out;
  for (const std::string& s : lines_of(std::string(TEST_DATA_DIR) + "/engine/reports/rms_tensors.txt")) {
    if (s.empty() || s[0] == '#') continue;
    std::istringstream in(s);
    // Zero initialisation leaves the fields of a short line at zero instead of undefined.
    tensor_case t{};
    for (float& v : t.cell) in >> v;
    for (float& v : t.b) in >> v;
    for (double& v : t.eig) in >> v;
    in >> t.ueq >> t.beq;
    for (double& v : t.ang) in >> v;
    out.push_back(t);
  }
  return out;
}

TEST_F(Reports, RmsDisplacementsAgainstIndependentEigenvalues) {
  const auto cases = read_tensors();
  // Without this check an empty or missing fixture would let the loop pass with nothing tested.
  ASSERT_GE(cases.size(), 5u);
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.cell[0]) + " " + std::to_string(t.b[0]));
    crystlib::crystal_types::set_crystal_cell({t.cell[0], t.cell[1], t.cell[2]}, {t.cell[3], t.cell[4], t.cell[5]},
                                              tp::cellp(1), "A");
    crystlib::units::open_unit(cr::listing_unit, "run.out", "replace");
    cr::rms_b(1, t.b);
    const auto l = listing();
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    std::vector<double> eig;
    for (int k = 0; k < 3; ++k) eig.push_back(std::stod(l[2 + k].substr(5, 10)));
    // Maps the ascending rank to the printed row, since the listing need not be sorted: printed
    // values 0.03, 0.01, 0.02 give the order 1, 2, 0.
    std::vector<size_t> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return eig[i] < eig[j]; });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(eig[order[k]], t.eig[k], 2e-5);
    const bool positive = t.ang[0] >= 0.0;
    size_t at = 5;
    if (!positive) {
      int warnings = 0;
      while (at < l.size() && l[at].find("Uequiv") == std::string::npos) {
        if (l[at] == "   -> Matrix U non-positive definite! ") ++warnings;
        ++at;
      }
      EXPECT_EQ(warnings, 1);
    } else {
      ++at;  // the empty line before Uequiv
    }
    ASSERT_LT(at + 1, l.size());
    ASSERT_EQ(l[at].substr(0, 47), "    Isotropic temperature factor Uequiv(A**2): ");
    EXPECT_NEAR(std::stod(l[at].substr(47)), t.ueq, 1e-4);
    EXPECT_NEAR(std::stod(l[at + 1].substr(47)), t.beq, 1e-4);
    if (!positive) {
      EXPECT_EQ(l.size(), at + 3);  // no rms table after the empty line
      continue;
    }
    ASSERT_EQ(l.size(), at + 8);
    EXPECT_EQ(l[at + 3], "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
    EXPECT_EQ(l[at + 7], " ");
    for (int k = 0; k < 3; ++k) {
      // The rms rows follow the same row order as the eigenvalues, so the same mapping finds the
      // row to compare with the square root of eigenvalue k.
      const std::string& row = l[at + 4 + order[k]];
      EXPECT_NEAR(std::stod(row.substr(5, 10)), std::sqrt(t.eig[k]), 2e-5);
      // Angles only where the principal axis is defined (distinct eigenvalues).
      bool distinct = true;
      // When two eigenvalues coincide, every direction in their plane is a valid axis, so the
      // printed angles cannot be compared with the fixture.
      for (int j = 0; j < 3; ++j)
        if (j != k && std::fabs(t.eig[j] - t.eig[k]) < 1e-5) distinct = false;
      if (!distinct) continue;
      for (int c = 0; c < 3; ++c) {
        double a = std::stod(row.substr(30 + 11 * c, 10));
        // An eigenvector's sign is arbitrary, so 120 and 60 degrees describe the same axis;
        // folding to at most 90 makes them equal.
        a = std::min(a, 180.0 - a);
        EXPECT_NEAR(a, t.ang[3 * k + c], 0.05);
      }
    }
  }
}

TEST_F(Reports, RmsOfACubicIsotropicAtomIsItsBeta) {
  crystlib::crystal_types::set_crystal_cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, tp::cellp(2), "A");
  // The betas are given times 10^4, so 40 stands for 0.004.
  const float b[6] = {40.0f, 40.0f, 40.0f, 0.0f, 0.0f, 0.0f};
  cr::rms_b(2, b);
  const auto l = listing();
  // a^2 beta / (2 pi^2) = 25 x 0.004 / 19.739 = 0.00507 A^2; rms 0.07118 A.
  ASSERT_EQ(l.size(), 14u);
  // Only the first 29 characters are compared: three equal eigenvalues leave the axes
  // undetermined, and with them the columns that follow.
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(l[k].substr(0, 29), "        0.00507          ----");
  EXPECT_EQ(l[6], "    Isotropic temperature factor Uequiv(A**2):   0.0051");
  // Bequiv is 8 pi^2 times Uequiv: 78.96 x 0.005066 = 0.4000.
  EXPECT_EQ(l[7], "    Isotropic temperature factor Bequiv(A**2):   0.4000");
  for (int k = 10; k <= 12; ++k) EXPECT_EQ(l[k].substr(0, 29), "        0.07118          ----");
}

}  // namespace
