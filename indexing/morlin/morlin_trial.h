// The pieces of the trial search: index generators, the base-line equation
// solvers, the counts of the test lines a trial cell indexes, the table of
// kept trial cells, the base-line sets, the dominant-zone tests and the
// search driver that runs one stage per call.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

// ------------------------------------------------ zone and half-space indices
// Next pair (h, k) of a zone: k outer, h inner, h <= h_limit, k <= k_limit,
// h + k <= sum_limit; mode 2 follows each pair with h, k > 0 by (-h, k).
// Start with h = k = 0; more = 0 (and h = k = 0) at the end.
void gmhl(int h_limit, int k_limit, int sum_limit, int mode, int& more, int& h, int& k);
// Next triple of one half of reciprocal space and the value q of the
// triclinic form A h^2 + B k^2 + C l^2 + D hk + E hl + F kl for it; more = 0
// on entry starts a sequence, more = 0 on return ends it. The current triple
// is kept by the generator itself (one sequence at a time).
void hkl(float h_limit, float k_limit, float l_limit, float A, float B, float C, float D, float E, float F,
         float& q, int& more);
// Determinant of the 3 x 3 matrix with rows (a1 a2 a3) (a4 a5 a6) (a7 a8 a9):
// in double precision for reals, exactly for integers.
double det(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9);
int idet(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9);

// ------------------------------------------------ base-line generators, solvers
// ordered mode 0: h >= k >= l; any other mode: h >= k, l free.
void ghkla(int HMAX, int KMAX, int LMAX, int SMAX, int mode, int& more, int& h, int& k, int& l);
// h fastest, then k, then l; mode 2 follows each triple with h, l != 0 by its
// twin with -h.
void gehkl(int HMAX, int KMAX, int LMAX, int SMAX, int mode, int& more, int& h, int& k, int& l);
// possible = 0 when triple 2 is dominated by triple 1.
void imp(int h1, int k1, int l1, int h2, int k2, int l2, int& possible);
void ekva(int h1, int k1, int l1, int h2, int k2, int l2, int system, int& ok, float q1, float q2, float& A,
          float& C, float amin, float cmin);
void ortsh(int h1, int k1, int h2, int k2, int& ok, float q1, float q2, float& A, float& B, float amin);
// Cramer's rule on rows (h^2, k^2, l^2); flag1 and flag2 say that line 1 or
// line 2 changed since the last call (the solver clears them).
void ort(int h1, int k1, int l1, int h2, int k2, int l2, int h3, int k3, int l3, int& ok, float q1, float q2,
         float q3, float& A, float& B, float& C, int& flag1, int& flag2, float amin);
// Cramer's rule on rows (h^2, k^2, l^2, hl) with the monoclinic bounds, the
// volume bound pmin and the density test; flags as ort for lines 1..3.
void moc(int h1, int k1, int l1, int h2, int k2, int l2, int h3, int k3, int l3, int h4, int k4, int l4,
         float q1, float q2, float q3, float q4, float& A, float& B, float& C, float& D, int& flag1, int& flag2,
         int& flag3, int& ok, float amin, float cosmax, float pmin, float dens, int nz,
         const farray<float, 1>& dlo, const farray<float, 1>& dhi, float& P);

// ------------------------------------------------ counts of indexed test lines
void tetal(float A, float C, int n, int limit, int& kind, const farray<int, 1>& isq, int system, int id1, int id2,
           int issq);
void ortal(float A, float B, float C, int n, int limit, int& kind, const farray<int, 1>& isq, int id1, int id2,
           int issq);
int inoti(const farray<float, 1>& sin2, float A, float B, int n, float D1, float D2, float SSQTL);
int iserch(const farray<float, 1>& sin2, float A, float B, float X, int start, int n, float D1, float D2,
           float SSQTL);
// Monoclinic count in integers; a coefficient that comes to 0 (or below) on
// the integer scale indexes nothing (n_indexed = 0).
void maeg(const farray<int, 1>& isq, float A, float B, float C, float D, int n_test, int limit, int& n_indexed,
          int id1, int id2, int issq);
void count(const farray<float, 1>& sin2, float A, float B, float C, float D, float E, float F, float q_max,
           float D1, float D2, float SSQTL, int n_test, int IQ, int& n_indexed);

// ------------------------------------------------ kept trial cells, base lines
void lagrm(int n_indexed, float D);
void lagra(int kind);
void store(float V, float A11, float A22, float A33, float A12, float A13, float A23, int& count, int kind,
           farray<float, 2>& cells, farray<int, 1>& lines);
// Zone table of 25 rows (X, Y, Z, X*Y), row count n; isnew = 0 for a row
// already there. X and Y are swapped in place when X <= Y.
void save(float& X, float& Y, float Z, farray<float, 2>& table, int& n, int& isnew);
void sel(int& line1, int& line2, int& line3, int& set, int select);
void sele(int& line1, int& line2, int& line3, int& line4, int& set, int select, int monoset, int listing_unit,
          int cond_unit);

// Density window of a determinant P (orthorhombic, monoclinic: fails without
// a window; triclinic: passes without one).
bool density_ok(float P, bool triclinic);

// ------------------------------------------------ dominant-zone tests, driver
void twodim();
// One stage of the search (cubic, tetragonal, hexagonal, orthorhombic, one
// monoclinic call, or a triclinic call); leaves the kept cells in the table.
void treob();

}  // namespace indexing::morlin
