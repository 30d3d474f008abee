/*
 * Converts pointer drags into a view quaternion owned by the caller and a shared rotation matrix.
 * Both arguments of drag_step are hemisphere points, as viewport2hemi yields them.
 */
#include "viewer/wotgl_trackball.h"

#include <cmath>

#include "viewer/wotgl_geometry.h"

namespace viewer::wotgl_trackball {

using namespace viewer::wotgl_geometry;
using namespace viewer::wotgl_quaternion;

void init_rot_matrix() {
  current_rot_matrix_made = true;
  current_rot_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void viewport2hemi(int px, int py, int width, int height, vec3f& p) {
  // Pixels outside the area clamp to its edge; inside, px = 150 of width 200 gives 0.5.
  const float x = px < 0 ? -1.0f : px > width ? 1.0f : float(2 * px - width) / float(width);
  const float y = py < 0 ? 1.0f : py > height ? -1.0f : float(height - 2 * py) / float(height);
  const float d = std::sqrt(x * x + y * y);
  // Beyond the unit circle the point is pulled to the rim, so p keeps unit length: (1, 1) becomes
  // (0.707, 0.707, 0).
  if (d > 1.0f)
    p = vec3f{x / d, y / d, 0.0f};
  else
    p = vec3f{x, y, std::sqrt(1.0f - d * d)};
}

void calc_rot_param(const vec3f& p1, const vec3f& p2, quaternion& q) {
  const vec3f c{p1(1) - p2(1), p1(2) - p2(2), p1(3) - p2(3)};
  const float chord = vect_norm_3d(c);
  const vec3f n = vect3d_vect_vect3d(p1, p2);
  // Antipodal points have no common plane: their product is zero and no turn follows.
  if (chord <= 1e-8f || vect_norm_3d(n) <= 1e-8f) {
    q = {1, 0, 0, 0};
    return;
  }
  const float angle = 112.5f * chord;
  const vec3f axis = vect_unit_3d(n);
  // Half the angle, in radians: a chord of 0.1 turns 11.25 degrees, so h is about 0.098.
  const float h = angle * 0.0174533f / 2.0f;
  const float s = std::sin(h);
  q = {std::cos(h), s * axis(1), s * axis(2), s * axis(3)};
}

void drag_step(quaternion& view, vec3f& p1, const vec3f& p2) {
  quaternion dq;
  calc_rot_param(p1, p2, dq);
  // With dq on the left the new turn follows the existing view, about the viewer's axes rather
  // than the model's.
  q_mult_q(view, dq, view);
  q_normalise(view);
  quat2mat(view, current_rot_matrix);
  current_rot_matrix_made = true;
  p1 = p2;
}

}  // namespace viewer::wotgl_trackball
