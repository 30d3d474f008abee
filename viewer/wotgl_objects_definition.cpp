#include "viewer/wotgl_objects_definition.h"

#include "platform/gl/gl.h"

namespace viewer::wotgl_objects_definition {

using namespace platform::gl;

namespace {

// A new quadric for the build (smooth normals, filled), then the list opened.
void begin_list(unsigned& name) {
  if (object) gluDeleteQuadric(object);
  object = gluNewQuadric();
  gluQuadricNormals(object, GLU_SMOOTH);
  gluQuadricDrawStyle(object, GLU_FILL);
  if (name == 0) name = glGenLists(1);
  glNewList(name, GL_COMPILE);
}

// A disk in the quadric's x-y plane whose normals point towards -z: the end
// faces of the cylinders look back along the glyph's axis.
void back_disk(double radius, int slices, int loops) {
  gluQuadricOrientation(object, GLU_INSIDE);
  gluDisk(object, 0, radius, slices, loops);
  gluQuadricOrientation(object, GLU_OUTSIDE);
}

// An arrow of unit length along +x centred on the origin.
void arrow(double shaft_radius, double shaft_length, double head_radius, int slices, int stacks) {
  glPushMatrix();
  glTranslatef(-0.5f, 0, 0);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  back_disk(shaft_radius, slices, stacks);
  gluCylinder(object, shaft_radius, shaft_radius, shaft_length, slices, stacks);
  glTranslatef(0, 0, static_cast<float>(shaft_length));
  back_disk(head_radius, slices, stacks);
  gluCylinder(object, head_radius, 0.005, 1.0 - shaft_length, slices, stacks);
  glPopMatrix();
  glPopMatrix();
}

}  // namespace

void init_atom() {
  begin_list(atom_definition);
  gluSphere(object, atom_radius, atom_slices, atom_slices);
  glEndList();
}

void init_bond() {
  begin_list(bond_definition);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  back_disk(bond_radius, bond_slices, bond_stacks);
  gluCylinder(object, bond_radius, bond_radius, 1.0, bond_slices, bond_stacks);
  glTranslatef(0, 0, 1.0f);
  back_disk(bond_radius, bond_slices, bond_stacks);
  glPopMatrix();
  glEndList();
}

void init_moment() {
  begin_list(moment_definition);
  arrow(moment_radius, moment_shaft_length, moment_head_radius, moment_slices, moment_stacks);
  glEndList();
}

void init_axes() {
  begin_list(axes_definition);
  arrow(0.07, 0.7, 0.27, 15, 1);
  glEndList();
}

namespace {
void apply_set(const std::array<int, 5>& s) {
  moment_slices = s[0];
  moment_stacks = s[1];
  bond_slices = s[2];
  bond_stacks = s[3];
  atom_slices = s[4];
  init_atom();
  init_moment();
  init_bond();
}
}  // namespace

void switch_lowres_objects() { apply_set(low_res_set); }
void switch_highres_objects() { apply_set(high_res_set); }

void change_res_objects(int n) {
  if (n < 6 || n > 60) return;
  high_res_set[0] = high_res_set[2] = high_res_set[4] = n;
  switch_highres_objects();
}

void change_moment_length(int v) {
  if (v < 5 || v > 95) return;
  moment_shaft_length = 0.01 * (100 - v);
  init_moment();
}

void change_moment_width(int v) {
  if (v < 5 || 0.01 * v < moment_radius) return;
  moment_head_radius = 0.01 * v;
  init_moment();
}

void change_moment_thickness(int v) {
  if (v < 5) return;
  moment_radius = 0.01 * v;
  init_moment();
}

void reset_objects() {
  object = nullptr;  // a handle of the table that was in use
  atom_definition = bond_definition = moment_definition = axes_definition = 0;
  moment_slices = bond_slices = atom_slices = 20;
  moment_stacks = bond_stacks = 1;
  high_res_set = {20, 1, 20, 1, 20};
  moment_radius = 0.07;
  moment_head_radius = 0.27;
  moment_shaft_length = 0.7;
}

}  // namespace viewer::wotgl_objects_definition
