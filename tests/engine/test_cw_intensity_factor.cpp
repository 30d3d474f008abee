// The intensity factor of a constant-wavelength reflection (multiplicity
// times the Lorentz-polarisation-absorption factor of the list) follows the
// reflection's current Bragg angle while the cell is refined: for one
// reflection against the factor's formula at the new angle, for the
// derivative of a point by the cell against finite differences, and end to
// end with the simulated corundum pattern started from a cell 0.3 % too large.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/freflect.h"
#include "test_cycle_model.h"
#include "test_job_support.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace ct = cycle_test;
namespace tp = engine::tessival_params;
namespace fc = engine::fcal1;
namespace lk = engine::fcal1::links;

// Only the overall temperature factor as the correction: the
// Lorentz-polarisation-absorption factor sits in the intensity factor, as the
// reflection-list builders put it there.
void bov_only(int n, int /*c*/, int k, int ph, float /*q*/, float s2, const lk::vec3f&, const lk::mat3f&,
              float /*sin2*/, float& f2, bool deriv) {
  const float K = std::exp(-2.0f * tp::PAR(ph, 2, n) * s2);
  tp::CORR(k, n) = K;
  f2 *= K;
  if (deriv)
    for (int j = 1; j <= tp::MAXS; ++j) tp::DERIV(j) *= K;
}

struct geometry {
  const char* label;
  int job, ilo;
  float cthm, mur;
};

// The factor of each geometry written out at the Bragg angle theta.
double lp_formula(const geometry& g, double theta) {
  const double s = std::sin(theta), c = std::cos(theta), c2 = std::cos(2.0 * theta);
  double f = 1.0 / (2.0 * s * s * c);
  if (g.job == 0) f *= 1.0 + g.cthm * c2 * c2;
  if (g.ilo == 2) f *= std::exp(-g.mur / c) / c;
  return f;
}

// Silicon reflections from 28 to 77 degrees 2theta (CuKa1) on a flat
// background, the list's factor recorded at the starting cell.
void set_job(const geometry& g, float a) {
  ct::pattern_data d;
  d.refl = {{1, 1, 1, 8, 3500.0f}, {2, 2, 0, 12, 4200.0f}, {3, 1, 1, 24, 1900.0f}, {4, 0, 0, 6, 2900.0f},
            {3, 3, 1, 24, 1400.0f}};
  d.thmin = 25.0f;
  d.step = 0.02f;
  d.counts.assign(2700, 100.0f);
  ct::cw_job job;
  job.a = a;
  job.U = job.V = 0.0f;  // widths that do not change with the angle: a pure Gaussian
  job.W = 0.01f;
  job.X = job.Yl = 0.0f;
  job.B = 0.0f;
  ct::set_model(job, d);
  tp::JOBTYP(1) = g.job;
  tp::ILOR(1) = g.ilo;
  tp::CTHM(1) = g.cthm;
  tp::RMUT(1) = g.mur;
  tp::GLB(1, 1) = 0.0f;
  lk::corrections = bov_only;
  for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
    const ct::reflection& r = d.refl[static_cast<size_t>(k - 1)];
    const double theta = std::asin(job.lambda * std::sqrt(r.h * r.h + r.k * r.k + r.l * r.l) / (2.0 * a));
    float lp = 0.0f;
    engine::reflections_mod::lpabs(1, 1, static_cast<float>(std::pow(std::sin(theta), 2)),
                                   static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)),
                                   static_cast<float>(theta * 360.0 / M_PI), lp);
    tp::REFS(k, 5, 1) = lp;
    tp::REFS(k, 3, 1) = static_cast<float>(r.m) * lp;
  }
}

class CwIntensityFactor : public ::testing::Test {
 protected:
  void SetUp() override {
    ct::ensure_arrays();
    crystlib::units::open_unit(7, "listing.out", "replace");
  }
  void TearDown() override {
    crystlib::units::close_unit(7);
    ct::reset_links();
    engine::tessival_init::init_val();
  }
  rc::scratch_dir dir{"cw_intensity_factor"};
};

const geometry kGeometries[] = {{"X-ray Bragg-Brentano, monochromator", 0, 0, 0.8f, 0.0f},
                                {"neutron transmission, muR 0.4", 1, 2, 0.0f, 0.4f},
                                {"neutron Debye-Scherrer", 1, 0, 0.0f, 0.0f}};

TEST_F(CwIntensityFactor, FollowsTheBraggAngleOfTheCurrentCell) {
  const float a0 = 5.4309f, a1 = a0 * 1.003f;
  using routine = void (*)(int, int, int&, int&);
  const struct {
    const char* label;
    routine r;
  } routines[] = {{"general", fc::calcul}, {"pseudo-Voigt", fc::calcul_pv}};
  for (const geometry& g : kGeometries) {
    for (const auto& rt : routines) {
      SCOPED_TRACE(std::string(g.label) + ", " + rt.label);
      set_job(g, a0);
      for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = 1.0f / (a1 * a1);
      for (int pass = 0; pass < 2; ++pass) {  // a second cycle at the same cell changes nothing
        int hg = 0, hl = 0;
        for (int k = 1; k <= tp::Num_refl(1, 1); ++k) rt.r(k, 1, hg, hl);
        for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
          const double theta = 0.5 * tp::REFS(k, 2, 1) * M_PI / 180.0;
          const double lp = lp_formula(g, theta);
          EXPECT_NEAR(tp::REFS(k, 5, 1), lp, 2e-5 * lp) << k;
          EXPECT_NEAR(tp::REFS(k, 3, 1), tp::MLT(k, 1) * lp, 2e-5 * tp::MLT(k, 1) * lp) << k;
        }
      }
    }
  }
  // A row without a recorded factor keeps its intensity factor.
  set_job(kGeometries[0], a0);
  tp::REFS(1, 5, 1) = 0.0f;
  tp::REFS(1, 3, 1) = 8.0f;
  for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = 1.0f / (a1 * a1);
  int hg = 0, hl = 0;
  fc::calcul(1, 1, hg, hl);
  EXPECT_EQ(tp::REFS(1, 3, 1), 8.0f);
}

// The derivative of a point by the cell metric holds the factor's change. At
// the top of a peak of constant width the profile does not move the value to
// first order, and the derivative is the intensity times d ln(factor)/dQ
// times dQ/dp, from the factor's formula in double precision (a finite
// difference of the single-precision pattern cannot resolve that term there);
// on the flank the whole derivative agrees with finite differences.
TEST_F(CwIntensityFactor, CellDerivativeOfAPointCarriesTheFactorsChange) {
  const float a0 = 5.4309f;
  for (const geometry& g : kGeometries) {
    SCOPED_TRACE(g.label);
    set_job(g, a0);
    ct::refine_phase(6, 1);
    ct::refine_phase(7, 1);
    ct::refine_phase(8, 1);
    tp::MAXS = 0;
    ct::prepare_reflections();
    fc::assignk(1, tp::NPTS(1));
    tp::MAXS = 1;
    auto at_point = [&](int i, float& deriv) {
      int hg = 0, hl = 0;
      for (int k = 1; k <= tp::Num_refl(1, 1); ++k) fc::calcul(k, 1, hg, hl);
      // The range of reflections of the point, as the pattern driver sets it.
      fc::IR1(1) = tp::KR(i, 1) % tp::MaxREFLT;
      fc::IR2(1) = (tp::KR(i, 1) / tp::MaxREFLT) % tp::MaxREFLT;
      fc::summat(i, 1, tp::TXV(i, 1));
      deriv = tp::DERIV(1);
      return static_cast<double>(tp::YC(i, 1));
    };
    // A zero that puts a point on the top of 311 (h^2 + k^2 + l^2 = 11).
    const float top = tp::REFS(3, 2, 1);
    const int itop = static_cast<int>(std::lround((top - tp::THMIN(1)) / tp::STEP(1))) + 1;
    tp::GLB(1, 1) = tp::TXV(itop, 1) - top;
    const double g0 = tp::PAR(1, 6, 1), lam = tp::LAMDA(1, 1);
    float d = 0.0f;
    const double y = at_point(itop, d);
    const double th = std::asin(lam * std::sqrt(11.0 * g0) / 2.0), e = 1e-6;
    const double dln = (std::log(lp_formula(g, th + e)) - std::log(lp_formula(g, th - e))) / (2.0 * e);
    const double expected = y * dln * lam * lam / (8.0 * std::sin(th) * std::cos(th)) * 11.0;
    EXPECT_NEAR(d, expected, 5e-3 * std::fabs(expected));

    const int iflank = itop + 3;
    (void)at_point(iflank, d);
    const double step = 2e-4 * g0;
    float unused = 0.0f;
    for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = static_cast<float>(g0 + step);
    const double yp = at_point(iflank, unused);
    for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = static_cast<float>(g0 - step);
    const double ym = at_point(iflank, unused);
    for (int c = 6; c <= 8; ++c) tp::PAR(1, c, 1) = static_cast<float>(g0);
    const double fd = (yp - ym) / (2.0 * step);
    EXPECT_NEAR(d, fd, 0.01 * std::fabs(fd));
  }
}

// The simulated corundum pattern from a cell 0.3 % too large: the refined
// scale and temperature factors land within three standard deviations of the
// values the pattern was made with only when the intensity factors follow the
// refined cell (with the factors of the starting cell, 0.6 % too high at low
// angles and 3 % too low at 150 degrees, the scale and both B's come out 4 to
// 5 deviations low). The atom positions and widths are held at their true
// values: from so far off, the full set of this pattern falls into a false
// minimum in the first cycles, whatever the intensity factors.
TEST(CwIntensityFactorJob, CorundumFromALargerCellRefinesToTheTrueScaleAndBs) {
  rc::scratch_dir dir("cw_intensity_factor_job");
  const fs::path ex = fs::path(EXAMPLES_DIR) / "al2o3_neutron";
  fs::copy_file(ex / "al2o3.dat", dir.path() / "al2o3.dat");
  std::string pcr = rc::read_file((ex / "al2o3.pcr").string());
  const struct {
    const char* from;
    const char* to;
  } edits[] = {
      {"      15    !Number of refined parameters", "       9    !Number of refined parameters"},
      {"Al   AL      0.00000  0.00000  0.35000  0.50000", "Al   AL      0.00000  0.00000  0.35216  0.50000"},
      {"                0.00     0.00    51.00    61.00      0.00", "                0.00     0.00     0.00    51.00      0.00"},
      {"O    O       0.31000  0.00000  0.25000  0.50000", "O    O       0.30624  0.00000  0.25000  0.50000"},
      {"                71.00     0.00     0.00    81.00      0.00", "                 0.00     0.00     0.00    61.00      0.00"},
      {"    91.00000     0.000", "    71.00000     0.000"},
      {"   0.080000  -0.100000   0.100000   0.000000   0.020000", "   0.060000  -0.120000   0.110000   0.000000   0.030000"},
      {"    101.000    111.000    121.000      0.000    131.000", "      0.000      0.000      0.000      0.000      0.000"},
      {"   4.760000   4.760000  12.990000", "   4.773177   4.773177  13.029973"},
      {"  141.00000  141.00000  151.00000", "   81.00000   81.00000   91.00000"},
  };
  for (const auto& e : edits) {
    const size_t at = pcr.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.from;
    pcr.replace(at, std::string(e.from).size(), e.to);
  }
  rc::write_file("al2o3.pcr", pcr);
  ASSERT_EQ(rc::run_tessicon({"al2o3", "al2o3"}, "run.log"), 0) << rc::read_file("run.log");
  EXPECT_NE(rc::read_file("run.log").find("Convergence reached at this CYCLE"), std::string::npos);

  const std::map<std::string, double> truth = job_test::true_values(ex / "true_values.txt");
  const auto refined = job_test::final_parameters(rc::read_file("al2o3.out"));
  const struct {
    const char* key;
    const char* name;
  } checks[] = {{"Scale", "Scale_ph1_pat1"}, {"Biso_Al", "Biso_Al_ph1"}, {"Biso_O", "Biso_O_ph1"},
                {"Cell_A", "Cell_A_ph1_pat1"}, {"Cell_C", "Cell_C_ph1_pat1"}};
  for (const auto& c : checks) {
    ASSERT_EQ(truth.count(c.key), 1u) << c.key;
    const double t = truth.at(c.key);
    const auto it = refined.find(c.name);
    ASSERT_NE(it, refined.end()) << c.name;
    EXPECT_GT(it->second.sd, 0.0) << c.key;
    EXPECT_LE(std::fabs(it->second.value - t), 3.0 * it->second.sd)
        << c.key << ": " << it->second.value << " +- " << it->second.sd << " against " << t;
  }
}

}  // namespace
