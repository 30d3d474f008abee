// Refinement of the kept trial cells: line generation and matching, least
// squares, cell constants, standard deviations and figures of merit.
#include "indexing/morlin/morlin_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_reduce.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

// ---------------------------------------------------------------- 38.113

void pw50(float A, float B, float C, float D, float E, float F, int system, int hmax, int kmax, int lmax, int& h,
          int& k, int& l, float& q, int& more) {
  // pw50() is a stepper: h, k, l hold the previous triple and are advanced in place, so the caller
  // starts from 0 0 0 and must not alter them between calls. When the indices are exhausted, more
  // is 0 and the function returns without setting q.
  more = 1;
  auto advance_l = [&]() {
    if (l < lmax) {
      ++l;
      return true;
    }
    more = 0;
    return false;
  };
  switch (system) {
    case 2:
    case 4:
      // h and k are interchangeable here, so the walk keeps h >= k. With both limits at 2 and l =
      // 0 it gives 100, 200, 110, 210, 220 and then goes on to 001.
      if (h < hmax) {
        ++h;
      } else if (k < kmax) {
        ++k;
        h = k;
      } else {
        if (!advance_l()) return;
        h = k = 0;
      }
      break;
    case 3:
    case 5:
      // Orthorhombic h = 0, 1, 2, ...; monoclinic h = 0, 1, -1, 2, -2, ...
      // (only h > 0 when l = 0); then k, then l.
      if (system == 5 && h * l >= 1) {
        // A positive h is followed by its negative before the size grows. The product h * l has to
        // be at least 1 for this, which is false for l = 0, where both signs give the same q.
        h = -h;
      } else if (std::abs(h) < hmax) {
        h = std::abs(h) + 1;
      } else {
        h = 0;
        if (k < kmax) {
          ++k;
        } else {
          k = 0;
          if (!advance_l()) return;
        }
      }
      break;
    case 6:
      // The triples h k l and -h -k -l have the same q, so half of the index space is enough. h
      // takes both signs once k or l is non-zero, and k takes both signs once l is at least 1.
      if (l + std::abs(k) != 0 && h >= 1) {
        h = -h;
      } else if (std::abs(h) < hmax) {
        h = std::abs(h) + 1;
      } else {
        h = 0;
        if (l >= 1 && k >= 1) {
          k = -k;
        } else if (std::abs(k) < kmax) {
          k = std::abs(k) + 1;
        } else {
          k = 0;
          if (!advance_l()) return;
        }
      }
      break;
    default:
      // All three indices are interchangeable, so the walk keeps h >= k >= l: after 220 with
      // limits of 2 comes 111, because raising l restarts h and k at l.
      if (h < hmax) {
        ++h;
      } else if (k < kmax) {
        ++k;
        h = k;
      } else {
        if (!advance_l()) return;
        h = k = l;
      }
      break;
  }
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  switch (system) {
    case 2: q = A * static_cast<float>(h * h + k * k) + B * static_cast<float>(l * l); break;
    case 4: q = A * static_cast<float>(h * h + h * k + k * k) + B * static_cast<float>(l * l); break;
    case 3: q = A * fh * fh + B * fk * fk + C * fl * fl; break;
    case 5: q = A * fh * fh + B * fk * fk + C * fl * fl + D * fh * fl; break;
    // The coefficient order is fixed by this line: D belongs to hl, E to hk and F to kl. design(),
    // pw71() and pw83() rely on the same order.
    case 6: q = A * fh * fh + B * fk * fk + C * fl * fl + D * fh * fl + E * fh * fk + F * fk * fl; break;
    default: q = A * static_cast<float>(h * h + k * k + l * l); break;
  }
}

void pw51(float q, const farray<float, 1>& sin2, int n, float ssqtl, float d1, float d2, float& q_obs, int& found) {
  // The match window depends on which side of ssqtl the calculated value lies. The first observed
  // line inside the window is taken, even if a later one is nearer, and q_obs is left unchanged
  // when there is none.
  const float t = (q < ssqtl) ? d1 : d2;
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(q - sin2(i)) <= t) {
      q_obs = sin2(i);
      found = 1;
      return;
    }
  }
  found = 0;
}

namespace {
// Two triples are equivalent when all their index terms agree, which gives them the same q
// whatever the cell constants are. In the cubic case 300 and 221 agree with a sum of 9; in the
// monoclinic case 101 and -101 differ, since hl is 1 and -1.
bool equivalent(int h, int k, int l, int H, int K, int L, int system) {
  switch (system) {
    case 2: return h * h + k * k == H * H + K * K && l * l == L * L;
    case 3: return h * h == H * H && k * k == K * K && l * l == L * L;
    case 4: return h * h + h * k + k * k == H * H + H * K + K * K && l * l == L * L;
    case 5: return h * l == H * L && h * h == H * H && k * k == K * K && l * l == L * L;
    case 6:
      return h * k == H * K && k * l == K * L && h * l == H * L && h * h == H * H && k * k == K * K && l * l == L * L;
    default: return h * h + k * k + l * l == H * H + K * K + L * L;
  }
}
// The comparison is exact, which works for observed values because they are copied unchanged from
// the line list. Slots count from 1, so 0 can stand for "not stored".
int find_value(const indexed_line_store& s, float v) {
  for (int i = 1; i <= s.n_stored; ++i)
    if (s.line_q(i) == v) return i;
  return 0;
}
}  // namespace

// The outcome is returned through the sign of v: negative means a new entry was written. The entry
// lies just past n_stored, and the caller has to raise the count, as generate_lines() does;
// otherwise the next entry would overwrite it.
void pw53(float& v, indexed_line_store& s, int h, int k, int l, int system) {
  const int i = find_value(s, v);
  if (i == 0) {
    if (s.n_stored >= max_indexed_lines) return;  // full: nothing more is entered
    const int j = s.n_stored + 1;
    s.line_q(j) = v;
    s.line_h(j) = h, s.line_k(j) = k, s.line_l(j) = l;
    s.line_single(j) = 1;
    v = -v;
    return;
  }
  // A second, non-equivalent triple for the same value makes the indexing of that line ambiguous.
  // The first triple is kept, but with the mark at 0 the line no longer takes part in pw55() and
  // pw71().
  if (!equivalent(h, k, l, s.line_h(i), s.line_k(i), s.line_l(i), system)) s.line_single(i) = 0;
}

// The lookup is by the exact calculated value, so a repeat is found when that very value was
// stored with an equivalent triple.
void pw80(float q, const indexed_line_store& s, int h, int k, int l, int system, int& repeat) {
  const int i = find_value(s, q);
  repeat = (i != 0 && equivalent(h, k, l, s.line_h(i), s.line_k(i), s.line_l(i), system)) ? 1 : 0;
}

// ---------------------------------------------------------------- 38.114

namespace {
// These counts must agree with the number of values design() fills in for the same system, because
// pw55() loops over that many.
int n_parameters(int system) {
  switch (system) {
    case 2: case 4: return 2;
    case 3: return 3;
    case 5: return 4;
    case 6: return 6;
    default: return 1;
  }
}
// The design values of a triple for the system.
void design(int h, int k, int l, int system, float* x) {
  switch (system) {
    case 2: x[0] = float(h * h + k * k), x[1] = float(l * l); break;
    case 4: x[0] = float(h * h + h * k + k * k), x[1] = float(l * l); break;
    case 3: x[0] = float(h * h), x[1] = float(k * k), x[2] = float(l * l); break;
    case 5: x[0] = float(h * h), x[1] = float(k * k), x[2] = float(l * l), x[3] = float(h * l); break;
    // x[3] is the hl term in both oblique systems. The position of each term decides which
    // coefficient the solution element stands for.
    case 6:
      x[0] = float(h * h), x[1] = float(k * k), x[2] = float(l * l), x[3] = float(h * l), x[4] = float(h * k),
      x[5] = float(k * l);
      break;
    default: x[0] = float(h * h + k * k + l * l); break;
  }
}
}  // namespace

// Builds the normal equations of the linear fit q = sum of x times coefficient: m collects the
// products of the design values, rhs their products with the stored q. For a fit, the store must
// therefore hold observed values.
void pw55(const indexed_line_store& s, int system, farray<float, 2>& m, farray<float, 1>& rhs, int& n_eq) {
  m.fill(0.0f);
  rhs.fill(0.0f);
  n_eq = 0;
  const int n = n_parameters(system);
  for (int e = 1; e <= s.n_stored; ++e) {
    // Lines claimed by two different triples are left out, as there is no telling which triple
    // they should refine.
    if (s.line_single(e) != 1) continue;
    float x[6] = {};
    design(s.line_h(e), s.line_k(e), s.line_l(e), system, x);
    for (int i = 0; i < n; ++i) {
      // The matrix is symmetric, so the sums are formed for the upper triangle and mirrored once
      // after the loop.
      for (int j = i; j < n; ++j) m(i + 1, j + 1) += x[i] * x[j];
      rhs(i + 1) += x[i] * s.line_q(e);
    }
    ++n_eq;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < i; ++j) m(i, j) = m(j, i);
  // A fit needs at least one line more than it has parameters, or no error can be estimated: a
  // monoclinic cell with 4 parameters needs 5 lines. Zero tells the caller that there is no usable
  // system of equations.
  if (n_eq <= n) n_eq = 0;
}

// Gauss-Jordan elimination with a search for the largest pivot, done in place: afterwards m holds
// its own inverse and rhs the solution. n may be at most 6 because of the bookkeeping arrays. When
// answer is 0, both arrays are left half transformed and must not be used.
void pw84(farray<float, 2>& m, int n, farray<float, 1>& rhs, int& answer) {
  bool pivoted[7] = {};
  int prow[7] = {}, pcol[7] = {};
  answer = 1;
  for (int step = 1; step <= n; ++step) {
    float big = 0.0f;
    int ir = 0, ic = 0;
    for (int i = 1; i <= n; ++i) {
      // Rows and columns that already served as pivots are excluded, so each is used once.
      // Choosing the largest remaining element limits the growth of rounding errors.
      if (pivoted[i]) continue;
      for (int j = 1; j <= n; ++j) {
        if (pivoted[j]) continue;
        if (std::fabs(m(i, j)) > big) {
          big = std::fabs(m(i, j));
          ir = i, ic = j;
        }
      }
    }
    if (big == 0.0f) {
      answer = 0;
      return;
    }
    pivoted[ic] = true;
    // The row exchange puts the pivot on the diagonal. Columns are not moved; the pair is recorded
    // instead, so that the inverse can be put in order at the end.
    if (ir != ic) {
      for (int j = 1; j <= n; ++j) std::swap(m(ir, j), m(ic, j));
      std::swap(rhs(ir), rhs(ic));
    }
    prow[step] = ir, pcol[step] = ic;
    const float inv = 1.0f / m(ic, ic);
    // Writing 1 before the scaling leaves the reciprocal of the pivot in its place, which is how
    // the inverse builds up in the same storage. The 0 written in the elimination below serves the
    // same purpose.
    m(ic, ic) = 1.0f;
    for (int j = 1; j <= n; ++j) m(ic, j) *= inv;
    rhs(ic) *= inv;
    for (int i = 1; i <= n; ++i) {
      if (i == ic) continue;
      const float f = m(i, ic);
      m(i, ic) = 0.0f;
      for (int j = 1; j <= n; ++j) m(i, j) -= m(ic, j) * f;
      rhs(i) -= rhs(ic) * f;
    }
  }
  // The recorded exchanges are undone on the columns, last one first, as they build on one
  // another. The solution in rhs is already in the right order.
  for (int step = n; step >= 1; --step)
    if (prow[step] != pcol[step])
      for (int i = 1; i <= n; ++i) std::swap(m(i, prow[step]), m(i, pcol[step]));
}

// Sums the squared differences between stored and calculated q over the lines pw55() would use, so
// the count of terms matches the fit. pw52() takes this sum and this count to form the variance.
void pw71(const indexed_line_store& s, int system, float A, float B, float C, float D, float E, float F, float& ssq,
          int& n_single) {
  ssq = 0.0f;
  n_single = 0;
  for (int e = 1; e <= s.n_stored; ++e) {
    if (s.line_single(e) != 1) continue;
    const float h = float(s.line_h(e)), k = float(s.line_k(e)), l = float(s.line_l(e));
    float q;
    switch (system) {
      case 2: q = A * (h * h + k * k) + B * l * l; break;
      case 4: q = A * (h * h + h * k + k * k) + B * l * l; break;
      case 3: q = A * h * h + B * k * k + C * l * l; break;
      case 5: q = A * h * h + B * k * k + C * l * l + D * h * l; break;
      case 6: q = A * h * h + B * k * k + C * l * l + D * h * l + E * h * k + F * k * l; break;
      default: q = A * (h * h + k * k + l * l); break;
    }
    const float d = s.line_q(e) - q;
    ssq += d * d;
    ++n_single;
  }
}

// ---------------------------------------------------------------- 38.115

namespace {
float angle_from_cos(float c) {
  if (std::fabs(c) < 0.0005f) return 1.570796f;
  return std::atan(std::sqrt(1.0f - c * c) / c);
}
}  // namespace

void pw83(float A, float B, float C, float D, float E, float F, float wave, int system, float& a, float& b, float& c,
          float& al, float& be, float& ga, float cem, float vol, int& cell_ok, float& volume) {
  cell_ok = 1;
  // For an axis at right angles to the others, the coefficient is (wave / 2 axis) squared, and
  // this inverts it. Systems 2, 4 and the default write just their independent axes; pw52() fills
  // in the rest.
  auto len = [wave](float x) { return wave / (2.0f * std::sqrt(x)); };
  switch (system) {
    case 2: a = len(A), c = len(B); return;
    case 3: a = len(A), b = len(B), c = len(C); return;
    // In the hexagonal cell the coefficient is wave^2 / (3 a^2), which gives the factor 3 under
    // the root.
    case 4: a = wave / std::sqrt(3.0f * A), c = len(B); return;
    case 5: {
      // The same lattice with c reversed when D < 0: beta from |cos beta*|.
      const float cbs = std::fabs(D) / (2.0f * std::sqrt(A * C));
      const float sbs = std::sqrt(1.0f - cbs * cbs);
      // The direct angle is 180 degrees minus the reciprocal one. As the cosine was made positive
      // above, beta comes out as 90 degrees or more.
      be = (cbs < 0.0005f) ? 1.570796f : 3.141593f - std::atan(sbs / cbs);
      a = wave / (2.0f * sbs * std::sqrt(A));
      b = len(B);
      c = wave / (2.0f * sbs * std::sqrt(C));
      return;
    }
    case 6: {
      // The triclinic cell starts as rejected and is accepted at the very end, so each early
      // return means "no cell". Volume, angles and axes may have been written by then, and the
      // caller must look at cell_ok first.
      cell_ok = 0;
      // Written as negated comparisons, the test also rejects values that are not numbers.
      if (!(A > 0.0f) || !(B > 0.0f) || !(C > 0.0f)) return;
      // This factor turns coefficients of sin^2(theta) into those of 1/d^2, so as, bs and cs are
      // true reciprocal lengths. The angles need no such factor, since it cancels in their
      // cosines.
      const float g = 4.0f / (wave * wave);
      const float caS = F / (2.0f * std::sqrt(B * C)), cbS = D / (2.0f * std::sqrt(C * A));
      if (std::fabs(caS) > 1.0f || std::fabs(cbS) > 1.0f) return;
      const float cgS = E / (2.0f * std::sqrt(A * B));
      // r is the squared volume of the reciprocal cell divided by its squared edge lengths. A
      // negative value means that the three angles cannot meet in a real cell.
      const float r = 1.0f - caS * caS - cbS * cbS - cgS * cgS + 2.0f * caS * cbS * cgS;
      if (r < 0.0f) return;
      const float as = std::sqrt(g * A), bs = std::sqrt(g * B), cs = std::sqrt(g * C);
      const float vs = as * bs * cs * std::sqrt(r);
      volume = 1.0f / vs;
      // vol is the largest volume accepted, and cem below is the longest axis accepted.
      if (volume > vol) return;
      const float saS = std::sqrt(1.0f - caS * caS), sbS = std::sqrt(1.0f - cbS * cbS);
      const float sgS = std::sqrt(std::max(0.0f, 1.0f - cgS * cgS));
      al = angle_from_cos((cbS * cgS - caS) / (sbS * sgS));
      be = angle_from_cos((caS * cgS - cbS) / (saS * sgS));
      ga = angle_from_cos((caS * cbS - cgS) / (saS * sbS));
      a = saS * bs * cs / vs;
      if (a > cem) return;
      b = sbS * as * cs / vs;
      if (b > cem) return;
      c = sgS * as * bs / vs;
      if (c > cem) return;
      cell_ok = 1;
      return;
    }
    default: a = len(A); return;
  }
}

// Row i holds the derivatives of one cell constant (a, b, c, then the angles) with respect to the
// six coefficients of 1/d^2, in the order of pw50(). The angles are in radians, and their sines
// must not vanish because they are divisors. pw52() combines the rows with the inverse matrix.
void pw61(float a, float b, float c, float al, float be, float ga, farray<float, 2>& dm) {
  const float ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
  const float sa = std::sin(al), sb = std::sin(be), sg = std::sin(ga);
  const float a2 = a * a, b2 = b * b, c2 = c * c;
  const float r[6][6] = {
      {-a2 * a / 2, -a * b2 * cg * cg / 2, -a * c2 * cb * cb / 2, -a2 * c * cb / 2, -a2 * b * cg / 2,
       -a * b * c * cb * cg / 2},
      {-a2 * b * cg * cg / 2, -b2 * b / 2, -b * c2 * ca * ca / 2, -a * b * c * ca * cg / 2, -a * b2 * cg / 2,
       -b2 * c * ca / 2},
      {-a2 * c * cb * cb / 2, -b2 * c * ca * ca / 2, -c2 * c / 2, -a * c2 * cb / 2, -a * b * c * ca * cb / 2,
       -b * c2 * ca / 2},
      {a2 * (2 * cb * cg - (cb * cb + cg * cg) * ca) / (2 * sa), b2 * std::sin(2 * al) / 4, c2 * std::sin(2 * al) / 4,
       a * c * cg * sa / 2, a * b * cb * sa / 2, b * c * sa / 2},
      {a2 * std::sin(2 * be) / 4, b2 * (2 * ca * cg - (cg * cg + ca * ca) * cb) / (2 * sb), c2 * std::sin(2 * be) / 4,
       a * c * sb / 2, a * b * ca * sb / 2, b * c * cg * sb / 2},
      {a2 * std::sin(2 * ga) / 4, b2 * std::sin(2 * ga) / 4, c2 * (2 * ca * cb - (cb * cb + ca * ca) * cg) / (2 * sg),
       a * c * ca * sg / 2, a * b * sg / 2, b * c * cb * sg / 2}};
  dm.fill(0.0f);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) dm(i + 1, j + 1) = r[i][j];
}

void pw62(float a, float b, float c, float be, farray<float, 2>& dm, int system) {
  dm.fill(0.0f);
  switch (system) {
    case 2: dm(1, 1) = -a * a * a / 2, dm(2, 2) = -c * c * c / 2; break;
    // In the hexagonal case the first coefficient of 1/d^2 is 4 / (3 a^2). Its derivative by a is
    // -8 / (3 a^3), and the reciprocal of that is the entry -3 a^3 / 8.
    case 4: dm(1, 1) = -3 * a * a * a / 8, dm(2, 2) = -c * c * c / 2; break;
    case 3: dm(1, 1) = -a * a * a / 2, dm(2, 2) = -b * b * b / 2, dm(3, 3) = -c * c * c / 2; break;
    case 5: {
      const float cb = std::cos(be), sb = std::sin(be), s2 = std::sin(2 * be);
      // In the monoclinic case row 4 belongs to beta and column 4 to the hl coefficient. b depends
      // on its own coefficient alone, so row 2 has a single entry.
      dm(1, 1) = -a * a * a / 2;
      dm(1, 3) = -a * c * c * cb * cb / 2;
      dm(1, 4) = -a * a * c * cb / 2;
      dm(2, 2) = -b * b * b / 2;
      dm(3, 1) = -a * a * c * cb * cb / 2;
      dm(3, 3) = -c * c * c / 2;
      dm(3, 4) = -a * c * c * cb / 2;
      dm(4, 1) = a * a * s2 / 4;
      dm(4, 3) = c * c * s2 / 4;
      dm(4, 4) = a * c * sb / 2;
      break;
    }
    default: dm(1, 1) = -a * a * a / 2; break;
  }
}

void pw52(int n_par, int n_single, int system, float ssq, float wave, const farray<float, 2>& minv,
          const farray<float, 2>& dm, float& a, float& b, float& c, float& al, float& be, float& ga, float& sa,
          float& sb, float& sc, float& sal, float& sbe, float& sga, float& volume) {
  // The variance of one line is the sum of squares divided by the number of surplus lines. Without
  // a surplus it is set to 0, and all deviations come out as 0.
  float s2 = (n_single > n_par) ? ssq / static_cast<float>(n_single - n_par) : 0.0f;
  if (s2 < 0.0f) s2 = 0.0f;
  const float s = std::sqrt(s2);
  float sig[7] = {};
  for (int i = 1; i <= n_par; ++i) {
    float v = 0.0f;
    // This is the error propagation for constant i: row i of dm times the inverse matrix times the
    // same row. The off-diagonal elements carry the correlations between the coefficients.
    for (int j = 1; j <= n_par; ++j)
      for (int k = 1; k <= n_par; ++k) v += dm(i, j) * minv(j, k) * dm(i, k);
    // The factor 4 / wave^2 is needed because the fit is in sin^2(theta) while dm refers to 1/d^2.
    // A sum at or below zero gives a deviation of 0, so no root of a negative number is taken.
    sig[i] = (v <= 0.0f) ? 0.0f : (4.0f * s / (wave * wave)) * std::sqrt(v);
  }
  sal = sbe = sga = 0.0f;
  // Besides the deviations, this completes the cell: dependent axes are copied and the angles set
  // in degrees.
  switch (system) {
    case 2:
      sa = sb = sig[1], sc = sig[2];
      b = a, al = be = ga = 90.0f, volume = a * b * c;
      break;
    case 3:
      sa = sig[1], sb = sig[2], sc = sig[3];
      al = be = ga = 90.0f, volume = a * b * c;
      break;
    case 4:
      sa = sb = sig[1], sc = sig[2];
      b = a, al = be = 90.0f, ga = 120.0f, volume = a * 0.8660254f * a * c;
      break;
    case 5:
      sa = sig[1], sb = sig[2], sc = sig[3], sbe = 57.2958f * sig[4];
      // beta arrives in radians and is replaced by degrees, so the function must be called once
      // per cell from pw83(). The volume is taken after the conversion and turns the angle back
      // for the sine.
      be = 57.2958f * be, al = ga = 90.0f, volume = a * b * c * std::sin(0.0174533f * be);
      break;
    case 6: {
      sa = sig[1], sb = sig[2], sc = sig[3];
      sal = 57.2958f * sig[4], sbe = 57.2958f * sig[5], sga = 57.2958f * sig[6];
      float* ang[3] = {&al, &be, &ga};
      for (float* x : ang) {
        *x = 57.2958f * *x;
        // Obtuse angles come from angle_from_cos() as negative values, and this brings them into
        // the range up to 180 degrees.
        if (*x < 0.0f) *x += 180.0f;
      }
      const float ca = std::cos(0.0174533f * al), cb = std::cos(0.0174533f * be), cg = std::cos(0.0174533f * ga);
      const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
      volume = a * b * c * (r > 0.0f ? std::sqrt(r) : 0.0f);
      break;
    }
    default:
      sa = sb = sc = sig[1];
      b = c = a, al = be = ga = 90.0f, volume = a * b * c;
      break;
  }
}

// ---------------------------------------------------------------- generation

float set_index_bounds(merit_limits& lim) {
  lim.q_last = sin2_obs(nlines);
  // The limit lies a little beyond the last observed line, so that a calculated line just past it
  // can still match.
  const float q_limit = lim.q_last + 2.0f * D2;
  // X has to be positive here and in the next helper, as both loops stop when the product passes
  // the limit. For X = 0.01 and a limit of 0.1 this one gives 3 (0.09 still fits), while beyond()
  // gives 4, the first index outside.
  auto largest = [q_limit](float X) {
    int h = 0;
    while (X * static_cast<float>((h + 1) * (h + 1)) <= q_limit) ++h;
    return h;
  };
  auto beyond = [q_limit](float X) {
    int l = 1;
    while (!(X * static_cast<float>(l * l) > q_limit)) ++l;
    return l;
  };
  h_max = largest(qform(1));
  k_max = h_max;
  // In the tetragonal and hexagonal systems the second coefficient belongs to l, whereas the
  // three-axis systems have it at k and the third at l.
  if (system_stage == 2 || system_stage == 4) {
    l_max = beyond(qform(2));
  } else if (system_stage == 3 || system_stage == 5 || system_stage == 6) {
    k_max = largest(qform(2));
    l_max = beyond(qform(3));
  } else {
    l_max = h_max;
  }
  // With too few observed lines the limit is 0. No calculated line is then counted for that
  // figure, and p56w() recognises the zero and falls back on the last line.
  lim.q30 = nlines >= 30 ? sin2_obs(30) : 0.0f;
  lim.q20 = nlines >= 20 ? sin2_obs(20) : 0.0f;
  return q_limit;
}

void generate_lines(indexed_line_store& store, merit_limits& lim, float q_limit) {
  store.n_stored = 0;
  lim.n_calc = lim.n_calc20 = lim.n_calc30 = 0;
  // Equivalent triples of the cubic, tetragonal and hexagonal walks give one
  // calculated line: their integer index sums are counted once, matched or
  // not (the other walks never meet an equivalent triple twice).
  static std::unordered_set<long long> counted;
  // The set outlives the call, so it must be emptied for each cell; otherwise lines of the
  // previous cell would pass as repeats.
  counted.clear();
  const bool sums = system_stage == 1 || system_stage == 2 || system_stage == 4 || system_stage < 1 ||
                    system_stage > 6;
  int h = 0, k = 0, l = 0;
  for (;;) {
    float q = 0.0f;
    pw50(qform(1), qform(2), qform(3), qform(4), qform(5), qform(6), system_stage, h_max, k_max, l_max, h, k, l, q,
         hkl_flag);
    if (hkl_flag == 0) break;
    // The walk goes by indices and not by rising q, so a value over the limit is skipped rather
    // than ending the loop.
    if (q > q_limit) continue;
    float q_obs = 0.0f;
    pw51(q, sin2_obs, nlines, SSQTL, D1, D2, q_obs, hkl_flag);
    const int matched = hkl_flag;
    // hkl_flag serves both as the continue flag of pw50() and as the match result of pw51(). The
    // result is saved first, and the flag then goes back to 1.
    hkl_flag = 1;
    // Lines are counted up to the last observed one, while matching and storing run on to q_limit.
    // The figures of merit need the number of lines possible within the observed range.
    if (q <= lim.q_last) {
      bool repeat = false;
      if (sums) {
        long long key;
        // The two sums share one key, with hh + kk in the upper half and ll in the lower, so
        // different pairs cannot collide. In the cubic case 300 and 221 both give 9 and count
        // once.
        if (system_stage == 2) key = (static_cast<long long>(h * h + k * k) << 32) | (l * l);
        else if (system_stage == 4) key = (static_cast<long long>(h * h + h * k + k * k) << 32) | (l * l);
        else key = h * h + k * k + l * l;
        repeat = !counted.insert(key).second;
      } else {
        int r = 0;
        pw80(q, store, h, k, l, system_stage, r);
        repeat = r != 0;
      }
      if (!repeat) {
        ++lim.n_calc;
        if (q <= lim.q30) ++lim.n_calc30;
        if (q <= lim.q20) ++lim.n_calc20;
      }
    }
    if (matched) {
      // Without least-squares cycles the store receives the calculated value, which p56w() lists
      // as such; otherwise it receives the observed value, which pw55() fits.
      float v = (ls_cycles == 0) ? q : q_obs;
      pw53(v, store, h, k, l, system_stage);
      // A negative v is the signal from pw53() that it wrote a new entry, and the entry becomes
      // valid by raising the count here. A full store ends the walk.
      if (v < 0.0f) {
        ++store.n_stored;
        if (store.n_stored >= max_indexed_lines) break;
      }
    }
  }
}

namespace {

// "Fw.0" where v fits w columns, else the fixed form of the columns its
// digits need: a figure of merit of 123456 is "123456.", not "*****".
std::string whole_f0(float v, int w) {
  // One of the w columns goes to the decimal point, so five columns hold up to 9999. The half
  // accounts for rounding: 9999.5 would print as 10000 and gets "F6.0" from the lines below.
  if (!std::isfinite(v) || std::fabs(v) < std::pow(10.0f, float(w - 1)) - 0.5f) return "F" + std::to_string(w) + ".0";
  const std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(v))));
  return "F" + std::to_string(digits.size() + 1 + (v < 0 ? 1 : 0)) + ".0";
}

}  // namespace

// ---------------------------------------------------------------- 38.116

void p56w(indexed_line_store& s, const label_list& labels, const merit_limits& lim, int confirm_flag,
          int detail_flag, int& m20, int& n_unindexed, int& print_flag) {
  // With both flags off, where is 0 and nothing is listed, but the figures are still computed for
  // the caller.
  const unsigned where = (detail_flag ? unsigned(to_list) : 0u) | (confirm_flag ? unsigned(to_cond | to_w2) : 0u);
  auto out = [where](const std::string& t) {
    if (where) put(where, t);
  };
  m20 = 0;
  n_unindexed = 0;
  print_flag = 0;
  int t = 0;
  // The test range ends at the 20th observed line, or at the last one when there are fewer than
  // 20.
  const float test_limit = (lim.q20 == 0.0f) ? lim.q_last : lim.q20;
  // A selection sort by rising calculated value. The comparison with the observed lines below
  // walks both lists side by side and needs this order. All five arrays move together, so the
  // caller's store stays consistent but is reordered.
  for (int i = 1; i < s.n_stored; ++i) {
    int m = i;
    for (int j = i + 1; j <= s.n_stored; ++j)
      if (s.line_q(j) < s.line_q(m)) m = j;
    if (m != i) {
      std::swap(s.line_q(i), s.line_q(m));
      std::swap(s.line_h(i), s.line_h(m));
      std::swap(s.line_k(i), s.line_k(m));
      std::swap(s.line_l(i), s.line_l(m));
      std::swap(s.line_single(i), s.line_single(m));
    }
  }
  out("    H   K   L SST-OBS  SST-CALC   DELTA   2TH-OBS 2TH-CALC D-OBS   FREE PARAM.");
  // A calculated sin**2(theta) of 1 or more (near the end of a pattern that
  // reaches 180 degrees) lies at the back-scattering limit.
  auto tth = [](float q) {
    q = std::clamp(q, 0.0f, 1.0f);
    // The quotient is sin / cos of theta, and the factor doubles the angle and converts it to
    // degrees: q = 0.25 gives 30 degrees for theta and 60 for the result.
    return 114.5916f * std::atan(std::sqrt(q) / std::sqrt(1.0f - q));
  };
  auto dsp = [](float q) { return WAVE / (2.0f * std::sqrt(q)); };
  double sum_e[3] = {}, sum_t[3] = {};
  int cnt[3] = {};
  const float lims[3] = {lim.q20, lim.q30, lim.q_last};
  // Two counts are kept: n_unindexed takes all unmatched observed lines, t just those within the
  // test range. t is what decides on print_flag.
  auto unindexed = [&](int i) {
    const float qo = sin2_obs(i);
    out(fmtw("(1X,12X,F9.6,19X,F8.3,8X,F8.4,2X,6X,A4)", {qo, tth(qo), dsp(qo), crystlib::pad(labels(i), 4)}));
    ++n_unindexed;
    if (qo <= test_limit) ++t;
  };
  int i = 1;
  for (int j = 1; j <= s.n_stored; ++j) {
    const float qc = s.line_q(j);
    for (;;) {
      // i points to the next observed line and j to the current calculated one. A calculated line
      // is listed alone when the observed lines are used up, when the next calculated line is
      // nearer to the observation, or when it lies below the observation by more than the
      // tolerance.
      bool calc_only = i > nlines;
      if (!calc_only && j < s.n_stored &&
          std::fabs(sin2_obs(i) - s.line_q(j + 1)) < std::fabs(sin2_obs(i) - qc))
        calc_only = true;
      if (!calc_only) {
        const float tol = sin2_obs(i) > SSQTL ? D2 : D1;
        if (std::fabs(sin2_obs(i) - qc) > tol) {
          if (qc < sin2_obs(i)) {
            calc_only = true;
          } else {
            // The calculated line is already past this observation, so nothing can match it any
            // more. The observation is listed as unindexed, and the same calculated line is tried
            // against the next one.
            unindexed(i);
            ++i;
            continue;
          }
        }
      }
      if (calc_only) {
        out(fmtw("(1X,3I4,9X,F9.6,18X,F8.3)", {s.line_h(j), s.line_k(j), s.line_l(j), qc, tth(qc)}));
        break;
      }
      const float qo = sin2_obs(i);
      const float delta = qo - qc;
      out(fmtw("(1X,3I4,2F9.6,F10.6,2F8.3,F8.4,2X,6X,A4)", {s.line_h(j), s.line_k(j), s.line_l(j), qo, qc, delta,
                                                               tth(qo), tth(qc), dsp(qo), crystlib::pad(labels(i), 4)}));
      // A matched line adds its errors to each range it falls in, so the first 20 lines also count
      // for the 30-line and the full figures. A limit of 0 collects nothing, and that figure is
      // passed over below.
      for (int m = 0; m < 3; ++m) {
        if (qo <= lims[m]) {
          sum_e[m] += std::fabs(delta);
          sum_t[m] += std::fabs(tth(qo) - tth(qc));
          ++cnt[m];
        }
      }
      ++i;
      break;
    }
  }
  // Observations beyond the last calculated line have no partner left.
  for (; i <= nlines; ++i) unindexed(i);
  out(fmtw("(1X,A,I5)", {"NUMBER OF OBS. LINES =", nlines}));
  out(fmtw("(1X,A,I5)", {"NUMBER OF CALC. LINES =", s.n_stored}));
  const int counts[3] = {lim.n_calc20, lim.n_calc30, lim.n_calc};
  const int Ns[3] = {20, 30, nlines};
  for (int m = 0; m < 3; ++m) {
    const int n = cnt[m];
    if (n < 1) continue;
    const float eps = static_cast<float>(sum_e[m] / n);
    const float del = static_cast<float>(sum_t[m] / n);
    // (No error in sin^2 or in 2theta, as the lines are written, leaves the
    // figures without a value: F would be infinite.)
    if (m < 2 && (eps * static_cast<float>(counts[m]) == 0.0f || del * static_cast<float>(counts[m]) == 0.0f))
      continue;
    if (m == 2 && del * static_cast<float>(counts[m]) == 0.0f) return;  // n_unindexed: all unindexed lines
    // M is the limit of the range divided by twice the number of calculated lines times the mean
    // error, rounded to a whole number. With a limit of 0.1, 25 lines and an error of 0.0001, ce
    // is 0.005 and M is 20.
    const float ce = 2.0f * static_cast<float>(counts[m]) * eps;
    const int M = ce > 0.0f ? static_cast<int>(lims[m] / ce + 0.5f) : 0;
    // F is the number of observed lines divided by the mean error in 2theta times the number of
    // calculated lines: 20 lines, 0.01 degrees and 25 calculated lines give 80.
    const float Fv = static_cast<float>(Ns[m]) / (del * static_cast<float>(counts[m]));
    // Figures of merit past their columns (lines computed from a cell, whose
    // errors are rounding only) are written whole, not as asterisks: the
    // cell summary reads F(N) back from these lines.
    out(fmtw("(1X,A,I3,A," + crystlib::fortran_format::fitting_int(M, 4) + ",A,F10.7)",
             {"M(", Ns[m], ")=", M, "  AV.EPS.=", eps}));
    out(fmtw("(1X,A,I3,A," + whole_f0(Fv, 5) + ",A,F8.6,A,I5,A)", {"F", Ns[m], " =", Fv, "(", del, ",", counts[m], ")"}));
    if (m == 0) {
      m20 = M;
      // A cell is marked for printing when M exceeds 5 and fewer than four lines of the test range
      // are unindexed.
      if (M > 5 && t < 4) print_flag = 1;
    } else if (m == 2) {
      // Without a figure for 20 lines, the one over all lines takes its place in the result.
      if (m20 == 0) m20 = M;
      if (M > 5 && t < 4) print_flag = 1;
    }
  }
  if (confirm_flag == 1) {
    put(to_cond | to_w2 | to_list, "  M  CF. J.APPL.CRYST. 1(1968)108 ");
    put(to_cond | to_w2 | to_list, "  F  CF. J.APPL.CRYST. 12(1979)60 ");
    put(to_cond | to_w2, fmtw("(1X,I5,A)", {n_unindexed, "  LINES ARE UNINDEXED "}));
  }
  if (detail_flag == 1) put(to_list, fmtw("(1X,I5,A)", {n_unindexed, "  LINES ARE UNINDEXED "}));
  out(fmtw("(A,I5,A,I5)", {" M-TEST=", m20, " UNINDEXED IN THE TEST=", t}));
  out("");
  out("");
  // The count handed back is that of the test range. The total was needed for the lines written
  // above, so this must come after them.
  n_unindexed = t;
  // In a confirming run the cell has just been written to the condensed outputs, and the caller
  // gets no request to print.
  if (confirm_flag == 1) print_flag = 0;
}

}  // namespace indexing::morlin
