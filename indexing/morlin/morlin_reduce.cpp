// Cell reduction of monoclinic and triclinic solutions: reduced cell, reduced
// form (the 44 forms of the International Tables' reduced-form table, each
// with its Bravais lattice and its matrix to the conventional cell), and the
// conventional cell.
#include "indexing/morlin/morlin_reduce.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"

namespace indexing::morlin {

namespace {

// Matrices of the 44 forms, rows new a, b, c in terms of the reduced axes.
const int form_matrices[44][3][3] = {
    {{1, -1, 1}, {1, 1, -1}, {-1, 1, 1}},    // 1
    {{1, -1, 0}, {-1, 0, 1}, {-1, -1, -1}},  // 2
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 3
    {{1, -1, 0}, {-1, 0, 1}, {-1, -1, -1}},  // 4
    {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}},       // 5
    {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},       // 6
    {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}},       // 7
    {{-1, -1, 0}, {-1, 0, -1}, {0, -1, -1}}, // 8
    {{1, 0, 0}, {-1, 1, 0}, {-1, -1, 3}},    // 9
    {{1, 1, 0}, {1, -1, 0}, {0, 0, -1}},     // 10
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 11
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 12
    {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},      // 13
    {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},      // 14
    {{1, 0, 0}, {0, 1, 0}, {1, 1, 2}},       // 15
    {{-1, -1, 0}, {1, -1, 0}, {1, 1, 2}},    // 16
    {{-1, 0, -1}, {-1, -1, 0}, {0, 1, 1}},   // 17
    {{0, -1, 1}, {1, -1, -1}, {1, 0, 0}},    // 18
    {{-1, 0, 0}, {0, -1, 1}, {-1, 1, 1}},    // 19
    {{0, 1, 1}, {0, 1, -1}, {-1, 0, 0}},     // 20
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},       // 21
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},       // 22
    {{0, 1, 1}, {0, -1, 1}, {1, 0, 0}},      // 23
    {{1, 2, 1}, {0, -1, 1}, {1, 0, 0}},      // 24
    {{0, 1, 1}, {0, -1, 1}, {1, 0, 0}},      // 25
    {{1, 0, 0}, {-1, 2, 0}, {-1, 0, 2}},     // 26
    {{0, -1, 1}, {-1, 0, 0}, {1, -1, -1}},   // 27
    {{-1, 0, 0}, {-1, 0, 2}, {0, 1, 0}},     // 28
    {{1, 0, 0}, {1, -2, 0}, {0, 0, -1}},     // 29
    {{0, 1, 0}, {0, 1, -2}, {-1, 0, 0}},     // 30
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 31
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 32
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 33
    {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},    // 34
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},    // 35
    {{1, 0, 0}, {-1, 0, -2}, {0, 1, 0}},     // 36
    {{1, 0, 2}, {1, 0, 0}, {0, 1, 0}},       // 37
    {{-1, 0, 0}, {1, 2, 0}, {0, 0, -1}},     // 38
    {{-1, -2, 0}, {-1, 0, 0}, {0, 0, -1}},   // 39
    {{0, -1, 0}, {0, 1, 2}, {-1, 0, 0}},     // 40
    {{0, -1, -2}, {0, -1, 0}, {-1, 0, 0}},   // 41
    {{-1, 0, 0}, {0, -1, 0}, {1, 1, 2}},     // 42
    {{-1, 0, 0}, {-1, -1, -2}, {0, -1, 0}},  // 43
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},       // 44
};

// Entry i of this table and of the letter table below describe the same lattice code, so the two
// must be changed together: code 5 reads "TETRAGONAL" with 'I', code 10 "ORTHORHOMBIC" with 'C'.
// Slot 0 is blank because the codes run from 1 to 14.
const char* const lattice_words[15] = {"",           "CUBIC",        "RHOMBOHEDRAL", "CUBIC",     "CUBIC",
                                       "TETRAGONAL", "ORTHORHOMBIC", "MONOCLINIC",   "TETRAGONAL", "HEXAGONAL",
                                       "ORTHORHOMBIC", "TRICLINIC",  "ORTHORHOMBIC", "ORTHORHOMBIC", "MONOCLINIC"};
const char lattice_letters[15] = {' ', 'F', 'R', 'P', 'I', 'I', 'I', 'C', 'P', 'P', 'C', 'P', 'F', 'P', 'P'};

// Renaming two axes exchanges their squared lengths and also the two products that contain one of
// them each. The product of the swapped pair itself stays, so ab is untouched here.
void swap_ab(metric6& g) { std::swap(g.aa, g.bb), std::swap(g.bc, g.ac); }
void swap_bc(metric6& g) { std::swap(g.bb, g.cc), std::swap(g.ac, g.ab); }
void swap_ac(metric6& g) { std::swap(g.aa, g.cc), std::swap(g.bc, g.ab); }

}  // namespace

// n has to lie in 1 to 44, because it is used directly as index n - 1. form() ends on each of its
// paths with a number in that range.
const int (&reduced_form_matrix(int n))[3][3] { return form_matrices[n - 1]; }
namespace {

// The lattice words of a lattice code ("CUBIC") and its centring letter.
const char* lattice_word(int code) { return (code >= 1 && code <= 14) ? lattice_words[code] : ""; }
char lattice_letter(int code) { return (code >= 1 && code <= 14) ? lattice_letters[code] : ' '; }

}  // namespace

// Reversing one axis changes the sign of two products at once, so the parity of the negative ones
// is fixed by the lattice. With all three non-zero, an even count can be made all positive and an
// odd count all negative: (3, -2, -1) becomes (3, 2, 1) with type 1, (3, 2, -1) becomes (-3, -2,
// -1) with type 2.
void trans(metric6& g, int& metric_type) {
  auto zero = [](float p, float x, float y) {
    // c is the cosine of the angle between the two axes. A product counts as zero when this cosine
    // or the product itself is tiny, so that rounding noise around a right angle does not decide
    // the type.
    const float c = p / std::sqrt(x * y);
    return std::fabs(c) <= 0.0001f || std::fabs(p) < 0.001f;
  };
  if (zero(g.bc, g.bb, g.cc)) g.bc = 0.0f;
  if (zero(g.ac, g.aa, g.cc)) g.ac = 0.0f;
  if (zero(g.ab, g.aa, g.bb)) g.ab = 0.0f;
  float* p[3] = {&g.bc, &g.ac, &g.ab};
  if (g.bc != 0.0f && g.ac != 0.0f && g.ab != 0.0f) {
    int neg = 0;
    for (float* x : p) neg += (*x < 0.0f) ? 1 : 0;
    if (neg == 0) {
      metric_type = 1;
    } else if (neg == 3) {
      metric_type = 2;
    } else if (neg == 2) {
      for (float* x : p) *x = std::fabs(*x);
      metric_type = 1;
    } else {
      for (float* x : p) *x = -std::fabs(*x);
      metric_type = 2;
    }
    return;
  }
  // With a zero product the parity no longer binds, since the sign of zero is free, and the others
  // can be made negative together. Cells with a right angle are therefore type 2.
  for (float* x : p) *x = -std::fabs(*x);
  metric_type = 2;
}

// Three neighbour comparisons sort three lengths; the last one is needed because the second may
// have brought a shorter axis into the middle. The products move with their axes, and equal
// lengths stay in place.
void ordna(metric6& g) {
  if (g.bb < g.aa) swap_ab(g);
  if (g.cc < g.bb) swap_bc(g);
  if (g.bb < g.aa) swap_ab(g);
}

namespace {

// ok = 1 when the main conditions of a reduced cell hold within tol.
void mcond(const metric6& g, float tol, int metric_type, int& ok) {
  // These limits say that no axis can be shortened by adding or subtracting one other axis. They
  // presuppose aa <= bb <= cc, which is why nycell() calls ordna() before this test.
  ok = (std::fabs(g.bc) - g.bb / 2 <= tol && std::fabs(g.ac) - g.aa / 2 <= tol && std::fabs(g.ab) - g.aa / 2 <= tol)
           ? 1
           : 0;
  // When no product is positive, a + b + c can also be shorter than c. Its square is aa + bb + cc
  // minus twice the sum of the absolute products, so the sum must not exceed (aa + bb) / 2.
  if (ok && metric_type == 2 &&
      !(std::fabs(g.bc) + std::fabs(g.ac) + std::fabs(g.ab) - (g.aa + g.bb) / 2 <= tol))
    ok = 0;
}

// gp = M g M^T (row i of M: new axis i in terms of the old axes).
void tcell(const metric6& g, metric6& gp, const int m[3][3]) {
  // The metric is expanded to a symmetric matrix first, and the sums are formed in double before
  // being stored as float. A row (1, 0, 1), for instance, gives the new squared length aa + cc + 2
  // ac.
  const double G[3][3] = {{g.aa, g.ab, g.ac}, {g.ab, g.bb, g.bc}, {g.ac, g.bc, g.cc}};
  double R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += m[i][k] * G[k][l] * m[j][l];
      R[i][j] = s;
    }
  gp.aa = float(R[0][0]), gp.bb = float(R[1][1]), gp.cc = float(R[2][2]);
  gp.bc = float(R[1][2]), gp.ac = float(R[0][2]), gp.ab = float(R[0][1]);
}

}  // namespace

void nycell(metric6& g, metric6& gp, float tol, int& metric_type, int& found, int unit) {
  // The diagonal entries are taken from pv and the other six from ov. Since both lists start with
  // their simplest value, the first matrix tried is the identity, and a cell that is already
  // reduced is accepted at once, apart from signs and axis order.
  static const int pv[3] = {1, 2, -2};
  static const int ov[7] = {0, 1, -1, 2, -2, 3, -3};
  found = 0;
  for (int pass = 0; pass <= 100; ++pass) {
    for (int p : pv)
      for (int q : pv)
        for (int r : pv)
          for (int s : ov)
            for (int t : ov)
              for (int u : ov)
                for (int v : ov)
                  for (int w : ov)
                    for (int x : ov) {
                      // d is the determinant of the matrix built below. A value of 1 or -1 keeps
                      // the volume and the lattice; the handedness lost with -1 does not show in a
                      // metric.
                      const int d = p * (q * r - v * x) - s * (u * r - v * w) + t * (u * x - q * w);
                      if (d != 1 && d != -1) continue;
                      const int m[3][3] = {{p, s, t}, {u, q, v}, {w, x, r}};
                      tcell(g, gp, m);
                      // The order matters: mcond() needs the type from trans() and the axis order
                      // from ordna(). Sorting afterwards does not spoil the type, because all
                      // products share one sign by then.
                      trans(gp, metric_type);
                      ordna(gp);
                      int ok = 0;
                      mcond(gp, tol, metric_type, ok);
                      if (ok) {
                        found = 1;
                        return;
                      }
                    }
    // The search runs up to 101 times with 100 substitutions between the runs. After the last run
    // a further substitution would never be searched, so the loop ends first.
    if (pass == 100) break;
    // Space-diagonal substitution: the basis (a, b, a + b + c) of the ordered metric.
    metric6 o = g;
    // The two shortest axes are kept as a and b, and the longest is replaced by the diagonal. The
    // new basis spans the same lattice because the diagonal contains c exactly once. The caller's
    // g is overwritten by this.
    ordna(o);
    g = o;
    // This is the squared length of a + b + c; the next two lines are its products with b and a.
    // The product ab stays as ordna() left it.
    g.cc = o.aa + o.bb + o.cc + 2.0f * (o.bc + o.ac + o.ab);
    g.bc = o.bc + o.bb + o.ab;
    g.ac = o.aa + o.ac + o.ab;
    crystlib::units::write_record(unit, crystlib::fortran_format::write("*", {" SPACE DIAGONAL TEST "}));
  }
  // metric_type still belongs to the last matrix tried and not to this metric, so reduct() runs
  // trans() on the result before using the type.
  gp = g;  // given up
}

// One rule is applied per turn and the tests then restart, since a changed product can trigger an
// earlier rule. The function returns when no rule applies; the guard ends a sequence in which
// rules at the edge of tol keep undoing each other.
void scond(metric6& g, float tol, int& metric_type) {
  for (int guard = 0; guard < 1000; ++guard) {
    const float abc = std::fabs(g.bc), aac = std::fabs(g.ac), aab = std::fabs(g.ab);
    // Axes of equal length can be named either way, so the choice is fixed by |bc| <= |ac| here
    // and by |ac| <= |ab| for b and c below. The squared lengths need no exchange, being equal
    // within tol.
    if (std::fabs(g.aa - g.bb) <= tol && abc - aac > tol) {
      std::swap(g.bc, g.ac);
      continue;
    }
    if (std::fabs(g.bb - g.cc) <= tol && aac - aab > tol) {
      std::swap(g.ac, g.ab);
      continue;
    }
    if (metric_type != 2) {
      // When bc is bb / 2, the axis b - c is as long as c and has the same product with b, so
      // either may serve. The one with the smaller ac is kept: with bb = 20, bc = 10, ab = 6 and
      // ac = 1, the excess 6 - 2 is above tol and ac becomes 5.
      if (std::fabs(abc - g.bb / 2) <= tol && aab - 2 * aac > tol) {
        g.ac = g.ab - g.ac;
      } else if (std::fabs(aac - g.aa / 2) <= tol && aab - 2 * abc > tol) {
        g.bc = g.ab - g.bc;
      } else if (std::fabs(aab - g.aa / 2) <= tol && aac - 2 * abc > tol) {
        g.bc = g.ac - g.bc;
      } else {
        return;
      }
    } else {
      // In type 2 the axis b + c has the length of c when bc is -bb / 2. Taking it, with a
      // reversed, makes all products positive, so the type changes to 1: bc = -10, ac = -2, ab =
      // -3 with bb = 20 gives 10, 5, 3.
      if (std::fabs(abc - g.bb / 2) <= tol && aab > tol) {
        g.bc = abc, g.ac = aac + aab, g.ab = aab, metric_type = 1;
      } else if (std::fabs(aac - g.aa / 2) <= tol && aab > tol) {
        g.bc = abc + aab, g.ac = aac, g.ab = aab, metric_type = 1;
      } else if (std::fabs(aab - g.aa / 2) <= tol && aac > tol) {
        g.bc = abc + aac, g.ac = aac, g.ab = aab, metric_type = 1;
      } else if (std::fabs(abc + aac + aab - (g.aa + g.bb) / 2) <= tol && g.aa - 2 * aac - aab > tol) {
        // Here a + b + c is as long as c, and its reverse replaces c. The new products are those
        // of -(a + b + c) with b and a, and the type stays 2.
        g.bc = abc + aab - g.bb, g.ac = aac + aab - g.aa;
      } else {
        return;
      }
    }
  }
}

namespace {

// The squared volume is the determinant of the metric, written as the product of the squared
// lengths times an angular factor. Rounding can push it just below zero for a flat cell, hence the
// clamp before the root.
void vol(const metric6& g, float& v) {
  const float p = g.aa * g.bb * g.cc;
  const float r = p * (1.0f - (g.bb * g.ac * g.ac + g.aa * g.bc * g.bc + g.cc * g.ab * g.ab) / p +
                       2.0f * g.ac * g.bc * g.ab / p);
  v = std::sqrt(std::max(r, 0.0f));
}

}  // namespace

// Expects a metric reduced by nycell() and scond(), with the type that belongs to it. The tests
// run from special to general and the first match returns, so moving a general test up would hide
// the forms of higher symmetry behind it. All comparisons use tol in A^2.
void form(const metric6& g, int metric_type, int& n, int& code, float tol) {
  const float aa = g.aa, bb = g.bb, cc = g.cc, bc = g.bc, ac = g.ac, ab = g.ab;
  const float abc = std::fabs(bc), aac = std::fabs(ac), aab = std::fabs(ab);
  auto eq = [tol](float x, float y) { return std::fabs(x - y) <= tol; };
  const bool t1 = metric_type != 2, t2 = !t1;
  int block = 4;
  // Block 1 has three equal lengths, 2 has aa = bb, 3 has bb = cc and 4 has neither. The sections
  // below are entered by "block <=", so a metric that matches nothing in its own block falls
  // through to the later tests.
  if (bb - aa <= tol && cc - aa <= tol) block = 1;
  else if (bb - aa <= tol) block = 2;
  else if (cc - bb <= tol) block = 3;
  auto set = [&](int f, int c) {
    n = f, code = c;
    return true;
  };
  if (block <= 1) {
    // A face-centred cubic cell of edge 4 has a primitive metric with aa = 8 and all products 4,
    // which matches here. Row (1, -1, 1) of matrix 1 then gives 24 - 8 = 16, the square of the
    // edge.
    if (t1 && eq(bc, aa / 2) && eq(ac, aa / 2) && eq(ab, aa / 2)) { set(1, 1); return; }
    if (t1 && eq(ac, bc) && eq(ab, bc)) { set(2, 2); return; }
    if (abc + aac + aab <= tol) { set(3, 3); return; }
    // This has to precede the next test, because three products of -aa / 3 are also equal in size
    // and would be reported as form 4.
    if (eq(bc, -aa / 3) && eq(ac, -aa / 3) && eq(ab, -aa / 3)) { set(5, 4); return; }
    if (eq(abc, aac) && eq(abc, aab)) { set(4, 2); return; }
    if (eq(bc, -(aa - aab) / 2) && eq(ac, -(aa - aab) / 2)) { set(6, 5); return; }
    // An expression such as bc + |bc| is zero for any negative bc and 2 bc for a positive one.
    // Tests of this kind thus ask whether the product is not positive within tol, without fixing
    // its value.
    if (eq(bc + abc, 0) && eq(ac, -(aa - abc) / 2) && eq(ab, -(aa - abc) / 2)) { set(7, 5); return; }
    if (eq(aa - abc - aac + ab, 0)) { set(8, 6); return; }
  }
  if (block <= 2) {
    if (t1 && eq(ac, aa / 2) && eq(bc, aa / 2) && eq(ab, aa / 2)) { set(9, 2); return; }
    if (t1 && eq(bc, ac)) { set(10, 7); return; }
    if (abc + aac + aab <= tol) { set(11, 8); return; }
    if (abc + aac <= tol && eq(ab, -aa / 2)) { set(12, 9); return; }
    if (abc + aac <= tol && eq(ab + aab, 0)) { set(13, 10); return; }
    if (eq(bc, -aa / 2) && eq(ac, -aa / 2) && aab <= tol) { set(15, 5); return; }
    if (eq(aa - 2 * abc + ab, 0) && eq(ac + abc, 0)) { set(16, 12); return; }
    if (eq(ac + abc, 0) && eq(ab + aab, 0)) { set(14, 7); return; }
    if (eq(aa - abc - aac + ab, 0) && eq(bc + abc, 0)) { set(17, 7); return; }
  }
  if (block <= 3) {
    if (t1 && eq(bc, aa / 4) && eq(ac, aa / 2) && eq(ab, aa / 2)) { set(18, 5); return; }
    if (t1 && eq(ac, aa / 2) && eq(ab, aa / 2)) { set(19, 6); return; }
    if (t1 && eq(aac, aab)) { set(20, 7); return; }
    if (abc + aac + aab <= tol) { set(21, 8); return; }
    if (aac + aab <= tol && eq(bc, -bb / 2)) { set(22, 9); return; }
    if (eq(bc + abc, 0) && aac + aab == 0.0f) { set(23, 10); return; }
    if (eq(bc, -(bb - aa / 3) / 2) && eq(ac, -aa / 3) && eq(ab, -aa / 3)) { set(24, 2); return; }
    if (eq(ab + aac, 0)) { set(25, 7); return; }
  }
  // From here on the lengths are no longer compared with each other. Type 1 is settled completely
  // in this branch, ending in the triclinic form 31 when no special relation holds.
  if (t1) {
    if (eq(bc, aa / 4) && eq(ac, aa / 2) && eq(ab, aa / 2)) { set(26, 12); return; }
    if (eq(ac, aa / 2) && eq(ab, aa / 2)) { set(27, 7); return; }
    if (eq(bc, ab / 2) && eq(ac, aa / 2)) { set(28, 7); return; }
    if (eq(bc, ac / 2) && eq(ab, aa / 2)) { set(29, 7); return; }
    if (eq(bc, bb / 2) && eq(ac, ab / 2)) { set(30, 7); return; }
    set(31, 11);
    return;
  }
  (void)t2;
  if (aab > tol) {
    if (eq(ab, -aa / 2) && abc + aac <= tol) { set(38, 10); return; }
    if (eq(ab + aab, 0) && abc + aac <= tol) { set(34, 14); return; }
    if (eq(bc + abc, 0) && eq(ab, -aa / 2) && aac <= tol) { set(39, 7); return; }
    if (eq(bc, -(bb - aab) / 2) && eq(ac, -(aa - aab) / 2) && eq(ab + aab / 2, 0)) { set(43, 7); return; }
    if (eq(bc + abc, 0) && eq(ac + aac, 0) && eq(ab + aab, 0)) { set(44, 11); return; }
  }
  // With ab clearly non-zero and no product positive, the section above has already returned, at
  // the latest through form 44. The tests from here on therefore serve metrics whose ab is near
  // zero.
  if (abc <= tol && aac <= tol) { set(32, 13); return; }
  if (eq(bc, -bb / 2) && aac <= tol) { set(40, 10); return; }
  if (eq(bc + abc, 0) && aac <= tol) { set(35, 14); return; }
  if (eq(ac, -aa / 2) && abc <= tol) { set(36, 10); return; }
  if (eq(ac + aac, 0) && abc <= tol) { set(33, 14); return; }
  if (eq(bc, -bb / 2) && eq(ac, -aa / 2)) { set(42, 6); return; }
  if (eq(bc, -bb / 2) && eq(ac + aac, 0)) { set(41, 7); return; }
  if (eq(bc + abc, 0) && eq(ac, -aa / 2)) { set(37, 7); return; }
  set(44, 11);
}

void cell(const metric6& g, float& a, float& b, float& c, float& al, float& be, float& ga, float r2d,
          int lattice_code) {
  a = std::sqrt(g.aa), b = std::sqrt(g.bb), c = std::sqrt(g.cc);
  auto angle = [r2d](float cs) {
    // A cosine this small yields exactly 90, and the axis placement further down depends on it,
    // since it compares the angles with 90.0f for equality.
    if (std::fabs(cs) < 0.0001f) return 90.0f;
    // The arctangent of a negative tangent is negative, so obtuse angles need 180 added: a cosine
    // of -0.5 gives t = -1.732, then -60 degrees and finally 120.
    const float t = std::sqrt(1.0f - cs * cs) / cs;
    const float x = r2d * std::atan(t);
    return t < 0.0f ? x + 180.0f : x;
  };
  al = angle(g.bc / (b * c));
  be = angle(g.ac / (a * c));
  ga = angle(g.ab / (a * b));
  // A hexagonal cell gets its oblique angle at gamma, a monoclinic one at beta. Each exchange of
  // two angles is paired with the exchange of the axes opposite them, otherwise lengths and angles
  // would no longer describe the same cell.
  if (lattice_code == 9) {
    if (al != 90.0f) std::swap(al, ga), std::swap(a, c);
    else if (be != 90.0f) std::swap(be, ga), std::swap(b, c);
  } else if (lattice_code == 7 || lattice_code == 14) {
    if (al == 90.0f && ga != 90.0f && be == 90.0f) std::swap(be, ga), std::swap(b, c);
    else if (al != 90.0f && be == 90.0f && ga == 90.0f) std::swap(al, be), std::swap(a, b);
  }
}

namespace {

void centr(int n, metric6& g) {
  if (n != 17 && n != 27 && n != 43) return;
  // The exchanges bring the product of largest size to ac, so that the oblique angle lies between
  // a and c. swap_ac() below leaves ac alone and makes a the longer of the two.
  const float abc = std::fabs(g.bc), aac = std::fabs(g.ac), aab = std::fabs(g.ab);
  if (abc <= aac && aab > aac) {
    swap_bc(g);
  } else if (abc > aac) {
    if (aab > abc) swap_bc(g);
    else if (aab < abc) swap_ab(g);
  }
  if (g.aa < g.cc) swap_ac(g);
  // The new a is the shorter diagonal of the a, c plane, s a - c. With aa = 100, cc = 36 and ac =
  // -30, s is -1 and the new aa is 100 + 36 - 60 = 76. The determinant is s, so the volume is
  // unchanged.
  const int s = g.ac > 0.0f ? 1 : -1;
  const int m[3][3] = {{s, 0, -1}, {0, 1, 0}, {0, 0, 1}};
  metric6 r;
  tcell(g, r, m);
  g = r;
}

void transint(const metric6& g, metric6& gp, int lattice_code, int metric_type, int& choice) {
  // Choices 2 and 4 rename the axes cyclically, 1 does so with two axes reversed, and 3 exchanges
  // a and c while reversing all three. None of them changes the volume.
  if (lattice_code == 14) choice = 3;
  else if (lattice_code == 6 || lattice_code == 12 || lattice_code == 13) choice = 4;
  else if (lattice_code == 11) choice = metric_type == 1 ? 1 : 2;
  else choice = 1;
  static const int m[5][3][3] = {{},
                                 {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                 {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  tcell(g, gp, m[choice]);
}

}  // namespace

// The work runs from the input metric through trans(), nycell() and scond() to the reduced cell,
// and from there through form() and its matrix to the conventional cell. The six cell arguments
// are overwritten twice, first with the reduced and then with the conventional constants.
void reduct(int out_unit, int cond_unit, float& a, float& b, float& c, float& al, float& be, float& ga) {
  namespace ff = crystlib::fortran_format;
  auto w = [&](const std::string& s) {
    crystlib::units::write_record(cond_unit, s);
    crystlib::units::write_record(out_unit, s);
  };
  auto wr = [&](std::string_view fmt, ff::out_list items) {
    for (const auto& s : ff::write_records(fmt, items)) w(s);
  };
  const float tol = 0.05f;
  w(" The following unit cell reduction is ONLY valid if,");
  w(" and ONLY IF the unit cell found is PRIMITIVE.");
  w(" If the unit cell found is not primitive, you have to");
  w(" convert the cell to a primitive one and run a cell ");
  w(" reduction program separately. ");
  w("");
  wr("(6X,\" *** INPUT CELL *** \")", {});
  wr("(5X,\" A=\",F9.5,\" B=\",F9.5,\" C=\",F9.5 / 5X,\" ALFA=\",F7.3,\" BETA=\",F7.3,\" GAMMA=\",F7.3 / 5X,"
     "\" TOLERANCE=\",F6.4 /)",
     {a, b, c, al, be, ga, tol});
  metric6 g;
  g.aa = a * a, g.bb = b * b, g.cc = c * c;
  g.bc = b * c * std::cos(0.0174533f * al);
  g.ac = a * c * std::cos(0.0174533f * be);
  g.ab = a * b * std::cos(0.0174533f * ga);
  int type = 0;
  trans(g, type);
  float v = 0;
  vol(g, v);
  wr("(5X,\" VOLUME OF INPUT CELL=\",F10.2,\" A3\" /)", {v});
  metric6 r;
  int found = 0;
  nycell(g, r, tol, type, found, out_unit);
  // A failed search is reported but does not stop the listing: the steps below go on with the last
  // basis nycell() had.
  if (found == 0) wr("(6X,\".... WARNING IMPOSSIBLE DATA.....\")", {});
  else scond(r, tol, type);
  // scond() changes products and type and is skipped after a failed search, so signs and axis
  // order are set again. The new order may in turn break a special condition, hence the second
  // scond().
  trans(r, type);
  ordna(r);
  scond(r, tol, type);
  // Lattice code 0 matches none of the axis rules in cell(), so the reduced cell is listed in its
  // own axis order.
  cell(r, a, b, c, al, be, ga, 57.295757f, 0);
  wr("(6X,\" *** REDUCED-CELL *** \")", {});
  const char* cell_fmt = "(5X,\" A=\",F9.5,\" B=\",F9.5,\" C=\",F9.5 / 5X,\" ALFA=\",F8.4,\" BETA=\",F8.4,\" GAMMA=\",F8.4 /)";
  wr(cell_fmt, {a, b, c, al, be, ga});
  vol(r, v);
  wr("(5X,\" VOLUME OF THE REDUCED CELL=\",F10.2,\" A3\" /)", {v});
  int n = 0, code = 0;
  form(r, type, n, code, tol);
  wr("(6X,\"REDUCED FORM NUMBER =\",I3,\" INT.TAB.1,SECT. 5.1\" /)", {n});
  metric6 conv;
  // The matrix refers to the axes of r exactly as form() saw them; r must not be reordered between
  // the two calls.
  tcell(r, conv, reduced_form_matrix(n));
  centr(n, conv);
  // This call overwrites type with that of the conventional metric, and transint() uses the new
  // value to choose between its two triclinic settings.
  trans(conv, type);
  metric6 perm;
  if (code == 6 || code == 11 || code == 12 || code == 13 || code == 14) {
    int choice = 0;
    transint(conv, perm, code, type, choice);
  } else {
    perm = conv;
    trans(perm, type);
  }
  cell(perm, a, b, c, al, be, ga, 57.295757f, code);
  wr("(6X,\" *** CONVENTIONAL CELL  (METRIC SYMMETRY) *** \")", {});
  w(std::string("      ") + lattice_word(code) + " " + lattice_letter(code));
  wr(cell_fmt, {a, b, c, al, be, ga});
  // conv serves for the volume in both branches, because the axis changes that lead to perm keep
  // it.
  vol(conv, v);
  wr("(5X,\" VOLUME OF THE CONVENTIONAL CELL=\",F10.2,\" A3\")", {v});
}

}  // namespace indexing::morlin
