// The process-wide uniform source: a 64-bit linear congruential engine of the
// standard library with a permuted 32-bit output (see uniform_source.h).
#include "crystlib/uniform_source.h"

#include <cstdint>
#include <random>
#include <sstream>

namespace crystlib::uniform_source {

namespace {

using engine_type = std::linear_congruential_engine<std::uint64_t, 6364136223846793005ULL, 1442695040888963407ULL, 0>;

engine_type& engine() {
  static engine_type e;  // state 1 at process start
  return e;
}

// Output permutation of the 64-bit state: the high bits folded by a
// xorshift, then rotated by the top five bits.
inline std::uint32_t permute(std::uint64_t s) {
  const std::uint32_t x = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
  const unsigned rot = static_cast<unsigned>(s >> 59);
  return (x >> rot) | (x << ((32u - rot) & 31u));
}

}  // namespace

float draw() {
  const std::uint32_t bits = permute(engine()()) >> 8;   // 24 bits
  return static_cast<float>(bits) * 0x1.0p-24f;         // exact, at most 1 - 2^-24
}

int seed_count() { return seed_size; }

std::vector<int> get_seed() {
  // The textual form of a linear congruential engine is its state alone.
  std::ostringstream os;
  os << engine();
  std::uint64_t s = 0;
  std::istringstream(os.str()) >> s;
  return {static_cast<int>(static_cast<std::uint32_t>(s)), static_cast<int>(static_cast<std::uint32_t>(s >> 32))};
}

void put_seed(std::span<const int> seed) {
  const std::uint64_t lo = seed.size() > 0 ? static_cast<std::uint32_t>(seed[0]) : 0u;
  const std::uint64_t hi = seed.size() > 1 ? static_cast<std::uint32_t>(seed[1]) : 0u;
  // With a non-zero increment the engine's seed(s) makes s the state itself.
  engine().seed(lo | (hi << 32));
}

void reset() { engine().seed(engine_type::default_seed); }

}  // namespace crystlib::uniform_source
