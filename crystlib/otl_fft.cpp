// Module fft_harm: power-of-two Fourier transforms and convolutions.
//
// Both transforms run the same kernel: a radix-2 decimation-in-time FFT on a
// batch of C sequences held side by side in split real and imaginary arrays
// (element j of sequence q at j*C + q), the inputs loaded in bit-reversed
// order, the twiddles of every stage tabulated once per call in double
// precision and stored as single-precision pairs. The three-dimensional
// transform gathers C neighbouring lines of the grid into the batch, so each
// pass works on a block that stays in the first-level cache and the inner loop
// runs over C contiguous values.
#include "crystlib/otl_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace crystlib::fft_harm {

namespace {

// Exponent m of n = 2^m with lo <= m <= hi, or 0 when n is none of them.
int pow2_exponent(std::int64_t n, int lo, int hi) {
  for (int m = lo; m <= hi; ++m)
    if (n == (std::int64_t{1} << m)) return m;
  return 0;
}

// Twiddles and bit reversal of one length and one sign.
struct fft_plan {
  int n = 0;
  int m = 0;
  std::vector<int> rev;      // rev[j]: j with its m bits reversed
  std::vector<float> tw_re;  // stage of half-length h: entries h-1 .. 2h-2
  std::vector<float> tw_im;  //   hold exp(sign i pi k/h), k = 0..h-1

  fft_plan(int n_, int m_, int sign) : n(n_), m(m_), rev(n_), tw_re(n_ > 1 ? n_ - 1 : 0), tw_im(tw_re.size()) {
    rev[0] = 0;
    for (int j = 1; j < n; ++j) rev[j] = (rev[j >> 1] >> 1) | ((j & 1) << (m - 1));
    for (int h = 1; h < n; h <<= 1) {
      for (int k = 0; k < h; ++k) {
        const double a = std::numbers::pi * static_cast<double>(k) / static_cast<double>(h);
        tw_re[h - 1 + k] = static_cast<float>(std::cos(a));
        tw_im[h - 1 + k] = static_cast<float>(sign * std::sin(a));
      }
    }
  }
};

// Four single-precision lanes, processed by one instruction where the target
// has short vectors (each lane rounds as a scalar float would).
typedef float v4sf __attribute__((vector_size(16)));

// Radix-2 passes over a batch of C sequences of length n loaded in
// bit-reversed order; on return they hold their transforms in natural order.
// A row of the batch (C floats) is L values of type V (float, or v4sf with
// C = 4L). Two stages of half-lengths h and 2h are made in one sweep (a radix-4
// pass with the radix-2 twiddles, so the numbers are those of two radix-2
// stages); an odd exponent leaves the first stage to a radix-2 pass of its own.
template <class V, int L>
void batch_passes(V* re, V* im, const fft_plan& p) {
  const int n = p.n;
  int h = 1;
  if (p.m % 2 == 1) {
    // Half-length 1: twiddle 1.
    for (int b = 0; b < n; b += 2) {
      V* ar = re + b * L;
      V* ai = im + b * L;
      for (int q = 0; q < L; ++q) {
        const V xr = ar[q], xi = ai[q];
        const V yr = ar[L + q], yi = ai[L + q];
        ar[q] = xr + yr;
        ai[q] = xi + yi;
        ar[L + q] = xr - yr;
        ai[L + q] = xi - yi;
      }
    }
    h = 2;
  }
  for (; h < n; h <<= 2) {
    const float* w1r = p.tw_re.data() + (h - 1);
    const float* w1i = p.tw_im.data() + (h - 1);
    const float* w2r = p.tw_re.data() + (2 * h - 1);
    const float* w2i = p.tw_im.data() + (2 * h - 1);
    for (int b = 0; b < n; b += 4 * h) {
      for (int k = 0; k < h; ++k) {
        const float c1r = w1r[k], c1i = w1i[k];
        const float c2r = w2r[k], c2i = w2i[k];
        const float c3r = w2r[k + h], c3i = w2i[k + h];
        V* r0 = re + (b + k) * L;
        V* i0 = im + (b + k) * L;
        V* r1 = r0 + h * L;
        V* i1 = i0 + h * L;
        V* r2 = r1 + h * L;
        V* i2 = i1 + h * L;
        V* r3 = r2 + h * L;
        V* i3 = i2 + h * L;
        for (int q = 0; q < L; ++q) {
          const V x0r = r0[q], x0i = i0[q], x1r = r1[q], x1i = i1[q];
          const V x2r = r2[q], x2i = i2[q], x3r = r3[q], x3i = i3[q];
          // Stage h: pairs (0, 1) and (2, 3).
          const V t1r = x1r * c1r - x1i * c1i, t1i = x1r * c1i + x1i * c1r;
          const V t3r = x3r * c1r - x3i * c1i, t3i = x3r * c1i + x3i * c1r;
          const V y0r = x0r + t1r, y0i = x0i + t1i;
          const V y1r = x0r - t1r, y1i = x0i - t1i;
          const V y2r = x2r + t3r, y2i = x2i + t3i;
          const V y3r = x2r - t3r, y3i = x2i - t3i;
          // Stage 2h: pairs (0, 2) and (1, 3).
          const V ur = y2r * c2r - y2i * c2i, ui = y2r * c2i + y2i * c2r;
          const V vr = y3r * c3r - y3i * c3i, vi = y3r * c3i + y3i * c3r;
          r0[q] = y0r + ur;
          i0[q] = y0i + ui;
          r2[q] = y0r - ur;
          i2[q] = y0i - ui;
          r1[q] = y1r + vr;
          i1[q] = y1i + vi;
          r3[q] = y1r - vr;
          i3[q] = y1i - vi;
        }
      }
    }
  }
}

// The passes on a batch of C sequences in float rows (C a multiple of 4, or 1).
template <int C>
void batch_passes(float* re, float* im, const fft_plan& p) {
  if constexpr (C % 4 == 0)
    batch_passes<v4sf, C / 4>(reinterpret_cast<v4sf*>(re), reinterpret_cast<v4sf*>(im), p);
  else
    batch_passes<float, C>(re, im, p);
}

// "INV" compared after padding the shorter text with blanks.
bool is_inverse(std::optional<std::string_view> direction) {
  if (!direction) return false;
  std::string_view d = *direction;
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return d == "INV";
}

// Long one-dimensional transforms are made in four steps, n = R S with
// element k = S k1 + k2 and result j = j1 + R j2: R-point transforms of the S
// columns k2 (eight at a time), the twiddles exp(sign 2 pi i j1 k2 / n), then
// S-point transforms of the R rows j1 (eight at a time) written back in the
// order of j. Every pass then works on blocks that stay in the caches.
constexpr int Four_Step_Pow = 12;

void transform_1d_four_step(const cplx* src, std::ptrdiff_t ss, cplx* dst, std::ptrdiff_t ds, int n, int m,
                            bool inverse) {
  constexpr int B = 8;
  const int sign = inverse ? +1 : -1;
  const int mr = m / 2, ms = m - mr;
  const int R = 1 << mr, S = 1 << ms;
  const fft_plan pr(R, mr, sign), ps(S, ms, sign);
  // exp(sign 2 pi i p / n) = hi(p >> 10) lo(p & 1023), tabulated in double.
  constexpr int lo_bits = 10;
  const int nlo = 1 << lo_bits, nhi = n >> lo_bits;
  std::vector<std::complex<double>> tlo(static_cast<std::size_t>(nlo)), thi(static_cast<std::size_t>(nhi));
  const double w = sign * 2.0 * std::numbers::pi / static_cast<double>(n);
  for (int p = 0; p < nlo; ++p) tlo[static_cast<std::size_t>(p)] = std::polar(1.0, w * p);
  for (int q = 0; q < nhi; ++q) thi[static_cast<std::size_t>(q)] = std::polar(1.0, w * static_cast<double>(q) * nlo);
  std::vector<cplx> work(static_cast<std::size_t>(n));
  std::vector<v4sf> re4(static_cast<std::size_t>(S) * B / 4), im4(re4.size());
  float* re = reinterpret_cast<float*>(re4.data());
  float* im = reinterpret_cast<float*>(im4.data());
  for (int k2 = 0; k2 < S; k2 += B) {
    for (int j = 0; j < R; ++j) {
      const cplx* row = src + (static_cast<std::ptrdiff_t>(S) * pr.rev[j] + k2) * ss;
      for (int q = 0; q < B; ++q) {
        const cplx v = row[q * ss];
        re[j * B + q] = v.real();
        im[j * B + q] = v.imag();
      }
    }
    batch_passes<B>(re, im, pr);
    for (int j1 = 0; j1 < R; ++j1) {
      cplx* out = work.data() + static_cast<std::ptrdiff_t>(S) * j1 + k2;
      for (int q = 0; q < B; ++q) {
        const int p = j1 * (k2 + q);
        const std::complex<double> t = thi[static_cast<std::size_t>(p >> lo_bits)] * tlo[static_cast<std::size_t>(p & (nlo - 1))];
        const std::complex<double> y = std::complex<double>(re[j1 * B + q], im[j1 * B + q]) * t;
        out[q] = cplx(static_cast<float>(y.real()), static_cast<float>(y.imag()));
      }
    }
  }
  const float scale = inverse ? 1.0f / static_cast<float>(n) : 1.0f;
  for (int j1 = 0; j1 < R; j1 += B) {
    for (int j = 0; j < S; ++j) {
      const cplx* col = work.data() + static_cast<std::ptrdiff_t>(S) * j1 + ps.rev[j];
      for (int q = 0; q < B; ++q) {
        const cplx v = col[static_cast<std::ptrdiff_t>(q) * S];
        re[j * B + q] = v.real();
        im[j * B + q] = v.imag();
      }
    }
    batch_passes<B>(re, im, ps);
    for (int j2 = 0; j2 < S; ++j2) {
      cplx* out = dst + (static_cast<std::ptrdiff_t>(j1) + static_cast<std::ptrdiff_t>(R) * j2) * ds;
      for (int q = 0; q < B; ++q) out[q * ds] = cplx(re[j2 * B + q] * scale, im[j2 * B + q] * scale);
    }
  }
}

// The one-dimensional transform of src (n values, stride ss) into dst
// (stride ds); src and dst may be the same storage.
void transform_1d(const cplx* src, std::ptrdiff_t ss, cplx* dst, std::ptrdiff_t ds, int n, int m, bool inverse) {
  if (m >= Four_Step_Pow) return transform_1d_four_step(src, ss, dst, ds, n, m, inverse);
  const fft_plan plan(n, m, inverse ? +1 : -1);
  std::vector<float> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    const cplx v = src[static_cast<std::ptrdiff_t>(plan.rev[j]) * ss];
    re[j] = v.real();
    im[j] = v.imag();
  }
  batch_passes<1>(re.data(), im.data(), plan);
  const float scale = inverse ? 1.0f / static_cast<float>(n) : 1.0f;
  for (int j = 0; j < n; ++j) dst[static_cast<std::ptrdiff_t>(j) * ds] = cplx(re[j] * scale, im[j] * scale);
}

// Lines of the grid transformed together: any extent accepted is a multiple of
// Batch; lines contiguous in storage go Wide_Batch at a time.
constexpr int Batch = 8;
constexpr int Wide_Batch = 64;

// The lines of a grid along one dimension: element j of line (ia, ib) at
// base + ia*sa + ib*sb + j*sd.
struct line_set {
  cplx* base;
  std::ptrdiff_t sd, sa, sb;
  int na, nb;
  float factor;  // applied on the write-back
};

template <int C>
void transform_lines(const line_set& ls, const fft_plan& plan, float* re, float* im) {
  const int n = plan.n;
  for (int ib = 0; ib < ls.nb; ++ib) {
    for (int ia = 0; ia < ls.na; ia += C) {
      cplx* const line0 = ls.base + ib * ls.sb + ia * ls.sa;
      for (int j = 0; j < n; ++j) {
        const cplx* src = line0 + plan.rev[j] * ls.sd;
        float* r = re + static_cast<std::ptrdiff_t>(j) * C;
        float* i = im + static_cast<std::ptrdiff_t>(j) * C;
        for (int q = 0; q < C; ++q) {
          const cplx v = src[q * ls.sa];
          r[q] = v.real();
          i[q] = v.imag();
        }
      }
      batch_passes<C>(re, im, plan);
      for (int j = 0; j < n; ++j) {
        cplx* dst = line0 + j * ls.sd;
        const float* r = re + static_cast<std::ptrdiff_t>(j) * C;
        const float* i = im + static_cast<std::ptrdiff_t>(j) * C;
        for (int q = 0; q < C; ++q) dst[q * ls.sa] = cplx(r[q] * ls.factor, i[q] * ls.factor);
      }
    }
  }
}

}  // namespace

void sfft(fsection<cplx, 1> values, std::optional<std::string_view> direction, int* status) {
  if (status) *status = 0;
  const int n = values.size(1);
  const int m = pow2_exponent(n, 1, Max_Pow_1D);
  if (m == 0) {
    if (status) *status = 1;
    return;
  }
  transform_1d(values.base(), values.stride(1), values.base(), values.stride(1), n, m, is_inverse(direction));
}

farray<cplx, 1> f_fft(fsection<const cplx, 1> values, std::optional<std::string_view> direction) {
  const int n = values.size(1);
  farray<cplx, 1> out(n);
  const int m = pow2_exponent(n, 1, Max_Pow_1D);
  if (m == 0) {
    for (int i = 1; i <= n; ++i) out(i) = values(i);
    return out;
  }
  transform_1d(values.base(), values.stride(1), out.data(), 1, n, m, is_inverse(direction));
  return out;
}

void hfft(fsection<cplx, 3> grid, int option, int& status) {
  status = 0;
  int ext[3], mexp[3];
  for (int d = 0; d < 3; ++d) {
    ext[d] = grid.size(d + 1);
    mexp[d] = pow2_exponent(ext[d], Min_Pow_3D, Max_Pow_3D);
    if (mexp[d] == 0) status = 1;
  }
  if (status != 0 || option == 0) return;

  const bool inverse = option < 0;
  // Forward exp(+2 pi i ...), inverse exp(-2 pi i ...).
  const int sign = inverse ? -1 : +1;
  const float scale =
      inverse ? static_cast<float>(1.0 / (static_cast<double>(ext[0]) * ext[1] * static_cast<double>(ext[2]))) : 1.0f;
  cplx* const base = grid.base();
  const std::ptrdiff_t st[3] = {grid.stride(1), grid.stride(2), grid.stride(3)};

  int maxn = 0;
  for (int e : ext) maxn = e > maxn ? e : maxn;
  // Rows of the batch are whole short vectors: 16-byte aligned storage.
  std::vector<v4sf> re4(static_cast<std::size_t>(maxn) * Wide_Batch / 4), im4(re4.size());
  float* re = reinterpret_cast<float*>(re4.data());
  float* im = reinterpret_cast<float*>(im4.data());

  for (int d = 0; d < 3; ++d) {
    const fft_plan plan(ext[d], mexp[d], sign);
    // The two other dimensions: a (batched, its extent a multiple of Batch) and b.
    const int da = d == 0 ? 1 : 0;
    const int db = d == 2 ? 1 : 2;
    // The factor 1/N goes with the last dimension's write-back (a power of two: exact).
    const float f = d == 2 ? scale : 1.0f;
    const line_set ls{base, st[d], st[da], st[db], ext[da], ext[db], f};
    // Lines side by side in storage are taken many at a time, so that each
    // row of the batch is a whole run of cache lines.
    if (st[da] == 1 && ext[da] % Wide_Batch == 0)
      transform_lines<Wide_Batch>(ls, plan, re, im);
    else
      transform_lines<Batch>(ls, plan, re, im);
  }
}

namespace {

// The two functions sampled on n points from x_first by step (the halves of
// the f samples exchanged), their cyclic convolution through three
// transforms, neighbouring elements averaged (element 1 kept) and the whole
// normalised so that step times its sum is 1. Empty for a zero area. The
// abscissae go to xv when it is given.
std::vector<float> sampled_convolution(convol_function f, const farray<float, 1>& f_pars, convol_function g,
                                       const farray<float, 1>& g_pars, int n, float x_first, float step,
                                       farray<float, 1>* xv) {
  const int nd2 = n / 2;
  farray<cplx, 1> fx(n), gx(n), product(n);
  for (int i = 1; i <= n; ++i) {
    const float x = x_first + static_cast<float>(i - 1) * step;
    if (xv) (*xv)(i) = x;
    const float fv = f(x, f_pars);
    const float gv = g(x, g_pars);
    gx(i) = cplx(gv, 0.0f);
    fx(i <= nd2 ? i + nd2 : i - nd2) = cplx(fv, 0.0f);
  }
  sfft(fx);
  sfft(gx);
  for (int i = 1; i <= n; ++i) product(i) = fx(i) * gx(i);
  sfft(product, "INV");
  std::vector<float> r(static_cast<std::size_t>(n));
  r[0] = product(1).real();
  for (int i = 2; i <= n; ++i) r[static_cast<std::size_t>(i - 1)] = (product(i - 1).real() + product(i).real()) / 2.0f;
  float sum = 0.0f;
  for (float v : r) sum += v;
  const float area = step * sum;
  if (!(area != 0.0f) || !std::isfinite(area)) return {};
  const float inv = 1.0f / area;
  for (float& v : r) v *= inv;
  return r;
}

}  // namespace

farray<float, 1> convol(convol_function f, const farray<float, 1>& f_pars, convol_function g,
                        const farray<float, 1>& g_pars, const sample_interval_type& interval) {
  const int n = interval.n_points;
  farray<float, 1> result(n > 0 ? n : 0);
  if (pow2_exponent(n, 1, Max_Pow_1D) == 0) return result;
  const float step = (interval.x_last - interval.x_first) / static_cast<float>(n - 1);
  const std::vector<float> r = sampled_convolution(f, f_pars, g, g_pars, n, interval.x_first, step, nullptr);
  if (!r.empty()) std::copy(r.begin(), r.end(), result.data());
  return result;
}

farray<float, 1> convol_peaks(convol_function f, const farray<float, 1>& f_pars, convol_function g,
                              const farray<float, 1>& g_pars, float width_factor, int npoints) {
  farray<float, 1> result(npoints > 0 ? npoints : 0);
  if (npoints < 2 || f_pars.size() < 1) return result;
  int n = 1 << Max_Pow_1D;
  for (int k = 1; k <= Max_Pow_1D; ++k) {
    if ((1 << k) >= npoints) {
      n = 1 << k;
      break;
    }
  }
  const float a = f_pars(f_pars.lbound(1)) * width_factor;
  const float step = 2.0f * a / static_cast<float>(n - 1);
  farray<float, 1> xv(n);
  const std::vector<float> r = sampled_convolution(f, f_pars, g, g_pars, n, -a, step, &xv);
  if (r.empty()) return result;
  auto fx = [&](int i) { return r[static_cast<std::size_t>(i - 1)]; };
  if (n == npoints) {
    for (int i = 1; i <= npoints; ++i) result(i) = fx(i);
    return result;
  }
  result(npoints) = fx(n);
  int j = 1;
  const float dx = 2.0f * a / static_cast<float>(npoints - 1);
  for (int i = 1; i <= npoints - 1; ++i) {
    const float x = -a + static_cast<float>(i - 1) * dx;
    while (j < n - 1 && xv(j + 1) < x) ++j;
    result(i) = fx(j) + (x - xv(j)) * (fx(j + 1) - fx(j)) / step;
  }
  return result;
}

}  // namespace crystlib::fft_harm
