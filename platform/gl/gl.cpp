// The GL table in use, the recorder that tests install, and the stroke font.
#include "platform/gl/gl.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/kit/kit.h"

namespace platform::gl {

namespace {

// Routes GL calls through one replaceable table, filled either with recorder functions that turn
// each call into a line of text or with the entries that fill_real supplies. The table and the
// recorder's state live in function-local statics, built on first use and shared by the whole
// program. A recorded line goes to the display list being compiled, or to the immediate calls when
// none is open. Text is drawn through the same table, so its strokes are recorded or rendered like
// other geometry.
struct stroke_glyph {
  unsigned char advance;
  // first indexes the glyph's first point in stroke_points, counted in points; first_start indexes
  // its first entry in stroke_starts. The entries found there count from the glyph's own first
  // point, not from the start of the table.
  unsigned short first, points, first_start, strokes;
};
#include "platform/gl/stroke_font.inc"
// Dividing by this turns font units into text units: an advance of 21 becomes 1.0, one of 14 about
// 0.667.
constexpr double font_units = 21.0;  // a capital's height

// ---- The recorder ----
struct recorder_state {
  std::map<GLuint, std::vector<std::string>> lists;
  std::vector<std::string> immediate;
  // 0 means that no list is open; GL never hands out 0 as a list name, so the marker cannot clash
  // with a real list.
  GLuint compiling = 0;
  GLuint next_list = 1;
  // Each handle is the address of its own heap int, so handles are distinct, not null, and stay
  // put when the vector grows.
  std::vector<std::unique_ptr<int>> quadrics;  // the handles gluNewQuadric gave, until deleted
};
recorder_state& R() {
  static recorder_state r;
  return r;
}

// A value without an entry comes back as hex, so the call is still recorded: GL_POINTS, which the
// map lacks, gives 0x0000. The longest result, 0x and eight digits, fits the 16 bytes.
std::string name(GLenum e) {
  static const std::map<GLenum, const char*> names = {
      {GL_LINES, "GL_LINES"}, {GL_LINE_LOOP, "GL_LINE_LOOP"}, {GL_LINE_STRIP, "GL_LINE_STRIP"},
      {GL_TRIANGLES, "GL_TRIANGLES"}, {GL_TRIANGLE_STRIP, "GL_TRIANGLE_STRIP"}, {GL_TRIANGLE_FAN, "GL_TRIANGLE_FAN"},
      {GL_QUADS, "GL_QUADS"}, {GL_QUAD_STRIP, "GL_QUAD_STRIP"}, {GL_POLYGON, "GL_POLYGON"},
      {GL_MODELVIEW, "GL_MODELVIEW"}, {GL_PROJECTION, "GL_PROJECTION"}, {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
      {GL_LIGHTING, "GL_LIGHTING"}, {GL_LIGHT0, "GL_LIGHT0"}, {GL_LIGHT1, "GL_LIGHT1"},
      {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"}, {GL_NORMALIZE, "GL_NORMALIZE"},
      {GL_POLYGON_OFFSET_FILL, "GL_POLYGON_OFFSET_FILL"}, {GL_POLYGON_OFFSET_LINE, "GL_POLYGON_OFFSET_LINE"},
      {GL_BLEND, "GL_BLEND"}, {GL_CULL_FACE, "GL_CULL_FACE"}, {GL_LINE_SMOOTH, "GL_LINE_SMOOTH"},
      {GL_FLAT, "GL_FLAT"}, {GL_SMOOTH, "GL_SMOOTH"}, {GL_FRONT, "GL_FRONT"}, {GL_BACK, "GL_BACK"},
      {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"}, {GL_POINT, "GL_POINT"}, {GL_LINE, "GL_LINE"}, {GL_FILL, "GL_FILL"},
      {GL_AMBIENT, "GL_AMBIENT"}, {GL_DIFFUSE, "GL_DIFFUSE"}, {GL_SPECULAR, "GL_SPECULAR"},
      {GL_POSITION, "GL_POSITION"}, {GL_SHININESS, "GL_SHININESS"}, {GL_EMISSION, "GL_EMISSION"},
      {GL_AMBIENT_AND_DIFFUSE, "GL_AMBIENT_AND_DIFFUSE"}, {GL_LIGHT_MODEL_AMBIENT, "GL_LIGHT_MODEL_AMBIENT"},
      {GL_SRC_ALPHA, "GL_SRC_ALPHA"}, {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
      {GL_COMPILE, "GL_COMPILE"}, {GL_COMPILE_AND_EXECUTE, "GL_COMPILE_AND_EXECUTE"}, {GL_FLOAT, "GL_FLOAT"},
      {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"},
      {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"}, {GL_NORMAL_ARRAY, "GL_NORMAL_ARRAY"},
      {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"},
      {GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"}, {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
      {GLU_SMOOTH, "GLU_SMOOTH"}, {GLU_FLAT, "GLU_FLAT"}, {GLU_NONE, "GLU_NONE"}, {GLU_POINT, "GLU_POINT"},
      {GLU_LINE, "GLU_LINE"}, {GLU_FILL, "GLU_FILL"}, {GLU_SILHOUETTE, "GLU_SILHOUETTE"},
      {GLU_OUTSIDE, "GLU_OUTSIDE"}, {GLU_INSIDE, "GLU_INSIDE"}};
  auto it = names.find(e);
  if (it != names.end()) return it->second;
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", e);
  return b;
}

std::string n(double v) { return kit::format_number(v); }

// A list opened with GL_COMPILE_AND_EXECUTE is treated like any other: its calls go to the list
// only, not to the immediate calls as well.
void rec(std::string call) {
  recorder_state& r = R();
  if (r.compiling) r.lists[r.compiling].push_back(std::move(call));
  else r.immediate.push_back(std::move(call));
}

// Each number brings its own leading blank, so callers append the result straight to a name. v
// must point to at least k floats.
std::string vec(const GLfloat* v, int k) {
  std::string s;
  for (int i = 0; i < k; ++i) s += " " + n(v[i]);
  return s;
}
// How many floats may be read behind a parameter's pointer. Shininess is a single float, so
// reading four would run past the caller's value; a parameter not listed also counts as one.
int param_count(GLenum p) {
  return p == GL_SHININESS ? 1 : p == GL_POSITION || p == GL_AMBIENT || p == GL_DIFFUSE || p == GL_SPECULAR ||
                                         p == GL_EMISSION || p == GL_AMBIENT_AND_DIFFUSE || p == GL_LIGHT_MODEL_AMBIENT
                                     ? 4
                                     : 1;
}

table recorder_table() {
  table t{};
  t.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) { rec("glViewport " + n(x) + " " + n(y) + " " + n(w) + " " + n(h)); };
  t.ClearColor = [](GLclampf r, GLclampf g, GLclampf b, GLclampf a) { rec("glClearColor " + n(r) + " " + n(g) + " " + n(b) + " " + n(a)); };
  t.Clear = [](GLbitfield m) { rec("glClear " + name(m)); };
  t.MatrixMode = [](GLenum m) { rec("glMatrixMode " + name(m)); };
  t.LoadIdentity = [] { rec("glLoadIdentity"); };
  t.Ortho = [](GLdouble l, GLdouble r, GLdouble b, GLdouble tp, GLdouble ne, GLdouble f) {
    rec("glOrtho " + n(l) + " " + n(r) + " " + n(b) + " " + n(tp) + " " + n(ne) + " " + n(f));
  };
  t.Frustum = [](GLdouble l, GLdouble r, GLdouble b, GLdouble tp, GLdouble ne, GLdouble f) {
    rec("glFrustum " + n(l) + " " + n(r) + " " + n(b) + " " + n(tp) + " " + n(ne) + " " + n(f));
  };
  t.Enable = [](GLenum c) { rec("glEnable " + name(c)); };
  t.Disable = [](GLenum c) { rec("glDisable " + name(c)); };
  t.ShadeModel = [](GLenum m) { rec("glShadeModel " + name(m)); };
  t.PolygonMode = [](GLenum f, GLenum m) { rec("glPolygonMode " + name(f) + " " + name(m)); };
  t.PolygonOffset = [](GLfloat f, GLfloat u) { rec("glPolygonOffset " + n(f) + " " + n(u)); };
  t.BlendFunc = [](GLenum s, GLenum d) { rec("glBlendFunc " + name(s) + " " + name(d)); };
  t.ColorMaterial = [](GLenum f, GLenum m) { rec("glColorMaterial " + name(f) + " " + name(m)); };
  t.Lightfv = [](GLenum l, GLenum p, const GLfloat* v) { rec("glLightfv " + name(l) + " " + name(p) + vec(v, param_count(p))); };
  t.LightModelfv = [](GLenum p, const GLfloat* v) { rec("glLightModelfv " + name(p) + vec(v, param_count(p))); };
  t.Materialfv = [](GLenum f, GLenum p, const GLfloat* v) { rec("glMaterialfv " + name(f) + " " + name(p) + vec(v, param_count(p))); };
  t.Materialf = [](GLenum f, GLenum p, GLfloat v) { rec("glMaterialf " + name(f) + " " + name(p) + " " + n(v)); };
  t.Color3f = [](GLfloat r, GLfloat g, GLfloat b) { rec("glColor3f " + n(r) + " " + n(g) + " " + n(b)); };
  t.Color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { rec("glColor4f " + n(r) + " " + n(g) + " " + n(b) + " " + n(a)); };
  t.Normal3f = [](GLfloat x, GLfloat y, GLfloat z) { rec("glNormal3f " + n(x) + " " + n(y) + " " + n(z)); };
  t.Vertex2f = [](GLfloat x, GLfloat y) { rec("glVertex2f " + n(x) + " " + n(y)); };
  t.Vertex3f = [](GLfloat x, GLfloat y, GLfloat z) { rec("glVertex3f " + n(x) + " " + n(y) + " " + n(z)); };
  t.Begin = [](GLenum m) { rec("glBegin " + name(m)); };
  t.End = [] { rec("glEnd"); };
  // Reserves k consecutive numbers and returns the first: on a cleared recorder a request for 3
  // returns 1 and the next request returns 4. Deleting lists does not give their numbers back.
  t.GenLists = [](GLsizei k) {
    const GLuint first = R().next_list;
    R().next_list += static_cast<GLuint>(k);
    rec("glGenLists " + n(k) + " -> " + n(first));
    return first;
  };
  t.NewList = [](GLuint l, GLenum m) {
    // Recorded before compiling is set, so this line lands outside the new list, which then holds
    // only its body.
    rec("glNewList " + n(l) + " " + name(m));
    // Compiling into a number already used replaces the old contents instead of adding to them.
    R().lists[l].clear();
    R().compiling = l;
  };
  t.EndList = [] {
    // Closed before recording, so that glEndList joins the immediate calls, as glNewList did.
    R().compiling = 0;
    rec("glEndList");
  };
  // Only the call itself is noted; the called list's contents are not copied in.
  t.CallList = [](GLuint l) { rec("glCallList " + n(l)); };
  t.DeleteLists = [](GLuint l, GLsizei k) {
    // Covers l to l + k - 1, so l = 4 and k = 2 drop lists 4 and 5. Numbers that hold no list are
    // passed over.
    for (GLuint i = l; i < l + static_cast<GLuint>(k); ++i) R().lists.erase(i);
    rec("glDeleteLists " + n(l) + " " + n(k));
  };
  t.PushMatrix = [] { rec("glPushMatrix"); };
  t.PopMatrix = [] { rec("glPopMatrix"); };
  t.Rotatef = [](GLfloat a, GLfloat x, GLfloat y, GLfloat z) { rec("glRotatef " + n(a) + " " + n(x) + " " + n(y) + " " + n(z)); };
  t.Translatef = [](GLfloat x, GLfloat y, GLfloat z) { rec("glTranslatef " + n(x) + " " + n(y) + " " + n(z)); };
  t.Scalef = [](GLfloat x, GLfloat y, GLfloat z) { rec("glScalef " + n(x) + " " + n(y) + " " + n(z)); };
  t.LineWidth = [](GLfloat w) { rec("glLineWidth " + n(w)); };
  t.ReadBuffer = [](GLenum b) { rec("glReadBuffer " + name(b)); };
  t.DrawBuffer = [](GLenum b) { rec("glDrawBuffer " + name(b)); };
  t.Finish = [] { rec("glFinish"); };
  t.Perspective = [](GLdouble f, GLdouble a, GLdouble ne, GLdouble fa) {
    rec("gluPerspective " + n(f) + " " + n(a) + " " + n(ne) + " " + n(fa));
  };
  t.LookAt = [](GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux, GLdouble uy,
                GLdouble uz) {
    rec("gluLookAt " + n(ex) + " " + n(ey) + " " + n(ez) + " " + n(cx) + " " + n(cy) + " " + n(cz) + " " + n(ux) + " " +
        n(uy) + " " + n(uz));
  };
  // The quadrics' calls are recorded where they are made, without the handle,
  // so a list shows the state each shape is drawn with.
  t.Sphere = [](void*, GLdouble r, GLint sl, GLint st) { rec("gluSphere " + n(r) + " " + n(sl) + " " + n(st)); };
  t.Cylinder = [](void*, GLdouble b, GLdouble tp, GLdouble h, GLint sl, GLint st) {
    rec("gluCylinder " + n(b) + " " + n(tp) + " " + n(h) + " " + n(sl) + " " + n(st));
  };
  t.Disk = [](void*, GLdouble i, GLdouble o, GLint sl, GLint lo) {
    rec("gluDisk " + n(i) + " " + n(o) + " " + n(sl) + " " + n(lo));
  };
  t.NewQuadric = []() -> void* {
    rec("gluNewQuadric");
    R().quadrics.push_back(std::make_unique<int>(0));
    return R().quadrics.back().get();
  };
  t.DeleteQuadric = [](void* q) {
    rec("gluDeleteQuadric");
    auto& qs = R().quadrics;
    // Erasing the owner frees the handle. A null or unknown handle matches nothing, yet the call
    // has been recorded.
    qs.erase(std::remove_if(qs.begin(), qs.end(), [q](const auto& p) { return p.get() == q; }), qs.end());
  };
  t.QuadricNormals = [](void*, GLenum v) { rec("gluQuadricNormals " + name(v)); };
  t.QuadricDrawStyle = [](void*, GLenum v) { rec("gluQuadricDrawStyle " + name(v)); };
  t.QuadricOrientation = [](void*, GLenum v) { rec("gluQuadricOrientation " + name(v)); };
  // All 16 floats are written in memory order, which in GL is column by column.
  t.MultMatrixf = [](const GLfloat* m) { rec("glMultMatrixf" + vec(m, 16)); };
  // The arrays' calls without their memory: a draw names its range.
  t.EnableClientState = [](GLenum a) { rec("glEnableClientState " + name(a)); };
  t.DisableClientState = [](GLenum a) { rec("glDisableClientState " + name(a)); };
  t.VertexPointer = [](GLint size, GLenum type, GLsizei stride, const void*) {
    rec("glVertexPointer " + n(size) + " " + name(type) + " " + n(stride));
  };
  t.NormalPointer = [](GLenum type, GLsizei stride, const void*) { rec("glNormalPointer " + name(type) + " " + n(stride)); };
  t.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
    rec("glDrawArrays " + name(mode) + " " + n(first) + " " + n(count));
  };
  t.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void*) {
    rec("glDrawElements " + name(mode) + " " + n(count) + " " + name(type));
  };
  return t;
}

struct tables {
  // Starting with the recorder means calls made before any install are recorded.
  table active = recorder_table();
  bool is_real = false;
};
tables& T() {
  static tables t;
  return t;
}

// Never null: printable ASCII maps to its code less 32, so 'A' (65) is entry 33, and other bytes
// show as '?'. The unsigned cast keeps bytes above 127 from turning negative; a multi-byte UTF-8
// character therefore gives one '?' per byte.
const stroke_glyph* glyph(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u > 126) return &stroke_glyphs['?' - 32];
  return &stroke_glyphs[u - 32];
}

}  // namespace

// Returns a reference, so a table installed later is used from the next call on.
table& current() { return T().active; }

void install_recorder() {
  T().active = recorder_table();
  T().is_real = false;
  clear_recorded();
}

// Fills a local table first, so a failure leaves the active table and the flag as they were. Once
// the real table is in, further calls return true without filling it again.
bool install_real() {
  if (T().is_real) return true;
  table t{};
  if (!fill_real(t)) return false;
  T().active = t;
  T().is_real = true;
  return true;
}

bool real() { return T().is_real; }

// Asking for an unknown number adds an empty list under it. The reference holds until that list is
// deleted or the recorder cleared.
const std::vector<std::string>& recorded_list(GLuint l) { return R().lists[l]; }
const std::vector<std::string>& recorded_immediate() { return R().immediate; }
// Also closes a list still being compiled and restarts numbering at 1. Quadric handles are kept,
// so those a caller still holds stay valid.
void clear_recorded() {
  R().lists.clear();
  R().immediate.clear();
  R().compiling = 0;
  R().next_list = 1;
}

void log_list(GLuint l) {
  for (const auto& c : R().lists[l]) kit::log("gl " + std::to_string(l) + " " + c);
}

// Sums the advances of all bytes, including the last: advances of 21 and 14 give 35 / 21, about
// 1.67. Empty text gives 0.
double text_width(std::string_view text) {
  double w = 0;
  for (char c : text) w += glyph(c)->advance;
  return w / font_units;
}

std::vector<std::vector<std::pair<float, float>>> glyph_strokes(char c) {
  const stroke_glyph* g = glyph(c);
  std::vector<std::vector<std::pair<float, float>>> out;
  for (unsigned s = 0; s < g->strokes; ++s) {
    const unsigned a = stroke_starts[g->first_start + s];
    // A stroke ends where the next begins, the last at the glyph's point count. With 7 points and
    // starts 0 and 4, the strokes are points 0 to 3 and 4 to 6.
    const unsigned b = s + 1 < g->strokes ? stroke_starts[g->first_start + s + 1] : g->points;
    std::vector<std::pair<float, float>> pts;
    for (unsigned k = a; k < b; ++k) {
      // Points are stored as x, y pairs: with first = 100 and k = 3, x is at 206 and y at 207.
      const size_t i = 2u * (g->first + k);
      pts.emplace_back(static_cast<float>(stroke_points[i] / font_units), static_cast<float>(stroke_points[i + 1] / font_units));
    }
    out.push_back(std::move(pts));
  }
  return out;
}

// Walks the strokes with the same indexing as glyph_strokes, so a change to the font's layout must
// reach both. Colour, line width and matrix are left as the caller set them.
void text_string(std::string_view text, bool centred) {
  const table& t = current();
  // Text 2 units wide starts at -1 when centred.
  float x0 = centred ? static_cast<float>(-0.5 * text_width(text)) : 0.0f;
  const float scale = static_cast<float>(1.0 / font_units);
  for (char c : text) {
    const stroke_glyph* g = glyph(c);
    for (unsigned s = 0; s < g->strokes; ++s) {
      const unsigned a = stroke_starts[g->first_start + s];
      const unsigned b = s + 1 < g->strokes ? stroke_starts[g->first_start + s + 1] : g->points;
      // Each stroke is its own strip, otherwise separate strokes would be joined by a line.
      t.Begin(GL_LINE_STRIP);
      for (unsigned k = a; k < b; ++k) {
        const size_t i = 2u * (g->first + k);
        t.Vertex3f(x0 + stroke_points[i] * scale, stroke_points[i + 1] * scale, 0.0f);
      }
      t.End();
    }
    // The pen moves in x0, not through the matrix, so nothing has to be restored afterwards.
    x0 += g->advance * scale;
  }
}

}  // namespace platform::gl
