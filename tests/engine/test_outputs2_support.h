// A small pattern of the end-of-run output tests: ten points from 10 to 19
// degrees with a zero shift, a background of 10, one point of zero variance,
// and four reflections (a main one and a satellite of phase 1 with one
// propagation vector, one of phase 10 stored as a negative code, one of
// phase 2 beyond the range).
#pragma once

#include "engine/afpd_par.h"

namespace outputs2_test {

namespace tp = engine::tessival_params;

inline void small_pattern() {
  tp::THMIN(1) = 10.0f;
  tp::STEP(1) = 1.0f;
  tp::THMAX(1) = 19.0f;
  tp::NPTS(1) = 10;
  tp::GLB(1, 1) = 0.5f;
  tp::LAMDA(1, 1) = 1.54056f;
  for (int i = 1; i <= 10; ++i) {
    tp::TXV(i, 1) = 9.0f + static_cast<float>(i);
    tp::Y(i, 1) = 100.0f + static_cast<float>(i);
    tp::VAR(i, 1) = i == 2 ? 0.0f : 100.0f;
    tp::YC(i, 1) = 99.0f;
    tp::BK(i, 1) = 10.0f;
  }
  // Reflections: a main one of phase 1, a satellite of phase 1, one of
  // phase 10 (negative code), one beyond the range once regions exist.
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 1) = 0.5f;
  tp::Num_refl(1, 1) = 3;
  tp::Num_refl(2, 1) = 1;
  const struct {
    int ph, h, k, l, ivk;
    float t;
  } refl[] = {{1, 1, 1, 1, 0, 12.0f}, {1, 1, 0, 0, 1, 14.0f}, {10, 2, 0, 0, 0, 16.6f}, {2, 3, 0, 0, 0, 30.0f}};
  for (int r = 1; r <= 4; ++r) {
    const auto& f = refl[r - 1];
    const int a = ((f.h + 128) * 256 + (f.k + 128)) * 256 + (f.l + 128);
    tp::IREFS(r, 1) = f.ph <= 8 ? f.ph * (1 << 27) + a : -((f.ph - 8) * (1 << 27) + a);
    tp::IHKL(r, 1) = f.ivk;
    tp::MLT(r, 1) = 6;
    tp::REFS(r, 2, 1) = f.t;
    tp::REFS(r, 4, 1) = 2.0f;
  }
}

}  // namespace outputs2_test
