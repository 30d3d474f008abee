// The dichotomy searches of the cubic, tetragonal, hexagonal and orthorhombic
// systems: first-level boxes of 0.4 A in the cell edges are kept when every
// line (but for unindexed_limit - 1 of them) has an hkl whose integer Q range
// over the box, widened by the line's window, holds the observed Q; a kept box
// is halved level by level down to 0.00625 A, and every box that survives the
// seventh level is handed to the refinement as a trial cell.
#include <cmath>
#include <cstdint>

#include "crystlib/fortran_format.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"

namespace indexing::vantrel04 {

namespace ff = crystlib::fortran_format;

namespace {

using i64 = std::int64_t;

// Truncation toward zero; a bound beyond the integers (a box of tiny edges
// gives Q bounds past 2^31) is held at the nearest one, which the i64 tests
// below still order rightly.
int itrunc(float x) {
  // NaN is the one value unequal to itself; it becomes 0 here because converting it to int is
  // undefined.
  if (!(x == x)) return 0;
  // The limits are compared as 2^31 because INT32_MAX has no exact float. The cast below is then
  // reached only by values that fit an int; outside that range the conversion is undefined.
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(x);
}

// The searches read lines 1 to 6 and line_pos(5): with fewer used lines they
// have nothing to test.
bool too_few_lines() { return jcount.n_used < 6 || dsd.n_lines < 6; }

// Lines 1 to 5 without a level-1 candidate; true when the box fails.
bool count_first_five_unindexed(int level) {
  // The short-circuit raises the count only for an empty line, and the loop stops at the limit. A
  // count equal to unindexed_limit is therefore the mark of a failed box that the callers test
  // for. A lower count stays in place for count_unindexed_from to continue.
  for (int j = 1; j <= 5; ++j)
    if (baf.n_cand(j, level) == 0 && ++baf.n_unindexed(level) == dsd.unindexed_limit) return true;
  return false;
}

// The second pass of a level-1 test: an hkl with range [lo, hi] is tried on
// lines 6 to n_lines and on the lines set aside (n_used down to n_lines + 1).
// Returns false when the hkl lies above every line of the pass (the caller
// leaves its innermost loop).
enum class second { stop, skip, done };
second second_pass_hkl(int h, int k, int l, i64 lo, i64 hi) {
  const int nl = dsd.n_lines, nu = jcount.n_used;
  // The callers raise l innermost, so lo only grows from here on. Once it passes the window of
  // line n_lines, the remaining l of that loop can be dropped.
  if (lo - dsd.line_idq(nl) > dsd.line_iq(nl)) return second::stop;
  // One comparison drops the hkl for the whole pass, which holds only if no line of the pass has a
  // window starting lower than that of line n_used.
  if (nu > nl && hi + dsd.line_idq(nu) < dsd.line_iq(nu)) return second::skip;
  if (hi + dsd.line_idq(6) >= dsd.line_iq(6))
    for (int j = 6; j <= nl; ++j)
      if (in_window(j, lo, hi)) add_candidate(j, 1, h, k, l);
  if (nu != nl)
    for (int j = nu; j >= nl + 1; --j)
      if (in_window(j, lo, hi)) add_candidate(j, 1, h, k, l);
  return second::done;
}

// Only the counts are reset. n_cand says how many entries of a line's list are valid, so old
// indices may stay behind it.
void clear_level(int level) {
  baf.n_unindexed(level) = 0;
  for (int j = 1; j <= jcount.n_used; ++j) baf.n_cand(j, level) = 0;
}

}  // namespace

bool count_unindexed_from(int first_line) {
  for (int j = first_line; j <= jcount.n_used; ++j)
    if (baf.n_cand(j, 1) == 0 && ++baf.n_unindexed(1) == dsd.unindexed_limit) return true;
  return false;
}

bool pair_test_fails(int level, int last_line) {
  int n = baf.n_unindexed(level);
  // The counts by pointer: a pair of lines with one candidate each is rare,
  // and the loop is taken for every box that passes its hkl test.
  const int* const counts = baf.n_cand.column(level).data();
  // Pairs are (i, i + 1), so the last one compared is (last_line - 1, last_line). Three lines in a
  // row with the same sole hkl add two.
  for (int i = 1; i < last_line; ++i)
    if (counts[i - 1] == 1 && counts[i] == 1 && baf.cand_h(i, 1, level) == baf.cand_h(i + 1, 1, level) &&
        baf.cand_k(i, 1, level) == baf.cand_k(i + 1, 1, level) &&
        baf.cand_l(i, 1, level) == baf.cand_l(i + 1, 1, level) && ++n >= dsd.unindexed_limit)
      return true;
  return false;
}

// Reads seven entries, one per level, so a caller must pass a full array even when no box was
// tested.
void write_level_counts(const int* counts) {
  ff::write_unit(dsd.listing_unit, "(16X,'ITERATION NUMBER AT EACH DICHOTOMY LEVEL :'/12X,7I8)",
                 {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6]});
  vantrel_mess::write_texte_format_10(counts, 1, 7);
}

void write_trial_separator() { ff::write_unit(dsd.listing_unit, "(' ',35X,9('-'),/)", {}); }

// ---------------------------------------------------------------- cubic

namespace {

// Tests a box from scratch. Permuting the indices leaves a cubic Q unchanged, so h >= k >= l
// covers each distinct case, and starting at h = 1 leaves out 0 0 0. The upper bound comes first
// in the arguments, as it does in the calls.
void cudhkl(int iq_hi, int iq_lo, int level) {
  clear_level(level);
  const i64 lo_q = iq_lo, hi_q = iq_hi;
  for (int h = 1; h <= dsd.hkl_max(1); ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        // The sum of squares times a bound can pass 2^31, hence the 64-bit factors. For 2 1 0 the
        // sum is 5, so bounds of 1000 and 1100 give the range 5000 to 5500.
        const i64 e = h * h + k * k + l * l;
        const i64 lo = e * lo_q, hi = e * hi_q;
        if (lo - dsd.line_idq(5) > dsd.line_iq(5)) break;
        if (hi + dsd.line_idq(1) < dsd.line_iq(1)) continue;
        for (int j = 1; j <= 5; ++j)
          if (in_window(j, lo, hi)) add_candidate(j, level, h, k, l);
      }
  // A failed box leaves here with its count at the limit, which spares the longer enumeration up
  // to hkl_max(2).
  if (count_first_five_unindexed(level)) return;
  for (int h = 1; h <= dsd.hkl_max(2); ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const i64 e = h * h + k * k + l * l;
        const second s = second_pass_hkl(h, k, l, e * lo_q, e * hi_q);
        // Only stop ends the l loop. After skip the next l may still reach a line, so it is
        // treated like done.
        if (s == second::stop) break;
      }
}

// Enumerates no hkl itself: it hands filter_level the Q range of a given hkl over the smaller box.
void cudhkl1(int iq_hi, int iq_lo, int level) {
  const i64 lo_q = iq_lo, hi_q = iq_hi;
  filter_level(level, [&](int h, int k, int l, i64& lo, i64& hi) {
    const i64 e = h * h + k * k + l * l;
    lo = e * lo_q;
    hi = e * hi_q;
  });
}

// Tests the two halves of a parent box whose lower edge is a_parent and recurses into each that
// passes. Candidate lists are kept per level, so testing the deeper boxes of the first half does
// not overwrite the list from which the second half is filtered.
void cubic_descend(float a_parent, int level, int* counts) {
  const float s = dsd.step(level);
  for (int half = 0; half < 2; ++half) {
    const float a = a_parent + float(half) * s;
    // Keeps neighbouring boxes from giving the same cell again. With last_a at 5.10, a box
    // starting at 5.30 is passed over and one starting at 5.40 is tested.
    if (std::fabs(a - dsd.last_a) < 0.25f) continue;
    // Volume rises with a, so when the lower edge is already too large the second half is too, and
    // the function returns. A box wholly below shell_vmin is only passed over, because the second
    // half may reach the shell.
    if (a * a * a > dsd.shell_vmax) return;
    const float a_hi = a + s;
    if (a_hi * a_hi * a_hi < dsd.shell_vmin) continue;
    // Q goes as 1 / a^2, so the lower edge gives the upper Q bound and the upper edge the lower
    // one.
    cudhkl1(itrunc(dsd.q_scale / (a * a)), itrunc(dsd.q_scale / (a_hi * a_hi)), level);
    if (baf.n_unindexed(level) == dsd.unindexed_limit) continue;
    ++counts[level - 1];
    if (level < 7) {
      cubic_descend(a, level + 1, counts);
      continue;
    }
    // The centre of the box becomes last_a before the trial, for example a + 0.003125 with a last
    // step of 0.00625. A rejected trial puts the former value back, so only cells that were not
    // rejected hide their neighbours from the 0.25 test.
    const float kept = dsd.last_a;
    dsd.last_a = a + 0.5f * dsd.step(7);
    const float v = dsd.last_a * dsd.last_a * dsd.last_a;
    affpar(1, 1, v);
    if (baf.refine_flag == rejected) dsd.last_a = kept;
    else write_trial_separator();
  }
}

}  // namespace

void cubique(float a_start, float a_max, int n_a) {
  int counts[7] = {0, 0, 0, 0, 0, 0, 0};
  // A value far from the usual cell edges, so that the 0.25 test passes nothing over before a
  // first trial is kept.
  dsd.last_a = 1000.0f;
  if (!too_few_lines()) {
    const float s1 = dsd.step(1);
    for (int i = 1; i <= n_a; ++i) {
      const float a1 = a_start + float(i - 1) * s1;
      const float a_hi = a1 + s1;
      if (a1 > a_max || a_hi * a_hi * a_hi < dsd.shell_vmin || a1 * a1 * a1 > dsd.shell_vmax ||
          a1 * a1 * a1 > dsd.vol_max)
        continue;
      // The spacing of h 0 0 is a / h, so the largest useful h for a line is the upper edge over
      // its line_pos. An edge of 8.4 and a position of 2.5 give 3.36, hence 3. These bounds must
      // be set before cudhkl, which loops up to them.
      dsd.hkl_max(1) = itrunc(a_hi / dsd.line_pos(5));
      dsd.hkl_max(2) = itrunc(a_hi / dsd.line_pos(dsd.n_lines));
      dsd.hkl_max_read(1) =
          dsd.n_lines_read > jcount.n_used ? itrunc(a_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(2);
      cudhkl(itrunc(dsd.q_scale / (a1 * a1)), itrunc(dsd.q_scale / (a_hi * a_hi)), 1);
      // This test must come before count_unindexed_from. If the count already stood at the limit,
      // the next empty line would push it past, the equality there would never hold, and the
      // failed box would be kept.
      if (baf.n_unindexed(1) == dsd.unindexed_limit) continue;
      if (count_unindexed_from(6)) continue;
      ++counts[0];
      cubic_descend(a1, 2, counts);
    }
  }
  write_level_counts(counts);
}

// ------------------------------------------------- tetragonal and hexagonal

namespace {

// The part of Q due to h and k: h^2 + hk + k^2 for a positive flag, h^2 + k^2 otherwise. For 2 1
// this gives 7 or 5.
i64 s_of(int h, int k, int system_flag) {
  return system_flag > 0 ? i64(h * h + k * k + h * k) : i64(h * h + k * k);
}

// What stays fixed through one tethex call, passed down the recursion: sc scales the a part of Q,
// f turns a^2 c into a volume, and counts gathers the surviving boxes per level.
struct tethex_call {
  int system_flag;
  float sc, f;
  int counts[7];
};

void tedhkl1(int ia_max, int ia_min, int ic_max, int ic_min, int system_flag, int level);

// Splits a parent box into four, two steps in a by two in c, from its lower edges a_p and c_p. The
// bounds for a are formed once per a step, outside the c loop.
void tethex_descend(tethex_call& t, float a_p, float c_p, int level) {
  const float s = dsd.step(level);
  for (int i = 0; i < 2; ++i) {
    const float a_lo = a_p + float(i) * s, a_hi = a_lo + s;
    const int ia_max = itrunc(t.sc / (a_lo * a_lo)), ia_min = itrunc(t.sc / (a_hi * a_hi));
    for (int j = 0; j < 2; ++j) {
      const float c_lo = c_p + float(j) * s;
      // Both edges must be close to the last kept cell; a box sharing only a or only c with it is
      // still tested.
      if (std::fabs(a_lo - dsd.last_a) < 0.25f && std::fabs(c_lo - dsd.last_c) < 0.25f) continue;
      const float vlo = t.f * a_lo * a_lo * c_lo;
      // Volume grows with c, so the other c half is too large as well. The limit compared here is
      // vol_max at level 7 and shell_vmax above it.
      if (vlo > (level == 7 ? dsd.vol_max : dsd.shell_vmax)) break;
      const float c_hi = c_lo + s;
      if (t.f * a_hi * a_hi * c_hi < dsd.shell_vmin) continue;
      const int ic_max = itrunc(dsd.q_scale / (c_lo * c_lo)), ic_min = itrunc(dsd.q_scale / (c_hi * c_hi));
      tedhkl1(ia_max, ia_min, ic_max, ic_min, t.system_flag, level);
      if (baf.n_unindexed(level) == dsd.unindexed_limit) continue;
      ++t.counts[level - 1];
      if (level < 7) {
        tethex_descend(t, a_lo, c_lo, level + 1);
        continue;
      }
      const float ka = dsd.last_a, kc = dsd.last_c;
      dsd.last_a = a_lo + 0.5f * dsd.step(7);
      dsd.last_c = c_lo + 0.5f * dsd.step(7);
      // The base of a hexagonal cell has an angle of 120 degrees, which brings in the factor
      // sqrt(3) / 2: a = 5 and c = 8 give 200, then about 173.2.
      float v = dsd.last_a * dsd.last_a * dsd.last_c;
      if (t.system_flag == 1) v = v * std::sqrt(3.0f) * 0.5f;
      affpar(t.system_flag > 0 ? 3 : 2, 2, v);
      if (baf.refine_flag == rejected) {
        // Both edges go back together, since the pair is compared as one cell.
        dsd.last_a = ka;
        dsd.last_c = kc;
      } else {
        write_trial_separator();
      }
    }
  }
}


// Starts at h = 0, unlike the cubic loop, because 0 0 l depends on c alone and is a case of its
// own. Swapping h and k leaves s unchanged, so k <= h is enough.
void tedhkl(int ia_max, int ia_min, int ic_max, int ic_min, int system_flag, int level) {
  clear_level(level);
  for (int h = 0; h <= dsd.hkl_max(1); ++h)
    for (int k = 0; k <= h; ++k) {
      const i64 s = s_of(h, k, system_flag);
      for (int l = 0; l <= dsd.hkl_max(5); ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 l2 = i64(l) * l;
        // Each end of the range takes both edges at the same extreme. For 2 1 1 in the tetragonal
        // case, with a bounds 100 to 110 and c bounds 50 to 60, it is 5 * 100 + 50 = 550 to 5 *
        // 110 + 60 = 610.
        const i64 lo = ia_min * s + ic_min * l2, hi = ia_max * s + ic_max * l2;
        if (lo - dsd.line_idq(5) > dsd.line_iq(5)) break;
        if (hi + dsd.line_idq(1) < dsd.line_iq(1)) continue;
        for (int j = 1; j <= 5; ++j)
          if (in_window(j, lo, hi)) add_candidate(j, level, h, k, l);
      }
    }
  if (count_first_five_unindexed(level)) return;
  for (int h = 0; h <= dsd.hkl_max(2); ++h)
    for (int k = 0; k <= h; ++k) {
      const i64 s = s_of(h, k, system_flag);
      for (int l = 0; l <= dsd.hkl_max(6); ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 l2 = i64(l) * l;
        if (second_pass_hkl(h, k, l, ia_min * s + ic_min * l2, ia_max * s + ic_max * l2) == second::stop) break;
      }
    }
}

void tedhkl1(int ia_max, int ia_min, int ic_max, int ic_min, int system_flag, int level) {
  filter_level(level, [&](int h, int k, int l, i64& lo, i64& hi) {
    const i64 s = s_of(h, k, system_flag), l2 = i64(l) * l;
    lo = ia_min * s + ic_min * l2;
    hi = ia_max * s + ic_max * l2;
  });
}

}  // namespace

// Both edges start from a_start and take n_a and n_c steps. Neither edge is bounded by the other,
// so flat and elongated cells are both covered.
void tethex(float a_start, int n_a, int n_c, int system_flag) {
  tethex_call t{system_flag, 0, 0, {0, 0, 0, 0, 0, 0, 0}};
  dsd.last_a = dsd.last_c = 1000.0f;
  if (!too_few_lines()) {
    const float d1m = dsd.line_pos(1) - dsd.line_err(1);
    // The spacing of 1 0 0 in a hexagonal cell is a * sqrt(3) / 2, so a must be 2 / sqrt(3) times
    // longer to reach the same spacing.
    const float d1m_a = system_flag > 0 ? d1m * 1.1547005f : d1m;
    // In a hexagonal cell 1 / d^2 = (4/3)(h^2 + hk + k^2) / a^2 + l^2 / c^2, so only the a bounds
    // carry the 4/3; the c bounds keep q_scale.
    t.sc = system_flag > 0 ? dsd.q_scale * 1.33333337f : dsd.q_scale;
    t.f = system_flag > 0 ? 0.8660254f : 1.0f;
    const float s1 = dsd.step(1);
    for (int i = 1; i <= n_a; ++i) {
      const float a_lo = a_start + s1 * float(i - 1), a_hi = a_lo + s1;
      // For a hexagonal cell the spacing of h 0 0 is shorter than a / h, so this bound is generous
      // and costs at most a few idle indices.
      dsd.hkl_max(1) = itrunc(a_hi / dsd.line_pos(5));
      dsd.hkl_max(2) = itrunc(a_hi / dsd.line_pos(dsd.n_lines));
      dsd.hkl_max_read(1) =
          dsd.n_lines_read > jcount.n_used ? itrunc(a_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(2);
      const int ia_max = itrunc(t.sc / (a_lo * a_lo)), ia_min = itrunc(t.sc / (a_hi * a_hi));
      for (int j = 1; j <= n_c; ++j) {
        const float c_lo = a_start + s1 * float(j - 1), c_hi = c_lo + s1;
        if (a_hi < d1m_a && c_hi < d1m) continue;
        const float vlo = t.f * a_lo * a_lo * c_lo;
        if (vlo > dsd.vol_max || vlo > dsd.shell_vmax) break;
        if (t.f * a_hi * a_hi * c_hi < dsd.shell_vmin) continue;
        dsd.hkl_max(5) = itrunc(c_hi / dsd.line_pos(5));
        dsd.hkl_max(6) = itrunc(c_hi / dsd.line_pos(dsd.n_lines));
        dsd.hkl_max_read(3) =
            dsd.n_lines_read > jcount.n_used ? itrunc(c_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(6);
        const int ic_max = itrunc(dsd.q_scale / (c_lo * c_lo)), ic_min = itrunc(dsd.q_scale / (c_hi * c_hi));
        tedhkl(ia_max, ia_min, ic_max, ic_min, system_flag, 1);
        if (baf.n_unindexed(1) == dsd.unindexed_limit) continue;
        if (count_unindexed_from(6)) continue;
        ++t.counts[0];
        tethex_descend(t, a_lo, c_lo, 2);
      }
    }
  }
  write_level_counts(t.counts);
}

// ------------------------------------------------------------ orthorhombic

namespace {

// The three edges are independent, so no order among h, k and l can be assumed and each runs over
// its own range. Signs do not matter, as Q holds only squares.
void ordhkl(int ia_max, int ia_min, int ib_max, int ib_min, int ic_max, int ic_min, int level) {
  clear_level(level);
  const i64 a_lo = ia_min, a_hi = ia_max, b_lo = ib_min, b_hi = ib_max, c_lo = ic_min, c_hi = ic_max;
  for (int h = 0; h <= dsd.hkl_max(1); ++h) {
    const i64 h2 = i64(h) * h;
    for (int k = 0; k <= dsd.hkl_max(3); ++k) {
      const i64 k2 = i64(k) * k;
      if (h2 * a_lo + k2 * b_lo - dsd.line_idq(5) > dsd.line_iq(5)) break;
      for (int l = 0; l <= dsd.hkl_max(5); ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 l2 = i64(l) * l;
        const i64 lo = h2 * a_lo + k2 * b_lo + l2 * c_lo, hi = h2 * a_hi + k2 * b_hi + l2 * c_hi;
        if (lo - dsd.line_idq(5) > dsd.line_iq(5)) break;
        if (dsd.line_iq(1) > hi + dsd.line_idq(1)) continue;
        for (int j = 1; j <= 5; ++j)
          if (in_window(j, lo, hi)) add_candidate(j, level, h, k, l);
      }
    }
  }
  if (count_first_five_unindexed(level)) return;
  const int nl = dsd.n_lines;
  for (int h = 0; h <= dsd.hkl_max(2); ++h) {
    const i64 h2 = i64(h) * h;
    for (int k = 0; k <= dsd.hkl_max(4); ++k) {
      const i64 k2 = i64(k) * k;
      // The same cut as in the first pass, now against line n_lines, the highest that
      // second_pass_hkl checks before it answers stop.
      if (h2 * a_lo + k2 * b_lo - dsd.line_idq(nl) > dsd.line_iq(nl)) break;
      for (int l = 0; l <= dsd.hkl_max(6); ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 l2 = i64(l) * l;
        if (second_pass_hkl(h, k, l, h2 * a_lo + k2 * b_lo + l2 * c_lo, h2 * a_hi + k2 * b_hi + l2 * c_hi) ==
            second::stop)
          break;
      }
    }
  }
}

void ordhkl1(int ia_max, int ia_min, int ib_max, int ib_min, int ic_max, int ic_min, int level) {
  filter_level(level, [&](int h, int k, int l, i64& lo, i64& hi) {
    const i64 h2 = i64(h) * h, k2 = i64(k) * k, l2 = i64(l) * l;
    lo = h2 * ia_min + k2 * ib_min + l2 * ic_min;
    hi = h2 * ia_max + k2 * ib_max + l2 * ic_max;
  });
}

// Integer bound of a box edge x: trunc(q_scale / x^2), formed through the
// reciprocal square at level 7.
int edge_bound(float x, int level) {
  // The two forms are equal on paper but may round differently in float, and truncation can turn
  // that into a bound one unit apart. Merging them could change which boxes survive.
  return level == 7 ? itrunc((1.0f / (x * x)) * dsd.q_scale) : itrunc(dsd.q_scale / (x * x));
}

// Splits a parent box into eight, two steps per edge, and filters each against the candidates of
// the level above. A box that passes at level 7 becomes a trial cell at its centre.
void orthor_descend(float a_p, float b_p, float c_p, int level, int* counts) {
  const float s = dsd.step(level);
  for (int p = 0; p < 2; ++p) {
    const float a_lo = a_p + float(p) * s, a_hi = a_lo + s;
    const int ia_max = edge_bound(a_lo, level), ia_min = edge_bound(a_hi, level);
    for (int q = 0; q < 2; ++q) {
      const float b_lo = b_p + float(q) * s;
      // Exchanging the axes gives the same cell, so only a >= b >= c is wanted. The test uses the
      // upper end of a, which keeps boxes that still contain a = b.
      if (level == 5 && b_lo > a_hi) break;
      const float b_hi = b_lo + s;
      const int ib_max = edge_bound(b_lo, level), ib_min = edge_bound(b_hi, level);
      for (int r = 0; r < 2; ++r) {
        const float c_lo = c_p + float(r) * s;
        if (level == 5 && c_lo > b_hi) break;
        if (std::fabs(a_lo - dsd.last_a) < 0.25f && std::fabs(b_lo - dsd.last_b) < 0.25f &&
            std::fabs(c_lo - dsd.last_c) < 0.25f)
          continue;
        const float c_hi = c_lo + s;
        // Only c changes in this loop and the volume rises with it, so the remaining c step is too
        // large too.
        if (a_lo * b_lo * c_lo > dsd.shell_vmax) break;
        if (a_hi * b_hi * c_hi < dsd.shell_vmin) continue;
        ordhkl1(ia_max, ia_min, ib_max, ib_min, edge_bound(c_lo, level), edge_bound(c_hi, level), level);
        if (baf.n_unindexed(level) == dsd.unindexed_limit) continue;
        ++counts[level - 1];
        if (level < 7) {
          orthor_descend(a_lo, b_lo, c_lo, level + 1, counts);
          continue;
        }
        const float ka = dsd.last_a, kb = dsd.last_b, kc = dsd.last_c;
        dsd.last_a = a_lo + 0.5f * dsd.step(7);
        dsd.last_b = b_lo + 0.5f * dsd.step(7);
        dsd.last_c = c_lo + 0.5f * dsd.step(7);
        affpar(4, 3, dsd.last_a * dsd.last_b * dsd.last_c);
        if (baf.refine_flag == rejected) {
          dsd.last_a = ka;
          dsd.last_b = kb;
          dsd.last_c = kc;
        } else {
          write_trial_separator();
        }
      }
    }
  }
}

}  // namespace

// Walks the first-level boxes from the three lower edges with na, nb and nc steps. The index
// limits of each edge are set in its own loop, before ordhkl reads them.
void orthor(float amin, float bmin, float cmin, int na, int nb, int nc) {
  int counts[7] = {0, 0, 0, 0, 0, 0, 0};
  dsd.last_a = dsd.last_b = dsd.last_c = 1000.0f;
  if (!too_few_lines()) {
    const float s1 = dsd.step(1);
    const bool more_read = dsd.n_lines_read > jcount.n_used;
    for (int i = 1; i <= na; ++i) {
      const float a_lo = amin + float(i - 1) * s1, a_hi = a_lo + s1;
      dsd.hkl_max(1) = itrunc(a_hi / dsd.line_pos(5));
      dsd.hkl_max(2) = itrunc(a_hi / dsd.line_pos(dsd.n_lines));
      dsd.hkl_max_read(1) = more_read ? itrunc(a_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(2);
      const int ia_max = itrunc(dsd.q_scale / (a_lo * a_lo)), ia_min = itrunc(dsd.q_scale / (a_hi * a_hi));
      for (int j = 1; j <= nb; ++j) {
        const float b_lo = bmin + float(j - 1) * s1;
        // Keeps b no longer than a, allowing for the box width: with a from 6.0 to 6.4, a b box
        // starting at 6.8 ends the loop. The test on c below does the same against b.
        if (b_lo > a_hi) break;
        const float b_hi = b_lo + s1;
        dsd.hkl_max(3) = itrunc(b_hi / dsd.line_pos(5));
        dsd.hkl_max(4) = itrunc(b_hi / dsd.line_pos(dsd.n_lines));
        dsd.hkl_max_read(2) = more_read ? itrunc(b_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(4);
        const int ib_max = itrunc(dsd.q_scale / (b_lo * b_lo)), ib_min = itrunc(dsd.q_scale / (b_hi * b_hi));
        for (int k = 1; k <= nc; ++k) {
          const float c_lo = cmin + float(k - 1) * s1;
          if (c_lo > b_hi) break;
          const float c_hi = c_lo + s1;
          const float vlo = a_lo * b_lo * c_lo;
          // A larger c only adds volume, so this ends the c loop, while a box still below the
          // shell moves on to the next c.
          if (vlo > dsd.vol_max || vlo > dsd.shell_vmax) break;
          if (a_hi * b_hi * c_hi < dsd.shell_vmin) continue;
          dsd.hkl_max(5) = itrunc(c_hi / dsd.line_pos(5));
          dsd.hkl_max(6) = itrunc(c_hi / dsd.line_pos(dsd.n_lines));
          dsd.hkl_max_read(3) = more_read ? itrunc(c_hi / dsd.line_pos(dsd.n_lines_read)) : dsd.hkl_max(6);
          ordhkl(ia_max, ia_min, ib_max, ib_min, itrunc(dsd.q_scale / (c_lo * c_lo)),
                 itrunc(dsd.q_scale / (c_hi * c_hi)), 1);
          if (baf.n_unindexed(1) == dsd.unindexed_limit) continue;
          if (count_unindexed_from(6)) continue;
          ++counts[0];
          orthor_descend(a_lo, b_lo, c_lo, 2, counts);
        }
      }
    }
  }
  // Written in every case; with too few lines the seven counts are all zero.
  write_level_counts(counts);
}

}  // namespace indexing::vantrel04
