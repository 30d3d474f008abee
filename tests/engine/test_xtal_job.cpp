// Single-crystal jobs end to end through the tessicon program
// (tests/data/engine/xtal_job, made by scripts/gen_xtal_job_fixture.py with
// cctbx): a P 21/c structure of five atoms, measured with X-rays (isotropic
// B; also in P 21 with Friedel pairs), with neutrons (one anisotropic atom,
// strong extinction) and with neutrons on a twinned crystal, refined from
// displaced coordinates, displacement parameters, scale and extinction or
// twin fraction against simulated |F|^2 with noise, comes back to the true
// values within its standard deviations, lands on the least-squares
// solution of the same data with its deviations, reports the agreement that
// solution gives, and rewrites a control file that reads back; the
// calculation-only job of the true model gives cctbx's |F|^2 in a calculated
// reflection file that the integrated-intensity reader takes as data; the
// Fourier reflection file of the refined structure is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "xtal_job" / name; }

// The jobs of the fixture: the control-file code, the true-value file, for
// X-rays the f' and f'' that the listing must show for iron at the
// wavelength of the data (Mo K-alpha, from the header of the
// integrated-intensity file), and whether the job has a calculation-only
// companion. The neutron job has an anisotropic atom and strong extinction;
// the twin job is a crystal of two domains (one group of two lines per
// observation) with the first domain's fraction refined; the acentric job
// (P 21) has h and -h as separate observations, apart through f''.
struct job {
  const char* code;
  const char* values;
  const char* iron_dispersion;
  bool calculation;
};
constexpr job jobs[] = {{"xtal", "true_values.txt", R"(\s+0\.3010\s+0\.8450\n)", true},
                        {"neutron", "neutron_true_values.txt", nullptr, true},
                        {"twin", "twin_true_values.txt", nullptr, false},
                        {"acentric", "acentric_true_values.txt", R"(\s+0\.3010\s+0\.8450\n)", false}};

// The "name value" lines of a true-value file.
std::map<std::string, double> true_values(const std::string& file) {
  return run_control_test::read_true_values(fixture(file));
}

// The refined parameters among the keys of a true-value file.
bool is_parameter(const std::string& key) {
  for (const char* other : {"lsq_", "sd_", "RF", "nobs", "npar", "chi2"})
    if (key.rfind(other, 0) == 0) return false;
  return true;
}

// The last value the console gives after `label` (the agreement factors of
// the integrated data, one block per cycle).
double last_console_value(const std::string& log, const std::string& label) {
  const std::regex re(label + R"(\s*(\S+))");
  double v = -1;
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) v = std::stod((*it)[1]);
  return v;
}

// Chi-square of the integrated data of every cycle, in order.
std::vector<double> cycle_chi2(const std::string& log) {
  std::vector<double> out;
  const std::regex re(R"(=>    Chi2\(Intens\):\s*(\S+))");
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) out.push_back(std::stod((*it)[1]));
  return out;
}

using hkl = std::array<int, 3>;

// One representative of the equivalents of h in Laue class 2/m (b unique).
hkl canonical(int h, int k, int l) {
  return std::max({hkl{h, k, l}, hkl{-h, -k, -l}, hkl{h, -k, l}, hkl{-h, k, -l}});
}

std::map<hkl, double> cctbx_f2(const std::string& code) {
  std::map<hkl, double> f2;
  std::ifstream in(fixture(code + "_calc_f2.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    int h = 0, k = 0, l = 0;
    double v = 0;
    w >> h >> k >> l >> v;
    f2[canonical(h, k, l)] = v;
  }
  return f2;
}

struct calc_line {
  hkl h{};
  double f2 = 0, sig = 0, y = 0;
  int code = 0;
};

// The reflection lines of a calculated reflection file (after the heading).
std::vector<calc_line> calculated_file(const fs::path& p) {
  std::vector<calc_line> rows;
  bool data = false;
  for (const std::string& line : rc::read_lines(p)) {
    if (line.find("h   k   l") != std::string::npos && line.find("Gcalc") != std::string::npos) {
      data = true;
      continue;
    }
    if (!data) continue;
    std::istringstream w(line);
    calc_line c;
    w >> c.h[0] >> c.h[1] >> c.h[2] >> c.f2 >> c.sig >> c.code >> c.y;
    if (w) rows.push_back(c);
  }
  return rows;
}

// The refinement of each job: convergence, the refined values against the
// true ones and against the least-squares solution of the same data with
// its standard deviations, the agreement factors of that solution, the
// scattering table of the data's wavelength, and the rewritten control file
// read by a second run that starts where the first one ended.
TEST(XtalJob, SingleCrystalRefinementReturnsToTheTrueStructure) {
  for (const job& J : jobs) {
    SCOPED_TRACE(J.code);
    const std::string code = J.code;
    rc::scratch_dir dir(std::string("xtal_job_refine_") + J.code);
    for (const char* ext : {".pcr", ".int"}) fs::copy_file(fixture(code + ext), dir.path() / (code + ext));
    ASSERT_EQ(rc::run_tessicon({code, code}, "run.log"), 0) << rc::read_file("run.log");
    const std::string log = rc::read_file("run.log");
    EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error writing the control file"), std::string::npos) << log;
    const std::vector<double> chi2 = cycle_chi2(log);
    ASSERT_GE(chi2.size(), 3u) << log;
    EXPECT_GT(chi2.front(), 10.0 * chi2.back());

    const std::string out = rc::read_file(code + ".out");
    if (J.iron_dispersion) {
      EXPECT_TRUE(std::regex_search(out, std::regex(std::string(R"(\n fe(\s+\S+){11})") + J.iron_dispersion)))
          << out.substr(0, 12000);
    }

    const auto truth = true_values(J.values);
    const auto refined = rc::final_parameters(out);
    int checked = 0;
    for (const auto& [key, t] : truth) {
      if (!is_parameter(key)) continue;
      const auto it = refined.find(key);
      ASSERT_NE(it, refined.end()) << key << "\n" << out;
      const rc::value_sd& r = it->second;
      EXPECT_GT(r.sd, 0.0) << key;
      EXPECT_LE(std::fabs(r.value - t), 3.0 * r.sd + 1.0e-5 * (1.0 + std::fabs(t)))
          << key << ": " << r.value << " +- " << r.sd << " against " << t;
      // The least-squares solution of the same data and model: the cycle's
      // derivatives and corrections lead to the minimum, not near it.
      const double lsq = truth.at("lsq_" + key);
      EXPECT_LE(std::fabs(r.value - lsq), 0.1 * r.sd + 1.0e-6)
          << key << ": " << r.value << " +- " << r.sd << " against the least-squares " << lsq;
      // Its deviation: the inverse normal matrix times the phase's chi-square.
      EXPECT_NEAR(r.sd, truth.at("sd_" + key), 0.01 * truth.at("sd_" + key)) << key;
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(truth.at("npar")));
    EXPECT_EQ(refined.size(), static_cast<size_t>(checked));

    // The agreement factors of the last cycle are those of the least-squares
    // solution, and no worse in the weighted factors than the true model's
    // (the noise of the data).
    const double RF2 = last_console_value(log, "=>    RF2 -factor :");
    const double RF2w = last_console_value(log, "=>    RF2w-factor :");
    EXPECT_NEAR(RF2, truth.at("lsq_RF2"), 2e-3 * truth.at("lsq_RF2"));
    EXPECT_NEAR(RF2w, truth.at("lsq_RF2w"), 2e-3 * truth.at("lsq_RF2w"));
    EXPECT_NEAR(chi2.back(), truth.at("lsq_chi2"), 2e-3 * truth.at("lsq_chi2"));
    EXPECT_LT(RF2w, truth.at("RF2w"));
    EXPECT_LT(chi2.back(), truth.at("chi2"));
    EXPECT_GT(chi2.back(), 0.9 * truth.at("chi2"));
    EXPECT_NE(rc::read_file(code + ".sum").find(" =>    Chi2(Intens):"), std::string::npos);
    EXPECT_TRUE(fs::exists(code + "_bad_refl.hkl"));

    // The control file is rewritten with the refined values; a second run
    // reads it and starts at the minimum: its first cycle has the chi-square
    // of the last one, and its values stay within a tenth of a deviation.
    EXPECT_FALSE(fs::exists(code + ".new"));
    EXPECT_NE(rc::read_file(code + ".pcr"), rc::read_file(fixture(code + ".pcr")));
    ASSERT_EQ(rc::run_tessicon({code, code}, "again.log"), 0) << rc::read_file("again.log");
    const std::vector<double> again = cycle_chi2(rc::read_file("again.log"));
    ASSERT_FALSE(again.empty());
    EXPECT_NEAR(again.front(), chi2.back(), 2e-3 * chi2.back());
    const auto second = rc::final_parameters(rc::read_file(code + ".out"));
    ASSERT_EQ(second.size(), refined.size());
    for (const auto& [name, r] : refined)
      EXPECT_LE(std::fabs(second.at(name).value - r.value), 0.1 * r.sd + 1.0e-6) << name;
  }
}

// The calculation-only job of each true model (scale 1, no extinction): the
// calculated reflection file holds cctbx's |F|^2 of every reflection of the
// range within 0.1 %, with extinction factor 1; read back as the data of the
// refinement from the displaced start, it gives the true structure again.
TEST(XtalJob, CalculationOnlyJobGivesTheIntensitiesOfTheModel) {
  for (const job& J : jobs) {
    if (!J.calculation) continue;
    SCOPED_TRACE(J.code);
    const std::string code = J.code, calc = code + "_calc";
    rc::scratch_dir dir(std::string("xtal_job_calc_") + J.code);
    fs::copy_file(fixture(calc + ".pcr"), dir.path() / (calc + ".pcr"));
    ASSERT_EQ(rc::run_tessicon({calc}, "run.log"), 0) << rc::read_file("run.log");
    const auto ref = cctbx_f2(code);
    const std::vector<calc_line> rows = calculated_file(calc + ".int");
    EXPECT_EQ(rows.size(), ref.size());
    for (const calc_line& c : rows) {
      const auto it = ref.find(canonical(c.h[0], c.h[1], c.h[2]));
      ASSERT_NE(it, ref.end()) << c.h[0] << " " << c.h[1] << " " << c.h[2];
      // The file's F13.4 fields round to 5e-5.
      EXPECT_NEAR(c.f2, it->second, 1e-3 * it->second + 1e-4) << c.h[0] << " " << c.h[1] << " " << c.h[2];
      EXPECT_EQ(c.code, 1);
      EXPECT_EQ(c.y, 1.0);
    }

    // The file as the observations of the refinement.
    fs::copy_file(fixture(code + ".pcr"), dir.path() / (code + ".pcr"));
    ASSERT_EQ(rc::run_tessicon({code, calc}, "fit.log"), 0) << rc::read_file("fit.log");
    const auto refined = rc::final_parameters(rc::read_file(code + ".out"));
    const auto truth = true_values(J.values);
    for (const auto& [key, t] : truth) {
      if (!is_parameter(key)) continue;
      ASSERT_TRUE(refined.count(key)) << key;
      const double v = refined.at(key).value;
      if (key == "Scale1")
        EXPECT_NEAR(v, 1.0, 1e-4);
      else if (key == "Ext1")
        EXPECT_LT(std::fabs(v), 1e-4);
      else
        EXPECT_NEAR(v, t, key.rfind("Biso", 0) == 0 ? 2e-3 : 2e-5) << key;
    }
  }
}

// The control file of a job with the Fourier option Fou set to `fou`.
std::string with_fourier_option(const std::string& pcr, int fou) {
  std::istringstream in(pcr);
  std::string out, line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) {
      std::istringstream w(line);
      std::vector<int> v;
      for (int x = 0; w >> x;) v.push_back(x);
      v.at(14) = fou;
      line.clear();
      for (int x : v) line += (x < 10 ? "   " : "  ") + std::to_string(x);
    }
    next = line.rfind("!Ipr Ppl Ioc", 0) == 0;
    out += line + "\n";
  }
  return out;
}

// The Fourier reflection file of the refined X-ray job. Fou 1: the phase
// line and one line per observation with Fc and Fo on the absolute scale
// (F2cal and F2obs of the listing over scale times extinction) and the
// deviation of Fo, the observation's relative deviation halved. Fou 5: the
// merge form, merged into unique reflections with the merging listing.
TEST(XtalJob, FourierFileOfTheRefinedStructure) {
  rc::scratch_dir dir("xtal_job_fourier");
  const auto truth = true_values("true_values.txt");
  const int nobs = static_cast<int>(truth.at("nobs"));
  // Observed values and deviations of the data file.
  std::map<hkl, std::array<double, 2>> obs;
  for (const std::string& line : rc::read_lines(fixture("xtal.int"))) {
    std::istringstream w(line);
    hkl h{};
    double I = 0, s = 0;
    int d = 0;
    if (w >> h[0] >> h[1] >> h[2] >> I >> s >> d && d == 1) obs[h] = {I, s};
  }
  ASSERT_EQ(static_cast<int>(obs.size()), nobs);

  fs::copy_file(fixture("xtal.int"), dir.path() / "xtal.int");
  rc::write_file("xtal.pcr", with_fourier_option(rc::read_file(fixture("xtal.pcr")), 1));
  ASSERT_EQ(rc::run_tessicon({"xtal", "xtal"}, "run.log"), 0) << rc::read_file("run.log");
  const std::string out = rc::read_file("xtal.out");
  const double scale = rc::final_parameters(out).at("Scale1").value;
  // The listing's table of the last report: F2obs, F2cal and y per reflection.
  std::map<hkl, std::array<double, 3>> table;
  {
    const size_t at = out.rfind("   h   k   l ivk   cod      F2obs         F2cal");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(out.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream w(line);
      hkl h{};
      int ivk = 0, cod = 0;
      double fo = 0, fc = 0, mag = 0, q = 0, y = 0;
      if (!(w >> h[0] >> h[1] >> h[2] >> ivk >> cod >> fo >> fc >> mag >> q >> y)) break;
      table[h] = {fo, fc, y};
    }
  }
  ASSERT_EQ(static_cast<int>(table.size()), nobs);
  const std::vector<std::string> fou = rc::read_lines("xtal.fou");
  ASSERT_EQ(static_cast<int>(fou.size()), 1 + nobs);
  // The phase name starts its 30 columns, blanks after it.
  EXPECT_EQ(fou[0], " Phase no.:   1 Fe-N-O-C fragment" + std::string(13, ' ')) << fou[0];
  for (size_t i = 1; i < fou.size(); ++i) {
    std::istringstream w(fou[i]);
    hkl h{};
    double Fc = 0, phase = 0, Fo = 0, sg = 0;
    ASSERT_TRUE(w >> h[0] >> h[1] >> h[2] >> Fc >> phase >> Fo >> sg) << fou[i];
    ASSERT_TRUE(table.count(h) && obs.count(h)) << fou[i];
    const auto& t = table[h];
    const auto& o = obs[h];
    EXPECT_NEAR(Fc, std::sqrt(t[1] / (scale * t[2])), 2e-4 * Fc + 1e-4) << fou[i];
    EXPECT_NEAR(Fo, std::sqrt(t[0] / (scale * t[2])), 2e-4 * Fo + 1e-4) << fou[i];
    EXPECT_NEAR(sg, std::max(Fo * o[1] / (2.0 * o[0]), 0.001 * Fo), 2e-3 * sg + 1e-4) << fou[i];
  }

  // The merge form: every reflection of these data is unique.
  rc::write_file("xtal.pcr", with_fourier_option(rc::read_file(fixture("xtal.pcr")), 5));
  ASSERT_EQ(rc::run_tessicon({"xtal", "xtal"}, "merge.log"), 0) << rc::read_file("merge.log");
  EXPECT_EQ(static_cast<int>(rc::read_lines("xtal.fou").size()), nobs);
  EXPECT_NE(rc::read_file("xtal.mrg").find("DETAILED TREATMENT OF REFLECTIONS"), std::string::npos);
}

// The data file of a single-crystal job named on the command line as the
// user sees it, with its extension, and by its code alone, under a control
// file of another name: both runs read the reflections and refine, and the
// data file keeps its bytes. (The reflection file used to be opened for
// writing too, so that the file named with its extension was taken for an
// output of the run and refused.)
TEST(XtalJob, TheDataFileNamedWithOrWithoutItsExtension) {
  for (const char* data : {"xtal.int", "xtal", "./xtal.int"}) {
    SCOPED_TRACE(data);
    rc::scratch_dir dir("xtal_job_data_name");
    fs::copy_file(fixture("xtal.pcr"), dir.path() / "job.pcr");
    fs::copy_file(fixture("xtal.int"), dir.path() / "xtal.int");
    const std::string kept = rc::read_file("xtal.int");
    ASSERT_EQ(rc::run_tessicon({"job", data}, "run.log"), 0) << rc::read_file("run.log");
    EXPECT_NE(rc::read_file("run.log").find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_TRUE(rc::read_file("xtal.int") == kept) << "the data file was changed";
    EXPECT_NE(rc::read_file("job.out").find("Numb. reflections"), std::string::npos);
  }
}

}  // namespace
