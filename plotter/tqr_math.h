// Module math of the older plotter: the cubic spline whose end slopes are
// those of the end intervals, the first derivative of a pattern through it,
// the seven-point smoothing, and the exchange sort with companion arrays.
// Single precision, indices from 1. Too few points (below 2 for a spline,
// below 6 for the smoothing) leave the results unchanged.
#pragma once

#include <string>
#include <utility>

#include "crystlib/farray.h"

namespace tarquil::math {

using crystlib::farray;

// Second derivatives y2(1..n) of the spline through the points.
void derivee_seconde(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& y2);
// The spline's value at t; beyond the points the end cubics go on. value
// keeps what it held when the two points around t are no more than 1.0e-6
// apart.
void splint(const farray<float, 1>& x, const farray<float, 1>& y, int n, const farray<float, 1>& y2, float t,
            float& value);
// The spline built for this one call, and its value at t.
void interpolation_cubic_spline(const farray<float, 1>& x, const farray<float, 1>& y, int n, float t, float& value);
// First derivative at every point: the spline's difference over the
// interval that follows each point (the last interval for the last point),
// centred on the point.
void derivee_premiere(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& dy,
                      const farray<float, 1>& y2);
// iterations passes of the weighted mean 1 5 10 0 10 5 1 of the neighbours
// (shorter, renormalised weights at the three first and last points).
void smoothing_proc(farray<float, 1>& y, int n, int iterations);

// Sorts a(1..n) in increasing order by exchanges (a comparison with a
// value that is not a number exchanges nothing), carrying b and, when given,
// labels, c and d along. b, c and d hold 4-byte values (reals or integers).
template <class B, class C = float, class D = float>
void classement_par_ordre_croissant(farray<float, 1>& a, farray<B, 1>& b, int n,
                                    farray<std::string, 1>* labels = nullptr, farray<C, 1>* c = nullptr,
                                    farray<D, 1>* d = nullptr) {
  static_assert(sizeof(B) == 4 && sizeof(C) == 4 && sizeof(D) == 4, "companions hold 4-byte values");
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (a(i) > a(j)) {
        std::swap(a(i), a(j));
        std::swap(b(i), b(j));
        if (labels) std::swap((*labels)(i), (*labels)(j));
        if (c) std::swap((*c)(i), (*c)(j));
        if (d) std::swap((*d)(i), (*d)(j));
      }
}

}  // namespace tarquil::math
