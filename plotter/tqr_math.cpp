// The plotter's numeric helpers on the library's spline and smoothing.
#include "plotter/tqr_math.h"

#include <cmath>

#include "crystlib/otl_math_gen_sort.h"

namespace tarquil::math {

namespace mg = crystlib::math_gen;

namespace {
// n usable for routines that need at least nmin points within the arrays.
template <class... A>
bool usable(int n, int nmin, const A&... arrays) {
  // The fold tests every array passed in, and n may equal an array's size but not exceed it: with
  // n = 10, one array of 9 elements makes the result false.
  return n >= nmin && ((n <= arrays.size()) && ...);
}
}  // namespace

void derivee_seconde(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& y2) {
  if (!usable(n, 2, x, y, y2)) return;
  mg::second_derivative(x, y, n, y2);
}

void splint(const farray<float, 1>& x, const farray<float, 1>& y, int n, const farray<float, 1>& y2, float t,
            float& value) {
  if (!usable(n, 2, x, y, y2)) return;
  const int lo = mg::spline_interval(x, n, t);
  // The interval's width divides in the cubic's formula, so points this close are refused before
  // the library call.
  if (std::fabs(x(lo + 1) - x(lo)) <= 1.0e-6f) return;
  mg::splint(x, y, y2, n, t, value);
}

void interpolation_cubic_spline(const farray<float, 1>& x, const farray<float, 1>& y, int n, float t,
                                float& value) {
  if (!usable(n, 2, x, y)) return;
  // Sized only after the check has ruled out n below 2. For many values of t, one derivee_seconde
  // followed by repeated splint calls avoids rebuilding the spline.
  farray<float, 1> y2(n);
  derivee_seconde(x, y, n, y2);
  splint(x, y, n, y2, t, value);
}

void derivee_premiere(const farray<float, 1>& x, const farray<float, 1>& y, int n, farray<float, 1>& dy,
                      const farray<float, 1>& y2) {
  if (!usable(n, 2, x, y, y2, dy)) return;
  // The library takes y2 before dy, the reverse of this function's own parameter order.
  mg::first_derivative(x, y, n, y2, dy);
}

void smoothing_proc(farray<float, 1>& y, int n, int iterations) {
  if (!usable(n, 6, y)) return;
  mg::smoothing_proc(y, n, iterations);
}

}  // namespace tarquil::math
