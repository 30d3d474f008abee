// math_gen: singular value decomposition, rank and linear dependence.
//
// The decomposition works on the column-major storage directly: every
// Householder projection is a sequence of column dot products and every
// rank-one update a sequence of column axpy's, summed in the order of the
// array expressions they stand for, so no temporary matrix is formed. The
// rank and dependence tests only need the singular values and skip the
// accumulation of U and V, which leaves the values bit for bit unchanged.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::math_gen {

namespace {

constexpr int kMaxPasses = 500;

enum class svd_status { ok, no_convergence, not_finite };

// Decomposes the m x n matrix at a (leading dimension m). With vectors, a
// receives U and v (n x n, leading dimension n) receives V; without, only w
// is meaningful and v is not touched (may be null).
template <class T>
svd_status svd_core(T* a, int m, int n, T* w, T* v, bool vectors) {
  const T tiny = std::numeric_limits<T>::min();
  const std::size_t ms = static_cast<std::size_t>(m);
  const std::size_t ns = static_cast<std::size_t>(n);
  auto col = [&](int j) { return a + static_cast<std::size_t>(j - 1) * ms; };
  auto vcol = [&](int j) { return v + static_cast<std::size_t>(j - 1) * ns; };
  auto A = [&](int i, int j) -> T& { return col(j)[i - 1]; };

  std::vector<T> rv1(ns), tempn(ns), tempm(ms);
  T g = 0, scale = 0;
  int l = 0;

  // Householder reduction to upper bidiagonal form (diagonal in w,
  // superdiagonal in rv1).
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    rv1[i - 1] = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {
      T* ci = col(i);
      for (int k = i; k <= m; ++k) scale += std::fabs(ci[k - 1]);
      if (scale > tiny) {
        T s = 0;
        for (int k = i; k <= m; ++k) {
          ci[k - 1] /= scale;
          s += ci[k - 1] * ci[k - 1];
        }
        const T f = ci[i - 1];
        g = -sign(std::sqrt(s), f);
        const T h = f * g - s;
        ci[i - 1] = f - g;
        for (int j = l; j <= n; ++j) {
          const T* cj = col(j);
          T d = 0;
          for (int k = i; k <= m; ++k) d += ci[k - 1] * cj[k - 1];
          tempn[j - 1] = d / h;
        }
        for (int j = l; j <= n; ++j) {
          T* cj = col(j);
          const T t = tempn[j - 1];
          for (int k = i; k <= m; ++k) cj[k - 1] += ci[k - 1] * t;
        }
        for (int k = i; k <= m; ++k) ci[k - 1] *= scale;
      }
    }
    w[i - 1] = scale * g;
    g = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (int j = l; j <= n; ++j) scale += std::fabs(A(i, j));
      if (scale > tiny) {
        T s = 0;
        for (int j = l; j <= n; ++j) {
          T& x = A(i, j);
          x /= scale;
          s += x * x;
        }
        const T f = A(i, l);
        g = -sign(std::sqrt(s), f);
        const T h = f * g - s;
        A(i, l) = f - g;
        for (int j = l; j <= n; ++j) rv1[j - 1] = A(i, j) / h;
        // tempm(l:m) = a(l:m, l:n) . a(i, l:n), column by column.
        for (int k = l; k <= m; ++k) tempm[k - 1] = 0;
        for (int j = l; j <= n; ++j) {
          const T* cj = col(j);
          const T aij = cj[i - 1];
          for (int k = l; k <= m; ++k) tempm[k - 1] += cj[k - 1] * aij;
        }
        for (int j = l; j <= n; ++j) {
          T* cj = col(j);
          const T r = rv1[j - 1];
          for (int k = l; k <= m; ++k) cj[k - 1] += tempm[k - 1] * r;
        }
        for (int j = l; j <= n; ++j) A(i, j) *= scale;
      }
    }
  }

  // Norm of the bidiagonal form for the negligibility tests. A non-finite
  // norm would make every test pass (infinity) or none (NaN): the matrix is
  // then reported instead of decomposed into meaningless values.
  T anorm = 0;
  for (int i = 0; i < n; ++i) {
    const T t = std::fabs(w[i]) + std::fabs(rv1[i]);
    if (!std::isfinite(t)) return svd_status::not_finite;
    if (t > anorm) anorm = t;
  }

  if (vectors) {
    // Accumulation of the right-hand transformations into V.
    // Row i of a is read once into a contiguous buffer.
    std::vector<T> rowbuf(ns);
    T* rb = rowbuf.data();
    for (int i = n; i >= 1; --i) {
      if (i < n) {
        if (std::fabs(g) > tiny) {
          const T ail = A(i, l);
          T* vi = vcol(i);
          for (int j = l; j <= n; ++j) {
            rb[j - 1] = A(i, j);
            vi[j - 1] = (rb[j - 1] / ail) / g;
          }
          for (int j = l; j <= n; ++j) {
            const T* vj = vcol(j);
            T d = 0;
            for (int k = l; k <= n; ++k) d += rb[k - 1] * vj[k - 1];
            tempn[j - 1] = d;
          }
          for (int j = l; j <= n; ++j) {
            T* vj = vcol(j);
            const T t = tempn[j - 1];
            for (int k = l; k <= n; ++k) vj[k - 1] += vi[k - 1] * t;
          }
        }
        T* vi = vcol(i);
        for (int j = l; j <= n; ++j) {
          vcol(j)[i - 1] = 0;
          vi[j - 1] = 0;
        }
      }
      vcol(i)[i - 1] = 1;
      g = rv1[i - 1];
      l = i;
    }

    // Accumulation of the left-hand transformations into U (over a).
    for (int i = (m < n ? m : n); i >= 1; --i) {
      l = i + 1;
      g = w[i - 1];
      for (int j = l; j <= n; ++j) A(i, j) = 0;
      T* ci = col(i);
      if (std::fabs(g) > tiny) {
        g = T(1) / g;
        for (int j = l; j <= n; ++j) {
          const T* cj = col(j);
          T d = 0;
          for (int k = l; k <= m; ++k) d += ci[k - 1] * cj[k - 1];
          tempn[j - 1] = (d / ci[i - 1]) * g;
        }
        for (int j = l; j <= n; ++j) {
          T* cj = col(j);
          const T t = tempn[j - 1];
          for (int k = i; k <= m; ++k) cj[k - 1] += ci[k - 1] * t;
        }
        for (int k = i; k <= m; ++k) ci[k - 1] *= g;
      } else {
        for (int k = i; k <= m; ++k) ci[k - 1] = 0;
      }
      ci[i - 1] += T(1);
    }
  }

  // Plane rotation of columns p and q of an array with len rows.
  auto rotate = [](T* cp, T* cq, int len, T c, T s) {
    for (int r = 0; r < len; ++r) {
      const T t = cp[r];
      cp[r] = t * c + cq[r] * s;
      cq[r] = -t * s + cq[r] * c;
    }
  };

  // Diagonalisation of the bidiagonal form, one singular value at a time.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= kMaxPasses; ++its) {
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1(1) is always zero, so the search stops at l = 1 at the latest.
        if (l == 1 || std::fabs(rv1[l - 1]) + anorm == anorm) break;
        if (std::fabs(w[nm - 1]) + anorm == anorm) {
          // w(nm) is negligible: cancel rv1(l) by rotations from the left.
          T c = 0, s = 1;
          for (int i = l; i <= k; ++i) {
            const T f = s * rv1[i - 1];
            rv1[i - 1] = c * rv1[i - 1];
            if (std::fabs(f) + anorm == anorm) break;
            g = w[i - 1];
            T h = pythag(f, g);
            w[i - 1] = h;
            h = T(1) / h;
            c = g * h;
            s = -(f * h);
            if (vectors) rotate(col(nm), col(i), m, c, s);
          }
          break;
        }
      }
      T z = w[k - 1];
      if (l == k) {
        // Converged; a negative value is made positive with its column of V.
        if (z < 0) {
          w[k - 1] = -z;
          if (vectors) {
            T* vk = vcol(k);
            for (int r = 0; r < n; ++r) vk[r] = -vk[r];
          }
        }
        break;
      }
      if (its == kMaxPasses) return svd_status::no_convergence;
      // Shift from the bottom 2 x 2 minor.
      T x = w[l - 1];
      nm = k - 1;
      T y = w[nm - 1];
      g = rv1[nm - 1];
      T h = rv1[k - 1];
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
      g = pythag(f, T(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      // QR sweep.
      T c = 1, s = 1;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i - 1];
        y = w[i - 1];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j - 1] = z;
        c = f / z;
        s = h / z;
        f = (x * c) + (g * s);
        g = -(x * s) + (g * c);
        h = y * s;
        y = y * c;
        if (vectors) rotate(vcol(j), vcol(i), n, c, s);
        z = pythag(f, h);
        w[j - 1] = z;
        if (std::fabs(z) > tiny) {
          z = T(1) / z;
          c = f * z;
          s = h * z;
        }
        f = (c * g) + (s * y);
        x = -(s * g) + (c * y);
        if (vectors) rotate(col(j), col(i), m, c, s);
      }
      rv1[l - 1] = 0;
      rv1[k - 1] = f;
      w[k - 1] = x;
    }
  }
  return svd_status::ok;
}

template <class T>
struct svd_names;
template <>
struct svd_names<double> {
  static constexpr const char* shape = " => Physical dimensions of arguments in SVDcmp_dp are not compatible";
  static constexpr const char* convergence = " => SVDcmp_dp: convergence not reached !";
  static constexpr const char* finite = " => SVDcmp_dp: non-finite values in the matrix";
};
template <>
struct svd_names<float> {
  static constexpr const char* shape = " => Physical dimensions of arguments in SVDcmp_sp are not compatible";
  static constexpr const char* convergence = " => SVDcmp_sp: convergence not reached !";
  static constexpr const char* finite = " => SVDcmp_sp: non-finite values in the matrix";
};

template <class T>
bool report(svd_status st) {
  if (st == svd_status::ok) return true;
  err_math_gen = true;
  err_mess_math_gen = st == svd_status::no_convergence ? svd_names<T>::convergence : svd_names<T>::finite;
  return false;
}

template <class T>
void svdcmp_t(farray<T, 2>& a, farray<T, 1>& w, farray<T, 2>& v) {
  init_err_mathgen();
  const int m = a.size(1);
  const int n = a.size(2);
  if (w.size() != n || v.size(1) != n || v.size(2) != n) {
    err_math_gen = true;
    err_mess_math_gen = svd_names<T>::shape;
    return;
  }
  report<T>(svd_core(a.data(), m, n, w.data(), v.data(), true));
}

// Rank of the m x n matrix held in work, which is overwritten.
template <class T>
int rank_of_work(std::vector<T>& work, int m, int n, T tol) {
  init_err_mathgen();
  std::vector<T> w(static_cast<std::size_t>(n));
  if (!report<T>(svd_core<T>(work.data(), m, n, w.data(), nullptr, false))) return 0;
  int r = 0;
  for (const T x : w)
    if (x > tol) ++r;
  return r;
}

template <class T>
void rank_t(const farray<T, 2>& a, T tol, int& r) {
  std::vector<T> work(a.begin(), a.end());
  r = rank_of_work(work, a.size(1), a.size(2), tol);
}

}  // namespace

void svdcmp_dp(farray<double, 2>& a, farray<double, 1>& w, farray<double, 2>& v) { svdcmp_t(a, w, v); }
void svdcmp_sp(farray<float, 2>& a, farray<float, 1>& w, farray<float, 2>& v) { svdcmp_t(a, w, v); }
void rank_sp(const farray<float, 2>& a, float tol, int& r) { rank_t(a, tol, r); }
void rank_dp(const farray<double, 2>& a, double tol, int& r) { rank_t(a, tol, r); }

namespace {

constexpr double kDependenceTol = 1.0E-6;

enum class dep_test { rows, columns, done };

struct dep_messages {
  const char* dimension;
  const char* incompatible;
};

// Common checks of the dependence tests: clears the error state, sets info
// true and tells which test applies; done when the answer (or an error) is
// already known.
template <class A, class B>
dep_test choose_test(const A& a, int na, const B& b, int nb, int mb, bool& info, const dep_messages& mess) {
  info = true;
  init_err_mathgen();
  if (nb < 0 || mb < 0 || na < 0 || nb > b.size(1) || mb > b.size(2) || na > a.size()) {
    err_math_gen = true;
    err_mess_math_gen = mess.dimension;
    return dep_test::done;
  }
  if (na == mb) return nb + 1 > mb ? dep_test::done : dep_test::rows;
  if (na == nb) return mb + 1 > nb ? dep_test::done : dep_test::columns;
  err_math_gen = true;
  err_mess_math_gen = mess.incompatible;
  return dep_test::done;
}

// Rank of the order x order test matrix z against the full rank expected;
// info becomes false on independence. A failed decomposition leaves info
// true with the error set.
void decide(std::vector<double>& z, int order, int full, bool& info) {
  const int r = rank_of_work(z, order, order, kDependenceTol);
  if (err_math_gen) return;
  if (r == full) info = false;
}

template <class T>
void linear_dependent_real(const farray<T, 1>& a, int na, const farray<T, 2>& b, int nb, int mb, bool& info,
                           const dep_messages& mess) {
  const dep_test test = choose_test(a, na, b, nb, mb, info, mess);
  if (test == dep_test::done) return;
  const int mx = std::max(nb + 1, mb + 1);
  std::vector<double> z(static_cast<std::size_t>(mx) * static_cast<std::size_t>(mx), 0.0);
  auto Z = [&](int i, int j) -> double& { return z[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * mx]; };
  for (int j = 1; j <= mb; ++j)
    for (int i = 1; i <= nb; ++i) Z(i, j) = static_cast<double>(b(i, j));
  if (test == dep_test::rows) {
    for (int j = 1; j <= mb; ++j) Z(nb + 1, j) = static_cast<double>(a(j));
    decide(z, mx, std::min(mb, nb + 1), info);
  } else {
    for (int i = 1; i <= nb; ++i) Z(i, mb + 1) = static_cast<double>(a(i));
    decide(z, mx, std::min(nb, mb + 1), info);
  }
}

}  // namespace

void linear_dependentr(const farray<float, 1>& a, int na, const farray<float, 2>& b, int nb, int mb, bool& info) {
  static constexpr dep_messages mess = {" Linear_DependentR: Error in dimension of input matrix or vector",
                                        " Linear_DependentR: input dimension of vector incompatible with matrix"};
  linear_dependent_real(a, na, b, nb, mb, info, mess);
}

void linear_dependenti(const farray<int, 1>& a, int na, const farray<int, 2>& b, int nb, int mb, bool& info) {
  static constexpr dep_messages mess = {" Linear_DependentI: Error in dimension of input matrix or vector",
                                        " Linear_DependentI: input dimension of vector incompatible with matrix"};
  linear_dependent_real(a, na, b, nb, mb, info, mess);
}

void linear_dependentc(const farray<std::complex<float>, 1>& a, int na, const farray<std::complex<float>, 2>& b,
                       int nb, int mb, bool& info) {
  static constexpr dep_messages mess = {" Linear_DependentC: Error in dimension of input matrix or vector",
                                        " Linear_DependentC: input dimension of vector incompatible with matrix"};
  const dep_test test = choose_test(a, na, b, nb, mb, info, mess);
  if (test == dep_test::done) return;
  // A complex vector v stands for the real vectors (Re v, Im v) and
  // (-Im v, Re v), so the real rank is twice the complex rank.
  const int mx = std::max(nb + 1, mb + 1);
  const int order = 2 * mx;
  std::vector<double> z(static_cast<std::size_t>(order) * static_cast<std::size_t>(order), 0.0);
  auto Z = [&](int i, int j) -> double& {
    return z[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * order];
  };
  if (test == dep_test::rows) {
    for (int j = 1; j <= mb; ++j) {
      for (int i = 1; i <= nb; ++i) {
        const double re = b(i, j).real(), im = b(i, j).imag();
        Z(i, j) = re;
        Z(i, mb + j) = im;
        Z(nb + i, j) = -im;
        Z(nb + i, mb + j) = re;
      }
      const double re = a(j).real(), im = a(j).imag();
      Z(2 * nb + 1, j) = re;
      Z(2 * nb + 1, mb + j) = im;
      Z(2 * nb + 2, j) = -im;
      Z(2 * nb + 2, mb + j) = re;
    }
    decide(z, order, std::min(2 * mb, 2 * nb + 2), info);
  } else {
    for (int j = 1; j <= mb; ++j) {
      for (int i = 1; i <= nb; ++i) {
        const double re = b(i, j).real(), im = b(i, j).imag();
        Z(i, j) = re;
        Z(nb + i, j) = im;
        Z(i, mb + j) = -im;
        Z(nb + i, mb + j) = re;
      }
    }
    for (int i = 1; i <= nb; ++i) {
      const double re = a(i).real(), im = a(i).imag();
      Z(i, 2 * mb + 1) = re;
      Z(nb + i, 2 * mb + 1) = im;
      Z(i, 2 * mb + 2) = -im;
      Z(nb + i, 2 * mb + 2) = re;
    }
    decide(z, order, std::min(2 * nb, 2 * mb + 2), info);
  }
}

}  // namespace crystlib::math_gen
