// math_gen: index sorts, text sort, cubic splines, numerical derivatives and
// smoothing.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "crystlib/otl_math_gen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace crystlib::math_gen {

namespace {

inline void set_error(const char* mess) {
  err_math_gen = true;
  err_mess_math_gen = mess;
}

// Index sort of key(1..n) into ord(1..n); both point at element 1. Returns
// false when the range stack overflows.
template <class K>
bool index_sort(const K* key1, int n, int* ord1) {
  constexpr int kInsertion = 7;  // ranges with r - l < 7 go to straight insertion
  constexpr int kStack = 50;
  const K* key = key1 - 1;  // key[1..n]
  int* o = ord1 - 1;        // o[1..n]
  for (int j = 1; j <= n; ++j) o[j] = j;
  int stack[kStack + 1];
  int top = 0;
  int l = 1, r = n;
  for (;;) {
    if (r - l < kInsertion) {
      for (int j = l + 1; j <= r; ++j) {
        const int t = o[j];
        const K v = key[t];
        int i = j - 1;
        for (; i >= 1; --i) {
          if (key[o[i]] <= v) break;
          o[i + 1] = o[i];
        }
        o[i + 1] = t;
      }
      if (top == 0) return true;
      r = stack[top];
      l = stack[top - 1];
      top -= 2;
    } else {
      // Median of three: key(o(l+1)) <= key(o(l)) <= key(o(r)), pivot o(l).
      const int k = (l + r) / 2;
      std::swap(o[k], o[l + 1]);
      if (key[o[l + 1]] > key[o[r]]) std::swap(o[l + 1], o[r]);
      if (key[o[l]] > key[o[r]]) std::swap(o[l], o[r]);
      if (key[o[l + 1]] > key[o[l]]) std::swap(o[l + 1], o[l]);
      int i = l + 1, j = r;
      const int t = o[l];
      const K v = key[t];
      for (;;) {
        do ++i;
        while (key[o[i]] < v);
        do --j;
        while (key[o[j]] > v);
        if (j < i) break;
        std::swap(o[i], o[j]);
      }
      o[l] = o[j];
      o[j] = t;
      top += 2;
      if (top > kStack) return false;
      // The larger part waits on the stack, the smaller is sorted next.
      if (r - i + 1 >= j - l) {
        stack[top] = r;
        stack[top - 1] = i;
        r = j - 1;
      } else {
        stack[top] = j - 1;
        stack[top - 1] = l;
        l = i;
      }
    }
  }
}

template <class K>
void sort_t(const farray<K, 1>& arr, int n, farray<int, 1>& order) {
  init_err_mathgen();
  if (n <= 0) return;
  if (n > arr.size() || n > order.size()) {
    set_error(" N larger than the key or order array in SORT");
    return;
  }
  if (!index_sort(arr.data(), n, order.data())) set_error(" NSTACK too small in SORT");
}

// Texts compare by unsigned character code, the shorter padded with blanks.
bool text_less(const std::string& a, const std::string& b) {
  const std::size_t len = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < len; ++k) {
    const unsigned char ca = k < a.size() ? static_cast<unsigned char>(a[k]) : ' ';
    const unsigned char cb = k < b.size() ? static_cast<unsigned char>(b[k]) : ' ';
    if (ca != cb) return ca < cb;
  }
  return false;
}

// Hoare's partition of t[1..size] (t points at element 1).
int partition_range(std::string* t1, int size) {
  std::string* t = t1 - 1;
  const std::string x = t[1];
  int i = 0, j = size + 1;
  for (;;) {
    do --j;
    while (text_less(x, t[j]));
    do ++i;
    while (text_less(t[i], x));
    if (i < j) {
      std::swap(t[i], t[j]);
    } else {
      return i == j ? i + 1 : i;
    }
  }
}

// Sorts t[1..size]: partition, then the two parts. The smaller part recurses
// and the larger is looped on, so the depth stays logarithmic even for an
// array already in order (the parts are independent, so the result is that
// of sorting both by recursion).
void sort_text_range(std::string* t, int size) {
  while (size > 1) {
    const int low = partition_range(t, size) - 1;
    const int high = size - low;
    if (low < high) {
      sort_text_range(t, low);
      t += low;
      size = high;
    } else {
      sort_text_range(t + low, high);
      size = low;
    }
  }
}

}  // namespace

void sort_i(const farray<int, 1>& arr, int n, farray<int, 1>& order) { sort_t(arr, n, order); }
void sort_r(const farray<float, 1>& arr, int n, farray<int, 1>& order) { sort_t(arr, n, order); }

void sort_strings(farray<std::string, 1>& arr) { sort_text_range(arr.data(), arr.size()); }

void partition(farray<std::string, 1>& arr, int& marker) {
  // An empty array has nothing to split: the high part starts at 1.
  marker = arr.size() > 0 ? partition_range(arr.data(), arr.size()) : 1;
}

namespace {

// f(s) for each table s < K, written out (no loop over the tables at run
// time, so their terms stay in registers).
template <std::size_t K, class F>
[[gnu::always_inline]] inline void each_table(F&& f) {
  [&]<std::size_t... S>(std::index_sequence<S...>) { (f(S), ...); }(std::make_index_sequence<K>{});
}

// Tridiagonal solution for the second derivatives of K splines on the same
// abscissae (x, y[s], y2[s] point at element 1). A natural end has zero
// second derivative; a clamped end has the given slope. The elimination's
// diagonal terms (sig, p and the forward y2) depend on x and the ends alone:
// formed once for all K tables, each table's own terms from the same values.
template <std::size_t K>
void spline_core(const float* x1, const std::array<const float*, K>& y1, int n, bool natural1, float yp1,
                 bool naturaln, float ypn, const std::array<float*, K>& y21) {
  const float* x = x1 - 1;
  std::array<const float*, K> y;
  std::array<float*, K> y2;
  for (std::size_t s = 0; s < K; ++s) {
    y[s] = y1[s] - 1;
    y2[s] = y21[s] - 1;
  }
  // Every forward term (1..n-1) and u(1..n-1) is written before it is read:
  // no need to clear them. The forward terms go to the first table's y2,
  // each of which the back substitution reads before it writes it.
  std::unique_ptr<float[]> work(new float[static_cast<std::size_t>(n) * K]);
  std::array<float*, K> u;
  for (std::size_t s = 0; s < K; ++s) u[s] = work.get() + static_cast<std::size_t>(n) * s - 1;
  float* fwd = y2[0];
  fwd[1] = natural1 ? 0.0f : -0.5f;
  const float h1 = x[2] - x[1];
  for (std::size_t s = 0; s < K; ++s) u[s][1] = natural1 ? 0.0f : (3.0f / h1) * ((y[s][2] - y[s][1]) / h1 - yp1);
  // The slope of the interval after point i is the one before point i + 1:
  // computed once, it is the same value either way. The previous point's
  // terms stay in registers (no store and reload in the recurrence).
  std::array<float, K> slope_before{}, u_prev;
  for (std::size_t s = 0; s < K; ++s) {
    if (n > 2) slope_before[s] = (y[s][2] - y[s][1]) / h1;
    u_prev[s] = u[s][1];
  }
  float fwd_prev = fwd[1];
  for (int i = 2; i <= n - 1; ++i) {
    const float span = x[i + 1] - x[i - 1], h = x[i + 1] - x[i];
    const float sig = (x[i] - x[i - 1]) / span;
    const float p = sig * fwd_prev + 2.0f;
    fwd_prev = (sig - 1.0f) / p;
    fwd[i] = fwd_prev;
    each_table<K>([&](std::size_t s) {
      const float slope_after = (y[s][i + 1] - y[s][i]) / h;
      u_prev[s] = (6.0f * (slope_after - slope_before[s]) / span - sig * u_prev[s]) / p;
      u[s][i] = u_prev[s];
      slope_before[s] = slope_after;
    });
  }
  const float qn = naturaln ? 0.0f : 0.5f, hn = x[n] - x[n - 1];
  const float denominator = qn * fwd[n - 1] + 1.0f;
  std::array<float, K> next;
  for (std::size_t s = 0; s < K; ++s) {
    const float un = naturaln ? 0.0f : (3.0f / hn) * (ypn - (y[s][n] - y[s][n - 1]) / hn);
    next[s] = (un - qn * u[s][n - 1]) / denominator;
  }
  for (std::size_t s = 0; s < K; ++s) y2[s][n] = next[s];
  for (int k = n - 1; k >= 1; --k) {
    const float f = fwd[k];
    each_table<K>([&](std::size_t s) { y2[s][k] = next[s] = f * next[s] + u[s][k]; });
  }
}

// Bisection for the interval klo, klo + 1 that holds xv (xa points at
// element 1).
int interval_core(const float* xa1, int n, float xv) {
  const float* xa = xa1 - 1;
  int klo = 1, khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa[k] > xv)
      khi = k;
    else
      klo = k;
  }
  return klo;
}

// The terms of the spline formula at xv on the interval klo, klo + 1 that
// come from the abscissae alone: the same for every table on them.
struct spline_weights {
  int klo;
  float a, b, cubic_a, cubic_b, h2;
};
[[gnu::always_inline]] inline spline_weights weights_at(const float* xa1, int klo, float xv) {
  const float* xa = xa1 - 1;
  const float h = xa[klo + 1] - xa[klo];
  const float a = (xa[klo + 1] - xv) / h;
  const float b = (xv - xa[klo]) / h;
  return {klo, a, b, a * a * a - a, b * b * b - b, h * h};
}
// The spline's value with those terms (ya, y2a point at element 1). One
// compiled body for every caller: where a NaN meets another NaN, the one that
// comes out depends on the order of the operands the compiler picks, so
// splint and splint_ordered give the same NaN only through the same code.
[[gnu::noinline]] float value_with(const spline_weights& w, const float* ya1, const float* y2a1) {
  const float* ya = ya1 - 1;
  const float* y2a = y2a1 - 1;
  const int klo = w.klo, khi = klo + 1;
  return w.a * ya[klo] + w.b * ya[khi] + (w.cubic_a * y2a[klo] + w.cubic_b * y2a[khi]) * w.h2 / 6.0f;
}

// Spline value at xv on the interval klo, klo + 1 (arrays point at element 1).
float splint_on(const float* xa1, const float* ya1, const float* y2a1, int klo, float xv) {
  return value_with(weights_at(xa1, klo, xv), ya1, y2a1);
}

// What one pass over the abscissae tells splint_ordered (xa points at element
// 1): whether they do not decrease, and whether every interval has a width
// whose square is finite. With the values' own check below, it says whether
// at each abscissa the spline formula gives the data value itself, to the
// bit. There the weights are 1 and 0 and the cubic terms vanish, so it does
// unless a zero weight meets an infinite or NaN value (0 * inf is NaN), an
// interval has no width or its h * h overflows, or the data value is -0 (the
// zero terms added to it give +0). Four points at a time where SSE2 is there,
// without branches.
struct abscissae_shape {
  bool ordered;
  bool spacing_fine;
};
abscissae_shape shape_of(const float* xa1, int n) {
  const float* xa = xa1 - 1;
  constexpr float inf = std::numeric_limits<float>::infinity();
  bool ordered = true, fine = true;
  int k = 1;
#if defined(__SSE2__)
  {
    const __m128 vinf = _mm_set1_ps(inf), zero = _mm_setzero_ps();
    __m128 up = _mm_castsi128_ps(_mm_set1_epi32(-1)), wide = up;
    for (; k + 4 <= n; k += 4) {
      const __m128 lo = _mm_loadu_ps(xa + k), hi = _mm_loadu_ps(xa + k + 1);
      const __m128 h = _mm_sub_ps(hi, lo);
      up = _mm_and_ps(up, _mm_cmple_ps(lo, hi));
      wide = _mm_and_ps(wide, _mm_and_ps(_mm_cmpgt_ps(h, zero), _mm_cmplt_ps(_mm_mul_ps(h, h), vinf)));
    }
    ordered = _mm_movemask_ps(up) == 0xF;
    fine = _mm_movemask_ps(wide) == 0xF;
  }
#endif
  for (; k < n; ++k) {
    const float h = xa[k + 1] - xa[k];
    ordered &= xa[k] <= xa[k + 1];
    fine = fine && h > 0.0f && h * h < inf;
  }
  return {ordered, fine};
}
// The values' part (ya, y2a point at element 1): every data value and second
// derivative finite, and no data value -0.
bool values_fine(const float* ya1, const float* y2a1, int n) {
  const float* ya = ya1 - 1;
  const float* y2a = y2a1 - 1;
  constexpr float inf = std::numeric_limits<float>::infinity();
  bool fine = true;
  int k = 1;
#if defined(__SSE2__)
  {
    const __m128 vinf = _mm_set1_ps(inf);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128i minus_zero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128i negzero = _mm_setzero_si128();
    for (; k + 3 <= n; k += 4) {
      const __m128 v = _mm_loadu_ps(ya + k), d = _mm_loadu_ps(y2a + k);
      finite = _mm_and_ps(finite, _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(v, magnitude), vinf),
                                             _mm_cmplt_ps(_mm_and_ps(d, magnitude), vinf)));
      negzero = _mm_or_si128(negzero, _mm_cmpeq_epi32(_mm_castps_si128(v), minus_zero));
    }
    fine = _mm_movemask_ps(finite) == 0xF && _mm_movemask_epi8(negzero) == 0;
  }
#endif
  for (; k <= n; ++k)
    fine = fine && std::abs(ya[k]) < inf && std::abs(y2a[k]) < inf && std::bit_cast<std::uint32_t>(ya[k]) != 0x80000000u;
  return fine;
}

// Spline value at xv (arrays point at element 1).
float splint_core(const float* xa1, const float* ya1, const float* y2a1, int n, float xv) {
  return splint_on(xa1, ya1, y2a1, interval_core(xa1, n, xv), xv);
}

// splint's values of K tables on the same abscissae x1 (element 1) at xv[i],
// i < count, into y[s][i]. The interval and the formula's terms that come
// from x are found once for all the tables.
template <std::size_t K>
void splint_ordered_core(const float* x1, const std::array<const float*, K>& ya1,
                         const std::array<const float*, K>& y2a1, int n, std::span<const float> xv, std::size_t count,
                         const std::array<float*, K>& y) {
  const float* x = x1 - 1;
  // Where the table does not decrease, "x(k) > xv" holds from some k on, so
  // the bisection's interval is the one klo in [1, n - 1] with x(klo) <= xv
  // (or klo = 1) and x(klo + 1) > xv (or klo = n - 1): a walk from the last
  // interval reaches it. Otherwise (or for a NaN) the bisection itself.
  const abscissae_shape shape = shape_of(x1, n);
  if (!shape.ordered) {
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t s = 0; s < K; ++s) y[s][i] = splint_core(x1, ya1[s], y2a1[s], n, xv[i]);
    return;
  }
  std::array<bool, K> knots;
  std::array<const float*, K> yv;
  for (std::size_t s = 0; s < K; ++s) {
    knots[s] = shape.spacing_fine && values_fine(ya1[s], y2a1[s], n);
    yv[s] = ya1[s] - 1;
  }
  // The walk keeps a pointer at x(klo), between x(1) and x(n - 1).
  const float* const first = x + 1;
  const float* const last = x + (n - 1);
  const float* at = first;
  for (std::size_t i = 0; i < count; ++i) {
    const float v = xv[i];
    if (std::isnan(v)) {
      for (std::size_t s = 0; s < K; ++s) y[s][i] = splint_core(x1, ya1[s], y2a1[s], n, v);
      continue;
    }
    while (at < last && !(at[1] > v)) ++at;
    while (at > first && *at > v) --at;
    const int klo = static_cast<int>(at - x);
    // A grid on the table's own abscissae (the common case of a pattern
    // resampled on its step) lands on its points: their data values.
    const int point = v == x[klo] ? klo : v == x[klo + 1] ? klo + 1 : 0;
    if (point != 0) {
      each_table<K>([&](std::size_t s) { y[s][i] = knots[s] ? yv[s][point] : splint_on(x1, ya1[s], y2a1[s], klo, v); });
      continue;
    }
    const spline_weights w = weights_at(x1, klo, v);
    each_table<K>([&](std::size_t s) { y[s][i] = value_with(w, ya1[s], y2a1[s]); });
  }
}

// n within [nmin, smallest size of the arrays]?
template <class... A>
bool points_fit(int n, int nmin, const A&... arrays) {
  return n >= nmin && ((n <= arrays.size()) && ...);
}

}  // namespace

void spline(const farray<float, 1>& x, const farray<float, 1>& y, int n, float yp1, float ypn, farray<float, 1>& y2) {
  if (!points_fit(n, 2, x, y, y2)) {
    set_error(" Spline: the number of points is below 2 or beyond the arrays");
    return;
  }
  spline_core<1>(x.data(), {y.data()}, n, yp1 > spline_natural_threshold, yp1, ypn > spline_natural_threshold, ypn,
                 {y2.data()});
}

void spline_both(const farray<float, 1>& x, const farray<float, 1>& ya, const farray<float, 1>& yb, int n, float yp1,
                 float ypn, farray<float, 1>& y2a, farray<float, 1>& y2b) {
  if (!points_fit(n, 2, x, ya, yb, y2a, y2b)) {
    set_error(" Spline: the number of points is below 2 or beyond the arrays");
    return;
  }
  spline_core<2>(x.data(), {ya.data(), yb.data()}, n, yp1 > spline_natural_threshold, yp1,
                 ypn > spline_natural_threshold, ypn, {y2a.data(), y2b.data()});
}

void splint(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a, int n, float xv,
            float& y) {
  if (!points_fit(n, 2, xa, ya, y2a)) {
    set_error(" Splint: the number of points is below 2 or beyond the arrays");
    y = 0.0f;
    return;
  }
  y = splint_core(xa.data(), ya.data(), y2a.data(), n, xv);
}

int spline_interval(const farray<float, 1>& xa, int n, float xv) { return interval_core(xa.data(), n, xv); }

void splint_ordered(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a, int n,
                    std::span<const float> xv, std::span<float> y) {
  if (!points_fit(n, 2, xa, ya, y2a)) {
    set_error(" Splint: the number of points is below 2 or beyond the arrays");
    std::fill(y.begin(), y.end(), 0.0f);
    return;
  }
  splint_ordered_core<1>(xa.data(), {ya.data()}, {y2a.data()}, n, xv, std::min(xv.size(), y.size()), {y.data()});
}

void splint_ordered_both(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a,
                         const farray<float, 1>& yb, const farray<float, 1>& y2b, int n, std::span<const float> xv,
                         std::span<float> outa, std::span<float> outb) {
  if (!points_fit(n, 2, xa, ya, y2a, yb, y2b)) {
    set_error(" Splint: the number of points is below 2 or beyond the arrays");
    std::fill(outa.begin(), outa.end(), 0.0f);
    std::fill(outb.begin(), outb.end(), 0.0f);
    return;
  }
  splint_ordered_core<2>(xa.data(), {ya.data(), yb.data()}, {y2a.data(), y2b.data()}, n, xv,
                         std::min({xv.size(), outa.size(), outb.size()}), {outa.data(), outb.data()});
}

void second_derivative(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& d2y) {
  if (!points_fit(n, 2, x, y, d2y)) {
    set_error(" Second_Derivative: the number of points is below 2 or beyond the arrays");
    return;
  }
  // Both ends clamped to the slopes of the end intervals, whatever their size.
  const float s1 = (y(2) - y(1)) / (x(2) - x(1));
  const float sn = (y(n) - y(n - 1)) / (x(n) - x(n - 1));
  spline_core<1>(x.data(), {y.data()}, n, false, s1, false, sn, {d2y.data()});
}

void first_derivative(const farray<float, 1>& x, const farray<float, 1>& y, int n, const farray<float, 1>& d2y,
                      farray<float, 1>& d1y) {
  if (!points_fit(n, 2, x, y, d2y, d1y)) {
    set_error(" First_Derivative: the number of points is below 2 or beyond the arrays");
    return;
  }
  // On strictly increasing abscissae the interval of each evaluation point
  // lies next to that of the previous one: a walk from there finds the same
  // interval as the bisection, at a fraction of its cost on long patterns.
  const float* xa = x.data() - 1;
  bool increasing = true;
  {
    int i = 2;
#if defined(__SSE2__)
    // Four comparisons at a time, a block of them before each test.
    while (i + 4 <= n + 1 && increasing) {
      const int end = std::min(n + 1, i + 1024);
      __m128 up = _mm_castsi128_ps(_mm_set1_epi32(-1));
      for (; i + 4 <= end; i += 4) up = _mm_and_ps(up, _mm_cmpgt_ps(_mm_loadu_ps(xa + i), _mm_loadu_ps(xa + i - 1)));
      increasing = _mm_movemask_ps(up) == 0xF;
    }
#endif
    for (; i <= n && increasing; ++i) increasing = xa[i] > xa[i - 1];
  }
  if (!increasing) {
    for (int i = 1; i <= n; ++i) {
      const float s = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
      const float h = s / 2.0f;
      const float lo = splint_core(x.data(), y.data(), d2y.data(), n, x(i) - h);
      const float hi = splint_core(x.data(), y.data(), d2y.data(), n, x(i) + h);
      d1y(i) = (hi - lo) / s;
    }
    return;
  }
  const float* ya = y.data() - 1;
  const float* y2a = d2y.data() - 1;
  float* d1 = d1y.data() - 1;
  // The interval the bisection gives for xv: the last k of 1..n-1 with
  // xa[k] <= xv, or 1 when there is none.
  auto walk = [&](int k, float xv) {
    while (k > 1 && xa[k] > xv) --k;
    while (k < n - 1 && xa[k + 1] <= xv) ++k;
    return k;
  };
  auto value = [&](int klo, float xv) {
    const int khi = klo + 1;
    const float h = xa[khi] - xa[klo];
    const float a = (xa[khi] - xv) / h;
    const float b = (xv - xa[klo]) / h;
    return a * ya[klo] + b * ya[khi] + ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0f;
  };
  int klo = 1, khi = 1;
  const auto one_point = [&](int i) {
    const float s = i < n ? xa[i + 1] - xa[i] : xa[n] - xa[n - 1];
    const float h = s / 2.0f;
    klo = walk(klo, xa[i] - h);
    khi = walk(khi, xa[i] + h);
    d1[i] = (value(khi, xa[i] + h) - value(klo, xa[i] - h)) / s;
  };
  int i = 1;
#if defined(__SSE2__)
  // Points 2 .. n - 1, four at a time: where the half interval around point i
  // stays within [x(i-1), x(i+1)) (a regular grid), the two evaluations fall
  // in the intervals i-1 and i, which are those the walk gives; those four
  // points are computed together by the same operations as one_point (half
  // of s by a product with 0.5, which is exact like the division by 2).
  // Elsewhere the points go one by one.
  if (n >= 4) {
    one_point(i++);
    const __m128 half = _mm_set1_ps(0.5f);
    const auto value4 = [](__m128 xl, __m128 xh, __m128 yl, __m128 yh, __m128 y2l, __m128 y2h, __m128 xv) {
      const __m128 h = _mm_sub_ps(xh, xl);
      const __m128 a = _mm_div_ps(_mm_sub_ps(xh, xv), h);
      const __m128 b = _mm_div_ps(_mm_sub_ps(xv, xl), h);
      const __m128 a3 = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(a, a), a), a);
      const __m128 b3 = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(b, b), b), b);
      const __m128 lin = _mm_add_ps(_mm_mul_ps(a, yl), _mm_mul_ps(b, yh));
      const __m128 cub = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(a3, y2l), _mm_mul_ps(b3, y2h)), _mm_mul_ps(h, h));
      return _mm_add_ps(lin, _mm_div_ps(cub, _mm_set1_ps(6.0f)));
    };
    for (; i + 3 <= n - 1; i += 4) {
      const __m128 xm = _mm_loadu_ps(xa + i - 1), x0 = _mm_loadu_ps(xa + i), xp = _mm_loadu_ps(xa + i + 1);
      const __m128 s = _mm_sub_ps(xp, x0);
      const __m128 h = _mm_mul_ps(s, half);
      const __m128 lo = _mm_sub_ps(x0, h), hi = _mm_add_ps(x0, h);
      // The walk's intervals: x(i-1) <= lo < x(i) and x(i) <= hi < x(i+1).
      const __m128 fits = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(xm, lo), _mm_cmplt_ps(lo, x0)),
                                     _mm_and_ps(_mm_cmple_ps(x0, hi), _mm_cmplt_ps(hi, xp)));
      if (_mm_movemask_ps(fits) != 0xF) {
        for (int k = 0; k < 4; ++k) one_point(i + k);
        continue;
      }
      const __m128 ym = _mm_loadu_ps(ya + i - 1), y0 = _mm_loadu_ps(ya + i), yp = _mm_loadu_ps(ya + i + 1);
      const __m128 y2m = _mm_loadu_ps(y2a + i - 1), y20 = _mm_loadu_ps(y2a + i), y2p = _mm_loadu_ps(y2a + i + 1);
      const __m128 vhi = value4(x0, xp, y0, yp, y20, y2p, hi);
      const __m128 vlo = value4(xm, x0, ym, y0, y2m, y20, lo);
      _mm_storeu_ps(d1 + i, _mm_div_ps(_mm_sub_ps(vhi, vlo), s));
      klo = i + 2;
      khi = i + 3;
    }
  }
#endif
  for (; i <= n; ++i) one_point(i);
}

void smoothing_proc(farray<float, 1>& y, int n, int niter, farray<float, 1>* ys) {
  if (!points_fit(n, 6, y) || (ys && ys->size() < n)) {
    set_error(" Smoothing_Proc: the number of points is below 6 or beyond the arrays");
    return;
  }
  if (niter <= 0) return;
  constexpr float r32 = 1.0f / 32.0f, r31 = 1.0f / 31.0f, r26 = 1.0f / 26.0f, r16 = 1.0f / 16.0f;
  std::unique_ptr<float[]> work(new float[static_cast<std::size_t>(n)]);
  float* w = work.get() - 1;
  float* out = (ys ? ys->data() : y.data()) - 1;
  const float* in = y.data() - 1;  // the first pass reads y, later ones the previous pass
  // Each pass reads one buffer whole and writes the other, so the passes
  // alternate between the work array and out, the last one writing out;
  // y itself is never written while a pass reads it: when out is y and the
  // number of passes is odd, the last pass goes to the work array and is
  // copied.
  const bool in_place = out == in;
  for (int it = 0; it < niter; ++it) {
    float* t = in_place && niter % 2 == 1 ? (it % 2 == 0 ? w : out) : ((niter - it) % 2 == 1 ? out : w);
    int i = 4;
#if defined(__SSE2__)
    const __m128 c5 = _mm_set1_ps(5.0f), c10 = _mm_set1_ps(10.0f), c32 = _mm_set1_ps(r32);
    for (; i + 3 <= n - 3; i += 4) {
      __m128 v = _mm_add_ps(_mm_loadu_ps(in + i - 3), _mm_mul_ps(c5, _mm_loadu_ps(in + i - 2)));
      v = _mm_add_ps(v, _mm_mul_ps(c10, _mm_loadu_ps(in + i - 1)));
      v = _mm_add_ps(v, _mm_mul_ps(c10, _mm_loadu_ps(in + i + 1)));
      v = _mm_add_ps(v, _mm_mul_ps(c5, _mm_loadu_ps(in + i + 2)));
      v = _mm_add_ps(v, _mm_loadu_ps(in + i + 3));
      _mm_storeu_ps(t + i, _mm_mul_ps(v, c32));
    }
#endif
    for (; i <= n - 3; ++i)
      t[i] = (in[i - 3] + 5.0f * in[i - 2] + 10.0f * in[i - 1] + 10.0f * in[i + 1] + 5.0f * in[i + 2] + in[i + 3]) *
             r32;
    t[1] = (10.0f * in[2] + 5.0f * in[3] + in[4]) * r16;
    t[2] = (10.0f * in[1] + 10.0f * in[3] + 5.0f * in[4] + in[5]) * r26;
    t[3] = (5.0f * in[1] + 10.0f * in[2] + 10.0f * in[4] + 5.0f * in[5] + in[6]) * r31;
    t[n - 2] = (5.0f * in[n] + 10.0f * in[n - 1] + 10.0f * in[n - 3] + 5.0f * in[n - 4] + in[n - 5]) * r31;
    t[n - 1] = (10.0f * in[n] + 10.0f * in[n - 2] + 5.0f * in[n - 3] + in[n - 4]) * r26;
    t[n] = (10.0f * in[n - 1] + 5.0f * in[n - 2] + in[n - 3]) * r16;
    in = t;
  }
  if (in != out) std::copy(in + 1, in + n + 1, out + 1);
}

}  // namespace crystlib::math_gen
