// Agreement factors of a pattern: a ten-point pattern computed by hand (the
// values below were formed in double precision from the definitions), an
// excluded point, the undefined factors of a pattern without enough points,
// the expected Durbin-Watson value, Scor and the report lines.
#include <gtest/gtest.h>

#include "crystlib/program_stop.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/frfact.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace rf = engine::rfactors_mod;

namespace {

class Agreement : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {tp::Y, tp::YC, tp::VAR, tp::BK, tp::TXV};
    kr_ = tp::KR;
    ints_ = {tp::NPTS(1), tp::ICONSTEP(1), tp::NEXCRG(1), tp::NBCKGD(1), tp::MCYCLE, tp::MAXS, tp::JCIL};
    reals_ = {tp::THMIN(1), tp::STEP(1), tp::ALOW(1, 1), tp::AHIGH(1, 1), tp::n_st(1), tp::n_sb(1)};
    const float y[] = {120, 135, 160, 240, 410, 380, 220, 150, 128, 121};
    const float yc[] = {18, 30, 62, 135, 300, 290, 120, 40, 22, 16};
    const float var[] = {125, 130, 150, 250, 400, 390, 230, 160, 130, 124};
    const int kr[] = {0, 0, 5, 5, 5, 5, 5, 5, 0, 0};
    for (int i = 1; i <= 10; ++i) {
      tp::Y(i, 1) = y[i - 1], tp::YC(i, 1) = yc[i - 1], tp::VAR(i, 1) = var[i - 1];
      tp::BK(i, 1) = 99.0f + i, tp::TXV(i, 1) = 9.0f + i, tp::KR(i, 1) = kr[i - 1];
    }
    tp::NPTS(1) = 10, tp::ICONSTEP(1) = 1, tp::THMIN(1) = 10.0f, tp::STEP(1) = 1.0f;
    tp::NEXCRG(1) = 0, tp::NBCKGD(1) = 0, tp::MCYCLE = 5, tp::MAXS = 2, tp::JCIL = 0;
    tp::n_st(1) = tp::n_sb(1) = 0.0f;
  }
  void TearDown() override {
    tp::Y = saved_[0], tp::YC = saved_[1], tp::VAR = saved_[2], tp::BK = saved_[3], tp::TXV = saved_[4];
    tp::KR = kr_;
    tp::NPTS(1) = ints_[0], tp::ICONSTEP(1) = ints_[1], tp::NEXCRG(1) = ints_[2], tp::NBCKGD(1) = ints_[3];
    tp::MCYCLE = ints_[4], tp::MAXS = ints_[5], tp::JCIL = ints_[6];
    tp::THMIN(1) = reals_[0], tp::STEP(1) = reals_[1], tp::ALOW(1, 1) = reals_[2], tp::AHIGH(1, 1) = reals_[3];
    tp::n_st(1) = reals_[4], tp::n_sb(1) = reals_[5];
  }
  strfac_test::model_guard guard_;
  std::vector<tp::rarray<2>> saved_;
  tp::iarray<2> kr_;
  std::vector<int> ints_;
  std::vector<float> reals_;
};

struct expected_set {
  int N;
  double Rp, Rwp, cRp, cRwp, Rexp, Chi2, DW, Dev, DevStar, DWexp, Nsig, Res;
};

void check(const rf::r_set_type& r, const expected_set& e, const char* what) {
  const struct {
    const char* name;
    double got, want;
  } v[] = {{"Rp", r.Rp, e.Rp},       {"Rwp", r.Rwp, e.Rwp},         {"cRp", r.cRp, e.cRp},
           {"cRwp", r.cRwp, e.cRwp}, {"Rexp", r.Rexp, e.Rexp},      {"Chi2", r.Chi2, e.Chi2},
           {"DW", r.DW, e.DW},       {"Deviance", r.Deviance, e.Dev}, {"Dev*", r.DevStar, e.DevStar},
           {"DW-exp", r.DWexp, e.DWexp}, {"N-sigma", r.Nsigma, e.Nsig}, {"Residual", r.Residual, e.Res}};
  EXPECT_EQ(r.N, e.N) << what;
  EXPECT_TRUE(r.defined_par) << what;
  for (const auto& x : v) EXPECT_NEAR(x.got, x.want, 2e-5 * std::fabs(x.want) + 2e-5) << what << " " << x.name;
}

// The ten points, all used and with point 5 (abscissa 14) excluded.
TEST_F(Agreement, TenPointPatternByHand) {
  const struct {
    bool exclude;
    expected_set all, bragg;
  } cases[] = {
      {false,
       {10, 2.325581, 2.53975, 4.7105, 4.647349, 6.258978, 0.164655, 1.96122, 1.317236, 0.164455, 0.465872, -1.67069,
        1.31724},
       {6, 2.307692, 2.549065, 3.858521, 4.109402, 5.092121, 0.25059, 2.344293, 1.002298, 0.250298, 0.314899, -1.059825,
        1.002361}},
      {true,
       {9, 2.539299, 2.750778, 5.890603, 5.714576, 6.569614, 0.17532, 1.805444, 1.228565, 0.175276, 0.422254,
        -1.542835, 1.22724},
       {5, 2.608696, 2.851103, 4.784689, 5.037906, 5.169995, 0.30412, 2.172543, 0.913627, 0.304136, 0.330695,
        -0.852275, 0.912361}}};
  for (const auto& c : cases) {
    tp::NEXCRG(1) = c.exclude ? 1 : 0;
    tp::ALOW(1, 1) = 13.6f, tp::AHIGH(1, 1) = 14.3f;  // rounded to the point index 5
    rf::chisq1(1, 1, 0);
    rf::calc_rfac(1);
    check(rf::rfac(1).all, c.all, c.exclude ? "excluded, all" : "all");
    check(rf::rfac(1).bragg, c.bragg, c.exclude ? "excluded, Bragg" : "Bragg");
    EXPECT_FLOAT_EQ(tp::R_patt(1), rf::rfac(1).all.Rp);
    EXPECT_FLOAT_EQ(tp::CHI2(1), rf::rfac(1).all.Chi2);
  }
}

// Points with zero observed or calculated intensity add nothing to the
// deviance but count in the other sums; with no Bragg-free point the Bragg
// values equal the all-point ones.
TEST_F(Agreement, DevianceOfZeroPointsAndPatternsWithoutBraggFreePoints) {
  for (int i = 1; i <= 10; ++i) tp::KR(i, 1) = 7;
  rf::chisq1(1, 1, 0);
  const rf::r_set_type a = rf::rfac(1).all;
  EXPECT_FLOAT_EQ(a.Rp, rf::rfac(1).bragg.Rp);
  EXPECT_FLOAT_EQ(a.DW, rf::rfac(1).bragg.DW);
  tp::Y(3, 1) = 0.0f;
  tp::BK(3, 1) = 0.0f, tp::YC(3, 1) = 5.0f;
  rf::chisq1(1, 1, 0);
  const float d = 0.0f - 5.0f;
  EXPECT_NEAR(rf::rfac(1).all.Residual - a.Residual, d * d / 150.0f - std::pow(160.0f - 164.0f, 2) / 150.0f, 1e-4);
  EXPECT_TRUE(std::isfinite(rf::rfac(1).all.Deviance));
}

// The sums of patterns of 1 to 21 points, whatever the points hold (a
// variance of zero, below zero or NaN; a calculated or observed intensity
// of zero, tiny or NaN; points with and without reflections), equal to the
// bit those formed point by point in their order from the definitions: each
// point's terms to its own sums, the first point without a Durbin-Watson
// term, the Bragg set the whole set less the points no reflection reaches.
TEST_F(Agreement, SumsOfEveryLengthAndValueAreThePointByPointSums) {
  std::mt19937 gen(20261229);
  std::uniform_real_distribution<float> val(0.5f, 400.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int np = 1; np <= 21; ++np) {
    for (int trial = 0; trial < 6; ++trial) {
      for (int i = 1; i <= np; ++i) {
        float y = val(gen), yc = val(gen), var = val(gen), bk = val(gen) * 0.1f;
        switch (gen() % 12) {
          case 0: var = 0.0f; break;
          case 1: var = -var; break;
          case 2: var = trial == 5 ? nan : 1.0f; break;
          case 3: yc = 0.0f, bk = 0.0f; break;
          case 4: y = 1e-12f; break;
          case 5: y = 0.0f; break;
          case 6: yc = -bk; break;
          case 7: y = trial == 5 ? nan : -y; break;
          default: break;
        }
        tp::Y(i, 1) = y, tp::YC(i, 1) = yc, tp::VAR(i, 1) = var, tp::BK(i, 1) = bk;
        tp::KR(i, 1) = gen() % 3 == 0 ? 0 : gen() % 7 == 0 ? tp::MaxREFLT : 5;
      }
      tp::NPTS(1) = np;
      // Each set of points walked twice: as drawn, then with every calculated
      // value and background moved and one point's variance (or count)
      // changed, so that a second walk takes what it formed from the
      // unchanged variances and counts and forms the changed one afresh.
      for (int walk = 0; walk < 2; ++walk) {
        if (walk == 1) {
          for (int i = 1; i <= np; ++i) tp::YC(i, 1) *= 1.25f, tp::BK(i, 1) += 0.5f;
          const int k = 1 + static_cast<int>(gen() % static_cast<unsigned>(np));
          if (trial % 2 == 0) {
            tp::VAR(k, 1) = tp::VAR(k, 1) * 2.0f + 1.0f;
          } else {
            tp::Y(k, 1) += 3.0f;
          }
        }
        struct sums {
          double v[10] = {};
          int n = 0;
        } all, nb;
        double e_prev = 0.0;
        for (int i = 1; i <= np; ++i) {
          const double var = tp::VAR(i, 1), bg = tp::BK(i, 1), y = tp::Y(i, 1), yc = tp::YC(i, 1) + bg;
          const double d = y - yc;
          const double e = var > 0.0 ? d / std::sqrt(var) : 0.0;
          const double w = var > 0.0 ? 1.0 / var : 0.0;
          const double t[10] = {
              std::fabs(d), y, yc, y * y * w, d * d * w, y - bg, (y - bg) * (y - bg) * w,
              (std::fabs(yc) <= 1e-10 || std::fabs(y) <= 1e-10) ? 0.0 : y * std::log(std::fabs(y / yc)) - d,
              yc != 0.0 ? 1.0 / yc : 0.0, i > 1 ? (e - e_prev) * (e - e_prev) : 0.0};
          e_prev = e;
          const int kr = tp::KR(i, 1);
          for (sums* s : {&all, &nb}) {
            if (s == &nb && kr != 0 && kr != tp::MaxREFLT) continue;
            ++s->n;
            for (int k = 0; k < 10; ++k) s->v[k] += t[k];
          }
        }
        rf::chisq1(1, 1, 0);
        for (int set = 0; set < 2; ++set) {
          const rf::r_set_type& r = set == 0 ? rf::rfac(1).all : rf::rfac(1).bragg;
          const float got[10] = {r.SumYdif, r.SumYobs, r.SumYcal, r.SumwYobsSQ, r.Residual,
                                 r.SumYnet, r.SumwYnetSQ, r.Deviance, r.DevDenom, r.DWnum};
          for (int k = 0; k < 10; ++k) {
            const float want0 = static_cast<float>(all.v[k] - (set ? nb.v[k] : 0.0));
            const float want = k == 7 ? 2.0f * want0 : k == 8 ? want0 / 6.0f : want0;
            EXPECT_EQ(bits(got[k]), bits(want)) << np << " points, trial " << trial << ", walk " << walk << ", set "
                                                << set << ", sum " << k << ": " << got[k] << " against " << want;
          }
          EXPECT_EQ(r.N, all.n - (set ? nb.n : 0));
        }
      }
    }
  }
}

// No used point, or no more points than parameters: undefined, not NaN; the
// report says so.
TEST_F(Agreement, UndefinedFactors) {
  strfac_test::scratch_listing files("agreement");
  tp::MAXS = 10;
  rf::chisq1(1, 1, 0);
  rf::calc_rfac(1);
  EXPECT_TRUE(rf::rfac(1).all.defined);
  EXPECT_FALSE(rf::rfac(1).all.defined_par);
  for (float v : {rf::rfac(1).all.Rexp, rf::rfac(1).all.Chi2, rf::rfac(1).all.DWexp, rf::rfac(1).all.Nsigma})
    EXPECT_EQ(v, 0.0f);
  // Fewer observations than refined parameters: said, then the refinement
  // is refused.
  try {
    rf::write_r_factors(1, true, true, 1, {"XRAY"});
    ADD_FAILURE() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()).find(" => The refinement has    10 observations for   10 refined parameters"), 0u)
        << e.what();
  }
  EXPECT_NE(files.listing().find(" => R-factors undefined: N-P+C is not positive:    0"), std::string::npos)
      << files.listing();
  // A job of two refined patterns counts the observations of both: the
  // 10 points of pattern 1 and 5 of pattern 2 are enough for 12 parameters
  // (the pattern's own factors stay undefined and the run's status is not
  // failed), not for 15. An excluded pattern does not count.
  const int n_patt = tp::N_PATT, aff1 = tp::AFFpat(1), aff2 = tp::AFFpat(2), status = engine::tessival_inout::end_status;
  tp::N_PATT = 2, tp::AFFpat(1) = 1, tp::AFFpat(2) = 1;
  rf::rfac(2).all.N = 5;
  struct row {
    int maxs, aff2, stopped_with;  // 0: no stop
  };
  for (const row& r : {row{12, 1, 0}, row{15, 1, 15}, row{12, 0, 10}}) {
    SCOPED_TRACE(r.maxs);
    tp::MAXS = r.maxs, tp::AFFpat(2) = r.aff2;
    engine::tessival_inout::end_status = 0;
    rf::calc_rfac(1);
    ASSERT_FALSE(rf::rfac(1).all.defined_par);
    try {
      rf::write_r_factors(1, true, true, 1, {"XRAY"});
      EXPECT_EQ(r.stopped_with, 0);
      EXPECT_EQ(engine::tessival_inout::end_status, 0);
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(r.stopped_with, 0) << e.what();
      EXPECT_EQ(std::string(e.what()).find(" => The refinement has" + std::string(r.stopped_with < 10 ? 5 : 4, ' ') +
                                           std::to_string(r.stopped_with) + " observations for   " +
                                           std::to_string(r.maxs) + " refined parameters"),
                0u)
          << e.what();
    }
  }
  tp::N_PATT = n_patt, tp::AFFpat(1) = aff1, tp::AFFpat(2) = aff2, engine::tessival_inout::end_status = status;
  rf::rfac(2).all.N = 0;
  tp::NPTS(1) = 0;
  tp::MAXS = 0;
  rf::chisq1(1, 1, 123);
  rf::calc_rfac(1);
  for (const rf::r_set_type* r : {&rf::rfac(1).all, &rf::rfac(1).bragg}) {
    EXPECT_FALSE(r->defined);
    for (float v : {r->Rp, r->Rwp, r->cRp, r->Rexp, r->Chi2, r->DW}) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_TRUE(std::isfinite(rf::rfac(1).Scor));
  EXPECT_NE(files.console().find("R-factors undefined"), std::string::npos);
}

// The expected Durbin-Watson value of 1000 points and 10 parameters; Scor in
// the last cycle or on request only.
TEST_F(Agreement, ExpectedDurbinWatsonAndScor) {
  strfac_test::scratch_listing files("scor");
  tp::n_st(1) = 1000.0f;
  tp::n_sb(1) = 1000.0f;
  tp::MAXS = 10;
  rf::chisq1(1, 1, 0);
  rf::calc_rfac(1);
  EXPECT_NEAR(rf::rfac(1).all.DWexp, 2.0 * (999.0 / 990.0 - 3.0902 / std::sqrt(1002.0)), 1e-5);
  EXPECT_NEAR(rf::rfac(1).all.DWexp, 1.8229, 1e-4);
  EXPECT_EQ(rf::rfac(1).Scor, 0.0f);
  EXPECT_EQ(files.listing().find("Standard deviations"), std::string::npos);
  rf::chisq1(1, 1, 123);
  const float s123 = rf::rfac(1).Scor;
  EXPECT_GT(s123, 0.0f);
  rf::chisq1(1, 5, 0);  // the last cycle
  EXPECT_FLOAT_EQ(rf::rfac(1).Scor, s123);
  EXPECT_NE(files.listing().find("   Standard deviations have to be multiplied by:"), std::string::npos);
}

// Scor over patterns of residuals: runs of one sign, changes of sign, zero
// and NaN residuals, points without Bragg contributions and excluded
// points left out of the runs, and lengths on both sides of the four-point
// blocks. The value is the one of the walk over the points below, bit for
// bit.
float scor_by_walk(int np, bool exclude_5) {
  double r_p = 0.0, v_p = 1.0, S1 = 0.0, S3 = 0.0;
  bool F = false;
  for (int i = 2; i <= np; ++i) {
    if ((exclude_5 && i == 5) || tp::KR(i, 1) == 0 || tp::KR(i, 1) == tp::MaxREFLT) continue;
    const double r = tp::Y(i, 1) - tp::BK(i, 1) - tp::YC(i, 1);
    const double var = tp::VAR(i, 1) > 0.0f ? tp::VAR(i, 1) : 1.0;
    if (r_p * r <= 0.0) {
      S3 += S1 * S1;
      S1 = std::fabs(r_p) / std::sqrt(v_p);
      F = false;
    } else {
      if (!F) S3 += S1 * S1, F = true, S1 = 0.0;
      const double c = r_p * r_p / v_p;
      const double t = std::sqrt(2.0 * M_PI * (r * r / var + c));
      const double q = t / (2.0 + t);
      S1 += q * std::sqrt(c);
      S3 += (1.0 - q * q) * c;
    }
    v_p = var, r_p = r;
  }
  const float res = rf::rfac(1).bragg.Residual;
  return res > 0.0f ? static_cast<float>(std::sqrt((S3 + S1 * S1) / res)) : 0.0f;
}

TEST_F(Agreement, ScorFollowsTheRunsOfResiduals) {
  strfac_test::scratch_listing files("scor_runs");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<float> r;
    bool exclude_5 = false, no_bragg_every_third = false, zero_variances = false;
  } cases[] = {
      {"one point", {3}},
      {"two points", {3, 4}},
      {"one run", {2, 3, 5, 4, 6, 2, 1, 3, 2, 5, 7}},
      {"alternating", {2, -3, 5, -4, 6, -2, 1, -3, 2}},
      {"runs of two and three", {2, 3, -1, -2, -4, 5, 6, 7, -2, -3, 1, 2, 3, 4}},
      {"zeros", {0, 2, 0, 0, 3, 4, 0, -1, -2, 0}},
      {"a NaN residual", {2, 3, nan, 4, -1, -2, -3, 5, 6}},
      {"excluded point", {2, 3, 4, -5, -6, 7, 8, 9}, true},
      {"points without reflections", {2, 3, -4, -5, 6, 7, -8, 9, 10, 11, -12, 13}, false, true},
      {"zero variances", {2, 3, -4, 5, 6, 7, -1}, false, false, true},
  };
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> step(-40, 40);
  for (const auto& c : cases) {
    // Every case at its own length and at longer ones (past the walk's
    // chunks of points too), the added points' residuals drawn at random.
    for (int extra : {0, 1, 2, 3, 5, 9, 300, 700}) {
      SCOPED_TRACE(std::string(c.name) + ", extra " + std::to_string(extra));
      std::vector<float> r = c.r;
      for (int k = 0; k < extra; ++k) r.push_back(static_cast<float>(step(gen)) * 0.25f);
      const int np = static_cast<int>(r.size()) + 1;
      tp::Y = tp::rarray<2>(np, 1), tp::YC = tp::rarray<2>(np, 1), tp::VAR = tp::rarray<2>(np, 1);
      tp::BK = tp::rarray<2>(np, 1), tp::TXV = tp::rarray<2>(np, 1), tp::KR = tp::iarray<2>(np, 1);
      for (int i = 1; i <= np; ++i) {
        const float ri = i == 1 ? 1.0f : r[static_cast<size_t>(i - 2)];
        tp::YC(i, 1) = 200.0f, tp::BK(i, 1) = 50.0f, tp::Y(i, 1) = 250.0f + ri;
        tp::VAR(i, 1) = c.zero_variances && i % 2 == 0 ? 0.0f : 100.0f + 10.0f * static_cast<float>(i % 5);
        tp::TXV(i, 1) = 9.0f + static_cast<float>(i);
        // No reflection reaches a point of code 0 or MaxREFLT.
        tp::KR(i, 1) = c.no_bragg_every_third && i % 3 == 0 ? (i % 2 == 0 ? 0 : tp::MaxREFLT) : 5;
      }
      tp::NPTS(1) = np, tp::THMIN(1) = 10.0f, tp::STEP(1) = 1.0f;
      tp::NEXCRG(1) = c.exclude_5 ? 1 : 0;
      tp::ALOW(1, 1) = 13.6f, tp::AHIGH(1, 1) = 14.3f;  // the point index 5
      rf::chisq1(1, 1, 123);
      const float want = scor_by_walk(np, c.exclude_5);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(rf::rfac(1).Scor), std::bit_cast<std::uint32_t>(want))
          << rf::rfac(1).Scor << " " << want;
    }
  }
}

// The report of a defined pattern: the listing, summary and R-factor lines.
TEST_F(Agreement, ReportLines) {
  strfac_test::scratch_listing files("report");
  crystlib::units::open_unit(8, "summary.sum", "replace");
  crystlib::units::open_unit(2, "rfactors.rpa", "replace");
  tp::JCIL = 1;
  rf::chisq1(1, 1, 0);
  rf::calc_rfac(1);
  rf::write_r_factors(1, true, true, 1, {"XRAY"});
  crystlib::units::flush_unit(8);
  crystlib::units::flush_unit(2);
  const std::string lst = files.listing();
  EXPECT_NE(lst.find(" ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1"), std::string::npos);
  EXPECT_NE(lst.find(" => R-Factors:  2.33     2.54     Chi2: 0.165     DW-Stat.:  1.9612   Patt#:  1"),
            std::string::npos)
      << lst;
  EXPECT_NE(lst.find(" => N-P+C:     8"), std::string::npos);
  std::ifstream sum("summary.sum"), rpa("rfactors.rpa");
  std::stringstream s1, s2;
  s1 << sum.rdbuf();
  s2 << rpa.rdbuf();
  EXPECT_NE(s1.str().find("XRAY refinement"), std::string::npos) << s1.str();
  EXPECT_EQ(s2.str().rfind("RFAR ", 0), 0u) << s2.str();
  EXPECT_NE(s2.str().find("RFBC "), std::string::npos);
}

// N-sigma of a poor fit overflows the eight columns of the whole pattern's
// line: the wider field (and an exponent beyond it) holds it, never a field
// of asterisks; a value that fits keeps its columns.
TEST_F(Agreement, NSigmaBeyondItsFieldStaysReadable) {
  struct row {
    float nsigma;
    const char* all;    // the line of all points
    const char* bragg;  // the line of the Bragg contribution
  };
  const std::vector<row> rows = {
      {5.25f, " => N-sigma of the GoF:    5.250", " => N-sigma of the GoF:        5.250"},
      {-999.5f, " => N-sigma of the GoF: -999.500", " => N-sigma of the GoF:     -999.500"},
      {12677.938f, " => N-sigma of the GoF:    12677.938", " => N-sigma of the GoF:    12677.938"},
      {-1500.0f, " => N-sigma of the GoF:    -1500.000", " => N-sigma of the GoF:    -1500.000"},
      {2.5e9f, " => N-sigma of the GoF:   2.5000E+09", " => N-sigma of the GoF:   2.5000E+09"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.nsigma);
    strfac_test::scratch_listing files("nsigma");
    tp::MAXS = 2;
    rf::chisq1(1, 1, 0);
    rf::calc_rfac(1);
    rf::rfac(1).all.Nsigma = r.nsigma;
    rf::rfac(1).bragg.Nsigma = r.nsigma;
    rf::write_r_factors(1, true, false, 1, {"XRAY"});
    const std::string lst = files.listing();
    EXPECT_NE(lst.find(std::string(r.all) + "\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find(std::string(r.bragg) + "\n"), std::string::npos) << lst;
    EXPECT_EQ(lst.find("GoF: *"), std::string::npos) << lst;
  }
}

}  // namespace
