// Refinement, assessment, listing and store of a trial cell: the decisions of
// acceptance and rejection on hand-made candidate lists, the golden listing of
// NaCl, the all-lines pass, and the figures of merit against the published
// definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

namespace {

// The cubic lines of NaCl (F lattice) in 2theta, shifted by a zero error.
struct cubic_line {
  int h, k, l;
};
const cubic_line nacl_hkl[] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1},
                               {4, 2, 0}, {4, 2, 2}, {4, 4, 0}, {5, 3, 1}, {6, 2, 0}, {5, 3, 3}, {6, 2, 2}};

std::vector<float> nacl_lines(float zero) {
  std::vector<float> tt;
  const double a = 5.6402, wave = 1.540598;
  for (const auto& x : nacl_hkl) {
    const double d = a / std::sqrt(double(x.h * x.h + x.k * x.k + x.l * x.l));
    tt.push_back(static_cast<float>(2.0 * std::asin(wave / (2.0 * d)) * 180.0 / M_PI + zero));
  }
  return tt;
}

// Level 7 holds the true hkl of every line as its only candidate; the trial
// edge and the index bounds as the cubic search leaves them.
void single_candidates(float trial_a) {
  int j = 1;
  for (const auto& x : nacl_hkl) {
    v4::baf.n_cand(j, 7) = 1;
    v4::baf.cand_h(j, 1, 7) = x.h;
    v4::baf.cand_k(j, 1, 7) = x.k;
    v4::baf.cand_l(j, 1, 7) = x.l;
    ++j;
  }
  v4::baf.n_unindexed(7) = 0;
  v4::dsd.last_a = trial_a;
  v4::dsd.hkl_max(2) = static_cast<int>((trial_a + 0.4f) / v4::dsd.line_pos(v4::dsd.n_lines));
  v4::dsd.hkl_max_read(1) = static_cast<int>((trial_a + 0.4f) / v4::dsd.line_pos(v4::dsd.n_lines_read));
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Affpar, ZeroShiftLimit) {
  struct row {
    float zero;
    bool accepted;
  };
  for (const row& r : {row{1.995f, true}, row{-1.995f, true}, row{2.01f, false}, row{-2.01f, false}}) {
    listing_files files("zero");
    run_options o;
    o.zero_refine = 1;
    fill_records(nacl_lines(r.zero), o);
    single_candidates(5.6402f);
    v4::affpar(1, 1, 179.4f);
    const std::string listing = files.listing();
    EXPECT_EQ(v4::baf.refine_flag != v4::rejected, r.accepted) << r.zero << "\n" << listing;
    EXPECT_EQ(v4::jcount.n_solutions, r.accepted ? 1 : 0);
    if (r.accepted) {
      EXPECT_NE(listing.find(r.zero > 0 ? "REFINED ZERO-POINT SHIFT :-1.99" : "REFINED ZERO-POINT SHIFT : 1.99"),
                std::string::npos)
          << listing;
      EXPECT_NEAR(v4::rec.dir_cell(1), 5.6402f, 1e-4f);
    } else {
      EXPECT_EQ(listing, "");
      EXPECT_EQ(v4::solut.n_stored, 0);
    }
  }
}

TEST(Affpar, FigureOfMeritEqualToTheLimitIsRejected) {
  fill_records(nacl_lines(0.003f), run_options{});
  {
    listing_files files("fom1");
    single_candidates(5.641f);
    v4::affpar(1, 1, 179.4f);
  }
  const float m = v4::baf.refine_flag;
  ASSERT_GT(m, 10.0f);
  for (float limit : {m, std::nextafter(m, 0.0f)}) {
    listing_files files("fom2");
    run_options o;
    o.fom_min = limit;
    fill_records(nacl_lines(0.003f), o);
    single_candidates(5.641f);
    v4::affpar(1, 1, 179.4f);
    const bool accepted = limit < m;
    EXPECT_EQ(v4::baf.refine_flag == v4::rejected, !accepted) << limit;
    EXPECT_EQ(v4::solut.n_stored, accepted ? 1 : 0);
    EXPECT_EQ(files.listing().empty(), !accepted);
  }
}

TEST(Affpar, DuplicateOfAStoredSolutionIsRejectedBeforeOutput) {
  listing_files files("dup");
  fill_records(nacl_lines(0.0f), run_options{});
  single_candidates(5.641f);
  v4::affpar(1, 1, 179.4f);
  ASSERT_EQ(v4::solut.n_stored, 1);
  const std::size_t size_after_first = files.listing().size();
  files = listing_files("dup2");
  // Within 0.03 A of the stored cell: rejected without a line.
  v4::solut.sol_a(1) += 0.029f;
  v4::solut.sol_b(1) += 0.029f;
  v4::solut.sol_c(1) += 0.029f;
  single_candidates(5.641f);
  v4::affpar(1, 1, 179.4f);
  EXPECT_EQ(v4::baf.refine_flag, v4::rejected);
  EXPECT_EQ(v4::jcount.n_solutions, 1);
  EXPECT_EQ(files.listing(), "");
  // Beyond it: a new solution.
  listing_files again("dup3");
  v4::solut.sol_a(1) += 0.002f;
  v4::solut.sol_b(1) += 0.002f;
  v4::solut.sol_c(1) += 0.002f;
  v4::dsd.vol_max = 2500.0f;
  single_candidates(5.641f);
  v4::affpar(1, 1, 179.4f);
  EXPECT_NE(v4::baf.refine_flag, v4::rejected);
  EXPECT_EQ(v4::solut.n_stored, 2);
  EXPECT_GT(size_after_first, 0u);
}

TEST(Affpar, TheThirtyFirstSolutionEndsTheRun) {
  listing_files files("many");
  fill_records(nacl_lines(0.0f), run_options{});
  v4::jcount.n_solutions = 30;
  single_candidates(5.641f);
  EXPECT_THROW(v4::affpar(1, 1, 179.4f), crystlib::program_stop);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("THE NUMBER OF SOLUTIONS FOUND, WITH M(14) .GT.10.00, IS GREATER THAN 30."),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("--- T O T A L   CALCULATION TIME : "), std::string::npos);
  EXPECT_NE(listing.find("VANTREL04 : USEFUL REFERENCES"), std::string::npos);
  const auto& lines = indexing::vantrel_mess::progress.lines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[1], "          W A R N I N G   :  THE NUMBER OF SOLUTIONS FOUND WITH M(14) .GT.10.00");
  EXPECT_EQ(lines[2], "                              IS GREATER THAN 30.");
  EXPECT_EQ(lines[4], "  ");
  EXPECT_EQ(lines[5], "                             PLEASE, CHECK YOUR INPUT DATA !");
  EXPECT_EQ(lines[6].rfind("  --- T O T A L   CALCULATION TIME : ", 0), 0u);
}

TEST(Affpar, TrialWithoutSinglyIndexedLinesIsListedUnrefinedOnce) {
  listing_files files("unrefined");
  fill_records(nacl_lines(0.0f), run_options{});
  single_candidates(5.641f);
  // Every line gets a second candidate: no observation is left.
  for (int j = 1; j <= v4::dsd.n_lines; ++j) {
    v4::baf.n_cand(j, 7) = 2;
    v4::baf.cand_h(j, 2, 7) = 9;
    v4::baf.cand_k(j, 2, 7) = 9;
    v4::baf.cand_l(j, 2, 7) = 9;
  }
  v4::affpar(1, 1, 179.4f);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("WARNING ! THE FOLLOWING SOLUTION IS NOT REFINED !"), std::string::npos) << listing;
  EXPECT_EQ(v4::baf.refine_flag, v4::rejected);
  EXPECT_EQ(v4::jcount.n_solutions, 0);
  EXPECT_EQ(v4::solut.n_stored, 1);
  EXPECT_NEAR(v4::dsd.vol_max, 5.641f * 5.641f * 5.641f, 0.01f);
  // A second unrefinable trial in the same run is rejected.
  files = listing_files("unrefined2");
  single_candidates(5.80f);
  for (int j = 1; j <= v4::dsd.n_lines; ++j) v4::baf.n_cand(j, 7) = 2;
  v4::affpar(1, 1, 195.1f);
  EXPECT_EQ(files.listing(), "");
  EXPECT_EQ(v4::solut.n_stored, 1);
}

TEST(Affpar, NeighboursSharingOneHklCountAsOneUnindexedLine) {
  // Line 3 repeated just beside itself: both are singly indexed by 220.
  std::vector<float> tt = nacl_lines(0.0f);
  tt.insert(tt.begin() + 3, tt[2] + 0.02f);
  for (int limit : {1, 2}) {
    listing_files files("share");
    run_options o;
    o.n_imp = limit - 1;
    fill_records(tt, o);
    std::vector<cubic_line> hkl(std::begin(nacl_hkl), std::end(nacl_hkl));
    hkl.insert(hkl.begin() + 3, cubic_line{2, 2, 0});
    for (int j = 1; j <= static_cast<int>(hkl.size()); ++j) {
      v4::baf.n_cand(j, 7) = 1;
      v4::baf.cand_h(j, 1, 7) = hkl[j - 1].h;
      v4::baf.cand_k(j, 1, 7) = hkl[j - 1].k;
      v4::baf.cand_l(j, 1, 7) = hkl[j - 1].l;
    }
    v4::dsd.last_a = 5.641f;
    v4::dsd.hkl_max(2) = 8;
    v4::affpar(1, 1, 179.4f);
    const std::string listing = files.listing();
    EXPECT_EQ(v4::baf.refine_flag == v4::rejected, limit == 1) << listing;
    if (limit == 2) {
      EXPECT_EQ(count_of(listing, " *  2   2   0"), 2) << listing;
      EXPECT_NE(listing.find(".- LINES INDEXED    =   14"), std::string::npos);
    }
  }
}

TEST(Affpar, AllLinesPassFollowsWhenMoreLinesWereRead) {
  listing_files files("all_lines");
  run_options o;
  o.n_lines = 10;
  fill_records(find_case("nacl").two_theta, o);
  search(1);
  const std::string listing = files.listing();
  EXPECT_NE(listing.find("   THE SOLUTION IS NOW USED TO TRY TO INDEX ALL INPUT  18 LINES :\n   ====="),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("* AVERAGE 2-Theta DIFFERENCE FOR INDEXED LINES ="), std::string::npos);
  EXPECT_NE(listing.find(".- LINES INPUT      =   18"), std::string::npos);
  ASSERT_EQ(v4::solut.n_stored, 2);
  EXPECT_NEAR(v4::solut.sol_a(2), 5.6402f, 0.001f);
  EXPECT_NEAR(v4::dsd.vol_max, v4::solut.sol_a(2) * v4::solut.sol_a(2) * v4::solut.sol_a(2), 0.05f);
  EXPECT_EQ(v4::jcount.n_solutions, 1);
}

TEST(Affpar, GoldenListingAndCondensedRecordOfNaCl) {
  listing_files files("golden");
  fill_records(find_case("nacl").two_theta, run_options{});
  search(1);
  const std::string listing = files.listing(), condensed = files.condensed();
  const std::string dir = std::string(TEST_DATA_DIR) + "/indexing/";
  if (std::getenv("VANTREL_WRITE_GOLDEN")) {
    std::ofstream(dir + "vantrel_nacl.ind") << listing;
    std::ofstream(dir + "vantrel_nacl.ucp") << condensed;
  }
  EXPECT_EQ(listing, slurp(dir + "vantrel_nacl.ind"));
  EXPECT_EQ(condensed, slurp(dir + "vantrel_nacl.ucp"));
}

// Where the line positions rise, the final indexing takes the lines outwards
// from each calculated line and stops where none further can take it or find
// it nearer. On cells near those of the patterns (lines that take hkl and
// lines left without one), with zero shifts, fewer lines searched than read
// (the second pass over the lines beyond) and patterns whose lines do not
// rise, every line's list and nearest hkl are those of every line compared
// with every hkl.
TEST(FinalIndexing, LinesTakenOutwardsGetTheListsAndNearestHklOfEveryLineCompared) {
  struct fixture {
    const char* name;
    int n_lines;  // lines searched (0: all)
    bool swap;    // two lines out of order
  };
  const fixture cases[] = {{"baddeleyite", 0, false},  {"mono_c", 15, false}, {"tric_synthetic", 0, false},
                           {"chalcanthite", 12, false}, {"aragonite", 0, true}, {"kyanite", 14, true}};
  for (const fixture& f : cases) {
    SCOPED_TRACE(f.name);
    const known_case c = find_case(f.name);
    std::vector<float> tt = c.two_theta;
    if (f.swap) std::swap(tt[3], tt[16]);
    run_options o;
    o.n_lines = f.n_lines;
    fill_records(tt, o);
    const int n = c.system == 4 ? 3 : c.system == 5 ? 4 : 6;
    std::mt19937 rng(2411);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int with = 0, without = 0;
    for (int trial = 0; trial < 60; ++trial) {
      // The cell stretched by up to 0.3 % and its angles moved by up to 0.2
      // deg, as reciprocal parameters.
      const float cell[6] = {float(c.cell[0]), float(c.cell[1]), float(c.cell[2]),
                             float(c.cell[3]), float(c.cell[4]), float(c.cell[5])};
      const int angle_at[3] = {c.system == 5 ? 4 : 3, 4, 5};
      for (int i = 0; i < 3; ++i) v4::rec.rec_par(i + 1) = cell[i] * (1.0f + 0.003f * u(rng));
      for (int i = 0; n == 6 && i < 3; ++i) v4::rec.rec_par(4 + i) = cell[3 + i] + 0.2f * u(rng);
      if (n == 4) v4::rec.rec_par(4) = cell[angle_at[0]] + 0.2f * u(rng);
      float flag = 0;
      int counter = 0, status = 0;
      v4::pasaje(c.system, n, flag, counter, status);
      ASSERT_EQ(status, 0);
      for (int i = 1; i <= n; ++i) v4::rec.rec_par(i) = v4::rec.dir_cell(i);
      for (int i = 1; i <= 3; ++i) {
        v4::dsd.hkl_max(2 * i) = int(cell[i - 1] / v4::dsd.line_pos(v4::dsd.n_lines)) + 1;
        v4::dsd.hkl_max_read(i) = int(cell[i - 1] / v4::dsd.line_pos(v4::dsd.n_lines_read)) + 1;
      }
      const float zero = 0.0004f * u(rng);
      const std::vector<float> outward = v4::final_indexing_records(c.system, zero, true);
      ASSERT_EQ(outward, v4::final_indexing_records(c.system, zero, false)) << "trial " << trial;
      for (int j = 1; j <= v4::dsd.n_lines_read; ++j) (v4::baf.n_cand(j, 8) > 0 ? with : without) += 1;
    }
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
  }
}

// The final indexing passes over the hkl whose Q it can tell lies above the
// pass's limit; cells of every system with lengths of 3 to 20 A and angles
// far from 90 deg (strong cross terms, as a refinement may reach) give the
// same lists and nearest hkl as forming the Q of every hkl. A wide error
// puts many hkl in the list of the last line, up to the limit of the pass.
TEST(FinalIndexing, HklPassedOverForTheirQChangeNoLine) {
  const known_case c = find_case("tric_synthetic");
  run_options o;
  o.eps = 0.3f;
  fill_records(c.two_theta, o);
  std::mt19937 rng(977);
  std::uniform_real_distribution<float> length(3.0f, 20.0f), angle(58.0f, 132.0f), u(-1.0f, 1.0f);
  const int n_of[7] = {0, 1, 2, 2, 3, 4, 6};
  for (int system = 2; system <= 6; ++system) {
    SCOPED_TRACE(system);
    const int n = n_of[system];
    int with = 0, without = 0;
    for (int trial = 0; trial < 80;) {
      float cell[6] = {length(rng), length(rng), length(rng), angle(rng), angle(rng), angle(rng)};
      if (system == 5) cell[3] = angle(rng);
      for (int i = 0; i < n; ++i) v4::rec.rec_par(i + 1) = cell[i];
      float flag = 0;
      int counter = 0, status = 0;
      v4::pasaje(system, n, flag, counter, status);
      if (status != 0) continue;
      ++trial;
      for (int i = 1; i <= n; ++i) v4::rec.rec_par(i) = v4::rec.dir_cell(i);
      const float longest = std::max({cell[0], cell[1], cell[2]});
      for (int i = 1; i <= 3; ++i) {
        v4::dsd.hkl_max(2 * i) = int(longest / v4::dsd.line_pos(v4::dsd.n_lines)) + 2;
        v4::dsd.hkl_max_read(i) = v4::dsd.hkl_max(2 * i);
      }
      const float zero = 0.0004f * u(rng);
      const std::vector<float> every = v4::final_indexing_records(system, zero, false, true);
      ASSERT_EQ(v4::final_indexing_records(system, zero, true), every) << "trial " << trial;
      ASSERT_EQ(v4::final_indexing_records(system, zero, false), every) << "trial " << trial;
      for (int j = 1; j <= v4::dsd.n_lines_read; ++j) (v4::baf.n_cand(j, 8) > 0 ? with : without) += 1;
    }
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
  }
}
