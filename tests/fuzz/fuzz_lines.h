// The fuzz input as the lines of a structure file held in memory.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"

inline crystlib::farray<std::string, 1> fuzz_lines(std::string_view text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  crystlib::farray<std::string, 1> f(n);
  std::size_t p = 0;
  for (int i = 1; i <= n; ++i) {
    const std::size_t nl = std::min(text.find('\n', p), text.size());
    f(i) = std::string(text.substr(p, nl - p));
    p = nl + 1;
  }
  return f;
}
