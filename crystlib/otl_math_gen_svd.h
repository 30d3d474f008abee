// math_gen: singular value decomposition A = U diag(w) V^T (Householder
// bidiagonalisation and implicitly shifted QR sweeps), the numerical rank
// counted from the singular values, and the tests whether a vector depends
// linearly on the rows or columns of a matrix.
#pragma once

#include <complex>

#include "crystlib/farray.h"

namespace crystlib::math_gen {

// Decomposes the m x n matrix a (m, n from its extents): on return a holds U
// (m x n), w the n singular values (not sorted, all >= 0) and v the n x n
// matrix V itself. Clears the module error state on entry; sets it when w or
// v do not have the shapes n and n x n (nothing computed), when a singular
// value does not converge within 500 passes, or when the matrix or its
// bidiagonal form holds a non-finite value.
void svdcmp_dp(farray<double, 2>& a, farray<double, 1>& w, farray<double, 2>& v);
void svdcmp_sp(farray<float, 2>& a, farray<float, 1>& w, farray<float, 2>& v);
inline void svdcmp(farray<double, 2>& a, farray<double, 1>& w, farray<double, 2>& v) { svdcmp_dp(a, w, v); }
inline void svdcmp(farray<float, 2>& a, farray<float, 1>& w, farray<float, 2>& v) { svdcmp_sp(a, w, v); }

// r = number of singular values of the whole matrix a strictly greater than
// tol; 0 with the decomposition's error when the decomposition fails. a is not
// modified.
void rank_sp(const farray<float, 2>& a, float tol, int& r);
void rank_dp(const farray<double, 2>& a, double tol, int& r);
inline void rank(const farray<float, 2>& a, float tol, int& r) { rank_sp(a, tol, r); }
inline void rank(const farray<double, 2>& a, double tol, int& r) { rank_dp(a, tol, r); }

// info = true when a(1:na) is a linear combination of the rows of
// b(1:nb, 1:mb) (row test, chosen when na = mb) or of its columns (column
// test, na = nb otherwise); false when the vectors together with a are
// independent within 1.0E-6. Computed in 64-bit reals. Clears the module
// error state on entry; on an error (counts beyond the arrays or negative, na
// matching neither mb nor nb, a failed decomposition) err_math_gen is set and
// info, left true, carries no answer.
void linear_dependentr(const farray<float, 1>& a, int na, const farray<float, 2>& b, int nb, int mb, bool& info);
void linear_dependenti(const farray<int, 1>& a, int na, const farray<int, 2>& b, int nb, int mb, bool& info);
void linear_dependentc(const farray<std::complex<float>, 1>& a, int na, const farray<std::complex<float>, 2>& b,
                       int nb, int mb, bool& info);

}  // namespace crystlib::math_gen
