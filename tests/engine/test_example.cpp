// The bundled examples end to end: tessicon refines the measured SiC + Zn
// pattern (examples/sic_zn) and its cells agree with an independent Pawley
// fit of the same data (tests/data/engine/example); it refines a simulated
// neutron pattern of corundum (examples/al2o3_neutron) back to the values
// the pattern was made with; the listing reports an asymmetry limit that
// leaves S_L and D_L without effect.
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

using rc::cycle_chi2;
using rc::value_sd;

// Cells of every phase in the order of the summary: a, b, c, alpha, beta,
// gamma with their standard deviations.
std::vector<std::vector<value_sd>> summary_cells(const std::string& text) {
  std::vector<std::vector<value_sd>> cells;
  std::istringstream in(text);
  std::string line;
  bool want = false;
  while (std::getline(in, line)) {
    if (line.find("=> Phase No.") != std::string::npos) want = true;
    if (want && line.find("=> Cell parameters") != std::string::npos) {
      std::vector<value_sd> c;
      for (int k = 0; k < 6 && std::getline(in, line); ++k) {
        std::istringstream w(line);
        value_sd v;
        w >> v.value >> v.sd;
        c.push_back(v);
      }
      cells.push_back(c);
      want = false;
    }
  }
  return cells;
}

TEST(Example, SiCAndZnRefineToTheCellsOfAnIndependentFit) {
  rc::scratch_dir dir("example_sic_zn");
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir.path() / f);
  ASSERT_EQ(rc::run_tessicon({"sic_zn", "sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");

  // The refinement converges by the shift test before the last cycle, and
  // the chi-square falls to a tenth of the first.
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  const std::vector<double> chi2 = cycle_chi2(log);
  ASSERT_GE(chi2.size(), 3u) << log;
  EXPECT_LT(chi2.back(), 0.1 * chi2.front());
  // The control file is rewritten with the refined values (chi-square below
  // 1.2 times the initial one) and the profile file is there for the plotters.
  EXPECT_FALSE(fs::exists("sic_zn.new"));
  EXPECT_TRUE(fs::exists("sic_zn.prf"));

  // Rwp of all points (17.1) and chi-square (1.26) of the converged fit,
  // with a margin of rounding only.
  const std::string sum = rc::read_file("sic_zn.sum");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(Rwp:\s*(\S+))"))) << sum;
  EXPECT_LT(std::stod(m[1]), 17.5);
  EXPECT_LT(chi2.back(), 1.3);

  // Cells against the Pawley fit: within three of our standard deviations
  // plus 0.001 angstrom.
  std::map<std::string, value_sd> ref;
  std::ifstream rf(std::string(TEST_DATA_DIR) + "/engine/example/sic_zn_pawley_reference.txt");
  std::string line;
  while (std::getline(rf, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    value_sd v;
    w >> key >> v.value >> v.sd;
    ref[key] = v;
  }
  ASSERT_EQ(ref.size(), 3u);
  const auto cells = summary_cells(sum);
  ASSERT_EQ(cells.size(), 2u) << sum;
  const struct {
    const char* key;
    value_sd ours;
  } cases[] = {{"SiC_a", cells[0][0]}, {"Zn_a", cells[1][0]}, {"Zn_c", cells[1][2]}};
  for (const auto& c : cases) {
    EXPECT_GT(c.ours.sd, 0.0) << c.key;
    EXPECT_LE(std::fabs(c.ours.value - ref[c.key].value), 3.0 * c.ours.sd + 0.001)
        << c.key << ": " << c.ours.value << " +- " << c.ours.sd << " against " << ref[c.key].value;
  }
  EXPECT_DOUBLE_EQ(cells[0][0].value, cells[0][2].value);
  EXPECT_DOUBLE_EQ(cells[1][5].value, 120.0);

  // The cell volumes' deviations follow from those of the cells: the cubic
  // volume a^3 has 3 a^2 sigma(a) (its one length refined), the hexagonal
  // a^2 c sqrt(3)/2 one between V |2 sa/a - sc/c| and V (2 sa/a + sc/c),
  // whatever the correlation of a and c. Three decimals are written.
  std::vector<value_sd> vols;
  const std::regex vol(R"(Vol:\s*(\S+)\(\s*(\S+)\))");
  for (std::sregex_iterator it(sum.begin(), sum.end(), vol), end; it != end; ++it)
    vols.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  ASSERT_EQ(vols.size(), 2u) << sum;
  const value_sd &a1 = cells[0][0], &a2 = cells[1][0], &c2 = cells[1][2];
  EXPECT_NEAR(vols[0].sd, 3.0 * a1.value * a1.value * a1.sd, 6e-4) << "cubic";
  const double ra = 2.0 * a2.sd / a2.value, rc = c2.sd / c2.value;
  EXPECT_GE(vols[1].sd, vols[1].value * std::fabs(ra - rc) - 6e-4) << "hexagonal";
  EXPECT_LE(vols[1].sd, vols[1].value * (ra + rc) + 6e-4) << "hexagonal";

  // The listing's final list of refined parameters gives each cell length
  // with the deviation of the summary (the hexagonal a and c as well as the
  // cubic a: not the much smaller deviation of the metric term refined).
  const std::string out = rc::read_file("sic_zn.out");
  const std::regex item(R"(Parameter number\s+\d+ : (Cell_[AC]_ph(\d))_pat1\s+(\S+)\s*\( \+/-\s+(\S+))");
  int seen = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), item), end; it != end; ++it) {
    const std::string name = (*it)[1];
    const int ph = std::stoi((*it)[2]);
    const value_sd& s = cells[static_cast<size_t>(ph - 1)][name[5] == 'A' ? 0 : 2];
    EXPECT_NEAR(std::stod((*it)[3]), s.value, 2e-5) << name;
    EXPECT_NEAR(std::stod((*it)[4]), s.sd, 0.02 * s.sd + 1e-5) << name;
    ++seen;
  }
  EXPECT_EQ(seen, 3) << out;

  // The summary gives each background point with the deviation of the
  // listing's final list (Bck_<i-1> for point i), a deviation of 1 or more
  // included (the fourth point's is 1.19).
  const std::regex bck(R"(Parameter number\s+\d+ : Bck_(\d+)_pat1\s+\S+\s*\( \+/-\s+(\S+))");
  std::map<int, double> bck_sd;
  for (std::sregex_iterator it(out.begin(), out.end(), bck), end; it != end; ++it)
    bck_sd[std::stoi((*it)[1]) + 1] = std::stod((*it)[2]);
  const size_t head = sum.find("=> Background Parameters (linear interpolation)");
  ASSERT_NE(head, std::string::npos) << sum;
  std::istringstream rows(sum.substr(sum.find('\n', head) + 1));
  int point = 0, large = 0;
  for (std::string row; std::getline(rows, row) && row.find("=>") == std::string::npos;) {
    std::istringstream w(row);
    double value = 0.0, sd = 0.0;
    if (!(w >> value >> sd)) break;
    ++point;
    if (!bck_sd.count(point)) continue;
    EXPECT_NEAR(sd, bck_sd[point], 1e-5 * bck_sd[point]) << "background point " << point;
    if (bck_sd[point] >= 1.0) ++large;
  }
  EXPECT_EQ(point, 9);
  EXPECT_GE(large, 1);

  // The rewritten control file keeps zinc's cell codewords as given: a and
  // b share one, c has its own, gamma none.
  const std::string pcr = rc::read_file("sic_zn.pcr");
  EXPECT_TRUE(std::regex_search(pcr, std::regex(R"(120\.000000\s*\n\s*(\d+1)\.00000\s+\1\.00000\s+\d+1\.00000\s+0\.00000\s+0\.00000\s+0\.00000\n)")))
      << pcr;
}

TEST(Example, SimulatedNeutronPatternRefinesBackToItsTrueValues) {
  rc::scratch_dir dir("example_al2o3");
  for (const char* f : {"al2o3.pcr", "al2o3.dat"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / f, dir.path() / f);
  ASSERT_EQ(rc::run_tessicon({"al2o3", "al2o3"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string log = rc::read_file("run.log");
  EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
  const std::vector<double> chi2 = cycle_chi2(log);
  ASSERT_FALSE(chi2.empty());
  EXPECT_NEAR(chi2.back(), 1.0, 0.1);  // Poisson counts with their own sigma

  // Names of the listing for the names of the true-value file.
  const std::map<std::string, std::string> names = {
      {"Scale", "Scale_ph1_pat1"}, {"Cell_A", "Cell_A_ph1_pat1"}, {"Cell_C", "Cell_C_ph1_pat1"},
      {"Z_Al", "Z_Al_ph1"},        {"X_O", "X_O_ph1"},              {"Biso_Al", "Biso_Al_ph1"},
      {"Biso_O", "Biso_O_ph1"},    {"U", "U_ph1_pat1"},             {"V", "V_ph1_pat1"},
      {"W", "W_ph1_pat1"},         {"Y", "Ypar_ph1_pat1"},          {"Zero", "Zero_pat1"},
      {"b0", "Bck_0_pat1"},        {"b1", "Bck_1_pat1"},            {"b2", "Bck_2_pat1"}};
  const auto refined = rc::final_parameters(rc::read_file("al2o3.out"));
  std::ifstream tf(fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "true_values.txt");
  std::string line;
  int checked = 0;
  while (std::getline(tf, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string key;
    double truth = 0;
    w >> key >> truth;
    ASSERT_TRUE(names.count(key)) << key;
    const auto it = refined.find(names.at(key));
    ASSERT_NE(it, refined.end()) << names.at(key);
    EXPECT_GT(it->second.sd, 0.0) << key;
    EXPECT_LE(std::fabs(it->second.value - truth), 3.0 * it->second.sd)
        << key << ": " << it->second.value << " +- " << it->second.sd << " against " << truth;
    ++checked;
  }
  EXPECT_EQ(checked, 15);
}

// With a resolution file (the instrument's widths) the run also writes the
// microstructure file of each phase of profile 7: one row per listed
// reflection with the sample's widths, apparent size and strain, and the
// averages. The sample's Lorentzian Y of each phase sets its apparent size.
TEST(Example, ResolutionFileGivesTheMicrostructureFileOfEachPhase) {
  rc::scratch_dir dir("example_sic_zn_mic");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", dir.path() / "sic_zn.dat");
  std::ofstream(dir.path() / "sic_zn.irf") << "laboratory diffractometer\n0.002 -0.001 0.002 0.0 0.0 0.0\n";
  // The same job with Res = 1 and the name of the resolution file after the job line.
  std::istringstream in(rc::read_file((fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr").string()));
  std::ofstream pcr(dir.path() / "sic_zn.pcr");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == 4) {
      ASSERT_EQ(line.substr(0, 8), "   0   7") << line;
      line.replace(47, 1, "1");  // the Res column (twelfth of the I4 fields)
      pcr << line << "\nsic_zn.irf\n";
      continue;
    }
    pcr << line << "\n";
  }
  pcr.close();
  ASSERT_EQ(rc::run_tessicon({"sic_zn", "sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
  for (int ph : {1, 2}) {
    const fs::path mic = dir.path() / ("sic_zn" + std::to_string(ph) + ".mic");
    ASSERT_TRUE(fs::exists(mic)) << mic;
    const std::string text = rc::read_file(mic.string());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Average apparent size   and standard deviation \(anisotropy\):\s+(\S+))")))
        << text;
    const double size = std::stod(m[1]);
    EXPECT_GT(size, 50.0) << ph;
    EXPECT_LT(size, 500.0) << ph;
    int rows = 0;
    std::istringstream t(text);
    while (std::getline(t, line))
      if (!line.empty() && line[0] != '!' && line.find("Average") == std::string::npos &&
          line.find_first_not_of(' ') != std::string::npos)
        ++rows;
    EXPECT_GE(rows, 6) << text;
  }
  EXPECT_EQ(rc::read_file("run.log").find("microstructure"), std::string::npos);
}

// Only reflections at or below AsyLim take the axial-divergence asymmetry
// of profile 7: an AsyLim of 0, or one below the pattern's first angle,
// leaves S_L and D_L acting on none, and the listing says so for each phase
// that gives them. The example's AsyLim of 30 degrees (above its first angle
// of 20) and S_L = D_L = 0 say nothing.
TEST(Example, AsymmetryLimitBelowThePatternSwitchingOffSLAndDLIsReported) {
  const struct {
    const char* asylim;
    const char* sl_dl;  // S_L and D_L of the SiC phase
    const char* warning;  // the listing's warning, nullptr for none
  } cases[] = {{"0.00", "0.02000  0.01000",
                " => WARNING! AsyLim =   0.000 degrees lies below every reflection of the pattern:\n"},
               {"10.00", "0.02000  0.00000",
                " => WARNING! AsyLim =  10.000 degrees lies below every reflection of the pattern:\n"},
               {"30.00", "0.02000  0.01000", nullptr},
               {"0.00", "0.00000  0.00000", nullptr}};
  const std::string warning = " => WARNING! AsyLim =";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asylim) + " / " + c.sl_dl);
    rc::scratch_dir dir("example_asylim");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", dir.path() / "sic_zn.dat");
    std::istringstream in(rc::read_file((fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr").string()));
    std::ofstream pcr(dir.path() / "sic_zn.pcr");
    std::string line, previous;
    bool first_phase_shape = true;
    while (std::getline(in, line)) {
      if (previous.rfind("! lambda1 Lambda2", 0) == 0) {
        std::istringstream w(line);
        std::vector<std::string> f;
        for (std::string t; w >> t;) f.push_back(t);
        ASSERT_EQ(f.size(), 9u) << line;
        f[7] = c.asylim;
        line.clear();
        for (const auto& t : f) line += " " + t;
      } else if (previous.rfind("!NCY", 0) == 0) {
        line.replace(0, 3, "  1");
      } else if (previous.rfind("!  Pref1    Pref2", 0) == 0 && first_phase_shape) {
        line = line.substr(0, line.size() - 16) + c.sl_dl;
        first_phase_shape = false;
      }
      pcr << line << "\n";
      previous = line;
    }
    pcr.close();
    ASSERT_EQ(rc::run_tessicon({"sic_zn", "sic_zn"}, "run.log"), 0) << rc::read_file("run.log");
    const std::string out = rc::read_file("sic_zn.out");
    ASSERT_NE(out.find(" => Further shape parameters (S_L and D_L):"), std::string::npos);
    if (!c.warning) {
      EXPECT_EQ(out.find(warning), std::string::npos);
      continue;
    }
    const size_t at = out.find(std::string(c.warning) +
                               "    the axial-divergence asymmetry (S_L, D_L) is switched off for this phase\n");
    ASSERT_NE(at, std::string::npos) << out;
    // Only the phase that gives S_L or D_L.
    EXPECT_EQ(out.find(warning, at + 1), std::string::npos);
  }
}

}  // namespace
