// Keyword-line readers: the search for the first line holding a keyword and
// the readers of the text or numbers that follow it.
#include "crystlib/otl_string_util_keys.h"

#include <algorithm>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::string_utilities {

namespace {

// Finds the first line from nline_ini to min(nline_end, size) holding the
// keyword (both lowered; the keyword left-adjusted and used with its full
// length). Returns its number, 0 when none; arg receives what follows the
// word holding the keyword, left-adjusted, lowered unless keep_case. A tab
// separates words as a blank does (it is read as one), so that a line
// typed with tabs reads as the scanner of the file reads it.

int search_key(std::span<const std::string> filevar, int nline_ini, int nline_end, std::string_view keyword,
               bool skip_comments, bool keep_case, std::string& arg) {
  arg.clear();
  const int e = std::min(nline_end, static_cast<int>(filevar.size()));
  const std::string key = l_case(adjustl(keyword));
  // Lines are kept without trailing blanks; a key ending in blanks still
  // matches at the end of a line, as on a blank-padded line.
  const std::size_t key_blanks = key.size() - static_cast<std::size_t>(len_trim(key));
  std::string low, blanked;
  for (int i = std::max(nline_ini, 1); i <= e; ++i) {
    std::string_view line = filevar[static_cast<std::size_t>(i - 1)];
    if (line.find('\t') != std::string_view::npos) {
      blanked.assign(line);
      std::replace(blanked.begin(), blanked.end(), '\t', ' ');
      line = blanked;
    }
    line = line.substr(0, static_cast<std::size_t>(len_trim(line)));
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.empty()) continue;
    if (skip_comments && line[0] == '!') continue;
    low = l_case(line);
    low.append(key_blanks, ' ');
    const int p = index1(low, key);
    if (p <= 0) continue;
    std::string rest(keep_case ? line.substr(static_cast<std::size_t>(p - 1))
                               : std::string_view(low).substr(static_cast<std::size_t>(p - 1)));
    cutst(rest);
    arg = trim(rest);
    return i;
  }
  return 0;
}

}  // namespace

void read_key_str(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                  std::string& string) {
  const int i = search_key(filevar, nline_ini, nline_end, keyword, true, true, string);
  if (i > 0) nline_ini = i;
}

void read_key_strval(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string) {
  const int i = search_key(filevar, nline_ini, nline_end, keyword, false, true, string);
  if (i > 0) nline_ini = i;
}

void read_key_strval(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                     std::string& string, std::span<float> vet, std::span<int> ivet, int& iv) {
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  iv = 0;
  const int i = search_key(filevar, nline_ini, nline_end, keyword, false, true, string);
  if (i <= 0) return;
  nline_ini = i;
  if (string.empty()) return;
  std::string rest = string;
  cutst(rest, nullptr, &string);
  getnum(rest, vet, ivet, iv);
  if (iv <= 0) {
    std::fill(vet.begin(), vet.end(), 0.0f);
    std::fill(ivet.begin(), ivet.end(), 0);
  }
}

void read_key_value(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                    std::span<float> vet, std::span<int> ivet, int& iv) {
  iv = 0;
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  std::string arg;
  const int i = search_key(filevar, nline_ini, nline_end, keyword, true, false, arg);
  if (i <= 0) return;
  getnum(arg, vet, ivet, iv);
  if (!err_string) nline_ini = i;
}

void read_key_valuest(std::span<const std::string> filevar, int& nline_ini, int nline_end, std::string_view keyword,
                      std::span<float> vet1, std::span<float> vet2, int& iv) {
  iv = 0;
  std::fill(vet1.begin(), vet1.end(), 0.0f);
  std::fill(vet2.begin(), vet2.end(), 0.0f);
  std::string arg;
  const int i = search_key(filevar, nline_ini, nline_end, keyword, true, false, arg);
  if (i <= 0) return;
  getnum_std(arg, vet1, vet2, iv);
  if (!err_string) nline_ini = i;
}

}  // namespace crystlib::string_utilities
