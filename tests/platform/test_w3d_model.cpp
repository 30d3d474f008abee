// The kit's 3-D model layer: capacities and refusals, the display lists the
// recorder sees (quad strips along rows, items in their transforms, one list
// per render method compiled once), and the kit's own renderer into a
// retained list (back to front, lit per facet).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "platform/winteracter/w3d_model.h"
#include "platform/winteracter/winteracter.h"

namespace {

using namespace winteracter;
namespace gl = platform::gl;
namespace kit = platform::kit;

int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

class W3dModel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::script::install();
    gl::install_recorder();
  }
  void TearDown() override {
    w3dmodeldestroy();
    platform::script::uninstall();
  }
  // A grid of nx by ny vertices in the x-z plane at height y(i, j).
  static void grid(int nx, int ny, float height = 0) {
    std::vector<float> x, y, z;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) x.push_back(static_cast<float>(i)), y.push_back(height), z.push_back(static_cast<float>(j));
    ASSERT_TRUE(w3dvertices(nx * ny, x.data(), y.data(), z.data()));
    for (int j = 1; j < ny; ++j)
      for (int i = 1; i < nx; ++i) {
        const int k = (j - 1) * nx + i, loop[5] = {k, k + 1, k + 1 + nx, k + nx, k};
        ASSERT_TRUE(w3dfacet(loop, 5)) << w3derror();
      }
  }
};

TEST_F(W3dModel, CapacitiesAndBadFacetsAreRefusedWithAMessage) {
  ASSERT_TRUE(w3dmodelcreate(4, 1, 1));
  const float v[5] = {0, 1, 2, 3, 4};
  EXPECT_FALSE(w3dvertices(5, v, v, v));
  EXPECT_NE(w3derror().find("capacity of 4"), std::string::npos);
  ASSERT_TRUE(w3dvertices(4, v, v, v));
  const int outside[4] = {1, 2, 5, 1}, two[3] = {1, 2, 1}, ok[4] = {1, 2, 3, 1};
  EXPECT_FALSE(w3dfacet(outside, 4));
  EXPECT_NE(w3derror().find("no vertex 5"), std::string::npos);
  EXPECT_FALSE(w3dfacet(two, 3));
  EXPECT_TRUE(w3dfacet(ok, 4));
  EXPECT_FALSE(w3dfacet(ok, 4));
  EXPECT_NE(w3derror().find("capacity of 1"), std::string::npos);
  EXPECT_TRUE(w3dtext("a"));
  EXPECT_FALSE(w3dtext("b"));
  EXPECT_FALSE(w3dmaterial(17, 0));
  EXPECT_FALSE(w3dtransformrotate(4, 10));
  EXPECT_EQ(w3dinfo(W3DVertexCount), 4);
  EXPECT_EQ(w3dinfo(W3DFacetCount), 1);
  EXPECT_EQ(w3dinfo(W3DTextCount), 1);
  w3dmodeldestroy();
  EXPECT_FALSE(w3dfacet(ok, 4));
  EXPECT_EQ(w3dinfo(W3DMaxVertices), 0);
}

TEST_F(W3dModel, ARowOfFacetsIsOneQuadStripAndTheListIsCompiledOncePerMethod) {
  ASSERT_TRUE(w3dmodelcreate(100, 100, 10));
  w3dmaterial(1, kit::rgb(255, 0, 0));
  w3dcurrentmaterial(1);
  grid(3, 2);
  w3dview v;
  v.method = W3DSolid;
  w3dshow(v);
  w3dshow(v);
  const auto& imm = gl::recorded_immediate();
  ASSERT_EQ(count(imm, "glNewList 1 GL_COMPILE"), 1);
  EXPECT_EQ(count(imm, "glCallList 1"), 2);
  const auto& list = gl::recorded_list(1);
  EXPECT_EQ(count(list, "glBegin GL_QUAD_STRIP"), 1);
  EXPECT_EQ(count(list, "glColor3f 1 0 0"), 1);
  // The strip's pairs: (4, 1), (5, 2), (6, 3) of the vertices numbered from 1.
  std::vector<std::string> verts;
  for (const auto& c : list)
    if (c.rfind("glVertex3f", 0) == 0) verts.push_back(c);
  const std::vector<std::string> expected = {"glVertex3f 0 0 1", "glVertex3f 0 0 0", "glVertex3f 1 0 1",
                                             "glVertex3f 1 0 0", "glVertex3f 2 0 1", "glVertex3f 2 0 0"};
  EXPECT_EQ(verts, expected);
  // Another method, another list; a change of the model compiles again.
  v.method = W3DFlat;
  w3dshow(v);
  EXPECT_EQ(count(imm, "glNewList 2 GL_COMPILE"), 1);
  EXPECT_EQ(count(gl::recorded_list(2), "glNormal3f 0 -1 0"), 2);  // one normal per facet
  w3dmaterial(1, kit::rgb(0, 0, 255));
  v.method = W3DSolid;
  w3dshow(v);
  EXPECT_EQ(count(imm, "glDeleteLists 1 1"), 1);
  EXPECT_EQ(count(gl::recorded_list(3), "glColor3f 0 0 1"), 1);
}

TEST_F(W3dModel, ItemsAreDrawnInTheirOwnTransforms) {
  ASSERT_TRUE(w3dmodelcreate(10, 10, 2));
  w3dtransformreset();
  w3dtransformrotate(3, -90);
  w3dtransformtranslate(0.5, 0, 1);
  ASSERT_TRUE(w3drevolve({0, 1, 0}, {0, 0, 1}, 4));
  w3dtransformreset();
  w3dtransformrotate(1, -90);
  w3dtransformscale(0.1, 0.2, 0.3);
  ASSERT_TRUE(w3dtext("A", 2));
  EXPECT_EQ(w3dtextof(1), "A");
  w3dview v;
  v.method = W3DWireframe;
  w3dshow(v);
  const auto& list = gl::recorded_list(1);
  auto at = [&](const std::string& s) { return std::find(list.begin(), list.end(), s) - list.begin(); };
  const auto push1 = at("glPushMatrix");
  ASSERT_LT(push1, static_cast<long>(list.size()));
  EXPECT_EQ(list[static_cast<size_t>(push1 + 1)], "glRotatef -90 0 0 1");
  EXPECT_EQ(list[static_cast<size_t>(push1 + 2)], "glTranslatef 0.5 0 1");
  EXPECT_EQ(count(list, "glBegin GL_QUAD_STRIP"), 2);  // two profile segments, 4 + 1 steps each
  EXPECT_EQ(count(list, "glRotatef -90 1 0 0"), 1);
  EXPECT_EQ(count(list, "glScalef 0.1 0.2 0.3"), 1);
  // A text that ends at its origin starts its width to the left.
  EXPECT_EQ(count(list, "glTranslatef " + kit::format_number(static_cast<float>(-gl::text_width("A"))) + " 0 0"), 1);
  EXPECT_EQ(count(list, "glPopMatrix"), 2);
}

TEST_F(W3dModel, TheKitsRendererDrawsBackToFrontAndShadesByTheLight) {
  // Two facets facing the eye on the z axis, the far one larger and behind.
  ASSERT_TRUE(w3dmodelcreate(8, 4, 0));
  const float x[8] = {-1, 1, 1, -1, -0.2f, 0.2f, 0.2f, -0.2f};
  const float y[8] = {-1, -1, 1, 1, -0.2f, -0.2f, 0.2f, 0.2f};
  const float z[8] = {-2, -2, -2, -2, 1, 1, 1, 1};
  ASSERT_TRUE(w3dvertices(8, x, y, z));
  w3dmaterial(1, kit::rgb(200, 100, 0));
  w3dmaterial(2, kit::rgb(0, 100, 200));
  w3dcurrentmaterial(2);
  const int near_loop[4] = {5, 6, 7, 8}, far_loop[4] = {1, 2, 3, 4};
  ASSERT_TRUE(w3dfacet(near_loop, 4));
  w3dcurrentmaterial(1);
  ASSERT_TRUE(w3dfacet(far_loop, 4));
  const int bitmap = wbitmapcreate(400, 400);
  igrselect(3, bitmap);
  igrunits(0, 0, 400, 400);
  w3dview v;
  v.eye = {0, 0, 10};
  v.light = {0, 0, 10};
  v.method = W3DFlat;
  v.width = v.height = 400;
  w3drender(v, 0, 0, 400, 400);
  const kit::drawable& d = current_drawing();
  std::vector<int> fills;
  int brush = -1, polygons = 0;
  for (const auto& o : d.ops) {
    if (o.kind == kit::op::brush) brush = o.arg;
    if (o.kind == kit::op::rectangle && o.fill) fills.push_back(brush);
    if (o.kind == kit::op::polygon && o.fill) fills.push_back(brush), ++polygons;
  }
  ASSERT_EQ(polygons, 2);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0], kit::rgb(192, 192, 192));  // the background first
  // The light on the eye's axis: the far facet at almost full light, then the near one over it.
  EXPECT_EQ(kit::blue(fills[1]), 0);
  EXPECT_GE(kit::red(fills[1]), 195);
  EXPECT_EQ(kit::red(fills[2]), 0);
  EXPECT_GE(kit::blue(fills[2]), 195);
  // Unlit wireframe: outlines in the current colour, no fill.
  w3dmodelcreate(8, 4, 0);
  w3dvertices(8, x, y, z);
  w3dcolour(kit::rgb(0, 0, 0));
  w3dfacet(far_loop, 4);
  igrareaclear();
  v.method = W3DWireframe;
  w3drender(v, 0, 0, 400, 400);
  int outlines = 0;
  for (const auto& o : current_drawing().ops)
    if (o.kind == kit::op::polygon) outlines += o.fill ? 100 : 1;
  EXPECT_EQ(outlines, 1);
}

}  // namespace
