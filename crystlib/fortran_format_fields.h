// Single fields of formatted input, read exactly as a format's Iw and Fw.0
// edit descriptors read them (blanks as nulls, no scale factor): for a reader
// that has already cut a record into its fields and would otherwise spell a
// format for them and have it parsed and walked.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace crystlib::fortran_format {

// The value of an Iw field holding the text f (an int); the iostat, 0 when
// it reads. A blank or empty field reads as 0.
int read_int_field(std::string_view f, int& v);
// The value of an Fw.0 field holding the text f (a float); the iostat.
int read_real_field(std::string_view f, float& v);

namespace detail {
// The float nearest m * 10^exp10 (ties to even), for m < 10^15 and
// |exp10| <= 22, when two roundings give it: m and 10^|exp10| are exact in
// double, so the double product or quotient is m * 10^exp10 rounded once,
// and rounding that to float is the single rounding of the exact value
// unless it fell on a point halfway between two floats (then false: the
// caller converts the digits in full).
inline bool decimal_to_float(unsigned long long m, int exp10, float& v) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double mv = static_cast<double>(m), p = powers[exp10 < 0 ? -exp10 : exp10];
  const double q = exp10 < 0 ? mv / p : mv * p;
  // (q lies between 1e-22 and 1e37 or is 0: a normal float or zero; the
  // 29 bits of its significand below the float's are 1000...0 at a halfway point.)
  if ((std::bit_cast<std::uint64_t>(q) & 0x1fffffffULL) == 0x10000000ULL) return false;
  v = static_cast<float>(q);
  return true;
}
}  // namespace detail

}  // namespace crystlib::fortran_format
