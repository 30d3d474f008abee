// math_gen: Bessel functions, factorial, divisors and multiples, hypotenuse.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "crystlib/otl_math_gen.h"

namespace crystlib::math_gen {

namespace {

// Coefficients of the rational approximations (argument y = x^2) and of the
// asymptotic forms (y = (8/|x|)^2), J0 and J1.
struct bessel_coeffs {
  double r[6], s[6], p[5], q[5];
};
constexpr bessel_coeffs kJ0 = {
    {57568490574.0, -13362590354.0, 651619640.7, -11214424.18, 77392.33017, -184.9052456},
    {57568490411.0, 1029532985.0, 9494680.718, 59272.64853, 267.8532712, 1.0},
    {1.0, -0.001098628627, 2.734510407E-5, -2.073370639E-6, 2.093887211E-7},
    // The last term is held at 32-bit precision.
    {-0.01562499995, 1.430488765E-4, -6.911147651E-6, 7.621095161E-7, static_cast<double>(-9.34945152E-8f)}};
constexpr bessel_coeffs kJ1 = {
    {72362614232.0, -7895059235.0, 242396853.1, -2972611.439, 15704.4826, -30.16036606},
    {144725228442.0, 2300535178.0, 18583304.74, 99447.43394, 376.9991397, 1.0},
    {1.0, 0.00183105, -3.516396496E-5, 2.457520174E-6, -2.40337019E-7},
    {0.04687499995, -2.002690873E-4, 8.449199096E-6, -8.8228987E-7, 1.05787412E-7}};

constexpr float kSmallArg = 1.0E-5f;
constexpr float kBreak = 8.0f;
constexpr float kPhaseJ0 = 0.785398164f;
constexpr float kPhaseJ1 = 2.356194491f;
constexpr float kTwoOverPi = 0.636619772f;

inline double poly6(const double* c, double y) {
  return c[0] + y * (c[1] + y * (c[2] + y * (c[3] + y * (c[4] + y * c[5]))));
}
inline double poly5(const double* c, double y) {
  return c[0] + y * (c[1] + y * (c[2] + y * (c[3] + y * c[4])));
}

// Asymptotic form for |x| >= 8: sqrt(2/(pi ax)) (cos(xx) P - z sin(xx) Q).
inline float bessel_asymptotic(const bessel_coeffs& c, float ax, float phase) {
  const float z = kBreak / ax;
  const double y = static_cast<double>(z * z);
  const float xx = ax - phase;
  const double p = poly5(c.p, y);
  const double q = poly5(c.q, y);
  const float amp = std::sqrt(kTwoOverPi / ax);
  return static_cast<float>(amp * (std::cos(xx) * p - (z * std::sin(xx)) * q));
}

inline void set_error(const char* mess) {
  err_math_gen = true;
  err_mess_math_gen = mess;
}

constexpr long long kIntMax = std::numeric_limits<int>::max();

}  // namespace

float bessj0(float x) {
  const float ax = std::fabs(x);
  if (ax < kSmallArg) return 1.0f;
  if (ax < kBreak) {
    const double y = static_cast<double>(x * x);
    return static_cast<float>(poly6(kJ0.r, y) / poly6(kJ0.s, y));
  }
  return bessel_asymptotic(kJ0, ax, kPhaseJ0);
}

float bessj1(float x) {
  const float ax = std::fabs(x);
  if (ax < kSmallArg) return 0.0f;
  if (ax < kBreak) {
    const double y = static_cast<double>(x * x);
    return static_cast<float>(x * poly6(kJ1.r, y) / poly6(kJ1.s, y));
  }
  const float v = bessel_asymptotic(kJ1, ax, kPhaseJ1);
  return x < 0.0f ? -v : v;
}

namespace {
// Jn(x) for an order n >= 0, widened so that the order 2^31 of bessj(-2^31, x)
// is representable.
float bessj_order(long long n, float x) {
  if (n == 0) return bessj0(x);
  if (n == 1) return bessj1(x);
  const float ax = std::fabs(x);
  if (ax == 0.0f) return 0.0f;

  constexpr float kBigNo = 1.0E10f;
  constexpr float kBigNi = 1.0E-10f;
  const float tox = 2.0f / ax;
  float value;
  if (ax > static_cast<float>(n)) {
    // Upward recurrence from J0 and J1.
    float bjm = bessj0(ax);
    float bj = bessj1(ax);
    for (long long j = 1; j <= n - 1; ++j) {
      const float bjp = static_cast<float>(j) * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    value = bj;
  } else {
    // Miller's downward recurrence from an even starting order m, normalised
    // by J0 + 2 (J2 + J4 + ...) = 1.
    const long long m = 2 * ((n + static_cast<long long>(std::sqrt(40.0f * static_cast<float>(n)))) / 2);
    float ans = 0.0f, sum = 0.0f, bjp = 0.0f, bj = 1.0f;
    bool jsum = false;
    for (long long j = m; j >= 1; --j) {
      const float bjm = static_cast<float>(j) * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      if (std::fabs(bj) > kBigNo) {
        bj *= kBigNi;
        bjp *= kBigNi;
        ans *= kBigNi;
        sum *= kBigNi;
      }
      if (jsum) sum += bj;
      jsum = !jsum;
      if (j == n) ans = bjp;
    }
    sum = 2.0f * sum - bj;
    value = ans / sum;
  }
  return (x < 0.0f && (n % 2) == 1) ? -value : value;
}
}  // namespace

float bessj(int n, float x) {
  if (n >= 0) return bessj_order(n, x);
  // J-n(x) = (-1)^n Jn(x).
  const long long order = -static_cast<long long>(n);
  const float v = bessj_order(order, x);
  return (order % 2 != 0) ? -v : v;
}

int factorial(int n) {
  if (n < -12 || n > 12) {
    set_error(" Factorial: the factorial of an argument beyond 12 exceeds the integer range");
    return 0;
  }
  const int k = std::abs(n);
  int f = 1;
  for (int i = 2; i <= k; ++i) f *= i;
  return f;
}

namespace {
long long gcd_ll(long long u, long long v) {
  while (v != 0) {
    const long long r = u % v;
    u = v;
    v = r;
  }
  return u;
}
}  // namespace

int pgcd(int a, int b) {
  long long u = std::llabs(static_cast<long long>(a));
  long long v = std::llabs(static_cast<long long>(b));
  if (v > u) std::swap(u, v);
  const long long g = gcd_ll(u, v);
  if (g > kIntMax) {
    set_error(" Pgcd: the greatest common divisor exceeds the integer range");
    return 0;
  }
  return static_cast<int>(g);
}

int ppcm(int a, int b) {
  const int u = a > b ? a : b;
  const int v = a > b ? b : a;
  if (v <= 1) return u;
  // Both arguments are at least 2: lcm = u / gcd(u, v) * v, formed in 64 bits
  // (the same multiple a trial division builds, without its cost for large
  // primes).
  const long long l = static_cast<long long>(u) / gcd_ll(u, v) * static_cast<long long>(v);
  if (l > kIntMax) {
    set_error(" Ppcm: the least common multiple exceeds the integer range");
    return 0;
  }
  return static_cast<int>(l);
}

namespace {
template <class T>
T pythag_t(T a, T b) {
  const T ax = std::fabs(a);
  const T bx = std::fabs(b);
  if (ax > bx) {
    const T r = bx / ax;
    const T root = std::sqrt(T(1) + r * r);
    return ax * root;
  }
  if (bx < std::numeric_limits<T>::min()) return T(0);
  const T r = ax / bx;
  const T root = std::sqrt(T(1) + r * r);
  return bx * root;
}
}  // namespace

float pythag_sp(float a, float b) { return pythag_t(a, b); }
double pythag_dp(double a, double b) { return pythag_t(a, b); }

}  // namespace crystlib::math_gen
