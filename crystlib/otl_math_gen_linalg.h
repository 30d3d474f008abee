// Dense square matrices of 32-bit reals: LU decomposition with implicit
// partial pivoting, substitution, determinants (real, and of the real form of
// a complex matrix), inversion through the LU factors, and an in-place
// Gauss-Jordan inversion with full pivoting. Part of module math_gen
// (otl_math_gen.h); the inversion sits under the least-squares normal matrix.
//
// Each procedure comes in two forms: one on the 1-based column-major arrays
// of farray.h, and one on a raw column-major block (element (i,j) at
// a[(i-1) + (j-1)*lda], lda >= n) so that a leading n by n block of a larger
// matrix (the normal matrix of the refinement) can be worked on in place.
#pragma once

#include <complex>

#include "crystlib/farray.h"

namespace crystlib::math_gen {

// Threshold below or at which a row scale or a pivot of lu_decomp counts as
// zero; a failing pivot is overwritten with it.
inline constexpr float lu_tiny = 1.0E-20f;
// Determinant magnitude below or at which invert_matrix reports singular.
inline constexpr float inverse_det_floor = 1.0E-30f;

// LU decomposition (Crout, implicit partial pivoting) of the n by n matrix a,
// replaced by L (strict lower triangle, unit diagonal not stored) and U (upper
// triangle with the diagonal) of the row-permuted matrix. d: parity of the
// row exchanges (+1/-1). singular: a row of largest magnitude <= 1.0E-20 (a
// left untouched, indx not written) or a pivot <= 1.0E-20 (that pivot set to
// 1.0E-20, decomposition stopped at that column). indx(j): the row exchanged
// with row j at step j. The farray form takes n from the rows of a, which
// must be square; a non-square a (or an indx of fewer than n elements given
// as input elsewhere) is reported through err_math_gen.
void lu_decomp(float* a, int lda, int n, float& d, bool& singular, int* indx = nullptr);
void lu_decomp(farray<float, 2>& a, float& d, bool& singular, farray<int, 1>* indx = nullptr);

// Solves A x = b with the decomposition left by lu_decomp (not singular);
// b is replaced by x. Leading zeros of the permuted right-hand side are
// skipped. Tests nothing in the raw form; the farray form reports arrays of
// mismatched size through err_math_gen and leaves b alone.
void lu_backsub(const float* a, int lda, int n, const int* indx, float* b);
void lu_backsub(const farray<float, 2>& a, const farray<int, 1>& indx, farray<float, 1>& b);

// Determinant of a(1:n,1:n), formed from the LU pivots through logarithms;
// 0.0 when lu_decomp finds the matrix singular; 1.0 for n = 0. a unchanged.
float determinant(const float* a, int lda, int n);
void determinant_r(const farray<float, 2>& a, int n, float& determ);
// Determinant of the 2n by 2n real form [[Re a, -Im a], [Im a, Re a]] of the
// complex a(1:n,1:n): the squared modulus of the complex determinant.
void determinant_c(const farray<std::complex<float>, 2>& a, int n, float& determ);
inline void determinant(const farray<float, 2>& a, int n, float& determ) { determinant_r(a, n, determ); }
inline void determinant(const farray<std::complex<float>, 2>& a, int n, float& determ) {
  determinant_c(a, n, determ);
}

// Inverse b of the n by n matrix a through lu_decomp. singular: the
// decomposition failed or |det| <= 1.0E-30; b then holds the (partial or
// complete) LU factors of the row-permuted matrix instead of an inverse.
// perm (optional) receives the row permutation, written in every case. a and
// b may be the same storage (inversion in place). The result is the one that
// n calls of lu_backsub on the columns of the identity give, bit for bit.
void invert_matrix(const float* a, int lda, int n, float* b, int ldb, bool& singular, int* perm = nullptr);
// n is the number of rows of a, which must be square; b is given the shape of
// a if it has another one.
void invert_matrix(const farray<float, 2>& a, farray<float, 2>& b, bool& singular,
                   farray<int, 1>* perm = nullptr);

// In-place Gauss-Jordan inversion of a(1:n,1:n) with full pivoting. A
// singular matrix (the largest remaining element zero) is reported through
// err_math_gen and its message, with a left as it was passed; the error
// state is not cleared on success.
void matinv(float* a, int lda, int n);
void matinv(farray<float, 2>& a, int n);

}  // namespace crystlib::math_gen
