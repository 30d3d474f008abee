// Dense linear algebra of module math_gen: LU decomposition, substitution,
// determinants, inversion. The inner loops run down columns (column-major
// storage) and update elements independently, so that the compiler may use
// vector instructions without changing any rounding: every element sees the
// same sequence of operations as in the plain scalar formulation.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_kernels.h"

namespace crystlib::math_gen {

namespace {

using kernels::add_scaled;
using kernels::sub_scaled;
using kernels::work;

void set_error(const std::string& mess) {
  err_math_gen = true;
  err_mess_math_gen = mess;
}

// Copies the n by n block a (leading dimension lda) to c (leading dimension ldc).
void copy_block(const float* a, int lda, int n, float* c, int ldc) {
  for (int j = 0; j < n; ++j) std::memmove(c + std::size_t(j) * ldc, a + std::size_t(j) * lda, sizeof(float) * n);
}

// Determinant of a matrix whose LU factors are in c, with parity d: the sign
// of the pivots times the exponential of the sum of their logarithms, the sum
// held in 32 bits.
float log_pivot_determinant(const float* c, int ldc, int n, float d) {
  float sign = d;
  float logsum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float u = c[i + std::size_t(i) * ldc];
    if (u < 0.0f) sign = -sign;
    logsum += std::log(std::abs(u));
  }
  return sign * std::exp(logsum);
}

// Below this reciprocal condition an inverse in 32-bit reals has no
// correct digit left: the matrix counts as numerically singular.
constexpr double rcond_floor = std::numeric_limits<float>::epsilon();

// Row and column equilibration of the n by n block a: r(i) = 1/max_j |a(i,j)|,
// then c(j) = 1/max_i r(i)|a(i,j)|, so that every row and column of R A C has
// largest element 1. Returns the 1-norm of R A C, or 0 for a zero row or
// column or an element that is not finite. The condition of R A C, not that
// of A, decides singularity: a matrix whose rows or columns merely differ in
// scale (the normal matrix of parameters in different units) inverts as well
// as its equilibrated form.
double equilibrate(const float* a, int lda, int n, double* r, double* c) {
  for (int i = 0; i < n; ++i) r[i] = 0.0;
  for (int j = 0; j < n; ++j) {
    const float* aj = a + std::size_t(j) * lda;
    for (int i = 0; i < n; ++i) r[i] = std::max(r[i], double(std::abs(aj[i])));
  }
  for (int i = 0; i < n; ++i) {
    if (!(r[i] > 0.0) || !std::isfinite(r[i])) return 0.0;
    r[i] = 1.0 / r[i];
  }
  double norm = 0.0;
  for (int j = 0; j < n; ++j) {
    const float* aj = a + std::size_t(j) * lda;
    double m = 0.0, sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const double v = r[i] * std::abs(aj[i]);
      m = std::max(m, v);
      sum += v;
    }
    if (!(m > 0.0)) return 0.0;
    c[j] = 1.0 / m;
    norm = std::max(norm, sum * c[j]);
  }
  return norm;
}

// True when the inverse ainv (leading dimension ldi) of the matrix whose
// equilibration equilibrate gave (r, c, norm) has an element that is not
// finite, or the reciprocal condition 1/(|R A C|_1 |(R A C)^-1|_1) of the
// equilibrated matrix is below rcond_floor. (R A C)^-1 = C^-1 A^-1 R^-1.
bool ill_conditioned(const float* ainv, int ldi, int n, const double* r, const double* c, double norm) {
  if (!(norm > 0.0)) return true;
  double inorm = 0.0;
  for (int j = 0; j < n; ++j) {
    const float* bj = ainv + std::size_t(j) * ldi;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::abs(double(bj[i])) / c[i];
    if (!std::isfinite(sum)) return true;
    inorm = std::max(inorm, sum / r[j]);
  }
  return !(1.0 / (norm * inorm) >= rcond_floor);
}

// x := A^-1 x, with the factors of P A = L U in a and the row exchanged with
// row j at step j in pv(j) (0-based), in 64-bit arithmetic.
void solve_factors(const float* a, int lda, int n, const int* pv, double* x) {
  for (int i = 0; i < n; ++i) std::swap(x[i], x[pv[i]]);
  for (int j = 0; j < n; ++j) {
    const float* aj = a + std::size_t(j) * lda;
    const double xj = x[j];
    for (int i = j + 1; i < n; ++i) x[i] -= aj[i] * xj;
  }
  for (int j = n - 1; j >= 0; --j) {
    const float* aj = a + std::size_t(j) * lda;
    x[j] /= aj[j];
    const double xj = x[j];
    for (int i = 0; i < j; ++i) x[i] -= aj[i] * xj;
  }
}

// x := A^-T x with the same factors: A^T = U^T L^T P.
void solve_factors_transposed(const float* a, int lda, int n, const int* pv, double* x) {
  for (int j = 0; j < n; ++j) {
    const float* aj = a + std::size_t(j) * lda;
    double s = x[j];
    for (int i = 0; i < j; ++i) s -= aj[i] * x[i];
    x[j] = s / aj[j];
  }
  for (int j = n - 1; j >= 0; --j) {
    const float* aj = a + std::size_t(j) * lda;
    double s = x[j];
    for (int i = j + 1; i < n; ++i) s -= aj[i] * x[i];
    x[j] = s;
  }
  for (int i = n - 1; i >= 0; --i) std::swap(x[i], x[pv[i]]);
}

// Estimate of the 1-norm of (R A C)^-1 = C^-1 A^-1 R^-1 from the factors of
// A (Hager's method with Higham's refinements: at most five steps of the
// power method on the dual norm, then an alternating test vector). A lower
// bound, nearly always within a factor of three of the true norm.
double inverse_norm_estimate(const float* a, int lda, int n, const int* pv, const double* r, const double* c) {
  std::vector<double> x(static_cast<std::size_t>(n), 1.0 / n);
  std::vector<double> y(static_cast<std::size_t>(n));
  auto apply = [&](std::vector<double>& v) {
    for (int i = 0; i < n; ++i) v[i] /= r[i];
    solve_factors(a, lda, n, pv, v.data());
    for (int i = 0; i < n; ++i) v[i] /= c[i];
  };
  auto apply_t = [&](std::vector<double>& v) {
    for (int i = 0; i < n; ++i) v[i] /= c[i];
    solve_factors_transposed(a, lda, n, pv, v.data());
    for (int i = 0; i < n; ++i) v[i] /= r[i];
  };
  auto norm1 = [&](const std::vector<double>& v) {
    double s = 0.0;
    for (double e : v) s += std::abs(e);
    return s;
  };
  double est = 0.0;
  for (int step = 0; step < 5; ++step) {
    y = x;
    apply(y);
    const double e = norm1(y);
    if (!std::isfinite(e)) return e;
    if (step > 0 && e <= est) break;
    est = e;
    for (int i = 0; i < n; ++i) y[i] = y[i] < 0.0 ? -1.0 : 1.0;
    apply_t(y);
    int jmax = 0;
    double zx = 0.0;
    for (int i = 0; i < n; ++i) {
      if (std::abs(y[i]) > std::abs(y[jmax])) jmax = i;
      zx += y[i] * x[i];
    }
    if (step > 0 && std::abs(y[jmax]) <= zx) break;
    std::fill(x.begin(), x.end(), 0.0);
    x[jmax] = 1.0;
  }
  for (int i = 0; i < n; ++i) x[i] = (i % 2 ? -1.0 : 1.0) * (1.0 + (n > 1 ? double(i) / (n - 1) : 0.0));
  apply(x);
  return std::max(est, 2.0 * norm1(x) / (3.0 * n));
}

}  // namespace

namespace {

// The decomposition of lu_decomp. estimate_condition: also test the estimated
// condition of a complete decomposition (invert_matrix, which measures the
// condition exactly from the inverse, does without).
CRYSTLIB_HOT void factor(float* a, int lda, int n, float& d, bool& singular, int* indx, bool estimate_condition) {
  d = 1.0f;
  singular = false;
  if (n <= 0) return;
  auto vv_store = work(3 * std::size_t(n));
  auto pv_store = std::make_unique_for_overwrite<int[]>(std::size_t(n));
  int* pv = pv_store.get();
  auto sc_store = std::make_unique_for_overwrite<double[]>(2 * std::size_t(n));
  double* rsc = sc_store.get();
  double* csc = rsc + n;
  // vv(i): the reciprocal scale of the row now at position i; cm(j): the
  // largest element of column j of the row-equilibrated matrix.
  float* __restrict vv = vv_store.get();
  float* __restrict scaled = vv + n;
  float* __restrict cm = scaled + n;
  auto col = [&](int j) { return a + std::size_t(j) * lda; };

  // Row scales: the largest magnitude of each row, gathered column by column.
  for (int i = 0; i < n; ++i) vv[i] = std::abs(a[i]);
  for (int k = 1; k < n; ++k) {
    const float* ak = col(k);
    for (int i = 0; i < n; ++i) vv[i] = std::max(vv[i], std::abs(ak[i]));
  }
  // A zero row (or one that is not finite) leaves nothing to pivot on.
  for (int i = 0; i < n; ++i)
    if (!(vv[i] > 0.0f) || !std::isfinite(vv[i])) {
      singular = true;
      return;
    }
  const double norm = equilibrate(a, lda, n, rsc, csc);
  if (!(norm > 0.0)) {  // a zero column
    singular = true;
    return;
  }
  for (int i = 0; i < n; ++i) vv[i] = 1.0f / vv[i];
  for (int j = 0; j < n; ++j) {
    const float* aj = col(j);
    float m = 0.0f;
    for (int i = 0; i < n; ++i) m = std::max(m, vv[i] * std::abs(aj[i]));
    cm[j] = m;
  }
  // A pivot counts as zero when, in the row-equilibrated matrix, it is not
  // above n rounding units of the largest element its column had (at the
  // start or in the rows of U above it): what is left of a dependent column
  // after elimination is rounding of that size, whatever the matrix's scale.
  const float pivot_floor = float(n) * std::numeric_limits<float>::epsilon();

  for (int j = 0; j < n; ++j) {
    float* aj = col(j);
    // Pivot: first row of largest scaled magnitude from row j on.
    for (int i = j; i < n; ++i) scaled[i] = vv[i] * std::abs(aj[i]);
    const int imax = j - 1 + imaxloc_r(std::span<const float>(scaled + j, std::size_t(n - j)));
    if (imax != j) {
      for (int k = 0; k < n; ++k) std::swap(col(k)[imax], col(k)[j]);
      d = -d;
      std::swap(vv[imax], vv[j]);
    }
    pv[j] = imax;
    if (indx) indx[j] = imax + 1;
    float ref = cm[j];
    for (int k = 0; k < j; ++k) ref = std::max(ref, vv[k] * std::abs(aj[k]));
    if (!(vv[j] * std::abs(aj[j]) > pivot_floor * ref) || !std::isfinite(aj[j])) {
      singular = true;
      aj[j] = lu_tiny;
      return;
    }
    const float rpiv = 1.0f / aj[j];
    const int m = n - j - 1;
    float* lj = aj + j + 1;
    for (int i = 0; i < m; ++i) lj[i] = lj[i] * rpiv;
    // Trailing block minus the outer product of column j and row j, formed
    // in place column by column (element for element the 32-bit products of
    // outerprod_sp, without a temporary matrix).
    for (int k = j + 1; k < n; ++k) {
      float* ak = col(k);
      sub_scaled(ak + j + 1, lj, ak[j], m);
    }
  }
  // No pivot vanished, but the rounding of a dependent column need not stay
  // below the pivot floor: the condition of the equilibrated matrix decides.
  if (!estimate_condition) return;
  const double inorm = inverse_norm_estimate(a, lda, n, pv, rsc, csc);
  if (!(1.0 / (norm * inorm) >= rcond_floor)) singular = true;
}

}  // namespace

void lu_decomp(float* a, int lda, int n, float& d, bool& singular, int* indx) {
  factor(a, lda, n, d, singular, indx, true);
}

void lu_decomp(farray<float, 2>& a, float& d, bool& singular, farray<int, 1>* indx) {
  const int n = a.size(1);
  if (a.size(2) != n) {
    d = 1.0f;
    singular = true;
    set_error(" LU_Decomp: the matrix is not square");
    return;
  }
  if (indx && indx->size() < n) indx->allocate(n);
  lu_decomp(a.data(), std::max(n, 1), n, d, singular, indx ? indx->data() : nullptr);
}

void lu_backsub(const float* a, int lda, int n, const int* indx, float* b) {
  auto at = [&](int i, int k) { return a[i + std::size_t(k) * lda]; };
  int ii = -1;
  for (int i = 0; i < n; ++i) {
    const int ll = indx[i] - 1;
    float s = b[ll];
    b[ll] = b[i];
    if (ii >= 0) {
      float sum = 0.0f;
      for (int k = ii; k < i; ++k) sum += at(i, k) * b[k];
      s = s - sum;
    } else if (s != 0.0f) {
      ii = i;
    }
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    float sum = 0.0f;
    for (int k = i + 1; k < n; ++k) sum += at(i, k) * b[k];
    b[i] = (b[i] - sum) / at(i, i);
  }
}

void lu_backsub(const farray<float, 2>& a, const farray<int, 1>& indx, farray<float, 1>& b) {
  const int n = a.size(1);
  if (a.size(2) != n || indx.size() < n || b.size() < n) {
    set_error(" LU_Backsub: the dimensions of the matrix, the permutation and the vector do not agree");
    return;
  }
  for (int i = 0; i < n; ++i)
    if (indx.data()[i] < 1 || indx.data()[i] > n) {
      set_error(" LU_Backsub: row permutation out of range");
      return;
    }
  lu_backsub(a.data(), std::max(n, 1), n, indx.data(), b.data());
}

float determinant(const float* a, int lda, int n) {
  if (n <= 0) return 1.0f;
  auto c = work(std::size_t(n) * n);
  copy_block(a, lda, n, c.get(), n);
  float d;
  bool singular;
  lu_decomp(c.get(), n, n, d, singular);
  if (singular) return 0.0f;
  return log_pivot_determinant(c.get(), n, n, d);
}

void determinant_r(const farray<float, 2>& a, int n, float& determ) {
  if (n > a.size(1) || n > a.size(2)) {
    determ = 0.0f;
    set_error(" Determinant_R: order larger than the matrix");
    return;
  }
  determ = determinant(a.data(), std::max(a.size(1), 1), n);
}

void determinant_c(const farray<std::complex<float>, 2>& a, int n, float& determ) {
  if (n > a.size(1) || n > a.size(2)) {
    determ = 0.0f;
    set_error(" Determinant_C: order larger than the matrix");
    return;
  }
  if (n <= 0) {
    determ = 1.0f;
    return;
  }
  const int n2 = 2 * n;
  auto r = work(std::size_t(n2) * n2);
  const int lda = a.size(1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::complex<float> z = a.data()[i + std::size_t(j) * lda];
      r[i + std::size_t(j) * n2] = z.real();
      r[i + n + std::size_t(j + n) * n2] = z.real();
      r[i + n + std::size_t(j) * n2] = z.imag();
      r[i + std::size_t(j + n) * n2] = -z.imag();
    }
  determ = determinant(r.get(), n2, n2);
}

// The inverse is formed for all right-hand sides at once. For the column of
// the identity whose 1 lands at position q after the row exchanges, the
// substitution of lu_backsub starts at q; so the solutions Y(:,q) for q =
// 1..n are computed together and column j of the inverse is Y(:,q) for the
// q that column j of the identity is moved to. Y is held transposed (Y(i,q)
// at t[q + i*ldt]) so that every update runs over contiguous storage, while
// each element receives exactly the sums, in the order, of lu_backsub.
CRYSTLIB_HOT void invert_matrix(const float* a, int lda, int n, float* b, int ldb, bool& singular, int* perm) {
  singular = false;
  if (n <= 0) return;
  const std::size_t nn = std::size_t(n) * n;
  auto store = work(2 * nn + std::size_t(n));
  float* c = store.get();
  float* tr = c + nn;
  float* __restrict s = tr + nn;
  auto istore = std::make_unique<int[]>(2 * std::size_t(n));
  int* indx = istore.get();
  int* rowof = indx + n;
  auto dstore = std::make_unique<double[]>(2 * std::size_t(n));
  double* rsc = dstore.get();
  double* csc = rsc + n;
  const double norm = equilibrate(a, lda, n, rsc, csc);
  copy_block(a, lda, n, c, n);

  float d;
  factor(c, n, n, d, singular, indx, false);
  if (perm) std::copy(indx, indx + n, perm);
  if (singular) {
    copy_block(c, n, n, b, ldb);
    return;
  }

  // rowof(q): the column of the identity whose 1 lands at position q.
  for (int q = 0; q < n; ++q) rowof[q] = q;
  for (int i = 0; i < n; ++i) std::swap(rowof[i], rowof[indx[i] - 1]);

  float* t = b;  // Y transposed, leading dimension ldb
  auto tcol = [&](int i) { return t + std::size_t(i) * ldb; };
  auto lu = [&](int i, int k) { return c[i + std::size_t(k) * n]; };

  // Forward pass: row i of Y is 0 before q = i, 1 at q = i, and
  // 0 - sum(L(i,k) Y(k,q), k = q..i-1) after it.
  for (int i = 0; i < n; ++i) {
    float* ti = tcol(i);
    std::fill(ti, ti + n, 0.0f);
    for (int k = 0; k < i; ++k) add_scaled(ti, tcol(k), lu(i, k), k + 1);
    for (int q = 0; q < i; ++q) ti[q] = 0.0f - ti[q];
    ti[i] = 1.0f;
  }
  // Backward pass: Y(i,:) = (Y(i,:) - sum(U(i,k) Y(k,:), k = i+1..n)) / U(i,i).
  for (int i = n - 1; i >= 0; --i) {
    std::fill(s, s + n, 0.0f);
    for (int k = i + 1; k < n; ++k) add_scaled(s, tcol(k), lu(i, k), n);
    float* ti = tcol(i);
    const float u = lu(i, i);
    for (int q = 0; q < n; ++q) ti[q] = (ti[q] - s[q]) / u;
  }
  // b(i, rowof(q)) = Y(i, q): transpose back through a second work matrix.
  copy_block(t, ldb, n, tr, n);
  for (int q = 0; q < n; ++q) {
    float* bj = b + std::size_t(rowof[q]) * ldb;
    for (int i = 0; i < n; ++i) bj[i] = tr[q + std::size_t(i) * n];
  }
  // An inverse too ill-conditioned to carry a correct digit is not one: b
  // gets the factors back, as for a vanishing pivot.
  if (ill_conditioned(b, ldb, n, rsc, csc, norm)) {
    singular = true;
    copy_block(c, n, n, b, ldb);
  }
}

void invert_matrix(const farray<float, 2>& a, farray<float, 2>& b, bool& singular, farray<int, 1>* perm) {
  const int n = a.size(1);
  if (a.size(2) != n) {
    singular = true;
    set_error(" Invert_Matrix: the matrix is not square");
    return;
  }
  if (&a != &b && (b.size(1) != n || b.size(2) != n)) b.allocate(n, n);
  if (perm && perm->size() < n) perm->allocate(n);
  invert_matrix(a.data(), std::max(n, 1), n, b.data(), std::max(n, 1), singular, perm ? perm->data() : nullptr);
}

CRYSTLIB_HOT void matinv(float* a, int lda, int n) {
  if (n <= 0) return;
  auto col = [&](int j) { return a + std::size_t(j) * lda; };
  auto at = [&](int i, int j) -> float& { return a[i + std::size_t(j) * lda]; };
  // Work storage: a copy of the matrix (restored when it proves singular) and
  // the pivot rows and columns of every step.
  auto save = work(std::size_t(n) * n);
  copy_block(a, lda, n, save.get(), n);
  auto piv = std::make_unique_for_overwrite<int[]>(2 * std::size_t(n));
  int* ik = piv.get();
  int* jk = ik + n;
  auto dstore = std::make_unique<double[]>(2 * std::size_t(n));
  double* rsc = dstore.get();
  double* csc = rsc + n;
  const double norm = equilibrate(a, lda, n, rsc, csc);
  auto fail = [&] {
    copy_block(save.get(), n, n, a, lda);
    set_error(" MatInv: singular matrix");
  };
  if (!(norm > 0.0)) return fail();

  for (int k = 0; k < n; ++k) {
    // Pivot: the largest magnitude of the block (k:n, k:n); among equal
    // magnitudes the last one in row-by-row order.
    float amax = 0.0f, mag = -1.0f;
    int pi = n - 1, pj = n - 1;
    for (int j = k; j < n; ++j) {
      const float* aj = col(j);
      for (int i = k; i < n; ++i) {
        const float v = std::abs(aj[i]);
        if (v > mag || (v == mag && (i > pi || (i == pi && j > pj)))) {
          mag = v;
          amax = aj[i];
          pi = i;
          pj = j;
        }
      }
    }
    if (!(mag > 0.0f) || !std::isfinite(mag)) return fail();
    ik[k] = pi;
    jk[k] = pj;
    if (pi > k)
      for (int j = 0; j < n; ++j) {
        const float t = at(k, j);
        at(k, j) = at(pi, j);
        at(pi, j) = -t;
      }
    if (pj > k) {
      float* ak = col(k);
      float* aj = col(pj);
      for (int i = 0; i < n; ++i) {
        const float t = ak[i];
        ak[i] = aj[i];
        aj[i] = -t;
      }
    }
    float* ak = col(k);
    for (int i = 0; i < n; ++i)
      if (i != k) ak[i] = -ak[i] / amax;
    for (int j = 0; j < n; ++j) {
      if (j == k) continue;
      float* aj = col(j);
      const float akj = aj[k];
      add_scaled(aj, ak, akj, k);
      add_scaled(aj + k + 1, ak + k + 1, akj, n - k - 1);
    }
    for (int j = 0; j < n; ++j)
      if (j != k) at(k, j) = at(k, j) / amax;
    at(k, k) = 1.0f / amax;
  }

  for (int k = n - 1; k >= 0; --k) {
    const int j = ik[k];
    if (j > k) {
      float* ak = col(k);
      float* aj = col(j);
      for (int i = 0; i < n; ++i) {
        const float t = ak[i];
        ak[i] = -aj[i];
        aj[i] = t;
      }
    }
    const int i = jk[k];
    if (i > k)
      for (int jj = 0; jj < n; ++jj) {
        const float t = at(k, jj);
        at(k, jj) = -at(i, jj);
        at(i, jj) = t;
      }
  }
  // Numerically singular: the inverse has no correct digit.
  if (ill_conditioned(a, lda, n, rsc, csc, norm)) fail();
}

void matinv(farray<float, 2>& a, int n) {
  if (n > a.size(1) || n > a.size(2)) {
    set_error(" MatInv: order larger than the matrix");
    return;
  }
  matinv(a.data(), std::max(a.size(1), 1), n);
}

}  // namespace crystlib::math_gen
