// Module read_checks: refusals of values that cannot be used, with the place
// where they were read.
#include "crystlib/otl_read_checks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_numbers.h"

namespace crystlib::read_checks {

namespace {

// Default stream notation with six significant digits drops trailing zeros, so the bounds 5000 and
// 0.1 appear as just that, while 1e7 would appear as 1e+07.
std::string shortest(double v) {
  std::ostringstream s;
  s.precision(6);
  s << v;
  return s.str();
}

// Shared test behind check_range and check_above: open_low decides whether lo itself is accepted
// and how the sentence is worded. An empty string means that the value can be used. NaN fails the
// isfinite test, so it is refused whatever the bounds are.
std::string bounded(const place& at, std::string_view quantity, double v, double lo, double hi, bool open_low) {
  const bool inside = std::isfinite(v) && (open_low ? v > lo : v >= lo) && v <= hi;
  if (inside) return {};
  return refusal(at, std::string(quantity) + " must be a finite number " + (open_low ? "above " : "from ") +
                         shortest(lo) + (open_low ? " and at most " : " to ") + shortest(hi));
}

}  // namespace

std::string refusal(const place& at, std::string_view what) {
  std::string m = at.file;
  if (at.line > 0) m += (m.empty() ? "line " : ", line ") + std::to_string(at.line);
  if (!m.empty()) m += ": ";
  m += what;
  if (!at.text.empty()) {
    std::string t = at.text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    // Trailing blanks and line ends are already gone here, so they cannot cause a cut by
    // themselves.
    if (t.size() > 132) t = t.substr(0, 132) + "...";
    for (char& c : t)
      if (c == '\t') c = ' ';
    m += ": \"" + t + "\"";
  }
  // A binary or damaged file puts control bytes into the line and into what
  // was read of it: the message shows them as \xNN, never raw.
  return escape_control(m);
}

std::string check_range(const place& at, std::string_view quantity, double v, double lo, double hi) {
  return bounded(at, quantity, v, lo, hi, false);
}

std::string check_above(const place& at, std::string_view quantity, double v, double lo, double hi) {
  return bounded(at, quantity, v, lo, hi, true);
}

std::string check_line_numbers(const place& at, std::string_view quantity, double limit) {
  const std::string& t = at.text;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == ',' || t[i] == '\t' || t[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < t.size() && !(t[j] == ' ' || t[j] == ',' || t[j] == '\t' || t[j] == '\r')) ++j;
    // An empty word means that nothing but separators was left before the end of the text.
    if (j == i) break;
    std::string word = t.substr(i, j - i);
    i = j;
    // Fortran exponents (1.0D300) read as E.
    for (char& c : word)
      if (c == 'd' || c == 'D') c = 'E';
    char* end = nullptr;
    // strtod accepts NaN and Inf and returns infinity for an overflow such as 1.0E400, so these
    // reach the finiteness test below. The end pointer must stand at the end of the word,
    // otherwise 12abc would count as 12.
    double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') {
      // The free-format readers also take words strtod does not ("1.2.3e4"
      // reads 1.23e4): such a word is checked for the value they give it.
      float f = 0.0f;
      if (!string_utilities::getnum_word(word, f)) continue;  // not a number
      v = f;
    }
    if (!std::isfinite(v) || std::fabs(v) > limit)
      return refusal(at, std::string(quantity) + " must be finite numbers within -" + shortest(limit) + " and " +
                             shortest(limit) + " (" + word + ")");
  }
  return {};
}

// Reports the first unusable parameter, lengths before angles. The float lengths are widened to
// double for the test: 0.1f becomes about 0.1000000015 and so still meets the lower bound of 0.1.
std::string check_cell(const place& at, const float lengths[3], const float angles[3]) {
  static const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  for (int i = 0; i < 3; ++i) {
    std::string m = check_range(at, std::string("the cell length ") + names[i], lengths[i], min_cell_length,
                                max_cell_length);
    if (!m.empty()) return m;
  }
  for (int i = 0; i < 3; ++i) {
    const double v = angles[i];
    // Both ends are excluded here, which check_above cannot express because it accepts its upper
    // bound.
    if (!(std::isfinite(v) && v > 0.0 && v < 180.0))
      return refusal(at, std::string("the cell angle ") + names[i + 3] +
                             " must be a finite number above 0 and below 180 degrees");
  }
  return {};
}

std::string check_decimal_comma(const place& at, std::string_view quantity) {
  const std::string& t = at.text;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < t.size() && !(t[j] == ' ' || t[j] == '\t' || t[j] == '\r')) ++j;
    // After trailing blanks this word is empty; it holds no comma, so the loop moves on before
    // word.front() is called.
    const std::string_view word = std::string_view(t).substr(i, j - i);
    i = j;
    const std::size_t comma = word.find(',');
    if (comma == std::string_view::npos || word.find(',', comma + 1) != std::string_view::npos ||
        word.find('.') != std::string_view::npos)
      continue;
    std::size_t k = word.front() == '+' || word.front() == '-' ? 1 : 0;
    // Both sides of the comma need a digit: "-1,5" has k = 1 and comma = 2 and goes on to the
    // digit scan, while ",5" and "5," are passed over. A word like "10,20" is refused too, as it
    // has the same form.
    bool digits = comma > k && comma + 1 < word.size();
    for (; digits && k < word.size(); ++k) digits = k == comma || std::isdigit(static_cast<unsigned char>(word[k]));
    if (digits)
      return refusal(at, std::string(quantity) + " must be written with a decimal point, not a decimal comma (" +
                             std::string(word) + ")");
  }
  return {};
}

}  // namespace crystlib::read_checks
