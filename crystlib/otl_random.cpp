// Module random_gener: the deviates of the continuous distributions (normal,
// exponential, gamma, chi-square, beta, Student t, Cauchy, Weibull,
// generalised inverse Gaussian, von Mises), of the discrete ones (binomial,
// negative binomial, Poisson), of a multivariate normal vector, and random
// permutations. Each generator follows its published method, with the order
// of uniform draws and the rejection tests as written there; arithmetic is in
// 32-bit reals unless stated.
#include "crystlib/otl_random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "crystlib/fnum.h"
#include "crystlib/fpow.h"
#include "crystlib/uniform_source.h"

namespace crystlib::random_gener {

namespace {

constexpr float tiny = 1.1754944E-38f;   // smallest positive normal float
constexpr float huge = 3.4028235E+38f;   // largest finite float
constexpr float pi_f = 3.14159265f;

inline float uniform() { return uniform_source::draw(); }

inline void set_error(std::string_view message) {
  err_random = true;
  err_mess_random = std::string(message);
}

// Stored set-ups (module storage, initially zero). ready stays false until a
// set-up has succeeded: a call without one makes it, whatever `first` says, so
// that no generator samples from an empty or half-made set-up.
struct gamma1_setup { float b = 0, h = 0; bool ready = false; } g1;
struct gamma2_setup { float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0; bool ready = false; } g2;
struct beta_setup { double d = 0, f = 0, h = 0, t = 0, c = 0; bool swap = false; bool ready = false; } bt;
struct t_setup { int m = 0; float s = 0, c = 0, a = 0, f = 0, g = 0; } ts;
struct inv_gauss_setup { float a = 0, c = 0, d = 0, e = 0; bool ready = false; } ig;
struct von_mises_setup {
  int nk = 0;
  float p[21] = {};      // p(1..20)
  float theta[21] = {};  // theta(0..20)
  bool ready = false;
} vm;

}  // namespace

// ------------------------------------------------ continuous distributions

void random_normal(float& x) {
  constexpr float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f;
  constexpr float r1 = 0.27597f, r2 = 0.27846f;
  float u, v;
  for (;;) {
    u = uniform();
    v = uniform();
    v = 1.7156f * (v - 0.5f);
    // u = 0 would give an infinite or undefined ratio: take a new point.
    if (u <= 0.0f) continue;
    const float xx = u - s;
    const float y = std::fabs(v) - t;
    const float q = xx * xx + y * (a * y - b * xx);
    if (q < r1) break;
    if (q > r2) continue;
    if (v * v < -4.0f * std::log(u) * u * u) break;
  }
  x = v / u;
}

void random_exponential(float& x) {
  float r;
  do {
    r = uniform();
  } while (r <= 0.0f);
  x = -std::log(r);
}

void random_gamma(float s, bool first, float& x) {
  init_err_random();
  if (s <= 0.0f) {
    set_error("Shape Parameter Value Must Be Positive");
    return;
  }
  if (s > 1.0f) {
    random_gamma1(s, first, x);
  } else if (s < 1.0f) {
    random_gamma2(s, first, x);
  } else {
    random_exponential(x);
  }
}

void random_gamma1(float s, bool first, float& x) {
  init_err_random();
  if (s <= 1.0f) {
    set_error("Impermissible Shape Parameter Value");
    return;
  }
  if (first || !g1.ready) {
    g1.b = s - 1.0f;
    g1.h = std::sqrt(3.0f * s - 0.75f);
    g1.ready = true;
  }
  const float b = g1.b, h = g1.h;
  float xx;
  for (;;) {
    float r = uniform();
    if (r <= r * r) continue;
    const float g = r - r * r;
    const float f = (r - 0.5f) * h / std::sqrt(g);
    xx = b + f;
    if (xx <= 0.0f) continue;
    r = uniform();
    const float rg = r * g;
    const float d = 64.0f * g * (rg * rg);
    if (d <= 0.0f) break;
    if (d * xx < xx - 2.0f * f * f) break;
    if (std::log(d) < 2.0f * (b * std::log(xx / b) - f)) break;
  }
  x = xx;
}

void random_gamma2(float s, bool first, float& x) {
  init_err_random();
  if (s <= 0.0f || s >= 1.0f) {
    set_error("Shape Parameter Value Outside Permitted Range");
    return;
  }
  if (first || !g2.ready) {
    g2.ready = false;
    g2.a = 1.0f - s;
    g2.p = g2.a / (g2.a + s * std::exp(-g2.a));
    if (s < tiny) {
      set_error("Shape Parameter Value Too Small");
      return;
    }
    g2.c = 1.0f / s;
    g2.uf = g2.p * std::pow(tiny / g2.a, s);
    g2.vr = 1.0f - tiny;  // 1.0 in 32 bits
    g2.d = g2.a * std::log(g2.a);
    g2.ready = true;
  }
  float xx, w;
  for (;;) {
    float r;
    do {
      r = uniform();
    } while (r >= g2.vr);
    if (r > g2.p) {
      xx = g2.a - std::log((1.0f - r) / (1.0f - g2.p));
      w = g2.a * std::log(xx) - g2.d;
    } else if (r > g2.uf) {
      xx = g2.a * std::pow(r / g2.p, g2.c);
      w = xx;
    } else {
      x = 0.0f;
      return;
    }
    r = uniform();
    if (1.0f - r <= w && r > 0.0f) {
      if (r * (w + 1.0f) >= 1.0f) continue;
      if (-std::log(r) <= w) continue;
    }
    break;
  }
  x = xx;
}

void random_chisq(int ndf, bool first, float& x) {
  float g;
  random_gamma(0.5f * static_cast<float>(ndf), first, g);
  if (err_random) return;
  x = 2.0f * g;
}

void random_beta(float aa, float bb, bool first, float& x) {
  init_err_random();
  if (aa <= 0.0f || bb <= 0.0f) {
    set_error("Impermissible Shape Parameter Value(s)");
    return;
  }
  if (first || !bt.ready) {
    double a = aa, b = bb;
    bt.swap = b > a;
    if (bt.swap) std::swap(a, b);
    bt.d = a / b;
    bt.f = a + b;
    if (b > 1.0) {
      bt.h = std::sqrt((2.0 * a * b - bt.f) / (bt.f - 2.0));
      bt.t = 1.0;
    } else {
      bt.h = b;
      bt.t = 1.0 / (1.0 + std::pow(a / (double(huge) * b), b));
    }
    bt.c = a + bt.h;
    bt.ready = true;
  }
  // The sampling works in 64-bit reals and logarithms, and returns the
  // deviate or its complement 1 - w = 1/(1 + y) as such: formed as 1 - w in
  // 32 bits a deviate near 0 (or, swapped, near 1) would lose every digit
  // below 2^-24, and y itself overflows for small shapes.
  constexpr double ln4 = 1.3862943611198906;
  const double d = bt.d, f = bt.f, h = bt.h, c = bt.c, t = bt.t;
  const double log1pd = std::log1p(d), logd = std::log(d);
  // ln(1 + e^l) without overflow.
  auto log1p_exp = [](double l) { return l > 0.0 ? l + std::log1p(std::exp(-l)) : std::log1p(std::exp(l)); };
  double w, wc;  // the deviate and its complement
  for (;;) {
    const double r = uniform();
    const double xx = uniform();
    const double s = r * r * xx;
    if (r < tiny || s <= 0.0) continue;
    if (r < t) {
      const double xl = std::log(r / (1.0 - r)) / h;
      const double ly = logd + xl;  // ln y, y = d e^x
      const double z = c * xl + f * (log1pd - log1p_exp(ly)) - ln4;
      if (s - 1.0 > z) {
        if (s - s * z > 1.0) continue;
        if (std::log(s) > z) continue;
      }
      w = 1.0 / (1.0 + std::exp(-ly));
      wc = 1.0 / (1.0 + std::exp(ly));
    } else {
      if (4.0 * s > std::pow(1.0 + 1.0 / d, f)) continue;
      w = 1.0;
      wc = 0.0;
    }
    break;
  }
  x = static_cast<float>(bt.swap ? wc : w);
}

void random_t(int m, float& x) {
  init_err_random();
  if (m < 1) {
    set_error("Impermissible Degrees Of Freedom");
    return;
  }
  if (m != ts.m) {
    ts.m = m;
    ts.s = static_cast<float>(m);
    ts.c = -0.25f * (ts.s + 1.0f);
    ts.a = 4.0f / std::pow(1.0f + 1.0f / ts.s, ts.c);
    ts.f = 16.0f / ts.a;
    if (m > 1) {
      ts.g = std::pow((ts.s + 1.0f) / (ts.s - 1.0f), ts.c) * std::sqrt(2.0f * ts.s / (ts.s - 1.0f));
    } else {
      ts.g = 1.0f;
    }
  }
  float xx;
  for (;;) {
    float r;
    do {
      r = uniform();
    } while (r <= 0.0f);
    float v = uniform();
    xx = (2.0f * v - 1.0f) * ts.g / r;
    v = xx * xx;
    if (v > 5.0f - ts.a * r) {
      if (m >= 3 && r * (v + 3.0f) > ts.f) continue;
      if (r > std::pow(1.0f + v / ts.s, ts.c)) continue;
    }
    break;
  }
  x = xx;
}

void random_cauchy(float& x) {
  float v1, v2;
  for (;;) {
    v1 = 2.0f * (uniform() - 0.5f);
    v2 = 2.0f * (uniform() - 0.5f);
    if (std::fabs(v2) < tiny) continue;
    if (v1 * v1 + v2 * v2 < 1.0f) break;
  }
  x = v1 / v2;
}

void random_weibull(float a, float& x) {
  float e;
  random_exponential(e);
  x = std::pow(e, 1.0f / a);
}

void random_inv_gauss(float h, float b, bool first, float& x) {
  init_err_random();
  if (h < 0.0f || b <= 0.0f) {
    set_error("Impermissible Distribution Parameter Values");
    return;
  }
  if (first || !ig.ready) {
    ig.ready = false;
    if (h > 0.25f * b * std::sqrt(huge)) {
      set_error("The Ratio H:B Is Too Small");
      return;
    }
    // The roots (-d + sqrt(d^2 + b^2))/b of the mode equations, each written
    // in the form free of cancellation (b/(d + sqrt(d^2 + b^2)) for d > 0):
    // in 32 bits the plain form loses every digit when b is small beside
    // h + 1, which spoils the bound and can stall the sampling loop.
    float e = b * b;
    float d = h + 1.0f;
    const float ym = b / (d + std::sqrt(d * d + e));
    if (ym < tiny) {
      set_error("The Value Of B Is Too Small");
      return;
    }
    d = h - 1.0f;
    const float xm = d >= 0.0f ? (d + std::sqrt(d * d + e)) / b : b / (std::sqrt(d * d + e) - d);
    d = 0.5f * d;
    e = -0.25f * b;
    const float r = xm + 1.0f / xm;
    const float w = xm * ym;
    const float a = std::pow(w, -0.5f * h) * std::sqrt(xm / ym) * std::exp(-e * (r - ym - 1.0f / ym));
    ig.a = a;
    ig.d = d;
    ig.e = e;
    if (a < tiny) {
      set_error("The Value Of H Is Too Large");
      return;
    }
    ig.c = -d * std::log(xm) - e * r;
    ig.ready = true;
  }
  // For b very small beside 1 the acceptance rate of the method falls
  // towards b itself (about 1.0E-28 for b = 1.0E-30): the loop is given up
  // after ten million rejections rather than run without end.
  constexpr long max_trials = 10000000;
  float xx;
  for (long trial = 0;; ++trial) {
    if (trial == max_trials) {
      set_error("The Value Of B Is Too Small");
      return;
    }
    float r1;
    do {
      r1 = uniform();
    } while (r1 <= 0.0f);
    const float r2 = uniform();
    xx = ig.a * r2 / r1;
    if (xx <= 0.0f) continue;
    if (std::log(r1) < ig.d * std::log(xx) + ig.e * (xx + 1.0f / xx) + ig.c) break;
  }
  x = xx;
}

void integral(float a, float b, float& result, double dk) {
  // Abramowitz and Stegun 25.4: nodes in (0, 1) and weights of the
  // six-point Gauss-Legendre rule.
  static constexpr double xg[3] = {0.2386191860831969, 0.6612093864662645, 0.9324695142031521};
  static constexpr double wg[3] = {0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
  const double xmid = (static_cast<double>(a) + b) / 2.0;
  const double range = (static_cast<double>(b) - a) / 2.0;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const double pair = std::exp(dk * std::cos(xmid + xg[i] * range)) + std::exp(dk * std::cos(xmid - xg[i] * range));
    sum = static_cast<float>(sum + wg[i] * pair);
  }
  result = static_cast<float>(range * sum);
}

void random_von_mises(float k, bool first, float& x) {
  init_err_random();
  if (first || !vm.ready) {
    vm.ready = false;
    if (k < 0.0f) {
      set_error("Error in argument k for random_von_Mises");
      return;
    }
    vm.nk = static_cast<int>(2.0f * k + 1.0f);
    if (vm.nk > 20) {
      set_error("Error in argument k for random_von_Mises");
      return;
    }
    vm.theta[0] = 0.0f;
    if (k > 0.5f) {
      float sum = 0.0f;
      for (int j = 1; j <= vm.nk; ++j) {
        vm.theta[j] = j < vm.nk ? std::acos(1.0f - static_cast<float>(j) / k) : pi_f;
        integral(vm.theta[j - 1], vm.theta[j], vm.p[j], static_cast<double>(k));
        sum += vm.p[j];
      }
      const float scale = 1.0f / sum;
      for (int j = 1; j <= vm.nk; ++j) vm.p[j] *= scale;
    } else {
      vm.p[1] = 1.0f;
      vm.theta[1] = pi_f;
    }
    vm.ready = true;
  }
  // Interval j, and the position r in it.
  float r = uniform();
  int j = 1;
  for (; j <= vm.nk; ++j) {
    r -= vm.p[j];
    if (r < 0.0f) break;
  }
  if (j > vm.nk) {
    // Rounding left a remainder after the last interval: take its end.
    j = vm.nk;
    r = 0.0f;
  } else {
    r = -r / vm.p[j];
  }
  float th, rlast;
  for (;;) {
    th = vm.theta[j - 1] + r * (vm.theta[j] - vm.theta[j - 1]);
    const float lambda = k - static_cast<float>(j) + 1.0f - k * std::cos(th);
    int n = 1;
    rlast = lambda;
    // lambda is at most 1; one rounded to 1 or above would never be passed
    // by a uniform draw: take a new position instead.
    if (lambda < 1.0f) {
      for (;;) {
        r = uniform();
        if (r > rlast) break;
        ++n;
        rlast = r;
      }
      if (n % 2 != 0) break;
    }
    r = uniform();
  }
  x = (r - rlast) / (1.0f - rlast) - 0.5f >= 0.0f ? std::fabs(th) : -std::fabs(th);
}

// ------------------------------------ discrete and multivariate distributions

namespace {

// Binomial sampling state, all in 64-bit reals: in 32 bits 1 - p is exactly 1
// below p of about 6e-8 and n itself is rounded above 2^24, which lose the
// distribution for large n. p is the folded probability min(pp, 1 - pp).
struct binomial_state {
  int n = 0;
  double p = 0, q = 0, xnp = 0;
  bool btpe = false;
  // Inversion (folded mean at most 30).
  double qn = 0, r = 0, g = 0;
  // BTPE (folded mean above 30).
  int m = 0;
  double ffm = 0, fm = 0, xnpq = 0, p1 = 0, xm = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;

  void set_up(int trials, double prob) {
    n = std::max(trials, 0);
    p = std::min(prob, 1.0 - prob);
    if (!(p > 0.0)) p = 0.0;  // p = 0 or 1: every draw is 0 (folded)
    q = 1.0 - p;
    xnp = double(n) * p;
    btpe = xnp > 30.0;
    r = p / q;
    g = r * (double(n) + 1.0);
    if (!btpe) {
      qn = std::exp(double(n) * std::log1p(-p));
      return;
    }
    ffm = xnp + p;
    m = static_cast<int>(ffm);
    fm = m;
    xnpq = xnp * q;
    p1 = std::trunc(2.195 * std::sqrt(xnpq) - 4.6 * q) + 0.5;
    xm = fm + 0.5;
    xl = xm - p1;
    xr = xm + p1;
    c = 0.134 + 20.5 / (15.3 + fm);
    double al = (ffm - xl) / (ffm - xl * p);
    xll = al * (1.0 + 0.5 * al);
    al = (xr - ffm) / (xr * q);
    xlr = al * (1.0 + 0.5 * al);
    p2 = p1 * (1.0 + c + c);
    p3 = p2 + c / xll;
    p4 = p3 + c / xlr;
  }

  // A deviate of the folded problem.
  int draw() const { return btpe ? draw_btpe() : draw_inversion(); }

  // Inversion of the distribution function from 0 upwards; a draw that
  // passes 110 (beyond the rounded sum of the probabilities) is made again.
  int draw_inversion() const {
    for (;;) {
      int ix = 0;
      double f = qn;
      double u = uniform();
      while (u >= f) {
        if (ix > 110) break;
        u -= f;
        ++ix;
        f *= g / ix - r;
      }
      if (u < f) return ix;
    }
  }

  // Algorithm BTPE of Kachitvichyanukul and Schmeiser: triangle,
  // parallelogram and exponential tails, the squeeze and the final test by
  // Stirling corrections. Its cost does not grow with n.
  int draw_btpe() const {
    const double fn = n;
    for (;;) {
      const double u = double(uniform()) * p4;
      double v = uniform();
      int ix;
      if (u <= p1) return static_cast<int>(xm - p1 * v + u);
      if (u <= p2) {
        const double x = xl + (u - p1) / c;
        v = v * c + 1.0 - std::fabs(xm - x) / p1;
        if (v > 1.0 || v <= 0.0) continue;
        ix = static_cast<int>(x);
      } else if (u <= p3) {
        // Tails: a draw of 0 lies infinitely far out and is rejected.
        if (v <= 0.0) continue;
        const double t = xl + std::log(v) / xll;
        if (t <= -1.0) continue;  // ix < 0
        ix = static_cast<int>(t);
        v = v * (u - p2) * xll;
      } else {
        if (v <= 0.0) continue;
        const double t = xr - std::log(v) / xlr;
        if (t >= fn + 1.0) continue;  // ix > n
        ix = static_cast<int>(t);
        v = v * (u - p3) * xlr;
      }
      const int k = std::abs(ix - m);
      const double fk = k;
      if (k <= 20 || fk >= xnpq / 2.0 - 1.0) {
        // f(ix)/f(m) by the recurrence.
        double f = 1.0;
        if (m < ix) {
          for (int i = m + 1; i <= ix; ++i) f *= g / i - r;
        } else if (m > ix) {
          for (int i = ix + 1; i <= m; ++i) f /= g / i - r;
        }
        if (v <= f) return ix;
        continue;
      }
      const double amaxp = (fk / xnpq) * ((fk * (fk / 3.0 + 0.625) + 1.0 / 6.0) / xnpq + 0.5);
      const double ynorm = -fk * fk / (2.0 * xnpq);
      const double alv = std::log(v);
      if (alv < ynorm - amaxp) return ix;
      if (alv > ynorm + amaxp) continue;
      const double x1 = ix + 1.0;
      const double f1 = fm + 1.0;
      const double z = fn + 1.0 - fm;
      const double w = fn - ix + 1.0;
      auto phi = [](double y) {
        const double y2 = y * y;
        return (13860.0 - (462.0 - (132.0 - (99.0 - 140.0 / y2) / y2) / y2) / y2) / y / 166320.0;
      };
      const double bound = xm * std::log(f1 / x1) + (fn - m + 0.5) * std::log(z / w) +
                           (ix - m) * std::log(w * p / (x1 * q)) + phi(f1) + phi(z) + phi(x1) + phi(w);
      if (alv <= bound) return ix;
    }
  }
};

// random_binomial1: the modal search where the folded mean is at most 30
// (at most a few tens of steps), BTPE above it.
struct binomial1_setup {
  int n = 0, r0 = 0;
  double p = 0, p_r = 0, odds = 0;
  binomial_state large;
  bool ready = false;
} b1;
struct binomial2_setup {
  binomial_state st;
  bool ready = false;
} b2;
int mvnorm_n2 = 0;  // 2n of the last factorisation

// ln of the binomial probability P(X = r), X binomial (n, p), in 64 bits.
double log_bin_prob(double n, double p, double r) {
  double g1, g2, g3;
  lngamma(n + 1.0, g1);
  lngamma(r + 1.0, g2);
  lngamma(n - r + 1.0, g3);
  return g1 - g2 - g3 + r * std::log(p) + (n - r) * std::log1p(-p);
}

}  // namespace

void lngamma(double x, double& result) {
  constexpr double a1 = -4.166666666554424E-02, a2 = 2.430554511376954E-03, a3 = -7.685928044064347E-04,
                   a4 = 5.660478426014386E-04;
  constexpr double pi = 3.141592653589793;
  if (x <= 0.0 && std::fabs(x - std::trunc(x)) <= 2.2250738585072014E-308) {
    result = HUGE_VAL;  // a pole
    return;
  }
  const bool reflect = x < 0.0;
  double arg = reflect ? 1.0 - x : x;
  double product = 1.0;
  while (arg <= 10.0) {
    product *= arg;
    arg += 1.0;
  }
  arg -= 0.5;
  const double t = 1.0 / (arg * arg);
  double r = 0.9189385332046727 + arg * (std::log(arg) - 1.0 + (((a4 * t + a3) * t + a2) * t + a1) * t) -
             std::log(product);
  // Reflection: |Gamma(x)| = pi / (|sin(pi x)| Gamma(1 - x)).
  if (reflect) r = std::log(pi / std::fabs(std::sin(pi * x))) - r;
  result = r;
}

void bin_prob(int n, float p, int r, float& result) {
  // The logarithms of p and 1 - p in 64 bits: rounded to 32 bits they leave
  // an error of n times their rounding in the exponent.
  result = static_cast<float>(std::exp(log_bin_prob(n, p, r)));
}

void random_binomial1(int n, float p, bool first, int& ival) {
  if (first || !b1.ready) {
    b1.ready = true;
    b1.n = std::max(n, 0);
    b1.p = p;
    b1.large.set_up(b1.n, p);
    if (!b1.large.btpe) {
      const double pd = p;
      b1.r0 = std::clamp(static_cast<int>((double(b1.n) + 1.0) * pd), 0, b1.n);
      b1.p_r = pd > 0.0 && pd < 1.0 ? std::exp(log_bin_prob(b1.n, pd, b1.r0)) : 1.0;
      b1.odds = pd / (1.0 - pd);
    }
  }
  if (b1.large.btpe) {
    const int ix = b1.large.draw();
    ival = b1.p > 0.5f ? b1.n - ix : ix;
    return;
  }
  // p = 0 or 1: the only value.
  if (!(b1.p > 0.0 && b1.p < 1.0)) {
    ival = b1.p >= 1.0 ? b1.n : 0;
    return;
  }
  const int nn = b1.n;
  double u = double(uniform()) - b1.p_r;
  if (u < 0.0) {
    ival = b1.r0;
    return;
  }
  double pd = b1.p_r, pu = b1.p_r;
  int rd = b1.r0, ru = b1.r0;
  for (;;) {
    --rd;
    if (rd >= 0) {
      pd = pd * (rd + 1.0) / (b1.odds * (double(nn) - rd));
      u -= pd;
      if (u < 0.0) {
        ival = rd;
        return;
      }
    }
    ++ru;
    if (ru <= nn) {
      pu = pu * (double(nn) - ru + 1.0) * b1.odds / ru;
      u -= pu;
      if (u < 0.0) {
        ival = ru;
        return;
      }
    }
    // Past both 0 and n with a rounding remainder left: the mode.
    if (rd < 0 && ru > nn) {
      ival = b1.r0;
      return;
    }
  }
}

void random_binomial2(int n, float pp, bool first, int& ival) {
  // The branch and its set-up go together: a missing set-up is made.
  if (first || !b2.ready) {
    b2.ready = true;
    b2.st.set_up(n, pp);
  }
  const int ix = b2.st.draw();
  ival = pp > 0.5f ? std::max(n, 0) - ix : ix;
}

void gpp_f(float mu, int& ival) {
  const float el = std::exp(-mu);
  float u = uniform();
  int k = 0;
  // The product is also ended where it underflows (a mean too large for
  // this method).
  while (u >= el && u > 0.0f) {
    u *= uniform();
    ++k;
  }
  ival = k;
}

void gg_f(int method, float& g) {
  if (method == 3) {
    constexpr float sq2e = 0.8577639f;  // sqrt(2/e)
    float u, v;
    for (;;) {
      u = uniform();
      v = (2.0f * uniform() - 1.0f) * sq2e;
      if (u <= 0.0f) continue;
      const float ratio = v / u;
      if (ratio * ratio / 4.0f <= -std::log(u)) break;
    }
    g = v / u;
  } else {
    // A first uniform of 0 would give an infinite deviate: draw the pair again.
    float u1, u2;
    do {
      u1 = uniform();
      u2 = uniform();
    } while (u1 <= 0.0f);
    g = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  }
}

void gpg_f(float mu, int method, int form, int& ival) {
  float g;
  gg_f(method, g);
  float value;
  if (form == 1) {
    const float t = g / 2.0f + std::sqrt(mu);
    value = t * t - 0.33f;
  } else {
    value = mu + g * std::sqrt(mu);
  }
  // Counts beyond the integer range stop at its end.
  if (!(value > 0.0f)) {
    ival = 0;
  } else if (value >= 2147483520.0f) {
    ival = INT_MAX;
  } else {
    ival = std::max(nint(value), 0);
  }
}

namespace {

// Poisson deviate of mean mu >= 10 by Hoermann's transformed rejection with
// squeeze (PTRS), in 64-bit reals: exact for every mean, two uniforms per
// trial and about 1.15 trials per deviate whatever the mean. Counts beyond
// the integer range stop at its end.
int poisson_ptrs(double mu) {
  const double smu = std::sqrt(mu);
  const double b = 0.931 + 2.53 * smu;
  const double a = -0.059 + 0.02483 * b;
  const double inv_alpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2.0);
  const double log_mu = std::log(mu);
  for (;;) {
    const double u = double(uniform()) - 0.5;
    const double v = uniform();
    const double us = 0.5 - std::fabs(u);
    if (us <= 0.0) continue;  // the end of the hat, of no weight
    const double kd = std::floor((2.0 * a / us + b) * u + mu + 0.43);
    if (us >= 0.07 && v <= vr) return kd >= double(INT_MAX) ? INT_MAX : static_cast<int>(kd);
    if (kd < 0.0 || (us < 0.013 && v > us)) continue;
    if (v <= 0.0) continue;
    double lg;
    lngamma(kd + 1.0, lg);
    if (std::log(v) + std::log(inv_alpha) - std::log(a / (us * us) + b) <= -mu + kd * log_mu - lg)
      return kd >= double(INT_MAX) ? INT_MAX : static_cast<int>(kd);
  }
}

}  // namespace

void random_poisson(float mu, int& ival) {
  init_err_random();
  if (!(mu >= 0.0f)) {
    // A count is never negative.
    set_error("Mean Of Poisson Distribution Must Not Be Negative");
    ival = 0;
    return;
  }
  // Small means by the product of uniforms; from 10 on by transformed
  // rejection, exact where the normal approximations are not.
  if (mu < 10.0f) {
    gpp_f(mu, ival);
  } else {
    ival = poisson_ptrs(mu);
  }
}

void random_neg_binomial(float sk, float p, int& ival) {
  init_err_random();
  if (!(sk > 0.0f) || !(p > 0.0f) || !(p < 1.0f) || !std::isfinite(sk)) {
    set_error("impermissible distribution parameter values");
    return;
  }
  // A Poisson deviate of a gamma deviate of shape sk and scale p / (1 - p):
  // the cost does not grow with sk or with the mean. The stored set-ups of
  // the gamma samplers belong to their own callers and are kept.
  const gamma1_setup keep1 = g1;
  const gamma2_setup keep2 = g2;
  float g = 0.0f;
  random_gamma(sk, true, g);
  g1 = keep1;
  g2 = keep2;
  const double lambda = double(g) * (double(p) / (1.0 - double(p)));
  int k = 0;
  if (lambda < 10.0) {
    gpp_f(static_cast<float>(lambda), k);
  } else if (lambda < double(INT_MAX)) {
    k = poisson_ptrs(lambda);
  } else {
    k = INT_MAX;
  }
  if (k == INT_MAX) {
    set_error(" The Deviate Exceeds The Integer Range");
    return;
  }
  ival = k;
}

void random_mvnorm(int n, const farray<float, 1>& h, const farray<float, 1>& d, farray<float, 1>& f, bool first,
                   farray<float, 1>& x, int& ier) {
  init_err_random();
  if (n < 1) {
    set_error("Size Of Vector Is Non Positive");
    return;
  }
  const int npack = n * (n + 1) / 2;
  if (h.size() < n || x.size() < n || f.size() < npack || (first && d.size() < npack)) {
    set_error("Arrays Too Short For The Size Of Vector");
    return;
  }
  if (!first && mvnorm_n2 < 2 * n) {
    set_error("Size Of Vector Exceeds That Of The Stored Factor");
    return;
  }
  ier = 0;
  if (first) {
    mvnorm_n2 = 2 * n;
    const int n2 = mvnorm_n2;
    auto V = [&](int i, int j) { return d(j * (j - 1) / 2 + i); };
    auto L = [&](int i, int j) -> float& { return f((j - 1) * (n2 - j) / 2 + i); };
    if (d(1) < 0.0f) {
      ier = 1;
      return;
    }
    L(1, 1) = std::sqrt(d(1));
    // A zero pivot (semi-definite covariance) leaves a zero column below it.
    float y = L(1, 1) > 0.0f ? 1.0f / L(1, 1) : 0.0f;
    for (int j = 2; j <= n; ++j) L(j, 1) = V(1, j) * y;
    for (int i = 2; i <= n; ++i) {
      float v = V(i, i);
      for (int m = 1; m <= i - 1; ++m) v -= L(i, m) * L(i, m);
      if (v < 0.0f) {
        ier = 1;
        return;
      }
      L(i, i) = std::sqrt(v);
      y = L(i, i) > 0.0f ? 1.0f / L(i, i) : 0.0f;
      for (int j = i + 1; j <= n; ++j) {
        float s = V(i, j);
        for (int m = 1; m <= i - 1; ++m) s -= L(i, m) * L(j, m);
        L(j, i) = s * y;
      }
    }
  }
  const int n2 = mvnorm_n2;
  for (int i = 1; i <= n; ++i) x(i) = h(i);
  for (int j = 1; j <= n; ++j) {
    float y;
    random_normal(y);
    for (int i = j; i <= n; ++i) x(i) += f((j - 1) * (n2 - j) / 2 + i) * y;
  }
}

void random_order(farray<int, 1>& order, int n) {
  if (n > order.size()) {
    set_error("Order Array Too Short For The Permutation");
    return;
  }
  for (int i = 1; i <= n; ++i) order(i) = i;
  for (int i = n; i >= 2; --i) {
    const float u = uniform();
    const int j = std::min(static_cast<int>(1.0f + static_cast<float>(i) * u), i);
    if (j < i) std::swap(order(i), order(j));
  }
}

}  // namespace crystlib::random_gener
