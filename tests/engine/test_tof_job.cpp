// A time-of-flight job end to end through the tessicon program: a simulated
// neutron pattern of corundum from one bank at 145 degrees
// (tests/data/engine/tof_job, made by scripts/gen_tof_job_fixture.py with
// cctbx structure factors and an independent implementation of the
// back-to-back exponentials convoluted with a pseudo-Voigt). The calculated
// pattern at the true model agrees with the simulation point by point; a
// displaced model refines back to the truth with the standard deviations
// that least squares expects, and the rewritten control file starts where
// the refinement ended.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "test_job_support.h"
#include "test_run_control_support.h"
#include "test_tof_ed_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace tp = engine::tessival_params;
using job_test::cycle_chi2;
using job_test::final_parameters;
using job_test::value_sd;

const fs::path kFixture = fs::path(TEST_DATA_DIR) / "engine" / "tof_job";

// The data file and the control file `pcr` of the fixture, the latter as
// `code`.pcr, in the current (scratch) directory.
void copy_job(const std::string& pcr, const std::string& code) {
  fs::copy_file(kFixture / "al2o3_tof.dat", "al2o3_tof.dat", fs::copy_options::overwrite_existing);
  fs::copy_file(kFixture / pcr, code + ".pcr", fs::copy_options::overwrite_existing);
}

// x, Yobs and Ycal of every point of a profile file of the tab-separated
// layout (Prf 3).
struct prf_points {
  std::vector<double> x, yobs, ycal;
};
prf_points read_prf(const std::string& name) {
  prf_points p;
  bool in_points = false;
  for (const std::string& line : rc::read_lines(name)) {
    if (line.find("Yobs") != std::string::npos) {
      in_points = true;
      continue;
    }
    if (!in_points) continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string item; std::getline(s, item, '\t');) f.push_back(item);
    if (f.size() < 5 || f[1].find_first_not_of(' ') == std::string::npos) continue;  // reflection marks
    p.x.push_back(std::stod(f[0]));
    p.yobs.push_back(std::stod(f[1]));
    p.ycal.push_back(std::stod(f[2]));
  }
  return p;
}

// A noise-free simulated pattern (calc_true.txt: the true model of the
// refinement): x and counts.
std::vector<std::pair<double, double>> simulated(const std::string& name = "calc_true.txt") {
  std::vector<std::pair<double, double>> out;
  std::ifstream in(kFixture / name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    double x = 0, y = 0;
    w >> x >> y;
    out.emplace_back(x, y);
  }
  return out;
}

// Every point of the profile file against the simulation: same x, and the
// largest relative difference of the calculated counts.
// Points from skip_low to skip_high are left out.
double largest_relative_difference(const prf_points& p, const std::string& name = "calc_true.txt",
                                   double skip_low = 0, double skip_high = -1) {
  const auto sim = simulated(name);
  EXPECT_EQ(p.x.size(), sim.size());
  double worst = 0;
  for (size_t i = 0; i < std::min(p.x.size(), sim.size()); ++i) {
    EXPECT_NEAR(p.x[i], sim[i].first, 2e-3) << i;
    if (p.x[i] >= skip_low && p.x[i] <= skip_high) continue;
    worst = std::max(worst, std::fabs(p.ycal[i] - sim[i].second) / sim[i].second);
  }
  return worst;
}

// The true values of the simulation with the standard deviations least
// squares expects for them, by the listing's names.
struct truth {
  std::string name;
  double value, sd;
};
std::vector<truth> true_values() {
  const std::map<std::string, std::string> names = {
      {"Scale", "Scale_ph1_pat1"}, {"Cell_A", "Cell_A_ph1_pat1"}, {"Cell_C", "Cell_C_ph1_pat1"},
      {"Z_Al", "Z_Al_ph1"},        {"X_O", "X_O_ph1"},              {"Biso_Al", "Biso_Al_ph1"},
      {"Biso_O", "Biso_O_ph1"},    {"Zero", "Zero_pat1"},           {"Sig1", "Sig-1_ph1_pat1"},
      {"Gam1", "Gam-1_ph1_pat1"},  {"b0", "Bck_0_pat1"},            {"b1", "Bck_1_pat1"},
      {"b2", "Bck_2_pat1"}};
  std::vector<truth> out;
  std::ifstream in(kFixture / "true_values.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    truth t;
    w >> key >> t.value >> t.sd;
    EXPECT_TRUE(names.count(key)) << key;
    t.name = names.count(key) ? names.at(key) : key;
    out.push_back(t);
  }
  return out;
}

// The three time-of-flight profiles at the true model: back-to-back
// exponentials with rates linear in 1/d (9), also with the instrument read
// from a resolution file; two regimes mixed by an erfc switch, with the
// absorption exp(-a1 lambda) (10); the Ikeda-Carpenter pulse (13), each
// convoluted with the pseudo-Voigt; and the variants of the job listed below.
TEST(TofJob, TrueModelGivesTheIndependentlySimulatedPattern) {
  const struct {
    const char* pcr;
    const char* calc;
    const char* data = "al2o3_tof";
    double factor = 1.0;  // of the intensities as read
    double low = 0, high = -1;  // an excluded region
  } cases[] = {{"al2o3_true.pcr", "calc_true.txt"},
               {"al2o3_irf.pcr", "calc_true.txt"},  // the instrument from a resolution file
               {"al2o3_npr10.pcr", "calc_npr10.txt"},
               {"al2o3_npr13.pcr", "calc_npr13.txt"},
               // A zero of 150 microseconds: each window follows its peak.
               {"al2o3_zero150.pcr", "calc_zero150.txt"},
               // MgO as a second phase with its own scale and widths.
               {"al2o3_mgo.pcr", "calc_mgo.txt"},
               // A bank of a multi-bank file, counts read times 1000: the
               // profile file holds counts of tens of millions.
               {"al2o3_code14.pcr", "calc_true.txt", "al2o3_bank", 1000.0},
               // An excluded region takes out its points and no other.
               {"al2o3_excluded.pcr", "calc_true.txt", "al2o3_tof", 1.0, 9000.0, 9500.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pcr);
    rc::scratch_dir dir("tof_job_true");
    copy_job(c.pcr, "t");
    fs::copy_file(kFixture / "bank.irf", "bank.irf");
    fs::copy_file(kFixture / "al2o3_bank.dat", "al2o3_bank.dat");
    ASSERT_EQ(rc::run_tessicon({"t", c.data}, "run.log"), 0) << rc::read_file("run.log");
    prf_points p = read_prf("t.prf");
    ASSERT_EQ(p.x.size(), 3467u);
    for (double& y : p.yobs) y /= c.factor;
    for (double& y : p.ycal) y /= c.factor;
    // The observed counts as read from the data file.
    std::ifstream dat("al2o3_tof.dat");
    std::string line;
    for (int i = 0; i < 6; ++i) std::getline(dat, line);
    for (size_t i = 0; i < p.x.size() && std::getline(dat, line); ++i) {
      std::istringstream w(line);
      double x = 0, y = 0;
      w >> x >> y;
      ASSERT_NEAR(p.yobs[i], y, 0.051) << i;
    }
    // Peaks, tails, windows and background agree to the printed digits (the
    // file prints one decimal of counts from 260 up).
    EXPECT_LT(largest_relative_difference(p, c.calc, c.low, c.high), 1e-3);
    // The first job's pattern is the one the counts were drawn from.
    if (&c == &cases[0]) {
      const std::vector<double> chi2 = cycle_chi2(rc::read_file("run.log"));
      ASSERT_FALSE(chi2.empty());
      EXPECT_NEAR(chi2.back(), 1.0, 0.05);
    }
  }
}

TEST(TofJob, DisplacedModelRefinesBackAndTheRewrittenFileStartsThere) {
  rc::scratch_dir dir("tof_job_refine");
  copy_job("al2o3_tof.pcr", "al2o3_tof");
  ASSERT_EQ(rc::run_tessicon({"al2o3_tof", "al2o3_tof"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  const std::vector<double> chi2 = cycle_chi2(log);
  ASSERT_GE(chi2.size(), 3u);
  EXPECT_GT(chi2.front(), 20.0);
  EXPECT_NEAR(chi2.back(), 1.0, 0.05);  // Poisson counts with their own sigma

  // Every refined value within three of its standard deviations (plus a
  // floor of a fiftieth of the expected one) of the true value, and the
  // deviation itself that of least squares at the truth (the engine scales
  // it by the root of the chi-square of the points with reflections).
  const auto refined = final_parameters(rc::read_file("al2o3_tof.out"));
  const std::vector<truth> truths = true_values();
  ASSERT_EQ(truths.size(), 13u);
  for (const truth& t : truths) {
    const auto it = refined.find(t.name);
    ASSERT_NE(it, refined.end()) << t.name;
    const value_sd& r = it->second;
    EXPECT_LE(std::fabs(r.value - t.value), 3.0 * r.sd + 0.02 * t.sd)
        << t.name << ": " << r.value << " +- " << r.sd << " against " << t.value;
    EXPECT_GT(r.sd, 0.95 * t.sd) << t.name;
    EXPECT_LT(r.sd, 1.2 * t.sd) << t.name;
  }

  // The control file is rewritten with the refined values and reads back:
  // a second run from it starts at the minimum and stays there.
  EXPECT_FALSE(fs::exists("al2o3_tof.new"));
  ASSERT_EQ(rc::run_tessicon({"al2o3_tof", "al2o3_tof"}, "run2.log"), 0) << rc::read_file("run2.log");
  const std::vector<double> chi2b = cycle_chi2(rc::read_file("run2.log"));
  ASSERT_FALSE(chi2b.empty());
  EXPECT_NEAR(chi2b.front(), chi2.back(), 0.005);
  const auto again = final_parameters(rc::read_file("al2o3_tof.out"));
  for (const truth& t : truths) {
    const value_sd& a = refined.at(t.name);
    const auto it = again.find(t.name);
    ASSERT_NE(it, again.end()) << t.name;
    EXPECT_LE(std::fabs(it->second.value - a.value), 0.3 * a.sd)
        << t.name << ": " << it->second.value << " after " << a.value << " +- " << a.sd;
  }
}

// The intensity factor of a time-of-flight reflection (multiplicity times
// the Lorentz factor d^4 sin(theta)) belongs to its current d: refining the
// cell from a start 0.3 % too large against the noise-free pattern must give
// back that pattern, intensities included (those of the starting cell are
// 1.2 % higher).
TEST(TofJob, RefinedCellCarriesTheLorentzFactorAlong) {
  rc::scratch_dir dir("tof_job_cell");
  copy_job("al2o3_true.pcr", "c");
  {
    std::ofstream dat("exact.dat");
    dat.precision(10);
    dat << "XYDATA\n!\n! the noise-free pattern of the true model\n!\n!\n!\n";
    for (const auto& [x, y] : simulated()) dat << x << " " << y << " " << std::sqrt(y) << "\n";
  }
  std::string pcr = rc::read_file("c.pcr");
  const std::string cell = "   4.758900   4.758900  12.991000  90.000000  90.000000 120.000000\n"
                           "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
  const size_t at = pcr.find(cell);
  ASSERT_NE(at, std::string::npos) << pcr;
  pcr.replace(at, cell.size(),
              "   4.773000   4.773000  13.030000  90.000000  90.000000 120.000000\n"
              "   11.00000   11.00000   21.00000    0.00000    0.00000    0.00000\n");
  const size_t np = pcr.find("       0    !Number of refined parameters");
  ASSERT_NE(np, std::string::npos) << pcr;
  pcr.replace(np, 8, "       2");
  const size_t ncy = pcr.find("\n  1  0.10");
  ASSERT_NE(ncy, std::string::npos) << pcr;
  pcr.replace(ncy, 4, "\n 15");
  rc::write_file("c.pcr", pcr);
  ASSERT_EQ(rc::run_tessicon({"c", "exact"}, "run.log"), 0) << rc::read_file("run.log");
  const auto refined = final_parameters(rc::read_file("c.out"));
  ASSERT_EQ(refined.count("Cell_A_ph1_pat1"), 1u);
  EXPECT_NEAR(refined.at("Cell_A_ph1_pat1").value, 4.7589, 2e-5);
  EXPECT_NEAR(refined.at("Cell_C_ph1_pat1").value, 12.991, 6e-5);
  EXPECT_LT(largest_relative_difference(read_prf("c.prf")), 1e-3);
}

// The same at the level of one reflection, for time of flight (factor d^4)
// and energy-dispersive patterns (factor d^2): a change of the metric
// carries the intensity factor of the list along with the d-spacing.
TEST(TofJob, IntensityFactorFollowsTheMetric) {
  cycle_test::ensure_arrays();
  rc::scratch_dir dir("tof_job_metric");
  crystlib::units::open_unit(7, "listing.out", "replace");
  const struct {
    int geometry, npr, power;
  } cases[] = {{1, 9, 4}, {1, 13, 4}, {2, 7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry * 100 + c.npr);
    tof_ed_test::tof_ed_case tc;
    tc.name = "metric";
    tc.geometry = c.geometry;
    tc.npr = c.npr;
    tof_ed_test::set_pattern(tc);
    tp::MAXS = 0;
    (void)tof_ed_test::calculated(c.geometry, false, nullptr);  // the list's d
    std::vector<float> lp, d0;
    for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
      lp.push_back(tp::REFS(k, 3, 1));
      d0.push_back(tp::REFS(k, 4, 1));
    }
    for (int j = 6; j <= 8; ++j) tp::PAR(1, j, 1) *= 0.98f;  // the cell 1 % larger
    for (int pass = 0; pass < 2; ++pass) {  // a second cycle at the same metric changes nothing
      (void)tof_ed_test::calculated(c.geometry, false, nullptr);
      for (int k = 1; k <= tp::Num_refl(1, 1); ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        const double r = static_cast<double>(tp::REFS(k, 4, 1)) / d0[i];
        EXPECT_NEAR(r, 1.0 / std::sqrt(0.98), 1e-6) << k;
        EXPECT_NEAR(tp::REFS(k, 3, 1), lp[i] * std::pow(r, c.power), 2e-6 * lp[i] * std::pow(r, c.power)) << k;
      }
    }
  }
  crystlib::units::close_unit(7);
  cycle_test::reset_links();
  engine::tessival_init::init_val();
}

}  // namespace
