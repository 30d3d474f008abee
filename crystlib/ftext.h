// Texts of fixed length kept as std::string without trailing blanks: the length
// is a limit applied where a value is stored (cut) and padding happens only
// where output needs it (pad). Comparisons ignore trailing blanks, as the
// suite's fixed-length texts always did.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace crystlib {

// Length without trailing blanks (the "trimmed length").
inline int len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}
// The text without trailing blanks.
inline std::string rtrim(std::string_view s) { return std::string(s.substr(0, len_trim(s))); }
// The text without leading and trailing blanks.
inline std::string trim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return rtrim(s.substr(i));
}
// Leading blanks moved to the end (adjustl), kept to the same length.
inline std::string adjustl(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string r(s.substr(i));
  r.append(i, ' ');
  return r;
}
// Trailing blanks moved to the front (adjustr), kept to the same length.
inline std::string adjustr(std::string_view s) {
  int n = len_trim(s);
  std::string r(s.size() - n, ' ');
  r.append(s.substr(0, n));
  return r;
}
// Stored value of a text of length len: cut at len, trailing blanks dropped.
inline std::string cut(std::string_view s, std::size_t len) { return rtrim(s.substr(0, len)); }
// The length, at most len bytes, of the start of a UTF-8 text that ends
// between characters: a letter of several bytes across len is left out
// whole (a cut inside it would keep its first bytes, a broken character).
inline std::size_t whole_letters(std::string_view text, std::size_t len) {
  std::size_t n = len < text.size() ? len : text.size();
  // The first byte left out continues a letter: the cut goes back to that
  // letter's first byte (at most three bytes back; bytes that continue no
  // letter are not looked at further).
  auto continues = [&](std::size_t k) { return (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  if (n < text.size() && continues(n)) {
    std::size_t k = n;
    while (k > 0 && n - k < 3 && continues(k)) --k;
    if (static_cast<unsigned char>(text[k]) >= 0xC0) n = k;
  }
  return n;
}
// As cut, between characters of a UTF-8 text.
inline std::string cut_letters(std::string_view s, std::size_t len) { return rtrim(s.substr(0, whole_letters(s, len))); }
// The text padded with blanks (or cut) to exactly len characters, for output.
inline std::string pad(std::string_view s, std::size_t len) {
  std::string r(s.substr(0, len));
  r.resize(len, ' ');
  return r;
}
// Equality of two texts ignoring trailing blanks.
inline bool eq_blank(std::string_view a, std::string_view b) {
  return a.substr(0, len_trim(a)) == b.substr(0, len_trim(b));
}
// Substring by 1-based inclusive positions i..j (s(i:j)); empty if j < i,
// blank-padded when j runs past the stored (trimmed) value.
inline std::string substr1(std::string_view s, int i, int j) {
  if (j < i) return {};
  std::string r;
  r.reserve(static_cast<std::size_t>(j - i + 1));
  for (int k = i; k <= j; ++k) r.push_back(k >= 1 && k <= static_cast<int>(s.size()) ? s[k - 1] : ' ');
  return r;
}
// Character at 1-based position i, blank beyond the stored value.
inline char char_at(std::string_view s, int i) {
  return i >= 1 && i <= static_cast<int>(s.size()) ? s[i - 1] : ' ';
}
// 1-based position of the first occurrence of sub in s (index), 0 if absent.
inline int index1(std::string_view s, std::string_view sub) {
  auto p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
// 1-based position of the last occurrence (index with back=.true.), 0 if absent.
inline int index1_back(std::string_view s, std::string_view sub) {
  auto p = s.rfind(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
// 1-based position of the first character of s that is in set (scan), 0 if none.
inline int scan1(std::string_view s, std::string_view set) {
  auto p = s.find_first_of(set);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
// 1-based position of the first character of s not in set (verify), 0 if none.
inline int verify1(std::string_view s, std::string_view set) {
  auto p = s.find_first_not_of(set);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// A text quoted into a message: its control bytes (a text from a file may
// hold them) written as \xNN, so that a message never carries them.
inline std::string escape_control(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string t;
  t.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      t += "\\x";
      t.push_back(hex[b >> 4]);
      t.push_back(hex[b & 15]);
    } else {
      t.push_back(c);
    }
  }
  return t;
}

}  // namespace crystlib
