// Module string_utilities: keyword-line readers. A file held in memory as its
// lines (lines(1) the first) is searched, within a range of line numbers, for
// the first line holding a keyword (any case, anywhere in the line); what
// follows the word that holds the keyword is returned as text or as numbers.
// A reader loads a file once and asks for each keyword in turn; the number of
// the hit line lets it continue the search after it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::string_utilities {

// Searches lines nline_ini to min(nline_end, number of lines). Blank lines are
// skipped, and lines starting with "!" (comments) except in read_key_strval.
// The word holding the keyword is dropped whole (the keyword cell finds
// "newcell 1 2 3" and gives "1 2 3"). Not found: nline_ini unchanged, texts
// blank, counts 0, arrays zero; no error.

// string = the rest of the hit line, in the case of the file; nline_ini = the
// hit line.
void read_key_str(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                  std::string& string);
inline void read_key_str(const farray<std::string, 1>& filevar, int& nline_ini, int nline_end,
                         std::string_view keyword, std::string& string) {
  read_key_str(filevar.span(), nline_ini, nline_end, keyword, string);
}

// As read_key_str without the comment rule.
void read_key_strval(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string);
// string = the first word after the keyword's word, vet, ivet and iv = the
// numbers after it (getnum); the arrays are zero when no number was read.
void read_key_strval(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string, std::span<float> vet, std::span<int> ivet, int& iv);
// The optional numbers: with any of vet, ivet, iv absent, as the first form.
inline void read_key_strval(const farray<std::string, 1>& filevar, int& nline_ini, int nline_end,
                            std::string_view keyword, std::string& string, farray<float, 1>* vet = nullptr,
                            farray<int, 1>* ivet = nullptr, int* iv = nullptr) {
  if (vet && ivet && iv)
    read_key_strval(filevar.span(), nline_ini, nline_end, keyword, string, vet->span(), ivet->span(), *iv);
  else
    read_key_strval(filevar.span(), nline_ini, nline_end, keyword, string);
}

// The numbers after the keyword on the first hit line (getnum): vet the
// reals, ivet their integer parts, iv their count. nline_ini = the hit line
// only when they read without error (err_string false).
void read_key_value(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                    std::span<float> vet, std::span<int> ivet, int& iv);
inline void read_key_value(const farray<std::string, 1>& filevar, int& nline_ini, int nline_end,
                           std::string_view keyword, farray<float, 1>& vet, farray<int, 1>& ivet, int& iv) {
  read_key_value(filevar.span(), nline_ini, nline_end, keyword, vet.span(), ivet.span(), iv);
}

// As read_key_value with value(deviation) numbers (getnum_std).
void read_key_valuest(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                      std::span<float> vet1, std::span<float> vet2, int& iv);
inline void read_key_valuest(const farray<std::string, 1>& filevar, int& nline_ini, int nline_end,
                             std::string_view keyword, farray<float, 1>& vet1, farray<float, 1>& vet2, int& iv) {
  read_key_valuest(filevar.span(), nline_ini, nline_end, keyword, vet1.span(), vet2.span(), iv);
}

}  // namespace crystlib::string_utilities
