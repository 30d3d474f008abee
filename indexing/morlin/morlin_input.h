// Input of one data set of the trial-and-error indexer: the optional
// instrument line, the title, the observed lines and the keyword section
// (NAME=value items up to "END*"), the conversion to sin^2(theta), the
// higher-order adjustment and thinning of the base lines, and the parameter
// section of the listing.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

// The 63 keywords in table order: 54 integers, then 9 reals from index 55.
inline constexpr int n_keywords = 63;
inline constexpr int first_real_keyword = 55;
// "*OH1*OK1*...*MOLW*.": the keyword table of the reader.
std::string keyword_table();

// Reads the next data set from in_unit, fills the run data and writes the
// parameter section. Returns false when the data set was refused (its message
// is then in the listing, the condensed file and window 2; the file position
// is after its keyword section).
bool pwinl(label_list& line_labels, label_list& saved_labels);

// Keyword reader: cards of 80 columns from unit, items NAME=value up to
// "END*". error_code 0, or 1 (malformed item), 2 (unknown or repeated name),
// 3 (value not a number) which stop the reading, 4 (a real for an integer
// keyword, truncated) or 5 (an integer for a real keyword) which do not.
void ffccr(std::string& table, farray<int, 1>& int_values, farray<float, 1>& real_values, int first_real,
           int& error_code, int unit);
// value_type 1 integer, 2 real, 3 invalid (also an integer beyond 32 bits).
void atnc(int& int_value, float& real_value, int length, int& value_type, std::string_view text);

// Higher-order adjustment and deletion of redundant base lines.
void pdiv(farray<float, 1>& sin2, label_list& line_labels, int& n, float d1, float ssqtl, float d2, int idiv,
          int console, int out, int& use_copy, int& iq_copy, int cond, int& deleted, label_list& saved_labels);

}  // namespace indexing::morlin
