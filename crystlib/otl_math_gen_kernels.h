// Internal to the dense linear algebra and eigen solvers of math_gen: the
// element-wise column kernels and per-call work storage they share. Not part
// of the module's interface.
#pragma once

#include <cstddef>
#include <memory>

// Loop vectorization for the hot routines (g++ -O2 vectorizes only loops of
// known trip count). Element-wise updates only, so no rounding changes;
// reductions keep their order.
#if defined(__GNUC__) && !defined(__clang__)
#define CRYSTLIB_HOT __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define CRYSTLIB_HOT
#endif

namespace crystlib::math_gen::kernels {

// Uninitialised work storage for one call.
inline std::unique_ptr<float[]> work(std::size_t n) { return std::make_unique_for_overwrite<float[]>(n); }

// y(i) = y(i) + x(i)*s, i < m.
CRYSTLIB_HOT inline void add_scaled(float* __restrict y, const float* __restrict x, float s, int m) {
  for (int i = 0; i < m; ++i) y[i] = y[i] + x[i] * s;
}
// y(i) = y(i) - x(i)*s, i < m.
CRYSTLIB_HOT inline void sub_scaled(float* __restrict y, const float* __restrict x, float s, int m) {
  for (int i = 0; i < m; ++i) y[i] = y[i] - x[i] * s;
}

}  // namespace crystlib::math_gen::kernels
