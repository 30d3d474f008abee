// Numbers and fractions in text: the readers of free-format numbers and of
// value(deviation) pairs, the writer of value(deviation), and the integer or
// fraction texts of translation parts.
#include "crystlib/otl_string_util_numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::string_utilities {

namespace {

constexpr const char* mess_not_number = "The variable cannot be computed as a number in GETNUM";
constexpr const char* mess_limits = "Limits of digit variable exceeded in GETNUM";

void set_error(const char* mess) {
  err_string = true;
  err_mess_string = mess;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Work area of the number reader, kept for the run so that reading a line
// does not allocate for every word.
std::string& scratch_digits() {
  static std::string s;
  return s;
}

enum class word_status { ok, not_number, limits };

// One word of getnum, already upper case. The value is the exact decimal
// number of the word rounded once to 32 bits; the integer part saturates at
// the limits of a 32-bit integer. A plus sign is taken at the start of the
// word before more of it ("+0.25") and just after the E ("1.0E+02");
// anywhere else ("1.0+02", a "+" alone) the word is not a number.
word_status read_number_word(std::string_view w, float& value, int& ipart) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (c == '+' && ((i == 0 && w.size() > 1) || (i > 0 && w[i - 1] == 'E'))) continue;
    if (!(c == 'E' || c == '.' || c == '-' || is_digit(c))) return word_status::not_number;
  }

  const bool negative = !w.empty() && w[0] == '-';
  const std::size_t start = negative || (!w.empty() && w[0] == '+') ? 1 : 0;
  const std::size_t e = w.find('E');
  const std::string_view mant = w.substr(0, e == std::string_view::npos ? w.size() : e);
  std::size_t dp = mant.find('.');
  if (dp == std::string_view::npos) dp = mant.size();

  // Mantissa: the digits in order, points skipped; the power of ten of the
  // first digit follows from the first point.
  std::string& digits = scratch_digits();
  digits.clear();
  long long pw = static_cast<long long>(dp) - static_cast<long long>(start) - 1;
  long long lead_power = 0;  // power of ten of the first non-zero digit
  std::int64_t ip = 0;
  for (std::size_t i = start; i < mant.size(); ++i, --pw) {
    const char c = mant[i];
    if (c == '.') {
      ++pw;
      continue;
    }
    if (c == '-') return word_status::limits;
    if (pw >= 0) ip = std::min<std::int64_t>(ip * 10 + (c - '0'), std::int64_t{INT_MAX} + 1);
    if (digits.empty()) {
      if (c == '0') continue;
      lead_power = pw;
    }
    digits.push_back(c);
  }

  // Exponent: one optional minus, then digits only.
  long long ex = 0;
  if (e != std::string_view::npos) {
    std::size_t i = e + 1;
    bool eneg = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) {
      eneg = w[i] == '-';
      ++i;
    }
    for (; i < w.size(); ++i) {
      if (!is_digit(w[i])) return word_status::limits;
      ex = std::min<long long>(ex * 10 + (w[i] - '0'), 1000000);
    }
    if (eneg) ex = -ex;
  }

  const std::int64_t ipv = negative ? -ip : ip;
  ipart = static_cast<int>(std::clamp<std::int64_t>(ipv, INT_MIN, INT_MAX));

  if (digits.empty()) {
    value = negative ? -0.0f : 0.0f;
    return word_status::ok;
  }
  // The digits times 10^scale, rounded once to 32 bits.
  const long long nd = static_cast<long long>(digits.size());
  const long long scale = lead_power - nd + 1 + ex;
  const long long top = lead_power + ex;  // power of ten of the leading digit
  float v = 0.0f;
  if (top > 40) {
    v = std::numeric_limits<float>::infinity();
  } else if (top < -50) {
    v = 0.0f;
  } else {
    char buf[24];
    buf[0] = 'e';
    auto r = std::to_chars(buf + 1, buf + sizeof(buf), scale);
    digits.append(buf, r.ptr);
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (res.ec == std::errc::result_out_of_range) v = top > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  value = negative ? -v : v;
  return word_status::ok;
}

// getnum on one word, for getnum_std: true when the word is exactly one
// number read without error.
bool one_number(std::string_view word, float& value) {
  float v[1];
  int iv[1];
  int n = 0;
  getnum(word, v, iv, n);
  const bool ok = !err_string && n == 1;
  init_err_string();
  if (ok) value = v[0];
  return ok;
}

// Free-format text of a 32-bit real, as the run time writes it (list-directed).
std::string free_format(float v) { return fortran_format::write("*", {v}); }

// Text of a value without deviation: 5 decimals in 14 columns up to 999999,
// free format above; left-adjusted. A value other than zero that the 5
// decimals would write as zero (below 5.0E-06) takes the exponent form, with
// as many digits.
std::string plain_value(float value) {
  const float a = std::fabs(value);
  std::string t = a > 0.0f && a < 5.0e-6f ? fortran_format::write("(es12.5)", {value})
                  : a <= 999999.0f        ? fortran_format::write("(f14.5)", {value})
                                          : free_format(value);
  return trim(t);
}

std::string with_lead_blank(std::string t) {
  if (t.empty() || t[0] != '-') t.insert(t.begin(), ' ');
  return t;
}

// A fraction or integer text of a few characters, formed in place and
// stored with one assignment.
struct short_text {
  char b[32];
  std::size_t n = 0;
  void put(char c) {
    if (n < sizeof b) b[n++] = c;
  }
  void put_int(int v) { n = static_cast<std::size_t>(std::to_chars(b + n, b + sizeof b, v).ptr - b); }
  // Integer v in an Iw field, w 1 to 3: the digits right-justified,
  // asterisks when they do not fit.
  void put_field(int v, std::size_t w) {
    char digits[16];
    const std::size_t len = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    if (len > w) {
      for (std::size_t i = 0; i < w; ++i) put('*');
      return;
    }
    for (std::size_t i = len; i < w; ++i) put(' ');
    for (std::size_t i = 0; i < len; ++i) put(digits[i]);
  }
  void store(std::string& t) const { t.assign(b, n); }
};

// Integer of v when v is integral within epsg. Values beyond 2**24 are all
// integral; they are reported as a large integer so that every field
// overflows, without converting them to int.
bool integral_value(float v, int& n) {
  if (std::fabs(v) >= 16777216.0f) {
    n = v > 0 ? 1000000 : -1000000;
    return true;
  }
  if (!math_gen::zbelongn(v)) return false;
  n = nint(v);
  return true;
}

// First fraction n/d (n outer, d inner) equal to |v| within epsg.
bool find_fraction(float v, int nmax, int dmax, int& num, int& den) {
  const float av = std::fabs(v);
  for (int n = 1; n <= nmax; ++n)
    for (int d = 2; d <= dmax; ++d) {
      const float diff = static_cast<float>(n) / static_cast<float>(d) - av;
      if (math_gen::negligibler(diff)) {
        num = n;
        den = d;
        return true;
      }
    }
  return false;
}

void fraction_text(float v, int num, int den, std::string& t) {
  short_text f;
  f.put(v > 0.0f ? '+' : '-');
  f.put_int(num);
  f.put('/');
  f.put_int(den);
  f.store(t);
}

// Field of w columns holding t (cut or padded) with a plus sign blanked.
std::string fraction_field(std::string t, std::size_t w) {
  t = pad(t, w);
  std::replace(t.begin(), t.end(), '+', ' ');
  return t;
}

}  // namespace

void getnum(std::string_view line, std::span<float> vet, std::span<int> ivet, int& iv) {
  init_err_string();
  iv = 0;
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  const std::size_t cap = std::min(vet.size(), ivet.size());

  std::string rest = u_case(line);
  std::string word;
  for (;;) {
    int wordlen = 0;
    cutst(rest, nullptr, &word, &wordlen);
    if (wordlen <= 0) return;
    float value = 0.0f;
    int ipart = 0;
    switch (read_number_word(word, value, ipart)) {
      case word_status::not_number:
        set_error(mess_not_number);
        return;
      case word_status::limits:
        set_error(mess_limits);
        return;
      case word_status::ok:
        break;
    }
    if (static_cast<std::size_t>(iv) >= cap) {
      set_error("Number of values exceeds the dimension of the arrays in GETNUM");
      return;
    }
    vet[iv] = value;
    ivet[iv] = ipart;
    ++iv;
  }
}

bool getnum_word(std::string_view word, float& value) {
  int ipart = 0;
  value = 0.0f;
  return read_number_word(u_case(word), value, ipart) == word_status::ok;
}

namespace {

// Position of the exponent letter of a number text such as 1.234E+20 (E or
// e after at least one character, followed by an optional sign and digits
// only), with the exponent's value; npos when the text has no exponent.
std::size_t exponent_mark(std::string_view v, int& exponent) {
  const std::size_t e = v.find_first_of("Ee");
  if (e == std::string_view::npos || e == 0) return std::string_view::npos;
  std::string_view x = v.substr(e + 1);
  if (!x.empty() && x.front() == '+') x.remove_prefix(1);
  if (x.empty()) return std::string_view::npos;
  const auto r = std::from_chars(x.data(), x.data() + x.size(), exponent);
  if (r.ec != std::errc() || r.ptr != x.data() + x.size()) return std::string_view::npos;
  return e;
}

}  // namespace

void getnum_std(std::string_view line, std::span<float> value, std::span<float> devs, int& ic) {
  std::fill(value.begin(), value.end(), 0.0f);
  std::fill(devs.begin(), devs.end(), 0.0f);
  ic = 0;
  init_err_string();
  if (len_trim(line) == 0) {
    set_error("Blank line");
    return;
  }
  const std::size_t cap = std::min(value.size(), devs.size());
  std::string rest = adjustl(line);
  std::string word;
  for (;;) {
    int wordlen = 0;
    cutst(rest, nullptr, &word, &wordlen);
    if (wordlen <= 0) return;
    const int o = index1(word, "(");
    const int c = index1(word, ")");
    if (c < o || ((o == 0) != (c == 0))) {
      set_error("Wrong format using Standard values");
      return;
    }
    if (static_cast<std::size_t>(ic) >= cap) {
      set_error("Number of values exceeds the dimension of the arrays in GETNUM_STD");
      return;
    }
    float v = 0.0f;
    if (o == 0) {
      if (!one_number(word, v)) {
        set_error("Bad format");
        return;
      }
      value[ic++] = v;
      continue;
    }
    const std::string_view w(word);
    const std::string_view vpart = w.substr(0, static_cast<std::size_t>(o - 1));
    const std::string_view dpart = w.substr(static_cast<std::size_t>(o), static_cast<std::size_t>(c - o - 1));
    if (!one_number(vpart, v)) {
      set_error("Bad format");
      return;
    }
    value[ic++] = v;
    float d = 0.0f;
    if (!one_number(dpart, d)) {
      set_error("Bad format");
      return;
    }
    const int point = index1(vpart, ".");
    int exponent = 0;
    if (const std::size_t e = exponent_mark(vpart, exponent); e != std::string_view::npos) {
      // 1.234E+20(5): the deviation counts in the last decimal of the
      // mantissa, scaled by the exponent.
      const int decimals = point > 0 && static_cast<std::size_t>(point) <= e ? static_cast<int>(e) - point : 0;
      d = static_cast<float>(static_cast<double>(d) * std::pow(10.0, exponent - decimals));
    } else if (point > 0) {
      // Every character between the point and the bracket is a decimal.
      const int k = o - 1 - point;
      if (k <= 10) {
        float p10 = 1.0f;
        for (int i = 0; i < k; ++i) p10 *= 10.0f;
        d /= p10;
      } else {
        d = static_cast<float>(static_cast<double>(d) / std::pow(10.0, k));
      }
    }
    devs[ic - 1] = d;
  }
}

namespace {

// A value too long for the fixed form beside its deviation, in the exponent
// form 1.2340E+20 with the bracket counting in the mantissa's last decimal:
// as many decimals as put the bracket between 2 and 20 (k of them in the
// fixed form, where a deviation of 2 or more brackets whole units), none when
// the deviation reaches beyond the mantissa's first digit, where the bracket
// is the deviation in units of the exponent.
std::string exponent_form(float value, float dev, int k, std::string& bracket) {
  int kk = k;
  double x = std::fabs(static_cast<double>(dev));
  for (int i = 0; i < k; ++i) x *= 10.0;
  while (x >= 20.0) {
    x /= 10.0;
    --kk;
  }
  auto write = [&](int exp10) {
    const int q = std::max(0, kk + exp10);
    const std::string f = "(es" + std::to_string(q + 8) + "." + std::to_string(q) + ")";
    return trim(fortran_format::write(f, {value}));
  };
  // Exponent and decimals of the mantissa as written.
  auto written = [](const std::string& t, int& exp10, int& decimals) {
    const std::size_t e = t.find('E'), point = t.find('.');
    if (e == std::string::npos || e + 1 >= t.size()) return;
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exp10);
    decimals = point != std::string::npos && point < e ? static_cast<int>(e - point - 1) : 0;
  };
  int exp10 = value == 0.0f ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(value)))));
  int printed = exp10, decimals = 0;
  std::string t = write(exp10);
  written(t, printed, decimals);
  // Rounding may carry 9.99 into 1.00 of the next exponent: written again
  // with that exponent's decimals.
  if (printed != exp10) {
    t = write(printed);
    written(t, printed, decimals);
  }
  // The bracket counts in the last decimal written; it is the fixed form's
  // when that decimal is the one aimed at.
  const int unit = printed - decimals;
  const double r = unit == -kk ? std::round(static_cast<double>(static_cast<float>(x)))
                               : std::round(std::fabs(static_cast<double>(dev)) / std::pow(10.0, unit));
  bracket = r < 9.0e18 ? std::to_string(static_cast<long long>(r)) : std::string(19, '*');
  return t;
}

}  // namespace

void setnum_std(float value, float dev, std::string& line) {
  if (std::fabs(dev) < 1.0E-7f) {
    line = with_lead_blank(plain_value(value));
    return;
  }
  std::string bracket;
  int k = 0;
  if (std::isfinite(dev)) {
    // Scale the deviation to the bracketed integer (2 to 20 below 2), in
    // double; it is rounded to 32 bits before the nearest integer is taken,
    // which decides the halfway cases (0.00195 gives 19.5, then 20).
    double x = std::fabs(static_cast<double>(dev));
    while (x < 2.0) {
      x *= 10.0;
      ++k;
    }
    const float xf = static_cast<float>(x);
    const double r = std::round(static_cast<double>(xf));
    bracket = r < 9.0e18 ? std::to_string(static_cast<long long>(r)) : std::string(19, '*');
  } else {
    bracket = "*";
  }
  const int width = std::max(1, len_trim(free_format(value)));
  const std::string fmt = "(f" + std::to_string(width) + "." + std::to_string(k) + ")";
  std::string t = rtrim(fortran_format::write(fmt, {value}));
  if (t.find('*') != std::string::npos && std::isfinite(value) && std::isfinite(dev))
    t = exponent_form(value, std::fabs(dev), k, bracket);
  if (!t.empty() && t.back() == '.') t.pop_back();
  t += "(" + bracket + ")";
  line = with_lead_blank(rtrim(pack_string(t)));
}

void get_fraction_1dig(float v, std::string& fracc) {
  int n = 0;
  int num = 0, den = 0;
  if (std::isnan(v) || std::isinf(v)) {
    fracc = "**/*";
  } else if (integral_value(v, n)) {
    short_text f;
    if (v > 0.0f) {
      f.put('+');
      f.put_field(n, 1);
    } else {
      f.put_field(n, 2);
    }
    f.store(fracc);
  } else if (find_fraction(v, 9, 9, num, den)) {
    fraction_text(v, num, den, fracc);
  } else {
    fracc = "**/*";
  }
}

void get_fraction_2dig(float v, std::string& fracc) {
  int n = 0;
  int num = 0, den = 0;
  if (std::isnan(v) || std::isinf(v)) {
    fracc = "***/**";
  } else if (integral_value(v, n)) {
    short_text f;
    if (v > 0.0f) {
      f.put('+');
      f.put_field(n, n < 10 ? 1 : 2);
    } else {
      f.put_field(n, n >= -9 ? 2 : 3);
    }
    f.store(fracc);
  } else if (find_fraction(v, 24, 24, num, den)) {
    fraction_text(v, num, den, fracc);
  } else {
    fracc = "***/**";
  }
}

void frac_trans_1dig(const vec3f& vec, std::string& charf) {
  std::string t = "(";
  for (int i = 1; i <= 3; ++i) {
    std::string f;
    get_fraction_1dig(vec(i), f);
    t += fraction_field(f, 4);
    t += i < 3 ? ',' : ')';
  }
  charf = t;
}

void frac_trans_2dig(const vec3f& vec, std::string& charf) {
  std::string t = "(";
  for (int i = 1; i <= 3; ++i) {
    std::string f;
    get_fraction_2dig(vec(i), f);
    t += fraction_field(f, 6);
    t += i < 3 ? ',' : ')';
  }
  charf = rtrim(pack_string(t));
}

}  // namespace crystlib::string_utilities
