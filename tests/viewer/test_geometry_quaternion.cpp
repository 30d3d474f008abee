// The vector helpers, the quaternion algebra and the trackball: the given
// tables of values, and 200 random quaternions against an independent
// rotation library (tests/data/viewer/quaternions.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_quaternion.h"
#include "viewer/wotgl_trackball.h"

using namespace viewer::wotgl_geometry;
using namespace viewer::wotgl_quaternion;
using namespace viewer::wotgl_trackball;

namespace {

// Components are numbered from 1. A tolerance of 0 asks for exact equality.
void expect_vec(const vec3f& v, float x, float y, float z, float tol = 1e-4f) {
  EXPECT_NEAR(v(1), x, tol);
  EXPECT_NEAR(v(2), y, tol);
  EXPECT_NEAR(v(3), z, tol);
}

// The result is length, azimuth from x in the xy plane and elevation above that plane, in degrees.
// For (-1, -1, -sqrt 2) the length is sqrt(1 + 1 + 2) = 2, the azimuth -135 and the elevation -45.
// On the z axis the azimuth is 0, and the null vector has elevation 90.
TEST(Geometry, Cart2SpherTable) {
  struct row { vec3f v; float r, phi, lam; };
  const float s2 = std::sqrt(2.0f);
  const row rows[] = {{{1, 0, 0}, 1, 0, 0},    {{0, 1, 0}, 1, 90, 0},   {{-1, 0, 0}, 1, 180, 0},
                      {{0, -1, 0}, 1, -90, 0}, {{1, 1, 0}, s2, 45, 0},  {{0, 0, 2}, 2, 0, 90},
                      {{0, 0, -1}, 1, 0, -90}, {{0, 0, 0}, 0, 0, 90},   {{1, 0, 1}, s2, 0, 45},
                      {{-1, -1, -s2}, 2, -135, -45}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.v(1) << " " << r.v(2) << " " << r.v(3));
    expect_vec(cart2spher(r.v), r.r, r.phi, r.lam);
  }
}

TEST(Geometry, ProductsNormAndUnit) {
  expect_vec(vect3d_vect_vect3d({1, 0, 0}, {0, 1, 0}), 0, 0, 1, 0);
  expect_vec(vect3d_vect_vect3d({0, 1, 0}, {1, 0, 0}), 0, 0, -1, 0);
  expect_vec(vect_unit_3d({3, 4, 0}), 0.6f, 0.8f, 0, 1e-7f);
  EXPECT_FLOAT_EQ(vect_norm_3d({3, 4, 0}), 5);
  EXPECT_FLOAT_EQ(vect3d_scal_vect3d({1, 2, 3}, {4, 5, 6}), 32);
  // The null vector comes back as it is, without a division by its length.
  expect_vec(vect_unit_3d({0, 0, 0}), 0, 0, 0, 0);
}

// Each axis is scaled by its own half size, with y turned upwards: pixel (150, 50) gives x = 0.5,
// y = 0 and z = sqrt(1 - 0.25). Pixels outside are first clamped to the window, then drawn in to
// the rim: (-5, 200) becomes (-1, -1), then (-h, -h, 0).
TEST(Trackball, Viewport2HemiOn200By100) {
  struct row { int x, y; float px, py, pz; };
  const float h = std::sqrt(0.5f);
  const row rows[] = {{100, 50, 0, 0, 1}, {200, 50, 1, 0, 0}, {300, 50, 1, 0, 0}, {0, 0, -h, h, 0},
                      {-5, 200, -h, -h, 0}, {150, 50, 0.5f, 0, std::sqrt(0.75f)}};
  for (const row& r : rows) {
    vec3f p;
    viewport2hemi(r.x, r.y, 200, 100, p);
    SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
    expect_vec(p, r.px, r.py, r.pz);
  }
}

// The scalar part comes first. Dragging from the z pole to the x rim turns about y, the cross
// product of the two points. The half angle has cosine 0.1814, so the turn is about 159 degrees,
// more than the 90 between the points.
TEST(Trackball, CalcRotParam) {
  quaternion q;
  calc_rot_param({0, 0, 1}, {1, 0, 0}, q);
  EXPECT_NEAR(q[0], 0.1814f, 1e-4f);
  EXPECT_NEAR(q[1], 0, 1e-7f);
  EXPECT_NEAR(q[2], 0.9834f, 1e-4f);
  EXPECT_NEAR(q[3], 0, 1e-7f);
  // No motion, and two antipodal rim points, give no rotation.
  for (const auto& [a, b] : {std::pair<vec3f, vec3f>{{0.3f, 0.4f, 0.866f}, {0.3f, 0.4f, 0.866f}},
                             {{1, 0, 0}, {-1, 0, 0}}, {{0, 0.6f, 0.8f}, {0, -0.6f, -0.8f}}}) {
    calc_rot_param(a, b, q);
    EXPECT_EQ(q, (quaternion{1, 0, 0, 0}));
  }
}

TEST(Quaternion, FromRotBackAndMatrix) {
  quaternion q;
  // The axis need not have unit length. Half of 90 degrees gives cosine and sine of 45, both
  // 0.7071.
  q_from_rot(q, 90, {0, 0, 2});
  EXPECT_NEAR(q[0], 0.70710678f, 1e-6f);
  EXPECT_EQ(q[1], 0);
  EXPECT_EQ(q[2], 0);
  EXPECT_NEAR(q[3], 0.70710678f, 1e-6f);
  float angle;
  vec3f axis;
  rot_from_q(q, angle, axis);
  EXPECT_NEAR(angle, 90, 1e-4f);
  expect_vec(axis, 0, 0, 1, 1e-6f);
  // The identity has no axis, so the null vector is returned with angle 0.
  rot_from_q({1, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0);
  expect_vec(axis, 0, 0, 0, 0);
  // An axis this short counts as no axis, and the angle of 37 is ignored.
  q_from_rot(q, 37, {0, 0, 1e-9f});
  EXPECT_EQ(q, (quaternion{1, 0, 0, 0}));
  // A w a little above 1 (drift) gives angle 0, never NaN.
  rot_from_q({1.0000002f, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0);

  matrix4 m;
  quat2mat({1, 0, 0, 0}, m);
  EXPECT_EQ(m, (matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  quat2mat({0.70710678f, 0, 0, 0.70710678f}, m);
  // The matrix is stored column by column, as OpenGL expects: x goes to y in the first four
  // numbers, y to -x in the next four.
  const float col12[8] = {0, 1, 0, 0, -1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], col12[i], 1e-6f) << i;
  EXPECT_EQ(m[15], 1);
}

// The 21 numbers of a row are quaternion a, quaternion b, their product a b, and the rotation
// matrix of a row by row.
TEST(Quaternion, RandomAgainstReferenceRotations) {
  std::ifstream in(TEST_DATA_DIR "/viewer/quaternions.txt");
  ASSERT_TRUE(in) << "quaternions.txt";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float v[21];
    for (float& x : v) s >> x;
    ASSERT_TRUE(s) << line;
    ++rows;
    const quaternion a{v[0], v[1], v[2], v[3]}, b{v[4], v[5], v[6], v[7]};
    quaternion ab;
    q_mult_q(ab, a, b);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ab[i], v[8 + i], 2e-6f) << rows;
    matrix4 m;
    quat2mat(a, m);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m[4 * (j - 1) + i - 1], v[12 + 3 * (i - 1) + j - 1], 2e-6f) << rows;
    // Turning a vector agrees with the matrix.
    const vec3f x{0.3f, -1.2f, 0.7f};
    const vec3f t = q_rot_vect(a, x);
    for (int i = 1; i <= 3; ++i) {
      float r = 0;
      // Multiplies row i of the reference matrix by x, so q_rot_vect is checked without relying on
      // quat2mat.
      for (int j = 1; j <= 3; ++j) r += v[12 + 3 * (i - 1) + j - 1] * x(j);
      EXPECT_NEAR(t(i), r, 1e-5f) << rows;
    }
    // Back to angle and axis and forth again.
    float angle;
    vec3f axis;
    rot_from_q(a, angle, axis);
    quaternion back;
    q_from_rot(back, angle, axis);
    // A quaternion and its negative describe the same rotation, yet the round trip must return the
    // same sign it was given.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], a[i], 2e-4f) << rows;
  }
  EXPECT_EQ(rows, 200);
}

// Rounding errors of thousands of products must not build up in the view. The seed is fixed, and
// the pixels also fall outside the 600 by 480 window.
TEST(Trackball, ManyDragStepsKeepUnitLength) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> px(-20, 620), py(-20, 500);
  quaternion view{1, 0, 0, 0};
  vec3f p1;
  viewport2hemi(300, 240, 600, 480, p1);
  // The rotation matrix is shared state that may hold a turn from another test, whereas view
  // starts at the identity.
  init_rot_matrix();
  for (int k = 0; k < 10000; ++k) {
    vec3f p2;
    viewport2hemi(px(gen), py(gen), 600, 480, p2);
    drag_step(view, p1, p2);
    // Summed in double, so that rounding in the check itself stays far below the tolerance of
    // 1e-6.
    const double n = std::sqrt(double(view[0]) * view[0] + double(view[1]) * view[1] + double(view[2]) * view[2] +
                               double(view[3]) * view[3]);
    ASSERT_NEAR(n, 1.0, 1e-6) << k;
  }
  float angle;
  vec3f axis;
  rot_from_q(view, angle, axis);
  EXPECT_FALSE(std::isnan(angle));
  matrix4 m;
  quat2mat(view, m);
  // The shared matrix must be exactly the one made from the final view, with no tolerance.
  EXPECT_EQ(m, current_rot_matrix);
}

}  // namespace
