// Global searches against single-crystal |F|^2 computed with cctbx
// (tests/data/engine/search, scripts/gen_search_fixture.py): the cost and its
// minimum, the parameter setters, simulated annealing and Monte Carlo runs
// from scrambled starts with a fixed seed, the table of best configurations,
// the configurations file, the run files, and the faults the searches refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/fortran_format.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac_intint.h"
#include "engine/fsim_anl.h"
#include "engine/fxtal.h"
#include "engine/fxtal_search.h"
#include "test_search_support.h"
#include "test_strfac_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace im = engine::integrated_mod;
namespace sa = engine::sim_anneal;

using search_test::kScale;
using search_test::search_scene;
using search_test::slurp;

// Distance, modulo lattice translations, from x to the nearest image of y
// under the phase's operators (with the inversion of a centric phase).
float site_distance(const float x[3], const float y[3]) {
  float best = 1e9f;
  for (int k = 1; k <= tp::MLTG(1); ++k) {
    const int m = std::abs(tp::IVEC(1, k));
    const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(m);
    for (int inv : {1, -1}) {
      float d = 0;
      for (int i = 1; i <= 3; ++i) {
        float v = tp::TR(1, k, i);
        for (int c = 1; c <= 3; ++c) v += float(inv * (tp::IVEC(1, k) < 0 ? -1 : 1)) * R(i, c) * y[c - 1];
        float e = x[i - 1] - v;
        e -= std::round(e);
        d += e * e;
      }
      best = std::min(best, std::sqrt(d));
    }
  }
  return best;
}

// ---------------------------------------------------------------- cost

TEST(SearchCost, TheKnownStructureIsTheMinimum) {
  struct cs {
    const char* name;
    const char* symbol;
  };
  for (const cs& c : {cs{"rutile", "P 42/m n m"}, cs{"p21c", "P 1 21/c 1"}}) {
    search_scene sc(std::string("cost_") + c.name, c.name, c.symbol);
    const float at_truth = sc.cost();
    EXPECT_LT(at_truth, 0.02f) << c.name;
    // The scale is fitted to the observed sum.
    EXPECT_NEAR(tp::PAR(1, 1, 1), kScale, 1e-4f * kScale) << c.name;
    for (int a = 1; a <= tp::NATOM(1); ++a)
      for (int k = 1; k <= 3; ++k)
        for (float d : {-0.01f, 0.01f}) {
          tp::XL(a, k) += d;
          EXPECT_GT(sc.cost(), at_truth + 0.1f) << c.name << " atom " << a << " slot " << k << " " << d;
          tp::XL(a, k) -= d;
        }
    // Without the automatic scale the scale stays as it is.
    tp::NSCALEF = 0, tp::PAR(1, 1, 1) = 1.0f;
    EXPECT_NEAR(sc.cost(), 100.0f * (kScale - 1.0f) / kScale, 0.05f) << c.name;
    EXPECT_EQ(tp::PAR(1, 1, 1), 1.0f);
  }
}

// The cost keeps each atom's contribution between calls: after any sequence
// of moves and undoes its structure factors equal those of the kernel
// computed afresh.
TEST(SearchCost, KeptAtomContributionsEqualTheKernel) {
  search_scene sc("cost_cache", "p21c", "P 1 21/c 1");
  struct mv {
    int atom, slot;
    float d;
  };
  const std::vector<mv> moves = {{2, 1, 0.03f}, {2, 1, -0.03f}, {3, 2, 0.1f}, {1, 4, 0.2f}, {3, 5, -0.3f}, {2, 3, 0.05f}};
  for (const mv& m : moves) {
    tp::XL(m.atom, m.slot) += m.d;
    const float kept = sc.cost();
    std::vector<float> ff;
    for (int r = sc.last(); r >= sc.first(); --r) ff.push_back(tp::FF(r, 1));
    float fmax = 0;
    for (float f : ff) fmax = std::max(fmax, f);
    sa::reset_cost_cache();
    tp::IRF(1, 1) = -4;  // the kernel's own path: no kept contributions
    for (int r = sc.last(); r >= sc.first(); --r) tp::ASFA(r, 1) = tp::BSFA(r, 1) = 0.0f;
    const float fresh = sc.cost();
    tp::IRF(1, 1) = 4;
    EXPECT_NEAR(kept, fresh, 1e-4f * std::max(1.0f, fresh)) << m.atom << " " << m.slot;
    for (int r = sc.last(), k = 0; r >= sc.first(); --r, ++k)
      ASSERT_NEAR(ff[size_t(k)], tp::FF(r, 1), 1e-6f * fmax) << "row " << r;
  }
}

// Members of a group are carried to their closing row, a weak closing row
// drops the group from the numerator and the denominator alike, and a zero
// calculated sum keeps the scale and a finite cost.
TEST(SearchCost, GroupsWeakObservationsAndAZeroCalculatedSum) {
  search_scene sc("cost_groups", "rutile", "P 42/m n m");
  const int r1 = sc.last(), r2 = r1 - 1, r3 = r1 - 2;
  const float y1 = tp::FOBS(r1, 1), y2 = tp::FOBS(r2, 1), y3 = tp::FOBS(r3, 1);
  tp::NSCALEF = 0, tp::PAR(1, 1, 1) = kScale;
  // Rows 1 and 2 one group closed by row 2 with their summed value.
  tp::FOBS(r1, 1) = -1.0f, tp::FOBS(r2, 1) = y1 + y2;
  EXPECT_LT(sc.cost(r3), 0.02f);
  EXPECT_NEAR(sa::observed_sum(1, 1, r1, r3), y1 + y2 + y3, 1e-3f * (y1 + y2 + y3));
  // A weak closing row: the group leaves both sums.
  tp::RMUB(1, 1) = 3.0f, tp::SIGM(r2, 1) = (y1 + y2);
  EXPECT_NEAR(sa::observed_sum(1, 1, r1, r3), y3, 1e-3f * y3);
  EXPECT_LT(sc.cost(r3), 0.02f);
  tp::RMUB(1, 1) = 0.0f;
  // Nothing scatters: the scale stays and the cost is 100 %.
  tp::NSCALEF = 1;
  for (int a = 1; a <= tp::NATOM(1); ++a) tp::XL(a, 5) = 0.0f;
  EXPECT_FLOAT_EQ(sc.cost(), 100.0f);
  EXPECT_EQ(tp::PAR(1, 1, 1), kScale);
}

// With twin domains only the overall scale is fitted: the fractions stay.
TEST(SearchCost, TwinnedPhaseFitsOnlyTheOverallScale) {
  search_scene sc("cost_twins", "rutile", "P 42/m n m");
  tp::N_domains(1) = 2, tp::PAR(1, 2, 1) = 0.4f, tp::PAR(1, 1, 1) = 1.0f;
  for (int r = sc.last(); r >= sc.first(); --r) tp::ICOD(r, 1) = 1;
  // Every row of domain 1: I = s * 0.4 * F2.
  sc.cost();
  EXPECT_FLOAT_EQ(tp::PAR(1, 2, 1), 0.4f);
  EXPECT_NEAR(tp::PAR(1, 1, 1), kScale / 0.4f, 1e-3f * kScale / 0.4f);
}

// ---------------------------------------------------------------- setters

// One parameter on three atom slots (multipliers 1, 1, -1) and one on a
// phase slot: both setters move the same slots by the same rule, and a
// parameter the phase does not carry has no slot.
TEST(SearchConfiguration, SettersAndIndexListsMoveTheSameSlots) {
  search_scene sc("setters", "p21c", "P 1 21/c 1");
  sc.select(1, {{2, 1}, {3, 1}, {3, 2}}, 0, 1, 1, {1, 1, -1});
  const int j = ++tp::NRELL;  // parameter 2 on the scale slot only
  tp::ILI(j) = 2, tp::NUMPAR(2) = 1, tp::LPAR(1, 1, 1) = 2, tp::APAR(1, 1, 1) = 1.0f;
  tp::VLIM1(2) = 0, tp::VLIM2(2) = 10;
  sc.select(3, {}, 0, 1, 0);  // carried nowhere
  const float o21 = tp::XL(2, 1), o31 = tp::XL(3, 1), o32 = tp::XL(3, 2);
  tp::DERIV(3) = -7.0f;
  sa::getconfg(1, 1, 0, tp::NATOM(1));
  EXPECT_EQ(tp::DERIV(1), o21);
  EXPECT_EQ(tp::DERIV(2), 1.0f);
  EXPECT_EQ(tp::DERIV(3), -7.0f);
  sa::setconfg_sa(1, 1, 0, tp::NATOM(1), 1, o21 + 0.1f);
  EXPECT_FLOAT_EQ(tp::XL(2, 1), o21 + 0.1f);
  EXPECT_FLOAT_EQ(tp::XL(3, 1), o31 + 0.1f);
  EXPECT_FLOAT_EQ(tp::XL(3, 2), o32 - 0.1f);
  const auto L = sa::get_indexes(1, 1, tp::NATOM(1), 0, 3);
  EXPECT_EQ(L.nslots[1], 3);
  EXPECT_EQ(L.nslots[2], -1);
  EXPECT_EQ(L.nslots[3], 0);
  sa::setconfg_sa_indx(L, 1, -0.1f);
  EXPECT_FLOAT_EQ(tp::XL(2, 1), o21);
  EXPECT_FLOAT_EQ(tp::XL(3, 1), o31);
  EXPECT_FLOAT_EQ(tp::XL(3, 2), o32);
  sa::setconfg_sa_indx(L, 2, 0.5f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 1, 1), 1.5f);
  sa::setconfg_sa_indx(L, 3, 0.5f);  // nothing to move
}

// ---------------------------------------------------------------- searches

TEST(SimulatedAnnealing, FindsTheRutileOxygenFromARandomStart) {
  search_scene sc("sa_rutile", "rutile", "P 42/m n m");
  const float truth = tp::XL(2, 1);
  sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
  sa::simulated_annealing(1, tp::NRELL);
  EXPECT_NEAR(tp::XL(2, 1), truth, 2e-3f);
  EXPECT_FLOAT_EQ(tp::XL(2, 2), tp::XL(2, 1));  // the constraint holds
  EXPECT_LT(tp::R_braggs(1, 1), 0.5f);
  // The best kept configuration is the model's.
  ASSERT_FALSE(im::best_tables[1].empty());
  EXPECT_EQ(im::best_tables[1][0].value[1], tp::XL(2, 1));
  EXPECT_NE(sc.files.listing().find(" => Seed of the random generator:        12345"), std::string::npos);
}

TEST(SimulatedAnnealing, FindsTheTwoLightAtomsOfTheFragment) {
  search_scene sc("sa_p21c", "p21c", "P 1 21/c 1");
  float truth[2][3];
  for (int a = 2; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) truth[a - 2][k - 1] = tp::XL(a, k);
  int n = 0;
  for (int a = 2; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) sc.select(++n, {{a, k}}, 0.0f, 1.0f, 1);
  tp::T_ini = 20.0f, tp::ANNEAL = 0.85f, tp::NUM_TEMPS = 60, tp::NCONFG = 40, tp::NSELR = 60;
  tp::ACCEPT = 1e-4f;
  sa::simulated_annealing(1, tp::NRELL);
  EXPECT_LT(tp::R_braggs(1, 1), 0.5f);
  for (int a = 2; a <= 3; ++a) {
    const float x[3] = {tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3)};
    EXPECT_LT(site_distance(x, truth[a - 2]), 2e-3f) << "atom " << a;
  }
}

// The same seed gives the same files; the run files list every parameter.
TEST(SimulatedAnnealing, SameSeedSameFilesAndEveryParameterListed) {
  std::string run[2];
  for (int pass = 0; pass < 2; ++pass) {
    search_scene sc("sa_seed", "rutile", "P 42/m n m");
    sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
    sc.select(2, {{2, 4}}, 0.1f, 1.5f, 0);
    tp::NUM_TEMPS = 3, tp::NCONFG = 4, tp::NUM_therm = 1;
    tp::LST2(1) = 6;
    sa::simulated_annealing(1, tp::NRELL);
    run[pass] = slurp("search.anl") + slurp("search.cfg") + slurp("search.snl") + slurp("search.so1");
    if (pass == 1) {
      std::istringstream cfg(slurp("search.cfg"));
      std::string line;
      std::getline(cfg, line);
      EXPECT_EQ(line, "! Simulated Anneling Run from Tessival 2000");
      std::getline(cfg, line);
      EXPECT_EQ(line, "! NT    Temp   R-optimum  par_1     par_2   ");
      std::getline(cfg, line);
      EXPECT_EQ(line.size(), 4u + 4u * 10u) << line;
      // Frames: the count written is the count of frames.
      const std::string snl = slurp("search.snl");
      EXPECT_NE(snl.find("NFRAMES 12\n"), std::string::npos) << snl.substr(0, 300);
      std::istringstream in(snl);
      int frames = 0;
      for (std::string l; std::getline(in, l);) frames += l == "   ";
      EXPECT_EQ(frames, 12);
    }
  }
  EXPECT_EQ(run[0], run[1]);
}

// ---------------------------------------------------------------- profile points

// A profile-point file of the scene's phase in the layout of the pattern's
// contribution file: clusters of two reflections, three points across each
// cluster with bell-shaped weights, and a point between clusters that no
// reflection reaches; observed = kScale x sum of weight x |F|^2 at the true
// structure, over a constant background of 5.
struct profile_points {
  std::vector<std::vector<float>> w;
  std::vector<int> first;  // first reflection of the point (running number)
  std::vector<float> obs;

  explicit profile_points(int nref) {
    for (int c = 1; c + 1 <= nref; c += 2) {
      for (int p = 0; p < 3; ++p) {
        std::vector<float> v;
        for (int k = 0; k < 2; ++k) v.push_back(std::exp(-0.8f * float((p - 2 * k) * (p - 2 * k))));
        w.push_back(v), first.push_back(c);
      }
      w.push_back({}), first.push_back(c + 2);
    }
  }
  // Observed values from the rows' FF and the file written from them.
  void write(const std::string& file) {
    std::ofstream out(file);
    out << "! Npoi  Neff x-unit\n"
        << crystlib::fortran_format::write("(3i6)", {int(w.size()), int(w.size()), 0}) << "\n! headings\n! headings\n";
    obs.clear();
    for (size_t p = 0; p < w.size(); ++p) {
      double y = 0.0;
      for (size_t k = 0; k < w[p].size(); ++k) y += w[p][k] * tp::FF(tp::MaxREFLT - (first[p] - 1 + int(k)), 1);
      obs.push_back(static_cast<float>(kScale * y));
      const int n1 = first[p], n2 = first[p] + int(w[p].size()) - 1;
      out << crystlib::fortran_format::write("(4i6,7f12.3)", {int(p) + 1, 10 * int(p) + 1, n1, n2, obs.back(), 1.0f,
                                                             0.0f, 5.0f, 10.0f + float(p), 0.0f, 0.0f})
          << "\n";
      if (!w[p].empty())
        out << crystlib::fortran_format::write("(24x,8f12.4)", {std::span<const float>(w[p].data(), w[p].size())})
            << "\n";
    }
  }
};

// The search against profile points: at the true structure the cost
// vanishes with the fitted scale, whichever reflections the search uses
// alone; from a random start it finds the rutile oxygen and lists the
// profile of the best configuration.
TEST(SearchProfilePoints, CostAndSearchAgainstThePoints) {
  search_scene sc("sa_profile", "rutile", "P 42/m n m");
  struct clear_table {
    ~clear_table() { tp::sprof = tp::sprof_type{}; }
  } clear;
  const float truth = tp::XL(2, 1);
  sc.cost();  // FF of every row at the true structure
  profile_points pts(tp::NOBS(1));
  pts.write("search.spr");
  tp::IOT(1) = -1;
  engine::reflections_mod::read_profile_type(1);
  ASSERT_EQ(tp::sprof.nprof, int(pts.w.size()));
  sa::check_profile_points(1, sc.last());

  // Only the first 3 reflections for single reflections, stale FF beyond:
  // the points still see every reflection they name.
  for (int i = sc.first(); i <= sc.last(); ++i) tp::FF(i, 1) = -1.0f;
  tp::PAR(1, 1, 1) = 1.0f;
  float c = -1.0f;
  sa::calc_cost(1, 1, 0, sc.last(), sc.last() - 2, 0.0f, c);
  EXPECT_LT(c, 0.01f);
  EXPECT_NEAR(tp::PAR(1, 1, 1), kScale, 1e-3f * kScale);
  for (int p = 1; p <= tp::sprof.nprof; ++p)
    EXPECT_NEAR(tp::sprof.prf(p).b, pts.obs[size_t(p - 1)], 1e-3f * (1.0f + pts.obs[size_t(p - 1)])) << p;
  // Without the automatic scale: the cost of a wrong scale.
  tp::NSCALEF = 0, tp::PAR(1, 1, 1) = 1.0f;
  sa::calc_cost(1, 1, 0, sc.last(), sc.first(), 0.0f, c);
  EXPECT_NEAR(c, 100.0f * (kScale - 1.0f) / kScale, 0.05f);
  tp::NSCALEF = 1;

  sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
  tp::NSELR = 3;
  sa::simulated_annealing(1, tp::NRELL);
  EXPECT_NEAR(tp::XL(2, 1), truth, 2e-3f);
  EXPECT_LT(tp::R_braggs(1, 1), 0.5f);
  const std::string out = sc.files.listing();
  EXPECT_NE(out.find("<Rp-factor>:"), std::string::npos);
  const size_t t = out.find("--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
  ASSERT_NE(t, std::string::npos);
  std::istringstream rows(out.substr(t));
  std::string line;
  for (int k = 0; k < 4; ++k) std::getline(rows, line);
  const float big = *std::max_element(pts.obs.begin(), pts.obs.end());
  for (int p = 1; p <= tp::sprof.nprof; ++p) {
    ASSERT_TRUE(std::getline(rows, line));
    float x, yo, yc, b;
    std::istringstream(line) >> x >> yo >> yc >> b;
    EXPECT_FLOAT_EQ(x, 10.0f + float(p - 1));
    EXPECT_NEAR(yo, pts.obs[size_t(p - 1)] + 5.0f, 2e-3f);
    EXPECT_NEAR(yc, yo, 0.005f * big) << line;
    EXPECT_FLOAT_EQ(b, 5.0f);
  }

  // A point naming a reflection the phase does not have is refused.
  tp::sprof.prf(1).ir_first = tp::sprof.prf(1).ir_last = sc.first() - 1;
  try {
    sa::check_profile_points(1, sc.last());
    FAIL();
  } catch (const crystlib::program_stop& e) {
    EXPECT_NE(std::string(e.what()).find("Point 1 of the profile-point file search.spr names reflections beyond"),
              std::string::npos)
        << e.what();
  }
}

TEST(MonteCarlo, FindsTheRutileOxygenAndOneTrialKeepsTheModel) {
  search_scene sc("mc_rutile", "rutile", "P 42/m n m");
  tp::ICRYG = 2;
  const float truth = tp::XL(2, 1);
  sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
  tp::NCONFG = 400;
  im::monte(1);
  EXPECT_NEAR(tp::XL(2, 1), truth, 5e-3f);
  EXPECT_FLOAT_EQ(tp::XL(2, 2), tp::XL(2, 1));
  ASSERT_EQ(im::best_tables[1].size(), 3u);
  EXPECT_LE(im::best_tables[1][0].cost, im::best_tables[1][1].cost);
  EXPECT_LE(im::best_tables[1][1].cost, im::best_tables[1][2].cost);
  // One trial: nothing is kept and the model keeps its start.
  tp::XL(2, 1) = tp::XL(2, 2) = 0.2f;
  tp::NCONFG = 1;
  im::monte(1);
  EXPECT_EQ(tp::XL(2, 1), 0.2f);
  EXPECT_EQ(tp::XL(2, 2), 0.2f);
  EXPECT_TRUE(im::best_tables[1].empty());
}

// The schedule starts at the initial temperature and falls by the annealing
// factor; a step doubles at acceptance 0.8, halves at 0.2, stays between 0.4
// and 0.6 and never exceeds the range.
TEST(SimulatedAnnealing, TemperatureScheduleAndStepRule) {
  search_scene sc("sa_schedule", "rutile", "P 42/m n m");
  sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
  tp::T_ini = 2.0f, tp::ANNEAL = 0.5f, tp::NUM_TEMPS = 3, tp::NCONFG = 4, tp::NUM_therm = 1, tp::ACCEPT = -1.0f;
  sa::simulated_annealing(1, tp::NRELL);
  std::istringstream anl(slurp("search.anl"));
  std::vector<float> temps;
  for (std::string l; std::getline(anl, l);)
    if (!l.empty() && l[0] != '!') temps.push_back(std::stof(l.substr(4, 10)));
  EXPECT_EQ(temps, (std::vector<float>{2.0f, 1.0f, 0.5f}));
  struct cs {
    double rho;
    float want;
  };
  for (const cs& c : {cs{0.8, 0.2f}, cs{0.2, 0.05f}, cs{0.5, 0.1f}, cs{0.4, 0.1f}, cs{0.6, 0.1f}, cs{1.0, 0.25f}})
    EXPECT_FLOAT_EQ(sa::adapted_step(0.1f, 2.0f, c.rho, 0.25f), c.want) << c.rho;
}

// ---------------------------------------------------------------- best configurations

TEST(BestConfigurations, OrderingTiesAndTheKeptRows) {
  search_scene sc("table", "rutile", "P 42/m n m");
  sc.select(1, {{2, 1}}, 0.0f, 0.5f, 0);
  struct step {
    float x, cost;
    int row;  // expected insertion row
  };
  im::start_solutions(3);
  const std::vector<step> steps = {{0.10f, 5.0f, 1}, {0.20f, 3.0f, 1}, {0.30f, 5.0f, 3}, {0.40f, 9.0f, 0},
                                   {0.05f, 4.0f, 2}};
  for (const auto& s : steps) {
    tp::XL(2, 1) = s.x;
    EXPECT_EQ(im::insertion_row(1, s.cost), s.row) << s.x;
    if (s.row) im::saveconfg(1, s.row, 1, 1, 0, 2, s.cost, 0);
  }
  const auto& t = im::best_tables[1];
  ASSERT_EQ(t.size(), 3u);
  const float want_x[3] = {0.20f, 0.05f, 0.10f}, want_c[3] = {3.0f, 4.0f, 5.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[size_t(i)].value[1], want_x[i]);
    EXPECT_EQ(t[size_t(i)].cost, want_c[i]);
  }
  im::bestconfg(1, 1, 0, 2);
  EXPECT_EQ(tp::XL(2, 1), 0.20f);
  // Kept counts outside 1..10 are limited with a message.
  struct lim {
    int nsolu, kept;
  };
  for (const lim& l : {lim{0, 1}, lim{-3, 1}, lim{4, 4}, lim{1000, 10}}) {
    tp::NSOLU = l.nsolu;
    EXPECT_EQ(im::kept_solutions(), l.kept) << l.nsolu;
  }
  EXPECT_NE(sc.files.console().find("limited to 1..10"), std::string::npos);
}

// The configurations file of a nuclear phase, line by line; codewords come
// from the slots' codes and multipliers, which stay as they are.
TEST(BestConfigurations, ConfigurationsFileLayout) {
  search_scene sc("configs", "rutile", "P 42/m n m");
  sc.select(2, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0, {1.0f, -1.0f});
  tp::A(1, 4) = 0.0f;
  im::start_solutions(2);
  tp::XL(2, 1) = 0.3f, tp::XL(2, 2) = 0.3f;
  im::saveconfg(1, 1, 1, 1, 0, 2, 1.25f, 0);
  tp::XL(2, 1) = 0.25f, tp::XL(2, 2) = 0.35f;
  im::saveconfg(1, 2, 1, 1, 0, 2, 7.5f, 0);
  im::write_configs(1);
  EXPECT_FALSE(std::filesystem::exists("search.so3"));
  const std::string so1 = slurp("search.so1");
  const std::string want =
      "!\n"
      "!  Data for PHASE number:   1  ==> Current R_Bragg:     1.25\n"
      "rutile\n"
      "!\n"
      "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More\n"
      "   2   0   0 0.0 0.0 1.0   0   4   0   0   0        0.00   0   0   0\n"
      "!\n"
      "P 42/m n m               <--Space group symbol\n"
      "!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes\n"
      "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n"
      "Ti1  ti      0.00000  0.00000  0.00000  0.42000  0.12500   0   0   2\n"
      "                0.00     0.00     0.00     0.00     0.00\n"
      "    0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "       0.00     0.00     0.00     0.00     0.00     0.00\n"
      "O1   o       0.30000  0.30000  0.00000  0.60000  0.25000   0   0   2\n"
      "               21.00   -21.00     0.00     0.00     0.00\n"
      "    0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "       0.00     0.00     0.00     0.00     0.00     0.00\n";
  EXPECT_EQ(so1, want);
  const std::string so2 = slurp("search.so2");
  EXPECT_NE(so2.find("Current R_Bragg:     7.50"), std::string::npos) << so2;
  EXPECT_NE(so2.find("O1   o       0.25000  0.35000"), std::string::npos) << so2;
  EXPECT_EQ(tp::LP(2, 2), 2);
  EXPECT_EQ(tp::A(2, 2), -1.0f);
  EXPECT_EQ(tp::XL(2, 1), 0.25f);
}

// A rigid-body phase: the first atom of a group with its angles in degrees
// (kept in radians), a free atom with its position and six further values.
TEST(BestConfigurations, RigidBodyBlock) {
  search_scene sc("configs_rigid", "rutile", "P 42/m n m");
  tp::JBT(1) = 4;
  tp::IKV(1) = 1, tp::IMAGR(1) = 0, tp::ATEXT(2) = "O", tp::IKV(2) = 0, tp::IMAGR(2) = 0;
  tp::sp_species(1) = 1, tp::sp_species(2) = 2, tp::ATM_INFO(1) = "# group", tp::ATM_INFO(2) = "";
  tp::XL(1, 7) = 0.5f, tp::XL(1, 10) = 0.25f;
  im::start_solutions(1);
  im::write_configs(1);
  std::istringstream in(slurp("search.so1"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 16u);
  const std::vector<std::string> want = {
      "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc",
      "!      d      theta     phi       X0       Y0       Z0      CHI    P16:SAT   DEG  KIND",
      "Ti1  ti      0.00000  0.00000  0.00000  0.42000  0.12500  0.00000   28.648    0.000  1  # group",
      "                0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00",
      "    0.00000   14.324    0.000  0.00000  0.00000  0.00000    0.000    0.000     1     0",
      "       0.00     0.00     0.00     0.00     0.00     0.00     0.00",
      "O    o       0.30490  0.30490  0.00000  0.60000  0.25000                     0 0 0   2  ",
      "                0.00     0.00     0.00     0.00     0.00",
      "    0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
      "       0.00     0.00     0.00     0.00     0.00     0.00"};
  const std::vector<std::string> got(lines.end() - long(want.size()), lines.end());
  EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------- faults

TEST(SearchFaults, SettingsAndFilesRefusedWithAMessage) {
  struct cs {
    const char* what;
    std::function<void()> set;
    const char* text;
  };
  const std::vector<cs> cases = {
      {"no parameter", [] { tp::NRELL = 0; }, "no parameter has a limits line"},
      {"limits in the wrong order", [] { tp::VLIM1(1) = 0.6f; }, "are not in increasing order"},
      {"annealing factor 0", [] { tp::ANNEAL = 0.0f; }, "annealing factor must be above 0"},
      {"cycles not above thermalisation", [] { tp::NUM_therm = tp::NCONFG; }, "must be more than the thermalisation"},
      {"fixed steps of 0", [] { tp::nalgor = 2, tp::steppar(1) = 0.0f; }, "must be above 0 with fixed steps"},
      {"nothing observed", [] { tp::RMUB(1, 1) = 1e30f; }, "No observed reflection"},
      {"run file in a missing directory", [] { engine::tessival_inout::FILENAM = "no_such_dir/search"; },
       "The search file no_such_dir/search.anl cannot be opened"},
  };
  for (const auto& c : cases) {
    search_scene sc("faults", "rutile", "P 42/m n m");
    sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
    c.set();
    try {
      sa::simulated_annealing(1, tp::NRELL);
      ADD_FAILURE() << c.what;
    } catch (const crystlib::program_stop& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// A selected parameter the phase does not carry is never moved: it costs no
// evaluation and keeps its value.
TEST(SearchFaults, AParameterWithoutSlotsIsNotMoved) {
  search_scene sc("no_slots", "rutile", "P 42/m n m");
  sc.select(1, {{2, 1}, {2, 2}}, 0.0f, 0.5f, 0);
  sc.select(2, {}, 0.0f, 1.0f, 0);
  tp::NUM_TEMPS = 2, tp::NCONFG = 3, tp::NUM_therm = 1;
  sa::simulated_annealing(1, tp::NRELL);
  EXPECT_EQ(sa::move_count, 2 * 3);
  EXPECT_FALSE(im::best_tables[1][0].carried[2]);
}

}  // namespace
