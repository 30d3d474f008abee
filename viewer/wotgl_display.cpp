#include "viewer/wotgl_display.h"

#include <algorithm>

#include "platform/gl/gl.h"
#include "platform/winteracter/winteracter.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_poly_tree.h"
#include "viewer/wotgl_trackball.h"

namespace viewer::wotgl_display {

using namespace platform::gl;
namespace mx = viewer::wotgl_metrix;

namespace {
// OpenGL's initial material colours.
constexpr std::array<float, 4> first_ambient{0.2f, 0.2f, 0.2f, 1.0f}, first_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
}  // namespace

void display_init() {
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  if (!current_centroffset) current_centroffset = std::array<int, 2>{0, 0};
  if (!current_zoomfactor) current_zoomfactor = 1.0;
  if (!mx::current_maxsize) mx::current_maxsize = 0.0;
  if (!mx::current_baricentre) mx::current_baricentre = crystlib::vec3f{0, 0, 0};
  wotgl_trackball::init_rot_matrix();
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The axis labels: the scene's stroke font, a capital 0.1 high.
  winteracter::wgltextfont("stroke", 0.1);
}

// The square of the drawing area's shorter side, centred in it and moved by
// the pan offset: the whole projection is in sight. A square of the longer
// side cut the scene's top and bottom (or its right side in a tall area), so
// that the axes at their start place stood half outside the view.
std::array<int, 3> frame_viewport() {
  const int w = current_screen_width, h = current_screen_height;
  const int m = std::min(w, h);
  const std::array<int, 2> off = current_centroffset.value_or(std::array<int, 2>{0, 0});
  return {off[0] + (w - m) / 2, off[1] + (h - m) / 2, m};
}

void display() {
  if (!current_centroffset) current_centroffset = std::array<int, 2>{0, 0};
  if (!current_zoomfactor) current_zoomfactor = 1.0;
  if (!wotgl_trackball::current_rot_matrix_made) wotgl_trackball::init_rot_matrix();
  glClearColor(background_colour[0], background_colour[1], background_colour[2], background_colour[3]);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular_colour.data());
  glMaterialf(GL_FRONT, GL_SHININESS, static_cast<float>(shininess));
  // Every frame starts from the material the first one meets (OpenGL's own):
  // the axes set only their front diffuse colour, and would otherwise take
  // the ambient colour, and on their back faces every colour, of whatever
  // the frame before drew last, so that the first picture of a scene and
  // every later one differed.
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, first_ambient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, first_diffuse.data());
  const std::array<int, 3> v = frame_viewport();
  glViewport(v[0], v[1], v[2], v[2]);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Without a scene size the projection would be degenerate: none is issued.
  const double zs = *current_zoomfactor * mx::current_maxsize.value_or(0.0);
  if (zs != 0.0) glOrtho(-zs, zs, -zs, zs, -2.0 * zs, 2.0 * zs);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLightfv(GL_LIGHT0, GL_AMBIENT, lamp_ambient.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, lamp_colour.data());
  glLightfv(GL_LIGHT0, GL_POSITION, lamp_position.data());
  const crystlib::vec3f c = mx::current_baricentre.value_or(crystlib::vec3f{0, 0, 0});
  glTranslatef(-c(1), -c(2), -c(3));
  glPushMatrix();
  glTranslatef(c(1), c(2), c(3));
  glMultMatrixf(wotgl_trackball::current_rot_matrix.data());
  glTranslatef(-c(1), -c(2), -c(3));
  mx::draw_cell();
  mx::draw_axes();
  wotgl_atom_tree::draw_atoms();
  wotgl_matom_tree::draw_matoms();
  wotgl_bond_tree::draw_bonds();
  wotgl_poly_tree::draw_polys();
  glPopMatrix();
  winteracter::wglswapbuffers();
  mx::box_changed = mx::cell_changed = mx::spacegroup_changed = false;
}

void calculate_offset(int x0, int y0, int x1, int y1) {
  if (!current_centroffset) current_centroffset = std::array<int, 2>{0, 0};
  (*current_centroffset)[0] += x1 - x0;
  (*current_centroffset)[1] += y0 - y1;
}

void reset_display() {
  current_centroffset.reset();
  current_zoomfactor.reset();
  current_screen_width = current_screen_height = 0;
  background_colour = {0, 0, 0, 1};
  lamp_position = {0, 0, 50, 0};
  lamp_colour = {0.9f, 0.9f, 0.9f, 1.0f};
  specular_colour = {1, 1, 1, 1};
  shininess = 80;
}

}  // namespace viewer::wotgl_display
