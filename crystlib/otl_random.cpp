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
struct beta_setup { float d = 0, f = 0, h = 0, t = 0, c = 0; bool swap = false; bool ready = false; } bt;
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
    float a = aa, b = bb;
    bt.swap = b > a;
    if (bt.swap) std::swap(a, b);
    bt.d = a / b;
    bt.f = a + b;
    if (b > 1.0f) {
      bt.h = std::sqrt((2.0f * a * b - bt.f) / (bt.f - 2.0f));
      bt.t = 1.0f;
    } else {
      bt.h = b;
      bt.t = 1.0f / (1.0f + std::pow(a / (huge * b), b));
    }
    bt.c = a + bt.h;
    bt.ready = true;
  }
  constexpr float ln4 = 1.3862944f;
  float result;
  for (;;) {
    const float r = uniform();
    float xx = uniform();
    const float s = r * r * xx;
    if (r < tiny || s <= 0.0f) continue;
    if (r < bt.t) {
      xx = std::log(r / (1.0f - r)) / bt.h;
      const float y = bt.d * std::exp(xx);
      const float z = bt.c * xx + bt.f * std::log((1.0f + bt.d) / (1.0f + y)) - ln4;
      if (s - 1.0f > z) {
        if (s - s * z > 1.0f) continue;
        if (std::log(s) > z) continue;
      }
      result = y / (1.0f + y);
    } else {
      if (4.0f * s > std::pow(1.0f + 1.0f / bt.d, bt.f)) continue;
      result = 1.0f;
    }
    break;
  }
  if (bt.swap) result = 1.0f - result;
  x = result;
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
struct binomial1_setup { int r0 = 0; float p_r = 0, odds = 0; bool ready = false; } b1;
struct binomial2_setup {
  float p = 0, q = 0, xnp = 0;
  int m = 0;
  float ffm = 0, fm = 0, xnpq = 0, p1 = 0, xm = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
  float qn = 0, r = 0, g = 0;
  bool ready = false;
} b2;
int mvnorm_n2 = 0;  // 2n of the last factorisation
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
  double g1, g2, g3;
  lngamma(static_cast<double>(n) + 1.0, g1);
  lngamma(static_cast<double>(r) + 1.0, g2);
  lngamma(static_cast<double>(n) - r + 1.0, g3);
  const float lp = std::log(p);
  const float lq = std::log(1.0f - p);
  result = static_cast<float>(std::exp(g1 - g2 - g3 + static_cast<double>(static_cast<float>(r) * lp) +
                                       static_cast<double>(static_cast<float>(n - r) * lq)));
}

void random_binomial1(int n, float p, bool first, int& ival) {
  if (first || !b1.ready) {
    b1.ready = true;
    b1.r0 = std::clamp(static_cast<int>(static_cast<float>(n + 1) * p), 0, std::max(n, 0));
    bin_prob(n, p, b1.r0, b1.p_r);
    b1.odds = p / (1.0f - p);
  }
  float u = uniform() - b1.p_r;
  if (u < 0.0f) {
    ival = b1.r0;
    return;
  }
  float pd = b1.p_r, pu = b1.p_r;
  int rd = b1.r0, ru = b1.r0;
  for (;;) {
    --rd;
    if (rd >= 0) {
      pd = pd * static_cast<float>(rd + 1) / (b1.odds * static_cast<float>(n - rd));
      u -= pd;
      if (u < 0.0f) {
        ival = rd;
        return;
      }
    }
    ++ru;
    if (ru <= n) {
      pu = pu * static_cast<float>(n - ru + 1) * b1.odds / static_cast<float>(ru);
      u -= pu;
      if (u < 0.0f) {
        ival = ru;
        return;
      }
    }
    // Past both 0 and n with a rounding remainder left: the mode.
    if (rd < 0 && ru > n) {
      ival = b1.r0;
      return;
    }
  }
}

void random_binomial2(int n, float pp, bool first, int& ival) {
  // The branch and its set-up go together: a missing set-up is made.
  if (!b2.ready) first = true;
  if (first) {
    b2.ready = true;
    b2.p = std::min(pp, 1.0f - pp);
    b2.q = 1.0f - b2.p;
    b2.xnp = static_cast<float>(n) * b2.p;
  }
  int ix = 0;
  if (b2.xnp <= 30.0f) {
    // Inversion of the distribution function.
    if (first) {
      b2.qn = powi(b2.q, n);
      b2.r = b2.p / b2.q;
      b2.g = b2.r * static_cast<float>(n + 1);
    }
    for (bool done = false; !done;) {
      ix = 0;
      float f = b2.qn;
      float u = uniform();
      done = true;
      while (u >= f) {
        if (ix > 110) {
          done = false;
          break;
        }
        u -= f;
        ++ix;
        f *= b2.g / static_cast<float>(ix) - b2.r;
      }
    }
  } else {
    // BTPE: triangle, parallelogram and exponential tails, with the squeeze
    // and the final test by Stirling corrections.
    if (first) {
      b2.ffm = b2.xnp + b2.p;
      b2.m = static_cast<int>(b2.ffm);
      b2.fm = static_cast<float>(b2.m);
      b2.xnpq = b2.xnp * b2.q;
      b2.p1 = static_cast<float>(static_cast<int>(2.195f * std::sqrt(b2.xnpq) - 4.6f * b2.q)) + 0.5f;
      b2.xm = b2.fm + 0.5f;
      b2.xl = b2.xm - b2.p1;
      b2.xr = b2.xm + b2.p1;
      b2.c = 0.134f + 20.5f / (15.3f + b2.fm);
      float al = (b2.ffm - b2.xl) / (b2.ffm - b2.xl * b2.p);
      b2.xll = al * (1.0f + 0.5f * al);
      al = (b2.xr - b2.ffm) / (b2.xr * b2.q);
      b2.xlr = al * (1.0f + 0.5f * al);
      b2.p2 = b2.p1 * (1.0f + b2.c + b2.c);
      b2.p3 = b2.p2 + b2.c / b2.xll;
      b2.p4 = b2.p3 + b2.c / b2.xlr;
    }
    const float fn = static_cast<float>(n);
    for (;;) {
      const float u = uniform() * b2.p4;
      float v = uniform();
      if (u <= b2.p1) {
        ix = static_cast<int>(b2.xm - b2.p1 * v + u);
        break;
      }
      if (u <= b2.p2) {
        const float xx = b2.xl + (u - b2.p1) / b2.c;
        v = v * b2.c + 1.0f - std::fabs(b2.xm - xx) / b2.p1;
        if (v > 1.0f || v <= 0.0f) continue;
        ix = static_cast<int>(xx);
      } else if (u <= b2.p3) {
        // Tails: a draw of 0 lies infinitely far out and is rejected.
        if (v <= 0.0f) continue;
        const float t = b2.xl + std::log(v) / b2.xll;
        if (t <= -1.0f) continue;  // ix < 0
        ix = static_cast<int>(t);
        v = v * (u - b2.p2) * b2.xll;
      } else {
        if (v <= 0.0f) continue;
        const float t = b2.xr - std::log(v) / b2.xlr;
        if (t >= fn + 1.0f) continue;  // ix > n
        ix = static_cast<int>(t);
        v = v * (u - b2.p3) * b2.xlr;
      }
      const int k = std::abs(ix - b2.m);
      const float fk = static_cast<float>(k);
      if (k <= 20 || fk >= b2.xnpq / 2.0f - 1.0f) {
        // f(ix)/f(m) by the recurrence.
        float f = 1.0f;
        const float r = b2.p / b2.q;
        const float g = (fn + 1.0f) * r;
        if (b2.m < ix) {
          for (int i = b2.m + 1; i <= ix; ++i) f *= g / static_cast<float>(i) - r;
        } else if (b2.m > ix) {
          for (int i = ix + 1; i <= b2.m; ++i) f /= g / static_cast<float>(i) - r;
        }
        if (v <= f) break;
        continue;
      }
      const float amaxp = (fk / b2.xnpq) * ((fk * (fk / 3.0f + 0.625f) + 0.16666667f) / b2.xnpq + 0.5f);
      const float ynorm = -fk * fk / (2.0f * b2.xnpq);
      const float alv = std::log(v);
      if (alv < ynorm - amaxp) break;
      if (alv > ynorm + amaxp) continue;
      const float x1 = static_cast<float>(ix + 1);
      const float f1 = b2.fm + 1.0f;
      const float z = fn + 1.0f - b2.fm;
      const float w = static_cast<float>(n - ix + 1);
      auto phi = [](float y) {
        const float y2 = y * y;
        return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y / 166320.0f;
      };
      const float bound = b2.xm * std::log(f1 / x1) + (fn - static_cast<float>(b2.m) + 0.5f) * std::log(z / w) +
                          static_cast<float>(ix - b2.m) * std::log(w * b2.p / (x1 * b2.q)) + phi(f1) + phi(z) +
                          phi(x1) + phi(w);
      if (alv > bound) continue;
      break;
    }
  }
  ival = pp > 0.5f ? n - ix : ix;
}

void random_neg_binomial(float sk, float p, int& ival) {
  init_err_random();
  if (sk <= 0.0f || p <= 0.0f || p >= 1.0f) {
    set_error("impermissible distribution parameter values");
    return;
  }
  const float q = 1.0f - p;
  float x = 0.0f;
  float st = sk;
  if (p > 0.7f) {
    // Whole part of sk as a sum of geometric deviates.
    const float v = 1.0f / std::log(p);
    const int k = static_cast<int>(st);
    for (int i = 0; i < k; ++i) {
      float r;
      do {
        r = uniform();
      } while (r <= 0.0f);
      x += std::trunc(v * std::log(r));
    }
    st -= static_cast<float>(k);
  }
  const float uln = -std::log(tiny);
  if (st > -uln / std::log(q)) {
    set_error(" P Is Too Large For This Value Of Sk");
    return;
  }
  // Inversion of the remaining power; a draw beyond the rounded sum of the
  // probabilities is drawn again.
  float s;
  for (;;) {
    s = 0.0f;
    float y = std::pow(q, st);
    float g = st;
    float r = uniform();
    while (y <= r && y > 0.0f) {
      r -= y;
      s += 1.0f;
      y = y * p * g / s;
      g += 1.0f;
    }
    if (y > r) break;
  }
  ival = static_cast<int>(x + s + 0.5f);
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

void random_poisson(float mu, int& ival) {
  init_err_random();
  if (!(mu >= 0.0f)) {
    // A count is never negative.
    set_error("Mean Of Poisson Distribution Must Not Be Negative");
    ival = 0;
    return;
  }
  if (mu < 30.0f) {
    gpp_f(mu, ival);
  } else if (mu < 87.0f) {
    gpg_f(mu, 2, 1, ival);
  } else if (mu < 500.0f) {
    gpg_f(mu, 3, 1, ival);
  } else {
    gpg_f(mu, 2, 0, ival);
  }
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
