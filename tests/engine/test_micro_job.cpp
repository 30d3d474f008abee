// A constant-wavelength neutron job with sample effects through the tessicon
// program: simulated corundum (tests/data/engine/micro_job, made by
// scripts/gen_micro_job_fixture.py) with the instrument's widths in a
// resolution file, isotropic size (Y) and strain (U, X) broadening of the
// sample, March-Dollase preferred orientation along (1 0 4) and anisotropic
// betas of Al. The calculated pattern at the true values matches the
// simulation; the refinement from displaced values gets back the truth, and
// the microstructure file reports the true apparent size and strain.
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

const fs::path fixture_dir = fs::path(TEST_DATA_DIR) / "engine" / "micro_job";

// Copies the job's files into the scratch directory, the chosen control file
// as micro.pcr.
void copy_job(const fs::path& dir, const std::string& pcr) {
  for (const char* f : {"micro.dat", "micro.irf"}) fs::copy_file(fixture_dir / f, dir / f);
  fs::copy_file(fixture_dir / pcr, dir / "micro.pcr");
}

std::map<std::string, double> true_values() { return rc::read_true_values(fixture_dir / "true_values.txt"); }

// Observed and calculated counts of a profile file of one pattern (layout
// of Prf = 1: five header lines, then the observed and the calculated counts).
void read_prf(const std::string& name, std::vector<double>& yobs, std::vector<double>& ycalc) {
  std::ifstream in(name);
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);
  std::getline(in, line);
  std::istringstream h(line);
  int nph = 0, np = 0;
  h >> nph >> np;
  std::getline(in, line);
  yobs.resize(static_cast<size_t>(np));
  ycalc.resize(static_cast<size_t>(np));
  for (auto& v : yobs) in >> v;
  for (auto& v : ycalc) in >> v;
}

// Chi-square of every cycle, in order, from the console messages.
std::vector<double> cycle_chi2(const std::string& log) {
  std::vector<double> out;
  const std::regex re(R"(=> R-Factors:.*Chi2:\s*(\S+))");
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) out.push_back(std::stod((*it)[1]));
  return out;
}

// The microstructure file's averages of apparent size and maximum strain.
void mic_averages(const std::string& text, double& size, double& strain) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Average apparent size   and standard deviation \(anisotropy\):\s+(\S+))")))
      << text;
  size = std::stod(m[1]);
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Average maximum strain and standard deviation \(anisotropy\):\s+(\S+))")))
      << text;
  strain = std::stod(m[1]);
}

// Maximum strain (x 1e4) of Gaussian and Lorentzian strain coefficients U
// and X: the integral breadth of the TCH pseudo-Voigt of widths sqrt(U) and
// X times tan(theta), in reciprocal units, times d/2.
double max_strain(double U, double X) {
  const double hg = std::sqrt(U), hl = X;
  const double h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
  const double q = hl / h, eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
  const double beta = 0.5 * h / ((1.0 - eta) * 0.4697186 + 0.3183099 * eta);
  return 2500.0 * M_PI / 180.0 * beta;
}

// The calculated pattern of a run that refines nothing, at the true values,
// agrees with the simulation's noise-free pattern point by point: peak widths with
// the resolution file's terms, size and strain, the March-Dollase factor over
// the group's operators and the anisotropic Debye-Waller factor.
TEST(MicroJob, CalculatedPatternAtTheTrueValuesMatchesTheSimulation) {
  rc::scratch_dir dir("micro_job_true");
  copy_job(dir.path(), "micro_true.pcr");
  ASSERT_EQ(rc::run_tessicon({"micro", "micro"}, "run.log"), 0) << rc::read_file("run.log");
  std::vector<double> yobs, ycalc;
  read_prf("micro.prf", yobs, ycalc);
  std::ifstream in(fixture_dir / "micro_calc.txt");
  std::string line;
  std::getline(in, line);
  std::vector<double> sim;
  for (double x, y; in >> x >> y;) sim.push_back(y);
  ASSERT_EQ(ycalc.size(), sim.size());
  double worst = 0, at = 0, sum_d = 0, sum_s = 0;
  for (size_t i = 0; i < sim.size(); ++i) {
    const double rel = std::fabs(ycalc[i] - sim[i]) / sim[i];
    if (rel > worst) worst = rel, at = 10.0 + 0.05 * static_cast<double>(i);
    sum_d += std::fabs(ycalc[i] - sim[i]);
    sum_s += sim[i];
  }
  EXPECT_LT(worst, 2e-3) << "at 2theta " << at;
  EXPECT_LT(sum_d / sum_s, 5e-4);
}

// One refinement job: the size broadening either in the Lorentzian Y or in
// the isotropic size coefficient LorSiz (size model -10), which adds
// 0.036475625 lambda LorSiz to Y; the LorSiz job also leaves the numbering of
// the codewords and the site-symmetry ties of Al's betas to the engine.
struct refine_case {
  const char* pcr;
  const char *size_key, *size_name;
  bool lorsiz;
};

void refine_job(const refine_case& job) {
  rc::scratch_dir dir(std::string("micro_job_") + job.size_key);
  copy_job(dir.path(), job.pcr);
  ASSERT_EQ(rc::run_tessicon({"micro", "micro"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  std::smatch m;
  const std::vector<double> chi2 = cycle_chi2(log);
  ASSERT_FALSE(chi2.empty()) << log;
  EXPECT_NEAR(chi2.back(), 1.0, 0.1);  // Poisson counts with their own sigma

  const std::map<std::string, double> truth = true_values();
  const auto refined = rc::final_parameters(rc::read_file("micro.out"));
  // True value name, listing name, floor added to three deviations.
  const struct {
    const char *key, *name;
    double floor;
  } cases[] = {{"Scale", "Scale_ph1_pat1", 0}, {"Cell_A", "Cell_A_ph1_pat1", 1e-5}, {"Cell_C", "Cell_C_ph1_pat1", 1e-5},
               {"Z_Al", "Z_Al_ph1", 1e-5},     {"X_O", "X_O_ph1", 1e-5},                {"B11_Al", "bet11_Al_ph1", 1e-6},
               {"B33_Al", "bet33_Al_ph1", 1e-6}, {"Biso_O", "Biso_O_ph1", 0},             {"U", "U_ph1_pat1", 0},
               {"X", "Xpar_ph1_pat1", 0},       {job.size_key, job.size_name, 0},        {"Pref1", "Or1_ph1_pat1", 0},
               {"Zero", "Zero_pat1", 0},       {"b0", "Bck_0_pat1", 0},                  {"b1", "Bck_1_pat1", 0},
               {"b2", "Bck_2_pat1", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(truth.count(c.key)) << c.key;
    const auto it = refined.find(c.name);
    ASSERT_NE(it, refined.end()) << c.name << "\n" << rc::read_file("micro.out");
    EXPECT_GT(it->second.sd, 0.0) << c.key;
    EXPECT_LE(std::fabs(it->second.value - truth.at(c.key)), 3.0 * it->second.sd + c.floor)
        << c.key << ": " << it->second.value << " +- " << it->second.sd << " against " << truth.at(c.key);
  }
  EXPECT_EQ(refined.size(), std::size(cases));

  // The microstructure file: the apparent size of the refined size term
  // (Scherrer, 360 lambda / (pi^2 Y)) and the maximum strain of the refined
  // U and X, each against the truth within three deviations propagated from
  // the refined coefficients (plus the file's rounding).
  const std::string mic = rc::read_file("micro1.mic");
  double size = 0, strain = 0;
  mic_averages(mic, size, strain);
  const auto Z = refined.at(job.size_name), U = refined.at("U_ph1_pat1"), X = refined.at("Xpar_ph1_pat1");
  const double lambda = truth.at("Lambda"), to_y = job.lorsiz ? 0.036475625 * lambda : 1.0;
  EXPECT_NEAR(size, 360.0 * lambda / (M_PI * M_PI * to_y * Z.value), 0.01 + 1e-4 * size);
  EXPECT_NEAR(strain, max_strain(U.value, X.value), 1e-4 + 1e-4 * strain);
  const double size_sd = size * Z.sd / Z.value;
  EXPECT_LE(std::fabs(size - truth.at("App_size")), 3.0 * size_sd + 0.01) << size << " +- " << size_sd;
  const double dU = 1e-6, dX = 1e-6;
  const double strain_sd =
      std::hypot((max_strain(U.value + dU, X.value) - max_strain(U.value - dU, X.value)) / (2 * dU) * U.sd,
                 (max_strain(U.value, X.value + dX) - max_strain(U.value, X.value - dX)) / (2 * dX) * X.sd);
  EXPECT_LE(std::fabs(strain - truth.at("Max_strain")), 3.0 * strain_sd + 1e-4) << strain << " +- " << strain_sd;
  // The size and strain are isotropic: every reflection's row gives the same
  // values, so the spread over directions is nil.
  ASSERT_TRUE(std::regex_search(mic, m, std::regex(R"(Average apparent size   and standard deviation \(anisotropy\):\s+\S+\s+\(\s*(\S+)\))")));
  EXPECT_LT(std::stod(m[1]), 0.01);
  ASSERT_TRUE(std::regex_search(mic, m, std::regex(R"(Average maximum strain and standard deviation \(anisotropy\):\s+\S+\s+\(\s*(\S+)\))")));
  EXPECT_LT(std::stod(m[1]), 1e-4);

  // The rewritten control file reads back: its run starts from the refined
  // values (the first chi-square is the last one of this run) and stays at
  // them.
  const std::string pcr = rc::read_file("micro.pcr");
  ASSERT_NE(pcr, rc::read_file((fixture_dir / job.pcr).string()));
  // Al's betas keep the ties of its site (b22 = b11, b12 = b11/2), given in
  // the file or made by the engine's numbering.
  EXPECT_TRUE(std::regex_search(pcr, std::regex(R"(\n\s+81\.00\s+81\.00\s+91\.00\s+80\.50\s+0\.00\s+0\.00\n)")))
      << pcr;
  rc::write_file("again.pcr", pcr);
  fs::copy_file("micro.dat", "again.dat");
  ASSERT_EQ(rc::run_tessicon({"again", "again"}, "again.log"), 0) << rc::read_file("again.log");
  const std::vector<double> chi2_again = cycle_chi2(rc::read_file("again.log"));
  ASSERT_FALSE(chi2_again.empty());
  EXPECT_NEAR(chi2_again.front(), chi2.back(), 0.005);
  const auto again = rc::final_parameters(rc::read_file("again.out"));
  EXPECT_EQ(again.size(), refined.size());
  for (const auto& [name, v] : refined) {
    const auto it = again.find(name);
    ASSERT_NE(it, again.end()) << name;
    EXPECT_LE(std::fabs(it->second.value - v.value), 0.5 * v.sd) << name;
  }
}

TEST(MicroJob, SampleEffectsRefineBackToTheirTrueValues) {
  const refine_case jobs[] = {{"micro.pcr", "Y", "Ypar_ph1_pat1", false},
                              {"micro_lorsiz.pcr", "LorSiz", "LSize_ph1_pat1", true}};
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.pcr);
    refine_job(job);
  }
}

}  // namespace
