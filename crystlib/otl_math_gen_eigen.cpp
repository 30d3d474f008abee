// Symmetric eigenproblem of module math_gen: Householder tridiagonalisation,
// implicit-shift QL iteration, sorting and the diagonalisation drivers.
//
// The reduction works on the lower triangle, stored column-major: the
// symmetric matrix-vector product and the rank-2 update of every step run
// down the columns of that triangle, and the row of the current reflection is
// gathered once into a contiguous vector. Sums are formed in 32 bits with
// eight interleaved partial sums (a fixed order, so results do not depend on
// the compiler).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_kernels.h"

namespace crystlib::math_gen {

namespace {

using kernels::add_scaled;
using kernels::work;

// A later error overwrites the message of an earlier one; the flag stays set until
// init_err_mathgen is called.
void set_error(const std::string& mess) {
  err_math_gen = true;
  err_mess_math_gen = mess;
}

// Sum of x(i)*y(i), i < m, in eight interleaved partial sums.
CRYSTLIB_HOT float dot(const float* __restrict x, const float* __restrict y, int m) {
  float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int i = 0;
  for (; i + 8 <= m; i += 8)
    for (int k = 0; k < 8; ++k) acc[k] += x[i + k] * y[i + k];
  float s = ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
  // Takes the elements left over from the blocks of eight: for m = 10, the last two. A length of
  // zero skips both loops and returns 0, which householder relies on at the last row of each
  // column.
  for (; i < m; ++i) s += x[i] * y[i];
  return s;
}

// Householder reduction shared by tred1 (vecs false) and tred2 (vecs true).
CRYSTLIB_HOT void householder(float* a, int lda, int n, float* d, float* e, bool vecs) {
  if (n <= 0) return;
  auto col = [&](int j) { return a + std::size_t(j) * lda; };
  auto at = [&](int i, int j) -> float& { return a[i + std::size_t(j) * lda]; };
  auto wstore = work(std::size_t(n));
  float* __restrict w = wstore.get();

  // Rows are reduced from the last upwards. Step i clears row i left of its subdiagonal element
  // and changes only the leading i by i block, so rows already reduced stay as they are.
  for (int i = n - 1; i >= 1; --i) {
    const int l = i - 1;  // the reflection acts on rows and columns 0..l
    const int m = i;      // their number
    float h = 0.0f;
    bool reflect = false;
    float scale = 0.0f;
    // For i = 1 the row has a single element beside the diagonal and is already tridiagonal, so no
    // reflection is built.
    if (l > 0) {
      for (int k = 0; k < m; ++k) w[k] = at(i, k);
      for (int k = 0; k < m; ++k) scale += std::abs(w[k]);
      reflect = std::abs(scale) > eigen_tol;
    }
    // With no reflection h stays 0, and the accumulation below reads that as nothing to apply.
    if (!reflect) {
      e[i] = at(i, l);
    } else {
      // Dividing by the sum of magnitudes keeps the squares in h in range; e(i) is multiplied back
      // by scale.
      const float rs = 1.0f / scale;
      for (int k = 0; k < m; ++k) w[k] = w[k] * rs;
      h = dot(w, w, m);
      float f = w[l];
      // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. For the row
      // (3, 4): scale = 7, h = 25/49, g = -5/7, e(i) = -5, and h becomes 45/49, half the squared
      // length of the vector (3/7, 9/7).
      const float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e[i] = scale * g;
      h = h - f * g;
      w[l] = f - g;
      // The reflection vector is kept in row i, where the accumulation of Q picks it up again.
      for (int k = 0; k < m; ++k) at(i, k) = w[k];
      const float u = 1.0f / h;
      if (vecs) {
        // Column i above the diagonal is free, as the reduction reads only the lower triangle; it
        // keeps the vector divided by h for the accumulation.
        float* ci = col(i);
        for (int j = 0; j < m; ++j) ci[j] = u * w[j];
      }
      // e(j) = u * (A w)(j), A symmetric from its lower triangle: column k
      // gives A(k:l,k) w(k) to rows k..l and A(k+1:l,k).w(k+1:l) to row k.
      std::fill(e, e + m, 0.0f);
      // Elements 0..l of e serve as work space here; their final values are set by the later
      // steps, and e(i) lies just outside the range.
      for (int k = 0; k < m; ++k) {
        const float* ck = col(k);
        const float below = dot(ck + k + 1, w + k + 1, l - k);
        add_scaled(e + k + 1, ck + k + 1, w[k], l - k);
        e[k] = e[k] + ck[k] * w[k] + below;
      }
      for (int j = 0; j < m; ++j) e[j] = u * e[j];
      f = dot(e, w, m);
      // Subtracting this multiple of w turns e into the vector that lets the two-sided reflection
      // be written as the symmetric rank-2 update below.
      const float hh = f / (h + h);
      for (int j = 0; j < m; ++j) e[j] = e[j] - hh * w[j];
      // A(j,k) = A(j,k) - w(j) e(k) - e(j) w(k) on the lower triangle.
      for (int k = 0; k < m; ++k) {
        float* __restrict ck = col(k);
        const float ek = e[k], wk = w[k];
        for (int j = k; j < m; ++j) ck[j] = ck[j] - w[j] * ek - e[j] * wk;
      }
    }
    // Temporary: h marks whether step i made a reflection, until the diagonal replaces it below.
    d[i] = h;
  }

  if (!vecs) {
    e[0] = 0.0f;
    for (int i = 0; i < n; ++i) d[i] = at(i, i);
    return;
  }
  // Accumulation of the transformation Q.
  d[0] = 0.0f;
  e[0] = 0.0f;
  // Runs upwards, opposite to the reduction: at step i the leading i by i block already holds the
  // product of the smaller reflections, and reflection i is applied to it from the left.
  for (int i = 0; i < n; ++i) {
    if (std::abs(d[i]) > eigen_tol && i > 0) {
      for (int k = 0; k < i; ++k) w[k] = at(i, k);
      const float* ci = col(i);
      for (int j = 0; j < i; ++j) {
        float* cj = col(j);
        const float g = dot(w, cj, i);
        add_scaled(cj, ci, -g, i);
      }
    }
    // The diagonal element must be saved before the 1 overwrites it. Row and column i then become
    // those of the identity, ready for the larger block of the next step.
    d[i] = at(i, i);
    at(i, i) = 1.0f;
    float* ci = col(i);
    for (int j = 0; j < i; ++j) {
      ci[j] = 0.0f;
      at(i, j) = 0.0f;
    }
  }
}

// Plane rotation of two columns of the eigenvector matrix.
CRYSTLIB_HOT inline void rotate(float* __restrict zi, float* __restrict zi1, float s, float c, int n) {
  for (int k = 0; k < n; ++k) {
    // The old value of zi1 is needed by both updates, so it is saved before being overwritten.
    const float f = zi1[k];
    zi1[k] = s * zi[k] + c * f;
    zi[k] = c * zi[k] - s * f;
  }
}

// QL iteration shared by tqli1 (z null) and tqli2.
void ql_implicit(float* d, float* e, int n, float* z, int ldz, const char* name) {
  // This also clears an error left by tred1 or tred2, so the caller has to test for that before
  // starting the iteration.
  init_err_mathgen();
  if (n < 1) return;
  // On entry e(i) couples rows i - 1 and i and e(0) is unused; after the shift e(i) couples i and
  // i + 1. The content of e is destroyed by the iteration.
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0f;
  const double tol = eigen_tol;

  for (int l = 0; l < n; ++l) {
    int iter = 0;
    for (;;) {
      // Looks for the first negligible coupling from l on, so that rows l..m form a block to be
      // treated alone. If m equals l, d(l) has converged.
      int m = l;
      for (; m < n - 1; ++m) {
        const double dd = std::abs(double(d[m])) + std::abs(double(d[m + 1]));
        // Apart from double rounding the expression comes back to |e(m)|, so the threshold is
        // absolute and not relative to the diagonal.
        if (std::abs((std::abs(double(e[m])) + dd) - dd) <= tol) break;
      }
      if (m == l) break;
      if (iter == tqli_max_sweeps) {
        // The break gives up on this eigenvalue only; the outer loop goes on with the next, and
        // the flag tells the caller that d(l) did not converge.
        set_error(std::string(" Too many iterations in ") + name);
        break;
      }
      ++iter;
      // e(l) is not negligible here, otherwise the search would have stopped at l, so the division
      // is defined.
      float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
      float r = float(std::sqrt(double(g) * g + 1.0));
      // g becomes d(m) minus the shift, the eigenvalue of the leading 2 by 2 block nearer d(l).
      // Giving r the sign of g avoids cancellation. For diagonal 1, 3 and coupling 1: g = 1, r =
      // 1.414, and the shift is 1 - 1/2.414 = 0.586.
      g = d[m] - d[l] + e[l] / (g + (g >= 0.0f ? r : -r));
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool restarted = false;
      // The rotations run from the bottom of the block up to l, each moving the unwanted element
      // one row higher; s, c, p and g carry over from one to the next.
      for (int i = m - 1; i >= l; --i) {
        const float f = s * e[i];
        const float b = c * e[i];
        r = float(std::sqrt(double(f) * f + double(g) * g));
        e[i + 1] = r;
        // A vanishing r leaves the rotation undefined. The pending p is taken off, the coupling is
        // cut at m, and the search restarts for the same l; the sweep still counts towards the
        // limit.
        if (std::abs(r) <= eigen_tol) {
          d[i + 1] = d[i + 1] - p;
          e[m] = 0.0f;
          restarted = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0f * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        // The eigenvectors get the same rotation as rows i and i + 1, so column j of z stays
        // paired with d(j). The values of d and e do not depend on whether z is given.
        if (z) rotate(z + std::size_t(i) * ldz, z + std::size_t(i + 1) * ldz, s, c, n);
      }
      if (restarted) continue;
      // Completes the sweep: the last p is still to be taken from d(l), and g is the new coupling
      // of l.
      d[l] = d[l] - p;
      e[l] = g;
      e[m] = 0.0f;
    }
  }
}

bool tred_fits(const farray<float, 2>& a, int n, const farray<float, 1>& d, const farray<float, 1>& e,
               const char* name) {
  // Runs before any element is touched, so on failure the arrays keep their content. A success
  // leaves an earlier error flag as it was.
  if (n > a.size(1) || n > a.size(2) || n > d.size() || n > e.size()) {
    set_error(std::string(" ") + name + ": order larger than the arrays");
    return false;
  }
  return true;
}

}  // namespace

void tred1(float* a, int lda, int n, float* d, float* e) { householder(a, lda, n, d, e, false); }
void tred2(float* a, int lda, int n, float* d, float* e) { householder(a, lda, n, d, e, true); }

void tred1(farray<float, 2>& a, int n, farray<float, 1>& d, farray<float, 1>& e) {
  if (tred_fits(a, n, d, e, "TRED1")) tred1(a.data(), std::max(a.size(1), 1), n, d.data(), e.data());
}
void tred2(farray<float, 2>& a, int n, farray<float, 1>& d, farray<float, 1>& e) {
  if (tred_fits(a, n, d, e, "TRED2")) tred2(a.data(), std::max(a.size(1), 1), n, d.data(), e.data());
}

void tqli1(float* d, float* e, int n) { ql_implicit(d, e, n, nullptr, 0, "TQLI1"); }
// z must hold the matrix left by tred2 to obtain eigenvectors of the full matrix; the identity
// gives those of the tridiagonal one.
void tqli2(float* d, float* e, int n, float* z, int ldz) { ql_implicit(d, e, n, z, ldz, "TQLI2"); }

void tqli1(farray<float, 1>& d, farray<float, 1>& e, int n) {
  if (n > d.size() || n > e.size()) {
    init_err_mathgen();
    set_error(" TQLI1: order larger than the arrays");
    return;
  }
  tqli1(d.data(), e.data(), n);
}
void tqli2(farray<float, 1>& d, farray<float, 1>& e, int n, farray<float, 2>& z) {
  if (n > d.size() || n > e.size() || n > z.size(1) || n > z.size(2)) {
    init_err_mathgen();
    set_error(" TQLI2: order larger than the arrays");
    return;
  }
  tqli2(d.data(), e.data(), n, z.data(), std::max(z.size(1), 1));
}

// Selection sort into descending order, with at most one exchange per position, which matters
// because each exchange may move a whole column.
void eigsrt(float* d, float* v, int ldv, int n, int io) {
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    float p = d[i];
    for (int j = i + 1; j < n; ++j)
      if (d[j] >= p) {
        // The test accepts equality, so the last of several equal values is taken: 2, 5, 5
        // exchanges the first and third elements.
        k = j;
        p = d[j];
      }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      if (io == 1) std::swap_ranges(v + std::size_t(i) * ldv, v + std::size_t(i) * ldv + n, v + std::size_t(k) * ldv);
    }
  }
}

void eigsrt(farray<float, 1>& d, farray<float, 2>& v, int n, int io) {
  // v is checked only when io is 1, as otherwise its elements are not accessed.
  if (n > d.size() || (io == 1 && (n > v.size(1) || n > v.size(2)))) {
    set_error(" EIGSRT: order larger than the arrays");
    return;
  }
  eigsrt(d.data(), v.data(), std::max(v.size(1), 1), n, io);
}

namespace {

// Eigenvalues (into d) and, when vecs, eigenvectors (columns of z) of the
// symmetric z(1:n,1:n), sorted from the largest down. e is work of n.
void symmetric_eigen(float* z, int n, float* d, float* e, bool vecs) {
  // The order is fixed: tred2 leaves the transformation in z, tqli2 rotates it into eigenvectors,
  // and the sort moves columns along with values. Without vectors, z is left overwritten by the
  // reduction.
  if (vecs) {
    tred2(z, n, n, d, e);
    tqli2(d, e, n, z, n);
    eigsrt(d, z, n, n, 1);
  } else {
    tred1(z, n, n, d, e);
    tqli1(d, e, n);
    eigsrt(d, z, n, n, 0);
  }
}

}  // namespace

void diagonalize_symm(const farray<float, 2>& a, int n, farray<float, 1>& e_val, farray<float, 2>* e_vect) {
  // Zeroed before the checks, so a dimension error returns zeros instead of values from an earlier
  // call.
  e_val.fill(0.0f);
  init_err_mathgen();
  if (n > a.size(1) || n > a.size(2)) {
    set_error(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
    return;
  }
  if (n <= 0) return;
  if (e_val.size() < n) e_val.allocate(n);
  // One buffer holds the n by n matrix followed by e: for n = 3, 12 floats with e starting at
  // offset 9.
  auto store = work(std::size_t(n) * n + n);
  float* z = store.get();
  float* e = z + std::size_t(n) * n;
  const int lda = a.size(1);
  // Copied column by column because the leading dimension of a may exceed n; the input stays
  // unchanged.
  for (int j = 0; j < n; ++j) std::memcpy(z + std::size_t(j) * n, a.data() + std::size_t(j) * lda, sizeof(float) * n);
  // If the iteration hits its sweep limit, the results are still copied out and only err_math_gen
  // tells the caller.
  symmetric_eigen(z, n, e_val.data(), e, e_vect != nullptr);
  if (e_vect) {
    // An array that is already large enough keeps its shape, and only its leading n by n block is
    // written.
    if (e_vect->size(1) < n || e_vect->size(2) < n) e_vect->allocate(n, n);
    const int ldv = e_vect->size(1);
    for (int j = 0; j < n; ++j)
      std::memcpy(e_vect->data() + std::size_t(j) * ldv, z + std::size_t(j) * n, sizeof(float) * n);
  }
}

void diagonalize_herm(const farray<std::complex<float>, 2>& a, int n, farray<float, 1>& e_val,
                      farray<std::complex<float>, 2>* e_vect) {
  e_val.fill(0.0f);
  init_err_mathgen();
  if (n > a.size(1) || n > a.size(2)) {
    set_error(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
    return;
  }
  if (n <= 0) return;
  if (e_val.size() < n) e_val.allocate(n);
  // The Hermitian matrix A + iB is solved as the real symmetric matrix with blocks A, -B over B, A
  // of order 2n. Its eigenvalues are those of the Hermitian matrix, each occurring twice.
  const int n2 = 2 * n;
  auto store = work(std::size_t(n2) * n2 + 2 * std::size_t(n2));
  float* z = store.get();
  float* d = z + std::size_t(n2) * n2;
  float* e = d + n2;
  const int lda = a.size(1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::complex<float> v = a.data()[i + std::size_t(j) * lda];
      z[i + std::size_t(j) * n2] = v.real();
      z[i + n + std::size_t(j + n) * n2] = v.real();
      z[i + n + std::size_t(j) * n2] = v.imag();
      z[i + std::size_t(j + n) * n2] = -v.imag();
    }
  symmetric_eigen(z, n2, d, e, e_vect != nullptr);
  // Sorting puts the two copies of each eigenvalue side by side, so every second one is taken: 3,
  // 3, 1, 1 gives 3, 1.
  for (int j = 0; j < n; ++j) e_val.data()[j] = d[2 * j];
  if (e_vect) {
    if (e_vect->size(1) < n || e_vect->size(2) < n) e_vect->allocate(n, n);
    const int ldv = e_vect->size(1);
    for (int j = 0; j < n; ++j) {
      // The upper half of the real vector supplies the real parts and the lower half the imaginary
      // parts.
      const float* zc = z + std::size_t(2 * j) * n2;
      for (int i = 0; i < n; ++i) e_vect->data()[i + std::size_t(j) * ldv] = {zc[i], zc[n + i]};
    }
  }
}

}  // namespace crystlib::math_gen
