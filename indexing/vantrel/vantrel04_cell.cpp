// Conversion between refined parameters and a direct cell, the comparison of
// two cells within the run's tolerances, and the reduction of a monoclinic or
// triclinic cell to its reduced setting.
#include <algorithm>
#include <cmath>
#include <utility>

#include "indexing/vantrel/vantrel04.h"

namespace indexing::vantrel04 {

namespace {

// Turns refined reciprocal cell parameters into direct lengths and angles, tells whether two cells
// agree, and rebuilds an oblique cell on its shortest independent lattice vectors. The three
// public routines do not call one another: pasaje works on the shared record rec, while cmp_cel
// and reduimai take their cells as arguments and read their tolerances from err. Angles are in
// degrees at every interface and become radians only inside the trigonometric calls. Inverse
// cosines go through acosr, so that rounding at the ends of the range does not spoil an angle.
float sind(float x) { return std::sin(x * dsd.deg_to_rad); }
float cosd(float x) { return std::cos(x * dsd.deg_to_rad); }

}  // namespace

float acosr(float x) {
  if (std::fabs(-1.0f - x) < 1e-4f) return vpi.pi_value;
  if (std::fabs(1.0f - x) < 1e-4f) return 0.0f;
  return std::acos(x);
}

// Checks the angles first, then fills rec.dir_cell from rec.rec_par. On rejection the direct cell
// keeps its former values, counter drops by one and status is 1, so a caller must look at status
// before reading the cell.
void pasaje(int system, int n_params, float& flag, int& counter, int& status) {
  status = 0;
  auto& p = rec.rec_par;
  auto& d = rec.dir_cell;
  bool bad = false;
  if (n_params == 4) {
    // Written as a negated range so that a NaN angle is rejected too.
    if (!(p(4) > 0.0f && p(4) < 180.0f)) bad = true;
  } else if (n_params == 6) {
    // Three angles close into a cell only if each is smaller than the sum of the others and their
    // total stays below 360. Reversing an axis replaces two angles by their supplements, which
    // brings the first two to 90 or less; the two comparisons below then suffice. For 100, 95, 80
    // the values become 80, 85, 80, and 165 > 80 > 5 passes.
    float al = p(4), ga = p(6);
    if (p(4) > 90.0f) {
      al = 180.0f - p(4);
      ga = 180.0f - p(6);
    }
    float be = p(5);
    if (p(5) > 90.0f) {
      be = 180.0f - p(5);
      ga = 180.0f - ga;
    }
    if (al + be <= ga || ga <= std::fabs(al - be)) bad = true;
    for (int i = 4; i <= 6; ++i)
      if (p(i) < 0.0f || p(i) > 180.0f) bad = true;
  }
  if (bad) {
    flag = rejected;
    --counter;
    status = 1;
    if (rec.all_lines_pass != 0)
      listing_line(" Divergence of the program. Calculation Stopped for this solution!");
    return;
  }
  switch (system) {
    case 1:
      d(1) = 1.0f / p(1);
      break;
    case 3:
      // The reciprocal axes enclose 60 degrees here, hence the factor 2/sqrt(3): a reciprocal
      // length of 0.2 gives 5.77, not 5.
      d(1) = 2.0f / (p(1) * std::sqrt(3.0f));
      d(2) = 1.0f / p(2);
      break;
    case 4:
      for (int i = 1; i <= 3; ++i) d(i) = 1.0f / p(i);
      break;
    case 5: {
      // Only the two axes enclosing the oblique angle need its sine. With 0.1, 0.2 and 80 degrees
      // they become 10.15 and 5.08, and the direct angle is 100.
      const float s = sind(p(4));
      d(1) = 1.0f / (p(1) * s);
      d(2) = 1.0f / p(2);
      d(3) = 1.0f / (p(3) * s);
      d(4) = 180.0f - p(4);
      break;
    }
    case 6: {
      const float c4 = cosd(p(4)), c5 = cosd(p(5)), c6 = cosd(p(6));
      const float s4 = sind(p(4)), s5 = sind(p(5)), s6 = sind(p(6));
      // The inverse of the reciprocal volume, which is the direct volume. The angle test above
      // keeps the root's argument positive for a six-parameter cell; each direct length is then
      // the area of a reciprocal face times this value.
      const float v = 1.0f / (p(1) * p(2) * p(3) * std::sqrt(1.0f - c4 * c4 - c5 * c5 - c6 * c6 + 2.0f * c4 * c5 * c6));
      const float a = p(2) * p(3) * s4 * v, b = p(1) * p(3) * s5 * v, c = p(1) * p(2) * s6 * v;
      const float al = acosr((c5 * c6 - c4) / (s5 * s6)) * dsd.rad_to_deg;
      const float be = acosr((c4 * c6 - c5) / (s4 * s6)) * dsd.rad_to_deg;
      const float ga = acosr((c4 * c5 - c6) / (s4 * s5)) * dsd.rad_to_deg;
      d(1) = a;
      d(2) = b;
      d(3) = c;
      d(4) = al;
      d(5) = be;
      d(6) = ga;
      break;
    }
    default:
      d(1) = 1.0f / p(1);
      d(2) = 1.0f / p(2);
      break;
  }
}

namespace {

struct cell6 {
  float a, b, c, al, be, ga;
};

// Lengths in ascending order, each angle moving with its length.
void sort_lengths(cell6& x) {
  if (x.b < x.a) {
    std::swap(x.a, x.b);
    std::swap(x.al, x.be);
  }
  // Since a <= b already holds, c belongs either between them or before both, so at most one of
  // the two remaining steps acts. 7, 5, 3 becomes 5, 7, 3 and then 3, 5, 7.
  if (x.a <= x.c && x.c < x.b) {
    std::swap(x.b, x.c);
    std::swap(x.be, x.ga);
  }
  if (x.c < x.a) {
    cell6 y{x.c, x.a, x.b, x.ga, x.al, x.be};
    x = y;
  }
}

}  // namespace

// Sets same to 1 when the sorted cells agree directly, or when they agree after exchanging axes
// whose lengths are equal within tolerance. The exchange is needed because tiny length differences
// can sort such axes differently and carry their angles to other places.
void cmp_cel(float a1, float b1, float c1, float al1, float be1, float ga1, float a2, float b2, float c2, float al2,
             float be2, float ga2, int& same) {
  same = 0;
  cell6 x{a1, b1, c1, al1, be1, ga1}, y{a2, b2, c2, al2, be2, ga2};
  sort_lengths(x);
  sort_lengths(y);
  const float tl = err.tol_length, ta = err.tol_angle;
  // The comparison is strict: a difference equal to the tolerance counts as different.
  auto len = [tl](float u, float v) { return std::fabs(u - v) < tl; };
  auto ang = [ta](float u, float v) { return std::fabs(u - v) < ta; };
  if (len(x.a, y.a) && len(x.b, y.b) && len(x.c, y.c) && ang(x.al, y.al) && ang(x.be, y.be) && ang(x.ga, y.ga)) {
    same = 1;
    return;
  }
  // Closeness within a tolerance is not transitive. With a tolerance of 0.1, lengths 5.00, 5.08
  // and 5.16 give ab and bc but not ac; no branch below then applies and only the direct
  // comparison could have matched.
  const bool ab = len(x.a, x.b), bc = len(x.b, x.c), ac = len(x.a, x.c);
  if (ab && bc && ac) {
    if (!(len(x.a, y.a) && len(x.b, y.b) && len(x.c, y.c))) return;
    const float p[3] = {x.al, x.be, x.ga};
    const float q[3] = {y.al, y.be, y.ga};
    static const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : perm)
      if (ang(p[0], q[o[0]]) && ang(p[1], q[o[1]]) && ang(p[2], q[o[2]])) {
        same = 1;
        return;
      }
  } else if (ab && !len(x.a, x.c) && !len(x.b, x.c)) {
    // The unique axis must match in place, while the equal pair may match crosswise with its
    // angles: 5.00, 5.01, 9 with 92, 95, 90 equals 5.00, 5.01, 9 with 95, 92, 90.
    if (len(x.c, y.c) && ang(x.ga, y.ga) &&
        ((len(x.a, y.a) && ang(x.al, y.al) && len(x.b, y.b) && ang(x.be, y.be)) ||
         (len(x.a, y.b) && ang(x.al, y.be) && len(x.b, y.a) && ang(x.be, y.al))))
      same = 1;
  } else if (bc && !len(x.a, x.b) && !len(x.a, x.c)) {
    if (len(x.a, y.a) && ang(x.al, y.al) &&
        ((len(x.b, y.b) && ang(x.be, y.be) && len(x.c, y.c) && ang(x.ga, y.ga)) ||
         (len(x.b, y.c) && ang(x.be, y.ga) && len(x.c, y.b) && ang(x.ga, y.be))))
      same = 1;
  }
}

namespace {

// A lattice vector u a + v b + w c of the cell being reduced.
struct triple {
  int u, v, w;
};

// Scalar products from integer indices alone, without Cartesian axes; dot(s, s) is a squared
// length. For a = b = 5 and gamma = 60, the vector (1, -1, 0) gives 25 + 25 - 2 * 12.5 = 25, so
// its length is 5.
struct metric {
  float a2, b2, c2, ab, bc, ac;  // squares and products a b cos(gamma), ...
  float dot(const triple& s, const triple& t) const {
    return float(s.u * t.u) * a2 + float(s.v * t.v) * b2 + float(s.w * t.w) * c2 + float(s.u * t.v + s.v * t.u) * ab +
           float(s.v * t.w + s.w * t.v) * bc + float(s.u * t.w + s.w * t.u) * ac;
  }
};

// Both tests are strict, so a deviation equal to the tolerance satisfies neither near90 nor not90.
bool near90(float x) { return std::fabs(x - 90.0f) < err.tol_angle; }
bool not90(float x) { return std::fabs(x - 90.0f) > err.tol_angle; }

}  // namespace

// Finds the shortest lattice vector, the shortest not parallel to it and the shortest outside
// their plane, then puts the resulting cell in a conventional axis order. The input cell is taken
// by reference, and the exchanges just below change the caller's values.
void reduimai(float& a, float& b, float& c, float& alpha, float& beta, float& gamma, float& ra, float& rb, float& rc,
              float& ralpha, float& rbeta, float& rgamma, float& rvol) {
  // Oblique angle of a metrically monoclinic cell between the first two axes.
  if (near90(alpha) && near90(gamma) && not90(beta)) {
    std::swap(b, c);
    std::swap(beta, gamma);
  } else if (near90(beta) && near90(gamma) && not90(alpha)) {
    std::swap(a, c);
    std::swap(alpha, gamma);
  }
  const float rad = vpi.pi_value / 180.0f;
  // The three edges are themselves independent and none is longer than this, so a sphere of this
  // radius holds the vectors sought. The starting lengths lie one unit beyond it, which lets a
  // vector exactly on the sphere be accepted.
  const float big = std::max({a, b, c});
  float best[3] = {big + 1.0f, big + 1.0f, big + 1.0f};
  const float ca = std::cos(alpha * rad), cb = std::cos(beta * rad), cg = std::cos(gamma * rad);
  const float sg = std::sin(gamma * rad);
  float d, s1 = 0.0f, s2 = 0.0f;
  if (near90(alpha) && near90(beta)) {
    d = c;
  } else {
    // Height of c above the a-b plane, the volume divided by the base area; it is the spacing of
    // the lattice layers that w counts.
    d = c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg) / sg;
    const float p = std::sqrt(c * c - d * d);
    float phi = acosr(c * cb / p);
    const float psi = acosr(c * ca / p);
    if (gamma * rad < phi + psi && phi < psi) phi = -phi;
    s2 = p * std::sin(phi);
    s1 = p * std::sin(beta * rad - phi);
  }
  const metric g{a * a, b * b, c * c, a * b * cg, b * c * ca, a * c * cb};
  const float vol = a * b * c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  // An index u is the product of the vector with the reciprocal axis, so |u| cannot exceed big
  // times that axis's length, b c sin(alpha) / vol. The added 1 covers truncation: an orthogonal
  // 5, 6, 10 cell gives 2 + 1 = 3 for u and 1 + 1 = 2 for v.
  const int u_all = static_cast<int>(big * b * c * std::sin(alpha * rad) / vol) + 1;
  const int v_all = static_cast<int>(big * a * c * std::sin(beta * rad) / vol) + 1;
  const int t = static_cast<int>(big / d);
  int w_max = t;
  bool top_only = false;
  // Rounding can make the division lose a layer that just touches the sphere. With big = 12 and d
  // = 6.00001, t is 1, but 144 - 144.00048 is above -0.001, so layer 2 is kept. Only (0, 0, w) is
  // tried there, which also avoids the root of a negative number.
  if (big * big - d * d * float((t + 1) * (t + 1)) >= -0.001f) {
    w_max = t + 1;
    top_only = true;
  }
  triple found[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  auto accept = [&](int scan, const triple& x) {
    // Independence is decided in exact integers: a nonzero cross product means not parallel to the
    // first vector, and in the last scan a nonzero determinant means not in the plane of the first
    // two.
    if (scan == 1) {
      const triple& t1 = found[0];
      const int c1 = t1.v * x.w - t1.w * x.v, c2 = t1.w * x.u - t1.u * x.w, c3 = t1.u * x.v - t1.v * x.u;
      return c1 != 0 || c2 != 0 || c3 != 0;
    }
    if (scan == 2) {
      const triple& p = found[0];
      const triple& q = found[1];
      const long det = long(p.u) * (q.v * x.w - q.w * x.v) - long(p.v) * (q.u * x.w - q.w * x.u) +
                       long(p.w) * (q.u * x.v - q.v * x.u);
      return det != 0;
    }
    return true;
  };
  // The scans must run in this order, since each one's condition uses the vectors found before.
  // Each condition also admits fewer vectors than the last, so the lengths come out ascending.
  for (int scan = 0; scan < 3; ++scan) {
    auto consider = [&](const triple& x) {
      if (x.u == 0 && x.v == 0 && x.w == 0) return;
      const float len = std::sqrt(g.dot(x, x));
      // The strict comparison keeps the first vector met among equal lengths, so the loop order
      // decides ties.
      if (len < best[scan] && accept(scan, x)) {
        best[scan] = len;
        found[scan] = x;
      }
    };
    // Negative w is left out because a vector and its opposite have the same length.
    for (int w = 0; w <= w_max; ++w) {
      if (top_only && w == w_max) {
        consider({0, 0, w});
        continue;
      }
      const float r = std::sqrt(big * big - d * d * float(w * w));
      // The layer's bounds, widened to the bounds |u| <= L |a*|, |v| <= L |b*|
      // that every vector of the sphere obeys: in a strongly oblique setting
      // the layer bounds alone miss vectors of the sphere.
      const int u_lo = std::min(-(static_cast<int>((r - s1 * w) / (a * sg)) + 1), -u_all);
      const int u_hi = std::max(static_cast<int>((r + s1 * w) / (a * sg)) + 1, u_all);
      const int v_lo = std::min(-(static_cast<int>((r - s2 * w) / (b * sg)) + 1), -v_all);
      const int v_hi = std::max(static_cast<int>((r + s2 * w) / (b * sg)) + 1, v_all);
      for (int u = u_lo; u <= u_hi; ++u)
        for (int v = v_lo; v <= v_hi; ++v) consider({u, v, w});
    }
  }
  ra = best[0];
  rb = best[1];
  rc = best[2];
  auto angle = [&](const triple& s, const triple& t, float ls, float lt) {
    return acosr(g.dot(s, t) / (ls * lt)) / rad;
  };
  rgamma = angle(found[0], found[1], ra, rb);
  ralpha = angle(found[1], found[2], rb, rc);
  rbeta = angle(found[0], found[2], ra, rc);

  auto len_eq = [](float x, float y) { return std::fabs(x - y) < err.tol_length; };
  auto is120 = [](float x) { return std::fabs(x - 120.0f) < err.tol_angle; };
  bool equal_axes = true;
  if (len_eq(ra, rb) && near90(ralpha) && near90(rbeta) && near90(rgamma)) {
  } else if (len_eq(ra, rc) && near90(ralpha) && near90(rbeta) && near90(rgamma)) {
    std::swap(rb, rc);
  } else if (len_eq(rb, rc) && near90(ralpha) && near90(rbeta) && near90(rgamma)) {
    // The equal pair goes to the first two places: 5, 7, 7 becomes 7, 7, 5. No angle needs moving
    // because all three are near 90.
    std::swap(ra, rc);
  } else if (len_eq(ra, rb) && near90(ralpha) && near90(rbeta) && is120(rgamma)) {
  } else if (len_eq(ra, rc) && near90(ralpha) && near90(rgamma) && is120(rbeta)) {
  } else if (len_eq(rb, rc) && near90(rbeta) && near90(rgamma) && is120(ralpha)) {
    // A cyclic shift that carries the angles along: 4, 7, 7 with alpha = 120 becomes 7, 4, 7 with
    // beta = 120.
    const float x = ra, y = rb, z = rc;
    ra = z;
    rb = x;
    rc = y;
    const float p = ralpha, q = rbeta, r = rgamma;
    ralpha = r;
    rbeta = p;
    rgamma = q;
  } else {
    equal_axes = false;
  }
  if (!equal_axes) {
    // All three angles acute or all three obtuse.
    const int above = (ralpha > 90.0f) + (rbeta > 90.0f) + (rgamma > 90.0f);
    const int below = (ralpha < 90.0f) + (rbeta < 90.0f) + (rgamma < 90.0f);
    // Reversing one axis supplements two angles, so a single odd one can be matched by changing
    // the other two: 80, 85, 100 becomes 100, 95, 100. An angle of exactly 90 falls in neither
    // count and leaves the set unchanged.
    if (above + below == 3 && (above == 1 || below == 1)) {
      const bool odd_above = above == 1;
      float* ang[3] = {&ralpha, &rbeta, &rgamma};
      for (float* x : ang) {
        const bool is_odd = odd_above ? (*x > 90.0f) : (*x < 90.0f);
        if (!is_odd) *x = 180.0f - *x;
      }
    }
    // Monoclinic setting with unique axis b.
    if (near90(ralpha) && near90(rgamma) && not90(rbeta)) {
      if (rbeta < 90.0f) rbeta = 180.0f - rbeta;
    } else if (near90(rbeta) && near90(rgamma) && not90(ralpha)) {
      if (ralpha < 90.0f) ralpha = 180.0f - ralpha;
      // Exchanging the first two axes together with their angles brings the oblique angle to beta;
      // the next branch does the same with the last two axes.
      std::swap(ra, rb);
      std::swap(ralpha, rbeta);
    } else if (near90(ralpha) && near90(rbeta) && not90(rgamma)) {
      if (rgamma < 90.0f) rgamma = 180.0f - rgamma;
      std::swap(rb, rc);
      std::swap(rbeta, rgamma);
    }
  }
  // The volume comes from the final lengths and angles, so it must stay after every exchange and
  // supplement above.
  const float c1 = std::cos(ralpha * rad), c2 = std::cos(rbeta * rad), c3 = std::cos(rgamma * rad);
  rvol = ra * rb * rc * std::sqrt(1.0f - c1 * c1 - c2 * c2 - c3 * c3 + 2.0f * c1 * c2 * c3);
}

}  // namespace indexing::vantrel04
