// The monoclinic search: boxes of a-perp = a sin(beta), b, c-perp = c sin(beta)
// and beta, halved in all four parameters down to the seventh level, with the
// bounds of the calculated lines over a box that the cross term h l cos(beta)
// makes depend on the stationary points of Q.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sched.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <csignal>
#include <ctime>
#include <unistd.h>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VANTREL_WIDE 1
#endif

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_key_set.h"
#include "indexing/vantrel/vantrel_mess.h"

namespace indexing::vantrel04 {

namespace ff = crystlib::fortran_format;

namespace {

using i64 = std::int64_t;

int itrunc(float x) { return static_cast<int>(x); }
i64 ltrunc(double x) { return static_cast<i64>(x); }

}  // namespace

namespace {

mono_box make_mono_box_cos(float ap_lo, float ap_hi, float b_lo, float b_hi, float cp_lo, float cp_hi, float cos_lo,
                           float cos_hi);

}  // namespace

mono_box make_mono_box(float ap_lo, float ap_hi, float b_lo, float b_hi, float cp_lo, float cp_hi, float beta_lo,
                       float beta_hi) {
  return make_mono_box_cos(ap_lo, ap_hi, b_lo, b_hi, cp_lo, cp_hi, std::cos(beta_lo), std::cos(beta_hi));
}

namespace {

// The same box from the cosines of its beta bounds.
mono_box make_mono_box_cos(float ap_lo, float ap_hi, float b_lo, float b_hi, float cp_lo, float cp_hi, float cos_lo,
                           float cos_hi) {
  const float q = dsd.q_scale;
  mono_box x{};
  x.ia_min = itrunc(q / (ap_hi * ap_hi));
  x.ia_max = itrunc(q / (ap_lo * ap_lo));
  x.ib_min = itrunc(q / (b_hi * b_hi));
  x.ib_max = itrunc(q / (b_lo * b_lo));
  x.ic_min = itrunc(q / (cp_hi * cp_hi));
  x.ic_max = itrunc(q / (cp_lo * cp_lo));
  x.cos_lo = cos_lo;
  x.cos_hi = cos_hi;
  x.icos_max = itrunc(2.0f * q * x.cos_lo / (ap_hi * cp_hi));
  x.icos_min = itrunc(2.0f * q * x.cos_hi / (ap_lo * cp_lo));
  x.iac_hh = itrunc(2.0f * q / (ap_hi * cp_hi));
  x.iac_ll = itrunc(2.0f * q / (ap_lo * cp_lo));
  x.iac_lh = itrunc(2.0f * q / (ap_lo * cp_hi));
  x.iac_hl = itrunc(2.0f * q / (ap_hi * cp_lo));
  x.ap_lo = ap_lo;
  x.ap_hi = ap_hi;
  x.cp_lo = cp_lo;
  x.cp_hi = cp_hi;
  return x;
}

// The part of the corner tests of a box for h l < 0 that does not depend on k:
// q_min = double(k^2 ib_min + a) + s, q_max = double(k^2 ib_max + b) + t,
// each truncated, with the same operations as the whole test.
struct oblique_plan {
  i64 a, b;
  double s, t;
};

oblique_plan plan_oblique(const mono_box& x, int h, int l) {
  const i64 h2 = i64(h) * h, l2 = i64(l) * l, hl = i64(h) * l;
  // Corner values: X, Z = true for the high end of a-perp, c-perp.
  auto ia = [&](bool hi) { return hi ? x.ia_min : x.ia_max; };
  auto ic = [&](bool hi) { return hi ? x.ic_min : x.ic_max; };
  auto iac = [&](bool xh, bool zh) { return xh ? (zh ? x.iac_hh : x.iac_hl) : (zh ? x.iac_lh : x.iac_ll); };
  oblique_plan p{};
  auto low = [&](bool xh, bool zh) {
    p.a = h2 * ia(xh) + l2 * ic(zh);
    p.s = -(double(hl) * x.cos_hi * iac(xh, zh));
  };
  auto high = [&](bool xh, bool zh) {
    p.b = h2 * ia(xh) + l2 * ic(zh);
    p.t = -(double(hl) * x.cos_lo * iac(xh, zh));
  };
  const float fh = float(h), fl = float(l);
  // The ratios r1..r8 of the corner tests, each computed when a test first needs it.
  auto r1 = [&] { return fh * x.cp_hi / (fl * x.ap_lo); };
  auto r2 = [&] { return fh * x.cp_hi / (fl * x.ap_hi); };
  auto r3 = [&] { return fh * x.cp_lo / (fl * x.ap_lo); };
  auto r4 = [&] { return fh * x.cp_lo / (fl * x.ap_hi); };
  auto r5 = [&] { return fl * x.ap_hi / (fh * x.cp_lo); };
  auto r6 = [&] { return fl * x.ap_hi / (fh * x.cp_hi); };
  auto r7 = [&] { return fl * x.ap_lo / (fh * x.cp_lo); };
  auto r8 = [&] { return fl * x.ap_lo / (fh * x.cp_hi); };
  auto a_rule = [&]() __attribute__((always_inline)) {
    const float s = 1.0f / x.ap_lo + 1.0f / x.ap_hi, t = 2.0f * fl * x.cos_lo / (fh * x.cp_lo);
    s >= t ? high(false, false) : high(true, false);
  };
  auto c_rule = [&]() __attribute__((always_inline)) {
    const float s = 1.0f / x.cp_lo + 1.0f / x.cp_hi, t = 2.0f * fh * x.cos_lo / (fl * x.ap_lo);
    s >= t ? high(false, false) : high(false, true);
  };
  const double q = dsd.q_scale, ch2 = double(x.cos_hi) * x.cos_hi;
  const float r1v = r1();
  if (r1v <= x.cos_hi && r2() >= x.cos_hi) {
    p.a = 0;
    p.s = q * double(l2) * (1.0 - ch2) / (double(x.cp_hi) * x.cp_hi);
    a_rule();
    return p;
  }
  if (r3() <= x.cos_hi && r4() >= x.cos_hi) {
    low(true, true);
    a_rule();
    return p;
  }
  const float r5v = r5();
  if (r5v <= x.cos_hi && r6() >= x.cos_hi) {
    p.a = 0;
    p.s = q * double(h2) * (1.0 - ch2) / (double(x.ap_hi) * x.ap_hi);
    c_rule();
    return p;
  }
  const float r8v = r8();
  if (r7() <= x.cos_hi && r8v >= x.cos_hi) {
    low(true, true);
    c_rule();
  } else if (x.cos_lo < r5v || x.cos_lo <= r8v) {
    low(true, false);
    high(false, true);
  } else if (r1v <= x.cos_hi && r5v <= x.cos_hi) {
    low(true, true);
    a_rule();
  } else if (r1v <= x.cos_hi) {
    low(true, false);
    high(false, false);
  } else {
    low(false, true);
    a_rule();
  }
  return p;
}

// x - d and x + (-d) are the same double, and the integer sums are exact: the
// plan gives the bounds of the whole test to the last bit.
void apply_plan(const oblique_plan& p, const mono_box& x, int k, i64& q_min, i64& q_max) {
  const i64 k2 = i64(k) * k;
  q_min = ltrunc(double(k2 * x.ib_min + p.a) + p.s);
  q_max = ltrunc(double(k2 * x.ib_max + p.b) + p.t);
}

// The plans of the current box by (h, -l), made when a reflection first needs them:
// the lines of a box share reflections, and the reflections of one h and l
// differ only in k.
class plan_cache {
 public:
  static constexpr int n_h = 32, n_l = 32;
  void new_box() {
    if (++stamp_ == 0) {
      for (auto& row : made_) std::fill(std::begin(row), std::end(row), 0u);
      stamp_ = 1;
    }
  }
  void range(const mono_box& x, int h, int k, int l, i64& q_min, i64& q_max) {
    if (h >= n_h || -l >= n_l || l >= 0) {
      apply_plan(plan_oblique(x, h, l), x, k, q_min, q_max);
      return;
    }
    apply_plan(plan(x, h, l), x, k, q_min, q_max);
  }
  // The plan of (h, l), 0 < h < n_h and -n_l < l < 0, made if the box has none yet.
  const oblique_plan& plan(const mono_box& x, int h, int l) {
    oblique_plan& p = plans_[h][-l];
    if (made_[h][-l] != stamp_) {
      p = plan_oblique(x, h, l);
      made_[h][-l] = stamp_;
    }
    return p;
  }

 private:
  std::uint32_t stamp_ = 0;
  std::uint32_t made_[n_h][n_l] = {};
  oblique_plan plans_[n_h][n_l] = {};
};

plan_cache& box_plans() {
  static plan_cache c;
  return c;
}

// The plans of box x, kept from an earlier box with the same bounds but in b
// (a plan reads every bound of the box but those of b, and the Q scale): the
// boxes of one a-perp, c-perp and beta range are met once for each b range.
plan_cache& plans_of(const mono_box& x) {
  struct keyed {
    mono_box key;
    float q_scale;
    bool used = false;
    plan_cache plans;
  };
  // Few tables (a worker process writes the pages of every table it uses
  // anew, some 25 kB a table, which costs it more than the plans more tables
  // would keep).
  static constexpr int table_bits = 4;
  static constexpr int n_tables = 1 << table_bits;
  static std::unique_ptr<keyed[]> tables = std::make_unique<keyed[]>(n_tables);
  mono_box k = x;
  k.ib_min = k.ib_max = 0;
  std::uint32_t hash = 0;
  for (const float f : {x.ap_lo, x.cp_lo, x.cos_lo}) hash = (hash ^ std::bit_cast<std::uint32_t>(f)) * 0x9e3779b1u;
  keyed& t = tables[hash >> (32 - table_bits)];
  static_assert(sizeof(mono_box) == 18 * 4, "mono_box compared as bytes");
  if (!t.used || std::memcmp(&t.key, &k, sizeof k) != 0 || t.q_scale != dsd.q_scale) {
    t.key = k;
    t.q_scale = dsd.q_scale;
    t.used = true;
    t.plans.new_box();
  }
  return t.plans;
}

// The range of one reflection over the box of the cache.
inline void cached_q_range(plan_cache& c, const mono_box& x, int h, int k, int l, i64& q_min, i64& q_max) {
  const i64 hl = i64(h) * l;
  if (hl < 0) return c.range(x, h, k, l, q_min, q_max);
  const i64 h2 = i64(h) * h, k2 = i64(k) * k, l2 = i64(l) * l;
  q_min = h2 * x.ia_min + k2 * x.ib_min + l2 * x.ic_min - hl * x.icos_max;
  q_max = h2 * x.ia_max + k2 * x.ib_max + l2 * x.ic_max - hl * x.icos_min;
}

}  // namespace

void mono_q_range_oblique(const mono_box& x, int h, int k, int l, i64& q_min, i64& q_max) {
  apply_plan(plan_oblique(x, h, l), x, k, q_min, q_max);
}

namespace {
void modhkl_box(const mono_box& x, int level, bool plain = false);
}  // namespace

std::vector<int> mono_level1_lists(const mono_box& x, bool plain) {
  modhkl_box(x, 1, plain);
  std::vector<int> out{baf.n_unindexed(1)};
  for (int j = 1; j <= jcount.n_used; ++j) {
    out.push_back(baf.n_cand(j, 1));
    for (int n = 1; n <= baf.n_cand(j, 1); ++n) {
      out.push_back(baf.cand_h(j, n, 1));
      out.push_back(baf.cand_k(j, n, 1));
      out.push_back(baf.cand_l(j, n, 1));
    }
  }
  return out;
}

namespace {

// The reflections of one pass of modhkl in their order: h = 0..h_max,
// k = 0..k_max, l = -l_max..l_max (from 0 when h = 0), without (0, 0, 0).
// A reflection whose Q_min lies above top ends the l loop when h l >= 0 and
// is passed over when h l < 0; body gets the others with their range.
//
// For fixed h and l, Q_min only grows with k (k^2 ib_min added to the same
// terms, then the same truncation), so an h l < 0 reflection above top stays
// above it for every larger k and is not computed again; and once every
// l < 0 is above and the l loop ends at l = 0, it ends there for every
// larger k, which ends the k loop. The reflections body gets, and their
// order, are those of the plain loops.
//
// Where every plan of h is in the cache (h and l_max below its bounds), an
// h's loops take its plans once, before k: the k = 0 pass meets every
// l < 0 (none ends the l loop), so every plan is made there in any case,
// and plans are pure functions of the box, h and l. The l loop is split at
// 0 (h l < 0 before, h l >= 0 from it on), and the terms of h and k are
// summed once for all l: exact integers, so the same bounds. `plain`: the
// general loops alone.
template <class Body>
void modhkl_pass(plan_cache& plans, const mono_box& x, int h_max, int k_max, int l_max, i64 top, bool plain,
                 Body&& body) {
  bool above[64];
  i64 lo, hi;
  int h_first = 0;  // the first h left to the general loops
  if (!plain && l_max < plan_cache::n_l) {
    const oblique_plan* by_l[plan_cache::n_l];
    for (int h = 0; h <= h_max; ++h, h_first = h) {
      if (h >= plan_cache::n_h) break;
      for (int l = 1; h > 0 && l <= l_max; ++l) by_l[l] = &plans.plan(x, h, -l);
      std::fill(above, above + l_max + 1, false);
      int n_above = 0;
      const i64 h2 = i64(h) * h, h_lo = h2 * x.ia_min, h_hi = h2 * x.ia_max;
      for (int k = 0; k <= k_max; ++k) {
        const i64 k2 = i64(k) * k;
        if (h > 0) {
          for (int l = -l_max; l < 0; ++l) {
            if (above[-l]) continue;
            apply_plan(*by_l[-l], x, k, lo, hi);
            if (lo > top) {
              above[-l] = true;
              ++n_above;
              continue;
            }
            body(h, k, l, lo, hi);
          }
        }
        const i64 hk_lo = h_lo + k2 * x.ib_min, hk_hi = h_hi + k2 * x.ib_max;
        bool ended_at_0 = false;
        for (int l = h == 0 && k == 0 ? 1 : 0; l <= l_max; ++l) {
          const i64 l2 = i64(l) * l, hl = i64(h) * l;
          lo = hk_lo + l2 * x.ic_min - hl * x.icos_max;
          if (lo > top) {
            ended_at_0 = l == 0;
            break;
          }
          hi = hk_hi + l2 * x.ic_max - hl * x.icos_min;
          body(h, k, l, lo, hi);
        }
        if (ended_at_0 && n_above == (h == 0 ? 0 : l_max)) break;
      }
    }
  }
  for (int h = h_first; h <= h_max; ++h) {
    const int l_first = h == 0 ? 0 : -l_max;
    const bool track = l_max < 64;
    if (track) std::fill(above, above + l_max + 1, false);
    int n_above = 0;
    for (int k = 0; k <= k_max; ++k) {
      bool ended_at_0 = false;
      for (int l = l_first; l <= l_max; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (l < 0 && track && above[-l]) continue;
        cached_q_range(plans, x, h, k, l, lo, hi);
        if (lo > top) {
          if (h * l >= 0) {
            ended_at_0 = l == 0;
            break;
          }
          if (track) {
            above[-l] = true;
            ++n_above;
          }
          continue;
        }
        body(h, k, l, lo, hi);
      }
      if (ended_at_0 && track && n_above == (h == 0 ? 0 : l_max)) break;
    }
  }
}

void modhkl_box(const mono_box& x, int level, bool plain) {
  plan_cache& plans = plans_of(x);
  baf.n_unindexed(level) = 0;
  for (int j = 1; j <= jcount.n_used; ++j) baf.n_cand(j, level) = 0;
  const int nl = dsd.n_lines, nu = jcount.n_used;
  // The window of each line as bounds of the range: lo - idq <= iq and
  // iq <= hi + idq are lo <= iq + idq and hi >= iq - idq in exact integers.
  i64 top[max_lines + 1], bottom[max_lines + 1];
  for (int j = 1, last = std::min(std::max({nl, nu, 6}), max_lines); j <= last; ++j) {
    top[j] = i64(dsd.line_iq(j)) + dsd.line_idq(j);
    bottom[j] = i64(dsd.line_iq(j)) - dsd.line_idq(j);
  }
  auto in_line = [&](int j, i64 lo, i64 hi) { return lo <= top[j] && hi >= bottom[j]; };
  // add_candidate with the counts of the level at hand.
  auto adder = [](int at_level) {
    return [n_at = baf.n_cand.column(at_level).data(), at_level](int j, int h, int k, int l) {
      int& n = n_at[j - 1];
      if (n < max_cand) ++n;
      const std::size_t at = cand_index::at(j, n, at_level);
      baf.cand_h.data()[at] = h;
      baf.cand_k.data()[at] = k;
      baf.cand_l.data()[at] = l;
    };
  };
  const auto add = adder(level), add_1 = adder(1);
  modhkl_pass(plans, x, dsd.hkl_max(1), dsd.hkl_max(3), dsd.hkl_max(5), top[5], plain,
              [&](int h, int k, int l, i64 lo, i64 hi) __attribute__((always_inline)) {
                if (hi < bottom[1]) return;
                for (int j = 1; j <= 5; ++j)
                  if (in_line(j, lo, hi)) add(j, h, k, l);
              });
  for (int j = 1; j <= 5; ++j)
    if (baf.n_cand(j, level) == 0 && ++baf.n_unindexed(level) == dsd.unindexed_limit) return;
  // Where both ends of the windows of lines 6 to n_lines rise with the line,
  // the lines a range [lo, hi] meets are those from the first whose top
  // reaches lo up to the last whose bottom hi reaches: found by search, in
  // the same (rising) order.
  bool rising = nl >= 6;
  for (int j = 7; j <= nl; ++j) rising = rising && top[j] >= top[j - 1] && bottom[j] >= bottom[j - 1];
  modhkl_pass(plans, x, dsd.hkl_max(2), dsd.hkl_max(4), dsd.hkl_max(6), top[nl], plain,
              [&](int h, int k, int l, i64 lo, i64 hi) __attribute__((always_inline)) {
                if (nu > nl && hi < bottom[nu]) return;
                if (hi >= bottom[6]) {
                  if (rising) {
                    for (int j = int(std::lower_bound(top + 6, top + nl + 1, lo) - top); j <= nl && bottom[j] <= hi; ++j)
                      add_1(j, h, k, l);
                  } else {
                    for (int j = 6; j <= nl; ++j)
                      if (in_line(j, lo, hi)) add_1(j, h, k, l);
                  }
                }
                if (nu > nl)
                  for (int j = nu; j >= nl + 1; --j)
                    if (in_line(j, lo, hi)) add_1(j, h, k, l);
              });
}

void modhkl1_box(const mono_box& x, int level) {
  plan_cache& plans = box_plans();
  plans.new_box();
  filter_level(level, [&](int h, int k, int l, i64& lo, i64& hi) { cached_q_range(plans, x, h, k, l, lo, hi); });
}

mono_box pack(int ia_min, int ia_max, int ic_min, int ic_max, int icos_max, int icos_min, int ib_min, int ib_max,
              int iac_lh, int iac_hl, float cos_lo, float cos_hi, float ap_lo, float ap_hi, float cp_lo, float cp_hi,
              int iac_hh, int iac_ll) {
  return mono_box{ia_min, ia_max, ic_min, ic_max, icos_max, icos_min, ib_min, ib_max, iac_lh, iac_hl,
                  cos_lo, cos_hi, ap_lo,  ap_hi,  cp_lo,    cp_hi,    iac_hh, iac_ll};
}

}  // namespace

void modhkl(int ia_min, int ia_max, int ic_min, int ic_max, int icos_max, int icos_min, int ib_min, int ib_max,
            int iac_lh, int iac_hl, float cos_lo, float cos_hi, float ap_lo, float ap_hi, float cp_lo, float cp_hi,
            int iac_hh, int iac_ll, int level) {
  modhkl_box(pack(ia_min, ia_max, ic_min, ic_max, icos_max, icos_min, ib_min, ib_max, iac_lh, iac_hl, cos_lo, cos_hi,
                  ap_lo, ap_hi, cp_lo, cp_hi, iac_hh, iac_ll),
             level);
}

namespace {

// Smallest k in first..last with x / k <= d, else last + 1.
int index_bound(float x, float d, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (x / float(k) <= d) return k;
  return last + 1;
}

void set_bounds(int slot, float x_hi) {
  const int i = 2 * slot - 1;
  dsd.hkl_max(i) = index_bound(x_hi, dsd.line_pos(5), 1, 10);
  dsd.hkl_max(i + 1) = index_bound(x_hi, dsd.line_pos(dsd.n_lines), dsd.hkl_max(i), 20);
  dsd.hkl_max_read(slot) = dsd.n_lines_read > jcount.n_used
                               ? index_bound(x_hi, dsd.line_pos(dsd.n_lines_read), dsd.hkl_max(i), 20)
                               : dsd.hkl_max(i + 1);
}

bool near_solution(float ap_lo, float b_lo, float cp_lo, float beta_lo) {
  return std::fabs(ap_lo - dsd.last_a) < 0.1f && std::fabs(b_lo - dsd.last_b) < 0.1f &&
         std::fabs(cp_lo - dsd.last_c) < 0.1f && std::fabs(beta_lo - monoc12.last_beta) < 0.009f;
}

bool explored(float ap_hi, float b_hi, float cp_hi) {
  return mono.first_pass == 0 && ap_hi <= mono.prev_ap_max && b_hi <= mono.prev_b_max && cp_hi <= mono.prev_cp_max;
}

struct mono_call {
  float widths[8];  // beta width of each level (radians)
  int counts[7];
};

#ifdef VANTREL_WIDE
// The window test of a candidate for the sixteen sub-boxes of a group at
// once, four sub-boxes a vector (lane c for sub-box c), where the processor
// has the 256-bit integer operations.
//
// h l >= 0: the bounds are sums of products of 32-bit integers. With indices
// below 1024 the squares and h l lie below 2^20 and each product below 2^51,
// so the 64-bit lanes hold the exact values of the one-box test.
//
// h l < 0: the bounds are trunc(double(k^2 ib + a) + s). With k below 1024,
// h and -l below 32 (|a| below 2^42) and |s| below 2^52 (plan_fits), k^2 ib
// + a is an integer below 2^53 that double arithmetic forms exactly, the
// added s rounds as in the one-box test, and the truncated sum and the
// window's ends are exact integers in doubles, so the comparisons are those
// of the 64-bit test.
//
// The h l >= 0 bounds are formed from the parts the halves contribute: k^2
// ib + l^2 ic over the four (b, c-perp) halves, h^2 ia - h l icos over the
// eight (beta, a-perp, c-perp) halves, then their sums; exact integers, so
// the same values as the sums of the one-box test in its order.
struct wide_lanes {
  // By 2r + t: the b and c-perp bounds.
  alignas(32) i64 ib_min_rt[4], ic_min_rt[4], ib_max_rt[4], ic_max_rt[4];
  // By 2q + t: the a-perp bounds (the same for both beta halves); by 4p +
  // 2q + t: the cross terms.
  alignas(32) i64 ia_min_qt[4], ia_max_qt[4], icos_max_pqt[8], icos_min_pqt[8];
  // By 2r + t as doubles: the b bounds (the same for every beta and a-perp
  // half).
  alignas(32) double ib_min_d[4], ib_max_d[4];
};

bool wide_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx2);
}

inline bool wide_indices(int h, int k, int l) {
  return unsigned(h + 1023) <= 2046u && unsigned(k + 1023) <= 2046u && unsigned(l + 1023) <= 2046u;
}

// The plans the wide test uses are those of h and -l below 32 (plan tables),
// so |a| and |b| (h^2 and l^2 times 32-bit bounds) lie below 2^42: only s
// and t need a check.
inline bool plan_fits(const oblique_plan& p) {
  constexpr double two52 = 4503599627370496.0;
  return std::fabs(p.s) < two52 && std::fabs(p.t) < two52;
}

// The sub-boxes for which a reflection with h l >= 0 keeps the window
// [hi_bottom, lo_top]; the four lanes of a beta and a-perp half are left out
// (0) where none of them is among those asked about.
__attribute__((target("avx2"))) std::uint32_t wide_straight(const wide_lanes& w, i64 h2, i64 k2, i64 l2, i64 hl,
                                                             i64 lo_top, i64 hi_bottom, std::uint32_t among) {
  const __m256i vh = _mm256_set1_epi64x(h2), vk = _mm256_set1_epi64x(k2), vl = _mm256_set1_epi64x(l2),
                vx = _mm256_set1_epi64x(hl);
  const __m256i top = _mm256_set1_epi64x(lo_top), bottom = _mm256_set1_epi64x(hi_bottom);
#define at(p, g) _mm256_load_si256(reinterpret_cast<const __m256i*>((p) + 4 * (g)))
  // k^2 ib + l^2 ic by (r, t), h^2 ia - h l icos by (q, t) for each p.
  const __m256i kl_lo = _mm256_add_epi64(_mm256_mul_epi32(vk, at(w.ib_min_rt, 0)), _mm256_mul_epi32(vl, at(w.ic_min_rt, 0)));
  const __m256i kl_hi = _mm256_add_epi64(_mm256_mul_epi32(vk, at(w.ib_max_rt, 0)), _mm256_mul_epi32(vl, at(w.ic_max_rt, 0)));
  __m256i ax_lo[2], ax_hi[2];
  for (int p = 0; p < 2; ++p) {
    ax_lo[p] = _mm256_sub_epi64(_mm256_mul_epi32(vh, at(w.ia_min_qt, 0)), _mm256_mul_epi32(vx, at(w.icos_max_pqt, p)));
    ax_hi[p] = _mm256_sub_epi64(_mm256_mul_epi32(vh, at(w.ia_max_qt, 0)), _mm256_mul_epi32(vx, at(w.icos_min_pqt, p)));
  }
#undef at
  std::uint32_t mask = 0;
  // Lanes 4g to 4g + 3, when some sub-box asked about is among them.
  auto group = [&](int g, __m256i a_lo, __m256i a_hi) __attribute__((always_inline, target("avx2"))) {
    if ((among >> 4 * g & 0xfu) == 0) return;
    const __m256i lo = _mm256_add_epi64(kl_lo, a_lo), hi = _mm256_add_epi64(kl_hi, a_hi);
    const __m256i fail = _mm256_or_si256(_mm256_cmpgt_epi64(lo, top), _mm256_cmpgt_epi64(bottom, hi));
    mask |= std::uint32_t(~_mm256_movemask_pd(_mm256_castsi256_pd(fail)) & 0xf) << (4 * g);
  };
  // Lanes (r, t) of sub-boxes 8p + 4q + 2r + t take lanes (q, t) of p's parts.
  group(0, _mm256_permute4x64_epi64(ax_lo[0], 0x44), _mm256_permute4x64_epi64(ax_hi[0], 0x44));
  group(1, _mm256_permute4x64_epi64(ax_lo[0], 0xee), _mm256_permute4x64_epi64(ax_hi[0], 0xee));
  group(2, _mm256_permute4x64_epi64(ax_lo[1], 0x44), _mm256_permute4x64_epi64(ax_hi[1], 0x44));
  group(3, _mm256_permute4x64_epi64(ax_lo[1], 0xee), _mm256_permute4x64_epi64(ax_hi[1], 0xee));
  return mask;
}

#endif

// Lines by their number of candidates (1 to max_cand), fewest first and in
// line order among equal numbers: a bit per number in use, and for each its
// lines as a bit set (written when the number is first met).
class line_order {
 public:
  static_assert(max_cand < 256);
  void add(int count, int line) {
    std::uint64_t& used = counts_[count >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (count & 63);
    if ((used & bit) == 0) {
      used |= bit;
      std::fill(std::begin(lines_[count]), std::end(lines_[count]), 0);
    }
    lines_[count][(line - 1) >> 6] |= std::uint64_t(1) << ((line - 1) & 63);
  }
  // The next line and its count; false when none is left.
  bool next(int& count, int& line) {
    int w = 0;
    while (w < 4 && counts_[w] == 0) ++w;
    if (w == 4) return false;
    count = 64 * w + std::countr_zero(counts_[w]);
    std::uint64_t* set = lines_[count];
    int v = 0;
    while (set[v] == 0) ++v;
    line = 64 * v + std::countr_zero(set[v]) + 1;
    set[v] &= set[v] - 1;
    if (std::all_of(set + v, set + n_words, [](std::uint64_t x) { return x == 0; })) counts_[w] &= counts_[w] - 1;
    return true;
  }

 private:
  static constexpr int n_words = (max_lines + 63) / 64;
  std::uint64_t counts_[4] = {};
  std::uint64_t lines_[256][n_words];
};

// The sixteen sub-boxes of a passed box, numbered c = 8p + 4q + 2r + t by
// their beta, a-perp, b and c-perp halves, and their tests made together.
//
// The test of a sub-box reads only the box's candidate lists at level L-1,
// the lines and unindexed_limit: nothing the search of an earlier sub-box
// changes (that search writes level L and below, the memory of the last
// solution and the solution store). So the sixteen tests can be judged
// before the first sub-box is searched.
//
// The test counts, from n_unindexed(L-1), one per line whose list it empties
// and fails when the count reaches unindexed_limit. The count grows by one at
// a time: when it starts below the limit the test fails exactly when at least
// (limit - n_unindexed(L-1)) lines are emptied, whatever the order in which
// the lines are looked at, and a line is emptied exactly when none of its
// candidates passes its window. The joint test therefore takes the lines with
// fewest candidates first and leaves a line, for a sub-box, at its first
// candidate that passes. A sub-box it rejects fails the test; one it keeps is
// tested as before, line by line in order, which builds its lists (the same
// candidates in the same order, a full list keeping the latest). When the
// count starts at or above the limit nothing is rejected in advance.
class sub_group {
 public:
  // The halves of the box with lower corner (beta_p, ap_p, b_p, cp_p), s and
  // w the lengths and beta width of level L.
  // The sine and cosine of beta_p, when the caller has them, in sin_cos_p.
  void set_corner(float beta_p, float ap_p, float b_p, float cp_p, float s, float w,
                  const float* sin_cos_p = nullptr) {
    for (int i = 0; i < 2; ++i) {
      beta_lo[i] = beta_p + float(i) * w;
      beta_hi[i] = beta_lo[i] + w;
      // The lower half starts at beta_p and the upper where the lower ends:
      // where the float is the same, so are its sine and cosine.
      if (i == 0 && sin_cos_p != nullptr &&
          std::bit_cast<std::uint32_t>(beta_lo[0]) == std::bit_cast<std::uint32_t>(beta_p)) {
        sin_lo[0] = sin_cos_p[0];
        cos_lo[0] = sin_cos_p[1];
      } else if (i == 1 && std::bit_cast<std::uint32_t>(beta_lo[1]) == std::bit_cast<std::uint32_t>(beta_hi[0])) {
        sin_lo[1] = sin_hi[0];
        cos_lo[1] = cos_hi[0];
      } else {
        sin_lo[i] = std::sin(beta_lo[i]);
        cos_lo[i] = std::cos(beta_lo[i]);
      }
      sin_hi[i] = std::sin(beta_hi[i]);
      cos_hi[i] = std::cos(beta_hi[i]);
      ap_lo[i] = ap_p + float(i) * s;
      ap_hi[i] = ap_lo[i] + s;
      b_lo[i] = b_p + float(i) * s;
      b_hi[i] = b_lo[i] + s;
      cp_lo[i] = cp_p + float(i) * s;
      cp_hi[i] = cp_lo[i] + s;
    }
  }

  // Line j at level L - 1: its window in exact integers (a candidate whose
  // bounds meet lo <= lo_top && hi >= hi_bottom, i.e. lo - idq <= iq <= hi +
  // idq, passes) and the parent's candidates on it.
  struct line_view {
    i64 lo_top, hi_bottom;
    const int *h, *k, *l;
  };
  line_view parent_line(int j) const {
    const i64 iq = dsd.line_iq(j), idq = dsd.line_idq(j);
    const std::size_t from = cand_index::at(j, 1, level_ - 1);
    return {iq + idq, iq - idq, baf.cand_h.data() + from, baf.cand_k.data() + from, baf.cand_l.data() + from};
  }

  // Of the sub-boxes in `among`, those for which candidate (h, k, l) passes
  // the window [hi_bottom, lo_top] of its line (the box test's bounds in
  // exact integers; the corner plans for h l < 0).
  // Whether `among` holds three sub-boxes or more.
  static bool three_or_more(std::uint32_t among) {
    const std::uint32_t two_off = among & (among - 1);
    return (two_off & (two_off - 1)) != 0;
  }

  // `many`: three_or_more(among), which a caller asking about the same
  // sub-boxes for many candidates finds once.
  [[gnu::always_inline]] inline std::uint32_t passing(int h, int k, int l, std::uint32_t among, bool many,
                                                      i64 lo_top, i64 hi_bottom) {
    std::uint32_t mask = 0;
    const i64 hl = i64(h) * l;
#ifdef VANTREL_WIDE
    // Three sub-boxes or more: all sixteen at once where the wide test gives
    // the same integers (indices below 1024, see wide_fits).
    const bool wide = wide_ && many && wide_indices(h, k, l);
#else
    (void)many;
#endif
    if (hl >= 0) {
      const i64 h2 = i64(h) * h, k2 = i64(k) * k, l2 = i64(l) * l;
#ifdef VANTREL_WIDE
      if (wide) return among & wide_straight(lanes_, h2, k2, l2, hl, lo_top, hi_bottom, among);
#endif
      for (std::uint32_t rest = among; rest != 0; rest &= rest - 1) {
        const int c = std::countr_zero(rest);
        const mono_box& x = box_[c];
        const i64 lo = h2 * x.ia_min + k2 * x.ib_min + l2 * x.ic_min - hl * x.icos_max;
        const i64 hi = h2 * x.ia_max + k2 * x.ib_max + l2 * x.ic_max - hl * x.icos_min;
        if (lo <= lo_top && hi >= hi_bottom) mask |= 1u << c;
      }
      return mask;
    }
    plan_block* b = block(h, l);
#ifdef VANTREL_WIDE
    if (wide && b != nullptr) {
      // The plans of the sub-boxes asked about (a plan serves both b halves).
      const std::uint32_t m = among | among >> 2;
      const std::uint32_t pqts = (m & 0x3u) | (m >> 2 & 0xcu) | (m >> 4 & 0x30u) | (m >> 6 & 0xc0u);
      const std::uint32_t missing = pqts & ~std::uint32_t(b->made);
      if ((missing & (missing - 1)) != 0) {
        plans_of_all(*b, h, l);
      } else {
        for (std::uint32_t rest = missing; rest != 0; rest &= rest - 1) {
          const int pqt = std::countr_zero(rest);
          plan_in(*b, (pqt >> 1) << 2 | (pqt & 1), h, l);
        }
      }
      if ((pqts & ~std::uint32_t(b->wide)) == 0)
        return among & wide_oblique(lanes_, *b, i64(k) * k, lo_top, hi_bottom, among);
    }
#endif
    for (std::uint32_t rest = among; rest != 0; rest &= rest - 1) {
      const int c = std::countr_zero(rest);
      i64 lo, hi;
      if (b == nullptr) apply_plan(plan_oblique(box_[c], h, l), box_[c], k, lo, hi);
      else apply_plan(plan_in(*b, c, h, l), box_[c], k, lo, hi);
      if (lo <= lo_top && hi >= hi_bottom) mask |= 1u << c;
    }
    return mask;
  }

  // The joint test of the sub-boxes that the search would test at level L
  // (those its volume, ordering and explored-region tests let through; the
  // near-solution test depends on the solutions still to come and is left
  // to the search).
  void judge(int level) {
    level_ = level;
    tested_ = rejected_ = known_ = pair_fails_ = 0;
    reach_ = reach_mask(level);
    select_plans();
    const int n0 = baf.n_unindexed(level - 1);
    if (n0 >= dsd.unindexed_limit) return;
    const int need = dsd.unindexed_limit - n0;
    tested_ = reach_;
    if (tested_ == 0) return;
    make_boxes();
    // The lines with candidates, fewest first and in line order among equal
    // counts, taken one at a time as the walk needs them.
    line_order order;
    const int* const n_above = baf.n_cand.column(level - 1).data();
    for (int j = 1; j <= jcount.n_used; ++j)
      if (n_above[j - 1] != 0) order.add(n_above[j - 1], j);
    std::uint32_t alive = tested_;
    int emptied[16] = {};
    int n_judged = 0;
    for (int j, np; alive != 0 && order.next(np, j);) {
      const auto [lo_top, hi_bottom, src_h, src_k, src_l] = parent_line(j);
      std::uint32_t open = alive;  // sub-boxes without a passing candidate on line j yet
      // Each candidate is judged for every sub-box still alive (the wide
      // test costs the same for all of them), and its set kept: the kept
      // sub-boxes' lists take it from there (pass_masks).
      const bool many = three_or_more(alive);
      std::uint32_t* const masks = judged_mask_ + n_judged;
      judged_at_[j] = n_judged;
      int i = 0;
      for (; i < np && open != 0; ++i) {
        const int h = src_h[i], k = src_k[i], l = src_l[i];
        const std::uint32_t mask = passing(h, k, l, alive, many, lo_top, hi_bottom);
        masks[i] = mask;
        open &= ~mask;
      }
      judged_n_[j] = i;
      n_judged += i;
      found_[j] = alive & ~open;
      for (; open != 0; open &= open - 1) {
        const int c = std::countr_zero(open);
        if (++emptied[c] >= need) alive &= ~(1u << c);
      }
    }
    rejected_ = tested_ & ~alive;
    // A kept sub-box went through every line with candidates.
    known_ = alive;
    if (known_ != 0) {
      pass_masks();
      pair_verdicts(emptied);
    }
  }

  // The plan tables made (before the first judge).
  void make_tables() {
    if (tables_ != nullptr) return;
    tables_ = std::make_unique<plan_table[]>(n_tables);
    for (int i = 0; i < n_tables; ++i) tables_[i].blocks.reserve(n_h * n_l);
  }

  bool rejected(int c) const { return (rejected_ >> c & 1u) != 0; }
  // Whether the joint test kept sub-box c; then whether its lists fail the
  // pair test.
  bool kept(int c) const { return (known_ >> c & 1u) != 0; }
  bool fails_pairs(int c) const { return (pair_fails_ >> c & 1u) != 0; }

  // Whether the search tests sub-box c (but for the near-solution test).
  bool reaches(int c, int level) const { return reached(c, level); }
  // The sub-boxes it tests, found by judge().
  std::uint32_t reach() const { return reach_; }

  // The box of sub-box c, as the search computes it.
  mono_box box_of(int c) const {
    const int p = c >> 3 & 1, q = c >> 2 & 1, r = c >> 1 & 1, t = c & 1;
    return make_mono_box_cos(ap_lo[q], ap_hi[q], b_lo[r], b_hi[r], cp_lo[t], cp_hi[t], cos_lo[p], cos_hi[p]);
  }

  // The test of sub-box c at level L: its lists from the box's.
  void test(int c) {
    if ((tested_ >> c & 1u) == 0) {
      box_[c] = box_of(c);
      tested_ |= 1u << c;
    }
    if ((known_ >> c & 1u) != 0) {
      filter_known(c);
      return;
    }
    filter_level(level_, [&](int h, int k, int l, i64& lo, i64& hi) { range(c, h, k, l, lo, hi); });
  }

  float beta_lo[2], beta_hi[2], sin_lo[2], sin_hi[2], cos_lo[2], cos_hi[2];
  float ap_lo[2], ap_hi[2], b_lo[2], b_hi[2], cp_lo[2], cp_hi[2];

 private:
  static constexpr int n_h = 32, n_l = 32;

  // The boxes of the sixteen sub-boxes: the fields of make_mono_box_cos,
  // each from the halves it depends on, with the same operations.
  void make_boxes() {
    const float q = dsd.q_scale;
    int ia_min[2], ia_max[2], ib_min[2], ib_max[2], ic_min[2], ic_max[2];
    for (int i = 0; i < 2; ++i) {
      ia_min[i] = itrunc(q / (ap_hi[i] * ap_hi[i]));
      ia_max[i] = itrunc(q / (ap_lo[i] * ap_lo[i]));
      ib_min[i] = itrunc(q / (b_hi[i] * b_hi[i]));
      ib_max[i] = itrunc(q / (b_lo[i] * b_lo[i]));
      ic_min[i] = itrunc(q / (cp_hi[i] * cp_hi[i]));
      ic_max[i] = itrunc(q / (cp_lo[i] * cp_lo[i]));
    }
    for (int qt = 0; qt < 4; ++qt) {
      const int qa = qt >> 1, t = qt & 1;
      const int iac_hh = itrunc(2.0f * q / (ap_hi[qa] * cp_hi[t])), iac_ll = itrunc(2.0f * q / (ap_lo[qa] * cp_lo[t]));
      const int iac_lh = itrunc(2.0f * q / (ap_lo[qa] * cp_hi[t])), iac_hl = itrunc(2.0f * q / (ap_hi[qa] * cp_lo[t]));
      for (int p = 0; p < 2; ++p) {
        const int icos_max = itrunc(2.0f * q * cos_lo[p] / (ap_hi[qa] * cp_hi[t]));
        const int icos_min = itrunc(2.0f * q * cos_hi[p] / (ap_lo[qa] * cp_lo[t]));
        for (int r = 0; r < 2; ++r) {
          mono_box& x = box_[8 * p + 4 * qa + 2 * r + t];
          x.ia_min = ia_min[qa];
          x.ia_max = ia_max[qa];
          x.ib_min = ib_min[r];
          x.ib_max = ib_max[r];
          x.ic_min = ic_min[t];
          x.ic_max = ic_max[t];
          x.cos_lo = cos_lo[p];
          x.cos_hi = cos_hi[p];
          x.icos_max = icos_max;
          x.icos_min = icos_min;
          x.iac_hh = iac_hh;
          x.iac_ll = iac_ll;
          x.iac_lh = iac_lh;
          x.iac_hl = iac_hl;
          x.ap_lo = ap_lo[qa];
          x.ap_hi = ap_hi[qa];
          x.cp_lo = cp_lo[t];
          x.cp_hi = cp_hi[t];
        }
      }
    }
#ifdef VANTREL_WIDE
    // The lanes from the halves their boxes take them from: lane 2r + t of
    // the b and c-perp bounds and of the b bounds as doubles, lane 2q + t of
    // the a-perp bounds, lane 4p + 2q + t of the cross terms.
    for (int rt = 0; rt < 4; ++rt) {
      const int r = rt >> 1, t = rt & 1;
      lanes_.ib_min_rt[rt] = ib_min[r];
      lanes_.ic_min_rt[rt] = ic_min[t];
      lanes_.ib_max_rt[rt] = ib_max[r];
      lanes_.ic_max_rt[rt] = ic_max[t];
      // Lane 2q + t of the a-perp bounds: q is the bit of r in 2r + t.
      lanes_.ia_min_qt[rt] = ia_min[r];
      lanes_.ia_max_qt[rt] = ia_max[r];
      lanes_.ib_min_d[rt] = double(ib_min[r]);
      lanes_.ib_max_d[rt] = double(ib_max[r]);
    }
    for (int pqt = 0; pqt < 8; ++pqt) {
      const int c = (pqt >> 1) << 2 | (pqt & 1);
      lanes_.icos_max_pqt[pqt] = box_[c].icos_max;
      lanes_.icos_min_pqt[pqt] = box_[c].icos_min;
    }
#endif
  }

  // The sub-boxes for which reached() holds, its tests shared among them.
  std::uint32_t reach_mask(int level) const {
    std::uint32_t mask = 0;
    // explored() by halves: each bound compared once.
    const bool later = mono.first_pass == 0;
    const bool ap_in[2] = {later && ap_hi[0] <= mono.prev_ap_max, later && ap_hi[1] <= mono.prev_ap_max};
    const bool b_in[2] = {b_hi[0] <= mono.prev_b_max, b_hi[1] <= mono.prev_b_max};
    const bool cp_in[2] = {cp_hi[0] <= mono.prev_cp_max, cp_hi[1] <= mono.prev_cp_max};
    for (int p = 0; p < 2; ++p) {
      const float sl = sin_lo[p], sh = sin_hi[p];
      for (int q = 0; q < 2; ++q) {
        if (level == 2 && (ap_lo[0] / sl >= mono.a_max_mono || ap_lo[q] / sl >= mono.a_max_mono)) continue;
        for (int r = 0; r < 2; ++r) {
          const float ab = ap_lo[q] * b_lo[r], ab_hi = ap_hi[q] * b_hi[r];
          // reached(): c-perp below a-perp and the volume within the shell's
          // top for every c-perp half up to t.
          bool ok[2];
          ok[0] = cp_lo[0] < ap_hi[q] && !(ab * cp_lo[0] / sl > dsd.shell_vmax);
          ok[1] = ok[0] && cp_lo[1] < ap_hi[q] && !(ab * cp_lo[1] / sl > dsd.shell_vmax);
          for (int t = 0; t < 2; ++t) {
            if (!ok[t] || (ap_in[q] && b_in[r] && cp_in[t])) continue;
            if (ab_hi * cp_hi[t] / sh >= dsd.shell_vmin) mask |= 1u << (8 * p + 4 * q + 2 * r + t);
          }
        }
      }
    }
    return mask;
  }

  // The search's tests before modhkl1, but the near-solution test.
  bool reached(int c, int level) const {
    const int p = c >> 3 & 1, q = c >> 2 & 1, r = c >> 1 & 1, t = c & 1;
    if (level == 2 && (ap_lo[0] / sin_lo[p] >= mono.a_max_mono || ap_lo[q] / sin_lo[p] >= mono.a_max_mono))
      return false;
    for (int u = 0; u <= t; ++u) {
      if (cp_lo[u] >= ap_hi[q]) return false;
      if (ap_lo[q] * b_lo[r] * cp_lo[u] / sin_lo[p] > dsd.shell_vmax) return false;
    }
    if (explored(ap_hi[q], b_hi[r], cp_hi[t])) return false;
    return ap_hi[q] * b_hi[r] * cp_hi[t] / sin_hi[p] >= dsd.shell_vmin;
  }

  // The range of (h, k, l) over sub-box c: that of cached_q_range, the
  // corner plans of an h l < 0 reflection shared by the two b halves (a plan
  // does not depend on b).
  void range(int c, int h, int k, int l, i64& q_min, i64& q_max) {
    const mono_box& x = box_[c];
    const i64 hl = i64(h) * l;
    if (hl < 0) {
      plan_block* b = block(h, l);
      if (b == nullptr) apply_plan(plan_oblique(x, h, l), x, k, q_min, q_max);
      else apply_plan(plan_in(*b, c, h, l), x, k, q_min, q_max);
      return;
    }
    const i64 h2 = i64(h) * h, k2 = i64(k) * k, l2 = i64(l) * l;
    q_min = h2 * x.ia_min + k2 * x.ib_min + l2 * x.ic_min - hl * x.icos_max;
    q_max = h2 * x.ia_max + k2 * x.ib_max + l2 * x.ic_max - hl * x.icos_min;
  }

  // The plans of one (h, l) for the eight (beta, a-perp, c-perp) halves,
  // as doubles (the lanes of the wide test; a and b, below 2^42 with h and
  // -l below 32, are exact integers in them); `wide` marks those the wide
  // test may use. A block is cleared once, when the table first grows to it,
  // and reused after: the lanes of plans not made hold an earlier group's
  // plans or zeros, never unset memory. Every worker process fills its own
  // blocks: the smaller a block, the fewer pages a worker writes.
  struct plan_block {
    alignas(32) double a[8] = {}, b[8] = {}, s[8] = {}, t[8] = {};
    std::uint8_t made = 0;
    std::uint8_t wide = 0;
  };

  // The plans of the groups whose sub-boxes have the same a-perp, c-perp and
  // beta halves, i.e. groups that differ only in b: a plan is a function of
  // those halves (and the Q scale), which the key holds bit for bit.
  struct plan_key {
    float v[13];
    bool operator==(const plan_key& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
  };
  struct plan_table {
    plan_key key;
    bool used = false;
    // 1 + the block of (h, -l), 0 for none yet: one byte a place (every
    // worker writes the tables it uses anew), at most 255 blocks a group.
    std::uint8_t slot[n_h][n_l];
    // The first n_blocks in use. A worker process finds them zero, i.e.
    // with no plan made (made = 0), and makes those it needs: the blocks the
    // main process filled for its own boxes are no pages for its forks to
    // copy.
    std::vector<plan_block, worker_fresh_allocator<plan_block>> blocks;
    int n_blocks = 0;
  };
  // Few tables: the groups met again while their table still holds them are
  // mostly the b neighbours of the same parent, and a worker process writes
  // the blocks of every table it uses anew (a page fault each few blocks),
  // so that more tables would cost the workers more pages than the plans
  // they keep save.
  static constexpr int table_bits = 4;
  static constexpr int n_tables = 1 << table_bits;
  static constexpr int max_blocks = 255;

  // The table of the current group's halves, emptied when it held others.
  void select_plans() {
    plan_key k;
    const float parts[13] = {ap_lo[0], ap_lo[1], ap_hi[0], ap_hi[1], cp_lo[0], cp_lo[1], cp_hi[0],
                             cp_hi[1], cos_lo[0], cos_lo[1], cos_hi[0], cos_hi[1], dsd.q_scale};
    std::copy(std::begin(parts), std::end(parts), k.v);
    std::uint32_t hash = 0;
    for (const float f : {ap_lo[0], cp_lo[0], cos_lo[0]}) hash = (hash ^ std::bit_cast<std::uint32_t>(f)) * 0x9e3779b1u;
    make_tables();
    plan_table& t = tables_[hash >> (32 - table_bits)];
    if (!t.used || !(t.key == k)) {
      t.key = k;
      t.used = true;
      std::memset(t.slot, 0, sizeof t.slot);
      t.n_blocks = 0;
    }
    plans_ = &t;
  }

  // The plans of (h, l), l < 0, in this group; null beyond the table or
  // when it holds 255 blocks (the plans are then made for each test). The
  // block stays valid until the next call.
  plan_block* block(int h, int l) {
    if (h >= n_h || -l >= n_l) return nullptr;
    std::uint8_t& at = plans_->slot[h][-l];
    if (at == 0) {
      if (plans_->n_blocks == max_blocks) return nullptr;
      if (plans_->n_blocks == int(plans_->blocks.size())) plans_->blocks.emplace_back();
      plan_block& b = plans_->blocks[plans_->n_blocks++];
      b.made = 0;
      b.wide = 0;
      at = std::uint8_t(plans_->n_blocks);
    }
    return &plans_->blocks[at - 1];
  }

#ifdef VANTREL_WIDE
  // The sub-boxes for which a reflection with h l < 0 and plans b keeps the
  // window [hi_bottom, lo_top]; lane c reads the plan of its halves
  // (2(2p + q) + t, as plan_in) and its b half's bounds. The lanes of
  // sub-boxes whose plans were not made hold no meaning (but are set), and
  // the four lanes of a beta and a-perp half none of whose sub-boxes is
  // asked about (among) are left out; the caller keeps only the sub-boxes
  // asked about.
  __attribute__((target("avx2"))) static std::uint32_t wide_oblique(const wide_lanes& w, const plan_block& b, i64 k2,
                                                                    i64 lo_top, i64 hi_bottom, std::uint32_t among) {
    const __m256d vk = _mm256_set1_pd(double(k2));
    const __m256d top = _mm256_set1_pd(double(lo_top)), bottom = _mm256_set1_pd(double(hi_bottom));
    std::uint32_t mask = 0;
    for (int g = 0; g < 4; ++g) {
      // Lanes 4g to 4g + 3, when some sub-box asked about is among them.
      if ((among >> 4 * g & 0xfu) == 0) continue;
      const __m256d a = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(b.a + 2 * g));
      const __m256d bb = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(b.b + 2 * g));
      const __m256d s = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(b.s + 2 * g));
      const __m256d t = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(b.t + 2 * g));
      __m256d lo = _mm256_add_pd(_mm256_mul_pd(vk, _mm256_load_pd(w.ib_min_d)), a);
      __m256d hi = _mm256_add_pd(_mm256_mul_pd(vk, _mm256_load_pd(w.ib_max_d)), bb);
      lo = _mm256_round_pd(_mm256_add_pd(lo, s), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      hi = _mm256_round_pd(_mm256_add_pd(hi, t), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      const __m256d fail = _mm256_or_pd(_mm256_cmp_pd(lo, top, _CMP_GT_OQ), _mm256_cmp_pd(hi, bottom, _CMP_LT_OQ));
      mask |= std::uint32_t(~_mm256_movemask_pd(fail) & 0xf) << (4 * g);
    }
    return mask;
  }
#endif

  // The plan of sub-box c: the b halves share it.
  oblique_plan plan_in(plan_block& b, int c, int h, int l) {
    const int pqt = (c >> 2) << 1 | (c & 1);
    if ((b.made >> pqt & 1u) == 0) {
      const oblique_plan p = plan_oblique(box_[c], h, l);
      b.made = std::uint8_t(b.made | 1u << pqt);
      b.a[pqt] = double(p.a);
      b.b[pqt] = double(p.b);
      b.s[pqt] = p.s;
      b.t[pqt] = p.t;
      if (plan_fits(p)) b.wide = std::uint8_t(b.wide | 1u << pqt);
      return p;
    }
    return {i64(b.a[pqt]), i64(b.b[pqt]), b.s[pqt], b.t[pqt]};
  }

#ifdef VANTREL_WIDE
  // Lane masks of four lanes from four bits.
  __attribute__((always_inline, target("avx2"))) static inline __m256d lane_mask(unsigned m) {
    const __m256i bit = _mm256_and_si256(_mm256_set1_epi64x(m), _mm256_setr_epi64x(1, 2, 4, 8));
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(bit, _mm256_setzero_si256()));
  }
  __attribute__((always_inline, target("avx2"))) static inline __m256d corner_sum(__m256d h2, __m256d l2, __m256d ia,
                                                                                  __m256d ic) {
    return _mm256_add_pd(_mm256_mul_pd(h2, ia), _mm256_mul_pd(l2, ic));
  }
  __attribute__((always_inline, target("avx2"))) static inline __m256d cross_term(__m256d hl, __m256d cosine,
                                                                                  __m256d iac) {
    return _mm256_xor_pd(_mm256_mul_pd(_mm256_mul_pd(hl, cosine), iac), _mm256_set1_pd(-0.0));
  }

  // The plans of all eight (beta, a-perp, c-perp) halves of (h, l), h l < 0,
  // those made before made again (the same values): the ratios of the corner
  // tests and of the two rules of plan_oblique formed eight lanes at a time
  // (the same float operations, so the same values and comparisons), each
  // lane's case then taken as plan_oblique takes it and its bounds formed
  // with the same double operations.
  __attribute__((target("avx2"))) void plans_of_all(plan_block& b, int h, int l) {
    // Lane 4p + 2q + t takes the halves p, q and t; the integer bounds of the
    // box of those halves (sub-box 8p + 4q + t): boxes 0, 1, 4 and 5 for
    // (q, t), those of box 8 being the same but for beta.
    const __m256 fh = _mm256_set1_ps(float(h)), fl = _mm256_set1_ps(float(l));
    const __m256 ap_lo = _mm256_setr_ps(this->ap_lo[0], this->ap_lo[0], this->ap_lo[1], this->ap_lo[1],
                                        this->ap_lo[0], this->ap_lo[0], this->ap_lo[1], this->ap_lo[1]);
    const __m256 ap_hi = _mm256_setr_ps(this->ap_hi[0], this->ap_hi[0], this->ap_hi[1], this->ap_hi[1],
                                        this->ap_hi[0], this->ap_hi[0], this->ap_hi[1], this->ap_hi[1]);
    const __m256 cp_lo = _mm256_setr_ps(this->cp_lo[0], this->cp_lo[1], this->cp_lo[0], this->cp_lo[1],
                                        this->cp_lo[0], this->cp_lo[1], this->cp_lo[0], this->cp_lo[1]);
    const __m256 cp_hi = _mm256_setr_ps(this->cp_hi[0], this->cp_hi[1], this->cp_hi[0], this->cp_hi[1],
                                        this->cp_hi[0], this->cp_hi[1], this->cp_hi[0], this->cp_hi[1]);
    const __m256 cl = _mm256_setr_ps(cos_lo[0], cos_lo[0], cos_lo[0], cos_lo[0], cos_lo[1], cos_lo[1], cos_lo[1],
                                     cos_lo[1]);
    const __m256 ch = _mm256_setr_ps(cos_hi[0], cos_hi[0], cos_hi[0], cos_hi[0], cos_hi[1], cos_hi[1], cos_hi[1],
                                     cos_hi[1]);
    const __m256 fh_cphi = _mm256_mul_ps(fh, cp_hi), fh_cplo = _mm256_mul_ps(fh, cp_lo);
    const __m256 fl_aplo = _mm256_mul_ps(fl, ap_lo), fl_aphi = _mm256_mul_ps(fl, ap_hi);
    auto bits = [](__m256 m) __attribute__((always_inline, target("avx2"))) {
      return unsigned(_mm256_movemask_ps(m));
    };
    auto le = [&](__m256 a, __m256 c) __attribute__((always_inline, target("avx2"))) {
      return bits(_mm256_cmp_ps(a, c, _CMP_LE_OQ));
    };
    const __m256 r1 = _mm256_div_ps(fh_cphi, fl_aplo), r2 = _mm256_div_ps(fh_cphi, fl_aphi);
    const __m256 r3 = _mm256_div_ps(fh_cplo, fl_aplo), r4 = _mm256_div_ps(fh_cplo, fl_aphi);
    const __m256 r5 = _mm256_div_ps(fl_aphi, fh_cplo), r6 = _mm256_div_ps(fl_aphi, fh_cphi);
    const __m256 r7 = _mm256_div_ps(fl_aplo, fh_cplo), r8 = _mm256_div_ps(fl_aplo, fh_cphi);
    // r <= cos_hi and r >= cos_hi, lane by lane.
    const unsigned r1_le = le(r1, ch), r5_le = le(r5, ch);
    const unsigned case1 = r1_le & le(ch, r2), case2 = le(r3, ch) & le(ch, r4);
    const unsigned case3 = r5_le & le(ch, r6), case4 = le(r7, ch) & le(ch, r8);
    const unsigned case5 = bits(_mm256_cmp_ps(cl, r5, _CMP_LT_OQ)) | le(cl, r8);
    // The a-perp and c-perp rules: s >= t.
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 sa = _mm256_add_ps(_mm256_div_ps(one, ap_lo), _mm256_div_ps(one, ap_hi));
    const __m256 ta = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(two, fl), cl), fh_cplo);
    const __m256 sc = _mm256_add_ps(_mm256_div_ps(one, cp_lo), _mm256_div_ps(one, cp_hi));
    const __m256 tc = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(two, fh), cl), fl_aplo);
    const unsigned a_low = le(ta, sa), c_low = le(tc, sc);
    // The case of each lane, as plan_oblique takes them in order, and the
    // corners its bounds come from.
    const unsigned sel1 = case1, sel2 = case2 & ~sel1, sel3 = case3 & ~(sel1 | sel2);
    const unsigned sel4 = case4 & ~(sel1 | sel2 | sel3), sel5 = case5 & ~(sel1 | sel2 | sel3 | sel4);
    const unsigned rest = 0xffu & ~(sel1 | sel2 | sel3 | sel4 | sel5);
    const unsigned sel6 = rest & r1_le & r5_le, sel7 = rest & r1_le & ~r5_le, sel8 = rest & ~r1_le;
    const unsigned low_hh = sel2 | sel4 | sel6, low_hl = sel5 | sel7, low_lh = sel8;
    const unsigned a_rule = sel1 | sel2 | sel6 | sel8, c_rule = sel3 | sel4;
    const unsigned high_hl = a_rule & ~a_low, high_lh = (c_rule & ~c_low) | sel5;
    const i64 h2 = i64(h) * h, l2 = i64(l) * l, hl = i64(h) * l;
    const __m256d h2d = _mm256_set1_pd(double(h2)), l2d = _mm256_set1_pd(double(l2)), hld = _mm256_set1_pd(double(hl));
    const __m256d q = _mm256_set1_pd(dsd.q_scale), sign = _mm256_set1_pd(-0.0);
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    unsigned fits = 0;
    const mono_box &x0 = box_[0], &x1 = box_[1], &x4 = box_[4], &x5 = box_[5];
    const __m256d ia_hi = _mm256_setr_pd(x0.ia_min, x0.ia_min, x4.ia_min, x4.ia_min);
    const __m256d ia_lo = _mm256_setr_pd(x0.ia_max, x0.ia_max, x4.ia_max, x4.ia_max);
    const __m256d ic_hi = _mm256_setr_pd(x0.ic_min, x1.ic_min, x0.ic_min, x1.ic_min);
    const __m256d ic_lo = _mm256_setr_pd(x0.ic_max, x1.ic_max, x0.ic_max, x1.ic_max);
    const __m256d iac_hh = _mm256_setr_pd(x0.iac_hh, x1.iac_hh, x4.iac_hh, x5.iac_hh);
    const __m256d iac_hl = _mm256_setr_pd(x0.iac_hl, x1.iac_hl, x4.iac_hl, x5.iac_hl);
    const __m256d iac_lh = _mm256_setr_pd(x0.iac_lh, x1.iac_lh, x4.iac_lh, x5.iac_lh);
    const __m256d iac_ll = _mm256_setr_pd(x0.iac_ll, x1.iac_ll, x4.iac_ll, x5.iac_ll);
    const double cp2[2] = {double(this->cp_hi[0]) * this->cp_hi[0], double(this->cp_hi[1]) * this->cp_hi[1]};
    const double ap2[2] = {double(this->ap_hi[0]) * this->ap_hi[0], double(this->ap_hi[1]) * this->ap_hi[1]};
    const __m256d cp_hi2 = _mm256_setr_pd(cp2[0], cp2[1], cp2[0], cp2[1]);
    const __m256d ap_hi2 = _mm256_setr_pd(ap2[0], ap2[0], ap2[1], ap2[1]);
    for (int half = 0; half < 2; ++half) {
      const int o = 4 * half;
      const unsigned sh = 4 * unsigned(half);
      // 1 - cos_hi^2 and the cosines of the beta half.
      const double c_hi = cos_hi[half], c_lo = cos_lo[half];
      const __m256d sin2_hi = _mm256_set1_pd(1.0 - c_hi * c_hi);
      // h^2 ia + l^2 ic (exact integers below 2^53) and -(h l cos iac) at
      // a corner, in the order of plan_oblique's operations.
      const __m256d ch_d = _mm256_set1_pd(c_hi), cl_d = _mm256_set1_pd(c_lo);
      // Low bounds: the corners (hi, hi), (hi, lo), (lo, hi) and cases 1, 3.
      const __m256d m_hh = lane_mask(low_hh >> sh & 0xf), m_hl = lane_mask(low_hl >> sh & 0xf);
      const __m256d m_lh = lane_mask(low_lh >> sh & 0xf);
      const __m256d m_1 = lane_mask(sel1 >> sh & 0xf), m_3 = lane_mask(sel3 >> sh & 0xf);
      const __m256d s1 = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(q, l2d), sin2_hi), cp_hi2);
      const __m256d s3 = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(q, h2d), sin2_hi), ap_hi2);
      __m256d a = _mm256_setzero_pd(), sv = _mm256_setzero_pd();
      a = _mm256_blendv_pd(a, corner_sum(h2d, l2d, ia_hi, ic_hi), m_hh);
      sv = _mm256_blendv_pd(sv, cross_term(hld, ch_d, iac_hh), m_hh);
      a = _mm256_blendv_pd(a, corner_sum(h2d, l2d, ia_hi, ic_lo), m_hl);
      sv = _mm256_blendv_pd(sv, cross_term(hld, ch_d, iac_hl), m_hl);
      a = _mm256_blendv_pd(a, corner_sum(h2d, l2d, ia_lo, ic_hi), m_lh);
      sv = _mm256_blendv_pd(sv, cross_term(hld, ch_d, iac_lh), m_lh);
      sv = _mm256_blendv_pd(sv, s1, m_1);
      sv = _mm256_blendv_pd(sv, s3, m_3);
      // High bounds: (lo, lo) unless (hi, lo) or (lo, hi).
      const __m256d n_hl = lane_mask(high_hl >> sh & 0xf), n_lh = lane_mask(high_lh >> sh & 0xf);
      __m256d bv = corner_sum(h2d, l2d, ia_lo, ic_lo), tv = cross_term(hld, cl_d, iac_ll);
      bv = _mm256_blendv_pd(bv, corner_sum(h2d, l2d, ia_hi, ic_lo), n_hl);
      tv = _mm256_blendv_pd(tv, cross_term(hld, cl_d, iac_hl), n_hl);
      bv = _mm256_blendv_pd(bv, corner_sum(h2d, l2d, ia_lo, ic_hi), n_lh);
      tv = _mm256_blendv_pd(tv, cross_term(hld, cl_d, iac_lh), n_lh);
      _mm256_store_pd(b.a + o, a);
      _mm256_store_pd(b.b + o, bv);
      _mm256_store_pd(b.s + o, sv);
      _mm256_store_pd(b.t + o, tv);
      const __m256d abs_s = _mm256_andnot_pd(sign, sv), abs_t = _mm256_andnot_pd(sign, tv);
      fits |= unsigned(_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(abs_s, two52, _CMP_LT_OQ),
                                                        _mm256_cmp_pd(abs_t, two52, _CMP_LT_OQ))))
              << sh;
    }
    b.wide = std::uint8_t(fits);
    b.made = 0xff;
  }
#endif

  // The candidates of each line that pass for some kept sub-box, with the
  // set of kept sub-boxes each passes for: the range and window test of
  // filter_level, one candidate at a time for all kept sub-boxes. The
  // candidates the joint test judged keep their sets from it (a kept
  // sub-box was alive for every line); the rest of each line is tested here.
  void pass_masks() {
    n_passed_ = 0;
    for (int j = 1; j <= jcount.n_used; ++j) {
      line_begin_[j] = n_passed_;
      single_[j] = 0;
      const int np = baf.n_cand(j, level_ - 1);
      if (np == 0) continue;
      // The kept sub-boxes with a passing candidate on the line.
      const std::uint32_t want = known_ & found_[j];
      if (want == 0) continue;
      const auto [lo_top, hi_bottom, src_h, src_k, src_l] = parent_line(j);
      // Plain copies for the lambda (some compilers cannot capture a
      // structured binding).
      const auto line_h = src_h;
      const auto line_k = src_k;
      const auto line_l = src_l;
      // The kept sub-boxes with a candidate on the line, and with more than one.
      std::uint32_t once = 0, more = 0;
      auto keep = [&](int i, std::uint32_t mask) __attribute__((always_inline)) {
        if (mask == 0) return;
        passed_h_[n_passed_] = line_h[i];
        passed_k_[n_passed_] = line_k[i];
        passed_l_[n_passed_] = line_l[i];
        passed_mask_[n_passed_++] = mask;
        more |= once & mask;
        once |= mask;
      };
      // The candidates the joint test judged (for sub-boxes alive then,
      // among them every kept one), then the rest of the line.
      const std::uint32_t* const masks = judged_mask_ + judged_at_[j];
      const int n_judged = judged_n_[j];
      for (int i = 0; i < n_judged; ++i) keep(i, masks[i] & want);
      const bool many = three_or_more(want);
      for (int i = n_judged; i < np; ++i) keep(i, passing(src_h[i], src_k[i], src_l[i], want, many, lo_top, hi_bottom));
      single_[j] = once & ~more;
    }
    line_begin_[jcount.n_used + 1] = n_passed_;
  }

  // The pair test of each kept sub-box from its lists to come: a pair is two
  // consecutive lines with one candidate each for the sub-box, the same hkl.
  // The test adds one per pair to the count of empty lines (n_unindexed(L-1)
  // plus the lines the joint test found empty for it, which stays below
  // unindexed_limit) and fails when it reaches the limit: whatever the order,
  // exactly when count + pairs >= limit. The lists filter_known would build
  // hold, on a line with one candidate for c, the line's only candidate
  // whose set holds c.
  void pair_verdicts(const int* emptied) {
    int pairs[16] = {};
    const int n0 = baf.n_unindexed(level_ - 1);
    for (int j = 1; j < jcount.n_used; ++j) {
      for (std::uint32_t both = single_[j] & single_[j + 1]; both != 0; both &= both - 1) {
        const int c = std::countr_zero(both);
        const int a = first_holding(j, c), b = first_holding(j + 1, c);
        if (passed_h_[a] == passed_h_[b] && passed_k_[a] == passed_k_[b] && passed_l_[a] == passed_l_[b]) ++pairs[c];
      }
    }
    for (std::uint32_t rest = known_; rest != 0; rest &= rest - 1) {
      const int c = std::countr_zero(rest);
      if (n0 + emptied[c] + pairs[c] >= dsd.unindexed_limit) pair_fails_ |= 1u << c;
    }
  }

  // The first of line j's passing candidates whose set holds c.
  int first_holding(int j, int c) const {
    int e = line_begin_[j];
    while ((passed_mask_[e] >> c & 1u) == 0) ++e;
    return e;
  }

  // filter_level for a sub-box the joint test kept: a line it found empty
  // is counted at once, and its list is the candidates whose set holds it,
  // in their order (a list at level L holds at most the candidates of level
  // L-1, so none is dropped): the same lists as the line-by-line test.
  void filter_known(int c) {
    const int level = level_;
    baf.n_unindexed(level) = baf.n_unindexed(level - 1);
    // The counts of lines 1, 2, ... at levels L and L-1 lie side by side.
    int* const n_at = baf.n_cand.column(level).data();
    const int* const n_above = baf.n_cand.column(level - 1).data();
    for (int j = 1; j <= jcount.n_used; ++j) {
      int& n = n_at[j - 1];
      n = 0;
      if (n_above[j - 1] == 0) continue;
      if ((found_[j] >> c & 1u) == 0) {
        if (++baf.n_unindexed(level) == dsd.unindexed_limit) return;
        continue;
      }
      const std::size_t to = cand_index::at(j, 1, level);
      int* dst_h = baf.cand_h.data() + to;
      int* dst_k = baf.cand_k.data() + to;
      int* dst_l = baf.cand_l.data() + to;
      const int first = line_begin_[j], count = line_begin_[j + 1] - first;
#ifdef VANTREL_WIDE
      if (wide_ && count <= max_cand - 8) {
        n = compress(c, first, count, dst_h, dst_k, dst_l);
        continue;
      }
#endif
      // Each candidate written at the list's end, which moves on only for
      // those whose set holds c (at most the parent's count of them, so in
      // the line's place).
      int m = 0;
      for (int e = first; e != first + count; ++e) {
        dst_h[m] = passed_h_[e];
        dst_k[m] = passed_k_[e];
        dst_l[m] = passed_l_[e];
        m += int(passed_mask_[e] >> c & 1u);
      }
      n = m;
    }
  }

#ifdef VANTREL_WIDE
  // The candidates first to first + count - 1 whose sets hold c, in their
  // order, to dst: eight at a time, those kept moved to the front of the
  // eight (a permutation from the table by the mask of those kept) and the
  // eight stored at the list's end, which moves on by the number kept.
  // Stores reach at most 7 places beyond the list's last candidate (count
  // is at most max_cand - 8, so in the line's place); the eight read may
  // run past the line into the next lines' candidates (or the padding),
  // which the mask drops.
  __attribute__((target("avx2"))) int compress(int c, int first, int count, int* dst_h, int* dst_k,
                                                int* dst_l) const {
    const __m128i shift = _mm_cvtsi32_si128(31 - c);
    int m = 0;
    for (int e = first; e < first + count; e += 8) {
      const int left = first + count - e;
      const std::uint32_t in_line = left >= 8 ? 0xffu : (1u << left) - 1u;
      const __m256i masks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(passed_mask_ + e));
      const std::uint32_t keep =
          in_line & std::uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sll_epi32(masks, shift))));
      const __m256i order = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(front_of[keep])));
      auto move = [&](const int* from, int* to) __attribute__((always_inline, target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + e));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + m), _mm256_permutevar8x32_epi32(v, order));
      };
      move(passed_h_, dst_h);
      move(passed_k_, dst_k);
      move(passed_l_, dst_l);
      m += std::popcount(keep);
    }
    return m;
  }

  // By the mask of the eight kept: their places, in order, then the others'.
  struct front_table {
    alignas(8) std::uint8_t v[256][8];
    front_table() {
      for (int mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int i = 0; i < 8; ++i)
          if (mask >> i & 1) v[mask][n++] = std::uint8_t(i);
        for (int i = 0; i < 8; ++i)
          if (!(mask >> i & 1)) v[mask][n++] = std::uint8_t(i);
      }
    }
    const std::uint8_t* operator[](std::uint32_t mask) const { return v[mask]; }
  };
  static inline const front_table front_of{};
#endif

  // The candidates that pass for some kept sub-box, line by line from
  // line_begin_[j], and the set of kept sub-boxes each passes for (eight
  // places more, which the wide copy may read). These large arrays are
  // left to the zeros of static storage (the groups are static objects): a
  // constructor writing them would bring their pages (4 MB for the eight
  // groups) into the process, whose every fork copies the page tables of
  // the pages it holds.
  static constexpr int n_passed_max = max_lines * max_cand + 8;
  int n_passed_ = 0;
  int line_begin_[max_lines + 2] = {};
  int passed_h_[n_passed_max], passed_k_[n_passed_max], passed_l_[n_passed_max];
  std::uint32_t passed_mask_[n_passed_max];

#ifdef VANTREL_WIDE
  const bool wide_ = wide_available();
  wide_lanes lanes_ = {};
#endif
  int level_ = 0;
  std::uint32_t reach_ = 0, tested_ = 0, rejected_ = 0, known_ = 0, pair_fails_ = 0;
  // Line j: the kept sub-boxes with exactly one passing candidate on it.
  std::uint32_t single_[max_lines + 2] = {};
  // Line j in the joint test: the sub-boxes found with a passing candidate
  // (found_), the number of its candidates judged (judged_n_, from the
  // first) and where their sets begin in judged_mask_ (judged_at_), the
  // lines one after the other in the order judged.
  std::uint32_t found_[max_lines + 1] = {};
  int judged_at_[max_lines + 1] = {};
  int judged_n_[max_lines + 1] = {};
  std::uint32_t judged_mask_[max_lines * max_cand];  // left to static zeros, see passed_h_
  mono_box box_[16] = {};
  std::unique_ptr<plan_table[]> tables_;
  plan_table* plans_ = nullptr;
};

// One group per level: a sub-box's own sub-boxes use the next one. Static:
// see passed_h_.
sub_group& group_of(int level) {
  static sub_group groups[8];
  return groups[level];
}

// The beta width of a box of the level (radians).
float beta_width(int level) { return 5.0f * dsd.deg_to_rad / float(1 << (level - 1)); }

// sin_cos_p: the sine and cosine of beta_p, or null.
void mono_descend(mono_call& m, float beta_p, float ap_p, float b_p, float cp_p, int level,
                  const float* sin_cos_p = nullptr) {
  const float s = dsd.step(level);
  sub_group& g = group_of(level);
  g.set_corner(beta_p, ap_p, b_p, cp_p, s, m.widths[level], sin_cos_p);
  g.judge(level);
  // The sub-boxes in the order of the loops over beta, a-perp, b and c-perp
  // halves that pass the tests before the box test (the volume, ordering and
  // explored-region tests end those loops where every later half fails too).
  for (std::uint32_t rest = g.reach(); rest != 0; rest &= rest - 1) {
    const int c = std::countr_zero(rest);
    const int p = c >> 3 & 1, q = c >> 2 & 1, r = c >> 1 & 1, t = c & 1;
    const float beta_lo = g.beta_lo[p], ap_lo = g.ap_lo[q], b_lo = g.b_lo[r], cp_lo = g.cp_lo[t];
    if (near_solution(ap_lo, b_lo, cp_lo, beta_lo)) continue;
    // A sub-box the joint test rejected fails its test; its lists
    // would be read by nothing before the next test rewrites them.
    if (g.rejected(c)) continue;
    // A kept sub-box whose lists would fail the pair test fails it now:
    // nothing reads the lists of a sub-box that failed before the next
    // test rewrites them.
    if (g.kept(c) && g.fails_pairs(c)) continue;
    g.test(c);
    if (baf.n_unindexed(level) == dsd.unindexed_limit) continue;
    if (!g.kept(c) && pair_test_fails(level, jcount.n_used)) continue;
    ++m.counts[level - 1];
    if (level == 6) {
      monoc12.box6_corner(1) = beta_lo;
      monoc12.box6_corner(2) = ap_lo;
      monoc12.box6_corner(3) = b_lo;
      monoc12.box6_corner(4) = cp_lo;
    }
    if (level < 7) {
      const float sin_cos[2] = {g.sin_lo[p], g.cos_lo[p]};
      mono_descend(m, beta_lo, ap_lo, b_lo, cp_lo, level + 1, sin_cos);
      continue;
    }
    const float ka = dsd.last_a, kb = dsd.last_b, kc = dsd.last_c, kbeta = monoc12.last_beta;
    dsd.last_b = b_lo + 0.5f * dsd.step(7);
    dsd.last_c = cp_lo + 0.5f * dsd.step(7);
    monoc12.last_beta = beta_lo + 0.5f * monoc12.beta_step_min;
    dsd.last_a = ap_lo + 0.5f * dsd.step(7);
    const float v = dsd.last_a * dsd.last_b * dsd.last_c / std::sin(monoc12.last_beta);
    dsd.last_beta_deg = monoc12.last_beta * dsd.rad_to_deg;
    if (in_search_worker) {
      // A worker process: a trial the refinement does not reject silently
      // is the main process's to make (see shared_work).
      if (jcount.n_solutions + 1 > max_accepted) search_worker_stops();
      const int stored = solut.n_stored, solutions = jcount.n_solutions;
      const float v_max = dsd.vol_max;
      affpar(5, 4, v);
      if (baf.refine_flag != rejected || solut.n_stored != stored || jcount.n_solutions != solutions ||
          std::bit_cast<std::uint32_t>(dsd.vol_max) != std::bit_cast<std::uint32_t>(v_max))
        search_worker_stops();
    } else {
      affpar(5, 4, v);
    }
    if (baf.refine_flag == rejected) {
      dsd.last_a = ka;
      dsd.last_b = kb;
      dsd.last_c = kc;
      monoc12.last_beta = kbeta;
    } else {
      dsd.last_a *= std::sin(monoc12.last_beta);
      dsd.last_c *= std::sin(monoc12.last_beta);
      write_trial_separator();
    }
  }
}

}  // namespace

std::vector<int> mono_sub_box_tests(float beta_lo, float ap_lo, float b_lo, float cp_lo, int level, bool joint,
                                    int keep) {
  sub_group& g = group_of(level);
  g.set_corner(beta_lo, ap_lo, b_lo, cp_lo, dsd.step(level), beta_width(level));
  if (joint) g.judge(level);
  auto test = [&](int c) {
    if (!joint) return modhkl1_box(g.box_of(c), level);
    if (!g.rejected(c)) return g.test(c);
    baf.n_unindexed(level) = dsd.unindexed_limit;
  };
  std::vector<int> out;
  bool keep_passes = false;
  for (int c = 0; c < 16; ++c) {
    // judge() saw the sub-boxes the search reaches (its mask, the search's
    // walk); the box test alone is asked about those reached() lets through.
    if (joint ? (g.reach() >> c & 1u) == 0 : !g.reaches(c, level)) continue;
    test(c);
    const bool passes = baf.n_unindexed(level) != dsd.unindexed_limit;
    out.push_back(c);
    out.push_back(passes ? 1 : 0);
    if (!passes) continue;
    if (c == keep) keep_passes = true;
    out.push_back(baf.n_unindexed(level));
    // The pair test: the joint test's verdict for the sub-boxes it kept.
    out.push_back(joint && g.kept(c) ? g.fails_pairs(c) : pair_test_fails(level, jcount.n_used));
    for (int j = 1; j <= jcount.n_used; ++j) {
      out.push_back(baf.n_cand(j, level));
      for (int n = 1; n <= baf.n_cand(j, level); ++n) {
        out.push_back(baf.cand_h(j, n, level));
        out.push_back(baf.cand_k(j, n, level));
        out.push_back(baf.cand_l(j, n, level));
      }
    }
  }
  if (keep_passes) test(keep);
  return out;
}

namespace {

// The level-1 boxes that failed their test, kept for the next volume shell.
// A box spans several shells and is tested again in each; its test reads
// only the box, its index limits, the lines' windows, their counts, the
// tolerated count of unindexed lines and the Q scale (the context). Boxes
// are kept with their limits while the context stays the same, bit for bit;
// those of the last search serve the next, whose own failures (found or
// taken over) serve the one after.
class level1_failures {
 public:
  struct key {
    float v[8];
    int hkl_max[6];
    bool operator==(const key& o) const { return std::memcmp(this, &o, sizeof(key)) == 0; }
  };
  static key key_of(float ap_lo, float ap_hi, float b_lo, float b_hi, float cp_lo, float cp_hi, float beta_lo,
                    float beta_hi) {
    key k{{ap_lo, ap_hi, b_lo, b_hi, cp_lo, cp_hi, beta_lo, beta_hi}, {}};
    for (int i = 0; i < 6; ++i) k.hkl_max[i] = dsd.hkl_max(i + 1);
    return k;
  }

  // At the start of a search: the last search's failures serve it if the
  // context did not change.
  void begin() {
    const std::vector<i64> now = context();
    if (now != context_ || !valid_) {
      last_.clear();
      current_.clear();
    }
    last_.swap(current_);
    current_.clear();
    context_ = now;
    valid_ = true;
  }
  // At its end: nothing is kept if the context changed during the search.
  void end() {
    if (context() != context_) valid_ = false;
  }
  // Whether the box failed in the last search; it is then kept for the next.
  bool failed(const key& k) {
    if (!last_.contains(k)) return false;
    current_.insert(k);
    return true;
  }
  void add(const key& k) { current_.insert(k); }
  // Whether failed(k) holds, without keeping the box.
  bool known(const key& k) const { return last_.contains(k); }
  // The places known(k), failed(k) and add(k) will read, asked for ahead.
  void prefetch_known(const key& k) const { last_.prefetch(k); }
  void prefetch_kept(const key& k) const {
    last_.prefetch(k);
    current_.prefetch(k);
  }

 private:
  struct hash {
    std::uint64_t operator()(const key& k) const {
      std::uint64_t h = 0;
      for (const float f : k.v) h = (h ^ std::bit_cast<std::uint32_t>(f)) * 0x9e3779b97f4a7c15ull;
      return h ^ h >> 29;
    }
  };
  static std::vector<i64> context() {
    const int last = std::min(std::max({dsd.n_lines, jcount.n_used, 6}), max_lines);
    std::vector<i64> c{dsd.n_lines, jcount.n_used, dsd.unindexed_limit, std::bit_cast<std::int32_t>(dsd.q_scale)};
    for (int j = 1; j <= last; ++j) {
      c.push_back(dsd.line_iq(j));
      c.push_back(dsd.line_idq(j));
    }
    return c;
  }
  std::vector<i64> context_;
  bool valid_ = false;
  key_set<key, hash> last_, current_;
};

level1_failures& failures() {
  static level1_failures f;
  return f;
}

}  // namespace

namespace {

// A first-level box that reaches the hkl test: its bounds and index bounds
// (the key of its failure) and those the refinement reads.
struct level1_box {
  level1_failures::key key;
  int hkl_max_read[3];
  float v_hi;
};

// Records of the main process that the workers never read.
template <class T>
using main_only = std::vector<T, main_process_allocator<T>>;

struct mono_loops {
  float ap_min;
  int n_ap, n_b;
  float cp_min;
  int n_cp;
  float beta_max, beta_min, b_min;
};

// A place in the loops of monoc1: the beta, a-perp, b and c-perp intervals.
struct walk_place {
  int i = 0, ja = 0, jb = 0, jc = 0;
};

// The loops of monoc1 over the first-level boxes with the tests before the
// hkl test, in their order, from place `from` on (the loop heads of its
// intervals made again); visit(box, place) for each box that reaches the hkl
// test, with the index bounds set, until it returns false. line(beta_lo,
// beta_hi) for each beta interval begun, that of from.i only when
// `first_line`.
template <class Line, class Visit>
void level1_walk(const mono_loops& a, walk_place from, bool first_line, Line&& line, Visit&& visit) {
  const float w1 = 5.0f * dsd.deg_to_rad;
  const float s = dsd.step(1);
  const int n_beta = static_cast<int>((a.beta_max - a.beta_min) / w1);
  for (int i = from.i; i <= n_beta; ++i) {
    const float beta_lo = a.beta_min + float(i) * w1;
    if (beta_lo >= a.beta_max - 1e-12f) break;
    const float beta_hi = beta_lo + w1;
    const bool at_i = i == from.i;
    if (!at_i || first_line) line(beta_lo, beta_hi);
    const float sin_lo = std::sin(beta_lo), sin_hi = std::sin(beta_hi);
    for (int ja = at_i ? from.ja : 0; ja <= a.n_ap; ++ja) {
      const float ap_lo = a.ap_min + float(ja) * s;
      if (ap_lo / sin_lo >= mono.a_max_mono) break;
      const float ap_hi = ap_lo + s;
      set_bounds(1, ap_hi);
      const bool at_ja = at_i && ja == from.ja;
      for (int jb = at_ja ? from.jb : 0; jb <= a.n_b; ++jb) {
        const float b_lo = a.b_min + float(jb) * s, b_hi = b_lo + s;
        if (ap_hi / sin_hi < amaxdd.first_dmin && b_hi < amaxdd.first_dmin) continue;
        set_bounds(2, b_hi);
        const bool at_jb = at_ja && jb == from.jb;
        for (int jc = at_jb ? from.jc : 0; jc <= a.n_cp; ++jc) {
          const float cp_lo = a.cp_min + float(jc) * s;
          if (cp_lo >= ap_hi) break;
          if (near_solution(ap_lo, b_lo, cp_lo, beta_lo)) continue;
          const float cp_hi = cp_lo + s;
          if (explored(ap_hi, b_hi, cp_hi)) continue;
          const float v_lo = ap_lo * b_lo * cp_lo / sin_lo;
          if (v_lo > dsd.vol_max || v_lo > dsd.shell_vmax) break;
          const float v_hi = ap_hi * b_hi * cp_hi / sin_hi;
          if (v_hi < dsd.shell_vmin) continue;
          set_bounds(3, cp_hi);
          const level1_box b{level1_failures::key_of(ap_lo, ap_hi, b_lo, b_hi, cp_lo, cp_hi, beta_lo, beta_hi),
                             {dsd.hkl_max_read(1), dsd.hkl_max_read(2), dsd.hkl_max_read(3)},
                             v_hi};
          if (!visit(b, walk_place{i, ja, jb, jc})) return;
        }
      }
    }
  }
}

// The line of a beta interval to the listing and the progress lines.
void write_beta_line(float beta_lo, float beta_hi) {
  ff::write_unit(dsd.listing_unit, "(3X,'ANGLE RANGE SCANNED :',2X,'BETA MIN=',F7.3,' Deg.  BETA MAX=',F7.3,' Deg.')",
                 {beta_lo * dsd.rad_to_deg, beta_hi * dsd.rad_to_deg});
  vantrel_mess::write_texte_format_4(beta_lo * dsd.rad_to_deg, beta_hi * dsd.rad_to_deg);
}

// The hkl test of first-level box b (its index bounds set) and, when it
// passes, the search of its sub-boxes; false when it fails, with `keep` when
// it reaches above the shell (only such a box can be met again).
bool search_level1(mono_call& m, const level1_box& b, bool& keep) {
  const float* v = b.key.v;
  modhkl_box(make_mono_box(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
  if (baf.n_unindexed(1) == dsd.unindexed_limit || count_unindexed_from(6) || pair_test_fails(1, jcount.n_used)) {
    keep = b.v_hi >= dsd.shell_vmax;
    return false;
  }
  ++m.counts[0];
  mono_descend(m, v[6], v[0], v[2], v[4], 2);
  return true;
}

// The first-level boxes of a call shared among worker processes.
//
// The search of a first-level box reads the lines, the shell, the limits,
// its own index bounds, the memory of the last solution, the solution store
// and the failures of the last shell, and writes scratch records, the level
// counts, the failures it finds and, through the refinement of its trial
// cells, the listing, the store and the memory. So long as every trial is
// rejected without a line or a stored solution, the boxes are independent
// and their outcomes (counts, failures found) add up whatever their order.
// Each worker is a process of its own (a copy of every record, made while
// the walk goes on: the walk changes nothing a box's search reads but the
// index bounds, which each box's record brings) and takes boxes by chunks of
// consecutive ones (which share the corner plans of their a-perp, c-perp and
// beta ranges) in the order of the walk, as the walk hands them over; the
// main process then takes the walk's records in order: it writes the lines,
// takes over the outcomes and makes the failure memory's own lookups. A
// worker whose trial is not rejected silently stops there (as does one that
// would write a line): the main process searches that box itself and shares
// the boxes after it again. The records the workers' searches leave are not
// taken over; the lists of the last first-level box are made again at the
// end (as for a box known to fail).
//
// Each on a line of its own: the walk reads `stop` at every box and writes
// `published` at every chunk while the workers read both.
struct shared_work {
  alignas(64) std::atomic<long> next_box;  // the first box no worker took
  std::atomic<int> n_workers;
  alignas(64) std::atomic<long> stop;       // the first box left to the main process
  alignas(64) std::atomic<long> published;  // the boxes before it are known
  alignas(64) std::atomic<long> total;      // their number once known, else -1
  std::atomic<int> failed;                  // the workers ended by search_worker_fails
  alignas(64) std::atomic<int> ends;        // bumped as each worker ends; finish waits on it
};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

constexpr long chunk_boxes = 64;
constexpr long min_parallel_boxes = 2 * chunk_boxes;
constexpr int max_default_workers = 32;

int workers_wanted = 0;

struct worker_context {
  shared_work* work = nullptr;
  long box = 0;
};
worker_context worker;

// The word `ends` as a futex shared between processes.
int* ends_word(shared_work* work) { return reinterpret_cast<int*>(&work->ends); }

// The end of a worker: the main process, waiting in finish, is woken; the
// helpers of the boxes it split are reaped.
[[noreturn]] void worker_ends(int status) {
  shared_work* const work = worker.work;
  work->ends.fetch_add(1);
  wake_shared(ends_word(work));
  reap_split_helpers();
  _exit(status);
}

}  // namespace

// A word in a MAP_SHARED mapping, seen by every process that maps it: no
// private futex.
void wake_shared(int* word) { syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

void wait_shared(int* word, int seen, long most_ns) {
  const timespec most{most_ns / 1000000000L, most_ns % 1000000000L};
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &most, nullptr, 0);
}

void search_worker_stops() {
  long at = worker.work->stop.load();
  while (worker.box < at && !worker.work->stop.compare_exchange_weak(at, worker.box)) {
  }
  worker_ends(0);
}

void search_worker_fails() {
  worker.work->failed.fetch_add(1);
  search_worker_stops();
}

bool search_worker_queue_empty() {
  if (worker.work == nullptr) return false;
  const long total = worker.work->total.load(std::memory_order_acquire);
  return total >= 0 && worker.work->next_box.load(std::memory_order_relaxed) >= total;
}

namespace {

// Whether box o is to be searched: false when it lies at or beyond the first
// box left to the main process or beyond the last box; else once it is
// published. Every box is published before the number of boxes is set, so a
// box below that number is published.
bool wait_for_box(shared_work* work, long o) {
  for (;;) {
    if (o >= work->stop.load()) return false;
    if (work->published.load(std::memory_order_acquire) > o) return true;
    const long total = work->total.load(std::memory_order_acquire);
    if (total >= 0) return o < total;
    // The walk that finds the boxes is much faster than their search: a
    // worker waits only for the first boxes of a call.
    const timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
  }
}

// The boxes a worker takes next: `chunk` of them, and once their number is
// known, fewer as the boxes left grow few (half the boxes left a worker, at
// least an eighth of a chunk), so that the workers end about together.
long boxes_to_take(shared_work* work, long chunk) {
  const long total = work->total.load(std::memory_order_acquire);
  if (total < 0) return chunk;
  const long left = total - work->next_box.load(std::memory_order_relaxed);
  return std::clamp(left / (2L * std::max(1, work->n_workers.load())), std::max(1L, chunk / 8), chunk);
}

// A worker's part: the boxes it takes, their outcomes to the shared array,
// and then each box marked done.
[[noreturn]] void worker_main(long chunk, int ints_per_box, const std::function<void(long, int*)>& search,
                              shared_work* work, int* results, std::uint8_t* done) {
  in_search_worker = true;
  worker.work = work;
  for (;;) {
    const long take = boxes_to_take(work, chunk);
    const long first = work->next_box.fetch_add(take);
    for (long o = first; o < first + take; ++o) {
      if (!wait_for_box(work, o)) worker_ends(0);
      worker.box = o;
      search(o, results + std::size_t(ints_per_box) * std::size_t(o));
      __atomic_store_n(done + o, std::uint8_t(1), __ATOMIC_RELEASE);
    }
  }
}

shared_work* work_of(void* map) { return static_cast<shared_work*>(map); }

}  // namespace

bool shared_boxes::open(long capacity, int ints_per_box, std::size_t item_bytes) {
  const std::size_t un = std::size_t(capacity);
  const std::size_t header = (sizeof(shared_work) + 63) / 64 * 64;
  const std::size_t result_bytes = (un * std::size_t(ints_per_box) * sizeof(int) + 63) / 64 * 64;
  const std::size_t item_room = (un * item_bytes + 63) / 64 * 64;
  const std::size_t bytes = header + result_bytes + item_room + un;
  // Pages are given only to the parts written: room for the largest walk
  // costs nothing until used.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  map_ = p;
  bytes_ = bytes;
  capacity_ = capacity;
  ints_per_box_ = ints_per_box;
  item_bytes_ = item_bytes;
  shared_work* const work = new (p) shared_work{};
  work->next_box.store(0);
  work->n_workers.store(0);
  work->stop.store(capacity);
  work->published.store(0);
  work->total.store(-1);
  work->failed.store(0);
  work->ends.store(0);
  char* const base = static_cast<char*>(p);
  results = reinterpret_cast<int*>(base + header);
  items_ = base + header + result_bytes;
  done_ = reinterpret_cast<std::uint8_t*>(items_ + item_room);
  return true;
}

void shared_boxes::publish(long n) { work_of(map_)->published.store(n, std::memory_order_release); }

long shared_boxes::left_at() const { return work_of(map_)->stop.load(); }

bool shared_boxes::add_worker(long chunk, const std::function<void(long, int*)>& search) {
  // The memory the process freed given back first: the fewer pages it maps,
  // the less each fork copies of its page tables and the fewer pages the
  // workers share with it.
  if (pids_.empty()) malloc_trim(0);
  shared_work* const work = work_of(map_);
  int* const out = const_cast<int*>(results);
  const int n_ints = ints_per_box_;
  std::uint8_t* const done = done_;
  const pid_t pid = fork();
  if (pid == 0) {
    // Nothing a worker throws may reach the caller's code in this copy of
    // the process: the worker ends unfinished, and the call is searched in
    // the main process.
    try {
      worker_main(chunk, n_ints, search, work, out, done);
    } catch (...) {
    }
    worker_ends(1);
  }
  if (pid < 0) return false;
  pids_.push_back(pid);
  work->n_workers.fetch_add(1);
  return true;
}

bool shared_boxes::finish(long n) {
  shared_work* const work = work_of(map_);
  finished_ = true;
  publish(n);
  work->total.store(n, std::memory_order_release);
  // Waited for until every box before the first one left to the main
  // process is done (all of them when none is left); workers still busy
  // beyond it are ended. A worker that ended without its boxes done (the
  // caller's handler may have reaped it) leaves them undone: then nothing of
  // the workers' is taken. The last box before that point done, its worker
  // finds no box to take after it and ends: this process sleeps until a
  // worker ends (rather than waking at short intervals, which on a machine
  // whose every processor has a worker would take one from its search each
  // time), and looks for workers that failed (ended without waking it) at
  // every wake and every few milliseconds.
  std::vector<bool> ended(pids_.size(), false);
  std::size_t n_ended = 0;
  long frontier = 0;
  bool complete = false;
  for (;;) {
    const int ends_seen = work->ends.load();
    const long stop = std::min(work->stop.load(), n);
    while (frontier < stop && __atomic_load_n(done_ + frontier, __ATOMIC_ACQUIRE) != 0) ++frontier;
    if (frontier >= stop) {
      complete = true;
      break;
    }
    if (n_ended == pids_.size()) break;
    for (std::size_t w = 0; w < pids_.size(); ++w) {
      if (ended[w]) continue;
      int status = 0;
      const pid_t r = waitpid(pids_[w], &status, WNOHANG);
      if (r == pids_[w] || (r < 0 && errno != EINTR)) {
        ended[w] = true;
        ++n_ended;
      }
    }
    if (n_ended == pids_.size()) continue;  // the boxes looked at once more
    wait_shared(ends_word(work), ends_seen, 2000000);
  }
  // The workers not yet reaped are ending (or, busy beyond the box left,
  // are ended now): they write nothing the caller reads any more, so they
  // are reaped when the share is closed rather than waited for here, while
  // their memory is given back.
  const bool left_one = work->stop.load() < n;
  for (std::size_t w = 0; w < pids_.size(); ++w) {
    if (ended[w]) continue;
    if (left_one) kill(pids_[w], SIGKILL);
    ending_.push_back(pids_[w]);
  }
  pids_.clear();
  stop = std::min(work->stop.load(), n);
  failed = work->failed.load();
  return !ended.empty() && complete;
}

shared_boxes::~shared_boxes() {
  if (!finished_ && map_ != nullptr) {
    // Left before finish (the caller threw): no box is wanted any more.
    work_of(map_)->stop.store(0);
    for (const int pid : pids_) {
      kill(pid, SIGKILL);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  for (const int pid : ending_) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (map_ != nullptr) munmap(map_, bytes_);
}

bool share_boxes(long n, int n_workers, long chunk, int ints_per_box, const std::function<void(long, int*)>& search,
                 shared_boxes& out) {
  if (!out.open(n, ints_per_box, 0)) return false;
  out.publish(n);
  for (int w = 0; w < n_workers; ++w)
    if (!out.add_worker(chunk, search)) break;
  return out.finish(n);
}

void set_search_workers(int n) { workers_wanted = std::max(n, 0); }

int search_workers() {
  if (workers_wanted > 0) return workers_wanted;
  // The processors this process may run on (a job given fewer cores than
  // the machine has, by its affinity, forks no more workers than it has).
  cpu_set_t set;
  CPU_ZERO(&set);
  const int allowed = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set)
                                                                    : int(std::thread::hardware_concurrency());
  // One worker a processor, as many as the search can use: the main process
  // forks the workers one after the other (about a millisecond each, the
  // copy of its page tables) while a call's boxes take some tenths of a
  // second of one processor, so past a few tens of workers their forks
  // would cost more than they share.
  return std::clamp(allowed, 1, max_default_workers);
}

namespace {

// The workers for the first n boxes not known to fail (at most `most`): a
// worker costs the main process its fork (about a millisecond) and itself
// the pages it fills anew (a few milliseconds), against some 20 us a box, so
// the number that ends the boxes soonest grows as the root of theirs: one
// worker for every 32 k^2 boxes (2 from the second chunk on, 15 from 7200
// boxes), never more than one a chunk.
long workers_for(long n, int most) {
  long k = 2;
  while ((k + 1) * (k + 1) * 32 <= n) ++k;
  return std::min({long(most), n / chunk_boxes, k});
}

// At least the number of boxes level1_walk visits from place `from` on.
long walk_bound(const mono_loops& a, walk_place from) {
  const int n_beta = static_cast<int>((a.beta_max - a.beta_min) / (5.0f * dsd.deg_to_rad));
  return std::max<long>(1, long(n_beta + 1 - from.i)) * (std::max(a.n_ap, 0) + 1L) * (std::max(a.n_b, 0) + 1L) *
         (std::max(a.n_cp, 0) + 1L);
}

}  // namespace

void monoc1(float ap_min, int n_ap, int n_b, float cp_min, int n_cp, float beta_max, float beta_min, float b_min) {
  mono_call m{};
  dsd.last_a = dsd.last_b = dsd.last_c = 100.0f;
  monoc12.last_beta = 3.0f;
  m.widths[1] = 5.0f * dsd.deg_to_rad;
  for (int level = 2; level <= 7; ++level) m.widths[level] = beta_width(level);
  monoc12.beta_step_min = m.widths[7];
  level1_failures& fails = failures();
  fails.begin();
  // The last level-1 test, when it was known to fail or made by a worker: it
  // is made at the end for the records it leaves (those of the last box
  // tested).
  bool last_known = false;
  level1_failures::key last_failed{};
  const mono_loops loops{ap_min, n_ap, n_b, cp_min, n_cp, beta_max, beta_min, b_min};
  auto search_alone = [&](const level1_box& b) {
    last_known = fails.failed(b.key);
    if (last_known) {
      last_failed = b.key;
      return;
    }
    bool keep = false;
    if (!search_level1(m, b, keep) && keep) fails.add(b.key);
  };
  if (jcount.n_used >= 6 && dsd.n_lines >= 6) {
    const int n_workers = search_workers();
    // Phases from place `from` on: the boxes walked and recorded (with the
    // beta lines), those not known to fail searched by workers, then the
    // records taken in order; at the first box a worker left, that box
    // searched here and the next phase begun after it.
    struct event {
      bool line;
      float beta_lo, beta_hi;
      long box;  // the box's place in `boxes`
    };
    // The records of a phase keep their room from call to call: grown anew
    // at every call, they would fault in fresh pages and copy themselves
    // each time they grow (tens of thousands of boxes a phase). The workers
    // read only the boxes they search, which the walk copies to them: these
    // are left out of their forks (and the walk's writes after a fork do not
    // fault on pages shared with a worker).
    struct phase_records {
      main_only<event> events;
      main_only<level1_box> boxes;
      main_only<walk_place> places;
      main_only<std::uint8_t> known;
    };
    static phase_records kept;
    main_only<event>& events = kept.events;
    main_only<level1_box>& boxes = kept.boxes;
    main_only<walk_place>& places = kept.places;
    main_only<std::uint8_t>& known = kept.known;
    walk_place from{};
    bool first_line = true;
    for (bool phases = n_workers > 1; phases;) {
      events.clear();
      boxes.clear();
      places.clear();
      known.clear();
      long n_work = 0;  // the boxes not known to fail
      mono_call base = m;
      std::fill(std::begin(base.counts), std::end(base.counts), 0);
      // The groups and their tables made here, once, rather than by every
      // worker (whose pages they would fill anew).
      for (int level = 2; level <= 7; ++level) group_of(level).make_tables();
      shared_boxes shared;
      if (!shared.open(walk_bound(loops, from), 8, sizeof(level1_box))) break;
      // A box's outcome: its level counts and whether its failure is kept.
      const std::function<void(long, int*)> search_box = [&](long o, int* out) {
        level1_box b;
        std::memcpy(&b, shared.item(o), sizeof b);
        for (int i = 0; i < 6; ++i) dsd.hkl_max(i + 1) = b.key.hkl_max[i];
        for (int i = 0; i < 3; ++i) dsd.hkl_max_read(i + 1) = b.hkl_max_read[i];
        mono_call mb = base;
        bool kept = false;
        if (!search_level1(mb, b, kept)) out[7] = kept ? 1 : 0;
        std::copy(mb.counts, mb.counts + 7, out);
      };
      // The walk hands the boxes not known to fail to the workers as it
      // finds them, a chunk at a time; the workers are started as the boxes
      // come (workers_for, up to n_workers), and the walk ends after the
      // first box a worker left (the next phase walks on from it).
      bool forks_failed = false;
      // Box `at` of the walk's records looked up among the failures and, if
      // not known to fail, handed over; false once the walk is to end.
      auto take_box = [&](std::size_t at) {
        const level1_box& b = boxes[at];
        known[at] = fails.known(b.key) ? 1 : 0;
        if (known[at] != 0) return true;
        const long n = ++n_work;
        std::memcpy(shared.item(n - 1), &b, sizeof b);
        if (n % chunk_boxes != 0) return true;
        shared.publish(n);
        while (!forks_failed && n >= min_parallel_boxes && shared.workers() < workers_for(n, n_workers))
          forks_failed = !shared.add_worker(chunk_boxes, search_box);
        return shared.workers() == 0 || n <= shared.left_at();
      };
      // The failures are looked up `look_ahead` boxes behind the walk, their
      // places in the table asked for as the walk meets the boxes: the
      // lookups of a call miss the cache (boxes far apart in the table) and
      // would otherwise wait for memory one after the other. When the walk
      // ends early, the boxes it recorded past the last one taken are never
      // read: the records are read up to the box a worker left, before them.
      constexpr std::size_t look_ahead = 16;
      std::size_t taken = 0;
      bool walking = true;
      level1_walk(
          loops, from, first_line, [&](float lo, float hi) { events.push_back({true, lo, hi, 0}); },
          [&](const level1_box& b, walk_place at) {
            events.push_back({false, 0.0f, 0.0f, long(boxes.size())});
            boxes.push_back(b);
            places.push_back(at);
            known.push_back(0);
            fails.prefetch_known(b.key);
            if (boxes.size() - taken <= look_ahead) return true;
            walking = take_box(taken++);
            return walking;
          });
      while (walking && taken < boxes.size()) walking = take_box(taken++);
      // Fewer boxes than make sharing worth it, or no worker started.
      if (shared.workers() == 0) break;
      if (!shared.finish(n_work)) break;
      // The index bounds at the end of the walk (those the search leaves).
      int end_max[6], end_read[3];
      for (int i = 0; i < 6; ++i) end_max[i] = dsd.hkl_max(i + 1);
      for (int i = 0; i < 3; ++i) end_read[i] = dsd.hkl_max_read(i + 1);
      const long stop = shared.stop;
      const int* const outcomes = shared.results;
      long w = 0;
      phases = false;
      // The failures' places for the boxes a few events on asked for ahead
      // (see look_ahead).
      constexpr std::size_t replay_ahead = 16;
      for (std::size_t at = 0; at < events.size(); ++at) {
        if (at + replay_ahead < events.size() && !events[at + replay_ahead].line)
          fails.prefetch_kept(boxes[std::size_t(events[at + replay_ahead].box)].key);
        const event& e = events[at];
        if (e.line) {
          write_beta_line(e.beta_lo, e.beta_hi);
          continue;
        }
        const level1_box& b = boxes[std::size_t(e.box)];
        if (known[std::size_t(e.box)] != 0) {
          last_known = fails.failed(b.key);
          last_failed = b.key;
          continue;
        }
        if (w == stop) {
          // The box a worker left: searched here, the next phase after it.
          for (int i = 0; i < 6; ++i) dsd.hkl_max(i + 1) = b.key.hkl_max[i];
          for (int i = 0; i < 3; ++i) dsd.hkl_max_read(i + 1) = b.hkl_max_read[i];
          search_alone(b);
          from = places[std::size_t(e.box)];
          ++from.jc;
          first_line = false;
          phases = true;
          break;
        }
        last_known = true;
        last_failed = b.key;
        if (outcomes[8 * w + 7] != 0) fails.add(b.key);
        for (int i = 0; i < 7; ++i) m.counts[i] += outcomes[8 * w + i];
        ++w;
      }
      if (!phases) {
        for (int i = 0; i < 6; ++i) dsd.hkl_max(i + 1) = end_max[i];
        for (int i = 0; i < 3; ++i) dsd.hkl_max_read(i + 1) = end_read[i];
        from.i = -1;  // done
      }
    }
    // The rest of the boxes (all of them in one process) searched here.
    if (from.i >= 0)
      level1_walk(loops, from, first_line, write_beta_line, [&](const level1_box& b, walk_place) {
        search_alone(b);
        return true;
      });
  }
  if (last_known) {
    int now[6];
    for (int i = 0; i < 6; ++i) {
      now[i] = dsd.hkl_max(i + 1);
      dsd.hkl_max(i + 1) = last_failed.hkl_max[i];
    }
    const float* v = last_failed.v;
    modhkl_box(make_mono_box(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
    if (baf.n_unindexed(1) != dsd.unindexed_limit) count_unindexed_from(6);
    for (int i = 0; i < 6; ++i) dsd.hkl_max(i + 1) = now[i];
  }
  fails.end();
  write_level_counts(m.counts);
}

}  // namespace indexing::vantrel04
