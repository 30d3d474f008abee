// OpenGL for real under Xvfb (Mesa's llvmpipe): a display list with a
// sphere, a cylinder, a material and a text string, drawn in an off-screen
// bitmap and in a dialog's drawable, shows the sphere where the projection
// puts it; the screenshot of the drawable is not one colour. The 3-D model
// layer's per-frame facets and edges give the picture of its whole display
// list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>

#include "platform/gl/gl.h"
#include "platform/qt/qt_render.h"
#include "platform/winteracter/w3d_model.h"
#include "platform/winteracter/winteracter.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace platform::gl;
using namespace winteracter;

namespace {

// Qt's runtime folder lives in the test's own scratch folder (mode 0700, as Qt wants it).
const bool runtime_dir_set = [] {
  const fs::path dir = test_temp_path("gl_runtime");
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", dir.string().c_str(), 1);
  return true;
}();

GLuint scene_list() {
  const GLuint list = glGenLists(1);
  const GLfloat red[4] = {0.9f, 0.1f, 0.1f, 1}, grey[4] = {0.6f, 0.6f, 0.6f, 1};
  glNewList(list, GL_COMPILE);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
  glMaterialfv(GL_FRONT, GL_AMBIENT, red);
  glPushMatrix();
  glTranslatef(0.5f, 0, 0);
  gluSphere(nullptr, 1.0, 32, 24);
  glPopMatrix();
  glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
  glPushMatrix();
  glTranslatef(-1.6f, -1.2f, 0);
  glRotatef(-90, 1, 0, 0);
  gluCylinder(nullptr, 0.1, 0.1, 0.5, 12, 1);
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  glPushMatrix();
  glTranslatef(-1.9f, 1.2f, 2);
  glScalef(0.3f, 0.3f, 0.3f);
  text_string("Fe1");
  glPopMatrix();
  glEnable(GL_LIGHTING);
  glEndList();
  return list;
}

void draw(GLuint list, int w, int h) {
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double a = static_cast<double>(w) / h;
  glOrtho(-1.6 * a, 1.6 * a, -1.6, 1.6, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat pos[4] = {0, 0, 5, 0}, white[4] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glCallList(list);
  wglswapbuffers();
}

bool is(kit::colour c, int r, int g, int b, int tol = 8) {
  return std::abs(kit::red(c) - r) <= tol && std::abs(kit::green(c) - g) <= tol && std::abs(kit::blue(c) - b) <= tol;
}

TEST(GlRealWindow, SphereWhereTheProjectionPutsIt) {
  const fs::path dir = test_temp_path("gl_real");
  fs::create_directories(dir);
  ASSERT_TRUE(wglselect(0, 200, 160)) << "no OpenGL context";
  ASSERT_EQ(winfodrawable(DrawableWidth), 200);
  const GLuint list = scene_list();
  draw(list, 200, 160);
  const std::string shot = (dir / "bitmap.png").string();
  ASSERT_TRUE(igrsaveimage(shot));
  // Units: 1.6 a = 2 across, so 50 pixels a unit; the sphere's centre (0.5, 0) is pixel (125, 80).
  kit::colour c = 0;
  const struct {
    int x, y;
    bool inside;
  } samples[] = {{125, 80, true}, {125 + 44, 80, true}, {125 - 44, 80, true}, {125, 80 - 44, true},
                 {125, 80 + 44, true}, {125 + 56, 80, false}, {125 - 56, 80, false}, {125, 80 - 56, false},
                 {125, 80 + 56, false}, {5, 80, false}};
  for (const auto& s : samples) {
    ASSERT_TRUE(platform::qt::png_pixel(shot, s.x, s.y, c));
    EXPECT_EQ(!is(c, 0, 0, 51), s.inside) << s.x << " " << s.y << " rgb " << kit::red(c) << " " << kit::green(c) << " "
                                          << kit::blue(c);
  }
  // Lit from the front: the centre is red, brighter than the rim.
  ASSERT_TRUE(platform::qt::png_pixel(shot, 125, 80, c));
  EXPECT_GT(kit::red(c), 150);
  EXPECT_LT(kit::green(c), 80);
  // The white text strokes lie in the top left corner (x from 5 to 50, y near 20).
  int white = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 5; y < 40; ++y)
      if (platform::qt::png_pixel(shot, x, y, c) && is(c, 255, 255, 255, 30)) ++white;
  EXPECT_GT(white, 10);
  wglselect(0, -1, -1);
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A plane through the middle of the scene drawn after the model, over what
// the model's depths leave of it: a depth the model's picture left wrong
// shows where the plane cuts the model.
void cutting_plane() {
  glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor3f(1.0f, 0.2f, 0.1f);
  glBegin(GL_QUADS);
  glVertex3f(-4.0f, -1.3f, -4.0f);
  glVertex3f(4.0f, 1.1f, -4.0f);
  glVertex3f(4.0f, 0.5f, 4.0f);
  glVertex3f(-4.0f, -0.7f, 4.0f);
  glEnd();
}

// Paints the whole surface and sets its depths next to the eye, so that
// rows a frame leaves undrawn keep neither the colour nor the depth of the
// frame before.
void spoil_surface() {
  glClearColor(0.9f, 0.1f, 0.8f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor3f(0.1f, 0.9f, 0.2f);
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, -0.99f);
  glVertex3f(1.0f, -1.0f, -0.99f);
  glVertex3f(1.0f, 1.0f, -0.99f);
  glVertex3f(-1.0f, 1.0f, -0.99f);
  glEnd();
}

// For each surface size, view and method, the picture of the model's whole
// display list and the ones of its facets drawn per frame, as one band and
// in bands of rows on contexts of their own (two to five, by turns), grabbed
// byte for byte; the one band's and the bands' once more with a plane
// cutting the model drawn after it (the depths the model left). Each frame
// is drawn over a spoilt surface (spoil_surface): on off-screen bitmaps of
// the sizes given, or (none given) on the GL surface selected.
void expect_per_frame_pictures_same(const fs::path& dir, const std::vector<std::array<double, 3>>& eyes,
                                    std::initializer_list<int> methods,
                                    std::vector<std::array<int, 2>> sizes = {{240, 180}}) {
  const bool selected = sizes.empty();
  if (selected) sizes.push_back({winfodrawable(DrawableWidth), winfodrawable(DrawableHeight)});
  int turn = 0;
  for (const auto& [w, h] : sizes) {
    if (!selected) {
      ASSERT_TRUE(wglselect(0, w, h));
    }
    int k = 0;
    for (const auto& eye : eyes) {
      for (int method : methods) {
        w3dview v;
        v.eye = eye;
        v.light = {3, 8, 4};
        v.method = method;
        v.width = w;
        v.height = h;
        const int bands = 2 + turn++ % 4;
        const struct {
          int from, bands;
          bool cut;
        } ways[] = {{-1, 1, false}, {0, 1, false}, {0, bands, false}, {0, 1, true}, {0, bands, true}};
        std::string shots[std::size(ways)];
        for (size_t way = 0; way < std::size(ways); ++way) {
          w3dvisiblefacets(ways[way].from);
          w3dbands(ways[way].bands);
          spoil_surface();
          w3dshow(v);
          if (ways[way].cut) cutting_plane();
          const fs::path shot = dir / ("model" + std::to_string(way) + ".bmp");
          ASSERT_TRUE(igrsaveimage(shot.string()));
          shots[way] = file_bytes(shot);
          ASSERT_FALSE(shots[way].empty());
          const size_t same_as = ways[way].cut ? 3 : 0;
          if (way != same_as) {
            EXPECT_TRUE(shots[same_as] == shots[way]) << "size " << w << "x" << h << " view " << k << " method " << method
                                                      << (ways[way].cut ? " cut" : "") << " per frame in "
                                                      << ways[way].bands << " band(s)";
          }
        }
      }
      ++k;
    }
  }
  w3dvisiblefacets(100000);
  w3dbands(0);
}

// A grid fine enough for many facets to fall between pixel centres (400
// points across 240 pixels), with narrow peaks whose two sides meet in
// depth, a row of two materials and one of two edge colours, an axis rod and
// a text; seen from afar, from above, from below, from near enough for the
// near plane to cut it and from near enough for long edges to run out of
// the picture, on two surfaces (the second of odd size, other pixel
// places). Each method drawn per frame gives, pixel for pixel, what the
// display list of all facets draws.
TEST(GlRealWindow, ModelFacetsDrawnPerFrameGiveTheWholeListsPicture) {
  const fs::path dir = test_temp_path("gl_w3d");
  fs::create_directories(dir);
  ASSERT_TRUE(wglselect(0, 240, 180)) << "no OpenGL context";
  const int nx = 400, ny = 240;  // runs of one colour long enough to be drawn in several chunks
  std::vector<float> x, y, z;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const float u = static_cast<float>(i) / (nx - 1), c = 0.3f + 0.00125f * static_cast<float>(j);
      x.push_back(3.0f * u - 1.5f);
      z.push_back(2.0f * static_cast<float>(j) / (ny - 1) - 1.0f);
      y.push_back(-0.8f + 2.0f * std::exp(-(u - c) * (u - c) / 0.0004f) + 0.6f * std::exp(-(u - 0.7f) * (u - 0.7f) / 0.002f));
    }
  ASSERT_TRUE(w3dmodelcreate(nx * ny, nx * ny, 4));
  ASSERT_TRUE(w3dvertices(nx * ny, x.data(), y.data(), z.data()));
  w3dmaterial(1, kit::rgb(160, 50, 192));
  w3dmaterial(2, kit::rgb(0, 0, 0));
  w3dcurrentmaterial(1);
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      const int k = (j - 1) * nx + i, loop[4] = {k, k + 1, k + 1 + nx, k + nx};
      if (j == ny / 2) w3dcurrentmaterial(i < nx / 2 ? 1 : 2);  // a row of two materials
      if (j == ny / 2 + 1) w3dcolour(i < nx / 2 ? kit::rgb(255, 255, 0) : kit::rgb(0, 0, 0));  // and of two edge colours
      ASSERT_TRUE(w3dfacet(loop, 4));
      if (j == ny / 2) w3dcurrentmaterial(1);
      w3dcolour(kit::rgb(0, 0, 0));
    }
  w3dcurrentmaterial(2);
  w3dtransformreset();
  w3dtransformrotate(3, -90);
  w3dtransformtranslate(-0.8, 0, 1.1);
  ASSERT_TRUE(w3drevolve({0, 0.03, 0.03, 0}, {-1.5, -1.5, 1.5, 1.5}, 8));
  w3dtransformreset();
  w3dtransformscale(0.1, 0.1, 0.1);
  w3dtransformtranslate(0, 1.2, 0);
  ASSERT_TRUE(w3dtext("2Theta"));
  expect_per_frame_pictures_same(dir, {{14, 6, 14}, {0.5, 20, 1}, {-12, -7, -10}, {1.5, 0.6, 1.2}, {0.3, 1.4, 2.6}},
                                 {W3DWireframe, W3DHiddenLines, W3DSolid, W3DFlat, W3DGouraud}, {{240, 180}, {317, 203}});
  w3dmodeldestroy();
  wglselect(0, -1, -1);
  fs::remove_all(dir);
}

// Lone facets of a tenth of a pixel to two pixels, of every shape and at
// every place within their pixels, each in a cell of its own in a plane
// facing the eye (about 34 cells per unit at 180 pixels for the view's
// 2.63 units): a line or a facet left out that would have coloured a pixel
// shows, as no other one covers it. Seen square on, turned, and nearer.
TEST(GlRealWindow, LoneSmallFacetsDrawnPerFrameGiveTheWholeListsPicture) {
  const fs::path dir = test_temp_path("gl_w3d_small");
  fs::create_directories(dir);
  ASSERT_TRUE(wglselect(0, 240, 180)) << "no OpenGL context";
  const double pixel = 20.0 * std::tan(7.5 * 3.14159265358979323846 / 180.0) / 90.0;  // a pixel's size at the plane
  const int cols = 80, rows = 60;
  std::vector<float> x, y, z;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const double size = (0.1 + 1.9 * next() * next()) * pixel;  // mostly small
      const double cx = (i - cols / 2 + next()) * 3 * pixel, cy = (j - rows / 2 + next()) * 3 * pixel;
      for (int k = 0; k < 4; ++k) {
        const double a = (k + 0.6 * next()) * 1.5707963267948966;
        x.push_back(static_cast<float>(cx + size * std::cos(a)));
        y.push_back(static_cast<float>(cy + size * std::sin(a)));
        z.push_back(0.0f);
      }
    }
  const int n = cols * rows;
  ASSERT_TRUE(w3dmodelcreate(4 * n, n, 0));
  ASSERT_TRUE(w3dvertices(4 * n, x.data(), y.data(), z.data()));
  w3dmaterial(1, kit::rgb(255, 255, 255));
  w3dcolour(kit::rgb(0, 0, 0));
  for (int f = 0; f < n; ++f) {
    const int loop[4] = {4 * f + 1, 4 * f + 2, 4 * f + 3, 4 * f + 4};
    ASSERT_TRUE(w3dfacet(loop, 4));
  }
  expect_per_frame_pictures_same(dir, {{0, 0, 20}, {0.013, -0.007, 20}, {3, 2, 19.5}, {-0.02, 0.011, 15}},
                                 {W3DWireframe, W3DHiddenLines, W3DSolid});
  w3dmodeldestroy();
  wglselect(0, -1, -1);
  fs::remove_all(dir);
}

// Quads folded over their diagonal p1-p3 (p2 on the side of p0), flat in a
// plane facing the eye: their two triangles overlap at equal depths, where
// the one drawn first keeps the pixel. Each shares p0 with a small facet
// turned out of the plane, so that p0's normal, and its smooth shade, is not
// p2's: the overlap shows which triangle came first. Seen square on and
// turned a little.
TEST(GlRealWindow, FoldedFacetsDrawnPerFrameGiveTheWholeListsPicture) {
  const fs::path dir = test_temp_path("gl_w3d_folded");
  fs::create_directories(dir);
  ASSERT_TRUE(wglselect(0, 240, 180)) << "no OpenGL context";
  const int cols = 7, rows = 5;
  std::vector<float> x, y, z;
  std::vector<std::array<int, 4>> loops;
  unsigned seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  auto vertex = [&](float vx, float vy, float vz) {
    x.push_back(vx), y.push_back(vy), z.push_back(vz);
    return static_cast<int>(x.size());
  };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const float cx = (static_cast<float>(i) - 0.5f * (cols - 1)) * 0.6f, cy = (static_cast<float>(j) - 0.5f * (rows - 1)) * 0.6f;
      const float s = 0.35f + 0.1f * next(), x0 = cx - 0.5f * s, y0 = cy - 0.5f * s;
      const int p0 = vertex(x0, y0, 0), p1 = vertex(x0 + s, y0, 0);
      const int p2 = vertex(x0 + s * (0.2f + 0.3f * next()), y0 + s * (0.1f + 0.3f * next()), 0);
      const int p3 = vertex(x0, y0 + s, 0);
      loops.push_back({p0, p1, p2, p3});
      const int a = vertex(x0 - 0.08f, y0, -0.25f), b = vertex(x0 - 0.08f, y0 - 0.08f, -0.25f), c = vertex(x0, y0 - 0.08f, 0);
      loops.push_back({p0, a, b, c});
    }
  const int n = static_cast<int>(x.size());
  ASSERT_TRUE(w3dmodelcreate(n, static_cast<int>(loops.size()), 0));
  ASSERT_TRUE(w3dvertices(n, x.data(), y.data(), z.data()));
  w3dmaterial(1, kit::rgb(230, 200, 40));
  w3dcolour(kit::rgb(0, 0, 0));
  for (const auto& loop : loops) ASSERT_TRUE(w3dfacet(loop.data(), 4));
  expect_per_frame_pictures_same(dir, {{0, 0, 20}, {1.5, -1, 19.9}, {-0.4, 0.3, 20}},
                                 {W3DGouraud, W3DFlat, W3DSolid, W3DHiddenLines, W3DWireframe});
  w3dmodeldestroy();
  wglselect(0, -1, -1);
  fs::remove_all(dir);
}

TEST(GlRealWindow, DrawableOfADialogScreenshot) {
  const fs::path dir = test_temp_path("gl_dialog");
  fs::create_directories(dir);
  windowopen("Vistrelle Ver-1.0");
  kit::form d;
  d.id = 101;
  d.title = "Structure";
  d.fields = {field(1001, Drawable, "", 0, 0, 0, 0), field(IDOK, PushButton, "OK")};
  set_resources({d});
  wdialogload(101);
  wdialogshow(CurrentPos, CurrentPos, IDOK, Modeless);
  ASSERT_TRUE(wglselect(1001));
  const int w = winfodrawable(DrawableWidth), h = winfodrawable(DrawableHeight);
  ASSERT_GT(w, 32);
  ASSERT_GT(h, 32);
  const GLuint list = scene_list();
  draw(list, w, h);
  const std::string shot = (dir / "drawable.png").string();
  ASSERT_TRUE(igrsaveimage(shot));
  int sw = 0, sh = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(shot, sw, sh, colours));
  EXPECT_EQ(sw, w);
  EXPECT_EQ(sh, h);
  EXPECT_GT(colours, 2);
  kit::colour c = 0;
  // The sphere's centre lies at (0.5, 0) in units of h / 3.2 pixels from the middle.
  ASSERT_TRUE(platform::qt::png_pixel(shot, w / 2 + static_cast<int>(0.5 * h / 3.2), h / 2, c));
  EXPECT_FALSE(is(c, 0, 0, 51));
  ASSERT_TRUE(platform::qt::png_pixel(shot, 2, h / 2, c));
  EXPECT_TRUE(is(c, 0, 0, 51));
  wglselect(0, -1, -1);
  wdialogunload(101);
  windowclose();
}

// A fine grid with a peak drawn per frame in a dialog's drawable (the
// bands' rows copied into the widget's own framebuffer) gives the picture
// of its whole display list there.
TEST(GlRealWindow, ModelInADrawableDrawnInBandsGivesTheWholeListsPicture) {
  const fs::path dir = test_temp_path("gl_dialog_bands");
  fs::create_directories(dir);
  windowopen("Tarquil GL");
  kit::form d;
  d.id = 102;
  d.title = "Model";
  d.fields = {field(1001, Drawable, "", 0, 0, 0, 0), field(IDOK, PushButton, "OK")};
  set_resources({d});
  wdialogload(102);
  wdialogshow(CurrentPos, CurrentPos, IDOK, Modeless);
  ASSERT_TRUE(wglselect(1001));
  ASSERT_GT(winfodrawable(DrawableHeight), 32);
  const int nx = 160, ny = 90;
  std::vector<float> x, y, z;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const float u = static_cast<float>(i) / (nx - 1), t = static_cast<float>(j) / (ny - 1);
      x.push_back(3.0f * u - 1.5f);
      z.push_back(2.0f * t - 1.0f);
      y.push_back(-0.5f + 1.5f * std::exp(-(u - 0.4f - 0.2f * t) * (u - 0.4f - 0.2f * t) / 0.003f));
    }
  ASSERT_TRUE(w3dmodelcreate(nx * ny, nx * ny, 0));
  ASSERT_TRUE(w3dvertices(nx * ny, x.data(), y.data(), z.data()));
  w3dmaterial(1, kit::rgb(40, 160, 90));
  w3dcolour(kit::rgb(0, 0, 120));
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      const int k = (j - 1) * nx + i, loop[4] = {k, k + 1, k + 1 + nx, k + nx};
      ASSERT_TRUE(w3dfacet(loop, 4));
    }
  expect_per_frame_pictures_same(dir, {{10, 6, 12}, {-3, 9, 8}}, {W3DWireframe, W3DHiddenLines, W3DGouraud, W3DFlat}, {});
  w3dmodeldestroy();
  wglselect(0, -1, -1);
  wdialogunload(102);
  windowclose();
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The Qt backend's hard copies of a retained list: PNG and BMP through
// QImage, PDF through QPrinter.
TEST(QtHardCopy, BitmapsAndPdfOfADrawing) {
  const fs::path dir = test_temp_path("qt_hardcopy");
  fs::create_directories(dir);
  igrselect(3, wbitmapcreate(120, 80));
  igrunits(0, 0, 120, 80);
  igrareaclear();
  igrfillpattern(true);
  igrcolourn(rgb(255, 0, 0));
  igrrectangle(10, 10, 60, 70);
  for (const char* name : {"plot.png", "plot.bmp"}) {
    const std::string f = (dir / name).string();
    ASSERT_TRUE(igrsaveimage(f)) << name;
    kit::colour c = 0;
    ASSERT_TRUE(platform::qt::png_pixel(f, 30, 40, c)) << name;
    EXPECT_TRUE(is(c, 255, 0, 0)) << name;
    ASSERT_TRUE(platform::qt::png_pixel(f, 100, 40, c)) << name;
    EXPECT_TRUE(is(c, 255, 255, 255)) << name;
  }
  const std::string pdf = (dir / "plot.pdf").string();
  ASSERT_TRUE(igrsaveimage(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

}  // namespace

#include "platform/kit/backends.h"

namespace {

// A resource dialog on the real widgets: tab pages, a grid and fields built,
// the program's values shown, the script's answers taken as the user's, and
// a screenshot of the dialog that is not one colour.
TEST(QtForms, ResourceDialogShownAnsweredAndPictured) {
  const fs::path dir = test_temp_path("qt_forms");
  fs::create_directories(dir);
  kit::grid_column real_col, check_col;
  real_col.kind = GridReal;
  real_col.label = "value";
  check_col.kind = GridCheckBox;
  check_col.label = "refine";
  kit::form d, p1, p2;
  d.id = 104;
  d.title = "Patterns and phases";
  d.fields = {tabs(1051, {141, 142}), field(IDOK, PushButton, "OK"), field(IDCANCEL, PushButton, "Cancel")};
  p1.id = 141;
  p1.title = "Pattern 1";
  p1.fields = {field(1401, FieldString), field(1402, CheckBox, "Refine"), grid(1403, {real_col, check_col}, 3)};
  p2.id = 142;
  p2.title = "Phase 1";
  p2.fields = {field(1411, FieldReal), field(1412, FieldMenu)};
  set_resources({d, p1, p2});
  wdialogload(104);
  wdialogselect(141);
  wdialogputstring(1401, "corundum.dat");
  wgridputcellreal(1403, 1, 2, 1.25, "(f8.3)");
  wgridputcellcheckbox(1403, 2, 2, 1);
  wdialogselect(142);
  wdialogputmenu(1412, {"Cu", "Mo"}, 1);
  wdialogselect(104);
  wmessageenable(TabChangedMsgs, 1);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  const std::string shot = (dir / "dialog.png").string();
  ASSERT_TRUE(kit::be().screenshot(kit::dialog_window, shot));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(shot, w, h, colours));
  EXPECT_GT(w, 50);
  EXPECT_GT(h, 50);
  EXPECT_GT(colours, 2);
  kit::kit().script.add_lines({"cell * 1403 1 2 2.5", "tab * 1051 142", "answer * 1412 Mo", "ok"});
  int kind = 0;
  win_message m;
  std::vector<int> tabs_seen;
  for (int guard = 0; guard < 20; ++guard) {
    wmessage(kind, m);
    if (kind == TabChanged) tabs_seen.push_back(m.value2);
    if (kind == PushButtonMsg) break;
  }
  EXPECT_EQ(kind, PushButtonMsg);
  EXPECT_EQ(m.value1, IDOK);
  EXPECT_EQ(tabs_seen, std::vector<int>{142});
  wdialogselect(141);
  double v = 0;
  wgridgetcellreal(1403, 1, 2, v);
  EXPECT_DOUBLE_EQ(v, 2.5);
  wdialogselect(142);
  int choice = 0;
  wdialoggetmenu1(1412, choice);
  EXPECT_EQ(choice, 2);
  wdialogunload(104);
}

}  // namespace
