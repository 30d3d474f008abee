// The OpenGL model view: the model built from the z matrix (vertices,
// facets, capacities, rods and texts in their transforms, labels), the
// smoothing, and the view's loop driven by a script of menu, mouse, track
// bar and timer events through the GL recorder, with its print path drawn
// by the kit's renderer.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/gl/gl.h"
#include "platform/winteracter/w3d_model.h"
#include "plotter_gl/tqn_3dmodel.h"
#include "plotter_gl/tqn_initialize.h"
#include "crystlib/ftext.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace m3 = tarquilgl::tqn_3dmodel;
namespace gl = platform::gl;
namespace kit = platform::kit;

class Model3d : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    std::vector<kit::form> d = m3::model3d_dialogs();
    // The program's About dialog, as far as the view fills it.
    d.push_back(wi::dialog(103, "About", 200, 100,
                           {wi::field(1230, wi::StaticText), wi::field(1231, wi::StaticText),
                            wi::field(1288, wi::Picture), wi::field(wi::IDOK, wi::PushButton, "OK")}));
    wi::set_resources(d);
    gl::install_recorder();
    m3::m3d_material_colour = kit::rgb(160, 50, 192);
    m3::m3d_edge_colour = 0;
    m3::m3d_anim_step = 4.0f;
    m3::m3d_scale = {1, 1, 1};
    pg::plot_mode = "multi";
    pg::os_kind = 4;
    // The main loop's event record as a new process finds it (a test of
    // another window leaves its last event there).
    pg::event_kind = 0;
    pg::event_msg = {};
  }
  void TearDown() override {
    wi::w3dmodeldestroy();
    PlotterGl::TearDown();
  }
  // A z matrix of nx points by ny profiles, z(i, j) = f(i, j).
  template <class F>
  static void zgrid(int nx, int ny, F f) {
    pg::zmatrix.allocate(nx, ny);
    pg::zmatrix_x.allocate(nx);
    pg::zmatrix_y.allocate(ny);
    for (int i = 1; i <= nx; ++i) pg::zmatrix_x(i) = 10.0f + static_cast<float>(i - 1);
    for (int j = 1; j <= ny; ++j) pg::zmatrix_y(j) = static_cast<float>(j);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) pg::zmatrix(i, j) = static_cast<float>(f(i, j));
    pg::zmatrix_ylabel = "Pattern";
    pg::xaxis_title = "2Theta";
  }
  // Runs the view on the events, which end by leaving it.
  static void run(const std::vector<std::string>& events) {
    sc::add_answers(events);
    m3::model3d_main();
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  static std::string num(double v) { return kit::format_number(static_cast<float>(v)); }
};

TEST_F(Model3d, AThreeByTwoGridGivesSixVerticesTwoFacetsAndTheSmallestCapacities) {
  zgrid(3, 2, [](int i, int j) { return i + 10 * j; });
  m3::model3d_buildmodel();
  EXPECT_EQ(wi::w3dinfo(wi::W3DVertexCount), 6);
  EXPECT_EQ(wi::w3dinfo(wi::W3DFacetCount), 2);
  EXPECT_EQ(wi::w3dinfo(wi::W3DMaxVertices), 40000);
  EXPECT_EQ(wi::w3dinfo(wi::W3DMaxFacets), 120000);
  EXPECT_EQ(wi::w3dinfo(wi::W3DMaxTexts), 30);
  const float H = 2.5f, B = H * 0.333333f;
  // x across -W/2..W/2, the profile axis -D/2..D/2, the lowest at -B, the highest at H - B.
  EXPECT_FLOAT_EQ(m3::m3d_vertex_x[0], -1.5f);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_x[2], 1.5f);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_z[0], -1.0f);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_z[5], 1.0f);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_y[0], -B);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_y[5], H - B);
  EXPECT_NEAR(m3::m3d_vertex_y[3], (H / 12.0f) * 10.0f - B, 1e-6);
  // Larger grids: three times the vertices, and three times that for the facets.
  zgrid(200, 100, [](int, int) { return 1; });
  m3::model3d_buildmodel();
  EXPECT_EQ(wi::w3dinfo(wi::W3DMaxVertices), 60000);
  EXPECT_EQ(wi::w3dinfo(wi::W3DMaxFacets), 180000);
  EXPECT_EQ(wi::w3dinfo(wi::W3DFacetCount), 199 * 99);
}

TEST_F(Model3d, AFlatGridLiesAtTheBaseAndInfiniteValuesAtTheExtremes) {
  zgrid(4, 3, [](int, int) { return 7; });
  m3::model3d_buildmodel();
  const float B = 2.5f * 0.333333f;
  for (float y : m3::m3d_vertex_y) EXPECT_FLOAT_EQ(y, -B);
  zgrid(4, 3, [](int i, int) { return i; });
  pg::zmatrix(2, 2) = std::numeric_limits<float>::infinity();
  pg::zmatrix(3, 2) = std::numeric_limits<float>::quiet_NaN();
  m3::model3d_buildmodel();
  EXPECT_FLOAT_EQ(m3::m3d_vertex_y[5], 2.5f - B);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_y[6], -B);
  for (float y : m3::m3d_vertex_y) EXPECT_TRUE(std::isfinite(y));
}

TEST_F(Model3d, RodsAndTextsAreCompiledInTheirTransforms) {
  zgrid(3, 2, [](int i, int j) { return i * j; });
  m3::m3d_scale = {2.0f, 1.0f, 1.5f};
  m3::model3d_buildmodel();
  m3::model3d_showmodel();
  const float W = 6.0f, D = 3.0f, B = 2.5f * 0.333333f;
  const auto& list = gl::recorded_list(1);
  auto follows = [&](const std::vector<std::string>& seq) {
    return std::search(list.begin(), list.end(), seq.begin(), seq.end()) != list.end();
  };
  // The x rod in front of the surface at its base, the profile rod at its left.
  EXPECT_TRUE(follows({"glPushMatrix", "glRotatef -90 0 0 1", "glTranslatef " + num(B) + " 0 " + num(1.1 * D * 0.5)}));
  EXPECT_TRUE(follows({"glPushMatrix", "glRotatef 90 1 0 0", "glTranslatef " + num(-1.1 * W * 0.5) + " 0 " + num(B)}));
  EXPECT_EQ(std::count(list.begin(), list.end(), "glBegin GL_QUAD_STRIP"), 1 + 2 * 19);  // the surface, 19 profile segments per rod
  // The first x label and the profile title.
  EXPECT_TRUE(follows({"glPushMatrix", "glRotatef -90 1 0 0", "glScalef 0.05 0.12 0.08",
                       "glTranslatef " + num(-10 * W) + " " + num(-4.16667 * 1.25 * D) + " " + num(-12.5 * B)}));
  EXPECT_TRUE(follows({"glPushMatrix", "glRotatef -90 1 0 0", "glRotatef -90 0 0 1", "glScalef 0.08 0.15 0.1",
                       "glTranslatef 0 " + num(-3.33333 * 1.4 * W) + " " + num(-10 * B)}));
  EXPECT_GT(std::count(list.begin(), list.end(), "glBegin GL_LINE_STRIP"), 20);  // the stroke font
  EXPECT_EQ(std::count(list.begin(), list.end(), "glPushMatrix"), 14);
}

TEST_F(Model3d, TheProfileAxisShowsFiveValuesOnlyWithMoreThanFourProfiles) {
  struct row {
    int ny;
    std::vector<std::string> labels;  // texts 7 to 11: profiles ny, 3ny/4, ny/2, ny/4, 1
  };
  const std::string blanks(20, ' ');
  for (const row& r : {row{4, {"4.0", blanks, blanks, blanks, "1.0"}}, row{5, {"5.0", "3.0", "2.0", "1.0", "1.0"}},
                       row{8, {"8.0", "6.0", "4.0", "2.0", "1.0"}}}) {
    zgrid(12, r.ny, [](int i, int j) { return i + j; });
    m3::model3d_buildmodel();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(wi::w3dtextof(7 + k), r.labels[static_cast<size_t>(k)]) << r.ny << " " << k;
    EXPECT_EQ(wi::w3dtextof(1), "10.0");
    EXPECT_EQ(wi::w3dtextof(3), "15.5");
    EXPECT_EQ(wi::w3dtextof(5), "21.0");
    EXPECT_EQ(wi::w3dtextof(6), "2Theta");
    EXPECT_EQ(wi::w3dtextof(12), "Pattern");
  }
}

// The filter of five points, computed on a copy (not in place).
std::vector<float> filtered(const std::vector<float>& v) {
  std::vector<float> r = v;
  if (v.size() < 5) return r;
  for (size_t i = 2; i + 2 < v.size(); ++i)
    r[i] = (-3 * v[i - 2] + 12 * v[i - 1] + 17 * v[i] + 12 * v[i + 1] - 3 * v[i + 2]) / 35.0f;
  return r;
}
std::vector<float> smoothed_copy(int nx, int ny) {
  std::vector<float> z(pg::zmatrix.span().begin(), pg::zmatrix.span().end());
  for (int j = 0; j < ny; ++j) {
    std::vector<float> c(z.begin() + j * nx, z.begin() + (j + 1) * nx);
    c = filtered(c);
    std::copy(c.begin(), c.end(), z.begin() + j * nx);
  }
  for (int i = 0; i < nx; ++i) {
    std::vector<float> c;
    for (int j = 0; j < ny; ++j) c.push_back(z[static_cast<size_t>(j * nx + i)]);
    c = filtered(c);
    for (int j = 0; j < ny; ++j) z[static_cast<size_t>(j * nx + i)] = c[static_cast<size_t>(j)];
  }
  return z;
}
double roughness(int nx, int ny) {
  double s = 0;
  for (int j = 1; j <= ny; ++j)
    for (int i = 2; i < nx; ++i) s += std::pow(pg::zmatrix(i - 1, j) - 2 * pg::zmatrix(i, j) + pg::zmatrix(i + 1, j), 2);
  return s;
}

TEST_F(Model3d, TwoLowPassFiltersKeepOnlyTheCornerBlocks) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0, 100);
  const int nx = 9, ny = 7;
  zgrid(nx, ny, [&](int, int) { return u(gen); });
  const std::vector<float> before(pg::zmatrix.span().begin(), pg::zmatrix.span().end());
  const double r0 = roughness(nx, ny);
  std::vector<float> expect = smoothed_copy(nx, ny);
  m3::model3d_smooth();
  for (size_t k = 0; k < expect.size(); ++k) EXPECT_NEAR(pg::zmatrix.span()[k], expect[k], 1e-3) << k;
  const double r1 = roughness(nx, ny);
  m3::model3d_smooth();
  const double r2 = roughness(nx, ny);
  EXPECT_LT(r1, r0);
  EXPECT_LT(r2, r1);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const bool corner = (i <= 2 || i >= nx - 1) && (j <= 2 || j >= ny - 1);
      const float b = before[static_cast<size_t>((j - 1) * nx + i - 1)];
      if (corner) EXPECT_EQ(pg::zmatrix(i, j), b) << i << " " << j;
      else EXPECT_NE(pg::zmatrix(i, j), b) << i << " " << j;
    }
  // Four profiles: along x only.
  zgrid(nx, 4, [&](int, int) { return u(gen); });
  std::vector<float> along_x(pg::zmatrix.span().begin(), pg::zmatrix.span().end());
  for (int j = 0; j < 4; ++j) {
    std::vector<float> c(along_x.begin() + j * nx, along_x.begin() + (j + 1) * nx);
    c = filtered(c);
    std::copy(c.begin(), c.end(), along_x.begin() + j * nx);
  }
  m3::model3d_smooth();
  for (size_t k = 0; k < along_x.size(); ++k) EXPECT_NEAR(pg::zmatrix.span()[k], along_x[k], 1e-3);
}

TEST_F(Model3d, TheViewTakesTheWindowAndGivesItBackWithTheTimerStopped) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  run({"menu 40040", "menu 40074", "timer", "menu 40041"});
  const auto& log = sc::log();
  auto index_of = [&](const std::string& s) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(s) != std::string::npos; }) -
           log.begin();
  };
  EXPECT_LT(index_of("menu 30002"), index_of("timer 30"));
  EXPECT_LT(index_of("timer 30"), index_of("timer 0"));
  EXPECT_LT(index_of("timer 0"), index_of("menu 30001"));
  EXPECT_FALSE(log_with("\"Model 3D\"").empty());
  // No timer after leaving: the last timer call stops it.
  const auto timers = log_with("timer ");
  ASSERT_FALSE(timers.empty());
  EXPECT_EQ(timers.back(), "timer 0");
  EXPECT_FALSE(m3::m3d_timer_running);
  EXPECT_EQ(pg::plot_mode, "multi");
  EXPECT_EQ(kit::find(pg::main_window)->menu.size(), tarquilgl::tqn_fieldmenu_defs::root_menu().size());
  EXPECT_EQ(kit::find_form(m3::dlg_obs), nullptr);
  EXPECT_EQ(kit::find_form(m3::dlg_gl_area), nullptr);
  // -45 - 5 after one anticlockwise tick at "High".
  EXPECT_FLOAT_EQ(m3::m3d_obs_rotation, -50.0f);
  // Entry compiles the model once; every show after it calls the list.
  const auto& imm = gl::recorded_immediate();
  EXPECT_EQ(std::count_if(imm.begin(), imm.end(), [](const std::string& s) { return s.rfind("glNewList", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(imm.begin(), imm.end(), [](const std::string& s) { return s.rfind("glCallList", 0) == 0; }), 2);
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "glDeleteLists 1 1"), 1);
}

TEST_F(Model3d, AnimationWrapsTheRotationAndDirectionsFollowThePart) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  // "High" anticlockwise from -178: -183 is below -180, so 180 - 5.
  run({"menu 40047", "answer 123 1265 -178", "menu 40040", "menu 40074", "timer", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_rotation, 175.0f);
  EXPECT_FALSE(log_with("\" Rotation :   175.00\"").empty());
  // A direction before Play: every speed stores its positive step.
  run({"menu 40074", "menu 40071", "timer", "timer", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_rotation, -43.0f);
  EXPECT_FLOAT_EQ(m3::m3d_anim_step, 1.0f);
  // Clockwise from 179 at "Medium": 181 is above 180, so -180 + 2.
  run({"menu 40047", "answer 123 1265 179", "menu 40060", "timer", "menu 40059", "timer", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_rotation, -178.0f);
}

TEST_F(Model3d, DraggingAndTrackBarsMoveTheObserverWithinTheirLimits) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  int w = 0, h = 0;
  kit::client_size(*kit::find(pg::main_window), w, h);
  const std::string bottom = std::to_string(h), half = std::to_string(h / 2);
  // The full height of the area down: elevation - 180, clamped.
  run({"mouse main 10 0 left", "mouse main 10 " + bottom + " move", "mouse main 10 " + bottom + " 8192", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_elevation, 89.9f);
  run({"mouse main 10 " + bottom + " left", "mouse main 10 0 move", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_elevation, -89.9f);
  // Half the width to the left: rotation + 90; a move without the button does nothing.
  run({"mouse main " + std::to_string(w / 2) + " 10 left", "mouse main 0 10 move", "mouse main 0 10 8192",
       "mouse main 0 " + half + " move", "menu 40041"});
  EXPECT_NEAR(m3::m3d_obs_rotation, 45.0f, 0.5f);
  EXPECT_FLOAT_EQ(m3::m3d_obs_elevation, 22.5f);
  // The track bar's end stop gives 89; the distance and the eye follow their bars.
  run({"menu 40047", "answer 123 1263 89", "answer 123 1262 10", "button 1257", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_elevation, 89.0f);
  EXPECT_FLOAT_EQ(m3::m3d_obs_distance, 10.0f);
  EXPECT_NEAR(m3::m3d_obs_position[1], 10.0f * std::sin(89.0f * 0.0174533f), 1e-4);
  EXPECT_FALSE(log_with("\" Elevation :    89.00\"").empty());
  // The light's bars.
  run({"menu 40046", "answer 130 1258 -30", "answer 130 1259 90", "menu 40041"});
  EXPECT_NEAR(m3::m3d_light_position[0], 12.0f * std::cos(-30.0f * 0.0174533f), 1e-4);
  EXPECT_NEAR(m3::m3d_light_position[1], -6.0f, 1e-3);
  // Entry resets what was turned.
  run({"menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_obs_elevation, 22.5f);
  EXPECT_FLOAT_EQ(m3::m3d_obs_distance, 20.0f);
}

TEST_F(Model3d, ScaleOutsideItsRangeIsRefusedAndColoursSurviveReopening) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  run({"menu 40062", "answer 131 1308 0.1", "ok", "ok", "menu 40041"});
  EXPECT_EQ(log_with("Invalid value. Try again.").size(), 1u);
  EXPECT_FLOAT_EQ(m3::m3d_scale[0], 1.0f);
  run({"menu 40062", "answer 131 1308 2", "answer 131 1310 0.5", "ok", "menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_scale[0], 2.0f);
  EXPECT_FLOAT_EQ(m3::m3d_vertex_x.front(), -3.0f);  // rebuilt at once
  EXPECT_FLOAT_EQ(m3::m3d_vertex_z.front(), -0.5f);
  // A new material colour goes into material 1 and stays for the next opening.
  run({"menu 40063", "colour 255 0 0", "menu 40050", "menu 40041"});
  EXPECT_EQ(m3::m3d_material_colour, kit::rgb(255, 0, 0));
  run({"menu 40041"});
  EXPECT_FLOAT_EQ(m3::m3d_scale[0], 1.0f);
  gl::clear_recorded();
  m3::model3d_buildmodel();
  m3::model3d_showmodel();
  const auto& list = gl::recorded_list(1);
  EXPECT_NE(std::find(list.begin(), list.end(), "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT_AND_DIFFUSE 1 0 0 1"), list.end());
  // The render method's ticks.
  EXPECT_FALSE(log_with("menu 40050 state 8").empty());
}

TEST_F(Model3d, HelpCommandsShowTheirDialogsAndStartTheBrowser) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  pg::preferences.web_browser = "\"my browser\" --new";
  pg::home_page_url = "README.md";
  pg::program_name = "tarquilgl";
  run({"menu 40078", "ok", "menu 40066", "ok", "menu 40065", "menu 40036", "menu 40041"});
  EXPECT_FALSE(log_with("dialog 132 \"Info model\" shown mode 1").empty());
  EXPECT_FALSE(log_with("dialog 103 \"About\" shown mode 1").empty());
  EXPECT_EQ(log_with("spawn \"my browser\" args [\"--new\" \"README.md\"]").size(), 1u);
}

TEST_F(Model3d, PrintAsksAFileAndTheHardCopyIsTheKitsRendering) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  // The hard-copy dialog cancelled gives no name: an error box.
  run({"menu 40039", "cancel", "ok", "menu 40041"});
  EXPECT_EQ(log_with("Incorrect Filename").size(), 1u);
  // A name: the PostScript file is written, with the program's stamp.
    const fs::path dir = test_temp_path("model3d_print");
  fs::create_directories(dir);
  const fs::path ps = dir / "model.ps";
  const fs::path here = fs::current_path();
  pg::program_name = "tarquilgl";
  pg::program_version = "Version: 0.36b";
  run({"menu 40039", "file " + ps.string(), "menu 40041"});
  fs::current_path(here);
  {
    std::ifstream in(ps);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("%!PS", 0), 0u);
    ASSERT_FALSE(crystlib::rtrim(pg::program_name).empty());
    EXPECT_NE(text.find(crystlib::rtrim(pg::program_name) + " " + crystlib::rtrim(pg::program_version)),
              std::string::npos);
  }
  fs::remove_all(dir);
  pg::os_kind = 5;
  run({"menu 40039", "ok", "menu 40041"});
  EXPECT_EQ(log_with("Error detecting the Operating System").size(), 1u);
  // The drawing a hard copy gets: the background, the facets filled back to
  // front, and the texts as strokes.
  m3::model3d_buildmodel();
  m3::model3d_obscalcpos();
  m3::model3d_litcalcpos();
  const int bitmap = wi::wbitmapcreate(1200, 800);
  wi::igrselect(3, bitmap);
  m3::m3d_draw_hardcopy();
  const auto items = read_list(wi::current_drawing());
  const auto polygons = of_kind(items, kit::op::polygon);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().kind, kit::op::rectangle);
  EXPECT_EQ(items.front().brush, kit::rgb(192, 192, 192));
  const int surface = static_cast<int>(std::count_if(polygons.begin(), polygons.end(), [](const drawn& p) {
    return p.fill && kit::red(p.brush) > kit::green(p.brush);  // shades of the purple surface
  }));
  EXPECT_EQ(surface, 11 * 4);
  EXPECT_GT(of_kind(items, kit::op::line).size(), 50u);
  for (const auto& p : polygons)
    for (double v : p.points) EXPECT_TRUE(v > -0.5 && v < 1.5);
}

}  // namespace
}  // namespace plotter_gl_test

namespace plotter_gl_test {
namespace {

// The two distance steps of the mouse (the kit's button codes 4 and 5) come
// as events of the view's own handler.
TEST_F(Model3d, TheDistanceStepsStopAtTheirLimits) {
  zgrid(12, 5, [](int i, int j) { return i * j; });
  m3::model3d_enter();
  pg::event_kind = wi::MouseButDown;
  pg::event_msg = {};
  pg::event_msg.win = pg::main_window;
  pg::event_msg.value1 = 4;
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(m3::model3d_event());
  EXPECT_FLOAT_EQ(m3::m3d_obs_distance, 23.0f);
  for (int k = 0; k < 20; ++k) m3::model3d_event();
  EXPECT_FLOAT_EQ(m3::m3d_obs_distance, 30.0f);
  pg::event_msg.value1 = 5;
  for (int k = 0; k < 40; ++k) m3::model3d_event();
  EXPECT_FLOAT_EQ(m3::m3d_obs_distance, 2.0f);
  EXPECT_NEAR(m3::m3d_obs_position[1], 2.0f * std::sin(22.5f * 0.0174533f), 1e-5);
  // The window's close request leaves the view.
  pg::event_kind = wi::CloseRequest;
  EXPECT_FALSE(m3::model3d_event());
  m3::model3d_leave();
}

TEST_F(Model3d, LeavingTheViewInTheMultiModeGivesItsBarsTheModesStates) {
  // The view empties the tool bars; leaving it in the multi mode brings them
  // back with the states the mode gives (Graph 2D greyed as its menu item,
  // the drag button enabled), not the states of new buttons.
  zgrid(12, 5, [](int i, int j) { return i * j; });
  pg::plot_mode = "none";
  tarquilgl::tqn_initialize::set_mode_multi();
  auto states = [] {
    std::map<int, int> s;
    for (const kit::toolbar_button& b : kit::find(pg::main_window)->toolbar)
      if (b.style != 1) s[b.id] = b.state & 4;
    return s;
  };
  const std::map<int, int> before = states();
  ASSERT_EQ(before.count(40027), 1u);
  EXPECT_EQ(before.at(40027), 0);
  EXPECT_EQ(before.at(40105), 4);
  m3::model3d_enter();
  EXPECT_TRUE(states().empty());
  // The main window's close request leaves the view.
  pg::event_kind = wi::CloseRequest;
  pg::event_msg.win = pg::main_window;
  EXPECT_FALSE(m3::model3d_event());
  sc::clear_log();
  m3::model3d_leave();
  EXPECT_EQ(states(), before);
  for (const std::string& l : sc::log()) EXPECT_EQ(l.rfind("error", 0), std::string::npos) << l;
}

}  // namespace
}  // namespace plotter_gl_test


namespace plotter_gl_test {
namespace {

// The grid of scripts/gen_3dmodel_fixture.py: its values, the filter once
// and twice, and the model's heights, computed with numpy and scipy.
TEST_F(Model3d, TheFilterAndTheHeightsMatchTheOracle) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/plotter_gl/model3d_grid.txt");
  ASSERT_TRUE(in);
  int nx = 0, ny = 0;
  in >> nx >> ny;
  std::map<std::string, std::vector<double>> blocks;
  std::string name;
  std::getline(in, name);
  while (std::getline(in, name)) {
    std::vector<double>& b = blocks[name];
    for (int k = 0; k < nx * ny; ++k) {
      double v = 0;
      in >> v;
      b.push_back(v);
    }
    std::getline(in, name);
  }
  ASSERT_EQ(blocks.size(), 4u);
  const std::vector<double>& grid = blocks["grid"];
  zgrid(nx, ny, [&](int i, int j) { return grid[static_cast<size_t>((j - 1) * nx + i - 1)]; });
  m3::model3d_buildmodel();
  for (size_t k = 0; k < grid.size(); ++k) EXPECT_NEAR(m3::m3d_vertex_y[k], blocks["heights"][k], 2e-6) << k;
  for (const char* pass : {"smoothed once", "smoothed twice"}) {
    m3::model3d_smooth();
    for (size_t k = 0; k < grid.size(); ++k) EXPECT_NEAR(pg::zmatrix.span()[k], blocks[pass][k], 2e-4) << pass << " " << k;
  }
}

}  // namespace
}  // namespace plotter_gl_test
