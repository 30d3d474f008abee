// Pieces shared by the units of module flipr_mod and the density maps: radial
// functions as sums of Slater terms, their products' radial integrals, the
// checks of the radial parameters and the Gaunt coefficients of the real
// spherical harmonics.
#pragma once

#include "engine/flipr.h"

namespace engine::flipr_mod {

// R(r) = sum over i < nt of c[i] r^(pw+i) exp(-beta r): a normalised
// Slater-type or hydrogen-like function of parameter z (Slater exponent or
// effective charge). Each c[i] goes as z^(pw+i+3/2) and beta as z, which
// gives the derivatives with respect to z.
struct radial_fn {
  int pw = 0, nt = 0;
  double beta = 1.0, z = 1.0;
  double c[24] = {};
};

// ln n! (0 for n below 2).
double lfact(int n);
// Normalised Slater function r^n exp(-zeta r) and hydrogen-like R_nl
// (effective charge zeff, r in angstroms).
radial_fn slater_fn(int n, double zeta);
radial_fn hydrogen_fn(int n, int l, double zeff);
// Value of a radial function at r (angstroms).
double radial_value(const radial_fn& f, double r);
// Integral of a(r) b(r) j_L(k r) r^2 dr and its derivatives with respect to
// a.z and b.z.
void product_integral(const radial_fn& a, const radial_fn& b, int L, double k, double& v, double& da, double& db);
// Stop the run for a non-positive Slater exponent, and for an invalid
// principal number or a non-positive charge of a hydrogen-like function.
void check_slater(double zeta);
void check_hydrogen(int n, int l, double zeff);

void reset_itb_warnings();

// Real spherical harmonics of the numerics library (orthonormal, factor
// (-1)^m, cosine type for m >= 0, sine type of order |m| for m < 0) of every
// degree 0..lmax (at most 6) at the unit vector (x, y, z): Y[l*l + l + m].
// Polynomials in the components, without angles.
void real_harmonics(int lmax, double x, double y, double z, double* Y);

// Gaunt coefficient G(L, M; l1, m1; l2, m2): the integral over the unit
// sphere of Y(L, M) Y(l1, m1) Y(l2, m2) for the real harmonics of the
// numerics library (negative m: sine type of order |m|), L, l1, l2 <= 6.
double gaunt(int L, int M, int l1, int m1, int l2, int m2);

}  // namespace engine::flipr_mod
