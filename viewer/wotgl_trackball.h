// The virtual trackball: the pointer mapped onto a unit hemisphere facing the
// viewer, the chord between two points turned into an incremental rotation,
// and the view's rotation matrix that the redraw applies.
#pragma once

#include "viewer/wotgl_quaternion.h"

namespace viewer::wotgl_trackball {

using crystlib::vec3f;
using wotgl_quaternion::matrix4;
using wotgl_quaternion::quaternion;

inline bool current_rot_matrix_made = false;
inline matrix4 current_rot_matrix{};

void init_rot_matrix();
// Pointer (x, y) in pixels, origin top left, y downwards, in a drawing area of width x height.
void viewport2hemi(int px, int py, int width, int height, vec3f& p);
// The rotation carrying p1 towards p2: 112.5 degrees per unit of chord about p1 x p2.
// A chord of at most 1e-8, or two antipodal points, gives no rotation.
void calc_rot_param(const vec3f& p1, const vec3f& p2, quaternion& q);
// One rotate-drag step: q = dq q renormalised, the matrix rebuilt, p1 = p2.
void drag_step(quaternion& view, vec3f& p1, const vec3f& p2);

}  // namespace viewer::wotgl_trackball
