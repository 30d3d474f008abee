// The small integer generator of scripts/gen_fft_reference.py, repeated here so
// that the tests make the same inputs the reference values were computed from:
// s = (1103515245 s + 12345) mod 2^31, values (s >> 16) % 17 - 8.
#pragma once

#include <cstdint>

struct fft_reference_gen {
  std::uint64_t s;
  explicit fft_reference_gen(std::uint64_t seed) : s(seed) {}
  int next() {
    s = (1103515245ull * s + 12345ull) % (1ull << 31);
    return static_cast<int>(s >> 16);
  }
  int small() { return next() % 17 - 8; }
};
