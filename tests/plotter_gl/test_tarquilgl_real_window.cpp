// tarquilgl in a real window (the Qt backend under Xvfb): the engine refines
// the bundled SiC + Zn example in a scratch folder; the plotter opens its
// profile file, zooms by a mouse rectangle over 2theta 33 to 46 and is
// photographed; then Reset, a buffer of 20 simulated patterns on one x grid,
// the OpenGL model and a second picture; the model is left and Exit answered.
// Both pictures have the window's size and more than one colour. With
// TARQUILGL_SHOTS_DIR set, the two pictures are also copied there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

namespace {

// The window is 0.6 x 0.6 of the 1280 x 1024 screen; the plot area spans
// 0.15 to 0.85 of the drawing's width and height.
constexpr double plot_left = 0.15, plot_right = 0.85;
constexpr int drawing_width = 768, drawing_height = 500;

// The x range of the observed profile in the engine's profile file: its
// third line holds the two ends (F8.3 each) and the step.
bool prf_range(const fs::path& prf, double& lo, double& hi) {
  std::ifstream in(prf);
  std::string line;
  for (int k = 0; k < 3; ++k)
    if (!std::getline(in, line)) return false;
  if (line.size() < 16) return false;
  const double a = std::atof(line.substr(0, 8).c_str()), b = std::atof(line.substr(8, 8).c_str());
  lo = std::min(a, b);
  hi = std::max(a, b);
  return hi > lo;
}

// 20 patterns on one grid (free format: title, start step end, counts): a
// peak that moves and grows from pattern to pattern over a sloping background.
void write_series(const fs::path& dir) {
  std::ofstream buf(dir / "series.buf");
  for (int k = 0; k < 20; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "scan%02d.dat", k + 1);
    std::ofstream o(dir / name);
    o << "simulated scan " << k + 1 << "\n";
    o << "   20.00    0.05   60.00\n";
    for (int i = 0; i <= 800; ++i) {
      const double x = 20.0 + 0.05 * i;
      const double c1 = 30.0 + 0.4 * k, c2 = 45.0 - 0.2 * k;
      const double y = 200.0 - 2.0 * (x - 20.0) + (800.0 + 60.0 * k) * std::exp(-(x - c1) * (x - c1) / 0.5) +
                       600.0 * std::exp(-(x - c2) * (x - c2) / 1.2);
      o << static_cast<int>(y) << ((i % 10 == 9) ? "\n" : " ");
    }
    o << "\n";
    buf << (dir / name).string() << "\n";
  }
}

}  // namespace

TEST(TarquilglRealWindow, ProfileZoomThenTheModelOfASeries) {
  const fs::path dir = test_temp_path("tarquilgl_window");
  for (const char* d : {"cfg", "runtime", "run"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const fs::path run = dir / "run";
  const fs::path ex = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(ex / "sic_zn.pcr", run / "sic_zn.pcr");
  fs::copy_file(ex / "sic_zn.dat", run / "sic_zn.dat");
  const auto engine = platform::os::spawn(TESSICON_PROGRAM, {"sic_zn", "sic_zn"}, run.string(), true);
  ASSERT_TRUE(engine.started) << engine.error;
  ASSERT_EQ(engine.exit_status, 0);
  double lo = 0, hi = 0;
  ASSERT_TRUE(prf_range(run / "sic_zn.prf", lo, hi));
  ASSERT_LT(lo, 33.0);
  ASSERT_GT(hi, 46.0);
  write_series(run);

  // Mouse positions of the drawing of the window (its size as the kit has it
  // on this screen).
  const int width = drawing_width, height = drawing_height;
  auto px = [&](double x) {
    return static_cast<int>(std::lround(width * (plot_left + (plot_right - plot_left) * (x - lo) / (hi - lo))));
  };
  const int y_top = static_cast<int>(height * 0.2), y_bottom = static_cast<int>(height * 0.845);
  const std::string shot1 = (dir / "tarquilgl.png").string(), shot2 = (dir / "tarquilgl_model.png").string();
  {
    std::ofstream s(dir / "tarquilgl.script");
    s << "menu 40016\n"
      << "file " << (run / "sic_zn.prf").string() << "\n"
      << "mouse main " << px(33.0) << " " << y_top << " left\n"
      << "mouse main " << px(40.0) << " " << (y_top + y_bottom) / 2 << " move\n"
      << "mouse main " << px(46.0) << " " << y_bottom << " move\n"
      << "mouse main " << px(46.0) << " " << y_bottom << " 8192\n"
      << "screenshot main " << shot1 << "\n"
      << "menu 40019\n"
      << "menu 40015\n"
      << "file " << (run / "series.buf").string() << "\n"
      << "ok\n"  // free format
      << "menu 40022\n"
      << "screenshot main " << shot2 << "\n"
      << "menu 40046\n"  // the light and view control dialogs, with their pictures
      << "menu 40047\n"
      << "menu 40041\n"
      << "menu 40005\n"
      << "yes\n";
  }
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "tarquilgl.script").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "kit.log").string().c_str(), 1);
  ::setenv("TESSIVAL", run.string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  // A temporary folder that does not exist (the model's control dialogs
  // aborted the plotter there): their pictures go to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  const std::string kept_tmp = tmp ? tmp : "";
  ::setenv("TMPDIR", (dir / "removed").string().c_str(), 1);
  const auto r = platform::os::spawn(TARQUILGL_PROGRAM, {}, run.string(), true);
  if (kept_tmp.empty()) ::unsetenv("TMPDIR");
  else ::setenv("TMPDIR", kept_tmp.c_str(), 1);
  for (const char* v : {"TESSIVAL_KIT_SCRIPT", "TESSIVAL_KIT_LOG", "TESSIVAL", "TARQUIL"}) ::unsetenv(v);
  ASSERT_TRUE(r.started) << r.error;
  std::ifstream in(dir / "kit.log");
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(r.exit_status, 0) << log;
  EXPECT_NE(log.find("message_box \"Exit\" \"Are you sure?\" style 292 -> 6"), std::string::npos) << log;
  // The recent list was saved at the exit: the buffer file heads it.
  std::ifstream recent(run / "tarquil.mlf");  // the configuration folder: $TESSIVAL
  std::string first;
  std::getline(recent, first);
  EXPECT_EQ(first, (run / "series.buf").string());

  for (const std::string& shot : {shot1, shot2}) {
    SCOPED_TRACE(shot);
    int w = 0, h = 0, colours = 0;
    ASSERT_TRUE(platform::qt::png_summary(shot, w, h, colours));
    EXPECT_NEAR(w, 768, 24);
    EXPECT_NEAR(h, 614, 60);
    EXPECT_GT(colours, 3);
  }
  if (const char* keep = std::getenv("TARQUILGL_SHOTS_DIR")) {
    fs::copy_file(shot1, fs::path(keep) / "tarquilgl.png", fs::copy_options::overwrite_existing);
    fs::copy_file(shot2, fs::path(keep) / "tarquilgl_model.png", fs::copy_options::overwrite_existing);
  }
}
