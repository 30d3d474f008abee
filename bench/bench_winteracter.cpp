// The second kit and OpenGL: a grid of 600 rows by 20 real cells filled and
// shown on the Qt backend; a display list of 10^4 spheres drawn (one frame);
// the stroke font writing 10^4 characters. Run under xvfb-run for the GL
// figures (without a display the kit draws offscreen, which has no GL).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gl/gl.h"
#include "platform/kit/kit.h"
#include "platform/winteracter/winteracter.h"

using namespace winteracter;
namespace gl = platform::gl;

namespace {

void grid_resources() {
  std::vector<kit::grid_column> cols;
  for (int c = 1; c <= 20; ++c) {
    kit::grid_column col;
    col.kind = GridReal;
    col.label = "c" + std::to_string(c);
    col.format = "(f10.5)";
    cols.push_back(col);
  }
  kit::form d;
  d.id = 500;
  d.title = "Grid";
  d.fields = {grid(5001, cols, 600), field(IDOK, PushButton, "OK")};
  set_resources({d});
}

void BM_Grid600x20FillAndShow(benchmark::State& state) {
  grid_resources();
  kit::be();
  for (auto _ : state) {
    wdialogload(500);
    for (int r = 1; r <= 600; ++r)
      for (int c = 1; c <= 20; ++c) wgridputcellreal(5001, c, r, r * 0.001 + c, "(f10.5)");
    wdialogshow(CurrentPos, CurrentPos, IDOK, Modeless);
    kit::be().process_pending();
    wdialogunload(500);
    kit::be().process_pending();
  }
  state.SetLabel(kit::be().name());
}
BENCHMARK(BM_Grid600x20FillAndShow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The grid filled through the façade alone (the values and their formats).
void BM_Grid600x20FillOnly(benchmark::State& state) {
  grid_resources();
  for (auto _ : state) {
    wdialogload(500);
    for (int r = 1; r <= 600; ++r)
      for (int c = 1; c <= 20; ++c) wgridputcellreal(5001, c, r, r * 0.001 + c, "(f10.5)");
    wdialogunload(500);
  }
}
BENCHMARK(BM_Grid600x20FillOnly)->Unit(benchmark::kMillisecond);

void BM_TenThousandSpheresFrame(benchmark::State& state) {
  if (!wglselect(0, 600, 480)) {
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  const gl::GLuint list = gl::glGenLists(1);
  const gl::GLfloat red[4] = {0.9f, 0.2f, 0.2f, 1};
  gl::glNewList(list, gl::GL_COMPILE);
  gl::glMaterialfv(gl::GL_FRONT, gl::GL_DIFFUSE, red);
  for (int i = 0; i < 10000; ++i) {
    gl::glPushMatrix();
    gl::glTranslatef(static_cast<float>(i % 100) * 0.2f - 10, static_cast<float>(i / 100) * 0.2f - 10, 0);
    gl::gluSphere(nullptr, 0.08, 12, 8);
    gl::glPopMatrix();
  }
  gl::glEndList();
  for (auto _ : state) {
    gl::glViewport(0, 0, 600, 480);
    gl::glClear(gl::GL_COLOR_BUFFER_BIT | gl::GL_DEPTH_BUFFER_BIT);
    gl::glMatrixMode(gl::GL_PROJECTION);
    gl::glLoadIdentity();
    gl::glOrtho(-12.5, 12.5, -10, 10, -10, 10);
    gl::glMatrixMode(gl::GL_MODELVIEW);
    gl::glLoadIdentity();
    gl::glEnable(gl::GL_LIGHTING);
    gl::glEnable(gl::GL_LIGHT0);
    gl::glEnable(gl::GL_DEPTH_TEST);
    gl::glCallList(list);
    gl::glFinish();
  }
  gl::glDeleteLists(list, 1);
  wglselect(0, -1, -1);
}
BENCHMARK(BM_TenThousandSpheresFrame)->Unit(benchmark::kMillisecond);

std::string ten_thousand_characters() {
  std::string s;
  while (s.size() < 10000) s += "Fe1 O2 Si 0.25 (1/2) ";
  s.resize(10000);
  return s;
}

// The font's own cost: the calls go to a table that does nothing.
void BM_StrokeFont10kCharactersNullTable(benchmark::State& state) {
  const std::string text = ten_thousand_characters();
  gl::table saved = gl::current();
  gl::table& t = gl::current();
  t.Begin = [](gl::GLenum) {};
  t.End = [] {};
  t.Vertex3f = [](gl::GLfloat, gl::GLfloat, gl::GLfloat) {};
  for (auto _ : state) gl::text_string(text);
  gl::current() = saved;
}
BENCHMARK(BM_StrokeFont10kCharactersNullTable)->Unit(benchmark::kMicrosecond);

// Compiled into a display list of the real GL, then drawn.
void BM_StrokeFont10kCharactersGlList(benchmark::State& state) {
  if (!wglselect(0, 600, 480)) {
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return;
  }
  const std::string text = ten_thousand_characters();
  for (auto _ : state) {
    const gl::GLuint list = gl::glGenLists(1);
    gl::glNewList(list, gl::GL_COMPILE);
    gl::text_string(text);
    gl::glEndList();
    gl::glCallList(list);
    gl::glFinish();
    gl::glDeleteLists(list, 1);
  }
  wglselect(0, -1, -1);
}
BENCHMARK(BM_StrokeFont10kCharactersGlList)->Unit(benchmark::kMillisecond);

}  // namespace
