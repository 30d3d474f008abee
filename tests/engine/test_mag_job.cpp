// A magnetic powder job end to end: tessicon on a simulated neutron pattern
// of the collinear antiferromagnet MnF2 (tests/data/engine/mag_job, made by
// scripts/gen_mag_job_fixture.py from cctbx nuclear structure factors and a
// direct atom-by-atom sum of the magnetic interaction vector). The true
// model, in each way the control file can describe it, gives the simulated
// pattern; the refinement from a displaced start returns the true values;
// the rewritten control file reads back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/fstrfac.h"
#include "test_job_support.h"
#include "test_prf_support.h"
#include "test_run_control_support.h"
#include "test_strfac_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace tp = engine::tessival_params;

fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "mag_job" / name; }

// Copies the pattern and the control file of a job into the current
// directory under the job's name and runs tessicon on it.
int run_job(const std::string& pcr, const std::string& job) {
  fs::copy_file(fixture("mnf2.dat"), job + ".dat", fs::copy_options::overwrite_existing);
  fs::copy_file(fixture(pcr), job + ".pcr", fs::copy_options::overwrite_existing);
  return rc::run_tessicon({job, job}, job + ".log");
}

using job_test::cycle_chi2;
using job_test::final_parameters;

// The form {hkl} of Laue class 4/mmm a reflection belongs to.
std::array<int, 3> form_of(int h, int k, int l) {
  return {std::max(std::abs(h), std::abs(k)), std::min(std::abs(h), std::abs(k)), std::abs(l)};
}

// The lines of a control file from the first line starting with `from` to
// the next starting with `to`: the operators and magnetic matrices.
std::vector<std::string> block(const std::string& text, const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  std::istringstream in(text);
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    if (on && line.rfind(to, 0) == 0) break;
    if (line.rfind(from, 0) == 0) on = true;
    if (on) out.push_back(line);
  }
  return out;
}

// A simulated noise-free pattern: 2theta in 0.001 degree, ycalc and background.
std::map<long, std::pair<double, double>> simulated(const std::string& file) {
  std::map<long, std::pair<double, double>> sim;
  std::ifstream in(fixture(file));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    double x = 0, y = 0, b = 0;
    w >> x >> y >> b;
    sim[std::lround(x * 1000)] = {y, b};
  }
  return sim;
}

// The true model with nothing refined, as two phases (nuclear, and magnetic
// with moments along the cell axes, in spherical components, by basis
// functions, with the propagation vector k = 0 given, or as both Mn of the
// cell without symmetry) and as one nuclear and magnetic phase (operators
// with magnetic matrices, or the symbol with its time-reversal line), and a
// second order on the same structure with k = (0, 0, 1/2): the calculated
// profile is the simulation's noise-free pattern within 0.3 % of the peaks
// (the magnetic scattering length is 0.2696 here, 0.2695 in the
// simulation: 0.07 % in the magnetic intensities), and the reflection
// file's squared structure factors are the simulation's. A single phase
// given by operators once lost the centre in its nuclear part (a quarter of
// the nuclear intensities).
TEST(MagJob, EveryDescriptionOfTheTrueModelGivesTheSimulatedPattern) {
  const auto sim_k0 = simulated("calc_pattern.txt"), sim_khalf = simulated("calc_pattern_khalf.txt");
  ASSERT_GT(sim_k0.size(), 2800u);
  ASSERT_EQ(sim_khalf.size(), sim_k0.size());
  // The simulation's squared structure factors per form: nuclear, magnetic
  // (the sum over the members divided by their number).
  std::map<std::array<int, 3>, std::pair<double, double>> f2;
  {
    std::ifstream in(fixture("calc_reflections.txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      double tth = 0, fn = 0, fm = 0;
      int h = 0, k = 0, l = 0, mult = 0;
      w >> tth >> h >> k >> l >> mult >> fn >> fm;
      f2[form_of(h, k, l)] = {fn, fm};
    }
  }
  ASSERT_GT(f2.size(), 30u);
  const struct {
    const char* kind;
    float k;         // the propagation vector's third component, or -1 when none is given
    const char* hkl;  // the reflection file of the magnetic phase, if written and checked
  } cases[] = {{"two", -1, "2.hkl"}, {"sph", -1, "2.hkl"}, {"bas", -1, "2.hkl"}, {"k0", 0, "2.hkl"},
               {"p1", -1, "2.hkl"},  {"j10", -1, "1.hkl"}, {"j10tr", -1, ""},     {"khalf", 0.5f, ""}};
  for (const auto& c : cases) {
    const std::string kind = c.kind;
    const auto& sim = kind == "khalf" ? sim_khalf : sim_k0;
    rc::scratch_dir dir("mag_job_true_" + kind);
    const std::string job = std::string("true_") + kind;
    ASSERT_EQ(run_job(job + ".pcr", job), 0) << rc::read_file(job + ".log");
    const auto prf = prf_test::read_prf(job + ".prf");
    ASSERT_GT(prf.npts, 2800) << kind;
    const std::vector<float> kvec = c.k < 0 ? std::vector<float>{} : std::vector<float>{0.0f, 0.0f, c.k};
    EXPECT_EQ(prf.kvec, kvec) << kind;
    int peaks = 0, bad = 0;
    double worst = 0;
    std::string first_bad;
    for (int i = 0; i < prf.npts; ++i) {
      const double x = prf.thmin + i * static_cast<double>(prf.step);
      const auto it = sim.find(std::lround(x * 1000));
      ASSERT_NE(it, sim.end()) << kind << " " << x;
      const double net = it->second.first - it->second.second;
      const double d = prf.ycal[static_cast<size_t>(i)] - it->second.first;
      // The profile file keeps two decimals.
      if (std::fabs(d) > 0.003 * net + 0.01 && bad++ == 0)
        first_bad = std::to_string(x) + ": " + std::to_string(prf.ycal[static_cast<size_t>(i)]) + " against " +
                    std::to_string(it->second.first);
      if (net > 20) ++peaks, worst = std::max(worst, std::fabs(d) / net);
    }
    EXPECT_EQ(bad, 0) << kind << ", first at 2theta " << first_bad;
    EXPECT_GT(peaks, 300) << kind;
    EXPECT_LT(worst, 0.003) << kind;
    // The reflection file of the magnetic phase (the nuclear and magnetic
    // phase: nuclear plus magnetic) has the simulation's squared structure
    // factors; it is written for phases given by operators.
    const bool single = kind[0] == 'j';
    const fs::path hkl = job + c.hkl;
    if (*c.hkl) {
      // Rows after the heading; with propagation vectors a row carries the
      // vector's number after l.
      const auto lines = rc::read_lines(hkl);
      size_t first = 0;
      bool with_k = false;
      for (size_t i = 0; i < lines.size() && first == 0; ++i)
        if (lines[i].rfind("   h   k", 0) == 0) first = i + 1, with_k = lines[i].find("   n  Mult") != std::string::npos;
      ASSERT_GT(first, 0u) << hkl;
      int listed = 0;
      for (size_t i = first; i < lines.size(); ++i) {
        std::istringstream w(lines[i]);
        int h = 0, k = 0, l = 0, n = 0, mult = 0;
        double obs = 0, calc = 0;
        if (!(w >> h >> k >> l) || (with_k && !(w >> n)) || !(w >> mult >> obs >> calc)) continue;
        const auto it = f2.find(form_of(h, k, l));
        ASSERT_NE(it, f2.end()) << kind << " " << lines[i];
        const double want = it->second.second + (single ? it->second.first : 0.0);
        EXPECT_NEAR(calc, want, 0.003 * want + 0.0015) << kind << " " << lines[i];
        ++listed;
      }
      EXPECT_GE(listed, single ? 30 : 15) << kind;
    }
    // Poisson counts about the true model (the counts are those of the
    // k = 0 order).
    const auto chi2 = cycle_chi2(rc::read_file(job + ".log"));
    ASSERT_FALSE(chi2.empty()) << kind;
    if (kind != "khalf") {
      EXPECT_NEAR(chi2.back(), 1.0, 0.1) << kind;
    }
  }
}

// The refinement from a displaced start (moment 3.8 for 4.6 Bohr magnetons,
// scale, cell, F position, both B, width, zero, background) converges and
// gives every refined value within three of its standard deviations (plus
// 0.1 % of the value, for the difference in the magnetic scattering length)
// of the true one, with the job as two phases and as one nuclear and
// magnetic phase. The rewritten control file reads back: a second run
// starts at the refined chi-square and keeps the operators and magnetic
// matrices as given.
TEST(MagJob, RefinesTheMomentBackToItsTrueValueAndRewritesAReadableControlFile) {
  const std::map<std::string, double> truth = job_test::true_values(fixture("true_values.txt"));
  ASSERT_EQ(truth.size(), 12u);
  const struct {
    const char* pcr;
    const char* moment;         // the listing's name of the refined moment
    const char* moment_written;  // where the rewritten control file holds it
  } jobs[] = {{"mnf2.pcr", "Rz_Mn_ph2", R"(\nMn   MMN2(?:\s+\S+){9}\s+(\S+)\s*\n)"},
              {"mnf2_j10.pcr", "Rz_Mn_ph1", R"(\n\s*0\.00000\s+0\.00000\s+(\S+)(?:\s+0\.00000){4} <-MagPar)"}};
  for (const auto& j : jobs) {
    rc::scratch_dir dir(std::string("mag_job_") + j.moment);
    ASSERT_EQ(run_job(j.pcr, "mnf2"), 0) << rc::read_file("mnf2.log");
    const std::string log = rc::read_file("mnf2.log");
    EXPECT_NE(log.find("Convergence reached at this CYCLE"), std::string::npos) << j.pcr << log;
    const auto chi2 = cycle_chi2(log);
    ASSERT_GE(chi2.size(), 2u) << j.pcr;
    EXPECT_NEAR(chi2.back(), 1.0, 0.1) << j.pcr;
    EXPECT_LT(chi2.back(), 0.5 * chi2.front()) << j.pcr;

    const std::map<std::string, std::string> names = {
        {"Scale", "Scale_ph1_pat1"}, {"Cell_A", "Cell_A_ph1_pat1"}, {"Cell_C", "Cell_C_ph1_pat1"},
        {"X_F", "X_F_ph1"},          {"Biso_Mn", "Biso_Mn_ph1"},    {"Biso_F", "Biso_F_ph1"},
        {"Mz", j.moment},            {"W", "W_ph1_pat1"},           {"Zero", "Zero_pat1"},
        {"b0", "Bck_0_pat1"},        {"b1", "Bck_1_pat1"},          {"b2", "Bck_2_pat1"}};
    const auto refined = final_parameters(rc::read_file("mnf2.out"));
    for (const auto& [key, value] : truth) {
      ASSERT_TRUE(names.count(key)) << key;
      const auto it = refined.find(names.at(key));
      ASSERT_NE(it, refined.end()) << j.pcr << " " << names.at(key);
      EXPECT_GT(it->second.sd, 0.0) << key;
      EXPECT_LE(std::fabs(it->second.value - value), 3.0 * it->second.sd + 1e-3 * std::fabs(value))
          << j.pcr << " " << key << ": " << it->second.value << " +- " << it->second.sd << " against " << value;
    }

    // The rewritten control file: the refined moment, the symmetry block as
    // given, and a second run that starts where the first ended.
    const std::string original = rc::read_file(fixture(j.pcr));
    const std::string rewritten = rc::read_file("mnf2.pcr");
    const auto ops = block(original, "!Nsym Cen Laue MagMat", "!Atom");
    EXPECT_EQ(ops.size(), 20u);  // comments, count line, 8 operators with their matrices
    EXPECT_EQ(block(rewritten, "!Nsym Cen Laue MagMat", "!Atom"), ops) << rewritten;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rewritten, m, std::regex(j.moment_written))) << rewritten;
    EXPECT_NEAR(std::stod(m[1]), refined.at(j.moment).value, 6e-4) << m[0];
    ASSERT_EQ(rc::run_tessicon({"mnf2", "mnf2"}, "again.log"), 0) << rc::read_file("again.log");
    const auto again = cycle_chi2(rc::read_file("again.log"));
    ASSERT_FALSE(again.empty());
    EXPECT_NEAR(again.front(), chi2.back(), 0.01) << j.pcr;
    EXPECT_NEAR(final_parameters(rc::read_file("mnf2.out")).at(j.moment).value, refined.at(j.moment).value,
                0.1 * refined.at(j.moment).sd);
  }
}

// The nuclear structure factor of a centric phase given by operators with
// magnetic matrices (or blocks of basis functions), whose lattice factors
// the reader leaves without the centre, equals that of the same phase
// without magnetic matrices: value, stored parts and derivatives.
TEST(MagJob, NuclearPartOfACentricPhaseWithMagneticMatricesKeepsTheCentre) {
  strfac_test::model_guard guard;
  const auto blocks = strfac_test::read_fixture();
  const strfac_test::fixture_block* b = nullptr;
  for (const auto& x : blocks)
    if (x.cen == 2 && !x.anomalous && x.mult == 2) b = &x;
  ASSERT_NE(b, nullptr);
  // The phase's symmetry input, magnetic sets and type, which the guard
  // does not keep.
  struct keep_phase {
    int isym = tp::ISYM(1), nmagr = tp::NMAGR(1), jbt = tp::JBT(1);
    ~keep_phase() { tp::ISYM(1) = isym, tp::NMAGR(1) = nmagr, tp::JBT(1) = jbt; }
  } keep;
  strfac_test::load_phase(*b);
  tp::IRF(1, 1) = 0;
  int n = 0;
  for (int j = 1; j <= tp::NATOM(1); ++j)
    for (int k : {1, 2, 3, 4, 5}) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
  tp::MAXS = n;
  auto compute = [&](const strfac_test::fixture_block::refl_t& r, std::vector<float>& d, float& a, float& bb) {
    for (int k = 1; k <= n; ++k) tp::DERIV(k) = 0.0f;
    const float h[3] = {float(r.h[0]), float(r.h[1]), float(r.h[2])};
    float f2 = 0;
    engine::structure_factors_mod::stfac(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, float(r.stl2), f2);
    d.assign(&tp::DERIV(1), &tp::DERIV(1) + n);
    a = tp::ASFA(1, 1), bb = tp::BSFA(1, 1);
    return f2;
  };
  int checked = 0;
  for (const auto& r : b->refl) {
    std::vector<float> d0, d1;
    float a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    tp::ISYM(1) = 0, tp::NMAGR(1) = 0, tp::JBT(1) = 0;
    tp::FLAT(1) = 2.0f, tp::NLATTI(1) = 4;
    const float f0 = compute(r, d0, a0, b0);
    for (const int kind : {1, -2}) {  // magnetic matrices, basis functions with imaginary lines
      tp::ISYM(1) = kind, tp::NMAGR(1) = kind == 1 ? 1 : -1, tp::JBT(1) = 10;
      tp::FLAT(1) = 1.0f, tp::NLATTI(1) = 1;  // the reader's factors: lattice only
      const float f1 = compute(r, d1, a1, b1);
      EXPECT_NEAR(f1, f0, 1e-6f * f0 + 1e-9f) << r.h[0] << r.h[1] << r.h[2];
      EXPECT_NEAR(a1, a0, 1e-6f * std::fabs(a0) + 1e-9f);
      EXPECT_NEAR(b1, b0, 1e-6f * std::fabs(b0) + 1e-9f);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(d1[k], d0[k], 1e-5f * std::fabs(d0[k]) + 1e-9f) << k;
    }
    if (f0 > 0) ++checked;
  }
  EXPECT_GT(checked, 3);
}

// A magnetic phase given by operators takes its reflections from the group
// of its symbol line. LaMnO3 in the A-type structure (Pn'm'a', operators
// with magnetic matrices) under "P n m a" loses the magnetic reflections
// (010), (100) and (001), which the symbol's screw axes forbid and the
// magnetic operators allow: the listing names them with the operator that
// removes each, and the screen says so. Under "P m m m" they are generated
// and nothing is said; MnF2's magnetic phase under "P 4/m m m" loses none.
TEST(MagJob, ASymbolWhoseAbsencesDropReflectionsTheMagneticOperatorsAllowSaysSo) {
  const struct {
    const char* pcr;
    const char* symbol;  // replaces the fixture's "P n m a" when given
    bool warns;
  } cases[] = {{"lamno3_ops.pcr", nullptr, true}, {"lamno3_ops.pcr", "P m m m", false}, {"mnf2.pcr", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pcr) + " " + (c.symbol ? c.symbol : ""));
    rc::scratch_dir dir("mag_symbol_absences");
    std::string text = rc::read_file(fixture(c.pcr));
    if (c.symbol) text.replace(text.find("P n m a"), 7, c.symbol);
    rc::write_file("job.pcr", text);
    fs::copy_file(fixture("mnf2.dat"), "job.dat");
    ASSERT_EQ(rc::run_tessicon({"job", "job"}, "job.log"), 0) << rc::read_file("job.log");
    const std::string out = rc::read_file("job.out"), log = rc::read_file("job.log");
    const bool listed = std::regex_search(out, std::regex(R"(\n +\d+ +\d+ +0 +1 +0 +\d+ )"));
    if (!c.warns) {
      EXPECT_EQ(out.find("WARNING! The space-group symbol"), std::string::npos) << out;
      EXPECT_EQ(log.find("WARNING! The symbol"), std::string::npos) << log;
      if (c.symbol) {
        EXPECT_TRUE(listed) << "(0 1 0) generated under " << c.symbol;
      }
      continue;
    }
    EXPECT_FALSE(listed);
    EXPECT_NE(out.find(" => WARNING! The space-group symbol \"P n m a\" of magnetic phase 1 removes reflections"
                       " that its magnetic operators allow:"),
              std::string::npos)
        << out;
    for (const char* line : {"      (  0  1  0)  absent by the operator -x,y+1/2,-z\n",
                             "      (  1  0  0)  absent by the operator x+1/2,-y+1/2,-z+1/2\n",
                             "      (  0  0  1)  absent by the operator -x+1/2,-y,z+1/2\n",
                             "    The symbol of the lattice and the Laue class, \"P m m m\", has no such absences\n"})
      EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The first three named by angle, on the screen too.
    const size_t a = out.find("(  0  1  0)"), b = out.find("(  1  0  0)"), d = out.find("(  0  0  1)");
    EXPECT_LT(a, b);
    EXPECT_LT(b, d);
    EXPECT_NE(log.find(" => WARNING! The symbol \"P n m a\" of magnetic phase 1 removes reflections its operators"
                       " allow: (0 1 0) (1 0 0) (0 0 1)"),
              std::string::npos)
        << log;
  }
}

}  // namespace
