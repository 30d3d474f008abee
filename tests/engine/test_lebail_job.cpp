// Intensities extracted by profile matching with a fixed scale, end to end
// through the tessicon program, against the known intensities of a
// noise-free pattern (tests/data/engine/lebail_job, made by
// scripts/gen_lebail_job_fixture.py with its own pseudo-Voigt and
// Lorentz-polarisation factor): a tetragonal phase without atoms, isolated,
// partly overlapped and exactly coincident reflections, with one wavelength
// and with a K-alpha doublet; the file of their clusters of overlapped
// peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_job_support.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

const fs::path kFixture = fs::path(TEST_DATA_DIR) / "engine" / "lebail_job";

using hkl = std::array<int, 3>;

// A reflection of the simulation: position, FWHM, integrated intensity of
// the first wavelength, and its group (the reflections at exactly the same
// angle share it); sep is the distance to the nearest reflection at another
// angle, in FWHM.
struct true_row {
  double tth, fwhm, I;
  int group;
  double sigma;  // counting deviation of I in the one-wavelength pattern
  double sep = 1e9;
};

std::map<hkl, true_row> truth() {
  std::map<hkl, true_row> t;
  for (const std::string& line : rc::read_lines(kFixture / "truth.txt")) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    hkl h;
    true_row r{};
    double eta = 0;
    w >> h[0] >> h[1] >> h[2] >> r.tth >> r.fwhm >> eta >> r.I >> r.group >> r.sigma;
    t[h] = r;
  }
  for (auto& [h, r] : t)
    for (const auto& [h2, r2] : t)
      if (r2.group != r.group) r.sep = std::min(r.sep, std::fabs(r2.tth - r.tth) / r.fwhm);
  return t;
}

// A row of the per-phase file of extracted intensities: the intensity, its
// sigma, the position and the FWHM.
struct extracted {
  double I, sigma, tth, fwhm;
};

std::map<hkl, extracted> extracted_rows(const std::string& file) {
  std::map<hkl, extracted> e;
  const std::vector<std::string> lines = rc::read_lines(file);
  EXPECT_GT(lines.size(), 2u) << file;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::istringstream w(lines[i]);
    hkl h;
    int mult = 0;
    extracted x{};
    if (w >> h[0] >> h[1] >> h[2] >> mult >> x.I >> x.sigma >> x.tth >> x.fwhm) e[h] = x;
  }
  return e;
}

// After 100 cycles of the extraction, with the truth of the simulation:
// - reflections more than half a FWHM from any other: within 1e-3 (they
//   come out within 4e-4; the slowest are those half to one FWHM apart);
// - the two pairs about a third of a FWHM apart, still converging: 1e-2;
// - the deviation of each of these with one wavelength: the counting
//   deviation of the observed counts as the true model shares them among
//   the reflections, the background's own deviation included, within 1e-2
//   (the file's deviation is that of the share inside the window of
//   20 FWHM, some 0.5 % of the intensity short of the whole);
// - reflections at exactly the same angle cannot be told apart: their sum
//   within 2e-4, shared equally (the extraction starts them equal);
// - positions and FWHM (of the pseudo-Voigt of Thompson, Cox and Hastings)
//   to the printed digits;
// - the clusters of overlapped peaks, their sums;
// and the pattern is met: the Bragg R-factor below 0.01 and the refined
// background at its true 400 counts.
TEST(LeBailJob, KnownIntensitiesAreExtractedWithOneWavelengthAndWithADoublet) {
  const std::map<hkl, true_row> t = truth();
  ASSERT_EQ(t.size(), 106u);
  for (const char* job : {"lebail", "lebail_k12"}) {
    SCOPED_TRACE(job);
    rc::scratch_dir dir(std::string("lebail_") + job);
    for (const char* ext : {".pcr", ".dat"})
      fs::copy_file(kFixture / (std::string(job) + ext), std::string(job) + ext);
    ASSERT_EQ(rc::run_tessicon({job, job}, "run.log"), 0) << rc::read_file("run.log");
    const std::map<hkl, extracted> e = extracted_rows(std::string(job) + "1.hkl");
    ASSERT_EQ(e.size(), t.size());
    std::map<int, std::vector<hkl>> groups;
    int close = 0;
    for (const auto& [h, r] : t) {
      SCOPED_TRACE(::testing::Message() << h[0] << ' ' << h[1] << ' ' << h[2]);
      ASSERT_TRUE(e.count(h));
      const extracted& x = e.at(h);
      EXPECT_NEAR(x.tth, r.tth, 1.5e-4);
      EXPECT_NEAR(x.fwhm, r.fwhm, 1e-4);
      EXPECT_GT(x.sigma, 0.0);
      groups[r.group].push_back(h);
      if (r.sep < 0.5) ++close;
    }
    EXPECT_EQ(close, 4);
    int coincident = 0;
    for (const auto& [g, members] : groups) {
      if (members.size() == 1) {
        const true_row& r = t.at(members[0]);
        const double rel = (e.at(members[0]).I - r.I) / r.I;
        EXPECT_LT(std::fabs(rel), r.sep < 0.5 ? 1e-2 : 1e-3)
            << members[0][0] << ' ' << members[0][1] << ' ' << members[0][2] << " sep " << r.sep;
        if (job == std::string("lebail") && r.sep >= 0.5) {
          EXPECT_NEAR(e.at(members[0]).sigma / r.sigma, 1.0, 1e-2)
              << members[0][0] << ' ' << members[0][1] << ' ' << members[0][2];
        }
        continue;
      }
      ++coincident;
      double sum_true = 0, sum = 0;
      for (const hkl& h : members) sum_true += t.at(h).I, sum += e.at(h).I;
      EXPECT_NEAR(sum / sum_true, 1.0, 2e-4) << "group " << g;
      for (const hkl& h : members) EXPECT_NEAR(e.at(h).I / (sum / members.size()), 1.0, 1e-4) << "group " << g;
    }
    EXPECT_EQ(coincident, 4);
    // The file of peak clusters: consecutive reflections closer than the
    // mean of their FWHM form one cluster, whose summed intensity is on its
    // last line (-1 on the others); each sum within 5e-4 of the true sum,
    // the partly overlapped pairs included.
    std::vector<std::pair<double, hkl>> by_angle;
    for (const auto& [h, r] : t) by_angle.push_back({r.tth, h});
    std::sort(by_angle.begin(), by_angle.end());
    std::vector<std::set<hkl>> expected(1);
    for (size_t i = 0; i < by_angle.size(); ++i) {
      if (i > 0) {
        const true_row &a = t.at(by_angle[i - 1].second), &b = t.at(by_angle[i].second);
        if (!(b.tth - a.tth < (a.fwhm + b.fwhm) / 2)) expected.emplace_back();
      }
      expected.back().insert(by_angle[i].second);
    }
    std::vector<std::set<hkl>> found(1);
    std::vector<double> sums;
    const std::vector<std::string> cl = rc::read_lines(std::string(job) + "1_cltr.int");
    ASSERT_GT(cl.size(), 4u);
    for (size_t i = 4; i < cl.size(); ++i) {
      std::istringstream w(cl[i]);
      hkl h;
      double I = 0, sigma = 0;
      ASSERT_TRUE(w >> h[0] >> h[1] >> h[2] >> I >> sigma) << cl[i];
      found.back().insert(h);
      if (I < 0) {
        EXPECT_EQ(I, -1.0) << cl[i];
        continue;
      }
      EXPECT_GT(sigma, 0.0) << cl[i];
      sums.push_back(I);
      found.emplace_back();
    }
    found.pop_back();
    ASSERT_EQ(found, expected);
    int multiple = 0;
    for (size_t c = 0; c < found.size(); ++c) {
      double sum_true = 0;
      for (const hkl& h : found[c]) sum_true += t.at(h).I;
      EXPECT_NEAR(sums[c] / sum_true, 1.0, 5e-4) << "cluster " << c;
      multiple += found[c].size() > 1;
    }
    EXPECT_GE(multiple, 8);
    const std::string out = rc::read_file(std::string(job) + ".out");
    const std::vector<double> rb = rc::line_values(out, std::regex(R"(=> +Bragg R-factor:\s*(\S+))"));
    ASSERT_FALSE(rb.empty());
    EXPECT_LT(rb.back(), 0.01);
    const auto p = rc::final_parameters(out);
    ASSERT_TRUE(p.count("Bck_0_pat1"));
    EXPECT_NEAR(p.at("Bck_0_pat1").value, 400.0, 0.01);
  }
}

// The same extraction written as squared structure factors (Jbt -2): the
// modulus |F| with |F|^2 = I / (m LP / 2), m the multiplicity and
// LP = (1 + Cthm cos^2 2theta) / (sin^2 theta cos theta) with Cthm = 0.8,
// within half the tolerance of the intensities; its deviation is that of
// the intensity carried over to the modulus: sigma(F) = sigma(I) |F| / (2 I)
// (first order; the file prints three decimals, sigma(F) is 0.003 to 0.015
// here).
TEST(LeBailJob, SquaredStructureFactorsAndTheirDeviationsFollowTheIntensities) {
  const std::map<hkl, true_row> t = truth();
  std::map<int, int> group_size;
  for (const auto& [h, r] : t) ++group_size[r.group];
  rc::scratch_dir dir("lebail_f2");
  for (const char* f : {"lebail.pcr", "lebail_f2.pcr", "lebail.dat"}) fs::copy_file(kFixture / f, f);
  ASSERT_EQ(rc::run_tessicon({"lebail", "lebail"}, "run.log"), 0) << rc::read_file("run.log");
  ASSERT_EQ(rc::run_tessicon({"lebail_f2", "lebail"}, "run2.log"), 0) << rc::read_file("run2.log");
  const std::map<hkl, extracted> ei = extracted_rows("lebail1.hkl"), ef = extracted_rows("lebail_f21.hkl");
  ASSERT_EQ(ef.size(), t.size());
  std::map<hkl, int> mult;
  for (const std::string& line : rc::read_lines("lebail_f21.hkl")) {
    std::istringstream w(line);
    hkl h;
    int m = 0;
    if (w >> h[0] >> h[1] >> h[2] >> m) mult[h] = m;
  }
  int checked = 0;
  for (const auto& [h, r] : t) {
    SCOPED_TRACE(::testing::Message() << h[0] << ' ' << h[1] << ' ' << h[2]);
    if (group_size[r.group] > 1) continue;  // shared by the members, not by their F^2
    const double th = r.tth * M_PI / 360.0;
    const double lp = (1 + 0.8 * std::cos(2 * th) * std::cos(2 * th)) / (std::sin(th) * std::sin(th) * std::cos(th));
    const double F = std::sqrt(r.I / (mult.at(h) * lp / 2));
    const extracted &f2 = ef.at(h), &in = ei.at(h);
    EXPECT_NEAR(f2.I / F, 1.0, r.sep < 0.5 ? 5e-3 : 5e-4);
    const double sigma_f = in.sigma * f2.I / (2 * in.I);
    EXPECT_NEAR(f2.sigma, sigma_f, 6e-4 + 0.02 * sigma_f) << "sigma(I) " << in.sigma << " I " << in.I;
    ++checked;
  }
  EXPECT_EQ(checked, 98);
}

}  // namespace
