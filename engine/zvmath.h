// Small numerical routines shared by the engine's output and background code:
// an interval test, moments given by modulus and angles turned into crystal
// components, a symmetry operator applied to a position, a change of setting,
// and low-pass smoothing by FFT. Angles are in degrees; reals are 32-bit.
#pragma once

#include <span>

#include "crystlib/fsmall.h"

namespace engine::zv_math {

using crystlib::mat3f;
using crystlib::vec3f;

// True when low <= x <= high (bounds included); false when any comparison is
// unordered.
bool belong(float x, float low, float high);
// The vector of modulus m, azimuth phi and polar angle theta along two axes at
// the angle gamma and a third axis perpendicular to both (gamma not 0 or 180).
void spherx_gam(float m, float phi, float theta, float gamma, vec3f& v);
// v = M times (f(j) u(j)), u the Cartesian vector of modulus m, azimuth phi
// and polar angle theta.
void spherx_mat(float m, float phi, float theta, const mat3f& M, const vec3f& f, vec3f& v);
// y = R x + n t.
void apsym(const mat3f& R, const vec3f& x, vec3f& y, const vec3f& t, int n);
// x becomes the row vector (x - o) times M.
void change_setting(const mat3f& M, const vec3f& o, vec3f& x);
// In-place complex FFT of nn complex values (real and imaginary parts in
// turn, data(1..2nn)); nn a power of 2; isign +1 or -1; not normalised.
void four1(std::span<float> data, int nn, int isign);
// In-place FFT of n real values (n a power of 2), packed: data(1) the zero-
// frequency term, data(2) the Nyquist term, then real and imaginary parts.
// isign -1 is the inverse, which returns the forward input times n/2.
void realft(std::span<float> data, int n, int isign);
// Low-pass smoothing by FFT filtering of y(1..n) with a window of pts points;
// y must have room for mmax values. The result in y(1..m/2) is half the
// filtered values. A series too long for mmax stops the run. The fourth
// argument is accepted and not used.
void smooft(std::span<float> y, int n, float pts, int unused, int mmax);

}  // namespace engine::zv_math
