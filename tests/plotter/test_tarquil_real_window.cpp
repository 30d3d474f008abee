// tarquil in a real window (the Qt backend under Xvfb): started without
// argument, its main window is photographed with the introduction picture,
// then Exit is chosen and the quit question answered. The picture has the
// window's size, the background colour of the settings and the blue
// introduction text.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/qt/qt_render.h"
#include "tarquil_real_window.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(TarquilRealWindow, EmptyMainWindowWithItsIntroductionPicture) {
  const fs::path dir = test_temp_path("tarquil_window");
  const std::string shot = (dir / "tarquil.png").string();
  const auto r = run_tarquil_window(dir, "screenshot main " + shot + "\nmenu 16385\nyes\n");
  ASSERT_TRUE(r.result.started) << r.result.error;
  EXPECT_EQ(r.result.exit_status, 0);
  EXPECT_NE(r.log.find(tarquil_quit_line), std::string::npos);

  expect_tarquil_window_picture(shot, 3);
  // The screen colour of the settings' start values fills the drawing area,
  // and the blue text of the introduction lies in its middle.
  EXPECT_GT(platform::qt::png_count_colour(shot, platform::kit::rgb(166, 202, 240), 0.0, 0.2, 1.0, 0.9), 100000);
  EXPECT_GT(platform::qt::png_count_colour(shot, platform::kit::rgb(0, 0, 255), 0.3, 0.2, 0.7, 0.6), 200);
}
