// A real raised to an integer power as the suite's 32-bit arithmetic does
// it: by repeated squaring in the precision of the real, a negative power
// through the reciprocal of the base.
#pragma once

namespace crystlib {

template <class T>
T powi(T x, int n) {
  long long u = n;
  if (u < 0) {
    x = T(1) / x;
    u = -u;
  }
  T r = T(1);
  while (u != 0) {
    if (u & 1) r *= x;
    u >>= 1;
    if (u != 0) x *= x;
  }
  return r;
}

}  // namespace crystlib
