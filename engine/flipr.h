// Module flipr_mod: flipping ratios of polarised-neutron single-crystal data
// and the refinable magnetic form-factor models they use.
//
// Radial integrals <j_L>(k) = integral of rho(r) j_L(k r) r^2 dr of unit
// normalised radial densities (Slater-type, hydrogen-like, tabulated <jl> of
// a magnetic form-factor species), with their derivatives with respect to the
// radial exponent. k = 4 pi sin(theta)/lambda in inverse angstroms.
//
// Form-factor models of an atom (its Fftype): "MPOL" a refined mixture of the
// tabulated <j0>..<j6>; "DIPO", "QUAD", "HXAP" one p, d or f orbital with
// complex coefficients; "DISP" an sp hybrid; "MULT" a multipole expansion
// with Slater-type densities. Parameters are the atom's slots 19 onward
// (XL values, LP codes, A multipliers); the orbital kinds own a record
// den_nlm(sp_pointers(atom)) with the radial-model integers nl(1..6) and the
// rotation mat to the local Cartesian frame. Derivative arrays have NAT_P
// (64) elements, element j-1 for slot j.
#pragma once

#include "crystlib/fsmall.h"

namespace engine::flipr_mod {

using vec3f = crystlib::vec3f;

// The magnetic scattering length per Bohr magneton (10^-12 cm).
inline constexpr float mag_length = 0.2696f;
// 1/a0, inverse Bohr radius in inverse angstroms.
inline constexpr double inv_a0 = 1.88972604;

// ------------------------------------------------------------ radial integrals

// n! in double (exact up to 22!), 1 for n below 2.
double fact(int n);

// Integral over r from 0 to infinity of r^(n+2) exp(-z r) j_l(k r), z > 0.
// Closed forms for 0 <= l <= n+1 (upward recurrence in n); for l > n+1 the
// Gauss hypergeometric form of the integral. 0 when l < 0 or the integral
// diverges at r = 0 (n + l + 3 <= 0).
double int_slater_bessel(int n, int l, double z, double k);

// <j_L> of the squared normalised Slater function r^n exp(-zeff r) for
// L = 0, 2, ..., lmax into rj[0..lmax/2], derivatives d/dzeff into drj; the
// first len elements of both are cleared. Stops the run when zeff <= 0.
void irj_slater(int n, int lmax, float zeff, float k, float* rj, float* drj, int len);
// The same for the squared normalised hydrogen-like function R_nl (effective
// charge zeff). Stops the run for n < l+1 or zeff <= 0.
void irj_hydrog(int n, int l, int lmax, float zeff, float k, float* rj, float* drj, int len);
// rj[0] = <j1> of R_{ns,0}(zs) R_{np,1}(zp); drj[0] = d/dzp, drj[1] = d/dzs.
void irj_sp(int ns, int np, float zp, float zs, float k, float* rj, float* drj);
// Tabulated <j0>, <j2>, <j4>, <j6> (min(len, 4) of them) of magnetic species
// iff of pattern ipat at s2; drj is cleared. A species without the
// coefficients of an order that is asked for gives a warning (once).
void irj_itb(int ipat, int iff, float s2, float* rj, float* drj, int len);

// ------------------------------------------------------------ form factors

// "MPOL": 0.2696 (P19 <j0> + P20 <j2> + P21 <j4> + P22 <j6>) of species iff;
// der_re gets the derivatives of the refined slots among 19..22.
void mpol_ffactor(int ipat, int iff, int iatom, float s2, float& f_re, float& f_im, float* der_re, float* der_im);
// Orbital models at the unit scattering vector u of the atom's local frame,
// without the factor 0.2696; derivatives only when both arrays are given.
void dipo_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im);
void quad_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im);
void hxap_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                  float* der_im);
void disp_ffactor(int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re, float* der_im);
void mult_ffactor(int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re, float* der_im);
// Dispatch by the atom's kind ("DIPO", "QUAD", "HXAP", "DISP", "MULT"): the
// model's form factor times 0.2696, 0 for any other kind, the derivatives of
// the unrefined slots cleared. Stops the run for "OCTU", which has no model.
void mag_ffactor(int ipat, int iatom, float s2, const vec3f& u, float& f_re, float& f_im, float* der_re,
                 float* der_im);

// A MULT term with Slater exponent zed and power n contributes: zed > 0
// (a zero or negative exponent switches the term off). Stops the run for an
// active term with a negative power.
bool mult_term_active(int iatom, float zed, int n);
// Normalisation zeta^(n+3)/(n+2)! of the MULT density r^n exp(-zeta r).
double mult_norm(int n, double zeta);

// Clears the once-per-atom warnings (zero norm, missing tabulated orders).
void reset_warnings();

// ------------------------------------------------------------ extinction and flipping ratios

// Extinction factors of the non-spin-flip intensities of the two beam states
// and of the spin-flip term of reflection iref, by the phase's extinction
// model (IEXTINC 1..4); dy_* hold the derivatives with respect to Ext1..Ext6,
// dy_fm those with respect to Re and Im of F_M (pairs for y+, y-, y3).
void correct_fr(int ipat, int iref, int iph, const vec3f& hvec, float s2, float fn_re, float fn_im, float fm_re,
                float fm_im, float& y_plus, float& y_minus, float& y3, float dy_plus[6], float dy_minus[6],
                float dy3[6], float dy_fm[6]);

// Calculated flipping ratio fr = I+/I- of reflection iref of phase iph and
// pattern ipat (nsym operators, natm atoms after iat0, icent 1 acentric);
// stores F_N in GGI/CCI, the scaled F_M in ASFA/BSFA, its phase in PHASEN
// when phases are kept, and adds the derivatives of fr to DERIV.
void flipr(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
           float& fr);

}  // namespace engine::flipr_mod
