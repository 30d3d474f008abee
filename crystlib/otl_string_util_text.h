// Module string_utilities, first half: case conversion, blank removal, words
// of a text, sets of texts, free unit numbers and the lines of a text file.
//
// Texts are kept without trailing blanks; where a caller's fixed length cuts a
// value (a word of 10 characters, a line of 80) the length is an optional
// trailing argument, 0 meaning no limit.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::string_utilities {

// Copy of the text with a..z (codes 97..122) turned upper case; every other
// byte, 128..255 included, is left as it is.
std::string u_case(std::string_view text);
// Copy of the text with A..Z (codes 65..90) turned lower case.
std::string l_case(std::string_view text);
// In-place forms of u_case and l_case.
void ucase(std::string& text);
void lcase(std::string& text);

// The non-blank characters of the text, in order. Only the space is removed;
// tabs stay. ("a b  c" gives "abc".)
std::string pack_string(std::string_view text);

// Number of blank-separated fields of a line: 1 plus the positions, after
// left adjustment, at which a non-blank character follows a blank; a blank or
// empty line gives 1. Only the space separates fields (a tab or a comma does
// not). The count-only form looks at the first `length` characters of line;
// the in-place form also left-adjusts the caller's line (its trailing blanks
// dropped), as the peak and keyword readers expect before they read fields.
void nombre_de_colonnes(std::string_view line, int& count, int length);
void nombre_de_colonnes(std::string& line, int& count);

// Cuts the first word (separated by spaces only) off text: text is left
// holding the rest, left-adjusted; word receives the word (cut to word_cap
// characters when word_cap > 0), wordlen its full length and restlen the
// trimmed length of the rest. A blank text gives 0, 0 and a blank word.
void cutst(std::string& text, int* restlen = nullptr, std::string* word = nullptr,
           int* wordlen = nullptr, int word_cap = 0);

// Splits line into its words, stored from words(1) (each cut to word_cap
// characters when word_cap > 0); count receives their number. Clears the
// module error state; when the line holds more words than words has
// elements, the words that fit are stored, count is the capacity and
// err_string is set with "Dimension of DIRE exceeded". Elements beyond count
// keep what they held.
void getword(std::string_view line, std::span<std::string> words, int& count, int word_cap = 0);
inline void getword(std::string_view line, farray<std::string, 1>& words, int& count, int word_cap = 0) {
  getword(line, words.span(), count, word_cap);
}

// True when count1 == count2 and each of the first count1 texts of list1 is
// found among the first count2 texts of list2 (trailing blanks ignored, case
// kept). One-directional: (a, a) against (a, b) is true. Counts <= 0 on both
// sides give true. A count beyond the size of its list is false.
bool equal_sets_text(std::span<const std::string> list1, int count1, std::span<const std::string> list2,
                     int count2);
inline bool equal_sets_text(const farray<std::string, 1>& list1, int count1, const farray<std::string, 1>& list2,
                            int count2) {
  return equal_sets_text(list1.span(), count1, list2.span(), count2);
}

// The lowest unit from 1 to 499 that is not connected to a file, or -1.
void get_logunit(int& unit);

// Number of lines of the file, 0 when it does not exist. A file already open
// on some unit is counted there and left open, rewound.
void number_lines(std::string_view filename, int& n);

// Reads the first n lines of the file into lines(1..n), each cut to line_cap
// characters when line_cap > 0 and kept without trailing blanks. Clears the
// module error state; a missing file sets err_string with "Not exist the
// file" and changes no line. n beyond the size of lines, or beyond the end of
// the file, is an error too: the lines that fit or exist are read.
void reading_lines(std::string_view filename, int n, std::span<std::string> lines, int line_cap = 0);
inline void reading_lines(std::string_view filename, int n, farray<std::string, 1>& lines, int line_cap = 0) {
  reading_lines(filename, n, lines.span(), line_cap);
}

}  // namespace crystlib::string_utilities
