/*
 * Keeps the frame of the scene: the box in cell fractions, the cell with its matrices, the axes
 * and the space group, and draws the cell and the axes. define_cell builds the matrices that f2c_r
 * uses to turn fractions into Cartesian coordinates, and the display lists are compiled from them.
 * Box and cell together fix the centre and the size of the view, so a change of either recomputes
 * both. The define functions also raise change flags, which other parts of the viewer read to
 * rebuild their own lists.
 */
#include "viewer/wotgl_metrix.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/gl.h"
#include "platform/winteracter/winteracter.h"
#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_objects_definition.h"

namespace viewer::wotgl_metrix {

using namespace platform::gl;
namespace cs = crystlib::crystallographic_symmetry;

namespace {

// Needs a box. The size is the longest box edge, not a diagonal: a box of 2 by 1 by 1 cells with
// lengths 4, 5 and 6 gives 8, 5 and 6, hence 8. Without a cell the plain fractions count.
void box_centre_and_size() {
  const view_box& b = *current_box;
  current_baricentre = f2c_r(vec3f{(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2});
  float w[3] = {b[1] - b[0], b[3] - b[2], b[5] - b[4]};
  if (current_cell) {
    w[0] *= current_cell->a;
    w[1] *= current_cell->b;
    w[2] *= current_cell->c;
  }
  current_maxsize = static_cast<double>(std::max({w[0], w[1], w[2]}));
}

// Sets only the limits; the centre and the size stay unset until init_box, define_box or
// define_cell computes them.
void ensure_box() {
  if (!current_box) current_box = view_box{0, 1, 0, 1, 0, 1};
}

// Corners of the unit cell and its twelve edges.
const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
// Names the rows of corner in their order; the edge table depends on the two staying in step.
enum { O, A, B, C, AB, AC, BC, ABC };
const int edge[12][2] = {{O, A},   {O, B},   {O, C},    {A, AB},   {A, AC},   {B, AB},
                         {B, BC},  {C, AC},  {C, BC},   {AB, ABC}, {AC, ABC}, {BC, ABC}};
const char* const axis_label[3] = {"a", "b", "c"};
const colour4 axis_colour[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};

// Needs the cell, its matrices and the axes to be set. Vertices are stored already converted, so a
// new cell means compiling again.
void compile_cell_lists() {
  view_cell& cell = *current_cell;
  glNewList(cell.list_id, GL_COMPILE);
  glBegin(GL_LINES);
  for (const auto& e : edge)
    for (int k = 0; k < 2; ++k) {
      const float* p = corner[e[k]];
      const vec3f v = f2c_r(vec3f{p[0], p[1], p[2]});
      glVertex3fv(v.data());
    }
  glEnd();
  glEndList();

  view_axes& axes = *current_axes;
  // The glyph is made before the axes list is opened: lists do not nest.
  if (wotgl_objects_definition::axes_definition == 0) wotgl_objects_definition::init_axes();
  glNewList(axes.list_id, GL_COMPILE);
  for (int k = 0; k < 3; ++k) {
    const vec3f u{cell.cr_unit(1, k + 1), cell.cr_unit(2, k + 1), cell.cr_unit(3, k + 1)};
    const vec3f v{axes.length * u(1), axes.length * u(2), axes.length * u(3)};
    const vec3f s = wotgl_geometry::cart2spher(v);
    glPushMatrix();
    glRotatef(s(2), 0, 0, 1);
    glRotatef(-s(3), 0, 1, 0);
    glScalef(s(1), 0.7f, 0.7f);
    // Acts on the glyph before the stretch, so half a unit becomes half the axis length: for a
    // length of 2 the glyph moves by 1 along its axis.
    glTranslatef(0.5f, 0, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, axis_colour[k].data());
    glCallList(wotgl_objects_definition::axes_definition);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(v(1), v(2), v(3));
    glColor3f(axis_colour[k][0], axis_colour[k][1], axis_colour[k][2]);
    // The a axis lies along x by the way define_cell sets up the matrix, so its label needs no
    // turning.
    if (k > 0) {
      glRotatef(s(2), 0, 0, 1);
      glRotatef(-s(3), 0, 1, 0);
    }
    glScalef(1.5f, 1.5f, 1.5f);
    winteracter::wgltextstring(axis_label[k]);
    glPopMatrix();
  }
  glEndList();
}

}  // namespace

// Keeps a box that is already there and does not raise box_changed.
void init_box() {
  ensure_box();
  box_centre_and_size();
}

void define_box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
  current_box = view_box{xmin, xmax, ymin, ymax, zmin, zmax};
  // Tells draw_matoms that its lists were compiled for other limits.
  box_changed = true;
  box_centre_and_size();
}

void define_cell(const vec3f& lengths, const vec3f& angles) {
  // Comes first, since the centre and size computed at the end need a box.
  if (!current_box) init_box();
  // Written as a negated comparison so that a NaN is refused along with zero and negative values.
  for (const float v : {angles(1), angles(2), angles(3), lengths(1), lengths(2), lengths(3)})
    if (!(v > 0.0f)) return;
  const double rad = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(angles(1) * rad), cb = std::cos(angles(2) * rad), cg = std::cos(angles(3) * rad);
  const double sg = std::sin(angles(3) * rad);
  // The square of the volume of a cell with unit edges. Angles 90, 90, 120 give 0.75; angles 60,
  // 60, 150 give about -0.68, and no such cell exists.
  const double term = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  // Angles that close no cell: the previous cell stays, no NaN reaches a list.
  if (!(term > 0.0) || sg == 0.0) return;
  // List ids and axes are made for the first cell only; a later one reuses them and keeps settings
  // such as colour, line width and axes origin.
  const bool first = !current_cell;
  if (first) {
    current_cell = view_cell{};
    current_cell->list_id = glGenLists(1);
    current_axes = view_axes{};
    current_axes->list_id = glGenLists(1);
  }
  view_cell& c = *current_cell;
  c.a = lengths(1);
  c.b = lengths(2);
  c.c = lengths(3);
  c.alpha = angles(1);
  c.beta = angles(2);
  c.gamma = angles(3);
  const double a = c.a, b = c.b, cc = c.c;
  const double vol = a * b * cc * std::sqrt(term);
  c.volume = static_cast<float>(vol);
  // Each inner group is one cell edge in Cartesian terms: a along x, b in the xy plane, c with the
  // height that gives the right volume. They become the columns of cr_orth, and divided by their
  // lengths those of cr_unit.
  const double col[3][3] = {{a, 0, 0}, {b * cg, b * sg, 0}, {cc * cb, cc * (ca - cb * cg) / sg, vol / (a * b * sg)}};
  const double len[3] = {a, b, cc};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      c.cr_orth(i + 1, j + 1) = static_cast<float>(col[j][i]);
      c.cr_unit(i + 1, j + 1) = static_cast<float>(col[j][i] / len[j]);
    }
  // Only now are both matrices complete, and the lists are compiled from them.
  compile_cell_lists();
  cell_changed = true;
  box_centre_and_size();
}

void init_spacegroup() {
  if (!current_space_group) current_space_group = view_spacegroup{};
  cs::set_spacegroup("P 1", *current_space_group);
  spacegroup_changed = true;
}

bool define_spacegroup(std::string_view symbol, std::optional<std::span<const std::string>> gen,
                       std::optional<int> ngen) {
  if (!current_space_group) current_space_group = view_spacegroup{};
  if (gen && ngen)
    cs::set_spacegroup(symbol, *current_space_group, gen, ngen, "GEN");
  else
    cs::set_spacegroup(symbol, *current_space_group);
  // Read before the fallback, which calls set_spacegroup again. On failure the caller gets false
  // and the scene is left with P 1.
  const bool made = !cs::Err_Symm;
  if (!made) init_spacegroup();
  spacegroup_changed = true;
  return made;
}

vec3f f2c_r(const vec3f& x) {
  // Without a cell, fractions pass as Cartesian coordinates, so the box can still be centred and
  // drawn in.
  if (!current_cell) return x;
  const mat3f& m = current_cell->cr_orth;
  vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
  return r;
}

vec3f f2c_i(const vec3i& n) { return f2c_r(vec3f{float(n(1)), float(n(2)), float(n(3))}); }

bool in_limit(const vec3f& x) {
  ensure_box();
  const view_box& b = *current_box;
  // Both limits count as inside: with a box from 0 to 1, an atom at 0 shows at 0 and again at 1.
  return b[0] <= x(1) && x(1) <= b[1] && b[2] <= x(2) && x(2) <= b[3] && b[4] <= x(3) && x(3) <= b[5];
}

crystlib::fmat<float, 3, 6> intersect_volume(const vec3f& p, const vec3f& d) {
  ensure_box();
  const view_box& b = *current_box;
  crystlib::fmat<float, 3, 6> r{};
  for (int k = 1; k <= 3; ++k) {
    if (d(k) == 0.0f) continue;
    for (int e = 0; e < 2; ++e) {
      // Columns run xmin, xmax, ymin, ymax, zmin, zmax: k = 2 with e = 1 gives column 4. The two
      // columns of an axis with a zero direction component stay zero.
      const int col = 2 * (k - 1) + e + 1;
      for (int i = 1; i <= 3; ++i) r(i, col) = p(i);
      r(k, col) = b[2 * (k - 1) + e];
    }
  }
  return r;
}

void draw_cell() {
  if (!current_cell || current_cell->nodisplay) return;
  const view_cell& c = *current_cell;
  // The lines take their colour from glColor4fv, which lighting would override; it is switched on
  // again at the end whatever its earlier state.
  glDisable(GL_LIGHTING);
  glLineWidth(c.line_width);
  glColor4fv(c.colour.data());
  if (!c.multiple) {
    glCallList(c.list_id);
  } else {
    ensure_box();
    const view_box& b = *current_box;
    // Limits are cut to whole numbers and only full cells are drawn: 0 to 2.5 gives the cells at 0
    // and 1.
    const int i0 = int(b[0]), i1 = int(b[1]), j0 = int(b[2]), j1 = int(b[3]), k0 = int(b[4]), k1 = int(b[5]);
    for (int i = i0; i <= i1 - 1; ++i)
      for (int j = j0; j <= j1 - 1; ++j)
        for (int k = k0; k <= k1 - 1; ++k) {
          glPushMatrix();
          const vec3f t = f2c_i(vec3i{i, j, k});
          glTranslatef(t(1), t(2), t(3));
          glCallList(c.list_id);
          glPopMatrix();
        }
  }
  glEnable(GL_LIGHTING);
}

void draw_axes() {
  if (!current_axes || current_axes->nodisplay) return;
  glPushMatrix();
  // The origin is held in cell fractions, so it moves with the cell.
  const vec3f t = f2c_r(current_axes->origin);
  glTranslatef(t(1), t(2), t(3));
  glCallList(current_axes->list_id);
  glPopMatrix();
}

// With the cell absent, the next define_cell counts as the first again and makes new lists and
// axes. The flags are lowered too, as there is no frame left to rebuild for.
void reset_frame() {
  current_box.reset();
  current_baricentre.reset();
  current_maxsize.reset();
  current_cell.reset();
  current_axes.reset();
  current_space_group.reset();
  box_changed = cell_changed = spacegroup_changed = false;
}

}  // namespace viewer::wotgl_metrix
