// The Levenberg-Marquardt module: a fit of two Gaussians against scipy's
// solution, the listing and screen lines, and the refusals and failures.
#include "crystlib/otl_optimization_lsq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/units.h"
#include "lsq_cases.h"
#include "test_temp.h"

namespace lsq = crystlib::optimization_lsq;
using crystlib::farray;

namespace {

// The model sees the vector of the fit under way to unpack the free values.
lsq::fit_parameter_vector* current = nullptr;
bool flat_third = false;  // parameter 3 has no effect: a singular matrix

void gauss2(int, float x, float& yc, const farray<float, 1>& a, farray<float, 1>* der) {
  double p[8];
  int j = 0;
  int slot[8] = {0};
  for (int k = 1; k <= current->np; ++k) {
    if (current->code(k) != 0) {
      p[k] = a(++j);
      slot[k] = j;
    } else {
      p[k] = current->pv(k);
    }
  }
  const double u1 = (x - p[3]) / p[4], u2 = (x - p[6]) / p[7];
  const double g1 = std::exp(-0.5 * u1 * u1), g2 = std::exp(-0.5 * u2 * u2);
  yc = float(p[1] + p[2] * g1 + p[5] * g2);
  if (!der) return;
  const double d[8] = {0.0,
                       1.0,
                       g1,
                       flat_third ? 0.0 : p[2] * g1 * u1 / p[4],
                       p[2] * g1 * u1 * u1 / p[4],
                       g2,
                       p[5] * g2 * u2 / p[7],
                       p[5] * g2 * u2 * u2 / p[7]};
  for (int k = 1; k <= current->np; ++k)
    if (slot[k] != 0) (*der)(slot[k]) = float(d[k]);
}

struct fit_run {
  lsq::fit_parameter_vector vs;
  lsq::fit_conditions c;
  farray<float, 1> x, y, w, yc;
  float chi2 = 0.0f;
  std::string listing;
  farray<std::string, 1> lines{20};

  explicit fit_run(const lsq_case& k) : x(k.fx()), y(k.fy()), w(k.fw()), yc(int(k.x.size())) {
    vs.np = int(k.start.size());
    static const char* names[7] = {"Background", "Height_1", "Centre_1", "Sigma_1", "Height_2", "Centre_2",
                                   "Sigma_2"};
    for (int i = 1; i <= vs.np; ++i) {
      vs.pv(i) = float(k.start[i - 1]);
      vs.code(i) = 1;
      vs.nampar(i) = names[i - 1];
    }
    c.icyc = 30;
    c.corrmax = 50;
  }
  void run(int nobs = -1) {
    if (nobs < 0) nobs = x.size();
    current = &vs;
    const auto path = test_temp_path("lsq_listing.out");
    const int unit = 41;
    ASSERT_EQ(crystlib::units::open_unit(unit, path.string(), "replace"), 0);
    lsq::marquardt_fit(gauss2, x, y, w, yc, nobs, c, vs, unit, chi2, &lines);
    crystlib::units::close_unit(unit);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    listing = s.str();
  }
  int line_count() const {
    int n = 0;
    for (int i = 1; i <= lines.size(); ++i)
      if (!lines(i).empty()) ++n;
    return n;
  }
};

class Lsq : public ::testing::Test {
 protected:
  void SetUp() override {
    lsq::init_err_lsq();
    flat_third = false;
  }
};

}  // namespace

TEST_F(Lsq, TwoGaussiansAgreeWithScipy) {
  const lsq_case k = read_lsq_case("gauss2");
  ASSERT_EQ(k.start.size(), 7u);
  fit_run f(k);
  f.run();
  EXPECT_TRUE(f.c.reached);
  EXPECT_FALSE(lsq::err_lsq) << lsq::ERR_MESS_LSQ;
  EXPECT_EQ(f.c.npvar, 7);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_NEAR(f.vs.pv(i), k.solution[i - 1], 1e-4 * std::fabs(k.solution[i - 1])) << "parameter " << i;
    EXPECT_NEAR(f.vs.spv(i), k.sigma[i - 1], 1e-4 * k.sigma[i - 1]) << "sigma " << i;
  }
  EXPECT_NEAR(f.chi2, k.chi2, 1e-4 * k.chi2);
  // yc is the curve of the final values.
  float yc = 0.0f;
  gauss2(1, f.x(100), yc, f.vs.pv, nullptr);
  EXPECT_NEAR(f.yc(100), yc, 1e-4f * std::fabs(yc));
  // Listing: header, a cycle table, the final list with every parameter.
  EXPECT_NE(f.listing.find(" => Marquardt Least Squares Fitting for  30 cycles"), std::string::npos);
  EXPECT_NE(f.listing.find(" => Number of observations   :    201"), std::string::npos);
  EXPECT_NE(f.listing.find(" => Number of free parameters:      7"), std::string::npos);
  EXPECT_NE(f.listing.find(" => Range of variable X      : (      0.0000,     10.0000)"), std::string::npos);
  EXPECT_NE(f.listing.find("    Name-Par        No.      Old-Value"), std::string::npos);
  EXPECT_NE(f.listing.find(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)"),
            std::string::npos);
  EXPECT_NE(f.listing.find("   Centre_2            6 "), std::string::npos);
  EXPECT_NE(f.listing.find(" => Final value of Chi2: "), std::string::npos);
  // One screen line per cycle and the convergence line.
  EXPECT_EQ(f.lines(1).substr(0, 20), " => Cycle No.:    1 ");
  EXPECT_EQ(f.lines(f.line_count()),
            " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
}

TEST_F(Lsq, CorrelationsAboveTheThresholdAreListed) {
  // Correlations of this fit in percent (numpy on the fixture): Sigma_1 with
  // Height_2 and with Centre_2 are +8, Height_1 with Sigma_1 is -57.
  fit_run f(read_lsq_case("gauss2"));
  f.c.corrmax = 7;
  f.run();
  EXPECT_NE(f.listing.find("    Correlation:   8 >  7% for parameters:           Sigma_1 & Height_2"),
            std::string::npos)
      << f.listing;
  EXPECT_NE(f.listing.find("           Sigma_1 & Centre_2"), std::string::npos);
  EXPECT_EQ(f.listing.find("Height_1 & Sigma_1"), std::string::npos) << "anti-correlations are not listed";
  EXPECT_NE(f.listing.find(" => There are   2 values of Correlation >  7%"), std::string::npos);
  fit_run g(read_lsq_case("gauss2"));
  g.c.corrmax = 8;
  g.run();
  EXPECT_NE(g.listing.find(" => There is no correlations greater than  8% "), std::string::npos)
      << "a correlation of 8 % is not above 8";
}

TEST_F(Lsq, BoxConstraintRestoresAndMarks) {
  fit_run f(read_lsq_case("gauss2"));
  f.c.constr = true;
  f.c.percent = 1.0f;  // the first step moves the heights by more than 1 %
  f.c.icyc = 3;
  f.run();
  EXPECT_NE(f.listing.find(" => Some parameters have been restored to their initial value "), std::string::npos);
  EXPECT_NE(f.listing.find("    because of local divergence (change >  1%)"), std::string::npos);
  EXPECT_NE(f.listing.find(" Height_1-*"), std::string::npos) << f.listing;
}

TEST_F(Lsq, CycleCountsAndScreenLines) {
  struct row {
    int icyc;
    bool table;
  };
  for (const row r : {row{0, false}, row{51, false}, row{5, true}}) {
    fit_run f(read_lsq_case("gauss2"));
    f.c.icyc = r.icyc;
    f.run();
    EXPECT_EQ(f.listing.find("Name-Par        No.      Old-Value") != std::string::npos, r.table) << r.icyc;
    EXPECT_NE(f.listing.find("FINAL LIST OF REFINED PARAMETERS"), std::string::npos) << r.icyc;
    if (r.icyc == 0) {
      EXPECT_FALSE(f.c.reached);
      EXPECT_EQ(f.vs.pv(2), 80.0f);
      EXPECT_EQ(f.line_count(), 0);
    } else {
      EXPECT_GT(f.line_count(), 1) << r.icyc;
    }
  }
  // A screen array too small for every line keeps the first ones.
  fit_run f(read_lsq_case("gauss2"));
  f.lines = farray<std::string, 1>(2);
  f.run();
  EXPECT_EQ(f.line_count(), 2);
  EXPECT_TRUE(f.c.reached);
}

TEST_F(Lsq, ParameterWithoutEffectIsSingular) {
  fit_run f(read_lsq_case("gauss2"));
  flat_third = true;
  f.run();
  EXPECT_TRUE(lsq::err_lsq);
  EXPECT_EQ(lsq::ERR_MESS_LSQ, " => Singular matrix!!, problem with parameter no.:    3 -> Centre_1");
  EXPECT_FALSE(f.c.reached);
  EXPECT_EQ(f.vs.pv(3), 3.3f) << "the values before the failed cycle stay";
  EXPECT_EQ(f.lines(1), " => IFAIL /= 0 :   2");
  EXPECT_NE(f.listing.find(" =>  Diagonal elements of LSQ-matrix before inversion"), std::string::npos);
  EXPECT_NE(f.listing.find("    Centre_1         (  3,  3)        0.000000"), std::string::npos) << f.listing;
}

// Values at which the model gives no finite number (a zero width: NaN
// derivatives; two heights at the float limit: an infinite sum) stop the fit
// with its message before anything is solved or listed from them.
TEST_F(Lsq, AModelWithoutAFiniteValueStopsTheFit) {
  struct start {
    const char* what;
    std::vector<std::pair<int, float>> values;  // parameter, value
  };
  const start rows[] = {{"zero width", {{4, 0.0f}}}, {"heights at the float limit", {{2, 3.0e38f}, {5, 3.0e38f}}}};
  for (const start& r : rows) {
    SCOPED_TRACE(r.what);
    lsq::init_err_lsq();
    fit_run f(read_lsq_case("gauss2"));
    for (const auto& [k, v] : r.values) f.vs.pv(k) = v;
    const farray<float, 1> before = f.vs.pv;
    f.run();
    EXPECT_TRUE(lsq::err_lsq);
    EXPECT_TRUE(lsq::err_lsq_not_finite);
    EXPECT_EQ(lsq::ERR_MESS_LSQ, " => The model gives a value that is no finite number: the fit stops");
    EXPECT_FALSE(f.c.reached);
    EXPECT_EQ(f.lines(1), lsq::ERR_MESS_LSQ);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(f.vs.pv(k), before(k)) << k;
    for (const char* word : {"NaN", "Inf"}) EXPECT_EQ(f.listing.find(word), std::string::npos) << f.listing;
  }
  lsq::init_err_lsq();
  EXPECT_FALSE(lsq::err_lsq_not_finite);
}

// Observations that sum to less than zero leave the weighted and expected
// factors without a value: they are written as 0, never as NaN.
TEST_F(Lsq, AgreementFactorsWithoutAValueAreWrittenAsZero) {
  fit_run f(read_lsq_case("gauss2"));
  for (int i = 1; i <= f.y.size(); ++i) f.y(i) -= 1000.0f;
  f.vs.pv(1) -= 1000.0f;
  f.run();
  const std::size_t at = f.listing.find("  Rfact= ");
  ASSERT_NE(at, std::string::npos) << f.listing;
  const std::string line = f.listing.substr(at, f.listing.find('\n', at) - at);
  EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
  EXPECT_NE(line.find("   Rwfact=    0.000   Rex=    0.000"), std::string::npos) << line;
}

// Observations of 1e21 at unit weights, a finite model held 5e20 above
// them: the weighted squares sum beyond the largest float. The chi-square of the
// cycles, of the screen lines and of the close is asterisks, never
// "Infinity".
TEST_F(Lsq, ChiSquareBeyondTheLargestFloatIsWrittenAsAsterisks) {
  fit_run f(read_lsq_case("gauss2"));
  for (int i = 1; i <= f.y.size(); ++i) f.y(i) += 1.0e21f, f.w(i) = 1.0f;
  f.vs.pv(1) += 1.0e21f;
  f.vs.pv(1) *= 1.5f;
  f.vs.code(1) = 0;  // (held: the offset of 5e20 stays)
  f.c.icyc = 2;
  f.run();
  ASSERT_FALSE(lsq::err_lsq_not_finite);
  for (const char* word : {"NaN", "Inf"}) EXPECT_EQ(f.listing.find(word), std::string::npos) << f.listing;
  EXPECT_NE(f.listing.find(" => Cycle No.:    1  Chi2 =**************"), std::string::npos) << f.listing;
  EXPECT_NE(f.listing.find(" => Final value of Chi2: **********"), std::string::npos) << f.listing;
  EXPECT_EQ(f.lines(1).rfind(" => Cycle No.:    1  Chi2 =**************  Marquardt-Lambda:", 0), 0u) << f.lines(1);
}

TEST_F(Lsq, TooFewObservationsAreRefusedBeforeAnyCycle) {
  fit_run f(read_lsq_case("gauss2"));
  f.run(7);
  EXPECT_TRUE(lsq::err_lsq);
  EXPECT_NE(lsq::ERR_MESS_LSQ.find("not above the number of free parameters"), std::string::npos);
  EXPECT_EQ(f.vs.pv(2), 80.0f);
  EXPECT_EQ(f.listing.find("Cycle No."), std::string::npos);
  lsq::init_err_lsq();
  fit_run g(read_lsq_case("gauss2"));
  g.vs.np = 501;
  g.run();
  EXPECT_TRUE(lsq::err_lsq);
}

TEST_F(Lsq, ExactDataConvergeAtChiSquareZero) {
  lsq_case k = read_lsq_case("gauss2");
  fit_run f(k);
  // Noiseless data of the starting values: the first cycle already fits.
  for (int i = 1; i <= f.x.size(); ++i) {
    float v = 0.0f;
    current = &f.vs;
    gauss2(i, f.x(i), v, f.vs.pv, nullptr);
    f.y(i) = v;
  }
  f.run();
  EXPECT_TRUE(f.c.reached);
  EXPECT_FALSE(lsq::err_lsq);
  for (int i = 1; i <= 7; ++i) EXPECT_FLOAT_EQ(f.vs.pv(i), float(k.start[i - 1])) << i;
}
