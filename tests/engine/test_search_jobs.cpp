// Search jobs end to end: tessicon searches the oxygen x of rutile (y = x by
// a common code, scrambled to 0.1 in the control file) against its own
// cctbx-computed integrated intensities (tests/data/engine/search_jobs,
// scripts/gen_search_jobs_fixture.py), by simulated annealing (Cry 3) and by
// Monte Carlo (Cry 2): the files of the search, the best cost, the site up to
// the structure seminvariants, the rewritten control file, and the seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

const fs::path kData = fs::path(TEST_DATA_DIR) / "engine" / "search_jobs";

// Files of one finished job, read back before its scratch directory goes.
struct job {
  int status = -1;
  std::string log, listing, summary, anl, cfg, so1, so2, so3, pcr;
  bool has_anl = false, has_cfg = false;
};

// Runs the control file `code`.pcr of the fixture, first changed by `edit`,
// with the fixture's integrated intensities, in a scratch directory.
job run_job(const std::string& code, const std::function<void(std::string&)>& edit = {}) {
  rc::scratch_dir dir("search_job_" + code);
  fs::copy_file(kData / "rutile.int", dir.path() / "rutile.int");
  std::string text = rc::read_file(kData / (code + ".pcr"));
  if (edit) edit(text);
  rc::write_file(dir.path() / (code + ".pcr"), text);
  job j;
  j.status = rc::run_tessicon({code, "rutile"}, "run.log");
  j.log = rc::read_file("run.log");
  j.listing = rc::read_file(code + ".out");
  j.summary = rc::read_file(code + ".sum");
  j.has_anl = fs::exists(code + ".anl"), j.has_cfg = fs::exists(code + ".cfg");
  j.anl = rc::read_file(code + ".anl");
  j.cfg = rc::read_file(code + ".cfg");
  j.so1 = rc::read_file(code + ".so1");
  j.so2 = rc::read_file(code + ".so2");
  j.so3 = rc::read_file(code + ".so3");
  j.pcr = rc::read_file(code + ".pcr");
  return j;
}

// Replaces the line that follows the line `after` in a control file.
void replace_next_line(std::string& text, const std::string& after, const std::string& line) {
  const size_t a = text.find(after + "\n");
  ASSERT_NE(a, std::string::npos) << after;
  const size_t b = a + after.size() + 1, e = text.find('\n', b);
  text.replace(b, e - b, line);
}

const std::string kAnnealHeader = "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The first line holding `key`, or an empty text.
std::string line_with(const std::string& text, const std::string& key) {
  for (const auto& l : lines_of(text))
    if (l.find(key) != std::string::npos) return l;
  return {};
}

// The x of every description of the true structure with the titanium at
// the origin: the true x under the seminvariants of P 42/m n m (x and 1 - x),
// from the fixture.
std::vector<float> equivalent_x() {
  std::vector<float> v;
  for (const auto& l : lines_of(rc::read_file(kData / "true_x.txt"))) v.push_back(std::stof(l));
  return v;
}

// Distance of x, modulo lattice translations, from the nearest description
// of the true structure.
float seminvariant_distance(float x) {
  float best = 1.0f;
  for (float t : equivalent_x()) {
    const float d = x - t;
    best = std::min(best, std::fabs(d - std::round(d)));
  }
  return best;
}

// The value after `key` on the first line holding it.
float value_after(const std::string& text, const std::string& key) {
  const std::string l = line_with(text, key);
  if (l.empty()) return NAN;
  return std::stof(l.substr(l.find(key) + key.size()));
}

// x and y of the oxygen line of a control file or configurations file.
std::pair<float, float> oxygen_xy(const std::string& text) {
  std::istringstream w(line_with(text, "O1   O"));
  std::string label, type;
  float x = NAN, y = NAN;
  w >> label >> type >> x >> y;
  return {x, y};
}

TEST(SearchJobs, SimulatedAnnealingFindsTheOxygenAndRewritesTheControlFile) {
  const job j = run_job("rutile_sa");
  ASSERT_EQ(j.status, 0) << j.log;
  EXPECT_EQ(j.log.find("Error"), std::string::npos) << j.log;

  // Run file: run line, phase name, column header and one line per
  // temperature from the initial temperature down by the annealing factor.
  const auto anl = lines_of(j.anl);
  ASSERT_GE(anl.size(), 5u) << j.anl;
  EXPECT_EQ(anl[0], "! Simulated Anneling Run from Tessival 2000");
  EXPECT_EQ(anl[1], "! Rutile TiO2                   ");
  EXPECT_EQ(anl[2], "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp         X_O1");
  EXPECT_EQ(anl[3].substr(0, 14), "   1   20.0000");
  EXPECT_EQ(anl[4].substr(0, 14), "   2   18.0000");
  const size_t temps = anl.size() - 3;
  // Configuration file: one line per cycle of every temperature (30 each).
  const auto cfg = lines_of(j.cfg);
  ASSERT_EQ(cfg.size(), 2 + 30 * temps) << j.cfg.substr(0, 400);
  EXPECT_EQ(cfg[1], "! NT    Temp   R-optimum      X_O1");
  EXPECT_EQ(cfg.back().substr(0, 4), anl.back().substr(0, 4));

  // The listing and the summary: the search's report with the seed and the
  // best cost.
  EXPECT_NE(j.listing.find(" => Seed of the random generator:         4711"), std::string::npos);
  EXPECT_NE(j.listing.find(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
  EXPECT_NE(j.listing.find("BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:  1"), std::string::npos);
  const float rf2 = value_after(j.listing, " Sol#: 1 RF2=");
  EXPECT_LT(rf2, 0.5f) << j.listing;
  EXPECT_EQ(value_after(j.summary, " Sol#: 1 RF2="), rf2);
  EXPECT_NE(j.summary.find(" => Initial configuration cost: "), std::string::npos);
  // The dispersion terms are those of the Mo line that the wavelength of the
  // intensity file (0.71073) selects: what the intensities were made with.
  EXPECT_NE(line_with(j.listing, " ti      9.7595").find("   0.2480   0.4460"), std::string::npos)
      << line_with(j.listing, " ti      9.7595");

  // Best configuration: the true site up to the seminvariants, in the
  // configurations file and in the rewritten control file, with y = x.
  EXPECT_NE(j.so1.find("!  Data for PHASE number:   1  ==> Current R_Bragg:"), std::string::npos) << j.so1;
  EXPECT_LT(value_after(j.so1, "Current R_Bragg:"), 0.5f);
  const auto [sx, sy] = oxygen_xy(j.so1);
  EXPECT_LT(seminvariant_distance(sx), 2e-3f) << sx;
  EXPECT_EQ(sx, sy);
  EXPECT_LE(value_after(j.so1, "Current R_Bragg:"), value_after(j.so2, "Current R_Bragg:"));
  EXPECT_LE(value_after(j.so2, "Current R_Bragg:"), value_after(j.so3, "Current R_Bragg:"));
  const auto [px, py] = oxygen_xy(j.pcr);
  EXPECT_EQ(px, sx);
  EXPECT_EQ(py, sx);
  // The automatic scale is the observed one (0.5 x |F|^2).
  EXPECT_NE(j.pcr.find("  0.5000E+00  0.0000E+00"), std::string::npos) << j.pcr;
  // The limits line keeps its number, limits and boundary condition.
  const std::string lim = line_with(j.pcr, "X_O1");
  EXPECT_EQ(lim.substr(0, 28), "   1      0.0000      1.0000") << lim;
  EXPECT_EQ(lim.substr(40, 4), "   1") << lim;
}

// The rewritten control file reads back: started from it (no temperature,
// the configuration of the file), the search's cost is the best cost found.
TEST(SearchJobs, TheRewrittenControlFileReadsBackWithTheFoundSite) {
  const job first = run_job("rutile_sa");
  ASSERT_EQ(first.status, 0) << first.log;
  const float best = value_after(first.listing, " Sol#: 1 RF2=");
  std::string text = first.pcr;
  const job again = run_job("rutile_sa", [&](std::string& t) {
    t = text;
    replace_next_line(t, kAnnealHeader, "  20.000   0.900   0.001        0        5        1         4711");
  });
  ASSERT_EQ(again.status, 0) << again.log;
  EXPECT_EQ(again.log.find("Error"), std::string::npos) << again.log;
  EXPECT_NEAR(value_after(again.listing, " => Initial configuration cost: "), best, 0.01f);
  EXPECT_EQ(oxygen_xy(again.pcr), oxygen_xy(first.pcr));
}

// The cost of a configuration away from the structure is the R-factor on
// |F|^2 it claims, after the scale that matches the sums: started from the
// file's configuration with no temperature, the annealing gives the cost of
// each site (x, x, 0) of the table that scripts/gen_search_cost_reference.py
// computes by direct summation, its model meeting the observations at the
// true site within 1e-4 (cost_reference.txt). The best cost is printed to
// 1e-3, the initial one to 1e-2.
TEST(SearchJobs, TheCostOfASiteAwayFromTheStructureIsTheRFactorOfItsScaledIntensities) {
  int rows = 0;
  for (const std::string& line : lines_of(rc::read_file(kData / "cost_reference.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    float x = NAN, cost = NAN;
    w >> x >> cost;
    SCOPED_TRACE(line);
    char site[64];
    std::snprintf(site, sizeof site, "O1   O       %7.5f  %7.5f", x, x);
    const job j = run_job("rutile_sa", [&](std::string& t) {
      replace_next_line(t, kAnnealHeader, "  20.000   0.900   0.001        0        5        1         4711");
      const size_t at = t.find("O1   O       0.10000  0.10000");
      ASSERT_NE(at, std::string::npos);
      t.replace(at, std::string(site).size(), site);
    });
    ASSERT_EQ(j.status, 0) << j.log;
    EXPECT_EQ(oxygen_xy(j.so1), std::make_pair(x, x));
    EXPECT_NEAR(value_after(j.listing, " Sol#: 1 RF2="), cost, 3e-3f);
    EXPECT_NEAR(value_after(j.listing, " => Initial configuration cost: "), cost, 6e-3f);
    ++rows;
  }
  EXPECT_GE(rows, 5);
}

// The same seed gives byte-identical search files; a seed of 0 is the
// generator's default, the same as a line without a seed, and differs from
// a given seed.
TEST(SearchJobs, SeedsMakeRunsReproducible) {
  auto seed = [](const std::string& value) {
    return [value](std::string& t) {
      replace_next_line(t, kAnnealHeader, "  20.000   0.900   0.001       60        5        0" + value);
    };
  };
  auto files = [](const job& j) { return std::vector<std::string>{j.anl, j.cfg, j.so1, j.so2, j.so3}; };
  const job a = run_job("rutile_sa"), b = run_job("rutile_sa");
  ASSERT_EQ(a.status, 0) << a.log;
  EXPECT_EQ(files(a), files(b));
  const job zero = run_job("rutile_sa", seed("            0")), none = run_job("rutile_sa", seed(""));
  ASSERT_EQ(zero.status, 0) << zero.log;
  ASSERT_EQ(none.status, 0) << none.log;
  EXPECT_EQ(files(zero), files(none));
  EXPECT_NE(zero.cfg, a.cfg);
  EXPECT_NE(zero.listing.find(" => Seed of the random generator:            0 (the generator's default)"),
            std::string::npos);
  // Whatever the seed, the search finds the site.
  EXPECT_LT(value_after(zero.listing, " Sol#: 1 RF2="), 0.5f);
}

TEST(SearchJobs, MonteCarloFindsTheOxygenAndRescalesThePhase) {
  const job j = run_job("rutile_mc");
  ASSERT_EQ(j.status, 0) << j.log;
  EXPECT_EQ(j.log.find("Error"), std::string::npos) << j.log;
  EXPECT_NE(j.log.find(" **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
  EXPECT_NE(j.listing.find("     => BEST STARTING CONFIGURATIONS FOR PHASE:  1"), std::string::npos) << j.listing;
  // No annealing files.
  EXPECT_FALSE(j.has_anl);
  EXPECT_FALSE(j.has_cfg);
  const float rf2 = value_after(j.listing, " Sol#: 1 RF2=");
  EXPECT_LT(rf2, 0.5f) << j.listing;
  EXPECT_LE(rf2, value_after(j.listing, " Sol#: 2 RF2="));
  EXPECT_LE(value_after(j.listing, " Sol#: 2 RF2="), value_after(j.listing, " Sol#: 3 RF2="));
  EXPECT_LT(value_after(j.log, "=> RF2-Factor for the best solution (all reflections): "), 0.5f);
  const auto [sx, sy] = oxygen_xy(j.so1);
  EXPECT_LT(seminvariant_distance(sx), 2e-3f) << sx;
  EXPECT_EQ(sx, sy);
  EXPECT_FALSE(j.so3.empty());
  // The rewritten control file: the found site and the phase's scale
  // multiplied by the scale of the best configuration.
  EXPECT_EQ(oxygen_xy(j.pcr), oxygen_xy(j.so1));
  EXPECT_NE(j.pcr.find("  0.5000E+00  0.0000E+00"), std::string::npos) << j.pcr;
  // Monte Carlo runs are reproducible too.
  const job again = run_job("rutile_mc");
  EXPECT_EQ(again.so1, j.so1);
  EXPECT_EQ(again.so2, j.so2);
  EXPECT_EQ(again.so3, j.so3);
}

// Cry -2 (the grid heading) runs the Monte Carlo search and Cry -3 the
// annealing: the reader takes their settings lines and the writer keeps
// them.
TEST(SearchJobs, NegativeModesRunTheSameSearchesWithTheirSettings) {
  struct cs {
    const char* code;
    int cry;
    const char* heading;
    const char* settings;
  };
  for (const cs& c : {cs{"rutile_mc", -2, " **** GRID SEARCH FOR STARTING CONFIGURATION ****",
                         "! Nconfg   Nsolu  Num_Ref  Nscalef\n    2000       3       0       1\n"},
                      cs{"rutile_sa", -3, " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****",
                         "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n      30       3       0       1       0\n"}}) {
    SCOPED_TRACE(c.cry);
    const job j = run_job(c.code, [&](std::string& t) {
      replace_next_line(t, "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
                        "   0   0   1   0   0   0   0   0   0   0   0   0   0   1  " + std::to_string(c.cry) +
                            "   0   0   0   0");
    });
    ASSERT_EQ(j.status, 0) << j.log;
    EXPECT_EQ(j.log.find("Error"), std::string::npos) << j.log;
    EXPECT_NE(j.log.find(c.heading), std::string::npos) << j.log;
    EXPECT_LT(value_after(j.listing, " Sol#: 1 RF2="), 0.5f) << j.listing;
    EXPECT_LT(seminvariant_distance(oxygen_xy(j.pcr).first), 2e-3f);
    EXPECT_NE(j.pcr.find(c.settings), std::string::npos) << j.pcr;
  }
}

}  // namespace
