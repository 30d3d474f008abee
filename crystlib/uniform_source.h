// The process-wide uniform source behind the random generators: each draw
// yields a 32-bit real u with 0 <= u < 1, and its state can be read and set
// as a seed of k = 2 integers.
//
// Engine: std::linear_congruential_engine<uint64_t, 6364136223846793005,
// 1442695040888963407, 0> (modulus 2^64; its sequence is fixed by the C++
// standard), with a permuted output (xorshift of the high bits and a
// state-dependent rotation) so that every output bit is of good quality; the
// period is 2^64. The real is the top 24 bits of the 32-bit output times
// 2^-24: exactly representable as a float and never 1. The same seed gives
// the same sequence on every run and machine.
//
// Seed: the two integers are the low and the high 32-bit halves of the
// 64-bit engine state (two's complement). Any two integers are a valid seed,
// and the seed read at any moment restores the source to that moment.
// Default seeding: at process start (and after reset) the state is 1, the
// engine's default seed, so an unseeded run is reproducible.
#pragma once

#include <span>
#include <vector>

namespace crystlib::uniform_source {

// The number k of integers in a seed.
inline constexpr int seed_size = 2;

// Next uniform real in [0, 1).
float draw();

// The number k of integers in a seed (seed_size).
int seed_count();
// The current state as k integers.
std::vector<int> get_seed();
// Sets the state from k integers; missing trailing integers count as 0 and
// integers beyond the k-th are ignored.
void put_seed(std::span<const int> seed);
// Back to the default state of process start.
void reset();

}  // namespace crystlib::uniform_source
