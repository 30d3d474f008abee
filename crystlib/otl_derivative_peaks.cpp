// The main peaks and shoulders of a resampled pattern from its derivatives.
#include "crystlib/otl_derivative_peaks.h"

#include <algorithm>
#include <cmath>

namespace crystlib::derivative_peaks {

using fv = farray<float, 1>;

int first_above(const fv& x, int lo, int hi, float v, int none) {
  if (hi < lo) return none;
  // The address is taken after the empty-range test, and the bisection runs on a plain pointer
  // range. With lo = 4 and the values 1, 2, 2, 3, v = 2 stops at offset 3 and gives index 7.
  const float* b = &x(lo);
  const float* e = b + (hi - lo + 1);
  const float* f = std::upper_bound(b, e, v);
  return f == e ? none : lo + static_cast<int>(f - b);
}

// Main peaks at the downward zero crossings of d1, then shoulders on the
// falling and on the rising flanks, over the n resampled values.
std::vector<found_peak> look_for_peaks(const fv& xr, const fv& yr, const fv& d1, const fv& d2, int n, const fv& bkg_x,
                                       int nb, float peak_threshold, float shoulder_threshold) {
  std::vector<found_peak> out;
  // From a crossing at k, climbs back to the nearest maximum of d1 and on to the nearest minimum;
  // d1(1) and d1(n) are not looked at. For d1 = 1, 4, 2, -3, -5, -1 and k = 3 the swing is 4 -
  // (-5) = 9.
  auto swing = [&](int k) {
    float up = d1(k);
    for (int j = k - 1; j > 1 && d1(j) > up; --j) up = d1(j);
    float down = d1(k + 1);
    for (int j = k + 2; j < n && d1(j) < down; ++j) down = d1(j);
    return up - down;
  };
  auto crossing = [&](int k) { return d1(k) > 0.0f && d1(k + 1) < 0.0f; };
  float amax = -1.0e30f;
  for (int k = 2; k <= n - 2; ++k)
    if (crossing(k)) amax = std::max(amax, swing(k));
  const float keep = amax * peak_threshold;
  for (int k = 2; k <= n - 2; ++k) {
    if (!crossing(k) || !(swing(k) > keep)) continue;
    // Linear zero of d1 between the two samples: d1 = 2 and -3 at 10.0 and 10.1 give s = -50 and p
    // = 10.04, and the intensity is interpolated at the same place.
    const float s = (d1(k + 1) - d1(k)) / (xr(k + 1) - xr(k));
    const float p = xr(k) - d1(k) / s;
    out.push_back({p, yr(k) + (yr(k + 1) - yr(k)) / (xr(k + 1) - xr(k)) * (p - xr(k)), 0.0f});
  }
  // The noise level: the largest spread of d1 over seven values around each
  // background point.
  float noise = -1.0e30f;
  for (int j = 1; j <= nb; ++j) {
    // Keeping q within 4..n-3 leaves room for the full window q-3..q+3.
    const int q = first_above(xr, 4, n - 3, bkg_x(j), n - 3);
    const int lo = std::max(1, q - 3), hi = std::min(n, q + 3);
    float a = d1(lo), b = d1(lo);
    for (int k = lo + 1; k <= hi; ++k) a = std::min(a, d1(k)), b = std::max(b, d1(k));
    noise = std::max(noise, b - a);
  }
  const float level = noise * shoulder_threshold;
  for (int k = 4; k <= n - 3; ++k) {
    if (d1(k) < 0.0f && d1(k - 3) < d1(k - 2) && d1(k - 2) < d1(k - 1) && d1(k - 1) < d1(k) && d1(k) > d1(k + 1) &&
        d1(k + 1) > d1(k + 2) && d1(k + 2) > d1(k + 3)) {
      // A bend is a negative local maximum of d1; its height is measured down to the next minimum
      // on the right.
      int j = k;
      while (j <= n - 3 && d1(j) >= d1(j + 1)) ++j;
      if (std::fabs(d1(j) - d1(k)) > level) {
        // The shoulder is put at the sample where d2 stops falling, without interpolation.
        int i = k;
        while (i <= n - 3 && d2(i) >= d2(i + 1)) ++i;
        out.push_back({xr(i), yr(i), 0.0f});
      }
    }
  }
  for (int k = 4; k <= n - 3; ++k) {
    if (d1(k) > 0.0f && d1(k - 3) > d1(k - 2) && d1(k - 2) > d1(k - 1) && d1(k - 1) > d1(k) && d1(k) < d1(k + 1) &&
        d1(k + 1) < d1(k + 2) && d1(k + 2) < d1(k + 3)) {
      // Mirror image of the loop above: the height is measured up to the preceding maximum of d1,
      // walking left.
      int j = k;
      while (j >= 4 && d1(j - 1) >= d1(j)) --j;
      if (std::fabs(d1(j) - d1(k)) > level) {
        int i = k;
        while (i >= 4 && d2(i) >= d2(i - 1)) --i;
        out.push_back({xr(i), yr(i), 0.0f});
      }
    }
  }
  return out;
}

}  // namespace crystlib::derivative_peaks
