// Eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices of 32-bit reals: Householder reduction to tridiagonal form
// (tred1/tred2), the QL iteration with implicit shifts (tqli1/tqli2), and the
// diagonalisation procedures that sort the result from the largest eigenvalue
// down. Part of module math_gen (otl_math_gen.h).
//
// As in otl_math_gen_linalg.h, the stages come also on raw column-major
// blocks (element (i,j) at a[(i-1) + (j-1)*lda]) and 0-based vectors.
#pragma once

#include <complex>

#include "crystlib/farray.h"

namespace crystlib::math_gen {

// Tolerance of the reduction (row-scale and accumulation tests) and of the QL
// iteration (split and zero-rotation tests).
inline constexpr float eigen_tol = 1.0E-12f;
// QL sweeps allowed for one eigenvalue.
inline constexpr int tqli_max_sweeps = 40;

// Householder reduction of the symmetric a(1:n,1:n) (lower triangle read) to
// tridiagonal form: d = diagonal, e(2:n) = sub-diagonal, e(1) = 0. tred1
// leaves working values in a; tred2 replaces a by the orthogonal matrix Q of
// the reduction. The farray forms report an order larger than a, d or e
// through err_math_gen and compute nothing.
void tred1(float* a, int lda, int n, float* d, float* e);
void tred2(float* a, int lda, int n, float* d, float* e);
void tred1(farray<float, 2>& a, int n, farray<float, 1>& d, farray<float, 1>& e);
void tred2(farray<float, 2>& a, int n, farray<float, 1>& d, farray<float, 1>& e);

// QL iteration with implicit shifts on the tridiagonal matrix (d, e) left by
// tred1/tred2: d = eigenvalues, unsorted; e destroyed. tqli2 composes the
// rotations with z(1:n,1:n) (Q of tred2, or the identity), whose column k
// then holds the eigenvector of d(k). Both clear the module error state on
// entry and set it (" Too many iterations in TQLI1" / "... TQLI2") when an
// eigenvalue has not converged within 40 sweeps, going on with the others.
// An order below 1 does nothing.
void tqli1(float* d, float* e, int n);
void tqli2(float* d, float* e, int n, float* z, int ldz);
void tqli1(farray<float, 1>& d, farray<float, 1>& e, int n);
void tqli2(farray<float, 1>& d, farray<float, 1>& e, int n, farray<float, 2>& z);

// Sorts d(1:n) into non-increasing order by straight selection (among equal
// largest values the last is taken) and, when io = 1, exchanges the columns
// of v(1:n, :) along with it.
void eigsrt(float* d, float* v, int ldv, int n, int io);
void eigsrt(farray<float, 1>& d, farray<float, 2>& v, int n, int io);

// Eigenvalues of the symmetric a(1:n,1:n), largest first, in e_val(1:n) (the
// rest of e_val zero); with e_vect, the eigenvectors as its columns. Clears
// the module error state; an n larger than a is an error (e_val all zero).
// e_val and e_vect are given n elements (n by n) when they have fewer.
void diagonalize_symm(const farray<float, 2>& a, int n, farray<float, 1>& e_val,
                      farray<float, 2>* e_vect = nullptr);
// The same for the Hermitian a(1:n,1:n), through its real symmetric form of
// order 2n, whose eigenvalues come in equal pairs: the first of each pair is
// returned, and eigenvector j is x + i y from column 2j-1 (x upper half, y
// lower half) of the real eigenvectors.
void diagonalize_herm(const farray<std::complex<float>, 2>& a, int n, farray<float, 1>& e_val,
                      farray<std::complex<float>, 2>* e_vect = nullptr);

}  // namespace crystlib::math_gen
