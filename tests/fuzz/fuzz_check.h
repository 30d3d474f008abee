// A broken invariant of a fuzz target: the line of the target that found it
// goes to the error stream, then the abort makes libFuzzer keep the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "fuzz target: invariant broken at line %d\n", line);
  std::abort();
}
