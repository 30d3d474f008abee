// Module tqn_xspace: x spaces, the loading check, conversions and the
// wavelength and DTT1/DTT2 checks.
#include "plotter_gl/tqn_xspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "crystlib/cpu_features.h"
#include "crystlib/ftext.h"
#include "plotter_gl/tqn_xspace_math.h"
#include "crystlib/otl_io_mess.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_xspace {

namespace pg = tqn_param_global;
namespace wi = winteracter;
using crystlib::rtrim;

namespace {

constexpr char CR = '\r';


// A column as wide as `width` characters: the grid's columns then share the
// width of a narrow dialog, each as wide as its header, and none is cut.
platform::kit::grid_column column(int kind, std::string label, int width) {
  platform::kit::grid_column c;
  c.kind = kind;
  c.width = width;
  c.label = std::move(label);
  return c;
}

constexpr float big = std::numeric_limits<float>::max();

// Applies f to the n values of v (reversing their order when asked) and
// returns their extremes, all in one pass.
#if defined(TQN_XSPACE_SIMD)
// A map with a four-lane form: vec gives the four images and, in ok, the
// lanes it computed; the others are taken one by one from the map itself.
template <class F>
concept four_lane_map = requires(const F& f, __m128 v, int& ok) {
  f.vec(v, ok);
};

template <class F>
inline __m128 map4(const F& f, __m128 v) {
  int ok = 0;
  __m128 r = f.vec(v, ok);
  if (ok != 0xF) {
    alignas(16) float in[4], out[4];
    _mm_store_ps(in, v);
    _mm_store_ps(out, r);
    for (int k = 0; k < 4; ++k)
      if (!(ok & (1 << k))) out[k] = f(in[k]);
    r = _mm_load_ps(out);
  }
  return r;
}

inline __m128 reversed4(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Smallest and largest lane; NaN lanes (marked points) are never taken, as
// _mm_min_ps and _mm_max_ps give their second operand for a NaN.
inline void fold4(__m128 lo4, __m128 hi4, float& lo, float& hi) {
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo4);
  _mm_store_ps(h, hi4);
  for (int k = 0; k < 4; ++k) {
    lo = std::min(lo, l[k]);
    hi = std::max(hi, h[k]);
  }
}
#endif

#if defined(TQN_XSPACE_AVX)
// The same with eight lanes where the processor has AVX.
template <class F>
concept eight_lane_map = requires(const F& f, __m256 v, int& ok) {
  f.vec8(v, ok);
};

bool have_avx() {
  static const bool yes = crystlib::cpu::has(crystlib::cpu::feature::avx);
  return yes;
}

template <class F>
TQN_AVX inline __m256 map8(const F& f, __m256 v) {
  int ok = 0;
  __m256 r = f.vec8(v, ok);
  if (ok != 0xFF) {
    alignas(32) float in[8], out[8];
    _mm256_store_ps(in, v);
    _mm256_store_ps(out, r);
    for (int k = 0; k < 8; ++k)
      if (!(ok & (1 << k))) out[k] = f(in[k]);
    r = _mm256_load_ps(out);
  }
  return r;
}

TQN_AVX inline __m256 reversed8(__m256 v) {
  const __m256 s = _mm256_permute2f128_ps(v, v, 1);  // the two halves exchanged
  return _mm256_shuffle_ps(s, s, _MM_SHUFFLE(0, 1, 2, 3));
}

#endif

// The arrays a reversing sweep carries along with x: y (whose extremes it
// takes) and up to four more 32-bit arrays it only reverses; null where the
// profile has none.
struct riders {
  float* y = nullptr;
  std::array<std::uint32_t*, 4> plain{};
  int nplain = 0;
  void add(std::uint32_t* a) { plain[static_cast<size_t>(nplain++)] = a; }
};

#if defined(TQN_XSPACE_SIMD)
inline __m128 load4(const std::uint32_t* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
inline void store4(std::uint32_t* p, __m128 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v)); }
#endif
#if defined(TQN_XSPACE_AVX)
TQN_AVX inline __m256 load8(const std::uint32_t* p) {
  return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
TQN_AVX inline void store8(std::uint32_t* p, __m256 v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_castps_si256(v));
}
#endif

// The values from each end of a reversing sweep of x (mapped by f) and its
// riders, eight or four at a time: the positions i and j are those of all
// the arrays, so each array meets the same lanes and the same rest as it
// would in a sweep of its own (the same extremes to the bit, signed zeros
// included), while the work of x's map and the memory traffic of the others
// go on together. f must have both vector forms.
#if defined(TQN_XSPACE_AVX)
TQN_AVX inline void fold8(__m256 lo8, __m256 hi8, float& lo, float& hi) {
  alignas(32) float l[8], h[8];
  _mm256_store_ps(l, lo8);
  _mm256_store_ps(h, hi8);
  for (int k = 0; k < 8; ++k) {
    lo = std::min(lo, l[k]);
    hi = std::max(hi, h[k]);
  }
}

template <class F>
TQN_AVX void sweep_ends8(float* x, const F& f, riders& r, int& i, int& j, float& xlo, float& xhi, float& ylo,
                         float& yhi) {
  __m256 xlo8 = _mm256_set1_ps(big), xhi8 = _mm256_set1_ps(-big), ylo8 = xlo8, yhi8 = xhi8;
  for (; j - i + 1 >= 16; i += 8, j -= 8) {
    if (x) {
      const __m256 a = map8(f, _mm256_loadu_ps(x + i)), b = map8(f, _mm256_loadu_ps(x + j - 7));
      _mm256_storeu_ps(x + i, reversed8(b));
      _mm256_storeu_ps(x + j - 7, reversed8(a));
      xlo8 = _mm256_min_ps(a, _mm256_min_ps(b, xlo8));
      xhi8 = _mm256_max_ps(a, _mm256_max_ps(b, xhi8));
    }
    if (r.y) {
      const __m256 a = _mm256_loadu_ps(r.y + i), b = _mm256_loadu_ps(r.y + j - 7);
      _mm256_storeu_ps(r.y + i, reversed8(b));
      _mm256_storeu_ps(r.y + j - 7, reversed8(a));
      ylo8 = _mm256_min_ps(a, _mm256_min_ps(b, ylo8));
      yhi8 = _mm256_max_ps(a, _mm256_max_ps(b, yhi8));
    }
    for (int k = 0; k < r.nplain; ++k) {
      std::uint32_t* v = r.plain[static_cast<size_t>(k)];
      const __m256 a = load8(v + i), b = load8(v + j - 7);
      store8(v + i, reversed8(b));
      store8(v + j - 7, reversed8(a));
    }
  }
  fold8(xlo8, xhi8, xlo, xhi);
  fold8(ylo8, yhi8, ylo, yhi);
}
#endif

#if defined(TQN_XSPACE_SIMD)
template <class F>
void sweep_ends4(float* x, const F& f, riders& r, int& i, int& j, float& xlo, float& xhi, float& ylo, float& yhi) {
  // xlo .. yhi come in at big and -big (the lanes folded as map_array folds them).
  __m128 xlo4 = _mm_set1_ps(big), xhi4 = _mm_set1_ps(-big), ylo4 = xlo4, yhi4 = xhi4;
  for (; j - i + 1 >= 8; i += 4, j -= 4) {
    if (x) {
      const __m128 a = map4(f, _mm_loadu_ps(x + i)), b = map4(f, _mm_loadu_ps(x + j - 3));
      _mm_storeu_ps(x + i, reversed4(b));
      _mm_storeu_ps(x + j - 3, reversed4(a));
      xlo4 = _mm_min_ps(a, _mm_min_ps(b, xlo4));
      xhi4 = _mm_max_ps(a, _mm_max_ps(b, xhi4));
    }
    if (r.y) {
      const __m128 a = _mm_loadu_ps(r.y + i), b = _mm_loadu_ps(r.y + j - 3);
      _mm_storeu_ps(r.y + i, reversed4(b));
      _mm_storeu_ps(r.y + j - 3, reversed4(a));
      ylo4 = _mm_min_ps(a, _mm_min_ps(b, ylo4));
      yhi4 = _mm_max_ps(a, _mm_max_ps(b, yhi4));
    }
    for (int k = 0; k < r.nplain; ++k) {
      std::uint32_t* v = r.plain[static_cast<size_t>(k)];
      const __m128 a = load4(v + i), b = load4(v + j - 3);
      store4(v + i, reversed4(b));
      store4(v + j - 3, reversed4(a));
    }
  }
  fold4(xlo4, xhi4, xlo, xhi);
  fold4(ylo4, yhi4, ylo, yhi);
}
#endif

// Whether a map has every vector form the machine's sweeps use, so that x
// can share its sweep with the riders.
template <class F>
constexpr bool sweeps_with_riders() {
#if defined(TQN_XSPACE_AVX)
  return four_lane_map<F> && eight_lane_map<F>;
#elif defined(TQN_XSPACE_SIMD)
  return four_lane_map<F>;
#else
  return true;
#endif
}

// One reversing sweep of the n points of x (mapped by f; none when null)
// and its riders, with the extremes of x and y.
template <class F>
void sweep_reversed(float* x, int n, const F& f, riders& r, float& xlo, float& xhi, float& ylo, float& yhi) {
  static_assert(sweeps_with_riders<F>());
  // The extremes gathered as a sweep of x alone gathers them (map_array).
  xlo = ylo = big;
  xhi = yhi = -big;
  int i = 0, j = n - 1;
#if defined(TQN_XSPACE_AVX)
  if (have_avx()) sweep_ends8(x, f, r, i, j, xlo, xhi, ylo, yhi);
#endif
#if defined(TQN_XSPACE_SIMD)
  float xl = big, xh = -big, yl = big, yh = -big;
  sweep_ends4(x, f, r, i, j, xl, xh, yl, yh);
  xlo = std::min(xlo, xl), xhi = std::max(xhi, xh), ylo = std::min(ylo, yl), yhi = std::max(yhi, yh);
#endif
  for (; i <= j; ++i, --j) {
    if (x) {
      const float a = f(x[i]), b = i == j ? a : f(x[j]);
      x[i] = b;
      x[j] = a;
      // One value at a time: a NaN (a marked point) is never taken.
      xlo = std::min(std::min(xlo, a), b);
      xhi = std::max(std::max(xhi, a), b);
    }
    if (r.y) {
      const float a = r.y[i], b = r.y[j];
      r.y[i] = b;
      r.y[j] = a;
      ylo = std::min(std::min(ylo, a), b);
      yhi = std::max(std::max(yhi, a), b);
    }
    for (int k = 0; k < r.nplain; ++k) std::swap(r.plain[static_cast<size_t>(k)][i], r.plain[static_cast<size_t>(k)][j]);
  }
}

// Applies f to the n values of v (reversing their order when asked, one
// value at a time from each end) and returns their extremes, in one pass;
// for the maps without vector forms (sweep_reversed takes the others).
template <class F>
void map_array(float* v, int n, F f, bool reverse, float& lo, float& hi) {
  lo = big;
  hi = -big;
  if (reverse) {
    for (int i = 0, j = n - 1; i <= j; ++i, --j) {
      const float a = f(v[i]), b = i == j ? a : f(v[j]);
      v[i] = b;
      v[j] = a;
      lo = std::min(std::min(lo, a), b);
      hi = std::max(std::max(hi, a), b);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const float a = f(v[i]);
      v[i] = a;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  }
}

struct identity_map {
  float operator()(float v) const { return v; }
#if defined(TQN_XSPACE_SIMD)
  __m128 vec(__m128 v, int& ok) const {
    ok = 0xF;
    return v;
  }
#endif
#if defined(TQN_XSPACE_AVX)
  TQN_AVX __m256 vec8(__m256 v, int& ok) const {
    ok = 0xFF;
    return v;
  }
#endif
};
constexpr identity_map identity{};

// The per-point arrays after x was mapped by f: x and y give the four
// extremes; when the map decreases every allocated array is reversed with x
// so that the points stay paired. One pass per array.
// y and the other per-point arrays of p a reversing sweep carries along.
riders riders_of(typebas& p) {
  const int n = p.npts;
  riders r;
  if (p.y.allocated()) r.y = &p.y(1);
  const auto add = [&](auto& arr) {
    if (arr.allocated() && static_cast<int>(arr.size()) >= n) r.add(reinterpret_cast<std::uint32_t*>(&arr(1)));
  };
  if (p.ycalc_allocated) add(p.ycalc);
  add(p.sigma);
  add(p.istat);
  add(p.bgr);
  return r;
}

template <class F>
void map_points(typebas& p, F f, bool decreasing) {
  const int n = p.npts;
  p.xmin = p.ymin = big;
  p.xmax = p.ymax = -big;
  if (n <= 0) return;
  float* x = p.x.allocated() ? &p.x(1) : nullptr;
  if (!decreasing) {
    if (x) map_array(x, n, f, false, p.xmin, p.xmax);
    if (p.y.allocated()) map_array(&p.y(1), n, identity, false, p.ymin, p.ymax);
    return;
  }
  riders r = riders_of(p);
  if constexpr (sweeps_with_riders<F>()) {
    sweep_reversed(x, n, f, r, p.xmin, p.xmax, p.ymin, p.ymax);
  } else {
    if (x) map_array(x, n, f, true, p.xmin, p.xmax);
    float lo = big, hi = -big;
    sweep_reversed(nullptr, n, identity, r, lo, hi, p.ymin, p.ymax);
  }
}

template <class F>
void map_reflections(typeadd& a, F f) {
  for (int k = 1; k <= a.nrefl && k <= static_cast<int>(a.ReflXpos.size()); ++k) a.ReflXpos(k) = f(a.ReflXpos(k));
}

// Excluded regions as intervals: a decreasing map swaps the limits.
template <class F>
void map_regions(typeadd& a, F f, bool decreasing) {
  for (int k = 0; k < a.nexcl; ++k) {
    const float lo = f(a.excl_min[k]), hi = f(a.excl_max[k]);
    a.excl_min[k] = decreasing ? hi : lo;
    a.excl_max[k] = decreasing ? lo : hi;
  }
}

// Regions with a limit <= 0 have no image in d: each is reported and removed,
// the walk running downwards so that the regions still to visit stay put.
template <class F>
void map_regions_removing_damaged(typeadd& a, F f, bool decreasing) {
  for (int k = a.nexcl; k >= 1; --k) {
    const int j = k - 1;
    if (a.excl_min[j] <= 0.0f || a.excl_max[j] <= 0.0f) {
      char num[16];
      std::snprintf(num, sizeof num, "%3d", k);
      crystlib::io_messages::error_message(std::string("The excluded region No. ") + num + " of" + CR + rtrim(a.filename) +
                              " contains an invalid value." + CR + "This excluded region will be deleted");
      for (int m = j; m + 1 < a.nexcl; ++m) {
        a.excl_min[m] = a.excl_min[m + 1];
        a.excl_max[m] = a.excl_max[m + 1];
      }
      --a.nexcl;
      continue;
    }
    const float lo = f(a.excl_min[j]), hi = f(a.excl_max[j]);
    a.excl_min[j] = decreasing ? hi : lo;
    a.excl_max[j] = decreasing ? lo : hi;
  }
}

// The two stages of a conversion: the per-point arrays of the profile, and
// its reflection positions and excluded regions (where a message may be
// shown). They touch different data, so all the profiles' points may be
// converted before any profile's reflections and regions.
enum stage : int { points_stage = 1, marks_stage = 2, both_stages = 3 };

template <class F>
void convert_simple(typebas& p, typeadd& a, F f, bool decreasing, int stages) {
  if (stages & points_stage) map_points(p, f, decreasing);
  if (!(stages & marks_stage)) return;
  map_reflections(a, f);
  map_regions(a, f, decreasing);
}

// d of a 2theta value with the sine rounded to single precision (angles
// beyond [0, 180] degrees through the library's sine).
inline float d_of_2theta(float lambda, float tt) {
  const float t = tt * deg2theta_to_radtheta;
  const float s = t >= 0.0f && t <= 1.5708f ? static_cast<float>(kernels::sin_quadrant(t)) : std::sin(t);
  return lambda / (2.0f * s);
}

// 2theta of a d: 180 degrees where lambda/2d passes 1.
inline float tt_of_d(float lambda, float d) {
  const float s = lambda / (2.0f * d);
  if (s > 1.0f) return 180.0f;
  const float a = s > 0.0f ? static_cast<float>(kernels::asin_unit(s)) : std::asin(s);
  return a * radtheta_to_deg2theta;
}

// The maps of x between 2theta and d. From 2theta a point <= 0 has no d and
// is marked NaN (its neighbour's d is put in later).
struct map_2theta_to_d {
  float lambda;
  bool* marked;
  float operator()(float v) const {
    if (v > 0.0f) return d_of_2theta(lambda, v);
    *marked = true;
    return std::numeric_limits<float>::quiet_NaN();
  }
#if defined(TQN_XSPACE_SIMD)
  __m128 vec(__m128 v, int& ok) const {
    const __m128 t = _mm_mul_ps(v, _mm_set1_ps(deg2theta_to_radtheta));
    ok = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_cmple_ps(t, _mm_set1_ps(1.5708f))));
    const __m128 s = kernels::through_double(t, [](__m128d u) { return kernels::sin_quadrant(u); });
    return _mm_div_ps(_mm_set1_ps(lambda), _mm_mul_ps(_mm_set1_ps(2.0f), s));
  }
#endif
#if defined(TQN_XSPACE_AVX)
  TQN_AVX __m256 vec8(__m256 v, int& ok) const {
    const __m256 t = _mm256_mul_ps(v, _mm256_set1_ps(deg2theta_to_radtheta));
    ok = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ),
                                          _mm256_cmp_ps(t, _mm256_set1_ps(1.5708f), _CMP_LE_OQ)));
    const __m256 s = kernels::through_double(t, kernels::sin_quadrant8{});
    return _mm256_div_ps(_mm256_set1_ps(lambda), _mm256_mul_ps(_mm256_set1_ps(2.0f), s));
  }
#endif
};

struct map_d_to_2theta {
  float lambda;
  float operator()(float v) const { return tt_of_d(lambda, v); }
#if defined(TQN_XSPACE_SIMD)
  __m128 vec(__m128 v, int& ok) const {
    const __m128 s = _mm_div_ps(_mm_set1_ps(lambda), _mm_mul_ps(_mm_set1_ps(2.0f), v));
    ok = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(s, _mm_setzero_ps()), _mm_cmple_ps(s, _mm_set1_ps(1.0f))));
    const __m128 a = kernels::through_double(s, [](__m128d u) { return kernels::asin_unit(u); });
    return _mm_mul_ps(a, _mm_set1_ps(radtheta_to_deg2theta));
  }
#endif
#if defined(TQN_XSPACE_AVX)
  TQN_AVX __m256 vec8(__m256 v, int& ok) const {
    const __m256 s = _mm256_div_ps(_mm256_set1_ps(lambda), _mm256_mul_ps(_mm256_set1_ps(2.0f), v));
    ok = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_GT_OQ),
                                          _mm256_cmp_ps(s, _mm256_set1_ps(1.0f), _CMP_LE_OQ)));
    const __m256 a = kernels::through_double(s, kernels::asin_unit8{});
    return _mm256_mul_ps(a, _mm256_set1_ps(radtheta_to_deg2theta));
  }
#endif
};

// c / v, the map between d and Q (c = 2pi) or s (c = 1): a division in
// each lane is the scalar division, so every form gives the same bits.
struct map_over {
  float c;
  float operator()(float v) const { return c / v; }
#if defined(TQN_XSPACE_SIMD)
  __m128 vec(__m128 v, int& ok) const {
    ok = 0xF;
    return _mm_div_ps(_mm_set1_ps(c), v);
  }
#endif
#if defined(TQN_XSPACE_AVX)
  TQN_AVX __m256 vec8(__m256 v, int& ok) const {
    ok = 0xFF;
    return _mm256_div_ps(_mm256_set1_ps(c), v);
  }
#endif
};

// d of a time of flight by TOF = DTT1 d + DTT2 d^2.
struct tof_to_d {
  float dtt1, dtt2;
  float operator()(float t) const {
    if (std::fabs(dtt2) > negligible_dtt2) {
      const float r = std::sqrt(4.0f * dtt2 * t + dtt1 * dtt1);
      float d = (r - dtt1) / (2.0f * dtt2);
      if (d <= 0.0f) d = (-dtt1 - r) / (2.0f * dtt2);
      return d;
    }
    return t / dtt1;
  }
};

bool lambda_dialog(typebas& p, const typeadd& a) {
  wi::wdialogload(dlg_set_lambda);
  wi::wdialogputstring(ctl_filename, rtrim(a.filename));
  wi::wdialograngereal(ctl_lambda, 0.0, 50.0);
  wi::wdialogputreal(ctl_lambda, p.lambda1);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  double v = p.lambda1;
  wi::wdialoggetreal(ctl_lambda, v);
  p.lambda1 = static_cast<float>(v);
  const int exit = wi::winfodialog(wi::ExitButton);
  wi::wdialogunload(dlg_set_lambda);
  return exit != wi::IDCANCEL;
}

bool dtt_dialog(typebas& p, const typeadd& a) {
  wi::wdialogload(dlg_set_dtt);
  wi::wdialogputstring(ctl_filename, rtrim(a.filename));
  wi::wdialogputreal(ctl_dtt1, p.lambda1);
  wi::wdialogputreal(ctl_dtt2, p.lambda2);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  double v1 = p.lambda1, v2 = p.lambda2;
  wi::wdialoggetreal(ctl_dtt1, v1);
  wi::wdialoggetreal(ctl_dtt2, v2);
  p.lambda1 = static_cast<float>(v1);
  p.lambda2 = static_cast<float>(v2);
  const int exit = wi::winfodialog(wi::ExitButton);
  wi::wdialogunload(dlg_set_dtt);
  return exit != wi::IDCANCEL;
}

// The grid of dialog 129 or 135: rows of file name and two values; "Set all"
// copies the field values into the columns; OK stores, Cancel does not.
void grid_dialog(int dialog, int grid, int field2, int field3, const char* format2, const char* format3,
                 int& cancelled) {
  wi::wdialogload(dialog);
  const int n = pg::NumProfiles;
  wi::wgridrows(grid, n);
  for (int k = 1; k <= n; ++k) {
    wi::wgridputcellstring(grid, 1, k, rtrim(pg::ProfileAdd(k).filename));
    wi::wgridputcellreal(grid, 2, k, pg::ProfileBas(k).lambda1);
    wi::wgridputcellreal(grid, 3, k, pg::ProfileBas(k).lambda2);
  }
  wi::wdialogputreal(field2, 0.0, format2);
  if (field3 != 0) wi::wdialogputreal(field3, 0.0, format3);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    int kind = 0;
    wi::win_message msg;
    wi::wmessage(kind, msg);
    if (kind != wi::PushButtonMsg) continue;
    if (msg.value1 == ctl_setall) {
      double v2 = 0.0, v3 = 0.0;
      wi::wdialoggetreal(field2, v2);
      if (field3 != 0) wi::wdialoggetreal(field3, v3);
      for (int k = 1; k <= n; ++k) {
        wi::wgridputcellreal(grid, 2, k, v2);
        if (field3 != 0) wi::wgridputcellreal(grid, 3, k, v3);
      }
    } else if (msg.value1 == wi::IDOK) {
      for (int k = 1; k <= n; ++k) {
        double v2 = pg::ProfileBas(k).lambda1, v3 = pg::ProfileBas(k).lambda2;
        wi::wgridgetcellreal(grid, 2, k, v2);
        wi::wgridgetcellreal(grid, 3, k, v3);
        pg::ProfileBas(k).lambda1 = static_cast<float>(v2);
        pg::ProfileBas(k).lambda2 = static_cast<float>(v3);
      }
      cancelled = 0;
      wi::wdialogunload(dialog);
      return;
    } else if (msg.value1 == wi::IDCANCEL) {
      cancelled = 1;
      wi::wdialogunload(dialog);
      return;
    }
  }
}

using check_fn = void (*)(const typebas&, const typeadd&, int&, std::string&);

void check_all(check_fn check, void (*grid)(int&), const char* head, int& ierr, std::string& msg) {
  ierr = 0;
  bool bad = false;
  for (int k = 1; k <= pg::NumProfiles && !bad; ++k) {
    int e = 0;
    std::string scratch;
    check(pg::ProfileBas(k), pg::ProfileAdd(k), e, scratch);
    bad = e != 0;
  }
  if (!bad) return;
  int cancelled = 0;
  grid(cancelled);
  if (cancelled != 0) {
    ierr = 1;
    msg = "Conversion of xspace cancelled";
    return;
  }
  msg = std::string(head) + CR;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    int e = 0;
    std::string scratch;
    check(pg::ProfileBas(k), pg::ProfileAdd(k), e, scratch);
    if (e != 0) {
      msg = rtrim(msg) + rtrim(pg::ProfileAdd(k).filename) + CR;
      ierr = 1;
    }
  }
}

using conv_fn = void (*)(typebas&, typeadd&, int);
void staged_2theta_to_d(typebas& p, typeadd& a, int stages);
void staged_d_to_2theta(typebas& p, typeadd& a, int stages);
void staged_tof_to_d(typebas& p, typeadd& a, int stages);
void staged_d_to_tof(typebas& p, typeadd& a, int stages);
void staged_over_2pi(typebas& p, typeadd& a, int stages);
void staged_over_1(typebas& p, typeadd& a, int stages);
void staged_s_to_q(typebas& p, typeadd& a, int stages);
void staged_q_to_s(typebas& p, typeadd& a, int stages);

// The chain of conversions on every loaded profile: first the points of all
// of them, shared among a few threads (each profile's arrays are its own,
// so every value is what one thread gives), then in order of the slots the
// reflections and regions, with their messages in that order.
void each(const std::vector<conv_fn>& chain) {
  const int n = pg::NumProfiles;
  const auto points = [&](int first, int last) {
    for (int k = first; k <= last; ++k)
      for (conv_fn f : chain) f(pg::ProfileBas(k), pg::ProfileAdd(k), points_stage);
  };
  long long work = 0;
  for (int k = 1; k <= n; ++k) work += pg::ProfileBas(k).npts;
  const int parts =
      work >= 200000 ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
  std::vector<std::thread> helpers;
  for (int t = 1; t < parts; ++t) {
    auto part = [&, t] { points(n * t / parts + 1, n * (t + 1) / parts); };
    try {
      helpers.emplace_back(part);
    } catch (const std::system_error&) {
      part();  // no thread to be had: this one does it
    }
  }
  points(1, n / parts);
  for (std::thread& t : helpers) t.join();
  for (int k = 1; k <= n; ++k)
    for (conv_fn f : chain) f(pg::ProfileBas(k), pg::ProfileAdd(k), marks_stage);
}

std::string refusal(const char* first, const char* second) { return std::string(first) + CR + second; }

}  // namespace

std::vector<platform::kit::form> xspace_dialogs() {
  using wi::field;
  platform::kit::form d124;
  d124.id = dlg_set_lambda;
  d124.title = "Set lambda to...";
  d124.fields = {field(ctl_filename, wi::StaticText), field(ctl_lambda, wi::FieldReal, "Lambda"),
                 field(wi::IDOK, wi::PushButton, "OK"), field(wi::IDCANCEL, wi::PushButton, "Cancel")};
  platform::kit::form d134;
  d134.id = dlg_set_dtt;
  d134.title = "Set dtt1/dtt2 to...";
  d134.fields = {field(ctl_filename, wi::StaticText), field(ctl_dtt1, wi::FieldReal, "dtt1"),
                 field(ctl_dtt2, wi::FieldReal, "dtt2"), field(wi::IDOK, wi::PushButton, "OK"),
                 field(wi::IDCANCEL, wi::PushButton, "Cancel")};
  platform::kit::form d129;
  d129.id = dlg_grid_lambda;
  d129.title = "Convert Xspace";
  d129.fields = {wi::grid(ctl_grid_lambda,
                          {column(wi::GridString, "File name", 16), column(wi::GridReal, "Lambda1", 10),
                           column(wi::GridReal, "Lambda2", 10)},
                          1),
                 field(1329, wi::StaticText, "Set wavelength"), field(ctl_setall_lambda, wi::FieldReal),
                 field(ctl_setall, wi::PushButton, "Set all"), field(wi::IDOK, wi::PushButton, "OK"),
                 field(wi::IDCANCEL, wi::PushButton, "Cancel")};
  d129.fields[2].format = "(F12.4)";
  platform::kit::form d135;
  d135.id = dlg_grid_dtt;
  d135.title = "Convert Xspace from TOF";
  d135.fields = {wi::grid(ctl_grid_dtt,
                          {column(wi::GridString, "File name", 16), column(wi::GridReal, "DTT1", 10),
                           column(wi::GridReal, "DTT2", 10)},
                          1),
                 field(ctl_setall_dtt1, wi::FieldReal, "dtt1"), field(ctl_setall_dtt2, wi::FieldReal, "dtt2"),
                 field(ctl_setall, wi::PushButton, "Set all"), field(wi::IDOK, wi::PushButton, "OK"),
                 field(wi::IDCANCEL, wi::PushButton, "Cancel")};
  d135.fields[1].format = "(F8.2)";
  d135.fields[2].format = "(F8.4)";
  return {d124, d134, d129, d135};
}

void set_xspace(std::string_view space) {
  const std::string s = rtrim(space);
  pg::xspace = s;
  wi::wmenucheck(40042, 0);
  wi::wmenucheck(40043, 0);
  for (int c : {40017, 40089, 40081}) {
    wi::wmenusetstate(c, 0);
    wi::wmenucheck(c, 0);
  }
  wi::wmenusetstate(40087, 0);
  wi::wmenusetstate(40088, 0);
  const auto enable_dqs = [] {
    for (int c : {40017, 40089, 40081}) wi::wmenusetstate(c, 1);
  };
  const char* xt = nullptr;
  const char* yt = "Intensity (arb. units)";
  if (s == "2theta") {
    wi::wmenucheck(40042, 1);
    wi::wmenusetstate(40087, 1);
    enable_dqs();
    xt = "2theta";
  } else if (s == "TOF") {
    wi::wmenucheck(40043, 1);
    wi::wmenusetstate(40088, 1);
    enable_dqs();
    xt = "TOF (µsec)";
  } else if (s == "d-space" || s == "q-space" || s == "s-space") {
    wi::wmenucheck(s == "d-space" ? 40017 : s == "q-space" ? 40089 : 40081, 1);
    enable_dqs();
    xt = s == "d-space" ? "d-spacing (Å)" : s == "q-space" ? "Q (Å-1)" : "s (Å-1)";
  } else if (s == "mono") {
    xt = "sin(theta)/lambda";
    yt = "Fcalc. - Fobs.";
  }
  if (xt != nullptr) {
    pg::xaxis_title = xt;
    pg::yaxis_title = yt;
  }
}

void check_xspace(typebas& profile, typeadd& companion, int& ierr, std::string& msg) {
  ierr = 1;
  const std::string file = rtrim(profile.scattering_variable);
  const std::string present = rtrim(pg::xspace);
  static const char* const spaces[] = {"----", "2theta", "TOF", "mono", "d-space", "q-space", "s-space"};
  if (std::find_if(std::begin(spaces), std::end(spaces), [&](const char* s) { return present == s; }) ==
      std::end(spaces)) {
    msg = "Tarquil in unknown X-space ";
    return;
  }
  if (file != "2theta" && file != "TOF" && file != "mono") {
    msg = "Unknown scattering variable: " + file;
    return;
  }
  const auto accept = [&] {
    ierr = 0;
    msg = "noerror";
  };
  if (present == "----") {
    set_xspace(file);
    accept();
    return;
  }
  if (present == file && file != "mono") {
    accept();
    return;
  }
  if (present == "2theta") {
    msg = file == "TOF" ? refusal("Present space: 2theta, file in TOF,",
                                  "It is not possible to merge different scattering variables ")
                        : refusal("Present Space: 2theta, file type Integrated Intensity,",
                                  "conversion of xspace is not permitted");
    return;
  }
  if (present == "TOF") {
    msg = file == "2theta" ? refusal("Present space: TOF, file in 2theta,",
                                     "It is not possible to merge different scattering variables")
                           : refusal("Present space: TOF, file type Integrated Intensity,",
                                     "conversion of xspace is not permitted");
    return;
  }
  if (present == "mono") {
    msg = file == "2theta" ? refusal("Present space: Integrated Intensity, file in 2theta,",
                                     "conversion of xspace is not permitted")
          : file == "TOF"  ? refusal("Present space: Integrated Intensity, file in TOF,",
                                     "conversion of xspace is not permitted")
                           : refusal("Present space: Integrated Intensity, file type Integrated Intensity,",
                                     "only one profile of type Integrated Intensity can be plotted at same time");
    return;
  }
  // d, Q or s space.
  if (file == "mono") {
    msg = present == "d-space"
              ? refusal("Present space: d-spacing, file type Integrated Intensity,",
                        "only a single Integrated Intensity type is allowed at the same time")
          : present == "q-space"
              ? refusal("Present space: Q-space, file type Integrated Intensity,",
                        "only one profile of type Integrated Intensity is allowed at same time")
              : refusal("Present space: s-space, file type Integrated Intensity,",
                        "only one Integrated Intensity pattern is allowed at the same time");
    return;
  }
  const bool angle = file == "2theta";
  check_fn check = angle ? check_onelambda : check_onedtt1dtt2;
  int e = 1;
  check(profile, companion, e, msg);
  if (e != 0) {
    if (!(angle ? lambda_dialog(profile, companion) : dtt_dialog(profile, companion))) {
      msg = "Load profile cancelled";
      return;
    }
    check(profile, companion, e, msg);
    if (e != 0) return;
  }
  if (angle)
    convert_prof_from2thetatodspace(profile, companion);
  else
    convert_prof_fromtoftodspace(profile, companion);
  if (present == "q-space") convert_prof_fromdspacetoqspace(profile, companion);
  if (present == "s-space") convert_prof_fromdspacetosspace(profile, companion);
  ierr = 0;
}

namespace {

void check_alllambda(int& ierr, std::string& msg);
void check_alldtt1dtt2(int& ierr, std::string& msg);

}  // namespace

void convert_allxspaceto(std::string_view target_in, int& ierr, std::string& msg) {
  ierr = 1;
  const std::string target = rtrim(target_in);
  const std::string cur = rtrim(pg::xspace);
  if (target == cur) {
    msg = "Same xspace...";
    return;
  }
  const std::string unknown = "Tarquil in unknown xspace : " + cur;
  const auto done = [&](std::vector<conv_fn> chain) {
    each(chain);
    set_xspace(target);
    ierr = 0;
  };
  if (target == "2theta" || target == "TOF") {
    if (pg::xspace_mixed != 0) {
      msg = refusal("Profiles with diferent scat_var were loaded.",
                    "Unable to converter xspace to scar_var of origin.");
      return;
    }
    const bool tt = target == "2theta";
    conv_fn back = tt ? staged_d_to_2theta : staged_d_to_tof;
    if (cur == (tt ? "TOF" : "2theta"))
      msg = tt ? "Fault in Tarquil: Impossible to convert TOF -> 2theta"
               : "Fault in Tarquil: Impossible to convert 2theta -> TOF";
    else if (cur == "mono")
      msg = "Conversion not possible";
    else if (cur == "d-space")
      done({back});
    else if (cur == "q-space")
      done({staged_over_2pi, back});
    else if (cur == "s-space")
      done({staged_over_1, back});
    else
      msg = unknown;
    return;
  }
  if (target != "d-space" && target != "q-space" && target != "s-space") {
    msg = "Unknown Xspace target";
    return;
  }
  if (cur == "mono") {
    msg = target == "s-space" ? "Conversion not posible" : "Conversion not possible";
    return;
  }
  // The step from d into the target (none for d itself).
  const std::vector<conv_fn> from_d = target == "q-space"   ? std::vector<conv_fn>{staged_over_2pi}
                                      : target == "s-space" ? std::vector<conv_fn>{staged_over_1}
                                                            : std::vector<conv_fn>{};
  const auto done_v = done;
  if (cur == "2theta" || cur == "TOF") {
    const bool tt = cur == "2theta";
    if (tt)
      check_alllambda(ierr, msg);
    else
      check_alldtt1dtt2(ierr, msg);
    if (ierr != 0) return;
    ierr = 1;
    std::vector<conv_fn> chain{tt ? staged_2theta_to_d : staged_tof_to_d};
    chain.insert(chain.end(), from_d.begin(), from_d.end());
    done_v(chain);
  } else if (cur == "d-space") {
    done_v(from_d);
  } else if (cur == "q-space") {
    done_v({target == "d-space" ? staged_over_2pi : staged_q_to_s});
  } else if (cur == "s-space") {
    done_v({target == "d-space" ? staged_over_1 : staged_s_to_q});
  } else {
    msg = target == "q-space" ? "Tarquil in unknown xspace  : " + cur : unknown;
  }
}

namespace {

// The conversions by stage (stage's bits): convert_allxspaceto runs the
// points stage of every profile before the other.
void staged_2theta_to_d(typebas& p, typeadd& a, int stages) {
  const float lambda = p.lambda1;
  const int n = p.npts;
  if (stages & points_stage) {
    p.xmin = p.ymin = big;
    p.xmax = p.ymax = -big;
  }
  if ((stages & points_stage) && n > 0) {
    // One sweep converts and reverses x and reverses the other arrays with it.
    riders r = riders_of(p);
    float* x = p.x.allocated() ? &p.x(1) : nullptr;
    int last = n - 1;
    while (x && last >= 0 && !(x[last] > 0.0f)) --last;
    if (!x || last < 0) {
      sweep_reversed(x, n, identity, r, p.xmin, p.xmax, p.ymin, p.ymax);
    } else {
      // A 2theta <= 0 takes the d of the point after it (those after the
      // last positive point take its d): it is marked NaN in the sweep and
      // filled from its neighbour in the reversed order afterwards; the
      // copies leave the extremes as they are.
      bool marked = false;
      sweep_reversed(x, n, map_2theta_to_d{lambda, &marked}, r, p.xmin, p.xmax, p.ymin, p.ymax);
      if (marked) {
        int m = 0;
        while (m < n && std::isnan(x[m])) ++m;
        for (int k = 0; k < m && m < n; ++k) x[k] = x[m];
        for (int k = m + 1; k < n; ++k)
          if (std::isnan(x[k])) x[k] = x[k - 1];
      }
    }
  }
  if (!(stages & marks_stage)) return;
  const auto f = [lambda](float v) { return d_of_2theta(lambda, v); };
  map_reflections(a, f);
  map_regions_removing_damaged(a, f, true);
}

void staged_d_to_2theta(typebas& p, typeadd& a, int stages) {
  convert_simple(p, a, map_d_to_2theta{p.lambda1}, true, stages);
}

void staged_tof_to_d(typebas& p, typeadd& a, int stages) {
  const tof_to_d f{p.lambda1, p.lambda2};
  if (stages & points_stage) map_points(p, f, false);
  if (!(stages & marks_stage)) return;
  map_reflections(a, f);
  map_regions_removing_damaged(a, f, false);
}

void staged_d_to_tof(typebas& p, typeadd& a, int stages) {
  const float dtt1 = p.lambda1, dtt2 = p.lambda2;
  convert_simple(p, a, [=](float v) { return (dtt2 * v + dtt1) * v; }, false, stages);
}

// d <-> Q (c = 2pi) and d <-> s (c = 1): v -> c / v both ways.
void staged_over_2pi(typebas& p, typeadd& a, int stages) { convert_simple(p, a, map_over{two_pi}, true, stages); }
void staged_over_1(typebas& p, typeadd& a, int stages) { convert_simple(p, a, map_over{1.0f}, true, stages); }
void staged_s_to_q(typebas& p, typeadd& a, int stages) {
  convert_simple(p, a, [](float v) { return two_pi * v; }, false, stages);
}
void staged_q_to_s(typebas& p, typeadd& a, int stages) {
  convert_simple(p, a, [](float v) { return inv_two_pi * v; }, false, stages);
}

}  // namespace

void convert_prof_from2thetatodspace(typebas& p, typeadd& a) { staged_2theta_to_d(p, a, both_stages); }
void convert_prof_fromdspaceto2theta(typebas& p, typeadd& a) { staged_d_to_2theta(p, a, both_stages); }
void convert_prof_fromtoftodspace(typebas& p, typeadd& a) { staged_tof_to_d(p, a, both_stages); }
void convert_prof_fromdspacetotof(typebas& p, typeadd& a) { staged_d_to_tof(p, a, both_stages); }
void convert_prof_fromdspacetoqspace(typebas& p, typeadd& a) { staged_over_2pi(p, a, both_stages); }
void convert_prof_fromqspacetodspace(typebas& p, typeadd& a) { staged_over_2pi(p, a, both_stages); }
void convert_prof_fromdspacetosspace(typebas& p, typeadd& a) { staged_over_1(p, a, both_stages); }
void convert_prof_fromsspacetodspace(typebas& p, typeadd& a) { staged_over_1(p, a, both_stages); }
void convert_prof_fromsspacetoqspace(typebas& p, typeadd& a) { staged_s_to_q(p, a, both_stages); }
void convert_prof_fromqspacetosspace(typebas& p, typeadd& a) { staged_q_to_s(p, a, both_stages); }

void check_onelambda(const typebas& p, const typeadd& a, int& ierr, std::string& msg) {
  ierr = 0;
  // A profile with no positive 2theta has no d at all: refused like a bad wavelength.
  bool positive = p.npts <= 0 || !p.x.allocated();
  for (int i = 1; i <= p.npts && !positive && i <= static_cast<int>(p.x.size()); ++i) positive = p.x(i) > 0.0f;
  if (!(p.lambda1 > 0.0f)) {
    ierr = 1;
    msg = "lambda<=0 - Value incorrect for " + rtrim(a.filename) + CR + "Operation cancelled.";
  } else if (!positive) {
    ierr = 1;
    msg = "2theta<=0 everywhere - Value incorrect for " + rtrim(a.filename) + CR + "Operation cancelled.";
  }
}

void check_onedtt1dtt2(const typebas& p, const typeadd& a, int& ierr, std::string& msg) {
  ierr = 0;
  if (p.lambda1 < 0.0f) {
    ierr = 1;
    msg = "vtt1 < 0 - Value incorrect for " + rtrim(a.filename) + CR + "Operation cancelled.";
  } else if (p.lambda1 == 0.0f && std::fabs(p.lambda2) <= negligible_dtt2) {
    ierr = 1;
    msg = "dtt1 = 0 and dtt2 = 0 - Value incorrect for " + rtrim(a.filename) + CR + "Operation cancelled.";
  }
}

void change_alllambda(int& cancelled) {
  grid_dialog(dlg_grid_lambda, ctl_grid_lambda, ctl_setall_lambda, 0, "(F12.4)", "", cancelled);
}

void change_alldtt1dtt2(int& cancelled) {
  grid_dialog(dlg_grid_dtt, ctl_grid_dtt, ctl_setall_dtt1, ctl_setall_dtt2, "(F8.2)", "(F8.4)", cancelled);
}

namespace {

// Every loaded profile checked, the grid opened when one fails.
void check_alllambda(int& ierr, std::string& msg) {
  check_all(check_onelambda, change_alllambda, "Invalid value of wavelength found in:", ierr, msg);
}

void check_alldtt1dtt2(int& ierr, std::string& msg) {
  check_all(check_onedtt1dtt2, change_alldtt1dtt2, "Invalid values of ddt1/dtt2 found for:", ierr, msg);
}

}  // namespace

}  // namespace tarquilgl::tqn_xspace
