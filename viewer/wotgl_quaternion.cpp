/*
 * Composes rotations, applies them to vectors and converts them to and from angle-axis and matrix
 * form. Products are not rescaled, so a caller that chains them normalises the result: the vector
 * turn and the matrix are pure rotations only for a quaternion of unit length.
 */
#include "viewer/wotgl_quaternion.h"

#include <algorithm>
#include <cmath>

#include "crystlib/otl_math_gen_basic.h"
#include "viewer/wotgl_geometry.h"

namespace viewer::wotgl_quaternion {

using namespace viewer::wotgl_geometry;
using crystlib::math_gen::cosd_sp;
using crystlib::math_gen::sind_sp;

void q_mult_q(quaternion& r, const quaternion& a, const quaternion& b) {
  const vec3f av{a[1], a[2], a[3]}, bv{b[1], b[2], b[3]};
  const vec3f c = vect3d_vect_vect3d(av, bv);
  // Built in a temporary so that r may be the same object as a or b, as when drag_step updates its
  // view in place.
  const quaternion t{a[0] * b[0] - vect3d_scal_vect3d(av, bv), a[0] * bv(1) + b[0] * av(1) + c(1),
                     a[0] * bv(2) + b[0] * av(2) + c(2), a[0] * bv(3) + b[0] * av(3) + c(3)};
  r = t;
}

void q_from_rot(quaternion& q, float angle, const vec3f& axis) {
  const float n = vect_norm_3d(axis);
  if (n < 1e-8f) {
    q = {1, 0, 0, 0};
    return;
  }
  // Dividing by n here spares a separate unit axis: 90 degrees about (0, 0, 2) gives s = 0.354 and
  // q = (0.707, 0, 0, 0.707).
  const float s = sind_sp(angle / 2.0f) / n;
  q = {cosd_sp(angle / 2.0f), s * axis(1), s * axis(2), s * axis(3)};
}

vec3f q_rot_vect(const quaternion& q, const vec3f& v) {
  quaternion t, r;
  q_mult_q(t, q, quaternion{0, v(1), v(2), v(3)});
  q_mult_q(r, t, quaternion{q[0], -q[1], -q[2], -q[3]});
  return vec3f{r[1], r[2], r[3]};
}

void rot_from_q(const quaternion& q, float& angle, vec3f& axis) {
  // Rounding can leave w slightly beyond 1, where acos would return NaN.
  const float w = std::clamp(q[0], -1.0f, 1.0f);
  angle = 2.0f * std::acos(w) * 57.29578f;
  const float s = sind_sp(angle / 2.0f);
  if (std::fabs(s) <= 1e-10f)
    axis = vec3f{q[1], q[2], q[3]};
  else
    axis = vec3f{q[1] / s, q[2] / s, q[3] / s};
}

void quat2mat(const quaternion& q, matrix4& m) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  // Each source row is one matrix column. For 90 degrees about z, w = z = 0.707 and the first
  // column becomes (0, 1, 0, 0), so x turns into y.
  m = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,
       2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,
       2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0,
       0, 0, 0, 1};
}

void q_normalise(quaternion& q) {
  // Summed in double, since the squares of very small floats would underflow to zero in single
  // precision.
  const double n = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
  if (n == 0.0) {
    q = {1, 0, 0, 0};
    return;
  }
  for (float& c : q) c = static_cast<float>(c / n);
}

}  // namespace viewer::wotgl_quaternion
