/*
 * Plain float arithmetic on 3-vectors indexed from 1, where the two functions that divide by the
 * length test it for zero first.
 */
#include "viewer/wotgl_geometry.h"

#include <cmath>

namespace viewer::wotgl_geometry {

float vect_norm_3d(const vec3f& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

vec3f vect_unit_3d(const vec3f& v) {
  const float n = vect_norm_3d(v);
  if (n == 0.0f) return vec3f{0, 0, 0};
  const float s = 1.0f / n;
  return vec3f{v(1) * s, v(2) * s, v(3) * s};
}

float vect3d_scal_vect3d(const vec3f& u, const vec3f& v) { return u(1) * v(1) + u(2) * v(2) + u(3) * v(3); }

vec3f vect3d_vect_vect3d(const vec3f& u, const vec3f& v) {
  return vec3f{u(2) * v(3) - u(3) * v(2), u(3) * v(1) - u(1) * v(3), u(1) * v(2) - u(2) * v(1)};
}

vec3f cart2spher(const vec3f& v) {
  const float r = vect_norm_3d(v);
  const float phi = (v(1) == 0.0f && v(2) == 0.0f) ? 0.0f : std::atan2(v(2), v(1));
  // The test keeps 0/0 out of acos. Theta is the angle from +z, so (0, 0, 2) has theta 0 and
  // elevation 90, and (1, 0, 0) has elevation about 0.
  const float theta = (r == 0.0f) ? 0.0f : std::acos(v(3) / r);
  return vec3f{r, 57.29578f * phi, 90.0f - 57.29578f * theta};
}

}  // namespace viewer::wotgl_geometry
