// The uniform source and the random deviates of random_gener: seeding,
// moments of large fixed-seed samples against the distributions' own values,
// frequency tables of the discrete generators against their probabilities,
// the helpers against scipy, and the error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_random.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"

#include <unistd.h>

using namespace crystlib;
using namespace crystlib::random_gener;

namespace {

void fixed_seed(int a = 20240601, int b = 77) {
  const int s[2] = {a, b};
  uniform_source::put_seed(s);
}

struct Moments {
  double mean = 0, var = 0, m4 = 0;
};

Moments moments_of(const std::vector<double>& v) {
  Moments m;
  for (double x : v) m.mean += x;
  m.mean /= static_cast<double>(v.size());
  for (double x : v) {
    const double d = x - m.mean;
    m.var += d * d;
    m.m4 += d * d * d * d;
  }
  m.var /= static_cast<double>(v.size());
  m.m4 /= static_cast<double>(v.size());
  return m;
}

// Mean and variance within five standard errors of the expected values (the
// standard error of the variance from the sample's own fourth moment).
void expect_moments(const std::vector<double>& v, double mean, double var, const std::string& what,
                    double extra_mean_tol = 0.0) {
  const Moments m = moments_of(v);
  const double n = static_cast<double>(v.size());
  EXPECT_NEAR(m.mean, mean, 5.0 * std::sqrt(var / n) + extra_mean_tol) << what;
  EXPECT_NEAR(m.var, var, 5.0 * std::sqrt(std::max(m.m4 - m.var * m.var, 0.0) / n)) << what;
}

// Draws n values from a generator taking `first`: true on the first call only.
std::vector<double> sample(int n, const std::function<float(bool)>& gen) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(gen(i == 0));
  return v;
}

std::vector<int> sample_int(int n, const std::function<int(bool)>& gen) {
  std::vector<int> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(gen(i == 0));
  return v;
}

// Every value whose expected count is at least 5 is seen within five
// standard deviations of that count, and so is the rest taken together.
void expect_frequencies(const std::vector<int>& v, const std::function<double(int)>& pmf, int kmin, int kmax,
                        const std::string& what) {
  std::map<int, int> count;
  for (int k : v) count[k]++;
  const double n = static_cast<double>(v.size());
  double rest_p = 1.0, rest_seen = n;
  for (int k = kmin; k <= kmax; ++k) {
    const double p = pmf(k);
    if (n * p < 5.0) continue;
    const double seen = count.count(k) ? count[k] : 0;
    EXPECT_NEAR(seen, n * p, 5.0 * std::sqrt(n * p * (1.0 - p))) << what << ", k = " << k;
    rest_p -= p;
    rest_seen -= seen;
  }
  rest_p = std::max(rest_p, 0.0);
  EXPECT_NEAR(rest_seen, n * rest_p, 5.0 * std::sqrt(n * rest_p * (1.0 - rest_p)) + 2.0) << what << ", rest";
}

double median_abs(std::vector<double> v) {
  for (double& x : v) x = std::fabs(x);
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

constexpr int N = 200000;

// Every test starts without the module's error state, as a program's first
// call does; those that draw set their seed themselves.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { init_err_random(); }
};
using ContinuousDeviates = RandomTest;
using DiscreteDeviates = RandomTest;
using DiscreteHelpers = RandomTest;
using MultivariateNormal = RandomTest;
using RandomOrder = RandomTest;
using SeedRandomNumber = RandomTest;
using UniformSource = RandomTest;

}  // namespace

// ------------------------------------------------------------ uniform source

TEST_F(UniformSource, FixedSeedGivesTheSameSequenceEverywhere) {
  EXPECT_EQ(uniform_source::seed_count(), 2);
  // First draws of the permuted 64-bit congruential engine, worked out apart
  // from the library: from the default state 1, and from the seed (12345, 678).
  uniform_source::reset();
  for (float want : {0.7250418f, 0.7703293f, 0.56956834f, 0.60748327f, 0.14168942f})
    EXPECT_EQ(uniform_source::draw(), want);
  fixed_seed(12345, 678);
  for (float want : {0.984663f, 0.1989277f, 0.8615929f, 0.2038958f, 0.9944292f})
    EXPECT_EQ(uniform_source::draw(), want);
  // Negative integers are seeds too (two's-complement halves of the state).
  fixed_seed(-1, INT32_MIN);
  for (float want : {0.27658868f, 0.38129467f, 0.2613356f}) EXPECT_EQ(uniform_source::draw(), want);
}

TEST_F(UniformSource, ReadSeedRestoresTheStateAndDrawsStayBelowOne) {
  fixed_seed();
  for (int i = 0; i < 1000; ++i) uniform_source::draw();
  const std::vector<int> seed = uniform_source::get_seed();
  ASSERT_EQ(seed.size(), 2u);
  std::vector<float> first_run;
  for (int i = 0; i < 100; ++i) first_run.push_back(uniform_source::draw());
  uniform_source::put_seed(seed);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(uniform_source::draw(), first_run[static_cast<std::size_t>(i)]) << i;
  // The state read back after put_seed is the seed itself.
  uniform_source::put_seed(seed);
  EXPECT_EQ(uniform_source::get_seed(), seed);

  std::vector<double> u;
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < N; ++i) {
    const float x = uniform_source::draw();
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    u.push_back(x);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LT(hi, 1.0f);
  expect_moments(u, 0.5, 1.0 / 12.0, "uniform");
}

// ------------------------------------------------------ continuous deviates

TEST_F(ContinuousDeviates, MeanAndVarianceOfLargeSamples) {
  using std::tgamma;
  struct Case {
    std::string name;
    std::function<float(bool)> gen;
    double mean, var;
  };
  auto beta_var = [](double a, double b) { return a * b / ((a + b) * (a + b) * (a + b + 1)); };
  auto gig = [](double h, double b, int order) {
    return std::cyl_bessel_k(h + order, b) / std::cyl_bessel_k(h, b);
  };
  const double w_mean = tgamma(1.5), w_var = tgamma(2.0) - tgamma(1.5) * tgamma(1.5);
  const std::vector<Case> cases = {
      {"normal", [](bool) { float x; random_normal(x); return x; }, 0.0, 1.0},
      {"exponential", [](bool) { float x; random_exponential(x); return x; }, 1.0, 1.0},
      {"gamma 3.5", [](bool f) { float x; random_gamma(3.5f, f, x); return x; }, 3.5, 3.5},
      {"gamma 1.01", [](bool f) { float x; random_gamma(1.01f, f, x); return x; }, 1.01, 1.01},
      {"gamma 40", [](bool f) { float x; random_gamma1(40.0f, f, x); return x; }, 40.0, 40.0},
      {"gamma 0.4", [](bool f) { float x; random_gamma(0.4f, f, x); return x; }, 0.4, 0.4},
      {"gamma 0.05", [](bool f) { float x; random_gamma2(0.05f, f, x); return x; }, 0.05, 0.05},
      {"gamma 1", [](bool f) { float x; random_gamma(1.0f, f, x); return x; }, 1.0, 1.0},
      {"chi-square 1", [](bool f) { float x; random_chisq(1, f, x); return x; }, 1.0, 2.0},
      {"chi-square 2", [](bool f) { float x; random_chisq(2, f, x); return x; }, 2.0, 4.0},
      {"chi-square 7", [](bool f) { float x; random_chisq(7, f, x); return x; }, 7.0, 14.0},
      {"beta 2 5", [](bool f) { float x; random_beta(2.0f, 5.0f, f, x); return x; }, 2.0 / 7.0, beta_var(2, 5)},
      {"beta 5 2", [](bool f) { float x; random_beta(5.0f, 2.0f, f, x); return x; }, 5.0 / 7.0, beta_var(5, 2)},
      {"beta 0.5 0.7", [](bool f) { float x; random_beta(0.5f, 0.7f, f, x); return x; }, 0.5 / 1.2,
       beta_var(0.5, 0.7)},
      {"beta 3 0.8", [](bool f) { float x; random_beta(3.0f, 0.8f, f, x); return x; }, 3.0 / 3.8,
       beta_var(3.0, 0.8)},
      {"t 10", [](bool) { float x; random_t(10, x); return x; }, 0.0, 1.25},
      {"weibull 2", [](bool) { float x; random_weibull(2.0f, x); return x; }, w_mean, w_var},
      {"inverse gaussian 2 3", [](bool f) { float x; random_inv_gauss(2.0f, 3.0f, f, x); return x; }, gig(2, 3, 1),
       gig(2, 3, 2) - gig(2, 3, 1) * gig(2, 3, 1)},
      {"inverse gaussian 0 1", [](bool f) { float x; random_inv_gauss(0.0f, 1.0f, f, x); return x; },
       gig(0, 1, 1), gig(0, 1, 2) - gig(0, 1, 1) * gig(0, 1, 1)},
      {"inverse gaussian 0.5 0.2", [](bool f) { float x; random_inv_gauss(0.5f, 0.2f, f, x); return x; },
       gig(0.5, 0.2, 1), gig(0.5, 0.2, 2) - gig(0.5, 0.2, 1) * gig(0.5, 0.2, 1)},
      {"normal, Box-Muller", [](bool) { float g; gg_f(2, g); return g; }, 0.0, 1.0},
      {"normal, ratio of uniforms", [](bool) { float g; gg_f(3, g); return g; }, 0.0, 1.0},
  };
  fixed_seed();
  for (const Case& c : cases) {
    const std::vector<double> v = sample(N, c.gen);
    EXPECT_FALSE(err_random) << c.name;
    expect_moments(v, c.mean, c.var, c.name);
  }
}

TEST_F(ContinuousDeviates, HeavyTailsByTheirMedians) {
  fixed_seed();
  // The median of |x|: 1 for Cauchy and t with one degree of freedom,
  // sqrt(2/3) for two.
  EXPECT_NEAR(median_abs(sample(N, [](bool) { float x; random_cauchy(x); return x; })), 1.0, 0.02);
  EXPECT_NEAR(median_abs(sample(N, [](bool) { float x; random_t(1, x); return x; })), 1.0, 0.02);
  EXPECT_NEAR(median_abs(sample(N, [](bool) { float x; random_t(2, x); return x; })), std::sqrt(2.0 / 3.0), 0.02);
  // Back to three degrees of freedom after two: the set-up follows m.
  const std::vector<double> t3 = sample(N, [](bool) { float x; random_t(3, x); return x; });
  // P(|T3| < 1) = 0.6089867...
  const double inside = static_cast<double>(std::count_if(t3.begin(), t3.end(), [](double x) { return std::fabs(x) < 1; }));
  EXPECT_NEAR(inside / N, 0.60898, 0.005);
}

TEST_F(ContinuousDeviates, VonMisesAnglesFollowTheirBesselMoments) {
  fixed_seed();
  for (float k : {0.0f, 0.3f, 0.5f, 2.0f, 9.99f}) {
    const std::vector<double> x = sample(N, [k](bool f) { float a; random_von_mises(k, f, a); return a; });
    ASSERT_FALSE(err_random) << k;
    std::vector<double> c;
    for (double a : x) {
      ASSERT_GT(a, -std::numbers::pi - 1e-6) << k;
      ASSERT_LE(a, std::numbers::pi + 1e-6) << k;
      c.push_back(std::cos(a));
    }
    const double i0 = std::cyl_bessel_i(0.0, double(k)), i1 = std::cyl_bessel_i(1.0, double(k)),
                 i2 = std::cyl_bessel_i(2.0, double(k));
    const double mc = i1 / i0;
    expect_moments(c, mc, (1.0 + i2 / i0) / 2.0 - mc * mc, "cos of von Mises, k = " + std::to_string(k));
    // Symmetric about 0.
    EXPECT_NEAR(moments_of(x).mean, 0.0, 5.0 * std::sqrt(moments_of(x).var / N)) << k;
  }
  // k = 0 spreads the angles uniformly.
  const std::vector<double> u = sample(N, [](bool f) { float a; random_von_mises(0.0f, f, a); return a; });
  expect_moments(u, 0.0, std::numbers::pi * std::numbers::pi / 3.0, "von Mises, k = 0");
}

TEST_F(ContinuousDeviates, FirstFalseKeepsTheStoredSetUp) {
  fixed_seed();
  // Set up for shape 3.5, then keep sampling it while passing another shape.
  float x;
  random_gamma(3.5f, true, x);
  const std::vector<double> v = sample(N, [](bool) { float y; random_gamma(9.0f, false, y); return y; });
  expect_moments(v, 3.5, 3.5, "gamma kept at 3.5");
  // Beta set up for (2, 5) with the swap; later calls reuse it.
  random_beta(2.0f, 5.0f, true, x);
  const std::vector<double> b = sample(N, [](bool) { float y; random_beta(7.0f, 1.0f, false, y); return y; });
  expect_moments(b, 2.0 / 7.0, 10.0 / (49.0 * 8.0), "beta kept at (2, 5)");
}

TEST_F(ContinuousDeviates, QuadratureOfTheVonMisesDensity) {
  // The six-point rule against numpy's nodes and weights (the sum is kept in
  // 32 bits), and against the exact pi I0(k) over [0, pi].
  std::ifstream in(std::string(TEST_DATA_DIR) + "/random_integral.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    float a, b;
    double dk, want;
    is >> a >> b >> dk >> want;
    float r = 0;
    integral(a, b, r, dk);
    EXPECT_NEAR(r / want, 1.0, 3e-7) << a << " " << b << " " << dk;
    ++rows;
  }
  EXPECT_EQ(rows, 7);
  float r = 0;
  integral(0.0f, 3.14159265f, r, 1.0);
  EXPECT_NEAR(r, std::numbers::pi * std::cyl_bessel_i(0.0, 1.0), 2e-5);
  integral(1.0f, 1.0f, r, 5.0);
  EXPECT_EQ(r, 0.0f);
}

TEST_F(ContinuousDeviates, BadArgumentsAreReportedAndLeaveTheResult) {
  struct Case {
    std::string name;
    std::function<void(float&)> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"gamma 0", [](float& x) { random_gamma(0.0f, true, x); }, "Shape Parameter Value Must Be Positive"},
      {"gamma -1", [](float& x) { random_gamma(-1.0f, true, x); }, "Shape Parameter Value Must Be Positive"},
      {"gamma1 1", [](float& x) { random_gamma1(1.0f, true, x); }, "Impermissible Shape Parameter Value"},
      {"gamma2 1", [](float& x) { random_gamma2(1.0f, true, x); }, "Shape Parameter Value Outside Permitted Range"},
      {"gamma2 0", [](float& x) { random_gamma2(0.0f, true, x); }, "Shape Parameter Value Outside Permitted Range"},
      {"gamma2 tiny", [](float& x) { random_gamma2(1.0e-39f, true, x); }, "Shape Parameter Value Too Small"},
      {"chi-square 0", [](float& x) { random_chisq(0, true, x); }, "Shape Parameter Value Must Be Positive"},
      {"beta", [](float& x) { random_beta(1.0f, 0.0f, true, x); }, "Impermissible Shape Parameter Value(s)"},
      {"t 0", [](float& x) { random_t(0, x); }, "Impermissible Degrees Of Freedom"},
      {"inverse gaussian h", [](float& x) { random_inv_gauss(-0.1f, 1.0f, true, x); },
       "Impermissible Distribution Parameter Values"},
      {"inverse gaussian b", [](float& x) { random_inv_gauss(1.0f, 0.0f, true, x); },
       "Impermissible Distribution Parameter Values"},
      {"inverse gaussian ratio", [](float& x) { random_inv_gauss(1.0e19f, 1.0f, true, x); },
       "The Ratio H:B Is Too Small"},
      {"inverse gaussian small b", [](float& x) { random_inv_gauss(0.0f, 1.0e-38f, true, x); },
       "The Value Of B Is Too Small"},
      // Accepted by the set-up, but the method would almost never accept a
      // point: given up.
      {"inverse gaussian b 1.0E-30", [](float& x) { random_inv_gauss(0.0f, 1.0e-30f, true, x); },
       "The Value Of B Is Too Small"},
      {"inverse gaussian large h", [](float& x) { random_inv_gauss(1.0e12f, 1.0e18f, true, x); },
       "The Value Of H Is Too Large"},
      {"von Mises -1", [](float& x) { random_von_mises(-1.0f, true, x); }, "Error in argument k for random_von_Mises"},
      {"von Mises 10", [](float& x) { random_von_mises(10.0f, true, x); }, "Error in argument k for random_von_Mises"},
  };
  for (const Case& c : cases) {
    float x = 123.0f;
    c.call(x);
    EXPECT_TRUE(err_random) << c.name;
    EXPECT_EQ(err_mess_random, c.message) << c.name;
    EXPECT_EQ(x, 123.0f) << c.name;
  }
  // A good call clears the state again; a failed set-up is redone even when
  // the next call passes first = false.
  float x = 0;
  random_von_mises(2.0f, false, x);
  EXPECT_FALSE(err_random);
  EXPECT_LE(std::fabs(x), 3.1416f);
}

// ------------------------------------------------------- discrete deviates

TEST_F(DiscreteDeviates, PoissonSmallMeansFollowTheirProbabilities) {
  fixed_seed();
  for (float mu : {0.05f, 0.5f, 3.0f, 12.0f, 29.9f}) {
    const std::vector<int> v = sample_int(N, [mu](bool) { int k; random_poisson(mu, k); return k; });
    const double m = mu;
    expect_frequencies(v, [m](int k) { return std::exp(k * std::log(m) - m - std::lgamma(k + 1.0)); }, 0, 120,
                       "Poisson " + std::to_string(mu));
  }
  int k = 7;
  for (int i = 0; i < 1000; ++i) {
    random_poisson(0.0f, k);
    ASSERT_EQ(k, 0);
  }
}

TEST_F(DiscreteDeviates, PoissonLargeMeansHaveMeanAndVarianceMu) {
  fixed_seed();
  // From 10 on by transformed rejection: no bias of an approximation.
  for (float mu : {10.0f, 30.0f, 86.0f, 87.0f, 300.0f, 500.0f, 1.0e5f}) {
    std::vector<double> v;
    int lowest = 1;
    for (int i = 0; i < N; ++i) {
      int k;
      random_poisson(mu, k);
      lowest = std::min(lowest, k);
      v.push_back(k);
    }
    EXPECT_GE(lowest, 0);
    expect_moments(v, mu, mu, "Poisson " + std::to_string(mu));
  }
  int k = 0;
  gpg_f(0.01f, 2, 0, k);  // far below the range of the approximation
  EXPECT_GE(k, 0);
}

namespace {

// One case of random_chisq_tables.txt: a generator, its parameters, the
// number of draws and the bins with their exact probabilities.
struct ChiSquareCase {
  std::string generator, p1, p2;
  int draws = 0;
  double critical = 0;
  struct Bin { double lo, hi, p; };
  std::vector<Bin> bins;
  std::string name() const { return generator + " " + p1 + " " + p2; }
};

std::vector<ChiSquareCase> chi_square_cases() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/random_chisq_tables.txt");
  std::vector<ChiSquareCase> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CASE ", 0) != 0) continue;
    std::istringstream head(line.substr(5));
    ChiSquareCase c;
    int nbins = 0;
    head >> c.generator >> c.p1 >> c.p2 >> c.draws >> nbins >> c.critical;
    for (int i = 0; i < nbins && std::getline(in, line); ++i) {
      ChiSquareCase::Bin b;
      std::istringstream(line) >> b.lo >> b.hi >> b.p;
      c.bins.push_back(b);
    }
    out.push_back(c);
  }
  return out;
}

// Pearson's statistic of the draws in the case's bins.
double chi_square(const ChiSquareCase& c, const std::vector<double>& draws) {
  const bool discrete = c.generator != "beta";
  std::vector<double> count(c.bins.size(), 0.0);
  for (double x : draws) {
    std::size_t k = 0;
    while (k + 1 < c.bins.size() && !(discrete ? x <= c.bins[k].hi : x < c.bins[k].hi)) ++k;
    count[k] += 1.0;
  }
  double stat = 0;
  for (std::size_t k = 0; k < c.bins.size(); ++k) {
    const double e = c.bins[k].p * static_cast<double>(draws.size());
    stat += (count[k] - e) * (count[k] - e) / e;
  }
  return stat;
}

}  // namespace

// The binomial generators for every n (up to the largest integer, with p
// down to 1e-9), the Poisson generator across the means where it changes
// method, the negative binomial up to means of 1e9, and beta deviates with shapes below 1 (mass piled up near 0 or 1),
// each against its exact distribution: a correct sampler stays below the
// chi-square value of probability 1e-6 (for this seed, with certainty).
TEST_F(DiscreteDeviates, ChiSquareAgainstExactDistributions) {
  const std::vector<ChiSquareCase> cases = chi_square_cases();
  EXPECT_EQ(cases.size(), 43u);
  for (const ChiSquareCase& c : cases) {
    SCOPED_TRACE(c.name());
    ASSERT_GT(c.bins.size(), 3u);
    fixed_seed();
    // binomial: n, p; Poisson: the mean; beta: the two shapes.
    const float p1 = std::stof(c.p1), p2 = std::stof(c.p2);
    const int n = c.generator.starts_with("binomial") ? std::stoi(c.p1) : 0;
    std::vector<double> v = sample(c.draws, [&](bool first) {
      if (c.generator == "beta") {
        float x;
        random_beta(p1, p2, first, x);
        return double(x);
      }
      int k = -1;
      if (c.generator == "binomial1") {
        random_binomial1(n, p2, first, k);
      } else if (c.generator == "binomial2") {
        random_binomial2(n, p2, first, k);
      } else if (c.generator == "neg_binomial") {
        random_neg_binomial(p1, p2, k);
      } else {
        random_poisson(p1, k);
      }
      return double(k);
    });
    ASSERT_FALSE(err_random);
    const double lowest = *std::min_element(v.begin(), v.end()), highest = *std::max_element(v.begin(), v.end());
    EXPECT_GE(lowest, 0.0);
    if (c.generator == "beta") {
      EXPECT_LE(highest, 1.0);
    } else if (n > 0) {
      EXPECT_LE(highest, double(n));
    }
    EXPECT_LT(chi_square(c, v), c.critical);
  }
}

TEST_F(DiscreteDeviates, PoissonOfANegativeMeanIsAnError) {
  int k = 5;
  random_poisson(-2.5f, k);
  EXPECT_TRUE(err_random);
  EXPECT_EQ(err_mess_random, "Mean Of Poisson Distribution Must Not Be Negative");
  EXPECT_EQ(k, 0);
  random_poisson(NAN, k);
  EXPECT_TRUE(err_random);
  EXPECT_EQ(k, 0);
  random_poisson(2.0f, k);
  EXPECT_FALSE(err_random);
}

TEST_F(DiscreteDeviates, ProductOfUniformsStopsForHugeMeans) {
  // exp(-mu) underflows: the product is ended where it underflows too.
  fixed_seed();
  int k = -1;
  gpp_f(1000.0f, k);
  EXPECT_GT(k, 0);
}

TEST_F(DiscreteDeviates, BinomialFollowsItsProbabilities) {
  struct Case {
    std::string name;
    int n;
    float p;
    int which;  // 1 or 2
  };
  const std::vector<Case> cases = {
      {"modal search 20 0.3", 20, 0.3f, 1},      {"modal search 1000 0.5", 1000, 0.5f, 1},
      {"modal search 7 0.95", 7, 0.95f, 1},      {"inversion 10 0.9", 10, 0.9f, 2},
      {"inversion 60 0.5", 60, 0.5f, 2},         {"inversion 100 0.8", 100, 0.8f, 2},
      {"inversion 2000 0.001", 2000, 0.001f, 2}, {"BTPE 1000 0.5", 1000, 0.5f, 2},
      {"BTPE 200 0.3", 200, 0.3f, 2},            {"BTPE 1000 0.7", 1000, 0.7f, 2},
      {"BTPE 100000 0.4", 100000, 0.4f, 2},
  };
  fixed_seed();
  for (const Case& c : cases) {
    const std::vector<int> v = sample_int(N, [&c](bool f) {
      int k;
      if (c.which == 1) random_binomial1(c.n, c.p, f, k);
      else random_binomial2(c.n, c.p, f, k);
      return k;
    });
    const double n = c.n, p = c.p;
    ASSERT_GE(*std::min_element(v.begin(), v.end()), 0) << c.name;
    ASSERT_LE(*std::max_element(v.begin(), v.end()), c.n) << c.name;
    expect_frequencies(v,
                       [n, p](int k) {
                         return std::exp(std::lgamma(n + 1) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1) +
                                         k * std::log(p) + (n - k) * std::log1p(-p));
                       },
                       0, c.n, c.name);
  }
}

TEST_F(DiscreteDeviates, BinomialModalSearchAlwaysEnds) {
  // With p = 0 the probabilities are undefined and the walk passes both ends
  // without exhausting the draw: it ends at the mode.
  int k = -1;
  random_binomial1(5, 0.0f, true, k);
  EXPECT_EQ(k, 0);
  random_binomial1(5, 1.0f, true, k);
  EXPECT_GE(k, 0);
  EXPECT_LE(k, 5);
}

TEST_F(DiscreteDeviates, NegativeBinomialMoments) {
  fixed_seed();
  struct Case { float sk, p; };
  for (const Case& c : {Case{2.5f, 0.8f}, Case{3.0f, 0.4f}, Case{0.5f, 0.2f}, Case{1.0f, 0.95f}}) {
    std::vector<double> v;
    for (int i = 0; i < N; ++i) {
      int k;
      random_neg_binomial(c.sk, c.p, k);
      v.push_back(k);
    }
    const double q = 1.0 - c.p;
    expect_moments(v, c.sk * c.p / q, c.sk * c.p / (q * q), "negative binomial " + std::to_string(c.sk));
  }
  int k = 9;
  random_neg_binomial(0.0f, 0.5f, k);
  EXPECT_TRUE(err_random);
  EXPECT_EQ(err_mess_random, "impermissible distribution parameter values");
  random_neg_binomial(1.0f, 1.0f, k);
  EXPECT_EQ(err_mess_random, "impermissible distribution parameter values");
  // a mean of 1e10 does not fit the integer range: an error, never a wrapped count
  k = 9;
  random_neg_binomial(1.0e4f, 0.999999f, k);
  EXPECT_TRUE(err_random);
  EXPECT_EQ(err_mess_random, " The Deviate Exceeds The Integer Range");
  EXPECT_EQ(k, 9);
  // the stored set-up of the gamma sampler is its caller's
  float x = 0.0f;
  random_gamma1(3.5f, true, x);
  random_neg_binomial(2.5f, 0.8f, k);
  std::vector<double> v;
  for (int i = 0; i < N; ++i) {
    random_gamma1(100.0f, false, x);
    v.push_back(x);
  }
  expect_moments(v, 3.5, 3.5, "gamma kept at 3.5 across a negative binomial");
}

TEST_F(DiscreteHelpers, LogGammaAgainstScipy) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/random_lngamma.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    double x, want;
    is >> x >> want;
    double got;
    lngamma(x, got);
    EXPECT_NEAR(got, want, 2e-14 * std::max(1.0, std::fabs(want))) << "x = " << x;
    ++rows;
  }
  EXPECT_GT(rows, 20);
  for (double pole : {0.0, -1.0, -3.0, -50.0}) {
    double r;
    lngamma(pole, r);
    EXPECT_EQ(r, HUGE_VAL) << pole;
  }
}

TEST_F(DiscreteHelpers, BinomialProbabilityAgainstScipy) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/random_bin_prob.txt");
  ASSERT_TRUE(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int n, r;
    float p;
    double want;
    is >> n >> p >> r >> want;
    float got;
    bin_prob(n, p, r, got);
    // 32-bit result; for large n the difference of the log-gamma values
    // (about n ln n) keeps its 64-bit rounding.
    EXPECT_NEAR(got / want, 1.0, 1e-6 + 1e-15 * n * std::log(n + 1.0)) << n << " " << p << " " << r;
  }
  float r;
  bin_prob(4, 0.5f, 2, r);
  EXPECT_EQ(r, 0.375f);
}

// -------------------------------------------------- vectors and permutations

TEST_F(MultivariateNormal, FactorAndSampleCovariance) {
  const int n = 3;
  // V = [[4, 2, 0.6], [2, 2, 0.5], [0.6, 0.5, 1]], upper triangle by columns.
  farray<float, 1> d(6), f(6), h(3), x(3);
  const float dv[6] = {4.0f, 2.0f, 2.0f, 0.6f, 0.5f, 1.0f};
  for (int i = 1; i <= 6; ++i) d(i) = dv[i - 1];
  h(1) = 1.0f;
  h(2) = -2.0f;
  h(3) = 3.0f;
  int ier = -1;
  fixed_seed();
  random_mvnorm(n, h, d, f, true, x, ier);
  ASSERT_EQ(ier, 0);
  ASSERT_FALSE(err_random);
  // L (lower triangle by columns) times its transpose gives V back.
  auto L = [&](int i, int j) { return i < j ? 0.0 : double(f((j - 1) * (2 * n - j) / 2 + i)); };
  auto V = [&](int i, int j) { return double(i <= j ? d(j * (j - 1) / 2 + i) : d(i * (i - 1) / 2 + j)); };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int m = 1; m <= n; ++m) s += L(i, m) * L(j, m);
      EXPECT_NEAR(s, V(i, j), 1e-6) << i << "," << j;
    }
  std::vector<std::vector<double>> xs(3);
  for (int s = 0; s < N; ++s) {
    random_mvnorm(n, h, d, f, false, x, ier);
    for (int i = 1; i <= 3; ++i) xs[static_cast<std::size_t>(i - 1)].push_back(x(i));
  }
  for (int i = 1; i <= 3; ++i) {
    const Moments m = moments_of(xs[static_cast<std::size_t>(i - 1)]);
    EXPECT_NEAR(m.mean, h(i), 5.0 * std::sqrt(V(i, i) / N)) << i;
    EXPECT_NEAR(m.var, V(i, i), 0.03 * V(i, i)) << i;
  }
  double c12 = 0;
  const double m1 = moments_of(xs[0]).mean, m2 = moments_of(xs[1]).mean;
  for (int s = 0; s < N; ++s) c12 += (xs[0][static_cast<std::size_t>(s)] - m1) * (xs[1][static_cast<std::size_t>(s)] - m2);
  EXPECT_NEAR(c12 / N, 2.0, 0.05);
}

TEST_F(MultivariateNormal, IdentityPivotsAndSizes) {
  farray<float, 1> d(3), f(3), h(2), x(2);
  d(1) = 1.0f;
  d(2) = 0.0f;
  d(3) = 1.0f;
  int ier = -1;
  random_mvnorm(2, h, d, f, true, x, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(f(1), 1.0f);
  EXPECT_EQ(f(2), 0.0f);
  EXPECT_EQ(f(3), 1.0f);

  // A negative pivot: ier = 1, x untouched.
  x(1) = 7.0f;
  x(2) = 8.0f;
  d(1) = -1.0f;
  random_mvnorm(2, h, d, f, true, x, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_FALSE(err_random);
  EXPECT_EQ(x(1), 7.0f);
  EXPECT_EQ(x(2), 8.0f);
  d(1) = 1.0f;
  d(3) = -0.5f;
  random_mvnorm(2, h, d, f, true, x, ier);
  EXPECT_EQ(ier, 1);

  // A zero pivot (semi-definite covariance, here V = [[0, 0], [0, 1]]):
  // no undefined values, the first component stays at its mean.
  d(1) = 0.0f;
  d(3) = 1.0f;
  h(1) = 2.0f;
  random_mvnorm(2, h, d, f, true, x, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(x(1), 2.0f);
  EXPECT_TRUE(std::isfinite(x(2)));

  ier = 5;
  random_mvnorm(0, h, d, f, true, x, ier);
  EXPECT_TRUE(err_random);
  EXPECT_EQ(err_mess_random, "Size Of Vector Is Non Positive");
  EXPECT_EQ(ier, 5);
  // Arrays shorter than n, or more components than the stored factor has.
  random_mvnorm(3, h, d, f, true, x, ier);
  EXPECT_TRUE(err_random);
  farray<float, 1> f6(6), h3(3), x3(3), d6(6);
  random_mvnorm(3, h3, d6, f6, false, x3, ier);
  EXPECT_TRUE(err_random);
  random_mvnorm(1, h, d, f, false, x, ier);  // the leading block of the factor
  EXPECT_FALSE(err_random);
}

TEST_F(RandomOrder, PermutationsAreEquallyLikely) {
  fixed_seed();
  farray<int, 1> order(4);
  std::map<std::vector<int>, int> seen;
  const int trials = 240000;
  for (int t = 0; t < trials; ++t) {
    random_order(order, 4);
    seen[std::vector<int>(order.begin(), order.end())]++;
  }
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [perm, count] : seen) {
    std::vector<int> sorted = perm;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_NEAR(count, trials / 24.0, 5.0 * std::sqrt(trials / 24.0));
  }
  // n = 1 takes no draw, n = 0 changes nothing.
  const std::vector<int> before = uniform_source::get_seed();
  farray<int, 1> one(1);
  random_order(one, 1);
  EXPECT_EQ(one(1), 1);
  EXPECT_EQ(uniform_source::get_seed(), before);
  order(1) = 9;
  random_order(order, 0);
  EXPECT_EQ(order(1), 9);
  // More positions than the array holds.
  random_order(one, 2);
  EXPECT_TRUE(err_random);
}

// ------------------------------------------------------------------ seeding

namespace {
std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
}  // namespace

TEST_F(SeedRandomNumber, PromptsReadsEchoesAndSeeds) {
  namespace fs = std::filesystem;
  const std::string tag = std::to_string(::getpid());
  const fs::path out = fs::temp_directory_path() / ("random_seed_out_" + tag + ".txt");
  const fs::path echo = fs::temp_directory_path() / ("random_seed_echo_" + tag + ".txt");
  const fs::path in = fs::temp_directory_path() / ("random_seed_in_" + tag + ".txt");
  std::ofstream(in) << "11,\n 22\nnot a number\n";
  ASSERT_EQ(units::open_unit(21, in.string(), "old", "asis", "read"), 0);
  ASSERT_EQ(units::open_unit(22, echo.string(), "replace", "asis", "write"), 0);
  ASSERT_EQ(units::redirect_standard(units::stdout_unit, out.string()), 0);
  init_err_random();
  // The two integers may span records; the echo goes to the unit asked for,
  // the prompt to the standard output whatever that unit is.
  seed_random_number(21, 22);
  EXPECT_FALSE(err_random);
  const std::vector<int> seeded = uniform_source::get_seed();
  // A line that holds no integer leaves the seed as it was.
  seed_random_number(21, 22);
  EXPECT_TRUE(err_random);
  units::redirect_standard(units::stdout_unit, "");
  units::close_unit(21);
  units::close_unit(22);

  EXPECT_EQ(seeded, (std::vector<int>{11, 22}));
  EXPECT_EQ(uniform_source::get_seed(), seeded);
  const std::string prompt = " Enter  2 integers for random no. seeds: ";
  EXPECT_EQ(lines_of(out.string()), (std::vector<std::string>{prompt, prompt}));
  EXPECT_EQ(lines_of(echo.string()), (std::vector<std::string>{" Random no. seeds:         11        22"}));
  fs::remove(out);
  fs::remove(echo);
  fs::remove(in);
}
