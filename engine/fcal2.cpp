// Points and background of a powder pattern in the refinement cycle: the
// reflections contributing to each point (assignk), the background at a
// point (backa), the background of a pattern per cycle (calc_background)
// and the Fourier-filtered background (bac_filter).
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/freflect_code.h"
#include "engine/zvmath.h"
#include "engine/peak_shapes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;

namespace {

constexpr int kListing = 7;

// Index of the point of abscissa x: the nearest point for equal steps, else
// the last point strictly below x.
int point_index(int p, float x) {
  if (tp::ICONSTEP(p) == 1) return crystlib::int_part_held((x - tp::THMIN(p)) / tp::STEP(p) + 1.5f);
  return crystlib::math_gen::locate_r(std::span<const float>(&tp::TXV(1, p), tp::NPTS(p)), tp::NPTS(p), x);
}


// Reflection r's window i1..i2 in the points' first and last reflections:
// r is the last at each of its points, and the first where none came before.
// Four points a step where the processor has SSE2 (a point whose first is
// still 0 takes r, the others keep theirs), the rest one by one.
void mark_window(int* F, int* L, int i1, int i2, int r) {
  int i = i1;
#if defined(__SSE2__)
  const __m128i rv = _mm_set1_epi32(r);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 3 <= i2; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(L + i), rv);
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(F + i), _mm_or_si128(f, _mm_and_si128(_mm_cmpeq_epi32(f, zero), rv)));
  }
#endif
  for (; i <= i2; ++i) {
    L[i] = r;
    if (F[i] == 0) F[i] = r;
  }
}

}  // namespace

// ---------------------------------------------------------------- assignk

void assignk(int p, int np) {
  const int M = tp::MaxREFLT;
  int NT = 0;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) NT += tp::Num_refl(ph, p);
  io::message_cons(" Ordering reflections contributing to each point for pattern:", p, 0.0f, 1);
  if (tp::NPHASE > 1) {
    if (!links::sort_rhkl) links::missing("sort_rhkl (ordering of the reflections)");
    links::sort_rhkl(p, M, 1000);
  }
  std::vector<int> first(static_cast<size_t>(std::max(np, 0)) + 1, 0), last(first.size(), 0);

  if (tp::LST3(p) != 0 && NT > 0) {
    for (int r = 1; r <= NT; ++r) {
      const reflections_mod::irefs_parts c = reflections_mod::irefs_unpack(tp::IREFS(r, p));
      const int h = c.h, k = c.k, l = c.l, rc = c.w, ph = c.iph;
      const bool kv = tp::NVK(ph) != 0;
      if ((r - 1) % 60 == 0) {
        ff::write_unit(kListing, "(a,/)",
                       {kv ? "1No.  Code    H   K   L  IVK   Phase      Hw           2THETA "
                           : "1No.  Code    H   K   L  Phase      Hw           2THETA   "});
      }
      if (kv) {
        ff::write_unit(kListing, "(1X,2I4,3X,4I4,I8,2F12.3)",
                       {r, rc, h, k, l, tp::IHKL(r, p), ph, tp::REFS(r, 1, p), tp::REFS(r, 2, p)});
      } else {
        ff::write_unit(kListing, "(1X,2I4,3X,3I4,I6,2F12.3)",
                       {r, rc, h, k, l, ph, tp::REFS(r, 1, p), tp::REFS(r, 2, p)});
      }
    }
  }

  const float wdt = tp::WDT(p);
  for (int r = 1; r <= NT; ++r) {
    const int ph = phase_of_code(tp::IREFS(r, p));
    const float H = tp::REFS(r, 1, p);
    const float pos = tp::REFS(r, 2, p);
    float lo = H * wdt, hi = lo;
    if (peak_shapes::traits(tp::NPRO(ph, p)).split) hi = tp::HALFL(r, p) * wdt;
    float s = 0.0f;
    switch (tp::IXUNIT(p)) {
      case 0: {
        const float th = 0.5f * pos * 0.0174533f;
        s = tp::GLB(1, p) + tp::PAR(ph, 95, p) + (tp::GLB(2, p) + tp::PAR(ph, 96, p)) * std::cos(th) +
            (tp::GLB(3, p) + tp::PAR(ph, 97, p)) * std::sin(2.0f * th);
        break;
      }
      case 1:
        lo = (1.386294f / tp::REFS(r, 5, p) + H) * wdt;
        hi = (1.386294f / tp::REFS(r, 6, p) + H) * wdt;
        if (!peak_shapes::traits(tp::NPROF(p)).tof_two_stage) {
          // Profiles 9 and 13 keep the pattern's zero and the Dtt2 term out of
          // the stored position, as the per-point sums add them: the window
          // is centred on the peak itself.
          const float d = tp::REFS(r, 4, p);
          s = tp::GLB(1, p) + tp::zero_i(p) + tp::DTT2(p) * d * d;
        }
        break;
      case 2: {
        const float d = tp::REFS(r, 4, p);
        s = tp::GLB(1, p) + tp::DTT2(p) / (d * d);
        break;
      }
      default: break;
    }
    int i1 = point_index(p, s + pos - lo);
    int i2 = point_index(p, s + pos + hi);
    i1 = std::min(std::max(i1, 1), np);
    i2 = std::min(i2, np);
    mark_window(first.data(), last.data(), i1, i2, r);
  }

  // An excluded region takes out the points from LowT to HighT, both
  // included, and no other: the point index of a limit is the nearest point
  // (constant step) or the last one below it, which can lie outside.
  auto point_x = [&](int i) {
    return tp::ICONSTEP(p) == 1 ? tp::THMIN(p) + static_cast<float>(i - 1) * tp::STEP(p) : tp::TXV(i, p);
  };
  for (int e = 1; e <= tp::NEXCRG(p); ++e) {
    if (!(tp::THMIN(p) < tp::AHIGH(e, p))) continue;
    const float low = tp::ALOW(e, p), high = tp::AHIGH(e, p);
    int i1 = std::max(point_index(p, low), 1);
    const int i2 = std::min(point_index(p, high), np);
    if (i1 <= np && point_x(i1) < low) ++i1;
    int i2x = i2;
    if (i2x >= 1 && point_x(i2x) > high) --i2x;
    else if (i2x >= 0 && i2x < np && point_x(i2x + 1) <= high) ++i2x;
    for (int i = i1; i <= i2x; ++i) {
      first[static_cast<size_t>(i)] = 0;
      last[static_cast<size_t>(i)] = 1;
    }
    if (i2 == np) break;
  }

  // Overlap: at most MaxOVERL reflections at a point, so that no two of them
  // share a ring slot. Checked on the ranges as the windows give them.
  for (int i = 1; i <= np; ++i) {
    const int f = first[static_cast<size_t>(i)], l = last[static_cast<size_t>(i)];
    if (f == 0) continue;
    if (l - f >= tp::MaxOVERL) {
      io::mess_cons(" Excessive peak overlap! (see *.OUT)");
      ff::write_unit(kListing,
                     "(' => Excessive peak overlap in pattern ',I3/'    at the ',I5,'th step there are ',I5,"
                     "' reflections'/' => Solutions: '/'    Decrease the value of *WDT* which is now ',F8.3/"
                     "'    Perhaps the U,V,W parameters give too broad peaks'/"
                     "'    Change the starting values of U,V,W!'/"
                     "'    The maximun allowed number of reflections contributing'/"
                     "'    to a single point is: ',I5/)",
                     {p, i, l - f + 1, wdt, tp::MaxOVERL});
      io::stop_cond(" Excessive peak overlap in pattern " + std::to_string(p) + " at point " + std::to_string(i),
                    1);
      return;
    }
  }

  // The first point whose range starts above reflection 1 takes its range
  // from reflection 1, as long as the range stays within the ring.
  bool reset_done = false;
  for (int i = 1; i <= np; ++i) {
    int& f = first[static_cast<size_t>(i)];
    const int l = last[static_cast<size_t>(i)];
    if (!reset_done && f > 1) {
      reset_done = true;
      if (l - 1 < tp::MaxOVERL) f = 1;
    }
    tp::KR(i, p) = reflections_mod::kr_pack(f, l, M);
  }

  if (tp::LST2(p) == 1) {
    static const char* labels[] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ", "  S-value "};
    const int u = tp::IXUNIT(p);
    const std::string label = (u >= 0 && u <= 4) ? labels[u] : labels[0];
    if (tp::ICONSTEP(p) == 1) {
      ff::write_unit(kListing, "(/,A,F12.3,A,F12.3,A,F8.3,A,A10)",
                     {" Pattern from ", tp::THMIN(p), " to", tp::THMAX(p), " in steps of ", tp::STEP(p), " ", label});
    } else {
      ff::write_unit(kListing, "(/,A,F12.3,A,F12.3,A,1X,A10)",
                     {"Pattern from ", tp::THMIN(p), " to ", tp::THMAX(p), " in", label});
    }
    ff::write_unit(kListing, "(A,A10,A,A)",
                   {"   ", label, "       Ytotal         Backg", "         Ynet      Variance  K11  K21"});
    for (int i = 1; i <= np; ++i) {
      const float b = backa(i, p);
      ff::write_unit(kListing, "(1X,F12.3,3F14.2,F12.3,2I5)",
                     {tp::TXV(i, p), tp::Y(i, p), b, tp::Y(i, p) - b, tp::VAR(i, p), first[static_cast<size_t>(i)],
                      last[static_cast<size_t>(i)]});
    }
  }

  int i0 = 0;
  for (int i = 1; i <= np; ++i) {
    if (tp::KR(i, p) != 0 && tp::KR(i, p) != M) {
      i0 = i;
      break;
    }
  }
  if (i0 == 0) {
    io::stop_cond(" NO REFLECTIONS FOUND -> Check your input data", 1);
    return;
  }
  if (tp::IXUNIT(p) == 0 && tp::RLIM(p) <= tp::REFS(first[static_cast<size_t>(i0)], 2, p) &&
      tp::LPAR(1, 14, p) != 0) {
    ff::write_unit(kListing, "(a)", {" => Asymmetry parameters usage invalid !!"});
    io::mess_cons(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
    io::stop_cond(" Asymmetry parameters usage invalid !!", 1);
    return;
  }
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (std::fabs(tp::PAR(ph, 12, p)) <= 1.0E-7f && std::fabs(tp::PAR(ph, 13, p)) <= 1.0E-7f &&
        tp::LPAR(ph, 13, p) != 0) {
      ff::write_unit(kListing, "(a)", {" => Preferred orientation usage invalid !!"});
      io::mess_cons(" Preferred orientation usage invalid !!");
      io::stop_cond(" Preferred orientation usage invalid !!", 1);
      return;
    }
  }
}

// ---------------------------------------------------------------- backa

float backa_scaled(int i, int p) {
  const double c = tp::GLB(15, p), d = tp::GLB(16, p);
  const double xp = (1.0 + c) * tp::TXV(i, p) + d;
  double m;
  if (tp::ICONSTEP(p) == 1) {
    m = (xp - tp::THMIN(p)) / tp::STEP(p) + 1.0;
  } else if (i <= 1) {
    m = 1.0;
  } else {
    m = (xp - tp::THMIN(p)) * (i - 1) / (static_cast<double>(tp::TXV(i, p)) - tp::THMIN(p)) + 1.0;
  }
  int k = crystlib::int_part_held(m);
  k = std::min(k, tp::NPTS(p) - 1);
  k = std::max(k, 1);
  const int k1 = std::min(k + 1, std::max(tp::NPTS(p), 1));
  const double a = tp::GLB(13, p), b = tp::GLB(14, p);
  const double bk = tp::BK(k, p), bk1 = tp::BK(k1, p);
  return static_cast<float>(a * (bk + (m - k) * (bk1 - bk)) + b);
}

// ---------------------------------------------------------------- background per cycle

void calc_background(int p) {
  const int np = tp::NPTS(p);
  const int nba = tp::NBCKGD(p);
  auto b = [&](int j) { return tp::GLB(12 + j, p); };
  bkg_end_on(p) = 0;
  if (tp::brefint(p)) {
    const int N = nba;
    if (N < 1) return;
    auto X = [&](int m) { return m > N ? bkg_end_x(p) : tp::POS(m, p); };
    auto Hh = [&](int m) { return m > N ? bkg_end_h(p) : b(m); };
    int i0 = 1;
    if (X(1) >= tp::THMIN(p)) {
      if (tp::ICONSTEP(p) == 1) {
        i0 = crystlib::int_part_held((X(1) - tp::THMIN(p)) / tp::STEP(p) + 1.5f);
      } else {
        i0 = crystlib::math_gen::locate_r(std::span<const float>(&tp::TXV(1, p), np), np, X(1));
        if (i0 <= 0) i0 = 1;
      }
      i0 = std::min(std::max(i0, 1), np);
      for (int i = 1; i <= i0; ++i) tp::BK(i, p) = b(1);
    }
    int M = N;
    if (X(N) <= tp::THMAX(p)) {
      bkg_end_x(p) = tp::THMAX(p);
      bkg_end_h(p) = b(N);
      bkg_end_on(p) = 1;
      M = N + 1;
    }
    // The points and heights of the intervals as plain columns, and the
    // slope of an interval formed once for its points.
    const float* txv = &tp::TXV(1, p) - 1;
    float* bk = &tp::BK(1, p) - 1;
    int j = 2, slope_j = 0;
    float x0 = 0.0f, h0 = 0.0f, slope = 0.0f;
    for (int i = i0; i <= np; ++i) {
      const float x = txv[i];
      while (j <= M && !(X(j) > x)) ++j;
      if (j > M) {
        // A point at the last background point (or beyond it) takes its height.
        bk[i] = Hh(M);
        continue;
      }
      if (slope_j != j) {
        const float dx = X(j) - X(j - 1);
        slope = std::fabs(dx) > 1.0e-4f ? (Hh(j) - Hh(j - 1)) / dx : 0.0f;
        x0 = X(j - 1);
        h0 = Hh(j - 1);
        slope_j = j;
      }
      bk[i] = h0 + (x - x0) * slope;
    }
  } else if (nba == 4 && tp::ISBAC(p) == -1) {
    const float sc = tp::IXUNIT(p) == 1 ? 180.0f / tp::THMAX(p) : 1.0f;
    for (int i = 1; i <= np; ++i) {
      const float xp = sc * tp::TXV(i, p);
      float v = b(1);
      for (int k = 1; k <= 11; ++k) v += b(k + 1) * std::cos(static_cast<float>(k) * xp * 0.017453287f);
      tp::BK(i, p) = v;
    }
  } else {
    const float inv = 1.0f / tp::BKPOS(p);
    float c[13];
    for (int k = 1; k <= 12; ++k) c[k] = b(k);
    // With coefficients of the inverse powers of zero (of either sign) and
    // a positive x whose cube is positive, each quotient is its coefficient
    // itself: their sum is formed without the divisions.
    const bool no_inverse = c[10] == 0.0f && c[11] == 0.0f && c[12] == 0.0f;
    const float zeros = c[10] + c[11] + c[12];
    const float* txv = &tp::TXV(1, p) - 1;
    float* bk = &tp::BK(1, p) - 1;
    int i = 1;
#if defined(__SSE2__)
    // Four points a step, each lane with the operations of the point alone
    // below (in their order), so each height is the same to the bit.
    {
      const __m128 vinv = _mm_set1_ps(inv), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
      const __m128 vzeros = _mm_set1_ps(zeros);
      __m128 vc[13];
      for (int k = 1; k <= 12; ++k) vc[k] = _mm_set1_ps(c[k]);
      for (; i + 3 <= np; i += 4) {
        const __m128 x = _mm_loadu_ps(txv + i);
        const __m128 t = _mm_sub_ps(_mm_mul_ps(x, vinv), one);
        __m128 v = vc[1], tk = one;
        for (int k = 2; k <= 9; ++k) {
          tk = _mm_mul_ps(tk, t);
          v = _mm_add_ps(v, _mm_mul_ps(vc[k], tk));
        }
        const __m128 x2 = _mm_mul_ps(x, x);
        const __m128 x3 = _mm_mul_ps(x2, x);
        const __m128 plain = no_inverse ? _mm_and_ps(_mm_cmpgt_ps(x, zero), _mm_cmpgt_ps(x3, zero)) : zero;
        const __m128 with_zeros = _mm_add_ps(v, vzeros);
        if (_mm_movemask_ps(plain) == 0xF) {
          v = with_zeros;
        } else {
          const __m128 q12 = _mm_add_ps(_mm_div_ps(vc[10], x), _mm_div_ps(vc[11], x2));
          const __m128 q = _mm_add_ps(q12, _mm_div_ps(vc[12], x3));
          const __m128 with_q = _mm_add_ps(v, q);
          v = _mm_or_ps(_mm_and_ps(plain, with_zeros), _mm_andnot_ps(plain, with_q));
        }
        _mm_storeu_ps(bk + i, v);
      }
    }
#endif
    for (; i <= np; ++i) {
      const float x = txv[i];
      const float t = x * inv - 1.0f;
      float v = c[1], tk = 1.0f;
      for (int k = 2; k <= 9; ++k) {
        tk *= t;
        v += c[k] * tk;
      }
      if (no_inverse && x > 0.0f && x * x * x > 0.0f) {
        v += zeros;
      } else {
        v += c[10] / x + c[11] / (x * x) + c[12] / (x * x * x);
      }
      bk[i] = v;
    }
    if (nba == 1 && tp::ISBAC(p) == -1) {
      for (int i = 1; i <= np; ++i) {
        const float x = tp::TXV(i, p);
        float q;
        switch (tp::IXUNIT(p)) {
          case 0: q = 12.566371f * std::sin(8.726646e-3f * x) / tp::LAMDA(1, p); break;
          case 1: q = 6.2831855f * tp::DTT1(p) / x; break;
          case 2: q = 6.2831855f * x / tp::DTT1(p); break;
          case 3: q = x; break;
          case 4: q = 7.957747e-2f * x; break;
          default: q = 0.0f; break;
        }
        if (!(q > 0.0f)) continue;
        for (int k = 1; k <= 6; ++k) {
          const float u = q * b(18 + k);
          tp::BK(i, p) += b(12 + k) * std::sin(u) / u;
        }
      }
    }
  }
  const int more = tp::IGLMORE(p);
  if (more == 2 || more == 3)
    for (int k = 1; k <= tp::NBk_pr(p); ++k)
      for (int i = 1; i <= np; ++i) tp::BK(i, p) += b(200 + k) * tp::BK_pr(i, k, p);
}

// ---------------------------------------------------------------- Fourier-filtered background

void bac_filter(int p, int nmax) {
  const int np = tp::NPTS(p);
  std::vector<float> w(static_cast<size_t>(std::max(nmax, 2 * np)) + 1, 0.0f);
  for (int i = 1; i <= np; ++i) w[static_cast<size_t>(i)] = tp::Y(i, p) - tp::YC(i, p) - tp::BK(i, p);
  for (int j = 1; j <= tp::NEXCRG(p); ++j) {
    if (tp::AHIGH(j, p) <= tp::THMIN(p)) continue;
    const int k1 = std::max(point_index(p, tp::ALOW(j, p)), 1);
    const int k2 = std::min(point_index(p, tp::AHIGH(j, p)), np);
    for (int k = k1; k <= k2; ++k) w[static_cast<size_t>(k)] = 0.0f;
    if (k2 == np) break;
  }
  engine::zv_math::smooft(std::span<float>(w.data() + 1, w.size() - 1), 2 * np, tp::FWINDOW(p), 0, nmax);
  for (int i = 1; i <= np; ++i) tp::BK(i, p) += 2.0f * w[static_cast<size_t>(i)];
}

}  // namespace engine::fcal1
