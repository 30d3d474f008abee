// The GL table's recorder and the stroke font: a display list with a
// sphere, a cylinder, a material and a text string gives the calls in
// order with their arguments; the font's glyphs have the shapes and
// advances that text layout relies on.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

using namespace platform::gl;

namespace {

TEST(GlRecorder, DisplayListOfSphereCylinderMaterialAndText) {
  install_recorder();
  platform::script::install();
  const GLuint list = glGenLists(1);
  EXPECT_EQ(list, 1u);
  const GLfloat red[4] = {1, 0, 0, 1};
  glNewList(list, GL_COMPILE);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
  glPushMatrix();
  glTranslatef(0.5f, 0, 0);
  gluSphere(nullptr, 0.25, 16, 12);
  glPopMatrix();
  gluCylinder(nullptr, 0.1, 0.1, 1.5, 8, 1);
  glColor3f(0, 0, 1);
  winteracter::wgltextfont("Arial", 0.5);
  winteracter::wgltextstring("a");
  glEndList();
  glCallList(list);

  const auto& calls = recorded_list(list);
  const std::vector<std::string> head = {"glMaterialfv GL_FRONT GL_DIFFUSE 1 0 0 1", "glPushMatrix",
                                         "glTranslatef 0.5 0 0", "gluSphere 0.25 16 12", "glPopMatrix",
                                         "gluCylinder 0.1 0.1 1.5 8 1", "glColor3f 0 0 1", "glPushMatrix",
                                         "glScalef 0.5 0.5 0.5"};
  ASSERT_GT(calls.size(), head.size() + 3);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(head.size())), head);
  // "a" of the simplex font: two strokes, each one line strip.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glBegin GL_LINE_STRIP"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glEnd"), 2);
  EXPECT_EQ(calls.back(), "glPopMatrix");
  EXPECT_EQ(recorded_immediate(), (std::vector<std::string>{"glGenLists 1 -> 1", "glNewList 1 GL_COMPILE", "glEndList",
                                                              "glCallList 1"}));
  // The log gets the list's calls when asked.
  log_list(list);
  const auto& log = platform::script::log();
  EXPECT_NE(std::find(log.begin(), log.end(), "gl 1 gluSphere 0.25 16 12"), log.end());
  platform::script::uninstall();
  // A list compiled again replaces its calls; deleted lists are gone.
  glNewList(list, GL_COMPILE);
  glLineWidth(2);
  glEndList();
  EXPECT_EQ(recorded_list(list), std::vector<std::string>{"glLineWidth 2"});
  glDeleteLists(list, 1);
  EXPECT_TRUE(recorded_list(list).empty());
}

TEST(GlRecorder, StrokeFontShapesAndAdvances) {
  // A capital stands on the baseline and is one unit high; "l" is one stroke.
  double lo = 1e9, hi = -1e9;
  for (const auto& s : glyph_strokes('H'))
    for (const auto& [x, y] : s) {
      lo = std::min<double>(lo, y);
      hi = std::max<double>(hi, y);
    }
  EXPECT_NEAR(lo, 0.0, 1e-6);
  EXPECT_NEAR(hi, 1.0, 1e-6);
  EXPECT_EQ(glyph_strokes('H').size(), 3u);
  EXPECT_EQ(glyph_strokes('l').size(), 1u);
  EXPECT_TRUE(glyph_strokes(' ').empty());
  // Advances add up; a character outside the table draws as "?".
  EXPECT_NEAR(text_width("HH"), 2 * text_width("H"), 1e-12);
  EXPECT_GT(text_width("W"), text_width("i"));
  EXPECT_EQ(glyph_strokes('\x01'), glyph_strokes('?'));
  // Centred text puts its middle at x = 0.
  install_recorder();
  text_string("AB", true);
  double xmin = 1e9, xmax = -1e9;
  for (const auto& c : recorded_immediate())
    if (c.rfind("glVertex3f ", 0) == 0) {
      const double x = std::stod(c.substr(11));
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
    }
  EXPECT_NEAR(xmin, -0.5 * text_width("AB") + 1.0 / 21, 0.1);
  EXPECT_LT(xmax, 0.5 * text_width("AB"));
  EXPECT_GT(xmax, 0.3 * text_width("AB"));
}

}  // namespace
