// Module random_gener: random deviates of continuous, discrete and
// multivariate distributions and random permutations, drawn from the
// process-wide uniform source of crystlib/uniform_source.h, and the
// interactive seeding of that source.
//
// Every result is returned through the last argument. Generators whose
// set-up depends on their parameters take `first`: true computes the set-up
// from the arguments and keeps it in module storage (one set-up per
// generator), false reuses the stored one. Pass true on the first call and
// whenever the parameters change; a set-up that ended in an error must be
// redone. Generators that test their arguments clear the error state on entry
// and, on bad arguments, set err_random and err_mess_random and return
// without assigning their result. Single-threaded, like the whole suite.
#pragma once

#include <optional>
#include <string>

#include "crystlib/farray.h"

namespace crystlib::random_gener {

// Error state of the module.
inline bool err_random = false;
inline std::string err_mess_random;

inline void init_err_random() {
  err_random = false;
  err_mess_random.clear();
}

// ------------------------------------------------ continuous distributions

// Standard normal deviate (ratio of uniforms with quadratic bounds, Leva).
void random_normal(float& x);
// Exponential deviate, density exp(-x), x >= 0 (inversion).
void random_exponential(float& x);
// Gamma deviate of shape s > 0, density proportional to x^(s-1) exp(-x):
// s > 1 through random_gamma1, s < 1 through random_gamma2, s = 1 through
// random_exponential.
void random_gamma(float s, bool first, float& x);
// Gamma deviate for s > 1 (Best's t-distribution method).
void random_gamma1(float s, bool first, float& x);
// Gamma deviate for 0 < s < 1 (switching between a power-law and an
// exponential envelope).
void random_gamma2(float s, bool first, float& x);
// Chi-square deviate with ndf degrees of freedom: twice a gamma deviate of
// shape ndf/2 (ndf <= 0 gets the error of random_gamma and leaves x alone).
void random_chisq(int ndf, bool first, float& x);
// Beta deviate in [0, 1], density proportional to x^(aa-1) (1-x)^(bb-1)
// (Cheng's log-logistic method, sampled in 64-bit reals and logarithms so that
// deviates near 0 keep their digits for shapes below 1).
void random_beta(float aa, float bb, bool first, float& x);
// Student t deviate with m >= 1 degrees of freedom (Kinderman and Monahan);
// the set-up is redone whenever m differs from that of the last set-up.
void random_t(int m, float& x);
// Standard Cauchy deviate.
void random_cauchy(float& x);
// Weibull deviate of shape a and scale 1 (a is not tested).
void random_weibull(float a, float& x);
// Generalised inverse Gaussian deviate, density proportional to
// x^(h-1) exp(-(b/2)(x + 1/x)), h >= 0, b > 0 (ratio of uniforms).
void random_inv_gauss(float h, float b, bool first, float& x);
// Von Mises angle in (-pi, pi], density proportional to exp(k cos x),
// 0 <= k < 10 (Dagpunar's comparison method over at most 20 intervals).
void random_von_mises(float k, bool first, float& x);
// Six-point Gauss-Legendre value of the integral of exp(dk cos t) from a
// to b, summed in 32 bits.
void integral(float a, float b, float& result, double dk);

// ------------------------------------ discrete and multivariate distributions

// Binomial deviate for many draws with the same (n, p), 0 <= p <= 1: search
// outwards from the mode when min(p, 1 - p) n is at most 30, algorithm BTPE
// above, so that the cost does not grow with n. Probabilities in 64 bits.
void random_binomial1(int n, float p, bool first, int& ival);
// Binomial deviate for any (n, pp): inversion when the folded mean
// min(pp, 1 - pp) n is at most 30, algorithm BTPE above; in 64-bit reals, so
// exact for every n up to the integer range and every pp.
void random_binomial2(int n, float pp, bool first, int& ival);
// P(X = r) for X binomial (n, p): formed in 64 bits, returned in 32.
void bin_prob(int n, float p, int r, float& result);
// ln |Gamma(x)|; +infinity at the poles x = 0, -1, -2, ...
void lngamma(double x, double& result);
// Negative binomial deviate: the number of events of probability p before the
// sk-th event of probability 1 - p (sk > 0, 0 < p < 1), drawn as a Poisson
// deviate of a gamma deviate (shape sk, scale p / (1 - p)) at a cost that
// does not depend on the arguments; the stored set-ups of random_gamma1 and
// random_gamma2 are left as they were. A deviate beyond the integer range is
// an error and leaves ival unchanged.
void random_neg_binomial(float sk, float p, int& ival);
// Poisson deviate of mean mu >= 0: the product of uniforms (gpp_f) below a
// mean of 10, Hoermann's transformed rejection with squeeze (PTRS) from 10 on,
// exact for every mean; a count beyond the integer range stops at its end. A
// negative (or undefined) mean is an error: the result is 0.
void random_poisson(float mu, int& ival);
// Poisson deviate by multiplication of uniforms (for small means).
void gpp_f(float mu, int& ival);
// Poisson deviate from a normal approximation: form 1 the square-root
// approximation nint((g/2 + sqrt(mu))^2 - 0.33), any other form
// nint(mu + g sqrt(mu)); negative values become 0. g comes from gg_f(method).
void gpg_f(float mu, int method, int form, int& ival);
// Standard normal deviate: method 3 Kinderman and Monahan's ratio of
// uniforms, any other method Box-Muller (cosine branch).
void gg_f(int method, float& g);
// Normal vector x(1..n) of mean h(1..n) and covariance V. d holds V by columns
// of its upper triangle, d(j(j-1)/2 + i) = V(i,j) for i <= j; f receives (when
// first) and supplies its Cholesky factor L by columns of the lower triangle,
// f((j-1)(2n-j)/2 + i) = L(i,j) for i >= j. ier = 1 when the covariance is not
// positive semi-definite (a negative pivot); a zero pivot gives a zero column.
// With first false the stored factor size must be at least n.
void random_mvnorm(int n, const farray<float, 1>& h, const farray<float, 1>& d, farray<float, 1>& f, bool first,
                   farray<float, 1>& x, int& ier);
// A random permutation of 1..n in order(1..n) (Durstenfeld's shuffle).
void random_order(farray<int, 1>& order, int n);

// ------------------------------------------------------------------ seeding

// Asks on the standard output for the k integers of a seed, reads them
// list-directed from unit lun_in (default 5), echoes them on unit lun_out
// (default 6) and seeds the uniform source with them. Entries that cannot be
// read leave the seed as it was and set err_random.
void seed_random_number(std::optional<int> lun_in = std::nullopt, std::optional<int> lun_out = std::nullopt);

}  // namespace crystlib::random_gener
