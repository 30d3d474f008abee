// The monoclinic descent judges the sixteen sub-boxes of a passed box
// together before it searches the first: on random boxes of the patterns of
// a triclinic and two monoclinic cells, and down through passing sub-boxes,
// the verdict of every sub-box, its count of empty lines, its pair test and its candidate
// lists are those of the box test made on each sub-box alone, also for
// groups judged after others that share their a-perp, c-perp and beta halves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vantrel_fixture.h"

using namespace vantrel_test;
namespace v4 = indexing::vantrel04;

namespace {

// Smallest k in first..last with x / k <= d, else last + 1 (the index
// limits the search sets for a box).
int index_bound(float x, float d, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (x / float(k) <= d) return k;
  return last + 1;
}

void set_index_limits(float ap_hi, float b_hi, float cp_hi) {
  using v4::dsd;
  const float hi[3] = {ap_hi, b_hi, cp_hi};
  for (int slot = 1; slot <= 3; ++slot) {
    const int i = 2 * slot - 1;
    dsd.hkl_max(i) = index_bound(hi[slot - 1], dsd.line_pos(5), 1, 10);
    dsd.hkl_max(i + 1) = index_bound(hi[slot - 1], dsd.line_pos(dsd.n_lines), dsd.hkl_max(i), 20);
    dsd.hkl_max_read(slot) = dsd.hkl_max(i + 1);
  }
}

// The level-1 test of a box with the search's step and beta width; true
// when its lists may be descended from.
bool first_level(float beta, float ap, float b, float cp) {
  const float s = v4::dsd.step(1), w = 5.0f * v4::dsd.deg_to_rad;
  set_index_limits(ap + s, b + s, cp + s);
  const v4::mono_box x = v4::make_mono_box(ap, ap + s, b, b + s, cp, cp + s, beta, beta + w);
  v4::modhkl(x.ia_min, x.ia_max, x.ic_min, x.ic_max, x.icos_max, x.icos_min, x.ib_min, x.ib_max, x.iac_lh, x.iac_hl,
             x.cos_lo, x.cos_hi, x.ap_lo, x.ap_hi, x.cp_lo, x.cp_hi, x.iac_hh, x.iac_ll, 1);
  return v4::baf.n_unindexed(1) < v4::dsd.unindexed_limit && !v4::count_unindexed_from(6);
}

}  // namespace

TEST(VantrelMonoDescent, SubBoxesJudgedTogetherGetTheVerdictsAndListsOfTheBoxTestAlone) {
  struct fixture {
    const char* name;
    int n_imp;
  };
  // n_imp 1 and 2 let a sub-box lose lines before it fails, so the joint
  // test's count of emptied lines matters.
  const fixture cases[] = {{"tric_synthetic", 0}, {"tric_synthetic", 1}, {"tric_synthetic", 2},
                           {"baddeleyite", 1},    {"mono_c", 2}};
  for (const fixture& f : cases) {
    SCOPED_TRACE(std::string(f.name) + " n_imp " + std::to_string(f.n_imp));
    run_options o;
    o.n_imp = f.n_imp;
    fill_records(find_case(f.name).two_theta, o);
    v4::mono.first_pass = 1;
    v4::mono.a_max_mono = 25.0f;
    std::mt19937 rng(1207);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    const float rad = v4::dsd.deg_to_rad;
    int groups = 0, kept = 0, rejected = 0, deepest = 0, pair_failures = 0;
    for (int n = 0; n < 20000 && groups < 3000; ++n) {
      float beta = (90.0f + 30.0f * u(rng)) * rad, ap = 3.0f + 9.0f * u(rng), b = 2.5f + 9.0f * u(rng);
      float cp = 2.5f + (ap - 2.5f) * u(rng);
      if (!first_level(beta, ap, b, cp)) continue;
      for (int level = 2; level <= 7; ++level) {
        // Groups that differ only in b, judged in turn, share their corner
        // plans; groups that differ in beta must not. The neighbours of this
        // group on the same parent lists (a test of the sub-boxes from given
        // lists), each against the box test alone.
        const float b_step = v4::dsd.step(level - 1), beta_step = 5.0f * rad / float(1 << (level - 2));
        const float neighbours[][2] = {{beta, b + b_step}, {beta, b - b_step}, {beta + beta_step, b + b_step},
                                       {beta, b + b_step}, {beta - beta_step, b + b_step}};
        for (const auto& [beta_n, b_n] : neighbours) {
          if (b_n <= 0.0f) continue;
          ASSERT_EQ(v4::mono_sub_box_tests(beta_n, ap, b_n, cp, level, true, -1),
                    v4::mono_sub_box_tests(beta_n, ap, b_n, cp, level, false, -1))
              << "level " << level << " neighbour " << beta_n / rad << " " << b_n;
        }
        const int keep = pick(rng) % 16;
        const std::vector<int> joint = v4::mono_sub_box_tests(beta, ap, b, cp, level, true, keep);
        const std::vector<int> alone = v4::mono_sub_box_tests(beta, ap, b, cp, level, false, keep);
        ++groups;
        ASSERT_EQ(joint, alone) << "level " << level << " box " << beta / rad << " " << ap << " " << b << " " << cp;
        // The passing sub-boxes, from the records: c, 1, count, pair test, lists.
        std::vector<int> passing;
        for (std::size_t i = 0; i < alone.size();) {
          const int c = alone[i], ok = alone[i + 1];
          i += 2;
          if (ok == 0) {
            ++rejected;
            continue;
          }
          ++kept;
          passing.push_back(c);
          pair_failures += alone[i + 1];
          i += 2;
          for (int j = 1; j <= v4::jcount.n_used; ++j) i += 1 + 3 * std::size_t(alone[i]);
        }
        if (passing.empty()) break;
        // Down into a passing sub-box: its lists are at this level.
        int c = keep;
        if (std::find(passing.begin(), passing.end(), c) == passing.end()) {
          c = passing[std::size_t(pick(rng)) % passing.size()];
          v4::mono_sub_box_tests(beta, ap, b, cp, level, false, c);
        }
        deepest = std::max(deepest, level);
        const float s = v4::dsd.step(level), w = 5.0f * rad / float(1 << (level - 1));
        beta += float(c >> 3 & 1) * w;
        ap += float(c >> 2 & 1) * s;
        b += float(c >> 1 & 1) * s;
        cp += float(c & 1) * s;
      }
    }
    // Both verdicts and the deeper levels were reached.
    EXPECT_GT(kept, 0);
    EXPECT_GT(rejected, 0);
    EXPECT_GE(deepest, 3);
    EXPECT_GT(pair_failures, 0);
  }
}

// The level-1 test walks the reflections of a box with the corner plans of
// each h taken once and the l loop split at 0; its lists are those of the
// general loops, on random boxes of every beta range and both sides of the
// line split, with the index limits the search sets and with larger ones
// (the l range past the plan tables, where the general loops take over).
TEST(VantrelMonoDescent, LevelOneListsAreThoseOfTheGeneralLoops) {
  struct fixture {
    const char* name;
    int n_imp;
    int extra_l;  // added to the l limits
  };
  const fixture cases[] = {{"tric_synthetic", 0, 0}, {"baddeleyite", 1, 0}, {"mono_c", 2, 0},
                           {"mono_synthetic", 0, 0}, {"mono_c", 0, 12},     {"tric_synthetic", 1, 40}};
  for (const fixture& f : cases) {
    SCOPED_TRACE(std::string(f.name) + " n_imp " + std::to_string(f.n_imp) + " extra l " + std::to_string(f.extra_l));
    run_options o;
    o.n_imp = f.n_imp;
    fill_records(find_case(f.name).two_theta, o);
    std::mt19937 rng(4111);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float rad = v4::dsd.deg_to_rad, s = v4::dsd.step(1), w = 5.0f * rad;
    int passed = 0, failed = 0;
    for (int n = 0; n < 1500; ++n) {
      const float beta = (90.0f + 35.0f * u(rng)) * rad, ap = 2.5f + 12.0f * u(rng), b = 2.5f + 12.0f * u(rng);
      const float cp = 2.5f + (ap - 2.5f) * u(rng);
      set_index_limits(ap + s, b + s, cp + s);
      v4::dsd.hkl_max(5) += f.extra_l;
      v4::dsd.hkl_max(6) += f.extra_l;
      const v4::mono_box x = v4::make_mono_box(ap, ap + s, b, b + s, cp, cp + s, beta, beta + w);
      const std::vector<int> fast = v4::mono_level1_lists(x, false);
      ASSERT_EQ(fast, v4::mono_level1_lists(x, true)) << "box " << beta / rad << " " << ap << " " << b << " " << cp;
      ++(fast[0] < v4::dsd.unindexed_limit ? passed : failed);
    }
    EXPECT_GT(passed, 0);
    EXPECT_GT(failed, 0);
  }
}

// The tests before the box test (a-perp limit at level 2, c-perp below
// a-perp, the volume shell, the region a previous pass explored), made once
// for the sixteen sub-boxes of a group, let through the sub-boxes that the
// tests made on each sub-box let through; on limits that cut through groups.
TEST(VantrelMonoDescent, SubBoxesTheGroupTestsLetThroughAreThoseOfEachSubBox) {
  // Limits relative to the box: the shell and the a limit as factors of its
  // volume and of a = a-perp / sin(beta) at its lower corner, the explored
  // region up to the corner plus `explored` steps of level 2 (0 for none).
  struct limits {
    float vmin, vmax, a_max, explored;
  };
  const limits cases[] = {{0.0f, 1.1f, 9.0f, 0.0f},  {1.2f, 9.0f, 9.0f, 0.0f},  {0.9f, 1.15f, 9.0f, 0.0f},
                          {0.0f, 9.0f, 1.05f, 0.0f}, {0.0f, 9.0f, 9.0f, 1.0f},  {1.1f, 1.4f, 1.1f, 1.5f}};
  fill_records(find_case("tric_synthetic").two_theta, run_options{});
  const float rad = v4::dsd.deg_to_rad;
  for (const limits& lim : cases) {
    SCOPED_TRACE("shell " + std::to_string(lim.vmin) + "-" + std::to_string(lim.vmax) + " a_max " +
                 std::to_string(lim.a_max) + " explored " + std::to_string(lim.explored));
    std::mt19937 rng(311);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int cut = 0;
    for (int n = 0; n < 20000 && cut < 20; ++n) {
      const float beta = (90.0f + 30.0f * u(rng)) * rad, ap = 3.0f + 6.0f * u(rng), b = 2.5f + 6.0f * u(rng);
      const float cp = 2.5f + (ap - 2.5f) * u(rng);
      // The parent's lists (the test reads them) from its level-1 box.
      v4::mono.first_pass = 1;
      v4::mono.a_max_mono = 25.0f;
      v4::dsd.shell_vmin = 0.0f;
      v4::dsd.shell_vmax = 2500.0f;
      if (!first_level(beta, ap, b, cp)) continue;
      const float v = ap * b * cp / std::sin(beta), s = v4::dsd.step(2);
      v4::mono.first_pass = lim.explored > 0.0f ? 0 : 1;
      v4::mono.prev_ap_max = ap + lim.explored * s;
      v4::mono.prev_b_max = b + lim.explored * s;
      v4::mono.prev_cp_max = cp + lim.explored * s;
      v4::mono.a_max_mono = lim.a_max * ap / std::sin(beta);
      v4::dsd.shell_vmin = lim.vmin * v;
      v4::dsd.shell_vmax = lim.vmax * v;
      auto sub_boxes = [](const std::vector<int>& r) {
        std::vector<int> c;
        for (std::size_t i = 0; i < r.size();) {
          c.push_back(r[i]);
          const bool ok = r[i + 1] != 0;
          i += 2;
          if (!ok) continue;
          i += 2;
          for (int j = 1; j <= v4::jcount.n_used; ++j) i += 1 + 3 * std::size_t(r[i]);
        }
        return c;
      };
      const std::vector<int> joint = v4::mono_sub_box_tests(beta, ap, b, cp, 2, true, -1);
      const std::vector<int> alone = v4::mono_sub_box_tests(beta, ap, b, cp, 2, false, -1);
      ASSERT_EQ(joint, alone) << "box " << beta / rad << " " << ap << " " << b << " " << cp;
      const std::size_t n_through = sub_boxes(alone).size();
      if (n_through > 0 && n_through < 16) ++cut;
    }
    // Groups the limits cut through.
    EXPECT_GT(cut, 0);
  }
  v4::mono.first_pass = 1;
}

// A level-1 box spans several volume shells; the boxes that failed their
// test in one shell are not tested again in the next. The next shell's
// listing, solutions and the records the search leaves (the last level-1
// box's lists) are those of the same shell searched after a search of
// another context (tolerated count of unindexed lines), which forgets them.
// (The boxes of one a-perp, c-perp and beta range, met once for each b
// range, share their corner plans: a search that shared them wrongly would
// differ from the other too.)
TEST(VantrelMonoDescent, BoxesThatFailedInAShellFailInTheNext) {
  // Level-1 boxes of 17 steps of 0.4 A in a-perp, b and c-perp from 3, 2.5
  // and 2.6 A, beta 90 to 100 deg; shells 0-200 and 200-400 A^3.
  const int n_boxes = 16;
  const float v_lo = 0.0f, v_mid = 200.0f, v_hi = 400.0f;
  for (const char* name : {"tric_synthetic", "mono_c"}) {
    SCOPED_TRACE(name);
    auto second_shell = [&](bool after_first) {
      listing_files files(std::string("shells_") + name);
      fill_records(find_case(name).two_theta, run_options{});
      using v4::dsd;
      const float rad = dsd.deg_to_rad, be_min = 90.0f * rad, be_max = 100.0f * rad;
      const float a_low = 3.0f, b_low = 2.5f, c_low = 2.6f;
      v4::mono.first_pass = 1;
      v4::mono.a_max_mono = 15.0f;
      v4::amaxdd.first_dmin = dsd.line_pos(1) - dsd.line_err(1);
      auto shell = [&](float lo, float hi, int n_boxes) {
        dsd.shell_vmin = lo;
        dsd.shell_vmax = hi;
        v4::monoc1(a_low, n_boxes, n_boxes, c_low, n_boxes, be_max, be_min, b_low);
      };
      if (after_first) {
        shell(v_lo, v_mid, n_boxes);
      } else {
        ++dsd.unindexed_limit;
        shell(v_lo, v_mid, 0);
        --dsd.unindexed_limit;
      }
      indexing::vantrel_mess::progress.clear();
      shell(v_mid, v_hi, n_boxes);
      std::vector<std::string> out = indexing::vantrel_mess::progress.lines();
      out.push_back("solutions " + std::to_string(v4::solut.n_stored) + " unindexed " +
                    std::to_string(v4::baf.n_unindexed(1)));
      for (int j = 1; j <= v4::jcount.n_used; ++j) {
        std::string l = std::to_string(v4::baf.n_cand(j, 1)) + ":";
        for (int n = 1; n <= v4::baf.n_cand(j, 1); ++n)
          l += " " + std::to_string(v4::baf.cand_h(j, n, 1)) + "," + std::to_string(v4::baf.cand_k(j, n, 1)) + "," +
               std::to_string(v4::baf.cand_l(j, n, 1));
        out.push_back(l);
      }
      return out;
    };
    const std::vector<std::string> fresh = second_shell(false);
    EXPECT_EQ(second_shell(true), fresh);
    EXPECT_EQ(second_shell(false), fresh);
  }
}

// The search shared among worker processes: listing, condensed results,
// progress lines (level counts included) and those a window connected to
// them is shown (by the main process only: a worker's copy of the window
// would wait for ever), solutions, the memory of the last solution and the
// records the search leaves (the last level-1 box's lists) are those of the
// search in one process, whatever the number of workers:
// on monoclinic patterns whose solutions a worker leaves to the main process
// (which then searches from that box on), on a triclinic one over two
// shells, none found (the second with the failures of the first), and in
// the triclinic search of triclinic patterns, whose first solution a worker
// leaves to the main process (the found cells, the memory of the last
// solution and the store of h l = 0 candidates compared too); on
// chalcanthite nearly every level-8 box of the search lies in one first-level
// box near the end of its walk, which its worker splits among helper processes
// once the other workers are idle. Split early (every first-level box at its
// first level-6 box, while boxes are left to the other workers), the boxes
// whose trial the refinement keeps are left by a helper or the holder to the
// main process. A split whose helper ends without its part (or whose holder
// ends) leaves its box to the main process too.
TEST(VantrelMonoDescent, WorkerProcessesGiveTheSearchOfOneProcess) {
  enum class how { whole_mono, mono_shells, triclinic };
  struct outcome {
    std::string listing, condensed;
    std::vector<std::string> progress, shown;
    std::vector<std::string> records;
    bool operator==(const outcome&) const = default;
  };
  auto records = [] {
    using v4::dsd;
    std::vector<std::string> r;
    r.push_back("solutions " + std::to_string(v4::solut.n_stored) + " vol_max " + std::to_string(dsd.vol_max) +
                " memory " + std::to_string(dsd.last_a) + " " + std::to_string(dsd.last_b) + " " +
                std::to_string(dsd.last_c) + " " + std::to_string(v4::monoc12.last_beta));
    for (int s = 1; s <= v4::solut.n_stored; ++s)
      r.push_back(std::to_string(v4::solut.sol_a(s)) + " " + std::to_string(v4::solut.sol_b(s)) + " " +
                  std::to_string(v4::solut.sol_c(s)) + " " + std::to_string(v4::solut.sol_beta(s)));
    r.push_back("unindexed " + std::to_string(v4::baf.n_unindexed(1)) + " cell " +
                std::to_string(dsd.tric_cell(1)) + " " + std::to_string(dsd.tric_cell(4)) + " " +
                std::to_string(dsd.tric_cell(6)) + " cross " + std::to_string(v4::ddeeff.cross_terms(1)) + " " +
                std::to_string(v4::ddeeff.cross_terms(3)) + " store " + std::to_string(v4::mt.hl0_rebuild));
    for (int j = 1; j <= v4::jcount.n_used; ++j) {
      std::string l = "hl0 " + std::to_string(v4::mt.n_cand_hl0(j)) + ":";
      for (int n = 1; n <= v4::mt.n_cand_hl0(j); ++n)
        l += " " + std::to_string(v4::mt.cand_hl0_h(j, n)) + "," + std::to_string(v4::mt.cand_hl0_k(j, n)) + "," +
             std::to_string(v4::mt.cand_hl0_l(j, n));
      r.push_back(l);
    }
    for (int j = 1; j <= v4::jcount.n_used; ++j) {
      std::string l = std::to_string(v4::baf.n_cand(j, 1)) + ":";
      for (int n = 1; n <= v4::baf.n_cand(j, 1); ++n)
        l += " " + std::to_string(v4::baf.cand_h(j, n, 1)) + "," + std::to_string(v4::baf.cand_k(j, n, 1)) + "," +
             std::to_string(v4::baf.cand_l(j, n, 1));
      r.push_back(l);
    }
    return r;
  };
  long boxes_split = 0, splits_failed = 0;
  auto run = [&](const std::string& name, how mode, float volume, int workers, bool split_early, int fault) {
    v4::set_search_workers(workers);
    v4::set_triclinic_split(split_early ? 0 : -1, !split_early);
    v4::set_triclinic_split_fault(fault);
    boxes_split = splits_failed = 0;
    listing_files files("workers_" + name + "_" + std::to_string(workers));
    outcome o;
    const pid_t main_process = getpid();
    const std::filesystem::path elsewhere = test_temp_path("shown_by_a_worker_" + name);
    indexing::vantrel_mess::progress.connect([&](const std::string& line) {
      if (getpid() == main_process) o.shown.push_back(line);
      else std::ofstream(elsewhere, std::ios::app) << line << '\n';
    });
    fill_records(find_case(name).two_theta, run_options{});
    using v4::dsd;
    if (mode == how::whole_mono) {
      search(5);
    } else if (mode == how::triclinic) {
      // A shell about the cell's volume, as the driver's first.
      dsd.shell_vmin = 0.9f * volume;
      dsd.shell_vmax = 1.1f * volume;
      float v_high = dsd.shell_vmax;
      v4::triclini1(dsd.shell_vmin, v_high);
      boxes_split = v4::triclinic_boxes_split();
      splits_failed = v4::triclinic_splits_failed();
    } else {
      const float rad = dsd.deg_to_rad;
      v4::mono.first_pass = 1;
      v4::mono.a_max_mono = 15.0f;
      v4::amaxdd.first_dmin = dsd.line_pos(1) - dsd.line_err(1);
      for (const float top : {200.0f, 400.0f}) {
        dsd.shell_vmin = top - 200.0f;
        dsd.shell_vmax = top;
        v4::monoc1(3.0f, 16, 16, 2.6f, 16, 100.0f * rad, 90.0f * rad, 2.5f);
      }
    }
    indexing::vantrel_mess::progress.connect(nullptr);
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << workers << " workers";
    std::filesystem::remove(elsewhere);
    o.progress = indexing::vantrel_mess::progress.lines();
    o.records = records();
    o.listing = files.listing();
    o.condensed = files.condensed();
    v4::set_search_workers(0);
    v4::set_triclinic_split(-1, true);
    v4::set_triclinic_split_fault(-1);
    return o;
  };
  struct row {
    const char* name;
    how mode;
    float volume;  // of the cell (triclinic rows)
    bool split_early = false;
    int fault = -1;  // the process of every split that ends without its part (0: the holder)
  };
  for (const auto& [name, mode, volume, split_early, fault] :
       {row{"mono_synthetic", how::whole_mono, 0}, row{"mono_c", how::whole_mono, 0},
        row{"baddeleyite", how::whole_mono, 0}, row{"tric_synthetic", how::mono_shells, 0},
        row{"tric_synthetic", how::triclinic, 229.8f}, row{"kyanite", how::triclinic, 293.6f},
        row{"chalcanthite", how::triclinic, 364.0f}, row{"tric_synthetic", how::triclinic, 229.8f, true},
        row{"kyanite", how::triclinic, 293.6f, true}, row{"chalcanthite", how::triclinic, 364.0f, true},
        row{"tric_synthetic", how::triclinic, 229.8f, true, 1}, row{"chalcanthite", how::triclinic, 364.0f, true, 1},
        row{"chalcanthite", how::triclinic, 364.0f, false, 1}, row{"chalcanthite", how::triclinic, 364.0f, true, 0}}) {
    SCOPED_TRACE(name);
    SCOPED_TRACE(split_early ? "split early" : "split when idle");
    SCOPED_TRACE("fault in process " + std::to_string(fault));
    const outcome alone = run(name, mode, volume, 1, split_early, fault);
    if (mode != how::triclinic) {
      EXPECT_NE(alone.listing.find("ANGLE RANGE SCANNED"), std::string::npos);
    }
    if (mode != how::mono_shells) {
      EXPECT_NE(alone.records[0].rfind("solutions 0", 0), 0u) << alone.records[0];
    }
    EXPECT_EQ(boxes_split, 0);
    EXPECT_EQ(splits_failed, 0);
    // Split early, every box is shared with as many helpers as workers:
    // a few of them.
    const bool few = split_early || fault >= 0;
    for (const int workers : few ? std::vector<int>{2, 4} : std::vector<int>{2, 4, 8, 32}) {
      SCOPED_TRACE(workers);
      const outcome shared = run(name, mode, volume, workers, split_early, fault);
      // When idle workers are waited for, whether a box is split depends on
      // the order in which the workers end; split early, every box is. A
      // split whose helper fails is counted as failed; one whose holder
      // fails ends its worker, and the main process searches the rest of the
      // shell alone.
      if (fault < 0 && split_early) {
        EXPECT_GT(boxes_split, 0);
      }
      if (fault > 0 && split_early) {
        EXPECT_GT(splits_failed, 0);
      }
      if (fault >= 0) {
        EXPECT_EQ(boxes_split, 0);
      }
      if (fault <= 0) {
        EXPECT_EQ(splits_failed, 0);
      }
      EXPECT_EQ(shared.listing, alone.listing);
      EXPECT_EQ(shared.condensed, alone.condensed);
      EXPECT_EQ(shared.progress, alone.progress);
      EXPECT_EQ(shared.shown, alone.shown);
      EXPECT_EQ(shared.records, alone.records);
    }
  }
}
