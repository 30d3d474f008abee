// The Becker-Coppens extinction kernels.
#include "engine/extinction.h"

#include <cmath>

namespace engine::extinction_correction {

float ag_theta(float c) { return 0.58f + (0.48f + 0.24f * c) * c; }
float al_theta(float c) { return 0.025f + 0.285f * c; }
float bg_theta(float c) { return 0.02f - 0.025f * c; }
float bl_theta(float c) {
  // The branches do not meet at zero: c = 0 takes the second and gives 0, while just above it the
  // first starts near 0.15 - 0.2 * 0.5625 = 0.0375.
  if (c > 0.0f) {
    const float t = 0.75f - c;
    return 0.15f - 0.2f * t * t;
  }
  return -0.45f * c;
}

void becker_coppens(float F, const float P[4], float r, float g, int model, float& y, float* dr, float* dg,
                    float* dF) {
  // A parameter of zero gives the factor's limit: no extinction from it.
  const float a = P[1] != 0.0f ? 1.5f * r / P[1] : 0.0f;
  // u is chosen so that dw/da = -w * w * u in both models, which lets dr and dg below share one
  // formula; g = 0 leaves w constant at 1.
  float w = 1.0f, u = 0.0f;
  if (g != 0.0f) {
    if (model == 1) {
      const float g2 = 2.0f * g * g;
      w = 1.0f / std::sqrt(1.0f + a * a / g2);
      u = w * a / g2;
    } else {
      w = 1.0f / (1.0f + a / (1.5f * g));
      u = 1.0f / (1.5f * g);
    }
  }
  const float x = (2.0f / 3.0f) * F * P[0] * a * w;
  const float e = 1.0f + P[3] * x;
  const float d = 1.0f + 2.0f * x + P[2] * x * x / e;
  y = 1.0f / std::sqrt(d);
  if (dr == nullptr && dg == nullptr && dF == nullptr) return;
  // yp is dy/dx; each derivative below multiplies it by the slope of x in its own parameter.
  const float yp = -(y / d) * (1.0f + P[2] * x * (1.0f - 0.5f * P[3] * x / e) / e);
  if (dF != nullptr) *dF = yp * (2.0f / 3.0f) * P[0] * a * w;
  // At r = 0 the quotient x / r would be 0/0, so the slope of x is written out with w = 1.
  if (dr != nullptr) *dr = r != 0.0f ? yp * (x / r) * (1.0f - w * a * u) : yp * (2.0f / 3.0f) * F * P[0] * 1.5f / P[1];
  if (dg != nullptr) *dg = g != 0.0f ? yp * x * w * a * u / g : 0.0f;
}

float get_tbar(const float[3], const float[3][3]) { return 2.0f; }

}  // namespace engine::extinction_correction
