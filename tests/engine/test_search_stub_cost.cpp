// The annealing walk on a model cost put in place of the agreement factor:
// E = x^2 of one parameter at a fixed temperature samples the Boltzmann
// distribution exp(-x^2/T), so the walk's mean energy is T/2 and its
// fluctuation specific heat var(E)/T^2 is 1/2. The search's own Cp is the
// variance of the accepted cost changes over T^2, which is a property of the
// moves, not of the distribution: it follows the step (about 0.12 at a step
// of 0.7 sigma, 0.8 at 2.8 sigma, 1.07 for steps much wider than the
// distribution) and equals 1/2 only by chance. The same goes for <R>, the
// mean cost of the accepted moves. Both are checked against the walk itself,
// reconstructed from the configuration file (one parameter: one move a
// cycle). Then the boundary conditions of the limits line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fsim_anl.h"
#include "test_search_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace sa = engine::sim_anneal;
using search_test::search_scene;

// The model cost: the square of the oxygen's x, the selected parameter.
void x_squared(int, int, int, int, int, float, float& cost) { cost = tp::XL(2, 1) * tp::XL(2, 1); }
void flat(int, int, int, int, int, float, float& cost) { cost = 1.0f; }

// Puts a model cost in place of the search's cost while alive.
class cost_swap {
 public:
  explicit cost_swap(sa::cost_function f) { sa::search_cost = f; }
  ~cost_swap() { sa::search_cost = sa::calc_cost; }
  cost_swap(const cost_swap&) = delete;
  cost_swap& operator=(const cost_swap&) = delete;
};

// The cycle lines of the configuration file: temperature, current cost and
// current value.
struct cycle {
  double T, cost, x;
};
std::vector<cycle> cycles(const std::string& file) {
  std::vector<cycle> out;
  std::istringstream in(search_test::slurp(file));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream w(l);
    int nt = 0;
    cycle c{};
    w >> nt >> c.T >> c.cost >> c.x;
    out.push_back(c);
  }
  return out;
}

// NT, T, <R>, %Acc, <Step>, Cp and the mean of the run file's first
// temperature line.
std::vector<double> temperature_line(const std::string& file) {
  std::istringstream in(search_test::slurp(file));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream w(l);
    std::vector<double> v;
    for (double d; w >> d;) v.push_back(d);
    return v;
  }
  return {};
}

TEST(AnnealingWalk, SquareCostGivesHalfTheTemperatureAndItsFluctuations) {
  struct cs {
    float T, step;
  };
  constexpr int kCycles = 60000, kTherm = 2000;
  for (const cs& c : {cs{1.0f, 0.5f}, cs{1.0f, 2.0f}, cs{2.0f, 10.0f}}) {
    SCOPED_TRACE(testing::Message() << "T " << c.T << " step " << c.step);
    search_scene sc("walk_x2", "rutile", "P 42/m n m");
    cost_swap swap(x_squared);
    sc.select(1, {{2, 1}}, -20.0f, 20.0f, 0);
    tp::XL(2, 1) = 0.0f;
    tp::T_ini = c.T, tp::ANNEAL = 0.5f, tp::NUM_TEMPS = 1, tp::NCONFG = kCycles, tp::NUM_therm = kTherm;
    tp::ACCEPT = -1.0f, tp::nalgor = 2, tp::steppar(1) = c.step, tp::initconfig = 1, tp::NSOLU = 1;
    sa::simulated_annealing(1, tp::NRELL);

    // The walk: the state after each cycle, production cycles only, and the
    // accepted moves (the value changed) with their cost changes.
    const std::vector<cycle> walk = cycles("search.cfg");
    ASSERT_EQ(walk.size(), size_t(kCycles));
    double sE = 0, sE2 = 0, sR = 0, sd = 0, sd2 = 0;
    long nacc = 0;
    for (size_t i = kTherm; i < walk.size(); ++i) {
      sE += walk[i].cost, sE2 += walk[i].cost * walk[i].cost;
      if (walk[i].x != walk[i - 1].x) {
        const double d = walk[i].cost - walk[i - 1].cost;
        ++nacc, sR += walk[i].cost, sd += d, sd2 += d * d;
      }
    }
    const double n = kCycles - kTherm, mean_E = sE / n, var_E = sE2 / n - mean_E * mean_E;
    // Equilibrium of the walk: <E> = T/2 and var(E) / T^2 = 1/2; x is
    // centred with sigma sqrt(T/2).
    EXPECT_NEAR(mean_E, c.T / 2, 0.04 * c.T);
    EXPECT_NEAR(var_E / (c.T * c.T), 0.5, 0.06);
    EXPECT_NEAR(tp::VALX(1), 0.0f, 0.04f * std::sqrt(c.T));
    EXPECT_NEAR(tp::SVALX(1), std::sqrt(c.T / 2), 0.03f * std::sqrt(c.T));

    // The search's statistics are those of its accepted moves.
    const std::vector<double> t = temperature_line("search.anl");
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[1], c.T);
    EXPECT_NEAR(t[3], 100.0 * nacc / n, 0.02);
    EXPECT_NEAR(t[2], sR / nacc, 1e-3);
    const double cp = (sd2 / nacc - (sd / nacc) * (sd / nacc)) / (c.T * c.T);
    EXPECT_NEAR(t[5], cp, 2e-3 + 1e-3 * cp);
    EXPECT_NEAR(sd / nacc, 0.0, 0.01 * c.T);  // accepted moves balance
    // With a step of 0.7 sigma the search's Cp is a quarter of the
    // fluctuation value 1/2; with steps wider than the distribution, twice.
    if (c.step < std::sqrt(c.T / 2)) {
      EXPECT_LT(t[5], 0.2);
    }
    if (c.step > 5 * std::sqrt(c.T / 2)) {
      EXPECT_GT(t[5], 0.9);
    }
  }
}

// A periodic parameter (boundary condition 1 of its limits line) moves by at
// most its step around the circle of its range, wrapping at the limits; a
// bounded one (0) is redrawn anywhere in the range when a move leaves it.
TEST(AnnealingWalk, BoundaryConditionsOfTheLimitsLine) {
  struct cs {
    int bound;
    bool periodic;
  };
  for (const cs& c : {cs{1, true}, cs{-1, true}, cs{0, false}}) {
    SCOPED_TRACE(c.bound);
    search_scene sc("walk_bounds", "rutile", "P 42/m n m");
    cost_swap swap(flat);  // every move is accepted
    sc.select(1, {{2, 1}}, 0.0f, 1.0f, c.bound);
    tp::JPOUT(1) = 0;  // the refinement cycle's list, not the search's
    tp::XL(2, 1) = 0.95f;
    tp::T_ini = 1.0f, tp::NUM_TEMPS = 1, tp::NCONFG = 2000, tp::NUM_therm = 1;
    tp::ACCEPT = -1.0f, tp::nalgor = 2, tp::steppar(1) = 0.2f, tp::initconfig = 1, tp::NSOLU = 1;
    sa::simulated_annealing(1, tp::NRELL);
    const std::vector<cycle> walk = cycles("search.cfg");
    ASSERT_EQ(walk.size(), 2000u);
    double prev = 0.95, longest = 0;
    int wraps = 0;
    for (const cycle& w : walk) {
      const double d = std::fabs(w.x - prev);
      longest = std::max(longest, std::min(d, 1.0 - d));
      wraps += d > 0.5;
      EXPECT_GE(w.x, 0.0);
      EXPECT_LE(w.x, 1.0);
      prev = w.x;
    }
    if (c.periodic) {
      EXPECT_LE(longest, 0.2 + 1e-4);
      EXPECT_GT(wraps, 0);
    } else {
      EXPECT_GT(longest, 0.25);
    }
  }
}

}  // namespace
