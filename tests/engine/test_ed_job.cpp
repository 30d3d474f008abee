// An energy-dispersive X-ray powder job end to end through the tessicon
// program: a simulated pattern of fluorite (scripts/gen_ed_job_fixture.py,
// tests/data/engine/ed_job) taken at a fixed detector angle. The calculated
// pattern of the true model, with either pseudo-Voigt profile, is the
// simulated one point by point; a displaced model refines back to the true
// values and to the independent least-squares solution of the same pattern,
// with the cell or the energy calibration refined; the rewritten control
// file reads back at the minimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

const fs::path kData = fs::path(TEST_DATA_DIR) / "engine" / "ed_job";

using rc::cycle_chi2;
using rc::final_parameters;
using rc::value_sd;

// true_values.txt: the values the pattern was made with, and per job the
// least-squares solution of the simulator's own model with its chi-square.
struct truth_file {
  std::map<std::string, double> truth;
  std::map<std::string, std::map<std::string, value_sd>> lsq;
  std::map<std::string, double> lsq_chi2;
};

truth_file read_truth() {
  truth_file t;
  std::ifstream in(kData / "true_values.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "job") {
      std::string job, word;
      double chi2 = 0;
      w >> job >> word >> chi2;
      t.lsq_chi2[job] = chi2;
    } else if (key == "lsq") {
      std::string job, name;
      value_sd v;
      w >> job >> name >> v.value >> v.sd;
      t.lsq[job][name] = v;
    } else {
      w >> t.truth[key];
    }
  }
  return t;
}

// The listing's names of the parameters of the fixture.
const std::map<std::string, std::string> kNames = {
    {"Scale", "Scale_ph1_pat1"}, {"Cell_A", "Cell_A_ph1_pat1"}, {"StE1", "Dtt1_pat1"},   {"StE2", "Dtt2_pat1"},
    {"Biso_Ca", "Biso_Ca_ph1"},  {"Biso_F", "Biso_F_ph1"},      {"U", "U_ph1_pat1"},     {"W", "W_ph1_pat1"},
    {"Zero", "Zero_pat1"},       {"b0", "Bck_0_pat1"},          {"b1", "Bck_1_pat1"},    {"b2", "Bck_2_pat1"}};

void copy_in(const std::vector<std::string>& files) {
  for (const std::string& f : files) fs::copy_file(kData / f, fs::current_path() / f);
}

// The points of a profile file of the column layout: energy, observed and
// calculated intensity, from the line after the column heading (the
// reflection rows after the points have no intensities).
std::vector<std::array<double, 3>> profile_points(const std::string& text) {
  std::vector<std::array<double, 3>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && line.find("Yobs") == std::string::npos) {
  }
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::vector<double> v;
    for (double d = 0; v.size() < 5 && (w >> d);) v.push_back(d);
    if (v.size() == 5) rows.push_back({v[0], v[1], v[2]});
  }
  return rows;
}

// The true model with the Thompson-Cox-Hastings pseudo-Voigt (profile 7)
// and with the pseudo-Voigt whose mixing is linear in the energy (profile 5).
TEST(EnergyDispersiveJob, CalculatedPatternOfTheTrueModelIsTheSimulatedOne) {
  for (const std::string job : {"caf2_ed_true", "caf2_ed_pv_true"}) {
    SCOPED_TRACE(job);
    rc::scratch_dir dir("ed_job_" + job);
    copy_in({job + ".pcr", "caf2_ed.dat"});
    ASSERT_EQ(rc::run_tessicon({job, "caf2_ed"}, "run.log"), 0) << rc::read_file("run.log");
    const auto points = profile_points(rc::read_file(job + ".prf"));
    std::vector<std::array<double, 2>> sim;
    std::ifstream in(kData / (job + ".xy"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      std::array<double, 2> r{};
      w >> r[0] >> r[1];
      sim.push_back(r);
    }
    // Every point of the data file, the first one included, at the energy
    // of the simulation; the calculated pattern (reflections and
    // background) within 0.1 % of the simulated one plus the rounding of
    // the file.
    ASSERT_EQ(points.size(), sim.size());
    ASSERT_EQ(sim.size(), 4101u);
    int off = 0;
    size_t worst = 0;
    auto rel = [&](size_t i) { return std::fabs(points[i][2] - sim[i][1]) / sim[i][1]; };
    for (size_t i = 0; i < sim.size(); ++i) {
      ASSERT_NEAR(points[i][0], sim[i][0], 1e-3) << i;
      if (std::fabs(points[i][2] - sim[i][1]) > 1e-3 * sim[i][1] + 0.01) ++off;
      if (rel(i) > rel(worst)) worst = i;
    }
    EXPECT_EQ(off, 0) << "worst at " << sim[worst][0] << " keV: " << points[worst][2] << " against "
                      << sim[worst][1];
  }
}

// Three jobs on the same pattern: the cell refined with the calibration
// known, the calibration StE1 refined with the cell known (in a pattern of
// one detector angle only their ratio is determined), and StE1 with its
// second-order term StE2. Each refines scale, both B's, U, W, Zero and three
// background coefficients as well.
TEST(EnergyDispersiveJob, DisplacedModelsRefineBackToTheTrueValues) {
  const truth_file t = read_truth();
  ASSERT_EQ(t.lsq.size(), 3u);
  for (const auto& [job, lsq] : t.lsq) {
    SCOPED_TRACE(job);
    rc::scratch_dir dir("ed_job_" + job);
    copy_in({job + ".pcr", "caf2_ed.dat"});
    const std::string start = rc::read_file(job + ".pcr");
    ASSERT_EQ(rc::run_tessicon({job, "caf2_ed"}, "run.log"), 0) << rc::read_file("run.log");
    const std::string log = rc::read_file("run.log");
    EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
    const std::vector<double> chi2 = cycle_chi2(log);
    ASSERT_GE(chi2.size(), 3u) << log;
    EXPECT_GT(chi2.front(), 5.0);  // the model starts well away
    EXPECT_NEAR(chi2.back(), 1.0, 0.05);  // Poisson counts with their own sigma
    EXPECT_NEAR(chi2.back(), t.lsq_chi2.at(job), 0.002);

    const std::string out = rc::read_file(job + ".out");
    const auto refined = final_parameters(out);
    EXPECT_EQ(refined.size(), lsq.size());
    for (const auto& [key, ref] : lsq) {
      const auto it = refined.find(kNames.at(key));
      ASSERT_NE(it, refined.end()) << kNames.at(key);
      const value_sd& v = it->second;
      const double truth = t.truth.at(key);
      EXPECT_LE(std::fabs(v.value - truth), 3.0 * v.sd + 1e-5 * std::fabs(truth))
          << key << ": " << v.value << " +- " << v.sd << " against " << truth;
      // The least-squares solution of the simulator's own model: the same
      // minimum (the engine keeps the intensity factor d^2 of each
      // reflection from the starting cell, which moves the scale of the
      // cell job by about 0.2 sigma) and the same standard deviations (the
      // engine scales them by the chi-square of the points with
      // reflections, about 1 % more).
      EXPECT_LE(std::fabs(v.value - ref.value), 0.3 * ref.sd)
          << key << ": " << v.value << " against " << ref.value << " +- " << ref.sd;
      EXPECT_NEAR(v.sd / ref.sd, 1.0, 0.02) << key << ": " << v.sd << " against " << ref.sd;
    }

    // The end-of-run reflection list integrates each reflection over its
    // profile as the cycle gives it: its Bragg R-factor is that of the last
    // cycle.
    double cycle_rb = -1, final_rb = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("Bragg R-factor:");
      if (at == std::string::npos) continue;
      (line.find("Vol:") != std::string::npos ? final_rb : cycle_rb) = std::stod(line.substr(at + 15));
    }
    EXPECT_GT(cycle_rb, 0.0) << out;
    EXPECT_NEAR(final_rb, cycle_rb, 0.05) << out;

    // The control file is rewritten with the refined values (the chi-square
    // fell below 1.2 times the first) and reads back at the minimum: a second
    // run starts at the final chi-square and keeps the values.
    EXPECT_FALSE(fs::exists(job + ".new"));
    ASSERT_NE(rc::read_file(job + ".pcr"), start);
    ASSERT_EQ(rc::run_tessicon({job, "caf2_ed"}, "rerun.log"), 0) << rc::read_file("rerun.log");
    const std::vector<double> again = cycle_chi2(rc::read_file("rerun.log"));
    ASSERT_FALSE(again.empty());
    EXPECT_NEAR(again.front(), chi2.back(), 0.002);
    const auto second = final_parameters(rc::read_file(job + ".out"));
    for (const auto& [name, v] : refined) {
      const auto it = second.find(name);
      ASSERT_NE(it, second.end()) << name;
      EXPECT_LE(std::fabs(it->second.value - v.value), 0.2 * v.sd) << name;
    }
  }
}

}  // namespace
