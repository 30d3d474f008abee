// The view's quaternion algebra: four reals (w, x, y, z), the scalar part
// first; products, rotations from an angle and an axis and back, the turn of
// a vector, and the 4 x 4 rotation matrix stored column by column as OpenGL
// takes it.
#pragma once

#include <array>

#include "crystlib/fsmall.h"

namespace viewer::wotgl_quaternion {

using crystlib::vec3f;
using quaternion = std::array<float, 4>;  // w, x, y, z
using matrix4 = std::array<float, 16>;    // column by column: element (i, j) at [4 (j - 1) + i - 1]

// r = a b (Hamilton product), nothing normalised.
void q_mult_q(quaternion& r, const quaternion& a, const quaternion& b);
// q = (cos(angle/2), sin(angle/2) axis/|axis|); the identity for an axis shorter than 1e-8.
void q_from_rot(quaternion& q, float angle, const vec3f& axis);
// The vector part of q (0, v) q*.
vec3f q_rot_vect(const quaternion& q, const vec3f& v);
// angle = 2 acos(w) in degrees, w clamped to [-1, 1]; axis = (x, y, z)/sin(angle/2),
// unscaled when that sine is near zero.
void rot_from_q(const quaternion& q, float& angle, vec3f& axis);
void quat2mat(const quaternion& q, matrix4& m);
// q divided by its length (the identity for a zero quaternion).
void q_normalise(quaternion& q);

}  // namespace viewer::wotgl_quaternion
