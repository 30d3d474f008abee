// Monoclinic dominant-zone test: two-dimensional h0l zones that index the
// first six lines, completed to monoclinic cells by the first test lines the
// zone leaves unindexed.
#include <cmath>
#include <cstdlib>

#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

namespace {

// ------------------------------------------------ dominant-zone tests, driver
int iokay(float A, float B, float C, float D, float cos2max, float detmin, float cem, float wave, float amin,
          const farray<float, 1>& dlo, const farray<float, 1>& dhi, float dens, int nz) {
  // A cell needs D above zero. A trial with D exactly zero is refused here, although A, B and C
  // may be zero at this point.
  if (A < 0.0f || B < 0.0f || C < 0.0f || D <= 0.0f) return 0;
  // D stands for twice the product of the two reciprocal axes and the cosine between them, so t is
  // four times the squared cosine and s the squared sine. With A = 0.01, C = 0.04 and D = 0.02, t
  // is 1 and s is 0.75.
  const float t = D * D / (A * C);
  if (t > cos2max) return 0;
  const float s = 1.0f - 0.25f * t;
  const float V = A * C * B * s;
  if (V < detmin) return 0;
  // Only the first window whose lower bound V reaches is consulted. Its upper bound then decides,
  // and reaching no window at all also refuses the cell.
  if (dens > 1e-5f) {
    bool pass = false;
    for (int z = 1; z <= nz; ++z) {
      if (dlo(z) <= V) {
        pass = V <= dhi(z);
        break;
      }
    }
    if (!pass) return 0;
  }
  if (!(s * A > amin) || !(s * C > amin)) return 0;
  // Dividing sin2 by a quarter of the squared wavelength gives 1/d2, so this refuses a b axis
  // longer than cem.
  return (B / (0.25f * wave * wave) >= 1.0f / (cem * cem)) ? 1 : 0;
}

// Pairs of a zone generator, in its order.
struct pair_list {
  // The arrays have 64 slots, the origin taking one when asked for, so the limits passed to
  // zone_pairs must not yield more pairs than that.
  int n = 0;
  int h[64], k[64];
};
pair_list zone_pairs(int hl, int kl, int sl, int mode, bool with_origin) {
  pair_list p;
  if (with_origin) {
    p.h[0] = 0, p.k[0] = 0;
    p.n = 1;
  }
  int more = 1, h = 0, k = 0;
  for (;;) {
    gmhl(hl, kl, sl, mode, more, h, k);
    // The generator carries its position in more, h and k. The end is tested before storing, so
    // the values of the finishing call are dropped.
    if (more == 0) break;
    p.h[p.n] = h, p.k[p.n] = k;
    ++p.n;
  }
  return p;
}

bool zone_indexes(float P, float Q, float R, float s, float tol, const pair_list& pairs) {
  for (int m = 0; m < pairs.n; ++m) {
    const float h = static_cast<float>(pairs.h[m]), l = static_cast<float>(pairs.k[m]);
    if (std::fabs(P * h * h + Q * l * l + R * h * l - s) <= tol) return true;
  }
  return false;
}

void accept(float A, float B, float C, float D, int issq) {
  if (iokay(A, B, C, D, mono_cos2, det_min, CEM, WAVE, a_min, det_lo, det_hi, DENS, nz_density) != 1) return;
  int K = 0;
  // The cheap metric checks come before this indexing count, and a cell is refined only if K
  // reaches IQ.
  maeg(isq_test, A, B, C, D, USE, isq_limit, K, id1, id2, issq);
  if (K < IQ) return;
  ++count_mono_zone;
  if (LIST != 0) putf(to_w1, "(A,I3,A,4F10.6)", {" DOMINANT ZONE TEST. K=", K, " XYZU=", A, B, C, D});
  // The refinement gets D as an argument, whereas A, B and C go through these shared variables,
  // which must be set first.
  trial_a = A, trial_b = B, trial_c = C;
  lagrm(K, D);
}

}  // namespace

void twodim() {
  // The limit is rounded to the integer scale of 100000 per unit of sin2: 0.02 becomes 2000.
  const int issq = static_cast<int>(SSQTL * 100000.0f + 0.5f);
  mess(1, " MONOCLINIC DOMINANT ZONE TEST");
  farray<float, 2> table(25, 4);
  int nzones = 0;
  if (nlines >= 6) {
    float tol[7];
    for (int i = 4; i <= 6; ++i) tol[i] = sin2_obs(i) > SSQTL ? D2 : D1;
    const pair_list g2 = zone_pairs(2, 2, 4, 2, false);
    const pair_list g4 = zone_pairs(4, 4, 6, 2, false);
    const pair_list g5 = zone_pairs(5, 5, 6, 2, false);
    for (int a = 0; a < g2.n; ++a) {
      const int h1 = g2.h[a], l1 = g2.k[a];
      if (std::abs(h1) < l1) continue;
      for (int b = 0; b < g2.n; ++b) {
        if (b == a) continue;
        const int h2 = g2.h[b], l2 = g2.k[b];
        for (int c = 0; c < g2.n; ++c) {
          if (c == a || c == b) continue;
          const int h3 = g2.h[c], l3 = g2.k[c];
          const int id = idet(h1 * h1, l1 * l1, h1 * l1, h2 * h2, l2 * l2, h2 * l2, h3 * h3, l3 * l3, h3 * l3);
          // A zero determinant means the three index pairs cannot fix P, Q and R: (1 0), (2 0), (0
          // 1) say nothing about R.
          if (id == 0) continue;
          const double s1 = sin2_obs(1), s2 = sin2_obs(2), s3 = sin2_obs(3);
          // Cramer's rule on the first three lines, each giving P h2 + Q l2 + R h l = sin2.
          float P = static_cast<float>(det(s1, l1 * l1, h1 * l1, s2, l2 * l2, h2 * l2, s3, l3 * l3, h3 * l3) / id);
          float Q = static_cast<float>(det(h1 * h1, s1, h1 * l1, h2 * h2, s2, h2 * l2, h3 * h3, s3, h3 * l3) / id);
          float R = static_cast<float>(det(h1 * h1, l1 * l1, s1, h2 * h2, l2 * l2, s2, h3 * h3, l3 * l3, s3) / id);
          if (!(P > 0.0f) || !(Q > 0.0f)) continue;
          // Reversing the sign of h reverses that of R for the same lattice, so clearly negative
          // values are dropped, and those within D2 of zero count as a rectangular zone.
          if (R < -D2) continue;
          if (R <= D2) R = 0.0f;
          if (!zone_indexes(P, Q, R, sin2_obs(4), tol[4], g4)) continue;
          if (!zone_indexes(P, Q, R, sin2_obs(5), tol[5], g4)) continue;
          if (!zone_indexes(P, Q, R, sin2_obs(6), tol[6], g5)) continue;
          int isnew = 0;
          save(P, Q, R, table, nzones, isnew);
        }
      }
    }
  }

  const pair_list o_pairs = zone_pairs(4, 4, 6, 1, true);
  const pair_list h_pairs = zone_pairs(4, 4, 6, 2, true);
  // Triples of the three-index generator for completion K.
  int kt_n = 0, kt[64][3];
  {
    int more = 1, h = 0, k = 0, l = 0;
    for (;;) {
      gehkl(1, 4, 4, 6, 2, more, h, k, l);
      if (more == 0) break;
      kt[kt_n][0] = h, kt[kt_n][1] = k, kt[kt_n][2] = l;
      ++kt_n;
    }
  }
  const char* none = " INDEX RETURNED AS ZERO.";
  for (int z = 1; z <= nzones; ++z) {
    const float P = table(z, 1), Q = table(z, 2), R = table(z, 3);
    const int i1 = iserch(sin2_obs, P, Q, R, 7, USE, D1, D2, SSQTL);
    if (i1 == 0) {
      mess(1, none);
      continue;
    }
    const int i2 = iserch(sin2_obs, P, Q, R, i1 + 1, USE, D1, D2, SSQTL);
    bool oblique_only = false;
    if (i2 == 0) {
      // An oblique zone lacks only B, so one unindexed line is enough. A rectangular one lacks two
      // constants and goes on to need three lines.
      if (R >= D1) {
        oblique_only = true;
      } else {
        mess(1, none);
        continue;
      }
    }
    int i3 = 0;
    if (!oblique_only) {
      i3 = iserch(sin2_obs, P, Q, R, i2 + 1, USE, D1, D2, SSQTL);
      if (i3 == 0) {
        mess(1, none);
        continue;
      }
    }
    if (oblique_only || R > D1) {
      // Completion O: the zone is h0l, the new axis b; the line is (h 1 l).
      const float A = P, C = Q, D = R;
      for (int m = 0; m < o_pairs.n; ++m) {
        const float h = static_cast<float>(o_pairs.h[m]), l = static_cast<float>(o_pairs.k[m]);
        // With k = 1 the remainder is B itself. A line at 0.06 taken as (1 1 1) with A = 0.01, C =
        // 0.02, D = 0.005 gives B = 0.025; the origin pair gives B as the whole line.
        const float B = sin2_obs(i1) - A * h * h - C * l * l - D * h * l;
        if (B < A) continue;
        accept(A, B, C, D, issq);
      }
      continue;
    }
    // Two lines are solved at a time, in all three pairings, so one stray line among them still
    // leaves a pair without it.
    const int pu[3] = {i1, i1, i2}, pv[3] = {i2, i3, i3};
    // Completion H: the zone is hk0, the new axis c; lines (h1 k1 1), (h2 k2 1).
    {
      const float A = P, B = Q;
      for (int m1 = 0; m1 < h_pairs.n; ++m1) {
        const int h1 = h_pairs.h[m1], k1 = h_pairs.k[m1];
        for (int m2 = 0; m2 < h_pairs.n; ++m2) {
          const int h2 = h_pairs.h[m2], k2 = h_pairs.k[m2];
          // Equal h values could not separate C from D, and the strict order also keeps the
          // divisor dh positive.
          if (!(h2 > h1)) continue;
          for (int c = 0; c < 3; ++c) {
            const float r1 = sin2_obs(pu[c]) - A * h1 * h1 - B * k1 * k1;
            const float r2 = sin2_obs(pv[c]) - A * h2 * h2 - B * k2 * k2;
            const float dh = static_cast<float>(h2 - h1);
            // Each remainder equals C + D h. For h1 = 0, h2 = 1 and remainders 0.030 and 0.034, C
            // is 0.030 and D is 0.004; a D that is not positive fails in iokay.
            const float C = (r1 * h2 - r2 * h1) / dh;
            const float D = (r2 - r1) / dh;
            accept(A, B, C, D, issq);
          }
        }
      }
    }
    // Completion K: the zone is 0kl, the new axis a.
    {
      const float B = P, C = Q;
      for (int m1 = 0; m1 < kt_n; ++m1) {
        const int h1 = kt[m1][0], k1 = kt[m1][1], l1 = kt[m1][2];
        for (int m2 = 0; m2 < kt_n; ++m2) {
          const int h2 = kt[m2][0], k2 = kt[m2][1], l2 = kt[m2][2];
          for (int c = 0; c < 3; ++c) {
            const float r1 = sin2_obs(pu[c]) - B * k1 * k1 - C * l1 * l1;
            const float r2 = sin2_obs(pv[c]) - B * k2 * k2 - C * l2 * l2;
            // Here each remainder is A h2 + D h l. The determinant vanishes if either h is zero or
            // the (h l) pairs are proportional, as for (1 1) and (2 2): 4 - 4 = 0.
            const float d = static_cast<float>(h1 * h1 * h2 * l2 - l1 * h1 * h2 * h2);
            if (std::fabs(d) <= 1e-5f) continue;
            const float A = (r1 * h2 * l2 - r2 * h1 * l1) / d;
            const float D = (r2 * h1 * h1 - r1 * h2 * h2) / d;
            accept(A, B, C, D, issq);
          }
        }
      }
    }
  }
  mess(1, fmtw("*", {" END OF MONOCLINIC DOMINANT ZONE TEST "}));
}

}  // namespace indexing::morlin
