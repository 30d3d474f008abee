// math_gen: index sorts of integer and real keys, the in-place sort of texts,
// interpolating cubic splines, and the numerical derivatives and seven-point
// smoothing of tabulated curves built on them.
#pragma once

#include <span>
#include <string>

#include "crystlib/farray.h"

namespace crystlib::math_gen {

// order(1..n) becomes the permutation of 1..n that lists arr(1..n) in
// ascending order; arr is not changed. Quicksort with median-of-three pivots
// kept at the low end of each range and straight insertion for ranges of at
// most 7 elements: the order of equal keys is fixed by that scheme (ten equal
// keys give 7 5 9 8 1 6 2 4 3 10; at most 7 keep their input order). Clears
// the module error state; sets it when the range stack overflows or when n
// exceeds the size of arr or order (nothing done then). n <= 0 does nothing.
void sort_i(const farray<int, 1>& arr, int n, farray<int, 1>& order);
void sort_r(const farray<float, 1>& arr, int n, farray<int, 1>& order);
inline void sort(const farray<int, 1>& arr, int n, farray<int, 1>& order) { sort_i(arr, n, order); }
inline void sort(const farray<float, 1>& arr, int n, farray<int, 1>& order) { sort_r(arr, n, order); }

// Sorts the texts in place, ascending by character code (unsigned bytes, a
// shorter text counting as padded with blanks).
void sort_strings(farray<std::string, 1>& arr);
// Hoare's partition with the first text as pivot: arr(1..marker-1) <=
// arr(marker..size) afterwards.
void partition(farray<std::string, 1>& arr, int& marker);

// An end slope above 1.0E30 selects a natural end (zero second derivative).
inline constexpr float spline_natural_threshold = 1.0E30f;

// Second derivatives y2(1..n) of the cubic spline through (x(i), y(i)),
// i = 1..n, with end slopes yp1 and ypn. The abscissae must increase strictly
// (not checked). n below 2 or beyond the arrays sets err_math_gen and leaves
// y2 unchanged; otherwise the module error state is not touched.
void spline(const farray<float, 1>& x, const farray<float, 1>& y, int n, float yp1, float ypn, farray<float, 1>& y2);
// spline for two tables on the same abscissae: y2a and y2b each the y2 that
// spline gives for ya and yb, found in one pass (the terms that come from x
// formed once). Fails as spline does when n does not fit any of the arrays.
void spline_both(const farray<float, 1>& x, const farray<float, 1>& ya, const farray<float, 1>& yb, int n, float yp1,
                 float ypn, farray<float, 1>& y2a, farray<float, 1>& y2b);
// Value y of that spline at the abscissa xv; beyond the table the end cubics
// are extrapolated. n below 2 or beyond the arrays sets err_math_gen and
// gives 0.
void splint(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a, int n, float xv,
            float& y);

// splint's values y[i] at the abscissae xv[i] (as many as both spans hold),
// each the value splint gives; fastest when xv increases. The same limits
// as splint (every y 0 when n does not fit).
void splint_ordered(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a, int n,
                    std::span<const float> xv, std::span<float> y);

// splint_ordered for two tables on the same abscissae: outa[i] and outb[i]
// the values of (ya, y2a) and (yb, y2b) at xv[i], as many as all three spans
// hold, each finding its interval once for both. Every out value 0 when n
// does not fit any of the arrays.
void splint_ordered_both(const farray<float, 1>& xa, const farray<float, 1>& ya, const farray<float, 1>& y2a,
                         const farray<float, 1>& yb, const farray<float, 1>& y2b, int n, std::span<const float> xv,
                         std::span<float> outa, std::span<float> outb);

// The interval of the table that splint uses for xv: the klo of the
// bisection, 1 <= klo < n (xv below the table gives 1, above it n - 1). n
// must be at least 2 and within the array (not checked).
int spline_interval(const farray<float, 1>& xa, int n, float xv);

// Second derivatives of the spline whose end slopes are those of the first and
// last intervals. Same limits as spline.
void second_derivative(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& d2y);
// First derivatives d1y(1..n) at the table points by a symmetric difference
// of the spline (d2y from second_derivative) over the interval that follows
// each point (the last interval for the last point). Same limits as spline.
void first_derivative(const farray<float, 1>& x, const farray<float, 1>& y, int n, const farray<float, 1>& d2y,
                      farray<float, 1>& d1y);
// niter passes of the seven-point weighted mean (weights 1 5 10 0 10 5 1,
// truncated and renormalised at the ends) over y(1..n). In place when ys is
// absent; otherwise y is kept and ys receives the niter passes. n below 6 or
// beyond the arrays sets err_math_gen and changes nothing.
void smoothing_proc(farray<float, 1>& y, int n, int niter, farray<float, 1>* ys = nullptr);

}  // namespace crystlib::math_gen
