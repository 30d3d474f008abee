// Module spherical_harmonics: the angular and radial functions of aspherical
// scattering models. Real spherical harmonics y(l,m,p) of degree l, order
// m = 0..l and parity p (cosine type for p > 0, sine type otherwise), from
// angles in degrees or from a unit vector; the associated Legendre functions
// behind them (Condon-Shortley phase included); the cubic harmonics K(l,j) of
// cubic site symmetry and the list of them each cubic point group allows;
// spherical Bessel functions j_0..j_n with their derivatives; and the radial
// integral of a Slater-type function against a spherical Bessel function.
//
// y(l,m,p)(theta, phi) = N(l,m) P(l,m)(cos theta) T(m phi), T = cos or sin,
// N(l,m) = sqrt((2l+1)/(4 pi) (l-m)!/(l+m)!) for m = 0 and
// sqrt((2l+1)/(2 pi) (l-m)!/(l+m)!) for m > 0: each y with m > 0 and
// y(l,0,+1) has unit norm over the sphere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"

namespace crystlib::spherical_harmonics {

// Error state of the module: set only by pikout_lj_cubic (and by sphjn when
// its arrays cannot hold the orders asked for).
inline bool err_spher = false;
inline std::string err_mess_spher;

inline void init_err_spher() {
  err_spher = false;
  err_mess_spher.clear();
}

// Associated Legendre function P(l,m)(x) with the factor (-1)^m; 0 for m < 0,
// m > l or |x| > 1.
float plgndr(int l, int m, float x);

// Real spherical harmonic at polar angle theta and azimuth phi (degrees);
// 0 for m outside 0..l.
float real_spher_harm_ang(int l, int m, int p, float theta, float phi);
// The same at the direction of the unit vector u (Cartesian components); 0
// when the squared length of u is off 1 by more than 3.0E-5.
float real_spher_harm_ucvec(int l, int m, int p, const vec3f& u);

// Cubic harmonic K(l,j): a fixed combination of the y(l,m,p) of one degree.
// j = 1 selects the first of the two harmonics of degrees 6, 9, 10, 12, 16,
// 18 and 20, any other j the second; j is ignored for the other degrees.
// Degrees without a cubic harmonic give 0. From angles (degrees) up to
// l = 10; from a unit vector up to l = 20.
float cubic_harm_ang(int l, int j, float theta, float phi);
float cubic_harm_ucvec(int l, int j, const vec3f& u);

// The cubic harmonics allowed by the cubic point group "23", "m3", "432",
// "-43m" or "m3m" (case-sensitive, trailing blanks ignored): pairs (l, j) in
// lj(1,k), lj(2,k), k = 1..ncoef (at most 11; an empty lj is allocated 2 by
// 11). When lun is given and positive, the list is also written there. Any
// other group sets err_spher and leaves lj and ncoef unchanged.
void pikout_lj_cubic(std::string_view group, farray<int, 2>& lj, int& ncoef, std::optional<int> lun = std::nullopt);

// Spherical Bessel functions sj(k) = j_k(x) and their derivatives dj(k) for
// k = 0..nm by Miller's backward recurrence; nm = n unless the orders above
// nm are too small to be represented. sj and dj run from 0 and hold at least
// max(n, 1) + 1 elements (empty arrays are allocated 0..max(n, 1)); elements
// above nm are left as they were.
void sphjn(int n, double x, int& nm, farray<double, 1>& sj, farray<double, 1>& dj);
// Estimate of -log10 of j_n(x): 0.5 log10(6.28 n) - n log10(1.36 x / n).
double envj(int n, double x);
// Starting order of the backward recurrence at which j_m(x) is about
// 10^(-mp).
int start1(double x, int mp);
// Starting order of the backward recurrence for orders up to n with mp
// significant digits.
int start2(double x, int n, int mp);

// Integral over r from 0 to infinity of r^(n+2) exp(-z r) j_l(s r), for
// n >= -1 and 0 <= l <= n+1 (0 otherwise).
float int_slater_bessel(int n, int l, float z, float s);

}  // namespace crystlib::spherical_harmonics
