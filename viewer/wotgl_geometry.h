// Small functions on Cartesian 3-vectors of the viewer: length, unit vector,
// scalar and vector products, and the spherical form (length, azimuth,
// elevation) that turns a unit glyph drawn along +x onto a vector.
#pragma once

#include "crystlib/fsmall.h"

namespace viewer::wotgl_geometry {

using crystlib::vec3f;

float vect_norm_3d(const vec3f& v);
// The zero vector gives the zero vector.
vec3f vect_unit_3d(const vec3f& v);
float vect3d_scal_vect3d(const vec3f& u, const vec3f& v);
vec3f vect3d_vect_vect3d(const vec3f& u, const vec3f& v);
// (r, azimuth in degrees from +x toward +y, elevation above the x-y plane in
// degrees); the zero vector gives (0, 0, 90).
vec3f cart2spher(const vec3f& v);

}  // namespace viewer::wotgl_geometry
