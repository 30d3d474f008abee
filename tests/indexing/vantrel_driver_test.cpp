// The driver of the dichotomy indexer: conversion of the lines, the search of
// a zero-point shift, the harmonic second line, the sweep over tolerated
// unindexed lines, the density shells, the run header.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/program_stop.h"
#include "indexing/vantrel/vt04_main.h"
#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;
namespace vm = indexing::vt04_main;

namespace {

// The first n distinct 2theta lines (Cu K-alpha1) of a primitive hexagonal or
// cubic-F cell, all reflections allowed, shifted by a zero error.
std::vector<float> lines_of(char kind, double a, double c, double zero, int n = 20) {
  std::vector<double> q;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = 0; l <= 12; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (kind == 'F' && !((h + k) % 2 == 0 && (k + l) % 2 == 0)) continue;
        const double v = kind == 'F' ? (h * h + k * k + l * l) / (a * a)
                                     : 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
        q.push_back(v);
      }
  std::sort(q.begin(), q.end());
  std::vector<float> tt;
  for (double v : q) {
    const double s = 1.540598 / 2 * std::sqrt(v);
    if (s >= 1) break;
    const double t = 2 * std::asin(s) * 180 / M_PI;
    if (tt.empty() || t - tt.back() > 0.02) tt.push_back(static_cast<float>(t));
  }
  tt.resize(std::min<std::size_t>(tt.size(), n));
  for (float& t : tt) t += static_cast<float>(zero);
  return tt;
}

vm::vantrel_input input(int n, int jc, int jt, int jh, int jo, int jm, int jtr) {
  vm::vantrel_input in;
  in.N = n;
  in.ITYPE = 2;
  in.JC = jc, in.JT = jt, in.JH = jh, in.JO = jo, in.JM = jm, in.JTR = jtr;
  return in;
}

void start(vm::vantrel_input& in, const std::vector<float>& tt) {
  v4::init_vantrel04();
  indexing::vantrel_mess::progress.clear();
  vm::set_lines(in, tt);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(Driver, ConvertsTheLinesAsTheSearchesNeedThem) {
  // The same NaCl lines as 2theta, theta, d and Q give the same records.
  const std::vector<float> tt = find_case("nacl").two_theta;
  std::vector<float> theta, d, q;
  for (float t : tt) {
    theta.push_back(t / 2);
    const float dd = 1.540598f / 2 / std::sin(t / 2 * 3.14159265f / 180);
    d.push_back(dd);
    q.push_back(1 / (dd * dd));
  }
  struct row {
    int itype;
    std::vector<float> x;
  };
  std::reverse(d.begin(), d.end());  // ascending d: the list is reversed
  for (const row& r : {row{2, tt}, row{1, theta}, row{3, d}, row{4, q}}) {
    vm::vantrel_input in = input(static_cast<int>(tt.size()), 1, 0, 0, 0, 0, 0);
    in.ITYPE = r.itype;
    start(in, r.x);
    EXPECT_NEAR(v4::jcount.err_max, 0.045f, 1e-6f);
    for (int i = 1; i <= static_cast<int>(tt.size()); ++i) {
      EXPECT_NEAR(v4::dsd.line_2theta(i), tt[i - 1], 2e-3f) << r.itype << " " << i;
      EXPECT_NEAR(v4::dsd.line_err(i) / v4::dsd.line_pos(i),
                  0.5f * 0.03f * 3.14159265f / 180 / std::tan(tt[i - 1] / 2 * 3.14159265f / 180), 2e-6f)
          << r.itype << " " << i;
    }
  }
}

TEST(Driver, InputErrorsEndTheRun) {
  vm::vantrel_input in = input(25, 1, 0, 0, 0, 0, 0);
  EXPECT_THROW(start(in, find_case("nacl").two_theta), crystlib::program_stop);  // N above the lines read
  vm::vantrel_input z = input(18, 1, 0, 0, 0, 0, 0);
  start(z, find_case("nacl").two_theta);
  listing_files files("zero_err");
  z.ZERO_search = 0.7f;
  EXPECT_THROW(vm::run_searches(z), crystlib::program_stop);
  EXPECT_EQ(indexing::vantrel_mess::progress.lines().back(), "  Error in reading : too big value for zero !");
  // A search switch other than 0 or 1, first or last of the six.
  for (const auto& [jc, jtr, name] : {std::tuple{2, 0, "JC = 2"}, {1, 9, "JTR = 9"}, {1, -1, "JTR = -1"}}) {
    vm::vantrel_input s = input(10, jc, 0, 0, 0, 0, jtr);
    EXPECT_THROW(start(s, find_case("nacl").two_theta), crystlib::program_stop) << name;
    EXPECT_EQ(indexing::vantrel_mess::progress.lines().back(),
              std::string(" ") + name + ": a search switch is 0 (the system is skipped) or 1 (it is searched) !");
  }
}

TEST(Driver, RunHeaderAndCubicSolutionOfNaCl) {
  listing_files files("driver_nacl");
  vm::vantrel_input in = input(18, 1, 1, 1, 1, 1, 0);
  start(in, find_case("nacl").two_theta);
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("                  SEARCH OF CUBIC SOLUTION(S)\n                  ***"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("    |    A MAXIMUM    =   25.00 A     |     |"), std::string::npos) << listing;
  EXPECT_NE(listing.find("|  VOLUME MAXIMUM =   2500.0 A**3 |"), std::string::npos) << listing;
  EXPECT_NE(listing.find("LOWER FIGURE OF MERIT REQUIRED FOR PRINTED SOLUTION(S) :  M( 18) =  10.0"),
            std::string::npos);
  EXPECT_NE(listing.find("C U B I C    S Y S T E M"), std::string::npos);
  EXPECT_NE(listing.find("END OF SEARCH FOR MONOCLINIC SOLUTIONS"), std::string::npos);
  ASSERT_GE(v4::solut.n_stored, 1);
  EXPECT_EQ(v4::solut.sol_system(1), 1);
  EXPECT_NEAR(v4::solut.sol_a(1), 5.6402f, 0.002f);
  // Lower systems search only below the volume found before: the smaller
  // primitive cells of the F lattice (body-centred tetragonal, ...).
  EXPECT_LT(v4::dsd.vol_max, 179.0f);
}

TEST(Driver, NoSolution) {
  listing_files files("driver_none");
  vm::vantrel_input in = input(20, 1, 0, 0, 0, 0, 0);
  start(in, find_case("rutile").two_theta);
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("                                    NO SOLUTION"), std::string::npos) << listing;
  EXPECT_EQ(v4::solut.n_stored, 0);
}

TEST(Driver, SweepsTheToleratedUnindexedLines) {
  for (int n_imp : {0, -2}) {
    listing_files files("sweep");
    vm::vantrel_input in = input(18, 1, 0, 0, 0, 0, 0);
    in.N_IMP = n_imp;
    start(in, find_case("nacl").two_theta);
    vm::run_searches(in);
    const std::string listing = files.listing();
    EXPECT_EQ(count_of(listing, "ITERATION NUMBER AT EACH DICHOTOMY LEVEL"), n_imp == 0 ? 1 : 3) << listing;
    EXPECT_NE(listing.find(n_imp == 0 ? "INPUT LINES: 0" : "INPUT LINES: (-) 2"), std::string::npos) << listing;
  }
}

TEST(Driver, HarmonicSecondLineIsSetAside) {
  // Hexagonal a = 3, c = 7.5: lines 001 (7.5 A), 002 (3.75 A), 100 (2.6 A):
  // line 2 is the second order of line 1.
  listing_files files("harmonic");
  vm::vantrel_input in = input(20, 0, 0, 1, 0, 0, 0);
  const std::vector<float> tt = lines_of('P', 3.0, 7.5, 0.0);
  start(in, tt);
  const float d2 = v4::dsd.line_pos(2);
  vm::run_searches(in);
  EXPECT_LT(v4::dsd.n_lines, 20);
  EXPECT_EQ(v4::jcount.n_used, 20);
  EXPECT_FLOAT_EQ(v4::dsd.line_pos(v4::dsd.n_lines + 1) == d2 ? d2 : v4::dsd.line_pos(20), d2);
  bool found = false;
  for (int k = 1; k <= v4::solut.n_stored; ++k)
    if (v4::solut.sol_system(k) == 3 && std::fabs(v4::solut.sol_a(k) - 3.0f) < 0.003f &&
        std::fabs(v4::solut.sol_c(k) - 7.5f) < 0.005f)
      found = true;
  EXPECT_TRUE(found) << files.listing();
}

TEST(Driver, DensityShellsGiveTheNumberOfFormulaUnits) {
  listing_files files("density");
  vm::vantrel_input in = input(18, 1, 0, 0, 0, 0, 0);
  in.POIMOL = 58.443f;
  in.DENS = 2.165f;
  in.DELDEN = 0.05f;
  start(in, find_case("nacl").two_theta);
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("NUMBER OF MOLECULES IN THE UNIT CELL :         Z=  4"), std::string::npos) << listing;
  EXPECT_LE(count_of(listing, "VOLUME DOMAIN BEING SCANNED"), 50);
  EXPECT_EQ(v4::solut.n_stored, 1);
}

TEST(Driver, OnlyTriclinicSet) {
  // Seven lines: the triclinic hypotheses read line 8, so the stage is skipped.
  listing_files files("tric_only");
  std::vector<float> tt = find_case("nacl").two_theta;
  tt.resize(7);
  vm::vantrel_input in = input(7, 0, 0, 0, 0, 0, 1);
  start(in, tt);
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("---  VOLUME LIMITS  ---"), std::string::npos);
  EXPECT_EQ(listing.find("PARAMETER LIMITS"), std::string::npos);
  EXPECT_NE(listing.find("SEARCH OF TRICLINIC SOLUTION(S)"), std::string::npos);
  EXPECT_NE(listing.find(" FEWER THAN 8 SEARCHED LINES: THE TRICLINIC SEARCH IS SKIPPED."), std::string::npos);
}

TEST(ZeroSearch, OneCandidateForNaClWithAZeroError) {
  vm::vantrel_input in = input(18, 1, 0, 0, 0, 0, 0);
  start(in, find_case("nacl_zero").two_theta);
  const vm::zero_candidates c = vm::zero_search();
  ASSERT_EQ(c.n, 1);
  EXPECT_NEAR(c.zero[0], -0.05f, 0.005f);
  listing_files files("zero_one");
  in.ZERO_search = 1.0f;
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find(">>>>  SEARCH OF SOLUTIONS WITH A ZERO ERROR ON INPUT DATA = "), std::string::npos);
  ASSERT_GE(v4::solut.n_stored, 1);
  EXPECT_NEAR(v4::solut.sol_a(1), 5.6402f, 0.002f) << listing;
}

TEST(ZeroSearch, UnsuccessfulWithoutLinesInIntegralRatio) {
  vm::vantrel_input in = input(18, 1, 0, 0, 0, 0, 0);
  start(in, find_case("nacl").two_theta);  // no zero error: every shift is within 1e-4 deg or none fits
  listing_files files("zero_none");
  std::vector<float> tt = find_case("rutile").two_theta;
  tt.resize(8);
  vm::vantrel_input r = input(8, 1, 0, 0, 0, 0, 0);
  start(r, tt);
  EXPECT_EQ(vm::zero_search().n, 0);
  r.ZERO_search = 1.0f;
  vm::run_searches(r);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("          THE SEARCH OF A ZERO-POINT SHIFT IS UNSUCCESSFUL. "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Search No."), std::string::npos);
}

TEST(ZeroSearch, TwoGroupsOfSimilarSizeGiveTwoPasses) {
  // Two cubic F patterns with zero errors of opposite sign.
  std::vector<float> tt = lines_of('F', 5.6402, 0, 0.06, 9);
  const std::vector<float> other = lines_of('F', 4.0786, 0, -0.06, 6);
  tt.insert(tt.end(), other.begin(), other.end());
  std::sort(tt.begin(), tt.end());
  vm::vantrel_input in = input(static_cast<int>(tt.size()), 1, 0, 0, 0, 0, 0);
  start(in, tt);
  const vm::zero_candidates c = vm::zero_search();
  ASSERT_EQ(c.n, 2);
  listing_files files("zero_two");
  in.ZERO_search = 1.0f;
  vm::run_searches(in);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("Search No. 1 (1/2)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Search No. 2 (2/2)"), std::string::npos);
}

// The triclinic search through the driver: the reduced cell of a stored
// solution equals the Niggli cell of the true one (lengths within three
// listed standard deviations plus 0.002 A, angles up to the choice of all
// acute or all obtuse).
TEST(Triclinic, KnownCellsAreFoundAsTheirNiggliCells) {
  for (const char* name : {"kyanite", "tric_synthetic", "chalcanthite"}) {
    listing_files files(name);
    const known_case c = find_case(name);
    vm::vantrel_input in = input(20, 0, 0, 0, 0, 0, 1);
    start(in, c.two_theta);
    vm::run_searches(in);
    const std::string listing = files.listing();
    // Standard deviations of the lengths, one line after each parameter line.
    std::vector<float> sigma;
    std::istringstream ls(listing);
    std::string line, prev;
    while (std::getline(ls, line)) {
      if (prev.rfind(" A=", 0) == 0 && prev.find("VOL=") != std::string::npos && line.rfind("   ", 0) == 0) {
        std::istringstream v(line);
        float x, m = 0;
        for (int i = 0; i < 3 && v >> x; ++i) m = std::max(m, x);
        sigma.push_back(m);
      }
      prev = line;
    }
    ASSERT_EQ(static_cast<int>(sigma.size()), v4::solut.n_stored) << listing;
    bool found = false;
    for (int k = 1; k <= v4::solut.n_stored; ++k) {
      if (v4::solut.sol_system(k) != 6) continue;
      float got[3] = {v4::solut.sol_a(k), v4::solut.sol_b(k), v4::solut.sol_c(k)};
      double want[3] = {c.niggli[0], c.niggli[1], c.niggli[2]};
      std::sort(got, got + 3);
      std::sort(want, want + 3);
      const float tol = 3 * sigma[k - 1] + 0.002f;
      bool same = true;
      for (int i = 0; i < 3; ++i) same = same && std::fabs(got[i] - want[i]) < tol;
      const float ang[3] = {v4::solut.sol_alpha(k), v4::solut.sol_beta(k), v4::solut.sol_gamma(k)};
      for (int i = 0; i < 3; ++i) {
        const float a = ang[i] > 90 ? 180 - ang[i] : ang[i];
        const float w = c.niggli[3 + i] > 90 ? 180 - c.niggli[3 + i] : c.niggli[3 + i];
        same = same && std::fabs(a - w) < 0.1f;
      }
      if (same) found = true;
    }
    EXPECT_TRUE(found) << name << "\n" << listing;
  }
}

// The reflection positions of the measured SiC + Zn pattern as the engine
// refined them (scripts/gen_vantrel_sic_zn.py): each phase alone gives back
// its refined cell.
// The triclinic search of a cubic pattern walks its small volume shells
// without end: it stops on its budget, says so, scans no further shell and
// keeps the cubic solution found before.
TEST(Triclinic, SearchEndsOnItsBudget) {
  std::vector<float> tt = find_case("nacl").two_theta;
  tt.resize(10);
  listing_files files("tric_budget_nacl");
  v4::set_triclinic_budget(200000);
  vm::vantrel_input in = input(10, 1, 0, 0, 0, 0, 1);
  start(in, tt);
  vm::run_searches(in);
  v4::set_triclinic_budget(0);
  const std::string listing = files.listing();
  const std::string stop =
      "  THE TRICLINIC SEARCH HAS SPENT ITS BUDGET OF     200000 BOXES: IT IS STOPPED (NO FURTHER VOLUME IS SCANNED)";
  const std::size_t tric = listing.find("SEARCH OF TRICLINIC SOLUTION(S)"), at = listing.find(stop);
  ASSERT_NE(tric, std::string::npos) << listing;
  ASSERT_NE(at, std::string::npos) << listing;
  EXPECT_TRUE(v4::triclinic_budget_spent());
  EXPECT_EQ(count_of(listing.substr(tric), "VOLUME DOMAIN BEING SCANNED"), 1) << listing;
  EXPECT_NE(listing.find("END OF SEARCH FOR TRICLINIC SOLUTIONS", at), std::string::npos);
  const auto& window = indexing::vantrel_mess::progress.lines();
  EXPECT_NE(std::find(window.begin(), window.end(), stop), window.end());
  ASSERT_EQ(v4::solut.n_stored, 1);
  EXPECT_EQ(v4::solut.sol_system(1), 1);
}

// A budget spent in the middle of a triclinic pattern's search ends it at the
// same box whether the first-level boxes are shared among worker processes
// or searched in one.
TEST(Triclinic, BudgetEndsTheSharedSearchWhereOneProcessEnds) {
  const known_case c = find_case("tric_synthetic");
  for (const long boxes : {3000L, 12000L, 30000L}) {
    std::string listing[2];
    for (int workers : {1, 4}) {
      listing_files files("tric_budget_" + std::to_string(boxes) + "_" + std::to_string(workers));
      v4::set_search_workers(workers);
      v4::set_triclinic_budget(boxes);
      vm::vantrel_input in = input(20, 0, 0, 0, 0, 0, 1);
      start(in, c.two_theta);
      vm::run_searches(in);
      listing[workers == 1 ? 0 : 1] = files.listing();
    }
    v4::set_search_workers(0);
    v4::set_triclinic_budget(0);
    SCOPED_TRACE(boxes);
    EXPECT_NE(listing[0].find("SPENT ITS BUDGET"), std::string::npos) << listing[0];
    EXPECT_EQ(listing[0], listing[1]);
  }
}

TEST(MeasuredPattern, SiCAndZincGiveBackTheirRefinedCells) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/indexing/vantrel_sic_zn.txt");
  std::string line;
  struct phase {
    float cell[6];
    std::vector<float> tt;
  };
  std::vector<phase> phases;
  while (std::getline(in, line)) {
    if (line.rfind("phase ", 0) != 0) continue;
    std::istringstream s(line.substr(6));
    int p = 0, n = 0;
    phase ph;
    s >> p;
    for (float& x : ph.cell) s >> x;
    s >> n;
    for (int i = 0; i < n && std::getline(in, line); ++i) ph.tt.push_back(std::stof(line));
    phases.push_back(ph);
  }
  ASSERT_EQ(phases.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    listing_files files("measured");
    const bool cubic = p == 0;
    vm::vantrel_input vin = input(static_cast<int>(phases[p].tt.size()), cubic, 0, !cubic, 0, 0, 0);
    vin.WAVE = 1.54051f;
    vin.ZERO_refinement = 1;
    start(vin, phases[p].tt);
    vm::run_searches(vin);
    const std::string listing = files.listing();
    ASSERT_GE(v4::solut.n_stored, 1) << listing;
    EXPECT_EQ(v4::solut.sol_system(1), cubic ? 1 : 3);
    EXPECT_NEAR(v4::solut.sol_a(1), phases[p].cell[0], 0.002f) << listing;
    EXPECT_NEAR(v4::solut.sol_c(1), phases[p].cell[2], 0.002f) << listing;
  }
}
