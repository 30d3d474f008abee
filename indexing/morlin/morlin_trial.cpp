// Index generators, base-line equation solvers, test-line counts and the table
// of kept trial cells of the trial-and-error indexer.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

// ---------------------------------------------------------------- generators

void gmhl(int h_limit, int k_limit, int sum_limit, int mode, int& more, int& h, int& k) {
  // h and k are both the result and the only state, so the caller must hand back the pair
  // unchanged. With limits 2, 2, 2 and mode 2 the walk from (0,0) gives (1,0) (2,0) (0,1) (1,1)
  // (-1,1) (0,2) and then ends; the origin itself is not delivered.
  more = 1;
  if (mode == 2) {
    if (h * k > 0) {
      h = -h;
      return;
    }
    // A negative h means the twin has just been delivered, so the positive value is restored
    // before h advances.
    if (h * k < 0) h = -h;
  }
  if (h < h_limit) {
    ++h;
    if (h + k <= sum_limit) return;
  }
  // Reached when h is at its limit or h + k has passed the sum limit. A larger h would only
  // increase the sum, so the walk goes on with (0, k + 1).
  h = 0;
  if (k < k_limit) {
    ++k;
    if (k <= sum_limit) return;
  }
  k = 0;
  more = 0;
}

namespace {
// The current triple of the half-space walk and its six terms.
struct half_space_state {
  int h = 0, k = 0, l = 0;
};
half_space_state hkl_state;
}  // namespace

// Steps h fastest, then k, then l, and skips one of each pair (h,k,l), (-h,-k,-l), which have the
// same q. The first triple is (1,0,0) for a positive h_limit. The limits are floats but are
// compared with whole indices, and q is not monotone along the walk, so a caller can't stop at the
// first q that is too large.
void hkl(float h_limit, float k_limit, float l_limit, float A, float B, float C, float D, float E, float F,
         float& q, int& more) {
  int& h = hkl_state.h;
  int& k = hkl_state.k;
  int& l = hkl_state.l;
  if (more == 0) {
    more = 1;
    h = k = l = 0;
  }
  // The twin with -h is wanted only when k or l is nonzero, because (-h,0,0) has the same q as
  // (h,0,0).
  if (std::abs(k) + l != 0 && h > 0) {
    h = -h;
  } else if (static_cast<float>(std::abs(h)) < h_limit) {
    h = std::abs(h) + 1;
  } else {
    h = 0;
    // In layer l = 0 a negative k is left out, since (h,-k,0) repeats (-h,k,0). Above that layer
    // each positive k is followed by -k, and the magnitude grows only after both signs are done.
    if (l <= 0 || k <= 0) {
      if (static_cast<float>(std::abs(k)) < k_limit) {
        k = std::abs(k) + 1;
      } else {
        k = 0;
        if (static_cast<float>(l) >= l_limit) {
          more = 0;
          // l keeps its last value here; that does no harm because a new sequence, started with
          // more = 0, clears the whole triple first.
          h = k = 0;
          return;
        }
        ++l;
      }
    } else {
      k = -k;
    }
  }
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  q = A * fh * fh + B * fk * fk + C * fl * fl + D * fh * fk + E * fh * fl + F * fk * fl;
}

double det(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) {
  // Expansion along the first row, with the products formed in long double and a single rounding
  // to double at the end, which limits the loss when large terms cancel.
  const long double r = static_cast<long double>(a1) * (static_cast<long double>(a5) * a9 - static_cast<long double>(a6) * a8) -
                        static_cast<long double>(a2) * (static_cast<long double>(a4) * a9 - static_cast<long double>(a6) * a7) +
                        static_cast<long double>(a3) * (static_cast<long double>(a4) * a8 - static_cast<long double>(a5) * a7);
  return static_cast<double>(r);
}

int idet(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9) {
  // Stays in plain int, so a zero result is an exact statement of linear dependence. The entries
  // must be small enough for products of three of them to fit.
  return a1 * (a5 * a9 - a6 * a8) - a2 * (a4 * a9 - a6 * a7) + a3 * (a4 * a8 - a5 * a7);
}

void ghkla(int HMAX, int KMAX, int LMAX, int SMAX, int mode, int& more, int& h, int& k, int& l) {
  more = 1;
  // The steps are: 1 advance h, 2 test the index sum, 3 advance k, default advance l. For limits
  // 1, 1, 1, a sum limit of 3 and mode 0, the start (0,0,0) leads to (1,0,0), (1,1,0), (1,1,1) and
  // the end.
  int step = 1;
  for (;;) {
    switch (step) {
      case 1:
        if (h < HMAX) {
          ++h;
          step = (h < k) ? 1 : 2;
        } else {
          step = 3;
        }
        break;
      case 2:
        if (h + k + l <= SMAX) return;
        // Raising h further can only raise the sum, so a failed test moves straight on to the next
        // k.
        step = 3;
        break;
      case 3:
        if (k < KMAX) {
          ++k;
          // Restarting at h = k keeps h >= k, so (h,k) and (k,h) are not both delivered.
          h = k;
          step = 2;
        } else {
          step = 4;
        }
        break;
      default:
        if (l >= LMAX) {
          h = k = l = 0;
          more = 0;
          return;
        }
        ++l;
        // With l free the new layer opens at (0,0,l) and is returned without the sum test. In
        // ordered mode it opens at h = k = l, which must still pass step 2.
        if (mode != 0) {
          h = k = 0;
          return;
        }
        h = k = l;
        step = 2;
        break;
    }
  }
}

void gehkl(int HMAX, int KMAX, int LMAX, int SMAX, int mode, int& more, int& h, int& k, int& l) {
  more = 1;
  if (mode == 2) {
    // The twin depends on h * l and not on h * k: in the monoclinic form solved by moc the only
    // cross term is hl, so the sign of h matters only where l is nonzero as well.
    if (h * l > 0) {
      h = -h;
      return;
    }
    if (h * l < 0) h = -h;
  }
  if (h < HMAX) {
    ++h;
    if (h + k + l <= SMAX) return;
  }
  h = 0;
  if (k < KMAX) {
    ++k;
    if (k + l <= SMAX) return;
  }
  k = 0;
  if (l < LMAX) {
    ++l;
    // (0,0,l) is returned without testing l against SMAX; the sum limit acts on the pairs that
    // follow in this layer.
    return;
  }
  l = 0;
  more = 0;
}

void imp(int h1, int k1, int l1, int h2, int k2, int l2, int& possible) {
  // Triple 1 dominates when none of its indices is smaller, h being compared by magnitude. With
  // (2,1,0) first, (1,1,0) gives 0; with (1,0,0) first, (0,1,0) gives 1 because its k is larger.
  // Equal triples with h >= 0 also give 0.
  possible = (h1 >= 0 && l1 >= l2 && k1 >= k2 && h1 >= std::abs(h2)) ? 0 : 1;
}

// ---------------------------------------------------------------- solvers

void ekva(int h1, int k1, int l1, int h2, int k2, int l2, int system, int& ok, float q1, float q2, float& A,
          float& C, float amin, float cmin) {
  ok = 0;
  if (system == 2 || system == 4) {
    int p1, p2;
    if (system == 2) {
      p1 = h1 * h1 + k1 * k1;
      p2 = h2 * h2 + k2 * k2;
    } else {
      p1 = h1 * h1 + h1 * k1 + k1 * k1;
      p2 = h2 * h2 + h2 * k2 + k2 * k2;
    }
    const int d = l2 * l2 * p1 - l1 * l1 * p2;
    // d is an exact integer; zero means that the two lines have proportional (p, l^2), such as
    // (1,0,0) and (2,0,0), and can't fix both A and C.
    if (d == 0) return;
    // For lines (1,0,0) and (0,0,1), p1 = 1, p2 = 0 and d = 1, which gives A = q1 and C = q2.
    A = static_cast<float>((static_cast<double>(q1) * (l2 * l2) - static_cast<double>(l1 * l1) * q2) / d);
    if (!(A > amin)) return;
    C = static_cast<float>((static_cast<double>(q2) * p1 - static_cast<double>(q1) * p2) / d);
    ok = (C > cmin) ? 1 : 0;
    return;
  }
  // Triple 1 must not be (0,0,0), as the sum of squares is the divisor.
  A = q1 / static_cast<float>(h1 * h1 + k1 * k1 + l1 * l1);
  ok = (A > amin) ? 1 : 0;
}

void ortsh(int h1, int k1, int h2, int k2, int& ok, float q1, float q2, float& A, float& B, float amin) {
  ok = 0;
  // Solves q = A h^2 + B k^2 for two lines of one zone. The determinant vanishes for proportional
  // squares, for example (1,1) with (2,2): 1 * 4 - 4 * 1 = 0.
  const double d = static_cast<double>(h1 * h1) * (k2 * k2) - static_cast<double>(h2 * h2) * (k1 * k1);
  if (d == 0.0) return;
  A = static_cast<float>((static_cast<double>(k2 * k2) * q1 - static_cast<double>(k1 * k1) * q2) / d);
  if (!(A > amin)) return;
  B = static_cast<float>((static_cast<double>(q2) * (h1 * h1) - static_cast<double>(q1) * (h2 * h2)) / d);
  ok = (B > amin) ? 1 : 0;
}

namespace {
// Cofactors of the last row of the orthorhombic 3 x 3 system (and of its three
// right-hand-side replacements), kept while lines 1 and 2 are unchanged.
struct ort_cache {
  int c[3] = {0, 0, 0};
  double ca[3] = {0, 0, 0}, cb[3] = {0, 0, 0}, cc[3] = {0, 0, 0};
};
// Shared by successive calls of ort, so two searches can't be interleaved. The initial zeros make
// d = 0, hence ok = 0, until a call with a flag set has filled it.
ort_cache ortc;

// Cofactors of row 3 of the 3 x 3 matrix with rows r1, r2 (row 3 free).
template <class T>
void row3_cofactors(const T* r1, const T* r2, T* c) {
  // This is the cross product r1 x r2; its dot product with any third row is the full determinant.
  // That lets ort try many third lines without redoing the work on the first two.
  c[0] = r1[1] * r2[2] - r1[2] * r2[1];
  c[1] = -(r1[0] * r2[2] - r1[2] * r2[0]);
  c[2] = r1[0] * r2[1] - r1[1] * r2[0];
}

// Cofactors of row 4 of a 4 x 4 matrix with rows r1..r3 (row 4 free).
template <class T>
void row4_cofactors(const T* r1, const T* r2, const T* r3, T* c) {
  // For each column j the minor is taken from the other three columns. The determinant is then the
  // sum of row 4 times c, four products for each new fourth line.
  for (int j = 0; j < 4; ++j) {
    T m[3][3];
    for (int i = 0; i < 3; ++i) {
      const T* r = i == 0 ? r1 : (i == 1 ? r2 : r3);
      int col = 0;
      for (int jj = 0; jj < 4; ++jj)
        if (jj != j) m[i][col++] = r[jj];
    }
    const T minor = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    c[j] = ((3 + j) % 2 == 0) ? minor : -minor;  // sign (-1)^(4+j+1) with j from 0
  }
}
}  // namespace

void ort(int h1, int k1, int l1, int h2, int k2, int l2, int h3, int k3, int l3, int& ok, float q1, float q2,
         float q3, float& A, float& B, float& C, int& flag1, int& flag2, float amin) {
  // q1 and q2 are folded into the cached cofactors too, so a flag must be set when either of them
  // changes, even if the indices stay the same.
  if (flag1 != 0 || flag2 != 0) {
    const int r1[3] = {h1 * h1, k1 * k1, l1 * l1}, r2[3] = {h2 * h2, k2 * k2, l2 * l2};
    row3_cofactors(r1, r2, ortc.c);
    const double a1[3] = {q1, double(r1[1]), double(r1[2])}, a2[3] = {q2, double(r2[1]), double(r2[2])};
    const double b1[3] = {double(r1[0]), q1, double(r1[2])}, b2[3] = {double(r2[0]), q2, double(r2[2])};
    const double c1[3] = {double(r1[0]), double(r1[1]), q1}, c2[3] = {double(r2[0]), double(r2[1]), q2};
    row3_cofactors(a1, a2, ortc.ca);
    row3_cofactors(b1, b2, ortc.cb);
    row3_cofactors(c1, c2, ortc.cc);
    flag1 = flag2 = 0;
  }
  ok = 0;
  const int r3[3] = {h3 * h3, k3 * k3, l3 * l3};
  // Integer arithmetic makes the test for zero exact. Lines (1,0,0), (0,1,0), (0,0,1) give the
  // cofactors (0,0,1) and d = 1, and the three results come out as q1, q2 and q3.
  const int d = r3[0] * ortc.c[0] + r3[1] * ortc.c[1] + r3[2] * ortc.c[2];
  if (d == 0) return;
  // In each numerator q3 takes the place of the row 3 entry in the column of the unknown being
  // solved, matching the column that q1 and q2 replaced in the cache.
  A = static_cast<float>((q3 * ortc.ca[0] + r3[1] * ortc.ca[1] + r3[2] * ortc.ca[2]) / d);
  // Each coefficient is tested as soon as it is known, so many trials end early. On such an exit
  // the later coefficients still hold the caller's old values.
  if (!(A > amin)) return;
  B = static_cast<float>((r3[0] * ortc.cb[0] + q3 * ortc.cb[1] + r3[2] * ortc.cb[2]) / d);
  if (!(B > amin)) return;
  C = static_cast<float>((r3[0] * ortc.cc[0] + r3[1] * ortc.cc[1] + q3 * ortc.cc[2]) / d);
  ok = (C > amin) ? 1 : 0;
}

namespace {
// Cofactors of the last row of the monoclinic 4 x 4 system and of its four
// right-hand-side replacements, kept while lines 1 to 3 are unchanged.
struct moc_cache {
  long long c[4] = {0, 0, 0, 0};
  double cx[4][4] = {};  // [unknown][column]
};
moc_cache mocc;
}  // namespace

void moc(int h1, int k1, int l1, int h2, int k2, int l2, int h3, int k3, int l3, int h4, int k4, int l4,
         float q1, float q2, float q3, float q4, float& A, float& B, float& C, float& D, int& flag1, int& flag2,
         int& flag3, int& ok, float amin, float cosmax, float pmin, float dens, int nz,
         const farray<float, 1>& dlo, const farray<float, 1>& dhi, float& P) {
  if (flag1 != 0 || flag2 != 0 || flag3 != 0) {
    const long long r[3][4] = {{h1 * h1, k1 * k1, l1 * l1, h1 * l1},
                               {h2 * h2, k2 * k2, l2 * l2, h2 * l2},
                               {h3 * h3, k3 * k3, l3 * l3, h3 * l3}};
    row4_cofactors(r[0], r[1], r[2], mocc.c);
    const double q[3] = {q1, q2, q3};
    // Builds one set of cofactors per unknown u, with column u of the first three rows replaced by
    // their q values.
    for (int u = 0; u < 4; ++u) {
      double rr[3][4];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) rr[i][j] = (j == u) ? q[i] : static_cast<double>(r[i][j]);
      row4_cofactors(rr[0], rr[1], rr[2], mocc.cx[u]);
    }
    flag1 = flag2 = flag3 = 0;
  }
  ok = 0;
  const long long r4[4] = {h4 * h4, k4 * k4, l4 * l4, h4 * l4};
  const long long d = r4[0] * mocc.c[0] + r4[1] * mocc.c[1] + r4[2] * mocc.c[2] + r4[3] * mocc.c[3];
  if (d == 0) return;
  // Numerator of unknown u over d: q4 stands in column u of row 4, the squares and hl in the
  // others.
  auto solve = [&](int u) {
    double s = 0.0;
    for (int j = 0; j < 4; ++j) s += (j == u ? static_cast<double>(q4) : static_cast<double>(r4[j])) * mocc.cx[u][j];
    return static_cast<float>(s / static_cast<double>(d));
  };
  D = solve(3);
  // Replacing h by -h changes only the sign of the hl term, so a solution with negative D
  // describes the same lattice as one with positive D. Keeping D >= 0 takes one of the two.
  if (D < 0.0f) return;
  A = solve(0);
  if (A < amin) return;
  B = solve(1);
  if (B < amin) return;
  C = solve(2);
  if (C < amin) return;
  // With D = 2 sqrt(A C) cos(beta*), X equals 4 cos^2(beta*) and S equals sin^2(beta*). For A = C
  // = D = 0.02, X = 1 and S = 0.75. The argument cosmax is therefore a bound on 4 cos^2, not on
  // the cosine.
  const float X = D * D / (A * C);
  if (X > cosmax) return;
  const float S = 1.0f - 0.25f * X;
  // P is the determinant of the reciprocal metric and falls as the cell volume grows, so the lower
  // bound pmin is an upper bound on the volume.
  P = A * C * B * S;
  if (P < pmin) return;
  // S * A and S * C belong to the direct axes a and c, since 1/a = a* sin(beta*). The test keeps
  // these axes from becoming too long even when A and C passed by themselves.
  if (S * A < amin || S * C < amin) return;
  if (dens <= 0.00001f) {
    ok = 1;
    return;
  }
  // The first window whose lower end is not above P decides, which presumes windows that descend
  // as z grows. With windows 0.8 to 1.0 and 0.2 to 0.25, P = 0.5 skips the first and fails the
  // second. If no window qualifies ok stays 0.
  for (int z = 1; z <= nz; ++z) {
    if (dlo(z) <= P) {
      ok = (P <= dhi(z)) ? 1 : 0;
      return;
    }
  }
}

// ---------------------------------------------------------------- counts

namespace {
// Flags every test line within the tolerance of position p; with early_stop
// the scan ends at the first line beyond p + t (the lines ascend).
inline void mark(int p, int n, const farray<int, 1>& isq, bool* flag, int id1, int id2, int issq, bool early_stop) {
  const int t = (p < issq) ? id1 : id2;
  for (int i = 1; i <= n; ++i) {
    const int dd = isq(i) - p;
    if (early_stop && dd > t) break;
    if (std::abs(dd) <= t) flag[i] = true;
  }
}
}  // namespace

void tetal(float A, float C, int n, int limit, int& kind, const farray<int, 1>& isq, int system, int id1, int id2,
           int issq) {
  // kind is left as the caller set it for system 3, which ortal counts.
  if (system == 3) return;
  bool flag[max_test_lines + 1] = {};
  n = std::min(n, max_test_lines);
  // Rounds to the integer scale of isq, 100000 per unit, so 0.01234 becomes 1234. limit, issq, id1
  // and id2 must be on the same scale.
  const int IA = static_cast<int>(A * 100000.0f + 0.5f);
  const int IC = static_cast<int>(C * 100000.0f + 0.5f);
  kind = 0;
  // A zero coefficient would keep p from growing, and the loops below end only when p passes
  // limit.
  if (IA <= 0) return;
  if (system == 2 || system == 4) {
    if (IC <= 0) return;
    for (int l = 0; IC * l * l <= limit; ++l) {
      const int pl = IC * l * l;
      for (int k = 0;; ++k) {
        // The smallest in-plane term for this k occurs at h = k, where h^2 + k^2 is 2k^2 and h^2 +
        // hk + k^2 is 3k^2. Once that is beyond limit no larger k can fit. Starting h at k is
        // enough because both forms are symmetric in h and k.
        const int kk = (system == 2) ? 2 * k * k : 3 * k * k;
        if (pl + IA * kk > limit) break;
        for (int h = k;; ++h) {
          if (h == 0 && k == 0 && l == 0) continue;
          const int in_plane = (system == 2) ? h * h + k * k : h * h + h * k + k * k;
          const int p = IA * in_plane + pl;
          if (p > limit) break;
          mark(p, n, isq, flag, id1, id2, issq, true);
        }
      }
    }
  } else {
    // Cubic q is the same for any order of the indices, so h >= k >= l suffices. The smallest sums
    // are 3l^2 for a given l and 2k^2 + l^2 for a given k, which bound the outer loops.
    for (int l = 0; IA * 3 * l * l <= limit; ++l) {
      for (int k = l; IA * (2 * k * k + l * l) <= limit; ++k) {
        for (int h = k;; ++h) {
          if (h == 0) continue;
          const int p = IA * (h * h + k * k + l * l);
          if (p > limit) break;
          mark(p, n, isq, flag, id1, id2, issq, true);
        }
      }
    }
  }
  // Counts lines, not reflections: a line hit by several triples adds one.
  for (int i = 1; i <= n; ++i) kind += flag[i] ? 1 : 0;
}

void ortal(float A, float B, float C, int n, int limit, int& kind, const farray<int, 1>& isq, int id1, int id2,
           int issq) {
  bool flag[max_test_lines + 1] = {};
  n = std::min(n, max_test_lines);
  const int IA = static_cast<int>(A * 100000.0f + 0.5f);
  const int IB = static_cast<int>(B * 100000.0f + 0.5f);
  const int IC = static_cast<int>(C * 100000.0f + 0.5f);
  kind = 0;
  if (IA <= 0 || IB <= 0 || IC <= 0) return;
  // The three coefficients differ in general, so each index runs on its own from 0. Negative
  // indices add nothing because the form has squares only.
  for (int l = 0; IC * l * l <= limit; ++l) {
    for (int k = 0; IC * l * l + IB * k * k <= limit; ++k) {
      for (int h = 0;; ++h) {
        const int p = IA * h * h + IB * k * k + IC * l * l;
        if (p > limit) break;
        if (h == 0 && k == 0 && l == 0) continue;
        // Runs through all n lines for each p, so this count doesn't depend on the lines being in
        // ascending order.
        mark(p, n, isq, flag, id1, id2, issq, false);
      }
    }
  }
  for (int i = 1; i <= n; ++i) kind += flag[i] ? 1 : 0;
}

namespace {
// The first line from start to n that no pair of the zone generator indexes.
int first_unindexed(const farray<float, 1>& sin2, float A, float B, float X, int start, int n, float D1, float D2,
                    float SSQTL, int hl, int kl, int sl, int mode) {
  // The zone walk restarts at h = k = 0 for each line and stops at the first pair that fits. Lines
  // are numbered from 1, which leaves 0 free to mean that no unindexed line was found.
  for (int i = start; i <= n; ++i) {
    bool indexed = false;
    int more = 1, h = 0, k = 0;
    for (;;) {
      gmhl(hl, kl, sl, mode, more, h, k);
      if (more == 0) break;
      const float fh = static_cast<float>(h), fk = static_cast<float>(k);
      const float q = A * fh * fh + B * fk * fk + X * fh * fk;
      const float tol = (q <= SSQTL) ? D1 : D2;
      if (std::fabs(sin2(i) - q) <= tol) {
        indexed = true;
        break;
      }
    }
    if (!indexed) return i;
  }
  return 0;
}
}  // namespace

int inoti(const farray<float, 1>& sin2, float A, float B, int n, float D1, float D2, float SSQTL) {
  if (n < 3) return 0;
  return first_unindexed(sin2, A, B, 0.0f, 3, n, D1, D2, SSQTL, 5, 5, 10, 1);
}

int iserch(const farray<float, 1>& sin2, float A, float B, float X, int start, int n, float D1, float D2,
           float SSQTL) {
  if (start > n) return 0;
  // The X hk term changes sign with h, so mode 2 is needed to try both twins.
  return first_unindexed(sin2, A, B, X, start, n, D1, D2, SSQTL, 4, 4, 6, 2);
}

void maeg(const farray<int, 1>& isq, float A, float B, float C, float D, int n_test, int limit, int& n_indexed,
          int id1, int id2, int issq) {
  n_indexed = 0;
  // These conversions truncate, while tetal and ortal round: 0.012347 becomes 1234 here and 1235
  // there.
  const int IA = static_cast<int>(100000.0f * A), IB = static_cast<int>(100000.0f * B);
  const int IC = static_cast<int>(100000.0f * C), ID = static_cast<int>(100000.0f * D);
  if (IA <= 0 || IB <= 0 || IC <= 0) return;
  auto largest = [limit](int I) {
    const int m = limit / I;
    int h = static_cast<int>(std::sqrt(static_cast<double>(std::max(m, 0))));
    while ((h + 1) * (h + 1) <= m) ++h;
    while (h > 0 && h * h > m) --h;
    return h;
  };
  const int H = largest(IA), K = largest(IB), L = largest(IC);
  const int n = std::min(n_test, max_test_lines);
  bool flag[max_test_lines + 1] = {};
  // q arrives as a 64-bit value and is narrowed only after it is known not to exceed limit. The
  // comparison with t is strict, so a line exactly t away is not counted, unlike in mark.
  auto try_q = [&](long long q) {
    if (q > limit) return;
    const int qi = static_cast<int>(q);
    const int t = (qi < issq) ? id1 : id2;
    for (int i = 1; i <= n; ++i)
      if (std::abs(isq(i) - qi) < t) flag[i] = true;
  };
  for (int k = 0; k <= K; ++k) {
    for (int l = 0; l <= L; ++l) {
      const long long base = static_cast<long long>(IB) * k * k + static_cast<long long>(IC) * l * l;
      for (int h = 0; h <= H; ++h) {
        if (h == 0 && k == 0 && l == 0) continue;
        const long long hh = static_cast<long long>(IA) * h * h;
        try_q(hh + base + static_cast<long long>(ID) * h * l);
        // The twin with -h differs only when h and l are both nonzero; the sign of k never enters
        // the form.
        if (l > 0 && h > 0) try_q(hh + base - static_cast<long long>(ID) * h * l);
      }
    }
  }
  for (int i = 1; i <= n; ++i) n_indexed += flag[i] ? 1 : 0;
}

void count(const farray<float, 1>& sin2, float A, float B, float C, float D, float E, float F, float q_max,
           float D1, float D2, float SSQTL, int n_test, int IQ, int& n_indexed) {
  const int N = n_test;
  // A first pass over about two thirds of the lines rejects poor cells cheaply. For N = 20 and IQ
  // = 18, NT is 16 and M, the number of lines that may stay unindexed, is 2; if the pass indexes
  // 13, 16 - 13 = 3 exceeds M and 13 is returned.
  const int NT = (2 * N) / 3 + 3;
  const int M = N - IQ;
  n_indexed = 0;
  // A zero coefficient would also keep the loop in lim from ending.
  if (A <= 0.0f || B <= 0.0f || C <= 0.0f) return;
  auto pass = [&](int nl, float QL) {
    auto lim = [QL](float X) {
      // Gives the first h whose square exceeds QL / X, one step beyond what the square term alone
      // allows, as cross terms can lower q. For QL / X = 8.3 the limit is 3.
      int h = 1;
      while (static_cast<float>(h * h) <= QL / X) ++h;
      return static_cast<float>(h);
    };
    const float hl = lim(A), kl = lim(B), ll = lim(C);
    bool flag[max_obs_lines + 1] = {};
    int more = 0;
    float q = 0.0f;
    for (;;) {
      hkl(hl, kl, ll, A, B, C, D, E, F, q, more);
      if (more == 0) break;
      if (q > QL) continue;
      const float tol = (q < SSQTL) ? D1 : D2;
      // The lines ascend, so the scan can stop at the first one lying more than the tolerance
      // above q.
      for (int i = 1; i <= nl; ++i) {
        if (std::fabs(q - sin2(i)) <= tol) {
          flag[i] = true;
        } else if (sin2(i) - q > tol) {
          break;
        }
      }
    }
    int c = 0;
    for (int i = 1; i <= nl; ++i) c += flag[i] ? 1 : 0;
    return c;
  };
  if (NT >= 11) {
    n_indexed = pass(NT, sin2(NT));
    // When this pass runs NT is at most N, so the partial count returned here is below IQ and a
    // caller that tests against IQ rejects the cell.
    if (NT - n_indexed > M) return;
  }
  n_indexed = pass(N, q_max);
}

// ---------------------------------------------------------------- tables

namespace {
// Places a cell into the ranked table: returns the slot to write, or 0 when
// the cell is dropped. before(j) says the new cell ranks before kept cell j.
template <class Before>
int table_slot(int capacity, Before before) {
  for (int j = 1; j <= cells_left; ++j) {
    if (before(j)) {
      if (j < capacity) {
        // When the table is full the last cell is overwritten by its neighbour and drops out.
        // Moving from the end towards j keeps each cell intact until it has been copied: with 5 of
        // 5 kept and j = 2, 4 goes to 5, 3 to 4, 2 to 3.
        const int last = std::min(cells_left, capacity - 1);
        for (int m = last; m >= j; --m) {
          for (int w = 1; w <= 7; ++w) trial_cells(w, m + 1) = trial_cells(w, m);
          cell_lines(m + 1) = cell_lines(m);
        }
        cells_left = std::min(cells_left + 1, capacity);
      }
      return j;
    }
  }
  // Ranks behind the kept cells but there is room. The count already includes the new slot, so the
  // caller must fill it at once.
  if (cells_left < capacity) return ++cells_left;
  return 0;
}
}  // namespace

void lagrm(int n_indexed, float D) {
  const float A = trial_a, B = trial_b, C = trial_c;
  // A and C can be exchanged by renaming the axes, so the larger goes first and both settings of
  // one cell compare equal. B, on the unique axis, keeps its place.
  const float big = (A >= C) ? A : C, small = (A >= C) ? C : A;
  const float V = (1.0f - 0.25f * D * D / (A * C)) * small * big * B;
  const float w[4] = {big, B, small, D};
  for (int j = 1; j <= cells_left; ++j) {
    bool same = true;
    for (int m = 0; m < 4; ++m)
      if (!(std::fabs(trial_cells(m + 1, j) - w[m]) < 0.00005f)) same = false;
    // A repeated cell is dropped even if n_indexed differs from the count kept with it.
    if (same) return;
  }
  // More indexed lines rank first; on a tie the larger V wins. V is the reciprocal determinant, so
  // that is the smaller cell.
  const int j = table_slot(5, [&](int i) {
    return cell_lines(i) < n_indexed || (cell_lines(i) == n_indexed && trial_cells(5, i) < V);
  });
  if (j == 0) return;
  for (int m = 0; m < 4; ++m) trial_cells(m + 1, j) = w[m];
  trial_cells(5, j) = V;
  cell_lines(j) = n_indexed;
}

void lagra(int kind) {
  float w[3];
  if (system_stage == 2 || system_stage == 4) {
    // trial_b holds the axial coefficient and trial_a serves for both in-plane axes, so the
    // product below counts it twice.
    w[0] = trial_a, w[1] = trial_b, w[2] = trial_a;
  } else if (system_stage == 3) {
    w[0] = trial_a, w[1] = trial_b, w[2] = trial_c;
    // Descending order makes the permutations of the same three axes look alike to the duplicate
    // test.
    std::sort(w, w + 3, [](float x, float y) { return x > y; });
  } else {
    w[0] = w[1] = w[2] = trial_a;
  }
  const float P = w[0] * w[1] * w[2];
  for (int j = 1; j <= cells_left; ++j) {
    if (std::fabs(trial_cells(1, j) - w[0]) < 0.00005f && std::fabs(trial_cells(2, j) - w[1]) < 0.00005f &&
        std::fabs(trial_cells(3, j) - w[2]) < 0.00005f)
      return;
  }
  const int j = table_slot(5, [&](int i) {
    return cell_lines(i) < kind || (cell_lines(i) == kind && trial_cells(4, i) < P);
  });
  if (j == 0) return;
  for (int m = 0; m < 3; ++m) trial_cells(m + 1, j) = w[m];
  trial_cells(4, j) = P;
  cell_lines(j) = kind;
}

void store(float V, float A11, float A22, float A33, float A12, float A13, float A23, int& count_, int kind,
           farray<float, 2>& cells, farray<int, 1>& lines) {
  // New axes (i, j, k) as old axes; the off-diagonal words follow them.
  int ax[3];
  // Finds the permutation that puts the diagonal terms in descending order. For A11 = 0.01, A22 =
  // 0.03, A33 = 0.02 it is (2,3,1), and the stored words are A22, A33, A11, A23, A12, A13, V.
  if (A22 <= A11) {
    if (A11 < A33) ax[0] = 3, ax[1] = 1, ax[2] = 2;
    else if (A22 < A33) ax[0] = 1, ax[1] = 3, ax[2] = 2;
    else ax[0] = 1, ax[1] = 2, ax[2] = 3;
  } else {
    if (A33 <= A11) ax[0] = 2, ax[1] = 1, ax[2] = 3;
    else if (A22 < A33) ax[0] = 3, ax[1] = 2, ax[2] = 1;
    else ax[0] = 2, ax[1] = 3, ax[2] = 1;
  }
  const float diag[4] = {0.0f, A11, A22, A33};
  // A cross term belongs to a pair of axes, so it is looked up by the old axis numbers in either
  // order and moves along with them.
  auto off = [&](int a, int b) {
    if (a > b) std::swap(a, b);
    if (a == 1 && b == 2) return A12;
    if (a == 1 && b == 3) return A13;
    return A23;
  };
  const float w[7] = {diag[ax[0]], diag[ax[1]], diag[ax[2]], off(ax[0], ax[1]), off(ax[0], ax[2]),
                      off(ax[1], ax[2]), V};
  for (int j = 1; j <= count_; ++j) {
    // The cross terms are not compared: equal diagonal terms and a volume within 0.05 are taken as
    // the same cell.
    if (std::fabs(cells(1, j) - w[0]) < 0.00005f && std::fabs(cells(2, j) - w[1]) < 0.00005f &&
        std::fabs(cells(3, j) - w[2]) < 0.00005f && std::fabs(cells(7, j) - V) < 0.05f)
      return;
  }
  int slot = 0;
  for (int j = 1; j <= count_ && slot == 0; ++j) {
    // V is a volume here, so on equal counts the smaller V ranks first. This is the reverse of the
    // comparison in lagrm, where V is a determinant.
    if (lines(j) < kind || (lines(j) == kind && cells(7, j) > V)) slot = j;
  }
  const int capacity = max_kept_cells;
  if (slot != 0) {
    if (slot < capacity) {
      for (int m = std::min(count_, capacity - 1); m >= slot; --m) {
        for (int ww = 1; ww <= 7; ++ww) cells(ww, m + 1) = cells(ww, m);
        lines(m + 1) = lines(m);
      }
      count_ = std::min(count_ + 1, capacity);
    }
  } else if (count_ < capacity) {
    slot = ++count_;
  } else {
    return;
  }
  for (int m = 0; m < 7; ++m) cells(m + 1, slot) = w[m];
  lines(slot) = kind;
}

void save(float& X, float& Y, float Z, farray<float, 2>& table, int& n, int& isnew) {
  isnew = 1;
  if (X <= Y) std::swap(X, Y);
  if (n == 0) {
    // Filler rows with Z = 1 sort behind any row with a smaller Z, so the search below needs no
    // separate case for unfilled rows.
    for (int i = 1; i <= 25; ++i) {
      table(i, 1) = 0.0f;
      table(i, 2) = 0.0f;
      table(i, 3) = 1.0f;
      table(i, 4) = 0.0f;
    }
  }
  int at = 0;
  // Rows ascend in Z and, for equal Z, descend in X and then in Y. The equality tests are exact,
  // so only an identical row counts as already present.
  for (int i = 1; i <= 25 && at == 0; ++i) {
    if (Z < table(i, 3)) {
      at = i;
    } else if (Z == table(i, 3)) {
      if (X > table(i, 1)) {
        at = i;
      } else if (X == table(i, 1)) {
        if (Y == table(i, 2)) {
          isnew = 0;
          return;
        }
        if (Y > table(i, 2)) at = i;
      }
    }
  }
  if (at != 0) {
    // Row 25 falls off the end when a row is inserted.
    for (int i = 24; i >= at; --i)
      for (int c = 1; c <= 4; ++c) table(i + 1, c) = table(i, c);
    table(at, 1) = X;
    table(at, 2) = Y;
    table(at, 3) = Z;
    table(at, 4) = X * Y;
  }
  n = std::min(n + 1, 25);
}

void sel(int& line1, int& line2, int& line3, int& set, int select) {
  // Each case changes only the lines that differ from the previous set, so the caller must keep
  // the three numbers between calls and start with set = 1. Without a selected line the sets are 1
  // 2 3, 1 2 4, 1 2 5, 1 3 4, 2 3 4 and 1 2 6, after which set becomes 0.
  if (select == 0) {
    switch (set) {
      case 1: line1 = 1, line2 = 2, line3 = 3; break;
      case 2: line3 = 4; break;
      case 3: line3 = 5; break;
      case 4: line2 = 3, line3 = 4; break;
      case 5: line1 = 2; break;
      case 6: line1 = 1, line2 = 2, line3 = 6; break;
      default: set = 0; return;
    }
  } else {
    switch (set) {
      // With a selected line s the sets are s 1 2, s 1 3 and s 2 3.
      case 1: line1 = select, line2 = 1, line3 = 2; break;
      case 2: line3 = 3; break;
      case 3: line2 = 2, line3 = 3; break;
      default: set = 0; return;
    }
  }
  ++set;
}

void sele(int& line1, int& line2, int& line3, int& line4, int& set, int select, int monoset, int listing_unit,
          int cond_unit) {
  if (set <= 3) {
    // A select of 5 or less acts as no selection. The first three sets are then 1 2 3 4, 1 2 3 5
    // and 1 2 4 5; with a selected line s they are s 1 2 3, s 1 2 4 and s 1 3 4.
    const int s = (select > 5) ? select : 1;
    const int o = (select > 5) ? 0 : 1;  // the line numbers after the first shift by one without SELECT
    switch (set) {
      case 1: line1 = s, line2 = 1 + o, line3 = 2 + o, line4 = 3 + o; break;
      case 2: line4 = 4 + o; break;
      default: line3 = 3 + o; break;
    }
    ++set;
    return;
  }
  // Sets 4 to 7 are extra and run only up to monoset. They use fixed lines, ignoring select, and
  // each one is reported.
  if (set > monoset || set > 7) {
    set = 0;
    return;
  }
  switch (set) {
    case 4: line1 = 1, line2 = 3, line3 = 4, line4 = 5; break;
    // line1 is still 1 from set 4, so this set is 1 2 3 6; like sel, the sequence relies on the
    // caller keeping the numbers.
    case 5: line2 = 2, line3 = 3, line4 = 6; break;
    case 6: line1 = 2, line2 = 3, line3 = 4, line4 = 5; break;
    default: line1 = 1, line2 = 2, line3 = 3, line4 = 7; break;
  }
  const std::string text = crystlib::fortran_format::write("(A,4I3)", {" SELECTED BASE LINES=", line1, line2, line3, line4});
  crystlib::units::write_record(listing_unit, text);
  crystlib::units::write_record(cond_unit, text);
  mess(2, text);
  ++set;
}

bool density_ok(float P, bool triclinic) {
  for (int z = 1; z <= nz_density; ++z)
    if (det_lo(z) <= P) return P <= det_hi(z);
  return triclinic;
}

}  // namespace indexing::morlin
