// Module string_utilities: numbers and fractions in text. Reads the
// blank-separated numbers of a line (getnum), values with their standard
// deviation in brackets such as 1.234(5) (getnum_std), writes a value with its
// deviation in that notation (setnum_std) and writes reals as integers or
// simple fractions for translation parts and special positions.
//
// Number arrays are supplied by the caller; their size is their capacity. The
// k-th number read goes to element k (index k-1 of a span, k of a farray).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::string_utilities {

// Reads every blank-separated number of line. A number is an optional leading
// minus, digits with points (a second point is skipped: 1.2.3 reads 1.23) and
// an optional exponent E[-]digits, in either case. vet(k) receives the k-th
// number as a 32-bit real, ivet(k) the integer of its digits before the first
// point, with its sign (the exponent does not act on it; it saturates at the
// limits of a 32-bit integer). iv = numbers read. Both arrays are zeroed on
// entry; the module error state is cleared on entry and set on a bad word
// ("The variable cannot be computed as a number in GETNUM", "Limits of digit
// variable exceeded in GETNUM") or when the line holds more numbers than the
// smaller array can hold; the numbers read before stay.
void getnum(std::string_view line, std::span<float> vet, std::span<int> ivet, int& iv);
inline void getnum(std::string_view line, farray<float, 1>& vet, farray<int, 1>& ivet, int& iv) {
  getnum(line, vet.span(), ivet.span(), iv);
}

// The value getnum gives one word (either case): true when the word is a
// number in getnum's sense, with value set as getnum sets it.
bool getnum_word(std::string_view word, float& value);

// Reads numbers written as value(deviation): 1.234(5) gives 1.234 and 0.005,
// 12(3) gives 12 and 3, 7.5 gives 7.5 and 0. The deviation is scaled by ten
// to the number of characters between the point of the value and the opening
// bracket; in a value with an exponent (1.234E+20(5)) the bracket counts in
// the mantissa's last decimal, scaled by the exponent. Error texts: "Blank
// line", "Wrong format using Standard values", "Bad format", and the capacity
// message when the arrays are too small.
void getnum_std(std::string_view line, std::span<float> value, std::span<float> devs, int& ic);
inline void getnum_std(std::string_view line, farray<float, 1>& value, farray<float, 1>& devs, int& ic) {
  getnum_std(line, value.span(), devs.span(), ic);
}

// Writes value(deviation) with as many decimals as the deviation needs for a
// bracketed integer from 2 to 20: 1.23456 and 0.0023 give " 1.235(2)". A
// deviation below 1.0E-7 writes the value alone with 5 decimals (free format
// above 999999, the exponent form for a value other than zero below 5.0E-06,
// which the decimals would write as zero). A value too long for the fixed
// form beside its deviation is written in the exponent form, its bracket
// counting in the mantissa's last decimal: 1.234e20 and 5.0e17 give
// " 1.234E+20(5)". Positive results start with one blank.
void setnum_std(float value, float dev, std::string& line);

// v as a one-digit integer ("+2", " 0", "-3") or a fraction with one-digit
// numerator and denominator ("+1/2", "-2/3"); "**/*" when none fits.
void get_fraction_1dig(float v, std::string& fracc);
// v as an integer of up to two digits or a fraction with numerator and
// denominator up to 24 ("+1/12", "-11/12"); "***/**" when none fits.
void get_fraction_2dig(float v, std::string& fracc);

// The vector in the fixed 16-character layout "( 1/2, 0  ,-1/4)".
void frac_trans_1dig(const vec3f& vec, std::string& charf);
// The vector written compactly: "(1/2,0,-1/4)".
void frac_trans_2dig(const vec3f& vec, std::string& charf);

}  // namespace crystlib::string_utilities
