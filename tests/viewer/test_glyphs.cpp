// The unit glyphs: their compiled lists, the resolution switches under the
// same list names, and the size changes with their limits.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/gl.h"
#include "viewer/wotgl_objects_definition.h"

using namespace platform::gl;
using namespace viewer::wotgl_objects_definition;

namespace {

// The glyph sizes, slice counts and list names are shared by the whole namespace, so they are
// reset before each test; a size changed in one test would otherwise alter the lists expected in
// the next.
class Glyphs : public testing::Test {
 protected:
  void SetUp() override {
    install_recorder();
    reset_objects();
  }
};

TEST_F(Glyphs, ListsAndResolutionSwitchKeepNames) {
  init_atom();
  init_bond();
  init_moment();
  init_axes();
  // The names are kept to show that a switch compiles into the same lists, so lists that already
  // call a glyph stay valid.
  const unsigned a = atom_definition, b = bond_definition, m = moment_definition, x = axes_definition;
  EXPECT_EQ(recorded_list(a), (std::vector<std::string>{"gluSphere 0.3 20 20"}));
  // Both end disks of the bond face -x (inside in the quadric's frame), the cylinder outwards.
  const std::string in = "gluQuadricOrientation GLU_INSIDE", out = "gluQuadricOrientation GLU_OUTSIDE";
  // A quadric cylinder runs along z; the quarter turn about y lays it along x, from 0 to 1.
  EXPECT_EQ(recorded_list(b),
            (std::vector<std::string>{"glPushMatrix", "glRotatef 90 0 1 0", in, "gluDisk 0 0.05 20 1", out,
                                      "gluCylinder 0.05 0.05 1 20 1", "glTranslatef 0 0 1", in,
                                      "gluDisk 0 0.05 20 1", out, "glPopMatrix"}));
  // The arrow is centred on the origin: the shaft runs from -0.5 to 0.2 and the head from there to
  // 0.5.
  EXPECT_EQ(recorded_list(x),
            (std::vector<std::string>{"glPushMatrix", "glTranslatef -0.5 0 0", "glPushMatrix", "glRotatef 90 0 1 0", in,
                                      "gluDisk 0 0.07 15 1", out, "gluCylinder 0.07 0.07 0.7 15 1",
                                      "glTranslatef 0 0 0.7", in, "gluDisk 0 0.27 15 1", out,
                                      "gluCylinder 0.27 0.005 0.3 15 1", "glPopMatrix", "glPopMatrix"}));
  // Each build makes its quadric anew (smooth, filled) and deletes the one before.
  const auto& imm = recorded_immediate();
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "gluNewQuadric"), 4);
  // One fewer than the four builds, since the first has no earlier quadric to delete.
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "gluDeleteQuadric"), 3);
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "gluQuadricNormals GLU_SMOOTH"), 4);
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "gluQuadricDrawStyle GLU_FILL"), 4);
  switch_lowres_objects();
  EXPECT_EQ(atom_definition, a);
  EXPECT_EQ(bond_definition, b);
  EXPECT_EQ(moment_definition, m);
  EXPECT_EQ(recorded_list(a), (std::vector<std::string>{"gluSphere 0.3 6 6"}));
  EXPECT_EQ(recorded_list(b)[3], "gluDisk 0 0.05 2 1");
  // The moment has the layout of the axis arrow, with one more translation and push than the bond,
  // so its first disk is at index 5 instead of 3.
  EXPECT_EQ(recorded_list(m)[5], "gluDisk 0 0.07 6 1");
  switch_highres_objects();
  EXPECT_EQ(recorded_list(a), (std::vector<std::string>{"gluSphere 0.3 20 20"}));
  EXPECT_EQ(recorded_list(x)[5], "gluDisk 0 0.07 15 1");  // the axis arrow never changes
}

// A value outside the limits is ignored and the former one stays; it is not moved to the nearest
// limit.
TEST_F(Glyphs, ResolutionAndMomentSizeLimits) {
  init_atom();
  change_res_objects(5);
  EXPECT_EQ(recorded_list(atom_definition), (std::vector<std::string>{"gluSphere 0.3 20 20"}));
  change_res_objects(40);
  // One call sets the slices of all three glyphs, though only the atom was built here.
  EXPECT_EQ(atom_slices, 40);
  EXPECT_EQ(bond_slices, 40);
  EXPECT_EQ(moment_slices, 40);
  EXPECT_EQ(recorded_list(atom_definition), (std::vector<std::string>{"gluSphere 0.3 40 40"}));
  change_res_objects(61);
  EXPECT_EQ(atom_slices, 40);

  // The argument is the head's share of the unit length in percent: 30 leaves 0.7 for the shaft,
  // 80 leaves 0.2, and 96 is refused.
  change_moment_length(30);
  EXPECT_DOUBLE_EQ(moment_shaft_length, 0.7);
  EXPECT_EQ(recorded_list(moment_definition)[12], "gluCylinder 0.27 0.005 0.3 40 1");
  change_moment_length(96);
  EXPECT_DOUBLE_EQ(moment_shaft_length, 0.7);
  change_moment_length(80);
  EXPECT_DOUBLE_EQ(moment_shaft_length, 0.2);
  change_moment_width(6);  // 0.06 < shaft 0.07
  EXPECT_DOUBLE_EQ(moment_head_radius, 0.27);
  change_moment_thickness(30);
  // Hundredths again, for the shaft radius; the head radius keeps its value.
  EXPECT_DOUBLE_EQ(moment_radius, 0.3);
  EXPECT_DOUBLE_EQ(moment_head_radius, 0.27);
  change_moment_thickness(4);
  EXPECT_DOUBLE_EQ(moment_radius, 0.3);
  change_moment_width(40);
  // 0.4 is accepted because it exceeds the present shaft radius of 0.3.
  EXPECT_DOUBLE_EQ(moment_head_radius, 0.4);
}

}  // namespace
