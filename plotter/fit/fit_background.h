// The piecewise-linear background of the single-peak fits: the first segment
// bac_pos(k) <= x <= bac_pos(k+1) holds x (a point on a middle background
// position belongs to the lower segment); before the first point or past the
// last one the end segment is extended. One point gives a constant, none 0.
#pragma once

#include "crystlib/farray.h"

namespace tarquil::fit_background {

struct segment {
  int k = 0;       // lower background point of the segment (0: no points)
  float t = 0.0f;  // position of x in the segment; the values weigh 1 - t and t
  bool single = false;
};

inline segment find_segment(float x, const crystlib::farray<float, 1>& pos, int n) {
  segment s;
  if (n <= 0) return s;
  if (n == 1) {
    s.k = 1;
    s.single = true;
    return s;
  }
  int k = n - 1;
  if (x < pos(1)) {
    k = 1;
  } else {
    for (int m = 1; m <= n - 1; ++m) {
      if (x <= pos(m + 1)) {
        k = m;
        break;
      }
    }
  }
  s.k = k;
  const float span = pos(k + 1) - pos(k);
  s.t = span != 0.0f ? (x - pos(k)) / span : 0.0f;
  return s;
}

// The background value from the value of point m at values(first + m - 1).
inline float value(const segment& s, const crystlib::farray<float, 1>& values, int first) {
  if (s.k == 0) return 0.0f;
  const float b1 = values(first + s.k - 1);
  if (s.single) return b1;
  const float b2 = values(first + s.k);
  return b1 + (b2 - b1) * s.t;
}

// Adds the derivatives of the background with respect to its point values.
inline void add_derivatives(const segment& s, crystlib::farray<float, 1>& derivs, int first) {
  if (s.k == 0) return;
  if (s.single) {
    derivs(first) += 1.0f;
    return;
  }
  derivs(first + s.k - 1) += 1.0f - s.t;
  derivs(first + s.k) += s.t;
}

}  // namespace tarquil::fit_background
