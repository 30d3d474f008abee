// What the structure-factor benchmarks share: the pseudo-random atom values
// (one sequence, the same seed in each, so that every benchmark's atoms stand
// where they always stood), the reflection list built once per process, and
// the timed pass that sums one term over the list.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/afpd_par.h"

namespace strfac_bench {

// Numbers in [0, 1) from a linear congruential sequence.
struct uniform {
  unsigned s = 12345u;
  float operator()() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  }
};

// A reflection by its indices and (sin(theta)/lambda)^2.
struct refl {
  float h[3];
  float stl2;
};

// (sin(theta)/lambda)^2 of (h, k, l) in the orthorhombic cell 5 x 6 x 7 A.
inline float stl2_orthorhombic(float h, float k, float l) {
  return 0.25f * (h * h / 25.0f + k * k / 36.0f + l * l / 49.0f);
}

// The engine's arrays for one pattern of at most max_reflections (0: the
// default size), then the list build() makes of the phase it sets up; the
// same list on every later call.
template <class Refl, class Build>
const std::vector<Refl>& built_once(Build build, int max_reflections = 0) {
  static const std::vector<Refl> list = [&] {
    engine::tessival_params::N_PATT = 1;
    if (max_reflections > 0) engine::tessival_params::MaxREFLT = max_reflections;
    engine::tessival_params::allocate_arrays();
    return build();
  }();
  return list;
}

// Timed passes over the list: each sums term(i, r) over its reflections r
// (i counting from 0).
template <class Refl, class Term>
void time_passes(benchmark::State& state, const std::vector<Refl>& list, Term term) {
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < list.size(); ++i) sum += term(static_cast<int>(i), list[i]);
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace strfac_bench
