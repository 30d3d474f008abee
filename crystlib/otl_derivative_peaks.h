// derivative_peaks: the peaks of a powder pattern found from the smoothed
// first and second derivatives of its resampled spline: main peaks at the
// downward zero crossings of the first derivative that swing enough, and
// shoulders at its bends on the falling and on the rising flank that stand
// above the noise seen around the background points. Both plotters' automatic
// peak searches use it.
#pragma once

#include <vector>

#include "crystlib/farray.h"

namespace crystlib::derivative_peaks {

struct found_peak {
  float position = 0.0f, intensity = 0.0f, background = 0.0f;
};

// xr, yr: the resampled pattern; d1, d2: its smoothed first and second
// derivatives; n values of each (at least 8). bkg_x(1..nb): the background
// points' positions. A crossing is kept when its swing (rise before it minus
// fall after it) exceeds peak_threshold times the largest swing; a shoulder
// when its bend exceeds shoulder_threshold times the noise level. The peaks
// come main ones first, then the falling-flank and the rising-flank
// shoulders, in scan order (not sorted); background 0.
// The first k of lo..hi with x(k) > v (x ascending over that range), none
// when there is no such k: a bisection.
int first_above(const farray<float, 1>& x, int lo, int hi, float v, int none);

std::vector<found_peak> look_for_peaks(const farray<float, 1>& xr, const farray<float, 1>& yr,
                                       const farray<float, 1>& d1, const farray<float, 1>& d2, int n,
                                       const farray<float, 1>& bkg_x, int nb, float peak_threshold,
                                       float shoulder_threshold);

}  // namespace crystlib::derivative_peaks
