// OpenGL 1.x and GLU as the programs call them: the GL names, called
// through the table of gl_table.h (the real libGL under the Qt backend, the
// recorder in tests), the constants they use, our stroke font for text that
// lives inside display lists, and the recorder's view of each display list.
//
//   using namespace platform::gl;
//   const GLuint list = glGenLists(1);
//   glNewList(list, GL_COMPILE);
//   glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
//   gluSphere(nullptr, 0.5, 16, 16);          // a null quadric: smooth, filled, normals outwards
//   text_string("Fe1");                       // strokes of height 1 on the baseline, x to the right
//   glEndList();
//   glCallList(list);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/gl_table.h"

namespace platform::gl {

// ---- Constants (the values of the GL 1.x headers) ----
inline constexpr GLenum GL_POINTS = 0x0000, GL_LINES = 0x0001, GL_LINE_LOOP = 0x0002, GL_LINE_STRIP = 0x0003,
                        GL_TRIANGLES = 0x0004, GL_TRIANGLE_STRIP = 0x0005, GL_TRIANGLE_FAN = 0x0006, GL_QUADS = 0x0007,
                        GL_QUAD_STRIP = 0x0008, GL_POLYGON = 0x0009;
inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x0100, GL_COLOR_BUFFER_BIT = 0x4000;
inline constexpr GLenum GL_MODELVIEW = 0x1700, GL_PROJECTION = 0x1701;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71, GL_LIGHTING = 0x0B50, GL_LIGHT0 = 0x4000, GL_LIGHT1 = 0x4001,
                        GL_COLOR_MATERIAL = 0x0B57, GL_NORMALIZE = 0x0BA1, GL_POLYGON_OFFSET_FILL = 0x8037,
                        GL_POLYGON_OFFSET_LINE = 0x2A02, GL_BLEND = 0x0BE2, GL_CULL_FACE = 0x0B44,
                        GL_LINE_SMOOTH = 0x0B20;
inline constexpr GLenum GL_FLAT = 0x1D00, GL_SMOOTH = 0x1D01;
inline constexpr GLenum GL_FRONT = 0x0404, GL_BACK = 0x0405, GL_FRONT_AND_BACK = 0x0408;
inline constexpr GLenum GL_POINT = 0x1B00, GL_LINE = 0x1B01, GL_FILL = 0x1B02;
inline constexpr GLenum GL_AMBIENT = 0x1200, GL_DIFFUSE = 0x1201, GL_SPECULAR = 0x1202, GL_POSITION = 0x1203,
                        GL_SHININESS = 0x1601, GL_EMISSION = 0x1600, GL_AMBIENT_AND_DIFFUSE = 0x1602,
                        GL_LIGHT_MODEL_AMBIENT = 0x0B53;
inline constexpr GLenum GL_SRC_ALPHA = 0x0302, GL_ONE_MINUS_SRC_ALPHA = 0x0303, GL_ONE = 1, GL_ZERO = 0;
inline constexpr GLenum GL_COMPILE = 0x1300, GL_COMPILE_AND_EXECUTE = 0x1301;
inline constexpr GLenum GL_UNSIGNED_INT = 0x1405, GL_FLOAT = 0x1406, GL_VERTEX_ARRAY = 0x8074, GL_NORMAL_ARRAY = 0x8075;
inline constexpr GLenum GLU_SMOOTH = 100000, GLU_FLAT = 100001, GLU_NONE = 100002;
inline constexpr GLenum GLU_POINT = 100010, GLU_LINE = 100011, GLU_FILL = 100012, GLU_SILHOUETTE = 100013;
inline constexpr GLenum GLU_OUTSIDE = 100020, GLU_INSIDE = 100021;

// ---- The calls ----
inline void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { current().Viewport(x, y, w, h); }
inline void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { current().ClearColor(r, g, b, a); }
inline void glClear(GLbitfield m) { current().Clear(m); }
inline void glMatrixMode(GLenum m) { current().MatrixMode(m); }
inline void glLoadIdentity() { current().LoadIdentity(); }
inline void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { current().Ortho(l, r, b, t, n, f); }
inline void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { current().Frustum(l, r, b, t, n, f); }
inline void glEnable(GLenum c) { current().Enable(c); }
inline void glDisable(GLenum c) { current().Disable(c); }
inline void glShadeModel(GLenum m) { current().ShadeModel(m); }
inline void glPolygonMode(GLenum f, GLenum m) { current().PolygonMode(f, m); }
inline void glPolygonOffset(GLfloat f, GLfloat u) { current().PolygonOffset(f, u); }
inline void glBlendFunc(GLenum s, GLenum d) { current().BlendFunc(s, d); }
inline void glColorMaterial(GLenum f, GLenum m) { current().ColorMaterial(f, m); }
inline void glLightfv(GLenum l, GLenum p, const GLfloat* v) { current().Lightfv(l, p, v); }
inline void glLightModelfv(GLenum p, const GLfloat* v) { current().LightModelfv(p, v); }
inline void glMaterialfv(GLenum f, GLenum p, const GLfloat* v) { current().Materialfv(f, p, v); }
inline void glMaterialf(GLenum f, GLenum p, GLfloat v) { current().Materialf(f, p, v); }
inline void glColor3f(GLfloat r, GLfloat g, GLfloat b) { current().Color3f(r, g, b); }
inline void glColor3fv(const GLfloat* v) { current().Color3f(v[0], v[1], v[2]); }
inline void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { current().Color4f(r, g, b, a); }
inline void glColor4fv(const GLfloat* v) { current().Color4f(v[0], v[1], v[2], v[3]); }
inline void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { current().Normal3f(x, y, z); }
inline void glNormal3fv(const GLfloat* v) { current().Normal3f(v[0], v[1], v[2]); }
inline void glVertex2f(GLfloat x, GLfloat y) { current().Vertex2f(x, y); }
inline void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { current().Vertex3f(x, y, z); }
inline void glVertex3fv(const GLfloat* v) { current().Vertex3f(v[0], v[1], v[2]); }
inline void glBegin(GLenum m) { current().Begin(m); }
inline void glEnd() { current().End(); }
inline GLuint glGenLists(GLsizei n) { return current().GenLists(n); }
inline void glNewList(GLuint l, GLenum m) { current().NewList(l, m); }
inline void glEndList() { current().EndList(); }
inline void glCallList(GLuint l) { current().CallList(l); }
inline void glDeleteLists(GLuint l, GLsizei n) { current().DeleteLists(l, n); }
inline void glPushMatrix() { current().PushMatrix(); }
inline void glPopMatrix() { current().PopMatrix(); }
inline void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { current().Rotatef(a, x, y, z); }
inline void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { current().Translatef(x, y, z); }
inline void glScalef(GLfloat x, GLfloat y, GLfloat z) { current().Scalef(x, y, z); }
inline void glLineWidth(GLfloat w) { current().LineWidth(w); }
inline void glReadBuffer(GLenum b) { current().ReadBuffer(b); }
inline void glDrawBuffer(GLenum b) { current().DrawBuffer(b); }
inline void glFinish() { current().Finish(); }
inline void glMultMatrixf(const GLfloat* m) { current().MultMatrixf(m); }
inline void glEnableClientState(GLenum a) { current().EnableClientState(a); }
inline void glDisableClientState(GLenum a) { current().DisableClientState(a); }
inline void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) { current().VertexPointer(size, type, stride, p); }
inline void glNormalPointer(GLenum type, GLsizei stride, const void* p) { current().NormalPointer(type, stride, p); }
inline void glDrawArrays(GLenum mode, GLint first, GLsizei count) { current().DrawArrays(mode, first, count); }
inline void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  current().DrawElements(mode, count, type, indices);
}
struct GLUquadric;  // a quadric made by gluNewQuadric; null is the default one (smooth, filled, outside)
inline void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) { current().Perspective(fovy, aspect, n, f); }
inline void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
                      GLdouble uy, GLdouble uz) {
  current().LookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
inline void gluSphere(GLUquadric* q, GLdouble r, GLint slices, GLint stacks) { current().Sphere(q, r, slices, stacks); }
inline void gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble h, GLint slices, GLint stacks) {
  current().Cylinder(q, base, top, h, slices, stacks);
}
inline void gluDisk(GLUquadric* q, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
  current().Disk(q, inner, outer, slices, loops);
}
inline GLUquadric* gluNewQuadric() { return static_cast<GLUquadric*>(current().NewQuadric()); }
inline void gluDeleteQuadric(GLUquadric* q) { current().DeleteQuadric(q); }
inline void gluQuadricNormals(GLUquadric* q, GLenum normals) { current().QuadricNormals(q, normals); }
inline void gluQuadricDrawStyle(GLUquadric* q, GLenum style) { current().QuadricDrawStyle(q, style); }
inline void gluQuadricOrientation(GLUquadric* q, GLenum orientation) { current().QuadricOrientation(q, orientation); }

// ---- Text in the scene: our stroke font ----
// Draws the text as line strips in the x-y plane of the current matrix: a
// capital is 1 high, the baseline at y = 0 from x = 0; centred puts the
// middle of the text at x = 0. The width of the text in the same units.
void text_string(std::string_view text, bool centred = false);
double text_width(std::string_view text);
// The strokes of one character, as (x, y) points per stroke, in the same units.
std::vector<std::vector<std::pair<float, float>>> glyph_strokes(char c);

// ---- The recorder ----
// Installs the recorder as the table: every call is kept, with its arguments,
// in the display list being compiled or in the list of immediate calls.
void install_recorder();
// The calls recorded in display list n ("glBegin GL_LINES", "gluSphere 0.5 16 16", ...).
const std::vector<std::string>& recorded_list(GLuint n);
// The calls made outside display lists, in order; clear_recorded empties both.
const std::vector<std::string>& recorded_immediate();
void clear_recorded();
// Writes a display list's calls to the kit's log ("gl <n> <call>" lines).
void log_list(GLuint n);
// Whether the real table is installed.
bool real();

}  // namespace platform::gl
