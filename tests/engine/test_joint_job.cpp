// A joint job end to end: tessicon refines one phase (corundum) against a
// Cu K-alpha1 + K-alpha2 X-ray pattern and a constant-wavelength neutron
// pattern at once. The structure and the cell are shared; scale, zero,
// background and widths are each pattern's own. The patterns were simulated
// from cctbx structure factors (tests/data/engine/joint_job, made by
// scripts/gen_joint_job_fixture.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

using rc::value_sd;

const fs::path kFixture = fs::path(TEST_DATA_DIR) / "engine" / "joint_job";

void copy_fixture(const rc::scratch_dir& dir) {
  for (const char* f : {"xray.dat", "neutron.dat", "joint.pcr", "true_model.pcr"})
    fs::copy_file(kFixture / f, dir.path() / f);
}

std::vector<double> global_chi2(const std::string& log) {
  return rc::line_values(log, std::regex(R"(Global user-weigthed Chi2 \(Bragg contrib\.\):\s*(\S+))"));
}

// Chi-square of pattern n at the last cycle, from the console.
double last_pattern_chi2(const std::string& log, int n) {
  const auto v = rc::line_values(
      log, std::regex(R"(=> R-Factors:.*Chi2:\s*(\S+)\s+DW-Stat\.:\s*\S+\s+Patt#:\s*)" + std::to_string(n) + "$"));
  return v.empty() ? -1.0 : v.back();
}

// The point lines of a profile file of the tab layout: x, Yobs, Ycal.
struct prf_point {
  double x, yobs, ycal;
};
std::vector<prf_point> prf_points(const fs::path& p) {
  std::vector<prf_point> out;
  const auto lines = rc::read_lines(p);
  for (size_t i = 4; i < lines.size(); ++i) {
    std::vector<std::string> f;
    std::stringstream s(lines[i]);
    for (std::string t; std::getline(s, t, '\t');) f.push_back(t);
    if (f.size() != 5) continue;  // reflection lines have empty point columns
    out.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2])});
  }
  return out;
}

std::map<std::string, double> true_values() {
  return rc::read_true_values(kFixture / "true_values.txt");
}

// At the true model the engine's calculated patterns are the simulated
// noise-free patterns: the X-ray one with the doublet, the form factors and
// f' f'' of the wavelength and the monochromator polarisation, the neutron
// one with the scattering lengths, both with their own zero, widths and
// background.
TEST(JointJob, CalculatedPatternsAtTheTrueModelAreTheSimulatedOnes) {
  rc::scratch_dir dir("joint_true");
  copy_fixture(dir);
  ASSERT_EQ(rc::run_tessicon({"true_model"}, "run.log"), 0) << rc::read_file("run.log");
  const struct {
    int n;
    const char* calc;
  } cases[] = {{1, "calc_xray.txt"}, {2, "calc_neutron.txt"}};
  for (const auto& c : cases) {
    const auto prf = prf_points(dir.path() / ("true_model_" + std::to_string(c.n) + ".prf"));
    std::ifstream in(kFixture / c.calc);
    std::vector<double> sim;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      double x = 0, bragg = 0, bkg = 0;
      w >> x >> bragg >> bkg;
      ASSERT_LT(sim.size(), prf.size()) << c.calc;
      ASSERT_NEAR(prf[sim.size()].x, x, 1e-3) << c.calc;
      sim.push_back(bragg + bkg);
    }
    ASSERT_EQ(sim.size(), prf.size()) << c.calc;
    // Relative deviation beyond the rounding of the file (0.1 or 0.01).
    double worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < sim.size(); ++i) {
      const double dev = (std::fabs(prf[i].ycal - sim[i]) - 0.05) / sim[i];
      if (dev > worst) {
        worst = dev;
        at = i;
      }
    }
    EXPECT_LT(worst, 2e-3) << c.calc << " at " << prf[at].x << ": " << prf[at].ycal << " against " << sim[at];
  }
}

void weighted_run(const std::string& weights, const std::string& contrib1, const std::string& contrib2,
                  const std::string& written) {
  rc::scratch_dir dir("joint_refine");
  copy_fixture(dir);
  std::string in = rc::read_file("joint.pcr");
  const std::string line = "W_PAT   1.000 1.000";
  ASSERT_NE(in.find(line), std::string::npos) << in;
  in.replace(in.find(line), line.size(), "W_PAT   " + weights);
  rc::write_file("joint.pcr", in);
  ASSERT_EQ(rc::run_tessicon({"joint"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  // Poisson counts with their own sigma: each pattern's chi-square is near 1.
  for (int n : {1, 2}) EXPECT_NEAR(last_pattern_chi2(log, n), 1.0, 0.1) << "pattern " << n;
  for (const char* f : {"joint_1.prf", "joint_2.prf"}) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_GT(prf_points(dir.path() / "joint_2.prf").size(), 2000u);

  const std::string out = rc::read_file("joint.out");
  for (const auto& [file, contrib] : {std::pair{"xray.dat", contrib1}, std::pair{"neutron.dat", contrib2}})
    EXPECT_TRUE(std::regex_search(out, std::regex(std::string(" => DAT file code: ") + file +
                                                  R"(\s+-> Relative contribution: )" + contrib)))
        << file;
  const auto refined = rc::final_parameters(out);
  EXPECT_EQ(refined.size(), 24u);
  int checked = 0;
  for (const auto& [name, truth] : true_values()) {
    const auto it = refined.find(name);
    ASSERT_NE(it, refined.end()) << name;
    EXPECT_GT(it->second.sd, 0.0) << name;
    // With sigma^2 = counts the least-squares background lies about one
    // count low; other values get a floor of rounding only.
    const double floor = name.rfind("Bck_", 0) == 0 ? 1.5 : 1e-6 * std::fabs(truth);
    EXPECT_LE(std::fabs(it->second.value - truth), 3.0 * it->second.sd + floor)
        << name << ": " << it->second.value << " +- " << it->second.sd << " against " << truth;
    ++checked;
  }
  EXPECT_EQ(checked, 24);

  // The control file is rewritten with the refined values of both patterns:
  // a second run starts at the first run's final chi-square and ends at the
  // same values.
  const std::vector<double> first = global_chi2(log);
  ASSERT_FALSE(first.empty());
  const std::string pcr = rc::read_file("joint.pcr");
  EXPECT_NE(pcr.find("NPATT      2       1 1"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find(written + "\n"), std::string::npos) << pcr;
  ASSERT_EQ(rc::run_tessicon({"joint"}, "run2.log"), 0) << rc::read_file("run2.log");
  const std::vector<double> second = global_chi2(rc::read_file("run2.log"));
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(second.front(), first.back(), 2e-3 * first.back());
  const auto again = rc::final_parameters(rc::read_file("joint.out"));
  for (const auto& [name, v] : refined) {
    ASSERT_TRUE(again.count(name)) << name;
    EXPECT_LE(std::fabs(again.at(name).value - v.value), 0.1 * v.sd) << name;
  }
}

// The patterns' weights of the "W_PAT" line are normalised to a sum of 1:
// listed as the relative contributions and written back so. With equal and
// with unequal weights the refinement converges to the true values.
TEST(JointJob, BothPatternsRefineBackToTheTrueValuesAndTheRewrittenFileReadsBack) {
  const struct {
    const char* weights;
    const char* contrib1;
    const char* contrib2;
    const char* written;
  } cases[] = {{"1.000 1.000", "0.5000", "0.5000", "W_PAT   0.500 0.500"},
               {"3.000 1.000", "0.7500", "0.2500", "W_PAT   0.750 0.250"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weights);
    weighted_run(c.weights, c.contrib1, c.contrib2, c.written);
  }
}

// A pattern excluded by the pattern flags takes no part: its values stay as
// read, and the refinement of the other pattern alone gives its own
// parameters the deviations of a single-pattern job. The joint job gives the
// X-ray pattern's own parameters no larger deviations than that: the
// normalised weights of the two patterns do not inflate them.
TEST(JointJob, ExcludedPatternKeepsItsValuesAndJointDeviationsAreNotInflated) {
  std::map<std::string, value_sd> joint;
  {
    rc::scratch_dir dir("joint_both");
    copy_fixture(dir);
    ASSERT_EQ(rc::run_tessicon({"joint"}, "run.log"), 0) << rc::read_file("run.log");
    joint = rc::final_parameters(rc::read_file("joint.out"));
  }
  rc::scratch_dir dir("joint_excluded");
  copy_fixture(dir);
  std::string pcr = rc::read_file("joint.pcr");
  const std::string flags = "NPATT     2      1 1";
  ASSERT_NE(pcr.find(flags), std::string::npos) << pcr;
  pcr.replace(pcr.find(flags), flags.size(), "NPATT     2      1 0");
  rc::write_file("joint.pcr", pcr);
  ASSERT_EQ(rc::run_tessicon({"joint"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  EXPECT_EQ(last_pattern_chi2(log, 2), -1.0) << log;
  // Only the refined pattern counts in the weights' sum: both become 1.
  const std::string listing = rc::read_file("joint.out");
  EXPECT_EQ(rc::line_values(listing, std::regex(R"(-> Relative contribution:\s*(\S+))")),
            (std::vector<double>{1.0, 1.0}));
  const auto alone = rc::final_parameters(listing);
  EXPECT_EQ(alone.size(), 15u);
  for (const auto& [name, v] : alone) EXPECT_EQ(name.find("_pat2"), std::string::npos) << name;

  // The neutron pattern's lines of the rewritten file keep their values.
  const std::string out = rc::read_file("joint.pcr");
  EXPECT_NE(out.find("NPATT      2       1 0"), std::string::npos) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Background coefficients/codes  for Pattern#  2\n\s*(\S+))")));
  EXPECT_DOUBLE_EQ(std::stod(m[1]), 380.0);
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Profile Parameters for Pattern #  2\n[^\n]*\n\s*(\S+))")));
  EXPECT_DOUBLE_EQ(std::stod(m[1]), 1.5);

  // The background and widths hardly depend on the shared parameters: their
  // deviations are those of the X-ray pattern alone.
  for (const char* name : {"Bck_0_pat1", "Bck_1_pat1", "Bck_2_pat1", "U_ph1_pat1", "V_ph1_pat1",
                           "W_ph1_pat1", "Ypar_ph1_pat1"}) {
    ASSERT_TRUE(joint.count(name) && alone.count(name)) << name;
    EXPECT_LT(joint.at(name).sd, 1.1 * alone.at(name).sd) << name;
    EXPECT_GT(joint.at(name).sd, 0.8 * alone.at(name).sd) << name;
  }
}

}  // namespace
