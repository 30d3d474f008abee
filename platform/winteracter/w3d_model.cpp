// The 3-D model layer: the model's store, its OpenGL display lists and the
// kit's own renderer into retained lists.
#include "platform/winteracter/w3d_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/gl/gl.h"
#include "platform/winteracter/winteracter.h"

namespace winteracter {

namespace {

namespace g = platform::gl;
using kit::colour;

// The light of the model: the share of ambient light and of the diffuse
// light from the light's position, in OpenGL and in the kit's renderer.
constexpr double lit_ambient = 0.4, lit_diffuse = 0.7;
// Two-sided lighting (a surface seen from below is lit as well).
constexpr g::GLenum light_model_two_side = 0x0B52;
constexpr double deg = 3.14159265358979323846 / 180.0;

using mat4 = std::array<double, 16>;  // column by column, as OpenGL keeps it
mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
mat4 mul(const mat4& a, const mat4& b) {
  mat4 r{};
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + rr] * b[c * 4 + k];
      r[c * 4 + rr] = s;
    }
  return r;
}
std::array<double, 3> apply(const mat4& m, double x, double y, double z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

struct transform_op {
  int kind;  // 1 rotate, 2 scale, 3 translate
  double a, b, c, d;
};

struct item {
  int kind = 0;  // 1 surface of revolution, 2 text
  std::vector<transform_op> ops;
  mat4 matrix = identity();
  int material = 1;
  colour edge = 0;
  std::vector<double> radius, position;
  int segments = 0;
  std::string text;
  int orientation = 1;
  int font = 102;
};

struct model {
  int vmax = 0, fmax = 0, tmax = 0;
  std::vector<float> vx, vy, vz;
  std::vector<int> index;  // the facets' vertices (from 0), facet f at start[f] .. start[f + 1] - 1
  std::vector<int> start{0};
  std::vector<std::uint8_t> fmat;
  std::vector<colour> fedge;
  std::array<colour, W3DMaterials> materials{};
  int material = 1;
  colour current = 0;
  std::vector<transform_op> ops;
  mat4 matrix = identity();
  std::vector<item> items;
  int texts = 0;
  int font = 102;
  std::array<g::GLuint, 6> lists{};
  std::array<g::GLuint, 6> item_lists{};  // the items' lists where the facets are drawn per frame
  std::array<unsigned, 6> list_version{};
  std::array<colour, 6> list_background{};
  // The facets drawn per frame (see draw_visible_facets, draw_wire_edges):
  // the normals and the vertices one after another of the model's version,
  // and the arrays of one frame.
  unsigned normals_version = 0;
  std::vector<std::array<float, 3>> vnormals, fnormals;
  std::vector<float> wx, wy;  // window place of each vertex, NaN where it is not safely inside the depth range
  std::vector<float> stream_v, stream_n;
  std::vector<int> stream_f;  // the facet of each filled pair of triangles
  unsigned xyz_version = 0;
  std::vector<float> xyz;
  std::vector<unsigned> stream_i, stream_q;  // the wireframe's lines and the quads drawn apart
};

struct layer {
  bool exists = false;
  model m;
  std::string error;
  unsigned version = 1;
  int visible_facets_from = 100000;  // w3dvisiblefacets
  int bands = 0;                     // w3dbands
  w3dview view;  // the view of the last w3dshow
};
layer& L() {
  static layer l;
  return l;
}

bool fail(const std::string& why) {
  L().error = why;
  return false;
}
bool need_model(const char* call) {
  L().error.clear();
  if (!L().exists) return fail(std::string(call) + ": no model");
  return true;
}
void changed() { ++L().version; }

int facet_count(const model& m) { return static_cast<int>(m.start.size()) - 1; }

std::array<float, 3> rgbf(colour c) {
  return {static_cast<float>(kit::red(c)) / 255.0f, static_cast<float>(kit::green(c)) / 255.0f,
          static_cast<float>(kit::blue(c)) / 255.0f};
}

// Newell's normal of facet f (not normalised).
std::array<double, 3> facet_normal(const model& m, int f) {
  double nx = 0, ny = 0, nz = 0;
  const int a = m.start[f], b = m.start[f + 1];
  for (int k = a; k < b; ++k) {
    const int i = m.index[k], j = m.index[k + 1 < b ? k + 1 : a];
    nx += (static_cast<double>(m.vy[i]) - m.vy[j]) * (static_cast<double>(m.vz[i]) + m.vz[j]);
    ny += (static_cast<double>(m.vz[i]) - m.vz[j]) * (static_cast<double>(m.vx[i]) + m.vx[j]);
    nz += (static_cast<double>(m.vx[i]) - m.vx[j]) * (static_cast<double>(m.vy[i]) + m.vy[j]);
  }
  return {nx, ny, nz};
}
std::array<double, 3> unit(std::array<double, 3> v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0) v = {v[0] / l, v[1] / l, v[2] / l};
  return v;
}

std::vector<std::array<float, 3>> facet_normals(const model& m) {
  std::vector<std::array<float, 3>> n(static_cast<size_t>(facet_count(m)));
  for (int f = 0; f < facet_count(m); ++f) {
    const auto u = unit(facet_normal(m, f));
    n[static_cast<size_t>(f)] = {static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])};
  }
  return n;
}
// The mean of the normals of the facets around each vertex.
std::vector<std::array<float, 3>> vertex_normals(const model& m) {
  std::vector<std::array<double, 3>> acc(m.vx.size(), {0, 0, 0});
  for (int f = 0; f < facet_count(m); ++f) {
    const auto u = unit(facet_normal(m, f));
    for (int k = m.start[f]; k < m.start[f + 1]; ++k) {
      auto& a = acc[static_cast<size_t>(m.index[k])];
      a[0] += u[0], a[1] += u[1], a[2] += u[2];
    }
  }
  std::vector<std::array<float, 3>> n(acc.size());
  for (size_t i = 0; i < acc.size(); ++i) {
    const auto u = unit(acc[i]);
    n[i] = {static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])};
  }
  return n;
}

bool quad(const model& m, int f) { return m.start[f + 1] - m.start[f] == 4; }
// Facet f continues the quad strip of facet f - 1: it shares that facet's
// second edge as its first one, with the same material and edge colour.
bool continues(const model& m, int f) {
  if (!quad(m, f) || !quad(m, f - 1) || m.fmat[f] != m.fmat[f - 1] || m.fedge[f] != m.fedge[f - 1]) return false;
  const int* p = &m.index[m.start[f - 1]];
  const int* q = &m.index[m.start[f]];
  return q[0] == p[1] && q[3] == p[2];
}

// ---- OpenGL ----
// The colour of what follows: a material when lit, else the current colour.
void gl_colour(colour c, colour& last, bool lit = false) {
  if (c == last) return;
  last = c;
  const auto v = rgbf(c);
  if (lit) {
    const g::GLfloat m[4] = {v[0], v[1], v[2], 1.0f};
    g::glMaterialfv(g::GL_FRONT_AND_BACK, g::GL_AMBIENT_AND_DIFFUSE, m);
  } else {
    g::glColor3f(v[0], v[1], v[2]);
  }
}

// The facets, as quad strips where facets follow one another along a row
// and as polygons otherwise (quad strips draw faster than the triangle strips
// of the same vertices under Mesa). normals: 0 none, 1 per facet (each
// facet's normal comes before the pair that closes it, the vertex flat
// shading takes), 2 per vertex.
void emit_facets(const model& m, int normals, bool edge_colours, const std::vector<std::array<float, 3>>& n,
                 colour fixed) {
  colour last = -2;
  const int nf = facet_count(m);
  auto vertex = [&](int v, int f) {
    (void)f;
    if (normals == 2) g::glNormal3fv(n[static_cast<size_t>(v)].data());
    g::glVertex3f(m.vx[v], m.vy[v], m.vz[v]);
  };
  for (int f = 0; f < nf;) {
    const colour c = fixed >= 0 ? fixed : edge_colours ? m.fedge[f] : m.materials[m.fmat[f] - 1];
    gl_colour(c, last, normals != 0);
    const int* p = &m.index[m.start[f]];
    if (quad(m, f)) {
      g::glBegin(g::GL_QUAD_STRIP);
      if (normals == 1) g::glNormal3fv(n[static_cast<size_t>(f)].data());
      vertex(p[3], f);
      vertex(p[0], f);
      vertex(p[2], f);
      vertex(p[1], f);
      int e = f + 1;
      for (; e < nf && continues(m, e); ++e) {
        const int* q = &m.index[m.start[e]];
        if (normals == 1) g::glNormal3fv(n[static_cast<size_t>(e)].data());
        vertex(q[2], e);
        vertex(q[1], e);
      }
      g::glEnd();
      f = e;
    } else {
      g::glBegin(g::GL_POLYGON);
      if (normals == 1) g::glNormal3fv(n[static_cast<size_t>(f)].data());
      for (int k = m.start[f]; k < m.start[f + 1]; ++k) vertex(m.index[k], f);
      g::glEnd();
      ++f;
    }
  }
}

void emit_ops(const std::vector<transform_op>& ops) {
  for (const transform_op& o : ops) {
    if (o.kind == 1) g::glRotatef(static_cast<float>(o.a), static_cast<float>(o.b), static_cast<float>(o.c), static_cast<float>(o.d));
    else if (o.kind == 2) g::glScalef(static_cast<float>(o.a), static_cast<float>(o.b), static_cast<float>(o.c));
    else g::glTranslatef(static_cast<float>(o.a), static_cast<float>(o.b), static_cast<float>(o.c));
  }
}

void emit_revolve(const item& it, bool lit) {
  const size_t np = std::min(it.radius.size(), it.position.size());
  for (size_t k = 0; k + 1 < np; ++k) {
    const double r0 = it.radius[k], p0 = it.position[k], r1 = it.radius[k + 1], p1 = it.position[k + 1];
    // The profile segment's normal in the (radius, position) plane.
    double nr = p1 - p0, np_ = -(r1 - r0);
    const double l = std::hypot(nr, np_);
    if (l > 0) nr /= l, np_ /= l;
    g::glBegin(g::GL_QUAD_STRIP);
    for (int s = 0; s <= it.segments; ++s) {
      const double t = 2.0 * 3.14159265358979323846 * s / it.segments, c = std::cos(t), sn = std::sin(t);
      if (lit) g::glNormal3f(static_cast<float>(nr * c), static_cast<float>(np_), static_cast<float>(nr * sn));
      g::glVertex3f(static_cast<float>(r0 * c), static_cast<float>(p0), static_cast<float>(r0 * sn));
      g::glVertex3f(static_cast<float>(r1 * c), static_cast<float>(p1), static_cast<float>(r1 * sn));
    }
    g::glEnd();
  }
}

// Texts are strokes: two pixels wide, so that the small labels of the axes
// stay readable on the screen.
void emit_text(const item& it) {
  if (it.orientation == 2) g::glTranslatef(static_cast<float>(-g::text_width(it.text)), 0, 0);
  g::glLineWidth(2);
  g::text_string(it.text, it.orientation == 1);
  g::glLineWidth(1);
}

// Whether the facets are drawn per frame from arrays (only the ones, or the
// edges, that may colour a pixel) rather than from the display list: on the
// real GL, for a model of many facets, all of them quads. A smaller model
// draws sooner from its list.
bool per_frame_facets(const model& m) {
  const int from = L().visible_facets_from;
  if (!g::real() || from < 0 || facet_count(m) < from) return false;
  for (int f = 0; f < facet_count(m); ++f)
    if (!quad(m, f)) return false;
  return true;
}

// The state of the method and, unless they are drawn per frame, the facets.
void compile_state(const model& m, int method, colour background, bool facets) {
  const bool lit = method >= W3DFlat;
  const int normals = method == W3DFlat ? 1 : lit ? 2 : 0;
  std::vector<std::array<float, 3>> n;
  if (facets && normals == 1) n = facet_normals(m);
  else if (facets && normals == 2) n = vertex_normals(m);
  g::glShadeModel(method == W3DFlat ? g::GL_FLAT : g::GL_SMOOTH);
  g::glEnable(g::GL_DEPTH_TEST);
  if (lit) {
    g::glEnable(g::GL_LIGHTING);
    g::glEnable(g::GL_LIGHT0);
    // The lit colours are materials (no colour per vertex), and the normals
    // are unit ones except under an item's scale (renormalised there).
    g::glDisable(g::GL_COLOR_MATERIAL);
    g::glDisable(g::GL_NORMALIZE);
  } else {
    g::glDisable(g::GL_LIGHTING);
  }
  if (method == W3DWireframe) {
    g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_LINE);
    if (facets) emit_facets(m, 0, true, n, -1);
  } else if (method == W3DHiddenLines) {
    // The facets filled in the background colour hide what lies behind;
    // their edges are drawn over them (per frame the same states are set
    // around the arrays, see draw_visible_facets).
    if (!facets) return;
    g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_FILL);
    g::glEnable(g::GL_POLYGON_OFFSET_FILL);
    g::glPolygonOffset(1, 1);
    emit_facets(m, 0, false, n, background);
    g::glDisable(g::GL_POLYGON_OFFSET_FILL);
    g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_LINE);
    emit_facets(m, 0, true, n, -1);
  } else {
    g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_FILL);
    if (facets) emit_facets(m, normals, false, n, -1);
  }
}

// The items (rods, texts) after the facets, and the fill mode put back.
void compile_items(const model& m, int method) {
  const bool lit = method >= W3DFlat;
  colour last = -2;
  for (const item& it : m.items) {
    g::glPushMatrix();
    emit_ops(it.ops);
    const bool scaled_item = std::any_of(it.ops.begin(), it.ops.end(), [](const transform_op& o) { return o.kind == 2; });
    if (it.kind == 1) {
      if (lit && scaled_item) g::glEnable(g::GL_NORMALIZE);
      gl_colour(method == W3DWireframe || method == W3DHiddenLines ? it.edge : m.materials[it.material - 1], last, lit);
      emit_revolve(it, lit);
      if (lit && scaled_item) g::glDisable(g::GL_NORMALIZE);
    } else {
      if (lit) g::glDisable(g::GL_LIGHTING);
      colour unlit = -2;
      gl_colour(m.materials[it.material - 1], unlit);
      emit_text(it);
      last = -2;
      if (lit) g::glEnable(g::GL_LIGHTING);
    }
    g::glPopMatrix();
  }
  g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_FILL);
}

// ---- The kit's renderer ----
struct camera {
  mat4 view;
  double f, aspect, near = 0.1;
  double left, bottom, right, top;
  bool project(const std::array<double, 3>& w, double& x, double& y, double& depth) const {
    const auto e = apply(view, w[0], w[1], w[2]);
    if (-e[2] < near) return false;
    const double nx = f / aspect * e[0] / -e[2], ny = f * e[1] / -e[2];
    x = left + (nx + 1) * 0.5 * (right - left);
    y = bottom + (ny + 1) * 0.5 * (top - bottom);
    depth = -e[2];
    return true;
  }
};

mat4 look_at(const std::array<double, 3>& eye) {
  std::array<double, 3> fw = unit({-eye[0], -eye[1], -eye[2]});
  std::array<double, 3> up{0, 1, 0};
  std::array<double, 3> s = unit({fw[1] * up[2] - fw[2] * up[1], fw[2] * up[0] - fw[0] * up[2], fw[0] * up[1] - fw[1] * up[0]});
  std::array<double, 3> u{s[1] * fw[2] - s[2] * fw[1], s[2] * fw[0] - s[0] * fw[2], s[0] * fw[1] - s[1] * fw[0]};
  mat4 m = identity();
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = u[0], m[5] = u[1], m[9] = u[2];
  m[2] = -fw[0], m[6] = -fw[1], m[10] = -fw[2];
  m[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
  m[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
  m[14] = fw[0] * eye[0] + fw[1] * eye[1] + fw[2] * eye[2];
  return m;
}

// Whether triangle (a, b, c), in window places, may cover a pixel centre of
// a w x h surface: a centre of its box lies within the margin of the inner
// side of each edge. The margin (1/32 pixel) is far above what the GL's
// rounding of the vertices (to 1/256 pixel, from single precision) can move
// an edge. Written with few branches: most triangles of a fine grid are
// tested and most fail.
constexpr double cover_margin = 1.0 / 32.0;
inline int floor_of(double v) {
  v = std::clamp(v, -1e6, 1e6);  // far off places held in the range of int
  const int i = static_cast<int>(v);
  return i - (v < i);
}
inline bool covers_centre(double ax, double ay, double bx, double by, double cx, double cy, int w, int h) {
  constexpr double m = cover_margin;
  const int i0 = std::max(0, -floor_of(0.5 + m - std::min(ax, std::min(bx, cx)))),
            i1 = std::min(w - 1, floor_of(std::max(ax, std::max(bx, cx)) + m - 0.5)),
            j0 = std::max(0, -floor_of(0.5 + m - std::min(ay, std::min(by, cy)))),
            j1 = std::min(h - 1, floor_of(std::max(ay, std::max(by, cy)) + m - 0.5));
  if ((i0 > i1) | (j0 > j1)) return false;
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > 64) return true;  // a large one: drawn
  // Each edge as e(x, y) >= 0 inside: e is the signed distance times the
  // edge's length, compared in squares with the margin times the length.
  const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  const double sgn = area >= 0 ? 1.0 : -1.0;
  const bool flat = std::fabs(area) < 1e-9;  // no inner side: near each line is enough
  const double e[3][4] = {{ax, ay, bx - ax, by - ay}, {bx, by, cx - bx, cy - by}, {cx, cy, ax - cx, ay - cy}};
  double tol[3];
  for (int k = 0; k < 3; ++k) tol[k] = m * m * (e[k][2] * e[k][2] + e[k][3] * e[k][3]);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const double px = i + 0.5, py = j + 0.5;
      bool in = true;
      for (int k = 0; k < 3; ++k) {
        const double v = sgn * (e[k][2] * (py - e[k][1]) - e[k][3] * (px - e[k][0]));
        in &= !((flat | (v < 0)) & (v * v > tol[k]));
      }
      if (in) return true;
    }
  return false;
}

// Whether the line from (x1, y1) to (x2, y2), in window places, may colour
// a pixel of a w x h surface, as the GL rasterises a one-pixel line: by its
// major axis (the one it runs further along), a fragment in every column it
// crosses (row, for a line running more up than across), a fragment in the
// column of its start only when the start lies in the diamond of its pixel
// (|dx| + |dy| < 1/2 about the pixel centre) or before that pixel's centre,
// and in the column of its end only when the end lies outside its diamond
// and past its centre. A line within one column colours a pixel only when
// both ends draw, one across two columns when either does; longer lines
// always may. The GL's own tests of the ends can only draw less than this.
// Every place closer than the margin to a bound of these tests counts as
// both sides (the GL's rounding is far smaller), and so does a line running
// as much across as up. Fragments lie within a pixel of the line, so a line
// that far outside the surface colours nothing.
inline bool line_may_colour(double x1, double y1, double x2, double y2, int w, int h) {
  constexpr double m = cover_margin;
  if (std::max(x1, x2) < -1.5 || std::min(x1, x2) > w + 1.5 || std::max(y1, y2) < -1.5 || std::min(y1, y2) > h + 1.5)
    return false;
  const double ax = std::fabs(x2 - x1), ay = std::fabs(y2 - y1);
  if (std::fabs(ax - ay) <= m) return true;
  const bool across = ax > ay;
  const double u1 = across ? x1 : y1, v1 = across ? y1 : x1, u2 = across ? x2 : y2, v2 = across ? y2 : x2;
  const double f1 = u1 - std::floor(u1), f2 = u2 - std::floor(u2);
  // An end near a column's bound, or near its centre (where the GL's own
  // rounding and fill rule decide whether the end's column is coloured).
  if (f1 < m || f1 > 1 - m || f2 < m || f2 > 1 - m || std::fabs(f1 - 0.5) < m || std::fabs(f2 - 0.5) < m) return true;
  const double cols = std::fabs(std::floor(u2) - std::floor(u1));
  if (cols >= 2) return true;
  const double s = u2 > u1 ? 1.0 : -1.0;
  auto diamond = [](double u, double v) { return std::fabs(u - std::floor(u) - 0.5) + std::fabs(v - std::floor(v) - 0.5); };
  const bool start = diamond(u1, v1) < 0.5 + m || s * (f1 - 0.5) < m;
  const bool end = diamond(u2, v2) > 0.5 - m && s * (f2 - 0.5) > -m;
  return cols == 0 ? start && end : start || end;
}

// The window place of each vertex in the view (m.wx, m.wy: x from the
// left, y from the bottom, pixel centres at halves), NaN where the vertex
// is not safely inside the depth range (near or beyond a limit the GL clips
// at).
void window_places(model& m, const w3dview& v, int w, int h) {
  const double near = 0.1, far = 200.0;
  const mat4 view = look_at(v.eye);
  const double f = 1.0 / std::tan(0.5 * v.fovy * deg), aspect = static_cast<double>(w) / h;
  const size_t nv = m.vx.size();
  m.wx.resize(nv);
  m.wy.resize(nv);
  // Window x = sx X / D + w/2, y = sy Y / D + h/2, with X, Y the eye's
  // coordinates across and up and D the depth in front of the eye.
  const double sx = 0.5 * w * f / aspect, sy = 0.5 * h * f;
  const double* r = view.data();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float *px = m.vx.data(), *py = m.vy.data(), *pz = m.vz.data();
  float *ox = m.wx.data(), *oy = m.wy.data();
  auto places = [&](size_t i0, size_t i1) {
    for (size_t i = i0; i < i1; ++i) {
      const double x = px[i], y = py[i], z = pz[i];
      const double ex = r[0] * x + r[4] * y + r[8] * z + r[12], ey = r[1] * x + r[5] * y + r[9] * z + r[13],
                   depth = -(r[2] * x + r[6] * y + r[10] * z + r[14]);
      const bool inside = depth > 1.01 * near && depth < 0.99 * far;
      ox[i] = inside ? static_cast<float>(sx * ex / depth + 0.5 * w) : nan;
      oy[i] = inside ? static_cast<float>(sy * ey / depth + 0.5 * h) : nan;
    }
  };
  // Many vertices: in up to four parts on their own threads.
  const size_t parts = nv >= 200000 ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) : 1;
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < parts; ++k) {
    auto part = [&, k] { places(nv * k / parts, nv * (k + 1) / parts); };
    try {
      helpers.emplace_back(part);
    } catch (const std::system_error&) {
      part();  // no thread to be had: this one does it
    }
  }
  places(0, nv / parts);
  for (std::thread& t : helpers) t.join();
}

// The tests of one frame's facets, in pieces of up to 16,384 facets of one
// run of one colour, made on helper threads while the frame's bands (the
// whole frame, or several bands of rows at once, see w3dbands) give the
// pieces already tested to the GL, each band in the pieces' order (the GL's
// work of one piece hides the test of the next ones). A piece writes into
// its own region of the arrays (a fixed number of values a facet, from the
// piece's first facet) and says how many values it wrote to each of two
// arrays. A frame of one piece, or one with no thread to be had, is tested
// before it is drawn.
struct frame_plan {
  static constexpr int size = 16384;  // facets a piece
  struct run {
    int kind;  // 0 the facets filled, 1 their edges
    colour c;
    int p0, p1;  // its pieces
  };
  struct piece {
    int kind, fc0, fc1;
    std::array<size_t, 2> written{};
  };
  std::vector<run> runs;
  std::vector<piece> pieces;
  std::unique_ptr<std::atomic<bool>[]> ready;
  std::vector<std::thread> helpers;
  std::atomic<int> next{0};

  frame_plan() = default;
  frame_plan(const frame_plan&) = delete;
  frame_plan& operator=(const frame_plan&) = delete;
  ~frame_plan() { finish(); }

  void add_run(int kind, int f0, int f1, colour c) {
    const int p0 = static_cast<int>(pieces.size());
    for (int f = f0; f < f1;) {
      const int e = f1 - f > size ? f + size : f1;
      pieces.push_back({kind, f, e});
      f = e;
    }
    runs.push_back({kind, c, p0, static_cast<int>(pieces.size())});
  }
  // fill(kind, fc0, fc1) for each piece, on the helpers.
  template <class Fill>
  void start(Fill fill) {
    const int count = static_cast<int>(pieces.size());
    ready.reset(new std::atomic<bool>[static_cast<size_t>(count)]());
    auto work = [this, fill, count] {
      for (int c; (c = next.fetch_add(1)) < count;) {
        piece& p = pieces[static_cast<size_t>(c)];
        p.written = fill(p.kind, p.fc0, p.fc1);
        ready[static_cast<size_t>(c)].store(true, std::memory_order_release);
        ready[static_cast<size_t>(c)].notify_all();
      }
    };
    const int wanted = count < 2 ? 0 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 5u)) - 1;
    for (int k = 0; k < wanted; ++k) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    if (helpers.empty()) work();
  }
  // Piece c once it is tested.
  const piece& wait(int c) const {
    ready[static_cast<size_t>(c)].wait(false, std::memory_order_acquire);
    return pieces[static_cast<size_t>(c)];
  }
  void finish() {
    for (std::thread& t : helpers) t.join();
    helpers.clear();
  }
};

// The rows of the picture a band's GL colours: [y0, y1) of the window's
// rows (from the bottom), or all of them. A band is given only what may
// colour a pixel of its rows: the lines and triangles reaching within one
// pixel of them. A line's fragments have their centres within a pixel of
// it, a triangle's within its rows, and the band's centres lie half a pixel
// inside its bounds, so what is a pixel or more away keeps half a pixel
// clear of them (far above the rounding of the window places); the rest
// would colour nothing there and write no depth, so each band's rows are
// those of the whole frame. (Two pixels gave a fifth more lines to the
// bands of a dense model than one.)
struct band {
  int y0 = 0, y1 = 0;
  bool whole = true;
  bool reaches(float lo, float hi) const { return whole || !(hi + 1 <= static_cast<float>(y0) || lo - 1 >= static_cast<float>(y1)); }
  bool reaches_line(float ya, float yb) const { return reaches(std::min(ya, yb), std::max(ya, yb)); }
  bool reaches_quad(const float* wy, const int* p) const {
    const float a = wy[p[0]], b = wy[p[1]], c = wy[p[2]], d = wy[p[3]];
    if (std::isnan(a + b + c + d)) return true;
    return reaches(std::min(std::min(a, b), std::min(c, d)), std::max(std::max(a, b), std::max(c, d)));
  }
};

// Whether the quad p of a filled method may cover a pixel centre of a w x h
// surface (covers_centre of either triangle, with a margin far above the
// rounding of the GL's own transform), or has a vertex outside or near the
// limits of the depth range (clipped by the GL: always drawn).
bool facet_drawn(const model& m, const int* p, int w, int h) {
  const double x[4] = {m.wx[p[0]], m.wx[p[1]], m.wx[p[2]], m.wx[p[3]]},
               y[4] = {m.wy[p[0]], m.wy[p[1]], m.wy[p[2]], m.wy[p[3]]};
  if (std::isnan(x[0] + x[1] + x[2] + x[3])) return true;
  // Both triangles tested, without a branch between them.
  const bool first = covers_centre(x[3], y[3], x[0], y[0], x[1], y[1], w, h),
             second = covers_centre(x[2], y[2], x[3], y[3], x[1], y[1], w, h);
  return first | second;
}

// The edges of quad p that may colour a pixel of a w x h surface
// (line_may_colour), each given to line(a, b) as p[a] to p[b], in the order
// p1-p2, p2-p3, p3-p0, p0-p1; false, with none given, where a vertex is one
// the GL might clip (near a limit of the depth range, or far outside the
// surface).
template <class Line>
bool quad_edges(const model& m, const int* p, int w, int h, Line line) {
  const float x[4] = {m.wx[p[0]], m.wx[p[1]], m.wx[p[2]], m.wx[p[3]]},
              y[4] = {m.wy[p[0]], m.wy[p[1]], m.wy[p[2]], m.wy[p[3]]};
  const float lo_x = static_cast<float>(-w), hi_x = static_cast<float>(2 * w), lo_y = static_cast<float>(-h),
              hi_y = static_cast<float>(2 * h);
  bool safe = true;
  for (int k = 0; k < 4; ++k) safe &= x[k] >= lo_x && x[k] <= hi_x && y[k] >= lo_y && y[k] <= hi_y;  // false on NaN
  if (!safe) return false;
  for (int e : {1, 2, 3, 0}) {
    const int a = e, b = (e + 1) & 3;
    if (line_may_colour(x[a], y[a], x[b], y[b], w, h)) line(a, b);
  }
  return true;
}

// The plan of one frame of a method whose facets are drawn per frame: the
// window places, the runs and their tests (started on the helpers).
//
// Filled facets: only the quads facet_drawn keeps; the others would colour
// no pixel and write no depth, so the picture is the one of all facets.
// Each quad goes as the two triangles the quad strip of the display list
// gives it, in its order, their vertices in the same order with the same
// normals, so its pixels are the same (the same depths too, where two
// sheets of the surface meet). Hidden lines fill them so in the background
// colour, and then draw their edges as the wireframe does.
//
// Edges: the display list's quads, drawn as unfilled polygons, give each
// quad's four edges as lines, each from the first vertex named to the
// second: p3-p0 and p0-p1 of the triangle (p3, p0, p1) its quad strip
// makes, then p2-p3 and p1-p2 of (p2, p3, p1), the diagonal left out. The
// same lines from the same vertices give the same pixels and depths, and of
// them only those that may colour a pixel (quad_edges) are given to the GL.
// Within a run of one edge colour the order of the lines changes nothing
// (the depth test keeps the nearest of fragments of one colour), so they go
// quad by quad, and a quad with a vertex the GL might clip is drawn apart,
// as the display list draws it, after the run's lines.
void plan_frame(model& m, int method, const w3dview& v, frame_plan& plan) {
  const int w = std::max(1, v.width), h = std::max(1, v.height);
  window_places(m, v, w, h);
  const int nf = facet_count(m);
  const bool lit = method >= W3DFlat;
  const int normals = method == W3DFlat ? 1 : lit ? 2 : 0;
  if (method != W3DWireframe) {
    if (m.normals_version != L().version) {
      m.vnormals = vertex_normals(m);
      m.fnormals = facet_normals(m);
      m.normals_version = L().version;
    }
    m.stream_v.resize(static_cast<size_t>(nf) * 18);
    if (normals) m.stream_n.resize(static_cast<size_t>(nf) * 18);
    m.stream_f.resize(static_cast<size_t>(nf));
    const colour fixed = method == W3DHiddenLines ? m.list_background[1] : -1;
    for (int f0 = 0; f0 < nf;) {
      const colour c = fixed >= 0 ? fixed : m.materials[m.fmat[f0] - 1];
      int f1 = f0 + 1;
      while (f1 < nf && (fixed >= 0 || m.materials[m.fmat[f1] - 1] == c)) ++f1;
      plan.add_run(0, f0, f1, c);
      f0 = f1;
    }
  }
  if (method <= W3DHiddenLines) {
    if (m.xyz_version != L().version) {
      m.xyz.resize(m.vx.size() * 3);
      for (size_t i = 0; i < m.vx.size(); ++i) m.xyz[3 * i] = m.vx[i], m.xyz[3 * i + 1] = m.vy[i], m.xyz[3 * i + 2] = m.vz[i];
      m.xyz_version = L().version;
    }
    m.stream_i.resize(static_cast<size_t>(nf) * 8);
    m.stream_q.resize(static_cast<size_t>(nf) * 4);
    for (int f0 = 0; f0 < nf;) {
      const colour c = m.fedge[f0];
      int f1 = f0 + 1;
      while (f1 < nf && m.fedge[f1] == c) ++f1;
      plan.add_run(1, f0, f1, c);
      f0 = f1;
    }
  }
  // The facets fc0 .. fc1 - 1 filled: 18 values a facet (and its number)
  // from its place; the values written.
  auto fill_facets = [&m, w, h, normals](int fc0, int fc1) -> std::array<size_t, 2> {
    float* const sv0 = m.stream_v.data() + static_cast<size_t>(fc0) * 18;
    float* sv = sv0;
    float* sn = normals ? m.stream_n.data() + static_cast<size_t>(fc0) * 18 : nullptr;
    int* sf = m.stream_f.data() + fc0;
    for (int fc = fc0; fc < fc1; ++fc) {
      const int* p = &m.index[m.start[fc]];
      if (!facet_drawn(m, p, w, h)) continue;
      // The triangles the display list's quad strip (p3, p0, p2, p1) gives
      // the quad, vertex for vertex and in its order: (p3, p0, p1), then
      // (p2, p3, p1), p1 last (the flat shade's vertex). The order counts
      // where the two overlap (a quad folded over its diagonal): at equal
      // depths the first one drawn keeps the pixel.
      for (int k : {3, 0, 1, 2, 3, 1}) {
        const int i = p[k];
        *sv++ = m.vx[i], *sv++ = m.vy[i], *sv++ = m.vz[i];
        const float* nn = normals == 2 ? m.vnormals[i].data() : normals == 1 ? m.fnormals[fc].data() : nullptr;
        if (nn) *sn++ = nn[0], *sn++ = nn[1], *sn++ = nn[2];
      }
      *sf++ = fc;
    }
    const auto n = static_cast<size_t>(sv - sv0);
    return {n, normals ? n : 0};
  };
  // The edges of facets fc0 .. fc1 - 1: up to 8 line ends and 4 vertices of
  // a quad drawn apart a facet; the numbers of each written.
  auto fill_edges = [&m, w, h](int fc0, int fc1) -> std::array<size_t, 2> {
    unsigned* const si0 = m.stream_i.data() + static_cast<size_t>(fc0) * 8;
    unsigned* const sq0 = m.stream_q.data() + static_cast<size_t>(fc0) * 4;
    unsigned *si = si0, *sq = sq0;
    for (int fc = fc0; fc < fc1; ++fc) {
      const int* p = &m.index[m.start[fc]];
      auto line = [&si, p](int a, int b) { *si++ = static_cast<unsigned>(p[a]), *si++ = static_cast<unsigned>(p[b]); };
      if (!quad_edges(m, p, w, h, line)) {
        // As the list's quad strip (p3, p0, p2, p1) gives it: the quad (p2, p3, p0, p1).
        for (int k : {2, 3, 0, 1}) *sq++ = static_cast<unsigned>(p[k]);
      }
    }
    return {static_cast<size_t>(si - si0), static_cast<size_t>(sq - sq0)};
  };
  plan.start([fill_facets, fill_edges](int kind, int fc0, int fc1) {
    return kind == 0 ? fill_facets(fc0, fc1) : fill_edges(fc0, fc1);
  });
}

// The ends of up to `bands` bands of rows of a w x h frame of about equal
// work for the GL, the last at the top, from every 32nd facet (the window
// places made): a line that may colour a pixel counts 1 in the row of its
// middle, a filled pair of triangles 2 in the row of its first vertex (the
// GL's work goes by them, far more than by their pixels). Band k ends at the
// row where the work below reaches k / bands of the whole. The ends decide
// only which context draws which rows, never a pixel.
std::vector<int> band_ends(const model& m, int method, int w, int h, int bands) {
  std::vector<double> work(static_cast<size_t>(h) + 1, 0.0);
  auto row = [h](float y) { return y >= 0 && y < static_cast<float>(h) ? static_cast<size_t>(y) + 1 : y >= 0 ? static_cast<size_t>(h) : 1; };
  const int nf = facet_count(m);
  for (int f = 0; f < nf; f += 32) {
    const int* p = &m.index[m.start[f]];
    if (method != W3DWireframe && facet_drawn(m, p, w, h)) work[row(m.wy[p[0]])] += 2;
    if (method <= W3DHiddenLines) quad_edges(m, p, w, h, [&](int a, int b) { work[row(0.5f * (m.wy[p[a]] + m.wy[p[b]]))] += 1; });
  }
  for (size_t y = 1; y < work.size(); ++y) work[y] += work[y - 1];  // work[y]: below row y
  std::vector<int> ends;
  int y = 0;
  for (int k = 1; k < bands; ++k) {
    const double share = work[static_cast<size_t>(h)] * k / bands;
    while (y < h && work[static_cast<size_t>(y)] < share) ++y;
    if (y >= h) break;
    if (y > (ends.empty() ? 0 : ends.back())) ends.push_back(y);
  }
  ends.push_back(h);
  return ends;
}

// One band of a planned frame given to the GL (on the band's own context):
// the runs in order, each piece once it is tested, only its lines and
// triangles that reach the band's rows. The hidden lines' facets are filled
// in the background colour and set back, then their edges drawn over them,
// in the states the display list sets around them.
void draw_band(const model& m, const frame_plan& plan, int method, const band& b) {
  const bool lit = method >= W3DFlat;
  const int normals = method == W3DFlat ? 1 : lit ? 2 : 0;
  colour last = -2;
  std::vector<float> bv, bn;         // a band's share of a piece's triangles
  std::vector<unsigned> bi, quads;   // of its lines; a run's quads drawn apart
  bool edges = false;
  auto begin_edges = [&] {
    if (method != W3DWireframe) {
      if (normals) g::glDisableClientState(g::GL_NORMAL_ARRAY);
      g::glDisableClientState(g::GL_VERTEX_ARRAY);
    }
    if (method == W3DHiddenLines) {
      g::glDisable(g::GL_POLYGON_OFFSET_FILL);
      g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_LINE);
    }
    g::glEnableClientState(g::GL_VERTEX_ARRAY);
    g::glVertexPointer(3, g::GL_FLOAT, 0, m.xyz.data());
    last = -2;
    edges = true;
  };
  if (method == W3DHiddenLines) {
    g::glPolygonMode(g::GL_FRONT_AND_BACK, g::GL_FILL);
    g::glEnable(g::GL_POLYGON_OFFSET_FILL);
    g::glPolygonOffset(1, 1);
  }
  if (method == W3DWireframe) {
    begin_edges();
  } else {
    g::glEnableClientState(g::GL_VERTEX_ARRAY);
    if (normals) g::glEnableClientState(g::GL_NORMAL_ARRAY);
  }
  for (const frame_plan::run& r : plan.runs) {
    if (r.kind == 0) {
      for (int p = r.p0; p < r.p1; ++p) {
        const frame_plan::piece& pc = plan.wait(p);
        const size_t at = static_cast<size_t>(pc.fc0) * 18;
        const float* v = m.stream_v.data() + at;
        const float* n = normals ? m.stream_n.data() + at : nullptr;
        size_t count = pc.written[0];
        if (!b.whole && count > 0) {
          bv.clear(), bn.clear();
          const int* ids = m.stream_f.data() + pc.fc0;
          for (size_t k = 0; k < count / 18; ++k) {
            if (!b.reaches_quad(m.wy.data(), &m.index[m.start[ids[k]]])) continue;
            bv.insert(bv.end(), v + 18 * k, v + 18 * k + 18);
            if (n) bn.insert(bn.end(), n + 18 * k, n + 18 * k + 18);
          }
          v = bv.data(), n = normals ? bn.data() : nullptr, count = bv.size();
        }
        if (count == 0) continue;
        gl_colour(r.c, last, lit);
        g::glVertexPointer(3, g::GL_FLOAT, 0, v);
        if (normals) g::glNormalPointer(g::GL_FLOAT, 0, n);
        g::glDrawArrays(g::GL_TRIANGLES, 0, static_cast<g::GLsizei>(count / 3));
      }
      continue;
    }
    if (!edges) begin_edges();
    quads.clear();
    for (int p = r.p0; p < r.p1; ++p) {
      const frame_plan::piece& pc = plan.wait(p);
      const unsigned* li = m.stream_i.data() + static_cast<size_t>(pc.fc0) * 8;
      size_t count = pc.written[0];
      if (!b.whole && count > 0) {
        bi.clear();
        for (size_t k = 0; k < count; k += 2)
          if (b.reaches_line(m.wy[li[k]], m.wy[li[k + 1]])) bi.push_back(li[k]), bi.push_back(li[k + 1]);
        li = bi.data(), count = bi.size();
      }
      if (count > 0) {
        gl_colour(r.c, last, false);
        g::glDrawElements(g::GL_LINES, static_cast<g::GLsizei>(count), g::GL_UNSIGNED_INT, li);
      }
      const auto q = m.stream_q.begin() + static_cast<std::ptrdiff_t>(pc.fc0) * 4;
      quads.insert(quads.end(), q, q + static_cast<std::ptrdiff_t>(pc.written[1]));
    }
    if (!quads.empty()) {
      gl_colour(r.c, last, false);
      g::glDrawElements(g::GL_QUADS, static_cast<g::GLsizei>(quads.size()), g::GL_UNSIGNED_INT, quads.data());
    }
  }
  if (method <= W3DHiddenLines) {
    if (!edges) begin_edges();
    g::glDisableClientState(g::GL_VERTEX_ARRAY);
  } else {
    if (normals) g::glDisableClientState(g::GL_NORMAL_ARRAY);
    g::glDisableClientState(g::GL_VERTEX_ARRAY);
  }
}

// The lit colour of a point: ambient 0.4 and a diffuse light of 0.7 from the
// light's position, both faces lit (the normal turned towards the eye). The
// ambient part keeps the faces turned from the light in their colour rather
// than near black.
double shade(std::array<double, 3> n, const std::array<double, 3>& p, const w3dview& v) {
  const std::array<double, 3> toe{v.eye[0] - p[0], v.eye[1] - p[1], v.eye[2] - p[2]};
  if (n[0] * toe[0] + n[1] * toe[1] + n[2] * toe[2] < 0) n = {-n[0], -n[1], -n[2]};
  const auto l = unit({v.light[0] - p[0], v.light[1] - p[1], v.light[2] - p[2]});
  return std::min(1.0, lit_ambient + lit_diffuse * std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]));
}
colour scaled(colour c, double s) {
  auto ch = [s](int x) { return std::clamp(static_cast<int>(std::lround(x * s)), 0, 255); };
  return kit::rgb(ch(kit::red(c)), ch(kit::green(c)), ch(kit::blue(c)));
}

struct shape {
  double depth;
  std::vector<double> x, y;
  colour fill;     // -1: none
  colour outline;  // -1: none
  bool line;       // a polyline (texts), not a polygon
};

}  // namespace

bool w3dmodelcreate(int max_vertices, int max_facets, int max_texts) {
  L().error.clear();
  if (max_vertices < 1 || max_facets < 1 || max_texts < 0) return fail("w3dmodelcreate: capacities must be positive");
  w3dreleaselists();
  L().m = model{};
  L().m.vmax = max_vertices;
  L().m.fmax = max_facets;
  L().m.tmax = max_texts;
  L().m.materials.fill(kit::rgb(255, 255, 255));
  L().exists = true;
  changed();
  return true;
}

void w3dmodeldestroy() {
  w3dreleaselists();
  L().m = model{};
  L().exists = false;
  changed();
}

bool w3dvertices(int n, const float* x, const float* y, const float* z) {
  if (!need_model("w3dvertices")) return false;
  model& m = L().m;
  if (n < 0) return fail("w3dvertices: a negative count");
  if (n > m.vmax)
    return fail("w3dvertices: " + std::to_string(n) + " vertices exceed the model's capacity of " + std::to_string(m.vmax));
  if (facet_count(m) > 0 && n < static_cast<int>(m.vx.size())) return fail("w3dvertices: the facets use the vertices there");
  m.vx.assign(x, x + n);
  m.vy.assign(y, y + n);
  m.vz.assign(z, z + n);
  changed();
  return true;
}

void w3dcolour(colour c) { L().m.current = c; }

bool w3dmaterial(int n, colour c) {
  if (!need_model("w3dmaterial")) return false;
  if (n < 1 || n > W3DMaterials) return fail("w3dmaterial: no material " + std::to_string(n));
  L().m.materials[static_cast<size_t>(n - 1)] = c;
  changed();
  return true;
}

bool w3dcurrentmaterial(int n) {
  if (!need_model("w3dcurrentmaterial")) return false;
  if (n < 1 || n > W3DMaterials) return fail("w3dcurrentmaterial: no material " + std::to_string(n));
  L().m.material = n;
  return true;
}

bool w3dfacet(const int* loop, int n) {
  if (!need_model("w3dfacet")) return false;
  model& m = L().m;
  if (n >= 2 && loop[n - 1] == loop[0]) --n;
  if (n < 3) return fail("w3dfacet: a facet needs three vertices");
  if (facet_count(m) >= m.fmax)
    return fail("w3dfacet: more facets than the model's capacity of " + std::to_string(m.fmax));
  const int nv = static_cast<int>(m.vx.size());
  for (int k = 0; k < n; ++k)
    if (loop[k] < 1 || loop[k] > nv) return fail("w3dfacet: no vertex " + std::to_string(loop[k]));
  for (int k = 0; k < n; ++k) m.index.push_back(loop[k] - 1);
  m.start.push_back(static_cast<int>(m.index.size()));
  m.fmat.push_back(static_cast<std::uint8_t>(m.material));
  m.fedge.push_back(m.current);
  changed();
  return true;
}

void w3dtransformreset() {
  L().m.ops.clear();
  L().m.matrix = identity();
}

bool w3dtransformrotate(int axis, double degrees) {
  L().error.clear();
  if (axis < 1 || axis > 3) return fail("w3dtransformrotate: no axis " + std::to_string(axis));
  const double c = std::cos(degrees * deg), s = std::sin(degrees * deg);
  mat4 r = identity();
  const int i = axis == 1 ? 1 : axis == 2 ? 2 : 0, j = axis == 1 ? 2 : axis == 2 ? 0 : 1;
  r[i * 4 + i] = c, r[j * 4 + j] = c, r[i * 4 + j] = s, r[j * 4 + i] = -s;
  L().m.matrix = mul(L().m.matrix, r);
  L().m.ops.push_back({1, degrees, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, axis == 3 ? 1.0 : 0.0});
  return true;
}

void w3dtransformscale(double sx, double sy, double sz) {
  mat4 r = identity();
  r[0] = sx, r[5] = sy, r[10] = sz;
  L().m.matrix = mul(L().m.matrix, r);
  L().m.ops.push_back({2, sx, sy, sz, 0});
}

void w3dtransformtranslate(double tx, double ty, double tz) {
  mat4 r = identity();
  r[12] = tx, r[13] = ty, r[14] = tz;
  L().m.matrix = mul(L().m.matrix, r);
  L().m.ops.push_back({3, tx, ty, tz, 0});
}

bool w3drevolve(const std::vector<double>& radius, const std::vector<double>& position, int segments) {
  if (!need_model("w3drevolve")) return false;
  if (radius.size() != position.size() || radius.size() < 2) return fail("w3drevolve: a profile needs two points or more");
  if (segments < 3) return fail("w3drevolve: at least three segments");
  item it;
  it.kind = 1;
  it.ops = L().m.ops;
  it.matrix = L().m.matrix;
  it.material = L().m.material;
  it.edge = L().m.current;
  it.radius = radius;
  it.position = position;
  it.segments = segments;
  L().m.items.push_back(std::move(it));
  changed();
  return true;
}

bool w3dtextfont(int font) {
  if (!need_model("w3dtextfont")) return false;
  L().m.font = font;
  return true;
}

bool w3dtext(const std::string& text, int orientation) {
  if (!need_model("w3dtext")) return false;
  model& m = L().m;
  if (m.texts >= m.tmax) return fail("w3dtext: more texts than the model's capacity of " + std::to_string(m.tmax));
  item it;
  it.kind = 2;
  it.ops = m.ops;
  it.matrix = m.matrix;
  it.material = m.material;
  it.edge = m.current;
  it.text = text;
  it.orientation = orientation;
  it.font = m.font;
  m.items.push_back(std::move(it));
  ++m.texts;
  changed();
  return true;
}

int w3dinfo(int item) {
  if (!L().exists) return 0;
  const model& m = L().m;
  switch (item) {
    case W3DVertexCount: return static_cast<int>(m.vx.size());
    case W3DFacetCount: return facet_count(m);
    case W3DMaxVertices: return m.vmax;
    case W3DMaxFacets: return m.fmax;
    case W3DTextCount: return m.texts;
    case W3DMaxTexts: return m.tmax;
    case W3DItemCount: return static_cast<int>(m.items.size());
    default: return 0;
  }
}

std::string w3dtextof(int n) {
  int k = 0;
  for (const item& it : L().m.items)
    if (it.kind == 2 && ++k == n) return it.text;
  return {};
}

const std::string& w3derror() { return L().error; }
namespace {

// The display lists of the method compiled when needed (in the current
// context); whether its facets are drawn per frame.
bool ready_lists(model& m, int method) {
  const size_t k = static_cast<size_t>(method);
  const colour bg = m.list_background[k];
  const bool per_frame = per_frame_facets(m);
  if (m.lists[k] == 0 || m.list_version[k] != L().version || (m.item_lists[k] != 0) != per_frame) {
    if (m.lists[k]) g::glDeleteLists(m.lists[k], 1);
    if (m.item_lists[k]) g::glDeleteLists(m.item_lists[k], 1);
    m.lists[k] = g::glGenLists(1);
    m.item_lists[k] = 0;
    m.list_version[k] = L().version;
    g::glNewList(m.lists[k], g::GL_COMPILE);
    compile_state(m, method, bg, !per_frame);
    if (!per_frame) compile_items(m, method);
    g::glEndList();
    if (per_frame) {
      m.item_lists[k] = g::glGenLists(1);
      g::glNewList(m.item_lists[k], g::GL_COMPILE);
      compile_items(m, method);
      g::glEndList();
    }
  }
  return per_frame;
}

// The frame's viewport, cleared picture, matrices, light and colour.
void frame_state(const w3dview& v, int w, int h) {
  g::glViewport(0, 0, w, h);
  const auto bg = rgbf(v.background);
  g::glClearColor(bg[0], bg[1], bg[2], 1.0f);
  g::glClear(g::GL_COLOR_BUFFER_BIT | g::GL_DEPTH_BUFFER_BIT);
  g::glMatrixMode(g::GL_PROJECTION);
  g::glLoadIdentity();
  g::gluPerspective(v.fovy, static_cast<double>(w) / h, 0.1, 200.0);
  g::glMatrixMode(g::GL_MODELVIEW);
  g::glLoadIdentity();
  g::gluLookAt(v.eye[0], v.eye[1], v.eye[2], 0, 0, 0, 0, 1, 0);
  const g::GLfloat pos[4] = {static_cast<float>(v.light[0]), static_cast<float>(v.light[1]), static_cast<float>(v.light[2]), 1};
  const g::GLfloat d = static_cast<float>(lit_diffuse), a = static_cast<float>(lit_ambient);
  const g::GLfloat diffuse[4] = {d, d, d, 1}, none[4] = {0, 0, 0, 1}, ambient[4] = {a, a, a, 1};
  const g::GLfloat two_side[4] = {1, 0, 0, 0};
  g::glLightfv(g::GL_LIGHT0, g::GL_POSITION, pos);
  g::glLightfv(g::GL_LIGHT0, g::GL_DIFFUSE, diffuse);
  g::glLightfv(g::GL_LIGHT0, g::GL_AMBIENT, none);
  g::glLightfv(g::GL_LIGHT0, g::GL_SPECULAR, none);
  g::glLightModelfv(g::GL_LIGHT_MODEL_AMBIENT, ambient);
  g::glLightModelfv(light_model_two_side, two_side);
  const auto e = rgbf(v.edges);
  g::glColor3f(e[0], e[1], e[2]);
}

// The bands a frame of the method drawn per frame is drawn in: as set, or
// for the wireframe and hidden lines half the processor's threads, up to six
// (their time goes in the GL's work per line on the thread that draws; a
// filled method's goes in its pixels, which the GL shares out already).
int frame_bands(int method) {
  if (L().bands > 0) return L().bands;
  if (method > W3DHiddenLines) return 1;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u));
}


// Only the call of the model's list for the method (compiled when needed).
void w3ddraw(int method) {
  if (!L().exists) return;
  model& m = L().m;
  method = std::clamp(method, 0, 5);
  const size_t k = static_cast<size_t>(method);
  const bool per_frame = ready_lists(m, method);
  g::glCallList(m.lists[k]);
  if (per_frame) {
    frame_plan plan;
    plan_frame(m, method, L().view, plan);
    draw_band(m, plan, method, band{});
    plan.finish();
    g::glCallList(m.item_lists[k]);
  }
}

}  // namespace

void w3dshow(const w3dview& v) {
  const int w = std::max(1, v.width), h = std::max(1, v.height);
  if (L().exists && v.method == W3DHiddenLines && L().m.list_background[1] != v.background) {
    L().m.list_background[1] = v.background;
    L().m.list_version[1] = 0;
  }
  L().view = v;
  L().view.width = w, L().view.height = h;
  const int method = std::clamp(v.method, 0, 5);
  const int bands = frame_bands(method);
  if (L().exists && bands > 1 && ready_lists(L().m, method)) {
    // The frame in bands of rows at once, each on a GL context of its own.
    model& m = L().m;
    const size_t k = static_cast<size_t>(method);
    frame_plan plan;
    plan_frame(m, method, L().view, plan);
    const std::vector<int> ends = band_ends(m, method, w, h, bands);
    const bool drawn = ends.size() > 1 && kit::be().gl_bands(ends, [&](int, int y0, int y1) {
      frame_state(v, w, h);
      g::glCallList(m.lists[k]);
      draw_band(m, plan, method, band{y0, y1, false});
      g::glCallList(m.item_lists[k]);
    });
    if (!drawn) {
      frame_state(v, w, h);
      g::glCallList(m.lists[k]);
      draw_band(m, plan, method, band{});
      g::glCallList(m.item_lists[k]);
    }
    return;
  }
  frame_state(v, w, h);
  w3ddraw(v.method);
}

void w3dreleaselists() {
  model& m = L().m;
  for (auto* lists : {&m.lists, &m.item_lists})
    for (g::GLuint& l : *lists)
      if (l) {
        g::glDeleteLists(l, 1);
        l = 0;
      }
}

void w3dforgetlists() {
  L().m.lists.fill(0);
  L().m.item_lists.fill(0);
}

void w3dvisiblefacets(int from) { L().visible_facets_from = from; }
void w3dbands(int n) { L().bands = std::max(0, n); }

void w3drender(const w3dview& v, double left, double bottom, double right, double top) {
  const model& m = L().m;
  camera cam;
  cam.view = look_at(v.eye);
  cam.f = 1.0 / std::tan(0.5 * v.fovy * deg);
  cam.aspect = static_cast<double>(std::max(1, v.width)) / std::max(1, v.height);
  cam.left = left, cam.bottom = bottom, cam.right = right, cam.top = top;
  igrfillpattern(true);
  igrcolourn(v.background);
  igrrectangle(left, bottom, right, top);
  if (!L().exists) return;
  const int method = std::clamp(v.method, 0, 5);
  const bool lit = method >= W3DFlat;
  std::vector<shape> shapes;
  // A polygon of world points with its colours; false when a point lies behind the eye.
  auto add_polygon = [&](const std::vector<std::array<double, 3>>& pts, colour material, colour edge,
                         const std::vector<double>& shades) {
    shape s;
    s.line = false;
    double d = 0;
    for (const auto& p : pts) {
      double x, y, z;
      if (!cam.project(p, x, y, z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
      s.x.push_back(x);
      s.y.push_back(y);
      d += z;
    }
    s.depth = d / static_cast<double>(pts.size());
    double sh = 0;
    for (double t : shades) sh += t;
    if (!shades.empty()) sh /= static_cast<double>(shades.size());
    switch (method) {
      case W3DWireframe: s.fill = -1, s.outline = edge; break;
      case W3DHiddenLines: s.fill = v.background, s.outline = edge; break;
      case W3DSolid: s.fill = material, s.outline = -1; break;
      default: s.fill = scaled(material, sh), s.outline = -1; break;
    }
    shapes.push_back(std::move(s));
  };
  std::vector<std::array<float, 3>> vn;
  if (method == W3DGouraud || method == W3DPhong) vn = vertex_normals(m);
  std::vector<std::array<double, 3>> pts;
  std::vector<double> shades;
  for (int f = 0; f < facet_count(m); ++f) {
    pts.clear();
    shades.clear();
    for (int k = m.start[f]; k < m.start[f + 1]; ++k) {
      const int i = m.index[k];
      pts.push_back({m.vx[i], m.vy[i], m.vz[i]});
    }
    if (lit) {
      const auto fnorm = unit(facet_normal(m, f));
      std::array<double, 3> c{0, 0, 0};
      for (const auto& p : pts) c[0] += p[0] / pts.size(), c[1] += p[1] / pts.size(), c[2] += p[2] / pts.size();
      if (vn.empty()) {
        shades.push_back(shade(fnorm, c, v));
      } else {
        // Per vertex, the normals on the side of the facet that faces the eye.
        const std::array<double, 3> toe{v.eye[0] - c[0], v.eye[1] - c[1], v.eye[2] - c[2]};
        const double side = fnorm[0] * toe[0] + fnorm[1] * toe[1] + fnorm[2] * toe[2] < 0 ? -1 : 1;
        for (int k = m.start[f]; k < m.start[f + 1]; ++k) {
          const auto& nv = vn[static_cast<size_t>(m.index[k])];
          const auto& p = pts[static_cast<size_t>(k - m.start[f])];
          const std::array<double, 3> nn{side * nv[0], side * nv[1], side * nv[2]};
          const auto l = unit({v.light[0] - p[0], v.light[1] - p[1], v.light[2] - p[2]});
          shades.push_back(0.2 + 0.8 * std::max(0.0, nn[0] * l[0] + nn[1] * l[1] + nn[2] * l[2]));
        }
      }
    }
    add_polygon(pts, m.materials[m.fmat[f] - 1], m.fedge[f], shades);
  }
  for (const item& it : m.items) {
    if (it.kind == 1) {
      const size_t np = std::min(it.radius.size(), it.position.size());
      for (size_t k = 0; k + 1 < np; ++k)
        for (int s = 0; s < it.segments; ++s) {
          const double t0 = 2.0 * 3.14159265358979323846 * s / it.segments,
                       t1 = 2.0 * 3.14159265358979323846 * (s + 1) / it.segments;
          pts = {apply(it.matrix, it.radius[k] * std::cos(t0), it.position[k], it.radius[k] * std::sin(t0)),
                 apply(it.matrix, it.radius[k + 1] * std::cos(t0), it.position[k + 1], it.radius[k + 1] * std::sin(t0)),
                 apply(it.matrix, it.radius[k + 1] * std::cos(t1), it.position[k + 1], it.radius[k + 1] * std::sin(t1)),
                 apply(it.matrix, it.radius[k] * std::cos(t1), it.position[k], it.radius[k] * std::sin(t1))};
          shades.clear();
          if (lit) {
            std::array<double, 3> c{0, 0, 0};
            for (const auto& p : pts) c[0] += p[0] / 4, c[1] += p[1] / 4, c[2] += p[2] / 4;
            const auto a = pts[0], b = pts[1], d = pts[3];
            const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            shades.push_back(shade(unit({u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]}), c, v));
          }
          add_polygon(pts, m.materials[it.material - 1], it.edge, shades);
        }
    } else {
      const double shift = it.orientation == 1 ? -0.5 * g::text_width(it.text) : it.orientation == 2 ? -g::text_width(it.text) : 0;
      double x0 = shift;
      for (char ch : it.text) {
        for (const auto& stroke : g::glyph_strokes(ch)) {
          shape s;
          s.line = true;
          s.fill = -1;
          s.outline = m.materials[it.material - 1];
          double d = 0;
          bool ok = true;
          for (const auto& [px, py] : stroke) {
            double x, y, z;
            if (!cam.project(apply(it.matrix, x0 + px, py, 0), x, y, z) || !std::isfinite(z)) {
              ok = false;
              break;
            }
            s.x.push_back(x);
            s.y.push_back(y);
            d += z;
          }
          if (!ok || s.x.empty()) continue;
          s.depth = d / static_cast<double>(s.x.size());
          shapes.push_back(std::move(s));
        }
        x0 += g::text_width(std::string(1, ch));
      }
    }
  }
  // Back to front: the nearer shapes cover the farther ones.
  std::vector<size_t> order(shapes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return shapes[a].depth > shapes[b].depth; });
  for (size_t i : order) {
    const shape& s = shapes[i];
    if (s.line) {
      igrfillpattern(false);
      igrcolourn(s.outline);
      igrpolyline(s.x, s.y);
      continue;
    }
    if (s.fill >= 0) {
      igrfillpattern(true);
      igrcolourn(s.fill);
      igrpolygon(s.x, s.y);
    }
    if (s.outline >= 0) {
      igrfillpattern(false);
      igrcolourn(s.outline);
      igrpolygon(s.x, s.y);
    }
  }
}

}  // namespace winteracter
