// Small fixed-size vectors and matrices for 3x3 work (rotations, metrics,
// coordinates). Indices are 1-based like every numbered quantity of the suite:
// v(1..N), m(1..R, 1..C); storage is column-major, as in farray.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace crystlib {

// Storage is a plain array that starts zeroed, and N is part of the type, so vectors of different
// lengths do not mix in the operators. Arithmetic goes element by element over a; the binary + and
// - take their left operand by value and reuse the compound forms, leaving the caller's vector
// unchanged.
template <class T, int N>
struct fvec {
  std::array<T, N> a{};

  constexpr fvec() = default;
  // A short list leaves the remaining elements at T{}, and values past N are dropped without an
  // error: {1, 2} for N = 3 gives (1, 2, 0).
  constexpr fvec(std::initializer_list<T> l) {
    int k = 0;
    for (const T& x : l) {
      if (k < N) a[k++] = x;
    }
  }
  static constexpr fvec filled(T v) {
    fvec r;
    r.a.fill(v);
    return r;
  }

  // No range check: i must lie in 1..N, since v(0) would read a[-1].
  constexpr T& operator()(int i) { return a[i - 1]; }
  constexpr const T& operator()(int i) const { return a[i - 1]; }
  constexpr T* data() { return a.data(); }
  constexpr const T* data() const { return a.data(); }
  // The span refers to this object's own storage, so it must not outlive the vector.
  std::span<T> span() { return {a.data(), N}; }
  std::span<const T> span() const { return {a.data(), N}; }
  static constexpr int size() { return N; }
  constexpr auto begin() { return a.begin(); }
  constexpr auto end() { return a.end(); }
  constexpr auto begin() const { return a.begin(); }
  constexpr auto end() const { return a.end(); }

  // Equality where the element type has one (records of several fields may not).
  friend constexpr bool operator==(const fvec& x, const fvec& y)
    requires std::equality_comparable<T>
  {
    return x.a == y.a;
  }

  constexpr fvec& operator+=(const fvec& o) {
    for (int i = 0; i < N; ++i) a[i] += o.a[i];
    return *this;
  }
  constexpr fvec& operator-=(const fvec& o) {
    for (int i = 0; i < N; ++i) a[i] -= o.a[i];
    return *this;
  }
  // s is a copy, so v *= v(1) scales every element by the old v(1); a reference would change after
  // the first step.
  constexpr fvec& operator*=(T s) {
    for (int i = 0; i < N; ++i) a[i] *= s;
    return *this;
  }
  friend constexpr fvec operator+(fvec x, const fvec& y) { return x += y; }
  friend constexpr fvec operator-(fvec x, const fvec& y) { return x -= y; }
  friend constexpr fvec operator-(fvec x) {
    for (int i = 0; i < N; ++i) x.a[i] = -x.a[i];
    return x;
  }
  friend constexpr fvec operator*(fvec x, T s) { return x *= s; }
  friend constexpr fvec operator*(T s, fvec x) { return x *= s; }
  // Divides each element instead of multiplying by 1/s, which would be 0 for most integer
  // divisors; integer elements truncate toward zero, and s must then not be 0.
  friend constexpr fvec operator/(fvec x, T s) {
    for (int i = 0; i < N; ++i) x.a[i] /= s;
    return x;
  }
};

template <class T, int R, int C = R>
struct fmat {
  std::array<T, R * C> a{};  // column-major

  constexpr fmat() = default;
  // Values given row by row, as a matrix is written on paper.
  static constexpr fmat from_rows(std::initializer_list<T> l) {
    fmat m;
    int k = 0;
    for (const T& x : l) {
      if (k >= R * C) break;
      // k counts along the rows while storage runs down the columns: in a 3x3 matrix k = 5 is m(2,
      // 3), kept in a[7].
      m(k / C + 1, k % C + 1) = x;
      ++k;
    }
    return m;
  }
  static constexpr fmat identity() {
    // Checked only where identity() is used, so non-square matrices still compile.
    static_assert(R == C, "identity of a non-square matrix");
    fmat m;
    for (int i = 1; i <= R; ++i) m(i, i) = T(1);
    return m;
  }
  static constexpr fmat filled(T v) {
    fmat m;
    m.a.fill(v);
    return m;
  }

  // The column stride is R, not C: in a 2x3 matrix m(1, 3) is a[4]. Neither index is checked.
  constexpr T& operator()(int i, int j) { return a[(j - 1) * R + (i - 1)]; }
  constexpr const T& operator()(int i, int j) const { return a[(j - 1) * R + (i - 1)]; }
  constexpr T* data() { return a.data(); }
  constexpr const T* data() const { return a.data(); }
  std::span<T> span() { return {a.data(), R * C}; }
  std::span<const T> span() const { return {a.data(), R * C}; }
  static constexpr int rows() { return R; }
  static constexpr int cols() { return C; }

  // Returns a copy; writing to it does not change the matrix.
  constexpr fvec<T, C> row(int i) const {
    fvec<T, C> v;
    for (int j = 1; j <= C; ++j) v(j) = (*this)(i, j);
    return v;
  }
  constexpr fvec<T, R> col(int j) const {
    fvec<T, R> v;
    for (int i = 1; i <= R; ++i) v(i) = (*this)(i, j);
    return v;
  }

  friend constexpr bool operator==(const fmat& x, const fmat& y)
    requires std::equality_comparable<T>
  {
    return x.a == y.a;
  }

  constexpr fmat& operator+=(const fmat& o) {
    for (int i = 0; i < R * C; ++i) a[i] += o.a[i];
    return *this;
  }
  constexpr fmat& operator-=(const fmat& o) {
    for (int i = 0; i < R * C; ++i) a[i] -= o.a[i];
    return *this;
  }
  constexpr fmat& operator*=(T s) {
    for (int i = 0; i < R * C; ++i) a[i] *= s;
    return *this;
  }
  friend constexpr fmat operator+(fmat x, const fmat& y) { return x += y; }
  friend constexpr fmat operator-(fmat x, const fmat& y) { return x -= y; }
  friend constexpr fmat operator-(fmat x) {
    for (int i = 0; i < R * C; ++i) x.a[i] = -x.a[i];
    return x;
  }
  // Only scaling is spelled with *; the matrix product is matmul.
  friend constexpr fmat operator*(fmat x, T s) { return x *= s; }
  friend constexpr fmat operator*(T s, fmat x) { return x *= s; }
};

// Matrix product, accumulated in the element type (as Fortran's matmul).
template <class T, int R, int K, int C>
constexpr fmat<T, R, C> matmul(const fmat<T, R, K>& x, const fmat<T, K, C>& y) {
  // The result is built apart from x and y, so m = matmul(m, n) is sound. K is deduced from both
  // operands, so mismatched inner sizes do not compile.
  fmat<T, R, C> r;
  for (int j = 1; j <= C; ++j)
    for (int i = 1; i <= R; ++i) {
      T s{};
      for (int k = 1; k <= K; ++k) s += x(i, k) * y(k, j);
      r(i, j) = s;
    }
  return r;
}
template <class T, int R, int C>
constexpr fvec<T, R> matmul(const fmat<T, R, C>& m, const fvec<T, C>& v) {
  fvec<T, R> r;
  for (int i = 1; i <= R; ++i) {
    T s{};
    for (int k = 1; k <= C; ++k) s += m(i, k) * v(k);
    r(i) = s;
  }
  return r;
}
// Row vector times matrix: v^T m.
template <class T, int R, int C>
constexpr fvec<T, C> matmul(const fvec<T, R>& v, const fmat<T, R, C>& m) {
  // For a square matrix the argument order alone selects this overload, which gives the
  // transpose's product with v.
  fvec<T, C> r;
  for (int j = 1; j <= C; ++j) {
    T s{};
    for (int k = 1; k <= R; ++k) s += v(k) * m(k, j);
    r(j) = s;
  }
  return r;
}
template <class T, int R, int C>
constexpr fmat<T, C, R> transpose(const fmat<T, R, C>& m) {
  fmat<T, C, R> r;
  for (int i = 1; i <= R; ++i)
    for (int j = 1; j <= C; ++j) r(j, i) = m(i, j);
  return r;
}
template <class T, int N>
constexpr T dot_product(const fvec<T, N>& x, const fvec<T, N>& y) {
  // The sum stays in T, so large int elements can overflow.
  T s{};
  for (int i = 1; i <= N; ++i) s += x(i) * y(i);
  return s;
}

// Element type conversion (int rotation to real matrix and back).
template <class U, class T, int R, int C>
constexpr fmat<U, R, C> fmat_cast(const fmat<T, R, C>& m) {
  // U is given explicitly and the rest deduced, as in fmat_cast<int>(m). Real to int truncates:
  // 0.9999 becomes 0, so a computed rotation needs rounding beforehand.
  fmat<U, R, C> r;
  for (int i = 0; i < R * C; ++i) r.a[i] = static_cast<U>(m.a[i]);
  return r;
}
template <class U, class T, int N>
constexpr fvec<U, N> fvec_cast(const fvec<T, N>& v) {
  fvec<U, N> r;
  for (int i = 0; i < N; ++i) r.a[i] = static_cast<U>(v.a[i]);
  return r;
}

using vec3f = fvec<float, 3>;
using vec3d = fvec<double, 3>;
using vec3i = fvec<int, 3>;
using mat3f = fmat<float, 3, 3>;
using mat3d = fmat<double, 3, 3>;
using mat3i = fmat<int, 3, 3>;

}  // namespace crystlib
