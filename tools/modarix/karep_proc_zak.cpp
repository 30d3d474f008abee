// Zak's construction of the irreducible representations of G_k over its
// composition series, the intertwining matrix of a self-conjugate
// representation, the complex elimination behind it, the phase arithmetic of
// the store, and the driver karep that leaves the results in turns.
#include <cmath>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"

namespace modarix::karep_proc {

namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

using cf = std::complex<float>;

namespace {
// Climbs the chain of subgroups left by little_group one generator at a time, turning the
// representations of a subgroup H into those of the next larger group. karep allocates and seeds
// the work store, then runs space_group, little_group and zak in that order; zak reads generation
// icur of the store and writes generation inew. A representation equal to its conjugate by the
// generator is extended, with unitrn supplying the matrix through gausz and getout when the
// dimension exceeds 1; otherwise its conjugates merge into one induced representation.
constexpr float two_pi = 6.2831853f;

// Rounding residue below 1e-6 becomes zero, so that cancelled entries of the system do not pass
// for pivots.
float clean(float x) { return std::fabs(x) < 1.0e-6f ? 0.0f : x; }
cf clean(cf c) { return {clean(c.real()), clean(c.imag())}; }

[[noreturn]] void stop_limit(const std::string& what) { throw crystlib::program_stop(" => " + what); }

// Modulus r and phase phi (24ths) as a complex number.
cf cplx(float r, float phi) {
  // One turn is 24, so phi = 6 gives i r and phi = 12 gives -r. Values outside [0, 24) work too,
  // which zak uses.
  const float a = two_pi * phi / 24.0f;
  return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace

void decmpl(cf c, float& modulus, float& phase) {
  const float re = c.real(), im = c.imag();
  const float r = std::sqrt(re * re + im * im);
  modulus = r;
  if (r == 0.0f) {
    phase = 0.0f;
    return;
  }
  // Rounding can push the cosine just past 1 or -1, where acos returns NaN. acos covers 0 to 12
  // only: -i first gives 6, and the sine test below turns it into 18.
  float q = re / r;
  if (q > 1.0f) q = 1.0f;
  if (q < -1.0f) q = -1.0f;
  float phi = std::acos(q) * 12.0f / 3.14159265f;
  // The sign of the imaginary part picks the half turn. The test is relative
  // to the modulus, so that a small number below the real axis keeps its
  // phase in (12, 24) as a large one does.
  if (std::fabs(r * std::sin(two_pi * phi / 24.0f) - im) > 0.1f * std::fmin(r, 1.0f)) phi = 24.0f - phi;
  phase = phi;
}

// The translation left over between two elements of equal rotation, as a phase. With k = (1/2, 0,
// 0) a difference of one period, 24, gives 12, a half turn; -24 gives 12 as well.
float expon(const vec3f& k, const elem& a, const elem& b) {
  float f = 0.0f;
  for (int i = 1; i <= 3; ++i) f += k(i) * static_cast<float>(a(i, 4) - b(i, 4));
  f = f - 24.0f * std::trunc(f / 24.0f);
  if (f < 0.0f) f += 24.0f;
  // A value just under 24 is taken as a zero blurred by rounding; otherwise equal phases would
  // compare as a whole turn apart.
  if (24.0f - f < 1.0e-4f) return 0.0f;
  return f;
}

float expon(const vec3f& k, const elem_list& a, int i, const elem_list& b, int j) { return expon(k, a(i), b(j)); }

namespace {

// Reduced row-echelon form of rows 1..n, columns 1..m; rank and pivot columns.
void gausz(system_type& a, int n, int m, int& rank, fvec<int, 9>& pivots) {
  // Pivots are compared relative to the largest entry of their row, so a row does not win by its
  // size alone. A zero row gets 1 to avoid dividing by zero.
  std::array<double, 45> scale{};
  rank = 0;
  for (int r = 1; r <= n; ++r) {
    double big = 0.0;
    for (int c = 1; c <= m; ++c) big = std::fmax(big, static_cast<double>(std::abs(a(r, c))));
    scale[static_cast<std::size_t>(r - 1)] = big > 0.0 ? 1.0 / big : 1.0;
  }
  for (int c = 1; c <= m; ++c) {
    int cand = 0;
    double best = -1.0;
    for (int r = rank + 1; r <= n; ++r) {
      const double v = static_cast<double>(std::abs(a(r, c))) * scale[static_cast<std::size_t>(r - 1)];
      if (v > best) {
        best = v;
        cand = r;
      }
    }
    // A column with no usable entry gets no pivot: it becomes a free unknown for getout, and rank
    // stays as it was.
    if (cand == 0 || best < 1.0e-6) continue;
    ++rank;
    pivots(rank) = c;
    if (cand != rank) {
      for (int col = c; col <= m; ++col) std::swap(a(cand, col), a(rank, col));
      std::swap(scale[static_cast<std::size_t>(cand - 1)], scale[static_cast<std::size_t>(rank - 1)]);
    }
    const cf piv = a(rank, c);
    for (int col = c; col <= m; ++col) a(rank, col) /= piv;
    // Columns run from right to left because a(r, c) is the factor for the whole row and must be
    // cleared last.
    for (int r = rank + 1; r <= n; ++r)
      for (int col = m; col >= c; --col) a(r, col) = clean(a(r, col) - a(r, c) * a(rank, col));
  }
  // Upward elimination from the last pivot row. Later pivot columns are skipped because earlier
  // passes have cleared them; column pc holds the factors and is zeroed at the end.
  for (int kk = rank; kk >= 2; --kk) {
    const int pc = pivots(kk);
    for (int col = pc + 1; col <= m; ++col) {
      bool is_pivot = false;
      for (int q = 1; q <= rank; ++q)
        if (pivots(q) == col) is_pivot = true;
      if (is_pivot) continue;
      for (int r = kk - 1; r >= 1; --r) a(r, col) = clean(a(r, col) - a(r, pc) * a(kk, col));
    }
    for (int r = 1; r <= kk - 1; ++r) a(r, pc) = cf{};
  }
}

// The first null-space vector reshaped into a d x d matrix U normalised on its
// first row, written into rows and columns 1..d. A system of full rank has no
// null vector: false, U untouched.
bool getout(system_type& a, int ncols, int rank, const fvec<int, 9>& pivots, int d) {
  int free_col = 0;
  for (int c = 1; c <= ncols && free_col == 0; ++c) {
    bool is_pivot = false;
    for (int q = 1; q <= rank; ++q)
      if (pivots(q) == c) is_pivot = true;
    if (!is_pivot) free_col = c;
  }
  if (free_col == 0) return false;
  // With this free unknown at -1 and the other free ones at 0, a pivot unknown x equals its row's
  // entry a in the free column, since the row reads x + a * (-1) = 0.
  std::array<cf, 9> x{};
  x[static_cast<std::size_t>(free_col - 1)] = cf(-1.0f, 0.0f);
  for (int r = 1; r <= rank; ++r) x[static_cast<std::size_t>(pivots(r) - 1)] = a(r, free_col);
  // The first d unknowns are row 1 of U. An intertwining matrix between unitary irreducible
  // representations is a multiple of a unitary one, so giving one row length 1 normalises the
  // whole of U.
  float s = 0.0f;
  for (int r = 1; r <= d; ++r) s += std::norm(x[static_cast<std::size_t>(r - 1)]);
  s = std::sqrt(s);
  if (s < 1.0e-6f) s = 1.0f;
  for (int r = 1; r <= d; ++r)
    for (int c = 1; c <= d; ++c) a(r, c) = x[static_cast<std::size_t>((r - 1) * d + c - 1)] / s;
  return true;
}

}  // namespace

void unitrn(int nq, int d, int l, const fvec<int, 8>& genpos, const step_tables& t, int icur,
            crystlib::fmat<float, 3, 3>& umod, crystlib::fmat<float, 3, 3>& uph, int& r0, int& c0, float& theta, int p) {
  if (d > Max_Extend_Dim)
    stop_limit("A self-conjugate representation of dimension " + std::to_string(d) +
               " cannot be extended: the intertwining matrix holds dimension 3 at most");
  if (nq > Max_H_Generators)
    stop_limit("More than 5 generators of a subgroup in the intertwining system: limit of the system");
  system_type sys;
  const int d2 = d * d;
  for (int q = 1; q <= nq; ++q) {
    // genpos(1) is the identity, so generator q of H sits at genpos(q+1). eqc is the slot of its
    // conjugate, whose leftover lattice translation enters X through iphase.
    const int eq = genpos(q + 1);
    const int eqc = t.iconj[2][static_cast<std::size_t>(eq)];
    cf X[3][3], Y[3][3];
    for (int a = 1; a <= d; ++a)
      for (int b = 1; b <= d; ++b) {
        float phi = std::fmod(static_cast<float>(t.iphase[2][static_cast<std::size_t>(eq)]) + rep2(a, b, l, eqc, icur) + 24.0f, 24.0f);
        X[a - 1][b - 1] = clean(cplx(rep1(a, b, l, eqc, icur), phi));
        Y[a - 1][b - 1] = clean(cplx(rep1(a, b, l, eq, icur), rep2(a, b, l, eq, icur)));
      }
    // Element (al, be) of U X - Y U = 0, with unknown U(al, c) in column (al-1)d + c. The terms
    // are accumulated because U(al, be) occurs in both products. For d = 2, three generators give
    // 12 equations in 4 unknowns.
    for (int al = 1; al <= d; ++al)
      for (int be = 1; be <= d; ++be) {
        const int row = (q - 1) * d2 + (al - 1) * d + be;
        for (int c = 1; c <= d; ++c) {
          sys(row, (al - 1) * d + c) += X[c - 1][be - 1];
          sys(row, (c - 1) * d + be) -= Y[al - 1][c - 1];
        }
      }
  }
  int rank = 0;
  fvec<int, 9> piv{};
  gausz(sys, nq * d2, d2, rank, piv);
  if (!getout(sys, d2, rank, piv, d)) {
    stop_limit("No intertwining matrix: the system of a self-conjugate representation has full rank");
  }
  cf U[3][3], P[3][3];
  for (int a = 1; a <= d; ++a)
    for (int c = 1; c <= d; ++c) U[a - 1][c - 1] = P[a - 1][c - 1] = sys(a, c);
  for (int m = 1; m <= p - 1; ++m) {
    cf N[3][3];
    for (int a = 0; a < d; ++a)
      for (int c = 0; c < d; ++c) {
        cf s{};
        for (int x = 0; x < d; ++x) s += U[a][x] * P[x][c];
        N[a][c] = s;
      }
    for (int a = 0; a < d; ++a)
      for (int c = 0; c < d; ++c) P[a][c] = N[a][c];
  }
  r0 = c0 = 0;
  theta = 0.0f;
  // U^p is proportional to D(g^p), so the phase of one non-zero element is enough to fix the phase
  // of U later.
  for (int a = 1; a <= d && r0 == 0; ++a)
    for (int c = 1; c <= d && r0 == 0; ++c) {
      float md, ph;
      decmpl(P[a - 1][c - 1], md, ph);
      if (md != 0.0f) {
        r0 = a;
        c0 = c;
        theta = ph;
      }
    }
  if (r0 == 0) stop_limit("The power of the intertwining matrix is null");
  for (int a = 1; a <= d; ++a)
    for (int c = 1; c <= d; ++c) decmpl(U[a - 1][c - 1], umod(a, c), uph(a, c));
}

namespace {

cf store(int r, int c, int l, int e, int gen) { return cplx(rep1(r, c, l, e, gen), rep2(r, c, l, e, gen)); }

void put(int r, int c, int l, int e, int gen, cf v) { decmpl(v, rep1(r, c, l, e, gen), rep2(r, c, l, e, gen)); }

// Last element j of H (1..nH) with the rotation of c; 0 when none.
int find_in_h(const elem& c, const elem_list& ops, int nH) {
  // A product may differ from the listed element by a lattice translation, so rotations alone are
  // compared; callers recover the difference as a phase with expon.
  int found = 0;
  for (int j = 1; j <= nH; ++j)
    if (same_rotation(c, ops(j))) found = j;
  return found;
}


// Zak's construction over the chain of ops (genpos, ngen, norder, ngen2).
// nord_out receives the order built, icur the generation of the results,
// nirr the counts of the two generations. Store limits stop the run.
void zak(const vec3f& k, const fvec<int, 8>& genpos, int ngen, int norder, int ngen2, const elem_list& ops,
         int& nord_out, int& icur, fvec<int, 2>& nirr) {
  nirr(1) = 1;
  drep(1, 1) = 1;
  ch1(1, 1, 1) = 1.0f;
  ch2(1, 1, 1) = 0.0f;
  icur = 1;
  int inew = 2;
  // ngen cannot tell the trivial group apart, since little_group sets it to 1 there.
  if (ngen2 == 0) {
    nord_out = 1;
    nirr(1) = 1;
    return;
  }
  step_tables t;
  std::array<int, Max_Store_Irreps + 1> ileft{};
  for (int i = 1; i <= ngen; ++i) {
    nirr(inew) = 0;
    // H is slots 1..nH, and the next group ends just before the next generator. With genpos = 1,
    // 2, 3, 5 and norder = 12 the orders go 1, 2, 4, 12 and p is 2, 2, 3. As p is at least 2, nH
    // stays within 24, the size of the step tables.
    const int nH = genpos(i + 1) - 1;
    nord_out = i == ngen ? norder : genpos(i + 2) - 1;
    const int p = nord_out / nH;
    if ((p != 2 && p != 3) || p * nH != nord_out)
      stop_limit("A step of the composition series of G_k has index " + std::to_string(nord_out) + "/" +
                 std::to_string(nH) + ": the induction takes indices 2 and 3");
    const elem& g = ops(genpos(i + 1));
    const elem ginv = inverse(g);
    const elem ginv2 = product(ginv, ginv);
    const elem g2 = product(g, g);
    for (int l = 1; l <= nirr(icur); ++l) ileft[static_cast<std::size_t>(l)] = 1;
    // Tabulates g^-(m-1) h g^(m-1) as a slot of H and a phase in whole 24ths. H must be normal in
    // the larger group; otherwise a conjugate has no slot and the run stops.
    for (int m = 2; m <= p; ++m)
      for (int h = 1; h <= nH; ++h) {
        const elem c = m == 2 ? product(ginv, product(ops(h), g)) : product(product(ginv2, ops(h)), g2);
        const int j = find_in_h(c, ops, nH);
        if (j == 0) stop_limit("A conjugate of an element of a subgroup of G_k is outside the subgroup");
        t.iconj[static_cast<std::size_t>(m)][static_cast<std::size_t>(h)] = j;
        t.iphase[static_cast<std::size_t>(m)][static_cast<std::size_t>(h)] = crystlib::nint(expon(k, c, ops(j)));
      }
    // g^p falls back into H, so its matrix is already known; both branches below use it to tie the
    // new generator to H.
    const elem gp = p == 2 ? g2 : product(g, g2);
    const int jp = find_in_h(gp, ops, nH);
    if (jp == 0) stop_limit("A power of a generator of G_k is outside its subgroup");
    const float phip = expon(k, gp, ops(jp));

    for (int l = 1; l <= nirr(icur); ++l) {
      // 0 means that an earlier l claimed this representation as a conjugate; using it again would
      // count the same induced representation twice.
      if (ileft[static_cast<std::size_t>(l)] == 0) continue;
      const int d = drep(l, icur);
      // Index 0 of iconj holds representation numbers, the indices from 1 on hold elements.
      t.iconj[1][0] = l;
      for (int m = 2; m <= p; ++m) {
        t.iconj[static_cast<std::size_t>(m)][0] = 0;
        for (int lp = l; lp <= nirr(icur); ++lp) {
          if (drep(lp, icur) != d) continue;
          bool agree = true;
          // A one-dimensional character is fixed by its values on generators, so the identity and
          // the i-1 generators of H suffice. Larger dimensions are compared on the whole of H.
          const int ntest = d == 1 ? i : nH;
          for (int it = 1; it <= ntest && agree; ++it) {
            const int e = d == 1 ? genpos(it) : it;
            const int ec = t.iconj[static_cast<std::size_t>(m)][static_cast<std::size_t>(e)];
            const float rho = ch1(l, ec, icur);
            float phi = std::fmod(ch2(l, ec, icur) + static_cast<float>(t.iphase[static_cast<std::size_t>(m)][static_cast<std::size_t>(e)]) + 24.0f, 24.0f);
            if (24.0f - phi < 1.0e-4f) phi = 0.0f;
            // The phase of a zero character has no meaning, so it is compared only where the
            // modulus is not zero.
            if (std::fabs(rho - ch1(lp, e, icur)) >= 1.0e-4f) agree = false;
            else if (std::fabs(rho) >= 1.0e-4f && std::fabs(phi - ch2(lp, e, icur)) >= 1.0e-4f) agree = false;
          }
          if (agree) {
            ileft[static_cast<std::size_t>(lp)] = 0;
            t.iconj[static_cast<std::size_t>(m)][0] = lp;
          }
        }
        if (t.iconj[static_cast<std::size_t>(m)][0] == 0)
          stop_limit("No conjugate found for a representation of a subgroup of G_k");
      }
      // With p prime the conjugates are either all l itself or p different representations, so m =
      // 2 decides the case.
      if (t.iconj[2][0] == l) {
        // Extension: p representations of the same dimension.
        crystlib::fmat<float, 3, 3> umod, uph;
        int r0 = 1, c0 = 1;
        float theta = 0.0f;
        if (d == 1) {
          umod(1, 1) = 1.0f;
          uph(1, 1) = 0.0f;
        } else {
          unitrn(i - 1, d, l, genpos, t, icur, umod, uph, r0, c0, theta, p);
        }
        for (int j = 1; j <= p; ++j) {
          const int n = nirr(inew) + 1;
          if (n > Max_Store_Irreps) stop_limit("More than 12 irreducible representations: limit of the store");
          nirr(inew) = n;
          drep(n, inew) = d;
          // From (e U)^p = D(g^p), compared at element (r0, c0), come p phases 24/p apart. A
          // twofold screw over H = {1} with k = 1/2 along its axis has phip = 12 and theta = 0, so
          // lambda is 6 and 18 and the generator gets i and -i. A plain twofold axis has phip = 0
          // and gets 1 and -1.
          const float lambda = (phip + rep2(r0, c0, l, jp, icur) + 24.0f * static_cast<float>(j - 1) - theta) / static_cast<float>(p);
          const cf e = cplx(1.0f, lambda);
          cf Dg[3][3];
          for (int a = 1; a <= d; ++a)
            for (int b = 1; b <= d; ++b) Dg[a - 1][b - 1] = e * cplx(umod(a, b), uph(a, b));
          // On H the new representation equals the old one. The copy must come first, since the
          // loop below starts from these matrices in generation inew.
          for (int h = 1; h <= nH; ++h) {
            ch1(n, h, inew) = ch1(l, h, icur);
            ch2(n, h, inew) = ch2(l, h, icur);
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= d; ++b) {
                rep1(a, b, n, h, inew) = rep1(a, b, l, h, icur);
                rep2(a, b, n, h, inew) = rep2(a, b, l, h, icur);
              }
          }
          // Slot m nH + h holds g^m h, so its matrix is D(g) times that of slot (m-1) nH + h. m
          // must rise, as each block is built from the one before.
          for (int m = 1; m <= p - 1; ++m)
            for (int h = 1; h <= nH; ++h) {
              const int e_new = m * nH + h, e_old = (m - 1) * nH + h;
              cf tr{};
              for (int a = 1; a <= d; ++a)
                for (int b = 1; b <= d; ++b) {
                  cf s{};
                  for (int x = 1; x <= d; ++x) s += Dg[a - 1][x - 1] * store(x, b, n, e_old, inew);
                  put(a, b, n, e_new, inew, s);
                  if (a == b) tr += s;
                }
              decmpl(tr, ch1(n, e_new, inew), ch2(n, e_new, inew));
            }
        }
      } else {
        // Induction: one representation of dimension p d.
        const int dd = p * d;
        // Since p is at least 2, passing this test keeps d within 3, the size of Dp.
        if (dd > Max_Dim) stop_limit("An induced representation of dimension " + std::to_string(dd) + " passes the limit of dimension 6");
        const int n = nirr(inew) + 1;
        if (n > Max_Store_Irreps) stop_limit("More than 12 irreducible representations: limit of the store");
        nirr(inew) = n;
        drep(n, inew) = dd;
        cf Dp[3][3];
        for (int a = 1; a <= d; ++a)
          for (int b = 1; b <= d; ++b) Dp[a - 1][b - 1] = cplx(rep1(a, b, l, jp, icur), phip + rep2(a, b, l, jp, icur));
        for (int h = 1; h <= nH; ++h) {
          t.iconj[1][static_cast<std::size_t>(h)] = h;
          t.iphase[1][static_cast<std::size_t>(h)] = 0;
          // This generation of the store may still hold matrices from two steps back, so the
          // blocks off the diagonal must be cleared.
          for (int a = 1; a <= dd; ++a)
            for (int b = 1; b <= dd; ++b) rep1(a, b, n, h, inew) = rep2(a, b, n, h, inew) = 0.0f;
          cf tr{};
          // D(h) is block diagonal, with the matrix of the conjugate g^-(m-1) h g^(m-1) in block
          // m. For p = 3 and d = 1 the diagonal carries the three conjugate characters.
          for (int m = 1; m <= p; ++m) {
            const int hc = t.iconj[static_cast<std::size_t>(m)][static_cast<std::size_t>(h)];
            const float ph = static_cast<float>(t.iphase[static_cast<std::size_t>(m)][static_cast<std::size_t>(h)]);
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= d; ++b) {
                const int ra = (m - 1) * d + a, cb = (m - 1) * d + b;
                rep1(ra, cb, n, h, inew) = rep1(a, b, l, hc, icur);
                rep2(ra, cb, n, h, inew) = std::fmod(rep2(a, b, l, hc, icur) + ph, 24.0f);
                if (a == b) tr += store(ra, cb, n, h, inew);
              }
          }
          decmpl(tr, ch1(n, h, inew), ch2(n, h, inew));
        }
        for (int m = 1; m <= p - 1; ++m)
          for (int h = 1; h <= nH; ++h) {
            const int e_new = m * nH + h, e_old = (m - 1) * nH + h;
            // Multiplying by g shifts the blocks off the diagonal, so the character outside H is
            // zero without a sum.
            ch1(n, e_new, inew) = ch2(n, e_new, inew) = 0.0f;
            // Block row r+1 of the new matrix is block row r of the old one;
            // block row 1 is D_p times block row p of the old one.
            for (int r = 1; r <= p - 1; ++r)
              for (int a = 1; a <= d; ++a)
                for (int b = 1; b <= dd; ++b) {
                  rep1(r * d + a, b, n, e_new, inew) = rep1((r - 1) * d + a, b, n, e_old, inew);
                  rep2(r * d + a, b, n, e_new, inew) = rep2((r - 1) * d + a, b, n, e_old, inew);
                }
            // After p factors of g the shift has gone round once, and this factor makes the result
            // D(g^p) instead of the identity.
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= dd; ++b) {
                cf s{};
                for (int x = 1; x <= d; ++x) s += Dp[a - 1][x - 1] * store((p - 1) * d + x, b, n, e_old, inew);
                put(a, b, n, e_new, inew, s);
              }
          }
      }
    }
    // Swaps 1 and 2. After the last step icur names the generation just written, which karep
    // reads.
    icur = icur % 2 + 1;
    inew = inew % 2 + 1;
  }
}

}  // namespace

void karep(int lun, const vec3f& k, std::string_view klabel, std::string_view text, bool is_gen,
           std::optional<std::string_view> symbol) {
  rep1.allocate(6, 6, Max_Store_Irreps, Max_Elements, 2);
  rep2.allocate(6, 6, Max_Store_Irreps, Max_Elements, 2);
  ch1.allocate(Max_Store_Irreps, Max_Elements, 2);
  ch2.allocate(Max_Store_Irreps, Max_Elements, 2);
  drep.allocate(Max_Store_Irreps, 2);
  // The matrix of the trivial group, from which zak starts; zak sets the dimension and character
  // of that representation but not this element.
  rep1(1, 1, 1, 1, 1) = 1.0f;
  elem_list ops;
  ops(1) = identity_elem();
  un::write_record(lun, " ");
  un::write_record(lun, "  ");
  fvec<int, 8> sg_genpos{}, genpos{};
  int sg_ngen = 0, nsg = 0;
  elem_list sg_ops;
  space_group(lun, text, sg_genpos, sg_ngen, nsg, sg_ops, is_gen, symbol);
  std::string lat = crystlib::pad(SpG.SPG_latsy, 2);
  un::write_record(lun, " ");
  un::write_record(lun, " => The lattice symbol is " + lat);
  // little_group compares the centring with capital letters, so the symbol is raised to upper case
  // before it is passed on.
  lattice = crystlib::string_utilities::u_case(lat);
  un::write_record(lun, " ");
  un::write_record(lun, " ");
  un::write_record(lun, " The conventional k-vector is");
  ff::write_unit(lun, "(3(a,f9.5))", {"   ", k(1), "   ", k(2), "   ", k(3)});
  un::write_record(lun, " ");
  int ngen = 0, norder = 0, ngen2 = 0;
  little_group(lun, lattice, klabel, k, nsg, sg_ops, genpos, ngen, norder, ngen2, ops);
  int nord_out = 0, icur = 1;
  fvec<int, 2> nirr{};
  zak(k, genpos, ngen, norder, ngen2, ops, nord_out, icur, nirr);
  un::write_record(lun, "");
  un::write_record(lun, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + crystlib::pad(klabel, 2));
  un::write_record(lun, "");
  for (int j = 1; j <= nord_out; ++j) {
    std::string t;
    cs::get_symsymbi(rot_of(ops(j)), tr_of(ops(j)), t);
    ff::write_unit(lun, "(a,i2,a,a)", {"  Operator of Gk Number(", j, "): ", crystlib::cut(t, 40)});
  }
  nirreps = nirr(icur);
  if (nirreps > Max_Result_Irreps) stop_limit("More than 24 irreducible representations: limit of the results");
  ng = nord_out;
  irrep_mod.allocate(6, 6, Max_Result_Irreps, Max_Elements);
  irrep_phase.allocate(6, 6, Max_Result_Irreps, Max_Elements);
  irrep_dim = {};
  for (int i = 1; i <= nirreps; ++i) irrep_dim(i) = drep(i, icur);
  for (int j = 1; j <= ng; ++j) {
    // ops(1) has no translation, so the difference is t_j itself: 12 along an axis with k = 1/2
    // gives 6, stored as 0.25 turn.
    op_phase(j) = expon(k, ops, j, ops, 1) / 24.0f;
    rot_k(j) = rot_of(ops(j));
    tr_k(j) = tr_of(ops(j));
    opname_k(j) = ff::write("(a,i2,a)", {"SYMM_K(", j, ")"});
    // Whole 6 x 6 blocks are copied as they stand in the store; elements beyond irrep_dim(i) carry
    // no meaning for a reader.
    for (int i = 1; i <= nirreps; ++i)
      for (int c = 1; c <= 6; ++c)
        for (int r = 1; r <= 6; ++r) {
          irrep_mod(r, c, i, j) = rep1(r, c, i, j, icur);
          irrep_phase(r, c, i, j) = rep2(r, c, i, j, icur) / 24.0f;
        }
  }
  rep1.deallocate();
  rep2.deallocate();
  ch1.deallocate();
  ch2.deallocate();
  drep.deallocate();
}

}  // namespace modarix::karep_proc
