// Finite-value checks of the engine's input readers. A number that reads as
// Inf or NaN (written so, or beyond the range of its field's type, such as
// 1e39 or 1d300 in a single-precision field) is refused by every reader of
// the control file, the patterns and the resolution file, so that nothing
// non-finite reaches the model, the listing or a rewritten control file.
#pragma once

#include <cmath>
#include <complex>
#include <span>
#include <type_traits>
#include <variant>

#include "crystlib/fortran_format.h"

namespace engine::finite_input {

// Number (1-based, counting array elements one by one) of the first item that
// holds a non-finite real, or 0 when every real item is finite.
inline int first_nonfinite(std::span<const crystlib::fortran_format::in_item> items) {
  int k = 0, bad = 0;
  auto one = [&](auto v) {
    ++k;
    if (bad != 0) return;
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_floating_point_v<V>) {
      if (!std::isfinite(v)) bad = k;
    } else if constexpr (std::is_same_v<V, std::complex<float>> || std::is_same_v<V, std::complex<double>>) {
      if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) bad = k;
    }
  };
  for (const auto& it : items) {
    std::visit(
        [&](const auto& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_pointer_v<T>) {
            one(*t);
          } else {
            for (const auto& v : t) one(v);
          }
        },
        it.get());
  }
  return bad;
}

}  // namespace engine::finite_input
