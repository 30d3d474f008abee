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

// Value written into a pivot of lu_decomp that counts as zero.
inline constexpr float lu_tiny = 1.0E-20f;

// LU decomposition (Crout, implicit partial pivoting) of the n by n matrix a,
// replaced by L (strict lower triangle, unit diagonal not stored) and U (upper
// triangle with the diagonal) of the row-permuted matrix. d: parity of the
// row exchanges (+1/-1). singular: a zero row or an element that is not
// finite (a left untouched, indx not written), or a pivot that counts as zero
// (that pivot set to lu_tiny, decomposition stopped at that column). A pivot
// counts as zero relative to the matrix, not by an absolute floor: when in the
// row-equilibrated matrix it is at most n x (32-bit epsilon) x the largest
// element of its column (at the start or in U above it), which is what a
// dependent column leaves after elimination, at any scale. A complete
// decomposition is also singular (a holds all the factors) when the estimated
// reciprocal condition of the row- and column-equilibrated matrix is below
// the 32-bit epsilon: the matrix is numerically singular. indx(j): the row
// exchanged with row j at step j. The farray form takes n from the rows of a,
// which must be square; a non-square a is reported through err_math_gen.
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
// decomposition failed, or the inverse is numerically meaningless (an element
// not finite, or a reciprocal condition of the row- and column-equilibrated
// matrix below the 32-bit epsilon); b then holds the (partial or complete) LU
// factors of the row-permuted matrix instead of an inverse. perm (optional)
// receives the row permutation, written in every case. a and b may be the
// same storage (inversion in place). Otherwise the result is the one that n
// calls of lu_backsub on the columns of the identity give, bit for bit.
void invert_matrix(const float* a, int lda, int n, float* b, int ldb, bool& singular, int* perm = nullptr);
// n is the number of rows of a, which must be square; b is given the shape of
// a if it has another one.
void invert_matrix(const farray<float, 2>& a, farray<float, 2>& b, bool& singular,
                   farray<int, 1>* perm = nullptr);

// In-place Gauss-Jordan inversion of a(1:n,1:n) with full pivoting. A
// singular matrix (a zero row or column, a zero pivot, or an inverse whose
// equilibrated reciprocal condition is below the 32-bit epsilon, as for
// invert_matrix) is reported through err_math_gen and its message, with a
// left as it was passed; the error state is not cleared on success.
void matinv(float* a, int lda, int n);
void matinv(farray<float, 2>& a, int n);

}  // namespace crystlib::math_gen
